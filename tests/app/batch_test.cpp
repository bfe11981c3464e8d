// Batch mode and run selection, driven through the rangeguard executable: the demo landscape in a
// fake Wine prefix, dialogs answered by a script, and what the run leaves behind (report, log, dialog
// log, exit status).
#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/load_services.hpp"
#include "app/rg_batch.hpp"
#include "check/check_reports.hpp"
#include "foundation/text.hpp"
#include "app/run_selection.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// A run of the program with its standard output and standard error apart, and optionally a limit on
// the size of the files it writes (SIGXFSZ ignored: a write past it fails as on a full disk).
struct Child {
    pid_t pid = -1;
    int out_fd = -1, err_fd = -1;
};
Child start(const std::vector<std::string>& argv, rlim_t file_size = RLIM_INFINITY) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    Child r;
    r.pid = ::fork();
    if (r.pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(250);
        ::close(out[0]);
        ::close(err[0]);
        if (file_size != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit rl{file_size, file_size};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(251);
        }
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        ::_exit(252);
    }
    ::close(out[1]);
    ::close(err[1]);
    r.out_fd = out[0];
    r.err_fd = err[0];
    return r;
}
// Waits for the run, collecting what it wrote; returns its exit status.
int finish(Child& r, std::string* out, std::string* err) {
    return rg_test::collect_child(r.pid, r.out_fd, r.err_fd, out, err);
}

class Batch : public rg_test::ProgramFolder {
protected:
    // run() with standard error apart and a limit on the size of the files written.
    int run_split(const std::vector<std::string>& args, const std::string& answers, std::string* err,
                  rlim_t file_size = RLIM_INFINITY, std::string* out = nullptr) {
        rg_test::write_file(script(), answers);
        std::vector<std::string> argv{(prog() / "rangeguard").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        Child r = start(argv, file_size);
        return finish(r, out, err);
    }
};

TEST_F(Batch, DemoFlightsGiveHeaderAndTrailer) {
    std::string out;
    ASSERT_EQ(run(demo_args({files_.track.string(), files_.igc.string()}), save_report(), &out), 0) << out;
    const auto lines = report_lines();
    ASSERT_GE(lines.size(), 4u) << rg_test::read_file(report());
    // Low-height threshold 200 m and airspace checking on: 13 + 4 + 3 columns.
    EXPECT_EQ(lines[0],
              "CN,File,Date,% out of gl. range,time (s) out,time out,flight time,dHmiss. ave,dHmiss. max,Glider,L/D,"
              "DH Arr.,DH Gnd, % < 200m AGL, time (s) < 200m AGL, time < 200m AGL,min AGL(m), % in A.S. , "
              "time (s) in A.S., time in A.S.");
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 19);
    const std::size_t n = lines.size();
    // The terrain of the last flight loaded, then the one CUP file of the settings.
    EXPECT_EQ(lines[n - 2], "Terrain file :," + trn().string());
    EXPECT_EQ(lines[n - 1], "CUP file :," + files_.cup.string());
    EXPECT_EQ(lines[n - 3], "");
    EXPECT_EQ(int(data_lines().size()), flight_check_available() ? 2 : 0);

    // Both flights were loaded, in command-line order, over the landscape's terrain; the console frames
    // count them.
    const std::string text = log();
    const std::size_t p1 = text.find(files_.track.string()), p2 = text.find(files_.igc.string());
    ASSERT_NE(p1, std::string::npos) << text;
    ASSERT_NE(p2, std::string::npos);
    EXPECT_LT(p1, p2);
    EXPECT_EQ(rg_test::count_of(text, "Terrain " + trn().string() + " (1536 x 1536 cells), map image "), 2) << text;
    const std::string stars = "| " + std::string(45, '*') + "\n";
    EXPECT_NE(text.find(stars + "| 1 " + files_.track.string() + "\n" + stars), std::string::npos) << text;
    EXPECT_NE(text.find("\n| 2 " + files_.igc.string() + "\n"), std::string::npos);
    // The console: one line per flight, its number of the total, its name and its verdict; the trace
    // is in the log.
    const auto console = rg_test::lines_of(out);
    ASSERT_EQ(console.size(), 2u) << out;
    EXPECT_EQ(console[0].rfind("1/2 " + files_.track.string() + ": ", 0), 0u) << out;
    EXPECT_EQ(console[1].rfind("2/2 " + files_.igc.string() + ": ", 0), 0u) << out;
    if (flight_check_available()) {
        EXPECT_NE(console[0].find("0:00:00 outside gliding range"), std::string::npos) << out;
        EXPECT_NE(console[1].find("0:16:40 outside gliding range"), std::string::npos) << out;
    }
    // The track's own fixes (one per second) and the IGC's (one every 4 s) reached the terrain stage.
    EXPECT_NE(text.find(std::to_string(rg_demo::flight_in_range().size()) + " fixes, duration "), std::string::npos);
    EXPECT_NE(text.find(std::to_string((rg_demo::flight_behind_ridge().back().t / 4) + 1) + " fixes, duration "),
              std::string::npos);
    if (!flight_check_available()) {
        EXPECT_NE(text.find("Flight 1 not checked: " + files_.track.string()), std::string::npos);
        EXPECT_NE(text.find("Flight 2 not checked: " + files_.igc.string()), std::string::npos);
        return;
    }
    // What the demo is made to show: the track stays within gliding range, the IGC flight leaves it once
    // (behind the ridge) and crosses the airspace zone on its way home.
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 2u);
    const auto local = rg_test::csv_columns(data[0], ','), ridge = rg_test::csv_columns(data[1], ',');
    ASSERT_EQ(local.size(), 20u) << data[0];
    ASSERT_EQ(ridge.size(), 20u) << data[1];
    // Each flight with its own competition id, date and glider: the track's from the track, the
    // logger's from its header (its glider type, as it names no glider otherwise).
    EXPECT_EQ(data[0].rfind("RG,local_flight.ftr,15/06/2026,", 0), 0u) << data[0];
    EXPECT_EQ(data[1].rfind("RL,behind_the_ridge.igc,15/06/2026,", 0), 0u) << data[1];
    EXPECT_EQ(local[9], "ASK21");
    EXPECT_EQ(ridge[9], "LS4");
    EXPECT_EQ(local[1], "local_flight.ftr");
    EXPECT_EQ(local[4], "0.0");   // time (s) out of gliding range
    EXPECT_EQ(local[18], "0.0");  // time (s) in airspace
    EXPECT_EQ(ridge[1], "behind_the_ridge.igc");
    EXPECT_GT(std::stof(ridge[4]), 60.0f);
    EXPECT_GT(std::stof(ridge[18]), 0.0f);
    const fs::path s1 = files_.track.parent_path() / "local_flight_SUMMARY.txt";
    const fs::path s2 = files_.igc.parent_path() / "behind_the_ridge_SUMMARY.txt";
    ASSERT_TRUE(fs::exists(s1));
    ASSERT_TRUE(fs::exists(s2));
    // One departure from gliding range, and one return.
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(s1), "Sortie local"), 0);
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(s2), "Sortie local"), 1);
    EXPECT_EQ(rg_test::count_of(rg_test::read_file(s2), "Local OK"), 2);
}

