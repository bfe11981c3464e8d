// Saving and loading a setup from the map window, and opening the user manual: file names, messages,
// the effect of a loaded file on the field lists and flags, and the viewer started for the manual.
#include "settings/setup_files.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/read_local.hpp"
#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

DialogAnswer chosen(const std::string& path) { return DialogAnswer{true, path, 1}; }

class SetupFiles : public SettingsTest {
protected:
    int saved_boxes() const {
        int n = 0;
        for (const DialogRequest& r : boxes_.requests)
            if (r.kind == DialogKind::message && r.text.find(" saved") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(SetupFiles, SaveSetupWritesTheProgramsSettingsFile) {
    cmndta000.app_name = "Rangeguard_Setup";  // the part before "_Setup" names the file
    write_conf(0);
    const std::string file = prog() + "Rangeguard.ini";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(rg_test::read_file(file).find("Disable_Warnings="), std::string::npos);
    ASSERT_EQ(boxes_.requests.size(), 1u);  // no dialog: the file is fixed
    EXPECT_EQ(boxes_.requests[0].kind, DialogKind::message);
    EXPECT_EQ(boxes_.requests[0].text, file + " saved");  // the full name, its '/' shown as they are
    EXPECT_EQ(setup_file_default(), file);
}

TEST_F(SetupFiles, SaveSetupAsNames) {
    const std::pair<const char*, const char*> cases[] = {{"setup1", "setup1.ini"},
                                                         {"setup1.ini", "setup1.ini"},
                                                         {"setup1.INI", "setup1.INI.ini"},
                                                         {"my.ini.txt", "my.ini.txt.ini"}};
    for (const auto& [given, written] : cases) {
        boxes_.requests.clear();
        boxes_.answers = {chosen((work() / given).string())};
        write_conf(1);
        ASSERT_FALSE(boxes_.requests.empty()) << given;
        EXPECT_EQ(boxes_.requests[0].kind, DialogKind::save);
        EXPECT_EQ(boxes_.requests[0].title, "Rangeguard: Configuration file");
        EXPECT_EQ(boxes_.requests[0].patterns, (std::vector<std::string>{"*.ini"}));
        EXPECT_TRUE(fs::exists(work() / written)) << given;
        EXPECT_EQ(saved_boxes(), 1) << given;
        EXPECT_EQ(setup_file_name((work() / given).string()), (work() / written).string());
    }
    // The names written are the folder's names, each spelled as written (and the backup the second
    // save of setup1.ini keeps): no "setup1.ini.ini" (asked of the folder's listing, since a file
    // system that ignores case finds "setup1.INI.ini" under that name).
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(work())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"my.ini.txt.ini", "setup1.INI.ini", "setup1.ini", "setup1.ini.bak"}));
    cmndta001.qfr = true;
    boxes_.requests.clear();
    boxes_.answers = {chosen((work() / "fr").string())};
    write_conf(1);
    EXPECT_EQ(boxes_.requests[0].title, "Rangeguard : Fichier de configuration");
}

TEST_F(SetupFiles, NoSavedMessageWhenNothingWasSavedOrBoxesAreOff) {
    // Cancelled: the dialog's own box only, no file.
    write_conf(1);
    EXPECT_EQ(saved_boxes(), 0);
    EXPECT_TRUE(fs::is_empty(work()));
    // The writer fails (its folder is missing): no "saved" message.
    boxes_.requests.clear();
    boxes_.answers = {chosen((work() / "missing" / "s").string())};
    write_conf(1);
    EXPECT_EQ(saved_boxes(), 0);
    EXPECT_FALSE(fs::exists(work() / "missing" / "s.ini"));
    // Boxes disabled: a good save gives neither a box nor a log line.
    verdbg00.qdis_wrn = true;
    boxes_.requests.clear();
    boxes_.answers = {chosen((work() / "quiet").string())};
    write_conf(1);
    EXPECT_TRUE(fs::exists(work() / "quiet.ini"));
    EXPECT_EQ(saved_boxes(), 0);
    EXPECT_EQ(log_text().find(" saved"), std::string::npos);
}

