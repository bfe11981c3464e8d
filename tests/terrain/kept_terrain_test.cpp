// The terrain kept from one flight to the next: the 90 m cells of a .DEM or .asc grid, computed once
// per tile of the terrain with the projection split into its row and column parts and on several
// threads, are the cells the loader computed one inverse projection at a time (same bytes, same
// checksum), for the whole terrain and for windows that reuse what earlier windows computed; a .trn
// window copied from the kept grid is the window read from the file; a changed file is read again.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "shared/projection_records.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/geogra.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/terrain_test_env.hpp"
#include "reach/scoped_affinity.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

uint64_t checksum(const float* p, std::size_t n) {
    uint64_t h = 1469598103934665603ull;
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    for (std::size_t k = 0; k < n * sizeof(float); ++k) h = (h ^ b[k]) * 1099511628211ull;
    return h;
}

// The inverse series in one piece, as the projection computed it before it was split into its row and
// column parts: the same operations in the same order (without the trace of far-off points).
void whole_series_inverse(double rx, double ry, double& rlat, double& rlon) {
    const utm000_t& u = utm000;
    const double x_km = (u.orig_e - rx) / 1000.0 - 500.0;
    const double y_km = (ry + u.orig_n - u.n0) / 1000.0;
    const double mu = y_km / ko / 6367.4491435653845;
    const double phi1 = mu + 0.002518827150110556 * std::sin(2.0 * mu) + 3.7009506980609384e-6 * std::sin(4.0 * mu) +
                        7.44781878578177e-9 * std::sin(6.0 * mu) + 1.703600854355413e-11 * std::sin(8.0 * mu);
    const double s1 = std::sin(phi1), c1s = std::cos(phi1), t1 = std::tan(phi1);
    const double c1 = eee * c1s * c1s;
    const double tt1 = t1 * t1;
    const double w = 1.0 - ee2 * s1 * s1;
    const double n1 = re / std::sqrt(w);
    const double r1 = 6335.43931773519 / std::pow(w, 1.5);
    const double d = x_km / (ko * n1);
    const double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d, d7 = d6 * d, d8 = d7 * d;
    const double c12 = c1 * c1, c13 = c12 * c1, c14 = c13 * c1;
    const double phi =
        phi1 - (n1 * t1 / r1) *
                   (d2 / 2.0 - (5.0 + 3.0 * tt1 + 10.0 * c1 - 4.0 * c12 - 9.0 * eee) * d4 / 24.0 +
                    (61.0 + 90.0 * tt1 + 298.0 * c1 + 45.0 * tt1 * tt1 - 252.0 * eee - 3.0 * c12 + 100.0 * c13 -
                     66.0 * c12 * tt1 - 90.0 * c1 * tt1 * tt1 + 255.0 * c12 * tt1 * tt1 + 84.0 * c13 * tt1 +
                     88.0 * c14 - 192.0 * c14 * tt1) * d6 / 720.0 -
                    (1385.0 + 3633.0 * tt1 + 4095.0 * tt1 * tt1 + 1574.0 * tt1 * tt1 * tt1) * d8 / 40320.0);
    const double lam =
        u.rlon0 * u.degrad +
        (d - (1.0 + 2.0 * tt1 + c1) * d3 / 6.0 +
         (5.0 - 2.0 * c1 + 28.0 * tt1 - 3.0 * c12 + 8.0 * eee + 24.0 * tt1 * tt1 + 4.0 * c12 * tt1 - 4.0 * c13 +
          24.0 * c13 * tt1) * d5 / 120.0 -
         (61.0 + 662.0 * tt1 + 1320.0 * tt1 * tt1 + 720.0 * tt1 * tt1 * tt1) * d7 / 5040.0) / c1s;
    rlat = phi * u.raddeg;
    rlon = lam * u.raddeg;
}

