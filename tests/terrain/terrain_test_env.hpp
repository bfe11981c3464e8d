// A quiet run for the terrain tests: scripted dialogs with a log of every box, a log file of the
// test's own, recording window hooks and a recording beeper. Nothing can wait for a user.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "support/test_support.hpp"

class QuietRun {
public:
    QuietRun() {
        script("");
        set_log_file_name((dir_.path() / "test.log").string());
    }
    ~QuietRun() {
        set_log_file_name("");
        reset_dialog_script();
    }
    QuietRun(const QuietRun&) = delete;
    QuietRun& operator=(const QuietRun&) = delete;

    // The answers of the dialogs that take a script line, one per line ("button 0", ...).
    void script(const std::string& text) {
        rg_test::write_file(dir_.path() / "script.txt", text);
        reset_dialog_script();
    }
    // One line per dialog shown: "DIALOG kind | title | text | -> answer".
    std::vector<std::string> dialogs() const { return lines(dir_.path() / "dialogs.log"); }
    std::string log_text() const {
        const auto p = dir_.path() / "test.log";
        return std::filesystem::exists(p) ? rg_test::read_file(p) : std::string();
    }

    RecordingMapHooks hooks;
    RecordingBeeper beeper;  // for the hooks a test makes (the window's): the recording hooks ring nothing

private:
    static std::vector<std::string> lines(const std::filesystem::path& p) {
        std::vector<std::string> out;
        if (!std::filesystem::exists(p)) return out;
        std::istringstream in(rg_test::read_file(p));
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }

    rg_test::TempDir dir_;
    rg_test::ScopedEnv forced_{"RANGEGUARD_DIALOGS", nullptr};
    rg_test::ScopedEnv script_env_{"RANGEGUARD_DIALOG_SCRIPT", (dir_.path() / "script.txt")};
    rg_test::ScopedEnv log_env_{"RANGEGUARD_DIALOG_LOG", (dir_.path() / "dialogs.log")};
    ScopedMapHooks hooks_in_place_{&hooks};
};
