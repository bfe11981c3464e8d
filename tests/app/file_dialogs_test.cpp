// The map window's file choices (terrain, map image, CUP file, airspace file): dialogs answered by a
// script, the choices tested and stored in the settings records, the messages as the boxes show them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/load_services.hpp"
#include "app/map_file_dialogs.hpp"
#include "app/open_file.hpp"
#include "app/startup.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/units.hpp"
#include "mapwindow/map_window.hpp"
#include "settings/read_local.hpp"
#include "settings/write_local.hpp"
#include "shared/shared_state.hpp"
#include "fixtures/terrain_fixtures.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"
#include "tools/rgdemo/demo_landscape.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

// A 24-bit BMP of w x h pixels (rows bottom up, padded to 4 bytes).
void write_bmp(const fs::path& p, int w, int h) {
    // Rows are rounded up to a multiple of 4 bytes. For w = 13 the pixels take 39 bytes, (39 + 3)
    // / 4 is 10 in whole numbers, and the row is 40 bytes long. For w = 12 the 36 bytes need no
    // padding.
    const int row = (w * 3 + 3) / 4 * 4;
    // The 54 is the 14-byte file header plus the 40-byte information header, which stand before
    // the pixels. A 12 x 9 image has rows of 36 bytes, so data is 324 and size 378.
    const uint32_t data = uint32_t(row * h), size = 54 + data;
    std::string b(54, '\0');
    // Writes a 32-bit value low byte first, as the format wants, one byte at a time, so the result
    // does not depend on the byte order of the machine. The value 54 becomes the bytes 54, 0, 0,
    // 0.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[std::size_t(at + i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A positive height is what tells a BMP reader that the rows run from the bottom up.
    put32(22, uint32_t(h));
    // Planes and bits per pixel are 16-bit fields. Setting the low byte is enough, because the
    // string was filled with zeros and the high byte stays 0.
    b[26] = 1;   // planes
    b[28] = 24;  // bits per pixel
    put32(34, data);
    // The padding bytes get the same value as the pixels. What the tests measure is the size of
    // the image, so its content can be uniform.
    b += std::string(data, '\x80');
    rg_test::write_file(p, b);
}

// An ESRI ASCII grid of ncols x nrows cells.
void write_asc(const fs::path& p, int ncols, int nrows) {
    // The counts of columns and rows are what the map tests compare with an image's width and
    // height. The corner and the cell size are the same for each grid. The cells are all 100, well
    // away from the NODATA value, so the grid has no holes.
    std::string t = "ncols " + std::to_string(ncols) + "\nnrows " + std::to_string(nrows) +
                    "\nxllcorner 8.0\nyllcorner 45.0\ncellsize 0.01\nNODATA_value -9999\n";
    for (int j = 0; j < nrows; ++j) {
        for (int i = 0; i < ncols; ++i) t += "100 ";
        t += "\n";
    }
    rg_test::write_file(p, t);
}

// A heading row and two fields are enough for add_cup to accept the file. Latitude and longitude
// are degrees and minutes run together: 4530.000N is 45 degrees 30 minutes north.
const char* kCup =
    "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n"
    "\"Field A\",FA,DE,4530.000N,00830.000E,300.0m,3,090,500m,,\n"
    "\"Field B\",FB,DE,4540.000N,00840.000E,350.0m,2,180,600m,,\n";

// Each test writes its files below a temporary folder, queues the user's answers with
// quiet_.script, calls a routine, then reads two things back: the settings records that hold the
// choice and the dialog lines that were shown. The answers are used in the order queued, so a test
// must queue them in the order in which its calls open choosers.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The choices are stored in global records that outlive a test, so a file left by the test
        // before would change the starting folder and the counts of this one. The single fields
        // are set after both calls so that they hold over whatever those put there.
        reset_shared_state();
        set_startup_values();
        // The name is part of the expected dialog lines, as the start of chooser titles
        // ("Rangeguard: Add a cup file") and as the title of message boxes.
        cmndta000.app_name = "Rangeguard";
        verdbg00.qdis_wrn = false;
        loca00.nbcup = 0;
        fs::create_directories(dir());
    }
    fs::path dir() const { return tmp_.path() / "maps"; }
    // The dialog lines of the run so far.
    std::vector<std::string> dialogs() const { return quiet_.dialogs(); }
    // Joins the lines since the start of the test, not since the last call. A text found here may
    // come from an earlier step, so tests that need the line of one call take the count before it
    // and index from there.
    std::string all_dialogs() const {
        std::string s;
        for (const auto& d : dialogs()) s += d + "\n";
        return s;
    }

    rg_test::TempDir tmp_;
    QuietRun quiet_;
};

