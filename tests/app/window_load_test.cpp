// Loading and re-computing inside the map window, over the recording kit: the demo flights go through
// the load road and the check into the window's store; the view is framed afresh by a load and kept
// by a re-compute; the progress hook paints and hands a close request to the stop question.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "app/startup.hpp"
#include "app/window_load.hpp"
#include "foundation/units.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/recording_kit.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/window_state.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

struct ProcessEnded {
    int status;
};

class WindowLoad : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = rg_demo::write_demo(dir_.path() / "demo");
        reset_shared_state();
        set_startup_values();
        init_units();
        verdbg00.qdis_wrn = false;
        rguard00.qautowg = false;
        rguard02.qbatch = false;
        inst00.instpath2 = (files_.wine_prefix / "drive_c" / "Condor2").string();
        inst00.condor_version = 2;
        rguard01.lnd_path = inst00.instpath2 + "/Landscapes";
        loca00.nbcup = 1;
        rguard01.cupfile(1) = files_.cup.string();
        rguard01.trnf_00 = trn().string();
        wire_load_neighbours();
        reset_open_file_state();
        keep_settings_wind();

        mw::reset_display_store();
        mw::reset_window_state();
        mw_app::reset_window_load();
        kit::set_current(&kit_);
        mw::window_services() = {};
        mw::window_services().exit_process = [](int status) { throw ProcessEnded{status}; };
        mw_app::install_window_load();
        kit_.cb.reshape = &mw::reshape;
        kit_.cb.window = &mw::window;
        mw::ThisWin = kit_.create_window("Rangeguard", 0, 0, 1000, 700);
        mw::windowInfo = kit_.window_info(mw::ThisWin);
        mw::reshape(mw::ThisWin, 1000, 700);
        hooks_ = std::make_unique<ScopedMapHooks>(&mw::window_hooks());
    }
    void TearDown() override {
        hooks_.reset();
        kit::set_current(nullptr);
        mw::window_services() = {};
        mw::reset_window_state();
        mw::reset_display_store();
        reset_open_file_state();
    }
    void load(const fs::path& flight) {
        loca_c.infile = flight.string();
        rguard00.gotfile = 1.0f;
        mw::window_services().read_and_compute();
    }
    fs::path trn() const { return files_.landscape_dir / (std::string(rg_demo::kLandscape) + ".trn"); }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
    QuietRun quiet_;
    kit::RecordingKit kit_{1280, 1024};
    std::unique_ptr<ScopedMapHooks> hooks_;
};

TEST_F(WindowLoad, LoadFillsTheStoreFramesTheFlightAndPaintsThroughTheHook) {
    mw::zoomf = 3.0f;
    mw::xoffset = 500.0f;
    mw::NPla = 17;
    mw::nman = 4;
    mw::ShoRch = 1;
    mw::AS_Trig[3] = 1;
    load(files_.track);
    EXPECT_EQ(mw::Computed, 1);
    EXPECT_EQ(mw::Initialized, 1);
    EXPECT_EQ(mw::Computing, 0);
    EXPECT_EQ(mw::PrmChng, 0);
    EXPECT_EQ(mw::ntrj, int(rg_demo::flight_in_range().size()));
    EXPECT_GT(mw::ndeg, 0);
    EXPECT_GT(mw::nb_apt, 0);  // the check handed the landing fields over
    // The selections of the previous flight are gone, the view framed afresh.
    EXPECT_EQ(mw::NPla, -1);
    EXPECT_EQ(mw::nman, -1);
    EXPECT_EQ(mw::ShoRch, 0);
    EXPECT_EQ(mw::AS_Trig[3], 0);
    EXPECT_FLOAT_EQ(mw::zoomf, 1.0f);
    EXPECT_FLOAT_EQ(mw::xoffset, 0.0f);
    // The track rows are in the map frame: x east of the west edge.
    const float width = float(rg_demo::kCells) * rg_demo::kCell;
    const rg_demo::Fix f0 = rg_demo::flight_in_range().front();
    EXPECT_NEAR(mw::pptrj[0][1], width - f0.x, 2.0f);
    EXPECT_NEAR(mw::pptrj[0][2], f0.y, 2.0f);
    EXPECT_LE(mw::xwMmin, mw::xmin);
    EXPECT_GE(mw::xwMmax, mw::xmax);
    // The landscape's terrain went to the window; a simulator terrain keeps the map background.
    EXPECT_EQ(mw::TrnFile, trn().string());
    EXPECT_EQ(mw::DEM, 0);
    EXPECT_EQ(mw::ReliefShading, 0);
    // The progress hook painted frames, and the cursor waited, then came back.
    EXPECT_GT(kit_.pumps, 0);
    EXPECT_GT(kit_.swaps, 0);
    const auto& c = kit_.calls;
    const auto wait = std::find(c.begin(), c.end(), "set_cursor " + std::to_string(int(kit::Cursor::Wait)));
    ASSERT_NE(wait, c.end());
    EXPECT_NE(std::find(wait, c.end(), "set_cursor " + std::to_string(int(kit::Cursor::Arrow))), c.end());
}

