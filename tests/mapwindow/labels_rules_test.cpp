// Label boxes, cursor and marker labels, the airspace class legend and the wind-measure texts: what is
// written where, without a display (the recording kit measures text with the real faces).
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/layout.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::LabelRect;
using mw::Rgba;

TEST(LabelBoxes, StylesAndTheRightEdge) {
    const Rgba red{1, 0, 0};
    // Plain: box w + 6 by h + 6 from the truncated anchor, text 3 pixels in.
    auto L = mw::label_layout(0, 100.7f, 50, 60, 16, 800, red);
    EXPECT_EQ(L.box, (LabelRect{100, 50, 166, 72}));
    EXPECT_EQ(L.box_color, (Rgba{1, 1, 1}));
    EXPECT_FALSE(L.swatch);
    EXPECT_EQ(L.text_x, 103);
    EXPECT_EQ(L.text_y, 53);
    // Too close to the right edge: moved so that the box ends 10 pixels before it.
    L = mw::label_layout(0, 760, 50, 60, 16, 800, red);
    EXPECT_EQ(L.box.x0, 800 - 76);
    EXPECT_EQ(L.box.x1, 790);
    // Swatch style: 14 more pixels, the swatch line in the label colour at mid-height.
    L = mw::label_layout(1, 100, 50, 60, 16, 800, red);
    EXPECT_EQ(L.box, (LabelRect{100, 50, 180, 72}));
    EXPECT_TRUE(L.swatch);
    EXPECT_EQ(L.swatch_x0, 103);
    EXPECT_EQ(L.swatch_x1, 114);
    EXPECT_EQ(L.swatch_y, 61);
    EXPECT_EQ(L.text_x, 117);
    // The swatch's 14 pixels count for the edge test: 720 + 60 + 6 + 14 passes 798.
    L = mw::label_layout(1, 720, 50, 60, 16, 798, red);
    EXPECT_EQ(L.box.x0, 798 - 76);
    L = mw::label_layout(0, 720, 50, 60, 16, 798, red);   // but not without it
    EXPECT_EQ(L.box.x0, 720);
    // Centred box in the label colour.
    L = mw::label_layout(4, 100, 50, 60, 16, 800, red);
    EXPECT_EQ(L.box, (LabelRect{69, 51, 131, 69}));
    EXPECT_EQ(L.box_color, red);
    EXPECT_EQ(L.text_x, 70);
    EXPECT_EQ(L.text_y, 52);
    // Marker: above the anchor, translucent.
    L = mw::label_layout(-3, 100, 50, 60, 16, 800, {1, 1, 0.5f});
    EXPECT_EQ(L.box, (LabelRect{67, 28, 133, 50}));
    EXPECT_EQ(L.box_color, (Rgba{1, 1, 0.5f, 0.6666f}));
    EXPECT_EQ(L.text_x, 70);
    EXPECT_EQ(L.text_y, 31);
}

TEST(LabelBoxes, VeryLongTextsAreCutToThePanel) {
    auto width = [](std::string_view s) { return int(s.size()) * 10; };   // 10 pixels a byte
    EXPECT_EQ(mw::fit_label_text("Short", 0, 800, width), "Short");
    // Plain label: room 800 - 16 - 6 = 778 pixels, 77 bytes.
    const std::string long_name(200, 'x');
    EXPECT_EQ(mw::fit_label_text(long_name, 0, 800, width).size(), 77u);
    EXPECT_EQ(mw::fit_label_text(long_name, 1, 800, width).size(), 76u);   // the swatch takes 14 more
    // A UTF-8 name is never cut inside a character; a Latin-1 one byte by byte.
    std::string utf8;
    for (int i = 0; i < 100; ++i) utf8 += "\xC3\xA9";   // e acute
    const std::string cut = mw::fit_label_text(utf8, 0, 800, width);
    EXPECT_EQ(cut.size(), 76u);
    EXPECT_EQ(static_cast<unsigned char>(cut.back()), 0xA9);
    const std::string latin1(100, '\xE9');
    EXPECT_EQ(mw::fit_label_text(latin1, 0, 800, width).size(), 77u);
    // A panel too narrow for any character: nothing.
    EXPECT_EQ(mw::fit_label_text("abc", 0, 20, width), "");
}

