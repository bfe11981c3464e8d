// The flight's time line laid over the fixes of an IGC file: garbled runs left out, runs off the line
// handed to the check, pauses across midnight and dated recordings laid on their day.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "records/igc_read_state.hpp"

namespace igc_read {

namespace {

// A duration of any length as "H:MM:SS".
std::string duration_text(float t) { return left_adjust(whole_hms(std::max(0.0f, t))); }

// Records at the file's end this far ahead of the fix before are no garbled run.
constexpr float kJoinedGap = 3.0f * 3600.0f;

constexpr int32_t kGarbledFixes = 10;    // a run of at most this many records is garbled, whatever its times
constexpr float kGarbledSpan = 60.0f;     // so is a longer one that spans at most a minute by its own clock
constexpr float kClockStep = 300.0f;      // a logger writes its fixes at most five minutes apart
constexpr int32_t kGarbledRun = 64;       // the longest garbled run weighed against the fixes kept before it
constexpr float kMidnightPause = 43200.0f;  // a pause across midnight is shorter than half a day
constexpr float kRestartAt = 60.0f;       // a clock that restarts writes a time of the day's first minute
constexpr int32_t kReturnSearch = 20000;  // how many fixes on the return of the clock is looked for
constexpr int32_t kWeighed = 4 * kGarbledRun;  // how many records the readings at a fault are weighed over

// Lays the flight's time line over the fixes read (1..n, row 0 their times as written) and leaves out
// the fixes off it; the fixes kept close up in order, row 0 then holding their time on the line.
// A fix follows the one kept before it on its day, or on the next when the step, counted round the
// clock, is short (rolled). The time line is the reading that leaves out the fewest records: the line
// begins at the record of the file's first few from which the longest chain leaves out the fewest of
// the first records (lay_start); where a record does not follow the fix kept before it, the line goes
// on from that fix, from one kept earlier, or, while the fixes kept are the file's first few, from a
// later record (the fixes kept all left out), whichever leaves out fewer of the next kWeighed records,
// counted by their longest chain (cheapest_way); a record is never the line's anchor when the records
// after it do not follow it. Of readings that leave out as many, the one whose clock steps most evenly
// over the records they differ on is taken; of as even ones, the one that leaves out fixes kept read
// ahead of the record that follows the fix before them, else the fewest fixes kept left out.
// The fixes of a new recording (after
// an A record or an HFDTE line) lie on their own date when the file gives both dates, else after the
// fix before. Off the line are:
// - a garbled run: records whose times fit neither the fix kept before them nor the one after, that
//   are few (kGarbledFixes), span at most a minute by their own clock, or keep no clock of their own
//   (fewer than half of them a logger's step from the record before); or at the file's start, the
//   records before the line begins; or at the file's end, records whose step to their neighbour is no
//   plausible step (back, or ahead by more than an hour and less than kJoinedGap, beyond which they are
//   a recording of their own);
// - a longer run that keeps a clock of its own, that the clock leaves the line for and comes back from
//   (a clock restarted or set back), or the rest of the file when it never comes back: a restart to the
//   day's first minute, a step back that is no pause across midnight (read as the next day when that
//   makes a pause of less than half a day). These come back as OffLineRun for the check to tell, with
//   the time they span by their own clock: the sum of their steps forward of at most an hour, across
//   restarts. The line never starts again at a restart: the fixes before it stay.
// A pause, a pause across midnight or a run off the line to the file's end begins only at a record
// from which a clock goes on; any other record there is garbled.
// A recording begins at a fix after a new recording's line; the warning about it is kept in st.joined.
// (Whether a long stretch without fixes lies between two flights is the check's to tell, over the
// terrain.)
class TimeLayer {
public:
    TimeLayer(IgcRead& st, FixStore& f, int32_t n) : st_(st), f_(f), v_(f.view(n)), n_(n), accepted_(f.scratch.kept) {}

