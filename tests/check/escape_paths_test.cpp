// End markers of escape paths, the packed route stores, the escape records and the splice into the
// track with escape paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/utm.hpp"
#include "check/markers.hpp"
#include "check/store_ppp.hpp"
#include "check_env.hpp"
#include "shared/flight_records.hpp"

namespace {

using Route = OffsetArray2<float, 1, 3, 1, ldegmax>;
using XY = std::vector<std::pair<float, float>>;

// A one-fix flight array (time 100, value -12) and an empty ppsec_dg of 2 columns.
struct Track {
    FArray<float, 2> ppsec, dg;
    int32_t n_dg = 0;
    Track() {
        ppsec.allocate({0, 4}, {1, 1});
        ppsec(0, 1) = 100.0f;
        ppsec(1, 1) = 5.0f;
        ppsec(2, 1) = 6.0f;
        ppsec(3, 1) = 700.0f;
        ppsec(4, 1) = -12.0f;
        dg.allocate({0, 4}, {1, 2});
    }
    XY columns(int32_t from) const {
        XY r;
        for (int32_t c = from; c <= n_dg; ++c) r.emplace_back(dg(1, c), dg(2, c));
        return r;
    }
};

TEST(Markers, TrackFigures) {
    struct Case {
        void (*fn)(int32_t&, int32_t, int32_t, const FArray<float, 2>&, FArray<float, 2>&, float, float, float, float);
        float x, y, aa;
        XY expect;
    };
    // Corners at half the size from the centre; the triangle's apex at 200 x 0.5 x 1.115 = 111.5,
    // its base at half of that below the centre.
    const Case cases[] = {
        {add_sq, 1000, 2000, 500, {{750, 1750}, {750, 2250}, {1250, 2250}, {1250, 1750}, {750, 1750}, {1000, 2000}}},
        {add_x, 0, 0, 200, {{-100, -100}, {100, 100}, {0, 0}, {100, -100}, {-100, 100}, {0, 0}}},
        {add_tr, 0, 0, 200, {{0, 111.5f}, {-100, -55.75f}, {100, -55.75f}, {0, 111.5f}, {0, 0}}},
    };
    for (const Case& c : cases) {
        Track t;
        t.n_dg = 1;  // one column already there
        c.fn(t.n_dg, 1, 4, t.ppsec, t.dg, c.x, c.y, 321.0f, c.aa);
        ASSERT_EQ(t.n_dg, 1 + int32_t(c.expect.size()));
        const XY got = t.columns(2);
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_FLOAT_EQ(got[k].first, c.expect[k].first) << k;
            EXPECT_FLOAT_EQ(got[k].second, c.expect[k].second) << k;
            EXPECT_FLOAT_EQ(t.dg(0, int32_t(k) + 2), 100.0f);
            EXPECT_FLOAT_EQ(t.dg(3, int32_t(k) + 2), 321.0f);
            EXPECT_FLOAT_EQ(t.dg(4, int32_t(k) + 2), -12.0f);
        }
    }
}

TEST(Markers, RouteCornersAfterTheLastPoint) {
    Route ppp{};
    ppp(1, 7) = 10.0f;
    ppp(2, 7) = 20.0f;
    ppp(3, 7) = 500.0f;
    add_sq_1(7, ppp, 200.0f);
    const XY sq = {{-90, -80}, {110, -80}, {110, 120}, {-90, 120}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(ppp(1, 8 + k), sq[size_t(k)].first);
        EXPECT_FLOAT_EQ(ppp(2, 8 + k), sq[size_t(k)].second);
        EXPECT_FLOAT_EQ(ppp(3, 8 + k), 500.0f);
    }
    add_tr_1(7, ppp, 200.0f);
    EXPECT_FLOAT_EQ(ppp(1, 8), -90.0f);
    EXPECT_FLOAT_EQ(ppp(2, 8), 20.0f - 55.75f);
    EXPECT_FLOAT_EQ(ppp(1, 10), 10.0f);
    EXPECT_FLOAT_EQ(ppp(2, 10), 20.0f + 111.5f);
    // At the end of the list the corners that do not fit are left out.
    ppp(1, 74) = 1.0f;
    add_sq_1(74, ppp, 200.0f);
    EXPECT_FLOAT_EQ(ppp(1, 75), -99.0f);
}

