// The check is given its flight read-only: it checks a copy and gives the checked fixes back, with the
// altitude correction that belongs to that flight alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "check/check_local.hpp"
#include "check_env.hpp"
#include "shared/flight_records.hpp"
#include "shared/settings_records.hpp"
#include "foundation/messages.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::GenFlight;
using rg_test::kFieldX;
using rg_test::kFieldY;

// Every value of rows 0..4 of a flight's fixes, fix after fix.
std::vector<float> fix_values(const LoadedFlight& f) {
    std::vector<float> v;
    for (int32_t n = 1; n <= f.ntot; ++n)
        for (int32_t row = 0; row <= 4; ++row) v.push_back(f.ppsec(row, n));
    return v;
}

CheckResult quiet_check_of(const LoadedFlight& flight) {
    const CheckInputs in = rg_test::inputs_in_force();
    testing::internal::CaptureStdout();
    MessageBuffer told;
    CheckResult r = check_flight(flight, landscape_in_force(), fields_of(lz0000), airspace_in_force(), in.glide,
                                 in.settings, told);
    give_out(told);
    testing::internal::GetCapturedStdout();
    return r;
}

// The ridge flight is out of range behind the ridge from "out_start" to "out_end" (the generator's
// marks): the checked copy carries positive check values there and none a check interval away from
// it; the flight given keeps its zero check values and its altitudes.
TEST(CheckFlight, LeavesTheGivenFlightAndReturnsTheCheckedFixes) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    CheckEnv::set_terrain(rg_test::ridge_ground);
    const GenFlight g = rg_test::ridge_flight(300.0f);
    rg_test::load_flight(g);
    rguard02.qbatch = false;  // a check of the map window, which shows what the check gives it
    const LoadedFlight& given = rg_test::flight();
    const std::vector<float> before = fix_values(given);
    const CheckResult r = quiet_check_of(given);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(given.ntot, g.size());
    EXPECT_EQ(fix_values(given), before);
    EXPECT_FALSE(given.recal_done);

    const LoadedFlight& c = r.checked;
    ASSERT_EQ(c.ntot, g.size());
    EXPECT_EQ(c.file, given.file);
    const int32_t margin = int32_t(2.0f * loca00.dt_chk);  // fixes are 1 s apart
    const int32_t a = g.mark("out_start"), b = g.mark("out_end");
    int32_t out = 0, in_range = 0;
    for (int32_t n = 1; n <= g.size(); ++n) {
        const auto& fx = g.fixes[std::size_t(n - 1)];
        for (int32_t row = 0; row <= 3; ++row) EXPECT_EQ(c.ppsec(row, n), fx[std::size_t(row)]) << row << " " << n;
        const float v = c.ppsec(4, n);
        if (n >= a + margin && n <= b - margin) {
            EXPECT_GT(v, 0.0f) << n;
            EXPECT_LE(v, 900.0f) << n;
            ++out;
        } else if (n < a - margin || n > b + margin) {
            EXPECT_FALSE(v > 0.0f && v < 995.0f) << n << " " << v;
            ++in_range;
        }
    }
    EXPECT_GT(out, 200);
    EXPECT_GT(in_range, 200);
    // What the display needs comes with the result: an airspace code for every fix, a route for each
    // escape record leading to a field, and the message.
    EXPECT_EQ(r.assec.ubound(1), g.size());
    EXPECT_FALSE(r.routes.empty());
    EXPECT_LE(int32_t(r.routes.size()), r.outcome.n_deg);
    EXPECT_FALSE(r.message.empty());
}

