// The README's shell recipes, run as written in a folder that stands for a user's checkout (its
// build/ holding the programs of this build) with a home of their own: the unattended batch run, the
// script that splits an archive among four runs, the developer probe's examples and the line that
// removes an installed copy. Each must do what the README says, end with the status it promises and
// leave nothing behind in the checkout.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "support/loopback_http.hpp"
#include "support/program_folder.hpp"
#include "support/readme_text.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Every path below `root` (files, folders and links, not followed), relative to it.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.insert(it->path().lexically_relative(root).string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    return names;
}

// The checked flights of a batch report (the file column of its data lines), and its "Not checked" lines.
struct ReportRows {
    std::vector<std::string> checked;
    std::vector<std::string> not_checked;
};

ReportRows report_rows(const fs::path& report) {
    ReportRows rows;
    const auto lines = rg_test::lines_of(rg_test::read_file(report));
    std::size_t i = 1;
    for (; i < lines.size() && !lines[i].empty(); ++i) rows.checked.push_back(rg_test::csv_columns(lines[i])[1]);
    for (; i < lines.size(); ++i)
        if (lines[i].rfind("Not checked :,", 0) == 0) rows.not_checked.push_back(lines[i]);
    return rows;
}

class ReadmeRecipes : public rg_test::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        fs::create_directories(checkout() / "build");
        fs::create_directories(home());
        fs::create_directories(tmp());
        // The checkout's build/app is this test's program folder (the program and its template).
        fs::create_directory_symlink(prog(), checkout() / "build" / "app");
    }

    fs::path checkout() const { return dir_.path() / "checkout"; }
    fs::path home() const { return dir_.path() / "home"; }
    fs::path tmp() const { return dir_.path() / "tmp"; }

    // Runs a bash script in the checkout with the user's ordinary programs on PATH, the test's home and
    // temporary folder, and `env`.
    ProcessResult bash(const std::string& script, std::vector<std::pair<std::string, std::string>> env = {}) {
        const fs::path file = dir_.path() / "recipe.sh";
        rg_test::write_file(file, script);
        ProcessRequest req;
        req.argv = {"/bin/bash", file.string()};
        req.workdir = checkout().string();
        req.out = ProcessRequest::Stream::capture;
        req.err = ProcessRequest::Stream::capture;
        req.timeout_s = 240;
        req.env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home().string()}, {"TMPDIR", tmp().string()}};
        req.env.insert(req.env.end(), env.begin(), env.end());
        return run_process(req);
    }
    // Runs the unattended recipe for the club's folder: status 0, its two flights checked, none left out.
    void run_club_recipe(const std::string& recipe, const fs::path& club) {
        const ProcessResult r = bash(recipe);
        ASSERT_EQ(r.exit_status, 0) << recipe << r.out << r.err;
        const ReportRows rows = report_rows(club / "report.csv");
        EXPECT_EQ(std::multiset<std::string>(rows.checked.begin(), rows.checked.end()),
                  (std::multiset<std::string>{"ridge.igc", "LOGGER.IGC"}))
            << rg_test::read_file(club / "report.csv");
        EXPECT_TRUE(rows.not_checked.empty());
    }
};

// The unattended run checks every IGC flight of the club's folder, whatever the case of its
// extension, with the program built in the checkout; its report, log and summaries go to the club's
// folder and nothing to the checkout.
TEST_F(ReadmeRecipes, UnattendedRunChecksEveryIgcFlightOfTheClubsFolder) {
    const std::string recipe = rg_test::readme_sh_block("RANGEGUARD_DIALOG_SCRIPT=$PWD/answers.txt");
    ASSERT_FALSE(recipe.empty());
    const fs::path club = home() / "club";
    fs::create_directories(club / "flights");
    fs::copy_file(files_.settings, club / "club.ini");
    fs::copy_file(files_.igc, club / "flights" / "ridge.igc");
    fs::copy_file(files_.igc, club / "flights" / "LOGGER.IGC");
    rg_test::write_file(club / "flights" / "notes.txt", "not a flight\n");
    const auto before = tree(checkout());

    run_club_recipe(recipe, club);
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(club / "Rangeguard.log"), "fixes, duration "), 2);
    EXPECT_TRUE(fs::exists(club / "flights" / "LOGGER_SUMMARY.txt"));
    EXPECT_EQ(tree(checkout()), before) << "the run left files in the checkout";
}