TEST(Markers, FullTrackGrows) {
    rg_test::CheckEnv env;
    Track t;
    for (int k = 0; k < 50; ++k) add_sq(t.n_dg, 1, 4, t.ppsec, t.dg, 0, 0, 0, 100);
    EXPECT_EQ(t.n_dg, 300);
    EXPECT_GE(t.dg.ubound(2), 300);
    EXPECT_FLOAT_EQ(t.dg(1, 6), 0.0f);
    EXPECT_FLOAT_EQ(t.dg(1, 1), -50.0f);
    EXPECT_NE(env.log().find("ppsec_dg grown from 2 to"), std::string::npos);
}

TEST(PathStore, OffsetsFollowTableOrder) {
    FArray<int32_t, 1> nstore, noffset;
    FArray<float, 2> store;
    nstore.allocate({1, 3});
    noffset.allocate({1, 3});
    store.allocate({1, 3}, {1, 4});
    Route a{}, got{};
    for (int i = 1; i <= 5; ++i) a(1, i) = float(i);
    // Every field first gets an empty slot, then its route.
    store_ppp(1, 0, a, nstore, noffset, store);
    store_ppp(1, 3, a, nstore, noffset, store);
    store_ppp(2, 0, a, nstore, noffset, store);
    store_ppp(3, 0, a, nstore, noffset, store);
    store_ppp(3, 5, a, nstore, noffset, store);  // beyond the 4 points of the store: grown
    EXPECT_EQ(noffset(1), 0);
    EXPECT_EQ(noffset(2), 3);
    EXPECT_EQ(noffset(3), 3);
    int32_t nndd = -1;
    unload_ppp(3, nndd, got, nstore, noffset, store);
    EXPECT_EQ(nndd, 5);
    EXPECT_FLOAT_EQ(got(1, 5), 5.0f);
    unload_ppp(1, nndd, got, nstore, noffset, store);
    EXPECT_EQ(nndd, 3);
    EXPECT_FLOAT_EQ(got(1, 3), 3.0f);
    unload_ppp(2, nndd, got, nstore, noffset, store);
    EXPECT_EQ(nndd, 0);
}

TEST(Splice, OutMarkerBackAndTheFix) {
    struct Case {
        int32_t code, nndd, marker_cols;
    };
    // Out along points 2..nndd, the marker, back along nndd-1..2, then the fix.
    for (const Case c : {Case{3, 2, 6}, Case{0, 4, 6}, Case{-1, 4, 5}, Case{-49, 4, 0}}) {
        Track t;
        Route ppp{};
        for (int i = 1; i <= c.nndd; ++i) {
            ppp(1, i) = 1000.0f * float(i);
            ppp(2, i) = 10.0f;
            ppp(3, i) = 900.0f - float(i);
        }
        copy_deg(1, t.n_dg, c.code, c.nndd, ppp, t.ppsec, t.dg);
        const int32_t out = c.nndd - 1, back = c.nndd - 2;
        ASSERT_EQ(t.n_dg, out + c.marker_cols + back + 1) << c.code;
        for (int32_t k = 1; k <= out; ++k) EXPECT_FLOAT_EQ(t.dg(1, k), 1000.0f * float(k + 1));
        for (int32_t k = 1; k <= back; ++k) EXPECT_FLOAT_EQ(t.dg(1, out + c.marker_cols + k), 1000.0f * float(c.nndd - k));
        EXPECT_FLOAT_EQ(t.dg(1, t.n_dg), 5.0f);
        EXPECT_FLOAT_EQ(t.dg(3, t.n_dg), 700.0f);
        for (int32_t k = 1; k <= t.n_dg; ++k) {
            EXPECT_FLOAT_EQ(t.dg(0, k), 100.0f);
            EXPECT_FLOAT_EQ(t.dg(4, k), -12.0f);
        }
    }
}

