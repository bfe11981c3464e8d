// What a run reports when it could not give the whole answer: the rangeguard program run on the demo's
// flights with inputs that fail (a file that cannot be read, a command line or settings that cannot
// be used, a limit of the system, a planted link), each row with its exit status, the words of the
// report's trailer and of standard error, and what must stay as it was. The window's side of an
// airspace file that cannot be read is driven by the event and dialog scripts.
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/update_webfile.hpp"
#include "support/demo_copy.hpp"
#include "support/loopback_http.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"
#include "support/window_program.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// How one run is made. The child starts with the signal dispositions a shell gives (SIGPIPE and
// SIGXFSZ at their default), so that what the program does about them is its own doing.
struct Launch {
    Launch(std::vector<std::string> a, std::string ans) : args(std::move(a)), answers(std::move(ans)) {}
    std::vector<std::string> args;
    std::string answers;                 // the dialog script
    rlim_t file_size = RLIM_INFINITY;    // a limit on the size of the files the run writes
    rlim_t address_space = RLIM_INFINITY;  // a limit on the memory the run may map
    bool stdout_closed = false;          // standard output is a pipe that nobody reads
    bool no_dialog_script = false;       // nothing answers the dialogs (a scheduled job)
    bool unprivileged = false;           // run as a user who is not root
    std::vector<std::pair<std::string, std::string>> env;  // more environment
};

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome launch(const fs::path& exe, const Launch& r) {
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    Outcome o;
    if (::pipe(out) != 0 || ::pipe(err) != 0) return o;
    if (r.stdout_closed) {
        ::close(out[0]);  // nobody will ever read: the first write fails
        out[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(250);
        if (out[0] >= 0) ::close(out[0]);
        ::close(err[0]);
        if (r.no_dialog_script) {
            ::unsetenv("RANGEGUARD_DIALOG_SCRIPT");
            ::unsetenv("RANGEGUARD_DIALOGS");
            ::unsetenv("DISPLAY");
        }
        for (const auto& [k, v] : r.env) ::setenv(k.c_str(), v.c_str(), 1);
        if (r.file_size != RLIM_INFINITY) {
            const rlimit rl{r.file_size, r.file_size};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(251);
        }
        if (r.address_space != RLIM_INFINITY) {
            const rlimit rl{r.address_space, r.address_space};
            if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(251);
        }
        if (r.unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(253);
        std::vector<std::string> argv{exe.string()};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        std::vector<char*> a;
        for (std::string& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        ::_exit(252);
    }
    ::close(out[1]);
    ::close(err[1]);
    o.status = rg_test::collect_child(pid, out[0], err[0], &o.out, &o.err);
    return o;
}

// The latitude/longitude box of an IGC file's B records.
void igc_box(const fs::path& p, double& la1, double& la2, double& lo1, double& lo2) {
    la1 = lo1 = 1000.0;
    la2 = lo2 = -1000.0;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(p))) {
        if (l.size() < 24 || l[0] != 'B') continue;
        double lat = std::stod(l.substr(7, 2)) + std::stod(l.substr(9, 5)) / 60000.0;
        double lon = std::stod(l.substr(15, 3)) + std::stod(l.substr(18, 5)) / 60000.0;
        if (l[14] == 'S') lat = -lat;
        if (l[23] == 'W') lon = -lon;
        la1 = std::min(la1, lat);
        la2 = std::max(la2, lat);
        lo1 = std::min(lo1, lon);
        lo2 = std::max(lo2, lon);
    }
}

std::string degrees(double v, char pos) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f°%c", v, pos);
    return b;
}

class RunOutcome : public rg_test::ProgramFolder {
protected:
    // A copy of the demo's settings with the given keys replaced (or added).
    fs::path settings_with(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys) {
        std::string text;
        for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings))) {
            bool replaced = false;
            for (const auto& [k, v] : keys)
                if (line.rfind(k + "=", 0) == 0) replaced = true;
            if (!replaced && !line.empty()) text += line + "\n";
        }
        for (const auto& [k, v] : keys) text += k + "=" + v + "\n";
        const fs::path p = dir_.path() / name;
        rg_test::write_file(p, text);
        return p;
    }
    std::vector<std::string> batch(const fs::path& settings, const std::vector<fs::path>& flights,
                                   const std::vector<std::string>& more = {}) {
        std::vector<std::string> a{"-B"};
        a.insert(a.end(), more.begin(), more.end());
        a.insert(a.end(), {"-I", settings.string()});
        for (const fs::path& f : flights) a.push_back(f.string());
        return a;
    }
    // A folder of the row's own.
    fs::path row_dir(const std::string& name) {
        const fs::path p = dir_.path() / "rows" / name;
        fs::create_directories(p);
        return p;
    }
    // The summary the run wrote beside the demo's ridge flight.
    std::string ridge_summary() const {
        return rg_test::read_file(files_.igc.parent_path() / (files_.igc.stem().string() + "_SUMMARY.txt"));
    }
    // The report's trailer: the lines after its empty line.
    std::string trailer() const {
        const std::string text = rg_test::read_file(report());
        const std::size_t e = text.find("\n\n");
        return e == std::string::npos ? std::string() : text.substr(e + 2);
    }
};

struct Row {
    Row(std::string n, std::function<Launch()> s, int st, std::vector<std::string> t, std::vector<std::string> e,
        bool r = true, std::function<void(const Outcome&)> m = nullptr)
        : name(std::move(n)), setup(std::move(s)), status(st), trailer(std::move(t)), err(std::move(e)), report(r),
          more(std::move(m)) {}
    std::string name;
    std::function<Launch()> setup;        // makes the row's files and says how to run
    int status;                           // the exit status
    std::vector<std::string> trailer;     // what the report's trailer holds
    std::vector<std::string> err;         // what standard error holds
    bool report;                          // whether a report is written
    std::function<void(const Outcome&)> more;  // what else must hold
};