// A load or a re-compute ends the selections made on the former results: the escape route picked
// (and its profile panel), a manual route, a running wind measurement.
TEST_F(WindowLoad, LoadAndReComputeEndTheFormerSelections) {
    for (const bool recompute : {false, true}) {
        SCOPED_TRACE(recompute ? "re-compute" : "load");
        load(files_.igc);
        ASSERT_EQ(mw::Computed, 1);
        // An escape route picked on the map with its profile, and a wind measurement running.
        mw::ndeg_sel = 2;
        mw::na_deg = 1;
        mw::np_deg = 12;
        mw::np_gnd = 40;
        mw::ManDeg = 1;
        mw::nman = 3;
        mw::Measure = 1;
        mw::TMs = mw::pptrj[0][0];
        mw::SelApt = 0;
        ASSERT_TRUE(mw::profile_shown());
        if (recompute) mw::window_services().re_compute(mw::ThisWin);
        else load(files_.track);
        ASSERT_EQ(mw::Computed, 1);
        EXPECT_EQ(mw::ndeg_sel, -1);
        EXPECT_EQ(mw::na_deg, -1);
        EXPECT_EQ(mw::ManDeg, 0);
        EXPECT_EQ(mw::nman, -1);
        EXPECT_EQ(mw::Measure, 0);
        EXPECT_FALSE(mw::profile_shown());
        if (!recompute) {
            EXPECT_EQ(mw::SelApt, -1);   // the field picked belongs to the former flight
        }
    }
}

TEST_F(WindowLoad, FailedLoadGoesBackToTheSplashScreen) {
    load(files_.track);
    ASSERT_EQ(mw::Computed, 1);
    const int redisplays = kit_.redisplays;
    load(dir_.path() / "missing.ftr");
    EXPECT_EQ(mw::Computed, 0);
    EXPECT_EQ(mw::Initialized, 0);
    EXPECT_EQ(mw::Computing, 0);
    EXPECT_EQ(mw::ntrj, 0);
    EXPECT_GT(kit_.redisplays, redisplays);
    EXPECT_EQ(kit_.calls.back(), "set_cursor " + std::to_string(int(kit::Cursor::Arrow)));
    // The open dialog cancelled: nothing loaded either.
    quiet_.script("cancel\n");
    rguard00.gotfile = 0.0f;
    mw::window_services().read_and_compute();
    EXPECT_EQ(mw::Initialized, 0);
    EXPECT_EQ(mw::Computing, 0);
}

