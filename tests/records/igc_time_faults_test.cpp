// The public sample flight (DEMO.IGC over DEMO.DEM, with DEMO_points.cup) checked with its logger's
// clock at fault in the ways real loggers fail: each faulted copy gives the figures of the flight
// without the fault, computed here from the unfaulted file (the records the fault hides taken out,
// or the same pause within one day), and says what it could not check once. Then a seeded generator:
// a short run of records given random times that fit neither neighbour gives the figures of the file
// without those records.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/reader_env.hpp"
#include "records/read_igc.hpp"
#include "support/igc_text.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

using rg_test::b_time;
using rg_test::is_fix;
using rg_test::with_time;

// What the check of a flight gives: its figures and what it says it could not check.
struct Figures {
    std::map<std::string, std::string> values;  // dt_noloc, dt_fly, dt_flat
    std::vector<std::string> lacking;
    std::vector<std::string> told;
    // The summary's changes between within and out of range, each without its time (its kind, place
    // and altitude).
    std::vector<std::string> events;
};

class IgcTimeFaults : public ::testing::Test {
protected:
    Figures check(const std::vector<std::string>& lines, const std::string& name, const std::string& step = "") {
        const fs::path p = dir_.path() / name;
        rg_test::write_file(p, rg_test::igc_text(lines));
        std::vector<std::string> argv = {rg_test::rgprobe_path(), "check", (data_ / "dem/DEMO.DEM").string(),
                                         p.string(), (data_ / "cup/DEMO_points.cup").string()};
        if (!step.empty()) argv.insert(argv.end(), {"--step", step});
        const fs::path sums = dir_.path() / "summaries";
        fs::create_directories(sums);
        argv.insert(argv.end(), {"--summary", sums.string()});
        std::string out;
        EXPECT_EQ(rg_test::run_program(argv, &out), 0) << out;
        Figures f;
        for (const std::string& l : rg_test::lines_of(out)) {
            const std::size_t sp = l.find(' ');
            if (sp == std::string::npos) continue;
            const std::string key = l.substr(0, sp), value = l.substr(sp + 1);
            if (key == "lacking") f.lacking.push_back(value);
            else if (key == "told") f.told.push_back(value);
            else if (key == "dt_noloc" || key == "dt_fly" || key == "dt_flat" || key == "result")
                f.values[key] = value;
        }
        EXPECT_EQ(f.values["result"], "1") << out;
        const fs::path summary = sums / (p.stem().string() + "_SUMMARY.txt");
        for (const std::string& l : rg_test::lines_of(rg_test::read_file(summary)))
            if (l.rfind("Local OK", 0) == 0 || l.rfind("Sortie local", 0) == 0)
                f.events.push_back(l.substr(0, 15) + l.substr(std::min<std::size_t>(l.size(), 24)));
        return f;
    }
    // The indices of the fix lines.
    std::vector<std::size_t> fixes_of(const std::vector<std::string>& lines) const {
        std::vector<std::size_t> v;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (is_fix(lines[k])) v.push_back(k);
        return v;
    }
    // The lines without those at the indices given.
    static std::vector<std::string> without(const std::vector<std::string>& lines, std::vector<std::size_t> drop) {
        std::vector<std::string> out;
        std::sort(drop.begin(), drop.end());
        for (std::size_t k = 0, d = 0; k < lines.size(); ++k) {
            if (d < drop.size() && drop[d] == k) {
                ++d;
                continue;
            }
            out.push_back(lines[k]);
        }
        return out;
    }
    // Every fix from index `from` of the fix list moved by `by` seconds, in the day.
    static std::vector<std::string> moved(std::vector<std::string> lines, const std::vector<std::size_t>& fixes,
                                         std::size_t from, int by) {
        for (std::size_t k = from; k < fixes.size(); ++k) lines[fixes[k]] = with_time(lines[fixes[k]], b_time(lines[fixes[k]]) + by);
        return lines;
    }

    rg_test::TempDir dir_;
    const fs::path data_ = rg_test::data_dir();
    const std::vector<std::string> demo_ = rg_test::igc_lines(rg_test::read_file(data_ / "igc/DEMO.IGC"));
};

