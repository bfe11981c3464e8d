// The terrain loader: working glide ratio, .trn window copy, .DEM and .asc resampling, .trn
// generation, refusal of unusable files, removal of a converted download, and the real LK8000 grid.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"

#include "app/load_services.hpp"

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/geogra.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/terrain_test_env.hpp"
#include "terrain/topogr.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

int lz_calls = 0;
GlideParams lz_glide;
LandingFieldsRead count_lz(const Landscape&, const GlideParams& glide) {
    ++lz_calls;
    lz_glide = glide;
    return {};
}

int refresh_calls = 0;
std::optional<Shortfall> count_refresh() {
    ++refresh_calls;
    return std::nullopt;
}
int32_t polar_answer = 0;
float polar_fmax = 0.0f;   // the best glide ratio of the polar the stand-in gives
std::string polar_asked;  // the glider it was last asked for
PolarRead fake_read_pol(std::string_view, std::string_view glider) {
    polar_asked = glider;
    PolarRead r;
    r.status = polar_answer;
    if (polar_answer == 1) r.polar.fmax_00 = polar_fmax;
    return r;
}

class GeograTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        verdbg00.qdis_wrn = true;
        loca00.fcalc_igc = 20.0f;
        lz_calls = 0;
        refresh_calls = 0;
        polar_answer = 0;
        polar_fmax = 0.0f;
        polar_asked.clear();
    }
    void TearDown() override {
        altitude.zp.deallocate();
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // A small terrain and a check run without a flight, the working glide ratio taken from the polar.
    // A flight load on a small terrain, with the glider's polar asked for.
    void polar_run_on_small_trn() {
        rg_fixture::write_trn(path("small.trn"), rg_fixture::TrnGrid{});
        trn00c.trnfile = path("small.trn");
        flight_xy({{2000.0f, 2000.0f, 800.0f}, {3000.0f, 3000.0f, 800.0f}});
        rguard00.qautowg = true;
    }

    // A flight in the frame of the terrain file given (projected from latitude/longitude).
    static void flight_latlon(const std::vector<std::array<float, 3>>& fixes) {
        ASSERT_TRUE(rg_test::flight().ppsec.allocate({0, 4}, {1, int32_t(fixes.size())}));
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            float x = 0, y = 0;
            ASSERT_EQ(latlontoxy(projection_in_force(), fixes[k][0], fixes[k][1], x, y), 1);
            const int32_t c = int32_t(k) + 1;
            rg_test::flight().ppsec(0, c) = float(k) * 4.0f;
            rg_test::flight().ppsec(1, c) = x;
            rg_test::flight().ppsec(2, c) = y;
            rg_test::flight().ppsec(3, c) = fixes[k][2];
        }
        rg_test::flight().ntot = int32_t(fixes.size());
    }
    static void flight_xy(const std::vector<std::array<float, 3>>& fixes) {
        ASSERT_TRUE(rg_test::flight().ppsec.allocate({0, 4}, {1, int32_t(fixes.size())}));
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            const int32_t c = int32_t(k) + 1;
            rg_test::flight().ppsec(1, c) = fixes[k][0];
            rg_test::flight().ppsec(2, c) = fixes[k][1];
            rg_test::flight().ppsec(3, c) = fixes[k][2];
        }
        rg_test::flight().ntot = int32_t(fixes.size());
    }
    void use(const std::string& name) {
        float rxm = 0, rym = 0;
        ASSERT_EQ(utm_init(path(name), rxm, rym), 1);
        trn00c.trnfile = path(name);
    }

    QuietRun quiet;
    rg_test::TempDir dir;
    rg_test::ScopedCwd cwd{dir.path()};
    // What the loads of these tests ask of their neighbours: counted, and the polar as polar_answer says.
    TerrainNeighbours with_{count_lz, count_refresh, fake_read_pol, std::nullopt};
};

int16_t trn_z(int32_t i, int32_t j) { return int16_t((i * 7 + j * 13) % 3000 - 20); }

