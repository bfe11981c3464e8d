#include "mapwindow/map_layers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/reach_display.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

namespace {

constexpr float kPi = 3.14159265358979f;
const Rgba kStaleGrey{0.6f, 0.6f, 0.6f};

using Pts = std::vector<std::array<float, 2>>;
Stroke stroke(Prim p, float width, Rgba c, const Pts& pts, float ox = 0, float oy = 0, float scale = 1) {
    Stroke s;
    s.prim = p;
    s.width = width;
    s.v.reserve(pts.size());
    for (auto q : pts) s.v.push_back({ox + q[0] * scale, oy + q[1] * scale, c});
    return s;
}
Rgba rgb(const std::array<float, 3>& c, float a = 1) { return {c[0], c[1], c[2], a}; }

// The aeroplane sign of a class-0 field, in its own units (scaled by 0.0333 into symbol units).
constexpr std::array<std::array<float, 2>, 20> kPlaneSign{{{0, 25}, {-1, 25}, {-4, 22}, {-4, 8}, {-25, -3},
    {-25, -9}, {-4, -3}, {-3, -16}, {-10, -22}, {-10, -25}, {0, -21}, {10, -25}, {10, -22}, {3, -16}, {4, -3},
    {25, -9}, {25, -3}, {4, 8}, {4, 22}, {1, 25}}};

}  // namespace

// ---- frames -------------------------------------------------------------------------------------