TEST_F(IgcTimeFaults, EachFaultGivesTheFiguresOfTheFlightWithoutIt) {
    const std::vector<std::size_t> fx = fixes_of(demo_);
    ASSERT_GT(fx.size(), 4000u);
    const std::size_t mid = fx.size() / 2;
    const int t_mid = b_time(demo_[fx[mid]]);
    // The fixes of the five minutes from the middle on.
    std::vector<std::size_t> five;
    for (std::size_t k = mid; k < fx.size() && b_time(demo_[fx[k]]) < t_mid + 300; ++k) five.push_back(k);
    std::vector<std::size_t> five_lines;
    for (std::size_t k : five) five_lines.push_back(fx[k]);

    struct Case {
        std::string what;
        std::vector<std::string> faulted;
        std::vector<std::string> expected;  // the flight whose figures the faulted one gives
        std::size_t lacking;                // lines of what could not be checked
        std::string said;                   // in one of them ("": none to look for)
    };
    std::vector<Case> cases;
    {
        std::vector<std::string> v = demo_;
        v[fx[mid]] = with_time(v[fx[mid]], 23 * 3600 + 59 * 60);
        v[fx[mid + 1]] = with_time(v[fx[mid + 1]], 23 * 3600 + 59 * 60 + 2);
        cases.push_back({"two records at 23:59", v, without(demo_, {fx[mid], fx[mid + 1]}), 0, ""});
    }
    {
        std::vector<std::string> v = demo_;
        v[fx[mid]] = with_time(v[fx[mid]], t_mid + 7200);
        v[fx[mid + 1]] = with_time(v[fx[mid + 1]], t_mid + 7201);
        cases.push_back({"two records two hours ahead", v, without(demo_, {fx[mid], fx[mid + 1]}), 0, ""});
    }
    {
        std::vector<std::string> v = demo_;
        v[fx.front()] = with_time(v[fx.front()], 23 * 3600 + 59 * 60);
        v[fx.back()] = with_time(v[fx.back()], b_time(v[fx.back()]) + 7200);
        cases.push_back({"garbled first and last records", v, without(demo_, {fx.front(), fx.back()}), 0, ""});
    }
    {
        // A pause of four hours from the middle: across midnight, and the same within one day; the
        // glider in the air at both ends, those hours are time without fixes inside the flight.
        const int to_23h = 23 * 3600 - t_mid;
        const std::vector<std::string> across = moved(moved(demo_, fx, 0, to_23h), fx, mid, 4 * 3600);
        const std::vector<std::string> in_day = moved(moved(demo_, fx, 0, 13 * 3600 - t_mid), fx, mid, 4 * 3600);
        cases.push_back({"a pause of 4 hours across midnight", across, in_day, 1, "3:59:01 without fixes, not checked"});
    }
    {
        // The clock restarts at 00:00:00 for five minutes, then comes back.
        std::vector<std::string> v = demo_;
        for (std::size_t k : five) v[fx[k]] = with_time(v[fx[k]], b_time(demo_[fx[k]]) - t_mid);
        cases.push_back({"a clock that restarts for five minutes", v, without(demo_, five_lines), 1,
                         "The clock restarts at 00:00:00 (line " + std::to_string(fx[mid] + 1) + "): " +
                             std::to_string(five.size()) + " fix(es) off the flight's time line ("});
    }
    {
        // Two recordings three hours apart: the second half after an A record, three hours later; the
        // glider in the air at both ends, those hours are time without fixes inside the flight.
        std::vector<std::string> v = moved(demo_, fx, mid, 3 * 3600);
        v.insert(v.begin() + std::ptrdiff_t(fx[mid]), "AXRG002");
        cases.push_back({"two recordings 3 hours apart", v, demo_, 1, "3:00:00 without fixes, not checked"});
    }
    {
        // Fifty minutes without a record in the middle: the fix before the gap stands for a minute of
        // it (the limit at the default check interval), the rest is told.
        std::vector<std::size_t> gap;
        for (std::size_t k = mid; k < fx.size() && b_time(demo_[fx[k]]) < t_mid + 3000; ++k) gap.push_back(fx[k]);
        const std::vector<std::string> v = without(demo_, gap);
        const int told = b_time(demo_[fx[mid + gap.size()]]) - b_time(demo_[fx[mid - 1]]) - 60;
        char said[32];
        std::snprintf(said, sizeof said, "%d:%02d:%02d without fixes", told / 3600, told / 60 % 60, told % 60);
        cases.push_back({"fifty minutes without fixes", v, v, 1, said});
    }
    const Figures plain = check(demo_, "plain.igc");
    ASSERT_TRUE(plain.lacking.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures got = check(c.faulted, "faulted.igc"), want = check(c.expected, "expected.igc");
        EXPECT_EQ(got.values, want.values);
        ASSERT_EQ(got.lacking.size(), c.lacking) << (got.lacking.empty() ? "" : got.lacking.front());
        if (!c.said.empty()) {
            EXPECT_NE(got.lacking.front().find(c.said), std::string::npos) << got.lacking.front();
        }
    }
}