TEST_F(GeograTest, TrnLoadKeepsOnlyTheWindow) {
    rg_fixture::TrnGrid s;
    s.lng = 1000;
    s.larg = 700;
    s.rew = -90.0f;
    s.z = trn_z;
    rg_fixture::write_trn(path("big.trn"), s);
    trn00c.trnfile = path("big.trn");
    loca00.fcalc_igc = 25.0f;
    loca00.sfty_g = 170.0f;
    loca00.sfty_h = 250.0f;
    loca00.vtrans = 30.0f;
    loca00.wnd_x = 3.0f;
    loca00.wnd_y = -4.0f;
    rguard00.qwind = true;
    flight_xy({{45000.0f, 30000.0f, 600.0f}, {47000.0f, 33000.0f, 900.0f}});
    GlideParams glide;
    ASSERT_EQ(geogra(glide, rg_test::flight(), with_), 1);
    const trn001_t& t = trn001;
    // The glide parameters of the load: the ratio chosen here, the margins and the wind in force; the
    // landing-zone gathering gets the same.
    EXPECT_EQ(loca00.fcalc, 25.0f);
    EXPECT_EQ(glide.fcalc, 25.0f);
    EXPECT_FLOAT_EQ(glide.fcalc_inv, 1.0f / 25.0f);
    EXPECT_EQ(glide.sfty_g, 170.0f);
    EXPECT_EQ(glide.sfty_h, 250.0f);
    EXPECT_EQ(glide.vtrans, 30.0f);
    EXPECT_EQ(glide.wnd_x, 3.0f);
    EXPECT_EQ(glide.wnd_y, -4.0f);
    EXPECT_TRUE(glide.qwind);
    EXPECT_EQ(lz_glide.fcalc, 25.0f);
    EXPECT_EQ(lz_glide.sfty_g, 170.0f);
    EXPECT_EQ(t.ni_trn, 1000);
    EXPECT_EQ(t.nj_scn, 700);
    EXPECT_EQ(t.rew, 90.0f);
    EXPECT_EQ(t.x_scn_mx, 90000.0f);
    EXPECT_EQ(t.y_scn_mx, 63000.0f);
    EXPECT_EQ(t.ni_00 % 64, 0);
    EXPECT_EQ(t.nj_00 % 64, 0);
    EXPECT_LT(t.ni_00, 1000);
    ASSERT_TRUE(altitude.zp.allocated());
    EXPECT_EQ(altitude.zp.extent(1), t.ni_00);
    EXPECT_EQ(altitude.zp.extent(2), t.nj_00);
    EXPECT_EQ(altitude.zp(1, 1), float(trn_z(t.i_00, t.j_00)));
    for (int32_t jj : {1, 17, t.nj_00})
        for (int32_t ii : {1, 33, t.ni_00})
            EXPECT_EQ(altitude.zp(ii, jj), float(trn_z(t.i_00 + ii - 1, t.j_00 + jj - 1))) << ii << " " << jj;
    EXPECT_EQ(lz_calls, 1);
    // The queries answer in landscape metres from the window.
    const float x = (float(t.i_00 + 9) - 0.5f) * 90.0f, y = (float(t.j_00 + 4) - 0.5f) * 90.0f;
    EXPECT_NEAR(z_ground_p(x, y, grid_in_force()), float(trn_z(t.i_00 + 9, t.j_00 + 4)), 1e-2f);
}

// A flight's load is handed the flight's wind: its glide parameters (and the landing-zone gathering's)
// take it, whatever wind the records hold, and the records' wind stays as it was.
TEST_F(GeograTest, TheLoadTakesTheFlightsWindNotTheRecords) {
    rg_fixture::write_trn(path("small.trn"), rg_fixture::TrnGrid{});
    trn00c.trnfile = path("small.trn");
    loca00.wnd_x = 3.0f;
    loca00.wnd_y = -4.0f;
    rguard00.qwind = true;
    flight_xy({{2000.0f, 2000.0f, 800.0f}, {3000.0f, 3000.0f, 800.0f}});
    struct Case {
        SettingsWind given;
    };
    const Case cases[] = {{{-7.0f, 2.5f, true}}, {{0.0f, 0.0f, false}}, {{1.0f, 1.0f, true}}};
    TerrainCache cache;
    for (const Case& c : cases) {
        lz_glide = GlideParams{};
        const TerrainLoad load = geogra_flight(rg_test::flight(), trn00c.trnfile, cache, with_, nullptr, c.given);
        ASSERT_EQ(load.result, 1);
        EXPECT_EQ(load.glide.wnd_x, c.given.wnd_x);
        EXPECT_EQ(load.glide.wnd_y, c.given.wnd_y);
        EXPECT_EQ(load.glide.qwind, c.given.qwind);
        EXPECT_EQ(lz_glide.wnd_x, c.given.wnd_x);
        EXPECT_EQ(lz_glide.qwind, c.given.qwind);
        EXPECT_EQ(loca00.wnd_x, 3.0f);
        EXPECT_EQ(loca00.wnd_y, -4.0f);
        EXPECT_TRUE(rguard00.qwind);
    }
    // None given: the wind in force, as before.
    const TerrainLoad load = geogra_flight(rg_test::flight(), trn00c.trnfile, cache, with_);
    ASSERT_EQ(load.result, 1);
    EXPECT_EQ(load.glide.wnd_x, 3.0f);
    EXPECT_EQ(load.glide.wnd_y, -4.0f);
    EXPECT_TRUE(load.glide.qwind);
}

TEST_F(GeograTest, CheckRunOnTrnHoldsTheWholeTerrain) {
    rg_fixture::TrnGrid s;
    s.lng = 130;
    s.larg = 70;
    s.z = trn_z;
    rg_fixture::write_trn(path("chk.trn"), s);
    trn00c.trnfile = path("chk.trn");
    rguard00.qcheck_cup = true;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_EQ(trn001.i_00, 1);
    EXPECT_EQ(trn001.ni_00, 130);
    EXPECT_EQ(trn001.nj_00, 70);
    EXPECT_EQ(trn001.xmax_r, 130 * 90.0f);
    EXPECT_EQ(altitude.zp(130, 70), float(trn_z(130, 70)));
    EXPECT_TRUE(trn002.qrect(50, 50));
    EXPECT_EQ(trn002.nx_rect, 30);
    EXPECT_EQ(trn002.ny_rect, 16);
    EXPECT_EQ(lz_calls, 1);
}

// Elevation of a plane over latitude/longitude: bilinear interpolation reproduces it exactly.
double plane_ll(double lat, double lon) { return 200.0 + 900.0 * (lon - 9.0) + 1500.0 * (lat - 45.0); }

