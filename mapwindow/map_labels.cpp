/*
 * Lays out and draws the text and boxes laid over the map: cursor and marker labels, the class
 * box, the airspace legend and the wind-measure texts. Label layers first build a list of
 * LabelItem from the window state, then pass each item to draw_label, which shortens the text,
 * asks label_layout for the box and paints it. The window is read but not changed, and the frame
 * is map-panel pixels with y pointing up. draw_label expects that frame to be pushed already, so
 * the layer routines wrap it between push_map_pixels and pop_ortho.
 */
#include "mapwindow/map_labels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "foundation/text.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/drawing.hpp"

namespace mw {

namespace {

void fill_rect(const LabelRect& r, const Rgba& c) {
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_QUADS);
    glVertex2f(r.x0, r.y0);
    glVertex2f(r.x1, r.y0);
    glVertex2f(r.x1, r.y1);
    glVertex2f(r.x0, r.y1);
    glEnd();
}

void outline_rect(const LabelRect& r, const Rgba& c) {
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_LINE_LOOP);
    glVertex2f(r.x0, r.y0);
    glVertex2f(r.x1, r.y0);
    glVertex2f(r.x1, r.y1);
    glVertex2f(r.x0, r.y1);
    glEnd();
}

void smooth_on() {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Also clears the stipple and sets the line width back to 1, so a caller that draws on afterwards
// has to set its own width again.
void smooth_off() {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1.0f);
}

// Checks the shape only: the lead byte tells how many continuation bytes must follow, and a
// sequence cut off by the end fails. An empty text passes. A Latin-1 degree sign (0xB0) standing
// alone fails, since it cannot lead a sequence.
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || i + std::size_t(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + std::size_t(k)]) & 0xC0) != 0x80) return false;
        i += std::size_t(n) + 1;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Label boxes

LabelLayout label_layout(int style, float lab_x, float lab_y, int w, int h, int map_wid, const Rgba& col) {
    LabelLayout L;
    const float fw = float(w), fh = float(h);
    // The box sits above the anchor, centred on it, with a margin of 1 pixel around the text.
    if (style == 4) {
        L.box = {lab_x - fw / 2 - 1, lab_y + 1, lab_x - fw / 2 - 1 + fw + 2, lab_y + 1 + fh + 2};
        L.box_color = col;
        L.text_x = lab_x - fw / 2;
        L.text_y = lab_y + 2;
        return L;
    }
    // The box hangs below the anchor with its top edge on it, centred, with a margin of 3 pixels;
    // the partly transparent fill lets the map show through and needs blending enabled.
    if (style == -3) {
        L.box = {lab_x - fw / 2 - 3, lab_y - fh - 6, lab_x - fw / 2 + fw + 3, lab_y};
        L.box_color = {col.r, col.g, col.b, 0.6666f};
        L.text_x = lab_x - fw / 2;
        L.text_y = lab_y - fh - 3;
        return L;
    }
    // Extra width for the swatch, which spans 3 to 14 pixels from the box's left edge; the text
    // then starts at 17, leaving a gap of 3.
    const float b = style == 1 ? 14.0f : 0.0f;
    float lx = std::trunc(lab_x);
    if (lab_x + fw + 6 + b > float(map_wid)) lx = float(map_wid) - (fw + 16);
    const float ly = lab_y;
    L.box = {lx, ly, lx + fw + 6 + b, ly + fh + 6};
    L.box_color = {1, 1, 1};
    if (style == 1) {
        L.swatch = true;
        L.swatch_x0 = lx + 3;
        L.swatch_x1 = lx + 14;
        L.swatch_y = ly + fh / 2 + 3;
    }
    L.text_x = lx + b + 3;
    L.text_y = ly + 3;
    return L;
}

