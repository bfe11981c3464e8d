// The flight's own option slots, taken after each load, reach the map window's switches.
#include <gtest/gtest.h>

#include "app/param_list.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/window_state.hpp"
#include "shared/shared_state.hpp"

namespace {

TEST(WindowOptions, FlightSlotsReachTheWindowSwitches) {
    reset_shared_state();
    mw::reset_window_state();
    OptionVector f{};
    f[mw::Slot::AS_Chk] = 1;      // airspace checked
    f[mw::Slot::ShoAS] = 1;      // airspace shown
    f[mw::Slot::AS_ShoAct] = 1;      // only the zones entered
    f[mw::Slot::WindSpeed] = 2750;   // wind 27.5
    f[mw::Slot::WindDir] = 31000;  // from 310 degrees
    upd_prm_2(f);
    EXPECT_EQ(mw::AS_Chk, 1);
    EXPECT_EQ(mw::ShoAS, 1);
    EXPECT_EQ(mw::AS_ShoAct, 1);
    EXPECT_FLOAT_EQ(mw::WindSpeed, 27.5f);
    EXPECT_FLOAT_EQ(mw::WindDir, 310.0f);
    f[mw::Slot::ShoAS] = 0;
    f[mw::Slot::WindSpeed] = 0;
    upd_prm_2(f);
    EXPECT_EQ(mw::ShoAS, 0);
    EXPECT_FLOAT_EQ(mw::WindSpeed, 0.0f);
    mw::reset_window_state();
}

}  // namespace
