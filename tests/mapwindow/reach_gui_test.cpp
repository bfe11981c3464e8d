// The reach area and the barogram cursor on a display (Xvfb in the test run). The test runs this
// executable again as a window process (ReachGuiScene, which does nothing unless asked): the window
// opens in "Both" mode on a generated flight over a generated terrain, the glider is put on a fix,
// an event script presses the reach key "t", takes a screenshot and closes the window. The test then checks the screenshot at the pixels where the cells, the cursor line and the
// state panel must lie.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "foundation/platform/process.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/reach_display.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/frame.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rg_fixture;

constexpr int kFixes = 61, kCursorFix = 30;
constexpr float kSftyH = 300, kSftyG = 150;

// Track fix k in the map frame around the origin (mx, my): south-west to north-east, 200 m a step
// each way, from 700 m down to 100 m; the cursor fix at 400 m over the origin.
struct Fix {
    float t, x, y, z;
};
Fix track_fix(int k, float mx, float my) {
    const float d = float(k - kCursorFix);
    return {36000.0f + 20.0f * float(k), mx + 200.0f * d, my + 200.0f * d, 400.0f - 10.0f * d};
}

// --- the window process ----------------------------------------------------------------------------

void write_geometry(const mw::MapWindow& w);

// Frames as the window draws them; the geometry is written once the reach area is computed.
void scene_draw(mw::MapWindow& w, int id) {
    static bool written = false;
    if (!written && w.reach.ShoRch && w.reach.ReachDone) {
        write_geometry(w);
        written = true;
    }
    ++w.run.display_events;
    mw::drawWindowOne(w);
    kit::current().swap_buffers(id);
}

void load_scene(mw::MapWindow& w, const std::string&) {
    // Flat ground at 0 m with a hill of 1500 m 5 km east and 3 km south of the origin.
    const int ci = 200, cj = 200;
    const float lx = node_x(ci), ly = node_y(cj);
    install_terrain(single_hill(lx - 5000.0f, ly - 3000.0f, 1500.0f, 1500.0f, 0.0f, 401));
    const float mx = trn001.x_scn_mx - lx, my = ly;
    rguard00.max_gri = 8;
    rguard00.min_gri = 2;
    rguard00.max_pass = 1;
    rguard00.nrcdim0 = 261;
    rguard00.num_threads = 2;
    w.store.flight.ppsec.allocate({0, 4}, {1, kFixes});
    for (int k = 0; k < kFixes; ++k) {
        const Fix f = track_fix(k, mx, my);
        w.store.pptrj[std::size_t(k)] = {f.t, f.x, f.y, f.z, 0.0f, 250.0f, -999.0f};
        w.store.flight.ppsec(0, k + 1) = f.t;
        w.store.flight.ppsec(1, k + 1) = trn001.x_scn_mx - f.x;
        w.store.flight.ppsec(2, k + 1) = f.y;
        w.store.flight.ppsec(3, k + 1) = f.z;
    }
    w.store.flight.ntot = kFixes;
    w.store.ntrj = kFixes;
    w.store.nb_apt = 1;
    w.store.apt_pp[0] = {mx - 4000.0f, my + 1000.0f, 0.0f};
    w.store.apt_di[0] = 1;
    w.store.apt_sel[0] = 1;
    w.store.apt_nam[0] = "Field";
    w.store.summary = "Reach scene: all fixes within reach";
    w.settings.SftyH = int(kSftyH);
    w.settings.SftyG = int(kSftyG);
    w.run.Initialized = w.run.Computed = 1;
    mw::getminmax(w, 0);
    mw::set_ortho(w);
    w.store.touch();
    // The cursor on the middle fix, then the reach key.
    mw::update_baro_data(w, kCursorFix);
    w.input.NPla = kCursorFix;
    w.input.xbaro = int((w.input.TPla - w.view.xwBmin) / w.view.resBx);
    kit::current().cb.draw = [&w](int id) { scene_draw(w, id); };
}

