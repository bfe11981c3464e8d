// The latitude/longitude grid of a view: lines on their values, the step for the view's span, label
// anchors on the visible terrain's left and bottom edges, clipping to the terrain.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "foundation/utm.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_grid.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"

namespace {

// A terrain of about 117 x 111 km in the Alps (45..46 N, 6..7.5 E) and a map panel of 800 x 600.
class Grid : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        float rxm = 0, rym = 0;
        ASSERT_EQ(utm_init_grid(utm_source_of("grid-test"), 45.0, 46.0, 6.0, 7.5, 1300, 32, 'T', rxm, rym), 1);
        w.store.mapx = rxm;
        w.store.mapy = rym;
        w.layout.MapWid = 800;
        w.layout.MapTop = 600;
        w.switches.DrawGrid = 1;
        w.run.Computed = 1;
    }
    void TearDown() override {
        utm_forget();
        WindowTest::TearDown();
    }
    // A view of w metres wide, centred at (cx, cy) of the map frame.
    void view(float cx, float cy, float width) {
        w.view.resol = width / 800;
        w.view.xwMmin = cx - width / 2;
        w.view.xwMmax = cx + width / 2;
        w.view.ywMmin = cy - 600 * w.view.resol / 2;
        w.view.ywMmax = cy + 600 * w.view.resol / 2;
    }
    std::array<float, 2> latlon(std::array<float, 2> map_pt) {
        float lat = 0, lon = 0;
        xytolatlon(projection_in_force(), w.store.mapx - map_pt[0], map_pt[1], lat, lon);
        return {lat, lon};
    }
};

TEST_F(Grid, LinesLieOnTheirValuesAndCoverTheView) {
    view(w.store.mapx / 2, w.store.mapy / 2, 40000);
    const mw::GridGeometry g = mw::grid_geometry(w);
    ASSERT_TRUE(g.ok);
    // The latitude range is the view's widened by 0.1 degree each side; the step follows the span.
    const float vh = 30000.0f / 111000.0f;   // about 0.27 degree high
    EXPECT_NEAR(g.latmax - g.latmin, vh + 0.2, 0.02);
    EXPECT_DOUBLE_EQ(g.Dlat, mw::grid_step(g.latmax - g.latmin));
    EXPECT_DOUBLE_EQ(g.Dlon, mw::grid_step(g.lonmax - g.lonmin, std::cos((g.latmin + g.latmax) / 2 * std::numbers::pi / 180)));
    EXPECT_DOUBLE_EQ(g.Dlat, 1.0 / 12);   // 0.47 degree: every 5 minutes
    // First line: the first multiple of the step in the range; lines up to the upper bound.
    EXPECT_GE(g.Lat0, g.latmin);
    EXPECT_LT(g.Lat0 - g.Dlat, g.latmin);
    EXPECT_NEAR(std::remainder(g.Lat0, g.Dlat), 0, 1e-9);
    EXPECT_LE(g.Lat0 + (g.NbLat - 1) * g.Dlat, g.latmax);
    EXPECT_GT(g.Lat0 + g.NbLat * g.Dlat, g.latmax);
    ASSERT_EQ(int(g.lat_lines.size()), g.NbLat);
    ASSERT_EQ(int(g.lon_lines.size()), g.NbLon);
    for (int i = 0; i < g.NbLat; ++i) {
        ASSERT_EQ(g.lat_lines[std::size_t(i)].size(), 26u);
        for (const auto& p : g.lat_lines[std::size_t(i)]) EXPECT_NEAR(latlon(p)[0], g.Lat0 + i * g.Dlat, 2e-4);
        // West to east in the map frame.
        EXPECT_LT(g.lat_lines[std::size_t(i)].front()[0], g.lat_lines[std::size_t(i)].back()[0]);
    }
    for (int i = 0; i < g.NbLon; ++i) {
        for (const auto& p : g.lon_lines[std::size_t(i)]) EXPECT_NEAR(latlon(p)[1], g.Lon0 + i * g.Dlon, 2e-4);
        // North end first.
        EXPECT_GT(g.lon_lines[std::size_t(i)].front()[1], g.lon_lines[std::size_t(i)].back()[1]);
    }
    EXPECT_FALSE(g.clip);   // the view lies inside the terrain
}

