// The landing-field rules of one check step, worked by hand: which fields are tried and how, the
// status of each, the missing height, and the escape field chosen with its route kind and dhg_ok.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "terrain/geogra.hpp"
#include "check/apt.hpp"
#include "check_env.hpp"
#include "fixtures/glide_terrain.hpp"
#include "reach/topogr.hpp"
#include "shared/check_records.hpp"

namespace {

using rg_test::CheckEnv;

// The glider's start S, and the four fields of the stage.
constexpr float kX0 = 40000.0f, kY0 = 40000.0f;

airport field(const std::string& name, float x, float y, int32_t stl) {
    airport a;
    a.x = x;
    a.y = y;
    a.z = 200.0f;
    a.stl = stl;
    a.dif = 0;
    a.sel = true;
    a.nam = name;
    return a;
}

// Flat ground at 200 m, glide ratio 32 (1/32 is exact in single precision, so straight glides over
// the flat ground lose exactly distance / 32), sfty_g 150, sfty_h 300.
// - AN, airfield, 3200 m north of S: a straight glide loses 100 m;
// - AS, airfield (solid runway), 6400 m south: 200 m;
// - OW, outlanding field (style 3), 1600 m west: 50 m;
// - DE, airfield 9600 m east and 2800 m north (10000 m away: 312.5 m), behind a ridge: flat top at
//   1200 m, 500 m wide, 4800 m east of S (x = 35200, x growing westward), 1 km flanks, full height for
//   37000 <= y <= 41500, its height shrinking to the ground over 500 m beyond each end. The straight
//   line to DE crosses the crest at y = 41400, 5000 m out, 156.25 m lower than the start: blocked
//   from any start below 1506 m. DE's foot on the ridge (y = 42800) lies beyond its north end.
std::map<std::string, airport> stage() {
    rg_fixture::FlatTopRidgeSpec ridge;
    ridge.xr = kX0 - 4800.0f;
    ridge.y_lo = kY0 - 3000.0f;
    ridge.y_hi = kY0 + 1500.0f;
    CheckEnv::set_terrain(rg_fixture::flat_top_ridge(ridge).z);
    loca00.fcalc = 32.0f;
    return {{"AN", field("AN", kX0, kY0 + 3200.0f, 2)},
            {"AS", field("AS", kX0, kY0 - 6400.0f, 5)},
            {"OW", field("OW", kX0 + 1600.0f, kY0, 3)},
            {"DE", field("DE", kX0 - 9600.0f, kY0 + 2800.0f, 2)}};
}

struct Evaluation {
    AptResult r;
    std::map<std::string, int32_t> status;
    std::map<std::string, bool> crb;
};

// One check step from S at altitude z over the fields named, in that order (the others take no part).
Evaluation evaluate(const std::map<std::string, airport>& fields, const std::vector<std::string>& order, float z) {
    std::vector<airport> table;
    for (const std::string& n : order) table.push_back(fields.at(n));
    AptWork w;
    EXPECT_EQ(w.allocate(int32_t(table.size()), int32_t(table.size()) * ldegmax), nullptr);
    AptInput in{kX0, kY0, z, kX0, kY0, z, 0, table.data(), int32_t(table.size()), 36000.0f, true};
    Evaluation e;
    apt(glide_params_in_force(), in, w, landscape_in_force(), e.r);
    for (size_t k = 0; k < order.size(); ++k) {
        e.status[order[k]] = w.za_sta(int32_t(k) + 1);
        e.crb[order[k]] = w.za_crb(int32_t(k) + 1);
    }
    return e;
}

enum class Route { none, straight, detour };

struct Row {
    const char* what;
    float z;                         // start altitude
    std::vector<std::string> order;  // the selected fields, in table order
    int32_t nb_ok, nb_lo, nb_gd, nb_ko;
    std::map<std::string, int32_t> status;
    const char* chosen;  // the escape field (OK, else LO, else GD)
    Route route;
    float dhg_ok_lo, dhg_ok_hi;  // dhg_ok within these bounds (equal for an exact value)
    float dhmismin;
};

constexpr int32_t OK = za_ok, LO = za_lo, GD = za_gd, KO = za_ko, UT = za_untested;

TEST(FieldRules, HandWorkedSteps) {
    CheckEnv env;
    const auto fields = stage();
    // clang-format off
    const Row rows[] = {
        // From 900 m: AN arrives 900 - 100 - 200 = 600 > 300, OK, the nearest airfield so far
        // (3200 m); AS (6400 m) and DE (10000 m) lie beyond it: untested, no route at all; OW
        // (1600 m, nearer) arrives 650, OK, but as an outlanding field it makes nothing untested.
        // Chosen among the airfields with a straight route: AN alone, dhg_ok 600. Every OK field
        // sets the missing height to 0.
        {"nearest airfield first", 900.0f, {"AN", "AS", "OW", "DE"}, 2, 0, 0, 0,
         {{"AN", OK}, {"AS", UT}, {"OW", OK}, {"DE", UT}}, "AN", Route::straight, 600.0f, 600.0f, 0.0f},
        // The same step with AS first: AS (6400 m) arrives 900 - 200 - 200 = 500, OK; AN (3200 m,
        // nearer) is still tried: 600, OK; OW 650, OK; DE (10000 m) untested. Both airfields with a
        // straight route are candidates: the nearest, AN, is chosen, and dhg_ok is the largest
        // arrival of that group, 600 (AN), not AS's 500.
        {"largest arrival of the group", 900.0f, {"AS", "AN", "OW", "DE"}, 3, 0, 0, 0,
         {{"AS", OK}, {"AN", OK}, {"OW", OK}, {"DE", UT}}, "AN", Route::straight, 600.0f, 600.0f, 0.0f},
        // From 560 m: AN arrives 260 and AS 160 (above the 150 m margin at the field: reached), both
        // LO; OW arrives 310, OK, the only OK field, so it is chosen although the airfields come
        // first in the choice: dhg_ok 310. DE (dh = 560 - 200 - 312.5 = 47.5, not KO) is blocked by
        // the ridge and, with an OK field found, tries no detour: GD. Missing height: 300 - 260 = 40
        // after AN, then 0 with OW; GD DE searches no more (0 is not above sfty_g).
        {"an outlanding field when no airfield is OK", 560.0f, {"AN", "AS", "OW", "DE"}, 1, 2, 1, 0,
         {{"AN", LO}, {"AS", LO}, {"OW", OK}, {"DE", GD}}, "OW", Route::straight, 310.0f, 310.0f, 0.0f},
        // Without OW: AS LO at 160 (missing 300 - 160 = 140), AN LO at 260 (missing 40): the highest
        // arrival, AN, is chosen, not the first in the table. DE: blocked straight; round the ridge
        // from 560 m it would arrive below the margin, and the flat ground holds no valley: GD, no
        // missing-height search (40 is not above 150). dhmismin 40.
        {"highest LO arrival", 560.0f, {"AS", "AN", "DE"}, 0, 2, 1, 0, {{"AS", LO}, {"AN", LO}, {"DE", GD}}, "AN",
         Route::straight, 0.0f, 0.0f, 40.0f},
        // From 600 m AN arrives exactly 600 - 100 - 200 = 300 = sfty_h: LO, not OK (missing 0);
        // AS arrives 200, LO; DE GD as above. AN is chosen LO.
        {"exactly sfty_h is LO", 600.0f, {"AN", "AS", "DE"}, 0, 2, 1, 0, {{"AN", LO}, {"AS", LO}, {"DE", GD}}, "AN",
         Route::straight, 0.0f, 0.0f, 0.0f},
        // DE alone from 900 m: the straight glide hits the ridge; the ridge detour follows it north,
        // toward DE's side, and round its north end. Hand routes (arrival = 900 - length / 32 - 200):
        // best possible, over the end's taper where the crest has sunk enough: at t = 305 m beyond
        // the end the crest stands 1000 (1 - 305 / 500) = 390 m high, crossed at 900 - 5126.3 / 32 =
        // 739.8 > 200 + 390 + 150; length 5126.3 + 4903.9 = 10030.2, arrival 386.6. Round the foot
        // (corners (36450, 42000), (33950, 42000)): 4074.6 + 2500 + 3639.0 = 10213.6, arrival 380.8.
        // OK by a detour; dhmismin 0.
        {"detour", 900.0f, {"DE"}, 1, 0, 0, 0, {{"DE", OK}}, "DE", Route::detour, 380.8f, 386.6f + 1.0f, 0.0f},
        // AN alone from 420 m: dh = 120 >= 0, but the glide arrives 120 m above the field, inside the
        // 150 m margin: blocked on the way (where the clearance falls to 150), and neither detour
        // helps over flat ground: GD. Missing height by bisection over [0, 1111] with arrivals
        // 120 + delta: 555.5 (675.5, above 1.1 x 300: lower), 277.75 (397.75: lower), 138.875
        // (258.875: higher), 208.3125 (328.3125, between 300 and 330: done). dhmismin 208.3125.
        {"missing height of a GD field", 420.0f, {"AN"}, 0, 0, 1, 0, {{"AN", GD}}, "AN", Route::straight, 0.0f, 0.0f,
         208.3125f},
        // AN alone from 250 m: dh = 250 - 200 - 100 = -50 < 0: KO, and as dh > -1000 its missing
        // height is searched: arrivals -50 + delta: 555.5 (505.5: lower), 277.75 (227.75: higher),
        // 416.625 (366.625: lower), 347.1875 (297.1875: higher), 381.90625 (331.90625: lower),
        // 364.546875 (314.546875: done). No field to choose.
        {"missing height of a KO field", 250.0f, {"AN"}, 0, 0, 0, 1, {{"AN", KO}}, "", Route::none, 0.0f, 0.0f,
         364.546875f},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Evaluation e = evaluate(fields, row.order, row.z);
        const AptResult& r = e.r;
        EXPECT_EQ(r.nb_ok, row.nb_ok);
        EXPECT_EQ(r.nb_lo, row.nb_lo);
        EXPECT_EQ(r.nb_gd, row.nb_gd);
        EXPECT_EQ(r.nb_ko, row.nb_ko);
        for (const auto& [name, st] : row.status) EXPECT_EQ(e.status.at(name), st) << name;
        // The escape field: the chosen OK field, else LO, else GD; the others 0.
        const int32_t want =
            std::string(row.chosen).empty()
                ? 0
                : int32_t(std::find(row.order.begin(), row.order.end(), row.chosen) - row.order.begin()) + 1;
        EXPECT_EQ(r.target, want);
        EXPECT_EQ(r.na_ok, row.nb_ok >= 1 ? want : 0);
        EXPECT_EQ(r.na_lo, row.nb_ok == 0 && row.nb_lo >= 1 ? want : 0);
        EXPECT_EQ(r.na_gd, row.nb_ok == 0 && row.nb_lo == 0 && row.nb_gd >= 1 ? want : 0);
        if (row.route != Route::none) { EXPECT_EQ(r.target_crb, row.route == Route::detour); }
        EXPECT_GE(r.dhg_ok, row.dhg_ok_lo);
        EXPECT_LE(r.dhg_ok, row.dhg_ok_hi);
        EXPECT_EQ(r.dhmismin, row.dhmismin);
        printf("%s dhg_ok %.4f dhmismin %.6f\n", row.what, r.dhg_ok, r.dhmismin);
    }
}

// Over flat ground the verdict does not depend on the field's bearing. Glider 1100 m over flat ground
// at 200 m, GR 20, sfty_h 120, sfty_g 700 (clearance at start 900); a field 10 km away at each of the
// eight bearings. The straight glide needs more than 700 m of clearance until 5800 m
// (10 x (700 - 120)) before the field: there, 4200 m out, it has 900 - 210 = 690 m. Blocked (by
// 4050 m out, where 697.5 m are left); the ridge detour cannot move off flat ground and the valley
// route finds no lower node around the first one: GD at every bearing, never reached by drifting
// over ties. Missing height: bisection over [0, 1111] of the arrival height 400 + delta, a blocked
// glide giving the clearance at its stop: 555.5, 277.75, 138.875, 69.4375, 34.71875, 17.359375,
// 8.6796875 all arrive above 1.1 x 120 (lower each time); at 4.33984375 the glide stops 4140 m out
// with 904.34 - 207 = 697.34 m, and the bracket (8.68 m) is below 10 m with that clearance above 120:
// done, dhmismin 4.33984375 (1111 / 256).
TEST(FieldRules, FlatGroundVerdictAtEveryBearing) {
    CheckEnv env;
    loca00.fcalc = 20.0f;
    loca00.sfty_h = 120.0f;
    loca00.sfty_g = 700.0f;
    const float r = 10000.0f, c = r * std::sqrt(0.5f);
    // x grows westward: east is -x.
    const struct {
        const char* name;
        float dx, dy;
    } bearings[] = {{"N", 0, r},  {"NE", -c, c}, {"E", -r, 0}, {"SE", -c, -c},
                    {"S", 0, -r}, {"SW", c, -c}, {"W", r, 0},  {"NW", c, c}};
    for (const auto& b : bearings) {
        SCOPED_TRACE(b.name);
        std::vector<airport> table{field(b.name, kX0 + b.dx, kY0 + b.dy, 2)};
        AptWork w;
        ASSERT_EQ(w.allocate(1, ldegmax), nullptr);
        AptInput in{kX0, kY0, 1100.0f, kX0, kY0, 1100.0f, 0, table.data(), 1, 36000.0f, true};
        AptResult res;
        apt(glide_params_in_force(), in, w, landscape_in_force(), res);
        EXPECT_EQ(res.nb_ok, 0);
        EXPECT_EQ(res.nb_lo, 0);
        EXPECT_EQ(res.nb_gd, 1);
        EXPECT_EQ(w.za_sta(1), za_gd);
        EXPECT_EQ(res.na_gd, 1);
        EXPECT_FALSE(res.target_crb);
        EXPECT_EQ(res.dhmismin, 4.33984375f);
    }
}

// The missing height of a step, over mountains, for generated steps (a glider at a random point and
// height, eight fields around it in a random order, airfields and outlanding fields), against the
// rule worked field by field in table order: a field reached with margin (OK) sets it to 0; a field
// reached below the margin (LO) lowers it to sfty_h less its arrival; a field out of reach even over
// flat ground (KO, its straight margin above -1000 m) or blocked (GD) lowers it to the height that
// field's glide needs, searched only while it stands above sfty_g. The generator must bring steps
// where a search comes before an OK field, steps decided by a search, and searches made after a
// LO field has brought the height near or below sfty_g.
TEST(FieldRules, MissingHeightFieldByField) {
    CheckEnv env;
    const rg_fixture::GlideTerrain mountains = rg_fixture::alpine();
    CheckEnv::set_terrain(mountains.z);
    loca00.fcalc = 30.0f;
    const GlideParams glide = glide_params_in_force();
    const TerrainGrid zp = landscape_in_force().grid();
    std::mt19937 gen(20240611u);
    std::uniform_real_distribution<float> pos(20000.0f, 50000.0f), off(-15000.0f, 15000.0f), above(0.0f, 1600.0f);
    int32_t search_then_ok = 0, decided_by_search = 0, search_after_low = 0, steps = 0;
    for (int32_t n = 0; n < 400; ++n) {
        const float x = pos(gen), y = pos(gen), z = mountains.z(x, y) + 60.0f + above(gen);
        std::vector<airport> table;
        for (int32_t f = 0; f < 8; ++f) {
            const float fx = x + off(gen), fy = y + off(gen);
            table.push_back(field("F" + std::to_string(f), fx, fy, gen() % 3 == 0 ? 3 : 2));
            table.back().z = mountains.z(fx, fy);
        }
        AptWork w;
        ASSERT_EQ(w.allocate(int32_t(table.size()), int32_t(table.size()) * ldegmax), nullptr);
        const AptInput in{x, y, z, x, y, z, 0, table.data(), int32_t(table.size()), 36000.0f, false};
        AptResult r;
        apt(glide, in, w, landscape_in_force(), r);
        float m = 1111.0f;  // no field yet
        bool searched = false, decided = false;
        for (int32_t i = 1; i <= int32_t(table.size()); ++i) {
            const airport& a = table[size_t(i) - 1];
            const int32_t st = w.za_sta(i);
            if (st == za_ok) {
                if (searched) ++search_then_ok;
                m = 0.0f;
                decided = false;
            } else if (st == za_lo) {
                m = std::min(m, glide.sfty_h - w.za_dhg(i));
            } else if ((st == za_ko && w.za_dhg(i) > -1000.0f) || st == za_gd) {
                if (m > glide.sfty_g) {
                    if (m < 1111.0f && m < 2.0f * glide.sfty_g) ++search_after_low;
                    m = std::min(m, get_miss_hei(glide, x, y, z, a.x, a.y, m, zp));
                    searched = decided = true;
                }
            }
        }
        SCOPED_TRACE("step " + std::to_string(n));
        EXPECT_EQ(r.dhmismin, m);
        if (decided && r.nb_ok == 0) ++decided_by_search;
        ++steps;
    }
    EXPECT_EQ(steps, 400);
    EXPECT_GE(search_then_ok, 20);
    EXPECT_GE(decided_by_search, 20);
    EXPECT_GE(search_after_low, 5);
    printf("searches before an OK field %d, steps decided by a search %d, searches after a low value %d\n",
           search_then_ok, decided_by_search, search_after_low);
}

}  // namespace

