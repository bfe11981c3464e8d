/*
 * Lays out and draws the barogram, the flight's altitude over time, from the trajectory rows and
 * the current view. The layout functions return plain data, with text widths supplied by
 * callbacks, and the drawing functions turn that data into OpenGL calls. draw_baro first places
 * the texts, because a wrapped result line raises the top of the plot's frame, then restores or
 * redraws the fixed part, and last adds what moves with the cursor. Drawing switches between two
 * projections: time and altitude for lines and curves, panel pixels for text.
 */
#include "mapwindow/barogram.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

#include "mapwindow/kit/kit.hpp"
#include "mapwindow/view.hpp"

namespace mw {


// The first number of a row is its height in pixels above the panel's bottom, used as it stands by
// draw_baro. The speed is rounded, while alt cuts off the fraction after converting from metres.
std::vector<StateRow> baro_state_rows(const MapWindow& w) {
    char buf[64];
    std::vector<StateRow> rows;
    rows.push_back({130, "UTC:", s2hms(w.input.TPla)});
    std::snprintf(buf, sizeof buf, "%4d %s", int(std::lround(w.input.VPla * w.units.FCvV)), w.units.CUnitV.c_str());
    rows.push_back({110, "V  :", buf});
    std::snprintf(buf, sizeof buf, "%+.1f %s", double(w.input.VzPla * w.units.FCvV_Z), w.units.CUnitV_Z.c_str());
    rows.push_back({90, "Vz :", buf});
    auto alt = [&](float metres) {
        std::snprintf(buf, sizeof buf, "%5d %s", int(metres * w.units.FCvAlt), w.units.CUnitAlt.c_str());
        return std::string(buf);
    };
    rows.push_back({70, "Alt:", alt(w.input.ZPla)});
    rows.push_back({50, "AGL:", alt(w.input.ZPla - w.input.GPla)});
    rows.push_back({30, "Gnd:", alt(w.input.GPla)});
    // The range is tested in whole metres before the unit conversion, so 0.9 becomes 0 and leaves
    // the value empty; draw_baro then shows the caption alone.
    const int mis = int(w.input.MPla);
    rows.push_back({10, "Mis:", (mis >= 1 && mis <= 994) ? alt(w.input.MPla) : std::string(), true});
    return rows;
}

std::vector<AltLine> baro_alt_lines(float zmax_m, float fcv_alt, bool feet, const std::string& unit) {
    std::vector<AltLine> lines;
    if (fcv_alt <= 0) return lines;
    // Lines stand at whole thousands of the display unit but are placed in metres. For 3000 m and
    // 3.28084 ft per metre, n is 9: k = 1 lies at 304.8 m, and in feet only the even k get a
    // label, from 0 to 8000.
    const int n = int(zmax_m * fcv_alt / 1000.0f);
    for (int k = 0; k <= n; ++k) {
        AltLine l;
        l.z_metres = float(k) * 1000.0f / fcv_alt;
        if (!feet || k % 2 == 0) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%d %s", k * 1000, unit.c_str());
            l.label = buf;
        }
        lines.push_back(l);
    }
    return lines;
}

int fitting_font_size(int max_width, const std::function<int(int size)>& text_width) {
    // Tries sizes from 16 down and takes the first strictly narrower than max_width; size 1 is the
    // fallback and may still be too wide.
    for (int size = 16; size > 1; --size)
        if (text_width(size) < max_width) return size;
    return 1;
}

