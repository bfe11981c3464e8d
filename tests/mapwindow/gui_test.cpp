// The window on a display (Xvfb in the test run): opened on a real flight through the developer's
// entry, driven by an event script, checked on its screenshots.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/utm.hpp"
#include "mapwindow/kit/image.hpp"
#include "records/read_igc.hpp"
#include "terrain/read_trn.hpp"
#include "shared/check_records.hpp"
#include "shared/farray.hpp"
#include "shared/shared_state.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"
#include "support/flight_support.hpp"

namespace {

namespace fs = std::filesystem;

// The flight and the grid the window opens on: the sample logger flight over the sample elevation
// grid, or, when the sample folder lacks them, the demo landscape's logger flight over its terrain.
struct FlightFiles {
    fs::path igc, grid;
    // The sample flight: one of its fixes carries a time 12 s ahead of the next, and its load shows
    // the warning about that fix left out in a box (its one button takes no answer of the script)
    // before anything else.
    bool sample = false;
};
FlightFiles flight_files(const rg_test::TempDir& dir) {
    const fs::path igc = rg_test::data_file("igc/DEMO.IGC"), dem = rg_test::data_file("dem/DEMO.DEM");
    std::error_code ec;
    if (!igc.empty() && fs::is_regular_file(igc, ec) && fs::is_regular_file(dem, ec)) {
        // The flight is checked in the test's folder: its summary is written beside it.
        fs::copy_file(igc, dir / "DEMO.IGC", fs::copy_options::overwrite_existing);
        return {dir / "DEMO.IGC", dem, true};
    }
    const rg_demo::DemoFiles demo = rg_test::demo_copy(dir / "demo");
    return {demo.igc, demo.landscape_dir / (std::string(rg_demo::kLandscape) + ".trn"), false};
}

rg_test::WindowProgramRun run_window(const rg_test::TempDir& dir, const std::string& script,
                                     const std::string& answers) {
    const FlightFiles f = flight_files(dir);
    rg_test::WindowProgramSettings settings;
    settings.folder = dir.path();
    settings.args = {f.igc.string(), f.grid.string()};
    settings.timeout_s = 60;
    return rg_test::run_window_program(rg_test::rgmapwin_exe(), settings, script, answers);
}

class Gui : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    }
    rg_test::TempDir dir;
};

