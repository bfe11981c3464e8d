// Loading and re-computing inside the map window, over the recording kit: the demo flights go through
// the load road and the check into the window's store; the view is framed afresh by a load and kept
// by a re-compute; the progress hook paints and hands a close request to the stop question.
#include <algorithm>
#include <cmath>
#include <cstdint>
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
#include "reach/za_list.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"
#include "setup_programs/map_area_form.hpp"
#include "support/demo_copy.hpp"
#include "support/loopback_http.hpp"
#include "fixtures/key_file.hpp"
#include "support/test_support.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/rw_bmp.hpp"
#include "terrain/terrain_test_env.hpp"
#include "tools/rgdemo/demo_landscape.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

struct ProcessEnded {
    int status;
};

class WindowLoad : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = rg_test::demo_copy(dir_.path() / "demo");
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

        kit::set_current(&kit_);
        w.services.exit_process = [&](int status) { throw ProcessEnded{status}; };
        mw_app::install_window_load(w.services, in_use_);  // calm settings
        kit_.cb.reshape = [this](int id, int wd, int ht) { mw::reshape(w, id, wd, ht); };
        kit_.cb.window = [this](int id, int flag) { mw::window(w, id, flag); };
        w.layout.ThisWin = kit_.create_window("Rangeguard", 0, 0, 1000, 700);
        w.layout.windowInfo = kit_.window_info(w.layout.ThisWin);
        mw::reshape(w, w.layout.ThisWin, 1000, 700);
        installed_ = std::make_unique<ScopedMapHooks>(&hooks_);
    }
    void TearDown() override {
        installed_.reset();
        kit::set_current(nullptr);
    }
    void load(const fs::path& flight) { w.services.read_and_compute(w, flight.string()); }
    fs::path trn() const { return files_.landscape_dir / (std::string(rg_demo::kLandscape) + ".trn"); }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
    QuietRun quiet_;
    SettingsInUse in_use_;  // the settings in use (before the window, which holds a reference)
    kit::RecordingKit kit_{1280, 1024};
    mw::MapWindow w;
    mw::WindowMapHooks hooks_{w};
    std::unique_ptr<ScopedMapHooks> installed_;
};

