// The kit over the Windows API. Each window is a top-level window of our own class whose client area
// is the OpenGL drawing area (a WGL context on a double-buffered pixel format); the menu bar is a
// native menu outside the client area, pop-up menus open with TrackPopupMenu. Callbacks come in the
// order FltkKit gives them: creation and reshape at the first paint, with the context current.
#include "mapwindow/kit/win32_kit.hpp"

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "foundation/platform/windows_text.hpp"
#include "foundation/text.hpp"
#include "mapwindow/kit/event_script.hpp"
#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/gl_frame.hpp"

namespace kit {

namespace {

constexpr UINT kRepostMessage = WM_APP + 1;   // a redisplay asked for during a paint
constexpr UINT_PTR kScriptTimer = 1;
constexpr UINT kFirstBarCommand = 1;           // menu-bar commands 1.., pop-up commands from 0x4000
// Both ranges stay above 0, which TrackPopupMenu returns when nothing was picked.
constexpr UINT kFirstPopupCommand = 0x4000;
constexpr int kMaxMenuDepth = 16;              // a sub-menu naming its own menu ends there
const wchar_t kClassName[] = L"RangeguardKitWindow";

// Menu labels come from outside files: '&' is no mnemonic.
std::wstring menu_label(std::string_view s) {
    std::string out;
    for (char c : to_display_utf8(s)) {
        // Doubling it makes Windows draw one plain '&': "A&B" is handed on as "A&&B".
        if (c == '&') out += c;
        out += c;
    }
    return wide(out);
}

// The modifier keys held now, as the system tells them for the message being handled.
int modifiers_now() {
    // The high bit of GetKeyState means the key is down; the low bit is the toggle state and is
    // masked away.
    return ((GetKeyState(VK_SHIFT) & 0x8000) ? ModShift : 0) | ((GetKeyState(VK_CONTROL) & 0x8000) ? ModCtrl : 0) |
           ((GetKeyState(VK_MENU) & 0x8000) ? ModAlt : 0);
}

// The modifiers handed with one event, for as long as its callback runs.
class ModifierScope {
public:
    // Remembers the outer event's modifiers, because a callback can pump messages and so have a
    // second event delivered inside the first. If the outer one holds ModCtrl and the inner one
    // nothing, the destructor brings ModCtrl back for the rest of the outer callback.
    ModifierScope(Kit& k, int m) : k_(k), outer_(k.event_modifiers()) { k_.note_modifiers(m); }
    ~ModifierScope() { k_.note_modifiers(outer_); }
    ModifierScope(const ModifierScope&) = delete;
    ModifierScope& operator=(const ModifierScope&) = delete;

private:
    Kit& k_;
    int outer_;
};

// The kit code of a virtual key, or 0 to send the key down the character path in key(). The F keys
// are consecutive on both sides: VK_F5 lies 4 above VK_F1 and gives F1 + 4, which is F5.
int special_key(WPARAM vk) {
    if (vk >= VK_F1 && vk <= VK_F12) return F1 + int(vk - VK_F1);
    switch (vk) {
    case VK_LEFT: return Left;
    case VK_UP: return Up;
    case VK_RIGHT: return Right;
    case VK_DOWN: return Down;
    case VK_HOME: return Home;
    case VK_END: return End;
    case VK_PRIOR: return PageUp;
    case VK_NEXT: return PageDown;
    case VK_INSERT: return Insert;
    case VK_DELETE: return Delete;
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return Shift;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return Ctrl;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return Alt;
    case VK_ESCAPE: return Escape;
    case VK_ADD: return KpAdd;
    case VK_SUBTRACT: return KpSub;
    case VK_MULTIPLY: return KpMul;
    case VK_DIVIDE: return KpDiv;
    case VK_RETURN: return Return;
    case VK_TAB: return Tab;
    case VK_BACK: return Backspace;
    default: return 0;
    }
}

// The character of a key press: with Ctrl held the key's own letter or digit (Ctrl+O gives 'o'),
// else what the keyboard layout makes of it (Latin-1), else the key's letter or digit.
unsigned char key_char(WPARAM vk, LPARAM lp) {
    const bool letter = vk >= 'A' && vk <= 'Z', digit = vk >= '0' && vk <= '9';
    // This comes before ToUnicode, which with Ctrl held would turn a letter into a control
    // character.
    if ((GetKeyState(VK_CONTROL) & 0x8000) && (letter || digit))
        return static_cast<unsigned char>(letter ? vk - 'A' + 'a' : vk);
    BYTE state[256];
    if (GetKeyboardState(state)) {
        wchar_t buf[4] = {};
        // Bits 16 to 23 of lParam hold the scan code. A dead key gives a negative count and a key
        // without a character gives 0, so just a count of 1 is used.
        const int n = ToUnicode(UINT(vk), UINT((lp >> 16) & 0xFF), state, buf, 4, 0);
        // Control characters and DEL are refused, and so is anything that does not fit in one
        // byte: the euro sign, 0x20AC, falls through to the lines below.
        if (n == 1 && buf[0] >= 0x20 && buf[0] < 0x100 && buf[0] != 0x7F) return static_cast<unsigned char>(buf[0]);
    }
    if (letter) return static_cast<unsigned char>(vk - 'A' + 'a');
    if (digit || vk == VK_SPACE) return static_cast<unsigned char>(vk);
    return 0;
}

// The state of one window. The native window keeps a pointer to it in GWLP_USERDATA, so it must
// not move while the window lives; std::map leaves its elements in place when others are added or
// erased.
struct Win {
    Win32Kit::Impl* impl = nullptr;
    int id = 0;
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    HGLRC gl = nullptr;
    DWORD style = 0;
    HMENU bar = nullptr;
    int bar_menu = 0;
    std::vector<std::pair<int, int>> bar_commands;   // command - kFirstBarCommand -> menu, entry
    std::string title;
    bool fullscreen = false;
    bool shown = false;
    int width = 0, height = 0;                       // the drawing area
    std::string screenshot;                          // pending screenshot file
    // True while paint() runs its callbacks; post_redisplay then sets the next flag instead of
    // invalidating the window.
    bool in_paint = false;
    bool redisplay_in_paint = false;
    // Set from the posting of kRepostMessage until it is handled, so that idle() knows a frame is
    // still to come.
    bool repost_pending = false;
    int frames = 0;
    bool created = false;
    bool reshape_pending = true;
    // The button pressed last, handed to mousedrag as the dragging one.
    int pressed_button = 0;
    // Starts far outside the range of 16-bit mouse coordinates, so the first real move is never
    // taken for a repeat.
    POINT last_move{-1000000, -1000000};
    WPARAM last_move_buttons = 0;
    HCURSOR cursor = nullptr;
    // The character found at the press, by virtual key. The release reports the same one, even if
    // Shift was let go in between.
    unsigned char last_char[256] = {};
    unsigned char press_modifiers[256] = {};          // per key, the modifiers held at its press
};

}  // namespace

// The working state behind Win32Kit. window_proc finds the Win of a message and handle() sorts it
// to paint, mouse_button, key or the menu pick; the script functions feed in events by a timer.
// The windows sit in a map by id, and code that runs callbacks looks its window up again by id
// where it still needs it, as paint() does.
struct Win32Kit::Impl {
    Win32Kit* kit = nullptr;
    std::map<int, Win> wins;
    int next_id = 1;
    // The depth of nested busy pumps; above 0 the kit is busy and the script waits.
    int busy = 0;
    bool stop = false;
    bool class_ready = false;
    // Cleared when its window is destroyed, so that wglShareLists is not handed a deleted context.
    HGLRC first_gl = nullptr;   // the contexts share their textures and lists, as FLTK's do
    // Event script.
    std::vector<ScriptEvent> script;
    std::size_t script_pos = 0;
    bool waiting_screenshot = false;
    // Set while a script event is being delivered. A handler that pumps messages can let the timer
    // fire, and this keeps the next step from starting inside the current one.
    bool in_step = false;
    std::chrono::steady_clock::time_point next_step_at{};

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(Win& w, UINT msg, WPARAM wp, LPARAM lp);
    bool ready_class();
    Win* win(int id) {
        auto it = wins.find(id);
        return it == wins.end() ? nullptr : &it->second;
    }
    // Other windows of the same thread, such as a dialog, are not in the map, so the busy pump
    // leaves their input alone.
    bool ours(HWND h) const {
        for (const auto& [id, w] : wins)
            if (w.hwnd == h) return true;
        return false;
    }
    int create(std::string_view title, int x, int y, int width, int height, bool fullscreen);
    void build_menu(int menu, HMENU into, bool bar, std::vector<std::pair<int, int>>& commands, UINT first,
                    int depth);
    void rebuild_bar(Win& w);
    void paint(int id);
    void mouse_button(Win& w, int button, bool down, LPARAM lp);
    void key(Win& w, UINT msg, WPARAM wp, LPARAM lp);
    void show(Win& w);
    void script_tick();
    void schedule_script(std::chrono::steady_clock::duration d);
    bool idle(const Win& w) const;
    void make_current(const Win& w) const {
        if (w.gl) wglMakeCurrent(w.dc, w.gl);
    }
    void mouse_in_client(const Win& w, int& x, int& y) const {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(w.hwnd, &p);
        x = p.x;
        y = p.y;
    }
    // Input aimed at the kit's windows: keys, mouse buttons, moves and the wheel in the drawing area,
    // and a click on the menu bar (the close box and the frame keep working).
    bool is_input_for_us(const MSG& m) const {
        const bool input = (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                           (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                           ((m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN) && m.wParam == HTMENU);
        return input && ours(m.hwnd);
    }
};

bool Win32Kit::Impl::ready_class() {
    if (class_ready) return true;
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_OWNDC gives the window one device context for its whole life, which lets create() keep
    // the result of GetDC with its pixel format. The redraw styles repaint the whole area when the
    // size changes.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Impl::window_proc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(999));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));   // IDI_APPLICATION
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));             // IDC_ARROW
    wc.lpszClassName = kClassName;
    // An already registered class counts as success, since a second kit in the same process meets
    // the class left by the first.
    class_ready = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return class_ready;
}

LRESULT CALLBACK Win32Kit::Impl::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The pointer passed to CreateWindowExW arrives here, before that call returns, so the later
    // messages of the creation already find their Win.
    if (msg == WM_NCCREATE) {
        auto* w = static_cast<Win*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        w->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    }
    auto* w = reinterpret_cast<Win*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // There is no Win before WM_NCCREATE and none after destroy_window has cleared the pointer;
    // such messages get the default handling.
    if (!w || !w->impl) return DefWindowProcW(hwnd, msg, wp, lp);
    return w->impl->handle(*w, msg, wp, lp);
}

