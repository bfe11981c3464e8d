// Flight phases: take-off, release, touch-down and circuit entry of generated flights, the
// airborne start, the fields at both ends, intervals without time, and the altitude correction.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "check/start_end.hpp"
#include "check_env.hpp"
#include "foundation/platform/dialogs.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::GenFlight;
using rg_test::kFieldX;
using rg_test::kFieldY;

struct Phases {
    int32_t n_rel = -1, n_circ = -1, n_fin = -1;
    std::string out;  // console
};

Phases run_start_end() {
    Phases p;
    testing::internal::CaptureStdout();
    start_end(rg_test::flight(), grid_in_force(), fields_of(lz0000), check_settings_in_force(), p.n_rel, p.n_circ, p.n_fin);
    p.out = testing::internal::GetCapturedStdout();
    return p;
}

// The k-th blank-separated word after the first line of out that starts with label (after the
// console's leading blank); empty when there is no such line.
std::string word_after(const std::string& out, const std::string& label, int k) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(" " + label, 0) != 0) continue;
        std::istringstream w(line.substr(label.size() + 1));
        std::string word;
        for (int i = 0; i <= k; ++i)
            if (!(w >> word)) return {};
        return word;
    }
    return {};
}
bool has_line(const std::string& out, const std::string& label) { return out.find("\n " + label) != std::string::npos || out.rfind(" " + label, 0) == 0; }

float t_of(int32_t n) { return rg_test::flight().ppsec(0, n); }

TEST(StartEnd, AerotowFlightPhases) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    const GenFlight f = rg_test::aerotow_flight();
    rg_test::load_flight(f);
    const Phases p = run_start_end();
    // The tow interval (30 m/s, +3 m/s) starts at the last fix of the ground roll.
    EXPECT_EQ(word_after(p.out, "TAKE  OFF  ", 1), std::to_string(f.mark("takeoff")));
    // After the release the climb filter (time constant 20 s) falls from +3 m/s towards the glide's
    // -0.5 m/s; with 1 s fixes it passes a quarter of the mean climb (about 0.72 m/s) after
    // ln(1.22 / 3.5) / ln(1 - (1 - exp(-1/20))) = about 21 fixes: well within 30 s.
    EXPECT_GT(p.n_rel, f.mark("release"));
    EXPECT_LE(t_of(p.n_rel) - t_of(f.mark("release")), 30.0f);
    EXPECT_EQ(word_after(p.out, "START at ", 0), "HOME");
    EXPECT_EQ(word_after(p.out, "LANDED at ", 0), "HOME");
    EXPECT_EQ(word_after(p.out, "STOP  ROLL ", 1), std::to_string(f.mark("stop")));
    EXPECT_EQ(word_after(p.out, "TOUCH DOWN ", 1), std::to_string(f.mark("touchdown")));
    EXPECT_EQ(p.n_circ, f.mark("circuit"));
    EXPECT_EQ(p.n_fin, 0);
}

