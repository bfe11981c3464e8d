// A batch over flights on one landscape keeps the terrain from one flight to the next; its results are
// those of one run per flight: the same report lines, the same summary files, byte for byte. Driven
// through the rangeguard executable with the dialogs answered by a script.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// What a run leaves: the report's data lines and each flight's summary.
struct Outcome {
    std::vector<std::string> lines;
    std::vector<std::string> summaries;
};

class KeptLandscapeBatch : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(work());
        fs::create_directories(flights());
        cwd_ = std::make_unique<rg_test::ScopedCwd>(work());
        const std::pair<const char*, const char*> vars[] = {
            {"RANGEGUARD_DIALOGS", nullptr}, {"DISPLAY", nullptr},         {"LANG", "C"},
            {"LC_ALL", nullptr},             {"LC_MESSAGES", nullptr},
        };
        for (const auto& [k, v] : vars) env_.push_back(std::make_unique<rg_test::ScopedEnv>(k, v));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT", script()));
    }
    void TearDown() override {
        env_.clear();
        cwd_.reset();
    }
    fs::path work() const { return dir_.path() / "work"; }
    fs::path flights() const { return dir_.path() / "flights"; }
    fs::path script() const { return dir_.path() / "answers.txt"; }
    fs::path report() const { return work() / "report.csv"; }
    // Every file below `p` dated an hour back: the loader keeps only files that are not being written.
    static void age_all(const fs::path& p) {
        const auto t = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& e : fs::recursive_directory_iterator(p))
            if (e.is_regular_file()) fs::last_write_time(e.path(), t);
    }
    // One batch run over the flights (names in `flights()`); the console text in *out.
    Outcome run(const fs::path& settings, const std::vector<std::string>& names, std::string* out = nullptr) {
        rg_test::write_file(script(), "save " + report().string() + "\n");
        std::vector<std::string> argv{rg_test::rangeguard_exe(), "-B", "-I", settings.string()};
        for (const auto& n : names) argv.push_back((flights() / n).string());
        std::string o;
        EXPECT_EQ(rg_test::run_program(argv, &o), 0) << o;
        if (out) *out = o;
        Outcome r;
        const auto l = rg_test::lines_of(rg_test::read_file(report()));
        for (std::size_t i = 1; i < l.size() && !l[i].empty(); ++i) r.lines.push_back(l[i]);
        for (const auto& n : names) {
            const fs::path s = flights() / (fs::path(n).stem().string() + "_SUMMARY.txt");
            r.summaries.push_back(fs::exists(s) ? rg_test::read_file(s) : std::string("(none)"));
        }
        return r;
    }
    // The batch of all flights against one run per flight.
    void expect_batch_is_runs(const fs::path& settings, const std::vector<std::string>& names, const char* kept) {
        std::string console;
        const Outcome batch = run(settings, names, &console);
        EXPECT_EQ(int(batch.lines.size()), int(names.size())) << console;
        // The trace of a batch run is in its log.
        const std::string trace = rg_test::read_file(work() / "Rangeguard.log");
        EXPECT_GE(rg_test::count_of(trace, kept), int(names.size()) / 2) << trace;
        for (std::size_t k = 0; k < names.size(); ++k) {
            const Outcome one = run(settings, {names[k]});
            ASSERT_EQ(one.lines.size(), 1u) << names[k];
            ASSERT_LT(k, batch.lines.size());
            EXPECT_EQ(batch.lines[k], one.lines[0]) << names[k];
            EXPECT_EQ(batch.summaries[k], one.summaries[0]) << names[k];
        }
    }

    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

// The demo's track twice, then its logger flight twice: two windows on one .trn. (The tracks come
// first: a track read after an IGC file keeps that file's competition number, with or without the
// kept terrain.)
TEST_F(KeptLandscapeBatch, DemoFlightsGiveWhatOneRunPerFlightGives) {
    const rg_demo::DemoFiles demo = rg_test::demo_copy(dir_.path() / "demo");
    age_all(demo.landscape_dir);
    env_.push_back(std::make_unique<rg_test::ScopedEnv>("WINEPREFIX", demo.wine_prefix));
    const std::vector<std::string> names{"a_track.ftr", "b_track.ftr", "c_logger.igc", "d_logger.igc"};
    for (const auto& n : names) fs::copy_file(n.ends_with(".ftr") ? demo.track : demo.igc, flights() / n);
    expect_batch_is_runs(demo.settings, names, "Terrain kept in memory");
}

// The sample flight over the sample grid, whole and cut to its first half (another window), then
// whole again: the 90 m cells of the second and third come partly or wholly from the first.
TEST_F(KeptLandscapeBatch, SampleFlightsOverTheSampleGridGiveWhatOneRunPerFlightGives) {
    RG_REQUIRE_DATA();
    const fs::path igc = rg_test::data_file("igc/DEMO.IGC");
    const std::string text = rg_test::read_file(igc);
    const auto lines = rg_test::lines_of(text);
    int nb = 0;
    for (const auto& l : lines) nb += l.starts_with("B") ? 1 : 0;
    std::string half;
    int b = 0;
    for (const auto& l : lines) {
        if (l.starts_with("B") && ++b > nb / 2) continue;
        half += l + "\r\n";
    }
    fs::copy_file(igc, flights() / "a_whole.igc");
    rg_test::write_file(flights() / "b_half.igc", half);
    fs::copy_file(igc, flights() / "c_whole.igc");
    const fs::path ini = work() / "sample.ini";
    rg_test::write_file(ini, "Version_Number=4120\nAuto_Update_Data=0\nAuto L/D=0\nWrite_Summary=1\nCupFile=" +
                                 rg_test::data_file("cup/DEMO_points.cup").string() +
                                 "\nTrnFile=" + rg_test::data_file("dem/DEMO.DEM").string() + "\n");
    expect_batch_is_runs(ini, {"a_whole.igc", "b_half.igc", "c_whole.igc"}, "Grid kept in memory");
}

}  // namespace
