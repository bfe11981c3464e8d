// The airspace file reader: records, arcs and circles, airways, thinning and closing, class retyping,
// pens, the keep test, the limits of the tables, lists and listings, and hostile files.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"

#include "foundation/utm.hpp"
#include "airspace/airspace.hpp"
#include "tools/generators/airspace_frame.hpp"
#include "airspace/topogr_as.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

constexpr float kHalf = 100000.0f;  // the frame: 200 km square, (45.5 N, 6 E) in its middle
constexpr float kFixTime = 20.0f;   // the time a tested fix stands for, s

// "dd:mm:ss.sss N ddd:mm:ss.sss E" of a point of the frame in force.
std::string coord(float x, float y) { return as_frame::openair_coord(x, y); }

class ReadAirspace : public ::testing::Test {
protected:
    std::vector<float> zone_time;  // the zones' times: not kept here (no room)

    void SetUp() override {
        reset_shared_state();
        as_frame::frame_around(45.5, 6.0, kHalf);
        as_frame::window(0.0f, 2.0f * kHalf, 0.0f, 2.0f * kHalf);
        as0003.qshow_unreach_as = true;
        as_frame::start_up_classes();
    }
    // Writes the file and reads it.
    int32_t read(const std::string& text, int32_t maxzon = airspace_room(64).zones,
                 int32_t maxpts = airspace_room(64).points) {
        rg_test::write_file(file, text);
        return d.read(file.string(), maxzon, maxpts);
    }
    // Points of zone k in the store.
    static int32_t points(int32_t k) { return airspace_mod.as_nb(2, k); }
    static float px(int32_t k, int32_t i) { return airspace_mod.as_pp(0, airspace_mod.as_nb(1, k) + i); }
    static float py(int32_t k, int32_t i) { return airspace_mod.as_pp(1, airspace_mod.as_nb(1, k) + i); }
    std::string name(int32_t k) const { return airspace_mod.as_nm(k); }
    // A zone: class line and name, then its records.
    static std::string zone(const std::string& cls, const std::string& nm, const std::string& body) {
        return "AC " + cls + "\nAN " + nm + "\nAL SFC\nAH FL100\n" + body;
    }
    // A closed square of side `side` (m) with its south-east corner at (x, y).
    static std::string square(float x, float y, float side) {
        return "DP " + coord(x, y) + "\nDP " + coord(x + side, y) + "\nDP " + coord(x + side, y + side) + "\nDP " +
               coord(x, y + side) + "\n";
    }

    QuietRun quiet;
    rg_test::TempDir dir;
    std::filesystem::path file = dir / "air.txt";
    as_frame::Display d;
};

TEST_F(ReadAirspace, CircleAndArcPointCounts) {
    const double nm = 1852.0, pi = std::numbers::pi;
    auto segments = [](double r, double span) { return std::max<long>(8, std::lround(r * span / 1000.0)); };
    const std::string centre = "V X=" + coord(kHalf, kHalf) + "\n";
    struct Case {
        std::string body;
        long arc_points;   // points the record makes
        bool closing_copy; // the closing appends a copy of the first
    };
    const std::vector<Case> cases = {
        {"DC 1\n", segments(nm, 2 * pi) + 1, false},                               // 12 segments, 13 points
        {"DC 0.5\n", 8 + 1, false},                                                  // 5.8 km: the minimum 8
        {"DA 10,0,90\n", segments(10 * nm, pi / 2) + 1, true},                      // 29 segments
        {"V D=-\nDA 10,90,0\n", segments(10 * nm, pi / 2) + 1, true},
        {"DA 10,90,0\n", segments(10 * nm, 3 * pi / 2) + 1, true},                  // 270 degrees: 87
    };
    EXPECT_EQ(segments(nm, 2 * pi), 12);
    EXPECT_EQ(segments(10 * nm, pi / 2), 29);
    EXPECT_EQ(segments(10 * nm, 3 * pi / 2), 87);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_EQ(read(centre + zone("C", "Z", c.body)), 1);
        EXPECT_EQ(points(0), c.arc_points + (c.closing_copy ? 1 : 0));
        EXPECT_EQ(px(0, 0), px(0, points(0) - 1));
        EXPECT_EQ(py(0, 0), py(0, points(0) - 1));
    }
    // The circle starts due west of the centre (x grows westward) and keeps its radius.
    ASSERT_EQ(read(centre + zone("C", "Z", "DC 1\n")), 1);
    EXPECT_NEAR(px(0, 0) - kHalf, nm, 2.0);
    EXPECT_NEAR(py(0, 0) - kHalf, 0.0, 2.0);
    // A clockwise arc from north to east: first point north, last east (smaller x).
    ASSERT_EQ(read(centre + zone("C", "Z", "DA 10,0,90\n")), 1);
    EXPECT_NEAR(py(0, 0) - kHalf, 10 * nm, 5.0);
    EXPECT_NEAR(px(0, 29) - kHalf, -10 * nm, 5.0);
}

