// Display copies for the map window: thinning of the track rows to the window's capacity, the
// values of a row, and the escape rows with their separators and point codes.
#include <gtest/gtest.h>

#include <vector>

#include "check/check_reports.hpp"
#include "check_env.hpp"
#include "shared/flight_records.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;

// n fixes every dt seconds from t = 1000 along x at 200 m altitude; no zone.
void make_flight(int32_t n, float dt, FArray<int32_t, 1>& assec) {
    auto& p = rg_test::flight().ppsec;
    p.allocate({0, 4}, {1, n});
    for (int32_t k = 1; k <= n; ++k) {
        p(0, k) = 1000.0f + dt * float(k - 1);
        p(1, k) = 1000.0f + float(k);
        p(2, k) = 5000.0f;
        p(3, k) = 700.0f;
        p(4, k) = float(k % 3) * 10.0f;
    }
    rg_test::flight().ntot = n;
    assec.allocate({1, n});
    assec.fill(-999);
}

TEST(CopyC, ThinningToTheWindow) {
    struct Case {
        int32_t n;
        float dt;
        int32_t rows;
    };
    // Every fix when they fit (1 s or 4 s apart); 45000 fixes at 1 s: k = 3, every third fix from
    // the first (t = 0, 3, .., 44997: 15000 rows) and the last one; 20001 fixes: k = 2, every second
    // fix (10001 rows, the last one among them).
    const Case cases[] = {{15000, 1.0f, 15000}, {15000, 4.0f, 15000}, {45000, 1.0f, 15001},
                          {20000, 1.0f, 20000}, {20001, 1.0f, 10001}, {1, 1.0f, 1}};
    for (const Case c : cases) {
        CheckEnv env;
        FArray<int32_t, 1> assec;
        make_flight(c.n, c.dt, assec);
        std::vector<float> rows(size_t(20000) * 7);
        int32_t ntrj = -1;
        copy_c(grid_in_force(), rg_test::flight().ppsec, rg_test::flight().ntot, assec, ntrj, rows.data());
        EXPECT_EQ(ntrj, c.rows) << c.n << " at " << c.dt;
        // The last row is the last fix.
        EXPECT_EQ(rows[size_t(ntrj - 1) * 7], rg_test::flight().ppsec(0, c.n)) << c.n;
    }
}

TEST(CopyC, NeverPastTheCapacity) {
    // 40000 fixes 1.2 s apart: k = 2, an interval of 2 s would keep 24000 rows; the interval grows.
    CheckEnv env;
    FArray<int32_t, 1> assec;
    make_flight(40000, 1.2f, assec);
    for (int32_t k = 1; k <= 40000; k += 50) assec(k) = 0;  // 800 fixes in a zone
    std::vector<float> rows(size_t(20000) * 7, -1.0f);
    int32_t ntrj = 0;
    copy_c(grid_in_force(), rg_test::flight().ppsec, rg_test::flight().ntot, assec, ntrj, rows.data());
    EXPECT_LE(ntrj, 20000);
    EXPECT_GT(ntrj, 10000);
    for (int32_t r = 1; r < ntrj; ++r) ASSERT_GT(rows[size_t(r) * 7], rows[size_t(r - 1) * 7]);
    // A capacity reported by the window holds too.
    loca02.npt_mx = 500;
    copy_c(grid_in_force(), rg_test::flight().ppsec, rg_test::flight().ntot, assec, ntrj, rows.data());
    EXPECT_LE(ntrj, 500);
}

