#include "app/window_load.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/window_state.hpp"

namespace mw_app {

namespace {

constexpr int kReliefEntry = 308;     // Display menu: "Relief Shading"
constexpr int kCondorMapEntry = 314;  // Display menu: "Condor Map"

// The rows the load road and the check write; copied into the window's store afterwards.
FlightDisplay& rows() {
    static FlightDisplay d;
    if (!d.trj_c.allocated()) d.trj_c.allocate({0, 6}, {0, mw::kTrjRows - 1});
    if (!d.deg_c.allocated()) d.deg_c.allocate({0, 5}, {0, mw::kDegRows - 1});
    return d;
}

// The map image this unit loaded last, with the map size it was loaded for.
std::string g_loaded_map;
int g_loaded_wid = 0, g_loaded_hei = 0;

void set_cursor(kit::Cursor c) {
    if (kit::has_current() && mw::ThisWin) kit::current().set_cursor(mw::ThisWin, c);
}

void redisplay() {
    if (kit::has_current() && mw::ThisWin) kit::current().post_redisplay(mw::ThisWin);
}

// The check's rows into the display store, at most its room.
void take_rows(FlightDisplay& d) {
    const int n = d.trj_c.allocated() ? std::clamp<int>(d.ntrj_c, 0, mw::kTrjRows) : 0;
    const float* trj = n > 0 ? d.trj_c.data() : nullptr;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 7; ++k) mw::pptrj[std::size_t(i)][std::size_t(k)] = trj[std::size_t(i) * 7 + std::size_t(k)];
    mw::ntrj = n;
    const int m = d.deg_c.allocated() ? std::clamp<int>(d.ndeg_c, 0, mw::kDegRows) : 0;
    const float* deg = m > 0 ? d.deg_c.data() : nullptr;
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < 6; ++k) mw::ppdeg[std::size_t(i)][std::size_t(k)] = deg[std::size_t(i) * 6 + std::size_t(k)];
    mw::ndeg = m;
    mw::touch_store();
}

void clear_zone_highlights() { std::fill(mw::AS_Trig.begin(), mw::AS_Trig.end(), 0); }

std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", double(v));
    return b;
}

void report_rectangle(const FlightDisplay& d, const char* what) {
    console_free(std::string(what) + " " + num(d.xw1) + " " + num(d.xw2) + " " + num(d.yw1) + " " + num(d.yw2));
}

// The menu bar's check marks of the two backgrounds.
void mark_relief() {
    if (!kit::has_current() || !mw::ThisWin) return;
    kit::Kit& k = kit::current();
    const int bar = k.menubar_of(mw::ThisWin);
    if (!bar) return;
    k.set_check(bar, kReliefEntry, true);
    k.set_check(bar, kCondorMapEntry, false);
}

}  // namespace