LRESULT Win32Kit::Impl::handle(Win& w, UINT msg, WPARAM wp, LPARAM lp) {
    Callbacks& cb = kit->cb;
    const int id = w.id;
    switch (msg) {
    case WM_ERASEBKGND:
        // Claims the background is erased: painting it first would make the window flicker before
        // the GL frame covers it.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // This pair marks the window as painted; without it Windows would send WM_PAINT again and
        // again. It comes before the drawing, so an invalidation made meanwhile, by a resize for
        // instance, still leads to another paint.
        BeginPaint(w.hwnd, &ps);
        EndPaint(w.hwnd, &ps);
        paint(id);
        return 0;
    }
    case kRepostMessage:
        w.repost_pending = false;
        InvalidateRect(w.hwnd, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        // A minimised window reports a size of zero; the last real size is kept, and no reshape
        // follows when the window comes back unchanged.
        if (wp != SIZE_MINIMIZED) {
            const int nw = std::max(1, int(LOWORD(lp))), nh = std::max(1, int(HIWORD(lp)));
            if (nw != w.width || nh != w.height) {
                w.width = nw;
                w.height = nh;
                // The callback is left to the next paint, where the GL context is current.
                w.reshape_pending = true;
                InvalidateRect(w.hwnd, nullptr, FALSE);
            }
        }
        return 0;
    case WM_CLOSE:
        // The close box asks the program; the window stays until the program destroys it.
        if (cb.window) cb.window(id, 0);
        return 0;
    case WM_SETCURSOR:
        // Over the frame and the menu the default handling goes on, which shows the resizing
        // arrows.
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(w.cursor ? w.cursor : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (wp == kScriptTimer) {
            // A Windows timer repeats until killed. It is stopped here and script_tick sets it
            // anew, so each step chooses its own delay.
            KillTimer(w.hwnd, kScriptTimer);
            script_tick();
            return 0;
        }
        break;
    case WM_COMMAND:
        // Both zero means a menu pick; accelerators and child controls set one of them.
        if (HIWORD(wp) == 0 && lp == 0) {
            const UINT cmd = LOWORD(wp);
            // Commands count from kFirstBarCommand: command 3 is at index 2. The list may have
            // shrunk since, hence the range check.
            if (cmd >= kFirstBarCommand && cmd - kFirstBarCommand < w.bar_commands.size()) {
                const auto [menu, entry] = w.bar_commands[cmd - kFirstBarCommand];   // copied: the pick may rebuild the bar
                ModifierScope scope(*kit, modifiers_now());
                kit->pick_menu_entry(id, menu, entry);
            }
            return 0;
        }
        break;
    case WM_LBUTTONDOWN: mouse_button(w, 0, true, lp); return 0;
    case WM_MBUTTONDOWN: mouse_button(w, 1, true, lp); return 0;
    case WM_RBUTTONDOWN: mouse_button(w, 2, true, lp); return 0;
    case WM_LBUTTONUP: mouse_button(w, 0, false, lp); return 0;
    case WM_MBUTTONUP: mouse_button(w, 1, false, lp); return 0;
    case WM_RBUTTONUP: mouse_button(w, 2, false, lp); return 0;
    case WM_MOUSEMOVE: {
        // The cast to short keeps the sign: with the mouse captured, a point 5 pixels left of the
        // area arrives as 0xFFFB and must become -5.
        const int x = short(LOWORD(lp)), y = short(HIWORD(lp));
        const WPARAM buttons = wp & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON);
        // Windows repeats a move when nothing moved (a cursor change, a window above going away).
        if (x == w.last_move.x && y == w.last_move.y && buttons == w.last_move_buttons) return 0;
        w.last_move = POINT{x, y};
        w.last_move_buttons = buttons;
        ModifierScope scope(*kit, modifiers_now());
        kit->note_mouse(x, y);
        if (buttons) {
            if (cb.mousedrag) cb.mousedrag(id, w.pressed_button, x, y);
        } else if (cb.mousemove) {
            cb.mousemove(id, x, y);
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(wp);
        if (delta == 0) return 0;
        // Unlike the other mouse messages, the wheel gives screen coordinates, so they are
        // converted before being noted and handed on.
        POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
        ScreenToClient(w.hwnd, &p);
        ModifierScope scope(*kit, modifiers_now());
        kit->note_mouse(p.x, p.y);
        // Just the direction counts: a delta of 240 is one step forward, the same as 120.
        kit->note_wheel(delta > 0 ? 1 : -1);
        if (cb.mouseclick) cb.mouseclick(id, 2, 0, p.x, p.y);
        return 0;
    }
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
        key(w, msg, wp, lp);
        // Alt+F4 and Alt+Space keep their meaning (close request, window menu); Alt and F10 alone
        // are the program's keys and open no menu.
        if ((msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) && (wp == VK_F4 || wp == VK_SPACE) &&
            (GetKeyState(VK_MENU) & 0x8000))
            break;
        return 0;
    case WM_SYSCHAR:
        if (wp == L' ') break;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(w.hwnd, msg, wp, lp);
}

// A press either opens the pop-up menu bound to the button or becomes a click with the mouse
// captured; a release ends the capture and reports state 1.
void Win32Kit::Impl::mouse_button(Win& w, int button, bool down, LPARAM lp) {
    Callbacks& cb = kit->cb;
    const int id = w.id;
    const int x = short(LOWORD(lp)), y = short(HIWORD(lp));
    ModifierScope scope(*kit, modifiers_now());
    kit->note_mouse(x, y);
    if (!down) {
        // The capture ends with the last button: if left and right are held and right goes up, the
        // left drag still gets its moves outside the window.
        if (GetCapture() == w.hwnd && !(GetKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_MBUTTON) & 0x8000) &&
            !(GetKeyState(VK_RBUTTON) & 0x8000))
            ReleaseCapture();
        if (cb.mouseclick) cb.mouseclick(id, 1, button, x, y);
        return;
    }
    // Mouse presses do not reach the default handling here, so the keyboard focus is taken
    // explicitly.
    SetFocus(w.hwnd);
    w.pressed_button = button;
    if (const int menu = kit->popup_of(id, button)) {
        // The pop-up menu of this button opens where it was pressed; the press is no click.
        std::vector<std::pair<int, int>> commands;
        HMENU pm = CreatePopupMenu();
        // Built afresh at each press, so the check marks are those of the kit's model at that
        // moment and the native pop-up needs no patching later.
        build_menu(menu, pm, false, commands, kFirstPopupCommand, 0);
        POINT p{x, y};
        ClientToScreen(w.hwnd, &p);
        // TPM_RETURNCMD hands the pick back as the result instead of sending WM_COMMAND. The call
        // serves messages until the menu closes; the code after it works with the id and the local
        // list, not with w.
        const int cmd = int(TrackPopupMenu(pm, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, p.x,
                                           p.y, 0, w.hwnd, nullptr));
        // Takes the native sub-menus with it; the pairs in the local list are what the pick still
        // needs.
        DestroyMenu(pm);
        if (cmd >= int(kFirstPopupCommand) && std::size_t(cmd - int(kFirstPopupCommand)) < commands.size()) {
            // The command 0x4002 is the third pair, index 2.
            const auto [m, entry] = commands[std::size_t(cmd - int(kFirstPopupCommand))];
            kit->pick_menu_entry(id, m, entry);
        }
        return;
    }
    // Keeps moves and the release coming while the pointer is outside the window during a drag.
    SetCapture(w.hwnd);
    if (cb.mouseclick) cb.mouseclick(id, 0, button, x, y);
}

void Win32Kit::Impl::key(Win& w, UINT msg, WPARAM wp, LPARAM lp) {
    Callbacks& cb = kit->cb;
    const int id = w.id;
    const auto vk = static_cast<unsigned char>(wp & 0xFF);
    const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    int mods = modifiers_now();
    if (down) w.press_modifiers[vk] = static_cast<unsigned char>(mods);
    else mods |= std::exchange(w.press_modifiers[vk], 0);
    ModifierScope scope(*kit, mods);
    int x = 0, y = 0;
    mouse_in_client(w, x, y);
    const int state = down ? 1 : 2;
    // Keys with a kit code go to syskeyboard and never on to the keyboard callback, so Return and
    // Tab arrive as codes, not characters.
    if (const int sk = special_key(wp)) {
        if (cb.syskeyboard) cb.syskeyboard(id, sk, state, x, y);
        return;
    }
    unsigned char c = 0;
    if (down) {
        c = key_char(wp, lp);
        w.last_char[vk] = c;
    } else {
        c = w.last_char[vk];
    }
    // A key that makes no character, such as a dead key, gives 0 and is not reported.
    if (c && cb.keyboard) cb.keyboard(id, c, state, x, y);
}

// Draws one frame, with creation and reshape first when they are due. A callback may destroy the
// window, so the Win is looked up again after each one and the frame is given up when it is gone.
void Win32Kit::Impl::paint(int id) {
    Win* w = win(id);
    if (!w || !w->gl) return;
    Callbacks& cb = kit->cb;
    // Several windows each have their own context, and the callbacks draw into whichever is
    // current.
    make_current(*w);
    w->in_paint = true;
    if (!w->created) {
        // Set before the callback: if it pumps events and a paint comes in, creation is not
        // announced twice.
        w->created = true;
        if (cb.window) cb.window(id, 1);
        if (!(w = win(id))) return;
    }
    if (w->reshape_pending) {
        // Cleared before the callback, so a size change that happens inside it asks for another
        // reshape.
        w->reshape_pending = false;
        if (cb.reshape) cb.reshape(id, w->width, w->height);
        if (!(w = win(id))) return;
    }
    if (cb.draw) cb.draw(id);
    if (!(w = win(id))) return;
    ++w->frames;
    w->in_paint = false;
    // However often the frame asked for a redisplay, one message is posted. The next frame comes
    // through the queue, not by a nested call.
    if (w->redisplay_in_paint) {
        w->redisplay_in_paint = false;
        w->repost_pending = true;
        PostMessageW(w->hwnd, kRepostMessage, 0, 0);
    }
}

// Fills a native menu from the kit's model, depth first. Sub-menus share one flat list, and the
// position in it makes the command: with first = 1, a menu of two entries followed by one of one
// entry gets commands 1, 2 and 3, each leading back to its own menu number and entry id.
void Win32Kit::Impl::build_menu(int menu, HMENU into, bool bar, std::vector<std::pair<int, int>>& commands,
                                UINT first, int depth) {
    const Menu* m = kit->menu(menu);
    // Levels 0 to 16 are filled; deeper, or for a dead menu number, the native menu stays empty.
    if (!m || depth > kMaxMenuDepth) return;
    bool any = false;
    for (const MenuEntry& e : m->entries) {
        if (e.separator) {
            // As in FLTK: a line between entries of a drop-down, none at its top nor in the bar.
            if (any && !bar) AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        any = true;
        const std::wstring label = menu_label(e.label);
        if (e.submenu) {
            HMENU sub = CreatePopupMenu();
            // Everything below the bar is a drop-down, so separators count again there.
            build_menu(e.submenu, sub, false, commands, first, depth + 1);
            // From here the sub-menu belongs to its parent and is destroyed with it.
            AppendMenuW(into, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), label.c_str());
            continue;
        }
        const UINT cmd = first + UINT(commands.size());
        commands.emplace_back(menu, e.id);
        // An entry without a check mark (-1) looks the same as an unchecked one.
        AppendMenuW(into, MF_STRING | (e.check > 0 ? MF_CHECKED : MF_UNCHECKED), cmd, label.c_str());
    }
}

// Replaces the native bar by a new one made from bar_menu; with bar_menu 0 the window is left
// without a bar.
void Win32Kit::Impl::rebuild_bar(Win& w) {
    HMENU old = w.bar;
    w.bar_commands.clear();
    w.bar = nullptr;
    if (w.bar_menu) {
        w.bar = CreateMenu();
        build_menu(w.bar_menu, w.bar, true, w.bar_commands, kFirstBarCommand, 0);
    }
    // SetMenu does not destroy the bar it replaces. The old one is freed afterwards, when the
    // window no longer uses it.
    SetMenu(w.hwnd, w.bar);
    if (old) DestroyMenu(old);
    DrawMenuBar(w.hwnd);
}

void Win32Kit::Impl::show(Win& w) {
    if (w.shown) return;
    w.shown = true;
    ShowWindow(w.hwnd, SW_SHOW);
    SetForegroundWindow(w.hwnd);
    SetFocus(w.hwnd);
}

// True when the script may take its next step: no busy pump, no step under way, no screenshot
// awaited, at least one frame drawn, and no paint pending as an update region, a noted request or
// a posted message.
bool Win32Kit::Impl::idle(const Win& w) const {
    return busy == 0 && !in_step && !waiting_screenshot && w.frames > 0 && !GetUpdateRect(w.hwnd, nullptr, FALSE) &&
           !w.redisplay_in_paint && !w.repost_pending;
}

void Win32Kit::Impl::schedule_script(std::chrono::steady_clock::duration d) {
    if (wins.empty()) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    // The timer hangs on the window with the lowest id, and setting the same timer id again
    // replaces the pending one. A delay below a millisecond becomes 1.
    SetTimer(wins.begin()->second.hwnd, kScriptTimer, UINT(std::max<long long>(1, ms)), nullptr);
}

// One step of the event script each time the window is idle, as FltkKit's (see there).
void Win32Kit::Impl::script_tick() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kTick = std::chrono::milliseconds(30);
    if (stop || wins.empty() || script_pos >= script.size()) return;
    Win& w = wins.begin()->second;
    const Clock::time_point now = Clock::now();
    // The timer can come before the pause is over; the rest of the time is then waited for.
    if (now < next_step_at) {
        schedule_script(next_step_at - now);
        return;
    }
    if (!idle(w)) {
        schedule_script(kTick);
        return;
    }
    const ScriptEvent& ev = script[script_pos];
    if (ev.verb == "wait-file") {
        std::error_code ec;
        // The position has not moved yet, so the same step looks for the file again every 30 ms,
        // without a time limit.
        if (!std::filesystem::exists(std::filesystem::path(wide(ev.text)), ec)) {
            schedule_script(kTick);
            return;
        }
    }
    // Moved on before the delivery, so the event is not taken a second time whatever its handler
    // does.
    ++script_pos;
    const int id = w.id;
    if (ev.verb == "screenshot") {
        w.screenshot = ev.text;
        // Holds the script until swap_buffers has saved the picture, so the next event cannot
        // change what is shown first.
        waiting_screenshot = true;
        InvalidateRect(w.hwnd, nullptr, FALSE);
    } else if (ev.verb != "sleep" && ev.verb != "wait-idle" && ev.verb != "wait-file") {
        in_step = true;
        deliver_event(*kit, id, ev);
        in_step = false;
    }
    // "sleep" takes its first argument in milliseconds, so 500 waits half a second; the other
    // verbs pause for one tick.
    const auto pause = ev.verb == "sleep" ? Clock::duration(std::chrono::milliseconds(ev.args[0])) : kTick;
    next_step_at = Clock::now() + pause;
    if (script_pos < script.size()) schedule_script(pause);
}

