// The settings' web files as a pilot meets them: an installed rangeguard (its folder not writable),
// started from a folder it may not write (as cron or a desktop launcher start it), checks a flight with
// the outlanding fields and airspace that its settings name by web address, served on the loopback.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/update_webfile.hpp"
#include "support/loopback_http.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

class WebCopiesRun : public rg_test::ProgramFolder {};

TEST_F(WebCopiesRun, InstalledProgramStartedFromAnUnwritableFolderDownloadsIntoTheDataFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and users (chmod, setuid) and the XDG folders: none on Windows";
#else
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    for (const auto& [path, file] : {std::pair{"/fields/fields.cup", files_.cup}, {"/x/zones.txt", files_.airspace}}) {
        LoopbackHttp::Reply r;
        r.body = rg_test::read_file(file);
        r.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
        http.set(path, r);
    }
    // The demo's settings with the fields and the airspace given by web address, checked every day.
    std::string settings;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings))) {
        if (line.rfind("CupFile=", 0) == 0) settings += "CupFile=" + http.url("/fields/fields.cup") + "\n";
        else if (line.rfind("AirspaceFile=", 0) == 0) settings += "AirspaceFile=" + http.url("/x/zones.txt") + "\n";
        else if (line.rfind("Auto_Update_Data=", 0) == 0) settings += "Auto_Update_Data=1\nConfirm_Update=0\n";
        else settings += line + "\n";
    }
    const fs::path out = dir_.path() / "out", data = dir_.path() / "data", state = dir_.path() / "state";
    for (const fs::path& p : {out, data, state}) {
        fs::create_directories(p);
        ::chmod(p.c_str(), 0777);
    }
    rg_test::write_file(out / "web.ini", settings);
    for (const fs::path& p : {script(), dialog_log()}) {
        rg_test::write_file(p, "");
        ::chmod(p.c_str(), 0666);
    }
    // Open to the unprivileged user: the test's folder (to pass) and the flights' folder (the summary
    // lies beside the flight); closed to every writer: the program folder and the current folder.
    ::chmod(dir_.path().c_str(), 0755);
    ::chmod(files_.igc.parent_path().c_str(), 0777);
    ::chmod(prog().c_str(), 0555);
    ::chmod(work().c_str(), 0555);
    rg_test::ScopedEnv xdg_data("XDG_DATA_HOME", data);
    rg_test::ScopedEnv xdg_state("XDG_STATE_HOME", state);
    rg_test::ScopedEnv xdg_config("XDG_CONFIG_HOME", out);
    const fs::path report = out / "report.csv";
    const int st = rg_test::as_unprivileged_user([&] {
        std::string text;
        const int s = run({"-B", "-I", (out / "web.ini").string(), files_.igc.string()}, "save " + report.string() + "\n",
                          &text);
        rg_test::write_file(out / "run.out", text);
        return s;
    });
    ::chmod(prog().c_str(), 0755);
    ::chmod(work().c_str(), 0755);
    const std::string log = rg_test::read_file(state / "rangeguard" / "Rangeguard.log");
    ASSERT_EQ(st, 0) << rg_test::read_file(out / "run.out") << log;

    // Both files were fetched into the user's data folder and the flight was checked with them.
    const fs::path copies = data / "rangeguard";
    const std::string fields = web_copy_name(http.url("/fields/fields.cup"));
    EXPECT_EQ(rg_test::read_file(copies / fields), rg_test::read_file(files_.cup));
    EXPECT_EQ(rg_test::read_file(copies / "Airspace" / web_copy_name(http.url("/x/zones.txt"))),
              rg_test::read_file(files_.airspace));
    EXPECT_TRUE(fs::exists(copies / (fields + "__LAST_CHECK.txt")));
    EXPECT_NE(log.find(".CUP file : File " + (copies / fields).string() + " has been updated"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Download failed"), std::string::npos) << log;
    const std::vector<std::string> lines = rg_test::lines_of(rg_test::read_file(report));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[1].find(files_.igc.filename().string()), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("not checked"), std::string::npos) << lines[1];
    const std::string trailer = rg_test::read_file(report);
    EXPECT_NE(trailer.find(http.url("/fields/fields.cup")), std::string::npos) << trailer;
    // Nothing in the folder the run was started from, nor beside the program.
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_EQ(std::distance(fs::directory_iterator(prog()), fs::directory_iterator()), 2) << "program and template";
#endif
}

