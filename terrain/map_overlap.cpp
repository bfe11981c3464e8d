#include "terrain/map_overlap.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/text_field.hpp"
#include "terrain/dwnld_srtm.hpp"

namespace {

std::string num(double v) { return decimals_text(v, 2); }

// Integer part toward zero, kept within +-1e6 (a window never holds that many rectangles or cells;
// a division by a zero size or a NaN must not overflow).
int32_t trunc_bounded(double v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::trunc(std::clamp(v, -1.0e6, 1.0e6)));
}

// The box title of the program.
std::string program_title() {
    std::string t(trim_trailing_blanks(loca_c.msg_tit));
    if (t.empty()) t = trim_trailing_blanks(cmndta000.app_name);
    return t.empty() ? std::string("Rangeguard") : t;
}

// " E, W, S, N," for the flags set, the final comma blanked (and trimmed).
std::string side_list(std::string text, bool e, bool w, bool s, bool n) {
    const char* sides[4] = {"E,", "W,", "S,", "N,"};
    const bool on[4] = {e, w, s, n};
    for (int k = 0; k < 4; ++k) {
        if (!on[k]) continue;
        text = std::string(trim_trailing_blanks(text));
        text += ' ';
        text += sides[k];
    }
    if (!text.empty() && text.back() == ',') text.pop_back();
    return text;
}

using Told = std::vector<OverlapTold>;

void say(Told& told, std::string text) { told.push_back(OverlapTold{OverlapToldKind::console, std::move(text)}); }

// The fixes of `pp` the window reads: 1..ntot, within the columns and with rows 1..3.
int32_t nfix(const FArray<float, 2>& pp, int32_t ntot) {
    if (!pp.allocated()) return 0;
    const int32_t n = std::min(ntot, pp.ubound(2));
    return pp.lbound(1) <= 1 && pp.ubound(1) >= 3 && pp.lbound(2) <= 1 ? std::max(n, 0) : 0;
}

// Which sides of a terrain of xmx by ymx metres the box crosses, and the console line that says so.
struct Sides {
    bool e = false, w = false, s = false, n = false;
    bool any() const { return e || w || s || n; }
};
Sides crop_sides(float xx1, float xx2, float yy1, float yy2, float xmx, float ymx, Told& told) {
    say(told, "CROP " + num(xx1) + " " + num(xx2) + " " + num(yy1) + " " + num(yy2) + " " + num(xmx) + " " + num(ymx));
    return Sides{xx1 < 0.0f, xx2 > xmx, yy1 < 0.0f, yy2 > ymx};
}

