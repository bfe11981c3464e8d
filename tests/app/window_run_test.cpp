// The interactive run of rangeguard: without a display it ends at once with a message and a failure
// status; on a display (Xvfb in the test run) it opens the map window, loads the flight named on the
// command line through the load road and its check, draws it, and ends through the stop question. The
// window is driven by an event script, the dialogs answered by a dialog script, and the drawing checked
// on screenshots at the pixels the view puts the fixes on.
#include <algorithm>
#include <cstdint>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_selection.hpp"
#include "foundation/platform/process.hpp"
#include "mapwindow/kit/image.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

using rg_test::have_display;
using RunResult = rg_test::WindowProgramRun;

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override { files_ = rg_test::demo_copy(dir_.path() / "demo"); }

    // rangeguard with the demo settings and `args`, the events and answers given; `display` empty
    // runs it without a display.
    RunResult run(const std::vector<std::string>& args, const std::string& events, const std::string& answers,
            const char* display) {
        rg_test::WindowProgramSettings settings = rg_test::demo_program(dir_.path(), files_);
        settings.args = args;
        settings.display = display;
        return rg_test::run_window_program(rg_test::rangeguard_exe(), settings, events, answers);
    }
    RunResult run_on_display(const std::vector<std::string>& args, const std::string& events, const std::string& answers) {
        return run(args, events, answers, nullptr);
    }
    fs::path work() const { return dir_.path() / "work"; }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
};

// The window's picture of a flight: where the view puts the fixes of the demo track in a screenshot.
struct Framing {
    int map_w = 0, map_h = 0;
    double xa = 0, ya = 0, res = 1;
};
Framing frame_for(const kit::Image& img, const std::vector<std::pair<double, double>>& pts) {
    Framing f;
    f.map_w = img.width;
    // The barogram band on top: the label height (16 pixels for 12-point text) and a fifth of the
    // window, between 150 and 225 pixels.
    f.map_h = img.height - (16 + std::min(225, std::max(150, img.height / 5)));
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const auto& [x, y] : pts) {
        x0 = std::min(x0, x); x1 = std::max(x1, x);
        y0 = std::min(y0, y); y1 = std::max(y1, y);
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

// The demo track's fixes in the map frame (metres east of the terrain's west edge, north of its south).
std::vector<std::pair<double, double>> demo_track() {
    std::vector<std::pair<double, double>> pts;
    const double width = double(rg_demo::kCells) * rg_demo::kCell;
    for (const auto& f : rg_demo::flight_in_range()) pts.emplace_back(width - f.x, f.y);
    return pts;
}

// The track's colours (by reach margin) when they are saturated; the landscape's map image and the
// relief shading are not (the class box at the left edge is, and is left out where this is used).
bool track_coloured(const uint8_t* c) {
    const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    return hi - lo > 110;
}

// The paper the flight is drawn on: the commonest colour of the map panel (the landscape's map image
// under the demo flights), to within 8 per component.
std::array<int, 3> paper_colour(const kit::Image& img, int map_h) {
    std::map<int, int> n;
    for (int y = 0; y < map_h; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c)) ++n[(c[0] / 8) << 10 | (c[1] / 8) << 5 | (c[2] / 8)];
        }
    int best = 0, key = 0;
    for (const auto& [k, v] : n)
        if (v > best) best = v, key = k;
    return {(key >> 10) * 8 + 4, ((key >> 5) & 31) * 8 + 4, (key & 31) * 8 + 4};
}

bool ink(const uint8_t* c, const std::array<int, 3>& paper) {
    return std::abs(c[0] - paper[0]) + std::abs(c[1] - paper[1]) + std::abs(c[2] - paper[2]) > 90;
}

bool inked_near(const kit::Image& img, int x, int y, const std::array<int, 3>& paper) {
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            uint8_t c[3];
            if (img.pixel(x + i, y + j, c) && ink(c, paper)) return true;
        }
    return false;
}

