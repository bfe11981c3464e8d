// The two editors run on their own, as installed (`cmake --install`: the programs in bin/, which the
// user may not write) and as a portable copy: the settings editor edits the settings file the main
// program reads (the user's config folder, or beside a portable program), and the map-area editor
// proposes its terrain in the folder the main program downloads to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

class EditorsOnTheirOwn : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& p : {work(), config(), data(), state()}) fs::create_directories(p);
        cwd_ = std::make_unique<rg_test::ScopedCwd>(work());
        env("DISPLAY", nullptr);
        env("RANGEGUARD_DIALOGS", "none");
        env("RANGEGUARD_DIALOG_SCRIPT", nullptr);
        env("XDG_CONFIG_HOME", config().c_str());
        env("XDG_DATA_HOME", data().c_str());
        env("XDG_STATE_HOME", state().c_str());
    }
    void TearDown() override {
        while (!env_.empty()) env_.pop_back();
        cwd_.reset();
    }
    void env(const char* name, const char* value) { env_.push_back(std::make_unique<rg_test::ScopedEnv>(name, value)); }
    fs::path work() const { return dir_.path() / "work"; }
    fs::path config() const { return dir_.path() / "config"; }
    fs::path data() const { return dir_.path() / "data"; }
    fs::path state() const { return dir_.path() / "state"; }
    // Every folder of the test open to the user the programs run as.
    void open_folders() {
        for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
            ::chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
        ::chmod(dir_.path().c_str(), 0777);
    }

    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

TEST_F(EditorsOnTheirOwn, InstalledEditorsUseTheUsersFolders) {
    const fs::path usr = dir_.path() / "usr";
    std::string out;
    ASSERT_EQ(rg_test::run_program({"/bin/bash", RG_SOURCE_DIR "/tests/install/locked_install.sh", RG_CMAKE_COMMAND, RG_BINARY_DIR, usr.string()}, &out), 0)
        << out;
    // The user's settings, where the installed main program keeps them.
    const fs::path ini = config() / "rangeguard" / "Rangeguard.ini";
    fs::create_directories(ini.parent_path());
    rg_test::write_file(ini, "Time_step=33\r\nSafety_height=250m\r\n");
    const fs::path area = work() / "area.txt";
    rg_test::write_file(area, "45.7 45.9 9.3 9.6\n \n 0\n");
    const fs::path maps = data() / "rangeguard" / "Maps";
    rg_test::write_file(work() / "settings_answers.txt", "expect Time_step=33\nset Time_step=44\nsave\n");
    rg_test::write_file(work() / "area_answers.txt",
                        "set generate=1\nexpect terrain=" + (maps / "NEW_TERRAIN_FILE.trn").string() + "\nsave\n");
    open_folders();
    for (const fs::path& p : {usr, usr / "share", usr / "share" / "rangeguard"}) ::chmod(p.c_str(), 0755);
    ASSERT_EQ(::chmod((usr / "bin").c_str(), 0555), 0);  // the program folder: not the user's to write
    for (const char* p : {"rangeguard", "rangeguard-setup", "rangeguard-map-setup"})
        ::chmod((usr / "bin" / p).c_str(), 0755);

    const std::string setup = (usr / "bin" / "rangeguard-setup").string();
    const std::string map_setup = (usr / "bin" / "rangeguard-map-setup").string();
    const int settings_code = rg_test::as_unprivileged_user([&] {
        return rg_test::run_program({setup, "-EN", "--answers", (work() / "settings_answers.txt").string()});
    });
    const int area_code = rg_test::as_unprivileged_user([&] {
        return rg_test::run_program(
            {map_setup, "-EN", "-F:" + area.string(), "--answers", (work() / "area_answers.txt").string()});
    });
    ::chmod((usr / "bin").c_str(), 0755);

    const fs::path setup_log = state() / "rangeguard" / "Setup_Logfile.txt";
    const std::string slog = fs::exists(setup_log) ? rg_test::read_file(setup_log) : "(no log)";
    EXPECT_EQ(settings_code, 1 | 2) << slog;
    EXPECT_EQ(rg_test::read_file(ini), "Time_step=44\r\nSafety_height=250m\r\n") << slog;
    EXPECT_NE(slog.find("\nFile: " + ini.string() + "\n"), std::string::npos) << slog;
    EXPECT_EQ(slog.find("EXPECT FAILED"), std::string::npos) << slog;
    EXPECT_FALSE(fs::exists(usr / "bin" / "Rangeguard.ini"));

    const fs::path map_log = state() / "rangeguard" / "Map_Setup_Logfile.txt";
    const std::string mlog = fs::exists(map_log) ? rg_test::read_file(map_log) : "(no log)";
    EXPECT_EQ(area_code, 1) << mlog;
    EXPECT_EQ(mlog.find("EXPECT FAILED"), std::string::npos) << mlog;
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(area))[1], (maps / "NEW_TERRAIN_FILE.trn").string()) << mlog;
    EXPECT_TRUE(fs::is_directory(maps)) << mlog;
    EXPECT_FALSE(fs::exists(usr / "bin" / "Maps"));
    // Nothing of the editors' own is left in the folder the user stands in.
    for (const auto& e : fs::directory_iterator(work()))
        EXPECT_TRUE(e.path().extension() == ".txt" && e.path().filename().string().find("Logfile") == std::string::npos)
            << e.path();
}

