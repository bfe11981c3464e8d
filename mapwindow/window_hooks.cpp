#include "mapwindow/window_hooks.hpp"

#include <algorithm>

#include "airspace/airspace.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/relief.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"

namespace mw {

WindowMapHooks& window_hooks() {
    static WindowMapHooks h;
    return h;
}

void WindowMapHooks::screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1,
                                    std::string_view msg2) {
    if (level == 1) beep(880, 500);
    else if (level == 2) beep(440, 250);
    MsgLines = nb_lin;
    TmpMsg = cut(msg, 128);
    if (nb_lin > 1) TmpMsg_1 = cut(msg1, 128);
    if (nb_lin == 3) TmpMsg_2 = cut(msg2, 128);
    elapsed_ms();
}

void WindowMapHooks::upd_err_count(int, int) {}

int WindowMapHooks::prg_bar(int nprg) {
    Progress = nprg;
    if (!kit::has_current() || ThisWin == 0) return 1;
    kit::Kit& k = kit::current();
    k.pump_events_busy();
    if (ThisWin == 0) return 1;
    drawWindowOne();
    k.swap_buffers(ThisWin);
    return 1;
}

void WindowMapHooks::update_wp_n(int nwp, const WpPosArray& pp, const WpSecCount& nns, const WpSecArray& pps,
                                 const WpAltLimits& ma) {
    if (nwp < 1) {
        nb_wp = std::max(nwp, 0);
        return;
    }
    int n = std::min(nwp, kMaxWp);
    if (nwp > kMaxWp)
        console_free("update_wp_n: " + std::to_string(nwp) + " task points, the first " + std::to_string(kMaxWp) +
                     " are shown");
    nb_wp = n;
    touch_store();
    for (int i = 0; i < n; ++i) {
        auto u = std::size_t(i);
        wp_pp[u] = {pp(1, i), pp(2, i), pp(3, i)};
        wp_min_alt[u] = ma(0, i);
        wp_max_alt[u] = ma(1, i);
        AltLim[u] = (wp_min_alt[u] > wp_pp[u][2] ? 1 : 0) + (wp_max_alt[u] < 10000.0f ? 2 : 0);
        int ns = std::clamp(nns(i), 0, kWpSecPts);
        wp_sec_num[u] = ns;
        for (int k = 0; k < ns; ++k) wp_sec[u][std::size_t(k)] = {pps(1, k, i), pps(2, k, i)};
        if (DBG)
            console_free("WP " + std::to_string(i) + " " + std::to_string(wp_pp[u][0]) + " " +
                         std::to_string(wp_pp[u][1]) + " " + std::to_string(wp_pp[u][2]));
    }
}

void WindowMapHooks::update_wp_nam(int i, std::string_view name) {
    if (i < 0 || i >= nb_wp || i >= kMaxWp) return;
    WP_nam[std::size_t(i)] = cut(name, 15);
    console_free("update_wp_nam " + std::to_string(i) + " " + WP_nam[std::size_t(i)]);
}

void WindowMapHooks::add_apt(int nba, int na, std::string_view label, float x, float y, float z, int d, int s) {
    nb_apt = std::clamp(nba, 0, kMaxApt);
    mkr_num[0] = nb_apt;
    if (na < 0 || na >= kMaxApt) return;
    auto u = std::size_t(na);
    apt_nam[u] = cut(label, 39);
    apt_pp[u] = {x, y, z};
    apt_di[u] = d;
    apt_sel[u] = s;
    touch_store();
}

void WindowMapHooks::add_c_msg(std::string_view msg, std::string_view flight, std::string_view folder) {
    summary = cut(msg, 255);
    TrnPath = cut(folder, 255);
    WindowName = "Rangeguard " + std::string(flight);
    if (kit::has_current() && ThisWin) kit::current().set_title(ThisWin, WindowName);
}

void WindowMapHooks::add_as_name(int nn, std::string_view lnam, std::string_view snam) {
    if (nn < 0 || nn >= kMaxZon) return;
    AS_Nam[std::size_t(nn)] = cut(lnam, 255);
    AS_ShortNam[std::size_t(nn)] = cut(snam, 255);
}

std::string WindowMapHooks::get_as_name(int nz) {
    if (nz < 0 || nz >= kMaxZon) return {};
    return AS_Nam[std::size_t(nz)];
}

void WindowMapHooks::trig_as(int nz, int code) { set_zone_state(nz, code); }

void WindowMapHooks::set_genmap() { mw::set_genmap(); }

void WindowMapHooks::load_airspace() {
    console_free("---------- load_airspace " + std::to_string(AS_Loaded ? 1 : 0) + " ----------");
    if (AS_Loaded) return;
    AsDisplayArrays& d = as_arrays();
    init_airspace();
    if (!d.zon.allocated() || !d.pp.allocated()) {
        if (!d.allocate(kMaxZon, kMaxAsPts)) {
            console_free("load_airspace: no memory for the airspace arrays");
            d.nbzon = 0;
        }
    }
    d.nbzon = 0;
    bool ok = d.zon.allocated() && d.pp.allocated() &&
              read_airspace(0, d.sp, d.sb, d.nbzon, d.zon, d.pp, kMaxZon, kMaxAsPts) == 1;
    if (ok) {
        set_airspace_col();
        AS_Loaded = true;
        std::fill(AS_Act.begin(), AS_Act.end(), 1);
        touch_store();
        console_free("NB Zones " + std::to_string(d.nbzon));
    } else {
        ShoAS = 0;
        AS_Chk = 0;
        as0003.qshowas = false;
        as0003.qcheckas = false;
    }
    console_free("---------- load_airspace " + std::to_string(AS_Loaded ? 1 : 0) + " ----------");
}

void WindowMapHooks::upd_map(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx) {
    MapFile = cut(map, 255);
    TrnFile = cut(trn, 255);
    if (!MapFile.empty()) CurMapFile = MapFile;
    scn_wid = ni;
    scn_hei = nj;
    mapx = xmx;
    mapy = ymx;
}

}  // namespace mw
