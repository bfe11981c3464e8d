// The display store as the computing side fills it through the window's hooks.
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "airspace/airspace.hpp"
#include "tools/generators/airspace_frame.hpp"
#include "foundation/utm.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mw_test_env.hpp"
#include "shared/airspace_records.hpp"
#include "support/test_support.hpp"

namespace {

class Store : public mw_test::WindowTest {
protected:
    mw::WindowMapHooks& h = hooks_;
    ScopedMapHooks installed_{&hooks_};  // the reader hands the zone names over
};

TEST_F(Store, LandingFieldsAreStoredWithinTheirRoom) {
    h.add_apt(3, 0, "Home", 100, 200, 300, 0, 1);
    h.add_apt(3, 2, std::string(60, 'N'), 1, 2, 3, 4, 0);
    EXPECT_EQ(w.store.nb_apt, 3);
    EXPECT_EQ(w.store.mkr_num[0], 3);
    EXPECT_EQ(w.store.apt_nam[0], "Home");
    EXPECT_EQ(w.store.apt_pp[0], (std::array<float, 3>{100, 200, 300}));
    EXPECT_EQ(w.store.apt_di[2], 4);
    EXPECT_EQ(w.store.apt_sel[2], 0);
    EXPECT_EQ(w.store.apt_nam[2].size(), 39u);  // 40 bytes with the terminator
    h.add_apt(2500, 2000, "Beyond", 1, 1, 1, 1, 1);  // index above 1999: ignored
    h.add_apt(2500, -1, "Negative", 1, 1, 1, 1, 1);
    EXPECT_EQ(w.store.nb_apt, 2000);                       // the count never exceeds the room
    EXPECT_EQ(w.store.apt_nam[1999], "");
}

TEST_F(Store, SummaryFolderAndTitle) {
    open_window(800, 600);
    h.add_c_msg("All fixes within reach", "DEMO.IGC", "/maps/demo/");
    EXPECT_EQ(w.store.summary, "All fixes within reach");
    EXPECT_EQ(w.store.TrnPath, "/maps/demo/");
    EXPECT_EQ(w.store.WindowName, "Rangeguard DEMO.IGC");
    EXPECT_EQ(kit_.title(w.layout.ThisWin), "Rangeguard DEMO.IGC");
    // A long result line is kept whole (the barogram lays it out in lines).
    h.add_c_msg(std::string(400, 's'), "x", "");
    EXPECT_EQ(w.store.summary, std::string(400, 's'));
}

// The title names the flight's file alone: its folders end at each '/', and on Windows at each '\\'
// too (a POSIX name may hold a backslash) and after a leading drive ("C:"). Paths made of random parts
// and separators; the name expected is counted here character by character.
TEST_F(Store, TitleNamesTheFlightFileWithoutItsFolders) {
    open_window(800, 600);
#ifdef _WIN32
    const std::string separators = "/\\";
#else
    const std::string separators = "/";
#endif
    const std::string pieces[] = {"flights", "C:", "Mes vols", "..", "a.b", "\\", "/", "behind_the_ridge.igc", "x\\y.ftr", ""};
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 200; ++round) {
        std::string path;
        for (unsigned n = next() % 5; n-- > 0;) path += pieces[next() % std::size(pieces)];
        std::string expected;
        std::size_t from = 0;
#ifdef _WIN32
        // A leading drive ("C:", its folder in use) is no part of the name either.
        if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') from = 2;
#endif
        for (char c : path.substr(from)) expected = separators.find(c) != std::string::npos ? std::string() : expected + c;
        h.add_c_msg("done", path, "");
        EXPECT_EQ(kit_.title(w.layout.ThisWin), "Rangeguard " + expected) << path;
    }
    const std::pair<const char*, const char*> fixed[] = {
        {"/home/p/flights/DEMO.IGC", "DEMO.IGC"}, {"DEMO.IGC", "DEMO.IGC"}, {"flights/", ""},
#ifdef _WIN32
        {"C:\\Users\\p\\Vols\\DEMO.IGC", "DEMO.IGC"}, {"C:\\a/b\\c.ftr", "c.ftr"},
        {"C:DEMO.IGC", "DEMO.IGC"},
#else
        {"C:\\Users\\p\\DEMO.IGC", "C:\\Users\\p\\DEMO.IGC"},
#endif
    };
    for (const auto& [path, name] : fixed) {
        h.add_c_msg("done", path, "");
        EXPECT_EQ(w.store.WindowName, std::string("Rangeguard ") + name) << path;
    }
}

