/*
 * Decides which layers the map panel shows, builds their geometry and draws them with OpenGL.
 * draw_map copies the window's state into LayerSwitches, turns that into an ordered list of layers
 * and draws the list from back to front. The functions whose names end in _strokes only compute
 * vertices, colours and widths; the draw_ functions choose the frame and pass the strokes to
 * draw_strokes or draw_cached. Cached geometry is found by a hash key, so a key has to change
 * whenever something its strokes depend on changes. The leading layers that do not follow the
 * glider are also kept as one image of the panel, under a key that combines those of the single
 * layers.
 */
#include "mapwindow/map_layers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include <GL/gl.h>
#include <GL/glu.h>

#include "mapwindow/background.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_grid.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/reach_display.hpp"

namespace mw {

namespace {

constexpr float kPi = 3.14159265358979f;
// Takes the place of the normal colours while PrmChng is set; the track and its crosses share it,
// so both turn grey together.
const Rgba kStaleGrey{0.6f, 0.6f, 0.6f};

using Pts = std::vector<std::array<float, 2>>;
// Scales each point about its own origin first and then moves it by (ox, oy), so a symbol can be
// given in small units around 0 and placed anywhere. The one colour is copied into every vertex.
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



// ---- the order of the layers --------------------------------------------------------------------

const char* layer_name(Layer l) {
    // There is no default case, so a compiler with switch warnings on can point out an enumerator
    // that has no name yet.
    switch (l) {
        case Layer::TerrainImage: return "terrain image";
        case Layer::Border: return "working window";
        case Layer::Fields: return "landing fields";
        case Layer::Task: return "task";
        case Layer::Escape: return "escape routes";
        case Layer::Airspace: return "airspace";
        case Layer::GridLines: return "grid lines";
        case Layer::Trajectory: return "trajectory";
        case Layer::SelectedEscape: return "selected escape route";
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
    // Reached only by a value that matches none of the cases.
    return "?";
}

// The order of the push_back calls is the painting order: a later layer covers an earlier one. The
// layers that static_layer accepts must stay together at the front, because draw_map keeps only
// the leading run of them as an image.
std::vector<Layer> layers_drawn(const LayerSwitches& s) {
    std::vector<Layer> out{Layer::TerrainImage, Layer::Border};
    // A count of 0 still lists the layer; field_strokes then yields nothing to draw.
    if (s.nb_apt >= 0) out.push_back(Layer::Fields);
    if (s.ShoCIR && s.nb_wp > 0) out.push_back(Layer::Task);
    if (s.ShoDeg && s.ntrj > 0) out.push_back(Layer::Escape);
    if (s.ShoAS && s.as_nbzon > 0) out.push_back(Layer::Airspace);
    if (s.DrawGrid && s.Computed) out.push_back(Layer::GridLines);
    // These layers need at least one track row. The selected escape route comes after the track,
    // so it lies over both the track and the other routes drawn earlier.
    if (s.ntrj > 0) {
        out.push_back(Layer::Trajectory);
        if (s.ShoDeg && s.ndeg_sel >= 1) out.push_back(Layer::SelectedEscape);
        if (s.ShoGGR && s.XPla > 0) out.push_back(Layer::ReachOutline);
        if (s.ShoRch && s.XPla > 0) out.push_back(Layer::ReachArea);
        // The cross and the silhouette exclude each other: with na_deg at 0 or more the cross
        // marks the position, and neither the silhouette nor the wind arrow is listed.
        if (s.na_deg >= 0) {
            out.push_back(Layer::GliderCross);
        } else if (s.xbaro && !s.ShoRch) {
            out.push_back(Layer::Silhouette);
            // Nested in the silhouette's branch, so the arrow never appears without it. A wind of
            // exactly 0.5 gives no arrow.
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
    // The time difference may have either sign; a difference of 0.01 or less in size lists no
    // texts.
    if (s.Measure && std::fabs(s.measure_dt) > 0.01f) out.push_back(Layer::MeasureTexts);
    if (s.ShoRch && s.DispReach > 3 && s.ReachDone) out.push_back(Layer::ReachLegend);
    return out;
}

// Gathers the values from store, switches, input, run, reach, profile and settings into one plain
// struct, so that layers_drawn can decide without a MapWindow. A new condition there needs its
// field filled here.
LayerSwitches layer_switches(const MapWindow& w) {
    LayerSwitches s;
    s.nb_apt = w.store.nb_apt;
    s.nb_wp = w.store.nb_wp;
    s.ntrj = w.store.ntrj;
    s.nb_mkr = w.store.nb_mkr;
    s.as_nbzon = w.store.as.nbzon;
    s.ShoCIR = w.switches.ShoCIR;
    s.ShoDeg = w.switches.ShoDeg;
    s.ShoAS = w.switches.ShoAS;
    s.DrawGrid = w.switches.DrawGrid;
    s.ShoGGR = w.switches.ShoGGR;
    s.ShoRch = w.reach.ShoRch;
    s.Computed = w.run.Computed;
    s.Measure = w.input.Measure;
    s.ManDeg = w.input.ManDeg;
    s.nman = w.input.nman;
    s.na_deg = w.profile.na_deg;
    s.ndeg_sel = w.input.ndeg_sel;
    s.xbaro = w.input.xbaro;
    s.SelDif = w.store.SelDif;
    s.N_ArrHei = w.settings.N_ArrHei;
    s.DispReach = w.settings.DispReach;
    s.ReachDone = w.reach.ReachDone;
    s.XPla = w.input.XPla;
    s.WindSpeed = w.switches.WindSpeed;
    s.measure_dt = w.input.TPla - w.input.TMs;
    return s;
}

// ---- strokes ------------------------------------------------------------------------------------

std::vector<Stroke> border_strokes(const MapWindow& w) {
    // Written as a negated test so that an empty or reversed window, and also a NaN bound, gives
    // no border. That is why the layer can be listed unconditionally.
    if (!(w.store.xwrk2 > w.store.xwrk1 && w.store.ywrk2 > w.store.ywrk1)) return {};
    Stroke s = stroke(Prim::LineLoop, 1.5f, {0.7f, 0.7f, 0.7f},
                      {{w.store.xwrk1, w.store.ywrk1}, {w.store.xwrk2, w.store.ywrk1}, {w.store.xwrk2, w.store.ywrk2}, {w.store.xwrk1, w.store.ywrk2}});
    s.stipple = 0x0FFF;
    return {s};
}

// Yields for each field, in this order, a fill, an outline or a diagonal cross, and for class 0
// the aeroplane sign. Sizes are worked out from res, the map units per pixel, so the symbols keep
// their size on the screen and have to be built again when the zoom changes.
std::vector<Stroke> field_strokes(const MapWindow& w, float res) {
    std::vector<Stroke> out;
    const int n = std::clamp(w.store.nb_apt, 0, kMaxApt);
    for (int i = 0; i < n; ++i) {
        const auto& p = w.store.apt_pp[std::size_t(i)];
        const int cls = w.store.apt_di[std::size_t(i)];
        const bool selected = w.store.apt_sel[std::size_t(i)] != 0;
        // One symbol unit is 400/48, about 8.33 pixels, for class 0 and 6.25 pixels for the
        // others. At res 10 that makes 83.3 and 62.5 map units, so a class-0 square with corners
        // at -1 and 1 is about 16.7 pixels wide.
        const float unit = res * 400.0f / 48.0f * (cls == 0 ? 1.0f : 0.75f);
        // Corners in symbol units around the field's position. The two triangles are placed by
        // their centroid: 0.67 + 0.67 - 1.34 is 0. Class 2 has its single corner at negative y,
        // class 3 at positive y, class 4 is a diamond, and the remaining classes share the square.
        const Pts shape = cls == 2   ? Pts{{-1.15f, 0.67f}, {1.15f, 0.67f}, {0, -1.34f}}
                          : cls == 3 ? Pts{{-1.15f, -0.67f}, {1.15f, -0.67f}, {0, 1.34f}}
                          : cls == 4 ? Pts{{0, -1.4f}, {1.4f, 0}, {0, 1.4f}, {-1.4f, 0}}
                                     : Pts{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        Stroke fill = stroke(Prim::Polygon, 1.5f, field_fill_color(cls, selected), shape, p[0], p[1], unit);
        fill.smooth = cls == 5;   // the marker's translucent fill needs blending
        out.push_back(fill);
        // Two independent marks: the fill colour follows the field's apt_sel flag, while the
        // outline depends on whether this index is SelApt.
        const LineStyle ol = field_outline(i == w.input.SelApt);
        if (cls == 5) {
            // The four corners are ordered in pairs, so that separate lines join opposite corners
            // and form a diagonal cross in place of the outline.
            Stroke d = stroke(Prim::Lines, ol.width, ol.color, {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}}, p[0], p[1], unit);
            d.smooth = false;
            out.push_back(d);
        } else {
            Stroke o = stroke(Prim::LineLoop, ol.width, ol.color, shape, p[0], p[1], unit);
            o.smooth = cls >= 2 && cls <= 4;
            out.push_back(o);
        }
        // The sign reaches 25 * 0.0333, about 0.83 units, and so stays inside the square. Its
        // width must remain below 1, because field_strokes_by_kind recognises the sign by that
        // alone.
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

// Puts the fills of all fields first, then the outlines and crosses, then the signs. Strokes of
// like kind become neighbours, and where symbols overlap, an outline lies over a neighbour's fill.
std::vector<Stroke> field_strokes_by_kind(const MapWindow& w, float res) {
    std::vector<Stroke> s = field_strokes(w, res);
    auto group = [](const Stroke& st) {
        if (st.prim == Prim::Polygon) return 0;
        // Relies on the widths from field_outline being at least 1; a thinner outline would be
        // sorted among the signs.
        return st.width < 1.0f ? 2 : 1;   // the aeroplane signs are the thin lines
    };
    // The sort is stable, so strokes equal in group, smoothing and width keep the order of their
    // fields. The comparison goes from group to smoothing to width and treats equal strokes as
    // equivalent, as the sort requires.
    std::stable_sort(s.begin(), s.end(), [&](const Stroke& a, const Stroke& b) {
        const int ga = group(a), gb = group(b);
        if (ga != gb) return ga < gb;
        if (a.smooth != b.smooth) return !a.smooth;
        return a.width < b.width;
    });
    return s;
}

// Builds one line through the waypoints and one more stroke per sector outline. Entry 0 of the
// waypoint arrays counts towards nb_wp but is not drawn: with nb_wp at 4 the line runs through
// entries 1, 2 and 3.
std::vector<Stroke> task_strokes(const MapWindow& w) {
    std::vector<Stroke> out;
    const int n = std::clamp(w.store.nb_wp, 0, kMaxWp);
    if (n < 2) return out;
    const Rgba c = rgb(w.settings.ColTsk);
    Stroke line;
    // A width of zero or less in the settings is replaced by 1, since OpenGL rejects line widths
    // that are not positive.
    line.width = w.settings.WidTsk > 0 ? w.settings.WidTsk : 1.0f;
    for (int i = 1; i < n; ++i) line.v.push_back({w.store.wp_pp[std::size_t(i)][0], w.store.wp_pp[std::size_t(i)][1], c});
    out.push_back(std::move(line));
    for (int i = 1; i < n; ++i) {
        const int ns = std::clamp(w.store.wp_sec_num[std::size_t(i)], 0, kWpSecPts);
        // A sector with fewer than two points has no line to show, and skipping it leaves the
        // other sectors unaffected.
        if (ns < 2) continue;
        Stroke sec;
        sec.width = 2.5f;
        for (int k = 0; k < ns; ++k) {
            const auto& q = w.store.wp_sec[std::size_t(i)][std::size_t(k)];
            sec.v.push_back({q[0], q[1], c});
        }
        out.push_back(std::move(sec));
    }
    return out;
}

// Splits the flat table of rows into routes. A header row opens a new stroke, and the rows after
// it are appended to that stroke until the next header. The selected route is kept apart so that
// it can be drawn later than the others, over the track.
EscapeStrokes escape_strokes_apart(const MapWindow& w) {
    EscapeStrokes out;
    const int n = std::clamp(w.store.ndeg, 0, kDegRows);
    int route = -1;   // routes counted from 0 in the order of their headers
    // Points to the list that receives points, not to a stroke, so it stays valid when the list
    // grows and moves its strokes.
    std::vector<Stroke>* into = nullptr;
    for (int i = 0; i < n; ++i) {
        const DegRow& r = w.store.ppdeg[std::size_t(i)];
        // Only the first and the last cell are compared, and the value must also lie between -1002
        // and -1000. A row with equal cells outside that range is still read as a point.
        if (r[0] == r[5] && r[0] <= -1000.0f && r[0] >= -1002.0f) {   // header: the route code six times
            ++route;
            // ndeg_sel counts from 1 while route counts from 0: a value of 2 picks the second
            // header, and 0 picks no route.
            const bool is_selected = w.input.ndeg_sel >= 1 && route == w.input.ndeg_sel - 1;
            into = is_selected ? &out.selected : &out.others;
            const LineStyle st = escape_route_style(int(r[0]), w.run.PrmChng != 0, is_selected);
            Stroke s;
            s.width = st.width;
            s.stipple = 0x0F0F;
            s.v.push_back({0, 0, st.color});   // colour holder, dropped below
            into->push_back(std::move(s));
            continue;
        }
        if (!into) continue;   // points before any header belong to no route
        Stroke& s = into->back();
        // The colour is read from the holder vertex at the front, so the holder has to stay until
        // all rows are read.
        s.v.push_back({r[1], r[2], s.v.front().color});
    }
    for (std::vector<Stroke>* v : {&out.others, &out.selected}) {
        // Every stroke was created with its holder, so there is a first vertex to erase even for a
        // header without points.
        for (Stroke& s : *v) s.v.erase(s.v.begin());
        // Routes left with fewer than two points are dropped only now, after the counting. An
        // empty route therefore still uses up its number, and ndeg_sel keeps its meaning.
        std::erase_if(*v, [](const Stroke& s) { return s.v.size() < 2; });
    }
    return out;
}

// Both groups in one list, with the selected route last so that it is painted over the others.
std::vector<Stroke> escape_strokes(const MapWindow& w) {
    EscapeStrokes e = escape_strokes_apart(w);
    e.others.insert(e.others.end(), e.selected.begin(), e.selected.end());
    return e.others;
}

// Turns each zone into one stroke. Column z of zon holds the class, then the first and the last
// index of the zone's points in pp; both ends belong to the zone.
std::vector<Stroke> airspace_strokes(const MapWindow& w) {
    std::vector<Stroke> out;
    const AsDisplayArrays& d = w.store.as;
    if (!d.zon.allocated() || !d.pp.allocated()) return out;
    const int nz = w.store.drawn_zones();
    for (int z = 0; z < nz; ++z) {
        // The last index is cut to the upper bound of pp, so a zone that claims more points than
        // there are loses its end instead of reading past the array.
        const int cls = d.zon(0, z), a = d.zon(1, z), b = std::min(d.zon(2, z), d.pp.ubound(2));
        // Also drops a zone with a single point, where b equals a. With a at 10 and b at 14 the
        // zone has five vertices.
        if (cls < 0 || cls >= mxtyp || a < 0 || b <= a) continue;
        // Only the last two digits matter here, so 203 counts as 3. airspace_key reduces the value
        // in the same way, and the two must agree or the cached zones would not follow the state.
        const int state = w.store.AS_Trig[std::size_t(z)] % 100;
        const std::optional<float> width =
            zone_width(state, w.store.AS_Sel[std::size_t(cls)] != 0, w.switches.AS_ShoAct != 0, float(d.sp(1, cls)));
        // An empty width means that the zone is not drawn at all in this state.
        if (!width) continue;
        const Rgba c = zone_color(rgb(w.store.AS_Col[std::size_t(cls)]), w.store.AS_Act[std::size_t(z)] != 0, false);
        Stroke s;
        s.width = *width;
        // Row 0 of sp chooses a dashed or a solid line for the class; row 1 was passed to
        // zone_width above.
        s.stipple = d.sp(0, cls) != 0 ? 0x0F0F : 0;
        s.v.reserve(std::size_t(b - a + 1));
        for (int k = a; k <= b; ++k) s.v.push_back({d.pp(0, k), d.pp(1, k), c});
        out.push_back(std::move(s));
    }
    return out;
}

// Builds the zones listed in CZ a second time, wider and with the last argument of zone_color set,
// to lie over the normal outlines. They are kept out of airspace_strokes so that a change of CZ
// leaves the cached zones valid.
std::vector<Stroke> cursor_zone_strokes(const MapWindow& w) {
    std::vector<Stroke> out;
    const AsDisplayArrays& d = w.store.as;
    if (!d.zon.allocated() || !d.pp.allocated()) return out;
    const int n = std::clamp(w.store.cur_zon, 0, kMaxCz);
    for (int i = 0; i < n; ++i) {
        const int z = w.store.CZ[std::size_t(i)];
        // CZ holds zone numbers, and a number outside the drawn zones is passed over before it is
        // used as an index.
        if (z < 0 || z >= w.store.drawn_zones()) continue;
        const int cls = d.zon(0, z), a = d.zon(1, z), b = std::min(d.zon(2, z), d.pp.ubound(2));
        // The same limits as in airspace_strokes, but here a class that is not selected is refused
        // directly, as zone_width is not asked.
        if (cls < 0 || cls >= mxtyp || a < 0 || b <= a || !w.store.AS_Sel[std::size_t(cls)]) continue;
        const Rgba c = zone_color(rgb(w.store.AS_Col[std::size_t(cls)]), w.store.AS_Act[std::size_t(z)] != 0, true);
        Stroke s;
        s.width = 4.0f;
        for (int k = a; k <= b; ++k) s.v.push_back({d.pp(0, k), d.pp(1, k), c});
        out.push_back(std::move(s));
    }
    return out;
}

namespace {
// A fix out of gliding range: its margin below 0 (codes below -900 are statuses).
bool out_of_range(const TrjRow& r) { return r[5] >= -900.0f && r[5] < 0.0f; }
}  // namespace

// Builds the coloured track, leaving out fixes that lie closer than min_step to the last kept
// point and have its colour. The main line comes first in the result, followed by the stretches
// out of gliding range.
std::vector<Stroke> track_strokes(const MapWindow& w, float min_step) {
    std::vector<Stroke> out;
    const int n = std::clamp(w.store.ntrj, 0, kTrjRows);
    if (n == 0) return out;
    const bool stale = w.run.PrmChng != 0;
    Stroke line;
    line.width = stale ? 1.0f : 2.5f;
    line.v.reserve(std::size_t(n));
    // Runs parallel to line.v: whoever adds a vertex must add a flag too, since the second pass
    // uses one index for both.
    std::vector<bool> out_kept;  // per kept point: its fix is out of range
    const float step2 = min_step * min_step;
    Vertex skipped;
    bool have_skipped = false, skipped_out = false;
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = w.store.pptrj[std::size_t(i)];
        const Vertex v{r[1], r[2], stale ? kStaleGrey : track_color(r[5], r[3] - r[4], w.settings.SftyF, w.settings.SftyH)};
        // The first and the last fix are always kept, so the line starts and ends where the track
        // does.
        if (!line.v.empty() && i < n - 1) {
            const Vertex& last = line.v.back();
            const float dx = v.x - last.x, dy = v.y - last.y;
            // Distance is taken from the last kept point, not from the fix before, so slow
            // movement adds up. With a step of 0.5 and fixes at 0, 0.3 and 0.6 the second is left
            // out and the third kept. Squares are compared to avoid a root.
            if (v.color == last.color && dx * dx + dy * dy < step2) {
                // Only the latest skipped fix is remembered, as it is the one next to a possible
                // change of colour.
                skipped = v;
                skipped_out = out_of_range(r);
                have_skipped = true;
                continue;
            }
        }
        // Where the colour changes the fix before keeps its place, so the change stays where it was.
        if (have_skipped && !line.v.empty() && !(v.color == line.v.back().color)) {
            line.v.push_back(skipped);
            out_kept.push_back(skipped_out);
        }
        // Whether it was put in or not, the skipped fix now lies before a kept one and must not be
        // used again.
        have_skipped = false;
        line.v.push_back(v);
        out_kept.push_back(out_of_range(r));
    }
    // The stretches out of gliding range drawn again over the whole line, with the segments that
    // lead into and out of them: where the way back crosses the way out, the pilot still sees them.
    std::vector<Stroke> over;
    // A stale track has one grey throughout, so drawing parts of it again would show nothing new.
    if (!stale) {
        const std::size_t m = line.v.size();
        for (std::size_t k = 0; k < m;) {
            if (!out_kept[k]) {
                ++k;
                continue;
            }
            // Finds the last point e of the run that starts at k.
            std::size_t e = k;
            while (e + 1 < m && out_kept[e + 1]) ++e;
            Stroke s;
            s.width = line.width;
            // Widens the run by one vertex on each side, as far as the line reaches. With six
            // points of which 2 and 3 are out of range, from is 1 and to is 4, which gives four
            // vertices.
            const std::size_t from = k > 0 ? k - 1 : 0, to = std::min(e + 1, m - 1);
            s.v.assign(line.v.begin() + std::ptrdiff_t(from), line.v.begin() + std::ptrdiff_t(to) + 1);
            // A track with a single kept point has no neighbours to widen to and gives no stroke.
            if (s.v.size() >= 2) over.push_back(std::move(s));
            k = e + 1;
        }
    }
    out.push_back(std::move(line));
    for (Stroke& s : over) out.push_back(std::move(s));
    return out;
}

// The half side is h, so the cross spans 2h each way. The four points are two separate segments,
// which lets track_cross_strokes append many crosses to one stroke without joining them.
Stroke cross_stroke(float x, float y, float h, Rgba c, float width) {
    Stroke s = stroke(Prim::Lines, width, c, {{x - h, y - h}, {x + h, y + h}, {x - h, y + h}, {x + h, y - h}});
    return s;
}

// Collects all crosses into one stroke, so they are drawn together however many there are. The
// size follows plane_size and not the spacing of the fixes.
std::vector<Stroke> track_cross_strokes(const MapWindow& w, float plane_size) {
    const int n = std::clamp(w.store.ntrj, 0, kTrjRows);
    Stroke crosses;
    crosses.prim = Prim::Lines;
    crosses.width = 1.5f;
    const Rgba cc = w.run.PrmChng != 0 ? kStaleGrey : Rgba{1, 0.5f, 0};
    const float h = 0.4f * plane_size;
    for (int i = 0; i < n; ++i) {
        const TrjRow& r = w.store.pptrj[std::size_t(i)];
        // Rows with -200 or less in this column get no cross but remain part of the track line.
        if (r[6] <= -200.0f) continue;
        Stroke c = cross_stroke(r[1], r[2], h, cc, 1.5f);
        crosses.v.insert(crosses.v.end(), c.v.begin(), c.v.end());
    }
    if (crosses.v.empty()) return {};
    return {crosses};
}

// True while measuring if the heading is less than 10 degrees from the one at the start. The
// second test covers the step through north: 355 and 3 differ by 352, which is really 8 degrees.
// It expects both headings within one turn from 0 to 360.
bool silhouette_highlighted(bool measure, float hdg, float hdg_start) {
    if (!measure) return false;
    const float d = std::fabs(hdg - hdg_start);
    return d < 10.0f || d > 350.0f;
}

// The stored points describe one half of the shape. Each half is filled as up to three polygons
// and then outlined by one line. Without any xfu points nothing is drawn, as the outline is built
// along them.
std::vector<Stroke> silhouette_strokes(const MapWindow& w, float x, float y, float hdg, float plane_size,
                                       float plane_scale, bool highlighted) {
    std::vector<Stroke> out;
    const int nf = std::clamp(w.store.nfu, 0, kSilPts), nw = std::clamp(w.store.nwi, 0, kSilPts), nt = std::clamp(w.store.nta, 0, kSilPts);
    if (nf <= 0) return out;
    const float s = 2.0f * plane_scale * plane_size;
    // A positive hdg turns the shape from the x axis towards the y axis: at 90 the point (0, 1)
    // goes to (-1, 0).
    const float a = hdg * kPi / 180.0f, ca = std::cos(a), sa = std::sin(a);
    const Rgba fill = highlighted ? Rgba{1, 0, 1, 0.45f} : Rgba{0, 0, 1, 0.45f};
    const Rgba line = highlighted ? Rgba{1, 0, 1, 0.75f} : Rgba{0, 0, 1, 0.75f};
    for (float mirror : {-1.0f, 1.0f}) {
        auto put = [&](Stroke& st, float px, float py, Rgba c) {
            // Mirroring happens before the turn, so the two halves meet on the shape's own axis at
            // any heading.
            px *= mirror;
            st.v.push_back({x + s * (ca * px - sa * py), y + s * (sa * px + ca * py), c});
        };
        auto part = [&](const std::array<float, kSilPts>& xs, const std::array<float, kSilPts>& ys, int n) {
            // Fewer than three points enclose no area; the other parts are still filled.
            if (n < 3) return;
            Stroke p;
            p.prim = Prim::Polygon;
            p.width = plane_scale;
            for (int k = 0; k < n; ++k) put(p, xs[std::size_t(k)], ys[std::size_t(k)], fill);
            out.push_back(std::move(p));
        };
        part(w.store.xfu, w.store.yfu, nf);
        part(w.store.xwi, w.store.ywi, nw);
        part(w.store.xta, w.store.yta, nt);
        Stroke o;
        o.width = plane_scale;
        // Both ends are limited to the stored points, and a range whose start lies after its end
        // adds nothing.
        auto fus = [&](int from, int to) {
            for (int k = std::max(from, 0); k <= std::min(to, nf - 1); ++k)
                put(o, w.store.xfu[std::size_t(k)], w.store.yfu[std::size_t(k)], line);
        };
        // The outline follows the xfu points and leaves them twice: after njo[0] it goes round the
        // xwi points and returns at njo[1], after njo[2] it goes round the xta points and returns
        // at njo[3]. This order of calls is what keeps the line connected.
        fus(0, w.store.njo[0]);
        for (int k = 0; k < nw; ++k) put(o, w.store.xwi[std::size_t(k)], w.store.ywi[std::size_t(k)], line);
        fus(w.store.njo[1], w.store.njo[2]);
        for (int k = 0; k < nt; ++k) put(o, w.store.xta[std::size_t(k)], w.store.yta[std::size_t(k)], line);
        fus(w.store.njo[3], nf - 1);
        out.push_back(std::move(o));
    }
    return out;
}

// Builds an arrow whose length and width grow with the speed, together with the middle of its
// label. At speed 60 the tip lies on (x, y), the base a full L behind it, and the half width is
// 0.2 L; at speed 0 the length shrinks to nothing.
WindArrow wind_arrow(const MapWindow& w, float x, float y, float speed, float dir, float plane_size,
                     float wind_scale, float half_text_m) {
    WindArrow arrow;
    const float L = 3.0f * wind_scale * plane_size, S = speed;
    // Places the tail on the side that dir names: at 0 it lies towards positive y, at 90 towards
    // positive x, and the tip points the opposite way.
    const float a = (180.0f - dir) * kPi / 180.0f, ca = std::cos(a), sa = std::sin(a);
    auto at = [&](float px, float py) { return std::array<float, 2>{x + ca * px - sa * py, y + sa * px + ca * py}; };
    const float base = -L * (0.5f + S / 120.0f), half = L * (0.1f + S / 600.0f);
    const auto tip = at(0, L * (S / 120.0f - 0.5f));
    const auto left = at(-half, base), right = at(half, base);
    const auto notch = at(0, -L * (0.5f + S / 200.0f));
    const Rgba fill = rgb(w.settings.ColWnd2), line = rgb(w.settings.ColWnd1);
    // The notch lies nearer to the tip than the two base corners, so the shape is not convex and
    // cannot be filled as one OpenGL polygon. Two triangles that share the line from tip to notch
    // fill it.
    Stroke f = stroke(Prim::Triangles, 1.0f, fill, {tip, notch, left, tip, notch, right});
    Stroke o = stroke(Prim::LineLoop, 1.75f, line, {tip, left, notch, right});
    arrow.strokes = {f, o};
    // Half the text width behind the base, so a label centred here clears the arrow when the two
    // lie in line.
    const auto lab = at(0, base - half_text_m);
    arrow.label_x = lab[0];
    arrow.label_y = lab[1];
    return arrow;
}

// A dashed line from the start of the measurement to the glider, with a cross at the start only;
// the glider's end has its own symbol from another layer.
std::vector<Stroke> measure_strokes(float xs, float ys, float xg, float yg, float plane_size) {
    const Rgba m{1, 0, 1};
    Stroke line = stroke(Prim::LineStrip, 2.25f, m, {{xs, ys}, {xg, yg}});
    line.stipple = 0x8F8F;
    return {line, cross_stroke(xs, ys, plane_size, m, 2.25f)};
}

std::vector<Stroke> manual_route_strokes(const MapWindow& w, float plane_size) {
    std::vector<Stroke> out;
    // nman is the index of the last point and not a count: 0 means one point and -1 none, which
    // matches the test in layers_drawn. It is also limited to the size of ppman.
    const int last = std::min(w.input.nman, int(w.input.ppman.size()) - 1);
    if (last < 0) return out;
    Stroke line;
    line.width = w.input.RchDeg ? 1.5f : 2.25f;
    line.stipple = 0x8F8F;
    const Rgba lc = w.input.RchDeg ? Rgba{0, 0, 0} : Rgba{1, 1, 0};
    for (int i = 0; i <= last; ++i) line.v.push_back({w.input.ppman[std::size_t(i)][0], w.input.ppman[std::size_t(i)][1], lc});
    out.push_back(std::move(line));
    auto pt = [&](int i) { return w.input.ppman[std::size_t(i)]; };
    // With RchDeg set only the two ends are marked, in the colour ColRng. Otherwise every point
    // gets a cross, at half size between the ends, and the current one is orange.
    if (w.input.RchDeg) {
        const Rgba c = rgb(w.settings.ColRng);
        out.push_back(cross_stroke(pt(0)[0], pt(0)[1], plane_size, c, 1.75f));
        out.push_back(cross_stroke(pt(last)[0], pt(last)[1], plane_size, c, 1.75f));
    } else {
        for (int i = 0; i <= last; ++i) {
            const Rgba c = i == w.input.curman ? Rgba{1, 0.5f, 0} : Rgba{1, 1, 0};
            const float h = i == 0 || i == last ? plane_size : 0.5f * plane_size;
            out.push_back(cross_stroke(pt(i)[0], pt(i)[1], h, c, 1.75f));
        }
    }
    return out;
}

// Draws a half-transparent panel with the bar on it, in map units, where r is the size of a pixel.
// The kilometre mark points up and the nautical-mile mark down, both measured from the common left
// end.
std::vector<Stroke> scale_strokes(float km_sca, float nm_sca, float r, float xw_max, float yw_min) {
    // The bar ends 20 pixels from the right edge and lies 20 pixels above the lower one. With
    // km_sca 10000, r 50 and the edge at 100000, it runs from 89000 to 99000.
    const float ox = xw_max - km_sca - 20 * r, oy = yw_min + 20 * r;
    Stroke box = stroke(Prim::Polygon, 1.0f, {1, 1, 1, 0.5f},
                        {{-20 * r, -20 * r}, {km_sca + 20 * r, -20 * r}, {km_sca + 20 * r, 20 * r}, {-20 * r, 20 * r}}, ox, oy);
    // nm_sca is in thousandths of a nautical mile, and 1.852 turns it into metres: 5000 becomes
    // 9260.
    const float nm = 1.852f * nm_sca;
    Stroke bar = stroke(Prim::Lines, 1.5f, {0, 0, 0},
                        {{0, -10 * r}, {0, 10 * r}, {km_sca, 0}, {km_sca, 10 * r}, {0, 0}, {km_sca, 0}, {nm, 0}, {nm, -10 * r}},
                        ox, oy);
    bar.smooth = false;
    return {box, bar};
}

ScaleTexts scale_texts(float km_sca, float nm_sca, float res, int map_wid, int text_height) {
    char a[32], b[32];
    // Whole kilometres and nautical miles; a bar shorter than a kilometre (a close view) in metres
    // and tenths or hundredths of a nautical mile.
    if (km_sca >= 1000.0f) std::snprintf(a, sizeof a, "%d km", int(km_sca / 1000.0f));
    else std::snprintf(a, sizeof a, "%d m", int(std::lround(km_sca)));
    // The short form divides by 10, rounds and divides by 100, which leaves at most two decimals:
    // 500 gives 0.5 NM and 50 gives 0.05 NM.
    if (nm_sca >= 1000.0f) std::snprintf(b, sizeof b, "%d NM", int(nm_sca / 1000.0f));
    else std::snprintf(b, sizeof b, "%g NM", std::round(double(nm_sca) / 10.0) / 100.0);
    // In pixels from the left of the panel, 10 to the right of the bar's left end. With a panel of
    // 800 and a bar of 200 pixels the bar starts at 580 and the text at 590.
    ScaleTexts t{a, b, res > 0 ? int(float(map_wid) - km_sca / res - 10.0f) : 0};
    // Above the bar (20 pixels up) its kilometres; below it the nautical miles, whose capitals
    // (three quarters of the text height) end 5 pixels under the bar and stay inside the panel.
    t.km_y = 25;
    // A text height of 12 gives 15 - 9 = 6. At 20 the formula would reach 0, and the lower limit
    // keeps the text at 2.
    t.nm_y = std::max(2, 15 - 3 * text_height / 4);
    return t;
}

// ---- drawing ------------------------------------------------------------------------------------

namespace {


// (the raster position is set inside and moved from there).


uint64_t track_key(const MapWindow& w) {
    // Hashes only the first and the last row instead of the whole track, so a change to an inner
    // row is noticed only if store_version changes with it. View values are left out; draw_traj
    // adds those its strokes need.
    Hash h;
    h.add(w.store.store_version).add(w.store.ntrj).add(w.run.PrmChng).add(w.settings.SftyF).add(w.settings.SftyH);
    const int n = std::clamp(w.store.ntrj, 0, kTrjRows);
    if (n > 0) h.add(w.store.pptrj[0]).add(w.store.pptrj[std::size_t(n - 1)]);
    return h.h;
}

}  // namespace



void draw_border(const MapWindow& w) {
    set2DMatrix(w, Frame::Map);
    draw_strokes(border_strokes(w));
}

namespace {

// Hashes the contents of the used rows rather than a version number, so a changed flag in apt_sel
// is noticed directly. resol belongs in the key because the symbol size is worked out from it.
uint64_t fields_key(const MapWindow& w) {
    Hash h;
    const int n = std::clamp(w.store.nb_apt, 0, kMaxApt);
    h.add(n).add(w.input.SelApt).add(w.view.resol);
    h.bytes(w.store.apt_pp.data(), sizeof(w.store.apt_pp[0]) * std::size_t(n));
    h.bytes(w.store.apt_di.data(), sizeof(w.store.apt_di[0]) * std::size_t(n));
    h.bytes(w.store.apt_sel.data(), sizeof(w.store.apt_sel[0]) * std::size_t(n));
    return h.h;
}

// Covers the points and sectors by value together with the line's colour and width. The strokes
// are in map units, so moving or zooming the view leaves the key unchanged.
uint64_t task_key(const MapWindow& w) {
    Hash h;
    const int n = std::clamp(w.store.nb_wp, 0, kMaxWp);
    h.add(n).add(w.settings.ColTsk).add(w.settings.WidTsk);
    for (int i = 0; i < n; ++i) h.add(w.store.wp_pp[std::size_t(i)]).add(w.store.wp_sec_num[std::size_t(i)]).add(w.store.wp_sec[std::size_t(i)]);
    return h.h;
}

// The selection is part of the key because it decides which route is missing from the cached ones.
// Inner rows are covered only by store_version, as in track_key.
uint64_t escape_key(const MapWindow& w) {
    Hash h;
    h.add(w.store.store_version).add(w.store.ndeg).add(w.run.PrmChng).add(w.input.ndeg_sel);
    const int n = std::clamp(w.store.ndeg, 0, kDegRows);
    if (n > 0) h.add(w.store.ppdeg[0]).add(w.store.ppdeg[std::size_t(n - 1)]);
    return h.h;
}

uint64_t airspace_key(const MapWindow& w) {
    const AsDisplayArrays& d = w.store.as;
    const int nz = w.store.drawn_zones();
    Hash h;
    h.add(w.store.store_version).add(nz).add(w.switches.AS_ShoAct).add(w.store.AS_Sel).add(w.store.AS_Col).add(d.sp).add(w.store.AS_Loaded);
    // The zone points enter by the address of their array and not by their values, so new points
    // in the same memory need a new store_version. Without an allocated array there is no element
    // to take the address of, hence the null pointer.
    h.add(static_cast<const void*>(d.pp.allocated() ? &d.pp(0, 0) : nullptr));
    for (int z = 0; z < nz; ++z) {
        // Hashes the state in the form airspace_strokes uses it, so a change in the hundreds alone
        // does not rebuild the zones.
        h.add(w.store.AS_Act[std::size_t(z)]).add(w.store.AS_Trig[std::size_t(z)] % 100);
        if (d.zon.allocated()) h.add(d.zon(0, z)).add(d.zon(1, z)).add(d.zon(2, z));
    }
    return h.h;
}

}  // namespace

void draw_apt(const MapWindow& w) {
    set2DMatrix(w, Frame::Map);
    const float r = w.view.resol;
    draw_cached(w.cache.fields, fields_key(w), [&w, r] { return field_strokes_by_kind(w, r); });
    glLineWidth(1.5f);   // the symbols leave the width at 1.5
}

void draw_task(const MapWindow& w) {
    set2DMatrix(w, Frame::Map);
    draw_cached(w.cache.task, task_key(w), [&w] { return task_strokes(w); });
}

// Draws the routes that are not selected. The selected one follows after the track through
// draw_selected_escape, which builds it anew on each call.
void draw_escape(const MapWindow& w) {
    set2DMatrix(w, Frame::Map);
    draw_cached(w.cache.escape, escape_key(w), [&w] { return escape_strokes_apart(w).others; });
}

void draw_selected_escape(const MapWindow& w) {
    set2DMatrix(w, Frame::Map);
    draw_strokes(escape_strokes_apart(w).selected);
}

void draw_airspace(const MapWindow& w) {
    set2DMatrix(w, Frame::Map);
    draw_cached(w.cache.airspace, airspace_key(w), [&w] { return airspace_strokes(w); });
    // Drawn without the cache and after it, so that the highlighted zones lie on top.
    draw_strokes(cursor_zone_strokes(w));
}

// Track and crosses have separate caches because they depend on different view values: the
// thinning on the resolution, the crosses on PlaneSize.
void draw_traj(const MapWindow& w) {
    set2DMatrix(w, Frame::Map);
    const uint64_t key = track_key(w);
    // Half a pixel in map units: fixes closer than this cannot be told apart on the screen. The
    // step goes into the key, as another zoom keeps other fixes.
    const float step = 0.5f * w.view.resol;
    draw_cached(w.cache.track, Hash{}.add(key).add(step).h, [&w, step] { return track_strokes(w, step); });
    const float ps = w.view.PlaneSize;
    draw_cached(w.cache.crosses, Hash{}.add(key).add(ps).h, [&w, ps] { return track_cross_strokes(w, ps); });
}

// Draws the arrow in the map frame and then its speed as text in the pixel frame. The shape uses
// the speed as given; only the number is converted with FCvV and rounded.
void draw_wind_arrow(const MapWindow& w, float speed, float dir) {
    set2DMatrix(w, Frame::Map);
    const bool at_origin = w.reach.ShoRch && w.reach.XRch > 0;
    const float x = at_origin ? w.reach.XRch : w.input.XPla, y = at_origin ? w.reach.YRch : w.input.YPla;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", int(std::lround(speed * w.units.FCvV)));
    // The text has to be measured before the arrow is built, because the label's distance depends
    // on its width. Without a font the width stays 0, and the function returns before the label is
    // drawn.
    int tw = 0;
    if (kit::has_current() && w.layout.Font_C) {
        kit::current().set_font_size(16);
        tw = kit::current().text_box(w.layout.Font_C, buf).width;
    }
    const WindArrow arrow =
        wind_arrow(w, x, y, speed, dir, w.view.PlaneSize, w.settings.WindScale, 0.5f * float(tw) * w.view.resol);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Works on a copy, so that smoothing can be switched off without changing the arrow. Blending
    // is switched on again after each stroke because the next one needs it whatever state
    // draw_strokes leaves.
    for (Stroke s : arrow.strokes) {
        s.smooth = false;
        draw_strokes({s});
        glEnable(GL_BLEND);
    }
    glDisable(GL_BLEND);
    if (!kit::has_current() || !w.layout.Font_C || w.view.resol <= 0) return;
    kit::Kit& k = kit::current();
    k.set_font_size(16);
    const kit::TextBox b = k.text_box(w.layout.Font_C, buf);
    set2DIdentity(w, PixelFrame::Map);
    glEnable(GL_BLEND);
    glColor3f(w.settings.ColWnd1[0], w.settings.ColWnd1[1], w.settings.ColWnd1[2]);
    // Converts the label's middle from map units to pixels of the panel; half the text box is then
    // taken off to centre the text on it.
    const float px = (arrow.label_x - w.view.xwMmin) / w.view.resol, py = (arrow.label_y - w.view.ywMmin) / w.view.resol;
    text_at(w.layout.Font_C, px - 0.5f * float(b.width), py - 0.5f * float(b.height), buf);
    glDisable(GL_BLEND);
}

void draw_scale(const MapWindow& w) {
    // Both values are used for lengths or as a divisor later on, so without a positive scale
    // nothing is drawn.
    if (w.view.KmSca <= 0 || w.view.resol <= 0) return;
    set2DMatrix(w, Frame::Map);
    draw_strokes(scale_strokes(w.view.KmSca, w.view.NMSca, w.view.resol, w.view.xwMmax, w.view.ywMmin));
    if (!kit::has_current() || !w.layout.Font) return;
    kit::Kit& k = kit::current();
    k.set_font_size(12);
    const ScaleTexts t = scale_texts(w.view.KmSca, w.view.NMSca, w.view.resol, w.layout.MapWid, k.text_box(w.layout.Font, "0").height);
    set2DIdentity(w, PixelFrame::Map);
    glColor3f(0, 0, 0);
    text_at(w.layout.Font, float(t.x), float(t.km_y), t.km);
    text_at(w.layout.Font, float(t.x), float(t.nm_y), t.nm);
}

namespace {

// Sets the frame for each layer before drawing it, either here or inside the function called: map
// coordinates for geometry, pixels for labels and legends. No case may count on the frame left by
// the layer before.
void draw_layer(const MapWindow& w, Layer l) {
    switch (l) {
        case Layer::TerrainImage:
            set2DMatrix(w, Frame::Map);
            glColor3f(1, 1, 1);
            draw_terrain_image(w);
            break;
        case Layer::Border: draw_border(w); break;
        case Layer::Fields: draw_apt(w); break;
        case Layer::Task: draw_task(w); break;
        case Layer::Escape: draw_escape(w); break;
        case Layer::Airspace: draw_airspace(w); break;
        case Layer::GridLines:
            set2DMatrix(w, Frame::Map);
            draw_grid_lines(w);
            break;
        case Layer::Trajectory: draw_traj(w); break;
        case Layer::SelectedEscape: draw_selected_escape(w); break;
        case Layer::ReachOutline:
            set2DMatrix(w, Frame::Map);
            draw_reach_outline(w);
            break;
        case Layer::ReachArea:
            set2DMatrix(w, Frame::Map);
            draw_reach_area(w);
            break;
        case Layer::GliderCross:
            set2DMatrix(w, Frame::Map);
            draw_strokes({cross_stroke(w.input.XPla, w.input.YPla, w.view.PlaneSize, {0, 0, 1}, 2.0f)});
            break;
        case Layer::Silhouette:
            set2DMatrix(w, Frame::Map);
            draw_strokes(silhouette_strokes(w, w.input.XPla, w.input.YPla, w.input.HdgPla, w.view.PlaneSize, w.settings.PlaneScale,
                                            silhouette_highlighted(w.input.Measure != 0, w.input.HdgPla, w.input.HdgMs)));
            break;
        case Layer::WindArrow: draw_wind_arrow(w, w.switches.WindSpeed, w.switches.WindDir); break;
        case Layer::MeasureLine:
            set2DMatrix(w, Frame::Map);
            draw_strokes(measure_strokes(w.input.XMs, w.input.YMs, w.input.XPla, w.input.YPla, w.view.PlaneSize));
            break;
        case Layer::ManualRoute:
            set2DMatrix(w, Frame::Map);
            draw_strokes(manual_route_strokes(w, w.view.PlaneSize));
            break;
        case Layer::ScaleBar: draw_scale(w); break;
        case Layer::GridLabels:
            set2DIdentity(w, PixelFrame::Map);
            draw_grid_labels(w);
            break;
        case Layer::MarkerLabels:
            set2DIdentity(w, PixelFrame::Map);
            draw_marker_labels(w);
            break;
        case Layer::CursorLabels:
            set2DIdentity(w, PixelFrame::Map);
            draw_cursor_labels(w);
            break;
        case Layer::ClassBox:
            set2DIdentity(w, PixelFrame::Map);
            draw_class_box(w);
            break;
        case Layer::AsLegend:
            set2DIdentity(w, PixelFrame::Map);
            draw_as_legend(w);
            break;
        case Layer::GgrLabels:
            set2DIdentity(w, PixelFrame::Map);
            draw_ggr_labels(w);
            break;
        case Layer::ArrivalLabels:
            set2DIdentity(w, PixelFrame::Map);
            draw_arrival_labels(w);
            break;
        case Layer::MeasureTexts:
            set2DIdentity(w, PixelFrame::Map);
            draw_measure_texts(w);
            break;
        case Layer::ReachLegend:
            set2DIdentity(w, PixelFrame::Map);
            draw_reach_legend(w);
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
        case Layer::Trajectory:
        case Layer::SelectedEscape: return true;
        // A new layer counts as moving unless it is named above, which costs a redraw per frame
        // but cannot leave an old picture standing.
        default: return false;
    }
}


// The key of the kept panel image. Whatever a static layer reads has to be covered here, directly
// or through the key of its own cache; otherwise the old image would be put back after a change.
uint64_t static_key(const MapWindow& w, const std::vector<Layer>& layers, std::size_t n, const GLint vp[4]) {
    Hash h;
    // The list of layers stands in for the switches: turning one on or off changes the list and
    // with it the key.
    for (std::size_t i = 0; i < n; ++i) h.add(layers[i]);
    h.bytes(vp, 4 * sizeof(GLint));
    // Unlike the cached strokes, the image is made of pixels, so any move or zoom of the view
    // makes it invalid.
    h.add(w.view.xwMmin).add(w.view.xwMmax).add(w.view.ywMmin).add(w.view.ywMmax).add(w.view.resol).add(w.view.PlaneSize).add(w.layout.MapWid).add(w.layout.MapTop);
    h.add(w.store.store_version).add(w.store.ntrj).add(w.run.PrmChng).add(w.settings.SftyF).add(w.settings.SftyH).add(w.run.Computed);
    h.add(w.store.xwrk1).add(w.store.xwrk2).add(w.store.ywrk1).add(w.store.ywrk2);
    h.add(w.background.ReliefShading).add(w.background.ShadingDone).add(w.background.DefaultMap).add(w.background.X_Ori).add(w.background.Y_Ori).add(w.background.X_Dim).add(w.background.Y_Dim);
    h.add(w.store.mapx).add(w.store.mapy).add(w.store.scn_wid).add(w.store.scn_hei);
    h.bytes(w.store.CurMapFile.data(), w.store.CurMapFile.size()).bytes(w.store.MapFile.data(), w.store.MapFile.size());
    h.bytes(w.store.TrnFile.data(), w.store.TrnFile.size());
    h.add(fields_key(w)).add(task_key(w)).add(escape_key(w)).add(airspace_key(w)).add(track_key(w));
    // The zones under the cursor are painted as part of the airspace layer, so a change among them
    // also needs a new image.
    h.add(w.store.cur_zon).add(w.store.CZ);
    return h.h;
}




}  // namespace


namespace {
// The slot's image when the context is the one it was made in, textures of any size can be had and
// the viewport is not empty; its viewport in vp.
}  // namespace



// Puts back the image of the leading static layers if its key still fits, or draws them and keeps
// the result. The remaining layers are drawn on top in each call.
void draw_map(const MapWindow& w) {
    const std::vector<Layer> layers = layers_drawn(layer_switches(w));
    // Filled symbols are drawn without polygon antialiasing (the window's start switches it on).
    const bool poly_smooth = glIsEnabled(GL_POLYGON_SMOOTH);
    // Switched off for the whole map and switched on again at the end only if it was on before, so
    // the caller finds its setting unchanged.
    glDisable(GL_POLYGON_SMOOTH);
    std::size_t first_moving = 0;
    while (first_moving < layers.size() && static_layer(layers[first_moving])) ++first_moving;
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const uint64_t key = static_key(w, layers, first_moving, vp);
    std::size_t from = 0;
    // On success the static layers are already on the panel, and drawing goes on with the first
    // moving one.
    if (put_back_panel(w, 0, key)) {
        from = first_moving;
    } else {
        for (; from < first_moving; ++from) {
            draw_layer(w, layers[from]);
            // Clears what a layer has set, so that its state does not carry over into the next
            // one.
            reset_gl_state();
        }
        // Has to happen before the first moving layer is drawn, or the glider and the labels would
        // become part of the kept image.
        keep_panel_image(w, 0, key);
    }
    for (std::size_t i = from; i < layers.size(); ++i) {
        draw_layer(w, layers[i]);
        reset_gl_state();
    }
    // The last layers may leave the pixel frame set, so the map frame is restored for whatever is
    // drawn next.
    set2DMatrix(w, Frame::Map);
    if (poly_smooth) glEnable(GL_POLYGON_SMOOTH);
}

}  // namespace mw
