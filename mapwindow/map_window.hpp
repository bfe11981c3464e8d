// The map window's public calls: its start on the kit and its end, the kit callbacks it answers
// (creation and close, reshape, display), the settings it takes from the option vector, and the
// load side's hand-over of a flight and of a check's results. The application reaches the window
// only through these calls and the hooks the window installs for its run.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "mapwindow/option_slots.hpp"
#include "mapwindow/window_settings.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

// ---- the settings -------------------------------------------------------------------------------
// The window takes the settings of an option vector: at its start and after a settings change
// (the settings editor, Load setup). The flight's own values stay as the last flight brought them.
void take_settings(MapWindow& w, const WindowSettings& s);
void take_options(MapWindow& w, const OptionVector& f_opt);
// After each load: the part of the settings the flight brings (airspace switches, wind, profile
// top, ...); the Display menu's airspace mark follows, and the window is redrawn.
void take_flight_settings(MapWindow& w, const WindowSettings& s);

// ---- the start and the kit's callbacks ----------------------------------------------------------
// Start of the window up to the main loop, on the kit in use (the window makes the display kit when none
// is set); the window's hooks serve the computing side meanwhile. Returns the exit status once the
// main loop has returned (or the map-image run has ended).
// first_flight: the flight the command line names, loaded at the fourth display event when the option
// vector's GotFile slot says one waits.
int run_graphics(MapWindow& w, const OptionVector& f_opt, std::string_view cvers, std::string_view app_path,
                 const std::string& first_flight = {});
// run_graphics, then the end of the process with its status.
[[noreturn]] void start_graphics(MapWindow& w, const OptionVector& f_opt, std::string_view cvers,
                                 std::string_view app_path);
// The kit's callbacks set to this window's handlers (the start does it; tests that open a window
// of their own too).
void install_callbacks(MapWindow& w, kit::Kit& k);
// Creation (flag 1: the GL state every drawing relies on, the splash image) and close request
// (flag 0: the stop question).
void window(MapWindow& w, int id, int flag);
void reshape(MapWindow& w, int id, int width, int height);
// A display event: counted (the flight named on the command line is loaded at the fourth), then a
// frame drawn and shown.
void draw(MapWindow& w, int id);

// ---- the load side's hand-over ------------------------------------------------------------------
// A load begins: long work runs (reading files), the store forgets the previous flight, every
// selection is reset, the airspace store counts as not loaded; wait cursor and a redisplay.
void begin_load(MapWindow& w);
// A check again begins: not begun (with the box "No file opened") when no results are present; else
// long work runs (computing), the selections made on the former results end, the airspace is read
// when it is shown or checked but not loaded, zone highlights and landing fields are cleared. When
// the airspace is shown or checked, the read the window holds for this check comes back with it: the
// check takes it rather than reading the file a second time.
struct RecheckStart {
    bool begun = false;
    std::optional<AirspaceRead> airspace;
};
RecheckStart begin_recheck(MapWindow& w);
// The window's own read of the flight's airspace (for a load, or a check again that read none): the
// file read into the store unless it holds it already; the zones of that read as the value a check is
// given, with the read itself (never null).
std::shared_ptr<const Airspace> flight_airspace(MapWindow& w);

// What a load or a check hands over: its result (1: results present), the check's rows (7 values a
// track row, 6 an escape row; taken at most the store's room), and with a load the class switches,
// the selection by class, whether the terrain is an elevation grid, the working rectangle.
struct FlightResults {
    int result = 0;
    bool fresh_flight = true;          // a load; false: a check again of the loaded flight
    int ntrj = 0;
    const float* trj = nullptr;
    int ndeg = 0;
    const float* deg = nullptr;
    const EscapeTrack* escapes = nullptr;  // the check's track with escape paths and escape records
    std::array<int, 5> uza{1, 1, 1, 1, 1};
    int seldif = 0;
    int dem = 0;
    float xw1 = 0, xw2 = 0, yw1 = 0, yw2 = 0;
};
// The load or check has ended. With results: the rows and the escape records taken, results fresh; a fresh flight is
// framed afresh (zoom 1, no pan) on the background its terrain asks for (relief shading for an
// elevation grid), a check again keeps the view. A load without results goes back to the splash
// screen. Arrow cursor and a redisplay.
void take_flight(MapWindow& w, const FlightResults& f);
// The flight a load read: the window keeps it for its check again, its reach and its IGC writer until
// the next load begins. The check again is given it (the check writes its results into the fixes).
void keep_flight(MapWindow& w, LoadedFlight flight);
LoadedFlight& loaded_flight(MapWindow& w);

}  // namespace mw