TEST_F(GeograTest, DemIsResampledAtTheCentreOfEachCell) {
    // Each value of the file is its cell's, standing at the cell's centre: the file holds a plane
    // (linear in latitude and longitude) sampled at the centres, so that bilinear interpolation gives
    // the plane itself at the centre of every 90 m cell inside the grid's centres.
    rg_fixture::DemGrid s;  // 45..46 N, 9..10 E, 30" cells
    s.z = [&](int32_t c, int32_t r) {
        return int16_t(std::lround(plane_ll(s.latmin + (r - 0.5) * s.dlatlon, s.lonmin + (c - 0.5) * s.dlatlon)));
    };
    rg_fixture::write_dem(path("plane.DEM"), s);
    use("plane.DEM");
    flight_latlon({{45.5f, 9.5f, 400.0f}, {45.6f, 9.4f, 300.0f}});
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    const trn001_t& t = trn001;
    EXPECT_EQ(t.rew, 90.0f);
    EXPECT_EQ(t.ni_trn, 120);
    EXPECT_EQ(t.ni_scn, std::lround(t.x_scn_mx / 90.0f));
    EXPECT_FLOAT_EQ(t.dlatlon, float(1.0 / 120.0));
    const double half = 0.5 / 120.0;
    int checked = 0;
    for (int32_t j = 1; j <= t.nj_00; j += 37)
        for (int32_t i = 1; i <= t.ni_00; i += 29) {
            float lat = 0, lon = 0;
            xytolatlon(projection_in_force(), t.xmin_r + (float(i) - 0.5f) * 90.0f, t.ymin_r + (float(j) - 0.5f) * 90.0f, lat, lon);
            if (lon < 9.0 + half || lon > 10.0 - half || lat < 45.0 + half || lat > 46.0 - half) {
                // The outer half cell of the grid takes its edge values.
                EXPECT_GT(altitude.zp(i, j), 0.0f);
                continue;
            }
            EXPECT_NEAR(altitude.zp(i, j), plane_ll(lat, lon), 0.6) << i << " " << j;  // whole metres in the file
            ++checked;
        }
    EXPECT_GT(checked, 50);
    EXPECT_EQ(lz_calls, 1);
}

// The whole-terrain check of a grid covers the whole terrain in 90 m cells (not the grid's own
// column and row counts, which would leave most of a coarse grid's terrain out).
TEST_F(GeograTest, CheckRunOnAGridCoversTheWholeTerrain) {
    rg_fixture::DemGrid s;
    s.z = [](int32_t c, int32_t r) { return int16_t(100 + c + r); };
    rg_fixture::write_dem(path("chk.DEM"), s);
    use("chk.DEM");
    rguard00.qcheck_cup = true;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    const trn001_t& t = trn001;
    EXPECT_EQ(t.ni_trn, 120);
    EXPECT_EQ(t.i_00, 1);
    EXPECT_EQ(t.j_00, 1);
    EXPECT_EQ(t.ni_00, t.ni_scn);
    EXPECT_EQ(t.nj_00, t.nj_scn);
    EXPECT_GT(t.ni_00, 700);
    EXPECT_GT(t.nj_00, 1100);
    EXPECT_EQ(t.xmax_r, t.x_scn_mx);
    EXPECT_TRUE(trn002.qrect(50, 50));
    // The frame lies inside the box and the grid's cells cover their whole box: every cell holds an
    // elevation of the grid, the rims included.
    EXPECT_GT(altitude.zp(t.ni_00 - 3, 3), 100.0f);
    EXPECT_GT(altitude.zp(t.ni_00 / 2, t.nj_00 / 2), 100.0f);
    EXPECT_GT(altitude.zp(t.ni_00 - 3, t.nj_00 - 20), 100.0f);
    EXPECT_GT(altitude.zp(t.ni_00 / 2, t.nj_00), 100.0f);
    EXPECT_GT(altitude.zp(1, 1), 100.0f);
    EXPECT_GT(altitude.zp(t.ni_00, t.nj_00), 100.0f);
    EXPECT_EQ(lz_calls, 1);
}

TEST_F(GeograTest, AscFiveOrSixHeaderLinesGiveTheSameGrid) {
    rg_fixture::AscGrid a;
    a.ncols = 60;
    a.nrows = 60;
    a.cellsize = 1.0 / 60.0;
    a.z = [](int32_t c, int32_t r) { return std::to_string(c * 10 + r); };
    rg_fixture::write_asc(path("six.asc"), a);
    a.nodata_line = false;
    a.line_end = "\r\n";
    rg_fixture::write_asc(path("five.asc"), a);
    rguard02.qgenmap = true;  // the whole terrain, no flight needed
    use("six.asc");
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_TRUE(rguard00.qasc);
    std::vector<float> six(altitude.zp.data(), altitude.zp.data() + altitude.zp.size());
    use("five.asc");
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    std::vector<float> five(altitude.zp.data(), altitude.zp.data() + altitude.zp.size());
    EXPECT_EQ(six, five);
    EXPECT_EQ(lz_calls, 0);  // a map-image run gathers no landing zones
}

