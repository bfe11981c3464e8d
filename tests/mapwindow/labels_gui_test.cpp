// The grid and the profile panel on a display (Xvfb in the test run). Each scene runs in a child
// process (this test program again, filtered to LabelsGuiChild.Window) that opens the window through
// the real kit, sets the scene up and is driven by an event script that takes one screenshot and
// closes it; the parent computes the same scene without a display and checks the screenshot at the
// pixels the rules give and by colour counts.
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "foundation/utm.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/map_grid.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/layout.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/drawing.hpp"
#include "mw_test_env.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kWinW = 912, kWinH = 720;

// The scene: a terrain of about 117 x 111 km (45..46 N, 6..7.5 E), a circling flight of 15 km
// radius around its middle, and per scene the grid or a picked escape route's profile.
struct Scene {
    bool grid = false;
    float zoom = 1.0f;
    int prf_pos = -1;   // -1: no profile
    bool boxes = false; // class box, airspace legend and a marker label
};

Scene scene_named(const std::string& name) {
    if (name == "grid") return {true, 1.0f, -1};
    if (name == "grid-wide") return {true, 0.25f, -1};
    if (name == "plain") return {false, 1.0f, -1};
    if (name == "profile0") return {false, 1.0f, 0};
    if (name == "profile4") return {false, 1.0f, 4};
    if (name == "boxes") return {false, 1.0f, -1, true};
    return {};
}

void set_up_scene(mw::MapWindow& w, const Scene& s) {
    float rxm = 0, rym = 0;
    utm_init_grid(utm_source_of("labels-gui"), 45.0, 46.0, 6.0, 7.5, 1300, 32, 'T', rxm, rym);
    w.store.mapx = rxm;
    w.store.mapy = rym;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        w.store.pptrj[std::size_t(i)] = {36000.0f + 20.0f * float(i), rxm / 2 + 15000.0f * float(std::cos(a)),
                                     rym / 2 + 15000.0f * float(std::sin(a)), 1500, 500, 300, -200};
    }
    w.store.ntrj = n;
    w.store.touch();
    w.run.Initialized = w.run.Computed = 1;
    w.switches.DrawGrid = s.grid ? 1 : 0;
    w.view.zoomf = s.zoom;
    w.settings.SftyG = 200;
    w.settings.SftyH = 150;
    if (s.prf_pos >= 0) {
        // The profile of an escape route to field 0 picked on the map: 60 km from 1800 m to 700 m
        // over terrain falling from 900 m to 500 m, reachable.
        w.store.nb_apt = 1;
        w.store.apt_nam[0] = "Lake Strip";
        w.profile.np_deg = 0;
        for (auto p : {std::array<float, 2>{0, 1800}, {30000, 1000}, {60000, 700}})
            w.profile.p2deg[std::size_t(w.profile.np_deg++)] = p;
        w.profile.p2deg[3] = {36000, 0};
        w.profile.np_gnd = 0;
        for (int i = 0; i <= 60; ++i)
            w.profile.p2gnd[std::size_t(w.profile.np_gnd++)] = {1000.0f * float(i), 900.0f - 400.0f * float(i) / 60.0f, 0, 0, 0, 0};
        w.input.ndeg_sel = 1;
        w.profile.na_deg = 0;
        w.profile.ty_deg = 1;
        w.settings.PrfPos = s.prf_pos;
        mw::deg_minmax(w.profile, {});
    }
    if (s.boxes) {
        // Classes: 1 not in use; airspace shown with one zone, class B hidden; a marker in the middle.
        w.store.SelDif = 1;
        w.store.UseZA = {1, 0, 1, 1, 1};
        w.store.as.allocate(10, 100);
        mw::init_airspace(w.store);
        w.store.as.nbzon = 1;
        w.switches.ShoAS = 1;
        w.store.AS_Sel[1] = 0;
        w.store.nb_apt = 1;
        w.store.nb_mkr = 1;
        w.store.mkr_num[0] = 0;
        w.store.apt_nam[0] = "1234 m";
        w.store.apt_pp[0] = {rxm / 2, rym / 2, 1234};
        w.store.apt_di[0] = 5;
        w.store.apt_sel[0] = 1;
    }
    mw::getminmax(w, 0);
    mw::set_ortho(w);
}

