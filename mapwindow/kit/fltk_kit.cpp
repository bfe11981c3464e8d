#include "mapwindow/kit/fltk_kit.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <GL/gl.h>

#include "foundation/text.hpp"
#include "mapwindow/kit/event_script.hpp"
#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/gl_frame.hpp"
#include "mapwindow/kit/image.hpp"

namespace kit {

namespace {

FltkKit::Impl* g_impl = nullptr;  // the one kit on the display (FLTK's dispatch filter has no user data)

// Text for FLTK: UTF-8 as it is, anything else taken as Latin-1.
std::string utf8_label(std::string_view s) { return to_display_utf8(s); }

// Menu labels come from outside files: no shortcut underlines, no symbols.
std::string menu_label(std::string_view s) {
    std::string out;
    for (char c : utf8_label(s)) {
        if (c == '&' || c == '@') out += c;
        out += c;
    }
    return out;
}

// The modifier keys of the event FLTK is delivering.
int event_modifiers_now() {
    const int st = Fl::event_state();
    return (st & FL_SHIFT ? ModShift : 0) | (st & FL_CTRL ? ModCtrl : 0) | (st & FL_ALT ? ModAlt : 0);
}

// The modifiers handed with one event, for as long as its callback runs (an event met in a nested
// loop, such as a dialog's, gives the outer event its own back).
class ModifierScope {
public:
    ModifierScope(Kit& k, int m) : k_(k), outer_(k.event_modifiers()) { k_.note_modifiers(m); }
    ~ModifierScope() { k_.note_modifiers(outer_); }
    ModifierScope(const ModifierScope&) = delete;
    ModifierScope& operator=(const ModifierScope&) = delete;

private:
    Kit& k_;
    int outer_;
};

int fl_button_to_kit(int b) { return b == FL_LEFT_MOUSE ? 0 : b == FL_MIDDLE_MOUSE ? 1 : 2; }

int special_key(int k) {
    if (k >= FL_F + 1 && k <= FL_F + 12) return F1 + (k - FL_F - 1);
    switch (k) {
    case FL_Left: return Left;
    case FL_Up: return Up;
    case FL_Right: return Right;
    case FL_Down: return Down;
    case FL_Home: return Home;
    case FL_End: return End;
    case FL_Page_Up: return PageUp;
    case FL_Page_Down: return PageDown;
    case FL_Insert: return Insert;
    case FL_Delete: return Delete;
    case FL_Shift_L: case FL_Shift_R: return Shift;
    case FL_Control_L: case FL_Control_R: return Ctrl;
    case FL_Alt_L: case FL_Alt_R: return Alt;
    case FL_Escape: return Escape;
    case FL_KP + '+': return KpAdd;
    case FL_KP + '-': return KpSub;
    case FL_KP + '*': return KpMul;
    case FL_KP + '/': return KpDiv;
    case FL_Enter: case FL_KP_Enter: return Return;
    case FL_Tab: return Tab;
    case FL_BackSpace: return Backspace;
    default: return 0;
    }
}

class GlView;

struct Win {
    int id = 0;
    Fl_Window* outer = nullptr;
    GlView* gl = nullptr;
    Fl_Menu_Bar* bar = nullptr;
    int bar_menu = 0;
    std::vector<Fl_Menu_Item> bar_items;
    std::string title;
    bool fullscreen = false;
    bool shown = false;
    int req_w = 0, req_h = 0;
    std::string screenshot;      // pending screenshot file
};

}  // namespace

struct FltkKit::Impl {
    FltkKit* kit = nullptr;
    std::map<int, Win> wins;
    int next_id = 1;
    int busy = 0;
    bool stop = false;
    bool display_ready = false;
    std::deque<std::string> labels;  // storage of menu labels
    // Event script.
    std::vector<ScriptEvent> script;
    std::size_t script_pos = 0;
    bool waiting_screenshot = false;
    bool in_step = false;                                    // a script event is being delivered
    std::chrono::steady_clock::time_point next_step_at{};   // pace and "sleep" of the script

