// Keys and mouse of the map window over the recording kit: a straight flight framed in a 1000 x 800
// window, events delivered to the callbacks as the kit delivers them, and the window's selections,
// view values and route checked after each.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airspace/airspace_store.hpp"
#include "tools/generators/airspace_frame.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/platform/dialogs.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/toggles.hpp"
#include "mapwindow/reach_area.hpp"
#include "mw_test_env.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace {

using mw_test::kDt;
using mw_test::kDx;
using mw_test::kFixes;
using mw_test::kT0;
using mw_test::kX0;
using mw_test::kY0;

class Input : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window(1000, 800);
        mw_test::take_straight_flight(w);
        ASSERT_EQ(w.run.Initialized, 1);
        ASSERT_GT(w.view.resol, 0.0f);
        win = w.layout.ThisWin;
    }
    void TearDown() override {
        w.menus.popmenu0 = 0;
        w.input.ndeg_sel = 0;
        w.input.SelApt = -1;
        w.run.PrmChng = 0;
        w.profile.np_deg = w.profile.np_gnd = 0;
        w.profile.na_deg = -1;
        w.input.xbaro = 0;
        w.input.XPla = w.input.YPla = w.input.ZPla = w.input.TPla = w.input.VPla_mps = 0;
        WindowTest::TearDown();
    }
    // Window pixels of a map point, and back.
    int px(float x) const { return int(std::lround((x - w.view.xwMmin) / w.view.resol)); }
    int py(float y) const { return w.layout.windowInfo.height - int(std::lround((y - w.view.ywMmin) / w.view.resol)); }
    float mx(int x) const { return w.view.xwMmin + float(x) * w.view.resol; }
    float my(int y) const { return w.view.ywMmin + float(w.layout.windowInfo.height - y) * w.view.resol; }

    void key(unsigned char c) {
        mw::keyboard(w, win, c, 1, 0, 0);
        mw::keyboard(w, win, c, 2, 0, 0);
    }
    void syskey(int code) {
        mw::syskeyboard(w, win, code, 1, 0, 0);
        mw::syskeyboard(w, win, code, 2, 0, 0);
    }
    void hold(int code, bool down) { mw::syskeyboard(w, win, code, down ? 1 : 2, 0, 0); }
    void click(int button, int x, int y) {
        mw::mouseclick(w, win, 0, button, x, y);
        mw::mouseclick(w, win, 1, button, x, y);
    }
    void wheel(int step) {
        kit_.note_wheel(step);
        mw::mouseclick(w, win, 2, 0, 0, 0);
    }
    // The cursor over fix i, dy pixels above the track.
    void hover_fix(int i, int dy = 0) { mw::mousemove(w, win, px(kX0 + kDx * float(i)), py(kY0) - dy); }
    void add_field(float x, float y, int cls, int sel = 1) {
        const int i = w.store.nb_apt++;
        w.store.apt_pp[std::size_t(i)] = {x, y, 500};
        w.store.apt_di[std::size_t(i)] = cls;
        w.store.apt_sel[std::size_t(i)] = sel;
    }
    int win = 0;
};

TEST(DistSegment, DistanceToTheLineOrToTheFirstPointWhenTheyCoincide) {
    struct Case {
        float x0, y0, x1, y1, x2, y2, d;
    } cases[] = {
        {0, 5, -10, 0, 10, 0, 5},          // above a level segment
        {30, -4, -10, 0, 10, 0, 4},        // beyond its end: still the line's distance
        {3, 4, 0, 0, 0, 0, 5},             // coincident points: distance to the point
        {1, 1, 1, 1, 1, 1, 0},             // on the coincident point
        {0, 0, 0, 10, 10, 0, 7.0710678f},  // a slanting line
    };
    for (const Case& c : cases)
        EXPECT_NEAR(mw::dist_segment(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2), c.d, 1e-4f) << c.x0 << " " << c.y0;
}