// ---- add_cup ------------------------------------------------------------------------------------------

TEST_F(FileDialogs, AddCupStoresANewFileAndStartsInTheLastFilesFolder) {
    const fs::path a = dir() / "a.cup", b = tmp_.path() / "b.cup";
    rg_test::write_file(a, kCup);
    rg_test::write_file(b, kCup);
    // No file yet: the dialog opens without a starting folder.
    quiet_.script("open " + a.string() + "\nopen " + b.string() + "\n");
    // A return of 1 means a file was stored. The table counts from 1, so with nbcup going from 0
    // to 1 the new name is in cupfile(1).
    EXPECT_EQ(add_cup(), 1);
    EXPECT_EQ(loca00.nbcup, 1);
    EXPECT_EQ(rguard01.cupfile(1), a.string());
    EXPECT_EQ(add_cup(), 1);
    EXPECT_EQ(loca00.nbcup, 2);
    EXPECT_EQ(rguard01.cupfile(2), b.string());
    const auto d = dialogs();
    ASSERT_EQ(d.size(), 2u) << all_dialogs();
    EXPECT_EQ(d[0], "DIALOG open | Rangeguard: Add a cup file |  [*.cup] | -> open " + a.string());
    // The second chooser starts in the folder of a.cup, the file stored last, although the file
    // picked in it lies one folder higher. The folder is shown with its closing slash.
    EXPECT_EQ(d[1], "DIALOG open | Rangeguard: Add a cup file | " + dir().string() + "/ [*.cup] | -> open " + b.string());
}

TEST_F(FileDialogs, AddCupRecognisesAStoredFileByItsPathNotByItsName) {
    const fs::path stored = dir() / "Alps.cup";
    rg_test::write_file(stored, kCup);
    fs::create_directories(tmp_.path() / "other");
    const fs::path same_name_elsewhere = tmp_.path() / "other" / "Alps.cup";
    // This needs a file system that tells upper from lower case. On one that does not, Alps.cup
    // and alps.cup would be one file and the row expecting an addition could not hold.
    const fs::path other_case = dir() / "alps.cup";
    const fs::path longer = dir() / "Alps.cup.cup";
    rg_test::write_file(same_name_elsewhere, kCup);
    rg_test::write_file(other_case, kCup);
    rg_test::write_file(longer, kCup);
    fs::create_symlink(stored, tmp_.path() / "link.cup");
    struct Case {
        std::string pick;
        bool added;
    } cases[] = {
        {stored.string(), false},
        {(dir() / "." / "Alps.cup").string(), false},
        {(dir() / ".." / "maps" / "Alps.cup").string(), false},
        {(tmp_.path() / "link.cup").string(), false},   // the same file through a link
        {same_name_elsewhere.string(), true},           // contains the stored name, another file
        {other_case.string(), true},                    // names differ in case: another file
        {longer.string(), true},                        // the stored name is part of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        // The table is put back to one stored file for each row, so a file added by one row is not
        // there to be recognised in the next.
        loca00.nbcup = 1;
        rguard01.cupfile(1) = stored.string();
        quiet_.script("open " + c.pick + "\n");
        // The dialog lines pile up over the rows. A refused pick adds two, the chooser at index
        // before and the warning at before + 1.
        const std::size_t before = dialogs().size();
        EXPECT_EQ(add_cup(), c.added ? 1 : 0);
        EXPECT_EQ(loca00.nbcup, c.added ? 2 : 1);
        const auto d = dialogs();
        if (!c.added) {
            ASSERT_EQ(d.size(), before + 2) << all_dialogs();
            // The chosen name followed directly by the text.
            EXPECT_EQ(d[before + 1], "DIALOG message ok warning | Rangeguard | " + c.pick + "File already stored | -> button 1");
        } else {
            EXPECT_EQ(rguard01.cupfile(2), c.pick);
        }
    }
}

