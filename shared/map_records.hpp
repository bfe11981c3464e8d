// Relief-shading settings, the elevation service's key and the latitude/longitude boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/farray.hpp"

// Relief shading.
struct relsh001_t {
    float relsh_smin = 0.0f;   // lower slope threshold, degrees ("Relief_Shading_Slope_1")
    float relsh_smax = 0.0f;   // upper slope threshold, degrees ("Relief_Shading_Slope_2")
    float relsh_swnd = 0.0f;   // light elevation of the wind shading, degrees ("Wind_Shading_Sun_Angle")
    float relsh_cntr = 0.0f;   // contrast ("Relief_Shading_Contrast")
    int32_t annee = 0;         // date of the sun light (sun shading)
    int32_t mois = 0;
    int32_t jour = 0;
    float heure = 0.0f;        // hour of the sun light
    float cur_lat = 0.0f;      // latitude of the sun light, degrees
    bool autoupdatewindshading = false;  // "Auto_Update_Wind_Shading"
};
inline relsh001_t relsh001;

// Elevation-service access key.
struct mapmap01_t {
    OffsetArray<int32_t, 1, 32> kkk32;  // the key, replaced before every use
    int32_t nb_suff = 0;                // number of map-name suffixes (moving-map mode)
};
inline mapmap01_t mapmap01;

// Latitude/longitude boxes, degrees.
struct mapmap02_t {
    float min_lat = 0.0f;      // the loaded flight's box
    float max_lat = 0.0f;
    float min_lon = 0.0f;
    float max_lon = 0.0f;
    float min_lat_map = 0.0f;  // the box chosen for a terrain download
    float max_lat_map = 0.0f;
    float min_lon_map = 0.0f;
    float max_lon_map = 0.0f;
};
inline mapmap02_t mapmap02;
