// Escape-route profiles: the CSV file of a route, the panel's terrain samples, the profile of an
// escape record and of a hand-drawn route.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "terrain/geogra.hpp"
#include "check/check_local.hpp"
#include "check/gnd_prf.hpp"
#include "check_env.hpp"
#include "shared/flight_records.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::kFieldX;
using rg_test::kFieldY;

TEST(WriteDeg, RouteAndGroundLines) {
    CheckEnv env;
    std::filesystem::create_directory(env.path("Tracks"));
    RoutePoints ppp{};
    // Legs of 450 m and 400 m over the flat ground at 200 m.
    const float pts[3][3] = {{kFieldX, kFieldY, 1500}, {kFieldX + 450, kFieldY, 1485}, {kFieldX + 450, kFieldY + 400, 1471.5f}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) ppp(k + 1, i + 1) = pts[i][k];
    write_deg(grid_in_force(), 3, ppp, "Tracks/f-101500-HOME.csv");
    cmndta001.qfr = true;
    write_deg(grid_in_force(), 3, ppp, "Tracks/f-101500-HOME.csv");
    // Ground lines: the 450 m leg every 150 m (k = 3), the 400 m leg every 133.3 m (k = 3), then the
    // route's end at 850 m. Decimal commas and semicolons in both languages.
    const std::string expect =
        "dist;alt;ground\n"
        "     0,0; 1500,0\n"
        "   450,0; 1485,0\n"
        "   850,0; 1471,5\n"
        "     0,0;;  200,0\n"
        "   150,0;;  200,0\n"
        "   300,0;;  200,0\n"
        "   450,0;;  200,0\n"
        "   583,3;;  200,0\n"
        "   716,7;;  200,0\n"
        "   850,0;;  200,0\n";
    EXPECT_EQ(rg_test::read_file(env.path("Tracks/f-101500-HOME_00000.csv")), expect);
    EXPECT_EQ(rg_test::read_file(env.path("Tracks/f-101500-HOME_00001.csv")), expect);
    // No Tracks folder: nothing written, no failure.
    std::filesystem::remove_all(env.path("Tracks"));
    write_deg(grid_in_force(), 3, ppp, "Tracks/f-101500-HOME.csv");
    EXPECT_FALSE(std::filesystem::exists(env.path("Tracks")));
}

TEST(GndPrf, SamplesAtMostOneCellApart) {
    CheckEnv env;
    std::vector<float> g(size_t(kProfileRows) * 6);
    float d = 1000.0f;
    int32_t ng = 0;
    gnd_prf(grid_in_force(), kFieldX, kFieldY, 250.0f, 0.0f, 250.0f, 90.0f, d, ng, g.data());
    ASSERT_EQ(ng, 4);
    const float at[4] = {1000.0f, 1083.333f, 1166.667f, 1250.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(g[size_t(k) * 6], at[k], 0.01f);
        EXPECT_FLOAT_EQ(g[size_t(k) * 6 + 1], 200.0f);
    }
    EXPECT_NEAR(d, 1250.0f, 0.01f);
    // Outside the terrain: no sample.
    gnd_prf(grid_in_force(), 95000.0f, kFieldY, 100.0f, 0.0f, 100.0f, 90.0f, d, ng, g.data());
    EXPECT_EQ(ng, 4);
}

TEST(ManGndProf, HandRouteGlidesFromItsFirstPoint) {
    CheckEnv env;
    loca00.fcalc = 40.0f;
    const float mx = trn001.x_scn_mx;
    // Display x is measured from the west edge.
    std::vector<float> man = {mx - kFieldX, kFieldY, 1500.0f, mx - kFieldX, kFieldY + 4000.0f, 999.0f};
    std::vector<float> p2deg(size_t(kProfileRows) * 2), p2gnd(size_t(kProfileRows) * 6);
    int32_t ng = 0;
    man_gnd_prof(glide_params_in_force(), 0, 2, man.data(), p2deg.data(), p2gnd.data(), ng);
    EXPECT_FLOAT_EQ(p2deg[2], 4000.0f);
    EXPECT_FLOAT_EQ(p2deg[3], 1400.0f);  // 1500 - 4000 / 40
    EXPECT_EQ(ng, 46);                   // 4000 / 90 = 44.4: 45 steps, 46 samples
    man_gnd_prof(glide_params_in_force(), 1, 2, man.data(), p2deg.data(), p2gnd.data(), ng);
    EXPECT_FLOAT_EQ(p2deg[3], 999.0f);
}

TEST(GetGndProf, CrashRecordSampledUpToTheField) {
    CheckEnv env;
    CheckEnv::set_terrain(rg_test::ridge_ground);
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    rg_test::load_flight(rg_test::ridge_flight(300.0f));
    testing::internal::CaptureStdout();
    const CheckResult r = rg_test::check_kept(rg_test::inputs_in_force());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.result, 1);
    int32_t crash = 0;
    for (int32_t k = 1; k <= r.outcome.n_deg && !crash; ++k)
        if (r.escapes.deg_typ(k) == 2) crash = k;
    ASSERT_GT(crash, 0);
    std::vector<float> p2deg(size_t(kProfileRows) * 2), p2gnd(size_t(kProfileRows) * 6);
    int32_t na = 5, nd = 0, ng = 0, nt = 7;
    get_gnd_prof(r.escapes, projection_in_force(), crash, p2deg.data(), p2gnd.data(), na, nd, ng, nt);
    EXPECT_EQ(na, 0);
    EXPECT_EQ(nt, 0);
    EXPECT_EQ(nd, r.escapes.deg_len(crash));
    EXPECT_FLOAT_EQ(p2deg[size_t(nd) * 2], float(r.escapes.deg_prm(3, crash)) * 0.01f);
    // The samples go on past the route's end (at p2deg row nd - 1) to the field, 10 km from the
    // fix: the last sample lies about that far along.
    const float route_end = p2deg[size_t(nd - 1) * 2];
    const float last = p2gnd[size_t(ng - 1) * 6];
    EXPECT_GT(last, route_end + 1000.0f);
    EXPECT_NEAR(last, 10000.0f, 200.0f);
}

}  // namespace