// Makes the hidden native window and its GL context; main_loop shows it later. The id is returned
// even when this fails. Without a context paint() does nothing, and without a native window
// window_info() is empty.
int Win32Kit::Impl::create(std::string_view title, int x, int y, int width, int height, bool fullscreen) {
    ready_class();
    const int id = next_id++;
    Win& w = wins[id];
    w.impl = this;
    w.id = id;
    w.title = to_display_utf8(title);
    w.fullscreen = fullscreen;
    w.width = std::max(1, width);
    w.height = std::max(1, height);
    w.style = fullscreen ? WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS
                         : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // (x, y) is the drawing area's corner, as FLTK places a window; the frame lies around it.
    RECT r{x, y, x + w.width, y + w.height};
    if (!fullscreen) AdjustWindowRectEx(&r, w.style, FALSE, 0);
    const std::wstring wt = wide(w.title);
    CreateWindowExW(0, kClassName, wt.c_str(), w.style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                    nullptr, GetModuleHandleW(nullptr), &w);
    // The handle was stored by window_proc at WM_NCCREATE, which is why the call's result is not
    // used.
    if (!w.hwnd) {
        console_free("Cannot create the window (error " + std::to_string(GetLastError()) + ")");
        return id;
    }
    RECT client{};
    // Windows may give another size than was asked for, so the drawing area is read back.
    GetClientRect(w.hwnd, &client);
    w.width = std::max(1, int(client.right));
    w.height = std::max(1, int(client.bottom));
    w.reshape_pending = true;
    w.dc = GetDC(w.hwnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    // Picks the nearest format the driver offers. A window's pixel format can be set once, and it
    // must be set before the context is made.
    const int format = ChoosePixelFormat(w.dc, &pfd);
    if (format == 0 || !SetPixelFormat(w.dc, format, &pfd) || !(w.gl = wglCreateContext(w.dc))) {
        console_free("Cannot make an OpenGL context for the window (error " + std::to_string(GetLastError()) + ")");
        return id;
    }
    // Done right after creation, because the context that joins must not have display lists of its
    // own yet.
    if (first_gl) wglShareLists(first_gl, w.gl);
    else first_gl = w.gl;
    // Leaves the context current, so GL calls made before the first paint have one to work with.
    wglMakeCurrent(w.dc, w.gl);
    return id;
}

Win32Kit::Win32Kit() : impl_(std::make_unique<Impl>()) { impl_->kit = this; }

Win32Kit::~Win32Kit() {
    // The ids are copied first, since destroy_window erases from the map.
    std::vector<int> ids;
    for (const auto& [id, w] : impl_->wins) ids.push_back(id);
    for (int id : ids) destroy_window(id);
}

int Win32Kit::screen_width() {
    RECT r{};
    // The work area leaves out the task bar; the full screen height or width serves when it cannot
    // be read.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return int(r.right - r.left);
    return GetSystemMetrics(SM_CXSCREEN);
}

int Win32Kit::screen_height() {
    RECT r{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return int(r.bottom - r.top);
    return GetSystemMetrics(SM_CYSCREEN);
}

int Win32Kit::create_window(std::string_view title, int x, int y, int width, int height) {
    return impl_->create(title, x, y, width, height, false);
}

int Win32Kit::create_fullscreen_window(std::string_view title) {
    // The whole screen, not the work area, so the window also covers the task bar.
    return impl_->create(title, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), true);
}

WindowInfo Win32Kit::window_info(int id) {
    Win* w = impl_->win(id);
    if (!w || !w->hwnd) return {};
    // The corner FltkKit reports: the drawing area's, or the menu bar's above it.
    POINT p{0, 0};
    ClientToScreen(w->hwnd, &p);
    if (w->bar) {
        MENUBARINFO mbi{};
        mbi.cbSize = sizeof mbi;
        // The bar lies above the drawing area, so its top becomes the reported y; x, width and
        // height stay those of the drawing area.
        if (GetMenuBarInfo(w->hwnd, LONG(OBJID_MENU), 0, &mbi)) p.y = mbi.rcBar.top;
    }
    return WindowInfo{id, int(p.x), int(p.y), w->width, w->height};
}

void Win32Kit::set_title(int id, std::string_view title) {
    if (Win* w = impl_->win(id)) {
        w->title = to_display_utf8(title);
        if (w->hwnd) SetWindowTextW(w->hwnd, wide(w->title).c_str());
    }
}

std::string Win32Kit::title(int id) {
    Win* w = impl_->win(id);
    return w ? w->title : std::string();
}

// The order matters: the context goes before its device context, the window is cut off from its
// Win before DestroyWindow sends its last messages, and the map entry goes last because w points
// into it.
void Win32Kit::destroy_window(int id) {
    Win* w = impl_->win(id);
    if (!w) return;
    if (w->gl) {
        // The context is made not current before it is deleted.
        if (wglGetCurrentContext() == w->gl) wglMakeCurrent(nullptr, nullptr);
        if (impl_->first_gl == w->gl) impl_->first_gl = nullptr;
        wglDeleteContext(w->gl);
    }
    if (w->hwnd) {
        SetWindowLongPtrW(w->hwnd, GWLP_USERDATA, 0);
        if (w->dc) ReleaseDC(w->hwnd, w->dc);
        // DestroyWindow would destroy an attached menu too; taking it off first lets the bar be
        // freed exactly once below.
        SetMenu(w->hwnd, nullptr);
        DestroyWindow(w->hwnd);
    }
    if (w->bar) DestroyMenu(w->bar);
    impl_->wins.erase(id);
    forget_popups(id);
}

void Win32Kit::post_redisplay(int id) {
    Win* w = impl_->win(id);
    if (!w || !w->hwnd) return;
    // During a paint the request is kept for the end of the frame; otherwise Windows merges
    // repeated invalidations into one WM_PAINT.
    if (w->in_paint) w->redisplay_in_paint = true;
    else InvalidateRect(w->hwnd, nullptr, FALSE);
}

void Win32Kit::swap_buffers(int id) {
    Win* w = impl_->win(id);
    if (!w || !w->shown || !w->gl) return;
    if (!w->screenshot.empty()) {
        // Read before the swap, since the content of the back buffer is undefined afterwards.
        save_back_buffer(w->screenshot, w->width, w->height);
        w->screenshot.clear();
        impl_->waiting_screenshot = false;
    }
    SwapBuffers(w->dc);
}

void Win32Kit::main_loop() {
    impl_->stop = false;
    for (auto& [id, w] : impl_->wins) impl_->show(w);
    if (const char* s = std::getenv("RANGEGUARD_KIT_SCRIPT"); s && *s) {
        std::vector<std::string> errors;
        read_event_script(s, impl_->script, errors);
        for (const auto& e : errors) std::fprintf(stderr, "Event script: %s\n", e.c_str());
        // A script with errors ends the program with status 70 before any of its steps runs.
        if (!errors.empty()) std::exit(70);
        impl_->script_pos = 0;
        if (!impl_->script.empty()) impl_->schedule_script(std::chrono::milliseconds(200));
    }
    // The wait is bounded, as FltkKit's: a stop asked for from a timer ends the loop without an event.
    while (!impl_->stop && !impl_->wins.empty()) {
        // MWMO_INPUTAVAILABLE also wakes for messages that were already seen but not removed,
        // which would otherwise wait for the 250 ms to pass.
        MsgWaitForMultipleObjectsEx(0, nullptr, 250, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG m;
        while (!impl_->stop && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                impl_->stop = true;
                break;
            }
            // TranslateMessage is not called: key_char finds the character at the key press
            // itself.
            DispatchMessageW(&m);
        }
    }
}

void Win32Kit::break_main_loop() { impl_->stop = true; }

// Serves the queue until it is empty and returns without waiting. Paints and close requests run
// their callbacks from inside the caller's work, so the caller must expect its windows to change
// or go away.
void Win32Kit::pump_events_busy() {
    ++impl_->busy;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // The quit message was taken from the queue, so it is put back for main_loop. Leaving
            // the loop at once keeps it from being fetched here again.
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (impl_->is_input_for_us(m)) continue;   // input during long work is dropped
        DispatchMessageW(&m);
    }
    --impl_->busy;
    // A message served above may have changed the current context, or left none when a window was
    // destroyed. The shown windows are taken by rising id, so the last one's context stays
    // current.
    for (auto& [id, w] : impl_->wins)
        if (w.shown) impl_->make_current(w);
}