TEST_F(FileDialogs, AddCupRefusesAnEleventhFileAndAFileThatIsNoCup) {
    loca00.nbcup = 10;
    // None of these ten files exists on disk. The limit is tested on the count, ahead of the
    // chooser, so the names are not needed as real files.
    for (int i = 1; i <= 10; ++i) rguard01.cupfile(i) = (dir() / ("f" + std::to_string(i) + ".cup")).string();
    EXPECT_EQ(add_cup(), 0);
    auto d = dialogs();
    ASSERT_EQ(d.size(), 1u);  // no dialog, only the warning
    EXPECT_EQ(d[0], "DIALOG message ok warning | Rangeguard | Maximum number of .cup files reached (10) | -> button 1");
    EXPECT_EQ(loca00.nbcup, 10);

    // Nine files: the dialog opens; a text that is no CUP file, and a picture, are refused.
    loca00.nbcup = 9;
    const fs::path notes = dir() / "notes.cup", picture = dir() / "picture.cup", good = dir() / "good.cup";
    rg_test::write_file(notes, "Shopping list\nbread, milk\n");
    write_bmp(picture, 4, 4);
    rg_test::write_file(good, kCup);
    quiet_.script("open " + notes.string() + "\nopen " + picture.string() + "\nopen " + good.string() + "\n");
    // A refused file ends the call with 0 and the chooser is not opened again, unlike new_map,
    // which asks until an image fits. The three queued answers therefore serve three separate
    // calls.
    EXPECT_EQ(add_cup(), 0);
    EXPECT_EQ(add_cup(), 0);
    EXPECT_EQ(loca00.nbcup, 9);
    d = dialogs();
    // Each dialog takes one line of the record, so a line break inside a message is written there
    // as a backslash and an n. That is why the expected texts hold "\\n" and not a real line
    // break.
    EXPECT_NE(all_dialogs().find("DIALOG message ok error | Rangeguard | " + notes.string() +
                                 "\\nis not a CUP waypoint file: it is not added"),
              std::string::npos)
        << all_dialogs();
    EXPECT_NE(all_dialogs().find(picture.string() + "\\nis not a CUP waypoint file"), std::string::npos);
    EXPECT_EQ(add_cup(), 1);
    // The limit includes the tenth file: with 9 stored one more is taken, with 10 stored none is.
    EXPECT_EQ(loca00.nbcup, 10);
    EXPECT_EQ(rguard01.cupfile(10), good.string());
}

TEST_F(FileDialogs, AddCupCancelledChangesNothing) {
    quiet_.script("cancel\n");
    EXPECT_EQ(add_cup(), 0);
    EXPECT_EQ(loca00.nbcup, 0);
    EXPECT_NE(all_dialogs().find("No file was chosen"), std::string::npos) << all_dialogs();
}

// The test creates none of these paths, so the comparison must work without the files being there:
// "/a/x/../b/c.cup" reduces to "/a/b/c.cup" from its text. The case of a symbolic link needs real
// files and is covered with add_cup.
TEST(SameFilePath, ComparesPathsNotTexts) {
    EXPECT_TRUE(same_file_path("/a/b/c.cup", "/a/b/./c.cup"));
    EXPECT_TRUE(same_file_path("/a/b/c.cup", "/a/x/../b/c.cup"));
    EXPECT_TRUE(same_file_path("/a/b/c.cup  ", "/a/b/c.cup"));  // blank-padded settings text
    EXPECT_FALSE(same_file_path("/a/b/c.cup", "/a/b/C.cup"));
    // One path ending with the other is not a match. A test for contained text would wrongly call
    // these the same file.
    EXPECT_FALSE(same_file_path("/x/a/b/c.cup", "/a/b/c.cup"));
    // An empty name matches no file, on either side, so an unset entry is never taken for a stored
    // one.
    EXPECT_FALSE(same_file_path("", "/a/b/c.cup"));
    EXPECT_FALSE(same_file_path("/a/b/c.cup", ""));
}

// ---- new_map ------------------------------------------------------------------------------------------

