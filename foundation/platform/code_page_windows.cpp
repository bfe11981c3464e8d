#include "foundation/platform/code_page.hpp"

#include <windows.h>

namespace {

// The ANSI code page's characters, or Windows-1252's when it is none of one byte a character (UTF-8,
// the double-byte code pages of East Asia), or is Windows-1252 itself.
std::array<char32_t, 128> ansi_table() {
    const UINT cp = GetACP();
    CPINFO info{};
    if (cp == 1252 || !GetCPInfo(cp, &info) || info.MaxCharSize != 1) return windows_1252_high_half();
    std::array<char32_t, 128> t{};
    for (int i = 0; i < 128; ++i) {
        const char byte = static_cast<char>(0x80 + i);
        wchar_t wide = 0;
        const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1);
        const char32_t c = n == 1 ? char32_t(wide) : char32_t(0xFFFD);
        t[static_cast<std::size_t>(i)] = (c >= 0x80 && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
    }
    return t;
}

}  // namespace

const std::array<char32_t, 128>& ansi_code_page_high_half() {
    static const std::array<char32_t, 128> table = ansi_table();
    return table;
}

void console_output_utf8() { SetConsoleOutputCP(CP_UTF8); }
