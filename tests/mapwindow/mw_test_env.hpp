// Helpers of the map-window tests: a window of its own for each test over the recording kit, its
// hooks, dialogs answered from a script, the process end turned into an exception.
#pragma once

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

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        kit::set_current(&kit_);
        w.services.exit_process = [](int status) { throw ProcessEnded{status}; };
    }
    void TearDown() override { kit::set_current(nullptr); }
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
    mw::WindowMapHooks hooks_{w};   // installed by the tests that need the computing side to reach the window
};

}  // namespace mw_test
