// What the files of the reach grid's computation share among themselves (not for other folders): the
// clock of their timing lines, the flat index of a cell, the work that repays a thread of the team,
// and the neighbour pass.
#pragma once

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reach/reachable.hpp"

namespace reach_parts {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The work of a pass over the cells, counted in cells of the packing's and the heights' cost (3-6 ns
// each), that repays one thread of the team: a thread is woken for no less. On 8 threads of an 8-core
// virtual machine the wake of a sleeping worker cost the caller 7-13 us and the worker began its share
// 40-120 us after the call (more beside other programs), so that the packing and the refinement's scan
// at a step of 8 cells (some 20 000 cells, 70-110 us on one thread) took as long or longer on 8 threads
// as on one.
inline constexpr int64_t cells_per_thread = 16384;

// Flat index of cell (i, j) in the cell arrays (i fastest).
inline std::size_t cell(int32_t n1, int32_t i, int32_t j) {
    return std::size_t(j - 1) * std::size_t(n1) + std::size_t(i - 1);
}

inline float dist2d(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

// v in the form %w.dE.
inline std::string es(double v, int w, int d) {
    char b[48];
    std::snprintf(b, sizeof b, "%*.*E", w, d, v);
    return b;
}

// One neighbour pass at lattice step ngri over the engine's range: four sweeps over the cells open
// when it begins (state 0 or 10), then the self-check; nex the cells it settled.
void neighbour_pass(ReachEngine& eng, ReachCall& call, const GlideParams& glide, const LoadedFlight& flight, int32_t n1,
                    int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri, float x0, float y0,
                    float z0, float t0);

}  // namespace reach_parts
