// The escape route picked with a right click and its profile, in the program itself (Xvfb in the
// test run): rangeguard on the demo's flight behind the ridge (1024 x 768: the barogram band on top,
// 170 pixels, the map below it), its escape routes shown. Two routes are picked in turn: one from a
// fix on the way out that runs home along the flight's track, and one from behind the ridge that
// the check cut where it met the ridge's slope. The blue cross must mark the route's end (its field,
// or where it meets the ground) rather than the click; the picked route must lie over the track;
// the profile must show the ridge whole. A way traced through a reach area must keep its arrival
// height's text beside its mark.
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

bool track_green(const uint8_t* c) { return c[0] < 40 && c[1] > 185 && c[1] < 220 && c[2] < 40; }
bool magenta(const uint8_t* c) { return c[0] > 140 && c[2] > 140 && c[1] < 120; }
bool pure_blue(const uint8_t* c) { return c[0] < 50 && c[1] < 50 && c[2] > 200; }
bool brown(const uint8_t* c) { return std::abs(c[0] - 128) < 14 && std::abs(c[1] - 51) < 14 && c[2] < 14; }
bool orange(const uint8_t* c) { return c[0] > 230 && c[1] > 100 && c[1] < 160 && c[2] < 40; }
bool ink(const uint8_t* c) { return c[0] + c[1] + c[2] < 300; }

struct Pt {
    double x = 0, y = 0;   // pixels from the top left, as the events give them
};

// The pixels that meet `now` in `after` but not in `before` (both of one size), top-left based.
template <class Pred>
std::vector<Pt> appeared(const kit::Image& before, const kit::Image& after, Pred now) {
    std::vector<Pt> out;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            uint8_t a[3], b[3];
            if (after.pixel(x, y, b) && now(b) && !(before.pixel(x, y, a) && now(a)))
                out.push_back({double(x), double(after.height - 1 - y)});
        }
    return out;
}

Pt centre(const std::vector<Pt>& pts) {
    Pt c;
    for (const Pt& p : pts) c.x += p.x, c.y += p.y;
    if (!pts.empty()) c.x /= double(pts.size()), c.y /= double(pts.size());
    return c;
}

double dist(const Pt& a, const Pt& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The two ends of a line of pixels: its extreme points along its main direction.
std::pair<Pt, Pt> ends(const std::vector<Pt>& pts) {
    const Pt c = centre(pts);
    double sxx = 0, syy = 0, sxy = 0;
    for (const Pt& p : pts) {
        sxx += (p.x - c.x) * (p.x - c.x);
        syy += (p.y - c.y) * (p.y - c.y);
        sxy += (p.x - c.x) * (p.y - c.y);
    }
    const double a = 0.5 * std::atan2(2 * sxy, sxx - syy);
    const double ux = std::cos(a), uy = std::sin(a);
    auto along = [&](const Pt& p) { return (p.x - c.x) * ux + (p.y - c.y) * uy; };
    const auto [lo, hi] =
        std::minmax_element(pts.begin(), pts.end(), [&](const Pt& p, const Pt& q) { return along(p) < along(q); });
    return {*lo, *hi};
}

class PickedRouteRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        ASSERT_TRUE(fs::exists(rg_test::rangeguard_exe())) << rg_test::rangeguard_exe();
        demo_ = rg_test::demo_copy(dir_.path() / "demo");
    }
    // rangeguard on the flight behind the ridge with its escape routes shown, driven by `events`
    // after the load; the stop question answered OK.
    rg_test::WindowProgramRun run(const std::string& events, const fs::path& settings = {}) {
        rg_test::WindowProgramSettings s = rg_test::demo_program(dir_.path() / "run", demo_, demo_.igc);
        if (!settings.empty()) s.settings_file = settings;
        rg_test::WindowProgramRun r = rg_test::run_window_program(
            rg_test::rangeguard_exe(), s, "wait-idle\nsleep 300\nwait-idle\n" + events + "close\n", "button 1\n");
        EXPECT_TRUE(r.result.started) << r.result.error;
        EXPECT_FALSE(r.result.timed_out);
        EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
        return r;
    }
    // The two picks: the route home along the track's way back (click at 600, 424), then, after a
    // right click that drops it, the route cut at the ridge (click at 372, 362).
    rg_test::WindowProgramRun two_picks() {
        return run("key d\nwait-idle\nscreenshot routes.png\n"
                   "click 2 600 424\nwait-idle\nscreenshot home.png\n"
                   "click 2 600 700\nwait-idle\n"
                   "click 2 372 362\nwait-idle\nscreenshot ridge.png\n");
    }
    rg_test::TempDir dir_;
    rg_demo::DemoFiles demo_;
};

