/*
 * Plays the part of a display for tests: requests update small maps of windows and titles and add
 * a text line to calls, while redisplays and buffer swaps are merely counted. Nothing arrives by
 * itself; main_loop makes one round of creation, reshape and draw over the windows, resize
 * delivers a reshape, and pump_events_busy runs the actions queued by the test. A test then
 * compares the recorded lines or asks count for them.
 */
#include "mapwindow/kit/recording_kit.hpp"

namespace kit {

int RecordingKit::create_window(std::string_view title, int x, int y, int width, int height) {
    int id = next_id_++;
    windows_[id] = WindowInfo{id, x, y, width, height};
    titles_[id] = std::string(title);
    // The line reads, for example, "create_window Map 10 20 640 480": title, position, then size.
    calls.push_back("create_window " + std::string(title) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(width) + " " + std::to_string(height));
    return id;
}

int RecordingKit::create_fullscreen_window(std::string_view title) {
    int id = next_id_++;
    windows_[id] = WindowInfo{id, 0, 0, screen_w_, screen_h_};
    titles_[id] = std::string(title);
    calls.push_back("create_fullscreen_window " + std::string(title));
    return id;
}

WindowInfo RecordingKit::window_info(int id) {
    auto it = windows_.find(id);
    // An unknown or destroyed window gives a WindowInfo with id 0 and zero sizes.
    return it == windows_.end() ? WindowInfo{} : it->second;
}

void RecordingKit::set_title(int id, std::string_view title) {
    titles_[id] = std::string(title);
    calls.push_back("set_title " + std::string(title));
}

std::string RecordingKit::title(int id) {
    auto it = titles_.find(id);
    return it == titles_.end() ? std::string() : it->second;
}

void RecordingKit::destroy_window(int id) {
    windows_.erase(id);
    forget_popups(id);
    calls.push_back("destroy_window " + std::to_string(id));
}

void RecordingKit::post_redisplay(int) { ++redisplays; }
void RecordingKit::swap_buffers(int) { ++swaps; }

void RecordingKit::main_loop() {
    calls.push_back("main_loop");
    for (auto& [id, w] : windows_) {
        if (cb.window) cb.window(id, 1);
        if (cb.reshape) cb.reshape(id, w.width, w.height);
        if (cb.draw) cb.draw(id);
    }
}

void RecordingKit::break_main_loop() {
    loop_broken = true;
    calls.push_back("break_main_loop");
}

void RecordingKit::pump_events_busy() {
    ++pumps;
    // A counter, not a flag: when an action pumps again, busy() stays true until the outermost
    // pump is done.
    ++busy_;
    // The list is taken out before it runs, so an action may queue another one without disturbing
    // the loop; that one waits for the next pump.
    auto actions = std::move(pump_actions);
    pump_actions.clear();
    for (auto& a : actions) a();
    --busy_;
}

void RecordingKit::set_cursor(int, Cursor c) { calls.push_back("set_cursor " + std::to_string(int(c))); }

void RecordingKit::attach_menubar(int menu, int win) {
    menubars_.emplace_back(win, menu);
    calls.push_back("attach_menubar " + std::to_string(menu) + " " + std::to_string(win));
}

void RecordingKit::attach_popup(int menu, int win, int button) {
    // The base class keeps the table, so popup_of answers here as it does in a display kit.
    Kit::attach_popup(menu, win, button);
    calls.push_back("attach_popup " + std::to_string(menu) + " " + std::to_string(win) + " " + std::to_string(button));
}

void RecordingKit::detach_popup(int win, int button) {
    Kit::detach_popup(win, button);
    calls.push_back("detach_popup " + std::to_string(win) + " " + std::to_string(button));
}

int RecordingKit::load_font(std::string_view name) {
    // The request is recorded even when fonts_missing makes it fail.
    calls.push_back("load_font " + std::string(name));
    return fonts_missing ? 0 : Kit::load_font(name);
}

void RecordingKit::draw_text(int face, std::string_view text) {
    calls.push_back("draw_text " + std::to_string(face) + " " + std::string(text));
}

void RecordingKit::request_screenshot(int id, std::string path) {
    calls.push_back("screenshot " + std::to_string(id) + " " + path);
}

void RecordingKit::resize(int id, int width, int height) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second.width = width;
    it->second.height = height;
    if (cb.reshape) cb.reshape(id, width, height);
}

int RecordingKit::count(std::string_view prefix) const {
    int n = 0;
    // Compares beginnings only: "draw_text 1" also counts a line for face 12, and an empty prefix
    // counts every line.
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

}  // namespace kit