TEST_F(FileDialogs, NewMapTakesOnlyAnImageOfTheTerrainsSize) {
    const fs::path trn = dir() / "Alps.asc";
    write_asc(trn, 12, 9);
    rguard01.trnf_00 = trn.string();
    rguard01.mapf_00 = "";
    const fs::path wide = dir() / "wide.bmp", text = dir() / "text.bmp", fits = dir() / "fits.bmp";
    write_bmp(wide, 13, 9);
    rg_test::write_file(text, "not an image at all");
    write_bmp(fits, 12, 9);
    // One call of new_map uses all three answers, since a refused image brings the chooser back.
    quiet_.script("open " + wide.string() + "\nopen " + text.string() + "\nopen " + fits.string() + "\n");
    EXPECT_EQ(new_map(), 1);
    EXPECT_EQ(rguard01.mapf_00, fits.string());
    const auto d = dialogs();
    // The five lines are chooser, size message, chooser, unreadable-image message, chooser. The
    // indexes below follow this order. The last pick fits and adds no message.
    ASSERT_EQ(d.size(), 5u) << all_dialogs();
    EXPECT_EQ(d[0], "DIALOG open | Rangeguard: Change map (.bmp) | " + dir().string() + "/ [*.bmp] | -> open " +
                        wide.string());
    EXPECT_EQ(d[1], "DIALOG message ok error | Rangeguard | Size of map " + wide.string() +
                        "\\n(13x9)\\ndoes not match terrain " + trn.string() + "\\n(12x9) | -> button 1");
    EXPECT_NE(d[3].find(text.string() + "\\nis not a BMP image that can be read"), std::string::npos) << d[3];
    EXPECT_NE(d[4].find("-> open " + fits.string()), std::string::npos);
}

TEST_F(FileDialogs, NewMapCancelledKeepsTheCurrentMapAndChecksIt) {
    const fs::path trn = dir() / "Alps.asc";
    write_asc(trn, 12, 9);
    rguard01.trnf_00 = trn.string();
    const fs::path cur = dir() / "cur.bmp";
    write_bmp(cur, 12, 9);
    rguard01.mapf_00 = cur.string();
    quiet_.script("cancel\n");
    // Cancelling returns 0 even when the map kept is a good one: the value says whether a new file
    // was chosen, not whether the map fits.
    EXPECT_EQ(new_map(), 0);
    EXPECT_EQ(rguard01.mapf_00, cur.string());
    EXPECT_EQ(all_dialogs().find("Size of map"), std::string::npos) << all_dialogs();

    // A current map of another size: the size message once, then the dialog is left (no loop).
    write_bmp(cur, 20, 9);
    quiet_.script("cancel\n");
    EXPECT_EQ(new_map(), 0);
    EXPECT_EQ(rguard01.mapf_00, cur.string());
    // The search runs over the lines of both halves, but the first was already shown to hold no
    // size message, so a match must come from the second call.
    EXPECT_NE(all_dialogs().find("Size of map " + cur.string() + "\\n(20x9)"), std::string::npos) << all_dialogs();
}

// The map is fitted to the terrain in use: the flight's terrain the window names, else the terrain
// setting; with neither, the message says how to choose one, and no dialog opens.
TEST_F(FileDialogs, NewMapFitsTheTerrainInUse) {
    // The two grids differ in width so that the result shows which was used: the 12x9 image fits
    // Shown.asc and would be refused against the 20x9 of Setting.asc.
    const fs::path shown = dir() / "Shown.asc", setting = dir() / "Setting.asc";
    write_asc(shown, 12, 9);
    write_asc(setting, 20, 9);
    const fs::path fits = dir() / "fits.bmp";
    write_bmp(fits, 12, 9);
    rguard01.trnf_00 = setting.string();
    rguard01.mapf_00 = "";
    quiet_.script("open " + fits.string() + "\n");
    EXPECT_EQ(new_map(shown.string()), 1);
    EXPECT_EQ(rguard01.mapf_00, fits.string());
    EXPECT_EQ(all_dialogs().find("Size of map"), std::string::npos) << all_dialogs();

    rguard01.trnf_00 = "";
    rguard01.mapf_00 = "kept.bmp";
    // Both languages are run because the message names a menu entry, whose wording differs between
    // them. The map's name must survive each refusal.
    for (int fr : {0, 1}) {
        cmndta001.qfr = fr != 0;
        EXPECT_EQ(new_map(""), 0);
        EXPECT_EQ(rguard01.mapf_00, "kept.bmp");
        const auto d = dialogs();
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d.back().rfind("DIALOG message", 0), 0u) << d.back();
        EXPECT_NE(d.back().find(fr ? "Aucun terrain n'est utilisé : en choisir un avec Config. > Terrain (IGC)"
                                   : "No terrain is in use: choose one with Setup > Terrain (IGC)"),
                  std::string::npos)
            << d.back();
    }
    cmndta001.qfr = false;
    // The first and the last place of the text are the same, so there is a single chooser in the
    // whole record. It belongs to the first call, which means the two calls without a terrain
    // opened none.
    EXPECT_EQ(all_dialogs().find("DIALOG open"), all_dialogs().rfind("DIALOG open")) << "one chooser only";
}