TEST_F(Grid, StepGrowsWithTheView) {
    struct Case {
        float width;
        double dlat;
    } cases[] = {{40000, 1.0 / 12}, {90000, 1.0 / 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        view(w.store.mapx / 2, w.store.mapy / 2, c.width);
        const mw::GridGeometry g = mw::grid_geometry(w);
        ASSERT_TRUE(g.ok);
        EXPECT_DOUBLE_EQ(g.Dlat, c.dlat);
    }
    // A view far larger than the terrain is clamped to it: a span of 1.0 + 0.2 degree.
    view(w.store.mapx / 2, w.store.mapy / 2, 2000000);
    const mw::GridGeometry g = mw::grid_geometry(w);
    EXPECT_NEAR(g.latmax - g.latmin, 1.2, 0.05);
    EXPECT_DOUBLE_EQ(g.Dlat, 0.25);
    EXPECT_TRUE(g.clip);
    // Clipped to the terrain's rectangle on screen.
    EXPECT_NEAR(g.clip_x0, (0 - w.view.xwMmin) / w.view.resol, 0.01);
    EXPECT_NEAR(g.clip_x1, (w.store.mapx - w.view.xwMmin) / w.view.resol, 0.01);
    EXPECT_NEAR(g.clip_y1, (w.store.mapy - w.view.ywMmin) / w.view.resol, 0.01);
}

TEST_F(Grid, LabelAnchorsOnTheVisibleTerrainsEdges) {
    view(w.store.mapx / 2, w.store.mapy / 2, 40000);
    mw::GridGeometry g = mw::grid_geometry(w);
    ASSERT_EQ(g.ip_Lat.size(), g.lat_lines.size());
    int inside = 0;
    for (std::size_t i = 0; i < g.ip_Lat.size(); ++i) {
        const auto a = g.ip_Lat[i];
        if (a[0] == -1000) continue;
        EXPECT_FLOAT_EQ(a[0], 1);   // the view's left edge lies in the terrain
        // The anchor is on the line: back in metres, its latitude is the line's.
        const float y = (a[1] - 1) * w.view.resol + w.view.ywMmin;
        EXPECT_NEAR(latlon({w.view.xwMmin, y})[0], g.Lat0 + double(i) * g.Dlat, 1e-3);
        if (a[1] >= 0 && a[1] <= 600) ++inside;
    }
    EXPECT_GE(inside, 2);
    for (std::size_t i = 0; i < g.ip_Lon.size(); ++i) {
        const auto a = g.ip_Lon[i];
        if (a[0] == -1000) continue;
        EXPECT_FLOAT_EQ(a[1], 1);
        const float x = (a[0] - 1) * w.view.resol + w.view.xwMmin;
        EXPECT_NEAR(latlon({x, w.view.ywMmin})[1], g.Lon0 + double(i) * g.Dlon, 1e-3);
    }
    // Labels: the lines whose anchor lies in the panel, with their values.
    const auto labels = mw::grid_label_items(w, g, 19);
    int lat = 0, lon = 0;
    for (const auto& l : labels) {
        EXPECT_TRUE(l.x >= 0 && l.x <= 800 && l.y >= 0 && l.y <= 600) << l.text;
        (l.latitude ? lat : lon)++;
        const char last = l.text.back();
        EXPECT_EQ(last, l.latitude ? 'N' : 'E');
        // Bottom labels: the line's anchor at 1 pixel would put the text below the panel; it goes
        // 4 pixels above the edge instead.
        if (!l.latitude) {
            EXPECT_FLOAT_EQ(l.y, 5);
        }
    }
    EXPECT_EQ(lat, inside);
    EXPECT_GE(lon, 2);
    // With the terrain's south edge in view the bottom labels hang below the line's anchor.
    view(w.store.mapx / 2, 10000, 40000);
    g = mw::grid_geometry(w);
    int below = 0;
    for (const auto& l : mw::grid_label_items(w, g, 19)) {
        if (l.latitude) continue;
        EXPECT_NEAR(l.y, (0 - w.view.ywMmin) / w.view.resol + 1 - 19 - 4, 0.01);
        ++below;
    }
    EXPECT_GE(below, 2);
}

// The latitude labels on the left edge are not hidden under the boxes drawn there: where the
// landing-field class box or the airspace legend covers the edge, they start right of it.
TEST_F(Grid, LatitudeLabelsBesideTheLeftEdgeBoxes) {
    view(w.store.mapx / 2, w.store.mapy / 2, 40000);
    w.view.selboxtop = 600;
    w.layout.AS_HTyp = 26;
    struct Case {
        int sel_dif, airspace;
        float covered_below;   // the boxes cover the left edge from here to the top
    } cases[] = {{0, 0, 601}, {1, 0, 600 - 130}, {0, 1, 600 - 135 - 13 * 26}, {1, 1, 600 - 135 - 13 * 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sel_dif * 10 + c.airspace);
        w.store.SelDif = c.sel_dif;
        w.switches.ShoAS = c.airspace;
        w.store.as.nbzon = c.airspace;
        int moved = 0, kept = 0;
        for (const auto& l : mw::grid_label_items(w, mw::grid_geometry(w), 19)) {
            if (!l.latitude) continue;
            if (l.y + 19 > c.covered_below) {
                EXPECT_GE(l.x, 31) << l.text << " at " << l.y;
                ++moved;
            } else {
                EXPECT_FLOAT_EQ(l.x, 1) << l.text << " at " << l.y;
                ++kept;
            }
        }
        EXPECT_GE(moved + kept, 2);
        if (c.sel_dif || c.airspace) {
            EXPECT_GE(moved, 1);
        }
    }
    w.store.as.nbzon = 0;
}

TEST_F(Grid, NothingWithoutAProjectionOrAView) {
    view(w.store.mapx / 2, w.store.mapy / 2, 40000);
    w.view.resol = 0;
    EXPECT_FALSE(mw::grid_geometry(w).ok);
    view(w.store.mapx / 2, w.store.mapy / 2, 40000);
    utm_forget();
    EXPECT_FALSE(mw::grid_geometry(w).ok);
    EXPECT_TRUE(mw::grid_label_items(w, mw::grid_geometry(w), 19).empty());
}

TEST_F(Grid, LabelTextsGoThroughTheKitOnlyWhenTheGridIsOn) {
    w.layout.Font_C = kit_.load_font("arialbd.ttf");
    view(w.store.mapx / 2, w.store.mapy / 2, 40000);
    w.switches.DrawGrid = 0;
    const auto before = kit_.count("draw_text");
    mw::draw_grid_labels(w);
    EXPECT_EQ(kit_.count("draw_text"), before);
    w.switches.DrawGrid = 1;
    mw::draw_grid_labels(w);
    const auto n = std::size_t(kit_.count("draw_text") - before);
    EXPECT_EQ(n, mw::grid_label_items(w, mw::grid_geometry(w), 19).size());
    EXPECT_GE(n, 4u);
}

}  // namespace