TEST_F(ReadAirspace, ArcBetweenTwoPointsEndsOnTheBearingOfTheSecond) {
    const float r = 5000.0f;
    // From due north to due east of the centre, clockwise; the second point lies farther out.
    const std::string text = "V X=" + coord(kHalf, kHalf) + "\n" +
                             zone("C", "Z", "DB " + coord(kHalf, kHalf + r) + ", " + coord(kHalf - 2 * r, kHalf) + "\n");
    ASSERT_EQ(read(text), 1);
    const long n = std::max<long>(8, std::lround(r * std::numbers::pi / 2 / 1000.0));
    EXPECT_EQ(points(0), n + 2);  // arc points and the closing copy
    EXPECT_NEAR(px(0, int32_t(n)) - kHalf, -r, 5.0);
    EXPECT_NEAR(py(0, int32_t(n)) - kHalf, 0.0, 5.0);
}

TEST_F(ReadAirspace, ArcEndingWhereItStartsIsAFullCircle) {
    // From a point due west of the centre to a point 20 m farther west: the same bearing.
    const float r = 9000.0f;
    for (const char* dir : {"V D=+\n", "V D=-\n"}) {
        SCOPED_TRACE(dir);
        const std::string text = "V X=" + coord(kHalf, kHalf) + "\n" +
                                 zone("CTR", "ATZ", std::string(dir) + "DB " + coord(kHalf + r, kHalf) + ", " +
                                                        coord(kHalf + r + 20, kHalf) + "\n");
        ASSERT_EQ(read(text), 1);
        EXPECT_EQ(points(0), std::lround(2 * std::numbers::pi * r / 1000.0) + 1);
        as_frame::flat_ground(2300, 2300, 0.0f);
        int32_t k = 0;
        EXPECT_FALSE(check_as_wn(*d.info.airspace, grid_in_force(), kHalf, kHalf, 100, false, false, false, k, kFixTime,
                                 zone_time));
    }
}

TEST_F(ReadAirspace, AirwayRectangle) {
    const std::string airway = "V W=2\nDY " + coord(kHalf, kHalf) + "\nDY " + coord(kHalf, kHalf + 10000) + "\n";
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last ? "last zone" : "followed by another zone");
        std::string text = zone("R", "AWY", airway);
        if (!last) text += zone("R", "Other", square(20000, 20000, 5000));
        ASSERT_EQ(read(text), 1);
        EXPECT_EQ(points(0), 5);
        const auto& lim = as0001.as_lim;
        EXPECT_NEAR(lim(2, 0) - lim(1, 0), 2 * 1852.0f, 2.0f);  // 3704 m wide
        EXPECT_NEAR(lim(4, 0) - lim(3, 0), 10000.0f, 2.0f);    // no longer than its points
        EXPECT_EQ(px(0, 0), px(0, 4));
    }
    // A fix in the middle of the airway is inside, one 2 km aside is not.
    as_frame::flat_ground(2200, 2200, 0.0f);
    int32_t k = 0;
    EXPECT_FALSE(check_as_wn(*d.info.airspace, grid_in_force(), kHalf + 1000, kHalf + 5000, 1000, false, false, false,
                             k, kFixTime, zone_time));
    EXPECT_TRUE(check_as_wn(*d.info.airspace, grid_in_force(), kHalf + 2000, kHalf + 5000, 1000, false, false, false, k,
                            kFixTime, zone_time));
    // An airway of three points follows both legs.
    ASSERT_EQ(read(zone("R", "AWY", "V W=2\nDY " + coord(kHalf, kHalf) + "\nDY " + coord(kHalf, kHalf + 10000) +
                                        "\nDY " + coord(kHalf + 10000, kHalf + 10000) + "\n")),
              1);
    EXPECT_FALSE(check_as_wn(*d.info.airspace, grid_in_force(), kHalf + 5000, kHalf + 10000, 1000, false, false, false,
                             k, kFixTime, zone_time));
    EXPECT_FALSE(check_as_wn(*d.info.airspace, grid_in_force(), kHalf, kHalf + 5000, 1000, false, false, false, k,
                             kFixTime, zone_time));
    // Without a width, or with one point, an airway has no outline: dropped with a warning.
    const int32_t w0 = cmndta001.nbwarn;
    EXPECT_EQ(read(zone("R", "AWY", "DY " + coord(kHalf, kHalf) + "\nDY " + coord(kHalf, kHalf + 10000) + "\n")), 0);
    EXPECT_EQ(read(zone("R", "AWY", "V W=2\nDY " + coord(kHalf, kHalf) + "\n")), 0);
    EXPECT_EQ(cmndta001.nbwarn - w0, 2);
}

TEST_F(ReadAirspace, ThinningAndClosingDistances) {
    const float x = kHalf, y = kHalf;
    struct Case {
        const char* what;
        std::string body;
        int32_t points;
    };
    const std::vector<Case> cases = {
        // The second point lies 10 m from the first in x and y: dropped; the first is never dropped.
        {"10 m after the first", "DP " + coord(x, y) + "\nDP " + coord(x + 10, y + 10) + "\nDP " + coord(x + 5000, y) +
                                     "\nDP " + coord(x + 5000, y + 5000) + "\n",
         4},
        {"20 m apart are kept", "DP " + coord(x, y) + "\nDP " + coord(x + 5000, y) + "\nDP " + coord(x + 5000, y + 20) +
                                    "\nDP " + coord(x + 5000, y + 5000) + "\n",
         5},
        {"last 30 m from the first: replaced", "DP " + coord(x, y) + "\nDP " + coord(x + 5000, y) + "\nDP " +
                                                   coord(x + 5000, y + 5000) + "\nDP " + coord(x + 30, y) + "\n",
         4},
        {"last 60 m from the first: a copy appended", "DP " + coord(x, y) + "\nDP " + coord(x + 5000, y) + "\nDP " +
                                                          coord(x + 5000, y + 5000) + "\nDP " + coord(x + 60, y) + "\n",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(zone("C", "Z", c.body)), 1);
        EXPECT_EQ(points(0), c.points);
        EXPECT_EQ(px(0, 0), px(0, c.points - 1));
    }
}

