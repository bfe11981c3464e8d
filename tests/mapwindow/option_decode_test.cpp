// The window's reading of the option vector: the slot numbers are those of the vector's format, and
// every slot the window reads reaches its own copy with its conversion.
#include <gtest/gtest.h>

#include "mapwindow/option_slots.hpp"
#include "mapwindow/window_settings.hpp"

namespace {

using mw::Slot;

// The vector's format: the number of every named slot. A slot renumbered by mistake changes the
// format that both sides share and fails here.
TEST(OptionSlots, NumbersOfTheFormat) {
    // The numbers left out of the table are 17 to 36, 82 to 89, 143 and those from 154 on. A new
    // named slot needs a row here, since a slot missing from the table is not checked by the loop
    // below.
    const std::pair<Slot, int> table[] = {
        {Slot::ShoDeg, 0},        {Slot::TEZ, 1},           {Slot::DisplayMap, 2},     {Slot::LangFR, 3},
        {Slot::SftyG, 4},         {Slot::SftyH, 5},         {Slot::GotFile, 6},        {Slot::ngra, 7},
        {Slot::qautowg, 8},       {Slot::ReliefShading, 9}, {Slot::SftyF, 10},         {Slot::GenMap, 11},
        {Slot::Water, 12},        {Slot::AS_Chk, 13},       {Slot::ShoAS, 14},         {Slot::AS_ShoAct, 15},
        {Slot::AS_Sel, 16},       {Slot::WSizeX, 37},       {Slot::WSizeY, 38},        {Slot::WGR, 39},
        {Slot::qdir_fin, 40},     {Slot::qrecal, 41},       {Slot::NUnit, 42},         {Slot::DBG, 43},
        {Slot::RchGriMin, 44},    {Slot::DispReach, 45},    {Slot::RchGriMax, 46},     {Slot::ArrHei, 47},
        {Slot::N_ArrHei, 48},     {Slot::max_pass, 49},     {Slot::qgentrn, 50},       {Slot::WindSpeed, 51},
        {Slot::WindDir, 52},      {Slot::NavAid, 53},       {Slot::RcDim1, 54},        {Slot::RcDim2, 55},
        {Slot::ColRng, 56},       {Slot::AutoCalc, 57},     {Slot::SimKeyScan, 58},    {Slot::WPosX, 59},
        {Slot::WPosY, 60},        {Slot::KeyPresetView, 61}, {Slot::KeyZoomIn, 62},    {Slot::KeyZoomOut, 63},
        {Slot::KeyMap, 64},       {Slot::StartTimeWindow, 65}, {Slot::mxeng, 66},      {Slot::qmidair, 67},
        {Slot::WindUpperSpeed, 68}, {Slot::cloudpen, 69},   {Slot::WindDirVariation, 70},
        {Slot::WindSpeedVariation, 71}, {Slot::WindTurbulence, 72}, {Slot::ThermalsTempVariation, 73},
        {Slot::ThermalsStrength, 74}, {Slot::ThermalsStrengthVariation, 75}, {Slot::ThermalsInversionHeight, 76},
        {Slot::ThermalsWidth, 77}, {Slot::ThermalsWidthVariation, 78}, {Slot::cloudbase, 79},
        {Slot::KeyNextTP, 80},    {Slot::DegOpa, 81},       {Slot::VFmax, 90},         {Slot::FplYear, 91},
        {Slot::FplMonth, 92},     {Slot::FplDay, 93},       {Slot::TxtFontSize, 94},   {Slot::StopWait, 95},
        {Slot::AutoThermMode, 96}, {Slot::ColRngInv, 97},   {Slot::KeyGoToNxTP, 98},   {Slot::KeyShoRch, 99},
        {Slot::KeyFPLView, 100},  {Slot::KeyShoGGR, 101},   {Slot::KeyHelp, 102},      {Slot::KeyShoPrf, 103},
        {Slot::WaitForFPL, 104},  {Slot::IsFwdPort, 105},   {Slot::UseMenu, 106},      {Slot::ToolBar, 107},
        {Slot::IsUDP, 108},       {Slot::DrawGrid, 109},    {Slot::KeyRstTsk, 110},    {Slot::ArmStart, 111},
        {Slot::Cunimb, 112},      {Slot::KeyCunimb, 113},   {Slot::CunimbFav, 114},    {Slot::PlaneScale, 115},
        {Slot::WindScale, 116},   {Slot::PrfPos, 117},      {Slot::ColTsk, 118},       {Slot::WidTsk, 119},
        {Slot::ShoPRF, 120},      {Slot::PresetView, 121},  {Slot::PresetViewRadius, 122}, {Slot::CenterTherm, 123},
        {Slot::qrt_wind, 124},    {Slot::KeyThrCnt, 125},   {Slot::ShoRch_0, 126},     {Slot::PDA, 127},
        {Slot::qcnbhidethrm, 128}, {Slot::kbdautorst, 129}, {Slot::CondorV3, 130},     {Slot::ColWnd1, 131},
        {Slot::ColWnd2, 132},     {Slot::qcnbtranslabel, 133}, {Slot::DelDup, 134},    {Slot::start_max_speed, 135},
        {Slot::qshowwallclock, 136}, {Slot::AsHorNear, 137}, {Slot::AsVerNear, 138},   {Slot::EPrf_Max, 139},
        {Slot::EPrf_Height, 140}, {Slot::EPrf_Z0, 141},     {Slot::fcoeff, 142},       {Slot::autoupdatewindshading, 144},
        {Slot::SimScanNeg, 145},  {Slot::KeyPrevTP, 146},   {Slot::KeyTogTE, 147},     {Slot::KeyFCoeff_P, 148},
        {Slot::KeyFCoeff_M, 149}, {Slot::cnbmaxpts, 150},   {Slot::Show_WX, 151},      {Slot::dotsduration, 152},
        {Slot::ColWXZ, 153},
    };
    // EXPECT rather than ASSERT lets the loop run on, so one run reports every renumbered slot.
    // The expected number printed with a failure identifies the row.
    for (const auto& [slot, number] : table) EXPECT_EQ(int(slot), number);
    // Index 19 gives AS_Sel's 16 plus 19, which is 35, so the run that starts at AS_Sel ends below
    // WSizeX at 37.
    EXPECT_EQ(int(mw::OptionVector::class_slot(19)), 35);
    // 81 is DegOpa, the last number before the gap that runs up to VFmax at 90.
    EXPECT_EQ(int(mw::kLastListedSlot), 81);
    // Valid indices are 0 to 200, which leaves room above the highest number in the table, 153.
    // The loop in numbered() relies on this bound.
    EXPECT_EQ(mw::OptionVector::kSlots, 201u);
}

// Every slot holds a value of its own (1000 + its number): each copy the window reads shows which
// slot it came from.
mw::OptionVector numbered() {
    mw::OptionVector f;
    // The cast from int also fills the numbers without a name, such as 82 to 89. A copy read from
    // one of them would show 1082 to 1089 instead of a 0 that could pass for a default.
    for (int i = 0; i < int(mw::OptionVector::kSlots); ++i) f[Slot(i)] = 1000 + i;
    return f;
}

// One decode of the numbered vector is checked in groups: plain integers against the raw value,
// reals against the scaled one, colours after unpacking, and last the values that decode limits to
// a small range.
TEST(Decode, EveryCopyComesFromItsSlot) {
    const mw::WindowSettings w = mw::decode(numbered());
    // The raw value stored in a slot, for example 1004 for SftyG. It has to use the same offset as
    // numbered().
    auto v = [](Slot s) { return 1000 + int(s); };
    // Only slots whose value reaches the settings unchanged belong here. One that is scaled,
    // unpacked or limited goes into a group further down.
    const std::pair<int, Slot> ints[] = {
        {w.ShoDeg, Slot::ShoDeg},           {w.TEZ, Slot::TEZ},                 {w.LangFR, Slot::LangFR},
        {w.SftyG, Slot::SftyG},             {w.SftyH, Slot::SftyH},             {w.GotFile, Slot::GotFile},
        {w.SftyF, Slot::SftyF},             {w.GenMap, Slot::GenMap},           {w.AS_Chk, Slot::AS_Chk},
        {w.ShoAS, Slot::ShoAS},             {w.AS_ShoAct, Slot::AS_ShoAct},     {w.WSizeX, Slot::WSizeX},
        {w.WSizeY, Slot::WSizeY},           {w.NUnit, Slot::NUnit},             {w.DBG, Slot::DBG},
        {w.RchGriMin, Slot::RchGriMin},     {w.DispReach, Slot::DispReach},     {w.RchGriMax, Slot::RchGriMax},
        {w.ArrHei, Slot::ArrHei},           {w.N_ArrHei, Slot::N_ArrHei},       {w.max_pass, Slot::max_pass},
        {w.NavAid, Slot::NavAid},           {w.RcDim1, Slot::RcDim1},           {w.RcDim2, Slot::RcDim2},
        {w.AutoCalc, Slot::AutoCalc},       {w.WPosX, Slot::WPosX},             {w.WPosY, Slot::WPosY},
        {w.KeyPresetView, Slot::KeyPresetView}, {w.KeyZoomIn, Slot::KeyZoomIn}, {w.KeyZoomOut, Slot::KeyZoomOut},
        {w.KeyMap, Slot::KeyMap},           {w.KeyNextTP, Slot::KeyNextTP},     {w.KeyGoToNxTP, Slot::KeyGoToNxTP},
        {w.KeyShoRch, Slot::KeyShoRch},     {w.KeyFPLView, Slot::KeyFPLView},   {w.KeyShoGGR, Slot::KeyShoGGR},
        {w.KeyHelp, Slot::KeyHelp},         {w.KeyShoPrf, Slot::KeyShoPrf},     {w.KeyRstTsk, Slot::KeyRstTsk},
        {w.KeyCunimb, Slot::KeyCunimb},     {w.KeyThrCnt, Slot::KeyThrCnt},     {w.KeyPrevTP, Slot::KeyPrevTP},
        {w.KeyTogTE, Slot::KeyTogTE},       {w.KeyFCoeff_P, Slot::KeyFCoeff_P}, {w.KeyFCoeff_M, Slot::KeyFCoeff_M},
        {w.TxtFontSize, Slot::TxtFontSize}, {w.StopWait, Slot::StopWait},       {w.AutoThermMode, Slot::AutoThermMode},
        {w.WaitForFPL, Slot::WaitForFPL},   {w.IsUDP, Slot::IsUDP},             {w.UseMenu, Slot::UseMenu},
        {w.ToolBar, Slot::ToolBar},         {w.DrawGrid, Slot::DrawGrid},       {w.ArmStart, Slot::ArmStart},
        {w.Cunimb, Slot::Cunimb},           {w.CunimbFav, Slot::CunimbFav},     {w.PrfPos, Slot::PrfPos},
        {w.ShoPRF, Slot::ShoPRF},           {w.PresetView, Slot::PresetView},   {w.CenterTherm, Slot::CenterTherm},
        {w.ShoRch_0, Slot::ShoRch_0},       {w.PDA, Slot::PDA},                 {w.CondorV3, Slot::CondorV3},
        {w.DelDup, Slot::DelDup},           {w.start_max_speed, Slot::start_max_speed},
        {w.EPrf_Max, Slot::EPrf_Max},       {w.EPrf_Height, Slot::EPrf_Height}, {w.EPrf_Z0, Slot::EPrf_Z0},
        {w.Show_WX, Slot::Show_WX},         {w.mxeng, Slot::mxeng},             {w.cloudbase, Slot::cloudbase},
    };
    // A wrong value names its source: 1005 where 1004 is expected means that slot 5 was read for
    // slot 4.
    for (const auto& [value, slot] : ints) EXPECT_EQ(value, v(slot)) << "slot " << int(slot);
    // Element k comes from slot 16 + k, hence 1016 + k: element 0 holds 1016 and element 19, from
    // slot 35, holds 1035.
    for (int k = 0; k < mw::kClassSlots; ++k) EXPECT_EQ(w.AS_Sel[std::size_t(k)], 1016 + k);
    // The factors are part of the format: WindSpeed's 1051 hundredths become 10.51 and VFmax's
    // 1090 thousandths become 1.09, while WGR and PresetViewRadius are only turned into floats.
    const std::pair<float, float> reals[] = {
        {w.WGR, float(v(Slot::WGR))},
        {w.WindSpeed, 0.01f * float(v(Slot::WindSpeed))},
        {w.WindDir, 0.01f * float(v(Slot::WindDir))},
        {w.DegOpa, 0.01f * float(v(Slot::DegOpa))},
        {w.VFmax, 0.001f * float(v(Slot::VFmax))},
        {w.PlaneScale, 0.01f * float(v(Slot::PlaneScale))},
        {w.WindScale, 0.01f * float(v(Slot::WindScale))},
        {w.WidTsk, 0.01f * float(v(Slot::WidTsk))},
        {w.PresetViewRadius, float(v(Slot::PresetViewRadius))},
    };
    // The comparison allows a few units in the last place, so decode may round differently from
    // the products written above.
    for (const auto& [got, want] : reals) EXPECT_FLOAT_EQ(got, want);
    // Colours: 1000 + n is 0x0003xx, so blue carries the slot.
    const std::pair<mw::Rgb, Slot> colours[] = {{w.ColRng, Slot::ColRng},   {w.ColRngInv, Slot::ColRngInv},
                                                {w.ColTsk, Slot::ColTsk},   {w.ColWnd1, Slot::ColWnd1},
                                                {w.ColWnd2, Slot::ColWnd2}, {w.ColWXZ, Slot::ColWXZ}};
    // The expected side goes through colour_of as well, so this shows which slot was read. How a
    // number splits into its three parts is checked in ConversionsOfTheSettings.
    for (const auto& [c, slot] : colours) EXPECT_EQ(c, mw::colour_of(v(slot))) << "slot " << int(slot);
    // Out of their ranges, the panels and the background fall back to both panels and relief.
    EXPECT_EQ(w.DisplayMap, 3);
    // The raw value was 1009. The next test shows that 0 is kept, so the 1 here is the fallback
    // and not a fixed result.
    EXPECT_EQ(w.ReliefShading, 1);
    // Water's raw 1012 also ends as 1, which is why it is missing from the plain integers above.
    EXPECT_EQ(w.Water, 1);
}

// Here the vector holds small, realistic values, so the conversions show their ordinary results
// beside the fallbacks that the numbered vector brings out.
TEST(Decode, ConversionsOfTheSettings) {
    mw::OptionVector f;
    // A value within the range is kept as it is, where 1002 above turned into 3.
    f[Slot::DisplayMap] = 2;
    f[Slot::ReliefShading] = 0;
    // The bytes are 255, 51 and 255; divided by 255 they give the 1.0, 0.2 and 1.0 expected below.
    f[Slot::ColRng] = 0xFF33FF;
    f[Slot::PlaneScale] = 0;      // the start-up value shows as 0.5
    f[Slot::WindScale] = 75;
    f[Slot::KeyNextTP] = 0;       // no key for the next turnpoint: the simulator's
    f[Slot::KeyMap] = 56;         // the character "8"
    // The value 2 is split over two settings: ToolBarFloat becomes 1 and ToolBarAct stays 0.
    f[Slot::ToolBar] = 2;
    // The sense turns round here: 0 in this slot comes out as StartArmed 1.
    f[Slot::ArmStart] = 0;
    f[Slot::IsFwdPort] = 1;
    f[Slot::IsUDP] = 1;
    const mw::WindowSettings w = mw::decode(f);
    EXPECT_EQ(w.DisplayMap, 2);
    EXPECT_EQ(w.ReliefShading, 0);
    EXPECT_FLOAT_EQ(w.ColRng[0], 1.0f);
    EXPECT_FLOAT_EQ(w.ColRng[1], 0.2f);
    EXPECT_FLOAT_EQ(w.ColRng[2], 1.0f);
    EXPECT_FLOAT_EQ(w.PlaneScale, 0.5f);
    EXPECT_FLOAT_EQ(w.WindScale, 0.75f);
    EXPECT_EQ(w.UseCndrNxPrTP, 1);
    // KeyMap is slot 64, three after KeyPresetView at 61, and its name stands at index 3.
    EXPECT_EQ(w.KeyNames[3], "8");
    // Only a lower bound, so that the test does not depend on the names given to the keys left
    // unset.
    EXPECT_GE(w.MaxNameWid, 1);
    EXPECT_EQ(w.ToolBarFloat, 1);
    EXPECT_EQ(w.ToolBarAct, 0);
    EXPECT_EQ(w.StartArmed, 1);
    EXPECT_EQ(w.IsFwdPort, 1);
    // Nothing else in the vector changes, so the flag's move from 1 to 0 in the second decode is
    // due to this key alone.
    f[Slot::KeyNextTP] = 65;
    EXPECT_EQ(mw::decode(f).UseCndrNxPrTP, 0);
}

// A settings take leaves the flight's own values as the last flight brought them; the flight's
// take changes only its part.
TEST(Decode, SettingsTakeKeepsTheFlightsValues) {
    // The order matters: the flight's take comes first and fills its values, then the settings'
    // take runs over the same object and must leave them alone.
    mw::OptionVector flight;
    flight[Slot::EPrf_Max] = 2;
    flight[Slot::EPrf_Height] = 800;
    flight[Slot::DegOpa] = 60;
    flight[Slot::ShoAS] = 1;
    flight[Slot::SftyG] = 999;   // not a flight slot: not taken from the flight's vector
    mw::WindowSettings w;
    // The whole vector is decoded, SftyG's 999 included; it is the take that picks the flight's
    // part out of the result.
    mw::take_flight_part(w, mw::decode(flight));
    EXPECT_EQ(w.EPrf_Max, 2);
    EXPECT_EQ(w.ShoAS, 1);
    // Still the value of a fresh WindowSettings, which shows that 999 was not copied.
    EXPECT_EQ(w.SftyG, 0);
    mw::OptionVector settings;   // param_list leaves the flight's slots at 0
    settings[Slot::SftyG] = 150;
    // This decoded vector carries 0 for EPrf_Max and EPrf_Height, so copying the whole result
    // would wipe the 2 and the 800 checked below.
    mw::take_settings_part(w, mw::decode(settings));
    EXPECT_EQ(w.SftyG, 150);
    EXPECT_EQ(w.EPrf_Max, 2);
    EXPECT_EQ(w.EPrf_Height, 800);
    // The flight's 60 hundredths, still there after the second take.
    EXPECT_FLOAT_EQ(w.DegOpa, 0.6f);
    // ShoAS belongs to both parts, so the later take wins: the flight's 1 gives way to the 0 of
    // the settings vector.
    EXPECT_EQ(w.ShoAS, 0);   // the airspace switch is a setting too
}

}  // namespace