// The window's cells as the loader computed them before: one whole inverse series per cell, then the bilinear
// rule between the four grid values around the point (edge values in the outer half cell, -1 beyond).
std::vector<float> cell_by_cell(const std::vector<int16_t>& raw, int32_t ncol, int32_t nrow, bool at_nodes) {
    const trn001_t& t = trn001;
    auto g = [&](int32_t c, int32_t r) { return float(raw[std::size_t(nrow - r) * std::size_t(ncol) + std::size_t(c - 1)]); };
    const double shift = at_nodes ? 0.0 : 0.5;
    const double ulim = double(ncol - 1), vlim = double(nrow - 1);
    std::vector<float> z(std::size_t(t.ni_00) * std::size_t(t.nj_00));
    for (int32_t i = 1; i <= t.ni_00; ++i) {
        const float x = t.xmin_r + (float(i) - 0.5f) * t.rew;
        for (int32_t j = 1; j <= t.nj_00; ++j) {
            const float y = t.ymin_r + (float(j) - 0.5f) * t.rns;
            double la = 0.0, lo = 0.0;
            whole_series_inverse(x, y, la, lo);
            const float lat = float(la), lon = float(lo);
            const double ulon = (double(lon) - double(t.lonmin)) / double(t.dlatlon) - shift;
            const double ulat = (double(lat) - double(t.latmin)) / double(t.dlatlon) - shift;
            float zz = -1.0f;
            if (ulon >= -shift && ulon <= ulim + shift && ulat >= -shift && ulat <= vlim + shift) {
                const double u = std::clamp(ulon, 0.0, ulim), v = std::clamp(ulat, 0.0, vlim);
                const int32_t a = std::min(int32_t(u), std::max(ncol - 2, 0));
                const int32_t b = std::min(int32_t(v), std::max(nrow - 2, 0));
                const float fa = float(u - a), fb = float(v - b);
                const int32_t a2 = std::min(a + 2, ncol), b2 = std::min(b + 2, nrow);
                const float z_s = g(a + 1, b + 1) + (g(a2, b + 1) - g(a + 1, b + 1)) * fa;
                const float z_n = g(a + 1, b2) + (g(a2, b2) - g(a + 1, b2)) * fa;
                zz = z_s + (z_n - z_s) * fb;
            }
            z[std::size_t(i - 1) + std::size_t(j - 1) * std::size_t(t.ni_00)] = zz;
        }
    }
    return z;
}

class KeptTerrain : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        verdbg00.qdis_wrn = true;
        rguard02.qbatch = true;
        loca00.fcalc_igc = 20.0f;
    }
    void TearDown() override {
        altitude.zp.deallocate();
    }
    fs::path path(const std::string& name) const { return dir_.path() / name; }
    // A file written an hour ago (a file just written is never kept).
    static void age(const fs::path& p, int hours = 1) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }
    // A .DEM of 15" cells over half a degree (9.0 to 9.5 E, 45.0 to 45.4 N) with the heights z,
    // written an hour ago as `name`; its path.
    std::string half_degree_dem(const std::string& name, std::function<int16_t(int32_t, int32_t)> z) const {
        const std::string dem = path(name).string();
        rg_fixture::write_dem(dem, rg_fixture::half_degree_dem(std::move(z)));
        age(dem);
        return dem;
    }
    // A flight over the box (its corners and centre at `alt`), in the frame of `terrain`.
    static void flight_over(const std::string& terrain, float la1, float la2, float lo1, float lo2, float alt) {
        float rxm = 0, rym = 0;
        ASSERT_EQ(utm_init(terrain, rxm, rym), 1);
        const float pts[5][2] = {{la1, lo1}, {la1, lo2}, {la2, lo2}, {la2, lo1}, {(la1 + la2) / 2, (lo1 + lo2) / 2}};
        ASSERT_TRUE(rg_test::flight().ppsec.allocate({0, 4}, {1, 5}));
        for (int k = 0; k < 5; ++k) {
            float x = 0, y = 0;
            latlontoxy(projection_in_force(), pts[k][0], pts[k][1], x, y);
            rg_test::flight().ppsec(0, k + 1) = float(k);
            rg_test::flight().ppsec(1, k + 1) = x;
            rg_test::flight().ppsec(2, k + 1) = y;
            rg_test::flight().ppsec(3, k + 1) = alt;
        }
        rg_test::flight().ntot = 5;
        trn00c.trnfile = terrain;
    }
    // Loads the terrain with what the run keeps; the console text of the load.
    std::string load() {
        testing::internal::CaptureStdout();
        const TerrainLoad l = geogra_flight(rg_test::flight(), trn00c.trnfile, kept_, {});
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(l.result, 1) << out;
        // The cells by cell are computed in the load's frame, which the load puts nowhere: put in force.
        EXPECT_TRUE(l.utm.has_value());
        if (l.utm) utm_set(*l.utm);
        window_records_take(l.records);  // and the window it gives, which the cells are compared in
        return out;
    }
    // zp against the cell-by-cell computation over the present window.
    static void expect_cells(const std::vector<int16_t>& raw, int32_t ncol, int32_t nrow, bool at_nodes,
                             const std::string& what) {
        const std::vector<float> ref = cell_by_cell(raw, ncol, nrow, at_nodes);
        ASSERT_TRUE(altitude.zp.allocated()) << what;
        ASSERT_EQ(altitude.zp.size(), ref.size()) << what;
        EXPECT_EQ(checksum(altitude.zp.data(), altitude.zp.size()), checksum(ref.data(), ref.size())) << what;
        EXPECT_EQ(std::memcmp(altitude.zp.data(), ref.data(), ref.size() * sizeof(float)), 0) << what;
    }

    QuietRun quiet_;
    rg_test::TempDir dir_;
    TerrainCache kept_;  // what the run keeps from one load to the next
};