TEST_F(RunOutcome, EveryIncompleteAnswerIsNamedWithAStatusThatSaysSo) {
    const fs::path igc = files_.igc, ftr = files_.track;
    const std::string igc_name = igc.string();
    // The range part of the ridge flight's line does not depend on airspace.
    const std::string ridge_range = "behind_the_ridge.igc,15/06/2026, 41.3%,  1000.0, 0:16:40, 0:40:20,   721,  1111,";
    const auto airspace_row = [&](const std::string& name, std::function<fs::path()> make, const std::string& reason) {
        auto file = std::make_shared<fs::path>();
        return Row{"airspace file " + name,
                   [=, this] {
                       *file = make();
                       return Launch{batch(settings_with("as.ini", {{"AirspaceFile", file->string()}}), {igc}), save_report()};
                   },
                   1,
                   {"Warning :,"},
                   {"warning: "},
                   true,
                   [=, this](const Outcome& o) {
                       // The input's problem, once, named by the file.
                       const std::string words = "airspace not checked: " + reason;
                       EXPECT_NE(trailer().find("Warning :," + file->string() + "," + words + "\n"), std::string::npos)
                           << trailer();
                       EXPECT_NE(o.err.find("warning: " + file->string() + ": " + words), std::string::npos) << o.err;
                       const auto data = data_lines();
                       ASSERT_EQ(data.size(), 1u);
                       EXPECT_NE(data[0].find(ridge_range), std::string::npos) << data[0];
                       // The airspace columns (the last three of twenty): not available.
                       const auto cols = rg_test::csv_columns(data[0]);
                       ASSERT_EQ(cols.size(), 20u) << data[0];
                       for (std::size_t c = 17; c < 20; ++c) EXPECT_EQ(cols[c], "=NA()") << data[0];
                       const std::string summary = ridge_summary();
                       EXPECT_NE(summary.find("(41.3%) -- airspace not checked (" + file->filename().string() + ": " +
                                              reason + ")"),
                                 std::string::npos)
                           << summary;
                   }};
    };
    double la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    igc_box(igc, la1, la2, lo1, lo2);
    const std::string area = degrees(la1, 'N') + " - " + degrees(la2, 'N') + ", " + degrees(lo1, 'E') + " - " +
                             degrees(lo2, 'E');
    // What a terrain must cover: 30 km on each side, 1/111 of a degree of latitude a kilometre, in
    // longitude that over the cosine of the middle latitude; bounds rounded outward, margins up.
    const double lat_margin = 30.0 / 111.0;
    const double lon_margin = lat_margin / std::cos((la1 + la2) / 2.0 * std::numbers::pi / 180.0);
    const auto down = [](double v) { return std::floor(v * 100.0) / 100.0; };
    const auto up = [](double v) { return std::ceil(v * 100.0) / 100.0; };
    char margins[80];
    std::snprintf(margins, sizeof margins, "(%.2f° of latitude, %.2f° of longitude)", up(lat_margin), up(lon_margin));
    const std::string need = "The flight's fixes span " + area + "; a terrain must cover " + degrees(down(la1 - lat_margin), 'N') +
                             " - " + degrees(up(la2 + lat_margin), 'N') + ", " + degrees(down(lo1 - lon_margin), 'E') +
                             " - " + degrees(up(lo2 + lon_margin), 'E') + ": that area with 30 km to spare on each side " +
                             margins;

    // The report named as `file` (made by `make` in a folder of the row's own, with the run's
    // arguments), then as report(): the first refused with `words`, `file` left as it was or never made
    // by the report.
    const auto report_clash_row = [&](const std::string& what, const std::string& words,
                                      std::function<std::pair<fs::path, std::vector<std::string>>(const fs::path&)> make) {
        auto named = std::make_shared<fs::path>();
        auto before = std::make_shared<std::string>();
        const std::string dir_name = "clash_" + std::to_string(std::hash<std::string>{}(what) % 100000);
        return Row{"report named as " + what,
                   [=, this] {
                       auto [file, args] = make(row_dir(dir_name));
                       *named = file;
                       *before = fs::exists(file) ? rg_test::read_file(file) : std::string();
                       return Launch{args, "save " + file.string() + "\n" + save_report()};
                   },
                   0,
                   {},
                   {words},
                   true,
                   [=, this](const Outcome&) {
                       EXPECT_NE(dialogs().find("The report " + named->string() + " " + words), std::string::npos)
                           << dialogs();
                       EXPECT_EQ(data_lines().size(), 1u);
                       // Not the report: the input as it was (its first line at least, a settings
                       // file being brought up to date), or the output the run wrote there.
                       ASSERT_TRUE(fs::is_regular_file(*named));
                       const std::string now = rg_test::read_file(*named);
                       EXPECT_FALSE(now.empty());
                       EXPECT_NE(now.rfind("CN,", 0), 0u) << now;
                       if (!before->empty()) {
                           EXPECT_NE(now.find(rg_test::lines_of(*before).front()), std::string::npos) << now;
                       }
                   }};
    };

    // The report named as `file`, a file of another kind than a report that the run does not read
    // (made when missing): the file is kept byte for byte, the report is written beside it under a
    // numbered name, and the trailer says so.
    const auto moved_report_row = [&](const std::string& what, const fs::path& file) {
        auto before = std::make_shared<std::string>();
        const fs::path moved = file.string() + "_2.csv";
        return Row{"report named as " + what,
                   [=, this] {
                       if (!fs::exists(file)) rg_test::write_file(file, "my notes\n");
                       *before = rg_test::read_file(file);
                       return Launch{batch(files_.settings, {ftr, igc}), "save " + file.string() + "\n"};
                   },
                   0,
                   {},
                   {"warning: the report is written as " + moved.string() + ": " + file.string() +
                    " is no report and is kept as it was"},
                   false,
                   [=, this](const Outcome&) {
                       EXPECT_TRUE(rg_test::read_file(file) == *before) << file << " was changed";
                       const std::string text = rg_test::read_file(moved);
                       EXPECT_NE(text.find("Warning :," + file.string() + ",the report is written as " + moved.string() +
                                           ": " + file.string() + " is no report and is kept as it was\n"),
                                 std::string::npos)
                           << text;
                       EXPECT_EQ(rg_test::count_of(text, "\nRG,local_flight.ftr,") +
                                     rg_test::count_of(text, "\nRL,behind_the_ridge.igc,"),
                                 2)
                           << text;
                       std::error_code ec;
                       fs::remove(moved, ec);
                   }};
    };

    // The installation offers terrain downloads, and no landscape covers the flight.
    const auto download_env = [&](const std::string& prefix) {
        return std::vector<std::pair<std::string, std::string>>{{"RANGEGUARD_MAKER_SERVER", "https://maker.example"},
                                                                {"RANGEGUARD_ELEVATION_SERVICE", "https://dem.example"},
                                                                {"RANGEGUARD_KEY_CONSTANTS", "11,3,5"},
                                                                {"WINEPREFIX", row_dir(prefix).string()}};
    };

    // No landscape covers the flight, the download is offered (answered `answer`), and no terrain
    // comes: the reason says why. The map-area editor beside the program: absent, a copy that cannot
    // be run, or the program itself.
    enum class Editor { absent, not_runnable, installed };
    const fs::path editor_path = prog() / "rangeguard-map-setup";
    const auto no_terrain_row = [&](const std::string& name, const std::string& answer, Editor editor,
                                    const std::string& why) {
        return Row{"no terrain, " + name,
                   [=, this] {
                       fs::remove(editor_path);
                       if (editor != Editor::absent)
                           fs::copy_file(fs::path(rg_test::rangeguard_exe()).parent_path() / "rangeguard-map-setup",
                                         editor_path);
                       if (editor == Editor::not_runnable) fs::permissions(editor_path, fs::perms::owner_read);
                       Launch r{batch(files_.settings, {igc}), save_report() + answer + "\n"};
                       r.env = download_env("prefix of " + name);
                       return r;
                   },
                   1,
                   {"Not checked :," + igc_name + ",No terrain covers this flight: " + why + "\n"},
                   {}};
    };

    std::vector<Row> rows = {
        // 1. An airspace file that cannot be read: the flight's airspace is not checked, and said.
        airspace_row("missing", [&] { return dir_.path() / "missing.txt"; }, "No such file or directory"),
        airspace_row("that is a FIFO",
                     [&] {
                         const fs::path p = row_dir("fifo") / "zones.txt";
                         ::mkfifo(p.c_str(), 0644);
                         return p;
                     },
                     "not a regular file"),
        airspace_row("that is a folder", [&] { return row_dir("as_folder"); }, "it is a folder"),
        airspace_row("that is a device", [] { return fs::path("/dev/null"); }, "not a regular file"),
        airspace_row("over the size bound",
                     [&] {
                         const fs::path p = row_dir("big") / "zones.txt";
                         rg_test::write_file(p, "");
                         EXPECT_EQ(::truncate(p.c_str(), off_t(513) << 20), 0);  // sparse
                         return p;
                     },
                     "larger than 512 MB"),
        {"airspace file with no zone in it",
         [&] {
             const fs::path p = row_dir("no_zone") / "zones.txt";
             rg_test::write_file(p, "* only a comment\n");
             return Launch{batch(settings_with("as.ini", {{"AirspaceFile", p.string()}}), {igc}), save_report()};
         },
         1,
         // The reason holds quotes: the report's field is quoted, its quotes doubled.
         {"Warning :," + dir_.path().string() + "/rows/no_zone/zones.txt,\"airspace not checked: no zone in it (no "
          "\"\"AC\"\" line)\"\n"},
         {"warning: " + dir_.path().string() + "/rows/no_zone/zones.txt: airspace not checked: no zone in it (no \"AC\" "
          "line)"},
         true,
         [&](const Outcome&) {
             const std::string summary = ridge_summary();
             EXPECT_NE(summary.find("(41.3%) -- airspace not checked (zones.txt: no zone in it (no \"AC\" line))"),
                       std::string::npos)
                 << summary;
         }},
        {"airspace file missing, in French",
         [&] {
             return Launch{batch(settings_with("as_fr.ini", {{"AirspaceFile", (dir_.path() / "absent.txt").string()}}),
                                 {igc}, {"-FR"}),
                           save_report()};
         },
         1,
         {"Avertissement :;" + (dir_.path() / "absent.txt").string() +
          ";espace aérien non contrôlé : No such file or directory\n"},
         {},
         true,
         [&](const Outcome&) {
             const auto data = data_lines();
             ASSERT_EQ(data.size(), 1u);
             const std::string tail = ";=NA();=NA();=NA()";
             EXPECT_EQ(data[0].substr(data[0].size() - tail.size()), tail) << data[0];
             EXPECT_NE(data[0].find(" 41,3%"), std::string::npos) << data[0];
             const std::string summary = ridge_summary();
             EXPECT_NE(summary.find("(41.3%) -- espace aérien non contrôlé (absent.txt: No such file or directory)"),
                       std::string::npos)
                 << summary;
         }},
        // 2. Landing fields that cannot be read, or none at all: no percentage against no field.
        {"CUP file that cannot be read",
         [&] {
             const fs::path cup = row_dir("cup_folder");
             return Launch{batch(settings_with("cup.ini", {{"CupFile", cup.string()}}), {igc}), save_report()};
         },
         1,
         {"Not checked :," + igc_name + ",", "No landing field known for this flight"},
         {"warning: " + dir_.path().string() + "/rows/cup_folder: not read: it is a folder"},
         true,
         // Named as not read, never as a CUP file used.
         [&](const Outcome&) { EXPECT_EQ(trailer().find("CUP file :"), std::string::npos) << trailer(); }},
        {"no CUP file at all, the prompt left empty",
         [&] { return Launch{batch(settings_with("nocup.ini", {{"CupFile", ""}}), {igc}), save_report() + "cancel\n"}; },
         1,
         {"Not checked :," + igc_name + ",", "No landing field known for this flight"},
         {"No landing field known for this flight"}},
        {"no CUP file at all, nobody to answer the prompt",
         [&] { return Launch{batch(settings_with("nocup.ini", {{"CupFile", ""}}), {igc}), save_report()}; },
         1,
         {"Not checked :," + igc_name + ",", "No landing field known for this flight"},
         {"No landing field known for this flight"},
         true,
         [&](const Outcome& o) { EXPECT_EQ(o.err.find("A question of the load had no answer"), std::string::npos) << o.err; }},
        // The landscape's airports stand in for a CUP file that cannot be read: fewer fields than asked.
        {"CUP file that is a FIFO, the landscape's airports known",
         [&] {
             const fs::path p = row_dir("cup_fifo") / "fields.cup";
             ::mkfifo(p.c_str(), 0644);
             return Launch{batch(settings_with("cup.ini", {{"CupFile", p.string()}}), {ftr}, {"-f:8"}), save_report()};
         },
         1,
         {"Warning :," + dir_.path().string() + "/rows/cup_fifo/fields.cup,not read: not a regular file\n"},
         {"warning: " + dir_.path().string() + "/rows/cup_fifo/fields.cup: not read: not a regular file"},
         true,
         [&](const Outcome&) {
             EXPECT_EQ(data_lines().size(), 1u);
             EXPECT_EQ(trailer().find("CUP file :"), std::string::npos) << trailer();
         }},
        // 3. A settings file named with -I that cannot be used ends the run before any check.
        {"-I in a folder that does not exist",
         [&] { return Launch{{"-B", "-I", "/nonexistent/x.ini", igc_name}, save_report()}; },
         2,
         {},
         {"The settings file /nonexistent/x.ini cannot be used: its folder does not exist"},
         false},
        {"-I without a name",
         [&] { return Launch{{"-B", igc_name, "-I"}, save_report()}; },
         2,
         {},
         {"-I : the name of a settings file must follow it", "Rangeguard  ["},
         false},
        {"-I naming a flight",
         [&] { return Launch{{"-B", "-I", igc_name, ftr.string()}, save_report()}; },
         2,
         {},
         {"The settings file " + igc_name + " cannot be used: no setting recognised in it"},
         false,
         [&](const Outcome&) {
             // Neither rewritten as settings nor backed up; nothing of a check ran.
             EXPECT_EQ(rg_test::lines_of(rg_test::read_file(igc)).front(), "AXRGDEMO01\r");
             EXPECT_FALSE(fs::exists(igc_name + ".bak"));
             EXPECT_EQ(log().find("Terrain"), std::string::npos) << log();
         }},
        {"-I naming a folder",
         [&] { return Launch{{"-B", "-I", row_dir("ini_folder").string(), igc_name}, save_report()}; },
         2,
         {},
         {"cannot be used: it is a folder, not a file"},
         false},
        {"-I naming a file that does not exist in a folder that does",
         [&] { return Launch{{"-B", "-I", (row_dir("fresh") / "new.ini").string(), igc_name}, save_report() + "cancel\n"}; },
         2,
         {},
         {"The settings file " + (dir_.path() / "rows" / "fresh" / "new.ini").string() + " cannot be used: it does not exist"},
         false,
         [&](const Outcome&) {
             EXPECT_FALSE(fs::exists(dir_.path() / "rows" / "fresh" / "new.ini"));
             EXPECT_EQ(log().find("created from the template"), std::string::npos) << log();
         }},
        // 4. Other command-line mistakes: on standard error, status 2, the previous log kept.
        {"an unknown option",
         [&] {
             rg_test::write_file(work() / "Rangeguard.log", "2026-06-15 18:00:00\n\nthe previous run's log\n");
             return Launch{{"-B", "-h", "-I", files_.settings.string(), igc_name}, save_report()};
         },
         2,
         {},
         {"-h : unrecognized option\nRangeguard  [", "\n-B "},
         false,
         [&](const Outcome& o) {
             EXPECT_EQ(log(), "2026-06-15 18:00:00\n\nthe previous run's log\n");
             EXPECT_EQ(o.out.find("unrecognized"), std::string::npos) << o.out;
             EXPECT_EQ(o.out.find("-help       print this"), std::string::npos) << o.out;
         }},
        {"a glide ratio that is no number",
         [&] { return Launch{batch(files_.settings, {igc}, {"-f:abc"}), save_report()}; },
         2,
         {},
         {"-f:abc : the working glide ratio must be a number above 5"},
         false},
        {"a glide ratio the option does not allow",
         [&] { return Launch{batch(files_.settings, {igc}, {"-f:3"}), save_report()}; },
         2,
         {},
         {"-f:3 : the working glide ratio must be a number above 5"},
         false},
        // 5. A scheduled run with nobody to ask for the report's name.
        {"no way to ask for the report",
         [&] {
             Launch r{batch(files_.settings, {igc}), ""};
             r.no_dialog_script = true;
             return r;
         },
         4,
         {},
         {"the report's name cannot be asked", "RANGEGUARD_DIALOG_SCRIPT"},
         false,
         [&](const Outcome& o) { EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err; }},
        // 6. A terrain named in the settings that is no file to read: said before anything else.
        {"terrain named that is a FIFO",
         [&] {
             const fs::path p = row_dir("trn_fifo") / "area.trn";
             ::mkfifo(p.c_str(), 0644);
             return Launch{batch(settings_with("trn.ini", {{"TrnFile", p.string()}}), {igc}), save_report()};
         },
         // Checked over another terrain than the one named: the answer is not the one asked for.
         1,
         {"Terrain file :," + trn().string(),
          "Warning :," + igc_name + ",\"checked over the terrain " + trn().string() + ", not over " + dir_.path().string() +
              "/rows/trn_fifo/area.trn named in the settings: not a regular file (a FIFO)\"\n"},
         {"Unusable terrain file: " + dir_.path().string() + "/rows/trn_fifo/area.trn - not a regular file (a FIFO)"},
         true,
         [&](const Outcome&) {
             // Said in the log before the terrain used instead; a batch shows no box for it.
             const std::string d = rg_test::read_file(work() / "Rangeguard.log");
             const std::size_t said = d.find("Unusable terrain file: "), other = d.find("Terrain : new file selected");
             ASSERT_NE(said, std::string::npos) << d;
             EXPECT_LT(said, other) << d;
             EXPECT_EQ(dialogs().find("Unusable terrain file: "), std::string::npos) << dialogs();
             EXPECT_EQ(data_lines().size(), 1u);
         }},
        {"terrain named that does not exist",
         [&] {
             const fs::path p = row_dir("trn_none") / "area.trn";
             return Launch{batch(settings_with("trn.ini", {{"TrnFile", p.string()}}), {igc}), save_report()};
         },
         1,
         {"Warning :," + igc_name + ",\"checked over the terrain " + trn().string() + ", not over " + dir_.path().string() +
          "/rows/trn_none/area.trn named in the settings: the file cannot be found\"\n"},
         {dir_.path().string() + "/rows/trn_none/area.trn - Terrain file cannot be found"}},
        {"terrain named that ends inside its header",
         [&] {
             const fs::path p = row_dir("trn_cut") / "area.trn";
             rg_test::write_file(p, rg_test::read_file(trn()).substr(0, 10));
             return Launch{batch(settings_with("trn.ini", {{"TrnFile", p.string()}}), {igc}), save_report()};
         },
         1,
         {"Warning :," + igc_name + ",\"checked over the terrain " + trn().string() + ", not over " + dir_.path().string() +
          "/rows/trn_cut/area.trn named in the settings: the file ends inside its header\"\n"},
         {"Unusable terrain file: " + dir_.path().string() + "/rows/trn_cut/area.trn - the file ends inside its header"}},
        // The terrain each flight is checked over, when it is not the one of the flight before.
        {"terrain other than the flight's before",
         [&] {
             const fs::path p = row_dir("trn_copy") / "copy.trn";
             fs::copy_file(trn(), p);
             return Launch{batch(settings_with("trn.ini", {{"TrnFile", p.string()}}), {ftr, igc}), save_report()};
         },
         0,
         {"Terrain file :," + dir_.path().string() + "/rows/trn_copy/copy.trn\n",
          "Warning :," + igc_name + ",\"checked over the terrain " + dir_.path().string() +
              "/rows/trn_copy/copy.trn, the flight checked before over " + trn().string() + "\"\n"},
         {},
         true,
         [&](const Outcome&) {
             EXPECT_EQ(data_lines().size(), 2u);
             EXPECT_EQ(trailer().find("Warning :," + ftr.string()), std::string::npos) << trailer();
         }},
        // A Condor track whose landscape is not installed, and a track of a generation not read: the
        // reason is the cause, not what a read past the header gave.
        {"track of a Condor not installed, and of a generation not read",
         [&] {
             const fs::path old = row_dir("gen1") / "old.ftr";
             std::string bytes = "FTR";
             for (int shift : {0, 8, 16, 24}) bytes += char((1150 >> shift) & 0xff);
             bytes += std::string(400, '\0');
             rg_test::write_file(old, bytes);
             Launch r{batch(files_.settings, {ftr, old}), save_report()};
             r.env = {{"WINEPREFIX", row_dir("no_condor").string()}};
             return r;
         },
         1,
         {"Not checked :," + ftr.string() +
              ",\"Landscape RGDemo - is not correctly installed: this flight was flown in Condor 2, which is not "
              "installed on this computer\"\n",
          "Not checked :," + dir_.path().string() + "/rows/gen1/old.ftr," + dir_.path().string() +
              "/rows/gen1/old.ftr: Unrecognised Condor version #1150: only tracks of Condor 2 and 3 are read\n"},
         {},
         true,
         [&](const Outcome& o) {
             EXPECT_EQ(o.err.find("Player status"), std::string::npos) << o.err;
             EXPECT_EQ(trailer().find("see the log"), std::string::npos) << trailer();
         }},
        // No terrain covers the flight, and none came: why.
        no_terrain_row("the download declined", "button 2", Editor::installed, "the download was declined"),
        no_terrain_row("the map-area editor not installed", "button 1", Editor::absent,
                       "the map-area editor " + editor_path.string() + " is not installed"),
        no_terrain_row("the map-area editor that cannot be run", "button 1", Editor::not_runnable,
                       "the map-area editor " + editor_path.string() + " cannot be run"),
        no_terrain_row("the map-area editor gave no area", "button 1", Editor::installed, "the map-area editor gave no area"),
        // 7. A file-size limit: the report keeps whole lines and the run says it was not written.
        {"file-size limit",
         [&] {
             Launch r{batch(files_.settings, {igc, ftr}), save_report()};
             r.file_size = 400;  // the header and the first flight's line fit, the second does not
             return r;
         },
         4,
         {},
         {"The report " + report().string() + " could not be written: File too large"},
         true,
         [&](const Outcome&) {
             const auto lines = report_lines();
             ASSERT_EQ(lines.size(), 2u) << rg_test::read_file(report());
             EXPECT_EQ(lines[1].rfind("RL,behind_the_ridge.igc,", 0), 0u) << lines[1];
         }},
        // 8. Outputs asked for that cannot be written: status 1, each named with its whole path.
        {"summary and GeoJSON in a read-only folder",
         [&] {
             const fs::path ro = row_dir("ro");
             fs::copy_file(igc, ro / "flight.igc");
             for (const fs::path& p : {dir_.path(), work(), dir_.path() / "rows"}) ::chmod(p.c_str(), 0777);
             ::chmod(ro.c_str(), 0555);
             rg_test::write_file(dialog_log(), "");
             ::chmod(dialog_log().c_str(), 0666);
             Launch r{batch(files_.settings, {ro / "flight.igc"}, {"-geojson"}), save_report()};
             r.unprivileged = true;
             return r;
         },
         1,
         {"Warning :," + dir_.path().string() + "/rows/ro/flight.igc,not written: " + dir_.path().string() +
              "/rows/ro/flight.geojson (cannot create a temporary file in " + dir_.path().string() +
              "/rows/ro: Permission denied)\n",
          "Warning :," + dir_.path().string() + "/rows/ro/flight.igc,not written: " + dir_.path().string() +
              "/rows/ro/flight_SUMMARY.txt (cannot create a temporary file in " + dir_.path().string() +
              "/rows/ro: Permission denied)\n"},
         {"error: File not written: " + dir_.path().string() + "/rows/ro/flight.geojson "},
         true,
         [&](const Outcome& o) {
             // The message shows the whole folder, not one line per folder name; a batch says it on
             // standard error once, when it is met, and shows no box.
             for (const char* out : {"/rows/ro/flight.geojson ", "/rows/ro/flight_SUMMARY.txt "})
                 EXPECT_EQ(rg_test::count_of(o.err, dir_.path().string() + out), 1) << o.err;
             EXPECT_NE(o.err.find("File not written: " + dir_.path().string() + "/rows/ro/flight_SUMMARY.txt " +
                                  "(cannot create a temporary file in " + dir_.path().string() +
                                  "/rows/ro: Permission denied)"),
                       std::string::npos)
                 << o.err;
             EXPECT_EQ(dialogs().find("File not written: "), std::string::npos) << dialogs();
             EXPECT_EQ(data_lines().size(), 1u);
         }},
        // 9. Links planted where the run writes: replaced, their targets untouched.
        {"planted links",
         [&] {
             const fs::path shared = row_dir("shared");
             fs::copy_file(igc, shared / "flight.igc");
             for (const char* v : {"victim_summary.txt", "victim_geojson.txt", "victim_log.txt"})
                 rg_test::write_file(shared / v, std::string("another member's ") + v + "\n");
             fs::create_symlink(shared / "victim_summary.txt", shared / "flight_SUMMARY.txt");
             fs::create_symlink(shared / "victim_geojson.txt", shared / "flight.geojson");
             std::error_code ec;
             fs::remove(work() / "Rangeguard.log", ec);
             fs::create_symlink(shared / "victim_log.txt", work() / "Rangeguard.log");
             return Launch{batch(files_.settings, {shared / "flight.igc"}, {"-geojson"}), save_report()};
         },
         0,
         {},
         {},
         true,
         [&](const Outcome&) {
             const fs::path shared = dir_.path() / "rows" / "shared";
             for (const char* v : {"victim_summary.txt", "victim_geojson.txt", "victim_log.txt"})
                 EXPECT_EQ(rg_test::read_file(shared / v), std::string("another member's ") + v + "\n") << v;
             for (const fs::path& p : {shared / "flight_SUMMARY.txt", shared / "flight.geojson", work() / "Rangeguard.log"})
                 EXPECT_FALSE(fs::is_symlink(p)) << p;
             EXPECT_NE(rg_test::read_file(shared / "flight_SUMMARY.txt").find("outside gliding range"), std::string::npos);
             EXPECT_NE(log().find("Rangeguard - Version"), std::string::npos);
         }},
        // 11. The console piped into a program that stopped reading.
        {"console into a closed pipe",
         [&] {
             Launch r{batch(files_.settings, {igc, ftr}), save_report()};
             r.stdout_closed = true;
             return r;
         },
         0,
         {"Terrain file :,", "CUP file :,"},
         {},
         true,
         [&](const Outcome&) { EXPECT_EQ(data_lines().size(), 2u); }},
        // 12. The report named as one of the flights, through another path: refused, asked again.
        {"report named as a flight",
         [&] {
             const fs::path d = row_dir("named");
             fs::copy_file(igc, d / "mine.igc");
             fs::create_hard_link(d / "mine.igc", d / "same_file.igc");
             return Launch{batch(files_.settings, {d / "mine.igc"}),
                        "save " + (d / "same_file.igc").string() + "\n" + save_report()};
         },
         0,
         {},
         {"is one of the flights to check"},
         true,
         [&](const Outcome&) {
             EXPECT_TRUE(rg_test::read_file(dir_.path() / "rows" / "named" / "mine.igc") == rg_test::read_file(igc))
                 << "the flight was overwritten";
             EXPECT_NE(dialogs().find("The report " + (dir_.path() / "rows" / "named" / "same_file.igc").string() +
                                      " is one of the flights to check"),
                       std::string::npos)
                 << dialogs();
             EXPECT_EQ(data_lines().size(), 1u);
         }},
        // 13. The report named as a file the run reads, or one it will write: refused before anything is
        // written into it, asked again. Each row names the file the report would have destroyed.
        report_clash_row("the settings file", "is the settings file of the run",
                         [&](const fs::path&) {
                             const fs::path ini = settings_with("own.ini", {});
                             return std::make_pair(ini, batch(ini, {igc}));
                         }),
        report_clash_row("the CUP file", "is a CUP file of the run",
                         [&](const fs::path& d) {
                             fs::copy_file(files_.cup, d / "fields.cup");
                             return std::make_pair(d / "fields.cup",
                                                   batch(settings_with("cup_named.ini", {{"CupFile", (d / "fields.cup").string()}}),
                                                         {igc}));
                         }),
        report_clash_row("the airspace file", "is the airspace file of the run",
                         [&](const fs::path& d) {
                             fs::copy_file(files_.airspace, d / "zones.txt");
                             return std::make_pair(d / "zones.txt",
                                                   batch(settings_with("as_named.ini", {{"AirspaceFile", (d / "zones.txt").string()}}),
                                                         {igc}));
                         }),
        report_clash_row("the summary a flight will have", "is the summary of a flight of the run",
                         [&](const fs::path& d) {
                             fs::copy_file(igc, d / "mine.igc");
                             return std::make_pair(d / "mine_SUMMARY.txt", batch(files_.settings, {d / "mine.igc"}));
                         }),
        report_clash_row("the GeoJSON file a flight will have", "is the GeoJSON file of a flight of the run",
                         [&](const fs::path& d) {
                             fs::copy_file(igc, d / "mine.igc");
                             return std::make_pair(d / "mine.geojson",
                                                   batch(files_.settings, {d / "mine.igc"}, {"-geojson"}));
                         }),
        {"report named as a flight picked in the dialog",
         [&] {
             const fs::path d = row_dir("picked");
             fs::copy_file(igc, d / "mine.igc");
             // The report's name first, then the flights: the one picked is the file named.
             return Launch{batch(files_.settings, {}),
                           "save " + (d / "mine.igc").string() + "\nopen " + (d / "mine.igc").string() + "\n" +
                               save_report()};
         },
         0,
         {},
         {"is one of the flights to check"},
         true,
         [&](const Outcome&) {
             EXPECT_EQ(rg_test::read_file(dir_.path() / "rows" / "picked" / "mine.igc"), rg_test::read_file(igc))
                 << "the flight was overwritten";
             const auto data = data_lines();
             ASSERT_EQ(data.size(), 1u);
             EXPECT_EQ(data[0].rfind("RL,mine.igc,", 0), 0u) << data[0];
         }},
        // 14. A link planted where the report goes: replaced, its target untouched.
        {"a link planted at the report",
         [&] {
             const fs::path d = row_dir("report_link");
             rg_test::write_file(d / "victim.txt", "another member's file\n");
             fs::create_symlink(d / "victim.txt", report());
             return Launch{batch(files_.settings, {igc}), save_report()};
         },
         0,
         {},
         {},
         true,
         [&](const Outcome&) {
             EXPECT_EQ(rg_test::read_file(dir_.path() / "rows" / "report_link" / "victim.txt"), "another member's file\n");
             EXPECT_FALSE(fs::is_symlink(report()));
             EXPECT_EQ(data_lines().size(), 1u);
         }},
        // 15. A dialog script with no line for the report: as any other question it does not answer.
        {"an empty dialog script",
         [&] { return Launch{batch(files_.settings, {igc}), ""}; },
         4,
         {},
         {"RANGEGUARD_DIALOG_SCRIPT=" + script().string() + " has no answer for it"},
         false,
         [&](const Outcome& o) { EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err; }},
        {"a dialog script of blank and comment lines",
         [&] { return Launch{batch(files_.settings, {igc}), "\n   \n# the report\n\n"}; },
         4,
         {},
         {"RANGEGUARD_DIALOG_SCRIPT=" + script().string() + " has no answer for it"},
         false},
        // 16. Two flights of one name but for the extension (a Condor track and its IGC export, or a
        // name in two cases): each its own outputs, the one renamed said in the trailer, the answer
        // whole.
        {"two flights of one stem",
         [&] {
             const fs::path d = row_dir("stems");
             fs::copy_file(ftr, d / "X.ftr");
             fs::copy_file(igc, d / "X.igc");
             fs::copy_file(igc, d / "Y.igc");
             fs::copy_file(igc, d / "Y.IGC");
             return Launch{batch(files_.settings, {d / "X.ftr", d / "X.igc", d / "Y.igc", d / "Y.IGC"}, {"-geojson"}),
                           save_report()};
         },
         0,
         {"Warning :," + dir_.path().string() + "/rows/stems/X.igc,\"outputs named after the flight's whole file name "
                                                "(X.igc_SUMMARY.txt, X.igc.geojson), X.ftr having the same name but for "
                                                "its extension\"\n",
          "Warning :," + dir_.path().string() + "/rows/stems/Y.igc,\"outputs named after the flight's whole file name "
                                                "(Y.igc_SUMMARY.txt, Y.igc.geojson), Y.IGC having the same name but for "
                                                "its extension\"\n"},
         {},
         true,
         [&](const Outcome&) {
             const fs::path d = dir_.path() / "rows" / "stems";
             EXPECT_EQ(data_lines().size(), 4u);
             // Each flight's summary is its own: the track stays in range, the logger flight does not.
             EXPECT_NE(rg_test::read_file(d / "X_SUMMARY.txt").find("0:00:00 outside gliding range"), std::string::npos)
                 << rg_test::read_file(d / "X_SUMMARY.txt");
             for (const char* s : {"X.igc_SUMMARY.txt", "Y_SUMMARY.txt", "Y.igc_SUMMARY.txt"})
                 EXPECT_NE(rg_test::read_file(d / s).find("0:16:40 outside gliding range"), std::string::npos) << s;
             for (const char* g : {"X.geojson", "X.igc.geojson", "Y.geojson", "Y.igc.geojson"})
                 EXPECT_TRUE(fs::is_regular_file(d / g)) << g;
             // Only the renamed ones are said.
             EXPECT_EQ(rg_test::count_of(trailer(), "Warning :"), 2) << trailer();
         }},
        // No terrain for the flight: the message names the area its fixes span.
        {"no terrain covers the flight",
         [&] {
             Launch r{batch(files_.settings, {igc}), save_report()};
             r.env = {{"WINEPREFIX", row_dir("empty_prefix").string()}};
             return r;
         },
         1,
         {"Not checked :," + igc_name + ",\"No terrain covers this flight: terrain download is not configured on this "
          "computer (" + need + ")\"\n"},
         {need}},
        // 17. A run writes only its own files. The report named as a file of another kind that the run
        // does not read (notes of the user's): kept, the report beside it under a numbered
        // name, said in its trailer.
        moved_report_row("notes of the user's", work() / "my_notes.txt"),
        // The landscape's airport file, read only once a flight loads, goes with its terrain: refused as
        // every input is.
        report_clash_row("the landscape's airport file", "is the airport file of a landscape of the run",
                         [&](const fs::path&) {
                             return std::make_pair(files_.landscape_dir / "RGDemo.apt", batch(files_.settings, {ftr}));
                         }),
        // The terrain the settings name, read only once a flight loads: refused as every input is.
        report_clash_row("the landscape's terrain", "is a terrain file of the run",
                         [&](const fs::path&) { return std::make_pair(trn(), batch(files_.settings, {ftr})); }),
        // Files read before the report is asked for: refused as every input is.
        report_clash_row("the Wine registry", "is the Wine registry of the run",
                         [&](const fs::path&) {
                             return std::make_pair(files_.wine_prefix / "user.reg", batch(files_.settings, {ftr}));
                         }),
        report_clash_row("the simulator's log", "is the simulator's log of the run",
                         [&](const fs::path&) {
                             return std::make_pair(files_.wine_prefix / "drive_c" / "Condor2" / "Logs" / "Logfile.txt",
                                                   batch(files_.settings, {ftr}));
                         }),
        // A link named as the report that leads to a file the run reads: refused as that file, the link
        // left in place.
        report_clash_row("a link to the CUP file", "is a CUP file of the run",
                         [&](const fs::path& d) {
                             fs::copy_file(files_.cup, d / "fields.cup");
                             fs::create_symlink(d / "fields.cup", d / "report_link.csv");
                             return std::make_pair(d / "report_link.csv",
                                                   batch(settings_with("cup_link.ini", {{"CupFile", (d / "fields.cup").string()}}),
                                                         {igc}));
                         }),
        // With -d: the report named as a debug listing is refused; links planted at every debug
        // output are replaced, their targets untouched.
        report_clash_row("the debug listing a flight will have", "is the debug listing of a flight of the run",
                         [&](const fs::path& d) {
                             fs::copy_file(igc, d / "mine.igc");
                             return std::make_pair(d / "mine_LOCAL.txt", batch(files_.settings, {d / "mine.igc"}, {"-d"}));
                         }),
        {"planted links at the debug outputs",
         [&] {
             const fs::path d = row_dir("debug_links");
             fs::copy_file(igc, d / "flight.igc");
             fs::create_directories(work() / "Tracks");
             const std::vector<fs::path> at = {d / "flight_LOCAL.txt", work() / "ASP.txt", work() / "Tracks" / "flight.csv",
                                               work() / "Rangeguard_reach_times.txt"};
             for (std::size_t k = 0; k < at.size(); ++k) {
                 rg_test::write_file(d / ("victim" + std::to_string(k)), "another member's file\n");
                 std::error_code ec;
                 fs::remove(at[k], ec);
                 fs::create_symlink(d / ("victim" + std::to_string(k)), at[k]);
             }
             return Launch{batch(files_.settings, {d / "flight.igc"}, {"-d"}), save_report()};
         },
         0,
         {},
         {},
         true,
         [&](const Outcome&) {
             const fs::path d = dir_.path() / "rows" / "debug_links";
             for (int k = 0; k < 4; ++k)
                 EXPECT_EQ(rg_test::read_file(d / ("victim" + std::to_string(k))), "another member's file\n") << k;
             for (const fs::path& p : {d / "flight_LOCAL.txt", work() / "ASP.txt", work() / "Tracks" / "flight.csv"}) {
                 EXPECT_FALSE(fs::is_symlink(p)) << p;
                 EXPECT_TRUE(fs::is_regular_file(p)) << p;
             }
             std::error_code ec;
             fs::remove_all(work() / "Tracks", ec);
             EXPECT_EQ(data_lines().size(), 1u);
         }},
        // With -d, two flights of one stem: each its own debug listing and track profile, named as its
        // summary is (a listing of the one read first would be replaced by the other's).
        {"two flights of one stem with -d",
         [&] {
             const fs::path d = row_dir("debug_stems");
             fs::copy_file(ftr, d / "X.ftr");
             fs::copy_file(igc, d / "X.igc");
             fs::create_directories(work() / "Tracks");
             return Launch{batch(files_.settings, {d / "X.ftr", d / "X.igc"}, {"-d"}), save_report()};
         },
         0,
         {"Warning :," + dir_.path().string() + "/rows/debug_stems/X.igc,\"outputs named after the flight's whole file "
                                                "name (X.igc_SUMMARY.txt), X.ftr having the same name but for its "
                                                "extension\"\n"},
         {},
         true,
         [&](const Outcome&) {
             const fs::path d = dir_.path() / "rows" / "debug_stems";
             // The track's fixes are one a second, the logger's one every 4 s: each profile has its own
             // flight's count of lines, and each listing its own flight's first fix.
             const std::size_t track_lines = rg_test::lines_of(rg_test::read_file(work() / "Tracks" / "X.csv")).size();
             const std::size_t igc_lines = rg_test::lines_of(rg_test::read_file(work() / "Tracks" / "X.igc.csv")).size();
             EXPECT_EQ(track_lines, rg_demo::flight_in_range().size() + 1);
             EXPECT_EQ(igc_lines, std::size_t(rg_demo::flight_behind_ridge().back().t / 4 + 1) + 1);
             const std::string l1 = rg_test::read_file(d / "X_LOCAL.txt"), l2 = rg_test::read_file(d / "X.igc_LOCAL.txt");
             EXPECT_FALSE(l1.empty());
             EXPECT_FALSE(l2.empty());
             EXPECT_NE(l1, l2);
             std::error_code ec;
             fs::remove_all(work() / "Tracks", ec);
             EXPECT_EQ(data_lines().size(), 2u);
         }},
        // One stem across runs: X.igc checked alone, then X.ftr checked alone: X.igc's summary and
        // GeoJSON file stay its own, X.ftr's take the whole name, said.
        {"one stem across runs",
         [&] {
             const fs::path d = row_dir("stem_runs");
             fs::copy_file(igc, d / "X.igc");
             rg_test::write_file(script(), save_report());
             const Outcome first = launch(prog() / "rangeguard", Launch{batch(files_.settings, {d / "X.igc"}, {"-geojson"}), ""});
             EXPECT_EQ(first.status, 0) << first.err;
             fs::remove(d / "X.igc");
             fs::copy_file(ftr, d / "X.ftr");
             return Launch{batch(files_.settings, {d / "X.ftr"}, {"-geojson"}), save_report()};
         },
         0,
         {"Warning :," + dir_.path().string() + "/rows/stem_runs/X.ftr,summary written as X.ftr_SUMMARY.txt: X_SUMMARY.txt is "
          "the summary of X.igc\n",
          "Warning :," + dir_.path().string() + "/rows/stem_runs/X.ftr,GeoJSON file written as X.ftr.geojson: X.geojson is "
          "the GeoJSON file of X.igc\n"},
         // Said on standard error as every output that takes another name (the report, the log).
         {"Rangeguard: warning: X.ftr: summary written as X.ftr_SUMMARY.txt: X_SUMMARY.txt is the summary of X.igc\n",
          "Rangeguard: warning: X.ftr: GeoJSON file written as X.ftr.geojson: X.geojson is the GeoJSON file of X.igc\n"},
         true,
         [&](const Outcome&) {
             const fs::path d = dir_.path() / "rows" / "stem_runs";
             const std::string kept = rg_test::read_file(d / "X_SUMMARY.txt");
             EXPECT_NE(kept.find("0:16:40 outside gliding range"), std::string::npos) << kept;
             EXPECT_NE(kept.find("\nFlight: X.igc\n"), std::string::npos) << kept;
             const std::string own = rg_test::read_file(d / "X.ftr_SUMMARY.txt");
             EXPECT_NE(own.find("0:00:00 outside gliding range"), std::string::npos) << own;
             EXPECT_NE(own.find("\nFlight: X.ftr\n"), std::string::npos) << own;
             EXPECT_NE(rg_test::read_file(d / "X.geojson").find("\"flight\": \"X.igc\""), std::string::npos);
             EXPECT_NE(rg_test::read_file(d / "X.ftr.geojson").find("\"flight\": \"X.ftr\""), std::string::npos);
         }},
        // In one run, X.IGC, X.igc and X.igc.ftr (whose plain names are X.igc's whole names): each
        // flight its own outputs.
        {"three flights whose names meet",
         [&] {
             const fs::path d = row_dir("names_meet");
             fs::copy_file(igc, d / "X.IGC");
             fs::copy_file(igc, d / "X.igc");
             fs::copy_file(ftr, d / "X.igc.ftr");
             return Launch{batch(files_.settings, {d / "X.IGC", d / "X.igc", d / "X.igc.ftr"}, {"-geojson"}),
                           save_report()};
         },
         0,
         {"Warning :," + dir_.path().string() + "/rows/names_meet/X.igc.ftr,summary written as X.igc.ftr_SUMMARY.txt: "
          "X.igc_SUMMARY.txt is the summary of X.igc\n"},
         {},
         true,
         [&](const Outcome&) {
             const fs::path d = dir_.path() / "rows" / "names_meet";
             EXPECT_EQ(data_lines().size(), 3u);
             const struct {
                 const char* file;
                 const char* flight;
                 const char* out;
             } own[] = {{"X_SUMMARY.txt", "X.IGC", "0:16:40"},
                        {"X.igc_SUMMARY.txt", "X.igc", "0:16:40"},
                        {"X.igc.ftr_SUMMARY.txt", "X.igc.ftr", "0:00:00"}};
             for (const auto& o : own) {
                 const std::string text = rg_test::read_file(d / o.file);
                 EXPECT_NE(text.find(std::string(o.out) + " outside gliding range"), std::string::npos) << o.file;
                 EXPECT_NE(text.find(std::string("\nFlight: ") + o.flight + "\n"), std::string::npos) << o.file;
             }
             for (const char* g : {"X.geojson", "X.igc.geojson", "X.igc.ftr.geojson"})
                 EXPECT_TRUE(fs::is_regular_file(d / g)) << g;
         }},
        // A flight named twice (through "..", through a hard link): checked once, said once.
        {"a flight named twice",
         [&] {
             const fs::path d = row_dir("twice");
             fs::create_directories(d / "fl");
             fs::copy_file(igc, d / "fl" / "a.igc");
             fs::create_hard_link(d / "fl" / "a.igc", d / "b.igc");
             return Launch{batch(files_.settings, {d / "fl" / "a.igc", d / "fl" / ".." / "fl" / "a.igc", d / "b.igc"}),
                           save_report()};
         },
         0,
         {},
         {},
         true,
         [&](const Outcome& o) {
             const std::string d = (dir_.path() / "rows" / "twice").string();
             ASSERT_EQ(data_lines().size(), 1u);
             EXPECT_EQ(data_lines()[0].rfind("RL,a.igc,", 0), 0u) << data_lines()[0];
             EXPECT_EQ(rg_test::count_of(o.out, "named twice: checked once"), 2) << o.out;
             EXPECT_NE(o.out.find(d + "/fl/../fl/a.igc: the same flight as " + d + "/fl/a.igc, named twice: checked once\n"),
                       std::string::npos)
                 << o.out;
             EXPECT_NE(log().find(d + "/b.igc: the same flight as " + d + "/fl/a.igc, named twice"), std::string::npos);
             EXPECT_NE(o.out.find("1/1 " + d + "/fl/a.igc: "), std::string::npos) << o.out;
         }},
        // The case of a flight's extension does not matter.
        {"flights whose extensions mix the cases",
         [&] {
             const fs::path d = row_dir("mixed_case");
             fs::copy_file(igc, d / "x.Igc");
             fs::copy_file(ftr, d / "y.fTr");
             return Launch{batch(files_.settings, {d / "x.Igc", d / "y.fTr"}), save_report()};
         },
         0,
         {},
         {},
         true,
         [&](const Outcome&) {
             const auto data = data_lines();
             ASSERT_EQ(data.size(), 2u) << rg_test::read_file(report());
             EXPECT_NE(data[0].find(",x.Igc,15/06/2026, 41.3%,"), std::string::npos) << data[0];
             EXPECT_NE(data[1].find(",y.fTr,"), std::string::npos) << data[1];
             EXPECT_TRUE(fs::is_regular_file(dir_.path() / "rows" / "mixed_case" / "x_SUMMARY.txt"));
         }},
        // A settings file that gives no version is rewritten from the template (its earlier text kept
        // in the backup): said on standard error and in the trailer, the run's status unchanged.
        {"a settings file without a version, rewritten",
         [&] {
             const fs::path ini = row_dir("noversion") / "old.ini";
             fs::copy_file(settings_with("nover.ini", {{"Version_Number", ""}}), ini);
             rg_test::write_file(ini, rg_test::read_file(ini) + "# my notes on these settings\n");
             return Launch{batch(ini, {igc}), save_report()};
         },
         0,
         {"Warning :," + dir_.path().string() + "/rows/noversion/old.ini,\"rewritten from the template of version "},
         {"Rangeguard: warning: " + dir_.path().string() + "/rows/noversion/old.ini: rewritten from the template of version "},
         true,
         [&](const Outcome& o) {
             const std::string ini = dir_.path().string() + "/rows/noversion/old.ini";
             EXPECT_NE(trailer().find("(it gave no version): its comments and the keys the program does not know are "
                                      "gone from it, the earlier file is kept as " + ini + ".bak\"\n"),
                       std::string::npos)
                 << trailer();
             EXPECT_EQ(rg_test::count_of(o.err, "rewritten from the template"), 1) << o.err;
             EXPECT_NE(rg_test::read_file(ini + ".bak").find("# my notes on these settings"), std::string::npos);
             EXPECT_EQ(rg_test::read_file(ini).find("# my notes"), std::string::npos);
         }},
        // A temporary left beside a flight by a run killed outright: removed by the next run.
        {"a temporary of a run killed outright",
         [&] {
             const fs::path d = row_dir("killed");
             fs::copy_file(igc, d / "f01.igc");
             long dead = 4194000;
             while (fs::exists("/proc/" + std::to_string(dead))) --dead;
             rg_test::write_file(d / (".f01_SUMMARY.txt.rg" + std::to_string(dead) + "-1-1-0.tmp"), "Working glide");
             return Launch{batch(files_.settings, {d / "f01.igc"}), save_report()};
         },
         0,
         {},
         {},
         true,
         [&](const Outcome&) {
             for (const auto& e : fs::directory_iterator(dir_.path() / "rows" / "killed"))
                 EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ec;
        fs::remove(report(), ec);
        fs::remove(dialog_log(), ec);
        const Launch run = row.setup();
        rg_test::write_file(script(), run.answers);
        ::chmod(script().c_str(), 0644);
        const Outcome o = launch(prog() / "rangeguard", run);
        EXPECT_EQ(o.status, row.status) << o.err;
        const bool written = fs::exists(report());
        EXPECT_EQ(written, row.report) << o.err;
        if (row.report && written) {
            const std::string text = rg_test::read_file(report());
            // Every line of the report, the last too, ends with a line feed.
            EXPECT_TRUE(!text.empty() && text.back() == '\n') << text;
            const std::string t = trailer();
            for (const std::string& w : row.trailer) EXPECT_NE(t.find(w), std::string::npos) << w << "\n" << text;
        }
        for (const std::string& w : row.err) EXPECT_NE(o.err.find(w), std::string::npos) << w << "\n" << o.err;
        if (row.more) row.more(o);
    }
}

// A batch on a terminal never waits on a warning: each is said on standard error (and in the log) and
// the run goes on; only the question it cannot answer otherwise (the report's name, typed here on the
// terminal) waits for a line. Five flights with a warning each, one line typed: the run ends by itself;
// so it does when the check of a web CupFile fails, with or without an older copy, and what is said of
// that file names the address the user gave, never the copy's own name.
TEST_F(RunOutcome, ABatchOnATerminalNeverWaitsOnAWarning) {
    const fs::path d = row_dir("terminal");
    std::string text;
    bool inserted = false;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(files_.igc))) {
        text += l + "\r\n";
        if (!inserted && !l.empty() && l[0] == 'B') {
            text += "B1200\r\n";  // a fix cut short: skipped, with a warning
            inserted = true;
        }
    }
    std::vector<fs::path> flights;
    for (int i = 1; i <= 5; ++i) {
        flights.push_back(d / ("f" + std::to_string(i) + ".igc"));
        rg_test::write_file(flights.back(), text);
    }
    LoopbackHttp http;  // it knows no file: every check of an address fails (HTTP 404)
    ASSERT_GT(http.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(http.port()) + "/club/fields.cup";
    std::string web_settings;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings)))
        if (line.rfind("Auto_Update_Data=", 0) != 0) web_settings += line + "\n";
    web_settings += "Auto_Update_Data=1\nCupFile=" + url + "\n";
    const fs::path web_ini = d / "web.ini";
    rg_test::write_file(web_ini, web_settings);
    const fs::path copy = prog() / web_copy_name(url);  // where a portable copy keeps the address's copy

    struct Case {
        const char* name;
        fs::path settings;
        bool older_copy;
    };
    for (const Case& c : {Case{"warnings of the flights", files_.settings, false},
                          Case{"a web CupFile whose check fails, no copy", web_ini, false},
                          Case{"a web CupFile whose check fails, an older copy", web_ini, true}}) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(report(), ec);
        fs::remove(copy, ec);
        if (c.older_copy) fs::copy_file(files_.cup, copy);
        const bool web = c.settings == web_ini;
        int master = -1, slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The one line the run may read: the report's name, typed before it asks.
        const std::string typed = report().string() + "\n";
        ASSERT_EQ(::write(master, typed.data(), typed.size()), ssize_t(typed.size()));
        int out[2] = {-1, -1}, err[2] = {-1, -1};
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        std::vector<std::string> argv = batch(c.settings, flights);
        argv.insert(argv.begin(), (prog() / "rangeguard").string());
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            if (::dup2(slave, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(250);
            ::ioctl(0, TIOCSCTTY, 0);
            ::close(master);
            for (const char* v : {"DISPLAY", "RANGEGUARD_DIALOG_SCRIPT", "RANGEGUARD_DIALOGS"}) ::unsetenv(v);
            ::alarm(120);  // a run that waits for a line nobody types ends here (status 142)
            std::vector<char*> a;
            for (std::string& x : argv) a.push_back(x.data());
            a.push_back(nullptr);
            ::execv(a[0], a.data());
            ::_exit(252);
        }
        ::close(slave);
        ::close(out[1]);
        ::close(err[1]);
        std::string o, e;
        const int status = rg_test::collect_child(pid, out[0], err[0], &o, &e);
        ::close(master);
        ASSERT_TRUE(status == 0 || status == 1) << status << "\n" << e;
        EXPECT_EQ(e.find("[Enter]"), std::string::npos) << e;
        EXPECT_EQ(o.find("[Enter]"), std::string::npos) << o;
        if (!web) {
            EXPECT_EQ(data_lines().size(), flights.size()) << e;
            EXPECT_EQ(rg_test::count_of(e, "Rangeguard: warning: "), int(flights.size())) << e;
            // Each warning is in the trailer too.
            for (const fs::path& f : flights)
                EXPECT_NE(trailer().find("Warning :," + f.string() + ","), std::string::npos) << trailer();
            continue;
        }
        // The failed check: an answer given less than asked, said naming the address.
        EXPECT_EQ(status, 1) << e;
        if (c.older_copy) {
            EXPECT_EQ(data_lines().size(), flights.size()) << e;
        }
        EXPECT_NE(trailer().find(url), std::string::npos) << trailer();
        const std::string copy_name = copy.filename().string();
        EXPECT_EQ(e.find(copy_name), std::string::npos) << e;
        EXPECT_EQ(o.find(copy_name), std::string::npos) << o;
        EXPECT_EQ(trailer().find(copy_name), std::string::npos) << trailer();
        EXPECT_EQ(log().find(": " + copy.string() + "/"), std::string::npos) << log();
        EXPECT_NE(log().find("Unable to retrieve modification date"), std::string::npos) << log();
        EXPECT_NE(log().find(url), std::string::npos) << log();
    }
    fs::remove(copy);
}

