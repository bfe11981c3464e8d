// The map layers without a display: which layers run for which switches and in which order, the
// strokes of the task, airspace, silhouette, wind arrow and manual route, the settings copies.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/map_layers.hpp"
#include "tasks/read_sil.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/drawing.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::Layer;
using mw::Rgba;

// Joins the layer names into one string for failure messages, so a wrong order can be read by name
// rather than as raw enum values.
std::string names(const std::vector<Layer>& ls) {
    std::string s;
    for (Layer l : ls) s += std::string(mw::layer_name(l)) + ", ";
    return s;
}
bool has(const std::vector<Layer>& ls, Layer l) { return std::find(ls.begin(), ls.end(), l) != ls.end(); }

// Baseline with the inputs of the conditional layers switched on at once. Tests take a copy and
// turn one thing off, so a missing layer can be traced to that one change. na_deg is left at its
// default, which stands for no profile shown; setting it here would bring in the glider cross.
mw::LayerSwitches everything_on() {
    mw::LayerSwitches s;
    s.nb_apt = 10; s.nb_wp = 4; s.ntrj = 100; s.nb_mkr = 2; s.as_nbzon = 5;
    s.ShoCIR = s.ShoDeg = s.ShoAS = s.DrawGrid = s.ShoGGR = s.Computed = 1;
    s.Measure = 1; s.ManDeg = 1; s.nman = 2; s.xbaro = 300; s.SelDif = 1;
    s.ShoRch = 1; s.N_ArrHei = 1; s.DispReach = 5; s.ReachDone = 1;
    s.XPla = 5000; s.WindSpeed = 20; s.measure_dt = 60;
    return s;
}

// Compares the whole vector, so an extra layer, a missing one or two swapped ones all fail. A new
// layer has to be entered here at its drawing position.
TEST(LayerOrder, AllLayersInTheirFixedOrder) {
    mw::LayerSwitches s = everything_on();
    // A shown reach area hides the silhouette and the wind arrow.
    EXPECT_EQ(mw::layers_drawn(s),
              (std::vector<Layer>{Layer::TerrainImage, Layer::Border, Layer::Fields, Layer::Task, Layer::Escape,
                                  Layer::Airspace, Layer::GridLines, Layer::Trajectory, Layer::ReachOutline,
                                  Layer::ReachArea, Layer::MeasureLine, Layer::ManualRoute, Layer::ScaleBar,
                                  Layer::GridLabels, Layer::MarkerLabels, Layer::CursorLabels, Layer::ClassBox,
                                  Layer::AsLegend, Layer::GgrLabels, Layer::ArrivalLabels, Layer::MeasureTexts,
                                  Layer::ReachLegend}))
        << names(mw::layers_drawn(s));
    s.ShoRch = 0;
    const auto ls = mw::layers_drawn(s);
    // Hiding the reach area leaves the first seven layers, TerrainImage to GridLines, where they
    // were, so index 7 is Trajectory. The end index 11 is exclusive, which gives four layers: the
    // silhouette and the wind arrow now follow the reach outline in place of the reach area.
    EXPECT_EQ(std::vector<Layer>(ls.begin() + 7, ls.begin() + 11),
              (std::vector<Layer>{Layer::Trajectory, Layer::ReachOutline, Layer::Silhouette, Layer::WindArrow}))
        << names(ls);
}

TEST(LayerOrder, NothingLoaded) {
    mw::LayerSwitches s;   // a window before any check: no rows, no store
    // These four layers depend on no switch that a default window lacks, so they have to cope with
    // an empty store.
    EXPECT_EQ(mw::layers_drawn(s), (std::vector<Layer>{Layer::TerrainImage, Layer::Border, Layer::Fields,
                                                        Layer::CursorLabels}))
        << names(mw::layers_drawn(s));
}

