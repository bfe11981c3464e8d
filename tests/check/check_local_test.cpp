// The local-flight check on generated flights: check values, times out of range and below the
// minimum height, escape records and their splice into the track, the refusals, thread identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/utm.hpp"
#include "terrain/geogra.hpp"
#include "check/check_local.hpp"
#include "check/store_ppp.hpp"
#include "check_env.hpp"
#include "foundation/numtext.hpp"
#include "reach/scoped_affinity.hpp"
#include "shared/flight_records.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::GenFlight;
using rg_test::kFieldX;
using rg_test::kFieldY;

struct CheckRun {
    int32_t res = -1;
    std::string out;
    CheckOutcome outcome;  // what the check gave back
    std::vector<std::string> lacking;
};

// What the last check() gave back: its outcome, its track with escape paths and records, and the
// landing-field table as it left it.
struct LastCheck {
    CheckOutcome outcome;
    EscapeTrack escapes;
    std::vector<airport> fields;
};
LastCheck& last() {
    static LastCheck l;
    return l;
}

// The check with the glide parameters of the settings in force, the checked fixes stored back into
// the flight.
CheckRun check() {
    CheckRun r;
    testing::internal::CaptureStdout();
    CheckResult c = rg_test::check_kept(rg_test::inputs_in_force());
    r.out = testing::internal::GetCapturedStdout();
    last() = LastCheck{c.outcome, std::move(c.escapes), std::move(c.fields.apts)};
    r.res = c.result;
    r.outcome = std::move(c.outcome);
    r.lacking = std::move(c.lacking);
    return r;
}

// A time of the day as "HH:MM:SS".
std::string clock(float t) {
    const int s = int(t) % 86400;
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return b;
}

// The logger's clock steps back `by` seconds at fix n: from there on every fix's time is that much
// earlier than the fix before it says.
void step_back(int32_t n, float by) {
    const float shift = rg_test::flight().ppsec(0, n) - rg_test::flight().ppsec(0, n - 1) + by;
    for (int32_t k = n; k <= rg_test::flight().ntot; ++k) rg_test::flight().ppsec(0, k) -= shift;
}

float t_of(int32_t n) { return rg_test::flight().ppsec(0, n); }
float value(int32_t n) { return rg_test::flight().ppsec(4, n); }

// Every fix of the flight stands once, in order, in the track with escape paths.
bool fixes_in_order() {
    const auto& p = rg_test::flight().ppsec;
    const auto& dg = last().escapes.ppsec_dg;
    int32_t k = 1;
    for (int32_t c = 1; c <= last().escapes.ntot_dg && k <= rg_test::flight().ntot; ++c) {
        bool same = true;
        for (int32_t r = 0; r <= 4; ++r) same = same && dg(r, c) == p(r, k);
        if (same) ++k;
    }
    return k == rg_test::flight().ntot + 1;
}

// Columns the splices add, from the records: out along nndd - 1 points, the marker (a 500 m square
// for the first OK record to a field, none for later ones, a cross for CRASH, a triangle for LOW),
// back along nndd - 2 points, and the fix again (which replaces the fix's own column).
int32_t spliced_columns(int32_t n_deg) {
    std::vector<bool> hit(2001, false);
    int32_t cols = 0;
    for (int32_t r = 1; r <= n_deg; ++r) {
        const int32_t typ = last().escapes.deg_typ(r), nndd = last().escapes.deg_len(r);
        if (typ == deg_lndarea) continue;
        int32_t marker = 0;
        if (typ == deg_ok) {
            const int32_t f = last().escapes.deg_prm(1, r);
            marker = hit[size_t(f)] ? 0 : 6;
            hit[size_t(f)] = true;
        } else if (typ == deg_crash) {
            marker = 6;
        } else if (typ == deg_low) {
            marker = 5;
        }
        cols += (nndd - 1) + marker + (nndd - 2);
    }
    return cols;
}

TEST(CheckLocal, LocalFlightStaysInRange) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    // 1815 s: the last step (at 1800 s) holds the fixes up to the circuit entry (here the last fix).
    rg_test::load_flight(rg_test::local_flight(1815.0f));
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1) << r.out;
    const CheckOutcome& o = r.outcome;
    EXPECT_EQ(o.n_rel, 1);
    EXPECT_LT(value(1), 0.0f) << "the release fix takes its step's margin";
    // Every fix up to the circuit entry has a margin (negative value), none out of range.
    int32_t checked = 0;
    for (int32_t n = 2; n <= rg_test::flight().ntot; ++n) {
        if (value(n) == 995.0f) break;
        EXPECT_LT(value(n), 0.0f) << n;
        ++checked;
    }
    EXPECT_GT(checked, rg_test::flight().ntot - 40);
    EXPECT_EQ(last().outcome.dt_noloc, 0.0f);
    EXPECT_FLOAT_EQ(last().outcome.dt_fly, t_of(rg_test::flight().ntot) - t_of(1));
    EXPECT_GT(o.n_deg, 0);
    EXPECT_TRUE(fixes_in_order());
    EXPECT_EQ(last().escapes.ntot_dg, rg_test::flight().ntot + spliced_columns(o.n_deg));
    for (int32_t k = 1; k <= o.n_deg; ++k) {
        EXPECT_EQ(last().escapes.deg_typ(k), deg_ok);
        EXPECT_EQ(last().escapes.deg_nam(k), "HOME");
    }
}

TEST(CheckLocal, RidgeFlightOutOfRangeForTheGeneratedStretch) {
    CheckEnv env;
    CheckEnv::set_terrain(rg_test::ridge_ground);
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    const GenFlight f = rg_test::ridge_flight(300.0f);
    rg_test::load_flight(f);
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1) << r.out;
    const float stretch = t_of(f.mark("out_end")) - t_of(f.mark("out_start"));
    EXPECT_NEAR(last().outcome.dt_noloc, stretch, loca00.dt_chk);
    // Deep in the stretch the fixes carry a missing height, before and after it a margin. By hand: at
    // 600 m, 3000 m beyond the crest (800 m) with the field 10 km away, GR 30, sfty_g 150. Flying
    // home, ground plus descent peaks 1 m past the crest's 800 + 100 m: 600 (1 - u^2) + (3000 - 1000 u)
    // / 30 is largest at u = -1/36, 700.47 m over the plain; the glide tests its clearance every 90 m
    // there, so it may pass up to 600 x 0.045^2 = 1.2 m lower. The glide clears from a start between
    // 1049.27 and 1050.47 m: 449.27 to 450.47 m missing. The bisection (from [0, 1111]) stops on the
    // first clear start of a bracket narrower than 10 m, at most 5 m above that.
    const int32_t mid = (f.mark("low_start") + f.mark("low_end")) / 2;
    EXPECT_GE(value(mid), 449.27f);
    EXPECT_LT(value(mid), 455.47f);
    EXPECT_LT(value(f.mark("out_start") - 60), 0.0f);
    EXPECT_LT(value(f.mark("out_end") + 60), 0.0f);
    // Records: OK before and after, CRASH (blocked by the ridge) inside, each at its fix's time.
    const CheckOutcome& o = r.outcome;
    int32_t crash = 0, ok = 0;
    for (int32_t k = 1; k <= o.n_deg; ++k) {
        const float t = float(last().escapes.deg_prm(3, k)) / 100.0f;
        const bool inside = t > t_of(f.mark("out_start")) + loca00.dt_chk && t < t_of(f.mark("out_end")) - loca00.dt_chk;
        if (inside) {
            EXPECT_EQ(last().escapes.deg_typ(k), deg_crash) << t;
            ++crash;
        }
        ok += last().escapes.deg_typ(k) == deg_ok;
    }
    EXPECT_GE(crash, 5);
    EXPECT_GE(ok, 5);
    EXPECT_TRUE(fixes_in_order());
    EXPECT_EQ(last().escapes.ntot_dg, rg_test::flight().ntot + spliced_columns(o.n_deg));
}

