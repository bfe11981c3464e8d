/*
 * Turns keyboard and mouse events into changes of the map window's state. The five entry points at
 * the end take the re-entry guard, drop events whose state or display mode does not fit, note the
 * window the event came from and pass a kind and code to a table lookup, which picks the handler
 * to run. Handlers work on the shared input state together with the view, the store, the profile
 * and the reach, and then mostly ask for a redraw. Meaning is carried between events by that
 * state: drag anchors and the held route point are -1 when idle, and a mouse move goes to the
 * route, the barogram or the map depending on what earlier keys and clicks left there.
 */
#include "mapwindow/input.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "airspace/airspace_store.hpp"
#include "airspace/topogr_as.hpp"
#include "check/gnd_prf.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/landing_list.hpp"
#include "mapwindow/lifecycle.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/toggles.hpp"
#include "mapwindow/view.hpp"
#include "settings/read_local.hpp"
#include "settings/setup_files.hpp"
#include "terrain/topogr.hpp"

namespace mw {

namespace {

// Input handlers run one at a time: a handler's long work pumps the kit, whose busy pump drops
// input, and this guard keeps any event that still arrives from re-entering.
struct HandlerGuard {
    InputState& in;
    bool entered;
    // The old flag is read before the body raises it, so a guard made while another one lives has
    // entered false and its caller returns at once.
    explicit HandlerGuard(InputState& s) : in(s), entered(!s.in_handler) { in.in_handler = true; }
    ~HandlerGuard() {
        // Only the guard that raised the flag lowers it. If a nested guard did so too, the outer
        // handler would be open to re-entry for the rest of its run.
        if (entered) in.in_handler = false;
    }
};

// Ctrl or Shift held for the event being handled, as the kit reports it with the event (a chord
// typed fast, Ctrl held while the window gained focus); an event without that report (the event
// script, a direct call) goes by the keys' own events.
bool held(int modifier, int tracked) {
    // A negative value stands for no modifier report, which also covers running without a kit; the
    // tracked key state decides then.
    const int m = kit::has_current() ? kit::current().event_modifiers() : -1;
    return m >= 0 ? (m & modifier) != 0 : tracked != 0;
}

// The factor is 1 / 0.9, so one step in followed by one step out brings the zoom back, up to
// rounding.
constexpr float kZoomIn = 1.1111111111111112f;
constexpr float kZoomOut = 0.9f;

// DisplayMap is tested as bits here: 2 and 3 both show the map, and 3 puts the barogram strip
// above it.
bool map_shown(const MapWindow& w) { return (w.layout.DisplayMap & 2) != 0; }
bool both_shown(const MapWindow& w) { return w.layout.DisplayMap == 3; }
int win_height(const MapWindow& w) { return w.layout.windowInfo.height; }
// The window the events come from (the window itself once it is open).
int win_id(const MapWindow& w) { return w.layout.ThisWin ? w.layout.ThisWin : w.input.event_win; }

void redraw(const MapWindow& w) {
    if (kit::has_current() && win_id(w)) kit::current().post_redisplay(win_id(w));
}
void view_and_redraw(MapWindow& w) {
    set_ortho(w);
    redraw(w);
}
void pointer(const MapWindow& w, kit::Cursor c) {
    if (kit::has_current() && win_id(w)) kit::current().set_cursor(win_id(w), c);
}

// Window pixels (from the top left) to the map frame.
float map_x(const MapWindow& w, int x) { return w.view.xwMmin + float(x) * w.view.resol; }
// Window y grows downwards and map y upwards, hence the flip. With a height of 800, y 200, resol
// 10 and ywMmin 5000 the result is 5000 + 600 * 10 = 11000.
float map_y(const MapWindow& w, int y) { return w.view.ywMmin + float(win_height(w) - y) * w.view.resol; }

// Top of the map panel in window pixels.
int map_panel_top(const MapWindow& w) { return both_shown(w) ? w.layout.baroheight : 0; }

// Points of the manual route: nman is the index of its last point, -1 when there is none.
int route_points(const InputState& in) { return std::clamp(in.nman + 1, 0, kManRoute); }

// The manual route's profile, as the panel shows it.
void route_profile(MapWindow& w) {
    InputState& in = w.input;
    Profile& p = w.profile;
    const int n = route_points(in);
    int32_t ng = 0;
    man_gnd_prof(glide_params_in_force(), in.RchDeg, n, in.ppman[0].data(), p.p2deg[0].data(), p.p2gnd[0].data(), ng);
    // The computed count is held to the profile's capacity before it is stored. The minimum and
    // maximum are taken last, once the points and both counts are in place.
    p.np_gnd = std::clamp(int(ng), 0, kProfilePts);
    p.np_deg = n;
    deg_minmax(p, profile_caps_now(w));
}

// With nman at -1 route_points gives 0, so the points left in ppman no longer count; they are not
// erased.
void discard_route(InputState& in) {
    in.ManDeg = 0;
    in.RchDeg = 0;
    in.curman = -1;
    in.nman = -1;
}

// NPla takes n even when n is out of range, while update_baro_data then leaves the glider's values
// alone; callers check the range first.
void select_fix(MapWindow& w, int n) {
    w.input.NPla = n;
    update_baro_data(w, n);
}

// Pan offsets that put the glider mark in the middle of the view.
void centre_on_glider(MapWindow& w) {
    w.view.xoffset = w.input.XPla - w.view.xmap_cen;
    w.view.yoffset = w.input.YPla - w.view.ymap_cen;
}

void zoom_by(MapWindow& w, float f) {
    w.view.zoomf *= f;
    view_and_redraw(w);
}

// ---- letter keys ------------------------------------------------------------------------------------

void toggle_airspace(MapWindow& w, const InputEvent&) { toggle_ShoAS(w); redraw(w); }
void toggle_task(MapWindow& w, const InputEvent&) { toggle_ShoCIR(w); redraw(w); }
void toggle_escape_routes(MapWindow& w, const InputEvent&) { toggle_ShoDeg(w); redraw(w); }
void toggle_grid(MapWindow& w, const InputEvent&) { toggle_DrawGrid(w); redraw(w); }
void toggle_zones_entered(MapWindow& w, const InputEvent&) { toggle_ShoAct(w); redraw(w); }
void toggle_glide_ratios(MapWindow& w, const InputEvent&) { toggle_ShoGGR(w); redraw(w); }

void keep_window_position(MapWindow& w, const InputEvent&) {
    int wx = 0, wy = 0;
    get_window_pos(w, wx, wy);
    set_win_pos(wx, wy);
}

void open_flight(MapWindow& w, const InputEvent&) {
    if (!w.services.read_and_compute) return;
    w.services.read_and_compute(w, {});
    // The file dialog took the keys' releases: Ctrl and Shift count as up again.
    w.input.ControlKeyDown = w.input.ShiftKeyDown = 0;
}

void quit(MapWindow& w, const InputEvent&) { check_stop(w); }

// Resets the zoom but keeps the pan, unlike view_back, which resets both.
void zoom_back(MapWindow& w, const InputEvent&) {
    w.view.zoomf = 1.0f;
    view_and_redraw(w);
}

// The first press starts a route, and later presses lengthen it by one point. In both cases the
// new last point becomes curman, the point that follow_mouse moves with the pointer.
void manual_route(MapWindow& w, const InputEvent&) {
    InputState& in = w.input;
    if (!in.ManDeg) {
        if (in.xbaro <= 0) return;
        const float z = in.ZPla + energy_height(w.settings, in.VPla_mps);
        // Both points start at the glider mark: point 0 stays as the route's start and point 1 is
        // the one to be moved. The height includes the energy height for the current speed.
        in.ppman[0] = {in.XPla, in.YPla, z};
        in.ppman[1] = {in.XPla, in.YPla, z};
        in.nman = 1;
        in.curman = 1;
        in.ManDeg = 1;
        in.RchDeg = 0;
    } else {
        const int n = route_points(in);
        if (n >= kManRoute || n < 1) return;  // full: the route keeps its points
        // The new point begins as a copy of the last one. With two points n is 2, so slot 2 copies
        // slot 1 and nman becomes 2.
        in.ppman[std::size_t(n)] = in.ppman[std::size_t(n - 1)];
        in.curman = n;
        in.nman = n;
    }
    // A picked escape route and the manual route share the profile, so the pick is dropped here.
    in.ndeg_sel = -1;
    w.profile.na_deg = -1;
    redraw(w);
}

// The first press stores the current fix as the start of the measurement, the second ends it. A
// start needs a barogram cursor and no manual route.
void wind_measure(MapWindow& w, const InputEvent&) {
    InputState& in = w.input;
    if (!in.Measure) {
        if (in.xbaro <= 0 || in.ManDeg) return;
        in.Measure = 1;
        in.XMs = in.XPla;
        in.YMs = in.YPla;
        in.ZMs = in.ZPla;
        in.VMs = in.VPla;
        in.TMs = in.TPla;
        in.HdgMs = in.HdgPla;
    } else if (in.NPla > 0) {
        in.Measure = 0;
    }
    redraw(w);
}

// The measured wind becomes the check's wind and the window's: measured from the start fix to the
// glider mark, in time order; nothing while the two fixes' times do not differ.
void take_measured_wind(MapWindow& w, const InputEvent&) {
    InputState& in = w.input;
    const auto r = window_measure(w);
    if (!r) return;
    in.wndspd = r->wind;
    in.wnddir = r->dir;
    console_free(r->console);
    set_wind(in.wndspd, in.wnddir);
    // PrmChng records that a parameter of the check has changed. The wind is written to the input
    // state, the check and the switches so that the three agree.
    w.run.PrmChng = 1;
    w.switches.WindSpeed = in.wndspd;
    w.switches.WindDir = in.wnddir;
    console_free("Wind measured " + std::to_string(in.wndspd) + " km/h " + std::to_string(in.wnddir));
    redraw(w);
}

// The reach computation by key: t normal, y every pass shown, r finest grid only, u a series.
void reach_key(MapWindow& w, int id, char key) {
    InputState& in = w.input;
    ReachState& r = w.reach;
    if (r.ShoRch) {
        r.ShoRch = 0;
        // Only a route traced through the reach goes with it. A route drawn by hand has RchDeg 0
        // and stays.
        if (in.ManDeg && in.RchDeg) discard_route(in);
        redraw(w);
        return;
    }
    // With Ctrl held the start point of the previous computation is used again, so another mode
    // can be run from the same place after the glider mark has moved. Without Ctrl, or with no
    // saved start, the current mark is taken and saved for next time.
    if (held(kit::ModCtrl, in.ControlKeyDown) && r.XRch_SVE > 0) {
        r.XRch = r.XRch_SVE;
        r.YRch = r.YRch_SVE;
        r.ZRch = r.ZRch_SVE;
        r.TRch = r.TRch_SVE;
        r.N_TRch = r.N_TRch_SVE;
    } else if (in.XPla > 0) {
        r.XRch = r.XRch_SVE = in.XPla;
        r.YRch = r.YRch_SVE = in.YPla;
        // The start height is the altitude plus the height the current speed is worth, as for the
        // manual route.
        r.ZRch = r.ZRch_SVE = in.ZPla + energy_height(w.settings, in.VPla_mps);
        r.TRch = r.TRch_SVE = in.TPla;
        r.N_TRch = r.N_TRch_SVE = in.NPla;
    } else {
        show_frame(w, id);
        return;
    }
    r.ShoRch = 1;
    r.RchDbg = key == 't' ? 0 : key == 'y' ? 1 : key == 'r' ? 2 : -1;
    const int runs = key == 'u' ? 50 : 1;
    for (int i = 0; i < runs; ++i) Compute_Rch(w, id);
    show_frame(w, id);
    redraw(w);
}
void reach_area(MapWindow& w, const InputEvent& e) { reach_key(w, e.id, 't'); }
void reach_area_passes(MapWindow& w, const InputEvent& e) { reach_key(w, e.id, 'y'); }
void reach_area_finest(MapWindow& w, const InputEvent& e) { reach_key(w, e.id, 'r'); }
void reach_area_series(MapWindow& w, const InputEvent& e) { reach_key(w, e.id, 'u'); }

// ---- special keys -----------------------------------------------------------------------------------

void zoom_in(MapWindow& w, const InputEvent&) { zoom_by(w, kZoomIn); }
void zoom_out(MapWindow& w, const InputEvent&) { zoom_by(w, kZoomOut); }

void view_back(MapWindow& w, const InputEvent&) {
    w.view.zoomf = 1.0f;
    w.view.xoffset = w.view.yoffset = 0.0f;
    view_and_redraw(w);
}

void manual(MapWindow&, const InputEvent&) { display_manual(); }

void parameters(MapWindow& w, const InputEvent& e) {
    do_params(w, e.id);
    redraw(w);
}

// The check is recomputed before the reach. The reach start is not set again here, so the present
// glider mark is not taken over as a new start.
void recompute(MapWindow& w, const InputEvent& e) {
    if (w.services.re_compute) w.services.re_compute(w, e.id);
    if (w.reach.ShoRch) {
        Compute_Rch(w, e.id);
        show_frame(w, e.id);
    }
}

void screenshot(MapWindow& w, const InputEvent&) { make_screenshot(w); }

// Steps stop one short of each end, at fix 1 and at last - 1. With 100 fixes, 10 forward from 95
// gives 105, which is cut to 98; 10 back from 5 gives -5, which becomes 1.
void step_fix(MapWindow& w, bool back) {
    InputState& in = w.input;
    if (in.xbaro <= 0) return;
    const int step = held(kit::ModShift, in.ShiftKeyDown) ? 10 : 1;
    const int last = w.store.ntrj - 1;
    int n = in.NPla;
    if (back) {
        if (n <= 0) return;
        n -= step;
        if (n <= 0) n = 1;
    } else {
        if (n >= last) return;
        n += step;
        if (n >= last) n = last - 1;
    }
    // A very short track can still give a bad index: with one fix and NPla at -1, a step forward
    // reaches 0, is at the last fix and is cut back to -1.
    if (n < 0 || n >= w.store.ntrj) return;
    select_fix(w, n);
    redraw(w);
}
void previous_fix(MapWindow& w, const InputEvent&) { step_fix(w, true); }
void next_fix(MapWindow& w, const InputEvent&) { step_fix(w, false); }

// The profile is recomputed from the route's points before the redraw, so callers change the
// points first.
void route_point_changed(MapWindow& w) {
    route_profile(w);
    view_and_redraw(w);
}

// Inserts a point before the held one, halfway between it and its predecessor. Point 0 has no
// predecessor, so curman must be at least 1. A full route gets no new point, but its profile is
// still recomputed.
void insert_route_point(MapWindow& w, const InputEvent&) {
    InputState& in = w.input;
    const int n = route_points(in);
    if (!in.ManDeg || in.curman <= 0 || in.curman >= n) return;
    if (n < kManRoute) {
        // Copying runs from the end so that no point is overwritten before it has moved. With 4
        // points and curman 2, slot 3 goes to 4 and slot 2 to 3, and slot 2 then gets the middle
        // of slots 1 and 3.
        for (int i = n; i > in.curman; --i) in.ppman[std::size_t(i)] = in.ppman[std::size_t(i - 1)];
        const auto& a = in.ppman[std::size_t(in.curman - 1)];
        const auto& b = in.ppman[std::size_t(in.curman + 1)];
        in.ppman[std::size_t(in.curman)] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        // The held point has moved up one slot, so curman goes with it and the mouse keeps moving
        // the same point.
        ++in.curman;
        in.nman = n;
    }
    route_point_changed(w);
}

void delete_route_point(MapWindow& w, const InputEvent&) {
    InputState& in = w.input;
    const int n = route_points(in);
    if (!in.ManDeg || in.curman <= 0 || in.curman >= n) return;
    // The dialog returns 1 for yes, and the last argument makes no the default button.
    const int r = tinyfd_messageBox(
        "Rangeguard", w.settings.LangFR ? "Voulez-vous supprimer ce point ?" : "Do you want to delete that point ?",
        "yesno", "question", 0);
    if (r == 1) {
        for (int i = in.curman; i + 1 < n; ++i) in.ppman[std::size_t(i)] = in.ppman[std::size_t(i + 1)];
        // nman is the index of the last point, so going from n points to n - 1 gives n - 2. With 4
        // points and curman 2, slot 3 moves to 2 and nman becomes 2.
        in.nman = n - 2;
        in.curman = -1;
    }
    route_point_changed(w);
}

// ---- clicks -----------------------------------------------------------------------------------------

void right_click(MapWindow& w, const InputEvent& e) {
    InputState& in = w.input;
    Profile& prof = w.profile;
    if (in.ndeg_sel > 0) {
        in.ndeg_sel = -1;
        prof.na_deg = -1;
        view_and_redraw(w);
        return;
    }
    if (in.ManDeg) {
        in.ManDeg = 0;
        in.RchDeg = 0;
        in.curman = -1;
        view_and_redraw(w);
        return;
    }
    const std::vector<DegRow>& deg = w.store.ppdeg;
    const int n = std::clamp(w.store.ndeg, 0, kDegRows);
    if (n < 2) return;
    const float px = map_x(w, e.x), py = map_y(w, e.y);
    // A click a little beside a track still counts: the segment's box is widened by the pick
    // distance, so that level and upright segments can be picked too.
    const float tol = 3.0f * w.view.resol;
    float best = 1e30f;
    int best_track = -1;
    for (int i = 0; i < n; ++i) {
        // Column 5 codes a track and a point as 10000 + 100 * track + point. 10301 is the first
        // point of track 3: the last two digits are 01 and (10301 - 10000) / 100 is 3.
        const float code = deg[std::size_t(i)][5];
        if (!(code > 10000.0f) || int(code) % 100 != 1) continue;
        const int track = (int(code) - 10000) / 100;
        // Segments are followed from the first point until the next row's code is 9999 or less,
        // the rows end or 99 segments are done.
        for (int j = i, seg = 0; seg < 99 && j + 1 < n && deg[std::size_t(j + 1)][5] > 9999.0f; ++j, ++seg) {
            const DegRow& a = deg[std::size_t(j)];
            const DegRow& b = deg[std::size_t(j + 1)];
            // dist_segment measures to the endless line through the two points, so without this
            // box a click far beyond a segment's end but in line with it would count as a hit.
            if (px < std::min(a[1], b[1]) - tol || px > std::max(a[1], b[1]) + tol) continue;
            if (py < std::min(a[2], b[2]) - tol || py > std::max(a[2], b[2]) + tol) continue;
            const float d = dist_segment(px, py, a[1], a[2], b[1], b[2]);
            if (d < best) {
                best = d;
                best_track = track;
            }
        }
    }
    // A click farther than three pixels from every track changes nothing.
    if (best_track < 0 || !(best < tol)) return;
    in.ndeg_sel = best_track;
    int32_t na = -1, nd = 0, ng = 0, nt = prof.ty_deg;
    get_gnd_prof(w.store.escapes, projection_in_force(), best_track, prof.p2deg[0].data(), prof.p2gnd[0].data(), na,
                 nd, ng, nt);
    // The counts are clamped to the arrays and stored first, because profile_mark_distance is
    // given only the window and has to find the new profile there.
    prof.na_deg = na;
    prof.np_deg = std::clamp(int(nd), 0, kProfilePts);
    prof.np_gnd = std::clamp(int(ng), 0, kProfilePts);
    prof.ty_deg = nt;
    // The glider mark goes where the profile puts its cross: where the route meets the ground, or
    // its end on a route that stays clear of it (the clicked point when the route has no points).
    const std::optional<float> mark_d = profile_mark_distance(w);
    const std::optional<std::array<float, 2>> mark = mark_d ? escape_route_point(w, best_track, *mark_d) : std::nullopt;
    in.XPla = mark ? (*mark)[0] : px;
    in.YPla = mark ? (*mark)[1] : py;
    deg_minmax(prof, profile_caps_now(w));
    view_and_redraw(w);
}

// Returns true when the click belongs to the box column, even if it changes nothing, so that
// left_click does not pass it on to the map beneath.
bool difficulty_box_click(MapWindow& w, int x, int y) {
    DisplayStore& s = w.store;
    if (!s.SelDif) return false;
    const int top = map_panel_top(w);
    if (x < 6 || x > 24 || y >= top + 125) return false;
    const int rel = y - top - 6;
    if (rel < 0) return true;
    // Five boxes start 6 pixels below the panel's top, 25 apart and 18 high. With top 200 and y
    // 260, rel is 54, k is 2 and the remainder 4 lies inside box 2.
    const int k = rel / 25;
    if (k > 4 || rel - 25 * k > 18) return true;  // between two boxes
    const auto u = std::size_t(k);
    s.UseZA[u] = s.UseZA[u] ? 0 : 1;
    set_use(k, s.UseZA[u]);
    const int na = std::clamp(s.nb_apt, 0, kMaxApt);
    // Every field of this difficulty takes the box's new state, which replaces choices made field
    // by field.
    for (int i = 0; i < na; ++i)
        if (s.apt_di[std::size_t(i)] == k) s.apt_sel[std::size_t(i)] = s.UseZA[u];
    w.run.PrmChng = 1;
    s.touch();
    redraw(w);
    return true;
}

// Same scheme as the difficulty boxes, for 13 class rows of height AS_HTyp starting 136 pixels
// below the panel's top. Clicks in the column are used up even when they hit no box.
bool airspace_box_click(MapWindow& w, int x, int y) {
    DisplayStore& s = w.store;
    if (!w.switches.ShoAS || !s.AS_Loaded || s.as.nbzon <= 0) return false;
    const int top = map_panel_top(w);
    const int h = w.layout.AS_HTyp;
    if (x < 1 || x > 29 || y >= top + 13 * h + 130) return false;
    const int rel = y - top - 136;
    // The test on h keeps the division below from dividing by zero. With h 20 and rel 64, k is 3
    // and the remainder 4 falls in the box.
    if (rel >= 0 && h > 0) {
        const int k = rel / h;
        if (k <= 12 && rel - h * k <= 18) {
            s.AS_Sel[std::size_t(k)] = s.AS_Sel[std::size_t(k)] ? 0 : 1;
            set_class_sel(k, s.AS_Sel[std::size_t(k)]);
            // A class choice alters the check only when airspace takes part in it.
            if (w.switches.AS_Chk) w.run.PrmChng = 1;
            s.touch();
        }
    }
    redraw(w);
    return true;
}

// Selecting a field takes two clicks: the first marks it in SelApt, the second on the same field
// toggles its use and clears the mark. A click elsewhere moves or clears the mark.
void field_click(MapWindow& w, int x, int y) {
    DisplayStore& s = w.store;
    InputState& in = w.input;
    const float px = map_x(w, x), py = map_y(w, y), r = 10.0f * w.view.resol;
    const int na = std::clamp(s.nb_apt, 0, kMaxApt);
    int hit = -1;
    for (int i = 0; i < na; ++i) {
        const auto& p = s.apt_pp[std::size_t(i)];
        if (std::fabs(p[0] - px) <= r && std::fabs(p[1] - py) <= r) {
            hit = i;
            break;
        }
    }
    // The test hit >= 0 matters: a miss and an empty mark are both -1 and would otherwise count as
    // a second click.
    if (hit >= 0 && hit == in.SelApt) {
        s.apt_sel[std::size_t(hit)] = s.apt_sel[std::size_t(hit)] ? 0 : 1;
        set_apt_sel(hit, s.apt_sel[std::size_t(hit)]);
        w.run.PrmChng = 1;
        in.SelApt = -1;
        s.touch();
    } else {
        in.SelApt = hit;
    }
    redraw(w);
}

void left_click(MapWindow& w, const InputEvent& e) {
    InputState& in = w.input;
    const int x = e.x, y = e.y;
    // pan leaves an anchor of 0 or more, so this release ends a drag. It clears the anchor and
    // must not act as a click too.
    if (in.cxp0 >= 0 || in.cyp0 >= 0) {
        in.cxp0 = in.cyp0 = -1;
        return;
    }
    if (both_shown(w) && y < w.layout.baroheight) {
        // Without a glider mark there is nothing to centre on: the view stays.
        if (in.XPla > 0) {
            centre_on_glider(w);
            view_and_redraw(w);
        }
        return;
    }
    // On a hand-drawn route a click lets go of the held point, or picks up one within 10 pixels.
    // The search starts at 1, so the route's start cannot be picked up.
    if (in.ManDeg && !in.RchDeg) {
        if (in.curman >= 0) {
            in.curman = -1;
        } else {
            const float px = map_x(w, x), py = map_y(w, y), r = 10.0f * w.view.resol;
            const int n = route_points(in);
            for (int i = 1; i < n; ++i) {
                const auto& p = in.ppman[std::size_t(i)];
                if (std::fabs(p[0] - px) <= r && std::fabs(p[1] - py) <= r) {
                    in.curman = i;
                    break;
                }
            }
        }
        redraw(w);
        return;
    }
    if (w.reach.ShoRch && w.reach.ReachDone) {
        const int n = trace_route_through_reach(w, map_x(w, x), map_y(w, y));
        if (n >= 2) {
            // RchDeg marks the route as traced through the reach. follow_mouse then leaves its
            // points alone, and the next click on the map traces a new route instead of picking up
            // a point.
            in.nman = std::min(n, kManRoute) - 1;
            in.curman = -1;
            in.ManDeg = 1;
            in.RchDeg = 1;
            in.ndeg_sel = -1;
            w.profile.na_deg = -1;
            route_profile(w);
            view_and_redraw(w);
        }
        return;
    }
    // The boxes are asked first because they lie over the map; only a click neither of them uses
    // goes to the fields.
    if (difficulty_box_click(w, x, y)) return;
    if (airspace_box_click(w, x, y)) return;
    field_click(w, x, y);
}

// Every middle release ends the zoom drag: the next one starts where it is pressed.
void end_zoom_drag(MapWindow& w, const InputEvent&) { w.input.czp0 = -1; }

// ---- drags ------------------------------------------------------------------------------------------

void pan(MapWindow& w, const InputEvent& e) {
    InputState& in = w.input;
    if (in.cxp0 >= 0 || in.cyp0 >= 0) {
        pointer(w, kit::Cursor::FourWay);
        w.view.xoffset += float(in.cxp0 - e.x) * w.view.resol;
        // The sign is opposite to that of x because window y runs downwards.
        w.view.yoffset -= float(in.cyp0 - e.y) * w.view.resol;
        view_and_redraw(w);
    }
    in.cxp0 = e.x;
    in.cyp0 = e.y;
}

void zoom_drag(MapWindow& w, const InputEvent& e) {
    InputState& in = w.input;
    if (in.czp0 >= 0) {
        pointer(w, kit::Cursor::UpDown);
        // The exponential makes the total zoom depend on the total distance, not on how many
        // events it was split into. 100 pixels upwards give exp(0.69), about double.
        w.view.zoomf *= float(std::exp(double(in.czp0 - e.y) * 0.0069));
        view_and_redraw(w);
    }
    in.czp0 = e.y;
}

// ---- hovering ---------------------------------------------------------------------------------------

void build_zone_popup(MapWindow& w, int win) {
    kit::Kit& k = kit::current();
    int& pop = w.menus.popmenu0;
    if (pop) {
        // The old menu is detached from the window before it is destroyed, and pop is then 0 until
        // the new one exists.
        k.detach_popup(win, 2);
        k.destroy_menu(pop);
        pop = 0;
    }
    // The callback holds a reference to w, so the window state has to outlive the menu.
    pop = k.create_menu([&w](int wid, int menu, int entry) { menuselect(w, wid, menu, entry); });
    const bool fr = w.settings.LangFR != 0;
    k.add_entry(pop, fr ? "Activer toutes les zones" : "Activate all zones", 701);
    k.add_entry(pop, fr ? "D\xE9sactiver toutes les zones" : "Disable all zones", 702);
    k.add_separator(pop);
    // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
    // and the e of "es" is one.
    k.add_entry(pop, fr ? "Activer les zones s\xE9lectionn\xE9" "es" : "Activate selected zones ", 703);
    k.add_entry(pop, fr ? "D\xE9sactiver les zones s\xE9lectionn\xE9" "es" : "Disable selected zones ", 704);
    k.add_separator(pop);
    const DisplayStore& s = w.store;
    const int nz = std::clamp(int(s.cur_zon), 0, kMaxCz);
    for (int i = nz - 1; i >= 0; --i) {
        const int z = s.CZ[std::size_t(i)];
        if (!s.has_zone(z)) continue;
        std::string name = s.AS_Nam[std::size_t(z)];
        const auto cut_at = name.find(" : ");
        if (cut_at != std::string::npos) name.resize(cut_at);
        if (name.size() > 63) name.resize(63);
        // Zone entries carry 10000 plus the zone's index, which keeps them apart from commands 701
        // to 704: zone 25 is entry 10025. The last argument shows whether the zone is active.
        k.add_entry(pop, name, 10000 + z, s.AS_Act[std::size_t(z)] ? 1 : 0);
    }
    k.attach_popup(pop, win, 2);
}

void remove_zone_popup(MapWindow& w, int win) {
    int& pop = w.menus.popmenu0;
    if (!pop) return;
    kit::Kit& k = kit::current();
    k.detach_popup(win, 2);
    k.destroy_menu(pop);
    pop = 0;
}

// Nearest track fix to a map point over all fixes but the last; -1 when there are none.
int nearest_fix(const DisplayStore& s, float px, float py, float& dist) {
    const int n = std::clamp(s.ntrj, 0, kTrjRows);
    int best = -1;
    float bd = 1e30f;
    for (int i = 0; i + 1 < n; ++i) {
        const TrjRow& r = s.pptrj[std::size_t(i)];
        const float d = std::hypot(r[1] - px, r[2] - py);
        if (d < bd) {
            bd = d;
            best = i;
        }
    }
    // With fewer than two fixes the distance stays at 1e30, so callers look at the returned index
    // first.
    dist = bd;
    return best;
}

// Works out what lies under the pointer. A landing field comes first and ends the search;
// otherwise it is the ground altitude with Ctrl held or the nearest fix without it, and then the
// airspace zones with Ctrl held.
void map_hover(MapWindow& w, int win) {
    InputState& in = w.input;
    DisplayStore& s = w.store;
    in.cur_alt = -1000;
    in.XW_Cur = map_x(w, in.xm);
    // ym is already counted from the window's bottom by follow_mouse, so the flip done in map_y
    // must not be done again.
    in.YW_Cur = w.view.ywMmin + float(in.ym) * w.view.resol;
    in.xcur = float(in.xm);
    in.ycur = float(in.ym);
    const float r = 10.0f * w.view.resol;
    const int na = std::clamp(s.nb_apt, 0, kMaxApt);
    int hit = -1;
    for (int i = 0; i < na; ++i) {
        const auto& p = s.apt_pp[std::size_t(i)];
        if (std::fabs(p[0] - in.XW_Cur) <= r && std::fabs(p[1] - in.YW_Cur) <= r) hit = i;
    }
    if (hit >= 0) {
        in.cur_apt = hit;
        redraw(w);
        return;
    }
    if (in.cur_apt >= 0) redraw(w);
    in.cur_apt = -1;
    const bool had_zones = s.cur_zon > 0;
    s.cur_zon = 0;
    // The zones found by the previous move are cleared before new ones are gathered below, or the
    // list would carry over from one position to the next.
    if (had_zones) {
        set_zone_state(s, -1, -100);
        redraw(w);
    }
    if (held(kit::ModCtrl, in.ControlKeyDown)) {
        int32_t ii = 0, jj = 0;
        in.cur_alt = get_alt(in.XW_Cur, in.YW_Cur, ii, jj);
    } else if (both_shown(w) && !w.reach.ShoRch) {
        float d = 0;
        const int i = nearest_fix(s, in.XW_Cur, in.YW_Cur, d);
        if (i >= 0 && d <= r) {
            in.NPla = i;
            const float t0 = s.pptrj[0][0], tl = s.pptrj[std::size_t(s.ntrj - 1)][0];
            const float span = tl - t0;
            const float f = span > 0 ? (s.pptrj[std::size_t(i)][0] - t0) / span : 0.0f;
            // The fix's share of the flight time gives the cursor's place on the barogram. A fix
            // at 250 of 1000 seconds between pixels 100 and 500 gives 100 + 0.25 * 400 = 200.
            in.xbaro = int(float(w.layout.xbaromin) + f * float(w.layout.xbaromax - w.layout.xbaromin));
            // Both values are set together, since a difference between them makes the next mouse
            // move run baro_scrub.
            in.xbaro_seen = in.xbaro;
            update_baro_data(w, i);
            redraw(w);
        } else {
            in.NPla = -1;
            // Between 10 and 50 pixels from the track the barogram cursor stays where it was, and
            // farther out it goes. NPla is -1 in both cases.
            if (i < 0 || d > 50.0f * w.view.resol) in.xbaro = 0;
            in.xbaro_seen = in.xbaro;
            redraw(w);
        }
    }
    // With Ctrl up this part is skipped, so a zone menu built earlier stays attached to the
    // window.
    if (w.switches.ShoAS && held(kit::ModCtrl, in.ControlKeyDown)) {
        if (s.as_info.airspace)
            for (const int32_t k : in_as_2d(*s.as_info.airspace, trn001.x_scn_mx, in.XW_Cur, in.YW_Cur))
                set_zone_state(s, k, 100);
        if (s.cur_zon > 0) {
            build_zone_popup(w, win);
            redraw(w);
        } else {
            remove_zone_popup(w, win);
        }
    }
}

// The inverse of the placement in map_hover: the cursor's share of the barogram's width gives a
// time, and the fix whose interval holds that time is selected. A cursor left of the barogram,
// such as 0, selects nothing.
void baro_scrub(MapWindow& w) {
    const InputState& in = w.input;
    const DisplayStore& s = w.store;
    if (in.xbaro < w.layout.xbaromin) {
        redraw(w);
        return;
    }
    const int n = std::clamp(s.ntrj, 0, kTrjRows);
    if (n < 1) return;
    const float t0 = s.pptrj[0][0], tl = s.pptrj[std::size_t(n - 1)][0];
    const float span = float(w.layout.xbaromax - w.layout.xbaromin);
    const float t = t0 + (span > 0 ? float(in.xbaro - w.layout.xbaromin) / span : 0.0f) * (tl - t0);
    // At or beyond the last fix's time the last fix is taken (not the first).
    int sel = t >= tl ? n - 1 : 0;
    for (int i = 0; i + 1 < n && sel == 0; ++i)
        if (s.pptrj[std::size_t(i)][0] <= t && t < s.pptrj[std::size_t(i + 1)][0]) {
            sel = i;
            break;
        }
    select_fix(w, sel);
    // This follows select_fix because the offsets are taken from the glider mark that it moves.
    if (w.switches.AutoCenter) centre_on_glider(w);
    view_and_redraw(w);
}

// The mouse moved: the barogram cursor or the cursor in the map follows it, then a route point
// that follows the mouse, the barogram's scrub or the map's hover.
void follow_mouse(MapWindow& w, const InputEvent& e) {
    InputState& in = w.input;
    bool in_map = false;
    if (both_shown(w)) {
        if (e.y < w.layout.baroheight && e.x >= w.layout.xbaromin && e.x <= w.layout.xbaromax) {
            // The barogram cursor stands still while a reach area is shown. Zero in both xm and ym
            // means that the pointer is not in the map.
            if (!w.reach.ShoRch) in.xbaro = e.x;
            in.xm = in.ym = 0;
        } else {
            in.xm = e.x;
            in.ym = win_height(w) - e.y;
            in_map = true;
        }
    } else if (w.layout.DisplayMap == 2) {
        in.xm = e.x;
        in.ym = win_height(w) - e.y;
        in_map = true;
    } else {
        return;
    }
    // A held point of a hand-drawn route takes the move before anything else. Its height stays,
    // and its place becomes the view's lower left corner while the pointer is over the barogram.
    if (in.ManDeg && !in.RchDeg && in.curman > 0 && in.curman < route_points(in)) {
        auto& p = in.ppman[std::size_t(in.curman)];
        if (in.xm == 0 && in.ym == 0) {
            p[0] = w.view.xwMmin;
            p[1] = w.view.ywMmin;
        } else {
            p[0] = map_x(w, in.xm);
            p[1] = w.view.ywMmin + float(in.ym) * w.view.resol;
        }
        route_point_changed(w);
        return;
    }
    if (in.xbaro != in.xbaro_seen) {
        in.xbaro_seen = in.xbaro;
        baro_scrub(w);
        return;
    }
    if (in_map) map_hover(w, e.id);
}

// Acts by the binding the event matches; false when it matches none.
bool act(MapWindow& w, InputKind kind, int code, const InputEvent& e) {
    const Binding* b = find_binding(kind, code, held(kit::ModCtrl, w.input.ControlKeyDown), w.settings.LangFR != 0);
    if (!b) return false;
    b->act(w, e);
    return true;
}

}  // namespace

const std::vector<Binding>& bindings() {
    using K = InputKind;
    // Built on the first call and kept, so pointers into it stay valid. The lookup returns the
    // first match, so a new row that overlaps an earlier one would not be reached.
    static const std::vector<Binding> table{
        // Letter keys, on release.
        {K::Key, 'a', kAnyCtrl, "airspace shown", &toggle_airspace},
        {K::Key, 'c', kAnyCtrl, "task shown", &toggle_task},
        {K::Key, 'd', kAnyCtrl, "escape routes shown", &toggle_escape_routes},
        {K::Key, 'l', kAnyCtrl, "latitude/longitude grid", &toggle_grid},
        {K::Key, 'p', kAnyCtrl, "only the zones entered", &toggle_zones_entered},
        {K::Key, 'f', kAnyCtrl, "required glide ratios", &toggle_glide_ratios, Language::French},
        {K::Key, 'g', kAnyCtrl, "required glide ratios", &toggle_glide_ratios, Language::English},
        {K::Key, 'e', kAnyCtrl, "keep the window's position", &keep_window_position},
        {K::Key, 'o', kCtrlHeld, "open a flight", &open_flight},
        {K::Key, 'q', kCtrlHeld, "quit", &quit},
        {K::Key, '0', kCtrlHeld, "zoom back to 1", &zoom_back},
        {K::Key, 'm', kAnyCtrl, "manual route", &manual_route},
        {K::Key, 'z', kAnyCtrl, "wind measurement", &wind_measure},
        {K::Key, 'w', kAnyCtrl, "take the measured wind", &take_measured_wind},
        {K::Key, 't', kAnyCtrl, "reach area", &reach_area},
        {K::Key, 'y', kAnyCtrl, "reach area pass by pass", &reach_area_passes},
        {K::Key, 'r', kAnyCtrl, "reach area on the finest grid", &reach_area_finest},
        {K::Key, 'u', kAnyCtrl, "reach area fifty times", &reach_area_series},
        // Special keys, on release, while the map is shown.
        {K::SysKey, kit::KpAdd, kCtrlHeld, "zoom in", &zoom_in},
        {K::SysKey, kit::KpSub, kCtrlHeld, "zoom out", &zoom_out},
        {K::SysKey, kit::KpMul, kCtrlHeld, "zoom back to 1", &zoom_back},
        {K::SysKey, kit::Home, kCtrlHeld, "zoom and pan back", &view_back},
        {K::SysKey, kit::F1, kNoCtrl, "user manual", &manual},
        {K::SysKey, kit::F2, kNoCtrl, "parameters", &parameters},
        {K::SysKey, kit::F5, kNoCtrl, "re-compute", &recompute},
        {K::SysKey, kit::F8, kNoCtrl, "screenshot", &screenshot},
        {K::SysKey, kit::Left, kNoCtrl, "previous fix", &previous_fix},
        {K::SysKey, kit::Right, kNoCtrl, "next fix", &next_fix},
        {K::SysKey, kit::Insert, kNoCtrl, "insert a route point", &insert_route_point},
        {K::SysKey, kit::Delete, kNoCtrl, "delete a route point", &delete_route_point},
        // The mouse, once a flight is framed and the map is shown.
        {K::Wheel, +1, kAnyCtrl, "zoom in", &zoom_in},
        {K::Wheel, -1, kAnyCtrl, "zoom out", &zoom_out},
        {K::Click, 0, kAnyCtrl, "left click", &left_click},
        {K::Click, 1, kAnyCtrl, "end the zoom drag", &end_zoom_drag},
        {K::Click, 2, kAnyCtrl, "right click", &right_click},
        {K::Drag, 0, kAnyCtrl, "pan", &pan},
        {K::Drag, 1, kAnyCtrl, "zoom", &zoom_drag},
        {K::Move, -1, kAnyCtrl, "follow the mouse", &follow_mouse},
    };
    return table;
}

const Binding* find_binding(InputKind kind, int code, bool ctrl, bool french) {
    for (const Binding& b : bindings()) {
        // A binding code of -1 accepts any code.
        if (b.kind != kind || (b.code != code && b.code != -1)) continue;
        // A row for Ctrl needs it held, and a row for no Ctrl needs it up: F5 with Ctrl matches
        // nothing.
        if (b.mods != kAnyCtrl && (b.mods == kCtrlHeld) != ctrl) continue;
        if ((b.language == Language::French && !french) || (b.language == Language::English && french)) continue;
        return &b;
    }
    return nullptr;
}

// Gives the distance to the whole line through the two points, not to the piece between them. From
// (0,0) to (10,0), the point (5,3) gives 3, but (50,0) gives 0. Two equal end points give the
// distance to that point.
float dist_segment(float x0, float y0, float x1, float y1, float x2, float y2) {
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double len = std::hypot(dx, dy);
    if (len <= 0.0) return float(std::hypot(double(x0) - x1, double(y0) - y1));
    return float(std::fabs(dy * (double(x0) - x1) - dx * (double(y0) - y1)) / len);
}

// Copies a fix into the glider's values and derives heading and speeds from its neighbours. An
// index outside the track leaves the old values in place.
void update_baro_data(MapWindow& w, int n) {
    const DisplayStore& s = w.store;
    InputState& in = w.input;
    if (n < 0 || n >= s.ntrj || n >= kTrjRows) return;
    const TrjRow& r = s.pptrj[std::size_t(n)];
    in.TPla = r[0];
    in.XPla = r[1];
    in.YPla = r[2];
    in.ZPla = r[3];
    in.GPla = r[4];
    in.MPla = -r[5];
    // An inner fix uses the fixes on both sides, and the last one uses itself and its predecessor.
    // For fix 0 a and b stay equal, so heading and speeds are 0.
    int a = n, b = n;   // differences b - a
    if (n > 0 && n < s.ntrj - 1) {
        a = n - 1;
        b = n + 1;
    } else if (n > 0) {
        a = n - 1;
        b = n;
    }
    const TrjRow& ra = s.pptrj[std::size_t(a)];
    const TrjRow& rb = s.pptrj[std::size_t(b)];
    const float dt = rb[0] - ra[0];
    in.HdgPla = in.VPla = in.VPla_mps = in.VzPla = 0;
    // Fixes with equal or nearly equal times give zeros instead of a division by almost nothing.
    if (a != b && dt > 0.0001f) {
        const float dx = rb[1] - ra[1], dy = rb[2] - ra[2], dz = rb[3] - ra[3];
        const float d = std::hypot(dx, dy);
        // atan2 counts from the x axis, so 90 is taken off to make straight up 0. Moving left
        // gives 90 and moving right -90: positive is anticlockwise. Without movement the heading
        // stays 0.
        if (d > 0) in.HdgPla = float(std::atan2(dy, dx) * 180.0 / M_PI) - 90.0f;
        in.VPla_mps = d / dt;
        in.VPla = 3.6f * in.VPla_mps;
        in.VzPla = dz / dt;
    }
}

// Acts on release only, state 2. Unlike the special keys, letter keys also work while the map is
// hidden.
void keyboard(MapWindow& w, int id, unsigned char key, int state, int x, int y) {
    HandlerGuard guard(w.input);
    if (!guard.entered || state != 2) return;
    w.input.event_win = id;
    act(w, InputKind::Key, key, {id, x, y});
}

void syskeyboard(MapWindow& w, int id, int key, int state, int x, int y) {
    HandlerGuard guard(w.input);
    if (!guard.entered || !map_shown(w)) return;
    w.input.event_win = id;
    // Modifiers are followed on both press and release, ahead of the release test below. Their
    // events are dropped while another handler runs, so a release can be missed then.
    if (key == kit::Shift || key == kit::Ctrl) {
        if (state != 1 && state != 2) return;
        (key == kit::Shift ? w.input.ShiftKeyDown : w.input.ControlKeyDown) = state == 1 ? 1 : 0;
        return;
    }
    if (state != 2) return;
    act(w, InputKind::SysKey, key, {id, x, y});
}

void mouseclick(MapWindow& w, int id, int buttonstate, int button, int x, int y) {
    HandlerGuard guard(w.input);
    if (!guard.entered || !map_shown(w) || !w.run.Initialized) return;
    w.input.event_win = id;
    // State 2 is a wheel step. Its direction comes from the kit's mouse state, and a step of 0
    // does nothing.
    if (buttonstate == 2) {
        const int step = kit::has_current() ? kit::current().mouse_state().wheel : 0;
        if (step != 0) act(w, InputKind::Wheel, step > 0 ? 1 : -1, {id, x, y});
        return;
    }
    if (buttonstate != 1) return;
    act(w, InputKind::Click, button, {id, x, y});
    // pan and zoom_drag change the pointer's shape, so each button release puts the arrow back.
    pointer(w, kit::Cursor::Arrow);
}

// The map need not be shown here, as follow_mouse checks the layout itself.
void mousemove(MapWindow& w, int windowid, int x, int y) {
    HandlerGuard guard(w.input);
    if (!guard.entered || !w.run.Initialized) return;
    w.input.event_win = windowid;
    act(w, InputKind::Move, -1, {windowid, x, y});
}

void mousedrag(MapWindow& w, int windowid, int button, int x, int y) {
    HandlerGuard guard(w.input);
    if (!guard.entered || !map_shown(w)) return;
    w.input.event_win = windowid;
    act(w, InputKind::Drag, button, {windowid, x, y});
}

}  // namespace mw
