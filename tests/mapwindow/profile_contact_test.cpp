// The profile panel of a route that meets the ground: where it meets it and the height it lacks, no
// arrival height for it, and a panel whose texts and plot keep to their places (the plot below the
// title, every text inside the panel, labels along the whole distance axis).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"

namespace {

using mw::Rgba;

class ProfileContact : public mw_test::ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        w.profile.na_deg = -1;
        w.input.ndeg_sel = 0;
        w.input.ManDeg = 0;
        w.settings.SftyG = 200;
        w.settings.SftyH = 150;
    }
    void TearDown() override {
        w.input.ndeg_sel = 0;
        w.input.ManDeg = 0;
        w.profile.na_deg = -1;
        w.profile.np_deg = w.profile.np_gnd = 0;
        w.settings.SftyG = w.settings.SftyH = 0;
        w.settings.EPrf_Max = 0;
        w.settings.LangFR = 0;
        WindowTest::TearDown();
    }
    void route(std::initializer_list<std::array<float, 2>> pts) {
        ProfileTest::route(pts);
        w.profile.p2deg[std::size_t(w.profile.np_deg)] = {40000, 0};  // the fix's time after the points
    }
    void manual() {
        w.input.ManDeg = 1;
        w.input.ndeg_sel = 0;
        w.profile.na_deg = -1;
    }
    void escape(int kind) {
        w.input.ManDeg = 0;
        w.input.ndeg_sel = 1;
        w.profile.na_deg = 0;
        w.profile.ty_deg = kind;
        w.store.nb_apt = 1;
        w.store.apt_nam[0] = "Field North";
    }
    // A hand-built route from 1500 m straight through a ridge of 1800 m to a field at 450 m.
    void through_the_ridge() {
        ground({{0, 500}, {2000, 600}, {4000, 1800}, {6000, 600}, {10000, 450}});
        route({{0, 1500}, {10000, 1000}});
        manual();
    }
    // An escape route the check cut where it met the ridge, 8 km out; the terrain goes on to its
    // field 29 km away.
    void cut_at_the_ridge() {
        ground({{0, 600}, {4000, 700}, {8000, 1900}, {8500, 2050}, {12000, 600}, {29000, 450}});
        route({{0, 2500}, {8000, 1950}});
        escape(0);
    }
    mw::ProfileLayout layout() {
        mw::deg_minmax(w.profile, mw::profile_caps_now(w));
        mw::set_ortho(w);
        return mw::profile_layout(w, [this](int size, std::string_view t) {
            kit_.set_font_size(size);
            return kit_.text_box(w.layout.Font, t);
        });
    }
};

TEST_F(ProfileContact, WhereTheRouteMeetsTheGroundAndTheHeightItLacks) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        float d, z, lack;
    } cases[] = {
        // Into the ridge between 2 and 4 km, 700 m short of 200 m over its top.
        {"hand-built route through a ridge", [this] { through_the_ridge(); }, 2000 + 2000 * 800.0f / 1300, 0, 700},
        // Cut at its last point; continued at its own slope it passes the ridge's top 334 m short.
        {"escape route cut at the ridge", [this] { cut_at_the_ridge(); }, 8000, 1950,
         2250 - (1950 - 500 * 550.0f / 8000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        const auto g = mw::ground_contact(w, 200, 150);
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->d, c.d, 0.5);
        const float z = c.z != 0 ? c.z : 1500 - g->d / 20;
        EXPECT_NEAR(g->z, z, 0.5);
        EXPECT_NEAR(g->lack, c.lack, 0.5);
        // No arrival height at the field: the two safety marks alone.
        const auto marks = mw::safety_marks(w, 200, 150);
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(marks[0].text, "200 m AGL");
        EXPECT_EQ(marks[1].text, "150 m AGL");
    }
    cut_at_the_ridge();
    EXPECT_EQ(mw::ground_contact_text(w, *mw::ground_contact(w, 200, 150)), "335 m missing");
    w.settings.LangFR = 1;
    EXPECT_EQ(mw::ground_contact_text(w, *mw::ground_contact(w, 200, 150)), "il manque 335 m");
    w.settings.LangFR = 0;
    w.units.CUnitAlt = "ft";
    w.units.FCvAlt = 3.28084f;
    EXPECT_EQ(mw::ground_contact_text(w, mw::GroundContact{0, 0, 100}), "329 ft missing");
}

TEST_F(ProfileContact, RoutesAboveTheGroundKeepTheirArrivalHeight) {
    // Reachable, and a hand-built route under the clearance line that still arrives 100 m above the
    // field: no contact, the arrival height is true.
    ground({{0, 500}, {5000, 800}, {10000, 400}});
    route({{0, 1500}, {10000, 720}});
    escape(1);
    EXPECT_FALSE(mw::ground_contact(w, 200, 150));
    ASSERT_EQ(mw::safety_marks(w, 200, 150).size(), 3u);
    EXPECT_EQ(mw::safety_marks(w, 200, 150)[2].text, "320 m AGL");
    route({{0, 1150}, {10000, 500}});  // 25 m over the ground at 5 km
    manual();
    EXPECT_EQ(mw::profile_outcome(w), 0);
    EXPECT_FALSE(mw::ground_contact(w, 200, 150));
    EXPECT_EQ(mw::safety_marks(w, 200, 150).size(), 3u);
    // Arriving on the field's ground: it meets the ground there, 150 m short of the safety height.
    route({{0, 1300}, {10000, 400}});
    const auto g = mw::ground_contact(w, 200, 150);
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->d, 10000, 0.5);
    EXPECT_NEAR(g->lack, 150, 0.5);
}

