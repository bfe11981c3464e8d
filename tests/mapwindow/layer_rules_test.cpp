// Colour and text rules of the map layers, the barogram, the profile panel, the reach display and
// the progress overlay; no display needed.
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/map_colors.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::Rgba;
// kRed is shared by the track, missing-height, field, escape-route and glide-ratio tests, so
// changing it changes what all of them expect.
const Rgba kRed{1, 0, 0}, kPurple{0.6f, 0.365f, 0.718f}, kGreen{0, 0.8f, 0}, kYellowGreen{0.7f, 0.9f, 0.2f},
    kBlue{0, 0, 1}, kCyan{0, 1, 1};

// The rows fix the order in which the rules apply. A margin from just below 0 down to -900 is red
// before the height is looked at, then low height gives purple, and only then do the status codes
// and the SftyH bands count. So {-500, 50} is red while {-995, 10} is purple.
TEST(TrackColour, ByMarginStatusAndLowHeight) {
    // With these values a height of 199 falls under the low-height threshold, and green starts at
    // 150 + 100 = 250.
    const int sfty_f = 200, sfty_h = 150;
    struct Case { float m, agl; Rgba want; const char* why; };
    const Case cases[] = {
        {-500, 50, kRed, "out of range wins over low height"},
        {-0.1f, 1000, kRed, "just below 0"},
        {-900, 1000, kRed, "lower end of the margin band"},
        {50, 199, kPurple, "reachable but below the low-height threshold"},
        {250, 1000, kGreen, "exactly SftyH + 100"},
        {249.9f, 1000, kYellowGreen, "just under SftyH + 100"},
        {0, 1000, kYellowGreen, "margin 0"},
        {-995, 1000, kBlue, "status -995"},
        {-998, 1000, kCyan, "status -998"},
        {-999, 1000, kCyan, "status -999"},
        {-996, 1000, kRed, "status -996"},
        {-997, 1000, kRed, "status -997"},
        {-995, 10, kPurple, "a status code at low height is purple (low height comes first)"},
    };
    // All rows fail on this one source line, so the streamed reason is what tells which row broke.
    for (const auto& c : cases) EXPECT_EQ(mw::track_color(c.m, c.agl, sfty_f, sfty_h), c.want) << c.why;
    // Without a low-height threshold a low fix keeps its margin colour.
    EXPECT_EQ(mw::track_color(50, 1, 0, sfty_h), kYellowGreen);
}

// The green component falls from 1 to 0 as the shortfall grows from 0 to SftyH. The -0.4 case
// expects pure yellow although (300 - 0.4) / 300 is about 0.9987, so such a fraction of a metre
// must not tint the colour.
TEST(MissingHeightColour, YellowToRedBlend) {
    EXPECT_EQ(mw::missing_height_color(0, 300), (Rgba{1, 1, 0}));
    EXPECT_EQ(mw::missing_height_color(-0.4f, 300), (Rgba{1, 1, 0}));
    EXPECT_EQ(mw::missing_height_color(-150, 300), (Rgba{1, 0.5f, 0}));   // (300 - 150) / 300
    EXPECT_EQ(mw::missing_height_color(-300, 300), kRed);
    // Blending over SftyH would divide by zero here, so full red is expected even for a shortfall
    // of 20.
    EXPECT_EQ(mw::missing_height_color(-20, 0), kRed);                    // no blend without SftyH
}