// A web file of the settings that cannot be had is a trailer line naming its address and what was
// lost, and the run ends with status 1; the flights are checked with the files there are. Once a copy
// is there, a failed check says the copy's date.
TEST_F(WebCopiesRun, FailedWebFileIsATrailerLineAndStatus1) {
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    const std::string url = http.url("/club/gone.cup");
    std::string settings;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings))) {
        if (line.rfind("Auto_Update_Data=", 0) == 0) settings += "Auto_Update_Data=1\nConfirm_Update=1\n";
        else settings += line + "\n";
        if (line.rfind("CupFile=", 0) == 0) settings += "CupFile=" + url + "\n";
    }
    rg_test::write_file(work() / "web.ini", settings);
    const std::string warning = "Warning :," + url + ",the check failed: the server answered HTTP 404; ";
    for (const bool with_copy : {false, true}) {
        SCOPED_TRACE(with_copy ? "an old copy" : "no copy");
        const fs::path copy = prog() / web_copy_name(url);
        if (with_copy) {
            fs::copy_file(files_.cup, copy, fs::copy_options::overwrite_existing);
            // 1717237230 s: 2024-06-01 10:20:30 UTC
            ASSERT_TRUE(rg_test::set_modified_time(copy, 1717237230));
        }
        std::string out;
        fs::remove(report());
        EXPECT_EQ(run({"-B", "-I", (work() / "web.ini").string(), files_.igc.string()}, save_report(), &out), 1) << out;
        ASSERT_EQ(data_lines().size(), 1u) << rg_test::read_file(report());
        EXPECT_EQ(data_lines()[0].find("not checked"), std::string::npos);
        const std::string text = rg_test::read_file(report());
        // The fields' file is listed as used only when a copy of it was read.
        EXPECT_EQ(text.find("CUP file :," + url + "\n") != std::string::npos, with_copy) << text;
        const std::string lost = with_copy ? "the copy of 2024-06-01 10:20 UTC is used" : "there is no copy of it";
        EXPECT_NE(text.find(warning + lost + "\n"), std::string::npos) << text;
        EXPECT_NE(out.find("Rangeguard: warning: " + url + ": the check failed: the server answered HTTP 404; " + lost),
                  std::string::npos)
            << out;
        EXPECT_FALSE(fs::exists(prog() / (web_copy_name(url) + "__LAST_CHECK.txt")));
    }
}