// After the reach key: the view and the grid, for the test to compute its pixels.
void write_geometry(const mw::MapWindow& w) {
    const float mx = w.reach.XRch, my = w.reach.YRch;
    std::ofstream g("geom.txt");
    g << w.layout.windowInfo.width << ' ' << w.layout.windowInfo.height << ' ' << w.layout.MapWid << ' ' << w.layout.MapTop << ' '
      << w.layout.baroheight << ' ' << w.view.xwMmin << ' ' << w.view.ywMmin << ' ' << w.view.resol << ' ' << w.view.xwBmin << ' '
      << w.view.xwBmax << ' ' << w.view.ywBmin << ' ' << w.view.ywBmax << ' ' << w.input.TPla << ' ' << w.view.zmin << ' '
      << w.view.zmax << ' ' << w.view.selboxtop << ' ' << mx << ' ' << my << ' ' << w.reach.ReachDone << ' ' << w.reach.RchGri
      << '\n';
    const int g2 = std::max(1, w.reach.RchGri);
    for (int j = 1; j <= w.settings.RcDim2; j += g2)
        for (int i = 1; i <= w.settings.RcDim1; i += g2)
            g << i << ' ' << j << ' ' << w.reach.ppp_rch(1, i, j) << ' ' << w.reach.ppp_rch(2, i, j) << ' '
              << w.reach.ppp_rch(3, i, j) << '\n';
}

TEST(ReachGuiScene, Window) {
    const char* run = std::getenv("RG_REACH_SCENE");
    if (!run || std::string(run) != "1") GTEST_SKIP() << "the window process of ReachGui (started by it)";
    mw::OptionVector f{};
    f[mw::Slot::DisplayMap] = 3;          // barogram and map
    f[mw::Slot::SftyG] = int(kSftyG);
    f[mw::Slot::SftyH] = int(kSftyH);
    f[mw::Slot::GotFile] = 1;          // a flight to load at the fourth display
    f[mw::Slot::WSizeX] = 900;
    f[mw::Slot::WSizeY] = 700;
    f[mw::Slot::WGR] = 40;
    f[mw::Slot::RchGriMin] = 2;
    f[mw::Slot::DispReach] = 4;         // cells coloured by arrival height, unreachable cells grey
    f[mw::Slot::RchGriMax] = 8;
    f[mw::Slot::N_ArrHei] = 2;
    f[mw::Slot::max_pass] = 1;
    f[mw::Slot::RcDim1] = f[mw::Slot::RcDim2] = 261;
    f[mw::Slot::ColRng] = 0xFF33FF;
    f[mw::Slot::WPosX] = 10;
    f[mw::Slot::WPosY] = 30;
    mw::MapWindow w;
    w.services.read_and_compute = &load_scene;
    const int status = mw::run_graphics(w, f, "4.1.2.0", fs::current_path().string());
    std::exit(status);
}

// --- the test ----------------------------------------------------------------------------------------

struct Geom {
    int W = 0, H = 0, MapWid = 0, MapTop = 0, baroheight = 0;
    float xwMmin = 0, ywMmin = 0, resol = 0, xwBmin = 0, xwBmax = 0, ywBmin = 0, ywBmax = 0, TPla = 0, zmin = 0,
          zmax = 0;
    int selboxtop = 0;
    float mx = 0, my = 0;
    int done = 0, gri = 0;
    struct Cell {
        int i, j;
        float x, y, z;
    };
    std::vector<Cell> cells;
};

bool read_geom(const fs::path& p, Geom& g) {
    std::ifstream f(p);
    if (!(f >> g.W >> g.H >> g.MapWid >> g.MapTop >> g.baroheight >> g.xwMmin >> g.ywMmin >> g.resol >> g.xwBmin >>
          g.xwBmax >> g.ywBmin >> g.ywBmax >> g.TPla >> g.zmin >> g.zmax >> g.selboxtop >> g.mx >> g.my >> g.done >>
          g.gri))
        return false;
    Geom::Cell c;
    while (f >> c.i >> c.j >> c.x >> c.y >> c.z) g.cells.push_back(c);
    return true;
}

class ReachGui : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    }
    rg_test::TempDir dir;
};