TEST(StartEnd, RepeatedTimesCountAsStandingStill) {
    CheckEnv env;
    GenFlight f = rg_test::aerotow_flight();
    const GenFlight plain = f;
    // Every fix of the tow and of the approach logged twice with the same time.
    std::vector<std::array<float, 4>> doubled;
    for (int32_t n = 1; n <= f.size(); ++n) {
        doubled.push_back(f.fixes[size_t(n - 1)]);
        if (n > f.mark("takeoff") + 5 || n % 7 == 0) doubled.push_back(f.fixes[size_t(n - 1)]);
    }
    f.fixes = doubled;
    rg_test::load_flight(plain);
    const Phases a = run_start_end();
    const float t_rel = t_of(a.n_rel), t_circ = t_of(a.n_circ);
    rg_test::load_flight(f);
    const Phases b = run_start_end();
    EXPECT_EQ(word_after(b.out, "TAKE  OFF  ", 0), word_after(a.out, "TAKE  OFF  ", 0));
    // The intervals without time count as standing still, in the release scan as everywhere: the
    // climb filter sees no climb there. The mean interval is about 0.5 s, so the filter's step is
    // 1 - exp(-0.5 / 20) = 0.0247. On tow it sees 3 and 0 m/s in turn and settles near 1.5 m/s, above
    // a quarter of the mean climb since take-off (900 m in 310 s: 0.73 m/s). After the release it
    // sees -0.5 and 0 in turn (-0.25 on average): from 1.5 it passes 0.73 after ln((0.73 + 0.25) /
    // (1.5 + 0.25)) / ln(1 - 0.0247) = 23 intervals, about 12 s (the plain flight needs 21 s).
    // Skipping those intervals instead would keep the tow's 3 m/s in the filter and take about 40 s.
    // A doubled last airborne fix moves the touch-down by one fix.
    const float t_release = plain.fixes[size_t(plain.mark("release") - 1)][0];
    EXPECT_GE(t_of(b.n_rel) - t_release, 9.0f);
    EXPECT_LE(t_of(b.n_rel) - t_release, 15.0f);
    EXPECT_GT(t_rel - t_release, 15.0f);
    EXPECT_LE(t_rel - t_release, 30.0f);
    EXPECT_NEAR(t_of(b.n_circ), t_circ, 1.0f);
    EXPECT_EQ(b.out.find("nan"), std::string::npos);
    EXPECT_EQ(b.out.find("inf"), std::string::npos);
}

TEST(StartEnd, AirborneStartAtMoreThan150m) {
    struct Case {
        float z1;
        bool airborne;
    };
    for (const Case c : {Case{350.0f, false}, Case{350.1f, true}, Case{1000.0f, true}}) {
        CheckEnv env;
        rg_test::FlightBuilder b(1000.0f, 1.0f, kFieldX, kFieldY, c.z1);
        b.fly(100.0f, 25.0f, 0.0f, 2.5f);
        b.fly(100.0f, 25.0f, 0.0f, -1.0f);
        rg_test::load_flight(b.flight);
        const Phases p = run_start_end();
        EXPECT_EQ(has_line(p.out, "AIRBORNE "), c.airborne) << c.z1;
        EXPECT_EQ(has_line(p.out, "TAKE  OFF  "), !c.airborne) << c.z1;
        EXPECT_EQ(has_line(p.out, "RELEASE  "), !c.airborne) << c.z1;
        if (c.airborne) {
            EXPECT_EQ(p.n_rel, 1);
        }
        EXPECT_EQ(p.n_circ, b.last()) << "ends moving: no circuit";
    }
    // Outside the terrain window the first fix counts as airborne.
    CheckEnv env;
    rg_test::FlightBuilder b(1000.0f, 1.0f, 95000.0f, kFieldY, 200.0f);
    b.fly(100.0f, -25.0f, 0.0f, 0.0f);
    rg_test::load_flight(b.flight);
    EXPECT_TRUE(has_line(run_start_end().out, "AIRBORNE "));
}

TEST(StartEnd, NoReleaseBelow300mAboveTheStart) {
    CheckEnv env;
    rg_test::FlightBuilder b(1000.0f, 1.0f, kFieldX, kFieldY, 200.0f);
    b.fly(10.0f, 0.0f, 10.0f, 0.0f);
    const int32_t to = b.last();
    b.fly(90.0f, 0.0f, 30.0f, 3.0f);  // 270 m of tow only
    b.fly(300.0f, 0.0f, 25.0f, -0.5f);
    rg_test::load_flight(b.flight);
    const Phases p = run_start_end();
    EXPECT_EQ(p.n_rel, to);
}

