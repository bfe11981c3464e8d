// The landscape frame: UTM on the WGS84 ellipsoid, shifted so that x grows westward from the
// terrain's east edge and y northward from its south edge (metres). latlontoxy and xytolatlon are
// the only bridge between latitude/longitude and that frame, in the frame they are handed. A flight's
// load computes the frame of its terrain from the file's header as a value (terrain_frame of
// terrain/read_trn.hpp), which its landscape carries, and puts it in force nowhere. The frame in
// force, utm000 / utm001, is the map window's and the tools' (utm_set, utm_init); projection_in_force
// gives it as a value.
// Computing is in double precision; arguments and results are single precision.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/projection_records.hpp"

// Ellipsoid and projection constants (lengths in km).
inline constexpr double re = 6378.137;                 // semi-major axis
inline constexpr double ko = 0.9996;                   // scale on the central meridian
inline constexpr double ee2 = 0.006694381488639999;    // e^2
inline constexpr double eee = 0.006739498261041437;    // e'^2 = e^2 / (1 - e^2)
inline constexpr double ee = 0.0818192;                // e
inline constexpr double ee4 = ee2 * ee2;               // e^4
inline constexpr double ee6 = ee4 * ee2;               // e^6

// The frame set up last (utm000 / utm001), as a value.
Projection projection_in_force();

// Latitude/longitude (degrees) to frame metres in the frame p. 1, or 0 (outputs unchanged) when p is
// no frame.
int32_t latlontoxy(const Projection& p, float rlat, float rlon, float& rx, float& ry);
// Frame metres to latitude/longitude (degrees). 1, or 0 (outputs unchanged) when p is no frame.
int32_t xytolatlon(const Projection& p, float rx, float ry, float& rlat, float& rlon);

// The inverse projection in two parts, for grids of points: what depends only on y (one row of a
// grid) and only on x (one column). utm_inverse_cell(utm_inverse_row(y), utm_inverse_x(x), ...) gives
// exactly what xytolatlon gives (without its trace of far-off points). Needs a frame.
struct UtmInverseRow {
    double phi1;        // footpoint latitude, rad
    double kn;          // k0 N1, km
    double q;           // N1 tan(phi1) / R1
    double p4, p6, p8;  // latitude series coefficients
    double l3, l5, l7;  // longitude series coefficients
    double cos_phi1;
    double lam0;  // central meridian, rad
    double raddeg;
};
UtmInverseRow utm_inverse_row(const Projection& p, double ry);
// Easting from the central meridian, km.
double utm_inverse_x(const Projection& p, double rx);
inline void utm_inverse_cell(const UtmInverseRow& r, double x_km, double& rlat, double& rlon) {
    const double d = x_km / r.kn;
    const double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d, d7 = d6 * d, d8 = d7 * d;
    const double phi = r.phi1 - r.q * (d2 / 2.0 - r.p4 * d4 / 24.0 + r.p6 * d6 / 720.0 - r.p8 * d8 / 40320.0);
    const double lam = r.lam0 + (d - r.l3 * d3 / 6.0 + r.l5 * d5 / 120.0 - r.l7 * d7 / 5040.0) / r.cos_phi1;
    rlat = phi * r.raddeg;
    rlon = lam * r.raddeg;
}

// The terrain file a frame was set up from (UtmSource) is kept with the frame, in utm000.
// The source of the file at `name` as it is now (size and time 0 when it cannot be examined).
UtmSource utm_source_of(std::string_view name);

// True when a frame is set up from exactly this source; rxm, rym then receive its width and height.
bool utm_frame_of(const UtmSource& src, float& rxm, float& rym);

// Sets the frame up from the header values of a .trn terrain (extents xmax, ymax in m, origin of the
// south-east corner, orientation, zone 1..60 and hemisphere letter). 1 when set up.
int32_t utm_init_trn(const UtmSource& src, float xmax, float ymax, float orig_e, float orig_n, float orien,
                     int32_t zone, char zlat);
// Sets the frame up for a latitude/longitude grid (box, column count, zone and hemisphere of the box):
// the frame is fitted inside the box in steps of 90 m; rxm, rym receive its width and height. 1 when
// set up, 0 when no frame fits (the frame is then forgotten).
int32_t utm_init_grid(const UtmSource& src, double latmin, double latmax, double lonmin, double lonmax, int32_t ncol,
                      int32_t zone, char zlat, float& rxm, float& rym);
// A frame set up, as a value: its projection (initialized), its width and height (m), the orientation
// of a .trn header (90 for a grid), its zone and hemisphere letter, and the terrain file it was set up
// from. The frame functions below compute it and write nothing; utm_set puts one in force.
struct UtmFrame {
    Projection projection;
    double xmax = 0.0, ymax = 0.0;
    float ori = 0.0f;
    int32_t nzon = 0;
    char zlat = 'N';
    UtmSource source;
};
// The frame of a .trn terrain, from its header values (as utm_init_trn).
UtmFrame utm_frame_trn(const UtmSource& src, float xmax, float ymax, float orig_e, float orig_n, float orien,
                       int32_t zone, char zlat);
// The frame of a latitude/longitude grid (as utm_init_grid); none when no frame fits.
std::optional<UtmFrame> utm_frame_grid(const UtmSource& src, double latmin, double latmax, double lonmin,
                                       double lonmax, int32_t ncol, int32_t zone, char zlat);
// Puts the frame f in force (utm000 / utm001): what projection_in_force and the map window read.
void utm_set(const UtmFrame& f);
// The frame in force, as a value (none when no frame is set up).
std::optional<UtmFrame> utm_frame_in_force();

// Forgets the frame (latlontoxy and xytolatlon then refuse).
void utm_forget();

// Origin easting and northing of the frame, hemisphere letter and zone (for a new .trn header).
void utm_get_ori(float& xo, float& yo, char& zla, int8_t& zlo);

// Trace switch of the projection (non-zero on); the change is logged.
void utm_debug(int32_t flag);
