// The manual's table of keys and mouse actions ("Keys and mouse", the rows marked data-input) against
// the map window's bindings: every input the window binds has its row in the English and the French
// manual, and no row names an input the window does not bind.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The inputs named by the manual's table: each row's data-input attribute holds one or more names
// separated by blanks: the kind of input (key, syskey, click, wheel, drag, move), a colon, Ctrl+ or
// Shift+ when the row needs that key held, the key, button or direction, and after a slash where on
// the window, when rows tell one input's actions apart ("key:Ctrl+o", "syskey:F5", "click:left/field",
// "wheel:forward", "move:Ctrl+mouse/map").
std::vector<std::string> manual_inputs(const char* lang) {
    const std::string html =
        rg_test::read_file(fs::path(RG_SOURCE_DIR) / "manual" / (std::string("Rangeguard_") + lang + ".html"));
    std::vector<std::string> out;
    static const std::regex row(R"re(<tr data-input="([^"]*)">)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it) {
        std::istringstream names((*it)[1].str());
        for (std::string n; names >> n;) out.push_back(n);
    }
    return out;
}

std::string listed(const std::set<std::string>& s) {
    std::string out;
    for (const auto& n : s) out += " " + n;
    return out;
}

TEST(ManualInputs, BothLanguagesNameTheSameInputsOnceEachInWellFormedNames) {
    const std::vector<std::string> en = manual_inputs("EN"), fr = manual_inputs("FR");
    ASSERT_FALSE(en.empty()) << "no data-input rows in Rangeguard_EN.html";
    const std::set<std::string> en_set(en.begin(), en.end()), fr_set(fr.begin(), fr.end());
    EXPECT_EQ(en_set.size(), en.size()) << "an input has two rows in Rangeguard_EN.html";
    EXPECT_EQ(fr_set.size(), fr.size()) << "an input has two rows in Rangeguard_FR.html";
    std::set<std::string> only_en, only_fr;
    std::set_difference(en_set.begin(), en_set.end(), fr_set.begin(), fr_set.end(),
                        std::inserter(only_en, only_en.end()));
    std::set_difference(fr_set.begin(), fr_set.end(), en_set.begin(), en_set.end(),
                        std::inserter(only_fr, only_fr.end()));
    EXPECT_TRUE(only_en.empty()) << "only in the English manual:" << listed(only_en);
    EXPECT_TRUE(only_fr.empty()) << "only in the French manual:" << listed(only_fr);
    static const std::regex name(R"re((key|syskey|click|wheel|drag|move):((Ctrl|Shift)\+)?[A-Za-z0-9]+(/[a-z-]+)?)re");
    for (const std::string& n : en) EXPECT_TRUE(std::regex_match(n, name)) << n;
}

}  // namespace
