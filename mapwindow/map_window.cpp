#include "mapwindow/map_window.hpp"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <GL/gl.h>

#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/layout.hpp"
#include "mapwindow/lifecycle.hpp"
#include "mapwindow/menu_marks.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "shared/airspace_records.hpp"
#include "shared/check_records.hpp"
#include "shared/settings_records.hpp"
#include "tasks/read_sil.hpp"
#include "foundation/numtext.hpp"

namespace mw {

namespace {

void log_line(const std::string& s) { log_message_f(std::string_view(s)); }

// The check's rows into the store, at most its room.
void take_rows(DisplayStore& s, const FlightResults& f) {
    const int n = f.trj ? std::clamp(f.ntrj, 0, kTrjRows) : 0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 7; ++k) s.pptrj[std::size_t(i)][std::size_t(k)] = f.trj[std::size_t(i) * 7 + std::size_t(k)];
    s.ntrj = n;
    const int m = f.deg ? std::clamp(f.ndeg, 0, kDegRows) : 0;
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < 6; ++k) s.ppdeg[std::size_t(i)][std::size_t(k)] = f.deg[std::size_t(i) * 6 + std::size_t(k)];
    s.ndeg = m;
    s.touch();
}

// The selections made on the former results end: the escape route picked and its profile, the
// manual route, the wind measurement.
void end_selections(MapWindow& w) {
    InputState& in = w.input;
    in.ndeg_sel = -1;
    in.ManDeg = 0;
    in.RchDeg = 0;
    in.nman = -1;
    in.curman = -1;
    in.Measure = 0;
    w.profile.na_deg = -1;
    w.profile.np_deg = w.profile.np_gnd = 0;
}

// The background of a freshly loaded flight: relief shading made, or the landscape's map image
// loaded unless the one loaded last has this landscape's name and map size.
void lay_background(MapWindow& w) {
    Background& bg = w.background;
    const DisplayStore& s = w.store;
    if (bg.ReliefShading) {
        w.run.Computing = 1;
        load_relief(w);
        w.run.Computing = 0;
        return;
    }
    if (s.MapFile.empty()) return;
    if (s.MapFile == bg.loaded_map && s.scn_wid == bg.loaded_wid && s.scn_hei == bg.loaded_hei) return;
    if (load_map(w, s.MapFile) == 1) {
        bg.loaded_map = s.MapFile;
        bg.loaded_wid = s.scn_wid;
        bg.loaded_hei = s.scn_hei;
    } else {
        bg.loaded_map.clear();
    }
}

}  // namespace

// ---- the settings -------------------------------------------------------------------------------

namespace {

// The switches a flight's own values set too: airspace shown, checked, active zones, the wind.
void take_flight_switches(Switches& sw, const WindowSettings& s) {
    sw.ShoAS = s.ShoAS;
    sw.AS_Chk = s.AS_Chk;
    sw.AS_ShoAct = s.AS_ShoAct;
    sw.WindSpeed = s.WindSpeed;
    sw.WindDir = s.WindDir;
}

}  // namespace

void take_settings(MapWindow& w, const WindowSettings& s) {
    take_settings_part(w.settings, s);
    w.layout.DisplayMap = s.DisplayMap;
    if (w.run.display_events == 0) w.run.GotFile = s.GotFile;   // the command line's flight is loaded once, at the start
    Switches& sw = w.switches;
    sw.ShoDeg = s.ShoDeg;
    sw.DrawGrid = s.DrawGrid;
    take_flight_switches(sw, s);
    for (std::size_t i = 0; i < w.store.AS_Sel.size() && i < s.AS_Sel.size(); ++i) w.store.AS_Sel[i] = s.AS_Sel[i];
    w.background.GenMap = s.GenMap;
    w.background.ReliefShading = s.ReliefShading;
    w.background.DefaultMap = s.ReliefShading != 0 ? 1 : 0;
}

void take_options(MapWindow& w, const OptionVector& f) { take_settings(w, decode(f)); }