TEST(StartEnd, NeverFastEnoughToTakeOff) {
    CheckEnv env;
    rg_test::FlightBuilder b(1000.0f, 1.0f, kFieldX, kFieldY, 200.0f);
    b.fly(60.0f, 5.0f, 0.0f, 0.0f);
    b.stand(30.0f);
    rg_test::load_flight(b.flight);
    const Phases p = run_start_end();
    EXPECT_EQ(word_after(p.out, "TAKE  OFF  ", 1), "1");
    EXPECT_EQ(p.n_rel, 1);
    EXPECT_EQ(p.n_circ, b.last());
    // Never at 3 m/s or more from the end: the roll scan stops at the first fix.
    CheckEnv env2;
    rg_test::FlightBuilder s(1000.0f, 1.0f, kFieldX, kFieldY, 200.0f);
    s.stand(40.0f);
    rg_test::load_flight(s.flight);
    const Phases q = run_start_end();
    EXPECT_EQ(word_after(q.out, "STOP  ROLL ", 1), "1");
    EXPECT_EQ(q.n_circ, s.last());
}

TEST(StartEnd, FieldsWithin2000mAnd75mLastInTableOrderWins) {
    struct Case {
        float dx, dz;
        bool found;
    };
    for (const Case c : {Case{2000.0f, 0.0f, true}, Case{2000.5f, 0.0f, false}, Case{0.0f, 75.0f, true},
                         Case{0.0f, 75.5f, false}, Case{0.0f, -75.0f, true}}) {
        CheckEnv env;
        CheckEnv::add_field("FIRST", kFieldX + 500.0f, kFieldY, 200.0f);
        CheckEnv::add_field("SECOND", kFieldX + c.dx, kFieldY, 200.0f + c.dz);
        rg_test::load_flight(rg_test::aerotow_flight());
        const Phases p = run_start_end();
        EXPECT_EQ(word_after(p.out, "START at ", 0), c.found ? "SECOND" : "FIRST") << c.dx << " " << c.dz;
        // The flight ends 110 m south of where it started.
        if (c.dx == 0.0f) {
            EXPECT_EQ(word_after(p.out, "LANDED at ", 0), c.found ? "SECOND" : "FIRST") << c.dz;
        }
    }
}

// A short approach with one fix under test before the touch-down at the field: that fix lies in
// the circuit zone (then n_circ stays at the last fix) or not (then the circuit starts after it).
TEST(StartEnd, CircuitZoneBoundaries) {
    struct Case {
        float d, h;
        bool in_zone;
    };
    const Case cases[] = {{2000.0f, 0.0f, true},    {2500.0f, 225.0f, true}, {2500.0f, 224.0f, false},
                          {3000.0f, 300.0f, true},  {3000.5f, 900.0f, false}, {1200.0f, -50.0f, true}};
    for (const Case c : cases) {
        CheckEnv env;
        rg_test::FlightBuilder b(1000.0f, 20.0f, kFieldX, kFieldY + 10000.0f, 1500.0f);
        b.fix_at(kFieldX, kFieldY + c.d, 200.0f + c.h);
        b.fix_at(kFieldX, kFieldY + 500.0f, 220.0f);
        b.fix_at(kFieldX, kFieldY, 200.0f);
        b.fix_at(kFieldX, kFieldY - 20.0f, 200.0f);
        b.fix_at(kFieldX, kFieldY - 20.0f, 200.0f);
        rg_test::load_flight(b.flight);
        const Phases p = run_start_end();
        EXPECT_EQ(word_after(p.out, "TOUCH DOWN ", 1), "4");
        // A flight that never left the zone (fix 1 is not looked at) ends at the stop of its roll
        // (here its touch-down, the roll after it at 1 m/s): the time on the ground after it is no
        // flight.
        EXPECT_EQ(p.n_circ, c.in_zone ? 4 : 3) << c.d << " " << c.h;
    }
}

TEST(StartEnd, FinalGlideEnd) {
    CheckEnv env;
    const GenFlight f = rg_test::aerotow_flight();
    rg_test::load_flight(f);
    rguard00.qdir_fin = true;
    rg_test::flight().task = {{0.0f, 0.0f}, {0.0f, 0.0f}, {kFieldX, kFieldY + 1000.0f}};
    // Nearest fix to (0, 1000) in the closing run within 2000 m: the approach fix at y = 1000.
    int32_t nearest = 0;
    for (int32_t n = f.mark("circuit"); n <= f.mark("touchdown"); ++n)
        if (f.fixes[size_t(n - 1)][2] == kFieldY + 1000.0f) nearest = n;
    ASSERT_GT(nearest, 0);
    EXPECT_EQ(run_start_end().n_fin, nearest);
    rguard00.qdir_fin = false;
    EXPECT_EQ(run_start_end().n_fin, 0);
}

