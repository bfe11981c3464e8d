// The map window's switches and selections that several of its units read and write. Everything
// runs on the window's thread. Values are 0/1 integers for flags, as the menus and keys toggle them.
// Each group names the unit that changes the values; the others only read them. Add a value to the
// record and its name to the list below, in the group of the unit that owns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reach/reachable.hpp"

namespace mw {

inline constexpr int kManPts = 1000;

// One record so that the whole state goes back to its start values at once.
struct WindowState {
    // --- menus (menus.cpp) ----------------------------------------------------------------------------
    int AutoCenter = 0;  // the map follows the fix selected on the barogram
    int AutoCalc = 0;  // re-check after the settings program changed something that matters

    // --- display toggles (progress_overlay.cpp) -------------------------------------------------------
    int ShoCIR = 1;  // task shown
    int ShoGGR = 0;  // required glide ratios shown
    int AS_ShoAct = 0;  // only the penetrated zones shown
    int DrawGrid = 0;  // latitude/longitude grid drawn

    // --- background images (relief.cpp) ---------------------------------------------------------------
    int ReliefShading = 0;  // 1: relief shading is the background, 0: the landscape's map image
    int ShadingDone = 0;  // the relief image matches the current terrain
    int DefaultMap = 0;  // background asked for by the settings (0 map image, 1 relief)
    int SplImg = 0;  // the splash image is loaded
    float X_Ori = 0, Y_Ori = 0, X_Dim = 0, Y_Dim = 0;  // extent of the relief image (map frame)
    float X_Ori_0 = 0, Y_Ori_0 = 0, X_Dim_0 = 0, Y_Dim_0 = 0;  // extent the current relief image was made for
    int ReliefShading_0 = -1;  // shading mode of the current relief image, -1 none yet
    int load_map_error = 0;  // failed map-image loads since the last pick in the change-map dialog
    int Water = 0;  // the map-image run carries the landscape map's water into the generated map
    std::string SCRSHTfile;  // file of the last screenshot

    // --- load road (app side of loading and re-computing) ---------------------------------------------
    int DEM = 0;  // the terrain is an elevation grid, not a simulator terrain
    int SelDif = 0;  // landing fields can be selected by difficulty class
    std::array<int32_t, 5> UseZA{1, 1, 1, 1, 1};  // the five difficulty-class switches

    // --- keys and mouse (input.cpp) -------------------------------------------------------------------
    int NPla = -1;  // selected fix, -1 none
    int Measure = 0;  // wind measurement on
    float XMs = 0, YMs = 0;  // start of the wind measurement (map frame)
    int ManDeg = 0;  // a manual escape route is being built
    int RchDeg = 0;  // the manual route was traced through the reach grid
    int nman = -1;  // last point index of the manual route (at most 199), -1 none
    int curman = -1;  // route point following the mouse, -1 none
    std::vector<std::array<float, 3>> ppman = std::vector<std::array<float, 3>>(kManPts);  // route points: x, y, altitude
    float xcur = 0, ycur = 0;  // cursor position in map-panel pixels (y from the bottom)
    float cur_alt = -1000;  // terrain altitude under the cursor while Ctrl is held, -1000 otherwise
    int cur_apt = -1;  // landing field under the cursor, -1 none
    float wndspd = 0, wnddir = 0;  // wind of the measurement
    int ControlKeyDown = 0, ShiftKeyDown = 0;  // Ctrl and Shift held, as the special keys last said
    int xm = 0, ym = 0;  // last cursor position in the map panel (pixels, y from the bottom); 0, 0 over the barogram
    float XW_Cur = 0, YW_Cur = 0;  // cursor position (map frame)
    float ZMs = 0, VMs = 0, TMs = 0, HdgMs = 0;  // start fix of the wind measurement: altitude, speed, time, heading
    int cxp0 = -1, cyp0 = -1;  // last position of a left drag, -1 none
    int czp0 = -1;  // last y of a middle drag, -1 none
    int xbaro_seen = 0;  // barogram cursor as the last mouse move left it
    int AS_HTyp = 10;  // row pitch of the airspace class legend in pixels, as last drawn
    float ZRch = 0, TRch = 0;  // reach origin: altitude (with the energy height) and time
    int N_TRch = -1;  // reach origin: fix index
    float XRch_SVE = 0, YRch_SVE = 0, ZRch_SVE = 0, TRch_SVE = 0;  // kept origin (last one from a fix); XRch_SVE 0 = none
    int N_TRch_SVE = -1;
    int TEZ = 0;  // total-energy altitudes (option slot 1)
    float VFmax = 0;  // speed of best glide in m/s (option slot 90)
    // Key codes of the settings (option slots 61 to 64, 80, 98 to 103, 110, 113, 125, 146 to 149).
    int KeyPresetView = 0, KeyZoomIn = 0, KeyZoomOut = 0, KeyMap = 0, KeyNextTP = 0, KeyGoToNxTP = 0;
    int KeyShoRch = 0, KeyFPLView = 0, KeyShoGGR = 0, KeyHelp = 0, KeyShoPrf = 0, KeyRstTsk = 0;
    int KeyCunimb = 0, KeyThrCnt = 0, KeyPrevTP = 0, KeyTogTE = 0, KeyFCoeff_P = 0, KeyFCoeff_M = 0;