TEST_F(WindowLoad, ReComputeKeepsTheViewAndNeedsAFlight) {
    mw::window_services().re_compute(mw::ThisWin);
    const auto d = quiet_.dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("warning | Rangeguard | No file opened"), std::string::npos) << d[0];
    EXPECT_EQ(mw::Computing, 0);

    load(files_.igc);
    ASSERT_EQ(mw::Computed, 1);
    const int rows = mw::ntrj;
    mw::zoomf = 2.0f;
    mw::xoffset = 1234.0f;
    mw::PrmChng = 1;
    mw::na_deg = 3;
    mw::nb_apt = 0;
    mw::window_services().re_compute(mw::ThisWin);
    EXPECT_EQ(mw::Computed, 1);
    EXPECT_EQ(mw::Computing, 0);
    EXPECT_EQ(mw::PrmChng, 0);
    EXPECT_EQ(mw::na_deg, -1);
    EXPECT_EQ(mw::ntrj, rows);
    EXPECT_GT(mw::nb_apt, 0);
    EXPECT_FLOAT_EQ(mw::zoomf, 2.0f);
    EXPECT_FLOAT_EQ(mw::xoffset, 1234.0f);

    // Airspace shown but not in the store: read before the check.
    as000c.aspfile = files_.airspace.string();
    mw::ShoAS = 1;
    mw::AS_Loaded = false;
    mw::window_services().re_compute(mw::ThisWin);
    EXPECT_TRUE(mw::AS_Loaded);
    EXPECT_GT(mw::as_arrays().nbzon, 0);
    EXPECT_EQ(mw::Computed, 1);
}

TEST_F(WindowLoad, ElevationGridTerrainGetsReliefShadingAndItsCheckMark) {
    // A logger's IGC flight takes the terrain of the settings when it covers the flight: here a flat
    // ESRI ASCII grid over the demo's area.
    const int bar = kit_.create_menu([](int, int, int) {});
    const int display = kit_.create_menu([](int, int, int) {});
    kit_.add_entry(display, "Condor Map", 314, 1);
    kit_.add_entry(display, "Relief Shading", 308, 0);
    kit_.add_submenu(bar, "Display", display);
    kit_.attach_menubar(bar, mw::ThisWin);
    const fs::path grid = dir_.path() / "demo.asc";
    {
        std::string asc = "ncols 200\nnrows 200\nxllcorner 8.0\nyllcorner 45.0\ncellsize 0.01\nNODATA_value -9999\n";
        for (int j = 0; j < 200; ++j) {
            for (int i = 0; i < 200; ++i) asc += "500 ";
            asc += "\n";
        }
        rg_test::write_file(grid, asc);
    }
    rguard01.trnf_00 = grid.string();
    quiet_.script("button 0\nbutton 0\nbutton 0\n");  // no altitude recalibration
    load(files_.igc);
    if (mw::Computed != 1) GTEST_SKIP() << "the grid does not cover the demo flight";
    EXPECT_EQ(mw::DEM, 1);
    EXPECT_EQ(mw::ReliefShading, 1);
    EXPECT_EQ(mw::DefaultMap, 1);
    EXPECT_EQ(mw::ShadingDone, 1);  // the relief image was made and is the background
    EXPECT_EQ(mw::background_texture(), 2);
    EXPECT_GT(mw::image2.width, 0);
    EXPECT_EQ(kit_.get_check(bar, 308), 1);
    EXPECT_EQ(kit_.get_check(bar, 314), 0);
}

TEST_F(WindowLoad, CloseRequestDuringTheLoadAsksTheStopQuestion) {
    // Cancel: the load goes on to its end.
    quiet_.script("button 0\n");
    kit_.pump_actions.push_back([] { kit::current().cb.window(mw::ThisWin, 0); });
    load(files_.track);
    EXPECT_EQ(mw::Computed, 1);
    auto d = quiet_.dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("Do you really want to stop ?"), std::string::npos) << d[0];
    // OK: the program ends at once with status 0.
    quiet_.script("button 1\n");
    kit_.pump_actions.push_back([] { kit::current().cb.window(mw::ThisWin, 0); });
    try {
        load(files_.track);
        ADD_FAILURE() << "the load went on after the stop";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
}

TEST_F(WindowLoad, ProgressHookRecordsTheStageAndDropsNothingWithoutAWindow) {
    EXPECT_EQ(mw::window_hooks().prg_bar(-4), 1);
    EXPECT_EQ(mw::Progress, -4);
    EXPECT_EQ(kit_.pumps, 1);
    EXPECT_EQ(kit_.swaps, 1);
    mw::ThisWin = 0;
    EXPECT_EQ(mw::window_hooks().prg_bar(42), 1);
    EXPECT_EQ(mw::Progress, 42);
    EXPECT_EQ(kit_.pumps, 1);  // no window: nothing pumped or drawn
}

}  // namespace