// Altitude correction: the flight of the aerotow test recorded 50 m too high by a logger that is
// not the simulator.
class Recalibration : public testing::Test {
protected:
    void SetUp() override {
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        GenFlight f = rg_test::aerotow_flight();
        for (auto& fx : f.fixes) fx[3] += 50.0f;
        rg_test::load_flight(f);
        rguard00.qigc = true;
        rg_test::flight().kind = FlightKind::igc;
        rguard02.qbatch = false;
    }
    void answer(const std::string& script) {
        rg_test::write_file(env.path("script.txt"), script);
        script_env_ = std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT", env.path("script.txt"));
        dialogs_env_ = std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOGS", "script");
        reset_dialog_script();
    }
    int questions() const {
        int n = 0;
        for (const std::string& l : rg_test::lines_of(env.dialogs()))
            if (l.find("yesno") != std::string::npos) ++n;
        return n;
    }
    CheckEnv env;
    std::unique_ptr<rg_test::ScopedEnv> script_env_, dialogs_env_;
};

TEST_F(Recalibration, YesShiftsEveryAltitudeOnce) {
    answer("button 1\n");
    const float z10 = rg_test::flight().ppsec(3, 10), z400 = rg_test::flight().ppsec(3, 400);
    run_start_end();
    EXPECT_EQ(questions(), 1);
    EXPECT_NE(env.dialogs().find("Altitude offset at start : 50.0 m\\nRecalibrate ?"), std::string::npos)
        << env.dialogs();
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 10), z10 - 50.0f);
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 400), z400 - 50.0f);
    EXPECT_TRUE(rg_test::flight().recal_done);
    bool notice = false;
    for (const std::string& n : env.notices()) notice |= n.find("Altitudes offset by: -50.0m") != std::string::npos;
    EXPECT_TRUE(notice);
    // A re-computation neither asks nor corrects again.
    run_start_end();
    EXPECT_EQ(questions(), 1);
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 10), z10 - 50.0f);
}

TEST_F(Recalibration, NoLeavesTheFlightAndAsksAgain) {
    answer("button 0\nbutton 0\n");
    const float z10 = rg_test::flight().ppsec(3, 10);
    run_start_end();
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 10), z10);
    EXPECT_FALSE(rg_test::flight().recal_done);
    run_start_end();
    EXPECT_EQ(questions(), 2);
}

TEST_F(Recalibration, BatchCorrectsSilentlyOnlyWithTheSetting) {
    rguard02.qbatch = true;
    const float z10 = rg_test::flight().ppsec(3, 10);
    run_start_end();
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 10), z10);
    rguard00.qrecal = true;
    run_start_end();
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 10), z10 - 50.0f);
    EXPECT_EQ(questions(), 0);
    EXPECT_TRUE(env.notices().empty());
}

TEST_F(Recalibration, OffsetOfOneMetreIsLeft) {
    for (int32_t n = 1; n <= rg_test::flight().ntot; ++n) rg_test::flight().ppsec(3, n) -= 49.0f;  // 1 m too high
    answer("");
    const float z10 = rg_test::flight().ppsec(3, 10);
    run_start_end();
    EXPECT_EQ(questions(), 0);
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 10), z10);
}

