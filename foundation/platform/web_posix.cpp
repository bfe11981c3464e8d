// The requests of web.hpp on POSIX systems: libcurl, opened at the first request (dlopen).
#include "foundation/platform/web.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// libcurl's interface comes from its own header (Debian's libcurl4-openssl-dev or libcurl4-gnutls-dev, a
// build dependency only); the program does not link the library but opens it at the first request and
// takes its functions under the types the header declares for them.
#include <curl/curl.h>

namespace {

constexpr long kMaxRedirects = 10;

}  // namespace

struct WebLibrary::Api {
    void* handle = nullptr;
    std::string name;
    std::string why_not;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
};

namespace {

// The library's function `symbol`, taken as the type F its header declares for it.
template <typename F>
bool take(void* handle, const char* symbol, F& f) {
    f = reinterpret_cast<F>(::dlsym(handle, symbol));
    return f != nullptr;
}
// Names the function once: its text for the loader, its declaration for the type of the slot.
#define RG_TAKE_CURL(handle, slot, function) take<decltype(&(function))>((handle), #function, (slot))

struct Sink {
    const WebLibrary::Api* api = nullptr;
    CURL* curl = nullptr;
    int fd = -1;
    bool body_on_error = false;
    int64_t max_bytes = -1;
    int64_t received = 0;
    bool write_failed = false;
    bool too_large = false;
};

// Writes a piece of the body into the caller's file; an error answer's body is dropped unless asked
// for. Returning less than was given ends the transfer with a write error.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    long code = 0;
    s->api->easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400 && !s->body_on_error) return n;
    s->received += int64_t(n);
    if (s->max_bytes > 0 && s->received > s->max_bytes) {
        s->too_large = true;
        return 0;
    }
    if (s->fd < 0) return n;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(s->fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            s->write_failed = true;
            return 0;
        }
        done += std::size_t(w);
    }
    return n;
}

WebFailure failure_of(CURLcode rc, const Sink& sink) {
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) return WebFailure::too_large;
    if (sink.write_failed) return WebFailure::not_written;
    switch (rc) {
    case CURLE_TOO_MANY_REDIRECTS: return WebFailure::redirect_loop;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return WebFailure::unreachable;
    case CURLE_OPERATION_TIMEDOUT: return WebFailure::timed_out;
    case CURLE_WRITE_ERROR: return WebFailure::not_written;
    default: return WebFailure::other;
    }
}

}  // namespace

WebLibrary::WebLibrary(const std::vector<std::string>& names) : api_(std::make_unique<Api>()) {
    std::string tried, last;
    for (const std::string& n : names) {
        void* h = ::dlopen(n.c_str(), RTLD_NOW | RTLD_LOCAL);
        tried += (tried.empty() ? "" : ", ") + n;
        if (!h) {
            const char* e = ::dlerror();
            last = e ? e : n + ": cannot be opened";
            continue;
        }
        Api& a = *api_;
        if (RG_TAKE_CURL(h, a.global_init, curl_global_init) && RG_TAKE_CURL(h, a.easy_init, curl_easy_init) &&
            RG_TAKE_CURL(h, a.easy_setopt, curl_easy_setopt) && RG_TAKE_CURL(h, a.easy_perform, curl_easy_perform) &&
            RG_TAKE_CURL(h, a.easy_getinfo, curl_easy_getinfo) && RG_TAKE_CURL(h, a.easy_cleanup, curl_easy_cleanup) &&
            RG_TAKE_CURL(h, a.easy_strerror, curl_easy_strerror)) {
            if (a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
                // Kept open for the rest of the process: the library's own state outlives any request.
                a.handle = h;
                a.name = n;
                return;
            }
            last = n + ": the library could not be initialised";
        } else {
            last = n + ": not the download library (a function is missing)";
        }
        a = Api{};
    }
    api_->why_not = "the download library libcurl could not be loaded (tried " + tried + "; " + last +
                    "): install the Debian package libcurl4 (or libcurl3-gnutls)";
}

WebLibrary::~WebLibrary() = default;

