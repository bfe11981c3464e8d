// Frames per second of the map window with a full display store (20 000 track vertices, 50 000
// airspace outline points, 1 000 fields), drawn through the real kit. Needs a display (Xvfb):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_mapwindow_frame
// Argument 0: the store is unchanged between frames (the usual case); 1: the store changes before
// every frame, so its geometry is rebuilt each time.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/fltk_kit.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "shared/shared_state.hpp"

namespace {

void fill_store() {
    mw::reset_display_store();
    for (int i = 0; i < mw::kTrjRows; ++i) {
        float a = float(i) * 0.01f, r = 2000.0f + float(i) * 2.0f;
        mw::pptrj[std::size_t(i)] = {36000.0f + float(i), 50000.0f + r * std::cos(a), 50000.0f + r * std::sin(a),
                                     1000.0f + 500.0f * std::sin(a * 0.1f), 400.0f, 100.0f, -200.0f};
    }
    mw::ntrj = mw::kTrjRows;
    AsDisplayArrays& d = mw::as_arrays();
    d.allocate(mw::kMaxZon, mw::kMaxAsPts);
    init_airspace_col(d.sp, d.sb);
    mw::set_airspace_col();
    const int zones = 500, per = mw::kMaxAsPts / zones;
    for (int z = 0; z < zones; ++z) {
        d.zon(0, z) = z % 14;
        d.zon(1, z) = z * per;
        d.zon(2, z) = z * per + per - 1;
        float cx = 10000.0f + 4000.0f * float(z % 25), cy = 10000.0f + 4000.0f * float(z / 25);
        for (int k = 0; k < per; ++k) {
            float a = 6.2831853f * float(k) / float(per);
            d.pp(0, z * per + k) = cx + 3000.0f * std::cos(a);
            d.pp(1, z * per + k) = cy + 3000.0f * std::sin(a);
        }
        mw::AS_Act[std::size_t(z)] = 1;
    }
    d.nbzon = zones;
    mw::AS_Loaded = true;
    mw::nb_apt = 1000;
    for (int i = 0; i < 1000; ++i) {
        mw::apt_pp[std::size_t(i)] = {5000.0f + 90.0f * float(i), 5000.0f + 95.0f * float(i % 37) * 30.0f, 300.0f};
        mw::apt_di[std::size_t(i)] = i % 5;
    }
    mw::touch_store();
}

void BM_MapFrame(benchmark::State& state) {
    const char* disp = std::getenv("DISPLAY");
    if (!disp || !*disp) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    reset_shared_state();
    mw::reset_window_state();
    fill_store();
    // One window for every run of the benchmark.
    static kit::FltkKit k;
    static int win = 0;
    kit::set_current(&k);
    const bool rebuild = state.range(0) != 0;
    if (win == 0) win = k.create_window("Rangeguard bench", 10, 30, 912, 720);
    mw::ThisWin = win;
    mw::windowInfo = k.window_info(win);
    mw::Initialized = mw::Computed = 1;
    k.cb.window = &mw::window;
    k.cb.reshape = [](int id, int w, int h) {
        mw::reshape(id, w, h);
        mw::getminmax(0);
        mw::set_ortho();
    };
    bool done = false;
    k.cb.draw = [&](int id) {
        if (done) return;
        done = true;
        for (auto _ : state) {
            if (rebuild) mw::touch_store();
            mw::drawWindowOne();
            glFinish();
            k.swap_buffers(id);
        }
        k.break_main_loop();
    };
    k.post_redisplay(win);
    k.main_loop();
    kit::set_current(nullptr);
    mw::ThisWin = 0;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
