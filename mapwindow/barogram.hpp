// The barogram panel: the glider's state at the cursor, the altitude lines with their labels, the
// curves of the flight coloured by the check, the time labels and the cursor; the panel's drawing.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "mapwindow/drawing.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

// Lines of the glider-state panel, top to bottom (captions and values; an empty value draws nothing).
struct StateRow {
    int y = 0;
    std::string caption, value;
    bool dark_red = false;
};
std::vector<StateRow> baro_state_rows(const MapWindow& w);

// Altitude lines: every 1000 display units up to zmax; labels on every line, every second one in feet.
struct AltLine {
    float z_metres = 0;      // where the line lies
    std::string label;       // empty when the line carries none
};
std::vector<AltLine> baro_alt_lines(float zmax_m, float fcv_alt, bool feet, const std::string& unit);

// The largest font size from 16 down to 1 at which text_width(size) is below max_width (1 when none).
int fitting_font_size(int max_width, const std::function<int(int size)>& text_width);

// The result line laid out in the barogram's width (`width(size, text)` the width of a text at a
// font size): whole on one line at the largest size from 16 down to kResultLineMinSize points that
// fits; else at kResultLineMinSize points, broken at blanks into lines that fit, in order (a word wider
// than the width alone broken between characters). Nothing is left out.
inline constexpr int kResultLineMinSize = 10;
struct ResultLines {
    int size = 16;
    std::vector<std::string> lines;
};
ResultLines result_line_layout(const std::string& text, int max_width,
                               const std::function<int(int size, const std::string& text)>& width);

// The barogram's curves in the barogram frame (time, altitude): the terrain filled from 0, the
// altitude coloured by the check, the missing-height curve, the airspace ticks (all three grey when
// stale).
std::vector<Stroke> baro_strokes(const MapWindow& w, bool stale, int sfty_f, int sfty_h);
// Time labels under the barogram: the first fix, then every time line more than 300 s before the
// last fix, as hours:minutes:seconds of the whole second.
struct TimeLabel {
    float t = 0;
    std::string text;
};
std::vector<TimeLabel> baro_time_labels(const MapWindow& w);

// The cursor in the barogram frame: its vertical line at the whole second of TPla from z0 to z1
// (whole metres), and the triangle on the time axis.
struct BaroCursor {
    float t = 0, z0 = 0, z1 = 0;
    std::array<std::array<float, 2>, 3> tri{};
};
BaroCursor baro_cursor(const MapWindow& w);

// Height in pixels of the barogram panel: baroheight beside the map, the window's height alone.
int baro_panel_height(const MapWindow& w);

// Where the panel's texts go, in pixels from its bottom left (W x H pixels; `box` the size of a text at
// a font size): the result line's lines from the top down (result_line_layout), the last in the plot's
// top margin where a line that fits sits, the others above the plot, whose frame grows upwards to
// leave them room (frame_top, the altitude at the panel's top edge; the view's ywBmax for one line;
// the plot keeps at least half the panel), and the altitude labels at 12 points, right-aligned 4
// pixels left of the axis and centred on their lines in that frame.
struct PlacedText {
    std::string text;
    int size = 12;
    int x = 0, y = 0, width = 0, height = 0;
};
struct BaroTextPlaces {
    float frame_top = 0;
    std::vector<PlacedText> result;
    std::vector<PlacedText> labels;
};
BaroTextPlaces baro_text_places(const MapWindow& w, int W, int H,
                                const std::function<kit::TextBox(int size, const std::string& text)>& box);

// The part of the panel that changes only with the rows, the settings and the panel's window (W x H
// pixels): the grid, the curves, the terrain and the altitude labels, in the frame and places `places`.
void draw_baro_fixed(const MapWindow& w, int W, int H, const BaroTextPlaces& places);
// The barogram panel, in the viewport set by the frame: the grid, the altitude by the check, the
// missing height, the airspace ticks, the terrain, the altitude labels, the cursor, the result line,
// the glider state at the cursor and the time labels.
void draw_baro(const MapWindow& w);

}  // namespace mw
