// Grid steps, first lines and the labels' texts.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "mapwindow/map_grid.hpp"

namespace {

TEST(GridSteps, BySpan) {
    EXPECT_DOUBLE_EQ(mw::grid_step(0.4), 1.0 / 12);   // 5 minutes
    EXPECT_DOUBLE_EQ(mw::grid_step(0.5), 1.0 / 6);
    EXPECT_DOUBLE_EQ(mw::grid_step(1.2), 0.25);
    EXPECT_DOUBLE_EQ(mw::grid_step(2), 0.5);          // 30 minutes
    EXPECT_DOUBLE_EQ(mw::grid_step(5), 1);
    // Longitudes at 60 degrees: thresholds halved, 0.3 degree already gets 10 minutes.
    EXPECT_DOUBLE_EQ(mw::grid_step(0.3, std::cos(60 * std::numbers::pi / 180)), 1.0 / 6);
}

TEST(GridSteps, FirstLineAndCount) {
    auto g = mw::grid_lines(45.37, 46.12, 0.25);      // 45.5, 45.75, 46.0
    EXPECT_DOUBLE_EQ(g.first, 45.5);
    EXPECT_EQ(g.further, 2);
    g = mw::grid_lines(45.5, 45.6, 0.25);             // a bound on a line is that line
    EXPECT_DOUBLE_EQ(g.first, 45.5);
    EXPECT_EQ(g.further, 0);
    g = mw::grid_lines(-1.3, 0.2, 0.5);               // west of Greenwich: -1.0, -0.5, 0.0
    EXPECT_DOUBLE_EQ(g.first, -1.0);
    EXPECT_EQ(g.further, 2);
}

TEST(GridLabels, DegreesMinutesSeconds) {
    const std::string deg = "\xB0";
    EXPECT_EQ(mw::d2dms(45.5, true), "45" + deg + "30'N");
    EXPECT_EQ(mw::d2dms(-0.25, false), "000" + deg + "15'W");
    EXPECT_EQ(mw::d2dms(10.99999, true), "11" + deg + "00'N");   // seconds round to 60: carried
    EXPECT_EQ(mw::d2dms(0, true), "00" + deg + "00'S");
    EXPECT_EQ(mw::d2dms(0, false), "000" + deg + "00'W");
    EXPECT_EQ(mw::d2dms(45 + 30 / 60.0 + 15 / 3600.0, true), "45" + deg + "30'15\"N");
    EXPECT_EQ(mw::d2dms(7.25, false), "007" + deg + "15'E");
}

}  // namespace
