// 24- and 32-bit BMP images: written and read back, the header bytes the writer puts down, files the
// readers refuse (with a result, nothing allocated), byte-order helpers, and the bit statistics.
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/rw_bmp.hpp"

namespace {

int32_t le32_at(const std::string& b, std::size_t off) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}
int16_t le16_at(const std::string& b, std::size_t off) {
    int16_t v = 0;
    std::memcpy(&v, b.data() + off, 2);
    return v;
}
void set32(std::string& b, std::size_t off, int32_t v) { std::memcpy(b.data() + off, &v, 4); }

// A test pattern: byte c of pixel k.
uint8_t pattern(int32_t c, int32_t k) { return uint8_t(37 * k + 11 * c); }

class BmpImageTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    rg_test::TempDir dir;
    std::string path(const std::string& n) const { return (dir / n).string(); }
};

TEST_F(BmpImageTest, TwentyFourBitImageWrittenAndReadBack) {
    // 5 x 3 pixels: 15 bytes a row, padded to 16; 54 + 3 * 16 = 102 bytes in all.
    const int32_t nw = 5, nh = 3;
    BmpPixels px;
    ASSERT_TRUE(px.allocate({1, 3}, {1, nw * nh}));
    for (int32_t k = 1; k <= nw * nh; ++k)
        for (int32_t c = 1; c <= 3; ++c) px(c, k) = pattern(c, k);
    ASSERT_EQ(write_bmp24(path("a.bmp"), nw, nh, 2835, 1417, px), bmp_ok);

    const std::string b = rg_test::read_file(dir / "a.bmp");
    ASSERT_EQ(b.size(), 102u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32_at(b, 2), 102);
    EXPECT_EQ(le32_at(b, 6), 0);
    EXPECT_EQ(le32_at(b, 10), 54);
    EXPECT_EQ(le32_at(b, 14), 40);
    EXPECT_EQ(le32_at(b, 18), nw);
    EXPECT_EQ(le32_at(b, 22), nh);
    EXPECT_EQ(le16_at(b, 26), 1);
    EXPECT_EQ(le16_at(b, 28), 24);
    EXPECT_EQ(le32_at(b, 30), 0);
    EXPECT_EQ(le32_at(b, 34), 48);
    EXPECT_EQ(le32_at(b, 38), 2835);
    EXPECT_EQ(le32_at(b, 42), 1417);
    EXPECT_EQ(le32_at(b, 46), 0);
    EXPECT_EQ(le32_at(b, 50), 0);
    // Second row, third pixel (k = 8): bytes 54 + 16 + 2 * 3; each row's 16th byte is padding.
    EXPECT_EQ(uint8_t(b[54 + 16 + 6]), pattern(1, 8));
    EXPECT_EQ(uint8_t(b[54 + 16 + 8]), pattern(3, 8));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(b[54 + 16 * r + 15], '\0') << r;

    // The header reader agrees.
    int32_t hw = 0, hh = 0, nbp = 0;
    EXPECT_EQ(read_bmp_hdr1(path("a.bmp"), hw, hh, nbp), bmp_ok);
    EXPECT_EQ(nbp, 24);

    int32_t rw = 0, rh = 0, npx = 0, npy = 0;
    BmpPixels back;
    ASSERT_EQ(read_bmp24(path("a.bmp"), rw, rh, npx, npy, back), bmp_ok);
    EXPECT_EQ(rw, nw);
    EXPECT_EQ(rh, nh);
    EXPECT_EQ(npx, 2835);
    EXPECT_EQ(npy, 1417);
    ASSERT_EQ(back.extent(1), 3);
    ASSERT_EQ(back.extent(2), nw * nh);
    for (int32_t k = 1; k <= nw * nh; ++k)
        for (int32_t c = 1; c <= 3; ++c) ASSERT_EQ(back(c, k), pattern(c, k)) << c << " " << k;
}

TEST_F(BmpImageTest, ThirtyTwoBitImageReadInFileOrder) {
    // 2 x 3 pixels of 4 bytes: no padding, 54 + 24 bytes.
    std::string b = rg_fixture::bmp_header(2, 3, 1, 32);
    b.resize(54, '\0');
    set32(b, 38, 3780);
    set32(b, 42, 3779);
    for (int32_t k = 1; k <= 6; ++k)
        for (int32_t c = 1; c <= 4; ++c) b += char(pattern(c, k));
    ASSERT_EQ(le32_at(b, 2), 78);
    rg_test::write_file(dir / "b.bmp", b);
    int32_t nw = 0, nh = 0, npx = 0, npy = 0;
    BmpPixels px;
    ASSERT_EQ(read_bmp32(path("b.bmp"), nw, nh, npx, npy, px), bmp_ok);
    EXPECT_EQ(nw, 2);
    EXPECT_EQ(nh, 3);
    EXPECT_EQ(npx, 3780);
    EXPECT_EQ(npy, 3779);
    ASSERT_EQ(px.extent(1), 4);
    ASSERT_EQ(px.extent(2), 6);
    for (int32_t k = 1; k <= 6; ++k)
        for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(px(c, k), pattern(c, k));
    // A 32-bit file is not a 24-bit one.
    EXPECT_EQ(read_bmp24(path("b.bmp"), nw, nh, npx, npy, px), bmp_bad_depth);
    EXPECT_FALSE(px.allocated());
}

