/*
 * Checks the date, duration, stopwatch and angle helpers with fixed examples and, where the range
 * allows, with sweeps against a separate calculation. Day numbers are pinned to known dates first,
 * then the sweep shows that jd counts without gaps and that gdate undoes it. The duration tests
 * separate text cut to a field width from text rounded to whole seconds, which hms2sec must read
 * back. The stopwatches keep state between calls, so their test depends on the order of its steps.
 */
#include "foundation/timers.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Dates, JulianDayNumbers) {
    EXPECT_EQ(jd(2000, 1, 1), 2451545);
    EXPECT_EQ(jd(1970, 1, 1), 2440588);
    // From 28 February to 1 March is two days when the 29th exists and one when it doesn't, so the
    // difference alone shows which leap rule jd applied.
    EXPECT_EQ(jd(2024, 3, 1) - jd(2024, 2, 28), 2);  // leap year
    EXPECT_EQ(jd(2023, 3, 1) - jd(2023, 2, 28), 1);
    EXPECT_EQ(jd(2000, 3, 1) - jd(2000, 2, 28), 2);  // divisible by 400: leap
    EXPECT_EQ(jd(1900, 3, 1) - jd(1900, 2, 28), 1);  // divisible by 100 only: not leap
    EXPECT_EQ(jd(2100, 3, 1) - jd(2100, 2, 28), 1);
    EXPECT_EQ(jd(2025, 1, 1) - jd(2024, 1, 1), 366);
    EXPECT_EQ(jd(2026, 1, 1) - jd(2025, 1, 1), 365);

    int32_t y = 0, m = 0, d = 0;
    gdate(2451545, y, m, d);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    gdate(jd(2024, 2, 29), y, m, d);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
}

TEST(Dates, EveryDateFrom1600To2100ComesBack) {
    static const int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The start comes from jd itself, so this sweep proves only that the days are consecutive and
    // reversible; the fixed day numbers in the test above tie the count to the calendar.
    int32_t expected = jd(1600, 1, 1);
    for (int32_t y = 1600; y <= 2100; ++y) {
        bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        for (int32_t m = 1; m <= 12; ++m) {
            int last = days_in[m - 1] + (m == 2 && leap ? 1 : 0);
            for (int32_t d = 1; d <= last; ++d) {
                int32_t j = jd(y, m, d);
                // ASSERT stops at the first wrong day; with EXPECT, one slip would be reported
                // again for up to some 183,000 days.
                ASSERT_EQ(j, expected) << y << "-" << m << "-" << d;  // consecutive day numbers
                ++expected;
                int32_t yy = 0, mm = 0, dd = 0;
                gdate(j, yy, mm, dd);
                ASSERT_EQ(yy, y);
                ASSERT_EQ(mm, m);
                ASSERT_EQ(dd, d);
            }
        }
    }
}

TEST(Dates, OutlandishInputsDoNotOverflow) {
    int32_t y, m, d;
    gdate(2147483647, y, m, d);  // no crash and no undefined behaviour under the sanitizers
    (void)jd(2147483647, 12, 31);
    (void)jd(-2147483647, -5, 99);
    SUCCEED();
}

TEST(Durations, HourTexts) {
    struct Case {
        float secs;
        std::size_t len;
        std::string out;
    };
    // The fraction is shown only when its point and both digits fit: 3725.5 gives ".50" at width
    // 11 but nothing at 10. It is cut, not rounded into the seconds, so width 8 reads 1:02:05. A
    // fraction that comes to zero hundredths, as in 3725.004, is left out, and spare width adds no
    // padding.
    const std::vector<Case> cases = {
        {59.0f, 8, " 0:00:59"},        {3725.5f, 12, " 1:02:05.50"}, {3725.5f, 8, " 1:02:05"},
        {3725.5f, 10, " 1:02:05"},     {3725.5f, 11, " 1:02:05.50"}, {3725.004f, 12, " 1:02:05"},
        {3725.004f, 20, " 1:02:05"},   {0.0f, 12, " 0:00:00"},       {36000.0f, 12, "10:00:00"},
        {359999.0f, 12, "99:59:59"},   {0.25f, 12, " 0:00:00.25"},
        {7199.99f, 12, " 1:59:59.99"}, {3725.5f, 5, " 1:02"},
        // Past 99 hours the hours take the digits they need, the field as much wider.
        {360000.0f, 12, "100:00:00"},  {360000.5f, 12, "100:00:00.50"}, {360000.5f, 8, "100:00:00"},
        {3600000.0f, 20, "1000:00:00"}, {3600000.5f, 12, "1000:00:00.50"},
    };
    for (const Case& c : cases) {
        // Old content shows that to_hms replaces the string instead of appending to it.
        std::string t = "stale";
        to_hms(c.secs, t, c.len);
        EXPECT_EQ(t, c.out) << c.secs << " in " << c.len;
        EXPECT_EQ(hms_text(c.secs, c.len), c.out) << c.secs << " in " << c.len;
    }
    char buf[12];
    // With the buffer full of 'x', a missing terminator would show up in the string comparison
    // below.
    std::memset(buf, 'x', sizeof buf);
    ::testing::internal::CaptureStdout();
    to_hms_c(3725.5f, buf);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(buf, " 1:02:05");
}