// xytolatlon and the row and column parts give what the whole series gave, to the bit, in both
// hemispheres and far off the frame.
TEST_F(KeptTerrain, ProjectionPartsAreTheWholeSeries) {
    for (const char* hemisphere : {"N", "S"}) {
        rg_fixture::DemGrid d;
        if (hemisphere[0] == 'S') {
            d.latmin = -34.0;
            d.latmax = -33.0;
            d.lonmin = 150.0;
            d.lonmax = 151.0;
        }
        const std::string dem = path(std::string("frame_") + hemisphere + ".DEM").string();
        rg_fixture::write_dem(dem, d);
        float rxm = 0, rym = 0;
        ASSERT_EQ(utm_init(dem, rxm, rym), 1);
        ASSERT_EQ(utm000.zlat, hemisphere);
        for (float x = -300000.0f; x <= 400000.0f; x += 7345.5f)
            for (float y = -200000.0f; y <= 300000.0f; y += 6611.25f) {
                double la = 0, lo = 0, la2 = 0, lo2 = 0;
                whole_series_inverse(x, y, la, lo);
                utm_inverse_cell(utm_inverse_row(projection_in_force(), y), utm_inverse_x(projection_in_force(), x), la2, lo2);
                float fla = 0, flo = 0;
                ASSERT_EQ(xytolatlon(projection_in_force(), x, y, fla, flo), 1);
                ASSERT_EQ(std::bit_cast<uint64_t>(la), std::bit_cast<uint64_t>(la2)) << x << " " << y;
                ASSERT_EQ(std::bit_cast<uint64_t>(lo), std::bit_cast<uint64_t>(lo2)) << x << " " << y;
                ASSERT_EQ(fla, float(la)) << x << " " << y;
                ASSERT_EQ(flo, float(lo)) << x << " " << y;
            }
    }
}

// A .DEM of 15" cells over half a degree: whole-terrain loads on 1, 3 and 8 threads, then three
// flights whose windows overlap, the third one's window computed by the first.
TEST_F(KeptTerrain, GridCellsAreTheCellByCellCells) {
    const std::string dem =
        half_degree_dem("area.DEM", [](int32_t c, int32_t r) { return int16_t((c * 37 + r * 53 + c * r) % 2900 - 7); });
    dem_header_t h;
    ASSERT_EQ(read_dem_header(dem, h), 0);
    std::vector<int16_t> raw;
    ASSERT_EQ(read_dem_grid(dem, h, raw), 0);

    rguard02.qgenmap = true;  // the whole terrain
    rg_test::EveryThreadTakesPart every_thread;
    for (int threads : {1, 3, 8}) {
        rguard00.num_threads = threads;
        trn00c.trnfile = dem;
        load();
        expect_cells(raw, h.lng, h.larg, h.at_nodes, "whole terrain, threads " + std::to_string(threads));
    }
    rguard02.qgenmap = false;
    rguard00.num_threads = 4;
    flight_over(dem, 45.15f, 45.25f, 9.10f, 9.20f, 300.0f);
    const std::string first = load();
    expect_cells(raw, h.lng, h.larg, h.at_nodes, "first flight");
    const int32_t i_first = trn001.i_00;
    flight_over(dem, 45.12f, 45.30f, 9.25f, 9.40f, 500.0f);
    load();
    EXPECT_NE(trn001.i_00, i_first);
    expect_cells(raw, h.lng, h.larg, h.at_nodes, "second flight, overlapping");
    flight_over(dem, 45.15f, 45.25f, 9.10f, 9.20f, 300.0f);
    const std::string third = load();
    expect_cells(raw, h.lng, h.larg, h.at_nodes, "first flight again");
    EXPECT_EQ(first.find("90 m cells too"), std::string::npos);
    EXPECT_NE(third.find("90 m cells too"), std::string::npos) << third;
}