// A server that answers the settings' web files with an HTML page and status 200: the program's run
// keeps the good copies (fields and airspace alike, read by their readers before they replace
// anything), says once per address that the download failed and why, and checks with the copies.
TEST_F(WebCopiesRun, AnHtmlPageAnsweredWith200ReplacesNoCopy) {
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    const std::string cup_url = http.url("/club/fields.cup"), air_url = http.url("/club/zones.txt");
    LoopbackHttp::Reply page;
    page.body = "<!DOCTYPE html>\n<html><body>Maintenance, back soon</body></html>\n";
    page.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
    http.set("/club/fields.cup", page);
    http.set("/club/zones.txt", page);
    std::string settings;
    for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings))) {
        if (line.rfind("CupFile=", 0) == 0) settings += "CupFile=" + cup_url + "\n";
        else if (line.rfind("AirspaceFile=", 0) == 0) settings += "AirspaceFile=" + air_url + "\n";
        else if (line.rfind("Auto_Update_Data=", 0) == 0) settings += "Auto_Update_Data=1\nConfirm_Update=0\n";
        else settings += line + "\n";
    }
    rg_test::write_file(work() / "web.ini", settings);
    const fs::path cup_copy = prog() / web_copy_name(cup_url);
    const fs::path air_copy = prog() / "Airspace" / web_copy_name(air_url);
    fs::create_directories(air_copy.parent_path());
    fs::copy_file(files_.cup, cup_copy);
    fs::copy_file(files_.airspace, air_copy);
    for (const fs::path& p : {cup_copy, air_copy}) {
        // 1717237230 s: 2024-06-01 10:20:30 UTC, older than the web's
        ASSERT_TRUE(rg_test::set_modified_time(p, 1717237230));
    }
    std::string out;
    EXPECT_EQ(run({"-B", "-I", (work() / "web.ini").string(), files_.igc.string()}, save_report(), &out), 1) << out;
    EXPECT_EQ(rg_test::read_file(cup_copy), rg_test::read_file(files_.cup));
    EXPECT_EQ(rg_test::read_file(air_copy), rg_test::read_file(files_.airspace));
    EXPECT_FALSE(fs::exists(cup_copy.string() + ".bak"));
    EXPECT_FALSE(fs::exists(air_copy.string() + ".bak"));
    const std::string text = rg_test::read_file(report());
    EXPECT_NE(text.find("Warning :," + cup_url + ",the download failed: no landable field (style 2 to 5) in it; the copy "
                        "of 2024-06-01 10:20 UTC is used\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Warning :," + air_url + ",\"the download failed: no zone in it (no \"\"AC\"\" line); the copy "
                        "of 2024-06-01 10:20 UTC is used\"\n"),
              std::string::npos)
        << text;
    // The flight is checked with the copies kept: its line has its three airspace columns filled.
    ASSERT_EQ(data_lines().size(), 1u) << text;
    const std::vector<std::string> cols = rg_test::csv_columns(data_lines()[0]);
    ASSERT_EQ(cols.size(), 20u) << data_lines()[0];
    for (std::size_t c = 17; c < 20; ++c) EXPECT_NE(cols[c], "=NA()") << data_lines()[0];
}

