// The landscape of a terrain load is a value: two landscapes loaded in one process each keep their own
// terrain file, frame, flight box, working window and grid (the records hold the last load's, sharing
// its grid); what a run keeps from one load to the next gives the grid a fresh load gives, and two runs
// keep their own. A run's load writes none of the records of the map window: what it made comes back in
// the records' form, as the load that fills them (a terrain run's) leaves them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"
#include "support/test_support.hpp"
#include "terrain/geogra.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/terrain_test_env.hpp"
#include "terrain/topogr.hpp"

namespace fs = std::filesystem;

namespace {

struct Fix {
    float x, y, z;
};

// A generated terrain and a flight over it, with what its landscape must hold, worked out here from
// the fixes and the generator (working glide ratio 20).
struct Case {
    std::string file;
    int32_t lng, larg;
    int16_t (*z)(int32_t, int32_t);
    std::vector<Fix> fixes;
};

int16_t z_a(int32_t i, int32_t j) { return int16_t((i * 7 + j * 13) % 3000 - 20); }
int16_t z_b(int32_t i, int32_t j) { return int16_t((i * 11 + j * 3) % 2000 + 100); }

constexpr float kRatio = 20.0f;

class LandscapeValue : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        verdbg00.qdis_wrn = true;
        rguard02.qbatch = true;
        loca00.fcalc_igc = kRatio;
    }
    void TearDown() override {
        altitude.zp.deallocate();
    }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    static void age(const std::string& p) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    static void fly(const std::vector<Fix>& fixes, const std::string& terrain) {
        ASSERT_TRUE(rg_test::flight().ppsec.allocate({0, 4}, {1, int32_t(fixes.size())}));
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            const int32_t c = int32_t(k) + 1;
            rg_test::flight().ppsec(0, c) = float(k) * 4.0f;
            rg_test::flight().ppsec(1, c) = fixes[k].x;
            rg_test::flight().ppsec(2, c) = fixes[k].y;
            rg_test::flight().ppsec(3, c) = fixes[k].z;
        }
        rg_test::flight().ntot = int32_t(fixes.size());
        trn00c.trnfile = terrain;
    }
    // Loads the terrain for the flight; the landscape and the console text.
    static Landscape load(TerrainCache* kept, std::string* console = nullptr) {
        testing::internal::CaptureStdout();
        TerrainLoad r =
            kept ? geogra_flight(rg_test::flight(), trn00c.trnfile, *kept, {}) : geogra_flight(rg_test::flight());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.result, 1) << out;
        if (console) *console = out;
        return std::move(r.landscape);
    }

    QuietRun quiet_;
    rg_test::TempDir dir_;
};

// The landscape of case c, checked against the fixes and the generator.
void expect_landscape(const Landscape& land, const Case& c) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(land.trnfile, c.file);
    EXPECT_EQ(land.x_scn_mx, 90.0f * float(c.lng));
    EXPECT_EQ(land.y_scn_mx, 90.0f * float(c.larg));
    // The flight's box: the extremes and the mean of its fixes.
    float xmin = 1e10f, xmax = 0, ymin = 1e10f, ymax = 0, zmax = 0, zsum = 0;
    float gx1 = 1e10f, gx2 = 0, gy1 = 1e10f, gy2 = 0;  // the straight-glide box
    for (const Fix& f : c.fixes) {
        xmin = std::min(xmin, f.x), xmax = std::max(xmax, f.x);
        ymin = std::min(ymin, f.y), ymax = std::max(ymax, f.y);
        zmax = std::max(zmax, f.z), zsum += f.z;
        gx1 = std::min(gx1, f.x - kRatio * f.z), gx2 = std::max(gx2, f.x + kRatio * f.z);
        gy1 = std::min(gy1, f.y - kRatio * f.z), gy2 = std::max(gy2, f.y + kRatio * f.z);
    }
    EXPECT_EQ(land.box.xmin, xmin);
    EXPECT_EQ(land.box.xmax, xmax);
    EXPECT_EQ(land.box.ymin, ymin);
    EXPECT_EQ(land.box.ymax, ymax);
    EXPECT_EQ(land.box.zmax, zmax);
    EXPECT_FLOAT_EQ(land.box.zmoy, zsum / float(c.fixes.size()));
    // The working rectangle: whole cells of the terrain, holding the glide box cut to the terrain.
    const GridFrame& f = land.frame;
    const WorkingWindow& w = land.window;
    EXPECT_EQ(f.rew, 90.0f);
    EXPECT_EQ(f.dxy, 90.0f);
    EXPECT_EQ(w.xmin_r, float(f.i_00 - 1) * 90.0f);
    EXPECT_EQ(w.xmax_r, float(f.i_00 + f.ni_00 - 1) * 90.0f);
    EXPECT_EQ(w.ymin_r, float(f.j_00 - 1) * 90.0f);
    EXPECT_EQ(w.ymax_r, float(f.j_00 + f.nj_00 - 1) * 90.0f);
    EXPECT_LE(w.xmin_r, std::max(0.0f, gx1));
    EXPECT_GE(w.xmax_r, std::min(land.x_scn_mx, gx2) - 90.0f);
    EXPECT_LE(w.ymin_r, std::max(0.0f, gy1));
    EXPECT_GE(w.ymax_r, std::min(land.y_scn_mx, gy2) - 90.0f);
    EXPECT_LE(f.i_00 + f.ni_00 - 1, c.lng);
    EXPECT_LE(f.j_00 + f.nj_00 - 1, c.larg);
    EXPECT_GE(w.nx_rect, 2);
    EXPECT_GE(w.ny_rect, 2);
    // Every fix's rectangle is one of interest.
    for (const Fix& fx : c.fixes)
        EXPECT_TRUE(w.qrect(int32_t((fx.x - w.xmin_r) / w.dx_rect) + 1, int32_t((fx.y - w.ymin_r) / w.dy_rect) + 1));
    // The grid: the generator's heights of the window's cells, and the queries answer from it.
    ASSERT_TRUE(land.grid().allocated());
    ASSERT_EQ(land.zp->extent(1), f.ni_00);
    ASSERT_EQ(land.zp->extent(2), f.nj_00);
    int32_t wrong = 0;
    for (int32_t jj = 1; jj <= f.nj_00; ++jj)
        for (int32_t ii = 1; ii <= f.ni_00; ++ii) wrong += (*land.zp)(ii, jj) != float(c.z(f.i_00 + ii - 1, f.j_00 + jj - 1));
    EXPECT_EQ(wrong, 0);
    const int32_t i = f.i_00 + f.ni_00 / 2, j = f.j_00 + f.nj_00 / 3;
    EXPECT_NEAR(z_ground_p((float(i) - 0.5f) * 90.0f, (float(j) - 0.5f) * 90.0f, land.grid()), float(c.z(i, j)), 1e-2f);
}

