// The settings editor's checks, value by value: what the form shows, what it saves, and what the
// program then uses when it reads the saved file. A value the program would read otherwise than
// written is refused; a number it keeps within bounds is saved with a word of what will be used.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "foundation/logfile.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "setup_programs/map_area_form.hpp"
#include "setup_programs/settings_form.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using setup::SettingsDoc;

namespace {

class EditorValues : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        init_units();
        init_local_settings();
        verdbg00.qdis_wrn = true;
        cwd_ = std::make_unique<rg_test::ScopedCwd>(dir_.path());
        set_log_file_name((dir_.path() / "test.log").string());
    }
    void TearDown() override {
        set_log_file_name("");
        cwd_.reset();
        reset_shared_state();
    }
    static std::string template_text() {
        return rg_test::read_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini");
    }
    // The program reading the text the editor saved, from its start-up values.
    void program_reads(const std::string& text) {
        reset_shared_state();
        init_units();
        init_local_settings();
        cmndta001.nauto_upd = 0;
        rg_test::write_file(dir_.path() / "saved.ini", text);
        rd_local_ini((dir_.path() / "saved.ini").string());
    }
    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
};

struct EditCase {
    const char* label;           // the field
    const char* typed;           // what the user types
    const char* refused;         // a part of the reason it is refused ("" when it is taken)
    const char* note;            // what the form says the program will do ("" for nothing)
    std::function<bool()> used;  // what the program uses after reading the saved file (taken values)
};

TEST_F(EditorValues, WhatIsShownWhatIsSavedWhatIsUsed) {
    const EditCase cases[] = {
        // Numbers the reader keeps within bounds: saved as typed, the value used is said.
        {"Time_step", "2030", "", "will be used as 600 s (above 600 s)", [] { return loca00.dt_chk == 600.0f; }},
        {"Safety_height", "5000m", "", "will be used as 1000 m (above 1000 m)",
         [] { return loca00.sfty_h == 1000.0f; }},
        {"Ground_clearance", "-50m", "", "will be used as 10 m (below 10 m)", [] { return loca00.sfty_g == 10.0f; }},
        {"Working_L/D", "0", "", "ignored (0 or below): the setting keeps its value",
         [] { return loca00.fcalc_igc == 20.0f; }},
        {"Number_of_threads", "100000", "", "will be used as 32 (above 32)", [] { return rguard00.num_threads == 32; }},
        // A wind direction is taken within the circle: -90 is a wind from the west.
        {"Wind_Dir", "-90", "", "will be used as 270 (a direction counts from 0 to 360)",
         [] {
             float s = 0, d = 0;
             get_wind(s, d);
             return std::fabs(d - 270.0f) < 1e-3f;
         }},
        {"Wind_Dir", "400", "", "will be used as 40",
         [] {
             float s = 0, d = 0;
             get_wind(s, d);
             return std::fabs(d - 40.0f) < 1e-3f;
         }},
        {"Wind_Dir", "270", "", "",
         [] {
             float s = 0, d = 0;
             get_wind(s, d);
             return std::fabs(d - 270.0f) < 1e-3f;
         }},
        {"Time_step", "30.5", "", "", [] { return loca00.dt_chk == 30.5f; }},
        {"Safety_height", "1000ft", "", "", [] { return std::fabs(loca00.sfty_h - 304.8f) < 1e-3f; }},
        // Text the reader would take otherwise than written: refused, the field marked.
        {"Time_step", "30,5", "\",5\" after the number is not read (the decimal point is written '.')", "", nullptr},
        {"Safety_height", "300 m junk", "\"junk\" after the number", "", nullptr},
        {"Units", "Klingon", "not Metric, Imperial or Australian", "", nullptr},
        {"Optimise", "2", "read as 0, no", "", nullptr},
        {"Show_paths", "True", "read as 0, no", "", nullptr},
        {"Task_line_color", "orange", "not a colour", "", nullptr},
        {"Task_line_color", "#F00", "not a colour", "", nullptr},
        {"Show Airspace", "3", "0 (hidden), 1 (shown) or 2 (active zones)", "", nullptr},
        {"Active Airspace Classes", "C", "ALL, or classes separated by commas", "", nullptr},
        {"Active Airspace Classes", "C,XYZ", "not read: XYZ", "", nullptr},
        {"LA_select", "1,1,1", "five values 1 or 0", "", nullptr},
        // Words and colours the reader knows.
        {"Units", "Imperial", "", "", [] { return units.nunit == 1; }},
        {"Task_line_color", "Magenta", "", "", [] { return rguard00.coltsk == 0xFF00FF; }},
        {"Optimise", "0", "", "", [] { return !rguard00.qopt_sort; }},
        {"Active Airspace Classes", "c,d", "", "",
         [] {
             for (int i = 0; i <= 13; ++i)
                 if (as0001.qseltyp(i) != (i == 2 || i == 3)) return false;
             return true;
         }},
        // An emptied number would leave the running program's value as it is: refused. A file name
        // may be emptied.
        {"Time_step", "", "a value is needed", "", nullptr},
        {"AirspaceFile", "", "", "", [] { return trimmed(as000c.aspfile).empty(); }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.label) + "=" + c.typed);
        reset_shared_state();
        init_units();
        init_local_settings();
        SettingsDoc doc;
        // A wind, so that its direction shows in the wind the program uses.
        doc.load_text(template_text() + "AirspaceFile=zones.txt\nWind_Speed=36\n");
        const int i = doc.find_label(c.label);
        ASSERT_GE(i, 0);
        doc.fields()[i].value = c.typed;
        const std::string why = doc.problem(doc.fields()[i], false);
        if (*c.refused) {
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
            EXPECT_FALSE(doc.invalid(false).empty()) << "the form marks the field";
            continue;
        }
        EXPECT_EQ(why, "");
        const std::string note = doc.note(doc.fields()[i], false);
        if (*c.note) {
            EXPECT_EQ(note.rfind(c.note, 0), 0u) << note;
        } else {
            EXPECT_EQ(note, "");
        }
        const std::string saved = doc.text();
        EXPECT_NE(saved.find("\n" + std::string(c.label) + "=" + c.typed + "\n"), std::string::npos)
            << "saved as typed";
        program_reads(saved);
        EXPECT_TRUE(c.used()) << "what the program uses";
    }
}

