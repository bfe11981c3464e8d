// Generated logs against the time line the test knows they were flown on. Each log is a glider's
// flight with a logger's clock: runs of fixes one to ten seconds apart, crossing midnight UTC as they
// come, and faults dropped in between: a record repeated, or repeated at its time a few metres on; a
// single record whose time is hours off; a pause of one to twelve hours (across midnight or not); the
// clock set back by hours for a minute or more and coming back; a new recording on a later date; and
// loggers left on for more than a day. The test keeps its own account while it writes the log: the
// true time of every fix, which records are left out and why, the runs off the line, and the texts the
// pilot is told. Every log is read through one reader kept from log to log (a batch's) and, one in
// four, by a fresh one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/reader_env.hpp"
#include "records/read_igc.hpp"
#include "shared/shared_state.hpp"
#include "support/igc_text.hpp"

using namespace rg_test;

namespace {

constexpr int64_t kDaySeconds = 86400;

// What the reader should give back for a generated log.
struct Expected {
    std::vector<int64_t> times;  // each fix kept: its true time, s from the start of the header's day
    std::vector<int> altitudes;  // and its altitude (each record's own: which record it is)
    int garbled = 0;             // records left out as their time fits neither neighbour
    int garbled_line = 0;        // the first of them: its line and its time as written
    int64_t garbled_written = 0;
    std::vector<OffLineRun> off_line;
    std::vector<int32_t> recording_starts;
    int joined_line = 0;        // the line the second recording begins at
    int64_t joined_gap = 0;     // the time from the fix before to its first fix
};

// H:MM:SS (hours as many as it takes) and HH:MM:SS (a time of day).
std::string duration(int64_t s) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld:%02d:%02d", static_cast<long long>(s / 3600), int(s / 60 % 60), int(s % 60));
    return b;
}
std::string clock(int64_t s) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return b;
}

// The warnings that account gives, in the reader's words.
std::vector<std::string> warnings_of(const Expected& e) {
    std::vector<std::string> w;
    if (e.garbled > 0)
        w.push_back(std::to_string(e.garbled) +
                    " fix(es) left out, their time fitting neither the fix before nor the fix after, the first at " +
                    clock(e.garbled_written) + " (line " + std::to_string(e.garbled_line) + ")");
    if (!e.recording_starts.empty())
        w.push_back("The file joins " + std::to_string(e.recording_starts.size() + 1) +
                    " recordings: the second begins at line " + std::to_string(e.joined_line) + ", " +
                    duration(e.joined_gap) + " after the fix before; the time between them is not counted");
    return w;
}

// Writes one log and keeps its account.
class LogWriter {
public:
    explicit LogWriter(unsigned seed) : rng_(seed) {}

    std::string text;  // the file
    Expected expected;
    int repeats = 0, pauses = 0, pauses_across_midnight = 0;  // the faults written

    // A record at true time t written at `written` (s of the day), at the glider's next position; kept
    // or not, as the account says.
    void record(int64_t written, bool kept, int64_t t) {
        ++serial_;
        const int64_t north = int64_t(45) * 60000 + 30000 + 2 * serial_;  // thousandths of a minute, 3.7 m a record
        const int alt = 1000 + serial_ % 50000;
        last_line_ = b_record(written, north, alt);
        line(last_line_);
        last_written_ = written;
        if (!kept) return;
        expected.times.push_back(t);
        expected.altitudes.push_back(alt);
    }
    // A fix on the clock, at true time t.
    void fix(int64_t t) {
        record(t % kDaySeconds, true, t);
        now_ = t;
    }

    // Fixes `count` steps of `step` s on from the last.
    void run(int count, int step) {
        for (int k = 0; k < count && now_ + step < end_by_; ++k) fix(now_ + step);
    }

