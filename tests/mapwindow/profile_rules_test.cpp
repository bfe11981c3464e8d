// The glide-path profile panel without a display: when it shows, the manual or escape route's colour,
// the clearance line, the safety marks and their texts, the title of the route shown, and what the
// panel writes through the kit.
#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::Rgba;

class ProfilePanel : public mw_test::ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        w.profile.na_deg = -1;
        w.input.ndeg_sel = 0;
        w.settings.SftyG = 200;
        w.settings.SftyH = 150;
    }
    void TearDown() override {
        w.input.ndeg_sel = 0;
        w.profile.na_deg = -1;
        w.profile.np_deg = w.profile.np_gnd = 0;
        w.settings.SftyG = w.settings.SftyH = 0;
        w.settings.PrfPos = 0;
        WindowTest::TearDown();
    }
};

TEST_F(ProfilePanel, ShownForAPickedEscapeRouteOrAManualRoute) {
    struct Case {
        int np, sel, na, man;
        bool shown;
    } cases[] = {
        {2, 0, -1, 0, false},  // nothing picked
        {2, 3, 5, 0, true},    // escape route picked
        {2, 3, -1, 0, true},   // picked, its field not found among the fields
        {1, 3, 5, 0, false},   // a single point
        {0, 3, 5, 0, false},
        {2, 0, -1, 1, true},   // manual route
        {1, 0, -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.np << " " << c.sel << " " << c.na << " " << c.man);
        w.profile.np_deg = c.np;
        w.input.ndeg_sel = c.sel;
        w.profile.na_deg = c.na;
        w.input.ManDeg = c.man;
        EXPECT_EQ(mw::profile_shown(w), c.shown);
    }
}

TEST_F(ProfilePanel, RouteColourFollowsTheRouteShown) {
    ground({{0, 500}, {5000, 800}, {10000, 400}});
    route({{0, 1100}, {10000, 600}});   // below the clearance line at 5 km
    w.profile.ty_deg = 1;
    w.input.ndeg_sel = 2;
    w.profile.na_deg = 0;
    EXPECT_FALSE(mw::profile_is_manual(w));
    EXPECT_EQ(mw::profile_outcome(w), 1);   // an escape route keeps its own outcome
    w.input.ndeg_sel = 0;
    w.profile.na_deg = -1;
    w.input.ManDeg = 1;
    EXPECT_TRUE(mw::profile_is_manual(w));
    EXPECT_EQ(mw::profile_outcome(w), 0);
    EXPECT_EQ(mw::profile_route_color(mw::profile_outcome(w)), (Rgba{1, 0, 0}));
}

TEST_F(ProfilePanel, ClearanceLineComesDownToTheArrivalHeight) {
    ground({{0, 500}, {4000, 800}, {9500, 400}, {10000, 400}});
    auto c = mw::clearance_line(w, 200, 150);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_FLOAT_EQ(c[0][1], 700);
    EXPECT_FLOAT_EQ(c[1][1], 1000);
    EXPECT_FLOAT_EQ(c[2][1], 575);   // half way down the last 1000 m: 600 -> 550
    EXPECT_FLOAT_EQ(c[3][1], 550);   // the target's terrain plus SftyH
    c = mw::clearance_line(w, 200, 250);  // SftyH above SftyG: no lowering
    EXPECT_FLOAT_EQ(c[3][1], 600);
    w.profile.np_gnd = 0;
    EXPECT_TRUE(mw::clearance_line(w, 200, 150).empty());
}

TEST_F(ProfilePanel, SafetyMarksAndTheirTexts) {
    ground({{0, 500}, {10000, 400}});
    route({{0, 1500}, {10000, 720}});
    w.profile.ty_deg = 1;
    w.profile.na_deg = 0;
    auto m = mw::safety_marks(w, 200, 150);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_FLOAT_EQ(m[0].z, 600);
    EXPECT_EQ(m[0].text, "200 m AGL");
    EXPECT_EQ(m[0].color, (Rgba{0.7f, 0.3f, 0}));
    EXPECT_FLOAT_EQ(m[1].z, 550);
    EXPECT_EQ(m[1].text, "150 m AGL");
    EXPECT_FLOAT_EQ(m[2].z, 720);
    EXPECT_EQ(m[2].text, "320 m AGL");
    EXPECT_EQ(m[2].color, (Rgba{0, 1, 0}));
    w.units.CUnitAlt = "ft";
    w.units.FCvAlt = 3.28084f;
    m = mw::safety_marks(w, 200, 150);
    EXPECT_EQ(m[0].text, "656 ft AGL");
    EXPECT_EQ(m[2].text, "1050 ft AGL");
}

TEST(ProfileTexts, SpreadAboutTheirOwnPlaces) {
    // Texts closer than a line are set one above the other, in order, the group centred on their
    // own places (weights: how strongly a text keeps its place); far apart ones stay.
    struct Case {
        std::vector<float> ys, weights, want;
    } cases[] = {
        {{100, 90, 150}, {}, {103, 87, 150}},
        {{100, 100, 100}, {}, {84, 100, 116}},
        {{10, 50, 90}, {}, {10, 50, 90}},
        {{10, 20, 60}, {}, {7, 23, 60}},           // a pair, far from the third
        {{10, 20, 36}, {}, {6, 22, 38}},           // the pair then reaches the third: one group
        // The arrival height between the two safety heights keeps its place, they make way.
        {{72, 84, 79}, {1, 1, 100}, {63, 95, 79}},
        {{72, 84, 90}, {1, 1, 100}, {58, 74, 90}},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = mw::spread_texts(c.ys, 16, c.weights);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 0.5f) << i << " of case " << c.ys[0];
    }
}

