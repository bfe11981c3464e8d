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

#include "support/program_folder.hpp"
#include "support/test_support.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

class LoadRoadRun : public rg_test::ProgramFolder {
protected:
    // A batch run of the flights with the demo settings followed by `more` settings lines.
    int batch(const std::vector<std::string>& options, const std::vector<fs::path>& flights, const std::string& more,
              std::string* out = nullptr) {
        rg_test::write_file(ini(), rg_test::read_file(files_.settings) + more);
        std::vector<std::string> args{"-B", "-I", ini().string()};
        args.insert(args.end(), options.begin(), options.end());
        for (const fs::path& f : flights) args.push_back(f.string());
        return run(args, save_report(), out);
    }
    // The L/D column of each data line of the report.
    std::vector<std::string> glide_ratios() const {
        std::vector<std::string> r;
        for (const std::string& l : data_lines()) r.push_back(rg_test::csv_columns(l).at(10));
        return r;
    }
    fs::path ini() const { return work() / "run.ini"; }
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
    // Three flights (copies: a flight named twice is checked once).
    for (const char* copy : {"second.ftr", "third.ftr"}) fs::copy_file(files_.track, work() / copy);
    ASSERT_EQ(batch({}, {files_.track, work() / "second.ftr", work() / "third.ftr"}, "Working_L/D=20\nAuto L/D=1\n", &out),
              0)
        << out;
    const std::string text = log();
    EXPECT_EQ(rg_test::count_of(text, "Glider polar table Polars_data.txt not found; looked for in:"), 1) << text;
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