TEST_F(Input, WheelMiddleDragAndCtrlZoomKeys) {
    wheel(+1);
    EXPECT_NEAR(w.view.zoomf, 1.1111111f, 1e-6f);
    wheel(-1);
    EXPECT_NEAR(w.view.zoomf, 1.0f, 1e-6f);
    const float resol1 = w.view.resol;
    // A 100-pixel drag upwards with the middle button: the first event only records.
    mw::mousedrag(w, win, 1, 500, 500);
    EXPECT_FLOAT_EQ(w.view.zoomf, 1.0f);
    mw::mousedrag(w, win, 1, 500, 400);
    EXPECT_NEAR(w.view.zoomf, 1.9937f, 1e-3f);
    EXPECT_NEAR(w.view.resol, resol1 / w.view.zoomf, resol1 * 1e-4f);
    EXPECT_EQ(kit_.count("set_cursor " + std::to_string(int(kit::Cursor::UpDown))), 1);
    // The release ends the drag: the next drag starts afresh wherever it is pressed.
    mw::mouseclick(w, win, 1, 1, 500, 400);
    const float z = w.view.zoomf;
    mw::mousedrag(w, win, 1, 500, 100);
    EXPECT_FLOAT_EQ(w.view.zoomf, z);
    mw::mouseclick(w, win, 1, 1, 500, 100);

    // Zoom keys act only with Ctrl held.
    w.view.zoomf = 1.0f;
    syskey(kit::KpAdd);
    EXPECT_FLOAT_EQ(w.view.zoomf, 1.0f);
    hold(kit::Ctrl, true);
    EXPECT_EQ(w.input.ControlKeyDown, 1);
    syskey(kit::KpAdd);
    EXPECT_NEAR(w.view.zoomf, 1.1111111f, 1e-6f);
    syskey(kit::KpSub);
    EXPECT_NEAR(w.view.zoomf, 1.0f, 1e-6f);
    syskey(kit::KpSub);
    EXPECT_NEAR(w.view.zoomf, 0.9f, 1e-6f);
    syskey(kit::KpMul);
    EXPECT_FLOAT_EQ(w.view.zoomf, 1.0f);
    w.view.zoomf = 3.0f;
    w.view.xoffset = 500;
    w.view.yoffset = -200;
    syskey(kit::Home);
    EXPECT_FLOAT_EQ(w.view.zoomf, 1.0f);
    EXPECT_FLOAT_EQ(w.view.xoffset, 0.0f);
    EXPECT_FLOAT_EQ(w.view.yoffset, 0.0f);
    w.view.zoomf = 2.0f;
    key('0');
    EXPECT_FLOAT_EQ(w.view.zoomf, 1.0f);
    hold(kit::Ctrl, false);
    EXPECT_EQ(w.input.ControlKeyDown, 0);
    w.view.zoomf = 2.0f;
    key('0');
    EXPECT_FLOAT_EQ(w.view.zoomf, 2.0f);

    // With the barogram alone nothing acts, Ctrl is not even tracked.
    w.layout.DisplayMap = 1;
    hold(kit::Ctrl, true);
    EXPECT_EQ(w.input.ControlKeyDown, 0);
    wheel(+1);
    EXPECT_FLOAT_EQ(w.view.zoomf, 2.0f);
}

TEST_F(Input, LeftDragPansAndIsNoFieldClick) {
    const int x0 = 500, y0 = 500;
    add_field(mx(x0), my(y0), 1);
    const float xw = w.view.xwMmin, yw = w.view.ywMmin, r = w.view.resol;
    mw::mouseclick(w, win, 0, 0, x0, y0);
    mw::mousedrag(w, win, 0, x0, y0);
    mw::mousedrag(w, win, 0, x0 + 50, y0 + 20);
    mw::mouseclick(w, win, 1, 0, x0 + 50, y0 + 20);
    // The map follows the mouse: 50 pixels right and 20 down move the view left and up.
    EXPECT_NEAR(w.view.xoffset, -50 * r, r * 1e-3f);
    EXPECT_NEAR(w.view.yoffset, 20 * r, r * 1e-3f);
    EXPECT_NEAR(w.view.xwMmin, xw - 50 * r, r * 1e-2f);
    EXPECT_NEAR(w.view.ywMmin, yw + 20 * r, r * 1e-2f);
    EXPECT_EQ(w.input.SelApt, -1);
    EXPECT_EQ(w.input.cxp0, -1);
    EXPECT_GE(kit_.count("set_cursor " + std::to_string(int(kit::Cursor::FourWay))), 1);
    EXPECT_EQ(kit_.calls.back(), "set_cursor " + std::to_string(int(kit::Cursor::Arrow)));
    // A plain click on the field now selects it.
    click(0, px(w.store.apt_pp[0][0]), py(w.store.apt_pp[0][1]));
    EXPECT_EQ(w.input.SelApt, 0);
}

TEST_F(Input, ArrowKeysStayBetweenTheSecondAndTheSecondToLastFix) {
    // No barogram cursor: nothing.
    w.input.NPla = 5;
    syskey(kit::Left);
    EXPECT_EQ(w.input.NPla, 5);
    w.input.xbaro = 300;
    struct Case {
        int from;
        bool shift, left;
        int to;
    } cases[] = {
        {1, false, true, 1},   {5, false, true, 4},  {5, true, true, 1},           {50, true, true, 40},
        {50, false, false, 51}, {50, true, false, 60}, {kFixes - 4, true, false, kFixes - 2},
        {kFixes - 2, false, false, kFixes - 2}, {kFixes - 1, false, false, kFixes - 1},
    };
    for (const Case& c : cases) {
        w.input.NPla = c.from;
        if (c.shift) hold(kit::Shift, true);
        syskey(c.left ? kit::Left : kit::Right);
        if (c.shift) hold(kit::Shift, false);
        EXPECT_EQ(w.input.NPla, c.to) << c.from << (c.left ? " left" : " right") << (c.shift ? " shift" : "");
        if (c.to != c.from) {
            EXPECT_FLOAT_EQ(w.input.XPla, kX0 + kDx * float(c.to));
        }
    }
    EXPECT_EQ(w.input.xbaro, 300);
    // With Ctrl held the arrows do nothing.
    hold(kit::Ctrl, true);
    w.input.NPla = 50;
    syskey(kit::Left);
    EXPECT_EQ(w.input.NPla, 50);
}

