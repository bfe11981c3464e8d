/*
 * Turns the option vector into typed window settings and merges a decoded set into the settings
 * already held. Decoding builds a fresh record on each call, so no state carries over from one to
 * the next. The two merge functions then pick which fields of that record reach the window: one
 * leaves the flight's own values alone, the other writes those and the settings a flight may
 * override.
 */
#include "mapwindow/window_settings.hpp"

#include <algorithm>

#include "foundation/platform/key_names.hpp"
#include "foundation/text.hpp"

namespace mw {

// The cast to unsigned keeps the shifts free of sign extension, and bits above the low 24 are
// ignored. For example 0xFF3300 gives 255/255, 51/255 and 0/255, that is 1, 0.2 and 0.
Rgb colour_of(int32_t c) {
    const uint32_t u = uint32_t(c);
    return {float((u >> 16) & 0xFF) / 255.0f, float((u >> 8) & 0xFF) / 255.0f, float(u & 0xFF) / 255.0f};
}

// Most values pass through unchecked; only those with a fallback, a floor or a derived flag are
// altered. Some lines read fields of w set earlier, so their order matters.
WindowSettings decode(const OptionVector& f) {
    using S = Slot;
    WindowSettings w;
    w.ShoDeg = f[S::ShoDeg];
    w.TEZ = f[S::TEZ];
    w.DisplayMap = f[S::DisplayMap] >= 1 && f[S::DisplayMap] <= 3 ? f[S::DisplayMap] : 3;
    w.LangFR = f[S::LangFR];
    w.SftyG = f[S::SftyG];
    w.SftyH = f[S::SftyH];
    w.GotFile = f[S::GotFile];
    w.ReliefShading = f[S::ReliefShading] >= 0 && f[S::ReliefShading] <= 2 ? f[S::ReliefShading] : 1;
    w.SftyF = f[S::SftyF];
    w.GenMap = f[S::GenMap];
    w.Water = f[S::Water] ? 1 : 0;
    w.AS_Chk = f[S::AS_Chk];
    w.ShoAS = f[S::ShoAS];
    w.AS_ShoAct = f[S::AS_ShoAct];
    // The index into AS_Sel is unchecked, so kClassSlots must not exceed that array's 20 entries.
    for (int k = 0; k < kClassSlots; ++k) w.AS_Sel[std::size_t(k)] = f[OptionVector::class_slot(k)];
    w.WSizeX = f[S::WSizeX];
    w.WSizeY = f[S::WSizeY];
    w.WGR = float(f[S::WGR]);
    w.NUnit = f[S::NUnit];
    w.DBG = f[S::DBG];
    w.RchGriMin = f[S::RchGriMin];
    w.DispReach = f[S::DispReach];
    w.RchGriMax = f[S::RchGriMax];
    w.ArrHei = f[S::ArrHei];
    w.N_ArrHei = f[S::N_ArrHei];
    w.max_pass = f[S::max_pass];
    // Stored in hundredths: 1250 becomes 12.5.
    w.WindSpeed = float(f[S::WindSpeed]) * 0.01f;
    w.WindDir = float(f[S::WindDir]) * 0.01f;
    w.NavAid = f[S::NavAid];
    w.RcDim1 = f[S::RcDim1];
    w.RcDim2 = f[S::RcDim2];
    w.ColRng = colour_of(f[S::ColRng]);
    w.AutoCalc = f[S::AutoCalc];
    w.WPosX = f[S::WPosX];
    w.WPosY = f[S::WPosY];
    w.KeyPresetView = f[S::KeyPresetView];
    w.KeyZoomIn = f[S::KeyZoomIn];
    w.KeyZoomOut = f[S::KeyZoomOut];
    w.KeyMap = f[S::KeyMap];
    w.KeyNextTP = f[S::KeyNextTP];
    // Key code 0 means no key is assigned, which turns this flag on.
    w.UseCndrNxPrTP = f[S::KeyNextTP] == 0 ? 1 : 0;
    w.DegOpa = float(f[S::DegOpa]) * 0.01f;
    w.VFmax = float(f[S::VFmax]) * 0.001f;
    w.TxtFontSize = f[S::TxtFontSize];
    w.StopWait = f[S::StopWait];
    w.AutoThermMode = f[S::AutoThermMode];
    w.ColRngInv = colour_of(f[S::ColRngInv]);
    w.KeyGoToNxTP = f[S::KeyGoToNxTP];
    w.KeyShoRch = f[S::KeyShoRch];
    w.KeyFPLView = f[S::KeyFPLView];
    w.KeyShoGGR = f[S::KeyShoGGR];
    w.KeyHelp = f[S::KeyHelp];
    w.KeyShoPrf = f[S::KeyShoPrf];
    w.WaitForFPL = f[S::WaitForFPL];
    w.IsUDP = f[S::IsUDP];
    // Forwarding counts only when its slot is exactly 1, and then takes the value of IsUDP, so it
    // stays 0 while UDP is off. IsUDP must already be set here.
    w.IsFwdPort = f[S::IsFwdPort] == 1 ? w.IsUDP : 0;
    w.UseMenu = f[S::UseMenu];
    w.ToolBar = f[S::ToolBar];
    // Value 2 selects the floating tool bar and clears ToolBarAct; every other value, 0 included,
    // sets ToolBarAct to 1.
    w.ToolBarFloat = f[S::ToolBar] == 2 ? 1 : 0;
    w.ToolBarAct = f[S::ToolBar] != 2 ? 1 : 0;
    w.DrawGrid = f[S::DrawGrid];
    w.KeyRstTsk = f[S::KeyRstTsk];
    w.ArmStart = f[S::ArmStart];
    // With no arming asked for (0), the start counts as armed from the outset.
    w.StartArmed = f[S::ArmStart] == 0 ? 1 : 0;
    w.Cunimb = f[S::Cunimb];
    w.KeyCunimb = f[S::KeyCunimb];
    w.CunimbFav = f[S::CunimbFav];
    // The floor applies after scaling: 30 gives 0.3 and is raised to 0.5, while 150 gives 1.5 and
    // stays.
    w.PlaneScale = std::max(float(f[S::PlaneScale]) * 0.01f, 0.5f);
    w.WindScale = std::max(float(f[S::WindScale]) * 0.01f, 0.5f);
    w.PrfPos = f[S::PrfPos];
    w.ColTsk = colour_of(f[S::ColTsk]);
    w.WidTsk = float(f[S::WidTsk]) * 0.01f;
    w.ShoPRF = f[S::ShoPRF];
    w.PresetView = f[S::PresetView];
    w.PresetViewRadius = float(f[S::PresetViewRadius]);
    w.CenterTherm = f[S::CenterTherm];
    w.KeyThrCnt = f[S::KeyThrCnt];
    w.ShoRch_0 = f[S::ShoRch_0];
    w.PDA = f[S::PDA];
    w.CondorV3 = f[S::CondorV3];
    w.ColWnd1 = colour_of(f[S::ColWnd1]);
    w.ColWnd2 = colour_of(f[S::ColWnd2]);
    w.DelDup = f[S::DelDup];
    w.start_max_speed = f[S::start_max_speed];
    w.EPrf_Max = f[S::EPrf_Max];
    w.EPrf_Height = f[S::EPrf_Height];
    w.EPrf_Z0 = f[S::EPrf_Z0];
    w.KeyPrevTP = f[S::KeyPrevTP];
    w.KeyTogTE = f[S::KeyTogTE];
    w.KeyFCoeff_P = f[S::KeyFCoeff_P];
    w.KeyFCoeff_M = f[S::KeyFCoeff_M];
    w.Show_WX = f[S::Show_WX];
    w.ColWXZ = colour_of(f[S::ColWXZ]);
    w.mxeng = f[S::mxeng];
    w.cloudbase = f[S::cloudbase];
    // The position here is the index into KeyNames, so reordering entries moves the names. An
    // entry left out would make the rest of the array 0 without a compile error.
    const int keys[kSettingKeys] = {w.KeyPresetView, w.KeyZoomIn,  w.KeyZoomOut, w.KeyMap,      w.KeyNextTP,
                                    w.KeyGoToNxTP,   w.KeyShoRch,  w.KeyFPLView, w.KeyShoGGR,   w.KeyHelp,
                                    w.KeyShoPrf,     w.KeyRstTsk,  w.KeyCunimb,  w.KeyThrCnt,   w.KeyPrevTP,
                                    w.KeyTogTE,      w.KeyFCoeff_P, w.KeyFCoeff_M};
    for (int i = 0; i < kSettingKeys; ++i) {
        std::string name;
        get_key_name(keys[i], name);
        // Trimmed before measuring, so padding does not widen MaxNameWid, which counts bytes and
        // starts from 0 in the new record.
        w.KeyNames[std::size_t(i)] = trimmed(name);
        w.MaxNameWid = std::max(w.MaxNameWid, int(w.KeyNames[std::size_t(i)].size()));
    }
    return w;
}

// Copies everything and then restores the exceptions, so a field added to WindowSettings is taken
// automatically; one that belongs to the flight alone must be restored here too.
void take_settings_part(WindowSettings& to, const WindowSettings& from) {
    // The copy has to be made before the assignment below overwrites the old values.
    const WindowSettings kept = to;
    to = from;
    to.DegOpa = kept.DegOpa;
    to.PDA = kept.PDA;
    to.EPrf_Max = kept.EPrf_Max;
    to.EPrf_Height = kept.EPrf_Height;
    to.EPrf_Z0 = kept.EPrf_Z0;
    to.mxeng = kept.mxeng;
    to.cloudbase = kept.cloudbase;
}

// Works the other way round, field by field: whatever is not listed keeps its value in `to`, and a
// new flight field must be added by hand.
void take_flight_part(WindowSettings& to, const WindowSettings& from) {
    to.AS_Chk = from.AS_Chk;
    to.ShoAS = from.ShoAS;
    to.AS_ShoAct = from.AS_ShoAct;
    to.WindSpeed = from.WindSpeed;
    to.WindDir = from.WindDir;
    to.KeyNextTP = from.KeyNextTP;
    to.KeyPrevTP = from.KeyPrevTP;
    to.CondorV3 = from.CondorV3;
    to.start_max_speed = from.start_max_speed;
    to.Show_WX = from.Show_WX;
    to.ColWXZ = from.ColWXZ;
    // From here on come the seven fields that take_settings_part preserves; the ones above are
    // written by both functions.
    to.DegOpa = from.DegOpa;
    to.PDA = from.PDA;
    to.EPrf_Max = from.EPrf_Max;
    to.EPrf_Height = from.EPrf_Height;
    to.EPrf_Z0 = from.EPrf_Z0;
    to.mxeng = from.mxeng;
    to.cloudbase = from.cloudbase;
}

}  // namespace mw
