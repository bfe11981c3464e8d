// Colour rules of the map layers, the barogram and the reach display: pure functions of the values
// they depend on, so that every layer (and its tests) agrees on one rule.
#pragma once

#include <optional>
#include <string>

namespace mw {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Track and barogram colour of a fix from its margin or status m (track column 5), its height above
// the ground (column 3 minus column 4) and the settings SftyF (low-height threshold) and SftyH.
Rgba track_color(float m, float agl, int sfty_f, int sfty_h);

// Colour of the missing-height curve at a fix of margin m.
Rgba missing_height_color(float m, int sfty_h);

// Fill of a landing-field symbol: by class when selected, grey otherwise.
Rgba field_fill_color(int cls, bool selected);
// Outline of a landing-field symbol: magenta and 3.5 wide for the highlighted field, else black 1.5.
struct LineStyle {
    Rgba color;
    float width = 1;
    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};
LineStyle field_outline(bool highlighted);

// Escape route from its header code (-1000, -1001, -1002); a selected route is magenta and 6 wide
// (drawn over the others), stale results (settings changed) grey.
LineStyle escape_route_style(int code, bool stale, bool selected);

// Airspace outline colour: the class colour when the zone is active, translucent grey otherwise.
// Zones under the cursor use a more opaque grey.
Rgba zone_color(const Rgba& class_color, bool active, bool under_cursor);
// Width of a zone's outline, or nothing when the zone is not drawn.
std::optional<float> zone_width(int state, bool class_shown, bool only_penetrated, float pen_width);

// Reach cell square of a reachable cell (z > 0) for display modes 4..6; nothing for an unreachable
// cell, for a mode that draws no squares, or for a comfortable cell outside mode 6.
std::optional<Rgba> reach_cell_color(float z, int sfty_h, int mode);

// Glide-ratio label: text and box colour; nothing when the field lies higher than the glider or the
// ratio is 100 or more. f is the wind factor (1 without wind).
struct GrLabel {
    std::string text;
    Rgba box;
};
std::optional<GrLabel> glide_ratio_label(float dist, float dz, float wind_factor, bool wind, float wgr, bool french);

// Texts of the reach height legend, top to bottom: SftyH + 100, SftyH and SftyG in the altitude unit.
struct LegendTexts {
    std::string top, middle, bottom;
};
LegendTexts reach_legend_texts(int sfty_h, int sfty_g, bool feet, float fcv_alt);

// Profile route colour by outcome: 1 reachable green, 2 marginal orange, otherwise red.
Rgba profile_route_color(int outcome);

}  // namespace mw
