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
#include "mapwindow/toggles.hpp"
#include "mw_test_env.hpp"
#include "shared/airspace_records.hpp"
#include "shared/settings_records.hpp"

namespace {

// Runs the display toggles on a window state and checks what each call leaves behind: the switch,
// the check mark on its menu entry and the value mirrored in the settings records. The set-up
// opens a window and builds the submenu whose marks the toggles change, so a test sets starting
// values, calls a toggle and reads the results back. The airspace toggle has tests of its own
// because its outcome also depends on whether a flight was computed and whether airspace data is
// already loaded.
class Toggles : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window(640, 480);
        // A menu bar with the Display menu's entries, as the window's start builds it.
        w.menus.topmenu0 = kit_.create_menu([](int, int, int) {});
        w.menus.submenu2 = kit_.create_menu([](int, int, int) {});
        // Entries are found by id, so an id that a test passes to check() has to be in this list;
        // the labels are all alike.
        for (int id : {305, 314, 308, 318, 302, 301, 303, 311, 312, 309, 310, 307}) kit_.add_entry(w.menus.submenu2, "entry", id, 0);
        kit_.add_submenu(w.menus.topmenu0, "Display", w.menus.submenu2, 300);
    }
    int check(int id) const { return kit_.get_check(w.menus.submenu2, id); }
};

TEST_F(Toggles, EachFlipsItsSwitchCheckMarkAndMirror) {
    struct Case {
        const char* name;
        void (*toggle)(mw::MapWindow&);
        int* sw;
        int entry;
        int start;
        // The settings value the mirror keeps (none for the task and glide-ratio switches).
        int (*mirror)();
    } cases[] = {
        {"task", &mw::toggle_ShoCIR, &w.switches.ShoCIR, 311, 1, nullptr},
        {"escape tracks", &mw::toggle_ShoDeg, &w.switches.ShoDeg, 305, 1, [] { return int(rguard00.qshodeg); }},
        {"penetrated zones", &mw::toggle_ShoAct, &w.switches.AS_ShoAct, 310, 0, [] { return int(as0003.qshowas_act); }},
        {"grid", &mw::toggle_DrawGrid, &w.switches.DrawGrid, 318, 0, [] { return int(rguard00.qdrawgrid); }},
        {"glide ratio", &mw::toggle_ShoGGR, &w.switches.ShoGGR, 312, 0, nullptr},
    };
    for (const Case& c : cases) {
        *c.sw = c.start;
        // Two rounds bring the switch back to its start: from 1 it must read 0, then 1. The
        // redisplay count is taken anew each round, so one call has to ask for one redraw.
        for (int round = 1; round <= 2; ++round) {
            const int redisplays = kit_.redisplays;
            c.toggle(w);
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

// The flip goes by zero or not zero: 5 becomes 0, not 1 - 5 = -4, and -1 becomes 0, not 2.
TEST_F(Toggles, AnyOtherValueCountsAsOn) {
    w.switches.ShoGGR = 5;
    mw::toggle_ShoGGR(w);
    EXPECT_EQ(w.switches.ShoGGR, 0);
    EXPECT_EQ(check(312), 0);
    w.switches.DrawGrid = -1;
    mw::toggle_DrawGrid(w);
    EXPECT_EQ(w.switches.DrawGrid, 0);
    EXPECT_FALSE(rguard00.qdrawgrid);
}

// With nothing computed the switch goes on while AS_Loaded stays false, and a second call takes it
// off again.
TEST_F(Toggles, AirspaceBeforeAnyCheckIsSwitchedOnWithoutReading) {
    w.run.Computed = 0;
    w.switches.ShoAS = 0;
    mw::toggle_ShoAS(w);
    EXPECT_EQ(w.switches.ShoAS, 1);
    EXPECT_EQ(check(309), 1);
    EXPECT_TRUE(as0003.qshowas);
    EXPECT_FALSE(w.store.AS_Loaded);
    mw::toggle_ShoAS(w);
    EXPECT_EQ(w.switches.ShoAS, 0);
    EXPECT_EQ(check(309), 0);
    EXPECT_FALSE(as0003.qshowas);
}

TEST_F(Toggles, AirspaceAfterACheckWithoutAFileStaysOff) {
    w.run.Computed = 1;
    w.switches.ShoAS = 0;
    w.switches.AS_Chk = 1;
    // Starts true so that the last check can tell a choice left alone from one that was cleared.
    as0003.qcheckas = true;
    kit_.set_check(w.menus.submenu2, 309, true);  // a stale mark must not survive
    mw::toggle_ShoAS(w);
    EXPECT_EQ(w.switches.ShoAS, 0);
    EXPECT_EQ(check(309), 0);
    EXPECT_FALSE(as0003.qshowas);
    EXPECT_TRUE(as0003.qcheckas) << "a failed read leaves the pilot's checking choice as it was";
}

// The loaded flag separates this from the failed read above: with it set, the switch ends at 1.
TEST_F(Toggles, AirspaceAlreadyLoadedIsNotReadAgain) {
    w.run.Computed = 1;
    w.store.AS_Loaded = true;
    w.switches.ShoAS = 0;
    mw::toggle_ShoAS(w);
    EXPECT_EQ(w.switches.ShoAS, 1);
    EXPECT_EQ(check(309), 1);
    EXPECT_TRUE(w.store.AS_Loaded);
}

// Menu handles of 0 mean there is no entry to mark, and the flip must not depend on one.
TEST_F(Toggles, WithoutMenusTheSwitchesStillFlip) {
    w.menus.topmenu0 = w.menus.submenu2 = 0;
    w.switches.ShoCIR = 1;
    mw::toggle_ShoCIR(w);
    EXPECT_EQ(w.switches.ShoCIR, 0);
}

TEST_F(Toggles, WindowPositionComesFromTheWindow) {
    w.layout.ThisWin = kit_.create_window("Rangeguard", 37, 55, 300, 200);
    int x = -1, y = -1;
    mw::get_window_pos(w, x, y);
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 55);
    // No window: the values are left as they were.
    w.layout.ThisWin = 0;
    // 9 differs from the position read before, so an overwritten value would show.
    x = y = 9;
    mw::get_window_pos(w, x, y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 9);
}

}  // namespace