TEST_F(LandscapeValue, TwoLandscapesKeepTheirOwnFrameBoxAndGrid) {
    const Case a{path("a.trn"), 500, 400, z_a, {{20000, 15000, 400}, {26000, 19000, 700}, {23000, 17000, 550}}};
    const Case b{path("b.trn"), 300, 250, z_b, {{8000, 9000, 300}, {12000, 7000, 250}}};
    for (const Case* c : {&a, &b}) {
        rg_fixture::TrnGrid s;
        s.lng = c->lng;
        s.larg = c->larg;
        s.z = c->z;
        rg_fixture::write_trn(c->file, s);
    }
    fly(a.fixes, a.file);
    const Landscape land_a = load(nullptr);
    expect_landscape(land_a, a);
    fly(b.fixes, b.file);
    const Landscape land_b = load(nullptr);
    expect_landscape(land_b, b);
    // The first landscape is as it was loaded, the second load notwithstanding.
    expect_landscape(land_a, a);
    EXPECT_NE(land_a.frame.ni_00, land_b.frame.ni_00);
    // The records hold the last load's terrain and window, and its very grid (one grid, no copy).
    EXPECT_EQ(trn001.i_00, land_b.frame.i_00);
    EXPECT_EQ(trn001.ni_00, land_b.frame.ni_00);
    EXPECT_EQ(trn001.xmin, land_b.box.xmin);
    EXPECT_EQ(trn001.xmax_r, land_b.window.xmax_r);
    EXPECT_EQ(trn002.nx_rect, land_b.window.nx_rect);
    const FArray<float, 2>& record_grid = altitude.zp;
    EXPECT_EQ(&record_grid, land_b.zp.get());
    EXPECT_NE(land_a.zp.get(), land_b.zp.get());
    // The records' landscape is the last load's.
    const Landscape in_force = landscape_in_force();
    EXPECT_EQ(in_force.zp.get(), land_b.zp.get());
    EXPECT_EQ(in_force.trnfile, b.file);
    // A grid the records start afresh leaves the landscapes' grids as they were.
    altitude.zp.deallocate();
    expect_landscape(land_a, a);
    expect_landscape(land_b, b);
}

