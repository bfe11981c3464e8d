// The barogram panel without a display: which texts it draws, at which size, in which order (the
// altitude labels, the result line, the glider state at the cursor and the time labels), the
// cursor's geometry and the time labels of the grid.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/layout.hpp"
#include "mapwindow/input.hpp"
#include "mw_test_env.hpp"

namespace {

// Records each text with the font size in force.
class SizedKit : public kit::RecordingKit {
public:
    using RecordingKit::RecordingKit;
    std::vector<std::pair<int, std::string>> texts;
    void draw_text(int face, std::string_view text) override {
        texts.emplace_back(font_size(), std::string(text));
        RecordingKit::draw_text(face, text);
    }
};

class BaroPanel : public mw_test::WindowTest {
protected:
    void SetUp() override {
        mw_test::WindowTest::SetUp();
        kit::set_current(&kit2_);
        kit2_.cb.reshape = [this](int id, int wd, int ht) { mw::reshape(w, id, wd, ht); };
        w.layout.ThisWin = kit2_.create_window("Rangeguard", 0, 0, 1000, 800);
        w.layout.windowInfo = kit2_.window_info(w.layout.ThisWin);
        w.layout.Font = kit2_.load_font("arial.ttf");
        // A flight of 2 h 10 min from 10:05:00, one fix a minute, climbing to 2400 m.
        for (int i = 0; i <= 130; ++i)
            w.store.pptrj[std::size_t(i)] = {36300.0f + 60.0f * float(i), 100.0f * float(i), 0, 600.0f + 14.0f * float(i),
                                         400, 300, -999};
        w.store.ntrj = 131;
        mw::reshape(w, w.layout.ThisWin, 1000, 800);
        mw::getminmax(w, 0);
        mw::set_ortho(w);
    }
    std::vector<std::string> drawn(int size = 0) const {
        std::vector<std::string> out;
        for (const auto& [s, t] : kit2_.texts)
            if (size == 0 || s == size) out.push_back(t);
        return out;
    }
    SizedKit kit2_{1280, 1024};
};

TEST_F(BaroPanel, TimeLabelsAtTheFirstFixAndTheGridLines) {
    // Lines every 30 min from 10:30; the last fix 12:15:00: lines up to 11:30 lie more than 300 s
    // before it; 12:00 too (900 s).
    const auto ls = mw::baro_time_labels(w);
    std::vector<std::string> t;
    for (const auto& l : ls) t.push_back(l.text);
    EXPECT_EQ(t, (std::vector<std::string>{"10:05:00", "10:30:00", "11:00:00", "11:30:00", "12:00:00"}));
    w.store.pptrj[130][0] = 36300.0f + 60 * 114 + 1;   // last fix 11:59:01 (times need not grow for the rule)
    EXPECT_EQ(mw::baro_time_labels(w).size(), 4u);  // 12:00 is no longer 300 s before it
    w.store.ntrj = 0;
    EXPECT_TRUE(mw::baro_time_labels(w).empty());
}

TEST_F(BaroPanel, CursorLineAndTriangle) {
    w.input.TPla = 40000.7f;
    const auto c = mw::baro_cursor(w);
    const float h = 0.0666f * (w.view.zmax - w.view.zmin);
    EXPECT_EQ(c.t, 40000.0f);
    EXPECT_EQ(c.z0, std::floor(w.view.zmin + h));
    EXPECT_EQ(c.z1, std::floor(w.view.zmax));
    const float half = 0.0075f * (w.view.tmax - w.view.tmin);
    EXPECT_FLOAT_EQ(c.tri[0][0], 40000.7f - half);
    EXPECT_FLOAT_EQ(c.tri[0][1], w.view.zmin);
    EXPECT_FLOAT_EQ(c.tri[1][1], w.view.zmin + h);
    EXPECT_FLOAT_EQ(c.tri[2][0], 40000.7f + half);
}

TEST_F(BaroPanel, TextsWithoutAndWithTheCursor) {
    w.store.summary = "All fixes within reach";
    w.input.xbaro = 0;
    mw::draw_baro(w);
    // zmax 2420 m: labels 0, 1000 and 2000 m; the result line at 16; no state panel; the times.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"0 m", "1000 m", "2000 m", "All fixes within reach", "10:05:00",
                                                 "10:30:00", "11:00:00", "11:30:00", "12:00:00"}));
    EXPECT_EQ(kit2_.texts[3].first, 16);
    kit2_.texts.clear();
    mw::update_baro_data(w, 65);
    w.input.xbaro = 500;
    mw::draw_baro(w);
    const auto t = drawn();
    ASSERT_EQ(t.size(), 9u + 13u);   // 7 captions, 6 values (no missing height: margin +300)
    EXPECT_EQ(t[4], "UTC:");
    EXPECT_EQ(t[5], "11:10:00");
    EXPECT_EQ(t[6], "V  :");
    EXPECT_EQ(t[7], "   6 km/h");    // 200 m in 120 s
    EXPECT_EQ(t[11], " 1510 m");
    EXPECT_EQ(t[16], "Mis:");
    EXPECT_EQ(t[17], "10:05:00");
}