TEST_F(Input, FieldsFiveApartHoverTakesTheLaterClickTheEarlier) {
    const int x = 400, y = 300;
    add_field(mx(x), my(y), 2);
    add_field(mx(x + 5), my(y), 2);
    add_field(mx(x + 200), my(y), 2);
    mw::mousemove(w, win, x + 2, y);
    EXPECT_EQ(w.input.cur_apt, 1);
    click(0, x + 2, y);
    EXPECT_EQ(w.input.SelApt, 0);
    EXPECT_EQ(w.run.PrmChng, 0);
    click(0, x + 2, y);
    EXPECT_EQ(w.store.apt_sel[0], 0);
    EXPECT_EQ(w.store.apt_sel[1], 1);
    EXPECT_EQ(w.input.SelApt, -1);
    EXPECT_EQ(w.run.PrmChng, 1);
    click(0, x + 2, y);
    EXPECT_EQ(w.input.SelApt, 0);
    click(0, x + 200, y + 9);
    EXPECT_EQ(w.input.SelApt, 2);
    EXPECT_EQ(w.store.apt_sel[2], 1);
    click(0, x + 200, y + 12);  // beyond 10 pixels: no field
    EXPECT_EQ(w.input.SelApt, -1);
    mw::mousemove(w, win, x + 100, y);
    EXPECT_EQ(w.input.cur_apt, -1);
}

TEST_F(Input, HoverNearTheTrackMovesTheBarogramCursor) {
    hover_fix(50, 5);
    EXPECT_EQ(w.input.NPla, 50);
    EXPECT_EQ(w.input.xbaro, int(float(w.layout.xbaromin) + 0.5f * float(w.layout.xbaromax - w.layout.xbaromin)));
    EXPECT_FLOAT_EQ(w.input.XPla, kX0 + 50 * kDx);
    EXPECT_FLOAT_EQ(w.input.TPla, kT0 + 50 * kDt);
    const int xb = w.input.xbaro;
    hover_fix(50, 30);  // 30 pixels: the cursor stays, the fix goes
    EXPECT_EQ(w.input.NPla, -1);
    EXPECT_EQ(w.input.xbaro, xb);
    hover_fix(50, 60);  // 60 pixels: the cursor goes too
    EXPECT_EQ(w.input.xbaro, 0);
    // With a reach area shown the track is not followed.
    w.reach.ShoRch = 1;
    hover_fix(20, 2);
    EXPECT_EQ(w.input.NPla, -1);
    w.reach.ShoRch = 0;
    // Only the map: the barogram cursor is not taken from the map.
    w.layout.DisplayMap = 2;
    mw::reshape(w, win, 1000, 800);
    hover_fix(20, 2);
    EXPECT_EQ(w.input.NPla, -1);
    EXPECT_EQ(w.input.xm, px(kX0 + 20 * kDx));
    EXPECT_EQ(w.input.ym, 800 - (py(kY0) - 2));
    EXPECT_FLOAT_EQ(w.input.xcur, float(w.input.xm));
    EXPECT_FLOAT_EQ(w.input.cur_alt, -1000.0f);
}

TEST_F(Input, ScrubbingTheBarogramSelectsTheFixOfThatTime) {
    const int y = w.layout.baroheight / 2;
    const int span = w.layout.xbaromax - w.layout.xbaromin;
    mw::mousemove(w, win, w.layout.xbaromin, y);
    EXPECT_EQ(w.input.xbaro, w.layout.xbaromin);
    EXPECT_EQ(w.input.NPla, 0);
    EXPECT_EQ(w.input.xm, 0);
    EXPECT_EQ(w.input.ym, 0);
    mw::mousemove(w, win, w.layout.xbaromin + span / 4, y);
    const float t = kT0 + float(span / 4) / float(span) * (kDt * (kFixes - 1));
    EXPECT_EQ(w.input.NPla, int((t - kT0) / kDt));
    EXPECT_FLOAT_EQ(w.input.TPla, kT0 + kDt * float(w.input.NPla));
    // The right end is the last fix, not a jump back to the first.
    mw::mousemove(w, win, w.layout.xbaromax, y);
    EXPECT_EQ(w.input.NPla, kFixes - 1);
    // Follow the glider: the map is centred on the glider mark.
    w.switches.AutoCenter = 1;
    mw::mousemove(w, win, w.layout.xbaromin + span / 2, y);
    EXPECT_NEAR(w.view.xoffset, w.input.XPla - w.view.xmap_cen, 1e-2f);
    EXPECT_NEAR((w.view.xwMmin + w.view.xwMmax) / 2, w.input.XPla, 1.0f);
    // A click in the barogram band centres the map on the glider mark too.
    w.switches.AutoCenter = 0;
    w.view.xoffset = w.view.yoffset = 0;
    mw::set_ortho(w);
    click(0, 600, y);
    EXPECT_NEAR(w.view.xoffset, w.input.XPla - w.view.xmap_cen, 1e-2f);
    EXPECT_NEAR(w.view.yoffset, w.input.YPla - w.view.ymap_cen, 1e-2f);
    // Without a glider mark the click leaves the view alone.
    w.input.XPla = -1;
    w.view.xoffset = w.view.yoffset = 0;
    click(0, 600, y);
    EXPECT_FLOAT_EQ(w.view.xoffset, 0.0f);
    EXPECT_FLOAT_EQ(w.view.yoffset, 0.0f);
    // A reach area freezes the barogram cursor.
    w.reach.ShoRch = 1;
    const int xb = w.input.xbaro;
    mw::mousemove(w, win, w.layout.xbaromin + 10, y);
    EXPECT_EQ(w.input.xbaro, xb);
}