// Rectangles of interest and the window in whole cells (the steps every window goes through).
void rects_and_cells(const FArray<float, 2>& pp, int32_t n, float fcalc, bool debug_rows, trn001_t& t, trn002_t& r,
                     Told& told) {
    r.qrect.fill(false);
    const float w = t.xmax_r - t.xmin_r;
    const float h = t.ymax_r - t.ymin_r;
    const float ddm = std::max(w, h) / 30.0f;
    r.nx_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(w / ddm), 2, 30) : 2;
    r.ny_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(h / ddm), 2, 30) : 2;
    r.dx_rect = w / float(r.nx_rect);
    r.dy_rect = h / float(r.ny_rect);

    int32_t nflag = 0;
    int32_t last[4] = {0, 0, 0, 0};  // the rectangles the fix before marked (none at first)
    for (int32_t k = 1; k <= n; ++k) {
        const float x = pp(1, k), y = pp(2, k);
        const float d = fcalc * pp(3, k);
        const int32_t nx1 = std::min(r.nx_rect, std::max(1, trunc_bounded((x - d - t.xmin_r) / r.dx_rect) + 1));
        const int32_t nx2 = std::min(r.nx_rect, std::max(1, trunc_bounded((x + d - t.xmin_r) / r.dx_rect) + 1));
        const int32_t ny1 = std::min(r.ny_rect, std::max(1, trunc_bounded((y - d - t.ymin_r) / r.dy_rect) + 1));
        const int32_t ny2 = std::min(r.ny_rect, std::max(1, trunc_bounded((y + d - t.ymin_r) / r.dy_rect) + 1));
        // Successive fixes mostly cover the same rectangles: those are marked already.
        if (nx1 == last[0] && nx2 == last[1] && ny1 == last[2] && ny2 == last[3]) continue;
        last[0] = nx1;
        last[1] = nx2;
        last[2] = ny1;
        last[3] = ny2;
        for (int32_t j = ny1; j <= ny2; ++j)
            for (int32_t i = nx1; i <= nx2; ++i) r.qrect(i, j) = true;
    }
    for (int32_t j = 1; j <= r.ny_rect; ++j)
        for (int32_t i = 1; i <= r.nx_rect; ++i) nflag += r.qrect(i, j) ? 1 : 0;
    say(told, "NR= " + std::to_string(r.nx_rect) + " " + std::to_string(r.ny_rect) + " " + std::to_string(nflag));
    if (debug_rows) {
        for (int32_t j = r.ny_rect; j >= 1; --j) {
            std::string row;
            for (int32_t i = 1; i <= 50; ++i) row += r.qrect(i, j) ? 'T' : 'F';
            say(told, row);
        }
    }

    // Whole cells, sizes rounded to multiples of 64 cells inside the terrain.
    t.i_00 = std::max(1, trunc_bounded(t.xmin_r / t.rew) + 1);
    t.j_00 = std::max(1, trunc_bounded(t.ymin_r / t.rns) + 1);
    const int32_t i2 = std::min(t.ni_scn, trunc_bounded(t.xmax_r / t.rew) + 1);
    const int32_t j2 = std::min(t.nj_scn, trunc_bounded(t.ymax_r / t.rns) + 1);
    auto round64 = [](int32_t first, int32_t count, int32_t total) {
        if (count <= 0) return 0;
        const int32_t f = 64 * (count / 64);
        if (f < count) return first + f + 64 - 1 <= total ? f + 64 : f;
        return count;
    };
    t.ni_00 = round64(t.i_00, i2 - t.i_00 + 1, t.ni_scn);
    t.nj_00 = round64(t.j_00, j2 - t.j_00 + 1, t.nj_scn);
    t.xmin_r = float(t.i_00 - 1) * t.rew;
    t.xmax_r = float(t.i_00 + t.ni_00 - 1) * t.rew;
    t.ymin_r = float(t.j_00 - 1) * t.rns;
    t.ymax_r = float(t.j_00 + t.nj_00 - 1) * t.rns;
    say(told, "Window " + num(t.xmin_r) + " " + num(t.xmax_r) + " " + num(t.ymin_r) + " " + num(t.ymax_r));
    say(told, "Cells " + std::to_string(t.i_00) + " " + std::to_string(t.j_00) + " " + std::to_string(t.ni_00) + " " +
                  std::to_string(t.nj_00) + " of " + std::to_string(t.ni_scn) + " " + std::to_string(t.nj_scn));
}

// What the window computation told, told now in its order.
void tell(const Told& told) {
    for (const OverlapTold& line : told) {
        console_free(line.text);
        if (line.kind != OverlapToldKind::beyond_map) continue;
        std::string text = line.text;
        int32_t level = 0;
        error_message_rgd(level, "", text, cmndta001.qline || rguard02.qbatch);
    }
}

// The flight box of the window `w` into `t`.
void take_flight_box(const OverlapWindow& w, trn001_t& t) {
    const FlightBox& b = w.box;
    t.xmin = b.xmin;
    t.xmax = b.xmax;
    t.ymin = b.ymin;
    t.ymax = b.ymax;
    t.zmin = b.zmin;
    t.zmax = b.zmax;
    t.zmoy = b.zmoy;
}

}  // namespace

void crop(float xx1, float xx2, float yy1, float yy2, float xmx, float ymx, bool& qcrop_e, bool& qcrop_w,
          bool& qcrop_s, bool& qcrop_n) {
    Told told;
    const Sides sides = crop_sides(xx1, xx2, yy1, yy2, xmx, ymx, told);
    qcrop_e = sides.e;
    qcrop_w = sides.w;
    qcrop_s = sides.s;
    qcrop_n = sides.n;
    tell(told);
}