TEST_F(ReadAirspace, DistantPointsThinnedMoreWithSimplifyDistantAirspace) {
    as_frame::window(50000, 150000, 50000, 150000);
    as0003.qcoarsedist = true;
    const struct {
        float x, y, dist;
    } cases[] = {{100000, 100000, 16.0f},  {50000, 50000, 16.0f},   {40000, 100000, 100.0f},
                 {20000, 100000, 316.23f}, {100000, 205000, 1000.0f}, {100000, -25000, 3162.3f},
                 {-45000, 100000, 10000.0f}, {-60000, 100000, 31623.0f}};
    for (const auto& c : cases) EXPECT_EQ(get_min_dist(c.x, c.y), c.dist) << c.x << " " << c.y;
    as0003.qcoarsedist = false;
    EXPECT_EQ(get_min_dist(-60000, 100000), 16.0f);

    // 30 km outside the window a point within 316.23 m of the previous one is dropped.
    as0003.qcoarsedist = true;
    as_frame::window(50000, 150000, 50000, 150000);
    ASSERT_EQ(read(zone("C", "Z", "DP " + coord(20000, 100000) + "\nDP " + coord(20300, 100000) + "\nDP " +
                                      coord(20000, 110000) + "\nDP " + coord(100000, 100000) + "\n")),
              1);
    EXPECT_EQ(points(0), 4);
}

