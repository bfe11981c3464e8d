// Display units: one factor and one label for altitude, distance, speed and vertical speed.
#pragma once

#include <cstdint>
#include <string>

struct units_t {
    float fcvalt = 0.0f;   // shown altitude = m * fcvalt
    float fcvdis = 0.0f;   // shown distance = km * fcvdis
    float fcvv = 0.0f;     // shown speed = km/h * fcvv
    float fcvv_z = 0.0f;   // shown vertical speed = m/s * fcvv_z
    int32_t nunit = 0;     // 0 metric, 1 imperial, 2 Australian
    int32_t nunitalt = 0;  // 0 m, 1 ft
    int32_t nunitdis = 0;  // 0 km, 1 NM
    int32_t nunitv = 0;    // 0 km/h, 1 kt
    int32_t nunitv_z = 0;  // 0 m/s, 1 kt
};
inline units_t units;

// Labels, text(4) each.
struct unitc_t {
    std::string cunitalt;
    std::string cunitdis;
    std::string cunitv;
    std::string cunitv_z;
};
inline unitc_t unitc;
