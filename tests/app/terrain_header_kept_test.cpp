// The header of the terrain a logger's flight is checked over, looked at before its terrain is loaded
// (why the file cannot serve, the box it covers), is read once while the file is unchanged and read
// again when the file changes: its size, its modification time, or its content rewritten within two
// seconds of the reading; what the reading told is told again when the kept finding serves.
#include "app/open_file.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/logfile.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// A .DEM over the box given (15" cells), flat.
rg_fixture::DemGrid dem_over(double lonmin, double latmin, int32_t cols, int32_t rows) {
    rg_fixture::DemGrid d;
    d.dlatlon = 1.0 / 240.0;
    d.lonmin = lonmin;
    d.latmin = latmin;
    d.lng = cols;
    d.larg = rows;
    d.lonmax = lonmin + d.dlatlon * cols;
    d.latmax = latmin + d.dlatlon * rows;
    d.z = [](int32_t c, int32_t r) { return int16_t(c + r); };
    return d;
}

// The texts a call tells (the log's and the console's), in order.
template <class Call>
std::vector<std::string> told_by(Call call) {
    MessageBuffer buffer;
    {
        const TellInto into(buffer);
        call();
    }
    std::vector<std::string> out;
    for (const ToldItem& t : buffer.items()) out.push_back(t.text);
    return out;
}

class TerrainHeaderKeptTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    void TearDown() override { reset_shared_state(); }
    rg_test::TempDir dir;
};

TEST_F(TerrainHeaderKeptTest, ReadAgainWhenTheFileChangesKeptWhileItDoesNot) {
    using Clock = fs::file_time_type::clock;
    const auto long_ago = Clock::now() - std::chrono::hours(3);
    const auto longer_ago = Clock::now() - std::chrono::hours(5);
    const rg_fixture::DemGrid first = dem_over(9.0, 45.0, 120, 96);
    // The same size as `first` (same cells), another box.
    const rg_fixture::DemGrid moved = dem_over(10.0, 46.0, 120, 96);
    // Another size and box.
    const rg_fixture::DemGrid larger = dem_over(8.0, 44.0, 240, 96);
    enum class Change { none, size, time, fresh_rewrite };
    struct Case {
        const char* what;
        Change change;
        bool read_again;  // the answer is that of the file as it is now
    } cases[] = {
        // Rewritten at the same size, its time put back: nothing tells the change, the kept answer
        // serves (the file is not read again).
        {"unchanged stamp", Change::none, false},
        {"size", Change::size, true},
        {"modification time", Change::time, true},
        // Written less than two seconds before it was read, then rewritten at the same size and
        // time: not kept, so the new content is read.
        {"content rewritten in the same tick", Change::fresh_rewrite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dem = dir / (std::string("t_") + std::to_string(int(c.change)) + ".DEM");
        rg_fixture::write_dem(dem, first);
        fs::file_time_type stamp = Clock::now();
        if (c.change != Change::fresh_rewrite) {
            fs::last_write_time(dem, long_ago);
            stamp = long_ago;
        } else {
            stamp = fs::last_write_time(dem);
        }
        TerrainHeaderKept kept;
        const std::string name = dem.string();
        EXPECT_EQ(terrain_problem_seen(name, kept), "");
        const TerrainBox before = terrain_box_seen(name, kept);
        ASSERT_EQ(before.status, 0);
        EXPECT_FLOAT_EQ(before.lon_min, 9.0f);
        EXPECT_FLOAT_EQ(before.lat_min, 45.0f);

        const rg_fixture::DemGrid* now = &moved;
        switch (c.change) {
            case Change::none:
            case Change::fresh_rewrite:
                rg_fixture::write_dem(dem, moved);
                fs::last_write_time(dem, stamp);
                break;
            case Change::size:
                rg_fixture::write_dem(dem, larger);
                fs::last_write_time(dem, stamp);
                now = &larger;
                break;
            case Change::time:
                rg_fixture::write_dem(dem, moved);
                fs::last_write_time(dem, longer_ago);
                break;
        }
        const rg_fixture::DemGrid& expected = c.read_again ? *now : first;
        EXPECT_EQ(terrain_problem_seen(name, kept), "");
        const TerrainBox after = terrain_box_seen(name, kept);
        ASSERT_EQ(after.status, 0);
        EXPECT_FLOAT_EQ(after.lon_min, float(expected.lonmin));
        EXPECT_FLOAT_EQ(after.lon_max, float(expected.lonmax));
        EXPECT_FLOAT_EQ(after.lat_min, float(expected.latmin));
        EXPECT_FLOAT_EQ(after.lat_max, float(expected.latmax));
    }
}

// A file whose header turns damaged is said so at once; the finding kept is what the reading told,
// told again; a file that cannot be read is never kept as one that can.
TEST_F(TerrainHeaderKeptTest, ADamagedHeaderIsSeenAndWhatTheReadingToldIsToldAgain) {
    const fs::path dem = dir / "area.DEM";
    rg_fixture::write_dem(dem, dem_over(9.0, 45.0, 120, 96));
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(3);
    fs::last_write_time(dem, long_ago);
    TerrainHeaderKept kept;
    const std::string name = dem.string();
    std::string problem = "unset";
    TerrainBox box;
    const std::vector<std::string> read = told_by([&] {
        problem = terrain_problem_seen(name, kept);
        box = terrain_box_seen(name, kept);
    });
    EXPECT_EQ(problem, "");
    ASSERT_EQ(box.status, 0);
    ASSERT_FALSE(read.empty());  // the box's lookup tells the cell size
    const std::vector<std::string> again = told_by([&] {
        problem = terrain_problem_seen(name, kept);
        box = terrain_box_seen(name, kept);
    });
    EXPECT_EQ(again, read);
    EXPECT_EQ(problem, "");

    // Cut inside its header (20 of its 48 bytes): damaged, whatever its time.
    {
        std::ofstream cut(dem, std::ios::binary | std::ios::trunc);
        cut << std::string(20, '\x01');
    }
    fs::last_write_time(dem, long_ago);
    EXPECT_NE(terrain_problem_seen(name, kept), "");
    EXPECT_NE(terrain_problem_seen(name, kept), "");
    // Gone: no finding of the file as it was serves.
    fs::remove(dem);
    EXPECT_NE(terrain_problem_seen(name, kept), "");
    EXPECT_NE(terrain_box_seen(name, kept).status, 0);
}

}  // namespace