void set2DMatrix(Frame f) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    switch (f) {
        case Frame::Map: gluOrtho2D(xwMmin, xwMmax, ywMmin, ywMmax); break;
        case Frame::Barogram: gluOrtho2D(xwBmin, xwBmax, ywBmin, ywBmax); break;
        case Frame::Profile: gluOrtho2D(xwDmin, xwDmax, ywDmin, ywDmax); break;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void set2DIdentity(PixelFrame f) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const int ww = std::max(1, windowInfo.width), wh = std::max(1, windowInfo.height);
    switch (f) {
        case PixelFrame::Map: gluOrtho2D(0, std::max(1, MapWid), 0, std::max(1, MapTop)); break;
        case PixelFrame::Barogram: gluOrtho2D(0, ww, 0, std::max(1, baroheight)); break;
        case PixelFrame::Window: gluOrtho2D(0, ww, 0, wh); break;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// ---- the order of the layers --------------------------------------------------------------------

const char* layer_name(Layer l) {
    switch (l) {
        case Layer::TerrainImage: return "terrain image";
        case Layer::Border: return "working window";
        case Layer::Fields: return "landing fields";
        case Layer::Task: return "task";
        case Layer::Escape: return "escape routes";
        case Layer::Airspace: return "airspace";
        case Layer::GridLines: return "grid lines";
        case Layer::Trajectory: return "trajectory";
        case Layer::ReachOutline: return "basic reach outline";
        case Layer::ReachArea: return "reach area";
        case Layer::GliderCross: return "glider cross";
        case Layer::Silhouette: return "glider silhouette";
        case Layer::WindArrow: return "wind arrow";
        case Layer::MeasureLine: return "wind-measure line";
        case Layer::ManualRoute: return "manual route";
        case Layer::ScaleBar: return "scale bar";
        case Layer::GridLabels: return "grid labels";
        case Layer::MarkerLabels: return "marker labels";
        case Layer::CursorLabels: return "cursor labels";
        case Layer::ClassBox: return "class box";
        case Layer::AsLegend: return "airspace legend";
        case Layer::GgrLabels: return "glide-ratio labels";
        case Layer::ArrivalLabels: return "arrival-height labels";
        case Layer::MeasureTexts: return "wind-measure texts";
        case Layer::ReachLegend: return "reach legend";
    }
    return "?";
}

std::vector<Layer> layers_drawn(const LayerSwitches& s) {
    std::vector<Layer> out{Layer::TerrainImage, Layer::Border};
    if (s.nb_apt >= 0) out.push_back(Layer::Fields);
    if (s.ShoCIR && s.nb_wp > 0) out.push_back(Layer::Task);
    if (s.ShoDeg && s.ntrj > 0) out.push_back(Layer::Escape);
    if (s.ShoAS && s.as_nbzon > 0) out.push_back(Layer::Airspace);
    if (s.DrawGrid && s.Computed) out.push_back(Layer::GridLines);
    if (s.ntrj > 0) {
        out.push_back(Layer::Trajectory);
        if (s.ShoGGR && s.XPla > 0) out.push_back(Layer::ReachOutline);
        if (s.ShoRch && s.XPla > 0) out.push_back(Layer::ReachArea);
        if (s.na_deg >= 0) {
            out.push_back(Layer::GliderCross);
        } else if (s.xbaro && !s.ShoRch) {
            out.push_back(Layer::Silhouette);
            if (s.WindSpeed > 0.5f) out.push_back(Layer::WindArrow);
        }
    }
    if (s.Measure && s.XPla != 0) out.push_back(Layer::MeasureLine);
    if (s.ManDeg && s.nman >= 0) out.push_back(Layer::ManualRoute);
    if (s.Computed) out.push_back(Layer::ScaleBar);
    if (s.DrawGrid && s.Computed) out.push_back(Layer::GridLabels);
    if (s.nb_mkr > 0) out.push_back(Layer::MarkerLabels);
    out.push_back(Layer::CursorLabels);
    if (s.SelDif) out.push_back(Layer::ClassBox);
    if (s.ShoAS && s.as_nbzon > 0) out.push_back(Layer::AsLegend);
    if (s.ShoGGR && s.XPla > 0) out.push_back(Layer::GgrLabels);
    if (s.ShoRch && s.N_ArrHei != 0) out.push_back(Layer::ArrivalLabels);
    if (s.Measure && std::fabs(s.measure_dt) > 0.01f) out.push_back(Layer::MeasureTexts);
    if (s.ShoRch && s.DispReach > 3 && s.ReachDone) out.push_back(Layer::ReachLegend);
    return out;
}

LayerSwitches layer_switches() {
    LayerSwitches s;
    s.nb_apt = nb_apt;
    s.nb_wp = nb_wp;
    s.ntrj = ntrj;
    s.nb_mkr = nb_mkr;
    s.as_nbzon = as_arrays().nbzon;
    s.ShoCIR = ShoCIR;
    s.ShoDeg = ShoDeg;
    s.ShoAS = ShoAS;
    s.DrawGrid = DrawGrid;
    s.ShoGGR = ShoGGR;
    s.ShoRch = ShoRch;
    s.Computed = Computed;
    s.Measure = Measure;
    s.ManDeg = ManDeg;
    s.nman = nman;
    s.na_deg = na_deg;
    s.xbaro = xbaro;
    s.SelDif = SelDif;
    s.N_ArrHei = N_ArrHei;
    s.DispReach = DispReach;
    s.ReachDone = ReachDone;
    s.XPla = XPla;
    s.WindSpeed = WindSpeed;
    s.measure_dt = TPla - TMs;
    return s;
}

// ---- strokes ------------------------------------------------------------------------------------

std::vector<Stroke> border_strokes() {
    if (!(xwrk2 > xwrk1 && ywrk2 > ywrk1)) return {};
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
        fill.smooth = cls == 5;   // the marker's translucent fill needs blending
        out.push_back(fill);
        const LineStyle ol = field_outline(i == SelApt);
        if (cls == 5) {
            Stroke d = stroke(Prim::Lines, ol.width, ol.color, {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}}, p[0], p[1], unit);
            d.smooth = false;
            out.push_back(d);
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

std::vector<Stroke> field_strokes_by_kind(float resol) {
    std::vector<Stroke> s = field_strokes(resol);
    auto group = [](const Stroke& st) {
        if (st.prim == Prim::Polygon) return 0;
        return st.width < 1.0f ? 2 : 1;   // the aeroplane signs are the thin lines
    };
    std::stable_sort(s.begin(), s.end(), [&](const Stroke& a, const Stroke& b) {
        const int ga = group(a), gb = group(b);
        if (ga != gb) return ga < gb;
        if (a.smooth != b.smooth) return !a.smooth;
        return a.width < b.width;
    });
    return s;
}

std::vector<Stroke> task_strokes() {
    std::vector<Stroke> out;
    const int n = std::clamp(nb_wp, 0, kMaxWp);
    if (n < 2) return out;
    const Rgba c = rgb(ColTsk);
    Stroke line;
    line.width = WidTsk > 0 ? WidTsk : 1.0f;
    for (int i = 1; i < n; ++i) line.v.push_back({wp_pp[std::size_t(i)][0], wp_pp[std::size_t(i)][1], c});
    out.push_back(std::move(line));
    for (int i = 1; i < n; ++i) {
        const int ns = std::clamp(wp_sec_num[std::size_t(i)], 0, kWpSecPts);
        if (ns < 2) continue;
        Stroke sec;
        sec.width = 2.5f;
        for (int k = 0; k < ns; ++k) {
            const auto& q = wp_sec[std::size_t(i)][std::size_t(k)];
            sec.v.push_back({q[0], q[1], c});
        }
        out.push_back(std::move(sec));
    }
    return out;
}

std::vector<Stroke> escape_strokes() {
    std::vector<Stroke> out;
    const int n = std::clamp(ndeg, 0, kDegRows);
    int route = -1;   // routes counted from 0 in the order of their headers
    for (int i = 0; i < n; ++i) {
        const DegRow& r = ppdeg[std::size_t(i)];
        if (r[0] == r[5] && r[0] <= -1000.0f && r[0] >= -1002.0f) {   // header: the route code six times
            ++route;
            const bool selected = ndeg_sel >= 1 && route == ndeg_sel - 1;
            const LineStyle st = escape_route_style(int(r[0]), PrmChng != 0, selected);
            Stroke s;
            s.width = st.width;
            s.stipple = 0x0F0F;
            s.v.push_back({0, 0, st.color});   // colour holder, dropped below
            out.push_back(std::move(s));
            continue;
        }
        if (out.empty()) continue;   // points before any header belong to no route
        Stroke& s = out.back();
        s.v.push_back({r[1], r[2], s.v.front().color});
    }
    for (Stroke& s : out) s.v.erase(s.v.begin());
    std::erase_if(out, [](const Stroke& s) { return s.v.size() < 2; });
    return out;
}

std::vector<Stroke> airspace_strokes() {
    std::vector<Stroke> out;
    const AsDisplayArrays& d = as_arrays();
    if (!d.zon.allocated() || !d.pp.allocated()) return out;
    const int nz = std::clamp(d.nbzon, 0, kMaxZon);
    for (int z = 0; z < nz; ++z) {
        const int cls = d.zon(0, z), a = d.zon(1, z), b = std::min(d.zon(2, z), kMaxAsPts - 1);
        if (cls < 0 || cls >= mxtyp || a < 0 || b <= a) continue;
        const int state = AS_Trig[std::size_t(z)] % 100;
        const std::optional<float> w =
            zone_width(state, AS_Sel[std::size_t(cls)] != 0, AS_ShoAct != 0, float(d.sp(1, cls)));
        if (!w) continue;
        const Rgba c = zone_color(rgb(AS_Col[std::size_t(cls)]), AS_Act[std::size_t(z)] != 0, false);
        Stroke s;
        s.width = *w;
        s.stipple = d.sp(0, cls) != 0 ? 0x0F0F : 0;
        s.v.reserve(std::size_t(b - a + 1));
        for (int k = a; k <= b; ++k) s.v.push_back({d.pp(0, k), d.pp(1, k), c});
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<Stroke> cursor_zone_strokes() {
    std::vector<Stroke> out;
    const AsDisplayArrays& d = as_arrays();
    if (!d.zon.allocated() || !d.pp.allocated()) return out;
    const int n = std::clamp(cur_zon, 0, kMaxCz);
    for (int i = 0; i < n; ++i) {
        const int z = CZ[std::size_t(i)];
        if (z < 0 || z >= std::min(d.nbzon, kMaxZon)) continue;
        const int cls = d.zon(0, z), a = d.zon(1, z), b = std::min(d.zon(2, z), kMaxAsPts - 1);
        if (cls < 0 || cls >= mxtyp || a < 0 || b <= a || !AS_Sel[std::size_t(cls)]) continue;
        const Rgba c = zone_color(rgb(AS_Col[std::size_t(cls)]), AS_Act[std::size_t(z)] != 0, true);
        Stroke s;
        s.width = 4.0f;
        for (int k = a; k <= b; ++k) s.v.push_back({d.pp(0, k), d.pp(1, k), c});
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<Stroke> track_strokes(float min_step) {
    std::vector<Stroke> out;
    const int n = std::clamp(ntrj, 0, kTrjRows);
    if (n == 0) return out;
    const bool stale = PrmChng != 0;
    Stroke line;
    line.width = stale ? 1.0f : 2.5f;
    line.v.reserve(std::size_t(n));
    const float step2 = min_step * min_step;
    Vertex skipped;
    bool have_skipped = false;
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = pptrj[std::size_t(i)];
        const Vertex v{r[1], r[2], stale ? kStaleGrey : track_color(r[5], r[3] - r[4], SftyF, SftyH)};
        if (!line.v.empty() && i < n - 1) {
            const Vertex& last = line.v.back();
            const float dx = v.x - last.x, dy = v.y - last.y;
            if (v.color == last.color && dx * dx + dy * dy < step2) {
                skipped = v;
                have_skipped = true;
                continue;
            }
        }
        // Where the colour changes the fix before keeps its place, so the change stays where it was.
        if (have_skipped && !line.v.empty() && !(v.color == line.v.back().color)) line.v.push_back(skipped);
        have_skipped = false;
        line.v.push_back(v);
    }
    out.push_back(std::move(line));
    return out;
}

Stroke cross_stroke(float x, float y, float h, Rgba c, float width) {
    Stroke s = stroke(Prim::Lines, width, c, {{x - h, y - h}, {x + h, y + h}, {x - h, y + h}, {x + h, y - h}});
    return s;
}

std::vector<Stroke> track_cross_strokes(float plane_size) {
    const int n = std::clamp(ntrj, 0, kTrjRows);
    Stroke crosses;
    crosses.prim = Prim::Lines;
    crosses.width = 1.5f;
    const Rgba cc = PrmChng != 0 ? kStaleGrey : Rgba{1, 0.5f, 0};
    const float h = 0.4f * plane_size;
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = pptrj[std::size_t(i)];
        if (r[6] <= -200.0f) continue;
        Stroke c = cross_stroke(r[1], r[2], h, cc, 1.5f);
        crosses.v.insert(crosses.v.end(), c.v.begin(), c.v.end());
    }
    if (crosses.v.empty()) return {};
    return {crosses};
}

bool silhouette_highlighted(bool measure, float hdg, float hdg_start) {
    if (!measure) return false;
    const float d = std::fabs(hdg - hdg_start);
    return d < 10.0f || d > 350.0f;
}

std::vector<Stroke> silhouette_strokes(float x, float y, float hdg, float plane_size, float plane_scale,
                                       bool highlighted) {
    std::vector<Stroke> out;
    const int nf = std::clamp(nfu, 0, kSilPts), nw = std::clamp(nwi, 0, kSilPts), nt = std::clamp(nta, 0, kSilPts);
    if (nf <= 0) return out;
    const float s = 2.0f * plane_scale * plane_size;
    const float a = hdg * kPi / 180.0f, ca = std::cos(a), sa = std::sin(a);
    const Rgba fill = highlighted ? Rgba{1, 0, 1, 0.45f} : Rgba{0, 0, 1, 0.45f};
    const Rgba line = highlighted ? Rgba{1, 0, 1, 0.75f} : Rgba{0, 0, 1, 0.75f};
    for (float mirror : {-1.0f, 1.0f}) {
        auto put = [&](Stroke& st, float px, float py, Rgba c) {
            px *= mirror;
            st.v.push_back({x + s * (ca * px - sa * py), y + s * (sa * px + ca * py), c});
        };
        auto part = [&](const std::array<float, kSilPts>& xs, const std::array<float, kSilPts>& ys, int n) {
            if (n < 3) return;
            Stroke p;
            p.prim = Prim::Polygon;
            p.width = plane_scale;
            for (int k = 0; k < n; ++k) put(p, xs[std::size_t(k)], ys[std::size_t(k)], fill);
            out.push_back(std::move(p));
        };
        part(xfu, yfu, nf);
        part(xwi, ywi, nw);
        part(xta, yta, nt);
        Stroke o;
        o.width = plane_scale;
        auto fus = [&](int from, int to) {
            for (int k = std::max(from, 0); k <= std::min(to, nf - 1); ++k)
                put(o, xfu[std::size_t(k)], yfu[std::size_t(k)], line);
        };
        fus(0, njo[0]);
        for (int k = 0; k < nw; ++k) put(o, xwi[std::size_t(k)], ywi[std::size_t(k)], line);
        fus(njo[1], njo[2]);
        for (int k = 0; k < nt; ++k) put(o, xta[std::size_t(k)], yta[std::size_t(k)], line);
        fus(njo[3], nf - 1);
        out.push_back(std::move(o));
    }
    return out;
}

WindArrow wind_arrow(float x, float y, float speed, float dir, float plane_size, float wind_scale,
                     float half_text_m) {
    WindArrow w;
    const float L = 3.0f * wind_scale * plane_size, S = speed;
    const float a = (180.0f - dir) * kPi / 180.0f, ca = std::cos(a), sa = std::sin(a);
    auto at = [&](float px, float py) { return std::array<float, 2>{x + ca * px - sa * py, y + sa * px + ca * py}; };
    const float base = -L * (0.5f + S / 120.0f), half = L * (0.1f + S / 600.0f);
    const auto tip = at(0, L * (S / 120.0f - 0.5f));
    const auto left = at(-half, base), right = at(half, base);
    const auto notch = at(0, -L * (0.5f + S / 200.0f));
    const Rgba fill = rgb(ColWnd2), line = rgb(ColWnd1);
    Stroke f = stroke(Prim::Triangles, 1.0f, fill, {tip, notch, left, tip, notch, right});
    Stroke o = stroke(Prim::LineLoop, 1.75f, line, {tip, left, notch, right});
    w.strokes = {f, o};
    const auto lab = at(0, base - half_text_m);
    w.label_x = lab[0];
    w.label_y = lab[1];
    return w;
}

std::vector<Stroke> measure_strokes(float xs, float ys, float xg, float yg, float plane_size) {
    const Rgba m{1, 0, 1};
    Stroke line = stroke(Prim::LineStrip, 2.25f, m, {{xs, ys}, {xg, yg}});
    line.stipple = 0x8F8F;
    return {line, cross_stroke(xs, ys, plane_size, m, 2.25f)};
}

std::vector<Stroke> manual_route_strokes(float plane_size) {
    std::vector<Stroke> out;
    const int last = std::min(nman, int(ppman.size()) - 1);
    if (last < 0) return out;
    Stroke line;
    line.width = RchDeg ? 1.5f : 2.25f;
    line.stipple = 0x8F8F;
    const Rgba lc = RchDeg ? Rgba{0, 0, 0} : Rgba{1, 1, 0};
    for (int i = 0; i <= last; ++i) line.v.push_back({ppman[std::size_t(i)][0], ppman[std::size_t(i)][1], lc});
    out.push_back(std::move(line));
    auto pt = [&](int i) { return ppman[std::size_t(i)]; };
    if (RchDeg) {
        const Rgba c = rgb(ColRng);
        out.push_back(cross_stroke(pt(0)[0], pt(0)[1], plane_size, c, 1.75f));
        out.push_back(cross_stroke(pt(last)[0], pt(last)[1], plane_size, c, 1.75f));
    } else {
        for (int i = 0; i <= last; ++i) {
            const Rgba c = i == curman ? Rgba{1, 0.5f, 0} : Rgba{1, 1, 0};
            const float h = i == 0 || i == last ? plane_size : 0.5f * plane_size;
            out.push_back(cross_stroke(pt(i)[0], pt(i)[1], h, c, 1.75f));
        }
    }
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

ScaleTexts scale_texts(float km_sca, float nm_sca, float resol, int map_wid, int text_height) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%d km", int(km_sca / 1000.0f));
    std::snprintf(b, sizeof b, "%d NM", int(nm_sca / 1000.0f));
    ScaleTexts t{a, b, resol > 0 ? int(float(map_wid) - km_sca / resol - 10.0f) : 0};
    // Above the bar (20 pixels up) its kilometres; below it the nautical miles, whose capitals
    // (three quarters of the text height) end 5 pixels under the bar and stay inside the panel.
    t.km_y = 25;
    t.nm_y = std::max(2, 15 - 3 * text_height / 4);
    return t;
}

// ---- drawing ------------------------------------------------------------------------------------

namespace {

void reset_gl_state() {
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// Text at pixel (x, y) of the current pixel frame, also when that point lies outside the viewport
// (the raster position is set inside and moved from there).
void text_at(int face, float x, float y, const std::string& s) {
    if (!kit::has_current() || !face) return;
    const float rx = std::max(x, 0.0f), ry = std::max(y, 0.0f);
    glRasterPos2f(rx, ry);
    if (rx != x || ry != y) glBitmap(0, 0, 0, 0, x - rx, y - ry, nullptr);
    kit::current().draw_text(face, s);
}

// A display list compiled from strokes, rebuilt only when its key changes (or the GL context is
// another one: lists belong to the context that made them).
struct ListCache {
    GLuint id = 0;
    uint64_t key = 0;
    bool valid = false;
    void* ctx = nullptr;
};

void draw_cached(ListCache& c, uint64_t key, const std::function<std::vector<Stroke>()>& build) {
    void* ctx = reinterpret_cast<void*>(glXGetCurrentContext());
    if (c.ctx != ctx) c = ListCache{0, 0, false, ctx};
    if (c.id == 0) c.id = glGenLists(1);
    if (c.id == 0) {   // no list to be had: draw directly
        draw_strokes(batch_strokes(build()));
        return;
    }
    if (!c.valid || c.key != key) {
        glNewList(c.id, GL_COMPILE);
        draw_strokes(batch_strokes(build()));
        glEndList();
        c.key = key;
        c.valid = true;
    }
    glCallList(c.id);
}

struct Hash {
    uint64_t h = 1469598103934665603ull;
    Hash& bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return *this;
    }
    template <class T>
    Hash& add(const T& v) {
        return bytes(&v, sizeof v);
    }
};

ListCache g_fields, g_task, g_escape, g_airspace, g_track, g_crosses;

uint64_t track_key() {
    Hash h;
    h.add(store_version).add(ntrj).add(PrmChng).add(SftyF).add(SftyH);
    const int n = std::clamp(ntrj, 0, kTrjRows);
    if (n > 0) h.add(pptrj[0]).add(pptrj[std::size_t(n - 1)]);
    return h.h;
}

}  // namespace

void draw_strokes(const std::vector<Stroke>& strokes) {
    for (const Stroke& s : strokes) {
        if (s.v.empty()) continue;
        if (s.smooth) {
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        if (s.stipple) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, s.stipple);
        }
        glLineWidth(s.width > 0 ? s.width : 1.0f);
        const GLenum mode = s.prim == Prim::LineLoop    ? GL_LINE_LOOP
                            : s.prim == Prim::Polygon   ? GL_POLYGON
                            : s.prim == Prim::Lines     ? GL_LINES
                            : s.prim == Prim::Triangles ? GL_TRIANGLES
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

std::vector<Stroke> batch_strokes(const std::vector<Stroke>& strokes) {
    std::vector<Stroke> out;
    auto as_batch = [](const Stroke& s) {
        Stroke b;
        b.width = s.width;
        b.stipple = s.stipple;
        b.smooth = s.smooth;
        const std::size_t n = s.v.size();
        switch (s.prim) {
            case Prim::Lines:
            case Prim::Triangles:
                b.prim = s.prim;
                b.v = s.v;
                if (s.prim == Prim::Lines) b.v.resize(n / 2 * 2);
                else b.v.resize(n / 3 * 3);
                break;
            case Prim::LineStrip:
            case Prim::LineLoop:
                b.prim = Prim::Lines;
                for (std::size_t i = 0; i + 1 < n; ++i) {
                    b.v.push_back(s.v[i]);
                    b.v.push_back(s.v[i + 1]);
                }
                if (s.prim == Prim::LineLoop && n > 2) {
                    b.v.push_back(s.v[n - 1]);
                    b.v.push_back(s.v[0]);
                }
                break;
            case Prim::Polygon:   // as a fan from its first point
                b.prim = Prim::Triangles;
                for (std::size_t i = 1; i + 1 < n; ++i) {
                    b.v.push_back(s.v[0]);
                    b.v.push_back(s.v[i]);
                    b.v.push_back(s.v[i + 1]);
                }
                break;
        }
        return b;
    };
    for (const Stroke& s : strokes) {
        if (s.v.empty()) continue;
        // A dashed line keeps its own primitive: its pattern runs along the whole line.
        if (s.stipple && s.prim != Prim::Lines) {
            out.push_back(s);
            continue;
        }
        Stroke b = as_batch(s);
        if (b.v.empty()) continue;
        if (!out.empty()) {
            Stroke& last = out.back();
            if (last.prim == b.prim && last.width == b.width && last.stipple == b.stipple && last.smooth == b.smooth &&
                (b.prim == Prim::Lines || b.prim == Prim::Triangles) && !(b.stipple && b.prim != Prim::Lines)) {
                last.v.insert(last.v.end(), b.v.begin(), b.v.end());
                continue;
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

void draw_border() {
    set2DMatrix(Frame::Map);
    draw_strokes(border_strokes());
}

namespace {

uint64_t fields_key() {
    Hash h;
    const int n = std::clamp(nb_apt, 0, kMaxApt);
    h.add(n).add(SelApt).add(resol);
    h.bytes(apt_pp.data(), sizeof(apt_pp[0]) * std::size_t(n));
    h.bytes(apt_di.data(), sizeof(apt_di[0]) * std::size_t(n));
    h.bytes(apt_sel.data(), sizeof(apt_sel[0]) * std::size_t(n));
    return h.h;
}

uint64_t task_key() {
    Hash h;
    const int n = std::clamp(nb_wp, 0, kMaxWp);
    h.add(n).add(ColTsk).add(WidTsk);
    for (int i = 0; i < n; ++i) h.add(wp_pp[std::size_t(i)]).add(wp_sec_num[std::size_t(i)]).add(wp_sec[std::size_t(i)]);
    return h.h;
}

uint64_t escape_key() {
    Hash h;
    h.add(store_version).add(ndeg).add(PrmChng).add(ndeg_sel);
    const int n = std::clamp(ndeg, 0, kDegRows);
    if (n > 0) h.add(ppdeg[0]).add(ppdeg[std::size_t(n - 1)]);
    return h.h;
}

uint64_t airspace_key() {
    const AsDisplayArrays& d = as_arrays();
    const int nz = std::clamp(d.nbzon, 0, kMaxZon);
    Hash h;
    h.add(store_version).add(nz).add(AS_ShoAct).add(AS_Sel).add(AS_Col).add(d.sp).add(AS_Loaded);
    h.add(static_cast<const void*>(d.pp.allocated() ? &d.pp(0, 0) : nullptr));
    for (int z = 0; z < nz; ++z) {
        h.add(AS_Act[std::size_t(z)]).add(AS_Trig[std::size_t(z)] % 100);
        if (d.zon.allocated()) h.add(d.zon(0, z)).add(d.zon(1, z)).add(d.zon(2, z));
    }
    return h.h;
}

}  // namespace

void draw_apt() {
    set2DMatrix(Frame::Map);
    const float r = resol;
    draw_cached(g_fields, fields_key(), [r] { return field_strokes_by_kind(r); });
    glLineWidth(1.5f);   // the symbols leave the width at 1.5
}

void draw_task() {
    set2DMatrix(Frame::Map);
    draw_cached(g_task, task_key(), [] { return task_strokes(); });
}

void draw_escape() {
    set2DMatrix(Frame::Map);
    draw_cached(g_escape, escape_key(), [] { return escape_strokes(); });
}

void draw_airspace() {
    set2DMatrix(Frame::Map);
    draw_cached(g_airspace, airspace_key(), [] { return airspace_strokes(); });
    draw_strokes(cursor_zone_strokes());
}

void draw_traj() {
    set2DMatrix(Frame::Map);
    const uint64_t key = track_key();
    const float step = 0.5f * resol;
    draw_cached(g_track, Hash{}.add(key).add(step).h, [step] { return track_strokes(step); });
    const float ps = PlaneSize;
    draw_cached(g_crosses, Hash{}.add(key).add(ps).h, [ps] { return track_cross_strokes(ps); });
}

void draw_wind_arrow(float speed, float dir) {
    set2DMatrix(Frame::Map);
    const bool at_origin = ShoRch && XRch > 0;
    const float x = at_origin ? XRch : XPla, y = at_origin ? YRch : YPla;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", int(std::lround(speed * FCvV)));
    int tw = 0;
    if (kit::has_current() && Font_C) {
        kit::current().set_font_size(16);
        tw = kit::current().text_box(Font_C, buf).width;
    }
    const WindArrow w = wind_arrow(x, y, speed, dir, PlaneSize, WindScale, 0.5f * float(tw) * resol);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (Stroke s : w.strokes) {
        s.smooth = false;
        draw_strokes({s});
        glEnable(GL_BLEND);
    }
    glDisable(GL_BLEND);
    if (!kit::has_current() || !Font_C || resol <= 0) return;
    kit::Kit& k = kit::current();
    k.set_font_size(16);
    const kit::TextBox b = k.text_box(Font_C, buf);
    set2DIdentity(PixelFrame::Map);
    glEnable(GL_BLEND);
    glColor3f(ColWnd1[0], ColWnd1[1], ColWnd1[2]);
    const float px = (w.label_x - xwMmin) / resol, py = (w.label_y - ywMmin) / resol;
    text_at(Font_C, px - 0.5f * float(b.width), py - 0.5f * float(b.height), buf);
    glDisable(GL_BLEND);
}

void draw_scale() {
    if (KmSca <= 0 || resol <= 0) return;
    set2DMatrix(Frame::Map);
    draw_strokes(scale_strokes(KmSca, NMSca, resol, xwMmax, ywMmin));
    if (!kit::has_current() || !Font) return;
    kit::Kit& k = kit::current();
    k.set_font_size(12);
    const ScaleTexts t = scale_texts(KmSca, NMSca, resol, MapWid, k.text_box(Font, "0").height);
    set2DIdentity(PixelFrame::Map);
    glColor3f(0, 0, 0);
    text_at(Font, float(t.x), float(t.km_y), t.km);
    text_at(Font, float(t.x), float(t.nm_y), t.nm);
}

namespace {

void draw_layer(Layer l) {
    switch (l) {
        case Layer::TerrainImage:
            set2DMatrix(Frame::Map);
            glColor3f(1, 1, 1);
            draw_terrain_image();
            break;
        case Layer::Border: draw_border(); break;
        case Layer::Fields: draw_apt(); break;
        case Layer::Task: draw_task(); break;
        case Layer::Escape: draw_escape(); break;
        case Layer::Airspace: draw_airspace(); break;
        case Layer::GridLines:
            set2DMatrix(Frame::Map);
            draw_grid_lines();
            break;
        case Layer::Trajectory: draw_traj(); break;
        case Layer::ReachOutline:
            set2DMatrix(Frame::Map);
            draw_reach_outline();
            break;
        case Layer::ReachArea:
            set2DMatrix(Frame::Map);
            draw_reach_area();
            break;
        case Layer::GliderCross:
            set2DMatrix(Frame::Map);
            draw_strokes({cross_stroke(XPla, YPla, PlaneSize, {0, 0, 1}, 2.0f)});
            break;
        case Layer::Silhouette:
            set2DMatrix(Frame::Map);
            draw_strokes(silhouette_strokes(XPla, YPla, HdgPla, PlaneSize, PlaneScale,
                                            silhouette_highlighted(Measure != 0, HdgPla, HdgMs)));
            break;
        case Layer::WindArrow: draw_wind_arrow(WindSpeed, WindDir); break;
        case Layer::MeasureLine:
            set2DMatrix(Frame::Map);
            draw_strokes(measure_strokes(XMs, YMs, XPla, YPla, PlaneSize));
            break;
        case Layer::ManualRoute:
            set2DMatrix(Frame::Map);
            draw_strokes(manual_route_strokes(PlaneSize));
            break;
        case Layer::ScaleBar: draw_scale(); break;
        case Layer::GridLabels:
            set2DIdentity(PixelFrame::Map);
            draw_grid_labels();
            break;
        case Layer::MarkerLabels:
            set2DIdentity(PixelFrame::Map);
            draw_marker_labels();
            break;
        case Layer::CursorLabels:
            set2DIdentity(PixelFrame::Map);
            draw_cursor_labels();
            break;
        case Layer::ClassBox:
            set2DIdentity(PixelFrame::Map);
            draw_class_box();
            break;
        case Layer::AsLegend:
            set2DIdentity(PixelFrame::Map);
            draw_as_legend();
            break;
        case Layer::GgrLabels:
            set2DIdentity(PixelFrame::Map);
            draw_ggr_labels();
            break;
        case Layer::ArrivalLabels:
            set2DIdentity(PixelFrame::Map);
            draw_arrival_labels();
            break;
        case Layer::MeasureTexts:
            set2DIdentity(PixelFrame::Map);
            draw_measure_texts();
            break;
        case Layer::ReachLegend:
            set2DIdentity(PixelFrame::Map);
            draw_reach_legend();
            break;
    }
}

}  // namespace

namespace {

// The layers from the background up to the track change only with the view, the store and the
// switches; the next layers (glider, labels, reach) follow the mouse. The first part of the frame
// is kept as a texture of the panel and put back while nothing it shows has changed.
bool static_layer(Layer l) {
    switch (l) {
        case Layer::TerrainImage:
        case Layer::Border:
        case Layer::Fields:
        case Layer::Task:
        case Layer::Escape:
        case Layer::Airspace:
        case Layer::GridLines:
        case Layer::Trajectory: return true;
        default: return false;
    }
}

struct PanelCache {
    void* ctx = nullptr;
    GLuint tex = 0;
    uint64_t key = 0;
    bool valid = false;
    int w = 0, h = 0;
};
std::array<PanelCache, 2> g_panels;
uint64_t g_panel_generation = 0;

uint64_t static_key(const std::vector<Layer>& layers, std::size_t n, const GLint vp[4]) {
    Hash h;
    for (std::size_t i = 0; i < n; ++i) h.add(layers[i]);
    h.bytes(vp, 4 * sizeof(GLint));
    h.add(xwMmin).add(xwMmax).add(ywMmin).add(ywMmax).add(resol).add(PlaneSize).add(MapWid).add(MapTop);
    h.add(store_version).add(ntrj).add(PrmChng).add(SftyF).add(SftyH).add(Computed);
    h.add(xwrk1).add(xwrk2).add(ywrk1).add(ywrk2);
    h.add(ReliefShading).add(ShadingDone).add(DefaultMap).add(X_Ori).add(Y_Ori).add(X_Dim).add(Y_Dim);
    h.add(mapx).add(mapy).add(scn_wid).add(scn_hei);
    h.bytes(CurMapFile.data(), CurMapFile.size()).bytes(MapFile.data(), MapFile.size());
    h.bytes(TrnFile.data(), TrnFile.size());
    h.add(fields_key()).add(task_key()).add(escape_key()).add(airspace_key()).add(track_key());
    h.add(cur_zon).add(CZ);
    return h.h;
}

bool npot_textures() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return v && v[0] >= '2' && v[0] <= '9';
}

void put_panel_back(const PanelCache& c) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, c.w, 0, c.h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, c.tex);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(0, 0);
    glTexCoord2f(1, 0); glVertex2f(float(c.w), 0);
    glTexCoord2f(1, 1); glVertex2f(float(c.w), float(c.h));
    glTexCoord2f(0, 1); glVertex2f(0, float(c.h));
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void keep_panel(PanelCache& c, const GLint vp[4], uint64_t key) {
    glGetError();
    // Texture names 1 and 2 are the background's and the splash image's, bound by number.
    for (int tries = 0; c.tex < 3 && tries < 4; ++tries) glGenTextures(1, &c.tex);
    if (c.tex < 3) c.tex = 0;
    if (c.tex == 0) return;
    glBindTexture(GL_TEXTURE_2D, c.tex);
    glReadBuffer(GL_BACK);
    if (c.w != vp[2] || c.h != vp[3] || !c.valid) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, vp[0], vp[1], vp[2], vp[3], 0);
    } else {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, vp[0], vp[1], vp[2], vp[3]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    c.w = vp[2];
    c.h = vp[3];
    c.key = key;
    c.valid = glGetError() == GL_NO_ERROR;
}

}  // namespace

void invalidate_map_panel() { ++g_panel_generation; }

namespace {
// The slot's image when the context is the one it was made in, textures of any size can be had and
// the viewport is not empty; its viewport in vp.
PanelCache* panel_slot(int slot, GLint vp[4]) {
    if (slot < 0 || slot >= int(g_panels.size())) return nullptr;
    void* ctx = reinterpret_cast<void*>(glXGetCurrentContext());
    if (!ctx || !npot_textures()) return nullptr;
    PanelCache& c = g_panels[std::size_t(slot)];
    if (c.ctx != ctx) c = PanelCache{ctx, 0, 0, false, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return nullptr;
    return &c;
}
}  // namespace

bool put_back_panel(int slot, uint64_t key) {
    GLint vp[4] = {0, 0, 0, 0};
    PanelCache* c = panel_slot(slot, vp);
    if (!c || !c->valid || c->key != (key ^ g_panel_generation) || c->w != vp[2] || c->h != vp[3]) return false;
    put_panel_back(*c);
    reset_gl_state();
    return true;
}

void keep_panel_image(int slot, uint64_t key) {
    GLint vp[4] = {0, 0, 0, 0};
    PanelCache* c = panel_slot(slot, vp);
    if (c) keep_panel(*c, vp, key ^ g_panel_generation);
}

void draw_map() {
    const std::vector<Layer> layers = layers_drawn(layer_switches());
    // Filled symbols are drawn without polygon antialiasing (the window's start switches it on).
    const bool poly_smooth = glIsEnabled(GL_POLYGON_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    std::size_t first_moving = 0;
    while (first_moving < layers.size() && static_layer(layers[first_moving])) ++first_moving;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const uint64_t key = static_key(layers, first_moving, vp);
    std::size_t from = 0;
    if (put_back_panel(0, key)) {
        from = first_moving;
    } else {
        for (; from < first_moving; ++from) {
            draw_layer(layers[from]);
            reset_gl_state();
        }
        keep_panel_image(0, key);
    }
    for (std::size_t i = from; i < layers.size(); ++i) {
        draw_layer(layers[i]);
        reset_gl_state();
    }
    set2DMatrix(Frame::Map);
    if (poly_smooth) glEnable(GL_POLYGON_SMOOTH);
}

}  // namespace mw
