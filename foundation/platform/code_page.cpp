/*
 * Builds the Windows-1252 upper half at compile time, so callers share one constant table that
 * needs no initialisation at run time.
 */
#include "foundation/platform/code_page.hpp"

namespace {

// Windows-1252 at 0x80..0x9F (U+FFFD where the code page has none); 0xA0..0xFF are U+00A0..U+00FF.
constexpr char32_t kWin80[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

constexpr std::array<char32_t, 128> windows_1252_table() {
    std::array<char32_t, 128> t{};
    // Byte 0x85 is i = 5 and takes kWin80[5], U+2026; byte 0xE9 is i = 105 and gives 0x80 + 105 =
    // U+00E9.
    for (int i = 0; i < 128; ++i) t[static_cast<std::size_t>(i)] = i < 32 ? kWin80[i] : char32_t(0x80 + i);
    return t;
}

constexpr std::array<char32_t, 128> kWindows1252 = windows_1252_table();

}  // namespace

const std::array<char32_t, 128>& windows_1252_high_half() { return kWindows1252; }