// A web airspace file replaces its copy only when its reader reads it whole: a download cut inside a
// zone (its outline cut short, its last line cut) keeps the good copy, told once by the address. A copy
// whose zone is cut (one kept from before) is told by the address too, never by the copy's name.
TEST_F(WebCopiesRun, CutAirspaceDownloadReplacesNoCopyAndIsToldByItsAddress) {
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    const std::string url = http.url("/club/zones.txt");
    const std::string whole = rg_test::read_file(files_.airspace);
    const std::size_t second_point = whole.find("DP ", whole.find("DP ") + 1);
    ASSERT_NE(second_point, std::string::npos);
    const auto settings_with = [&](int update_days) {
        std::string settings;
        for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings))) {
            if (line.rfind("AirspaceFile=", 0) == 0) settings += "AirspaceFile=" + url + "\n";
            else if (line.rfind("Auto_Update_Data=", 0) == 0)
                settings += "Auto_Update_Data=" + std::to_string(update_days) + "\nConfirm_Update=0\n";
            else settings += line + "\n";
        }
        rg_test::write_file(work() / "web.ini", settings);
    };
    const fs::path copy = prog() / "Airspace" / web_copy_name(url);
    fs::create_directories(copy.parent_path());
    const auto place_copy = [&](const std::string& text) {
        rg_test::write_file(copy, text);
        // 1717237230 s: 2024-06-01 10:20:30 UTC, older than the web's
        ASSERT_TRUE(rg_test::set_modified_time(copy, 1717237230));
        fs::remove(copy.string() + ".bak");
        fs::remove(copy.string() + "__LAST_CHECK.txt");
    };
    const std::vector<std::string> args{"-B", "-I", (work() / "web.ini").string(), files_.igc.string()};
    const auto told = [&](const std::string& out, const std::string& name) {
        int trailer = 0, said = 0;
        for (const std::string& l : report_lines())
            if (l.rfind("Warning :,", 0) == 0 && l.find(name) != std::string::npos) ++trailer;
        for (const std::string& l : rg_test::lines_of(out))
            if (l.rfind("Rangeguard: warning: " + name + ": ", 0) == 0) ++said;
        return std::pair{trailer, said};
    };
    settings_with(1);
    LoopbackHttp::Reply r;
    r.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
    const std::vector<std::pair<std::string, std::string>> cuts{
        {"cut after the first point", whole.substr(0, second_point)},
        {"cut inside the second point", whole.substr(0, second_point + 8)},
        {"a zone of two points added", whole + "AC D\nAN MORE\nAL FL65\nAH FL95\n" +
                                            whole.substr(whole.find("DP "), second_point - whole.find("DP ")) +
                                            whole.substr(second_point, whole.find('\n', second_point) + 1 - second_point)},
    };
    for (const auto& [what, body] : cuts) {
        SCOPED_TRACE(what);
        r.body = body;
        http.set("/club/zones.txt", r);
        place_copy(whole);
        std::string out;
        EXPECT_EQ(run(args, save_report(), &out), 1) << out;
        EXPECT_EQ(rg_test::read_file(copy), whole);
        EXPECT_FALSE(fs::exists(copy.string() + ".bak"));
        EXPECT_EQ(told(out, url), std::pair(1, 1)) << out << rg_test::read_file(report());
        EXPECT_NE(rg_test::read_file(report()).find("the file is cut"), std::string::npos) << rg_test::read_file(report());
        EXPECT_EQ(out.find(copy.filename().string()), std::string::npos) << out;
    }
    // The whole file is taken.
    r.body = whole + "* checked\n";
    http.set("/club/zones.txt", r);
    place_copy(whole);
    std::string out;
    EXPECT_EQ(run(args, save_report(), &out), 0) << out;
    EXPECT_EQ(rg_test::read_file(copy), whole + "* checked\n");

    // A copy kept with a cut zone, no check due: told by the address.
    settings_with(0);
    place_copy(whole + "AC D\nAN CUT\nAL FL65\nAH FL95\nDP 10:00:00 N 010:00:00 W\n");
    out.clear();
    EXPECT_EQ(run(args, save_report(), &out), 1) << out;
    EXPECT_EQ(told(out, url), std::pair(1, 1)) << out << rg_test::read_file(report());
    EXPECT_EQ(out.find(copy.filename().string()), std::string::npos) << out;
    EXPECT_EQ(rg_test::read_file(report()).find(copy.filename().string()), std::string::npos)
        << rg_test::read_file(report());
}

