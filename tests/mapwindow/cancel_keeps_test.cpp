// A cancelled file choice changes nothing in the window: rangeguard on the demo's flight behind the
// ridge, with escape routes, the glider behind the ridge, its reach area and a zoom; then File > Open,
// Setup > Terrain (IGC), Add CUP file and Airspace File, each cancelled. The window must look as it
// did before (screenshots compared), and F5 must check the flight again rather than find none. The
// same for Setup > Load setup and Load sel. LA list: the results stay as they are until a file is
// read. And Setup > Map (IGC) fits the map to the terrain in use, the one the flight was checked on.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/text.hpp"

#include "mapwindow/kit/image.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// The share of pixels that differ by more than a little between two screenshots of one size.
double changed(const kit::Image& a, const kit::Image& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 1.0;
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            uint8_t p[3], q[3];
            a.pixel(x, y, p);
            b.pixel(x, y, q);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++n;
        }
    return double(n) / (double(a.width) * a.height);
}

// Pixels of the track's colours by margin (green, yellow-green) and of an out-of-range stretch (red).
int track_pixels(const kit::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t c[3];
            img.pixel(x, y, c);
            if ((c[0] < 40 && c[1] > 185 && c[1] < 220 && c[2] < 40) || (c[0] > 220 && c[1] < 60 && c[2] < 60)) ++n;
        }
    return n;
}

int count_lines(const std::vector<std::string>& lines, const std::string& part) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// rangeguard on the demo (the flight given, none when empty) driven by `events`, its boxes answered
// by `answers`: a run that started, ended by itself with status 0 and never fell out of step with
// its answers. The boxes it showed come back in `boxes`.
rg_test::WindowProgramRun run_demo(const fs::path& folder, const rg_demo::DemoFiles& demo, const fs::path& flight,
                                   const std::string& events, const std::string& answers, std::string& boxes) {
    rg_test::WindowProgramRun run = rg_test::run_window_program(
        rg_test::rangeguard_exe(), rg_test::demo_program(folder, demo, flight), events, answers);
    boxes = joined(run.dialogs);
    EXPECT_TRUE(run.result.started) << run.result.error;
    EXPECT_FALSE(run.result.timed_out) << boxes;
    EXPECT_EQ(run.result.exit_status, 0) << run.result.err << boxes;
    EXPECT_EQ(boxes.find("SCRIPT ERROR"), std::string::npos) << boxes;
    return run;
}

TEST(CancelKeeps, CancelledFileChoicesLeaveTheWindowAsItWas) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    ASSERT_TRUE(fs::exists(rg_test::rangeguard_exe())) << rg_test::rangeguard_exe();
    rg_test::TempDir dir;
    const rg_demo::DemoFiles demo = rg_test::demo_copy(dir.path() / "demo");
    // The window is 1024 x 768 with the demo's settings: the barogram band on top (170 pixels), the
    // map below. The glider goes behind the ridge (the barogram's low point), the mouse then rests on
    // the map, where the wheel zooms.
    const std::string events =
        "wait-idle\nsleep 300\nwait-idle\n"
        "key d\nwait-idle\n"
        "move 440 60\nwait-idle\n"
        "key t\nwait-idle\n"
        "move 600 450\nwheel +1\nwait-idle\n"
        "screenshot before.png\n"
        "menu 101\nwait-idle\nsleep 200\nwait-idle\n"
        "screenshot after_open.png\n"
        "menu 501\nwait-idle\nmenu 503\nwait-idle\nmenu 507\nwait-idle\n"
        "screenshot after_setup.png\n"
        "syskey F5\nwait-idle\nsleep 200\nwait-idle\n"
        "screenshot after_f5.png\n"
        "close\n";
    // Four choosers cancelled, then the stop question: OK.
    const std::string answers = "cancel\ncancel\ncancel\ncancel\nbutton 1\n";
    std::string boxes;
    const rg_test::WindowProgramRun run = run_demo(dir.path() / "run", demo, demo.igc, events, answers, boxes);
    ASSERT_TRUE(run.result.started && !run.result.timed_out);

    const kit::Image before = run.image("before.png"), after_open = run.image("after_open.png"),
                     after_setup = run.image("after_setup.png"), after_f5 = run.image("after_f5.png");
    ASSERT_GT(before.width, 0);
    // The flight was there, with its reach area computed.
    EXPECT_GT(track_pixels(before), 300);
    EXPECT_NE(run.result.out.find("RchAllocated"), std::string::npos) << "the reach area was computed";
    // Each chooser was shown and cancelled, and each cancel said so.
    EXPECT_EQ(count_lines(run.dialogs, "DIALOG open |"), 4) << boxes;
    EXPECT_EQ(count_lines(run.dialogs, "No file was chosen"), 4) << boxes;
    // The window as it was: the flight, its results, the escape routes, the reach area, the zoom.
    EXPECT_LT(changed(before, after_open), 0.002) << "File > Open cancelled";
    EXPECT_LT(changed(before, after_setup), 0.002) << "Setup choosers cancelled (no stale results)";
    // F5 checks the flight still open.
    EXPECT_EQ(boxes.find("No file opened"), std::string::npos) << boxes;
    EXPECT_EQ(count_lines(rg_test::lines_of(run.result.out), "Recompute AS_Loaded"), 1) << run.result.out;
    EXPECT_GT(track_pixels(after_f5), 300);
}

