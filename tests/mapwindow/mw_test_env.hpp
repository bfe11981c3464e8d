// Helpers of the map-window tests: a clean window state over the recording kit, dialogs answered
// from a script, the process end turned into an exception.
#pragma once

#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/recording_kit.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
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
        mw::reset_display_store();
        mw::reset_window_state();
        kit::set_current(&kit_);
        mw::window_services() = {};
        mw::window_services().exit_process = [](int status) { throw ProcessEnded{status}; };
    }
    void TearDown() override {
        kit::set_current(nullptr);
        mw::window_services() = {};
        mw::reset_window_state();
    }
    // A window of the drawing-area size given, created and laid out as the start does.
    void open_window(int width, int height) {
        kit_.cb.reshape = &mw::reshape;
        mw::ThisWin = kit_.create_window("Rangeguard", 0, 0, width, height);
        mw::windowInfo = kit_.window_info(mw::ThisWin);
        mw::Font = kit_.load_font("arial.ttf");
        mw::reshape(mw::ThisWin, width, height);
    }
    kit::RecordingKit kit_{1280, 1024};
    QuietRun quiet_;
};

}  // namespace mw_test
