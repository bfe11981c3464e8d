// What the map shows of the reach: the reach area with its boundary and origin, the basic reach
// outline, the glide ratios required to each field, the arrival heights and the height legend.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "mapwindow/map_colors.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

void draw_reach_outline(const MapWindow& w);    // basic reach outline (with the required glide ratios)
void draw_reach_area(const MapWindow& w);       // the reach area of the grid
void draw_ggr_labels(const MapWindow& w);       // required glide ratio labels
void draw_arrival_labels(const MapWindow& w);   // arrival heights over the landing fields
void draw_reach_legend(const MapWindow& w);     // height legend of the reach area

// The basic reach outline from (x, y) at altitude z over the loaded terrain (map frame); empty
// without a terrain.
std::vector<std::array<float, 2>> reach_outline_points(float x, float y, float z);

// The reach area's geometry in the map frame, from the grid at the current step RchGri.
struct ReachRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rgba color;
};
struct ReachSeg {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct ReachCross {
    float x = 0, y = 0;
    Rgba color;
};
struct ReachPicture {
    bool valid = false;                           // a grid with at least one cell
    float dx = 0, dy = 0;                         // half the cell spacing at the current step
    std::vector<ReachRect> grey;                  // unreachable runs (modes 2 and 4)
    std::vector<ReachRect> green;                 // reachable runs (mode 3)
    std::vector<ReachRect> squares;               // reachable cells by arrival height (modes 4 to 6)
    std::array<std::array<float, 2>, 4> frame{};  // the grid's outline
    std::vector<ReachSeg> boundary;               // sides between reached and unreached cells
    Rgba boundary_color;
    std::vector<ReachCross> crosses;              // cell states (debug and pass-by-pass display)
};
// mode: DispReach; computed: ReachDone; debug: the window's debug switch; passes: the pass-by-pass
// display; view: the map window (xmin, xmax, ymin, ymax) for the grey cover.
ReachPicture reach_picture(const MapWindow& w, int mode, bool computed, bool debug, bool passes, int sfty_h,
                           const std::array<float, 4>& view);

// Arrival label text ("%dm", "%dft" in feet) and box colour of an arrival height r (m).
std::string arrival_text(float r, bool feet, float fcv_alt);
Rgba arrival_box_color(float r, int sfty_h);

// The labels of the fields with their pixel anchor (the field's pixel position, truncated).
struct FieldLabel {
    int field = 0;
    int px = 0, py = 0;
    std::string text;
    Rgba box;
};
// Arrival heights over the fields, from apt_rch, N_ArrHei and ArrHei.
std::vector<FieldLabel> arrival_labels(const MapWindow& w);
// Glide ratios from the glider at the cursor to every field.
std::vector<FieldLabel> ggr_labels(const MapWindow& w);

}  // namespace mw
