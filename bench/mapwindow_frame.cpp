// Frames per second of the map window with a full display store (20 000 track vertices, 50 000
// airspace outline points, 1 000 fields), drawn through the real kit. Needs a display (Xvfb):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_mapwindow_frame
// First argument 0: the store and the view are unchanged between frames (the mouse moves over the
// map); 2: the view pans 10 pixels every frame, so the map panel is drawn again from its kept
// geometry; 1: the store changes before every frame, so its geometry is rebuilt each time. Second argument: the panels shown
// (3 map and barogram, as the window starts; 2 the map alone).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/kit/fltk_kit.hpp"
#include "mapwindow/layout.hpp"
#include "mapwindow/map_window.hpp"
#include "tasks/read_sil.hpp"
#include "mapwindow/view.hpp"
#include "shared/shared_state.hpp"

namespace {

void fill_store(mw::MapWindow& w) {
    for (int i = 0; i < mw::kTrjRows; ++i) {
        float a = float(i) * 0.01f, r = 2000.0f + float(i) * 2.0f;
        // Margins from comfortable to out of range, and every tenth fix inside a zone.
        w.store.pptrj[std::size_t(i)] = {36000.0f + float(i), 50000.0f + r * std::cos(a), 50000.0f + r * std::sin(a),
                                     1000.0f + 500.0f * std::sin(a * 0.1f), 400.0f, 300.0f * std::sin(a * 0.37f),
                                     i % 10 == 0 ? 3.0f : -200.0f};
    }
    w.store.ntrj = mw::kTrjRows;
    AsDisplayArrays& d = w.store.as;
    const int zones = 500, per = 100;  // 50000 outline points
    d.allocate(zones, zones * per);
    init_airspace_col(d.sp, d.sb);
    mw::set_airspace_col(w.store);
    w.store.size_zone_lists(zones);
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
    }
    d.nbzon = zones;
    w.store.AS_Loaded = true;
    w.switches.ShoAS = 1;
    w.store.AS_Trig[3] = 1;
    // Escape routes: 1000 routes of 9 points.
    int row = 0;
    for (int k = 0; k < 1000 && row + 10 <= mw::kDegRows; ++k) {
        const float code = -1000.0f - float(k % 3);
        w.store.ppdeg[std::size_t(row++)] = {code, code, code, code, code, code};
        const mw::TrjRow& from = w.store.pptrj[std::size_t(k * 20)];
        for (int p = 1; p <= 9; ++p)
            w.store.ppdeg[std::size_t(row++)] = {from[0], from[1] + 300.0f * float(p), from[2] - 200.0f * float(p), 900, 400,
                                             float(10000 + 100 * (k + 1) + p)};
    }
    w.store.ndeg = row;
    // A task of five points with sectors.
    w.store.nb_wp = 5;
    for (std::size_t p = 0; p < 5; ++p) {
        w.store.wp_pp[p] = {30000.0f + 10000.0f * float(p), 40000.0f + 5000.0f * float(p % 2), 300.0f};
        w.store.wp_sec_num[p] = mw::kWpSecPts;
        for (int k = 0; k < mw::kWpSecPts; ++k) {
            float a = 6.2831853f * float(k) / float(mw::kWpSecPts - 1);
            w.store.wp_sec[p][std::size_t(k)] = {w.store.wp_pp[p][0] + 3000.0f * std::cos(a),
                                                 w.store.wp_pp[p][1] + 3000.0f * std::sin(a)};
        }
    }
    w.store.nb_apt = 1000;
    for (int i = 0; i < 1000; ++i) {
        w.store.apt_pp[std::size_t(i)] = {5000.0f + 90.0f * float(i), 5000.0f + 95.0f * float(i % 37) * 30.0f, 300.0f};
        w.store.apt_di[std::size_t(i)] = i % 5;
        w.store.apt_sel[std::size_t(i)] = i % 2;
    }
    w.settings.SftyH = 150;
    w.settings.SftyF = 200;
    w.store.touch();
}

void BM_MapFrame(benchmark::State& state) {
    const char* disp = std::getenv("DISPLAY");
    if (!disp || !*disp) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    // Nothing may wait for a user here (the splash image, for one, is not beside the benchmark).
    setenv("RANGEGUARD_DIALOGS", "none", 0);
    reset_shared_state();
    // One window for every run of the benchmark.
    static mw::MapWindow w;
    static kit::FltkKit k;
    static int win = 0;
    w.reset();
    fill_store(w);
    kit::set_current(&k);
    const bool rebuild = state.range(0) == 1;
    const bool pan = state.range(0) == 2;
    const int panels = int(state.range(1));
    if (win == 0) win = k.create_window("Rangeguard bench", 10, 30, 912, 720);
    w.layout.ThisWin = win;
    w.layout.windowInfo = k.window_info(win);
    w.run.Initialized = w.run.Computed = 1;
    w.switches.ShoAS = 1;
    // The glider at the barogram cursor, with its silhouette and the wind arrow.
    read_sil_file(std::string(RG_SOURCE_DIR) + "/mapwindow/silhouette.txt", w.store.xfu, w.store.yfu, w.store.xwi, w.store.ywi,
                      w.store.xta, w.store.yta, w.store.nfu, w.store.nwi, w.store.nta, w.store.njo);
    mw::update_baro_data(w, 5000);
    w.input.xbaro = 300;
    w.switches.WindSpeed = 30;
    w.switches.WindDir = 250;
    k.cb.window = [](int id, int flag) { mw::window(w, id, flag); };
    k.cb.reshape = [](int id, int width, int height) {
        mw::reshape(w, id, width, height);
        mw::getminmax(w, 0);
        mw::set_ortho(w);
    };
    bool done = false;
    k.cb.draw = [&](int id) {
        if (done) return;
        done = true;
        w.layout.DisplayMap = panels;
        mw::wnd_dim(w);
        mw::getminmax(w, 0);
        mw::set_ortho(w);
        for (auto _ : state) {
            if (rebuild) w.store.touch();
            if (pan) {   // the view moves: every map layer is drawn again from its kept geometry
                w.view.xoffset += 10.0f * w.view.resol;
                mw::set_ortho(w);
            }
            mw::drawWindowOne(w);
            glFinish();
            k.swap_buffers(id);
        }
        k.break_main_loop();
    };
    k.post_redisplay(win);
    k.main_loop();
    kit::set_current(nullptr);
    w.layout.ThisWin = 0;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapFrame)->Args({0, 3})->Args({2, 3})->Args({1, 3})->Args({0, 2})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
