/*
 * Answers with the fixed Windows-1252 table, whatever the locale says.
 */
#include "foundation/platform/code_page.hpp"

const std::array<char32_t, 128>& ansi_code_page_high_half() { return windows_1252_high_half(); }

void console_output_utf8() {}
