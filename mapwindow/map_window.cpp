#include "mapwindow/map_window.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <GL/gl.h>
#include <GL/glu.h>

#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/units.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/fltk_kit.hpp"
#include "tasks/read_sil.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/window_state.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/units_records.hpp"

namespace mw {

namespace {
std::unique_ptr<kit::Kit> g_own_kit;
bool g_fullscreen = false;  // the setting "FULL" stays when the window opened full screen

void log_line(const std::string& s) { log_message_f(std::string_view(s)); }

void end_process(int status) {
    if (window_services().exit_process) window_services().exit_process(status);
    std::exit(status);
}

}  // namespace

WindowServices& window_services() {
    static WindowServices s;
    return s;
}

WindowPlacement window_placement(int wsx, int wsy, int wpx, int wpy, int sw, int sh) {
    WindowPlacement p;
    if (wsx < 0) {
        p.fullscreen = true;
        p.width = sw;
        p.height = sh;
        return p;
    }
    p.width = wsx == 0 ? std::max(sw / 2, 912) : wsx;
    p.height = wsy < 1 ? std::max(sh / 2, 720) : wsy;
    if (wpx < -99999) {
        // Halves of the differences taken as unsigned: a window larger than the screen lands far
        // away and is brought back to 0 below.
        p.x = int(unsigned(sw - p.width) / 2u);
        p.y = int(unsigned(sh - p.height) / 2u);
    } else {
        p.x = wpx;
        p.y = wpy;
    }
    if (std::abs(p.x) > 10000) p.x = 0;
    if (std::abs(p.y) > 10000) p.y = 0;
    // A position saved on another screen: bring the window back where it can be seen.
    if (p.x >= sw || p.x + p.width <= 0) p.x = 0;
    if (p.y >= sh || p.y + p.height <= 0) p.y = 0;
    return p;
}

void take_options(const OptionSlots& f) {
    DisplayMap = f[2] >= 1 && f[2] <= 3 ? f[2] : 3;
    LangFR = f[3];
    if (count == 0) GotFile = f[6];   // the command line's flight is loaded once, at the start
    GenMap = f[11];
    AS_Chk = f[13];
    ShoAS = f[14];
    // Switches whose check marks the menus show from the start.
    ShoDeg = f[0];
    AS_ShoAct = f[15];
    DrawGrid = f[109];
    AutoCalc = f[57];
    for (int i = 0; i < 20; ++i) AS_Sel[std::size_t(i)] = f[std::size_t(16 + i)];
    WSizeX = f[37];
    WSizeY = f[38];
    NUnit = f[42];
    DBG = f[43];
    WPosX = f[59];
    WPosY = f[60];
    take_layer_options(f);
    take_profile_options(f);
    take_reach_options(f);
    take_background_options(f);
    take_key_options(f);
}

void DefineUnits() {
    if (NUnitAlt == 0) { CUnitAlt = "m"; FCvAlt = 1.0f; }
    else if (NUnitAlt == 1) { CUnitAlt = "ft"; FCvAlt = 3.28084f; }
    if (NUnitDis == 0) { CUnitDis = "km"; FCvDis = 1.0f; }
    else if (NUnitDis == 1) { CUnitDis = "NM"; FCvDis = 0.5399568f; }
    if (NUnitV == 0) { CUnitV = "km/h"; FCvV = 1.0f; }
    else if (NUnitV == 1) { CUnitV = "kt"; FCvV = 0.5399568f; }
    if (NUnitV_Z == 0) { CUnitV_Z = "m/s"; FCvV_Z = 1.0f; }
    else if (NUnitV_Z == 1) { CUnitV_Z = "kt"; FCvV_Z = 1.943844f; }
}

void wnd_dim() {
    int tw = 80, th = 10;
    if (kit::has_current()) {
        kit::Kit& k = kit::current();
        k.set_font_size(12);
        if (Font) {
            kit::TextBox b = k.text_box(Font, "UTC: 00:00:00");
            tw = b.width;
            th = b.height;
        }
    }
    labelheight = th;
    RColWid = 0;
    MapWid = windowInfo.width;
    xbaromin = tw + 15;
    xbaromax = windowInfo.width - xbaromin;
    WinTop = windowInfo.height;
    baroheight = labelheight + std::min(225, std::max(150, WinTop / 5));
    MapTop = DisplayMap == 3 ? WinTop - baroheight : WinTop;
    if (DBG)
        console_free("wnd_dim box " + std::to_string(tw) + " x " + std::to_string(th) + " MapWid " +
                     std::to_string(MapWid) + " WinTop " + std::to_string(WinTop) + " baroheight " +
                     std::to_string(baroheight) + " MapTop " + std::to_string(MapTop));
}

void window(int, int flag) {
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
        load_splash();
    } else {
        check_stop();
    }
}

