// The map layers in the whole program: rangeguard opens the demo's ridge flight (it glides west over
// the ridge, leaves gliding range in the lee and comes back home), driven by an event script; the
// screenshot shows the track in its in-range colours near home and in the out-of-range red west of
// the ridge, at the pixels the view puts the fixes on.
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

struct Rgb {
    int r = 0, g = 0, b = 0;
};
bool track_red(Rgb c) { return c.r > 200 && c.g < 70 && c.b < 70; }
// Green (0, 0.8, 0) and yellow-green (0.7, 0.9, 0.2): the fixes within range.
bool track_in_range(Rgb c) {
    const bool green = c.g > 180 && c.g < 225 && c.r < 60 && c.b < 60;
    const bool yellow_green = c.r > 150 && c.r < 200 && c.g > 205 && c.b > 25 && c.b < 80;
    return green || yellow_green;
}

// Where the view puts the fixes: the flight framed with 5 % margins in the map panel below the
// barogram band (16 pixels of label and a fifth of the window, 150 to 225 pixels).
struct Framing {
    int W = 0, H = 0;
    double width = 0, xa = 0, ya = 0, res = 1;
    int px(double x) const { return int((x - xa) / res); }
    int py(double y) const { return int((y - ya) / res); }
};
Framing framing(const kit::Image& img) {
    Framing f;
    f.W = img.width;
    f.H = img.height - (16 + std::min(225, std::max(150, img.height / 5)));
    f.width = double(rg_demo::kCells) * rg_demo::kCell;
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const auto& q : rg_demo::flight_behind_ridge()) {
        if (q.t % 4 != 0) continue;   // the IGC holds every fourth second
        x0 = std::min(x0, f.width - q.x); x1 = std::max(x1, f.width - q.x);
        y0 = std::min(y0, double(q.y)); y1 = std::max(y1, double(q.y));
    }
    const double dx = x1 - x0, dy = y1 - y0, p = double(f.H) / f.W;
    double xb = 0;
    if (p > dy / dx) {
        f.xa = x0 - 0.05 * dx; xb = x1 + 0.05 * dx; f.ya = y0 - (1.1 * p * dx - dy) / 2;
    } else {
        const double h = (1.1 * dy / p - dx) / 2;
        f.xa = x0 - h; xb = x1 + h; f.ya = y0 - 0.05 * dy;
    }
    f.res = (xb - f.xa) / f.W;
    return f;
}
Rgb pixel(const kit::Image& img, int x, int y) {   // rows counted from the bottom
    uint8_t c[3] = {255, 255, 255};
    img.pixel(x, y, c);
    return Rgb{c[0], c[1], c[2]};
}
// A pixel that the glider's translucent blue turned bluish, whatever the background was (paper,
// the landscape's map or relief, the track).
bool turned_blue(Rgb before, Rgb after) { return after.b > after.g + 20 && before.b <= before.g + 5; }

class LayersRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        if (!fs::exists(rg_test::rangeguard_exe()))
            GTEST_SKIP() << "rangeguard is not built: " << rg_test::rangeguard_exe();
        files_ = rg_test::demo_copy(dir_.path() / "demo");
        // Escape routes hidden (their red would mix with the track's), a safety height that puts the
        // fixes high above their fields in green.
        std::string ini = rg_test::read_file(files_.settings);
        ini += "Show_paths=0\nSafety_height=150\nShow_Reachable_Init=0\n";
        rg_test::write_file(files_.settings, ini);
    }

    // rangeguard on the demo's IGC flight with the events given; the stop question answered OK.
    rg_test::WindowProgramRun run(const std::string& events) {
        return rg_test::run_window_program(
            rg_test::rangeguard_exe(), rg_test::demo_program(dir_.path(), files_, files_.igc), events, "button 1\n");
    }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
};