TEST_F(Gui, OpensOnTheFlightAndDrawsTheTrackWhereTheViewPutsIt) {
    rg_test::WindowProgramRun r =
        run_window(dir, "wait-idle\nsleep 200\nwait-idle\nscreenshot shot.png\nclose\n", "button 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    EXPECT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    const FlightFiles files = flight_files(dir);
    EXPECT_NE(r.result.out.find("Title: Rangeguard " + files.igc.filename().string()), std::string::npos)
        << r.result.out;
    // The silhouette beside the program was found (the current folder has none).
    EXPECT_NE(r.result.out.find("SIL 9 4 4 2 3 6 7"), std::string::npos);

    const kit::Image& img = r.screenshot;
    // Width 0 and height 0 on a 1280 x 1024 screen: 912 x 720.
    ASSERT_EQ(img.width, 912);
    ASSERT_EQ(img.height, 720);

    // The flight in the map frame, from the files themselves.
    reset_shared_state();
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(files.grid.string(), rxm, rym), 1);
    FArray<float, 2> ppp;
    ASSERT_TRUE(ppp.allocate({0, 4}, {1, 20000}));
    int32_t n = 0, nhdr = 0;
    rg_test::read_igc_into(files.igc.string(), false, ppp, rg_test::flight().igc_hdr, n, nhdr);
    ASSERT_GT(n, 100);
    std::vector<std::pair<float, float>> pts;
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (int i = 1; i <= n; ++i) {
        float lx = 0, ly = 0;
        latlontoxy(projection_in_force(), ppp(1, i), ppp(2, i), lx, ly);
        pts.emplace_back(rxm - lx, ly);
        x0 = std::min(x0, rxm - lx); x1 = std::max(x1, rxm - lx);
        y0 = std::min(y0, ly); y1 = std::max(y1, ly);
    }
    // The map panel: 720 - (16 + max(150, 720 / 5)) = 554 pixels high, 912 wide; the flight framed
    // with 5 % margins, fitted to the panel's shape.
    const int W = 912, H = 554;
    double dx = x1 - x0, dy = y1 - y0, p = double(H) / W, ratio = dy / dx;
    double xa, xb, ya, yb;
    if (p > ratio) {
        xa = x0 - 0.05 * dx; xb = x1 + 0.05 * dx;
        double h = (1.1 * p * dx - dy) / 2; ya = y0 - h; yb = y1 + h;
    } else {
        double h = (1.1 * dy / p - dx) / 2; xa = x0 - h; xb = x1 + h;
        ya = y0 - 0.05 * dy; yb = y1 + 0.05 * dy;
    }
    double res = (xb - xa) / W;
    EXPECT_NEAR((yb - ya) / res, H, 0.01);  // square pixels
    auto white = [&](int x, int y) {
        uint8_t c[3];
        return img.pixel(x, y, c) && c[0] > 245 && c[1] > 245 && c[2] > 245;
    };
    auto inked_near = [&](int x, int y) {
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) {
                uint8_t c[3];
                // The track in its colour by the check: yellow-green (0.7, 0.9, 0.2), as the probe's margins are 0.
                if (img.pixel(x + i, y + j, c) && c[1] > c[2] + 100 && c[0] > c[2] + 60) return true;
            }
        return false;
    };
    int checked = 0, hit = 0;
    std::vector<std::pair<int, int>> px;
    for (const auto& [x, y] : pts) px.emplace_back(int((x - xa) / res), int((y - ya) / res));
    for (std::size_t i = 0; i < px.size(); i += 97) {
        ++checked;
        hit += inked_near(px[i].first, px[i].second);
        EXPECT_GE(px[i].first, 0);
        EXPECT_LT(px[i].first, W);
        EXPECT_LT(px[i].second, H);
    }
    EXPECT_EQ(hit, checked) << "track pixels found at " << hit << " of " << checked << " fixes";
    // Far from every fix the map panel is white.
    int blank = 0;
    for (int y = 5; y < H; y += 37)
        for (int x = 5; x < W; x += 41) {
            bool far = true;
            for (const auto& q : px)
                if (std::abs(q.first - x) < 12 && std::abs(q.second - y) < 12) { far = false; break; }
            if (!far) continue;
            if (x >= W - 160 && y < 45) continue;   // the scale bar's corner
            ++blank;
            EXPECT_TRUE(white(x, y)) << "pixel " << x << "," << y;
        }
    EXPECT_GT(blank, 100);
    // The scale bar: black ink in the bottom-right corner, its bar 20 pixels above the bottom.
    int ink = 0;
    for (int y = 0; y < 45; ++y)
        for (int x = W - 160; x < W; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && c[0] < 60 && c[1] < 60 && c[2] < 60) ++ink;
        }
    EXPECT_GT(ink, 50);
    uint8_t c[3];
    ASSERT_TRUE(img.pixel(W - 21, 20, c));
    EXPECT_LT(c[0], 100);   // the bar's right end lies 20 pixels from the edge
}

TEST_F(Gui, CancelKeepsTheWindowOkEndsWithStatusZero) {
    const bool warned = flight_files(dir).sample;
    rg_test::WindowProgramRun r = run_window(
        dir, "wait-idle\nclose\nsleep 200\nwait-idle\nscreenshot after-cancel.png\nclose\n", "button 0\nbutton 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    EXPECT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    ASSERT_EQ(r.dialogs.size(), warned ? 3u : 2u) << ::testing::PrintToString(r.dialogs);
    if (warned) {
        EXPECT_NE(r.dialogs[0].find("1 fix(es) left out, their time fitting neither"), std::string::npos)
            << r.dialogs[0];
    }
    for (std::size_t k = warned ? 1 : 0; k < r.dialogs.size(); ++k)
        EXPECT_NE(r.dialogs[k].find("Do you really want to stop ?"), std::string::npos) << r.dialogs[k];
    // The screenshot after the Cancel proves the window went on drawing.
    EXPECT_GT(r.screenshot.width, 0);
    EXPECT_NE(r.result.out.find("Stop requested"), std::string::npos);
}

}  // namespace