TEST_F(SetupFiles, LoadSetupReplacesListsAndAppliesClassFlags) {
    // The current state: three CUP files, a list file, fields of classes 0..2 all selected.
    loca00.nbcup = 3;
    for (int i = 1; i <= 3; ++i) rguard01.cupfile(i) = "/old/" + std::to_string(i) + ".cup";
    rguard01.listfile = "/old/list.txt";
    lz0000.nb_lnd = 4;
    const int dif[] = {0, 2, 1, 2};
    for (int i = 1; i <= 4; ++i) {
        lz0000.apt(i).dif = dif[i - 1];
        lz0000.apt(i).sel = true;
    }
    int refreshed = 0;
    SettingsInUse in_use;
    set_read_conf_refresh([&](const SettingsRead& r) {
        ++refreshed;
        in_use.take(r);
    });

    const std::string a = put("a.cup", ""), b = put("b.cup", "");
    const std::string ini = put("other.ini", "CupFile=" + a + "\nCupFile=" + b + "\nLA_select=1,1,0,1,1\n");
    boxes_.answers = {chosen(ini)};
    read_conf();
    ASSERT_FALSE(boxes_.requests.empty());
    EXPECT_EQ(boxes_.requests[0].kind, DialogKind::open);
    EXPECT_EQ(boxes_.requests[0].title, "Rangeguard: Load configuration");
    ASSERT_EQ(loca00.nbcup, 2);
    EXPECT_EQ(rguard01.cupfile(1), a);
    EXPECT_EQ(rguard01.cupfile(2), b);
    EXPECT_EQ(rguard01.listfile, "");  // the file's class flags decide, not the list of before
    EXPECT_TRUE(lz0000.apt(1).sel);
    EXPECT_FALSE(lz0000.apt(2).sel);  // class 2 off: both of its fields at once
    EXPECT_TRUE(lz0000.apt(3).sel);
    EXPECT_FALSE(lz0000.apt(4).sel);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(in_use.source_file, ini);  // the settings in use now come from the file loaded

    // A file naming a list keeps that list, and with no CupFile line leaves no outlanding-field file;
    // a cancelled dialog changes and refreshes nothing.
    boxes_.answers = {chosen(put("withlist.ini", "LA_select=/x/fields.txt\n"))};
    read_conf();
    EXPECT_EQ(rguard01.listfile, "/x/fields.txt");
    EXPECT_EQ(loca00.nbcup, 0);
    loca00.nbcup = 2;
    EXPECT_EQ(refreshed, 2);
    cmndta001.qfr = true;
    boxes_.requests.clear();
    boxes_.answers.clear();
    read_conf();
    EXPECT_EQ(boxes_.requests[0].title, "Rangeguard : Charger la configuration)");
    EXPECT_EQ(rguard01.listfile, "/x/fields.txt");
    EXPECT_EQ(loca00.nbcup, 2);
    EXPECT_EQ(refreshed, 2);
    set_read_conf_refresh(nullptr);
}

// Load setup of a file that cannot be used changes nothing: not the outlanding-field files, not the
// list, not a setting; a box names the file and why. A file the program reads (UTF-16, CR line ends)
// is loaded.
TEST_F(SetupFiles, LoadSetupOfAFileThatCannotBeReadChangesNothing) {
    loca00.nbcup = 2;
    rguard01.cupfile(1) = "/old/1.cup";
    rguard01.cupfile(2) = "/old/2.cup";
    rguard01.listfile = "/old/list.txt";
    loca00.sfty_h = 450.0f;
    int refreshed = 0;
    set_read_conf_refresh([&](const SettingsRead&) { ++refreshed; });
    fs::create_directories(work() / "folder.ini");
    struct Case {
        std::string file;
        const char* why;
    };
    const Case cases[] = {
        {(work() / "missing.ini").string(), "the file or its folder does not exist"},
        {(work() / "folder.ini").string(), "it is a folder, not a file"},
        {put("other.ini", "[Section]\nName=value\nSafty_height=250m\n"), "no setting recognised in it: it is no settings file"},
        {put("empty.ini", ""), "no setting recognised in it: it is no settings file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        boxes_.requests.clear();
        boxes_.answers = {chosen(c.file)};
        EXPECT_FALSE(read_conf());
        EXPECT_EQ(loca00.nbcup, 2);
        EXPECT_EQ(rguard01.cupfile(2), "/old/2.cup");
        EXPECT_EQ(rguard01.listfile, "/old/list.txt");
        EXPECT_FLOAT_EQ(loca00.sfty_h, 450.0f);
        EXPECT_EQ(refreshed, 0);
        ASSERT_EQ(boxes_.requests.size(), 2u) << box_texts();
        EXPECT_EQ(boxes_.requests[1].kind, DialogKind::message);
        EXPECT_EQ(boxes_.requests[1].text, "Setup not loaded:\n" + c.file + ": " + c.why + "\nNothing is changed.");
    }
    // The same settings in UTF-16 with CR line ends: loaded.
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("Safety_height=350\rCupFile=/new/a.cup\r")) utf16 += std::string{ch, '\0'};
    boxes_.answers = {chosen(put("wide.ini", utf16))};
    EXPECT_TRUE(read_conf());
    EXPECT_FLOAT_EQ(loca00.sfty_h, 350.0f);
    EXPECT_EQ(loca00.nbcup, 1);
    EXPECT_EQ(refreshed, 1);
    set_read_conf_refresh(nullptr);
}

