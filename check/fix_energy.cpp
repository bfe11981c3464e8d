/*
 * Corrects a fix's altitude by (v² - vfmax²) / 2g, with v the ground speed between neighbouring
 * fixes: 40 m/s against a vfmax of 30 adds 35.7 m.
 */
#include "check/fix_energy.hpp"

#include <cmath>

float ground_speed(const FArray<float, 2>& p, int32_t n, int32_t ntot) {
    int32_t a = n - 1, b = n + 1;
    if (n <= 1) {
        a = 1;
        b = 2;
    } else if (n >= ntot) {
        a = ntot - 1;
        b = ntot;
    }
    // A lone fix has no neighbour, so its speed is 0.
    if (a < 1 || b > ntot) return 0.0f;
    const float dt = p(0, b) - p(0, a);
    if (!(dt > 0.0f)) return 0.0f;
    const float vx = (p(1, b) - p(1, a)) / dt, vy = (p(2, b) - p(2, a)) / dt;
    return std::sqrt(vx * vx + vy * vy);
}

float energy_altitude(const FArray<float, 2>& p, int32_t n, int32_t ntot, float vfmax) {
    const float v = ground_speed(p, n, ntot);
    return p(3, n) + (v * v - vfmax * vfmax) / (2.0f * 9.80665f);
}
