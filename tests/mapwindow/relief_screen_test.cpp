// The relief background and the screenshot command on a display (Xvfb in the test run), in this
// process over the FLTK kit: a terrain with a single hill in its north-east corner must show the hill
// at the top right of the window, in the screenshot command's file as in the kit's own screenshot.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/fltk_kit.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/layout.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/window_hooks.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kNi = 64, kNj = 40;

struct Spot {
    double x = -1, y = -1;
    int n = 0;
};

// Centroid of the red-dominant pixels (the hill's top), columns from the left, rows from the bottom.
Spot red_spot(const kit::Image& img) {
    Spot s;
    double sx = 0, sy = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t p[3];
            img.pixel(x, y, p);
            if (p[0] > 60 && p[0] > 2 * p[1] && p[0] > 2 * p[2]) {
                sx += x;
                sy += y;
                ++s.n;
            }
        }
    if (s.n) {
        s.x = sx / s.n;
        s.y = sy / s.n;
    }
    return s;
}

TEST(ReliefOnScreen, HillInTheNorthEastIsDrawnTopRightAndTheScreenshotMatches) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    rg_test::ScopedCwd cwd(dir.path());
    reset_shared_state();
    mw::MapWindow w;
    QuietRun quiet;
    // The second screenshot's name does not end in ".png": a JPEG file.
    quiet.script("save " + (dir / "shot.png").string() + "\nsave " + (dir / "second.shot").string() + "\n");

    // The terrain: a plain at 300 m, a hill of 2300 m at landscape column 8 from the east, row 32.
    cmndta000.app_path = dir.path().string() + "/";
    rg_test::write_file(dir / "AltCol.txt", "[RGB]\n0 0 0 255\n1000 0 255 0\n5000 255 0 0\n");
    relsh001.relsh_smin = 10.0f;
    relsh001.relsh_smax = 60.0f;
    relsh001.relsh_cntr = 4.0f;
    rguard00.nrelsha = 1;
    trn001.ni_00 = kNi;
    trn001.nj_00 = kNj;
    trn001.rew = trn001.rns = 90.0f;
    trn001.x_scn_mx = trn001.xmax_r = 90.0f * kNi;
    trn001.y_scn_mx = trn001.ymax_r = 90.0f * kNj;
    ASSERT_TRUE(altitude.zp.allocate({1, kNi}, {1, kNj}));
    for (int j = 1; j <= kNj; ++j)
        for (int i = 1; i <= kNi; ++i) {
            const float d2 = float((i - 8) * (i - 8) + (j - 32) * (j - 32));
            altitude.zp(i, j) = 300.0f + 2000.0f * std::exp(-d2 / 12.0f);
        }
    w.store.mapx = 90.0f * kNi;
    w.store.mapy = 90.0f * kNj;

    // The relief is made before the window has a GL context: its upload waits for the first frame.
    w.background.ReliefShading = 1;
    mw::load_relief(w);
    ASSERT_EQ(w.background.ShadingDone, 1);

    rg_test::write_file(dir / "events.txt", "wait-idle\nsleep 100\nwait-idle\nscreenshot kit.png\nsyskey F8\nwait-idle\nsyskey F8\nwait-idle\nclose\n");
    rg_test::ScopedEnv script("RANGEGUARD_KIT_SCRIPT", (dir / "events.txt"));
    std::vector<int> shots;
    {
        kit::FltkKit k;
        kit::set_current(&k);
        w.layout.DisplayMap = 2;
        w.run.Initialized = w.run.Computed = 1;
        w.layout.ThisWin = k.create_window("Rangeguard", 20, 40, 400, 300);
        k.cb.window = [&](int, int flag) {
            if (!flag) {
                k.break_main_loop();
                // The close arrives from a timeout: a later wake-up lets the waiting loop see the stop.
                Fl::add_timeout(0.05, [](void*) {}, nullptr);
            }
        };
        k.cb.reshape = [&](int, int wd, int ht) {
            w.layout.windowInfo.width = wd;
            w.layout.windowInfo.height = ht;
            mw::wnd_dim(w);
            // The whole terrain in view (map frame: x eastward from the west edge).
            w.view.xwMmin = 0;
            w.view.xwMmax = w.store.mapx;
            w.view.ywMmin = 0;
            w.view.ywMmax = w.store.mapy;
        };
        k.cb.draw = [&](int id) {
            mw::drawWindowOne(w);
            k.swap_buffers(id);
        };
        k.cb.syskeyboard = [&](int, int key, int state, int, int) {
            if (key == kit::F8 && state == 1) shots.push_back(mw::make_screenshot(w));
        };
        k.main_loop();
        k.destroy_window(w.layout.ThisWin);
        w.layout.ThisWin = 0;
        kit::set_current(nullptr);
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 1}));
    EXPECT_FALSE(fs::exists(dir / "TMP_TMP_TMP.TGA"));
    const std::string png = rg_test::read_file(dir / "shot.png"), jpeg = rg_test::read_file(dir / "second.shot");
    EXPECT_EQ(png.substr(1, 3), "PNG");
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
    EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);
    kit::Image j;
    ASSERT_TRUE(kit::load_image((dir / "second.shot").string(), j));
    EXPECT_EQ(j.width, 400);
    EXPECT_EQ(j.height, 300);

    kit::Image a, b;
    ASSERT_TRUE(kit::load_image((dir / "shot.png").string(), a));
    ASSERT_TRUE(kit::load_image((dir / "kit.png").string(), b));
    ASSERT_EQ(a.width, 400);
    ASSERT_EQ(a.height, 300);
    ASSERT_EQ(b.width, 400);
    ASSERT_EQ(b.height, 300);
    // The hill: landscape column 8 from the east is map column 57 of 64 from the west (x 0.88 of the
    // width); row 32 of 40 from the south (y 0.79 of the height from the bottom).
    const Spot s = red_spot(a);
    ASSERT_GT(s.n, 20);
    EXPECT_NEAR(s.x / 400.0, 56.5 / 64.0, 0.04);
    EXPECT_NEAR(s.y / 300.0, 31.5 / 40.0, 0.04);
    const Spot t = red_spot(b);
    EXPECT_NEAR(t.x, s.x, 1.0);
    EXPECT_NEAR(t.y, s.y, 1.0);
    // The rest of the window is the plain's green (the relief fills the view).
    uint8_t p[3];
    a.pixel(100, 100, p);
    EXPECT_GT(p[1], 100);
    EXPECT_LT(p[0], 40);
}

