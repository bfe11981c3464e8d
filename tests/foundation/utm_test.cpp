// The landscape projection: frames from .trn and grid headers, agreement with an independent UTM
// implementation (GeographicLib), round trips, and the state rules (no frame, same file twice).
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#ifdef RG_HAVE_GEOGRAPHICLIB
#include <GeographicLib/UTMUPS.hpp>
#endif

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

class UtmTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    QuietRun quiet;
    rg_test::TempDir dir;

    std::string trn(const rg_fixture::TrnGrid& s, const std::string& name = "frame.trn") {
        auto p = dir / name;
        rg_fixture::write_trn(p, s);
        return p.string();
    }
    std::string dem(const rg_fixture::DemGrid& s, const std::string& name = "frame.DEM") {
        auto p = dir / name;
        rg_fixture::write_dem(p, s);
        return p.string();
    }
};

TEST_F(UtmTest, WithoutFrameNothingIsProjected) {
    float x = 12.0f, y = 34.0f, la = 5.0f, lo = 6.0f;
    EXPECT_EQ(latlontoxy(projection_in_force(), 45.0f, 9.0f, x, y), 0);
    EXPECT_EQ(x, 12.0f);
    EXPECT_EQ(y, 34.0f);
    EXPECT_EQ(xytolatlon(projection_in_force(), 1000.0f, 1000.0f, la, lo), 0);
    EXPECT_EQ(la, 5.0f);
    EXPECT_EQ(lo, 6.0f);
}

TEST_F(UtmTest, TrnHeaderGivesTheFrame) {
    rg_fixture::TrnGrid s;
    s.lng = 100;
    s.larg = 50;
    s.rew = -90.0f;  // negative cell sizes still give positive extents
    s.rns = -30.0f;
    s.orien = 12.5f;
    s.orig_e = 612000.0f;
    s.orig_n = 5010000.0f;
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(trn(s), rxm, rym), 1);
    EXPECT_EQ(rxm, 9000.0f);
    EXPECT_EQ(rym, 1500.0f);
    EXPECT_TRUE(utm001.initialized);
    EXPECT_EQ(utm000.nzon, 32);
    EXPECT_EQ(utm000.zlat, "N");
    EXPECT_EQ(utm000.rlon0, 9.0);
    EXPECT_EQ(utm000.n0, 0.0);
    EXPECT_EQ(utm000.orig_e, 612000.0);
    EXPECT_EQ(utm000.orig_n, 5010000.0);
    EXPECT_EQ(utm000.xmax, 9000.0);
    EXPECT_EQ(utm000.ymax, 1500.0);
    EXPECT_EQ(utm000.ori, 12.5f);

    float xo = 0, yo = 0;
    char zla = ' ';
    int8_t zlo = 0;
    utm_get_ori(xo, yo, zla, zlo);
    EXPECT_EQ(xo, 612000.0f);
    EXPECT_EQ(yo, 5010000.0f);
    EXPECT_EQ(zla, 'N');
    EXPECT_EQ(zlo, 32);
}

TEST_F(UtmTest, UnknownKindOrUnreadableHeaderLeavesNoFrame) {
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(trn(rg_fixture::TrnGrid{}), rxm, rym), 1);
    EXPECT_EQ(utm_init((dir / "terrain.xyz").string(), rxm, rym), 0);
    EXPECT_FALSE(utm001.initialized);
    float x = 1, y = 2;
    EXPECT_EQ(latlontoxy(projection_in_force(), 45.0f, 9.0f, x, y), 0);

    ASSERT_EQ(utm_init(trn(rg_fixture::TrnGrid{}), rxm, rym), 1);
    EXPECT_EQ(utm_init((dir / "missing.trn").string(), rxm, rym), 0);
    EXPECT_FALSE(utm001.initialized);

    rg_test::write_file(dir / "short.DEM", std::string(20, 'x'));
    EXPECT_EQ(utm_init((dir / "short.DEM").string(), rxm, rym), 0);
    EXPECT_FALSE(utm001.initialized);
}

