/*
 * Calls the window's setters and reads the shared records they write, checking which arguments
 * change a flag, what is returned and that numbers arrive unaltered.
 */
#include <gtest/gtest.h>

#include "mapwindow/setters.hpp"
#include "shared/airspace_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/shared_state.hpp"

namespace {

class Setters : public ::testing::Test {
protected:
    // The records are global, so without this a flag set by one test would carry over into the
    // next.
    void SetUp() override { reset_shared_state(); }
};

TEST_F(Setters, EscapePathFlagTakesOnlyZeroOrOne) {
    struct Case {
        bool before;
        int arg;
        bool after;
    };
    // Starting 2 from both true and false shows that it leaves the flag alone; the argument comes
    // back even when ignored.
    for (Case c : {Case{false, 1, true}, Case{true, 0, false}, Case{true, 2, true}, Case{false, 2, false},
                   Case{false, -1, false}}) {
        rguard00.qshodeg = c.before;
        EXPECT_EQ(mw::set_show_paths(c.arg), c.arg);
        EXPECT_EQ(rguard00.qshodeg, c.after) << c.before << " " << c.arg;
    }
}

TEST_F(Setters, FlagsCountAnyNonZeroAsTrueAndReturnTheirNewState) {
    EXPECT_EQ(mw::set_drawgrid(5), 1);
    EXPECT_TRUE(rguard00.qdrawgrid);
    EXPECT_EQ(mw::set_drawgrid(0), 0);
    EXPECT_FALSE(rguard00.qdrawgrid);
    EXPECT_EQ(mw::set_as_show(-3), 1);
    EXPECT_TRUE(as0003.qshowas);
    EXPECT_EQ(mw::set_as_show_act(7), 1);
    EXPECT_TRUE(as0003.qshowas_act);
    EXPECT_EQ(mw::set_as_show_act(0), 0);
    EXPECT_FALSE(as0003.qshowas_act);
    // Raised first so that the 0 has something to clear, whatever the reset left.
    as0003.qcheckas = true;
    mw::set_as_chk(0);
    EXPECT_FALSE(as0003.qcheckas);
}

TEST_F(Setters, NumbersAreStoredAsGiven) {
    mw::set_relsha(2);
    mw::set_dismap(1);
    mw::set_window_size(1024, 700);
    // A negative position must stay -5, neither clamped to 0 nor made positive.
    mw::set_win_pos(-5, 40);
    EXPECT_EQ(rguard00.nrelsha, 2);
    EXPECT_EQ(rguard00.displaymap, 1);
    EXPECT_EQ(rguard02.wsize_x, 1024);
    EXPECT_EQ(rguard02.wsize_y, 700);
    EXPECT_EQ(rguard02.wpos_x, -5);
    EXPECT_EQ(rguard02.wpos_y, 40);
}

}  // namespace