// The landscape is a value: two landscapes taken from the terrain load (a ridge, a plain), then the
// records emptied of their grid and frame; checks over one and the other, interleaved, each give what
// the check over that landscape gave while the records held it, and the two differ.
TEST(CheckLocal, EachLandscapeGivesItsOwnCheckWithoutTheRecords) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    const GenFlight f = rg_test::ridge_flight(300.0f);
    struct Answer {
        int32_t res = -1;
        std::vector<float> values;  // row 4 of every fix
        CheckOutcome o;
    };
    const auto check_over = [&f](const Landscape& land) {
        rg_test::load_flight(f);
        Answer a;
        testing::internal::CaptureStdout();
        CheckResult c = rg_test::check_kept(rg_test::inputs_in_force(), land);
        testing::internal::GetCapturedStdout();
        a.res = c.result;
        a.o = std::move(c.outcome);
        for (int32_t n = 1; n <= rg_test::flight().ntot; ++n) a.values.push_back(rg_test::flight().ppsec(4, n));
        return a;
    };
    const auto same = [](const Answer& a, const Answer& b) {
        EXPECT_EQ(a.res, b.res);
        EXPECT_EQ(a.values, b.values);
        EXPECT_EQ(a.o.dt_noloc, b.o.dt_noloc);
        EXPECT_EQ(a.o.dh_noloc_max, b.o.dh_noloc_max);
        EXPECT_EQ(a.o.dt_flat, b.o.dt_flat);
        EXPECT_EQ(a.o.n_deg, b.o.n_deg);
        EXPECT_EQ(a.o.step_fixes, b.o.step_fixes);
    };
    CheckEnv::set_terrain(rg_test::ridge_ground);
    const Landscape ridge = landscape_in_force();
    const Answer over_ridge = check_over(ridge);
    CheckEnv::set_terrain([](float, float) { return 200.0f; });
    const Landscape plain = landscape_in_force();
    const Answer over_plain = check_over(plain);
    ASSERT_EQ(over_ridge.res, 1);
    ASSERT_EQ(over_plain.res, 1);
    // Out of range in the low stretch over both, but the ridge asks for more height to get home.
    EXPECT_GT(over_ridge.o.dh_noloc_max, over_plain.o.dh_noloc_max + 100.0f);
    EXPECT_NE(over_ridge.values, over_plain.values);

    altitude.zp.deallocate();
    trn001.i_00 = trn001.j_00 = 7777;
    trn001.ni_00 = trn001.nj_00 = 0;
    trn001.rew = trn001.rns = trn001.dxy = 1.0f;
    utm_forget();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        same(check_over(plain), over_plain);
        same(check_over(ridge), over_ridge);
    }
}

// The landing fields are a value: two tables, one with the home field under the local flight, one with
// it deselected and only a field some 60 km away, checked one after the other (twice, interleaved) with
// the window's record empty, each give their own answer: in range at every fix against the first (by
// the test's own straight-glide count every fix is far above what the home field asks), every check
// step out of range against the second (no fix is high enough for the far field).
TEST(CheckLocal, EachFieldTableGivesItsOwnCheckWithoutTheRecord) {
    CheckEnv env;
    const GenFlight f = rg_test::local_flight(615.0f);
    const auto field = [](const std::string& name, float x, float y, bool sel) {
        airport a;
        a.x = x;
        a.y = y;
        a.z = 200.0f;
        a.stl = 2;
        a.sel = sel;
        a.nam = name;
        return a;
    };
    Fields home, far;
    home.apts = {field("HOME", kFieldX, kFieldY, true)};
    far.apts = {field("HOME", kFieldX, kFieldY, false), field("FAR", 85000.0f, 85000.0f, true)};
    home.quse(0) = far.quse(0) = true;
    // The premises, by straight glide at the working glide ratio with both safety heights.
    rg_test::load_flight(f);
    const float gr = loca00.fcalc, margins = loca00.sfty_g + loca00.sfty_h;
    bool home_reached = true, far_missed = true;
    for (int32_t n = 1; n <= rg_test::flight().ntot; ++n) {
        const auto& p = rg_test::flight().ppsec;
        const float above = p(3, n) - 200.0f;
        home_reached = home_reached && std::hypot(p(1, n) - kFieldX, p(2, n) - kFieldY) / gr + margins < above;
        far_missed = far_missed && std::hypot(p(1, n) - 85000.0f, p(2, n) - 85000.0f) / gr > above;
    }
    ASSERT_TRUE(home_reached);
    ASSERT_TRUE(far_missed);

    struct Answer {
        int32_t res = -1;
        std::vector<float> values;  // row 4 of every fix
        CheckOutcome o;
        std::vector<std::string> targets;  // the escape records' fields
    };
    const auto check_with = [&f](const Fields& table) {
        rg_test::load_flight(f);
        Answer a;
        testing::internal::CaptureStdout();
        const CheckInputs in = rg_test::inputs_in_force();
        MessageBuffer told;
        CheckResult c = check_flight(rg_test::flight(), landscape_in_force(), table, airspace_in_force(), in.glide,
                                     in.settings, told);
        give_out(told);
        testing::internal::GetCapturedStdout();
        rg_test::flight() = std::move(c.checked);
        a.res = c.result;
        a.o = std::move(c.outcome);
        for (int32_t n = 1; n <= rg_test::flight().ntot; ++n) a.values.push_back(rg_test::flight().ppsec(4, n));
        for (int32_t k = 1; k <= a.o.n_deg; ++k) a.targets.push_back(c.escapes.deg_nam(k));
        return a;
    };
    ASSERT_EQ(lz0000.nb_lnd, 0);  // the record holds no field: the check reads only the table given
    const Answer first_home = check_with(home);
    const Answer first_far = check_with(far);
    ASSERT_EQ(first_home.res, 1);
    ASSERT_EQ(first_far.res, 1);
    EXPECT_EQ(first_home.o.dt_noloc, 0.0f);
    EXPECT_GT(first_home.o.n_deg, 0);
    for (const std::string& t : first_home.targets) EXPECT_EQ(t, "HOME");
    // Every step out of range, as without any field (steps every 20 fixes, the last one holding the
    // time to the circuit entry): the whole flight, every fix before the circuit entry.
    EXPECT_FLOAT_EQ(first_far.o.dt_noloc, first_far.o.dt_fly);
    for (int32_t n = 1; n < first_far.o.n_circ; ++n) EXPECT_GT(first_far.values[std::size_t(n - 1)], 0.0f) << n;
    for (const std::string& t : first_far.targets) EXPECT_NE(t, "HOME");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Answer h = check_with(home), d = check_with(far);
        EXPECT_EQ(h.values, first_home.values);
        EXPECT_EQ(h.o.dt_noloc, first_home.o.dt_noloc);
        EXPECT_EQ(h.targets, first_home.targets);
        EXPECT_EQ(d.values, first_far.values);
        EXPECT_EQ(d.o.dt_noloc, first_far.o.dt_noloc);
        EXPECT_EQ(d.targets, first_far.targets);
    }
    EXPECT_EQ(lz0000.nb_lnd, 0);
}

// After a step back of the logger's clock the check tests no fix until the clock passes its last
// check step again. Over a flight logged every second, with the check interval dt and a step back of
// s seconds, the next step comes dt + s seconds of flight after the last one: the fixes farther than dt
// from both, s - dt - 1 of them over s - dt seconds, were not checked, and the answer says so. A step
// back of a few seconds leaves nothing untested.
TEST(CheckLocal, FixesAfterAStepBackThatCouldNotBeChecked) {
    struct Case {
        float dt_chk, by;
        int32_t fixes;  // not checked
        const char* time;
    } const cases[] = {
        {20, 0, 0, ""},      {20, 4, 0, ""},       {20, 21, 0, ""},          {20, 22, 1, "0:00:02"},
        {20, 600, 579, "0:09:40"}, {5, 4, 0, ""}, {5, 7, 1, "0:00:02"}, {5, 600, 594, "0:09:55"},
        {1, 4, 2, "0:00:03"},
    };
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dt_chk) + " s steps, " + std::to_string(c.by) + " s back");
        loca00.dt_chk = c.dt_chk;
        rg_test::load_flight(rg_test::local_flight(1815.0f));
        if (c.by > 0) step_back(901, c.by);
        const CheckRun r = check();
        ASSERT_EQ(r.res, 1) << r.out;
        ASSERT_EQ(r.outcome.n_rel, 1);
        ASSERT_EQ(r.outcome.n_circ, rg_test::flight().ntot);
        if (c.fixes == 0) {
            EXPECT_TRUE(r.lacking.empty()) << r.lacking.front();
            continue;
        }
        EXPECT_EQ(r.lacking, std::vector<std::string>{"The time runs back " + std::to_string(int(c.by)) + " s at " + clock(t_of(901)) +
                                                      ": " + std::to_string(c.fixes) + " fix(es) after it (" + c.time +
                                                      " of flight) could not be checked"});
    }
    // A clock that never passes the last step again: every fix after the step back farther than the
    // check interval from that step, up to the circuit entry.
    loca00.dt_chk = 20.0f;
    rg_test::load_flight(rg_test::local_flight(1815.0f));
    step_back(901, 2000.0f);
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1) << r.out;
    ASSERT_EQ(r.outcome.n_circ, rg_test::flight().ntot);
    // The last step at fix 881 (36880 s), fix 900 19 s after it, then the step back.
    ASSERT_EQ(r.outcome.step_fixes.back(), 881);
    // From fix 903 on (21 s of flight after it) to the last fix, one second each.
    const int32_t fixes = rg_test::flight().ntot - 902;
    EXPECT_EQ(r.lacking, std::vector<std::string>{"The time runs back 2000 s at " + clock(t_of(901)) + ": " +
                                                  std::to_string(fixes) + " fix(es) after it (" + clock(float(fixes)).substr(1) +
                                                  " of flight) could not be checked"});
    // French, and two steps back told as such.
    cmndta001.qfr = true;
    rg_test::load_flight(rg_test::local_flight(1815.0f));
    step_back(401, 100.0f);
    step_back(1201, 50.0f);
    const CheckRun fr = check();
    ASSERT_EQ(fr.res, 1) << fr.out;
    EXPECT_EQ(fr.lacking, std::vector<std::string>{"L'heure recule 2 fois, la première de 100 s à 10:04:59 : " +
                                                   std::to_string(79 + 29) + " point(s) après ces reculs (0:01:50 de "
                                                   "vol) n'ont pas pu être contrôlés"});
}

