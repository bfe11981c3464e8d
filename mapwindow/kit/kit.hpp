// The windowing kit: windows with an OpenGL drawing area, callbacks in a fixed order (creation, then
// reshape, then display, with the GL context current), menus with ids and check marks, cursors, the
// busy pump of long work, FreeType text and window screenshots. The map window talks to the kit only
// through this interface: FltkKit (Linux) and Win32Kit (Windows) draw on a display, RecordingKit
// records what was asked for tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapwindow/kit/font.hpp"

namespace kit {

enum class Cursor { Arrow, Wait, FourWay, UpDown };

// Codes of the special keys handed to the system-keyboard callback.
enum SysKey : int {
    F1 = 1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Left = 20, Up, Right, Down, Home, End, PageUp, PageDown, Insert, Delete,
    Shift = 40, Ctrl, Alt, Escape, KpAdd, KpSub, KpMul, KpDiv, Return, Tab, Backspace
};
// The kit code of a key name ("F5", "Left", "Escape", ...); 0 when unknown.
int syskey_code(std::string_view name);

struct WindowInfo {
    int id = 0;
    int x = 0, y = 0;            // outer window position on the screen
    int width = 0, height = 0;   // drawing area (the menu bar is not counted)
};

// Modifier keys held for an event (bits).
enum Modifier : int { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct MouseState {
    int wheel = 0;               // +1 forward, -1 backward for the last wheel event
    int x = 0, y = 0;            // last position, pixels from the top left
};

// Text measures: width = sum of the advances, height = the em size in pixels (points x 96 / 72).
struct TextBox {
    int width = 0;
    int height = 0;
};

// Callbacks, the window id first. States: keys 1 press, 2 release; buttons 0 left, 1 middle, 2 right;
// mouse states 0 pressed, 1 released, 2 wheel. Pixel coordinates from the top left of the drawing area.
struct Callbacks {
    std::function<void(int id, int flag)> window;         // flag 1 created, 0 close request
    std::function<void(int id)> draw;
    std::function<void(int id, int width, int height)> reshape;
    std::function<void(int id, unsigned char key, int state, int x, int y)> keyboard;
    std::function<void(int id, int key, int state, int x, int y)> syskeyboard;
    std::function<void(int id, int state, int button, int x, int y)> mouseclick;
    std::function<void(int id, int x, int y)> mousemove;
    std::function<void(int id, int button, int x, int y)> mousedrag;
};

using MenuHandler = std::function<void(int win, int menu, int entry)>;

// The kit's own menu model; both kits keep check marks here.
struct MenuEntry {
    std::string label;
    int id = 0;
    int check = -1;       // -1 no check mark, 0 unchecked, 1 checked
    bool separator = false;
    int submenu = 0;      // menu number of a sub-menu, 0 for a plain entry
};
struct Menu {
    MenuHandler handler;
    std::vector<MenuEntry> entries;
    bool alive = true;
};

class Kit {
public:
    Callbacks cb;

    virtual ~Kit() = default;

    virtual int screen_width() = 0;
    virtual int screen_height() = 0;

    // A window whose drawing area is width x height pixels at (x, y); returns its id (from 1).
    virtual int create_window(std::string_view title, int x, int y, int width, int height) = 0;
    virtual int create_fullscreen_window(std::string_view title) = 0;
    virtual WindowInfo window_info(int id) = 0;
    virtual void set_title(int id, std::string_view title) = 0;
    virtual std::string title(int id) = 0;
    virtual void destroy_window(int id) = 0;

    virtual void post_redisplay(int id) = 0;
    virtual void swap_buffers(int id) = 0;
    virtual void main_loop() = 0;
    virtual void break_main_loop() = 0;
    // Serves the event queue during long work: paints and close requests go through, input aimed
    // at the kit's windows is dropped.
    virtual void pump_events_busy() = 0;
    virtual bool busy() const = 0;

    virtual void set_cursor(int id, Cursor c) = 0;
    MouseState mouse_state() const { return mouse_; }
    // Kept by the event delivery before each mouse callback.
    void note_mouse(int x, int y) { mouse_.x = x; mouse_.y = y; }
    void note_wheel(int w) { mouse_.wheel = w; }
    // The modifier keys held for the key or mouse event being delivered, as the display reports
    // them (Modifier bits); -1 for an event that carries none (the event script, a test's call).
    // A key's release carries the modifiers held at its press as well, so a chord typed fast
    // (Ctrl let go before the key) still counts as one.
    int event_modifiers() const { return modifiers_; }
    void note_modifiers(int m) { modifiers_ = m; }

    // Menus (numbers from 1).
    int create_menu(MenuHandler handler);
    void add_entry(int menu, std::string_view label, int id, int check = -1);
    void add_separator(int menu);
    // id: the number the menu bar hands on with the sub-menu (0 none).
    void add_submenu(int menu, std::string_view label, int sub, int id = 0);
    virtual void destroy_menu(int menu);
    virtual void attach_menubar(int menu, int win) = 0;
    // The pop-up menu a mouse button opens in a window, kept here for every kit; a destroyed menu or
    // window takes its pop-ups with it.
    virtual void attach_popup(int menu, int win, int button);
    virtual void detach_popup(int win, int button);
    // The live menu the button opens in the window; 0 none.
    int popup_of(int win, int button) const;
    virtual void set_check(int menu, int id, bool on);
    // 1 checked, 0 unchecked, -1 no such entry or no check mark.
    int get_check(int menu, int id) const;
    // A pick of entry id in menu (or one of its sub-menus), as a user's pick arrives.
    void pick_menu_entry(int win, int menu, int id);
    const Menu* menu(int menu) const;
    int menubar_of(int win) const;

    // Text: faces 1.. from load_font (0: none); the size applies to later measures and drawing.
    // Every kit loads and measures its faces on its shelf (fonts_).
    virtual int load_font(std::string_view name);
    void set_font_size(int points) { font_points_ = points; }
    int font_size() const { return font_points_; }
    TextBox text_box(int face, std::string_view text);
    // Draws at the current raster position in the current colour (needs the GL context).
    virtual void draw_text(int face, std::string_view text) = 0;

    // Writes the window's next frame to the file (.png, .jpg, .bmp, .tga by the name's ending).
    virtual void request_screenshot(int id, std::string path) = 0;

protected:
    std::vector<Menu> menus_;
    std::vector<std::pair<int, int>> menubars_;   // window, menu
    std::map<std::pair<int, int>, int> popups_;   // (window, button) -> menu
    // A destroyed window's pop-ups are forgotten (its kit's destroy_window).
    void forget_popups(int win);
    int font_points_ = 16;
    FontShelf fonts_;
    MouseState mouse_;
    int modifiers_ = -1;
    // The kit patches the live menu after a check mark changed.
    virtual void menu_changed(int /*menu*/) {}
};

// The kit on this system's display: FltkKit on Linux, Win32Kit on Windows.
std::unique_ptr<Kit> make_display_kit();

// The kit in use; set by the map window's start (the display kit) or by tests (RecordingKit).
Kit& current();
bool has_current();
void set_current(Kit* k);

}  // namespace kit
