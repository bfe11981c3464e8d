// Terrain height and gradient queries on a known window grid: cell centres, the interpolation area and
// its edges, points outside the window, slope, wind factor, the cursor read-out, and concurrent use.
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared/shared_state.hpp"
#include "terrain/topogr.hpp"

namespace {

// Elevation of terrain cell (I, J) in the test grid: a plane, so bilinear interpolation is exact.
float plane(double tx_cells, double ty_cells) { return float(100.0 + 2.0 * tx_cells + 3.0 * ty_cells); }

class TopogrTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        set_window(11, 21, 64, 128);
    }
    // Window of ni x nj cells from terrain cell (i0, j0); zp(i, j) = plane(I, J) of its terrain cell.
    void set_window(int32_t i0, int32_t j0, int32_t ni, int32_t nj) {
        trn001.i_00 = i0;
        trn001.j_00 = j0;
        trn001.ni_00 = ni;
        trn001.nj_00 = nj;
        trn001.rew = trn001.rns = 90.0f;
        trn001.xmin_r = float(i0 - 1) * 90.0f;
        trn001.ymin_r = float(j0 - 1) * 90.0f;
        trn001.x_scn_mx = 90.0f * 500;
        ASSERT_TRUE(altitude.zp.allocate({1, ni}, {1, nj}));
        for (int32_t j = 1; j <= nj; ++j)
            for (int32_t i = 1; i <= ni; ++i) altitude.zp(i, j) = plane(i0 + i - 1, j0 + j - 1);
    }
    // Centre of window cell (i, j).
    static float cx(int32_t i) { return (float(trn001.i_00 + i - 1) - 0.5f) * 90.0f; }
    static float cy(int32_t j) { return (float(trn001.j_00 + j - 1) - 0.5f) * 90.0f; }
    // The grid the records hold, read afresh at each use (the tests change the records).
    struct InForce {
        operator TerrainGrid() const { return grid_in_force(); }
        float operator()(int32_t i, int32_t j) const { return altitude.zp(i, j); }
    };
    const InForce zp{};
};

TEST_F(TopogrTest, CellCentresGiveTheCellValue) {
    for (int32_t j : {1, 2, 77, 127}) {
        for (int32_t i : {1, 2, 40, 63}) {
            int32_t ii = 0, jj = 0;
            float tx = -1, ty = -1;
            ASSERT_EQ(rechxy_i(grid_in_force(), cx(i), cy(j), ii, jj, tx, ty), 1) << i << " " << j;
            EXPECT_EQ(ii, i);
            EXPECT_EQ(jj, j);
            EXPECT_LT(tx, 1e-4f);
            EXPECT_LT(ty, 1e-4f);
            EXPECT_NEAR(z_ground_p(cx(i), cy(j), zp), zp(i, j), 1e-3f);
            EXPECT_NEAR(z_ground_i(ii, jj, tx, ty, zp), zp(i, j), 1e-3f);
        }
    }
}

TEST_F(TopogrTest, BilinearBetweenCentres) {
    // Inside the interpolation area the plane is reproduced wherever the point lies.
    for (float fx : {0.1f, 0.5f, 0.93f})
        for (float fy : {0.0f, 0.25f, 0.77f}) {
            const float x = cx(30) + fx * 90.0f, y = cy(50) + fy * 90.0f;
            const double ti = double(x) / 90.0 + 0.5, tj = double(y) / 90.0 + 0.5;  // terrain cell units
            EXPECT_NEAR(z_ground_p(x, y, zp), plane(ti, tj), 2e-3f) << fx << " " << fy;
            int32_t ii = 0, jj = 0;
            float tx = 0, ty = 0;
            ASSERT_EQ(rechxy_i(grid_in_force(), x, y, ii, jj, tx, ty), 1);
            EXPECT_EQ(ii, 30);
            EXPECT_EQ(jj, 50);
            EXPECT_NEAR(tx, fx, 1e-3f);
            EXPECT_NEAR(ty, fy, 1e-3f);
        }
}

TEST_F(TopogrTest, EdgesOfTheWindow) {
    set_window(1, 1, 64, 64);
    int32_t ii = 0, jj = 0;
    float tx = 0, ty = 0;
    // x = 44: before the first centre; no interpolation square, but the point lies in cell 1.
    EXPECT_EQ(rechxy_i(grid_in_force(), 44.0f, 500.0f, ii, jj, tx, ty), 0);
    EXPECT_EQ(ii, -999);
    EXPECT_EQ(jj, -999);
    EXPECT_EQ(z_ground_p(44.0f, 500.0f, zp), -999999.0f);
    EXPECT_EQ(rechxy(grid_in_force(), 44.0f, 500.0f, ii, jj), 1);
    EXPECT_EQ(ii, 1);
    // x = -30: the integer part of -30/90 is 0, so still cell 1.
    EXPECT_EQ(rechxy(grid_in_force(), -30.0f, 500.0f, ii, jj), 1);
    EXPECT_EQ(ii, 1);
    EXPECT_EQ(rechxy(grid_in_force(), -91.0f, 500.0f, ii, jj), 0);
    // The interpolation area runs from xmin_r + 45 to xmin_r + 90 * ni_00 - 45.
    EXPECT_EQ(rechxy_i(grid_in_force(), 45.0f, 45.0f, ii, jj, tx, ty), 1);
    EXPECT_NEAR(z_ground_p(64 * 90.0f - 45.5f, 45.0f, zp), zp(64, 1), 0.05f);
    EXPECT_EQ(rechxy_i(grid_in_force(), 64 * 90.0f - 44.0f, 500.0f, ii, jj, tx, ty), 0);  // beyond the last square
    EXPECT_EQ(rechxy(grid_in_force(), 64 * 90.0f - 44.0f, 500.0f, ii, jj), 1);
    EXPECT_EQ(ii, 64);
    EXPECT_EQ(rechxy(grid_in_force(), 64 * 90.0f + 1.0f, 500.0f, ii, jj), 0);
    EXPECT_EQ(ii, -999);
    EXPECT_EQ(jj, -999);
}