TEST_F(GeograTest, TerrainGenerationWritesTheResampledGrid) {
    rg_fixture::AscGrid a;
    a.ncols = 90;
    a.nrows = 60;
    a.cellsize = 1.0 / 60.0;
    // Sea (-9999) in the south-west quarter, hills elsewhere.
    a.z = [](int32_t c, int32_t r) { return c < 30 && r < 20 ? std::string("-9999") : std::to_string(100 + c + 2 * r); };
    fs::create_directories(dir / "Maps");
    rg_fixture::write_asc(dir / "Maps" / "grid.asc", a);
    cmndta000.app_path = dir.path().string() + "/";
    rguard02.qgentrn = rguard02.qgenmap = true;
    rguard01.new_trnfile = (dir / "Maps" / "grid.trn").string();
    use("Maps/grid.asc");
    const double oe = utm000.orig_e, on = utm000.orig_n;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    // The catalogue was rebuilt with the new terrain, and the frame is the grid's again.
    EXPECT_EQ(rguard00.nb_trn, 2);
    EXPECT_EQ(utm000.orig_e, oe);
    EXPECT_EQ(utm000.orig_n, on);
    EXPECT_EQ(utm000.ori, 90.0f);

    trn_header_t h;
    ASSERT_EQ(read_trn_header(rguard01.new_trnfile, h), 0);
    EXPECT_EQ(h.lng, trn001.ni_00);
    EXPECT_EQ(h.larg, trn001.nj_00);
    EXPECT_EQ(h.lng % 64, 0);
    EXPECT_EQ(h.rew, 90.0f);
    EXPECT_EQ(h.rns, 90.0f);
    EXPECT_EQ(h.orig_e, float(oe));
    EXPECT_EQ(h.orig_n, float(on));
    EXPECT_EQ(h.zone, 32);
    EXPECT_EQ(h.zlat, 'N');
    const std::string bytes = rg_test::read_file(rguard01.new_trnfile);
    ASSERT_EQ(bytes.size(), 36u + 2u * std::size_t(h.lng) * std::size_t(h.larg));
    int sea = 0;
    for (int32_t i = 1; i <= h.lng; i += 7)
        for (int32_t j = 1; j <= h.larg; j += 5) {
            int16_t v = 0;
            std::memcpy(&v, bytes.data() + 36 + 2 * (std::size_t(i - 1) * std::size_t(h.larg) + std::size_t(j - 1)), 2);
            const float z = altitude.zp(i, j);
            EXPECT_EQ(v, std::max(0L, std::lround(z))) << i << " " << j;
            sea += z < 0.0f ? 1 : 0;
        }
    EXPECT_GT(sea, 0);  // negative values were written as 0
}

TEST_F(GeograTest, OnlyTheConvertedDownloadIsDeleted) {
    rg_fixture::AscGrid a;
    a.ncols = a.nrows = 40;
    a.cellsize = 1.0 / 40.0;
    rguard02.qgentrn = rguard02.qgenmap = true;
    rguard02.qdelasc = true;

    // A grid the user chose (not the download): kept, whatever the flag says.
    rg_fixture::write_asc(path("mine.asc"), a);
    rg_fixture::write_asc(path("OpenTopography-45N-46N-9E-10E.asc"), a);
    rguard01.trnf_00 = path("OpenTopography-45N-46N-9E-10E.asc");
    rguard00.qgot_srtm = true;
    rguard01.new_trnfile = path("mine.trn");
    use("mine.asc");
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_TRUE(fs::exists(path("mine.asc")));
    EXPECT_TRUE(rguard02.qdelasc);

    // The download, once its .trn is written: deleted, and the flag is spent.
    rguard01.new_trnfile = path("download.trn");
    use("OpenTopography-45N-46N-9E-10E.asc");
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_TRUE(fs::exists(path("download.trn")));
    EXPECT_FALSE(fs::exists(path("OpenTopography-45N-46N-9E-10E.asc")));
    EXPECT_FALSE(rguard02.qdelasc);

    // A download whose .trn cannot be written stays.
    rg_fixture::write_asc(path("OpenTopography-45N-46N-9E-10E.asc"), a);
    rguard02.qdelasc = true;
    rguard01.new_trnfile = path("no/such/folder/x.trn");
    const int32_t errors = cmndta001.nberr;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_EQ(cmndta001.nberr, errors + 1);  // "open error"
    EXPECT_TRUE(fs::exists(path("OpenTopography-45N-46N-9E-10E.asc")));
}

TEST_F(GeograTest, WorkingGlideRatioFromThePolar) {
    polar_run_on_small_trn();
    loca00.fcoeff = 0.8f;
    polar_fmax = 38.0f;
    rg_test::write_file(dir / "Polars_data.txt", "table\n");

    polar_answer = 1;  // glider found
    rg_test::flight().plan.g1.glider = "ASW28  ";  // the flight's own glider is asked for
    ggg001.glider = "LS8";
    GlideParams glide;
    ASSERT_EQ(geogra(glide, rg_test::flight(), with_), 1);
    EXPECT_EQ(polar_asked, "ASW28");
    EXPECT_EQ(refresh_calls, 1);
    EXPECT_FLOAT_EQ(loca00.fcalc, 30.4f);
    EXPECT_FLOAT_EQ(glide.fcalc, 30.4f);
    EXPECT_FLOAT_EQ(glide.fcalc_inv, 1.0f / 30.4f);

    polar_answer = -1;  // glider absent: the configured ratio, not the last glider's
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_EQ(loca00.fcalc, 20.0f);

    polar_answer = 1;  // an IGC from another recorder: no refresh, configured ratio
    rguard00.qigc = true;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_EQ(refresh_calls, 2);
    EXPECT_EQ(loca00.fcalc, 20.0f);
    rguard00.qigc_condor = true;  // ... but the simulator's own IGC follows the polar
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_FLOAT_EQ(loca00.fcalc, 30.4f);

    fs::remove(dir / "Polars_data.txt");  // table missing: a warning, the configured ratio
    const int32_t warnings = cmndta001.nbwarn, errors = cmndta001.nberr;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_EQ(cmndta001.nbwarn, warnings + 1);
    EXPECT_EQ(cmndta001.nberr, errors);
    EXPECT_EQ(loca00.fcalc, 20.0f);
}

