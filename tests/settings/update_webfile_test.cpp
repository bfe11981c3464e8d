// Web updates against a loopback HTTP server started by the test: new file, up to date, newer, error
// page, empty answer, no date, server down, hostile addresses, the check interval, the conditional
// download, where the copies land (beside a portable program, in the XDG data folder of an installed
// one, never in the current folder) and links planted at their names.
#include "settings/update_webfile.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "airspace/airspace.hpp"
#include "foundation/platform/system.hpp"
#include "settings/read_local.hpp"
#include "support/loopback_http.hpp"
#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kJune2024 = "Tue, 04 Jun 2024 16:05:09 GMT";

// Sets a file's modification time to a UTC date and time.
void set_mtime_utc(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
    using namespace std::chrono;
    const sys_seconds t = sys_days{year{y} / month{unsigned(mo)} / day{unsigned(d)}} + hours{h} + minutes{mi} + seconds{s};
    ASSERT_TRUE(rg_test::set_modified_time(path, t.time_since_epoch().count())) << path;
}

int32_t today() {
    const std::tm tm = local_time(std::time(nullptr));
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

class WebUpdate : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        cmndta001.nauto_upd = -1;
        ASSERT_GT(http_.port(), 0);
    }
    LoopbackHttp::Reply reply(const std::string& body, const std::string& date = kJune2024) {
        LoopbackHttp::Reply r;
        r.body = body;
        r.last_modified = date;
        return r;
    }
    // The downloads folder of this portable program (its folder, writable) holds the copies.
    std::string local(const std::string& name) const { return prog() + name; }
    std::string put_copy(const std::string& name, const std::string& bytes) const {
        fs::create_directories(fs::path(local(name)).parent_path());
        rg_test::write_file(local(name), bytes);
        return local(name);
    }
    // Files left by an unfinished download in the downloads folder.
    int partial_files() const {
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(prog()))
            n += e.path().filename().string().find(".part") != std::string::npos;
        return n;
    }
    LoopbackHttp http_;
};

TEST_F(WebUpdate, NewFileIsDownloadedWithoutBackup) {
    http_.set("/d/fields.cup", reply("FIELDS\n"));
    update_webfile(http_.url("/d/fields.cup"), " ", ".CUP file", "fields.cup", false);
    EXPECT_EQ(rg_test::read_file(local("fields.cup")), "FIELDS\n");
    EXPECT_FALSE(fs::exists(local("fields.cup.bak")));
    EXPECT_EQ(partial_files(), 0);
    EXPECT_FALSE(fs::exists(local("fields.cup__LAST_CHECK.txt")));  // no interval: no last-check file
    EXPECT_NE(log_text().find(".CUP file : File " + local("fields.cup") + " has been updated"), std::string::npos)
        << log_text();
    EXPECT_TRUE(fs::is_empty(work())) << "nothing lands in the current folder";
    EXPECT_EQ(cmndta001.nberr + cmndta001.nbwarn, 0);
}

TEST_F(WebUpdate, UpToDateCopyIsKept) {
    http_.set("/a.txt", reply("NEW"));
    put_copy("a.txt", "OLD");  // modified now, after the web date
    update_webfile(http_.url("/a.txt"), "", "Airspace", "a.txt", false);
    EXPECT_EQ(rg_test::read_file(local("a.txt")), "OLD");
    EXPECT_NE(log_text().find("Airspace : File " + local("a.txt") + " is up to date"), std::string::npos);
    ASSERT_EQ(http_.requests().size(), 1u);
    EXPECT_EQ(http_.requests()[0], "HEAD /a.txt");

    // Modified in the same minute as the web copy: up to date as well.
    set_mtime_utc(local("a.txt"), 2024, 6, 4, 16, 5, 0);
    update_webfile(http_.url("/a.txt"), "", "Airspace", "a.txt", false);
    EXPECT_EQ(rg_test::read_file(local("a.txt")), "OLD");
}

TEST_F(WebUpdate, NewerWebCopyReplacesTheLocalOneAndKeepsABackup) {
    http_.set("/a.txt", reply("NEW"));
    put_copy("a.txt", "OLD");
    set_mtime_utc(local("a.txt"), 2024, 6, 4, 16, 4, 59);
    update_webfile(http_.url("/a.txt"), "", "Airspace", "a.txt", false);
    EXPECT_EQ(rg_test::read_file(local("a.txt")), "NEW");
    EXPECT_EQ(rg_test::read_file(local("a.txt.bak")), "OLD");
    EXPECT_NE(log_text().find("has been updated"), std::string::npos);
    // The logged download is one line, slashes and all.
    EXPECT_NE(log_text().find("Download " + http_.url("/a.txt") + " to " + local("a.txt") + "\n"), std::string::npos)
        << log_text();
    // Asked only for a copy newer than the local one.
    ASSERT_EQ(http_.heads().size(), 2u);
    EXPECT_NE(http_.heads()[1].find("If-Modified-Since: Tue, 04 Jun 2024 16:04:59 GMT"), std::string::npos)
        << http_.heads()[1];
}

TEST_F(WebUpdate, LowerCaseHeaderAndFolder) {
    LoopbackHttp::Reply r = reply("ZONES");
    r.header_name = "last-modified";
    http_.set("/x/france.txt", r);
    update_webfile(http_.url("/x/france.txt"), "Airspace\\", "Airspace", "france.txt", false);
    EXPECT_EQ(rg_test::read_file(local("Airspace/france.txt")), "ZONES");
}

TEST_F(WebUpdate, ErrorPageOrEmptyAnswerNeverReplacesTheCopy) {
    LoopbackHttp::Reply broken = reply("unused");
    broken.head_ok_get_fails = true;
    http_.set("/broken.cup", broken);
    http_.set("/empty.cup", reply(""));
    for (const char* name : {"broken.cup", "empty.cup"}) {
        SCOPED_TRACE(name);
        put_copy(name, "OLD");
        set_mtime_utc(local(name), 2020, 1, 1, 0, 0, 0);
        const int errors = cmndta001.nberr;
        update_webfile(http_.url(std::string("/") + name), "", ".CUP file", name, false);
        EXPECT_EQ(rg_test::read_file(local(name)), "OLD");
        EXPECT_FALSE(fs::exists(local(std::string(name) + ".bak")));
        EXPECT_EQ(partial_files(), 0) << "no partial download is left";
        EXPECT_EQ(cmndta001.nberr, errors + 1);
    }
    EXPECT_NE(log_text().find("Download failed"), std::string::npos);
    EXPECT_EQ(log_text().find("has been updated"), std::string::npos);
    // A missing copy is not created from an error page either.
    update_webfile(http_.url("/broken.cup"), "", ".CUP file", "new.cup", false);
    EXPECT_FALSE(fs::exists(local("new.cup")));
}

