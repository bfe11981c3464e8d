// A kit without a display, for tests: it records what the window asked for (one text line a call),
// measures text with the real FreeType faces, and lets the test deliver events and frames.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/kit.hpp"

namespace kit {

class RecordingKit : public Kit {
public:
    RecordingKit(int screen_w = 1280, int screen_h = 1024) : screen_w_(screen_w), screen_h_(screen_h) {}

    std::vector<std::string> calls;
    int redisplays = 0;
    int swaps = 0;
    int pumps = 0;
    bool loop_broken = false;
    bool fonts_missing = false;      // load_font fails for every face
    // Actions the busy pump runs (a test's close request during long work, ...).
    std::vector<std::function<void()>> pump_actions;

    int screen_width() override { return screen_w_; }
    int screen_height() override { return screen_h_; }
    int create_window(std::string_view title, int x, int y, int width, int height) override;
    int create_fullscreen_window(std::string_view title) override;
    WindowInfo window_info(int id) override;
    void set_title(int id, std::string_view title) override;
    std::string title(int id) override;
    void destroy_window(int id) override;
    void post_redisplay(int id) override;
    void swap_buffers(int id) override;
    // Delivers creation, reshape and one display, then returns (no events wait in a test).
    void main_loop() override;
    void break_main_loop() override;
    void pump_events_busy() override;
    bool busy() const override { return busy_ > 0; }
    void set_cursor(int id, Cursor c) override;
    void attach_menubar(int menu, int win) override;
    void attach_popup(int menu, int win, int button) override;
    void detach_popup(int win, int button) override;
    int load_font(std::string_view name) override;
    void draw_text(int face, std::string_view text) override;
    void request_screenshot(int id, std::string path) override;

    // A resize of the window by the user: new size, then the reshape callback.
    void resize(int id, int width, int height);
    int count(std::string_view prefix) const;

private:
    int screen_w_, screen_h_;
    std::map<int, WindowInfo> windows_;
    std::map<int, std::string> titles_;
    int next_id_ = 1;
    int busy_ = 0;
};

}  // namespace kit
