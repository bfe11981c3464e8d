// Keys, wheel and the close box through the X server itself (Xvfb in the test run): the window on
// a real flight, xdotool turning the wheel and pressing Ctrl with a keypad key, and a close request
// sent as a window manager sends it. The screenshots before and after show the zoom.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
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

// Last: its macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

bool wait_for_file(const fs::path& p, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(p) && fs::file_size(p) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // written whole
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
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

std::string trimmed_line(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

TEST(InputX, WheelCtrlKeypadAndCloseBoxThroughTheXServer) {
    const char* disp = std::getenv("DISPLAY");
    if (!disp || !*disp) GTEST_SKIP() << "no display (the test run starts Xvfb)";
    if (rg_test::data_dir().empty()) GTEST_SKIP() << "the sample data folder is absent";
    if (run_command({"xdotool", "version"}) != 0) GTEST_SKIP() << "xdotool is not installed";
    rg_test::TempDir dir;
    // The script only takes the two screenshots; the input comes from the X server in between.
    rg_test::write_file(dir / "events.txt",
                        "wait-idle\nsleep 300\nwait-idle\nscreenshot before.png\nsleep 5000\nwait-idle\n"
                        "screenshot after.png\nsleep 40000\n");
    rg_test::write_file(dir / "answers.txt", "button 1\n");
    ProcessRequest req;
    // The flight is checked in the test's folder: its summary is written beside it.
    fs::copy_file(rg_test::data_file("igc/DEMO.IGC"), dir / "DEMO.IGC");
    req.argv = {std::string(RG_BINARY_DIR) + "/mapwindow/rgmapwin", (dir / "DEMO.IGC").string(),
                rg_test::data_file("dem/DEMO.DEM").string()};
    req.workdir = dir.path().string();
    req.out = ProcessRequest::Stream::capture;
    req.err = ProcessRequest::Stream::capture;
    req.timeout_s = 60;
    req.env = {{"RANGEGUARD_KIT_SCRIPT", (dir / "events.txt").string()},
               {"RANGEGUARD_DIALOGS", "script"},
               {"RANGEGUARD_DIALOG_SCRIPT", (dir / "answers.txt").string()},
               {"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log").string()}};
    ProcessResult res;
    std::thread window([&] { res = run_process(req); });

    bool drove = false;
    unsigned long win = 0;
    if (wait_for_file(dir / "before.png", 30)) {
        ProcessRequest find;
        find.argv = {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Rangeguard DEMO"};
        find.out = ProcessRequest::Stream::capture;
        find.timeout_s = 10;
        ProcessResult f = run_process(find);
        const std::string id = trimmed_line(f.out.substr(0, f.out.find('\n')));
        win = id.empty() ? 0 : std::stoul(id);
        if (win) {
            const std::string w = std::to_string(win);
            // The pointer over the map, two wheel steps backwards, then keypad minus pressed and
            // released while Ctrl is held (the key acts on its release, Ctrl must still be down).
            drove = run_command({"xdotool", "mousemove", "--window", w, "450", "420"}, 10) == 0 &&
                    run_command({"xdotool", "click", "--window", w, "5"}, 10) == 0 &&
                    run_command({"xdotool", "click", "--window", w, "5"}, 10) == 0 &&
                    run_command({"xdotool", "windowfocus", "--sync", w}, 10) == 0 &&
                    run_command({"xdotool", "keydown", "ctrl", "keydown", "KP_Subtract", "keyup", "KP_Subtract",
                                 "keyup", "ctrl"},
                                10) == 0;
        }
    }
    const bool shot = wait_for_file(dir / "after.png", 30);
    const bool closed = win && send_close_request(win);
    window.join();

    ASSERT_TRUE(res.started) << res.error;
    EXPECT_TRUE(drove);
    ASSERT_TRUE(shot) << res.out << res.err;
    EXPECT_TRUE(closed);
    // The close box asked the stop question; its OK ended the program well before the script did.
    EXPECT_FALSE(res.timed_out);
    EXPECT_EQ(res.exit_status, 0) << res.err;
    EXPECT_NE(res.out.find("Stop requested"), std::string::npos) << res.out;
    EXPECT_NE(rg_test::read_file(dir / "dialogs.log").find("Do you really want to stop ?"), std::string::npos);

    kit::Image a, b;
    ASSERT_TRUE(kit::load_image((dir / "before.png").string(), a));
    ASSERT_TRUE(kit::load_image((dir / "after.png").string(), b));
    ASSERT_EQ(a.width, b.width);
    // The map panel lies below the barogram band (rows counted from the bottom): 720 - 16 - 150.
    const int top = a.height - 166;
    const Box ba = track_box(a, top), bb = track_box(b, top);
    ASSERT_GT(ba.n, 500);
    ASSERT_GT(bb.n, 300);
    // Two wheel steps back and Ctrl with keypad minus: zoom 0.9 x 0.9 x 0.9 around the view's centre.
    const double f = 0.729;
    EXPECT_NEAR(double(bb.x1 - bb.x0) / double(ba.x1 - ba.x0), f, 0.03);
    EXPECT_NEAR(double(bb.y1 - bb.y0) / double(ba.y1 - ba.y0), f, 0.03);
}

}  // namespace