// A terrain run (-chk, -trn, a map image) checks no flight: it neither refreshes nor reads the polar
// table, and a missing table is not told; the working glide ratio is the configured one.
TEST_F(GeograTest, TerrainRunsDoNotLookForThePolarTable) {
    polar_run_on_small_trn();
    loca00.fcalc_igc = 18.0f;
    loca00.fcoeff = 0.5f;
    polar_fmax = 38.0f;
    polar_answer = 1;
    rg_test::write_file(dir / "Polars_data.txt", "table\n");
    struct Run {
        const char* what;
        bool chk, gentrn, genmap;
    };
    for (const Run& r : {Run{"-chk", true, false, false}, Run{"-trn", false, true, true}, Run{"map image", false, false, true}}) {
        SCOPED_TRACE(r.what);
        rguard00.qcheck_cup = r.chk;
        rguard02.qgentrn = r.gentrn;
        rguard02.qgenmap = r.genmap;
        for (const bool table : {true, false}) {
            if (!table) fs::remove(dir / "Polars_data.txt");
            const int32_t warnings = cmndta001.nbwarn, refreshes = refresh_calls;
            GlideParams glide;
            geogra(glide, LoadedFlight{}, with_);
            EXPECT_EQ(refresh_calls, refreshes);
            EXPECT_EQ(cmndta001.nbwarn, warnings);
            EXPECT_EQ(loca00.fcalc, 18.0f);
            EXPECT_EQ(glide.fcalc, 18.0f);
        }
        rg_test::write_file(dir / "Polars_data.txt", "table\n");
    }
    EXPECT_EQ(quiet.log_text().find("Polars_data.txt not found"), std::string::npos);
    // The same terrain for a flight: the polar serves.
    rguard00.qcheck_cup = rguard02.qgentrn = rguard02.qgenmap = false;
    ASSERT_EQ(geogra_flight(LoadedFlight{}, with_).result, 1);
    EXPECT_EQ(refresh_calls, 1);
    EXPECT_FLOAT_EQ(loca00.fcalc, 19.0f);
}

TEST_F(GeograTest, PolarTableIsLookedForInTheSettingsFolderBesideTheProgramThenHere) {
    polar_run_on_small_trn();
    fs::create_directories(dir / "prog");
    cmndta000.app_path = path("prog") + "/";  // a portable copy: the settings folder is the program folder
    std::vector<std::string> read;
    with_.polar_read = [&read](std::string_view table, std::string_view) {
        read.emplace_back(table);
        return PolarRead{-1, {}};
    };
    rg_test::write_file(dir / "Polars_data.txt", "here\n");
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    rg_test::write_file(dir / "prog" / "Polars_data.txt", "beside the program\n");
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], "Polars_data.txt");                    // the current folder, last resort
    EXPECT_EQ(read[1], path("prog") + "/Polars_data.txt");     // beside the program first

    // An installed program: the table shipped in share/rangeguard/ beside bin/, before the current
    // folder's.
    const fs::path bin = dir / "inst" / "bin", share = dir / "inst" / "share" / "rangeguard";
    fs::create_directories(bin);
    fs::create_directories(share);
    cmndta000.app_path = bin.string() + "/";
    rg_test::write_file(share / "Polars_data.txt", "installed\n");
    EXPECT_EQ(polar_table_file(), (share / "Polars_data.txt").string());
}

TEST_F(GeograTest, MissingPolarTableIsToldOncePerRunWithTheRatioUsed) {
    polar_run_on_small_trn();
    loca00.fcalc_igc = 18.0f;
    QuietRun q;
    const int32_t warnings = cmndta001.nbwarn;
    TerrainCache run;  // what one run keeps from load to load
    for (int flight = 0; flight < 3; ++flight) {
        const TerrainLoad load = geogra_flight(rg_test::flight(), trn00c.trnfile, run, with_);
        ASSERT_EQ(load.result, 1);
        EXPECT_EQ(load.glide.fcalc, 18.0f);
        EXPECT_EQ(load.records.fcalc, 18.0f);
    }
    EXPECT_EQ(cmndta001.nbwarn, warnings + 1);  // once, not once per flight
    TerrainCache next_run;  // another run tells it again; a load given no run's cache tells it itself
    ASSERT_EQ(geogra_flight(rg_test::flight(), trn00c.trnfile, next_run, with_).result, 1);
    ASSERT_EQ(geogra_flight(rg_test::flight(), trn00c.trnfile, next_run, with_).result, 1);
    EXPECT_EQ(cmndta001.nbwarn, warnings + 2);
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_EQ(cmndta001.nbwarn, warnings + 3);
    const std::string log = q.log_text();
    EXPECT_NE(log.find("Glider polar table Polars_data.txt not found; looked for in:"), std::string::npos) << log;
    EXPECT_NE(log.find(fs::current_path().string() + "/"), std::string::npos) << log;
    EXPECT_NE(log.find("The working glide ratio of the settings (Working_L/D = 18.0) is used for every glider"),
              std::string::npos)
        << log;
}

