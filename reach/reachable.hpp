// The reach grid: the area the glider can reach from one point of its flight, over the terrain and
// with the wind, on a square window of 90 m terrain cells computed coarse to fine (direct glides from
// the origin, rows in parallel, then neighbour passes that glide on from reached
// cells), with predecessor links back to the origin; arrival heights, the route back from a cell,
// the simple radial outline and the height query over a map point.
//
// Positions handed in and stored in the cell arrays are in the map frame (x = x_scn_mx minus the
// landscape x, frame_flip_x); the glides run in the landscape frame. The working glide ratio, the
// margins and the wind come from the GlideParams each call is given (the caller passes the same ones
// to every call of a computation). The routines run on the main thread; the candidate and
// direct-glide passes inside get_reach_p, the listing of a neighbour pass's open cells, the
// refinement and the heights (to_agl, given the count) use several threads (foundation/threads), as
// many as the thread setting said at the first computation of the engine (ReachEngine) the caller
// keeps, within the cores the process may run on; the result does not depend on how many. The
// neighbour sweeps relax each cell from what the cells before it in that sweep gave: they run in
// that serial order on the calling thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/threads.hpp"
#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"

// Cell arrays: ppp_rch(1:3, 1:nrcdim1, 1:nrcdim2) holds per cell x, y (map frame) and the arrival
// altitude (-1000 none; the height above the terrain after to_agl); n_rch(1:nrcdim1, 1:nrcdim2) the
// state: -1 out of range, 0 candidate, 1 reached directly, 10 reached through a neighbour in the pass
// under way, 2 reached through a neighbour, 3 seeded by the refinement.
using ReachCells = FArray<float, 3>;
using ReachStates = FArray<int32_t, 2>;

// Allocates the cell arrays of a window of n1 x n2 cells without filling them (the starting call then
// asks the system for their pages at once, on the thread team, on huge pages where it has them). A
// starting call (nex -100) writes every cell before any pass reads one, so a caller that allocates
// them so starts every computation with it (a caller that seeds cells by hand fills them first).
// false, with a console line, when they cannot be had.
bool allocate_reach_cells(int32_t n1, int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch);

// Extent of the reached area: smallest x, smallest y, largest x, largest y (map frame) and the distance
// from the origin to the farthest cell reached with more than sfty_g.
using ReachExtent = OffsetArray<float, 1, 5>;

// Route back from a clicked cell: x, y (map frame) and altitude per point, from the glider on.
inline constexpr int32_t reach_route_capacity = 200;
using ReachRoute = OffsetArray2<float, 1, 3, 1, reach_route_capacity>;

// Radial outline: x, y (map frame), altitude and direction (rad) per point.
inline constexpr int32_t reach_outline_capacity = 3990;
using ReachOutline = OffsetArray2<float, 1, 4, 1, reach_outline_capacity>;

// The buffers of the neighbour passes, kept by an engine from one pass to the next so that their
// pages are had once (a pass of the first reach faulted in some 40 pages of buffers allocated afresh);
// they hold nothing a later pass reads before writing it. A copy of an engine starts without them.
struct NeighbourBuffers {
    // A cell a neighbour pass relaxes: its lattice column from the range's first, its altitude (kept as
    // the relaxations change it) and the height of its terrain.
    struct OpenCell {
        int32_t k = 0;
        float z = 0.0f, zcell = 0.0f;
    };
    // A run of packed columns lo..hi.
    struct Run {
        int32_t lo, hi;
    };
    std::vector<std::vector<OpenCell>> active;  // per lattice row, its open cells
    std::vector<std::vector<Run>> runs;         // per lattice row, the packed columns its stencils meet
    std::vector<std::vector<Run>> wants;        // per packing thread, the runs of the row it packs
    std::unique_ptr<float[]> zkey;              // the packed lattice's altitudes
    std::unique_ptr<uint8_t[]> recent;          // and the sweep that last changed each
    std::size_t packed = 0;                     // the room in zkey and recent
    std::vector<uint8_t> area;                  // per stretch of a window row, the sweep that last changed it

    NeighbourBuffers() = default;
    NeighbourBuffers(const NeighbourBuffers&) {}
    NeighbourBuffers& operator=(const NeighbourBuffers&) { return *this; }
};

