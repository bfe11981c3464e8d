#include "mapwindow/reach_area.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/window_hooks.hpp"
#include "reach/reachable.hpp"

namespace mw {

namespace {

// A frame of the window with the passes so far, shown for half a second (pass-by-pass display).
void show_pass(const MapWindow& w, int id) {
    if (!kit::has_current() || id == 0) return;
    show_frame(w, id);
    kit::current().post_redisplay(id);
    My_Sleep(512);
}

// The pass text of a step, shown by the progress overlay.
void set_pass_text(MapWindow& w, int step) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d m grid - pass: %d", step * 90, 0);
    w.run.RchMsg = buf;
    set_progress(w, -100);
}

}  // namespace

void alloc_Rch(MapWindow& w) {
    ReachState& r = w.reach;
    const WindowSettings& set = w.settings;
    const int n1 = set.RcDim1, n2 = set.RcDim2;
    if (r.RchAllocated && r.ppp_rch.allocated() && r.n_rch.allocated() && n1 == r.RcDim1_00 && n2 == r.RcDim2_00) return;
    const bool resize = r.ppp_rch.allocated();
    // A size of no cells, or one the memory cannot hold, leaves no grid: the computation is refused
    // with the console line, and the program goes on. The arrays come unfilled: a computation's
    // starting call writes every cell before any pass reads one, and nothing shows the grid before a
    // computation (the area is shown once one is started, and hidden when the grid is made again), so
    // their pages are first touched by the candidate pass, on the thread team.
    if (n1 < 1 || n2 < 1 || !r.ppp_rch.allocate_for_overwrite({1, 3}, {1, n1}, {1, n2})) {
        console_free(resize ? "ppp_rch realloc failed" : "ppp_rch malloc failed");
        r.ppp_rch.deallocate();
        r.n_rch.deallocate();
        r.RchAllocated = 0;
        r.RcDim1_00 = r.RcDim2_00 = 0;
        console_free("RchAllocated 0");
        return;
    }
    if (!r.n_rch.allocate_for_overwrite({1, n1}, {1, n2})) {
        console_free(resize ? "n_rch realloc failed" : "n_rch malloc failed");
        r.ppp_rch.deallocate();
        r.n_rch.deallocate();
        r.RchAllocated = 0;
        r.RcDim1_00 = r.RcDim2_00 = 0;
        console_free("RchAllocated 0");
        return;
    }
    r.RchAllocated = 1;
    r.RcDim1_00 = n1;
    r.RcDim2_00 = n2;
    console_free("RchAllocated 1");
}

void Compute_Rch(MapWindow& w, int id) {
    ReachState& r = w.reach;
    const WindowSettings& set = w.settings;
    if (!r.RchAllocated || set.RcDim1 != r.RcDim1_00 || set.RcDim2 != r.RcDim2_00) alloc_Rch(w);
    if (!r.RchAllocated) {
        r.ReachDone = 0;
        r.ShoRch = 0;
        return;
    }
    r.ReachDone = 0;
    w.run.Computing = 1;
    const bool show_passes = r.RchDbg == 1 || set.DBG != 0;
    int npa = -100;
    r.RchGri = r.RchDbg == 2 ? set.RchGriMin : set.RchGriMax;
    set_pass_text(w, r.RchGri);
    prg_bar(-100);
    bool failed = false;
    const GlideParams glide = glide_params_in_force();  // the same for every call of the computation
    PassThreads used;
    if (r.RchDbg == 2 || set.RchGriMax >= set.RchGriMin) {
        for (;;) {
            for (int pass = 0; pass <= std::max(0, set.max_pass); ++pass) {
                const ReachCall step = get_reach_p(r.engine, glide, w.store.flight, set.RcDim1, set.RcDim2, r.ppp_rch, r.n_rch, npa,
                                                   r.RchGri, r.XRch, r.YRch, r.ZRch, r.TRch, r.N_TRch, r.XDcnt, r.YDcnt);
                used.add(step.stats.pass_threads);
                if (step.failed) { failed = true; break; }
                if (show_passes) show_pass(w, id);
                if (npa == 0) break;
            }
            if (failed || r.RchGri <= set.RchGriMin) break;
            r.RchGri /= 2;
            set_pass_text(w, r.RchGri);
            prg_bar(-100);
            if (refine_reach(r.engine, glide, set.RcDim1, set.RcDim2, r.ppp_rch, r.n_rch, npa, r.RchGri, r.XRch, r.YRch, r.ZRch)
                    .failed) {
                failed = true;
                break;
            }
            if (show_passes) show_pass(w, id);
            npa = -1;
            if (r.RchGri < set.RchGriMin) break;
        }
    }
    // The heights above the terrain, on the engine's threads.
    ReachExtent lim{};
    if (!failed) {
        lim(1) = lim(3) = r.XRch;
        lim(2) = lim(4) = r.YRch;
        used.add(PassFamily::reach_grid, to_agl(glide, set.RcDim1, set.RcDim2, r.ppp_rch, r.RchGri, lim, r.engine.nthreads));
    }
    // The engine's thread count, fixed at its first computation, is the one asked.
    for (const std::string& line : w.run.threads_told.news(used, r.engine.nthreads, w.settings.LangFR != 0))
        log_message_f("\"" + line + "\"");
    if (failed) {
        // The engine met an internal fault and said so; the grid holds no result to show.
        w.run.Computing = 0;
        r.ShoRch = 0;
        return;
    }
    r.ppp_rch_lim = {lim(1), lim(2), lim(3), lim(4)};
    if (r.ShoRch && set.N_ArrHei != 0) Reachable_Apts(w);
    r.ReachDone = 1;
    w.run.Computing = 0;
}

void Reachable_Apts(MapWindow& w) {
    ReachState& r = w.reach;
    const WindowSettings& set = w.settings;
    if (!r.ShoRch || set.N_ArrHei == 0 || !r.RchAllocated) return;
    const int n = std::clamp(w.store.nb_apt, 0, kMaxApt);
    for (int i = 0; i < n; ++i) {
        const auto u = std::size_t(i);
        if (set.N_ArrHei != 2 && !w.store.apt_sel[u]) continue;
        w.store.apt_rch[u] = get_reach_agl(w.store.apt_pp[u][0], w.store.apt_pp[u][1], set.RcDim1, set.RcDim2, r.ppp_rch, r.n_rch);
    }
}

int trace_route_through_reach(MapWindow& w, float x, float y) {
    ReachState& r = w.reach;
    if (!r.RchAllocated || !r.ReachDone) return 0;
    int32_t n = 0;
    ReachRoute route{};
    get_reach_prof(glide_params_in_force(), r.XRch, r.YRch, r.ZRch, x, y, r.RcDim1_00, r.RcDim2_00, r.ppp_rch, r.n_rch, n, route);
    n = std::min<int32_t>(n, std::min<int32_t>(reach_route_capacity, kManPts));
    for (int k = 1; k <= n; ++k) w.input.ppman[std::size_t(k - 1)] = {route(1, k), route(2, k), route(3, k)};
    return n;
}

float energy_height(const WindowSettings& s, float v_mps) {
    if (!s.TEZ || !(v_mps > s.VFmax)) return 0.0f;
    return (v_mps * v_mps - s.VFmax * s.VFmax) / (2.0f * 9.80665f);
}

}  // namespace mw
