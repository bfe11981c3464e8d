/*
 * Turns margins, status codes, classes and flags into colours, line widths and label texts for
 * drawing. The functions keep no state, and an empty optional tells the caller to draw nothing.
 * Most rules are ordered tests in which the first match wins, so reordering them changes the
 * result.
 */
#include "mapwindow/map_colors.hpp"

#include <cmath>
#include <cstdio>

namespace mw {

Rgba track_color(float m, float agl, int sfty_f, int sfty_h) {
    if (m >= -900.0f && m < 0.0f) return {1, 0, 0};
    // Low height overrides the margin colours and the status codes below -900, but not the red of
    // a negative margin above; sfty_f of 0 turns it off.
    if (sfty_f > 0 && agl < float(sfty_f)) return {0.6f, 0.365f, 0.718f};
    if (m >= float(sfty_h) + 100.0f) return {0, 0.8f, 0};
    if (m >= 0.0f) return {0.7f, 0.9f, 0.2f};
    // A status code below -900; a value that is none (not a number, far out of range) is red.
    if (!(m > -1.0e6f)) return {1, 0, 0};
    // The range check above keeps this conversion defined, as NaN fails every comparison.
    // Truncation is toward zero: -997.9 gives -997 and stays red, while -998 turns cyan.
    const int code = int(m);
    if (code == -995) return {0, 0, 1};
    if (code < -997) return {0, 1, 1};
    return {1, 0, 0};
}

Rgba missing_height_color(float m, int sfty_h) {
    if (m > -0.5f) return {1, 1, 0};
    // Fades from yellow to red as the shortfall nears sfty_h: with 200, a margin of -50 gives
    // green 0.75. The test on sfty_h also prevents a division by zero.
    if (sfty_h > 0 && m > -float(sfty_h)) return {1, (float(sfty_h) + m) / float(sfty_h), 0};
    return {1, 0, 0};
}

Rgba field_fill_color(int cls, bool selected) {
    if (!selected) return {0.4f, 0.4f, 0.4f};
    switch (cls) {
        case 1: return {0, 0.5f, 0};
        case 2: return {1, 0.5f, 0};
        case 3: return {1, 0, 0};
        case 4: return {0, 0, 0};
        case 5: return {1, 1, 0.5f, 0.5f};
        default: return {0.5f, 1, 0.5f};
    }
}

LineStyle field_outline(bool highlighted) {
    if (highlighted) return {{1, 0, 1}, 3.5f};
    return {{0, 0, 0}, 1.5f};
}

LineStyle escape_route_style(int code, bool stale, bool selected) {
    // Tested before stale, so a selected route stays magenta even when its results are out of
    // date.
    if (selected) return {{1, 0, 1, 0.6666f}, 6.0f};
    if (stale) return {{0.6f, 0.6f, 0.6f}, 1.0f};
    switch (code) {
        case -1001: return {{0, 1, 0}, 1.0f};
        case -1002: return {{1, 0.5f, 0}, 1.0f};
        default: return {{1, 0, 0}, 1.0f};
    }
}

Rgba zone_color(const Rgba& class_color, bool active, bool under_cursor) {
    if (active) return class_color;
    return {0.4f, 0.4f, 0.4f, under_cursor ? 0.8f : 0.666f};
}

std::optional<float> zone_width(int state, bool class_shown, bool only_penetrated, float pen_width) {
    if (!class_shown) return std::nullopt;
    // A nonzero state gets the wide line even under only_penetrated, but a hidden class has
    // already ruled the zone out.
    if (state != 0) return 3.5f;
    if (only_penetrated) return std::nullopt;
    return pen_width;
}

std::optional<Rgba> reach_cell_color(float z, int sfty_h, int mode) {
    if (mode < 4 || mode > 6 || z <= 0.0f) return std::nullopt;
    if (z < float(sfty_h)) return Rgba{1, 0.5f, 0, 0.5f};
    // With sfty_h 200, a z of 150 is orange and 250 yellow; 300 is green in mode 6 and left blank
    // in modes 4 and 5.
    if (z < float(sfty_h) + 100.0f) return Rgba{1, 1, 0, 0.5f};
    if (mode == 6) return Rgba{0, 1, 0, 0.5f};
    return std::nullopt;
}

std::optional<GrLabel> glide_ratio_label(float dist, float dz, float wind_factor, bool wind, float wgr, bool french) {
    // Testing dz first means the division never sees zero or a negative height.
    if (dz <= 0.0f || dist / dz >= 100.0f) return std::nullopt;
    const float gr0 = dist / dz;
    const float gr = gr0 * wind_factor;
    char buf[64];
    // The wind-corrected ratio comes first, the plain one in brackets, both truncated: dist 10000,
    // dz 300 and factor 0.8 give "GR=26(33)".
    if (wind) std::snprintf(buf, sizeof buf, french ? "F=%d(%d)" : "GR=%d(%d)", int(gr), int(gr0));
    else std::snprintf(buf, sizeof buf, french ? "F=%d" : "GR=%d", int(gr0));
    GrLabel l;
    l.text = buf;
    // The box compares the corrected ratio with wgr within 5 percent: for wgr 30, green below
    // 28.5, orange below 31.5, red from there.
    if (gr < 0.95f * wgr) l.box = {0, 1, 0};
    else if (gr < 1.05f * wgr) l.box = {1, 0.5f, 0};
    else l.box = {1, 0, 0};
    return l;
}

LegendTexts reach_legend_texts(int sfty_h, int sfty_g, bool feet, float fcv_alt) {
    auto one = [&](int v) {
        char buf[48];
        // feet selects only the label, so fcv_alt must match it; the result is truncated, 300 m
        // giving 984 ft.
        std::snprintf(buf, sizeof buf, feet ? "%d ft AGL" : "%d m AGL", int(float(v) * fcv_alt));
        return std::string(buf);
    };
    return {one(sfty_h + 100), one(sfty_h), one(sfty_g)};
}

Rgba profile_route_color(int outcome) {
    if (outcome == 1) return {0, 1, 0};
    if (outcome == 2) return {1, 0.5f, 0};
    return {1, 0, 0};
}

}  // namespace mw
