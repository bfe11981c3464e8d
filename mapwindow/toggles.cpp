/*
 * Flips the display switches held in the window state. Each toggle computes the new value and
 * passes it to shown, which sets the menu mark and asks for the redraw; four of them also copy the
 * value into the shared settings. A separate function reads the window's position.
 */
#include "mapwindow/toggles.hpp"

#include <string>

#include "foundation/text.hpp"
#include "mapwindow/lifecycle.hpp"
#include "mapwindow/menu_marks.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/window_hooks.hpp"

namespace mw {

namespace {

int flipped(int v) { return v == 0 ? 1 : 0; }

// The switch shown in its Display entry's mark, and the window redrawn.
void shown(const MapWindow& w, int entry, int value) {
    menu_check(w, entry, value != 0);
    redisplay(w);
}

}  // namespace

void toggle_ShoCIR(MapWindow& w) {
    Switches& s = w.switches;
    s.ShoCIR = flipped(s.ShoCIR);
    shown(w, kTask, s.ShoCIR);
}

void toggle_ShoDeg(MapWindow& w) {
    Switches& s = w.switches;
    s.ShoDeg = set_show_paths(flipped(s.ShoDeg));
    shown(w, kShoDeg, s.ShoDeg);
}

void toggle_ShoAS(MapWindow& w) {
    Switches& s = w.switches;
    int v = flipped(s.ShoAS);
    // The switch is stored after the read, because load_airspace may itself change ShoAS and its
    // mark. Before a computation nothing is read and the switch simply goes on.
    if (v == 1 && !w.store.AS_Loaded && w.run.Computed) {
        load_airspace(w);
        if (!w.store.AS_Loaded) v = 0;
    }
    s.ShoAS = v;
    set_as_show(s.ShoAS);
    shown(w, kAirspace, s.ShoAS);
}

void toggle_ShoAct(MapWindow& w) {
    Switches& s = w.switches;
    s.AS_ShoAct = flipped(s.AS_ShoAct);
    set_as_show_act(s.AS_ShoAct);
    shown(w, kAirspaceAct, s.AS_ShoAct);
}

void toggle_DrawGrid(MapWindow& w) {
    Switches& s = w.switches;
    s.DrawGrid = flipped(s.DrawGrid);
    shown(w, kGrid, s.DrawGrid);
    set_drawgrid(s.DrawGrid);
}

void toggle_ShoGGR(MapWindow& w) {
    Switches& s = w.switches;
    s.ShoGGR = flipped(s.ShoGGR);
    shown(w, kGlideRatio, s.ShoGGR);
}

// On both failure paths x and y keep the caller's values, so the caller has to set them
// beforehand.
void get_window_pos(const MapWindow& w, int& x, int& y) {
    const int win = w.layout.ThisWin;
    console_free("handle " + std::to_string(win));
    console_line("");
    if (!kit::has_current() || !win) {
        console_free("GetWindowRect: " + std::to_string(-1L));
        return;
    }
    const kit::WindowInfo wi = kit::current().window_info(win);
    if (wi.id != win) {
        console_free("GetWindowRect: " + std::to_string(-1L));
        return;
    }
    x = wi.x;
    y = wi.y;
    console_free("get_window_pos " + std::to_string(x) + " " + std::to_string(y));
}

}  // namespace mw