TEST_F(Batch, AirspaceIsLoadedForEveryFlight) {
    ASSERT_EQ(run(demo_args({files_.track.string(), files_.igc.string()}), save_report()), 0);
    EXPECT_EQ(rg_test::count_of(log(), "Airspace for this flight: " + files_.airspace.string()), 2) << log();

    // Display and checking off: no airspace is read although a file is set.
    std::string ini = rg_test::read_file(files_.settings);
    ini += "Check Airspace=0\nShow Airspace=0\n";
    rg_test::write_file(files_.settings, ini);
    ASSERT_EQ(run(demo_args({files_.track.string(), files_.igc.string()}), save_report()), 0);
    EXPECT_EQ(rg_test::count_of(log(), "Airspace for this flight"), 0) << log();
    // Without airspace checking the header has no airspace columns.
    const std::string header = report_lines().at(0);
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 16);
}

// The airspace file's text is read once in a run while it is unchanged; its zones are still chosen
// for each flight. What the file holds that cannot be used as written is said once on standard error,
// and logged at every flight.
TEST_F(Batch, UnchangedAirspaceFileIsReadOnce) {
    // A zone far from both flights whose ceiling cannot be read: not the flights' concern (status 0),
    // but a thing of the file worth saying.
    rg_test::write_file(files_.airspace, rg_test::read_file(files_.airspace) +
                                             "AC D\nAN FAR AWAY\nAL SFC\nAH NOTAM\nDP 10:00:00 N 010:00:00 W\n"
                                             "DP 10:01:00 N 010:00:00 W\nDP 10:01:00 N 010:01:00 W\n");
    std::string err;
    ASSERT_EQ(run_split(demo_args({files_.track.string(), files_.igc.string()}), save_report(), &err), 0) << err;
    const std::string text = log();
    EXPECT_EQ(rg_test::count_of(text, "Airspace for this flight: " + files_.airspace.string()), 2) << text;
    EXPECT_EQ(rg_test::count_of(text, "Airspace file read: " + files_.airspace.string()), 1) << text;
    const std::string said = "ceiling \"NOTAM\" cannot be read";
    EXPECT_EQ(rg_test::count_of(err, said), 1) << err;
    EXPECT_EQ(rg_test::count_of(text, said), 2) << text;

    // The file changed between two runs' reads is read again and its problems said again: a run of
    // its own says them once.
    err.clear();
    ASSERT_EQ(run_split(demo_args({files_.igc.string()}), save_report(), &err), 0) << err;
    EXPECT_EQ(rg_test::count_of(err, said), 1) << err;
}