TEST_F(LayersRun, RidgeFlightRedWestOfTheRidgeInRangeColoursNearHome) {
    const rg_test::WindowProgramRun run_ = run("wait-idle\nsleep 300\nwait-idle\nscreenshot ridge.png\nclose\n");
    const ProcessResult& res = run_.result;
    ASSERT_TRUE(res.started) << res.error;
    ASSERT_FALSE(res.timed_out);
    ASSERT_EQ(res.exit_status, 0) << res.err;
    const kit::Image& img = run_.screenshot;
    ASSERT_GT(img.width, 0) << res.out;

    const Framing fr = framing(img);
    const int W = fr.W, H = fr.H;
    const double width = fr.width;
    auto px = [&](double x) { return fr.px(x); };
    auto py = [&](double y) { return fr.py(y); };
    auto at = [&](int x, int y) { return pixel(img, x, y); };

    // Colour counts and where each colour lies. The flight leaves range on its way out over the lee,
    // west of the ridge top (16 km west of the take-off), and flies home along the same line: the red
    // of the way out shows along the green of the way back, nowhere east of the ridge.
    const int ridge_px = px(width - (rg_demo::flight_behind_ridge().front().x + 16000.0));
    long red = 0, in_range = 0, red_east = 0;
    double red_x = 0, in_x = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Rgb c = at(x, y);
            if (track_red(c)) {
                ++red;
                red_x += x;
                red_east += x > ridge_px + 3;
            }
            if (track_in_range(c)) { ++in_range; in_x += x; }
        }
    ASSERT_GT(red, 50) << "the stretch out of gliding range is drawn red";
    ASSERT_GT(in_range, 300) << "the stretches within range are drawn green or yellow-green";
    EXPECT_EQ(red_east, 0) << "red east of the ridge (pixel x " << ridge_px << ")";
    red_x /= double(red);
    in_x /= double(in_range);
    // A map mirrored east-west would put the red on the right of the in-range stretches.
    EXPECT_LT(red_x, in_x - 40) << "red at x " << red_x << ", in range at x " << in_x;
    // The home airfield (east): its symbol is drawn where the view puts it.
    const auto home = rg_demo::airports()[0];
    bool inked = false;
    for (int j = -3; j <= 3 && !inked; ++j)
        for (int i = -3; i <= 3 && !inked; ++i) {
            const Rgb c = at(px(width - home.x) + i, py(home.y) + j);
            inked = c.r < 200 || c.g < 200 || c.b < 200;
        }
    EXPECT_TRUE(inked);
}

}  // namespace

namespace {

TEST_F(LayersRun, HoveringOverTheTrackPutsTheGliderOnItsFix) {
    // A first run gives the window's size; then the mouse rests on a fix of the way out, east of the
    // ridge (10 km west and 1 km north of the take-off), where no other leg passes.
    rg_test::WindowProgramRun r = run("wait-idle\nsleep 300\nwait-idle\nscreenshot before.png\nclose\n");
    ASSERT_EQ(r.result.exit_status, 0) << r.result.err;
    const kit::Image before = r.screenshot;
    ASSERT_GT(before.width, 0);
    const Framing fr = framing(before);
    rg_demo::Fix target{};
    const auto flight = rg_demo::flight_behind_ridge();
    for (const auto& q : flight)
        if (q.t % 4 == 0 && q.x >= flight.front().x + 10000.0f && std::fabs(q.y - (flight.front().y + 1000.0f)) < 50.0f) {
            target = q;
            break;
        }
    ASSERT_GT(target.t, 0);
    const int gx = fr.px(fr.width - target.x), gy = fr.py(target.y);
    int bluish_before = 0;
    for (int j = -20; j <= 20; ++j)
        for (int i = -20; i <= 20; ++i) {
            const Rgb c = pixel(before, gx + i, gy + j);
            bluish_before += c.b > c.g + 20;
        }
    EXPECT_EQ(bluish_before, 0) << "no glider before the mouse comes";

    r = run("wait-idle\nsleep 300\nwait-idle\nmove " + std::to_string(gx) + " " + std::to_string(before.height - gy) +
            "\nwait-idle\nsleep 100\nwait-idle\nscreenshot hover.png\nclose\n");
    ASSERT_EQ(r.result.exit_status, 0) << r.result.err;
    const kit::Image img = r.screenshot;
    ASSERT_GT(img.width, 0);
    // The glider heads west there: its wings reach north and south of the fix.
    int north = 0, south = 0, far = 0;
    for (int j = -25; j <= 25; ++j)
        for (int i = -25; i <= 25; ++i) {
            if (!turned_blue(pixel(before, gx + i, gy + j), pixel(img, gx + i, gy + j))) continue;
            if (j > 4) ++north;
            if (j < -4) ++south;
        }
    for (int y = 0; y < fr.H; ++y)
        for (int x = 0; x < fr.W; ++x)
            if ((std::abs(x - gx) > 40 || std::abs(y - gy) > 40) && turned_blue(pixel(before, x, y), pixel(img, x, y)))
                ++far;
    EXPECT_GT(north, 5);
    EXPECT_GT(south, 5);
    EXPECT_EQ(far, 0) << "the glider is drawn once, at the fix under the mouse";
}

}  // namespace
