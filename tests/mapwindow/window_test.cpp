// Window start, size and position, layout, frame, units and the ways out, over the recording kit.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/dialogs.hpp"
#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/lifecycle.hpp"
#include "mapwindow/layout.hpp"
#include "mw_test_env.hpp"
#include "shared/check_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "support/test_support.hpp"

namespace {

using mw_test::ProcessEnded;
using mw_test::WindowTest;

// Checks the window's placement arithmetic on plain numbers, then runs start, resizing, drawing,
// closing and flight loading over a recording kit and compares the calls, counters and log it
// leaves. The window state w ties the steps together: opening fills it, resizing and drawing
// update it, and a loaded flight sets its store, flags and view. Answers to dialogs are scripted
// before the code that asks for them, and the end of the program arrives as a ProcessEnded
// exception that a test can catch.
TEST(WindowPlacement, SizeAndPositionRules) {
    struct Case {
        const char* what;
        // Wanted size, wanted position, then the screen. A size of 0 asks for half the screen but
        // at least 912 by 720, -1 for both sizes asks for full screen, and -999999 in x centres on
        // both axes, whatever y holds.
        int wsx, wsy, wpx, wpy, sw, sh;
        bool full;
        int x, y, w, h;
    } cases[] = {
        {"width 0 on 1600: half is 800, raised to 912", 0, 700, 10, 30, 1600, 1200, false, 10, 30, 912, 700},
        {"width 0 on 2560: half", 0, 700, 10, 30, 2560, 1600, false, 10, 30, 1280, 700},
        {"height 0 on 1200: half is 600, raised to 720", 900, 0, 10, 30, 1600, 1200, false, 10, 30, 900, 720},
        {"height 0 on 1600: half", 900, 0, 10, 30, 2560, 1600, false, 10, 30, 900, 800},
        {"AUTO centres: (1280-912)/2, (1024-720)/2", 0, 0, -999999, 0, 1280, 1024, false, 184, 152, 912, 720},
        {"x beyond 10000 becomes 0", 900, 700, 12000, 50, 1600, 1200, false, 0, 50, 900, 700},
        {"centred and wider than the screen: x 0", 1000, 500, -999999, 0, 800, 600, false, 0, 50, 1000, 500},
        {"FULL", -1, -1, 0, 0, 1600, 1200, true, 0, 0, 1600, 1200},
        {"saved on a screen to the right: back on this one", 900, 700, 5000, 3000, 1280, 1024, false, 0, 0, 900, 700},
        {"saved wholly to the left", 900, 700, -2000, 100, 1280, 1024, false, 0, 100, 900, 700},
        {"partly visible stays", 900, 700, -100, 900, 1280, 1024, false, -100, 900, 900, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The off-screen rule works on each axis alone: x -2000 with width 900 ends at -1100, out
        // of view, so x becomes 0 while y keeps 100. From -100 the window still reaches 800 and
        // stays where it is.
        mw::WindowPlacement p = mw::window_placement(c.wsx, c.wsy, c.wpx, c.wpy, c.sw, c.sh);
        EXPECT_EQ(p.fullscreen, c.full);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
    }
}

TEST_F(WindowTest, LayoutFollowsTheWindowHeightAndTheLabelBox) {
    if (kit::find_font_file("arial.ttf").empty()) GTEST_SKIP() << "no Liberation or DejaVu font installed";
    open_window(1000, 600);
    // The label box of "UTC: 00:00:00" at 12 points: 16 pixels high (12 x 96 / 72).
    kit_.set_font_size(12);
    // Measured with the same font and text as the layout uses, so the margin check below holds for
    // whichever substitute font is installed; the 15 is added to the text width.
    kit::TextBox box = kit_.text_box(w.layout.Font, "UTC: 00:00:00");
    ASSERT_EQ(box.height, 16);
    EXPECT_EQ(w.layout.labelheight, 16);
    EXPECT_EQ(w.layout.xbaromin, box.width + 15);
    EXPECT_EQ(w.layout.xbaromax, 1000 - w.layout.xbaromin);
    EXPECT_EQ(w.layout.MapWid, 1000);
    EXPECT_EQ(w.layout.RColWid, 0);
    struct Case {
        int height, baroheight;
    } cases[] = {{600, 16 + 150}, {1200, 16 + 225}, {1000, 16 + 200}, {1, 16 + 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // Resizing through the kit reaches the window's own reshape handling, so the new layout
        // appears without a direct call.
        kit_.resize(w.layout.ThisWin, 1000, c.height);
        EXPECT_EQ(w.layout.WinTop, c.height);
        EXPECT_EQ(w.layout.baroheight, c.baroheight);
        EXPECT_EQ(w.layout.MapTop, c.height - c.baroheight);
    }
    // Changing the display mode does not resize anything, so the layout has to be recomputed by
    // hand; with the map alone no height is taken off for the barogram.
    w.layout.DisplayMap = 2;
    mw::wnd_dim(w);
    EXPECT_EQ(w.layout.MapTop, w.layout.WinTop);
}

TEST_F(WindowTest, WithoutAFontTheBoxIs80By10) {
    kit_.fonts_missing = true;
    open_window(800, 600);
    EXPECT_EQ(w.layout.Font, 0);
    EXPECT_EQ(w.layout.labelheight, 10);
    EXPECT_EQ(w.layout.xbaromin, 95);
    EXPECT_EQ(w.layout.baroheight, 160);
}

// Sizes are raised to 1 because the view divides extents by pixel counts; a zero would turn the
// resolutions into infinity or NaN, and isfinite rejects both.
TEST_F(WindowTest, ReshapeToZeroGivesOnePixelAndStoresTheSize) {
    open_window(800, 600);
    EXPECT_EQ(rguard02.wsize_x, 800);
    EXPECT_EQ(rguard02.wsize_y, 600);
    kit_.resize(w.layout.ThisWin, 0, 0);
    EXPECT_EQ(w.layout.windowInfo.width, 1);
    EXPECT_EQ(w.layout.windowInfo.height, 1);
    EXPECT_EQ(w.layout.MapWid, 1);
    EXPECT_TRUE(std::isfinite(w.view.resol));
    EXPECT_GT(w.view.resol, 0.0f);
    EXPECT_TRUE(std::isfinite(w.view.resBx));
    EXPECT_TRUE(std::isfinite(w.view.resBy));
}

TEST_F(WindowTest, UnitLabelsAndFactors) {
    struct Case {
        int alt, dis, v, vz;
        const char *calt, *cdis, *cv, *cvz;
        float falt, fdis, fv, fvz;
    } cases[] = {
        {0, 0, 0, 0, "m", "km", "km/h", "m/s", 1.0f, 1.0f, 1.0f, 1.0f},
        {1, 1, 1, 1, "ft", "NM", "kt", "kt", 3.28084f, 0.5399568f, 0.5399568f, 1.943844f},
        {1, 0, 1, 1, "ft", "km", "kt", "kt", 3.28084f, 1.0f, 0.5399568f, 1.943844f},
    };
    // The four codes are independent: the third row keeps km beside speeds in knots. Factors
    // multiply the metric value, so 10 m/s becomes about 19.4 kt. The rows share one state, and
    // the last one leaves feet for the check after the loop.
    for (const auto& c : cases) {
        w.units.NUnitAlt = c.alt; w.units.NUnitDis = c.dis; w.units.NUnitV = c.v; w.units.NUnitV_Z = c.vz;
        mw::DefineUnits(w.units);
        EXPECT_EQ(w.units.CUnitAlt, c.calt);
        EXPECT_EQ(w.units.CUnitDis, c.cdis);
        EXPECT_EQ(w.units.CUnitV, c.cv);
        EXPECT_EQ(w.units.CUnitV_Z, c.cvz);
        EXPECT_FLOAT_EQ(w.units.FCvAlt, c.falt);
        EXPECT_FLOAT_EQ(w.units.FCvDis, c.fdis);
        EXPECT_FLOAT_EQ(w.units.FCvV, c.fv);
        EXPECT_FLOAT_EQ(w.units.FCvV_Z, c.fvz);
    }
    // Any other code leaves label and factor as they were.
    w.units.NUnitAlt = 7;
    mw::DefineUnits(w.units);
    EXPECT_EQ(w.units.CUnitAlt, "ft");
}

TEST_F(WindowTest, TheNamedFlightLoadsAtTheFourthDisplayEvent) {
    open_window(800, 600);
    int loads = 0;
    // A counter takes the place of the real load, so the test sees when and how often it is asked
    // for.
    w.services.read_and_compute = [&](mw::MapWindow&, const std::string&) { ++loads; };
    w.run.GotFile = 1;
    for (int i = 1; i <= 3; ++i) {
        mw::draw(w, w.layout.ThisWin);
        EXPECT_EQ(loads, 0) << "display event " << i;
        EXPECT_EQ(w.run.GotFile, 1);
    }
    EXPECT_EQ(kit_.redisplays, 3);  // each early frame asks for the next one
    mw::draw(w, w.layout.ThisWin);
    EXPECT_EQ(loads, 1);
    // The request is cleared with the load; otherwise each later frame would load the flight
    // again.
    EXPECT_EQ(w.run.GotFile, 0);
    for (int i = 0; i < 5; ++i) mw::draw(w, w.layout.ThisWin);
    EXPECT_EQ(loads, 1);
    // Every frame swaps once, the early ones included: 3 + 1 + 5 = 9.
    EXPECT_EQ(kit_.swaps, 9);
}

TEST_F(WindowTest, WithoutANamedFlightNothingLoads) {
    open_window(800, 600);
    int loads = 0;
    w.services.read_and_compute = [&](mw::MapWindow&, const std::string&) { ++loads; };
    // Six frames go past the fourth, where a named flight would have loaded.
    for (int i = 0; i < 6; ++i) mw::draw(w, w.layout.ThisWin);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(w.run.Initialized, 0);
}

TEST_F(WindowTest, CloseRequestAnsweredCancelKeepsTheWindow) {
    // Button 0 is the refusal; the script must be in place before the close request, which asks at
    // once.
    quiet_.script("button 0\n");
    open_window(800, 600);
    int win = w.layout.ThisWin;
    mw::window(w, win, 0);
    auto d = quiet_.dialogs();
    // Stops the test here if no box was shown, since the next lines index the list.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("Do you really want to stop ?"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("Rangeguard"), std::string::npos);
    EXPECT_EQ(w.layout.ThisWin, win);
    EXPECT_EQ(kit_.count("destroy_window"), 0);
    EXPECT_FALSE(kit_.loop_broken);
}

TEST_F(WindowTest, CloseRequestAnsweredOkEndsWithStatusZero) {
    quiet_.script("button 1\n");
    open_window(800, 600);
    try {
        mw::window(w, w.layout.ThisWin, 0);
        // Reached only if the call returns; FAIL leaves the test, so the checks below run after
        // the exception alone.
        FAIL() << "the program should have ended";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
    // The exception cuts off whatever follows the exit, so the window must have been destroyed and
    // the loop broken before it.
    EXPECT_EQ(kit_.count("destroy_window"), 1);
    EXPECT_TRUE(kit_.loop_broken);
}

TEST_F(WindowTest, FrenchStopQuestion) {
    quiet_.script("button 0\n");
    w.settings.LangFR = 1;
    mw::check_stop(w);
    auto d = quiet_.dialogs();
    ASSERT_EQ(d.size(), 1u);
    // The searched text stops before the accented letter, so the match does not depend on how that
    // letter is encoded.
    EXPECT_NE(d[0].find("Voulez-vous vraiment arr"), std::string::npos) << d[0];
}

TEST_F(WindowTest, StartOpensTheWindowAndReportsTheCapacities) {
    mw::OptionVector f{};
    f[mw::Slot::DisplayMap] = 3;
    f[mw::Slot::WSizeX] = 1000;
    f[mw::Slot::WSizeY] = 700;
    f[mw::Slot::WPosX] = -999999;
    // The computing side reaches this window while it runs: the box of the missing splash image
    // (no image in this folder) appears with the window's hooks installed.
    struct HooksSeenByTheBox : DialogBackend {
        bool window_hooks = false;
        const char* name() const override { return "probe"; }
        DialogAnswer show(const DialogRequest&) override {
            // The cast gives null for any other kind of hooks, so the flag tells whose hooks were
            // installed when the box came up.
            window_hooks = dynamic_cast<mw::WindowMapHooks*>(&map_hooks()) != nullptr;
            return {true, "", 1};
        }
    } box;
    // Declared after the box, so it is destroyed first and the backend never points at a dead
    // object.
    ScopedDialogBackend boxes(&box);
    rg_test::TempDir empty;
    EXPECT_EQ(mw::run_graphics(w, f, "4.1.2.0", empty.path().string()), 0);
    EXPECT_TRUE(box.window_hooks);
    EXPECT_EQ(&map_hooks(), static_cast<MapHooks*>(&quiet_.hooks));   // and only while it runs
    ASSERT_GE(kit_.count("create_window"), 1);
    // The window must be the first thing asked of the kit: x is (1280 - 1000) / 2 = 140 and y is
    // (1024 - 700) / 2 = 162.
    EXPECT_EQ(kit_.calls[0], "create_window Rangeguard 140 162 1000 700");  // centred on 1280 x 1024
    // The capacities the window can store are written to the shared record during the start;
    // take_flight cuts longer flights to the same 20000 rows.
    EXPECT_EQ(loca02.npt_mx, 20000);
    EXPECT_EQ(loca02.ndeg_mx, 10000);
    EXPECT_EQ(w.layout.Version, "4.1.2.0");
    // The size saved after the start is the drawing area asked for: no growth from run to run.
    EXPECT_EQ(rguard02.wsize_x, 1000);
    EXPECT_EQ(rguard02.wsize_y, 700);
    EXPECT_EQ(kit_.count("load_font arial.ttf"), 1);
    EXPECT_EQ(kit_.count("load_font arialbd.ttf"), 1);
    std::string log = quiet_.log_text();
    EXPECT_NE(log.find("start main loop"), std::string::npos);
    EXPECT_NE(log.find("Main loop exited"), std::string::npos);
}

TEST_F(WindowTest, StartWithoutFontsGoesOn) {
    kit_.fonts_missing = true;
    mw::OptionVector f{};
    EXPECT_EQ(mw::run_graphics(w, f, "4.1.2.0", ""), 0);
    EXPECT_EQ(w.layout.Font, 0);
    EXPECT_EQ(w.layout.labelheight, 10);
    std::string log = quiet_.log_text();
    EXPECT_NE(log.find("Font : arial.ttf could not be loaded"), std::string::npos);
    EXPECT_NE(log.find("Font : arialbd could not be loaded"), std::string::npos);
}

TEST_F(WindowTest, MapImageRunOpensNoWindow) {
    // A 12 x 8 terrain window; the relief image of it is written as the map asked for.
    rg_test::TempDir dir;
    // Declared after the folder, so the old working directory is back before the folder is
    // removed.
    rg_test::ScopedCwd cwd(dir.path());
    cmndta000.app_path = dir.path().string() + "/";
    // Colour rows at 0 and 1000; the uniform height of 300 set below falls between them.
    rg_test::write_file(dir / "AltCol.txt", "[RGB]\n0 0 0 255\n1000 0 255 0\n");
    trn001.ni_00 = 12;
    trn001.nj_00 = 8;
    trn001.rew = trn001.rns = 90.0f;
    // The extents have to agree with the grid: 12 cells of 90 make 1080 and 8 cells make 720.
    trn001.x_scn_mx = 12 * 90.0f;
    trn001.xmax_r = 12 * 90.0f;
    trn001.ymax_r = 8 * 90.0f;
    // Both indices start at 1. The assertion keeps the fill below from writing to a grid that was
    // not allocated.
    ASSERT_TRUE(altitude.zp.allocate({1, 12}, {1, 8}));
    for (int j = 1; j <= 8; ++j)
        for (int i = 1; i <= 12; ++i) altitude.zp(i, j) = 300.0f;
    // The request is made twice, here in the settings record and below in the option slot GenMap.
    rguard02.qgenmap = true;
    rguard01.new_mapfile = (dir / "made.bmp").string();
    mw::OptionVector f{};
    f[mw::Slot::ReliefShading] = 1;
    f[mw::Slot::GenMap] = 1;
    EXPECT_EQ(mw::run_graphics(w, f, "4.1.2.0", dir.path().string()), 0);
    EXPECT_EQ(kit_.count("create_window"), 0);
    EXPECT_EQ(kit_.count("create_fullscreen_window"), 0);
    kit::Image img;
    ASSERT_TRUE(kit::load_image((dir / "made.bmp").string(), img));
    // One pixel for each terrain cell.
    EXPECT_EQ(img.width, 12);
    EXPECT_EQ(img.height, 8);
    EXPECT_FALSE(std::filesystem::exists(dir / "TMP_MAP.TGA"));  // the temporary is gone
    // The request is used up by the run.
    EXPECT_EQ(w.background.GenMap, 0);
}

}  // namespace

namespace {

using mw_test::WindowTest;

TEST_F(WindowTest, LoadedFlightIsTakenWithinTheStoreAndFramed) {
    open_window(800, 600);
    // One row is 7 floats, beginning with time, x, y and height; 20005 rows are 5 more than the
    // store holds.
    std::vector<float> trj(std::size_t(20005) * 7, 0.0f);
    for (int i = 0; i < 20005; ++i) {
        trj[std::size_t(i) * 7] = 36000.0f + float(i);
        trj[std::size_t(i) * 7 + 1] = 1000.0f + float(i);
        trj[std::size_t(i) * 7 + 2] = 2000.0f;
        trj[std::size_t(i) * 7 + 3] = 900.0f;
    }
    std::vector<float> deg(6 * 2, -1001.0f);
    // A zoom left from an earlier flight; loading must put it back to 1.
    w.view.zoomf = 3;
    int redisplays = kit_.redisplays;
    mw::FlightResults f;
    f.result = 1;
    f.ntrj = 20005;   // more rows than the room: cut
    // The results hold bare pointers, so both vectors must stay alive through the call.
    f.trj = trj.data();
    f.ndeg = 2;
    f.deg = deg.data();
    mw::take_flight(w, f);
    EXPECT_EQ(w.store.ntrj, 20000);
    EXPECT_EQ(w.store.ndeg, 2);
    EXPECT_FLOAT_EQ(w.store.pptrj[19999][1], 1000.0f + 19999);
    EXPECT_EQ(w.run.Computed, 1);
    EXPECT_EQ(w.run.Initialized, 1);
    EXPECT_FLOAT_EQ(w.view.zoomf, 1);
    EXPECT_FLOAT_EQ(w.view.xmin, 1000);
    // The extent comes from the rows kept: 1000 + 19999 = 20999, not the 21004 of the last row
    // offered.
    EXPECT_FLOAT_EQ(w.view.xmax, 1000 + 19999);
    EXPECT_LT(w.view.xwMmin, 1000);
    EXPECT_GT(w.view.xwMmax, 1000 + 19999);
    EXPECT_EQ(kit_.redisplays, redisplays + 1);
    mw::take_flight(w, {});  // a failed load: back to the splash screen
    EXPECT_EQ(w.run.Initialized, 0);
    EXPECT_EQ(w.run.Computed, 0);
}

}  // namespace

namespace {

// The flight's own option slots, taken after each load, reach the window's switches.
TEST_F(WindowTest, FlightSettingsReachTheSwitches) {
    mw::OptionVector f;
    f[mw::Slot::AS_Chk] = 1;
    f[mw::Slot::ShoAS] = 1;
    f[mw::Slot::AS_ShoAct] = 1;   // only the zones entered
    // Wind comes in hundredths: 2750 is 27.5 and 31000 is 310.0.
    f[mw::Slot::WindSpeed] = 2750;
    f[mw::Slot::WindDir] = 31000;
    f[mw::Slot::SftyG] = 999;     // a setting: not taken with the flight
    mw::take_flight_settings(w, mw::decode(f));
    EXPECT_EQ(w.switches.AS_Chk, 1);
    EXPECT_EQ(w.switches.ShoAS, 1);
    EXPECT_EQ(w.switches.AS_ShoAct, 1);
    EXPECT_FLOAT_EQ(w.switches.WindSpeed, 27.5f);
    EXPECT_FLOAT_EQ(w.switches.WindDir, 310.0f);
    EXPECT_EQ(w.settings.SftyG, 0);
    // A second flight must also be able to lower the values, so nothing from the first one lingers
    // in the switches.
    f[mw::Slot::ShoAS] = 0;
    f[mw::Slot::WindSpeed] = 0;
    mw::take_flight_settings(w, mw::decode(f));
    EXPECT_EQ(w.switches.ShoAS, 0);
    EXPECT_FLOAT_EQ(w.switches.WindSpeed, 0.0f);
}

}  // namespace