TEST_F(Input, DifficultyClassBoxesFollowThePanelTop) {
    w.store.SelDif = 1;
    add_field(kX0, kY0 + 5000, 0);
    add_field(kX0 + 100, kY0 + 5000, 1);
    add_field(kX0 + 200, kY0 + 5000, 0);
    // Both panels: the first box lies 10 pixels below the barogram band.
    click(0, 15, w.layout.baroheight + 10);
    EXPECT_EQ(w.store.UseZA[0], 0);
    EXPECT_EQ(w.store.apt_sel[0], 0);
    EXPECT_EQ(w.store.apt_sel[1], 1);
    EXPECT_EQ(w.store.apt_sel[2], 0);
    EXPECT_EQ(w.run.PrmChng, 1);
    // The strip between two boxes does nothing.
    w.run.PrmChng = 0;
    click(0, 15, w.layout.baroheight + 6 + 18 + 3);
    EXPECT_EQ(w.store.UseZA, (std::array<int32_t, 5>{0, 1, 1, 1, 1}));
    EXPECT_EQ(w.run.PrmChng, 0);
    click(0, 15, w.layout.baroheight + 6 + 4 * 25 + 9);
    EXPECT_EQ(w.store.UseZA[4], 0);
    // Only the map: 10 pixels below the window's top.
    w.layout.DisplayMap = 2;
    mw::reshape(w, win, 1000, 800);
    click(0, 15, 10);
    EXPECT_EQ(w.store.UseZA[0], 1);
    EXPECT_EQ(w.store.apt_sel[0], 1);
    // Without selection by class the same click is a field click.
    w.store.SelDif = 0;
    click(0, 15, 10);
    EXPECT_EQ(w.store.UseZA[0], 1);
    EXPECT_EQ(w.input.SelApt, -1);
}

TEST_F(Input, AirspaceClassBoxes) {
    const int top = w.layout.baroheight;
    // Nothing loaded: a field click (no field there).
    click(0, 15, top + 136 + 5);
    EXPECT_EQ(w.store.AS_Sel[0], 1);
    w.switches.ShoAS = 1;
    w.store.AS_Loaded = true;
    w.store.as.nbzon = 3;
    w.switches.AS_Chk = 1;
    w.layout.AS_HTyp = 20;
    click(0, 15, top + 136 + 20 * 2 + 5);
    EXPECT_EQ(w.store.AS_Sel[2], 0);
    EXPECT_EQ(w.run.PrmChng, 1);
    click(0, 15, top + 136 + 20 * 2 + 19);  // between box 2 and box 3
    EXPECT_EQ(w.store.AS_Sel[2], 0);
    EXPECT_EQ(w.store.AS_Sel[3], 1);
    w.switches.AS_Chk = 0;
    w.run.PrmChng = 0;
    click(0, 28, top + 136 + 20 * 12 + 1);
    EXPECT_EQ(w.store.AS_Sel[12], 0);
    EXPECT_EQ(w.run.PrmChng, 0);
    click(0, 15, top + 136 + 20 * 2 + 5);
    EXPECT_EQ(w.store.AS_Sel[2], 1);
    w.store.as.nbzon = 0;
}