// A run of 1 to 60 records given random times (drawn over the day, more than ten minutes away from
// the times around the run, so that none fits there) gives the figures of the file without those
// records, and says no more than it does.
TEST_F(IgcTimeFaults, RandomTimesOnARunAreLeftOut) {
    const std::vector<std::size_t> fx = fixes_of(demo_);
    for (const unsigned seed : {11u, 2027u, 90210u, 5u, 65u, 777u, 31337u, 4242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const std::size_t len = 1 + rng() % 60;
        const std::size_t at = 100 + rng() % (fx.size() - 500);
        const int lo = b_time(demo_[fx[at - 1]]) - 600, hi = b_time(demo_[fx[at + len]]) + 600;
        std::vector<std::string> v = demo_;
        std::vector<std::size_t> run;
        for (std::size_t k = at; k < at + len; ++k) {
            int t = 0;
            do t = int(rng() % 86400); while ((t >= lo && t <= hi) || (k > at && t == b_time(v[fx[k - 1]])));
            v[fx[k]] = with_time(v[fx[k]], t);
            run.push_back(fx[k]);
        }
        const Figures got = check(v, "random.igc"), want = check(without(demo_, run), "expected.igc");
        EXPECT_EQ(got.values, want.values);
        EXPECT_EQ(got.lacking, want.lacking);
        EXPECT_EQ(got.told, want.told);
        EXPECT_EQ(got.events, want.events);
    }
    // The two records of 11:30:53 and 11:30:54 written half an hour ahead, then five hours ahead or
    // back: the first, within the hour after the fix before it, never anchors the flight's time line.
    for (const int second : {5 * 3600, -5 * 3600}) {
        std::vector<std::string> v = demo_;
        std::vector<std::size_t> run;
        for (std::size_t k = 0; k < fx.size(); ++k) {
            const int t = b_time(demo_[fx[k]]);
            if (t == 11 * 3600 + 30 * 60 + 53) v[fx[k]] = with_time(v[fx[k]], t + 1800), run.push_back(fx[k]);
            if (t == 11 * 3600 + 30 * 60 + 54) v[fx[k]] = with_time(v[fx[k]], t + second), run.push_back(fx[k]);
        }
        ASSERT_EQ(run.size(), 2u);
        const Figures got = check(v, "ahead.igc"), want = check(without(demo_, run), "expected.igc");
        EXPECT_EQ(got.values, want.values) << second;
        EXPECT_EQ(got.lacking, want.lacking) << second;
    }
}

// The sample flight flown twice, one after the other in one file, in the ways a logger joins two
// flights: left on between them (the glider standing on the field), switched off between them (no
// fix for half an hour), or a second recording with its own A record and date. Each flight is checked
// from its release to its landing circuit, as it is alone: the file gives twice the figures of the
// one flight, whatever the step of the check, and says once that it holds two flights. Standing
// still high above the ground, the glider is not taken for landed.
TEST_F(IgcTimeFaults, FlightsOneAfterTheOtherGiveTheFiguresOfEachAlone) {
    std::vector<std::string> header, fixes;
    for (std::size_t k = 0; k < demo_.size(); ++k) (is_fix(demo_[k]) ? fixes : header).push_back(demo_[k]);
    const int t_first = b_time(fixes.front()), t_last = b_time(fixes.back());
    // The second flight starts `pause` s after the first ends.
    const auto second = [&](int pause) {
        std::vector<std::string> v;
        for (const std::string& l : fixes) v.push_back(with_time(l, b_time(l) - t_first + t_last + pause));
        return v;
    };
    const auto joined = [&](const std::vector<std::string>& between, int pause) {
        std::vector<std::string> v = header;
        v.insert(v.end(), fixes.begin(), fixes.end());
        v.insert(v.end(), between.begin(), between.end());
        const std::vector<std::string> s2 = second(pause);
        v.insert(v.end(), s2.begin(), s2.end());
        return v;
    };
    std::vector<std::string> standing;  // the last fix, every 4 s for half an hour
    for (int t = 4; t < 1800; t += 4) standing.push_back(with_time(fixes.back(), t_last + t));
    std::string date;
    for (const std::string& l : header)
        if (l.rfind("HFDTE", 0) == 0) date = l;
    ASSERT_FALSE(date.empty());
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"the logger left on between them", joined(standing, 1800)},
        {"no fix for half an hour between them", joined({}, 1800)},
        {"a second recording, three hours later", joined({"AXRG002", date}, 3 * 3600)},
    };
    for (const char* step : {"20", "5"}) {
        SCOPED_TRACE(std::string("Time_step ") + step);
        const Figures one = check(demo_, "one.igc", step);
        ASSERT_TRUE(one.told.empty());
        for (const auto& [what, lines] : cases) {
            SCOPED_TRACE(what);
            const Figures two = check(lines, "two.igc", step);
            for (const char* key : {"dt_noloc", "dt_fly", "dt_flat"})
                EXPECT_NEAR(std::stod(two.values.at(key)), 2.0 * std::stod(one.values.at(key)), 0.01) << key;
            EXPECT_TRUE(two.lacking.empty()) << two.lacking.front();
            // Each flight's changes in the summary, from its release: the one flight's, twice.
            std::vector<std::string> twice = one.events;
            twice.insert(twice.end(), one.events.begin(), one.events.end());
            EXPECT_FALSE(one.events.empty());
            EXPECT_EQ(two.events, twice);
            ASSERT_EQ(two.told.size(), 1u);
            EXPECT_EQ(two.told[0].rfind("2 flights in the file (the glider on the ground between them): each checked "
                                        "from its release to its landing circuit, the ", 0),
                      0u)
                << two.told[0];
        }
        // The glider standing still in the air for three minutes (hovering in a strong wind), high
        // above the ground: one flight, three minutes longer.
        std::vector<std::string> hover = header;
        const std::size_t mid = fixes.size() / 2;
        const int t_mid = b_time(fixes[mid]);
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            if (k <= mid) {
                hover.push_back(fixes[k]);
                if (k == mid)
                    for (int t = 4; t <= 180; t += 4) hover.push_back(with_time(fixes[mid], t_mid + t));
            } else {
                hover.push_back(with_time(fixes[k], b_time(fixes[k]) + 180));
            }
        }
        const Figures hovering = check(hover, "hover.igc", step);
        EXPECT_TRUE(hovering.told.empty()) << hovering.told.front();
        EXPECT_NEAR(std::stod(hovering.values.at("dt_fly")), std::stod(one.values.at("dt_fly")) + 180.0, 0.01);
    }
}

