// The map layers on a display (Xvfb in the test run): a window of this process draws a generated
// flight going north-east that leaves gliding range once, a landing field and the glider at the
// barogram cursor; the screenshots are checked at pixels computed from the view and by colour counts.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "tasks/read_sil.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/input.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFixes = 400;
constexpr int kOutFirst = 150, kOutLast = 199;   // the stretch out of gliding range

// Fix i of the flight: from (20 km, 20 km) towards the north-east, 50 m east and 37.5 m north a fix.
float fix_x(int i) { return 20000.0f + 50.0f * float(i); }
float fix_y(int i) { return 20000.0f + 37.5f * float(i); }

void fill_flight(mw::MapWindow& w) {
    for (int i = 0; i < kFixes; ++i) {
        const float m = i >= kOutFirst && i <= kOutLast ? -100.0f : 300.0f;
        w.store.pptrj[std::size_t(i)] = {36000.0f + 10.0f * float(i), fix_x(i), fix_y(i), 1500, 300, m, -200};
    }
    w.store.ntrj = kFixes;
    // An outlanding field of class 1, selected, north-west of the track's middle.
    w.store.nb_apt = 1;
    w.store.apt_pp[0] = {22000, 33000, 300};
    w.store.apt_di[0] = 1;
    w.store.apt_sel[0] = 1;
    w.store.touch();
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class LayersScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        reset_shared_state();
        w.reset();
        w.run.PrmChng = 0;
        w.settings.SftyH = 150;
        w.settings.SftyF = 200;
        w.input.ndeg_sel = -1;
        w.input.SelApt = -1;
        fill_flight(w);
        read_sil_file(std::string(RG_SOURCE_DIR) + "/mapwindow/silhouette.txt", w.store.xfu, w.store.yfu, w.store.xwi,
                          w.store.ywi, w.store.xta, w.store.yta, w.store.nfu, w.store.nwi, w.store.nta, w.store.njo);
        w.run.Initialized = w.run.Computed = 1;
        mw::getminmax(w, 0);
        kit::set_current(&kit_);
        win_ = kit_.create_window("Rangeguard layers", 0, 0, 912, 720);
        w.layout.ThisWin = win_;
        w.layout.windowInfo = kit_.window_info(win_);
        w.layout.Font = kit_.load_font("arial.ttf");
        w.layout.Font_C = kit_.load_font("arialbd.ttf");
        kit_.cb.window = [this](int id, int flag) { mw::window(w, id, flag); };
        kit_.cb.reshape = [this](int id, int wd, int ht) { mw::reshape(w, id, wd, ht); };
    }
    void TearDown() override {
        if (win_) kit_.destroy_window(win_);
        kit::set_current(nullptr);
        w.reset();
        w.run.PrmChng = 0;
        w.settings.SftyH = w.settings.SftyF = 0;
        w.input.xbaro = 0;
        w.settings.PlaneScale = 0.5f;
        w.settings.WindScale = 0.5f;
        w.switches.WindSpeed = 0;
    }
    // One frame of the window into a PNG, read back.
    kit::Image shot(const std::string& name) {
        const std::string path = (dir_ / name).string();
        kit_.cb.draw = [this, path](int id) {
            mw::draw(w, id);
            if (fs::exists(path)) kit_.break_main_loop();
            else kit_.post_redisplay(id);
        };
        kit_.request_screenshot(win_, path);
        kit_.post_redisplay(win_);
        kit_.main_loop();
        kit::Image img;
        EXPECT_TRUE(kit::load_image(path, img)) << path;
        // RG_KEEP_SHOTS names a folder that keeps the screenshots for a look.
        if (const char* keep = std::getenv("RG_KEEP_SHOTS"); keep && *keep && fs::exists(path))
            fs::copy_file(path, fs::path(keep) / name, fs::copy_options::overwrite_existing);
        return img;
    }
    Rgb at(const kit::Image& img, int x, int y) {
        uint8_t c[3] = {0, 0, 0};
        img.pixel(x, y, c);
        return {c[0], c[1], c[2]};
    }
    // Map metres to pixels of the map panel (which lies at the bottom of the window).
    int px(float x) { return int((x - w.view.xwMmin) / w.view.resol); }
    int py(float y) { return int((y - w.view.ywMmin) / w.view.resol); }
    // Whether a pixel of the given kind lies within r pixels.
    template <class Pred>
    bool near(const kit::Image& img, int x, int y, int r, Pred p) {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (p(at(img, x + i, y + j))) return true;
        return false;
    }

    mw::MapWindow w;
    const std::unique_ptr<kit::Kit> display_kit_ = kit::make_display_kit();
    kit::Kit& kit_ = *display_kit_;
    int win_ = 0;
    rg_test::TempDir dir_;
    QuietRun quiet_;
};

