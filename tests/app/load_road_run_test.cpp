// The load road as a pilot meets it, through the rangeguard executable on the demo landscape (in a
// Wine prefix of its own) with the dialogs answered by a script: the glide ratio of -f:GR, the glider
// polar table, a track of a simulator generation that is not installed.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

std::string exe_path() {
    const char* e = std::getenv("RANGEGUARD_EXE");
    return e && *e ? e : std::string(RG_BINARY_DIR) + "/app/rangeguard";
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

// The comma-separated columns of a report line, leading blanks dropped.
std::vector<std::string> columns(const std::string& line) {
    std::vector<std::string> c;
    std::size_t a = 0;
    for (std::size_t b = line.find(',');; b = line.find(',', a)) {
        std::string v = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
        v.erase(0, v.find_first_not_of(' '));
        c.push_back(v);
        if (b == std::string::npos) break;
        a = b + 1;
    }
    return c;
}

class LoadRoadRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(prog());
        fs::create_directories(work());
        fs::create_directories(dir_.path() / "nobin");
        fs::copy_file(exe_path(), prog() / "rangeguard");
        fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini", prog() / "Rangeguard_default.ini");
        files_ = rg_demo::write_demo(dir_.path() / "demo");
        cwd_ = std::make_unique<rg_test::ScopedCwd>(work());
        for (const char* v : {"RANGEGUARD_DIALOGS", "DISPLAY", "LC_ALL", "LC_MESSAGES", "RANGEGUARD_MAKER_SERVER",
                              "RANGEGUARD_ELEVATION_SERVICE", "RANGEGUARD_KEY_CONSTANTS"})
            env_.push_back(std::make_unique<rg_test::ScopedEnv>(v, nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("PATH", (dir_.path() / "nobin").c_str()));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("WINEPREFIX", files_.wine_prefix.c_str()));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LANG", "C"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT", script().c_str()));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_LOG", dialog_log().c_str()));
    }
    void TearDown() override {
        env_.clear();
        cwd_.reset();
    }
    // A batch run of the flights with the demo settings followed by `more` settings lines.
    int batch(const std::vector<std::string>& options, const std::vector<fs::path>& flights, const std::string& more,
              std::string* out = nullptr) {
        rg_test::write_file(ini(), rg_test::read_file(files_.settings) + more);
        rg_test::write_file(script(), "save " + report().string() + "\n");
        std::vector<std::string> argv{(prog() / "rangeguard").string(), "-B", "-I", ini().string()};
        argv.insert(argv.end(), options.begin(), options.end());
        for (const fs::path& f : flights) argv.push_back(f.string());
        std::string o;
        const int st = rg_test::run_program(argv, &o);
        if (out) *out = o;
        return st;
    }
    // The L/D column of each data line of the report.
    std::vector<std::string> glide_ratios() const {
        std::vector<std::string> r;
        const auto lines = rg_test::lines_of(rg_test::read_file(report()));
        for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) r.push_back(columns(lines[i]).at(10));
        return r;
    }
    fs::path prog() const { return dir_.path() / "prog"; }
    fs::path work() const { return dir_.path() / "work"; }
    fs::path ini() const { return work() / "run.ini"; }
    fs::path report() const { return work() / "report.csv"; }
    fs::path script() const { return dir_.path() / "answers.txt"; }
    fs::path dialog_log() const { return dir_.path() / "dialogs.log"; }
    std::string log() const { return rg_test::read_file(work() / "Rangeguard.log"); }
    std::string dialogs() const { return fs::exists(dialog_log()) ? rg_test::read_file(dialog_log()) : ""; }

    rg_test::TempDir dir_;
    rg_demo::DemoFiles files_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