// The child: the window on the real kit, the scene, and the script's events.
TEST(LabelsGuiChild, Window) {
    const char* name = std::getenv("RG_LABELS_GUI_SCENE");
    if (!name) GTEST_SKIP() << "runs only as the child process of the LabelsGui tests";
    const Scene s = scene_named(name);
    static mw::MapWindow w;
    static const std::unique_ptr<kit::Kit> display_kit = kit::make_display_kit();
    kit::Kit& k = *display_kit;
    kit::set_current(&k);
    const int id = k.create_window("Rangeguard", 20, 40, kWinW, kWinH);
    w.layout.ThisWin = id;
    w.layout.windowInfo = k.window_info(id);
    k.cb.window = [](int wid, int flag) {
        if (flag) mw::window(w, wid, 1);
        else {
            // The program's own way out of the window (the loop does not wake from a stop asked
            // inside the script's timer).
            std::fflush(stdout);
            std::exit(0);
        }
    };
    k.cb.reshape = [](int wid, int wd, int ht) { mw::reshape(w, wid, wd, ht); };
    // The frame as the program draws it: the map layers call the grid, label and box layers.
    k.cb.draw = [](int wid) {
        mw::drawWindowOne(w);
        kit::current().swap_buffers(wid);
    };
    w.layout.Font = k.load_font("arial.ttf");
    w.layout.Font_C = k.load_font("arialbd.ttf");
    mw::wnd_dim(w);
    set_up_scene(w, s);
    k.main_loop();
}

bool dark_grey(const uint8_t c[3]) {
    const int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    return mx < 120 && mx - mn < 16;
}
bool brown(const uint8_t c[3]) { return std::abs(c[0] - 127) < 12 && std::abs(c[1] - 51) < 12 && c[2] < 12; }
bool green(const uint8_t c[3]) { return c[0] < 90 && c[1] > 160 && c[2] < 90; }
bool black(const uint8_t c[3]) { return c[0] < 60 && c[1] < 60 && c[2] < 60; }
bool mid_grey(const uint8_t c[3]) {
    return std::abs(c[0] - 127) < 14 && std::abs(c[1] - 127) < 14 && std::abs(c[2] - 127) < 14;
}

class LabelsGui : public mw_test::WindowTest {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        WindowTest::SetUp();
        // The same layout without a display: the recording kit measures with the same faces.
        open_window(kWinW, kWinH);
        w.layout.Font_C = kit_.load_font("arialbd.ttf");
    }
    void TearDown() override {
        utm_forget();
        w.input.ndeg_sel = 0;
        w.profile.na_deg = -1;
        w.profile.np_deg = w.profile.np_gnd = 0;
        w.settings.PrfPos = 0;
        WindowTest::TearDown();
    }
    // Runs the scene in the child and reads its screenshot.
    kit::Image shoot(const std::string& scene) {
        // The child test of this program draws the scene in a window of its own.
        rg_test::WindowProgramSettings settings;
        settings.folder = dir.path();
        settings.args = {"--gtest_filter=LabelsGuiChild.Window"};
        settings.env = {{"RG_LABELS_GUI_SCENE", scene}};
        settings.timeout_s = 60;
        const rg_test::WindowProgramRun run = rg_test::run_window_program(
            rg_test::this_program(), settings,
            "wait-idle\nsleep 150\nwait-idle\nscreenshot " + scene + ".png\nwait-idle\nclose\n", "");
        const ProcessResult& r = run.result;
        EXPECT_TRUE(r.started) << r.error;
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        kit::Image img = run.screenshot;
        EXPECT_GT(img.width, 0) << r.out << r.err;
        set_up_scene(w, scene_named(scene));
        return img;
    }
    int count_in(const kit::Image& img, int x0, int y0, int x1, int y1, bool (*pred)(const uint8_t*)) {
        int n = 0;
        uint8_t c[3];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (img.pixel(x, y, c) && pred(c)) ++n;
        return n;
    }
    bool near(const kit::Image& img, int x, int y, int r, bool (*pred)(const uint8_t*)) {
        uint8_t c[3];
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (img.pixel(x + i, y + j, c) && pred(c)) return true;
        return false;
    }
    rg_test::TempDir dir;
};

