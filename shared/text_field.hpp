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

// The length in bytes of the first n characters of src. Names are held in UTF-8 while the fields were
// measured in characters of one byte each, so a field of n characters keeps n UTF-8 characters (an
// accented letter converted from Latin-1 takes two bytes and must not push the last letters out); a
// byte that does not start a whole UTF-8 character counts as one character.
inline std::size_t utf8_cut_length(std::string_view src, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < src.size(); ++k) {
        const unsigned char lead = static_cast<unsigned char>(src[i]);
        const std::size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
        bool whole = len > 1 && i + len <= src.size();
        for (std::size_t c = 1; whole && c < len; ++c) whole = (static_cast<unsigned char>(src[i + c]) & 0xC0) == 0x80;
        i += whole ? len : 1;
    }
    return i;
}

// dst = the first n characters of src (never a part of a UTF-8 character), without trailing blanks.
inline void set_text(std::string& dst, std::string_view src, std::size_t n) {
    dst.assign(trim_trailing_blanks(src.substr(0, utf8_cut_length(src, n))));
}