// The time every output gives the user: whole seconds, rounded once, the hours in as many digits as
// they need. Against a count written here: the time rounded to the nearest second (halves up), then
// hours, minutes and seconds of it; and the text read back gives those seconds.
TEST(Durations, WholeSecondsAsTheUserReadsThem) {
    // Unlike to_hms, a half second rounds up here, so 3725.5 ends in 06. A minus sign takes the
    // place of the leading blank.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, " 0:00:00"},        {0.49f, " 0:00:00"},        {0.5f, " 0:00:01"},       {59.5f, " 0:01:00"},
        {3725.5f, " 1:02:06"},     {3725.004f, " 1:02:05"},    {831.5f, " 0:13:52"},     {36000.0f, "10:00:00"},
        {359999.0f, "99:59:59"},   {360000.0f, "100:00:00"},   {445285.0f, "123:41:25"}, {-5.0f, "-0:00:05"},
    };
    for (const auto& [secs, text] : cases) {
        EXPECT_EQ(whole_hms(secs), text) << secs;
        EXPECT_EQ(whole_seconds(secs), std::floor(secs + 0.5f)) << secs;
    }
    // The fixed seed gives the same 2000 times on every run, so a failure can be repeated.
    std::mt19937 rng(8);
    for (int k = 0; k < 2000; ++k) {
        // Values stay below 400000, and four times that is under 2^24, so the casts to float below
        // lose nothing and exact halves really test the rounding.
        const double secs = double(rng() % 1600000) / 4.0;  // quarters of a second (exact), up to 111 h
        const long whole = long(std::floor(secs + 0.5));
        char want[32];
        std::snprintf(want, sizeof want, "%2ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
        const std::string got = whole_hms(float(secs));
        EXPECT_EQ(got, want) << secs;
        EXPECT_EQ(hms2sec(got), whole) << got;
        EXPECT_EQ(whole_seconds(float(secs)), float(whole)) << secs;
    }
}

TEST(Durations, SecondsOfAnHourText) {
    EXPECT_EQ(hms2sec("1:02:05"), 3725);
    EXPECT_EQ(hms2sec("00:00:59"), 59);
    EXPECT_EQ(hms2sec(" 10:30:00"), 37800);
    EXPECT_EQ(hms2sec("1:02:xx"), -999);
    EXPECT_EQ(hms2sec("1:02"), -999);
    EXPECT_EQ(hms2sec("1:02:"), -999);
    EXPECT_EQ(hms2sec(""), -999);
    // The cut drops the final 9, leaving 0012345678 as the seconds; seconds above 59 are accepted.
    EXPECT_EQ(hms2sec("10:00:00123456789"), 36000 + 12345678);  // only the first 16 characters are read
    // This text has 15 characters, so it is read whole and fails on its range, not on the cut.
    EXPECT_EQ(hms2sec("0:0:99999999999"), -999);                 // seconds beyond the integer range
}

TEST(Stopwatches, FirstCallIsZeroThenTheyCount) {
    // Both stopwatches must be reset first, or an earlier use in the same process could make their
    // first readings nonzero.
    reset_stopwatches();
    EXPECT_EQ(elapsed_time(), 0.0f);
    EXPECT_EQ(elapsed_ms(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    float s = elapsed_time();
    int32_t ms = elapsed_ms();
    // The bounds are loose around the 120 ms sleep to allow for coarse clocks and busy machines.
    EXPECT_GE(s, 0.1f);
    EXPECT_LT(s, 30.0f);
    EXPECT_GE(ms, 100);
    EXPECT_LT(ms, 30000);
    int32_t pause = 30;
    auto t0 = std::chrono::steady_clock::now();
    My_Sleep(pause);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
    pause = -5;
    My_Sleep(pause);  // returns at once
}

TEST(Stopwatches, MidnightIsCrossedForward) {
    // A current time smaller than the start is taken as the next day: 86400 - 86399 + 1.5 = 2.5
    // seconds.
    EXPECT_FLOAT_EQ(elapsed_since(86399.0f, 1.5f), 2.5f);
    EXPECT_FLOAT_EQ(elapsed_since(100.0f, 102.0f), 2.0f);
    EXPECT_EQ(elapsed_ms_since(86399500, 250), 750);
    EXPECT_EQ(elapsed_ms_since(1000, 3000), 2000);
}

TEST(Angles, FoldingIntoOneTurn) {
    struct Case {
        float aa, amin, out;
    };
    // Both ends of the turn are allowed, and the side a value comes from decides which it gets:
    // 720 comes down to 360 and stops, while -360 goes up to 0.
    const std::vector<Case> cases = {
        {-10, 0, 350}, {370, 0, 10},     {360, 0, 360},  {0, 0, 0},         {720, 0, 360},
        {-360, 0, 0},  {190, -180, -170}, {180, -180, 180}, {200, -180, -160}, {-540, -180, -180}, {1e7f, 0, 280},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(modang(c.aa, c.amin), c.out) << c.aa << " from " << c.amin;
    // No hang on values where a step of 360 no longer changes a float.
    for (float big : {1e30f, 3e9f, -7.5e12f}) {
        float r = modang(big, 0);
        EXPECT_GE(r, 0.0f) << big;
        EXPECT_LE(r, 360.0f) << big;
    }
    float r = modang(3e9f, 0);
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 360.0f);
    (void)modang(1e10f, 1e10f);
    // Infinity has no place within a turn, so it must come back still infinite, and the call must
    // return.
    EXPECT_TRUE(std::isinf(modang(INFINITY, 0)));
}

}  // namespace