TEST_F(UtmTest, NulTerminatedNameSetsUpTheSameFrame) {
    float rxm = 0, rym = 0, cxm = 0, cym = 0;
    const std::string file = trn(rg_fixture::TrnGrid{});
    ASSERT_EQ(utm_init(file, rxm, rym), 1);
    utm_forget();
    ASSERT_FALSE(utm001.initialized);
    ASSERT_EQ(utm_init_c(file.c_str(), cxm, cym), 1);
    EXPECT_TRUE(utm001.initialized);
    EXPECT_EQ(cxm, rxm);
    EXPECT_EQ(cym, rym);
    EXPECT_EQ(utm_init_c(nullptr, cxm, cym), 0);
    EXPECT_EQ(utm_init_c((dir / "missing.trn").string().c_str(), cxm, cym), 0);
    EXPECT_FALSE(utm001.initialized);
}

TEST_F(UtmTest, RoundTripStaysWithinSinglePrecision) {
    rg_fixture::TrnGrid s;
    s.orig_e = 700000.0f;
    s.orig_n = 4900000.0f;
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(trn(s), rxm, rym), 1);
    for (float lat = 44.0f; lat <= 47.01f; lat += 0.25f) {
        for (float lon = 6.5f; lon <= 11.51f; lon += 0.25f) {
            float x = 0, y = 0, la = 0, lo = 0;
            ASSERT_EQ(latlontoxy(projection_in_force(), lat, lon, x, y), 1);
            ASSERT_EQ(xytolatlon(projection_in_force(), x, y, la, lo), 1);
            // Well under a metre on the ground (1e-5 degree is about 1.1 m of latitude).
            EXPECT_NEAR(la, lat, 5e-6) << lat << " " << lon;
            EXPECT_NEAR(lo, lon, 7e-6) << lat << " " << lon;
        }
    }
}

// A frame is a value: two landscapes' frames, taken each when it was set up, project interleaved with
// each its own answer (what that frame gave while it was the one set up), the records holding another
// frame or none at all.
TEST_F(UtmTest, FramesAreValuesThatProjectWithoutTheRecords) {
    rg_fixture::TrnGrid a, b;
    a.orig_e = 700000.0f;
    a.orig_n = 4900000.0f;
    b.orig_e = 320000.0f;  // another easting, and the southern hemisphere
    b.orig_n = 6100000.0f;
    b.zlat = 'S';
    b.zone = 55;
    struct Point {
        float lat, lon;
    };
    const Point on_a[] = {{44.1f, 6.7f}, {45.9f, 8.2f}, {47.0f, 11.4f}};
    const Point on_b[] = {{-35.1f, 146.2f}, {-34.0f, 146.9f}, {-36.2f, 145.8f}};
    float rxm = 0, rym = 0;
    // What each frame gives while it is the one set up.
    float xa[3], ya[3], xb[3], yb[3];
    ASSERT_EQ(utm_init(trn(a, "a.trn"), rxm, rym), 1);
    const Projection pa = projection_in_force();
    for (int k = 0; k < 3; ++k) ASSERT_EQ(latlontoxy(pa, on_a[k].lat, on_a[k].lon, xa[k], ya[k]), 1);
    ASSERT_EQ(utm_init(trn(b, "b.trn"), rxm, rym), 1);
    const Projection pb = projection_in_force();
    for (int k = 0; k < 3; ++k) ASSERT_EQ(latlontoxy(pb, on_b[k].lat, on_b[k].lon, xb[k], yb[k]), 1);
    utm_forget();
    ASSERT_FALSE(projection_in_force().initialized);
    // Interleaved, with no frame in the records: the same figures, bit for bit, and back.
    for (int k = 0; k < 3; ++k) {
        float x = 0, y = 0, la = 0, lo = 0;
        ASSERT_EQ(latlontoxy(pa, on_a[k].lat, on_a[k].lon, x, y), 1);
        EXPECT_EQ(x, xa[k]);
        EXPECT_EQ(y, ya[k]);
        ASSERT_EQ(latlontoxy(pb, on_b[k].lat, on_b[k].lon, x, y), 1);
        EXPECT_EQ(x, xb[k]);
        EXPECT_EQ(y, yb[k]);
        ASSERT_EQ(xytolatlon(pa, xa[k], ya[k], la, lo), 1);
        EXPECT_NEAR(la, on_a[k].lat, 5e-6);
        EXPECT_NEAR(lo, on_a[k].lon, 7e-6);
        ASSERT_EQ(xytolatlon(pb, xb[k], yb[k], la, lo), 1);
        EXPECT_NEAR(la, on_b[k].lat, 5e-6);
        EXPECT_NEAR(lo, on_b[k].lon, 7e-6);
    }
    // The two frames differ: a point of one lies far from the same numbers in the other.
    float x = 0, y = 0;
    ASSERT_EQ(latlontoxy(pb, on_a[0].lat, on_a[0].lon, x, y), 1);
    EXPECT_GT(std::hypot(x - xa[0], y - ya[0]), 1.0e5f);
}

