// The reach computation: its window, its origin and the predecessor links of its cells.
#pragma once

#include <cstdint>

#include "shared/farray.hpp"

// Reach window.
struct rch001_t {
    float s_tim_0 = 0.0f;     // wall-clock time when the computation started, s
    int32_t irch_1 = 0;       // offset of the reach window in terrain cells
    int32_t jrch_1 = 0;
    int32_t irch_min = 0;     // range of candidate cells in the window
    int32_t irch_max = 0;
    int32_t jrch_min = 0;
    int32_t jrch_max = 0;
    float xrch_min = 0.0f;    // written, read by nothing
    float xrch_max = 0.0f;
    float yrch_min = 0.0f;
    float yrch_max = 0.0f;
    int32_t irch_2 = 0;       // never filled
    int32_t jrch_2 = 0;
    int32_t ii_0 = 0;
    int32_t jj_0 = 0;
};
inline rch001_t rch001;

// Reach origin.
struct posi00_t {
    float x_rch = 0.0f;    // position in the landscape frame, m
    float y_rch = 0.0f;
    float z_rch = 0.0f;    // altitude, m
    float t_rch = 0.0f;    // time, s
    float nav_tim = 0.0f;  // moving-map mode only
};
inline posi00_t posi00;

// l_connect(1:nrcdim1, 1:nrcdim2): predecessor of each reach cell: -999 none, 0 the glider's own
// position, k >= 1 the cell ii + (jj - 1) * nrcdim1. Allocated at the first computation and kept.
struct reachable_mod_t {
    FArray<int32_t, 2> l_connect;
};
inline reachable_mod_t reachable_mod;
