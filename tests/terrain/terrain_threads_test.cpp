// Two terrain loads of a run at once: each given its terrain file, its flight and its own cache, the
// load writes no record, so that two flights loaded side by side on two threads get, to the bit, the
// landscape and window each gets loaded alone, and the grid is the generator's. The same when both
// threads share the run's one cache, over .trn files and a latitude/longitude grid kept with its tiles. Built also into the
// ThreadSanitizer tree (tests/CMakeLists.txt, RANGEGUARD_TSAN), where a record written by both loads
// would end the test with a data race.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/logfile.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/geogra.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

int16_t z_a(int32_t i, int32_t j) { return int16_t((i * 7 + j * 13) % 3000 - 20); }
int16_t z_b(int32_t i, int32_t j) { return int16_t((i * 11 + j * 3) % 2000 + 100); }

// A generated terrain and a flight over its middle (landscape metres: 90 m cells from the south-east
// corner), and the generator of its heights.
struct Side {
    std::string file;
    int16_t (*z)(int32_t, int32_t);
    LoadedFlight flight;
};

LoadedFlight flight_over(const std::vector<std::array<float, 3>>& fixes) {
    LoadedFlight f;
    EXPECT_TRUE(f.ppsec.allocate({0, 4}, {1, int32_t(fixes.size())}));
    for (std::size_t k = 0; k < fixes.size(); ++k) {
        const int32_t c = int32_t(k) + 1;
        f.ppsec(0, c) = float(k) * 4.0f;
        f.ppsec(1, c) = fixes[k][0];
        f.ppsec(2, c) = fixes[k][1];
        f.ppsec(3, c) = fixes[k][2];
    }
    f.ntot = int32_t(fixes.size());
    f.file = "flight.igc";
    return f;
}

// What a load made that a second load of the same flight must make again, to the bit.
struct Made {
    int32_t result = 0;
    Landscape land;
    WindowRecords records;
    float fcalc = 0.0f;
};

Made load(const Side& s, TerrainCache& cache) {
    MessageBuffer told;
    const TellInto tell(told);
    TerrainLoad l = geogra_flight(s.flight, s.file, cache, {});
    return Made{l.result, std::move(l.landscape), std::move(l.records), l.glide.fcalc};
}

Made load(const Side& s) {
    TerrainCache own;  // each load its run's cache
    return load(s, own);
}

void expect_same(const Made& a, const Made& b) {
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(b.result, 1);
    EXPECT_EQ(a.land.trnfile, b.land.trnfile);
    EXPECT_EQ(std::memcmp(&a.land.frame, &b.land.frame, sizeof a.land.frame), 0);
    EXPECT_EQ(std::memcmp(&a.records.terrain, &b.records.terrain, sizeof a.records.terrain), 0);
    EXPECT_TRUE(a.records.rects.qrect.v == b.records.rects.qrect.v);
    EXPECT_EQ(a.records.rects.nx_rect, b.records.rects.nx_rect);
    EXPECT_EQ(a.records.airspace_window.as_xmin, b.records.airspace_window.as_xmin);
    EXPECT_EQ(a.records.airspace_window.as_ymax, b.records.airspace_window.as_ymax);
    EXPECT_EQ(a.fcalc, b.fcalc);
    ASSERT_EQ(a.land.zp->size(), b.land.zp->size());
    EXPECT_EQ(std::memcmp(a.land.zp->data(), b.land.zp->data(), a.land.zp->size() * sizeof(float)), 0);
}

// The grid holds the generator's heights of the window's cells, counted here cell by cell.
int32_t cells_not_generated(const Made& m, int16_t (*z)(int32_t, int32_t)) {
    const GridFrame& f = m.land.frame;
    int32_t wrong = 0;
    for (int32_t jj = 1; jj <= f.nj_00; ++jj)
        for (int32_t ii = 1; ii <= f.ni_00; ++ii)
            wrong += (*m.land.zp)(ii, jj) != float(z(f.i_00 + ii - 1, f.j_00 + jj - 1));
    return wrong;
}