// Table test: a row changes one switch of the full baseline and names the one layer to look for. A
// row expecting false proves something only because AllLayersInTheirFixedOrder shows the same
// layer drawn from the unchanged baseline.
TEST(LayerOrder, EachConditionOnItsOwn) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; a lambda with a
        // capture would not convert to it.
        void (*change)(mw::LayerSwitches&);
        Layer layer;
        bool drawn;
    };
    // The three measure rows fix the time limit: 0.01 s draws no texts, 0.02 s does, and -5 s does
    // too, so a negative time difference must not be taken for a small one. The manual route is
    // emptied with nman = -1, not 0, because nman is the index of the last point. The last row
    // keeps ShoRch on, so the cross is expected even over a shown reach area.
    const Case cases[] = {
        {"task hidden", [](mw::LayerSwitches& s) { s.ShoCIR = 0; }, Layer::Task, false},
        {"task without points", [](mw::LayerSwitches& s) { s.nb_wp = 0; }, Layer::Task, false},
        {"escape routes hidden", [](mw::LayerSwitches& s) { s.ShoDeg = 0; }, Layer::Escape, false},
        {"escape routes need track rows", [](mw::LayerSwitches& s) { s.ntrj = 0; }, Layer::Escape, false},
        {"airspace hidden", [](mw::LayerSwitches& s) { s.ShoAS = 0; }, Layer::Airspace, false},
        {"airspace legend needs zones", [](mw::LayerSwitches& s) { s.as_nbzon = 0; }, Layer::AsLegend, false},
        {"grid needs a check", [](mw::LayerSwitches& s) { s.Computed = 0; }, Layer::GridLines, false},
        {"grid labels need a check", [](mw::LayerSwitches& s) { s.Computed = 0; }, Layer::GridLabels, false},
        {"scale bar needs a check", [](mw::LayerSwitches& s) { s.Computed = 0; }, Layer::ScaleBar, false},
        {"no track: no trajectory", [](mw::LayerSwitches& s) { s.ntrj = 0; }, Layer::Trajectory, false},
        {"no track: no reach area", [](mw::LayerSwitches& s) { s.ntrj = 0; }, Layer::ReachArea, false},
        {"glide ratios need a glider", [](mw::LayerSwitches& s) { s.XPla = 0; }, Layer::ReachOutline, false},
        {"glide-ratio labels need a glider", [](mw::LayerSwitches& s) { s.XPla = 0; }, Layer::GgrLabels, false},
        {"measure line needs a glider", [](mw::LayerSwitches& s) { s.XPla = 0; }, Layer::MeasureLine, false},
        {"measure texts at 0.01 s", [](mw::LayerSwitches& s) { s.measure_dt = 0.01f; }, Layer::MeasureTexts, false},
        {"measure texts at 0.02 s", [](mw::LayerSwitches& s) { s.measure_dt = 0.02f; }, Layer::MeasureTexts, true},
        {"measure texts backwards in time", [](mw::LayerSwitches& s) { s.measure_dt = -5; }, Layer::MeasureTexts, true},
        {"manual route without points", [](mw::LayerSwitches& s) { s.nman = -1; }, Layer::ManualRoute, false},
        {"no markers", [](mw::LayerSwitches& s) { s.nb_mkr = 0; }, Layer::MarkerLabels, false},
        {"classes not offered", [](mw::LayerSwitches& s) { s.SelDif = 0; }, Layer::ClassBox, false},
        {"arrival labels off", [](mw::LayerSwitches& s) { s.N_ArrHei = 0; }, Layer::ArrivalLabels, false},
        {"reach legend in mode 3", [](mw::LayerSwitches& s) { s.DispReach = 3; }, Layer::ReachLegend, false},
        {"reach legend before the computation", [](mw::LayerSwitches& s) { s.ReachDone = 0; }, Layer::ReachLegend, false},
        {"reach legend with the area hidden", [](mw::LayerSwitches& s) { s.ShoRch = 0; }, Layer::ReachLegend, false},
        {"escape route profile: blue cross", [](mw::LayerSwitches& s) { s.na_deg = 3; }, Layer::GliderCross, true},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps the changes from adding up, so the rows can stand in any
        // order.
        mw::LayerSwitches s = everything_on();
        c.change(s);
        // EXPECT rather than ASSERT lets the remaining rows run after a failure; the message gives
        // the row's text and the layers that were drawn.
        EXPECT_EQ(has(mw::layers_drawn(s), c.layer), c.drawn) << c.what << ": " << names(mw::layers_drawn(s));
    }
}

TEST(LayerOrder, GliderCrossSilhouetteAndWindArrow) {
    mw::LayerSwitches s = everything_on();
    // The reach area has to be off first, since it would hide the silhouette and the arrow by
    // itself and the checks below would prove nothing about the cross.
    s.ShoRch = 0;
    s.na_deg = 0;   // a profile shown: the cross replaces the silhouette and the arrow
    auto ls = mw::layers_drawn(s);
    EXPECT_TRUE(has(ls, Layer::GliderCross));
    EXPECT_FALSE(has(ls, Layer::Silhouette));
    EXPECT_FALSE(has(ls, Layer::WindArrow));
    // -1 means no profile. The value 0 used above is already a valid one, so a test for "greater
    // than 0" would miss the first profile.
    s.na_deg = -1;
    s.WindSpeed = 0.5f;   // calm: no arrow
    ls = mw::layers_drawn(s);
    EXPECT_TRUE(has(ls, Layer::Silhouette));
    EXPECT_FALSE(has(ls, Layer::WindArrow));
    s.xbaro = 0;   // no barogram cursor: no glider
    // The wind is raised again so that the missing arrow below can only come from xbaro being 0,
    // not from the calm of the step before.
    s.WindSpeed = 30;
    ls = mw::layers_drawn(s);
    EXPECT_FALSE(has(ls, Layer::Silhouette));
    EXPECT_FALSE(has(ls, Layer::WindArrow));
    EXPECT_FALSE(has(ls, Layer::GliderCross));
}

