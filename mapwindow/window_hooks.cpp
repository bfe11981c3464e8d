/*
 * Takes what the computing side reports and puts it into the window's store, where the display
 * code finds it: messages, progress, task points, fields, zone names and the terrain's files and
 * size. Indices and counts are checked against the store's room before they are used. Only some
 * calls reach the screen directly, such as prg_bar, which draws a frame, and add_c_msg, which sets
 * the title. load_airspace works the other way round and fetches the zones itself.
 */
#include "mapwindow/window_hooks.hpp"

#include <algorithm>

#include "airspace/airspace.hpp"
#include "foundation/platform/path_separators.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/menu_marks.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/relief.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"

namespace mw {

void set_progress(MapWindow& w, int nprg) {
    w.run.Progress = nprg;
    overlay_line(w.run.overlay, nprg, w.settings.LangFR != 0, w.run.RchMsg, w.run.overlay.bar);
}

void WindowMapHooks::screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1,
                                    std::string_view msg2) {
    ring_notice(level);
    w_.store.MsgLines = nb_lin;
    w_.store.TmpMsg = cut(msg, 128);
    // Lines beyond nb_lin keep their old text; MsgLines holds the number that counts.
    if (nb_lin > 1) w_.store.TmpMsg_1 = cut(msg1, 128);
    if (nb_lin == 3) w_.store.TmpMsg_2 = cut(msg2, 128);
    elapsed_ms();
}

void WindowMapHooks::upd_err_count(int, int) {}

int WindowMapHooks::prg_bar(int nprg) {
    set_progress(w_, nprg);
    if (!kit::has_current() || w_.layout.ThisWin == 0) return 1;
    kit::Kit& k = kit::current();
    k.pump_events_busy();
    // Handling the events may have closed the window, so its handle is checked again before
    // drawing.
    if (w_.layout.ThisWin == 0) return 1;
    show_frame(w_, w_.layout.ThisWin);
    return 1;
}

void WindowMapHooks::update_wp_n(int nwp, const WpPosArray& pp, const WpSecCount& nns, const WpSecArray& pps,
                                 const WpAltLimits& ma) {
    // Without points just the count changes, and a negative number becomes 0; the stored points
    // stay as they are.
    if (nwp < 1) {
        w_.store.nb_wp = std::max(nwp, 0);
        return;
    }
    int n = std::min(nwp, kMaxWp);
    if (nwp > kMaxWp)
        console_free("update_wp_n: " + std::to_string(nwp) + " task points, the first " + std::to_string(kMaxWp) +
                     " are shown");
    w_.store.nb_wp = n;
    w_.store.touch();
    for (int i = 0; i < n; ++i) {
        auto u = std::size_t(i);
        // The index bases differ: the coordinates in pp and pps count from 1, the limits in ma
        // from 0, and the points from 0 in both.
        w_.store.wp_pp[u] = {pp(1, i), pp(2, i), pp(3, i)};
        w_.store.wp_min_alt[u] = ma(0, i);
        w_.store.wp_max_alt[u] = ma(1, i);
        // Adds 1 when the lower limit lies above the point's own height and 2 when the upper limit
        // is below 10000. A point at 200 with limits 500 and 1500 gives 3; with limits 0 and 10000
        // it gives 0.
        w_.store.AltLim[u] = (w_.store.wp_min_alt[u] > w_.store.wp_pp[u][2] ? 1 : 0) + (w_.store.wp_max_alt[u] < 10000.0f ? 2 : 0);
        // Clamped at both ends: a negative count would otherwise become a huge index, and a large
        // one would run past the point's row.
        int ns = std::clamp(nns(i), 0, kWpSecPts);
        w_.store.wp_sec_num[u] = ns;
        for (int k = 0; k < ns; ++k) w_.store.wp_sec[u][std::size_t(k)] = {pps(1, k, i), pps(2, k, i)};
        if (w_.settings.DBG)
            console_free("WP " + std::to_string(i) + " " + std::to_string(w_.store.wp_pp[u][0]) + " " +
                         std::to_string(w_.store.wp_pp[u][1]) + " " + std::to_string(w_.store.wp_pp[u][2]));
    }
}

void WindowMapHooks::update_wp_nam(int i, std::string_view name) {
    // Names are taken for points already counted, so update_wp_n has to run before this.
    if (i < 0 || i >= w_.store.nb_wp || i >= kMaxWp) return;
    w_.store.WP_nam[std::size_t(i)] = cut(name, 15);
    console_free("update_wp_nam " + std::to_string(i) + " " + w_.store.WP_nam[std::size_t(i)]);
}

