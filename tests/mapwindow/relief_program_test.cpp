// The background of the whole program on a display (Xvfb in the test run): rangeguard opens the demo
// flight, the landscape's map image becomes the map's background, and the screenshot shows each
// sampled point in the colour the map image has at that point of the terrain (the demo's landscape is
// asymmetric: a map drawn mirrored or upside down fails).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/kit/image.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// The demo track's fixes in the map frame (metres east of the terrain's west edge, north of its south).
std::vector<std::pair<double, double>> demo_track() {
    std::vector<std::pair<double, double>> pts;
    const double width = double(rg_demo::kCells) * rg_demo::kCell;
    for (const auto& f : rg_demo::flight_in_range()) pts.emplace_back(width - f.x, f.y);
    return pts;
}

// Where the view puts the map frame in the screenshot: the flight's box enlarged by 10 % and fitted
// to the map panel (the barogram band above it).
struct Framing {
    int map_w = 0, map_h = 0;
    double xa = 0, ya = 0, res = 1;
};
Framing frame_for(const kit::Image& img, const std::vector<std::pair<double, double>>& pts) {
    Framing f;
    f.map_w = img.width;
    f.map_h = img.height - (16 + std::min(225, std::max(150, img.height / 5)));
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const auto& [x, y] : pts) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    const double dx = x1 - x0, dy = y1 - y0, p = double(f.map_h) / f.map_w, ratio = dy / dx;
    double xb = 0;
    if (p > ratio) {
        f.xa = x0 - 0.05 * dx;
        xb = x1 + 0.05 * dx;
        f.ya = y0 - (1.1 * p * dx - dy) / 2;
    } else {
        const double h = (1.1 * dy / p - dx) / 2;
        f.xa = x0 - h;
        xb = x1 + h;
        f.ya = y0 - 0.05 * dy;
    }
    f.res = (xb - f.xa) / f.map_w;
    return f;
}

TEST(ProgramBackground, LandscapeMapLiesUnderTheFlightTheRightWayRound) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    const rg_demo::DemoFiles files = rg_test::demo_copy(dir / "demo");
    const rg_test::WindowProgramRun run =
        rg_test::run_window_program(rg_test::rangeguard_exe(), rg_test::demo_program(dir.path(), files, files.track),
                                    "wait-idle\nsleep 300\nwait-idle\nscreenshot shot.png\nclose\n", "button 1\n");
    const ProcessResult& r = run.result;
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Only the stop question: the map image had the terrain's size.
    EXPECT_EQ(run.dialogs.size(), 1u);
    EXPECT_NE(r.out.find("load_map "), std::string::npos) << r.out;

    const kit::Image& shot = run.screenshot;
    ASSERT_GT(shot.width, 0);
    kit::Image map;
    ASSERT_TRUE(kit::load_image((files.landscape_dir / (std::string(rg_demo::kLandscape) + ".bmp")).string(), map));
    ASSERT_EQ(map.width, rg_demo::kCells);
    ASSERT_EQ(map.height, rg_demo::kCells);
    const auto pts = demo_track();
    const Framing f = frame_for(shot, pts);
    // Points of a grid over the map panel, away from the track's ink and the panel's edges and labels.
    int compared = 0, matched = 0, mirrored_match = 0;
    for (int py = 40; py < f.map_h - 40; py += 37)
        for (int px = 60; px < f.map_w - 60; px += 41) {
            const double x = f.xa + (px + 0.5) * f.res, y = f.ya + (py + 0.5) * f.res;
            bool near_track = false;
            for (const auto& [tx, ty] : pts)
                if (std::hypot(tx - x, ty - y) < 12 * f.res) {
                    near_track = true;
                    break;
                }
            if (near_track) continue;
            const int c = int(x / rg_demo::kCell), rr = int(y / rg_demo::kCell);
            const int cm = rg_demo::kCells - 1 - c;  // the same place in a map mirrored east-west
            uint8_t s[3], m[3], mm[3];
            if (!shot.pixel(px, py, s) || !map.pixel(c, rr, m) || !map.pixel(cm, rr, mm)) continue;
            ++compared;
            auto close = [&](const uint8_t* a) {
                return std::abs(int(s[0]) - a[0]) <= 12 && std::abs(int(s[1]) - a[1]) <= 12 &&
                       std::abs(int(s[2]) - a[2]) <= 12;
            };
            matched += close(m);
            mirrored_match += close(mm);
        }
    ASSERT_GT(compared, 50);
    EXPECT_GE(matched, compared * 9 / 10) << matched << " of " << compared;
    EXPECT_LT(mirrored_match, compared * 7 / 10) << "the demo map is not asymmetric enough here";
}

TEST(ProgramBackground, ElevationGridFlightGetsTheReliefNorthUp) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    RG_REQUIRE_DATA();
    const fs::path dem = rg_test::data_file("dem/DEMO.DEM"), igc = rg_test::data_file("igc/DEMO.IGC");
    rg_test::TempDir dir;
    // The flight is checked in the test's own folder: its summary is written beside it.
    fs::copy_file(igc, dir / "DEMO.IGC");
    // The demo's settings with the sample elevation grid as the terrain of IGC flights.
    const rg_demo::DemoFiles files = rg_test::demo_copy(dir / "demo");
    std::string ini = rg_test::read_file(files.settings);
    const auto k = ini.find("TrnFile=");
    ASSERT_NE(k, std::string::npos);
    ini.replace(k, ini.find('\n', k) - k, "TrnFile=" + dem.string());
    rg_test::write_file(dir / "dem.ini", ini);
    rg_test::WindowProgramSettings s = rg_test::demo_program(dir.path(), files, dir / "DEMO.IGC");
    s.settings_file = dir / "dem.ini";
    s.timeout_s = 180;
    // Altitude questions of the logger's flight, then the stop question: all answered OK / yes.
    const rg_test::WindowProgramRun run = rg_test::run_window_program(
        rg_test::rangeguard_exe(), s, "wait-idle\nsleep 300\nwait-idle\nscreenshot shot.png\nclose\n",
        "button 1\nbutton 1\nbutton 1\nbutton 1\nbutton 1\n");
    const ProcessResult& r = run.result;
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("load_relief 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("copy_image_data "), std::string::npos);

    const kit::Image& shot = run.screenshot;
    ASSERT_GT(shot.width, 0);
    const int map_h = shot.height - (16 + std::min(225, std::max(150, shot.height / 5)));
    // Colour table of the program: up to 800 m green dominates, from 1100 m red does. The Alps are
    // north of the flight, the Po plain south of it.
    int white = 0, high_top = 0, high_bottom = 0, low_top = 0, low_bottom = 0;
    for (int y = 0; y < map_h; ++y)
        for (int x = 0; x < shot.width; ++x) {
            uint8_t c[3];
            shot.pixel(x, y, c);
            if (c[0] > 245 && c[1] > 245 && c[2] > 245) ++white;
            const bool high = c[0] > c[1] + 5, low = c[1] > c[0] + 15;
            if (y > map_h * 2 / 3) {
                high_top += high;
                low_top += low;
            } else if (y < map_h / 3) {
                high_bottom += high;
                low_bottom += low;
            }
        }
    EXPECT_LT(white, shot.width * map_h / 20) << "the relief fills the map panel";
    EXPECT_GT(high_top, 2 * high_bottom) << high_top << " " << high_bottom;
    EXPECT_GT(low_bottom, low_top) << low_bottom << " " << low_top;
}

}  // namespace
