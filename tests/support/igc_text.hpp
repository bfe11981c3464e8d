// Helpers for tests that edit the text of an IGC file: its lines, its B records' times.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace rg_test {

// The lines of an IGC text, without their line ends (CR LF or LF).
inline std::vector<std::string> igc_lines(const std::string& igc) {
    std::vector<std::string> out = lines_of(igc);
    for (std::string& l : out)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return out;
}

// The lines joined into an IGC text, each ended by CR LF.
inline std::string igc_text(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

inline bool is_fix(const std::string& l) { return !l.empty() && l[0] == 'B'; }

// The time of a B record, in seconds of the day.
inline int b_time(const std::string& l) {
    return std::stoi(l.substr(1, 2)) * 3600 + std::stoi(l.substr(3, 2)) * 60 + std::stoi(l.substr(5, 2));
}

// A time of day as a B record writes it (HHMMSS), taken within the day.
inline std::string hhmmss(int t) {
    t = (t % 86400 + 86400) % 86400;
    char b[16];
    std::snprintf(b, sizeof b, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    return b;
}

// The B record with the time t (seconds, taken within the day).
inline std::string with_time(std::string l, int t) { return l.replace(1, 6, hhmmss(t)); }

}  // namespace rg_test