TEST_F(BmpImageTest, RefusedFilesGiveAResultAndNoPixels) {
    // A sound 24-bit 2 x 2 file (rows of 8 bytes: 54 + 16 = 70), then one fault at a time.
    std::string good = rg_fixture::bmp_header(2, 2, 1, 24);
    good.resize(54, '\0');
    good += std::string(16, '\x5a');
    ASSERT_EQ(le32_at(good, 2), 70);
    struct Case {
        const char* what;
        std::string bytes;
        int32_t expected;
    };
    auto with = [&](std::size_t off, int32_t v) {
        std::string b = good;
        set32(b, off, v);
        return b;
    };
    std::string planes = good, magic = good;
    planes[26] = 2;
    magic[1] = 'X';
    std::string top_down = with(22, -2);
    set32(top_down, 2, 70);
    const Case cases[] = {
        {"sound", good, bmp_ok},
        {"magic", magic, bmp_not_bmp},
        {"offset", with(10, 58), bmp_bad_offset},
        {"planes", planes, bmp_bad_planes},
        {"size field", with(2, 71), bmp_bad_size},
        {"top-down", top_down, bmp_bad_size},
        {"negative width", with(18, -2), bmp_bad_size},
        {"palette", with(46, 4), bmp_palette},
        {"pixels missing", good.substr(0, 60), bmp_short},
        {"header cut", good.substr(0, 20), bmp_short},
        {"pixels beyond any size field", [&] {
             std::string b = with(18, 0x7bf703d7);
             set32(b, 22, 0x50000000);
             return b;
         }(), bmp_bad_size},
        {"huge claim", [&] {
             std::string b = with(18, 20000);
             set32(b, 22, 20000);
             set32(b, 2, 60000 * 20000 + 54);
             return b;
         }(), bmp_short},
    };
    for (const Case& c : cases) {
        rg_test::write_file(dir / "c.bmp", c.bytes);
        int32_t nw = 0, nh = 0, npx = 0, npy = 0;
        BmpPixels px;
        EXPECT_EQ(read_bmp24(path("c.bmp"), nw, nh, npx, npy, px), c.expected) << c.what;
        EXPECT_EQ(px.allocated(), c.expected == bmp_ok) << c.what;
    }
    int32_t nw = 0, nh = 0, npx = 0, npy = 0;
    BmpPixels px;
    EXPECT_EQ(read_bmp32(path("missing.bmp"), nw, nh, npx, npy, px), bmp_open_failed);
}

TEST_F(BmpImageTest, WriterRefusesImagesItCannotWrite) {
    BmpPixels px;
    ASSERT_TRUE(px.allocate({1, 3}, {1, 3}));
    EXPECT_EQ(write_bmp24(path("w.bmp"), 2, 2, 0, 0, px), bmp_bad_image);   // 4 pixels asked, 3 held
    EXPECT_EQ(write_bmp24(path("w.bmp"), -1, 2, 0, 0, px), bmp_bad_image);
    EXPECT_EQ(write_bmp24(path("w.bmp"), INT32_MAX, INT32_MAX, 0, 0, px), bmp_bad_image);
    EXPECT_EQ(write_bmp24((dir / "no" / "w.bmp").string(), 1, 1, 0, 0, px), bmp_write_failed);
    // An empty image is a header alone.
    EXPECT_EQ(write_bmp24(path("e.bmp"), 0, 0, 0, 0, BmpPixels{}), bmp_ok);
    EXPECT_EQ(rg_test::read_file(dir / "e.bmp").size(), 54u);
}