TEST_F(Input, RightClickPicksTheNearestEscapeTrackAndDeselects) {
    // Track 1: level then upright; track 2 level 8 pixels lower.
    const float y2 = 22000 - 8 * w.view.resol;
    const std::vector<mw::DegRow> rows = {
        {-1000, -1000, -1000, -1000, -1000, -1000},
        {36500, 21000, 22000, 1200, 300, 10101},
        {36500, 23000, 22000, 1000, 300, 10102},
        {36500, 23000, 23000, 900, 300, 10103},
        {-1001, -1001, -1001, -1001, -1001, -1001},
        {36600, 21000, y2, 1200, 300, 10201},
        {36600, 23000, y2, 1000, 300, 10202},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) w.store.ppdeg[i] = rows[i];
    w.store.ndeg = int32_t(rows.size());
    // 4 pixels from either track: nothing.
    click(2, px(22000), py(22000) + 4);
    EXPECT_LE(w.input.ndeg_sel, 0);
    click(2, px(22000), py(22000) + 2);
    EXPECT_EQ(w.input.ndeg_sel, 1);
    EXPECT_NEAR(w.input.XPla, mx(px(22000)), 1e-2f);
    EXPECT_NEAR(w.input.YPla, my(py(22000) + 2), 1e-2f);
    click(2, px(22000), py(22000) + 2);
    EXPECT_EQ(w.input.ndeg_sel, -1);
    EXPECT_EQ(w.profile.na_deg, -1);
    // Nearer to the lower track.
    click(2, px(22000), py(y2) - 2);
    EXPECT_EQ(w.input.ndeg_sel, 2);
    click(2, 0, 0);
    // Beside the upright leg.
    click(2, px(23000) + 2, py(22500));
    EXPECT_EQ(w.input.ndeg_sel, 1);
    click(2, 0, 0);
    // A single row is no track.
    w.store.ndeg = 1;
    click(2, px(22000), py(22000));
    EXPECT_EQ(w.input.ndeg_sel, -1);
}

TEST_F(Input, ManualRouteWithInsertAndDelete) {
    RecordingDialogBackend dialogs;
    ScopedDialogBackend scoped(&dialogs);
    // No barogram cursor: "m" starts nothing.
    key('m');
    EXPECT_EQ(w.input.ManDeg, 0);
    hover_fix(50);
    ASSERT_GT(w.input.xbaro, 0);
    w.input.ndeg_sel = 3;
    key('m');
    ASSERT_EQ(w.input.ManDeg, 1);
    EXPECT_EQ(w.input.RchDeg, 0);
    EXPECT_EQ(w.input.nman, 1);
    EXPECT_EQ(w.input.curman, 1);
    EXPECT_EQ(w.input.ndeg_sel, -1);
    EXPECT_FLOAT_EQ(w.input.ppman[0][0], kX0 + 50 * kDx);
    EXPECT_FLOAT_EQ(w.input.ppman[0][2], 1500.0f);
    // The second point follows the mouse; its profile has two points.
    const float e = w.view.resol;
    mw::mousemove(w, win, px(26000), py(21000));
    EXPECT_NEAR(w.input.ppman[1][0], 26000, e);
    EXPECT_NEAR(w.input.ppman[1][1], 21000, e);
    EXPECT_EQ(w.profile.np_deg, 2);
    EXPECT_NEAR(w.profile.p2deg[1][0], std::hypot(1000.0f, 1000.0f), 2 * e);
    click(0, px(26000), py(21000));
    EXPECT_EQ(w.input.curman, -1);
    EXPECT_EQ(w.input.SelApt, -1);
    key('m');
    EXPECT_EQ(w.input.nman, 2);
    EXPECT_EQ(w.input.curman, 2);
    mw::mousemove(w, win, px(27000), py(20000));
    click(0, px(27000), py(20000));
    EXPECT_NEAR(w.input.ppman[2][0], 27000, e);
    // A click near the first point makes nothing follow; near the second it follows.
    click(0, px(25000), py(20000));
    EXPECT_EQ(w.input.curman, -1);
    click(0, px(26000) + 3, py(21000) - 3);
    EXPECT_EQ(w.input.curman, 1);
    // Insert: a point in the middle of its neighbours before the following one.
    const auto p0 = w.input.ppman[0], p1 = w.input.ppman[1], p2 = w.input.ppman[2];
    syskey(kit::Insert);
    EXPECT_EQ(w.input.nman, 3);
    EXPECT_EQ(w.input.curman, 2);
    EXPECT_FLOAT_EQ(w.input.ppman[1][0], (p0[0] + p1[0]) / 2);
    EXPECT_FLOAT_EQ(w.input.ppman[1][1], (p0[1] + p1[1]) / 2);
    EXPECT_EQ(w.input.ppman[2], p1);
    EXPECT_EQ(w.input.ppman[3], p2);
    EXPECT_EQ(w.profile.np_deg, 4);
    // Delete answered No keeps every point.
    dialogs.answers.push_back({true, "", 0});
    syskey(kit::Delete);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "Do you want to delete that point ?");
    EXPECT_EQ(dialogs.requests[0].title, "Rangeguard");
    EXPECT_EQ(dialogs.requests[0].box_type, "yesno");
    EXPECT_EQ(w.input.nman, 3);
    EXPECT_EQ(w.input.curman, 2);
    EXPECT_EQ(w.profile.np_deg, 4);
    dialogs.answers.push_back({true, "", 1});
    syskey(kit::Delete);
    EXPECT_EQ(w.input.nman, 2);
    EXPECT_EQ(w.input.curman, -1);
    EXPECT_EQ(w.input.ppman[2], p2);
    EXPECT_EQ(w.profile.np_deg, 3);
    // Without a following point Insert and Delete do nothing.
    syskey(kit::Insert);
    syskey(kit::Delete);
    EXPECT_EQ(w.input.nman, 2);
    EXPECT_EQ(dialogs.requests.size(), 2u);
    // A right click discards the route.
    click(2, 10, 700);
    EXPECT_EQ(w.input.ManDeg, 0);
    EXPECT_EQ(w.input.curman, -1);
}

