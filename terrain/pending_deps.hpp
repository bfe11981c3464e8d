// Stand-ins for foundation services that are not on this branch yet (console, log, messages, dialogs,
// timers, number text). Same names and call shapes as the real ones; the terrain code reaches them
// through `using namespace rg_pending;` and switches to the real headers once they are merged.
// Nothing here blocks or asks: the dialog stand-in always answers "no".
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "shared/app_records.hpp"

namespace rg_pending {

inline void console_line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
inline void console_free(std::string_view text) {
    std::string line(" ");
    line += text;
    console_line(line);
}
inline void log_message_f(std::string_view msg) { console_free(msg); }

inline void error_message_rgd(int32_t& msg_status, std::string_view /*tit*/, std::string& msg, bool /*qli*/) {
    static const char* const tags[] = {"{I}", "{E}", "{W}"};
    const char* tag = (msg_status >= 0 && msg_status <= 2) ? tags[msg_status] : "";
    log_message_f(std::string(tag) + msg);
    if (msg_status == 1) ++cmndta001.nberr;
    if (msg_status == 2) ++cmndta001.nbwarn;
}
inline void error_message_rgd(int32_t level, std::string_view msg) {
    std::string m(msg);
    error_message_rgd(level, "", m, false);
}

inline int tinyfd_messageBox(const char* /*title*/, const char* /*text*/, const char* /*dialog_type*/,
                             const char* /*icon_type*/, int /*default_button*/) {
    return 0;
}

inline float elapsed_time() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point t0 = clock::now();
    return std::chrono::duration<float>(clock::now() - t0).count();
}
inline void to_hms(float secs, std::string& ccc) {
    long s = long(secs);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2ld:%02ld:%02ld", s / 3600, (s % 3600) / 60, s % 60);
    ccc = buf;
}

inline int32_t trunc_int(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}
inline int32_t nint(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.5) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.5) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::lround(x));
}
inline int32_t nint(float x) { return nint(static_cast<double>(x)); }

// First item of a free-format text as an integer / a real; false (v unchanged) when it does not read.
inline std::string_view first_item(std::string_view t) {
    std::size_t b = t.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    std::size_t e = t.find_first_of(" \t,/", b);
    return t.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}
inline bool read_int(std::string_view text, int32_t& v) {
    std::string s(first_item(text));
    if (s.empty()) return false;
    char* end = nullptr;
    long long x = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0' || x < INT32_MIN || x > INT32_MAX) return false;
    v = int32_t(x);
    return true;
}
inline bool read_real8(std::string_view text, double& v) {
    std::string s(first_item(text));
    if (s.empty()) return false;
    for (char& c : s)
        if (c == 'd' || c == 'D') c = 'E';
    char* end = nullptr;
    double x = std::strtod(s.c_str(), &end);
    if (*end != '\0') return false;
    v = x;
    return true;
}

}  // namespace rg_pending