TEST_F(FileDialogs, NewMapWithoutAReadableTerrainOpensNoDialog) {
    rguard01.trnf_00 = (dir() / "missing.trn").string();
    rguard01.mapf_00 = "kept.bmp";
    // An image can only be tested against the terrain's size, so an unreadable terrain stops the
    // call before the chooser. The 0 returned is the same as for a cancel, and the current map is
    // left alone.
    EXPECT_EQ(new_map(), 0);
    EXPECT_EQ(rguard01.mapf_00, "kept.bmp");
    const auto d = dialogs();
    ASSERT_EQ(d.size(), 1u) << all_dialogs();
    EXPECT_NE(d[0].find("The terrain cannot be read"), std::string::npos);
}

// ---- new_trn ------------------------------------------------------------------------------------------

// A Condor terrain of ncols x nrows cells.
void write_small_trn(const fs::path& p, int ncols, int nrows) {
    rg_fixture::TrnGrid g;
    g.lng = ncols;
    g.larg = nrows;
    rg_fixture::write_trn(p, g);
}

TEST_F(FileDialogs, NewTrnTakesTheMapOfTheSameNameOrAsksForOne) {
    const fs::path with_map = dir() / "Alps.trn", without = dir() / "Jura.trn";
    write_small_trn(with_map, 12, 9);
    write_small_trn(without, 8, 6);
    write_bmp(dir() / "Alps.bmp", 1, 1);  // taken without a size test
    const fs::path jura_map = tmp_.path() / "jura_map.bmp";
    write_bmp(jura_map, 8, 6);
    // The first call uses one answer, as the map is found beside the terrain. The second uses two,
    // one for the terrain and one for its map.
    quiet_.script("open " + with_map.string() + "\nopen " + without.string() + "\nopen " + jura_map.string() + "\n");
    EXPECT_EQ(new_trn(), 1);
    EXPECT_EQ(rguard01.trnf_00, with_map.string());
    EXPECT_EQ(rguard01.mapf_00, (dir() / "Alps.bmp").string());
    auto d = dialogs();
    ASSERT_EQ(d.size(), 2u) << all_dialogs();
    // No terrain was named before this call, so the starting folder is blank. By the second call
    // it is the folder of Alps.trn.
    EXPECT_EQ(d[0], "DIALOG open | Rangeguard: Change terrain file (.trn, .dem, .asc) |  [*.trn *.dem *.asc] | -> open " +
                        with_map.string());
    EXPECT_EQ(d[1], "DIALOG message ok info | Rangeguard | Map " + (dir() / "Alps.bmp").string() +
                        "\\nwas automatically selected | -> button 1");
    // No map of the same name: the map dialog, in the new terrain's folder, tests against it.
    EXPECT_EQ(new_trn(), 1);
    EXPECT_EQ(rguard01.trnf_00, without.string());
    // The 8x6 image is accepted only if it is measured against Jura.trn. The terrain chosen
    // earlier is 12x9 and would have brought the size message.
    EXPECT_EQ(rguard01.mapf_00, jura_map.string());
    d = dialogs();
    ASSERT_EQ(d.size(), 4u) << all_dialogs();
    EXPECT_NE(d[2].find("| " + dir().string() + "/ [*.trn *.dem *.asc] |"), std::string::npos) << d[2];
    EXPECT_NE(d[3].find("Rangeguard: Change map (.bmp) | " + dir().string() + "/ [*.bmp]"), std::string::npos) << d[3];
}