TEST(BmpByteOrder, ReversalAndMachineOrder) {
    int32_t i4 = 0x11223344;
    to_l_4(i4);
    EXPECT_EQ(i4, 0x44332211);
    to_l_4(i4);
    EXPECT_EQ(i4, 0x11223344);
    int32_t neg = -2;  // ff ff ff fe -> fe ff ff ff
    to_l_4(neg);
    EXPECT_EQ(uint32_t(neg), 0xfeffffffu);
    int16_t i2 = 0x1122;
    to_l_2(i2);
    EXPECT_EQ(i2, 0x2211);
    EXPECT_EQ(is_big_endian(), std::endian::native == std::endian::big);
    // With the switch set, the byte writers put a value down most significant byte first.
    reset_shared_state();
    rg_test::TempDir dir;
    const std::string p = (dir / "be.bin").string();
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    bmp_mod.big_endian = true;
    EXPECT_EQ(write_bin_little_int(f, 0x01020304), 0);
    bmp_mod.big_endian = false;
    EXPECT_EQ(write_bin_little_int(f, 0x01020304), 0);
    std::fclose(f);
    EXPECT_EQ(rg_test::read_file(dir / "be.bin"), std::string("\x01\x02\x03\x04\x04\x03\x02\x01", 8));
}

TEST(BmpStats, BitSharesOfASmallImage) {
    // Four pixels. Channel 1: 0x01, 0x03, 0x00, 0xff; channel 2: all 0; channel 3: all 0x80.
    BmpPixels px;
    ASSERT_TRUE(px.allocate({1, 3}, {1, 4}));
    const uint8_t ch1[4] = {0x01, 0x03, 0x00, 0xff};
    for (int32_t k = 1; k <= 4; ++k) {
        px(1, k) = ch1[k - 1];
        px(2, k) = 0;
        px(3, k) = 0x80;
    }
    BmpBitStats ave, sdev;
    bmp_stats(4, px, ave, sdev);
    // Bit 0 of channel 1 is set in 0x01, 0x03, 0xff: 3 of 4; bit 1 in 0x03, 0xff; bits 2..7 in 0xff.
    EXPECT_FLOAT_EQ(ave(1, 0), 0.75f);
    EXPECT_FLOAT_EQ(sdev(1, 0), std::sqrt(0.75f - 0.5625f));
    EXPECT_FLOAT_EQ(ave(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(sdev(1, 1), 0.5f);
    for (int b = 2; b <= 7; ++b) EXPECT_FLOAT_EQ(ave(1, b), 0.25f) << b;
    for (int b = 0; b <= 7; ++b) {
        EXPECT_EQ(ave(2, b), 0.0f);
        EXPECT_EQ(sdev(2, b), 0.0f);
        EXPECT_EQ(ave(3, b), b == 7 ? 1.0f : 0.0f);
        EXPECT_EQ(sdev(3, b), 0.0f);
    }
    // Only the first two pixels: bit 0 in both, bit 1 in one.
    bmp_stats(2, px, ave, sdev);
    EXPECT_FLOAT_EQ(ave(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(ave(1, 1), 0.5f);

    // Flagged pixels 1 and 3 (0x01 and 0x00): bit 0 in one of two, bit 1 in none.
    FArray<int32_t, 1> flag;
    ASSERT_TRUE(flag.allocate({1, 4}));
    const int32_t fl[4] = {7, 2, 7, 2};
    for (int32_t k = 1; k <= 4; ++k) flag(k) = fl[k - 1];
    bmp_stats_f(4, px, flag, 7, ave, sdev);
    EXPECT_FLOAT_EQ(ave(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(sdev(1, 0), 0.5f);
    EXPECT_EQ(ave(1, 1), 0.0f);
    EXPECT_EQ(ave(3, 7), 1.0f);
    // No pixel selected (or none at all): shares and deviations 0, never NaN.
    bmp_stats_f(4, px, flag, 99, ave, sdev);
    bmp_stats(0, px, ave, sdev);
    for (int32_t c = 1; c <= 3; ++c)
        for (int b = 0; b <= 7; ++b) {
            EXPECT_EQ(ave(c, b), 0.0f);
            EXPECT_EQ(sdev(c, b), 0.0f);
        }
}

TEST_F(BmpImageTest, StatisticsOfAnImageReadBack) {
    // A 3 x 1 image written and read: the statistics see the bytes as written.
    BmpPixels px;
    ASSERT_TRUE(px.allocate({1, 3}, {1, 3}));
    for (int32_t k = 1; k <= 3; ++k) px(1, k) = px(2, k) = px(3, k) = uint8_t(k == 2 ? 0x10 : 0x00);
    ASSERT_EQ(write_bmp24(path("s.bmp"), 3, 1, 0, 0, px), bmp_ok);
    BmpPixels back;
    int32_t nw = 0, nh = 0, npx = 0, npy = 0;
    ASSERT_EQ(read_bmp24(path("s.bmp"), nw, nh, npx, npy, back), bmp_ok);
    BmpBitStats ave, sdev;
    bmp_stats(nw * nh, back, ave, sdev);
    for (int32_t c = 1; c <= 3; ++c) EXPECT_FLOAT_EQ(ave(c, 4), 1.0f / 3.0f);
}

}  // namespace