TEST_F(Store, TaskPointsLimitsAndNames) {
    WpPosArray pp{};
    WpSecCount nns{};
    WpSecArray pps{};
    WpAltLimits ma{};
    for (int i = 0; i <= 30; ++i) {
        pp(1, i) = 1000.0f * i;
        pp(2, i) = 2000.0f * i;
        pp(3, i) = 500;
        ma(0, i) = i == 1 ? 800 : 0;        // point 1: minimum above its altitude
        ma(1, i) = i == 2 ? 3000 : 10000;   // point 2: maximum below 10000
        nns(i) = i == 3 ? 500 : 4;          // point 3 claims more outline points than there is room
        for (int k = 0; k < 75; ++k) {
            pps(1, k, i) = float(k);
            pps(2, k, i) = float(i);
        }
    }
    h.update_wp_n(31, pp, nns, pps, ma);
    EXPECT_EQ(w.store.nb_wp, 30);  // the store holds 30 points; the 31st is not kept
    EXPECT_EQ(w.store.wp_pp[5], (std::array<float, 3>{5000, 10000, 500}));
    EXPECT_EQ(w.store.AltLim[0], 0);
    EXPECT_EQ(w.store.AltLim[1], 1);
    EXPECT_EQ(w.store.AltLim[2], 2);
    EXPECT_EQ(w.store.wp_sec_num[3], 75);
    EXPECT_EQ(w.store.wp_sec[3][74], (std::array<float, 2>{74, 3}));
    EXPECT_EQ(w.store.wp_sec_num[4], 4);
    h.update_wp_nam(0, "START POINT NAME LONG");
    h.update_wp_nam(29, "LAST");
    h.update_wp_nam(30, "OUTSIDE");
    h.update_wp_nam(-1, "OUTSIDE");
    EXPECT_EQ(w.store.WP_nam[0], "START POINT NAM");  // 15 characters
    EXPECT_EQ(w.store.WP_nam[29], "LAST");
    h.update_wp_n(0, pp, nns, pps, ma);  // only the count
    EXPECT_EQ(w.store.nb_wp, 0);
    EXPECT_EQ(w.store.wp_pp[5][0], 5000);
    h.update_wp_nam(0, "GONE");
    EXPECT_EQ(w.store.WP_nam[0], "START POINT NAM");
}

TEST_F(Store, ZoneStateSequences) {
    // The check marks zone 3, the cursor passes zones 3 and 5, the cursor marks are removed, the load
    // clears everything.
    w.store.size_zone_lists(2000);
    h.trig_as(-1, 0);
    EXPECT_EQ(w.store.AS_IN, 0);
    h.trig_as(3, 1);
    EXPECT_EQ(w.store.AS_Trig[3], 1);
    EXPECT_EQ(w.store.AS_IN, 1);
    h.trig_as(3, 100);
    h.trig_as(5, 100);
    EXPECT_EQ(w.store.AS_Trig[3], 101);
    EXPECT_EQ(w.store.AS_Trig[5], 100);
    EXPECT_EQ(w.store.cur_zon, 2);
    EXPECT_EQ(w.store.CZ[0], 3);
    EXPECT_EQ(w.store.CZ[1], 5);
    h.trig_as(-1, -100);
    EXPECT_EQ(w.store.AS_Trig[3], 1);
    EXPECT_EQ(w.store.AS_Trig[5], 0);
    h.trig_as(-1, 0);
    EXPECT_EQ(w.store.AS_Trig[3], 0);
    EXPECT_EQ(w.store.AS_IN, 0);
    h.trig_as(-1, -1);  // every zone's state and the flag take a value of -99 or more
    EXPECT_EQ(w.store.AS_Trig[1999], -1);
    EXPECT_EQ(w.store.AS_IN, -1);
    h.trig_as(2000, 1);  // outside the zone table: nothing
    h.trig_as(-7, 1);
    EXPECT_EQ(w.store.AS_IN, -1);
}

