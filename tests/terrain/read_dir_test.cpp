// The terrain catalogue: scan order, the landscape rule, linked landscapes, case rules, names with
// shell characters, refusals, rebuilding, and the candidate bound.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"
#include "terrain/read_dir.hpp"

namespace fs = std::filesystem;

namespace {

class ReadDirTest : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    QuietRun quiet;

    static void trn(const fs::path& p, float orig_e = 560000.0f) {
        fs::create_directories(p.parent_path());
        rg_fixture::TrnGrid s;
        s.orig_e = orig_e;
        rg_fixture::write_trn(p, s);
    }
    static void asc(const fs::path& p, double lon = 9.0) {
        fs::create_directories(p.parent_path());
        rg_fixture::AscGrid a;
        a.ncols = a.nrows = 4;
        a.cellsize = 0.25;
        a.xllcorner = lon;
        rg_fixture::write_asc(p, a);
    }
    static void dem(const fs::path& p) {
        fs::create_directories(p.parent_path());
        rg_fixture::DemGrid d;
        d.lng = d.larg = 4;
        d.dlatlon = 0.25;
        rg_fixture::write_dem(p, d);
    }
    static std::vector<std::string> catalogue() {
        std::vector<std::string> r;
        for (int32_t k = 1; k <= rguard00.nb_trn; ++k) r.push_back(rangeguard_mod.trn_list(k));
        return r;
    }
    std::string rel(const std::string& p) const { return fs::path(p).lexically_relative(dir.path()).generic_string(); }
    std::vector<std::string> rel_catalogue() const {
        std::vector<std::string> r;
        for (const std::string& p : catalogue()) r.push_back(rel(p));
        return r;
    }

    rg_test::TempDir dir;
};

TEST_F(ReadDirTest, ScanOrderAndTheLandscapeRule) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    const fs::path c2 = dir / "wine" / "drive_c" / "Condor2";
    trn(c2 / "Landscapes" / "Alps" / "Alps.trn");
    trn(c2 / "Landscapes" / "AA3" / "AA3.trn");
    fs::create_directories(c2 / "Landscapes" / "Broken");  // no terrain: not a landscape
    trn(c2 / "Landscapes" / "Lake & Co 'x' \"q\"" / "Lake & Co 'x' \"q\".trn");
    trn(dir / "store" / "Linked" / "Linked.trn");
    rg_test::make_symlink(dir / "store" / "Linked", c2 / "Landscapes" / "Linked", true);
    rg_test::make_symlink(dir / "store" / "Nowhere", c2 / "Landscapes" / "Gone", true);
    trn(c2 / "Landscapes" / "stray.trn");  // a file, not a landscape folder
    // Generation 3 with another case of the folder names (a Wine prefix on Linux).
    const fs::path c3 = dir / "wine" / "drive_c" / "CONDOR3";
    trn(c3 / "landscapes" / "Slovenia3" / "slovenia3.trn");

    const fs::path app = dir / "Rangeguard app";
    trn(app / "a.trn");
    trn(app / "b.TRN");  // other case of the extension: taken as well
    asc(app / "c.asc");
    asc(app / "d.ASC");
    dem(app / "e.DEM");
    dem(app / "f.dem");
    trn(app / "Maps" / "m.trn");
    rg_test::write_file(app / "Maps" / "bad.asc", "not a grid\n");
    asc(app / "Maps" / "n.asc", 9.5);
    dem(app / "Maps" / "o.DEM");
    dem(dir / "lk8000" / "DEMO.DEM");

    inst00.instpath2 = c2.string();
    inst00.instpath3 = c3.string() + "/";
    inst00.qc2 = inst00.qc3 = true;
    cmndta000.app_path = app.string() + "/";
    rguard01.lk8000_map_path = (dir / "lk8000").string();
    get_trn_list();

    const std::vector<std::string> expected = {
        "wine/drive_c/Condor2/Landscapes/AA3/AA3.trn",
        "wine/drive_c/Condor2/Landscapes/Alps/Alps.trn",
        "wine/drive_c/Condor2/Landscapes/Lake & Co 'x' \"q\"/Lake & Co 'x' \"q\".trn",
        "wine/drive_c/Condor2/Landscapes/Linked/Linked.trn",
        "wine/drive_c/CONDOR3/landscapes/Slovenia3/slovenia3.trn",
        "Rangeguard app/a.trn",
        "Rangeguard app/b.TRN",
        "Rangeguard app/Maps/m.trn",
        "Rangeguard app/c.asc",
        "Rangeguard app/d.ASC",
        "Rangeguard app/e.DEM",
        "Rangeguard app/f.dem",
        "Rangeguard app/Maps/n.asc",
        "Rangeguard app/Maps/o.DEM",
        "lk8000/DEMO.DEM",
    };
    EXPECT_EQ(rel_catalogue(), expected);
    ASSERT_EQ(rguard00.nb_trn, 15);
    // Boxes: longitude min, latitude min, longitude max, latitude max.
    EXPECT_FLOAT_EQ(rangeguard_mod.trn_coord(1, 13), 9.5f);
    EXPECT_FLOAT_EQ(rangeguard_mod.trn_coord(2, 13), 45.0f);
    EXPECT_FLOAT_EQ(rangeguard_mod.trn_coord(3, 13), 10.5f);
    EXPECT_FLOAT_EQ(rangeguard_mod.trn_coord(4, 13), 46.0f);
    EXPECT_LT(rangeguard_mod.trn_coord(1, 1), rangeguard_mod.trn_coord(3, 1));
    EXPECT_LT(rangeguard_mod.trn_coord(2, 1), rangeguard_mod.trn_coord(4, 1));
    EXPECT_FALSE(utm001.initialized);  // the boxes were taken in each terrain's frame, none put in force
}

