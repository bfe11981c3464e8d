// The option vector: 201 integers that carry the settings from the computing side to the map window
// (flags 0/1, counts and key codes as they are, reals times 100 or 1000, colours as 0xRRGGBB). Its
// slots are named here once; the computing side fills them by these names (param_list, param_list_2)
// and the window reads them by the same names (decode), so that neither side can use a slot number
// of its own. A slot is named after the window's copy where the window reads it, else after the
// member that fills it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mw {

enum class Slot : int {
    ShoDeg = 0,              // escape paths shown (Show_paths)
    TEZ = 1,                 // total-energy altitudes (Total_Energy)
    DisplayMap = 2,          // panels: 1 barogram, 2 map, 3 both (Display_map)
    LangFR = 3,              // French texts
    SftyG = 4,               // ground clearance, nearest whole metre
    SftyH = 5,               // safety height at arrival, nearest whole metre
    GotFile = 6,             // a flight file was named on the command line
    ngra = 7,                // escape-path frequency; not read
    qautowg = 8,             // glide ratio from the glider; not read
    ReliefShading = 9,       // background: 0 map image, 1 relief, 2 wind shading
    SftyF = 10,              // low-height threshold, nearest whole metre
    GenMap = 11,             // map-image run
    Water = 12,              // the map-image run has a water colour
    AS_Chk = 13,             // airspace checking
    ShoAS = 14,              // airspace display
    AS_ShoAct = 15,          // airspace display limited to the zones entered
    AS_Sel = 16,             // airspace class 0 selected; classes 1 to 19 follow (class_slot)
    WSizeX = 37,             // window width: below 0 full screen, 0 automatic
    WSizeY = 38,             // window height
    WGR = 39,                // working glide ratio, integer part
    qdir_fin = 40,           // ignore the final glide; not read
    qrecal = 41,             // recalibrate altitudes; not read
    NUnit = 42,              // display unit system
    DBG = 43,                // debug mode
    RchGriMin = 44,          // smallest reach-grid cell factor
    DispReach = 45,          // reach display mode
    RchGriMax = 46,          // largest reach-grid cell factor
    ArrHei = 47,             // arrival-label limit, nearest whole metre
    N_ArrHei = 48,           // which arrival labels
    max_pass = 49,           // reach refinement passes
    qgentrn = 50,            // terrain-generation run; not read
    WindSpeed = 51,          // wind speed in km/h times 100
    WindDir = 52,            // wind direction in degrees times 100
    NavAid = 53,             // moving-map mode, always 0
    RcDim1 = 54,             // reach-grid size
    RcDim2 = 55,             // reach-grid size again
    ColRng = 56,             // reach border colour
    AutoCalc = 57,           // re-run the check after the settings program
    SimKeyScan = 58,         // simulator key scan code of the moving-map mode, 0; not read
    WPosX = 59,              // window left edge, -999999 centred
    WPosY = 60,              // window top edge
    KeyPresetView = 61,
    KeyZoomIn = 62,
    KeyZoomOut = 63,
    KeyMap = 64,
    StartTimeWindow = 65,    // the plan has a start time window; not read
    mxeng = 66,              // never set, 0; console trace only
    qmidair = 67,            // the plan starts in the air; not read
    WindUpperSpeed = 68,     // upper wind of the first weather zone, m/s times 360; not read
    cloudpen = 69,           // cloud penetration; not read
    WindDirVariation = 70,   // first weather zone's values, not read: 70 to 78
    WindSpeedVariation = 71,
    WindTurbulence = 72,
    ThermalsTempVariation = 73,
    ThermalsStrength = 74,
    ThermalsStrengthVariation = 75,
    ThermalsInversionHeight = 76,
    ThermalsWidth = 77,
    ThermalsWidthVariation = 78,
    cloudbase = 79,          // never set, 0; console trace only
    KeyNextTP = 80,
    DegOpa = 81,             // profile panel opacity in percent
    VFmax = 90,              // speed of best glide in m/s times 1000
    FplYear = 91,            // the plan's date; not read: 91 to 93
    FplMonth = 92,
    FplDay = 93,
    TxtFontSize = 94,
    StopWait = 95,
    AutoThermMode = 96,
    ColRngInv = 97,          // second reach border colour
    KeyGoToNxTP = 98,
    KeyShoRch = 99,
    KeyFPLView = 100,
    KeyShoGGR = 101,
    KeyHelp = 102,
    KeyShoPrf = 103,
    WaitForFPL = 104,
    IsFwdPort = 105,         // a forwarding port is set
    UseMenu = 106,
    ToolBar = 107,
    IsUDP = 108,             // a UDP port is set
    DrawGrid = 109,          // latitude/longitude grid
    KeyRstTsk = 110,
    ArmStart = 111,
    Cunimb = 112,
    KeyCunimb = 113,
    CunimbFav = 114,
    PlaneScale = 115,        // glider symbol scale times 100
    WindScale = 116,         // wind arrow scale times 100
    PrfPos = 117,            // profile panel position
    ColTsk = 118,            // task line colour
    WidTsk = 119,            // task line width times 100
    ShoPRF = 120,
    PresetView = 121,
    PresetViewRadius = 122,  // centred view size in m, integer part
    CenterTherm = 123,
    qrt_wind = 124,          // not read
    KeyThrCnt = 125,
    ShoRch_0 = 126,          // reach area shown at start
    PDA = 127,               // the plan allows a PDA
    qcnbhidethrm = 128,      // not read
    kbdautorst = 129,        // not read
    CondorV3 = 130,          // the plan is of the simulator's third generation
    ColWnd1 = 131,           // wind arrow outline colour
    ColWnd2 = 132,           // wind arrow fill colour
    qcnbtranslabel = 133,    // not read
    DelDup = 134,            // the airspace reader's duplicate-zone switch
    start_max_speed = 135,
    qshowwallclock = 136,    // not read
    AsHorNear = 137,         // airspace horizontal nearness times 1000; not read
    AsVerNear = 138,         // airspace vertical nearness times 1000; not read
    EPrf_Max = 139,          // how the profile's top is set
    EPrf_Height = 140,
    EPrf_Z0 = 141,           // cloud-base estimate of the profile top
    fcoeff = 142,            // glide-ratio safety factor times 100; not read
    autoupdatewindshading = 144,  // not read
    SimScanNeg = 145,        // negated simulator scan code, 0; not read
    KeyPrevTP = 146,
    KeyTogTE = 147,
    KeyFCoeff_P = 148,
    KeyFCoeff_M = 149,
    cnbmaxpts = 150,         // not read
    Show_WX = 151,           // weather zones shown
    dotsduration = 152,      // not read
    ColWXZ = 153,            // weather-zone colour
};

// Airspace classes with a slot of their own (AS_Sel and the 19 slots after it).
inline constexpr int kClassSlots = 20;
// The last slot the load road lists on the console (from AS_Chk); both fill routines return it.
inline constexpr Slot kLastListedSlot = Slot::DegOpa;

class OptionVector {
public:
    static constexpr std::size_t kSlots = 201;

    int32_t& operator[](Slot s) { return slots_[std::size_t(s)]; }
    int32_t operator[](Slot s) const { return slots_[std::size_t(s)]; }
    // The slot of airspace class k (0 to 19).
    static Slot class_slot(int k) { return Slot(int(Slot::AS_Sel) + k); }

    void fill(int32_t v) { slots_.fill(v); }
    // Every slot by its number, for listings and for the checks of the whole vector.
    const std::array<int32_t, kSlots>& slots() const { return slots_; }

private:
    std::array<int32_t, kSlots> slots_{};
};

}  // namespace mw
