// The requests of web.hpp on Windows: Windows' own HTTP client, WinHTTP, so that no download library
// ships with the program. The library is part of the system: WebLibrary is always loaded.
#include "foundation/platform/web.hpp"

#include <chrono>
#include <cwchar>

#include <windows.h>
#include <winhttp.h>

#include "foundation/platform/files.hpp"
#include "foundation/platform/windows_text.hpp"

namespace {

// Carries out one blocking HTTP GET or HEAD and reports the outcome as a WebResult. A request
// passes through fixed stages: split the address, open session, connection and request handles in
// that order, set options, send, read status and headers, then stream the body to the caller's
// descriptor. Any stage may end early through one local helper that fills in the failure, and the
// handle wrappers close whatever was opened by then. Two limits on time work together: WinHTTP's
// own timeouts on single operations, and a deadline checked between body reads.
constexpr DWORD kMaxRedirects = 10;

using Clock = std::chrono::steady_clock;

// Closes a WinHTTP handle at the end of its scope.
struct Handle {
    // Null means nothing to close, so a failed open may be held here too. Locals are destroyed in
    // reverse order, so the request closes before its connection and the connection before its
    // session.
    HINTERNET h = nullptr;
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
};

// Sorts WinHTTP codes into the few kinds a caller can act on; a code not listed, such as a TLS
// error, becomes other and keeps its detail in library_code and the error text.
WebFailure failure_of(DWORD e) {
    switch (e) {
    case ERROR_WINHTTP_TIMEOUT: return WebFailure::timed_out;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR: return WebFailure::unreachable;
    case ERROR_WINHTTP_REDIRECT_FAILED: return WebFailure::redirect_loop;
    default: return WebFailure::other;
    }
}

std::string error_words(DWORD e) {
    wchar_t* msg = nullptr;
    // WinHTTP's messages are in the table of its own DLL, so that module is searched as well as
    // the system. IGNORE_INSERTS leaves placeholders as they are, since no arguments are passed
    // for them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                       FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   GetModuleHandleW(L"winhttp.dll"), e, 0, reinterpret_cast<wchar_t*>(&msg), 0, nullptr);
    std::string s = n > 0 && msg ? narrow(std::wstring(msg, n)) : std::string();
    // With ALLOCATE_BUFFER the system allocates the text and the caller must release it with
    // LocalFree, which is done once the text has been copied into s.
    if (msg) LocalFree(msg);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "WinHTTP error " + std::to_string(e) : s;
}

// Seconds since 1970 (UTC) of a SYSTEMTIME, and back.
int64_t unix_seconds(const SYSTEMTIME& st) {
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft)) return -1;
    // A FILETIME counts 100-nanosecond ticks from 1601 in two 32-bit halves. Subtracting the ticks
    // up to 1970 and dividing by 10000000 gives seconds: 116444736010000000 ticks become 1.
    const int64_t ticks = int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return (ticks - 116444736000000000LL) / 10000000;
}

