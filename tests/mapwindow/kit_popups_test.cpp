// The pop-up menus of the mouse buttons, kept by the kit for every back-end: what a button opens in a
// window after any sequence of attaching, detaching, destroying menus and destroying windows, against
// a table of the test's own.
#include <array>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "mapwindow/kit/recording_kit.hpp"

namespace {

// Random but repeatable sequences of pop-up operations go both to a kit that records and to a
// small model of the expected state. After each applied step every window and button pair is
// compared, so a wrong side effect on another pair shows at once.
constexpr int kWindows = 3, kButtons = 3, kMenus = 4;

struct Model {
    // Menu numbers are the menu's index plus 1, so the zero-filled table starts with nothing
    // attached.
    std::array<std::array<int, kButtons>, kWindows> attached{};  // menu number per window and button, 0 none
    std::array<bool, kWindows> window_alive{true, true, true};
    std::array<bool, kMenus> menu_alive{true, true, true, true};
    // Destroying a menu or window leaves `attached` as it was; the entry is masked here instead.
    // That works because nothing is created again within a run.
    int opens(int w, int b) const {
        const int m = attached[std::size_t(w)][std::size_t(b)];
        return window_alive[std::size_t(w)] && m > 0 && menu_alive[std::size_t(m - 1)] ? m : 0;
    }
};

TEST(KitPopups, WhatAButtonOpensFollowsEveryAttachDetachAndDestroy) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        kit::RecordingKit k(800, 600);
        int win_id[kWindows], menu_id[kMenus];
        for (int& id : win_id) id = k.create_window("w", 0, 0, 100, 100);
        for (int& id : menu_id) id = k.create_menu([](int, int, int) {});
        Model m;
        // The generator's sequence is fixed by the standard, so the seed in a failure message is
        // enough to replay it.
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
        for (int step = 0; step < 60; ++step) {
            const int w = pick(kWindows), b = pick(kButtons), menu = pick(kMenus);
            std::string what;
            switch (pick(8)) {
            case 0:
            case 1:
            case 2:
                // Skips the comparison too, as nothing has changed. Only the window is checked: a
                // destroyed menu may still be attached, and must then open nothing.
                if (!m.window_alive[std::size_t(w)]) continue;   // the callers attach to their live windows
                k.attach_popup(menu_id[menu], win_id[w], b);
                m.attached[std::size_t(w)][std::size_t(b)] = menu + 1;
                what = "attach " + std::to_string(menu + 1) + " to " + std::to_string(w) + "/" + std::to_string(b);
                break;
            case 3:
            case 4:
                k.detach_popup(win_id[w], b);
                m.attached[std::size_t(w)][std::size_t(b)] = 0;
                what = "detach " + std::to_string(w) + "/" + std::to_string(b);
                break;
            case 5:
            case 6:
                // May hit a menu already destroyed; the repeat must change nothing.
                k.destroy_menu(menu_id[menu]);
                m.menu_alive[std::size_t(menu)] = false;
                what = "destroy menu " + std::to_string(menu + 1);
                break;
            default:
                k.destroy_window(win_id[w]);
                m.window_alive[std::size_t(w)] = false;
                what = "destroy window " + std::to_string(w);
                break;
            }
            for (int i = 0; i < kWindows; ++i)
                for (int j = 0; j < kButtons; ++j) {
                    const int want = m.opens(i, j);
                    // Attaching index 2 stores 3, so `want` is 3 and menu_id[2] is expected; once
                    // that menu is destroyed, 0 is.
                    EXPECT_EQ(k.popup_of(win_id[i], j), want ? menu_id[want - 1] : 0)
                        << "seed " << seed << " step " << step << " (" << what << "): window " << i << " button " << j;
                }
        }
    }
}

}  // namespace