void reshape(int, int width, int height) {
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    windowInfo.width = width;
    windowInfo.height = height;
    if (!g_fullscreen) set_window_size(width, height);
    wnd_dim();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    set_ortho();
}

void draw(int id) {
    ++count;
    if (DBG) console_free("DRAW " + std::to_string(count));
    if (GotFile && count > 3) {
        GotFile = 0;
        if (window_services().read_and_compute) window_services().read_and_compute();
    } else if (GotFile && kit::has_current()) {
        kit::current().post_redisplay(id);  // the load waits for the fourth display event
    }
    drawWindowOne();
    if (kit::has_current()) kit::current().swap_buffers(id);
}

void drawWindowOne() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!Initialized) {
        glViewport(0, 0, std::max(1, windowInfo.width), std::max(1, windowInfo.height));
        draw_splash();
    } else if (Computed) {
        int w = std::max(1, windowInfo.width);
        if (DisplayMap == 3) {
            glPushMatrix();
            glViewport(0, MapTop, w, baroheight);
            draw_baro();
            glPopMatrix();
            glPushMatrix();
            glViewport(0, 0, MapWid, MapTop);
            draw_map();
            glPopMatrix();
        } else if (DisplayMap == 1) {
            glViewport(0, 0, w, WinTop);
            draw_baro();
        } else {
            glViewport(0, 0, MapWid, WinTop);
            draw_map();
        }
        if (DisplayMap != 1 && profile_shown()) draw_deg();
    }
    if (Computing) write_computing();
}

void check_stop() {
    int r = tinyfd_messageBox("Rangeguard", LangFR ? "Voulez-vous vraiment arr\xEAter ?" : "Do you really want to stop ?",
                              "okcancel", "question", 1);
    if (r == 1) {
        console_free("Stop requested");
        Do_Exit();
    }
}

void Do_Exit() {
    console_free("Close window loop");
    if (kit::has_current() && ThisWin) {
        kit::current().destroy_window(ThisWin);
        ThisWin = 0;
    }
    console_free("Exit main loop");
    if (kit::has_current()) kit::current().break_main_loop();
    console_free("Exit");
    end_process(0);
    std::exit(0);
}