// A zone whose outline the file cuts short (fewer than three distinct points) does not say where it
// lies: under the flights or far from them, it is a shortfall of the airspace file, said once by the
// file's name on standard error and in the trailer (never as a warning about the first flight), and
// the run ends with status 1; the whole zones are checked as before.
TEST_F(Batch, ZoneCutShortIsTheFilesShortfallWhereverItLies) {
    const std::string airspace = rg_test::read_file(files_.airspace);
    const std::vector<std::string> flights{files_.track.string(), files_.igc.string()};
    std::string err, out;
    ASSERT_EQ(run_split(demo_args(flights), save_report(), &err, RLIM_INFINITY, &out), 0) << err;
    const auto base = data_lines();
    ASSERT_EQ(base.size(), 2u);
    // The demo zone's first points, under the way home of the flight behind the ridge.
    std::vector<std::string> points;
    for (const std::string& l : rg_test::lines_of(airspace))
        if (l.rfind("DP ", 0) == 0) points.push_back(l);
    ASSERT_GE(points.size(), 3u);
    const std::string head = "AC D\nAN CUT TMA\nAL FL65\nAH FL95\n";
    const struct {
        const char* what;
        std::string zone;
        bool cut_zone_first = true;  // the cut zone is the file's first problem
    } cases[] = {
        {"two points under the flight", head + points[0] + "\n" + points[1] + "\n"},
        {"one point under the flight", head + points[1] + "\n"},
        {"two points far away", head + "DP 10:00:00 N 010:00:00 W\nDP 10:01:00 N 010:00:00 W\n"},
        {"the file ends in the zone", head + points[0] + "\n" + points[1] + "\nDP 45:1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rg_test::write_file(files_.airspace, airspace + c.zone);
        err.clear();
        out.clear();
        EXPECT_EQ(run_split(demo_args(flights), save_report(), &err, RLIM_INFINITY, &out), 1) << err;
        int trailer = 0;
        for (const std::string& l : report_lines())
            if (l.rfind("Warning :", 0) == 0) {
                ++trailer;
                EXPECT_EQ(l.rfind("Warning :," + files_.airspace.string() + ",", 0), 0u) << l;
            }
        EXPECT_EQ(trailer, 1) << rg_test::read_file(report());
        EXPECT_EQ(rg_test::count_of(err, "Rangeguard: warning: " + files_.airspace.string() + ": "), 1) << err;
        // The cut zone, named once on standard error: in the file's line (when it is its first problem).
        EXPECT_EQ(rg_test::count_of(err, "CUT TMA"), c.cut_zone_first ? 1 : 0) << err;
        const auto data = data_lines();
        ASSERT_EQ(data.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const auto cols = rg_test::csv_columns(data[k]), was = rg_test::csv_columns(base[k]);
            ASSERT_EQ(cols.size(), was.size());
            for (const std::size_t col : {17u, 18u}) EXPECT_EQ(cols[col], was[col]) << data[k];
        }
    }
    rg_test::write_file(files_.airspace, airspace);
}

// Every input the settings name, made short in each way it can be: the run of two flights ends with the
// status of an answer that is not whole, its trailer has exactly one line naming that input (the input
// concerns both flights: told once), and the report lines have the figures of what was actually used
// (the same as with the input whole, or the value taken).
TEST_F(Batch, EachInputMadeShortIsOneTrailerLineAndStatusOne) {
    const std::string settings = rg_test::read_file(files_.settings);
    std::string base_out;
    const std::vector<std::string> flights{files_.track.string(), files_.igc.string()};
    ASSERT_EQ(run(demo_args(flights), save_report(), &base_out), 0) << base_out;
    const auto base = data_lines();
    ASSERT_EQ(base.size(), 2u);
    const auto base_cols = rg_test::csv_columns(base[1], ',');
    ASSERT_EQ(base_cols.size(), 20u);
    for (const std::string& l : report_lines()) EXPECT_EQ(l.rfind("Warning :", 0), std::string::npos) << l;

    const std::string airspace = rg_test::read_file(files_.airspace);
    const fs::path dir = dir_.path();
    struct Way {
        std::string what;
        std::string settings_lines;  // appended to the demo's settings
        std::vector<std::pair<std::string, std::string>> files;  // written first: name in dir, text
        std::string named;  // the input as the trailer line must name it
        int dh_arr = 300;   // the arrival safety height used, m
        bool same_times = true;  // the times are those of the whole input
    };
    struct Input {
        std::string name;
        std::vector<Way> ways;
    };
    const std::string cup2 = (dir / "more.cup").string(), list = (dir / "list.txt").string();
    const std::string air2 = (dir / "air2.txt").string();
    const std::string web = "http://127.0.0.1:9/extra.cup";
    const std::vector<Input> inputs = {
        {"settings values",
         {{"a decimal comma", "Safety_height=30,5\n", {}, files_.settings.string(), 30, false},
          {"a misspelt key", "Safty_height=250m\n", {}, files_.settings.string()},
          {"a value that cannot be read", "Safety_height=abc\n", {}, files_.settings.string()}}},
        {"CUP file",
         {{"an empty file", "CupFile=" + cup2 + "\n", {{"more.cup", ""}}, cup2},
          {"a header only", "CupFile=" + cup2 + "\n", {{"more.cup", "name,code,country,lat,lon,elev,style\n"}}, cup2},
          {"a flight renamed", "CupFile=" + cup2 + "\n",
           {{"more.cup", rg_test::read_file(files_.igc)}}, cup2}}},
        {"landing-area list",
         {{"a missing file", "LA_select=" + list + "\n", {}, list},
          {"a folder", "LA_select=" + dir.string() + "\n", {}, dir.string()},
          {"a name naming no field", "LA_select=" + list + "\n",
           {{"list.txt", "Demo Airfield\nField East\nField South\nField North\nNo such field\n"}}, list}}},
        {"airspace file",
         {{"a zone record that cannot be read", "AirspaceFile=" + air2 + "\n",
           {{"air2.txt", airspace.substr(0, airspace.find("DP ")) + "DP nonsense\n" + airspace.substr(airspace.find("DP "))}},
           air2}}},
        {"web copy",
         {{"no copy and updates off", "CupFile=" + web + "\n", {}, web}}},
    };
    int rows = 0;
    for (const Input& input : inputs)
        for (const Way& way : input.ways) {
            SCOPED_TRACE(input.name + ": " + way.what);
            ++rows;
            for (const auto& [name, text] : way.files) rg_test::write_file(dir / name, text);
            rg_test::write_file(files_.settings, settings + way.settings_lines);
            std::string out;
            EXPECT_EQ(run(demo_args(flights), save_report(), &out), 1) << out;
            int naming = 0;
            for (const std::string& l : report_lines())
                if (l.rfind("Warning :,", 0) == 0 && l.find(way.named) != std::string::npos) ++naming;
            EXPECT_EQ(naming, 1) << rg_test::read_file(report());
            // Said once on standard error: the settings' lines when they are read ("rangeguard: <file>
            // line N: ..."), the others in the run's closing list ("Rangeguard: warning: <file>: ...").
            int said = 0;
            std::istringstream said_lines(out);
            for (std::string l; std::getline(said_lines, l);)
                said += l.rfind("rangeguard: " + way.named + " ", 0) == 0 ||
                                l.rfind("Rangeguard: warning: " + way.named + ": ", 0) == 0
                            ? 1
                            : 0;
            EXPECT_EQ(said, 1) << out;
            const auto data = data_lines();
            ASSERT_EQ(data.size(), 2u) << rg_test::read_file(report());
            const auto cols = rg_test::csv_columns(data[1], ',');
            ASSERT_EQ(cols.size(), base_cols.size()) << data[1];
            EXPECT_EQ(std::stoi(cols[11]), way.dh_arr) << data[1];
            if (way.same_times) {
                for (const std::size_t c : {3u, 4u, 16u, 17u, 18u}) EXPECT_EQ(cols[c], base_cols[c]) << c << " " << data[1];
            }
            for (const auto& [name, text] : way.files) fs::remove(dir / name);
        }
    EXPECT_EQ(rows, 11);
    rg_test::write_file(files_.settings, settings);
}

TEST_F(Batch, CancelledSelectionEndsTheRunWithTheTrailer) {
    std::string out;
    ASSERT_EQ(run({"-B", "-I", files_.settings.string()}, save_report() + "cancel\n", &out), 0) << out;
    const auto lines = report_lines();
    ASSERT_EQ(lines.size(), 4u) << rg_test::read_file(report());
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "CUP file :," + files_.cup.string());
    EXPECT_NE(log().find("No flight chosen"), std::string::npos);
    // Cancelled, the selection is asked for once more, and its title says how to end the run.
    const std::string d = dialogs();
    const std::string title = "DIALOG open multiple | Rangeguard : Open flight track(s)";
    EXPECT_EQ(rg_test::count_of(d, title + " - Cancel twice ends the run |  [*.ftr *.igc] | -> cancel\n"), 1) << d;
    EXPECT_EQ(rg_test::count_of(d, title + " - Cancel again ends the run |  [*.ftr *.igc] | -> cancel\n"), 1) << d;
    EXPECT_EQ(rg_test::count_of(d, title), 3) << d;  // the second one is also noted as unanswered by the script
}

TEST_F(Batch, SelectionCancelledOnceIsAskedAgain) {
    ASSERT_EQ(run({"-B", "-I", files_.settings.string()}, save_report() + "cancel\nopen " + files_.track.string() + "\n"),
              0);
    EXPECT_EQ(int(data_lines().size()), 1) << rg_test::read_file(report());
    EXPECT_EQ(rg_test::count_of(dialogs(), "DIALOG open multiple"), 2) << dialogs();
}

TEST_F(Batch, FlightsPickedInTheDialogAreLoadedInTheirOrder) {
    ASSERT_EQ(run({"-B", "-I", files_.settings.string()},
                  save_report() + "open " + files_.igc.string() + "|" + files_.track.string() + "\n"),
              0);
    const std::string text = log();
    const std::size_t p1 = text.find("\n" + files_.igc.string() + "\n"), p2 = text.find("\n" + files_.track.string() + "\n");
    ASSERT_NE(p1, std::string::npos) << text;
    ASSERT_NE(p2, std::string::npos);
    EXPECT_LT(p1, p2);
}