TEST_F(WebUpdate, FailedCheckIsAWarningAndNothingIsDownloaded) {
    const int port = closed_port();
    struct Case {
        const char* what;
        std::string url;
    } cases[] = {
        {"missing on the server", http_.url("/missing.cup")},
        {"server down", "http://127.0.0.1:" + std::to_string(port) + "/x.cup"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        update_webfile(c.url, "", "Glider data", "p.cup", false, true);
        EXPECT_EQ(cmndta001.nbwarn, ++n);
        EXPECT_FALSE(fs::exists(local("p.cup")));
    }
    for (const Case& c : cases)
        EXPECT_NE(log_text().find("Glider data : " + c.url + "\nUnable to retrieve modification date"), std::string::npos)
            << log_text();
    EXPECT_EQ(log_text().find(local("p.cup")), std::string::npos) << log_text();
    for (const std::string& r : http_.requests()) EXPECT_EQ(r.substr(0, 5), "HEAD ") << r;
}

// An unusable date is no date: the copy's age decides, and this one is old.
TEST_F(WebUpdate, MonthOutsideTheTableGivesNoUsableDate) {
    http_.set("/m.txt", reply("NEW", "Tue, 04 Foo 2024 16:05:09 GMT"));
    put_copy("m.txt", "OLD");
    set_mtime_utc(local("m.txt"), 2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(update_webfile(http_.url("/m.txt"), "", "Airspace", "m.txt", false).outcome, WebCopyOutcome::updated);
    EXPECT_EQ(rg_test::read_file(local("m.txt")), "NEW");
    EXPECT_EQ(rg_test::read_file(local("m.txt.bak")), "OLD");
    EXPECT_EQ(cmndta001.nbwarn, 0);
}

TEST_F(WebUpdate, HostileAddressesRunNothing) {
    // Quotes, ";", "$( )", backquotes and blanks stay inside the one address: nothing is run.
    const std::string evil = "/x'; touch pwned1; echo '$(touch pwned2)`touch pwned3`.cup";
    update_webfile(http_.url(evil), "", ".CUP file", "x'; touch pwned1; echo '$(touch pwned2)`touch pwned3`.cup",
                   false);
    update_webfile(http_.url("/a b.cup") + " ; touch pwned4", "", ".CUP file", "a b.cup", false);
    for (const char* f : {"pwned1", "pwned2", "pwned3", "pwned4"})
        EXPECT_FALSE(fs::exists(local(f)) || fs::exists(work() / f)) << f;
    // No URL globbing: a range asks for one literal address, not a hundred.
    update_webfile(http_.url("/[1-100].cup"), "", ".CUP file", "[1-100].cup", false);
    EXPECT_LE(http_.requests().size(), 3u);

    // A local name that would leave its folder, or none at all, is refused before any request.
    const std::size_t before = http_.requests().size();
    const int errors = cmndta001.nberr;
    for (const char* name : {"", "..", "../escape.cup", "a\\..\\b.cup", "sub/x.cup"})
        update_webfile(http_.url("/dir/"), "", ".CUP file", name, false);
    EXPECT_EQ(http_.requests().size(), before);
    EXPECT_EQ(cmndta001.nberr, errors + 5);
    EXPECT_FALSE(fs::exists(dir_.path() / "escape.cup"));
    EXPECT_FALSE(fs::exists(dir_.path() / "x.cup"));
}

TEST_F(WebUpdate, CheckInterval) {
    http_.set("/t.cup", reply("T"));
    const std::string chk = local("t.cup__LAST_CHECK.txt");

    cmndta001.nauto_upd = 0;  // never: nothing read, written or asked
    update_webfile(http_.url("/t.cup"), "", ".CUP file", "t.cup", false);
    EXPECT_TRUE(http_.requests().empty());
    EXPECT_FALSE(fs::exists(chk));
    EXPECT_TRUE(log_text().empty());

    cmndta001.nauto_upd = 1;
    update_webfile(http_.url("/t.cup"), "", ".CUP file", "t.cup", false);
    EXPECT_EQ(http_.requests().size(), 2u);  // HEAD and GET
    EXPECT_EQ(rg_test::read_file(chk), std::to_string(today()) + "\n");
    update_webfile(http_.url("/t.cup"), "", ".CUP file", "t.cup", false);  // the same day
    EXPECT_EQ(http_.requests().size(), 2u);

    // Checked the day before (as an integer date), or an unreadable last-check file: checked again.
    rg_test::write_file(chk, std::to_string(today() - 1) + "\n");
    update_webfile(http_.url("/t.cup"), "", ".CUP file", "t.cup", false);
    EXPECT_EQ(http_.requests().size(), 3u);
    rg_test::write_file(chk, "garbage\n");
    update_webfile(http_.url("/t.cup"), "", ".CUP file", "t.cup", false);
    EXPECT_EQ(http_.requests().size(), 4u);
    EXPECT_EQ(rg_test::read_file(chk), std::to_string(today()) + "\n");
}

}  // namespace

namespace {

TEST_F(WebUpdate, QuestionsBeforeADownload) {
    http_.set("/q.cup", reply("NEW"));
    // No local copy; the answer no downloads nothing and logs nothing.
    boxes_.answers = {DialogAnswer{true, "", 0}};
    update_webfile(http_.url("/q.cup"), "", ".CUP file", "q.cup");
    ASSERT_EQ(boxes_.requests.size(), 1u);
    EXPECT_EQ(boxes_.requests[0].box_type, "yesno");
    EXPECT_EQ(boxes_.requests[0].title, "Rangeguard");
    EXPECT_EQ(boxes_.requests[0].text,
              ".CUP file\nThere is no copy of " + http_.url("/q.cup") + "\nDo you want to download it ?");
    EXPECT_FALSE(fs::exists(local("q.cup")));
    EXPECT_TRUE(log_text().empty()) << log_text();
    // Yes: downloaded.
    boxes_.answers = {DialogAnswer{true, "", 1}};
    update_webfile(http_.url("/q.cup"), "", ".CUP file", "q.cup");
    EXPECT_EQ(rg_test::read_file(local("q.cup")), "NEW");

    // A newer web copy, in French: the second question; no keeps the copy.
    cmndta001.qfr = true;
    rg_test::write_file(local("q.cup"), "OLD");
    set_mtime_utc(local("q.cup"), 2023, 1, 1, 0, 0, 0);
    boxes_.answers = {DialogAnswer{true, "", 0}};
    update_webfile(http_.url("/q.cup"), "", "Fichier .CUP", "q.cup");
    ASSERT_EQ(boxes_.requests.size(), 3u);
    EXPECT_EQ(boxes_.requests[2].text,
              "Fichier .CUP\nUne nouvelle version de " + http_.url("/q.cup") +
                  " est disponible\nVoulez-vous la télécharger ?");
    EXPECT_EQ(rg_test::read_file(local("q.cup")), "OLD");
}

TEST_F(WebUpdate, WarningAndErrorBoxesUnlessSilent) {
    update_webfile(http_.url("/missing.txt"), "Airspace/", "Airspace", "a.txt", false);
    ASSERT_EQ(boxes_.requests.size(), 1u);
    EXPECT_EQ(boxes_.requests[0].icon, "warning");
    EXPECT_EQ(boxes_.requests[0].text, "Airspace : " + http_.url("/missing.txt") +
                                           "\nUnable to retrieve modification date\nthe server answered HTTP 404"
                                           "\nthere is no copy of it");
    EXPECT_NE(log_text().find("Airspace : " + http_.url("/missing.txt")), std::string::npos) << log_text();

    LoopbackHttp::Reply broken = reply("x");
    broken.head_ok_get_fails = true;
    http_.set("/b.txt", broken);
    update_webfile(http_.url("/b.txt"), "", "Glider data", "b.txt", false, true);  // silent
    EXPECT_EQ(boxes_.requests.size(), 1u);
    EXPECT_EQ(cmndta001.nberr, 1);
    EXPECT_NE(log_text().find("Glider data : " + http_.url("/b.txt")), std::string::npos) << log_text();
    update_webfile(http_.url("/b.txt"), "", "Glider data", "b.txt", false, false);
    ASSERT_EQ(boxes_.requests.size(), 2u);
    EXPECT_EQ(boxes_.requests[1].icon, "error");
    EXPECT_EQ(boxes_.requests[1].text,
              "Glider data : " + http_.url("/b.txt") + "\nDownload failed\nthe server answered HTTP 500\nthere is no copy of it");
}

}  // namespace

namespace {

// A server whose header answer is ahead of the file it serves: the download, conditional on the local
// copy's date, gets 304 and the copy stays as it was.
TEST_F(WebUpdate, ConditionalDownloadThatGets304KeepsTheCopy) {
    LoopbackHttp::Reply r = reply("NEW", "Sat, 01 Jun 2024 12:00:00 GMT");
    r.head_last_modified = kJune2024;
    http_.set("/c.cup", r);
    put_copy("c.cup", "OLD");
    put_copy("c.cup.bak", "EARLIER");
    set_mtime_utc(local("c.cup"), 2024, 6, 1, 12, 0, 0);
    const WebCopyResult res = update_webfile(http_.url("/c.cup"), "", ".CUP file", "c.cup", false);
    EXPECT_EQ(res.outcome, WebCopyOutcome::up_to_date);
    EXPECT_EQ(res.path, local("c.cup"));
    EXPECT_EQ(rg_test::read_file(local("c.cup")), "OLD");
    EXPECT_EQ(rg_test::read_file(local("c.cup.bak")), "EARLIER");
    EXPECT_EQ(partial_files(), 0);
    EXPECT_EQ(cmndta001.nberr + cmndta001.nbwarn, 0);
    EXPECT_NE(log_text().find(".CUP file : File " + local("c.cup") + " is up to date"), std::string::npos)
        << log_text();
    const std::vector<std::string> heads = http_.heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[1].rfind("GET /c.cup ", 0), 0u) << heads[1];
    EXPECT_NE(heads[1].find("If-Modified-Since: Sat, 01 Jun 2024 12:00:00 GMT"), std::string::npos) << heads[1];
}

// An HTTP error on the download replaces nothing: the copy and the backup of the one before stay.
TEST_F(WebUpdate, HttpErrorKeepsTheCopyAndItsBackup) {
    for (const int status : {403, 404, 500, 503}) {
        SCOPED_TRACE(status);
        LoopbackHttp::Reply r = reply("NEW");
        r.get_status = status;
        http_.set("/e.cup", r);
        put_copy("e.cup", "OLD");
        put_copy("e.cup.bak", "EARLIER");
        set_mtime_utc(local("e.cup"), 2020, 1, 1, 0, 0, 0);
        const int errors = cmndta001.nberr;
        EXPECT_EQ(update_webfile(http_.url("/e.cup"), "", ".CUP file", "e.cup", false).outcome,
                  WebCopyOutcome::failed);
        EXPECT_EQ(rg_test::read_file(local("e.cup")), "OLD");
        EXPECT_EQ(rg_test::read_file(local("e.cup.bak")), "EARLIER");
        EXPECT_EQ(partial_files(), 0);
        EXPECT_EQ(cmndta001.nberr, errors + 1);
        ASSERT_FALSE(boxes_.requests.empty());
        EXPECT_EQ(boxes_.requests.back().text, ".CUP file : " + http_.url("/e.cup") + "\nDownload failed\nthe server answered HTTP " +
                                                   std::to_string(status) + "\nthe copy of 2020-01-01 00:00 UTC is used");
    }
}

// Links planted at the names the refresh writes (the copy, its backup, its last-check file) are
// replaced; the files they point to are never written.
TEST_F(WebUpdate, PlantedLinksAreReplacedNeverWrittenThrough) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    http_.set("/l.cup", reply("NEW"));
    cmndta001.nauto_upd = 1;
    const fs::path victims = dir_.path() / "victims";
    fs::create_directories(victims);
    for (const char* suffix : {"", ".bak", "__LAST_CHECK.txt"}) {
        const fs::path victim = victims / (std::string("v") + suffix);
        rg_test::write_file(victim, "precious");
        set_mtime_utc(victim.string(), 2020, 1, 1, 0, 0, 0);  // older than the web copy: it is replaced
        rg_test::make_symlink(victim, local(std::string("l.cup") + suffix));
    }
    EXPECT_EQ(update_webfile(http_.url("/l.cup"), "", ".CUP file", "l.cup", false).outcome, WebCopyOutcome::updated);
    for (const auto& e : fs::directory_iterator(victims)) EXPECT_EQ(rg_test::read_file(e.path()), "precious") << e.path();
    EXPECT_FALSE(fs::is_symlink(local("l.cup")));
    EXPECT_EQ(rg_test::read_file(local("l.cup")), "NEW");
    EXPECT_FALSE(fs::is_symlink(local("l.cup__LAST_CHECK.txt")));
    EXPECT_EQ(rg_test::read_file(local("l.cup__LAST_CHECK.txt")), std::to_string(today()) + "\n");
}