// The sample flight logged every 2 to 10 s (its fixes on those seconds kept), flown twice in one file
// with the glider standing on the field between the flights or the logger off there: the file gives
// twice the figures of the one flight at every logging interval, each flight ending at its own
// touchdown.
TEST_F(IgcTimeFaults, EveryLoggingIntervalGivesTheFiguresOfEachFlightAlone) {
    std::vector<std::string> header, fixes;
    for (const std::string& l : demo_) (is_fix(l) ? fixes : header).push_back(l);
    for (const int every : {2, 3, 6, 10}) {
        SCOPED_TRACE("a fix every " + std::to_string(every) + " s");
        const int t0 = b_time(fixes.front());
        std::vector<std::string> kept;
        for (const std::string& l : fixes)
            if ((b_time(l) - t0) % every == 0) kept.push_back(l);
        const int t_last = b_time(kept.back());
        std::vector<std::string> one = header;
        one.insert(one.end(), kept.begin(), kept.end());
        const Figures alone = check(one, "one.igc");
        for (const bool logger_on : {true, false}) {
            SCOPED_TRACE(logger_on ? "the logger on between them" : "the logger off between them");
            std::vector<std::string> two = one;
            if (logger_on)
                for (int t = every; t < 1800; t += every) two.push_back(with_time(kept.back(), t_last + t));
            for (const std::string& l : kept) two.push_back(with_time(l, b_time(l) - t0 + t_last + 1800));
            const Figures both = check(two, "two.igc");
            for (const char* key : {"dt_noloc", "dt_fly", "dt_flat"})
                EXPECT_NEAR(std::stod(both.values.at(key)), 2.0 * std::stod(alone.values.at(key)), 0.01) << key;
            ASSERT_EQ(both.told.size(), 1u);
            EXPECT_EQ(both.told[0].rfind("2 flights in the file", 0), 0u) << both.told[0];
        }
    }
}

}  // namespace

