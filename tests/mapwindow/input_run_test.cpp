// Keys and mouse in the whole program: rangeguard on the generated demo flight, driven by an event
// script (the escape-path key, the wheel, a left drag, right clicks on an escape route), checked on
// its screenshots by colour counts and by the place of the airspace square.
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

bool red(const uint8_t* c) { return c[0] > 200 && c[1] < 90 && c[2] < 90; }
bool magenta(const uint8_t* c) { return c[0] > 180 && c[2] > 180 && c[1] < 90; }
bool blue(const uint8_t* c) { return c[2] > 180 && c[0] < 90 && c[1] < 90; }
bool yellow(const uint8_t* c) { return c[0] > 200 && c[1] > 200 && c[2] < 80; }

// Rows of the map panel, counted from the bottom: below the barogram band (16-pixel labels and a
// fifth of the window, 150 to 225 pixels).
int map_rows(const kit::Image& img) { return img.height - (16 + std::min(225, std::max(150, img.height / 5))); }

// The class boxes and the airspace legend take the map panel's left 30 pixels.
constexpr int kLegendWidth = 35;

int count(const kit::Image& img, bool (*pred)(const uint8_t*)) {
    int n = 0;
    for (int y = 0; y < map_rows(img); ++y)
        for (int x = kLegendWidth; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && pred(c)) ++n;
        }
    return n;
}

// Left and right edge of the blue ink in the left half of the map panel, right of the legend (the
// airspace square).
std::pair<int, int> blue_span(const kit::Image& img) {
    int x0 = img.width, x1 = -1;
    for (int y = 0; y < map_rows(img); ++y)
        for (int x = kLegendWidth; x < img.width / 2; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && blue(c)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
        }
    return {x0, x1};
}

class InputRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        files_ = rg_test::demo_copy(dir_.path() / "demo");
    }
    // rangeguard on the demo IGC flight with the events given; the stop question answered OK.
    rg_test::WindowProgramRun run(const std::string& events) {
        rg_test::WindowProgramRun r = rg_test::run_window_program(
            rg_test::rangeguard_exe(), rg_test::demo_program(dir_.path(), files_, files_.igc), events, "button 1\n");
        EXPECT_TRUE(r.result.started) << r.result.error;
        EXPECT_FALSE(r.result.timed_out);
        EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
        last_ = r.work;
        return r;
    }
    kit::Image shot(const std::string& name) {
        kit::Image img;
        EXPECT_TRUE(kit::load_image((last_ / name).string(), img)) << name;
        return img;
    }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
    fs::path last_;
};

TEST_F(InputRun, EscapeKeyWheelAndDragOnTheDemoFlight) {
    // The window's size comes from the demo settings; the first screenshot tells it.
    run("wait-idle\nsleep 300\nwait-idle\nscreenshot s0.png\nclose\n");
    kit::Image s0 = shot("s0.png");
    ASSERT_GT(s0.width, 0);
    const int cx = s0.width / 2, cy = s0.height - map_rows(s0) / 2;   // centre of the map panel (from the top)
    const std::string c = std::to_string(cx) + " " + std::to_string(cy);
    run("wait-idle\nsleep 300\nwait-idle\nscreenshot s0.png\n"
        "key d\nwait-idle\nscreenshot s1.png\n"
        "key d\nwait-idle\nscreenshot s2.png\n"
        "move " +
        c +
        "\nwheel +1\nwait-idle\nscreenshot s3.png\n"
        "drag 0 " +
        c + " " + std::to_string(cx + 60) + " " + std::to_string(cy) + "\nwait-idle\nscreenshot s4.png\nclose\n");
    s0 = shot("s0.png");
    const kit::Image s1 = shot("s1.png"), s2 = shot("s2.png"), s3 = shot("s3.png"), s4 = shot("s4.png");
    // The escape routes (red where they miss their field) flip with "d", shown or hidden as the
    // settings start them, and come back as they were with a second "d". The track's own red
    // stretch (out of range) stays.
    const int red0 = count(s0, red), red1 = count(s1, red), red2 = count(s2, red);
    EXPECT_GT(std::abs(red1 - red0), 1000) << red0 << " " << red1;
    EXPECT_GT(std::min(red0, red1), 50);
    EXPECT_NEAR(red2, red0, std::max(red0, red1) / 20);
    // One wheel step forward: the airspace square grows by 1.111 about the view's centre.
    const auto [a0, a1] = blue_span(s2);
    const auto [b0, b1] = blue_span(s3);
    ASSERT_GT(a1 - a0, 100);
    EXPECT_NEAR(double(b1 - b0) / double(a1 - a0), 1.1111, 0.02);
    EXPECT_NEAR(double(cx - b0), double(cx - a0) * 1.1111, 3.0);
    // A left drag: its first event only records, the second moves the map with the mouse (the script
    // drags through the midpoint, so the map moves 30 pixels right).
    const auto [d0, d1] = blue_span(s4);
    EXPECT_NEAR(d0 - b0, 30, 2);
    EXPECT_NEAR(d1 - b1, 30, 2);
}