// A logger 50 m high at the start: with the correction set, a batch corrects every altitude of the
// checked copy once; the same flight checked again as stored is not corrected twice, and another
// flight checked after it is corrected too (the correction is each flight's own).
TEST(CheckFlight, AltitudeCorrectionIsEachFlightsOwn) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rguard00.qigc = true;
    rguard00.qrecal = true;
    const auto high_flight = [](float dt) {
        GenFlight f = rg_test::aerotow_flight(dt);
        for (auto& fx : f.fixes) fx[3] += 50.0f;
        rg_test::load_flight(f);
        rg_test::flight().kind = FlightKind::igc;
        return std::pair<GenFlight, LoadedFlight>(f, rg_test::flight());
    };
    const auto [ga, a] = high_flight(1.0f);
    const auto [gb, b] = high_flight(2.0f);
    struct Case {
        const char* what;
        const LoadedFlight* flight;
        const GenFlight* gen;
        bool corrected_before;  // the flight given was already corrected by a check
    };
    CheckResult first = quiet_check_of(a);
    ASSERT_EQ(first.result, 1);
    const LoadedFlight a_stored = first.checked;
    for (const Case& k : {Case{"first check", &a, &ga, false}, Case{"checked again as stored", &a_stored, &ga, true},
                          Case{"another flight", &b, &gb, false}}) {
        const std::vector<float> before = fix_values(*k.flight);
        const CheckResult r = quiet_check_of(*k.flight);
        ASSERT_EQ(r.result, 1) << k.what;
        EXPECT_EQ(fix_values(*k.flight), before) << k.what;
        EXPECT_TRUE(r.checked.recal_done) << k.what;
        for (int32_t n = 1; n <= k.gen->size(); n += 97)
            EXPECT_FLOAT_EQ(r.checked.ppsec(3, n), k.gen->fixes[std::size_t(n - 1)][3] - 50.0f) << k.what << " " << n;
        EXPECT_EQ(k.flight->recal_done, k.corrected_before) << k.what;
    }
}

// The escape routes are the map window's alone: a batch check gives the same track with escape paths,
// escape records and totals and no route; the window's check gives one route per escape record, in
// record order, each as long as its record.
TEST(CheckFlight, EscapeRoutesOnlyForTheMapWindow) {
    CheckEnv env;
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    CheckEnv::set_terrain(rg_test::ridge_ground);
    rg_test::load_flight(rg_test::ridge_flight(300.0f));
    struct Run {
        CheckResult r;
        std::vector<float> dg, pos;
        std::vector<int32_t> rec;
    };
    const auto run = [](bool batch) {
        rguard02.qbatch = batch;
        Run u;
        u.r = quiet_check_of(rg_test::flight());
        const EscapeTrack& e = u.r.escapes;
        for (int32_t c = 1; c <= e.ntot_dg; ++c)
            for (int32_t v = 0; v <= nvar; ++v) u.dg.push_back(e.ppsec_dg(v, c));
        for (int32_t k = 1; k <= u.r.outcome.n_deg; ++k) {
            u.rec.insert(u.rec.end(), {e.deg_len(k), e.deg_typ(k), e.deg_prm(1, k), e.deg_prm(2, k), e.deg_prm(3, k)});
            // Its points as the record holds them (a batch's records have room for the longest one's,
            // the window's for ldegmax), 0 beyond the longest record.
            for (int32_t i = 1; i <= ldegmax; ++i)
                for (int32_t j = 1; j <= 3; ++j) u.pos.push_back(i <= e.deg_pos.ubound(2) ? e.deg_pos(j, i, k) : 0.0f);
        }
        return u;
    };
    const Run batch = run(true);
    const Run window = run(false);
    ASSERT_EQ(batch.r.result, 1);
    ASSERT_EQ(window.r.result, 1);
    ASSERT_GT(batch.r.outcome.n_deg, 3);  // the ridge flight makes escape records
    EXPECT_EQ(batch.r.outcome.n_deg, window.r.outcome.n_deg);
    EXPECT_EQ(batch.r.escapes.ntot_dg, window.r.escapes.ntot_dg);
    EXPECT_EQ(batch.dg, window.dg);
    EXPECT_EQ(batch.rec, window.rec);
    EXPECT_EQ(batch.pos, window.pos);
    EXPECT_EQ(batch.r.outcome.dt_noloc, window.r.outcome.dt_noloc);
    EXPECT_TRUE(batch.r.routes.empty());
    // No GeoJSON file: every record is an escape route toward a field.
    const std::vector<EscapeRoute>& routes = window.r.routes;
    ASSERT_EQ(int32_t(routes.size()), window.r.outcome.n_deg);
    for (std::size_t k = 0; k < routes.size(); ++k) {
        EXPECT_EQ(routes[k].record, int32_t(k) + 1);
        EXPECT_EQ(routes[k].points, window.r.escapes.deg_len(int32_t(k) + 1)) << k;
        if (k > 0) {
            EXPECT_GT(routes[k].fix, routes[k - 1].fix);
        }
    }
}

}  // namespace
