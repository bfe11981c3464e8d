// The option vector: what param_list and param_list_2 put in the slots, and what the window side
// takes from them.
#include "app/param_list.hpp"

#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "mapwindow/window_settings.hpp"
#include "foundation/timers.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace {

using S = mw::Slot;

// The tests write straight into global structs, so the state is reset both before and after each
// one and no value reaches the next test. A test sets the globals first, then runs param_list or
// param_list_2, and reads the slots directly or through mw::decode.
class OptionVectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        set_startup_values();
        init_units();
    }
    void TearDown() override { reset_shared_state(); }
    OptionVector full() {
        OptionVector c{};
        // A mark that no expected value equals: a slot the call leaves alone keeps -7, so a 0
        // found later was really written.
        c.fill(-7);
        int32_t last = 0;
        param_list(c, last);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void
        // and this one returns the vector.
        EXPECT_EQ(last, 81);
        return c;
    }
};

TEST_F(OptionVectorTest, EncodingsOfTheSettings) {
    // This fraction and the next are cut, not rounded: 27.8 gives 27 and 10000.9 gives 10000,
    // where rounding would give 28 and 10001.
    loca00.fcalc = 27.8f;
    rguard00.centered_view_size = 10000.9f;
    loca00.sfty_g = 150.5f;    // nearest whole metre, halves away from zero
    loca00.sfty_h = 299.4f;
    // The product is about 25000.5, and the slot must hold 25001, so the scaled value is rounded
    // and not cut.
    loca00.vfmax = 25.0005f;   // times 1000
    rguard00.widtsk = 1.75f;   // times 100
    rguard00.colrng = 0xFF33FF;
    rguard00.gotfile = 1.0f;
    rguard02.iw_g = 12;
    // All twenty classes are cleared first, so the 0 expected for class 4, next to the chosen
    // class 3, does not depend on the startup values. Class 19 is the last index.
    as0001.qseltyp.fill(false);
    as0001.qseltyp(3) = true;
    as0001.qseltyp(19) = true;
    set_wind(36.0f, 270.0f);
    const OptionVector c = full();
    EXPECT_EQ(c[S::WGR], 27);
    EXPECT_EQ(c[S::PresetViewRadius], 10000);
    EXPECT_EQ(c[S::SftyG], 151);
    EXPECT_EQ(c[S::SftyH], 299);
    EXPECT_EQ(c[S::VFmax], 25001);
    EXPECT_EQ(c[S::WidTsk], 175);
    EXPECT_EQ(c[S::ColRng], 0xFF33FF);
    EXPECT_EQ(c[S::GotFile], 1);
    EXPECT_EQ(c[S::Water], 1);  // a water colour is set
    EXPECT_EQ(c[OptionVector::class_slot(3)], 1);
    EXPECT_EQ(c[OptionVector::class_slot(19)], 1);
    EXPECT_EQ(c[OptionVector::class_slot(4)], 0);
    EXPECT_EQ(c[S::WindSpeed], 3600);   // km/h times 100
    EXPECT_EQ(c[S::WindDir], 27000);  // degrees times 100
    // Slots of nothing, and the flight's own slots, are 0 after param_list.
    for (int s : {36, 65, 66, 67, 68, 79, 81, 82, 89, 91, 92, 93, 127, 139, 140, 141, 143, 154, 200}) {
        SCOPED_TRACE(s);
        // Read by plain slot number. Since full() filled the vector with -7, a 0 here proves that
        // param_list cleared the slot.
        EXPECT_EQ(c.slots()[std::size_t(s)], 0);
    }
}

