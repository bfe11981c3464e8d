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
    std::string typed;           // what the user types
    const char* refused;         // a part of the reason it is refused ("" when it is taken)
    const char* note;            // what the form says the program will do ("" for nothing)
    std::function<bool()> used;  // what the program uses after reading the saved file (taken values)
    const char* file = nullptr;  // the file edited (the template with a wind and an airspace file when none)
};

// A pilot's file whose bare numbers stand above its Units line: they are read in metres.
constexpr const char* kUnitsBelow = "# pilot's file\nSafety_height=300\nGround_clearance=150\nUnits=Imperial\n";
// A path longer than 256 characters (the reader takes lines of settings_line_max).
const std::string kLongPath = "/" + std::string(150, 'd') + "/" + std::string(150, 'e') + "/alps.trn";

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
        // A bare number is checked in the units in force at its own line: above "Units=Imperial" it
        // is in metres.
        {"Safety_height", "1200", "", "will be used as 1000 m (above 1000 m)", [] { return loca00.sfty_h == 1000.0f; },
         kUnitsBelow},
        {"Ground_clearance", "20", "", "", [] { return loca00.sfty_g == 20.0f; }, kUnitsBelow},
        // A transition speed not above the wind (36 km/h): glides into the wind would cost no height.
        {"Transition_Speed", "30", "", "Transition_Speed (30 km/h) is not above Wind_Speed (36 km/h)",
         [] { return std::fabs(loca00.vtrans - 30.0f / 3.6f) < 1e-4f; }},
        {"Transition_Speed", "37", "", "", [] { return std::fabs(loca00.vtrans - 37.0f / 3.6f) < 1e-4f; }},
        // A path of more than 256 characters is kept whole.
        {"TrnFile", kLongPath, "", "", [] { return trn00c.trnfile == kLongPath; }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.label) + "=" + c.typed);
        reset_shared_state();
        init_units();
        init_local_settings();
        SettingsDoc doc;
        // A wind, so that its direction shows in the wind the program uses.
        doc.load_text(c.file ? std::string(c.file) : template_text() + "AirspaceFile=zones.txt\nWind_Speed=36\n");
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
    EXPECT_EQ(setup::field_hint("Paths_frequency", Form::integer, "Metric", true), "nombre entier, 1..999");
    EXPECT_EQ(setup::field_hint("ENL_Threshold", Form::real, "Metric", false), "number, above 0");
    EXPECT_EQ(setup::field_hint("Show_paths", Form::logical, "Metric", false), "1 yes, 0 no");
    EXPECT_EQ(setup::field_hint("Units", Form::text, "Metric", false), "Metric, Imperial, Australian");
}

// Each field is hinted in the units in force at its own line.
TEST_F(EditorValues, HintsFollowTheUnitsAtTheFieldsLine) {
    SettingsDoc doc;
    doc.load_text(kUnitsBelow + std::string("Min_AGL_height=200\n"));
    const auto hint = [&doc](const char* key) {
        const auto& f = doc.fields()[doc.find(key)];
        return setup::field_hint(f.key, f.form, doc.units_for(f), false);
    };
    EXPECT_NE(hint("Safety_height").find("bare: m)"), std::string::npos) << hint("Safety_height");
    EXPECT_NE(hint("Min_AGL_height").find("bare: ft)"), std::string::npos) << hint("Min_AGL_height");
    // A key the file lacks goes at its end, under the last Units line.
    EXPECT_NE(hint("Finish_Min_Alt").find("bare: ft)"), std::string::npos) << hint("Finish_Min_Alt");
}

// Changing Units in the editor changes the meaning of no value: the bare numbers below the Units line
// are given the unit they were read in, and the pilot is told which.
TEST_F(EditorValues, ChangingUnitsKeepsTheMeaningOfBareNumbers) {
    SettingsDoc doc;
    doc.load_text("Safety_height=300\nUnits=Metric\nGround_clearance=150\nAirspace_Margin=30000\nWind_Speed=20\n"
                  "Transition_Speed=90 km/h\nTime_step=30\nMin_AGL_height=250\n");
    auto value = [&doc](const char* key) { return doc.fields()[doc.find(key)].value; };
    doc.fields()[doc.find("Min_AGL_height")].value = "900";  // put into the field as it is: left as it is
    const std::vector<std::string> told = doc.set_value(doc.find("Units"), "Imperial", false);
    EXPECT_EQ(value("Safety_height"), "300");           // above the Units line: unchanged
    EXPECT_EQ(value("Ground_clearance"), "150m");
    EXPECT_EQ(value("Airspace_Margin"), "30000 m");
    EXPECT_EQ(value("Wind_Speed"), "20 km/h");
    EXPECT_EQ(value("Transition_Speed"), "90 km/h");    // had its unit
    EXPECT_EQ(value("Time_step"), "30");                // no unit form
    EXPECT_EQ(value("Min_AGL_height"), "900");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "Ground_clearance=150 becomes 150m: a bare number is read in the units in force at its line, "
                       "which the new Units would change");
    // Only the units change what the program does on the map: no re-check for the units alone.
    doc.fields()[doc.find("Min_AGL_height")].value = "250";
    EXPECT_EQ(doc.exit_code(), setup::kChanged);
    program_reads(doc.text());
    EXPECT_EQ(units.nunit, 1);
    EXPECT_FLOAT_EQ(loca00.sfty_h, 300.0f);
    EXPECT_FLOAT_EQ(loca00.sfty_g, 150.0f);
    EXPECT_EQ(rguard00.maxtaskmargin, 30);
    EXPECT_TRUE(rguard00.qwind);
    float speed = 0, dir = 0;
    get_wind(speed, dir);
    EXPECT_NEAR(speed, 20.0f, 1e-3f);
    // Back to the units they were read in: bare again.
    EXPECT_EQ(doc.set_value(doc.find("Units"), "Metric", false).size(), 3u);
    EXPECT_EQ(value("Ground_clearance"), "150");
    EXPECT_FALSE(doc.changed());
}

