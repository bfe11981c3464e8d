// The progress overlay's texts and bar, and the splash screen drawn by the window on a display
// (Xvfb in the test run): the splash image centred, upright, in the window's screenshot.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "mapwindow/kit/image.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ProgressOverlay, TextsAndBarFollowTheProgressValues) {
    struct Step {
        int progress;
        bool french;
        const char* line;
        int bar;
    } steps[] = {
        {42, false, "Computing...   42%", 42},          // before any stage code
        {-1, false, "Computing:  ", 0},                 // the stage alone, then one blank
        {42, false, "Computing:    42%", 42},
        {100, false, "Computing:   100%", 100},
        {-4, false, "Relief shading ", 0},              // a stage after a percentage
        {-50, false, "Relief shading ", 0},             // an unknown code changes no text
        {-100, false, "500 m pass 0 ", 100},            // the reach pass text over a full bar
        {7, false, "500 m pass 0    7%", 7},
        {-5, true, "T\xE9l\xE9" "chargement en cours, veuillez patienter ", 0},
        {-6, true, "Pr\xE9-calcul de l'Espace A\xE9rien ", 0},
        {-2, false, "Topography computing ", 0},
        {-3, true, "Lecture des fichiers ", 0},
    };
    mw::OverlayTexts t;
    for (const Step& s : steps) {
        int bar = -1;
        EXPECT_EQ(mw::overlay_line(t, s.progress, s.french, "500 m pass 0", bar), s.line) << s.progress;
        EXPECT_EQ(bar, s.bar) << s.progress;
    }
}

TEST(ProgressOverlay, BarCoversTheMiddleHalfAtFullProgress) {
    struct Case {
        int w, p, x1, x2;
    } cases[] = {{800, 42, 200, 368}, {800, 100, 200, 600}, {913, 100, 228, 684}, {800, 0, 200, 200}, {800, 150, 200, 600}};
    for (const Case& c : cases) {
        const mw::OverlayBar b = mw::overlay_bar(c.w, c.p);
        EXPECT_EQ(b.x1, c.x1) << c.w << " " << c.p;
        EXPECT_EQ(b.x2, c.x2) << c.w << " " << c.p;
    }
}

class SplashOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        exe = rg_test::rgmapwin_exe();
        if (!fs::exists(exe.parent_path() / "Splash_EN.bmp")) GTEST_SKIP() << "the splash images were not built";
    }
    fs::path exe;
    rg_test::TempDir dir;
};

TEST_F(SplashOnScreen, SplashImageIsCentredAndUpright) {
    // No flight can be read: the window stays on its splash screen.
    rg_test::WindowProgramSettings settings;
    settings.folder = dir.path();
    settings.args = {(dir / "none.igc").string(), (dir / "none.dem").string()};
    settings.timeout_s = 60;
    const rg_test::WindowProgramRun run = rg_test::run_window_program(
        exe.string(), settings, "wait-idle\nsleep 200\nwait-idle\nscreenshot shot.png\nclose\n", "button 1\n");
    const ProcessResult& res = run.result;
    ASSERT_TRUE(res.started) << res.error;
    EXPECT_FALSE(res.timed_out);
    EXPECT_EQ(res.exit_status, 0) << res.err;
    EXPECT_NE(res.out.find("Splash screen : "), std::string::npos) << res.out;
    // 912 x 720 window, 600 x 360 image: x 156..756, y 180..540 from the bottom.
    EXPECT_NE(res.out.find("draw_splash X 600 156 756 Y 360 180 540"), std::string::npos) << res.out;

    const kit::Image& img = run.screenshot;
    ASSERT_EQ(img.width, 912);
    ASSERT_EQ(img.height, 720);
    auto px = [&](int x, int y) {
        uint8_t p[3] = {0, 0, 0};
        img.pixel(x, y, p);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        return std::abs(a[0] - b[0]) <= 12 && std::abs(a[1] - b[1]) <= 12 && std::abs(a[2] - b[2]) <= 12;
    };
    const std::array<int, 3> band_top{13, 26, 102}, band_bottom{26, 140, 38}, white{255, 255, 255};
    // The dark blue band along the image's top edge is at the top (rows counted from the bottom).
    EXPECT_TRUE(near(px(456, 535), band_top)) << px(456, 535)[0] << " " << px(456, 535)[1] << " " << px(456, 535)[2];
    EXPECT_TRUE(near(px(160, 535), band_top));
    EXPECT_TRUE(near(px(456, 185), band_bottom)) << px(456, 185)[0] << " " << px(456, 185)[1] << " " << px(456, 185)[2];
    // Just outside the image: the white window.
    EXPECT_TRUE(near(px(150, 535), white));
    EXPECT_TRUE(near(px(456, 545), white));
    EXPECT_TRUE(near(px(456, 175), white));
    EXPECT_TRUE(near(px(762, 300), white));
    // The sky inside: blue dominates.
    const auto sky = px(300, 500);
    EXPECT_GT(sky[2], sky[0] + 40);
}

}  // namespace
