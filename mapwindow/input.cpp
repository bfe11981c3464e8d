#include "mapwindow/input.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "airspace/airspace_store.hpp"
#include "airspace/topogr_as.hpp"
#include "foundation/map_hooks.hpp"
#include "check/gnd_prf.hpp"
#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/landing_list.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "settings/read_local.hpp"
#include "settings/setup_files.hpp"
#include "terrain/topogr.hpp"

namespace mw {

namespace {

// Input handlers run one at a time: a handler's long work pumps the kit, whose busy pump drops
// input, and this guard keeps any event that still arrives from re-entering.
bool g_in_handler = false;
struct HandlerGuard {
    bool entered;
    HandlerGuard() : entered(!g_in_handler) { g_in_handler = true; }
    ~HandlerGuard() {
        if (entered) g_in_handler = false;
    }
};

constexpr float kZoomIn = 1.1111111111111112f;
constexpr float kZoomOut = 0.9f;

int g_win = 0;       // the window the events come from

// Ctrl or Shift held for the event being handled, as the kit reports it with the event (a chord
// typed fast, Ctrl held while the window gained focus); an event without that report (the event
// script, a direct call) goes by the keys' own events.
bool held(int modifier, int tracked) {
    const int m = kit::has_current() ? kit::current().event_modifiers() : -1;
    return m >= 0 ? (m & modifier) != 0 : tracked != 0;
}

bool map_shown() { return (DisplayMap & 2) != 0; }
bool both_shown() { return DisplayMap == 3; }
int win_height() { return windowInfo.height; }
int win_id() { return ThisWin ? ThisWin : g_win; }

void redisplay() {
    if (kit::has_current() && win_id()) kit::current().post_redisplay(win_id());
}
void view_and_redisplay() {
    set_ortho();
    redisplay();
}
void set_cursor(kit::Cursor c) {
    if (kit::has_current() && win_id()) kit::current().set_cursor(win_id(), c);
}

// Window pixels (from the top left) to the map frame.
float map_x(int x) { return xwMmin + float(x) * resol; }
float map_y(int y) { return ywMmin + float(win_height() - y) * resol; }

// Top of the map panel in window pixels.
int map_panel_top() { return both_shown() ? baroheight : 0; }

// The profile panel's caps, as the settings give them.
ProfileCaps profile_caps() { return profile_caps_now(); }

// Points of the manual route: nman is the index of its last point, -1 when there is none.
int route_points() { return std::clamp(nman + 1, 0, kManRoute); }

// The manual route's profile, as the panel shows it.
void route_profile() {
    const int n = route_points();
    int32_t ng = 0;
    man_gnd_prof(RchDeg, n, ppman[0].data(), p2deg[0].data(), p2gnd[0].data(), ng);
    np_gnd = std::clamp(int(ng), 0, kProfilePts);
    np_deg = n;
    deg_minmax(profile_caps());
}

void discard_route() {
    ManDeg = 0;
    RchDeg = 0;
    curman = -1;
    nman = -1;
}

void select_fix(int n) {
    NPla = n;
    update_baro_data(n);
}

// Pan offsets that put the glider mark in the middle of the view.
void centre_on_glider() {
    xoffset = XPla - xmap_cen;
    yoffset = YPla - ymap_cen;
}

void zoom_by(float f) {
    zoomf *= f;
    view_and_redisplay();
}

// --- letter keys -----------------------------------------------------------------------------------

void toggled() { redisplay(); }

void route_key() {
    if (!ManDeg) {
        if (xbaro <= 0) return;
        const float z = ZPla + energy_height(VPla_mps);
        ppman[0] = {XPla, YPla, z};
        ppman[1] = {XPla, YPla, z};
        nman = 1;
        curman = 1;
        ManDeg = 1;
        RchDeg = 0;
        na_deg = -1;
    } else {
        const int n = route_points();
        if (n >= kManRoute || n < 1) return;  // full: the route keeps its points
        ppman[std::size_t(n)] = ppman[std::size_t(n - 1)];
        curman = n;
        nman = n;
    }
    ndeg_sel = -1;
    na_deg = -1;
    redisplay();
}

void measure_key() {
    if (!Measure) {
        if (xbaro <= 0 || ManDeg) return;
        Measure = 1;
        XMs = XPla;
        YMs = YPla;
        ZMs = ZPla;
        VMs = VPla;
        TMs = TPla;
        HdgMs = HdgPla;
    } else if (NPla > 0) {
        Measure = 0;
    }
    redisplay();
}

void take_wind_key() {
    if (!Measure) return;
    set_wind(wndspd, wnddir);
    PrmChng = 1;
    WindSpeed = wndspd;
    WindDir = wnddir;
    console_free("Wind measured " + std::to_string(wndspd) + " km/h " + std::to_string(wnddir));
    redisplay();
}

// Modes of the reach computation by key: t normal, y every pass shown, r finest grid only, u a series.
void reach_key(int id, unsigned char key) {
    if (ShoRch) {
        ShoRch = 0;
        if (ManDeg && RchDeg) discard_route();
        redisplay();
        return;
    }
    if (held(kit::ModCtrl, ControlKeyDown) && XRch_SVE > 0) {
        XRch = XRch_SVE;
        YRch = YRch_SVE;
        ZRch = ZRch_SVE;
        TRch = TRch_SVE;
        N_TRch = N_TRch_SVE;
    } else if (XPla > 0) {
        XRch = XRch_SVE = XPla;
        YRch = YRch_SVE = YPla;
        ZRch = ZRch_SVE = ZPla + energy_height(VPla_mps);
        TRch = TRch_SVE = TPla;
        N_TRch = N_TRch_SVE = NPla;
    } else {
        draw(id);
        return;
    }
    ShoRch = 1;
    RchDbg = key == 't' ? 0 : key == 'y' ? 1 : key == 'r' ? 2 : -1;
    const int runs = key == 'u' ? 50 : 1;
    for (int i = 0; i < runs; ++i) Compute_Rch(id);
    draw(id);
    redisplay();
}

// --- special keys ----------------------------------------------------------------------------------

void arrow_key(bool left) {
    if (xbaro <= 0) return;
    const int step = held(kit::ModShift, ShiftKeyDown) ? 10 : 1;
    int n = NPla;
    if (left) {
        if (n <= 0) return;
        n -= step;
        if (n <= 0) n = 1;
    } else {
        if (n >= ntrj - 1) return;
        n += step;
        if (n >= ntrj - 1) n = ntrj - 2;
    }
    if (n < 0 || n >= ntrj) return;
    select_fix(n);
    redisplay();
}

void route_point_changed() {
    route_profile();
    view_and_redisplay();
}

void insert_key() {
    const int n = route_points();
    if (!ManDeg || curman <= 0 || curman >= n) return;
    if (n < kManRoute) {
        for (int i = n; i > curman; --i) ppman[std::size_t(i)] = ppman[std::size_t(i - 1)];
        const auto& a = ppman[std::size_t(curman - 1)];
        const auto& b = ppman[std::size_t(curman + 1)];
        ppman[std::size_t(curman)] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        ++curman;
        nman = n;
    }
    route_point_changed();
}

void delete_key() {
    const int n = route_points();
    if (!ManDeg || curman <= 0 || curman >= n) return;
    const int r = tinyfd_messageBox("Rangeguard", LangFR ? "Voulez-vous supprimer ce point ?" : "Do you want to delete that point ?",
                                    "yesno", "question", 0);
    if (r == 1) {
        for (int i = curman; i + 1 < n; ++i) ppman[std::size_t(i)] = ppman[std::size_t(i + 1)];
        nman = n - 2;
        curman = -1;
    }
    route_point_changed();
}

// --- clicks --------------------------------------------------------------------------------------

void right_release(int x, int y) {
    if (ndeg_sel > 0) {
        ndeg_sel = -1;
        na_deg = -1;
        view_and_redisplay();
        return;
    }
    if (ManDeg) {
        ManDeg = 0;
        RchDeg = 0;
        curman = -1;
        view_and_redisplay();
        return;
    }
    const int n = std::clamp(ndeg, 0, kDegRows);
    if (n < 2) return;
    const float px = map_x(x), py = map_y(y);
    // A click a little beside a track still counts: the segment's box is widened by the pick
    // distance, so that level and upright segments can be picked too.
    const float tol = 3.0f * resol;
    float best = 1e30f;
    int best_track = -1;
    for (int i = 0; i < n; ++i) {
        const float code = ppdeg[std::size_t(i)][5];
        if (!(code > 10000.0f) || int(code) % 100 != 1) continue;
        const int track = (int(code) - 10000) / 100;
        for (int j = i, seg = 0; seg < 99 && j + 1 < n && ppdeg[std::size_t(j + 1)][5] > 9999.0f; ++j, ++seg) {
            const DegRow& a = ppdeg[std::size_t(j)];
            const DegRow& b = ppdeg[std::size_t(j + 1)];
            if (px < std::min(a[1], b[1]) - tol || px > std::max(a[1], b[1]) + tol) continue;
            if (py < std::min(a[2], b[2]) - tol || py > std::max(a[2], b[2]) + tol) continue;
            const float d = dist_segment(px, py, a[1], a[2], b[1], b[2]);
            if (d < best) {
                best = d;
                best_track = track;
            }
        }
    }
    if (best_track < 0 || !(best < tol)) return;
    ndeg_sel = best_track;
    int32_t na = -1, nd = 0, ng = 0, nt = ty_deg;
    get_gnd_prof(best_track, p2deg[0].data(), p2gnd[0].data(), na, nd, ng, nt);
    na_deg = na;
    np_deg = std::clamp(int(nd), 0, kProfilePts);
    np_gnd = std::clamp(int(ng), 0, kProfilePts);
    ty_deg = nt;
    XPla = px;
    YPla = py;
    deg_minmax(profile_caps());
    view_and_redisplay();
}

bool difficulty_box_click(int x, int y) {
    if (!SelDif) return false;
    const int top = map_panel_top();
    if (x < 6 || x > 24 || y >= top + 125) return false;
    const int rel = y - top - 6;
    if (rel < 0) return true;
    const int k = rel / 25;
    if (k > 4 || rel - 25 * k > 18) return true;  // between two boxes
    UseZA[std::size_t(k)] = UseZA[std::size_t(k)] ? 0 : 1;
    set_use(k, UseZA[std::size_t(k)]);
    const int na = std::clamp(nb_apt, 0, kMaxApt);
    for (int i = 0; i < na; ++i)
        if (apt_di[std::size_t(i)] == k) apt_sel[std::size_t(i)] = UseZA[std::size_t(k)];
    PrmChng = 1;
    touch_store();
    redisplay();
    return true;
}

bool airspace_box_click(int x, int y) {
    if (!ShoAS || !AS_Loaded || as_arrays().nbzon <= 0) return false;
    const int top = map_panel_top();
    const int h = AS_HTyp;
    if (x < 1 || x > 29 || y >= top + 13 * h + 130) return false;
    const int rel = y - top - 136;
    if (rel >= 0 && h > 0) {
        const int k = rel / h;
        if (k <= 12 && rel - h * k <= 18) {
            AS_Sel[std::size_t(k)] = AS_Sel[std::size_t(k)] ? 0 : 1;
            set_class_sel(k, AS_Sel[std::size_t(k)]);
            if (AS_Chk) PrmChng = 1;
            touch_store();
        }
    }
    redisplay();
    return true;
}

void field_click(int x, int y) {
    const float px = map_x(x), py = map_y(y), r = 10.0f * resol;
    const int na = std::clamp(nb_apt, 0, kMaxApt);
    int hit = -1;
    for (int i = 0; i < na; ++i) {
        const auto& p = apt_pp[std::size_t(i)];
        if (std::fabs(p[0] - px) <= r && std::fabs(p[1] - py) <= r) {
            hit = i;
            break;
        }
    }
    if (hit >= 0 && hit == SelApt) {
        apt_sel[std::size_t(hit)] = apt_sel[std::size_t(hit)] ? 0 : 1;
        set_apt_sel(hit, apt_sel[std::size_t(hit)]);
        PrmChng = 1;
        SelApt = -1;
        touch_store();
    } else {
        SelApt = hit;
    }
    redisplay();
}

void left_release(int x, int y) {
    if (cxp0 >= 0 || cyp0 >= 0) {
        cxp0 = cyp0 = -1;
        return;
    }
    if (both_shown() && y < baroheight) {
        // Without a glider mark there is nothing to centre on: the view stays.
        if (XPla > 0) {
            centre_on_glider();
            view_and_redisplay();
        }
        return;
    }
    if (ManDeg && !RchDeg) {
        if (curman >= 0) {
            curman = -1;
        } else {
            const float px = map_x(x), py = map_y(y), r = 10.0f * resol;
            const int n = route_points();
            for (int i = 1; i < n; ++i) {
                const auto& p = ppman[std::size_t(i)];
                if (std::fabs(p[0] - px) <= r && std::fabs(p[1] - py) <= r) {
                    curman = i;
                    break;
                }
            }
        }
        redisplay();
        return;
    }
    if (ShoRch && ReachDone) {
        const int n = trace_reach_route ? trace_reach_route(map_x(x), map_y(y)) : 0;
        if (n >= 2) {
            nman = std::min(n, kManRoute) - 1;
            curman = -1;
            ManDeg = 1;
            RchDeg = 1;
            ndeg_sel = -1;
            na_deg = -1;
            route_profile();
            view_and_redisplay();
        }
        return;
    }
    if (difficulty_box_click(x, y)) return;
    if (airspace_box_click(x, y)) return;
    field_click(x, y);
}

// --- hovering ------------------------------------------------------------------------------------

void build_zone_popup(int win) {
    kit::Kit& k = kit::current();
    if (popmenu0) {
        k.detach_popup(win, 2);
        k.destroy_menu(popmenu0);
        popmenu0 = 0;
    }
    popmenu0 = k.create_menu(&menuselect);
    const bool fr = LangFR != 0;
    k.add_entry(popmenu0, fr ? "Activer toutes les zones" : "Activate all zones", 701);
    k.add_entry(popmenu0, fr ? "D\xE9sactiver toutes les zones" : "Disable all zones", 702);
    k.add_separator(popmenu0);
    k.add_entry(popmenu0, fr ? "Activer les zones s\xE9lectionn\xE9" "es" : "Activate selected zones ", 703);
    k.add_entry(popmenu0, fr ? "D\xE9sactiver les zones s\xE9lectionn\xE9" "es" : "Disable selected zones ", 704);
    k.add_separator(popmenu0);
    const int nz = std::clamp(int(cur_zon), 0, kMaxCz);
    for (int i = nz - 1; i >= 0; --i) {
        const int z = CZ[std::size_t(i)];
        if (z < 0 || z >= kMaxZon) continue;
        std::string name = AS_Nam[std::size_t(z)];
        const auto cut_at = name.find(" : ");
        if (cut_at != std::string::npos) name.resize(cut_at);
        if (name.size() > 63) name.resize(63);
        k.add_entry(popmenu0, name, 10000 + z, AS_Act[std::size_t(z)] ? 1 : 0);
    }
    k.attach_popup(popmenu0, win, 2);
}

void remove_zone_popup(int win) {
    if (!popmenu0) return;
    kit::Kit& k = kit::current();
    k.detach_popup(win, 2);
    k.destroy_menu(popmenu0);
    popmenu0 = 0;
}

// Nearest track fix to a map point over all fixes but the last; -1 when there are none.
int nearest_fix(float px, float py, float& dist) {
    const int n = std::clamp(ntrj, 0, kTrjRows);
    int best = -1;
    float bd = 1e30f;
    for (int i = 0; i + 1 < n; ++i) {
        const TrjRow& r = pptrj[std::size_t(i)];
        const float d = std::hypot(r[1] - px, r[2] - py);
        if (d < bd) {
            bd = d;
            best = i;
        }
    }
    dist = bd;
    return best;
}

void map_hover(int win) {
    cur_alt = -1000;
    XW_Cur = map_x(xm);
    YW_Cur = ywMmin + float(ym) * resol;
    xcur = float(xm);
    ycur = float(ym);
    const float r = 10.0f * resol;
    const int na = std::clamp(nb_apt, 0, kMaxApt);
    int hit = -1;
    for (int i = 0; i < na; ++i) {
        const auto& p = apt_pp[std::size_t(i)];
        if (std::fabs(p[0] - XW_Cur) <= r && std::fabs(p[1] - YW_Cur) <= r) hit = i;
    }
    if (hit >= 0) {
        cur_apt = hit;
        redisplay();
        return;
    }
    if (cur_apt >= 0) redisplay();
    cur_apt = -1;
    const bool had_zones = cur_zon > 0;
    cur_zon = 0;
    if (had_zones) {
        trig_as(-1, -100);
        redisplay();
    }
    if (held(kit::ModCtrl, ControlKeyDown)) {
        int32_t ii = 0, jj = 0;
        cur_alt = get_alt(XW_Cur, YW_Cur, ii, jj);
    } else if (both_shown() && !ShoRch) {
        float d = 0;
        const int i = nearest_fix(XW_Cur, YW_Cur, d);
        if (i >= 0 && d <= r) {
            NPla = i;
            const float t0 = pptrj[0][0], tl = pptrj[std::size_t(ntrj - 1)][0];
            const float span = tl - t0;
            const float f = span > 0 ? (pptrj[std::size_t(i)][0] - t0) / span : 0.0f;
            xbaro = int(float(xbaromin) + f * float(xbaromax - xbaromin));
            xbaro_seen = xbaro;
            update_baro_data(i);
            redisplay();
        } else {
            NPla = -1;
            if (i < 0 || d > 50.0f * resol) xbaro = 0;
            xbaro_seen = xbaro;
            redisplay();
        }
    }
    if (ShoAS && held(kit::ModCtrl, ControlKeyDown)) {
        in_as_2d(XW_Cur, YW_Cur);
        if (cur_zon > 0) {
            build_zone_popup(win);
            redisplay();
        } else {
            remove_zone_popup(win);
        }
    }
}

void baro_scrub() {
    if (xbaro < xbaromin) {
        redisplay();
        return;
    }
    const int n = std::clamp(ntrj, 0, kTrjRows);
    if (n < 1) return;
    const float t0 = pptrj[0][0], tl = pptrj[std::size_t(n - 1)][0];
    const float span = float(xbaromax - xbaromin);
    const float t = t0 + (span > 0 ? float(xbaro - xbaromin) / span : 0.0f) * (tl - t0);
    // At or beyond the last fix's time the last fix is taken (not the first).
    int sel = t >= tl ? n - 1 : 0;
    for (int i = 0; i + 1 < n && sel == 0; ++i)
        if (pptrj[std::size_t(i)][0] <= t && t < pptrj[std::size_t(i + 1)][0]) {
            sel = i;
            break;
        }
    select_fix(sel);
    if (AutoCenter) centre_on_glider();
    view_and_redisplay();
}

}  // namespace

float dist_segment(float x0, float y0, float x1, float y1, float x2, float y2) {
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double len = std::hypot(dx, dy);
    if (len <= 0.0) return float(std::hypot(double(x0) - x1, double(y0) - y1));
    return float(std::fabs(dy * (double(x0) - x1) - dx * (double(y0) - y1)) / len);
}

float energy_height(float v_mps) {
    if (!TEZ || !(v_mps > VFmax)) return 0.0f;
    return (v_mps * v_mps - VFmax * VFmax) / (2.0f * 9.80665f);
}

void take_key_options(const OptionSlots& f) {
    TEZ = f[1];
    VFmax = float(f[90]) * 0.001f;
    KeyPresetView = f[61];
    KeyZoomIn = f[62];
    KeyZoomOut = f[63];
    KeyMap = f[64];
    KeyNextTP = f[80];
    KeyGoToNxTP = f[98];
    KeyShoRch = f[99];
    KeyFPLView = f[100];
    KeyShoGGR = f[101];
    KeyHelp = f[102];
    KeyShoPrf = f[103];
    KeyRstTsk = f[110];
    KeyCunimb = f[113];
    KeyThrCnt = f[125];
    KeyPrevTP = f[146];
    KeyTogTE = f[147];
    KeyFCoeff_P = f[148];
    KeyFCoeff_M = f[149];
}

void keyboard(int id, unsigned char key, int state, int, int) {
    HandlerGuard guard;
    if (!guard.entered || state != 2) return;
    g_win = id;
    switch (key) {
        case 'a': toggle_ShoAS(); toggled(); break;
        case 'c': toggle_ShoCIR(); toggled(); break;
        case 'd': toggle_ShoDeg(); toggled(); break;
        case 'l': toggle_DrawGrid(); toggled(); break;
        case 'p': toggle_ShoAct(); toggled(); break;
        case 'f':
            if (LangFR) { toggle_ShoGGR(); toggled(); }
            break;
        case 'g':
            if (!LangFR) { toggle_ShoGGR(); toggled(); }
            break;
        case 'e': {
            int wx = 0, wy = 0;
            get_window_pos(wx, wy);
            set_win_pos(wx, wy);
            break;
        }
        case 'o':
            if (held(kit::ModCtrl, ControlKeyDown) && window_services().read_and_compute) {
                window_services().read_and_compute();
                // The file dialog took the keys' releases: Ctrl and Shift count as up again.
                ControlKeyDown = ShiftKeyDown = 0;
            }
            break;
        case '0':
            if (held(kit::ModCtrl, ControlKeyDown)) {
                zoomf = 1.0f;
                view_and_redisplay();
            }
            break;
        case 'm': route_key(); break;
        case 'z': measure_key(); break;
        case 'w': take_wind_key(); break;
        case 'r': case 't': case 'y': case 'u': reach_key(id, key); break;
        default: break;  // "n" and every other character do nothing
    }
}

void syskeyboard(int id, int key, int state, int, int) {
    HandlerGuard guard;
    if (!guard.entered || !map_shown()) return;
    g_win = id;
    if (key == kit::Shift || key == kit::Ctrl) {
        const int down = state == 1 ? 1 : 0;
        if (state != 1 && state != 2) return;
        (key == kit::Shift ? ShiftKeyDown : ControlKeyDown) = down;
        return;
    }
    if (state != 2) return;
    if (held(kit::ModCtrl, ControlKeyDown)) {
        switch (key) {
            case kit::KpAdd: zoom_by(kZoomIn); break;
            case kit::KpSub: zoom_by(kZoomOut); break;
            case kit::KpMul: zoomf = 1.0f; view_and_redisplay(); break;
            case kit::Home:
                zoomf = 1.0f;
                xoffset = yoffset = 0.0f;
                view_and_redisplay();
                break;
            default: break;
        }
        return;
    }
    switch (key) {
        case kit::F1: display_manual(); break;
        case kit::F2: do_params(id); redisplay(); break;
        case kit::F5:
            if (window_services().re_compute) window_services().re_compute(id);
            if (ShoRch) {
                Compute_Rch(id);
                draw(id);
            }
            break;
        case kit::F8: make_screenshot(); break;
        case kit::Left: arrow_key(true); break;
        case kit::Right: arrow_key(false); break;
        case kit::Insert: insert_key(); break;
        case kit::Delete: delete_key(); break;
        default: break;
    }
}

void mouseclick(int id, int buttonstate, int button, int x, int y) {
    HandlerGuard guard;
    if (!guard.entered || !map_shown() || !Initialized) return;
    g_win = id;
    if (buttonstate == 2) {
        const int w = kit::has_current() ? kit::current().mouse_state().wheel : 0;
        if (w > 0) zoom_by(kZoomIn);
        else if (w < 0) zoom_by(kZoomOut);
        return;
    }
    if (buttonstate != 1) return;
    if (button == 1) {
        // Every middle release ends the zoom drag: the next one starts where it is pressed.
        czp0 = -1;
    } else if (button == 2) {
        right_release(x, y);
    } else if (button == 0) {
        left_release(x, y);
    }
    set_cursor(kit::Cursor::Arrow);
}

void mousemove(int windowid, int x, int y) {
    HandlerGuard guard;
    if (!guard.entered || !Initialized) return;
    g_win = windowid;
    bool in_map = false;
    if (both_shown()) {
        if (y < baroheight && x >= xbaromin && x <= xbaromax) {
            if (!ShoRch) xbaro = x;
            xm = ym = 0;
        } else {
            xm = x;
            ym = win_height() - y;
            in_map = true;
        }
    } else if (DisplayMap == 2) {
        xm = x;
        ym = win_height() - y;
        in_map = true;
    } else {
        return;
    }
    if (ManDeg && !RchDeg && curman > 0 && curman < route_points()) {
        auto& p = ppman[std::size_t(curman)];
        if (xm == 0 && ym == 0) {
            p[0] = xwMmin;
            p[1] = ywMmin;
        } else {
            p[0] = map_x(xm);
            p[1] = ywMmin + float(ym) * resol;
        }
        route_point_changed();
        return;
    }
    if (xbaro != xbaro_seen) {
        xbaro_seen = xbaro;
        baro_scrub();
        return;
    }
    if (in_map) map_hover(windowid);
}

void mousedrag(int windowid, int button, int x, int y) {
    HandlerGuard guard;
    if (!guard.entered || !map_shown()) return;
    g_win = windowid;
    if (button == 0) {
        if (cxp0 >= 0 || cyp0 >= 0) {
            set_cursor(kit::Cursor::FourWay);
            xoffset += float(cxp0 - x) * resol;
            yoffset -= float(cyp0 - y) * resol;
            view_and_redisplay();
        }
        cxp0 = x;
        cyp0 = y;
    } else if (button == 1) {
        if (czp0 >= 0) {
            set_cursor(kit::Cursor::UpDown);
            zoomf *= float(std::exp(double(czp0 - y) * 0.0069));
            view_and_redisplay();
        }
        czp0 = y;
    }
}

}  // namespace mw
