// The option vector: 201 integers that carry the settings from the computing side to the map window
// (flags 0/1, reals times 100 or 1000, colours as 0xRRGGBB), filled in full at start-up and after a
// settings change (param_list), and for the flight's own values after each load (param_list_2); and
// the window side's reading of it (upd_prm, upd_prm_2) into the window's copies of the settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using OptionVector = std::array<int32_t, 201>;

// Number of slots the load road lists on the console (13 to this).
inline constexpr int32_t last_option_slot = 81;

// Sets every slot to 0, then fills the slots of the settings; last_c_opt = 81.
void param_list(OptionVector& c_opt, int32_t& last_c_opt);
// Writes only the flight's slots (airspace switches, wind and weather of the plan, start speed, keys of
// the next and previous turnpoint, profile top, generation flag, ...); last_c_opt = 81. Also sets the
// sun-shading date from the plan's day number.
void param_list_2(OptionVector& c_opt, int32_t& last_c_opt);

// The window's copies of the settings it draws with, as the option vector hands them over.
struct WindowOptions {
    int32_t ShoDeg = 0, TEZ = 0, DisplayMap = 0, LangFR = 0, SftyG = 0, SftyH = 0, GotFile = 0, ReliefShading = 0;
    int32_t SftyF = 0, GenMap = 0, Water = 0, AS_Chk = 0, ShoAS = 0, AS_ShoAct = 0;
    std::array<int32_t, 20> AS_Sel{};
    float WGR = 0.0f;
    int32_t NUnit = 0, DBG = 0, RchGriMin = 0, DispReach = 0, RchGriMax = 0, ArrHei = 0, N_ArrHei = 0, max_pass = 0;
    float WindSpeed = 0.0f, WindDir = 0.0f;
    int32_t NavAid = 0, RcDim1 = 0, RcDim2 = 0;
    std::array<float, 3> ColRng{}, ColRngInv{}, ColTsk{}, ColWnd1{}, ColWnd2{}, ColWXZ{};
    int32_t AutoCalc = 0;
    int32_t KeyPresetView = 0, KeyZoomIn = 0, KeyZoomOut = 0, KeyMap = 0, KeyNextTP = 0, KeyGoToNxTP = 0,
            KeyShoRch = 0, KeyFPLView = 0, KeyShoGGR = 0, KeyHelp = 0, KeyShoPrf = 0, KeyRstTsk = 0, KeyCunimb = 0,
            KeyThrCnt = 0, KeyPrevTP = 0, KeyTogTE = 0, KeyFCoeff_P = 0, KeyFCoeff_M = 0;
    int32_t UseCndrNxPrTP = 0;
    float DegOpa = 0.0f, VFmax = 0.0f;
    int32_t TxtFontSize = 0, StopWait = 0, AutoThermMode = 0, WaitForFPL = 0, IsUDP = 0, IsFwdPort = 0, UseMenu = 0;
    int32_t ToolBar = 0, ToolBarFloat = 0, ToolBarAct = 0, DrawGrid = 0, ArmStart = 0, StartArmed = 0, Cunimb = 0;
    int32_t CunimbFav = 0;
    float PlaneScale = 0.0f, WindScale = 0.0f, WidTsk = 0.0f, PresetViewRadius = 0.0f;
    int32_t PrfPos = 0, ShoPRF = 0, PresetView = 0, CenterTherm = 0, ShoRch_0 = 0, PDA = 0, CondorV3 = 0;
    int32_t DelDup = 0, start_max_speed = 0, Show_WX = 0, EPrf_Max = 0, EPrf_Height = 0, EPrf_Z0 = 0;
    // Display names of the 18 keys (KeyMap_Name ...), in the order of the key members above, and the
    // longest name's length.
    std::array<std::string, 18> KeyNames;
    int32_t MaxNameWid = 0;
    int32_t AirspaceMenuChecked = 0;  // check mark of the airspace-display menu entry
    int32_t RedrawRequests = 0;
};
WindowOptions& window_options();

// The window takes every slot of the settings into its copies.
void upd_prm(const OptionVector& f_opt);
// The window takes the flight's slots (13, 14, 15, 51, 52, 80, 81, 127, 130, 135, 139, 140, 141, 146,
// 151, 153), sets the airspace-display menu check mark and asks for a redraw.
void upd_prm_2(const OptionVector& f_opt);

// A colour 0xRRGGBB as red, green, blue from 0 to 1.
std::array<float, 3> split_colour(int32_t c);
