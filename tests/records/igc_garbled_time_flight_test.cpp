// The demo's logger flight behind the ridge, checked by the program with its logger's clock at fault:
// one record's time garbled in an afternoon flight, and the clock set back a few seconds just after
// midnight UTC. Neither moves the flight to the next day: the garbled record is left out and the
// figures are those of the flight without it; the step back is told for what it is.
#include <cctype>
#include <cmath>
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

using rg_test::b_time;
using rg_test::hhmmss;
using rg_test::igc_lines;
using rg_test::is_fix;

// The lines with every B record's time moved by `by` seconds, in the day (as a logger writes it).
std::vector<std::string> shifted(std::vector<std::string> lines, int by) {
    for (std::string& l : lines)
        if (is_fix(l)) l.replace(1, 6, hhmmss(b_time(l) + by));
    return lines;
}

class GarbledTimeFlight : public rg_test::ProgramFolder {
protected:
    std::string write(const std::string& name, const std::vector<std::string>& lines) {
        const fs::path p = files_.igc.parent_path() / name;
        rg_test::write_file(p, rg_test::igc_text(lines));
        return p.string();
    }
};

TEST_F(GarbledTimeFlight, OneGarbledRecordIsLeftOutAndTheFiguresStay) {
    // The flight from 13:00 on; its middle record's time garbled three ways.
    const std::vector<std::string> afternoon = shifted(igc_lines(rg_test::read_file(files_.igc)), 2 * 3600);
    std::size_t middle = 0, fixes = 0, line = 0;
    for (std::size_t k = 0; k < afternoon.size(); ++k) fixes += is_fix(afternoon[k]);
    for (std::size_t k = 0, n = 0; k < afternoon.size() && middle == 0; ++k)
        if (is_fix(afternoon[k]) && ++n == fixes / 2) middle = k, line = k + 1;
    // What the program checks: the flight without that record.
    std::vector<std::string> without = afternoon;
    without.erase(without.begin() + std::ptrdiff_t(middle));
    std::vector<std::string> flights = {write("afternoon.igc", without)};
    const std::vector<std::string> garbled = {"003000", "010000", "235959"};
    for (const std::string& hms : garbled) {
        std::vector<std::string> v = afternoon;
        v[middle].replace(1, 6, hms);
        flights.push_back(write("garbled_" + hms + ".igc", v));
    }

    std::string out;
    ASSERT_EQ(run(demo_args(flights), save_report(), &out), 0) << out;
    const auto data = data_lines();
    ASSERT_EQ(data.size(), flights.size()) << rg_test::read_file(report());
    const auto plain = rg_test::csv_columns(data[0]);
    ASSERT_EQ(plain.size(), 20u) << data[0];
    for (std::size_t k = 0; k < garbled.size(); ++k) {
        SCOPED_TRACE(garbled[k]);
        auto columns = rg_test::csv_columns(data[k + 1]);
        ASSERT_EQ(columns.size(), 20u) << data[k + 1];
        EXPECT_EQ(columns[1], "garbled_" + garbled[k] + ".igc");
        columns[1] = plain[1];
        EXPECT_EQ(columns, plain);
        const std::string at = garbled[k].substr(0, 2) + ":" + garbled[k].substr(2, 2) + ":" + garbled[k].substr(4, 2);
        EXPECT_EQ(rg_test::count_of(rg_test::read_file(report()),
                                    "Warning :," + flights[k + 1] +
                                        ",\"1 fix(es) left out, their time fitting neither the fix before nor the fix "
                                        "after, the first at " + at + " (line " + std::to_string(line) + ")\"\n"),
                  1)
            << rg_test::read_file(report());
    }
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(report()), "Warning :,"), int(garbled.size()));
}

