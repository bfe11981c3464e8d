// The map layers as strokes: what each layer draws, where and in which colour, from a small store.
#include <gtest/gtest.h>

#include "mapwindow/map_layers.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::Rgba;

class Layers : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w.run.PrmChng = 0;
        w.input.ndeg_sel = -1;
        w.input.SelApt = -1;
        w.settings.SftyF = 100;
        w.settings.SftyH = 150;
    }
    void TearDown() override {
        w.settings.SftyF = w.settings.SftyH = 0;
        w.run.PrmChng = 0;
        WindowTest::TearDown();
    }
};

TEST_F(Layers, TrackGoesNorthEastColouredAtEachFix) {
    // Fixes 0..3 towards the north-east: in range high, in range low (purple), out of range, status -995;
    // fix 2 inside airspace.
    const float m[] = {300, 20, -40, -995};
    const float agl[] = {800, 50, 500, 500};
    for (int i = 0; i < 4; ++i) w.store.pptrj[std::size_t(i)] = {float(i), 1000.0f * i, 2000.0f * i, 1000 + agl[i], 1000, m[i], i == 2 ? 5.0f : -999.0f};
    w.store.ntrj = 4;
    auto s = mw::track_strokes(w);
    // The out-of-range fix 2 comes again after the whole track, with its neighbours.
    ASSERT_EQ(s.size(), 2u);
    ASSERT_EQ(s[1].v.size(), 3u);
    EXPECT_EQ(s[1].v[0].x, 1000);
    EXPECT_EQ(s[1].v[1].color, (Rgba{1, 0, 0}));
    EXPECT_EQ(s[1].v[2].x, 3000);
    EXPECT_EQ(s[1].width, 2.5f);
    s.pop_back();
    auto c = mw::track_cross_strokes(w, 100);
    s.insert(s.end(), c.begin(), c.end());
    ASSERT_EQ(s.size(), 2u);
    ASSERT_EQ(s[0].v.size(), 4u);
    EXPECT_EQ(s[0].width, 2.5f);
    EXPECT_EQ(s[0].v[3].x, 3000);   // east and north grow together: not mirrored
    EXPECT_EQ(s[0].v[3].y, 6000);
    EXPECT_EQ(s[0].v[0].color, (Rgba{0, 0.8f, 0}));
    EXPECT_EQ(s[0].v[1].color, (Rgba{0.6f, 0.365f, 0.718f}));
    EXPECT_EQ(s[0].v[2].color, (Rgba{1, 0, 0}));
    EXPECT_EQ(s[0].v[3].color, (Rgba{0, 0, 1}));
    // One orange cross of half-size 40 at fix 2.
    ASSERT_EQ(s[1].prim, mw::Prim::Lines);
    ASSERT_EQ(s[1].v.size(), 4u);
    EXPECT_EQ(s[1].v[0].x, 2000 - 40);
    EXPECT_EQ(s[1].v[1].y, 4000 + 40);
    EXPECT_EQ(s[1].v[0].color, (Rgba{1, 0.5f, 0}));
    w.run.PrmChng = 1;   // stale results: grey
    s = mw::track_strokes(w);
    c = mw::track_cross_strokes(w, 100);
    s.insert(s.end(), c.begin(), c.end());
    ASSERT_EQ(s.size(), 2u);
    for (const auto& st : s)
        for (const auto& v : st.v) EXPECT_EQ(v.color, (Rgba{0.6f, 0.6f, 0.6f}));
}

TEST_F(Layers, EscapeRoutesByCodeAndSelection) {
    auto header = [&](int i, float code) { w.store.ppdeg[std::size_t(i)] = {code, code, code, code, code, code}; };
    auto point = [&](int i, float x, float y, float tag) { w.store.ppdeg[std::size_t(i)] = {0, x, y, 900, 400, tag}; };
    header(0, -1001);
    point(1, 10, 20, 10101);
    point(2, 30, 40, 10102);
    header(3, -1000);
    point(4, 50, 60, 10201);
    point(5, 70, 80, 10202);
    point(6, 90, 99, 10203);
    w.store.ndeg = 7;
    auto s = mw::escape_strokes(w);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].v.size(), 2u);
    EXPECT_EQ(s[0].v[1].x, 30);
    EXPECT_EQ(s[0].v[1].color, (Rgba{0, 1, 0}));
    EXPECT_EQ(s[0].stipple, 0x0F0F);
    EXPECT_EQ(s[1].v.size(), 3u);
    EXPECT_EQ(s[1].v[2].y, 99);
    EXPECT_EQ(s[1].v[0].color, (Rgba{1, 0, 0}));
    w.input.ndeg_sel = 2;   // the second route (tags 102xx), as a right click on it selects it
    s = mw::escape_strokes(w);
    EXPECT_EQ(s[1].v[0].color, (Rgba{1, 0, 1, 0.6666f}));
    EXPECT_EQ(s[1].width, 6.0f);
    EXPECT_EQ(s[1].stipple, 0x0F0F);
    EXPECT_EQ(s[0].width, 1.0f);
    EXPECT_EQ(s[0].v[0].color, (Rgba{0, 1, 0}));
    // The first route selected: drawn last, over the other, with its own points.
    w.input.ndeg_sel = 1;
    s = mw::escape_strokes(w);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].v[0].color, (Rgba{1, 0, 0}));
    EXPECT_EQ(s[0].v.size(), 3u);
    EXPECT_EQ(s[1].v[0].color, (Rgba{1, 0, 1, 0.6666f}));
    EXPECT_EQ(s[1].width, 6.0f);
    EXPECT_EQ(s[1].v.size(), 2u);
    EXPECT_EQ(s[1].v[1].x, 30);
    w.input.ndeg_sel = -1;
    w.run.PrmChng = 1;   // stale: every route grey
    s = mw::escape_strokes(w);
    for (const auto& st : s) EXPECT_EQ(st.v[0].color, (Rgba{0.6f, 0.6f, 0.6f}));
}