TEST(EscapeRecord, KindsMarkersAndPositions) {
    rg_test::CheckEnv env;
    struct Case {
        int32_t nb_rch, kind;
        float corner_dx;  // first corner's x offset from the last point
    };
    for (const Case c : {Case{2, deg_ok, -100}, Case{0, deg_crash, -100}, Case{-1, deg_low, -100},
                         Case{-99, deg_lndarea, -250}}) {
        FArray<float, 3> pos;
        FArray<int32_t, 1> typ, len;
        pos.allocate({1, 3}, {1, ldegmax}, {1, 1});
        typ.allocate({1, 1});
        len.allocate({1, 1});
        Route ppp{};
        ppp(1, 1) = 40000.0f;
        ppp(2, 1) = 40000.0f;
        ppp(3, 1) = 1500.0f;
        ppp(1, 2) = 45000.0f;
        ppp(2, 2) = 41000.0f;
        ppp(3, 2) = 600.0f;
        finish_deg(projection_in_force(), 1, 2, c.nb_rch, ppp, pos, typ, len);
        EXPECT_EQ(typ(1), c.kind);
        EXPECT_EQ(len(1), 2);
        float lat = 0, lon = 0;
        xytolatlon(projection_in_force(), 45000.0f + c.corner_dx, 41000.0f + (c.nb_rch == -1 ? -55.75f : c.corner_dx), lat, lon);
        EXPECT_FLOAT_EQ(pos(1, 3, 1), lat);
        EXPECT_FLOAT_EQ(pos(2, 3, 1), lon);
        EXPECT_FLOAT_EQ(pos(3, 3, 1), 600.0f);
        EXPECT_FLOAT_EQ(pos(3, 1, 1), 1500.0f);
        // x grows westward: a point further west has a smaller longitude.
        EXPECT_LT(pos(2, 2, 1), pos(2, 1, 1));
    }
}

// An escape record is written whole, whatever its array held before (the check does not clear the
// array first): its points up to the last marker corner as the route gives them, every later point 0,
// the records beside it untouched. Routes of 1 point to the whole record's room, every kind.
TEST(EscapeRecord, WrittenWholeOverEarlierContents) {
    rg_test::CheckEnv env;
    const float stale = std::numeric_limits<float>::quiet_NaN();
    for (const int32_t nb_rch : {2, 0, -1, -99})
        for (const int32_t nndd : {1, 2, 17, ldegmax - 3, ldegmax}) {
            FArray<float, 3> pos;
            FArray<int32_t, 1> typ, len;
            ASSERT_TRUE(pos.allocate_for_overwrite({1, 3}, {1, ldegmax}, {1, 3}));
            pos.fill(stale);
            typ.allocate({1, 3});
            len.allocate({1, 3});
            Route ppp{};
            for (int32_t i = 1; i <= nndd; ++i) {
                ppp(1, i) = 40000.0f + 100.0f * float(i);
                ppp(2, i) = 41000.0f;
                ppp(3, i) = 2000.0f - float(i);
            }
            finish_deg(projection_in_force(), 2, nndd, nb_rch, ppp, pos, typ, len);
            // Points the record takes: the route's, then the end marker's 4 (as far as the room goes).
            const int32_t taken = std::min(nndd + 4, int32_t(ldegmax));
            int32_t written = 0, zero = 0;
            for (int32_t i = 1; i <= ldegmax; ++i) {
                const bool kept = i <= taken;
                for (int32_t j = 1; j <= 3; ++j) {
                    EXPECT_FALSE(std::isnan(pos(j, i, 2))) << nb_rch << " " << nndd << " " << i << " " << j;
                    if (!kept) zero += pos(j, i, 2) == 0.0f ? 1 : 0;
                    EXPECT_TRUE(std::isnan(pos(j, i, 1)) && std::isnan(pos(j, i, 3))) << i;
                }
                if (kept && i <= nndd) written += pos(3, i, 2) == 2000.0f - float(i) ? 1 : 0;
            }
            EXPECT_EQ(written, nndd) << nb_rch << " " << nndd;
            EXPECT_EQ(zero, 3 * (ldegmax - taken)) << nb_rch << " " << nndd;
            EXPECT_EQ(len(2), nndd);
        }
}

}  // namespace
