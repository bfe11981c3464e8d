// Keys and mouse of the map window: the table of the window's bindings, the kit callbacks that act
// by it, and the rules behind the actions (scrubbing the flight on the barogram and on the map, zoom
// and pan, escape-track and landing-field selection, class switches, the airspace pop-up, the manual
// route, the wind measurement and the reach-area keys).
#pragma once

#include <string_view>
#include <vector>

#include "mapwindow/window_state.hpp"

namespace mw {

// ---- the bindings ---------------------------------------------------------------------------------

// What reaches the window: a letter key (its character, on release), a special key (the kit's code,
// on release), a mouse button's release (0 left, 1 middle, 2 right), a wheel step (+1 forward, -1
// back), a drag with a button held, a move of the mouse.
enum class InputKind { Key, SysKey, Click, Wheel, Drag, Move };
// The Ctrl state a binding asks for: not held, held, or either. Shift is no condition: it changes
// the step of the arrow keys (10 fixes).
enum Modifiers : unsigned { kNoCtrl = 0, kCtrlHeld = 1, kAnyCtrl = 2 };
// Texts a binding needs: any, French only, English only.
enum class Language { Any, French, English };

struct InputEvent {
    int id = 0;        // the window
    int x = 0, y = 0;  // pixels from the top left
};

struct Binding {
    InputKind kind;
    int code;                  // character, special key code, button or wheel direction; -1 any
    unsigned mods;             // kNoCtrl, kCtrlHeld or kAnyCtrl
    std::string_view action;   // short name of what it does
    void (*act)(MapWindow& w, const InputEvent& e);
    Language language = Language::Any;
};

// Every key and mouse binding of the window; an event that matches no entry does nothing. A letter
// key acts on release; special keys act only while the map is shown; mouse bindings only once a
// flight is framed (Move also over the barogram alone).
const std::vector<Binding>& bindings();
// The entry an event matches (kind, code, Ctrl state, language), or none.
const Binding* find_binding(InputKind kind, int code, bool ctrl, bool french);

// ---- kit callbacks --------------------------------------------------------------------------------

void keyboard(MapWindow& w, int id, unsigned char key, int state, int x, int y);
void syskeyboard(MapWindow& w, int id, int key, int state, int x, int y);
void mouseclick(MapWindow& w, int id, int buttonstate, int button, int x, int y);
void mousemove(MapWindow& w, int windowid, int x, int y);
void mousedrag(MapWindow& w, int windowid, int button, int x, int y);

// ---- rules ----------------------------------------------------------------------------------------

// Distance from (x0, y0) to the line through (x1, y1) and (x2, y2); to (x1, y1) when the two coincide.
float dist_segment(float x0, float y0, float x1, float y1, float x2, float y2);

// The glider state at track row n (0 <= n < ntrj): position, altitude, ground, missing height, and
// from the neighbouring rows the symbol's rotation, ground speed and vertical speed (0 on the first
// row and whenever the rows' times do not differ). A row outside the track changes nothing.
void update_baro_data(MapWindow& w, int n);

}  // namespace mw
