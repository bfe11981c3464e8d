// Text on its way to the screen (dialogs, console prompts, the window): the program's texts are 8-bit
// bytes, either UTF-8 or Latin-1 (texts read from files written on Windows). Displays want UTF-8.
#pragma once

#include <string>
#include <string_view>

// True when s is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view s);

// to_display_utf8(s): s as UTF-8, from foundation/text.hpp.
#include "foundation/text.hpp"
