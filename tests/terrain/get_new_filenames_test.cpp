// Names around a terrain generation or a map image (answered by a dialog script), and the files of the
// flight's landscape.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/get_new_filenames.hpp"

namespace fs = std::filesystem;
using rg_test::read_file;
using rg_test::ScopedEnv;
using rg_test::TempDir;
using rg_test::write_file;

namespace {

// Checks which names get_new_filenames asks for and stores, and which paths check_lnd finds or
// refuses. Inputs and many results travel through shared globals such as rguard01 and trn00c, so
// SetUp resets them before each test. A dialog test sets its flags and old names, calls answers()
// with the replies, runs get_new_filenames, then reads the logged dialogs back with shown(). The
// check_lnd tests build small landscape folders in the temporary directory and look mainly at the
// returned struct.
class NewNames : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<ScopedEnv> script, log;
    int nscript = 0;

    void SetUp() override { reset_shared_state(); }
    void TearDown() override {
        script.reset();
        log.reset();
    }
    // Answers the dialogs from these script lines (a new script file each time: the dialog layer reads
    // a script once); the dialogs shown go to the log.
    void answers(const std::string& lines) {
        const fs::path f = dir / ("script" + std::to_string(++nscript) + ".txt");
        write_file(f, lines);
        // Without this, shown() could return dialogs from an earlier answers() call in the same
        // test. On the first call there is no log yet, and fs::remove then just returns false.
        fs::remove(dir / "dialogs.log");
        // Both old settings end before new ones are made. Plain assignment would construct the new
        // object first and destroy the old one afterwards, so the old destructor would act on the
        // variable last.
        script.reset();
        log.reset();
        script = std::make_unique<ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT", f);
        log = std::make_unique<ScopedEnv>("RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log"));
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        // No log file counts as no dialog shown.
        if (!fs::exists(dir / "dialogs.log")) return out;
        const std::string t = read_file(dir / "dialogs.log");
        std::size_t p = 0;
        while (p < t.size()) {
            std::size_t e = t.find('\n', p);
            // On a last line without a newline e is npos, and substr cuts the oversized count to
            // what is left. "a\nb" gives "a" and "b"; a final newline adds no empty entry.
            out.push_back(t.substr(p, e - p));
            p = e == std::string::npos ? t.size() : e + 1;
        }
        return out;
    }
};

}  // namespace

TEST_F(NewNames, TerrainGenerationAsksForGridTerrainAndMap) {
    rguard02.qgentrn = true;
    answers("open /data/alps.dem\nsave /data/alps.trn\nsave /data/alps.bmp\n");
    get_new_filenames();
    EXPECT_TRUE(rguard02.qgenmap);
    EXPECT_EQ(trn00c.trnfile, "/data/alps.dem");
    EXPECT_EQ(rguard01.new_trnfile, "/data/alps.trn");
    EXPECT_EQ(rguard01.new_mapfile, "/data/alps.bmp");
    // Comparing the whole list also fixes the number and order of the dialogs. The open dialog
    // proposes no name, hence the two spaces before its filter.
    const std::vector<std::string> expect{
        "DIALOG open | Rangeguard: Open LK8000 or OpenTopography terrain file |  [*.dem *.asc] | -> open /data/alps.dem",
        "DIALOG save | Rangeguard: .trn file to be created | /data/alps.trn [*.trn] | -> save /data/alps.trn",
        "DIALOG save | Rangeguard: Map file to be created | /data/alps.bmp [*.bmp] | -> save /data/alps.bmp",
    };
    EXPECT_EQ(shown(), expect);
}

