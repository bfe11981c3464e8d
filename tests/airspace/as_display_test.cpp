// The airspace load of runs without a map window: the display arrays' owner, its zones in the store's
// records and as a value, and the zone names kept by the hooks.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tools/generators/airspace_frame.hpp"
#include "app/as_display.hpp"
#include "foundation/map_hooks.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

class AsDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        as_frame::frame_around(45.5, 6.0, 100000.0f);
        as_frame::window(0.0f, 200000.0f, 0.0f, 200000.0f);
        as0003.qshow_unreach_as = true;
        as0003.qshowas = as0003.qcheckas = true;
    }
    rg_test::TempDir dir;
    MapHooks hooks;  // the hooks of a run without a window: they keep the zone names
    AirspaceDisplay display;
};

TEST_F(AsDisplay, LoadsOnceAndKeepsTheNames) {
    QuietRun quiet;
    ScopedMapHooks in_place(&hooks);
    const std::string file = (dir / "air.txt").string();
    rg_test::write_file(file, "AC D\nAN First\nAL SFC\nAH FL65\nV X=45:30:00 N 006:00:00 E\nDC 2\n"
                              "AC R\nAN Second\nAL 1000 ft\nAH 3000 ft\nDC 1\n");
    as000c.aspfile = file;
    const std::shared_ptr<const Airspace> zones = display.load().airspace;
    ASSERT_TRUE(display.loaded());
    EXPECT_EQ(display.arrays().nbzon, 2);
    EXPECT_EQ(as0001.nb_zon, 2);
    EXPECT_EQ(airspace_mod.as_nm(0), "First (D) : SFC - FL65");
    EXPECT_EQ(airspace_mod.as_nm(1), "Second (R) : 1000 ft - 3000 ft");
    EXPECT_EQ(get_as_name(1), "Second (R) : 1000 ft - 3000 ft");
    // Display points are in the map frame: x from the terrain's west edge.
    EXPECT_FLOAT_EQ(display.arrays().pp(0, 0), trn001.x_scn_mx - airspace_mod.as_pp(0, 0));
    // The value holds what the records hold: the zones, their names and limits.
    ASSERT_NE(zones, nullptr);
    EXPECT_EQ(zones->nb_zon, 2);
    EXPECT_EQ(zones->as_nm(1), "Second (R) : 1000 ft - 3000 ft");
    EXPECT_EQ(zones->as_lim(6, 0), as0001.as_lim(6, 0));
    EXPECT_EQ(zones->as_pp(0, 0), airspace_mod.as_pp(0, 0));
    // Loaded: a second load reads nothing (the file may even be gone).
    std::filesystem::remove(file);
    EXPECT_EQ(display.load().airspace, zones);
    EXPECT_EQ(as0001.nb_zon, 2);
    EXPECT_TRUE(as0003.qcheckas);
}

// A file that cannot be read leaves airspace unchecked for the flight in hand, with the file and the
// reason noted for the reports; the settings' own switches stay as the pilot set them.
TEST_F(AsDisplay, AnUnreadableFileIsNotedAndTheSwitchesStay) {
    QuietRun quiet;
    as000c.aspfile = (dir / "missing.txt").string();
    AirspaceRead read = display.load().read;
    EXPECT_FALSE(display.loaded());
    EXPECT_TRUE(as0003.qcheckas);
    EXPECT_TRUE(as0003.qshowas);
    EXPECT_EQ(as0001.nb_zon, 0);
    EXPECT_TRUE(airspace_unchecked(read));
    EXPECT_EQ(read.file, (dir / "missing.txt").string());
    EXPECT_EQ(read.reason, "No such file or directory");
    // Checking switched off by the pilot: nothing is said to be missing.
    as0003.qcheckas = false;
    EXPECT_FALSE(airspace_unchecked(read));
    // A file whose zones all lie away from the flight was read: airspace was checked.
    as0003.qcheckas = true;
    const std::string far = (dir / "far.txt").string();
    rg_test::write_file(far, "AC D\nAN Far\nAL SFC\nAH FL65\nV X=10:00:00 N 100:00:00 E\nDC 2\n");
    as000c.aspfile = far;
    read = display.load().read;
    EXPECT_FALSE(display.loaded());
    EXPECT_FALSE(airspace_unchecked(read));
}

// A failed read counts for the file it read only: once the settings name another file (or none),
// airspace is no longer said to be unchecked because of it.
TEST_F(AsDisplay, AFailedReadCountsForTheFileItReadOnly) {
    QuietRun quiet;
    as000c.aspfile = (dir / "missing.txt").string();
    const AirspaceRead read = display.load().read;
    ASSERT_TRUE(read.failed);
    EXPECT_TRUE(airspace_unchecked(read));
    as000c.aspfile = (dir / "other.txt").string();
    EXPECT_FALSE(airspace_unchecked(read));
    as000c.aspfile.clear();
    EXPECT_FALSE(airspace_unchecked(read));
}

// The names grow with the zones of a read (no zone table of a fixed size): zone 5000 keeps its name.
TEST(MapHookNames, KeptPerZoneAndBounded) {
    MapHooks h;
    h.add_as_name(3, "Three", "T");
    h.add_as_name(3, "Three again", "T");
    h.add_as_name(-1, "no", "n");
    h.add_as_name(5000, "Five thousand", "n");
    h.add_as_name(7, std::string(400, 'x'), "x");
    EXPECT_EQ(h.get_as_name(3), "Three again");
    EXPECT_EQ(h.get_as_name(0), "");
    EXPECT_EQ(h.get_as_name(-1), "");
    EXPECT_EQ(h.get_as_name(5000), "Five thousand");
    EXPECT_EQ(h.get_as_name(5001), "");
    EXPECT_EQ(h.get_as_name(7).size(), 255u);
}

}  // namespace