// A flight whose window is the one the flight before it took from the tiles shares that window's grid
// (no copy); a flight with another window gets its own grid, and the window before it is then no longer
// kept. Every window holds the cell-by-cell cells.
TEST_F(KeptTerrain, TheSameWindowAgainSharesItsGrid) {
    const std::string dem =
        half_degree_dem("same.DEM", [](int32_t c, int32_t r) { return int16_t((c * 31 + r * 47 + c * r) % 2700); });
    dem_header_t h;
    ASSERT_EQ(read_dem_header(dem, h), 0);
    std::vector<int16_t> raw;
    ASSERT_EQ(read_dem_grid(dem, h, raw), 0);
    rguard00.num_threads = 2;
    auto grid_of_flight = [&](float la1, float la2, float lo1, float lo2, const std::string& what) {
        flight_over(dem, la1, la2, lo1, lo2, 100.0f);
        load();
        expect_cells(raw, h.lng, h.larg, h.at_nodes, what);
        return altitude.zp.share();
    };
    const auto first = grid_of_flight(45.18f, 45.22f, 9.20f, 9.24f, "first window");
    const auto again = grid_of_flight(45.18f, 45.22f, 9.20f, 9.24f, "the same window again");
    EXPECT_EQ(again.get(), first.get());
    // The same box moved east: a window of the same size at another place.
    const auto moved = grid_of_flight(45.18f, 45.22f, 9.26f, 9.30f, "the same size elsewhere");
    EXPECT_NE(moved.get(), first.get());
    EXPECT_EQ(moved->size(), first->size());
    const auto other = grid_of_flight(45.12f, 45.30f, 9.25f, 9.40f, "another window");
    EXPECT_NE(other.get(), moved.get());
    const auto back = grid_of_flight(45.18f, 45.22f, 9.20f, 9.24f, "the first window after another");
    EXPECT_NE(back.get(), first.get());
    EXPECT_NE(back.get(), other.get());
}

