// Helpers of the map-window tests: a window of its own for each test over the recording kit, its
// hooks, dialogs answered from a script, the process end turned into an exception.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/recording_kit.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "shared/shared_state.hpp"
#include "terrain/terrain_test_env.hpp"

namespace mw_test {

struct ProcessEnded {
    int status;
};

// A straight flight east along y = kY0: fix i at x = kX0 + i kDx m and kT0 + i kDt s, 1500 m high,
// margins 300 m and 200 m, in no zone.
constexpr int kFixes = 101;
constexpr float kX0 = 20000, kY0 = 20000, kDx = 100, kT0 = 36000, kDt = 10;
inline void take_straight_flight(mw::MapWindow& w) {
    std::vector<float> trj;
    for (int i = 0; i < kFixes; ++i) {
        const float row[7] = {kT0 + kDt * float(i), kX0 + kDx * float(i), kY0, 1500, 300, 200, -200};
        trj.insert(trj.end(), row, row + 7);
    }
    mw::FlightResults f;
    f.result = 1;
    f.ntrj = kFixes;
    f.trj = trj.data();
    mw::take_flight(w, f);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        kit::set_current(&kit_);
        w.services.exit_process = [](int status) { throw ProcessEnded{status}; };
    }
    void TearDown() override { kit::set_current(nullptr); }
    // The texts drawn through the kit so far, in their order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : kit_.calls)
            if (c.rfind("draw_text ", 0) == 0) out.push_back(c.substr(c.find(' ', 10) + 1));
        return out;
    }
    // A window of the drawing-area size given, created and laid out as the start does.
    void open_window(int width, int height) {
        kit_.cb.reshape = [this](int id, int wd, int ht) { mw::reshape(w, id, wd, ht); };
        w.layout.ThisWin = kit_.create_window("Rangeguard", 0, 0, width, height);
        w.layout.windowInfo = kit_.window_info(w.layout.ThisWin);
        w.layout.Font = kit_.load_font("arial.ttf");
        mw::reshape(w, w.layout.ThisWin, width, height);
    }
    kit::RecordingKit kit_{1280, 1024};
    QuietRun quiet_;
    mw::MapWindow w;
    mw::WindowMapHooks hooks_{w, &quiet_.beeper};   // installed by the tests that need the computing side to reach the window
};

// A profile panel's content built by hand: the route shown and the terrain under it, each as
// (distance, altitude) points.
class ProfileTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w.profile.np_deg = w.profile.np_gnd = 0;
        w.profile.ty_deg = 0;
    }
    void route(std::initializer_list<std::array<float, 2>> pts) {
        w.profile.np_deg = 0;
        for (auto p : pts) w.profile.p2deg[std::size_t(w.profile.np_deg++)] = p;
    }
    void ground(std::initializer_list<std::array<float, 2>> pts) {
        w.profile.np_gnd = 0;
        for (auto p : pts) w.profile.p2gnd[std::size_t(w.profile.np_gnd++)] = {p[0], p[1], 0, 0, 0, 0};
    }
};

}  // namespace mw_test