TEST_F(GeograTest, CommandLineGlideRatioWinsOverThePolarAndTheSettings) {
    polar_run_on_small_trn();
    loca00.fcoeff = 0.8f;
    polar_fmax = 38.0f;
    rg_test::write_file(dir / "Polars_data.txt", "table\n");
    polar_answer = 1;
    rguard00.qset_f = true;
    set_command_line_glide_ratio(12.0f);
    loca00.fcalc_igc = 20.0f;  // Working_L/D of the settings, read after the command line
    GlideParams glide;
    ASSERT_EQ(geogra(glide, rg_test::flight(), with_), 1);
    EXPECT_EQ(loca00.fcalc, 12.0f);
    EXPECT_EQ(glide.fcalc, 12.0f);
    EXPECT_FLOAT_EQ(glide.fcalc_inv, 1.0f / 12.0f);
    EXPECT_EQ(refresh_calls, 0);  // the polar is not needed
    rguard00.qigc = true;  // a logger's IGC too
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_EQ(loca00.fcalc, 12.0f);
    rguard00.qset_f = false;  // without the option: the polar again
    rguard00.qigc = false;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    EXPECT_FLOAT_EQ(loca00.fcalc, 30.4f);
    set_command_line_glide_ratio(0.0f);
}

TEST_F(GeograTest, WorkingGlideRatioFromTheRealPolarTable) {
    // The polar reading the application wires (init_fconv, read_pol), not a stand-in.
    with_.polar_read = load_neighbours(Fields{}).polar_read;
    polar_run_on_small_trn();
    loca00.fcoeff = 0.5f;
    // w = -0.0002 V^2 + 0.02 V - 1.2 (V km/h): best glide 25.3 at 77.5 km/h.
    rg_test::write_file(dir / "Polars_data.txt", "Ref = 400, -0.0002, 0.02, -1.2, 0, 180, 65, 80\n"
                                                  "Short = 400, -0.0002, 0.02\n");
    // The glider is the flight's own: the records' glider and polar are not asked, nor written.
    ggg001.glider = "Short";
    gggpol.fmax_00 = 44.0f;
    LoadedFlight flight = rg_test::flight();
    flight.plan.g1.glider = "Ref";
    TerrainLoad load = geogra_flight(flight, with_);
    ASSERT_EQ(load.result, 1);
    EXPECT_NEAR(loca00.fcalc, 25.3f * 0.5f, 0.1f);
    ASSERT_TRUE(load.polar);
    EXPECT_NEAR(load.polar->fmax_00, 25.3f, 0.1f);
    EXPECT_EQ(load.polar->rmass, 400.0f);
    EXPECT_EQ(ggg001.glider, "Short");
    EXPECT_EQ(gggpol.fmax_00, 44.0f);
    EXPECT_TRUE(load.polar_shortfalls.empty());
    // A line the table cannot serve, a glider it does not list: the configured ratio, each a shortfall
    // of the table naming the glider and the ratio used.
    const std::string table = polar_table_file();
    for (const auto& [glider, what] :
         {std::pair{"Short", "no usable polar for glider \"Short\""}, {"Nope", "glider \"Nope\" not in the table"}}) {
        SCOPED_TRACE(glider);
        flight.plan.g1.glider = glider;
        load = geogra_flight(flight, with_);
        ASSERT_EQ(load.result, 1);
        EXPECT_FALSE(load.polar);
        EXPECT_EQ(loca00.fcalc, 20.0f);
        ASSERT_EQ(load.polar_shortfalls.size(), 1u);
        EXPECT_EQ(load.polar_shortfalls[0].file, table);
        EXPECT_EQ(load.polar_shortfalls[0].what,
                  std::string(what) + ": the working glide ratio of the settings (Working_L/D = 20.0) is used");
        EXPECT_EQ(load.polar_shortfalls[0].of, ShortfallOf::input);
    }
}

TEST_F(GeograTest, FlightLeavingTheTerrainEndsTheLoad) {
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", "https://maker.example");
    rg_test::ScopedEnv dem("RANGEGUARD_ELEVATION_SERVICE", "https://dem.example");
    rg_test::ScopedEnv key("RANGEGUARD_KEY_CONSTANTS", "11,3,5");
    rg_fixture::TrnGrid s;
    s.lng = 200;
    s.larg = 200;
    rg_fixture::write_trn(path("t.trn"), s);
    trn00c.trnfile = path("t.trn");
    flight_xy({{-1000.0f, 5000.0f, 500.0f}, {5000.0f, 5000.0f, 500.0f}});
    quiet.script("button 0\n");
    EXPECT_EQ(geogra_flight(rg_test::flight(), with_).result, 0);  // the download offer answered "no"
    EXPECT_EQ(quiet.dialogs().size(), 1u);
    EXPECT_FALSE(altitude.zp.allocated());
    EXPECT_EQ(lz_calls, 0);
}