    // Nearly always: one recording, every step forward within the hour, in one day; nothing to lay.
    bool laid_as_read() const {
        if (!st_.new_recordings.empty()) return false;
        for (int32_t i = 2; i <= n_; ++i) {
            const float dt = v_(0, i) - v_(0, i - 1);
            if (!(dt >= 0.0f && dt <= kShortStep)) return false;
        }
        return true;
    }
    // The steps, in this order.
    void find_begins();
    void lay_start();
    void lay_rest();
    int32_t close_up();
    void give_back(FlightTimeLine& out, bool fr);

private:
    struct Begin {
        int32_t fix, date, line;  // the fix that begins a new recording, its date (0: none), its line
    };
    struct Run {
        int32_t before, from, to;  // the fix kept before it, as read; its records
        OffLineRun run;
    };
    // A reading on from record i that does not follow the fix kept before it: the last `drop` fixes
    // kept left out (-1: every fix kept, the line starting again at `at`), and the records from i up to
    // `at`, where the line goes on (n + 1: the file's end); `cost` the records it leaves out.
    struct Way {
        int32_t cost, drop, at;
    };

    float t(int32_t i) const { return v_(0, i); }
    int32_t line_of(int32_t i) const { return f_.lines[std::size_t(i - 1)]; }
    const Begin* begun_at(int32_t i) const {
        const auto b = std::lower_bound(begins_.begin(), begins_.end(), i, [](const Begin& x, int32_t j) { return x.fix < j; });
        return b != begins_.end() && b->fix == i ? &*b : nullptr;
    }
    bool begins_recording(int32_t i) const { return !begins_.empty() && begun_at(i) != nullptr; }
    // The first fix from i on that begins a recording (n + 1: none).
    int32_t next_begin(int32_t i) const {
        const auto b = std::lower_bound(begins_.begin(), begins_.end(), i, [](const Begin& x, int32_t j) { return x.fix < j; });
        return b != begins_.end() ? b->fix : n_ + 1;
    }
    static bool agrees(float t0, float c) { return t0 < c && c - t0 <= kShortStep; }
    // Whether a record written at r follows a fix at t0 on the line: at most an hour after it.
    static bool follows(float t0, float r) {
        const float c = rolled(r, t0);
        return c >= t0 && c - t0 <= kShortStep;
    }
    // Whether record k follows the record before it (by their times as written).
    bool steps_on(int32_t k) const { return follows(t(k - 1), t(k)); }
    // Whether record k lies a logger's step (kClockStep at most) from the record before, either way (a
    // clock run backwards is a clock too).
    bool clock_step(int32_t k) const {
        const float step = std::fabs(rolled(t(k), t(k - 1)) - t(k - 1));
        return step > 0.0f && step <= kClockStep;
    }
    // Whether records i..j keep a clock of their own: at least half of them a logger's step from the
    // record before.
    bool keeps_clock(int32_t i, int32_t j) const {
        int32_t on = 0;
        for (int32_t k = i + 1; k <= j; ++k) on += clock_step(k) ? 1 : 0;
        return 2 * on >= j - i;
    }
    // Whether a clock goes on from record i: the next record follows it (or lies a logger's step from
    // it) and the records after keep a clock (the last record, or one before a new recording, ends
    // what it belongs to).
    bool clock_from(int32_t i) const {
        if (i == n_ || begins_recording(i + 1)) return true;
        int32_t j = i + 1;
        while (j < std::min(n_, i + kGarbledRun) && !begins_recording(j + 1)) ++j;
        return (steps_on(i + 1) || clock_step(i + 1)) && keeps_clock(i, j);
    }
    void garbled(int32_t i, int32_t j) {  // i..j left out as garbled
        for (int32_t k = i; k <= j; ++k) st_.out_of_time.add(line_of(k), t(k));
    }
    // The time a run i..j spans by its own clock: its steps forward of at most an hour, added.
    float own_span(int32_t i, int32_t j) const {
        float span = 0.0f;
        for (int32_t k = i + 1; k <= j; ++k) {
            const float step = rolled(t(k), t(k - 1)) - t(k - 1);
            if (step > 0.0f && step <= kShortStep) span += step;
        }
        return span;
    }
    // The fixes kept hold their time on the line in row 0 (given back their time as written when they
    // are left out again); kept_back(1) is the last.
    void accept(int32_t i, float c) {
        accepted_.push_back({i, t(i)});
        v_(0, i) = c;
    }
    int32_t kept_back(int32_t k) const { return accepted_[accepted_.size() - std::size_t(k)].fix; }
    float at_back(int32_t k) const { return t(kept_back(k)); }
    int32_t kept() const { return int32_t(accepted_.size()); }
    void drop_kept(int32_t count);
    bool start_may_go() const;
    int32_t lay_following(int32_t i);
    int32_t off_the_line(int32_t i);
    Way cheapest_way(int32_t i, Way here, bool restart) const;
    int32_t not_following(int32_t j, int32_t to, int32_t enough) const;
    bool evener(const Way& a, const Way& b) const;
    bool read_ahead(const Way& w, int32_t i) const;
    double unevenness(const Way& w, int32_t common, int32_t to) const;
    void start_again(int32_t i, int32_t j);