TEST(FieldColours, ClassSelectionAndHighlight) {
    EXPECT_EQ(mw::field_fill_color(0, true), (Rgba{0.5f, 1, 0.5f}));
    EXPECT_EQ(mw::field_fill_color(1, true), (Rgba{0, 0.5f, 0}));
    EXPECT_EQ(mw::field_fill_color(2, true), (Rgba{1, 0.5f, 0}));
    EXPECT_EQ(mw::field_fill_color(3, true), kRed);
    EXPECT_EQ(mw::field_fill_color(4, true), (Rgba{0, 0, 0}));
    EXPECT_EQ(mw::field_fill_color(5, true), (Rgba{1, 1, 0.5f, 0.5f}));
    // A class outside 0 to 5 falls back to the fill of class 0 instead of failing.
    EXPECT_EQ(mw::field_fill_color(9, true), (Rgba{0.5f, 1, 0.5f}));
    for (int cls = 0; cls <= 5; ++cls) EXPECT_EQ(mw::field_fill_color(cls, false), (Rgba{0.4f, 0.4f, 0.4f})) << cls;
    EXPECT_EQ(mw::field_outline(true), (mw::LineStyle{{1, 0, 1}, 3.5f}));
    EXPECT_EQ(mw::field_outline(false), (mw::LineStyle{{0, 0, 0}, 1.5f}));
}

// Three rules are layered: the code picks the colour, a stale route turns grey whatever its code,
// and selection overrides the grey. The last case sets both flags to pin that order.
TEST(EscapeRoutes, CodeStaleAndSelected) {
    EXPECT_EQ(mw::escape_route_style(-1000, false, false).color, kRed);
    EXPECT_EQ(mw::escape_route_style(-1001, false, false).color, (Rgba{0, 1, 0}));
    EXPECT_EQ(mw::escape_route_style(-1002, false, false).color, (Rgba{1, 0.5f, 0}));
    EXPECT_EQ(mw::escape_route_style(-1001, true, false).color, (Rgba{0.6f, 0.6f, 0.6f}));
    const auto sel = mw::escape_route_style(-1001, true, true);
    EXPECT_EQ(sel.color, (Rgba{1, 0, 1, 0.6666f}));
    EXPECT_EQ(sel.width, 6.0f);  // wider than any other route
}

// An empty width means the zone is not drawn at all. The class switch comes first, so a hidden
// class stays hidden even when penetrated; the third argument then drops the zones that are not
// penetrated. A penetrated zone gets 3.5 in place of the width passed in.
TEST(Zones, HiddenClassAndOnlyPenetrated) {
    EXPECT_FALSE(mw::zone_width(1, false, false, 2).has_value());   // penetrated, class hidden
    EXPECT_EQ(mw::zone_width(1, true, true, 2), 3.5f);
    EXPECT_FALSE(mw::zone_width(0, true, true, 2).has_value());
    EXPECT_EQ(mw::zone_width(0, true, false, 2), 2.0f);
    const Rgba cls{0.2f, 0.3f, 0.9f};
    EXPECT_EQ(mw::zone_color(cls, true, false), cls);
    EXPECT_EQ(mw::zone_color(cls, false, false), (Rgba{0.4f, 0.4f, 0.4f, 0.666f}));
    // The third argument changes only the opacity of the grey, from 0.666 to 0.8.
    EXPECT_EQ(mw::zone_color(cls, false, true), (Rgba{0.4f, 0.4f, 0.4f, 0.8f}));
}

// For h = 150 the bands meet at 150 and 250: 149 is orange, 150 and 249 are yellow, 250 is green.
// The mode decides which bands appear, and an empty result leaves the cell undrawn.
TEST(ReachCells, ModesAndHeights) {
    const int h = 150;
    EXPECT_FALSE(mw::reach_cell_color(0, h, 6).has_value());   // z exactly 0 is unreachable
    EXPECT_FALSE(mw::reach_cell_color(-5, h, 6).has_value());
    EXPECT_EQ(mw::reach_cell_color(149, h, 4), (Rgba{1, 0.5f, 0, 0.5f}));
    EXPECT_EQ(mw::reach_cell_color(150, h, 5), (Rgba{1, 1, 0, 0.5f}));
    EXPECT_EQ(mw::reach_cell_color(249, h, 5), (Rgba{1, 1, 0, 0.5f}));
    EXPECT_FALSE(mw::reach_cell_color(250, h, 5).has_value());   // comfortable cells: mode 6 only
    EXPECT_EQ(mw::reach_cell_color(250, h, 6), (Rgba{0, 1, 0, 0.5f}));
    EXPECT_FALSE(mw::reach_cell_color(100, h, 3).has_value());
    // The top text is 150 + 100 = 250, the same limit at which the cells turn green, so the legend
    // and reach_cell_color must change together. The bottom text is the second argument.
    const auto m = mw::reach_legend_texts(150, 200, false, 1.0f);
    EXPECT_EQ(m.top, "250 m AGL");
    EXPECT_EQ(m.middle, "150 m AGL");
    EXPECT_EQ(m.bottom, "200 m AGL");
    EXPECT_EQ(mw::reach_legend_texts(150, 200, true, 3.28084f).middle, "492 ft AGL");   // 150 x 3.28084 = 492.1
}

