// The map window's state: one record per group of values, all owned by one MapWindow. Everything
// runs on the window's thread. Flags are 0/1 integers, as the menus and keys toggle them.
// Each group names the units that change its values; every other unit only reads them, and the
// drawing units (barogram, map layers and labels, grid, profile, reach display, background, progress
// overlay, frame) take the whole window as const. A value's default is written once, here.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"
#include "shared/flight_records.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/window_settings.hpp"
#include "reach/reachable.hpp"

namespace mw {

// ---- capacities ----------------------------------------------------------------------------------
inline constexpr int kTrjRows = 20000;     // track rows
inline constexpr int kDegRows = 10000;     // escape rows
inline constexpr int kMaxApt = 2000;       // landing fields and markers
inline constexpr int kMaxMkr = 50;
inline constexpr int kMaxWp = 30;          // task points
inline constexpr int kWpSecPts = 75;       // outline points of a task point's sector
inline constexpr int kMaxCz = 10;          // zones under the cursor
inline constexpr int kSilPts = 10;         // points of each silhouette part
inline constexpr int kManPts = 1000;       // room of the manual route's points
inline constexpr int kManRoute = 200;      // points a manual route holds at most
inline constexpr int kProfilePts = 5555;   // profile points and terrain samples
inline constexpr int kProfileWidth = 555;  // width of the profile panel in pixels

using TrjRow = std::array<float, 7>;
using DegRow = std::array<float, 6>;

// ---- the window and its panels: the window's start, its reshape and the layout (map_window.cpp,
// layout.cpp); the Display menu's panel choice goes through the layout. ---------------------------
struct Layout {
    int ThisWin = 0;                   // the kit's id of the map window
    kit::WindowInfo windowInfo;        // id, position and drawing-area size
    bool fullscreen = false;           // opened full screen: the setting "FULL" is kept
    int MapWid = 0, RColWid = 0;       // map panel width (the window's); a right-hand column, always 0
    int labelheight = 10;              // height of the "UTC: 00:00:00" text box
    int xbaromin = 0, xbaromax = 0;    // left and right pixel limits of the barogram plot
    int WinTop = 0;                    // usable window height
    int baroheight = 0;                // height of the barogram band
    int MapTop = 0;                    // height of the map panel
    int DisplayMap = 3;                // panels shown: 1 barogram, 2 map, 3 both
    int AS_HTyp = 10;                  // row pitch of the airspace class legend (from the bold face)
    int Font = 0, Font_C = 0;          // the regular and the bold face, 0 when missing
    std::string AppPath, Version;      // as the program handed them over
};

// ---- display units: the settings' unit system (layout.cpp, DefineUnits) --------------------------
struct DisplayUnits {
    std::string CUnitAlt = "m", CUnitDis = "km", CUnitV = "km/h", CUnitV_Z = "m/s";
    float FCvAlt = 1.0f, FCvDis = 1.0f, FCvV = 1.0f, FCvV_Z = 1.0f;
    int32_t NUnitAlt = 0, NUnitDis = 0, NUnitV = 0, NUnitV_Z = 0;
};

// The progress overlay's texts, as the last progress values left them.
struct OverlayTexts {
    std::string stage = "Computing...";
    std::string percent = "100%";
    int bar = 0;                       // length of the bar in percent
};

// ---- the long work and its results: the load side (map_window.cpp's flight take), the progress
// hook (window_hooks.cpp), the reach computation, the relief shading; the display events counted
// by the frame's callback. Actions that change what the check would compute mark the results stale.
struct RunState {
    int Initialized = 0;               // a flight has been loaded and framed (no more splash screen)
    int Computed = 0;                  // results of the last load or check are present
    int Computing = 0;                 // long work runs; the overlay is drawn
    int Progress = 0;                  // the last progress value
    OverlayTexts overlay;              // the overlay's stage and percentage
    std::string RchMsg;                // the reach computation's pass text
    int display_events = 0;            // display events so far (the flight named on the command line waits for the fourth)
    int GotFile = 0;                   // a flight named on the command line waits to be loaded
    std::string first_flight;          // that flight (run_graphics' parameter)
    int PrmChng = 0;                   // settings changed since the check: results stale (grey)
    PassThreadsTold threads_told;      // what the log has told of the threads of the reach passes
};

// ---- the view: extents, framed area, world windows of the panels (view.cpp); the zoom and the pan
// are the user's, changed by the keys and mouse and reset by a load. -----------------------------
struct View {
    float tmin = 0, tmax = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    std::string ct1, ct2;              // times of the first and last fix
    float tgrad_s = 0, tgrad_0 = 0;    // time grid step and first line
    int tgrad_n = 0;
    float xmap_min = 0, xmap_max = 0, ymap_min = 0, ymap_max = 0, xmap_cen = 0, ymap_cen = 0;
    float zoomf = 1.0f, xoffset = 0.0f, yoffset = 0.0f;
    float xwMmin = 0, xwMmax = 0, ywMmin = 0, ywMmax = 0;   // map window
    float resol = 0, PlaneSize = 0;    // metres per pixel, glider symbol size
    float KmSca = 0, NMSca = 0;        // scale bar
    float xwBmin = 0, xwBmax = 0, ywBmin = 0, ywBmax = 0, resBx = 0, resBy = 0;   // barogram window
    float xwDmin = 0, xwDmax = 0, ywDmin = 0, ywDmax = 0, resDx = 0, resDy = 0;   // profile window
    int selboxtop = 0;                 // top of the left-edge boxes
};

// ---- the display store: filled by the computing side through the window's hooks
// (window_hooks.cpp) and by the flight's take; the user's selections in it (field use, class
// switches, zone activity) are changed by the keys and mouse and the menus. -----------------------
struct DisplayStore {
    // The flight the last load read (its fixes with the check's values): the window's re-check, the
    // reach area on demand and the IGC writer use it.
    LoadedFlight flight;
    // The track with escape paths and the escape records of its last check with results: the IGC
    // writer and the profile panel use them.
    EscapeTrack escapes;
    std::vector<TrjRow> pptrj = std::vector<TrjRow>(kTrjRows);   // time, x, y, altitude, ground, margin, airspace
    int32_t ntrj = 0;
    std::vector<DegRow> ppdeg = std::vector<DegRow>(kDegRows);   // route headers and points
    int32_t ndeg = 0;