// The script's "wait-idle" before "t" waits for the scene's load at the fourth display: the three
// displays before it each ask for the next one during the draw.
TEST_F(ReachGui, ReachAreaAndBarogramCursorOnScreen) {
    rg_test::write_file(dir / "events.txt", "wait-idle\nkey t\nwait-idle\nsleep 300\nwait-idle\nscreenshot shot.png\nclose\n");
    rg_test::write_file(dir / "answers.txt", "button 1\n");
    ProcessRequest req;
#ifdef _WIN32
    req.argv = {rg_test::this_program(), "--gtest_filter=ReachGuiScene.Window"};  // ended by its time limit
#else
    req.argv = rg_test::ended_with_test({rg_test::this_program(), "--gtest_filter=ReachGuiScene.Window"});
#endif
    req.workdir = dir.path().string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = 120;
    req.env = {{"RG_REACH_SCENE", "1"},
               {"RANGEGUARD_KIT_SCRIPT", (dir / "events.txt").string()},
               {"RANGEGUARD_DIALOGS", "script"},
               {"RANGEGUARD_DIALOG_SCRIPT", (dir / "answers.txt").string()},
               {"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").string()}};
    const ProcessResult r = run_process(req);
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_FALSE(r.timed_out) << r.out;
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    Geom g;
    ASSERT_TRUE(read_geom(dir / "geom.txt", g)) << r.out;
    EXPECT_EQ(g.done, 1);
    EXPECT_EQ(g.gri, 2);
    kit::Image img;
    ASSERT_TRUE(kit::load_image((dir / "shot.png").string(), img)) << r.out;
    ASSERT_EQ(img.width, 900);
    ASSERT_EQ(img.height, 700);
    ASSERT_EQ(g.MapTop + g.baroheight, 700);   // "Both": the barogram on top of the map
    if (const char* keep = std::getenv("RG_KEEP_SHOTS"); keep && *keep)
        fs::copy_file(dir / "shot.png", fs::path(keep) / "reach_gui.png", fs::copy_options::overwrite_existing);

    auto near = [](const uint8_t* c, int r, int gg, int b, int tol) {
        return std::abs(c[0] - r) <= tol && std::abs(c[1] - gg) <= tol && std::abs(c[2] - b) <= tol;
    };
    // --- the map panel: cells well inside areas of one kind, away from the track, field and origin.
    auto mpx = [&](float x) { return int(std::floor((x - g.xwMmin) / g.resol)); };
    auto mpy = [&](float y) { return int(std::floor((y - g.ywMmin) / g.resol)); };
    std::vector<std::pair<int, int>> avoid;
    for (int k = 0; k < kFixes; ++k) {
        const Fix f = track_fix(k, g.mx, g.my);
        avoid.emplace_back(mpx(f.x), mpy(f.y));
    }
    avoid.emplace_back(mpx(g.mx - 4000), mpy(g.my + 1000));
    auto clear_of_marks = [&](int x, int y) {
        for (const auto& [ax, ay] : avoid)
            if (std::abs(ax - x) < 14 && std::abs(ay - y) < 14) return false;
        const int fx = mpx(g.mx - 4000), fy = mpy(g.my + 1000);   // the arrival label right of the field
        if (x > fx - 5 && x < fx + 80 && y > fy - 5 && y < fy + 50) return false;
        if (x > g.MapWid - 170 && y > g.selboxtop - 70) return false;   // legend
        if (x > g.MapWid - 170 && y < 50) return false;                 // scale bar
        return x > 3 && y > 3 && x < g.MapWid - 3 && y < g.MapTop - 3;
    };
    // Category of a cell: 0 unreachable, 1 orange (below SftyH), 2 yellow (below SftyH + 100), 3
    // comfortable (not coloured in mode 4).
    auto cat = [](float z) { return z <= 0 ? 0 : z < kSftyH ? 1 : z < kSftyH + 100 ? 2 : 3; };
    std::map<std::pair<int, int>, float> z_of;
    for (const auto& c : g.cells) z_of[{c.i, c.j}] = c.z;
    int tried[4] = {}, matched[4] = {};
    for (const auto& c : g.cells) {
        const int k = cat(c.z);
        bool uniform = true;
        for (int dj = -1; dj <= 1 && uniform; ++dj)
            for (int di = -1; di <= 1 && uniform; ++di) {
                auto it = z_of.find({c.i + di * g.gri, c.j + dj * g.gri});
                uniform = it != z_of.end() && cat(it->second) == k;
            }
        if (!uniform) continue;
        const int x = mpx(c.x), y = mpy(c.y);
        if (!clear_of_marks(x, y)) continue;
        uint8_t px[3];
        if (!img.pixel(x, y, px)) continue;
        ++tried[k];
        // Translucent fills over the white map: grey (0.5, 0.5, 0.5, 0.666), orange (1, 0.5, 0, 0.5),
        // yellow (1, 1, 0, 0.5); comfortable cells stay white.
        const bool ok = k == 0 ? near(px, 170, 170, 170, 20)
                        : k == 1 ? near(px, 255, 191, 128, 20)
                        : k == 2 ? near(px, 255, 255, 128, 20)
                                 : near(px, 255, 255, 255, 12);
        matched[k] += ok;
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(tried[k], 20) << "category " << k;
        EXPECT_GE(matched[k], tried[k] * 95 / 100) << "category " << k << ": " << matched[k] << " of " << tried[k];
    }
    EXPECT_EQ(matched[3], tried[3]);
    // The origin marker: black outline ink around the origin's pixel.
    int ink = 0;
    for (int dy = -12; dy <= 12; ++dy)
        for (int dx = -12; dx <= 12; ++dx) {
            uint8_t px[3];
            if (img.pixel(mpx(g.mx) + dx, mpy(g.my) + dy, px) && px[0] < 60 && px[1] < 60 && px[2] < 60) ++ink;
        }
    EXPECT_GT(ink, 20);
    // The height legend: its beige box, 120 pixels wide, in the top right corner of the map panel.
    int beige = 0;
    for (int x = g.MapWid - 200; x < g.MapWid; ++x) {
        uint8_t px[3];
        if (img.pixel(x, g.selboxtop - 3, px) && near(px, 246, 226, 203, 6)) ++beige;
    }
    EXPECT_GE(beige, 110);
    EXPECT_LE(beige, 121);

    // --- the barogram: the cursor line at the fix's whole second, from zmin + h to zmax, navy.
    const float sx = (g.xwBmax - g.xwBmin) / float(g.W), sy = (g.ywBmax - g.ywBmin) / float(g.baroheight);
    const int cx = int((std::floor(g.TPla) - g.xwBmin) / sx);
    auto brow = [&](float z) { return g.MapTop + int((z - g.ywBmin) / sy); };
    auto navy_at = [&](int x, int y) {
        for (int d = -1; d <= 1; ++d) {
            uint8_t px[3];
            if (img.pixel(x + d, y, px) && px[2] > 90 && px[0] < 70 && px[1] < 70) return true;
        }
        return false;
    };
    const float h = 0.0666f * (g.zmax - g.zmin);
    int on_line = 0, samples = 0;
    for (float z : {-600.0f, -300.0f, 200.0f, 600.0f}) {
        if (z < g.zmin + h + 20 || z > g.zmax - 20) continue;
        ++samples;
        on_line += navy_at(cx, brow(z));
    }
    EXPECT_GE(samples, 3);
    EXPECT_EQ(on_line, samples) << "cursor column " << cx;
    EXPECT_TRUE(navy_at(cx, brow(g.zmin + h / 3)));                 // the triangle on the time axis
    EXPECT_FALSE(navy_at(cx - 40, brow(-300.0f)));                 // and nothing beside the line
    // The glider-state panel: navy text at the right edge of the barogram.
    int navy_text = 0;
    for (int y = g.MapTop + 5; y < g.MapTop + 150; ++y)
        for (int x = g.W - 110; x < g.W; ++x) {
            uint8_t px[3];
            if (img.pixel(x, y, px) && px[2] > 90 && px[0] < 80 && px[1] < 80) ++navy_text;
        }
    EXPECT_GT(navy_text, 100);
}

}  // namespace
