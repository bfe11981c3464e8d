// The total-energy altitude of a fix: its altitude with the energy of its speed over the glider's
// best-glide speed, for the checks made with the total-energy setting.
#pragma once

#include <cstdint>

#include "shared/farray.hpp"

// Horizontal ground speed at fix n of the fixes 1..ntot of p (rows 0..3: time, x, y, altitude) from its
// neighbours (fixes 1 and 2 at the first fix, the last two at the last one); 0 when the two fixes
// carry the same time.
float ground_speed(const FArray<float, 2>& p, int32_t n, int32_t ntot);

// The altitude of fix n with its speed's energy over the glider's best-glide speed vfmax.
float energy_altitude(const FArray<float, 2>& p, int32_t n, int32_t ntot, float vfmax);