TEST(GlideRatioLabels, TextsAndColours) {
    // 10 km away, 150 m below: 10000 / 150 = 66.7.
    auto l = mw::glide_ratio_label(10000, 150, 1, false, 40, false);
    ASSERT_TRUE(l);
    // The ratio 66.7 is cut to 66, not rounded to 67.
    EXPECT_EQ(l->text, "GR=66");
    EXPECT_EQ(l->box, kRed);                                                  // 66 >= 1.05 x 40
    EXPECT_FALSE(mw::glide_ratio_label(20000, 150, 1, false, 40, false));   // 133
    EXPECT_FALSE(mw::glide_ratio_label(1000, 0, 1, false, 40, false));      // not below the glider
    EXPECT_EQ(mw::glide_ratio_label(10000, 150, 1, false, 40, true)->text, "F=66");
    // With wind factor 0.5: GR = 33 (green, 33 < 38), GR0 = 66.
    l = mw::glide_ratio_label(10000, 150, 0.5f, true, 40, false);
    // The wind factor scales the ratio first, 66.7 x 0.5 = 33.3, and the windless value follows in
    // brackets. The box colour goes by the scaled value: 66 would be red.
    EXPECT_EQ(l->text, "GR=33(66)");
    EXPECT_EQ(l->box, (Rgba{0, 1, 0}));
    // 4000 / 100 = 40 lies between the green limit of 38 and the red one of 1.05 x 40 = 42, which
    // leaves orange.
    EXPECT_EQ(mw::glide_ratio_label(4000, 100, 1, false, 40, false)->box, (Rgba{1, 0.5f, 0}));   // 40 = WGR
}

TEST(ProgressOverlay, LinesOfStagesAndPercentages) {
    // The texts in t carry over from call to call, so the calls below form one sequence and cannot
    // be reordered freely. bar starts at -1 so that the 0 after the first call proves it was
    // written.
    mw::OverlayTexts t;
    int bar = -1;
    EXPECT_EQ(mw::overlay_line(t, -7, false, "", bar), "Computing... 100%");   // start texts kept
    EXPECT_EQ(bar, 0);
    EXPECT_EQ(mw::overlay_line(t, -1, false, "", bar), "Computing:  ");
    EXPECT_EQ(mw::overlay_line(t, 42, false, "", bar), "Computing:    42%");
    EXPECT_EQ(bar, 42);
    EXPECT_EQ(mw::overlay_line(t, 100, false, "", bar), "Computing:   100%");
    EXPECT_EQ(mw::overlay_line(t, -3, true, "", bar), "Lecture des fichiers ");
    EXPECT_EQ(mw::overlay_line(t, -100, false, "Reach pass 2", bar), "Reach pass 2 ");
    EXPECT_EQ(bar, 100);
    // The text is Latin-1, one byte per accented letter. The literal is split after the second
    // \xE9 because the c that follows is a hex digit and would be read as part of the escape.
    EXPECT_EQ(mw::stage_text(-5, true), "T\xE9l\xE9" "chargement en cours, veuillez patienter");
    EXPECT_EQ(mw::stage_text(-6, false), "Pre-computing Airspace");
    // The bar covers the middle half at 100 %: 1000 / 4 = 250 to 250 + 500.
    EXPECT_EQ(mw::overlay_bar(1000, 100).x1, 250);
    EXPECT_EQ(mw::overlay_bar(1000, 100).x2, 750);
    // Integer arithmetic sets the pixels: 913 / 4 = 228 for the left end, and 913 x 42 / 200 = 191
    // for the length, so the bar ends at 419.
    EXPECT_EQ(mw::overlay_bar(913, 42).x2, 228 + 913 * 42 / 200);
}