// The same recipe with the club's fields and airspace given by web address and the template's
// Confirm_Update=1, run twice on one day against a loopback server: the first run downloads both files
// without a question (nobody is there to answer it), the second uses the copies without asking the
// server again; both check every flight.
TEST_F(ReadmeRecipes, UnattendedRunTwiceADayWithWebFilesChecksEveryFlight) {
    const std::string recipe = rg_test::readme_sh_block("RANGEGUARD_DIALOG_SCRIPT=$PWD/answers.txt");
    ASSERT_FALSE(recipe.empty());
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    for (const auto& [path, file] : {std::pair{"/club/fields.cup", files_.cup}, {"/club/zones.txt", files_.airspace}}) {
        LoopbackHttp::Reply r;
        r.body = rg_test::read_file(file);
        r.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
        http.set(path, r);
    }
    const fs::path club = home() / "club";
    fs::create_directories(club / "flights");
    std::string settings;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings))) {
        if (line.rfind("CupFile=", 0) == 0) settings += "CupFile=" + http.url("/club/fields.cup") + "\n";
        else if (line.rfind("AirspaceFile=", 0) == 0) settings += "AirspaceFile=" + http.url("/club/zones.txt") + "\n";
        else if (line.rfind("Auto_Update_Data=", 0) == 0 || line.rfind("Confirm_Update=", 0) == 0) continue;
        else settings += line + "\n";
    }
    settings += "Auto_Update_Data=1\nConfirm_Update=1\n";
    rg_test::write_file(club / "club.ini", settings);
    fs::copy_file(files_.igc, club / "flights" / "ridge.igc");
    fs::copy_file(files_.igc, club / "flights" / "LOGGER.IGC");

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        fs::remove(club / "report.csv");
        run_club_recipe(recipe, club);
        const std::string log = rg_test::read_file(club / "Rangeguard.log");
        EXPECT_EQ(rg_test::count_of(log, "Unattended run: answered yes"), run == 1 ? 2 : 0) << log;
    }
    // Each file asked for once on the day (its date, then the file), the second run asking nothing.
    EXPECT_EQ(http.requests(), (std::vector<std::string>{"HEAD /club/fields.cup", "GET /club/fields.cup",
                                                         "HEAD /club/zones.txt", "GET /club/zones.txt"}));
}