std::string fit_label_text(std::string_view text, int style, int map_wid, const std::function<int(std::string_view)>& width) {
    // What label_layout adds to the text width for each style; the two must be kept in step. In a
    // panel 400 wide a plain label has room for 378 pixels of text and a swatch label for 364.
    const int extra = style == 1 ? 20 : style == 4 ? 2 : 6;
    const int room = map_wid - 16 - extra;
    if (width(text) <= room) return std::string(text);
    // Character boundaries: every byte of a Latin-1 text, the starts of the sequences of a UTF-8 one.
    const bool utf8 = valid_utf8(text);
    // Holds the lengths at which the text may be cut. The full length is left out because it has
    // just been found too wide.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!utf8 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    // The longest head that fits.
    std::size_t lo = 0, hi = cuts.size();
    // Binary search for the number of cuts that fit, relying on a longer head never being
    // narrower. The midpoint rounds up, as otherwise lo = mid could repeat forever with two
    // candidates left. For ABCD with room for two letters, AB fits, ABC does not, and AB is
    // returned.
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (width(text.substr(0, cuts[mid - 1])) <= room) lo = mid;
        else hi = mid - 1;
    }
    // No head fits, so the result is empty and draw_label draws nothing, not even a box.
    return lo == 0 ? std::string() : std::string(text.substr(0, cuts[lo - 1]));
}

void draw_label(const MapWindow& w, const LabelItem& it) {
    const int font = w.layout.Font;
    if (font <= 0 || !kit::has_current() || it.text.empty()) return;
    kit::Kit& k = kit::current();
    // The size is set before any measuring, so that fitting, layout and drawing all refer to the
    // same font size.
    k.set_font_size(kLabelFont);
    const int wid = w.layout.MapWid;
    const std::string shown = fit_label_text(it.text, it.style, wid, [&](std::string_view t) { return k.text_box(font, t).width; });
    if (shown.empty()) return;
    // Measured again because the text may have been cut; the box has to follow what is really
    // written.
    const kit::TextBox tb = k.text_box(font, shown);
    const LabelLayout L = label_layout(it.style, it.x, it.y, tb.width, tb.height, wid, it.color);
    // Covers the blend, line width and colour changes made below, so that labels leave the
    // caller's state as it was. The early returns come before it and keep the attribute stack
    // balanced.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    fill_rect(L.box, L.box_color);
    if (L.swatch) {
        glLineWidth(5.0f);
        glColor4f(it.color.r, it.color.g, it.color.b, it.color.a);
        glBegin(GL_LINES);
        glVertex2f(L.swatch_x0, L.swatch_y);
        glVertex2f(L.swatch_x1, L.swatch_y);
        glEnd();
        glLineWidth(1.0f);
    }
    put_text(font, kLabelFont, L.text_x, L.text_y, shown, {0, 0, 0});
    glPopAttrib();
}

namespace {
Rgba class_color(const MapWindow& w, int cls) {
    // Grey stands in for a class outside the colour table.
    if (cls < 0 || cls >= mxtyp) return {0.5f, 0.5f, 0.5f};
    const auto& c = w.store.AS_Col[std::size_t(cls)];
    return {c[0], c[1], c[2]};
}

// Gives -1 for an index outside the drawn zones. The class read from the array is not
// range-checked here, so a caller that indexes by it must test it against mxtyp first.
int zone_class(const MapWindow& w, int z) {
    const AsDisplayArrays& d = w.store.as;
    if (z < 0 || z >= w.store.drawn_zones()) return -1;
    return d.zon(0, z);
}

std::string zone_name(const MapWindow& w, int z) { return w.store.has_zone(z) ? w.store.AS_Nam[std::size_t(z)] : std::string(); }
}  // namespace

