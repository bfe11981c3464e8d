// The option vector: what param_list and param_list_2 put in the slots, and what the window side
// takes from them.
#include "app/param_list.hpp"

#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "foundation/timers.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace {

class OptionVectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        set_startup_values();
        init_units();
        window_options() = WindowOptions{};
    }
    void TearDown() override { reset_shared_state(); }
    OptionVector full() {
        OptionVector c{};
        c.fill(-7);
        int32_t last = 0;
        param_list(c, last);
        EXPECT_EQ(last, 81);
        return c;
    }
};

TEST_F(OptionVectorTest, EncodingsOfTheSettings) {
    loca00.fcalc = 27.8f;
    rguard00.centered_view_size = 10000.9f;
    loca00.sfty_g = 150.5f;    // nearest whole metre, halves away from zero
    loca00.sfty_h = 299.4f;
    loca00.vfmax = 25.0005f;   // times 1000
    rguard00.widtsk = 1.75f;   // times 100
    rguard00.colrng = 0xFF33FF;
    rguard00.gotfile = 1.0f;
    rguard02.iw_g = 12;
    as0001.qseltyp.fill(false);
    as0001.qseltyp(3) = true;
    as0001.qseltyp(19) = true;
    set_wind(36.0f, 270.0f);
    const OptionVector c = full();
    EXPECT_EQ(c[39], 27);
    EXPECT_EQ(c[122], 10000);
    EXPECT_EQ(c[4], 151);
    EXPECT_EQ(c[5], 299);
    EXPECT_EQ(c[90], 25001);
    EXPECT_EQ(c[119], 175);
    EXPECT_EQ(c[56], 0xFF33FF);
    EXPECT_EQ(c[6], 1);
    EXPECT_EQ(c[12], 1);  // a water colour is set
    EXPECT_EQ(c[16 + 3], 1);
    EXPECT_EQ(c[16 + 19], 1);
    EXPECT_EQ(c[16 + 4], 0);
    EXPECT_EQ(c[51], 3600);   // km/h times 100
    EXPECT_EQ(c[52], 27000);  // degrees times 100
    // Slots of nothing, and the flight's own slots, are 0 after param_list.
    for (int s : {36, 65, 66, 67, 68, 79, 81, 82, 89, 91, 92, 93, 127, 139, 140, 141, 143, 154, 200}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(c[std::size_t(s)], 0);
    }
}

TEST_F(OptionVectorTest, WindowSideOfTheSettings) {
    loca00.fcalc = 27.8f;
    rguard00.centered_view_size = 10000.9f;
    rguard00.colrng = 0xFF33FF;
    rguard00.planescale = 0.0f;
    rguard00.windscale = 0.75f;
    rguard00.keynexttp = 0;
    rguard00.keymap = 56;  // the character "8"
    rguard00.toolbar = 2;
    upd_prm(full());
    const WindowOptions& w = window_options();
    EXPECT_FLOAT_EQ(w.WGR, 27.0f);
    EXPECT_FLOAT_EQ(w.PresetViewRadius, 10000.0f);
    EXPECT_FLOAT_EQ(w.ColRng[0], 1.0f);
    EXPECT_FLOAT_EQ(w.ColRng[1], 0.2f);  // 0x33 / 255
    EXPECT_FLOAT_EQ(w.ColRng[2], 1.0f);
    EXPECT_FLOAT_EQ(w.PlaneScale, 0.5f);  // raised to 0.5
    EXPECT_FLOAT_EQ(w.WindScale, 0.75f);
    EXPECT_EQ(w.UseCndrNxPrTP, 1);         // no key for the next turnpoint
    EXPECT_EQ(w.ToolBarFloat, 1);
    EXPECT_EQ(w.ToolBarAct, 0);
    EXPECT_EQ(w.KeyNames[3], "8");
    EXPECT_GE(w.MaxNameWid, 1);
}

TEST_F(OptionVectorTest, FlightSlotsOnly) {
    OptionVector c{};
    c.fill(-7);
    as0003.qcheckas = true;
    rd_fpl_wz1.windspeed(0) = 5.0f;   // m/s
    rd_fpl_wz1.winddir(0) = 250.0f;
    rd_fpl_wz1.windupperspeed(0) = 8.0f;
    rd_fpl_0.nvcnd() = 3;
    rd_fpl_6.qpda() = true;
    rd_fpl_6.start_max_speed() = 170;
    rd_fpl_6.starttimewindow = 0.5f;
    rd_fpl_4.jdate = jd(2024, 6, 21);
    rguard00.keyprevtp = 0;
    int32_t last = 0;
    param_list_2(c, last);
    EXPECT_EQ(last, 81);
    EXPECT_EQ(c[13], 1);
    EXPECT_EQ(c[51], 1800);  // 5 m/s = 18 km/h, times 100
    EXPECT_EQ(c[52], 25000);
    EXPECT_EQ(c[68], 2880);  // 8 m/s times 360
    EXPECT_EQ(c[130], 1);
    EXPECT_EQ(c[127], 1);
    EXPECT_EQ(c[135], 170);
    EXPECT_EQ(c[65], 1);
    EXPECT_EQ(c[91], 2024);
    EXPECT_EQ(c[92], 6);
    EXPECT_EQ(c[93], 21);
    EXPECT_EQ(relsh001.annee, 2024);
    EXPECT_EQ(c[146], 0);
    // Slots of the settings are not touched.
    for (int s : {0, 4, 37, 39, 56, 90, 122, 200}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(c[std::size_t(s)], -7);
    }
    upd_prm_2(c);
    const WindowOptions& w = window_options();
    EXPECT_FLOAT_EQ(w.WindSpeed, 18.0f);
    EXPECT_FLOAT_EQ(w.WindDir, 250.0f);
    EXPECT_EQ(w.PDA, 1);
    EXPECT_EQ(w.CondorV3, 1);
    EXPECT_EQ(w.AirspaceMenuChecked, w.ShoAS);
    EXPECT_EQ(w.RedrawRequests, 1);
}

TEST_F(OptionVectorTest, CloudBaseOfTheProfileTop) {
    rguard00.eprf_max = 3;
    rd_fpl_1.tpz(0) = 451.0f;
    OptionVector c{};
    int32_t last = 0;
    // No weather zone: half the first turnpoint's altitude, to the nearest metre.
    rd_fpl_wz2.wzcount = 0;
    param_list_2(c, last);
    EXPECT_EQ(c[141], 226);  // 225.5 rounded away from zero
    // Two zones: (temperature - dew) x 125 m, capped by the inversion; the largest counts.
    rd_fpl_wz2.wzcount = 2;
    rd_fpl_wz1.thermalstemp(0) = 273.15f + 20.0f;
    rd_fpl_wz1.thermalsdew(0) = 8.0f;   // 12 x 125 = 1500, below the inversion
    rd_fpl_wz1.thermalsinversionheight(0) = 2000.0f;
    rd_fpl_wz1.thermalstemp(1) = 273.15f + 25.0f;
    rd_fpl_wz1.thermalsdew(1) = 5.0f;   // 2500, capped at 1800
    rd_fpl_wz1.thermalsinversionheight(1) = 1800.0f;
    param_list_2(c, last);
    EXPECT_EQ(c[141], 1800 + 226);
    rguard00.eprf_max = 1;
    param_list_2(c, last);
    EXPECT_EQ(c[141], 0);
}

}  // namespace
