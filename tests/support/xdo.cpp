#include "support/xdo.hpp"

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "support/test_support.hpp"
#include "support/x_server.hpp"

// Last: its macros (None, Bool, Status) would clash with the names above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace rg_test::xdo {

namespace {

std::string joined(const std::vector<std::string>& args) {
    std::string s = "xdotool";
    for (const auto& a : args) s += " " + a;
    return s;
}

// The real runner, whatever runner a test installed.
ProcessResult run_xdotool(const std::vector<std::string>& args, double timeout_s, bool capture_out) {
    ProcessRequest req;
    req.argv = {"xdotool"};
    req.argv.insert(req.argv.end(), args.begin(), args.end());
    req.out = capture_out ? ProcessRequest::Stream::capture : ProcessRequest::Stream::discard;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = timeout_s;
    ProcessRunner real;
    return real.run(req);
}

bool succeeded(const std::vector<std::string>& args, const ProcessResult& r) {
    if (r.started && !r.timed_out && r.exit_status == 0) return true;
    ADD_FAILURE() << joined(args) << ": "
                  << (!r.started ? "could not be started: " + r.error
                      : r.timed_out ? std::string("no answer in time")
                                    : "exit status " + std::to_string(r.exit_status))
                  << (r.err.empty() ? "" : "\n" + r.err);
    return false;
}

std::string window_arg(unsigned long window) { return std::to_string(window); }

// Windows come and go while a helper walks the window tree (a menu closes between the listing of the
// root's children and the query of one of them): the error the server answers for a window gone is
// no fault, the query just finds nothing. Any other error is told on the standard error. Without
// this, Xlib's own handler ends the test process at the first such error, and the window program
// the test drives stays on the X server with its menu open.
int tolerate_vanished_windows(Display* dpy, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadMatch || e->error_code == BadDrawable) return 0;
    char text[256] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error while walking the windows: %s (request %d.%d)\n", text, int(e->request_code),
                 int(e->minor_code));
    return 0;
}

// For the life of a walk over the windows of `dpy`: tolerate_vanished_windows handles the errors,
// then the handler before it is back. The errors of the walk all arrive before it ends.
class WindowWalk {
public:
    explicit WindowWalk(Display* dpy) : dpy_(dpy), before_(XSetErrorHandler(tolerate_vanished_windows)) {}
    ~WindowWalk() {
        XSync(dpy_, False);
        XSetErrorHandler(before_);
    }
    WindowWalk(const WindowWalk&) = delete;
    WindowWalk& operator=(const WindowWalk&) = delete;

private:
    Display* dpy_;
    XErrorHandler before_;
};

}  // namespace

std::string unavailable() {
    if (const XServerConnection c = connect_x_server(); !c.display) return c.why_not;
    if (run_xdotool({"version"}, 10, false).exit_status != 0) return "xdotool is not installed";
    return {};
}

bool run(const std::vector<std::string>& args, double timeout_s) {
    return succeeded(args, run_xdotool(args, timeout_s, false));
}

namespace {

// The window's name: its _NET_WM_NAME (UTF-8), else its WM_NAME; "" when it has none (or is gone).
std::string window_name(Display* dpy, Window w) {
    std::string name;
    const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8) name.assign(reinterpret_cast<const char*>(data), n);
        XFree(data);
    }
    if (!name.empty()) return name;
    char* wm_name = nullptr;
    if (XFetchName(dpy, w, &wm_name) && wm_name) {
        name = wm_name;
        XFree(wm_name);
    }
    return name;
}

// The first viewable window below `w` (depth first, in stacking order from the bottom) whose name
// matches `re`; 0 when none does.
Window first_named(Display* dpy, Window w, const std::regex& re) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        if (std::regex_search(window_name(dpy, children[i]), re)) found = children[i];
        else found = first_named(dpy, children[i], re);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

// As "xdotool search --sync --onlyvisible --name", which has no handler for the errors of windows
// gone during its walk: a menu closing then would end it.
unsigned long find_window(const std::string& name_regex, double timeout_s) {
    std::regex re;
    try {
        re = std::regex(name_regex, std::regex::extended | std::regex::icase);
    } catch (const std::regex_error& e) {
        ADD_FAILURE() << "not a regular expression: " << name_regex << " (" << e.what() << ")";
        return 0;
    }
    const XServerConnection c = connect_x_server();
    if (!c.display) {
        ADD_FAILURE() << "no X server to look for a window named " << name_regex << ": " << c.why_not;
        return 0;
    }
    Display* dpy = c.display.get();
    Window found = 0;
    wait_until(
        [&] {
            WindowWalk walk(dpy);
            found = first_named(dpy, DefaultRootWindow(dpy), re);
            return found != 0;
        },
        timeout_s, 0.05);
    if (!found) ADD_FAILURE() << "no viewable window named " << name_regex << " came in " << timeout_s << " s";
    return found;
}