TEST(ProfileAxis, DistanceLabelsAlongTheWholeAxis) {
    struct Case {
        float dmax;
        float fcv;
        const char* unit;
        std::vector<std::string> texts;
    } cases[] = {
        {8000, 1, "km", {"0", "2", "4", "6", "8 km"}},
        {29400, 1, "km", {"0", "5", "10", "15", "20", "25 km"}},
        {60000, 1, "km", {"0", "10", "20", "30", "40", "50", "60 km"}},
        {140000, 1, "km", {"0", "50", "100 km"}},
        {900, 1, "km", {"0.0", "0.2", "0.4", "0.6", "0.8 km"}},
        {29400, 0.5399568f, "NM", {"0", "5", "10", "15 NM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dmax);
        const auto labels = mw::distance_labels(c.dmax, c.fcv, c.unit);
        std::vector<std::string> t;
        for (const auto& l : labels) t.push_back(l.text);
        EXPECT_EQ(t, c.texts);
        ASSERT_GE(labels.size(), 3u);
        EXPECT_EQ(labels[0].d, 0);
        EXPECT_LE(labels.back().d, c.dmax + 0.5f);
        const float step = labels[1].d - labels[0].d;
        EXPECT_GT(labels.back().d + step, c.dmax) << "labels up to the end";
    }
    EXPECT_TRUE(mw::distance_labels(1000, 0, "km").empty());
}

TEST_F(ProfileContact, PanelKeepsItsTextsAndPlotInPlace) {
    open_window(1000, 800);
    // The blocked escape route under a capped top: the terrain reaches above the plot's top.
    cut_at_the_ridge();
    w.settings.EPrf_Max = 1;
    w.settings.EPrf_Height = 1800;
    for (int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        w.settings.LangFR = lang;
        const mw::ProfileLayout L = layout();
        ASSERT_GT(L.W, 0);
        ASSERT_FALSE(L.texts.empty());
        const mw::PanelText& title = L.texts.front();
        EXPECT_NE(title.text.find("Field North"), std::string::npos);
        EXPECT_LE(L.y1, title.y) << "the plot ends below the title";
        EXPECT_LT(L.y0, L.y1);
        EXPECT_LT(L.x0, L.x1);
        int distance_labels = 0;
        bool contact_text = false;
        for (std::size_t i = 0; i < L.texts.size(); ++i) {
            const mw::PanelText& t = L.texts[i];
            SCOPED_TRACE(t.text);
            EXPECT_GE(t.x, 0);
            EXPECT_GE(t.y, 0);
            EXPECT_LE(t.x + float(t.width), L.W);
            EXPECT_LE(t.y + float(t.height), L.H);
            if (i > 0) {
                const bool clear = t.y + float(t.height) <= title.y || t.x + float(t.width) <= title.x ||
                                   t.x >= title.x + float(title.width);
                EXPECT_TRUE(clear) << "a text over the title";
            }
            if (t.text.size() > 3 && t.text.compare(t.text.size() - 3, 3, " km") == 0) ++distance_labels;
            if (t.text.find(lang ? "il manque" : "missing") != std::string::npos) {
                contact_text = true;
                EXPECT_GE(t.x, L.x0);
                EXPECT_LE(t.x + float(t.width), L.x1);
                EXPECT_GE(t.y, L.y0);
                EXPECT_LE(t.y + float(t.height), L.y1);
            }
            EXPECT_EQ(t.text.find("1500 m AGL"), std::string::npos) << "no arrival height for a blocked route";
        }
        EXPECT_EQ(distance_labels, 1);  // the last label, with the unit
        EXPECT_TRUE(contact_text);
        ASSERT_TRUE(L.contact);
        EXPECT_GE(L.cross_x, L.x0);
        EXPECT_LE(L.cross_x, L.x1);
        EXPECT_GE(L.cross_y, L.y0);
        EXPECT_LE(L.cross_y, L.y1);
        for (float y : L.mark_y) {
            EXPECT_GE(y, L.y0);
            EXPECT_LE(y, L.y1);
        }
    }
}

// The plot holds the terrain's highest point (below the plot's top, not cut flat by it), and the
// text beside the ground contact hides none of what the plot draws: its box lies above the
// terrain, the clearance line and the route wherever it spans them.
TEST_F(ProfileContact, TerrainDrawnWholeAndTheContactTextClearOfIt) {
    open_window(1000, 800);
    struct Case {
        const char* name;
        std::function<void()> setup;
        int cap_mode;
        int cap_height;
    } cases[] = {
        {"route through a ridge higher than its start", [this] { through_the_ridge(); }, 0, 0},
        {"escape route cut at the ridge", [this] { cut_at_the_ridge(); }, 0, 0},
        {"the same under a top capped below the ridge", [this] { cut_at_the_ridge(); }, 1, 1800},
        // Low behind a ridge that rises 1400 m above the route's start.
        {"low route into a high ridge",
         [this] {
             ground({{0, 500}, {3000, 700}, {6000, 2900}, {9000, 700}, {23000, 450}});
             route({{0, 1500}, {3500, 1300}});
             escape(0);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.settings.EPrf_Max = c.cap_mode;
        w.settings.EPrf_Height = c.cap_height;
        c.setup();
        const mw::ProfileLayout L = layout();
        ASSERT_TRUE(L.contact);
        const mw::View& v = w.view;
        auto px = [&](float d) { return (d - v.xwDmin) / (v.xwDmax - v.xwDmin) * L.W; };
        auto py = [&](float z) { return (z - v.ywDmin) / (v.ywDmax - v.ywDmin) * L.H; };
        float top = 0;
        for (int i = 0; i < w.profile.np_gnd; ++i) top = std::max(top, w.profile.p2gnd[std::size_t(i)][1]);
        EXPECT_LE(py(top), L.y1 - 3) << "the terrain's top reaches the plot's top";
        // The contact text's box (as drawn: 2 pixels around the text, 1 above it).
        const auto text = std::find_if(L.texts.begin(), L.texts.end(),
                                       [](const mw::PanelText& t) { return t.boxed; });
        ASSERT_NE(text, L.texts.end());
        const float bx0 = text->x - 2, bx1 = text->x + float(text->width) + 2, by0 = text->y - 2;
        EXPECT_LE(text->y + float(text->height) + 1, L.y1);
        for (int i = 0; i < w.profile.np_gnd; ++i) {
            const auto& q = w.profile.p2gnd[std::size_t(i)];
            if (px(q[0]) >= bx0 && px(q[0]) <= bx1) {
                EXPECT_LT(py(q[1]), by0) << "terrain under the text at " << q[0];
            }
        }
        for (const auto& q : mw::clearance_line(w, w.settings.SftyG, w.settings.SftyH))
            if (px(q[0]) >= bx0 && px(q[0]) <= bx1) {
                EXPECT_LT(py(q[1]), by0) << "clearance line under the text at " << q[0];
            }
        // Nor does it cover the cross.
        EXPECT_TRUE(bx0 > L.cross_x + 6 || bx1 < L.cross_x - 6 || by0 > L.cross_y + 6);
    }
}

// The route's arrival height, close to the two safety heights, keeps its text beside its mark; the
// safety heights' texts make way, and no two texts overlap.
TEST_F(ProfileContact, ArrivalTextBesideItsMark) {
    open_window(1000, 800);
    struct Case {
        const char* name;
        float arrival;   // above the field's ground, m
    } cases[] = {{"between the two safety heights", 170}, {"just above both", 215}, {"just below both", 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A hand-built way over flat ground to a field at 450 m: marks at 650 and 600 m and the
        // arrival, in a plot 2000 m high (a text line is some 300 m there).
        ground({{0, 500}, {10000, 450}});
        route({{0, 1900}, {10000, 450 + c.arrival}});
        manual();
        const mw::ProfileLayout L = layout();
        ASSERT_EQ(L.marks.size(), 3u);
        std::vector<float> ys;
        const mw::PanelText* arrival = nullptr;
        for (const mw::PanelText& t : L.texts)
            if (t.text.find("AGL") != std::string::npos) {
                ys.push_back(t.y);
                if (t.text == L.marks[2].text) arrival = &t;
            }
        ASSERT_EQ(ys.size(), 3u);
        ASSERT_TRUE(arrival);
        // The text is set th/3 under its mark (its middle level with it); beside it within a third
        // of a line.
        const float th = float(arrival->height);
        EXPECT_NEAR(arrival->y, L.mark_y[2] - th / 3, th / 3) << "the arrival text is not beside its mark";
        std::sort(ys.begin(), ys.end());
        for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i] - ys[i - 1], th - 0.01f);
    }
}

TEST_F(ProfileContact, DrawWritesTheContactAndNoArrivalHeight) {
    open_window(1000, 800);
    through_the_ridge();
    mw::deg_minmax(w.profile, {});
    mw::set_ortho(w);
    ASSERT_TRUE(mw::profile_shown(w));
    mw::draw_deg(w);
    const auto t = texts();
    auto has = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    EXPECT_TRUE(has("700 m missing"));
    EXPECT_TRUE(has("10 km"));  // the distance axis: 0, 2, 4, 6, 8, 10 km
    EXPECT_TRUE(has("4"));
    // Before: "-450 m AGL", an arrival under the field's ground, at the end.
    for (const auto& s : t)
        EXPECT_TRUE(s.find("AGL") == std::string::npos || s == "200 m AGL" || s == "150 m AGL") << s;
}

}  // namespace
