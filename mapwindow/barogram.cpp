#include "mapwindow/barogram.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"

namespace mw {

void update_baro_data(int n) {
    if (n < 0 || n >= ntrj || n >= kTrjRows) return;
    const TrjRow& r = pptrj[std::size_t(n)];
    TPla = r[0];
    XPla = r[1];
    YPla = r[2];
    ZPla = r[3];
    GPla = r[4];
    MPla = -r[5];
    int a = n, b = n;   // differences b - a
    if (n > 0 && n < ntrj - 1) { a = n - 1; b = n + 1; }
    else if (n > 0) { a = n - 1; b = n; }
    const TrjRow& ra = pptrj[std::size_t(a)];
    const TrjRow& rb = pptrj[std::size_t(b)];
    const float dt = rb[0] - ra[0];
    HdgPla = VPla = VPla_mps = VzPla = 0;
    if (a != b && dt > 0.0001f) {
        const float dx = rb[1] - ra[1], dy = rb[2] - ra[2], dz = rb[3] - ra[3];
        const float d = std::hypot(dx, dy);
        if (d > 0) HdgPla = float(std::atan2(dy, dx) * 180.0 / M_PI) - 90.0f;
        VPla_mps = d / dt;
        VPla = 3.6f * VPla_mps;
        VzPla = dz / dt;
    }
}

std::vector<StateRow> baro_state_rows() {
    char buf[64];
    std::vector<StateRow> rows;
    rows.push_back({130, "UTC:", s2hms(TPla)});
    std::snprintf(buf, sizeof buf, "%4d %s", int(std::lround(VPla * FCvV)), CUnitV.c_str());
    rows.push_back({110, "V  :", buf});
    std::snprintf(buf, sizeof buf, "%+.1f %s", double(VzPla * FCvV_Z), CUnitV_Z.c_str());
    rows.push_back({90, "Vz :", buf});
    auto alt = [&](float metres) {
        std::snprintf(buf, sizeof buf, "%5d %s", int(metres * FCvAlt), CUnitAlt.c_str());
        return std::string(buf);
    };
    rows.push_back({70, "Alt:", alt(ZPla)});
    rows.push_back({50, "AGL:", alt(ZPla - GPla)});
    rows.push_back({30, "Gnd:", alt(GPla)});
    const int mis = int(MPla);
    rows.push_back({10, "Mis:", (mis >= 1 && mis <= 994) ? alt(MPla) : std::string(), true});
    return rows;
}

std::vector<AltLine> baro_alt_lines(float zmax_m, float fcv_alt, bool feet, const std::string& unit) {
    std::vector<AltLine> lines;
    if (fcv_alt <= 0) return lines;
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
    for (int size = 16; size > 1; --size)
        if (text_width(size) < max_width) return size;
    return 1;
}

std::vector<Stroke> baro_strokes(bool stale, int sfty_f, int sfty_h) {
    std::vector<Stroke> out;
    const int n = std::clamp(ntrj, 0, kTrjRows);
    if (n == 0) return out;
    const Rgba brown{0.5f, 0.2f, 0};
    // Terrain as vertical bars from 0 to the elevation at every fix (a filled band along the flight).
    Stroke ground;
    ground.prim = Prim::Lines;
    ground.smooth = false;
    Stroke alt, mis;
    alt.width = mis.width = 1.5f;
    Stroke ticks;
    ticks.prim = Prim::Lines;
    ticks.width = 1.5f;
    const float h = 0.0666f * (zmax - zmin);
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = pptrj[std::size_t(i)];
        if (r[4] > 0) {
            ground.v.push_back({r[0], 0, brown});
            ground.v.push_back({r[0], r[4], brown});
        }
        alt.v.push_back({r[0], r[3], stale ? Rgba{0.6f, 0.6f, 0.6f} : track_color(r[5], r[3] - r[4], sfty_f, sfty_h)});
        const float m = (r[5] > -990.0f && r[5] <= 0.0f) ? r[5] : 0.0f;
        mis.v.push_back({r[0], m, missing_height_color(m, sfty_h)});
        if (r[6] > -200.0f) {
            const Rgba c = stale ? Rgba{0.6f, 0.6f, 0.6f} : Rgba{1, 0.5f, 0};
            ticks.v.push_back({r[0], zmin - h, c});
            ticks.v.push_back({r[0], zmin + h, c});
        }
    }
    out.push_back(std::move(alt));
    out.push_back(std::move(mis));
    if (!ticks.v.empty()) out.push_back(std::move(ticks));
    if (!ground.v.empty()) out.push_back(std::move(ground));
    return out;
}


std::vector<TimeLabel> baro_time_labels() {
    std::vector<TimeLabel> out;
    const int n = std::clamp(ntrj, 0, kTrjRows);
    if (n == 0) return out;
    const float t_last = pptrj[std::size_t(n - 1)][0];
    const float t_first = pptrj[0][0];
    out.push_back({t_first, s2hms(std::floor(t_first))});
    for (int k = 0; k <= tgrad_n; ++k) {
        const float t = tgrad_0 + float(k) * tgrad_s;
        if (t < t_last - 300.0f) out.push_back({t, s2hms(std::floor(t))});
    }
    return out;
}

BaroCursor baro_cursor() {
    BaroCursor c;
    const float h = 0.0666f * (zmax - zmin);
    c.t = std::floor(TPla);
    c.z0 = std::floor(zmin + h);
    c.z1 = std::floor(zmax);
    const float w = 0.0075f * (tmax - tmin);
    c.tri = {{{TPla - w, zmin}, {TPla, zmin + h}, {TPla + w, zmin}}};
    return c;
}