// The time below the minimum height counts half of each interval forward in time around a low fix:
// a step back of the clock inside the low stretch takes out the second between the two fixes around
// it, not the size of the step.
TEST(CheckLocal, LowHeightTimeAcrossAStepBack) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    const GenFlight f = rg_test::low_flight(300.0f);
    rg_test::load_flight(f);
    const CheckRun plain = check();
    ASSERT_EQ(plain.res, 1) << plain.out;
    ASSERT_GT(plain.outcome.dt_flat, 250.0f);
    for (const float by : {4.0f, 120.0f}) {
        SCOPED_TRACE(by);
        rg_test::load_flight(f);
        step_back((f.mark("low_start") + f.mark("low_end")) / 2, by);
        const CheckRun r = check();
        ASSERT_EQ(r.res, 1) << r.out;
        ASSERT_EQ(r.outcome.n_rel, plain.outcome.n_rel);
        ASSERT_EQ(r.outcome.n_circ, plain.outcome.n_circ);
        EXPECT_FLOAT_EQ(r.outcome.dt_flat, plain.outcome.dt_flat - 1.0f);
    }
}

TEST(CheckLocal, EscapeSplicedWithItsMarkers) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rg_test::load_flight(rg_test::local_flight(600.0f));
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1);
    ASSERT_GE(r.outcome.n_deg, 2);
    // The first record: find its fix's column, walk back over the excursion.
    const auto& dg = last().escapes.ppsec_dg;
    const float t1 = float(last().escapes.deg_prm(3, 1)) / 100.0f;
    const int32_t nndd = last().escapes.deg_len(1);
    int32_t c0 = 0;
    for (int32_t c = 1; c <= last().escapes.ntot_dg; ++c)
        if (dg(0, c) == t1) {
            c0 = c;
            break;
        }
    ASSERT_GT(c0, 1);
    // Out: points 2..nndd, the last one the field (reached straight).
    const int32_t end = c0 + nndd - 2;
    EXPECT_FLOAT_EQ(dg(1, end), kFieldX);
    EXPECT_FLOAT_EQ(dg(2, end), kFieldY);
    // The first OK record to the field: a 500 m square around it, closed, back to its centre.
    const float sq[6][2] = {{-250, -250}, {-250, 250}, {250, 250}, {250, -250}, {-250, -250}, {0, 0}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(dg(1, end + 1 + k), kFieldX + sq[k][0]);
        EXPECT_FLOAT_EQ(dg(2, end + 1 + k), kFieldY + sq[k][1]);
    }
    // The second record to the same field has no marker in the track, but its 200 m square in the
    // record.
    const float t2 = float(last().escapes.deg_prm(3, 2)) / 100.0f;
    int32_t c2 = 0;
    for (int32_t c = c0 + 1; c <= last().escapes.ntot_dg; ++c)
        if (dg(0, c) == t2) {
            c2 = c;
            break;
        }
    const int32_t n2 = last().escapes.deg_len(2);
    EXPECT_FLOAT_EQ(dg(1, c2 + n2 - 2), kFieldX);
    EXPECT_NE(dg(1, c2 + n2 - 1), kFieldX - 250.0f);
    float lat = 0, lon = 0;
    xytolatlon(projection_in_force(), kFieldX - 100.0f, kFieldY - 100.0f, lat, lon);
    EXPECT_FLOAT_EQ(last().escapes.deg_pos(1, n2 + 1, 2), lat);
    EXPECT_FLOAT_EQ(last().escapes.deg_pos(2, n2 + 1, 2), lon);
}

TEST(CheckLocal, LowHeightTime) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    const GenFlight f = rg_test::low_flight(300.0f);
    rg_test::load_flight(f);
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1);
    // Each fix (1 s apart) lower than 200 m above the flat ground at 200 m counts for 1 s.
    int32_t low = 0;
    for (int32_t n = 2; n < f.size(); ++n) low += f.fixes[size_t(n - 1)][3] - 200.0f < 200.0f;
    EXPECT_NEAR(r.outcome.dt_flat, float(low), 0.01f);
    EXPECT_NEAR(r.outcome.dhg_min, 150.0f, 0.01f);
    // Switched off with a threshold of 0. (Checked afresh: a re-computation rebuilds the landing-zone
    // table from the files, which this test has none of, and a table without a field refuses the check.)
    loca00.sfty_f = 0.0f;
    const CheckRun off = check();
    ASSERT_EQ(off.res, 1);
    EXPECT_EQ(off.outcome.dt_flat, 0.0f);
}

// The time below 200 m above the flat ground (at 200 m), worked by hand. Each low fix stands for the
// time from the middle of its interval before to the middle of its interval after, so a stretch of low
// fixes counts from the middle of the gap before its first fix to the middle of the gap after its last
// one, however the fixes lie in between. A logger with gaps tells this apart from weighing each low
// fix alike or by one of its two intervals only.
TEST(CheckLocal, LowHeightTimeWorkedByHand) {
    struct Fix {
        float dt;  // seconds after the previous fix
        float z;   // altitude (m); below 400 m the fix is low
    };
    struct Case {
        const char* name;
        std::vector<Fix> fixes;  // between a fix at 450 m and the climb home from the last one
        float low_s;
        float min_agl;
    };
    std::vector<Fix> every_second;
    for (int k = 0; k < 300; ++k) every_second.push_back({1.0f, 350.0f});
    every_second.push_back({1.0f, 450.0f});
    const Case cases[] = {
        // 300 low fixes 1 s apart, 1 s from the fixes above 400 m on either side: 299 + 1/2 + 1/2.
        {"one fix every second", every_second, 300.0f, 150.0f},
        // Low fixes at 20, 25, 26, 66 and 67 s, the fixes around them at 0 and 82 s:
        // 25/2 + 6/2 + 41/2 + 41/2 + 16/2 = from 10 s to 74.5 s.
        {"a logger with gaps", {{20, 350}, {5, 340}, {1, 350}, {40, 350}, {1, 350}, {15, 450}}, 64.5f, 140.0f},
        // Low at 1 and 2 s, above at 32 s, low at 52 and 54 s, above at 55 s: from 0.5 to 17 s and from
        // 42 to 54.5 s.
        {"two low stretches, a gap between them",
         {{1, 350}, {1, 350}, {30, 450}, {20, 330}, {2, 350}, {1, 450}},
         29.0f,
         130.0f},
        // One low fix alone in a gap of 12 s before and 8 s after it: from 6 to 16 s.
        {"a single low fix", {{12, 399}, {8, 450}}, 10.0f, 199.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckEnv env;
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        rg_test::FlightBuilder b(36000.0f, 1.0f, kFieldX, kFieldY, 1500.0f);
        b.fly(80.0f, 0.0f, 25.0f, 0.0f);
        b.fly(105.0f, 0.0f, 0.0f, -10.0f);  // down to 450 m
        for (const Fix& f : c.fixes) {
            const auto last = b.flight.fixes.back();
            b.flight.fixes.push_back({last[0] + f.dt, last[1] + 5.0f * f.dt, last[2], f.z});
        }
        b.fly((1500.0f - c.fixes.back().z) / 10.0f, 0.0f, 0.0f, 10.0f);
        b.fly(80.0f, 0.0f, -25.0f, 0.0f);
        rg_test::load_flight(b.flight);
        const CheckRun r = check();
        ASSERT_EQ(r.res, 1);
        EXPECT_FLOAT_EQ(r.outcome.dt_flat, c.low_s);
        EXPECT_FLOAT_EQ(r.outcome.dhg_min, c.min_agl);
    }
}

TEST(CheckLocal, NoFieldEveryStepOutOfRange) {
    CheckEnv env;
    rg_test::load_flight(rg_test::local_flight(615.0f));
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1);
    const CheckOutcome& o = r.outcome;
    EXPECT_EQ(o.n_deg, 0);
    int32_t last_step = 1;
    for (int32_t n = 2; n <= rg_test::flight().ntot; ++n) {
        if (value(n) == 995.0f) break;
        EXPECT_EQ(value(n), 900.0f) << n;
        last_step = n;
    }
    // Steps every 20 fixes from fix 1, each holding the time to the next, the last one to the circuit
    // entry: out of range the whole flight is 100 % of it, not more.
    const int32_t last_checked = 1 + 20 * ((rg_test::flight().ntot - 1) / 20);
    EXPECT_FLOAT_EQ(last().outcome.dt_noloc, last().outcome.dt_fly);
    EXPECT_FLOAT_EQ(o.dh_noloc_max, 1111.0f);
    // The mean missing height weighs every step with its uncapped 1111 m, like the maximum.
    EXPECT_FLOAT_EQ(o.dh_mean, 1111.0f);
    EXPECT_GE(last_step, last_checked);
}