TEST_F(Store, TheCursorListHoldsTenZones) {
    w.store.size_zone_lists(200);
    w.store.cur_zon = 0;
    for (int z = 0; z < 11; ++z) h.trig_as(100 + z, 100);
    EXPECT_EQ(w.store.cur_zon, 10);
    EXPECT_EQ(w.store.CZ[8], 108);
    EXPECT_EQ(w.store.CZ[9], 110);  // the eleventh replaced the tenth
}

TEST_F(Store, ClassColoursFromThePens) {
    struct Case {
        int r, g, b;
        float er, eg, eb;
    } cases[] = {
        {0, 0, 255, 0, 0, 1},
        {255, 0, 0, 1, 127 / 255.0f, 127 / 255.0f},
        {0, 255, 0, 127 / 255.0f, 1, 127 / 255.0f},
        {255, 255, 0, 1, 1, 0},
        {0, 0, 0, 0, 0, 0},
        {200, 200, 255, 200 / 255.0f, 200 / 255.0f, 1},
    };
    AsDisplayArrays& d = w.store.as;
    for (int i = 0; i < 6; ++i) {
        d.sp(2, i) = cases[i].r;
        d.sp(3, i) = cases[i].g;
        d.sp(4, i) = cases[i].b;
    }
    mw::set_airspace_col(w.store);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(w.store.AS_Col[std::size_t(i)][0], cases[i].er, 1e-6);
        EXPECT_NEAR(w.store.AS_Col[std::size_t(i)][1], cases[i].eg, 1e-6);
        EXPECT_NEAR(w.store.AS_Col[std::size_t(i)][2], cases[i].eb, 1e-6);
    }
}

TEST_F(Store, ScreenMessagesBeepAndKeepTheirLines) {
    h.screen_message(1, 2, "first", "second", "third");
    EXPECT_EQ(w.store.MsgLines, 2);
    EXPECT_EQ(w.store.TmpMsg, "first");
    EXPECT_EQ(w.store.TmpMsg_1, "second");
    EXPECT_EQ(w.store.TmpMsg_2, "");
    h.screen_message(2, 3, "a", "b", "c");
    EXPECT_EQ(w.store.TmpMsg_2, "c");
    h.screen_message(0, 1, "info", "", "");
    EXPECT_EQ(quiet_.beeper.beeps, (std::vector<std::pair<int, int>>{{880, 500}, {440, 250}}));
}

TEST_F(Store, TerrainHandOver) {
    h.UpdMap("demo.bmp", "demo.trn", 1121, 1001, 100890, 90090);
    EXPECT_EQ(w.store.MapFile, "demo.bmp");
    EXPECT_EQ(w.store.CurMapFile, "demo.bmp");
    EXPECT_EQ(w.store.TrnFile, "demo.trn");
    EXPECT_EQ(w.store.scn_wid, 1121);
    EXPECT_EQ(w.store.scn_hei, 1001);
    EXPECT_FLOAT_EQ(w.store.mapx, 100890);
    h.UpdMap("", "other.dem", 10, 10, 900, 900);
    EXPECT_EQ(w.store.CurMapFile, "demo.bmp");  // no map image: the current one stays
}

