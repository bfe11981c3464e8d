// Web requests against a loopback HTTP server started here: what each kind of failure comes back as
// (an HTTP status, a redirect loop, an unreachable server, a time-out, the size bound, a scheme that is
// not http), what a good answer gives (its body, its date or none, the condition on a date), and the
// download library opened by name: a library that is missing, or that is not libcurl, is a reason
// naming it, never a crash. On Windows the same requests go through WinHTTP, a part of the system that
// is never missing.
#include "foundation/platform/web.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"
#include "foundation/platform/loopback.hpp"
#include "foundation/platform/system.hpp"
#include "support/loopback_http.hpp"
#include "support/test_support.hpp"

namespace {

constexpr const char* kJune2024 = "Tue, 04 Jun 2024 16:05:09 GMT";
constexpr int64_t kJune2024Seconds = 1717517109;
// The status a redirect loop ends with: libcurl gives the last answer's (302); WinHTTP gives none.
#ifdef _WIN32
constexpr long kLoopCode = 0;
#else
constexpr long kLoopCode = 302;
#endif

// A loopback port that takes connections (the kernel completes them) but never answers.
class SilentServer {
public:
    SilentServer() {
        int port = 0;
        fd_ = bind_loopback(&port);
        if (fd_ != kNoSocket && listen_loopback(fd_, 8)) port_ = port;
    }
    ~SilentServer() { close_loopback(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

private:
    LoopbackSocket fd_ = kNoSocket;
    int port_ = 0;
};

class WebRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(http_.port(), 0);
        LoopbackHttp::Reply file;
        file.body = "FIELDS\n";
        file.last_modified = kJune2024;
        http_.set("/fields.cup", file);
        LoopbackHttp::Reply nodate;
        nodate.body = "NO DATE\n";
        http_.set("/nodate.cup", nodate);
        LoopbackHttp::Reply big;
        big.body = std::string(5000, 'x');
        http_.set("/big.txt", big);
        LoopbackHttp::Reply to_a, to_b, to_file;
        to_a.location = http_.url("/loop-b");
        to_b.location = http_.url("/loop-a");
        to_file.location = http_.url("/fields.cup");
        http_.set("/loop-a", to_a);
        http_.set("/loop-b", to_b);
        http_.set("/moved.cup", to_file);
    }
    // A GET of `url` into a fresh file; its bytes in *body.
    WebResult get(const std::string& url, std::string* body = nullptr, int64_t max_bytes = -1, int max_time_s = 20,
                  int64_t since = -1) {
        const std::string file = (dir_.path() / "body").string();
        const int fd = open_descriptor(file, OpenFlags{FileAccess::write, FileCreate::truncate, true, false, true, 0600});
        EXPECT_GE(fd, 0) << file;
        WebRequest req;
        req.url = url;
        req.out_fd = fd;
        req.max_bytes = max_bytes;
        req.max_time_s = max_time_s;
        req.connect_timeout_s = std::min(3, max_time_s);
        req.if_modified_since = since;
        const WebResult r = web_request(req);
        close_descriptor(fd);
        if (body) *body = rg_test::read_file(file);
        return r;
    }

