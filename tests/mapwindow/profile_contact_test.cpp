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