namespace {

// The longest chain of records (the most records kept) a time line can lay over records whose times
// are given, each a step of 1 s to an hour after the one before it in the day; each record weighs
// `weight` (a record that must stay weighs more than all the others together). Counted here
// independently of the reader: the heaviest chain ending at each record, from the heaviest ending at
// a time within the hour before it, found in a tree of maxima over the seconds of the day.
int64_t heaviest_chain(const std::vector<int>& times, const std::vector<int64_t>& weight) {
    constexpr int kSize = 1 << 17;  // >= 86400 seconds
    std::vector<int64_t> tree(2 * kSize, 0);
    const auto best_in = [&](int lo, int hi) {  // the heaviest chain ending at a time in [lo, hi]
        int64_t m = 0;
        for (lo += kSize, hi += kSize + 1; lo < hi; lo /= 2, hi /= 2) {
            if (lo & 1) m = std::max(m, tree[std::size_t(lo++)]);
            if (hi & 1) m = std::max(m, tree[std::size_t(--hi)]);
        }
        return m;
    };
    int64_t best = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const int t = times[k];
        const int64_t here = weight[k] + (t > 0 ? best_in(std::max(0, t - 3600), t - 1) : 0);
        best = std::max(best, here);
        for (std::size_t q = std::size_t(t) + kSize; q >= 1; q /= 2) tree[q] = std::max(tree[q], here);
    }
    return best;
}

// A clean log of a glider's flight: a fix every 1 to 9 s from 09:00 for about two hours.
std::vector<std::string> clean_log(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> v = {"AXXX001", "HFDTE150626"};
    int t = 9 * 3600, north = 30000;
    for (int k = 0; k < 1500; ++k) {
        char b[64];
        std::snprintf(b, sizeof b, "B%s45%05dN00930000EA%05d%05d", rg_test::hhmmss(t).c_str(), north, 1000 + k % 500,
                      1000 + k % 500);
        v.push_back(b);
        const int step = 1 + int(rng() % 9);
        t += step;
        north += step * 3;  // 5.6 m a second
    }
    return v;
}

class GarbledCopies : public ::testing::Test {
protected:
    rg_test::ReaderEnv env;
};