    IgcRead& st_;
    FixStore& f_;
    const FixStore::View v_;
    const int32_t n_;
    std::vector<Begin> begins_;
    // The fixes kept so far, in order, with their times as written; the last is the fix kept before
    // the one being laid. Room for every fix, reserved once.
    std::vector<IgcReader::KeptFix>& accepted_;
    std::vector<Run> runs_;
    std::vector<std::pair<int32_t, int32_t>> starts_;  // fix as read, line
    int32_t first_ = 1;
};

// The fixes that begin a new recording, in order: each with the date of the recording (0: no date)
// and the line its first line is on. A few, nearly always none.
void TimeLayer::find_begins() {
    for (const IgcRead::NewRecording& rec : st_.new_recordings) {
        const auto first = std::upper_bound(f_.lines.begin(), f_.lines.begin() + n_, rec.line);
        if (first == f_.lines.begin() + n_) break;
        const int32_t i = int32_t(first - f_.lines.begin()) + 1;
        if (begins_.empty() || begins_.back().fix != i) begins_.push_back({i, rec.date, rec.line});
        else if (begins_.back().date == 0) begins_.back().date = rec.date;
    }
}

// At the start: the line begins at the record, among the first kGarbledRun + 1, that leaves out the
// fewest of the file's first records (kWeighed, up to a new recording or a restart of the clock that
// a clock goes on from):
// those before it and those the longest chain from it passes by; on a tie, the earliest. A chain steps
// on to a record at most an hour after the one before, or, past its first step, pauses (over an hour
// ahead, or across midnight for less than half a day) to a record a clock goes on from: a record whose
// step to the next is no plausible step does not begin the line. The records before it are garbled.
void TimeLayer::lay_start() {
    int32_t window = std::min({n_, kWeighed, next_begin(2) - 1});
    for (int32_t p = 2; p <= window; ++p)
        if (t(p) < kRestartAt && rolled(t(p), t(p - 1)) < t(p - 1) && clock_from(p)) window = p - 1;
    // The longest chain from each record of the window, counted back from its end: `on` from a record
    // a chain has stepped to (it may pause), `begun` from the record it begins at.
    std::vector<int32_t> on(std::size_t(window) + 1, 1), begun(std::size_t(window) + 1, 1);
    std::vector<char> clock(std::size_t(window) + 1, 0);
    for (int32_t p = 1; p <= window; ++p) clock[std::size_t(p)] = clock_from(p) ? 1 : 0;
    for (int32_t q = window - 1; q >= 1; --q) {
        const float tq = t(q), day0 = kDay * std::floor(tq / kDay);
        for (int32_t p = q + 1; p <= window; ++p) {
            const float c = rolled(t(p), tq);
            const bool steps = agrees(tq, c);
            const bool pauses = !steps && clock[std::size_t(p)] &&
                                (c > tq || (t(p) >= kRestartAt && day0 + kDay + t(p) - tq < kMidnightPause));
            if (steps) begun[std::size_t(q)] = std::max(begun[std::size_t(q)], on[std::size_t(p)] + 1);
            if (steps || pauses) on[std::size_t(q)] = std::max(on[std::size_t(q)], on[std::size_t(p)] + 1);
        }
    }
    int32_t fewest = window;
    for (int32_t k = 1; k <= std::min(window, kGarbledRun + 1); ++k) {
        const int32_t left_out = window - begun[std::size_t(k)];
        if (left_out < fewest) {
            fewest = left_out;
            first_ = k;
        }
    }
    if (first_ > 1) garbled(1, first_ - 1);
    accepted_.clear();
    accepted_.reserve(std::size_t(n_));
    accepted_.push_back({first_, t(first_)});
}

// The last `count` fixes kept are left out as garbled, with any run left off the line after them.
void TimeLayer::drop_kept(int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        const int32_t q = accepted_.back().fix;
        v_(0, q) = accepted_.back().written;
        accepted_.pop_back();
        st_.out_of_time.add(line_of(q), t(q));
        while (!runs_.empty() && runs_.back().before >= q) {
            garbled(runs_.back().from, runs_.back().to);
            runs_.pop_back();
        }
    }
}

// Whether the fixes kept so far may all go, the line starting again later: no more of them than a
// garbled run, none beginning a recording.
bool TimeLayer::start_may_go() const {
    if (accepted_.size() > std::size_t(kGarbledRun)) return false;
    for (const IgcReader::KeptFix& q : accepted_)
        if (begins_recording(q.fix)) return false;
    return true;
}

// The line starts again at record j: every fix kept and every run off the line so far left out as
// garbled, with the records from i to j.
void TimeLayer::start_again(int32_t i, int32_t j) {
    for (const IgcReader::KeptFix& q : accepted_) {
        v_(0, q.fix) = q.written;
        st_.out_of_time.add(line_of(q.fix), q.written);
    }
    for (const Run& run : runs_) garbled(run.from, run.to);
    runs_.clear();
    starts_.clear();
    garbled(i, j - 1);
    first_ = j;
    accepted_.assign(1, {j, t(j)});
}

// Nearly every record follows the fix kept before it: those from i on are laid one after the other,
// the day of the fix kept before carried from one to the next while its time is whole seconds within
// kWholeSecondsBelow (else found again by rolled). Gives back the first record not laid.
int32_t TimeLayer::lay_following(int32_t i) {
    float t_kept = t(accepted_.back().fix);
    float day = kDay * std::floor(t_kept / kDay), in_day = t_kept - day;
    bool carried = true;
    for (const int32_t stop = next_begin(i); i < stop; ++i) {
        const float r = t(i);
        const float c = carried ? rolled_from(r, day, in_day) : rolled(r, t_kept);
        if (!(c >= t_kept && c - t_kept <= kShortStep)) break;
        accept(i, c);
        t_kept = c;
        carried = c >= 0.0f && c < kWholeSecondsBelow && r == float(int32_t(r));
        day = c - r;
        in_day = r;
    }
    return i;
}

void TimeLayer::lay_rest() {
    for (int32_t i = first_ + 1; i <= n_;) {
        i = lay_following(i);
        if (i > n_) break;
        const float t0 = at_back(1), r = t(i);
        if (const Begin* b = begun_at(i)) {
            // A new recording: on its date when both are known, else after the fix before.
            const float day0 = kDay * std::floor(t0 / kDay);
            float c = b->date != 0 && st_.header_date != 0 ? float(b->date - st_.header_date) * kDay + r : day0 + r;
            if (c < t0) c = day0 + r + kDay * std::ceil((t0 - (day0 + r)) / kDay);
            starts_.push_back({i, b->line});
            accept(i, c);
            ++i;
            continue;
        }
        if (follows(t0, r)) {
            accept(i, rolled(r, t0));
            ++i;
            continue;
        }
        i = off_the_line(i);
    }
}

// Record i does not follow the fix kept before it: back, or more than an hour ahead. The reading that
// leaves out the fewest records from here is taken; gives back the next record to lay (n + 1: none).
int32_t TimeLayer::off_the_line(int32_t i) {
    const int32_t last = accepted_.back().fix;
    const float t0 = t(last), r = t(i);
    const float day0 = kDay * std::floor(t0 / kDay);
    const float c = rolled(r, t0);
    // Where does the clock come back?
    int32_t back = 0;
    for (int32_t k = i + 1; k <= std::min(n_, i + kReturnSearch) && back == 0 && !begins_recording(k); ++k)
        if (agrees(t0, rolled(t(k), t0))) back = k;
    int32_t end = back != 0 ? back - 1 : n_;
    const bool ends_file = back == 0 && end == n_;
    const bool restart = r < kRestartAt;
    const bool midnight = c < t0 && !restart && day0 + kDay + r - t0 < kMidnightPause;
    // At the file's end the records are garbled when few or keeping no clock, unless they begin a
    // recording of their own.
    const bool end_garbled =
        ends_file && !(c - t0 >= kJoinedGap) && (end - i + 1 <= kGarbledFixes || !keeps_clock(i, end));
    // A record from which no clock goes on is no anchor for a pause or a run off the line: garbled
    // alone.
    const bool lone = back == 0 && !end_garbled && !clock_from(i);
    // The records this fix's reading leaves out: up to the return of the clock; none for a pause
    // (ahead, or across midnight); else the rest of the file (also when the record is garbled alone:
    // nothing after it comes back to the fix kept before, no anchor either).
    const bool pause = back == 0 && !end_garbled && !lone && (c > t0 || midnight);
    const Way here{back != 0 ? back - i : pause ? 0 : n_ - i + 1, 0, back != 0 ? back : pause ? i : n_ + 1};
    const Way way = cheapest_way(i, here, c < t0 && restart);
    if (way.drop < 0) {
        start_again(i, way.at);
        return first_ + 1;
    }
    if (way.drop > 0) {
        drop_kept(way.drop);
        return i;  // this fix again, after the fix kept before them
    }
    if (way.at != here.at) {
        // Records i.. up to a later record that follows the fix kept before them.
        back = way.at;
        end = back - 1;
    }
    if (back != 0 || end_garbled) {
        const float span = own_span(i, end);
        if (end - i + 1 <= kGarbledFixes || span <= kGarbledSpan || !keeps_clock(i, end))
            garbled(i, end);
        else
            runs_.push_back({last, i, end, OffLineRun{0, end - i + 1, span, c - t0, line_of(i), r, c < t0 && restart}});
        return end + 1;
    }
    if (lone) {
        garbled(i, i);
        return i + 1;
    }
    if (c > t0) {
        accept(i, c);  // a pause, or a recording after the first
        return i + 1;
    }
    if (midnight) {
        accept(i, day0 + kDay + r);  // a pause across midnight
        return i + 1;
    }
    // The clock never comes back: the rest of the file is off the line.
    runs_.push_back({last, i, n_, OffLineRun{0, n_ - i + 1, own_span(i, n_), c - t0, line_of(i), r, restart}});
    return n_ + 1;
}

// The reading that leaves out the fewest records on from record i, which does not follow the fix kept
// before it, counted over the records from i up to kWeighed on: `here` (the
// records up to the first that comes back to the fix kept before, or none for a pause, or the rest of
// the file); or the last k fixes kept (none or up to a garbled run's, none beginning a recording) and
// the records from i up to one, within a garbled run's reach, that follows the fix kept before them;
// or, while the fixes kept may all go and the record is no restart
// of the clock, every fix kept and the records from i until one a clock goes on from. From the record
// the line goes on from, the records the longest chain from it passes by count too. Of
// readings that leave out as many, the evener (evener), and of as even ones, the one that leaves out
// fixes kept that were read ahead of record i (read_ahead), else the first found; the line starts
// again only when that leaves out fewer.
TimeLayer::Way TimeLayer::cheapest_way(int32_t i, Way here, bool restart) const {
    if (here.cost == 0) return here;
    // Every reading counted over the same records, from i up to kWeighed on.
    const int32_t to = std::min(n_, i + kWeighed);
    Way best = here;
    best.cost = std::min(here.at, to + 1) - i + (here.at <= to ? not_following(here.at, to, n_) : 0);
    for (int32_t k = 0; k <= kGarbledRun && k < kept() && k <= best.cost; ++k) {
        if (k > 0 && begins_recording(kept_back(k))) break;
        const float tp = at_back(k + 1);
        for (int32_t j = i; j <= n_ && k + (j - i) <= best.cost && j - i <= kGarbledRun && !begins_recording(j); ++j) {
            if (!agrees(tp, rolled(t(j), tp))) continue;
            const int32_t base = k + (j - i);
            const Way way{base + not_following(j, to, best.cost - base), k, j};
            if (way.cost < best.cost || (way.cost == best.cost && (evener(way, best) ||
                                                                   (!evener(best, way) && read_ahead(way, i) && !read_ahead(best, i)))))
                best = way;
        }
    }
    if (!restart && start_may_go()) {
        const int32_t all = kept();
        Way again{best.cost, 0, 0};
        for (int32_t j = i; j <= n_ && all + (j - i) < again.cost && j - i <= kGarbledRun && !begins_recording(j); ++j) {
            if (!clock_from(j)) continue;
            const int32_t base = all + (j - i);
            const int32_t cost = base + not_following(j, to, again.cost - base);
            if (cost < again.cost) again = Way{cost, -1, j};
        }
        if (again.drop < 0) return again;
    }
    return best;
}

// Of records j + 1..to, how many the longest chain from record j passes by: a chain of records each
// later than the one before (times taken within half a day of record j's); none past a new recording.
// Counted up to one more than `enough`.
int32_t TimeLayer::not_following(int32_t j, int32_t to, int32_t enough) const {
    std::vector<float>& tails = f_.scratch.stood;  // the least last time of a chain of each length
    tails.clear();
    const float tj = t(j);
    int32_t seen = 0;
    for (int32_t q = j + 1; q <= to && !begins_recording(q); ++q) {
        ++seen;
        float x = std::fmod(t(q) - tj, kDay);
        if (x < -kDay / 2) x += kDay;
        else if (x >= kDay / 2) x -= kDay;
        if (x > 0.0f) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), x);
            if (at == tails.end()) tails.push_back(x);
            else *at = x;
        }
        if (seen - int32_t(tails.size()) > enough) break;
    }
    return seen - int32_t(tails.size());
}


