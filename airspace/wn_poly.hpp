// Point in polygon by winding number.
#pragma once

#include <cstdint>

// Side of the point pp relative to the line from p1 to p2 (each x, y): positive left, negative
// right, 0 on the line.
inline float isleft(const float* pp, const float* p1, const float* p2) {
    return (p2[0] - p1[0]) * (pp[1] - p1[1]) - (pp[0] - p1[0]) * (p2[1] - p1[1]);
}

// Winding number of the point pp (x, y) about the polygon pol of np points stored as x, y pairs, over
// the np - 1 edges from each point to the next (a closed outline repeats its first point at its end).
// 0 outside; +1 or -1 inside a simple outline, the sign following its direction.
int32_t wn_poly(const float* pp, const float* pol, int32_t np);