// A map panel of 800 x 600 pixels showing map metres 0..8000 x 0..6000 (10 m a pixel).
class Labels : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window(800, 600 + 10);
        w.layout.MapWid = 800;
        w.layout.MapTop = 600;
        w.view.xwMmin = 0;
        w.view.xwMmax = 8000;
        w.view.ywMmin = 0;
        w.view.ywMmax = 6000;
        w.view.resol = 10;
        w.input.xcur = 100;   // cursor pixel
        w.input.ycur = 200;
        w.input.cur_alt = -1000;
        w.input.cur_apt = -1;
        ASSERT_TRUE(w.store.as.allocate(10, 100));
        mw::init_airspace(w.store);
    }
    void zones(std::initializer_list<int> classes) {
        auto& d = w.store.as;
        int z = 0;
        w.store.size_zone_lists(classes.size());
        for (int c : classes) {
            d.zon(0, z) = c;
            w.store.AS_Nam[std::size_t(z)] = "Zone " + std::to_string(z);
            ++z;
        }
        d.nbzon = z;
    }
};

TEST_F(Labels, FieldNameOrElevationUnderTheCursor) {
    w.store.nb_apt = 3;
    w.store.apt_nam[2] = "Hill Field";
    w.input.cur_apt = 2;
    w.input.cur_alt = 512.4f;
    auto items = mw::cursor_label_items(w);
    ASSERT_EQ(items.size(), 1u);   // the field wins over the elevation
    EXPECT_EQ(items[0], (mw::LabelItem{0, 100, 200, "Hill Field", {1, 1, 1}}));
    w.input.cur_apt = -1;
    items = mw::cursor_label_items(w);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "512m");
    w.units.CUnitAlt = "ft";
    w.units.FCvAlt = 3.28084f;
    EXPECT_EQ(mw::cursor_label_items(w)[0].text, "1681ft");
    w.input.cur_alt = 0;   // sea level is known
    EXPECT_EQ(mw::cursor_label_items(w)[0].text, "0ft");
    // The cursor outside the view: nothing.
    w.input.xcur = -5;
    EXPECT_TRUE(mw::cursor_label_items(w).empty());
}

TEST_F(Labels, ZonesUnderTheCursorAndTheFixsAirspaceState) {
    zones({3, 7, 3, 12});
    w.store.AS_Col[3] = {0, 0, 1};
    w.store.AS_Col[12] = {1, 0, 0};
    w.store.AS_Sel[7] = 0;   // class P hidden
    w.store.cur_zon = 3;
    w.store.CZ = {0, 1, 3};
    // No field and no elevation: only the zone labels, 20 pixels apart; airspace not shown: none.
    EXPECT_TRUE(mw::cursor_label_items(w).empty());
    w.switches.ShoAS = 1;
    auto items = mw::cursor_label_items(w);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (mw::LabelItem{1, 100, 200, "Zone 0", {0, 0, 1}}));
    EXPECT_EQ(items[1], (mw::LabelItem{1, 100, 220, "Zone 3", {1, 0, 0}}));
    w.input.cur_alt = 800;   // an elevation label goes first and pushes the zones up
    items = mw::cursor_label_items(w);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].y, 240);

    // The barogram's fix in 4 zones: orange count at the cursor again; in zone 2: its name.
    w.store.cur_zon = 0;
    w.input.cur_alt = -1000;
    w.switches.AS_Chk = 1;
    w.input.xbaro = 300;
    w.store.ntrj = 2;
    w.input.NPla = 1;
    struct Case {
        float state;
        std::vector<mw::LabelItem> expect;
    } cases[] = {
        {-4, {{4, 100, 200, "4 zones", {1, 0.5f, 0}}}},
        {-199, {{4, 100, 200, "199 zones", {1, 0.5f, 0}}}},
        {2, {{1, 100, 200, "Zone 2", {0, 0, 1}}}},
        {-200, {}},
        {-999, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        w.store.pptrj[1][6] = c.state;
        EXPECT_EQ(mw::cursor_label_items(w), c.expect);
    }
    w.store.pptrj[1][6] = -4;
    w.input.xbaro = 0;   // no barogram cursor: no state label
    EXPECT_TRUE(mw::cursor_label_items(w).empty());
    w.input.xbaro = 300;
    w.switches.AS_Chk = 0;
    EXPECT_TRUE(mw::cursor_label_items(w).empty());
}