void ReadAndCompute() {
    // 1-3: the window forgets the previous flight and shows the progress.
    mw::Computing = 1;
    mw::Computed = 0;
    mw::Progress = -3;
    mw::nb_apt = 0;
    mw::mkr_num[0] = 0;
    mw::ndeg = 0;
    mw::ntrj = 0;
    mw::xbaro = 0;
    mw::cur_apt = -1;
    mw::NPla = -1;
    mw::XPla = -1.0f;
    mw::ManDeg = 0;
    mw::RchDeg = 0;
    mw::nman = -1;
    mw::curman = -1;
    mw::na_deg = -1;
    mw::ndeg_sel = -1;
    mw::np_deg = mw::np_gnd = 0;
    mw::Measure = 0;
    mw::SelApt = -1;
    mw::ShoRch = 0;
    mw::AS_Loaded = false;
    clear_zone_highlights();
    mw::touch_store();
    set_cursor(kit::Cursor::Wait);
    redisplay();

    // 4-5: the load road and the check.
    FlightDisplay& d = rows();
    d.ntrj_c = d.ndeg_c = 0;
    d.nseldif = d.ndem = 0;
    d.xw1 = d.xw2 = d.yw1 = d.yw2 = 0.0f;
    const int32_t r = open_file(d);
    mw::Computed = r == 1 ? 1 : 0;
    if (mw::Computed) take_rows(d);
    report_rectangle(d, "wrk rect");
    console_free("SelDif " + std::to_string(d.nseldif));

    // 6: nothing loaded: back to the splash screen.
    if (!mw::Computed) {
        mw::Computing = 0;
        mw::Initialized = 0;
        set_cursor(kit::Cursor::Arrow);
        redisplay();
        return;
    }
    for (int i = 0; i < 5; ++i) mw::UseZA[std::size_t(i)] = d.uza(i);
    mw::SelDif = d.nseldif;
    mw::DEM = d.ndem;

    // 7: an elevation grid has no map image: relief shading.
    if (mw::DEM) {
        mw::ReliefShading = 1;
        mw::ShadingDone = 0;
        mw::DefaultMap = 1;
        mw::set_relsha(1);
        mark_relief();
    }

    // 8: the flight framed afresh.
    mw::Computing = 0;
    mw::PrmChng = 0;
    mw::getminmax(0);
    mw::zoomf = 1.0f;
    mw::xoffset = mw::yoffset = 0.0f;
    mw::set_ortho();

    // 9: the background.
    if (mw::ReliefShading) {
        mw::Computing = 1;
        mw::load_relief();
        mw::Computing = 0;
    } else if (!mw::MapFile.empty()) {
        // The same landscape's image is kept; another file, even of the same size, is loaded.
        const bool same = mw::MapFile == g_loaded_map && mw::scn_wid == g_loaded_wid && mw::scn_hei == g_loaded_hei;
        if (!same) {
            if (mw::load_map(mw::MapFile) == 1) {
                g_loaded_map = mw::MapFile;
                g_loaded_wid = mw::scn_wid;
                g_loaded_hei = mw::scn_hei;
            } else {
                g_loaded_map.clear();
            }
        }
    }

    // 10.
    mw::Initialized = 1;
    set_cursor(kit::Cursor::Arrow);
    redisplay();
}

void ReCompute(int) {
    if (!mw::Computed) {
        tinyfd_messageBox("Rangeguard", mw::LangFR ? "Pas de fichier ouvert" : "No file opened", "ok", "warning", 1);
        return;
    }
    mw::Computing = 1;
    mw::Progress = -1;
    set_cursor(kit::Cursor::Wait);
    mw::na_deg = -1;
    mw::ndeg_sel = -1;
    mw::np_deg = mw::np_gnd = 0;
    mw::ManDeg = 0;
    mw::RchDeg = 0;
    mw::nman = -1;
    mw::curman = -1;
    mw::Measure = 0;
    const int32_t rcmp = 1;
    console_free("");
    console_free("++++++++++++++++++++++++++++++");
    console_free("Recompute AS_Loaded " + std::to_string(mw::AS_Loaded ? 1 : 0));
    console_free("++++++++++++++++++++++++++++++");

    if ((mw::ShoAS || mw::AS_Chk) && !mw::AS_Loaded) mw::window_hooks().load_airspace();
    clear_zone_highlights();
    mw::nb_apt = 0;
    mw::mkr_num[0] = 0;
    mw::touch_store();

    FlightDisplay& d = rows();
    d.ntrj_c = 0;
    d.ndeg_c = 0;
    const int32_t r =
        run_flight_check(rcmp, d.ntrj_c, d.trj_c, d.ndeg_c, d.deg_c, d.xw1, d.xw2, d.yw1, d.yw2);
    mw::Computed = r == 1 ? 1 : 0;
    mw::Computing = 0;
    report_rectangle(d, "wrk rect");

    if (mw::Computed) {
        take_rows(d);
        mw::PrmChng = 0;
        mw::getminmax(0);
        mw::set_ortho();
        if (!mw::summary.empty()) console_free(mw::summary);
    }
    set_cursor(kit::Cursor::Arrow);
    redisplay();
}

void install_window_load() {
    mw::window_services().read_and_compute = [] { ReadAndCompute(); };
    mw::window_services().re_compute = [](int winid) { ReCompute(winid); };
}

void reset_window_load() {
    g_loaded_map.clear();
    g_loaded_wid = g_loaded_hei = 0;
}

}  // namespace mw_app
