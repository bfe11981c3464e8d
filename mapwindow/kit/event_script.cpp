/*
 * Turns script text into checked events and plays the input ones through the kit's callbacks.
 * Parsing fixes the number and form of each verb's arguments, and delivery relies on that,
 * indexing them without tests of its own. Delivery also updates the kit's noted mouse position,
 * wheel step and modifiers, so handlers that ask the kit find the scripted state. Pacing, waiting
 * and screenshots stay with the caller.
 */
#include "mapwindow/kit/event_script.hpp"

#include <sstream>

#include "foundation/file_read.hpp"
#include "mapwindow/kit/kit.hpp"

namespace kit {

namespace {
// Each word must be an integer to its last character: "+1" passes, "12x" fails because stoi stops
// at 2 of 3 characters. On failure out may keep the numbers read so far.
bool read_ints(std::istringstream& is, std::vector<int>& out, int n) {
    for (int i = 0; i < n; ++i) {
        std::string w;
        if (!(is >> w)) return false;
        try {
            std::size_t pos = 0;
            int v = std::stoi(w, &pos);
            if (pos != w.size()) return false;
            out.push_back(v);
        } catch (...) {
            // stoi throws for a word without digits and for a value outside int.
            return false;
        }
    }
    return true;
}
}  // namespace

std::vector<ScriptEvent> parse_event_script(const std::string& text, std::vector<std::string>& errors) {
    std::vector<ScriptEvent> out;
    std::istringstream all(text);
    std::string line;
    int n = 0;
    while (std::getline(all, line)) {
        // Blank and comment lines count too, so the reported number is the line's place in the
        // file.
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#') continue;
        std::istringstream is(line.substr(b));
        ScriptEvent ev;
        ev.line = n;
        is >> ev.verb;
        bool ok = true;
        // Words beyond the expected ones are ignored: "click 0 10 20 5" gives 0, 10, 20.
        if (ev.verb == "menu") ok = read_ints(is, ev.args, 1);
        else if (ev.verb == "key") ok = bool(is >> ev.text) && ev.text.size() == 1;
        else if (ev.verb == "syskey") ok = bool(is >> ev.text) && syskey_code(ev.text) != 0;
        else if (ev.verb == "wheel") ok = read_ints(is, ev.args, 1) && (ev.args[0] == 1 || ev.args[0] == -1);
        else if (ev.verb == "click") ok = read_ints(is, ev.args, 3);
        else if (ev.verb == "move") ok = read_ints(is, ev.args, 2);
        else if (ev.verb == "drag") ok = read_ints(is, ev.args, 5);
        else if (ev.verb == "sleep") ok = read_ints(is, ev.args, 1);
        else if (ev.verb == "screenshot") {
            // The rest of the line is the name, so it may contain spaces; trailing ones are kept.
            std::getline(is >> std::ws, ev.text);
            ok = !ev.text.empty();
        } else if (ev.verb == "wait-file") {
            std::getline(is >> std::ws, ev.text);
            ok = !ev.text.empty();
        } else if (ev.verb != "close" && ev.verb != "wait-idle") ok = false;
        if (ok) out.push_back(std::move(ev));
        else errors.push_back("line " + std::to_string(n) + ": " + line);
    }
    return out;
}

// True means only that the file was read; bad lines show up in errors alone. On false, events is
// left as it was.
bool read_event_script(const std::string& path, std::vector<ScriptEvent>& events, std::vector<std::string>& errors) {
    std::string text, why;
    if (read_regular_file(path, text, kMaxTextFileBytes, why) != 0) {
        errors.push_back("cannot open " + path + ": " + why);
        return false;
    }
    events = parse_event_script(text, errors);
    return true;
}

bool deliver_event(Kit& k, int win, const ScriptEvent& ev) {
    const Callbacks& cb = k.cb;
    MouseState ms = k.mouse_state();
    // A script's event says nothing about the modifier keys.
    struct NoModifiers {
        Kit& k;
        int outer;
        // Runs on every way out, so an event delivered inside another's callback gives the outer
        // one its modifiers back.
        ~NoModifiers() { k.note_modifiers(outer); }
    } no_modifiers{k, k.event_modifiers()};
    // Must follow the guard, which would otherwise save -1 as the outer state.
    k.note_modifiers(-1);
    const auto& a = ev.args;
    if (ev.verb == "menu") {
        k.pick_menu_entry(win, k.menubar_of(win), a[0]);
    } else if (ev.verb == "key") {
        auto c = static_cast<unsigned char>(ev.text[0]);
        if (cb.keyboard) cb.keyboard(win, c, 1, ms.x, ms.y);
        if (cb.keyboard) cb.keyboard(win, c, 2, ms.x, ms.y);
    } else if (ev.verb == "syskey") {
        int code = syskey_code(ev.text);
        if (cb.syskeyboard) cb.syskeyboard(win, code, 1, ms.x, ms.y);
        if (cb.syskeyboard) cb.syskeyboard(win, code, 2, ms.x, ms.y);
    } else if (ev.verb == "wheel") {
        // The callback's arguments carry no direction, so the step has to be noted first.
        k.note_wheel(a[0]);
        if (cb.mouseclick) cb.mouseclick(win, 2, 0, ms.x, ms.y);
    } else if (ev.verb == "click") {
        k.note_mouse(a[1], a[2]);
        if (cb.mouseclick) cb.mouseclick(win, 0, a[0], a[1], a[2]);
        if (cb.mouseclick) cb.mouseclick(win, 1, a[0], a[1], a[2]);
    } else if (ev.verb == "move") {
        k.note_mouse(a[0], a[1]);
        if (cb.mousemove) cb.mousemove(win, a[0], a[1]);
    } else if (ev.verb == "drag") {
        k.note_mouse(a[3], a[4]);
        if (cb.mouseclick) cb.mouseclick(win, 0, a[0], a[1], a[2]);
        // "drag 0 100 50 200 150" presses at (100, 50), drags through (150, 100) to (200, 150) and
        // releases there.
        if (cb.mousedrag) cb.mousedrag(win, a[0], (a[1] + a[3]) / 2, (a[2] + a[4]) / 2);
        if (cb.mousedrag) cb.mousedrag(win, a[0], a[3], a[4]);
        if (cb.mouseclick) cb.mouseclick(win, 1, a[0], a[3], a[4]);
    } else if (ev.verb == "close") {
        if (cb.window) cb.window(win, 0);
    } else {
        return false;
    }
    return true;
}

}  // namespace kit
