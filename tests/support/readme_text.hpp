// The README as the tests read it: its sections and the code blocks a user copies from it, so that the
// tests run what it tells users to run, as written.
#pragma once

#include <string>
#include <vector>

namespace rg_test {

// The lines of the README of the source tree.
std::vector<std::string> readme_lines();

// The lines of the README's section whose heading line is `heading` ("### Batch runs"), up to the next
// heading of any level; lines inside code blocks (a shell comment "# ...") are no headings. Empty when
// there is no such section.
std::vector<std::string> readme_section(const std::string& heading);

// The code blocks of `lines` fenced as ```lang, each without its fences.
std::vector<std::vector<std::string>> code_blocks(const std::vector<std::string>& lines, const std::string& lang);

// The one ```sh block of the README that holds `what`, as one text (its lines each ended by a line
// feed); "" and a test failure when not exactly one block holds it.
std::string readme_sh_block(const std::string& what);

// `text` with every `from` replaced by `to`; a test failure when `from` is not in it.
std::string replaced_all(std::string text, const std::string& from, const std::string& to);

}  // namespace rg_test