TEST(CancelKeeps, CancelledSetupAndListLoadsKeepTheResultsUntilAFileIsRead) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    ASSERT_TRUE(fs::exists(rg_test::rangeguard_exe())) << rg_test::rangeguard_exe();
    rg_test::TempDir dir;
    const rg_demo::DemoFiles demo = rg_test::demo_copy(dir.path() / "demo");
    const fs::path list = dir.path() / "fields.txt";
    rg_test::write_file(list, rg_demo::airports()[0].name + "\n");
    // Settings files Load setup cannot use: none of that name, a folder, a file of another program.
    const fs::path missing = dir.path() / "missing.ini", folder = dir.path() / "folder.ini",
                   other = dir.path() / "other.ini", saved = dir.path() / "saved.ini";
    fs::create_directories(folder);
    rg_test::write_file(other, "[Window]\nWidth=800\n");
    const std::string events =
        "wait-idle\nsleep 300\nwait-idle\n"
        "screenshot before.png\n"
        "menu 506\nwait-idle\nmenu 508\nwait-idle\n"
        "screenshot after_cancel.png\n"
        "menu 506\nwait-idle\nmenu 506\nwait-idle\nmenu 506\nwait-idle\n"
        "screenshot after_refused.png\n"
        "menu 505\nwait-idle\n"
        "menu 508\nwait-idle\n"
        "screenshot after_list.png\n"
        "close\n";
    // Load setup and the list cancelled; three files refused (each box of one button answers itself);
    // the setup saved; then the list read; the stop question: OK.
    const std::string answers = "cancel\ncancel\nopen " + missing.string() + "\nopen " + folder.string() + "\nopen " +
                                other.string() + "\nsave " + saved.string() + "\nopen " + list.string() + "\nbutton 1\n";
    std::string boxes;
    const rg_test::WindowProgramRun run = run_demo(dir.path() / "run", demo, demo.igc, events, answers, boxes);
    ASSERT_TRUE(run.result.started && !run.result.timed_out);
    EXPECT_EQ(count_lines(run.dialogs, "DIALOG open |"), 6) << boxes;

    const kit::Image before = run.image("before.png"), after_cancel = run.image("after_cancel.png"),
                     after_refused = run.image("after_refused.png"), after_list = run.image("after_list.png");
    ASSERT_GT(before.width, 0);
    EXPECT_GT(track_pixels(before), 300);
    // Nothing was read: the results as they were, not greyed as stale.
    EXPECT_LT(changed(before, after_cancel), 0.002) << "cancelled loads greyed the results";
    EXPECT_GT(track_pixels(after_cancel), 300);
    // Files that cannot be used: each named in a box with why, and nothing changed: the results, and
    // the outlanding-field files that Save setup writes.
    EXPECT_EQ(count_lines(run.dialogs, "Setup not loaded:"), 3) << boxes;
    EXPECT_EQ(count_lines(run.dialogs, missing.string() + ": the file or its folder does not exist"), 1) << boxes;
    EXPECT_EQ(count_lines(run.dialogs, folder.string() + ": it is a folder, not a file"), 1) << boxes;
    EXPECT_EQ(count_lines(run.dialogs, other.string() + ": no setting recognised in it"), 1) << boxes;
    EXPECT_LT(changed(before, after_refused), 0.002) << "a refused load greyed the results";
    std::vector<std::string> cup_lines;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(saved)))
        if (l.rfind("CupFile=", 0) == 0) cup_lines.push_back(trimmed(l.substr(0, l.find('\r'))));
    EXPECT_EQ(cup_lines, std::vector<std::string>{"CupFile=" + demo.cup.string()}) << boxes;
    // A list read: the field selection changed, the results are stale (grey) until F5.
    EXPECT_LT(track_pixels(after_list), track_pixels(before) / 5) << "a list read left the results as fresh";
}

