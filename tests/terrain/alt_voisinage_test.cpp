// The highest ground around each cell of the window: one peak, the clipping at the window's edges,
// ground below sea level, a grid checked against the 11 x 11 definition, and the refusal when the
// result grid is missing or of another size.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "shared/shared_state.hpp"
#include "terrain/topogr.hpp"

namespace {

class AltVoisinage : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    void grid(int32_t ni, int32_t nj, float z) {
        trn001.ni_00 = ni;
        trn001.nj_00 = nj;
        ASSERT_TRUE(altitude.zp.allocate({1, ni}, {1, nj}));
        ASSERT_TRUE(altitude.zp_mx5.allocate({1, ni}, {1, nj}));
        altitude.zp.fill(z);
        altitude.zp_mx5.fill(-1.0f);
    }
};

TEST_F(AltVoisinage, OnePeakRaisesTheElevenByElevenSquareAroundIt) {
    grid(30, 20, 100.0f);
    altitude.zp(12, 8) = 900.0f;
    ASSERT_EQ(alt_voisinage(), 1);
    for (int32_t j = 1; j <= 20; ++j)
        for (int32_t i = 1; i <= 30; ++i) {
            const bool near = std::abs(i - 12) <= 5 && std::abs(j - 8) <= 5;
            ASSERT_EQ(altitude.zp_mx5(i, j), near ? 900.0f : 100.0f) << i << " " << j;
        }
    EXPECT_EQ(altitude.zp(12, 8), 900.0f);  // the grid itself is not touched
    EXPECT_EQ(altitude.zp(13, 8), 100.0f);
}

TEST_F(AltVoisinage, PeakInACornerAndGroundBelowSeaLevel) {
    grid(15, 12, -40.0f);  // a depression: the result never drops below 0
    altitude.zp(1, 12) = 250.0f;
    ASSERT_EQ(alt_voisinage(), 1);
    for (int32_t j = 1; j <= 12; ++j)
        for (int32_t i = 1; i <= 15; ++i) {
            const bool near = i <= 6 && j >= 7;
            ASSERT_EQ(altitude.zp_mx5(i, j), near ? 250.0f : 0.0f) << i << " " << j;
        }
}

TEST_F(AltVoisinage, AgreesWithTheSquareDefinitionOnAnUnevenGrid) {
    grid(40, 33, 0.0f);
    uint32_t s = 12345;
    for (int32_t j = 1; j <= 33; ++j)
        for (int32_t i = 1; i <= 40; ++i) {
            s = s * 1103515245u + 12345u;
            altitude.zp(i, j) = float(int32_t((s >> 16) % 3000) - 200);
        }
    ASSERT_EQ(alt_voisinage(), 1);
    for (int32_t j = 1; j <= 33; ++j)
        for (int32_t i = 1; i <= 40; ++i) {
            float m = 0.0f;
            for (int32_t l = std::max(1, j - 5); l <= std::min(33, j + 5); ++l)
                for (int32_t k = std::max(1, i - 5); k <= std::min(40, i + 5); ++k) m = std::max(m, altitude.zp(k, l));
            ASSERT_EQ(altitude.zp_mx5(i, j), m) << i << " " << j;
        }
}

TEST_F(AltVoisinage, RefusedWithoutAResultGridOfTheWindowsSize) {
    grid(10, 10, 5.0f);
    altitude.zp_mx5.deallocate();
    EXPECT_EQ(alt_voisinage(), 0);
    ASSERT_TRUE(altitude.zp_mx5.allocate({1, 10}, {1, 9}));
    altitude.zp_mx5.fill(-1.0f);
    EXPECT_EQ(alt_voisinage(), 0);
    EXPECT_EQ(altitude.zp_mx5(1, 1), -1.0f);
    altitude.zp.deallocate();
    EXPECT_EQ(alt_voisinage(), 0);
}

}  // namespace
