// Keys, wheel and the close box through the X server itself (Xvfb in the test run): the window on
// a real flight, xdotool turning the wheel and pressing Ctrl with keypad keys and "0" (held, as fast
// chords, and held before the window had the focus), and a close request sent as a window manager
// sends it. The screenshots between show the zoom.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "mapwindow/kit/image.hpp"
#include "support/test_support.hpp"
#include "support/xdo.hpp"

// Last: its macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

bool wait_for_file(const fs::path& p, double seconds) {
    // The kit writes it whole under another name first.
    return rg_test::wait_until([&p] { return fs::exists(p) && fs::file_size(p) > 0; }, seconds, 0.1);
}

// A close request (WM_DELETE_WINDOW) to the window, as a window manager sends it when the user
// clicks the close box. libX11 is opened at run time: the test needs no link to it.
bool send_close_request(unsigned long window) {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(lib, "XInternAtom"));
    auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(lib, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XFlush"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
    bool ok = false;
    if (open && atom && send && flush && close) {
        if (Display* d = open(nullptr)) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = window;
            ev.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(atom(d, "WM_DELETE_WINDOW", False));
            ev.xclient.data.l[1] = CurrentTime;
            ok = send(d, window, False, NoEventMask, &ev) != 0;
            flush(d);
            close(d);
        }
    }
    dlclose(lib);
    return ok;
}

// Box of the track's yellow-green pixels in the map panel (rows from the bottom below `top`),
// leaving out the scale bar's corner.
struct Box {
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1, n = 0;
};
Box track_box(const kit::Image& img, int top) {
    Box b;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (x >= img.width - 160 && y < 45) continue;
            uint8_t c[3];
            if (!img.pixel(x, y, c) || !(c[1] > c[2] + 100 && c[0] > c[2] + 60)) continue;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y);
            ++b.n;
        }
    return b;
}

// The window on the demo flight, driven through the X server in phases: the event script takes
// shot0.png once the flight is shown, then for each phase k waits for the test's file "phasek" and
// takes shotk.png; it waits at the end for the test's close request (or for "phaseN+1", then closes).
class DrivenWindow {
public:
    DrivenWindow(const rg_test::TempDir& dir, int phases, bool script_closes) : dir_(dir) {
        std::string events = "wait-idle\nscreenshot shot0.png\n";
        for (int k = 1; k <= phases; ++k)
            events += "wait-file phase" + std::to_string(k) + "\nsleep 200\nwait-idle\nscreenshot shot" +
                      std::to_string(k) + ".png\n";
        events += script_closes ? "wait-file phase" + std::to_string(phases + 1) + "\nclose\n" : "sleep 60000\n";
        rg_test::write_file(dir / "events.txt", events);
        rg_test::write_file(dir / "answers.txt", "button 1\n");
        ProcessRequest req;
        // The flight is checked in the test's folder: its summary is written beside it.
        fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), dir / "DEMO.IGC");
        req.argv = rg_test::ended_with_test({std::string(RG_BINARY_DIR) + "/mapwindow/rgmapwin",
                                             (dir / "DEMO.IGC").string(), rg_test::data_file("dem/DEMO.DEM").string()});
        req.workdir = dir.path().string();
        req.out = ProcessRequest::Stream::capture;
        req.err = ProcessRequest::Stream::capture;
        req.timeout_s = 90;
        req.env = {{"RANGEGUARD_KIT_SCRIPT", (dir / "events.txt").string()},
                   {"RANGEGUARD_DIALOGS", "script"},
                   {"RANGEGUARD_DIALOG_SCRIPT", (dir / "answers.txt").string()},
                   {"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").string()}};
        thread_ = std::thread([this, req] { result_ = run_process(req); });
    }
    ~DrivenWindow() { finish(); }

    // The window, once shot0.png (the flight framed) is written; 0 when it did not come.
    unsigned long window() {
        if (!win_ && wait_for_file(dir_ / "shot0.png", 60)) win_ = rg_test::xdo::find_window("^Rangeguard DEMO");
        return win_;
    }
    // Ends phase k (its input is sent) and waits for its screenshot.
    bool phase_done(int k) {
        rg_test::write_file(dir_ / ("phase" + std::to_string(k)), "");
        return wait_for_file(dir_ / ("shot" + std::to_string(k) + ".png"), 60);
    }
    kit::Image shot(int k) const {
        kit::Image img;
        EXPECT_TRUE(kit::load_image((dir_ / ("shot" + std::to_string(k) + ".png")).string(), img)) << k;
        return img;
    }
    const ProcessResult& finish() {
        if (thread_.joinable()) thread_.join();
        return result_;
    }

private:
    const rg_test::TempDir& dir_;
    std::thread thread_;
    ProcessResult result_;
    unsigned long win_ = 0;
};

