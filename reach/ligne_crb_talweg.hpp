// The valley route: down the valley bottom, grid node by grid node, trying the straight glide to the
// target from every node reached.
//
// Same frames, settings and thread rules as reach/topogr.hpp.
#pragma once

#include <cstdint>

#include "reach/topogr.hpp"
#include "shared/farray.hpp"

// Offsets (kimin, kjmin), each -nvois..nvois, of the lowest node of the (2 nvois + 1)^2 square around
// node (ii, jj), counting only nodes with 1 <= i <= ni and 1 <= j <= nj. The node itself takes part:
// (0, 0) means no lower node. Ties go to the first node in scan order (rows from -nvois up, within
// a row columns from -nvois up). Left unchanged when no node of the square lies in the grid.
void min_loc(int32_t nvois, int32_t ii, int32_t jj, int32_t ni, int32_t nj, const FArray<float, 2>& zp,
             int32_t& kimin, int32_t& kjmin);

// Valley route toward (xxta, yyta), terrain elevation zzta, from (xx, yy, zz) (in: where the previous
// attempt stopped; out: where the route stopped), built in (ppp, nndd), altitudes recomputed from the
// first point at the end. zg, dhg: terrain height and clearance at the last route point; ddh: height
// above zzta of a straight glide from the last node examined over flat ground; qblock: the valley ends
// in a closed basin (or the route point list is full). true when qblock is false, the clearance at the
// last route point is positive and the route got within 1.2 cells of the target. A start outside the
// terrain window, or a last route point where the terrain cannot be interpolated (the window's edge),
// gives false with dhg -999999.
bool ligne_crb_talweg(float& xx, float& yy, float& zz, RoutePoints& ppp, int32_t& nndd, float xxta, float yyta,
                      float zzta, const FArray<float, 2>& zp, float& zg, float& dhg, float& ddh, bool& qblock);
