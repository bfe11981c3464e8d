/*
 * Works out which parallels and meridians cross the current view, draws them as curves and writes
 * their degree texts along the left and bottom edges. grid_geometry is the core: it projects the
 * view's borders back to latitude and longitude, picks steps with grid_step and grid_lines, then
 * projects sampled points of each line into the map frame. The two draw routines each call it
 * afresh and keep nothing between calls, so lines and labels agree as long as the view does not
 * change between them. Lines are drawn in map coordinates, labels in panel pixels, and
 * grid_label_items recovers a label's value from its index.
 */
#include "mapwindow/map_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <GL/gl.h>

#include "foundation/utm.hpp"
#include "mapwindow/drawing.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/view.hpp"

namespace mw {

// The comparisons are strict, so a span equal to a threshold takes the coarser step. A span of 3
// degrees gives 0.5 at scale 1 because 3 < 4, but at scale 0.5 the last threshold drops to 2 and
// the same span gives 1.0.
double grid_step(double s, double scale) {
    if (s < 0.5 * scale) return 1.0 / 12.0;
    if (s < 1.0 * scale) return 1.0 / 6.0;
    if (s < 1.5 * scale) return 0.25;
    if (s < 4.0 * scale) return 0.5;
    return 1.0;
}

GridLines grid_lines(double lower, double upper, double step) {
    GridLines g;
    // The negated test also turns away a NaN step, which would otherwise reach the divisions
    // below.
    if (!(step > 0)) return g;
    // Rounding the magnitude down moves toward zero, so a negative bound already lands at or above
    // itself, while a positive one may fall short and needs one more step. From 45.2 to 46.3 with
    // step 0.25 this gives 45.0, then 45.25, and 4 further lines up to 46.25.
    g.first = std::copysign(step * std::floor(std::fabs(lower) / step), lower);
    if (g.first < lower) g.first += step;
    g.further = upper > g.first ? int(std::floor((upper - g.first) / step)) : 0;
    return g;
}

std::string d2dms(double value, bool latitude) {
    const double a = std::fabs(value);
    int d = int(a);
    double rest = (a - d) * 60.0;
    int m = int(rest);
    // Seconds are rounded to the nearest, which can yield 60, so the carries must run in this
    // order, seconds into minutes and then minutes into degrees. 45.9999 splits into 45, 59 and
    // 60, and comes out as 46 degrees 00 minutes.
    int s = int((rest - m) * 60.0 + 0.5);
    if (s >= 60) { s = 0; ++m; }
    if (m >= 60) { m = 0; ++d; }
    // The sign survives only in the letter, as the digits come from the absolute value; zero takes
    // S or W.
    const char letter = latitude ? (value > 0 ? 'N' : 'S') : (value > 0 ? 'E' : 'W');
    char buf[48];
    const char deg = char(0xB0);
    if (s == 0)
        std::snprintf(buf, sizeof buf, latitude ? "%02d%c%02d'%c" : "%03d%c%02d'%c", d, deg, m, letter);
    else
        std::snprintf(buf, sizeof buf, latitude ? "%02d%c%02d'%02d\"%c" : "%03d%c%02d'%02d\"%c", d, deg, m, s, letter);
    return buf;
}

namespace {
// Where a line of map-frame points crosses the value `edge` of coordinate `axis` (0 x, 1 y): the other
// coordinate interpolated between the two points around the crossing.
std::optional<float> crossing(const std::vector<std::array<float, 2>>& pts, int axis, float edge) {
    const std::size_t a = std::size_t(axis), o = 1 - a;
    for (std::size_t j = 0; j + 1 < pts.size(); ++j) {
        const float u0 = pts[j][a], u1 = pts[j + 1][a];
        // Equal coordinates are skipped because they would divide by zero below, and a positive
        // product means both points lie on the same side. A point exactly on the edge counts as a
        // crossing, and the first one found along the line wins.
        if (u0 == u1 || (u0 - edge) * (u1 - edge) > 0) continue;
        const float f = (edge - u0) / (u1 - u0);
        return pts[j][o] + f * (pts[j + 1][o] - pts[j][o]);
    }
    return std::nullopt;
}
}  // namespace

GridGeometry grid_geometry(const MapWindow& w) {
    GridGeometry g;
    // Written as negated comparisons so that NaN values are refused along with zero and negative
    // ones; the caller then sees ok still false.
    if (!(w.view.resol > 0) || !(w.store.mapx > 0) || !(w.store.mapy > 0) || !(w.view.xwMmax > w.view.xwMmin) || !(w.view.ywMmax > w.view.ywMmin)) return g;
    double latmin = 1e9, latmax = -1e9, lonmin = 1e9, lonmax = -1e9;
    // Eleven positions along both the bottom and top borders are sampled, corners included,
    // because the extreme latitude or longitude need not fall at a corner.
    for (int k = 0; k <= 10; ++k) {
        const float x = w.view.xwMmin + float(k) / 10.0f * (w.view.xwMmax - w.view.xwMmin);
        for (float y : {w.view.ywMmin, w.view.ywMmax}) {
            // The projection's x runs opposite to the map frame's, hence mapx - x here and the
            // same reversal in to_map. Clamping keeps the samples on the terrain when the view
            // reaches past it.
            const float lx = std::clamp(w.store.mapx - x, 0.0f, w.store.mapx), ly = std::clamp(y, 0.0f, w.store.mapy);
            float lat = 0, lon = 0;
            if (!xytolatlon(projection_in_force(), lx, ly, lat, lon)) return g;
            latmin = std::min(latmin, double(lat));
            latmax = std::max(latmax, double(lat));
            lonmin = std::min(lonmin, double(lon));
            lonmax = std::max(lonmax, double(lon));
        }
    }
    // The margin lets parallels slightly beyond the sampled latitudes be included; it also enters
    // the span that chooses the step.
    latmin -= 0.1;
    latmax += 0.1;
    g.latmin = latmin;
    g.latmax = latmax;
    g.lonmin = lonmin;
    g.lonmax = lonmax;
    g.Dlat = grid_step(latmax - latmin);
    g.Dlon = grid_step(lonmax - lonmin, std::cos((latmin + latmax) / 2 * M_PI / 180.0));
    const GridLines la = grid_lines(latmin, latmax, g.Dlat), lo = grid_lines(lonmin, lonmax, g.Dlon);
    g.Lat0 = la.first;
    g.Lon0 = lo.first;
    // A count of 0 further lines can mean one line or none, so the first line is checked against
    // the upper bound before adding 1.
    g.NbLat = la.first <= latmax ? std::min(la.further + 1, kGridMaxLines) : 0;
    g.NbLon = lo.first <= lonmax ? std::min(lo.further + 1, kGridMaxLines) : 0;
    auto to_map = [&w](double lat, double lon) -> std::array<float, 2> {
        float lx = 0, ly = 0;
        latlontoxy(projection_in_force(), float(lat), float(lon), lx, ly);
        return {w.store.mapx - lx, ly};
    };
    for (int i = 0; i < g.NbLat; ++i) {
        // Multiplying by the index avoids the rounding error that repeated addition of the step
        // would build up.
        const double lat = g.Lat0 + i * g.Dlat;
        std::vector<std::array<float, 2>> line;
        for (int j = 0; j <= 25; ++j) line.push_back(to_map(lat, lonmin + j * (lonmax - lonmin) / 25.0));
        g.lat_lines.push_back(std::move(line));
    }
    for (int i = 0; i < g.NbLon; ++i) {
        const double lon = g.Lon0 + i * g.Dlon;
        std::vector<std::array<float, 2>> line;
        for (int j = 0; j <= 25; ++j) line.push_back(to_map(latmax - j * (latmax - latmin) / 25.0, lon));
        g.lon_lines.push_back(std::move(line));
    }
    // Labels belong on the left and bottom edges of the visible terrain, so an edge beyond the
    // terrain is replaced by the terrain's own border at 0.
    const float xe = std::max(w.view.xwMmin, 0.0f), ye = std::max(w.view.ywMmin, 0.0f);
    for (const auto& line : g.lat_lines) {
        std::array<float, 2> a{-1000.0f, -1000.0f};
        if (auto y = crossing(line, 0, xe)) {
            const auto p = map_to_pixel(w, xe, *y);
            a = {p[0] + 1, p[1] + 1};
        }
        // An anchor is stored even when the line misses the edge, because the index must stay that
        // of the line: grid_label_items computes the label's value from it.
        g.ip_Lat.push_back(a);
    }
    for (const auto& line : g.lon_lines) {
        std::array<float, 2> a{-1000.0f, -1000.0f};
        if (auto x = crossing(line, 1, ye)) {
            const auto p = map_to_pixel(w, *x, ye);
            a = {p[0] + 1, p[1] + 1};
        }
        g.ip_Lon.push_back(a);
    }
    g.clip = w.view.xwMmin < 0 || w.view.ywMmin < 0 || w.view.xwMmax > w.store.mapx || w.view.ywMmax > w.store.mapy;
    const auto p0 = map_to_pixel(w, 0, 0), p1 = map_to_pixel(w, w.store.mapx, w.store.mapy);
    g.clip_x0 = std::clamp(p0[0], 0.0f, float(w.layout.MapWid));
    g.clip_y0 = std::clamp(p0[1], 0.0f, float(w.layout.MapTop));
    g.clip_x1 = std::clamp(p1[0], 0.0f, float(w.layout.MapWid));
    g.clip_y1 = std::clamp(p1[1], 0.0f, float(w.layout.MapTop));
    g.ok = true;
    return g;
}

std::vector<GridLabel> grid_label_items(const MapWindow& w, const GridGeometry& g, int text_height,
                                        const std::function<int(std::string_view)>& text_width) {
    std::vector<GridLabel> out;
    if (!g.ok) return out;
    // The left edge under the class box and the airspace legend (from their top down to the
    // legend's bottom, or the class box's): a latitude label there starts right of the boxes.
    const bool legend = w.switches.ShoAS && w.store.as.nbzon > 0;
    const float boxes_top = float(w.view.selboxtop);
    // These heights repeat those of draw_class_box and as_legend_background and must change with
    // them. With neither box shown, bottom equals top and the overlap test below cannot succeed.
    const float boxes_bottom = legend ? float(w.view.selboxtop) - 135.0f - 13.0f * float(w.layout.AS_HTyp)
                               : w.store.SelDif ? float(w.view.selboxtop) - 130.0f
                                        : boxes_top;
    for (std::size_t i = 0; i < g.ip_Lat.size(); ++i) {
        const auto a = g.ip_Lat[i];
        if (!pixel_in_panel(w, a[0], a[1])) continue;
        float x = a[0];
        if (boxes_bottom < boxes_top && a[1] + float(text_height) > boxes_bottom && a[1] < boxes_top)
            x = std::max(x, kLeftBoxesWidth + 4.0f);
        out.push_back({x, a[1], d2dms(g.Lat0 + double(i) * g.Dlat, true), true});
    }
    // The all-zero box has no width, so the overlap test further down is skipped when nothing is
    // computed.
    const std::array<float, 4> scale = w.run.Computed ? scale_box_pixels(w) : std::array<float, 4>{0, 0, 0, 0};
    for (std::size_t i = 0; i < g.ip_Lon.size(); ++i) {
        const auto a = g.ip_Lon[i];
        if (!pixel_in_panel(w, a[0], a[1])) continue;
        std::string text = d2dms(g.Lon0 + double(i) * g.Dlon, false);
        const float tw = text_width ? float(text_width(text)) : 0.0f;
        float y = a[1] - float(text_height) - 4;
        // Below the panel the label could not be seen: it goes just above the edge instead.
        if (y < 0) y = a[1] + 4;
        // The whole label inside the panel's right edge.
        const float x = std::max(0.0f, std::min(a[0], float(w.layout.MapWid) - 2 - tw));
        // Clear of the scale bar's box: above it.
        if (scale[2] > scale[0] && x + tw > scale[0] && x < scale[2] && y < scale[3] &&
            y + float(text_height) > scale[1])
            y = scale[3] + 4;
        out.push_back({x, y, std::move(text), false});
    }
    return out;
}

void draw_grid_lines(const MapWindow& w) {
    if (!w.switches.DrawGrid || !w.run.Computed) return;
    const GridGeometry g = grid_geometry(w);
    if (!g.ok) return;
    push_ortho(w.view.xwMmin, w.view.xwMmax, w.view.ywMmin, w.view.ywMmax);
    // Saves both the scissor box and its enable flag, so a clip set by the caller comes back at
    // glPopAttrib.
    glPushAttrib(GL_SCISSOR_BIT);
    if (g.clip) {
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        const int x0 = int(std::floor(g.clip_x0)), y0 = int(std::floor(g.clip_y0));
        // glScissor works in window coordinates, hence the viewport origin. Edges are rounded
        // outward to keep partly covered pixels, and the size is held at 0 or more because OpenGL
        // rejects a negative one.
        glScissor(vp[0] + x0, vp[1] + y0, std::max(0, int(std::ceil(g.clip_x1)) - x0),
                  std::max(0, int(std::ceil(g.clip_y1)) - y0));
        glEnable(GL_SCISSOR_TEST);
    }
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.4f);
    glColor3f(0.15f, 0.15f, 0.15f);
    for (const auto* lines : {&g.lat_lines, &g.lon_lines})
        for (const auto& line : *lines) {
            glBegin(GL_LINE_STRIP);
            for (const auto& p : line) glVertex2f(p[0], p[1]);
            glEnd();
        }
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glPopAttrib();
    pop_ortho();
}

// The labels: black, bold, at their anchors.
void draw_grid_labels(const MapWindow& w) {
    if (!w.switches.DrawGrid || !w.run.Computed) return;
    const GridGeometry g = grid_geometry(w);
    // Measured with the same font and size as put_text uses below, otherwise the placement would
    // not match the drawn text. A geometry that is not ok yields no items.
    const auto items = grid_label_items(w, g, text_size(w.layout.Font_C, 14, "0").height,
                                        [&w](std::string_view t) { return text_size(w.layout.Font_C, 14, t).width; });
    if (items.empty()) return;
    push_map_pixels(w);
    for (const GridLabel& l : items) put_text(w.layout.Font_C, 14, l.x, l.y, l.text, {0, 0, 0});
    pop_ortho();
}

}  // namespace mw
