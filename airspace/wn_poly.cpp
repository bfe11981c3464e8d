/*
 * Adds up signed crossings of the point's level by the edges.
 */
#include "airspace/wn_poly.hpp"

int32_t wn_poly(const float* pp, const float* pol, int32_t np) {
    if (np < 2) return 0;
    const float py = pp[1];
    int32_t wn = 0;
    for (int32_t i = 0; i < np - 1; ++i) {
        const float* a = pol + 2 * i;
        const float* b = a + 2;
        // A vertex exactly at the point's level counts as below, so its two edges never both count
        // it.
        if (a[1] <= py) {
            if (b[1] > py && isleft(pp, a, b) > 0.0f) ++wn;
        } else {
            if (b[1] <= py && isleft(pp, a, b) < 0.0f) --wn;
        }
    }
    return wn;
}
