// A batch run reads the landscape's files its settings name (the terrain grid, the CUP files) while its
// first flight is read, on threads of their own; the first flight's load takes what was read as its
// own reading. What those readings tell comes where a run that reads them in the load tells it: in the
// first flight's part of the log, in the load's order, and the flights after it say what they say
// today (the grid kept from the flight before, the fields read again from what was kept), whatever the
// thread setting and whatever the files give.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The log's lines that tell of the landscape's files and of the flights, in their order, each as a
// short name (the patterns are those of the log's texts).
std::vector<std::string> landscape_lines(const std::string& log) {
    static const std::vector<std::pair<std::regex, std::string>> kinds{
        {std::regex(R"(^Report: )"), "report"},
        {std::regex(R"(^\| 1 \S+\.igc$)"), "flight 1"},
        {std::regex(R"(^\| 2 \S+\.igc$)"), "flight 2"},
        {std::regex(R"(^\|  1 \S+\.cup$)"), "cup"},              // the first CUP file, as the fields are gathered
        {std::regex(R"(^\|  2019\.0m$)"), "cup field"},          // a field of DEMO_points.cup, as its reader tells it
        {std::regex(R"(cannot be opened)"), "cup unreadable"},   // the CUP reader, on a file it cannot open
        {std::regex(R"(Grid kept in memory: )"), "grid kept"},   // a grid the load did not read itself
        {std::regex(R"(^Terrain \S+DEMO\.DEM \()"), "terrain"},  // the terrain handed to the map window
        {std::regex(R"(No terrain file found for this flight)"), "no terrain"},
        {std::regex(R"(^Airspace for this flight)"), "airspace"},
        {std::regex(R"(^Airspace file read)"), "airspace read"},
        {std::regex(R"(^Airspace zones kept)"), "zones kept"},
        {std::regex(R"(Incorrect coordinates format)"), "airspace damaged"},
    };
    std::vector<std::string> out;
    for (const std::string& line : rg_test::lines_of(log))
        for (const auto& [re, name] : kinds)
            if (std::regex_search(line, re)) {
                out.push_back(name);
                break;
            }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& t : v) s += (s.empty() ? "" : ", ") + t;
    return s;
}

// The runs take every thread of their setting whatever else the machine runs.
class LandscapeAhead : public rg_test::ProgramFolder {
protected:
    void SetUp() override {
        rg_test::ProgramFolder::SetUp();
        fs::copy_file(RG_EVERY_THREAD_EXE, prog() / "rangeguard", fs::copy_options::overwrite_existing);
    }
};

}  // namespace

TEST_F(LandscapeAhead, TheLandscapesMessagesComeInTheLoadsOrderWhateverTheFilesGive) {
    RG_REQUIRE_DATA();
    const fs::path dem = rg_test::data_file("dem/DEMO.DEM");
    const fs::path cup = rg_test::data_file("cup/DEMO_points.cup");
    const fs::path air = rg_test::data_file("openair/DEMO.txt");
    const fs::path demo = rg_test::data_file("igc/DEMO.IGC");
    const fs::path far = rg_test::data_file("igc/20150509.igc");  // beyond DEMO.DEM: no terrain covers it
    const fs::path damaged = work() / "airspace_damaged.txt";
    rg_test::write_file(damaged, "garbage line\nAC Q\nDP nothing\n");
    struct Case {
        std::string name;
        fs::path cup, airspace;
        std::vector<fs::path> flights;
        std::vector<std::string> expected;  // the landscape's lines of the log, in order
    };
    const std::vector<Case> cases{
        {"all fine", cup, air, {demo, demo},
         {"report", "flight 1", "cup", "cup field", "terrain", "airspace", "airspace read", "zones kept",
          "flight 2", "grid kept", "cup", "cup field", "terrain", "airspace", "zones kept"}},
        {"CUP file missing", work() / "missing.cup", air, {demo, demo},
         {"report", "flight 1", "cup", "cup unreadable", "terrain", "flight 2", "grid kept", "cup", "cup unreadable",
          "terrain"}},
        {"airspace damaged", cup, damaged, {demo, demo},
         {"report", "flight 1", "cup", "cup field", "terrain", "airspace", "airspace damaged", "airspace read",
          "zones kept", "flight 2", "grid kept", "cup", "cup field", "terrain", "airspace", "airspace damaged",
          "zones kept"}},
        // The grid read ahead is taken by the second flight, the first one being off the terrain.
        {"terrain not covering the first flight", cup, air, {far, demo},
         {"report", "flight 1", "no terrain", "flight 2", "cup", "cup field", "terrain", "airspace", "airspace read",
          "zones kept"}},
    };
    for (const Case& c : cases) {
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(threads) + " thread(s)");
            const fs::path folder =
                work() / ("case_" + std::to_string(&c - cases.data()) + "_" + std::to_string(threads));
            fs::create_directories(folder);
            std::vector<std::string> args{"-B", "-I", (folder / "batch.ini").string()};
            for (std::size_t k = 0; k < c.flights.size(); ++k) {
                const fs::path f = folder / ("flight_" + std::to_string(k + 1) + ".igc");
                fs::copy_file(c.flights[k], f);
                args.push_back(f.string());
            }
            rg_test::write_file(folder / "batch.ini",
                                "Version_Number=4120\nUnits=Metric\nAuto_Update_Data=0\nAuto L/D=0\nWrite_Summary=0\n"
                                "Number_of_threads=" + std::to_string(threads) + "\nCupFile=" + c.cup.string() +
                                    "\nTrnFile=" + dem.string() + "\nAirspaceFile=" + c.airspace.string() +
                                    "\nCheck Airspace=1\nShow Airspace=1\n");
            std::string console;
            run(args, "save " + (folder / "report.csv").string() + "\n", &console);
            EXPECT_EQ(joined(landscape_lines(log())), joined(c.expected)) << console;
            fs::remove(work() / "Rangeguard.log");
        }
    }
}