TEST_F(PickedRouteRun, TheCrossMarksTheRoutesEndNotTheClick) {
    const rg_test::WindowProgramRun r = two_picks();
    const kit::Image routes = r.image("routes.png"), home = r.image("home.png"), ridge = r.image("ridge.png");
    ASSERT_GT(routes.width, 0);
    ASSERT_EQ(home.width, routes.width);
    ASSERT_EQ(ridge.width, routes.width);
    struct Case {
        const char* name;
        const kit::Image* shot;
        Pt click;
    } cases[] = {{"the route home, which reaches its field", &home, {600, 424}},
                 {"the route cut where it met the ridge", &ridge, {372, 362}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map only (the profile panel lies at the bottom left).
        auto on_map = [](const std::vector<Pt>& pts) {
            std::vector<Pt> out;
            for (const Pt& p : pts)
                if (p.y > 172 && !(p.x < 560 && p.y > 610)) out.push_back(p);
            return out;
        };
        const std::vector<Pt> route = on_map(appeared(routes, *c.shot, magenta));
        const std::vector<Pt> cross = on_map(appeared(routes, *c.shot, pure_blue));
        ASSERT_GT(route.size(), 60u) << "no route picked";
        ASSERT_GT(cross.size(), 10u) << "no cross";
        const Pt at = centre(cross);
        const auto [a, b] = ends(route);
        EXPECT_GT(dist(at, c.click), 20) << "the cross at the click (" << at.x << ", " << at.y << ")";
        EXPECT_LT(std::min(dist(at, a), dist(at, b)), 10)
            << "the cross (" << at.x << ", " << at.y << ") at neither end of the route: (" << a.x << ", " << a.y
            << ") (" << b.x << ", " << b.y << ")";
    }
}

TEST_F(PickedRouteRun, ThePickedRouteLiesOverTheTrack) {
    const rg_test::WindowProgramRun r = two_picks();
    const kit::Image routes = r.image("routes.png"), home = r.image("home.png");
    ASSERT_GT(routes.width, 0);
    ASSERT_EQ(home.width, routes.width);
    // Where the track was drawn before the pick, the route home now shows over it (under it, only
    // the rims of its dashes showed: some 60 pixels).
    int covered = 0, track = 0;
    for (int y = 0; y < home.height; ++y)
        for (int x = 0; x < home.width; ++x) {
            uint8_t a[3], b[3];
            if (!routes.pixel(x, y, a) || !track_green(a)) continue;
            ++track;
            if (home.pixel(x, y, b) && magenta(b)) ++covered;
        }
    ASSERT_GT(track, 1000);
    EXPECT_GT(covered, 250) << "the picked route is hidden under the track";
}

TEST_F(PickedRouteRun, TheProfileShowsTheRidgeWhole) {
    const rg_test::WindowProgramRun r = two_picks();
    const kit::Image img = r.image("ridge.png");
    ASSERT_GT(img.width, 555);
    // The panel: 555 x 150 at the bottom left (rows counted from the bottom). The top row of the
    // terrain's fill in each column: brown with 8 brown rows under it (the clearance line, of the
    // same colour, is thinner).
    std::vector<int> tops;
    for (int x = 0; x < 555; ++x) {
        int top = -1, run = 0;
        for (int y = 0; y < 150; ++y) {
            uint8_t c[3];
            run = img.pixel(x, y, c) && brown(c) ? run + 1 : 0;
            if (run >= 8) top = y;
        }
        tops.push_back(top);
    }
    const int peak = *std::max_element(tops.begin(), tops.end());
    ASSERT_GT(peak, 40) << "no terrain in the panel";
    // The ridge comes to its rounded top: some 17 columns within 2 rows of it, not a stretch cut
    // flat (some 37).
    const auto near_top = std::count_if(tops.begin(), tops.end(), [peak](int t) { return t >= peak - 2; });
    EXPECT_LE(near_top, 25) << near_top << " columns at the terrain's top row " << peak;
}

TEST_F(PickedRouteRun, AWayThroughTheReachAreaKeepsItsArrivalTextBesideItsMark) {
    // The glider low behind the ridge (the barogram's low point), its reach area (t), and a way
    // traced to a point in it south-west of the glider, which arrives between the two safety heights.
    const rg_test::WindowProgramRun r =
        run("wheel -1\nwheel -1\nwheel -1\nmove 460 100\nwait-idle\nkey t\nwait-idle\n"
            "click 0 100 600\nwait-idle\nscreenshot way.png\n");
    const kit::Image img = r.image("way.png");
    ASSERT_GT(img.width, 555);
    // The plot's right frame line (rows from the bottom): the rightmost column of the panel with a
    // long grey line; the arrival mark: the route's orange arrowhead right of it.
    auto grey = [](const uint8_t* c) { return c[0] > 118 && c[0] < 138 && c[0] == c[1] && c[1] == c[2]; };
    int frame_x = -1;
    for (int x = 554; x > 300 && frame_x < 0; --x) {
        int n = 0;
        for (int y = 0; y < 150; ++y) {
            uint8_t c[3];
            n += img.pixel(x, y, c) && grey(c);
        }
        if (n >= 20) frame_x = x;
    }
    ASSERT_GT(frame_x, 0) << "no right frame line";
    int mark_x = -1;
    std::vector<int> mark_rows;
    for (int x = frame_x + 1; x < frame_x + 9 && mark_x < 0; ++x)
        for (int y = 0; y < 150; ++y) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && orange(c)) mark_x = x;
        }
    ASSERT_GT(mark_x, 0) << "no arrival mark";
    for (int y = 0; y < 150; ++y) {
        uint8_t c[3];
        if (img.pixel(mark_x + 1, y, c) && orange(c)) mark_rows.push_back(y);
    }
    ASSERT_FALSE(mark_rows.empty());
    const double mark_y = 0.5 * (mark_rows.front() + mark_rows.back());
    // The texts right of the marks, as bands of rows holding ink; the one nearest the mark.
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < 150; ++y) {
        bool any = false;
        for (int x = mark_x + 10; x < mark_x + 90 && !any; ++x) {
            uint8_t c[3];
            any = img.pixel(x, y, c) && ink(c);
        }
        if (!any) continue;
        if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
        else bands.push_back({y, y});
    }
    ASSERT_GE(bands.size(), 3u) << "the three heights' texts";
    double nearest = 1e9;
    for (const auto& b : bands) nearest = std::min(nearest, std::abs(0.5 * (b.first + b.second) - mark_y));
    EXPECT_LE(nearest, 4) << "no text level with the arrival mark at row " << mark_y;
}

}  // namespace