TEST_F(Input, ManualRouteStopsAtItsRoom) {
    hover_fix(50);
    key('m');
    for (int i = 0; i < mw::kManRoute + 5; ++i) key('m');
    EXPECT_EQ(w.input.nman, mw::kManRoute - 1);
    w.input.curman = 5;
    syskey(kit::Insert);
    EXPECT_EQ(w.input.nman, mw::kManRoute - 1);
}

TEST_F(Input, WindMeasurementStartsStopsAndHandsItsWind) {
    key('w');  // no measurement: nothing
    EXPECT_EQ(w.run.PrmChng, 0);
    key('z');  // no barogram cursor: nothing
    EXPECT_EQ(w.input.Measure, 0);
    hover_fix(10);
    key('z');
    ASSERT_EQ(w.input.Measure, 1);
    EXPECT_FLOAT_EQ(w.input.XMs, kX0 + 10 * kDx);
    EXPECT_FLOAT_EQ(w.input.TMs, kT0 + 10 * kDt);
    EXPECT_FLOAT_EQ(w.input.ZMs, 1500.0f);
    EXPECT_NEAR(w.input.VMs, 36.0f, 1e-3f);  // 100 m in 10 s
    key('w');   // the same fix: no time between the two, no wind to take
    EXPECT_EQ(w.run.PrmChng, 0);
    // Ten fixes on: 1 km east in 100 s, a wind of 36 km/h from the west.
    hover_fix(20);
    key('w');
    EXPECT_NEAR(w.input.wndspd, 36.0f, 1e-3f);
    EXPECT_NEAR(w.input.wnddir, 270.0f, 1e-3f);
    EXPECT_NEAR(w.switches.WindSpeed, 36.0f, 1e-3f);
    EXPECT_NEAR(w.switches.WindDir, 270.0f, 1e-3f);
    EXPECT_EQ(w.run.PrmChng, 1);
    float s = 0, d = 0;
    get_wind(s, d);
    EXPECT_NEAR(s, 36.0f, 0.01f);
    EXPECT_NEAR(d, 270.0f, 0.01f);
    // The cursor moved back before the start: the same stretch measured in time order, never a
    // negative wind.
    hover_fix(5);
    key('w');
    EXPECT_NEAR(w.switches.WindSpeed, 36.0f, 1e-3f);
    EXPECT_NEAR(w.switches.WindDir, 270.0f, 1e-3f);
    hover_fix(20);
    key('z');
    EXPECT_EQ(w.input.Measure, 0);
    // A manual route blocks a new measurement.
    key('m');
    key('z');
    EXPECT_EQ(w.input.Measure, 0);
}

TEST_F(Input, ReachKeysChooseTheOriginAndTheMode) {
    w.settings.TEZ = 1;
    w.settings.VFmax = 25.0f;
    EXPECT_NEAR(mw::energy_height(w.settings, 40.0f), 49.7f, 0.05f);
    EXPECT_FLOAT_EQ(mw::energy_height(w.settings, 20.0f), 0.0f);
    w.settings.TEZ = 0;
    EXPECT_FLOAT_EQ(mw::energy_height(w.settings, 40.0f), 0.0f);
    // No fix and no kept origin: nothing computed.
    key('t');
    EXPECT_EQ(w.reach.ShoRch, 0);
    hover_fix(50);
    key('t');
    EXPECT_EQ(w.reach.ShoRch, 1);
    EXPECT_EQ(w.reach.RchDbg, 0);
    EXPECT_FLOAT_EQ(w.reach.XRch, kX0 + 50 * kDx);
    EXPECT_FLOAT_EQ(w.reach.ZRch, 1500.0f);
    EXPECT_EQ(w.reach.N_TRch, 50);
    EXPECT_FLOAT_EQ(w.reach.XRch_SVE, kX0 + 50 * kDx);
    key('t');  // hides it
    EXPECT_EQ(w.reach.ShoRch, 0);
    hover_fix(70);
    hold(kit::Ctrl, true);
    key('r');  // Ctrl: the kept origin
    EXPECT_EQ(w.reach.RchDbg, 2);
    EXPECT_FLOAT_EQ(w.reach.XRch, kX0 + 50 * kDx);
    EXPECT_EQ(w.reach.N_TRch, 50);
    key('r');
    hold(kit::Ctrl, false);
    key('y');
    EXPECT_EQ(w.reach.RchDbg, 1);
    EXPECT_FLOAT_EQ(w.reach.XRch, kX0 + 70 * kDx);
    EXPECT_EQ(w.reach.N_TRch_SVE, 70);
    key('y');
    key('u');
    EXPECT_EQ(w.reach.RchDbg, -1);
    // A route traced through the area goes when the area is hidden.
    w.input.ManDeg = w.input.RchDeg = 1;
    w.input.nman = 5;
    key('u');
    EXPECT_EQ(w.reach.ShoRch, 0);
    EXPECT_EQ(w.input.ManDeg, 0);
    EXPECT_EQ(w.input.nman, -1);
}