int run_graphics(const OptionSlots& f_opt, std::string_view cvers, std::string_view app_path) {
    log_line("start graphics " + std::to_string(elapsed_time()));
    CurMapFile.clear();
    take_options(f_opt);
    set_units_c(NUnit, NUnitAlt, NUnitDis, NUnitV, NUnitV_Z);
    DefineUnits();
    Version = std::string(cvers);
    AppPath = std::string(app_path);
    loca02.npt_mx = kTrjRows;
    loca02.ndeg_mx = kDegRows;
    nfu = nwi = nta = 0;
    read_sil(xfu, yfu, xwi, ywi, xta, yta, nfu, nwi, nta, njo);
    set_map_hooks(&window_hooks());
    if (GenMap) {
        // The map-image run: the relief image is computed and written; no kit, no window, no GL
        // context (it runs without a display).
        take_background_options(f_opt);
        make_map_image();
        return 0;
    }
    if (!kit::has_current()) {
        g_own_kit = std::make_unique<kit::FltkKit>();
        kit::set_current(g_own_kit.get());
    }
    kit::Kit& k = kit::current();
    int sw = k.screen_width(), sh = k.screen_height();
    if (DBG) console_free("Screen " + std::to_string(sw) + " " + std::to_string(sh));
    WindowPlacement p = window_placement(WSizeX, WSizeY, WPosX, WPosY, sw, sh);
    g_fullscreen = p.fullscreen;
    ThisWin = p.fullscreen ? k.create_fullscreen_window(WindowName)
                           : k.create_window(WindowName, p.x, p.y, p.width, p.height);
    windowInfo = k.window_info(ThisWin);
    if (p.fullscreen)
        console_free("Window FULL " + std::to_string(windowInfo.x) + " " + std::to_string(windowInfo.y) + " " +
                     std::to_string(windowInfo.width) + " " + std::to_string(windowInfo.height));
    log_line("Window " + std::to_string(windowInfo.x) + " " + std::to_string(windowInfo.y) + " " +
             std::to_string(windowInfo.width) + " " + std::to_string(windowInfo.height) + " " + WindowName);
    log_line("AlwaysOnTop 0");
    MapWid = windowInfo.width;
    k.cb.window = &window;
    k.cb.draw = &draw;
    k.cb.reshape = &reshape;
    k.cb.keyboard = &keyboard;
    k.cb.syskeyboard = &syskeyboard;
    k.cb.mouseclick = &mouseclick;
    k.cb.mousemove = &mousemove;
    k.cb.mousedrag = &mousedrag;
    define_menus();
    // The pixel unpacking, the drawing colour and the splash texture go with the GL state of the
    // creation callback: the drawing context exists only once the window is shown.
    log_line("Font parameters: RGBA pixmaps, 16 points");
    k.set_font_size(16);
    Font = k.load_font("arial.ttf");
    log_line("Font arial.ttf " + std::to_string(Font));
    if (!Font) log_line("************* Font : arial.ttf could not be loaded **********");
    Font_C = k.load_font("arialbd.ttf");
    if (!Font_C) log_line("************* Font : arialbd could not be loaded ***************");
    wnd_dim();
    log_line("start main loop " + std::to_string(elapsed_time()));
    k.main_loop();
    log_line("Main loop exited");
    log_line("Exit");
    return 0;
}

void start_graphics(const OptionSlots& f_opt, std::string_view cvers, std::string_view app_path) {
    int status = run_graphics(f_opt, cvers, app_path);
    end_process(status);
    std::exit(status);
}

void flight_loaded(int result, int ntrj_in, const float* trj, int ndeg_in, const float* deg) {
    int n = trj ? std::clamp(ntrj_in, 0, kTrjRows) : 0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 7; ++k) pptrj[std::size_t(i)][std::size_t(k)] = trj[std::size_t(i) * 7 + std::size_t(k)];
    ntrj = n;
    int m = deg ? std::clamp(ndeg_in, 0, kDegRows) : 0;
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < 6; ++k) ppdeg[std::size_t(i)][std::size_t(k)] = deg[std::size_t(i) * 6 + std::size_t(k)];
    ndeg = m;
    Computed = result == 1 && n > 0 ? 1 : 0;
    Initialized = Computed;
    zoomf = 1.0f;
    xoffset = yoffset = 0.0f;
    getminmax(0);
    set_ortho();
    touch_store();
    if (kit::has_current() && ThisWin) kit::current().post_redisplay(ThisWin);
}

void reset_window_state() {
    reset_window_switches();
    topmenu0 = submenu0 = submenu1 = submenu2 = submenu3 = submenu4 = popmenu0 = 0;
    ThisWin = 0;
    windowInfo = {};
    MapWid = RColWid = 0;
    labelheight = 10;
    xbaromin = xbaromax = WinTop = baroheight = MapTop = 0;
    DisplayMap = 3;
    Initialized = Computed = Computing = Progress = count = GotFile = GenMap = LangFR = DBG = ShoAS = AS_Chk = 0;
    Font = Font_C = 0;
    AppPath.clear();
    Version.clear();
    NUnit = NUnitAlt = NUnitDis = NUnitV = NUnitV_Z = 0;
    DefineUnits();
    WSizeX = WSizeY = WPosY = 0;
    WPosX = -999999;
    zoomf = 1.0f;
    xoffset = yoffset = 0.0f;
    ddmin = ddmax = zdmin = zdmax = 0.0f;
}

}  // namespace mw