ResultLines result_line_layout(const std::string& text, int max_width,
                               const std::function<int(int size, const std::string& text)>& width) {
    ResultLines out;
    // A text that fits whole at a size not below the minimum stays on one line. Only when even the
    // minimum is too wide does wrapping start, and then at that minimum size.
    for (int size = 16; size >= kResultLineMinSize; --size)
        if (width(size, text) < max_width) {
            out.size = size;
            out.lines.push_back(text);
            return out;
        }
    out.size = kResultLineMinSize;
    auto fits = [&](const std::string& t) { return width(out.size, t) < max_width; };
    std::string line;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find(' ', p);
        if (e == std::string::npos) e = text.size();
        std::string word = text.substr(p, e - p);
        // Steps over the blank; after the last word p passes the text's end, which stops the loop.
        // Repeated blanks give empty words, which are skipped and so collapse into one.
        p = e + 1;
        if (word.empty()) continue;
        if (line.empty() ? fits(word) : fits(line + " " + word)) {
            line += (line.empty() ? "" : " ") + word;
            continue;
        }
        if (!line.empty()) out.lines.push_back(line);
        line.clear();
        // A word wider than the width alone: broken between characters (whole UTF-8 sequences).
        while (!fits(word)) {
            // Finds the longest prefix that fits, cut being the last good end. With 10 pixels a
            // character and max_width 45, "abcdefgh" gives "abcd", then "efgh" fits and stays open
            // for the next word.
            std::size_t cut = 0, next = 0;
            while (next < word.size()) {
                std::size_t n = next + 1;
                while (n < word.size() && (static_cast<unsigned char>(word[n]) & 0xC0) == 0x80) ++n;
                // The first character is accepted even when too wide, so cut always advances and
                // the outer loop can't run forever.
                if (!fits(word.substr(0, n)) && cut > 0) break;
                cut = next = n;
            }
            // A single character wider than the limit can't be split further; it goes on as the
            // line's start, too wide as it is.
            if (cut >= word.size()) break;
            out.lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    if (!line.empty()) out.lines.push_back(line);
    return out;
}

// Builds the curves from the rows in one pass. When stale is set, the altitude, missing height and
// ticks turn grey while the terrain keeps its brown. Ticks and terrain are returned only if they
// hold points.
std::vector<Stroke> baro_strokes(const MapWindow& w, bool stale, int sfty_f, int sfty_h) {
    std::vector<Stroke> out;
    const int n = std::clamp(w.store.ntrj, 0, kTrjRows);
    if (n == 0) return out;
    const Rgba brown{0.5f, 0.2f, 0};
    // Terrain as vertical bars from 0 to the elevation at every fix (a filled band along the flight).
    Stroke ground;
    ground.prim = Prim::Lines;
    // Together with Prim::Lines this marks the terrain bars, by which draw_baro_fixed recognises
    // and removes them.
    ground.smooth = false;
    Stroke alt, mis;
    alt.width = mis.width = 1.5f;
    Stroke ticks;
    ticks.prim = Prim::Lines;
    ticks.width = 1.5f;
    const float h = 0.0666f * (w.view.zmax - w.view.zmin);
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = w.store.pptrj[std::size_t(i)];
        if (r[4] > 0) {
            ground.v.push_back({r[0], 0, brown});
            ground.v.push_back({r[0], r[4], brown});
        }
        alt.v.push_back({r[0], r[3], stale ? Rgba{0.6f, 0.6f, 0.6f} : track_color(r[5], r[3] - r[4], sfty_f, sfty_h)});
        // Only values above -990 and up to 0 are plotted as they are: -120 stays -120, while -999
        // and 35 both become 0, so the curve runs on unbroken along zero.
        const float m = (r[5] > -990.0f && r[5] <= 0.0f) ? r[5] : 0.0f;
        mis.v.push_back({r[0], m, stale ? Rgba{0.6f, 0.6f, 0.6f} : missing_height_color(m, sfty_h)});
        if (r[6] > -200.0f) {
            const Rgba c = stale ? Rgba{0.6f, 0.6f, 0.6f} : Rgba{1, 0.5f, 0};
            ticks.v.push_back({r[0], w.view.zmin - h, c});
            ticks.v.push_back({r[0], w.view.zmin + h, c});
        }
    }
    out.push_back(std::move(alt));
    out.push_back(std::move(mis));
    if (!ticks.v.empty()) out.push_back(std::move(ticks));
    if (!ground.v.empty()) out.push_back(std::move(ground));
    return out;
}


