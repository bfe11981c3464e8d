// The terrain loader keeps the last elevation grid it read: the same file (path, size, modification
// time) is not read again, a changed one is; a grid modified just before it was read is never kept.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "terrain/read_trn.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/geogra.hpp"
#include "terrain/terrain_test_env.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

class GridCache : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        verdbg00.qdis_wrn = true;
        rguard02.qgenmap = true;  // the whole terrain, no flight needed
    }
    void TearDown() override {
        altitude.zp.deallocate();
    }
    // A 60 x 60 grid of one height; the file dated `age` ago.
    void write(int height, std::chrono::seconds age, const std::string& name = "grid.asc") {
        name_ = name;
        rg_fixture::AscGrid a;
        a.ncols = 60;
        a.nrows = 60;
        a.cellsize = 1.0 / 60.0;
        a.z = [height](int32_t, int32_t) { return std::to_string(height); };
        rg_fixture::write_asc(file(), a);
        fs::last_write_time(file(), fs::file_time_type::clock::now() - age);
    }
    // Loads the grid; the height at the middle of the terrain.
    float load() {
        float rxm = 0, rym = 0;
        EXPECT_EQ(utm_init(file().string(), rxm, rym), 1);
        trn00c.trnfile = file().string();
        const TerrainLoad l = geogra_flight(rg_test::flight(), trn00c.trnfile, kept, {});
        EXPECT_EQ(l.result, 1);
        if (l.result != 1) return -1.0f;
        const Landscape& land = l.landscape;
        return (*land.zp)(land.frame.ni_00 / 2, land.frame.nj_00 / 2);
    }
    fs::path file() const { return dir.path() / name_; }

    QuietRun quiet;
    rg_test::TempDir dir;
    TerrainCache kept;  // what the run keeps from one load to the next
    std::string name_ = "grid.asc";
};

TEST_F(GridCache, SameFileIsNotReadAgainAChangedOneIs) {
    using std::chrono::hours;
    write(100, hours(1));
    EXPECT_FLOAT_EQ(load(), 100.0f);
    const fs::file_time_type stamp = fs::last_write_time(file());
    // Other heights, same size, same time stamp: the kept grid is used (the file is not read).
    write(200, hours(1));
    fs::last_write_time(file(), stamp);
    EXPECT_FLOAT_EQ(load(), 100.0f);
    // A newer time stamp: read again.
    fs::last_write_time(file(), stamp + std::chrono::seconds(1));
    EXPECT_FLOAT_EQ(load(), 200.0f);
    // Another size (a longer height text): read again, whatever the time stamp.
    write(1000, hours(1));
    fs::last_write_time(file(), stamp + std::chrono::seconds(1));
    EXPECT_FLOAT_EQ(load(), 1000.0f);
}

TEST_F(GridCache, GridWrittenJustBeforeItIsReadIsNotKept) {
    write(300, std::chrono::seconds(0));
    EXPECT_FLOAT_EQ(load(), 300.0f);
    const fs::file_time_type stamp = fs::last_write_time(file());
    // Rewritten within the same tick of the file system's clock: the same size and time stamp, and
    // yet read again.
    write(400, std::chrono::seconds(0));
    fs::last_write_time(file(), stamp);
    EXPECT_FLOAT_EQ(load(), 400.0f);
}

TEST_F(GridCache, AnotherFileOfTheSameShapeIsReadAgain) {
    write(100, std::chrono::hours(1), "first.asc");
    EXPECT_FLOAT_EQ(load(), 100.0f);
    const fs::file_time_type stamp = fs::last_write_time(file());
    write(500, std::chrono::hours(1), "second.asc");
    fs::last_write_time(file(), stamp);
    EXPECT_FLOAT_EQ(load(), 500.0f);
    // The first again: still kept? No: only the last grid read is kept.
    write(100, std::chrono::hours(1), "first.asc");
    fs::last_write_time(file(), stamp);
    EXPECT_FLOAT_EQ(load(), 100.0f);
}

}  // namespace
