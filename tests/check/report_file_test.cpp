// The report file of a batch run: whole lines or none, every write and the close checked (a full
// disk made with a file-size limit), a lock against a second run, and the targets it refuses; the
// summary and the altitude-check rows as UTF-8 text without trailing blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/utm.hpp"
#include "terrain/geogra.hpp"
#include "check/check_local.hpp"
#include "check/check_reports.hpp"
#include "settings/read_local.hpp"
#include "check_env.hpp"
#include "reach/get_lz.hpp"
#include "shared/airspace_records.hpp"
#include "shared/flight_records.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;

// Runs body in a child process whose files may not grow past limit bytes (SIGXFSZ ignored, so a
// write beyond it fails with EFBIG as on a full disk); returns the child's exit status.
template <class Body>
int with_file_size_limit(rlim_t limit, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ReportFile, WholeLinesInUtf8) {
    CheckEnv env;
    const std::string path = env.path("r.csv").string();
    rg_test::write_file(path, "an older report, longer than the new one\nsecond line\n");
    ReportFile r;
    std::string why;
    ASSERT_EQ(r.open(path, why), 0) << why;
    EXPECT_TRUE(r.write_line("CN,File"));
    EXPECT_TRUE(r.write_line("RG,caf\xE9.igc,Z\xC3\xBCrich   "));  // a Latin-1 and a UTF-8 name, trailing blanks
    EXPECT_TRUE(r.write_line(""));
    EXPECT_EQ(r.lines(), 3);
    EXPECT_TRUE(r.close());
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(rg_test::read_file(path), "CN,File\nRG,caf\xC3\xA9.igc,Z\xC3\xBCrich\n\n");
}

// A full disk, made with a file-size limit: the header that finds no room leaves an empty report; a
// line cut in its middle is taken back, so the report ends with the last whole line; nothing is
// written after a failure (a shorter line that would fit neither), and the close says it failed.
TEST(ReportFile, FullDiskKeepsWholeLinesAndSaysSo) {
    CheckEnv env;
    const std::vector<std::string> lines = {"0123456789", "a line that is cut by the limit", "x"};
    const struct {
        rlim_t limit;
        int written;  // whole lines left in the report
    } cases[] = {{0, 0}, {5, 0}, {11, 1}, {20, 1}, {42, 1}, {43, 2}, {45, 3}};
    for (const auto& c : cases) {
        const std::string path = env.path("full_" + std::to_string(c.limit) + ".csv").string();
        const int st = with_file_size_limit(c.limit, [&] {
            ReportFile r;
            std::string why;
            if (r.open(path, why) != 0) return 91;
            int ok = 0;
            for (const std::string& l : lines)
                if (r.write_line(l)) ++ok;
            if (ok != r.lines()) return 92;
            const bool closed = r.close();
            if (ok == int(lines.size())) return closed && !r.failed() ? 0 : 93;
            // Failed: the reason is told, the close says so as well.
            if (closed || !r.failed() || r.why().find("too large") == std::string::npos) return 94;
            return 10 + ok;
        });
        std::string expect;
        for (int k = 0; k < c.written; ++k) expect += lines[size_t(k)] + "\n";
        EXPECT_EQ(rg_test::read_file(path), expect) << c.limit;
        EXPECT_EQ(st, c.written == 3 ? 0 : 10 + c.written) << c.limit;
    }
}