TEST_F(Batch, UnansweredQuestionFailsThatFlightOnly) {
    // The installation offers terrain downloads (the question comes only then).
    env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_MAKER_SERVER", "https://maker.example"));
    env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_ELEVATION_SERVICE", "https://dem.example"));
    env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_KEY_CONSTANTS", "11,3,5"));
    // A logger's flight far from every terrain: the download question comes, and the script has no
    // answer for it. The next flight is still loaded.
    const fs::path far = work() / "far_away.igc";
    std::string igc = "AXRGFAR\r\nHFDTE150626\r\n";
    for (int i = 0; i < 100; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, "B12%02d%02d1000000N01000000EA0100001000\r\n", i / 60, i % 60);
        igc += b;
    }
    rg_test::write_file(far, igc);
    std::string out;
    ASSERT_EQ(run(demo_args({far.string(), files_.track.string()}), save_report(), &out), 1) << out;
    EXPECT_NE(dialogs().find("no answer left the message yesnocancel question dialog \"Rangeguard\" (answered as "
                             "cancelled)"),
              std::string::npos)
        << dialogs();
    const std::string text = log();
    EXPECT_NE(text.find(far.string() + "\nA question of the load had no answer:\nthis flight is skipped"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Flight 1 not checked: " + far.string()), std::string::npos);
    EXPECT_NE(text.find(std::to_string(rg_demo::flight_in_range().size()) + " fixes, duration "), std::string::npos);
    EXPECT_EQ(report_lines().back(),
              "Not checked :," + far.string() + "," + far.string() + " - A question of the load had no answer: this flight is skipped");
}

TEST_F(Batch, NoToTheDownloadQuestionIsLogged) {
    // The installation offers terrain downloads (the question comes only then).
    env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_MAKER_SERVER", "https://maker.example"));
    env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_ELEVATION_SERVICE", "https://dem.example"));
    env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_KEY_CONSTANTS", "11,3,5"));
    const fs::path far = work() / "far.igc";
    std::string igc = "AXRGFAR\r\nHFDTE150626\r\n";
    for (int i = 0; i < 200; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, "B12%02d%02d1000000N01000000EA0100001000\r\n", i / 60, i % 60);
        igc += b;
    }
    rg_test::write_file(far, igc);
    ASSERT_EQ(run(demo_args({far.string()}), save_report() + "button 2\n"), 1);
    EXPECT_NE(log().find("No terrain covers this flight"), std::string::npos) << log();
    EXPECT_EQ(log().find("No answer"), std::string::npos);
}

TEST_F(Batch, ReportNameCancelledEndsTheProgram) {
    std::string out;
    EXPECT_EQ(run(demo_args({files_.track.string()}), "cancel\n", &out), 0) << out;
    EXPECT_FALSE(fs::exists(report()));
    EXPECT_EQ(log().find(files_.track.string()), std::string::npos);  // no flight loaded
}

TEST_F(Batch, ReportThatCannotBeOpenedIsAskedAgain) {
    const fs::path bad = work() / "no_such_folder" / "r.csv";
    ASSERT_EQ(run(demo_args({}), "save " + bad.string() + "\n" + save_report() + "cancel\n"), 0);
    EXPECT_NE(dialogs().find("File " + bad.string() + ": error opening"), std::string::npos) << dialogs();
    EXPECT_NE(dialogs().find("| " + bad.string() + " [*.csv]"), std::string::npos);  // proposed again
    EXPECT_TRUE(fs::exists(report()));
}

// An earlier report (its header line, English or French) is replaced; a file of another kind is
// kept, and the report is written beside it under a numbered name.
TEST_F(Batch, ExistingReportIsReplaced) {
    for (const char* header : {"CN,File,Date,old", "CN;Fichier;Date;old"}) {
        rg_test::write_file(report(), std::string(header) + "\nold line\n");
        ASSERT_EQ(run(demo_args({}), save_report() + "cancel\n"), 0);
        EXPECT_EQ(rg_test::read_file(report()).find("old"), std::string::npos);
        EXPECT_FALSE(fs::exists(work() / "report_2.csv"));
    }
    rg_test::write_file(report(), "my own notes\n");
    std::string out;
    ASSERT_EQ(run(demo_args({files_.track.string()}), save_report(), &out), 0) << out;
    EXPECT_EQ(rg_test::read_file(report()), "my own notes\n");
    const std::string moved = (work() / "report_2.csv").string();
    EXPECT_NE(rg_test::read_file(moved).find("\nWarning :," + report().string() + ",the report is written as " + moved +
                                             ": " + report().string() + " is no report and is kept as it was\n"),
              std::string::npos)
        << rg_test::read_file(moved);
    EXPECT_NE(out.find("Rangeguard: warning: the report is written as " + moved), std::string::npos) << out;
}

TEST_F(Batch, BadFileArgumentsAreReportedAndTheRunGoesOn) {
    const fs::path notes = work() / "notes.txt";
    rg_test::write_file(notes, "not a flight\n");
    const fs::path mixed = work() / "flight.gpx";
    rg_test::write_file(mixed, "x\n");
    const fs::path dotted = work() / "my.flights";
    fs::create_directories(dotted);
    // Options between the files are options, never flights.
    ASSERT_EQ(run({"-B", notes.string(), "-I", files_.settings.string(), mixed.string(), (dotted / "june").string(),
                   files_.track.string()},
                  save_report()),
              1);
    const std::string text = log();
    EXPECT_NE(text.find(notes.string() + " : not a Condor or IGC flight track"), std::string::npos) << text;
    EXPECT_NE(text.find(mixed.string() + " : not a Condor or IGC flight track"), std::string::npos);
    // A folder with a dot: the file name has none, so it is a track (.ftr appended), and it is missing.
    EXPECT_NE(text.find((dotted / "june.ftr").string() + "\nFlight recording cannot be found"), std::string::npos);
    EXPECT_NE(text.find("Flight 3 not checked: " + (dotted / "june").string()), std::string::npos);
    EXPECT_EQ(text.find("Flight 4 not checked"), std::string::npos);
    EXPECT_EQ(text.find("Flight 5"), std::string::npos);
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_NE(data[0].find(",local_flight.ftr,"), std::string::npos) << data[0];
}

TEST_F(Batch, MissingAirportFileFailsTheFlight) {
    fs::remove(files_.landscape_dir / "RGDemo.apt");
    std::string out;
    ASSERT_EQ(run(demo_args({files_.track.string()}), save_report(), &out), 1);
    EXPECT_NE(log().find("aptfile cannot be found"), std::string::npos) << log();  // the trace
    EXPECT_NE(log().find("Airport file cannot be found: the flight is not loaded"), std::string::npos) << log();
    EXPECT_EQ(log().find("Terrain " + trn().string()), std::string::npos);  // no terrain handed over
}

// The trailer names the terrain the last flight checked was checked over, whatever the flights after
// it that no terrain covers (real flights of Australia, far from the demo's landscape).
TEST_F(Batch, TrailerTerrainIsTheLastCheckedFlights) {
    const fs::path samples = fs::path(RG_SOURCE_DIR) / "tests" / "data" / "igc";
    const std::string off = (samples / "0asljd01.igc").string(), off2 = (samples / "01lz1hq1.igc").string();
    const std::string igc = files_.igc.string(), track = files_.track.string();
    const struct Case {
        std::vector<std::string> flights;
        std::string terrain;  // the trailer's
    } cases[] = {
        {{igc, off}, trn().string()},
        {{track, igc, off, off2}, trn().string()},
        {{off, igc}, trn().string()},
        {{off}, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run(demo_args(c.flights), save_report(), &out), 1) << out;
        const auto lines = report_lines();
        const auto blank = std::find(lines.begin(), lines.end(), std::string());
        ASSERT_NE(blank, lines.end()) << rg_test::read_file(report());
        ASSERT_NE(blank + 1, lines.end());
        EXPECT_EQ(*(blank + 1), "Terrain file :," + c.terrain) << c.flights.size() << " flights, the last " << c.flights.back();
        // The flights no terrain covers are named, each with its reason.
        const long not_checked = std::count(c.flights.begin(), c.flights.end(), off) +
                                 std::count(c.flights.begin(), c.flights.end(), off2);
        EXPECT_EQ(long(std::count_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("Not checked :,", 0) == 0; })),
                  not_checked);
    }
}