// Fixes (every 53rd) with ink within 2 pixels, and how many were looked at.
std::pair<int, int> fixes_inked(const kit::Image& img) {
    const auto pts = demo_track();
    const Framing f = frame_for(img, pts);
    const auto paper = paper_colour(img, f.map_h);
    int hit = 0, checked = 0;
    for (std::size_t i = 0; i < pts.size(); i += 53) {
        const int px = int((pts[i].first - f.xa) / f.res), py = int((pts[i].second - f.ya) / f.res);
        if (px < 3 || px >= f.map_w - 3 || py < 3 || py >= f.map_h - 3) continue;
        ++checked;
        hit += inked_near(img, px, py, paper);
    }
    return {hit, checked};
}

int count_pixels(const kit::Image& img, int y_top, bool (*pred)(const uint8_t*)) {
    int n = 0;
    for (int y = 0; y < y_top; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && pred(c)) ++n;
        }
    return n;
}

TEST_F(WindowRun, WithoutADisplayTheRunEndsAtOnceWithAMessage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{files_.track.string()},
                                                 std::vector<std::string>{}}) {
        RunResult r = run(args, "close\n", "", "");
        ASSERT_TRUE(r.result.started) << r.result.error;
        EXPECT_FALSE(r.result.timed_out);
        EXPECT_EQ(r.result.exit_status, kNoDisplayStatus) << r.result.out << r.result.err;
        EXPECT_NE(r.result.err.find("No display (DISPLAY is not set): the map window cannot open."), std::string::npos)
            << r.result.err;
        EXPECT_NE(r.log.find("Use -B to check flights without a window."), std::string::npos) << r.log;
        EXPECT_TRUE(r.dialogs.empty());
        // No flight was read.
        EXPECT_EQ(r.log.find("local_flight.ftr"), std::string::npos) << r.log;
    }
}

TEST_F(WindowRun, MapImageRunStartsTheWindowWithoutADisplay) {
    // The map image of the settings' terrain: the window renders it without opening, so no display
    // is needed.
    const fs::path ini = dir_ / "map.ini";
    std::string text = rg_test::read_file(files_.settings);
    const std::string key = "TrnFile=";
    const std::size_t p = text.find(key);
    ASSERT_NE(p, std::string::npos);
    text.insert(p + key.size(), (files_.landscape_dir / (std::string(rg_demo::kLandscape) + ".trn")).string());
    rg_test::write_file(ini, text);
    files_.settings = ini;
    RunResult r = run({"-map:000000"}, "", "save " + (work() / "map.bmp").string() + "\n", "");
    ASSERT_TRUE(r.result.started) << r.result.error;
    EXPECT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.err.find("No display"), std::string::npos) << r.result.err;
    EXPECT_NE(r.log.find("start graphics"), std::string::npos) << r.log;
    ASSERT_EQ(r.dialogs.size(), 1u);
    EXPECT_NE(r.dialogs[0].find("-> save " + (work() / "map.bmp").string()), std::string::npos) << r.dialogs[0];
}

TEST_F(WindowRun, UnattendedRunWithoutAnEventScriptDoesNotOpenTheWindow) {
    // Dialogs switched off and nothing to drive the window: it would wait for a user for ever.
    fs::create_directories(work());
    ProcessRequest req;
    req.argv = {rg_test::rangeguard_exe(), "-I", files_.settings.string(), files_.track.string()};
    req.workdir = work().string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = 60;
    req.env = {{"DISPLAY", ":999"}, {"RANGEGUARD_DIALOGS", "none"}, {"RANGEGUARD_KIT_SCRIPT", ""},
               {"WINEPREFIX", files_.wine_prefix.string()}, {"LANG", "C"}, {"LC_ALL", "C"}};
    const ProcessResult res = run_process(req);
    ASSERT_TRUE(res.started) << res.error;
    EXPECT_FALSE(res.timed_out);
    EXPECT_EQ(res.exit_status, kNoDisplayStatus) << res.out << res.err;
    EXPECT_NE(res.err.find("Dialogs are switched off (RANGEGUARD_DIALOGS=none) and no event script drives the window"),
              std::string::npos)
        << res.err;
}

class WindowRunOnDisplay : public WindowRun {
protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        WindowRun::SetUp();
    }
};