// The memory running out in a batch run: whatever the moment, the run ends with status 3 and a whole
// report whose trailer names each flight it did not check, with the reason (a flight that ran out even
// alone, or the flights left when the run itself ran short); or it finishes every flight. The limits tried span the run from its start to its whole need (some 30 MB of address space
// for this program, which maps no download library before a download: finer steps below 40 MB).
TEST_F(RunOutcome, MemoryRunningOutNamesTheFlightsLeft) {
    // Four flights (a flight named twice is checked once: the second two are copies).
    const fs::path copies = row_dir("copies");
    fs::copy_file(files_.track, copies / "track2.ftr");
    fs::copy_file(files_.igc, copies / "logger2.igc");
    const std::vector<fs::path> flights = {files_.track, files_.igc, copies / "track2.ftr", copies / "logger2.igc"};
    {
        // A build whose sanitizers reserve terabytes of address space cannot run under any such limit.
        Launch probe{batch(files_.settings, flights), save_report()};
        probe.address_space = rlim_t(2) << 30;
        rg_test::write_file(script(), probe.answers);
        if (launch(prog() / "rangeguard", probe).status != 0)
            GTEST_SKIP() << "the program does not run under a 2 GB address-space limit (a sanitizer build)";
    }
    int stopped = 0;
    // The demo's settings, and settings that make the check's own arrays (an escape record at every
    // second) a large part of the run's need: the memory running out in the check ends the run the same.
    const fs::path fine = settings_with("fine.ini", {{"Time_step", "1"}, {"Paths_frequency", "1"}});
    for (const fs::path& settings : {files_.settings, fine})
    for (rlim_t mb = 10; mb <= 120; mb += mb < 40 ? 2 : 5) {
        SCOPED_TRACE(settings.filename().string() + ", " + std::to_string(mb) + " MB");
        std::error_code ec;
        fs::remove(report(), ec);
        Launch r{batch(settings, flights), save_report()};
        r.address_space = mb << 20;
        rg_test::write_file(script(), r.answers);
        const Outcome o = launch(prog() / "rangeguard", r);
        if (o.status == 127 || !fs::exists(report())) continue;  // not started, or stopped before the report
        ASSERT_TRUE(o.status == 0 || o.status == 3) << o.status << "\n" << o.err;
        if (o.status == 0) continue;
        ++stopped;
        const int lost = rg_test::count_of(trailer(), "Not checked :,");
        EXPECT_EQ(data_lines().size() + std::size_t(lost), flights.size()) << rg_test::read_file(report());
        // The flights not checked are named for the memory: each one that ran out even alone, and those
        // left when the run itself ran short (a flight may also have been refused by a reader that ran
        // short, with that reader's reason).
        EXPECT_GE(rg_test::count_of(trailer(), ",the memory ran out: the run stopped\n") +
                      rg_test::count_of(trailer(), ",\"the memory ran out, even with this flight checked alone\"\n"),
                  lost - 1)
            << trailer();
        EXPECT_GE(lost, 1) << trailer();
        EXPECT_NE(trailer().find("CUP file :,"), std::string::npos) << trailer();
        EXPECT_NE(o.err.find("not checked: "), std::string::npos) << o.err;
    }
    EXPECT_GT(stopped, 0);
}