// Just after midnight UTC the logger's clock steps back 8 s, to a time written before midnight: the
// two records until it passes its last time again fit neither neighbour and are left out, told once;
// the flight stays on its day, 8 s shorter by its clock.
TEST_F(GarbledTimeFlight, ClockSetBackToBeforeMidnightLeavesOutTheRecordsUntilItPassesAgain) {
    // The flight moved so that it has a record at 00:00:02, every later one set back 8 s.
    std::vector<std::string> lines = shifted(igc_lines(rg_test::read_file(files_.igc)), 12 * 3600 + 45 * 60 + 2);
    bool after = false;
    int step_line = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!is_fix(lines[k])) continue;
        if (after) {
            lines[k].replace(1, 6, hhmmss(b_time(lines[k]) - 8));
            if (step_line == 0) step_line = int(k) + 1;
        }
        after = after || lines[k].substr(1, 6) == "000002";
    }
    ASSERT_GT(step_line, 0);
    ASSERT_EQ(lines[std::size_t(step_line - 1)].substr(1, 6), "235958");
    const std::string flight = write("set_back_at_midnight.igc", lines);

    std::string out;
    ASSERT_EQ(run(demo_args({files_.igc.string(), flight}), save_report(), &out), 0) << out;
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 2u) << rg_test::read_file(report());
    const auto before = rg_test::csv_columns(data[0]), late = rg_test::csv_columns(data[1]);
    ASSERT_EQ(late.size(), 20u) << data[1];
    EXPECT_EQ(late[2], before[2]);
    // h:mm:ss in seconds.
    const auto seconds = [](const std::string& hms) {
        int h = 0, m = 0, s = 0;
        EXPECT_EQ(std::sscanf(hms.c_str(), "%d:%d:%d", &h, &m, &s), 3) << hms;
        return h * 3600 + m * 60 + s;
    };
    EXPECT_EQ(seconds(late[6]), seconds(before[6]) - 8);
    EXPECT_EQ(report_lines().back(), "Warning :," + flight +
                                         ",\"2 fix(es) left out, their time fitting neither the fix before nor the "
                                         "fix after, the first at 23:59:58 (line " +
                                         std::to_string(step_line) + ")\"");
}

// The demo's logger flight written as two recordings: an A record and the next day's date before its
// middle fix (in the air: one flight in two recordings). It has the figures of the flight it is, told
// in one warning naming the line and the gap: in the log, on standard error, in the summary and in the
// report's trailer. The glider in the air at both ends of the day between them, that day is time
// without fixes inside the flight: the answer is not whole, and the trailer says so too.
TEST_F(GarbledTimeFlight, JoinedRecordingsAreToldEverywhere) {
    std::vector<std::string> lines = igc_lines(rg_test::read_file(files_.igc));
    ASSERT_EQ(lines[1], "HFDTE150626");
    std::vector<std::size_t> fixes;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (is_fix(lines[k])) fixes.push_back(k);
    const std::size_t middle = fixes[fixes.size() / 2];
    lines.insert(lines.begin() + std::ptrdiff_t(middle), {"AXRGDEMO02", "HFDTE160626"});
    const std::string flight = write("joined.igc", lines);
    const std::string told = "The file joins 2 recordings: the second begins at line " + std::to_string(middle + 1) +
                             ", 24:00:04 after the fix before; the time between them is not counted";

    const std::string without = "24:00:00 without fixes, not checked";

    std::string out;
    ASSERT_EQ(run(demo_args({files_.igc.string(), flight}), save_report(), &out), 1) << out;
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 2u) << rg_test::read_file(report());
    auto joined = rg_test::csv_columns(data[1]);
    const auto plain = rg_test::csv_columns(data[0]);
    ASSERT_EQ(joined.size(), 20u) << data[1];
    EXPECT_EQ(joined[1], "joined.igc");
    joined[1] = plain[1];
    EXPECT_EQ(joined, plain);
    const auto trailer = report_lines();
    ASSERT_GE(trailer.size(), 2u);
    EXPECT_EQ(trailer[trailer.size() - 2], "Warning :," + flight + ",\"" + without + "\"");
    EXPECT_EQ(trailer.back(), "Warning :," + flight + ",\"" + told + "\"");
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(report()), "Warning :,"), 2);
    EXPECT_EQ(rg_test::count_of(out, "Rangeguard: warning: joined.igc - " + told + "\n"), 1) << out;
    EXPECT_EQ(rg_test::count_of(log(), told), 1) << log();
    const auto summary = rg_test::lines_of(rg_test::read_file(fs::path(flight).parent_path() / "joined_SUMMARY.txt"));
    ASSERT_GE(summary.size(), 5u);
    EXPECT_EQ(summary[4], "Warning: " + told);
}