std::vector<LabelItem> cursor_label_items(const MapWindow& w) {
    std::vector<LabelItem> out;
    const float cx = w.input.xcur, cy = w.input.ycur;
    if (!pixel_in_panel(w, cx, cy)) return out;
    float y = cy;
    // A field under the cursor takes precedence over the terrain elevation, so at most one of the
    // two is listed. The index is tested against both the array size and the number of fields
    // loaded.
    if (w.input.cur_apt >= 0 && w.input.cur_apt < kMaxApt && w.input.cur_apt < std::max(w.store.nb_apt, 0)) {
        out.push_back({0, cx, y, w.store.apt_nam[std::size_t(w.input.cur_apt)], {1, 1, 1}});
        y += 20;
    } else if (w.input.cur_alt >= 0) {
        char buf[64];
        // Converted to the display unit before rounding, so the rounding error is at most half a
        // displayed unit.
        std::snprintf(buf, sizeof buf, "%d%s", int(std::lround(w.input.cur_alt * w.units.FCvAlt)), w.units.CUnitAlt.c_str());
        out.push_back({0, cx, y, buf, {1, 1, 1}});
        y += 20;
    }
    if (!w.switches.ShoAS) return out;
    // The count is clamped to the array's capacity before it serves as a loop bound.
    const int nz = std::clamp(w.store.cur_zon, 0, kMaxCz);
    for (int i = 0; i < nz; ++i) {
        const int z = w.store.CZ[std::size_t(i)];
        const int cls = zone_class(w, z);
        // The range test comes first because AS_Sel is indexed by the class. A hidden class is
        // skipped before y moves, so it leaves no gap in the stack.
        if (cls < 0 || cls >= mxtyp || !w.store.AS_Sel[std::size_t(cls)]) continue;
        out.push_back({1, cx, y, zone_name(w, z), class_color(w, cls)});
        y += 20;
    }
    if (w.switches.AS_Chk && w.input.xbaro != 0 && w.input.NPla >= 0 && w.input.NPla < std::min(w.store.ntrj, kTrjRows)) {
        const float state = w.store.pptrj[std::size_t(w.input.NPla)][6];
        // One column carries two meanings: from -199 to -1 it is a negated count of zones, and
        // from 0 upward it is a zone index. A value of -3 gives "3 zones" and 12 names zone 12;
        // anything else gives no label.
        if (state >= -199.0f && state <= -1.0f) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d zones", int(-state));
            out.push_back({4, cx, cy, buf, {1, 0.5f, 0}});
        } else if (state >= 0) {
            const int z = int(state);
            const int cls = zone_class(w, z);
            if (cls >= 0) out.push_back({1, cx, cy, zone_name(w, z), class_color(w, cls)});
        }
    }
    return out;
}

std::vector<LabelItem> marker_label_items(const MapWindow& w) {
    std::vector<LabelItem> out;
    const int n = std::clamp(w.store.nb_mkr, 0, kMaxMkr);
    for (int k = 0; k < n; ++k) {
        const int i = w.store.mkr_num[std::size_t(k)];
        // Markers refer to fields by index, and an index outside the field arrays is passed over.
        if (i < 0 || i >= kMaxApt) continue;
        const auto [px, py] = map_to_pixel(w, w.store.apt_pp[std::size_t(i)][0], w.store.apt_pp[std::size_t(i)][1]);
        // The marker's own position is tested, not the label's, so the label goes away together
        // with its marker.
        if (!pixel_in_panel(w, px, py)) continue;
        out.push_back({-3, px, py - 8, w.store.apt_nam[std::size_t(i)], {1, 1, 0.5f}});
    }
    return out;
}

namespace {
void draw_items(const MapWindow& w, const std::vector<LabelItem>& items) {
    for (const LabelItem& it : items) draw_label(w, it);
}
}  // namespace

void draw_marker_labels(const MapWindow& w) {
    if (w.store.nb_mkr <= 0) return;
    // The list is built before the frame is pushed, so returning on an empty one leaves nothing to
    // pop.
    const auto items = marker_label_items(w);
    if (items.empty()) return;
    push_map_pixels(w);
    draw_items(w, items);
    pop_ortho();
}