TEST_F(Labels, MarkersBelowTheirPointsAndOnlyInTheView) {
    w.store.nb_apt = 5;
    w.store.nb_mkr = 2;
    w.store.mkr_num = {};
    w.store.mkr_num[0] = 3;
    w.store.mkr_num[1] = 4;
    w.store.apt_nam[3] = "1234 m";
    w.store.apt_pp[3] = {2000, 3000, 1234};
    w.store.apt_nam[4] = "99 m";
    w.store.apt_pp[4] = {9000, 3000, 99};   // east of the view
    const auto items = mw::marker_label_items(w);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (mw::LabelItem{-3, 200, 292, "1234 m", {1, 1, 0.5f}}));
    w.store.mkr_num[1] = 5000;   // a broken index is skipped
    w.store.apt_pp[4] = {2000, 3000, 99};
    EXPECT_EQ(mw::marker_label_items(w).size(), 1u);
}

TEST_F(Labels, DrawnTextsGoThroughTheKit) {
    w.store.nb_apt = 1;
    w.store.apt_nam[0] = "Valley Strip";
    w.input.cur_apt = 0;
    mw::draw_cursor_labels(w);
    w.store.nb_mkr = 1;
    w.store.mkr_num[0] = 0;
    w.store.apt_pp[0] = {4000, 3000, 0};
    mw::draw_marker_labels(w);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Valley Strip", "Valley Strip"}));
    const auto items = mw::marker_label_items(w);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].x, 400);   // the marker's anchor
    EXPECT_EQ(items[0].y, 292);
}

TEST_F(Labels, AirspaceLegendRows) {
    w.store.AS_Col[0] = {0.2f, 0.3f, 0.4f};
    w.store.AS_Sel[1] = 0;
    w.store.as.sp(0, 1) = 0;
    w.store.as.sp(0, 2) = 1;   // dashed pen
    const auto rows = mw::as_legend_rows(w, 600, 31);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0].outline, (LabelRect{2, 600 - 131 - 31, 28, 600 - 134}));
    EXPECT_EQ(rows[0].fill, (LabelRect{4, 600 - 129 - 31, 26, 600 - 135}));
    EXPECT_EQ(rows[0].outline_color, (Rgba{0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(rows[0].fill_color, (Rgba{0.2f, 1, 0.2f}));
    EXPECT_EQ(rows[1].fill_color, (Rgba{1, 0, 0}));
    EXPECT_FALSE(rows[1].stippled);
    EXPECT_TRUE(rows[2].stippled);
    EXPECT_EQ(rows[12].outline, (LabelRect{2, 600 - 131 - 13 * 31, 28, 600 - 134 - 12 * 31}));
    EXPECT_EQ(rows[12].text_y, 600 - 150 - 12 * 31);
    std::string names;
    for (const auto& r : rows) names += r.name + (r.font_size == 16 ? "" : "*") + ",";
    EXPECT_EQ(names, "A,B,C,D,E,F,G,P,Q,R,GSEC*,GP*,CTR*,");
    EXPECT_EQ(mw::as_legend_background(600, 31), (LabelRect{0, 600 - 135 - 13 * 31, 30, 470}));
}

TEST_F(Labels, LegendDrawsOnlyWithAirspaceAndTheLayoutsPitch) {
    EXPECT_EQ(mw::MapWindow{}.layout.AS_HTyp, 10);   // before any layout
    w.layout.Font_C = kit_.load_font("arialbd.ttf");
    mw::wnd_dim(w);
    kit_.set_font_size(16);
    EXPECT_EQ(w.layout.AS_HTyp, kit_.text_box(w.layout.Font_C, "A").height + 10);
    w.view.selboxtop = 600;
    mw::draw_as_legend(w);
    EXPECT_TRUE(texts().empty());   // airspace not shown
    zones({0});
    w.switches.ShoAS = 1;
    mw::draw_as_legend(w);
    EXPECT_EQ(texts().size(), 13u);
    EXPECT_EQ(texts().front(), "A");
    EXPECT_EQ(texts().back(), "CTR");
}

TEST(WindMeasure, DriftClimbAndTexts) {
    EXPECT_FALSE(mw::measure_result(mw::DisplayUnits{}, {100.005f, 100, 10, 10, 0, 0, 0}));   // no time between the fixes
    struct Case {
        float dx, dy, dir;
    } drifts[] = {{0, 1000, 180}, {1000, 0, 270}, {-1000, 0, 90}, {0, -1000, 0}, {1000, 1000, 225}};
    for (const Case& c : drifts) {
        SCOPED_TRACE(c.dir);
        const auto r = mw::measure_result(mw::DisplayUnits{}, {1100, 1000, c.dx, c.dy, 0, 0, 0});
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->dir, c.dir, 1e-3);
        EXPECT_GE(r->dir, 0);
        EXPECT_LT(r->dir, 360);
    }
    // 100 s, 1 km north, 100 m up at constant speed.
    auto r = mw::measure_result(mw::DisplayUnits{}, {1100, 1000, 0, 1000, 100, 90, 90});
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->wind, 36, 1e-4);
    EXPECT_NEAR(r->vzc, 1, 1e-5);
    EXPECT_EQ(r->lines[0], "dt=100.0 s dist=1.0 km ");
    EXPECT_EQ(r->lines[1], "dz=100.0 m VzC=1.0 m/s");
    EXPECT_EQ(r->lines[2], "GS/wind=36.0 km/h, 180.0");
    EXPECT_EQ(r->console, "dt 100.0 dz 100.0 VzC 1.0 dist 1000.0 wind 36.0 dir 180.0");
    // Speed 72 -> 108 km/h: 25.49 m of energy height over 100 s.
    r = mw::measure_result(mw::DisplayUnits{}, {1100, 1000, 0, 0, 0, 108, 72});
    EXPECT_NEAR(r->vzc, (30.0 * 30 - 20.0 * 20) / 2 / 9.80665 / 100, 1e-4);
}

