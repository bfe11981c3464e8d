// Driving windows through the X server with xdotool, for the tests that need the real input path.
// The test run's virtual X server is shared by the tests that follow each other: a key left down
// there repeats into every later window (a box answers its default button at once, an open menu
// closes, a form saves). So every xdotool call here has its exit status checked, a key is pressed
// in its own call after the focus was given in another (chained, xdotool asks about the window
// after the press and fails before the release when the press closed that window), and
// NothingHeld fails a test that leaves a key or button down.
#pragma once

#include <string>
#include <vector>

namespace rg_test::xdo {

// Why windows cannot be driven here ("" when they can): no DISPLAY, no X server answering, no
// xdotool.
std::string unavailable();

// Runs "xdotool ARGS..." and waits (at most timeout_s). A failure (not started, a time-out, an exit
// status other than 0) fails the current test with the command and what xdotool said; returns
// whether it succeeded.
bool run(const std::vector<std::string>& args, double timeout_s = 10);

// The first viewable window whose name matches the regular expression (extended, case ignored, as
// xdotool's search takes it), waited for up to timeout_s; 0 when none came (the test then fails).
unsigned long find_window(const std::string& name_regex, double timeout_s = 30);

// The input focus to the window, returning once the server has given it.
bool focus(unsigned long window);
// The input focus to the screen's root window: no application window has it.
bool focus_root();

// Keys (xdotool key names, "ctrl+0" chords) pressed and released one after the other, into the
// window that has the focus.
bool key(const std::vector<std::string>& keys);
// Keys pressed down, or let go, in that order (a modifier held over other calls).
bool key_down(const std::vector<std::string>& keys);
bool key_up(const std::vector<std::string>& keys);
// Text typed into the window that has the focus, a pause of delay_ms after each key.
bool type(const std::string& text, int delay_ms = 30);

// The pointer to (x, y) of the window (pixels from its top left), and a click of a button there
// (1 left, 2 middle, 3 right, 4 and 5 the wheel).
bool move_to(unsigned long window, int x, int y);
bool click(unsigned long window, int x, int y, int button = 1);

// The pop-up windows shown now (viewable override-redirect windows: FLTK's open menus), by id.
// These walks over the windows, and find_window's, take a window that goes away meanwhile (a menu
// closing) for one that is not there. These and held_down reach the server through
// connect_x_server (support/x_server.hpp), and fail the test when none answers.
std::vector<unsigned long> popup_windows();
// Waits for an open menu, presses a key that moves it to its neighbour (Left, Right) and waits until
// the menu's windows shown before are gone and new ones are up. A key sent earlier could still reach a window
// the menu is about to close, and be lost.
bool switch_menu(const std::string& key, double timeout_s = 20);

// Sizes the window (its outer size), as a window manager does for the user.
bool resize(unsigned long window, int width, int height);

// Names of the keys and buttons the X server holds down now ("Return", "button 1"; "keycode N" for a
// key without a name).
std::vector<std::string> held_down();
// Lets go of what held_down reported.
void release(const std::vector<std::string>& held);

// For the life of a test: a key or button down at its start (left by an earlier test) or at its
// end fails the test, and is let go so that the tests after it are not disturbed.
class NothingHeld {
public:
    NothingHeld();
    ~NothingHeld();
    NothingHeld(const NothingHeld&) = delete;
    NothingHeld& operator=(const NothingHeld&) = delete;
};

}  // namespace rg_test::xdo
