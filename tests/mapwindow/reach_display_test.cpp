// What the map shows of the reach, without a display: the cells, runs, boundary and state crosses of
// a small grid by display mode, the arrival and glide-ratio labels with their texts, colours and
// anchors, the height legend's texts and the basic reach outline over a generated terrain.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/glide_terrain.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/reach_display.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"
#include "shared/shared_state.hpp"
#include "terrain/topogr.hpp"

using mw::Rgba;

namespace {

constexpr Rgba kOrange{1, 0.5f, 0}, kYellow{1, 1, 0}, kGreen{0, 1, 0};

class ReachPicture : public mw_test::WindowTest {
protected:
    // A grid of 5 x 3 cells at step 1, 100 m apart (x0 + sx * 100 i, 2000 + 100 j). Row 0 holds,
    // west to east, out of range, 50 m, 200 m, arrival 0 (unreachable) and 300 m; rows 1 and 2 are
    // out of range. States of row 0: -1, 1, 2, 0, 3; cell (0, 1) has the pass state 10.
    void grid(float x0, float sx) {
        w.settings.RcDim1 = w.reach.RcDim1_00 = 5;
        w.settings.RcDim2 = w.reach.RcDim2_00 = 3;
        w.reach.RchAllocated = 1;
        w.reach.RchGri = 1;
        ASSERT_TRUE(w.reach.ppp_rch.allocate({1, 3}, {1, 5}, {1, 3}));
        ASSERT_TRUE(w.reach.n_rch.allocate({1, 5}, {1, 3}));
        const float z0[5] = {-1000, 50, 200, 0, 300};
        const int s0[5] = {-1, 1, 2, 0, 3};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 5; ++i) {
                w.reach.ppp_rch(1, i + 1, j + 1) = x0 + sx * 100.0f * float(i);
                w.reach.ppp_rch(2, i + 1, j + 1) = 2000.0f + 100.0f * float(j);
                w.reach.ppp_rch(3, i + 1, j + 1) = j == 0 ? z0[i] : -1000.0f;
                w.reach.n_rch(i + 1, j + 1) = j == 0 ? s0[i] : -1;
            }
        w.reach.n_rch(1, 2) = 10;
    }
    static constexpr std::array<float, 4> kAll{-1e9f, 1e9f, -1e9f, 1e9f};
};

TEST_F(ReachPicture, FillsByDisplayMode) {
    grid(1000, 1);
    struct Case {
        int mode;
        std::size_t grey, green, squares;
    };
    // Mode 1 only the frame, boundary and origin; 2 and 4 grey over the unreachable runs (row 0: the
    // first cell, then the cell of arrival 0; rows 1 and 2 whole); 3 green runs; 4 to 6 squares, the
    // comfortable one only in 6.
    const Case cases[] = {{1, 0, 0, 0}, {2, 4, 0, 0}, {3, 0, 2, 0}, {4, 4, 0, 2}, {5, 0, 0, 2}, {6, 0, 0, 3}};
    for (const Case& c : cases) {
        const auto p = mw::reach_picture(w, c.mode, true, false, false, 150, kAll);
        ASSERT_TRUE(p.valid);
        EXPECT_EQ(p.grey.size(), c.grey) << c.mode;
        EXPECT_EQ(p.green.size(), c.green) << c.mode;
        EXPECT_EQ(p.squares.size(), c.squares) << c.mode;
        EXPECT_TRUE(p.crosses.empty());
    }
    // Not computed yet (passes under way): no fills at all.
    const auto early = mw::reach_picture(w, 6, false, false, false, 150, kAll);
    EXPECT_TRUE(early.squares.empty());
    EXPECT_EQ(early.boundary.size(), mw::reach_picture(w, 6, true, false, false, 150, kAll).boundary.size());

    const auto p4 = mw::reach_picture(w, 4, true, false, false, 150, kAll);
    EXPECT_FLOAT_EQ(p4.dx, 50);
    EXPECT_FLOAT_EQ(p4.dy, 50);
    // Row 0's grey runs: the first square, and the cell of arrival 0 up to the 300 m cell.
    EXPECT_FLOAT_EQ(p4.grey[0].x0, 950);
    EXPECT_FLOAT_EQ(p4.grey[0].x1, 1050);
    EXPECT_FLOAT_EQ(p4.grey[1].x0, 1250);
    EXPECT_FLOAT_EQ(p4.grey[1].x1, 1350);
    EXPECT_FLOAT_EQ(p4.grey[1].y0, 1950);
    EXPECT_FLOAT_EQ(p4.grey[1].y1, 2050);
    EXPECT_EQ(p4.grey[0].color, (Rgba{0.5f, 0.5f, 0.5f, 0.666f}));
    // A whole unreachable row covers the last square too.
    EXPECT_FLOAT_EQ(p4.grey[2].x0, 950);
    EXPECT_FLOAT_EQ(p4.grey[2].x1, 1450);
    EXPECT_EQ(p4.squares[0].color, (Rgba{1, 0.5f, 0, 0.5f}));   // 50 m: below SftyH
    EXPECT_EQ(p4.squares[1].color, (Rgba{1, 1, 0, 0.5f}));      // 200 m: below SftyH + 100
    EXPECT_FLOAT_EQ(p4.squares[1].x0, 1150);
    EXPECT_FLOAT_EQ(p4.squares[1].x1, 1250);
    const auto p3 = mw::reach_picture(w, 3, true, false, false, 150, kAll);
    EXPECT_FLOAT_EQ(p3.green[0].x0, 1050);   // cells 1 and 2
    EXPECT_FLOAT_EQ(p3.green[0].x1, 1250);
    EXPECT_FLOAT_EQ(p3.green[1].x0, 1350);   // the last cell, to its far edge
    EXPECT_FLOAT_EQ(p3.green[1].x1, 1450);
    EXPECT_EQ(p3.green[0].color, (Rgba{0, 1, 0, 0.25f}));
    // The grey cover only takes cells whose centre is in the view.
    const auto pv = mw::reach_picture(w, 2, true, false, false, 150, {-1e9f, 1320, -1e9f, 1e9f});
    EXPECT_FLOAT_EQ(pv.grey[1].x0, 1250);
    EXPECT_FLOAT_EQ(pv.grey[1].x1, 1350);   // the run stops at the first cell out of view
    EXPECT_FLOAT_EQ(pv.grey[2].x1, 1350);
}

