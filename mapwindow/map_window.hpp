// The map window: start, size and position, layout of the panels, frame composition, the stop
// question and the program's end from the window. Its state lives in the variables below, for the
// whole process; every callback runs on the kit's main-loop thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mapwindow/kit/kit.hpp"
#include "mapwindow/option_slots.hpp"
#include "mapwindow/window_settings.hpp"

namespace mw {

inline int ThisWin = 0;
inline kit::WindowInfo windowInfo;
inline int MapWid = 0;
inline int RColWid = 0;
inline int labelheight = 10;
inline int xbaromin = 0, xbaromax = 0;
inline int WinTop = 0;
inline int baroheight = 0;
inline int MapTop = 0;
inline int DisplayMap = 3;
inline int Initialized = 0;
inline int Computed = 0;
inline int Computing = 0;
inline int Progress = 0;
inline int count = 0;
inline int GotFile = 0;
inline int GenMap = 0;
inline int LangFR = 0;
inline int DBG = 0;
inline int ShoAS = 0;
inline int AS_Chk = 0;
inline int Font = 0, Font_C = 0;
inline std::string AppPath;
inline std::string Version;
inline std::string CUnitAlt = "m", CUnitDis = "km", CUnitV = "km/h", CUnitV_Z = "m/s";
inline float FCvAlt = 1.0f, FCvDis = 1.0f, FCvV = 1.0f, FCvV_Z = 1.0f;
inline int32_t NUnit = 0, NUnitAlt = 0, NUnitDis = 0, NUnitV = 0, NUnitV_Z = 0;
// Window size and position asked for by the settings (option slots 37, 38, 59, 60).
inline int WSizeX = 0, WSizeY = 0, WPosX = -999999, WPosY = 0;

// What the start needs from the application: the load of the flight named on the command line
// (run at the fourth display event), the map-image run, and the end of the process.
struct WindowServices {
    std::function<void()> read_and_compute;          // load a flight and check it
    std::function<void(int winid)> re_compute;       // check the loaded flight again
    std::function<int()> run_settings_program;       // the settings editor; its result (-1 not run)
    // The Setup menu's file choices; each returns 1 when a file was chosen and stored, else 0.
    std::function<int()> new_trn;                    // terrain for IGC flights
    std::function<int()> new_map;                    // map image for IGC flights
    std::function<int()> add_cup;                    // one more outlanding-field file
    std::function<int()> change_asp;                 // the airspace file
    std::function<void(int status)> exit_process;   // std::exit when empty
};
WindowServices& window_services();

// Where and how big the window opens.
struct WindowPlacement {
    bool fullscreen = false;
    int x = 0, y = 0, width = 0, height = 0;
};
// The size and position rules: width below 0 full screen; width 0 half the screen, at least 912;
// height below 1 half the screen, at least 720; x below -99999 centred (halves taken as unsigned);
// a coordinate beyond 10000 in magnitude becomes 0; a window that would lie wholly off the screen
// on an axis is brought back to 0 on that axis.
WindowPlacement window_placement(int wsize_x, int wsize_y, int wpos_x, int wpos_y, int screen_w, int screen_h);

// The settings the window acts with, as it last took them.
inline WindowSettings settings;
// The window takes the settings of an option vector: at its start and after a settings change
// (the settings editor, Load setup). The flight's own values stay as the last flight brought them.
void take_settings(const WindowSettings& s);
void take_options(const OptionVector& f_opt);
// After each load: the part of the settings the flight brings (airspace switches, wind, profile
// top, ...); the Display menu's airspace mark follows, and the window is redrawn.
void take_flight_settings(const WindowSettings& s);
// Unit labels and factors from the unit codes.
void DefineUnits();
// Layout values from the window size and the font.
void wnd_dim();
// Kit callbacks.
void window(int id, int flag);
void reshape(int id, int width, int height);
void draw(int id);
// One frame into the back buffer (no swap).
void drawWindowOne();
// The stop question; OK ends the program.
void check_stop();
[[noreturn]] void Do_Exit();

// Start of the window up to the main loop, on the kit in use (a FltkKit is made when none is set).
// Returns the exit status once the main loop has returned (or the map-image run has ended).
int run_graphics(const OptionVector& f_opt, std::string_view cvers, std::string_view app_path);
// run_graphics, then the end of the process with its status.
[[noreturn]] void start_graphics(const OptionVector& f_opt, std::string_view cvers, std::string_view app_path);

// A load or check has ended with `result` (1 results present): the track rows (7 values each) and
// escape rows (6 each) are taken into the store, at most its room; with results the flight is framed
// afresh (zoom 1, no pan) and the window redrawn; without, the splash screen comes back.
void flight_loaded(int result, int ntrj_in, const float* trj, int ndeg_in, const float* deg);

// Back to the state before the start (tests).
void reset_window_state();

}  // namespace mw
