// The table of the window's key and mouse bindings: every entry acts as its name says, and an event
// that matches no entry changes nothing (no switch, view, selection, service, box or redraw).
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/dialogs.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/map_window.hpp"
#include "mw_test_env.hpp"
#include "shared/settings_records.hpp"

namespace {

using mw_test::kDt;
using mw_test::kDx;
using mw_test::kFixes;
using mw_test::kT0;
using mw_test::kX0;
using mw_test::kY0;

// Opens a 1000 x 800 window on a straight flight and swaps the outside services and the dialog
// boxes for recorders, so a key that would open a file or start a program only raises a count.
// Tests send events through deliver() and then look at the window's own state or at those counts.
class Bindings : public mw_test::WindowTest {
protected:
    // Runs more than once in a test: EveryEntryActs calls it again for each binding after
    // resetting w. The members of this class are not put back here, so the counts and recorded
    // boxes of earlier bindings are still there unless the test clears them.
    void SetUp() override {
        WindowTest::SetUp();
        open_window(1000, 800);
        mw_test::take_straight_flight(w);
        win = w.layout.ThisWin;
        w.settings.RcDim1 = w.settings.RcDim2 = 11;   // a small reach grid: the reach keys stay quick
        w.store.AS_Loaded = true;                     // airspace switched on without a read
        // These replacements capture the fixture, and each only counts its call. The settings
        // program answers 0 without being started.
        w.services.read_and_compute = [this](mw::MapWindow&, const std::string&) { ++opened; };
        w.services.re_compute = [this](mw::MapWindow&, int) { ++rechecked; };
        w.services.run_settings_program = [this] {
            ++settings_runs;
            return 0;
        };
    }
    // Inverse of the map's scale: world distance from the left edge divided by world units per
    // pixel, rounded to the nearest pixel.
    int px(float x) const { return int(std::lround((x - w.view.xwMmin) / w.view.resol)); }
    // Window y runs down from the top while world y runs up from the map's bottom, hence the
    // subtraction from the height. A point 500 pixels above the bottom of the 800-pixel window
    // gives 800 - 500 = 300.
    int py(float y) const { return w.layout.windowInfo.height - int(std::lround((y - w.view.ywMmin) / w.view.resol)); }
    // The cursor over fix i (the barogram's cursor and the glider mark follow it).
    void hover_fix(int i) { mw::mousemove(w, win, px(kX0 + kDx * float(i)), py(kY0)); }
    // Sends only one half of the key, state 1 for pressed and 2 for released. Ctrl therefore stays
    // held for the events that follow until a call with false.
    void ctrl(bool down) { mw::syskeyboard(w, win, kit::Ctrl, down ? 1 : 2, 0, 0); }

    // One event as the kit delivers it: keys pressed then released, a button pressed then released.
    void deliver(const mw::Binding& b, int x = 500, int y = 300) {
        // Both halves of a key or button are sent because some bindings may act on the press and
        // others on the release; the caller need not know which.
        switch (b.kind) {
            case mw::InputKind::Key:
                mw::keyboard(w, win, static_cast<unsigned char>(b.code), 1, 0, 0);
                mw::keyboard(w, win, static_cast<unsigned char>(b.code), 2, 0, 0);
                break;
            case mw::InputKind::SysKey:
                mw::syskeyboard(w, win, b.code, 1, 0, 0);
                mw::syskeyboard(w, win, b.code, 2, 0, 0);
                break;
            case mw::InputKind::Click:
                mw::mouseclick(w, win, 0, b.code, x, y);
                mw::mouseclick(w, win, 1, b.code, x, y);
                break;
            case mw::InputKind::Wheel:
                // The wheel's direction is not in the click event, which carries state 2 and
                // button 0. It must be noted in the kit before the event is sent.
                kit_.note_wheel(b.code);
                mw::mouseclick(w, win, 2, 0, x, y);
                break;
            case mw::InputKind::Drag:
                // Two positions, 40 pixels to the right and 30 up from each other, so that there
                // is a movement to pan or zoom by.
                mw::mousedrag(w, win, b.code, x, y);
                mw::mousedrag(w, win, b.code, x + 40, y - 30);
                break;
            case mw::InputKind::Move: mw::mousemove(w, win, x, y); break;
        }
    }

