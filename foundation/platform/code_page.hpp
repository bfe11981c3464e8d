// Code pages: the characters the program gives to bytes of a text that is not UTF-8 (names in files
// written by Windows programs), and the console's code page. POSIX implementation in
// code_page_posix.cpp, Windows in code_page_windows.cpp.
#pragma once

#include <array>

// The characters of the bytes 0x80..0xFF in a text that is not UTF-8 (entry b - 0x80 for byte b):
// on Windows those of the process's ANSI code page (GetACP) when it is a single-byte one, else
// Windows-1252's; on other systems Windows-1252's. A byte the code page gives no character, or a C1
// control character (U+0080..U+009F), has U+FFFD.
const std::array<char32_t, 128>& ansi_code_page_high_half();

// Windows-1252's characters of the bytes 0x80..0xFF, as above.
const std::array<char32_t, 128>& windows_1252_high_half();

// The console shows what the program writes as UTF-8 (Windows: SetConsoleOutputCP(CP_UTF8), for the
// console the program was started from; a terminal on other systems takes UTF-8 already: nothing).
// Called once at start-up.
void console_output_utf8();