TEST_F(FileDialogs, NewTrnOfAnElevationGridAsksForNoMapImage) {
    // The relief of a grid is drawn from the grid: neither a map of the same name nor the map dialog.
    rg_fixture::DemGrid dem;
    dem.larg = dem.lng = 12;
    // One name has its extension in capitals, so that a grid is recognised whatever the case of
    // ".dem".
    const fs::path dem_upper = dir() / "Area.DEM", dem_lower = dir() / "area2.dem";
    rg_fixture::write_dem(dem_upper, dem);
    rg_fixture::write_dem(dem_lower, dem);
    const fs::path asc = dir() / "Hills.asc";
    write_asc(asc, 8, 6);
    write_bmp(dir() / "Area.bmp", 12, 12);  // an image beside the grid is not taken either
    write_bmp(dir() / "Hills.bmp", 8, 6);
    for (const fs::path& grid : {dem_upper, dem_lower, asc}) {
        SCOPED_TRACE(grid.string());
        // Names that belong to no file are put in before each grid. Afterwards the terrain must
        // have changed and the map must still be this one, which shows that neither the image
        // beside the grid nor a chooser touched it.
        rguard01.trnf_00 = "old.trn";
        rguard01.mapf_00 = "old.bmp";
        const std::size_t before = dialogs().size();
        quiet_.script("open " + grid.string() + "\n");
        EXPECT_EQ(new_trn(), 1);
        EXPECT_EQ(rguard01.trnf_00, grid.string());
        EXPECT_EQ(rguard01.mapf_00, "old.bmp");
        const auto d = dialogs();
        ASSERT_EQ(d.size(), before + 1) << all_dialogs();  // the terrain dialog alone
        EXPECT_NE(d.back().find("Change terrain file"), std::string::npos) << d.back();
    }
}

TEST_F(FileDialogs, NewTrnRefusesAFileThatIsNoTerrainAndKeepsTheMapOfANameWithoutExtension) {
    rguard01.trnf_00 = "old.trn";
    rguard01.mapf_00 = "old.bmp";
    const fs::path bogus = dir() / "bogus.trn";
    rg_test::write_file(bogus, "hello");
    quiet_.script("open " + bogus.string() + "\ncancel\n");
    EXPECT_EQ(new_trn(), 0);
    EXPECT_EQ(rguard01.trnf_00, "old.trn");
    EXPECT_NE(all_dialogs().find(bogus.string() + "\\nis not a terrain file that can be read"), std::string::npos)
        << all_dialogs();
    EXPECT_EQ(new_trn(), 0);  // cancelled
    EXPECT_EQ(rguard01.trnf_00, "old.trn");

    // A grid without an extension in a folder with a dot: taken, the map stays.
    fs::create_directories(tmp_.path() / "maps.v2");
    // The dot here is in the folder's name. Cutting the path at its last dot would turn
    // "maps.v2/grid" into "maps", and adding ".bmp" would find the image written below. The
    // extension has to be looked for in the file name alone.
    const fs::path bare = tmp_.path() / "maps.v2" / "grid";
    write_asc(dir() / "tmp.asc", 4, 4);
    fs::rename(dir() / "tmp.asc", bare);
    write_bmp(tmp_.path() / "maps.bmp", 4, 4);  // the folder's name with .bmp: no map of the terrain
    quiet_.script("open " + bare.string() + "\n");
    // With no extension to go by, the grid can be accepted only for what it contains.
    ASSERT_EQ(new_trn(), 1) << all_dialogs();
    EXPECT_EQ(rguard01.trnf_00, bare.string());
    EXPECT_EQ(rguard01.mapf_00, "old.bmp");
}

// ---- change_asp ---------------------------------------------------------------------------------------