void draw_cursor_labels(const MapWindow& w) {
    const auto items = cursor_label_items(w);
    if (items.empty()) return;
    push_map_pixels(w);
    draw_items(w, items);
    pop_ortho();
}

// ---------------------------------------------------------------------------------------------------
// Landing-field class box

namespace {
using Shape = std::vector<std::array<float, 2>>;
// Corners in a cell about 20 pixels wide with its origin at the bottom left: a triangle pointing
// down, one pointing up, a diamond, and a square for the rest. Each must stay convex, because
// draw_class_box fills it as a GL_POLYGON.
Shape class_shape(int cls) {
    switch (cls) {
        case 2: return {{-1, 20}, {21, 20}, {10, 0}};
        case 3: return {{-1, 0}, {21, 0}, {10, 20}};
        case 4: return {{10, -2}, {22, 10}, {10, 22}, {-2, 10}};
        default: return {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    }
}
constexpr std::array<Rgba, 5> kClassFill{{{0.5f, 1, 0.5f}, {0, 0.5f, 0}, {1, 0.5f, 0}, {1, 0, 0}, {0, 0, 0}}};
// Outline points around the origin, reaching 25 units each way. Scaled by 0.25 and centred at 10
// they span 3.75 to 16.25, which fits inside the first class's square.
constexpr std::array<std::array<float, 2>, 20> kPlaneSign{{{0, 25}, {-1, 25}, {-4, 22}, {-4, 8}, {-25, -3},
    {-25, -9}, {-4, -3}, {-3, -16}, {-10, -22}, {-10, -25}, {0, -21}, {10, -25}, {10, -22}, {3, -16}, {4, -3},
    {25, -9}, {25, -3}, {4, 8}, {4, 22}, {1, 25}}};
}  // namespace

void draw_class_box(const MapWindow& w) {
    if (!w.store.SelDif) return;
    const float top = float(w.view.selboxtop);
    push_map_pixels(w);
    glLineWidth(3.0f);
    fill_rect({0, top - 130, 30, top}, {0.965f, 0.885f, 0.797f});
    for (int k = 0; k < 5; ++k) {
        // Five cells at a pitch of 25 fill the box 130 high: the first starts at top - 25 and the
        // last at top - 125, leaving 5 pixels below it.
        const float ox = 5, oy = top - 25 - 25.0f * float(k);
        const Shape s = class_shape(k);
        const Rgba& c = kClassFill[std::size_t(k)];
        glColor4f(c.r, c.g, c.b, c.a);
        glBegin(GL_POLYGON);
        for (auto p : s) glVertex2f(ox + p[0], oy + p[1]);
        glEnd();
        if (k == 0) {
            smooth_on();
            glLineWidth(0.6666f);
            glColor3f(0.33f, 0.33f, 0.33f);
            glBegin(GL_LINE_LOOP);
            for (auto p : kPlaneSign) glVertex2f(ox + 10 + p[0] * 0.25f, oy + 10 + p[1] * 0.25f);
            glEnd();
            glLineWidth(3.0f);
        }
        smooth_on();
        // The smooth_off at the end of the previous pass set the width to 1, so it is set anew for
        // each outline.
        glLineWidth(3.0f);
        glColor3f(1, 1, 1);
        glBegin(GL_LINE_LOOP);
        for (auto p : s) glVertex2f(ox + p[0], oy + p[1]);
        glEnd();
        // A tick over the symbol marks a class in use; it is drawn last so that the fill and the
        // white outline do not cover it.
        if (w.store.UseZA[std::size_t(k)]) {
            glLineWidth(3.0f);
            glColor3f(0.5f, 0.5f, 0.5f);
            glBegin(GL_LINE_STRIP);
            glVertex2f(ox + 5, oy + 10);
            glVertex2f(ox + 10, oy + 5);
            glVertex2f(ox + 15, oy + 15);
            glEnd();
        }
        smooth_off();
    }
    smooth_off();
    pop_ortho();
}

// ---------------------------------------------------------------------------------------------------
// Airspace class legend

LabelRect as_legend_background(int sel_box_top, int lh) {
    const float t = float(sel_box_top);
    return {0, t - 135 - 13.0f * float(lh), 30, t - 130};
}

std::vector<LegendRow> as_legend_rows(const MapWindow& w, int sel_box_top, int lh,
                                      const std::function<int(int size, std::string_view name)>& width) {
    std::vector<LegendRow> rows;
    const float t = float(sel_box_top), h = float(lh);
    const AsDisplayArrays& d = w.store.as;
    for (int k = 0; k < kLegendClasses; ++k) {
        const float o = float(k + 1) * h;
        LegendRow r;
        r.cls = k;
        // With t = 500 and lh = 20 the first row's outline runs from 349 to 366 and its fill from
        // 351 to 365, so the fill stays inside. Each later row lies lh lower.
        r.outline = {2, t - 131 - o, 28, t - 134 - float(k) * h};
        r.stippled = d.sp(0, k) != 0;
        r.outline_color = class_color(w, k);
        r.fill = {4, t - 129 - o, 26, t - 135 - o + h};
        r.fill_color = w.store.AS_Sel[std::size_t(k)] ? Rgba{0.2f, 1, 0.2f} : Rgba{1, 0, 0};
        r.name = AS_Typ[std::size_t(k)];
        r.font_size = k <= 9 ? 16 : 12;
        if (width) {
            // The room is 24 pixels. The size goes down one step at a time and stops at 6, so a
            // very long name may still be wider than the button.
            const float room = r.outline.x1 - r.outline.x0 - 2;  // inside the button's outline
            while (r.font_size > 6 && float(width(r.font_size, r.name)) > room) --r.font_size;
        }
        r.text_y = t - 150 - float(k) * h;
        rows.push_back(r);
    }
    return rows;
}

void draw_as_legend(const MapWindow& w) {
    if (!w.switches.ShoAS || w.store.as.nbzon <= 0) return;
    const int lh = w.layout.AS_HTyp;
    push_map_pixels(w);
    fill_rect(as_legend_background(w.view.selboxtop, lh), {0.965f, 0.885f, 0.797f});
    const auto width = [&w](int size, std::string_view name) { return text_size(w.layout.Font_C, size, name).width; };
    for (const LegendRow& r : as_legend_rows(w, w.view.selboxtop, lh, width)) {
        smooth_on();
        glLineWidth(2.5f);
        if (r.stippled) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, 0x0F0F);
        }
        outline_rect(r.outline, r.outline_color);
        // Turned off right after the outline, or the dashes would carry over to the next row's
        // outline.
        glDisable(GL_LINE_STIPPLE);
        fill_rect(r.fill, r.fill_color);
        const int tw = text_size(w.layout.Font_C, r.font_size, r.name).width;
        // Centres the name in the 30 pixel column, never nearer than 1 pixel to the left edge: a
        // name 24 wide starts at 3.
        put_text(w.layout.Font_C, r.font_size, float(std::max(1, (30 - tw) / 2)), r.text_y, r.name, {0, 0, 0});
    }
    smooth_off();
    pop_ortho();
}

