// The height reader of the glide loops against the bilinear rule written out here and against
// z_ground_p, and the slope against its rule, to the bit, on a rough generated grid: random points inside, cell centres and the
// window's edges to the last unit in the last place, points outside and nonsense positions.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/topogr.hpp"

namespace {

struct Window {
    int32_t i0, j0, ni, nj;
    std::vector<float> z;  // z[(i - 1) + (j - 1) * ni], window cell (i, j)
    float at(int32_t i, int32_t j) const { return z[std::size_t((i - 1) + (j - 1) * ni)]; }
};

// The rule: the point in cells from the first centre (single precision, x 1/90), the centres
// (ii, jj) .. (ii + 1, jj + 1) around it inside the window, linear along x on both rows, then along y;
// -999999 outside the centres' area or for a position that is no plain number of cells.
float bilinear(const Window& w, float x, float y) {
    const float u = (x + 45.0f) * 0.011111111f;
    const float v = (y + 45.0f) * 0.011111111f;
    if (!(std::fabs(u) < 1e9f && std::fabs(v) < 1e9f)) return -999999.0f;
    const int32_t iu = int32_t(u), iv = int32_t(v);
    const int32_t ii = iu - w.i0 + 1, jj = iv - w.j0 + 1;
    if (ii < 1 || ii > w.ni - 1 || jj < 1 || jj > w.nj - 1) return -999999.0f;
    const float tx = u - float(iu), ty = v - float(iv);
    const float south = w.at(ii, jj) + tx * (w.at(ii + 1, jj) - w.at(ii, jj));
    const float north = w.at(ii, jj + 1) + tx * (w.at(ii + 1, jj + 1) - w.at(ii, jj + 1));
    return south + (north - south) * ty;
}

// The slope of the rule: the x and y differences per metre on both rows and columns, weighted by the
// other fraction; its size and the uphill unit vector ((0, 0) on flat ground).
struct Slope {
    float gx, gy, gn;
};
Slope slope_rule(const Window& w, int32_t ii, int32_t jj, float tx, float ty, float rew, float rns) {
    const float sx_s = (w.at(ii + 1, jj) - w.at(ii, jj)) / rew, sx_n = (w.at(ii + 1, jj + 1) - w.at(ii, jj + 1)) / rew;
    const float sy_w = (w.at(ii, jj + 1) - w.at(ii, jj)) / rns, sy_e = (w.at(ii + 1, jj + 1) - w.at(ii + 1, jj)) / rns;
    const float dx = sx_s + (sx_n - sx_s) * ty, dy = sy_w + (sy_e - sy_w) * tx;
    const float n = std::sqrt(dx * dx + dy * dy);
    return n > 0.0f ? Slope{dx / n, dy / n, n} : Slope{0.0f, 0.0f, n};
}

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

TEST(HeightReader, IsTheBilinearRuleAndZGroundPToTheBitAndTheSlopeItsRule) {
    std::mt19937 gen(9021);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Window shapes[] = {{11, 21, 64, 37, {}}, {1, 1, 2, 2, {}}, {300, 5, 9, 120, {}}};
    int64_t inside = 0, outside = 0;
    for (Window w : shapes) {
        w.z.resize(std::size_t(w.ni * w.nj));
        for (float& h : w.z) h = -50.0f + 3000.0f * unit(gen);  // rough: every cell its own height
        FArray<float, 2> grid;
        ASSERT_TRUE(grid.allocate({1, w.ni}, {1, w.nj}));
        for (int32_t j = 1; j <= w.nj; ++j)
            for (int32_t i = 1; i <= w.ni; ++i) grid(i, j) = w.at(i, j);
        const TerrainGrid g{&grid, GridFrame{w.i0, w.j0, w.ni, w.nj, 92.5f, 87.0f, 87.0f}};
        const HeightReader reader(g);
        // The centres' area and a margin of two cells around it.
        const float x_lo = (float(w.i0) - 0.5f) * 90.0f, x_hi = (float(w.i0 + w.ni - 1) - 0.5f) * 90.0f;
        const float y_lo = (float(w.j0) - 0.5f) * 90.0f, y_hi = (float(w.j0 + w.nj - 1) - 0.5f) * 90.0f;
        std::vector<std::pair<float, float>> points;
        for (int n = 0; n < 20000; ++n)
            points.emplace_back(x_lo - 180.0f + (x_hi - x_lo + 360.0f) * unit(gen),
                                y_lo - 180.0f + (y_hi - y_lo + 360.0f) * unit(gen));
        for (const float x : {x_lo, x_hi, 0.5f * (x_lo + x_hi)})
            for (const float y : {y_lo, y_hi, 0.5f * (y_lo + y_hi)}) {
                float px = x, py = y;
                for (int u = 0; u < 4; ++u, px = std::nextafter(px, -1e9f)) points.emplace_back(px, py);
                px = x;
                for (int u = 0; u < 4; ++u, px = std::nextafter(px, 1e9f), py = std::nextafter(py, 1e9f))
                    points.emplace_back(px, py);
            }
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        for (const float odd : {nan, inf, -inf, 1e12f, -1e12f, 9e10f}) {
            points.emplace_back(odd, y_lo + 10.0f);
            points.emplace_back(x_lo + 10.0f, odd);
        }
        for (const auto& [x, y] : points) {
            const float want = bilinear(w, x, y);
            const float got = reader.height(x, y);
            ASSERT_TRUE(same_bits(got, want)) << "x " << x << " y " << y << ": " << got << " against " << want;
            ASSERT_TRUE(same_bits(z_ground_p(x, y, g), want)) << "x " << x << " y " << y;
            (want == -999999.0f ? outside : inside) += 1;
            int32_t ii = 0, jj = 0;
            float tx = 0.0f, ty = 0.0f;
            if (rechxy_i(g, x, y, ii, jj, tx, ty) == 1) {
                const Slope want_slope = slope_rule(w, ii, jj, tx, ty, 92.5f, 87.0f);
                float gx = 0.0f, gy = 0.0f, gn = 0.0f;
                grad(ii, jj, tx, ty, g, gx, gy, gn);
                ASSERT_TRUE(same_bits(gx, want_slope.gx) && same_bits(gy, want_slope.gy) &&
                            same_bits(gn, want_slope.gn))
                    << "x " << x << " y " << y;
            }
        }
    }
    EXPECT_GT(inside, 30000);
    EXPECT_GT(outside, 5000);
}

// A grid without elevations (none allocated, or allocated empty) under a frame that says inside: the
// reader finds every point outside and reads nothing.
TEST(HeightReader, AGridWithoutElevationsHasEveryPointOutside) {
    const GridFrame frame{11, 21, 64, 37, 90.0f, 90.0f, 90.0f};
    FArray<float, 2> empty;
    ASSERT_TRUE(empty.allocate({1, 0}, {1, 0}));
    const FArray<float, 2> never;
    const FArray<float, 2>* const grids[] = {nullptr, &empty, &never};
    for (const FArray<float, 2>* z : grids) {
        const HeightReader reader(TerrainGrid{z, frame});
        for (const float f : {0.1f, 0.5f, 0.9f})
            EXPECT_EQ(reader.height((11.0f + 64.0f * f) * 90.0f, (21.0f + 37.0f * f) * 90.0f), -999999.0f);
    }
}
