// Extents of the flight and the windows of the panels, on the worked examples.
#include <cmath>

#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/view.hpp"
#include "mw_test_env.hpp"

namespace {

class View : public mw_test::WindowTest {
protected:
    // A map panel of w x h pixels shown alone.
    void panel(int w, int h) {
        mw::DisplayMap = 2;
        mw::windowInfo.width = w;
        mw::windowInfo.height = h;
        mw::MapWid = w;
        mw::WinTop = h;
        mw::MapTop = h;
        mw::xbaromin = 100;
        mw::labelheight = 16;
        mw::baroheight = 166;
    }
    static void fix(int i, float t, float x, float y, float z, float gnd = 0, float margin = 0) {
        mw::pptrj[std::size_t(i)] = {t, x, y, z, gnd, margin, -200};
        mw::ntrj = std::max(mw::ntrj, i + 1);
    }
};

TEST_F(View, FlightWiderThanThePanelShape) {
    panel(1000, 600);
    fix(0, 36000, 10000, 5000, 800);
    fix(1, 37000, 40000, 15000, 1200);  // 30 km wide, 10 km high
    mw::getminmax(0);
    mw::set_ortho();
    // p = 0.6 > r = 1/3: 5 % of 30 km on each side in x; y widened by (1.1 x 0.6 x 30 - 10) / 2 km.
    EXPECT_FLOAT_EQ(mw::xmap_min, 10000 - 1500);
    EXPECT_FLOAT_EQ(mw::xmap_max, 40000 + 1500);
    EXPECT_NEAR(mw::ymap_min, 5000 - 4900, 0.01);
    EXPECT_NEAR(mw::ymap_max, 15000 + 4900, 0.01);
    EXPECT_NEAR(mw::resol, 33.0, 1e-4);
    EXPECT_NEAR(mw::PlaneSize, 12 * 33.0, 1e-3);
    // m = 1000 x 33 x 0.08666 = 2860: a = 2.86 gives 2 km and 1 NM.
    EXPECT_FLOAT_EQ(mw::KmSca, 2000);
    EXPECT_FLOAT_EQ(mw::NMSca, 1000);
    // The framed area keeps the panel's shape: its y extent over its x extent is 0.6.
    EXPECT_NEAR((mw::ymap_max - mw::ymap_min) / (mw::xmap_max - mw::xmap_min), 0.6, 1e-5);
}

TEST_F(View, FlightHigherThanThePanelShape) {
    panel(1000, 600);
    fix(0, 0, 0, 0, 500);
    fix(1, 10, 10000, 30000, 500);  // r = 3 > p = 0.6
    mw::getminmax(0);
    mw::set_ortho();
    EXPECT_FLOAT_EQ(mw::ymap_min, -1500);
    EXPECT_FLOAT_EQ(mw::ymap_max, 31500);
    float h = (1.1f * 30000 / 0.6f - 10000) / 2;
    EXPECT_NEAR(mw::xmap_min, -h, 0.05);
    EXPECT_NEAR(mw::xmap_max, 10000 + h, 0.05);
}

TEST_F(View, ZoomAndPan) {
    panel(1000, 600);
    fix(0, 36000, 10000, 5000, 800);
    fix(1, 37000, 40000, 15000, 1200);
    mw::getminmax(0);
    mw::zoomf = 2;
    mw::xoffset = 1000;
    mw::yoffset = -500;
    mw::set_ortho();
    EXPECT_NEAR(mw::resol, 16.5, 1e-4);
    EXPECT_NEAR(mw::xwMmin, 25000 + 1000 - 33000 / 4.0, 0.01);
    EXPECT_NEAR(mw::xwMmax, 25000 + 1000 + 33000 / 4.0, 0.01);
    EXPECT_NEAR(mw::ywMmin, 10000 - 500 - 19800 / 4.0, 0.01);
    EXPECT_NEAR(mw::ywMmax, 10000 - 500 + 19800 / 4.0, 0.01);
    // With 100 m a pixel: m = 8666, a = 8.666 gives 10 km and 5 NM.
    mw::zoomf = 0.33f;
    mw::xoffset = mw::yoffset = 0;
    mw::set_ortho();
    EXPECT_NEAR(mw::resol, 100, 0.01);
    EXPECT_FLOAT_EQ(mw::KmSca, 10000);
    EXPECT_FLOAT_EQ(mw::NMSca, 5000);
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
        mw::ntrj = 0;
        fix(0, c.start, 0, 0, 150, 150, 20);
        fix(1, c.start + c.span / 2, 100, 100, 900, 400, 300);
        fix(2, c.start + c.span, 200, 0, 300, 160, 30);
        mw::getminmax(0);
        EXPECT_FLOAT_EQ(mw::tgrad_s, c.step);
        EXPECT_FLOAT_EQ(mw::tgrad_0, c.first);
        EXPECT_EQ(mw::tgrad_n, c.lines);
        EXPECT_FLOAT_EQ(mw::tmin, c.start);
        EXPECT_FLOAT_EQ(mw::tmax, c.start + c.span);
        EXPECT_FLOAT_EQ(mw::zmin, -1000);  // the lowest value is 20, the floor stays
        EXPECT_FLOAT_EQ(mw::zmax, 900);
    }
    EXPECT_EQ(mw::ct1, "10:00:00");
    EXPECT_EQ(mw::ct2, "10:10:00");
}