    void ready_display() {
        if (display_ready) return;
        display_ready = true;
        Fl::visual(FL_RGB | FL_DOUBLE);
        Fl::event_dispatch(&Impl::dispatch_filter);
    }
    static int dispatch_filter(int e, Fl_Window* w);
    Win* win_of(const Fl_Widget* w) {
        for (auto& [id, win] : wins)
            if (win.outer == w || static_cast<const Fl_Widget*>(reinterpret_cast<Fl_Widget*>(win.gl)) == w) return &win;
        return nullptr;
    }
    Win* win(int id) {
        auto it = wins.find(id);
        return it == wins.end() ? nullptr : &it->second;
    }
    void build_items(int menu, std::vector<Fl_Menu_Item>& items, int win_id);
    void rebuild_bar(Win& w);
    static void menu_cb(Fl_Widget* w, void* data);
    static void close_cb(Fl_Widget* w, void* data);
    static void script_tick(void* data);
    static void repost(void* data);
    void take_screenshot(Win& w);
    void show(Win& w);
};

namespace {

class GlView : public Fl_Gl_Window {
public:
    GlView(int x, int y, int w, int h, FltkKit::Impl* impl, int id)
        : Fl_Gl_Window(x, y, w, h), impl_(impl), id_(id) {
        mode(FL_RGB | FL_DOUBLE | FL_DEPTH | FL_ALPHA);
    }
    ~GlView() override { Fl::remove_timeout(&FltkKit::Impl::repost, this); }

    bool in_flush = false;
    bool redisplay_in_flush = false;
    bool repost_pending = false;   // a redisplay asked for during a draw waits in a zero-delay timer
    int frames = 0;                // frames drawn so far
    bool created = false;
    bool reshape_pending = true;
    int pressed_button = 0;
    unsigned char last_char[512] = {};
    unsigned char press_modifiers[512] = {};  // per key, the modifiers held at its press