// Comparisons with NaN are false, so a chain of range checks can let it fall through to the wrong
// colour, and converting -3.0e38 or an infinity to an integer is undefined in C++. Only plus
// infinity counts as high enough and comes out green.
TEST(TrackColourOfBadRows, NotANumberAndFarOutOfRangeAreRed) {
    EXPECT_EQ(mw::track_color(std::nanf(""), 1000, 0, 150), (Rgba{1, 0, 0}));
    EXPECT_EQ(mw::track_color(-3.0e38f, 1000, 0, 150), (Rgba{1, 0, 0}));
    EXPECT_EQ(mw::track_color(-INFINITY, 1000, 0, 150), (Rgba{1, 0, 0}));
    EXPECT_EQ(mw::track_color(INFINITY, 1000, 0, 150), (Rgba{0, 0.8f, 0}));
}

// Adds nothing to the base fixture but a suite name of its own; the window w used by the tests is
// inherited.
class LayerStrokes : public mw_test::WindowTest {};

TEST_F(LayerStrokes, SettingsFromTheOptionVector) {
    mw::OptionVector f{};
    f[mw::Slot::ShoDeg] = 1;
    f[mw::Slot::SftyG] = 150; f[mw::Slot::SftyH] = 200; f[mw::Slot::SftyF] = 300;
    // Wind speed and direction arrive as whole hundredths: 2550 becomes 25.5 and 27012 becomes
    // 270.12. The pen width 275 and the wind scale 120 below are divided by 100 in the same way.
    f[mw::Slot::WindSpeed] = 2550; f[mw::Slot::WindDir] = 27012;
    // The middle byte 0x33 is 51, and 51 / 255 = 0.2. The outer bytes are equal, so this colour
    // cannot show which end is red.
    f[mw::Slot::ColTsk] = 0xFF33FF;
    f[mw::Slot::WidTsk] = 275;
    // Only the lowest byte is set and it must come out at index 2, which fixes the order as red,
    // green, blue from the highest byte down.
    f[mw::Slot::ColWnd1] = 0x000080;
    f[mw::Slot::ColWnd2] = 0xFFFF00;
    f[mw::Slot::WindScale] = 120;
    // One call fills both w.switches and w.settings, so the checks below read from the two
    // structures.
    mw::take_options(w, f);
    EXPECT_EQ(w.switches.ShoDeg, 1);
    EXPECT_EQ(w.settings.SftyG, 150);
    EXPECT_EQ(w.settings.SftyH, 200);
    EXPECT_EQ(w.settings.SftyF, 300);
    EXPECT_FLOAT_EQ(w.switches.WindSpeed, 25.5f);
    EXPECT_FLOAT_EQ(w.switches.WindDir, 270.12f);
    EXPECT_FLOAT_EQ(w.settings.ColTsk[0], 1.0f);
    EXPECT_FLOAT_EQ(w.settings.ColTsk[1], 0.2f);
    EXPECT_FLOAT_EQ(w.settings.ColTsk[2], 1.0f);
    EXPECT_FLOAT_EQ(w.settings.WidTsk, 2.75f);
    EXPECT_FLOAT_EQ(w.settings.ColWnd1[2], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(w.settings.ColWnd2[1], 1.0f);
    EXPECT_FLOAT_EQ(w.settings.PlaneScale, 0.5f);   // start-up value 0 shows as 0.5
    EXPECT_FLOAT_EQ(w.settings.WindScale, 1.2f);
}

TEST_F(LayerStrokes, TaskFromItsFirstTurnpointWithSectors) {
    w.settings.ColTsk = {0.2f, 0.4f, 0.6f};
    w.settings.WidTsk = 3;
    w.store.nb_wp = 3;
    w.store.wp_pp[0] = {100, 100, 300};   // the start place: not joined
    w.store.wp_pp[1] = {1000, 2000, 300};
    w.store.wp_pp[2] = {5000, 6000, 300};
    // Turnpoint 1 gets a triangular sector and turnpoint 2 none. An empty sector must add no
    // stroke, which is why two strokes are expected: the joined route and one sector.
    w.store.wp_sec_num[1] = 3;
    w.store.wp_sec[1][0] = {900, 1900};
    w.store.wp_sec[1][1] = {1100, 1900};
    w.store.wp_sec[1][2] = {1000, 2100};
    w.store.wp_sec_num[2] = 0;
    auto s = mw::task_strokes(w);
    ASSERT_EQ(s.size(), 2u);
    // With nb_wp = 3 the line runs over points 1 and 2 only, two vertices; the start place counts
    // in nb_wp but is left out of the line.
    ASSERT_EQ(s[0].v.size(), 2u);
    EXPECT_EQ(s[0].v[0].x, 1000);
    EXPECT_EQ(s[0].v[1].y, 6000);
    EXPECT_EQ(s[0].width, 3);
    EXPECT_EQ(s[0].v[0].color, (Rgba{0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(s[1].prim, mw::Prim::LineStrip);   // open sector outline
    EXPECT_EQ(s[1].v.size(), 3u);
    // The sector outline keeps its own width of 2.5 although WidTsk is 3, so the task width
    // setting applies to the route line alone.
    EXPECT_EQ(s[1].width, 2.5f);
    EXPECT_EQ(s[1].v[2].y, 2100);
    w.store.nb_wp = 1;   // the start place alone draws nothing
    EXPECT_TRUE(mw::task_strokes(w).empty());
}

// Builds a small airspace store by hand, with four square zones at known places, so a stroke can
// be matched to its zone by the x of its first vertex: zone 1 starts at 1000, zone 2 at 2000.
class Airspace : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        AsDisplayArrays& d = w.store.as;
        // Room for 4 zones and 4 x 4 = 16 points, just what the loop below fills. If this fails,
        // the fatal assertion leaves SetUp and the test body is not run on missing arrays.
        ASSERT_TRUE(d.allocate(4, 16));
        mw::init_airspace(w.store);
        // Has to come before the loop, which writes an activity entry for each of the four zones.
        w.store.size_zone_lists(4);
        // Zones 0..3: class 2 (C), class 7 (P), class 2 again, class 12 (CTR); four points each.
        const int cls[] = {2, 7, 2, 12};
        // Zone z owns the points 4z to 4z + 3, both ends included: zone 2 has 8 to 11. Its corners
        // run round a 500 m square starting at (1000z, 0), which leaves 500 m between neighbours.
        for (int z = 0; z < 4; ++z) {
            d.zon(0, z) = cls[z];
            d.zon(1, z) = 4 * z;
            d.zon(2, z) = 4 * z + 3;
            for (int k = 0; k < 4; ++k) {
                d.pp(0, 4 * z + k) = 1000.0f * z + (k == 1 || k == 2 ? 500.0f : 0.0f);
                d.pp(1, 4 * z + k) = k >= 2 ? 500.0f : 0.0f;
            }
            w.store.AS_Act[std::size_t(z)] = 1;
        }
        d.nbzon = 4;
        // Pen style and width are stored by class, not by zone, so zones 0 and 2, both of class 2,
        // share the width 2.
        d.sp(0, 7) = 1;   // class P dashed
        d.sp(1, 2) = 2;   // pen widths
        d.sp(1, 7) = 1;
        d.sp(1, 12) = 3;
        w.store.AS_Loaded = true;
    }
};

// Puts the four zones into different states: zone 0 plain, zone 1 penetrated, zone 2 switched off
// and zone 3 plain with a wider pen. The strokes come back in zone order, so the index into s is
// the zone number here.
TEST_F(Airspace, OutlinesByStateClassAndActivity) {
    w.store.AS_Trig[1] = 101;   // penetrated (and under the cursor)
    w.store.AS_Act[2] = 0;      // switched off by the user
    auto s = mw::airspace_strokes(w);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].width, 2.0f);
    EXPECT_EQ(s[0].stipple, 0);
    EXPECT_EQ(s[0].prim, mw::Prim::LineStrip);
    EXPECT_EQ(s[0].v.size(), 4u);
    // Taken from the store instead of written as numbers, so the test checks that the class colour
    // is used and does not depend on what that colour is.
    const auto& c2 = w.store.AS_Col[2];
    EXPECT_EQ(s[0].v[0].color, (Rgba{c2[0], c2[1], c2[2]}));
    // The penetrated zone is drawn at 3.5 in place of its class width of 1, while the dashes of
    // its class stay.
    EXPECT_EQ(s[1].width, 3.5f);            // penetrated
    EXPECT_EQ(s[1].stipple, 0x0F0F);        // dashed class pen
    EXPECT_EQ(s[2].v[0].color, (Rgba{0.4f, 0.4f, 0.4f, 0.666f}));   // inactive
    EXPECT_EQ(s[3].width, 3.0f);
    // Only penetrated zones.
    w.switches.AS_ShoAct = 1;
    s = mw::airspace_strokes(w);
    // With the filter on, the index into s no longer equals the zone number; the start at x = 1000
    // shows that the one stroke left is zone 1.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].v[0].x, 1000);
    // A hidden class is not drawn even when the flight penetrated it.
    w.store.AS_Sel[7] = 0;
    EXPECT_TRUE(mw::airspace_strokes(w).empty());
    // Stale results leave the outlines in their colours.
    w.switches.AS_ShoAct = 0;
    w.store.AS_Sel[7] = 1;
    // Marks the results as out of date. Track and escape routes turn grey in that state, as
    // StaleResultsGreyExceptAirspaceOutlines checks, but airspace outlines must not.
    w.run.PrmChng = 1;
    s = mw::airspace_strokes(w);
    EXPECT_EQ(s[0].v[0].color, (Rgba{c2[0], c2[1], c2[2]}));
    w.run.PrmChng = 0;
}