TEST_F(WindowLoad, LoadFillsTheStoreFramesTheFlightAndPaintsThroughTheHook) {
    w.view.zoomf = 3.0f;
    w.view.xoffset = 500.0f;
    w.input.NPla = 17;
    w.input.nman = 4;
    w.reach.ShoRch = 1;
    w.store.size_zone_lists(4);
    w.store.AS_Trig[3] = 1;
    ggg001.glider = "Earlier glider";
    ggg001.glclass = "Earlier class";
    load(files_.track);
    EXPECT_EQ(w.run.Computed, 1);
    // The window's glider records are the loaded track's glider, which its load step put there: the
    // demo track's ASK21, no class (its generation-2 header names the class only as the competition's).
    EXPECT_EQ(ggg001.glider, "ASK21");
    EXPECT_EQ(ggg001.glclass, "");
    EXPECT_EQ(w.store.flight.glider.name, "ASK21");
    EXPECT_EQ(w.run.Initialized, 1);
    EXPECT_EQ(w.run.Computing, 0);
    EXPECT_EQ(w.run.PrmChng, 0);
    EXPECT_EQ(w.store.ntrj, int(rg_demo::flight_in_range().size()));
    EXPECT_GT(w.store.ndeg, 0);
    EXPECT_GT(w.store.nb_apt, 0);  // the check handed the landing fields over
    // The selections of the previous flight are gone, the view framed afresh.
    EXPECT_EQ(w.input.NPla, -1);
    EXPECT_EQ(w.input.nman, -1);
    EXPECT_EQ(w.reach.ShoRch, 0);
    EXPECT_EQ(w.store.AS_Trig[3], 0);
    EXPECT_FLOAT_EQ(w.view.zoomf, 1.0f);
    EXPECT_FLOAT_EQ(w.view.xoffset, 0.0f);
    // The track rows are in the map frame: x east of the west edge.
    const float width = float(rg_demo::kCells) * rg_demo::kCell;
    const rg_demo::Fix f0 = rg_demo::flight_in_range().front();
    EXPECT_NEAR(w.store.pptrj[0][1], width - f0.x, 2.0f);
    EXPECT_NEAR(w.store.pptrj[0][2], f0.y, 2.0f);
    EXPECT_LE(w.view.xwMmin, w.view.xmin);
    EXPECT_GE(w.view.xwMmax, w.view.xmax);
    // The landscape's terrain went to the window; a simulator terrain keeps the map background.
    EXPECT_EQ(w.store.TrnFile, trn().string());
    EXPECT_EQ(w.store.DEM, 0);
    EXPECT_EQ(w.background.ReliefShading, 0);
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
        ASSERT_EQ(w.run.Computed, 1);
        // An escape route picked on the map with its profile, and a wind measurement running.
        w.input.ndeg_sel = 2;
        w.profile.na_deg = 1;
        w.profile.np_deg = 12;
        w.profile.np_gnd = 40;
        w.input.ManDeg = 1;
        w.input.nman = 3;
        w.input.Measure = 1;
        w.input.TMs = w.store.pptrj[0][0];
        w.input.SelApt = 0;
        ASSERT_TRUE(mw::profile_shown(w));
        if (recompute) w.services.re_compute(w, w.layout.ThisWin);
        else load(files_.track);
        ASSERT_EQ(w.run.Computed, 1);
        EXPECT_EQ(w.input.ndeg_sel, -1);
        EXPECT_EQ(w.profile.na_deg, -1);
        EXPECT_EQ(w.input.ManDeg, 0);
        EXPECT_EQ(w.input.nman, -1);
        EXPECT_EQ(w.input.Measure, 0);
        EXPECT_FALSE(mw::profile_shown(w));
        if (!recompute) {
            EXPECT_EQ(w.input.SelApt, -1);   // the field picked belongs to the former flight
        }
    }
}