class Baro : public mw_test::WindowTest {
protected:
    // Stores one track row and raises ntrj to cover it. ntrj is never lowered, so rewriting an
    // earlier row keeps the later ones in the track.
    void row(int i, float t, float x, float y, float z, float g, float m, float as = -999) {
        w.store.pptrj[std::size_t(i)] = {t, x, y, z, g, m, as};
        w.store.ntrj = std::max(w.store.ntrj, i + 1);
    }
};

TEST_F(Baro, GliderStateFromNeighbouringRows) {
    // North-east track: 30 m east and 40 m north every 10 s (5 m/s), climbing 2 m every 10 s.
    for (int i = 0; i < 4; ++i) row(i, 36000 + 10.0f * i, 30.0f * i, 40.0f * i, 1000 + 2.0f * i, 400, 120);
    mw::update_baro_data(w, 0);   // first row: no differences
    EXPECT_EQ(w.input.VPla, 0);
    EXPECT_EQ(w.input.VzPla, 0);
    EXPECT_EQ(w.input.HdgPla, 0);
    // MPla is the row's margin with its sign reversed, so a positive MPla means missing height.
    EXPECT_EQ(w.input.MPla, -120);
    // An inner row uses both neighbours: 60 m east and 80 m north make 100 m in 20 s, which is 5
    // m/s or 18 km/h, and the climb is 4 m in 20 s.
    mw::update_baro_data(w, 1);   // rows 0 and 2: 100 m in 20 s
    EXPECT_NEAR(w.input.VPla_mps, 5.0, 1e-4);
    EXPECT_NEAR(w.input.VPla, 18.0, 1e-3);
    EXPECT_NEAR(w.input.VzPla, 0.2, 1e-5);
    EXPECT_NEAR(w.input.HdgPla, std::atan2(40.0, 30.0) * 180 / std::numbers::pi - 90, 1e-3);   // -36.87: turned right of north
    mw::update_baro_data(w, 3);   // last row: rows 2 and 3
    EXPECT_NEAR(w.input.VPla_mps, 5.0, 1e-4);
    EXPECT_EQ(w.input.ZPla, 1006);
    // Adding this row also makes it the last one, so it is compared with row 3 and the time
    // difference is zero, which must not be divided by.
    row(4, 36030, 0, 0, 0, 0, 0);   // same time as row 3: no speed
    mw::update_baro_data(w, 4);
    EXPECT_EQ(w.input.VPla, 0);
}

