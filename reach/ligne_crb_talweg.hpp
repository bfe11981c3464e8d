// The valley route: down the valley bottom, grid node by grid node, trying the straight glide to the
// target from every node reached.
//
// Same frames, settings and thread rules as reach/topogr.hpp.
#pragma once

#include <cstdint>

#include "reach/topogr.hpp"
#include "shared/farray.hpp"

// Offsets (kimin, kjmin), each -nvois..nvois, of the lowest node of the (2 nvois + 1)^2 square around
// node (ii, jj), counting only nodes with 1 <= i <= ni and 1 <= j <= nj. The node itself takes part
// and is the one to beat: (0, 0) means no node of the square is lower (a node as high is not lower).
// Among equally low lower nodes the first in scan order wins (rows from -nvois up, within a row
// columns from -nvois up). Left unchanged when no node of the square lies in the grid.
void min_loc(int32_t nvois, int32_t ii, int32_t jj, int32_t ni, int32_t nj, const TerrainGrid& zp, int32_t& kimin,
             int32_t& kjmin);

// Valley route toward (xxta, yyta), terrain elevation zzta, from (xx, yy, zz) (in: where the previous
// attempt stopped; out: where the route stopped), built in (ppp, nndd), altitudes recomputed from the
// first point at the end. zg, dhg: terrain height and clearance at the last route point; ddh: height
// above zzta of a straight glide from the last node examined over flat ground; qblock: the valley ends
// in a closed basin (or the route point list is full). The route arrives only through a straight glide
// that reaches the target, from a node on the way or from the node that came within 1.2 cells of it;
// the target with its arrival altitude is then the route's last point. true when qblock is false, the
// route arrived and the clearance at its last point is positive. A start outside the terrain window,
// or a last route point where the terrain cannot be interpolated (the window's edge), gives false with
// dhg -999999.
bool ligne_crb_talweg(const GlideParams& glide, float& xx, float& yy, float& zz, RoutePoints& ppp, int32_t& nndd,
                      float xxta, float yyta, float zzta, const TerrainGrid& zp, float& zg, float& dhg, float& ddh,
                      bool& qblock);