std::vector<TimeLabel> baro_time_labels(const MapWindow& w) {
    std::vector<TimeLabel> out;
    const int n = std::clamp(w.store.ntrj, 0, kTrjRows);
    if (n == 0) return out;
    const float t_last = w.store.pptrj[std::size_t(n - 1)][0];
    const float t_first = w.store.pptrj[0][0];
    out.push_back({t_first, s2hms(std::floor(t_first))});
    for (int k = 0; k <= w.view.tgrad_n; ++k) {
        const float t = w.view.tgrad_0 + float(k) * w.view.tgrad_s;
        // Grid times closer than 300 to the last fix get no label: with a last fix at 3600, 3299
        // is labelled and 3300 is not. draw_baro_fixed applies the same test to its time lines, so
        // change both together.
        if (t < t_last - 300.0f) out.push_back({t, s2hms(std::floor(t))});
    }
    return out;
}

BaroCursor baro_cursor(const MapWindow& w) {
    BaroCursor c;
    const float h = 0.0666f * (w.view.zmax - w.view.zmin);
    c.t = std::floor(w.input.TPla);
    // The line starts at the height of the triangle's tip, rounded down, so the two meet. For a
    // view from 0 to 3000, h is 199.8 and the line starts at 199.
    c.z0 = std::floor(w.view.zmin + h);
    c.z1 = std::floor(w.view.zmax);
    const float half = 0.0075f * (w.view.tmax - w.view.tmin);
    const float t = w.input.TPla, z = w.view.zmin;
    c.tri = {{{t - half, z}, {t, z + h}, {t + half, z}}};
    return c;
}

namespace {

// The barogram's frame, its top at `top` (the view's, or higher to leave room for the result line).
void baro_frame(const MapWindow& w, float top) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(w.view.xwBmin, w.view.xwBmax, w.view.ywBmin, top);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Pixels of the panel, origin bottom left.
void baro_pixels(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void baro_text(const MapWindow& w, kit::Kit& k, int x, int y, const std::string& s) {
    // OpenGL takes the current colour and matrices into the raster position here, so glColor and
    // baro_pixels must come before this call.
    glRasterPos2i(x, y);
    k.draw_text(w.layout.Font, s);
}

}  // namespace

int baro_panel_height(const MapWindow& w) { return w.layout.DisplayMap == 3 ? w.layout.baroheight : w.layout.WinTop; }

// Expects W and H of at least 1, which draw_baro ensures, since both are used as divisors. All
// text positions come out in panel pixels from the bottom left.
BaroTextPlaces baro_text_places(const MapWindow& w, int W, int H,
                                const std::function<kit::TextBox(int size, const std::string& text)>& box) {
    BaroTextPlaces p;
    p.frame_top = w.view.ywBmax;
    // The result line from the top down: its last line in the plot's top margin, where a line that
    // fits sits; the others above the plot, which shrinks under them (to half the panel at most).
    if (!w.store.summary.empty()) {
        const ResultLines layout = result_line_layout(w.store.summary, W, [&](int s, const std::string& t) {
            return box(s, t).width;
        });
        int y = H, room = 0;
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            const kit::TextBox tb = box(layout.size, layout.lines[i]);
            y -= tb.height;
            // The first line takes no extra room, because it moves up into the space gained by
            // raising the frame.
            if (i > 0) room += tb.height;
            p.result.push_back({layout.lines[i], layout.size, (W - tb.width) / 2, y, tb.width, tb.height});
        }
        room = std::min(room, H / 2);
        const float span = w.view.ywBmax - w.view.ywBmin;
        // Raises the frame's top so that the old top lands room pixels below the panel's. With
        // limits 0 and 3000, H 200 and room 40, the new top is 3750, and 3000 falls on pixel 160.
        // Since room is at most H / 2, the divisor stays positive.
        if (room > 0 && span > 0) p.frame_top = w.view.ywBmin + span * float(H) / float(H - room);
    }
    // The altitude labels, right-aligned 4 pixels left of the axis, centred on their lines.
    const float ry = (p.frame_top - w.view.ywBmin) / float(H), rx = (w.view.xwBmax - w.view.xwBmin) / float(W);
    // rx and ry are frame units per pixel, so dividing by them turns a time or an altitude into
    // pixels. ry uses the raised top; with the old one the labels would drift off their lines.
    const int axis = rx > 0 ? int((w.view.tmin - w.view.xwBmin) / rx) : 0;
    for (const AltLine& l : baro_alt_lines(w.view.zmax, w.units.FCvAlt, w.units.CUnitAlt == "ft", w.units.CUnitAlt)) {
        if (l.label.empty()) continue;
        const kit::TextBox tb = box(12, l.label);
        const int y = (ry > 0 ? int((l.z_metres - w.view.ywBmin) / ry) : 0) - tb.height / 2;
        p.labels.push_back({l.label, 12, axis - 4 - tb.width, y, tb.width, tb.height});
    }
    return p;
}

