#include "mapwindow/barogram.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

#include "mapwindow/display_store.hpp"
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

void draw_baro_curves() { draw_strokes(baro_strokes(PrmChng != 0, SftyF, SftyH)); }

void draw_baro() {
    // The panel's image is kept between frames while the rows, the settings and its window stay.
    uint64_t key = 1469598103934665603ull;
    for (float v : {float(store_version), float(ntrj), float(PrmChng), float(SftyF), float(SftyH), xwBmin, xwBmax,
                    ywBmin, ywBmax, zmin, zmax})
        key = (key ^ std::hash<float>{}(v)) * 1099511628211ull;
    if (!put_back_panel(1, key)) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(xwBmin, xwBmax, ywBmin, ywBmax);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        int n = std::min(ntrj, kTrjRows);
        glColor3f(0.55f, 0.35f, 0.15f);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; ++i)
            if (pptrj[std::size_t(i)][4] > -999.0f) glVertex2f(pptrj[std::size_t(i)][0], pptrj[std::size_t(i)][4]);
        glEnd();
        glColor3f(0.0f, 0.0f, 0.0f);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; ++i) glVertex2f(pptrj[std::size_t(i)][0], pptrj[std::size_t(i)][3]);
        glEnd();
        draw_baro_curves();
        keep_panel_image(1, key);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(xwBmin, xwBmax, ywBmin, ywBmax);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}


}  // namespace mw