// A thread setting above the cores the process may run on gets those cores (as a program started on
// a two-core machine): the load says it resampled on two threads, and the cells are the same.
TEST_F(KeptTerrain, GridLoadTakesNoMoreThreadsThanTheCores) {
    const std::string dem =
        half_degree_dem("two_cores.DEM", [](int32_t c, int32_t r) { return int16_t((c * 41 + r * 29) % 2500); });
    dem_header_t h;
    ASSERT_EQ(read_dem_header(dem, h), 0);
    std::vector<int16_t> raw;
    ASSERT_EQ(read_dem_grid(dem, h, raw), 0);
    const std::vector<int> two = rg_test::first_cpus(2);
    rg_test::ScopedAffinity affinity(two);
    rguard02.qgenmap = true;  // the whole terrain
    rguard00.num_threads = 8;
    trn00c.trnfile = dem;
    const std::string out = load();
    // "DEM->UTM seconds seconds-per-cell cells threads cpu-seconds"
    const std::size_t at = out.find("DEM->UTM ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream line(out.substr(at, out.find('\n', at) - at));
    std::string tag;
    double secs = 0, per_cell = 0, cells = 0;
    int threads = 0;
    line >> tag >> secs >> per_cell >> cells >> threads;
    EXPECT_EQ(threads, int(two.size())) << out.substr(at, 80);
    expect_cells(raw, h.lng, h.larg, h.at_nodes, "whole terrain on two cores");
}

// The sample grid DEMO.DEM, whole on 1 and 8 threads and around two flights.
TEST_F(KeptTerrain, DemoGridCellsAreTheCellByCellCells) {
    RG_REQUIRE_DATA();
    const std::string dem = rg_test::data_file("dem/DEMO.DEM").string();
    dem_header_t h;
    ASSERT_EQ(read_dem_header(dem, h), 0);
    std::vector<int16_t> raw;
    ASSERT_EQ(read_dem_grid(dem, h, raw), 0);
    rguard02.qgenmap = true;
    rg_test::EveryThreadTakesPart every_thread;
    for (int threads : {1, 8}) {
        rguard00.num_threads = threads;
        trn00c.trnfile = dem;
        load();
        expect_cells(raw, h.lng, h.larg, h.at_nodes, "DEMO.DEM whole, threads " + std::to_string(threads));
    }
    rguard02.qgenmap = false;
    flight_over(dem, 45.70f, 45.86f, 9.29f, 9.62f, 1500.0f);
    load();
    expect_cells(raw, h.lng, h.larg, h.at_nodes, "DEMO.DEM, first flight");
    flight_over(dem, 45.90f, 46.10f, 9.00f, 9.40f, 1200.0f);
    load();
    expect_cells(raw, h.lng, h.larg, h.at_nodes, "DEMO.DEM, second flight");
}

// A .trn: the windows of two flights copied from the kept grid are the windows read from the file; a
// rewritten file is read again.
TEST_F(KeptTerrain, TrnWindowsFromTheKeptGrid) {
    rg_fixture::TrnGrid s;
    s.lng = 700;
    s.larg = 500;
    s.z = [](int32_t i, int32_t j) { return int16_t((i * 7 + j * 13) % 3000 - 20); };
    const std::string trn = path("land.trn").string();
    rg_fixture::write_trn(trn, s);
    age(trn, 2);
    trn_header_t h;
    ASSERT_EQ(read_trn_header(trn, h), 0);
    auto expect_window = [&](const std::string& what) {
        const trn001_t& t = trn001;
        FArray<float, 2> ref;
        ASSERT_TRUE(ref.allocate({1, t.ni_00}, {1, t.nj_00}));
        ASSERT_EQ(read_trn_window(trn, h, t.i_00, t.j_00, t.ni_00, t.nj_00, ref), 0);
        ASSERT_EQ(altitude.zp.size(), ref.size()) << what;
        EXPECT_EQ(std::memcmp(altitude.zp.data(), ref.data(), ref.size() * sizeof(float)), 0) << what;
    };
    auto fly = [&](float x, float y, float alt) {
        ASSERT_TRUE(rg_test::flight().ppsec.allocate({0, 4}, {1, 2}));
        for (int k = 1; k <= 2; ++k) {
            rg_test::flight().ppsec(0, k) = float(k);
            rg_test::flight().ppsec(1, k) = x + float(k) * 900.0f;
            rg_test::flight().ppsec(2, k) = y;
            rg_test::flight().ppsec(3, k) = alt;
        }
        rg_test::flight().ntot = 2;
        trn00c.trnfile = trn;
    };
    fly(20000.0f, 15000.0f, 400.0f);
    const std::string first = load();
    expect_window("first flight");
    const int32_t i_first = trn001.i_00;
    fly(40000.0f, 30000.0f, 700.0f);
    const std::string second = load();
    EXPECT_NE(trn001.i_00, i_first);
    expect_window("second flight");
    EXPECT_EQ(first.find("Terrain kept in memory"), std::string::npos);
    EXPECT_NE(second.find("Terrain kept in memory"), std::string::npos) << second;
    // The same file with other heights and a newer time: read again.
    s.z = [](int32_t i, int32_t j) { return int16_t((i * 11 + j * 3) % 2000); };
    rg_fixture::write_trn(trn, s);
    age(trn, 1);
    const std::string third = load();
    EXPECT_EQ(third.find("Terrain kept in memory"), std::string::npos);
    expect_window("rewritten file");
    EXPECT_EQ(altitude.zp(1, 1), float((trn001.i_00 * 11 + trn001.j_00 * 3) % 2000));
}

// A grid rewritten under the same name: same size and time stamp, the kept 90 m cells stand; a newer
// time stamp, the new heights (for the tiles of flight loads as for the grid itself).
TEST_F(KeptTerrain, RewrittenGridIsResampledAgain) {
    const fs::path asc = path("grid.asc");
    auto write = [&](int height) {
        rg_fixture::AscGrid a;
        a.ncols = 60;
        a.nrows = 60;
        a.cellsize = 1.0 / 60.0;
        a.z = [height](int32_t, int32_t) { return std::to_string(height); };
        rg_fixture::write_asc(asc, a);
    };
    write(100);
    age(asc);
    const fs::file_time_type stamp = fs::last_write_time(asc);
    flight_over(asc.string(), 45.4f, 45.6f, 9.4f, 9.6f, 200.0f);
    load();
    EXPECT_EQ(altitude.zp(trn001.ni_00 / 2, trn001.nj_00 / 2), 100.0f);
    write(200);
    fs::last_write_time(asc, stamp);
    load();
    EXPECT_EQ(altitude.zp(trn001.ni_00 / 2, trn001.nj_00 / 2), 100.0f);
    fs::last_write_time(asc, stamp + std::chrono::seconds(1));
    load();
    EXPECT_EQ(altitude.zp(trn001.ni_00 / 2, trn001.nj_00 / 2), 200.0f);
}

}  // namespace