TEST_F(WindowRunOnDisplay, OpensLoadsTheFlightAndDrawsItsTrack) {
    RunResult r = run_on_display({files_.track.string()},
                           "wait-idle\nsleep 300\nwait-idle\nscreenshot shot.png\nclose\n", "button 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    // The load road ran and the check filled the window's rows.
    EXPECT_NE(r.log.find("\n" + files_.track.string() + "\n"), std::string::npos) << r.log;
    EXPECT_NE(r.result.out.find("wrk rect "), std::string::npos) << r.result.out;
    EXPECT_NE(r.result.out.find("SelDif 1"), std::string::npos);
    EXPECT_NE(r.result.out.find("NTRJ_C, NDEG_C " + std::to_string(rg_demo::flight_in_range().size())),
              std::string::npos);
    ASSERT_EQ(r.dialogs.size(), 1u);
    EXPECT_NE(r.dialogs[0].find("Do you really want to stop ?"), std::string::npos) << r.dialogs[0];

    kit::Image img;
    ASSERT_TRUE(kit::load_image((work() / "shot.png").string(), img));
    const auto [hit, checked] = fixes_inked(img);
    EXPECT_GT(checked, 20);
    EXPECT_EQ(hit, checked) << "track ink at " << hit << " of " << checked << " fixes";
    // The barogram band above the map has its ground (brown) and altitude line drawn.
    const Framing f = frame_for(img, demo_track());
    int brown = 0;
    for (int y = f.map_h; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && c[0] > 90 && c[0] < 160 && c[1] > 30 && c[1] < 80 && c[2] < 40) ++brown;
        }
    EXPECT_GT(brown, 1000);
    // This flight never leaves gliding range: no red stretch in the barogram band.
    int red = 0;
    for (int y = f.map_h; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && c[0] > 200 && c[1] < 90 && c[2] < 90) ++red;
        }
    EXPECT_LT(red, 20);
    // Track colour only where the flight is: well away from the track's box the map panel has none.
    const auto pts = demo_track();
    int far_checked = 0, far_coloured = 0;
    double bx0 = 1e30, bx1 = -1e30, by0 = 1e30, by1 = -1e30;
    for (const auto& [x, y] : pts) {
        bx0 = std::min(bx0, (x - f.xa) / f.res); bx1 = std::max(bx1, (x - f.xa) / f.res);
        by0 = std::min(by0, (y - f.ya) / f.res); by1 = std::max(by1, (y - f.ya) / f.res);
    }
    for (int y = 5; y < f.map_h - 50; y += 7)
        for (int x = 40; x < f.map_w - 200; x += 7) {
            if (x > bx0 - 25 && x < bx1 + 25 && y > by0 - 25 && y < by1 + 25) continue;
            ++far_checked;
            uint8_t c[3];
            if (img.pixel(x, y, c) && track_coloured(c)) ++far_coloured;
        }
    EXPECT_GT(far_checked, 100);
    EXPECT_LT(far_coloured, far_checked / 50) << far_coloured << " of " << far_checked;
    // The map panel is the landscape's map image with the flight's lines on it: hardly any white.
    const int white = count_pixels(img, f.map_h, [](const uint8_t* c) { return c[0] > 245 && c[1] > 245 && c[2] > 245; });
    EXPECT_LT(white, f.map_w * f.map_h / 10);
    const auto paper = paper_colour(img, f.map_h);
    int lines = 0;
    for (int y = 0; y < f.map_h; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && ink(c, paper)) ++lines;
        }
    EXPECT_GT(lines, 500);
    EXPECT_LT(lines, f.map_w * f.map_h / 2);
}

