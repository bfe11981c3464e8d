// The map window's check again (F5) answers as a batch run does for the same files and settings: the
// rangeguard program opens the window on a flight, maybe takes another settings file by Setup > Load
// setup, checks the flight again by F5, and its result line, the notes it logs and whether its answer
// is whole are compared with what a batch run (-B) with that settings file writes: the verdict of its
// progress line, the lines of its report's trailer and its exit status. The demo flights, a flight
// with each note an answer can carry (an unknown key, a clamped value, a terrain named that cannot be
// found, a flight far below its terrain), and the airspace files a Load setup can name (a valid one
// the flight never enters, a missing one, one of random bytes, one edited between two F5s).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// One note of an answer: the input or flight it names, and what it says.
struct Note {
    std::string file;
    std::string text;
};

// What a batch run answers for one flight.
struct BatchAnswer {
    int status = -1;
    std::string verdict;      // the progress line's verdict, without its pointer to the trailer
    std::vector<Note> notes;  // the report's trailer "Warning" lines
    std::string out;          // its console, for the failure messages
};

// What the window answers at one F5.
struct WindowAnswer {
    std::string verdict;     // the result line's verdict
    bool whole = true;       // no "-- answer not whole: " note on the line
    std::string first;       // the note the line gives whole
    std::size_t count = 0;   // how many notes the line counts (the first and "+N more")
    std::string line;
};

const std::string kNotWhole = " -- answer not whole: ";

// The fields of a report line: separated by commas, a field in double quotes holding commas and its
// double quotes doubled.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> f(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            f.back() += '"';
            ++i;
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ',' && !quoted) {
            f.emplace_back();
        } else {
            f.back() += ch;
        }
    }
    return f;
}

// The batch run of `flight` with the settings `ini`, in the folder `work`.
BatchAnswer run_batch(const fs::path& work, const rg_demo::DemoFiles& demo, const fs::path& ini,
                      const fs::path& flight) {
    fs::create_directories(work);
    const fs::path report = work / "report.csv";
    rg_test::write_file(work / "answers.txt", "save " + report.string() + "\n");
    ProcessRequest req;
    req.argv = rg_test::ended_with_test({rg_test::rangeguard_exe(), "-B", "-I", ini.string(), flight.string()});
    req.workdir = work.string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = 120;
    req.env = {{"LANG", "C"},
               {"LC_ALL", "C"},
               {"DISPLAY", ""},
               {"RANGEGUARD_DIALOGS", "script"},
               {"RANGEGUARD_DIALOG_SCRIPT", (work / "answers.txt").string()},
               {"WINEPREFIX", demo.wine_prefix.string()}};
    const ProcessResult r = run_process(req);
    BatchAnswer a;
    a.status = r.exit_status;
    a.out = r.out + r.err;
    const std::string head = "1/1 " + flight.string() + ": ";
    for (const std::string& line : rg_test::lines_of(r.out))
        if (line.rfind(head, 0) == 0) {
            a.verdict = line.substr(head.size());
            const std::size_t trailer = a.verdict.find(" - answer not whole: see the report's trailer");
            if (trailer != std::string::npos) a.verdict.erase(trailer);
        }
    if (fs::exists(report))
        for (const std::string& line : rg_test::lines_of(rg_test::read_file(report)))
            if (line.rfind("Warning :,", 0) == 0) {
                const std::vector<std::string> c = csv_fields(line);
                if (c.size() >= 3) a.notes.push_back({c[1], c[2]});
            }
    return a;
}

// The window's result line at the F5 that follows the `nth` "Recompute" of its console (1 based).
WindowAnswer window_answer(const std::string& out, int nth) {
    std::size_t from = std::string::npos, to = std::string::npos;
    std::size_t at = 0;
    for (int k = 0; k < nth; ++k) {
        at = out.find("Recompute AS_Loaded", k == 0 ? 0 : at + 1);
        if (at == std::string::npos) return {};
    }
    from = at;
    to = out.find("Recompute AS_Loaded", from + 1);
    WindowAnswer a;
    for (const std::string& line : rg_test::lines_of(out.substr(from, to == std::string::npos ? to : to - from)))
        if (line.find(" outside gliding range ") != std::string::npos) a.line = line;
    const std::size_t sep = a.line.find(" : ");
    if (sep == std::string::npos) return a;
    a.verdict = a.line.substr(sep + 3);
    const std::size_t note = a.verdict.find(kNotWhole);
    if (note == std::string::npos) return a;
    a.whole = false;
    a.first = a.verdict.substr(note + kNotWhole.size());
    a.verdict.erase(note);
    a.count = 1;
    const std::size_t more = a.first.rfind(" (+");
    if (more != std::string::npos && a.first.ends_with(" more, see the log)")) {
        a.count += std::stoul(a.first.substr(more + 3));
        a.first.erase(more);
    }
    return a;
}

