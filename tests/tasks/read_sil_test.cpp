// The glider silhouette file.
#include <string>

#include <gtest/gtest.h>

#include "tasks/read_sil.hpp"
#include "shared/app_records.hpp"
#include "support/test_support.hpp"

namespace {

struct Sil {
    SilArray xfu{}, yfu{}, xwi{}, ywi{}, xta{}, yta{};
    int32_t nfu = -1, nwi = -1, nta = -1;
    std::array<int32_t, 4> njo{-1, -1, -1, -1};
    void read(const std::string& path) { read_sil_file(path, xfu, yfu, xwi, ywi, xta, yta, nfu, nwi, nta, njo); }
};

class SilFile : public ::testing::Test {
protected:
    Sil read(const std::string& text) {
        rg_test::write_file(dir / "silhouette.txt", text);
        Sil s;
        s.read((dir / "silhouette.txt").string());
        return s;
    }
    rg_test::TempDir dir;
};

TEST_F(SilFile, ScalesPointsAndFindsJunctions) {
    // Fuselage from y 0 to 400: tolerance 0.2. The wing starts 0.1 from point 3, ends on point 4;
    // the tailplane starts on point 5 and ends 0.3 away from point 6 (no junction).
    Sil s = read("0.5 scale of the symbol\n"
                 "ignored before a header\n"
                 "[fuselage]\n10 20\n0 100\n5 150\n8 200\n8 250\n4 350\n0 400\n"
                 "[wing]  \n8.1 200.1\n100 220\n8 250\n"
                 "[tailplane]\r\n4,350\n30 360\n0.3 400.3\n");
    EXPECT_EQ(s.nfu, 7);
    EXPECT_EQ(s.nwi, 3);
    EXPECT_EQ(s.nta, 3);
    EXPECT_FLOAT_EQ(s.xfu[0], 5);   // 10 20 scaled by 0.5
    EXPECT_FLOAT_EQ(s.yfu[0], 10);
    EXPECT_FLOAT_EQ(s.xta[0], 2);
    EXPECT_EQ(s.njo, (std::array<int32_t, 4>{3, 4, 5, 0}));
}

TEST_F(SilFile, BlocksInAnyOrderAndLastMatchWins) {
    // A closed fuselage outline: the wing's first point lies on points 2 and 5.
    Sil s = read("1\n[wing]\n10 10\n50 10\n[fuselage]\n0 0\n5 5\n10 10\n5 15\n0 20\n10 10\n0 30\n"
                 "[wing]\n10 11\n[Wing]\n[tailplane]\n0 20\n9 25\n0 30\n");
    EXPECT_EQ(s.nwi, 3);  // "[Wing]" is no header, nor a point line
    EXPECT_EQ(s.nfu, 7);
    EXPECT_EQ(s.njo[0], 5);
    EXPECT_EQ(s.njo[2], 4);
    EXPECT_EQ(s.njo[3], 6);
}

TEST_F(SilFile, BadFilesLeaveABoundedOrEmptyOutline) {
    struct Case {
        const char* what;
        std::string text;
        int nfu, nwi, nta;
    } cases[] = {
        {"no scale", "scale\n[fuselage]\n0 0\n0 10\n", 0, 0, 0},
        {"empty file", "", 0, 0, 0},
        {"lines that are not two numbers are skipped", "1\n[fuselage]\n0 0\n1\nx y\n3 4 5\n0 10\n", 3, 0, 0},
        {"no fuselage points", "1\n[wing]\n1 1\n2 2\n", 0, 2, 0},
        {"more than ten points", "1\n[fuselage]\n" + [] {
             std::string s;
             for (int i = 0; i < 25; ++i) s += "0 " + std::to_string(i) + "\n";
             return s;
         }(), 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sil s = read(c.text);
        EXPECT_EQ(s.nfu, c.nfu);
        EXPECT_EQ(s.nwi, c.nwi);
        EXPECT_EQ(s.nta, c.nta);
        EXPECT_EQ(s.njo, (std::array<int32_t, 4>{0, 0, 0, 0}));
    }
    Sil none;
    none.read((dir / "absent.txt").string());
    EXPECT_EQ(none.nfu, 0);
    EXPECT_EQ(none.nwi, 0);
}

TEST_F(SilFile, TheCurrentFolderComesFirst) {
    // The program folder is the test program's own (no silhouette there); the current folder's file
    // is taken when present.
    rg_test::TempDir cur;
    rg_test::ScopedCwd in(cur.path());
    Sil s;
    rg_test::write_file(cur / "silhouette.txt", "1\n[fuselage]\n0 0\n0 1\n0 2\n");
    read_sil(s.xfu, s.yfu, s.xwi, s.ywi, s.xta, s.yta, s.nfu, s.nwi, s.nta, s.njo);
    EXPECT_EQ(s.nfu, 3);
}

TEST(ShippedSilhouette, IsAHalfGliderWithEveryJunction) {
    Sil s;
    s.read(std::string(RG_SOURCE_DIR) + "/mapwindow/silhouette.txt");
    EXPECT_GT(s.nfu, 2);
    EXPECT_GT(s.nwi, 2);
    EXPECT_GT(s.nta, 2);
    for (int j : s.njo) EXPECT_GT(j, 0);
    EXPECT_LT(s.njo[0], s.njo[1]);
    EXPECT_LT(s.njo[1], s.njo[2]);
    EXPECT_LT(s.njo[2], s.njo[3]);
    for (int i = 0; i < s.nwi; ++i) EXPECT_GE(s.xwi[std::size_t(i)], 0.0f);
}

}  // namespace
