#include "foundation/platform/web.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// The few parts of libcurl's interface (soname libcurl.so.4) this file uses, declared from the
// library's documented, stable ABI: option and information numbers never change once published.
namespace {

using curl_off_t = int64_t;  // 64 bits on every Linux target
using CurlCode = int;        // CURLcode
using CurlHandle = void;     // CURL

// Option numbers: the type's base (long 0, pointer 10000, function 20000, curl_off_t 30000) plus the
// option's own number.
enum CurlOption : int {
    opt_writedata = 10001,
    opt_url = 10002,
    opt_errorbuffer = 10010,
    opt_timeout = 13,
    opt_useragent = 10018,
    opt_writefunction = 20011,
    opt_timecondition = 33,
    opt_noprogress = 43,
    opt_nobody = 44,
    opt_followlocation = 52,
    opt_maxredirs = 68,
    opt_filetime = 69,
    opt_connecttimeout = 78,
    opt_nosignal = 99,
    opt_maxfilesize_large = 30117,
    opt_timevalue_large = 30270,
    opt_protocols_str = 10318,
    opt_redir_protocols_str = 10319,
};
// Information numbers: the type's base (long 0x200000, curl_off_t 0x600000) plus the item's number.
enum CurlInfo : int {
    info_response_code = 0x200000 + 2,
    info_condition_unmet = 0x200000 + 35,
    info_filetime_t = 0x600000 + 14,
};
constexpr long kGlobalDefault = 3;     // CURL_GLOBAL_SSL | CURL_GLOBAL_WIN32
constexpr std::size_t kErrorSize = 256;  // CURL_ERROR_SIZE
constexpr long kTimeCondIfModSince = 1;  // CURL_TIMECOND_IFMODSINCE
// Result codes this file tells apart.
constexpr CurlCode code_ok = 0;
constexpr CurlCode code_couldnt_resolve_proxy = 5;
constexpr CurlCode code_couldnt_resolve_host = 6;
constexpr CurlCode code_couldnt_connect = 7;
constexpr CurlCode code_write_error = 23;
constexpr CurlCode code_operation_timedout = 28;
constexpr CurlCode code_too_many_redirects = 47;
constexpr CurlCode code_filesize_exceeded = 63;

using WriteCallback = std::size_t (*)(char*, std::size_t, std::size_t, void*);

constexpr int kMaxRedirects = 10;

}  // namespace

struct WebLibrary::Api {
    void* handle = nullptr;
    std::string name;
    std::string why_not;
    CurlCode (*global_init)(long) = nullptr;
    CurlHandle* (*easy_init)() = nullptr;
    CurlCode (*easy_setopt)(CurlHandle*, int, ...) = nullptr;
    CurlCode (*easy_perform)(CurlHandle*) = nullptr;
    CurlCode (*easy_getinfo)(CurlHandle*, int, ...) = nullptr;
    void (*easy_cleanup)(CurlHandle*) = nullptr;
    const char* (*easy_strerror)(CurlCode) = nullptr;
};

