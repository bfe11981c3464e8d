/*
 * Draws the computed reach area, the quick glide outline around the glider, and the labels and
 * legend that go with them. Geometry and label contents are worked out first, by functions that
 * make no GL calls (reach_picture, arrival_labels, ggr_labels), and the draw functions then put
 * the results on the screen. Areas, outlines and crosses are drawn in map coordinates under the
 * matrices already in force; labels and the legend switch to panel pixels between begin_pixels and
 * end_pixels. The reach grid must be allocated for a picture, and its coloured cells appear only
 * once the computation is done.
 */
#include "mapwindow/reach_display.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <GL/gl.h>
#include <GL/glu.h>

#include "mapwindow/kit/kit.hpp"
#include "reach/reachable.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

namespace mw {

namespace {

bool feet(const MapWindow& w) { return w.units.CUnitAlt == "ft"; }

Rgba col_rng(const MapWindow& w) { return {w.settings.ColRng[0], w.settings.ColRng[1], w.settings.ColRng[2]}; }

// The map panel's pixels as the frame, for texts and pixel-placed boxes; undone by end_pixels.
void begin_pixels(const MapWindow& w) {
    // Both matrices are pushed, and the modelview mode is left current; end_pixels relies on that.
    // The viewport is not set here, so pixels match only while it covers the map panel.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, std::max(1, w.layout.MapWid), 0, std::max(1, w.layout.MapTop), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}
// Pops the modelview first, as that is the mode begin_pixels left, then the projection. Calling it
// without its begin_pixels would take matrices off the stacks that belong to someone else.
void end_pixels() {
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void set_color(const Rgba& c) { glColor4f(c.r, c.g, c.b, c.a); }

void blend_on() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
// Line smoothing works through alpha coverage, so it has no effect on the edges without blending;
// smooth_off therefore ends both.
void smooth_on() {
    glEnable(GL_LINE_SMOOTH);
    blend_on();
}
void smooth_off() {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

// Sends only a colour and four corners, so it must be called between glBegin(GL_QUADS) and glEnd.
void rect(const ReachRect& r) {
    set_color(r.color);
    glVertex2f(r.x0, r.y0);
    glVertex2f(r.x1, r.y0);
    glVertex2f(r.x1, r.y1);
    glVertex2f(r.x0, r.y1);
}

void draw_rects(const std::vector<ReachRect>& rs) {
    if (rs.empty()) return;
    blend_on();
    glBegin(GL_QUADS);
    for (const ReachRect& r : rs) rect(r);
    glEnd();
    glDisable(GL_BLEND);
}

// A field label box: the leader from the field, the filled box, its outline and the text.
void draw_field_label(const MapWindow& w, const FieldLabel& l, bool left) {
    // The callers check that a kit is current and set the font size beforehand, since the box is
    // sized from the measured text.
    kit::Kit& k = kit::current();
    const kit::TextBox tb = k.text_box(w.layout.Font, l.text);
    const int tw = tb.width, h = tb.height;
    const int px = l.px, py = l.py;
    smooth_on();
    glLineWidth(2.5f);
    glColor3f(0, 0, 0);
    glBegin(GL_LINES);
    glVertex2i(px + 1, py + 1);
    glVertex2i(left ? px - 3 : px + 5, py + 23);
    glEnd();
    // The outline lies one pixel outside the filled box. For px 100 and a text 40 wide, the left
    // form fills 55 to 97 with the text at 56, and the right form fills 104 to 146 with the text
    // at 105. The two forms never overlap, so one field can carry both.
    int bx0, bx1, ox0, ox1, tx;
    if (left) {
        const int x0 = px - tw - 4;
        bx0 = x0 - 1, bx1 = x0 + tw + 1, ox0 = x0 - 2, ox1 = x0 + tw + 2, tx = x0;
    } else {
        bx0 = px + 4, bx1 = px + 6 + tw, ox0 = px + 3, ox1 = px + 7 + tw, tx = px + 5;
    }
    set_color(l.box);
    glRecti(bx0, py + 22, bx1, py + 24 + h);
    glLineWidth(1.5f);
    glColor3f(0, 0, 0);
    glBegin(GL_LINE_LOOP);
    glVertex2i(ox0, py + 21);
    glVertex2i(ox1, py + 21);
    glVertex2i(ox1, py + 25 + h);
    glVertex2i(ox0, py + 25 + h);
    glEnd();
    glRasterPos2i(tx, py + 23);
    k.draw_text(w.layout.Font, l.text);
    smooth_off();
    glLineWidth(1.0f);
}

}  // namespace

// Collects everything to be drawn from the grid as plain rectangles, segments and crosses. Without
// a usable grid the picture comes back with valid still unset, and the caller must test that
// first. The lambdas X, Y and Z take indices from 0 and add 1, because the grid's arrays start at
// 1.
ReachPicture reach_picture(const MapWindow& w, int mode, bool computed, bool debug, bool passes, int sfty_h,
                           const std::array<float, 4>& view) {
    ReachPicture p;
    const int n1 = w.reach.RcDim1_00, n2 = w.reach.RcDim2_00;
    if (!w.reach.RchAllocated || n1 < 1 || n2 < 1 || !w.reach.ppp_rch.allocated() || !w.reach.n_rch.allocated()) return p;
    const int g = std::max(1, w.reach.RchGri);
    auto X = [&](int i, int j) { return w.reach.ppp_rch(1, i + 1, j + 1); };
    auto Y = [&](int i, int j) { return w.reach.ppp_rch(2, i + 1, j + 1); };
    auto Z = [&](int i, int j) { return w.reach.ppp_rch(3, i + 1, j + 1); };
    p.valid = true;
    // Half the distance between two neighbours of the lattice, so that squares of this half size
    // meet edge to edge. When the step is as large as the grid there is no neighbour to measure,
    // and 45 m per index, half of the 90 m cell, is used instead: step 4 gives 180.
    p.dx = g < n1 ? 0.5f * (X(g, 0) - X(0, 0)) : 45.0f * float(g);
    p.dy = g < n2 ? 0.5f * (Y(0, g) - Y(0, 0)) : 45.0f * float(g);
    const float dx = p.dx, dy = p.dy;
    // The lattice of the step: 0, g, 2g, ... up to the last index of the grid.
    const int li = (n1 - 1) / g * g, lj = (n2 - 1) / g * g;
    // Tests the cell's centre only, limits included; a square whose centre is just outside the
    // view is left out even if its edge would show.
    auto in_view = [&](int i, int j) {
        return X(i, j) >= view[0] && X(i, j) <= view[1] && Y(i, j) >= view[2] && Y(i, j) <= view[3];
    };
    // Runs of cells along a row that satisfy `keep`, each as one strip from the edge of its first
    // square to the same edge of the first cell after it; a run that ends the row ends at its last
    // square's far edge, so that the last column is covered too.
    auto runs = [&](int j, const auto& keep, Rgba c, std::vector<ReachRect>& out) {
        // Index where the open run began, or -1 when none is open. With step 4 and cells 4 and 8
        // kept but not 12, one strip goes from the near edge of 4 to the near edge of 12.
        int first = -1;
        for (int i = 0; i <= li; i += g) {
            const bool k = keep(i, j);
            if (k && first < 0) first = i;
            if (!k && first >= 0) {
                out.push_back({X(first, j) - dx, Y(first, j) - dy, X(i, j) - dx, Y(first, j) + dy, c});
                first = -1;
            }
        }
        if (first >= 0) out.push_back({X(first, j) - dx, Y(first, j) - dy, X(li, j) + dx, Y(first, j) + dy, c});
    };
    // Until the computation is done, the fills are left out and only the frame, the boundary and
    // any crosses remain. Mode 4 combines the grey strips with the coloured squares; mode 3 has
    // only green strips, and modes 5 and 6 only squares. A cell for which reach_cell_color gives
    // nothing stays unpainted.
    if (computed) {
        for (int j = 0; j <= lj; j += g) {
            if (mode == 2 || mode == 4)
                runs(j, [&](int i, int jj) { return Z(i, jj) <= 0.0f && in_view(i, jj); },
                     Rgba{0.5f, 0.5f, 0.5f, 0.666f}, p.grey);
            if (mode == 3) runs(j, [&](int i, int jj) { return Z(i, jj) > 0.0f; }, Rgba{0, 1, 0, 0.25f}, p.green);
            if (mode >= 4 && mode <= 6)
                for (int i = 0; i <= li; i += g)
                    if (auto c = reach_cell_color(Z(i, j), sfty_h, mode))
                        p.squares.push_back({X(i, j) - dx, Y(i, j) - dy, X(i, j) + dx, Y(i, j) + dy, *c});
        }
    }
    // The frame uses the grid's true last cells, not the lattice's: with n1 10 and step 4 the
    // lattice ends at index 8 and the frame at 9.
    const int ci = n1 - 1, cj = n2 - 1;
    p.frame = {{{X(0, 0) - dx, Y(0, 0) - dy}, {X(ci, 0) + dx, Y(ci, 0) - dy}, {X(ci, cj) + dx, Y(ci, cj) + dy},
                {X(0, cj) - dx, Y(0, cj) + dy}}};
    // Needs strictly opposite signs: 5 against -5 makes a boundary, 5 against 0 does not.
    auto opposite = [](float a, float b) { return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f); };
    for (int j = 0; j <= lj; j += g)
        for (int i = 0; i <= li; i += g) {
            const float z = Z(i, j), x = X(i, j), y = Y(i, j);
            // Looking only at the next cell in each direction visits each pair once, and the
            // segment lies on the edge the two squares share.
            if (i + g <= li && opposite(z, Z(i + g, j))) p.boundary.push_back({x + dx, y - dy, x + dx, y + dy});
            if (j + g <= lj && opposite(z, Z(i, j + g))) p.boundary.push_back({x - dx, y + dy, x + dx, y + dy});
        }
    p.boundary_color = debug ? Rgba{0.5f, 0, 0.25f} : col_rng(w);
    if (debug || passes) {
        Rgba c{0, 0, 0};
        for (int j = 0; j <= lj; j += g)
            for (int i = 0; i <= li; i += g) {
                const int s = w.reach.n_rch(i + 1, j + 1);
                // A negative mark in n_rch gets no cross.
                if (s < 0) continue;
                if (s == 0) c = {0, 0, 0};
                else if (s == 1) c = {0, 1, 0};
                else if (s == 2) c = {1, 0, 0};
                else if (s == 3) c = {1, 1, 1};
                p.crosses.push_back({X(i, j), Y(i, j), c});
            }
    }
    return p;
}

void draw_reach_area(const MapWindow& w) {
    if (!w.reach.ShoRch || !(w.input.XPla > 0)) return;
    const ReachPicture p =
        reach_picture(w, w.settings.DispReach, w.reach.ReachDone != 0, w.settings.DBG != 0, w.reach.RchDbg == 1, w.settings.SftyH, {w.view.xwMmin, w.view.xwMmax, w.view.ywMmin, w.view.ywMmax});
    if (p.valid) {
        // Fills come first, so that the frame, the boundary and the crosses are drawn after them.
        draw_rects(p.grey);
        draw_rects(p.green);
        draw_rects(p.squares);
        const Rgba c = col_rng(w);
        glLineWidth(1.5f);
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0FFF);
        set_color(c);
        glBegin(GL_LINE_LOOP);
        for (const auto& q : p.frame) glVertex2f(q[0], q[1]);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        set_color(p.boundary_color);
        glBegin(GL_LINES);
        for (const ReachSeg& s : p.boundary) {
            glVertex2f(s.x0, s.y0);
            glVertex2f(s.x1, s.y1);
        }
        glEnd();
        if (!p.crosses.empty()) {
            glLineWidth(1.0f);
            // dx is already half a cell, so a cross spans half the cell's width and neighbouring
            // crosses do not touch.
            const float hx = p.dx / 2, hy = p.dy / 2;
            glBegin(GL_LINES);
            for (const ReachCross& x : p.crosses) {
                set_color(x.color);
                glVertex2f(x.x - hx, x.y - hy);
                glVertex2f(x.x + hx, x.y + hy);
                glVertex2f(x.x - hx, x.y + hy);
                glVertex2f(x.x + hx, x.y - hy);
            }
            glEnd();
        }
    }
    // The origin: a diamond of white and black quarters with its cross and outline.
    const float x = w.reach.XRch, y = w.reach.YRch, P = w.view.PlaneSize;
    // The quarters are half transparent and need blending, which draw_rects switched off after its
    // last use. The origin is drawn even when there is no valid picture.
    blend_on();
    glBegin(GL_TRIANGLES);
    glColor4f(1, 1, 1, 0.5f);
    glVertex2f(x, y); glVertex2f(x - P, y); glVertex2f(x, y + P);   // upper left
    glVertex2f(x, y); glVertex2f(x + P, y); glVertex2f(x, y - P);   // lower right
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(x, y); glVertex2f(x, y + P); glVertex2f(x + P, y);   // upper right
    glVertex2f(x, y); glVertex2f(x, y - P); glVertex2f(x - P, y);   // lower left
    glEnd();
    glDisable(GL_BLEND);
    glColor3f(0, 0, 0);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    glVertex2f(x, y - P); glVertex2f(x, y + P);
    glVertex2f(x - P, y); glVertex2f(x + P, y);
    glEnd();
    glLineWidth(2.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x + P, y); glVertex2f(x, y + P); glVertex2f(x - P, y); glVertex2f(x, y - P);
    glEnd();
    glLineWidth(1.0f);
}

std::vector<std::array<float, 2>> reach_outline_points(float x, float y, float z) {
    std::vector<std::array<float, 2>> out;
    // Without a terrain there is nothing to glide over.
    if (trn001.ni_00 < 2 || trn001.nj_00 < 2 || !altitude.zp.allocated()) return out;
    auto outline = std::make_unique<ReachOutline>();
    int32_t n = 0;
    get_reach(n, *outline, x, y, z);
    // The count is brought within the array's capacity before it is used as an index; a negative
    // count gives an empty outline.
    n = std::clamp<int32_t>(n, 0, reach_outline_capacity);
    for (int k = 1; k <= n; ++k) out.push_back({(*outline)(1, k), (*outline)(2, k)});
    return out;
}

void draw_reach_outline(const MapWindow& w) {
    const InputState& in = w.input;
    if (!w.switches.ShoGGR || !(in.XPla > 0)) return;
    const auto pts = reach_outline_points(in.XPla, in.YPla, in.ZPla);
    // The line loop closes itself, so the first point is not repeated; fewer than two points make
    // no line.
    if (pts.size() < 2) return;
    smooth_on();
    glLineWidth(1.5f);
    glColor4f(0, 0, 1, 0.5f);
    glBegin(GL_LINE_LOOP);
    for (const auto& p : pts) glVertex2f(p[0], p[1]);
    glEnd();
    smooth_off();
    glLineWidth(1.0f);
}

// in_feet picks only the suffix; the conversion is all in fcv_alt, so the two must agree. The
// value is cut, not rounded: 304.9 with a factor of 1 gives "304m".
std::string arrival_text(float r, bool in_feet, float fcv_alt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, in_feet ? "%dft" : "%dm", int(r * fcv_alt));
    return buf;
}

// With sfty_h 200, heights below 200 are orange, from 200 to below 300 yellow, and from 300 green.
Rgba arrival_box_color(float r, int sfty_h) {
    if (r < float(sfty_h)) return {1, 0.5f, 0};
    if (r < float(sfty_h) + 100.0f) return {1, 1, 0};
    return {0, 1, 0};
}

// N_ArrHei 0 gives no labels, 2 takes all fields, and other values only the selected ones, the
// same choice Reachable_Apts makes when it fills apt_rch. A negative ArrHei also turns the labels
// off, 0 sets no upper limit, and a positive one keeps only heights below it.
std::vector<FieldLabel> arrival_labels(const MapWindow& w) {
    std::vector<FieldLabel> out;
    if (w.settings.N_ArrHei == 0 || w.settings.ArrHei < 0 || !(w.view.resol > 0)) return out;
    const int n = std::clamp(w.store.nb_apt, 0, kMaxApt);
    for (int i = 0; i < n; ++i) {
        const auto u = std::size_t(i);
        if (w.settings.N_ArrHei != 2 && !w.store.apt_sel[u]) continue;
        const float r = w.store.apt_rch[u];
        // Written as a negated comparison so that a NaN height is dropped together with zero and
        // negative ones.
        if (!(r > 0.0f)) continue;
        if (w.settings.ArrHei != 0 && !(r < float(w.settings.ArrHei))) continue;
        FieldLabel l;
        l.field = i;
        // Map metres to panel pixels from the view's lower left corner; resol is metres per pixel
        // and was checked above to be positive.
        l.px = int((w.store.apt_pp[u][0] - w.view.xwMmin) / w.view.resol);
        l.py = int((w.store.apt_pp[u][1] - w.view.ywMmin) / w.view.resol);
        l.text = arrival_text(r, feet(w), w.units.FCvAlt);
        l.box = arrival_box_color(r, w.settings.SftyH);
        out.push_back(l);
    }
    return out;
}

std::vector<FieldLabel> ggr_labels(const MapWindow& w) {
    std::vector<FieldLabel> out;
    if (!(w.view.resol > 0)) return out;
    const bool wind = w.switches.WindSpeed > 0.5f;
    const int n = std::clamp(w.store.nb_apt, 0, kMaxApt);
    for (int i = 0; i < n; ++i) {
        const auto u = std::size_t(i);
        // dx and dy point from the glider to the field, while dz is the glider's height above the
        // field, so it is positive when the glider is higher.
        const float dx = w.store.apt_pp[u][0] - w.input.XPla, dy = w.store.apt_pp[u][1] - w.input.YPla, dz = w.input.ZPla - w.store.apt_pp[u][2];
        const float d = std::hypot(dx, dy);
        // The direction is divided by the distance, so a glider right over the field skips the
        // wind factor and uses 1, as does a WindSpeed of 0.5 or less.
        const float f = d > 0.0f && wind ? fmod_f(-dx / d, dy / d) : 1.0f;
        const auto gl = glide_ratio_label(d, dz, f, wind, w.settings.WGR, w.settings.LangFR != 0);
        if (!gl) continue;
        FieldLabel l;
        l.field = i;
        l.px = int((w.store.apt_pp[u][0] - w.view.xwMmin) / w.view.resol);
        l.py = int((w.store.apt_pp[u][1] - w.view.ywMmin) / w.view.resol);
        l.text = gl->text;
        l.box = gl->box;
        out.push_back(l);
    }
    return out;
}

void draw_ggr_labels(const MapWindow& w) {
    if (!w.switches.ShoGGR || !(w.input.XPla > 0) || !kit::has_current()) return;
    const auto labels = ggr_labels(w);
    if (labels.empty()) return;
    begin_pixels(w);
    kit::current().set_font_size(16);
    // These labels go to the left of their fields and the arrival heights to the right, so both
    // can be shown together.
    for (const FieldLabel& l : labels) draw_field_label(w, l, true);
    end_pixels();
}

void draw_arrival_labels(const MapWindow& w) {
    if (!w.reach.ShoRch || !kit::has_current()) return;
    const auto labels = arrival_labels(w);
    if (labels.empty()) return;
    begin_pixels(w);
    kit::current().set_font_size(16);
    for (const FieldLabel& l : labels) draw_field_label(w, l, false);
    end_pixels();
}

void draw_reach_legend(const MapWindow& w) {
    if (!w.reach.ShoRch || w.settings.DispReach <= 3 || !w.reach.ReachDone || !kit::has_current()) return;
    kit::Kit& k = kit::current();
    const LegendTexts t = reach_legend_texts(w.settings.SftyH, w.settings.SftyG, feet(w), w.units.FCvAlt);
    // Must come before the texts are measured, as their widths decide where the box goes.
    k.set_font_size(12);
    const std::array<const std::string*, 3> texts{&t.top, &t.middle, &t.bottom};
    int widest = 0;
    for (const std::string* s : texts) widest = std::max(widest, k.text_box(w.layout.Font, *s).width);
    // The box keeps its texts inside the panel: with wider glyphs it moves left by what they need.
    const int shift = std::max(0, w.layout.MapWid - 70 + 3 + widest + 3 - w.layout.MapWid);
    // The texts start 67 pixels left of this edge and keep 3 free, so up to 64 fit without a
    // shift. On a panel 500 wide, a text of 80 moves the edge to 484 and runs from 417 to 497.
    const int right = w.layout.MapWid - shift;
    begin_pixels(w);
    glColor3f(0.965f, 0.885f, 0.797f);
    glRecti(right - 120, w.view.selboxtop - 60, right, w.view.selboxtop);
    const int x2 = right - 70, x1 = x2 - 40, y1 = w.view.selboxtop - 10, y2 = y1 - 20, y3 = y2 - 20;
    glColor3f(1, 1, 0);
    glRecti(x1, y2, x2, y1);
    glColor3f(1, 0.5f, 0);
    glRecti(x1, y3, x2, y2);
    glLineWidth(2.5f);
    set_color(col_rng(w));
    glBegin(GL_LINES);
    glVertex2i(x1, y3);
    glVertex2i(x2, y3);
    glEnd();
    glColor3f(0, 0, 0);
    // The texts stand at the limits of the colour bands, not inside them: the top of yellow, the
    // change from yellow to orange, and the bottom of orange, where the line in the range colour
    // lies.
    const int ys[3] = {y1, y2, y3};
    for (int r = 0; r < 3; ++r) {
        const kit::TextBox tb = k.text_box(w.layout.Font, *texts[std::size_t(r)]);
        glRasterPos2i(x2 + 3, ys[r] - tb.height / 2);
        k.draw_text(w.layout.Font, *texts[std::size_t(r)]);
    }
    glLineWidth(1.0f);
    end_pixels();
}

}  // namespace mw