void take_flight_settings(MapWindow& w, const WindowSettings& s) {
    take_flight_part(w.settings, s);
    console_free("upd_prm_2 " + std::to_string(std::lround(s.WindSpeed * 100.0f)) + " " +
                 std::to_string(std::lround(s.WindDir * 100.0f)) + " " + std::to_string(s.mxeng) + " " +
                 std::to_string(s.cloudbase));
    take_flight_switches(w.switches, s);
    menu_check(w, kAirspace, w.switches.ShoAS != 0);
    redisplay(w);
}

// ---- the kit's callbacks ------------------------------------------------------------------------

void install_callbacks(MapWindow& w, kit::Kit& k) {
    k.cb.window = [&w](int id, int flag) { window(w, id, flag); };
    k.cb.draw = [&w](int id) { draw(w, id); };
    k.cb.reshape = [&w](int id, int width, int height) { reshape(w, id, width, height); };
    k.cb.keyboard = [&w](int id, unsigned char key, int state, int x, int y) { keyboard(w, id, key, state, x, y); };
    k.cb.syskeyboard = [&w](int id, int key, int state, int x, int y) { syskeyboard(w, id, key, state, x, y); };
    k.cb.mouseclick = [&w](int id, int st, int button, int x, int y) { mouseclick(w, id, st, button, x, y); };
    k.cb.mousemove = [&w](int id, int x, int y) { mousemove(w, id, x, y); };
    k.cb.mousedrag = [&w](int id, int button, int x, int y) { mousedrag(w, id, button, x, y); };
}

void window(MapWindow& w, int, int flag) {
    if (flag) {
        glDepthFunc(GL_LEQUAL);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POLYGON_SMOOTH);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glShadeModel(GL_SMOOTH);
        glPolygonMode(GL_FRONT, GL_FILL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        load_splash(w);
    } else {
        check_stop(w);
    }
}

void reshape(MapWindow& w, int, int width, int height) {
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    w.layout.windowInfo.width = width;
    w.layout.windowInfo.height = height;
    if (!w.layout.fullscreen) set_window_size(width, height);
    wnd_dim(w);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    set_ortho(w);
}

void draw(MapWindow& w, int id) {
    RunState& run = w.run;
    ++run.display_events;
    if (w.settings.DBG) console_free("DRAW " + std::to_string(run.display_events));
    if (run.GotFile && run.display_events > 3) {
        run.GotFile = 0;
        const std::string named = std::exchange(run.first_flight, std::string());
        if (w.services.read_and_compute) w.services.read_and_compute(w, named);
    } else if (run.GotFile && kit::has_current()) {
        kit::current().post_redisplay(id);  // the load waits for the fourth display event
    }
    if (!run.Initialized) load_splash_once(w);
    show_frame(w, id);
}

// ---- the start ----------------------------------------------------------------------------------

