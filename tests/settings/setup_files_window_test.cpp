// The Setup and Help entries of the whole program: rangeguard on the demo track under the X server,
// driven by an event script. The selected fields are saved as a landing-area list, a one-field list is
// loaded, the setup is saved under a chosen name (and carries that list), and F1 starts the desktop
// viewer on the manual that lies beside the program.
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

// Pixels of a colour (each channel within 3) on the map: right of the class and airspace legends at the
// left edge (40 px) and below the barogram at the top (175 px).
int count_colour(const kit::Image& img, int r, int g, int b) {
    int n = 0;
    uint8_t c[3];
    for (int y = 0; y < img.height - 175; ++y)
        for (int x = 40; x < img.width; ++x)
            if (img.pixel(x, y, c) && std::abs(c[0] - r) <= 3 && std::abs(c[1] - g) <= 3 && std::abs(c[2] - b) <= 3) ++n;
    return n;
}
// The fill of a selected airfield (class 0, light green: the demo's airfield, in the middle of the
// view) and of a field left out of the check (dark grey; stale results are drawn in a lighter grey).
int selected_fill(const kit::Image& img) { return count_colour(img, 127, 255, 127); }
int deselected_fill(const kit::Image& img) { return count_colour(img, 102, 102, 102); }

TEST(SetupFilesWindow, ListsSetupAndManualFromTheMenusAndKeys) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no X display for the map window";
    const fs::path exe = rg_test::rangeguard_exe();
    const fs::path manual = exe.parent_path() / "Manual" / "Rangeguard_EN.html";
    if (!fs::exists(exe) || !fs::exists(manual)) GTEST_SKIP() << "rangeguard and its manual are not built";

    rg_test::TempDir dir;
    const rg_demo::DemoFiles files = rg_test::demo_copy(dir.path() / "demo");
    fs::create_directories(dir / "bin");
    const std::string record = (dir / "viewer.txt").string();
    rg_test::write_file(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n");
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);

    // The list loaded names no field of the demo: every field leaves the check.
    rg_test::write_file(dir / "one.txt", "Nothing of that name\n");
    rg_test::WindowProgramSettings settings = rg_test::demo_program(dir.path(), files, files.track);
    const char* path = std::getenv("PATH");
    settings.env.push_back({"PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")});
    const rg_test::WindowProgramRun run =
        rg_test::run_window_program(exe.string(), settings,
                                    "wait-idle\nsleep 300\nwait-idle\nscreenshot before.png\n"
                                    "menu 509\nwait-idle\n"
                                    "menu 508\nsleep 200\nwait-idle\nscreenshot after.png\n"
                                    "menu 505\nwait-idle\n"
                                    "syskey F1\nsleep 500\nwait-idle\nclose\n",
                                    "save " + (dir / "all").string() + "\nopen " + (dir / "one.txt").string() +
                                        "\nsave " + (dir / "mysetup").string() + "\nbutton 1\n");
    const ProcessResult& res = run.result;
    std::string dialogs;
    for (const std::string& line : run.dialogs) dialogs += line + "\n";
    ASSERT_TRUE(res.started) << res.error;
    EXPECT_FALSE(res.timed_out) << dialogs;

    // "Save sel. LA list": every field of the demo is selected at the start, one name a line.
    ASSERT_TRUE(fs::exists(dir / "all.txt")) << dialogs << res.out.substr(res.out.size() > 3000 ? res.out.size() - 3000 : 0);
    const std::vector<std::string> saved = rg_test::lines_of(rg_test::read_file(dir / "all.txt"));
    EXPECT_GE(saved.size(), 2u);
    for (const std::string& name : saved) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name.back(), ' ');
    }
    EXPECT_NE(dialogs.find("Rangeguard: LA list"), std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find("Rangeguard: Load LA list"), std::string::npos) << dialogs;

    // The loaded list greyed the airfield on the map.
    const kit::Image before = run.image("before.png"), after = run.image("after.png");
    ASSERT_GT(before.width, 0);
    ASSERT_GT(after.width, 0);
    EXPECT_GT(selected_fill(before), 50);
    EXPECT_LT(selected_fill(after), selected_fill(before) / 10);
    EXPECT_GT(deselected_fill(after), deselected_fill(before) + 50);

    // "Save setup as ...": mysetup.ini, with the loaded list as its LA_select, and the "saved" box.
    ASSERT_TRUE(fs::exists(dir / "mysetup.ini")) << dialogs;
    const std::string ini = rg_test::read_file(dir / "mysetup.ini");
    EXPECT_NE(ini.find("LA_select=" + (dir / "one.txt").string()), std::string::npos) << ini;
    EXPECT_NE(dialogs.find((dir / "mysetup.ini").string() + " saved"), std::string::npos) << dialogs;

    // F1: the viewer was started on the manual beside the program.
    ASSERT_TRUE(rg_test::wait_until([&record] { return fs::exists(record); }, 60, 0.05));
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(record)), std::vector<std::string>{manual.string()});
}

}  // namespace