TEST_F(LabelsGui, GridLinesWhereTheProjectionPutsThem) {
    const kit::Image img = shoot("grid");
    ASSERT_EQ(img.width, kWinW);
    ASSERT_EQ(img.height, kWinH);
    const mw::GridGeometry g = mw::grid_geometry(w);
    ASSERT_TRUE(g.ok);
    ASSERT_GE(g.NbLat, 2);
    ASSERT_GE(g.NbLon, 2);
    const auto labels = mw::grid_label_items(w, g, 19);
    auto under_label = [&](float px, float py) {
        for (const auto& l : labels)
            if (px > l.x - 4 && px < l.x + 80 && py > l.y - 6 && py < l.y + 24) return true;
        return false;
    };
    int checked = 0, hit = 0;
    double length = 0;
    for (const auto* lines : {&g.lat_lines, &g.lon_lines})
        for (const auto& line : *lines)
            for (std::size_t j = 0; j + 1 < line.size(); ++j) {
                const auto a = mw::map_to_pixel(w, line[j][0], line[j][1]);
                const auto b = mw::map_to_pixel(w, line[j + 1][0], line[j + 1][1]);
                const float mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
                if (mx < 3 || my < 3 || mx > float(w.layout.MapWid) - 3 || my > float(w.layout.MapTop) - 3) continue;
                length += std::hypot(b[0] - a[0], b[1] - a[1]);
                if (under_label(mx, my)) continue;
                ++checked;
                hit += near(img, int(std::lround(mx)), int(std::lround(my)), 1, dark_grey);
            }
    EXPECT_GE(checked, 20);
    EXPECT_EQ(hit, checked) << "grid pixels found at " << hit << " of " << checked << " points";
    // Colour count: the grid adds about a pixel of dark grey per pixel of line over the plain map.
    const kit::Image plain = shoot("plain");
    const int with = count_in(img, 0, 0, w.layout.MapWid, w.layout.MapTop, dark_grey);
    const int without = count_in(plain, 0, 0, w.layout.MapWid, w.layout.MapTop, dark_grey);
    EXPECT_GT(with - without, int(0.7 * length)) << with << " " << without << " " << length;
    // Halfway between two latitude lines, away from every line and label, the map is not grey.
    const auto mid = mw::map_to_pixel(w, g.lat_lines[0][12][0], (g.lat_lines[0][12][1] + g.lat_lines[1][12][1]) / 2);
    EXPECT_FALSE(near(img, int(mid[0]), int(mid[1]), 0, dark_grey));
    // Bold black label texts at the left edge, at the latitude anchors.
    int found = 0, lat_labels = 0;
    for (const auto& l : labels) {
        if (!l.latitude) continue;
        ++lat_labels;
        found += count_in(img, int(l.x), int(l.y), int(l.x) + 70, int(l.y) + 16, black) > 20;
    }
    EXPECT_GE(lat_labels, 1);
    EXPECT_EQ(found, lat_labels);
}

