// The manual's table of keys and mouse actions ("Keys and mouse", the rows marked data-input) against
// the map window's table of bindings (mapwindow/input.hpp, which the handlers act by): every input the
// window binds has its row in the English and the French manual, and no row names an input the window
// does not bind.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/input.hpp"
#include "mapwindow/kit/kit.hpp"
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

// A manual name as the window's binding table has it: the kind of input, its code (the character, the
// special key's code, the button 0 left 1 middle 2 right, the wheel step +1 or -1, -1 for any move)
// and whether Ctrl is held. Shift is no condition of a binding; where on the window is the action's.
struct Input {
    mw::InputKind kind = mw::InputKind::Key;
    int code = 0;
    bool ctrl = false;
    bool ok = false;
};

Input parse_input(const std::string& name) {
    Input in;
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return in;
    const std::string kind = name.substr(0, colon);
    std::string rest = name.substr(colon + 1);
    rest = rest.substr(0, rest.find('/'));
    for (const char* mod : {"Ctrl+", "Shift+"})
        if (rest.rfind(mod, 0) == 0) {
            in.ctrl = in.ctrl || std::string(mod) == "Ctrl+";
            rest = rest.substr(std::string(mod).size());
        }
    const auto button = [](const std::string& b) {
        return b == "left" ? 0 : b == "middle" ? 1 : b == "right" ? 2 : -2;
    };
    using K = mw::InputKind;
    if (kind == "key" && rest.size() == 1) {
        in = {K::Key, static_cast<unsigned char>(rest[0]), in.ctrl, true};
    } else if (kind == "syskey" && kit::syskey_code(rest) != 0) {
        in = {K::SysKey, kit::syskey_code(rest), in.ctrl, true};
    } else if (kind == "click" && button(rest) >= 0) {
        in = {K::Click, button(rest), in.ctrl, true};
    } else if (kind == "drag" && button(rest) >= 0) {
        in = {K::Drag, button(rest), in.ctrl, true};
    } else if (kind == "wheel" && (rest == "forward" || rest == "back")) {
        in = {K::Wheel, rest == "forward" ? 1 : -1, in.ctrl, true};
    } else if (kind == "move" && rest == "mouse") {
        in = {K::Move, -1, in.ctrl, true};
    }
    return in;
}

// The binding takes that input: same kind, its code (or any), and a Ctrl state it accepts.
bool takes(const mw::Binding& b, const Input& in) {
    if (b.kind != in.kind || (b.code != in.code && b.code != -1)) return false;
    return b.mods == mw::kAnyCtrl || (b.mods == mw::kCtrlHeld) == in.ctrl;
}

std::string describe(const mw::Binding& b) {
    static const char* kinds[] = {"key", "special key", "click", "wheel", "drag", "move"};
    std::string code = b.kind == mw::InputKind::Key ? std::string(1, char(b.code)) : std::to_string(b.code);
    return std::string(kinds[int(b.kind)]) + " " + (b.mods == mw::kCtrlHeld ? "Ctrl+" : "") + code + " (" +
           std::string(b.action) + ")";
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

TEST(ManualInputs, EveryBindingOfTheWindowHasItsRowAndEveryRowABinding) {
    const std::vector<mw::Binding>& table = mw::bindings();
    ASSERT_FALSE(table.empty());
    for (const char* lang : {"EN", "FR"}) {
        std::vector<Input> rows;
        for (const std::string& n : manual_inputs(lang)) {
            const Input in = parse_input(n);
            EXPECT_TRUE(in.ok) << lang << ": " << n << " names no input the window can receive";
            if (!in.ok) continue;
            rows.push_back(in);
            const bool bound =
                std::any_of(table.begin(), table.end(), [&](const mw::Binding& b) { return takes(b, in); });
            EXPECT_TRUE(bound) << lang << ": the manual names " << n << ", which the window does not bind";
        }
        for (const mw::Binding& b : table) {
            // A binding that asks for Ctrl held, or not held, needs a row with that state.
            const bool told = std::any_of(rows.begin(), rows.end(), [&](const Input& in) {
                return in.kind == b.kind && in.code == b.code &&
                       (b.mods == mw::kAnyCtrl || (b.mods == mw::kCtrlHeld) == in.ctrl);
            });
            EXPECT_TRUE(told) << lang << ": the window binds " << describe(b) << " and the manual has no row for it";
        }
    }
}

}  // namespace