TEST(CancelKeeps, MapChoiceFitsTheTerrainInUse) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    ASSERT_TRUE(fs::exists(rg_test::rangeguard_exe())) << rg_test::rangeguard_exe();
    rg_test::TempDir dir;
    // The pilot set up as the manual says: no terrain file in the settings (the flight's terrain is
    // found among the landscapes).
    const rg_demo::DemoFiles demo = rg_test::demo_copy(dir.path() / "demo");
    const fs::path map = demo.landscape_dir / (std::string(rg_demo::kLandscape) + ".bmp");
    const fs::path saved = dir.path() / "saved.ini";
    ASSERT_TRUE(fs::exists(map));
    // No flight yet: Map (IGC) has no terrain to fit a map to. Then the flight is opened, and Map
    // (IGC) takes the landscape's own map, which is saved with the setup.
    const std::string events =
        "wait-idle\nsleep 300\nwait-idle\n"
        "menu 502\nwait-idle\n"
        "menu 101\nwait-idle\nsleep 300\nwait-idle\n"
        "menu 502\nwait-idle\n"
        "menu 505\nwait-idle\n"
        "close\n";
    const std::string answers =
        "open " + demo.igc.string() + "\nopen " + map.string() + "\nsave " + saved.string() + "\nbutton 1\n";
    std::string boxes;
    const rg_test::WindowProgramRun run = run_demo(dir.path() / "run", demo, {}, events, answers, boxes);
    ASSERT_TRUE(run.result.started && !run.result.timed_out);
    EXPECT_EQ(boxes.find("cannot be read"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("Size of map"), std::string::npos) << boxes;
    // Before the flight: one box naming the way to choose a terrain, and no chooser.
    ASSERT_GE(run.dialogs.size(), 2u) << boxes;
    EXPECT_NE(run.dialogs[0].find("DIALOG message"), std::string::npos) << boxes;
    EXPECT_NE(run.dialogs[0].find("choose one with Setup > Terrain (IGC)"), std::string::npos) << boxes;
    EXPECT_EQ(count_lines(run.dialogs, "Change map (.bmp)"), 1) << boxes;
    // The chooser opens beside the terrain in use (the folder ends with the system's separator: '\' on
    // Windows, as the folder is written there), and the map it gives is the setup's.
    EXPECT_EQ(count_lines(run.dialogs, "Change map (.bmp) | " + (demo.landscape_dir / "").string()), 1) << boxes;
    std::string map_line;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(saved)))
        if (l.rfind("MapFile=", 0) == 0) map_line = trimmed(l.substr(0, l.find('\r')));
    EXPECT_EQ(map_line, "MapFile=" + map.string()) << boxes;
}

}  // namespace