// ---------------------------------------------------------------------------------------------------
// Wind measure

std::optional<MeasureResult> measure_result(const DisplayUnits& u, const MeasureInput& given) {
    // Ensures that dt is not close to zero before the divisions below; the negated form also
    // refuses NaN times.
    if (!(std::fabs(given.t - given.t0) > 0.01f)) return std::nullopt;
    // From the earlier fix to the later one, whichever side of the start the cursor lies.
    MeasureInput in = given;
    // Swapping the ends reverses the differences and exchanges the two speeds. From here on dt is
    // positive, so the climb and wind speed keep their proper signs.
    if (in.t < in.t0) in = {given.t0, given.t, -given.dx, -given.dy, -given.dz, given.v0, given.v};
    const float dt = in.t - in.t0;
    MeasureResult r;
    r.dt = dt;
    const float g = 9.80665f, k = 3.6f * 3.6f;
    // Height gain plus the height equivalent of the change in speed, divided by time. k turns
    // squared km/h into squared m/s: going from 100 to 120 km/h counts as about 17.3 m gained.
    r.vzc = (in.dz + (in.v * in.v - in.v0 * in.v0) / 2 / g / k) / dt;
    r.dist = std::hypot(in.dx, in.dy);
    r.wind = 3.6f * r.dist / dt;
    // Gives the direction the drift comes from, clockwise from the +y axis: drift along +x gives
    // 270 and along +y gives 180. The subtraction can reach 450, so values from 360 up are
    // wrapped.
    float dir = 270.0f - float(std::atan2(in.dy, in.dx) * 180.0 / M_PI);
    if (dir < 0) dir += 360.0f;
    else if (dir >= 360.0f) dir -= 360.0f;
    r.dir = dir;
    char buf[160];
    std::snprintf(buf, sizeof buf, "dt=%.1f s dist=%.1f %s ", double(dt), double(r.dist / 1000.0f * u.FCvDis), u.CUnitDis.c_str());
    r.lines[0] = buf;
    std::snprintf(buf, sizeof buf, "dz=%.1f %s VzC=%.1f %s", double(in.dz * u.FCvAlt), u.CUnitAlt.c_str(), double(r.vzc * u.FCvV_Z),
                  u.CUnitV_Z.c_str());
    r.lines[1] = buf;
    std::snprintf(buf, sizeof buf, "GS/wind=%.1f %s, %.1f", double(r.wind * u.FCvV), u.CUnitV.c_str(), double(r.dir));
    r.lines[2] = buf;
    // Unlike the three lines above, these figures stay in metres, seconds, m/s and km/h, whatever
    // display units are chosen.
    std::snprintf(buf, sizeof buf, "dt %.1f dz %.1f VzC %.1f dist %.1f wind %.1f dir %.1f", double(dt), double(in.dz),
                  double(r.vzc), double(r.dist), double(r.wind), double(r.dir));
    r.console = buf;
    return r;
}