TEST_F(Batch, FrenchReport) {
    rg_test::ScopedEnv lang("LANG", "fr_FR.UTF-8");
    ASSERT_EQ(run(demo_args({}), save_report() + "cancel\n"), 0);
    const auto lines = report_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 24), "CN;Fichier;Date;% h. loc");
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ';'), 19);
    EXPECT_EQ(lines[2], "Fichier de terrain :;");  // no flight loaded: no terrain
    EXPECT_EQ(lines[3], "Fichier CUP :;" + files_.cup.string());
}

// The exit status says whether every flight was checked; each flight that was not is named with its
// reason in the trailer and on standard error.
TEST_F(Batch, FlightsNotCheckedAreNamedWithTheirReason) {
    const fs::path missing = work() / "missing.igc";
    const fs::path notes = work() / "notes.txt";
    rg_test::write_file(notes, "not a flight\n");
    std::string err;
    EXPECT_EQ(run_split(demo_args({files_.track.string(), missing.string(), notes.string()}), save_report(), &err),
              kBatchFlightsNotChecked)
        << err;
    const auto lines = report_lines();
    ASSERT_GE(lines.size(), 7u) << rg_test::read_file(report());
    const std::size_t n = lines.size();
    EXPECT_EQ(data_lines().size(), 1u);
    EXPECT_EQ(lines[n - 3], "CUP file :," + files_.cup.string());
    EXPECT_EQ(lines[n - 2], "Not checked :," + missing.string() + "," + missing.string() + " - Flight recording cannot be found");
    EXPECT_EQ(lines[n - 1], "Not checked :," + notes.string() + "," + notes.string() + " : not a Condor or IGC flight track");
    // Each flight not checked is said once on standard error: as the run met it, or at its end.
    EXPECT_EQ(rg_test::count_of(err, "Flight recording cannot be found"), 1) << err;
    EXPECT_EQ(rg_test::count_of(err, "not a Condor or IGC flight track"), 1) << err;
    EXPECT_NE(err.find("Rangeguard: warning: " + missing.string() + " - Flight recording cannot be found\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(notes.string() + " : not a Condor or IGC flight track"), std::string::npos) << err;
    EXPECT_EQ(err.find("flight 1 not"), std::string::npos) << err;
    EXPECT_NE(log().find("Flight 2 not checked: " + missing.string() + " (" + missing.string() +
                         " - Flight recording cannot be found)"),
              std::string::npos)
        << log();

    // Every flight checked: status 0 and nothing on standard error about flights.
    EXPECT_EQ(run_split(demo_args({files_.track.string()}), save_report(), &err), kBatchDone) << err;
    EXPECT_EQ(err.find("not checked"), std::string::npos) << err;
    EXPECT_EQ(report_lines().back(), "CUP file :," + files_.cup.string());
}

// A full disk, made with a limit on the size of the files the run writes: the report keeps a whole
// line for each flight whose line found room, nothing more; the report is named with the reason in an
// error, the flights that could not be reported are named on standard error, and the run fails.
TEST_F(Batch, ReportOnAFullDiskFailsTheRunAndKeepsWholeLines) {
    const std::vector<std::string> flights = {files_.track.string(), files_.igc.string()};
    ASSERT_EQ(run(demo_args(flights), save_report()), 0);
    const std::string whole = rg_test::read_file(report());
    const auto full = rg_test::lines_of(whole);
    ASSERT_GE(full.size(), 3u);
    const std::size_t end0 = full[0].size() + 1, end1 = end0 + full[1].size() + 1, end2 = end1 + full[2].size() + 1;
    const struct {
        rlim_t limit;
        std::size_t kept;  // bytes of the whole report that stay
        const char* flight1;
        const char* flight2;
    } cases[] = {
        {0, 0, "the report cannot be written any more", "the report cannot be written any more"},
        {rlim_t(end0 + 20), end0, "checked, but its line could not be written to the report: File too large",
         "the report cannot be written any more"},
        {rlim_t(end1 + 1), end1, nullptr, "checked, but its line could not be written to the report: File too large"},
        {rlim_t(end2 + 5), end2 + 1, nullptr, nullptr},  // the trailer's empty line, then no room
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run_split(demo_args(flights), save_report(), &err, c.limit), kBatchReportNotWritten) << c.limit << err;
        EXPECT_EQ(rg_test::read_file(report()), whole.substr(0, c.kept)) << c.limit;
        EXPECT_NE(err.find("Rangeguard: error: The report " + report().string() + " could not be written: File too large\n"),
                  std::string::npos)
            << c.limit << err;
        if (c.flight1) {
            EXPECT_NE(err.find("flight 1 not checked: " + flights[0] + ": " + c.flight1), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("flight 1 not checked"), std::string::npos) << err;
        }
        if (c.flight2) {
            EXPECT_NE(err.find("flight 2 not checked: " + flights[1] + ": " + c.flight2), std::string::npos) << err;
        }
    }
}

// Two runs on one report: the one that comes second is refused with the reason while the other
// writes it, and the report is that run's alone, whole.
TEST_F(Batch, TwoRunsNeverWriteIntoOneReport) {
    {
        ReportFile other;  // another run, holding the report
        std::string why;
        ASSERT_EQ(other.open(report().string(), why), 0) << why;
        ASSERT_TRUE(other.write_line("the other run's header"));
        std::string err;
        EXPECT_EQ(run_split(demo_args({files_.track.string()}), save_report(), &err), kBatchReportNotWritten) << err;
        EXPECT_NE(dialogs().find("File " + report().string() +
                                 ": error opening (another Rangeguard run is writing this report)"),
                  std::string::npos)
            << dialogs();
        EXPECT_NE(err.find("another Rangeguard run is writing this report"), std::string::npos) << err;
        EXPECT_NE(err.find("Rangeguard: error: No report was written"), std::string::npos) << err;
        EXPECT_EQ(log().find(files_.track.string()), std::string::npos);  // no flight was loaded
        EXPECT_TRUE(other.close());
        EXPECT_EQ(rg_test::read_file(report()), "the other run's header\n");
    }
    // Two runs started together on the same report: each writes it whole or is refused; never a mix.
    const std::vector<std::string> flights = {files_.track.string(), files_.igc.string()};
    ASSERT_EQ(run(demo_args(flights), save_report()), 0);
    const std::string whole = rg_test::read_file(report());
    for (int round = 0; round < 3; ++round) {
        rg_test::write_file(script(), save_report());
        std::vector<std::string> argv{(prog() / "rangeguard").string()};
        const auto a = demo_args(flights);
        argv.insert(argv.end(), a.begin(), a.end());
        Child r1 = start(argv), r2 = start(argv);
        std::string e1, e2;
        const int s1 = finish(r1, nullptr, &e1), s2 = finish(r2, nullptr, &e2);
        EXPECT_TRUE((s1 == 0 || s1 == kBatchReportNotWritten) && (s2 == 0 || s2 == kBatchReportNotWritten))
            << s1 << " " << s2 << e1 << e2;
        EXPECT_TRUE(s1 == 0 || s2 == 0) << e1 << e2;
        EXPECT_EQ(rg_test::read_file(report()), whole);
    }
}

// Runs ended from outside (SIGTERM, SIGINT, SIGHUP) at any moment leave no temporary file beside the
// flights or the report: each output is in place whole, or not written.
TEST_F(Batch, RunsEndedFromOutsideLeaveNoTemporaryFile) {
    std::vector<std::string> argv{(prog() / "rangeguard").string(), "-B", "-geojson", "-I", files_.settings.string()};
    for (int i = 0; i < 3; ++i) argv.insert(argv.end(), {files_.track.string(), files_.igc.string()});
    rg_test::write_file(script(), save_report());
    // How long a whole run takes here, once the first run has made what later runs keep (the terrain
    // beside the landscape): the moments are drawn across it.
    Child first = start(argv);
    ASSERT_EQ(finish(first, nullptr, nullptr), 0);
    const auto t0 = std::chrono::steady_clock::now();
    Child whole = start(argv);
    ASSERT_EQ(finish(whole, nullptr, nullptr), 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    std::mt19937 draw(20260615);
    std::uniform_int_distribution<long long> moment(0, span.count());
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    const auto hidden = [](const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().front() == '.') found.push_back(e.path().string());
        return found;
    };
    int ended = 0;
    for (int round = 0; round < 30; ++round) {
        Child r = start(argv);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(draw)));
        ::kill(r.pid, signals[round % 3]);
        const int status = finish(r, nullptr, nullptr);
        if (status != 0) ++ended;
        for (const fs::path& folder : {files_.igc.parent_path(), files_.track.parent_path(), work()})
            EXPECT_EQ(hidden(folder), std::vector<std::string>{}) << "round " << round << ", status " << status;
    }
    // Most runs were ended by their signal, not finished.
    EXPECT_GT(ended, 10);
}