    rg_test::TempDir dir_;
    LoopbackHttp http_;
};

// Every way a request fails comes back as its cause, with the words a user is told, in both languages.
TEST_F(WebRequests, EachFailureComesBackWithItsCause) {
    struct Case {
        const char* what;
        std::string url;
        int64_t max_bytes;
        int max_time_s;
        WebStatus status;
        WebFailure failure;
        long http_code;
        const char* en;
        const char* fr;
    } cases[] = {
        {"missing on the server", http_.url("/missing.cup"), -1, 20, WebStatus::http_error, WebFailure::http_status, 404,
         "the server answered HTTP 404", "le serveur a répondu HTTP 404"},
        {"redirect loop", http_.url("/loop-a"), -1, 20, WebStatus::failed, WebFailure::redirect_loop, kLoopCode,
         "too many redirects (a redirect loop)", "trop de redirections (une boucle de redirections)"},
        {"nothing listens", "http://127.0.0.1:" + std::to_string(closed_port()) + "/x.cup", -1, 20, WebStatus::failed,
         WebFailure::unreachable, 0, "the server cannot be reached", "le serveur est injoignable"},
        {"larger than the bound", http_.url("/big.txt"), 1000, 20, WebStatus::failed, WebFailure::too_large, 200,
         "the answer is larger than allowed", "la réponse dépasse la taille permise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body;
        const WebResult r = get(c.url, &body, c.max_bytes, c.max_time_s);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.http_code, c.http_code);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(web_failure_text(r, false), c.en);
        EXPECT_EQ(web_failure_text(r, true), c.fr);
        EXPECT_TRUE(body.empty()) << "nothing of a failed answer is written: " << body.size() << " bytes";
    }
    // Ten redirects were followed before giving up, never more.
    const auto reqs = http_.requests();
    EXPECT_EQ(std::count(reqs.begin(), reqs.end(), "GET /loop-a") + std::count(reqs.begin(), reqs.end(), "GET /loop-b"),
              11);
}

// A server that takes the connection and never answers: the request ends at its time bound.
TEST_F(WebRequests, NoAnswerInTimeIsATimeOut) {
    if (const char* wine = std::getenv("RANGEGUARD_UNDER_WINE"); wine && *wine)
        GTEST_SKIP() << "Wine's WinHTTP (" << wine << ") keeps no time-out against a server that takes the "
                     << "connection and never answers: the request waits without end";
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    std::string body;
    const auto t0 = std::chrono::steady_clock::now();
    const WebResult r = get(silent.url("/x.cup"), &body, -1, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(r.status, WebStatus::failed);
    EXPECT_EQ(r.failure, WebFailure::timed_out);
    EXPECT_EQ(r.http_code, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(web_failure_text(r, false), "no complete answer in time");
    EXPECT_EQ(web_failure_text(r, true), "pas de réponse complète à temps");
    EXPECT_TRUE(body.empty());
}

TEST_F(WebRequests, GoodAnswersGiveTheirBodyAndDate) {
    std::string body;
    WebResult r = get(http_.url("/fields.cup"), &body);
    EXPECT_EQ(r.status, WebStatus::ok);
    EXPECT_EQ(r.failure, WebFailure::none);
    EXPECT_EQ(r.http_code, 200);
    EXPECT_EQ(r.modified, kJune2024Seconds);
    EXPECT_EQ(body, "FIELDS\n");
    EXPECT_EQ(web_failure_text(r, false), "");

    // Followed to the file a redirect names.
    r = get(http_.url("/moved.cup"), &body);
    EXPECT_EQ(r.status, WebStatus::ok);
    EXPECT_EQ(body, "FIELDS\n");

    // No Last-Modified: the body all the same, and no date.
    r = get(http_.url("/nodate.cup"), &body);
    EXPECT_EQ(r.status, WebStatus::ok);
    EXPECT_EQ(r.modified, -1);
    EXPECT_EQ(body, "NO DATE\n");

    // Within the size bound: whole.
    r = get(http_.url("/big.txt"), &body, 5000);
    EXPECT_EQ(r.status, WebStatus::ok);
    EXPECT_EQ(body.size(), 5000u);

    // Conditional on a date: not newer, nothing written; older, the body.
    r = get(http_.url("/fields.cup"), &body, -1, 20, kJune2024Seconds);
    EXPECT_EQ(r.status, WebStatus::not_modified);
    EXPECT_EQ(r.failure, WebFailure::none);
    EXPECT_TRUE(body.empty());
    r = get(http_.url("/fields.cup"), &body, -1, 20, kJune2024Seconds - 60);
    EXPECT_EQ(r.status, WebStatus::ok);
    EXPECT_EQ(body, "FIELDS\n");

    // A header request: the date, no body; the user agent the servers expect.
    WebRequest head;
    head.url = http_.url("/fields.cup");
    head.head_only = true;
    r = web_request(head);
    EXPECT_EQ(r.status, WebStatus::ok);
    EXPECT_EQ(r.modified, kJune2024Seconds);
    ASSERT_FALSE(http_.heads().empty());
    EXPECT_EQ(http_.heads().back().rfind("HEAD /fields.cup ", 0), 0u);
    EXPECT_NE(http_.heads().back().find("User-Agent: Mozilla"), std::string::npos) << http_.heads().back();
}

// Only http and https, and https alone when asked: other schemes fetch nothing.
TEST_F(WebRequests, OnlyHttpAndHttps) {
    rg_test::write_file(dir_.path() / "secret.txt", "SECRET");
    std::string body;
    WebResult r = get("file://" + (dir_.path() / "secret.txt").string(), &body);
    EXPECT_EQ(r.status, WebStatus::failed);
    EXPECT_EQ(r.failure, WebFailure::other);
    EXPECT_EQ(body, "");
    EXPECT_EQ(web_failure_text(r, false).rfind("the request failed: ", 0), 0u) << web_failure_text(r, false);

    WebRequest req;
    req.url = http_.url("/fields.cup");
    req.https_only = true;
    r = web_request(req);
    EXPECT_EQ(r.status, WebStatus::failed);
    for (const std::string& line : http_.requests()) EXPECT_NE(line, "GET /fields.cup") << "http refused before any request";
}

#ifdef _WIN32
// On Windows the requests go through WinHTTP, a part of the system: no library is looked for.
TEST(WebLibraryLoad, StandardLibraryIsWinHttp) {
    const WebLibrary& lib = WebLibrary::standard();
    EXPECT_TRUE(lib.loaded());
    EXPECT_EQ(lib.name(), "winhttp.dll");
    EXPECT_EQ(lib.why_not(), "");
    EXPECT_EQ(WebLibrary::standard_names(), (std::vector<std::string>{"winhttp.dll"}));
}

// Names of libraries that Windows lacks stop nothing there: WinHTTP serves the requests.
TEST(WebLibraryLoad, NamedLibrariesServeThroughWinHttp) {
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    const WebLibrary lib({"libcurl-not-installed.so.4", "libm.so.6"});
    EXPECT_TRUE(lib.loaded());
    WebRequest req;
    req.url = http.url("/x.cup");
    const WebResult r = lib.request(req);
    EXPECT_EQ(r.http_code, 404);
    EXPECT_EQ(r.failure, WebFailure::http_status);
    EXPECT_EQ(http.requests(), (std::vector<std::string>{"GET /x.cup"}));
}
#else
// The program's library is opened by its Debian names at the first request.
TEST(WebLibraryLoad, StandardLibraryIsLibcurl) {
    const WebLibrary& lib = WebLibrary::standard();
    ASSERT_TRUE(lib.loaded()) << lib.why_not();
    EXPECT_TRUE(lib.name() == "libcurl.so.4" || lib.name() == "libcurl-gnutls.so.4") << lib.name();
    EXPECT_EQ(WebLibrary::standard_names(), (std::vector<std::string>{"libcurl.so.4", "libcurl-gnutls.so.4"}));
}

// A download library that cannot be loaded is a reason naming it and the package to install; every
// request through it fails with that reason, and nothing is requested.
TEST(WebLibraryLoad, MissingOrWrongLibraryIsAReasonNotACrash) {
    LoopbackHttp http;
    ASSERT_GT(http.port(), 0);
    struct Case {
        const char* what;
        std::vector<std::string> names;
        const char* says;
    } cases[] = {
        {"no such library", {"libcurl-not-installed.so.4"}, "libcurl-not-installed.so.4"},
        {"a library that is not libcurl", {"libm.so.6"}, "not the download library"},
        {"neither of two", {"libcurl-not-installed.so.4", "libm.so.6"}, "tried libcurl-not-installed.so.4, libm.so.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WebLibrary lib(c.names);
        EXPECT_FALSE(lib.loaded());
        EXPECT_EQ(lib.name(), "");
        EXPECT_NE(lib.why_not().find(c.says), std::string::npos) << lib.why_not();
        EXPECT_NE(lib.why_not().find("libcurl4"), std::string::npos) << lib.why_not();
        WebRequest req;
        req.url = http.url("/x.cup");
        const WebResult r = lib.request(req);
        EXPECT_EQ(r.status, WebStatus::failed);
        EXPECT_EQ(r.failure, WebFailure::no_library);
        EXPECT_EQ(r.error, lib.why_not());
        EXPECT_EQ(web_failure_text(r, false),
                  "the download library libcurl could not be loaded: install the Debian package libcurl4 (or "
                  "libcurl3-gnutls)");
        EXPECT_NE(web_failure_text(r, true).find("libcurl4"), std::string::npos);
    }
    EXPECT_TRUE(http.requests().empty());

    // The same library opened by name again serves requests.
    const WebLibrary again({"libcurl-not-installed.so.4", WebLibrary::standard().name()});
    ASSERT_TRUE(again.loaded()) << again.why_not();
    WebRequest req;
    req.url = http.url("/x.cup");
    EXPECT_EQ(again.request(req).http_code, 404);
}
#endif

}  // namespace