TEST_F(ReachPicture, FrameBoundaryAndStateCrosses) {
    grid(1000, 1);
    w.settings.ColRng = {1, 0.2f, 1};
    const auto p = mw::reach_picture(w, 1, true, false, false, 150, kAll);
    EXPECT_FLOAT_EQ(p.frame[0][0], 950);
    EXPECT_FLOAT_EQ(p.frame[0][1], 1950);
    EXPECT_FLOAT_EQ(p.frame[2][0], 1450);
    EXPECT_FLOAT_EQ(p.frame[2][1], 2250);
    // Sides between a reached cell and an unreached one: right of cell 0 (-1000 | 50) and the tops
    // of cells 1, 2 and 4; none beside the cell of arrival 0.
    ASSERT_EQ(p.boundary.size(), 4u);
    EXPECT_FLOAT_EQ(p.boundary[0].x0, 1050);
    EXPECT_FLOAT_EQ(p.boundary[0].x1, 1050);
    EXPECT_FLOAT_EQ(p.boundary[0].y0, 1950);
    EXPECT_FLOAT_EQ(p.boundary[0].y1, 2050);
    EXPECT_FLOAT_EQ(p.boundary[1].y0, 2050);
    EXPECT_FLOAT_EQ(p.boundary[1].x0, 1050);
    EXPECT_FLOAT_EQ(p.boundary[1].x1, 1150);
    EXPECT_FLOAT_EQ(p.boundary[3].x0, 1350);
    EXPECT_EQ(p.boundary_color, (Rgba{1, 0.2f, 1}));
    // Debug mode: its own boundary colour, and a cross at every cell of state 0 or more coloured by
    // the state; the pass state 10 takes the colour of the cross before it.
    const auto d = mw::reach_picture(w, 1, true, true, false, 150, kAll);
    EXPECT_EQ(d.boundary_color, (Rgba{0.5f, 0, 0.25f}));
    ASSERT_EQ(d.crosses.size(), 5u);
    EXPECT_EQ(d.crosses[0].color, (Rgba{0, 1, 0}));
    EXPECT_EQ(d.crosses[1].color, (Rgba{1, 0, 0}));
    EXPECT_EQ(d.crosses[2].color, (Rgba{0, 0, 0}));
    EXPECT_EQ(d.crosses[3].color, (Rgba{1, 1, 1}));
    EXPECT_EQ(d.crosses[4].color, (Rgba{1, 1, 1}));
    EXPECT_FLOAT_EQ(d.crosses[4].y, 2100);
    // The pass-by-pass display shows the crosses with the usual boundary colour.
    const auto s = mw::reach_picture(w, 1, false, false, true, 150, kAll);
    EXPECT_EQ(s.crosses.size(), 5u);
    EXPECT_EQ(s.boundary_color, (Rgba{1, 0.2f, 1}));
}

