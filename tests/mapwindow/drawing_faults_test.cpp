// Drawing rules of the map and the barogram that a pilot reads at a glance: what is drawn over what
// (the stretches out of gliding range over the rest of the track, the selected escape route over the
// others), label boxes that never cover one another or the scale bar, names that fit their buttons,
// a scale bar that stays small on a close view, and stale results grey in every curve.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_grid.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::LabelRect;
using mw::Rgba;

const Rgba kRed{1, 0, 0};
const Rgba kGrey{0.6f, 0.6f, 0.6f};

bool overlap(const LabelRect& a, const LabelRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

class DrawingFaults : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window(1000, 700);
        w.layout.Font_C = kit_.load_font("arialbd.ttf");
        w.settings.SftyH = 150;
    }
    void TearDown() override {
        w.settings.SftyH = 0;
        w.run.PrmChng = 0;
        w.input.ndeg_sel = -1;
        WindowTest::TearDown();
    }
    int text_width(int face, int size, std::string_view t) {
        kit_.set_font_size(size);
        return kit_.text_box(face, t).width;
    }
    int text_height(int face, int size) {
        kit_.set_font_size(size);
        return kit_.text_box(face, "0").height;
    }
};

// ---- the track: the stretches out of range last ------------------------------------------------------

// Out and back along one line, as the demo's flight over the ridge and home: out of range on the way
// out (fixes 20..39), in range on the way back over the same ground.
TEST_F(DrawingFaults, StretchesOutOfRangeAreDrawnOverTheWayBack) {
    const int n = 100;
    std::vector<bool> out(n, false);
    for (int i = 0; i < n; ++i) {
        const float x = i < 50 ? 10000.0f - 100.0f * float(i) : 5000.0f + 100.0f * float(i - 50);
        out[std::size_t(i)] = i >= 20 && i < 40;
        w.store.pptrj[std::size_t(i)] = {float(i), x, 20000, 1500, 300, out[std::size_t(i)] ? -200.0f : 400.0f, -200};
    }
    w.store.ntrj = n;
    for (float step : {0.0f, 150.0f}) {  // every fix, and fixes left out at a coarse scale
        SCOPED_TRACE(step);
        const auto s = mw::track_strokes(w, step);
        ASSERT_GE(s.size(), 2u);
        // After the whole track (stroke 0) come only the stretches out of range: every red point of
        // the track is in one of them, and they hold no other points than red ones and the point on
        // either side of a stretch.
        std::vector<std::pair<float, float>> red_late;
        for (std::size_t k = 1; k < s.size(); ++k) {
            ASSERT_GE(s[k].v.size(), 2u);
            EXPECT_EQ(s[k].width, s[0].width);
            for (std::size_t j = 0; j < s[k].v.size(); ++j) {
                const auto& v = s[k].v[j];
                if (v.color == kRed) red_late.push_back({v.x, v.y});
                else EXPECT_TRUE(j == 0 || j + 1 == s[k].v.size()) << "a point in range inside a late stroke";
            }
        }
        int red_in_track = 0;
        for (const auto& v : s[0].v)
            if (v.color == kRed) {
                ++red_in_track;
                EXPECT_NE(std::find(red_late.begin(), red_late.end(), std::make_pair(v.x, v.y)), red_late.end());
            }
        EXPECT_GT(red_in_track, 0);
    }
    // A track always in range, and stale results (all grey): the track alone.
    w.run.PrmChng = 1;
    EXPECT_EQ(mw::track_strokes(w).size(), 1u);
    w.run.PrmChng = 0;
    for (int i = 0; i < n; ++i) w.store.pptrj[std::size_t(i)][5] = 400;
    EXPECT_EQ(mw::track_strokes(w).size(), 1u);
}

// ---- escape routes: the selected one on top ------------------------------------------------------------

