// A landing-area list named in the settings decides the fields of a batch run: the demo's local flight,
// within gliding range of its airfield, is out of range all along when the list names no field, and
// in range again when the list cannot be read (the flags stay as the classes set them).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/load_services.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

std::string exe_path() { return rg_test::rangeguard_exe(); }

class ZaListBatch : public ::testing::Test {
protected:
    void SetUp() override {
        if (!flight_check_available()) GTEST_SKIP() << "the flight check is not built in";
        fs::create_directories(dir_.path() / "prog");
        fs::create_directories(dir_.path() / "work");
        fs::create_directories(dir_.path() / "nobin");
        fs::copy_file(exe_path(), dir_.path() / "prog" / rg_test::program_file_name("rangeguard"));
        fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini",
                      dir_.path() / "prog" / "Rangeguard_default.ini");
        files_ = rg_test::demo_copy(dir_.path() / "demo");
        cwd_ = std::make_unique<rg_test::ScopedCwd>(dir_.path() / "work");
        for (const auto& [k, v] : std::vector<std::pair<const char*, std::string>>{
                 {"PATH", (dir_.path() / "nobin").string()},
                 {"WINEPREFIX", files_.wine_prefix.string()},
                 {"LANG", "C"},
                 {"RANGEGUARD_DIALOG_SCRIPT", (dir_.path() / "answers.txt").string()}})
            env_.push_back(std::make_unique<rg_test::ScopedEnv>(k, v));
        for (const char* k : {"RANGEGUARD_DIALOGS", "DISPLAY", "LC_ALL", "LC_MESSAGES", "RANGEGUARD_DIALOG_LOG"})
            env_.push_back(std::make_unique<rg_test::ScopedEnv>(k, nullptr));
    }
    void TearDown() override {
        env_.clear();
        cwd_.reset();
    }
    // Runs the local flight in batch with the demo settings plus `extra` lines, expecting the exit
    // status `status` (1: a list that cannot be used whole makes an answer that is not whole); the
    // seconds out of gliding range of its report line.
    float seconds_out(const std::string& extra, int status = 0) {
        const fs::path ini = dir_.path() / "settings.ini";
        rg_test::write_file(ini, rg_test::read_file(files_.settings) + "\n" + extra);
        const fs::path report = dir_.path() / "work" / "report.csv";
        fs::remove(report);
        rg_test::write_file(dir_.path() / "answers.txt", "save " + report.string() + "\n");
        std::string out;
        const int st = rg_test::run_program(
            {(dir_.path() / "prog" / rg_test::program_file_name("rangeguard")).string(), "-B", "-I", ini.string(), files_.track.string()}, &out);
        EXPECT_EQ(st, status) << out;
        const auto lines = rg_test::lines_of(fs::exists(report) ? rg_test::read_file(report) : std::string());
        if (lines.size() < 2 || lines[1].empty()) {
            ADD_FAILURE() << "no report line\n" << out;
            return -1.0f;
        }
        // Column 5: time (s) out of gliding range.
        std::string line = lines[1];
        for (int i = 0; i < 4; ++i) line.erase(0, line.find(',') + 1);
        return std::stof(line.substr(0, line.find(',')));
    }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

TEST_F(ZaListBatch, ListOfTheSettingsDecidesTheFields) {
    EXPECT_EQ(seconds_out(""), 0.0f);
    rg_test::write_file(dir_.path() / "none.txt", "No such field\n");
    EXPECT_GT(seconds_out("LA_select=" + (dir_.path() / "none.txt").string() + "\n", 1), 60.0f);
    EXPECT_EQ(seconds_out("LA_select=" + (dir_.path() / "missing.txt").string() + "\n", 1), 0.0f);
}

}  // namespace
