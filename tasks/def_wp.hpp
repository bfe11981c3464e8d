// The task as the map draws it: per turnpoint a sector, cylinder or window outline oriented by the
// legs of the task, its lower and upper altitude limits and its name, handed to the map window.
// Also the geometric zone tests of a task and the reader of the simulator's keyboard settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"

// Task points the map window's store holds (indices 0..29); a plan may carry maxtp + 1.
inline constexpr int32_t map_wp_store = 30;
// Outline points of a sector below 360 degrees (centre, 73 arc points, centre) and of a cylinder.
inline constexpr int32_t sector_outline_points = 75;
inline constexpr int32_t cylinder_outline_points = 73;
inline constexpr int32_t window_outline_points = 4;

using TpReal = OffsetArray<float, 0, maxtp>;
using TpInt = OffsetArray<int32_t, 0, maxtp>;

// Builds the outlines, altitude limits and names of the task points of the flight's plan `plan`, at
// the places `task` holds (wp_pp rows 2 and 3: y and altitude in the landscape frame; row 1 is made
// the map x of each point from the plan's x), sets fimialt_eff (rd_fpl_4, the map's), then hands the
// task to the map window: update_wp_n once, update_wp_nam per point. At most the map store's 30 points
// are handed over (a 31st point is left out, with a log line). Gives back `task` with row 1 made the
// map x of the plan's points.
IgcDeclaredTask def_wp_n(const FlightPlan& plan, const IgcDeclaredTask& task);

// Sector axis of task point n (1..nwp-1) in degrees, atan2 convention, from positions x, y: the
// start points away from point 2, the finish continues the last leg, any other point bisects the
// outer side of its turn.
float sector_axis(int32_t n, int32_t nwp, const TpReal& x, const TpReal& y);

// Inside a start or finish zone of turnpoint (tpx1, tpy1), the other end of its leg being (tpx2,
// tpy2): within tprad horizontally, tpwid <= zz <= tphei, and for tpang 180 in the half disc away
// from point 2 (tpang 360: the whole disc). Any other angle is no such zone: false, with a console
// line.
bool in_sta_fin(float xx, float yy, float zz, float tpx1, float tpy1, float tpx2, float tpy2, int32_t tprad,
                int32_t tpang, float tpwid, float tphei);

// Inside the sector of turnpoint ns1 (positions in the landscape frame): within its radius, between
// its lower limit (tpwid; for the finish the larger of fimialt and tpwid) and tphei, and within
// +-tpang/2 of the sector axis (any direction for 360).
bool in_sector(float xx, float yy, float zz, int32_t ns1, int32_t nwp, const TpReal& tpx, const TpReal& tpy,
               const TpInt& tprad, const TpInt& tpang, const TpReal& tpwid, const TpReal& tphei, float fimialt);

// Window turnpoint ns1: 0 outside (farther than tpwid/2, or outside tpalt +- tphei/2); otherwise 1
// when (turnpoint - point) . (tp_dx, tp_dy) is positive, else 2.
int32_t in_window(float xx, float yy, float zz, int32_t ns1, int32_t nwp, const TpReal& tpx, const TpReal& tpy,
                  const TpReal& tpalt, const TpReal& tpwid, const TpReal& tphei, const TpReal& tp_dx,
                  const TpReal& tp_dy);

// For a cylinder (tpang 360) the offset of length tprad from its centre to the point to aim at: the
// start towards point 2, the finish towards the point before it, other points along the inner
// bisector; (0, 0) for other turnpoints and for a direction of zero length.
void opt_branch(int32_t np, int32_t nb_wp, const TpReal& tpx, const TpReal& tpy, const TpInt& tpang,
                const TpInt& tprad, float& dxtgt, float& dytgt);

// Widens the box to every task point with its radius, then keeps each bound 2880 m inside the
// terrain (x_scn_mx, y_scn_mx of trn001).
void task_minmax(int32_t nb_wp, const TpReal& tpx, const TpReal& tpy, const TpInt& tprad, float& xmi, float& xma,
                 float& ymi, float& yma);

// The simulator's keyboard settings (controls.ini): the scan codes of its keyboard section with
// command numbers above 2999 set keydef_cndr (third generation when qc3). 0 when read to the end,
// else the positive status of the failed open or read.
int32_t read_controls_ini(std::string_view fich, bool qc3, bool qdebug, std::string_view msgkeymapp,
                          std::string_view msgkeynosu);