TEST_F(ReadAirspace, ClassRetypingByType) {
    struct Case {
        const char* cls;
        const char* type;
        int32_t expect_cls;
        const char* long_name;
    };
    const std::vector<Case> cases = {
        {"G", "B", 1, "Z (B) : SFC - FL100"},
        {"G", "TMZ", 13, "Z (TMZ) : SFC - FL100"},
        {"UNC", "CTR", 12, "Z (CTR) : SFC - FL100"},
        {"D", "TMZ", 3, "Z (D-TMZ) : SFC - FL100"},
        {"D", "B", 3, "Z (D-B) : SFC - FL100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.type);
        ASSERT_EQ(read("AC " + std::string(c.cls) + "\nAN Z\nAY " + c.type + "\nAL SFC\nAH FL100\n" +
                       square(kHalf, kHalf, 5000)),
                  1);
        EXPECT_EQ(airspace_mod.as_nb(0, 0), c.expect_cls);
        EXPECT_EQ(d.zon(0, 0), c.expect_cls);
        EXPECT_EQ(name(0), c.long_name);
    }
}

TEST_F(ReadAirspace, PensAndBrushesActOnTheWholeClass) {
    const std::string text = zone("C", "A1", "SP 1,4,10,20,30\n" + square(kHalf, kHalf, 5000)) +
                             // a zone far outside the window: dropped, its pen counts all the same
                             zone("C", "Far", "SP 0,5,40,50,60\nSB 1,2,3\n" + square(-900000, -900000, 5000)) +
                             zone("GP", "Glider", "SP 0,1,7,8,9\n" + square(kHalf + 10000, kHalf, 5000)) +
                             zone("G", "Retyped", "AY R\nSP 0,2,70,80,90\n" + square(kHalf + 20000, kHalf, 5000));
    as0003.qshow_unreach_as = false;
    as_frame::window(0, 2 * kHalf, 0, 2 * kHalf);
    trn002.nx_rect = trn002.ny_rect = 1;
    trn002.dx_rect = trn002.dy_rect = 2 * kHalf;
    trn002.qrect(1, 1) = true;
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(as0001.nb_zon, 3);
    const int32_t c = 2, gp = 11, r = 9;
    EXPECT_EQ((std::vector<int32_t>{d.sp(0, c), d.sp(1, c), d.sp(2, c), d.sp(3, c), d.sp(4, c)}),
              (std::vector<int32_t>{0, 5, 40, 50, 60}));
    EXPECT_EQ((std::vector<int32_t>{d.sb(0, c), d.sb(1, c), d.sb(2, c)}), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(d.sp(1, gp), 3);  // glider-prohibited lines are drawn 3 wide
    EXPECT_EQ(d.sp(2, gp), 7);
    EXPECT_EQ(d.sp(2, r), 70);  // the class after the retyping
    EXPECT_EQ(d.sp(2, 6), 200);  // class G keeps its default
    EXPECT_EQ(d.sb(0, 0), -1);
}

TEST_F(ReadAirspace, RecordRules) {
    struct Case {
        const char* what;
        std::string text;
        int32_t zones;
        int32_t cls;
        std::string long_name;
    };
    const std::string sq = square(kHalf, kHalf, 5000);
    const std::vector<Case> cases = {
        {"comment after the class", "AC D *AC comment\nAN Z\n" + sq, 1, 3, "Z (D) :  -"},
        {"line beginning with *AC", "*AC C\nAC D\nAN Z\n" + sq, 1, 3, "Z (D) :  -"},
        {"lower-case key ignored", "AC D\nan lower\nAN Z\n" + sq, 1, 3, "Z (D) :  -"},
        {"two blanks before the class", "AC  C\nAN Z\n" + sq, 1, 13, "Z () :  -"},
        {"limits after the first point ignored", "AC D\nAN Z\n" + sq + "AL 1000\nAH 2000\n", 1, 3, "Z (D) :  -"},
        {"no name", "AC CTR\nAL SFC\nAH 3000 ft\n" + sq, 1, 12, "No name (CTR) : SFC - 3000 ft"},
        {"points before the first zone ignored", "DP " + coord(0, 0) + "\nDC 5\nAC D\nAN Z\n" + sq, 1, 3, "Z (D) :  -"},
        {"a zone without points between two zones", "AC D\nAN Z\n" + sq + "AC C\nAN Empty\nAC R\nAN Y\n" + sq, 2, 3,
         "Z (D) :  -"},
        {"a file ending after an AC line", "AC D\nAN Z\n" + sq + "AC C\nAN Last\n", 1, 3, "Z (D) :  -"},
        {"keys with tabs and unknown records", "AC D\nAN Z\nAT " + coord(0, 0) + "\nV Z=100\nAI xyz\n" + sq, 1, 3,
         "Z (D) :  -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.text), 1);
        EXPECT_EQ(as0001.nb_zon, c.zones);
        EXPECT_EQ(airspace_mod.as_nb(0, 0), c.cls);
        EXPECT_EQ(name(0), c.long_name);
        EXPECT_EQ(points(0), 5);
        EXPECT_EQ(d.info.skipped_lines, 0);
    }
    // The zone without points leaves the one before it untouched.
    ASSERT_EQ(read(cases[7].text), 1);
    EXPECT_EQ(points(1), 5);
    EXPECT_EQ(name(1), "Y (R) :  -");
}

TEST_F(ReadAirspace, LineEndsByteOrderMarkAndNameEncodings) {
    const std::string body = "AN Vall\xE9" "e\n" + square(kHalf, kHalf, 5000);
    const std::string base = "AC D\n" + body;
    auto with_ends = [](std::string s, const std::string& end) {
        std::string out;
        for (char ch : s) {
            if (ch == '\n') out += end;
            else out += ch;
        }
        return out;
    };
    for (const std::string& text : {base, with_ends(base, "\r\n"), with_ends(base, "\r"), "\xEF\xBB\xBF" + base,
                                    "\xEF\xBB\xBF" "AC D\nAN Vall\xC3\xA9" "e\n" + square(kHalf, kHalf, 5000)}) {
        ASSERT_EQ(read(text), 1);
        EXPECT_EQ(name(0), "Vallee (D) :  -");
        EXPECT_EQ(points(0), 5);
    }
}

TEST_F(ReadAirspace, DisabledZonesAndTheKeepTest) {
    const std::string sq = square(kHalf, kHalf, 5000);
    const std::string text = zone("D", "Z0", sq) + zone("D", "Z1", sq) + zone("D", "Z2", sq);
    rd_fpl_5.qas_disa(1) = true;
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(as0001.nb_zon, 2);
    EXPECT_EQ(name(1), "Z2 (D) : SFC - FL100");
    // The index counts every AC line, also those of zones without points; beyond the table no zone is
    // disabled.
    std::string many;
    for (int i = 0; i < 8200; ++i) many += "AC D\n";
    many += zone("D", "Late", sq);
    for (int i = 0; i <= 8192; ++i) rd_fpl_5.qas_disa(i) = true;
    ASSERT_EQ(read(many), 1);
    EXPECT_EQ(d.info.zones_in_file, 8201);
    EXPECT_EQ(name(0), "Late (D) : SFC - FL100");
}

TEST_F(ReadAirspace, KeepTestAgainstWindowAndRectangles) {
    as0003.qshow_unreach_as = false;
    as_frame::window(80000, 120000, 80000, 120000);
    trn001.xmin_r = trn001.ymin_r = 80000;
    trn002.nx_rect = trn002.ny_rect = 4;
    trn002.dx_rect = trn002.dy_rect = 10000;
    trn002.qrect(1, 1) = true;  // only the south-east corner of the window is of interest
    struct Case {
        const char* what;
        std::string body;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"a point over a rectangle of interest", square(81000, 81000, 2000), true},
        {"wholly inside, over rectangles not of interest", square(105000, 105000, 2000), true},
        {"box holding the whole window, no point inside", square(50000, 50000, 100000), true},
        {"away from the window", square(10000, 10000, 2000), false},
        {"crossing a window edge", square(75000, 100000, 10000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(zone("D", "Z", c.body)), c.kept ? 1 : 0);
    }
    // A zone reaching beyond the window gets a box limited to it.
    ASSERT_EQ(read(zone("D", "Z", square(75000, 100000, 10000))), 1);
    EXPECT_EQ(as0001.as_lim(1, 0), 80000.0f);
}

// Every room, small or large, cut across a file of ten squares (five points each once closed): the
// zones read are whole and come first, the others are left out and counted, the arrays never grow past
// the room, and the read says what it left out.
TEST_F(ReadAirspace, EveryRoomKeepsWholeZonesAndTellsTheRest) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += zone("D", "Z" + std::to_string(i), square(kHalf + 100.0f * i, kHalf, 5000));
    for (int32_t maxzon = 2; maxzon <= 12; ++maxzon) {
        for (int32_t maxpts = 1; maxpts <= 60; ++maxpts) {
            SCOPED_TRACE(std::to_string(maxzon) + " zones, " + std::to_string(maxpts) + " points");
            d.no_room();
            const int32_t kept = std::min({10, maxzon - 1, maxpts / 5});
            EXPECT_EQ(read(text, maxzon, maxpts), kept > 0 ? 1 : 0);
            EXPECT_EQ(d.info.zones_kept, kept);
            EXPECT_EQ(d.info.zones_in_file, 10);
            EXPECT_EQ(d.info.zones_left_out, 10 - kept);
            EXPECT_FALSE(d.info.read.failed);
            EXPECT_EQ(d.info.points, 5 * kept);
            EXPECT_LE(d.pp.ubound(2) + 1, maxpts);
            EXPECT_LE(d.zon.ubound(2) + 1, maxzon);
            for (int32_t k = 0; k < kept; ++k) {
                EXPECT_EQ(points(k), 5) << k;
                EXPECT_EQ(name(k), "Z" + std::to_string(k) + " (D) : SFC - FL100");
            }
            if (kept == 10) {
                EXPECT_TRUE(d.info.read.shortfalls.empty());
                continue;
            }
            ASSERT_EQ(d.info.read.shortfalls.size(), 1u);
            EXPECT_EQ(d.info.read.shortfalls[0].file, file.string());
            EXPECT_NE(d.info.read.shortfalls[0].what.find(std::to_string(10 - kept) + " of 10 zones left out"),
                      std::string::npos)
                << d.info.read.shortfalls[0].what;
        }
    }
}

// The room of the settings' default holds far more than the map window's old 1999 zones and 50000
// points: a file of 2500 zones, and one of 200 circles of 3000 points, are read whole into arrays that
// start with no room at all.
TEST_F(ReadAirspace, LargeFilesAreReadWhole) {
    d.no_room();
    std::string text;
    const std::string sq = square(kHalf, kHalf, 5000);
    for (int i = 0; i < 2500; ++i) text += "AC D\nAL SFC\nAH FL100\n" + sq;
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(as0001.nb_zon, 2500);
    EXPECT_EQ(d.info.zones_in_file, 2500);
    EXPECT_EQ(d.info.zones_left_out, 0);
    EXPECT_TRUE(d.info.read.shortfalls.empty());
    EXPECT_EQ(as0001.as_lim.ubound(2) + 1 >= 2500, true);
    text.clear();
    const double r = 3000.0 * 1000.0 / (2.0 * std::numbers::pi) / 1852.0;  // 3000 km of circle
    for (int i = 0; i < 200; ++i) text += zone("R", "C" + std::to_string(i), "V X=" + coord(kHalf, kHalf) + "\nDC " + std::to_string(r) + "\n");
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(as0001.nb_zon, 200);
    EXPECT_EQ(d.info.points, 200 * 3001);
    EXPECT_TRUE(d.info.read.shortfalls.empty());
}

// Points within the thinning distance of the point before them are dropped and counted, and the trace
// says so once for the read, not once per point.
TEST_F(ReadAirspace, RepeatedPointsAreCountedAndToldOnce) {
    verdbg00.qtrace_log = true;
    std::string body;
    for (int i = 0; i < 500; ++i) body += "DP " + coord(kHalf, kHalf) + "\n";
    body += square(kHalf, kHalf, 5000);
    ASSERT_EQ(read(zone("D", "Z", body)), 1);
    EXPECT_EQ(d.info.points_repeated, 500);  // the first point is kept, then 499 copies and the square's first
    EXPECT_EQ(points(0), 5);
    const std::string log = quiet.log_text();
    EXPECT_EQ(log.find("Duplicate point"), std::string::npos);
    EXPECT_EQ(rg_test::count_of(log, "500 outline point(s) within the thinning distance"), 1) << log;
    EXPECT_TRUE(d.info.read.shortfalls.empty());
}

// What a read does not use of the file is told in one shortfall with the count and the first problem,
// but only for the zones that concern the flight: a zone away from the airspace window takes its
// problems with it (they are told all the same: in the log). A record outside any zone, a zone without
// an outline, and a zone whose outline is cut (fewer than three distinct points: its points do not
// say where it lies) count wherever their points lie, unless the flight's plan disables the zone.
TEST_F(ReadAirspace, ProblemsCountForTheZonesThatConcernTheFlight) {
    as0003.qshow_unreach_as = false;
    as_frame::window(50000.0f, 150000.0f, 50000.0f, 150000.0f);
    const std::string near = square(kHalf, kHalf, 5000), far = square(-900000.0f, 0.0f, 5000);
    const std::string unread_floor = "AC D\nAN Z\nAL bananas\nAH FL100\n";
    struct Case {
        const char* what;
        std::string text;
        int32_t problems;        // 0: no shortfall
        std::string first;       // a part of the first problem
        int disabled = -1;       // the zone the flight's plan disables (by its place in the file)
    };
    const std::vector<Case> cases = {
        {"a clean file", zone("D", "A", near), 0, ""},
        {"a floor unread, near", unread_floor + near, 1, "line 3 : floor \"bananas\" cannot be read"},
        {"a floor unread, far", zone("D", "A", near) + unread_floor + far, 0, ""},
        {"far, then near", unread_floor + far + unread_floor + near + unread_floor + far, 1,
         "line 11 : floor \"bananas\" cannot be read"},
        {"a record before any zone", "V X=nowhere\n" + zone("D", "A", near), 1, "line 1 : "},
        {"an outline of two points, far", zone("D", "A", near) + zone("D", "Two", "DP " + coord(-900000, 0) + "\nDP " +
                                                                                   coord(-890000, 0) + "\n"),
         1, "Zone 1 (Two) : fewer than three distinct points"},
        {"an outline of two points, far, disabled by the plan",
         zone("D", "A", near) + zone("D", "Two", "DP " + coord(-900000, 0) + "\nDP " + coord(-890000, 0) + "\n"), 0, "",
         1},
        {"an outline of two points, near, disabled by the plan",
         zone("D", "A", near) + zone("D", "Two", "DP " + coord(kHalf, kHalf) + "\nDP " + coord(kHalf + 5000, kHalf) + "\n"),
         0, "", 1},
        {"one point, under the flight", zone("D", "A", near) + zone("D", "One", "DP " + coord(kHalf, kHalf) + "\n"), 1,
         "Zone 1 (One) : fewer than three distinct points"},
        {"three points in one place, under the flight",
         zone("D", "A", near) + zone("D", "Same", "DP " + coord(kHalf, kHalf) + "\nDP " + coord(kHalf, kHalf) + "\nDP " +
                                                      coord(kHalf, kHalf) + "\n"),
         1, "Zone 1 (Same) : fewer than three distinct points"},
        {"an outline of two points, near", zone("D", "A", near) + zone("D", "Two", "DP " + coord(kHalf, kHalf) + "\nDP " +
                                                                                    coord(kHalf + 5000, kHalf) + "\n"),
         1, "Zone 1 (Two) : fewer than three distinct points"},
        {"one point, far", zone("D", "A", near) + zone("D", "One", "DP " + coord(-900000, 0) + "\n"), 1,
         "Zone 1 (One) : fewer than three distinct points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int z = 0; z < 4; ++z) rd_fpl_5.qas_disa(z) = z == c.disabled;
        ASSERT_EQ(read(c.text), 1);
        if (c.problems == 0) {
            EXPECT_TRUE(d.info.read.shortfalls.empty()) << d.info.read.shortfalls.front().what;
            // A zone away from the flight is told all the same.
            const std::string what = c.what;
            if (what.find("far") != std::string::npos) {
                EXPECT_NE(quiet.log_text().find(what.find("floor") != std::string::npos ? "bananas" : "fewer than three"),
                          std::string::npos);
            }
            continue;
        }
        ASSERT_EQ(d.info.read.shortfalls.size(), 1u);
        const std::string& what = d.info.read.shortfalls[0].what;
        EXPECT_EQ(what.rfind(std::to_string(c.problems) + " record(s) or zone(s) not taken as written (see the log), "
                                                          "the first: ",
                             0),
                  0u)
            << what;
        EXPECT_NE(what.find(c.first), std::string::npos) << what;
    }
}

TEST_F(ReadAirspace, BadRecordsAreSkippedOnceBoxedAndCounted) {
    const std::string sq = square(kHalf, kHalf, 5000);
    const std::string text = zone("D", "Good", "DP " + coord(kHalf, kHalf) + "\nDP 45:xx:00 N 006:00:00 E\nDP " +
                                                   coord(kHalf + 5000, kHalf) + "\nDP " + coord(kHalf + 5000, kHalf + 5000) +
                                                   "\nDP 46:00:00 006:00:00 E\n") +
                             zone("D", "One point", "DP " + coord(kHalf, kHalf) + "\n") +
                             zone("D", "Two points", "DP " + coord(kHalf, kHalf) + "\nDP " + coord(kHalf + 5000, kHalf) + "\n") +
                             zone("D", "Bad numbers", "DC abc\nDA 1,x,3\nSP 1,2\nV W=zz\n" + sq) +
                             zone("D", "No centre yet", "DC 2\n" + sq);
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(as0001.nb_zon, 3);
    EXPECT_EQ(name(0), "Good (D) : SFC - FL100");
    EXPECT_EQ(points(0), 4);  // the bad coordinates reused nothing: three points and the closing copy
    EXPECT_EQ(name(1), "Bad numbers (D) : SFC - FL100");
    EXPECT_EQ(d.info.skipped_lines, 7);
    EXPECT_EQ(d.info.zones_dropped_bad, 2);
    EXPECT_EQ(quiet.dialogs().size(), 1u);  // one box for the file
    EXPECT_NE(quiet.log_text().find("7 line(s) skipped"), std::string::npos);
    EXPECT_NE(quiet.log_text().find("fewer than three distinct points"), std::string::npos);
}

TEST_F(ReadAirspace, HostileFiles) {
    const std::string sq = square(kHalf, kHalf, 5000);
    // Bytes that never make a record key: no 'A', 'D', 'S', 'V' or '*' at a line start.
    std::string garbage;
    for (int i = 0; i < 20000; ++i) {
        char ch = char((i * 7919 + 13) % 256);
        if (ch == 'A' || ch == 'D' || ch == 'S' || ch == 'V') ch = 'x';
        garbage += ch;
    }
    struct Case {
        const char* what;
        std::string text;
        int32_t zones;
        int32_t skipped;
        bool point_limit;
        int32_t maxpts = airspace_room(64).points;
    };
    const std::vector<Case> cases = {
        {"huge counts",
         zone("D", "Z", "V X=" + coord(kHalf, kHalf) + "\nDC 1e30\nDA 1e30,0,90\nDA 1,0,1e30\nDC inf\n" + sq) +
             zone("R", "W", "V W=1e30\nDY " + coord(kHalf, kHalf) + "\nDY " + coord(kHalf, kHalf + 1000) + "\n"),
         1, 5, false},
        {"10000-character lines",
         zone("D", std::string(10000, 'N'), "AL " + std::string(10000, '9') + "\n" + sq) + "DP " +
             std::string(10000, '1') + "\n",
         1, 1, false},
        {"binary garbage", garbage + "\n" + zone("D", "Z", sq) + garbage, 1, 0, false},
        {"NUL bytes", zone("D", std::string("Z\0Z", 3), sq) + std::string(100, '\0'), 1, 0, false},
        {"a circle larger than the room", zone("D", "Z", sq + "V X=" + coord(kHalf, kHalf) + "\nDC 10000\n"), 0,
         0, true, 50000},
        {"one-point zone", zone("D", "P", "DP " + coord(kHalf, kHalf) + "\n") + zone("D", "Z", sq), 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.text, airspace_room(64).zones, c.maxpts), c.zones > 0 ? 1 : 0);
        EXPECT_EQ(as0001.nb_zon, c.zones);
        EXPECT_EQ(d.info.skipped_lines, c.skipped);
        EXPECT_EQ(d.info.point_limit, c.point_limit);
        EXPECT_LE(d.info.points, c.maxpts);
        if (c.zones > 0) {
            EXPECT_LE(name(0).size(), 255u);
        }
    }
}

// What is no airspace file is refused at once with the reason, as by the other readers: a FIFO is never
// waited on, /dev/zero and a folder are never read, a sparse 2 GB file is refused by its size.
TEST_F(ReadAirspace, WhatIsNoRegularFileIsRefusedAtOnce) {
    rg_test::write_file(dir / "huge.txt", "");
    std::filesystem::resize_file(dir / "huge.txt", std::uintmax_t{2} << 30);
    std::filesystem::create_directory(dir / "folder.txt");
    struct Case {
        std::string file;
        const char* why;
    };
    std::vector<Case> cases;
    for (const std::string& f : rg_test::not_regular_files(dir / "pipe.txt").all()) cases.push_back({f, "(not a regular file)"});
    cases.push_back({(dir / "folder.txt").string(), "(it is a folder)"});
    cases.push_back({(dir / "huge.txt").string(), "(larger than 512 MB)"});
    std::size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(d.read(c.file), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        const auto boxes = quiet.dialogs();
        ASSERT_EQ(boxes.size(), ++shown);
        EXPECT_NE(boxes.back().find(std::string("Airspace file : error opening ") + c.why), std::string::npos)
            << boxes.back();
    }
    EXPECT_EQ(cmndta001.nberr, static_cast<int32_t>(cases.size()));
}

// UTF-16 files (either byte order, with or without a byte-order mark) read as the same file in UTF-8.
TEST_F(ReadAirspace, Utf16FileReadsAsUtf8) {
    const std::string text =
        "AC D\r\nAN Vall\xC3\xA9"
        "e\r\nAL SFC\r\nAH FL100\r\n" +
        square(kHalf, kHalf, 5000);
    // UTF-8 to UTF-16 code units (the text holds only characters below U+0800).
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            units += char16_t(c);
            i += 1;
        } else {
            units += char16_t(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            i += 2;
        }
    }
    for (bool le : {true, false})
        for (bool bom : {true, false}) {
            SCOPED_TRACE(std::string(le ? "LE" : "BE") + (bom ? " with BOM" : ""));
            std::string bytes = bom ? (le ? std::string("\xFF\xFE") : std::string("\xFE\xFF")) : std::string();
            for (char16_t u : units) {
                const char lo = char(u & 0xFF), hi = char(u >> 8);
                bytes += le ? std::string{lo, hi} : std::string{hi, lo};
            }
            ASSERT_EQ(read(bytes), 1);
            EXPECT_EQ(points(0), 5);
            EXPECT_EQ(name(0).substr(0, 4), "Vall");
        }
    EXPECT_TRUE(quiet.dialogs().empty());
}

// A file that yields no zone says so in a box; zones that all lie away from the flight do not.
TEST_F(ReadAirspace, FileWithoutAnyZoneSaysSo) {
    EXPECT_EQ(read("Dear pilot,\nBring the barograph back by Monday.\n"), 0);
    auto boxes = quiet.dialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("air.txt"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("no zone (no \"AC\" line): airspace is not checked"), std::string::npos) << boxes[0];
    EXPECT_EQ(cmndta001.nbwarn, 1);

    as0003.qshow_unreach_as = false;
    EXPECT_EQ(read(zone("C", "Far", square(-900000, 0, 5000))), 0);
    EXPECT_EQ(d.info.zones_in_file, 1);
    EXPECT_EQ(quiet.dialogs().size(), 1u);
}

TEST_F(ReadAirspace, EveryReadEmptiesTheStoreFirst) {
    ASSERT_EQ(read(zone("D", "Z", square(kHalf, kHalf, 5000))), 1);
    EXPECT_EQ(as0001.nb_zon, 1);
    EXPECT_EQ(read("* nothing here\n"), 0);
    EXPECT_EQ(as0001.nb_zon, 0);
    EXPECT_FALSE(airspace_mod.as_pp.allocated());
    as_frame::flat_ground(2200, 2200, 0.0f);
    int32_t k = 0;
    EXPECT_TRUE(check_as_wn(*d.info.airspace, grid_in_force(), kHalf + 100, kHalf + 100, 100, false, false, false, k,
                            kFixTime, zone_time));
}

TEST_F(ReadAirspace, MissingFilesAndBlankName) {
    EXPECT_EQ(d.read(""), 0);
    EXPECT_EQ(d.read((dir / "none.txt").string()), 0);
    const auto boxes = quiet.dialogs();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Airspace : no file selected"), std::string::npos);
    EXPECT_NE(boxes[1].find("Airspace file : error opening"), std::string::npos);
    EXPECT_EQ(cmndta001.nberr, 1);
    EXPECT_EQ(cmndta001.nbwarn, 1);
}

TEST_F(ReadAirspace, ListFileAndDebugListing) {
    EXPECT_EQ(as_list_file_name("/a/b/air.txt"), "/a/b/air_LIST.txt");
    EXPECT_EQ(as_list_file_name("/a/b.txt/air.txt.txt"), "/a/b.txt/air.txt_LIST.txt");
    EXPECT_EQ(as_list_file_name("/a/land.air"), "_LIST.txt");
    EXPECT_EQ(as_list_file_name("/a/AIR.TXT"), "_LIST.txt");

    rg_test::ScopedCwd cwd(dir.path());
    as0003.qexpas = true;
    verdbg00.qdbg_l_0 = true;
    const std::string text = zone("D", "Z0", square(kHalf, kHalf, 5000)) + zone("C", "Far", square(-900000, 0, 5000)) +
                             zone("R", "Z2", square(kHalf, kHalf, 5000));
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(dir / "air_LIST.txt")),
              (std::vector<std::string>{"Z0 (D) : SFC - FL100", "Z2 (R) : SFC - FL100"}));
    const auto asp = rg_test::lines_of(rg_test::read_file(dir / "ASP.txt"));
    ASSERT_GE(asp.size(), 2u);
    EXPECT_EQ(asp[0], "-");
    EXPECT_EQ(asp[1], "1 Z0 (D) : SFC - FL100");
    // A list file that cannot be created: nothing read.
    as000c.aspfile = (dir / "nofolder" / "air.txt").string();
    int32_t n = 0;
    EXPECT_EQ(read_airspace(0, d.sp, d.sb, n, d.zon, d.pp, 2000, 50000).result, 0);
    EXPECT_NE(quiet.dialogs().back().find("Airspace list file : error opening"), std::string::npos);
}

}  // namespace