// The script that splits an archive among four runs checks each flight once (Condor tracks through the
// Wine prefix it names, not the one of the session it starts from), passes no other file of the archive
// as a flight (the summaries of an earlier run lie there), keeps its lists, logs and reports out of the
// checkout, and ends with the highest status of its runs: 1 when a flight was not checked.
TEST_F(ReadmeRecipes, ArchiveScriptChecksEachFlightOnceAndEndsWithTheWorstStatus) {
    const std::string recipe = rg_test::readme_sh_block("split -e -n r/4");
    ASSERT_FALSE(recipe.empty());
    // The session's Wine prefix holds no Condor; the one the script names ($HOME/.wine) is the demo's.
    fs::create_directory_symlink(files_.wine_prefix, home() / ".wine");
    const fs::path elsewhere = dir_.path() / "session-prefix";
    fs::create_directories(elsewhere);
    const fs::path club = home() / "club", archive = club / "archive";
    fs::create_directories(archive);
    fs::copy_file(files_.settings, club / "club.ini");
    fs::copy_file(files_.track, archive / "local.ftr");
    fs::copy_file(files_.igc, archive / "ridge.igc");
    fs::copy_file(files_.igc, archive / "LOGGER.IGC");
    fs::copy_file(files_.igc, archive / "second.igc");
    fs::copy_file(files_.igc, archive / "third.igc");
    const std::multiset<std::string> flights{"local.ftr", "ridge.igc", "LOGGER.IGC", "second.igc", "third.igc"};

    struct Case {
        const char* name;
        bool broken_flight;  // an IGC file without a fix joins the archive
        int status;
    };
    const Case cases[] = {
        {"every flight checked", false, 0},
        {"again, the summaries of the first run beside the flights", false, 0},
        {"a flight that cannot be checked", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.broken_flight) rg_test::write_file(archive / "broken.igc", "AXXX broken\r\nHFDTE150626\r\n");
        fs::remove_all(tmp());
        fs::create_directories(tmp());
        rg_test::write_file(checkout() / "check-archive.sh", recipe);
        const auto before = tree(checkout());

        const ProcessResult r = bash("exec bash check-archive.sh\n", {{"WINEPREFIX", elsewhere.string()}});
        EXPECT_EQ(r.exit_status, c.status) << r.out << r.err;
        EXPECT_EQ(tree(checkout()), before) << "the runs left files in the checkout";

        // The runs' folder: the four lists, each run's folder with its log, the four reports.
        std::vector<fs::path> made;
        for (const auto& e : fs::directory_iterator(tmp())) made.push_back(e.path());
        ASSERT_EQ(made.size(), 1u) << "folders made below TMPDIR";
        const fs::path runs = made[0];
        EXPECT_NE(r.out.find("the reports are in " + runs.string()), std::string::npos) << r.out;
        std::multiset<std::string> checked;
        std::vector<std::string> not_checked;
        int reports = 0;
        for (const char* part : {"part.aa", "part.ab", "part.ac", "part.ad"}) {
            SCOPED_TRACE(part);
            const fs::path report = runs / ("report-" + std::string(part) + ".csv");
            ASSERT_TRUE(fs::exists(report));
            ++reports;
            const ReportRows rows = report_rows(report);
            checked.insert(rows.checked.begin(), rows.checked.end());
            not_checked.insert(not_checked.end(), rows.not_checked.begin(), rows.not_checked.end());
            const std::string log = rg_test::read_file(runs / ("run-" + std::string(part)) / "Rangeguard.log");
            EXPECT_EQ(rg_test::count_of(log, "fixes, duration "), int(rows.checked.size())) << log;
        }
        EXPECT_EQ(reports, 4);
        EXPECT_EQ(checked, flights);
        ASSERT_EQ(not_checked.size(), c.broken_flight ? 1u : 0u) << r.out << r.err;
        if (c.broken_flight) {
            EXPECT_NE(not_checked[0].find("broken.igc"), std::string::npos) << not_checked[0];
        }
        EXPECT_TRUE(fs::exists(archive / "local_SUMMARY.txt"));
    }
}