TEST_F(NewNames, ProposedNamesFollowTheChosenFiles) {
    struct Case {
        const char* grid;
        const char* proposed_trn;
        const char* chosen_trn;
        const char* proposed_map;
    };
    // The .trn proposal comes from the grid, the map proposal from the .trn answered. In the
    // second row "/d/a.dem.asc" is cut at ".dem" to give "/d/a.trn", and "/d/b.trn.trn" loses only
    // its last ".trn" to give "/d/b.trn.bmp". In the third no extension matches, so the stem is
    // empty and the bare extension is proposed.
    const Case cases[] = {
        {"/d/x.asc", "/d/x.trn", "/d/x.trn", "/d/x.bmp"},
        {"/d/a.dem.asc", "/d/a.trn", "/d/b.trn.trn", "/d/b.trn.bmp"},  // first ".dem", last ".trn"
        {"/d/X.DEM", ".trn", "/d/y", ".bmp"},                          // exact case only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        // SetUp runs once per test, not per row, so names left by the previous row must be cleared
        // here.
        reset_shared_state();
        rguard02.qgentrn = true;
        answers(std::string("open ") + c.grid + "\nsave " + c.chosen_trn + "\nsave /d/m.bmp\n");
        get_new_filenames();
        const auto lines = shown();
        ASSERT_EQ(lines.size(), 3u);
        // The leading bar and space anchor the match: a bare ".trn" proposal would otherwise also
        // match the end of a longer path.
        EXPECT_NE(lines[1].find(std::string("| ") + c.proposed_trn + " [*.trn] |"), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find(std::string("| ") + c.proposed_map + " [*.bmp] |"), std::string::npos) << lines[2];
    }
}

TEST_F(NewNames, CancelledDialogsKeepOrBlankTheirNames) {
    rguard02.qgentrn = true;
    trn00c.trnfile = "/old/terrain.asc";
    rguard01.new_trnfile = "/keep/k.trn";
    rguard01.new_mapfile = "/keep/k.bmp";
    answers("open /d/grid.asc\ncancel\ncancel\n");
    EXPECT_TRUE(get_new_filenames());
    EXPECT_EQ(trn00c.trnfile, "/d/grid.asc");
    EXPECT_EQ(rguard01.new_trnfile, "/keep/k.trn");
    EXPECT_EQ(rguard01.new_mapfile, "/keep/k.bmp");
    auto lines = shown();
    // Each cancel brings the dialog helpers' no-file-chosen error box.
    ASSERT_EQ(lines.size(), 5u);
    // The order is open, .trn save, its error box, map save, its error box, so index 3 is the map
    // dialog. Its proposal goes with the kept names, not with the new grid.
    EXPECT_NE(lines[3].find("| /keep/k.bmp [*.bmp] |"), std::string::npos) << lines[3];

    // The grid not chosen: its name is blank (blanked before the dialog opens) and nothing more is
    // asked, there being nothing to convert; the run ends quietly, without the error box.
    answers("cancel\ncancel\ncancel\n");
    EXPECT_FALSE(get_new_filenames());
    EXPECT_EQ(trn00c.trnfile, "");
    EXPECT_EQ(rguard01.new_trnfile, "/keep/k.trn");
    EXPECT_EQ(rguard01.new_mapfile, "/keep/k.bmp");
    lines = shown();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("DIALOG open | Rangeguard: Open LK8000 or OpenTopography terrain file", 0), 0u) << lines[0];
}

TEST_F(NewNames, MapImageRunAsksForTheMapOnly) {
    rguard02.qgenmap = true;
    // With no terrain generation, the map proposal comes from this existing .trn name.
    trn00c.trnfile = "/Sim/Landscapes/AA3/AA3.trn";
    answers("save /maps/AA3.bmp\n");
    get_new_filenames();
    EXPECT_EQ(rguard01.new_mapfile, "/maps/AA3.bmp");
    EXPECT_EQ(trn00c.trnfile, "/Sim/Landscapes/AA3/AA3.trn");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("| /Sim/Landscapes/AA3/AA3.bmp [*.bmp] |"), std::string::npos) << shown()[0];

    // Neither run: no dialog at all.
    reset_shared_state();
    answers("");
    get_new_filenames();
    EXPECT_TRUE(shown().empty());
}

TEST_F(NewNames, FrenchTitles) {
    cmndta001.qfr = true;
    rguard02.qgentrn = true;
    answers("open /d/a.asc\nsave /d/a.trn\nsave /d/a.bmp\n");
    get_new_filenames();
    const auto lines = shown();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("| Rangeguard : Ouvrir un fichier de terrain (LK8000 ou OpenTopography) |"),
              std::string::npos);
    // find compares bytes, so the accented letter must be encoded alike here and in the title.
    EXPECT_NE(lines[1].find("| Rangeguard : Fichier .trn à créer |"), std::string::npos);
    EXPECT_NE(lines[2].find("| Rangeguard : Fichier carte à créer |"), std::string::npos);
}