// Speed is rounded, 97.6 to 98, but heights are cut: 1234.9 gives 1234, and the height above
// ground, 1234.9 - 400 = 834.9, gives 834.
TEST_F(Baro, StatePanelTexts) {
    w.input.TPla = 3600 * 10 + 17 * 60 + 5;
    w.input.VPla = 97.6f;
    w.input.VzPla = -1.26f;
    w.input.ZPla = 1234.9f;
    w.input.GPla = 400;
    w.input.MPla = 994.5f;
    auto rows = mw::baro_state_rows(w);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].value, "10:17:05");
    EXPECT_EQ(rows[1].value, "  98 km/h");
    EXPECT_EQ(rows[2].value, "-1.3 m/s");
    EXPECT_EQ(rows[3].value, " 1234 m");
    EXPECT_EQ(rows[4].value, "  834 m");
    EXPECT_EQ(rows[5].value, "  400 m");
    EXPECT_EQ(rows[6].value, "  994 m");
    EXPECT_TRUE(rows[6].dark_red);
    EXPECT_EQ(rows[6].y, 10);
    // Because of the reversed sign, 995 corresponds to the status code -995 and not to a real
    // shortfall, so the field stays blank. The 0.5 below is blank as well, being less than a whole
    // metre.
    w.input.MPla = 995;
    EXPECT_EQ(mw::baro_state_rows(w)[6].value, "");
    w.input.MPla = 0.5f;
    EXPECT_EQ(mw::baro_state_rows(w)[6].value, "");
}

TEST(BaroLines, MetresAndFeet) {
    auto m = mw::baro_alt_lines(2500, 1.0f, false, "m");
    ASSERT_EQ(m.size(), 3u);   // 0, 1000, 2000
    EXPECT_EQ(m[2].z_metres, 2000);
    EXPECT_EQ(m[2].label, "2000 m");
    // 2500 m = 8202 ft: lines at 0..8000 ft, labels on every second one.
    auto f = mw::baro_alt_lines(2500, 3.28084f, true, "ft");
    ASSERT_EQ(f.size(), 9u);
    // The position stays in metres whatever the display unit: the 1000 ft line lies at 304.8 m.
    // Only the label is in feet.
    EXPECT_NEAR(f[1].z_metres, 1000 / 3.28084, 1e-2);
    EXPECT_EQ(f[1].label, "");
    EXPECT_EQ(f[2].label, "2000 ft");
    EXPECT_EQ(f[8].label, "8000 ft");
    // Size fitting: 10 pixels a point; 150 wide fits at 14.
    EXPECT_EQ(mw::fitting_font_size(150, [](int s) { return 10 * s; }), 14);
    // There is room for 100 points here, yet the result stops at 16, the upper limit.
    EXPECT_EQ(mw::fitting_font_size(1000, [](int s) { return 10 * s; }), 16);
}

class Profile : public mw_test::ProfileTest {};

TEST_F(Profile, ExtentsAndCaps) {
    route({{0, 1500}, {10000, 1200}, {20000, 900}});
    ground({{0, 600}, {10000, 800}, {21000, 700}});
    mw::deg_minmax(w.profile, {});
    EXPECT_EQ(w.profile.ddmin, 0);
    // The distance range covers the terrain as well as the route: the ground reaches 21000 while
    // the route ends at 20000.
    EXPECT_EQ(w.profile.ddmax, 21000);
    EXPECT_EQ(w.profile.zdmax, 1750);   // 1500 + 250
    EXPECT_EQ(w.profile.zdmin, 600);
    mw::deg_minmax(w.profile, {2, 300, 0});
    EXPECT_EQ(w.profile.zdmax, 1100);   // 800 + 300
    mw::deg_minmax(w.profile, {3, 300, 100});
    EXPECT_EQ(w.profile.zdmax, 1050);   // 100 + 300 + 400 would cut the terrain: 800 + 250 above it
    mw::deg_minmax(w.profile, {4, 100, 0});
    // Mode 4 counts its limit from the highest route point, 1500 + 100, whereas mode 1 below takes
    // the limit as an absolute altitude.
    EXPECT_EQ(w.profile.zdmax, 1600);
    mw::deg_minmax(w.profile, {1, 3000, 0});
    EXPECT_EQ(w.profile.zdmax, 3000);
    ground({{0, 400}, {21000, 2500}});   // low terrain floor goes to 0; high terrain raises the top
    mw::deg_minmax(w.profile, {});
    EXPECT_EQ(w.profile.zdmin, 0);
    EXPECT_EQ(w.profile.zdmax, 3500);   // 2500 and two fifths of it above, for the text over the ridge
    mw::deg_minmax(w.profile, {1, 2000, 0});
    EXPECT_EQ(w.profile.zdmax, 3500);   // no cap cuts the terrain
}

