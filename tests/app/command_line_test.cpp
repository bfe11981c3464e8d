// The command line as a user types it, through the rangeguard executable on the demo landscape: what
// each option asks for is what the run does, and a run started with its standard descriptors closed
// keeps the console out of its files.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

class CommandLineRun : public rg_test::ProgramFolder {
protected:
    // The demo's settings with one line changed.
    fs::path settings_with(const std::string& from, const std::string& to) const {
        std::string text = rg_test::read_file(files_.settings);
        const std::size_t p = text.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        if (p != std::string::npos) text.replace(p, from.size(), to);
        const fs::path f = work() / "changed.ini";
        rg_test::write_file(f, text);
        return f;
    }
    // The program run with the standard descriptors `closed` closed (the others as the test's own);
    // returns its exit status.
    int run_closed(const std::vector<std::string>& args, const std::vector<int>& closed) {
        rg_test::write_file(script(), save_report());
        std::vector<std::string> argv{(prog() / "rangeguard").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int fd : closed) ::close(fd);
            std::vector<char*> a;
            for (std::string& s : argv) a.push_back(s.data());
            a.push_back(nullptr);
            ::execv(a[0], a.data());
            ::_exit(252);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }
};

// Each row a command line that once ran otherwise than it said: the option outranks the settings file,
// a ratio or colour that does not read is refused (naming it), "--" ends the options, and a terrain
// generation whose grid is not chosen ends quietly (only its dialog and that dialog's no-file box).
TEST_F(CommandLineRun, WhatTheCommandLineSaysIsWhatTheRunDoes) {
    rg_test::write_file(work() / "-x.igc", rg_test::read_file(files_.igc));
    const fs::path no_airspace = settings_with("Check Airspace=1", "Check Airspace=0");
    const struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string answers;
        int status;
        std::string said;       // in the run's output or its log
        std::string in_report;  // "" when no report is written
        std::size_t dialogs;    // how many dialogs and boxes were shown (a batch: the report's alone; the
                                // terrain taken is named in the log, a batch showing no box for a statement)
    } rows[] = {
        {"-AS over Check Airspace=0", {"-B", "-AS", "-I", no_airspace.string(), files_.igc.string()}, save_report(), 0,
         "-AS (command line) holds over Check Airspace of the settings file",
         ", % in A.S. , time (s) in A.S., time in A.S.\n", 1},
        {"decimal comma after -f:", {"-B", "-f:20,5", files_.igc.string()}, save_report(), kUsageStatus,
         "-f:20,5 : the working glide ratio must be a number above 5 (-f:GR): the decimal point is written '.'\n", "",
         0},
        {"flight named like an option after --", {"-B", "-I", files_.settings.string(), "--", "-x.igc"}, save_report(), 0,
         "1/1 -x.igc: ", "\nRL,'-x.igc,", 1},
        {"water colour that is not RRGGBB", {"-B", "-map:12345Z", files_.igc.string()}, save_report(), kUsageStatus,
         "-map:12345Z : the water colour must be six hexadecimal digits (-map:RRGGBB)\n", "", 0},
        // The grid's dialog cancelled ends the run quietly: that dialog alone, no error box after it.
        {"terrain generation without a grid", {"-trn", "-I", files_.settings.string()}, "cancel\ncancel\ncancel\n", 0,
         "No elevation grid chosen: no terrain is made", "", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove(report());
        fs::remove(dialog_log());
        fs::remove(work() / "Rangeguard.log");
        std::string out;
        EXPECT_EQ(run(r.args, r.answers, &out), r.status) << out;
        const std::string text = out + (fs::exists(work() / "Rangeguard.log") ? log() : std::string());
        EXPECT_NE(text.find(r.said), std::string::npos) << text;
        EXPECT_EQ((text + dialogs()).find("Unusable terrain file"), std::string::npos) << text << dialogs();
        EXPECT_EQ(rg_test::lines_of(dialogs()).size(), r.dialogs) << dialogs();
        if (r.in_report.empty()) {
            EXPECT_FALSE(fs::exists(report()));
        } else {
            const std::string report_text = rg_test::read_file(report());
            EXPECT_NE(report_text.find(r.in_report), std::string::npos) << report_text;
        }
    }
}

// Started with standard output and error closed (as some schedulers start programs), the run opens
// them on /dev/null: the files it opens never take their place, so the log and the report hold their
// own lines only, the same as in a run with them open. With the log impossible to make (as in a
// working folder the user may not write), the report is the first file opened.
TEST_F(CommandLineRun, ClosedStandardDescriptorsKeepTheConsoleOutOfTheFiles) {
    const std::vector<std::string> args = demo_args({files_.igc.string()});
    std::string out;
    ASSERT_EQ(run(args, save_report(), &out), 0) << out;
    const std::string report_text = rg_test::read_file(report());
    const std::size_t log_lines = rg_test::lines_of(log()).size();
    ASSERT_GT(rg_test::lines_of(report_text).size(), 3u);
    ASSERT_NE(out.find("1/1 " + files_.igc.string() + ": "), std::string::npos) << out;  // a console line

    const struct Row {
        const char* what;
        std::vector<int> closed;
        bool log_possible;
    } rows[] = {
        {"output and error closed", {1, 2}, true},
        {"all three closed", {0, 1, 2}, true},
        {"output and error closed, no log", {1, 2}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove(report());
        fs::remove_all(work() / "Rangeguard.log");
        if (!r.log_possible) fs::create_directory(work() / "Rangeguard.log");
        // A log that cannot be made is a loss the run tells (its trailer, status 1).
        EXPECT_EQ(run_closed(args, r.closed), r.log_possible ? 0 : 1);
        EXPECT_EQ(rg_test::read_file(report()),
                  report_text + (r.log_possible ? "" : "Warning :,Rangeguard.log,the log is not whole: cannot be opened: Is a directory\n"));
        if (r.log_possible) {
            const std::string text = log();
            EXPECT_EQ(text.find("\n1/1 "), std::string::npos) << text;
            EXPECT_EQ(rg_test::lines_of(text).size(), log_lines) << text;
        }
    }
}

}  // namespace

namespace {

// The usage's lines of -B name every exit status that the README's table of a batch run gives.
TEST(Usage, BatchLinesNameEveryExitStatusOfTheReadme) {
    std::vector<std::string> statuses;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(fs::path(RG_SOURCE_DIR) / "README.md"))) {
        if (line.rfind("| ", 0) != 0) continue;
        const std::size_t end = line.find(" |", 2);
        if (end == std::string::npos) continue;
        const std::string cell = line.substr(2, end - 2);
        if (!cell.empty() && cell.find_first_not_of("0123456789+N") == std::string::npos) statuses.push_back(cell);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "2", "3", "4", "70", "128+N"}));
    std::string b;
    bool in_b = false;
    for (const std::string& line : rg_test::lines_of(usage_text())) {
        if (!line.empty() && line[0] == '-') in_b = line.rfind("-B ", 0) == 0;
        if (in_b) b += line + "\n";
    }
    ASSERT_FALSE(b.empty());
    for (const std::string& s : statuses) EXPECT_NE(b.find(" " + s + " "), std::string::npos) << s << "\n" << b;
}

}  // namespace
