// A terrain's frame as a value: computed from the terrain file's header without the frame records,
// on two threads at once for terrains of other zones and hemispheres, each the frame the terrain
// sets up when it is loaded alone.
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

class TerrainFrameTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    QuietRun quiet;
    rg_test::TempDir dir;

    // Terrains over several zones and both hemispheres: .trn headers and .DEM grids, from a generator.
    std::vector<std::string> terrains() {
        std::vector<std::string> files;
        for (int k = 0; k < 6; ++k) {
            rg_fixture::TrnGrid t;
            t.lng = 40 + 7 * k;
            t.larg = 30 + 5 * k;
            t.rew = k % 2 ? -90.0f : 90.0f;
            t.orig_e = 400000.0f + 37000.0f * float(k);
            t.orig_n = k % 2 ? 6100000.0f - 50000.0f * float(k) : 4800000.0f + 60000.0f * float(k);
            t.zone = int8_t(10 + 9 * k);
            t.zlat = k % 2 ? 'S' : 'N';
            const std::string name = (dir / ("t" + std::to_string(k) + ".trn")).string();
            rg_fixture::write_trn(name, t);
            files.push_back(name);
        }
        for (int k = 0; k < 6; ++k) {
            rg_fixture::DemGrid d;
            const double lat0 = k % 2 ? -38.0 + 2.5 * k : 41.0 + 1.5 * k;
            const double lon0 = -120.0 + 47.0 * k;
            d.dlatlon = 1.0 / 120.0;
            d.larg = 60 + 12 * k;
            d.lng = 72 + 6 * k;
            d.latmin = lat0;
            d.latmax = lat0 + d.dlatlon * d.larg;
            d.lonmin = lon0;
            d.lonmax = lon0 + d.dlatlon * d.lng;
            const std::string name = (dir / ("g" + std::to_string(k) + ".DEM")).string();
            rg_fixture::write_dem(name, d);
            files.push_back(name);
        }
        return files;
    }
};

// The frame records as a value, field by field (the hemisphere letter as the records write it).
struct RecordFrame {
    double orig_e, orig_n, n0, rlon0, raddeg, degrad, xmax, ymax;
    float ori;
    int32_t nzon;
    std::string zlat;
    bool initialized;
};
RecordFrame records_now() {
    return {utm000.orig_e, utm000.orig_n, utm000.n0,  utm000.rlon0, utm000.raddeg, utm000.degrad,
            utm000.xmax,   utm000.ymax,   utm000.ori, utm000.nzon,  utm000.zlat,   utm001.initialized};
}
bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
// The value `f` is the frame `r` the records held, to the bit.
bool same_frame(const UtmFrame& f, const RecordFrame& r) {
    const Projection& p = f.projection;
    return p.initialized && r.initialized && same_bits(p.orig_e, r.orig_e) && same_bits(p.orig_n, r.orig_n) &&
           same_bits(p.n0, r.n0) && same_bits(p.rlon0, r.rlon0) && same_bits(p.raddeg, r.raddeg) &&
           same_bits(p.degrad, r.degrad) && same_bits(f.xmax, r.xmax) && same_bits(f.ymax, r.ymax) &&
           std::bit_cast<uint32_t>(f.ori) == std::bit_cast<uint32_t>(r.ori) && f.nzon == r.nzon &&
           std::string(1, f.zlat) == r.zlat;
}
bool same_records(const RecordFrame& a, const RecordFrame& b) {
    return same_bits(a.orig_e, b.orig_e) && same_bits(a.orig_n, b.orig_n) && same_bits(a.n0, b.n0) &&
           same_bits(a.rlon0, b.rlon0) && same_bits(a.xmax, b.xmax) && same_bits(a.ymax, b.ymax) &&
           a.nzon == b.nzon && a.zlat == b.zlat && a.initialized == b.initialized;
}

TEST_F(TerrainFrameTest, FramesComputedOnTwoThreadsAreEachTerrainsLoadedAlone) {
    const std::vector<std::string> files = terrains();
    // Each terrain's frame as its load sets it up, alone, on this thread, before.
    std::vector<RecordFrame> alone;
    for (const std::string& f : files) {
        utm_forget();
        float rxm = 0, rym = 0;
        ASSERT_EQ(utm_init(f, rxm, rym), 1) << f;
        alone.push_back(records_now());
        // Different terrains, different frames: a frame mixed up with another's would show.
        ASSERT_GT(alone.back().xmax, 0.0) << f;
    }
    ASSERT_NE(alone[0].nzon, alone[1].nzon);
    ASSERT_NE(alone[0].zlat, alone[1].zlat);
    // The records hold the frame of the first terrain; the frames computed now leave them so.
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(files[0], rxm, rym), 1);
    const RecordFrame before = records_now();
    // Two threads, each through all the terrains in its own order, several rounds.
    const auto work = [&files](bool backwards, std::vector<std::optional<UtmFrame>>& got) {
        for (int round = 0; round < 4; ++round)
            for (std::size_t i = 0; i < files.size(); ++i) {
                const std::size_t k = backwards ? files.size() - 1 - i : i;
                got[k] = terrain_frame(files[k]);
            }
    };
    std::vector<std::optional<UtmFrame>> got_a(files.size()), got_b(files.size());
    std::thread ta(work, false, std::ref(got_a));
    std::thread tb(work, true, std::ref(got_b));
    ta.join();
    tb.join();
    for (std::size_t k = 0; k < files.size(); ++k) {
        ASSERT_TRUE(got_a[k].has_value()) << files[k];
        ASSERT_TRUE(got_b[k].has_value()) << files[k];
        EXPECT_TRUE(same_frame(*got_a[k], alone[k])) << files[k];
        EXPECT_TRUE(same_frame(*got_b[k], alone[k])) << files[k];
        EXPECT_EQ(got_a[k]->source.name, files[k]);
    }
    EXPECT_TRUE(same_records(records_now(), before));
}

TEST_F(TerrainFrameTest, AFrameThatCannotBeSetUpIsNoneAndLeavesTheRecords) {
    const std::vector<std::string> files = terrains();
    float rxm = 0, rym = 0;
    ASSERT_EQ(utm_init(files[3], rxm, rym), 1);
    const RecordFrame before = records_now();
    rg_test::write_file(dir / "short.DEM", std::string(20, 'x'));
    const std::string refused[] = {(dir / "terrain.xyz").string(), (dir / "missing.trn").string(),
                                   (dir / "short.DEM").string()};
    for (const std::string& f : refused) EXPECT_FALSE(terrain_frame(f).has_value()) << f;
    EXPECT_TRUE(same_records(records_now(), before));
    // The frame set up by a load that fails is none (the records forget theirs).
    EXPECT_FALSE(utm_init_frame(refused[2]).has_value());
    EXPECT_FALSE(utm001.initialized);
}

}  // namespace