// The zoom between two screenshots, from the track's extent in the map panel (below the barogram
// band: 720 - 16 - 150 rows from the bottom); the zoom acts around the view's centre.
struct Zoom {
    double x = 0, y = 0;
};
Zoom zoom_between(const kit::Image& a, const kit::Image& b) {
    const int top = a.height - 166;
    const Box ba = track_box(a, top), bb = track_box(b, top);
    EXPECT_GT(ba.n, 300);
    EXPECT_GT(bb.n, 300);
    if (ba.x1 <= ba.x0 || ba.y1 <= ba.y0) return {};
    return {double(bb.x1 - bb.x0) / double(ba.x1 - ba.x0), double(bb.y1 - bb.y0) / double(ba.y1 - ba.y0)};
}

TEST(InputX, WheelCtrlKeypadAndCloseBoxThroughTheXServer) {
    RG_REQUIRE_DATA();
    if (const std::string why = rg_test::xdo::unavailable(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;
    rg_test::TempDir dir;
    DrivenWindow w(dir, 1, false);
    namespace xdo = rg_test::xdo;
    const unsigned long win = w.window();
    // The pointer over the map, two wheel steps backwards, then keypad minus pressed and released
    // while Ctrl is held (the key acts on its release, Ctrl still down).
    const bool drove = win && xdo::click(win, 450, 420, 5) && xdo::click(win, 450, 420, 5) && xdo::focus(win) &&
                       xdo::key_down({"ctrl"}) && xdo::key({"KP_Subtract"}) && xdo::key_up({"ctrl"});
    const bool shot = w.phase_done(1);
    const bool closed = win && send_close_request(win);
    const ProcessResult& res = w.finish();

    ASSERT_TRUE(res.started) << res.error;
    EXPECT_TRUE(drove);
    ASSERT_TRUE(shot) << res.out << res.err;
    EXPECT_TRUE(closed);
    // The close box asked the stop question; its OK ended the program well before the script did.
    EXPECT_FALSE(res.timed_out);
    EXPECT_EQ(res.exit_status, 0) << res.err;
    EXPECT_NE(res.out.find("Stop requested"), std::string::npos) << res.out;
    EXPECT_NE(rg_test::read_file(dir / "dialogs.log").find("Do you really want to stop ?"), std::string::npos);

    // Two wheel steps back and Ctrl with keypad minus: zoom 0.9 x 0.9 x 0.9.
    const Zoom z = zoom_between(w.shot(0), w.shot(1));
    EXPECT_NEAR(z.x, 0.729, 0.03);
    EXPECT_NEAR(z.y, 0.729, 0.03);
}

// Ctrl as the keys' events carry it. A chord typed fast lets Ctrl go before the key's release (as
// "xdotool key ctrl+KP_Add" does), and the key acts on its release: it still counts as Ctrl+key.
// Ctrl pressed while another window had the focus counts once the map window has it.
TEST(InputX, FastCtrlChordsAndCtrlHeldBeforeTheFocus) {
    RG_REQUIRE_DATA();
    if (const std::string why = rg_test::xdo::unavailable(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;
    rg_test::TempDir dir;
    DrivenWindow w(dir, 3, true);
    namespace xdo = rg_test::xdo;
    const unsigned long win = w.window();
    ASSERT_NE(win, 0u);
    // Phase 1: Ctrl goes down while the pointer and the focus are elsewhere, then the window gets
    // the focus and keypad minus is pressed three times: zoom 0.9^3.
    EXPECT_TRUE(xdo::run({"mousemove", "1200", "1000"}) && xdo::focus_root() && xdo::key_down({"ctrl"}) &&
                xdo::focus(win) && xdo::key({"KP_Subtract", "KP_Subtract", "KP_Subtract"}) && xdo::key_up({"ctrl"}));
    EXPECT_TRUE(w.phase_done(1));
    // Phase 2: two fast chords Ctrl+keypad plus: zoom 0.9^3 x 1.1111^2 = 0.9.
    EXPECT_TRUE(xdo::key({"ctrl+KP_Add"}) && xdo::key({"ctrl+KP_Add"}));
    EXPECT_TRUE(w.phase_done(2));
    // Phase 3: two wheel steps back, then a fast Ctrl+0: zoom 1 again.
    EXPECT_TRUE(xdo::click(win, 450, 420, 5) && xdo::click(win, 450, 420, 5) && xdo::key({"ctrl+0"}));
    EXPECT_TRUE(w.phase_done(3));
    rg_test::write_file(dir / "phase4", "");
    const ProcessResult& res = w.finish();
    ASSERT_TRUE(res.started) << res.error;
    EXPECT_FALSE(res.timed_out);
    EXPECT_EQ(res.exit_status, 0) << res.err;

    const kit::Image s0 = w.shot(0);
    const double expected[] = {0.729, 0.9, 1.0};
    for (int k = 1; k <= 3; ++k) {
        const Zoom z = zoom_between(s0, w.shot(k));
        EXPECT_NEAR(z.x, expected[k - 1], 0.03) << "phase " << k;
        EXPECT_NEAR(z.y, expected[k - 1], 0.03) << "phase " << k;
    }
}

}  // namespace