// What other tools read: the report in pandas (numeric heights and seconds, "=NA()" a missing value),
// the GeoJSON files through ogr2ogr into GPX without any option.
TEST_F(Batch, DemoOutputsReadByOtherTools) {
    ASSERT_EQ(run({"-B", "-geojson", "-I", files_.settings.string(), files_.track.string(), files_.igc.string()},
                  save_report()),
              0);
    rg_test::ScopedEnv path("PATH", "/usr/local/bin:/usr/bin:/bin");
    std::string python;
    for (const char* p : {"python3", "/usr/bin/python3"}) {
        if (rg_test::run_program({"/bin/sh", "-c", std::string(p) + " -c 'import pandas' 2>/dev/null"}) == 0) {
            python = p;
            break;
        }
    }
    if (python.empty()) {
        std::cout << "pandas is not installed (Debian: python3-pandas): the report is not read with it\n";
    } else {
        const fs::path script = work() / "read_report.py";
        rg_test::write_file(script, R"py(import sys
import pandas as pd
d = pd.read_csv(sys.argv[1], na_values=['=NA()'])
d = d[d["File"].astype(str).str.endswith((".ftr", ".igc"))]
assert len(d) == 2, d
for c in ["time (s) out", "dHmiss. ave", "dHmiss. max", "L/D", "DH Arr.", "DH Gnd",
          " time (s) < 200m AGL", "min AGL(m)", " time (s) in A.S."]:
    assert pd.api.types.is_numeric_dtype(d[c]), (c, d[c].dtype)
print(list(d["CN"]), list(d["dHmiss. max"]), d["min AGL(m)"].isna().all())
)py");
        std::string out;
        EXPECT_EQ(rg_test::run_program({python, script.string(), report().string()}, &out), 0) << out;
        EXPECT_NE(out.find("['RG', 'RL'] [0.0, "), std::string::npos) << out;
    }
    if (rg_test::run_program({"/bin/sh", "-c", "command -v ogr2ogr >/dev/null"}) != 0) {
        // (The run above had no PATH; the tools are looked for where Debian puts them.)
        GTEST_SKIP() << "ogr2ogr is not installed (Debian: gdal-bin): the GeoJSON files are not converted";
    }
    for (const fs::path& g : {files_.track.parent_path() / "local_flight.geojson",
                              files_.igc.parent_path() / "behind_the_ridge.geojson"}) {
        const fs::path gpx = work() / (g.stem().string() + ".gpx");
        std::string out;
        EXPECT_EQ(rg_test::run_program({"ogr2ogr", "-f", "GPX", gpx.string(), g.string()}, &out), 0) << g << out;
        const std::string text = fs::exists(gpx) ? rg_test::read_file(gpx) : std::string();
        EXPECT_GE(rg_test::count_of(text, "<trk>"), 2) << g;
        EXPECT_GT(rg_test::count_of(text, "<trkpt "), 100) << g;
    }
}

// Names read from files in Windows Latin-1 (a field of the CUP file, an airport of the landscape, the
// airspace zone, the logger's header) reach every file the run writes in UTF-8, and a name cut to its
// field length is cut between two characters.
TEST_F(Batch, Latin1NamesComeOutInUtf8) {
    auto patch = [](const fs::path& p, const std::string& from, const std::string& to) {
        std::string text = rg_test::read_file(p);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << p << " " << from;
        text.replace(at, from.size(), to);
        rg_test::write_file(p, text);
    };
    // 13 letters and 30 accented ones: the field keeps its 36 characters (59 bytes in UTF-8).
    const std::string long_latin1 = "Field North  " + std::string(30, '\xE9');
    patch(files_.cup, "\"Field North\"", "\"" + long_latin1 + "\"");
    patch(files_.airspace, "AN DEMO TMA", "AN DEMO TMA Z\xFCrich");
    patch(files_.igc, "HFGTYGLIDERTYPE:LS4", "HFGTYGLIDERTYPE:LS4 \xC9lan");
    patch(files_.igc, "HFCIDCOMPETITIONID:RL", "HFCIDCOMPETITIONID:\xC9L1");
    // The airport's name grows to the 35 bytes the file holds: "Demo " and 30 accented letters.
    const fs::path apt = files_.landscape_dir / "RGDemo.apt";
    patch(apt, std::string("\x0D") + "Demo Airfield" + std::string(22, '\0'), "\x23" "Demo " + std::string(30, '\xE9'));
    std::string out;
    ASSERT_EQ(run({"-B", "-geojson", "-list", "-I", files_.settings.string(), files_.track.string(),
                   files_.igc.string()},
                  save_report(), &out),
              0)
        << out;
    const fs::path flights = files_.igc.parent_path();
    const fs::path zone_list = files_.airspace.parent_path() / (files_.airspace.stem().string() + "_LIST.txt");
    EXPECT_NE(rg_test::read_file(zone_list).find("DEMO TMA Z\xC3\xBCrich"), std::string::npos);
    const std::vector<fs::path> written = {report(), work() / "Rangeguard.log", zone_list,
                                           flights / "behind_the_ridge_SUMMARY.txt",
                                           flights / "behind_the_ridge.geojson", flights / "local_flight.geojson"};
    for (const fs::path& f : written) {
        const std::string text = rg_test::read_file(f);
        EXPECT_EQ(to_display_utf8(text), text) << f << " is not UTF-8";
    }
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1].rfind("\xC3\x89L1,behind_the_ridge.igc,", 0), 0u) << data[1];  // three characters, four bytes
    EXPECT_NE(data[1].find(",LS4 \xC3\x89lan,"), std::string::npos) << data[1];
    EXPECT_NE(rg_test::read_file(flights / "behind_the_ridge_SUMMARY.txt").find(" 0:03:20 DEMO TMA Z\xC3\xBCrich (D) : FL65 - FL95\n"),
              std::string::npos);
    std::string cut = "Field North  ";
    for (int k = 0; k < 23; ++k) cut += "\xC3\xA9";  // 36 characters
    EXPECT_NE(rg_test::read_file(flights / "behind_the_ridge.geojson").find("\"name\": \"" + cut + "\""),
              std::string::npos);
    std::string airport = "Demo ";
    for (int k = 0; k < 30; ++k) airport += "\xC3\xA9";  // the 35 characters of the file, none lost
    EXPECT_NE(rg_test::read_file(flights / "local_flight.geojson").find("\"name\": \"" + airport + "\""),
              std::string::npos);
}