// A report that another run is writing is refused, and stays as that run writes it; once closed, it
// is free again. The other run is a second process, or a second opening in the same one.
TEST(ReportFile, ReportOfAnotherRunIsRefused) {
    CheckEnv env;
    const std::string path = env.path("shared.csv").string();
    ReportFile first;
    std::string why;
    ASSERT_EQ(first.open(path, why), 0) << why;
    ASSERT_TRUE(first.write_line("header of the first run"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        ReportFile second;
        std::string w;
        const int rc = second.open(path, w);
        ::_exit(rc == EWOULDBLOCK && w == "another Rangeguard run is writing this report" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ReportFile again;
    EXPECT_EQ(again.open(path, why), EWOULDBLOCK);
    ASSERT_TRUE(first.write_line("line of the first run"));
    EXPECT_TRUE(first.close());
    EXPECT_EQ(rg_test::read_file(path), "header of the first run\nline of the first run\n");
    EXPECT_EQ(again.open(path, why), 0) << why;
    EXPECT_TRUE(again.close());
    EXPECT_EQ(rg_test::read_file(path), "");
}

// The report is a new file put in its name's place: another name of the file there before (a hard
// link in an archive, a backup snapshot) keeps what it held, whether the file was an earlier report or
// empty; the new report is locked against another run before it takes the name, the old file stays
// locked until the close.
TEST(ReportFile, AnotherNameOfTheFileReplacedKeepsWhatItHeld) {
    CheckEnv env;
    for (const std::string& before : {std::string("CN,File,Date,\nRL,old.igc,\n"), std::string()}) {
        const std::string path = env.path("r.csv").string(), archive = env.path("archive.csv").string();
        rg_test::write_file(path, before);
        ::chmod(path.c_str(), 0640);
        ASSERT_EQ(::link(path.c_str(), archive.c_str()), 0);
        ReportFile r;
        std::string why;
        ASSERT_EQ(r.open(path, why), 0) << why;
        ASSERT_TRUE(r.write_line("CN,File,Date,"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            ReportFile second, through_archive;
            std::string w;
            ::_exit(second.open(path, w) == EWOULDBLOCK && through_archive.open(archive, w) == EWOULDBLOCK ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the report is not locked against another run";
        EXPECT_TRUE(r.close()) << r.why();
        EXPECT_EQ(rg_test::read_file(archive), before);
        EXPECT_EQ(rg_test::read_file(path), "CN,File,Date,\n");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(st.st_nlink, 1u);
        std::filesystem::remove(archive);
        std::filesystem::remove(path);
    }
}

// A report that is no longer where it was opened (its folder removed, the file removed, another file
// put at its name) fails at the next line and at the close, saying why: what was written would be
// lost to the user.
TEST(ReportFile, AReportNoLongerAtItsNameFailsAndSaysWhy) {
    CheckEnv env;
    const struct {
        const char* what;
        void (*change)(const std::filesystem::path& folder, const std::filesystem::path& report);
        const char* why;
    } cases[] = {
        {"folder removed", [](const std::filesystem::path& folder, const std::filesystem::path&) { std::filesystem::remove_all(folder); },
         "its folder {folder} was removed during the run"},
        {"file removed", [](const std::filesystem::path&, const std::filesystem::path& report) { std::filesystem::remove(report); },
         "it was removed during the run"},
        {"file replaced",
         [](const std::filesystem::path&, const std::filesystem::path& report) {
             rg_test::write_file(report.string() + ".new", "mine\n");
             std::filesystem::rename(report.string() + ".new", report);
         },
         "another file took its place during the run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = env.path("reports"), report = folder / "r.csv";
        std::filesystem::create_directories(folder);
        ReportFile r;
        std::string why;
        ASSERT_EQ(r.open(report.string(), why), 0) << why;
        ASSERT_TRUE(r.write_line("header"));
        c.change(folder, report);
        std::string expected = c.why;
        const std::size_t at = expected.find("{folder}");
        if (at != std::string::npos) expected.replace(at, 8, folder.string());
        EXPECT_FALSE(r.write_line("line"));
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(r.why(), expected);
        EXPECT_FALSE(r.close());
        EXPECT_EQ(r.why(), expected);
        // Seen at the close too, when no line came after the change.
        std::filesystem::create_directories(folder);
        ReportFile q;
        ASSERT_EQ(q.open(report.string(), why), 0) << why;
        c.change(folder, report);
        EXPECT_FALSE(q.close());
        EXPECT_EQ(q.why(), expected);
        std::filesystem::remove_all(folder);
    }
}

// Targets that are no report file: refused at once with the reason in words, never waited on.
TEST(ReportFile, TargetsThatCannotBeOpenedSayWhy) {
    CheckEnv env;
    std::filesystem::create_directory(env.path("folder"));
    ASSERT_EQ(::mkfifo(env.path("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {env.path("folder").string(), "Is a directory"},
        {env.path("fifo").string(), "not a regular file"},
        {env.path("missing/r.csv").string(), "No such file or directory"},
    };
    for (const auto& c : cases) {
        ReportFile r;
        std::string why;
        EXPECT_NE(r.open(c.path, why), 0) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        EXPECT_FALSE(r.write_line("x"));
    }
}

// The summary is UTF-8 (its French labels and a zone name read as UTF-8 alike), without blanks at
// the ends of its lines.
TEST(Summary, Utf8WithoutTrailingBlanks) {
    CheckEnv env;
    rg_test::flight().file = env.path("vol.igc").string();
    rguard00.qwrsum = true;
    cmndta001.qfr = true;
    as0001.nb_zon = 2;
    airspace_mod.as_nm.allocate({0, 1});
    airspace_mod.as_nm(1) = "CTR Z\xC3\xBCrich";
    testing::internal::CaptureStdout();
    SummaryFile summary;
    summary.open(rg_test::flight().file, glide_params_in_force(), "");
    summary.event(projection_in_force(), true, 36000.0f, rg_test::kFieldX, rg_test::kFieldY, 1500.0f);
    summary.airspace({0.0f, 75.0f}, 75.0f);
    summary.close("vol.igc : 0:01:15 hors local (F=30;DH=300/150 m) sur 1:00:00 (2.1%)");
    testing::internal::GetCapturedStdout();
    const std::string text = rg_test::read_file(env.path("vol_SUMMARY.txt"));
    EXPECT_NE(text.find("Hauteur \xC3\xA0 l'arriv\xC3\xA9" "e :"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0:01:15 CTR Z\xC3\xBCrich\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nLocal OK       10:00:00 "), std::string::npos) << text;
}

// Zone times in the summary: whole seconds, as its other times, and never glued to the name however
// long; the notes told with the header each on a warning line of their own.
TEST(Summary, ZoneTimesInWholeSecondsApartFromTheirNames) {
    struct Case {
        float seconds;
        const char* line;
    } const cases[] = {
        {999.5f, " 0:16:40 A"}, {999.4f, " 0:16:39 A"}, {6919.5f, " 1:55:20 A"}, {75.0f, " 0:01:15 A"},
        {36000.0f, "10:00:00 A"}, {359999.0f, "99:59:59 A"}, {0.5f, " 0:00:01 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        CheckEnv env;
        rg_test::flight().file = env.path("f.igc").string();
        rguard00.qwrsum = true;
        as0001.nb_zon = 1;
        airspace_mod.as_nm.allocate({0, 0});
        airspace_mod.as_nm(0) = "A";
        testing::internal::CaptureStdout();
        SummaryFile summary;
        summary.open(rg_test::flight().file, glide_params_in_force(), "told by the reader");
        summary.airspace({c.seconds}, c.seconds);
        summary.notes({"first note", "second note"});
        summary.close("f.igc : end");
        testing::internal::GetCapturedStdout();
        const std::string text = rg_test::read_file(env.path("f_SUMMARY.txt"));
        EXPECT_NE(text.find("\n" + std::string(c.line) + "\n"), std::string::npos) << text;
        std::string total = c.line;
        total.replace(total.size() - 1, 1, "total");
        EXPECT_NE(text.find("\n" + total + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nWarning: told by the reader\n\nWarning: first note\nWarning: second note\n\n"),
                  std::string::npos)
            << text;
    }
}

// The end-of-check message reaches the log whole: its slashes ("DH=300/150 m", "km/h") start no new
// line there.
TEST(EndOfCheckMessage, OneLineInTheLog) {
    CheckEnv env;
    CheckEnv::add_field("HOME", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
    rg_test::load_flight(rg_test::local_flight(615.0f));
    rguard00.qwind = true;
    set_wind(20.0f, 270.0f);
    cmndta001.qfr = true;
    testing::internal::CaptureStdout();
    const CheckResult r = rg_test::check_kept(rg_test::inputs_in_force());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.result, 1);
    const std::string msg = end_of_check_message(r.outcome);
    ASSERT_NE(msg.find(";W=20km/h-270;DH=300/150 m)"), std::string::npos) << msg;
    const auto lines = rg_test::lines_of(env.log());
    EXPECT_NE(std::find(lines.begin(), lines.end(), msg.substr(msg.find(" : ") + 3)), lines.end()) << env.log();
}

// The altitude-check CSV writes names as they are, quoted only when a separator of the line is in
// them (a comma of the name becomes one); points become commas as everywhere in that file.
TEST(AltitudeCheckCsv, NamesQuotedOnlyForASeparator) {
    const struct {
        const char* name;
        const char* row;
    } cases[] = {
        {"Field", "Field                               ;  500;  480;   20"},
        {"St. Jean", "St, Jean                            ;  500;  480;   20"},
        {"Le \"Pr\xC3\xA9\"", "Le \"Pr\xC3\xA9\"                           ;  500;  480;   20"},
        {"North, \"big\"", "\"North; \"\"big\"\"\"                    ;  500;  480;   20"},
    };
    for (const auto& c : cases) EXPECT_EQ(chk_csv_row(c.name, 500, 480.2f), c.row) << c.name;
}

}  // namespace