TEST_F(Profile, PanelPlaces) {
    EXPECT_EQ(mw::profile_viewport(0, 900, 600), (mw::Viewport{0, 0, 555, 150}));
    EXPECT_EQ(mw::profile_viewport(1, 900, 600), (mw::Viewport{0, 0, 555, 150}));
    EXPECT_EQ(mw::profile_viewport(2, 900, 600), (mw::Viewport{0, 0, 900, 150}));
    // 345 = 900 - 555 sets the panel against the right edge. y counts upwards from the bottom, so
    // the later places with y = 600 - 150 = 450 are at the top.
    EXPECT_EQ(mw::profile_viewport(3, 900, 600), (mw::Viewport{345, 0, 555, 150}));
    EXPECT_EQ(mw::profile_viewport(4, 900, 600), (mw::Viewport{345, 450, 555, 150}));   // top right
    EXPECT_EQ(mw::profile_viewport(5, 900, 600), (mw::Viewport{0, 450, 900, 150}));
    EXPECT_EQ(mw::profile_viewport(6, 900, 600), (mw::Viewport{0, 450, 555, 150}));
}

TEST_F(Profile, Titles) {
    // 20 km from 1200 m to a field at 400 m: DH 800, GR 25.0.
    route({{0, 1200}, {20000, 600}});
    // The last ground point is the target elevation: DH = 1200 - 400 = 800 and GR = 20000 / 800.
    // The route's own final height of 600 plays no part in either.
    ground({{0, 500}, {20000, 400}});
    w.profile.ty_deg = 0;
    EXPECT_EQ(mw::profile_title(w, {true, 0, "", false}), "20.0 km (DH=800 m, GR=25.0) ");
    EXPECT_EQ(mw::profile_title(w, {true, 0, "", true}), "20.0 km (DH=800 m, F=25.0) ");
    w.profile.ty_deg = 1;   // final height 600 - 400 = 200; half of it
    EXPECT_EQ(mw::profile_title(w, {false, 37230, "Hill Field", false}),
              "10:20:30 - 20.0 km (DH=800 m, GR=25.0) towards Hill Field - dh=100 m");
    route({{0, 300}, {20000, 200}});   // start below the target's terrain
    w.profile.ty_deg = 0;
    // Dividing by the negative height difference would give -200, so the title shows the fixed
    // ratio 1000.0 instead.
    EXPECT_EQ(mw::profile_title(w, {true, 0, "", false}), "20.0 km (DH=-100 m, GR=1000.0) ");
}

// Route height is interpolated at the ground points and compared with the terrain plus the second
// argument. The outcome is 0 when that clearance is missing, 1 when the arrival height also
// satisfies SftyH, and 2 when the arrival is lower than SftyH.
TEST_F(Profile, ManualRouteColour) {
    ground({{0, 500}, {5000, 800}, {10000, 400}});
    route({{0, 1500}, {10000, 600}});          // at 5 km: 1050 >= 800 + 200; ends 200 above
    EXPECT_EQ(mw::manual_route_outcome(w, 200, 150), 1);
    EXPECT_EQ(mw::manual_route_outcome(w, 200, 250), 2);   // 200 below SftyH 250
    route({{0, 1100}, {10000, 600}});          // at 5 km: 850 < 1000
    EXPECT_EQ(mw::manual_route_outcome(w, 200, 150), 0);
    route({{0, 1500}, {10000, 400}});          // arrives at the ground
    EXPECT_EQ(mw::manual_route_outcome(w, 200, 150), 0);
    EXPECT_EQ(mw::profile_route_color(2), (Rgba{1, 0.5f, 0}));
}

}  // namespace