namespace {

void baro_frame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(xwBmin, xwBmax, ywBmin, ywBmax);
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

void text_at(kit::Kit& k, int x, int y, const std::string& s) {
    glRasterPos2i(x, y);
    k.draw_text(Font, s);
}

}  // namespace

int baro_panel_height() { return DisplayMap == 3 ? baroheight : WinTop; }

// Steps that change only with the rows, the settings and the panel's window: the grid, the curves,
// the terrain and the altitude labels.
void draw_baro_fixed(int W, int H) {
    const int n = std::clamp(ntrj, 0, kTrjRows);
    const auto lines = baro_alt_lines(zmax, FCvAlt, CUnitAlt == "ft", CUnitAlt);
    baro_frame();
    // 1. The grid: altitude lines, the axes, the time lines.
    glLineWidth(1.0f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (const AltLine& l : lines) {
        glVertex2f(tmin, l.z_metres);
        glVertex2f(tmax, l.z_metres);
    }
    glVertex2f(tmin, zmin);
    glVertex2f(tmin, zmax);
    glVertex2f(tmin, zmin);
    glVertex2f(tmax, zmin);
    const float t_last = n > 0 ? pptrj[std::size_t(n - 1)][0] : tmax;
    for (int k = 0; k <= tgrad_n; ++k) {
        const float t = tgrad_0 + float(k) * tgrad_s;
        if (!(t < t_last - 300.0f)) continue;
        glVertex2f(t, zmin);
        glVertex2f(t, zmax);
    }
    glEnd();
    // 2 to 4. Altitude by the check, missing height, airspace ticks.
    if (n > 0) {
        std::vector<Stroke> curves = baro_strokes(PrmChng != 0, SftyF, SftyH);
        std::erase_if(curves, [](const Stroke& s) { return s.prim == Prim::Lines && !s.smooth; });   // ground bars
        draw_strokes(curves);
        // 5. The terrain under the flight, filled from 0 up to its elevation.
        glLineWidth(1.0f);
        glColor3f(0.5f, 0.2f, 0.0f);
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i < n; ++i) {
            const TrjRow& r = pptrj[std::size_t(i)];
            glVertex2f(r[0], 0.0f);
            glVertex2f(r[0], std::max(0.0f, r[4]));
        }
        glEnd();
    }
    // 6. Altitude labels, right-aligned 4 pixels left of the axis.
    if (!kit::has_current()) return;
    kit::Kit& k = kit::current();
    const float ry = (ywBmax - ywBmin) / float(H), rx = (xwBmax - xwBmin) / float(W);
    baro_pixels(W, H);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    k.set_font_size(12);
    glColor3f(0, 0, 0);
    const int axis = rx > 0 ? int((tmin - xwBmin) / rx) : 0;
    for (const AltLine& l : lines) {
        if (l.label.empty()) continue;
        const kit::TextBox tb = k.text_box(Font, l.label);
        text_at(k, axis - 4 - tb.width, (ry > 0 ? int((l.z_metres - ywBmin) / ry) : 0) - tb.height / 2, l.label);
    }
    glDisable(GL_BLEND);
}

void draw_baro() {
    const int W = std::max(1, windowInfo.width), H = std::max(1, baro_panel_height());
    // The fixed part's image is kept between frames while the rows, the settings and the panel stay.
    uint64_t key = 1469598103934665603ull;
    for (float v : {float(store_version), float(ntrj), float(PrmChng), float(SftyF), float(SftyH), xwBmin, xwBmax,
                    ywBmin, ywBmax, zmin, zmax, tmin, tmax, float(W), float(H), FCvAlt, float(Font)})
        key = (key ^ std::hash<float>{}(v)) * 1099511628211ull;
    if (!put_back_panel(1, key)) {
        draw_baro_fixed(W, H);
        keep_panel_image(1, key);
    }
    baro_frame();
    const bool cursor = xbaro != 0;
    const float navy[3] = {0, 0, 0.5f};
    // 7. The cursor line and its triangle.
    if (cursor) {
        const BaroCursor c = baro_cursor();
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
    const float rx = (xwBmax - xwBmin) / float(W);
    auto px = [&](float t) { return rx > 0 ? int((t - xwBmin) / rx) : 0; };
    baro_pixels(W, H);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // 8. The result line, at the largest size that fits the window's width.
    if (!summary.empty()) {
        const int size = fitting_font_size(W, [&](int s) {
            k.set_font_size(s);
            return k.text_box(Font, summary).width;
        });
        k.set_font_size(size);
        const kit::TextBox tb = k.text_box(Font, summary);
        if (cursor) glColor3fv(navy);
        else glColor3f(0, 0, 0);
        text_at(k, (W - tb.width) / 2, H - tb.height, summary);
    }
    // 9. The glider's state at the cursor.
    k.set_font_size(12);
    if (cursor) {
        const int xc = W - 4 - k.text_box(Font, "UTC: 00:00:00").width;
        for (const StateRow& r : baro_state_rows()) {
            glColor3fv(navy);
            text_at(k, xc, r.y, r.caption);
            if (r.value.empty()) continue;
            if (r.dark_red) glColor3f(0.8f, 0, 0);
            text_at(k, W - 4 - k.text_box(Font, r.value).width, r.y, r.value);
        }
    }
    // 10. Time labels under the time lines.
    glColor3fv(navy);
    for (const TimeLabel& l : baro_time_labels()) {
        const kit::TextBox tb = k.text_box(Font, l.text);
        text_at(k, px(l.t) - tb.width / 2, 5, l.text);
    }
    glDisable(GL_BLEND);
    glLineWidth(1.0f);
}

}  // namespace mw
