// The kit on a display (Xvfb in the test run; the desktop on Windows, Wine's under Xvfb): how the event script paces its steps against the
// window's own repaints and slow steps.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/kit/kit.hpp"
#include "support/test_support.hpp"

namespace {

// Whether a display is there: Windows always has its desktop.
bool has_display() {
#ifdef _WIN32
    return true;
#else
    const char* d = std::getenv("DISPLAY");
    return d && *d;
#endif
}

// A redisplay asked for during a draw waits in a zero-delay timer until the draw has ended; the
// window starts that way (the flight named on the command line loads at the fourth display). A
// script's step must wait for that chain: here ten slow draws, each asking for the next, and a key
// that must come after the last of them.
TEST(KitOnDisplay, ScriptStepWaitsForARedisplayAskedDuringADraw) {
    if (!has_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    rg_test::write_file(dir / "events.txt", "wait-idle\nkey t\nclose\n");
    rg_test::ScopedEnv script("RANGEGUARD_KIT_SCRIPT", (dir / "events.txt"));

    constexpr int kChain = 10;
    const std::unique_ptr<kit::Kit> display_kit = kit::make_display_kit();
    kit::Kit& k = *display_kit;
    int draws = 0, draws_at_key = -1;
    bool closed = false;
    k.cb.draw = [&](int id) {
        ++draws;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a draw slower than the script's pace
        if (draws < kChain) k.post_redisplay(id);
        k.swap_buffers(id);
    };
    k.cb.keyboard = [&](int, unsigned char, int state, int, int) {
        if (state == 1 && draws_at_key < 0) draws_at_key = draws;
    };
    k.cb.window = [&](int, int flag) {
        if (flag == 0) {
            closed = true;
            k.break_main_loop();
        }
    };
    const int id = k.create_window("Kit script pace", 10, 30, 200, 150);
    k.main_loop();
    k.destroy_window(id);
    EXPECT_TRUE(closed);
    EXPECT_EQ(draws_at_key, kChain);
}

// The script's pace counts from the end of a step: after a slow step FLTK's timer is late, and a
// timer repeated from its due time would run the next step at once, in the same pass of the loop,
// before the window has been served.
TEST(KitOnDisplay, ScriptPaceCountsFromTheEndOfTheStep) {
    if (!has_display()) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    rg_test::TempDir dir;
    rg_test::write_file(dir / "events.txt", "wait-idle\nkey a\nkey b\nkey c\nclose\n");
    rg_test::ScopedEnv script("RANGEGUARD_KIT_SCRIPT", (dir / "events.txt"));

    using Clock = std::chrono::steady_clock;
    const std::unique_ptr<kit::Kit> display_kit = kit::make_display_kit();
    kit::Kit& k = *display_kit;
    std::vector<Clock::time_point> began, ended;
    k.cb.draw = [&](int id) { k.swap_buffers(id); };
    k.cb.keyboard = [&](int, unsigned char, int state, int, int) {
        if (state != 1) return;
        began.push_back(Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(120));  // a slow step
        ended.push_back(Clock::now());
    };
    k.cb.window = [&](int, int flag) {
        if (flag == 0) k.break_main_loop();
    };
    const int id = k.create_window("Kit script pace", 10, 30, 200, 150);
    k.main_loop();
    k.destroy_window(id);
    ASSERT_EQ(began.size(), 3u);
    for (std::size_t i = 1; i < began.size(); ++i)
        EXPECT_GE(began[i] - ended[i - 1], std::chrono::milliseconds(29)) << "step " << i;
}

}  // namespace
