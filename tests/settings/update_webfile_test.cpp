// Web updates against a loopback HTTP server started by the test: new file, up to date, newer, error
// page, empty answer, no date, server down, hostile addresses, the check interval.
#include "settings/update_webfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/loopback_http.hpp"
#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kJune2024 = "Tue, 04 Jun 2024 16:05:09 GMT";

// Sets a file's modification time to a UTC date and time.
void set_mtime_utc(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    const std::time_t t = timegm(&tm);
    timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

int32_t today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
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
    std::string local(const std::string& name) const { return (work() / name).string(); }
    LoopbackHttp http_;
};

TEST_F(WebUpdate, NewFileIsDownloadedWithoutBackup) {
    http_.set("/d/fields.cup", reply("FIELDS\n"));
    update_webfile(http_.url("/d/fields.cup"), " ", ".CUP file", "fields.cup", false);
    EXPECT_EQ(rg_test::read_file(local("fields.cup")), "FIELDS\n");
    EXPECT_FALSE(fs::exists(local("fields.cup.bak")));
    EXPECT_FALSE(fs::exists(local("fields.cup.part")));
    EXPECT_FALSE(fs::exists(local("fields.cup__LAST_CHECK.txt")));  // no interval: no last-check file
    EXPECT_NE(log_text().find(".CUP file : File fields.cup has been updated"), std::string::npos) << log_text();
    EXPECT_EQ(cmndta001.nberr + cmndta001.nbwarn, 0);
}

TEST_F(WebUpdate, UpToDateCopyIsKept) {
    http_.set("/a.txt", reply("NEW"));
    put("a.txt", "OLD");  // modified now, after the web date
    update_webfile(http_.url("/a.txt"), "", "Airspace", "a.txt", false);
    EXPECT_EQ(rg_test::read_file(local("a.txt")), "OLD");
    EXPECT_NE(log_text().find("Airspace : File a.txt is up to date"), std::string::npos);
    ASSERT_EQ(http_.requests().size(), 1u);
    EXPECT_EQ(http_.requests()[0], "HEAD /a.txt");

    // Modified in the same minute as the web copy: up to date as well.
    set_mtime_utc(local("a.txt"), 2024, 6, 4, 16, 5, 0);
    update_webfile(http_.url("/a.txt"), "", "Airspace", "a.txt", false);
    EXPECT_EQ(rg_test::read_file(local("a.txt")), "OLD");
}

TEST_F(WebUpdate, NewerWebCopyReplacesTheLocalOneAndKeepsABackup) {
    http_.set("/a.txt", reply("NEW"));
    put("a.txt", "OLD");
    set_mtime_utc(local("a.txt"), 2024, 6, 4, 16, 4, 59);
    update_webfile(http_.url("/a.txt"), "", "Airspace", "a.txt", false);
    EXPECT_EQ(rg_test::read_file(local("a.txt")), "NEW");
    EXPECT_EQ(rg_test::read_file(local("a.txt.bak")), "OLD");
    EXPECT_NE(log_text().find("has been updated"), std::string::npos);
    // The logged download command is one line, slashes and all.
    EXPECT_NE(log_text().find(http_.url("/a.txt") + " -o a.txt.part"), std::string::npos) << log_text();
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
        put(name, "OLD");
        set_mtime_utc(local(name), 2020, 1, 1, 0, 0, 0);
        const int errors = cmndta001.nberr;
        update_webfile(http_.url(std::string("/") + name), "", ".CUP file", name, false);
        EXPECT_EQ(rg_test::read_file(local(name)), "OLD");
        EXPECT_FALSE(fs::exists(local(std::string(name) + ".bak")));
        EXPECT_FALSE(fs::exists(local(std::string(name) + ".part")));
        EXPECT_EQ(cmndta001.nberr, errors + 1);
    }
    EXPECT_NE(log_text().find("Download failed"), std::string::npos);
    EXPECT_EQ(log_text().find("has been updated"), std::string::npos);
    // A missing copy is not created from an error page either.
    update_webfile(http_.url("/broken.cup"), "", ".CUP file", "new.cup", false);
    EXPECT_FALSE(fs::exists(local("new.cup")));
}