// Three zones are listed, in the order 2, 1, 3, with cur_zon as their count. Zone 3 drops out with
// its hidden class, so two strokes remain in list order: the switched-off zone 2 in grey, then
// zone 1, recognised by x = 1000.
TEST_F(Airspace, ZonesUnderTheCursorDrawnAgain) {
    w.store.CZ[0] = 2;
    w.store.CZ[1] = 1;
    w.store.CZ[2] = 3;
    w.store.cur_zon = 3;
    w.store.AS_Act[2] = 0;
    w.store.AS_Sel[12] = 0;   // zone 3's class hidden: not drawn
    auto s = mw::cursor_zone_strokes(w);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].width, 4.0f);
    EXPECT_EQ(s[0].stipple, 0);
    EXPECT_EQ(s[0].v[0].color, (Rgba{0.4f, 0.4f, 0.4f, 0.8f}));
    EXPECT_EQ(s[1].stipple, 0);           // no stipple even for the dashed class
    EXPECT_EQ(s[1].v[0].x, 1000);
}

// Loads the real silhouette points from the source tree, so these tests depend on RG_SOURCE_DIR
// and on the contents of that file.
class Silhouette : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        read_sil_file(std::string(RG_SOURCE_DIR) + "/mapwindow/silhouette.txt", w.store.xfu, w.store.yfu, w.store.xwi,
                          w.store.ywi, w.store.xta, w.store.yta, w.store.nfu, w.store.nwi, w.store.nta, w.store.njo);
        // Stops the test when the file was not read or its fuselage changed; the outline count in
        // the test body relies on nine points, split 3 + 4 + 2.
        ASSERT_EQ(w.store.nfu, 9);
    }
};

