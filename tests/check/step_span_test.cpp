// A check step is a span of flight time: from its own fix to the next step of its flight, the last
// one to the circuit entry. Generated flights that leave gliding range and come back (and enter an
// airspace zone with the same fixes), with a gap in the recording of many lengths around the steps,
// checked against a count written here: the steps walked from the fixes' times, each step's verdict
// read from its fix's altitude, over the flight time to the next step. And the shares of the flight time the reports give, never above 100 %, from
// the whole seconds they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"
#include "check/check_local.hpp"
#include "check_env.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/utm.hpp"
#include "shared/airspace_records.hpp"
#include "shared/flight_records.hpp"
#include "support/test_support.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::kFieldX;
using rg_test::kFieldY;

// Flat ground at 200 m, the field at (0, 0) at 200 m. The glider flies north at 10 m/s from 10 km
// east of the field, 10 to 25 km from it: at 2500 m it reaches the field with more than 1000 m to
// spare (25 km at glide ratio 30 take 833 m, with the 300 m arrival height), at 600 m it cannot (10 km
// take 633 m over the 300 m: 200 + 333 + 300 = 833 m needed). It jumps between the two from one fix
// to the next, so that each fix's verdict is its altitude's, and never flies below 400 m over the
// ground (no stop, no circuit, no low-height time).
constexpr float kHigh = 2500.0f, kLow = 600.0f;

// One stretch of the flight: `duration` s logged every `every` s at the altitude of `low`; its first
// fix `gap` s after the last one before it (0: one logging interval).
struct Stretch {
    float gap, duration;
    bool low;
};

struct Flight {
    std::vector<std::array<float, 4>> fixes;  // t, x, y, altitude
};

Flight fly(float every, const std::vector<Stretch>& stretches) {
    Flight f;
    float t = 36000.0f;
    for (const Stretch& s : stretches) {
        if (!f.fixes.empty()) t = f.fixes.back()[0] + (s.gap > 0.0f ? s.gap : every);
        const float end = t + s.duration;
        for (;; t += every) {
            const float y = kFieldY + 10.0f * (t - 36000.0f);
            f.fixes.push_back({t, kFieldX + 10000.0f, y, s.low ? kLow : kHigh});
            if (t + every > end) break;
        }
    }
    return f;
}

void load(const Flight& f) {
    rg_test::GenFlight g;
    g.fixes = f.fixes;
    rg_test::load_flight(g);
}

// The count written here. Flight time: each interval between two fixes up to the gap limit (the
// larger of a minute and three check intervals). Steps: at the first fix, then at the first fix one
// check interval of flight time or more after the step before. Each step's verdict (its fix's
// altitude) holds from it to the next step, the last one's to the last fix (the flight ends in the
// air, its circuit entry the last fix).
struct Count {
    std::vector<float> ct;           // flight time of each fix (fix n is ct[n - 1])
    std::vector<int32_t> steps;      // the steps' fixes
    float flight = 0.0f, out = 0.0f;
};

Count count(const Flight& f, float dt_chk) {
    Count c;
    const float limit = std::max(60.0f, 3.0f * dt_chk);
    c.ct.push_back(0.0f);
    for (std::size_t k = 1; k < f.fixes.size(); ++k)
        c.ct.push_back(c.ct.back() + std::min(f.fixes[k][0] - f.fixes[k - 1][0], limit));
    for (int32_t n = 1; n <= int32_t(f.fixes.size()); ++n)
        if (c.steps.empty() || c.ct[std::size_t(n - 1)] >= c.ct[std::size_t(c.steps.back() - 1)] + dt_chk)
            c.steps.push_back(n);
    c.flight = c.ct.back();
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const int32_t n = c.steps[k];
        const float to = k + 1 < c.steps.size() ? c.ct[std::size_t(c.steps[k + 1] - 1)] : c.flight;
        if (f.fixes[std::size_t(n - 1)][3] == kLow) c.out += to - c.ct[std::size_t(n - 1)];
    }
    return c;
}

// A zone of class D from the ground to 1000 m over the whole flight: the low fixes inside, the high
// ones above it. Its time is the time out of range, step by step.
void zone_under_the_low_fixes(CheckEnv& env) {
    const float corners[4][2] = {{2000, -5000}, {18000, -5000}, {18000, 40000}, {2000, 40000}};
    read_test_zone(env, "LOW ZONE", "1000m", corners);
}

struct Case {
    std::string name;
    float every, dt_chk;
    std::vector<Stretch> stretches;
};