// The sample logger flight over its own grid, and over another terrain that covers its box when the
// grid the settings name is missing: there it runs hundreds of metres below the ground, and the run
// says so, with the terrain it used, and ends with the status of an answer that is not whole.
TEST_F(RunOutcome, AFlightFarBelowItsTerrainIsTold) {
    RG_REQUIRE_DATA();
    const fs::path igc = work() / "DEMO.IGC";
    fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), igc);
    const fs::path missing = work() / "absent" / "DEMO.DEM";
    struct Case {
        std::string name;
        fs::path terrain;
        int status;
        std::string share;  // the share of the time out of range, in the flight's line
        bool far_below;
    };
    const std::vector<Case> cases = {
        {"its own grid", rg_test::data_file("dem/DEMO.DEM"), 0, "  3.6%", false},
        {"the grid named missing", missing, 1, " 14.2%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path ini = settings_with("sample.ini", {{"CupFile", rg_test::data_file("cup/DEMO_points.cup").string()},
                                                          {"TrnFile", c.terrain.string()},
                                                          {"AirspaceFile", ""}});
        std::error_code ec;
        fs::remove(report(), ec);
        rg_test::write_file(script(), save_report());
        const Outcome o = launch(prog() / "rangeguard", Launch{batch(ini, {igc}), save_report()});
        EXPECT_EQ(o.status, c.status) << o.err;
        const auto data = data_lines();
        ASSERT_EQ(data.size(), 1u) << rg_test::read_file(report());
        EXPECT_NE(data[0].find("DEMO.IGC,21/08/2010," + c.share + ","), std::string::npos) << data[0];
        const std::string t = trailer();
        const std::string below = "Warning :," + igc.string() + ",the flight runs more than 300 m below its terrain for ";
        EXPECT_EQ(t.find(below) != std::string::npos, c.far_below) << t;
        if (!c.far_below) continue;
        EXPECT_NE(t.find(": " + trn().string() + " may not be the flight's terrain\n"), std::string::npos) << t;
        EXPECT_NE(t.find("checked over the terrain " + trn().string() + ", not over " + missing.string() +
                         " named in the settings: the file cannot be found"),
                  std::string::npos)
            << t;
        // Said once on standard error, by the run's account of what each answer lacks.
        const std::size_t first = o.err.find("more than 300 m below its terrain");
        ASSERT_NE(first, std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("more than 300 m below its terrain", first + 1), std::string::npos) << o.err;
    }
}

