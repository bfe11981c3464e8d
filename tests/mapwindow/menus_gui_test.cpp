// The menus on a display (Xvfb in the test run): the panel entries picked through the event script
// and through the window's real menu bar with xdotool (also after a resize); checked on the window's
// screenshots.
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "mapwindow/kit/image.hpp"
#include "support/test_support.hpp"
#include "support/xdo.hpp"

namespace {

namespace fs = std::filesystem;

// The window opens 912 x 720 (width and height 0 on a 1280 x 1024 screen); the barogram band is
// 16 + 150 pixels high, so the map panel of both panels is 554 pixels high.
constexpr int kW = 912, kH = 720, kMapTop = 554;

ProcessRequest window_request(const rg_test::TempDir& dir, const std::string& flight) {
    ProcessRequest req;
    req.argv = rg_test::ended_with_test(
        {std::string(RG_BINARY_DIR) + "/mapwindow/rgmapwin", flight, rg_test::data_file("dem/DEMO.DEM").string()});
    req.workdir = dir.path().string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = 60;
    req.env = {{"RANGEGUARD_KIT_SCRIPT", (dir / "events.txt").string()},
               {"RANGEGUARD_DIALOGS", "script"},
               {"RANGEGUARD_DIALOG_SCRIPT", (dir / "answers.txt").string()},
               {"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").string()}};
    return req;
}

// What a screenshot shows of the panels.
struct Panels {
    bool scale_bar = false;        // dark ink in the map panel's bottom-right corner
    int baro_line_row = -1;        // lowest row (from the bottom) crossed by the barogram's long base line
    int top_track_row = -1;        // highest row with track-coloured ink
    int bottom_track_row = -1;     // lowest row with track-coloured ink
    std::vector<int> ink;          // non-white pixels of each row, from the bottom
    int ink_below(int row) const {
        int n = 0;
        for (int y = 0; y < row && y < int(ink.size()); ++y) n += ink[std::size_t(y)];
        return n;
    }
};

Panels look_at(const kit::Image& img) {
    Panels p;
    int dark = 0;
    for (int y = 0; y < 45; ++y)
        for (int x = img.width - 160; x < img.width; ++x) {
            uint8_t c[3];
            if (img.pixel(x, y, c) && c[0] < 60 && c[1] < 60 && c[2] < 60) ++dark;
        }
    p.scale_bar = dark > 50;
    for (int y = 0; y < img.height; ++y) {
        int ink = 0, track = 0;
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            if (!img.pixel(x, y, c)) continue;
            if (c[0] < 245 || c[1] < 245 || c[2] < 245) ++ink;
            if (c[1] > c[2] + 100 && c[0] > c[2] + 60) ++track;
        }
        // No stretch of the track runs level over more than half the window; the barogram's base
        // line does.
        p.ink.push_back(ink);
        if (ink > img.width / 2 && p.baro_line_row < 0) p.baro_line_row = y;
        if (track > 0) {
            if (p.bottom_track_row < 0) p.bottom_track_row = y;
            p.top_track_row = y;
        }
    }
    return p;
}

class MenusGui : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "no display (the test run starts Xvfb)";
        RG_REQUIRE_DATA();
    }
    kit::Image shot(const std::string& name) {
        kit::Image img;
        EXPECT_TRUE(kit::load_image((dir / name).string(), img)) << name;
        EXPECT_EQ(img.width, kW);
        EXPECT_EQ(img.height, kH);
        return img;
    }
    rg_test::TempDir dir;
};

TEST_F(MenusGui, PanelEntriesChangeTheLayout) {
    rg_test::write_file(dir / "events.txt",
                        "wait-idle\nsleep 200\nwait-idle\nscreenshot both.png\n"
                        "menu 302\nwait-idle\nscreenshot map.png\n"
                        "menu 301\nwait-idle\nscreenshot baro.png\n"
                        "menu 301\nwait-idle\nscreenshot baro-again.png\n"
                        "menu 303\nwait-idle\nscreenshot both-again.png\nclose\n");
    rg_test::write_file(dir / "answers.txt", "button 1\n");
    // The flight is checked in the test's folder: its summary is written beside it.
    fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), dir / "DEMO.IGC");
    ProcessResult r = run_process(window_request(dir, (dir / "DEMO.IGC").string()));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;

    const Panels both = look_at(shot("both.png"));
    const Panels map = look_at(shot("map.png"));
    const Panels baro = look_at(shot("baro.png"));
    const Panels baro_again = look_at(shot("baro-again.png"));
    const Panels both_again = look_at(shot("both-again.png"));

    // Both: the barogram's base line in the band above the map panel, the map's scale bar below.
    EXPECT_TRUE(both.scale_bar);
    EXPECT_GE(both.baro_line_row, kMapTop);
    // Map only: no barogram; the map panel takes the whole height, so the track (framed anew for
    // the taller panel) reaches above the former band's lower edge.
    EXPECT_TRUE(map.scale_bar);
    EXPECT_EQ(map.baro_line_row, -1);
    EXPECT_GT(map.top_track_row, kMapTop);
    // Barogram only: no map, no scale bar; the barogram fills the window, its base line far below
    // the band it had.
    EXPECT_FALSE(baro.scale_bar);
    EXPECT_GE(baro.baro_line_row, 0);
    EXPECT_LT(baro.baro_line_row, kMapTop);
    // Nothing of the map below the barogram; only its time labels lie at its foot (pixel rows 5 on).
    EXPECT_EQ(baro.ink_below(baro.baro_line_row - 1) - baro.ink_below(20), 0);
    EXPECT_GT(baro.ink_below(20), 0);
    EXPECT_GT(both.ink_below(kMapTop), 1000);                // where the map was
    // "Barogram" again while checked: the same picture.
    EXPECT_EQ(baro_again.baro_line_row, baro.baro_line_row);
    EXPECT_EQ(baro_again.scale_bar, baro.scale_bar);
    // Back to both.
    EXPECT_TRUE(both_again.scale_bar);
    EXPECT_EQ(both_again.baro_line_row, both.baro_line_row);
}