std::string describe(const Case& c) {
    std::string s = c.name + ": every " + std::to_string(int(c.every)) + " s, steps of " + std::to_string(int(c.dt_chk)) + " s:";
    for (const Stretch& st : c.stretches)
        s += " [" + (st.gap > 0.0f ? "gap " + std::to_string(int(st.gap)) + ", " : std::string()) +
             std::to_string(int(st.duration)) + (st.low ? " low]" : " high]");
    return s;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    // An out-of-range stretch that ends back in range across a gap, at steps of 20 s: the fix before
    // the gap is the stretch's, whatever the gap's length.
    for (const float gap : {174.0f, 175.0f, 176.0f, 181.0f, 196.0f, 201.0f, 59.0f, 60.0f, 61.0f, 20.0f, 21.0f, 19.0f})
        out.push_back({"back in range after a gap", 1.0f, 20.0f, {{0, 600, false}, {0, 95, true}, {gap, 600, false}}});
    // The gap inside the stretch, before it, and a flight that starts and ends out of range.
    out.push_back({"gap inside the stretch", 1.0f, 20.0f, {{0, 600, false}, {0, 95, true}, {181, 44, true}, {0, 300, false}}});
    out.push_back({"gap before the stretch", 1.0f, 20.0f, {{0, 607, false}, {176, 95, true}, {0, 300, false}}});
    out.push_back({"starts and ends out of range", 1.0f, 20.0f, {{0, 95, true}, {0, 600, false}, {90, 103, true}}});
    // Generated: loggers of 1 to 5 s, steps of 5 to 30 s, stretches of every length, gaps of every
    // length placed anywhere around the steps.
    std::mt19937 rng(78);
    const float everies[] = {1, 2, 3, 4, 5}, steps[] = {5, 7, 20, 30};
    for (int k = 0; k < 60; ++k) {
        Case c{"generated " + std::to_string(k), everies[rng() % 5], steps[rng() % 4], {}};
        c.stretches.push_back({0, float(300 + rng() % 60), false});
        const int parts = 2 + int(rng() % 4);
        for (int p = 0; p < parts; ++p)
            c.stretches.push_back({rng() % 2 ? float(1 + rng() % 250) : 0.0f, float(rng() % 120), p % 2 == 0});
        c.stretches.push_back({float(rng() % 200), float(200 + rng() % 60), false});
        out.push_back(c);
    }
    return out;
}

TEST(CheckStep, EachStepsVerdictHoldsToTheNextStep) {
    int moved_by_gap = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(describe(c));
        CheckEnv env;
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        loca00.dt_chk = c.dt_chk;
        const Flight f = fly(c.every, c.stretches);
        load(f);
        ASSERT_NO_FATAL_FAILURE(zone_under_the_low_fixes(env));
        const Count want = count(f, c.dt_chk);
        const CheckResult r = rg_test::quiet_check(rg_test::inputs_in_force());
        ASSERT_EQ(r.result, 1);
        const int32_t ntot = rg_test::flight().ntot;
        ASSERT_EQ(r.outcome.n_rel, 1);
        ASSERT_EQ(r.outcome.n_circ, ntot);
        ASSERT_EQ(r.outcome.step_fixes, want.steps);
        EXPECT_FLOAT_EQ(r.outcome.dt_fly, want.flight);
        EXPECT_NEAR(r.outcome.dt_noloc, want.out, 1e-3f);
        EXPECT_LE(r.outcome.dt_noloc, r.outcome.dt_fly);
        // In the zone: the same steps, the same spans.
        EXPECT_NEAR(r.outcome.as_dt_tot, want.out, 1e-3f);
        EXPECT_EQ(r.outcome.dt_flat, 0.0f);
        // Each fix takes the verdict of the step whose span holds it: a missing height out of range,
        // a margin within; the circuit entry (here the last fix) and after, 995.
        for (std::size_t k = 0; k < want.steps.size(); ++k) {
            const bool low = f.fixes[std::size_t(want.steps[k] - 1)][3] == kLow;
            const int32_t to = k + 1 < want.steps.size() ? want.steps[k + 1] - 1 : std::max(want.steps[k], ntot - 1);
            for (int32_t n = want.steps[k]; n <= to; ++n) {
                const float v = rg_test::flight().ppsec(4, n);
                EXPECT_EQ(v > 0.0f, low) << "fix " << n << " (" << v << ") of the step at fix " << want.steps[k];
                EXPECT_NE(v, 0.0f) << "fix " << n;
            }
        }
        if (want.steps.back() < ntot) {
            EXPECT_EQ(rg_test::flight().ppsec(4, ntot), 995.0f);
        }
        // Steps whose fix before them, across a gap, has another verdict than theirs.
        for (std::size_t k = 0; k + 1 < want.steps.size(); ++k)
            moved_by_gap += f.fixes[std::size_t(want.steps[k + 1] - 2)][3] != f.fixes[std::size_t(want.steps[k + 1] - 1)][3] &&
                            f.fixes[std::size_t(want.steps[k + 1] - 1)][0] - f.fixes[std::size_t(want.steps[k + 1] - 2)][0] > c.every;
    }
    // The table holds fixes before a gap whose step's verdict differs from the next step's.
    EXPECT_GT(moved_by_gap, 10);
}

