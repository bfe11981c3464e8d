/*
 * Holds what the kits have in common: the pointer to the kit in use, the menu model, the table of
 * pop-up menus and the text measures. A menu's number is its index in the vector plus one, so 0
 * can stand for none, and a destroyed menu keeps its slot so that later numbers do not shift.
 * Callers create a menu, add entries to it, then attach it; check marks are found by entry id
 * through the sub-menus, and a pick ends in the handler of the menu that was named.
 */
#include "mapwindow/kit/kit.hpp"

#include <array>
#include <utility>

namespace kit {

namespace {
// Not owned: whoever calls set_current keeps the kit alive. current() dereferences the pointer
// unchecked, so has_current() has to be true first.
Kit* g_kit = nullptr;

struct KeyName {
    const char* name;
    int code;
};
// The count must equal the number of rows: a smaller one does not compile, a larger one leaves a
// null name for syskey_code to compare with.
constexpr std::array<KeyName, 33> kKeyNames{{
    {"F1", F1}, {"F2", F2}, {"F3", F3}, {"F4", F4}, {"F5", F5}, {"F6", F6}, {"F7", F7}, {"F8", F8},
    {"F9", F9}, {"F10", F10}, {"F11", F11}, {"F12", F12}, {"Left", Left}, {"Up", Up}, {"Right", Right},
    {"Down", Down}, {"Home", Home}, {"End", End}, {"PageUp", PageUp}, {"PageDown", PageDown},
    {"Insert", Insert}, {"Delete", Delete}, {"Shift", Shift}, {"Ctrl", Ctrl}, {"Alt", Alt},
    {"Escape", Escape}, {"KpAdd", KpAdd}, {"KpSub", KpSub}, {"KpMul", KpMul}, {"KpDiv", KpDiv},
    {"Return", Return}, {"Tab", Tab}, {"Backspace", Backspace},
}};
}  // namespace

int syskey_code(std::string_view name) {
    for (const auto& k : kKeyNames)
        if (name == k.name) return k.code;
    return 0;
}

Kit& current() { return *g_kit; }
bool has_current() { return g_kit != nullptr; }
void set_current(Kit* k) { g_kit = k; }

int Kit::create_menu(MenuHandler handler) {
    Menu m;
    m.handler = std::move(handler);
    menus_.push_back(std::move(m));
    return int(menus_.size());
}

void Kit::add_entry(int menu, std::string_view label, int id, int check) {
    if (menu < 1 || menu > int(menus_.size())) return;
    MenuEntry e;
    e.label = std::string(label);
    e.id = id;
    // Folds the argument to the three states of MenuEntry: -5 becomes -1, 0 stays 0, 7 becomes 1.
    e.check = check < 0 ? -1 : (check ? 1 : 0);
    menus_[std::size_t(menu - 1)].entries.push_back(std::move(e));
}

void Kit::add_separator(int menu) {
    if (menu < 1 || menu > int(menus_.size())) return;
    MenuEntry e;
    e.separator = true;
    e.id = 999;
    menus_[std::size_t(menu - 1)].entries.push_back(std::move(e));
}

void Kit::add_submenu(int menu, std::string_view label, int sub, int id) {
    if (menu < 1 || menu > int(menus_.size())) return;
    MenuEntry e;
    e.label = std::string(label);
    e.id = id;
    e.submenu = sub;
    menus_[std::size_t(menu - 1)].entries.push_back(std::move(e));
}

// One menu for a window and button: a second attach replaces the first.
void Kit::attach_popup(int menu, int win, int button) { popups_[{win, button}] = menu; }

void Kit::detach_popup(int win, int button) { popups_.erase({win, button}); }

int Kit::popup_of(int win, int button) const {
    const auto it = popups_.find({win, button});
    // The menu is looked up as well, so a number that names no live menu gives 0.
    return it != popups_.end() && this->menu(it->second) ? it->second : 0;
}

void Kit::forget_popups(int win) {
    std::erase_if(popups_, [win](const auto& p) { return p.first.first == win; });
}

// The slot stays, marked dead and emptied: after menu 2 of 3 is destroyed, menu 3 is still found
// at index 2.
void Kit::destroy_menu(int menu) {
    std::erase_if(popups_, [menu](const auto& p) { return p.second == menu; });
    if (menu < 1 || menu > int(menus_.size())) return;
    menus_[std::size_t(menu - 1)].alive = false;
    menus_[std::size_t(menu - 1)].entries.clear();
}

int Kit::load_font(std::string_view name) { return fonts_.load(name); }

TextBox Kit::text_box(int face, std::string_view text) {
    if (!fonts_.has(face)) return {};
    return TextBox{fonts_.text_width(face, text, font_points_), FontFace::text_height(font_points_)};
}

const Menu* Kit::menu(int menu) const {
    if (menu < 1 || menu > int(menus_.size()) || !menus_[std::size_t(menu - 1)].alive) return nullptr;
    return &menus_[std::size_t(menu - 1)];
}

int Kit::menubar_of(int win) const {
    for (const auto& [w, m] : menubars_)
        if (w == win) return m;
    return 0;
}

void Kit::set_check(int menu, int id, bool on) {
    if (menu < 1 || menu > int(menus_.size())) return;
    bool changed = false;
    for (auto& e : menus_[std::size_t(menu - 1)].entries) {
        if (!e.separator && e.submenu == 0 && e.id == id) {
            e.check = on ? 1 : 0;
            changed = true;
        } else if (e.submenu) {
            set_check(e.submenu, id, on);
        }
    }
    // Reports just the menu that holds the entry itself; a sub-menu reports its own change inside
    // the recursive call.
    if (changed) menu_changed(menu);
}

int Kit::get_check(int menu, int id) const {
    if (menu < 1 || menu > int(menus_.size())) return -1;
    for (const auto& e : menus_[std::size_t(menu - 1)].entries) {
        if (!e.separator && e.submenu == 0 && e.id == id) return e.check;
        if (e.submenu) {
            int c = get_check(e.submenu, id);
            // An answer of -1 from a sub-menu lets the search go on, while a plain entry of this
            // menu ends it even without a check mark.
            if (c >= 0) return c;
        }
    }
    return -1;
}

void Kit::pick_menu_entry(int win, int menu, int id) {
    const Menu* m = this->menu(menu);
    if (!m || !m->handler) return;
    MenuHandler h = m->handler;  // the handler may rebuild the menu
    h(win, menu, id);
}

}  // namespace kit