// The two .trn terrains of the tests in `dir` (500 x 400 and 300 x 250 cells of z_a and z_b), each with
// a flight over its middle.
std::vector<Side> trn_sides(const std::filesystem::path& dir) {
    std::vector<Side> sides = {
        {(dir / "a.trn").string(), z_a, flight_over({{20000, 15000, 400}, {26000, 19000, 700}, {23000, 17000, 550}})},
        {(dir / "b.trn").string(), z_b, flight_over({{8000, 9000, 300}, {12000, 7000, 250}})},
    };
    const int32_t sizes[2][2] = {{500, 400}, {300, 250}};
    for (int k = 0; k < 2; ++k) {
        rg_fixture::TrnGrid g;
        g.lng = sizes[k][0];
        g.larg = sizes[k][1];
        g.z = sides[k].z;
        rg_fixture::write_trn(sides[k].file, g);
    }
    return sides;
}

TEST(TerrainLoadThreads, TwoFlightsLoadedAtOnceGetTheLoadsEachGetsAlone) {
    reset_shared_state();
    rguard02.qbatch = true;
    rguard00.num_threads = 1;
    loca00.fcalc_igc = 20.0f;
    QuietRun quiet;
    rg_test::TempDir dir;
    const std::vector<Side> sides = trn_sides(dir.path());
    // One at a time.
    const Made alone[2] = {load(sides[0]), load(sides[1])};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(alone[k].result, 1);
        EXPECT_EQ(alone[k].land.trnfile, sides[k].file);
        EXPECT_EQ(cells_not_generated(alone[k], sides[k].z), 0);
    }
    EXPECT_NE(alone[0].land.frame.ni_00, alone[1].land.frame.ni_00);
    // Side by side, again and again, both threads let go at once.
    constexpr int kRounds = 6;
    std::vector<Made> at_once[2];
    rg_test::Latch start(2);
    auto run = [&](int k) {
        start.arrive_and_wait();
        for (int r = 0; r < kRounds; ++r) at_once[k].push_back(load(sides[k]));
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(at_once[k].size(), std::size_t(kRounds));
        for (const Made& m : at_once[k]) {
            expect_same(m, alone[k]);
            EXPECT_EQ(cells_not_generated(m, sides[k].z), 0);
        }
    }
}

// A latitude/longitude grid, kept by a cache with the 90 m tiles its windows computed.
std::string asc_z(int32_t c, int32_t r) { return std::to_string((c * 17 + r * 5) % 1500 + 50); }

TEST(TerrainLoadThreads, TwoFlightsLoadedAtOnceThroughOneCacheGetTheLoadsEachGetsAlone) {
    reset_shared_state();
    rguard02.qbatch = true;
    rguard00.num_threads = 2;
    loca00.fcalc_igc = 20.0f;
    QuietRun quiet;
    rg_test::TempDir dir;
    std::vector<Side> sides = trn_sides(dir.path());
    sides.push_back({(dir.path() / "c.asc").string(), nullptr,
                     flight_over({{30000, 40000, 900}, {36000, 46000, 1200}, {33000, 43000, 1000}})});
    rg_fixture::AscGrid asc;
    asc.z = asc_z;
    rg_fixture::write_asc(sides[2].file, asc);
    // Files written an hour ago: a cache keeps what it reads of them.
    for (const Side& s : sides)
        std::filesystem::last_write_time(s.file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const Made alone[3] = {load(sides[0]), load(sides[1]), load(sides[2])};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(alone[k].result, 1) << k;
        EXPECT_EQ(alone[k].land.trnfile, sides[k].file);
        if (sides[k].z) {
            EXPECT_EQ(cells_not_generated(alone[k], sides[k].z), 0);
        }
    }
    // The two threads' turns through the files: the grid on both at once, and the other file between,
    // so that the one cache changes its file under the other thread's load.
    const std::vector<int> order[2] = {{2, 0, 2, 2, 0, 1, 2, 0}, {2, 1, 2, 0, 2, 1, 1, 2}};
    TerrainCache shared;  // the run's one cache
    std::vector<Made> at_once[2];
    rg_test::Latch start(2);
    auto run = [&](int t) {
        start.arrive_and_wait();
        for (int k : order[t]) at_once[t].push_back(load(sides[k], shared));
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(at_once[t].size(), order[t].size());
        for (std::size_t r = 0; r < order[t].size(); ++r) {
            SCOPED_TRACE("thread " + std::to_string(t) + ", load " + std::to_string(r));
            const int k = order[t][r];
            expect_same(at_once[t][r], alone[k]);
            if (sides[k].z) {
                EXPECT_EQ(cells_not_generated(at_once[t][r], sides[k].z), 0);
            }
        }
    }
    // After the threads, the cache still serves: a load of each file again is the one it got alone.
    for (int k = 0; k < 3; ++k) expect_same(load(sides[k], shared), alone[k]);
}

}  // namespace