// A checked flight's result line says what its inputs gave less of than asked after its verdict: the
// first shortfall whole, how many more; without one, the verdict alone.
TEST_F(WindowLoad, ResultLineSaysWhatTheInputsCouldNotGive) {
    const std::string list = (dir_.path() / "no_such_list.txt").string();
    const Shortfall setting{"/demo/Rangeguard.ini", "line 4: Safty_height=250m: unknown setting, line ignored"};
    struct Row {
        const char* what;
        bool list_missing;
        bool setting_note;
        const char* says;  // "" for the verdict alone
    };
    const Row rows[] = {
        {"every input whole", false, false, ""},
        {"a landing-area list that is missing", true, false, " -- answer not whole: "},
        {"a settings line and the list", true, true, " more, see the log)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rguard01.listfile = row.list_missing ? list : std::string();
        in_use_.notes_lost = row.setting_note ? std::vector<Shortfall>{setting} : std::vector<Shortfall>{};
        load(files_.igc);
        ASSERT_EQ(w.run.Computed, 1);
        const std::string& line = w.store.summary;
        EXPECT_NE(line.find("outside gliding range"), std::string::npos) << line;
        if (*row.says == 0) {
            EXPECT_EQ(line.find("answer not whole"), std::string::npos) << line;
            continue;
        }
        EXPECT_NE(line.find(row.says), std::string::npos) << line;
        // The first shortfall is named whole: the settings' lines come first.
        const std::string first = row.setting_note ? setting.file + ": " + setting.what : list + ": ";
        EXPECT_NE(line.find(" -- answer not whole: " + first), std::string::npos) << line;
    }
}

TEST_F(WindowLoad, FailedLoadGoesBackToTheSplashScreen) {
    load(files_.track);
    ASSERT_EQ(w.run.Computed, 1);
    const int redisplays = kit_.redisplays;
    load(dir_.path() / "missing.ftr");
    EXPECT_EQ(w.run.Computed, 0);
    EXPECT_EQ(w.run.Initialized, 0);
    EXPECT_EQ(w.run.Computing, 0);
    EXPECT_EQ(w.store.ntrj, 0);
    EXPECT_GT(kit_.redisplays, redisplays);
    EXPECT_EQ(kit_.calls.back(), "set_cursor " + std::to_string(int(kit::Cursor::Arrow)));
    // The open dialog cancelled: nothing loaded either.
    quiet_.script("cancel\n");
    w.services.read_and_compute(w, {});
    EXPECT_EQ(w.run.Initialized, 0);
    EXPECT_EQ(w.run.Computing, 0);
}

TEST_F(WindowLoad, ReComputeKeepsTheViewAndNeedsAFlight) {
    w.services.re_compute(w, w.layout.ThisWin);
    const auto d = quiet_.dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("warning | Rangeguard | No file opened"), std::string::npos) << d[0];
    EXPECT_EQ(w.run.Computing, 0);

    load(files_.igc);
    ASSERT_EQ(w.run.Computed, 1);
    const int rows = w.store.ntrj;
    w.view.zoomf = 2.0f;
    w.view.xoffset = 1234.0f;
    w.run.PrmChng = 1;
    w.profile.na_deg = 3;
    w.store.nb_apt = 0;
    w.services.re_compute(w, w.layout.ThisWin);
    EXPECT_EQ(w.run.Computed, 1);
    EXPECT_EQ(w.run.Computing, 0);
    EXPECT_EQ(w.run.PrmChng, 0);
    EXPECT_EQ(w.profile.na_deg, -1);
    EXPECT_EQ(w.store.ntrj, rows);
    EXPECT_GT(w.store.nb_apt, 0);
    EXPECT_FLOAT_EQ(w.view.zoomf, 2.0f);
    EXPECT_FLOAT_EQ(w.view.xoffset, 1234.0f);

    // Airspace shown but not in the store: read before the check.
    as000c.aspfile = files_.airspace.string();
    w.switches.ShoAS = 1;
    w.store.AS_Loaded = false;
    w.services.re_compute(w, w.layout.ThisWin);
    EXPECT_TRUE(w.store.AS_Loaded);
    EXPECT_GT(w.store.as.nbzon, 0);
    EXPECT_EQ(w.run.Computed, 1);
}

// A check again with the settings unchanged shows what the load's check showed: the same track rows
// (with their check values), escape rows, landing fields in the same order, the same checked fixes and
// result line, whether or not the terrain is loaded again first (a working glide ratio changed and
// back gives the same terrain).
TEST_F(WindowLoad, ReComputeShowsWhatTheLoadShowed) {
    struct Shown {
        std::vector<mw::TrjRow> trj;
        std::vector<mw::DegRow> deg;
        std::vector<std::string> fields;
        std::vector<float> values;  // the stored flight's check values
        std::string summary;
    };
    const auto shown = [this] {
        Shown s;
        s.trj.assign(w.store.pptrj.begin(), w.store.pptrj.begin() + w.store.ntrj);
        s.deg.assign(w.store.ppdeg.begin(), w.store.ppdeg.begin() + w.store.ndeg);
        s.fields.assign(w.store.apt_nam.begin(), w.store.apt_nam.begin() + w.store.nb_apt);
        for (int32_t n = 1; n <= w.store.flight.ntot; ++n) s.values.push_back(w.store.flight.ppsec(4, n));
        s.summary = w.store.summary;
        return s;
    };
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "terrain loaded again" : "same terrain");
        load(files_.igc);
        ASSERT_EQ(w.run.Computed, 1);
        const Shown loaded = shown();
        ASSERT_GT(loaded.trj.size(), 10u);
        ASSERT_GT(loaded.deg.size(), 0u);
        ASSERT_GT(loaded.fields.size(), 1u);
        // The window's rows show the stored flight's check values (a short flight: a row per fix).
        ASSERT_EQ(loaded.trj.size(), loaded.values.size());
        int32_t checked = 0;
        for (std::size_t k = 0; k < loaded.trj.size(); ++k) {
            EXPECT_EQ(loaded.trj[k][5], -loaded.values[k]) << k;
            checked += loaded.values[k] != 0.0f;
        }
        EXPECT_GT(checked, int32_t(loaded.values.size()) / 2);
        rguard00.qfc_chg = reload;
        w.services.re_compute(w, w.layout.ThisWin);
        ASSERT_EQ(w.run.Computed, 1);
        EXPECT_FALSE(rguard00.qfc_chg);
        const Shown again = shown();
        EXPECT_EQ(again.trj, loaded.trj);
        EXPECT_EQ(again.deg, loaded.deg);
        EXPECT_EQ(again.fields, loaded.fields);
        EXPECT_EQ(again.values, loaded.values);
        EXPECT_EQ(again.summary, loaded.summary);
    }
}