TEST_F(LoadRoadRun, CommandLineGlideRatioHoldsForTheWholeRun) {
    // The settings say 20 and the glider's polar is asked for: -f:12 wins over both, for every flight.
    std::string out;
    ASSERT_EQ(batch({"-f:12"}, {files_.track, files_.igc}, "Working_L/D=20\nAuto L/D=1\n", &out), 0) << out;
    EXPECT_EQ(glide_ratios(), (std::vector<std::string>{"12", "12"})) << rg_test::read_file(report());
    const std::string summary =
        rg_test::read_file(files_.igc.parent_path() / "behind_the_ridge_SUMMARY.txt");
    EXPECT_NE(summary.find("Working glide ratio :         12.0"), std::string::npos) << summary;
    EXPECT_EQ(log().find("Polars_data.txt"), std::string::npos) << log();  // the polar is not needed

    // Without the option: the ratio of the settings.
    ASSERT_EQ(batch({}, {files_.igc}, "Working_L/D=20\n"), 0);
    EXPECT_EQ(glide_ratios(), (std::vector<std::string>{"20"}));
}

TEST_F(LoadRoadRun, MissingPolarTableIsToldOnceAndNamesTheRatioUsed) {
    std::string out;
    ASSERT_EQ(batch({}, {files_.track, files_.track, files_.track}, "Working_L/D=20\nAuto L/D=1\n", &out), 0)
        << out;
    const std::string text = log();
    EXPECT_EQ(count_of(text, "Glider polar table Polars_data.txt not found; looked for in:"), 1) << text;
    EXPECT_NE(text.find("  " + prog().string() + "/\n"), std::string::npos) << text;
    EXPECT_NE(text.find("The working glide ratio of the settings (Working_L/D = 20.0) is used for every glider"),
              std::string::npos)
        << text;
    EXPECT_EQ(glide_ratios(), (std::vector<std::string>{"20", "20", "20"}));
}

TEST_F(LoadRoadRun, PolarTableBesideTheProgramGivesTheGlidersRatio) {
    // ASK21 (the demo track's glider) with a polar whose best glide is 25.3 at 77.5 km/h, taken at the
    // safety factor of the settings (L/D_Sfty_Fact 80 %: 20.2).
    rg_test::write_file(prog() / "Polars_data.txt", "ASK21 = 400, -0.0002, 0.02, -1.2, 0, 180, 65, 80\n");
    rg_test::write_file(work() / "Polars_data.txt", "ASK21 = 400, -0.0002, 0.02, -1.8, 0, 180, 65, 80\n");
    ASSERT_EQ(batch({}, {files_.track}, "Working_L/D=30\nAuto L/D=1\nL/D_Sfty_Fact=80\n"), 0);
    ASSERT_EQ(glide_ratios().size(), 1u);
    EXPECT_EQ(glide_ratios()[0], "20") << rg_test::read_file(report());  // not 30, nor the current folder's table
    EXPECT_EQ(log().find("not found"), std::string::npos) << log();
}

TEST_F(LoadRoadRun, TrackOfASimulatorThatIsNotInstalledSaysWhich) {
    // Only Condor 3 is installed; the demo track was flown in Condor 2.
    const fs::path c3 = files_.wine_prefix / "drive_c" / "Condor3";
    fs::create_directories(c3 / "Logs");
    rg_test::write_file(c3 / "Logs" / "Logfile.txt", "Condor version: 3040\r\n");
    rg_test::write_file(c3 / "Condor.exe", "MZ");
    rg_test::write_file(files_.wine_prefix / "user.reg",
                        "WINE REGISTRY Version 2\n\n[Software\\\\Condor3] 1700000000\n\"InstallDir\"=\"C:\\\\Condor3\"\n\n");
    ASSERT_EQ(batch({}, {files_.track}, ""), 1);  // the report is whole, the flight not checked
    const std::string text = log();
    EXPECT_NE(text.find("Landscape RGDemo\nis not correctly installed:\nthis flight was flown in Condor 2, which is not "
                        "installed on this computer"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("/Landscapes/RGDemo"), std::string::npos) << text;  // no landscape below an empty folder
    EXPECT_EQ(text.find("File cannot be found"), std::string::npos) << text;
    EXPECT_TRUE(glide_ratios().empty());
}

}  // namespace
