// Lines, distances and parabolas in the landscape plane (metres), and three pressure models.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// The line a x + b y + c = 0 through (x1, y1) perpendicular to the segment toward (x2, y2), with
// (a, b) the unit vector from the first point to the second: a x + b y + c is 0 at (x1, y1) and the
// segment's length at (x2, y2). Points closer than 1e-10 m give a = b = c = 1e10.
void droite_perp(float x1, float y1, float x2, float y2, float& a, float& b, float& c);
// The line through both points, (a, b) a unit normal; 1, or 0 (and 1e10 three times) when they
// coincide.
int32_t equa_droite(float x1, float y1, float x2, float y2, float& a, float& b, float& c);
// Distance from (xx, yy) to the line through the two points (to the first point when they coincide).
float dist_droite(float x1, float y1, float x2, float y2, float xx, float yy);
// Distance from (xx, yy) to the segment.
float dist_segment(float x1, float y1, float x2, float y2, float xx, float yy);
// Smallest distance from pp to the open polyline of np points held as x, y pairs in pol (np is
// limited to what pol holds); 1e20 for fewer than 2 points.
float dist_poly(const std::array<float, 2>& pp, std::span<const float> pol, int32_t np);
// Coefficients of y = a x^2 + b x + c through three points of distinct abscissae.
void parabo(const std::array<float, 3>& x, const std::array<float, 3>& y, float& a, float& b, float& c);

// Standard atmosphere at height z: temperature (K) and pressure (Pa).
void atmo_isa(float z, float& t_isa, float& p_isa);
// Isothermal atmosphere of temperature t_00 and pressure p_00 at 0: the pressure at z and its ratio.
void atmo_isoth(float z, float t_00, float p_00, float& p_iso, float& r_p);
// Layer of the standard lapse rate from the reference (t_00, p_00) to z above it: mean temperature
// and pressure at z.
void atmo_condor(float z, float t_00, float p_00, float& t_c, float& p_c);
