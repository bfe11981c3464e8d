// HTTP and HTTPS requests made in process with libcurl: a header request that gives the web copy's
// modification date, and a download (plain or conditional on a date) streamed into a file the caller
// opened. Every request is bounded in time, follows only http and https, and reports its outcome as
// values: no program is started and no answer header is parsed here.
#pragma once

#include <cstdint>
#include <string>

enum class WebStatus {
    ok,            // a 2xx answer (for a download: the whole body was written)
    not_modified,  // a conditional download whose condition was not met (304): nothing was written
    http_error,    // the server answered with a status of 400 or more
    failed,        // no answer: unreachable, refused, timed out, a write error, a bad address...
};

struct WebRequest {
    std::string url;
    bool head_only = false;          // a header request (HEAD): no body is read
    bool follow_redirects = true;    // redirects are followed (at most 10), within the allowed schemes
    bool https_only = false;         // false: http and https; true: https alone
    int connect_timeout_s = 3;       // to reach the server, name lookup included
    int max_time_s = 300;            // for the whole request
    int64_t if_modified_since = -1;  // >= 0 (seconds since 1970, UTC): download only a newer copy
    int out_fd = -1;                 // the body goes there (not closed); -1: the body is dropped
    bool body_on_error = false;      // also write the body of an HTTP error answer
};

struct WebResult {
    WebStatus status = WebStatus::failed;
    long http_code = 0;          // the last answer's status; 0 when none came
    int64_t modified = -1;       // the answer's Last-Modified date (seconds since 1970, UTC); -1: none
    int library_code = 0;        // libcurl's result code (0 success, 28 time-out, 6 and 7 unreachable...)
    std::string error;           // English reason when status is http_error or failed
};

// Makes the request and waits for its end (at most max_time_s).
WebResult web_request(const WebRequest& req);