TEST_F(WindowRunOnDisplay, WithoutAFlightTheWindowOpensOnTheSplashScreen) {
    RunResult r = run_on_display({}, "wait-idle\nsleep 300\nwait-idle\nscreenshot empty.png\nclose\n", "button 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    EXPECT_EQ(r.result.out.find("wrk rect "), std::string::npos);  // nothing was loaded
    EXPECT_EQ(r.log.find("----------------------------------------------------"), std::string::npos) << r.log;
    ASSERT_EQ(r.dialogs.size(), 1u);  // no open dialog: only the stop question
    kit::Image img;
    ASSERT_TRUE(kit::load_image((work() / "empty.png").string(), img));
    EXPECT_GT(img.width, 0);
    EXPECT_GT(img.height, 0);
}

TEST_F(WindowRunOnDisplay, CloseAnsweredCancelKeepsTheWindowOkEndsWithStatusZero) {
    RunResult r = run_on_display({files_.track.string()},
                           "wait-idle\nclose\nsleep 200\nwait-idle\nscreenshot after-cancel.png\nclose\n",
                           "button 0\nbutton 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    ASSERT_EQ(r.dialogs.size(), 2u);
    EXPECT_NE(r.dialogs[0].find("-> button 0"), std::string::npos) << r.dialogs[0];
    EXPECT_NE(r.dialogs[1].find("-> button 1"), std::string::npos) << r.dialogs[1];
    // After the Cancel the window went on drawing the loaded flight.
    kit::Image img;
    ASSERT_TRUE(kit::load_image((work() / "after-cancel.png").string(), img));
    const auto [hit, checked] = fixes_inked(img);
    EXPECT_EQ(hit, checked);
    EXPECT_NE(r.result.out.find("Stop requested"), std::string::npos);
}

TEST_F(WindowRunOnDisplay, IgcFlightOverTheLandscapeLoadsToo) {
    RunResult r = run_on_display({files_.igc.string()}, "wait-idle\nsleep 300\nwait-idle\nscreenshot igc.png\nclose\n",
                           "button 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    EXPECT_NE(r.log.find("\n" + files_.igc.string() + "\n"), std::string::npos) << r.log;
    EXPECT_NE(r.result.out.find("wrk rect "), std::string::npos) << r.result.out;
    kit::Image img;
    ASSERT_TRUE(kit::load_image((work() / "igc.png").string(), img));
    // Something besides the paper in the map panel: the track and its escape routes.
    const Framing f = frame_for(img, demo_track());
    const auto paper = paper_colour(img, f.map_h);
    int inked = 0;
    for (int y = 0; y < f.map_h; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && ink(c, paper)) ++inked;
        }
    EXPECT_GT(inked, 500);
    // The flight leaves gliding range once, behind the ridge: that stretch of the altitude line in the
    // barogram band is drawn in red (on the map the way home covers the way out).
    int red = 0;
    for (int y = f.map_h; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && c[0] > 200 && c[1] < 90 && c[2] < 90) ++red;
        }
    EXPECT_GT(red, 100);
}

TEST_F(WindowRunOnDisplay, FlightOpenedFromTheMenuReComputedWithF5AndTheAddCupEntry) {
    // Opened without a flight: File > Open picks the track, F5 checks it again, Setup > Add CUP file
    // offers the CUP file already in the settings (refused), then the window is closed.
    RunResult r = run_on_display({},
                                 "wait-idle\nmenu 101\nsleep 200\nwait-idle\nscreenshot opened.png\n"
                                 "syskey F5\nsleep 200\nwait-idle\nscreenshot recomputed.png\n"
                                 "menu 503\nwait-idle\nclose\n",
                                 "open " + files_.track.string() + "\nopen " + files_.cup.string() + "\nbutton 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    std::string d;
    for (const auto& line : r.dialogs) d += line + "\n";
    EXPECT_NE(d.find("DIALOG open | Rangeguard : Open flight track |"), std::string::npos) << d;
    EXPECT_NE(d.find("DIALOG open | Rangeguard: Add a cup file | " + files_.cup.parent_path().string() + "/ [*.cup]"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("| " + files_.cup.string() + "File already stored |"), std::string::npos) << d;
    EXPECT_NE(r.result.out.find("Recompute AS_Loaded"), std::string::npos);
    for (const char* shot : {"opened.png", "recomputed.png"}) {
        SCOPED_TRACE(shot);
        kit::Image img;
        ASSERT_TRUE(kit::load_image((work() / shot).string(), img));
        const auto [hit, checked] = fixes_inked(img);
        EXPECT_GT(checked, 20);
        EXPECT_EQ(hit, checked);
    }
}

}  // namespace