// Files that cannot serve are refused with an error message: no crash, no huge allocation, no read
// past the file, no endless loop.
TEST_F(GeograTest, UnusableTerrainFilesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    rguard00.qcheck_cup = true;
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
    };
    std::vector<Case> cases = {
        {"missing.trn", [](const std::string&) {}},
        {"what.xyz", [](const std::string& p) { rg_test::write_file(p, "x"); }},
        {"neg.trn", [](const std::string& p) { rg_fixture::TrnGrid s; s.lng = -64; s.cells_written = 0; rg_fixture::write_trn(p, s); }},
        {"huge.trn", [](const std::string& p) { rg_fixture::TrnGrid s; s.lng = s.larg = 999999; s.cells_written = 64; rg_fixture::write_trn(p, s); }},
        {"short.trn", [](const std::string& p) { rg_fixture::TrnGrid s; s.cells_written = 4000; rg_fixture::write_trn(p, s); }},
        {"nan.trn", [&](const std::string& p) { rg_fixture::TrnGrid s; s.rns = nan; rg_fixture::write_trn(p, s); }},
        {"header.dem", [](const std::string& p) { rg_test::write_file(p, std::string(47, '\0')); }},
        {"nan.DEM", [](const std::string& p) { rg_fixture::DemGrid s; s.latmin = std::nan(""); rg_fixture::write_dem(p, s); }},
        {"short.DEM", [](const std::string& p) { rg_fixture::DemGrid s; s.cells_written = 100; rg_fixture::write_dem(p, s); }},
        {"wide.DEM", [](const std::string& p) { rg_fixture::DemGrid s; s.lng = s.larg = 2; s.lonmin = -170; s.lonmax = 170; s.latmin = -80; s.latmax = 80; s.dlatlon = 9; rg_fixture::write_dem(p, s); }},
        {"decimal.asc", [](const std::string& p) { rg_fixture::AscGrid a; a.ncols = a.nrows = 20; a.z = [](int32_t c, int32_t r) { return c == 5 && r == 7 ? std::string("12.5") : std::string("3"); }; rg_fixture::write_asc(p, a); }},
        {"big.asc", [](const std::string& p) { rg_fixture::AscGrid a; a.ncols = a.nrows = 20; a.z = [](int32_t, int32_t) { return std::string("40000"); }; rg_fixture::write_asc(p, a); }},
        {"cut.asc", [](const std::string& p) { rg_fixture::AscGrid a; a.ncols = a.nrows = 20; a.rows_written = 12; rg_fixture::write_asc(p, a); }},
        {"junk.asc", [](const std::string& p) { rg_fixture::AscGrid a; a.ncols = a.nrows = 20; a.z = [](int32_t, int32_t) { return std::string("7x"); }; rg_fixture::write_asc(p, a); }},
        {"counts.asc", [](const std::string& p) { rg_test::write_file(p, "ncols 900000\nnrows 900000\nxllcorner 9\nyllcorner 45\ncellsize 0.0001\nNODATA_value -9999\n1 2 3\n"); }},
        // 50 bytes: the box of the demo grid (3 x 1.5 degrees) for a single value. Refused on its header,
        // before any 90 m grid is allocated for the box.
        {"fifty.DEM", [](const std::string& p) { rg_fixture::DemGrid s; s.lonmin = 8; s.lonmax = 11; s.latmin = 45; s.latmax = 46.5; s.dlatlon = 1.0 / 480; s.lng = s.larg = 1; rg_fixture::write_dem(p, s); }},
        {"zone.trn", [](const std::string& p) { rg_fixture::TrnGrid s; s.zone = -100; rg_fixture::write_trn(p, s); }},
        // No regular file: never waited on (a FIFO without a writer), never read without end. (Windows'
        // file system has no FIFO: there the name stays free, a missing file.)
        {"fifo.DEM", [](const std::string& p) { rg_test::not_regular_files(p); }},
        {"fifo.trn", [](const std::string& p) { rg_test::not_regular_files(p); }},
        {"folder.asc", [](const std::string& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        c.make(path(c.name));
        if (c.name == "fifty.DEM") {
            ASSERT_EQ(fs::file_size(path(c.name)), 50u);
        }
        trn00c.trnfile = path(c.name);
        const int32_t errors = cmndta001.nberr;
        EXPECT_EQ(geogra_flight(rg_test::flight(), with_).result, 0) << c.name;
        EXPECT_EQ(cmndta001.nberr, errors + 1) << c.name;
        EXPECT_FALSE(altitude.zp.allocated()) << c.name;
        EXPECT_EQ(lz_calls, 0) << c.name;
    }
}

// The real LK8000 grid of the Lake Como area loads around the demo flight, and its heights are the
// file's.
TEST_F(GeograTest, DemoGridLoadsAroundTheDemoFlight) {
    RG_REQUIRE_DATA();
    const std::string dem = rg_test::data_file("dem/DEMO.DEM").string();
    const std::string igc = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    // B records: HHMMSS DDMMmmm N DDDMMmmm E V PPPPP GGGGG.
    std::vector<std::array<float, 3>> fixes;
    float latmin = 90, latmax = -90, lonmin = 180, lonmax = -180;
    std::size_t pos = 0;
    while ((pos = igc.find("\nB", pos)) != std::string::npos) {
        ++pos;
        const std::string b = igc.substr(pos, 35);
        if (b.size() < 35) break;
        const float lat = std::stof(b.substr(7, 2)) + std::stof(b.substr(9, 5)) / 60000.0f;
        const float lon = std::stof(b.substr(15, 3)) + std::stof(b.substr(18, 5)) / 60000.0f;
        const float alt = std::stof(b.substr(30, 5));
        fixes.push_back({lat, lon, alt});
        latmin = std::min(latmin, lat);
        latmax = std::max(latmax, lat);
        lonmin = std::min(lonmin, lon);
        lonmax = std::max(lonmax, lon);
    }
    ASSERT_GT(fixes.size(), 1000u);
    EXPECT_NEAR(latmin, 45.70f, 0.01f);
    EXPECT_NEAR(latmax, 45.86f, 0.01f);
    EXPECT_NEAR(lonmin, 9.29f, 0.01f);
    EXPECT_NEAR(lonmax, 9.62f, 0.01f);

    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    ASSERT_EQ(get_latlon_lim(dem, la1, la2, lo1, lo2), 0);
    EXPECT_LT(la1, latmin);
    EXPECT_GT(la2, latmax);
    EXPECT_LT(lo1, lonmin);
    EXPECT_GT(lo2, lonmax);

    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(dem, rxm, rym), 1);
    flight_latlon(fixes);
    trn00c.trnfile = dem;
    loca00.fcalc_igc = 30.0f;
    ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
    const trn001_t& t = trn001;
    EXPECT_EQ(t.ni_trn, 1440);
    EXPECT_EQ(t.nj_trn, 720);
    EXPECT_EQ(t.ni_00 % 64, 0);
    EXPECT_EQ(t.nj_00 % 64, 0);

    // Independent bilinear interpolation in the file's own values, each at the centre of its cell
    // (the box spans exactly 1440 x 720 cells), at the centre of the 90 m cell that holds the fix.
    const std::string raw = rg_test::read_file(dem);
    auto node = [&](int32_t c, int32_t r) {  // c from the west, r from the south, from 1
        int16_t v = 0;
        std::memcpy(&v, raw.data() + 48 + 2 * (std::size_t(720 - r) * 1440 + std::size_t(c - 1)), 2);
        return double(v);
    };
    const double dl = 0.00208333333;
    for (std::size_t k = 0; k < fixes.size(); k += 97) {
        const float x = rg_test::flight().ppsec(1, int32_t(k) + 1), y = rg_test::flight().ppsec(2, int32_t(k) + 1);
        int32_t ii = 0, jj = 0;
        ASSERT_EQ(rechxy(grid_in_force(), x, y, ii, jj), 1);
        float lat = 0, lon = 0;  // the 90 m cell's centre
        xytolatlon(projection_in_force(), t.xmin_r + (float(ii) - 0.5f) * 90.0f, t.ymin_r + (float(jj) - 0.5f) * 90.0f, lat, lon);
        const double u = (lon - 8.0) / dl - 0.5, v = (lat - 45.0) / dl - 0.5;
        const int32_t a = int32_t(u), b = int32_t(v);
        const double fa = u - a, fb = v - b;
        const double zs = node(a + 1, b + 1) + (node(a + 2, b + 1) - node(a + 1, b + 1)) * fa;
        const double zn = node(a + 1, b + 2) + (node(a + 2, b + 2) - node(a + 1, b + 2)) * fa;
        EXPECT_NEAR(altitude.zp(ii, jj), zs + (zn - zs) * fb, 0.5) << k;
        EXPECT_GT(altitude.zp(ii, jj), 100.0f);
        EXPECT_LT(altitude.zp(ii, jj), 4000.0f);
    }
}