TEST(CheckLocal, ALastStepAtTheLastFixLeavesNoFixWithoutItsStep) {
    CheckEnv env;
    // 600 s: the last step falls on the last fix (the circuit entry); the step before it holds the
    // fixes up to it, and it holds its own.
    rg_test::load_flight(rg_test::local_flight(600.0f));
    ASSERT_EQ(check().res, 1);
    for (int32_t n = 1; n <= 601; ++n) EXPECT_EQ(value(n), 900.0f) << n;
    // The steps' time: the whole flight.
    EXPECT_FLOAT_EQ(last().outcome.dt_noloc, 600.0f);
    EXPECT_FLOAT_EQ(last().outcome.dt_noloc, last().outcome.dt_fly);
}

// A gap in the recording: the fix before it stands for the time to the next fix up to the limit (the
// larger of a minute and three check intervals), the rest is time without fixes, told once. Over a
// flight logged every second with no field (every step out of range), a gap of g seconds after fix
// 900 at check interval dt: flight time and time out of range lose what the gap has beyond the limit,
// whatever g and dt.
TEST(CheckLocal, AGapBeyondTheLimitIsTimeWithoutFixes) {
    CheckEnv env;
    struct Case {
        float dt_chk, gap;  // the check interval, and the time from fix 900 to fix 901
    };
    std::vector<Case> cases = {{20, 60}, {20, 61}, {20, 3000}, {5, 61}, {30, 90}, {30, 91}, {7, 59}};
    std::mt19937 rng(65);
    const float steps[] = {5, 7, 20, 30};
    for (int k = 0; k < 12; ++k) cases.push_back({steps[rng() % 4], float(2 + rng() % 4000)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dt_chk) + " s steps, a gap of " + std::to_string(c.gap) + " s");
        loca00.dt_chk = c.dt_chk;
        rg_test::load_flight(rg_test::local_flight(1800.0f));
        for (int32_t n = 901; n <= rg_test::flight().ntot; ++n) rg_test::flight().ppsec(0, n) += c.gap - 1.0f;
        const CheckRun r = check();
        ASSERT_EQ(r.res, 1) << r.out;
        ASSERT_EQ(r.outcome.n_rel, 1);
        ASSERT_EQ(r.outcome.n_circ, rg_test::flight().ntot);
        const int limit = std::max(60, 3 * int(c.dt_chk));
        const int without = std::max(0, int(c.gap) - limit);
        const int flown = 1800 + int(c.gap) - 1 - without;
        EXPECT_EQ(r.outcome.dt_fly, float(flown));
        // Every step out of range, each holding the flight time to the next (the last one to the
        // circuit entry): the whole flight time, the gap's by the limit at most.
        EXPECT_EQ(r.outcome.dt_noloc, float(flown));
        if (without == 0) {
            EXPECT_TRUE(r.lacking.empty()) << r.lacking.front();
        } else {
            char told[64];
            std::snprintf(told, sizeof told, "%d:%02d:%02d without fixes, not checked", without / 3600,
                          without / 60 % 60, without % 60);
            EXPECT_EQ(r.lacking, std::vector<std::string>{told});
        }
    }
}

TEST(CheckLocal, TooShortFlightRefused) {
    struct Case {
        float last_t;
        int32_t res;
    };
    for (const Case c : {Case{80.0f, 1}, Case{79.9f, 0}}) {
        CheckEnv env;
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        rg_test::FlightBuilder b(1000.0f, 1.0f, kFieldX, kFieldY, 1500.0f);
        b.fly(79.0f, 10.0f, 0.0f, 0.0f);
        b.fix_at(kFieldX + 800.0f, kFieldY, 1500.0f);
        b.flight.fixes.back()[0] = 1000.0f + c.last_t;
        rg_test::load_flight(b.flight);
        const CheckRun r = check();
        EXPECT_EQ(r.res, c.res) << c.last_t;
        if (c.res == 0) {
            EXPECT_EQ(rg_test::flight().ntot, 0);
            // The duration in whole seconds, as every time the user reads.
            EXPECT_NE(env.log().find("Flight duration (0:01:20) too short"), std::string::npos) << env.log();
            // The settings that make the escape interval are named with it.
            const std::string made = "less than two escape intervals (0:01:20, 2 x Time_step " +
                                     trim_decimals(fmt_f(loca00.dt_chk, 16, 2)) + " s x Paths_frequency " +
                                     std::to_string(loca00.ngra) + ")";
            EXPECT_NE(env.log().find(made), std::string::npos) << env.log();
            // Checked again, the flight stored as the check left it has no fixes.
            EXPECT_EQ(check().res, 0);
            EXPECT_NE(env.log().find("No file open"), std::string::npos);
        }
    }
}

TEST(CheckLocal, RecordTimeInHundredths) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    GenFlight f = rg_test::local_flight(300.0f);
    for (auto& fx : f.fixes) fx[0] += 3560.25f - 36000.0f;
    rg_test::load_flight(f);
    ASSERT_EQ(check().res, 1);
    // First record: the first step at least 2 x 20 s after the release at 3560.25 s.
    EXPECT_EQ(last().escapes.deg_prm(3, 1), 360025);
}