TEST_F(NewNames, LandscapeFilesInTheLandscapesFolder) {
    const fs::path lnd = dir / "Landscapes";
    fs::create_directories(lnd / "AA3");
    for (const char* ext : {".trn", ".bmp", ".apt"}) write_file(lnd / "AA3" / (std::string("AA3") + ext), "x");
    rguard01.lnd_path = lnd.string();
    const std::string land = "AA3";
    const LandscapeFiles all = check_lnd(land, rguard01.lnd_path);
    EXPECT_TRUE(all.there);
    EXPECT_EQ(all.trn, (lnd / "AA3" / "AA3.trn").string());
    EXPECT_EQ(all.map, (lnd / "AA3" / "AA3.bmp").string());
    EXPECT_EQ(all.apt, (lnd / "AA3" / "AA3.apt").string());

    // Any of the three missing: false, the names set all the same.
    for (const char* ext : {".bmp", ".apt", ".trn"}) {
        SCOPED_TRACE(ext);
        const fs::path f = lnd / "AA3" / (std::string("AA3") + ext);
        fs::rename(f, f.string() + ".away");
        const LandscapeFiles one_missing = check_lnd(land, rguard01.lnd_path);
        EXPECT_FALSE(one_missing.there);
        EXPECT_EQ(one_missing.trn, (lnd / "AA3" / "AA3.trn").string());
        EXPECT_EQ(one_missing.apt, (lnd / "AA3" / "AA3.apt").string());
        // Put back so that exactly one file is missing in each pass; the checks above are EXPECT,
        // which lets a failing pass still get here.
        fs::rename(f.string() + ".away", f);
    }
}

// The simulator's files under Wine may carry another case than the plan's landscape name.
TEST_F(NewNames, LandscapeFilesFoundWithoutRegardToCase) {
    const fs::path lnd = dir / "Landscapes";
    fs::create_directories(lnd / "aa3");
    write_file(lnd / "aa3" / "Aa3.TRN", "x");
    write_file(lnd / "aa3" / "aa3.bmp", "x");
    write_file(lnd / "aa3" / "AA3.Apt", "x");
    // The trailing slash here and the blanks after the name below must not show up in the paths
    // found.
    rguard01.lnd_path = lnd.string() + "/";
    const std::string land = "AA3  ";
    const LandscapeFiles found = check_lnd(land, rguard01.lnd_path);
    EXPECT_TRUE(found.there);
    // The path returned carries the spelling on disk, not that of the plan.
    EXPECT_EQ(found.trn, (lnd / "aa3" / "Aa3.TRN").string());
    EXPECT_EQ(found.map, (lnd / "aa3" / "aa3.bmp").string());
    EXPECT_EQ(found.apt, (lnd / "aa3" / "AA3.Apt").string());
}

TEST_F(NewNames, LandscapeNameNeverLeavesTheLandscapesFolder) {
    answers("");
    verdbg00.qdis_wrn = true;
    fs::create_directories(dir / "Landscapes");
    fs::create_directories(dir / "x");
    // "../x" leads to a real folder holding landscape files, so the name itself has to be the
    // ground for refusal.
    for (const char* ext : {".trn", ".bmp", ".apt"}) write_file(dir / "x" / (std::string("x") + ext), "x");
    rguard01.lnd_path = (dir / "Landscapes").string();
    for (const char* bad : {"../x", "..", "a/b", "a\\b", ""}) {
        SCOPED_TRACE(bad);
        const std::string land = bad;
        trn00c.trnfile = "before";
        // The counter is not reset between names, so each pass compares with its own starting
        // value.
        const int errors = cmndta001.nberr;
        const LandscapeFiles refused = check_lnd(land, rguard01.lnd_path);
        EXPECT_FALSE(refused.there);
        // Blank names tell a refusal from a missing file, which leaves the names set.
        EXPECT_EQ(refused.trn, "");
        EXPECT_EQ(refused.map, "");
        EXPECT_EQ(refused.apt, "");
        EXPECT_EQ(trn00c.trnfile, "before") << "no record written";
        EXPECT_EQ(cmndta001.nberr, errors + 1);
    }
}