// The usage's first lines show every option the command line takes.
TEST_F(RunOutcome, UsageSynopsisShowsEveryOption) {
    std::string out;
    ASSERT_EQ(run({"-help"}, "", &out), 0) << out;
    const auto lines = rg_test::lines_of(out);
    std::string synopsis;
    std::size_t k = 0;
    for (; k < lines.size() && lines[k].rfind("-help ", 0) != 0; ++k) synopsis += lines[k] + "\n";
    ASSERT_LT(k, lines.size()) << out;
    int options = 0;
    for (; k < lines.size(); ++k) {
        if (lines[k].empty() || lines[k][0] != '-') continue;
        const std::string word = lines[k].substr(0, lines[k].find(' '));  // "-I", "-f:GR", "-map:RRGGBB"
        ++options;
        bool shown = false;
        for (char before : {'[', '|'})
            for (char after : {']', '|', ' '})
                shown = shown || synopsis.find(before + word + after) != std::string::npos;
        EXPECT_TRUE(shown) << word << "\n" << synopsis;
    }
    EXPECT_GE(options, 20);
}

// The window's side of an airspace file that cannot be read: the result line says airspace was not
// checked and why; picking a readable file and F5 give the airspace time again; Save setup writes the
// pilot's own "Check Airspace".
TEST(WindowAirspace, AFailedReadIsForThisLoadOnlyAndSaid) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no X display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    const rg_demo::DemoFiles files = rg_test::demo_copy(dir.path() / "demo");
    const fs::path ini = dir.path() / "pilot.ini";
    std::string text;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files.settings)))
        if (line.rfind("AirspaceFile=", 0) != 0 && !line.empty()) text += line + "\n";
    text += "AirspaceFile=" + (dir.path() / "missing.txt").string() + "\n";
    rg_test::write_file(ini, text);
    // A copy of the program with its data files, in a folder of its own: Save setup writes the
    // settings beside it (a portable copy).
    const fs::path prog = dir.path() / "prog";
    rg_test::copy_window_program(prog);
    rg_test::WindowProgramSettings s = rg_test::demo_program(dir.path(), files, files.igc);
    s.settings_file = ini;
    const rg_test::WindowProgramRun r = rg_test::run_window_program(
        (prog / "rangeguard").string(), s,
        "wait-idle\nsleep 300\nwait-idle\nmenu 507\nwait-idle\nsyskey F5\nsleep 300\nwait-idle\nmenu 504\n"
        "wait-idle\nclose\n",
        "open " + files.airspace.string() + "\nbutton 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    const std::string& out = r.result.out;
    // The first check: the result line says airspace was not checked, and why.
    const std::size_t first = out.find("behind_the_ridge.igc : 0:16:40 outside gliding range");
    ASSERT_NE(first, std::string::npos) << out;
    const std::size_t line_end = out.find('\n', first);
    EXPECT_NE(out.substr(first, line_end - first).find("(41.3%) -- airspace not checked (missing.txt: No such file or directory)"),
              std::string::npos)
        << out.substr(first, line_end - first);
    // After the readable file and F5: the airspace time is back on the result line.
    const std::size_t again = out.find("Recompute AS_Loaded");
    ASSERT_NE(again, std::string::npos) << out;
    EXPECT_NE(out.find("0:16:40 outside gliding range (GR=20;DH=300/150 m) out of 0:40:20 (41.3%) -- 0:03:20  AS (8.3%)",
                       again),
              std::string::npos)
        << out.substr(again);
    // Save setup wrote the pilot's choice, and the file picked.
    ASSERT_TRUE(fs::exists(prog / "Rangeguard.ini")) << out;
    const std::string saved = rg_test::read_file(prog / "Rangeguard.ini");
    EXPECT_NE(saved.find("\r\nCheck Airspace=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("AirspaceFile=" + files.airspace.string()), std::string::npos) << saved;
}

// An airspace file that cannot be opened (here a folder) is told once while it stays as it is, although
// both the map and the check read it, at the load and at each re-check (F5), as a file that opens but
// holds nothing usable is; the result line still says airspace was not checked and why.
TEST(WindowAirspace, AnUnreadableFileIsToldOnceWhileItStaysAsItIs) {
    if (!rg_test::have_display()) GTEST_SKIP() << "no X display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    const rg_demo::DemoFiles files = rg_test::demo_copy(dir.path() / "demo");
    const fs::path folder = dir.path() / "zones.txt";
    fs::create_directories(folder);
    const fs::path ini = dir.path() / "pilot.ini";
    std::string text;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files.settings)))
        if (line.rfind("AirspaceFile=", 0) != 0 && !line.empty()) text += line + "\n";
    text += "AirspaceFile=" + folder.string() + "\n";
    rg_test::write_file(ini, text);
    rg_test::WindowProgramSettings s = rg_test::demo_program(dir.path(), files, files.igc);
    s.settings_file = ini;
    // Answers for more boxes than one each time: a second box would be answered, and counted, not end
    // the run.
    const rg_test::WindowProgramRun r = rg_test::run_window_program(
        rg_test::rangeguard_exe(), s, "wait-idle\nsleep 300\nwait-idle\nsyskey F5\nsleep 300\nwait-idle\nclose\n",
        "button 1\nbutton 1\nbutton 1\nbutton 1\nbutton 1\nbutton 1\n");
    ASSERT_TRUE(r.result.started) << r.result.error;
    ASSERT_FALSE(r.result.timed_out);
    EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
    int told = 0;
    for (const std::string& d : r.dialogs) told += d.find("zones.txt") != std::string::npos ? 1 : 0;
    std::size_t said = 0;
    for (std::size_t at = r.result.err.find("zones.txt"); at != std::string::npos;
         at = r.result.err.find("zones.txt", at + 1))
        ++said;
    EXPECT_EQ(told, 1) << ::testing::PrintToString(r.dialogs);
    EXPECT_EQ(said, 1U) << r.result.err;
    EXPECT_NE(r.result.out.find("Recompute AS_Loaded"), std::string::npos) << r.result.out;
    const std::size_t line = r.result.out.find("behind_the_ridge.igc : ");
    ASSERT_NE(line, std::string::npos) << r.result.out;
    const std::string result_line = r.result.out.substr(line, r.result.out.find('\n', line) - line);
    EXPECT_NE(result_line.find("-- airspace not checked (zones.txt: "), std::string::npos) << result_line;
}

}  // namespace

