// The time in airspace of the demo's logger flight (fixes every 4 s) whatever the check interval: each
// checked fix counts the time it stands for, so a small interval chosen for precision gives the time
// the flight spent in the zone, as a large one does, to within one interval between checked fixes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

class AirspaceTimeStep : public rg_test::ProgramFolder {};

TEST_F(AirspaceTimeStep, TheRidgeFlightsTimeInAirspaceIsTheSameForAnyTimeStep) {
    const std::string settings = rg_test::read_file(files_.settings);
    const std::string from = "\nTime_step=20\n";
    ASSERT_NE(settings.find(from), std::string::npos);
    struct Case {
        int time_step;
        float between;  // time between two checked fixes of the flight, s
        float seconds;  // in airspace, as the report gives it
    } const cases[] = {{1, 4, 200}, {2, 4, 200}, {5, 8, 200}, {10, 12, 204}, {20, 20, 200}};
    std::vector<float> in_airspace;
    for (const Case& c : cases) {
        SCOPED_TRACE("Time_step=" + std::to_string(c.time_step));
        std::string text = settings;
        text.replace(text.find(from), from.size(), "\nTime_step=" + std::to_string(c.time_step) + "\n");
        const fs::path ini = files_.settings.parent_path() / ("step" + std::to_string(c.time_step) + ".ini");
        rg_test::write_file(ini, text);
        std::string out;
        ASSERT_EQ(run({"-B", "-I", ini.string(), files_.igc.string()}, save_report(), &out), 0) << out;
        const auto data = data_lines();
        ASSERT_EQ(data.size(), 1u) << rg_test::read_file(report());
        const auto columns = rg_test::csv_columns(data[0]);
        ASSERT_EQ(columns.size(), 20u) << data[0];
        in_airspace.push_back(std::stof(columns[18]));
        EXPECT_EQ(in_airspace.back(), c.seconds) << data[0];
        // Each checked fix counts the time it stands for: the time in the zone, not a share of it.
        EXPECT_NEAR(in_airspace.back(), 200.0f, c.between) << data[0];
    }
    // The demo's own interval gives the demo's figure.
    EXPECT_EQ(in_airspace.back(), 200.0f);
}

}  // namespace
