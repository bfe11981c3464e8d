#include "mapwindow/map_layers.hpp"

#include <algorithm>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/view.hpp"

namespace mw {

namespace {
using Pts = std::vector<std::array<float, 2>>;
Stroke stroke(Prim p, float width, Rgba c, const Pts& pts, float ox = 0, float oy = 0, float scale = 1) {
    Stroke s;
    s.prim = p;
    s.width = width;
    for (auto q : pts) s.v.push_back({ox + q[0] * scale, oy + q[1] * scale, c});
    return s;
}

// The aeroplane sign of a class-0 field, in its own units (scaled by 0.0333 into symbol units).
constexpr std::array<std::array<float, 2>, 20> kPlaneSign{{{0, 25}, {-1, 25}, {-4, 22}, {-4, 8}, {-25, -3},
    {-25, -9}, {-4, -3}, {-3, -16}, {-10, -22}, {-10, -25}, {0, -21}, {10, -25}, {10, -22}, {3, -16}, {4, -3},
    {25, -9}, {25, -3}, {4, 8}, {4, 22}, {1, 25}}};
}  // namespace

std::vector<Stroke> border_strokes() {
    Stroke s = stroke(Prim::LineLoop, 1.5f, {0.7f, 0.7f, 0.7f},
                      {{xwrk1, ywrk1}, {xwrk2, ywrk1}, {xwrk2, ywrk2}, {xwrk1, ywrk2}});
    s.stipple = 0x0FFF;
    return {s};
}

std::vector<Stroke> field_strokes(float resol) {
    std::vector<Stroke> out;
    const int n = std::clamp(nb_apt, 0, kMaxApt);
    for (int i = 0; i < n; ++i) {
        const auto& p = apt_pp[std::size_t(i)];
        const int cls = apt_di[std::size_t(i)];
        const bool selected = apt_sel[std::size_t(i)] != 0;
        const float unit = resol * 400.0f / 48.0f * (cls == 0 ? 1.0f : 0.75f);
        const Pts shape = cls == 2   ? Pts{{-1.15f, 0.67f}, {1.15f, 0.67f}, {0, -1.34f}}
                          : cls == 3 ? Pts{{-1.15f, -0.67f}, {1.15f, -0.67f}, {0, 1.34f}}
                          : cls == 4 ? Pts{{0, -1.4f}, {1.4f, 0}, {0, 1.4f}, {-1.4f, 0}}
                                     : Pts{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        Stroke fill = stroke(Prim::Polygon, 1.5f, field_fill_color(cls, selected), shape, p[0], p[1], unit);
        fill.smooth = cls == 5;
        out.push_back(fill);
        const LineStyle ol = field_outline(i == SelApt);
        if (cls == 5) {
            out.push_back(stroke(Prim::Lines, ol.width, ol.color, {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}}, p[0], p[1], unit));
        } else {
            Stroke o = stroke(Prim::LineLoop, ol.width, ol.color, shape, p[0], p[1], unit);
            o.smooth = cls >= 2 && cls <= 4;
            out.push_back(o);
        }
        if (cls == 0) {
            Stroke sign;
            sign.prim = Prim::LineLoop;
            sign.width = 0.6666f;
            for (auto q : kPlaneSign)
                sign.v.push_back({p[0] + q[0] * 0.0333f * unit, p[1] + q[1] * 0.0333f * unit, {0.33f, 0.33f, 0.33f}});
            out.push_back(sign);
        }
    }
    return out;
}

std::vector<Stroke> escape_strokes() {
    std::vector<Stroke> out;
    const int n = std::clamp(ndeg, 0, kDegRows);
    int code = 0;
    bool open = false;
    for (int i = 0; i < n; ++i) {
        const DegRow& r = ppdeg[std::size_t(i)];
        if (r[0] == r[5] && r[0] <= -1000.0f && r[0] >= -1002.0f) {   // header: the route code six times
            code = int(r[0]);
            open = true;
            out.emplace_back();
            continue;
        }
        if (!open) continue;
        Stroke& s = out.back();
        if (s.v.empty()) {   // the first point's tag names the route: 10000 + 100 x route + 1
            const int route = (int(r[5]) - 10000) / 100;
            const bool selected = ndeg_sel > 0 && route == ndeg_sel - 1;
            const LineStyle st = escape_route_style(code, PrmChng != 0, selected);
            s.width = st.width;
            s.stipple = selected ? 0 : 0x0F0F;
            s.v.push_back({r[1], r[2], st.color});
            continue;
        }
        s.v.push_back({r[1], r[2], s.v.front().color});
    }
    std::erase_if(out, [](const Stroke& s) { return s.v.empty(); });
    return out;
}

std::vector<Stroke> track_strokes(float plane_size) {
    std::vector<Stroke> out;
    const int n = std::clamp(ntrj, 0, kTrjRows);
    if (n == 0) return out;
    const bool stale = PrmChng != 0;
    Stroke line;
    line.width = stale ? 1.0f : 2.5f;
    line.v.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = pptrj[std::size_t(i)];
        const Rgba c = stale ? Rgba{0.6f, 0.6f, 0.6f} : track_color(r[5], r[3] - r[4], SftyF, SftyH);
        line.v.push_back({r[1], r[2], c});
    }
    out.push_back(std::move(line));
    Stroke crosses;
    crosses.prim = Prim::Lines;
    crosses.width = 1.5f;
    const Rgba cc = stale ? Rgba{0.6f, 0.6f, 0.6f} : Rgba{1, 0.5f, 0};
    const float h = 0.4f * plane_size;
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = pptrj[std::size_t(i)];
        if (r[6] <= -200.0f) continue;
        crosses.v.push_back({r[1] - h, r[2] - h, cc});
        crosses.v.push_back({r[1] + h, r[2] + h, cc});
        crosses.v.push_back({r[1] - h, r[2] + h, cc});
        crosses.v.push_back({r[1] + h, r[2] - h, cc});
    }
    if (!crosses.v.empty()) out.push_back(std::move(crosses));
    return out;
}