class StoreAirspace : public Store {
protected:
    void SetUp() override {
        Store::SetUp();
        as_frame::frame_around(45.5, 6.0, 100000.0f);
        as_frame::window(0.0f, 200000.0f, 0.0f, 200000.0f);
        as0003.qshow_unreach_as = true;
        as_frame::start_up_classes();
        w.switches.ShoAS = w.switches.AS_Chk = 1;
        as0003.qshowas = as0003.qcheckas = true;
    }
    // "dd:mm:ss.sss N ddd:mm:ss.sss E" of a landscape point.
    static std::string coord(float x, float y) {
        float lat = 0, lon = 0;
        xytolatlon(projection_in_force(), x, y, lat, lon);
        auto part = [](double v, int width, char pos) {
            const int d = int(v);
            const int m = int((v - d) * 60.0);
            const double s = ((v - d) * 60.0 - m) * 60.0;
            char b[64];
            std::snprintf(b, sizeof b, "%0*d:%02d:%06.3f %c", width, d, m, s, pos);
            return std::string(b);
        };
        return part(lat, 2, 'N') + " " + part(lon, 3, 'E');
    }
    rg_test::TempDir dir;
};

TEST_F(StoreAirspace, LoadsOnceKeepsNamesAndColours) {
    std::string file = (dir / "air.txt").string();
    rg_test::write_file(file, "AC R\nAN Range one\nAL SFC\nAH FL65\nDP " + coord(90000, 90000) + "\nDP " +
                                  coord(95000, 90000) + "\nDP " + coord(95000, 95000) + "\n");
    as000c.aspfile = file;
    mw::load_airspace(w);
    ASSERT_TRUE(w.store.AS_Loaded);
    EXPECT_EQ(w.store.as.nbzon, 1);
    EXPECT_NE(w.store.AS_Nam[0].find("Range one"), std::string::npos) << w.store.AS_Nam[0];
    EXPECT_EQ(w.store.AS_Act[0], 1);
    EXPECT_EQ(h.get_as_name(0), w.store.AS_Nam[0]);
    // The read's zones, as a value, and the store's records made them.
    ASSERT_NE(w.store.as_info.airspace, nullptr);
    EXPECT_EQ(w.store.as_info.airspace->nb_zon, 1);
    EXPECT_EQ(as0001.nb_zon, 1);
    EXPECT_EQ(airspace_mod.as_nm(0), w.store.as_info.airspace->as_nm(0));
    // The second load reads nothing: the file may even be gone.
    std::filesystem::remove(file);
    mw::load_airspace(w);
    EXPECT_TRUE(w.store.AS_Loaded);
    EXPECT_EQ(w.store.as.nbzon, 1);
    // The default pen of class R (7) is pure red: shown lighter.
    EXPECT_NEAR(w.store.AS_Col[7][1], 127 / 255.0f, 1e-6);
}

// A failed read turns the display off for this load only: the pilot's own choices (which Save setup
// writes) stay, the check learns from the kept read that airspace is not checked, and a readable
// file afterwards brings the display back.
TEST_F(StoreAirspace, FailedLoadTurnsTheDisplayOffForThisLoadOnly) {
    as000c.aspfile = (dir / "missing.txt").string();
    mw::load_airspace(w);
    EXPECT_FALSE(w.store.AS_Loaded);
    EXPECT_EQ(w.switches.ShoAS, 0);
    EXPECT_EQ(w.switches.AS_Chk, 1);
    EXPECT_TRUE(as0003.qshowas);
    EXPECT_TRUE(as0003.qcheckas);
    EXPECT_TRUE(airspace_unchecked(w.store.as_info.read));
    EXPECT_EQ(w.store.as_info.read.reason, "No such file or directory");

    const std::string file = (dir / "air.txt").string();
    rg_test::write_file(file, "AC R\nAN Zone\nAL SFC\nAH FL65\nV X=" + coord(100000.0f, 100000.0f) + "\nDC 2\n");
    as000c.aspfile = file;
    mw::load_airspace(w);
    EXPECT_TRUE(w.store.AS_Loaded);
    EXPECT_EQ(w.switches.ShoAS, 1);
    EXPECT_FALSE(airspace_unchecked(w.store.as_info.read));
}