TEST_F(WindowLoad, ElevationGridTerrainGetsReliefShadingAndItsCheckMark) {
    // A logger's IGC flight takes the terrain of the settings when it covers the flight: here a flat
    // ESRI ASCII grid over the demo's area.
    const int bar = kit_.create_menu([](int, int, int) {});
    const int display = kit_.create_menu([](int, int, int) {});
    kit_.add_entry(display, "Condor Map", 314, 1);
    kit_.add_entry(display, "Relief Shading", 308, 0);
    kit_.add_submenu(bar, "Display", display);
    kit_.attach_menubar(bar, w.layout.ThisWin);
    w.menus.topmenu0 = bar;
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
    // The grid (45 to 47 N, 8 to 10 E) covers the demo flight: the flight is checked over it.
    ASSERT_EQ(w.run.Computed, 1) << quiet_.log_text();
    EXPECT_EQ(w.store.DEM, 1);
    EXPECT_EQ(w.background.ReliefShading, 1);
    EXPECT_EQ(w.background.DefaultMap, 1);
    EXPECT_EQ(w.background.ShadingDone, 1);  // the relief image was made and is the background
    EXPECT_EQ(mw::background_texture(w), 2);
    EXPECT_GT(w.background.image2.width, 0);
    EXPECT_EQ(kit_.get_check(bar, 308), 1);
    EXPECT_EQ(kit_.get_check(bar, 314), 0);
}

TEST_F(WindowLoad, CloseRequestDuringTheLoadAsksTheStopQuestion) {
    // Cancel: the load goes on to its end.
    quiet_.script("button 0\n");
    kit_.pump_actions.push_back([this] { kit::current().cb.window(w.layout.ThisWin, 0); });
    load(files_.track);
    EXPECT_EQ(w.run.Computed, 1);
    auto d = quiet_.dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("Do you really want to stop ?"), std::string::npos) << d[0];
    // OK: the program ends at once with status 0.
    quiet_.script("button 1\n");
    kit_.pump_actions.push_back([this] { kit::current().cb.window(w.layout.ThisWin, 0); });
    try {
        load(files_.track);
        ADD_FAILURE() << "the load went on after the stop";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
}

TEST_F(WindowLoad, ProgressHookRecordsTheStageAndDropsNothingWithoutAWindow) {
    EXPECT_EQ(hooks_.prg_bar(-4), 1);
    EXPECT_EQ(w.run.Progress, -4);
    EXPECT_EQ(kit_.pumps, 1);
    EXPECT_EQ(kit_.swaps, 1);
    w.layout.ThisWin = 0;
    EXPECT_EQ(hooks_.prg_bar(42), 1);
    EXPECT_EQ(w.run.Progress, 42);
    EXPECT_EQ(kit_.pumps, 1);  // no window: nothing pumped or drawn
}

// The demo IGC's latitude/longitude box, as the IGC reader reads its B records.
void igc_box(const fs::path& p, double& la1, double& la2, double& lo1, double& lo2) {
    la1 = lo1 = 1000.0;
    la2 = lo2 = -1000.0;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(p))) {
        if (l.size() < 24 || l[0] != 'B') continue;
        const double lat = std::stoi(l.substr(7, 2)) + std::stoi(l.substr(9, 5)) / 60000.0;
        const double lon = std::stoi(l.substr(15, 3)) + std::stoi(l.substr(18, 5)) / 60000.0;
        la1 = std::min(la1, lat);
        la2 = std::max(la2, lat);
        lo1 = std::min(lo1, lon);
        lo2 = std::max(lo2, lon);
    }
}

