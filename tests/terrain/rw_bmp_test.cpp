// BMP header reader: sizes and bit count, top-down images, short files, and files that are not
// usable BMP images (refused with a result; the program goes on).
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/rw_bmp.hpp"

namespace {

class RwBmpTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    rg_test::TempDir dir;
    std::string path(const std::string& n) const { return (dir / n).string(); }
};

TEST_F(RwBmpTest, HeaderValues) {
    struct Case {
        int32_t w, h;
        int16_t bits;
    } cases[] = {{1200, 800, 24}, {64, -48, 32}, {1, 1, 8}};
    for (const Case& c : cases) {
        rg_test::write_file(dir / "m.bmp", rg_fixture::bmp_header(c.w, c.h, 1, c.bits, 100));
        int32_t nw = 0, nh = 0, nbp = 0;
        EXPECT_EQ(read_bmp_hdr1(path("m.bmp"), nw, nh, nbp), bmp_ok);
        EXPECT_EQ(nw, c.w);
        EXPECT_EQ(nh, c.h);
        EXPECT_EQ(nbp, c.bits);
        int32_t w2 = 0, h2 = 0;
        EXPECT_EQ(read_bmp_hdr(path("m.bmp"), w2, h2), bmp_ok);
        EXPECT_EQ(w2, c.w);
        EXPECT_EQ(h2, c.h);
    }
}

TEST_F(RwBmpTest, UnusableFilesLeaveTheSizesAlone) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t result;
        int32_t nw, nh;  // after the call, from 7 and 9
    } cases[] = {
        {"magic and six bytes", std::string("BM") + std::string(6, '\0'), bmp_short, 7, 9},
        {"not BM", std::string("PK") + rg_fixture::bmp_header(10, 10, 1, 24).substr(2), bmp_not_bmp, 7, 9},
        {"two planes", rg_fixture::bmp_header(10, 20, 2, 24), bmp_bad_planes, 10, 20},
        {"ends before the height", rg_fixture::bmp_header(10, 20, 1, 24).substr(0, 24), bmp_short, 10, 9},
        {"empty", std::string(), bmp_short, 7, 9},
    };
    for (const Case& c : cases) {
        rg_test::write_file(dir / "x.bmp", c.bytes);
        int32_t nw = 7, nh = 9;
        EXPECT_EQ(read_bmp_hdr(path("x.bmp"), nw, nh), c.result) << c.what;
        EXPECT_EQ(nw, c.nw) << c.what;
        EXPECT_EQ(nh, c.nh) << c.what;
    }
    int32_t nw = 7, nh = 9;
    EXPECT_EQ(read_bmp_hdr(path("missing.bmp"), nw, nh), bmp_open_failed);
    EXPECT_EQ(nw, 7);
}

TEST_F(RwBmpTest, ByteHelpersAreLittleEndian) {
    std::FILE* f = std::fopen(path("b.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(write_bin_byte(f, int8_t(-2)), 0);
    EXPECT_EQ(write_bin_little_short(f, int16_t(0x1234)), 0);
    EXPECT_EQ(write_bin_little_int(f, int32_t(0x0A0B0C0D)), 0);
    std::fclose(f);
    EXPECT_EQ(rg_test::read_file(dir / "b.bin"), std::string("\xFE\x34\x12\x0D\x0C\x0B\x0A", 7));
    f = std::fopen(path("b.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int8_t b = 0;
    int16_t s = 0;
    int32_t i = 0;
    EXPECT_EQ(read_bin_byte(f, b), 0);
    EXPECT_EQ(read_bin_little_short(f, s), 0);
    EXPECT_EQ(read_bin_little_int(f, i), 0);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(i, 0x0A0B0C0D);
    EXPECT_NE(read_bin_little_int(f, i), 0);  // end of file
    EXPECT_EQ(i, 0x0A0B0C0D);
    std::fclose(f);
}

}  // namespace