std::optional<MeasureResult> window_measure(const MapWindow& w) {
    const InputState& in = w.input;
    if (!in.Measure) return std::nullopt;
    // The fields are filled by position: current time, start time, differences as current minus
    // start, then current and start speed. Exchanging two of them would still compile.
    return measure_result(w.units, {in.TPla, in.TMs, in.XPla - in.XMs, in.YPla - in.YMs, in.ZPla - in.ZMs, in.VPla, in.VMs});
}

std::vector<LabelItem> measure_label_items(const MapWindow& w, const MeasureResult& r, int text_height) {
    std::vector<LabelItem> out;
    const float cx = w.input.xcur, cy = w.input.ycur;
    // The 6 is the height label_layout adds to a plain label's text. With a text height of 14 the
    // pitch is 22, placing the lines at 20 above the cursor, then 2 and 24 below it.
    const float pitch = float(text_height) + 6 + 2;  // a label box and a gap of 2 pixels
    for (int i = 0; i < 3; ++i)
        out.push_back({0, cx + 20, cy + 20 - pitch * float(i), r.lines[std::size_t(i)], {1, 1, 1}});
    return out;
}

void draw_measure_texts(const MapWindow& w) {
    const auto r = window_measure(w);
    if (!r) return;
    push_map_pixels(w);
    const int th = text_size(w.layout.Font, kLabelFont, "0").height;
    // Each line is tested by itself, so near a border some of the three may be left out while the
    // others are drawn.
    for (const LabelItem& it : measure_label_items(w, *r, th))
        if (pixel_in_panel(w, it.x, it.y)) draw_label(w, it);
    pop_ortho();
}

}  // namespace mw
