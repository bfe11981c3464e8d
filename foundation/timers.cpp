/*
 * Converts between calendar dates and day numbers, turns durations into text and back, and
 * measures elapsed time from the local wall clock. The text writers treat fractions differently:
 * to_hms and clock_text truncate, while whole_hms rounds before it splits the time. The
 * stopwatches share one record under a mutex: a first reading stores the time of day, later ones
 * subtract it and correct for midnight, and a reset makes the next reading a start again.
 */
#include "foundation/timers.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/platform/system.hpp"

int32_t jd(int32_t year, int32_t month, int32_t day) {
    // Fliegel and Van Flandern (1968), in 64 bits so that no input overflows.
    int64_t y = year, m = month, d = day;
    // For months 1 to 12 the truncating division gives -1 in January and February and 0 from March
    // on. Those two months count with the year before, which puts the leap day at the end of the
    // counted year.
    int64_t a = (m - 14) / 12;
    // For 1 January 2000 the terms are -32074 + 2483334 + 336 - 51 = 2451545. Each division
    // truncates on its own, so the terms cannot be merged.
    int64_t r = d - 32075 + 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 - 3 * ((y + 4900 + a) / 100) / 4;
    return static_cast<int32_t>(r);
}

void gdate(int32_t jday, int32_t& year, int32_t& month, int32_t& day) {
    int64_t l = static_cast<int64_t>(jday) + 68569;
    // 400 Gregorian years have 146097 days, so n numbers the century. Day 2451545 gives n = 68, i
    // = 99 and j = 11, hence 1 January 2000.
    int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    int64_t j = 80 * l / 2447;
    int64_t dd = l - 2447 * j / 80;
    // January and February arrive as j = 11 and 12; l = 1 then carries them into the next year, as
    // in month 11 + 2 - 12 = 1.
    l = j / 11;
    int64_t mm = j + 2 - 12 * l;
    int64_t yy = 100 * (n - 49) + i + l;
    year = static_cast<int32_t>(yy);
    month = static_cast<int32_t>(mm);
    day = static_cast<int32_t>(dd);
}

void to_hms(float secs, std::string& ccc, std::size_t len) {
    int32_t s = trunc_int(secs);
    // Needs s as the full count of seconds, before it is reduced below: 3725.5 leaves 0.5, so c is
    // 50.
    int32_t c = trunc_int((secs - static_cast<float>(s)) * 100.0f);
    int32_t h = s / 3600;
    int32_t m = (s % 3600) / 60;
    s = s % 60;
    // Hours in two places at least, in as many digits as they need: the field widens by the digits
    // the hours take beyond two, so that no time of 100 hours or more loses its hours.
    const std::string hours = h > 99 ? std::to_string(h) : fmt_i(h, 2);
    std::string text = hours + ":" + fmt_i(m, 2, 2) + ":" + fmt_i(s, 2, 2);
    if (c >= 1 && len > 10) text += "." + fmt_i(c, 2, 2);
    // 445285 s has the hours "123", so a len of 8 becomes a field of 9 and "123:41:25" fits whole.
    const std::size_t field = len + (hours.size() - 2);
    if (text.size() > field) text.resize(field);
    ccc = trimmed(text);
}

std::string hms_text(float secs, std::size_t len) {
    std::string text;
    to_hms(secs, text, len);
    return text;
}

float whole_seconds(float secs) { return static_cast<float>(nint(double(secs))); }

std::string whole_hms(float secs) {
    // Rounding comes before the split, so a carry reaches the minutes and hours: 3599.6 becomes
    // 3600 and prints as " 1:00:00".
    const int64_t whole = nint(double(secs));
    const int64_t s = whole < 0 ? -whole : whole;
    char b[48];
    std::snprintf(b, sizeof b, "%s%lld:%02d:%02d", whole < 0 ? "-" : "", static_cast<long long>(s / 3600),
                  int(s / 60 % 60), int(s % 60));
    std::string text = b;
    if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
    return text;
}

std::string clock_text(float secs) {
    const int32_t s = std::clamp(trunc_int(secs), 0, 86399);
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return b;
}