TEST_F(EditorValues, NotesAndRefusalsInFrench) {
    SettingsDoc doc;
    doc.load_text(template_text());
    auto& f = doc.fields()[doc.find("Time_step")];
    f.value = "2030";
    EXPECT_EQ(doc.note(f, true), "sera pris comme 600 s (au-dessus de 600 s)");
    f.value = "30,5";
    EXPECT_EQ(doc.problem(f, true), "« ,5 » après le nombre n'est pas lu (la virgule décimale s'écrit « . »)");
}

// Lines of the file that the program reads otherwise than written are told when the form opens; left
// as they are, they do not stop the saving of other changes. Typed again, they are refused.
TEST_F(EditorValues, FileValuesReadOtherwiseAreToldAtLoad) {
    SettingsDoc doc;
    doc.load_text("Units=Metric\nOptimise=2\nTime_step=30,5\nSafety_height=5000m\nActive Airspace Classes=CTR,\n");
    EXPECT_TRUE(doc.flagged_at_load().empty());
    EXPECT_EQ(doc.note(doc.fields()[doc.find("Optimise")], false),
              "will be used as 0 (read as 0, no (yes is 1 or Y, no is 0 or N))");
    EXPECT_EQ(doc.note(doc.fields()[doc.find("Time_step")], false).rfind("will be used as 30 (\",5\" after the number", 0), 0u);
    EXPECT_EQ(doc.note(doc.fields()[doc.find("Safety_height")], false), "will be used as 1000 m (above 1000 m)");
    EXPECT_EQ(doc.note(doc.fields()[doc.find("Active Airspace Classes")], false), "");
    auto& step = doc.fields()[doc.find("Time_step")];
    step.value = "31,5";
    EXPECT_NE(doc.problem(step, false), "");
    step.value = "30.5";
    EXPECT_EQ(doc.problem(step, false), "");
    EXPECT_TRUE(doc.invalid(false).empty());
}

// The CUP slots as the form lists them are the names it accepts.
TEST_F(EditorValues, CupSlotsAreAcceptedAsListed) {
    SettingsDoc doc;
    doc.load_text("CupFile=a.cup\nCupFile=b.cup\n");
    for (int slot = 1; slot <= setup::kMaxCup; ++slot) {
        const std::string label = "CupFile " + std::to_string(slot);
        const int i = doc.find_label(label);
        ASSERT_GE(i, 0) << label;
        EXPECT_EQ(doc.fields()[i].label(), label);
        EXPECT_EQ(doc.find_label("CupFile#" + std::to_string(slot)), i);
    }
    EXPECT_EQ(doc.find_label("CupFile"), doc.find_label("CupFile 1"));
    EXPECT_EQ(doc.fields()[doc.find_label("CupFile 2")].value, "b.cup");
    EXPECT_EQ(doc.find_label("CupFile 11"), -1);
    EXPECT_EQ(doc.find_label("CupFile x"), -1);
}

