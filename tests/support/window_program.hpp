// The whole program's map window under test: a program that opens the window (rangeguard, or the
// window probe rgmapwin) run in a folder of its own, driven by an event script, its boxes answered by
// a dialog script, with the C locale. What it ended with, the boxes it showed, its log and the
// screenshots its events took come back for the test to check.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/platform/process.hpp"
#include "mapwindow/kit/image.hpp"
#include "support/test_support.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace rg_test {

// The window probe of this build (rangeguard itself: rangeguard_exe() of test_support).
std::string rgmapwin_exe();
// An X display to open windows on (the test run starts Xvfb); on Windows always (its desktop).
bool have_display();

// How the program is run.
struct WindowProgramSettings {
    std::filesystem::path folder;         // the scripts and the box log go here; the program runs in folder/work
    std::filesystem::path settings_file;  // handed over as "-I FILE" when given (rangeguard)
    std::vector<std::string> args;        // the rest of the command line (the flight, ...)
    std::vector<std::pair<std::string, std::string>> env;  // more environment (WINEPREFIX, ...)
    // The simulator's installation the program is to find (the demo's): on POSIX systems through the
    // WINEPREFIX of `env`; on Windows through the registry, which the runs that name one take turns at.
    std::filesystem::path simulator_folder;
    const char* display = nullptr;                         // DISPLAY: nullptr the test run's own, "" none
    double timeout_s = 120;
};

// rangeguard's run on the demo (tools/rgdemo): the demo's settings file and simulator folder
// (WINEPREFIX), the flight given (none when empty), the run's files in `folder`.
WindowProgramSettings demo_program(const std::filesystem::path& folder, const rg_demo::DemoFiles& demo,
                                   const std::filesystem::path& flight = {});

struct WindowProgramRun {
    ProcessResult result;              // exit status and the captured output
    kit::Image screenshot;             // the first screenshot the events asked for; empty when none
    std::vector<std::string> dialogs;  // the boxes shown, one line each ("DIALOG kind | title | text | -> answer")
    std::string log;                   // the run's Rangeguard.log
    std::filesystem::path work;        // the folder it ran in (its screenshots lie there)
    // Another screenshot of the run, by the file name its event gave.
    kit::Image image(const std::string& name) const;
};

// Runs the program with the event script `events` (RANGEGUARD_KIT_SCRIPT) and the box answers
// `answers` (RANGEGUARD_DIALOG_SCRIPT), and waits for its end. RG_KEEP_SHOTS naming a folder keeps
// the run's screenshots there for a look.
WindowProgramRun run_window_program(const std::string& exe, const WindowProgramSettings& settings,
                                    const std::string& events, const std::string& answers);

}  // namespace rg_test