namespace {

// What concerns an input as a whole is said once in a batch, however many flights read it: one trailer
// line and one line on standard error, naming what the user named (the file, or the web address of a
// copy, never the copy's own name), for every kind of input problem. Counted here over the run's
// outputs, for batches of 1, 3 and 5 flights.
TEST_F(RunOutcome, AnInputsProblemIsSaidOnceInTheUsersWords) {
    const std::string down = "http://127.0.0.1:" + std::to_string(closed_port());
    struct Input {
        const char* what;
        std::function<std::vector<std::pair<std::string, std::string>>(const fs::path& dir)> keys;
        std::string named;   // how the user named the input ("" : made in the row's folder, see below)
        std::string copy;    // a name the user never wrote, which nothing may say
    };
    const std::string web_cup = down + "/club/x.cup", web_air = down + "/club/zones.txt";
    const std::vector<Input> inputs = {
        {"an empty second CUP file",
         [&](const fs::path& d) {
             rg_test::write_file(d / "empty.cup", "");
             return std::vector<std::pair<std::string, std::string>>{
                 {"CupFile", files_.cup.string() + "\nCupFile=" + (d / "empty.cup").string()}};
         },
         "empty.cup", ""},
        {"a second CUP file that is a FIFO",
         [&](const fs::path& d) {
             ::mkfifo((d / "fifo.cup").c_str(), 0644);
             return std::vector<std::pair<std::string, std::string>>{
                 {"CupFile", files_.cup.string() + "\nCupFile=" + (d / "fifo.cup").string()}};
         },
         "fifo.cup", ""},
        {"a web CUP file that fails, with no copy",
         [&](const fs::path&) {
             return std::vector<std::pair<std::string, std::string>>{
                 {"CupFile", files_.cup.string() + "\nCupFile=" + web_cup},
                 {"Auto_Update_Data", "1"},
                 {"Confirm_Update", "0"}};
         },
         web_cup, web_copy_name(web_cup)},
        {"a web airspace file that fails, with no copy",
         [&](const fs::path&) {
             return std::vector<std::pair<std::string, std::string>>{
                 {"AirspaceFile", web_air}, {"Auto_Update_Data", "1"}, {"Confirm_Update", "0"}};
         },
         web_air, web_copy_name(web_air)},
        {"an airspace file of random bytes",
         [&](const fs::path& d) {
             std::string bytes;
             uint32_t x = 12345;
             for (int i = 0; i < 4000; ++i) bytes += char((x = x * 1103515245u + 12345u) >> 24);
             rg_test::write_file(d / "random.txt", bytes);
             return std::vector<std::pair<std::string, std::string>>{{"AirspaceFile", (d / "random.txt").string()}};
         },
         "random.txt", ""},
        {"a missing airspace file",
         [&](const fs::path& d) {
             return std::vector<std::pair<std::string, std::string>>{{"AirspaceFile", (d / "absent.txt").string()}};
         },
         "absent.txt", ""},
    };
    auto count = [](const std::string& text, const std::string& word) {
        int n = 0;
        for (const std::string& l : rg_test::lines_of(text)) n += l.find(word) != std::string::npos;
        return n;
    };
    int row = 0;
    for (const Input& in : inputs) {
        for (const int flights : {1, 3, 5}) {
            SCOPED_TRACE(std::string(in.what) + ", " + std::to_string(flights) + " flight(s)");
            const fs::path d = row_dir("once" + std::to_string(++row));
            std::vector<fs::path> files;
            for (int k = 1; k <= flights; ++k) {
                files.push_back(d / ("f" + std::to_string(k) + ".igc"));
                fs::copy_file(files_.igc, files.back());
            }
            fs::remove(report());
            rg_test::write_file(script(), save_report());
            const Outcome o = launch(prog() / "rangeguard", Launch{batch(settings_with("once.ini", in.keys(d)), files), ""});
            EXPECT_EQ(o.status, 1) << o.err;
            const std::string tr = trailer();
            int said_trailer = 0;
            for (const std::string& l : rg_test::lines_of(tr)) said_trailer += l.rfind("Warning :,", 0) == 0 && l.find(in.named) != std::string::npos;
            EXPECT_EQ(said_trailer, 1) << tr;
            EXPECT_EQ(count(o.err, in.named), 1) << o.err;
            if (!in.copy.empty()) {
                EXPECT_EQ(count(o.err, in.copy), 0) << o.err;
                EXPECT_EQ(count(tr, in.copy), 0) << tr;
            }
            EXPECT_EQ(data_lines().size(), std::size_t(flights));
        }
    }
}

// DEMO-like IGC text with every altitude of its B records raised by `raise` metres (pressure and GNSS,
// columns 26-35): another flight over the same ground.
std::string raised_igc(const std::string& igc, int raise) {
    std::string out;
    for (const std::string& line : rg_test::lines_of(igc)) {
        std::string l = line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.size() >= 35 && l[0] == 'B')
            for (const std::size_t at : {std::size_t(25), std::size_t(30)}) {
                char field[16];
                std::snprintf(field, sizeof field, "%05d", std::stoi(l.substr(at, 5)) + raise);
                l.replace(at, 5, field);
            }
        out += l + "\r\n";
    }
    return out;
}

