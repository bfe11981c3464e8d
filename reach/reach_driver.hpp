// A whole reach computation without the map window: the cell arrays, the passes from the coarsest to
// the finest grid step (direct glides, neighbour passes until one reaches nothing or max_pass + 1
// calls, refinement between steps), the heights above the terrain at the end, and the time, cell
// count and terrain queries of every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reach/reachable.hpp"

// The cell arrays of one reach window and its engine (the map window holds its own).
struct ReachGrid {
    int32_t n1 = 0;
    int32_t n2 = 0;
    ReachCells ppp_rch;
    ReachStates n_rch;
    ReachEngine engine;  // its thread count fixed at the grid's first computation
    // (Re)creates the arrays for n1 x n2 cells, unfilled (allocate_reach_cells), and keeps them while the
    // size holds; false when they cannot be had.
    bool allocate(int32_t nc1, int32_t nc2);
};

// One call of the computation.
struct ReachPass {
    std::string kind;     // "start", "direct", "neighbour", "refine"
    int32_t ngri = 0;     // grid step, cells
    int32_t nex = 0;      // cells reached (seeded by a refinement)
    double seconds = 0.0;
    int64_t queries = 0;  // terrain height queries
};

struct ReachRun {
    bool ok = false;
    std::string fault_report;  // the last fault report a neighbour pass's self-check wrote ("" none)
    int32_t threads = 1;
    int32_t took_part = 0;  // the most threads that ran rows of one pass
    PassThreads pass_threads;  // threads its passes used, and why
    std::vector<ReachPass> passes;
    double total_seconds = 0.0;
    double heights_seconds = 0.0;  // to_agl
    double candidate_seconds = 0.0;  // the candidate pass of the starting call (inside its time)
    // Inside the neighbour passes' times, summed over them: their open cells listed and packed (on the
    // thread team), their sweeps proper and their self-checks (both on the calling thread alone).
    double listing_seconds = 0.0, sweep_seconds = 0.0, check_seconds = 0.0;
    ReachExtent pmima{};
    float xdcnt = 0.0f, ydcnt = 0.0f;
};

// Runs one computation with the glide parameters glide, for `flight`, from the origin (x0, y0 map frame, altitude z0,
// time t0, fix nt0) with the grid steps rguard00.max_gri .. min_gri (only min_gri when fine_only) and
// rguard00.max_pass. The grid is (re)allocated to rguard00.nrcdim0 cells a side when its size differs. false when the
// arrays cannot be had or the engine met an internal fault.
bool compute_reach(ReachGrid& grid, const GlideParams& glide, const LoadedFlight& flight, float x0, float y0, float z0, float t0, int32_t nt0,
                   ReachRun& run, bool fine_only = false);
