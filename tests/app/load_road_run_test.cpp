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
#include "tools/generators/ftr_writer.hpp"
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

// A third-generation landscape brings its own airspace file (L/L.air), which stands in for the
// settings' for its flights alone: in a run of a flight over it and a flight of the other generation, in
// either order, each flight's report line is that of its own run.
TEST_F(LoadRoadRun, LandscapesOwnAirspaceServesItsFlightsAlone) {
    // Condor 3 installed beside Condor 2, with the demo landscape and an airspace file of its own: one
    // zone over the whole landscape, from the ground up.
    const fs::path c3 = files_.wine_prefix / "drive_c" / "Condor3";
    fs::create_directories(c3 / "Logs");
    rg_test::write_file(c3 / "Logs" / "Logfile.txt", "Condor version: 3030\r\n");
    rg_test::write_file(c3 / "Condor.exe", "MZ");
    rg_test::write_file(files_.wine_prefix / "user.reg",
                        "WINE REGISTRY Version 2\n\n[Software\\\\Condor2] 1700000000\n\"InstallDir\"=\"C:\\\\Condor2\"\n\n"
                        "[Software\\\\Condor3] 1700000000\n\"InstallDir\"=\"C:\\\\Condor3\"\n\n");
    const fs::path land3 = c3 / "Landscapes" / rg_demo::kLandscape;
    fs::create_directories(land3.parent_path());
    fs::copy(files_.landscape_dir, land3, fs::copy_options::recursive);
    rg_test::write_file(land3 / (std::string(rg_demo::kLandscape) + ".air"),
                        "AC D\nAN WHOLE LANDSCAPE\nAL GND\nAH FL195\nDP 44:00:00 N 007:00:00 E\n"
                        "DP 47:30:00 N 007:00:00 E\nDP 47:30:00 N 012:00:00 E\nDP 44:00:00 N 012:00:00 E\n");
    // The demo's local flight flown in Condor 3.
    rg_test::FtrTrack t;
    t.version = 3030;
    t.task_date = 46188.0;
    t.landscape = rg_demo::kLandscape;
    t.comp_id = "C3";
    t.glider_name = "ASK21";
    const rg_demo::Place home = rg_demo::airports()[0];
    const float zh = rg_demo::terrain_z(home.x, home.y);
    t.turnpoints = {{home.name, home.x, home.y, zh, 1, 0, 0, 3000, 90, 1500, 0, 5000, 0},
                    {home.name, home.x, home.y, zh, 1, 0, 0, 3000, 360, 1500, 0, 5000, 0}};
    rg_test::FtrWeatherZone calm;
    calm.wind_speed = 0;
    calm.wind_dir = 0;
    t.weather_zones = {calm};
    const std::vector<rg_demo::Fix> fixes = rg_demo::flight_in_range();
    for (const rg_demo::Fix& f : fixes) t.fixes.push_back({12.0 + f.t / 3600.0, f.x, f.y, f.z, 0.0f});
    const float hours = float(fixes.back().t) / 3600.0f;
    t.trailer = rg_test::ftr_trailer(1, 12.0f, hours, 12.0f, hours, 1, 0.0f, 0.0f, 0.0f, 0);
    const fs::path track3 = work() / "condor3_flight.ftr";
    rg_test::write_ftr(track3, t);
    const fs::path track2 = files_.track;

    std::string out;
    ASSERT_EQ(batch({}, {track3}, "", &out), 0) << out << log();
    const std::vector<std::string> own3 = data_lines();
    ASSERT_EQ(batch({}, {track2}, "", &out), 0) << out;
    const std::vector<std::string> own2 = data_lines();
    ASSERT_EQ(own3.size(), 1u) << rg_test::read_file(report());
    ASSERT_EQ(own2.size(), 1u);
    // The landscape's zone holds the whole flight; the settings' zone lies away from it.
    EXPECT_GT(std::stof(rg_test::csv_columns(own3[0]).at(18)), 0.0f) << own3[0];  // time (s) in airspace
    EXPECT_EQ(rg_test::csv_columns(own2[0]).at(18), "0.0") << own2[0];
    ASSERT_EQ(batch({}, {track3, track2}, "", &out), 0) << out;
    EXPECT_EQ(data_lines(), (std::vector<std::string>{own3[0], own2[0]}));
    ASSERT_EQ(batch({}, {track2, track3}, "", &out), 0) << out;
    EXPECT_EQ(data_lines(), (std::vector<std::string>{own2[0], own3[0]}));
}

}  // namespace
