// Text members of the records are std::string holding the text without its trailing blanks.
// Where a field has a fixed length that is observable (names of 36 characters, header lines of 80, ...),
// assignments go through set_text, which cuts the text at that length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text without trailing blanks (spaces only; the records are blank-padded).
inline std::string_view trim_trailing_blanks(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// dst = src cut at n bytes, without trailing blanks.
inline void set_text(std::string& dst, std::string_view src, std::size_t n) {
    dst.assign(trim_trailing_blanks(src.substr(0, n)));
}