const WebLibrary& WebLibrary::standard() {
    // Made at the first request, never destroyed: requests may run until the process ends.
    static const WebLibrary* const library = new WebLibrary(standard_names());
    return *library;
}

std::vector<std::string> WebLibrary::standard_names() { return {"libcurl.so.4", "libcurl-gnutls.so.4"}; }

bool WebLibrary::loaded() const { return api_->handle != nullptr; }
const std::string& WebLibrary::name() const { return api_->name; }
const std::string& WebLibrary::why_not() const { return api_->why_not; }

WebResult WebLibrary::request(const WebRequest& req) const {
    WebResult r;
    if (!loaded()) {
        r.failure = WebFailure::no_library;
        r.error = api_->why_not;
        return r;
    }
    const Api& a = *api_;
    CURL* c = a.easy_init();
    if (!c) {
        r.error = "the download library could not make a request";
        return r;
    }
    struct Cleanup {
        const Api& a;
        CURL* c;
        ~Cleanup() { a.easy_cleanup(c); }
    } cleanup{a, c};

    char errbuf[CURL_ERROR_SIZE] = {};
    Sink sink{&a, c, req.out_fd, req.body_on_error, req.max_bytes};
    const char* const schemes = req.https_only ? "https" : "http,https";
    const curl_write_callback writer = write_body;

    // Every option must be taken: a library that refuses one (too old to limit the schemes, say) is not
    // used for the request.
    int refused = 0;
    auto set = [&a, c, &refused](CURLoption opt, auto value) {
        if (a.easy_setopt(c, opt, value) != CURLE_OK && refused == 0) refused = opt;
    };
    set(CURLOPT_URL, req.url.c_str());
    set(CURLOPT_ERRORBUFFER, static_cast<char*>(errbuf));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_NOPROGRESS, 1L);
    // Only http and https, also after a redirect.
    set(CURLOPT_PROTOCOLS_STR, schemes);
    set(CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    set(CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_USERAGENT, "Mozilla");
    set(CURLOPT_CONNECTTIMEOUT, long(req.connect_timeout_s));
    set(CURLOPT_TIMEOUT, long(req.max_time_s));
    set(CURLOPT_FILETIME, 1L);
    set(CURLOPT_NOBODY, req.head_only ? 1L : 0L);
    set(CURLOPT_WRITEFUNCTION, writer);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    if (req.max_bytes > 0) set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(req.max_bytes));
    if (req.if_modified_since >= 0) {
        set(CURLOPT_TIMECONDITION, long(CURL_TIMECOND_IFMODSINCE));
        set(CURLOPT_TIMEVALUE_LARGE, curl_off_t(req.if_modified_since));
    }
    if (refused != 0) {
        r.error = "the download library " + a.name + " does not take the option " + std::to_string(refused) +
                  " (too old a version?)";
        return r;
    }

    const CURLcode rc = a.easy_perform(c);
    r.library_code = int(rc);
    a.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.http_code);
    curl_off_t filetime = -1;
    if (a.easy_getinfo(c, CURLINFO_FILETIME_T, &filetime) == CURLE_OK) r.modified = filetime;
    long unmet = 0;
    a.easy_getinfo(c, CURLINFO_CONDITION_UNMET, &unmet);

    if (rc != CURLE_OK) {
        r.status = WebStatus::failed;
        r.failure = failure_of(rc, sink);
        r.error = r.failure == WebFailure::too_large
                      ? "the answer is larger than " + std::to_string(req.max_bytes) + " bytes"
                  : sink.write_failed ? "the answer could not be written to the file"
                  : errbuf[0] != '\0' ? std::string(errbuf)
                                      : std::string(a.easy_strerror(rc));
    } else if (r.http_code >= 400) {
        r.status = WebStatus::http_error;
        r.failure = WebFailure::http_status;
        r.error = "the server answered with the HTTP status " + std::to_string(r.http_code);
    } else if (unmet != 0 || r.http_code == 304) {
        r.status = WebStatus::not_modified;
        r.failure = WebFailure::none;
    } else {
        r.status = WebStatus::ok;
        r.failure = WebFailure::none;
    }
    return r;
}