TEST_F(ReachPicture, CellsNumberedAgainstTheMapAxisStillCoverTheirSquares) {
    // The engine's cells run westward with i: x falls as i grows.
    grid(5000, -1);
    const auto p = mw::reach_picture(w, 4, true, false, false, 150, kAll);
    EXPECT_FLOAT_EQ(p.dx, -50);
    auto lo = [](const mw::ReachRect& r) { return std::min(r.x0, r.x1); };
    auto hi = [](const mw::ReachRect& r) { return std::max(r.x0, r.x1); };
    EXPECT_FLOAT_EQ(lo(p.grey[0]), 4950);
    EXPECT_FLOAT_EQ(hi(p.grey[0]), 5050);
    EXPECT_FLOAT_EQ(lo(p.grey[2]), 4550);   // a whole row
    EXPECT_FLOAT_EQ(hi(p.grey[2]), 5050);
    EXPECT_FLOAT_EQ(lo(p.squares[0]), 4850);
    EXPECT_FLOAT_EQ(hi(p.squares[0]), 4950);
    EXPECT_FLOAT_EQ(mw::reach_picture(w, 1, true, false, false, 150, kAll).boundary[0].x0, 4950);
}

TEST_F(ReachPicture, NoGridNothingDrawn) {
    EXPECT_FALSE(mw::reach_picture(w, 6, true, true, true, 150, kAll).valid);
}

class FieldLabels : public mw_test::WindowTest {
protected:
    void SetUp() override {
        mw_test::WindowTest::SetUp();
        w.view.xwMmin = 0;
        w.view.ywMmin = 0;
        w.view.resol = 10;
        w.settings.SftyH = 150;
        w.store.nb_apt = 4;
        const float r[4] = {80, 150, 400, -9999};
        for (int i = 0; i < 4; ++i) {
            w.store.apt_pp[std::size_t(i)] = {1000.0f + 1000.0f * float(i), 3005.0f, 0};
            w.store.apt_rch[std::size_t(i)] = r[i];
            w.store.apt_sel[std::size_t(i)] = i != 2;
        }
    }
    static std::vector<std::string> texts(const std::vector<mw::FieldLabel>& ls) {
        std::vector<std::string> t;
        for (const auto& l : ls) t.push_back(l.text);
        return t;
    }
};

TEST_F(FieldLabels, ArrivalLabelsBySelectionLimitAndUnit) {
    using V = std::vector<std::string>;
    w.settings.N_ArrHei = 1;
    auto ls = mw::arrival_labels(w);
    EXPECT_EQ(texts(ls), (V{"80m", "150m"}));   // the unselected field and the unreached one: none
    EXPECT_EQ(ls[0].px, 100);
    EXPECT_EQ(ls[0].py, 300);                   // 300.5 truncated
    EXPECT_EQ(ls[0].box, kOrange);
    EXPECT_EQ(ls[1].box, kYellow);              // exactly SftyH: yellow
    w.settings.N_ArrHei = 2;
    ls = mw::arrival_labels(w);
    EXPECT_EQ(texts(ls), (V{"80m", "150m", "400m"}));
    EXPECT_EQ(ls[2].box, kGreen);
    w.settings.ArrHei = 150;                           // only heights below the limit
    EXPECT_EQ(texts(mw::arrival_labels(w)), (V{"80m"}));
    w.settings.ArrHei = -1;
    EXPECT_TRUE(mw::arrival_labels(w).empty());
    w.settings.ArrHei = 0;
    w.settings.N_ArrHei = 0;
    EXPECT_TRUE(mw::arrival_labels(w).empty());
    EXPECT_EQ(mw::arrival_text(400, true, 3.28084f), "1312ft");
    EXPECT_EQ(mw::arrival_text(99.9f, false, 1), "99m");
}

TEST_F(FieldLabels, ArrivalLabelsAreDrawnOnlyWithAShownArea) {
    open_window(900, 700);
    w.settings.N_ArrHei = 2;
    w.reach.ShoRch = 0;
    mw::draw_arrival_labels(w);
    EXPECT_EQ(kit_.count("draw_text"), 0);
    w.reach.ShoRch = 1;
    mw::draw_arrival_labels(w);
    EXPECT_EQ(kit_.count("draw_text"), 3);
    EXPECT_NE(std::find(kit_.calls.begin(), kit_.calls.end(), "draw_text " + std::to_string(w.layout.Font) + " 400m"),
              kit_.calls.end());
}