#ifdef RG_HAVE_GEOGRAPHICLIB

struct Hemisphere {
    char letter;
    float orig_n;     // frame origin northing, false northing included in the south
    float lat0, lat1; // latitudes tested
    int32_t zone;
};

class UtmAgainstGeographicLib : public UtmTest, public ::testing::WithParamInterface<Hemisphere> {};

TEST_P(UtmAgainstGeographicLib, ForwardAndInverseAgree) {
    const Hemisphere h = GetParam();
    rg_fixture::TrnGrid s;
    s.zone = int8_t(h.zone);
    s.zlat = h.letter;
    s.orig_e = 750000.0f;
    s.orig_n = h.orig_n;
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(trn(s), rxm, rym), 1);
    const double lon0 = 6.0 * h.zone - 183.0;
    const bool northp = h.letter != 'S';
    double worst_xy = 0, worst_ll = 0;
    for (float lat = h.lat0; lat <= h.lat1 + 1e-3f; lat += 0.5f) {
        for (float dlon = -3.0f; dlon <= 3.001f; dlon += 0.5f) {
            const float lon = float(lon0) + dlon;
            float x = 0, y = 0;
            ASSERT_EQ(latlontoxy(projection_in_force(), lat, lon, x, y), 1);
            int zone = h.zone;
            bool np = northp;
            double e = 0, n = 0;
            GeographicLib::UTMUPS::Forward(double(lat), double(lon), zone, np, e, n, h.zone);
            // Frame: x = orig_e - easting, y = northing - orig_n (false northing on both sides).
            const double ex = double(s.orig_e) - e, ey = n - double(s.orig_n);
            // Float results of a few hundred km carry ~0.03 m; the series adds millimetres.
            EXPECT_NEAR(x, ex, 0.05) << lat << " " << lon;
            EXPECT_NEAR(y, ey, 0.05) << lat << " " << lon;
            worst_xy = std::max({worst_xy, std::fabs(x - ex), std::fabs(y - ey)});

            double rl = 0, ro = 0;
            GeographicLib::UTMUPS::Reverse(h.zone, northp, double(s.orig_e) - double(x), double(y) + double(s.orig_n),
                                           rl, ro);
            float la = 0, lo = 0;
            ASSERT_EQ(xytolatlon(projection_in_force(), x, y, la, lo), 1);
            EXPECT_NEAR(la, rl, 5e-6) << lat << " " << lon;
            EXPECT_NEAR(lo, ro, 7e-6) << lat << " " << lon;
            worst_ll = std::max({worst_ll, std::fabs(la - rl), std::fabs(lo - ro)});
        }
    }
    RecordProperty("worst_xy_m", std::to_string(worst_xy));
    RecordProperty("worst_latlon_deg", std::to_string(worst_ll));
}

INSTANTIATE_TEST_SUITE_P(Hemispheres, UtmAgainstGeographicLib,
                         ::testing::Values(Hemisphere{'N', 4900000.0f, 40.0f, 52.0f, 32},
                                           Hemisphere{'S', 6300000.0f, -36.0f, -28.0f, 19}));

// A grid's frame lies inside its box, its east edge is the last 90 m step inside the box's east
// meridian, and its origin is where GeographicLib puts it.
TEST_F(UtmTest, GridFrameIsFittedInsideTheBoxInSteps) {
    rg_fixture::DemGrid s;  // 45..46 N, 9..10 E: zone 32, east of its central meridian
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(dem(s), rxm, rym), 1);
    EXPECT_EQ(utm000.nzon, 32);
    EXPECT_EQ(utm000.ori, 90.0f);
    EXPECT_EQ(std::fmod(rxm, 90.0f), 0.0f);
    EXPECT_EQ(std::fmod(rym, 90.0f), 0.0f);
    EXPECT_GT(rxm, 70000.0f);
    EXPECT_GT(rym, 100000.0f);
    const float cx[4] = {0, rxm, rxm, 0}, cy[4] = {0, 0, rym, rym};
    for (int k = 0; k < 4; ++k) {
        float la = 0, lo = 0;
        xytolatlon(projection_in_force(), cx[k], cy[k], la, lo);
        EXPECT_GE(la, 45.0f - 1e-5f);
        EXPECT_LE(la, 46.0f + 1e-5f);
        EXPECT_GE(lo, 9.0f - 1e-5f);
        EXPECT_LE(lo, 10.0f + 1e-5f);
    }
    // At the top edge the east edge lies inside the east meridian, one step further east outside.
    double la = 0, lo = 0;
    GeographicLib::UTMUPS::Reverse(32, true, utm000.orig_e, utm000.orig_n + rym, la, lo);
    EXPECT_LT(lo, 10.0);
    GeographicLib::UTMUPS::Reverse(32, true, utm000.orig_e + 90.0, utm000.orig_n + rym, la, lo);
    EXPECT_GE(lo, 10.0 - 1e-6);
}

