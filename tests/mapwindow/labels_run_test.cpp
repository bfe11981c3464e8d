// The latitude/longitude grid in the program itself (Xvfb in the test run): rangeguard on the demo's
// local flight with the grid off in the settings ("Lat_Lon_Grid"), then the key "l" switches it on; its
// lines lie where the landscape's projection puts them in the view that frames the flight.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/utm.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/map_grid.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/drawing.hpp"
#include "mw_test_env.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "terrain/read_trn.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace {

namespace fs = std::filesystem;

// The pixel is clearly darker in the first image than in the second.
bool darker(const kit::Image& a, const kit::Image& b, int x, int y) {
    uint8_t p[3], q[3];
    if (!a.pixel(x, y, p) || !b.pixel(x, y, q)) return false;
    return int(q[0]) + q[1] + q[2] - (int(p[0]) + p[1] + p[2]) > 90;
}

class GridRun : public mw_test::WindowTest {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        if (!fs::exists(rg_test::rangeguard_exe())) GTEST_SKIP() << "rangeguard is not built";
        WindowTest::SetUp();
        files_ = rg_test::demo_copy(dir_.path() / "demo");
    }
    void TearDown() override {
        utm_forget();
        WindowTest::TearDown();
    }
    kit::Image shoot(const std::string& events, const std::string& shot, const std::string& more_settings = "") {
        rg_test::WindowProgramSettings s = rg_test::demo_program(dir_.path(), files_, files_.track);
        s.settings_file = dir_ / "run.ini";
        rg_test::write_file(s.settings_file, rg_test::read_file(files_.settings) + more_settings);
        const rg_test::WindowProgramRun r = rg_test::run_window_program(
            rg_test::rangeguard_exe(), s,
            "wait-idle\nsleep 300\nwait-idle\n" + events + "screenshot " + shot + "\nclose\n", "button 1\n");
        EXPECT_TRUE(r.result.started) << r.result.error;
        EXPECT_FALSE(r.result.timed_out);
        EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
        EXPECT_GT(r.screenshot.width, 0) << r.result.out << r.result.err;
        return r.screenshot;
    }

    // The view the window frames the flight in, for a screenshot of its size: the map panel below
    // the barogram band, the flight's box with 5 % margins fitted to the panel's shape.
    void frame_view(const kit::Image& img) {
        const float width = float(rg_demo::kCells) * rg_demo::kCell;
        float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
        for (const auto& f : rg_demo::flight_in_range()) {
            x0 = std::min(x0, width - f.x);
            x1 = std::max(x1, width - f.x);
            y0 = std::min(y0, f.y);
            y1 = std::max(y1, f.y);
        }
        w.layout.MapWid = img.width;
        w.layout.MapTop = img.height - (16 + std::min(225, std::max(150, img.height / 5)));
        const double dx = x1 - x0, dy = y1 - y0, p = double(w.layout.MapTop) / w.layout.MapWid;
        double xa = 0, xb = 0, ya = 0;
        if (p > dy / dx) {
            xa = x0 - 0.05 * dx;
            xb = x1 + 0.05 * dx;
            ya = y0 - (1.1 * p * dx - dy) / 2;
        } else {
            const double h = (1.1 * dy / p - dx) / 2;
            xa = x0 - h;
            xb = x1 + h;
            ya = y0 - 0.05 * dy;
        }
        w.view.resol = float((xb - xa) / w.layout.MapWid);
        w.view.xwMmin = float(xa);
        w.view.xwMmax = float(xb);
        w.view.ywMmin = float(ya);
        w.view.ywMmax = float(ya) + w.view.resol * float(w.layout.MapTop);
    }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
};

TEST_F(GridRun, KeyLShowsTheGridOnTheProjectedLines) {
    const kit::Image plain = shoot("", "plain.png", "Lat_Lon_Grid=0\n");
    const kit::Image grid = shoot("key l\nwait-idle\n", "grid.png", "Lat_Lon_Grid=0\n");
    ASSERT_EQ(grid.width, plain.width);
    frame_view(grid);
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init((files_.landscape_dir / (std::string(rg_demo::kLandscape) + ".trn")).string(), rxm, rym), 1);
    w.store.mapx = rxm;
    w.store.mapy = rym;
    const mw::GridGeometry g = mw::grid_geometry(w);
    ASSERT_TRUE(g.ok);
    ASSERT_GE(g.NbLat + g.NbLon, 2);
    const auto labels = mw::grid_label_items(w, g, 19);
    auto under_label = [&](float px, float py) {
        for (const auto& l : labels)
            if (px > l.x - 4 && px < l.x + 90 && py > l.y - 6 && py < l.y + 24) return true;
        return false;
    };
    int checked = 0, hit = 0;
    double length = 0;
    for (const auto* lines : {&g.lat_lines, &g.lon_lines})
        for (const auto& line : *lines)
            for (std::size_t j = 0; j + 1 < line.size(); ++j) {
                const auto a = mw::map_to_pixel(w, line[j][0], line[j][1]);
                const auto b = mw::map_to_pixel(w, line[j + 1][0], line[j + 1][1]);
                // Points every 10 pixels along the segment, inside the panel and away from labels.
                const float len = std::hypot(b[0] - a[0], b[1] - a[1]);
                for (float s = 5; s < len; s += 10) {
                    const float x = a[0] + (b[0] - a[0]) * s / len, y = a[1] + (b[1] - a[1]) * s / len;
                    if (x < 3 || y < 3 || x > float(w.layout.MapWid) - 3 || y > float(w.layout.MapTop) - 3) continue;
                    length += 10;
                    if (under_label(x, y)) continue;
                    ++checked;
                    // Darker than the same place without the grid (the map image lies under both).
                    bool dark = false;
                    for (int dy = -1; dy <= 1 && !dark; ++dy)
                        for (int dx = -1; dx <= 1 && !dark; ++dx)
                            dark = darker(grid, plain, int(std::lround(x)) + dx, int(std::lround(y)) + dy);
                    hit += dark;
                }
            }
    ASSERT_GE(checked, 30);
    // Nearly every point of the lines is darker (a few cross the flight's own dark lines and symbols).
    EXPECT_GE(hit, checked * 95 / 100) << hit << " of " << checked;
    int darkened = 0;
    for (int y = 0; y < w.layout.MapTop; ++y)
        for (int x = 0; x < w.layout.MapWid; ++x) darkened += darker(grid, plain, x, y);
    EXPECT_GT(darkened, int(0.7 * length)) << darkened << " " << length;
    // Away from the lines and labels nothing changed: halfway between two neighbouring lines.
    for (const auto* lines : {&g.lat_lines, &g.lon_lines}) {
        if (lines->size() < 2) continue;
        const auto a = mw::map_to_pixel(w, (*lines)[0][12][0], (*lines)[0][12][1]);
        const auto b = mw::map_to_pixel(w, (*lines)[1][12][0], (*lines)[1][12][1]);
        const int mx = int((a[0] + b[0]) / 2), my = int((a[1] + b[1]) / 2);
        if (mx < 40 || my < 30 || mx > w.layout.MapWid - 3 || my > w.layout.MapTop - 3) continue;
        EXPECT_FALSE(darker(grid, plain, mx, my)) << mx << " " << my;
    }
}

}  // namespace