// The files of a folder, by name, with their texts.
std::map<std::string, std::string> folder_files(const fs::path& d) {
    std::map<std::string, std::string> m;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(d, ec)) m[e.path().filename().string()] = rg_test::read_file(e.path());
    return m;
}

// Two flights of one file name from two folders in one run (and a third whose own name is the one the
// second would take first): each flight's outputs in the Tracks folder are those a run of its own
// writes, under names no other flight of the run takes, and each report line names its own flight.
TEST_F(RunOutcome, TwoFlightsOfOneNameKeepTheirOwnOutputs) {
    const fs::path d = row_dir("one_name");
    for (const char* sub : {"a", "b", "c"}) fs::create_directories(d / sub);
    fs::copy_file(files_.igc, d / "a" / "X.igc");
    rg_test::write_file(d / "b" / "X.igc", raised_igc(rg_test::read_file(files_.igc), 60));
    fs::copy_file(files_.igc, d / "c" / "X_2.igc");
    const std::vector<fs::path> flights = {d / "a" / "X.igc", d / "b" / "X.igc", d / "c" / "X_2.igc"};
    const fs::path tracks = work() / "Tracks";
    // Each flight in a run of its own: its Tracks files.
    std::vector<std::map<std::string, std::string>> alone;
    for (const fs::path& f : flights) {
        std::error_code ec;
        fs::remove_all(tracks, ec);
        fs::create_directories(tracks);
        fs::remove(report(), ec);
        rg_test::write_file(script(), save_report());
        const Outcome o = launch(prog() / "rangeguard", Launch{batch(files_.settings, {f}, {"-d"}), ""});
        ASSERT_EQ(o.status, 0) << o.err;
        alone.push_back(folder_files(tracks));
        ASSERT_FALSE(alone.back().empty()) << f;
    }
    // The second X.igc takes X_3 (X_2 is the third flight's own name): its files renamed so.
    std::map<std::string, std::string> expected = alone[0];
    for (const auto& [name, text] : alone[1]) {
        ASSERT_EQ(name.rfind("X", 0), 0u) << name;
        ASSERT_TRUE(name[1] == '.' || name[1] == '-') << name;
        expected["X_3" + name.substr(1)] = text;
    }
    for (const auto& [name, text] : alone[2]) {
        ASSERT_EQ(expected.count(name), 0u) << name;
        expected[name] = text;
    }
    std::error_code ec;
    fs::remove_all(tracks, ec);
    fs::create_directories(tracks);
    fs::remove(report(), ec);
    rg_test::write_file(script(), save_report());
    const Outcome o = launch(prog() / "rangeguard", Launch{batch(files_.settings, flights, {"-d"}), ""});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::map<std::string, std::string> together = folder_files(tracks);
    EXPECT_EQ(together.size(), expected.size());
    for (const auto& [name, text] : expected) {
        const auto it = together.find(name);
        EXPECT_TRUE(it != together.end() && it->second == text) << name;
    }
    // The report's file column: the two X.igc as they were named to the run, X_2.igc by its name.
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 3u) << rg_test::read_file(report());
    EXPECT_EQ(data[0].find("," + flights[0].string() + ","), data[0].find(',')) << data[0];
    EXPECT_EQ(data[1].find("," + flights[1].string() + ","), data[1].find(',')) << data[1];
    EXPECT_EQ(data[2].find(",X_2.igc,"), data[2].find(',')) << data[2];
    fs::remove_all(tracks, ec);
}

