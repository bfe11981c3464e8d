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

// The length of src cut at n bytes, moved back to the start of a UTF-8 character that the cut would
// split (names are held in UTF-8; a cut inside a character would leave a broken byte behind).
inline std::size_t utf8_cut_length(std::string_view src, std::size_t n) {
    if (src.size() <= n) return src.size();
    auto cont = [&](std::size_t i) { return (static_cast<unsigned char>(src[i]) & 0xC0) == 0x80; };
    if (!cont(n)) return n;
    // Back over the continuation bytes before the cut to their lead byte, when it announces a
    // character reaching past the cut.
    std::size_t k = n;
    while (k > 0 && n - k < 3 && cont(k - 1)) --k;
    if (k == 0) return n;
    const unsigned char lead = static_cast<unsigned char>(src[k - 1]);
    const std::size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    const std::size_t start = k - 1;
    return len > n - start ? start : n;
}

// dst = src cut at n bytes (never inside a UTF-8 character), without trailing blanks.
inline void set_text(std::string& dst, std::string_view src, std::size_t n) {
    dst.assign(trim_trailing_blanks(src.substr(0, utf8_cut_length(src, n))));
}