TEST_F(StoreAirspace, SixtyThousandOutlinePointsAreAllHeldAndDrawn) {
    // 30 zones of 2000 points each, 60 m apart on circles: more points than the window's arrays held
    // when their room was fixed (50000); they grow to hold every zone.
    std::string text;
    const int zones = 30, per = 2000;
    for (int z = 0; z < zones; ++z) {
        float cx = 30000.0f + 25000.0f * float(z % 6), cy = 30000.0f + 30000.0f * float(z / 6);
        float r = per * 60.0f / (2 * 3.14159265f);
        text += "AC D\nAN Zone " + std::to_string(z) + "\nAL SFC\nAH FL100\n";
        for (int k = 0; k < per; ++k) {
            float a = 2 * 3.14159265f * float(k) / per;
            text += "DP " + coord(cx + r * std::cos(a), cy + r * std::sin(a)) + "\n";
        }
    }
    std::string file = (dir / "big.txt").string();
    rg_test::write_file(file, text);
    as000c.aspfile = file;
    mw::load_airspace(w);
    ASSERT_TRUE(w.store.AS_Loaded);
    const AsDisplayArrays& d = w.store.as;
    EXPECT_EQ(d.nbzon, zones);
    EXPECT_FALSE(w.store.as_info.point_limit);
    EXPECT_TRUE(w.store.as_info.read.shortfalls.empty());
    EXPECT_GT(w.store.as_info.points, 50000);
    EXPECT_EQ(w.store.zone_count(), zones);
    for (int z = 0; z < d.nbzon; ++z) {
        EXPECT_GE(d.zon(1, z), 0);
        EXPECT_LE(d.zon(2, z), d.pp.ubound(2));
        EXPECT_LE(d.zon(1, z), d.zon(2, z));
        EXPECT_NE(w.store.AS_Nam[std::size_t(z)].find("Zone " + std::to_string(z)), std::string::npos);
        EXPECT_EQ(w.store.AS_Act[std::size_t(z)], 1);
    }
    w.switches.ShoAS = 1;
    const auto strokes = mw::airspace_strokes(w);
    ASSERT_EQ(strokes.size(), std::size_t(zones));
    std::size_t drawn = 0;
    for (const auto& st : strokes) drawn += st.v.size();
    EXPECT_EQ(drawn, std::size_t(w.store.as_info.points));
}

}  // namespace

namespace {

TEST_F(Store, ProgressPumpsEventsAndRedrawsTheFrame) {
    open_window(800, 600);
    int swaps = kit_.swaps;
    EXPECT_EQ(h.prg_bar(42), 1);
    EXPECT_EQ(w.run.Progress, 42);
    EXPECT_EQ(kit_.pumps, 1);
    EXPECT_EQ(kit_.swaps, swaps + 1);
}

TEST_F(Store, CloseDuringLongWorkAsksAndCancelGoesOn) {
    quiet_.script("button 0\nbutton 1\n");
    open_window(800, 600);
    kit_.pump_actions.push_back([&] { mw::window(w, w.layout.ThisWin, 0); });
    EXPECT_EQ(h.prg_bar(10), 1);
    EXPECT_EQ(quiet_.dialogs().size(), 1u);
    EXPECT_NE(w.layout.ThisWin, 0);
    kit_.pump_actions.push_back([&] { mw::window(w, w.layout.ThisWin, 0); });
    EXPECT_THROW(h.prg_bar(20), mw_test::ProcessEnded);
    EXPECT_EQ(quiet_.dialogs().size(), 2u);
    EXPECT_EQ(kit_.count("destroy_window"), 1);
}

}  // namespace
