#include "terrain/map_overlap.hpp"

#include <algorithm>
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

std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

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

int32_t nfix(const LoadedFlight& flight) {
    const auto& pp = flight.ppsec;
    if (!pp.allocated()) return 0;
    const int32_t n = std::min(flight.ntot, pp.ubound(2));
    return pp.lbound(1) <= 1 && pp.ubound(1) >= 3 ? std::max(n, 0) : 0;
}

// Rectangles of interest and the window in whole cells (the steps every window goes through).
void rects_and_cells(const LoadedFlight& flight, trn001_t& t, trn002_t& r) {
    r.qrect.fill(false);
    const float w = t.xmax_r - t.xmin_r;
    const float h = t.ymax_r - t.ymin_r;
    const float ddm = std::max(w, h) / 30.0f;
    r.nx_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(w / ddm), 2, 30) : 2;
    r.ny_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(h / ddm), 2, 30) : 2;
    r.dx_rect = w / float(r.nx_rect);
    r.dy_rect = h / float(r.ny_rect);

    const int32_t n = nfix(flight);
    const auto& pp = flight.ppsec;
    int32_t nflag = 0;
    int32_t last[4] = {0, 0, 0, 0};  // the rectangles the fix before marked (none at first)
    for (int32_t k = 1; k <= n; ++k) {
        const float x = pp(1, k), y = pp(2, k);
        const float d = loca00.fcalc * pp(3, k);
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
    console_free("NR= " + std::to_string(r.nx_rect) + " " + std::to_string(r.ny_rect) + " " + std::to_string(nflag));
    if (verdbg00.qdbg_l_0) {
        for (int32_t j = r.ny_rect; j >= 1; --j) {
            std::string row;
            for (int32_t i = 1; i <= 50; ++i) row += r.qrect(i, j) ? 'T' : 'F';
            console_free(row);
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
    console_free("Window " + num(t.xmin_r) + " " + num(t.xmax_r) + " " + num(t.ymin_r) + " " + num(t.ymax_r));
    console_free("Cells " + std::to_string(t.i_00) + " " + std::to_string(t.j_00) + " " + std::to_string(t.ni_00) +
                 " " + std::to_string(t.nj_00) + " of " + std::to_string(t.ni_scn) + " " + std::to_string(t.nj_scn));
}

}  // namespace

void crop(float xx1, float xx2, float yy1, float yy2, float xmx, float ymx, bool& qcrop_e, bool& qcrop_w,
          bool& qcrop_s, bool& qcrop_n) {
    qcrop_e = xx1 < 0.0f;
    qcrop_w = xx2 > xmx;
    qcrop_s = yy1 < 0.0f;
    qcrop_n = yy2 > ymx;
    console_free("CROP " + num(xx1) + " " + num(xx2) + " " + num(yy1) + " " + num(yy2) + " " + num(xmx) + " " +
                 num(ymx));
}

bool is_in_rect(int32_t i, int32_t j) {
    if (i < 1 || i > 50 || j < 1 || j > 50) return false;
    return trn002.qrect(i, j);
}

int32_t map_overlap(const LoadedFlight& flight) { return map_overlap_result(flight, trn001, trn002).result; }

OverlapResult map_overlap_result(const LoadedFlight& flight, trn001_t& t, trn002_t& r) {
    const int32_t n = nfix(flight);
    const auto& pp = flight.ppsec;
    const bool qfr = cmndta001.qfr;

    if (rguard02.qgentrn || rguard02.qgenmap) {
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
        rects_and_cells(flight, t, r);
        return OverlapResult{1, false, false};
    }

    // Flight box.
    t.xmin = t.ymin = t.zmin = 1e10f;
    t.xmax = t.ymax = t.zmax = t.zmoy = 0.0f;
    for (int32_t k = 1; k <= n; ++k) {
        const float x = pp(1, k), y = pp(2, k), z = pp(3, k);
        t.xmin = std::min(t.xmin, x);
        t.xmax = std::max(t.xmax, x);
        t.ymin = std::min(t.ymin, y);
        t.ymax = std::max(t.ymax, y);
        t.zmin = std::min(t.zmin, z);
        t.zmax = std::max(t.zmax, z);
        t.zmoy += z;
    }
    if (n > 0) t.zmoy /= float(n);
    console_free("Xmin, Xmax, Ymin, Ymax " + num(t.xmin) + " " + num(t.xmax) + " " + num(t.ymin) + " " + num(t.ymax));
    console_free("Zmax, Zmoy, Dmax, Dmoy " + num(t.zmax) + " " + num(t.zmoy) + " " + num(t.zmax * loca00.fcalc) + " " +
                 num(t.zmoy * loca00.fcalc));

    // A flight that leaves the terrain: offer a terrain download.
    bool qe = false, qw = false, qs = false, qn = false;
    crop(t.xmin, t.xmax, t.ymin, t.ymax, t.x_scn_mx, t.y_scn_mx, qe, qw, qs, qn);
    if (qe || qw || qs || qn) {
        std::string text(trim_trailing_blanks(flight.file));
        text += '\n';
        text += qfr ? "Le circuit s'étend au delà de la carte :" : "The track extends beyond the map:";
        text = side_list(text, qe, qw, qs, qn);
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

    // Everything within a straight glide of some fix.
    t.xmin_r = t.ymin_r = 1e10f;
    t.xmax_r = t.ymax_r = 0.0f;
    for (int32_t k = 1; k <= n; ++k) {
        const float x = pp(1, k), y = pp(2, k);
        const float d = loca00.fcalc * pp(3, k);
        t.xmin_r = std::min(t.xmin_r, x - d);
        t.ymin_r = std::min(t.ymin_r, y - d);
        t.xmax_r = std::max(t.xmax_r, x + d);
        t.ymax_r = std::max(t.ymax_r, y + d);
    }
    as0002_t& as = as0002;
    if (as0003.qshow_unreach_as) {
        as.as_xmin = 0.0f;
        as.as_xmax = t.x_scn_mx;
        as.as_ymin = 0.0f;
        as.as_ymax = t.y_scn_mx;
    } else {
        as.as_xmin = t.xmin_r;
        as.as_xmax = t.xmax_r;
        as.as_ymin = t.ymin_r;
        as.as_ymax = t.ymax_r;
    }
    console_free("MinMax " + num(t.xmin) + " " + num(t.xmax) + " " + num(t.ymin) + " " + num(t.ymax));
    console_free("MinMax_R " + num(t.xmin_r) + " " + num(t.xmax_r) + " " + num(t.ymin_r) + " " + num(t.ymax_r));
    console_free("MinMax_AS " + num(as.as_xmin) + " " + num(as.as_xmax) + " " + num(as.as_ymin) + " " +
                 num(as.as_ymax));

    crop(t.xmin_r, t.xmax_r, t.ymin_r, t.ymax_r, t.x_scn_mx, t.y_scn_mx, qe, qw, qs, qn);
    if (qe || qw || qs || qn) {
        std::string text = slash_safe(trim_trailing_blanks(flight.file));
        text += '/';
        text += qfr ? "Les dégagements possibles vont au delà de la carte :"
                    : "Possible clearance tracks go beyond the map:";
        text = side_list(text, qe, qw, qs, qn);
        text = std::string(trim_trailing_blanks(text));
        text += qfr ? "/Certaines ZA pourraient ne pas être prises en compte" : "/Some LAs could be ignored";
        console_free(text);
        int32_t level = 0;
        error_message_rgd(level, "", text, cmndta001.qline || rguard02.qbatch);
    }
    t.xmin_r = std::max(0.0f, t.xmin_r);
    t.ymin_r = std::max(0.0f, t.ymin_r);
    t.xmax_r = std::min(t.x_scn_mx, t.xmax_r);
    t.ymax_r = std::min(t.y_scn_mx, t.ymax_r);
    as.as_xmin = std::max(0.0f, as.as_xmin);
    as.as_ymin = std::max(0.0f, as.as_ymin);
    as.as_xmax = std::min(t.x_scn_mx, as.as_xmax);
    as.as_ymax = std::min(t.y_scn_mx, as.as_ymax);
    console_free("MinMax_R " + num(t.xmin_r) + " " + num(t.xmax_r) + " " + num(t.ymin_r) + " " + num(t.ymax_r));
    console_free("MinMax_AS " + num(as.as_xmin) + " " + num(as.as_xmax) + " " + num(as.as_ymin) + " " +
                 num(as.as_ymax));

    rects_and_cells(flight, t, r);
    return OverlapResult{1, false, false};
}