// The developer probe's examples, run from the checkout on the public sample files: each line works, the
// images are PNG files in the folder the examples make for what the probe writes, and nothing is left in
// the checkout.
TEST_F(ReadmeRecipes, ProbeExamplesLeaveNothingInTheCheckout) {
    RG_REQUIRE_DATA();
    const std::string recipe = rg_test::readme_sh_block("\"$probe\" reach ");
    ASSERT_FALSE(recipe.empty());
    fs::create_directories(checkout() / "build" / "tools" / "rgprobe");
    fs::create_symlink(rg_test::rgprobe_path(), checkout() / "build" / "tools" / "rgprobe" / "rgprobe");
    fs::create_directories(checkout() / "tests");
    fs::create_directory_symlink(rg_test::data_dir(), checkout() / "tests" / "data");
    const auto before = tree(checkout());
    // One line failing fails the whole: each line's status counts.
    const ProcessResult r = bash("set -e\n" + recipe + "echo \"written in: $PWD\"\n");
    ASSERT_EQ(r.exit_status, 0) << recipe << r.out << r.err;
    EXPECT_EQ(rg_test::count_of(recipe, "\n\"$probe\" "), 10) << recipe;
    EXPECT_EQ(tree(checkout()), before) << "the examples left files in the checkout";
    const std::size_t at = r.out.rfind("written in: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const fs::path out = r.out.substr(at + 12, r.out.find('\n', at) - at - 12);
    EXPECT_EQ(out.parent_path(), tmp());
    for (const char* png : {"relief.png", "reach.png"}) {
        SCOPED_TRACE(png);
        const std::string bytes = rg_test::read_file(out / png);
        ASSERT_GT(bytes.size(), 1000u);
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
}

// The line that removes an installed copy: after an install into a prefix that already holds other
// programs, files and an empty folder, the prefix is as it was before the install, no more, no less.
TEST_F(ReadmeRecipes, UninstallLineLeavesThePrefixAsItWas) {
    const std::string recipe = rg_test::readme_sh_block("install_manifest.txt");
    ASSERT_FALSE(recipe.empty());
    const fs::path prefix = dir_.path() / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "man");
    fs::create_directories(prefix / "share" / "doc" / "other");
    rg_test::write_file(prefix / "bin" / "other-tool", "#!/bin/sh\n");
    rg_test::write_file(prefix / "share" / "doc" / "other" / "README", "another program's\n");
    const auto before = tree(prefix);

    // The build writes its lists into its own folder, which other tests install from too: the install
    // takes its turn (tests/install/locked_install.sh), which copies the lists of this install.
    std::string out;
    const fs::path lists = dir_.path() / "lists";
    ASSERT_EQ(rg_test::run_program({"/bin/bash", RG_SOURCE_DIR "/tests/install/locked_install.sh", RG_CMAKE_COMMAND, RG_BINARY_DIR,
                                    prefix.string(), lists.string()},
                                   &out),
              0)
        << out;
    const std::string manifest = rg_test::read_file(lists / "install_manifest.txt");
    const std::string folders = rg_test::read_file(lists / "install_folders.txt");
    for (const std::string& l : rg_test::lines_of(manifest)) EXPECT_EQ(l.rfind(prefix.string() + "/", 0), 0u) << l;
    for (const std::string& l : rg_test::lines_of(folders)) EXPECT_EQ(l.rfind(prefix.string() + "/", 0), 0u) << l;
    ASSERT_FALSE(manifest.empty()) << "no manifest of this install";
    // The folders made: those of its files that the prefix did not hold, the deepest first.
    EXPECT_EQ(rg_test::lines_of(folders).front().rfind(prefix.string() + "/share/", 0), 0u) << folders;
    EXPECT_NE(folders.find(prefix.string() + "/share/man/man1\n"), std::string::npos) << folders;
    EXPECT_EQ(folders.find(prefix.string() + "/share/man\n"), std::string::npos) << folders;
    EXPECT_EQ(folders.find(prefix.string() + "/bin\n"), std::string::npos) << folders;
    ASSERT_TRUE(fs::exists(prefix / "bin" / "rangeguard"));
    ASSERT_TRUE(fs::exists(prefix / "share" / "rangeguard" / "Manual" / "Rangeguard_EN.html"));
    rg_test::write_file(checkout() / "build" / "install_manifest.txt", manifest);
    rg_test::write_file(checkout() / "build" / "install_folders.txt", folders);
    const auto checkout_before = tree(checkout());

    // The line names no prefix: the lists name the files and folders of the install.
    const ProcessResult r = bash(recipe);
    ASSERT_EQ(r.exit_status, 0) << recipe << r.out << r.err;
    EXPECT_EQ(tree(prefix), before);
    EXPECT_EQ(tree(checkout()), checkout_before);
}

}  // namespace
