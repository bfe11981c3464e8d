#include "mapwindow/display_store.hpp"

#include <algorithm>

#include "foundation/text.hpp"
#include "shared/app_records.hpp"

namespace mw {

namespace {
AsDisplayArrays g_as;
}

AsDisplayArrays& as_arrays() { return g_as; }

std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

void reset_display_store() {
    for (auto& r : pptrj) r.fill(0.0f);
    ntrj = 0;
    for (auto& r : ppdeg) r.fill(0.0f);
    ndeg = 0;
    nb_apt = 0;
    std::fill(apt_nam.begin(), apt_nam.end(), std::string());
    for (auto& p : apt_pp) p.fill(0.0f);
    std::fill(apt_di.begin(), apt_di.end(), 0);
    std::fill(apt_sel.begin(), apt_sel.end(), 0);
    std::fill(apt_rch.begin(), apt_rch.end(), 0.0f);
    mkr_num.fill(0);
    nb_mkr = 0;
    nb_wp = 0;
    for (auto& p : wp_pp) p.fill(0.0f);
    wp_min_alt.fill(0.0f);
    wp_max_alt.fill(0.0f);
    AltLim.fill(0);
    WP_nam.fill(std::string());
    wp_sec_num.fill(0);
    for (auto& s : wp_sec)
        for (auto& p : s) p.fill(0.0f);
    g_as = AsDisplayArrays{};
    std::fill(AS_Nam.begin(), AS_Nam.end(), std::string());
    std::fill(AS_ShortNam.begin(), AS_ShortNam.end(), std::string());
    for (auto& c : AS_Col) c.fill(0.0f);
    AS_Sel.fill(1);
    std::fill(AS_Act.begin(), AS_Act.end(), 0);
    std::fill(AS_Trig.begin(), AS_Trig.end(), 0);
    CZ.fill(0);
    cur_zon = 0;
    AS_IN = 0;
    AS_Loaded = false;
    ASColInit = false;
    summary.clear();
    TrnPath.clear();
    WindowName = "Rangeguard";
    MapFile.clear();
    TrnFile.clear();
    CurMapFile.clear();
    scn_wid = scn_hei = 0;
    mapx = mapy = 0.0f;
    WindSpeed = WindDir = 0.0f;
    WX_nam.clear();
    TmpMsg.clear();
    TmpMsg_1.clear();
    TmpMsg_2.clear();
    MsgLines = 0;
    xfu.fill(0.0f); yfu.fill(0.0f); xwi.fill(0.0f); ywi.fill(0.0f); xta.fill(0.0f); yta.fill(0.0f);
    nfu = nwi = nta = 0;
    njo.fill(0);
    touch_store();
}

void set_airspace_col() {
    const AsPens& sp = g_as.sp;
    for (int i = 0; i < mxtyp; ++i) {
        int r = sp(2, i), g = sp(3, i), b = sp(4, i);
        float fr = float(r) / 255.0f, fg = float(g) / 255.0f, fb = float(b) / 255.0f;
        if (b <= 0 && ((r > 0) != (g > 0))) {
            if (r <= 0) fr = 127.0f / 255.0f;
            if (g <= 0) fg = 127.0f / 255.0f;
            fb = 127.0f / 255.0f;
        }
        AS_Col[std::size_t(i)] = {fr, fg, fb};
    }
}

void init_airspace() {
    init_airspace_col(g_as.sp, g_as.sb);
    set_airspace_col();
    if (g_as.zon.allocated()) g_as.zon.fill(0);
    std::fill(AS_Nam.begin(), AS_Nam.end(), std::string());
    std::fill(AS_ShortNam.begin(), AS_ShortNam.end(), std::string());
    ASColInit = true;
}

void set_zone_state(int32_t nz, int32_t v) {
    if (nz == -1) {
        if (v >= -99) {
            std::fill(AS_Trig.begin(), AS_Trig.end(), v);
            AS_IN = v;
        } else {
            for (auto& t : AS_Trig) t %= 100;
        }
        return;
    }
    if (nz < 0 || nz >= kMaxZon) return;
    if (verdbg00.qdbg_l_0 && AS_Trig[std::size_t(nz)] == 0)
        console_free("trig_as " + std::to_string(nz) + " -> " + std::to_string(v) + " " + AS_Nam[std::size_t(nz)]);
    if (v == 100) {
        AS_Trig[std::size_t(nz)] = AS_Trig[std::size_t(nz)] % 100 + 100;
        // At most kMaxCz zones are listed; a later zone takes the last place.
        CZ[std::size_t(std::min(cur_zon, kMaxCz - 1))] = nz;
        cur_zon = std::min(cur_zon + 1, kMaxCz);
    } else {
        AS_Trig[std::size_t(nz)] = v;
    }
    for (int32_t t : AS_Trig)
        if (t % 100 == 1) {
            AS_IN = 1;
            break;
        }
}

}  // namespace mw