namespace {

template <typename F>
bool take(void* handle, const char* symbol, F& f) {
    f = reinterpret_cast<F>(::dlsym(handle, symbol));
    return f != nullptr;
}

struct Sink {
    const WebLibrary::Api* api = nullptr;
    CurlHandle* curl = nullptr;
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
    s->api->easy_getinfo(s->curl, info_response_code, &code);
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

WebFailure failure_of(CurlCode rc, const Sink& sink) {
    if (sink.too_large || rc == code_filesize_exceeded) return WebFailure::too_large;
    if (sink.write_failed) return WebFailure::not_written;
    switch (rc) {
    case code_too_many_redirects: return WebFailure::redirect_loop;
    case code_couldnt_resolve_proxy:
    case code_couldnt_resolve_host:
    case code_couldnt_connect: return WebFailure::unreachable;
    case code_operation_timedout: return WebFailure::timed_out;
    case code_write_error: return WebFailure::not_written;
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
        if (take(h, "curl_global_init", a.global_init) && take(h, "curl_easy_init", a.easy_init) &&
            take(h, "curl_easy_setopt", a.easy_setopt) && take(h, "curl_easy_perform", a.easy_perform) &&
            take(h, "curl_easy_getinfo", a.easy_getinfo) && take(h, "curl_easy_cleanup", a.easy_cleanup) &&
            take(h, "curl_easy_strerror", a.easy_strerror)) {
            if (a.global_init(kGlobalDefault) == code_ok) {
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
    CurlHandle* c = a.easy_init();
    if (!c) {
        r.error = "the download library could not make a request";
        return r;
    }
    struct Cleanup {
        const Api& a;
        CurlHandle* c;
        ~Cleanup() { a.easy_cleanup(c); }
    } cleanup{a, c};

    char errbuf[kErrorSize] = {};
    Sink sink{&a, c, req.out_fd, req.body_on_error, req.max_bytes};
    const char* const schemes = req.https_only ? "https" : "http,https";
    const WriteCallback writer = write_body;

    // Every option must be taken: a library that refuses one (too old to limit the schemes, say) is not
    // used for the request.
    int refused = 0;
    auto set = [&a, c, &refused](CurlOption opt, auto value) {
        if (a.easy_setopt(c, opt, value) != code_ok && refused == 0) refused = opt;
    };
    set(opt_url, req.url.c_str());
    set(opt_errorbuffer, static_cast<char*>(errbuf));
    set(opt_nosignal, 1L);
    set(opt_noprogress, 1L);
    // Only http and https, also after a redirect.
    set(opt_protocols_str, schemes);
    set(opt_redir_protocols_str, schemes);
    set(opt_followlocation, req.follow_redirects ? 1L : 0L);
    set(opt_maxredirs, long(kMaxRedirects));
    set(opt_useragent, "Mozilla");
    set(opt_connecttimeout, long(req.connect_timeout_s));
    set(opt_timeout, long(req.max_time_s));
    set(opt_filetime, 1L);
    set(opt_nobody, req.head_only ? 1L : 0L);
    set(opt_writefunction, writer);
    set(opt_writedata, static_cast<void*>(&sink));
    if (req.max_bytes > 0) set(opt_maxfilesize_large, curl_off_t(req.max_bytes));
    if (req.if_modified_since >= 0) {
        set(opt_timecondition, kTimeCondIfModSince);
        set(opt_timevalue_large, curl_off_t(req.if_modified_since));
    }
    if (refused != 0) {
        r.error = "the download library " + a.name + " does not take the option " + std::to_string(refused) +
                  " (too old a version?)";
        return r;
    }

    const CurlCode rc = a.easy_perform(c);
    r.library_code = rc;
    a.easy_getinfo(c, info_response_code, &r.http_code);
    curl_off_t filetime = -1;
    if (a.easy_getinfo(c, info_filetime_t, &filetime) == code_ok) r.modified = filetime;
    long unmet = 0;
    a.easy_getinfo(c, info_condition_unmet, &unmet);

    if (rc != code_ok) {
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

WebResult web_request(const WebRequest& req) { return WebLibrary::standard().request(req); }

std::string web_failure_text(const WebResult& r, bool fr) {
    if (r.status == WebStatus::ok || r.status == WebStatus::not_modified) return {};
    switch (r.failure) {
    case WebFailure::none: return {};
    case WebFailure::http_status:
        return (fr ? "le serveur a répondu HTTP " : "the server answered HTTP ") + std::to_string(r.http_code);
    case WebFailure::redirect_loop:
        return fr ? "trop de redirections (une boucle de redirections)" : "too many redirects (a redirect loop)";
    case WebFailure::unreachable: return fr ? "le serveur est injoignable" : "the server cannot be reached";
    case WebFailure::timed_out: return fr ? "pas de réponse complète à temps" : "no complete answer in time";
    case WebFailure::too_large: return fr ? "la réponse dépasse la taille permise" : "the answer is larger than allowed";
    case WebFailure::not_written:
        return fr ? "la réponse n'a pas pu être écrite dans le fichier" : "the answer could not be written to the file";
    case WebFailure::no_library:
        return fr ? "la bibliothèque de téléchargement libcurl n'a pas pu être chargée : installer le paquet Debian "
                    "libcurl4 (ou libcurl3-gnutls)"
                  : "the download library libcurl could not be loaded: install the Debian package libcurl4 (or "
                    "libcurl3-gnutls)";
    case WebFailure::other: break;
    }
    return (fr ? "la requête a échoué : " : "the request failed: ") + r.error;
}