// The window and the batch give the same answer: the verdict; a whole answer where the batch ends
// with status 0, a note where it ends with status 1; the note given whole is the trailer's first, the
// notes counted are the trailer's; each trailer line is in the window's log (the file by its name).
void expect_same_answer(const WindowAnswer& w, const BatchAnswer& b, const std::string& log) {
    ASSERT_FALSE(b.verdict.empty()) << b.out;
    ASSERT_FALSE(w.line.empty()) << "no result line after F5";
    EXPECT_EQ(w.verdict, b.verdict) << w.line;
    ASSERT_TRUE(b.status == 0 || b.status == 1) << b.out;
    EXPECT_EQ(w.whole, b.status == 0) << w.line << "\n" << b.out;
    if (b.status == 1) {
        ASSERT_FALSE(b.notes.empty()) << b.out;
        EXPECT_EQ(w.count, b.notes.size()) << w.line;
        const std::string first = fs::path(b.notes[0].file).filename().string() + ": " + b.notes[0].text;
        EXPECT_TRUE(w.first.ends_with(first)) << w.first << "\n" << first;
    }
    for (const Note& n : b.notes)
        EXPECT_NE(log.find(fs::path(n.file).filename().string() + ": " + n.text), std::string::npos)
            << n.file << ": " << n.text;
}

// The demo's settings with `changes` (key, value): a key already there takes the value, another one
// is added; with the boxes that only inform left out, so that the dialog script holds the questions.
std::string settings_with(const fs::path& base, const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::pair<std::string, std::string>> left = changes;
    left.emplace_back("Disable_Warnings", "1");
    std::string text;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(base))) {
        if (line.empty()) continue;
        std::string out = line;
        for (auto it = left.begin(); it != left.end(); ++it)
            if (line.rfind(it->first + "=", 0) == 0) {
                out = it->first + "=" + it->second;
                left.erase(it);
                break;
            }
        text += out + "\n";
    }
    for (const auto& [key, value] : left) text += key + "=" + value + "\n";
    return text;
}

// The demo's logger flight with the fixes of its middle third 900 m lower (both altitudes, at least
// 0): it runs far below its terrain for minutes, its start and end as they were.
std::string flight_below_terrain(const fs::path& igc) {
    const std::vector<std::string> lines = rg_test::lines_of(rg_test::read_file(igc));
    std::size_t fixes = 0;
    for (const std::string& l : lines) fixes += l.rfind("B", 0) == 0 ? 1 : 0;
    std::string out;
    std::size_t k = 0;
    for (std::string l : lines) {
        if (l.rfind("B", 0) == 0 && l.size() >= 35) {
            ++k;
            if (k > fixes / 3 && k <= 2 * fixes / 3) {
                char alt[32];
                std::snprintf(alt, sizeof alt, "%05d%05d", std::max(0, std::stoi(l.substr(25, 5)) - 900),
                              std::max(0, std::stoi(l.substr(30, 5)) - 900));
                l = l.substr(0, 25) + alt + l.substr(35);
            }
        }
        out += l + "\r\n";
    }
    return out;
}

// The demo's airspace zone lifted far above the flights: a valid file whose zone no flight enters.
std::string zone_above(const fs::path& airspace) {
    std::string out;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(airspace))) {
        if (l.rfind("AL ", 0) == 0) out += "AL FL195\n";
        else if (l.rfind("AH ", 0) == 0) out += "AH FL245\n";
        else out += l + "\n";
    }
    return out;
}

std::string random_bytes(std::size_t n) {
    std::mt19937 gen(83);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += char(byte(gen));
    return s;
}

// One case: the settings the window starts with, the settings a Load setup takes (none: no Load
// setup), the flight, and whether the airspace file `edited` is edited between two F5s.
struct Case {
    std::string name;
    fs::path start;
    fs::path setup;
    fs::path flight;
    fs::path edited;  // the file edited (to zone_above) after the first F5
};

const char* const kCases[] = {"demo track",           "demo logger flight",     "unknown key",
                               "clamped value",        "terrain not found",      "far below its terrain",
                               "airspace never entered", "airspace missing",     "airspace random bytes",
                               "airspace edited"};