// The inverse of unix_seconds. The arithmetic is unsigned, so seconds must not be negative; the
// one caller checks this first.
SYSTEMTIME system_time(int64_t seconds) {
    const uint64_t ticks = uint64_t(seconds) * 10000000ULL + 116444736000000000ULL;
    FILETIME ft{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

}  // namespace

struct WebLibrary::Api {
    std::string name;
    // Stays empty here, as there is no loading step that could fail.
    std::string why_not;
};

WebLibrary::WebLibrary(const std::vector<std::string>& names) : api_(std::make_unique<Api>()) {
    // Only the first name is kept, and only to be reported by name(); nothing is loaded from it.
    api_->name = names.empty() ? std::string("winhttp.dll") : names.front();
}

// Defaulted here rather than in a header because unique_ptr can destroy an Api only where the type
// is complete.
WebLibrary::~WebLibrary() = default;

const WebLibrary& WebLibrary::standard() {
    // Built on first use, which C++ makes thread-safe, and never deleted, so the reference stays
    // valid even while other static objects are being destroyed.
    static const WebLibrary* const library = new WebLibrary(standard_names());
    return *library;
}

std::vector<std::string> WebLibrary::standard_names() { return {"winhttp.dll"}; }

bool WebLibrary::loaded() const { return true; }
const std::string& WebLibrary::name() const { return api_->name; }
const std::string& WebLibrary::why_not() const { return api_->why_not; }

WebResult WebLibrary::request(const WebRequest& req) const {
    WebResult r;
    // Writes into the shared r and returns a copy, so fields set earlier, such as http_code,
    // survive a later failure. Code 0 marks a refusal decided here rather than by WinHTTP.
    auto fail = [&r](WebFailure f, DWORD e, std::string text) {
        r.status = WebStatus::failed;
        r.failure = f;
        r.library_code = int(e);
        r.error = std::move(text);
        return r;
    };
    // A steady clock keeps the deadline unaffected by changes of the system time. Without a
    // positive max_time_s the body reads still end after 300 seconds.
    const auto deadline = Clock::now() + std::chrono::seconds(req.max_time_s > 0 ? req.max_time_s : 300);

    std::wstring url = wide(req.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A non-zero length with a null pointer asks WinHttpCrackUrl to point into url instead of
    // copying. The parts are therefore not null-terminated and are valid only while url is
    // unchanged.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (!WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts))
        return fail(WebFailure::other, GetLastError(), "a bad address: " + req.url);
    const bool https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (!https && (req.https_only || parts.nScheme != INTERNET_SCHEME_HTTP))
        return fail(WebFailure::other, 0, "the address's scheme is not allowed: " + req.url);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra info is the query part, split off by the parser; it must be joined to the path
    // again or the server would not receive it.
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    Handle session{WinHttpOpen(L"Mozilla", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session.h) return fail(WebFailure::other, GetLastError(), error_words(GetLastError()));
    const int connect_ms = req.connect_timeout_s > 0 ? req.connect_timeout_s * 1000 : 0;
    const int total_ms = req.max_time_s > 0 ? req.max_time_s * 1000 : 0;
    // The order is resolve, connect, send, receive. Zero means no timeout to WinHTTP, and these
    // values limit single operations, not the whole request.
    WinHttpSetTimeouts(session.h, connect_ms, connect_ms, total_ms, total_ms);
    Handle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
    if (!connection.h) return fail(failure_of(GetLastError()), GetLastError(), error_words(GetLastError()));
    Handle request{WinHttpOpenRequest(connection.h, req.head_only ? L"HEAD" : L"GET", path.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      https ? WINHTTP_FLAG_SECURE : 0)};
    if (!request.h) return fail(failure_of(GetLastError()), GetLastError(), error_words(GetLastError()));
    if (req.follow_redirects) {
        DWORD most = kMaxRedirects;
        WinHttpSetOption(request.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &most, sizeof most);
        // From https never down to http.
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    } else {
        // A 3xx answer then comes back as itself and, being below 400, ends as ok with its body
        // kept.
        DWORD off = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    }
    std::wstring headers;
    if (req.if_modified_since >= 0) {
        const SYSTEMTIME st = system_time(req.if_modified_since);
        // The constant gives a size in bytes, hence the division to get a count of characters.
        wchar_t date[WINHTTP_TIME_FORMAT_BUFSIZE / sizeof(wchar_t)] = {};
        // If the date cannot be formatted, the header is left out and the request becomes an
        // unconditional one.
        if (WinHttpTimeFromSystemTime(&st, date)) headers = std::wstring(L"If-Modified-Since: ") + date;
    }
    // A header length of -1 makes WinHTTP measure the null-terminated string itself. The response
    // is awaited only if sending succeeded.
    if (!WinHttpSendRequest(request.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.h, nullptr)) {
        const DWORD e = GetLastError();
        return fail(failure_of(e), e, error_words(e));
    }
    DWORD code = 0, size = sizeof code;
    WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                        &code, &size, WINHTTP_NO_HEADER_INDEX);
    r.http_code = long(code);
    SYSTEMTIME modified{};
    // size is both input and output, and the previous query changed it, so it is set again before
    // each query.
    size = sizeof modified;
    if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_LAST_MODIFIED | WINHTTP_QUERY_FLAG_SYSTEMTIME,
                            WINHTTP_HEADER_NAME_BY_INDEX, &modified, &size, WINHTTP_NO_HEADER_INDEX))
        r.modified = unix_seconds(modified);
    // A redirect answer left unfollowed is an answer like another, as with libcurl.
    const bool keep_body = code < 400 || req.body_on_error;
    // Neither a HEAD answer nor a 304 carries a body, so there is nothing to read.
    if (!req.head_only && code != 304) {
        if (req.max_bytes > 0) {
            uint64_t length = 0;
            wchar_t text[32] = {};
            size = sizeof text;
            if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                                    WINHTTP_NO_HEADER_INDEX))
                length = std::wcstoull(text, nullptr, 10);
            // An announced length over the limit is refused before any of the body is read. A
            // missing header leaves length at 0, and the count in the loop below takes over.
            if (length > uint64_t(req.max_bytes))
                return fail(WebFailure::too_large, 0, "the answer is larger than " + std::to_string(req.max_bytes) + " bytes");
        }
        int64_t received = 0;
        char buf[65536];
        for (;;) {
            if (Clock::now() > deadline) return fail(WebFailure::timed_out, ERROR_WINHTTP_TIMEOUT, "the request took too long");
            DWORD got = 0;
            if (!WinHttpReadData(request.h, buf, sizeof buf, &got)) {
                const DWORD e = GetLastError();
                return fail(failure_of(e), e, error_words(e));
            }
            // A successful read of zero bytes is how WinHTTP signals the end of the body.
            if (got == 0) break;
            // The body of an unwanted error answer is read to its end but neither counted nor
            // written.
            if (!keep_body) continue;
            // Counting comes before writing, so the block that crosses the limit is not written.
            // Earlier blocks already are: with a limit of 100000, a first block of 65536 bytes
            // reaches the file before a second one causes too_large.
            received += got;
            if (req.max_bytes > 0 && received > req.max_bytes)
                return fail(WebFailure::too_large, 0, "the answer is larger than " + std::to_string(req.max_bytes) + " bytes");
            if (req.out_fd >= 0 && !write_all_descriptor(req.out_fd, buf, got))
                return fail(WebFailure::not_written, 0, "the answer could not be written to the file");
        }
    }
    // An error status stays http_error even when body_on_error had its body written out.
    if (code >= 400) {
        r.status = WebStatus::http_error;
        r.failure = WebFailure::http_status;
        r.error = "the server answered with the HTTP status " + std::to_string(code);
    } else if (code == 304) {
        r.status = WebStatus::not_modified;
        r.failure = WebFailure::none;
    } else {
        r.status = WebStatus::ok;
        r.failure = WebFailure::none;
    }
    return r;
}
