// The latitude/longitude grid's rules: the step for a span, the first line and the number of further
// lines, and the labels' degree-minute-second texts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mw {

// Step in degrees for a span of s degrees; scale multiplies every threshold (the cosine of the
// middle latitude for longitudes, 1 for latitudes).
double grid_step(double span, double scale = 1.0);

struct GridLines {
    double first = 0;   // the first line at or above the lower bound
    int further = 0;    // lines after the first one up to the upper bound
};
GridLines grid_lines(double lower, double upper, double step);

// "45°30'N", "000°15'W", "45°30'15\"N" with the degree sign in Latin-1 (0xB0).
std::string d2dms(double value, bool latitude);

}  // namespace mw

#include <array>
#include <vector>

#include "mapwindow/window_state.hpp"

namespace mw {

// The grid of the current view (xwMmin.., resol), the terrain's extent (mapx, mapy) and the
// projection in use: line values, lines in the map frame and label anchors in map-panel pixels.
struct GridGeometry {
    bool ok = false;                              // false without a projection or a view
    double latmin = 0, latmax = 0, lonmin = 0, lonmax = 0;
    double Lat0 = 0, Dlat = 0, Lon0 = 0, Dlon = 0;
    int NbLat = 0, NbLon = 0;                     // lines in each direction
    std::vector<std::vector<std::array<float, 2>>> lat_lines, lon_lines;   // 26 points each
    std::vector<std::array<float, 2>> ip_Lat, ip_Lon;                       // -1000 when not crossing
    bool clip = false;                            // the view reaches beyond the terrain
    float clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;             // terrain in panel pixels
};
inline constexpr int kGridMaxLines = 200;         // lines per direction at most
GridGeometry grid_geometry(const MapWindow& w);

struct GridLabel {
    float x = 0, y = 0;   // raster position in map-panel pixels
    std::string text;
    bool latitude = true;
};
// The labels whose place lies in the panel; text_height is the label font's height and text_width
// a label's width (none: taken as 0). A latitude label beside the class box or the airspace legend
// (on the left edge) starts right of them; a longitude label ends inside the panel's right edge, and
// one that would meet the scale bar's box goes above it.
std::vector<GridLabel> grid_label_items(const MapWindow& w, const GridGeometry& g, int text_height,
                                        const std::function<int(std::string_view)>& text_width = {});

// The grid lines in the map frame, clipped to the terrain when the view reaches beyond it.
void draw_grid_lines(const MapWindow& w);
// The grid labels, in the map panel's pixels.
void draw_grid_labels(const MapWindow& w);

}  // namespace mw
