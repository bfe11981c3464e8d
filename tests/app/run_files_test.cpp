// A run writes only its own files. The demo batch is run once with -d, whose log then holds the
// run's own account of its files (every file it read, every file it wrote, with what each is); then
// the report is named as each file the run read, in turn: each is refused, and every file the run
// reads is the same byte for byte after; a symbolic and a hard link are planted at every path the run
// wrote: no other name of a file changes; each named input is put at each name of a fixed output:
// it is kept, the output takes a numbered name, said once; and the report's folder removed while
// the run goes on is told, with status 4.
#include <atomic>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/loopback_http.hpp"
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
        EXPECT_TRUE(refused) << dialogs() << out;
        EXPECT_FALSE(beside) << out;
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

// A symbolic link, then a hard link, planted at every path the run wrote: the next run writes each
// output as a new file in the name's place; the other name keeps what it held.
TEST_F(RunFiles, NoOutputIsWrittenThroughALink) {
    fs::create_directories(work() / "Tracks");
    std::string out;
    ASSERT_EQ(run(args(), save_report(), &out), 0) << out;
    const std::vector<std::string> written = account_in_log(log(), "Written: ");
    // The report, the log, the dialog log, each flight's summary, GeoJSON file, debug listing and
    // track profile, the airspace debug listing, the reach times.
    ASSERT_GE(written.size(), 10u) << log();
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard links" : "symbolic links");
        const fs::path victims = dir_.path() / (hard ? "hard" : "symbolic");
        fs::create_directories(victims);
        std::vector<fs::path> victim;
        std::vector<std::string> held;
        for (std::size_t k = 0; k < written.size(); ++k) {
            const fs::path v = victims / ("victim" + std::to_string(k));
            std::error_code ec;
            if (hard) {
                // Another name of the file the last run wrote (an archive, a backup snapshot); a link
                // the last run left in place (not written again) is made a file first.
                if (fs::is_symlink(written[k])) fs::remove(written[k], ec);
                if (!fs::exists(written[k])) rg_test::write_file(written[k], "an earlier output " + std::to_string(k) + "\n");
                fs::create_hard_link(written[k], v);
            } else {
                rg_test::write_file(v, "another member's file " + std::to_string(k) + "\n");
                fs::remove(written[k]);
                fs::create_symlink(v, written[k]);
            }
            victim.push_back(v);
            held.push_back(rg_test::read_file(v));
        }
        EXPECT_EQ(run(args(), save_report(), &out), 0) << out;
        // No other name changed; each path written again holds a file of one name in place of the link
        // (an output of a numbered name, an escape route's profile, takes the next number instead).
        const std::vector<std::string> again = account_in_log(log(), "Written: ");
        for (std::size_t k = 0; k < written.size(); ++k) {
            EXPECT_EQ(rg_test::read_file(victim[k]), held[k]) << written[k];
            if (std::find(again.begin(), again.end(), written[k]) == again.end()) continue;
            EXPECT_FALSE(fs::is_symlink(written[k])) << written[k];
            EXPECT_FALSE(fs::equivalent(written[k], victim[k])) << written[k];
            EXPECT_EQ(fs::hard_link_count(written[k]), 1u) << written[k];
        }
        EXPECT_GE(again.size(), 10u);
        EXPECT_EQ(data_lines().size(), 2u);
    }
}