std::vector<Stroke> scale_strokes(float km_sca, float nm_sca, float r, float xw_max, float yw_min) {
    const float ox = xw_max - km_sca - 20 * r, oy = yw_min + 20 * r;
    Stroke box = stroke(Prim::Polygon, 1.0f, {1, 1, 1, 0.5f},
                        {{-20 * r, -20 * r}, {km_sca + 20 * r, -20 * r}, {km_sca + 20 * r, 20 * r}, {-20 * r, 20 * r}}, ox, oy);
    const float nm = 1.852f * nm_sca;
    Stroke bar = stroke(Prim::Lines, 1.5f, {0, 0, 0},
                        {{0, -10 * r}, {0, 10 * r}, {km_sca, 0}, {km_sca, 10 * r}, {0, 0}, {km_sca, 0}, {nm, 0}, {nm, -10 * r}},
                        ox, oy);
    bar.smooth = false;
    return {box, bar};
}

ScaleTexts scale_texts(float km_sca, float nm_sca, float resol, int map_wid) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%d km", int(km_sca / 1000.0f));
    std::snprintf(b, sizeof b, "%d NM", int(nm_sca / 1000.0f));
    return {a, b, resol > 0 ? int(float(map_wid) - km_sca / resol - 10.0f) : 0};
}

void draw_strokes(const std::vector<Stroke>& strokes) {
    for (const Stroke& s : strokes) {
        if (s.smooth) {
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        if (s.stipple) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, s.stipple);
        }
        glLineWidth(s.width);
        GLenum mode = s.prim == Prim::LineLoop ? GL_LINE_LOOP
                      : s.prim == Prim::Polygon ? GL_POLYGON
                      : s.prim == Prim::Lines   ? GL_LINES
                                                : GL_LINE_STRIP;
        glBegin(mode);
        for (const Vertex& v : s.v) {
            glColor4f(v.color.r, v.color.g, v.color.b, v.color.a);
            glVertex2f(v.x, v.y);
        }
        glEnd();
        if (s.stipple) glDisable(GL_LINE_STIPPLE);
        if (s.smooth) {
            glDisable(GL_LINE_SMOOTH);
            glDisable(GL_BLEND);
        }
    }
    glLineWidth(1.0f);
}

