// Terrain height and gradient queries on the elevation grid of the working window.
//
// Window cell (i, j) of zp is terrain cell (i_00 + i - 1, j_00 + j - 1); zp(i, j) is the elevation
// at its centre x = (i_00 + i - 1.5) * 90, y = (j_00 + j - 1.5) * 90 (landscape metres, x growing
// westward). The cell arithmetic uses the fixed 90 m cell (x multiplied by the single-precision
// 1/90) whatever the terrain file's cell size; only grad divides by rew and rns.
//
// These run on the innermost loops of the glide and reach computations, also from several threads
// at once: they read the grid and the frame they are given (a TerrainGrid; fmod_f the wind of loca00,
// get_alt the map window's grid), write nothing but their results, allocate nothing and keep no state.
// The grid must not change while queries run.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/terrain_records.hpp"

namespace rg_topogr {
inline constexpr float inv90 = 0.011111111f;  // 1/90 as a single-precision constant
inline constexpr float half_cell = half_dxy_c;
// Beyond this many cells a position cannot belong to any grid (also catches NaN): treated as outside.
inline constexpr float far_cells = 1.0e9f;

// Integer part (toward zero) of u and v, with the fractions; false when either is not a plain
// number of cells.
inline bool split_cells(float u, float v, int32_t& iu, int32_t& iv, float& tx, float& ty) {
    if (!(u > -far_cells && u < far_cells && v > -far_cells && v < far_cells)) {
        tx = 0.0f;
        ty = 0.0f;
        return false;
    }
    iu = static_cast<int32_t>(u);
    iv = static_cast<int32_t>(v);
    tx = u - static_cast<float>(iu);
    ty = v - static_cast<float>(iv);
    return true;
}
}  // namespace rg_topogr

// Interpolation cell of a point: ii, jj the window cell whose centre is the nearest at or below the
// point in x and y, tx, ty the fractions (0 <= t < 1) towards the next centre. 1 when the four
// centres (ii, jj) .. (ii + 1, jj + 1) lie in the window; else 0 with ii = jj = -999 (tx, ty set).
inline int32_t rechxy_i(const TerrainGrid& g, float xx, float yy, int32_t& ii, int32_t& jj, float& tx, float& ty) {
    using namespace rg_topogr;
    const float u = (xx + half_cell) * inv90;
    const float v = (yy + half_cell) * inv90;
    int32_t iu = 0, iv = 0;
    if (split_cells(u, v, iu, iv, tx, ty)) {
        ii = iu - g.frame.i_00 + 1;
        jj = iv - g.frame.j_00 + 1;
        if (ii >= 1 && ii <= g.frame.ni_00 - 1 && jj >= 1 && jj <= g.frame.nj_00 - 1) return 1;
    }
    ii = -999;
    jj = -999;
    return 0;
}

// Bilinear elevation in the square of centres (ii, jj) .. (ii + 1, jj + 1) at fractions tx, ty.
// Only for a cell for which rechxy_i returned 1.
inline float z_ground_i(int32_t ii, int32_t jj, float tx, float ty, const TerrainGrid& zp) {
    // The four centres read through one address: (ii, jj), its east neighbour, and the row above.
    const FArray<float, 2>& a = *zp.z;
    RG_CHECK_INDEX(ii + 1, a.lbound(1), a.ubound(1));
    RG_CHECK_INDEX(jj + 1, a.lbound(2), a.ubound(2));
    const float* s = &a(ii, jj);
    const float* n = s + a.extent(1);
    const float z_s = s[0] + tx * (s[1] - s[0]);
    const float z_n = n[0] + tx * (n[1] - n[0]);
    return z_s + (z_n - z_s) * ty;
}

// Elevation at a point by bilinear interpolation, or -999999 outside the interpolation area
// (which runs from the centre of the first cell to the centre of the last).
inline float z_ground_p(float xx, float yy, const TerrainGrid& zp) {
    int32_t ii = 0, jj = 0;
    float tx = 0.0f, ty = 0.0f;
    if (!rechxy_i(zp, xx, yy, ii, jj, tx, ty)) return -999999.0f;
    return z_ground_i(ii, jj, tx, ty, zp);
}