TEST_F(LabelsGui, GridClippedToTheTerrain) {
    const kit::Image img = shoot("grid-wide");
    const mw::GridGeometry g = mw::grid_geometry(w);
    ASSERT_TRUE(g.ok);
    ASSERT_TRUE(g.clip);
    const int x0 = int(g.clip_x0), x1 = int(g.clip_x1), y0 = int(g.clip_y0), y1 = int(g.clip_y1);
    ASSERT_GT(x0, 30);   // the terrain lies inside the panel with room on every side
    ASSERT_LT(x1, w.layout.MapWid - 30);
    ASSERT_GT(y0, 30);
    EXPECT_GT(count_in(img, x0 + 2, y0 + 2, x1 - 2, std::min(y1, w.layout.MapTop) - 2, dark_grey), 300);
    // Outside the terrain's rectangle: no line (the labels lie on its edges, inside it).
    // (The scale bar in the bottom right corner is left out, and the longitude labels that hang
    // below the terrain's south edge.)
    auto first = [&](int xa, int ya, int xb, int yb) {
        uint8_t c[3];
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x)
                if (img.pixel(x, y, c) && dark_grey(c) && !(x > w.layout.MapWid - 120 && y < 45))
                    return std::to_string(x) + "," + std::to_string(y);
        return std::string("none");
    };
    EXPECT_EQ(first(0, 0, x0 - 2, w.layout.MapTop), "none") << x0;
    EXPECT_EQ(first(x1 + 2, 0, w.layout.MapWid, w.layout.MapTop), "none") << x1;
    EXPECT_EQ(first(0, 0, w.layout.MapWid, y0 - 25), "none") << y0;
}

TEST_F(LabelsGui, ProfilePanelAtItsPlaceWithThePickedRoute) {
    for (int pos : {4, 0}) {
        SCOPED_TRACE(pos);
        const kit::Image img = shoot(pos == 4 ? "profile4" : "profile0");
        ASSERT_TRUE(mw::profile_shown(w));
        const mw::Viewport vp = mw::profile_viewport(pos, w.layout.MapWid, w.layout.MapTop);
        EXPECT_EQ(vp.width, 555);
        EXPECT_EQ(vp.height, 150);
        // The terrain fill: brown inside the panel only.
        const int inside = count_in(img, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height, brown);
        const int map_panel = count_in(img, 0, 0, w.layout.MapWid, w.layout.MapTop, brown);
        EXPECT_GT(inside, 3000);
        EXPECT_EQ(map_panel - inside, 0);
        // At each tenth of the route: brown just under the terrain's top, none well above it.
        auto px = [&](float d) { return vp.x + (d - w.view.xwDmin) / (w.view.xwDmax - w.view.xwDmin) * float(vp.width); };
        auto py = [&](float z) { return vp.y + (z - w.view.ywDmin) / (w.view.ywDmax - w.view.ywDmin) * float(vp.height); };
        // (The plot ends at its lowest terrain: where the terrain lies within 3 pixels of it, the
        // fill is too thin to test, and nothing of it is drawn below the plot.)
        const float bottom = py(w.profile.zdmin);
        EXPECT_EQ(count_in(img, vp.x, vp.y, vp.x + vp.width, int(bottom) - 2, brown), 0) << "terrain below the plot";
        for (int i = 3; i <= 57; i += 6) {
            const float d = 1000.0f * float(i), z = w.profile.p2gnd[std::size_t(i)][1];
            uint8_t c[3];
            if (py(z) - bottom >= 3) {
                ASSERT_TRUE(img.pixel(int(px(d)), int(py(z)) - 3, c));
                EXPECT_TRUE(brown(c)) << "at " << d << " m";
            }
            ASSERT_TRUE(img.pixel(int(px(d)), int(py(z)) + 12, c));
            EXPECT_FALSE(brown(c)) << "at " << d << " m";
        }
        // The reachable route in green, on its line at its middle point.
        EXPECT_TRUE(near(img, int(px(30000)), int(py(1000)), 2, green));
        EXPECT_GT(count_in(img, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height, green), 200);
        // Grey frame lines at the start and end distances; the title in black on the top line.
        int grey_left = 0, grey_right = 0;
        for (int y = int(py(w.profile.zdmin)) + 4; y < int(py(w.profile.zdmax)) - 4; ++y) {
            uint8_t c[3];
            auto grey_at = [&](float x) {
                for (int dx = -1; dx <= 1; ++dx)
                    if (img.pixel(int(std::lround(x)) + dx, y, c) && mid_grey(c)) return 1;
                return 0;
            };
            grey_left += grey_at(px(0));
            grey_right += grey_at(px(60000));
        }
        EXPECT_GT(grey_left, 10);
        EXPECT_GT(grey_right, 5);
        EXPECT_GT(count_in(img, vp.x + 20, vp.y + 125, vp.x + 535, vp.y + 148, black), 150);
    }
}