    void flush() override {
        make_current();
        clear_damage();
        Callbacks& cb = impl_->kit->cb;
        in_flush = true;
        if (!created) {
            created = true;
            if (cb.window) cb.window(id_, 1);
        }
        if (reshape_pending) {
            reshape_pending = false;
            if (cb.reshape) cb.reshape(id_, w(), h());
        }
        if (cb.draw) cb.draw(id_);
        ++frames;
        valid(1);
        in_flush = false;
        if (redisplay_in_flush) {
            redisplay_in_flush = false;
            repost_pending = true;
            Fl::add_timeout(0.0, &FltkKit::Impl::repost, this);
        }
    }
    void draw() override {}
    void resize(int x, int y, int w, int h) override {
        bool changed = w != this->w() || h != this->h();
        Fl_Gl_Window::resize(x, y, w, h);
        if (changed) reshape_pending = true;
    }
    int handle(int e) override {
        Callbacks& cb = impl_->kit->cb;
        Kit& k = *impl_->kit;
        int x = Fl::event_x(), y = Fl::event_y();
        int mods = event_modifiers_now();
        if (e == FL_KEYDOWN) press_modifiers[Fl::event_key() & 511] = static_cast<unsigned char>(mods);
        if (e == FL_KEYUP) mods |= std::exchange(press_modifiers[Fl::event_key() & 511], 0);
        ModifierScope scope(k, mods);
        switch (e) {
        case FL_ENTER: case FL_LEAVE: case FL_FOCUS: case FL_UNFOCUS:
            return 1;
        case FL_PUSH: {
            take_focus();
            int b = fl_button_to_kit(Fl::event_button());
            pressed_button = b;
            k.note_mouse(x, y);
            Win* w = impl_->win(id_);
            if (w) {
                if (const int popup = k.popup_of(id_, b)) {
                    std::vector<Fl_Menu_Item> items;
                    impl_->build_items(popup, items, id_);
                    const Fl_Menu_Item* r = items.front().popup(x, y);
                    if (r && r->user_data()) {
                        auto code = reinterpret_cast<std::intptr_t>(r->user_data());
                        k.pick_menu_entry(id_, int(code >> 20), int(code & 0xFFFFF) - 0x80000);
                    }
                    return 1;
                }
            }
            if (cb.mouseclick) cb.mouseclick(id_, 0, b, x, y);
            return 1;
        }
        case FL_RELEASE:
            k.note_mouse(x, y);
            if (cb.mouseclick) cb.mouseclick(id_, 1, fl_button_to_kit(Fl::event_button()), x, y);
            return 1;
        case FL_DRAG:
            k.note_mouse(x, y);
            if (cb.mousedrag) cb.mousedrag(id_, pressed_button, x, y);
            return 1;
        case FL_MOVE:
            k.note_mouse(x, y);
            if (cb.mousemove) cb.mousemove(id_, x, y);
            return 1;
        case FL_MOUSEWHEEL:
            if (Fl::event_dy() == 0) return 1;
            k.note_mouse(x, y);
            k.note_wheel(Fl::event_dy() < 0 ? 1 : -1);
            if (cb.mouseclick) cb.mouseclick(id_, 2, 0, x, y);
            return 1;
        case FL_KEYDOWN: case FL_KEYUP: {
            int key = Fl::event_key();
            int state = e == FL_KEYDOWN ? 1 : 2;
            if (int sk = special_key(key)) {
                if (cb.syskeyboard) cb.syskeyboard(id_, sk, state, x, y);
                return 1;
            }
            unsigned char c = 0;
            if (state == 1) {
                if (key < 256 && (Fl::event_state() & FL_CTRL)) c = static_cast<unsigned char>(key);
                else if (Fl::event_length() > 0) c = static_cast<unsigned char>(Fl::event_text()[0]);
                else if (key < 256) c = static_cast<unsigned char>(key);
                last_char[key & 511] = c;
            } else {
                c = last_char[key & 511];
            }
            if (c && cb.keyboard) cb.keyboard(id_, c, state, x, y);
            return 1;
        }
        default:
            return Fl_Gl_Window::handle(e);
        }
    }
    int id() const { return id_; }

private:
    FltkKit::Impl* impl_;
    int id_;
};

}  // namespace

int FltkKit::Impl::dispatch_filter(int e, Fl_Window* w) {
    if (g_impl && g_impl->busy > 0 && w) {
        switch (e) {
        case FL_PUSH: case FL_RELEASE: case FL_DRAG: case FL_MOVE: case FL_MOUSEWHEEL:
        case FL_KEYDOWN: case FL_KEYUP: case FL_SHORTCUT:
            if (g_impl->win_of(w)) return 0;  // input during long work is dropped
            break;
        default:
            break;
        }
    }
    return Fl::handle_(e, w);
}

void FltkKit::Impl::repost(void* data) {
    auto* gl = static_cast<GlView*>(data);
    gl->repost_pending = false;
    gl->redraw();
}

void FltkKit::Impl::build_items(int menu, std::vector<Fl_Menu_Item>& items, int win_id) {
    const Menu* m = kit->menu(menu);
    if (!m) {
        items.push_back(Fl_Menu_Item{});
        return;
    }
    for (std::size_t i = 0; i < m->entries.size(); ++i) {
        const MenuEntry& e = m->entries[i];
        if (e.separator) {
            if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        labels.push_back(menu_label(e.label));
        Fl_Menu_Item it{};
        it.text = labels.back().c_str();
        if (e.submenu) {
            it.flags = FL_SUBMENU;
            items.push_back(it);
            build_items(e.submenu, items, win_id);
            continue;
        }
        if (e.check >= 0) it.flags = FL_MENU_TOGGLE | (e.check > 0 ? FL_MENU_VALUE : 0);
        it.callback_ = &Impl::menu_cb;
        it.user_data_ = reinterpret_cast<void*>((std::intptr_t(menu) << 20) | std::intptr_t(e.id + 0x80000));
        items.push_back(it);
    }
    items.push_back(Fl_Menu_Item{});
}

void FltkKit::Impl::rebuild_bar(Win& w) {
    if (!w.bar) return;
    std::vector<Fl_Menu_Item> items;
    build_items(w.bar_menu, items, w.id);
    w.bar_items = std::move(items);
    w.bar->menu(w.bar_items.data());
}

void FltkKit::Impl::menu_cb(Fl_Widget* wgt, void* data) {
    if (!g_impl) return;
    auto code = reinterpret_cast<std::intptr_t>(data);
    int menu = int(code >> 20), id = int(code & 0xFFFFF) - 0x80000;
    Win* w = nullptr;
    for (auto& [wid, win] : g_impl->wins)
        if (win.bar == wgt) w = &win;
    if (!w) return;
    // The check marks are the kit's: undo FLTK's own flip before the program sees the pick.
    if (auto* bar = dynamic_cast<Fl_Menu_Bar*>(wgt)) {
        if (const Fl_Menu_Item* item = bar->mvalue(); item && (item->flags & FL_MENU_TOGGLE)) {
            auto* mut = const_cast<Fl_Menu_Item*>(item);
            if (g_impl->kit->get_check(menu, id) > 0) mut->set();
            else mut->clear();
        }
    }
    g_impl->kit->pick_menu_entry(w->id, menu, id);
}

void FltkKit::Impl::close_cb(Fl_Widget* wgt, void*) {
    if (!g_impl) return;
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    Win* w = g_impl->win_of(wgt);
    if (w && g_impl->kit->cb.window) g_impl->kit->cb.window(w->id, 0);
}

void FltkKit::Impl::take_screenshot(Win& w) {
    save_back_buffer(w.screenshot, w.gl->w(), w.gl->h());
    w.screenshot.clear();
    waiting_screenshot = false;
}

void FltkKit::Impl::show(Win& w) {
    if (w.shown) return;
    w.shown = true;
    w.outer->show();
    if (w.fullscreen) w.outer->fullscreen();
    w.gl->show();
    w.gl->take_focus();
}

// One step of the event script each time the window is idle: the first frame drawn, no long work,
// no step still running (a dialog's own loop runs timers), no screenshot waiting, no repaint asked
// for (also none waiting in the zero-delay timer of a redisplay asked for during a draw), and the
// pace or a "sleep" elapsed. The pace counts from the end of the previous step, by the clock: a
// timer FLTK fires late would otherwise fire again in the same pass of the loop, before the events
// and repaints of that step have been served.
void FltkKit::Impl::script_tick(void* data) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kTick = std::chrono::milliseconds(30);
    auto* impl = static_cast<Impl*>(data);
    if (impl->stop || impl->wins.empty() || impl->script_pos >= impl->script.size()) return;
    auto again = [data](Clock::duration d) {
        Fl::add_timeout(std::max(0.001, std::chrono::duration<double>(d).count()), &Impl::script_tick, data);
    };
    Win& w = impl->wins.begin()->second;
    auto* gl = w.gl;
    const Clock::time_point now = Clock::now();
    if (now < impl->next_step_at) {
        again(impl->next_step_at - now);
        return;
    }
    const bool idle = impl->busy == 0 && !impl->in_step && !impl->waiting_screenshot && gl->frames > 0 &&
                      gl->damage() == 0 && !gl->redisplay_in_flush && !gl->repost_pending;
    if (!idle) {
        again(kTick);
        return;
    }
    const ScriptEvent& ev = impl->script[impl->script_pos];
    if (ev.verb == "wait-file") {
        std::error_code ec;
        if (!std::filesystem::exists(ev.text, ec)) {
            again(kTick);
            return;
        }
        // The input the display sent before the file was made comes in with this round trip; the
        // loop hands it to the window before the next step.
        XSync(fl_display, False);
    }
    ++impl->script_pos;
    if (ev.verb == "screenshot") {
        w.screenshot = ev.text;
        impl->waiting_screenshot = true;
        gl->redraw();
    } else if (ev.verb != "sleep" && ev.verb != "wait-idle" && ev.verb != "wait-file") {
        impl->in_step = true;
        deliver_event(*impl->kit, w.id, ev);
        impl->in_step = false;
    }
    const auto pause = ev.verb == "sleep" ? Clock::duration(std::chrono::milliseconds(ev.args[0])) : kTick;
    impl->next_step_at = Clock::now() + pause;
    if (impl->script_pos < impl->script.size()) again(pause);
}

FltkKit::FltkKit() : impl_(std::make_unique<Impl>()) {
    impl_->kit = this;
    g_impl = impl_.get();
}

FltkKit::~FltkKit() {
    if (g_impl == impl_.get()) g_impl = nullptr;
}

int FltkKit::screen_width() {
    impl_->ready_display();
    return Fl::w();
}

int FltkKit::screen_height() {
    impl_->ready_display();
    return Fl::h();
}

int FltkKit::create_window(std::string_view title, int x, int y, int width, int height) {
    impl_->ready_display();
    int id = impl_->next_id++;
    Win& w = impl_->wins[id];
    w.id = id;
    w.title = utf8_label(title);
    w.req_w = std::max(1, width);
    w.req_h = std::max(1, height);
    w.outer = new Fl_Window(x, y, w.req_w, w.req_h);
    w.outer->copy_label(w.title.c_str());
    w.bar = new Fl_Menu_Bar(0, 0, w.req_w, 0);
    w.bar->hide();
    w.gl = new GlView(0, 0, w.req_w, w.req_h, impl_.get(), id);
    w.outer->end();
    w.outer->resizable(w.gl);
    w.outer->callback(&Impl::close_cb);
    return id;
}

int FltkKit::create_fullscreen_window(std::string_view title) {
    int id = create_window(title, 0, 0, screen_width(), screen_height());
    impl_->wins[id].fullscreen = true;
    return id;
}

WindowInfo FltkKit::window_info(int id) {
    Win* w = impl_->win(id);
    if (!w) return {};
    return WindowInfo{id, w->outer->x(), w->outer->y(), w->gl->w(), w->gl->h()};
}

void FltkKit::set_title(int id, std::string_view title) {
    if (Win* w = impl_->win(id)) {
        w->title = utf8_label(title);
        w->outer->copy_label(w->title.c_str());
    }
}

std::string FltkKit::title(int id) {
    Win* w = impl_->win(id);
    return w ? w->title : std::string();
}

void FltkKit::destroy_window(int id) {
    Win* w = impl_->win(id);
    if (!w) return;
    w->outer->hide();
    Fl::delete_widget(w->outer);
    impl_->wins.erase(id);
    forget_popups(id);
}

void FltkKit::post_redisplay(int id) {
    Win* w = impl_->win(id);
    if (!w) return;
    if (w->gl->in_flush) w->gl->redisplay_in_flush = true;
    else w->gl->redraw();
}

void FltkKit::swap_buffers(int id) {
    Win* w = impl_->win(id);
    if (!w || !w->shown) return;
    if (!w->screenshot.empty()) impl_->take_screenshot(*w);
    w->gl->swap_buffers();
}

void FltkKit::main_loop() {
    impl_->stop = false;
    for (auto& [id, w] : impl_->wins) impl_->show(w);
    if (const char* s = std::getenv("RANGEGUARD_KIT_SCRIPT"); s && *s) {
        std::vector<std::string> errors;
        read_event_script(s, impl_->script, errors);
        for (const auto& e : errors) std::fprintf(stderr, "Event script: %s\n", e.c_str());
        if (!errors.empty()) std::exit(70);
        impl_->script_pos = 0;
        if (!impl_->script.empty()) Fl::add_timeout(0.2, &Impl::script_tick, impl_.get());
    }
    // The wait is bounded: a stop asked for from a timer (the event script's "close") comes after
    // FLTK has chosen how long to wait, with no event left to end the wait.
    while (!impl_->stop && Fl::first_window()) Fl::wait(0.25);
}

void FltkKit::break_main_loop() { impl_->stop = true; }

void FltkKit::pump_events_busy() {
    ++impl_->busy;
    Fl::check();
    --impl_->busy;
    for (auto& [id, w] : impl_->wins)
        if (w.shown) w.gl->make_current();
}

bool FltkKit::busy() const { return impl_->busy > 0; }

void FltkKit::set_cursor(int id, Cursor c) {
    Win* w = impl_->win(id);
    if (!w) return;
    Fl_Cursor fc = c == Cursor::Wait ? FL_CURSOR_WAIT : c == Cursor::FourWay ? FL_CURSOR_MOVE
                 : c == Cursor::UpDown ? FL_CURSOR_NS : FL_CURSOR_DEFAULT;
    w->outer->cursor(fc);
}

void FltkKit::attach_menubar(int menu, int win) {
    Win* w = impl_->win(win);
    if (!w || !this->menu(menu)) return;
    menubars_.emplace_back(win, menu);
    w->bar_menu = menu;
    impl_->rebuild_bar(*w);
    // The bar lies above the drawing area: the window grows by its height, the drawing area keeps
    // the size asked for.
    int bh = 25;
    int gw = w->gl->w(), gh = w->gl->h();
    // A drawing area that fits the screen keeps the window on it: the area gives up the bar's height
    // when the two together would be taller than the screen (1024 x 768 asked on a 1024 x 768 screen).
    if (!w->fullscreen && gh <= Fl::h() && gh + bh > Fl::h()) gh = std::max(1, Fl::h() - bh);
    w->bar->resize(0, 0, gw, bh);
    w->bar->show();
    w->outer->size(gw, gh + bh);
    w->gl->resize(0, bh, gw, gh);
    if (w->fullscreen) w->gl->resize(0, bh, gw, std::max(1, gh - bh));
    // FLTK lays the children out on a resize from the sizes it recorded: record this layout, or
    // the next resize (a window manager's, the user's) spreads the drawing area over the bar.
    w->outer->init_sizes();
}

void FltkKit::destroy_menu(int menu) {
    for (auto& [id, w] : impl_->wins) {
        if (w.bar_menu == menu) {
            w.bar->menu(nullptr);
            w.bar_menu = 0;
        }
    }
    Kit::destroy_menu(menu);
}

void FltkKit::menu_changed(int menu) {
    // Patch the live items in place (FLTK keeps pointers into the array during a pick).
    for (auto& [id, w] : impl_->wins) {
        if (!w.bar_menu) continue;
        for (auto& it : w.bar_items) {
            if (!it.text || !(it.flags & FL_MENU_TOGGLE) || !it.user_data_) continue;
            auto code = reinterpret_cast<std::intptr_t>(it.user_data_);
            int m = int(code >> 20), eid = int(code & 0xFFFFF) - 0x80000;
            if (m != menu) continue;
            if (get_check(m, eid) > 0) it.set();
            else it.clear();
        }
        if (w.bar) w.bar->redraw();
    }
}

void FltkKit::draw_text(int face, std::string_view text) { draw_text_at_raster(fonts_, face, text, font_points_); }

void FltkKit::request_screenshot(int id, std::string path) {
    Win* w = impl_->win(id);
    if (!w) return;
    w->screenshot = std::move(path);
    w->gl->redraw();
}

std::unique_ptr<Kit> make_display_kit() { return std::make_unique<FltkKit>(); }

}  // namespace kit