#endif  // RG_HAVE_GEOGRAPHICLIB

TEST_F(UtmTest, SameGridTwiceIsNotReadAgain) {
    rg_fixture::DemGrid s;
    const std::string name = dem(s);
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(name, rxm, rym), 1);
    const double oe = utm000.orig_e, on = utm000.orig_n;
    // The same bytes count, the same time: the file is taken as unchanged and its header not read
    // again (a header read now would refuse these zeros).
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    rg_test::write_file(name, std::string(std::size_t(before.st_size), '\0'));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    float rxm2 = 0, rym2 = 0;
    EXPECT_EQ(utm_init(name + "   ", rxm2, rym2), 1);
    EXPECT_EQ(rxm2, rxm);
    EXPECT_EQ(rym2, rym);
    EXPECT_EQ(utm000.orig_e, oe);
    EXPECT_EQ(utm000.orig_n, on);
}

TEST_F(UtmTest, GridReplacedUnderTheSameNameGetsItsOwnFrame) {
    // A download of a nearby box lands under the name of the previous one: its frame is its own.
    rg_fixture::DemGrid s;
    const std::string name = dem(s);
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(name, rxm, rym), 1);
    float lat0 = 0, lon0 = 0;
    ASSERT_EQ(xytolatlon(projection_in_force(), 0.0f, 0.0f, lat0, lon0), 1);
    rg_fixture::DemGrid moved = s;
    moved.lonmin += 0.25;
    moved.lonmax += 0.25;
    moved.latmin += 0.125;
    moved.latmax += 0.125;
    ASSERT_EQ(dem(moved), name);
    // Another time stamp even on a file system of coarse times.
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    ASSERT_EQ(utm_init(name, rxm, rym), 1);
    float lat = 0, lon = 0;
    ASSERT_EQ(xytolatlon(projection_in_force(), 0.0f, 0.0f, lat, lon), 1);
    // The south-east corner of the frame moved with the box (0.25 degree east, 0.125 north).
    EXPECT_NEAR(lon - lon0, 0.25, 0.01);
    EXPECT_NEAR(lat - lat0, 0.125, 0.01);
}

TEST_F(UtmTest, SouthernGridFrameLiesInsideItsBox) {
    rg_fixture::DemGrid s;
    s.latmin = -33.5;
    s.latmax = -32.5;
    s.lonmin = -70.5;
    s.lonmax = -69.5;
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(dem(s, "south.dem"), rxm, rym), 1);
    EXPECT_EQ(utm000.zlat, "S");
    EXPECT_EQ(utm000.n0, 10000000.0);
    EXPECT_EQ(utm000.nzon, 19);
    EXPECT_EQ(std::fmod(rxm, 90.0f), 0.0f);
    EXPECT_EQ(std::fmod(rym, 90.0f), 0.0f);
    EXPECT_GT(rxm, 80000.0f);
    EXPECT_GT(rym, 100000.0f);
    const float cx[4] = {0, rxm, rxm, 0}, cy[4] = {0, 0, rym, rym};
    for (int k = 0; k < 4; ++k) {
        float la = 0, lo = 0;
        xytolatlon(projection_in_force(), cx[k], cy[k], la, lo);
        EXPECT_GE(la, -33.5f - 1e-5f);
        EXPECT_LE(la, -32.5f + 1e-5f);
        EXPECT_GE(lo, -70.5f - 1e-5f);
        EXPECT_LE(lo, -69.5f + 1e-5f);
    }
}

}  // namespace