void to_hms_c(float secs, char* ccc) {
    console_free("to_hms_c " + trim_decimals(fmt_f(secs, 0, 3)));
    std::string text;
    to_hms(secs, text, 8);
    // Fills or cuts to exactly 8 characters, the number the copy below reads.
    text.resize(8, ' ');
    std::memcpy(ccc, text.data(), 8);
    ccc[8] = '\0';
}

int32_t hms2sec(std::string_view cc1) {
    std::string_view t = cc1.substr(0, 16);
    std::size_t p1 = t.find(':');
    if (p1 == std::string_view::npos) return -999;
    std::size_t p2 = t.find(':', p1 + 1);
    if (p2 == std::string_view::npos) return -999;
    int32_t h = 0, m = 0, s = 0;
    if (!read_int(t.substr(0, p1), h) || !read_int(t.substr(p1 + 1, p2 - p1 - 1), m) || !read_int(t.substr(p2 + 1), s))
        return -999;
    // The parts are not held to 0..59: "1:75:00" gives 3600 + 4500 = 8100. The sum is made in 64
    // bits so that the range test sees its true value.
    int64_t total = static_cast<int64_t>(h) * 3600 + static_cast<int64_t>(m) * 60 + s;
    if (total > INT32_MAX || total < INT32_MIN) return -999;
    return static_cast<int32_t>(total);
}

namespace {

// The process's two stopwatches (seconds and milliseconds), started at their first reading.
struct Stopwatches {
    // Held around each use of the fields below.
    std::mutex mutex;
    bool first_time = true;
    float t0_time = 0.0f;
    bool first_ms = true;
    int32_t t0_ms = 0;
};
Stopwatches watches;

// Milliseconds since midnight of the local clock.
int32_t ms_of_day() {
    // Seconds and milliseconds come from this one reading; two readings could straddle a second
    // and disagree.
    auto now = std::chrono::system_clock::now();
    const std::tm tm = local_time(std::chrono::system_clock::to_time_t(now));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000 + static_cast<int32_t>(ms);
}

}  // namespace

// Holds for intervals shorter than a day: from 86390 to 10 the difference is -86380, and adding
// 86400 gives 20.
float elapsed_since(float t0, float t) {
    float d = t - t0;
    if (d < 0.0f) d += 86400.0f;
    return d;
}

int32_t elapsed_ms_since(int32_t t0, int32_t t) {
    int32_t d = t - t0;
    if (d < 0) d += 86400000;
    return d;
}

float elapsed_time() {
    float t = static_cast<float>(ms_of_day()) * 0.001f;
    std::lock_guard<std::mutex> lock(watches.mutex);
    if (watches.first_time) {
        watches.first_time = false;
        watches.t0_time = t;
        return 0.0f;
    }
    return elapsed_since(watches.t0_time, t);
}

int32_t elapsed_ms() {
    int32_t t = ms_of_day();
    std::lock_guard<std::mutex> lock(watches.mutex);
    if (watches.first_ms) {
        watches.first_ms = false;
        watches.t0_ms = t;
        return 0;
    }
    return elapsed_ms_since(watches.t0_ms, t);
}

// Only the flags are raised; the old starting times stay until the next reading of each stopwatch
// replaces them.
void reset_stopwatches() {
    std::lock_guard<std::mutex> lock(watches.mutex);
    watches.first_time = true;
    watches.first_ms = true;
}

float modang(float aa, float amin) {
    if (!std::isfinite(aa) || !std::isfinite(amin)) return aa;
    float r = aa;
    // Far values are brought near first: adding 360 to a large float may change nothing.
    if (std::fabs(r - amin) > 7200.0f) r = amin + std::fmod(r - amin, 360.0f);
    // The step count is bounded for amin so large that a step of 360 no longer moves r.
    for (int i = 0; r < amin && i < 64; ++i) r += 360.0f;
    // A value equal to amin + 360 stays: with amin 0, 360 remains 360 while 400 becomes 40.
    for (int i = 0; r > amin + 360.0f && i < 64; ++i) r -= 360.0f;
    return r;
}

void My_Sleep(const int32_t& ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
