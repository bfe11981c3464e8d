// Glide lines over the terrain: the straight glide toward a target, the missing height, the move off
// a slope, the route point list and the ridge detour.
//
// Positions are in the landscape frame (m, x growing westward); altitudes are the glider's, above
// sea level. Every glide loses distance x fcalc_inv x F metres, F the wind factor of the direction
// flown (GlideParams::wind, 1 without wind). Arithmetic is single precision.
//
// These routines take the working glide ratio, the margins and the wind from the GlideParams handed
// to them (never from the settings records), read the terrain grid and its frame handed to them (a
// TerrainGrid); they write only their arguments and keep no state, so the reach engine
// may call them from several threads at once. Their debug console lines are written only outside a
// parallel region.
#pragma once

#include <cstdint>

#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/terrain_records.hpp"

// Route point list: column k holds x, y and the glider's altitude at point k (1..route_capacity).
inline constexpr int32_t route_capacity = ldegmax;
using RoutePoints = OffsetArray2<float, 1, 3, 1, route_capacity>;
// Points a route may hold: the last four places of the list belong to the end marker that an escape
// record writes after the route's last point.
inline constexpr int32_t route_points_max = route_capacity - 4;

// Distance below which a glide line jumps to its target, m (1.2 cells).
inline constexpr float glide_near_target = 108.00001f;
// Terrain height outside the window.
inline constexpr float z_outside = -999999.0f;

// Wind factor of a glide from (x0, y0) toward (x1, y1): 1 without wind or when the two points
// coincide (not more than 1e-6 m apart).
float glide_factor(const GlideParams& glide, float x0, float y0, float x1, float y1);

// Straight glide from (xx0, yy0, zz0) toward (xxta, yyta). true when every point tested, the target
// included, clears the terrain by more than the margin (sfty_g; near the target 0.1 x the distance
// left when sfty_g exceeds sfty_h). zg, dhg: terrain height and clearance where the glide stopped.
// With qupd the start receives that point (the target and the arrival altitude, or the blocking point
// at the glide's altitude there), except when the glide left the terrain window (or met a height below
// -1000 m): then the start is left as it was, zg holds the height met and dhg the previous point's
// clearance. Steps grow from 90 m up to 540 m while the clearance is large (90 m below twice sfty_g,
// at most 180 m below three times); a step that would reach or pass the target ends on it.
bool ligne_droite(const GlideParams& glide, bool qupd, float& xx0, float& yy0, float& zz0, float xxta, float yyta,
                  const TerrainGrid& zp, float& zg, float& dhg);

// Height to add to z0 so that a straight glide from (x0, y0) reaches (xta, yta) arriving between
// sfty_h and 1.1 x sfty_h above the terrain there (bisection over the start altitude); dhmismin when
// even that much more is not enough. Never more than dhmismin.
float get_miss_hei(const GlideParams& glide, float x0, float y0, float z0, float xta, float yta, float dhmismin,
                   const TerrainGrid& zp);

// Moves a point that clears the terrain by sfty or less downhill along the terrain gradient, losing
// height as it glides, until it clears it by more than sfty, 21 gradient steps were taken, it lies
// more than 1000 m from where it started or the ground is flat. dhg: the clearance at the last point
// examined (-999999 when it left the terrain window first); nslope: the gradient steps taken (0 when
// the point was already clear).
void slope(const GlideParams& glide, float& xx0, float& yy0, float& zz0, float sfty, const TerrainGrid& zp, float& dhg,
           int32_t& nslope);

// Appends (xx, yy, zz) to the route point list. A point within 5 m (in x and in y) of the last one is
// not stored (with at least two points in the list). Points that a straight glide from an earlier
// point makes unnecessary are dropped first, and the new point's altitude zz is then raised to what
// the glide from the point now before it gives. false when the list already holds route_points_max
// points: nothing is stored (a debug run writes a console line); the caller ends its route as blocked.
bool store_pos(const GlideParams& glide, int32_t& nndd, RoutePoints& ppp, float xx, float yy, float& zz,
               const TerrainGrid& zp);

// Sets every route altitude from the first point on by straight glides along the legs.
void recompute_route_altitudes(const GlideParams& glide, int32_t nndd, RoutePoints& ppp);

// Detour around the ridge that stopped a straight glide toward (xxta, yyta), whose terrain elevation
// is zzta. (xx, yy, zz): in, the blocking point (already the last route point); out, where the route
// ended. The route is built in (ppp, nndd) and its altitudes recomputed from its first point at the
// end. The contour walk takes the side that leads toward the target; where that side changes (the
// walk passed the target's foot on the ridge) it turns back once and keeps the new side until it is
// round the ridge, or until a straight glide carries it 1000 m on to another obstacle, where the side
// is chosen afresh. zg, dhg: terrain height and clearance at the last route point (after an early return at the
// window's edge: those of the last terrain query); ddh: height above zzta with which a straight glide
// from the last iteration's start would arrive over flat ground; qblock: the detour gave up (333
// iterations, or the route point list is full). true when the route arrived (within 108 m of the
// target or on it) with a positive clearance at its last point and qblock is false. A last route
// point outside the terrain window never counts as clear.
bool ligne_crb_crete(const GlideParams& glide, float& xx, float& yy, float& zz, RoutePoints& ppp, int32_t& nndd,
                     float xxta, float yyta, float zzta, const TerrainGrid& zp, float& zg, float& dhg, float& ddh,
                     bool& qblock);