    // --- reach area (reach_area.cpp) ------------------------------------------------------------------
    int ShoRch = 0;  // a reach area is shown
    int ReachDone = 0;  // the reach computation reached its finest step
    int RchDbg = 0;  // debug redraws between the passes
    int RchGri = 0;  // current step of the grid
    float XRch = 0, YRch = 0;  // reach origin (map frame)
    float XDcnt = 0, YDcnt = 0;  // the engine's decentring of the grid, stored only
    int RcDim1 = 1121, RcDim2 = 1121;  // grid size asked for by the settings
    int RcDim1_00 = 0, RcDim2_00 = 0;  // size the grid was allocated for
    int RchAllocated = 0;  // the grid exists
    int RchGriMin = 2, RchGriMax = 8;  // finest and coarsest step (terrain cells)
    int max_pass = 1;  // direct passes per step, less one
    int DispReach = 1;  // reach display mode 1..6
    int ArrHei = 0;  // arrival-label limit (m): 0 no limit, below 0 no labels
    int N_ArrHei = 0;  // arrival labels: 0 none, 1 selected fields, 2 all fields
    float WGR = 0;  // working glide ratio
    std::array<float, 3> ColRng{1, 0.2f, 1};  // reach border colour
    std::array<float, 4> ppp_rch_lim{};  // reach box of the last step
    ReachCells ppp_rch;  // per cell x, y (map frame) and arrival altitude, later height above ground
    ReachStates n_rch;  // per cell state
    int nrch = 0;  // points of the basic reach outline
    ReachOutline pprch{};  // basic reach outline: x, y, altitude, bearing
};
inline WindowState ws;
// Back to the values at start.
inline void reset_window_switches() { ws = WindowState{}; }

// The names the window's units use.
// --- menus (menus.cpp) ----------------------------------------------------------------------------
inline int& AutoCenter = ws.AutoCenter;
inline int& AutoCalc = ws.AutoCalc;
// --- display toggles (progress_overlay.cpp) -------------------------------------------------------
inline int& ShoCIR = ws.ShoCIR;
inline int& ShoGGR = ws.ShoGGR;
inline int& AS_ShoAct = ws.AS_ShoAct;
inline int& DrawGrid = ws.DrawGrid;
// --- background images (relief.cpp) ---------------------------------------------------------------
inline int& ReliefShading = ws.ReliefShading;
inline int& ShadingDone = ws.ShadingDone;
inline int& DefaultMap = ws.DefaultMap;
inline int& SplImg = ws.SplImg;
inline float& X_Ori = ws.X_Ori;
inline float& Y_Ori = ws.Y_Ori;
inline float& X_Dim = ws.X_Dim;
inline float& Y_Dim = ws.Y_Dim;
inline float& X_Ori_0 = ws.X_Ori_0;
inline float& Y_Ori_0 = ws.Y_Ori_0;
inline float& X_Dim_0 = ws.X_Dim_0;
inline float& Y_Dim_0 = ws.Y_Dim_0;
inline int& ReliefShading_0 = ws.ReliefShading_0;
inline int& load_map_error = ws.load_map_error;
inline int& Water = ws.Water;
inline std::string& SCRSHTfile = ws.SCRSHTfile;
// --- load road (app side of loading and re-computing) ---------------------------------------------
inline int& DEM = ws.DEM;
inline int& SelDif = ws.SelDif;
inline std::array<int32_t, 5>& UseZA = ws.UseZA;
// --- keys and mouse (input.cpp) -------------------------------------------------------------------
inline int& NPla = ws.NPla;
inline int& Measure = ws.Measure;
inline float& XMs = ws.XMs;
inline float& YMs = ws.YMs;
inline int& ManDeg = ws.ManDeg;
inline int& RchDeg = ws.RchDeg;
inline int& nman = ws.nman;
inline int& curman = ws.curman;
inline std::vector<std::array<float, 3>>& ppman = ws.ppman;
inline float& xcur = ws.xcur;
inline float& ycur = ws.ycur;
inline float& cur_alt = ws.cur_alt;
inline int& cur_apt = ws.cur_apt;
inline float& wndspd = ws.wndspd;
inline float& wnddir = ws.wnddir;
inline int& ControlKeyDown = ws.ControlKeyDown;
inline int& ShiftKeyDown = ws.ShiftKeyDown;
inline int& xm = ws.xm;
inline int& ym = ws.ym;
inline float& XW_Cur = ws.XW_Cur;
inline float& YW_Cur = ws.YW_Cur;
inline float& ZMs = ws.ZMs;
inline float& VMs = ws.VMs;
inline float& TMs = ws.TMs;
inline float& HdgMs = ws.HdgMs;
inline int& cxp0 = ws.cxp0;
inline int& cyp0 = ws.cyp0;
inline int& czp0 = ws.czp0;
inline int& xbaro_seen = ws.xbaro_seen;
inline int& AS_HTyp = ws.AS_HTyp;
inline float& ZRch = ws.ZRch;
inline float& TRch = ws.TRch;
inline int& N_TRch = ws.N_TRch;
inline float& XRch_SVE = ws.XRch_SVE;
inline float& YRch_SVE = ws.YRch_SVE;
inline float& ZRch_SVE = ws.ZRch_SVE;
inline float& TRch_SVE = ws.TRch_SVE;
inline int& N_TRch_SVE = ws.N_TRch_SVE;
inline int& TEZ = ws.TEZ;
inline float& VFmax = ws.VFmax;
inline int& KeyPresetView = ws.KeyPresetView;
inline int& KeyZoomIn = ws.KeyZoomIn;
inline int& KeyZoomOut = ws.KeyZoomOut;
inline int& KeyMap = ws.KeyMap;
inline int& KeyNextTP = ws.KeyNextTP;
inline int& KeyGoToNxTP = ws.KeyGoToNxTP;
inline int& KeyShoRch = ws.KeyShoRch;
inline int& KeyFPLView = ws.KeyFPLView;
inline int& KeyShoGGR = ws.KeyShoGGR;
inline int& KeyHelp = ws.KeyHelp;
inline int& KeyShoPrf = ws.KeyShoPrf;
inline int& KeyRstTsk = ws.KeyRstTsk;
inline int& KeyCunimb = ws.KeyCunimb;
inline int& KeyThrCnt = ws.KeyThrCnt;
inline int& KeyPrevTP = ws.KeyPrevTP;
inline int& KeyTogTE = ws.KeyTogTE;
inline int& KeyFCoeff_P = ws.KeyFCoeff_P;
inline int& KeyFCoeff_M = ws.KeyFCoeff_M;
// --- reach area (reach_area.cpp) ------------------------------------------------------------------
inline int& ShoRch = ws.ShoRch;
inline int& ReachDone = ws.ReachDone;
inline int& RchDbg = ws.RchDbg;
inline int& RchGri = ws.RchGri;
inline float& XRch = ws.XRch;
inline float& YRch = ws.YRch;
inline float& XDcnt = ws.XDcnt;
inline float& YDcnt = ws.YDcnt;
inline int& RcDim1 = ws.RcDim1;
inline int& RcDim2 = ws.RcDim2;
inline int& RcDim1_00 = ws.RcDim1_00;
inline int& RcDim2_00 = ws.RcDim2_00;
inline int& RchAllocated = ws.RchAllocated;
inline int& RchGriMin = ws.RchGriMin;
inline int& RchGriMax = ws.RchGriMax;
inline int& max_pass = ws.max_pass;
inline int& DispReach = ws.DispReach;
inline int& ArrHei = ws.ArrHei;
inline int& N_ArrHei = ws.N_ArrHei;
inline float& WGR = ws.WGR;
inline std::array<float, 3>& ColRng = ws.ColRng;
inline std::array<float, 4>& ppp_rch_lim = ws.ppp_rch_lim;
inline ReachCells& ppp_rch = ws.ppp_rch;
inline ReachStates& n_rch = ws.n_rch;
inline int& nrch = ws.nrch;
inline ReachOutline& pprch = ws.pprch;

}  // namespace mw
