// What a check holds is what its flight makes: flights of different lengths checked one after the other
// each give what the same flight checked alone gives, and what the map window's check (a block of steps
// at a time, in the room it always had) gives; a batch check's track with escape paths and escape
// records have just the room their columns, records and points take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/check_local.hpp"
#include "check/store_ppp.hpp"
#include "check_env.hpp"
#include "shared/flight_records.hpp"
#include "foundation/messages.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::GenFlight;

// Everything a check gives that a report, a summary, the GeoJSON file or the map window reads.
struct Given {
    int32_t result = 0;
    std::vector<float> fixes, track, records;
    std::vector<int32_t> record_ints;
    int32_t n_deg = 0, ntot_dg = 0, track_room = 0, record_room = 0, point_room = 0;
    float dt_noloc = 0.0f, as_dt_tot = 0.0f, dhg_min = 0.0f;
    std::string message;
    std::vector<std::string> lacking;
    bool operator==(const Given& o) const {
        return result == o.result && fixes == o.fixes && track == o.track && records == o.records &&
               record_ints == o.record_ints && n_deg == o.n_deg && ntot_dg == o.ntot_dg && dt_noloc == o.dt_noloc &&
               as_dt_tot == o.as_dt_tot && dhg_min == o.dhg_min && message == o.message && lacking == o.lacking;
    }
};

Given given_of(const CheckResult& r) {
    Given g;
    g.result = r.result;
    for (int32_t n = 1; n <= r.checked.ntot; ++n)
        for (int32_t row = 0; row <= 4; ++row) g.fixes.push_back(r.checked.ppsec(row, n));
    const EscapeTrack& e = r.escapes;
    g.n_deg = r.outcome.n_deg;
    g.ntot_dg = e.ntot_dg;
    if (e.ppsec_dg.allocated()) g.track_room = e.ppsec_dg.ubound(2);
    if (e.deg_pos.allocated()) g.record_room = e.deg_pos.ubound(3);
    if (e.deg_pos.allocated()) g.point_room = e.deg_pos.ubound(2);
    for (int32_t c = 1; c <= e.ntot_dg; ++c)
        for (int32_t v = 0; v <= nvar; ++v) g.track.push_back(e.ppsec_dg(v, c));
    for (int32_t k = 1; k <= g.n_deg; ++k) {
        g.record_ints.insert(g.record_ints.end(), {e.deg_len(k), e.deg_typ(k), e.deg_prm(1, k), e.deg_prm(2, k), e.deg_prm(3, k)});
        EXPECT_FALSE(e.deg_nam(k).empty()) << k;
        // Its points as the record holds them, 0 beyond the room of the records' points.
        for (int32_t i = 1; i <= ldegmax; ++i)
            for (int32_t j = 1; j <= 3; ++j) g.records.push_back(i <= e.deg_pos.ubound(2) ? e.deg_pos(j, i, k) : 0.0f);
    }
    g.dt_noloc = r.outcome.dt_noloc;
    g.as_dt_tot = r.outcome.as_dt_tot;
    g.dhg_min = r.outcome.dhg_min;
    g.message = r.message;
    g.lacking = r.lacking;
    return g;
}

// The columns the track with escape paths takes, counted here from the escape records: each fix once;
// an escape record's route of L points in place of its fix: out along points 2..L, the end marker (a
// square of 6 columns at a field reached for the first time, none at one reached before; a cross of 6
// when nothing is reached; a triangle of 5 at a field reached only low), back along L-1..2, the fix.
int32_t columns_counted(const CheckResult& r) {
    const EscapeTrack& e = r.escapes;
    int32_t columns = r.checked.ntot;
    std::set<int32_t> reached;
    for (int32_t k = 1; k <= r.outcome.n_deg; ++k) {
        const int32_t len = e.deg_len(k), typ = e.deg_typ(k);
        if (typ == deg_lndarea) continue;  // a landing area is no escape path
        int32_t marker = 0;
        if (len >= 1) {
            if (typ == deg_ok) marker = reached.insert(e.deg_prm(1, k)).second ? 6 : 0;
            else if (typ == deg_crash) marker = 6;
            else if (typ == deg_low) marker = 5;
        }
        columns += std::max(len - 1, 0) + marker + std::max(len - 2, 0);
    }
    return columns;
}

// A flight of the table: its ground, its fixes and whether the GeoJSON file is written.
struct Case {
    const char* what;
    std::function<float(float, float)> ground;
    std::function<GenFlight()> make;
    bool geojson = false;
};

// A one-fix flight over the field.
GenFlight one_fix() {
    rg_test::FlightBuilder b(36000.0f, 1.0f, rg_test::kFieldX, rg_test::kFieldY, 1500.0f);
    return b.flight;
}

float flat(float, float) { return 200.0f; }

std::vector<Case> cases() {
    return {
        {"one fix", flat, one_fix},
        {"aerotow and return", flat, [] { return rg_test::aerotow_flight(1.0f); }},
        {"behind the ridge", rg_test::ridge_ground, [] { return rg_test::ridge_flight(300.0f); }},
        {"behind the ridge, with the GeoJSON file", rg_test::ridge_ground, [] { return rg_test::ridge_flight(300.0f); },
         true},
        {"long behind the ridge", rg_test::ridge_ground, [] { return rg_test::ridge_flight(3000.0f); }},
        {"behind the ridge, fixes 20 s apart", rg_test::ridge_ground, [] { return rg_test::ridge_flight(600.0f, 20.0f); }},
        {"over the hills, 3 hours", rg_test::mountain_ground, [] { return rg_test::mountain_flight(3.0f, 10.0f); }},
        {"over the hills, fixes a minute apart", rg_test::mountain_ground, [] { return rg_test::mountain_flight(3.0f, 60.0f); }},
    };
}