bool is_in_rect(int32_t i, int32_t j) {
    if (i < 1 || i > 50 || j < 1 || j > 50) return false;
    return trn002.qrect(i, j);
}

OverlapInputs overlap_inputs(const trn001_t& t, float fcalc) {
    OverlapInputs in;
    in.x_scn_mx = t.x_scn_mx;
    in.y_scn_mx = t.y_scn_mx;
    in.rew = t.rew;
    in.rns = t.rns;
    in.ni_scn = t.ni_scn;
    in.nj_scn = t.nj_scn;
    in.fcalc = fcalc;
    in.show_unreach_as = as0003.qshow_unreach_as;
    in.debug_rows = verdbg00.qdbg_l_0;
    in.french = cmndta001.qfr;
    return in;
}

bool same_overlap_inputs(const OverlapInputs& a, const OverlapInputs& b) {
    auto same = [](float u, float v) { return std::bit_cast<uint32_t>(u) == std::bit_cast<uint32_t>(v); };
    return same(a.x_scn_mx, b.x_scn_mx) && same(a.y_scn_mx, b.y_scn_mx) && same(a.rew, b.rew) && same(a.rns, b.rns) &&
           a.ni_scn == b.ni_scn && a.nj_scn == b.nj_scn && same(a.fcalc, b.fcalc) &&
           a.show_unreach_as == b.show_unreach_as && a.debug_rows == b.debug_rows && a.french == b.french;
}