// A stand-in viewer first on PATH that writes its arguments to a file.
class Manual : public SetupFiles {
protected:
    void SetUp() override {
        SetupFiles::SetUp();
#ifdef _WIN32
        GTEST_SKIP() << "the stand-in viewer is a shell script found on PATH as xdg-open: Windows opens a document "
                        "with explorer.exe, and runs no shell script";
#endif
        fs::create_directories(dir_.path() / "bin");
        record_ = (dir_.path() / "viewer_args.txt").string();
        const std::string stub = (dir_.path() / "bin" / "xdg-open").string();
        rg_test::write_file(stub, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record_ + ".tmp'\nmv '" + record_ +
                                      ".tmp' '" + record_ + "'\n");
        fs::permissions(stub, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        const char* old = std::getenv("PATH");
        path_ = std::make_unique<rg_test::ScopedEnv>(
            "PATH", ((dir_.path() / "bin").string() + ":" + (old ? old : "/usr/bin:/bin")).c_str());
    }
    void TearDown() override {
        path_.reset();
        SetupFiles::TearDown();
    }
    // The viewer's arguments (count first), waiting up to 10 s for it to run; empty when it did not.
    std::vector<std::string> viewer_args(double wait_s = 10.0) const {
        rg_test::wait_until([this] { return fs::exists(record_); }, wait_s);
        std::vector<std::string> out;
        if (!fs::exists(record_)) return out;
        std::istringstream in(rg_test::read_file(record_));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::string record_;
    std::unique_ptr<rg_test::ScopedEnv> path_;
};

TEST_F(Manual, OpensTheManualOfTheMessagesLanguage) {
    for (const bool fr : {false, true}) {
        fs::remove(record_);
        const std::string file = prog() + (fr ? "Manual/Rangeguard_FR.html" : "Manual/Rangeguard_EN.html");
        fs::create_directories(prog() + "Manual");
        rg_test::write_file(file, "<html></html>");
        cmndta001.qfr = fr;
        display_manual();
        EXPECT_EQ(viewer_args(), (std::vector<std::string>{"1", file})) << fr;
        EXPECT_EQ(manual_file(), file);
    }
    EXPECT_EQ(box_texts(), "");
}

TEST_F(Manual, MissingManualIsReportedByName) {
    // Program folder and current folder both without the manual: an error box names the file.
    display_manual();
    const std::string file = prog() + "Manual/Rangeguard_EN.html";
    EXPECT_NE(box_texts().find("User manual not found: " + file), std::string::npos) << box_texts();
    EXPECT_EQ(cmndta001.nberr, 1);
    EXPECT_TRUE(viewer_args(0.5).empty());
    cmndta001.qfr = true;
    display_manual();
    EXPECT_NE(box_texts().find("Manuel introuvable : " + prog() + "Manual/Rangeguard_FR.html"), std::string::npos);

    // The manual in the current folder serves when the program folder has none.
    cmndta001.qfr = false;
    fs::create_directories(work() / "Manual");
    rg_test::write_file(work() / "Manual" / "Rangeguard_EN.html", "x");
    display_manual();
    EXPECT_EQ(viewer_args(), (std::vector<std::string>{"1", (work() / "Manual" / "Rangeguard_EN.html").string()}));
}

TEST_F(Manual, ViewerThatCannotStartIsReported) {
    fs::create_directories(prog() + "Manual");
    rg_test::write_file(prog() + "Manual/Rangeguard_EN.html", "x");
    rg_test::ScopedEnv no_path("PATH", (dir_.path() / "empty"));
    display_manual();
    EXPECT_NE(box_texts().find("Could not open the user manual " + prog() + "Manual/Rangeguard_EN.html"),
              std::string::npos)
        << box_texts();
}

}  // namespace

namespace {

// The manual shipped beside the program documents every key of the settings template, the options
// of the command line and the runs of the program, in both languages.
TEST(UserManual, DocumentsEveryKeyAndOption) {
    const fs::path src = fs::path(RG_SOURCE_DIR);
    std::vector<std::string> keys;
    {
        std::istringstream in(rg_test::read_file(src / "app" / "Rangeguard_default.ini"));
        for (std::string l; std::getline(in, l);) {
            if (l.empty() || l[0] == '#' || l[0] == '*') continue;
            const std::size_t eq = l.find('=');
            if (eq != std::string::npos) keys.push_back(l.substr(0, eq));
        }
    }
    ASSERT_GT(keys.size(), 60u);
    for (const char* page : {"Rangeguard_EN.html", "Rangeguard_FR.html"}) {
        const std::string text = rg_test::read_file(src / "manual" / page);
        for (const std::string& k : keys) EXPECT_NE(text.find("<code>" + k + "</code>"), std::string::npos) << page << ": " << k;
        for (const char* opt : {"-help", "-B", "-I ", "-EN", "-FR", "-f:GR", "-AS", "-list", "-chk", "-trn", "-map:",
                                "-geojson", "-RS", "-IC", "-noopt", "-d", "-D", "$WINEPREFIX", "xdg-open",
                                "Rangeguard_web.cfg", "Rangeguard.log", "Rangeguard.ini"})
            EXPECT_NE(text.find(std::string("<code>") + opt), std::string::npos) << page << ": " << opt;
    }
}

}  // namespace
