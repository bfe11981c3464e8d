#include "mapwindow/reach_area.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/map_hooks.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/window_state.hpp"
#include "reach/reachable.hpp"

namespace mw {

namespace {

// A frame of the window with the passes so far, shown for half a second (pass-by-pass display).
void show_pass(int id) {
    if (!kit::has_current() || id == 0) return;
    kit::Kit& k = kit::current();
    drawWindowOne();
    k.swap_buffers(id);
    k.post_redisplay(id);
    My_Sleep(512);
}

void set_pass_text(int step) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d m grid - pass: %d", step * 90, 0);
    RchMsg = buf;
}

}  // namespace

void take_reach_options(const std::array<int32_t, 201>& f) {
    WGR = float(f[39]);
    RchGriMin = f[44];
    DispReach = f[45];
    RchGriMax = f[46];
    ArrHei = f[47];
    N_ArrHei = f[48];
    max_pass = f[49];
    RcDim1 = f[54];
    RcDim2 = f[55];
    const int32_t c = f[56];
    ColRng = {float((c / 65536) % 256) / 255.0f, float((c / 256) % 256) / 255.0f, float(c % 256) / 255.0f};
}

void alloc_Rch() {
    const int n1 = RcDim1, n2 = RcDim2;
    if (RchAllocated && ppp_rch.allocated() && n_rch.allocated() && n1 == RcDim1_00 && n2 == RcDim2_00) return;
    const bool resize = ppp_rch.allocated();
    // A size of no cells, or one the memory cannot hold, leaves no grid: the computation is refused
    // with the console line, and the program goes on.
    if (n1 < 1 || n2 < 1 || !ppp_rch.allocate({1, 3}, {1, n1}, {1, n2})) {
        console_free(resize ? "ppp_rch realloc failed" : "ppp_rch malloc failed");
        ppp_rch.deallocate();
        n_rch.deallocate();
        RchAllocated = 0;
        RcDim1_00 = RcDim2_00 = 0;
        console_free("RchAllocated 0");
        return;
    }
    if (!n_rch.allocate({1, n1}, {1, n2})) {
        console_free(resize ? "n_rch realloc failed" : "n_rch malloc failed");
        ppp_rch.deallocate();
        n_rch.deallocate();
        RchAllocated = 0;
        RcDim1_00 = RcDim2_00 = 0;
        console_free("RchAllocated 0");
        return;
    }
    RchAllocated = 1;
    RcDim1_00 = n1;
    RcDim2_00 = n2;
    console_free("RchAllocated 1");
}

void Compute_Rch(int id) {
    if (!RchAllocated || RcDim1 != RcDim1_00 || RcDim2 != RcDim2_00) alloc_Rch();
    if (!RchAllocated) {
        ReachDone = 0;
        ShoRch = 0;
        return;
    }
    ReachDone = 0;
    Progress = -100;
    Computing = 1;
    const bool show_passes = RchDbg == 1 || DBG != 0;
    int npa = -100;
    RchGri = RchDbg == 2 ? RchGriMin : RchGriMax;
    set_pass_text(RchGri);
    prg_bar(-100);
    bool failed = false;
    if (RchDbg == 2 || RchGriMax >= RchGriMin) {
        for (;;) {
            for (int pass = 0; pass <= std::max(0, max_pass); ++pass) {
                get_reach_p(RcDim1, RcDim2, ppp_rch, n_rch, npa, RchGri, XRch, YRch, ZRch, TRch, N_TRch, XDcnt, YDcnt);
                if (reach_failed()) { failed = true; break; }
                if (show_passes) show_pass(id);
                if (npa == 0) break;
            }
            if (failed || RchGri <= RchGriMin) break;
            RchGri /= 2;
            set_pass_text(RchGri);
            prg_bar(-100);
            refine_reach(RcDim1, RcDim2, ppp_rch, n_rch, npa, RchGri, XRch, YRch, ZRch);
            if (reach_failed()) { failed = true; break; }
            if (show_passes) show_pass(id);
            npa = -1;
            if (RchGri < RchGriMin) break;
        }
    }
    if (failed) {
        // The engine met an internal fault and said so; the grid holds no result to show.
        Computing = 0;
        ShoRch = 0;
        return;
    }
    ppp_rch_lim = {XRch, YRch, XRch, YRch};
    ReachExtent lim{};
    lim(1) = lim(3) = XRch;
    lim(2) = lim(4) = YRch;
    to_agl(RcDim1, RcDim2, ppp_rch, RchGri, lim);
    ppp_rch_lim = {lim(1), lim(2), lim(3), lim(4)};
    if (ShoRch && N_ArrHei != 0) Reachable_Apts();
    ReachDone = 1;
    Computing = 0;
}

void Reachable_Apts() {
    if (!ShoRch || N_ArrHei == 0 || !RchAllocated) return;
    const int n = std::clamp(nb_apt, 0, kMaxApt);
    for (int i = 0; i < n; ++i) {
        const auto u = std::size_t(i);
        if (N_ArrHei != 2 && !apt_sel[u]) continue;
        apt_rch[u] = get_reach_agl(apt_pp[u][0], apt_pp[u][1], RcDim1, RcDim2, ppp_rch, n_rch);
    }
}

int trace_route_through_reach(float x, float y) {
    if (!RchAllocated || !ReachDone) return 0;
    int32_t n = 0;
    ReachRoute route{};
    get_reach_prof(XRch, YRch, ZRch, x, y, RcDim1_00, RcDim2_00, ppp_rch, n_rch, n, route);
    n = std::min<int32_t>(n, std::min<int32_t>(reach_route_capacity, kManPts));
    for (int k = 1; k <= n; ++k) ppman[std::size_t(k - 1)] = {route(1, k), route(2, k), route(3, k)};
    return n;
}

namespace {
// The input unit traces routes through the grid with this.
const bool g_route_tracer_installed = [] {
    trace_reach_route = &trace_route_through_reach;
    return true;
}();
}  // namespace

}  // namespace mw
