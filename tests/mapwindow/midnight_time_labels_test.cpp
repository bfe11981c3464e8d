// A flight across midnight UTC in the window: the time bar and the barogram run on through midnight,
// their labels and the cursor's time written as the logger wrote them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mw_test_env.hpp"

namespace {

class MidnightLabels : public mw_test::WindowTest {
protected:
    void SetUp() override {
        mw_test::WindowTest::SetUp();
        // A flight from 23:20:00 to 00:50:00 of the next day (times run on past 86400 s), one fix a minute.
        for (int i = 0; i <= 90; ++i)
            w.store.pptrj[std::size_t(i)] = {84000.0f + 60.0f * float(i), 100.0f * float(i), 0, 1000, 400, 300, -999};
        w.store.ntrj = 91;
        mw::getminmax(w, 0);
    }
};

TEST_F(MidnightLabels, TimeBarRunsOnThroughMidnight) {
    std::vector<std::string> t;
    std::vector<float> at;
    for (const auto& l : mw::baro_time_labels(w)) {
        t.push_back(l.text);
        at.push_back(l.t);
    }
    EXPECT_EQ(t, (std::vector<std::string>{"23:20:00", "23:30:00", "00:00:00", "00:30:00"}));
    // In time order: the lines after midnight stand after those before it.
    EXPECT_EQ(at, (std::vector<float>{84000.0f, 84600.0f, 86400.0f, 88200.0f}));
    EXPECT_EQ(w.view.ct1, "23:20:00");
    EXPECT_EQ(w.view.ct2, "00:50:00");
}

TEST_F(MidnightLabels, TimesOfTheNextDay) {
    struct Case {
        float t;
        const char* text;
    } const cases[] = {{86399.0f, "23:59:59"}, {86400.0f, "00:00:00"}, {86400.0f + 3723.0f, "01:02:03"},
                       {2 * 86400.0f + 61.0f, "00:01:01"}, {45296.0f, "12:34:56"}};
    for (const Case& c : cases) EXPECT_EQ(mw::s2hms(c.t), c.text) << c.t;
    // The glider state under the barogram cursor.
    w.input.TPla = 86400.0f + 125.0f;
    bool found = false;
    for (const auto& r : mw::baro_state_rows(w))
        if (r.caption == "UTC:") {
            found = true;
            EXPECT_EQ(r.value, "00:02:05");
        }
    EXPECT_TRUE(found);
}

}  // namespace