// A bare number typed means the units in force at its line when it is typed; a later change of
// Units writes it with that unit, as it does for the numbers read from the file. A number typed after
// the change means the new units.
TEST_F(EditorValues, ANumberTypedKeepsItsUnitWhenUnitsChange) {
    SettingsDoc doc;
    doc.load_text("Safety_height=300\nUnits=Metric\nGround_clearance=150\nWind_Speed=20\n");
    auto value = [&doc](const char* key) { return doc.fields()[doc.find(key)].value; };
    doc.set_value(doc.find("Ground_clearance"), "200", false);   // in the file, below Units: metres
    doc.set_value(doc.find("Min_AGL_height"), "250", false);     // not in the file: added at its end, metres
    doc.set_value(doc.find("Safety_height"), "1000", false);     // above the Units line: metres whatever Units says
    doc.set_value(doc.find("Airspace_Margin"), "40 km", false);  // with its unit: nothing to do
    const std::vector<std::string> told = doc.set_value(doc.find("Units"), "Imperial", false);
    EXPECT_EQ(value("Ground_clearance"), "200m");
    EXPECT_EQ(value("Min_AGL_height"), "250m");
    EXPECT_EQ(value("Safety_height"), "1000");
    EXPECT_EQ(value("Wind_Speed"), "20 km/h");
    EXPECT_EQ(value("Airspace_Margin"), "40 km");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "Ground_clearance=200 becomes 200m: a bare number is read in the units in force at its line, "
                       "which the new Units would change");
    // Typed after the change: feet.
    doc.set_value(doc.find("Finish_Min_Alt"), "3000", false);
    program_reads(doc.text());
    EXPECT_EQ(units.nunit, 1);
    EXPECT_FLOAT_EQ(loca00.sfty_g, 200.0f);
    EXPECT_FLOAT_EQ(loca00.sfty_f, 250.0f);
    EXPECT_FLOAT_EQ(loca00.sfty_h, 1000.0f);
    EXPECT_NEAR(rd_fpl_4.finishminalt, 3000 * 0.3048f, 1e-3f);
    // Back to metres: the numbers typed in metres are bare again, the one typed in feet gets its unit.
    const std::vector<std::string> back = doc.set_value(doc.find("Units"), "Metric", false);
    EXPECT_EQ(value("Ground_clearance"), "200");
    EXPECT_EQ(value("Min_AGL_height"), "250");
    EXPECT_EQ(value("Finish_Min_Alt"), "3000ft");
    EXPECT_EQ(back.size(), 4u);
    program_reads(doc.text());
    EXPECT_NEAR(rd_fpl_4.finishminalt, 3000 * 0.3048f, 1e-3f);
    EXPECT_FLOAT_EQ(loca00.sfty_g, 200.0f);
}

// A key the file lacks shows the value the program uses, and writes nothing unless it is changed.
TEST_F(EditorValues, AbsentKeysShowTheProgramsValue) {
    SettingsDoc doc;
    doc.set_program_values(setup::program_value_texts());
    const std::string text = "Units=Metric\nTime_step=30\n";
    doc.load_text(text);
    auto field = [&doc](const char* key) -> setup::Field& { return doc.fields()[doc.find(key)]; };
    EXPECT_EQ(field("Optimise").value, "1");
    EXPECT_EQ(field("Safety_height").value, "300m");
    EXPECT_EQ(field("Ground_clearance").value, "150m");
    EXPECT_EQ(field("Paths_frequency").value, "2");
    EXPECT_EQ(field("Wind_Speed").value, "0 kph");
    EXPECT_FALSE(field("Safety_height").in_file());
    EXPECT_TRUE(field("Time_step").in_file());
    EXPECT_TRUE(doc.invalid(false).empty());
    EXPECT_FALSE(doc.changed());
    EXPECT_EQ(doc.text(), text);
    // Emptied, it is left out as it was; changed, it is written.
    field("Optimise").value = "";
    EXPECT_EQ(doc.problem(field("Optimise"), false), "");
    EXPECT_FALSE(doc.changed());
    field("Safety_height").value = "250m";
    EXPECT_EQ(doc.text(), text + "Safety_height=250m\n");
    program_reads(doc.text());
    EXPECT_FLOAT_EQ(loca00.sfty_h, 250.0f);
    EXPECT_TRUE(rguard00.qopt_sort);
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