// Steps that change only with the rows, the settings and the panel's window: the grid, the curves,
// the terrain and the altitude labels.
void draw_baro_fixed(const MapWindow& w, int W, int H, const BaroTextPlaces& places) {
    const int n = std::clamp(w.store.ntrj, 0, kTrjRows);
    const auto lines = baro_alt_lines(w.view.zmax, w.units.FCvAlt, w.units.CUnitAlt == "ft", w.units.CUnitAlt);
    baro_frame(w, places.frame_top);
    // 1. The grid: altitude lines, the axes, the time lines.
    glLineWidth(1.0f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (const AltLine& l : lines) {
        glVertex2f(w.view.tmin, l.z_metres);
        glVertex2f(w.view.tmax, l.z_metres);
    }
    glVertex2f(w.view.tmin, w.view.zmin);
    glVertex2f(w.view.tmin, w.view.zmax);
    glVertex2f(w.view.tmin, w.view.zmin);
    glVertex2f(w.view.tmax, w.view.zmin);
    // Without rows the view's right edge stands in for the last fix, so the grid is still drawn.
    const float t_last = n > 0 ? w.store.pptrj[std::size_t(n - 1)][0] : w.view.tmax;
    for (int k = 0; k <= w.view.tgrad_n; ++k) {
        const float t = w.view.tgrad_0 + float(k) * w.view.tgrad_s;
        if (!(t < t_last - 300.0f)) continue;
        glVertex2f(t, w.view.zmin);
        glVertex2f(t, w.view.zmax);
    }
    glEnd();
    // 2 to 4. Altitude by the check, missing height, airspace ticks.
    if (n > 0) {
        std::vector<Stroke> curves = baro_strokes(w, w.run.PrmChng != 0, w.settings.SftyF, w.settings.SftyH);
        // The terrain is drawn below as a filled strip, so its bars are dropped here to avoid
        // painting it twice.
        std::erase_if(curves, [](const Stroke& s) { return s.prim == Prim::Lines && !s.smooth; });   // ground bars
        draw_strokes(curves);
        // 5. The terrain under the flight, filled from 0 up to its elevation.
        glLineWidth(1.0f);
        glColor3f(0.5f, 0.2f, 0.0f);
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i < n; ++i) {
            const TrjRow& r = w.store.pptrj[std::size_t(i)];
            glVertex2f(r[0], 0.0f);
            glVertex2f(r[0], std::max(0.0f, r[4]));
        }
        glEnd();
    }
    // 6. Altitude labels, right-aligned 4 pixels left of the axis.
    if (!kit::has_current()) return;
    kit::Kit& k = kit::current();
    baro_pixels(W, H);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    k.set_font_size(12);
    glColor3f(0, 0, 0);
    for (const PlacedText& t : places.labels) baro_text(w, k, t.x, t.y, t.text);
    glDisable(GL_BLEND);
}

