// The demo's logger flight behind the ridge, checked by the program as real loggers write it: its
// times moved so that it crosses midnight UTC (the same figures as the flight before midnight, the
// summary's times and the written-back file's times as the logger wrote them), and its clock set
// back half-way (told with the results).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/igc_text.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kShift = 12 * 3600 + 45 * 60;  // 11:00 + 12:45 = 23:45: the flight crosses midnight

using rg_test::b_time;
using rg_test::igc_lines;

// The B record with its time moved by `by` seconds, in the day (as a logger writes it).
std::string moved(const std::string& l, int by) { return rg_test::with_time(l, b_time(l) + by); }

// The IGC text with every B record's time moved by kShift.
std::string shifted(const std::string& igc) {
    std::string out;
    for (std::string l : igc_lines(igc)) {
        if (!l.empty() && l[0] == 'B') l = moved(l, kShift);
        out += l + "\r\n";
    }
    return out;
}

class MidnightFlight : public rg_test::ProgramFolder {};

TEST_F(MidnightFlight, CheckedAsTheSameFlightBeforeMidnight) {
    const fs::path late = files_.igc.parent_path() / "after_midnight.igc";
    const std::string late_text = shifted(rg_test::read_file(files_.igc));
    rg_test::write_file(late, late_text);
    ASSERT_NE(late_text.find("\r\nB2359"), std::string::npos);
    ASSERT_NE(late_text.find("\r\nB0000"), std::string::npos);

    std::string out;
    ASSERT_EQ(run(demo_args({files_.igc.string(), late.string()}), save_report(), &out), 0) << out;
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 2u) << rg_test::read_file(report());
    auto before = rg_test::csv_columns(data[0]), after = rg_test::csv_columns(data[1]);
    ASSERT_EQ(before.size(), 20u) << data[0];
    ASSERT_EQ(after.size(), 20u) << data[1];
    EXPECT_EQ(after[1], "after_midnight.igc");
    // The flight's date stays its header's; the figures are those of the flight before midnight.
    EXPECT_EQ(after[2], "15/06/2026");
    EXPECT_EQ(after[3], "41.3%");
    EXPECT_EQ(after[5], "0:16:40");
    EXPECT_EQ(after[6], "0:40:20");
    EXPECT_EQ(after[17], "8.3%");
    before[1] = after[1];
    EXPECT_EQ(before, after);
    // Nothing to warn of: no step back in time.
    for (const std::string& l : report_lines()) EXPECT_EQ(l.rfind("Warning", 0), std::string::npos) << l;

    // The summary: the same, with the times as the logger wrote them, on either side of midnight.
    const std::string s1 = rg_test::read_file(files_.igc.parent_path() / "behind_the_ridge_SUMMARY.txt");
    const std::string s2 = rg_test::read_file(files_.igc.parent_path() / "after_midnight_SUMMARY.txt");
    std::string expected = s1;
    for (const auto& [was, now] : std::vector<std::pair<std::string, std::string>>{
             {"11:14:24", "23:59:24"}, {"11:22:04", " 0:07:04"}, {"11:38:44", " 0:23:44"}}) {
        const std::size_t p = expected.find(" " + was + " ");
        ASSERT_NE(p, std::string::npos) << was << "\n" << s1;
        expected.replace(p + 1, was.size(), now);
    }
    // The last line names the flight.
    const std::string named = "\nFlight: behind_the_ridge.igc\n";
    const std::size_t at = expected.rfind(named);
    ASSERT_NE(at, std::string::npos) << s1;
    expected.replace(at, named.size(), "\nFlight: after_midnight.igc\n");
    EXPECT_EQ(s2, expected);

    // The IGC writer gives the times back as the logger wrote them.
    const fs::path back = work() / "back.igc";
    std::string probe_out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "write-igc", late.string(), back.string(), trn().string()},
                                   &probe_out),
              0)
        << probe_out;
    std::vector<std::string> written, read;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(back)))
        if (!l.empty() && l[0] == 'B') written.push_back(l.substr(1, 6));
    for (const std::string& l : rg_test::lines_of(late_text))
        if (!l.empty() && l[0] == 'B') read.push_back(l.substr(1, 6));
    EXPECT_EQ(written, read);
}

// The same flight with the logger's clock set back ten minutes half-way: the figures cannot be
// mended, but the pilot is told, once, wherever the flight's results go, and what the check could not
// test after the step back makes the answer one that is not whole.
TEST_F(MidnightFlight, StepBackInTimeIsToldWithTheResults) {
    const fs::path stepped = files_.igc.parent_path() / "clock_set_back.igc";
    const auto lines = igc_lines(rg_test::read_file(files_.igc));
    int fixes = 0;
    for (const std::string& l : lines) fixes += !l.empty() && l[0] == 'B';
    std::string text, at;
    int fix = 0, line = 0, step_line = 0;
    for (std::string l : lines) {
        ++line;
        if (!l.empty() && l[0] == 'B' && ++fix > fixes / 2) {
            l = moved(l, -600);
            if (step_line == 0) {
                step_line = line;
                at = l.substr(1, 2) + ":" + l.substr(3, 2) + ":" + l.substr(5, 2);
            }
        }
        text += l + "\r\n";
    }
    rg_test::write_file(stepped, text);
    // The fixes until the clock passes its time before the step again: 150, over 596 s by their clock.
    const std::string warning = "The time runs back 596 s at " + at + " (line " + std::to_string(step_line) +
                                "): 150 fix(es) off the flight's time line (0:09:56 of flight) could not be checked";

    // Those fixes are left out: the answer is not whole, and says once what it could not check.
    std::string out;
    ASSERT_EQ(run(demo_args({stepped.string()}), save_report(), &out), 1) << out;
    ASSERT_EQ(data_lines().size(), 1u) << rg_test::read_file(report());
    const auto report = report_lines();
    EXPECT_EQ(report.back(), "Warning :," + stepped.string() + "," + warning);
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(this->report()), "could not be checked"), 1);
    EXPECT_EQ(rg_test::count_of(out, "Rangeguard: warning: clock_set_back.igc - " + warning + "\n"), 1) << out;
    EXPECT_GE(rg_test::count_of(log(), warning), 1) << log();
    const std::string summary = rg_test::read_file(files_.igc.parent_path() / "clock_set_back_SUMMARY.txt");
    EXPECT_EQ(rg_test::count_of(summary, "\nWarning: " + warning + "\n"), 1) << summary;
}

}  // namespace