TEST_F(Recalibration, StationaryEndMeasuredAgainstTheTerrainAndSkippedOutsideIt) {
    // No field: the offset at the end is measured against the terrain under the stretch. The start
    // moves (altitude spread 30 m), so only the end stretch can be used.
    lz0000.nb_lnd = 0;
    for (int32_t n = 1; n <= 20; ++n) rg_test::flight().ppsec(3, n) += float(n % 2) * 30.0f;
    answer("button 0\n");
    run_start_end();
    EXPECT_EQ(questions(), 1);
    EXPECT_NE(env.dialogs().find("Altitude offset on landing : 50.0 m"), std::string::npos) << env.dialogs();
    // The end stretch outside the terrain window: no offset, no question.
    CheckEnv::set_terrain([](float, float) { return 200.0f; }, 100);
    const Phases p = run_start_end();
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(word_after(p.out, "RECALAGE : ", 2), "0");
}

// Generated aerotow flights one after the other in one file, the glider standing on the field between
// them for a random time (the flights' own minute and a half, or up to ten minutes more), some of them
// standing still in the air for a while (hovering, 800 m above the ground), logged every 1, 2 or 4 s:
// each stand on the field is one stop, whose circuit entry and release are those each flight has
// alone; a hover is none, and a file of one flight has none.
TEST(GroundStops, EachFlightOfAFileHasThePhasesItHasAlone) {
    std::mt19937 rng(2026);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        CheckEnv env;
        CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
        const float dt = float(1 << (rng() % 3));
        const int flights = 1 + int(rng() % 4);
        GenFlight all;
        std::vector<int32_t> circ, rel;  // expected, in the whole file's numbering
        float t = 36000.0f;
        for (int j = 0; j < flights; ++j) {
            // One flight: the generated aerotow flight, with a hover of two minutes after the release
            // now and then.
            rg_test::FlightBuilder b(t, dt, kFieldX, kFieldY, 200.0f);
            b.stand(30.0f);
            b.fly(10.0f, 0.0f, 10.0f, 0.0f);
            b.fly(300.0f, 0.0f, 30.0f, 3.0f);
            b.fly(200.0f, 0.0f, 25.0f, -0.5f);
            if (rng() % 2) b.stand(120.0f);
            b.fly(400.0f, 0.0f, -25.0f, -1.5f);  // y 14100 -> 4100, altitude 1000 -> 400
            b.fly(164.0f, 0.0f, -25.0f, -200.0f / 164.0f);  // to the field, on the ground at (0, 0)
            b.fly(10.0f, 0.0f, -10.0f, 0.0f);
            b.fly(5.0f, 0.0f, -2.0f, 0.0f);
            b.stand(60.0f + (rng() % 2 ? float(rng() % 600) : 0.0f));
            GenFlight one = b.flight;
            rg_test::load_flight(one);
            const Phases alone = run_start_end();
            const int32_t offset = all.size();
            circ.push_back(offset + alone.n_circ);
            rel.push_back(offset + alone.n_rel);
            all.fixes.insert(all.fixes.end(), one.fixes.begin(), one.fixes.end());
            t = all.fixes.back()[0] + dt;
        }
        rg_test::load_flight(all);
        const Phases whole = run_start_end();
        EXPECT_EQ(whole.n_rel, rel.front());
        EXPECT_EQ(whole.n_circ, circ.back());
        const FileFlights found = ground_stops(rg_test::flight(), grid_in_force(), fields_of(lz0000), check_settings_in_force(), whole.n_rel, whole.n_circ, 60.0f);
        const std::vector<GroundStop>& stops = found.stops;
        EXPECT_EQ(found.n_circ, circ.back());
        ASSERT_EQ(int(stops.size()), flights - 1);
        for (std::size_t k = 0; k < stops.size(); ++k) {
            EXPECT_EQ(stops[k].circ, circ[k]) << k;
            EXPECT_EQ(stops[k].rel, rel[k + 1]) << k;
        }
    }
}

TEST(Baselines, DescribesBothEndsOnly) {
    CheckEnv env;
    rg_test::load_flight(rg_test::aerotow_flight());
    const float z5 = rg_test::flight().ppsec(3, 5);
    testing::internal::CaptureStdout();
    baselines(rg_test::flight(), grid_in_force());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has_line(out, "START BASELINE : "));
    EXPECT_TRUE(has_line(out, "END BASELINE : "));
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(3, 5), z5);
}

}  // namespace