TEST_F(ProfilePanel, TitleOfTheRouteShownInBothLanguages) {
    // Escape route to field 1, from the fix at 10:20:30 (stored after the route's points).
    w.store.nb_apt = 2;
    w.store.apt_nam[1] = "Hill Field";
    route({{0, 1200}, {20000, 600}});
    w.profile.p2deg[2] = {37230, 0};
    ground({{0, 500}, {20000, 400}});
    w.input.ndeg_sel = 4;
    w.profile.na_deg = 1;
    w.profile.ty_deg = 1;
    EXPECT_EQ(mw::profile_title_now(w), "10:20:30 - 20.0 km (DH=800 m, GR=25.0) towards Hill Field - dh=100 m");
    w.settings.LangFR = 1;
    EXPECT_EQ(mw::profile_title_now(w), "10:20:30 - 20.0 km (DH=800 m, F=25.0) vers Hill Field - dh=100 m");
    // The manual route: no time, no field; its own outcome decides the dh part, not the outcome
    // left by the last escape route picked. 600 m at a field at 400: 200 above, reachable.
    w.input.ndeg_sel = 0;
    w.profile.na_deg = -1;
    w.input.ManDeg = 1;
    EXPECT_EQ(mw::profile_title_now(w), "20.0 km (DH=800 m, F=25.0)  - dh=100 m");
    route({{0, 1200}, {20000, 400}});   // arrives on the ground: red, no dh part
    EXPECT_EQ(mw::profile_title_now(w), "20.0 km (DH=800 m, F=25.0) ");
    route({{0, 1200}, {20000, 600}});
    w.settings.LangFR = 0;
    w.units.CUnitDis = "NM";
    w.units.FCvDis = 0.5399568f;
    EXPECT_EQ(mw::profile_title_now(w), "10.8 NM (DH=800 m, GR=25.0)  - dh=100 m");
}

TEST_F(ProfilePanel, DrawWritesTitleScaleAndSafetyTexts) {
    open_window(1000, 800);
    w.store.nb_apt = 1;
    w.store.apt_nam[0] = "Lake Strip";
    route({{0, 1800}, {30000, 1000}, {60000, 700}});
    w.profile.p2deg[3] = {36000, 0};
    ground({{0, 900}, {30000, 600}, {60000, 500}});
    w.input.ndeg_sel = 1;
    w.profile.na_deg = 0;
    w.profile.ty_deg = 1;
    mw::deg_minmax(w.profile, {});
    mw::set_ortho(w);
    ASSERT_TRUE(mw::profile_shown(w));
    mw::draw_deg(w);
    const auto t = texts();
    auto has = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    EXPECT_TRUE(has("10:00:00 - 60.0 km (DH=1300 m, GR=46.2) towards Lake Strip - dh=100 m"));
    EXPECT_TRUE(has("0"));      // distance labels every 50 km
    EXPECT_TRUE(has("50"));
    EXPECT_FALSE(has("100"));
    EXPECT_TRUE(has("1000"));   // altitude labels every 1000 m of the range (0..2050)
    EXPECT_TRUE(has("2000"));
    EXPECT_TRUE(has("200 m AGL"));
    EXPECT_TRUE(has("150 m AGL"));
    EXPECT_EQ(std::count(t.begin(), t.end(), "200 m AGL"), 2);   // SftyG and the final height
    // A route of one point draws nothing.
    kit_.calls.clear();
    w.profile.np_deg = 1;
    mw::draw_deg(w);
    EXPECT_TRUE(texts().empty());
}

TEST_F(ProfilePanel, PlaceAndCapFromTheOptionVector) {
    mw::OptionVector f{};
    f[mw::Slot::PrfPos] = 4;
    f[mw::Slot::EPrf_Max] = 2;
    f[mw::Slot::EPrf_Height] = 800;
    f[mw::Slot::EPrf_Z0] = 1200;
    // The place is a setting; the cap comes with the flight (its plan's profile top).
    mw::take_options(w, f);
    EXPECT_EQ(w.settings.PrfPos, 4);
    EXPECT_EQ(mw::profile_caps_now(w).mode, 0);
    mw::take_flight_settings(w, mw::decode(f));
    // A later settings take (its vector has no flight values) keeps what the flight brought.
    mw::take_options(w, mw::OptionVector{});
    const mw::ProfileCaps c = mw::profile_caps_now(w);
    EXPECT_EQ(c.mode, 2);
    EXPECT_EQ(c.height, 800);
    EXPECT_EQ(c.z0, 1200);
    // Mode 2 caps the top at the highest terrain plus the height.
    route({{0, 3000}, {10000, 2500}});
    ground({{0, 900}, {10000, 1000}});
    mw::deg_minmax(w.profile, c);
    EXPECT_EQ(w.profile.zdmax, 1800);
}

}  // namespace