TEST_F(Input, LetterKeysActOnReleaseOnly) {
    int opened = 0;
    w.services.read_and_compute = [&](mw::MapWindow&, const std::string&) { ++opened; };
    mw::keyboard(w, win, 'o', 2, 0, 0);
    EXPECT_EQ(opened, 0);  // without Ctrl
    hold(kit::Ctrl, true);
    mw::keyboard(w, win, 'o', 1, 0, 0);
    EXPECT_EQ(opened, 0);  // a press
    mw::keyboard(w, win, 'o', 2, 0, 0);
    EXPECT_EQ(opened, 1);
    // The open dialog takes the release of Ctrl: afterwards Ctrl counts as up.
    EXPECT_EQ(w.input.ControlKeyDown, 0);
    mw::keyboard(w, win, 'o', 2, 0, 0);
    EXPECT_EQ(opened, 1);
    hold(kit::Ctrl, false);
    // Keys that do nothing leave the window alone.
    const int r0 = kit_.redisplays;
    for (unsigned char c : {'n', 'x', 'F', 'A', '1', 'w', 'z'}) key(c);
    w.settings.LangFR = 0;
    key('f');
    EXPECT_EQ(kit_.redisplays, r0);
    // The display toggles flip their switch on the release and ask for a frame; a press does nothing.
    w.run.Computed = 0;  // no flight checked: the airspace key only flips its switch
    const std::pair<unsigned char, int*> toggles[] = {
        {'a', &w.switches.ShoAS}, {'c', &w.switches.ShoCIR}, {'d', &w.switches.ShoDeg}, {'l', &w.switches.DrawGrid}, {'p', &w.switches.AS_ShoAct}, {'g', &w.switches.ShoGGR}};
    for (const auto& [c, sw] : toggles) {
        const int r = kit_.redisplays, before = *sw;
        mw::keyboard(w, win, c, 1, 0, 0);
        EXPECT_EQ(*sw, before) << c;
        mw::keyboard(w, win, c, 2, 0, 0);
        EXPECT_EQ(*sw, 1 - before) << c;
        EXPECT_GT(kit_.redisplays, r) << c;
        key(c);
        EXPECT_EQ(*sw, before) << c;
    }
    // "e" stores the window's position as the setting.
    rguard02.wpos_x = 77;
    rguard02.wpos_y = 88;
    key('e');
    int wx = -1, wy = -1;
    mw::get_window_pos(w, wx, wy);
    EXPECT_EQ(rguard02.wpos_x, wx);
    EXPECT_EQ(rguard02.wpos_y, wy);
}

TEST_F(Input, FrenchTextsSwapTheGlideRatioKeyAndThePopupLabels) {
    w.settings.LangFR = 1;
    const int ggr = w.switches.ShoGGR;
    key('g');
    EXPECT_EQ(w.switches.ShoGGR, ggr);
    key('f');
    EXPECT_EQ(w.switches.ShoGGR, 1 - ggr);
    RecordingDialogBackend dialogs;
    ScopedDialogBackend scoped(&dialogs);
    dialogs.answers.push_back({true, "", 0});
    hover_fix(50);
    key('m');
    syskey(kit::Delete);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "Voulez-vous supprimer ce point ?");
    EXPECT_EQ(w.input.nman, 1);
}

TEST_F(Input, FunctionKeysReachTheirServices) {
    int recomputed = 0;
    w.services.re_compute = [&](mw::MapWindow&, int id) {
        EXPECT_EQ(id, win);
        ++recomputed;
    };
    syskey(kit::F5);
    EXPECT_EQ(recomputed, 1);
    hold(kit::Ctrl, true);
    syskey(kit::F5);  // with Ctrl nothing
    hold(kit::Ctrl, false);
    EXPECT_EQ(recomputed, 1);
    mw::syskeyboard(w, win, kit::F5, 1, 0, 0);  // a press does nothing
    EXPECT_EQ(recomputed, 1);

    // F2: the parameters action runs the settings program.
    int settings_runs = 0;
    w.services.run_settings_program = [&] {
        ++settings_runs;
        return 0;
    };
    syskey(kit::F2);
    EXPECT_EQ(settings_runs, 1);
    // F8: the screenshot asks for its file; F1: the user manual (not installed here) is named as missing.
    RecordingDialogBackend dialogs;
    ScopedDialogBackend scoped(&dialogs);
    syskey(kit::F8);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, DialogKind::save);
    EXPECT_EQ(dialogs.requests[0].title, "Rangeguard : Screenshot");
    syskey(kit::F1);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_NE(dialogs.requests[1].text.find("manual"), std::string::npos) << dialogs.requests[1].text;
    // With Ctrl held the function keys do nothing.
    hold(kit::Ctrl, true);
    syskey(kit::F2);
    syskey(kit::F8);
    EXPECT_EQ(settings_runs, 1);
    EXPECT_EQ(dialogs.requests.size(), 2u);
}