TEST(CheckLocal, ThreadsGiveIdenticalResults) {
    struct Snapshot {
        std::vector<float> row4, dg, pos;
        std::vector<int32_t> typ, len, prm;
        float dt_noloc = 0;
    };
    auto take = [](const CheckOutcome& o) {
        Snapshot s;
        const auto& rm = last().escapes;
        for (int32_t n = 1; n <= rg_test::flight().ntot; ++n) s.row4.push_back(rg_test::flight().ppsec(4, n));
        for (int32_t c = 1; c <= last().escapes.ntot_dg; ++c)
            for (int32_t r = 0; r <= 4; ++r) s.dg.push_back(rm.ppsec_dg(r, c));
        const int32_t nd = o.n_deg;
        for (int32_t k = 1; k <= nd; ++k) {
            s.typ.push_back(rm.deg_typ(k));
            s.len.push_back(rm.deg_len(k));
            for (int32_t j = 1; j <= 3; ++j) s.prm.push_back(rm.deg_prm(j, k));
            for (int32_t i = 1; i <= rm.deg_pos.ubound(2); ++i)
                for (int32_t j = 1; j <= 3; ++j) s.pos.push_back(rm.deg_pos(j, i, k));
        }
        s.dt_noloc = last().outcome.dt_noloc;
        return s;
    };
    CheckEnv env;
    std::vector<Snapshot> runs;
    rg_test::EveryThreadTakesPart every_thread;  // the thread counts compared for real, however busy the machine
    auto run_all = [&](const GenFlight& f) {
        runs.clear();
        for (int32_t threads : {1, 2, 8}) {
            rguard00.num_threads = threads;
            rg_test::load_flight(f);
            const CheckRun r = check();
            ASSERT_EQ(r.res, 1);
            runs.push_back(take(r.outcome));
        }
    };
    // The ridge flight: routes blocked, detours tried.
    CheckEnv::set_terrain(rg_test::ridge_ground);
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    CheckEnv::add_field("OUT", kFieldX + 2000.0f, kFieldY + 12000.0f, 200.0f, 3);
    run_all(rg_test::ridge_flight(200.0f));
    for (size_t k = 1; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].row4, runs[0].row4) << k;
        EXPECT_EQ(runs[k].dg, runs[0].dg) << k;
        EXPECT_EQ(runs[k].pos, runs[0].pos) << k;
        EXPECT_EQ(runs[k].prm, runs[0].prm) << k;
    }
    // The mountain flight with five fields, one of them an outlanding field.
    lz0000.nb_lnd = 0;
    CheckEnv::set_terrain(rg_test::mountain_ground);
    const float fields[5][2] = {{20000, 20000}, {30000, 45000}, {45000, 30000}, {15000, 40000}, {38000, 15000}};
    for (int k = 0; k < 5; ++k)
        CheckEnv::add_field("F" + std::to_string(k), fields[k][0], fields[k][1],
                            rg_test::mountain_ground(fields[k][0], fields[k][1]), k == 3 ? 3 : 2);
    run_all(rg_test::mountain_flight(1.0f, 10.0f));
    for (size_t k = 1; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].row4, runs[0].row4) << k;
        EXPECT_EQ(runs[k].dg, runs[0].dg) << k;
        EXPECT_EQ(runs[k].pos, runs[0].pos) << k;
        EXPECT_EQ(runs[k].typ, runs[0].typ) << k;
        EXPECT_EQ(runs[k].len, runs[0].len) << k;
        EXPECT_EQ(runs[k].prm, runs[0].prm) << k;
        EXPECT_EQ(runs[k].dt_noloc, runs[0].dt_noloc) << k;
    }
}

TEST(CheckLocal, ThreeHoursAtTenSecondsFitsEverything) {
    CheckEnv env;
    CheckEnv::set_terrain(rg_test::mountain_ground);
    CheckEnv::add_field("A", 20000, 20000, rg_test::mountain_ground(20000, 20000));
    CheckEnv::add_field("B", 45000, 30000, rg_test::mountain_ground(45000, 30000));
    rg_test::load_flight(rg_test::mountain_flight(3.0f, 10.0f));
    rguard00.qgeojson = true;
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1);
    const CheckOutcome& o = r.outcome;
    EXPECT_EQ(o.steps, 3 * 3600 / 20 + 1);
    EXPECT_LE(o.n_deg, last().escapes.deg_typ.ubound(1));
    EXPECT_TRUE(fixes_in_order());
    // The landing areas close the records.
    EXPECT_EQ(last().escapes.deg_typ(o.n_deg), deg_lndarea);
    EXPECT_EQ(last().escapes.deg_len(o.n_deg), 1);
}

TEST(EndOfCheckMessage, EnglishAndFrench) {
    CheckEnv env;
    CheckOutcome o;
    o.flight = "flight.igc";
    o.dt_noloc = 760.0f;
    o.dt_fly = 7800.0f;
    o.glide = glide_params(38.0f);  // the check's glide ratio, with the margins of the settings
    loca00.sfty_f = 0.0f;
    // 760 / 7800 = 9.74 %.
    EXPECT_EQ(end_of_check_message(o, check_settings_in_force()),
              "flight.igc : 0:12:40 outside gliding range (GR=38;DH=300/150 m) out of 2:10:00 (9.7%)");
    loca00.sfty_f = 200.0f;
    o.dt_flat = 300.0f;  // 3.85 %
    rguard00.qtez = true;
    cmndta001.qfr = true;
    EXPECT_EQ(end_of_check_message(o, check_settings_in_force()), "flight.igc : 0:12:40 hors local (F=38;DH=300/150 m;TE) sur 2:10:00 (9.7%) -- "
                                       "0:05:00  en dessous de 200 m AGL (3.8%)");
}

}  // namespace

namespace {

TEST(CheckSummary, HeaderEventsAndMessage) {
    CheckEnv env;
    CheckEnv::set_terrain(rg_test::ridge_ground);
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rg_test::flight().file = env.path("ridge.flight.igc").string();
    rguard00.qwrsum = true;
    rg_test::load_flight(rg_test::ridge_flight(300.0f));
    ASSERT_EQ(check().res, 1);
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("ridge.flight_SUMMARY.txt")));
    ASSERT_GE(lines.size(), 9u);
    // The values stand in columns 30 to 34 whatever the label.
    EXPECT_EQ(lines[0], "Working glide ratio :         30.0");
    EXPECT_EQ(lines[1], "Safety height at arrival :     300");
    EXPECT_EQ(lines[2], "Minimal ground clearance :     150");
    EXPECT_EQ(lines[3], "");
    // In range at the first step, out behind the ridge, back in range: three event lines, the time
    // from column 16, no blanks at their ends.
    EXPECT_EQ(lines[4].substr(0, 24), "Local OK       10:00:00 ");
    for (const std::string& l : lines) EXPECT_TRUE(l.empty() || l.back() != ' ') << l;
    EXPECT_EQ(lines[5].substr(0, 15), "Sortie local   ");
    EXPECT_EQ(lines[6].substr(0, 15), "Local OK       ");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8].rfind("0:0", 0), 0u) << lines[8];
    EXPECT_NE(lines[8].find(" outside gliding range (GR=30;DH=300/150 m) out of "), std::string::npos) << lines[8];
    // The last line names the flight, so that a summary of another flight of the same name is told.
    EXPECT_EQ(lines[9], "Flight: ridge.flight.igc");
    EXPECT_EQ(lines.size(), 10u);
}

TEST(CheckSummary, RefusedFlightLeavesTheHeaderOnly) {
    CheckEnv env;
    rg_test::flight().file = env.path("short.igc").string();
    rguard00.qwrsum = true;
    rg_test::FlightBuilder b(1000.0f, 1.0f, kFieldX, kFieldY, 1500.0f);
    b.fly(30.0f, 10.0f, 0.0f, 0.0f);
    rg_test::load_flight(b.flight);
    EXPECT_EQ(check().res, 0);
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("short_SUMMARY.txt")));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "Flight: short.igc");
}

}  // namespace

#include "airspace/airspace.hpp"
#include "foundation/coord_text.hpp"
#include "shared/airspace_records.hpp"
#include "tools/generators/airspace_frame.hpp"

namespace {

// A zone over part of the local flight: class D from the ground to 1500 m, west of x = 1000 m
// (x grows westward), read from an airspace file made for the test.
TEST(CheckAirspace, TimeInAZoneCrossed) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    const GenFlight f = rg_test::local_flight(1815.0f);
    rg_test::load_flight(f);
    const float corners[4][2] = {{1000, -8000}, {9000, -8000}, {9000, 8000}, {1000, 8000}};
    ASSERT_NO_FATAL_FAILURE(read_test_zone(env, "TEST ZONE", "1500m", corners));
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1);
    // Each check step (every 20th fix from the first) whose fix lies in the zone counts 20 s; fixes
    // within 50 m of a side or the ceiling may go either way (the outline is made of 16 m steps).
    int32_t in = 0, edge = 0;
    for (int32_t n = 1; n <= f.size(); n += 20) {
        const auto& fx = f.fixes[size_t(n - 1)];
        const float dx = fx[1] - kFieldX, z = fx[3];
        if (std::fabs(dx - 1000.0f) < 50.0f || std::fabs(z - 1500.0f) < 5.0f) ++edge;
        else in += dx > 1000.0f && z <= 1500.0f;
    }
    ASSERT_GT(in, 5);
    const float as_dt = r.outcome.as_dt_tot;
    EXPECT_GE(as_dt, 20.0f * float(in));
    EXPECT_LE(as_dt, 20.0f * float(in + edge));
    ASSERT_EQ(r.outcome.as_dt.size(), 1u);
    EXPECT_FLOAT_EQ(r.outcome.as_dt[0], as_dt);
    EXPECT_NE(end_of_check_message(r.outcome, check_settings_in_force()).find(" AS ("), std::string::npos);
}

