// The window's copies of the settings it draws and acts with, and the one reading of the option
// vector into them (decode). The window takes a decoded vector whole at its start and after a
// settings change, and only the flight's part of it after each load.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "mapwindow/option_slots.hpp"

namespace mw {

using Rgb = std::array<float, 3>;

// A settings colour 0xRRGGBB as red, green, blue from 0 to 1.
Rgb colour_of(int32_t rgb);

// The 18 keys of the settings, in the order of their display names.
inline constexpr int kSettingKeys = 18;

struct WindowSettings {
    // --- the settings (every take) ---------------------------------------------------------------
    int ShoDeg = 1;                 // escape routes shown at start
    int TEZ = 0;                    // total-energy altitudes
    int DisplayMap = 3;             // panels at start: 1 barogram, 2 map, 3 both
    int LangFR = 0;
    int SftyG = 0, SftyH = 0, SftyF = 0;   // ground clearance, arrival height, low-height threshold (m)
    int GotFile = 0;                // a flight named on the command line waits
    int ReliefShading = 0;          // background at start: 0 map image, 1 relief, 2 wind shading
    int GenMap = 0;                 // map-image run
    int Water = 0;                  // the map-image run carries the landscape map's water
    std::array<int, 20> AS_Sel{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int WSizeX = 0, WSizeY = 0, WPosX = -999999, WPosY = 0;   // window size and position asked for
    float WGR = 0;                  // working glide ratio
    int NUnit = 0;                  // display unit system
    int DBG = 0;
    int RchGriMin = 2, RchGriMax = 8;   // finest and coarsest reach-grid step (terrain cells)
    int DispReach = 1;              // reach display mode 1..6
    int ArrHei = 0;                 // arrival-label limit (m): 0 no limit, below 0 no labels
    int N_ArrHei = 0;               // arrival labels: 0 none, 1 selected fields, 2 all fields
    int max_pass = 1;               // direct passes per reach step, less one
    int NavAid = 0;
    int RcDim1 = 1121, RcDim2 = 1121;   // reach-grid size
    Rgb ColRng{1, 0.2f, 1};         // reach border colour
    Rgb ColRngInv{0, 0, 0};
    int AutoCalc = 0;               // re-check after the settings program changed something that matters
    int KeyPresetView = 0, KeyZoomIn = 0, KeyZoomOut = 0, KeyMap = 0, KeyGoToNxTP = 0, KeyShoRch = 0;
    int KeyFPLView = 0, KeyShoGGR = 0, KeyHelp = 0, KeyShoPrf = 0, KeyRstTsk = 0, KeyCunimb = 0;
    int KeyThrCnt = 0, KeyTogTE = 0, KeyFCoeff_P = 0, KeyFCoeff_M = 0;
    int UseCndrNxPrTP = 0;          // no key for the next turnpoint: the simulator's is used
    // Display names of the 18 keys (KeyPresetView_Name ...) and the longest name's length.
    std::array<std::string, kSettingKeys> KeyNames{};
    int MaxNameWid = 0;
    float VFmax = 0;                // speed of best glide (m/s)
    int TxtFontSize = 0, StopWait = 0, AutoThermMode = 0, WaitForFPL = 0;
    int IsUDP = 0, IsFwdPort = 0, UseMenu = 0, ToolBar = 0, ToolBarFloat = 0, ToolBarAct = 0;
    int DrawGrid = 0;               // latitude/longitude grid at start
    int ArmStart = 0, StartArmed = 0, Cunimb = 0, CunimbFav = 0;
    float PlaneScale = 0.5f;        // glider symbol size factor (at least 0.5)
    float WindScale = 0.5f;         // wind arrow size factor (at least 0.5)
    int PrfPos = 0;                 // profile panel position 0..6
    Rgb ColTsk{1, 0, 1};            // task line colour
    float WidTsk = 2.0f;            // task line width
    Rgb ColWnd1{0, 0, 0};           // wind arrow outline
    Rgb ColWnd2{1, 1, 1};           // wind arrow fill
    int ShoPRF = 0, PresetView = 0, CenterTherm = 0, ShoRch_0 = 0, DelDup = 0;
    float PresetViewRadius = 0;

    // --- the settings that a flight brings too (every take, and the take after a load) ----------
    int AS_Chk = 0;                 // airspace checking
    int ShoAS = 0;                  // airspace shown
    int AS_ShoAct = 0;              // only the zones entered shown
    float WindSpeed = 0, WindDir = 0;   // km/h, degrees the wind comes from
    int KeyNextTP = 0, KeyPrevTP = 0;
    int CondorV3 = 0;               // third-generation flight plan
    int start_max_speed = 0;
    int Show_WX = 0;
    Rgb ColWXZ{0, 0, 0};            // weather-zone colour

    // --- the flight's own values (only the take after a load) -----------------------------------
    float DegOpa = 0;               // profile panel opacity 0..1
    int PDA = 0;
    int EPrf_Max = 0, EPrf_Height = 0, EPrf_Z0 = 0;   // how the profile's top is capped
    int mxeng = 0, cloudbase = 0;   // console trace of the flight's take only
};

// Every slot the window reads, with its conversion: reals from their hundredths or thousandths,
// colours split, scales raised to 0.5, the panels and the background checked (an unknown value
// gives both panels and relief shading), key names made.
WindowSettings decode(const OptionVector& f);

// The settings part of `from` into `to` (every field but the flight's own values).
void take_settings_part(WindowSettings& to, const WindowSettings& from);
// The part a flight brings (the airspace switches, wind, next and previous turnpoint keys,
// generation, start speed, weather zones, profile opacity and top, PDA) into `to`.
void take_flight_part(WindowSettings& to, const WindowSettings& from);

}  // namespace mw