// Settings of distinct values cross the vector into the window's copies: a slot that one side
// writes or reads under another name fails here.
TEST_F(OptionVectorTest, SettingsReachTheWindowsCopies) {
    rguard00_t& r = rguard00;
    r.qshodeg = true;
    r.qtez = true;
    r.displaymap = 2;
    loca00.sfty_g = 111.0f;
    loca00.sfty_h = 222.0f;
    loca00.sfty_f = 333.0f;
    r.nrelsha = 2;
    as0003.qcheckas = true;
    // A flag has only two values, so this one is false between two true ones: exchanging it with
    // either neighbour would show.
    as0003.qshowas = false;
    as0003.qshowas_act = true;
    as0001.qseltyp.fill(true);
    // One cleared class among twenty set ones: if the class slots were shifted by one, the 0 would
    // turn up at 6 or 8 instead of 7.
    as0001.qseltyp(7) = false;
    rguard02.wsize_x = 901;
    rguard02.wsize_y = 702;
    rguard02.wpos_x = 33;
    rguard02.wpos_y = 44;
    loca00.fcalc = 27.8f;
    units.nunit = 2;
    r.min_gri = 3;
    r.ndisreach = 5;
    r.max_gri = 16;
    loca00.arralt = 555.0f;
    loca00.m_arralt = 2;
    r.max_pass = 4;
    set_wind(36.0f, 270.0f);
    r.nrcdim0 = 561;
    r.colrng = 0x102030;
    r.qautocalc = true;
    const int32_t keys[18] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    // Pointers to the settings in the order of keys, which the got array below must follow too. At
    // index 4, for example, keynexttp receives 15 and KeyNextTP must return it. A new key needs
    // the same position in all three lists.
    int32_t* slots[18] = {&r.keyzoompre, &r.keyzoomin, &r.keyzoomout, &r.keymap,    &r.keynexttp, &r.keyvalnexttp,
                          &r.keyshorch,  &r.keyfplview, &r.keyshoggr, &r.keyhelp,   &r.keyshoprf, &r.keyrsttsk,
                          &r.keycunimb,  &r.keythrcnt, &r.keyprevtp,  &r.keytogte,  &r.keyfcoeff_p, &r.keyfcoeff_m};
    for (int i = 0; i < 18; ++i) *slots[i] = keys[i];
    loca00.vfmax = 25.5f;
    r.qdrawgrid = true;
    r.planescale = 1.25f;
    r.windscale = 1.5f;
    r.prfpos = 5;
    r.coltsk = 0x405060;
    r.widtsk = 2.75f;
    r.colwnd1 = 0x708090;
    r.colwnd2 = 0xA0B0C0;
    r.qdisreach_0 = true;
    r.colwxz = 0xD0E0F0;
    // full() reads the globals at the moment of the call, so every assignment has to come before
    // it.
    const mw::WindowSettings w = mw::decode(full());
    EXPECT_EQ(w.ShoDeg, 1);
    EXPECT_EQ(w.TEZ, 1);
    EXPECT_EQ(w.DisplayMap, 2);
    EXPECT_EQ(w.SftyG, 111);
    EXPECT_EQ(w.SftyH, 222);
    EXPECT_EQ(w.SftyF, 333);
    EXPECT_EQ(w.ReliefShading, 2);
    EXPECT_EQ(w.AS_Chk, 1);
    EXPECT_EQ(w.ShoAS, 0);
    EXPECT_EQ(w.AS_ShoAct, 1);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(w.AS_Sel[std::size_t(k)], k == 7 ? 0 : 1) << k;
    EXPECT_EQ(w.WSizeX, 901);
    EXPECT_EQ(w.WSizeY, 702);
    EXPECT_EQ(w.WPosX, 33);
    EXPECT_EQ(w.WPosY, 44);
    EXPECT_FLOAT_EQ(w.WGR, 27.0f);   // the integer part
    EXPECT_EQ(w.NUnit, 2);
    EXPECT_EQ(w.RchGriMin, 3);
    EXPECT_EQ(w.DispReach, 5);
    EXPECT_EQ(w.RchGriMax, 16);
    EXPECT_EQ(w.ArrHei, 555);
    EXPECT_EQ(w.N_ArrHei, 2);
    EXPECT_EQ(w.max_pass, 4);
    EXPECT_FLOAT_EQ(w.WindSpeed, 36.0f);
    EXPECT_FLOAT_EQ(w.WindDir, 270.0f);
    // The single setting nrcdim0 supplies both dimensions.
    EXPECT_EQ(w.RcDim1, 561);
    EXPECT_EQ(w.RcDim2, 561);
    // The expected colour goes through the same mw::colour_of, so this checks which setting
    // arrives, not how the conversion works.
    EXPECT_EQ(w.ColRng, mw::colour_of(0x102030));
    EXPECT_EQ(w.AutoCalc, 1);
    const int got[18] = {w.KeyPresetView, w.KeyZoomIn, w.KeyZoomOut, w.KeyMap,    w.KeyNextTP,  w.KeyGoToNxTP,
                         w.KeyShoRch,     w.KeyFPLView, w.KeyShoGGR, w.KeyHelp,   w.KeyShoPrf,  w.KeyRstTsk,
                         w.KeyCunimb,     w.KeyThrCnt, w.KeyPrevTP,  w.KeyTogTE,  w.KeyFCoeff_P, w.KeyFCoeff_M};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(got[i], keys[i]) << i;
    EXPECT_FLOAT_EQ(w.VFmax, 25.5f);
    EXPECT_EQ(w.DrawGrid, 1);
    EXPECT_FLOAT_EQ(w.PlaneScale, 1.25f);
    EXPECT_FLOAT_EQ(w.WindScale, 1.5f);
    EXPECT_EQ(w.PrfPos, 5);
    EXPECT_EQ(w.ColTsk, mw::colour_of(0x405060));
    EXPECT_FLOAT_EQ(w.WidTsk, 2.75f);
    EXPECT_EQ(w.ColWnd1, mw::colour_of(0x708090));
    EXPECT_EQ(w.ColWnd2, mw::colour_of(0xA0B0C0));
    EXPECT_EQ(w.ShoRch_0, 1);
    EXPECT_EQ(w.ColWXZ, mw::colour_of(0xD0E0F0));
}