// Of two readings that leave out as many records, whether `a` keeps the evener clock: over the records
// between the fix kept before both and the first record both go on to, the sum of each step's square
// over the records it spans is smaller (a garbled time makes a step uneven, whichever way it lies);
// on a tie, the one found first (the fewer fixes kept left out).
// When either goes on to the file's end, neither is evener: the fixes kept stay.
bool TimeLayer::evener(const Way& a, const Way& b) const {
    if (a.at > n_ || b.at > n_ || a.drop < 0 || b.drop < 0) return false;
    const int32_t common = std::max(a.drop, b.drop) + 1, to = std::max(a.at, b.at);
    if (common > kept()) return false;
    // (Sums that differ only by their rounding are even.)
    return unevenness(a, common, to) < unevenness(b, common, to) * (1.0 - 1e-9);
}

// Whether reading w leaves out fixes kept that were all read ahead of record i, which follows the fix
// kept before them: records out of their place (two swapped, the one written first is the later).
bool TimeLayer::read_ahead(const Way& w, int32_t i) const {
    if (w.drop <= 0 || w.at != i) return false;
    const float c = rolled(t(i), at_back(w.drop + 1));
    for (int32_t k = 1; k <= w.drop; ++k)
        if (!(at_back(k) > c)) return false;
    return true;
}

