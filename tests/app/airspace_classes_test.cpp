// The airspace classes a pilot chooses are the classes checked, now and at the next start: class D
// switched off in the map window's legend, Save setup, and a batch run with the saved settings checks
// the demo's ridge flight without its class-D zone (0.0 % in airspace, 8.3 % with every class).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "mapwindow/kit/font.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// The "% in A.S." column of the batch report's line of `flight` ("" when the run wrote none).
std::string airspace_share(const fs::path& report, const std::string& flight) {
    if (!fs::exists(report)) return {};
    const std::vector<std::string> lines = rg_test::lines_of(rg_test::read_file(report));
    if (lines.empty()) return {};
    const std::vector<std::string> head = rg_test::csv_columns(lines[0]);
    std::size_t col = head.size();
    for (std::size_t i = 0; i < head.size(); ++i)
        if (head[i].find("% in A.S.") != std::string::npos) col = i;
    for (const std::string& l : lines) {
        const std::vector<std::string> c = rg_test::csv_columns(l);
        if (c.size() > col && c.size() > 1 && c[1] == flight) return c[col];
    }
    return {};
}

// A batch run of the ridge flight with the settings file `ini`; the report goes to `report`.
ProcessResult batch(const fs::path& prog, const fs::path& ini, const rg_demo::DemoFiles& files, const fs::path& dir,
                    const fs::path& report) {
    fs::create_directories(dir);
    rg_test::write_file(dir / "answers.txt", "save " + report.string() + "\n");
    ProcessRequest req;
    req.argv = {(prog / "rangeguard").string(), "-B", "-I", ini.string(), files.igc.string()};
    req.workdir = dir.string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = 120;
    req.env = {{"DISPLAY", ""},
               {"LANG", "C"},
               {"LC_ALL", "C"},
               {"WINEPREFIX", files.wine_prefix.string()},
               {"RANGEGUARD_DIALOGS", "script"},
               {"RANGEGUARD_DIALOG_SCRIPT", (dir / "answers.txt").string()}};
    return run_process(req);
}

TEST(AirspaceClasses, LegendChoiceIsSavedAndCheckedAtTheNextStart) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no X display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    const rg_demo::DemoFiles files = rg_test::demo_copy(dir.path() / "demo");
    // A copy of the program with its data files: Save setup writes the settings beside it.
    const fs::path prog = dir.path() / "prog";
    rg_test::copy_window_program(prog);
    // The demo's settings with the map panel alone, so that the legend starts at the window's top.
    std::string text;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files.settings)))
        if (line.rfind("Display_map=", 0) != 0 && !line.empty()) text += line + "\n";
    const fs::path pilot = dir.path() / "pilot.ini";
    rg_test::write_file(pilot, text + "Display_map=2\n");

    // With every class checked, the ridge flight spends 8.3 % of its time in the class-D zone.
    const ProcessResult all = batch(prog, pilot, files, dir.path() / "all", dir.path() / "all.csv");
    ASSERT_TRUE(all.started) << all.error;
    EXPECT_EQ(all.exit_status, 0) << all.err;
    EXPECT_EQ(airspace_share(dir.path() / "all.csv", "behind_the_ridge.igc"), "8.3%") << all.out;

    // The legend's boxes, one per class from A, are the layout's pitch apart (the legend font's
    // height and 10 pixels) below 136 pixels: D is the fourth.
    const int pitch = kit::FontFace::text_height(16) + 10;
    const int y_d = 136 + 3 * pitch + 9;
    rg_test::WindowProgramSettings s = rg_test::demo_program(dir.path() / "window", files, files.igc);
    s.settings_file = pilot;
    const rg_test::WindowProgramRun r = rg_test::run_window_program(
        (prog / "rangeguard").string(), s,
        "wait-idle\nsleep 300\nwait-idle\nclick 0 15 " + std::to_string(y_d) + "\nwait-idle\nmenu 504\nwait-idle\nclose\n",
        "button 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    const fs::path saved = prog / "Rangeguard.ini";
    ASSERT_TRUE(fs::exists(saved)) << r.result.out;
    EXPECT_NE(rg_test::read_file(saved).find("\r\nActive Airspace Classes=A,B,C,E,F,G,P,Q,R,GSEC,GP,CTR,UNC\r\n"),
              std::string::npos)
        << rg_test::read_file(saved);

    // The next start reads the saved selection: the class-D zone is not checked.
    const ProcessResult next = batch(prog, saved, files, dir.path() / "next", dir.path() / "next.csv");
    ASSERT_TRUE(next.started) << next.error;
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_EQ(airspace_share(dir.path() / "next.csv", "behind_the_ridge.igc"), "0.0%") << next.out;
}

}  // namespace