TEST(OverlayOnScreen, BarAndLineOverTheSplashScreen) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    rg_test::ScopedCwd cwd(dir.path());
    reset_shared_state();
    mw::MapWindow w;
    QuietRun quiet;
    w.layout.AppPath = dir.path().string();  // no splash image here: the splash screen is white
    w.run.overlay = {};
    rg_test::write_file(dir / "events.txt", "wait-idle\nsleep 100\nwait-idle\nscreenshot kit.png\nclose\n");
    rg_test::ScopedEnv script("RANGEGUARD_KIT_SCRIPT", (dir / "events.txt"));
    {
        kit::FltkKit k;
        kit::set_current(&k);
        w.layout.ThisWin = k.create_window("Rangeguard", 20, 40, 400, 300);
        w.layout.Font = k.load_font("arial.ttf");
        w.layout.DisplayMap = 2;
        w.run.Computing = 1;
        k.cb.window = [&](int, int flag) {
            if (!flag) {
                k.break_main_loop();
                Fl::add_timeout(0.05, [](void*) {}, nullptr);
            }
        };
        k.cb.reshape = [&](int, int wd, int ht) {
            w.layout.windowInfo.width = wd;
            w.layout.windowInfo.height = ht;
            mw::wnd_dim(w);
        };
        k.cb.draw = [&](int id) {
            // The check's stage, then 42 %.
            mw::set_progress(w, -1);
            mw::set_progress(w, 42);
            mw::drawWindowOne(w);
            k.swap_buffers(id);
        };
        k.main_loop();
        k.destroy_window(w.layout.ThisWin);
        w.layout.ThisWin = 0;
        w.layout.Font = 0;
        kit::set_current(nullptr);
    }
    EXPECT_EQ(w.run.overlay.stage + " " + w.run.overlay.percent, "Computing:    42%");
    kit::Image img;
    ASSERT_TRUE(kit::load_image((dir / "kit.png").string(), img));
    ASSERT_EQ(img.width, 400);
    // Row 50 from the bottom, above the line's letters: grey from x 100 (a quarter of the width) to
    // 184 (0.21 of the width further), white elsewhere.
    int grey_from = -1, grey_to = -1;
    for (int x = 0; x < img.width; ++x) {
        uint8_t p[3];
        img.pixel(x, 50, p);
        const bool grey = p[0] > 190 && p[0] < 220 && p[0] == p[1] && p[1] == p[2];
        if (grey) {
            if (grey_from < 0) grey_from = x;
            grey_to = x;
        } else {
            EXPECT_GT(p[0], 245) << "x " << x;
        }
    }
    EXPECT_EQ(grey_from, 100);
    EXPECT_EQ(grey_to, 183);
    // The line in black, centred on the window, within the bar's height.
    int dark_min = img.width, dark_max = -1, dark_top = -1;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t p[3];
            img.pixel(x, y, p);
            if (p[0] < 80 && p[1] < 80 && p[2] < 80) {
                dark_min = std::min(dark_min, x);
                dark_max = std::max(dark_max, x);
                dark_top = std::max(dark_top, y);
            }
        }
    ASSERT_GE(dark_max, 0) << "no text drawn";
    EXPECT_NEAR((dark_min + dark_max) / 2.0, 200.0, 8.0);
    EXPECT_LT(dark_top, 55);
}

}  // namespace