// What a reach window keeps from a computation's starting call to its later calls, owned by the caller
// (the map window's reach, a driver's grid) for as long as it keeps the window: the origin after the
// move off a slope, the lattice range of the passes, the running count of reached cells, whether the
// computation met an internal fault (its later calls then do nothing), and the thread count of the
// parallel passes, fixed at the engine's first computation (a later change of the setting is taken by a
// new engine, as by a new start of the program).
struct ReachEngine {
    float x00 = 0, y00 = 0, z00 = 0;  // origin after the move off a slope, landscape frame
    int32_t ical_min = 1, ical_max = 0, jcal_min = 1, jcal_max = 0;
    int32_t npass = 0;                // neighbour passes since the last direct-glide pass
    int32_t direct_step = 0;          // the lattice step of the computation's last direct-glide pass (0 none)
    int32_t nreached = 0;             // running count of reached cells
    bool failed = false;              // the computation under way met an internal fault
    bool threads_set = false;         // the thread count is fixed
    int32_t nthreads = 1;
    std::array<void*, 3> populated{};  // the cell arrays and links whose pages were asked for at once
    NeighbourBuffers buffers;          // the neighbour passes'
};

// Figures of one get_reach_p or refine_reach call, for the timing lines of a driver.
struct ReachCallStats {
    double seconds = 0.0;        // wall time of the call
    int64_t queries = 0;         // terrain height queries made by its glides
    int32_t threads = 1;         // threads of the direct-glide pass
    int32_t took_part = 0;       // threads that ran rows of its candidate or direct-glide pass
    double listing_seconds = 0.0;  // neighbour pass: its open cells listed and their stencils packed
    double sweep_seconds = 0.0;  // neighbour pass: the four sweeps proper (on the calling thread)
    double check_seconds = 0.0;  // neighbour pass: the self-check
    double candidate_seconds = 0.0;  // starting call: the candidate pass
    PassThreads pass_threads;    // threads its candidate and direct-glide passes used, and why
};

// What one call of get_reach_p or refine_reach gives besides its cells.
struct ReachCall {
    // An internal fault (an invalid link, cell arrays of another size, no link array), told by an error
    // message; also true for every later call of the computation, which does nothing. The caller stops.
    bool failed = false;
    ReachCallStats stats;
    std::string fault_report;  // the self-check's fault report this call wrote ("" none)
};

// One step of a reach computation. nex in: -100 starts a computation (cells initialised, window
// placed around the origin, candidates found, then the direct-glide pass), another negative value runs
// the direct-glide pass alone (after a refinement), 0 or more one neighbour pass. nex out: cells
// reached by this call; 0 as well after an internal fault (the result's failed). ngri: the grid step in
// cells. (x0, y0): the origin, map frame; z0 its altitude; t0 its time (the fix at or before it gives
// the ground speed for the move off a slope and the track for decentring, among the fixes of
// `flight`); nt0 is not read.
// xdcnt, ydcnt: the window's decentring (map axes, length 0..1), written by the starting call.
// The arrays must have nrcdim1 x nrcdim2 cells (the link array follows that size).
// `engine` is the window's (the same for every call of a computation; a starting call clears its fault).
ReachCall get_reach_p(ReachEngine& engine, const GlideParams& glide, const LoadedFlight& flight, int32_t nrcdim1,
                      int32_t nrcdim2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri, float x0,
                      float y0, float z0, float t0, int32_t nt0, float& xdcnt, float& ydcnt);

// Fits the window ranges i_min..i_max, j_min..j_max to the terrain grid, the window and the lattice of
// step ngri (an empty range becomes the whole window).
void adjust_limits(int32_t nrcdim1, int32_t nrcdim2, int32_t ni_00, int32_t nj_00, int32_t irch_1, int32_t jrch_1,
                   int32_t ngri, int32_t& i_min, int32_t& i_max, int32_t& j_min, int32_t& j_max);

// Seeds the cells of the lattice of step ngri that lie between reached cells of the lattice of step
// 2 ngri, from their predecessors (state 3); adds the number seeded to nex. An invalid link stops it
// (failed, for the rest of the computation).
ReachCall refine_reach(ReachEngine& engine, const GlideParams& glide, int32_t nrcdim1, int32_t nrcdim2,
                       ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri, float x0, float y0,
                       float z0);

// The predecessor named by link code lc_00: the origin (x00, y00, z00) for 0, else the cell's x, y and
// altitude. false (an internal fault: console line and error message; the caller stops its
// computation) for a code that names no cell of the window; the outputs are then the origin.
bool get_xyz(int32_t lc_00, float x00, float y00, float z00, int32_t nrcdim1, int32_t nrcdim2,
             const ReachCells& ppp_rch, float& xx_00, float& yy_00, float& zz_00);