// An installed program (its folder not writable) started from a folder it may not write either, as
// from cron or a desktop launcher: the settings' web files are downloaded into the user's data folder,
// the settings name them there, and nothing is written in the current folder or beside the program.
TEST_F(WebUpdate, InstalledProgramRunFromAnUnwritableFolderDownloadsIntoTheDataFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and users (chmod, setuid) and the XDG data folder: none on Windows";
#else
    http_.set("/d/fields.cup", reply("FIELDS\n"));
    http_.set("/x/france.txt", reply("ZONES\n"));
    const fs::path data = dir_.path() / "data";
    fs::create_directories(data);
    const fs::path ini = dir_.path() / "web.ini";
    rg_test::write_file(ini, "Auto_Update_Data=1\nConfirm_Update=0\nCupFile=" + http_.url("/d/fields.cup") +
                                 "\nAirspaceFile=" + http_.url("/x/france.txt") + "\n");
    rg_test::write_file(dir_.path() / "test.log", "");
    // Open to the unprivileged user: the test's folder (to pass), the data folder and the log; closed
    // to every writer: the program folder and the current folder.
    ::chmod(dir_.path().c_str(), 0755);
    ::chmod(data.c_str(), 0777);
    ::chmod((dir_.path() / "test.log").c_str(), 0666);
    ::chmod(prog().c_str(), 0555);
    ::chmod(work().c_str(), 0555);
    rg_test::ScopedEnv xdg("XDG_DATA_HOME", data);
    const std::string fields = (data / "rangeguard" / web_copy_name(http_.url("/d/fields.cup"))).string();
    const std::string zones = (data / "rangeguard" / "Airspace" / web_copy_name(http_.url("/x/france.txt"))).string();
    const int st = rg_test::as_unprivileged_user([&] {
        rd_local_ini(ini.string());
        if (loca00.nbcup != 1 || rguard01.cupfile(1) != fields) return 1;
        if (as000c.aspfile != zones) return 2;
        return cmndta001.nberr + cmndta001.nbwarn == 0 ? 0 : 3;
    });
    ::chmod(prog().c_str(), 0755);
    ::chmod(work().c_str(), 0755);
    EXPECT_EQ(st, 0) << log_text();
    EXPECT_EQ(rg_test::read_file(fields), "FIELDS\n");
    EXPECT_EQ(rg_test::read_file(zones), "ZONES\n");
    EXPECT_EQ(rg_test::read_file(fields + "__LAST_CHECK.txt"), std::to_string(today()) + "\n");
    EXPECT_TRUE(fs::exists(zones + "__LAST_CHECK.txt"));
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_EQ(std::distance(fs::directory_iterator(prog()), fs::directory_iterator()), 1) << "the template alone";
#endif
}