OverlapWindow overlap_window(const FArray<float, 2>& pp, int32_t ntot, const std::string& file,
                             const OverlapInputs& in) {
    OverlapWindow w;
    w.from = in;
    w.file = file;
    const int32_t n = nfix(pp, ntot);
    w.fixes.reserve(3 * std::size_t(n));
    for (int32_t k = 1; k <= n; ++k) {
        w.fixes.push_back(pp(1, k));
        w.fixes.push_back(pp(2, k));
        w.fixes.push_back(pp(3, k));
    }
    Told& told = w.told;

    // Flight box.
    FlightBox& b = w.box;
    b.xmin = b.ymin = b.zmin = 1e10f;
    b.xmax = b.ymax = b.zmax = b.zmoy = 0.0f;
    for (int32_t k = 1; k <= n; ++k) {
        const float x = pp(1, k), y = pp(2, k), z = pp(3, k);
        b.xmin = std::min(b.xmin, x);
        b.xmax = std::max(b.xmax, x);
        b.ymin = std::min(b.ymin, y);
        b.ymax = std::max(b.ymax, y);
        b.zmin = std::min(b.zmin, z);
        b.zmax = std::max(b.zmax, z);
        b.zmoy += z;
    }
    if (n > 0) b.zmoy /= float(n);
    say(told, "Xmin, Xmax, Ymin, Ymax " + num(b.xmin) + " " + num(b.xmax) + " " + num(b.ymin) + " " + num(b.ymax));
    say(told, "Zmax, Zmoy, Dmax, Dmoy " + num(b.zmax) + " " + num(b.zmoy) + " " + num(b.zmax * in.fcalc) + " " +
                  num(b.zmoy * in.fcalc));

    // A flight that leaves the terrain: its box alone.
    if (crop_sides(b.xmin, b.xmax, b.ymin, b.ymax, in.x_scn_mx, in.y_scn_mx, told).any()) return w;
    w.on_terrain = true;

    // Everything within a straight glide of some fix.
    trn001_t t;
    t.x_scn_mx = in.x_scn_mx;
    t.y_scn_mx = in.y_scn_mx;
    t.rew = in.rew;
    t.rns = in.rns;
    t.ni_scn = in.ni_scn;
    t.nj_scn = in.nj_scn;
    t.xmin_r = t.ymin_r = 1e10f;
    t.xmax_r = t.ymax_r = 0.0f;
    for (int32_t k = 1; k <= n; ++k) {
        const float x = pp(1, k), y = pp(2, k);
        const float d = in.fcalc * pp(3, k);
        t.xmin_r = std::min(t.xmin_r, x - d);
        t.ymin_r = std::min(t.ymin_r, y - d);
        t.xmax_r = std::max(t.xmax_r, x + d);
        t.ymax_r = std::max(t.ymax_r, y + d);
    }
    if (in.show_unreach_as) {
        w.as_xmin = 0.0f;
        w.as_xmax = t.x_scn_mx;
        w.as_ymin = 0.0f;
        w.as_ymax = t.y_scn_mx;
    } else {
        w.as_xmin = t.xmin_r;
        w.as_xmax = t.xmax_r;
        w.as_ymin = t.ymin_r;
        w.as_ymax = t.ymax_r;
    }
    say(told, "MinMax " + num(b.xmin) + " " + num(b.xmax) + " " + num(b.ymin) + " " + num(b.ymax));
    say(told, "MinMax_R " + num(t.xmin_r) + " " + num(t.xmax_r) + " " + num(t.ymin_r) + " " + num(t.ymax_r));
    say(told, "MinMax_AS " + num(w.as_xmin) + " " + num(w.as_xmax) + " " + num(w.as_ymin) + " " + num(w.as_ymax));

    const Sides beyond = crop_sides(t.xmin_r, t.xmax_r, t.ymin_r, t.ymax_r, t.x_scn_mx, t.y_scn_mx, told);
    if (beyond.any()) {
        std::string text = slash_safe(trim_trailing_blanks(file));
        text += '/';
        text += in.french ? "Les dégagements possibles vont au delà de la carte :"
                          : "Possible clearance tracks go beyond the map:";
        text = side_list(text, beyond.e, beyond.w, beyond.s, beyond.n);
        text = std::string(trim_trailing_blanks(text));
        text += in.french ? "/Certaines ZA pourraient ne pas être prises en compte" : "/Some LAs could be ignored";
        told.push_back(OverlapTold{OverlapToldKind::beyond_map, std::move(text)});
    }
    t.xmin_r = std::max(0.0f, t.xmin_r);
    t.ymin_r = std::max(0.0f, t.ymin_r);
    t.xmax_r = std::min(t.x_scn_mx, t.xmax_r);
    t.ymax_r = std::min(t.y_scn_mx, t.ymax_r);
    w.as_xmin = std::max(0.0f, w.as_xmin);
    w.as_ymin = std::max(0.0f, w.as_ymin);
    w.as_xmax = std::min(t.x_scn_mx, w.as_xmax);
    w.as_ymax = std::min(t.y_scn_mx, w.as_ymax);
    say(told, "MinMax_R " + num(t.xmin_r) + " " + num(t.xmax_r) + " " + num(t.ymin_r) + " " + num(t.ymax_r));
    say(told, "MinMax_AS " + num(w.as_xmin) + " " + num(w.as_xmax) + " " + num(w.as_ymin) + " " + num(w.as_ymax));

    trn002_t r;
    rects_and_cells(pp, n, in.fcalc, in.debug_rows, t, r, told);
    w.window =
        WorkingWindow{t.xmin_r, t.xmax_r, t.ymin_r, t.ymax_r, r.dx_rect, r.dy_rect, r.nx_rect, r.ny_rect, r.qrect};
    w.i_00 = t.i_00;
    w.j_00 = t.j_00;
    w.ni_00 = t.ni_00;
    w.nj_00 = t.nj_00;
    return w;
}

OverlapWindow overlap_window(const LoadedFlight& flight, const OverlapInputs& in) {
    return overlap_window(flight.ppsec, flight.ntot, flight.file, in);
}

bool overlap_window_serves(const OverlapWindow& w, const LoadedFlight& flight, const OverlapInputs& in) {
    if (!same_overlap_inputs(w.from, in) || w.file != flight.file) return false;
    const auto& pp = flight.ppsec;
    const int32_t n = nfix(pp, flight.ntot);
    if (w.fixes.size() != 3 * std::size_t(n)) return false;
    auto same = [](float u, float v) { return std::bit_cast<uint32_t>(u) == std::bit_cast<uint32_t>(v); };
    const float* f = w.fixes.data();
    for (int32_t k = 1; k <= n; ++k, f += 3)
        if (!same(pp(1, k), f[0]) || !same(pp(2, k), f[1]) || !same(pp(3, k), f[2])) return false;
    return true;
}