void draw_baro(const MapWindow& w) {
    const int W = std::max(1, w.layout.windowInfo.width), H = std::max(1, baro_panel_height(w));
    BaroTextPlaces places;
    places.frame_top = w.view.ywBmax;
    if (kit::has_current()) {
        kit::Kit& k = kit::current();
        places = baro_text_places(w, W, H, [&](int s, const std::string& t) {
            // Measuring changes the kit's font size, so each later drawing step sets its own size
            // again.
            k.set_font_size(s);
            return k.text_box(w.layout.Font, t);
        });
    }
    // The fixed part's image is kept between frames while the rows, the settings and the panel stay.
    uint64_t key = 1469598103934665603ull;
    // Folds the values that shape the fixed part into one key, in which the order counts.
    // frame_top is among them because a result line that wraps differently rescales the curves.
    // The cursor's time and state are left out, so moving it doesn't force a redraw. Any new input
    // of draw_baro_fixed must be added here, or an old image would be put back.
    for (float v : {float(w.store.store_version), float(w.store.ntrj), float(w.run.PrmChng), float(w.settings.SftyF), float(w.settings.SftyH), w.view.xwBmin, w.view.xwBmax,
                    w.view.ywBmin, places.frame_top, w.view.zmin, w.view.zmax, w.view.tmin, w.view.tmax, float(W), float(H), w.units.FCvAlt, float(w.layout.Font)})
        key = (key ^ std::hash<float>{}(v)) * 1099511628211ull;
    if (!put_back_panel(w, 1, key)) {
        draw_baro_fixed(w, W, H, places);
        keep_panel_image(w, 1, key);
    }
    // Set again because draw_baro_fixed may leave the pixel projection behind, and a restored
    // image doesn't set this frame at all.
    baro_frame(w, places.frame_top);
    const bool cursor = w.input.xbaro != 0;
    const float navy[3] = {0, 0, 0.5f};
    // 7. The cursor line and its triangle.
    if (cursor) {
        const BaroCursor c = baro_cursor(w);
        glLineWidth(1.3333f);
        glColor3fv(navy);
        glBegin(GL_LINES);
        glVertex2f(c.t, c.z0);
        glVertex2f(c.t, c.z1);
        glEnd();
        glBegin(GL_TRIANGLES);
        for (const auto& q : c.tri) glVertex2f(q[0], q[1]);
        glEnd();
        glLineWidth(1.0f);
    }
    if (!kit::has_current()) return;
    kit::Kit& k = kit::current();
    const float rx = (w.view.xwBmax - w.view.xwBmin) / float(W);
    auto px = [&](float t) { return rx > 0 ? int((t - w.view.xwBmin) / rx) : 0; };
    baro_pixels(W, H);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // 8. The result line, whole: on one line at the largest size that fits the window's width, else in
    // lines at a readable size (result_line_layout), those after the first above the plot.
    if (!places.result.empty()) {
        k.set_font_size(places.result.front().size);
        if (cursor) glColor3fv(navy);
        else glColor3f(0, 0, 0);
        for (const PlacedText& t : places.result) baro_text(w, k, t.x, t.y, t.text);
    }
    // 9. The glider's state at the cursor.
    k.set_font_size(12);
    if (cursor) {
        // The widest expected row fixes the column where captions start, 4 pixels in from the
        // right edge; values are right-aligned to that same margin.
        const int xc = W - 4 - k.text_box(w.layout.Font, "UTC: 00:00:00").width;
        for (const StateRow& r : baro_state_rows(w)) {
            // Set for each row, since the value before it may have switched to dark red.
            glColor3fv(navy);
            baro_text(w, k, xc, r.y, r.caption);
            if (r.value.empty()) continue;
            if (r.dark_red) glColor3f(0.8f, 0, 0);
            baro_text(w, k, W - 4 - k.text_box(w.layout.Font, r.value).width, r.y, r.value);
        }
    }
    // 10. Time labels under the time lines.
    glColor3fv(navy);
    for (const TimeLabel& l : baro_time_labels(w)) {
        const kit::TextBox tb = k.text_box(w.layout.Font, l.text);
        // Centres the label on its time, 5 pixels above the panel's bottom.
        baro_text(w, k, px(l.t) - tb.width / 2, 5, l.text);
    }
    glDisable(GL_BLEND);
    glLineWidth(1.0f);
}

}  // namespace mw