// The steps of reading w from the common-th fix kept counted back, over the fixes it keeps, then from
// its record `at` over the records that follow, up to record `to`: each step's square over the
// records it spans, added.
double TimeLayer::unevenness(const Way& w, int32_t common, int32_t to) const {
    int32_t pi = kept_back(common);
    float pt = t(pi);
    double sum = 0.0;
    const auto step = [&](int32_t i, float c) {
        const double d = double(c) - double(pt);
        sum += d * d / double(i - pi);
        pi = i;
        pt = c;
    };
    for (int32_t k = common - 1; k > w.drop; --k) step(kept_back(k), at_back(k));
    for (int32_t j = w.at; j <= to; ++j) {
        const float c = rolled(t(j), pt);
        if (agrees(pt, c)) step(j, c);
    }
    return sum;
}

// The fixes kept close up (in the order kept, which is the order read), with their times on the line;
// when every fix is kept, each is in its place already. Gives back how many.
int32_t TimeLayer::close_up() {
    const int32_t m = kept();
    if (m < n_) {
        int32_t to = 0;
        for (const IgcReader::KeptFix& k : accepted_) {
            const int32_t i = k.fix;
            if (++to == i) continue;
            for (int32_t row = 0; row <= 4; ++row) v_(row, to) = v_(row, i);
            f_.lines[std::size_t(to - 1)] = f_.lines[std::size_t(i - 1)];
        }
        f_.lines.resize(std::size_t(m));
    }
    return m;
}