TEST_F(Silhouette, RotatedByTheHeadingBothHalvesOutlineThroughJunctions) {
    // Heading east (-90: clockwise from north), glider at (10000, 20000), 100 m per silhouette unit.
    const float X = 10000, Y = 20000, size = 100, scale = 0.5f;   // 2 x 0.5 x 100 = 100
    auto s = mw::silhouette_strokes(w, X, Y, -90, size, scale, false);
    // The halves follow one another: indices 0 to 3 are the mirrored one and 4 to 7 the unmirrored
    // one. Wings are therefore at 1 and 5, outlines at 3 and 7.
    ASSERT_EQ(s.size(), 8u);   // per half: fuselage, wing, tailplane, outline
    // Mirrored half first: its fuselage polygon starts at the nose (0, 1) -> east of the glider.
    EXPECT_EQ(s[0].prim, mw::Prim::Polygon);
    // Turning the nose (0, 1) by -90 degrees gives (1, 0), times 100 m. The tolerance is needed
    // because a float near 20000 has steps of about 0.002.
    EXPECT_NEAR(s[0].v[0].x, X + 100, 1e-2);
    EXPECT_NEAR(s[0].v[0].y, Y, 1e-2);
    // Unmirrored wing: its tip (1, 0.5) lies on the glider's right, the south side when heading east.
    const auto& wing = s[5];
    EXPECT_EQ(wing.prim, mw::Prim::Polygon);
    // The tip (1, 0.5) turned by -90 degrees becomes (0.5, -1), hence 50 m east and 100 m south of
    // the glider.
    EXPECT_NEAR(wing.v[1].x, X + 50, 1e-2);
    EXPECT_NEAR(wing.v[1].y, Y - 100, 1e-2);
    // Mirrored wing: the north side.
    EXPECT_NEAR(s[1].v[1].y, Y + 100, 1e-2);
    // Outline: fuselage 0..2, wing (4), fuselage 3..6, tailplane (4), fuselage 7..8.
    const auto& outline = s[7];
    EXPECT_EQ(outline.prim, mw::Prim::LineStrip);
    EXPECT_EQ(outline.v.size(), 3u + 4u + 4u + 4u + 2u);
    EXPECT_EQ(outline.width, scale);
    EXPECT_EQ(outline.v[0].color, (Rgba{0, 0, 1, 0.75f}));
    EXPECT_EQ(s[0].v[0].color, (Rgba{0, 0, 1, 0.45f}));
    // Heading north (0): nose straight up.
    s = mw::silhouette_strokes(w, X, Y, 0, size, scale, true);
    EXPECT_NEAR(s[0].v[0].x, X, 1e-2);
    EXPECT_NEAR(s[0].v[0].y, Y + 100, 1e-2);
    // The last argument switches blue to magenta. The opacity does not change with it: 0.45 for
    // the filled parts and 0.75 for the outline.
    EXPECT_EQ(s[0].v[0].color, (Rgba{1, 0, 1, 0.45f}));
    EXPECT_EQ(s[3].v[0].color, (Rgba{1, 0, 1, 0.75f}));
    // Without fuselage points nothing is drawn.
    w.store.nfu = 0;
    EXPECT_TRUE(mw::silhouette_strokes(w, X, Y, 0, size, scale, false).empty());
}

