// The display toggles over the recording kit: switch, check mark of the Display entry, settings
// mirror and redraw; the airspace toggle's read on demand; the window position.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"
#include "shared/airspace_records.hpp"
#include "shared/settings_records.hpp"

namespace {

class Toggles : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window(640, 480);
        mw::submenu2 = kit_.create_menu([](int, int, int) {});
        for (int id : {305, 314, 308, 318, 302, 301, 303, 311, 312, 309, 310, 307}) kit_.add_entry(mw::submenu2, "entry", id, 0);
    }
    void TearDown() override {
        mw::submenu2 = 0;
        mw::AS_Loaded = false;
        WindowTest::TearDown();
    }
    int check(int id) const { return kit_.get_check(mw::submenu2, id); }
};

TEST_F(Toggles, EachFlipsItsSwitchCheckMarkAndMirror) {
    struct Case {
        const char* name;
        void (*toggle)();
        int* sw;
        int entry;
        int start;
        // The settings value the mirror keeps (none for the task and glide-ratio switches).
        int (*mirror)();
    } cases[] = {
        {"task", &mw::toggle_ShoCIR, &mw::ShoCIR, 311, 1, nullptr},
        {"escape tracks", &mw::toggle_ShoDeg, &mw::ShoDeg, 305, 1, [] { return int(rguard00.qshodeg); }},
        {"penetrated zones", &mw::toggle_ShoAct, &mw::AS_ShoAct, 310, 0, [] { return int(as0003.qshowas_act); }},
        {"grid", &mw::toggle_DrawGrid, &mw::DrawGrid, 318, 0, [] { return int(rguard00.qdrawgrid); }},
        {"glide ratio", &mw::toggle_ShoGGR, &mw::ShoGGR, 312, 0, nullptr},
    };
    for (const Case& c : cases) {
        *c.sw = c.start;
        for (int round = 1; round <= 2; ++round) {
            const int redisplays = kit_.redisplays;
            c.toggle();
            const int want = round == 1 ? 1 - c.start : c.start;
            EXPECT_EQ(*c.sw, want) << c.name << " round " << round;
            EXPECT_EQ(check(c.entry), want) << c.name << " round " << round;
            if (c.mirror) {
                EXPECT_EQ(c.mirror(), want) << c.name << " round " << round;
            }
            EXPECT_EQ(kit_.redisplays, redisplays + 1) << c.name;
        }
    }
    // Only the toggled entries changed: the background entries kept their marks.
    EXPECT_EQ(check(314), 0);
    EXPECT_EQ(check(308), 0);
}

TEST_F(Toggles, AnyOtherValueCountsAsOn) {
    mw::ShoGGR = 5;
    mw::toggle_ShoGGR();
    EXPECT_EQ(mw::ShoGGR, 0);
    EXPECT_EQ(check(312), 0);
    mw::DrawGrid = -1;
    mw::toggle_DrawGrid();
    EXPECT_EQ(mw::DrawGrid, 0);
    EXPECT_FALSE(rguard00.qdrawgrid);
}

TEST_F(Toggles, AirspaceBeforeAnyCheckIsSwitchedOnWithoutReading) {
    mw::Computed = 0;
    mw::ShoAS = 0;
    mw::toggle_ShoAS();
    EXPECT_EQ(mw::ShoAS, 1);
    EXPECT_EQ(check(309), 1);
    EXPECT_TRUE(as0003.qshowas);
    EXPECT_FALSE(mw::AS_Loaded);
    mw::toggle_ShoAS();
    EXPECT_EQ(mw::ShoAS, 0);
    EXPECT_EQ(check(309), 0);
    EXPECT_FALSE(as0003.qshowas);
}

TEST_F(Toggles, AirspaceAfterACheckWithoutAFileStaysOff) {
    mw::Computed = 1;
    mw::ShoAS = 0;
    mw::AS_Chk = 1;
    as0003.qcheckas = true;
    kit_.set_check(mw::submenu2, 309, true);  // a stale mark must not survive
    mw::toggle_ShoAS();
    EXPECT_EQ(mw::ShoAS, 0);
    EXPECT_EQ(check(309), 0);
    EXPECT_FALSE(as0003.qshowas);
    EXPECT_FALSE(as0003.qcheckas) << "a failed read turns checking off";
}

TEST_F(Toggles, AirspaceAlreadyLoadedIsNotReadAgain) {
    mw::Computed = 1;
    mw::AS_Loaded = true;
    mw::ShoAS = 0;
    mw::toggle_ShoAS();
    EXPECT_EQ(mw::ShoAS, 1);
    EXPECT_EQ(check(309), 1);
    EXPECT_TRUE(mw::AS_Loaded);
}

TEST_F(Toggles, WithoutMenusTheSwitchesStillFlip) {
    mw::submenu2 = 0;
    mw::ShoCIR = 1;
    mw::toggle_ShoCIR();
    EXPECT_EQ(mw::ShoCIR, 0);
}

TEST_F(Toggles, WindowPositionComesFromTheWindow) {
    mw::ThisWin = kit_.create_window("Rangeguard", 37, 55, 300, 200);
    int x = -1, y = -1;
    mw::get_window_pos(x, y);
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 55);
    // No window: the values are left as they were.
    mw::ThisWin = 0;
    x = y = 9;
    mw::get_window_pos(x, y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 9);
}

}  // namespace