    // What an event could change, to see that one outside the table changes nothing.
    auto fingerprint() const {
        // make_tuple copies the values, so a fingerprint kept in a variable still holds the old
        // state after the window changes. The order of the five groups matters, since
        // EventsOutsideTheTableDoNothing picks them by index: switches, view, input, run with
        // reach and window position, then the counts of calls, boxes and redraws.
        const mw::Switches& s = w.switches;
        const mw::InputState& in = w.input;
        return std::make_tuple(
            std::make_tuple(s.ShoDeg, s.ShoCIR, s.ShoGGR, s.ShoAS, s.AS_Chk, s.AS_ShoAct, s.DrawGrid, s.AutoCenter,
                            s.WindSpeed, s.WindDir),
            std::make_tuple(w.view.zoomf, w.view.xoffset, w.view.yoffset),
            std::make_tuple(in.NPla, in.xbaro, in.SelApt, in.ndeg_sel, in.Measure, in.ManDeg, in.nman, in.curman,
                            in.cxp0, in.cyp0, in.czp0, in.xm, in.ym),
            std::make_tuple(w.run.PrmChng, w.reach.ShoRch, w.reach.RchDbg, rguard02.wpos_x, rguard02.wpos_y),
            std::make_tuple(opened, rechecked, settings_runs, dialogs_.requests.size(), kit_.redisplays,
                            kit_.calls.size()));
    }