TEST(WebCopyPath, DownloadsFolderAndItsSubFolders) {
    rg_test::TempDir dir;
    reset_shared_state();
    cmndta000.app_path = dir.path().string() + "/";  // a portable program: downloads beside it
    const std::string d = cmndta000.app_path;
    struct Case {
        const char* folder;
        const char* name;
        std::string path;
    } cases[] = {
        {"", "fields.cup", d + "fields.cup"},
        {" ", "fields.cup", d + "fields.cup"},
        {"Airspace\\", "france.txt", d + in_folder_form("Airspace/france.txt")},
        {"Airspace/", "france.txt", d + in_folder_form("Airspace/france.txt")},
        {"Airspace", "france.txt", d + in_folder_form("Airspace/france.txt")},
        {"/keys/", "OTK.dat", "/keys/OTK.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(web_copy_path(c.folder, c.name), c.path) << c.folder;
    reset_shared_state();
}

}  // namespace

namespace {

// A dialog back-end of a given name that records what it would have shown (the names "script" and
// "none" are those of unattended runs).
class NamedBackend : public DialogBackend {
public:
    explicit NamedBackend(const char* name) : name_(name) {}
    const char* name() const override { return name_; }
    DialogAnswer show(const DialogRequest& req) override {
        shown.push_back(req);
        return DialogAnswer{true, "", req.kind == DialogKind::message ? 0 : 1};
    }
    std::vector<DialogRequest> shown;

private:
    const char* name_;
};

// Every way a refresh fails is told in its result with its cause and what the run has instead (the
// copy it had, with the copy's date, or none); the copy on disk is as it was; the failed check is not
// recorded as the day's check, so the next call asks the server again.
TEST_F(WebUpdate, FailedRefreshSaysItsCauseAndTheCopyUsed) {
    cmndta001.nauto_upd = 1;
    LoopbackHttp::Reply to_b, to_a, get_fails, empty = reply("");
    to_b.location = http_.url("/loop-b.cup");
    to_a.location = http_.url("/loop-a.cup");
    get_fails = reply("NEW");
    get_fails.get_status = 404;
    http_.set("/loop-a.cup", to_b);
    http_.set("/loop-b.cup", to_a);
    http_.set("/gone.cup", get_fails);
    http_.set("/empty.cup", empty);
    const std::string down = "http://127.0.0.1:" + std::to_string(closed_port()) + "/f.cup";
    struct Case {
        const char* what;
        std::string url;
        bool copy;
        WebCopyOutcome outcome;
        std::string lost;
    } cases[] = {
        {"404, no copy", http_.url("/missing.cup"), false, WebCopyOutcome::check_failed,
         "the check failed: the server answered HTTP 404; there is no copy of it"},
        {"404, an old copy", http_.url("/missing.cup"), true, WebCopyOutcome::check_failed,
         "the check failed: the server answered HTTP 404; the copy of 2024-06-01 10:20 UTC is used"},
        {"redirect loop", http_.url("/loop-a.cup"), true, WebCopyOutcome::check_failed,
         "the check failed: too many redirects (a redirect loop); the copy of 2024-06-01 10:20 UTC is used"},
        {"server down", down, false, WebCopyOutcome::check_failed,
         "the check failed: the server cannot be reached; there is no copy of it"},
        {"download refused after the check", http_.url("/gone.cup"), true, WebCopyOutcome::failed,
         "the download failed: the server answered HTTP 404; the copy of 2024-06-01 10:20 UTC is used"},
        {"empty answer", http_.url("/empty.cup"), false, WebCopyOutcome::failed,
         "the download failed: the answer is empty; there is no copy of it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(local("f.cup"));
        if (c.copy) {
            put_copy("f.cup", "OLD");
            set_mtime_utc(local("f.cup"), 2024, 6, 1, 10, 20, 30);
        }
        const std::size_t before = http_.requests().size();
        const WebCopyResult r = update_webfile(c.url, "", ".CUP file", "f.cup", false, true);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.lost, c.lost);
        EXPECT_EQ(r.address, c.url);
        EXPECT_EQ(r.shortfall().file, c.url);
        EXPECT_EQ(r.shortfall().what, c.lost);
        EXPECT_EQ(r.path, local("f.cup"));
        EXPECT_EQ(fs::exists(local("f.cup")), c.copy);
        if (c.copy) {
            EXPECT_EQ(rg_test::read_file(local("f.cup")), "OLD");
        }
        EXPECT_EQ(r.copy_time, c.copy ? 1717237230 : -1);
        EXPECT_FALSE(fs::exists(local("f.cup.bak")));
        EXPECT_FALSE(fs::exists(local("f.cup__LAST_CHECK.txt"))) << "a failed check is not the day's check";
        EXPECT_EQ(partial_files(), 0);
        // The next call the same day asks again.
        const std::size_t after = http_.requests().size();
        update_webfile(c.url, "", ".CUP file", "f.cup", false, true);
        if (c.url != down) {
            EXPECT_GT(http_.requests().size(), after);
            EXPECT_GT(after, before);
        }
    }
    // In French.
    cmndta001.qfr = true;
    fs::remove(local("f.cup"));
    EXPECT_EQ(update_webfile(http_.url("/missing.cup"), "", "Fichier .CUP", "f.cup", false, true).lost,
              "la vérification a échoué : le serveur a répondu HTTP 404 ; il n'y en a aucune copie");
}

// A server that sends no Last-Modified is downloaded from: at once without a copy, then when the copy
// is as old as the check interval.
TEST_F(WebUpdate, ServerWithoutADateIsDownloadedFromByTheCopysAge) {
    cmndta001.nauto_upd = 3;
    http_.set("/n.cup", reply("FIRST", ""));
    const std::string chk = local("n.cup__LAST_CHECK.txt");
    WebCopyResult r = update_webfile(http_.url("/n.cup"), "", ".CUP file", "n.cup", false);
    EXPECT_EQ(r.outcome, WebCopyOutcome::updated);
    EXPECT_EQ(r.lost, "");
    EXPECT_EQ(rg_test::read_file(local("n.cup")), "FIRST");
    EXPECT_EQ(rg_test::read_file(chk), std::to_string(today()) + "\n");
    EXPECT_EQ(cmndta001.nbwarn + cmndta001.nberr, 0);

    http_.set("/n.cup", reply("SECOND", ""));
    struct Case {
        const char* what;
        int age_days;
        WebCopyOutcome outcome;
        const char* content;
    } cases[] = {
        {"fresh copy", 0, WebCopyOutcome::up_to_date, "FIRST"},
        {"younger than the interval", 2, WebCopyOutcome::up_to_date, "FIRST"},
        {"as old as the interval", 4, WebCopyOutcome::updated, "SECOND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(chk);
        const std::time_t t = std::time(nullptr) - std::time_t(c.age_days) * 86400 - 60;
        ASSERT_TRUE(rg_test::set_modified_time(local("n.cup"), t));
        r = update_webfile(http_.url("/n.cup"), "", ".CUP file", "n.cup", false);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(rg_test::read_file(local("n.cup")), c.content);
        EXPECT_TRUE(fs::exists(chk));
    }
    EXPECT_EQ(rg_test::read_file(local("n.cup.bak")), "FIRST");
    EXPECT_NE(log_text().find("gives no modification date: the copy is renewed after 3 day(s)"), std::string::npos)
        << log_text();
}

// Each address has its own copy: the file's name kept readable, a digest of the whole address beside it.
TEST_F(WebUpdate, TwoAddressesWithOneFileNameKeepTwoCopies) {
    EXPECT_EQ(web_copy_name("https://example.org/clubA/fields.cup"), "fields-e657307e.cup");
    EXPECT_EQ(web_copy_name("https://example.org/clubB/fields.cup"), "fields-84f851c9.cup");
    EXPECT_EQ(web_copy_name("  https://example.org/clubA/fields.cup  "), "fields-e657307e.cup");
    EXPECT_EQ(web_copy_name("https://example.org/get").size(), std::string("get-12345678").size());
    EXPECT_EQ(web_copy_name("https://example.org/a/.cup").substr(0, 5), ".cup-");
    for (const char* none : {"https://example.org/dir/", "https://example.org/..", "https://example.org/."})
        EXPECT_EQ(web_copy_name(none), "") << none;

    http_.set("/clubA/fields.cup", reply("A\n"));
    http_.set("/clubB/fields.cup", reply("B\n"));
    const std::string a = http_.url("/clubA/fields.cup"), b = http_.url("/clubB/fields.cup");
    // A copy under the earlier name (the address's last part alone) may hold either club's fields: it
    // is left as it is and decides no download; each address downloads its own copy.
    put_copy("fields.cup", "WHICH CLUB?\n");
    const std::string ini = put("clubs.ini", "Auto_Update_Data=1\nConfirm_Update=0\nCupFile=" + a + "\nCupFile=" + b + "\n");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const SettingsRead read = read_settings(ini);
        ASSERT_EQ(loca00.nbcup, 2);
        EXPECT_EQ(rguard01.cupfile(1), local(web_copy_name(a)));
        EXPECT_EQ(rguard01.cupfile(2), local(web_copy_name(b)));
        EXPECT_EQ(rguard01.cupurl(1), a);
        EXPECT_EQ(rguard01.cupurl(2), b);
        EXPECT_TRUE(read.web_lost.empty());
    }
    EXPECT_EQ(rg_test::read_file(local(web_copy_name(a))), "A\n");
    EXPECT_EQ(rg_test::read_file(local(web_copy_name(b))), "B\n");
    EXPECT_TRUE(fs::exists(local(web_copy_name(a) + "__LAST_CHECK.txt")));
    EXPECT_TRUE(fs::exists(local(web_copy_name(b) + "__LAST_CHECK.txt")));
    EXPECT_EQ(rg_test::read_file(local("fields.cup")), "WHICH CLUB?\n");
    EXPECT_EQ(http_.requests().size(), 4u) << "checked once each on the day";
}

// What the settings' web files could not give comes back with the settings read, one line per address.
TEST_F(WebUpdate, SettingsReadTellsWhatItsWebFilesLack) {
    http_.set("/good.cup", reply("GOOD\n"));
    const std::string bad = http_.url("/gone/fields.cup");
    const std::string air = "http://127.0.0.1:" + std::to_string(closed_port()) + "/zones.txt";
    const std::string ini = put("w.ini", "Auto_Update_Data=1\nConfirm_Update=0\nCupFile=" + http_.url("/good.cup") +
                                             "\nCupFile=" + bad + "\nAirspaceFile=" + air + "\n");
    SettingsInUse in_use;
    in_use.take(read_settings(ini));
    ASSERT_EQ(in_use.web_lost.size(), 2u);
    EXPECT_EQ(in_use.web_lost[0].file, bad);
    EXPECT_EQ(in_use.web_lost[0].what, "the check failed: the server answered HTTP 404; there is no copy of it");
    EXPECT_EQ(in_use.web_lost[1].file, air);
    EXPECT_EQ(in_use.web_lost[1].what, "the check failed: the server cannot be reached; there is no copy of it");
    EXPECT_EQ(as000c.aspfile, local(in_folder_form("Airspace/") + web_copy_name(air)));

    // Web updates off: a web file without a copy is said too.
    init_local_settings();
    const std::string off = put("off.ini", "Auto_Update_Data=0\nCupFile=" + bad + "\n");
    const SettingsRead r = read_settings(off);
    ASSERT_EQ(r.web_lost.size(), 1u);
    EXPECT_EQ(r.web_lost[0].what, "web updates are off (Auto_Update_Data=0) and there is no copy of it");
}

// A folder the downloads go into that is a symbolic link is refused: nothing is written there, nothing
// asked of the server. A link at the copy's own name is removed, never read or written through.
TEST_F(WebUpdate, LinksWhereDownloadsGoAreRefused) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    http_.set("/x/zones.txt", reply("ZONES\n"));
    const std::string url = http_.url("/x/zones.txt");
    const std::string name = web_copy_name(url);
    const fs::path victims = dir_.path() / "victims";
    fs::create_directories(victims);
    for (const std::string& f : {name, name + ".bak", std::string("other.txt")}) rg_test::write_file(victims / f, "precious");

    // The Airspace folder beside a portable program, planted as a link to another folder.
    rg_test::make_symlink(victims, prog() + "Airspace", true);
    WebCopyResult r = update_webfile(url, "Airspace/", "Airspace", name, false, true);
    EXPECT_EQ(r.outcome, WebCopyOutcome::failed);
    EXPECT_EQ(r.lost, "the folder " + prog() + "Airspace is a symbolic link: nothing is downloaded into it");
    EXPECT_TRUE(http_.requests().empty());
    EXPECT_EQ(cmndta001.nberr, 1);
    for (const auto& e : fs::directory_iterator(victims)) EXPECT_EQ(rg_test::read_file(e.path()), "precious") << e.path();
    EXPECT_EQ(std::distance(fs::directory_iterator(victims), fs::directory_iterator()), 3);
    fs::remove(prog() + "Airspace");

    // A link planted at the copy's name: removed, the file it names untouched, the copy downloaded.
    fs::create_directories(prog() + "Airspace");
    rg_test::make_symlink(victims / name, prog() + "Airspace/" + name);
    r = update_webfile(url, "Airspace/", "Airspace", name, false, true);
    EXPECT_EQ(r.outcome, WebCopyOutcome::updated);
    EXPECT_FALSE(fs::is_symlink(prog() + "Airspace/" + name));
    EXPECT_EQ(rg_test::read_file(prog() + "Airspace/" + name), "ZONES\n");
    EXPECT_EQ(rg_test::read_file(victims / name), "precious");
    EXPECT_NE(log_text().find("A symbolic link in place of the copy was removed"), std::string::npos) << log_text();

    // The same with the server down: the link is gone, so nothing reads through it; no copy is said.
    fs::remove(prog() + "Airspace/" + name);
    rg_test::make_symlink(victims / name, prog() + "Airspace/" + name);
    const std::string down = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x/zones.txt";
    r = update_webfile(down, "Airspace/", "Airspace", name, false, true);
    EXPECT_EQ(r.outcome, WebCopyOutcome::check_failed);
    EXPECT_EQ(r.lost, "the check failed: the server cannot be reached; there is no copy of it");
    EXPECT_FALSE(fs::exists(fs::symlink_status(prog() + "Airspace/" + name)));
    EXPECT_EQ(rg_test::read_file(victims / name), "precious");
    for (const auto& e : fs::directory_iterator(victims)) EXPECT_EQ(rg_test::read_file(e.path()), "precious") << e.path();
}

// The folders of a download's chain are opened without following links: a link or a file where a
// folder goes is refused, whichever part of the chain it is; missing folders are made when asked.
TEST(DownloadFolderChain, RefusesLinksAndFilesInTheChain) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    rg_test::TempDir dir;
    reset_shared_state();
    const fs::path root = dir.path() / "data";
    fs::create_directories(root / "real" / "Maps");
    rg_test::make_symlink(root / "real", root / "linked", true);
    rg_test::make_symlink(root / "real" / "Maps", root / "real" / "MapsLink", true);
    rg_test::write_file(root / "real" / "file", "x");
    struct Case {
        const char* what;
        fs::path base;
        const char* sub;
        bool make;
        bool ok;
        bool missing;
        std::string why;
    } cases[] = {
        {"plain", root / "real", "Maps", false, true, false, ""},
        {"made", root / "real", "New/Deeper", true, true, false, ""},
        {"base is a link", root / "linked", "Maps", true, false, false,
         "the folder " + (root / "linked").string() + " is a symbolic link: nothing is downloaded into it"},
        {"sub-folder is a link", root / "real", "MapsLink", true, false, false,
         "the folder " + (root / "real" / "MapsLink").string() + " is a symbolic link: nothing is downloaded into it"},
        {"a file where a folder goes", root / "real", "file/x", true, false, false,
         (root / "real" / "file").string() + " is not a folder: nothing is downloaded into it"},
        {"missing, not made", root / "real", "Absent", false, false, true,
         (root / "real" / "Absent").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DownloadFolder d(c.base.string() + "/", c.sub, c.make);
        EXPECT_EQ(d.ok(), c.ok);
        EXPECT_EQ(d.missing(), c.missing);
        EXPECT_EQ(d.why(), c.why);
        if (c.ok) {
            EXPECT_EQ(d.path(), (c.base / c.sub).string() + "/");
            EXPECT_TRUE(fs::is_directory(c.base / c.sub));
        }
    }
    EXPECT_FALSE(fs::exists(root / "real" / "Absent"));
    EXPECT_FALSE(fs::exists(root / "real" / "MapsLink" / "x"));
}

// An unattended run (its dialogs answered by a script, or nobody to ask) never stops on a download
// question: it takes the question's default, yes, and its log says so.
TEST_F(WebUpdate, UnattendedRunTakesTheDefaultAnswer) {
    http_.set("/u.cup", reply("NEW"));
    for (const char* backend : {"script", "none"}) {
        SCOPED_TRACE(backend);
        NamedBackend named(backend);
        ScopedDialogBackend scope(&named);
        fs::remove(local("u.cup"));
        WebCopyResult r = update_webfile(http_.url("/u.cup"), "", ".CUP file", "u.cup");
        EXPECT_EQ(r.outcome, WebCopyOutcome::updated);
        EXPECT_EQ(rg_test::read_file(local("u.cup")), "NEW");
        // A newer web copy: the same.
        rg_test::write_file(local("u.cup"), "OLD");
        set_mtime_utc(local("u.cup"), 2023, 1, 1, 0, 0, 0);
        r = update_webfile(http_.url("/u.cup"), "", ".CUP file", "u.cup");
        EXPECT_EQ(r.outcome, WebCopyOutcome::updated);
        EXPECT_EQ(rg_test::read_file(local("u.cup")), "NEW");
        EXPECT_TRUE(named.shown.empty()) << named.shown.front().text;
    }
    EXPECT_EQ(rg_test::count_of(log_text(), "Unattended run: answered yes (the default answer)"), 4) << log_text();
    EXPECT_TRUE(boxes_.requests.empty());
}

}  // namespace

