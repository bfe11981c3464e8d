// The kit-level event script (RANGEGUARD_KIT_SCRIPT=file): one event a line, fed to the map window
// through the same delivery as real events.
//   menu ID              pick of a menu-bar entry
//   key C                a letter key, press and release
//   syskey NAME          a special key (F5, Left, Escape, ...), press and release
//   wheel +1|-1          a wheel step at the last mouse position
//   click B X Y          press and release of button B at pixel (X, Y) from the top left
//   move X Y             the mouse moves to (X, Y)
//   drag B X0 Y0 X1 Y1   press at (X0, Y0), drag to (X1, Y1), release there
//   close                a close request of the window (its close box)
//   screenshot FILE      the next frame written to FILE
//   wait-idle            wait until long work has ended and no repaint is pending
//   wait-file FILE       wait until FILE exists, then take the input the display has sent so far:
//                        a test that drives the window through the X server makes FILE once its
//                        input is sent
//   sleep MS             wait MS milliseconds
// Each event waits until the window is idle (as wait-idle) and 30 ms after the previous one.
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <string>
#include <vector>

namespace kit {

class Kit;

struct ScriptEvent {
    std::string verb;
    std::vector<int> args;
    std::string text;   // key letter, key name or file
    int line = 0;
};

// Parses the script; errors (unknown verbs, missing numbers) are appended to `errors` with their
// line numbers and the line is skipped.
std::vector<ScriptEvent> parse_event_script(const std::string& text, std::vector<std::string>& errors);
bool read_event_script(const std::string& path, std::vector<ScriptEvent>& events, std::vector<std::string>& errors);

// Delivers one input event to the window's callbacks (menu, key, syskey, wheel, click, move, drag,
// close). Screenshot, wait-idle, wait-file and sleep are the caller's business; returns false for
// them.
bool deliver_event(Kit& k, int win, const ScriptEvent& ev);

}  // namespace kit
