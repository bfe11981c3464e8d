// Extents of the flight and the windows of the panels, on the worked examples.
#include <cmath>

#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/view.hpp"
#include "mw_test_env.hpp"

namespace {

class View : public mw_test::WindowTest {
protected:
    // A map panel of wd x h pixels shown alone.
    void panel(int wd, int h) {
        w.layout.DisplayMap = 2;
        w.layout.windowInfo.width = wd;
        w.layout.windowInfo.height = h;
        w.layout.MapWid = wd;
        w.layout.WinTop = h;
        w.layout.MapTop = h;
        w.layout.xbaromin = 100;
        w.layout.labelheight = 16;
        w.layout.baroheight = 166;
    }
    void fix(int i, float t, float x, float y, float z, float gnd = 0, float margin = 0) {
        w.store.pptrj[std::size_t(i)] = {t, x, y, z, gnd, margin, -200};
        w.store.ntrj = std::max(w.store.ntrj, i + 1);
    }
};

TEST_F(View, FlightWiderThanThePanelShape) {
    panel(1000, 600);
    fix(0, 36000, 10000, 5000, 800);
    fix(1, 37000, 40000, 15000, 1200);  // 30 km wide, 10 km high
    mw::getminmax(w, 0);
    mw::set_ortho(w);
    // p = 0.6 > r = 1/3: 5 % of 30 km on each side in x; y widened by (1.1 x 0.6 x 30 - 10) / 2 km.
    EXPECT_FLOAT_EQ(w.view.xmap_min, 10000 - 1500);
    EXPECT_FLOAT_EQ(w.view.xmap_max, 40000 + 1500);
    EXPECT_NEAR(w.view.ymap_min, 5000 - 4900, 0.01);
    EXPECT_NEAR(w.view.ymap_max, 15000 + 4900, 0.01);
    EXPECT_NEAR(w.view.resol, 33.0, 1e-4);
    EXPECT_NEAR(w.view.PlaneSize, 12 * 33.0, 1e-3);
    // m = 1000 x 33 x 0.08666 = 2860: a = 2.86 gives 2 km and 1 NM.
    EXPECT_FLOAT_EQ(w.view.KmSca, 2000);
    EXPECT_FLOAT_EQ(w.view.NMSca, 1000);
    // The framed area keeps the panel's shape: its y extent over its x extent is 0.6.
    EXPECT_NEAR((w.view.ymap_max - w.view.ymap_min) / (w.view.xmap_max - w.view.xmap_min), 0.6, 1e-5);
}

TEST_F(View, FlightHigherThanThePanelShape) {
    panel(1000, 600);
    fix(0, 0, 0, 0, 500);
    fix(1, 10, 10000, 30000, 500);  // r = 3 > p = 0.6
    mw::getminmax(w, 0);
    mw::set_ortho(w);
    EXPECT_FLOAT_EQ(w.view.ymap_min, -1500);
    EXPECT_FLOAT_EQ(w.view.ymap_max, 31500);
    float h = (1.1f * 30000 / 0.6f - 10000) / 2;
    EXPECT_NEAR(w.view.xmap_min, -h, 0.05);
    EXPECT_NEAR(w.view.xmap_max, 10000 + h, 0.05);
}

TEST_F(View, ZoomAndPan) {
    panel(1000, 600);
    fix(0, 36000, 10000, 5000, 800);
    fix(1, 37000, 40000, 15000, 1200);
    mw::getminmax(w, 0);
    w.view.zoomf = 2;
    w.view.xoffset = 1000;
    w.view.yoffset = -500;
    mw::set_ortho(w);
    EXPECT_NEAR(w.view.resol, 16.5, 1e-4);
    EXPECT_NEAR(w.view.xwMmin, 25000 + 1000 - 33000 / 4.0, 0.01);
    EXPECT_NEAR(w.view.xwMmax, 25000 + 1000 + 33000 / 4.0, 0.01);
    EXPECT_NEAR(w.view.ywMmin, 10000 - 500 - 19800 / 4.0, 0.01);
    EXPECT_NEAR(w.view.ywMmax, 10000 - 500 + 19800 / 4.0, 0.01);
    // With 100 m a pixel: m = 8666, a = 8.666 gives 10 km and 5 NM.
    w.view.zoomf = 0.33f;
    w.view.xoffset = w.view.yoffset = 0;
    mw::set_ortho(w);
    EXPECT_NEAR(w.view.resol, 100, 0.01);
    EXPECT_FLOAT_EQ(w.view.KmSca, 10000);
    EXPECT_FLOAT_EQ(w.view.NMSca, 5000);
}

TEST_F(View, TimeGridAndAltitudeExtent) {
    struct Case {
        float start, span, step, first;
        int lines;
    } cases[] = {
        {37020, 2 * 3600 + 59 * 60, 1800, 37800, 5 + 2},  // 10:17:00, 2 h 59 min: next half hour 10:30
        {37020, 3 * 3600, 3600, 39600, 3 + 2},            // exactly 3 h: hour grid, first line 11:00
        {36000, 600, 1800, 37800, 0 + 2},                 // on the half hour: the next one
    };
    panel(1000, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        w.store.ntrj = 0;
        fix(0, c.start, 0, 0, 150, 150, 20);
        fix(1, c.start + c.span / 2, 100, 100, 900, 400, 300);
        fix(2, c.start + c.span, 200, 0, 300, 160, 30);
        mw::getminmax(w, 0);
        EXPECT_FLOAT_EQ(w.view.tgrad_s, c.step);
        EXPECT_FLOAT_EQ(w.view.tgrad_0, c.first);
        EXPECT_EQ(w.view.tgrad_n, c.lines);
        EXPECT_FLOAT_EQ(w.view.tmin, c.start);
        EXPECT_FLOAT_EQ(w.view.tmax, c.start + c.span);
        EXPECT_FLOAT_EQ(w.view.zmin, -1000);  // the lowest value is 20, the floor stays
        EXPECT_FLOAT_EQ(w.view.zmax, 900);
    }
    EXPECT_EQ(w.view.ct1, "10:00:00");
    EXPECT_EQ(w.view.ct2, "10:10:00");
}

TEST_F(View, BarogramWindow) {
    panel(1000, 600);
    w.layout.DisplayMap = 3;
    fix(0, 36000, 0, 0, 500, 200);
    fix(1, 36000 + 8000, 100, 100, 1500, 300);
    mw::getminmax(w, 0);
    mw::set_ortho(w);
    float q = 100.0f / (1000 - 200) * 8000;  // xbaromin / (width - 2 xbaromin) x span
    EXPECT_NEAR(w.view.xwBmin, 36000 - q, 0.01);
    EXPECT_NEAR(w.view.xwBmax, 44000 + q, 0.01);
    float R = 1500 - (-1000), s = 0.1f * R;
    EXPECT_NEAR(w.view.ywBmin, -1000 - s - (166.0f / 150.0f - 1) * 1.3f * R, 0.01);
    EXPECT_NEAR(w.view.ywBmax, 1500 + 2 * s, 0.01);
    EXPECT_NEAR(w.view.resBx, (w.view.xwBmax - w.view.xwBmin) / 1000, 1e-4);
    EXPECT_NEAR(w.view.resBy, (w.view.ywBmax - w.view.ywBmin) / 166, 1e-4);
    EXPECT_EQ(w.view.selboxtop, 600 - 166);
}

TEST_F(View, ProfileWindow) {
    panel(1000, 600);
    fix(0, 0, 0, 0, 500);
    fix(1, 10, 100, 100, 500);
    mw::getminmax(w, 0);
    w.profile.ddmin = 0;
    w.profile.ddmax = 35500;
    w.profile.zdmin = 200;
    w.profile.zdmax = 1200;
    mw::set_ortho(w);
    float q = 100.0f / (555 - 200) * 35500;
    EXPECT_NEAR(w.view.xwDmin, -q, 0.01);
    EXPECT_NEAR(w.view.xwDmax, 35500 + q, 0.01);
    EXPECT_NEAR(w.view.ywDmin, 0, 0.01);
    EXPECT_NEAR(w.view.ywDmax, 1400, 0.01);
    EXPECT_NEAR(w.view.resDx, (w.view.xwDmax - w.view.xwDmin) / 555, 1e-4);
    EXPECT_NEAR(w.view.resDy, 1400.0 / 166, 1e-4);
}

TEST_F(View, SingleFixAndNorthSouthFlightsGetAUsableWindow) {
    struct Case {
        const char* what;
        float x1, y1;
    } cases[] = {{"single fix", 5000, 6000}, {"north-south line", 5000, 16000}, {"east-west line", 15000, 6000}};
    for (int width : {1000, 400}) {  // a wide and a tall panel
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " panel width " + std::to_string(width));
            panel(width, 600);
            w.store.ntrj = 0;
            fix(0, 36000, 5000, 6000, 700);
            if (c.x1 != 5000 || c.y1 != 6000) fix(1, 36060, c.x1, c.y1, 700);
            mw::getminmax(w, 0);
            mw::set_ortho(w);
            ASSERT_TRUE(std::isfinite(w.view.resol));
            EXPECT_GT(w.view.resol, 0.5f);
            EXPECT_LE(w.view.xwMmin, 5000);
            EXPECT_GE(w.view.xwMmax, c.x1);
            EXPECT_LE(w.view.ywMmin, 6000);
            EXPECT_GE(w.view.ywMmax, c.y1);
            // Square pixels: the same metres a pixel in y as in x.
            EXPECT_NEAR((w.view.ywMmax - w.view.ywMmin) / 600, w.view.resol, w.view.resol * 1e-4);
            EXPECT_TRUE(std::isfinite(w.view.resBx));
            EXPECT_GT(w.view.resBx, 0);
        }
    }
}

}  // namespace