TEST_F(OptionVectorTest, FlightSlotsOnly) {
    OptionVector c{};
    // param_list is not run in this test, so whatever differs from -7 afterwards was written by
    // param_list_2.
    c.fill(-7);
    as0003.qcheckas = true;
    rd_fpl_wz1.windspeed(0) = 5.0f;   // m/s
    rd_fpl_wz1.winddir(0) = 250.0f;
    rd_fpl_wz1.windupperspeed(0) = 8.0f;
    // The slot receives a flag, not the number: 3 becomes 1.
    rd_fpl_0.nvcnd() = 3;
    rd_fpl_6.qpda() = true;
    rd_fpl_6.start_max_speed() = 170;
    // A half must end as 1, where cutting the fraction would give 0.
    rd_fpl_6.starttimewindow = 0.5f;
    // One day number goes in, and param_list_2 splits it into the year, month and day slots. It
    // also stores the year in relsh001.annee, a side effect outside the vector.
    rd_fpl_4.jdate = jd(2024, 6, 21);
    // Zero differs from the -7 fill, so the check below shows that param_list_2 writes this key's
    // slot as well.
    rguard00.keyprevtp = 0;
    int32_t last = 0;
    param_list_2(c, last);
    EXPECT_EQ(last, 81);
    EXPECT_EQ(c[S::AS_Chk], 1);
    EXPECT_EQ(c[S::WindSpeed], 1800);  // 5 m/s = 18 km/h, times 100
    EXPECT_EQ(c[S::WindDir], 25000);
    EXPECT_EQ(c[S::WindUpperSpeed], 2880);  // 8 m/s times 360
    EXPECT_EQ(c[S::CondorV3], 1);
    EXPECT_EQ(c[S::PDA], 1);
    EXPECT_EQ(c[S::start_max_speed], 170);
    EXPECT_EQ(c[S::StartTimeWindow], 1);
    EXPECT_EQ(c[S::FplYear], 2024);
    EXPECT_EQ(c[S::FplMonth], 6);
    EXPECT_EQ(c[S::FplDay], 21);
    EXPECT_EQ(relsh001.annee, 2024);
    EXPECT_EQ(c[S::KeyPrevTP], 0);
    // Slots of the settings are not touched.
    for (int s : {0, 4, 37, 39, 56, 90, 122, 200}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(c.slots()[std::size_t(s)], -7);
    }
    // Most slots still hold -7 here, so only fields that param_list_2 has filled are compared. The
    // window side undoes the scaling: 1800 becomes 18.0 km/h and 25000 becomes 250 degrees.
    const mw::WindowSettings w = mw::decode(c);
    EXPECT_FLOAT_EQ(w.WindSpeed, 18.0f);
    EXPECT_FLOAT_EQ(w.WindDir, 250.0f);
    EXPECT_EQ(w.PDA, 1);
    EXPECT_EQ(w.CondorV3, 1);
}

TEST_F(OptionVectorTest, CloudBaseOfTheProfileTop) {
    // With 3 the slot gets a height; the last step sets 1 and expects 0.
    rguard00.eprf_max = 3;
    rd_fpl_1.tpz(0) = 451.0f;
    OptionVector c{};
    int32_t last = 0;
    // No weather zone: half the first turnpoint's altitude, to the nearest metre.
    rd_fpl_wz2.wzcount = 0;
    param_list_2(c, last);
    EXPECT_EQ(c[S::EPrf_Z0], 226);  // 225.5 rounded away from zero
    // Two zones: (temperature - dew) x 125 m, capped by the inversion; the largest counts.
    rd_fpl_wz2.wzcount = 2;
    // The temperature is in kelvin and the dew point in degrees Celsius, so 273.15 has to come off
    // before the subtraction: 20 - 8 = 12.
    rd_fpl_wz1.thermalstemp(0) = 273.15f + 20.0f;
    rd_fpl_wz1.thermalsdew(0) = 8.0f;   // 12 x 125 = 1500, below the inversion
    rd_fpl_wz1.thermalsinversionheight(0) = 2000.0f;
    rd_fpl_wz1.thermalstemp(1) = 273.15f + 25.0f;
    rd_fpl_wz1.thermalsdew(1) = 5.0f;   // 2500, capped at 1800
    rd_fpl_wz1.thermalsinversionheight(1) = 1800.0f;
    param_list_2(c, last);
    // The zones' height is added to the half altitude and does not replace it: the larger of 1500
    // and 1800, plus 226, gives 2026.
    EXPECT_EQ(c[S::EPrf_Z0], 1800 + 226);
    rguard00.eprf_max = 1;
    // The vector still holds 2026 from the previous call and the zones are unchanged, so the 0
    // shows that the slot is overwritten and not just skipped.
    param_list_2(c, last);
    EXPECT_EQ(c[S::EPrf_Z0], 0);
}

}  // namespace