TEST_F(View, BarogramWindow) {
    panel(1000, 600);
    mw::DisplayMap = 3;
    fix(0, 36000, 0, 0, 500, 200);
    fix(1, 36000 + 8000, 100, 100, 1500, 300);
    mw::getminmax(0);
    mw::set_ortho();
    float q = 100.0f / (1000 - 200) * 8000;  // xbaromin / (width - 2 xbaromin) x span
    EXPECT_NEAR(mw::xwBmin, 36000 - q, 0.01);
    EXPECT_NEAR(mw::xwBmax, 44000 + q, 0.01);
    float R = 1500 - (-1000), s = 0.1f * R;
    EXPECT_NEAR(mw::ywBmin, -1000 - s - (166.0f / 150.0f - 1) * 1.3f * R, 0.01);
    EXPECT_NEAR(mw::ywBmax, 1500 + 2 * s, 0.01);
    EXPECT_NEAR(mw::resBx, (mw::xwBmax - mw::xwBmin) / 1000, 1e-4);
    EXPECT_NEAR(mw::resBy, (mw::ywBmax - mw::ywBmin) / 166, 1e-4);
    EXPECT_EQ(mw::selboxtop, 600 - 166);
}

TEST_F(View, ProfileWindow) {
    panel(1000, 600);
    fix(0, 0, 0, 0, 500);
    fix(1, 10, 100, 100, 500);
    mw::getminmax(0);
    mw::ddmin = 0;
    mw::ddmax = 35500;
    mw::zdmin = 200;
    mw::zdmax = 1200;
    mw::set_ortho();
    float q = 100.0f / (555 - 200) * 35500;
    EXPECT_NEAR(mw::xwDmin, -q, 0.01);
    EXPECT_NEAR(mw::xwDmax, 35500 + q, 0.01);
    EXPECT_NEAR(mw::ywDmin, 0, 0.01);
    EXPECT_NEAR(mw::ywDmax, 1400, 0.01);
    EXPECT_NEAR(mw::resDx, (mw::xwDmax - mw::xwDmin) / 555, 1e-4);
    EXPECT_NEAR(mw::resDy, 1400.0 / 166, 1e-4);
}

TEST_F(View, SingleFixAndNorthSouthFlightsGetAUsableWindow) {
    struct Case {
        const char* what;
        float x1, y1;
    } cases[] = {{"single fix", 5000, 6000}, {"north-south line", 5000, 16000}, {"east-west line", 15000, 6000}};
    for (int w : {1000, 400}) {  // a wide and a tall panel
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " panel width " + std::to_string(w));
            panel(w, 600);
            mw::ntrj = 0;
            fix(0, 36000, 5000, 6000, 700);
            if (c.x1 != 5000 || c.y1 != 6000) fix(1, 36060, c.x1, c.y1, 700);
            mw::getminmax(0);
            mw::set_ortho();
            ASSERT_TRUE(std::isfinite(mw::resol));
            EXPECT_GT(mw::resol, 0.5f);
            EXPECT_LE(mw::xwMmin, 5000);
            EXPECT_GE(mw::xwMmax, c.x1);
            EXPECT_LE(mw::ywMmin, 6000);
            EXPECT_GE(mw::ywMmax, c.y1);
            // Square pixels: the same metres a pixel in y as in x.
            EXPECT_NEAR((mw::ywMmax - mw::ywMmin) / 600, mw::resol, mw::resol * 1e-4);
            EXPECT_TRUE(std::isfinite(mw::resBx));
            EXPECT_GT(mw::resBx, 0);
        }
    }
}

}  // namespace