TEST_F(BaroPanel, FeetLabelsEverySecondLineAndMissingHeight) {
    w.units.NUnitAlt = 1;
    mw::DefineUnits(w.units);
    w.store.pptrj[65][5] = -420;   // 420 m missing at the cursor fix
    mw::update_baro_data(w, 65);
    w.input.xbaro = 500;
    mw::draw_baro(w);
    const auto t = drawn(12);
    // 2420 m = 7940 ft: lines every 1000 ft up to 7000, labels at 0, 2000, 4000, 6000 ft.
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 4),
              (std::vector<std::string>{"0 ft", "2000 ft", "4000 ft", "6000 ft"}));
    auto it = std::find(t.begin(), t.end(), "Mis:");
    ASSERT_NE(it, t.end());
    EXPECT_EQ(*(it + 1), " 1377 ft");   // 420 x 3.28084
    EXPECT_EQ(mw::baro_alt_lines(w.view.zmax, w.units.FCvAlt, true, "ft").size(), 8u);
}

// The result line is shown whole at a readable size: on one line at the largest size that fits, else
// at the smallest readable size in lines, each of which fits, broken at blanks; nothing is left out.
// Checked over generated lines of many lengths against the kit's own measure, and drawn.
TEST_F(BaroPanel, LongResultLineIsShownWholeAtAReadableSize) {
    const int W = 1000;
    auto width = [&](int size, const std::string& t) {
        kit2_.set_font_size(size);
        return kit2_.text_box(w.layout.Font, t).width;
    };
    uint32_t x = 7;
    auto next = [&](uint32_t n) { return ((x = x * 1103515245u + 12345u) >> 16 & 0x7fffu) % n; };
    int wrapped = 0;
    for (int length : {10, 40, 90, 130, 180, 255, 300, 500, 800}) {
        std::string text;
        while (int(text.size()) < length) {
            if (!text.empty()) text += ' ';
            const uint32_t n = 1 + next(14);
            for (uint32_t k = 0; k < n; ++k) text += char('a' + next(26));
        }
        SCOPED_TRACE(text);
        const mw::ResultLines r = mw::result_line_layout(text, W, width);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_GE(r.size, mw::kResultLineMinSize);
        std::string joined;
        for (const std::string& l : r.lines) {
            EXPECT_LT(width(r.size, l), W) << l;
            joined += (joined.empty() ? "" : " ") + l;
        }
        EXPECT_EQ(joined, text);
        if (width(mw::kResultLineMinSize, text) < W) {
            // It fits on one line: the largest size at which it does.
            EXPECT_EQ(r.lines.size(), 1u);
            if (r.size < 16) {
                EXPECT_GE(width(r.size + 1, text), W);
            }
        } else {
            EXPECT_EQ(r.size, mw::kResultLineMinSize);
            ++wrapped;
            // Broken only where the next word would not fit.
            for (std::size_t k = 0; k + 1 < r.lines.size(); ++k) {
                const std::string first_word = r.lines[k + 1].substr(0, r.lines[k + 1].find(' '));
                EXPECT_GE(width(r.size, r.lines[k] + " " + first_word), W);
            }
        }
    }
    EXPECT_GT(wrapped, 0);
    // A word wider than the barogram alone is broken between characters, nothing lost.
    const std::string word(400, 'W');
    const mw::ResultLines r = mw::result_line_layout(word, W, width);
    std::string joined;
    for (const std::string& l : r.lines) {
        EXPECT_LT(width(r.size, l), W);
        joined += l;
    }
    EXPECT_EQ(joined, word);
    EXPECT_GT(r.lines.size(), 1u);

    // Drawn: each line of the layout, at its size.
    w.store.summary = std::string(60, 'x') + " " + std::string(300, 'y') + " the end";
    kit2_.texts.clear();
    mw::draw_baro(w);
    const mw::ResultLines laid = mw::result_line_layout(w.store.summary, W, width);
    for (const std::string& l : laid.lines) {
        const auto it = std::find(kit2_.texts.begin(), kit2_.texts.end(), std::make_pair(laid.size, l));
        EXPECT_NE(it, kit2_.texts.end()) << l;
    }
}

