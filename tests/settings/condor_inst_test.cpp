// Installation discovery over a fake Wine prefix: registry keys in user.reg, the simulator's folders
// under drive_c.
#include "settings/condor_inst.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class CondorInst : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        prefix_ = dir_.path() / "wine";
        fs::create_directories(prefix_ / "drive_c");
        env_ = std::make_unique<rg_test::ScopedEnv>("WINEPREFIX", prefix_);
        registry_ = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n";
    }
    // A registry key with string values.
    void key(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values) {
        registry_ += "[" + path + "] 1700000000\n";
        for (const auto& [name, value] : values) registry_ += "\"" + name + "\"=" + value + "\n";
        registry_ += "\n";
        rg_test::write_file(prefix_ / "user.reg", registry_);
    }
    // An installation folder under drive_c with its log and, when asked, Condor.exe.
    void install(const std::string& folder, const std::string& log, bool exe = true) {
        const fs::path d = prefix_ / "drive_c" / folder;
        fs::create_directories(d / "Logs");
        rg_test::write_file(d / "Logs" / "Logfile.txt", log);
        if (exe) rg_test::write_file(d / "Condor.exe", "MZ");
    }
    void documents() {
        key("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell Folders",
            {{"Personal", "str(2):\"%USERPROFILE%\\\\Documents\""}});
    }
    std::string drive_c(const std::string& rest) const { return (prefix_ / "drive_c" / rest).string(); }

    fs::path prefix_;
    std::string registry_;
    std::unique_ptr<rg_test::ScopedEnv> env_;
};

TEST_F(CondorInst, OnlyCondor3) {
    documents();
    key("Software\\\\Condor3", {{"InstallDir", "\"C:\\\\Condor3\""}, {"LastPlayer", "\"Ann\""}});
    install("Condor3", "Condor log\r\n\r\nCondor version: 3040\r\n");
    EXPECT_EQ(check_condor_install(" "), 3);
    EXPECT_EQ(inst00.condor_version, 3);
    EXPECT_TRUE(inst00.qc3);
    EXPECT_FALSE(inst00.qc2);
    EXPECT_EQ(inst00.instpath3, drive_c("Condor3"));
    EXPECT_EQ(inst00.cndrinstpath, inst00.instpath3);
    EXPECT_TRUE(ends_with(inst00.pilpath3, "/Documents/Condor3/Pilots/Ann")) << inst00.pilpath3;
    EXPECT_TRUE(ends_with(inst00.rootpath3, "/Documents/Condor3/")) << inst00.rootpath3;
    EXPECT_EQ(inst00.pilot_path(), inst00.pilpath3);
    EXPECT_NE(log_text().find("Condor 3 install path: " + drive_c("Condor3")), std::string::npos) << log_text();
}

TEST_F(CondorInst, BothInstalled) {
    documents();
    key("Software\\\\Condor2", {{"InstallDir", "\"C:\\\\Condor2\""}});
    key("Software\\\\Condor3", {{"InstallDir", "\"C:\\\\Condor3\""}});
    install("Condor2", "Condor version: 2110\n");
    install("Condor3", "Condor version: 3051\n");
    EXPECT_EQ(check_condor_install(" "), 3);
    EXPECT_EQ(inst00.condor_version, 0);
    EXPECT_TRUE(inst00.qc2);
    EXPECT_TRUE(inst00.qc3);
    EXPECT_EQ(inst00.cndrinstpath, drive_c("Condor3"));
    // No LastPlayer: the pilot folder is the Documents folder.
    EXPECT_TRUE(ends_with(inst00.pilpath2, "/Documents")) << inst00.pilpath2;
    EXPECT_TRUE(ends_with(inst00.rootpath2, "/Documents/Condor/")) << inst00.rootpath2;
    const std::string log = log_text();
    EXPECT_NE(log.find("Condor 2 install path: "), std::string::npos);
    EXPECT_NE(log.find("Condor 3 install path: "), std::string::npos);
}