    // A log of about `records` records from a random time of the header's day, faults among runs of 80
    // fixes at least (more than the reader weighs at once), `step` s apart at most; with `faults`, the
    // kinds dropped in.
    void write(int records, int max_step, bool faults) {
        line("AXXX001");
        line("HFDTE150626");
        fix(int64_t(rng_() % kDaySeconds));
        run(80, 1 + int(rng_() % unsigned(max_step)));
        while (int(expected.times.size()) < records && now_ < kLastTime) {
            const unsigned kind = faults ? rng_() % 7 : 0;
            const int64_t room = end_by_ - now_;
            if (kind == 1) repeat(rng_() % 2 == 0);
            else if (kind == 2) garbled();
            else if (kind == 3 && room > 43200 + 4000) pause();
            else if (kind == 4) set_back();
            else if (kind == 5 && expected.recording_starts.size() < 3) new_recording();
            run(80 + int(rng_() % 400), 1 + int(rng_() % unsigned(max_step)));
            if (end_by_ - now_ < 1000) break;
        }
    }

private:
    // Past this true time no fault begins: the log's dates stay within the month.
    static constexpr int64_t kLastTime = 4 * kDaySeconds;

    int line(const std::string& l) {
        text += l + "\r\n";
        return ++lines_;
    }
    static std::string b_record(int64_t written, int64_t north, int alt) {
        char b[64];
        std::snprintf(b, sizeof b, "B%s%02d%05dN00930000EA%05d%05d", hhmmss(int(written)).c_str(), int(north / 60000),
                      int(north % 60000), alt, alt);
        return b;
    }

    // Whether a record written at `written` (s of the day) would fit a pause's fix before it: within the
    // hour after it by the clock (with a minute's margin either side). Such a record would bring the
    // clock back to that fix: the test writes none.
    bool fits_a_pause(int64_t written) const {
        for (const int64_t a : pause_anchors_) {
            const int64_t ahead = ((written - a) % kDaySeconds + kDaySeconds) % kDaySeconds;
            if (ahead <= 3660 || ahead >= kDaySeconds - 60) return true;
        }
        return false;
    }

    // The record before again: the same record (skipped as it is), or at its time a few metres on (the
    // second of two fixes at one time, skipped). No word either way.
    void repeat(bool same) {
        ++repeats;
        if (same) {
            text += last_line_ + "\r\n";
            ++lines_;
            return;
        }
        record(last_written_, false, 0);
    }

    // One record written hours off (two to twenty-two), left out.
    void garbled() {
        const int64_t written = (now_ + 7200 + int64_t(rng_() % (20 * 3600))) % kDaySeconds;
        if (fits_a_pause(written)) return;
        record(written, false, 0);
        if (expected.garbled++ == 0 || lines_ < expected.garbled_line) {
            expected.garbled_line = lines_;
            expected.garbled_written = written;
        }
    }

    // A pause of one to twelve hours: the next fix at its true time (across midnight, on the next day).
    // Whatever is written within the day after the fix before would come back to it: the log ends
    // before.
    void pause() {
        int64_t next = now_ + 3700 + int64_t(rng_() % (43200 - 3800));
        if (next % kDaySeconds < 60) next += 60;  // a clock at 00:00 after a pause is a restart
        ++pauses;
        pauses_across_midnight += next / kDaySeconds != now_ / kDaySeconds;
        pause_anchors_.push_back(now_ % kDaySeconds);
        end_by_ = std::min(end_by_, now_ + kDaySeconds - 3700);
        fix(next);
    }

    // The clock set back by two to twelve hours, within the day, for 70 to 200 records one to five
    // seconds apart, then right again: a run off the line after the fix kept before.
    void set_back() {
        const int64_t of_day = now_ % kDaySeconds;
        const int step = 1 + int(rng_() % 5), count = 70 + int(rng_() % 131);
        if (of_day < 7200 + 200 || end_by_ - now_ < 2000) return;
        const int64_t back = 7200 + int64_t(rng_() % uint64_t(std::min<int64_t>(of_day - 100, 43200) - 7200));
        for (int k = 1; k <= count; ++k)
            if (fits_a_pause(of_day + k * step - back)) return;
        OffLineRun run;
        run.after_fix = int32_t(expected.times.size());
        run.fixes = count;
        run.span = float((count - 1) * step);
        run.jump = float(step - back);
        run.written = float(of_day + step - back);
        run.restart = false;
        for (int k = 1; k <= count; ++k) {
            record(of_day + k * step - back, false, 0);
            if (k == 1) run.line = lines_;
        }
        expected.off_line.push_back(run);
        fix(now_ + int64_t(count + 1) * step);
    }