// The glider polar table by the rule of the other web files: a download that is not a table (an HTML
// page, an empty answer, a table cut in its first line, a file with no glider line) or a server error
// keeps the good copy and is one trailer line and one line on standard error naming the address, with
// status 1, for a run of two flights; the flights keep the copy's working glide ratio. A table that
// has no line for the flight's glider (Working_L/D is used) is told the same way, by the table's name.
TEST_F(WebCopiesRun, PolarTableThatCannotServeIsATrailerLineAndStatus1) {
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    const std::string url = http.url("/Cartolux/Polars_data.txt");
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", http.url(""));
    const auto settings_with = [&](int update_days) {
        std::string settings;
        for (const std::string& line : rg_test::lines_of(rg_test::read_file(files_.settings))) {
            if (line.rfind("Auto_Update_Data=", 0) == 0)
                settings += "Auto_Update_Data=" + std::to_string(update_days) + "\nConfirm_Update=0\n";
            else if (line.rfind("Auto L/D=", 0) == 0) settings += "Auto L/D=1\n";
            else settings += line + "\n";
        }
        rg_test::write_file(work() / "web.ini", settings);
    };
    const std::string good = "ASK21 = 400, -0.0002, 0.02, -1.2, 0, 180, 65, 80\nLS4 = 350, -0.0002, 0.02, -1.1, 0, 180, 65, 80\n";
    const fs::path copy = prog() / "Polars_data.txt";
    const auto place_copy = [&](const std::string& text) {
        rg_test::write_file(copy, text);
        // 1717237230 s: 2024-06-01 10:20:30 UTC, older than the web's
        ASSERT_TRUE(rg_test::set_modified_time(copy, 1717237230));
        fs::remove(copy.string() + ".bak");
        fs::remove(copy.string() + "__LAST_CHECK.txt");
    };
    const fs::path second = work() / "second.ftr";
    fs::copy_file(files_.track, second, fs::copy_options::overwrite_existing);
    const std::vector<std::string> args{"-B", "-I", (work() / "web.ini").string(), files_.track.string(), second.string()};
    // Lines of the report's trailer and of standard error that name `name`.
    const auto told = [&](const std::string& out, const std::string& name) {
        int trailer = 0, said = 0;
        for (const std::string& l : report_lines())
            if (l.rfind("Warning :,", 0) == 0 && l.find(name) != std::string::npos) ++trailer;
        for (const std::string& l : rg_test::lines_of(out))
            if (l.rfind("Rangeguard: warning: " + name + ": ", 0) == 0) ++said;
        return std::pair{trailer, said};
    };

    // The server gives the good table: status 0, nothing told, the copy's ratio in the report.
    LoopbackHttp::Reply r;
    r.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
    r.body = good;
    http.set("/Cartolux/Polars_data.txt", r);
    settings_with(1);
    place_copy(good);
    std::string out;
    ASSERT_EQ(run(args, save_report(), &out), 0) << out;
    const auto base = data_lines();
    ASSERT_EQ(base.size(), 2u) << rg_test::read_file(report());
    const std::string ld = rg_test::csv_columns(base[0]).at(10);
    EXPECT_NE(ld, "20.0") << base[0];  // the polar's, not Working_L/D

    struct Way {
        std::string what;
        int status = 200;
        std::string body;
    };
    const std::vector<Way> ways{{"an HTML page", 200, "<!DOCTYPE html>\n<html><body>Maintenance</body></html>\n"},
                                {"an empty answer", 200, ""},
                                {"a table cut in its first line", 200, "ASK21 = 400, -0.0002, 0.0"},
                                {"no glider line", 200, "; gliders of the club\n\n"},
                                {"a server error", 500, good}};
    int rows = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ++rows;
        r.status = way.status;
        r.body = way.body;
        http.set("/Cartolux/Polars_data.txt", r);
        place_copy(good);
        out.clear();
        EXPECT_EQ(run(args, save_report(), &out), 1) << out;
        EXPECT_EQ(rg_test::read_file(copy), good);
        EXPECT_FALSE(fs::exists(copy.string() + ".bak"));
        EXPECT_EQ(told(out, url), std::pair(1, 1)) << out << rg_test::read_file(report());
        EXPECT_NE(rg_test::read_file(report()).find("the copy of 2024-06-01 10:20 UTC is used"), std::string::npos)
            << rg_test::read_file(report());
        const auto data = data_lines();
        ASSERT_EQ(data.size(), 2u);
        for (const std::string& d : data) EXPECT_EQ(rg_test::csv_columns(d).at(10), ld) << d;
    }
    EXPECT_EQ(rows, 5);

    // The table read, without the flights' glider: Working_L/D for both, told once by the table's name.
    settings_with(0);
    place_copy("LS4 = 350, -0.0002, 0.02, -1.1, 0, 180, 65, 80\n");
    out.clear();
    EXPECT_EQ(run(args, save_report(), &out), 1) << out;
    EXPECT_EQ(told(out, copy.string()), std::pair(1, 1)) << out << rg_test::read_file(report());
    EXPECT_NE(out.find("glider \"ASK21\" not in the table: the working glide ratio of the settings (Working_L/D = 20.0) "
                       "is used"),
              std::string::npos)
        << out;
    const auto data = data_lines();
    ASSERT_EQ(data.size(), 2u);
    for (const std::string& d : data) EXPECT_EQ(rg_test::csv_columns(d).at(10), "20") << d;
}

}  // namespace