void take_overlap_window(const OverlapWindow& w, trn001_t& t, trn002_t& r, as0002_t& a) {
    take_flight_box(w, t);
    if (w.on_terrain) {
        const WorkingWindow& win = w.window;
        t.xmin_r = win.xmin_r;
        t.xmax_r = win.xmax_r;
        t.ymin_r = win.ymin_r;
        t.ymax_r = win.ymax_r;
        t.i_00 = w.i_00;
        t.j_00 = w.j_00;
        t.ni_00 = w.ni_00;
        t.nj_00 = w.nj_00;
        r.dx_rect = win.dx_rect;
        r.dy_rect = win.dy_rect;
        r.nx_rect = win.nx_rect;
        r.ny_rect = win.ny_rect;
        r.qrect = win.qrect;
        a.as_xmin = w.as_xmin;
        a.as_xmax = w.as_xmax;
        a.as_ymin = w.as_ymin;
        a.as_ymax = w.as_ymax;
    }
    tell(w.told);
}

int32_t map_overlap(const LoadedFlight& flight) {
    return map_overlap_result(flight, trn001, trn002, as0002, loca00.fcalc).result;
}

OverlapResult map_overlap_result(const LoadedFlight& flight, trn001_t& t, trn002_t& r, as0002_t& a, float fcalc) {
    if (rguard02.qgentrn || rguard02.qgenmap) {
        const auto& pp = flight.ppsec;
        const int32_t n = nfix(pp, flight.ntot);
        t.xmin_r = 0.0f;
        t.ymin_r = 0.0f;
        t.xmax_r = t.x_scn_mx;
        t.ymax_r = t.y_scn_mx;
        t.zmin = 1e10f;
        t.zmax = 0.0f;
        for (int32_t k = 1; k <= n; ++k) {
            t.zmin = std::min(t.zmin, pp(3, k));
            t.zmax = std::max(t.zmax, pp(3, k));
        }
        Told told;
        rects_and_cells(pp, n, fcalc, verdbg00.qdbg_l_0, t, r, told);
        tell(told);
        return OverlapResult{1, false, false};
    }

    const OverlapWindow w = overlap_window(flight, overlap_inputs(t, fcalc));
    take_overlap_window(w, t, r, a);
    if (w.on_terrain) return OverlapResult{1, false, false};

    // A flight that leaves the terrain: offer a terrain download.
    Told silent;
    const Sides out = crop_sides(w.box.xmin, w.box.xmax, w.box.ymin, w.box.ymax, t.x_scn_mx, t.y_scn_mx, silent);
    const bool qfr = cmndta001.qfr;
    std::string text(trim_trailing_blanks(flight.file));
    text += '\n';
    text += qfr ? "Le circuit s'étend au delà de la carte :" : "The track extends beyond the map:";
    text = side_list(text, out.e, out.w, out.s, out.n);
    text += '\n';
    text += qfr ? "Traitement impossible" : "No processing possible";
    if (!terrain_download_configured()) {
        // No download to offer: where a terrain that covers the flight can be put instead.
        std::string msg = slash_safe(text.substr(0, text.find('\n'))) + "/" + text.substr(text.find('\n') + 1);
        for (char& c : msg)
            if (c == '\n') c = '/';
        error_message_rgd(s_warning, msg + "/" + terrain_instead_text());
        return OverlapResult{0, false, false};
    }
    text += "\n\n";
    text += qfr ? "Voulez-vous télécharger la topographie pour ce circuit ?"
                : "Do you want to download topographic data for this task ?";
    const std::string title = program_title();
    const DialogAnswer answer = message_box_answer(title, text, "yesno", "question", 1);
    return answer.button == 1 ? OverlapResult{-1, false, false} : OverlapResult{0, true, answer.unanswered};
}