TEST_F(TopogrTest, FarAndNonsensePointsAreOutside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pts[][2] = {{-1e5f, cy(5)}, {cx(5), 1e9f}, {3e10f, 3e10f}, {-3e10f, 0.0f}, {nan, cy(5)}, {cx(5), nan}};
    for (const auto& p : pts) {
        int32_t ii = 0, jj = 0;
        float tx = 0, ty = 0;
        EXPECT_EQ(rechxy_i(grid_in_force(), p[0], p[1], ii, jj, tx, ty), 0);
        EXPECT_EQ(ii, -999);
        EXPECT_EQ(z_ground_p(p[0], p[1], zp), -999999.0f);
        EXPECT_EQ(rechxy(grid_in_force(), p[0], p[1], ii, jj), 0);
        EXPECT_EQ(jj, -999);
    }
}

TEST_F(TopogrTest, NearestCellAndItsValue) {
    int32_t ii = 0, jj = 0;
    ASSERT_EQ(rechxy(grid_in_force(), cx(7) + 44.0f, cy(9) - 44.0f, ii, jj), 1);
    EXPECT_EQ(ii, 7);
    EXPECT_EQ(jj, 9);
    EXPECT_EQ(z_ground(0.0f, 0.0f, ii, jj, zp), zp(7, 9));
    EXPECT_EQ(z_ground_m(7, 9, zp), zp(8, 10));  // the plane rises with both indices
}

TEST_F(TopogrTest, SlopeAndUphillDirection) {
    float gx = 9, gy = 9, gn = 9;
    grad(10, 10, 0.3f, 0.6f, zp, gx, gy, gn);
    // Plane: 2 m per cell along x, 3 m per cell along y, cells of 90 m.
    EXPECT_NEAR(gn, std::sqrt(4.0f + 9.0f) / 90.0f, 1e-6f);
    EXPECT_NEAR(gx, 2.0f / std::sqrt(13.0f), 1e-5f);
    EXPECT_NEAR(gy, 3.0f / std::sqrt(13.0f), 1e-5f);
    altitude.zp.fill(250.0f);
    grad(10, 10, 0.5f, 0.5f, zp, gx, gy, gn);
    EXPECT_EQ(gn, 0.0f);
    EXPECT_EQ(gx, 0.0f);
    EXPECT_EQ(gy, 0.0f);
}

TEST_F(TopogrTest, WindFactor) {
    loca00.vtrans = 25.0f;
    for (float a : {0.0f, 1.0f, 2.5f, 4.0f}) EXPECT_FLOAT_EQ(fmod_f(std::cos(a), std::sin(a)), 1.0f);
    loca00.wnd_x = 25.0f * 0.6f;
    loca00.wnd_y = 25.0f * 0.8f;
    EXPECT_EQ(fmod_f(0.6f, 0.8f), 1000000.0f);
    // vtrans / |vtrans * (dxu, dyu) - wind|.
    loca00.wnd_x = -5.0f;
    loca00.wnd_y = 0.0f;
    EXPECT_NEAR(fmod_f(1.0f, 0.0f), 25.0f / 30.0f, 1e-6f);
}

TEST_F(TopogrTest, CursorReadOut) {
    int32_t ii = 0, jj = 0;
    // The map's x is measured from the terrain's west edge.
    const float xmap = trn001.x_scn_mx - (cx(20) + 30.0f);
    EXPECT_NEAR(get_alt(xmap, cy(40), ii, jj), z_ground_p(cx(20) + 30.0f, cy(40), zp), 1e-4f);
    EXPECT_EQ(ii, 20);
    EXPECT_EQ(jj, 40);
    EXPECT_EQ(get_alt(0.0f, cy(40), ii, jj), -9999.0f);
    EXPECT_EQ(ii, -333);
    EXPECT_EQ(jj, -333);
    // Outer half cell of the window: inside, but no interpolation square.
    EXPECT_EQ(get_alt(trn001.x_scn_mx - (cx(64) + 20.0f), cy(40), ii, jj), -999999.0f);
}

TEST_F(TopogrTest, ConcurrentQueriesAgreeWithOneThread) {
    std::vector<float> xs, ys, one;
    for (int k = 0; k < 20000; ++k) {
        xs.push_back(trn001.xmin_r - 200.0f + float((k * 7919) % 6200));
        ys.push_back(trn001.ymin_r - 200.0f + float((k * 104729) % 12000));
        one.push_back(z_ground_p(xs.back(), ys.back(), zp));
    }
    const int nt = 8;
    std::vector<std::vector<float>> got(nt, std::vector<float>(xs.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < nt; ++t)
        threads.emplace_back([&, t] {
            for (int rep = 0; rep < 5; ++rep)
                for (std::size_t k = 0; k < xs.size(); ++k) got[t][k] = z_ground_p(xs[k], ys[k], zp);
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < nt; ++t) EXPECT_EQ(got[t], one);
}

}  // namespace