// What a run keeps gives, for a second flight on the same terrain, the grid a load keeping nothing
// gives; another run keeps its own (its first load reads the file).
TEST_F(LandscapeValue, KeptGridsAreThoseOfAFreshLoad) {
    struct Kind {
        const char* name;
        const char* kept_text;
    };
    for (const Kind k : {Kind{"land.trn", "Terrain kept in memory"}, Kind{"land.DEM", "Grid kept in memory"}}) {
        SCOPED_TRACE(k.name);
        const std::string file = path(k.name);
        std::vector<Fix> first, second;
        if (std::string(k.name).ends_with(".trn")) {
            rg_fixture::TrnGrid s;
            s.lng = 600;
            s.larg = 500;
            s.z = z_a;
            rg_fixture::write_trn(file, s);
            first = {{15000, 12000, 300}, {17000, 14000, 300}};
            second = {{35000, 30000, 500}, {37000, 31000, 450}};
        } else {
            rg_fixture::write_dem(file, rg_fixture::half_degree_dem(z_b));
            float rxm = 0, rym = 0;
            ASSERT_EQ(utm_init(file, rxm, rym), 1);
            first = {{rxm * 0.3f, rym * 0.3f, 200}, {rxm * 0.35f, rym * 0.3f, 200}};
            second = {{rxm * 0.6f, rym * 0.6f, 300}, {rxm * 0.65f, rym * 0.62f, 250}};
        }
        age(file);
        TerrainCache run, other;
        std::string said;
        fly(first, file);
        load(&run, &said);
        EXPECT_EQ(said.find(k.kept_text), std::string::npos) << said;
        fly(second, file);
        const Landscape kept = load(&run, &said);
        EXPECT_NE(said.find(k.kept_text), std::string::npos) << said;
        const Landscape fresh = load(nullptr, &said);
        EXPECT_EQ(said.find(k.kept_text), std::string::npos) << said;
        const Landscape own = load(&other, &said);
        EXPECT_EQ(said.find(k.kept_text), std::string::npos) << said;
        for (const Landscape* l : {&fresh, &own}) {
            EXPECT_EQ(l->frame.i_00, kept.frame.i_00);
            EXPECT_EQ(l->frame.j_00, kept.frame.j_00);
            ASSERT_EQ(l->zp->size(), kept.zp->size());
            EXPECT_EQ(std::memcmp(l->zp->data(), kept.zp->data(), kept.zp->size() * sizeof(float)), 0);
        }
        // The grid is the generator's (resampled for the .DEM: heights within its range).
        const float z1 = (*kept.zp)(kept.frame.ni_00 / 2, kept.frame.nj_00 / 2);
        if (std::string(k.name).ends_with(".trn"))
            EXPECT_EQ(z1, float(z_a(kept.frame.i_00 + kept.frame.ni_00 / 2 - 1, kept.frame.j_00 + kept.frame.nj_00 / 2 - 1)));
        else
            EXPECT_TRUE(z1 >= 100.0f && z1 < 2100.0f) << z1;
    }
}

// Sentinels in every record a terrain load made before (terrain file, terrain and window, rectangles,
// airspace window, grid, working glide ratio, the ASCII-grid flag), told apart from anything a load
// makes.
void put_sentinels() {
    trn00c.trnfile = "not-the-terrain.trn";
    trn001 = trn001_t{};
    trn001.x_scn_mx = 12345.0f;
    trn001.i_00 = 77;
    trn001.ni_00 = 3;
    trn001.latmin = -99.0f;
    trn002 = trn002_t{};
    trn002.nx_rect = 33;
    trn002.qrect(50, 50) = true;
    trn002.altmax = 4321.0f;
    as0002.as_xmin = as0002.as_ymin = -7.0f;
    as0002.as_xmax = as0002.as_ymax = 7.0f;
    ASSERT_TRUE(altitude.zp.allocate({1, 3}, {1, 3}));
    altitude.zp.fill(4242.0f);
    ASSERT_TRUE(altitude.zp_mx5.allocate({1, 2}, {1, 2}));
    loca00.fcalc = 7.5f;
    rguard00.qasc = true;
}

// The records are still the sentinels, to the bit.
void expect_sentinels(const std::string& what) {
    SCOPED_TRACE(what);
    trn001_t t{};
    t.x_scn_mx = 12345.0f;
    t.i_00 = 77;
    t.ni_00 = 3;
    t.latmin = -99.0f;
    EXPECT_EQ(std::memcmp(&trn001, &t, sizeof t), 0);
    EXPECT_EQ(trn00c.trnfile, "not-the-terrain.trn");
    EXPECT_EQ(trn002.nx_rect, 33);
    EXPECT_EQ(trn002.altmax, 4321.0f);
    EXPECT_EQ(std::count(trn002.qrect.v.begin(), trn002.qrect.v.end(), true), 1);
    EXPECT_TRUE(trn002.qrect(50, 50));
    EXPECT_EQ(as0002.as_xmin, -7.0f);
    EXPECT_EQ(as0002.as_xmax, 7.0f);
    EXPECT_EQ(as0002.as_ymin, -7.0f);
    EXPECT_EQ(as0002.as_ymax, 7.0f);
    ASSERT_EQ(altitude.zp.size(), 9u);
    EXPECT_EQ(std::count(altitude.zp.data(), altitude.zp.data() + 9, 4242.0f), 9);
    EXPECT_EQ(altitude.zp_mx5.size(), 4u);
    EXPECT_EQ(loca00.fcalc, 7.5f);
    EXPECT_TRUE(rguard00.qasc);
}