bool beige(const uint8_t c[3]) { return std::abs(c[0] - 246) < 6 && std::abs(c[1] - 226) < 6 && std::abs(c[2] - 203) < 6; }
bool light_green(const uint8_t c[3]) { return std::abs(c[0] - 127) < 8 && c[1] > 245 && std::abs(c[2] - 127) < 8; }
bool legend_green(const uint8_t c[3]) { return std::abs(c[0] - 51) < 8 && c[1] > 245 && std::abs(c[2] - 51) < 8; }
bool red(const uint8_t c[3]) { return c[0] > 245 && c[1] < 10 && c[2] < 10; }
bool yellowish(const uint8_t c[3]) { return c[0] > 240 && c[1] > 240 && c[2] > 150 && c[2] < 225; }

TEST_F(LabelsGui, ClassBoxLegendAndMarkerLabel) {
    const kit::Image img = shoot("boxes");
    const int t = w.view.selboxtop;
    ASSERT_EQ(t, w.layout.MapTop);
    // Class box: beige behind the symbols; class 0 light green with its check mark, class 1 (not in
    // use) without one.
    EXPECT_GT(count_in(img, 0, t - 130, 30, t, beige), 500);
    EXPECT_GT(count_in(img, 5, t - 25, 25, t - 5, light_green), 100);
    EXPECT_GT(count_in(img, 5, t - 25, 25, t - 5, mid_grey), 8);
    EXPECT_EQ(count_in(img, 5, t - 50, 25, t - 30, mid_grey), 0);
    // Legend rows at the kept pitch: shown classes light green, hidden class B red.
    kit_.set_font_size(16);
    const int lh = kit_.text_box(w.layout.Font_C, "A").height + 10;   // the pitch the child drew with
    for (const mw::LegendRow& r : mw::as_legend_rows(w, t, lh)) {
        SCOPED_TRACE(r.name);
        uint8_t c[3];
        ASSERT_TRUE(img.pixel(5, int(r.fill.y0) + 2, c));
        EXPECT_TRUE(r.cls == 1 ? red(c) : legend_green(c)) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
        // The class name in black in its row.
        EXPECT_GT(count_in(img, 2, int(r.fill.y0), 28, int(r.fill.y1), black), 3);
    }
    EXPECT_GT(count_in(img, 0, t - 135 - 13 * lh, 30, t - 130, beige), 40);
    // The marker's label: a translucent light-yellow box hanging from 8 pixels under the point, black
    // text in it, nothing of it above.
    const auto p = mw::map_to_pixel(w, w.store.apt_pp[0][0], w.store.apt_pp[0][1]);
    const int bx = int(p[0]), by = int(p[1]) - 8;
    EXPECT_GT(count_in(img, bx - 25, by - 20, bx + 25, by, yellowish), 150);
    EXPECT_GT(count_in(img, bx - 25, by - 20, bx + 25, by, black), 20);
    // (The marker's own symbol, light yellow too, lies 8 pixels above the box: beside it, nothing.)
    EXPECT_EQ(count_in(img, bx - 30, by + 2, bx - 14, by + 20, yellowish), 0);
    EXPECT_EQ(count_in(img, bx + 14, by + 2, bx + 30, by + 20, yellowish), 0);
    EXPECT_GT(count_in(img, bx - 30, by - 22, bx - 14, by - 4, yellowish), 100);
}

}  // namespace