// The runs off the line and the recordings' starts, by the fixes kept; the warning about recordings
// joined.
void TimeLayer::give_back(FlightTimeLine& out, bool fr) {
    // A fix's place among those kept (0: not kept).
    const auto kept_as = [&](int32_t i) {
        const auto k = std::lower_bound(accepted_.begin(), accepted_.end(), i,
                                        [](const IgcReader::KeptFix& x, int32_t j) { return x.fix < j; });
        return k != accepted_.end() && k->fix == i ? int32_t(k - accepted_.begin()) + 1 : 0;
    };
    for (Run& run : runs_) {
        run.run.after_fix = kept_as(run.before);
        out.off_line.push_back(run.run);
    }
    std::sort(starts_.begin(), starts_.end());
    for (const auto& s : starts_)
        if (kept_as(s.first) > 1) out.recording_starts.push_back(kept_as(s.first));
    if (out.recording_starts.empty()) return;
    const int32_t second = out.recording_starts.front();
    int32_t line = 0;
    for (const auto& s : starts_)
        if (kept_as(s.first) == second) line = s.second;
    const std::string count = std::to_string(out.recording_starts.size() + 1), where = std::to_string(line);
    const std::string gap = duration_text(v_(0, second) - v_(0, second - 1));
    st_.joined = fr ? "Le fichier joint " + count + " enregistrements : le deuxième commence à la ligne " + where +
                          ", " + gap + " après le point d'avant ; le temps entre eux n'est pas compté"
                    : "The file joins " + count + " recordings: the second begins at line " + where + ", " + gap +
                          " after the fix before; the time between them is not counted";
}

}  // namespace