TEST(CopyC, RowValuesAirspaceAndEqualTimes) {
    CheckEnv env;
    FArray<int32_t, 1> assec;
    make_flight(10, 10.0f, assec);
    auto& p = rg_test::flight().ppsec;
    p(0, 4) = p(0, 3);     // same time as fix 3: dropped
    assec(6) = 2;          // in zone 2
    assec(7) = -3;         // in three zones
    p(1, 8) = 95000.0f;    // outside the terrain
    p(4, 5) = 999.0f;
    std::vector<float> rows(size_t(20) * 7);
    int32_t ntrj = 0;
    copy_c(grid_in_force(), p, rg_test::flight().ntot, assec, ntrj, rows.data());
    // Mean interval 10 s: every fix but the repeated one.
    ASSERT_EQ(ntrj, 9);
    auto row = [&](int r) { return &rows[size_t(r) * 7]; };
    EXPECT_EQ(row(2)[0], p(0, 3));
    EXPECT_EQ(row(3)[0], p(0, 5));
    EXPECT_EQ(row(3)[5], -999.0f);
    EXPECT_EQ(row(3)[6], -999.0f);
    EXPECT_EQ(row(4)[6], 2.0f);
    EXPECT_EQ(row(5)[6], -3.0f);
    EXPECT_EQ(row(6)[4], -999.0f);
    EXPECT_EQ(row(0)[4], 200.0f);  // flat ground of the stage
    EXPECT_EQ(row(0)[1], p(1, 1));  // landscape x: the check mirrors it
    EXPECT_EQ(row(1)[5], -20.0f);  // fix 2: value (2 mod 3) x 10, sign reversed
}

TEST(CopyC, AirspaceFixBetweenThinnedOnesIsKept) {
    CheckEnv env;
    FArray<int32_t, 1> assec;
    make_flight(30, 0.5f, assec);  // a mean of 0.5 s counts as 1 s: every second fix
    assec(4) = 7;
    std::vector<float> rows(size_t(40) * 7);
    int32_t ntrj = 0;
    copy_c(grid_in_force(), rg_test::flight().ppsec, rg_test::flight().ntot, assec, ntrj, rows.data());
    // Every fix 1 s after the last row, the one in the zone and the last fix:
    int32_t expect = 0;
    float t_last = -1e9f;
    for (int32_t n = 1; n <= 30; ++n)
        if (n == 1 || n == 30 || assec(n) >= 0 || rg_test::flight().ppsec(0, n) >= t_last + 1.0f) {
            ++expect;
            t_last = rg_test::flight().ppsec(0, n);
        }
    EXPECT_EQ(ntrj, expect);
    EXPECT_EQ(rows[size_t(2) * 7 + 6], 7.0f);
}

TEST(CopyDegC, SeparatorAndPointCodes) {
    struct Case {
        int32_t code;
        float kind;
    };
    for (const Case c : {Case{2, -1001.0f}, Case{-1, -1002.0f}, Case{0, -1000.0f}}) {
        CheckEnv env;
        FArray<int32_t, 1> assec;
        make_flight(3, 10.0f, assec);
        RoutePoints ppp{};
        for (int32_t i = 1; i <= 5; ++i) {
            ppp(1, i) = 1000.0f * float(i);
            ppp(2, i) = 2000.0f;
            ppp(3, i) = 900.0f - float(i);
        }
        std::vector<float> rows(size_t(20) * 6);
        int32_t ndeg = 4;
        copy_deg_c(grid_in_force(), 2, 3, ndeg, c.code, 5, ppp, rg_test::flight().ppsec, rows.data());
        EXPECT_EQ(ndeg, 10);
        for (int v = 0; v < 6; ++v) EXPECT_EQ(rows[size_t(4) * 6 + size_t(v)], c.kind);
        for (int32_t i = 1; i <= 5; ++i) {
            const float* r = &rows[size_t(4 + i) * 6];
            EXPECT_EQ(r[0], rg_test::flight().ppsec(0, 2));
            EXPECT_EQ(r[1], trn001.x_scn_mx - 1000.0f * float(i));
            EXPECT_EQ(r[4], 200.0f);
            EXPECT_EQ(r[5], float(10300 + i));
        }
    }
}

TEST(CopyDegC, FullWindowLeavesThePathOut) {
    CheckEnv env;
    FArray<int32_t, 1> assec;
    make_flight(3, 10.0f, assec);
    loca02.ndeg_mx = 8;
    RoutePoints ppp{};
    std::vector<float> rows(size_t(8) * 6);
    int32_t ndeg = 3;
    copy_deg_c(grid_in_force(), 1, 1, ndeg, 1, 5, ppp, rg_test::flight().ppsec, rows.data());  // 6 rows: 9 > 8
    EXPECT_EQ(ndeg, 3);
    copy_deg_c(grid_in_force(), 1, 1, ndeg, 1, 4, ppp, rg_test::flight().ppsec, rows.data());  // 5 rows: fits exactly
    EXPECT_EQ(ndeg, 8);
}

}  // namespace