TEST_F(CondorInst, NotInstalled) {
    struct Case {
        const char* what;
        const char* log;
        bool exe;
    } cases[] = {
        {"no log file", nullptr, true},
        {"version on the 7th line", "1\n2\n3\n4\n5\n6\nCondor version: 3040\n", true},
        {"log of the other generation", "Condor version: 2999\n", true},
        {"version not a number", "Condor version: x\n", true},
        {"no Condor.exe", "Condor version: 3040\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_shared_state();
        fs::remove_all(prefix_ / "drive_c" / "C3");
        registry_ = "WINE REGISTRY Version 2\n\n";
        key("Software\\\\Condor3", {{"InstallDir", "\"C:\\\\C3\""}});
        if (c.log) install("C3", c.log, c.exe);
        else fs::create_directories(prefix_ / "drive_c" / "C3");
        EXPECT_EQ(check_condor_install(" "), 0);
        EXPECT_FALSE(inst00.qc3);
        EXPECT_EQ(inst00.condor_version, 0);
        EXPECT_EQ(inst00.instpath3, drive_c("C3"));  // the registry's folder is kept
        EXPECT_TRUE(inst00.cndrinstpath.empty());
    }
}

TEST_F(CondorInst, NoPrefixAtAll) {
    fs::remove_all(prefix_);
    EXPECT_EQ(check_condor_install(" "), 0);
    EXPECT_TRUE(inst00.instpath2.empty());
    EXPECT_TRUE(inst00.instpath3.empty());
    EXPECT_EQ(inst00.condor_version, 0);
}

TEST_F(CondorInst, RecordedFolderAndGeneration) {
    inst00.instpath3 = "/somewhere/Condor3";
    std::string path;
    EXPECT_EQ(get_condor_inst_dir(-3, path, true), 3);  // no registry needed
    EXPECT_EQ(path, "/somewhere/Condor3");
    EXPECT_EQ(get_condor_inst_dir(3, path, true), 0);   // asks the (empty) registry
    EXPECT_TRUE(path.empty());
}

TEST_F(CondorInst, DocumentsFolderForms) {
    key("Software\\\\Condor3", {{"LastPlayer", "\"Ann\""}});
    // A plain value holding a variable of our environment.
    key("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell Folders",
        {{"Personal", "\"%RGTEST_HOME%\\\\Docs\""}});
    rg_test::ScopedEnv home("RGTEST_HOME", "C:\\users\\bob");
    std::string folder = "3";
    EXPECT_EQ(get_condor_2_path(" ", false, true, folder), 1);
    EXPECT_EQ(folder, drive_c("users/bob/Docs/Condor3/Pilots/Ann"));
    folder = "3";
    EXPECT_EQ(get_condor_2_path(" ", false, false, folder), 1);
    EXPECT_EQ(folder, drive_c("users/bob/Docs/Condor3/"));
    // A pilot name that would lead out of the Pilots folder is not used.
    registry_ = "WINE REGISTRY Version 2\n\n";
    key("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell Folders",
        {{"Personal", "\"%RGTEST_HOME%\\\\Docs\""}});
    key("Software\\\\Condor3", {{"LastPlayer", "\"..\\\\..\\\\Ann\""}});
    folder = "3";
    EXPECT_EQ(get_condor_2_path(" ", false, true, folder), 1);
    EXPECT_EQ(folder, drive_c("users/bob/Docs"));
    // The variable unset: no folder, and the caller's text is unchanged.
    rg_test::ScopedEnv gone("RGTEST_HOME", nullptr);
    folder = "3";
    EXPECT_EQ(get_condor_2_path(" ", false, true, folder), 0);
    EXPECT_EQ(folder, "3");
    ASSERT_FALSE(boxes_.requests.empty());
    EXPECT_EQ(boxes_.requests.back().title, "get_condor_user_path");
    EXPECT_EQ(boxes_.requests.back().text, "Error getting environment variable\nRGTEST_HOME");
}

}  // namespace