bool is_green(Rgb c) { return c.g > 150 && c.r < 90 && c.b < 90; }
bool is_red(Rgb c) { return c.r > 200 && c.g < 90 && c.b < 90; }
bool is_white(Rgb c) { return c.r > 245 && c.g > 245 && c.b > 245; }
bool is_grey_track(Rgb c) { return std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12 && c.r > 120 && c.r < 190; }
bool is_bluish(Rgb c) { return c.b > 200 && c.r < 200 && c.g < 200; }

TEST_F(LayersScreen, TrackColouredByRangeFieldGliderAndScaleBar) {
    kit::Image img = shot("track.png");
    ASSERT_EQ(img.width, 912);
    ASSERT_EQ(img.height, 720);
    ASSERT_GT(w.view.resol, 0);
    ASSERT_GT(w.layout.MapTop, 100);

    // The fixes in range are green and those out of range red, where the view puts them.
    for (int i : {20, 100, 140, 220, 300, 380})
        EXPECT_TRUE(near(img, px(fix_x(i)), py(fix_y(i)), 1, is_green)) << "fix " << i;
    for (int i : {155, 175, 195}) EXPECT_TRUE(near(img, px(fix_x(i)), py(fix_y(i)), 1, is_red)) << "fix " << i;
    // A map mirrored east-west would put the flight on the other diagonal: there the panel is white.
    for (int i : {20, 175, 380}) {
        const int mx = px(w.view.xwMmin + w.view.xwMmax - fix_x(i));
        EXPECT_FALSE(near(img, mx, py(fix_y(i)), 2, [](Rgb c) { return is_red(c) || is_green(c); })) << "fix " << i;
    }
    // Colour counts over the map panel: one stretch of 50 fixes out of 400 is red.
    int green = 0, red = 0;
    for (int y = 0; y < w.layout.MapTop; ++y)
        for (int x = 0; x < w.layout.MapWid; ++x) {
            const Rgb c = at(img, x, y);
            green += is_green(c);
            red += is_red(c);
        }
    ASSERT_GT(green, 500);
    const double share = double(red) / double(red + green);
    EXPECT_GT(share, 0.08) << red << " red, " << green << " green";
    EXPECT_LT(share, 0.20) << red << " red, " << green << " green";

    // The selected class-1 field: a dark green square with a black outline.
    const Rgb f = at(img, px(22000), py(33000));
    EXPECT_LT(f.r, 40);
    EXPECT_GT(f.g, 100);
    EXPECT_LT(f.g, 160);
    EXPECT_LT(f.b, 40);
    const int half = int(0.75f * 400.0f / 48.0f);   // 6 pixels
    EXPECT_TRUE(near(img, px(22000) + half, py(33000), 1, [](Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; }));
    EXPECT_TRUE(is_white(at(img, px(22000) + half + 4, py(33000))));

    // The scale bar in the bottom-right corner: black bar 20 pixels above the bottom, ending 20 pixels
    // from the right edge.
    EXPECT_LT(at(img, w.layout.MapWid - 21, 20).r, 100);
    EXPECT_LT(at(img, w.layout.MapWid - 21 - int(w.view.KmSca / w.view.resol) + 3, 20).r, 100);
    // Its texts lie wholly in the panel: no ink of "1 NM" in the bottom rows under the bar.
    const int bar_px = int(w.view.KmSca / w.view.resol);
    for (int y = 0; y < 2; ++y)
        for (int x = w.layout.MapWid - 21 - bar_px; x < w.layout.MapWid - 21; ++x)
            EXPECT_GT(at(img, x, y).r, 150) << "ink at " << x << " " << y;
    // No glider without a barogram cursor.
    EXPECT_FALSE(near(img, px(fix_x(250)), py(fix_y(250)), 10, is_bluish));

    // Zoomed in twice around the centre: the next frame shows the track where the new view puts it
    // (the kept panel image is not reused for another view), the field now out of sight.
    w.view.zoomf = 2.0f;
    mw::set_ortho(w);
    img = shot("zoomed.png");
    for (int i : {130, 260}) EXPECT_TRUE(near(img, px(fix_x(i)), py(fix_y(i)), 1, is_green)) << "fix " << i;
    EXPECT_TRUE(near(img, px(fix_x(175)), py(fix_y(175)), 1, is_red));
    EXPECT_LT(px(22000), 0);
}

