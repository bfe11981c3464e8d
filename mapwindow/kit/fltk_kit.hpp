// The kit on a display: FLTK windows with an OpenGL drawing area, FreeType text, stb images.
// Nothing touches the display before the first window is created, so runs without a window never
// need one.
#pragma once

#include <memory>

#include "mapwindow/kit/kit.hpp"

namespace kit {

class FltkKit : public Kit {
public:
    FltkKit();
    ~FltkKit() override;

    int screen_width() override;
    int screen_height() override;
    int create_window(std::string_view title, int x, int y, int width, int height) override;
    int create_fullscreen_window(std::string_view title) override;
    WindowInfo window_info(int id) override;
    void set_title(int id, std::string_view title) override;
    std::string title(int id) override;
    void destroy_window(int id) override;
    void post_redisplay(int id) override;
    void swap_buffers(int id) override;
    // Shows the windows, runs RANGEGUARD_KIT_SCRIPT when set, and serves events until
    // break_main_loop or until no window is left.
    void main_loop() override;
    void break_main_loop() override;
    void pump_events_busy() override;
    bool busy() const override;
    void set_cursor(int id, Cursor c) override;
    void attach_menubar(int menu, int win) override;
    void destroy_menu(int menu) override;
    void draw_text(int face, std::string_view text) override;
    void request_screenshot(int id, std::string path) override;

    struct Impl;

protected:
    void menu_changed(int menu) override;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
