// The barogram panel's rules: the glider's state at a track row, the texts of the state panel, the
// altitude lines with their labels, and the font size of the summary line.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "mapwindow/display_store.hpp"
#include "mapwindow/map_layers.hpp"

namespace mw {

// Glider state at the barogram cursor.
inline float TPla = 0, XPla = 0, YPla = 0, ZPla = 0, GPla = 0, MPla = 0, HdgPla = 0;
inline float VPla = 0, VPla_mps = 0, VzPla = 0;
inline int xbaro = 0;

// The glider state at track row n (0 <= n < ntrj): position, altitude, ground, missing height, and
// from the neighbouring rows the symbol's rotation, ground speed and vertical speed (0 on the
// first row and whenever the rows' times do not differ). A row outside the track changes nothing.
void update_baro_data(int n);

// Lines of the glider-state panel, top to bottom (captions and values; an empty value draws nothing).
struct StateRow {
    int y = 0;
    std::string caption, value;
    bool dark_red = false;
};
std::vector<StateRow> baro_state_rows();

// Altitude lines: every 1000 display units up to zmax; labels on every line, every second one in feet.
struct AltLine {
    float z_metres = 0;      // where the line lies
    std::string label;       // empty when the line carries none
};
std::vector<AltLine> baro_alt_lines(float zmax_m, float fcv_alt, bool feet, const std::string& unit);

// The largest font size from 16 down to 1 at which text_width(size) is below max_width (1 when none).
int fitting_font_size(int max_width, const std::function<int(int size)>& text_width);

// The barogram's curves in the barogram frame (time, altitude): the terrain filled from 0, the
// altitude coloured by the check (grey when stale), the missing-height curve, the airspace ticks.
std::vector<Stroke> baro_strokes(bool stale, int sfty_f, int sfty_h);
// Time labels under the barogram: the first fix, then every time line more than 300 s before the
// last fix, as hours:minutes:seconds of the whole second.
struct TimeLabel {
    float t = 0;
    std::string text;
};
std::vector<TimeLabel> baro_time_labels();

// The cursor in the barogram frame: its vertical line at the whole second of TPla from z0 to z1
// (whole metres), and the triangle on the time axis.
struct BaroCursor {
    float t = 0, z0 = 0, z1 = 0;
    std::array<std::array<float, 2>, 3> tri{};
};
BaroCursor baro_cursor();

// Height in pixels of the barogram panel: baroheight beside the map, the window's height alone.
int baro_panel_height();

// The part of the panel that changes only with the rows, the settings and the panel's window (W x H
// pixels): the grid, the curves, the terrain and the altitude labels.
void draw_baro_fixed(int W, int H);
// The barogram panel, in the viewport set by the frame: the grid, the altitude by the check, the
// missing height, the airspace ticks, the terrain, the altitude labels, the cursor, the result line,
// the glider state at the cursor and the time labels.
void draw_baro();

}  // namespace mw