void draw_map_layers() {
    if (xwrk2 > xwrk1 && ywrk2 > ywrk1) draw_strokes(border_strokes());
    if (nb_apt > 0) draw_strokes(field_strokes(resol));
    if (ShoDeg && ndeg > 0) draw_strokes(escape_strokes());
    if (ntrj > 0) draw_strokes(track_strokes(PlaneSize));
    if (Computed && KmSca > 0 && resol > 0) {
        draw_strokes(scale_strokes(KmSca, NMSca, resol, xwMmax, ywMmin));
        if (!kit::has_current()) return;
        kit::Kit& k = kit::current();
        const ScaleTexts t = scale_texts(KmSca, NMSca, resol, MapWid);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, MapWid, 0, MapTop, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        k.set_font_size(12);
        glColor3f(0, 0, 0);
        glRasterPos2i(t.x, 25);
        k.draw_text(Font, t.km);
        // Kept inside the panel: a raster position below it would drop the text.
        glRasterPos2i(t.x, std::max(1, 15 - k.text_box(Font, t.nm).height));
        k.draw_text(Font, t.nm);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
}

namespace {
// Geometry that changes only with the store (track, airspace outlines, fields) is compiled into
// display lists and rebuilt when the store changes. The full map layers are drawn by the map-layer
// routines; here the map panel shows the track, the outlines and the fields plainly.
struct GeometryCache {
    GLuint base = 0;
    int32_t version = -1;
};
GeometryCache g_geom;

void compile_geometry() {
    if (g_geom.base == 0) g_geom.base = glGenLists(3);
    if (g_geom.base == 0) return;
    int n = std::min(ntrj, kTrjRows);
    glNewList(g_geom.base, GL_COMPILE);
    if (n > 0) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; ++i) glVertex2f(pptrj[std::size_t(i)][1], pptrj[std::size_t(i)][2]);
        glEnd();
    }
    glEndList();
    glNewList(g_geom.base + 1, GL_COMPILE);
    const AsDisplayArrays& d = as_arrays();
    if (AS_Loaded && d.zon.allocated() && d.pp.allocated()) {
        int nz = std::min(d.nbzon, kMaxZon);
        for (int z = 0; z < nz; ++z) {
            int cls = d.zon(0, z), a = d.zon(1, z), b = std::min(d.zon(2, z), kMaxAsPts - 1);
            if (cls < 0 || cls >= mxtyp || a < 0 || b < a || !AS_Sel[std::size_t(cls)] || !AS_Act[std::size_t(z)]) continue;
            const auto& c = AS_Col[std::size_t(cls)];
            glColor3f(c[0], c[1], c[2]);
            glBegin(GL_LINE_LOOP);
            for (int k = a; k <= b; ++k) glVertex2f(d.pp(0, k), d.pp(1, k));
            glEnd();
        }
    }
    glEndList();
    glNewList(g_geom.base + 2, GL_COMPILE);
    glBegin(GL_POINTS);
    for (int i = 0; i < std::min(nb_apt, kMaxApt); ++i) {
        int cls = apt_di[std::size_t(i)];
        if (cls == 0) glColor3f(0.0f, 0.6f, 0.0f);
        else glColor3f(0.9f, 0.5f, 0.0f);
        glVertex2f(apt_pp[std::size_t(i)][0], apt_pp[std::size_t(i)][1]);
    }
    glEnd();
    glEndList();
    g_geom.version = store_version;
}

}  // namespace

void draw_map() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(xwMmin, xwMmax, ywMmin, ywMmax);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw_terrain_image();
    if (g_geom.version != store_version || g_geom.base == 0) compile_geometry();
    if (g_geom.base == 0) return;
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glLineWidth(2.0f);
    glCallList(g_geom.base + 1);
    glPointSize(5.0f);
    glCallList(g_geom.base + 2);
    glPointSize(1.0f);
    glLineWidth(2.5f);
    glColor3f(0.0f, 0.0f, 0.8f);
    glCallList(g_geom.base);
    draw_map_layers();
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

}  // namespace mw