// By hand: fixes every second, steps every 20 s, out of range from 600 s to 695 s, then a gap, the
// flight back in range after it. Steps at 0, 20, ..., 680 s: the step at 680 s holds the fixes to
// 695 s and the 60 s the last one stands for (the gap's limit); the steps at 600 .. 680 s out of
// range: 4 x 20 + (695 + 60 - 680) = 155 s, whatever the gap beyond the limit. Flight time: 695 s, the
// 60 s of the gap, 600 s after it.
TEST(CheckStep, AGapAfterTheStretchByHand) {
    for (const float gap : {61.0f, 174.0f, 201.0f, 3000.0f}) {
        SCOPED_TRACE(gap);
        CheckEnv env;
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        load(fly(1.0f, {{0, 599, false}, {0, 95, true}, {gap, 600, false}}));
        const CheckResult r = rg_test::quiet_check(rg_test::inputs_in_force());
        ASSERT_EQ(r.result, 1);
        EXPECT_FLOAT_EQ(r.outcome.dt_noloc, 155.0f);
        EXPECT_FLOAT_EQ(r.outcome.dt_fly, 695.0f + 60.0f + 600.0f);
    }
}

// The time below the minimum height is flight time: with the minimum height above every fix, it is
// the flight time, no more, whatever the logging interval (each low fix half of the time to each
// neighbour, none before a release or after a circuit entry), for a file of one flight and for one of
// two flights with a stand between them. Against the flight times summed here from the check's
// phases (each flight's release to its circuit entry).
TEST(CheckLowTime, NeverMoreThanTheFlightTime) {
    for (const float every : {1.0f, 2.0f, 4.0f, 10.0f}) {
        for (const int flights : {1, 2}) {
            SCOPED_TRACE(std::to_string(int(every)) + " s, " + std::to_string(flights) + " flight(s)");
            CheckEnv env;
            CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
            loca00.sfty_f = 5000.0f;
            const rg_test::GenFlight one = rg_test::aerotow_flight(every);
            rg_test::GenFlight f = one;
            if (flights == 2) {
                const float shift = one.fixes.back()[0] - one.fixes.front()[0] + every;
                for (auto fx : one.fixes) {
                    fx[0] += shift;
                    f.fixes.push_back(fx);
                }
            }
            rg_test::load_flight(f);
            const CheckResult r = rg_test::quiet_check(rg_test::inputs_in_force());
            ASSERT_EQ(r.result, 1);
            const auto& p = rg_test::flight().ppsec;
            // Each flight of the file found as alone: the last one's release n1 fixes after the first's.
            const int32_t n1 = one.size(), last_rel = r.outcome.n_rel + (flights - 1) * n1;
            const float want = float(flights) * (p(0, r.outcome.n_circ) - p(0, last_rel));
            if (flights == 2) {
                ASSERT_FALSE(r.told.empty());
                EXPECT_EQ(r.told.back().rfind("2 flights in the file", 0), 0u) << r.told.back();
            }
            EXPECT_FLOAT_EQ(r.outcome.dt_fly, want);
            EXPECT_FLOAT_EQ(r.outcome.dt_flat, r.outcome.dt_fly);
        }
    }
}

// The shares the reports give: from the whole seconds they show, so that a time shown equal to the
// flight time is 100 % and none is above it. Against a count written here: each time rounded to the
// nearest second (halves up), then 100 x the part over the whole, to one decimal.
TEST(CheckShares, FromTheWholeSecondsShown) {
    CheckEnv env;
    CheckOutcome o;
    o.flight = "flight.igc";
    o.glide = glide_params(38.0f);
    loca00.sfty_f = 200.0f;
    rg_test::flight().found.fldate = "140723";
    const float pairs[][2] = {{627.6f, 628.4f}, {628.4f, 628.49f}, {0.4f, 628.4f}, {0.5f, 1.4f}, {760.0f, 7800.0f},
                              {3599.5f, 3600.4f}, {99.94f, 100.06f}, {1.0f, 3.0f}, {2.0f, 3.0f}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p[0]) + " of " + std::to_string(p[1]));
        o.dt_noloc = p[0];
        o.dt_flat = p[0];
        o.dt_fly = p[1];
        const double part = std::floor(double(p[0]) + 0.5), whole = std::floor(double(p[1]) + 0.5);
        char share[16];
        std::snprintf(share, sizeof share, "%.1f%%", 100.0 * part / whole);
        const std::string msg = end_of_check_message(o, check_settings_in_force());
        EXPECT_NE(msg.find(std::string("(") + share + ")"), std::string::npos) << msg;
        EXPECT_NE(msg.find(std::string("AGL (") + share + ")"), std::string::npos) << msg;
        const std::string line = batch_report_line(o, rg_test::flight(), check_settings_in_force());
        char field[16];
        std::snprintf(field, sizeof field, "%5.1f%%", 100.0 * part / whole);
        EXPECT_NE(line.find(std::string(",") + field + ","), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '%'), 2) << line;
    }
}

}  // namespace