TEST_F(Batch, InteractiveRunWithoutADisplaySaysSo) {
    std::string out;
    EXPECT_EQ(run({"-I", files_.settings.string(), files_.track.string()}, "", &out), kNoDisplayStatus) << out;
    EXPECT_NE(log().find("No display (DISPLAY is not set): the map window cannot open."), std::string::npos)
        << log();
    EXPECT_FALSE(fs::exists(report()));
}

TEST_F(Batch, MapImageOptionWithBatchAsksForTheImageThenRunsTheBatch) {
    const fs::path bmp = work() / "map.bmp";
    std::string out;
    ASSERT_EQ(run({"-map:000000", "-B", "-I", files_.settings.string(), files_.track.string()},
                  "save " + bmp.string() + "\n" + save_report(), &out),
              0)
        << out;
    const std::string d = dialogs();
    const std::size_t map_dialog = d.find("-> save " + bmp.string());
    const std::size_t report_dialog = d.find("-> save " + report().string());
    ASSERT_NE(map_dialog, std::string::npos) << d;
    ASSERT_NE(report_dialog, std::string::npos) << d;
    EXPECT_LT(map_dialog, report_dialog);
    EXPECT_NE(log().find(files_.track.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(bmp));  // no map image is made in a batch run
}

TEST_F(Batch, ChkAndTrnTakePrecedenceOverBatch) {
    std::string out;
    EXPECT_EQ(run({"-chk", "-B", "-I", files_.settings.string(), files_.track.string()}, "", &out), 0) << out;
    EXPECT_EQ(dialogs().find("save report"), std::string::npos) << dialogs();
    EXPECT_EQ(log().find(files_.track.string()), std::string::npos);
}

}  // namespace

namespace {

// What tests compare of batch runs: the data lines, the console lines, the trailer's flight lines and
// the flights' output files (each test fills what it compares).
struct RunOutputs {
    std::vector<std::string> data, console, trailer, files;
};

// The outputs of each flight in a run of its own (`outputs` runs the flights it is given), one flight
// after the other, as one run of them all should give them.
template <class Run>
RunOutputs each_in_its_own_run(const std::vector<std::string>& flights, Run&& outputs) {
    RunOutputs joined;
    for (const std::string& f : flights) {
        const RunOutputs one = outputs(std::vector<std::string>{f});
        joined.data.insert(joined.data.end(), one.data.begin(), one.data.end());
        joined.console.insert(joined.console.end(), one.console.begin(), one.console.end());
        joined.trailer.insert(joined.trailer.end(), one.trailer.begin(), one.trailer.end());
        joined.files.insert(joined.files.end(), one.files.begin(), one.files.end());
    }
    return joined;
}

// The public sample files: a logger's flight over the sample elevation grid, with its area's fields and
// airspace; and a Condor track of a generation this program does not read.
TEST_F(Batch, SampleFlightOverTheSampleGrid) {
    RG_REQUIRE_DATA();
    // The flight is checked in a folder of the test's own: its summary is written beside it.
    const fs::path igc = work() / "DEMO.IGC";
    fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), igc);
    const fs::path dem = rg_test::data_file("dem/DEMO.DEM");
    const fs::path cup = rg_test::data_file("cup/DEMO_points.cup");
    const fs::path air = rg_test::data_file("openair/DEMO.txt");
    const fs::path ftr = rg_test::data_file("ftr/20150509.ftr");
    const fs::path ini = work() / "sample.ini";
    rg_test::write_file(ini, "Version_Number=4120\nAuto_Update_Data=0\nAuto L/D=0\nCupFile=" + cup.string() +
                                 "\nTrnFile=" + dem.string() + "\nAirspaceFile=" + air.string() +
                                 "\nCheck Airspace=1\n");
    std::string out;
    ASSERT_EQ(run({"-B", "-I", ini.string(), igc.string(), ftr.string()}, save_report(), &out), 1) << out;
    const std::string text = log();
    // The grid of the settings covers the flight: no question, the flight reaches the check.
    EXPECT_EQ(dialogs().find("No terrain file found"), std::string::npos) << dialogs();
    EXPECT_NE(text.find("Terrain " + dem.string() + " ("), std::string::npos) << text;
    EXPECT_NE(text.find("Airspace for this flight: " + air.string()), std::string::npos);
    EXPECT_EQ(text.find("Airspace zones kept: 0 "), std::string::npos);
    // The track is refused by its header reader and the run goes on to the trailer.
    EXPECT_NE(text.find(ftr.string() + ": Unrecognised Condor version #"), std::string::npos) << text;
    EXPECT_NE(text.find("Flight 2 not checked: " + ftr.string()), std::string::npos);
    const auto lines = report_lines();
    ASSERT_GE(lines.size(), 5u);
    const auto trailer = std::find(lines.begin(), lines.end(), "Terrain file :," + dem.string());
    ASSERT_EQ(lines.end() - trailer, flight_check_available() ? 4 : 3) << rg_test::read_file(report());
    EXPECT_EQ(trailer[1], "CUP file :," + cup.string());
    EXPECT_EQ(int(data_lines().size()), flight_check_available() ? 1 : 0);
    // The trailer names the flights in their order. One fix of the checked flight carries a time 12 s
    // ahead of the next, between two that agree: left out, and told in the trailer, before the track
    // not checked.
    if (flight_check_available()) {
        EXPECT_EQ(trailer[2], "Warning :," + igc.string() +
                                  ",\"1 fix(es) left out, their time fitting neither the fix before nor the fix after, "
                                  "the first at 10:56:24 (line 986)\"");
    }
    EXPECT_EQ(lines.back().rfind("Not checked :," + ftr.string() + ",", 0), 0u) << lines.back();
}