// The check reads no airspace itself: it is given the load's read. A read of the file named that
// failed leaves airspace unchecked, with the file and the reason in the outcome and the message;
// checking switched off, a read of another file, or one that did not fail leave it checked.
TEST(CheckAirspace, TheReadItIsGivenDecides) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    as000c.aspfile = env.path("air.txt").string();
    const AirspaceRead failed{as000c.aspfile, true, "No such file or directory", {}};
    const struct {
        const char* what;
        bool checking;
        AirspaceRead read;
        bool unchecked;
    } cases[] = {
        {"the file named could not be read", true, failed, true},
        {"checking switched off", false, failed, false},
        {"a read of another file", true, {env.path("old.txt").string(), true, "No such file or directory", {}}, false},
        {"a read that kept no zone near the flight", true, {as000c.aspfile, false, "", {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        as0003.qcheckas = c.checking;
        rg_test::load_flight(rg_test::local_flight(615.0f));
        const CheckInputs in = rg_test::inputs_in_force();
        const int before = env.hooks.count("load_airspace");
        const CheckResult r = rg_test::quiet_check(in, airspace_in_force(c.read));
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(env.hooks.count("load_airspace"), before);
        EXPECT_EQ(r.outcome.airspace_unread.failed, c.unchecked);
        const std::string msg = end_of_check_message(r.outcome, check_settings_in_force());
        EXPECT_EQ(msg.find("airspace not checked (air.txt: No such file or directory)") != std::string::npos,
                  c.unchecked)
            << msg;
        if (c.unchecked) {
            EXPECT_EQ(r.outcome.airspace_unread.file, as000c.aspfile);
        }
    }
}

// The check tests the zones it is given, and nothing else: two different airspaces checked one after
// the other in one process each give their own zone times and names, the first again the same as the
// first time; no record holds a zone. The flight flies 6 km east at 10 m/s and back at 1500 m; each
// check step (every 20th fix from the first) whose fix lies in a zone counts the step's 20 s there,
// counted here from the fixes flown.
TEST(CheckAirspace, TwoAirspacesOneAfterTheOtherEachGiveTheirOwnTimes) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rg_test::FlightBuilder b(36000.0f, 1.0f, kFieldX, kFieldY, 1500.0f);
    b.fly(600.0f, 10.0f, 0.0f, 0.0f);
    b.fly(600.0f, -10.0f, 0.0f, 0.0f);
    const GenFlight f = b.flight;
    as0003.qcheckas = true;
    rguard00.qwrsum = true;
    // A box east of the field from `from` to `to` m (edges 5 m off every fix), 1 km each side of its
    // track, between `floor` and 3000 m.
    auto box = [](const char* name, float from, float to, float floor) {
        as_frame::ZoneOutline z;
        z.name = name;
        z.floor = floor;
        z.ceiling = 3000.0f;
        const float x0 = kFieldX + from, x1 = kFieldX + to, y0 = kFieldY - 1000.0f, y1 = kFieldY + 1000.0f;
        z.pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        return z;
    };
    const Airspace a = as_frame::value_of({box("ZONE A", 1005.0f, 3005.0f, 0.0f)});
    // Zone 0 above the flight, zone 1 farther east than zone A.
    const Airspace two =
        as_frame::value_of({box("ZONE B HIGH", 1005.0f, 3005.0f, 2000.0f), box("ZONE B", 4005.0f, 4995.0f, 0.0f)});
    auto seconds_in = [&](float from, float to) {
        float t = 0.0f;
        for (int32_t n = 1; n <= f.size(); n += 20) {
            const float dx = f.fixes[std::size_t(n - 1)][1] - kFieldX;
            if (dx > from && dx < to) t += 20.0f;
        }
        return t;
    };
    const float in_a = seconds_in(1005.0f, 3005.0f), in_b = seconds_in(4005.0f, 4995.0f);
    ASSERT_GT(in_a, 0.0f);
    ASSERT_GT(in_b, 0.0f);
    ASSERT_NE(in_a, in_b);
    struct Turn {
        const Airspace& zones;
        std::vector<float> times;
        const char* named;
        const char* unnamed;
    } const turns[] = {
        {a, {in_a}, "ZONE A", "ZONE B"}, {two, {0.0f, in_b}, "ZONE B", "ZONE A"}, {a, {in_a}, "ZONE A", "ZONE B"}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.named);
        rg_test::load_flight(f);
        rg_test::flight().file = env.path("two.igc").string();
        const CheckResult r = rg_test::quiet_check(rg_test::inputs_in_force(), turn.zones);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.outcome.as_dt, turn.times);
        EXPECT_FLOAT_EQ(r.outcome.as_dt_tot, turn.times.back());
        const std::string summary = rg_test::read_file(env.path("two_SUMMARY.txt"));
        EXPECT_NE(summary.find(" " + std::string(turn.named) + "\n"), std::string::npos) << summary;
        EXPECT_EQ(summary.find(turn.unnamed), std::string::npos) << summary;
        EXPECT_EQ(summary.find("ZONE B HIGH"), std::string::npos) << summary;
        EXPECT_EQ(as0001.nb_zon, 0);
        EXPECT_FALSE(airspace_mod.as_nb.allocated());
    }
}

// The reports write the glide ratio and margins the check used, not those of the settings in force
// (a re-computation's terrain reload may choose another ratio); the summary's head also carries the
// IGC reader's word on the fixes' times, which the check is given.
TEST(CheckReports, TheSummaryAndTheMessageTellWhatTheCheckUsed) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rg_test::load_flight(rg_test::local_flight(615.0f));
    rg_test::flight().file = env.path("used.igc").string();
    rguard00.qwrsum = true;
    rguard00.qigc = true;
    rg_test::flight().kind = FlightKind::igc;
    CheckInputs in;
    in.settings = check_settings_in_force();
    in.glide = glide_params(38.0f);  // the settings in force say 30
    in.glide.sfty_h = 250.0f;
    rg_test::flight().time_word =
        "The time runs back 12 s at 10:56:12 (line 987): the fixes that follow are taken as they are";
    rg_test::flight().names = output_names(rg_test::flight().file);
    const CheckResult r = rg_test::quiet_check(in);
    ASSERT_EQ(r.result, 1);
    EXPECT_FLOAT_EQ(r.outcome.glide.fcalc, 38.0f);
    EXPECT_NE(end_of_check_message(r.outcome, check_settings_in_force()).find("(GR=38;DH=250/150 m)"), std::string::npos)
        << end_of_check_message(r.outcome, check_settings_in_force());
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("used_SUMMARY.txt")));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Working glide ratio :         38.0");
    EXPECT_EQ(lines[1], "Safety height at arrival :     250");
    EXPECT_EQ(lines[4], "Warning: " + rg_test::flight().time_word);
    // A track gets no word from an IGC reader.
    rguard00.qigc = false;
    rg_test::flight().kind = FlightKind::ftr;
    ASSERT_EQ(rg_test::quiet_check(in).result, 1);
    EXPECT_EQ(rg_test::read_file(env.path("used_SUMMARY.txt")).find("Warning"), std::string::npos);
}

}  // namespace

