/*
 * Computes a whole reach grid by working from a coarse lattice to a fine one in the same cell
 * arrays. At each step get_reach_p is called until a call reaches no more cells or the pass limit
 * is met, then refine_reach seeds the lattice of half the step. The value of nex carried between
 * the calls selects the kind of the next one, and to_agl runs once, after the last pass.
 */
#include "reach/reach_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "foundation/text.hpp"
#include "shared/settings_records.hpp"

bool ReachGrid::allocate(int32_t nc1, int32_t nc2) {
    if (nc1 < 1 || nc2 < 1) return false;
    if (n1 == nc1 && n2 == nc2 && ppp_rch.allocated() && n_rch.allocated()) return true;
    // The sizes are zeroed first, so that a failed allocation cannot leave a grid which the test
    // above takes for ready.
    n1 = n2 = 0;
    if (!allocate_reach_cells(nc1, nc2, ppp_rch, n_rch)) return false;
    n1 = nc1;
    n2 = nc2;
    return true;
}

bool compute_reach(ReachGrid& grid, const GlideParams& glide, const LoadedFlight& flight, float x0, float y0, float z0, float t0, int32_t nt0,
                   ReachRun& run, bool fine_only) {
    using Clock = std::chrono::steady_clock;
    const auto tstart = Clock::now();
    run = ReachRun{};
    const int32_t n = std::max(1, rguard00.nrcdim0);
    if (!grid.allocate(n, n)) return false;
    const int32_t gmin = std::max(1, rguard00.min_gri);
    const int32_t gmax = std::max(1, rguard00.max_gri);
    int32_t ngri = fine_only ? gmin : gmax;
    int32_t nex = -100;
    // Books a call and then tells whether to go on, so a failed call is listed too. Times add up,
    // while thread counts keep their maximum.
    auto record = [&](const char* kind, int32_t g, int32_t count, const ReachCall& call) {
        const ReachCallStats& s = call.stats;
        run.passes.push_back(ReachPass{kind, g, count, s.seconds, s.queries});
        if (kind[0] == 's') run.candidate_seconds = s.candidate_seconds;
        run.listing_seconds += s.listing_seconds;
        run.sweep_seconds += s.sweep_seconds;
        run.check_seconds += s.check_seconds;
        run.threads = std::max(run.threads, s.threads);
        run.took_part = std::max(run.took_part, s.took_part);
        run.pass_threads.add(s.pass_threads);
        if (!call.fault_report.empty()) run.fault_report = call.fault_report;
        return !call.failed;
    };
    if (fine_only || gmax >= gmin) {
        for (;;) {
            for (int32_t call = 0; call <= std::max(0, rguard00.max_pass); ++call) {
                // The kind is chosen before the call because the call overwrites nex: -100 marks
                // the first call, -1 the one after a refinement, and a positive count a neighbour
                // pass.
                const char* kind = nex == -100 ? "start" : nex < 0 ? "direct" : "neighbour";
                const ReachCall step = get_reach_p(grid.engine, glide, flight, grid.n1, grid.n2, grid.ppp_rch,
                                                   grid.n_rch, nex, ngri, x0, y0, z0, t0, nt0, run.xdcnt, run.ydcnt);
                if (!record(kind, ngri, nex, step)) return false;
                if (nex == 0) break;
            }
            if (ngri <= gmin) break;
            ngri /= 2;
            char msg[64];
            std::snprintf(msg, sizeof msg, "%d m grid - pass: %d", ngri * int32_t(dxy_c), 0);
            console_free(msg);
            const ReachCall step =
                refine_reach(grid.engine, glide, grid.n1, grid.n2, grid.ppp_rch, grid.n_rch, nex, ngri, x0, y0, z0);
            if (!record("refine", ngri, nex, step)) return false;
            nex = -1;
            // Halving can undershoot min_gri: from 8 with a minimum of 3 the steps are 8, 4 and 2,
            // and 2 is refined but gets no passes.
            if (ngri < gmin) break;
        }
    }
    run.pmima(1) = run.pmima(3) = x0;
    run.pmima(2) = run.pmima(4) = y0;
    run.pmima(5) = 0.0f;
    const auto th = Clock::now();
    const PassRun heights = to_agl(glide, grid.n1, grid.n2, grid.ppp_rch, ngri, run.pmima, grid.engine.nthreads);
    run.took_part = std::max(run.took_part, heights.threads);
    run.pass_threads.add(PassFamily::reach_grid, heights);
    run.heights_seconds = std::chrono::duration<double>(Clock::now() - th).count();
    run.total_seconds = std::chrono::duration<double>(Clock::now() - tstart).count();
    run.ok = true;
    return true;
}