namespace {

// A kept airspace text is read again when the file changed (its size, its modification time, or
// another file put in its place), and only then; a file that cannot be opened is not kept.
TEST(AirspaceTextKeep, ReadAgainOnlyWhenTheFileChanged) {
    rg_test::TempDir dir;
    const std::string file = (dir.path() / "air.txt").string();
    AirspaceTextKeep keep;
    int st = 0;
    std::string why;
    const struct {
        const char* what;
        std::string text;  // written before the look ("": the file left as it is)
        bool replace;      // another file (another inode) put in its place
        int reads;
        std::size_t lines;
    } steps[] = {
        {"first look", "AC D\nAN A\n", false, 1, 2},
        {"unchanged", "", false, 1, 2},
        {"grown", "AC D\nAN A\nAL SFC\n", false, 2, 3},
        {"unchanged again", "", false, 2, 3},
        {"same size, another file in its place", "AC D\nAN B\nAL SFC\n", true, 3, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.replace) {
            const std::string other = (dir.path() / "other.txt").string();
            rg_test::write_file(other, s.text);
            std::filesystem::rename(other, file);
        } else if (!s.text.empty()) {
            rg_test::write_file(file, s.text);
        }
        const AirspaceTextKeep::Text* t = keep.text(file, st, why);
        ASSERT_NE(t, nullptr) << why;
        EXPECT_EQ(st, 0);
        EXPECT_EQ(keep.reads(), s.reads);
        EXPECT_EQ(t->lines.size(), s.lines);
    }
    std::filesystem::remove(file);
    EXPECT_EQ(keep.text(file, st, why), nullptr);
    EXPECT_EQ(st, ENOENT);
    EXPECT_FALSE(why.empty());
}

}  // namespace