TEST_F(LayersScreen, GliderSilhouetteAlongItsHeadingAndStaleResultsGrey) {
    mw::update_baro_data(w, 250);
    w.input.xbaro = 300;
    w.settings.PlaneScale = 1.5f;
    // A wind of 40 km/h from the west, yellow arrow outlined navy, 3 x 1.5 x 12 = 54 pixels a unit.
    w.switches.WindSpeed = 40;
    w.switches.WindDir = 270;
    w.settings.WindScale = 1.5f;
    w.settings.ColWnd1 = {0, 0, 0.5f};
    w.settings.ColWnd2 = {1, 1, 0};
    kit::Image img = shot("glider.png");
    ASSERT_GT(w.view.resol, 0);
    const float gx = float(px(w.input.XPla)), gy = float(py(w.input.YPla));
    // The glider heads north-east (rotation atan2(37.5, 50) - 90 degrees). One silhouette unit is
    // 2 x 1.5 x 12 pixels; the wings lie about half a unit ahead of the centre, reaching one unit out.
    const float a = (w.input.HdgPla + 90.0f) * 3.14159265f / 180.0f;   // direction of flight
    const float fx = std::cos(a), fy = std::sin(a), sx = std::sin(a), sy = -std::cos(a);   // ahead, right
    const float unit = 36.0f;
    auto point = [&](float ahead, float right) {
        return std::pair<int, int>{int(gx + unit * (ahead * fx + right * sx)), int(gy + unit * (ahead * fy + right * sy))};
    };
    for (float side : {-0.8f, 0.8f}) {
        auto [wx, wy] = point(0.48f, side);
        EXPECT_TRUE(near(img, wx, wy, 1, is_bluish)) << "wing at side " << side;
        auto [bx, by] = point(-0.48f, side);   // the same distance behind: no wing there
        EXPECT_FALSE(near(img, bx, by, 2, is_bluish)) << "behind at side " << side;
        EXPECT_TRUE(is_white(at(img, bx, by))) << "behind at side " << side;
    }
    // The tailplane on both sides of the tail.
    auto [tx, ty] = point(-0.86f, 0.2f);
    EXPECT_TRUE(near(img, tx, ty, 1, is_bluish));
    std::tie(tx, ty) = point(-0.86f, -0.2f);
    EXPECT_TRUE(near(img, tx, ty, 1, is_bluish));

    // The wind arrow lies upwind of the glider and points downwind (east): from 9 pixels behind the
    // glider (tip) back to 45 pixels (base corners), its speed written beyond the base.
    auto yellow = [](Rgb c) { return c.r > 220 && c.g > 220 && c.b < 60; };
    EXPECT_TRUE(yellow(at(img, int(gx) - 25, int(gy)))) << "arrow west of the glider";
    EXPECT_FALSE(near(img, int(gx) + 25, int(gy), 3, yellow)) << "nothing yellow east of the glider";
    EXPECT_TRUE(near(img, int(gx) - 55, int(gy), 6, [](Rgb c) { return c.b > c.r + 40 && c.r < 120 && c.g < 120; }))
        << "the speed in navy beyond the base";

    // Settings changed since the check: the track is drawn grey, the glider stays.
    w.run.PrmChng = 1;
    img = shot("stale.png");
    int red = 0, green = 0, grey = 0;
    for (int y = 0; y < w.layout.MapTop; ++y)
        for (int x = 0; x < w.layout.MapWid; ++x) {
            const Rgb c = at(img, x, y);
            red += is_red(c);
            green += is_green(c);
        }
    for (int i : {20, 175, 380}) grey += near(img, px(fix_x(i)), py(fix_y(i)), 1, is_grey_track);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(grey, 3);
    auto [wx, wy] = point(0.48f, 0.8f);
    EXPECT_TRUE(near(img, wx, wy, 1, is_bluish));

    // A wind measure started north-west of the glider on nearly the same heading: the glider turns
    // magenta and a dashed magenta line runs from the start to the glider, a cross at the start.
    w.run.PrmChng = 0;
    w.input.Measure = 1;
    w.input.XMs = w.input.XPla - 150 * w.view.resol;
    w.input.YMs = w.input.YPla + 100 * w.view.resol;
    w.input.HdgMs = w.input.HdgPla + 5;
    w.input.TMs = w.input.TPla - 60;
    img = shot("measure.png");
    auto magenta = [](Rgb c) { return c.r > 200 && c.b > 200 && c.g < 120; };
    auto pinkish = [](Rgb c) { return c.r > 200 && c.b > 200 && c.g < 200 && c.g > 60; };   // 0.45 over white
    EXPECT_TRUE(near(img, wx, wy, 1, pinkish)) << "the wing in magenta";
    EXPECT_FALSE(near(img, wx, wy, 3, is_bluish));
    EXPECT_TRUE(near(img, int(gx) - 75, int(gy) + 50, 4, magenta)) << "the measure line halfway";
    EXPECT_TRUE(near(img, int(gx) - 150 + 10, int(gy) + 100 + 10, 2, magenta)) << "the cross at the start";
    EXPECT_TRUE(is_white(at(img, int(gx) - 150, int(gy) + 100 + 10))) << "between the cross's arms";
    w.input.Measure = 0;
}

}  // namespace