TEST_F(ReadDirTest, FoldersWithoutTheSimulatorsNameAreScannedForFiles) {
    // An install folder whose path does not name the simulator contributes its Landscapes folder's
    // own .trn files, not its subfolders.
    const fs::path inst = dir / "Games" / "Glider";
    trn(inst / "Landscapes" / "AA3" / "AA3.trn");
    trn(inst / "Landscapes" / "loose.trn");
    inst00.instpath2 = inst.string();
    inst00.qc2 = true;
    cmndta000.app_path = (dir / "none").string() + "/";
    get_trn_list();
    EXPECT_EQ(rel_catalogue(), std::vector<std::string>{"Games/Glider/Landscapes/loose.trn"});
}

TEST_F(ReadDirTest, ProgramFolderInsideTheSimulatorsFolderIsScannedForLandscapes) {
    const fs::path app = dir / "Condor3" / "Rangeguard";
    trn(app / "x.trn");
    trn(app / "Sub" / "Sub.trn");
    asc(app / "Maps" / "n.asc");
    cmndta000.app_path = app.string() + "/";
    get_trn_list();
    EXPECT_EQ(rel_catalogue(), std::vector<std::string>{"Condor3/Rangeguard/Sub/Sub.trn"});
}

TEST_F(ReadDirTest, NothingFoundGivesAnEmptyCatalogue) {
    cmndta000.app_path = (dir / "missing").string() + "/";
    inst00.qc2 = true;
    inst00.instpath2 = (dir / "Condor2").string();  // no such folder
    rguard01.lk8000_map_path = "";
    get_trn_list();
    EXPECT_EQ(rguard00.nb_trn, 0);
    EXPECT_TRUE(rangeguard_mod.trn_list.allocated());
}

