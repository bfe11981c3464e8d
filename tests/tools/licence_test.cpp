// The licence: LICENSE holds the notice "version 2 or any later version" and, after it, the whole text
// of the GNU GPL version 2 (as Debian ships it), and the README names both.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The text with each run of blanks and line breaks made one blank: the same words, however wrapped.
std::string words(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

const char* const kLaterVersion = "either version 2 of the License, or (at your option) any later version.";

}  // namespace

TEST(Licence, NoticeAndTheWholeTextOfVersionTwo) {
    const std::string licence = rg_test::read_file(fs::path(RG_SOURCE_DIR) / "LICENSE");
    const std::size_t text = licence.find("                    GNU GENERAL PUBLIC LICENSE\n");
    ASSERT_NE(text, std::string::npos) << "no licence text in LICENSE";
    EXPECT_NE(words(licence.substr(0, text)).find(kLaterVersion), std::string::npos) << licence.substr(0, text);
    const std::string readme = rg_test::read_file(fs::path(RG_SOURCE_DIR) / "README.md");
    EXPECT_NE(words(readme).find(kLaterVersion), std::string::npos);
    EXPECT_NE(readme.find("[`LICENSE`](LICENSE)"), std::string::npos);
    const fs::path debian = "/usr/share/common-licenses/GPL-2";
    if (!fs::exists(debian)) GTEST_SKIP() << debian << " is absent (Debian package base-files): the text is not compared";
    EXPECT_EQ(licence.substr(text), rg_test::read_file(debian));
}