// The case named `name` over the demo written in `d`, its files made there.
Case make_case(const std::string& name, const fs::path& d, const rg_demo::DemoFiles& demo) {
    auto ini = [&](const std::string& file, const std::vector<std::pair<std::string, std::string>>& changes) {
        const fs::path p = d / file;
        rg_test::write_file(p, settings_with(demo.settings, changes));
        return p;
    };
    rg_test::write_file(d / "above.txt", zone_above(demo.airspace));
    const fs::path base = ini("base.ini", {});
    if (name == "demo track") return {name, base, {}, demo.track, {}};
    if (name == "demo logger flight") return {name, base, {}, demo.igc, {}};
    if (name == "unknown key") return {name, base, ini("unknown.ini", {{"Bogus_Key", "1"}}), demo.igc, {}};
    if (name == "clamped value") return {name, base, ini("clamped.ini", {{"Safety_height", "5000m"}}), demo.igc, {}};
    if (name == "terrain not found")
        return {name, ini("terrain.ini", {{"TrnFile", (d / "none.trn").string()}}), {}, demo.igc, {}};
    if (name == "far below its terrain") {
        rg_test::write_file(d / "low.igc", flight_below_terrain(demo.igc));
        return {name, base, {}, d / "low.igc", {}};
    }
    if (name == "airspace never entered")
        return {name, base, ini("above.ini", {{"AirspaceFile", (d / "above.txt").string()}}), demo.igc, {}};
    if (name == "airspace missing")
        return {name, base, ini("missing.ini", {{"AirspaceFile", (d / "missing.txt").string()}}), demo.igc, {}};
    if (name == "airspace random bytes") {
        rg_test::write_file(d / "random.txt", random_bytes(4096));
        return {name, base, ini("random.ini", {{"AirspaceFile", (d / "random.txt").string()}}), demo.igc, {}};
    }
    fs::copy_file(demo.airspace, d / "edited.txt");
    return {name, ini("edited.ini", {{"AirspaceFile", (d / "edited.txt").string()}}), {}, demo.igc, d / "edited.txt"};
}

class TwoRoads : public ::testing::TestWithParam<const char*> {};

TEST_P(TwoRoads, TheWindowsCheckAgainAnswersAsTheBatch) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no X display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    const rg_demo::DemoFiles demo = rg_test::demo_copy(dir.path() / "demo");
    const fs::path d = dir.path();
    const Case c = make_case(GetParam(), d, demo);
    const fs::path run_dir = d / "window";
    fs::create_directories(run_dir);
    const fs::path settings = c.setup.empty() ? c.start : c.setup;
    std::vector<BatchAnswer> expected;
    if (!c.edited.empty()) expected.push_back(run_batch(d / "batch before", demo, settings, c.flight));
    std::string events = "wait-idle\nsleep 300\nwait-idle\n";
    std::string answers;
    if (!c.setup.empty()) {
        events += "menu 506\nwait-idle\n";
        answers += "open " + c.setup.string() + "\n";
    }
    events += "syskey F5\nsleep 300\nwait-idle\n";
    const fs::path go = run_dir / "edited";
    if (!c.edited.empty())
        events += "screenshot first.png\nwait-file " + go.string() + "\nsyskey F5\nsleep 300\nwait-idle\n";
    events += "close\n";
    answers += "button 1\n";  // the stop question
    rg_test::WindowProgramSettings s = rg_test::demo_program(run_dir, demo, c.flight);
    s.settings_file = c.start;
    rg_test::WindowProgramRun r;
    std::thread window([&] { r = rg_test::run_window_program(rg_test::rangeguard_exe(), s, events, answers); });
    if (!c.edited.empty()) {
        // The file edited while the window is open, after its first F5.
        const fs::path shot = run_dir / "work" / "first.png";
        EXPECT_TRUE(rg_test::wait_until([&] { return fs::exists(shot) && fs::file_size(shot) > 0; }, 120, 0.1));
        rg_test::write_file(c.edited, rg_test::read_file(d / "above.txt"));
        rg_test::write_file(go, "");
    }
    window.join();
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out) << r.result.out;
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err << ::testing::PrintToString(r.dialogs);
    expected.push_back(run_batch(d / "batch", demo, settings, c.flight));
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("F5 number " + std::to_string(k + 1));
        expect_same_answer(window_answer(r.result.out, int(k) + 1), expected[k], r.log);
    }
    if (!c.edited.empty()) {
        EXPECT_NE(expected[0].verdict, expected[1].verdict);  // the edit changed the answer
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoRoads, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param;
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
});

}  // namespace