TEST_F(ReadDirTest, RebuildReplacesTheCatalogue) {
    const fs::path app = dir / "app";
    asc(app / "Maps" / "a.asc");
    cmndta000.app_path = app.string() + "/";
    get_trn_list();
    ASSERT_EQ(rguard00.nb_trn, 1);
    trn(app / "Maps" / "a much longer name of a new terrain.trn");
    get_trn_list();
    EXPECT_EQ(rel_catalogue(), (std::vector<std::string>{"app/Maps/a much longer name of a new terrain.trn", "app/Maps/a.asc"}));
}

TEST_F(ReadDirTest, CandidatesBeyondTheBoundAreLeftOut) {
    const fs::path maps = dir / "app" / "Maps";
    fs::create_directories(maps);
    rg_fixture::AscGrid a;
    a.ncols = a.nrows = 2;
    a.cellsize = 0.5;
    for (int k = 0; k < max_trn_candidates + 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "g%04d.asc", k);
        rg_fixture::write_asc(maps / name, a);
    }
    cmndta000.app_path = (dir / "app").string() + "/";
    get_trn_list();
    EXPECT_EQ(rguard00.nb_trn, max_trn_candidates);
    EXPECT_EQ(rel(rangeguard_mod.trn_list(max_trn_candidates)), "app/Maps/g0511.asc");
}

// A terrain of one's own region dropped into Maps is found whatever the case of its extension, as
// tools on Windows write it.
TEST_F(ReadDirTest, ExtensionsWithoutRegardToCase) {
    const fs::path maps = dir / "app" / "Maps";
    struct Case {
        const char* name;
        bool grid_asc;  // an ESRI ASCII grid, else a binary .DEM
    } const cases[] = {{"como.ASC", true}, {"lugano.asc", true}, {"x.dem", false}, {"y.DEM", false}};
    for (const Case& c : cases) {
        if (c.grid_asc) asc(maps / c.name);
        else dem(maps / c.name);
    }
    rg_test::write_file(maps / "notes.ascii", "not a terrain\n");
    rg_test::write_file(maps / "x.dem.txt", "not a terrain\n");
    cmndta000.app_path = (dir / "app").string() + "/";
    get_trn_list();
    EXPECT_EQ(rel_catalogue(), (std::vector<std::string>{"app/Maps/como.ASC", "app/Maps/lugano.asc", "app/Maps/x.dem",
                                                         "app/Maps/y.DEM"}));
    // Each read for its box.
    for (int32_t k = 1; k <= rguard00.nb_trn; ++k) {
        EXPECT_FLOAT_EQ(rangeguard_mod.trn_coord(2, k), 45.0f) << k;
        EXPECT_FLOAT_EQ(rangeguard_mod.trn_coord(4, k), 46.0f) << k;
    }
}

TEST_F(ReadDirTest, LandscapeTestAndListingFileNames) {
    trn(dir / "L" / "Hills" / "Hills.trn");
    EXPECT_TRUE(is_landscape((dir / "L").string(), "Hills"));
    EXPECT_TRUE(is_landscape("", (dir / "L" / "Hills" / "Hills.trn").string()));
    EXPECT_FALSE(is_landscape((dir / "L").string(), "Plains"));
    // A landscape whose terrain file has the upper-case extension (as many Windows tools write it).
    trn(dir / "L" / "Upper" / "Upper.TRN");
    EXPECT_TRUE(is_landscape("", (dir / "L" / "Upper" / "Upper.TRN").string()));
    const fs::path c3 = dir / "wine" / "drive_c" / "Condor3";
    trn(c3 / "Landscapes" / "Upper" / "UPPER.TRN");
    inst00.instpath3 = c3.string();
    inst00.qc3 = true;
    get_trn_list();
    ASSERT_EQ(rguard00.nb_trn, 1);
    EXPECT_EQ(rel(rangeguard_mod.trn_list(1)), "wine/drive_c/Condor3/Landscapes/Upper/UPPER.TRN");
    std::string name = "C:\\Sim 2\\Maps____.asc   ";
    cleanup_filename(name);
    EXPECT_EQ(name, "C__Sim_2_Maps____.asc   ");
}

}  // namespace