int run_graphics(MapWindow& w, const OptionVector& f_opt, std::string_view cvers, std::string_view app_path,
                 const std::string& first_flight) {
    w.run.first_flight = first_flight;
    log_line("start graphics " + std::to_string(elapsed_time()));
    DisplayStore& s = w.store;
    Layout& L = w.layout;
    s.CurMapFile.clear();
    take_options(w, f_opt);
    take_units(w);
    L.Version = std::string(cvers);
    L.AppPath = std::string(app_path);
    loca02.npt_mx = kTrjRows;
    loca02.ndeg_mx = kDegRows;
    s.nfu = s.nwi = s.nta = 0;
    read_sil(s.xfu, s.yfu, s.xwi, s.ywi, s.xta, s.yta, s.nfu, s.nwi, s.nta, s.njo);
    // The computing side reaches this window through its hooks while it runs.
    WindowMapHooks hooks(w);
    ScopedMapHooks installed(&hooks);
    if (w.background.GenMap) {
        // The map-image run: the relief image is computed and written; no kit, no window, no GL
        // context (it runs without a display).
        make_map_image(w);
        return 0;
    }
    if (!kit::has_current()) {
        w.own_kit = kit::make_display_kit();
        kit::set_current(w.own_kit.get());
    }
    kit::Kit& k = kit::current();
    const int sw = k.screen_width(), sh = k.screen_height();
    if (w.settings.DBG) console_free("Screen " + std::to_string(sw) + " " + std::to_string(sh));
    const WindowPlacement p =
        window_placement(w.settings.WSizeX, w.settings.WSizeY, w.settings.WPosX, w.settings.WPosY, sw, sh);
    L.fullscreen = p.fullscreen;
    L.ThisWin = p.fullscreen ? k.create_fullscreen_window(s.WindowName)
                             : k.create_window(s.WindowName, p.x, p.y, p.width, p.height);
    L.windowInfo = k.window_info(L.ThisWin);
    const kit::WindowInfo& wi = L.windowInfo;
    if (p.fullscreen)
        console_free("Window FULL " + std::to_string(wi.x) + " " + std::to_string(wi.y) + " " +
                     std::to_string(wi.width) + " " + std::to_string(wi.height));
    log_line("Window " + std::to_string(wi.x) + " " + std::to_string(wi.y) + " " + std::to_string(wi.width) + " " +
             std::to_string(wi.height) + " " + s.WindowName);
    log_line("AlwaysOnTop 0");
    L.MapWid = wi.width;
    install_callbacks(w, k);
    define_menus(w);
    // The pixel unpacking, the drawing colour and the splash texture go with the GL state of the
    // creation callback: the drawing context exists only once the window is shown.
    log_line("Font parameters: RGBA pixmaps, 16 points");
    k.set_font_size(16);
    L.Font = k.load_font("arial.ttf");
    log_line("Font arial.ttf " + std::to_string(L.Font));
    if (!L.Font) log_line("************* Font : arial.ttf could not be loaded **********");
    L.Font_C = k.load_font("arialbd.ttf");
    if (!L.Font_C) log_line("************* Font : arialbd could not be loaded ***************");
    wnd_dim(w);
    log_line("start main loop " + std::to_string(elapsed_time()));
    k.main_loop();
    log_line("Main loop exited");
    log_line("Exit");
    return 0;
}

void start_graphics(MapWindow& w, const OptionVector& f_opt, std::string_view cvers, std::string_view app_path) {
    const int status = run_graphics(w, f_opt, cvers, app_path, {});
    end_process(w, status);
}

// ---- the load side's hand-over ------------------------------------------------------------------

void begin_load(MapWindow& w) {
    w.run.Computing = 1;
    w.run.Computed = 0;
    set_progress(w, -3);
    DisplayStore& s = w.store;
    s.flight = LoadedFlight{};
    s.nb_apt = 0;
    s.mkr_num[0] = 0;
    s.ndeg = 0;
    s.ntrj = 0;
    s.AS_Loaded = false;
    std::fill(s.AS_Trig.begin(), s.AS_Trig.end(), 0);
    s.touch();
    InputState& in = w.input;
    in.xbaro = 0;
    in.cur_apt = -1;
    in.SelApt = -1;
    in.NPla = -1;
    in.XPla = -1.0f;
    end_selections(w);
    w.reach.ShoRch = 0;
    set_cursor(w, kit::Cursor::Wait);
    redisplay(w);
}

namespace {

// Whether the airspace file the settings name is another file than the one the store's keep holds,
// or that file changed (its size, modification time or file id), or it cannot be read: the keep reads
// it again then (and keeps it for the store's next read); an unchanged file is not read.
bool airspace_file_changed(DisplayStore& s) {
    const int reads = s.as_text.reads();
    int status = 0;
    std::string why;
    const AirspaceTextKeep::Text* text = s.as_text.text(airspace_file_read_as(as000c.aspfile), status, why);
    return text == nullptr || s.as_text.reads() != reads;
}

}  // namespace