namespace {

class Overlay : public mw_test::WindowTest {};

TEST_F(Overlay, DrawsTheLineOfTheProgressInTheWindowsLanguage) {
    open_window(912, 720);
    mw::set_progress(w, -1);
    mw::write_computing(w);
    mw::set_progress(w, 42);
    mw::write_computing(w);
    EXPECT_EQ(w.run.overlay.bar, 42);
    // The language changes between two draws, and the next line must already be French, so it is
    // looked up at drawing time or when the progress is set, not once at opening.
    w.settings.LangFR = 1;
    mw::set_progress(w, -4);
    mw::write_computing(w);
    EXPECT_EQ(w.run.Progress, -4);
    std::vector<std::string> texts;
    // Keeps only calls that begin with "draw_text ", which is 10 characters long. The search from
    // position 10 skips the next field, and the rest is the text with its own spaces intact.
    for (const auto& c : kit_.calls)
        if (c.rfind("draw_text ", 0) == 0) texts.push_back(c.substr(c.find(' ', 10) + 1));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Computing:  ");
    EXPECT_EQ(texts[1], "Computing:    42%");
    EXPECT_EQ(texts[2], "Ombrage ");
    EXPECT_EQ(kit_.font_size(), 32);
}

}  // namespace

namespace {

class BaroCurves : public mw_test::WindowTest {};

// The strokes come in a fixed order that the indices rely on: altitude curve, missing height,
// airspace ticks, ground bars.
TEST_F(BaroCurves, AltitudeByCheckMissingHeightAirspaceTicksAndTerrain) {
    // Fix 0 comfortable, fix 1 out of range by 150 m (SftyH 300) inside airspace, fix 2 no ground known.
    w.store.pptrj[0] = {100, 0, 0, 1500, 500, 600, -999};
    w.store.pptrj[1] = {110, 0, 0, 1400, 500, -150, 3};
    w.store.pptrj[2] = {120, 0, 0, 1300, -999, -995, -999};
    w.store.ntrj = 3;
    w.view.zmin = 0;
    w.view.zmax = 3000;
    auto s = mw::baro_strokes(w, false, 0, 300);
    ASSERT_EQ(s.size(), 4u);
    // A margin of 600 is above 300 + 100, hence green; -150 is red and the status -995 is blue,
    // the same colours as on the map track.
    EXPECT_EQ(s[0].v[0].color, (mw::Rgba{0, 0.8f, 0}));
    EXPECT_EQ(s[0].v[1].color, (mw::Rgba{1, 0, 0}));
    EXPECT_EQ(s[0].v[2].color, (mw::Rgba{0, 0, 1}));
    EXPECT_EQ(s[1].v[0].y, 0);        // positive margin: on the zero line
    EXPECT_EQ(s[1].v[1].y, -150);
    EXPECT_EQ(s[1].v[1].color, (mw::Rgba{1, 0.5f, 0}));   // (300 - 150) / 300
    EXPECT_EQ(s[1].v[2].y, 0);        // a status code: on the zero line
    ASSERT_EQ(s[2].v.size(), 2u);     // one tick, at t = 110, 0.0666 x 3000 each side of zmin
    EXPECT_EQ(s[2].v[0].x, 110);
    EXPECT_NEAR(s[2].v[1].y, 199.8, 1e-3);
    // Each bar takes two vertices, so fixes 0 and 1 give four. Fix 2 has the ground value -999 and
    // adds none.
    ASSERT_EQ(s[3].v.size(), 4u);     // ground bars at the two fixes with a known elevation
    EXPECT_EQ(s[3].v[1].y, 500);
    // When the check is stale, grey replaces the margin colours at every vertex of the altitude
    // curve.
    const auto stale = mw::baro_strokes(w, true, 0, 300);
    for (const auto& v : stale[0].v) EXPECT_EQ(v.color, (mw::Rgba{0.6f, 0.6f, 0.6f}));
}

}  // namespace