// A run's terrain load (given the file and the run's cache) writes none of those records; what it made
// is the landscape and the window in the records' form, equal to what the load of a terrain run leaves
// in the records; the working glide ratio is the settings' (Working_L/D, no polar asked); the airspace
// window holds the fixes when the flight stays on the terrain, and is left alone when it leaves it.
TEST_F(LandscapeValue, RunLoadWritesNoRecordItsWindowIsTheRecordsForm) {
    struct Load {
        const char* name;
        std::vector<Fix> fixes;  // in fractions of the terrain's extent (x, y) and metres (z)
        int32_t result;
    };
    const std::string trn = path("v.trn"), dem = path("v.DEM");
    rg_fixture::TrnGrid g;
    g.lng = 400;
    g.larg = 300;
    g.z = z_a;
    rg_fixture::write_trn(trn, g);
    rg_fixture::write_dem(dem, rg_fixture::half_degree_dem(z_b));
    const Load loads[] = {
        {"v.trn", {{0.4f, 0.5f, 300}, {0.5f, 0.45f, 500}}, 1},
        {"v.DEM", {{0.3f, 0.3f, 200}, {0.36f, 0.32f, 250}}, 1},
        {"v.trn", {{0.05f, 0.5f, 300}, {1.3f, 0.5f, 300}}, 0},  // leaves the terrain to the east
    };
    for (const Load& l : loads) {
        const std::string file = path(l.name);
        SCOPED_TRACE(file + " result " + std::to_string(l.result));
        float rxm = 0, rym = 0;
        ASSERT_EQ(utm_init(file, rxm, rym), 1);
        std::vector<Fix> fixes;
        for (const Fix& f : l.fixes) fixes.push_back({f.x * rxm, f.y * rym, f.z});
        fly(fixes, file);
        put_sentinels();
        TerrainCache run;
        testing::internal::CaptureStdout();
        const TerrainLoad value = geogra_flight(rg_test::flight(), file, run, {});
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_EQ(value.result, l.result) << said;
        expect_sentinels("after the run's load");
        const WindowRecords& v = value.records;
        EXPECT_EQ(v.fcalc, kRatio);
        EXPECT_EQ(value.glide.fcalc, kRatio);
        EXPECT_EQ(v.airspace_window_set, l.result == 1);
        if (l.result == 1) {
            EXPECT_EQ(value.landscape.trnfile, file);
            EXPECT_EQ(value.landscape.zp.get(), v.grid.get());  // one grid, no copy
            for (const Fix& f : fixes) {
                EXPECT_LE(v.airspace_window.as_xmin, f.x);
                EXPECT_GE(v.airspace_window.as_xmax, f.x);
                EXPECT_LE(v.airspace_window.as_ymin, f.y);
                EXPECT_GE(v.airspace_window.as_ymax, f.y);
            }
        }

        // The terrain run's load of the same file puts its window in the records: the value's.
        trn00c.trnfile = file;
        testing::internal::CaptureStdout();
        const int32_t records_result = geogra_flight(rg_test::flight()).result;
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(records_result, l.result);
        EXPECT_EQ(std::memcmp(&trn001, &v.terrain, sizeof v.terrain), 0);
        EXPECT_EQ(trn002.nx_rect, v.rects.nx_rect);
        EXPECT_EQ(trn002.ny_rect, v.rects.ny_rect);
        EXPECT_EQ(trn002.dx_rect, v.rects.dx_rect);
        EXPECT_EQ(trn002.dy_rect, v.rects.dy_rect);
        EXPECT_TRUE(trn002.qrect.v == v.rects.qrect.v);
        EXPECT_EQ(loca00.fcalc, kRatio);
        EXPECT_FALSE(altitude.zp_mx5.allocated());
        if (l.result == 1) {
            EXPECT_EQ(as0002.as_xmin, v.airspace_window.as_xmin);
            EXPECT_EQ(as0002.as_xmax, v.airspace_window.as_xmax);
            EXPECT_EQ(as0002.as_ymin, v.airspace_window.as_ymin);
            EXPECT_EQ(as0002.as_ymax, v.airspace_window.as_ymax);
            ASSERT_EQ(altitude.zp.size(), v.grid->size());
            EXPECT_EQ(std::memcmp(altitude.zp.data(), v.grid->data(), v.grid->size() * sizeof(float)), 0);
        } else {
            EXPECT_EQ(as0002.as_xmin, -7.0f);  // a flight that leaves: the airspace window as it was
            EXPECT_EQ(as0002.as_xmax, 7.0f);
        }
    }
}

}  // namespace