TEST_F(Layers, FieldSymbolsByClass) {
    auto field = [&](int i, float x, float y, int cls, int sel) {
        w.store.apt_pp[std::size_t(i)] = {x, y, 300};
        w.store.apt_di[std::size_t(i)] = cls;
        w.store.apt_sel[std::size_t(i)] = sel;
    };
    field(0, 1000, 2000, 0, 1);   // square with the aeroplane sign
    field(1, 5000, 2000, 3, 1);   // triangle pointing up
    field(2, 9000, 2000, 5, 0);   // not selected: grey; diagonals instead of an outline
    w.store.nb_apt = 3;
    w.input.SelApt = 1;
    const float resol = 48;       // 400 m per symbol unit for class 0
    auto s = mw::field_strokes(w, resol);
    ASSERT_EQ(s.size(), 3u + 2u + 2u);
    EXPECT_EQ(s[0].prim, mw::Prim::Polygon);
    EXPECT_EQ(s[0].v[2].x, 1000 + 400);
    EXPECT_EQ(s[0].v[2].y, 2000 + 400);
    EXPECT_EQ(s[0].v[0].color, (Rgba{0.5f, 1, 0.5f}));
    EXPECT_EQ(s[1].width, 1.5f);                       // black outline
    EXPECT_EQ(s[2].v.size(), 20u);                     // the aeroplane sign
    // Class 3: three quarters of the scale, apex up at 1.34 units = 1.34 x 300 m.
    EXPECT_NEAR(s[3].v[2].y, 2000 + 1.34 * 300, 1e-2);
    EXPECT_EQ(s[3].v[0].color, (Rgba{1, 0, 0}));
    EXPECT_EQ(s[4].v[0].color, (Rgba{1, 0, 1}));   // the highlighted field
    EXPECT_EQ(s[4].width, 3.5f);
    EXPECT_EQ(s[5].v[0].color, (Rgba{0.4f, 0.4f, 0.4f}));
    EXPECT_EQ(s[6].prim, mw::Prim::Lines);
    EXPECT_EQ(s[6].v.size(), 4u);
}

}  // namespace

namespace {

TEST(ScaleBar, BoxBarTicksAndTexts) {
    // 10 km bar, 5 NM, 20 m a pixel, view right edge 50000, bottom 1000.
    const float r = 20;
    auto s = mw::scale_strokes(10000, 5000, r, 50000, 1000);
    ASSERT_EQ(s.size(), 2u);
    const float ox = 50000 - 10000 - 400, oy = 1000 + 400;
    EXPECT_EQ(s[0].v[0].x, ox - 400);
    EXPECT_EQ(s[0].v[2].x, ox + 10000 + 400);
    EXPECT_EQ(s[0].v[0].color, (mw::Rgba{1, 1, 1, 0.5f}));
    ASSERT_EQ(s[1].v.size(), 8u);
    EXPECT_EQ(s[1].v[5].x, ox + 10000);            // the kilometre bar's end
    EXPECT_NEAR(s[1].v[6].x, ox + 9260, 1e-2);     // 5 NM = 9260 m
    EXPECT_EQ(s[1].v[7].y, oy - 200);              // the NM tick points down
    auto t = mw::scale_texts(10000, 5000, r, 900, 16);
    EXPECT_EQ(t.km, "10 km");
    EXPECT_EQ(t.nm, "5 NM");
    EXPECT_EQ(t.x, 900 - 500 - 10);
    // The kilometres above the bar (20 pixels up); the nautical miles under it, inside the panel.
    EXPECT_EQ(t.km_y, 25);
    EXPECT_EQ(t.nm_y, 3);
    EXPECT_GE(mw::scale_texts(10000, 5000, r, 900, 40).nm_y, 2);
}

}  // namespace