namespace {

TEST(CheckLocal, AerotowCodesBeforeReleaseAndAfterTheLastStep) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    const GenFlight f = rg_test::aerotow_flight();
    rg_test::load_flight(f);
    // Engine running (as a logger would flag it) before the release, in flight and at the end.
    const int32_t mid = f.mark("release") + 200;
    rg_test::flight().ppsec(4, 5) = 999.0f;
    rg_test::flight().ppsec(4, mid) = 999.0f;
    rg_test::flight().ppsec(4, f.size()) = 999.0f;
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1);
    const CheckOutcome& o = r.outcome;
    EXPECT_EQ(o.n_circ, f.mark("circuit"));
    ASSERT_GT(o.n_rel, f.mark("release"));
    for (int32_t n = 1; n < o.n_rel; ++n) EXPECT_EQ(value(n), 998.0f) << n;
    EXPECT_LT(value(o.n_rel), 0.0f) << "the release fix takes its step's margin";
    EXPECT_EQ(value(mid), 999.0f);
    const int32_t last = o.step_fixes.back();
    EXPECT_LE(last, o.n_circ);
    // The last step holds the fixes up to the circuit entry; from there on, 995 (engine running too).
    for (int32_t n = last; n < o.n_circ; ++n) EXPECT_EQ(value(n), value(last)) << n;
    for (int32_t n = o.n_circ; n <= f.size(); ++n) EXPECT_EQ(value(n), 995.0f) << n;
    EXPECT_FLOAT_EQ(o.dt_fly, t_of(o.n_circ) - t_of(o.n_rel));
    // Steps: the release, then the first fix at or after each previous step's time plus 20 s.
    for (size_t k = 1; k < o.step_fixes.size(); ++k) EXPECT_EQ(o.step_fixes[k] - o.step_fixes[k - 1], 20);
    EXPECT_EQ(o.step_fixes.front(), o.n_rel);
    EXPECT_TRUE(fixes_in_order());
}

TEST(CheckLocal, ResortOnlyWhenTheWorkIsLarge) {
    CheckEnv env;
    // Fields at growing distances east and west; listed far ones first.
    for (int k = 10; k >= 1; --k) {
        CheckEnv::add_field("W" + std::to_string(k), kFieldX + 3000.0f * float(k), kFieldY, 200.0f);
        CheckEnv::add_field("E" + std::to_string(k), kFieldX - 3000.0f * float(k), kFieldY, 200.0f);
    }
    rg_test::load_flight(rg_test::local_flight(615.0f));
    rguard00.qopt_sort = true;
    const CheckRun plain = check();
    EXPECT_EQ(plain.out.find(" SORT "), std::string::npos);
    EXPECT_EQ(lz0000.apt(1).nam, "W10");
    // ndegmax x nb_lnd x (zmax + zmoy) reaching 1e9: sorted at the first step, nearest first.
    trn001.zmax = 1.0e8f;
    const CheckRun sorted = check();
    EXPECT_NE(sorted.out.find(" SORT  1"), std::string::npos);
    // The check's own table keeps the order of the last sort, from a point of the flight (within 4 km
    // of the centre): a field 3 km from the centre comes first. The table it was given stays as it was.
    ASSERT_EQ(last().fields.size(), 20u);
    EXPECT_EQ(last().fields[0].nam.substr(1), "1");
    EXPECT_EQ(lz0000.apt(1).nam, "W10");
}

}  // namespace

namespace {

TEST(CheckLocal, DisplayCallsOnlyInInteractiveRuns) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    CheckEnv::add_field("FAR", kFieldX + 20000.0f, kFieldY, 300.0f);
    rg_test::load_flight(rg_test::local_flight(615.0f));
    ASSERT_EQ(check().res, 1);
    EXPECT_EQ(env.hooks.count("add_apt"), 0);
    EXPECT_EQ(env.hooks.count("prg_bar"), 0);
    EXPECT_EQ(env.hooks.count("add_c_msg"), 0);
    rguard02.qbatch = false;
    report_dim(20000, 10000);
    FlightDisplay display;
    ASSERT_TRUE(display.trj_c.allocate({0, 6}, {0, 20000 - 1}));
    ASSERT_TRUE(display.deg_c.allocate({0, 5}, {0, 10000 - 1}));
    testing::internal::CaptureStdout();
    const CheckInputs in = rg_test::inputs_in_force();
    const CheckResult c = rg_test::check_kept(in);
    // The check itself calls the window for its progress only; the rest is shown from its result.
    EXPECT_EQ(env.hooks.count("add_apt"), 0);
    EXPECT_EQ(env.hooks.count("add_c_msg"), 0);
    show_check(c, rg_test::flight(), landscape_in_force(), in.settings, display);
    testing::internal::GetCapturedStdout();
    const int32_t ntrj = display.ntrj_c, ndeg = display.ndeg_c;
    const float* trj = display.trj_c.data();
    const float* deg = display.deg_c.data();
    ASSERT_EQ(c.result, 1);
    // Every fix (1 s apart) is a track row, its x mirrored into the display frame.
    ASSERT_EQ(ntrj, rg_test::flight().ntot);
    EXPECT_FLOAT_EQ(trj[7 * 5 + 1], trn001.x_scn_mx - rg_test::flight().ppsec(1, 6));
    EXPECT_FLOAT_EQ(trj[7 * 5 + 5], -rg_test::flight().ppsec(4, 6));
    // One separator and the points of each escape record.
    int32_t rows = 0;
    for (int32_t k = 1; k <= c.outcome.n_deg; ++k) rows += 1 + c.escapes.deg_len(k);
    EXPECT_EQ(ndeg, rows);
    EXPECT_EQ(deg[0], -1001.0f);
    EXPECT_EQ(deg[6 + 5], 10101.0f);
    EXPECT_EQ(env.hooks.count("add_apt"), 2);
    EXPECT_EQ(env.hooks.count("add_c_msg"), 1);
    // prg_bar(-1) first, then a percentage every nint(0.05 x 615 s / 20 s) = 2 steps: 31 steps
    // (every 20 s from 0 to 600 s) give 16 more calls, the first at 0 %.
    std::vector<int> prg;
    for (const std::string& c : env.hooks.calls)
        if (c.rfind("prg_bar ", 0) == 0) prg.push_back(std::stoi(c.substr(8)));
    ASSERT_EQ(prg.size(), 17u);
    EXPECT_EQ(prg[0], -1);
    EXPECT_EQ(prg[1], 0);
    EXPECT_EQ(prg[2], 6);  // 100 x 2 / 30.75, truncated
    bool label = false;
    for (const std::string& c : env.hooks.calls) label |= c.find("FAR (300 m)") != std::string::npos;
    EXPECT_TRUE(label);
}

}  // namespace

namespace {

TEST(CheckSummary, FrenchHeaderKeepsItsColumns) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rg_test::flight().file = env.path("vol.igc").string();
    rguard00.qwrsum = true;
    cmndta001.qfr = true;
    rg_test::load_flight(rg_test::local_flight(615.0f));
    ASSERT_EQ(check().res, 1);
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("vol_SUMMARY.txt")));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Finesse de travail :          30.0");
    EXPECT_EQ(lines[1], "Hauteur \xC3\xA0 l'arriv\xC3\xA9" "e :          300");  // UTF-8
    // The third label is 31 characters long: the value covers its closing blank and colon.
    EXPECT_EQ(lines[2], "Hauteur mini au-dessus du sol  150");
    EXPECT_EQ(lines[4].substr(0, 24), "Local OK       10:00:00 ");
    EXPECT_NE(lines[6].find(" hors local (F=30;DH=300/150 m) sur 0:10:15"), std::string::npos) << lines[6];
    EXPECT_EQ(lines[7], "Vol : vol.igc");
}

}  // namespace

#include "shared/plan_records.hpp"

namespace {

// A final glide at 1 in 22 to the finish over the field, the last 133 s below 200 m above the flat
// ground: low-height time, unless the final glide is exempt.
TEST(CheckLocal, FinalGlideExemptFromTheLowHeightTime) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rg_test::FlightBuilder b(36000.0f, 1.0f, kFieldX, kFieldY + 10000.0f, 700.0f);
    b.fly(400.0f, 0.0f, -25.0f, -450.0f / 400.0f);
    rg_test::load_flight(b.flight);
    rg_test::flight().task = {{0.0f, 0.0f}, {0.0f, 0.0f}, {kFieldX, kFieldY}};
    int32_t low = 0;
    for (int32_t n = 2; n < b.last(); ++n) low += b.flight.fixes[size_t(n - 1)][3] < 400.0f;
    ASSERT_GT(low, 100);
    const CheckRun plain = check();
    ASSERT_EQ(plain.res, 1);
    EXPECT_NEAR(plain.outcome.dt_flat, float(low), 0.01f);
    rguard00.qdir_fin = true;
    const CheckRun exempt = check();
    ASSERT_EQ(exempt.res, 1);
    EXPECT_EQ(exempt.outcome.n_fin, b.last());
    EXPECT_EQ(exempt.outcome.dt_flat, 0.0f);
}

