// The text layers of the map panel: grid, marker and cursor labels, the landing-field class box, the
// airspace class legend and the wind-measure texts. Each layer is also given as pure rules (what is
// written where, in which colour) so that it can be checked without a display; the draw_ routines set
// their own frame (map metres or map-panel pixels, origin at the bottom left) and put it back.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_colors.hpp"

namespace mw {

void draw_grid_lines();
void draw_grid_labels();
void draw_marker_labels();
void draw_cursor_labels();
void draw_class_box();
void draw_as_legend();
void draw_measure_texts();

// --- frames and text -----------------------------------------------------------------------------
// An orthographic frame pushed on both matrix stacks, and its removal.
void push_ortho(double left, double right, double bottom, double top);
void pop_ortho();
// The map panel's pixels (MapWid x MapTop).
void push_map_pixels();
// Text measure at a size (80 x 10 when the face is missing) and text at a raster position.
kit::TextBox text_size(int face, int size, std::string_view text);
void put_text(int face, int size, float x, float y, std::string_view text, const Rgba& c);

// --- label boxes ---------------------------------------------------------------------------------
// Anchor (map-panel pixels) and colour of the next label.
inline float LabX = 0, LabY = 0;
inline Rgba LabCol{1, 1, 1};

inline constexpr int kLabelFont = 14;   // regular face
// Styles: 0 plain, 1 with a colour swatch, 4 centred box in LabCol, -3 marker box above the anchor.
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
// Where a label of text size w x h goes for the anchor and colour given, in a panel map_wid wide.
LabelLayout label_layout(int style, float lab_x, float lab_y, int w, int h, int map_wid, const Rgba& col);
// The text as it is written: a text whose box would be wider than the panel less 16 pixels is cut
// (at a character boundary) so that the whole box stays inside the panel.
std::string fit_label_text(std::string_view text, int style, int map_wid, const std::function<int(std::string_view)>& width);
// One label at LabX, LabY in LabCol (map-panel pixel frame already set; needs the GL context).
void draw_label(int style, std::string_view text);

// What the label layers write: style, anchor, text and label colour.
struct LabelItem {
    int style = 0;
    float x = 0, y = 0;
    std::string text;
    Rgba color{1, 1, 1};
    friend bool operator==(const LabelItem&, const LabelItem&) = default;
};
// Map-frame metres to map-panel pixels of the current view.
std::array<float, 2> map_to_pixel(float x, float y);
bool pixel_in_panel(float px, float py);

// Labels under the cursor (field name or terrain elevation, zones under the cursor, the airspace
// state of the barogram's fix), each 20 pixels above the one before.
std::vector<LabelItem> cursor_label_items();
// Marker texts, light yellow, 8 pixels below each marker.
std::vector<LabelItem> marker_label_items();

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
// max(1, (30 - w) / 2) with w its width.
std::vector<LegendRow> as_legend_rows(int sel_box_top, int lh);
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
std::optional<MeasureResult> measure_result(const MeasureInput& in);

}  // namespace mw
