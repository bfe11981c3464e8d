/*
 * Works out where the window opens, how its panels divide it, and the labels and factors of the
 * display units. window_placement depends on its arguments alone, while the other functions write
 * into the window state they are given. The panel sizes derive from the window size and DisplayMap
 * already held in the layout, so those must be current before wnd_dim runs.
 */
#include "mapwindow/layout.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/view.hpp"

namespace mw {

WindowPlacement window_placement(int wsx, int wsy, int wpx, int wpy, int sw, int sh) {
    WindowPlacement p;
    if (wsx < 0) {
        p.fullscreen = true;
        p.width = sw;
        p.height = sh;
        return p;
    }
    // Only a width of exactly 0 asks for the default, since negative widths returned above: a 1920
    // screen gives 960, a 1600 screen gives 912.
    p.width = wsx == 0 ? std::max(sw / 2, 912) : wsx;
    p.height = wsy < 1 ? std::max(sh / 2, 720) : wsy;
    if (wpx < -99999) {
        // Halves of the differences taken as unsigned: a window larger than the screen lands far
        // away and is brought back to 0 below.
        p.x = int(unsigned(sw - p.width) / 2u);
        // With sh 600 and height 720, the difference -120 becomes 4294967176 unsigned; its half,
        // 2147483588, still fits an int and exceeds the 10000 limit.
        p.y = int(unsigned(sh - p.height) / 2u);
    } else {
        p.x = wpx;
        p.y = wpy;
    }
    if (std::abs(p.x) > 10000) p.x = 0;
    if (std::abs(p.y) > 10000) p.y = 0;
    // A position saved on another screen: bring the window back where it can be seen.
    if (p.x >= sw || p.x + p.width <= 0) p.x = 0;
    // Only a window wholly outside is moved; one that still overlaps the screen by a single pixel
    // keeps its position.
    if (p.y >= sh || p.y + p.height <= 0) p.y = 0;
    return p;
}

void wnd_dim(MapWindow& w) {
    Layout& L = w.layout;
    // Fallback text sizes, so the layout gets usable values even without a current kit or loaded
    // fonts.
    int tw = 80, th = 10, legend_h = 10;
    if (kit::has_current()) {
        kit::Kit& k = kit::current();
        k.set_font_size(12);
        if (L.Font) {
            const kit::TextBox b = k.text_box(L.Font, "UTC: 00:00:00");
            tw = b.width;
            th = b.height;
        }
        if (L.Font_C) {
            k.set_font_size(16);
            legend_h = k.text_box(L.Font_C, "A").height;
            k.set_font_size(12);
        }
    }
    L.labelheight = th;
    L.RColWid = 0;
    L.MapWid = L.windowInfo.width;
    L.xbaromin = tw + 15;
    L.xbaromax = L.windowInfo.width - L.xbaromin;
    L.WinTop = L.windowInfo.height;
    // A fifth of the window height, held between 150 and 225, plus one label height: 1000 gives
    // 200, 600 gives 150.
    L.baroheight = L.labelheight + std::min(225, std::max(150, L.WinTop / 5));
    // The band is taken off the map only when both panels show; otherwise MapTop is the full
    // height.
    L.MapTop = L.DisplayMap == 3 ? L.WinTop - L.baroheight : L.WinTop;
    L.AS_HTyp = legend_h + 10;
    if (w.settings.DBG)
        console_free("wnd_dim box " + std::to_string(tw) + " x " + std::to_string(th) + " MapWid " +
                     std::to_string(L.MapWid) + " WinTop " + std::to_string(L.WinTop) + " baroheight " +
                     std::to_string(L.baroheight) + " MapTop " + std::to_string(L.MapTop));
}

void set_panels(MapWindow& w, int display_map) {
    w.layout.DisplayMap = display_map;
    set_dismap(display_map);
    // Must follow the DisplayMap assignment, because MapTop depends on it.
    wnd_dim(w);
    set_ortho(w);
}

void DefineUnits(DisplayUnits& u) {
    // Factors start from m, km, km/h and m/s, so 1000 m becomes 3280.84 ft; the two knot factors
    // differ because their base units do.
    if (u.NUnitAlt == 0) { u.CUnitAlt = "m"; u.FCvAlt = 1.0f; }
    else if (u.NUnitAlt == 1) { u.CUnitAlt = "ft"; u.FCvAlt = 3.28084f; }
    if (u.NUnitDis == 0) { u.CUnitDis = "km"; u.FCvDis = 1.0f; }
    else if (u.NUnitDis == 1) { u.CUnitDis = "NM"; u.FCvDis = 0.5399568f; }
    if (u.NUnitV == 0) { u.CUnitV = "km/h"; u.FCvV = 1.0f; }
    else if (u.NUnitV == 1) { u.CUnitV = "kt"; u.FCvV = 0.5399568f; }
    if (u.NUnitV_Z == 0) { u.CUnitV_Z = "m/s"; u.FCvV_Z = 1.0f; }
    else if (u.NUnitV_Z == 1) { u.CUnitV_Z = "kt"; u.FCvV_Z = 1.943844f; }
}

void take_units(MapWindow& w) {
    DisplayUnits& u = w.units;
    set_units_c(w.settings.NUnit, u.NUnitAlt, u.NUnitDis, u.NUnitV, u.NUnitV_Z);
    // Reads the unit codes in u, so it has to come after the settings' unit system is applied.
    DefineUnits(u);
}

}  // namespace mw