namespace {

// A step's escape route: made only for a step that asks for it (an escape record follows) and has an
// escape field, and then only its points, which route_points gives back as a whole route (the rest of
// its room zero). Hand routes: from S at 900 m the straight glide to AN (3200 m north, glide ratio 32)
// runs from S to AN and arrives 100 m lower; round the ridge to DE the route has more points, from S
// to DE, where it arrives 380.8 to 386.6 m above the ground at 200 m (HandWorkedSteps).
TEST(FieldRules, EscapeRouteOnlyWhereAsked) {
    CheckEnv env;
    const auto fields = stage();
    const struct {
        const char* what;
        std::vector<std::string> order;
        float z;
        bool want;
        int32_t points_min;  // 0: no route
        float end_x, end_y, end_z_lo, end_z_hi;
    } rows[] = {
        {"straight, asked", {"AN", "AS", "OW", "DE"}, 900.0f, true, 2, kX0, kY0 + 3200.0f, 800.0f, 800.0f},
        {"straight, not asked", {"AN", "AS", "OW", "DE"}, 900.0f, false, 0, 0, 0, 0, 0},
        {"detour, asked", {"DE"}, 900.0f, true, 3, kX0 - 9600.0f, kY0 + 2800.0f, 580.8f, 586.6f},
        {"no field to go to", {"AN"}, 250.0f, true, 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<airport> table;
        for (const std::string& n : row.order) table.push_back(fields.at(n));
        AptWork w;
        ASSERT_EQ(w.allocate(int32_t(table.size()), int32_t(table.size()) * ldegmax), nullptr);
        AptInput in{kX0, kY0, row.z, kX0, kY0, row.z, 0, table.data(), int32_t(table.size()), 36000.0f, row.want};
        AptResult r;
        r.route.assign(30, 7.0f);  // a result used before: nothing of it stays
        apt(glide_params_in_force(), in, w, landscape_in_force(), r);
        if (row.points_min == 0) {
            EXPECT_TRUE(r.route.empty());
            const RoutePoints none = route_points(r);
            EXPECT_TRUE(std::all_of(none.v.begin(), none.v.end(), [](float v) { return v == 0.0f; }));
            continue;
        }
        ASSERT_GE(r.nndd, row.points_min);
        ASSERT_EQ(r.route.size(), std::size_t(3 * r.nndd));
        const RoutePoints p = route_points(r);
        EXPECT_EQ(p(1, 1), kX0);
        EXPECT_EQ(p(2, 1), kY0);
        EXPECT_EQ(p(3, 1), row.z);
        EXPECT_NEAR(p(1, r.nndd), row.end_x, 1.0f);
        EXPECT_NEAR(p(2, r.nndd), row.end_y, 1.0f);
        EXPECT_GE(p(3, r.nndd), row.end_z_lo - 0.01f);
        EXPECT_LE(p(3, r.nndd), row.end_z_hi + 0.01f);
        for (int32_t i = r.nndd + 1; i <= route_capacity; ++i)
            for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(p(k, i), 0.0f) << k << " " << i;
    }
}

}  // namespace
