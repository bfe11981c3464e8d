// The text layers of the map panel: marker and cursor labels, the grid labels, the landing-field
// class box, the airspace class legend and the wind-measure texts. Each layer is also given as pure
// rules (what is written where, in which colour) so that it can be checked without a display; the
// draw_ routines set their own frame (map-panel pixels, origin at the bottom left) and put it back.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapwindow/map_colors.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

void draw_marker_labels(const MapWindow& w);
void draw_cursor_labels(const MapWindow& w);
void draw_class_box(const MapWindow& w);
void draw_as_legend(const MapWindow& w);
void draw_measure_texts(const MapWindow& w);

// --- label boxes ---------------------------------------------------------------------------------
inline constexpr int kLabelFont = 14;   // regular face
// Styles: 0 plain, 1 with a colour swatch, 4 centred box in the label colour, -3 marker box above
// the anchor.
struct LabelRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const LabelRect&, const LabelRect&) = default;
};
struct LabelLayout {
    LabelRect box;
    Rgba box_color;
    bool swatch = false;              // style 1: a 5-pixel line in the label colour
    float swatch_x0 = 0, swatch_x1 = 0, swatch_y = 0;
    float text_x = 0, text_y = 0;     // raster position of the black text
};
// Where a label of text size w x h goes for the anchor (LabX, LabY) and colour (LabCol) given, in a
// panel map_wid wide.
LabelLayout label_layout(int style, float lab_x, float lab_y, int w, int h, int map_wid, const Rgba& col);
// The text as it is written: a text whose box would be wider than the panel less 16 pixels is cut
// (at a character boundary) so that the whole box stays inside the panel.
std::string fit_label_text(std::string_view text, int style, int map_wid, const std::function<int(std::string_view)>& width);

// What the label layers write: style, anchor (LabX, LabY in map-panel pixels), text and label
// colour (LabCol).
struct LabelItem {
    int style = 0;
    float x = 0, y = 0;
    std::string text;
    Rgba color{1, 1, 1};
    friend bool operator==(const LabelItem&, const LabelItem&) = default;
};
// One label (map-panel pixel frame already set; needs the GL context).
void draw_label(const MapWindow& w, const LabelItem& item);

// Labels under the cursor (field name or terrain elevation, zones under the cursor, the airspace
// state of the barogram's fix), each 20 pixels above the one before.
std::vector<LabelItem> cursor_label_items(const MapWindow& w);
// Marker texts, light yellow, 8 pixels below each marker.
std::vector<LabelItem> marker_label_items(const MapWindow& w);

// --- left-edge boxes -----------------------------------------------------------------------------
// Width of the landing-field class box and of the airspace legend below it, in pixels.
inline constexpr float kLeftBoxesWidth = 30.0f;
inline constexpr int kLegendClasses = 13;
struct LegendRow {
    int cls = 0;
    LabelRect outline;       // in the class colour, stippled when the class pen is
    bool stippled = false;
    Rgba outline_color;
    LabelRect fill;          // light green when the class is shown, red when hidden
    Rgba fill_color;
    std::string name;
    int font_size = 16;      // bold face
    float text_y = 0;
};
// Rows of the legend for the top of the boxes and the row pitch lh; the name's left edge is
// max(1, (30 - w) / 2) with w its width. With `width` (a name's width at a bold font size) a name
// wider than its button takes the largest size at which it fits inside it.
std::vector<LegendRow> as_legend_rows(const MapWindow& w, int sel_box_top, int lh,
                                      const std::function<int(int size, std::string_view name)>& width = {});
// Background of the legend (beige).
LabelRect as_legend_background(int sel_box_top, int lh);

// --- wind measure --------------------------------------------------------------------------------
struct MeasureInput {
    float t = 0, t0 = 0;            // time of the barogram's fix and of the measure start (s)
    float dx = 0, dy = 0, dz = 0;   // drift (map metres) and altitude gain (m)
    float v = 0, v0 = 0;            // speeds now and at the start (km/h)
};
struct MeasureResult {
    float dt = 0, vzc = 0, dist = 0, wind = 0, dir = 0;
    std::array<std::string, 3> lines;   // the three labels, in display units
    std::string console;                // raw values
};
// Measured from the earlier fix to the later one (a cursor before the start gives the same result
// as the start before the cursor). Nothing when the times differ by 0.01 s or less.
std::optional<MeasureResult> measure_result(const DisplayUnits& u, const MeasureInput& in);
// The running measurement from its start fix to the glider mark; nothing when none runs or when
// the two fixes' times do not differ.
std::optional<MeasureResult> window_measure(const MapWindow& w);
// The three texts beside the mouse, from 20 pixels above it downward, one box height and a gap
// apart (text_height: the label font's height), so that no box covers the one above.
std::vector<LabelItem> measure_label_items(const MapWindow& w, const MeasureResult& r, int text_height);

}  // namespace mw