TEST_F(Input, NothingBeforeTheFlightIsFramedAndNoReentry) {
    w.run.Initialized = 0;
    add_field(mx(400), my(300), 1);
    click(0, 400, 300);
    EXPECT_EQ(w.input.SelApt, -1);
    mw::mousemove(w, win, 400, 300);
    EXPECT_EQ(w.input.cur_apt, -1);
    wheel(+1);
    EXPECT_FLOAT_EQ(w.view.zoomf, 1.0f);
    w.run.Initialized = 1;
    // An event arriving while a handler runs its long work is dropped.
    hover_fix(50);
    w.services.read_and_compute = [&](mw::MapWindow&, const std::string&) {
        key('m');
        click(0, 400, 300);
    };
    hold(kit::Ctrl, true);
    key('o');
    EXPECT_EQ(w.input.ManDeg, 0);
    EXPECT_EQ(w.input.SelApt, -1);
}

TEST_F(Input, CtrlOverTwoZonesAttachesTheirPopup) {
    ScopedMapHooks hooks(&hooks_);
    reset_shared_state();
    as_frame::start_up_classes();
    trn001.x_scn_mx = trn001.y_scn_mx = 60000.0f;
    as_frame::window(0.0f, 60000.0f, 0.0f, 60000.0f);
    as_frame::Display d;
    // Two overlapping squares (landscape frame) around the map point (25000, 22000).
    const float lx = 60000.0f - 25000.0f, ly = 22000.0f;
    const struct {
        float x0, y0, x1, y1;
        const char* name;
    } zones[] = {{lx - 1000, ly - 1000, lx + 1000, ly + 1000, "Alpha : 1000-2000"},
                 {lx - 500, ly - 2000, lx + 3000, ly + 500, "Bravo"}};
    int32_t npt = 0;
    Airspace read;  // the window's read of the two zones
    for (int32_t k = 0; k < 2; ++k) {
        const auto& z = zones[k];
        const std::pair<float, float> pts[] = {{z.x0, z.y0}, {z.x1, z.y0}, {z.x1, z.y1}, {z.x0, z.y1}, {z.x0, z.y0}};
        d.zon(0, k) = 3;
        d.zon(1, k) = npt;
        for (const auto& [x, y] : pts) {
            d.pp(0, npt) = x;
            d.pp(1, npt) = y;
            ++npt;
        }
        d.zon(2, k) = npt - 1;
        copy_as1(read, d.sp, d.sb, d.nbzon, d.zon, d.pp, 2, npt, k + 1, zones[k].name, "SFC", "FL100");
        add_as_name(k, zones[k].name, zones[k].name);
    }
    copy_to_local(read, d.sp, d.sb, d.nbzon, d.zon, d.pp, 2, npt, npt, 2, 20, trn001.x_scn_mx);
    w.store.as_info.airspace = std::make_shared<const Airspace>(read);
    fill_airspace_records(read);
    w.store.size_zone_lists(2);
    w.store.AS_Act[0] = 1;
    w.store.AS_Act[1] = 0;
    w.switches.ShoAS = 1;
    hold(kit::Ctrl, true);
    mw::mousemove(w, win, px(25000), py(22000));
    ASSERT_EQ(w.store.cur_zon, 2);
    ASSERT_NE(w.menus.popmenu0, 0);
    const kit::Menu* m = kit_.menu(w.menus.popmenu0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->entries.size(), 8u);
    EXPECT_EQ(m->entries[0].id, 701);
    EXPECT_EQ(m->entries[0].label, "Activate all zones");
    EXPECT_EQ(m->entries[1].id, 702);
    EXPECT_TRUE(m->entries[2].separator);
    EXPECT_EQ(m->entries[3].label, "Activate selected zones ");
    EXPECT_EQ(m->entries[4].id, 704);
    EXPECT_TRUE(m->entries[5].separator);
    // The second-found zone first; names cut at " : "; check marks from the zones' activity.
    EXPECT_EQ(m->entries[6].id, 10001);
    EXPECT_EQ(m->entries[6].label, "Bravo");
    EXPECT_EQ(m->entries[6].check, 0);
    EXPECT_EQ(m->entries[7].id, 10000);
    EXPECT_EQ(m->entries[7].label, "Alpha");
    EXPECT_EQ(m->entries[7].check, 1);
    EXPECT_EQ(kit_.count("attach_popup " + std::to_string(w.menus.popmenu0) + " " + std::to_string(win) + " 2"), 1);
    // The terrain altitude under the cursor is asked for while Ctrl is held.
    EXPECT_NE(w.input.cur_alt, -1000.0f);
    // Resting outside every zone removes the pop-up; the highlight is cleared.
    mw::mousemove(w, win, px(21000), py(20500));
    EXPECT_EQ(w.store.cur_zon, 0);
    EXPECT_EQ(w.menus.popmenu0, 0);
    EXPECT_EQ(w.store.AS_Trig[0] / 100, 0);
    hold(kit::Ctrl, false);
    clear_airspace_store();
}

}  // namespace
