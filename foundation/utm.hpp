// The landscape frame: UTM on the WGS84 ellipsoid, shifted so that x grows westward from the
// terrain's east edge and y northward from its south edge (metres). latlontoxy and xytolatlon are
// the only bridge between latitude/longitude and that frame; utm_init sets the frame up from the
// header of the terrain file in use (.trn, .DEM or .asc). The frame lives in utm000 / utm001.
// Computing is in double precision; arguments and results are single precision.
#pragma once

#include <cstdint>
#include <string_view>

// Ellipsoid and projection constants (lengths in km).
inline constexpr double re = 6378.137;                 // semi-major axis
inline constexpr double ko = 0.9996;                   // scale on the central meridian
inline constexpr double ee2 = 0.006694381488639999;    // e^2
inline constexpr double eee = 0.006739498261041437;    // e'^2 = e^2 / (1 - e^2)
inline constexpr double ee = 0.0818192;                // e
inline constexpr double ee4 = ee2 * ee2;               // e^4
inline constexpr double ee6 = ee4 * ee2;               // e^6

// Latitude/longitude (degrees) to frame metres. 1, or 0 (outputs unchanged) when no frame is set up.
int32_t latlontoxy(float rlat, float rlon, float& rx, float& ry);
// Frame metres to latitude/longitude (degrees). 1, or 0 (outputs unchanged) when no frame is set up.
int32_t xytolatlon(float rx, float ry, float& rlat, float& rlon);

// Sets the frame up from the header of the terrain file fich; rxm, rym receive its width and height
// (m). 1 when the frame is set up, 0 when not (unknown kind, unreadable or refused header). A second
// call for the file of the last successful set-up changes nothing.
int32_t utm_init(std::string_view fich, float& rxm, float& rym);
// The same with a NUL-terminated name.
int32_t utm_init_c(const char* fich, float& rxm, float& rym);

// Origin easting and northing of the frame, hemisphere letter and zone (for a new .trn header).
void utm_get_ori(float& xo, float& yo, char& zla, int8_t& zlo);

// Trace switch of the projection (non-zero on); the change is logged.
void utm_debug(int32_t flag);