// A key file that the constants 97, 7, 5 turn into `key`.
using rg_fixture::key_file;

TEST_F(WindowLoad, DownloadThatGeneratesATerrainWritesItsMapImage) {
    // The elevation service and the maker's server on the loopback: a grid that covers the demo IGC.
    LoopbackHttp srv;
    ASSERT_GT(srv.port(), 0);
    double la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    igc_box(files_.igc, la1, la2, lo1, lo2);
    const double south = std::floor(la1) - 0.5, west = std::floor(lo1) - 0.5, cell = 0.01;
    const int nrows = int((std::ceil(la2) + 0.5 - south) / cell), ncols = int((std::ceil(lo2) + 0.5 - west) / cell);
    std::string grid = "ncols " + std::to_string(ncols) + "\nnrows " + std::to_string(nrows) + "\nxllcorner " +
                       std::to_string(west) + "\nyllcorner " + std::to_string(south) +
                       "\ncellsize 0.01\nNODATA_value -9999\n";
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) grid += std::to_string(100 + (r + c) % 50) + " ";
        grid += "\n";
    }
    LoopbackHttp::Reply key;
    key.body = key_file("0123456789abcdeffedcba9876543210");
    key.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
    srv.set("/Rangeguard/OTK.txt", key);
    LoopbackHttp::Reply dem;
    dem.body = grid;
    srv.set("/API/globaldem", dem);
    const std::string base = "http://127.0.0.1:" + std::to_string(srv.port());
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", base);
    rg_test::ScopedEnv service("RANGEGUARD_ELEVATION_SERVICE", base);
    rg_test::ScopedEnv constants("RANGEGUARD_KEY_CONSTANTS", "97,7,5");

    // A portable program whose map-area editor answers with the area and a terrain to generate.
    const fs::path prog = dir_.path() / "prog", here = dir_.path() / "here";
    fs::create_directories(prog / "Maps");
    fs::create_directories(here);
    rg_test::ScopedCwd cwd(here);
    cmndta000.app_path = prog.string() + "/";
    cmndta001.nauto_upd = -1;
    setup::MapArea area;
    area.lat_min = south + 0.05;
    area.lat_max = south + nrows * cell - 0.05;
    area.lon_min = west + 0.05;
    area.lon_max = west + ncols * cell - 0.05;
    area.terrain = (prog / "Maps" / "NEW_TERRAIN_FILE.trn").string();
    rg_test::write_file(prog / "rangeguard-map-setup",
                        "#!/bin/sh\ncat > \"${3#-F:}\" <<'EOF'\n" + setup::format_map_area(area) + "EOF\nexit 1\n");
    fs::permissions(prog / "rangeguard-map-setup", fs::perms::owner_all);

    // No terrain covers the flight: the download question, answered yes.
    rguard01.trnf_00.clear();
    rguard01.mapf_00.clear();
    rguard00.qrecal = true;  // the flight's altitudes against this made-up terrain: corrected, not asked
    quiet_.script("button 1\n");
    load(files_.igc);
    ASSERT_EQ(w.run.Computed, 1) << rg_test::read_file(dir_.path() / "Rangeguard.log");
    const fs::path trn = prog / "Maps" / "NEW_TERRAIN_FILE.trn", bmp = prog / "Maps" / "NEW_TERRAIN_FILE.bmp";
    EXPECT_TRUE(fs::exists(trn));
    ASSERT_TRUE(fs::exists(bmp)) << "the map image of the generated terrain was not written";
    int32_t bw = 0, h = 0, ni = 0, nj = 0;
    ASSERT_EQ(get_trn_size(trn.string(), ni, nj), 0);
    ASSERT_EQ(read_bmp_hdr(bmp.string(), bw, h), bmp_ok);
    EXPECT_EQ(bw, ni);
    EXPECT_EQ(std::abs(h), nj);

    // The next load takes the generated terrain and its map image as the current ones.
    load(files_.igc);
    EXPECT_EQ(w.run.Computed, 1);
    EXPECT_EQ(trimmed(rguard01.trnf_00), trn.string());
    EXPECT_EQ(trimmed(rguard01.mapf_00), bmp.string());
    EXPECT_TRUE(fs::exists(trimmed(rguard01.mapfile)));
}

}  // namespace