void WindowMapHooks::add_apt(int nba, int na, std::string_view label, float x, float y, float z, int d, int s) {
    w_.store.nb_apt = std::clamp(nba, 0, kMaxApt);
    w_.store.mkr_num[0] = w_.store.nb_apt;
    // The count is already updated here; an index outside the room adds no field.
    if (na < 0 || na >= kMaxApt) return;
    auto u = std::size_t(na);
    w_.store.apt_nam[u] = cut(label, 39);
    w_.store.apt_pp[u] = {x, y, z};
    w_.store.apt_di[u] = d;
    w_.store.apt_sel[u] = s;
    w_.store.touch();
}

void WindowMapHooks::add_c_msg(std::string_view msg, std::string_view flight, std::string_view folder) {
    w_.store.summary = std::string(msg);  // whole: the barogram lays it out in lines when it is long
    // get_Condor_map opens its file dialog in this folder.
    w_.store.TrnPath = cut(folder, 255);
    // The title names the flight's file alone, without its folders.
    w_.store.WindowName = "Rangeguard " + std::string(path_file_name(flight));
    if (kit::has_current() && w_.layout.ThisWin) kit::current().set_title(w_.layout.ThisWin, w_.store.WindowName);
}

void WindowMapHooks::add_as_name(int nn, std::string_view lnam, std::string_view snam) {
    if (nn < 0) return;
    // Zones may arrive in any order. If the first is number 4, the list grows to 5 entries and 0
    // to 3 stay empty until their names come.
    if (w_.store.AS_Nam.size() <= std::size_t(nn)) w_.store.AS_Nam.resize(std::size_t(nn) + 1);
    if (w_.store.AS_ShortNam.size() <= std::size_t(nn)) w_.store.AS_ShortNam.resize(std::size_t(nn) + 1);
    w_.store.AS_Nam[std::size_t(nn)] = cut(lnam, 255);
    w_.store.AS_ShortNam[std::size_t(nn)] = cut(snam, 255);
}

std::string WindowMapHooks::get_as_name(int nz) {
    if (nz < 0 || std::size_t(nz) >= w_.store.AS_Nam.size()) return {};
    return w_.store.AS_Nam[std::size_t(nz)];
}

void WindowMapHooks::trig_as(int nz, int code) { set_zone_state(w_.store, nz, code); }

void WindowMapHooks::set_genmap() { mw::set_genmap(w_); }

// Reads the airspace once: after a success AS_Loaded makes further calls return at once, while a
// failed read may be tried again. toggle_ShoAS looks at AS_Loaded afterwards to learn the outcome.
void load_airspace(MapWindow& w) {
    console_free("---------- load_airspace " + std::to_string(w.store.AS_Loaded ? 1 : 0) + " ----------");
    if (w.store.AS_Loaded) return;
    AsDisplayArrays& d = w.store.as;
    init_airspace(w.store);
    d.nbzon = 0;
    // The arrays grow to what the read keeps, within the room of the settings.
    const AsRoom room = airspace_room();
    w.store.as_info = read_airspace(0, d.sp, d.sb, d.nbzon, d.zon, d.pp, room.zones, room.points, &w.store.as_text);
    fill_airspace_records(*w.store.as_info.airspace);
    // The lists are sized after a failed read too, from the zones it left; a negative count is
    // taken as 0.
    w.store.size_zone_lists(std::size_t(std::max(d.nbzon, 0)));
    if (w.store.as_info.result == 1) {
        set_airspace_col(w.store);
        w.store.AS_Loaded = true;
        w.store.touch();
        console_free("NB Zones " + std::to_string(d.nbzon));
        // A display that a failed read had put out comes back with a readable file.
        if (as0003.qshowas && !w.switches.ShoAS) {
            w.switches.ShoAS = 1;
            menu_check(w, kAirspace, true);
        }
    } else {
        // Nothing to show for this load. The pilot's own choices (as0003.qshowas, qcheckas, which
        // Save setup writes) stay as set: the check, given the failed read, knows that airspace is not
        // checked for this flight, and says so.
        w.switches.ShoAS = 0;
        menu_check(w, kAirspace, false);
    }
    console_free("---------- load_airspace " + std::to_string(w.store.AS_Loaded ? 1 : 0) + " ----------");
}

void WindowMapHooks::UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx) {
    w_.store.MapFile = cut(map, 255);
    w_.store.TrnFile = cut(trn, 255);
    // A run without a map keeps the former current map, which change_map loads for mode 0.
    if (!w_.store.MapFile.empty()) w_.store.CurMapFile = w_.store.MapFile;
    // load_map accepts a map image only when its pixel size equals these two values.
    w_.store.scn_wid = ni;
    w_.store.scn_hei = nj;
    w_.store.mapx = xmx;
    w_.store.mapy = ymx;
}

}  // namespace mw