// Relaxes window cell (ii, jj), terrain cell (i, j), from its reached neighbours over rings 1..nvmax
// of the stencil of step ngri (tables from reach_stencil for the window's row length nrcdim1).
struct ReachStencil {
    float dd9[9][9], dx9[9][9], dy9[9][9], ff9[9][9], dz9[9][9];  // [p + 4][q + 4]
    // The cell index difference of each of the 80 offsets in ring order, for the row length nrcdim1
    // reach_stencil was given (the neighbour pass's; rech_vois works its own out).
    std::ptrdiff_t dcell[80];
};
void reach_stencil(const GlideParams& glide, int32_t ngri, ReachStencil& st, int32_t nrcdim1 = 0);
// What a caller sweeping cells one by one knows of them: per cell of the window (flat index, i
// fastest), the sweep (1..4) that last gave it a new arrival, 0 for none. A cell relaxed in the sweep
// before tried every neighbour then: a neighbour that has not changed since gives it nothing new (its
// glide, if tried, would arrive no higher than the cell's altitude), so it is passed over. Without
// marks (changed null) every neighbour is tried. (The neighbour pass keeps the same marks in its
// packed lattice.)
struct SweepMarks {
    uint8_t* changed = nullptr;
    uint8_t sweep = 0;  // the sweep under way
};
// Returns the terrain height queries its glides made.
int64_t rech_vois(const GlideParams& glide, int32_t ii, int32_t jj, int32_t i, int32_t j, int32_t ngri, int32_t nvmax,
                  int32_t nrcdim1, int32_t nrcdim2, ReachCells& ppp_rch, ReachStates& n_rch, const ReachStencil& st,
                  SweepMarks marks = {});

// The self-check of a neighbour pass: every lattice cell of step ngri in state 10 becomes 2 and is
// counted, unless its arrival altitude lies below its terrain plus sfty_g: then it goes back to 0
// (altitude -1000) and is written to the fault report "RangeguardBug_<date>_<time>[_<n>].txt" in
// the current folder (one file per pass; a counter keeps two reports of one second apart), which
// names the flight's file first, then the faulty cells row by row. The lattice range is the engine's,
// from the last direct-glide pass. The sound cells are settled on the engine's threads, the same cells
// and count whatever their number; the report is written on the calling thread.
struct ReachSelfCheck {
    int32_t settled = 0;       // cells settled (state 2)
    std::string fault_report;  // the report written ("" none)
};
ReachSelfCheck reach_self_check(const ReachEngine& engine, const GlideParams& glide, const LoadedFlight& flight,
                                int32_t nrcdim1, int32_t nrcdim2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t ngri,
                                float x0, float y0, float z0, float t0);

// Arrival altitudes of the lattice of step ngri become heights above the terrain; pmima receives the
// extent (its first four entries are left as they are when nothing is reached). Appends the timing
// line to the reach timing file. The rows run on up to `threads` threads of the team (the engine's
// count), the result the same for any count; returns what that pass did.
PassRun to_agl(const GlideParams& glide, int32_t nrcdim1, int32_t nrcdim2, ReachCells& ppp_rch, int32_t ngri,
               ReachExtent& pmima, int32_t threads = 1);

// The reach timing file (current folder), one line per computation; the flight loader deletes it.
inline constexpr const char* reach_timing_file = "Rangeguard_reach_times.txt";

// Route from the origin (xx0, yy0, zz0) to the clicked map point (xx9, yy9) along the predecessor
// links, straightened where a direct glide clears the terrain. nman: points (0 the origin is outside
// the terrain grid, -1 the point is outside the window or on no reached cell). At most
// reach_route_capacity points: a longer route keeps its first ones.
void get_reach_prof(const GlideParams& glide, float xx0, float yy0, float zz0, float xx9, float yy9, int32_t nrcdim1,
                    int32_t nrcdim2, const ReachCells& ppp_rch, const ReachStates& n_rch, int32_t& nman,
                    ReachRoute& ppman);

// Radial outline: 361 straight glides one degree apart from (x0, y0, z0), map frame, without wind.
void get_reach(const GlideParams& glide, int32_t& nrch, ReachOutline& ppp, float x0, float y0, float z0);

// Height above the terrain of the arrival over map point (xx1, yy1) from the finished grid; -9999
// when there is none.
float get_reach_agl(float xx1, float yy1, int32_t nrcdim1, int32_t nrcdim2, const ReachCells& ppp_rch,
                    const ReachStates& n_rch);