bool focus(unsigned long window) { return run({"windowfocus", "--sync", window_arg(window)}); }

bool focus_root() {
    const XServerConnection c = connect_x_server();
    if (!c.display) {
        ADD_FAILURE() << "no X server to give the focus to its root window: " << c.why_not;
        return false;
    }
    return focus(DefaultRootWindow(c.display.get()));
}

bool key(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    return run(args);
}

bool key_down(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"keydown"};
    args.insert(args.end(), keys.begin(), keys.end());
    return run(args);
}

bool key_up(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"keyup"};
    args.insert(args.end(), keys.begin(), keys.end());
    return run(args);
}

bool type(const std::string& text, int delay_ms) {
    return run({"type", "--delay", std::to_string(delay_ms), text});
}

bool move_to(unsigned long window, int x, int y) {
    return run({"mousemove", "--window", window_arg(window), std::to_string(x), std::to_string(y)});
}

bool click(unsigned long window, int x, int y, int button) {
    return move_to(window, x, y) && run({"click", std::to_string(button)});
}

bool resize(unsigned long window, int width, int height) {
    return run({"windowsize", "--sync", window_arg(window), std::to_string(width), std::to_string(height)});
}

std::vector<unsigned long> popup_windows() {
    std::vector<unsigned long> ids;
    const XServerConnection c = connect_x_server();
    if (!c.display) {
        ADD_FAILURE() << "no X server to list the pop-up windows of: " << c.why_not;
        return ids;
    }
    Display* dpy = c.display.get();
    {
        WindowWalk walk(dpy);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
                    ids.push_back(children[i]);
            }
            if (children) XFree(children);
        }
    }
    return ids;
}

bool switch_menu(const std::string& key_name, double timeout_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    const auto left_s = [&end] { return std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count(); };
    std::vector<unsigned long> before;  // the menu opened by the last input
    if (!wait_until([&before] { return !(before = popup_windows()).empty(); }, left_s())) {
        ADD_FAILURE() << "no menu is open for " << key_name;
        return false;
    }
    if (!key({key_name})) return false;
    const bool moved = wait_until(
        [&before] {
            const std::vector<unsigned long> now = popup_windows();
            bool old_gone = true;
            for (unsigned long id : before)
                for (unsigned long n : now) old_gone = old_gone && n != id;
            return old_gone && !now.empty();
        },
        left_s());
    if (moved) return true;
    ADD_FAILURE() << "the menu did not move on " << key_name << " in " << timeout_s << " s";
    return false;
}

std::vector<std::string> held_down() {
    std::vector<std::string> held;
    const XServerConnection c = connect_x_server();
    if (!c.display) {
        ADD_FAILURE() << "no X server to ask which keys and buttons are down: " << c.why_not;
        return held;
    }
    Display* dpy = c.display.get();
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    for (int code = 0; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        const KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(code), 0, 0);
        const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
        held.push_back(name ? std::string(name) : "keycode " + std::to_string(code));
    }
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    const unsigned int buttons[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
    for (int b = 0; b < 5; ++b)
        if (mask & buttons[b]) held.push_back("button " + std::to_string(b + 1));
    return held;
}

void release(const std::vector<std::string>& held) {
    for (const std::string& h : held) {
        if (h.rfind("keycode ", 0) == 0) continue;  // xdotool names keys by their symbols only
        if (h.rfind("button ", 0) == 0) run_xdotool({"mouseup", h.substr(7)}, 10, false);
        else run_xdotool({"keyup", h}, 10, false);
    }
}

namespace {

std::string listed(const std::vector<std::string>& held) {
    std::string s;
    for (const auto& h : held) s += (s.empty() ? "" : ", ") + h;
    return s;
}

}  // namespace

NothingHeld::NothingHeld() {
    if (const auto held = held_down(); !held.empty()) {
        ADD_FAILURE() << "down on the X server before this test (left by an earlier one): " << listed(held);
        release(held);
    }
}

NothingHeld::~NothingHeld() {
    // The last release may still be on its way to the server.
    std::vector<std::string> held;
    wait_until([&held] { return (held = held_down()).empty(); }, 10);
    if (!held.empty()) {
        ADD_FAILURE() << "this test left down on the X server: " << listed(held);
        release(held);
    }
}

}  // namespace rg_test::xdo