// The difference is taken round the circle and must be strictly below 10 degrees: 356 apart is
// really 4 and highlights, 350 apart is really 10 and does not.
TEST(SilhouetteColour, HighlightedNearTheMeasureStartHeading) {
    EXPECT_TRUE(mw::silhouette_highlighted(true, 45, 50));
    EXPECT_FALSE(mw::silhouette_highlighted(true, 40, 50));     // exactly 10 apart
    EXPECT_TRUE(mw::silhouette_highlighted(true, -178, 178));   // 356 apart: the same way round
    EXPECT_FALSE(mw::silhouette_highlighted(true, -170, 180));  // 350 apart
    EXPECT_FALSE(mw::silhouette_highlighted(false, 50, 50));    // no measure
}

TEST(WindArrowShape, PointsDownwindWithItsLabelBeyondTheBase) {
    mw::MapWindow w;
    w.settings.ColWnd1 = {0, 0, 0.5f};
    w.settings.ColWnd2 = {1, 1, 0};
    // 120 km/h from the north, L = 3 x 1 x 100 = 300: tip 150 m south of the glider, base 450 m north.
    auto arrow = mw::wind_arrow(w, 1000, 1000, 120, 0, 100, 1, 40);
    ASSERT_EQ(arrow.strokes.size(), 2u);
    const auto& fill = arrow.strokes[0];
    ASSERT_EQ(fill.prim, mw::Prim::Triangles);
    // Two triangles, one for each side of the arrow, which meet along the line from tip to notch.
    ASSERT_EQ(fill.v.size(), 6u);
    EXPECT_NEAR(fill.v[0].x, 1000, 1e-3);
    EXPECT_NEAR(fill.v[0].y, 1000 - 150, 1e-3);
    // The notch lies 330 m upwind, 120 m inside the base at 450 m, which gives the arrow its
    // swallowtail.
    EXPECT_NEAR(fill.v[1].y, 1000 + 300 * (0.5 + 0.6), 1e-2);   // notch
    // The corner is 90 m off the axis. The absolute value leaves open which side is drawn first.
    EXPECT_NEAR(std::fabs(fill.v[2].x - 1000), 300 * (0.1 + 0.2), 1e-2);
    EXPECT_NEAR(fill.v[2].y, 1000 + 450, 1e-2);
    EXPECT_EQ(fill.v[0].color, (Rgba{1, 1, 0}));
    const auto& outline = arrow.strokes[1];
    EXPECT_EQ(outline.prim, mw::Prim::LineLoop);
    EXPECT_EQ(outline.width, 1.75f);
    EXPECT_EQ(outline.v[0].color, (Rgba{0, 0, 0.5f}));
    EXPECT_NEAR(arrow.label_x, 1000, 1e-3);
    EXPECT_NEAR(arrow.label_y, 1000 + 450 + 40, 1e-2);
    // From the east: it points west.
    arrow = mw::wind_arrow(w, 1000, 1000, 120, 90, 100, 1, 40);
    EXPECT_NEAR(arrow.strokes[0].v[0].x, 1000 - 150, 1e-2);
    EXPECT_NEAR(arrow.strokes[0].v[0].y, 1000, 1e-2);
    // 1.5 x 300 = 450 m to the base plus the label distance of 40 gives 490, now to the east
    // because the base faces the wind.
    EXPECT_NEAR(arrow.label_x, 1000 + 490, 1e-2);
}

TEST_F(LayerStrokes, ManualRouteAndWindMeasure) {
    w.input.ppman[0] = {100, 100, 900};
    w.input.ppman[1] = {300, 400, 800};
    w.input.ppman[2] = {600, 500, 700};
    // Index of the last point, not a count: 2 means the three points 0 to 2. That is why an empty
    // route has -1.
    w.input.nman = 2;
    w.input.curman = 1;
    w.input.RchDeg = 0;
    auto s = mw::manual_route_strokes(w, 40);
    // One dashed line through the route plus a cross for each of the three points.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].v.size(), 3u);
    EXPECT_EQ(s[0].stipple, 0x8F8F);
    EXPECT_EQ(s[0].width, 2.25f);
    EXPECT_EQ(s[0].v[0].color, (Rgba{1, 1, 0}));
    EXPECT_EQ(s[1].v[0].x, 100 - 40);          // first point: full half-size
    EXPECT_EQ(s[2].v[0].x, 300 - 20);          // middle point: half of it
    EXPECT_EQ(s[2].v[0].color, (Rgba{1, 0.5f, 0}));   // the point following the mouse
    EXPECT_EQ(s[3].v[0].color, (Rgba{1, 1, 0}));
    EXPECT_EQ(s[3].width, 1.75f);
    w.input.RchDeg = 1;   // traced through the reach area: black, crosses at both ends only
    s = mw::manual_route_strokes(w, 40);
    // The line and two end crosses; the middle point loses its cross, so index 2 is now the last
    // point, at full half-size.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].v[0].color, (Rgba{0, 0, 0}));
    EXPECT_EQ(s[0].width, 1.5f);
    EXPECT_EQ(s[2].v[0].x, 600 - 40);

    auto m = mw::measure_strokes(1000, 2000, 3000, 2500, 50);
    // A dashed line between the two places and a solid cross at the start only, reaching 50 to the
    // left of x = 1000.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].stipple, 0x8F8F);
    EXPECT_EQ(m[0].width, 2.25f);
    EXPECT_EQ(m[0].v[1].x, 3000);
    EXPECT_EQ(m[0].v[0].color, (Rgba{1, 0, 1}));
    EXPECT_EQ(m[1].stipple, 0);
    EXPECT_EQ(m[1].v[0].x, 1000 - 50);
}