// Flights of different lengths over the sample grid checked one after the other in one run (the longest
// sample flight the grid covers, one of a single fix, its first half, the longest again) each give the
// report line, trailer lines, summary and GeoJSON file that a run of that flight alone gives.
TEST_F(Batch, FlightsOfDifferentLengthsInOneRunEachGiveWhatTheirOwnRunGives) {
    RG_REQUIRE_DATA();
    const std::string whole = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    const std::vector<std::string> lines_of_file = rg_test::lines_of(whole);
    std::string head, fixes;
    std::vector<std::string> b_lines;
    for (const std::string& l : lines_of_file) {
        if (!l.empty() && l[0] == 'B') b_lines.push_back(l);
        else if (b_lines.empty()) head += l + "\r\n";
    }
    ASSERT_GT(b_lines.size(), 5000u);
    const auto with_fixes = [&](std::size_t n) {
        std::string t = head;
        for (std::size_t k = 0; k < n; ++k) t += b_lines[k] + "\r\n";
        return t;
    };
    const fs::path longest = work() / "longest.igc", one = work() / "one_fix.igc", half = work() / "half.igc",
                   again = work() / "again.igc";
    fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), longest);
    fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), again);
    rg_test::write_file(one, with_fixes(1));
    rg_test::write_file(half, with_fixes(b_lines.size() / 2));
    const fs::path ini = work() / "sample.ini";
    rg_test::write_file(ini, "Version_Number=4120\nAuto_Update_Data=0\nAuto L/D=0\nWrite_Summary=1\nCupFile=" +
                                 rg_test::data_file("cup/DEMO_points.cup").string() +
                                 "\nTrnFile=" + rg_test::data_file("dem/DEMO.DEM").string() +
                                 "\nAirspaceFile=" + rg_test::data_file("openair/DEMO.txt").string() +
                                 "\nCheck Airspace=1\n");
    const std::vector<std::string> flights{longest.string(), one.string(), half.string(), again.string()};
    // A run's data lines and trailer flight lines, and each flight's summary and GeoJSON file (taken away).
    const auto outputs = [&](const std::vector<std::string>& fl) {
        std::vector<std::string> args{"-B", "-geojson", "-I", ini.string()};
        args.insert(args.end(), fl.begin(), fl.end());
        std::string out;
        run(args, save_report(), &out);
        RunOutputs o;
        o.data = data_lines();
        o.trailer = trailer_flight_lines();
        for (const std::string& f : fl)
            for (const std::string& name : {summary_file_name(f), geojson_file_name(f)}) {
                o.files.push_back(fs::exists(name) ? rg_test::read_file(name) : "(none)");
                fs::remove(name);
            }
        return o;
    };
    const RunOutputs alone = each_in_its_own_run(flights, outputs);
    const RunOutputs together = outputs(flights);
    if (flight_check_available()) {
        // The longest, its half and the longest again are checked; the flight of one fix is not.
        ASSERT_EQ(alone.data.size(), 3u) << ::testing::PrintToString(alone.trailer);
        EXPECT_NE(alone.data[0], alone.data[1]);
        EXPECT_EQ(alone.data[0].substr(alone.data[0].find(',', 4)), alone.data[2].substr(alone.data[2].find(',', 4)));
        EXPECT_NE(alone.files[0], "(none)");
        EXPECT_NE(alone.files[1], "(none)");
    }
    EXPECT_EQ(together.data, alone.data);
    EXPECT_EQ(together.trailer, alone.trailer);
    ASSERT_EQ(together.files.size(), alone.files.size());
    for (std::size_t k = 0; k < alone.files.size(); ++k)
        EXPECT_TRUE(together.files[k] == alone.files[k]) << flights[k / 2] << (k % 2 ? " GeoJSON" : " summary");
}

}  // namespace

// What a batch keeps of a flight once its line is written is all the rest of the run needs: in a run
// of several flights, checked or not, each flight's report line, progress line and trailer lines are
// those of the flight checked in a run of its own (its number aside), and the trailer's terrain is the
// last checked flight's.
TEST_F(Batch, EachFlightsOutputsAreThoseOfItsOwnRun) {
    const fs::path missing = work() / "missing.igc";
    const fs::path copy = work() / "copy.igc";
    fs::copy_file(files_.igc, copy);
    const std::vector<std::string> flights{files_.igc.string(), missing.string(), files_.track.string(), copy.string()};
    // A run's data lines, its console lines without the flight's number, and its trailer's flight lines.
    const auto outputs = [this](const std::vector<std::string>& fl) {
        std::string out, err;
        run_split(demo_args(fl), save_report(), &err, RLIM_INFINITY, &out);
        RunOutputs o;
        o.data = data_lines();
        for (const std::string& l : rg_test::lines_of(out)) o.console.push_back(l.substr(l.find(' ')));
        o.trailer = trailer_flight_lines();
        return o;
    };
    const RunOutputs alone = each_in_its_own_run(flights, outputs);
    const RunOutputs together = outputs(flights);
    EXPECT_EQ(together.data, alone.data);
    EXPECT_EQ(together.console, alone.console);
    EXPECT_EQ(together.trailer, alone.trailer);
    EXPECT_EQ(together.console.size(), flights.size());
    EXPECT_EQ(together.trailer.size(), 1u) << ::testing::PrintToString(together.trailer);  // the missing file
    EXPECT_EQ(together.data.size(), flight_check_available() ? 3u : 0u);
    const auto lines = report_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Terrain file :," + trn().string()), lines.end());
}

// A flight path of any length is used whole, as given: a flight in a folder whose path is far longer
// than 200 characters, given on the command line without and with an extension, is loaded and checked
// from that file, and its summary is written under its whole name with "_SUMMARY.txt".
TEST_F(Batch, LongFlightPathIsUsedWhole) {
    const fs::path deep = work() / std::string(120, 'a') / std::string(120, 'b');
    fs::create_directories(deep);
    const fs::path igc = deep / "long_named_flight.igc";
    const fs::path track = deep / "long_named_track.ftr";
    fs::copy_file(files_.igc, igc);
    fs::copy_file(files_.track, track);
    ASSERT_GT(igc.string().size(), 260u);
    const std::string track_given = (deep / "long_named_track").string();  // no extension: a track
    std::string out, err;
    ASSERT_EQ(run_split(demo_args({igc.string(), track_given}), save_report(), &err, RLIM_INFINITY, &out), 0) << err;
    const auto console = rg_test::lines_of(out);
    ASSERT_EQ(console.size(), 2u) << out;
    EXPECT_EQ(console[0].rfind("1/2 " + igc.string() + ": ", 0), 0u) << out;
    EXPECT_EQ(console[1].rfind("2/2 " + track_given + ": ", 0), 0u) << out;  // named as given
    EXPECT_EQ(err.find(".ftr/"), std::string::npos) << err;
    if (!flight_check_available()) return;
    EXPECT_EQ(data_lines().size(), 2u);
    EXPECT_TRUE(fs::exists(deep / "long_named_flight_SUMMARY.txt"));
    EXPECT_TRUE(fs::exists(deep / "long_named_track_SUMMARY.txt"));
    // Nothing else beside the flights (no file under a cut name).
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(deep)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"long_named_flight.igc", "long_named_flight_SUMMARY.txt",
                                               "long_named_track.ftr", "long_named_track_SUMMARY.txt"}));
    // Nor above them.
    for (const auto& e : fs::directory_iterator(deep.parent_path()))
        EXPECT_TRUE(e.is_directory()) << e.path();
}
