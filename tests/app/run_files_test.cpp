// A run writes only its own files. The demo batch is run once with -d, whose log then holds the
// run's own account of its files (every file it read, every file it wrote, with what each is); then
// the report is named as each file the run read, in turn: each is refused, or kept with the report
// written beside it, and every file the run reads is the same byte for byte after; and a link is
// planted at every path the run wrote: no link's target changes.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The files a run's log (-d) says it read or wrote, each once, in the order said.
std::vector<std::string> account_in_log(const std::string& log, const std::string& what) {
    std::vector<std::string> paths;
    for (const std::string& line : rg_test::lines_of(log)) {
        if (line.rfind(what, 0) != 0) continue;
        const std::size_t open = line.rfind(" (");
        if (open == std::string::npos) continue;
        const std::string p = line.substr(what.size(), open - what.size());
        if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
    }
    return paths;
}

class RunFiles : public rg_test::ProgramFolder {
protected:
    std::vector<std::string> args() const {
        return {"-B", "-d", "-geojson", "-I", files_.settings.string(), files_.track.string(), files_.igc.string()};
    }
};

TEST_F(RunFiles, TheReportIsNeverWrittenOverAFileTheRunReads) {
    // A web configuration beside the program, which the run reads.
    rg_test::write_file(prog() / "Rangeguard_web.cfg", "# no web address here\n");
    fs::create_directories(work() / "Tracks");
    std::string out;
    ASSERT_EQ(run(args(), save_report(), &out), 0) << out;
    const std::vector<std::string> inputs = account_in_log(log(), "Read: ");
    // Among them, the files the issue named and those a user names.
    for (const fs::path& p : {files_.settings, files_.track, files_.igc, files_.cup, files_.airspace,
                              files_.wine_prefix / "user.reg", files_.landscape_dir / "RGDemo.trn",
                              files_.landscape_dir / "RGDemo.apt", prog() / "Rangeguard_web.cfg", script()}) {
        bool found = false;
        for (const std::string& i : inputs) found = found || fs::equivalent(i, p);
        EXPECT_TRUE(found) << p << " is not in the run's account:\n" << log();
    }
    std::map<std::string, std::string> before;
    for (const std::string& i : inputs) before[i] = rg_test::read_file(i);
    ASSERT_GE(inputs.size(), 10u);

    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::error_code ec;
        fs::remove(report(), ec);
        fs::remove(dialog_log(), ec);
        const std::string answers = "save " + input + "\n" + save_report();
        const int status = run(args(), answers, &out);
        EXPECT_EQ(status, 0) << out;
        // Every file the run reads, as it was (the dialog script: as this run's answers).
        for (const std::string& i : inputs) {
            if (fs::equivalent(i, script())) {
                EXPECT_EQ(rg_test::read_file(i), answers) << i;
            } else {
                EXPECT_TRUE(rg_test::read_file(i) == before[i]) << i << " was changed";
            }
        }
        // Refused when the run had read it already; else kept, and the report written beside it.
        const bool refused = dialogs().find("The report " + input + " is ") != std::string::npos;
        const std::string moved = input + "_2.csv";
        const bool beside = out.find("the report is written as " + moved + ": " + input + " is no report") !=
                            std::string::npos;
        EXPECT_TRUE(refused != beside) << dialogs() << out;
        if (refused) {
            EXPECT_EQ(data_lines().size(), 2u);
        }
        if (beside) {
            EXPECT_FALSE(fs::exists(report()));
            EXPECT_NE(rg_test::read_file(moved).find("\nRL,behind_the_ridge.igc,"), std::string::npos);
            fs::remove(moved, ec);
        }
    }
}

TEST_F(RunFiles, NoOutputIsWrittenThroughALink) {
    fs::create_directories(work() / "Tracks");
    std::string out;
    ASSERT_EQ(run(args(), save_report(), &out), 0) << out;
    const std::vector<std::string> written = account_in_log(log(), "Written: ");
    // The report, the log, the dialog log, each flight's summary, GeoJSON file, debug listing and
    // track profile, the airspace debug listing.
    ASSERT_GE(written.size(), 10u) << log();
    fs::create_directories(dir_.path() / "victims");
    std::vector<fs::path> victims;
    for (std::size_t k = 0; k < written.size(); ++k) {
        const fs::path v = dir_.path() / "victims" / ("victim" + std::to_string(k));
        rg_test::write_file(v, "another member's file " + std::to_string(k) + "\n");
        victims.push_back(v);
        fs::remove(written[k]);
        fs::create_symlink(v, written[k]);
    }
    EXPECT_EQ(run(args(), save_report(), &out), 0) << out;
    // No target changed; each path written again holds the new file in place of the link (an output of
    // a numbered name, an escape route's profile, takes the next number instead).
    const std::vector<std::string> again = account_in_log(log(), "Written: ");
    for (std::size_t k = 0; k < written.size(); ++k) {
        EXPECT_EQ(rg_test::read_file(victims[k]), "another member's file " + std::to_string(k) + "\n") << written[k];
        if (std::find(again.begin(), again.end(), written[k]) != again.end()) {
            EXPECT_FALSE(fs::is_symlink(written[k])) << written[k];
        }
    }
    EXPECT_GE(again.size(), 10u);
    EXPECT_EQ(data_lines().size(), 2u);
}

}  // namespace