    // A new recording (an A record and its date) from ten minutes to thirty hours on: its fixes on its
    // date.
    void new_recording() {
        const int64_t next = now_ + 600 + int64_t(rng_() % (30 * 3600));
        char date[32];
        std::snprintf(date, sizeof date, "HFDTE%02d0626", int(15 + next / kDaySeconds));
        const int at = line("AXXX00" + std::to_string(expected.recording_starts.size() + 2));
        line(date);
        if (expected.recording_starts.empty()) {
            expected.joined_line = at;
            expected.joined_gap = next - now_;
        }
        expected.recording_starts.push_back(int32_t(expected.times.size()) + 1);
        // Nothing after it comes back to a pause before it.
        pause_anchors_.clear();
        end_by_ = std::numeric_limits<int64_t>::max();
        fix(next);
    }

    std::mt19937 rng_;
    int lines_ = 0, serial_ = 0;
    int64_t now_ = 0;           // the true time of the last fix on the clock
    int64_t last_written_ = 0;  // the time written on the last record
    std::string last_line_;
    std::vector<int64_t> pause_anchors_;  // the time of day of the fix before each pause of this recording
    int64_t end_by_ = std::numeric_limits<int64_t>::max();
};

class IgcTimeLineGenerated : public ::testing::Test {
protected:
    ReaderEnv env;
};

TEST_F(IgcTimeLineGenerated, EveryFixOnItsTrueTimeAndEveryFaultAccountedFor) {
    IgcReader kept_reader;
    // Logs with: repeats, garbled records, runs off the line, pauses, pauses across midnight, new
    // recordings, midnight passed.
    int seen[7] = {0, 0, 0, 0, 0, 0, 0};
    for (unsigned seed = 1; seed <= 240; ++seed) {
        LogWriter w(seed);
        // Most logs a few hours; one in forty a logger left on, one fix a second, for one to two days.
        const bool left_on = seed % 40 == 0;
        if (left_on) w.write(86400 + int(seed * 997 % 86400), 1, false);
        else w.write(200 + int(seed * 7919 % 3000), 10, true);
        const Expected& e = w.expected;
        seen[0] += w.repeats > 0;
        seen[1] += e.garbled > 0;
        seen[2] += !e.off_line.empty();
        seen[3] += w.pauses > 0;
        seen[4] += w.pauses_across_midnight > 0;
        seen[5] += !e.recording_starts.empty();
        seen[6] += e.times.back() >= kDaySeconds;
        write_file(env.path("g.igc"), w.text);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(e.times.size()) + " fixes kept");
        const auto check = [&](const IgcReadResult& r) {
            ASSERT_EQ(r.nrec, int32_t(e.times.size()));
            for (int32_t i = 1; i <= r.nrec; ++i) {
                ASSERT_EQ(r.fixes(0, i), float(e.times[std::size_t(i - 1)])) << "fix " << i;
                ASSERT_EQ(r.fixes(3, i), float(e.altitudes[std::size_t(i - 1)])) << "fix " << i;
            }
            EXPECT_EQ(r.warnings, warnings_of(e));
            EXPECT_EQ(r.time_line.recording_starts, e.recording_starts);
            ASSERT_EQ(r.time_line.off_line.size(), e.off_line.size());
            for (std::size_t k = 0; k < e.off_line.size(); ++k) {
                const OffLineRun &got = r.time_line.off_line[k], &want = e.off_line[k];
                EXPECT_EQ(got.after_fix, want.after_fix) << k;
                EXPECT_EQ(got.fixes, want.fixes) << k;
                EXPECT_EQ(got.span, want.span) << k;
                EXPECT_EQ(got.jump, want.jump) << k;
                EXPECT_EQ(got.line, want.line) << k;
                EXPECT_EQ(got.written, want.written) << k;
                EXPECT_EQ(got.restart, want.restart) << k;
            }
        };
        check(kept_reader.read(env.path("g.igc").string(), false));
        if (seed % 4 == 1) check(read_igc(env.path("g.igc").string(), false));
        if (HasFatalFailure()) return;
    }
    // The generator met every fault in many logs.
    for (const int n : seen) EXPECT_GE(n, 20);
}

}  // namespace
