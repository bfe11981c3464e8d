#include "foundation/numeric.hpp"

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Lines, PerpendicularThroughTheFirstPoint) {
    float a, b, c;
    droite_perp(0, 0, 3, 4, a, b, c);
    EXPECT_FLOAT_EQ(a, 0.6f);
    EXPECT_FLOAT_EQ(b, 0.8f);
    EXPECT_FLOAT_EQ(c, 0.0f);
    EXPECT_FLOAT_EQ(a * 3 + b * 4 + c, 5.0f);
    EXPECT_FLOAT_EQ(a * -3 + b * -4 + c, -5.0f);

    droite_perp(100, 200, 100, 300, a, b, c);  // toward the north: the line y = 200
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_FLOAT_EQ(c, -200.0f);
    EXPECT_GT(a * 50 + b * 250 + c, 0.0f);  // the side of the second point
    EXPECT_LT(a * 50 + b * 150 + c, 0.0f);

    droite_perp(7, 7, 7, 7, a, b, c);
    EXPECT_EQ(a, 1e10f);
    EXPECT_EQ(b, 1e10f);
    EXPECT_EQ(c, 1e10f);
}

TEST(Lines, LineThroughTwoPoints) {
    float a, b, c;
    EXPECT_EQ(equa_droite(0, 0, 3, 4, a, b, c), 1);
    EXPECT_FLOAT_EQ(a, 0.8f);
    EXPECT_FLOAT_EQ(b, -0.6f);
    EXPECT_FLOAT_EQ(c, 0.0f);
    EXPECT_NEAR(a * 6 + b * 8 + c, 0.0f, 1e-6f);  // on the line
    EXPECT_EQ(equa_droite(1, 1, 1, 1, a, b, c), 0);
    EXPECT_EQ(a, 1e10f);
}

TEST(Distances, LinesSegmentsPolylines) {
    EXPECT_FLOAT_EQ(dist_droite(0, 0, 10, 0, 5, 3), 3.0f);
    EXPECT_FLOAT_EQ(dist_droite(0, 0, 10, 0, 13, -4), 4.0f);  // the line goes on past the points
    EXPECT_FLOAT_EQ(dist_droite(1, 1, 1, 1, 4, 5), 5.0f);     // one point: distance to it

    EXPECT_FLOAT_EQ(dist_segment(0, 0, 10, 0, 5, 3), 3.0f);
    EXPECT_FLOAT_EQ(dist_segment(0, 0, 10, 0, 13, 4), 5.0f);  // nearest end point
    EXPECT_FLOAT_EQ(dist_segment(0, 0, 10, 0, -3, -4), 5.0f);
    EXPECT_FLOAT_EQ(dist_segment(2, 2, 2, 2, 5, 6), 5.0f);
    EXPECT_FLOAT_EQ(dist_segment(0, 0, 0, 10, -2, 9), 2.0f);

    std::array<float, 2> p{5, 3};
    std::vector<float> one = {0, 0};
    EXPECT_EQ(dist_poly(p, one, 1), 1e20f);
    std::vector<float> poly = {0, 0, 10, 0, 10, 10};
    EXPECT_FLOAT_EQ(dist_poly(p, poly, 3), 3.0f);
    EXPECT_FLOAT_EQ(dist_poly({12, 5}, poly, 3), 2.0f);
    EXPECT_FLOAT_EQ(dist_poly({12, 5}, poly, 2), std::sqrt(29.0f));  // only the first segment
    EXPECT_FLOAT_EQ(dist_poly({12, 5}, poly, 500), 2.0f);            // count limited to the points held
}

TEST(Parabola, ThroughThreePoints) {
    float a, b, c;
    parabo({-1, 0, 3}, {6, 3, 6}, a, b, c);  // y = x^2 - 2x + 3
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, -2.0f);
    EXPECT_FLOAT_EQ(c, 3.0f);
}

TEST(Atmosphere, ThreeModels) {
    float t, p;
    atmo_isa(0, t, p);
    EXPECT_FLOAT_EQ(t, 288.15f);
    EXPECT_FLOAT_EQ(p, 101325.0f);
    atmo_isa(11000, t, p);
    EXPECT_FLOAT_EQ(t, 216.65f);
    EXPECT_FLOAT_EQ(p, 22637.793f);
    atmo_isa(10999.9f, t, p);  // both layers meet
    EXPECT_NEAR(t, 216.65f, 0.01f);
    EXPECT_NEAR(p, 22637.793f, 5.0f);
    atmo_isa(5000, t, p);  // within 0.1 % of the standard atmosphere's table
    EXPECT_NEAR(p, 54019.9f, 54.0f);
    EXPECT_FLOAT_EQ(t, 255.65f);
    atmo_isa(20000, t, p);
    EXPECT_NEAR(p, 5474.9f, 5.5f);

    float piso, rp;
    atmo_isoth(0, 288.15f, 101325.0f, piso, rp);
    EXPECT_FLOAT_EQ(rp, 1.0f);
    EXPECT_FLOAT_EQ(piso, 101325.0f);
    atmo_isoth(1000, 288.15f, 100000.0f, piso, rp);
    EXPECT_NEAR(rp, std::exp(-0.034157425f / 288.15f * 1000.0f), 1e-6f);
    EXPECT_NEAR(piso, 100000.0f * rp, 0.01f);

    float tc, pc;
    atmo_condor(1000, 288.15f, 101325.0f, tc, pc);
    EXPECT_FLOAT_EQ(tc, 284.9f);
    EXPECT_NEAR(pc, 101325.0f * std::exp(-9.80665f * 1000.0f / (287.0f * 284.9f)), 0.5f);
    EXPECT_NEAR(pc, 89880.0f, 20.0f);  // close to the standard atmosphere at 1000 m
}

}  // namespace