    // Landing fields, then markers.
    int32_t nb_apt = 0;
    std::vector<std::string> apt_nam = std::vector<std::string>(kMaxApt);
    std::vector<std::array<float, 3>> apt_pp = std::vector<std::array<float, 3>>(kMaxApt);
    std::vector<int32_t> apt_di = std::vector<int32_t>(kMaxApt);
    std::vector<int32_t> apt_sel = std::vector<int32_t>(kMaxApt);
    std::vector<float> apt_rch = std::vector<float>(kMaxApt);    // arrival heights (reach area)
    std::array<int32_t, kMaxMkr> mkr_num{};
    int32_t nb_mkr = 0;

    // Task.
    int32_t nb_wp = 0;
    std::array<std::array<float, 3>, kMaxWp> wp_pp{};
    std::array<float, kMaxWp> wp_min_alt{};
    std::array<float, kMaxWp> wp_max_alt{};
    std::array<int32_t, kMaxWp> AltLim{};
    std::array<std::string, kMaxWp> WP_nam{};
    std::array<int32_t, kMaxWp> wp_sec_num{};
    std::array<std::array<std::array<float, 2>, kWpSecPts>, kMaxWp> wp_sec{};

    // Airspace: pens, brushes, zone table, outline points and zone count (AS_SP, AS_SB, AS_Zon,
    // AS_Pt, AS_Nbzon), as handed to the reader, which grows them to what it keeps; the zones' names,
    // activity and highlight codes, one each per zone of the last read.
    AsDisplayArrays as;
    std::vector<std::string> AS_Nam;
    std::vector<std::string> AS_ShortNam;
    std::array<std::array<float, 3>, mxtyp> AS_Col{};
    std::array<int32_t, mxtyp> AS_Sel{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<int32_t> AS_Act;
    std::vector<int32_t> AS_Trig;
    std::array<int32_t, kMaxCz> CZ{};
    int32_t cur_zon = 0;
    int32_t AS_IN = 0;
    bool AS_Loaded = false;
    // What the last read of the airspace file found: when it gave nothing, the file and why (the
    // check of a re-computation takes it, and the result line says airspace was not checked).
    AsReadInfo as_info;
    // The airspace file's text as last read: an unchanged file's problem, or the same failure to open
    // it, is shown once (its log has it at every read), whichever read meets it (a load, a check again).
    AirspaceTextKeep as_text;
    bool ASColInit = false;

    // Texts and values.
    std::string summary;
    std::string TrnPath;
    std::string WindowName = "Rangeguard";   // the window's title, with the flight's name once loaded
    std::string MapFile, TrnFile, CurMapFile;
    int32_t scn_wid = 0, scn_hei = 0;
    float mapx = 0.0f, mapy = 0.0f;
    std::string WX_nam;
    std::string TmpMsg, TmpMsg_1, TmpMsg_2;
    int32_t MsgLines = 0;

    // Glider silhouette (one half of the glider, x >= 0).
    std::array<float, kSilPts> xfu{}, yfu{}, xwi{}, ywi{}, xta{}, yta{};
    int32_t nfu = 0, nwi = 0, nta = 0;
    std::array<int32_t, 4> njo{};

    // Handed over with the flight.
    int DEM = 0;                                       // the terrain is an elevation grid
    int SelDif = 0;                                    // fields can be selected by difficulty class
    std::array<int32_t, 5> UseZA{1, 1, 1, 1, 1};       // the five difficulty-class switches
    float xwrk1 = 0, xwrk2 = 0, ywrk1 = 0, ywrk2 = 0;  // working window drawn as a border; none while empty

    // Grows whenever the store's drawn geometry changes; the drawing rebuilds its kept geometry only then.
    int32_t store_version = 0;
    void touch() { ++store_version; }

    // The zones that every per-zone list holds (a read sizes them to its zone count).
    int zone_count() const {
        return int(std::min({AS_Nam.size(), AS_ShortNam.size(), AS_Act.size(), AS_Trig.size()}));
    }
    bool has_zone(int z) const { return z >= 0 && z < zone_count(); }
    // The zones of the zone table that the lists hold too: those drawn.
    int drawn_zones() const {
        return as.zon.allocated() ? std::clamp(as.nbzon, 0, std::min(zone_count(), as.zon.ubound(2) + 1)) : 0;
    }
    // The per-zone lists for n zones: names kept (blank for new zones), every zone active, none
    // highlighted.
    void size_zone_lists(std::size_t n) {
        AS_Nam.resize(n);
        AS_ShortNam.resize(n);
        AS_Act.assign(n, 1);
        AS_Trig.assign(n, 0);
    }
};

// ---- display switches: the display toggles (toggles.cpp, Display menu and keys) and the menus;
// the settings' take gives their start values. --------------------------------------------------
struct Switches {
    int ShoDeg = 1;       // escape routes shown
    int ShoCIR = 1;       // task shown
    int ShoGGR = 0;       // required glide ratios shown
    int ShoAS = 0;        // airspace shown
    int AS_Chk = 0;       // airspace checking
    int AS_ShoAct = 0;    // only the zones entered shown
    int DrawGrid = 0;     // latitude/longitude grid drawn
    int AutoCenter = 0;   // the map follows the fix selected on the barogram
    // The wind shown: from the settings and the flight, or taken over from a measurement ("w").
    float WindSpeed = 0.0f, WindDir = 0.0f;
};

// ---- keys and mouse (input.cpp): the cursor, the selected fix and the glider mark at it, the
// escape route picked, the manual route, the wind measurement; a load or a re-compute resets them.
struct InputState {
    int NPla = -1;                     // selected fix, -1 none
    int xbaro = 0;                     // barogram cursor x, 0 none
    int xbaro_seen = 0;                // the barogram cursor as the last mouse move left it
    // The glider mark: the selected fix's time, position, altitude, ground, missing height, heading,
    // speed (km/h and m/s) and vertical speed; XPla below 0 means none.
    float TPla = 0, XPla = 0, YPla = 0, ZPla = 0, GPla = 0, MPla = 0, HdgPla = 0;
    float VPla = 0, VPla_mps = 0, VzPla = 0;
    int xm = 0, ym = 0;                // cursor in the map panel (pixels, y from the bottom); 0, 0 over the barogram
    float XW_Cur = 0, YW_Cur = 0;      // cursor position (map frame)
    float xcur = 0, ycur = 0;          // cursor position in map-panel pixels
    float cur_alt = -1000;             // terrain altitude under the cursor while Ctrl is held, -1000 otherwise
    int cur_apt = -1;                  // landing field under the cursor, -1 none
    int SelApt = -1;                   // landing field clicked once, waiting for a second click
    int ndeg_sel = -1;                 // escape route picked on the map (its number, from 1), -1 none
    int Measure = 0;                   // a wind measurement runs
    float XMs = 0, YMs = 0, ZMs = 0, VMs = 0, TMs = 0, HdgMs = 0;   // its start fix
    float wndspd = 0, wnddir = 0;      // the wind it measures
    int ManDeg = 0;                    // a manual route exists
    int RchDeg = 0;                    // traced through the reach area
    int nman = -1;                     // last point index of the manual route, -1 none
    int curman = -1;                   // route point following the mouse, -1 none
    std::vector<std::array<float, 3>> ppman = std::vector<std::array<float, 3>>(kManPts);   // x, y, altitude
    int ControlKeyDown = 0, ShiftKeyDown = 0;
    int cxp0 = -1, cyp0 = -1;          // last position of a left drag, -1 none
    int czp0 = -1;                     // last y of a middle drag, -1 none
    bool in_handler = false;           // a handler runs (its long work pumps the kit)
    int event_win = 0;                 // the window the events come from
};

// ---- the glide-path profile of the escape route picked or of the manual route: made by the keys
// and mouse and the reach area's route tracing (profile extents by deg_minmax). ------------------
struct Profile {
    std::vector<std::array<float, 2>> p2deg = std::vector<std::array<float, 2>>(kProfilePts);   // distance, altitude
    int np_deg = 0;
    std::vector<std::array<float, 6>> p2gnd = std::vector<std::array<float, 6>>(kProfilePts);   // distance, terrain, limits
    int np_gnd = 0;
    int ty_deg = 0;                    // 1 reachable, 2 marginal, 0 not reachable
    int na_deg = -1;                   // target field, -1 for a manual route or none
    float ddmin = 0, ddmax = 0, zdmin = 0, zdmax = 0;   // extents
};

// ---- the reach area (reach_area.cpp) --------------------------------------------------------------
struct ReachState {
    int ShoRch = 0;                    // a reach area is shown
    int ReachDone = 0;                 // the computation reached its finest step
    int RchDbg = 0;                    // 1 pass-by-pass display, 2 finest step only, -1 a series
    int RchGri = 0;                    // current step
    float XRch = 0, YRch = 0, ZRch = 0, TRch = 0;   // origin: position, altitude with energy height, time
    int N_TRch = -1;                   // origin fix
    float XRch_SVE = 0, YRch_SVE = 0, ZRch_SVE = 0, TRch_SVE = 0;   // kept origin; XRch_SVE 0 = none
    int N_TRch_SVE = -1;
    float XDcnt = 0, YDcnt = 0;        // the engine's decentring of the grid, stored only
    int RcDim1_00 = 0, RcDim2_00 = 0;  // size the grid was allocated for
    int RchAllocated = 0;
    std::array<float, 4> ppp_rch_lim{};   // reach box of the last step
    ReachCells ppp_rch;                // per cell x, y and arrival altitude, later height above ground
    ReachStates n_rch;                 // per cell state
    ReachEngine engine;                // the engine's own state (thread count fixed at its first computation)
};

// A texture name's image and whether it is on the GL side (an upload asked for before the GL
// context existed is made by the first frame that draws it).
struct TexState {
    const kit::Image* img = nullptr;
    bool uploaded = false;
};

// ---- the map's background and the images (relief.cpp) --------------------------------------------
struct Background {
    int ReliefShading = 0;             // 0 the landscape's map image, 1 relief, 2 wind shading
    int DefaultMap = 0;                // background asked for by the settings
    int ShadingDone = 0;               // the relief image matches the current terrain
    int SplImg = 0;                    // the splash image is loaded
    int GenMap = 0;                    // a map image is to be written from the next relief image
    float X_Ori = 0, Y_Ori = 0, X_Dim = 0, Y_Dim = 0;          // extent of the relief image (map frame)
    float X_Ori_0 = 0, Y_Ori_0 = 0, X_Dim_0 = 0, Y_Dim_0 = 0;  // extent the current relief image was made for
    int ReliefShading_0 = -1;          // its shading mode, -1 none yet
    int load_map_error = 0;            // failed map-image loads since the last pick in the change-map dialog
    std::string SCRSHTfile;            // file of the last screenshot
    kit::Image image1, image2, splash_image, ScreenShot;   // map image, relief image, splash, screenshot
    int bg_source = 0;                 // texture 1 holds: 0 nothing, 1 map image, 2 relief image, 3 another
    bool map_written = false;          // the last map-image run wrote its file
    bool splash_tried = false;
    std::string loaded_map;            // the map image loaded last, with the map size it was loaded for
    int loaded_wid = 0, loaded_hei = 0;
};

// ---- menu numbers of the kit (menus.cpp; the keys and mouse build the airspace pop-up) -----------
struct MenuHandles {
    int topmenu0 = 0, submenu0 = 0, submenu1 = 0, submenu2 = 0, submenu3 = 0, submenu4 = 0, popmenu0 = 0;
};

// What the drawing keeps between frames to draw faster: display lists of the store's geometry and
// images of the panels, with the keys they were made for. Drawing the same state without them gives
// the same picture; they are not window state, and the const drawing may refresh them.
struct ListCache {
    unsigned id = 0;
    uint64_t key = 0;
    bool valid = false;
    void* ctx = nullptr;
};
struct PanelCache {
    void* ctx = nullptr;
    unsigned tex = 0;
    uint64_t key = 0;
    bool valid = false;
    int w = 0, h = 0;
};
struct DrawCaches {
    ListCache fields, task, escape, airspace, track, crosses;
    std::array<PanelCache, 2> panels{};   // 0 the map panel, 1 the barogram
    uint64_t panel_generation = 0;        // grows when a kept panel image no longer shows the truth
    std::array<int, 4> splash_logged{};   // the splash placement last written to the console
    std::array<TexState, 3> tex{};        // texture names 1 (background) and 2 (splash)
};

class MapWindow;

// What the window needs from the application: the load of a flight (Open, Ctrl+O, the flight named
// on the command line), the check again, the settings editor, the Setup menu's file choices, and
// the end of the process.
struct WindowServices {
    // Load a flight and check it: the one named (the command line's), or with "" the one chosen in the
    // open dialog.
    std::function<void(MapWindow&, const std::string& named)> read_and_compute;
    std::function<void(MapWindow&, int winid)> re_compute;   // check the loaded flight again
    std::function<int()> run_settings_program;               // its result, -1 not run
    // Each returns 1 when a file was chosen and stored, else 0.
    std::function<int()> new_trn;                            // terrain for IGC flights
    std::function<int(const std::string& terrain)> new_map;  // map image for IGC flights, fit to
                                                             // the terrain shown (empty: none)
    std::function<int()> add_cup;                            // one more outlanding-field file
    std::function<int()> change_asp;                         // the airspace file
    std::function<void(int status)> exit_process;           // std::exit when empty
};

// The window: its records, the services the application gave it, and the kit it made itself.
class MapWindow {
public:
    WindowSettings settings;           // as the window last took them (map_window.cpp)
    Layout layout;
    DisplayUnits units;
    RunState run;
    View view;
    DisplayStore store;
    Switches switches;
    InputState input;
    Profile profile;
    ReachState reach;
    Background background;
    MenuHandles menus;
    mutable DrawCaches cache;
    WindowServices services;
    std::unique_ptr<kit::Kit> own_kit;   // the display kit, when the start found no kit in place

    MapWindow() = default;
    MapWindow(const MapWindow&) = delete;
    MapWindow& operator=(const MapWindow&) = delete;

    // Back to the state of a window that has not started: every record at its defaults; the
    // services and the kit stay.
    void reset();
};

inline void MapWindow::reset() {
    settings = {};
    layout = {};
    units = {};
    run = {};
    view = {};
    store = {};
    switches = {};
    input = {};
    profile = {};
    reach = {};
    background = {};
    menus = {};
    cache = {};
}

}  // namespace mw