    int win = 0;
    int opened = 0, rechecked = 0, settings_runs = 0;
    RecordingDialogBackend dialogs_;
    // Declared after dialogs_, whose address it takes, so it is destroyed first, while the
    // recorder still exists.
    ScopedDialogBackend dialogs_in_place_{&dialogs_};
};

// How each entry is seen to act: the state it needs, and the change it makes.
struct Acts {
    // Runs on a freshly set up window, before Ctrl is pressed for the binding.
    std::function<void()> prepare;
    // Asked once the event has been delivered and Ctrl released; true when the expected change is
    // there.
    std::function<bool()> acted;
    // Window pixel for mouse events. "left click" and "follow the mouse" count on these defaults
    // in their own numbers.
    int x = 500, y = 300;
};

TEST_F(Bindings, EveryEntryActs) {
    // The references taken from k are read again after every reset of w, so they rely on the
    // switches staying at the same address.
    const auto& k = w.switches;
    auto flips = [&](const int& sw) {
        // The starting value is shared by two closures that outlive this call, so it cannot be a
        // plain local. It is read in prepare, so the test does not depend on the switch's default.
        auto start = std::make_shared<int>();
        return Acts{[&sw, start] { *start = sw; }, [&sw, start] { return sw != *start; }};
    };
    auto zoom_to = [&](float start, float want) {
        // The result is compared within 0.0001, as zoom steps are not exact in float: zooming in
        // from 1 is expected to give 1.1111111, that is 1 / 0.9.
        return Acts{[this, start] { w.view.zoomf = start; }, [this, want] { return std::fabs(w.view.zoomf - want) < 1e-4f; }};
    };
    // Leaves a manual route of two points with the second one current, so an insertion must give 3
    // points and a deletion 1. A failed assertion here leaves only this lambda, and the test goes
    // on.
    auto a_route = [this] {
        hover_fix(50);
        mw::keyboard(w, win, 'm', 2, 0, 0);
        mw::keyboard(w, win, 'm', 2, 0, 0);
        w.input.curman = 1;
        ASSERT_EQ(w.input.nman, 2);
    };
    const std::map<std::string, Acts> acts = {
        {"airspace shown", flips(k.ShoAS)},
        {"task shown", flips(k.ShoCIR)},
        {"escape routes shown", flips(k.ShoDeg)},
        {"latitude/longitude grid", flips(k.DrawGrid)},
        {"only the zones entered", flips(k.AS_ShoAct)},
        {"required glide ratios", flips(k.ShoGGR)},
        {"keep the window's position", {[] { rguard02.wpos_x = -5; }, [] { return rguard02.wpos_x == 0; }}},
        {"open a flight", {[this] { opened = 0; }, [this] { return opened == 1; }}},
        {"quit", {[this] { dialogs_.requests.clear(); },
                  [this] { return dialogs_.requests.size() == 1 && dialogs_.requests[0].text == "Do you really want to stop ?"; }}},
        {"zoom back to 1", zoom_to(2.0f, 1.0f)},
        {"manual route", {[this] { hover_fix(50); }, [this] { return w.input.ManDeg == 1; }}},
        {"wind measurement", {[this] { hover_fix(50); }, [this] { return w.input.Measure == 1; }}},
        {"take the measured wind",
         {[this] {
              // The first z, over fix 40, starts the measurement; the cursor then moves ten fixes
              // on, so the event delivered afterwards has a wind to take.
              hover_fix(40);
              mw::keyboard(w, win, 'z', 2, 0, 0);
              hover_fix(50);
          },
          [this] { return std::fabs(w.switches.WindSpeed - 36.0f) < 1e-3f; }}},
        {"reach area", {[this] { hover_fix(50); }, [this] { return w.reach.RchDbg == 0 && w.reach.XRch == kX0 + 50 * kDx; }}},
        {"reach area pass by pass", {[this] { hover_fix(50); }, [this] { return w.reach.RchDbg == 1 && w.reach.XRch == kX0 + 50 * kDx; }}},
        {"reach area on the finest grid", {[this] { hover_fix(50); }, [this] { return w.reach.RchDbg == 2 && w.reach.XRch == kX0 + 50 * kDx; }}},
        {"reach area fifty times", {[this] { hover_fix(50); }, [this] { return w.reach.RchDbg == -1 && w.reach.XRch == kX0 + 50 * kDx; }}},
        {"zoom in", zoom_to(1.0f, 1.1111111f)},
        {"zoom out", zoom_to(1.0f, 0.9f)},
        {"zoom and pan back", {[this] { w.view.zoomf = 3.0f; w.view.xoffset = 700.0f; },
                               [this] { return w.view.zoomf == 1.0f && w.view.xoffset == 0.0f; }}},
        {"user manual", {[this] { dialogs_.requests.clear(); },
                         [this] { return !dialogs_.requests.empty() && dialogs_.requests[0].text.find("manual") != std::string::npos; }}},
        {"parameters", {[this] { settings_runs = 0; }, [this] { return settings_runs == 1; }}},
        {"re-compute", {[this] { rechecked = 0; }, [this] { return rechecked == 1; }}},
        {"screenshot", {[this] { dialogs_.requests.clear(); },
                        [this] { return dialogs_.requests.size() == 1 && dialogs_.requests[0].kind == DialogKind::save; }}},
        {"previous fix", {[this] { hover_fix(50); }, [this] { return w.input.NPla == 49; }}},
        {"next fix", {[this] { hover_fix(50); }, [this] { return w.input.NPla == 51; }}},
        {"insert a route point", {a_route, [this] { return w.input.nman == 3; }}},
        {"delete a route point", {[this, a_route] {
                                      a_route();
                                      // The answer is queued before the event because the deletion
                                      // asks through a dialog box.
                                      dialogs_.answers.push_back({true, "", 1});
                                  },
                                  [this] { return w.input.nman == 1; }}},
        {"left click", {[this] {
                            const int i = w.store.nb_apt++;
                            // An airport exactly under the click at pixel (500, 300): y is turned
                            // over, 800 - 300 = 500 pixels above the map's bottom. The expected
                            // selection 0 needs the list to be empty beforehand.
                            w.store.apt_pp[std::size_t(i)] = {w.view.xwMmin + 500 * w.view.resol,
                                                              w.view.ywMmin + (800 - 300) * w.view.resol, 500};
                        },
                        [this] { return w.input.SelApt == 0; }}},
        {"end the zoom drag", {[this] { w.input.czp0 = 123; }, [this] { return w.input.czp0 == -1; }}},
        {"right click", {[this] { w.input.ManDeg = 1; }, [this] { return w.input.ManDeg == 0; }}},
        {"pan", {[] {}, [this] { return w.view.xoffset != 0.0f; }}},
        {"zoom", {[] {}, [this] { return w.view.zoomf > 1.2f; }}},
        {"follow the mouse", {[] {}, [this] { return w.input.xm == 500 && w.input.ym == 800 - 300; }}},
    };
    std::set<std::string> tried;
    for (const mw::Binding& b : mw::bindings()) {
        const std::string name(b.action);
        SCOPED_TRACE(name + " (code " + std::to_string(b.code) + ")");
        const auto it = acts.find(name);
        ASSERT_NE(it, acts.end()) << "no way to see this binding act";
        tried.insert(name);
        // Each entry on a window as it stands after the load.
        w.reset();
        SetUp();
        // Set after SetUp and before prepare, which may itself send keys, so the whole case runs
        // in the binding's language.
        w.settings.LangFR = b.language == mw::Language::French ? 1 : 0;
        it->second.prepare();
        // Ctrl goes down only now, so that the keys and moves sent by prepare are read without it.
        // It is released below whether or not it was pressed, and the next binding starts without
        // it.
        if (b.mods == mw::kCtrlHeld) ctrl(true);
        deliver(b, it->second.x, it->second.y);
        ctrl(false);
        EXPECT_TRUE(it->second.acted());
    }
    // Every tried name was found in acts, so equal sizes mean that no entry of acts went unused.
    // Bindings sharing an action name count once.
    EXPECT_EQ(tried.size(), acts.size()) << "a way to act without a binding";
    EXPECT_NE(mw::find_binding(mw::InputKind::Key, 'q', true, false), nullptr) << "Ctrl+Q, as the File menu says";
}

TEST_F(Bindings, EventsOutsideTheTableDoNothing) {
    hover_fix(50);   // a barogram cursor and a glider mark, for the keys that would need them
    // hover_fix moved the mouse, so its recorded position is put to a known value before the first
    // fingerprint.
    w.input.xm = w.input.ym = 0;
    const auto before = fingerprint();
    for (const bool ctrl_held : {false, true}) {
        ctrl(ctrl_held);
        // Taken after Ctrl changed, so that whatever the modifier itself does is not blamed on the
        // keys. It is not renewed inside the loops: once a key changes something, the later checks
        // fail too, and the first one reported is the culprit.
        const auto held = fingerprint();
        for (int c = 1; c < 256; ++c) {
            if (mw::find_binding(mw::InputKind::Key, c, ctrl_held, false)) continue;
            mw::keyboard(w, win, static_cast<unsigned char>(c), 1, 0, 0);
            mw::keyboard(w, win, static_cast<unsigned char>(c), 2, 0, 0);
            EXPECT_EQ(fingerprint(), held) << "key " << c << (ctrl_held ? " with Ctrl" : "");
        }
        // Backspace is the upper end of this sweep; a special key with a higher code would not be
        // tried.
        for (int code = 1; code <= kit::Backspace; ++code) {
            if (code == kit::Shift || code == kit::Ctrl) continue;   // the modifiers are followed, not bound
            if (mw::find_binding(mw::InputKind::SysKey, code, ctrl_held, false)) continue;
            mw::syskeyboard(w, win, code, 1, 0, 0);
            mw::syskeyboard(w, win, code, 2, 0, 0);
            EXPECT_EQ(fingerprint(), held) << "special key " << code << (ctrl_held ? " with Ctrl" : "");
        }
        // The glide-ratio key of the other language.
        ASSERT_EQ(mw::find_binding(mw::InputKind::Key, 'f', ctrl_held, false), nullptr);
        // The last argument chooses the language: f must be unbound when it is false, g when it is
        // true.
        ASSERT_EQ(mw::find_binding(mw::InputKind::Key, 'g', ctrl_held, true), nullptr);
        // Buttons beyond the right one; a drag with the right button.
        for (int button : {3, 4}) {
            mw::mouseclick(w, win, 0, button, 500, 300);
            mw::mouseclick(w, win, 1, button, 500, 300);
        }
        // Two positions again, so that a drag wrongly taken as a pan or zoom would show in the
        // view.
        mw::mousedrag(w, win, 2, 500, 300);
        mw::mousedrag(w, win, 2, 540, 270);
        const auto after = fingerprint();
        // Compared group by group, so a failure tells which part of the state moved. The fifth
        // group, the counts of calls and redraws, is not compared for these mouse events.
        EXPECT_EQ(std::get<0>(after), std::get<0>(held));
        EXPECT_EQ(std::get<1>(after), std::get<1>(held));
        EXPECT_EQ(std::get<2>(after), std::get<2>(held));
        EXPECT_EQ(std::get<3>(after), std::get<3>(held));
        ctrl(false);
    }
    // Measured against the state before Ctrl was first touched: pressing and releasing it twice
    // must leave the switches as they were.
    EXPECT_EQ(std::get<0>(fingerprint()), std::get<0>(before));
}

}  // namespace
