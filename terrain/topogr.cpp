/*
 * Fills altitude.zp_mx5 from altitude.zp in two passes, along i into a scratch array and then
 * along j into the result. This reads at most 11 + 11 values per cell instead of 121.
 */
#include "terrain/topogr.hpp"

#include <algorithm>
#include <vector>

namespace {
constexpr int32_t reach_cells = 5;  // cells on each side of the centre
}  // namespace

int32_t alt_voisinage() {
    const FArray<float, 2>& zp = altitude.zp;
    FArray<float, 2>& mx = altitude.zp_mx5;
    if (!zp.allocated() || !mx.allocated()) return 0;
    for (int d = 1; d <= 2; ++d)
        if (zp.lbound(d) != mx.lbound(d) || zp.ubound(d) != mx.ubound(d)) return 0;
    const int32_t i1 = zp.lbound(1), i2 = zp.ubound(1), j1 = zp.lbound(2), j2 = zp.ubound(2);
    // An empty grid counts as done.
    if (i2 < i1 || j2 < j1) return 1;
    // The square maximum is the maximum along y of the maxima along x.
    const int32_t ni = i2 - i1 + 1;
    std::vector<float> rowmax(std::size_t(ni) * std::size_t(j2 - j1 + 1));
    auto rm = [&](int32_t i, int32_t j) -> float& { return rowmax[std::size_t(i - i1) + std::size_t(ni) * std::size_t(j - j1)]; };
    for (int32_t j = j1; j <= j2; ++j)
        for (int32_t i = i1; i <= i2; ++i) {
            // Starting at 0 makes ground below zero count as 0; a NaN height loses the comparison
            // in std::max and is passed over.
            float m = 0.0f;
            for (int32_t k = std::max(i1, i - reach_cells); k <= std::min(i2, i + reach_cells); ++k) m = std::max(m, zp(k, j));
            rm(i, j) = m;
        }
    for (int32_t j = j1; j <= j2; ++j)
        for (int32_t i = i1; i <= i2; ++i) {
            float m = 0.0f;
            for (int32_t k = std::max(j1, j - reach_cells); k <= std::min(j2, j + reach_cells); ++k) m = std::max(m, rm(i, k));
            mx(i, j) = m;
        }
    return 1;
}
