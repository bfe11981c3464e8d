#include "foundation/platform/web.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// The library's process-wide set-up, made once before the first request and kept to the end.
bool library_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct Sink {
    CURL* curl = nullptr;
    int fd = -1;
    bool body_on_error = false;
    bool write_failed = false;
};

// Writes a piece of the body into the caller's file; an error answer's body is dropped unless asked
// for. Returning less than was given ends the transfer with a write error.
size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    const size_t n = size * count;
    long code = 0;
    curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &code);
    if (s->fd < 0 || (code >= 400 && !s->body_on_error)) return n;
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(s->fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            s->write_failed = true;
            return 0;
        }
        done += size_t(w);
    }
    return n;
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

WebResult web_request(const WebRequest& req) {
    WebResult r;
    if (!library_ready()) {
        r.error = "the web library could not be initialised";
        return r;
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    CURL* c = easy.get();
    if (!c) {
        r.error = "the web library could not be initialised";
        return r;
    }
    char errbuf[CURL_ERROR_SIZE] = {};
    Sink sink{c, req.out_fd, req.body_on_error, false};
    const char* const schemes = req.https_only ? "https" : "http,https";

    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(req.connect_timeout_s));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(req.max_time_s));
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(c, CURLOPT_NOBODY, req.head_only ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (req.if_modified_since >= 0) {
        curl_easy_setopt(c, CURLOPT_TIMECONDITION, long(CURL_TIMECOND_IFMODSINCE));
        curl_easy_setopt(c, CURLOPT_TIMEVALUE_LARGE, curl_off_t(req.if_modified_since));
    }

    const CURLcode rc = curl_easy_perform(c);
    r.library_code = int(rc);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.http_code);
    curl_off_t filetime = -1;
    if (curl_easy_getinfo(c, CURLINFO_FILETIME_T, &filetime) == CURLE_OK) r.modified = int64_t(filetime);
    long unmet = 0;
    curl_easy_getinfo(c, CURLINFO_CONDITION_UNMET, &unmet);

    if (rc != CURLE_OK) {
        r.status = WebStatus::failed;
        r.error = sink.write_failed ? "the answer could not be written to the file"
                  : errbuf[0] != '\0' ? std::string(errbuf)
                                      : std::string(curl_easy_strerror(rc));
    } else if (r.http_code >= 400) {
        r.status = WebStatus::http_error;
        r.error = "the server answered with the HTTP status " + std::to_string(r.http_code);
    } else if (unmet != 0 || r.http_code == 304) {
        r.status = WebStatus::not_modified;
    } else {
        r.status = WebStatus::ok;
    }
    return r;
}