// A grid with one raised cell: its peak must lie at that cell's centre. The expected place comes from
// the grid's own definition (the centre of cell c, r is (c - 0.5, r - 0.5) cells from the south-west
// corner of the box); the loaded peak's place is the centroid of the raised elevations of the 90 m
// cells, which for the symmetric bilinear tent around one value is its centre.
TEST_F(GeograTest, RaisedCellPeaksAtItsCentre) {
    struct Case {
        const char* what;
        bool asc;
        double lonmin, latmin;
    };
    const Case cases[] = {{".DEM north", false, 9.0, 45.0},
                          {".asc north", true, 9.0, 45.0},
                          {".DEM south", false, 149.0, -36.0},
                          {".asc south", true, 149.0, -36.0}};
    const int32_t n = 40, rc = 17, rr = 23;  // 40 x 40 cells of 1/120 degree; the raised cell
    const double d = 1.0 / 120.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.asc ? "peak" : "peak") + (c.latmin < 0 ? "_s" : "_n") + (c.asc ? ".asc" : ".DEM");
        if (c.asc) {
            rg_fixture::AscGrid a;
            a.ncols = a.nrows = n;
            a.cellsize = d;
            a.xllcorner = c.lonmin;
            a.yllcorner = c.latmin;
            a.z = [&](int32_t col, int32_t row) { return std::string(col == rc && row == rr ? "1000" : "0"); };
            rg_fixture::write_asc(path(name), a);
        } else {
            rg_fixture::DemGrid g;
            g.lng = g.larg = n;
            g.dlatlon = d;
            g.lonmin = c.lonmin;
            g.lonmax = c.lonmin + n * d;
            g.latmin = c.latmin;
            g.latmax = c.latmin + n * d;
            g.z = [&](int32_t col, int32_t row) { return int16_t(col == rc && row == rr ? 1000 : 0); };
            rg_fixture::write_dem(path(name), g);
        }
        use(name);
        rguard00.qcheck_cup = true;  // the whole terrain
        ASSERT_EQ(geogra_flight(rg_test::flight(), with_).result, 1);
        const trn001_t& t = trn001;
        double sw = 0, sx = 0, sy = 0;
        for (int32_t j = 1; j <= t.nj_00; ++j)
            for (int32_t i = 1; i <= t.ni_00; ++i) {
                const double w = std::max(0.0f, altitude.zp(i, j));
                sw += w;
                sx += w * (t.xmin_r + (i - 0.5) * 90.0);
                sy += w * (t.ymin_r + (j - 0.5) * 90.0);
            }
        ASSERT_GT(sw, 0.0);
        float lat = 0, lon = 0;
        ASSERT_EQ(xytolatlon(projection_in_force(), float(sx / sw), float(sy / sw), lat, lon), 1);
        const double lat_c = c.latmin + (rr - 0.5) * d, lon_c = c.lonmin + (rc - 0.5) * d;
        const double north_m = (lat - lat_c) * 111132.0;
        const double east_m = (lon - lon_c) * 111320.0 * std::cos(lat_c * 3.14159265358979 / 180.0);
        EXPECT_LT(std::hypot(north_m, east_m), 10.0) << north_m << " m north, " << east_m << " m east";
        altitude.zp.deallocate();
    }
}

}  // namespace