TEST_F(FieldLabels, GlideRatioLabelsInBothLanguagesAndWithWind) {
    using V = std::vector<std::string>;
    rg_fixture::glide_settings();
    w.input.XPla = 1000;
    w.input.YPla = 3005;
    w.input.ZPla = 150;
    w.settings.WGR = 40;
    // Fields 1 km and 2 km east at 0 m, one 10 km east 150 m below the glider, one above it.
    w.store.apt_pp[3] = {11000.0f, 3005.0f, 0};
    w.store.apt_pp[0] = {1000.0f, 3005.0f, 200};   // above the glider: none
    auto ls = mw::ggr_labels(w);
    EXPECT_EQ(texts(ls), (V{"GR=6", "GR=13", "GR=66"}));
    EXPECT_EQ(ls[2].px, 1100);
    EXPECT_EQ(ls[2].py, 300);
    EXPECT_EQ(ls[2].box, (Rgba{1, 0, 0}));   // 66 above 1.05 x 40
    EXPECT_EQ(ls[0].box, kGreen);
    w.store.apt_pp[3] = {21000.0f, 3005.0f, 0};  // 20 km: 133, no label
    EXPECT_EQ(mw::ggr_labels(w).size(), 2u);
    w.settings.LangFR = 1;
    EXPECT_EQ(mw::ggr_labels(w)[0].text, "F=6");
    // Wind from the east, 36 km/h: the glide eastward is into the wind.
    rg_fixture::set_wind(90, 36);
    w.switches.WindSpeed = 36;
    w.settings.LangFR = 0;
    const float f = fmod_f(-1, 0);
    ASSERT_GT(f, 1.2f);
    ls = mw::ggr_labels(w);
    EXPECT_EQ(ls[1].text, "GR=" + std::to_string(int(2000.0f / 150.0f * f)) + "(13)");
    w.settings.LangFR = 1;
    EXPECT_EQ(mw::ggr_labels(w)[1].text, "F=" + std::to_string(int(2000.0f / 150.0f * f)) + "(13)");
}

TEST_F(FieldLabels, LegendTextsOnlyForTheCellModes) {
    open_window(900, 700);
    w.settings.SftyG = 200;
    w.reach.ShoRch = 1;
    w.reach.ReachDone = 1;
    w.settings.DispReach = 3;
    mw::draw_reach_legend(w);
    EXPECT_EQ(kit_.count("draw_text"), 0);
    w.settings.DispReach = 4;
    mw::draw_reach_legend(w);
    const std::string f = "draw_text " + std::to_string(w.layout.Font) + " ";
    std::vector<std::string> drawn;
    for (const auto& c : kit_.calls)
        if (c.rfind(f, 0) == 0) drawn.push_back(c.substr(f.size()));
    EXPECT_EQ(drawn, (std::vector<std::string>{"250 m AGL", "150 m AGL", "200 m AGL"}));
    w.reach.ReachDone = 0;
    kit_.calls.clear();
    mw::draw_reach_legend(w);
    EXPECT_EQ(kit_.count("draw_text"), 0);
}

TEST_F(FieldLabels, BasicOutlineFromTheGlider) {
    rg_fixture::install_terrain(rg_fixture::flat_plane(0, 301));
    w.switches.ShoGGR = 1;
    w.input.XPla = trn001.x_scn_mx - rg_fixture::node_x(150);
    w.input.YPla = rg_fixture::node_y(150);
    w.input.ZPla = 400;
    const auto pts = mw::reach_outline_points(w.input.XPla, w.input.YPla, w.input.ZPla);
    ASSERT_EQ(pts.size(), 361u);
    // Over flat ground at 40:1 with 150 m clearance: about (400 - 150) x 40 = 10 km every way.
    for (std::size_t k = 0; k < 361; k += 45) {
        const float d = std::hypot(pts[k][0] - w.input.XPla, pts[k][1] - w.input.YPla);
        EXPECT_NEAR(d, 10000, 100) << k;
    }
    // Without a terrain there is no outline.
    altitude.zp.deallocate();
    EXPECT_TRUE(mw::reach_outline_points(w.input.XPla, w.input.YPla, w.input.ZPla).empty());
}

}  // namespace
