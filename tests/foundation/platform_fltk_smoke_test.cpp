// Real FLTK dialogs on a real X server (the test run starts a virtual one when there is no display):
// one answered from inside the program, one through the X server with xdotool.
#include <string>
#include <thread>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/process.hpp"
#include "support/test_support.hpp"
#include "support/x_server.hpp"
#include "support/xdo.hpp"

using rg_test::ScopedEnv;

// FLTK keeps the fonts it opened through Xft/fontconfig for the life of the process; LeakSanitizer
// (sanitizer builds) reports them at exit. They are the libraries' caches, not ours.
constexpr const char* kFontCacheLeaks = "leak:libfontconfig.so\nleak:libXft.so\n";
extern "C" const char* __lsan_default_suppressions() { return kFontCacheLeaks; }

namespace {

// Why no X server can be used, or empty when one answers.
std::string no_x_server() { return rg_test::connect_x_server().why_not; }

Fl_Button* find_button(Fl_Group* g, bool want_default, const char* label) {
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (auto* sub = w->as_group())
            if (Fl_Button* b = find_button(sub, want_default, label)) return b;
        auto* b = dynamic_cast<Fl_Button*>(w);
        if (!b || !b->visible()) continue;
        if (want_default && dynamic_cast<Fl_Return_Button*>(w)) return b;
        if (!want_default && label && b->label() && std::string(b->label()) == label) return b;
    }
    return nullptr;
}

struct Press {
    bool want_default;
    const char* label;
    bool pressed = false;
};

// Presses a button of the dialog that is up (FLTK's own event loop calls this while the box waits).
void press_cb(void* data) {
    auto* p = static_cast<Press*>(data);
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        if (Fl_Button* b = find_button(w, p->want_default, p->label)) {
            p->pressed = true;
            b->do_callback();
            return;
        }
    }
    Fl::repeat_timeout(0.1, press_cb, data);
}

// Closes every window if the dialog is still up (the test then fails instead of waiting for ever).
void watchdog_cb(void*) {
    while (Fl_Window* w = Fl::first_window()) w->hide();
}

// rgprobe with `args` shows a box in a process of its own; xdotool presses Return in the window named
// by `title_regex` (`pressed` tells whether it could). The process's result.
ProcessResult box_answered_with_return(const rg_test::TempDir& dir, const std::string& title_regex,
                                       const std::vector<std::string>& args, bool& pressed) {
    rg_test::write_file(dir / "lsan.supp", kFontCacheLeaks);
    std::thread presser([&pressed, title_regex] {
        const unsigned long box = rg_test::xdo::find_window(title_regex);
        pressed = box && rg_test::xdo::focus(box) && rg_test::xdo::key({"Return"});
    });
    ProcessRequest box;
    std::vector<std::string> argv = {rg_test::rgprobe_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    box.argv = rg_test::ended_with_test(argv);
    box.out = ProcessRequest::Stream::capture;
    box.timeout_s = 40;
    box.env = {{"LSAN_OPTIONS", "suppressions=" + (dir / "lsan.supp").string()}};
    ProcessResult r = run_process(box);
    presser.join();
    return r;
}

}  // namespace

// A key held down on the X server would answer both boxes at once with the default button: the check
// fails the test then, naming the key.
TEST(FltkDialogs, MessageBoxIsShownAndAnswered) {
    if (const std::string why = no_x_server(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", "fltk");
    rg_test::TempDir dir;
    ScopedEnv log("RANGEGUARD_DIALOG_LOG", (dir / "d.log"));
    EXPECT_FALSE(fltk_display_open());  // nothing has touched FLTK yet
    ASSERT_EQ(dialog_backend_name(), "fltk");
    EXPECT_TRUE(fltk_display_open());

    Press yes{true, nullptr};
    Fl::add_timeout(0.2, press_cb, &yes);
    Fl::add_timeout(20.0, watchdog_cb);
    EXPECT_EQ(tinyfd_messageBox("Smoke", "Continue with 100% of \"x\"?", "yesnocancel", "question", 1), 1);
    EXPECT_TRUE(yes.pressed);

    Press no{false, "No"};
    Fl::add_timeout(0.2, press_cb, &no);
    EXPECT_EQ(tinyfd_messageBox("Smoke", "Again?", "yesnocancel", "question", 1), 2);
    EXPECT_TRUE(no.pressed);
    Fl::remove_timeout(watchdog_cb);

    EXPECT_NE(rg_test::read_file(dir / "d.log").find("DIALOG message yesnocancel question | Smoke | Continue with 100% of \"x\"? | -> button 1"),
              std::string::npos);
}

// Through the X server: a separate program shows the box, xdotool presses Return in it. The press
// closes the box; the release must still reach the server, or Return stays down for every later test.
// Return answers the caller's default button: No for a question whose default is No (the settings
// editor's "Discard the changes?", the map window's "delete that point?").
TEST(FltkDialogs, ReturnKeyAnswersTheDefaultButton) {
    if (const std::string why = rg_test::xdo::unavailable(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;
    ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", nullptr);
    ScopedEnv forced("RANGEGUARD_DIALOGS", "fltk");
    rg_test::TempDir dir;
    ScopedEnv log("RANGEGUARD_DIALOG_LOG", (dir / "d.log"));
    struct Case {
        std::vector<std::string> args;  // rgprobe's
        const char* answer;
    };
    const Case cases[] = {
        {{"dialog", "box", "3", "Rangeguard smoke", "Recalibrate the altitudes?"}, "1"},
        {{"dialog", "question", "yesno", "0", "Rangeguard smoke", "Discard the changes?"}, "0"},
        {{"dialog", "question", "yesno", "1", "Rangeguard smoke", "Save the changes?"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        bool pressed = false;
        const ProcessResult r = box_answered_with_return(dir, "^Rangeguard smoke$", c.args, pressed);
        EXPECT_TRUE(pressed);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, std::string(c.answer) + "\n");
        EXPECT_NE(rg_test::read_file(dir / "d.log").find("| Rangeguard smoke | " + c.args.back() + " | -> button " + c.answer),
                  std::string::npos);
    }
}

// The check behind every test that drives the X server: a key and a button held down are found by
// their names, and let go.
TEST(XServerInput, HeldKeyAndButtonAreFoundAndLetGo) {
    if (const std::string why = rg_test::xdo::unavailable(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;   // also lets go when an assertion below ends the test
    ASSERT_TRUE(rg_test::xdo::key_down({"Shift_L"}));
    ASSERT_TRUE(rg_test::xdo::run({"mousedown", "1"}));
    const std::vector<std::string> held = rg_test::xdo::held_down();
    EXPECT_EQ(held, (std::vector<std::string>{"Shift_L", "button 1"}));
    rg_test::xdo::release(held);
    EXPECT_TRUE(rg_test::xdo::held_down().empty());
}