// z_ground_p for a loop that asks many points of one grid: the grid's address, row length and frame
// read once. height(x, y) is z_ground_p(x, y, grid) to the bit; a grid without elevations (none
// allocated, or empty) has every point outside.
class HeightReader {
public:
    explicit HeightReader(const TerrainGrid& g) : frame_(g.frame) {
        if (g.z == nullptr || g.z->size() == 0 || g.frame.ni_00 < 2 || g.frame.nj_00 < 2) return;
        z_ = g.z;
        first_ = g.z->data();
        stride_ = g.z->extent(1);
        lo_i_ = g.z->lbound(1);
        lo_j_ = g.z->lbound(2);
        // Interpolation cells per axis: the cell of a point is inside when its offset from the frame's
        // first cell, taken as unsigned, is below these (a negative offset is then a large one).
        span_i_ = uint64_t(g.frame.ni_00 - 1);
        span_j_ = uint64_t(g.frame.nj_00 - 1);
        to_first_ = std::ptrdiff_t(1 - lo_i_) + std::ptrdiff_t(1 - lo_j_) * stride_;
    }
    float height(float xx, float yy) const {
        using namespace rg_topogr;
        const float u = (xx + half_cell) * inv90;
        const float v = (yy + half_cell) * inv90;
        if (!(std::fabs(u) < far_cells && std::fabs(v) < far_cells)) return -999999.0f;
        const int32_t iu = static_cast<int32_t>(u);
        const int32_t iv = static_cast<int32_t>(v);
        // Offsets from the frame's first interpolation cell (window cell 1, 1).
        const int64_t oi = int64_t(iu) - frame_.i_00, oj = int64_t(iv) - frame_.j_00;
        if (!(uint64_t(oi) < span_i_ && uint64_t(oj) < span_j_)) return -999999.0f;
        RG_CHECK_INDEX(int32_t(oi) + 1, lo_i_, z_->ubound(1) - 1);
        RG_CHECK_INDEX(int32_t(oj) + 1, lo_j_, z_->ubound(2) - 1);
        const float tx = u - static_cast<float>(iu);
        const float ty = v - static_cast<float>(iv);
        const float* s = first_ + (to_first_ + std::ptrdiff_t(oi) + std::ptrdiff_t(oj) * stride_);
        const float* n = s + stride_;
        const float z_s = s[0] + tx * (s[1] - s[0]);
        const float z_n = n[0] + tx * (n[1] - n[0]);
        return z_s + (z_n - z_s) * ty;
    }

private:
    const FArray<float, 2>* z_ = nullptr;
    const float* first_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    std::ptrdiff_t to_first_ = 0;
    uint64_t span_i_ = 0, span_j_ = 0;  // none: every point outside
    int32_t lo_i_ = 1, lo_j_ = 1;
    GridFrame frame_;
};

// The window cell that holds a point. 1 when it lies in the window, else 0 with ii = jj = -999.
inline int32_t rechxy(const TerrainGrid& g, float xx, float yy, int32_t& ii, int32_t& jj) {
    using namespace rg_topogr;
    int32_t iu = 0, iv = 0;
    float fu = 0.0f, fv = 0.0f;
    if (split_cells(xx * inv90, yy * inv90, iu, iv, fu, fv)) {
        ii = iu - g.frame.i_00 + 2;
        jj = iv - g.frame.j_00 + 2;
        if (ii >= 1 && ii <= g.frame.ni_00 && jj >= 1 && jj <= g.frame.nj_00) return 1;
    }
    ii = -999;
    jj = -999;
    return 0;
}

// The value of one cell (xx, yy are not read). Only for a cell for which rechxy returned 1.
inline float z_ground(float /*xx*/, float /*yy*/, int32_t ii, int32_t jj, const TerrainGrid& zp) { return zp(ii, jj); }

// Slope inside the square of centres (ii, jj) .. (ii + 1, jj + 1) at fractions tx, ty: gn in metres
// per metre, (gx, gy) the uphill unit vector in landscape axes, (0, 0) on flat ground. Only for a
// cell for which rechxy_i returned 1.
inline void grad(int32_t ii, int32_t jj, float tx, float ty, const TerrainGrid& zp, float& gx, float& gy, float& gn) {
    // The four centres through one address, as z_ground_i reads them.
    const FArray<float, 2>& a = *zp.z;
    RG_CHECK_INDEX(ii + 1, a.lbound(1), a.ubound(1));
    RG_CHECK_INDEX(jj + 1, a.lbound(2), a.ubound(2));
    const float* p = &a(ii, jj);
    const float* q = p + a.extent(1);
    const float z00 = p[0], z10 = p[1], z01 = q[0], z11 = q[1];
    const float s1 = (z10 - z00) / zp.frame.rew;
    const float s2 = (z11 - z01) / zp.frame.rew;
    const float dzdx = s1 + (s2 - s1) * ty;
    const float s3 = (z01 - z00) / zp.frame.rns;
    const float s4 = (z11 - z10) / zp.frame.rns;
    const float dzdy = s3 + (s4 - s3) * tx;
    gn = std::sqrt(dzdx * dzdx + dzdy * dzdy);
    if (gn > 0.0f) {
        gx = dzdx / gn;
        gy = dzdy / gn;
    } else {
        gx = 0.0f;
        gy = 0.0f;
    }
}

// Wind factor of a glide in the unit direction (dxu, dyu) with the wind of the settings in force
// (the glide routines take it from their GlideParams instead).
inline float fmod_f(float dxu, float dyu) { return wind_factor(loca00.vtrans, loca00.wnd_x, loca00.wnd_y, dxu, dyu); }

// The largest of the four values around the square (ii, jj) .. (ii + 1, jj + 1).
inline float z_ground_m(int32_t ii, int32_t jj, const TerrainGrid& zp) {
    return std::fmax(std::fmax(zp(ii, jj), zp(ii + 1, jj)), std::fmax(zp(ii, jj + 1), zp(ii + 1, jj + 1)));
}

// Elevation under the map cursor: xx measured from the terrain's west edge (the map's x), yy as
// usual; ii, jj receive the cell. -9999 with ii = jj = -333 outside the window; -999999 in the outer
// half cell of the window.
inline float get_alt(float xx, float yy, int32_t& ii, int32_t& jj) {
    const float x0 = frame_flip_x(xx);
    const TerrainGrid g = grid_in_force();
    if (!rechxy(g, x0, yy, ii, jj)) {
        ii = -333;
        jj = -333;
        return -9999.0f;
    }
    return z_ground_p(x0, yy, g);
}

// The highest ground around each window cell: zp_mx5(i, j) = the largest of 0 and zp over the 11 x 11
// cells centred on (i, j), clipped to the window. zp_mx5 must be allocated with the bounds of zp;
// result 1 when done, 0 (nothing written) when zp or zp_mx5 is not allocated or their bounds differ.
int32_t alt_voisinage();