// Checks the normal colours first and then sets PrmChng, so the grey is shown to come from the
// flag and not from the rows.
TEST_F(LayerStrokes, StaleResultsGreyExceptAirspaceOutlines) {
    for (int i = 0; i < 3; ++i) w.store.pptrj[std::size_t(i)] = {float(i), 100.0f * i, 100.0f * i, 900, 400, -50, 3};
    w.store.ntrj = 3;
    // A row with the same negative value in its six fields is the header that opens an escape
    // route. Headers count in ndeg, so one header and two points make 3.
    w.store.ppdeg[0] = {-1000, -1000, -1000, -1000, -1000, -1000};
    w.store.ppdeg[1] = {0, 0, 0, 900, 400, 10101};
    w.store.ppdeg[2] = {0, 50, 50, 900, 400, 10102};
    w.store.ndeg = 3;
    const Rgba grey{0.6f, 0.6f, 0.6f};
    EXPECT_EQ(mw::track_strokes(w)[0].v[1].color, (Rgba{1, 0, 0}));
    EXPECT_EQ(mw::track_cross_strokes(w, 10)[0].v[0].color, (Rgba{1, 0.5f, 0}));
    w.run.PrmChng = 1;
    EXPECT_EQ(mw::track_strokes(w)[0].v[1].color, grey);
    EXPECT_EQ(mw::track_cross_strokes(w, 10)[0].v[0].color, grey);
    EXPECT_EQ(mw::escape_strokes(w)[0].v[0].color, grey);
    w.run.PrmChng = 0;
}

TEST_F(LayerStrokes, EscapeRoutePointsBeforeAnyHeaderAndShortRoutes) {
    w.store.ppdeg[0] = {0, 10, 10, 900, 400, 10101};   // no header before it: belongs to no route
    w.store.ppdeg[1] = {-1002, -1002, -1002, -1002, -1002, -1002};
    w.store.ppdeg[2] = {0, 20, 20, 900, 400, 10201};
    w.store.ppdeg[3] = {0, 30, 35, 900, 400, 10202};
    w.store.ndeg = 4;
    auto s = mw::escape_strokes(w);
    // The only stroke is made of rows 2 and 3. Row 0 must neither start a route nor be joined to
    // the one after the header.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].v.size(), 2u);
    EXPECT_EQ(s[0].v[0].color, (Rgba{1, 0.5f, 0}));
    w.store.ndeg = 99999;   // a count beyond the store's room reads no further than it
    EXPECT_NO_FATAL_FAILURE(mw::escape_strokes(w));
}

TEST_F(LayerStrokes, BorderOnlyAroundAWorkingWindow) {
    // Four zero bounds stand for no working window; without this case a border would collapse into
    // a single point at the origin.
    w.store.xwrk1 = w.store.xwrk2 = w.store.ywrk1 = w.store.ywrk2 = 0;
    EXPECT_TRUE(mw::border_strokes(w).empty());
    w.store.xwrk1 = 1000; w.store.xwrk2 = 9000; w.store.ywrk1 = 2000; w.store.ywrk2 = 7000;
    auto s = mw::border_strokes(w);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].stipple, 0x0FFF);
    EXPECT_EQ(s[0].width, 1.5f);
    EXPECT_EQ(s[0].prim, mw::Prim::LineLoop);
    // Vertex 2 is the corner diagonally opposite the start, so the loop walks round the rectangle
    // instead of crossing it.
    EXPECT_EQ(s[0].v[2].x, 9000);
    EXPECT_EQ(s[0].v[2].y, 7000);
    EXPECT_EQ(s[0].v[0].color, (Rgba{0.7f, 0.7f, 0.7f}));
    w.store.xwrk1 = w.store.xwrk2 = w.store.ywrk1 = w.store.ywrk2 = 0;
}

}  // namespace

