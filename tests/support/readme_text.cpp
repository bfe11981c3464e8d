/*
 * Reads the README line by line and cuts sections and fenced code blocks out of it. Both scanners
 * flip a flag at each line that starts with three backticks, so fences must come in pairs. The
 * lookups that need a match report a test failure when it is missing.
 */
#include "support/readme_text.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace rg_test {

std::vector<std::string> readme_lines() {
    return lines_of(read_file(std::filesystem::path(RG_SOURCE_DIR) / "README.md"));
}

std::vector<std::string> readme_section(const std::string& heading) {
    std::vector<std::string> section;
    bool in = false, fenced = false;
    for (const std::string& l : readme_lines()) {
        if (l.rfind("```", 0) == 0) fenced = !fenced;
        // Each heading decides anew whether its section is wanted; the heading line itself is not
        // kept.
        if (!fenced && l.rfind("#", 0) == 0) in = l == heading;
        else if (in) section.push_back(l);
    }
    return section;
}

std::vector<std::vector<std::string>> code_blocks(const std::vector<std::string>& lines, const std::string& lang) {
    std::vector<std::vector<std::string>> blocks;
    bool fenced = false, wanted = false;
    for (const std::string& l : lines) {
        if (l.rfind("```", 0) == 0) {
            // At a closing fence fenced is still true, so only an opening one can start a block.
            wanted = !fenced && l == "```" + lang;
            fenced = !fenced;
            if (wanted) blocks.emplace_back();
            continue;
        }
        if (fenced && wanted) blocks.back().push_back(l);
    }
    return blocks;
}

std::string readme_sh_block(const std::string& what) {
    std::vector<std::string> found;
    for (const auto& block : code_blocks(readme_lines(), "sh")) {
        std::string text;
        for (const std::string& l : block) text += l + "\n";
        if (text.find(what) != std::string::npos) found.push_back(text);
    }
    EXPECT_EQ(found.size(), 1u) << "README sh blocks holding " << what;
    return found.size() == 1 ? found[0] : std::string();
}

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    EXPECT_NE(text.find(from), std::string::npos) << from << " in " << text;
    // The search goes on behind the inserted text: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace rg_test