// A result line too long for one line in a 640-pixel window: its lines lie over no altitude label
// (the "2000 m" one included) and over no other of its lines, wherever the window's height puts the
// plot; a line that fits leaves the plot's frame as it was.
TEST_F(BaroPanel, WrappedResultLineLeavesTheLabelsFree) {
    const auto box = [&](int size, const std::string& t) {
        kit2_.set_font_size(size);
        return kit2_.text_box(w.layout.Font, t);
    };
    const auto apart = [](const mw::PlacedText& a, const mw::PlacedText& b) {
        return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
    };
    int wrapped = 0;
    for (const int height : {480, 600, 800}) {
        kit2_.resize(w.layout.ThisWin, 640, height);  // the window's reshape follows
        w.layout.windowInfo = kit2_.window_info(w.layout.ThisWin);
        mw::set_ortho(w);
        const int W = w.layout.windowInfo.width, H = mw::baro_panel_height(w);
        ASSERT_EQ(W, 640);
        w.store.summary = "All fixes within reach";
        const mw::BaroTextPlaces one = mw::baro_text_places(w, W, H, box);
        EXPECT_EQ(one.frame_top, w.view.ywBmax);
        ASSERT_EQ(one.result.size(), 1u);
        for (const std::string& tail :
             {std::string(), std::string(" and airspace not checked: the file cannot be read"),
              std::string(" -- answer not whole: /home/pilot/club/Rangeguard.ini: line 17: Safty_height=250m: unknown "
                          "setting, line ignored")}) {
            w.store.summary = "0:16:40 outside gliding range (8.3 %), 0:02:10 below 200 m above the ground, 0:10:00 "
                              "in airspace (4.1 %), warnings: the CUP file of the run was read in part" + tail;
            SCOPED_TRACE(std::to_string(height) + " " + w.store.summary);
            const mw::BaroTextPlaces p = mw::baro_text_places(w, W, H, box);
            ASSERT_GT(p.result.size(), 1u);
            ++wrapped;
            std::string places = "H " + std::to_string(H);
            for (const mw::PlacedText& t : p.result) places += " | " + std::to_string(t.y) + "+" + std::to_string(t.height);
            for (const mw::PlacedText& t : p.labels) places += " | " + t.text + " " + std::to_string(t.y);
            EXPECT_GT(p.frame_top, w.view.ywBmax) << places;
            ASSERT_FALSE(p.labels.empty());
            EXPECT_EQ(p.labels.back().text, "2000 m");
            // The panel's frame, pixels from its bottom: the plot's top (its axes end at zmax) lies under
            // every line of the result, and each label sits centred on its line in that frame.
            const auto pixel = [&](float z) { return (z - w.view.ywBmin) * float(H) / (p.frame_top - w.view.ywBmin); };
            for (const mw::PlacedText& t : p.result) EXPECT_GE(float(t.y), pixel(w.view.zmax)) << t.text << " " << places;
            for (const mw::PlacedText& l : p.labels)
                EXPECT_NEAR(float(l.y + l.height / 2), pixel(float(std::stoi(l.text))), 1.0f) << l.text;
            for (std::size_t i = 0; i < p.result.size(); ++i) {
                for (const mw::PlacedText& l : p.labels)
                    EXPECT_TRUE(apart(p.result[i], l)) << p.result[i].text << " / " << l.text << " at " << l.y;
                for (std::size_t j = i + 1; j < p.result.size(); ++j) EXPECT_TRUE(apart(p.result[i], p.result[j]));
                EXPECT_LE(p.result[i].y + p.result[i].height, H);
            }
        }
    }
    EXPECT_EQ(wrapped, 9);
}

}  // namespace