void lay_time_line(IgcRead& st, FixStore& f, int32_t& nrec, FlightTimeLine& out, bool fr) {
    if (nrec < 1) return;
    TimeLayer layer(st, f, nrec);
    if (layer.laid_as_read()) return;
    layer.find_begins();
    layer.lay_start();
    layer.lay_rest();
    nrec = layer.close_up();
    layer.give_back(out, fr);
}

// What the pilot is told about the flight's time line and the fixes left out, on one line (empty:
// nothing to tell).
std::string time_line_text(const IgcRead& st, bool fr) {
    std::string text;
    // A clause on fixes left out for one reason.
    const auto left_out = [&](const LeftOut& out, const char* why_fr, const char* why_en) {
        if (out.count == 0) return;
        if (!text.empty()) text += fr ? " ; " : "; ";
        const std::string first = clock_text(out.time) + (fr ? " (ligne " : " (line ") + std::to_string(out.line) + ")";
        text += std::to_string(out.count) + (fr ? " point(s) écarté(s), " : " fix(es) left out, ") +
                (fr ? why_fr : why_en) + (fr ? ", le premier à " : ", the first at ") + first;
    };
    left_out(st.left_out,
             "à 0°N 0°E ou hors de portée de la trace (plus de 500 km/h depuis le point gardé avant)",
             "at 0°N 0°E or out of the track's reach (over 500 km/h from the fix kept before)");
    left_out(st.out_of_time, "leur heure ne s'accordant ni au point d'avant ni au point d'après",
             "their time fitting neither the fix before nor the fix after");
    return text;
}

}  // namespace igc_read