RecheckStart begin_recheck(MapWindow& w) {
    if (!w.run.Computed) {
        tinyfd_messageBox("Rangeguard", w.settings.LangFR ? "Pas de fichier ouvert" : "No file opened", "ok", "warning",
                          1);
        return {};
    }
    RecheckStart start;
    start.begun = true;
    w.run.Computing = 1;
    set_progress(w, -1);
    set_cursor(w, kit::Cursor::Wait);
    end_selections(w);
    console_free("");
    console_free("++++++++++++++++++++++++++++++");
    console_free("Recompute AS_Loaded " + std::to_string(w.store.AS_Loaded ? 1 : 0));
    console_free("++++++++++++++++++++++++++++++");
    // The airspace file the settings name now, as it is now: a file named anew (Load setup, the
    // settings editor) or changed on disk since the store's read is read again.
    if (w.store.AS_Loaded && airspace_file_changed(w.store)) w.store.AS_Loaded = false;
    if (w.switches.ShoAS || w.switches.AS_Chk) {
        if (!w.store.AS_Loaded) load_airspace(w);
        start.airspace = w.store.as_info.read;
    }
    DisplayStore& s = w.store;
    std::fill(s.AS_Trig.begin(), s.AS_Trig.end(), 0);
    s.nb_apt = 0;
    s.mkr_num[0] = 0;
    s.touch();
    return start;
}

std::shared_ptr<const Airspace> flight_airspace(MapWindow& w) {
    load_airspace(w);
    if (w.store.as_info.airspace) return w.store.as_info.airspace;
    auto none = std::make_shared<Airspace>();
    none->read = w.store.as_info.read;
    return none;
}

void keep_flight(MapWindow& w, LoadedFlight flight) { w.store.flight = std::move(flight); }

LoadedFlight& loaded_flight(MapWindow& w) { return w.store.flight; }

void take_flight(MapWindow& w, const FlightResults& f) {
    RunState& run = w.run;
    DisplayStore& s = w.store;
    run.Computed = f.result == 1 ? 1 : 0;
    if (run.Computed) take_rows(s, f);
    if (run.Computed && f.escapes) s.escapes = *f.escapes;
    console_free("wrk rect " + decimals_text(f.xw1, 1) + " " + decimals_text(f.xw2, 1) + " " + decimals_text(f.yw1, 1) +
                 " " + decimals_text(f.yw2, 1));
    if (!f.fresh_flight && run.Computed) {
        // A check again of the loaded flight: the view keeps its zoom and pan. A check again that was
        // refused ends as a refused load does.
        run.Computing = 0;
        if (run.Computed) {
            run.PrmChng = 0;
            getminmax(w, 0);
            set_ortho(w);
            if (!s.summary.empty()) console_free(s.summary);
        }
        set_cursor(w, kit::Cursor::Arrow);
        redisplay(w);
        return;
    }
    console_free("SelDif " + std::to_string(f.seldif));
    if (!run.Computed) {
        // Nothing loaded: back to the splash screen.
        run.Computing = 0;
        run.Initialized = 0;
        set_cursor(w, kit::Cursor::Arrow);
        redisplay(w);
        return;
    }
    for (std::size_t i = 0; i < 5; ++i) s.UseZA[i] = f.uza[i];
    s.SelDif = f.seldif;
    s.DEM = f.dem;
    if (s.DEM) {
        // An elevation grid has no map image: relief shading.
        Background& bg = w.background;
        bg.ReliefShading = 1;
        bg.ShadingDone = 0;
        bg.DefaultMap = 1;
        set_relsha(1);
        menu_check(w, kReliefShading, true);
        menu_check(w, kCondorMap, false);
    }
    // The flight framed afresh.
    run.Computing = 0;
    run.PrmChng = 0;
    getminmax(w, 0);
    w.view.zoomf = 1.0f;
    w.view.xoffset = w.view.yoffset = 0.0f;
    set_ortho(w);
    lay_background(w);
    run.Initialized = 1;
    set_cursor(w, kit::Cursor::Arrow);
    redisplay(w);
}

}  // namespace mw