// The hint beside a field gives the range the program keeps the value in, from the reader's table.
TEST_F(EditorValues, HintsGiveTheReadersRange) {
    using setup::Form;
    EXPECT_EQ(setup::field_hint("Time_step", Form::real, "Metric", false), "number, 1..600 s");
    EXPECT_EQ(setup::field_hint("Ground_clearance", Form::altitude, "Metric", false), "m, ft (bare: m), 10..1000 m");
    EXPECT_EQ(setup::field_hint("Number_of_threads", Form::integer, "Metric", false), "whole number, 1..32");
    EXPECT_EQ(setup::field_hint("Paths_frequency", Form::integer, "Metric", true), "nombre entier, au moins 1");
    EXPECT_EQ(setup::field_hint("ENL_Threshold", Form::real, "Metric", false), "number, above 0");
    EXPECT_EQ(setup::field_hint("Show_paths", Form::logical, "Metric", false), "1 yes, 0 no");
    EXPECT_EQ(setup::field_hint("Units", Form::text, "Metric", false), "Metric, Imperial, Australian");
}

// ---- The map-area editor's numbers and areas -------------------------------------------------------

TEST(MapAreaValues, ADegreeFieldHoldsOneNumber) {
    struct Case {
        const char* typed;
        bool taken;
        double value;
        const char* why;
    };
    const Case cases[] = {
        {"45.5", true, 45.5, ""},
        {" -12.25 ", true, -12.25, ""},
        {"45", true, 45.0, ""},
        {"45,5", false, 0, "the decimal point is written '.': 45.5"},
        {"45 5", false, 0, "\"5\" after the number"},
        {"45N", false, 0, "\"N\" after the number"},
        {"", false, 0, "not a number"},
        {"abc", false, 0, "not a number"},
    };
    for (const Case& c : cases) {
        double x = -1;
        const std::string why = setup::read_degrees(c.typed, x, false);
        EXPECT_EQ(why.empty(), c.taken) << c.typed << ": " << why;
        if (c.taken) {
            EXPECT_DOUBLE_EQ(x, c.value) << c.typed;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.typed << ": " << why;
        }
    }
    setup::MapArea a;
    EXPECT_EQ(setup::read_four_limits("44.5, 46.8, 4.8, 7.4", a, false), "");
    EXPECT_DOUBLE_EQ(a.lon_max, 7.4);
    EXPECT_EQ(setup::read_four_limits("44.5 46.8 4.8 7.4", a, false), "");
    // Decimal commas make more than four numbers: refused, never cut.
    EXPECT_EQ(setup::read_four_limits("44,5 46,8 4,8 7,4", a, false),
              "Four numbers are expected (the decimal point is written '.': 45.5).");
    EXPECT_EQ(setup::read_four_limits("44.5 46.8 4.8", a, false), "Four numbers are expected.");
}

TEST(MapAreaValues, AreaTooLargeOrMissingTheFlight) {
    const setup::MapArea box{45.7, 45.9, 9.3, 9.6, "", false};
    const setup::MapArea proposed = setup::widened_area(box);
    EXPECT_EQ(setup::map_area_warning(proposed, box, false), "");
    EXPECT_EQ(setup::map_area_problem(proposed, false), "");
    struct Case {
        setup::MapArea area;
        const char* problem;  // refused
        const char* warning;  // saved after a warning
    };
    const Case cases[] = {
        {{0, 1, 0, 1, "", false}, "", "leaves out part of the flight"},        // misses the flight
        {{45.6, 46.0, 9.2, 9.7, "", false}, "", "leaves less than 30 km"},     // the flight, no margin
        {{-90, 90, -180, 180, "", false}, "more than the 4,050,000 km²", ""},  // the whole world
        {{30, 60, -10, 30, "", false}, "more than the 4,050,000 km²", ""},     // Europe at once
        {{44, 48, 7, 12, "", false}, "", ""},                                  // a large area holding it
    };
    for (const Case& c : cases) {
        const std::string p = setup::map_area_problem(c.area, false);
        EXPECT_EQ(p.empty(), !*c.problem) << p;
        if (*c.problem) { EXPECT_NE(p.find(c.problem), std::string::npos) << p; }
        const std::string w = setup::map_area_warning(c.area, box, false);
        if (*c.problem) continue;
        EXPECT_EQ(w.empty(), !*c.warning) << w;
        if (*c.warning) { EXPECT_NE(w.find(c.warning), std::string::npos) << w; }
    }
    // 10 degrees by 10 between 40 and 50 degrees north: 6371² x 0.17453 x (sin 50° - sin 40°).
    EXPECT_NEAR(setup::map_area_km2({40, 50, 0, 10, "", false}), 873185.0, 1000.0);
}

}  // namespace
