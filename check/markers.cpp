/*
 * Draws markers as runs of extra track columns. The marker functions list offsets from a centre
 * and pass them in order to append_dg, which makes room when needed and advances the caller's
 * n_dg. The columns of one marker share the time and check value of fix n_dt and the altitude zz,
 * so only x and y change.
 */
#include "check/markers.hpp"

#include <algorithm>
#include <string>

#include "foundation/logfile.hpp"

namespace rg_check {

namespace {
// A larger ppsec_dg holding the same columns: half as many columns again, at least 64 more.
void grow_dg(FArray<float, 2>& ppsec_dg, int32_t need) {
    const int32_t old_hi = ppsec_dg.allocated() ? ppsec_dg.ubound(2) : 0;
    const int32_t rows_hi = ppsec_dg.allocated() ? ppsec_dg.ubound(1) : 4;
    // 100 columns grow to 164 and 200 to 300; an unallocated array starts with 64 unless more are
    // needed.
    const int32_t new_hi = std::max(need, old_hi + std::max(old_hi / 2, 64));
    FArray<float, 2> bigger;
    // A failed allocation throws before ppsec_dg is touched, so the columns already held survive.
    if (!bigger.allocate({0, rows_hi}, {1, new_hi})) {
        log_message_f("Allocate ppsec_dg failed");
        throw std::bad_alloc();
    }
    for (int32_t c = 1; c <= old_hi; ++c)
        for (int32_t r = 0; r <= rows_hi; ++r) bigger(r, c) = ppsec_dg(r, c);
    ppsec_dg = std::move(bigger);
    log_message_f("ppsec_dg grown from " + std::to_string(old_hi) + " to " + std::to_string(new_hi) +
                  " columns");
}
}  // namespace

void append_dg(int32_t& n_dg, int32_t n_dt, const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg,
               float x, float y, float z) {
    // Growing comes before the count is raised, so n_dg still matches the filled columns if it
    // throws.
    if (!ppsec_dg.allocated() || n_dg + 1 > ppsec_dg.ubound(2)) grow_dg(ppsec_dg, n_dg + 1);
    ++n_dg;
    ppsec_dg(0, n_dg) = ppsec(0, n_dt);
    ppsec_dg(1, n_dg) = x;
    ppsec_dg(2, n_dg) = y;
    ppsec_dg(3, n_dg) = z;
    ppsec_dg(4, n_dg) = ppsec(4, n_dt);
}

void append_dg_fix(int32_t& n_dg, int32_t n, const FArray<float, 2>& ppsec, FArray<float, 2>& ppsec_dg) {
    append_dg(n_dg, n, ppsec, ppsec_dg, ppsec(1, n), ppsec(2, n), ppsec(3, n));
}

}  // namespace rg_check

using rg_check::append_dg;

void add_sq(int32_t& n_dg, int32_t n_dt, int32_t /*nvar*/, const FArray<float, 2>& ppsec,
            FArray<float, 2>& ppsec_dg, float xx, float yy, float zz, float aa) {
    const float a = aa / 2.0f;
    const float off[6][2] = {{-a, -a}, {-a, +a}, {+a, +a}, {+a, -a}, {-a, -a}, {0.0f, 0.0f}};
    for (const auto& o : off) append_dg(n_dg, n_dt, ppsec, ppsec_dg, xx + o[0], yy + o[1], zz);
}

void add_x(int32_t& n_dg, int32_t n_dt, int32_t /*nvar*/, const FArray<float, 2>& ppsec,
           FArray<float, 2>& ppsec_dg, float xx, float yy, float zz, float aa) {
    const float a = aa / 2.0f;
    // The centre lies on both diagonals, so a line joining the points in order retraces them and
    // never runs along a side.
    const float off[6][2] = {{-a, -a}, {+a, +a}, {0.0f, 0.0f}, {+a, -a}, {-a, +a}, {0.0f, 0.0f}};
    for (const auto& o : off) append_dg(n_dg, n_dt, ppsec, ppsec_dg, xx + o[0], yy + o[1], zz);
}

void add_tr(int32_t& n_dg, int32_t n_dt, int32_t /*nvar*/, const FArray<float, 2>& ppsec,
            FArray<float, 2>& ppsec_dg, float xx, float yy, float zz, float aa) {
    const float a = aa / 2.0f;
    const float h = rg_check::triangle_height(aa);
    // For aa = 200, h is 111.5: the apex lies 111.5 above the centre and the base 55.75 below,
    // which keeps the centre at the triangle's centroid.
    const float off[5][2] = {{0.0f, +h}, {-a, -h / 2.0f}, {+a, -h / 2.0f}, {0.0f, +h}, {0.0f, 0.0f}};
    for (const auto& o : off) append_dg(n_dg, n_dt, ppsec, ppsec_dg, xx + o[0], yy + o[1], zz);
}