TEST_F(WebUpdate, NoUsableDateIsAWarningAndNothingIsDownloaded) {
    LoopbackHttp::Reply nodate = reply("DATA", "");
    http_.set("/nodate.cup", nodate);
    const int port = closed_port();
    struct Case {
        const char* what;
        std::string url;
    } cases[] = {
        {"missing on the server", http_.url("/missing.cup")},
        {"no Last-Modified", http_.url("/nodate.cup")},
        {"server down", "http://127.0.0.1:" + std::to_string(port) + "/x.cup"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        update_webfile(c.url, "", "Glider data", "p.cup", false, true);
        EXPECT_EQ(cmndta001.nbwarn, ++n);
        EXPECT_FALSE(fs::exists(local("p.cup")));
    }
    EXPECT_NE(log_text().find("Glider data : p.cup"), std::string::npos);
    EXPECT_NE(log_text().find("Unable to retrieve modification date"), std::string::npos);
    for (const std::string& r : http_.requests()) EXPECT_EQ(r.substr(0, 5), "HEAD ") << r;
}

TEST_F(WebUpdate, MonthOutsideTheTableCountsAsOlder) {
    http_.set("/m.txt", reply("NEW", "Tue, 04 Foo 2024 16:05:09 GMT"));
    put("m.txt", "OLD");
    set_mtime_utc(local("m.txt"), 2024, 1, 1, 0, 0, 0);
    update_webfile(http_.url("/m.txt"), "", "Airspace", "m.txt", false);
    EXPECT_EQ(rg_test::read_file(local("m.txt")), "OLD");
}

TEST_F(WebUpdate, HostileAddressesRunNothing) {
    // Quotes, ";", "$( )", backquotes and blanks reach curl as one argument: nothing is run.
    const std::string evil = "/x'; touch pwned1; echo '$(touch pwned2)`touch pwned3`.cup";
    update_webfile(http_.url(evil), "", ".CUP file", "x'; touch pwned1; echo '$(touch pwned2)`touch pwned3`.cup",
                   false);
    update_webfile(http_.url("/a b.cup") + " ; touch pwned4", "", ".CUP file", "a b.cup", false);
    for (const char* f : {"pwned1", "pwned2", "pwned3", "pwned4"}) EXPECT_FALSE(fs::exists(local(f))) << f;
    // curl's URL globbing is off: a range asks for one literal address, not a hundred.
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
    EXPECT_EQ(boxes_.requests[0].text, ".CUP file\nFile q.cup does not exist\nDo you want to download it ?");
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
              "Fichier .CUP\nUne nouvelle version du fichier q.cup est disponible\nVoulez-vous la télécharger ?");
    EXPECT_EQ(rg_test::read_file(local("q.cup")), "OLD");
}

TEST_F(WebUpdate, WarningAndErrorBoxesUnlessSilent) {
    update_webfile(http_.url("/missing.txt"), "Airspace/", "Airspace", "a.txt", false);
    ASSERT_EQ(boxes_.requests.size(), 1u);
    EXPECT_EQ(boxes_.requests[0].icon, "warning");
    EXPECT_EQ(boxes_.requests[0].text, "Airspace : Airspace/a.txt\nUnable to retrieve modification date");
    EXPECT_NE(log_text().find("Airspace : Airspace/a.txt"), std::string::npos) << log_text();

    LoopbackHttp::Reply broken = reply("x");
    broken.head_ok_get_fails = true;
    http_.set("/b.txt", broken);
    update_webfile(http_.url("/b.txt"), "", "Glider data", "b.txt", false, true);  // silent
    EXPECT_EQ(boxes_.requests.size(), 1u);
    EXPECT_EQ(cmndta001.nberr, 1);
    EXPECT_NE(log_text().find("Glider data : b.txt"), std::string::npos);
    update_webfile(http_.url("/b.txt"), "", "Glider data", "b.txt", false, false);
    ASSERT_EQ(boxes_.requests.size(), 2u);
    EXPECT_EQ(boxes_.requests[1].icon, "error");
    EXPECT_EQ(boxes_.requests[1].text, "Glider data : b.txt\nDownload failed");
}

}  // namespace