namespace {

// The window's re-check goes through the load's refusals: for each set of landing-field files, a
// re-check after the settings changed to it refuses exactly when a load with it does, with the same
// box, and a refused re-check shows no result (the window ends as after a refused load).
// The user's choice of a field (deselected in the window) survives the window's check again, also when
// the working glide ratio changed and the terrain is loaded again first; the window's table is the
// table gathered again, in the check's order.
TEST_F(WindowLoad, ReComputeKeepsTheUsersFieldChoice) {
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "terrain loaded again" : "same terrain");
        load(files_.track);
        ASSERT_EQ(w.run.Computed, 1);
        ASSERT_GT(lz0000.nb_lnd, 1);
        const std::string chosen = lz0000.apt(1).nam;
        ASSERT_TRUE(lz0000.apt(1).sel);
        set_apt_sel(0, 0);  // the window's first field
        const int32_t fields = lz0000.nb_lnd;
        rguard00.qfc_chg = reload;
        w.services.re_compute(w, w.layout.ThisWin);
        EXPECT_EQ(w.run.Computed, 1);
        EXPECT_FALSE(rguard00.qfc_chg);
        ASSERT_EQ(lz0000.nb_lnd, fields);
        int found = 0;
        for (int32_t i = 1; i <= lz0000.nb_lnd; ++i) {
            const airport& a = lz0000.apt(i);
            if (a.nam == chosen) {
                ++found;
                EXPECT_FALSE(a.sel) << a.nam;
            } else {
                EXPECT_EQ(a.sel, lz0000.quse(std::clamp(a.dif, 0, 4))) << a.nam;
            }
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(WindowLoad, ReComputeRefusesWhatTheLoadRefuses) {
    const fs::path empty = dir_.path() / "empty.cup";
    rg_test::write_file(empty, "");
    struct Case {
        const char* what;
        std::vector<std::string> cups;
    } cases[] = {
        {"the demo's fields", {files_.cup.string()}},
        {"no CUP file", {}},
        {"an empty CUP file", {empty.string()}},
        {"a missing CUP file", {(dir_.path() / "absent.cup").string()}},
        {"an empty and the demo's", {empty.string(), files_.cup.string()}},
    };
    auto set_cups = [](const std::vector<std::string>& cups) {
        loca00.nbcup = int32_t(cups.size());
        for (std::size_t k = 0; k < cups.size(); ++k) rguard01.cupfile(int32_t(k) + 1) = cups[k];
    };
    auto refusals = [&] {
        int n = 0;
        for (const std::string& d : quiet_.dialogs()) n += d.find("No landing field known for this flight") != std::string::npos;
        return n;
    };
    int refused_somewhere = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The offer to add a CUP file (a logger's flight without one) is declined, at the load and at
        // the check again alike.
        quiet_.script("cancel\ncancel\ncancel\ncancel\n");
        // The load with these fields.
        set_cups(c.cups);
        int before = refusals();
        load(files_.igc);
        const bool load_refused = refusals() > before;
        EXPECT_EQ(w.run.Computed, load_refused ? 0 : 1);
        refused_somewhere += load_refused;
        // A load with the demo's fields, then the fields changed and the flight checked again.
        set_cups({files_.cup.string()});
        load(files_.igc);
        ASSERT_EQ(w.run.Computed, 1);
        set_cups(c.cups);
        before = refusals();
        w.services.re_compute(w, w.layout.ThisWin);
        EXPECT_EQ(refusals() > before, load_refused);
        EXPECT_EQ(w.run.Computed, load_refused ? 0 : 1);
        EXPECT_EQ(w.run.Computing, 0);
    }
    EXPECT_GT(refused_somewhere, 0) << "no case made the load refuse: the table tests nothing";
}

}  // namespace

namespace {

// One rule for what the window says of an airspace file it cannot use, whatever is wrong with it: its
// problem is shown once while the file stays as it is, by the load or a check again, whichever reads it
// first; a check again of an unchanged file shows no box more (the result line still says so).
TEST_F(WindowLoad, AnUnusableAirspaceFileIsToldOnceByTheLoadAndTheChecksAgain) {
    std::string noise;
    uint32_t x = 99;
    for (int i = 0; i < 3000; ++i) noise += char((x = x * 1103515245u + 12345u) >> 24);
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;  // none: the file is missing
        bool made;
    } cases[] = {
        {"missing", "absent.txt", "", false},
        {"random bytes", "random.txt", noise, true},
        {"random bytes with a zone line", "random_ac.txt", noise + "\nAC D\nAN X\nDP 1\n" + noise, true},
        {"a zone without floor or outline", "bad_zone.txt", "AC D\nAN ONLY A NAME\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = dir_.path() / c.name;
        if (c.made) rg_test::write_file(p, c.bytes);
        as000c.aspfile = p.string();
        as0003.qcheckas = true;
        as0003.qshowas = true;
        w.switches.ShoAS = 1;
        w.store.AS_Loaded = false;
        quiet_.script("");
        const std::size_t before = quiet_.dialogs().size();
        load(files_.igc);
        ASSERT_EQ(w.run.Computed, 1);
        for (int k = 0; k < 2; ++k) w.services.re_compute(w, w.layout.ThisWin);
        int boxes = 0;
        const auto d = quiet_.dialogs();
        for (std::size_t i = before; i < d.size(); ++i) boxes += d[i].find(c.name) != std::string::npos;
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(w.run.Computed, 1);
    }
}

}  // namespace

namespace {

// A check again reads the airspace file the settings name now: after another file is named (as Load
// setup names one) that cannot be read, the store keeps no zone of the file read before (nothing stale
// is drawn) and the result line says airspace was not checked; a readable file edited on disk between
// two checks again is read again (its zone count follows the file), an unchanged one is not.
TEST_F(WindowLoad, ACheckAgainReadsTheAirspaceTheSettingsNameNow) {
    const fs::path zones = dir_.path() / "zones.txt";
    const std::string one = rg_test::read_file(files_.airspace);
    rg_test::write_file(zones, one);
    as000c.aspfile = zones.string();
    as0003.qcheckas = true;
    as0003.qshowas = true;
    w.switches.ShoAS = 1;
    quiet_.script("");
    load(files_.igc);
    ASSERT_EQ(w.run.Computed, 1);
    ASSERT_EQ(w.store.as.nbzon, 1);
    const int reads = w.store.as_text.reads();
    w.services.re_compute(w, w.layout.ThisWin);
    EXPECT_EQ(w.store.as_text.reads(), reads);  // unchanged: not read again
    EXPECT_EQ(w.store.as.nbzon, 1);

    // The same zone twice, the file's size and time changed: read again.
    std::string two = one;
    const std::size_t second = one.find("AC ");
    ASSERT_NE(second, std::string::npos);
    two += "\n" + one.substr(second);
    rg_test::write_file(zones, two);
    w.services.re_compute(w, w.layout.ThisWin);
    EXPECT_EQ(w.store.as_text.reads(), reads + 1);
    EXPECT_EQ(w.store.as.nbzon, 2);

    // Another file named, missing: no zone left in the store, not shown, not checked.
    as000c.aspfile = (dir_.path() / "gone.txt").string();
    w.services.re_compute(w, w.layout.ThisWin);
    EXPECT_EQ(w.run.Computed, 1);
    EXPECT_EQ(w.store.as.nbzon, 0);
    EXPECT_FALSE(w.store.AS_Loaded);
    EXPECT_EQ(w.switches.ShoAS, 0);
    EXPECT_NE(w.store.summary.find("-- airspace not checked (gone.txt: "), std::string::npos) << w.store.summary;
    EXPECT_NE(w.store.summary.find(" -- answer not whole: "), std::string::npos) << w.store.summary;
}

}  // namespace