// The case's flight loaded and checked as a batch checks it (or as the map window does: `batch`
// false), through the entry that copies the flight or the one that takes it.
CheckResult check_case(const Case& c, bool batch, bool take) {
    CheckEnv::set_terrain(c.ground);
    rg_test::load_flight(c.make());
    CheckInputs in = rg_test::inputs_in_force();
    in.settings.batch = batch;
    in.settings.geojson = c.geojson;
    testing::internal::CaptureStdout();
    LoadedFlight mine = rg_test::flight();  // the copy a caller gives up
    MessageBuffer told;
    CheckResult r = take ? check_flight(std::move(mine), landscape_in_force(), fields_of(lz0000), airspace_in_force(),
                                        in.glide, in.settings, told)
                         : check_flight(rg_test::flight(), landscape_in_force(), fields_of(lz0000), airspace_in_force(),
                                        in.glide, in.settings, told);
    give_out(told);
    testing::internal::GetCapturedStdout();
    if (take) {
        EXPECT_FALSE(mine.ppsec.allocated()) << c.what << ": the flight given is taken";
        EXPECT_EQ(mine.ntot, 0) << c.what;
    }
    return r;
}

TEST(CheckRoom, FlightsOneAfterTheOtherEachGiveWhatTheyGiveAlone) {
    const std::vector<Case> table = cases();
    // Each flight alone: the first check of a fresh stage.
    std::vector<Given> alone;
    for (const Case& c : table) {
        CheckEnv env;
        CheckEnv::add_field("HOME", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
        alone.push_back(given_of(check_case(c, true, false)));
    }
    ASSERT_EQ(alone[0].result, 0) << "one fix is too short a flight";
    for (std::size_t k = 1; k < table.size(); ++k) ASSERT_EQ(alone[k].result, 1) << table[k].what;
    ASSERT_GT(alone[2].n_deg, 3) << "the ridge flight makes escape records";

    // All of them in one stage, long after short and short after long, both entries; and the map
    // window's check of each.
    CheckEnv env;
    CheckEnv::add_field("HOME", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
    bool beyond_first_room = false;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t j = 0; j < table.size(); ++j) {
            const std::size_t k = round == 0 ? j : table.size() - 1 - j;
            const Case& c = table[k];
            const CheckResult r = check_case(c, true, round == 1);
            const Given g = given_of(r);
            EXPECT_TRUE(g == alone[k]) << c.what << " (round " << round << ")";
            const Given window = given_of(check_case(c, false, false));
            EXPECT_TRUE(window == alone[k]) << c.what << ": the map window's check";
            if (r.result != 1) {
                EXPECT_FALSE(r.escapes.ppsec_dg.allocated()) << c.what;
                continue;
            }
            // The batch's room: the columns and records made, no more (the track is given at most 5/2
            // columns per fix at first, and grows beyond as it fills, as the window's does).
            const int32_t ntot = r.checked.ntot;
            EXPECT_EQ(g.ntot_dg, columns_counted(r)) << c.what;
            const int32_t landing_areas = c.geojson ? fields_of(lz0000).nb_lnd() : 0;
            EXPECT_EQ(g.record_room, std::max(g.n_deg, 1)) << c.what;
            EXPECT_GE(g.n_deg, landing_areas) << c.what;
            EXPECT_EQ(r.escapes.deg_len.ubound(1), g.record_room) << c.what;
            // Each record's points: its route and the four corners of its end marker.
            int32_t longest = 1;
            for (int32_t d = 1; d <= g.n_deg; ++d) longest = std::max(longest, std::min(r.escapes.deg_len(d) + 4, int32_t(ldegmax)));
            EXPECT_EQ(g.point_room, longest) << c.what;
            EXPECT_EQ(window.point_room, ldegmax) << c.what << ": the window's records, a block of steps at a time";
            if (g.ntot_dg <= std::max(5 * ntot / 2, 1)) {
                EXPECT_EQ(g.track_room, g.ntot_dg) << c.what;
            } else {
                beyond_first_room = true;
                EXPECT_GE(g.track_room, g.ntot_dg) << c.what;
                EXPECT_EQ(window.track_room, g.track_room) << c.what << ": grown alike";
            }
            EXPECT_GE(window.track_room, std::max(5 * ntot / 2, 1)) << c.what;
        }
    }
    EXPECT_TRUE(beyond_first_room) << "a flight of few fixes and many escape paths outgrows 5/2 columns per fix";
}

TEST(Splice, ColumnsCountedAsTheSpliceAddsThem) {
    FArray<float, 2> ppsec;
    ppsec.allocate({0, 4}, {1, 1});
    for (const int32_t code : {3, 1, 0, -1, -49, -99}) {
        for (const int32_t nndd : {0, 1, 2, 3, 10, int32_t(ldegmax)}) {
            OffsetArray2<float, 1, 3, 1, ldegmax> ppp{};
            FArray<float, 2> dg;
            dg.allocate({0, 4}, {1, 400});
            int32_t n_dg = 7;  // columns before it
            copy_deg(1, n_dg, code, nndd, ppp, ppsec, dg);
            EXPECT_EQ(rg_check::deg_columns(code, nndd), n_dg - 7) << code << " " << nndd;
        }
    }
}

}  // namespace