namespace {

// Check intervals are counted in calendar days across months, years and leap days: against a count
// made here by stepping one day at a time through a calendar of month lengths.
TEST(WebCheckInterval, DaysAreCountedAcrossMonthsAndYears) {
    struct Case {
        int32_t last, today, interval;
        bool due;
    } cases[] = {
        {20261228, 20270101, 7, false},  // four days across a year's end
        {20261228, 20270104, 7, true},
        {20261231, 20270101, 1, true},
        {20240225, 20240302, 7, false},  // 2024 is a leap year: 29 February counts
        {20240225, 20240303, 7, true},
        {20230225, 20230303, 7, false},  // 2023 is not
        {20230225, 20230304, 7, true},
        {21000228, 21000301, 1, true},   // 2100 is no leap year
        {20000228, 20000301, 2, true},   // 2000 is one
        {20000228, 20000301, 3, false},
        {20260131, 20260201, 1, true},   // a month's end
        {20260131, 20260131, 1, false},  // the same day
        {20260131, 20260130, 5, true},   // a record after today (a clock set back)
        {0, 20260130, 5, true},          // no record
        {20261301, 20260130, 5, true},   // no date
    };
    for (const Case& c : cases)
        EXPECT_EQ(web_check_due(c.last, c.today, c.interval), c.due) << c.last << " " << c.today << " " << c.interval;

    // Every day of 2023 to 2028 against the days stepped through from it.
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    auto month_days = [&](int y, int m) {
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && leap(y) ? 29 : days[m - 1];
    };
    auto next_day = [&](int& y, int& m, int& d) {
        if (++d > month_days(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    };
    int checked = 0;
    for (int y = 2023, m = 1, d = 1; y < 2029; next_day(y, m, d)) {
        const int32_t last = y * 10000 + m * 100 + d;
        int ty = y, tm = m, td = d;
        for (int after = 0; after <= 40; ++after, next_day(ty, tm, td)) {
            const int32_t today = ty * 10000 + tm * 100 + td;
            for (const int32_t interval : {1, 7, 30}) {
                ASSERT_EQ(web_check_due(last, today, interval), after >= interval) << last << " " << today << " " << interval;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 6 * 365 * 41 * 3 - 1);
}

// A downloaded file replaces a copy only when its reader takes it: an HTML page answered with 200, an
// empty answer, a transfer broken off, or a file of the kind with nothing in it leave the good copy
// and its backup as they were, told as a failed download. Bad answers two days running lose nothing.
TEST_F(WebUpdate, AnAnswerItsReaderDoesNotTakeKeepsTheCopy) {
    const WebCopyChecks checks = web_file_checks();
    struct Kind {
        const char* name;
        const WebCopyCheck* check;
        std::string good, newer, empty_of_kind, why;
    } kinds[] = {
        {"fields.cup", &checks.fields,
         "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n"
         "\"Locarno Gld\",LOCAR,CH,4609.650N,00852.717E,198.0m,5,80,800.0m,\"134.825\",\n",
         "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n"
         "\"Ambri Piotta\",AMBRP,CH,4630.783N,00841.367E,988.0m,5,110,1990.0m,\"118.525\",\n",
         "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n"
         "\"Alben\",Alben,,4551.750N,00946.910E,2019.0m,7,,,,\n",
         "no landable field (style 2 to 5) in it"},
        {"zones.txt", &checks.airspace,
         "AC D\nAN ONE\nAL GND\nAH 1000m\nDP 45:00:00 N 006:00:00 E\nDP 45:10:00 N 006:00:00 E\n"
         "DP 45:10:00 N 006:10:00 E\n",
         "AC C\nAN TWO\nAL GND\nAH 2000m\nDP 45:00:00 N 006:00:00 E\nDP 45:20:00 N 006:00:00 E\n"
         "DP 45:20:00 N 006:20:00 E\n",
         "* airspace of nowhere\n", "no zone in it (no \"AC\" line)"},
        {"Polars_data.txt", &checks.polars, "Ref = 400, -0.0002, 0.02, -1.2, -0.0001, 180, 65, 80\n",
         "Ref = 999, -0.0001, 0.01, -1.0, 0, 200, 60, 75\n", "# no glider yet\n",
         "no glider line (name = 7 or 8 values) in it"},
    };
    const std::string html = "<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>\n"
                             "<body><p>Back soon, a=b, c=d</p></body></html>\n";
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string path = std::string("/") + k.name;
        put_copy(k.name, k.good);
        fs::remove(local(std::string(k.name) + ".bak"));
        set_mtime_utc(local(k.name), 2020, 1, 1, 0, 0, 0);
        struct Bad {
            const char* what;
            std::string body;
            std::size_t sent;
            std::string cause;
        } bads[] = {
            {"an HTML page with 200", html, std::string::npos, k.why},
            {"an empty answer", "", std::string::npos, "the answer is empty"},
            {"a transfer broken off", k.newer, k.newer.size() / 2, ""},
            {"a file of its kind with nothing in it", k.empty_of_kind, std::string::npos, k.why},
            {"an HTML page again", html, std::string::npos, k.why},
        };
        for (const Bad& b : bads) {
            SCOPED_TRACE(b.what);
            LoopbackHttp::Reply r = reply(b.body);
            r.sent_bytes = b.sent;
            http_.set(path, r);
            const WebCopyResult res = update_webfile(http_.url(path), "", "File", k.name, false, true,
                                                     WebCopyAccess::shared, *k.check);
            EXPECT_EQ(res.outcome, WebCopyOutcome::failed);
            EXPECT_EQ(rg_test::read_file(local(k.name)), k.good);
            EXPECT_FALSE(fs::exists(local(std::string(k.name) + ".bak")));
            EXPECT_EQ(partial_files(), 0);
            EXPECT_EQ(res.lost.rfind("the download failed: " + b.cause, 0), 0u) << res.lost;
            EXPECT_NE(res.lost.find("; the copy of 2020-01-01 00:00 UTC is used"), std::string::npos) << res.lost;
        }
        // A file its reader takes replaces the copy, which becomes the backup; the next bad day keeps both.
        http_.set(path, reply(k.newer));
        EXPECT_EQ(update_webfile(http_.url(path), "", "File", k.name, false, true, WebCopyAccess::shared, *k.check)
                      .outcome,
                  WebCopyOutcome::updated);
        set_mtime_utc(local(k.name), 2021, 1, 1, 0, 0, 0);
        http_.set(path, reply(html));
        EXPECT_EQ(update_webfile(http_.url(path), "", "File", k.name, false, true, WebCopyAccess::shared, *k.check)
                      .outcome,
                  WebCopyOutcome::failed);
        EXPECT_EQ(rg_test::read_file(local(k.name)), k.newer);
        EXPECT_EQ(rg_test::read_file(local(std::string(k.name) + ".bak")), k.good);
    }
}

// After an upgrade, a copy kept under the name copies had before they carried the address's digest is
// used while no copy of the new name comes (a failed download, web updates off); the first download
// brings the new copy and leaves the earlier one as it was.
TEST_F(WebUpdate, ACopyUnderTheEarlierNameIsUsedUntilANewOneComes) {
    const std::string url = http_.url("/club/guide.cup");
    const std::string name = web_copy_name(url);
    EXPECT_EQ(web_copy_earlier_name(url), "guide.cup");
    put_copy("guide.cup", "EARLIER");
    set_mtime_utc(local("guide.cup"), 2024, 6, 1, 10, 20, 30);

    LoopbackHttp::Reply r = reply("NEW");
    r.get_status = 503;
    http_.set("/club/guide.cup", r);
    WebCopyResult res = update_webfile(url, "", ".CUP file", name, false, true);
    EXPECT_EQ(res.outcome, WebCopyOutcome::failed);
    EXPECT_EQ(res.path, local("guide.cup"));
    EXPECT_EQ(res.copy_time, 1717237230);
    EXPECT_EQ(res.lost, "the download failed: the server answered HTTP 503; the copy of 2024-06-01 10:20 UTC is used");
    EXPECT_FALSE(fs::exists(local(name)));

    cmndta001.nauto_upd = 0;
    res = update_webfile(url, "", ".CUP file", name, false, true);
    EXPECT_EQ(res.path, local("guide.cup"));
    EXPECT_EQ(res.lost, "");
    EXPECT_TRUE(is_web_copy_path(res.path, "", url));
    EXPECT_TRUE(is_web_copy_path(local(name), "", url));
    EXPECT_FALSE(is_web_copy_path(local("other.cup"), "", url));

    cmndta001.nauto_upd = -1;
    http_.set("/club/guide.cup", reply("NEW"));
    res = update_webfile(url, "", ".CUP file", name, false, true);
    EXPECT_EQ(res.outcome, WebCopyOutcome::updated);
    EXPECT_EQ(res.path, local(name));
    EXPECT_EQ(rg_test::read_file(local(name)), "NEW");
    EXPECT_EQ(rg_test::read_file(local("guide.cup")), "EARLIER");
    EXPECT_FALSE(fs::exists(local(name + ".bak")));
}

}  // namespace