// The cursor moved back before the measure's start: the measure runs between the two fixes in time
// order, so the wind and the climb are those of the same stretch flown forwards.
TEST(WindMeasure, CursorBeforeTheStartMeasuresInTimeOrder) {
    const auto fwd = mw::measure_result(mw::DisplayUnits{}, {1100, 1000, 600, -800, 150, 108, 72});
    const auto back = mw::measure_result(mw::DisplayUnits{}, {1000, 1100, -600, 800, -150, 72, 108});
    ASSERT_TRUE(fwd);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->wind, 36, 1e-3);
    EXPECT_NEAR(back->wind, fwd->wind, 1e-4);
    EXPECT_NEAR(back->dir, fwd->dir, 1e-3);
    EXPECT_NEAR(back->vzc, fwd->vzc, 1e-5);
    EXPECT_NEAR(back->dt, 100, 1e-4);
    EXPECT_EQ(back->lines, fwd->lines);
}

TEST_F(Labels, WindMeasureKeepsTheWindAndWritesDisplayUnits) {
    w.units.CUnitDis = "NM";
    w.units.FCvDis = 0.5399568f;
    w.units.CUnitV = "kt";
    w.units.FCvV = 0.5399568f;
    w.input.Measure = 1;
    w.input.ZMs = 1000;
    w.input.VMs = 90;
    w.input.TMs = 3600;
    w.input.XMs = 1000;
    w.input.YMs = 1000;
    w.input.TPla = 3700;
    w.input.XPla = 2000;
    w.input.YPla = 1000;
    w.input.ZPla = 1100;
    w.input.VPla = 90;
    const auto r = mw::window_measure(w);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->wind, 36, 1e-4);
    EXPECT_NEAR(r->dir, 270, 1e-3);
    mw::draw_measure_texts(w);
    EXPECT_EQ(texts(), (std::vector<std::string>{"dt=100.0 s dist=0.5 NM ", "dz=100.0 m VzC=1.0 m/s", "GS/wind=19.4 kt, 270.0"}));
    EXPECT_EQ(w.input.wndspd, 0);   // drawing changes nothing: the "w" key takes the measured wind
    w.input.Measure = 0;
    EXPECT_FALSE(mw::window_measure(w));
    kit_.calls.clear();
    mw::draw_measure_texts(w);
    EXPECT_TRUE(texts().empty());
}

}  // namespace