// Started from the menu (no -F:), each editor opens something to work on: the settings editor, before
// the program ever ran, the settings the program will use, made from its template; the map-area editor
// the area of the last terrain download the program kept, or, before any, a chooser (cancelled here:
// nothing done). The prefix is one its user may write (root's /usr, a user's ~/.local): an installed
// copy all the same, which keeps everything in the user's folders.
TEST_F(EditorsOnTheirOwn, MenuEntriesOpenSomethingToWorkOn) {
    const fs::path usr = dir_.path() / "local";
    std::string out;
    ASSERT_EQ(rg_test::run_program({"/bin/bash", RG_SOURCE_DIR "/tests/install/locked_install.sh", RG_CMAKE_COMMAND, RG_BINARY_DIR, usr.string()}, &out), 0)
        << out;
    const fs::path ini = config() / "rangeguard" / "Rangeguard.ini";
    ASSERT_FALSE(fs::exists(ini));
    rg_test::write_file(work() / "s.txt", "expect Time_step=20\nexpect Safety_height=300m\ncancel\n");
    EXPECT_EQ(rg_test::run_program({(usr / "bin" / "rangeguard-setup").string(), "-EN", "--answers",
                                    (work() / "s.txt").string()}),
              0);
    const std::string slog = rg_test::read_file(state() / "rangeguard" / "Setup_Logfile.txt");
    EXPECT_EQ(slog.find("EXPECT FAILED"), std::string::npos) << slog;
    EXPECT_NE(slog.find("made from its template: " + ini.string()), std::string::npos) << slog;
    ASSERT_TRUE(fs::exists(ini)) << slog;
    EXPECT_NE(rg_test::read_file(ini).find("Version_Number=4120"), std::string::npos);
    EXPECT_FALSE(fs::exists(usr / "bin" / "Rangeguard.ini"));

    // The map-area editor before any download: a chooser, which nobody answers: nothing is done.
    const fs::path map_log = state() / "rangeguard" / "Map_Setup_Logfile.txt";
    EXPECT_EQ(rg_test::run_program({(usr / "bin" / "rangeguard-map-setup").string(), "-EN"}), 0);
    EXPECT_NE(rg_test::read_file(map_log).find("no map-area file chosen"), std::string::npos) << rg_test::read_file(map_log);
    // After one: the flight's box of that download, and the area proposed around it, as the program
    // proposed it then.
    const fs::path kept = data() / "rangeguard" / "Map_area.txt";
    rg_test::write_file(kept, "45.7 45.9 9.3 9.6\n \n 0\n");
    rg_test::write_file(work() / "m.txt", "set lat_max=46.5\nsave\n");
    EXPECT_EQ(rg_test::run_program({(usr / "bin" / "rangeguard-map-setup").string(), "-EN", "--answers",
                                    (work() / "m.txt").string()}),
              1);
    const std::string mlog = rg_test::read_file(map_log);
    EXPECT_EQ(mlog.find("EXPECT FAILED"), std::string::npos) << mlog;
    EXPECT_NE(mlog.find("map-area file: " + kept.string()), std::string::npos) << mlog;
    const std::vector<std::string> lines = rg_test::lines_of(rg_test::read_file(kept));
    ASSERT_FALSE(lines.empty());
    std::istringstream first(lines[0]);
    double lat_min = 0, lat_max = 0, lon_min = 0, lon_max = 0;
    first >> lat_min >> lat_max >> lon_min >> lon_max;
    // 30 km (0.27 degrees of latitude) and more around the box, the maximum latitude as typed.
    EXPECT_LT(lat_min, 45.7 - 0.27) << lines[0];
    EXPECT_DOUBLE_EQ(lat_max, 46.5) << lines[0];
    EXPECT_LT(lon_min, 9.3 - 0.27) << lines[0];
    EXPECT_GT(lon_max, 9.6 + 0.27) << lines[0];
    EXPECT_FALSE(fs::exists(usr / "bin" / "Map_Setup_Logfile.txt"));
    for (const auto& e : fs::directory_iterator(work()))
        EXPECT_TRUE(e.path().filename() == "s.txt" || e.path().filename() == "m.txt") << e.path();
}

TEST_F(EditorsOnTheirOwn, PortableEditorsUseTheirOwnFolder) {
    const fs::path prog = dir_.path() / "prog";
    fs::create_directories(prog);
    for (const char* p : {"rangeguard-setup", "rangeguard-map-setup"})
        fs::copy_file(fs::path(RG_BINARY_DIR) / "app" / p, prog / p);
    rg_test::write_file(prog / "Rangeguard.ini", "Time_step=33\n");
    // A settings file in the config folder is not this copy's.
    fs::create_directories(config() / "rangeguard");
    rg_test::write_file(config() / "rangeguard" / "Rangeguard.ini", "Time_step=50\n");
    rg_test::write_file(work() / "a.txt", "expect Time_step=33\nset Time_step=44\nsave\n");
    EXPECT_EQ(
        rg_test::run_program({(prog / "rangeguard-setup").string(), "-EN", "--answers", (work() / "a.txt").string()}),
        1 | 2);
    EXPECT_EQ(rg_test::read_file(prog / "Rangeguard.ini"), "Time_step=44\n");
    EXPECT_EQ(rg_test::read_file(config() / "rangeguard" / "Rangeguard.ini"), "Time_step=50\n");
    EXPECT_EQ(rg_test::read_file(work() / "Setup_Logfile.txt").find("EXPECT FAILED"), std::string::npos);

    rg_test::write_file(work() / "area.txt", "45.7 45.9 9.3 9.6\n \n 0\n");
    rg_test::write_file(work() / "b.txt", "set generate=1\nsave\n");
    EXPECT_EQ(rg_test::run_program({(prog / "rangeguard-map-setup").string(), "-EN",
                                    "-F:" + (work() / "area.txt").string(), "--answers", (work() / "b.txt").string()}),
              1);
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(work() / "area.txt"))[1],
              (prog / "Maps" / "NEW_TERRAIN_FILE.trn").string());
}

}  // namespace
