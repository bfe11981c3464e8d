// HTTP and HTTPS requests made in process with libcurl: a header request that gives the web copy's
// modification date, and a download (plain or conditional on a date) streamed into a file the caller
// opened. Every request is bounded in time (and, when asked, in size), follows only http and https, and
// reports its outcome as values: no program is started and no answer header is parsed here.
//
// The program does not link libcurl: the library is opened (dlopen) at the first request and its few
// functions taken from it, so a run that downloads nothing never maps it. It is looked for under the
// names of Debian's packages: libcurl.so.4 (libcurl4, OpenSSL) first, then libcurl-gnutls.so.4
// (libcurl3-gnutls). When neither can be opened every request fails with WebFailure::no_library and a
// reason naming the library and the package to install.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class WebStatus {
    ok,            // a 2xx answer (for a download: the whole body was written)
    not_modified,  // a conditional download whose condition was not met (304): nothing was written
    http_error,    // the server answered with a status of 400 or more
    failed,        // no answer: unreachable, refused, timed out, a write error, a bad address...
};

// Why a request did not succeed (WebStatus http_error or failed).
enum class WebFailure {
    none,
    http_status,    // the server answered with a status of 400 or more (WebResult::http_code)
    redirect_loop,  // more redirects than allowed: a loop, or a chain too long
    unreachable,    // no such host, or no connection to it
    timed_out,      // no connection, or no whole answer, within the time allowed
    too_large,      // the answer passed the size bound of the request
    not_written,    // the answer could not be written to the caller's file
    no_library,     // the download library could not be loaded
    other,          // anything else (a TLS failure, a broken answer, a bad address...): see WebResult::error
};

struct WebRequest {
    std::string url;
    bool head_only = false;          // a header request (HEAD): no body is read
    bool follow_redirects = true;    // redirects are followed (at most 10), within the allowed schemes
    bool https_only = false;         // false: http and https; true: https alone
    int connect_timeout_s = 3;       // to reach the server, name lookup included
    int max_time_s = 300;            // for the whole request
    int64_t max_bytes = -1;          // > 0: a body larger than this fails with WebFailure::too_large
    int64_t if_modified_since = -1;  // >= 0 (seconds since 1970, UTC): download only a newer copy
    int out_fd = -1;                 // the body goes there (not closed); -1: the body is dropped
    bool body_on_error = false;      // also write the body of an HTTP error answer
};

struct WebResult {
    WebStatus status = WebStatus::failed;
    WebFailure failure = WebFailure::other;  // none when status is ok or not_modified
    long http_code = 0;          // the last answer's status; 0 when none came
    int64_t modified = -1;       // the answer's Last-Modified date (seconds since 1970, UTC); -1: none
    int library_code = 0;        // libcurl's result code (its CURLcode)
    std::string error;           // English reason when status is http_error or failed
};

// The download library, opened once by file name. Requests made through an object whose library could
// not be opened fail with WebFailure::no_library.
class WebLibrary {
public:
    // Tries the file names in order (dlopen's search: the loader's paths, then the system's).
    explicit WebLibrary(const std::vector<std::string>& names);
    ~WebLibrary();
    WebLibrary(const WebLibrary&) = delete;
    WebLibrary& operator=(const WebLibrary&) = delete;

    // The library of the program: the names above, opened at the first call and kept to the end.
    static const WebLibrary& standard();
    // The names standard() tries.
    static std::vector<std::string> standard_names();

    bool loaded() const;
    // The file name that was opened, or "" when none could be.
    const std::string& name() const;
    // Why none could be opened: the names tried, the loader's last reason, the package to install.
    const std::string& why_not() const;

    // Makes the request and waits for its end (at most max_time_s).
    WebResult request(const WebRequest& req) const;

    struct Api;

private:
    std::unique_ptr<Api> api_;
};

// Makes the request through WebLibrary::standard().
WebResult web_request(const WebRequest& req);

// The cause of a failed request in a few words, English or French ("the server answered HTTP 404",
// "too many redirects (a redirect loop)", "the server cannot be reached", ...); "" for a success.
std::string web_failure_text(const WebResult& r, bool fr);