// Each file a user names for the run (the settings, the CUP file, the airspace file, the landing-area
// list, the dialog script) put at each name of a fixed output of a batch run (the log, the airspace
// debug listing, a flight's debug listing): the file is kept as it was, the output takes the first
// numbered name, and the run says so once.
TEST_F(RunFiles, AnInputAtTheNameOfAFixedOutputIsKept) {
    fs::create_directories(work() / "Tracks");
    const fs::path flights = files_.igc.parent_path();
    const struct {
        const char* what;
        fs::path at, numbered;
    } outputs[] = {
        {"the log", work() / "Rangeguard.log", work() / "Rangeguard_2.log"},
        {"the airspace debug listing", work() / "ASP.txt", work() / "ASP_2.txt"},
        {"the debug listing of a flight", flights / "behind_the_ridge_LOCAL.txt", flights / "behind_the_ridge_LOCAL_2.txt"},
    };
    const std::vector<std::string> inputs = {"settings", "CupFile", "AirspaceFile", "LA_select", "dialog script"};
    const std::string settings_text = rg_test::read_file(files_.settings);
    // The settings with `key` set to `value`.
    auto settings_with = [&](const std::string& key, const std::string& value) {
        std::string text;
        bool set = false;
        for (const std::string& line : rg_test::lines_of(settings_text)) {
            if (line.rfind(key + "=", 0) == 0) {
                text += key + "=" + value + "\n";
                set = true;
            } else {
                text += line + "\n";
            }
        }
        return set ? text : text + key + "=" + value + "\n";
    };
    for (const auto& o : outputs) {
        for (const std::string& input : inputs) {
            SCOPED_TRACE(std::string(o.what) + " / " + input);
            std::error_code ec;
            fs::remove(report(), ec);
            for (const auto& each : outputs)
                for (const fs::path& p : {each.at, each.numbered}) fs::remove(p, ec);
            const fs::path settings = dir_.path() / "run.ini";
            std::vector<std::string> a = {"-B", "-d", "-geojson", "-I", settings.string(), files_.track.string(),
                                          files_.igc.string()};
            std::unique_ptr<rg_test::ScopedEnv> script;
            std::string content;
            if (input == "settings") {
                content = settings_text;
                a[4] = o.at.string();
            } else if (input == "dialog script") {
                content = save_report();
                script = std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT", o.at);
            } else if (input == "LA_select") {
                // The fields of the demo by name, one a line.
                content = "Home field\n";
            } else {
                content = rg_test::read_file(input == "CupFile" ? files_.cup : files_.airspace);
            }
            rg_test::write_file(o.at, content);
            rg_test::write_file(settings, input == "settings" || input == "dialog script"
                                              ? settings_text
                                              : settings_with(input, o.at.string()));
            std::string out;
            const int status = run(a, save_report(), &out);
            EXPECT_LE(status, input == "LA_select" ? 1 : 0) << out;
            EXPECT_EQ(rg_test::read_file(o.at), content) << "the input was changed";
            EXPECT_TRUE(fs::is_regular_file(o.numbered)) << out;
            // Said once on standard error (a -d run's console shows the log's trace too).
            const std::string said = "Rangeguard: warning: " + std::string(o.what) + " is written as ";
            ASSERT_EQ(rg_test::count_of(out, said), 1) << out;
            const std::size_t at = out.find(said);
            const std::string line = out.substr(at, out.find('\n', at) - at);
            EXPECT_NE(line.find(o.numbered.filename().string() + ": "), std::string::npos) << line;
            EXPECT_NE(line.find(o.at.filename().string() + " holds another file and is kept as it was"), std::string::npos)
                << line;
            // And nothing else is said to be kept.
            int kept = 0;
            for (const std::string& l : rg_test::lines_of(out))
                kept += l.rfind("Rangeguard: warning: ", 0) == 0 && l.find(" holds another file") != std::string::npos;
            EXPECT_EQ(kept, 1) << out;
            EXPECT_EQ(data_lines().size(), 2u) << out;
        }
    }
}

// The report's folder removed while the run goes on (when the run asks the program's web server for
// the glider polar table, as it loads the simulator's flight, its report started): the run says that
// the report is no longer where it was written, and ends with status 4.
TEST_F(RunFiles, TheReportsFolderRemovedDuringTheRunIsTold) {
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    const fs::path folder = dir_.path() / "reports", in_folder = folder / "report.csv";
    fs::create_directories(folder);
    std::atomic<bool> removed{false};
    http.on_request([&](const std::string&) {
        std::error_code ec;
        if (!removed && fs::exists(in_folder, ec) && fs::file_size(in_folder, ec) > 0) {
            fs::remove_all(folder, ec);
            removed = true;
        }
    });
    const rg_test::ScopedEnv server("RANGEGUARD_MAKER_SERVER", ("http://127.0.0.1:" + std::to_string(http.port())));
    std::string settings;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings)))
        if (line.rfind("Auto L/D=", 0) != 0 && line.rfind("Auto_Update_Data=", 0) != 0 &&
            line.rfind("Confirm_Update=", 0) != 0)
            settings += line + "\n";
    settings += "Auto L/D=1\nAuto_Update_Data=1\nConfirm_Update=0\n";
    const fs::path ini = dir_.path() / "polar.ini";
    rg_test::write_file(ini, settings);
    std::string out;
    const int status = run({"-B", "-I", ini.string(), files_.track.string(), files_.igc.string()},
                           "save " + in_folder.string() + "\n", &out);
    ASSERT_TRUE(removed) << "the run asked the server nothing once its report was started:\n" << out;
    EXPECT_EQ(status, 4) << out;
    const std::string why = "its folder " + folder.string() + " was removed during the run";
    EXPECT_EQ(rg_test::count_of(out, "Rangeguard: error: The report " + in_folder.string() +
                                         " could not be written: " + why + "\n"),
              1)
        << out;
    // The flight whose line went nowhere is said to be checked without its line, the other not checked.
    EXPECT_NE(out.find("its line could not be written to the report: " + why), std::string::npos) << out;
    EXPECT_NE(out.find("the report cannot be written any more"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