// The demo's logger flight with its clock set back ten minutes in the middle: the fixes until the
// clock passes its time before the step again are off the flight's time line and left out. Its answer
// is not whole: one statement tells how many fixes and how much flight could not be checked, on
// standard error, in the trailer and in the summary, and the run ends with the status of an answer
// that is not whole.
TEST_F(GarbledTimeFlight, FixesAfterAStepBackThatCouldNotBeCheckedAreTold) {
    std::vector<std::string> lines = igc_lines(rg_test::read_file(files_.igc));
    std::vector<std::size_t> fixes;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (is_fix(lines[k])) fixes.push_back(k);
    const std::size_t middle = fixes[fixes.size() / 2];
    for (std::size_t k = middle; k < lines.size(); ++k)
        if (is_fix(lines[k])) lines[k].replace(1, 6, hhmmss(b_time(lines[k]) - 604));
    const std::string at = lines[middle].substr(1, 2) + ":" + lines[middle].substr(3, 2) + ":" + lines[middle].substr(5, 2);
    const std::string flight = write("set_back.igc", lines);

    std::string out;
    ASSERT_EQ(run(demo_args({flight}), save_report(), &out), 1) << out;
    ASSERT_EQ(data_lines().size(), 1u) << rg_test::read_file(report());
    // Fixes every 4 s: 151 of them, over 600 s by their own clock, until it passes its time again.
    const std::string unchecked = "The time runs back 600 s at " + at + " (line " + std::to_string(middle + 1) +
                                  "): 151 fix(es) off the flight's time line (0:10:00 of flight) could not be "
                                  "checked";
    const auto report = report_lines();
    EXPECT_EQ(report.back(), "Warning :," + flight + "," + unchecked);
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(this->report()), unchecked), 1);
    EXPECT_EQ(rg_test::count_of(out, "Rangeguard: flight 1: warning: " + flight + ": " + unchecked + "\n"), 1) << out;
    const std::string summary = rg_test::read_file(fs::path(flight).parent_path() / "set_back_SUMMARY.txt");
    EXPECT_EQ(rg_test::count_of(summary, "\nWarning: " + unchecked + "\n"), 1) << summary;
}

// The demo's zone given twice under two names: the ridge flight's time in airspace counts once (its
// share stays), each zone's summary line keeps its own time, and every time stands apart from its
// name.
TEST_F(GarbledTimeFlight, StackedZonesCountOnceAndEachKeepsItsLine) {
    std::string out;
    ASSERT_EQ(run(demo_args({files_.igc.string()}), save_report(), &out), 0) << out;
    ASSERT_EQ(data_lines().size(), 1u);
    const auto once = rg_test::csv_columns(data_lines()[0]);
    ASSERT_EQ(once.size(), 20u);
    ASSERT_NE(once[19], "0:00:00") << "the ridge flight enters the demo's zone";
    const fs::path summary = files_.igc.parent_path() / "behind_the_ridge_SUMMARY.txt";
    const std::string one_zone = rg_test::read_file(summary);

    const std::string air = rg_test::read_file(files_.airspace);
    const std::size_t an = air.find("\nAN ");
    ASSERT_NE(an, std::string::npos) << air;
    std::string copy = air;
    copy.insert(an + 4, "COPY OF ");
    rg_test::write_file(files_.airspace, air + "\n" + copy);
    ASSERT_EQ(run(demo_args({files_.igc.string()}), save_report(), &out), 0) << out;
    ASSERT_EQ(data_lines().size(), 1u);
    const auto twice = rg_test::csv_columns(data_lines()[0]);
    EXPECT_EQ(twice, once);
    // Each zone's line keeps its own time, the total line is the one zone's time, each time apart
    // from its name.
    // The zone's line comes just before the total's; its time stands in the first nine columns.
    const auto lines = rg_test::lines_of(one_zone);
    std::size_t total_at = 0;
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (lines[k].size() > 6 && lines[k].compare(lines[k].size() - 6, 6, " total") == 0) total_at = k;
    ASSERT_GT(total_at, 0u) << one_zone;
    const std::string zone_line = lines[total_at - 1], total_line = lines[total_at];
    ASSERT_GT(zone_line.size(), 9u);
    const std::string time = zone_line.substr(0, 9), name = zone_line.substr(9);
    ASSERT_EQ(time.back(), ' ') << zone_line;
    const std::string both = rg_test::read_file(summary);
    EXPECT_EQ(rg_test::count_of(both, "\n" + zone_line + "\n"), 1) << both;
    EXPECT_EQ(rg_test::count_of(both, "\n" + time + "COPY OF " + name + "\n"), 1) << both;
    EXPECT_EQ(rg_test::count_of(both, "\n" + total_line + "\n"), 1) << both;
    EXPECT_EQ(total_line, time + "total");
}

}  // namespace