// Garbled copies of three clean logs (the sample flight, the same logged every 10 s, a generated
// flight): the first two to five records given random times (from an hour before the first fix to
// ten hours after it: later, two records before midnight would make a pause across midnight before
// the flight, a reading the reader allows); one record read back 1 s to 10 minutes; one digit of one
// record's time changed.
// The reader keeps exactly as many fixes as the longest chain counted here over the same records
// (repeats of the record before skipped first, as the reader does), and, whenever a longest chain
// keeps every good fix of the clean log's reading, it keeps them all: a garbled record is left out
// rather than a good fix.
TEST_F(GarbledCopies, TheReaderKeepsTheLongestChainAndEveryGoodFix) {
    const std::vector<std::string> demo = rg_test::igc_lines(rg_test::read_file(rg_test::data_dir() / "igc/DEMO.IGC"));
    std::vector<std::string> thinned;
    for (const std::string& l : demo)
        if (!rg_test::is_fix(l) || rg_test::b_time(l) % 10 == 0) thinned.push_back(l);
    const std::vector<std::pair<std::string, std::vector<std::string>>> logs = {
        {"the sample flight", demo}, {"the sample flight every 10 s", thinned}, {"a generated flight", clean_log(3)}};
    const auto read = [&](const std::vector<std::string>& lines) {
        rg_test::write_file(env.path("g.igc"), rg_test::igc_text(lines));
        return read_igc(env.path("g.igc").string(), false);
    };
    int copies = 0, good_kept_asked = 0;
    for (const auto& [what, clean] : logs) {
        SCOPED_TRACE(what);
        std::vector<std::size_t> fx;
        for (std::size_t k = 0; k < clean.size(); ++k)
            if (rg_test::is_fix(clean[k])) fx.push_back(k);
        // The clean log's reading: its good fixes, by their times.
        const IgcReadResult plain = read(clean);
        std::set<int> good_times;
        for (int32_t i = 1; i <= plain.nrec; ++i) good_times.insert(int(plain.fixes(0, i)));
        for (int kind = 0; kind < 3; ++kind) {
            for (unsigned seed = 1; seed <= 60; ++seed) {
                std::mt19937 rng(seed * 7919u + unsigned(kind));
                std::vector<std::string> v = clean;
                std::vector<bool> garbled(fx.size(), false);
                const auto set_time = [&](std::size_t k, int t) {
                    v[fx[k]] = rg_test::with_time(v[fx[k]], t);
                    garbled[k] = true;
                };
                const int first = rg_test::b_time(clean[fx[0]]);
                if (kind == 0) {
                    const std::size_t count = 2 + rng() % 4;
                    for (std::size_t k = 0; k < count; ++k) set_time(k, first - 3600 + int(rng() % (11 * 3600)));
                } else {
                    const std::size_t k = 1 + rng() % (fx.size() - 2);
                    const int t = rg_test::b_time(clean[fx[k]]);
                    if (kind == 1) {
                        set_time(k, t - 1 - int(rng() % 600));
                    } else {
                        std::string hms = rg_test::hhmmss(t);
                        const std::size_t d = rng() % 6;
                        hms[d] = char('0' + (hms[d] - '0' + 1 + int(rng() % 9)) % 10);
                        const int h = std::stoi(hms.substr(0, 2)), m = std::stoi(hms.substr(2, 2)), s = std::stoi(hms.substr(4, 2));
                        if (h > 23 || m > 59 || s > 59) continue;
                        set_time(k, h * 3600 + m * 60 + s);
                    }
                    // A time equal to a neighbour's makes a repeat (skipped whichever it is): not this test's.
                    const int g = rg_test::b_time(v[fx[k]]);
                    if (g == rg_test::b_time(v[fx[k - 1]]) || g == rg_test::b_time(v[fx[k + 1]])) continue;
                }
                ++copies;
                SCOPED_TRACE("kind " + std::to_string(kind) + ", seed " + std::to_string(seed));
                // The records the chain is laid over: a repeat of the record before skipped.
                std::vector<int> times;
                std::vector<int64_t> plain_weight, good_weight;
                std::vector<bool> good;
                for (std::size_t k = 0; k < fx.size(); ++k) {
                    const int t = rg_test::b_time(v[fx[k]]);
                    if (!times.empty() && t == times.back()) continue;
                    times.push_back(t);
                    good.push_back(!garbled[k] && good_times.count(t) > 0);
                }
                const int64_t heavy = int64_t(times.size()) + 1;
                for (const bool g : good) {
                    plain_weight.push_back(1);
                    good_weight.push_back(g ? heavy : 1);
                }
                const int64_t longest = heaviest_chain(times, plain_weight);
                const int64_t with_good = heaviest_chain(times, good_weight);
                const int64_t goods = int64_t(std::count(good.begin(), good.end(), true));
                // The longest chain that keeps every good fix: all of them and the garbled it holds.
                const int64_t keeping_good = with_good >= goods * heavy ? goods + (with_good - goods * heavy) : -1;
                const IgcReadResult got = read(v);
                EXPECT_EQ(got.nrec, longest) << rg_test::igc_text(std::vector<std::string>(v.begin() + std::ptrdiff_t(fx[0]), v.begin() + std::ptrdiff_t(fx[0] + 8)));
                EXPECT_TRUE(got.time_line.off_line.empty());
                if (keeping_good == longest) {
                    ++good_kept_asked;
                    std::set<int> kept;
                    for (int32_t i = 1; i <= got.nrec; ++i) kept.insert(int(got.fixes(0, i)));
                    int lost = 0;
                    for (std::size_t k = 0; k < times.size(); ++k) lost += good[k] && kept.count(times[k]) == 0;
                    EXPECT_EQ(lost, 0);
                }
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(copies, 450);
    EXPECT_GT(good_kept_asked, 250);
}

}  // namespace
