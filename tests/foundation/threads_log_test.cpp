// What a batch run's log says of the threads its passes used: one line for each family of passes when
// it first runs, and again only when its figure changes, not one a flight.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

class ThreadsLog : public rg_test::ProgramFolder {
protected:
    // The lines of the log that begin with `start`.
    std::vector<std::string> log_lines(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& l : rg_test::lines_of(log()))
            if (l.rfind(start, 0) == 0) found.push_back(l);
        return found;
    }
};

// Four flights checked on the setting's one thread: the figure never changes, so the check's steps are
// told once; the demo's terrain is a .trn, which no grid load pass resamples.
TEST_F(ThreadsLog, BatchRunTellsTheCheckStepsOnce) {
    const fs::path ini = dir_ / "one_thread.ini";
    rg_test::write_file(ini, rg_test::read_file(files_.settings) + "Number_of_threads=1\n");
    // Copies under other names: a flight named twice is checked once.
    const fs::path track2 = files_.track.parent_path() / ("again_" + files_.track.filename().string());
    const fs::path igc2 = files_.igc.parent_path() / ("again_" + files_.igc.filename().string());
    fs::copy_file(files_.track, track2);
    fs::copy_file(files_.igc, igc2);
    std::string out;
    ASSERT_EQ(run({"-B", "-I", ini.string(), files_.track.string(), files_.igc.string(), track2.string(),
                   igc2.string()},
                  save_report(), &out),
              0)
        << out;
    ASSERT_EQ(data_lines().size(), 4u) << out;
    EXPECT_EQ(log_lines("Check steps:"), std::vector<std::string>{"Check steps: 1 thread asked, 1 used"}) << log();
    EXPECT_TRUE(log_lines("Terrain grid load:").empty()) << log();
    EXPECT_TRUE(log_lines("Reach grid passes:").empty()) << log();
}

}  // namespace