TEST_F(InputRun, RightClickOnAnEscapeRouteSelectsItAndAgainDeselects) {
    // The escape routes shown: "d" once when the settings start them hidden.
    run("wait-idle\nsleep 300\nwait-idle\nscreenshot h0.png\nkey d\nwait-idle\nscreenshot h1.png\nclose\n");
    const bool hidden = count(shot("h0.png"), red) < count(shot("h1.png"), red);
    const std::string show = hidden ? "key d\nwait-idle\n" : "";
    const kit::Image s0 = shot(hidden ? "h1.png" : "h0.png");
    ASSERT_GT(s0.width, 0);
    EXPECT_EQ(count(s0, magenta), 0);
    // A red escape-route pixel with red ink around it along its line and nothing blue nearby.
    int px = -1, py = -1;
    for (int y = 10; y < map_rows(s0) - 10 && px < 0; ++y)
        for (int x = kLegendWidth + 10; x < s0.width - 10 && px < 0; ++x) {
            uint8_t c[3];
            if (!s0.pixel(x, y, c) || !red(c)) continue;
            int reds = 0, blues = 0;
            for (int j = -8; j <= 8; ++j)
                for (int i = -8; i <= 8; ++i) {
                    uint8_t q[3];
                    if (!s0.pixel(x + i, y + j, q)) continue;
                    reds += red(q);
                    blues += blue(q);
                }
            if (reds >= 6 && blues == 0) {
                px = x;
                py = y;
            }
        }
    ASSERT_GE(px, 0) << "no escape route drawn";
    const std::string at = std::to_string(px) + " " + std::to_string(s0.height - 1 - py);
    run("wait-idle\nsleep 300\nwait-idle\n" + show + "click 2 " + at + "\nwait-idle\nscreenshot m1.png\nclick 2 " + at +
        "\nwait-idle\nscreenshot m2.png\nclose\n");
    // The selected route is drawn magenta and wide; the second right click takes the selection away.
    EXPECT_GT(count(shot("m1.png"), magenta), 100);
    EXPECT_EQ(count(shot("m2.png"), magenta), 0);
}

TEST_F(InputRun, ManualRouteDrawnFromTheBarogramFixAndDiscarded) {
    run("wait-idle\nsleep 300\nwait-idle\nscreenshot r0.png\nclose\n");
    const kit::Image r0 = shot("r0.png");
    ASSERT_GT(r0.width, 0);
    // The mouse over the middle of the barogram selects a fix; "m" starts the route there, its second
    // point follows the mouse into the map and a left click fixes it; a right click discards it.
    const int band_y = (r0.height - map_rows(r0)) / 2;
    const int tx = r0.width / 2, ty = r0.height - map_rows(r0) / 4;
    const std::string events = "wait-idle\nsleep 300\nwait-idle\nmove " + std::to_string(r0.width / 2) + " " +
                               std::to_string(band_y) + "\nkey m\nmove " + std::to_string(tx) + " " +
                               std::to_string(ty) + "\nclick 0 " + std::to_string(tx) + " " + std::to_string(ty) +
                               "\nwait-idle\nscreenshot r1.png\nclick 2 " + std::to_string(tx) + " " +
                               std::to_string(ty) + "\nwait-idle\nscreenshot r2.png\nclose\n";
    run(events);
    const int y0 = count(r0, yellow), y1 = count(shot("r1.png"), yellow), y2 = count(shot("r2.png"), yellow);
    EXPECT_GT(y1, y0 + 100) << y0;
    EXPECT_LT(y2, y0 + 20) << y1;
    // The route's end lies where the mouse clicked: yellow ink around it.
    const kit::Image r1 = shot("r1.png");
    int near_end = 0;
    for (int j = -8; j <= 8; ++j)
        for (int i = -8; i <= 8; ++i) {
            uint8_t c[3];
            if (r1.pixel(tx + i, r1.height - 1 - ty + j, c) && yellow(c)) ++near_end;
        }
    EXPECT_GT(near_end, 5);
}

}  // namespace