TEST_F(DrawingFaults, SelectedEscapeRouteIsDrawnLastAndWidest) {
    // Four routes crossing one point, in the order of their headers.
    const float codes[] = {-1001, -1000, -1002, -1001};
    int row = 0;
    for (int r = 0; r < 4; ++r) {
        const float c = codes[r];
        w.store.ppdeg[std::size_t(row++)] = {c, c, c, c, c, c};
        for (int k = 0; k < 3; ++k)
            w.store.ppdeg[std::size_t(row++)] = {0,
                                                 1000.0f * float(k),
                                                 500.0f * float(r) + 300.0f * float(k),
                                                 900,
                                                 400,
                                                 float(10000 + 100 * (r + 1) + k + 1)};
    }
    w.store.ndeg = row;
    for (int sel = 1; sel <= 4; ++sel) {
        SCOPED_TRACE(sel);
        w.input.ndeg_sel = sel;
        const auto s = mw::escape_strokes(w);
        ASSERT_EQ(s.size(), 4u);
        const auto& top = s.back();
        EXPECT_EQ(top.v[0].color, (Rgba{1, 0, 1, 0.6666f}));
        EXPECT_EQ(top.v[0].y, 500.0f * float(sel - 1));  // the selected route's own points
        for (std::size_t k = 0; k + 1 < s.size(); ++k) {
            EXPECT_LT(s[k].width, top.width);
            EXPECT_NE(s[k].v[0].color, top.v[0].color);
        }
        // The others keep their order.
        std::vector<float> ys;
        for (std::size_t k = 0; k + 1 < s.size(); ++k) ys.push_back(s[k].v[0].y);
        EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
    }
}

// ---- wind-measure texts ----------------------------------------------------------------------------------

TEST_F(DrawingFaults, WindMeasureBoxesDoNotCoverOneAnother) {
    w.layout.MapWid = 1000;
    w.layout.MapTop = 600;
    w.input.xcur = 300;
    w.input.ycur = 300;
    mw::MeasureResult r;
    r.lines = {"dt=100.0 s dist=7.2 km ", "dz=100.0 m VzC=1.0 m/s", "GS/wind=19.4 km/h, 270.0"};
    const int th = text_height(w.layout.Font, mw::kLabelFont);
    const auto items = mw::measure_label_items(w, r, th);
    ASSERT_EQ(items.size(), 3u);
    std::vector<LabelRect> boxes;
    for (const auto& it : items) {
        const int tw = text_width(w.layout.Font, mw::kLabelFont, it.text);
        boxes.push_back(mw::label_layout(it.style, it.x, it.y, tw, th, w.layout.MapWid, it.color).box);
    }
    EXPECT_EQ(items[0].y, 320);  // the first 20 pixels above the mouse, the others below it
    EXPECT_LT(items[1].y, items[0].y);
    EXPECT_LT(items[2].y, items[1].y);
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b) EXPECT_FALSE(overlap(boxes[a], boxes[b])) << a << " " << b;
}

// ---- grid labels and the scale bar --------------------------------------------------------------------------

TEST_F(DrawingFaults, LongitudeLabelsStayInsideThePanelAndClearOfTheScaleBar) {
    w.layout.MapWid = 1000;
    w.layout.MapTop = 600;
    w.view.xwMmin = 0;
    w.view.xwMmax = 20000;
    w.view.ywMmin = 0;
    w.view.ywMmax = 12000;
    w.view.resol = 20;
    w.view.KmSca = 2000;  // a bar of 100 pixels: its box from x 860 to the edge, 40 high
    w.run.Computed = 1;
    const auto sb = mw::scale_box_pixels(w);
    ASSERT_EQ(sb, (std::array<float, 4>{860, 0, 1000, 40}));
    const LabelRect scale{sb[0], sb[1], sb[2], sb[3]};
    const int th = text_height(w.layout.Font_C, 14);
    auto width = [&](std::string_view t) { return text_width(w.layout.Font_C, 14, t); };
    // Anchors on the bottom edge: far left, under the scale bar, at its left edge, near the right edge.
    const float anchors[] = {100, 880, 850, 990, 998};
    for (float ax : anchors) {
        SCOPED_TRACE(ax);
        mw::GridGeometry g;
        g.ok = true;
        g.Lon0 = 9.5;
        g.Dlon = 1.0 / 6;
        g.ip_Lon = {{ax, 1}};
        const auto labels = mw::grid_label_items(w, g, th, width);
        ASSERT_EQ(labels.size(), 1u);
        const auto& l = labels[0];
        const float tw = float(width(l.text));
        const LabelRect box{l.x, l.y, l.x + tw, l.y + float(th)};
        EXPECT_GE(box.x0, 0);
        EXPECT_LE(box.x1, 1000);
        EXPECT_GE(box.y0, 0);
        EXPECT_FALSE(overlap(box, scale)) << l.x << " " << l.y;
        EXPECT_LE(std::abs(l.x - ax), tw + 1) << "the label stays beside its line";
    }
    // Without results there is no scale bar to keep clear of: the label stays on the edge.
    w.run.Computed = 0;
    mw::GridGeometry g;
    g.ok = true;
    g.ip_Lon = {{880, 1}};
    EXPECT_EQ(mw::grid_label_items(w, g, th, width).at(0).y, 5);
}