// The run's log lost (a file-size limit that its disk being full gives the same way): said on standard
// error once, named in the trailer, and the run ends with the status of an answer that is not whole.
TEST_F(RunOutcome, TheLogLostIsToldWithTheStatusOfAnAnswerNotWhole) {
    const fs::path ini = settings_with("nosummary.ini", {{"Write_Summary", "0"}});
    std::error_code ec;
    fs::remove(report(), ec);
    rg_test::write_file(script(), save_report());
    Launch r{batch(ini, {files_.track, files_.igc}), ""};
    r.file_size = 6000;  // the report fits, the log does not
    const Outcome o = launch(prog() / "rangeguard", r);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(data_lines().size(), 2u) << rg_test::read_file(report());
    EXPECT_LE(fs::file_size(work() / "Rangeguard.log"), 6000u);
    EXPECT_EQ(rg_test::count_of(o.err, "log file "), 1) << o.err;
    EXPECT_NE(o.err.find("cannot be written: File too large: the log is not whole\n"), std::string::npos) << o.err;
    EXPECT_NE(trailer().find(",the log is not whole: cannot be written: File too large\n"), std::string::npos) << trailer();
}

// A batch that stops (its report cannot be written further) on eight threads: each flight is named
// once, in its order, and standard output and error are those of the same run on one thread.
TEST_F(RunOutcome, AStoppedBatchOnEightThreadsSaysWhatOneThreadSays) {
    fs::copy_file(RG_EVERY_THREAD_EXE, prog() / "rangeguard", fs::copy_options::overwrite_existing);
    const fs::path d = row_dir("stops");
    std::vector<fs::path> flights;
    for (int k = 1; k <= 16; ++k) {
        flights.push_back(d / ("f" + std::to_string(k) + ".igc"));
        rg_test::write_file(flights.back(), raised_igc(rg_test::read_file(files_.igc), 10 * k));
    }
    auto batch_run = [&](int threads, rlim_t limit) {
        const fs::path ini = settings_with("threads.ini", {{"Write_Summary", "0"}, {"Number_of_threads", std::to_string(threads)}});
        std::error_code ec;
        fs::remove(report(), ec);
        fs::remove(work() / "Rangeguard.log", ec);
        rg_test::write_file(script(), save_report());
        Launch r{batch(ini, flights), ""};
        r.file_size = limit;
        return launch(prog() / "rangeguard", r);
    };
    // The report's size with its header and first five lines.
    ASSERT_EQ(batch_run(1, RLIM_INFINITY).status, 0);
    const auto all = rg_test::lines_of(rg_test::read_file(report()));
    ASSERT_GE(all.size(), 6u);
    rlim_t limit = 0;
    for (std::size_t k = 0; k < 6; ++k) limit += all[k].size() + 1;
    // Without what the log's loss says (the log is cut sooner, at a moment of its own).
    auto without_log_lines = [](const std::string& text) {
        std::string out;
        for (const std::string& l : rg_test::lines_of(text))
            if (l.find("*** log file ") == std::string::npos) out += l + "\n";
        return out;
    };
    const Outcome one = batch_run(1, limit);
    EXPECT_EQ(one.status, 4) << one.err;
    const Outcome eight = batch_run(8, limit);
    EXPECT_EQ(eight.status, 4) << eight.err;
    // Each flight once on standard output, in its order.
    const auto lines = rg_test::lines_of(eight.out);
    std::size_t at = 0;
    for (std::size_t k = 1; k <= flights.size(); ++k) {
        const std::string head = std::to_string(k) + "/" + std::to_string(flights.size()) + " " + flights[k - 1].string() + ": ";
        const std::string number = std::to_string(k) + "/" + std::to_string(flights.size()) + " ";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(number, 0) == 0; }), 1)
            << eight.out;
        while (at < lines.size() && lines[at].rfind(head, 0) != 0) ++at;
        EXPECT_LT(at, lines.size()) << head << "\n" << eight.out;
    }
    EXPECT_EQ(eight.out, one.out);
    EXPECT_EQ(without_log_lines(eight.err), without_log_lines(one.err));
}

// A terrain named in the settings that is missing or does not read is a problem of that input: told on
// standard error as often in a run of five flights as in a run of one; each flight's trailer still
// says which terrain it was checked over.
TEST_F(RunOutcome, ATerrainThatCannotServeIsToldOnceARun) {
    const fs::path d = row_dir("terrain_once");
    const fs::path cut = d / "cut.trn";
    rg_test::write_file(cut, rg_test::read_file(trn()).substr(0, 10));
    for (const fs::path& named : {d / "missing.trn", cut}) {
        SCOPED_TRACE(named.string());
        std::vector<int> said;
        for (const int count : {1, 5}) {
            std::vector<fs::path> flights;
            for (int k = 1; k <= count; ++k) {
                flights.push_back(d / ("f" + std::to_string(count) + "_" + std::to_string(k) + ".igc"));
                std::error_code ec;
                fs::remove(flights.back(), ec);
                fs::copy_file(files_.igc, flights.back());
            }
            std::error_code ec;
            fs::remove(report(), ec);
            rg_test::write_file(script(), save_report());
            const Outcome o =
                launch(prog() / "rangeguard", Launch{batch(settings_with("trn.ini", {{"TrnFile", named.string()}}), flights), ""});
            EXPECT_EQ(o.status, 1) << o.err;
            EXPECT_EQ(data_lines().size(), flights.size());
            said.push_back(0);
            for (const std::string& l : rg_test::lines_of(o.err)) said.back() += l.find(named.string()) != std::string::npos;
            EXPECT_EQ(rg_test::count_of(trailer(), ",\"checked over the terrain " + trn().string() + ", not over " + named.string()),
                      count)
                << trailer();
        }
        EXPECT_GE(said[0], 1);
        EXPECT_EQ(said[1], said[0]);
    }
}

// Outputs that cannot be written for want of room (a file-size limit: a full disk is told the same):
// each said once on standard error, however many flights and outputs meet it.
TEST_F(RunOutcome, EachOutputNotWrittenIsSaidOnce) {
    const fs::path d = row_dir("full");
    std::vector<fs::path> flights;
    for (int k = 1; k <= 4; ++k) {
        flights.push_back(d / ("g" + std::to_string(k) + ".igc"));
        fs::copy_file(files_.igc, flights.back());
    }
    const fs::path ini = settings_with("nosummary.ini", {{"Write_Summary", "0"}});
    std::error_code ec;
    fs::remove(report(), ec);
    rg_test::write_file(script(), save_report());
    Launch r{batch(ini, flights, {"-geojson"}), ""};
    r.file_size = 4000;  // the report fits, no GeoJSON file does
    const Outcome o = launch(prog() / "rangeguard", r);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(data_lines().size(), flights.size());
    for (int k = 1; k <= 4; ++k) {
        const std::string out = (d / ("g" + std::to_string(k) + ".geojson")).string() + " (";
        EXPECT_EQ(rg_test::count_of(o.err, out), 1) << o.err;
        EXPECT_NE(trailer().find(",not written: " + out), std::string::npos) << trailer();
    }
}

}  // namespace