namespace {

TEST(Batching, FewerPrimitivesSameSegments) {
    using mw::Prim;
    // Strokes made here share one colour, so whether two of them are joined depends only on type,
    // width, stipple and smoothing.
    auto mk = [](Prim p, float w, uint16_t st, bool smooth, std::vector<std::array<float, 2>> pts) {
        mw::Stroke s;
        s.prim = p;
        s.width = w;
        s.stipple = st;
        s.smooth = smooth;
        for (auto q : pts) s.v.push_back({q[0], q[1], {1, 0, 0}});
        return s;
    };
    const std::vector<mw::Stroke> in{
        mk(Prim::Polygon, 1.5f, 0, false, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}),       // 2 triangles
        mk(Prim::Polygon, 1.5f, 0, false, {{5, 5}, {6, 5}, {5, 6}}),               // 1 triangle, joined
        mk(Prim::LineLoop, 1.5f, 0, true, {{0, 0}, {1, 0}, {1, 1}}),              // 3 segments
        mk(Prim::LineStrip, 1.5f, 0, true, {{2, 2}, {3, 3}, {4, 2}}),             // 2 segments, joined
        mk(Prim::LineStrip, 2.5f, 0, true, {{7, 7}, {8, 8}}),                     // another width
        mk(Prim::LineStrip, 2.5f, 0x0F0F, true, {{0, 0}, {1, 1}, {2, 0}}),        // dashed: stays a strip
        mk(Prim::LineStrip, 2.5f, 0x0F0F, true, {{3, 0}, {4, 1}}),                // and is not joined
        mk(Prim::LineStrip, 1.0f, 0, true, {{9, 9}}),                              // a single point: nothing
    };
    const auto out = mw::batch_strokes(in);
    // Eight strokes become five: triangles, lines of width 1.5, lines of width 2.5 and the two
    // dashed strips. The single point leaves no empty batch behind.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].prim, Prim::Triangles);
    // A polygon with n corners gives n - 2 triangles: 2 + 1 = 3 triangles, or 9 vertices. The
    // second polygon therefore starts at vertex 6.
    ASSERT_EQ(out[0].v.size(), 9u);
    EXPECT_EQ(out[0].v[3].x, 0);   // second triangle of the fan: 0, 2, 3
    EXPECT_EQ(out[0].v[4].y, 1);
    EXPECT_EQ(out[0].v[6].x, 5);
    EXPECT_EQ(out[1].prim, Prim::Lines);
    // The loop gives 3 segments and the strip 2, with two vertices each: 10. Between loop and
    // strip no connecting segment may appear.
    ASSERT_EQ(out[1].v.size(), 10u);
    EXPECT_EQ(out[1].v[4].x, 1);   // the loop's closing segment: (1, 1) to (0, 0)
    EXPECT_EQ(out[1].v[4].y, 1);
    EXPECT_EQ(out[1].v[5].x, 0);
    EXPECT_TRUE(out[1].smooth);
    EXPECT_EQ(out[2].width, 2.5f);
    EXPECT_EQ(out[2].v.size(), 2u);
    EXPECT_EQ(out[3].prim, Prim::LineStrip);
    EXPECT_EQ(out[3].v.size(), 3u);
    EXPECT_EQ(out[4].prim, Prim::LineStrip);
    EXPECT_EQ(out[4].stipple, 0x0F0F);
}

class TrackPoints : public mw_test::WindowTest {};

TEST_F(TrackPoints, CloseFixesLeftOutColourChangesKept) {
    // 100 fixes 1 m apart eastwards; fixes 50..99 out of range.
    for (int i = 0; i < 100; ++i)
        w.store.pptrj[std::size_t(i)] = {float(i), float(i), 0, 1500, 300, i < 50 ? 500.0f : -20.0f, -200};
    w.store.ntrj = 100;
    // The height 500 in fixes 0 to 49 is above this limit and green, -20 in the later ones is red,
    // so the only colour change lies between fixes 49 and 50.
    w.settings.SftyH = 150;
    ASSERT_EQ(mw::track_strokes(w)[0].v.size(), 100u);   // no step: every fix
    const auto v = mw::track_strokes(w, 10)[0].v;
    // 99 m at a spacing of 10 m needs about ten points, plus the pair at the colour change and the
    // last fix; the limit of 20 leaves some slack.
    EXPECT_LT(v.size(), 20u);
    EXPECT_EQ(v.front().x, 0);
    EXPECT_EQ(v.back().x, 99);   // the last fix stays
    bool before = false, after = false;
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
        for (std::size_t j = k + 1; j < v.size(); ++j)
            EXPECT_GE(v[j].x, v[k].x);   // in the order of the fixes
        // Both sides of the change must be neighbours in the result. If one were thinned out, the
        // colour would change at the wrong place on the track.
        if (v[k].x == 49 && v[k + 1].x == 50) {
            before = v[k].color == (Rgba{0, 0.8f, 0});
            after = v[k + 1].color == (Rgba{1, 0, 0});
        }
    }
    EXPECT_TRUE(before && after) << "the colour change between fixes 49 and 50 keeps both";
    for (std::size_t k = 1; k < v.size(); ++k)
        if (v[k].color == v[k - 1].color && v[k].x != 99 && v[k].x != 49) {
            EXPECT_GE(v[k].x - v[k - 1].x, 10);
        }
    w.settings.SftyH = 0;
}

}  // namespace