// --- Through the X server ---------------------------------------------------------------------------

// The window on a flight of its own name (so its title is the test's alone), driven through the X
// server once the flight is loaded (input sent during the load is dropped); the event script then
// waits for the test's "driven" file, takes a screenshot and closes the window.
struct Driven {
    ProcessResult result;
    bool loaded = false;
    bool drove = false;
};

Driven drive_window(const rg_test::TempDir& dir, const std::string& flight, const std::string& answers,
                    const std::function<bool(unsigned long window)>& drive) {
    fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), dir / flight);
    rg_test::write_file(dir / "events.txt",
                        "wait-idle\nscreenshot loaded.png\nwait-file driven\nsleep 300\nwait-idle\n"
                        "screenshot after.png\nclose\n");
    rg_test::write_file(dir / "answers.txt", answers);
    Driven d;
    std::thread window([&] { d.result = run_process(window_request(dir, (dir / flight).string())); });
    const unsigned long win = rg_test::xdo::find_window("^Rangeguard " + flight + "$");
    d.loaded = win && rg_test::wait_until(
                          [&dir] { return fs::exists(dir / "loaded.png") && fs::file_size(dir / "loaded.png") > 0; }, 60, 0.1);
    d.drove = d.loaded && drive(win);
    rg_test::write_file(dir / "driven", "");
    window.join();
    return d;
}

// A real click opens the menu bar's first menu; the keyboard walks to the Display menu's "Map"
// entry (the sixth) and picks it.
TEST_F(MenusGui, ClickOnTheRealMenuBarShowsTheMapOnly) {
    if (const std::string why = rg_test::xdo::unavailable(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;
    const Driven d = drive_window(dir, "MENUCLICK.IGC", "button 1\n", [](unsigned long win) {
        namespace xdo = rg_test::xdo;
        return xdo::focus(win) && xdo::click(win, 15, 12) && xdo::switch_menu("Right") && xdo::switch_menu("Right") &&
               xdo::key({"Down", "Down", "Down", "Down", "Down", "Down"}) && xdo::key({"Return"});
    });
    ASSERT_TRUE(d.loaded) << "the flight was not loaded in time";
    EXPECT_TRUE(d.drove);
    ASSERT_TRUE(d.result.started) << d.result.error;
    EXPECT_FALSE(d.result.timed_out);
    EXPECT_EQ(d.result.exit_status, 0) << d.result.err;
    EXPECT_NE(d.result.out.find("Exit menuselect"), std::string::npos);

    const Panels after = look_at(shot("after.png"));
    EXPECT_TRUE(after.scale_bar);
    EXPECT_EQ(after.baro_line_row, -1) << "the barogram is still shown";
    EXPECT_GT(after.top_track_row, kMapTop);
}

// After the window is resized (as a window manager does), the menu bar is still above the drawing
// area: a click at "File" opens it, and its third entry, "Screenshot", writes the window's new size.
TEST_F(MenusGui, MenuBarStaysAfterAResize) {
    if (const std::string why = rg_test::xdo::unavailable(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;
    const std::string picked = (dir / "picked.png").string();
    const Driven d = drive_window(dir, "MENURESIZE.IGC", "save " + picked + "\nbutton 1\n", [](unsigned long win) {
        namespace xdo = rg_test::xdo;
        return xdo::resize(win, 1000, 800) && xdo::focus(win) && xdo::click(win, 15, 12) &&
               xdo::key({"Down", "Down", "Down"}) && xdo::key({"Return"});
    });
    ASSERT_TRUE(d.loaded) << "the flight was not loaded in time";
    EXPECT_TRUE(d.drove);
    ASSERT_TRUE(d.result.started) << d.result.error;
    EXPECT_FALSE(d.result.timed_out);
    EXPECT_EQ(d.result.exit_status, 0) << d.result.err;
    EXPECT_NE(rg_test::read_file(dir / "dialogs.log").find("DIALOG save"), std::string::npos)
        << "the File menu did not open: " << rg_test::read_file(dir / "dialogs.log");
    // The drawing area is the window less the bar's 25 pixels.
    kit::Image img;
    ASSERT_TRUE(kit::load_image(picked, img)) << d.result.out;
    EXPECT_EQ(img.width, 1000);
    EXPECT_EQ(img.height, 775);
    ASSERT_TRUE(kit::load_image((dir / "after.png").string(), img));
    EXPECT_EQ(img.width, 1000);
    EXPECT_EQ(img.height, 775);
    const Panels after = look_at(img);
    EXPECT_TRUE(after.scale_bar);
    EXPECT_GE(after.baro_line_row, 775 - (16 + 775 / 5));   // the band above the map panel
}

}  // namespace