namespace {

// One time, one figure: whatever the check interval, every time the program gives the user (the
// summary's zone lines and headline, standard output, the report's columns, the log) is in whole
// seconds, and each figure reads the same in all of them. Against a count written here: the report's
// seconds columns turned into hours, minutes and seconds.
TEST_F(GarbledTimeFlight, EveryOutputGivesEachTimeInWholeSecondsAlike) {
    const auto left_adjust = [](const std::string& t) { return t.substr(std::min(t.size(), t.find_first_not_of(' '))); };
    const std::string settings = rg_test::read_file(files_.settings);
    ASSERT_NE(settings.find("Time_step=20\n"), std::string::npos);
    const auto hms = [](const std::string& seconds) {
        const double s = std::stod(seconds);
        EXPECT_EQ(s, std::floor(s)) << seconds;
        const long w = long(s);
        char b[32];
        std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", w / 3600, w / 60 % 60, w % 60);
        return std::string(b);
    };
    // An hours:minutes:seconds text with a fraction of a second.
    const auto fractions = [](const std::string& text) {
        for (std::size_t k = 0; k + 9 < text.size(); ++k)
            if (std::isdigit(static_cast<unsigned char>(text[k])) && text[k + 1] == ':' && text[k + 4] == ':' &&
                (text[k + 7] == '.' || text[k + 7] == ',') && std::isdigit(static_cast<unsigned char>(text[k + 8])))
                return true;
        return false;
    };
    // The ridge flight from 11:23 on, out of gliding range from its first fix: the first step stands
    // for half a check interval, a fraction of a second at odd intervals.
    std::vector<std::string> late;
    for (const std::string& l : igc_lines(rg_test::read_file(files_.igc)))
        if (!is_fix(l) || b_time(l) >= 11 * 3600 + 23 * 60) late.push_back(l);
    const std::string flight = write("late.igc", late);
    for (const char* step : {"5", "7", "20"}) {
        SCOPED_TRACE(std::string("Time_step ") + step);
        std::string s = settings;
        s.replace(s.find("Time_step=20\n"), 13, std::string("Time_step=") + step + "\n");
        rg_test::write_file(files_.settings, s);
        std::string out;
        ASSERT_EQ(run(demo_args({flight}), save_report(), &out), 0) << out;
        ASSERT_EQ(data_lines().size(), 1u);
        const auto c = rg_test::csv_columns(data_lines()[0]);
        ASSERT_EQ(c.size(), 20u);
        const std::string out_of_range = hms(c[4]), in_airspace = hms(c[18]);
        EXPECT_EQ(left_adjust(c[5]), out_of_range);
        EXPECT_EQ(left_adjust(c[19]), in_airspace);
        EXPECT_NE(in_airspace, "0:00:00") << "the ridge flight enters the demo's zone";
        const std::string summary = rg_test::read_file(files_.igc.parent_path() / "late_SUMMARY.txt");
        const std::string headline = out_of_range + " outside gliding range (GR=20;DH=300/150 m) out of " +
                                     left_adjust(c[6]) + " (" + left_adjust(c[3]) + ") -- " + in_airspace + "  AS (" +
                                     left_adjust(c[17]) + ")";
        EXPECT_EQ(rg_test::count_of(summary, "\n" + headline + "\n"), 1) << summary;
        EXPECT_EQ(rg_test::count_of(summary, " " + in_airspace + " total\n"), 1) << summary;
        EXPECT_EQ(rg_test::count_of(out, "late.igc: " + headline + "\n"), 1) << out;
        EXPECT_GE(rg_test::count_of(log(), headline), 1) << log();
        // The log's own lines (its console trace, "|" lines, times the computing with a stopwatch).
        std::string told_in_log;
        for (const std::string& l : rg_test::lines_of(log()))
            if (l.rfind("|", 0) != 0) told_in_log += l + "\n";
        for (const std::string& text : {summary, out, told_in_log, rg_test::read_file(report())})
            EXPECT_FALSE(fractions(text)) << text;
    }
}

}  // namespace