bool Win32Kit::busy() const { return impl_->busy > 0; }

void Win32Kit::set_cursor(int id, Cursor c) {
    Win* w = impl_->win(id);
    if (!w || !w->hwnd) return;
    const WORD shape = c == Cursor::Wait ? 32514 : c == Cursor::FourWay ? 32646 : c == Cursor::UpDown ? 32645 : 32512;
    w->cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(shape));   // IDC_WAIT, IDC_SIZEALL, IDC_SIZENS, IDC_ARROW
    POINT p{};
    // Windows asks for the shape when the mouse moves; setting it now shows the wait cursor even
    // if the mouse rests. Outside the drawing area the shape is left alone.
    if (GetCursorPos(&p) && WindowFromPoint(p) == w->hwnd) {
        ScreenToClient(w->hwnd, &p);
        if (p.x >= 0 && p.y >= 0 && p.x < w->width && p.y < w->height) SetCursor(w->cursor);
    }
}

void Win32Kit::attach_menubar(int menu, int win) {
    Win* w = impl_->win(win);
    if (!w || !w->hwnd || !this->menu(menu)) return;
    menubars_.emplace_back(win, menu);
    w->bar_menu = menu;
    int gw = w->width, gh = w->height;   // before the bar takes its room
    // Setting the bar shrinks the drawing area and sends WM_SIZE, which overwrites width and
    // height; the sizes copied above are the ones to restore.
    impl_->rebuild_bar(*w);
    if (w->fullscreen) return;   // the bar takes its height from the drawing area
    // The bar lies above the drawing area: the window grows by its height and the drawing area keeps
    // the size asked for, unless the two together would be taller than the screen.
    const int bh = GetSystemMetrics(SM_CYMENU);
    const int sh = screen_height();
    // With a screen height of 1040 and a bar of 20, an area of 1030 would need 1050, so it becomes
    // 1020. An area already taller than the screen keeps its height.
    if (gh <= sh && gh + bh > sh) gh = std::max(1, sh - bh);
    RECT r{0, 0, gw, gh};
    AdjustWindowRectEx(&r, w->style, TRUE, 0);
    SetWindowPos(w->hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A bar wrapped on two lines is taller than AdjustWindowRectEx counts: grow by what is missing.
    RECT c{};
    GetClientRect(w->hwnd, &c);
    // If 600 was asked for and a second bar line leaves 580, the window grows by the missing 20.
    if (int(c.bottom) != gh) {
        RECT wr{};
        GetWindowRect(w->hwnd, &wr);
        SetWindowPos(w->hwnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top + gh - int(c.bottom),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Bars showing this menu are taken off while the model still has it; the base class then forgets
// its pop-ups and marks it dead.
void Win32Kit::destroy_menu(int menu) {
    for (auto& [id, w] : impl_->wins) {
        if (w.bar_menu == menu) {
            w.bar_menu = 0;
            impl_->rebuild_bar(w);
        }
    }
    Kit::destroy_menu(menu);
}

// Patches the check marks in the native bars in place, without a rebuild, so the command numbers
// stay valid. The list index i belongs to command kFirstBarCommand + i.
void Win32Kit::menu_changed(int menu) {
    for (auto& [id, w] : impl_->wins) {
        if (!w.bar) continue;
        for (std::size_t i = 0; i < w.bar_commands.size(); ++i) {
            const auto [m, entry] = w.bar_commands[i];
            if (m != menu) continue;
            const int check = get_check(m, entry);
            // A negative answer means no check mark, so the native entry is left as it is.
            if (check < 0) continue;
            CheckMenuItem(w.bar, kFirstBarCommand + UINT(i), MF_BYCOMMAND | (check > 0 ? MF_CHECKED : MF_UNCHECKED));
        }
        DrawMenuBar(w.hwnd);
    }
}

void Win32Kit::draw_text(int face, std::string_view text) { draw_text_at_raster(fonts_, face, text, font_points_); }

void Win32Kit::request_screenshot(int id, std::string path) {
    Win* w = impl_->win(id);
    if (!w || !w->hwnd) return;
    // The picture is taken at the next swap_buffers; a second request before then replaces the
    // first file name.
    w->screenshot = std::move(path);
    InvalidateRect(w->hwnd, nullptr, FALSE);
}

std::unique_ptr<Kit> make_display_kit() { return std::make_unique<Win32Kit>(); }

}  // namespace kit
