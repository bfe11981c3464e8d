#include "records/read_igc.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "records/read_ftr.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "tasks/read_fpl.hpp"

namespace {

constexpr std::size_t kLineLen = 256;  // a line is taken up to this length
constexpr std::size_t kKeyLen = 60;    // key and value of a split line

std::string num(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Columns c1..c2 (from 1) of a line; columns past its end are blanks, i.e. absent.
std::string_view cols(std::string_view line, std::size_t c1, std::size_t c2) {
    if (c1 < 1 || c2 < c1 || c1 > line.size()) return {};
    return line.substr(c1 - 1, std::min(c2, line.size()) - (c1 - 1));
}

// The first item of a numeric field read in free form into an integer: blanks around it are ignored
// and a blank, a comma or a slash ends it. False (v unchanged) when the field holds no integer.
bool field_int(std::string_view f, int32_t& v) {
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    std::size_t j = i;
    bool neg = false;
    if (j < f.size() && (f[j] == '-' || f[j] == '+')) neg = f[j++] == '-';
    const std::size_t d0 = j;
    int64_t n = 0;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9' && j - d0 < 10) n = n * 10 + (f[j++] - '0');
    if (j > d0 && (j == f.size() || f[j] == ' ' || f[j] == ',' || f[j] == '/') && n <= INT32_MAX) {
        v = static_cast<int32_t>(neg ? -n : n);
        return true;
    }
    return read_int(f, v);  // anything unusual: the full free-form rules
}

// A fixed field of N columns from column c1 of a line that holds it: all digits (the usual case, read
// at once), or read in free form by field_int.
template <std::size_t N>
bool fixed_int(std::string_view line, std::size_t c1, int32_t& v) {
    const char* p = line.data() + (c1 - 1);
    int32_t n = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned d = unsigned(static_cast<unsigned char>(p[i])) - unsigned('0');
        if (d > 9) return field_int(line.substr(c1 - 1, N), v);
        n = n * 10 + int32_t(d);
    }
    v = n;
    return true;
}

struct Ext {
    int32_t c1 = 0, c2 = 0;  // columns of an extension, 0 when not declared
    bool declared() const { return c1 > 0 && c2 > 0; }
};

constexpr float kNoSmallestInterval = 36000.0f;  // the smallest interval before any is taken

// Fixes left out for one reason: their count, and the line and the time as written of the first.
struct LeftOut {
    int32_t count = 0;
    int32_t line = 0;
    float time = 0.0f;
    void add(int32_t line_no, float t_written) {
        if (count++ == 0 || line_no < line) {
            line = line_no;
            time = t_written;
        }
    }
};

// The reader's state for one file.
struct IgcRead {
    FileComplaints fc;
    IgcHeaderFound found = [] {  // what the header lines tell ("XXX": no competition identifier)
        IgcHeaderFound f;
        f.cn = "XXX";
        return f;
    }();
    Ext enl, mop, lad, lod;
    float t_last = -999999.0f;
    int32_t skipped = 0;
    int32_t dropped = 0;      // fixes beyond the room of the array
    int32_t headers_dropped = 0;
    int32_t ncrec = 0;        // C records met
    bool past_b = false;
    bool task_refused = false;
    bool plan_refused = false;
    float dtmin = kNoSmallestInterval, dtmax = 0.0f;  // the smallest and the largest interval, for the console
    float mean = 0.0f;  // mean interval, for the console
    // Last values read of each numeric field (a field that does not read keeps them).
    int32_t hh = 0, mm = 0, ss = 0, lat_d = 0, lat_m = 0, lon_d = 0, lon_m = 0, palt = 0, galt = 0, enl_v = 0,
            mop_v = 0;
    int32_t c_lat_d = 0, c_lat_m = 0, c_lon_d = 0, c_lon_m = 0;
    int32_t bad_fixes = 0;    // B records skipped: cut short, unreadable or impossible
    int32_t line_no = 0;      // the line being read, from 1
    float lat_last = 0.0f, lon_last = 0.0f;  // the position of the last fix stored
    // Every fix stored so far at another time than the one before it (after it, or before it as
    // across midnight) and within the positions' own error of it: the track needs no other test and
    // holds no repeat (the figures below are then those of the fixes kept).
    bool plain = true;
    // Fixes left out as no position (0°N 0°E exactly) or out of the track's reach: their count and the
    // first of them (line and time as written).
    LeftOut left_out;
    // Fixes left out because their time fits neither the fix before nor the one after.
    LeftOut out_of_time;
    // The date of the header's HFDTE line (a Julian day, 0 when none), and the lines after the first
    // fix that begin a new recording (an A record, an HFDTE line) with the date they give (0: none).
    int32_t header_date = 0;
    struct NewRecording {
        int32_t line = 0;
        int32_t date = 0;
    };
    std::vector<NewRecording> new_recordings;
    // The warning about recordings joined in the file ("": none).
    std::string joined;
    // The task the C records declare, as read; the records receive it before a line of the embedded
    // plan is taken and at the end of the read (declare_task), from the first point not yet given.
    struct TaskPoint {
        float lat = 0.0f, lon = 0.0f;
        std::string name;
    };
    std::vector<TaskPoint> task;
    std::size_t task_given = 0;
    bool refusal_given = false;
};

constexpr std::size_t kFixedB = 35;  // a B record's fixed fields end at this column

// Where the fixes go: the caller's array, at most its columns; or, when the caller gives none, a list
// that grows with the fixes read (room reserved from the file's size, never filled beforehand) and
// becomes an array of exactly the fixes read at the end.
class FixStore {
public:
    FixStore(FArray<float, 2>& ppp, std::size_t file_size, IgcReader::Scratch& scratch)
        : lines(scratch.lines), scratch(scratch), ppp_(ppp), own_(!ppp.allocated()), own_fixes_(scratch.fixes) {
        own_fixes_.clear();
        lines.clear();
        if (own_) {
            room_ = INT32_MAX;
            // A fix takes a B record of 35 characters and a line end at least.
            own_fixes_.reserve(std::min<std::size_t>(file_size / (kFixedB + 1) + 1, std::size_t(INT32_MAX / 5)) * 5);
            lines.reserve(own_fixes_.capacity() / 5);
        } else if (ppp.lbound(1) <= 0 && ppp.ubound(1) >= 4 && ppp.lbound(2) <= 1) {
            room_ = std::max(0, ppp.ubound(2));
        }
    }
    int32_t room() const { return room_; }
    void put(int32_t n, float t, float lat, float lon, float alt, float engine) {
        if (own_) {
            own_fixes_.insert(own_fixes_.end(), {t, lat, lon, alt, engine});
            return;
        }
        ppp_(0, n) = t;
        ppp_(1, n) = lat;
        ppp_(2, n) = lon;
        ppp_(3, n) = alt;
        ppp_(4, n) = engine;
    }
    float time(int32_t n) const { return own_ ? own_fixes_[std::size_t(n - 1) * 5] : ppp_(0, n); }
    float& at(int32_t row, int32_t n) { return own_ ? own_fixes_[std::size_t(n - 1) * 5 + std::size_t(row)] : ppp_(row, n); }
    // Fixes 1..n as columns of `stride` floats from `first` (valid until the next fix is stored).
    struct View {
        float* first;
        std::size_t stride;
        float& operator()(int32_t row, int32_t n) const { return first[std::size_t(n - 1) * stride + std::size_t(row)]; }
    };
    View view(int32_t n) {
        if (own_) return {own_fixes_.data(), 5};
        if (n < 1) return {nullptr, 0};
        return {&ppp_(0, 1), std::size_t(ppp_.extent(1))};
    }
    // The fix's line in the file.
    std::vector<int32_t>& lines;
    // The rest of the reader's scratch.
    IgcReader::Scratch& scratch;
    // The caller's array given its own fixes (rows 0..4, one column per fix read, at least one).
    // False when the memory cannot be had.
    bool hand_over(int32_t nrec) {
        if (!own_) return true;
        // Every element is written when there are fixes; the one column of none holds zeros.
        if (!(nrec > 0 ? ppp_.allocate_for_overwrite({0, 4}, {1, nrec}) : ppp_.allocate({0, 4}, {1, 1}))) return false;
        std::copy(own_fixes_.begin(), own_fixes_.begin() + std::size_t(nrec) * 5, ppp_.data());
        own_fixes_.clear();  // the memory stays with the reader for its next read
        return true;
    }

private:
    FArray<float, 2>& ppp_;
    bool own_;
    int32_t room_ = 0;
    std::vector<float>& own_fixes_;
};
constexpr int32_t kBadFixesLogged = 10;

// A B record that cannot be a fix: logged (the first few), counted for one warning at the end.
void skip_fix(IgcRead& st, std::string_view line, std::string_view why) {
    if (++st.bad_fixes <= kBadFixesLogged)
        log_message_f(slash_safe(st.fc.file) + ": B record skipped (" + std::string(why) + "): " +
                      slash_safe(controls_blanked(line)));
}

// Minutes of a B record with the extra digits of a LAD or LOD extension appended: divisor 60000 for
// the five digits, ten times more for each extra digit the record holds.
bool minutes_with_extension(std::string_view line, std::size_t c1, std::size_t c2, const Ext& ext, int32_t& v,
                            float& divisor) {
    divisor = 60000.0f;
    if (!ext.declared()) return fixed_int<5>(line, c1, v);  // the line holds the fixed fields
    const std::string_view base = cols(line, c1, c2);
    if (base.size() != c2 - c1 + 1) return field_int(base, v);
    char buf[16];
    std::size_t n = 0;
    for (char c : base) buf[n++] = c;
    for (char c : cols(line, std::size_t(ext.c1), std::size_t(std::max(ext.c1, ext.c2)))) {
        if (c < '0' || c > '9' || n >= base.size() + 3) break;
        buf[n++] = c;
        divisor *= 10.0f;
    }
    return field_int(std::string_view(buf, n), v);
}

// A declared extension is read only when it lies within the line (without trailing blanks) and after
// column 35; otherwise it is 0.
int32_t extension_value(std::string_view line, std::size_t len, const Ext& ext, int32_t& last) {
    if (!ext.declared() || ext.c1 <= 35) return 0;
    if (std::size_t(ext.c2) > len) return 0;
    field_int(cols(line, std::size_t(ext.c1), std::size_t(ext.c2)), last);
    return last;
}

constexpr double kRad = 3.14159265358979323846 / 180.0;
constexpr double kEarthRadius = 6371000.0;  // m, the mean radius

constexpr double kMaxSpeed = 500.0 / 3.6;  // m/s
constexpr double kPositionError = 500.0;   // m
// Degrees of latitude and longitude together below which two positions are closer than the
// positions' own error: a degree of either is no longer than one of a great circle, and the margin
// is far above the rounding of the sum in single precision.
constexpr float kNearDeg = float(0.99 * kPositionError / (kRad * kEarthRadius));

// Degrees of latitude and of longitude between two positions, added: below kNearDeg they are closer
// than the positions' own error.
float step_deg(float lat0, float lon0, float lat1, float lon1) { return std::fabs(lat1 - lat0) + std::fabs(lon1 - lon0); }

constexpr float kDay = 86400.0f;
// The longest step across midnight: a logger writes its fixes seconds apart, and a step of more than
// an hour back in the day is the clock's, not the next day's.
constexpr float kShortStep = 3600.0f;

// The time on the flight's time line (seconds from the start of its first UTC day) of a fix written
// at t_read (seconds of its day) after a fix at t on that line: the day of that fix, or the next one
// when the step forward, counted round the clock, is short (midnight passed); just after midnight, a
// short step back to a time written before it stays on the day before. rolled_from takes the fix's
// day on the line (`day`, a whole number of days) and its time in that day (`in_day`) as rolled finds
// them.
float rolled_from(float t_read, float day, float in_day) {
    float x = day + t_read;
    if (t_read < in_day) {
        if (t_read + kDay - in_day <= kShortStep) x += kDay;
    } else if (in_day + kDay - t_read <= kShortStep) {
        x -= kDay;
    }
    return x;
}
float rolled(float t_read, float t) {
    const float day = kDay * std::floor(t / kDay);
    return rolled_from(t_read, day, t - day);
}

// Below this time on the line (97 days), a time of whole seconds and its day are held exactly in
// single precision, and the day rolled finds for a time c laid at whole seconds t_read of its day is
// c - t_read: the quotient c / kDay, at least a 86400th below the next whole number, never rounds up
// to it.
constexpr float kWholeSecondsBelow = 8388608.0f;

void b_record(IgcRead& st, std::string_view line, bool qgpsa, FixStore& fixes, int32_t& nrec) {
    st.past_b = true;
    const std::size_t len = trim_trailing_blanks(line).size();
    if (len < kFixedB) {
        skip_fix(st, line, "cut short");
        return;
    }
    // An unreadable field keeps the value of the fix before; the first fix has none to keep.
    const int32_t before[] = {st.hh, st.mm, st.ss, st.lat_d, st.lat_m, st.lon_d, st.lon_m};
    bool readable = fixed_int<2>(line, 2, st.hh);
    readable &= fixed_int<2>(line, 4, st.mm);
    readable &= fixed_int<2>(line, 6, st.ss);
    readable &= fixed_int<2>(line, 8, st.lat_d);
    float div_lat = 60000.0f, div_lon = 60000.0f;
    readable &= minutes_with_extension(line, 10, 14, st.lad, st.lat_m, div_lat);
    readable &= fixed_int<3>(line, 16, st.lon_d);
    readable &= minutes_with_extension(line, 19, 23, st.lod, st.lon_m, div_lon);
    const char* why = nullptr;
    if (!readable && nrec == 0) why = "unreadable";
    else if (st.hh < 0 || st.hh > 23 || st.mm < 0 || st.mm > 59 || st.ss < 0 || st.ss > 59) why = "impossible time";
    // 60.000 minutes (a logger's rounding) is the next whole degree.
    else if (st.lat_d < 0 || st.lat_d > 90 || st.lat_m < 0 || static_cast<float>(st.lat_m) > div_lat ||
             (st.lat_d == 90 && st.lat_m > 0))
        why = "impossible latitude";
    else if (st.lon_d < 0 || st.lon_d > 180 || st.lon_m < 0 || static_cast<float>(st.lon_m) > div_lon ||
             (st.lon_d == 180 && st.lon_m > 0))
        why = "impossible longitude";
    if (why) {
        // The values of the last good fix stay for the next record's unreadable fields.
        st.hh = before[0], st.mm = before[1], st.ss = before[2];
        st.lat_d = before[3], st.lat_m = before[4], st.lon_d = before[5], st.lon_m = before[6];
        skip_fix(st, line, why);
        return;
    }
    const float t_read = static_cast<float>(st.hh * 3600 + st.mm * 60 + st.ss);
    float lat = static_cast<float>(st.lat_d) + static_cast<float>(st.lat_m) / div_lat;
    float lon = static_cast<float>(st.lon_d) + static_cast<float>(st.lon_m) / div_lon;
    // (Columns 15 and 24 are within the fixed fields.)
    if (line[14] == 'S') lat = -lat;
    if (line[23] == 'W') lon = -lon;
    if (lat == 0.0f && lon == 0.0f) {
        // A logger writes 0°N 0°E before it has a position: no fix, and nothing of it is kept for the
        // next record's unreadable fields.
        st.hh = before[0], st.mm = before[1], st.ss = before[2];
        st.lat_d = before[3], st.lat_m = before[4], st.lon_d = before[5], st.lon_m = before[6];
        st.left_out.add(st.line_no, t_read);
        return;
    }
    // The time as written; the flight's time line is laid once every fix is read (lay_time_line).
    const float t = t_read;
    fixed_int<5>(line, 26, st.palt);
    fixed_int<5>(line, 31, st.galt);
    const int32_t enl = extension_value(line, len, st.enl, st.enl_v);
    const int32_t mop = extension_value(line, len, st.mop, st.mop_v);

    // The same record twice is one fix. A record at the time of the one before it but elsewhere is
    // kept until the track's reach has been tested: either may be the wild one.
    if (nrec > 0 && t == st.t_last && lat == st.lat_last && lon == st.lon_last) {
        ++st.skipped;
        return;
    }
    if (nrec >= fixes.room()) {
        ++st.dropped;
        return;
    }
    ++nrec;
    bool& gps_alt = st.found.qgps_alt;
    if (nrec == 1 && !gps_alt) {
        if (st.palt == 0 && st.galt != 0) gps_alt = true;
        else if (st.palt != 0 && st.galt == 0) gps_alt = false;
        else gps_alt = qgpsa;
        console_free("qgps_alt " + std::string(qgpsa ? "T" : "F") + " " + std::to_string(st.palt) + " " +
                     std::to_string(st.galt) + " " + (gps_alt ? "T" : "F"));
    }
    const float thr = rdigc001.enl_thr;
    fixes.put(nrec, t, lat, lon, static_cast<float>(gps_alt ? st.galt : st.palt),
              (static_cast<float>(enl) >= thr || static_cast<float>(mop) >= thr) ? 999.0f : 0.0f);
    fixes.lines.push_back(st.line_no);
    if (nrec > 1) {
        const float dt = t - st.t_last;
        st.dtmin = std::min(st.dtmin, dt);
        st.dtmax = std::max(st.dtmax, dt);
        st.plain = st.plain && dt != 0.0f && step_deg(st.lat_last, st.lon_last, lat, lon) <= kNearDeg;
    }
    st.t_last = t;
    st.lat_last = lat;
    st.lon_last = lon;
}

// Distance in metres between two positions in degrees, on a sphere of the earth's mean radius.
double distance_m(double lat1, double lon1, double lat2, double lon2) {
    const double s1 = std::sin((lat2 - lat1) * kRad / 2.0), s2 = std::sin((lon2 - lon1) * kRad / 2.0);
    const double a = s1 * s1 + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * s2 * s2;
    return 2.0 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

// Whether one track can hold two fixes dt seconds apart: the second lies within what 500 km/h (far
// above any glider's speed) covers in that time, with 500 m more for the positions' own error.
bool within_reach(float lat_a, float lon_a, float lat_b, float lon_b, double dt) {
    const double limit = kMaxSpeed * dt + kPositionError;
    // Along the meridian, then along a parallel no longer than the equator's arc: a way between the
    // two that is no shorter than the great circle. When even that is within reach (fixes a few metres
    // apart, nearly always), the great circle is, with a margin far above its rounding.
    const double dlat = std::fabs(double(lat_b) - double(lat_a)), dlon = std::fabs(double(lon_b) - double(lon_a));
    if ((dlat + dlon) * (kRad * kEarthRadius * (1.0 + 1e-9)) <= limit) return true;
    return distance_m(lat_a, lon_a, lat_b, lon_b) <= limit;
}

// Leaves out the fixes the track cannot have reached, then the repeats. The track is the longest run
// of fixes each within reach of the one before; from its ends, outwards, a fix is kept when it lies
// within reach of the last fix kept. A single wild fix, or a run of them, is thus left out wherever it
// stands, the track's first fixes included. A position repeated over several fixes (a frozen GPS, or
// invalid fixes repeating the last position through an outage) was the glider's at the first of them:
// the time to the next true position counts from there when that is longer. The fixes kept close up
// in order; a kept fix at the time of the kept fix before it is skipped as a repeat (after the reach
// test, so that a good fix at the time of a wild one is kept). Then the console's interval figures
// and the steps back in time are taken.
void keep_reachable_fixes(IgcRead& st, FixStore& f, int32_t& nrec) {
    if (st.plain) return;
    const int32_t n = nrec;
    const FixStore::View v = f.view(n);
    std::vector<char>& keep = f.scratch.reach_keep;  // empty while every fix is kept
    keep.clear();
    // The interval figures are taken again over the fixes kept.
    st.dtmin = kNoSmallestInterval;
    st.dtmax = 0.0f;
    if (n >= 2) {
        // The fix before: its time, its position, and the time since which that position has stood.
        float t0 = v(0, 1), lat0 = v(1, 1), lon0 = v(2, 1), since = t0;
        float dtmin = st.dtmin, dtmax = st.dtmax;
        bool in_order = true;  // every fix after the one before it in time
        int32_t best = 1, best_len = 1, run = 1;
        const float* fix = &v(0, 2);
        for (int32_t i = 2; i <= n; ++i, fix += v.stride) {
            const float t = fix[0], lat = fix[1], lon = fix[2], dt = t - t0;
            dtmin = std::min(dtmin, dt);
            dtmax = std::max(dtmax, dt);
            in_order &= dt > 0.0f;
            // Fixes closer than the positions' own error are within reach whatever their times.
            const float step = step_deg(lat0, lon0, lat, lon);
            const bool reached =
                step <= kNearDeg || within_reach(lat0, lon0, lat, lon, std::max(std::fabs(dt), std::fabs(t - since)));
            if (step != 0.0f) since = t;
            t0 = t, lat0 = lat, lon0 = lon;
            run = reached ? run + 1 : 1;
            if (run > best_len) {
                best_len = run;
                best = i - run + 1;
            }
        }
        if (best_len == n && in_order) {
            // Every fix kept, none a repeat, no step back: the figures are taken.
            st.dtmin = dtmin;
            st.dtmax = dtmax;
            return;
        }
        if (best_len < n) {
            // Each fix's time since its position has stood.
            std::vector<float>& stood = f.scratch.stood;
            stood.assign(std::size_t(n) + 1, 0.0f);
            stood[1] = v(0, 1);
            for (int32_t i = 2; i <= n; ++i)
                stood[std::size_t(i)] = v(1, i) != v(1, i - 1) || v(2, i) != v(2, i - 1) ? v(0, i) : stood[std::size_t(i - 1)];
            const auto reach = [&](int32_t a, int32_t b) {
                return within_reach(v(1, a), v(2, a), v(1, b), v(2, b),
                                    std::max(std::fabs(v(0, b) - v(0, a)), std::fabs(stood[std::size_t(b)] - stood[std::size_t(a)])));
            };
            keep.assign(std::size_t(n) + 1, 0);
            for (int32_t i = best; i < best + best_len; ++i) keep[std::size_t(i)] = 1;
            for (int32_t i = best + best_len, last = best + best_len - 1; i <= n; ++i)
                if (reach(last, i)) keep[std::size_t(last = i)] = 1;
            for (int32_t i = best - 1, last = best; i >= 1; --i)
                if (reach(i, last)) keep[std::size_t(last = i)] = 1;
        }
    }
    int32_t m = 0;
    float dtmin = st.dtmin, dtmax = st.dtmax;
    for (int32_t i = 1; i <= n; ++i) {
        if (!keep.empty() && !keep[std::size_t(i)]) {
            st.left_out.add(f.lines[std::size_t(i - 1)], std::fmod(v(0, i), kDay));
            continue;
        }
        if (m > 0) {
            const float dt = v(0, i) - v(0, m);
            if (dt == 0.0f) {
                ++st.skipped;
                continue;
            }
            dtmin = std::min(dtmin, dt);
            dtmax = std::max(dtmax, dt);
        }
        ++m;
        if (m == i) continue;
        for (int32_t r = 0; r <= 4; ++r) v(r, m) = v(r, i);
        f.lines[std::size_t(m - 1)] = f.lines[std::size_t(i - 1)];
    }
    nrec = m;
    st.dtmin = dtmin;
    st.dtmax = dtmax;
}

// A duration of any length as "H:MM:SS".
std::string duration_text(float t) { return left_adjust(whole_hms(std::max(0.0f, t))); }

// The date of an HFDTE line ("HFDTE150626", "HFDTEDATE:150626,01") as a Julian day; 0 when it gives
// none.
int32_t hfdte_date(std::string_view line) {
    std::string key, val;
    extract_key_val(line, key, val);
    const std::string_view d = key == "HFDTEDATE" ? std::string_view(val).substr(0, 6) : cols(line, 6, 11);
    if (d.size() != 6 || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    const auto two = [&](std::size_t i) { return int32_t(d[i] - '0') * 10 + int32_t(d[i + 1] - '0'); };
    const int32_t day = two(0), month = two(2), yy = two(4);
    if (day < 1 || day > 31 || month < 1 || month > 12) return 0;
    return jd(yy < 80 ? 2000 + yy : 1900 + yy, month, day);
}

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

void c_record(IgcRead& st, std::string_view line) {
    ++st.ncrec;
    if (st.ncrec == 1) {
        int32_t n = 0;
        if (field_int(cols(line, 24, 25), n)) console_free("C record turnpoints " + std::to_string(n));
        return;
    }
    if (st.task_refused) return;
    if (st.task.size() > std::size_t(maxtp)) {
        report_refused(st.fc, "declared task points", "points de la tâche déclarée", st.ncrec - 1, 0, maxtp + 1);
        st.task_refused = true;
        return;
    }
    field_int(cols(line, 2, 3), st.c_lat_d);
    field_int(cols(line, 4, 8), st.c_lat_m);
    field_int(cols(line, 10, 12), st.c_lon_d);
    field_int(cols(line, 13, 17), st.c_lon_m);
    float lat = static_cast<float>(st.c_lat_d) + static_cast<float>(st.c_lat_m) / 60000.0f;
    float lon = static_cast<float>(st.c_lon_d) + static_cast<float>(st.c_lon_m) / 60000.0f;
    if (cols(line, 9, 9) == "S") lat = -lat;
    if (cols(line, 18, 18) == "W") lon = -lon;
    st.task.push_back({lat, lon, controls_blanked(cols(line, 19, 50))});
    console_free(num(lat) + " " + num(lon));
}

// The declared task's points read since the last call written to the records (wp_pp rows 1 and 2,
// nb_igcwp, the names in tpnam); a task refused as too long leaves none (nb_igcwp 0, every name blank).
void declare_task(IgcRead& st) {
    rdigc001_t& r = rdigc001;
    for (; st.task_given < st.task.size(); ++st.task_given) {
        const IgcRead::TaskPoint& p = st.task[st.task_given];
        r.wp_pp(1, r.nb_igcwp) = p.lat;
        r.wp_pp(2, r.nb_igcwp) = p.lon;
        set_text(rd_fpl_2.tpnam(r.nb_igcwp), p.name, 32);
        ++r.nb_igcwp;
    }
    if (st.task_refused && !st.refusal_given) {
        st.refusal_given = true;
        r.nb_igcwp = 0;
        for (int n = 0; n <= maxtp; ++n) rd_fpl_2.tpnam(n).clear();
    }
}

void i_record(IgcRead& st, std::string_view line) {
    int32_t count = 0;
    if (!field_int(cols(line, 2, 3), count)) return;
    count = std::clamp(count, 0, 36);
    for (int32_t i = 1; i <= count; ++i) {
        const std::size_t c = 4 + 7 * std::size_t(i - 1);
        Ext e;
        if (!field_int(cols(line, c, c + 1), e.c1) || !field_int(cols(line, c + 2, c + 3), e.c2)) continue;
        e.c1 = std::clamp(e.c1, 0, int32_t(kLineLen));
        e.c2 = std::clamp(e.c2, 0, int32_t(kLineLen));
        const std::string_view code = cols(line, c + 4, c + 6);
        if (code == "ENL") st.enl = e;
        else if (code == "MOP") st.mop = e;
        else if (code == "LAD") st.lad = e;
        else if (code == "LOD") st.lod = e;
    }
    console_free("ENL, MOP " + std::to_string(st.enl.c1) + " " + std::to_string(st.enl.c2) + " " +
                 std::to_string(st.mop.c1) + " " + std::to_string(st.mop.c2));
}

void split(std::string_view line, std::string& key, std::string& val) {
    extract_key_val(line, key, val);
    if (key.size() > kKeyLen) key = trimmed(std::string_view(key).substr(0, kKeyLen));
    if (val.size() > kKeyLen) val = trimmed(std::string_view(val).substr(0, kKeyLen));
}

void header_line(IgcRead& st, std::string_view line, OffsetArray<std::string, 1, maxhdr>& hdr, int32_t& nhdr,
                 std::string& key, std::string& val) {
    if (line.empty() || line[0] != 'L') {
        if (nhdr < maxhdr) set_text(hdr(++nhdr), utf8_name(line), 80);
        else ++st.headers_dropped;
    }
    if (!line.empty() && line[0] == 'I') i_record(st, line);
    split(line, key, val);
    if (key == "HFCIDCOMPETITIONID") {
        set_text(st.found.cn, utf8_name(val), 3);
    } else if (key == "HFGPSGPS") {
        st.found.qcndr = val == "CCSS_SOFTWARE_GPS";
        st.found.qgps_alt = st.found.qcndr;
    } else if (key == "HFFTYFRTYPE") {
        st.found.qcndr = val == "CCSS";
        st.found.qcndrtrk = val.find("CondorTracker") != std::string::npos;
        st.found.qgps_alt = st.found.qcndr || st.found.qcndrtrk;
    } else if (key == "HFDTEDATE") {
        set_text(st.found.fldate, val, 8);
    } else if (starts_with(line, "HFDTE")) {
        set_text(st.found.fldate, cols(line, 6, 13), 8);
    }
    if (starts_with(line, "HFDTE")) st.header_date = hfdte_date(line);
}

// A real of an embedded plan line into v: a value that is not finite (or beyond `limit`) is skipped
// with a warning (the first of the file shown, the others logged), as one that does not read.
bool plan_real(IgcRead& st, const std::string& key, const std::string& val, float& v, float limit = 3.0e38f) {
    float x = 0.0f;
    if (!read_real(val, x)) return false;
    if (!(std::fabs(x) <= limit)) {
        const std::string msg = st.fc.file + (cmndta001.qfr ? "/Valeur ignorée : " : "/Value ignored: ") + key + "=" + val;
        if (st.fc.count++ == 0) error_message_rgd(s_warning, msg);
        else log_message_f(msg);
        return false;
    }
    v = x;
    return true;
}

// Generation-2 plan lines after the fixes. Returns false when the plan is refused.
bool plan2_line(IgcRead& st, const std::string& key, const std::string& val, const std::string& infile) {
    rd_fpl_1_t& f1 = rd_fpl_1;
    if (key == "LCONFPLLandscape") {
        set_text(rd_fpl_2.landscape, controls_blanked(val), 64);
        if (!landscape_name_is_safe(rd_fpl_2.landscape)) {
            report_unsafe_landscape(st.fc);
            rd_fpl_2.landscape.clear();
        }
    } else if (key == "LCONFPLName") {
        set_text(ggg001.glider, utf8_name(val), 32);
    } else if (key == "LCONFPLWindDir") {
        plan_real(st, key, val, rd_fpl_wz1.winddir(0));
    } else if (key == "LCONFPLWindSpeed") {
        plan_real(st, key, val, rd_fpl_wz1.windspeed(0));
    } else if (key == "LCONFPLThermalsTemp") {
        float v = 0.0f;
        if (plan_real(st, key, val, v)) rd_fpl_wz1.thermalstemp(0) = v + 273.15f;
    } else if (key == "LCONFPLWater") {
        plan_real(st, key, val, gggmas.wmass);
    } else if (key == "LCONFPLFixedMass") {
        plan_real(st, key, val, gggmas.fmass);
    } else if (key == "LCONFPLCount") {
        int32_t n = 0;
        if (read_int(val, n)) {
            if (n >= 32) {
                const bool qfr = cmndta001.qfr;
                std::string msg = qfr ? "XCSoar n'accepte pas plus que 30 points de virage"
                                      : "XCSoar does not support more than 30 turnpoints";
                log_message_f(slash_safe(trimmed(infile)) + " : Count=" + std::to_string(n) + " : " + msg);
                int32_t level = s_error;
                error_message_tit(level, "Rangeguard", msg, false);
                return false;
            }
            rd_fpl_0.nb_wp = report_cut(st.fc, "turnpoint count", "nombre de points de virage", n, 0, maxtp + 1);
        }
    } else if (starts_with(key, "LCONFPLTP")) {
        static constexpr std::string_view names[] = {"Name",       "PosX",    "PosY",     "PosZ",
                                                     "Airport",    "SectorType", "Radius", "Angle",
                                                     "Altitude",   "Width",   "Height",   "Azimuth"};
        const std::string_view rest = std::string_view(key).substr(9);
        for (std::size_t k = 0; k < std::size(names); ++k) {
            if (!starts_with(rest, names[k])) continue;
            int32_t n = 0;
            if (!read_int(rest.substr(names[k].size()), n)) return true;
            if (n < 0 || n > maxtp) {
                report_refused(st.fc, "turnpoint", "point de virage", n, 0, maxtp);
                return true;
            }
            switch (k) {
            case 0: set_text(rd_fpl_2.tpnam(n), controls_blanked(val), 32); break;
            case 1: plan_real(st, key, val, f1.tpx(n)); break;
            case 2: plan_real(st, key, val, f1.tpy(n)); break;
            case 3: plan_real(st, key, val, f1.tpz(n)); break;
            case 4: read_int(val, f1.tpair(n)); break;
            case 5: read_int(val, f1.tpsec(n)); break;
            case 6: read_int(val, f1.tprad(n)); break;
            case 7: read_int(val, f1.tpang(n)); break;
            case 8: plan_real(st, key, val, f1.tpalt(n)); break;
            case 9: plan_real(st, key, val, f1.tpwid(n)); break;
            case 10: plan_real(st, key, val, f1.tphei(n)); break;
            case 11: plan_real(st, key, val, f1.tpazi(n)); break;
            default: break;
            }
            return true;
        }
    }
    return true;
}

}  // namespace

IgcReadResult read_igc(const std::string& infile, bool qgpsa, int32_t max_fixes) {
    IgcReader reader;
    return reader.read(infile, qgpsa, max_fixes);
}

// A read's lines taken up to the end of the file (or of the plan embedded in it), the fixes laid on
// the flight's time line: all of the read that does not read the records, but for the records a line
// of the embedded plan writes. Ahead of the records' turn (`ahead`), the read stops at such a line
// (the scan then serves no read: `plan_met`), and what it tells is kept in the scan's buffer.
struct IgcReadAhead::Scan {
    std::string name;
    IgcReadResult result;
    IgcRead st;
    bool opened = false, no_memory = false, plan_met = false;
    int read_status = 0;
    std::string open_why, read_why;
    FileId id;
    MessageBuffer told;  // what a scan ahead of its turn told, to be told in the turn
};

namespace {

// The records a read starts from: nothing of an earlier flight stays.
void reset_flight_records() {
    clear_flight_identity();
    rd_fpl_2.landscape.clear();
    ggg001.glider.clear();
    rdigc001.nb_igcwp = 0;
    rd_fpl_0.nvcnd() = 0;
    init_wp();
}

// The lines of the file `name` (see IgcReadAhead::Scan); the fixes in the scan's result.
void scan_lines(IgcReadAhead::Scan& s, bool qgpsa, int32_t max_fixes, IgcReader::Scratch& scratch, bool ahead) {
    // The file is sized and refused (not a regular file, too large) before anything is allocated.
    LineStream lines;
    const std::string& name = s.name;
    const int open_status = ahead ? lines.open_unnoted(name) : lines.open(name, FileUse::flight);
    s.opened = open_status == 0;
    if (ahead && s.opened) s.id = lines.identity();
    console_free("");
    console_free(name + " " + std::to_string(open_status));
    const bool fr = cmndta001.qfr;
    s.open_why = lines.why();

    IgcReadResult& result = s.result;
    FArray<float, 2>& ppp = result.fixes;
    int32_t& nrec = result.nrec;
    int32_t& nhdr = result.nhdr;
    auto& hdr = result.hdr;
    if (max_fixes > 0 && !ppp.allocate({0, 4}, {1, max_fixes})) max_fixes = 0;
    if (!ahead) reset_flight_records();

    IgcRead& st = s.st;
    st.fc.file = file_display_name(name);
    std::string key, val;
    std::string_view line;
    try {
        FixStore fixes(ppp, s.opened ? lines.file_size() : 0, scratch);
        while (s.opened && lines.next(line)) {
            ++st.line_no;
            if (line.size() > kLineLen) line = line.substr(0, kLineLen);
            const char c = line.empty() ? ' ' : line[0];
            if (c == 'C') {
                c_record(st, line);
            } else if (c == 'B') {
                b_record(st, line, qgpsa, fixes, nrec);
            } else if (!st.past_b) {
                header_line(st, line, hdr, nhdr, key, val);
            } else if (c == 'A' || starts_with(line, "HFDTE")) {
                // Another recording joined after the fixes of the first.
                st.new_recordings.push_back({st.line_no, c == 'A' ? 0 : hfdte_date(line)});
            } else if (starts_with(line, "LCONFPL")) {
                split(line, key, val);
                if (key == "LCONFPL[Version]") {
                    st.found.qcndr = true;
                    continue;
                }
                // A line of the plan: it writes the records.
                if (ahead) {
                    s.plan_met = true;
                    return;
                }
                declare_task(st);
                if (starts_with(line, "LCONFPLCondor version")) {
                    int32_t v = 0;
                    if (read_int(val, v)) {
                        inst00.condor_version = v / 1000;
                        console_free("condor_version " + std::to_string(inst00.condor_version));
                        if (inst00.condor_version == 3) {
                            rd_fpl_0.nvcnd() = 3;
                            console_free("condor_version 3 call read_fpl");
                            // The rest of the file is the plan.
                            TextUnit unit;
                            unit.open_text(lines.rest(), name);
                            int32_t nl = 0, ios = 0;
                            if (read_fpl(unit, verdbg00.qverb, cmndta001.qfr, nl, ios) == 0) st.plan_refused = true;
                            break;
                        }
                    }
                } else if (!plan2_line(st, key, val, name)) {
                    st.plan_refused = true;
                    break;
                }
            }
        }
        keep_reachable_fixes(st, fixes, nrec);
        lay_time_line(st, fixes, nrec, result.time_line, fr);
        st.mean = nrec > 1 ? (fixes.time(nrec) - fixes.time(1)) / static_cast<float>(nrec - 1) : 0.0f;
        if (!fixes.hand_over(nrec)) s.no_memory = true;
    } catch (const std::bad_alloc&) { s.no_memory = true; }
    s.read_status = lines.status();
    s.read_why = lines.why();
    lines.close();
    if (s.no_memory) nrec = 0;

    // End of reading.
    console_free(std::to_string(nrec) + " fixes read " + num(st.dtmin) + " " + num(st.mean) + " " + num(st.dtmax) +
                 " HDR " + std::to_string(nhdr));
    if (st.skipped > 0) console_free(std::to_string(st.skipped) + " fixes skipped");
    if (st.headers_dropped > 0) console_free(std::to_string(st.headers_dropped) + " header lines dropped");
}

// The end of a read, in the records' turn: the declared task into the records, then what the read
// tells of the file and the task, and the result.
IgcReadResult finish_read(IgcReadAhead::Scan& s) {
    IgcRead& st = s.st;
    IgcReadResult& result = s.result;
    int32_t& nrec = result.nrec;
    const std::string& name = s.name;
    const bool fr = cmndta001.qfr;
    declare_task(st);
    if (!rd_fpl_2.landscape.empty()) console_free(" Landscape, glider : " + rd_fpl_2.landscape + " " + ggg001.glider);
    if (s.no_memory) {
        // The memory running out is the run's, wherever it runs out (the memory's status).
        log_message_f(slash_safe(name) + ": Allocate ppsec failed");
        error_message_rgd(s_error, fr ? "Problème d'allocation mémoire" : "Memory allocation problem");
        throw std::bad_alloc();
    } else if (!s.opened) {
        error_message_rgd(s_error, st.fc.file + (fr ? "/Lecture impossible : " : "/Cannot read the file: ") +
                                       s.open_why);
    } else if (s.read_status != 0) {
        error_message_rgd(s_error, st.fc.file + (fr ? "/Lecture interrompue : " : "/Reading stopped: ") + s.read_why);
    } else if (nrec == 0 && !st.plan_refused) {
        const std::string left = time_line_text(st, fr);
        error_message_rgd(s_error, st.fc.file + (fr ? "/Ce n'est pas un fichier IGC utilisable : aucun point de trace"
                                                    : "/Not a usable IGC file: it holds no fix (B record)") +
                                       (left.empty() ? std::string() : "/" + slash_safe(left)));
    } else if (st.bad_fixes > 0) {
        error_message_rgd(s_warning, st.fc.file + "/" + std::to_string(st.bad_fixes) +
                                         (fr ? " enregistrement(s) B ignoré(s) : heure ou position impossible, "
                                               "ou ligne coupée (voir le fichier journal)"
                                             : " B record(s) skipped: impossible time or position, or cut short "
                                               "(see the log file)"));
    }
    if (nrec > 0 && !s.no_memory) {
        for (const std::string& text : {time_line_text(st, fr), st.joined}) {
            if (text.empty()) continue;
            result.warnings.push_back(text);
            error_message_rgd(s_warning, st.fc.file + "/" + slash_safe(text));
        }
    }
    if (st.dropped > 0) {
        std::string msg = st.fc.file + (cmndta001.qfr ? "/Trop de points de trace : " : "/Too many fixes: ") +
                          std::to_string(st.dropped) + (cmndta001.qfr ? " ignorés" : " ignored");
        error_message_rgd(s_warning, msg);
    }
    result.found = st.found;
    if (st.plan_refused) {
        nrec = 0;
        rd_fpl_0.nb_wp = 0;
        return std::move(result);
    }
    rd_fpl_0_t& f0 = rd_fpl_0;
    if (f0.nb_wp == 0 && rdigc001.nb_igcwp > 0) f0.nb_wp = rdigc001.nb_igcwp - 1;
    console_free("nb_wp " + std::to_string(f0.nb_wp));
    for (int32_t n = 0; n < std::min(f0.nb_wp, maxtp + 1); ++n)
        console_free(std::to_string(n) + " " + num(rd_fpl_1.tpx(n)) + " " + num(rd_fpl_1.tpy(n)) + " " +
                     num(rd_fpl_1.tpz(n)) + " " + std::to_string(rd_fpl_1.tpsec(n)) + " " +
                     std::to_string(rd_fpl_1.tpang(n)) + " " + std::to_string(rd_fpl_1.tprad(n)) + " " +
                     rd_fpl_2.tpnam(n));
    console_free("");
    return std::move(result);
}

}  // namespace

IgcReadResult IgcReader::read(const std::string& infile, bool qgpsa, int32_t max_fixes) {
    IgcReadAhead::Scan s;
    s.name = trimmed(infile);
    scan_lines(s, qgpsa, max_fixes, scratch_, false);
    return finish_read(s);
}

IgcReadAhead::IgcReadAhead() = default;
IgcReadAhead::~IgcReadAhead() = default;
IgcReadAhead::IgcReadAhead(IgcReadAhead&&) noexcept = default;
IgcReadAhead& IgcReadAhead::operator=(IgcReadAhead&&) noexcept = default;

IgcReadAhead read_igc_ahead(const std::string& infile, bool qgpsa) {
    IgcReadAhead ahead;
    try {
        auto s = std::make_unique<IgcReadAhead::Scan>();
        s->name = trimmed(infile);
        IgcReader::Scratch scratch;
        {
            const TellInto tell(s->told);
            scan_lines(*s, qgpsa, 0, scratch, true);
        }
        // Only a whole read of a file opened serves; anything else is read again in the turn.
        if (s->opened && !s->no_memory && s->read_status == 0 && !s->plan_met) ahead.scan_ = std::move(s);
    } catch (const std::bad_alloc&) {
        ahead.scan_.reset();
    }
    return ahead;
}

const FArray<float, 2>* IgcReadAhead::fixes(int32_t& n) const {
    n = scan_ ? scan_->result.nrec : 0;
    return scan_ && scan_->result.fixes.allocated() ? &scan_->result.fixes : nullptr;
}

std::optional<IgcReadResult> IgcReader::read_from(IgcReadAhead& ahead, const std::string& infile) {
    if (!ahead.scan_ || ahead.scan_->name != trimmed(infile)) return std::nullopt;
    IgcReadAhead::Scan& s = *ahead.scan_;
    // The run's own report, log or trace is never taken for a flight: such a file is read again here,
    // and refused as any read refuses it.
    if (!account_read_clash(s.id, false).empty()) return std::nullopt;
    account_note(s.id, s.name, FileUse::flight);
    give_out(s.told);
    reset_flight_records();
    IgcReadResult r = finish_read(s);
    ahead.scan_.reset();
    return r;
}

std::string IgcReadResult::on_one_line() const {
    std::string line;
    for (const std::string& w : warnings) line += (line.empty() ? "" : cmndta001.qfr ? " ; " : "; ") + w;
    return line;
}

std::string header_glider_type(const OffsetArray<std::string, 1, maxhdr>& hdr, int32_t nhdr) {
    for (int32_t k = 1; k <= std::min(nhdr, maxhdr); ++k) {
        const std::string& l = hdr(k);
        if (l.size() < 5 || l[0] != 'H' || l.compare(2, 3, "GTY") != 0) continue;
        const std::size_t colon = l.find(':');
        if (colon == std::string::npos) continue;
        return left_adjust(trimmed(std::string_view(l).substr(colon + 1)));
    }
    return std::string();
}