TEST_F(FileDialogs, ChangeAspStoresTheChoiceAndKeepsTheFileOnCancel) {
    // This file is never created. The path held in the settings serves to give the chooser its
    // starting folder, and must come through a cancel unchanged.
    as000c.aspfile = (dir() / "old.txt").string();
    const fs::path air = tmp_.path() / "zones.air";
    rg_test::write_file(air, "AC D\n");
    quiet_.script("cancel\nopen " + air.string() + "\n");
    EXPECT_EQ(change_asp(), 0);
    EXPECT_EQ(as000c.aspfile, (dir() / "old.txt").string());
    EXPECT_EQ(change_asp(), 1);
    EXPECT_EQ(as000c.aspfile, air.string());
    const auto d = dialogs();
    // The number of message boxes is left open here. What is fixed exactly is the first line, with
    // its filter of two patterns and the folder of the old file.
    ASSERT_GE(d.size(), 3u);
    EXPECT_EQ(d[0], "DIALOG open | Rangeguard: Airspace (.txt) | " + dir().string() + "/ [*.txt *.air] | -> cancel");
}

TEST_F(FileDialogs, ChosenAirspaceFileWinsOverTheWebAddressOfTheSettings) {
    // The settings named a web address: its local copy and the address are held.
    const fs::path prog = tmp_.path() / "prog";
    fs::create_directories(prog);
    fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini", prog / "Rangeguard_default.ini");
    cmndta000.app_path = prog.string() + "/";
    cmndta001.nauto_upd = 0;  // no web
    rguard01.aspurl = "https://airspace.example.net/_download/airspaces/france.txt";
    // The address and its local copy are held together, so choosing another file has to replace
    // the one and clear the other. Changing the file name alone would leave an address that no
    // longer belongs to it.
    as000c.aspfile = "Airspace/france.txt";
    const fs::path mine = tmp_.path() / "my_zones.txt";
    rg_test::write_file(mine, "AC D\nAN MINE\n");
    quiet_.script("open " + mine.string() + "\n");
    ASSERT_EQ(change_asp(), 1);
    EXPECT_EQ(as000c.aspfile, mine.string());
    EXPECT_EQ(rguard01.aspurl, "");

    // "Save setup" writes the chosen file, not the address.
    ASSERT_FALSE(wr_local_ini((prog / "Rangeguard.ini").string()));
    const std::string saved = rg_test::read_file(prog / "Rangeguard.ini");
    // The line ends on both sides pin the whole line: the key begins it and nothing follows the
    // path. They also show that the settings are written with CR LF.
    EXPECT_NE(saved.find("\r\nAirspaceFile=" + mine.string() + "\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("airspace.example.net"), std::string::npos);

    // The setup program's round trip (the exchange file written, then read back): still the chosen file.
    const fs::path exchange = tmp_.path() / "Rangeguard_TMP_abcdefghijabcdefghij.ini";
    // wr_local_ini returns false when the writing succeeded, hence the assertion that looks turned
    // round.
    ASSERT_FALSE(wr_local_ini(exchange.string()));
    rd_local_ini(exchange.string());
    EXPECT_EQ(as000c.aspfile, mine.string());
    EXPECT_EQ(rguard01.aspurl, "");
}

TEST_F(FileDialogs, EachDialogNamesItsFilterInWords) {
    // The recorder takes the place of the scripted answers until the end of the test. It must be
    // declared before the object that installs it, because locals are destroyed in reverse order
    // and it has to outlive its use. It picks no file, so the three calls return 0.
    RecordingDialogBackend rec;
    ScopedDialogBackend use(&rec);
    rguard01.trnf_00 = (dir() / "a.trn").string();
    write_asc(dir() / "a.trn", 4, 4);  // any readable terrain: the map dialog needs one
    EXPECT_EQ(new_trn(), 0);
    EXPECT_EQ(add_cup(), 0);
    EXPECT_EQ(change_asp(), 0);
    struct Want {
        const char* title;
        const char* description;
        const char* label;
    } const want[] = {
        {"Rangeguard: Change terrain file (.trn, .dem, .asc)", "Terrain files", "Terrain files: .trn .dem .asc"},
        {"Rangeguard: Add a cup file", "Landing fields", "Landing fields: .cup"},
        {"Rangeguard: Airspace (.txt)", "Airspace files", "Airspace files: .txt .air"},
    };
    std::vector<DialogRequest> opens;
    // Message boxes go through the same backend and are recorded too, so the choosers are picked
    // out by kind before being counted and matched by position.
    for (const DialogRequest& r : rec.requests)
        if (r.kind == DialogKind::open) opens.push_back(r);
    ASSERT_EQ(opens.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].title);
        EXPECT_EQ(opens[i].title, want[i].title);
        EXPECT_EQ(opens[i].description, want[i].description);
        EXPECT_EQ(dialog_filter_label(opens[i]), want[i].label);
        // The chooser's filter is named in words, with none of the raw pattern text in its name.
        const std::string filter = fltk_chooser_filter(opens[i]);
        // FLTK takes a filter as a name, a tab and a pattern. The part before the tab is what the
        // user reads, and it must be the same label as dialog_filter_label gives, such as "Landing
        // fields: .cup".
        EXPECT_EQ(filter.substr(0, filter.find('\t')), want[i].label) << filter;
    }
}