// The final glide is the flight's own plan's, whatever the plan records of the process hold (the last
// flight loaded for the map window may have another plan).
TEST(CheckLocal, TheFinalGlideIsTheFlightsPlans) {
    const TaskPoint far_away{kFieldX + 50000.0f, kFieldY};
    const TaskPoint at_field{kFieldX, kFieldY};
    const struct Case {
        const char* what;
        std::vector<TaskPoint> flights;   // the flight's task
        int32_t records_count;             // the plan records' task
        TaskPoint records_last;
        bool exempt;
    } cases[] = {
        {"the flight's plan ends at the field, the records name none", {{0, 0}, {0, 0}, at_field}, 0, {}, true},
        {"the flight's plan ends at the field, the records' far away", {{0, 0}, {0, 0}, at_field}, 3, far_away, true},
        {"the flight has no plan, the records' ends at the field", {}, 3, at_field, false},
        {"the flight's plan ends far away, the records' at the field", {{0, 0}, {0, 0}, far_away}, 3, at_field, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckEnv env;
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        rg_test::FlightBuilder b(36000.0f, 1.0f, kFieldX, kFieldY + 10000.0f, 700.0f);
        b.fly(400.0f, 0.0f, -25.0f, -450.0f / 400.0f);
        rg_test::load_flight(b.flight);
        rg_test::flight().task = c.flights;
        rd_ftr_2.nwp = rd_fpl_0.nb_wp = c.records_count;
        for (int32_t k = 0; k < c.records_count; ++k) {
            rd_fpl_1.tpx(k) = k + 1 == c.records_count ? c.records_last.x : 0.0f;
            rd_fpl_1.tpy(k) = k + 1 == c.records_count ? c.records_last.y : 0.0f;
        }
        rguard00.qdir_fin = true;
        // The fixes below 200 m above the flat ground at 200 m, each standing for its 1 s.
        int32_t low = 0;
        for (int32_t n = 2; n < b.last(); ++n) low += b.flight.fixes[size_t(n - 1)][3] < 400.0f;
        ASSERT_GT(low, 100);
        const CheckRun r = check();
        ASSERT_EQ(r.res, 1);
        EXPECT_EQ(r.outcome.n_fin, c.exempt ? b.last() : 0);
        EXPECT_NEAR(r.outcome.dt_flat, c.exempt ? 0.0f : float(low), 0.01f);
    }
}

}  // namespace

#include <sstream>

#include "foundation/text.hpp"
#include "support/flight_support.hpp"
#include "foundation/messages.hpp"

namespace {

// Verbose debug (-D): after each step's line the debug text file gets one line per field given a
// route: "HIT GND" where the route met the ground, "GND OK" with the arrival, each with latitude and
// longitude, terrain height and clearance, and the field.
TEST(DebugFile, VerboseRunWritesTheFieldLines) {
    CheckEnv env;
    CheckEnv::set_terrain(rg_test::ridge_ground);
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    verdbg00.qdbg_l_0 = true;
    verdbg00.qdbg_l_1 = true;
    rg_test::flight().file = env.path("ridge.igc").string();  // its debug listing: ridge_LOCAL.txt
    const GenFlight f = rg_test::ridge_flight(300.0f);
    rg_test::load_flight(f);
    const CheckRun r = check();
    ASSERT_EQ(r.res, 1);
    const CheckOutcome& o = r.outcome;
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("ridge_LOCAL.txt")));
    // The one field is never KO (from 600 m, 10 km away at GR 30, 66 m of energy margin are left):
    // every step writes an empty line, its own line and the field's line.
    ASSERT_EQ(lines.size(), size_t(3 * o.steps));
    float lat = 0, lon = 0;
    xytolatlon(projection_in_force(), kFieldX, kFieldY, lat, lon);
    std::string clat, clon;
    dms(lat, 1, clat);
    dms(lon, 2, clon);
    int32_t ok = 0, hit = 0;
    for (size_t k = 0; k < lines.size(); k += 3) {
        EXPECT_EQ(lines[k], "");
        const std::string& fl = lines[k + 2];
        if (fl.rfind("GND OK ", 0) == 0) {
            // The arrival over the field: its position, its ground at 200 m.
            ++ok;
            // In UTF-8: the degree sign as two bytes.
            const std::string where = to_display_utf8(trimmed(clat) + " " + trimmed(clon));
            EXPECT_NE(where, trimmed(clat) + " " + trimmed(clon));
            EXPECT_EQ(fl.substr(7, where.size()), where);
            EXPECT_NE(fl.find(" 200.0 "), std::string::npos) << fl;
            EXPECT_EQ(fl.substr(fl.size() - 7), " 1 HOME") << fl;
            EXPECT_NE(lines[k + 1].find("   1 HOME"), std::string::npos) << lines[k + 1];
        } else {
            ASSERT_EQ(fl.rfind("HIT GND ", 0), 0u) << fl;
            ++hit;
            // Where the straight glide home was stopped: on the ridge's north flank (200 .. 800 m),
            // no more than sfty_g above it.
            std::istringstream w(fl.substr(8));
            std::string la, lo;
            float height = 0, clearance = 0;
            w >> la >> lo >> height >> clearance;
            EXPECT_GT(height, 200.0f) << fl;
            EXPECT_LE(height, 800.0f) << fl;
            EXPECT_LE(clearance, loca00.sfty_g) << fl;
            EXPECT_EQ(fl.substr(fl.size() - 7), " 1 HOME") << fl;
            EXPECT_NE(lines[k + 1].find("   0"), std::string::npos) << lines[k + 1];
        }
    }
    // Out of range at the steps behind the ridge, in range at the others.
    EXPECT_GE(hit, 10);
    EXPECT_GE(ok, 10);
    EXPECT_NEAR(float(hit) * loca00.dt_chk, last().outcome.dt_noloc, loca00.dt_chk);
}

// The check takes its settings from the CheckSettings it is given, never from the settings records:
// checks one after the other in one process, each with its own settings and the records left as
// they are, give each the answer of a check whose records say those settings; and a check after them
// gives the answer of the records again.
std::string answer_of(const CheckResult& c) {
    std::string a = std::to_string(c.result) + " steps " + std::to_string(c.outcome.steps) + " out " +
                    fmt_f(c.outcome.dt_noloc, 10, 1) + " low " + fmt_f(c.outcome.dt_flat, 10, 1) + " min " +
                    fmt_f(c.outcome.dhg_min, 10, 1) + " escapes " + std::to_string(c.outcome.n_deg) + " files " +
                    std::to_string(c.outcome.placed.size()) + " fixes";
    for (const int32_t n : c.outcome.step_fixes) a += " " + std::to_string(n);
    return a;
}

TEST(CheckSettingsGiven, EachCheckTakesItsOwnSettingsNotTheRecords) {
    const struct Case {
        const char* what;
        void (*given)(CheckSettings&);  // the settings handed to the check
        void (*records)();              // the same said by the records
    } cases[] = {
        {"check interval", [](CheckSettings& s) { s.dt_chk = 7.0f; }, [] { loca00.dt_chk = 7.0f; }},
        {"minimum height above ground", [](CheckSettings& s) { s.sfty_f = 900.0f; }, [] { loca00.sfty_f = 900.0f; }},
        {"summary file", [](CheckSettings& s) { s.summary = !s.summary; }, [] { rguard00.qwrsum = !rguard00.qwrsum; }},
        {"escape-record frequency", [](CheckSettings& s) { s.ngra = 3; }, [] { loca00.ngra = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckEnv env;
        CheckEnv::set_terrain(rg_test::ridge_ground);
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        const GenFlight f = rg_test::ridge_flight(300.0f);
        const std::string file = env.path("ridge.igc").string();
        const auto check_with = [&](const CheckInputs& in) {
            rg_test::load_flight(f);
            rg_test::flight().file = file;
            return answer_of(rg_test::quiet_check(in));
        };
        const CheckSettings in_force = check_settings_in_force();
        const std::string by_records = check_with(rg_test::inputs_in_force());
        CheckInputs own = rg_test::inputs_in_force();
        c.given(own.settings);
        const std::string by_own = check_with(own);
        EXPECT_TRUE(check_settings_in_force() == in_force);  // the records are as they were
        EXPECT_NE(by_own, by_records);  // the setting changes the answer
        EXPECT_EQ(check_with(rg_test::inputs_in_force()), by_records);
        // The records saying the same settings give the same answer.
        c.records();
        EXPECT_TRUE(check_settings_in_force() == own.settings);
        EXPECT_EQ(check_with(rg_test::inputs_in_force()), by_own);
    }
}

}  // namespace