TEST_F(DrawingFaults, ScaleBarStaysSmallOnACloseView) {
    // Flights of these widths in a map panel of 1000 x 600: the bar and its box never take more than
    // a quarter of the panel, and the texts name the bar's length.
    struct Case {
        float width_m;
        float km;
        const char* km_text;
        const char* nm_text;
    } cases[] = {
        {30000, 2000, "2 km", "1 NM"},   // the usual 2 km
        {9000, 2000, "2 km", "1 NM"},    // 2 km still within a quarter of the view
        {4000, 500, "500 m", "0.2 NM"},  // a short flight: a shorter bar
        {1500, 100, "100 m", "0.05 NM"}, {600, 50, "50 m", "0.02 NM"},
    };
    w.layout.DisplayMap = 2;
    w.layout.MapWid = 1000;
    w.layout.MapTop = 600;
    w.layout.WinTop = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width_m);
        w.store.ntrj = 2;
        w.store.pptrj[0] = {0, 10000, 10000, 1000, 300, 200, -200};
        w.store.pptrj[1] = {600, 10000 + c.width_m / 1.1f, 10000, 1000, 300, 200, -200};
        mw::getminmax(w, 0);
        mw::set_ortho(w);
        EXPECT_FLOAT_EQ(w.view.KmSca, c.km);
        EXPECT_LE(w.view.KmSca / w.view.resol, 1000.0f / 4);
        const auto sb = mw::scale_box_pixels(w);
        EXPECT_LE(sb[2] - sb[0], 1000.0f / 4 + 40);
        const auto t = mw::scale_texts(w.view.KmSca, w.view.NMSca, w.view.resol, 1000, 16);
        EXPECT_EQ(t.km, c.km_text);
        EXPECT_EQ(t.nm, c.nm_text);
    }
}

// ---- the airspace legend's names -----------------------------------------------------------------------------

TEST_F(DrawingFaults, LegendNamesFitTheirButtons) {
    auto width = [&](int size, std::string_view t) { return text_width(w.layout.Font_C, size, t); };
    const auto rows = mw::as_legend_rows(w, 600, 31, width);
    ASSERT_EQ(rows.size(), 13u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const float inside = r.outline.x1 - r.outline.x0 - 2;
        EXPECT_LE(float(width(r.font_size, r.name)), inside);
        EXPECT_GE(r.font_size, 6);
        // A name that fits at its usual size keeps it.
        if (float(width(r.cls <= 9 ? 16 : 12, r.name)) <= inside) { EXPECT_EQ(r.font_size, r.cls <= 9 ? 16 : 12); }
    }
    EXPECT_LT(rows[10].font_size, 12);  // GSEC
    EXPECT_LT(rows[12].font_size, 12);  // CTR
}

// ---- the barogram when results are stale ------------------------------------------------------------------------

TEST_F(DrawingFaults, StaleResultsGreyTheMissingHeightCurveToo) {
    for (int i = 0; i < 10; ++i)
        w.store.pptrj[std::size_t(i)] = {
            float(i), 100.0f * float(i), 0, 1500, 300, i < 5 ? 300.0f : -120.0f, i == 3 ? 2.0f : -200.0f};
    w.store.ntrj = 10;
    mw::getminmax(w, 0);
    // Fresh: the missing height coloured from yellow to red.
    auto s = mw::baro_strokes(w, false, 0, 150);
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[1].v[9].color, (Rgba{1, 30.0f / 150.0f, 0}));
    // Stale: the altitude, the missing height and the airspace ticks grey (the terrain stays brown).
    s = mw::baro_strokes(w, true, 0, 150);
    ASSERT_GE(s.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        for (const auto& v : s[k].v) EXPECT_EQ(v.color, kGrey) << "stroke " << k;
}

}  // namespace