TEST_F(FileDialogs, FrenchTitlesAndMessages) {
    cmndta001.qfr = true;
    // The count alone brings the limit message, with no names filled in. No chooser opens for it,
    // so the cancel queued below is still there for change_asp.
    loca00.nbcup = 10;
    EXPECT_EQ(add_cup(), 0);
    quiet_.script("cancel\n");
    EXPECT_EQ(change_asp(), 0);
    const auto d = dialogs();
    ASSERT_GE(d.size(), 2u) << all_dialogs();
    EXPECT_NE(d[0].find("Nombre maximum de fichiers .cup atteint (10)"), std::string::npos) << d[0];
    EXPECT_NE(d[1].find("Rangeguard : Espace aérien (.txt)"), std::string::npos) << d[1];
}

TEST_F(FileDialogs, TheWindowGetsTheFourRoutines) {
    // The window reaches the routines through this set of members, empty until they are installed.
    // One is called through its member to show that it leads to the real dialog; the others are
    // checked for being set.
    mw::WindowServices s;
    install_file_dialogs(s);
    quiet_.script("cancel\n");
    // This one stops the test on failure, unlike the next three, because the member is called
    // further down.
    ASSERT_TRUE(s.change_asp);
    EXPECT_TRUE(s.new_trn);
    EXPECT_TRUE(s.new_map);
    EXPECT_TRUE(s.add_cup);
    EXPECT_EQ(s.change_asp(), 0);
    EXPECT_NE(all_dialogs().find("Airspace (.txt)"), std::string::npos);
}

// ---- the load road's add-CUP dialog ----------------------------------------------------------------

TEST_F(FileDialogs, LoggersFlightWithoutCupFileOpensTheAddCupDialog) {
    const rg_demo::DemoFiles files = rg_test::demo_copy(tmp_.path() / "demo");
    init_units();
    rguard00.qautowg = false;
    // As a batch, the run puts its statements in the log instead of in boxes, while a chooser
    // still opens. The checks at the end tell the two apart.
    rguard02.qbatch = true;
    inst00.instpath2 = (files.wine_prefix / "drive_c" / "Condor2").string();
    inst00.condor_version = 2;
    rguard01.lnd_path = inst00.instpath2 + "/Landscapes";
    rguard01.trnf_00 = (files.landscape_dir / (std::string(rg_demo::kLandscape) + ".trn")).string();
    // The demo has a CUP file, but none is registered here. That is what makes the load ask for
    // one, and the scripted answer then gives the demo's own.
    loca00.nbcup = 0;
    quiet_.script("open " + files.cup.string() + "\n");
    FlightDisplay out;
    LoadMemory kept;
    rg_test::open_flight(files.igc.string(), out, kept, SettingsWind{});
    EXPECT_EQ(loca00.nbcup, 1);
    EXPECT_EQ(rguard01.cupfile(1), files.cup.string());
    // A batch says it in the log (and on standard error) and shows no box for it; the dialog that
    // asks for a file is shown.
    EXPECT_NE(quiet_.log_text().find("No .cup file defined"), std::string::npos) << quiet_.log_text();
    EXPECT_EQ(all_dialogs().find("No .cup file defined"), std::string::npos) << all_dialogs();
    EXPECT_NE(all_dialogs().find("Add a cup file"), std::string::npos);
    EXPECT_GT(rg_test::flight().ntot, 0);  // the load went on
}

}  // namespace
