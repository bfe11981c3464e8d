// The escape route picked on the map with a right click, without a display: the blue cross goes
// where the route's profile puts its own (where the route meets the ground, or its end on a clear
// route), and the route is drawn over the flight track.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/map_layers.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::Layer;

class PickedRoute : public mw_test::ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        w.settings.SftyG = 200;
        w.settings.SftyH = 150;
        // Route 1: east 3 km, then north 4 km (7 km along its line); route 2: one leg west.
        const std::vector<mw::DegRow> rows = {
            {-1000, -1000, -1000, -1000, -1000, -1000},
            {36500, 10000, 20000, 1500, 300, 10101},
            {36500, 13000, 20000, 1350, 300, 10102},
            {36500, 13000, 24000, 1150, 300, 10103},
            {-1001, -1001, -1001, -1001, -1001, -1001},
            {36600, 10000, 20000, 1500, 300, 10201},
            {36600, 5000, 20000, 1250, 300, 10202},
        };
        for (std::size_t i = 0; i < rows.size(); ++i) w.store.ppdeg[i] = rows[i];
        w.store.ndeg = int32_t(rows.size());
    }
    void TearDown() override {
        w.input.ndeg_sel = -1;
        w.profile.na_deg = -1;
        w.store.ndeg = 0;
        w.settings.SftyG = w.settings.SftyH = 0;
        WindowTest::TearDown();
    }
    // An escape route picked on the map, as a right click leaves it: its number and outcome.
    void picked(int number, int outcome) {
        w.input.ndeg_sel = number;
        w.input.ManDeg = 0;
        w.profile.na_deg = 0;
        w.profile.ty_deg = outcome;
    }
};

TEST_F(PickedRoute, PointsAlongTheDrawnLineOfARoute) {
    struct Case {
        int track;
        float d;
        float x, y;
    } cases[] = {
        {1, 0, 10000, 20000},      // its first point
        {1, 1500, 11500, 20000},   // half way along the first leg
        {1, 3000, 13000, 20000},   // the corner
        {1, 5000, 13000, 22000},   // 2 km up the second leg
        {1, 7000, 13000, 24000},   // its last point
        {1, 9000, 13000, 24000},   // beyond its end: the last point
        {2, 2500, 7500, 20000},    // the other route, by its own points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "route " << c.track << " at " << c.d);
        const auto p = mw::escape_route_point(w, c.track, c.d);
        ASSERT_TRUE(p);
        EXPECT_NEAR((*p)[0], c.x, 0.5f);
        EXPECT_NEAR((*p)[1], c.y, 0.5f);
    }
    EXPECT_FALSE(mw::escape_route_point(w, 3, 100)) << "no such route";
    w.store.ndeg = 0;
    EXPECT_FALSE(mw::escape_route_point(w, 1, 100)) << "an empty store";
}

TEST_F(PickedRoute, TheCrossGoesWhereTheProfilePutsItsOwn) {
    // Route 1's profile (7 km) over a valley, then a ridge at 5 km.
    ground({{0, 500}, {4000, 600}, {5000, 1600}, {6000, 600}, {7000, 450}});
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> route;
        int outcome;
        float d;   // where the cross goes along the route
    } cases[] = {
        // Into the ridge's slope: coming down 0.05 m a metre from 1300 m at 4 km, it meets terrain
        // that rises 1 m a metre from 600 m there.
        {"meets the ridge", {{0, 1500}, {3000, 1350}, {7000, 1150}}, 0, 4000 + 700.0f / 1.05f},
        // Cut by the check where it met the ground, short of the ridge: its end.
        {"cut short", {{0, 1500}, {3000, 1350}}, 0, 3000},
        // Reaching its field over the ridge: its end at the field, not the click.
        {"reaches its field", {{0, 2200}, {3000, 2000}, {7000, 1700}}, 1, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.profile.np_deg = 0;
        for (const auto& p : c.route) w.profile.p2deg[std::size_t(w.profile.np_deg++)] = p;
        w.profile.p2deg[std::size_t(w.profile.np_deg)] = {36500, 0};   // the fix's time after the points
        picked(1, c.outcome);
        const std::optional<float> d = mw::profile_mark_distance(w);
        ASSERT_TRUE(d);
        EXPECT_NEAR(*d, c.d, 2.0f);
        // On the map, that far along the route's line.
        const auto p = mw::escape_route_point(w, 1, *d);
        ASSERT_TRUE(p);
        const float along = std::min(*d, 3000.0f), up = std::max(0.0f, *d - 3000.0f);
        EXPECT_NEAR((*p)[0], 10000 + along, 2.0f);
        EXPECT_NEAR((*p)[1], 20000 + up, 2.0f);
    }
    w.profile.np_deg = 1;
    EXPECT_FALSE(mw::profile_mark_distance(w)) << "a route of one point has no profile";
}

TEST_F(PickedRoute, DrawnOverTheTrack) {
    mw::LayerSwitches s;
    s.ntrj = 100;
    s.ShoDeg = 1;
    s.ndeg_sel = 2;
    const std::vector<Layer> ls = mw::layers_drawn(s);
    const auto track = std::find(ls.begin(), ls.end(), Layer::Trajectory);
    ASSERT_NE(track, ls.end());
    ASSERT_NE(track + 1, ls.end());
    EXPECT_EQ(track[1], Layer::SelectedEscape);
    EXPECT_LT(std::find(ls.begin(), ls.end(), Layer::Escape), track);
    struct Case {
        const char* what;
        int ShoDeg, ndeg_sel, ntrj;
    } hidden[] = {{"nothing picked", 1, -1, 100}, {"routes hidden", 0, 2, 100}, {"no track", 1, 2, 0}};
    for (const Case& c : hidden) {
        s.ShoDeg = c.ShoDeg;
        s.ndeg_sel = c.ndeg_sel;
        s.ntrj = c.ntrj;
        const std::vector<Layer> l = mw::layers_drawn(s);
        EXPECT_EQ(std::find(l.begin(), l.end(), Layer::SelectedEscape), l.end()) << c.what;
    }
    // The routes apart: the picked one alone over the track, the others under it, none twice.
    w.input.ndeg_sel = 1;
    const mw::EscapeStrokes apart = mw::escape_strokes_apart(w);
    ASSERT_EQ(apart.selected.size(), 1u);
    ASSERT_EQ(apart.others.size(), 1u);
    EXPECT_EQ(apart.selected[0].v.size(), 3u);
    EXPECT_EQ(apart.selected[0].v[0].color, (mw::Rgba{1, 0, 1, 0.6666f}));
    EXPECT_EQ(apart.others[0].v[1].x, 5000);
    w.input.ndeg_sel = -1;
    EXPECT_TRUE(mw::escape_strokes_apart(w).selected.empty());
    EXPECT_EQ(mw::escape_strokes_apart(w).others.size(), 2u);
}

}  // namespace
