// What the settings reader does with values it does not take as written: numbers kept within their
// bounds or not taken, a wind direction taken within 0..360, words and colours it does not know, text
// left after a number. Each such value gets one line-numbered warning in the log saying what was done;
// a right file gets none. And the read-back of the settings editor's file, where an emptied value
// takes its start-up value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/text.hpp"

#include "foundation/logfile.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "settings/write_local.hpp"
#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

class SettingsValues : public SettingsTest {
protected:
    // Reads `text` as t.ini with a fresh log; returns the log.
    std::string read_logged(const std::string& text) {
        const std::string log = (dir_.path() / ("values" + std::to_string(++nlog_) + ".log")).string();
        set_log_file_name(log);
        init_local_settings();
        init_units();
        cmndta001.nauto_upd = 0;
        last_ = read_settings(put("t.ini", text));
        return fs::exists(log) ? rg_test::read_file(log) : std::string();
    }
    int nlog_ = 0;
    SettingsRead last_;  // what the last reading found
};

// The classes 0..13 selected are exactly `on`.
bool only_classes(const std::set<int>& on) {
    for (int i = 0; i <= 13; ++i)
        if (as0001.qseltyp(i) != (on.count(i) == 1)) return false;
    return true;
}

struct ValueCase {
    const char* line;            // the settings line (line 2 of the file)
    std::function<bool()> used;  // the value the program then uses
    const char* warning;         // the end of the log line ("" for none)
};

TEST_F(SettingsValues, EachValueTakenOtherwiseIsToldOnceWithItsLine) {
    const ValueCase cases[] = {
        // Margins, glide ratio, time step, threads: kept within the reader's bounds, or not taken.
        {"Ground_clearance=-50m", [] { return loca00.sfty_g == 10.0f; }, "used as 10 m (below 10 m)"},
        {"Safety_height=5000m", [] { return loca00.sfty_h == 1000.0f; }, "used as 1000 m (above 1000 m)"},
        {"Min_AGL_height=1e9m", [] { return loca00.sfty_f == 1000.0f; }, "used as 1000 m (above 1000 m)"},
        {"Working_L/D=0", [] { return loca00.fcalc_igc == 20.0f; },
         "ignored (0 or below): the setting keeps its value"},
        {"Working_L/D=1e9", [] { return loca00.fcalc_igc == 100.0f; }, "used as 100 (above 100)"},
        {"Time_step=0", [] { return loca00.dt_chk == 1.0f; }, "used as 1 s (below 1 s)"},
        {"Time_step=2030", [] { return loca00.dt_chk == 600.0f; }, "used as 600 s (above 600 s)"},
        {"Number_of_threads=-4", [] { return rguard00.num_threads == 1; }, "used as 1 (below 1)"},
        {"Number_of_threads=100000", [] { return rguard00.num_threads == 32; }, "used as 32 (above 32)"},
        {"L/D_Sfty_Fact=500", [] { return loca00.fcoeff == 1.0f; }, "used as 100% (above 100%)"},
        {"Transition_Speed=300 kph", [] { return std::fabs(loca00.vtrans - 200.0f / 3.6f) < 1e-4f; },
         "used as 200 km/h (above 200 km/h)"},
        {"ENL_Threshold=-1", [] { return rdigc001.enl_thr == 500.0f; },
         "ignored (0 or below): the setting keeps its value"},
        {"Max_passes=-3", [] { return rguard00.max_pass == 1; }, "ignored (below 0): the setting keeps its value"},
        {"Airspace_Margin=10 km", [] { return rguard00.maxtaskmargin == 25; }, "used as 25 km (below 25 km)"},
        // Text the reader takes otherwise than written.
        {"Time_step=30,5", [] { return loca00.dt_chk == 30.0f; },
         "used as 30 (\",5\" after the number is not read (the decimal point is written '.'))"},
        {"Units=Klingon", [] { return units.nunit == 0; },
         "used as Metric (not Metric, Imperial or Australian: the units in force stay)"},
        {"Optimise=2", [] { return !rguard00.qopt_sort; }, "used as 0 (read as 0, no (yes is 1 or Y, no is 0 or N))"},
        {"Task_line_color=orange", [] { return rguard00.coltsk == 0x7F7F7F; },
         "used as #7F7F7F (not a colour (a name such as red, or #RRGGBB))"},
        {"Show Airspace=5", [] { return !as0003.qshowas_act; },
         "used as 1 (0 (hidden), 1 (shown) or 2 (active zones) is read)"},
        // Values taken as written: no warning.
        {"Time_step=30", [] { return loca00.dt_chk == 30.0f; }, ""},
        {"Safety_height=1000m", [] { return loca00.sfty_h == 1000.0f; }, ""},
        {"Show_paths=Y", [] { return rguard00.qshodeg; }, ""},
        {"Optimise=n", [] { return !rguard00.qopt_sort; }, ""},
        {"Task_line_color=Red", [] { return rguard00.coltsk == 0xFF0000; }, ""},
        {"Transition_Speed=90 KPH", [] { return std::fabs(loca00.vtrans - 25.0f) < 1e-4f; }, ""},
        {"Units=Imperial", [] { return units.nunit == 1; }, ""},
        // A list of airspace classes selects exactly the classes it names; one name without a comma
        // is no list and changes nothing.
        {"Active Airspace Classes=C,D", [] { return only_classes({2, 3}); }, ""},
        {"Active Airspace Classes=ctr,", [] { return only_classes({12}); }, ""},
        {"Active Airspace Classes=,", [] { return only_classes({}); }, ""},
        {"Active Airspace Classes=C,,D", [] { return only_classes({2, 3}); }, ""},
        {"Active Airspace Classes=,C, ,D,", [] { return only_classes({2, 3}); }, ""},
        {"Active Airspace Classes=C,,X,D", [] { return only_classes({2, 3}); },
         "used as (these names are not read) (not read: X (classes: A,B,C,D,E,F,G,P,Q,R,GSEC,GP,CTR,UNC))"},
        {"Active Airspace Classes=C", [] { return only_classes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}); },
         "used as (nothing changes) (ALL, or classes separated by commas (C, for C alone))"},
        // A misspelt key is no setting: told, and the setting keeps its value.
        {"Safty_height=250m", [] { return loca00.sfty_h == 300.0f; }, "unknown setting, line ignored"},
        {"Key Zom In=\"5\"", [] { return rguard00.keyzoomin == 53; }, "unknown setting, line ignored"},
        // A transition speed not above the wind (36 km/h above) is told: glides into the wind would be free.
        {"Transition_Speed=30 km/h", [] { return std::fabs(loca00.vtrans - 30.0f / 3.6f) < 1e-4f; },
         "Transition_Speed (30 km/h) is not above Wind_Speed (36 km/h): a glide into the wind would cost no height"},
        {"Transition_Speed=36 km/h", [] { return std::fabs(loca00.vtrans - 10.0f) < 1e-4f; },
         "Transition_Speed (36 km/h) is not above Wind_Speed (36 km/h): a glide into the wind would cost no height"},
        {"Transition_Speed=37 km/h", [] { return std::fabs(loca00.vtrans - 37.0f / 3.6f) < 1e-4f; }, ""},
        // A direction out of 0..360 is the same direction: taken within the circle, no warning.
        {"Wind_Dir=-90", [] { return std::fabs(loca00.wnd_x - 10.0f) < 1e-4f && std::fabs(loca00.wnd_y) < 1e-4f; }, ""},
        {"Wind_Dir=400",
         [] {
             float s = 0, d = 0;
             get_wind(s, d);
             return std::fabs(d - 40.0f) < 1e-3f;
         },
         ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A wind of 36 km/h, so that its direction shows in the wind vector.
        // A key of the moving-map mode after it: passed over without a word.
        const std::string log = read_logged(std::string("Wind_Speed=36\n") + c.line + "\nPort=55278\n");
        EXPECT_TRUE(c.used()) << "the value the program uses";
        const int warnings = rg_test::count_of(log, std::string(kLogBannerWarning));
        if (*c.warning) {
            EXPECT_EQ(warnings, 1) << log;
            EXPECT_NE(log.find("t.ini line 2: " + std::string(c.line) + ": " + c.warning), std::string::npos) << log;
        } else {
            EXPECT_EQ(warnings, 0) << log;
        }
        // Each value not taken as written comes back in the reading, with the log's own words; the
        // warning on a slow transition speed is of the pair of values, each used as written.
        const bool told = *c.warning && std::string(c.warning).rfind("Transition_Speed (", 0) != 0;
        ASSERT_EQ(last_.notes.size(), told ? 1u : 0u);
        if (told) {
            const SettingsNote& n = last_.notes[0];
            EXPECT_EQ(n.line, 2);
            EXPECT_EQ(n.file, work() / "t.ini");
            EXPECT_EQ(n.key + "=" + n.written, c.line);
            EXPECT_EQ(n.text, (work() / "t.ini").string() + " line 2: " + c.line + ": " + c.warning);
            EXPECT_EQ(n.kind, std::string(c.warning) == "unknown setting, line ignored" ? SettingsNoteKind::unknown_key
                              : std::string(c.warning).rfind("ignored", 0) == 0   ? SettingsNoteKind::ignored
                                                                                   : SettingsNoteKind::taken_otherwise);
        }
    }
}

// The wind and the transition speed may stand on lines far apart: the warning names the later one.
TEST_F(SettingsValues, SlowTransitionIsToldAtTheLaterOfItsLines) {
    std::string log = read_logged("Transition_Speed=30\nTime_step=20\nWind_Speed=40\n");
    EXPECT_NE(log.find("t.ini line 3: Wind_Speed=40: Transition_Speed (30 km/h) is not above Wind_Speed (40 km/h)"),
              std::string::npos)
        << log;
    // The start-up transition speed (90 km/h) under a strong wind of the file.
    log = read_logged("Wind_Speed=100\n");
    EXPECT_NE(log.find("t.ini line 1: Wind_Speed=100: Transition_Speed (90 km/h) is not above Wind_Speed (100 km/h)"),
              std::string::npos)
        << log;
    // Without a wind in the file the wind is calm.
    EXPECT_EQ(read_logged("Transition_Speed=20\n").find(std::string(kLogBannerWarning)), std::string::npos);
}

// Bare numbers above the file's first Units line are read in metric units whatever units an earlier
// reading left (the settings editor's file read back, "Load setup"), as at the next start; a file
// without a Units line leaves the units as they were.
TEST_F(SettingsValues, BareNumbersAboveTheUnitsLineAreMetricAtEveryReading) {
    read_logged("Units=Imperial\n");
    ASSERT_EQ(units.nunit, 1);
    rd_local_ini(put("t.ini", "Safety_height=300\nUnits=Imperial\nGround_clearance=500\n"));
    EXPECT_FLOAT_EQ(loca00.sfty_h, 300.0f);
    EXPECT_NEAR(loca00.sfty_g, 152.4f, 1e-3f);
    EXPECT_EQ(units.nunit, 1);
    rd_local_ini(put("t.ini", "Safety_height=250\n"));
    EXPECT_FLOAT_EQ(loca00.sfty_h, 250.0f);
    EXPECT_EQ(units.nunit, 1);
}

TEST_F(SettingsValues, WarningsAreFrenchWithFrenchMessages) {
    cmndta001.qfr = true;
    const std::string log = read_logged("Time_step=2030\nWorking_L/D=0\n");
    EXPECT_NE(log.find("t.ini ligne 1 : Time_step=2030 : prise comme 600 s (au-dessus de 600 s)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("t.ini ligne 2 : Working_L/D=0 : ignorée (0 ou moins) : le réglage garde sa valeur"),
              std::string::npos)
        << log;
}

TEST_F(SettingsValues, ARightFileGivesNoWarningAndTheSameValues) {
    // The template, and the file the writer makes from it, are read without a word.
    const std::string templ = rg_test::read_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini");
    EXPECT_EQ(read_logged(templ).find(std::string(kLogBannerWarning)), std::string::npos) << read_logged(templ);
    EXPECT_FLOAT_EQ(loca00.dt_chk, 20.0f);
    EXPECT_FLOAT_EQ(loca00.sfty_g, 150.0f);
    EXPECT_FLOAT_EQ(loca00.vtrans, 25.0f);
    EXPECT_EQ(rguard00.coltsk, 0x324BFF);
    // What the writer makes of those settings reads back without a word either.
    ASSERT_FALSE(wr_local_ini((work() / "written.ini").string()));
    const std::string written = rg_test::read_file(work() / "written.ini");
    EXPECT_EQ(read_logged(written).find(std::string(kLogBannerWarning)), std::string::npos) << read_logged(written);
}

// Several values on several lines: one log line each, not a box.
TEST_F(SettingsValues, OneLinePerValueAndNoBox) {
    const std::string log =
        read_logged("Time_step=0\nGround_clearance=-50m\nNumber_of_threads=100000\nWind_Speed=NaN\n");
    EXPECT_NE(log.find("t.ini line 1: Time_step=0: used as 1 s"), std::string::npos) << log;
    EXPECT_NE(log.find("t.ini line 2: Ground_clearance=-50m: used as 10 m"), std::string::npos) << log;
    EXPECT_NE(log.find("t.ini line 3: Number_of_threads=100000: used as 32"), std::string::npos) << log;
    EXPECT_NE(log.find("t.ini line 4: value cannot be read, line ignored: Wind_Speed=NaN"), std::string::npos) << log;
    EXPECT_EQ(rg_test::count_of(log, std::string(kLogBannerWarning)), 4) << log;
    EXPECT_TRUE(boxes_.requests.empty());
}

// The values a pilot finds checked otherwise than he wrote them come back in the reading, each with
// its file, line, key, what was written, what is used and why, and as the run's shortfalls.
TEST_F(SettingsValues, ValuesNotTakenAsWrittenAreTheReadingsShortfalls) {
    struct Case {
        const char* line;
        SettingsNoteKind kind;
        const char* used;           // what the note says is used ("" the setting keeps its value)
        std::function<bool()> now;  // the value in use
    };
    const Case cases[] = {
        {"Safety_height=30,5", SettingsNoteKind::taken_otherwise, "30 m", [] { return loca00.sfty_h == 30.0f; }},
        {"Check Airspace=2", SettingsNoteKind::taken_otherwise, "0", [] { return !as0003.qcheckas; }},
        {"Safety_height=abc", SettingsNoteKind::unreadable, "", [] { return loca00.sfty_h == 300.0f; }},
        {"Safety_height=-100", SettingsNoteKind::taken_otherwise, "0 m", [] { return loca00.sfty_h == 0.0f; }},
        {"Safty_height=250m", SettingsNoteKind::unknown_key, "", [] { return loca00.sfty_h == 300.0f; }},
        {"ENL_Threshold=0", SettingsNoteKind::ignored, "", [] { return rdigc001.enl_thr == 500.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string log = read_logged(std::string("AirspaceFile=/x/air.txt\n") + c.line + "\nTime_step=25\n");
        EXPECT_TRUE(c.now());
        EXPECT_FLOAT_EQ(loca00.dt_chk, 25.0f);  // the lines after it are read
        ASSERT_EQ(last_.notes.size(), 1u) << log;
        const SettingsNote& n = last_.notes[0];
        const std::string line(c.line);
        EXPECT_EQ(n.kind, c.kind);
        EXPECT_EQ(n.line, 2);
        EXPECT_EQ(n.key, line.substr(0, line.find('=')));
        EXPECT_EQ(n.written, line.substr(line.find('=') + 1));
        EXPECT_EQ(n.used, c.used);
        EXPECT_FALSE(n.why.empty());
        EXPECT_NE(log.find(n.text), std::string::npos) << log;
        const std::vector<Shortfall> s = last_.shortfalls();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].file, (work() / "t.ini").string());
        EXPECT_EQ(s[0].what.rfind("line 2: ", 0), 0u) << s[0].what;
        EXPECT_EQ(s[0].file + " " + s[0].what, n.text);
    }
    // A right file has none.
    read_logged("Safety_height=30.5\nCheck Airspace=0\nSafety_height=1000m\nActive Airspace Classes=C,D\n");
    EXPECT_TRUE(last_.notes.empty());
}

// A line longer than the reader takes is not read cut: it is told with its number, and the setting
// keeps its value; a comment that long is nothing to tell.
TEST_F(SettingsValues, ALineLongerThanTheLimitIsToldWithItsNumber) {
    const std::string path(settings_line_max, 'p');
    const std::string log = read_logged("# " + std::string(settings_line_max, '-') + "\nTime_step=30\nLK8000_Map_Path=/" +
                                        path + "\nSafety_height=400\n");
    EXPECT_EQ(rguard01.lk8000_map_path, "");
    EXPECT_FLOAT_EQ(loca00.sfty_h, 400.0f);
    ASSERT_EQ(last_.notes.size(), 1u) << log;
    const SettingsNote& n = last_.notes[0];
    EXPECT_EQ(n.kind, SettingsNoteKind::too_long);
    EXPECT_EQ(n.line, 3);
    EXPECT_EQ(n.key, "LK8000_Map_Path");
    EXPECT_NE(n.text.find("t.ini line 3: line longer than 4096 characters (4113), not read: LK8000_Map_Path=/ppp"),
              std::string::npos)
        << n.text;
    EXPECT_NE(log.find(n.text), std::string::npos) << log;
    // A line of the limit exactly is read.
    read_logged("LK8000_Map_Path=" + std::string(settings_line_max - 16, 'q') + "\n");
    EXPECT_EQ(rguard01.lk8000_map_path.size(), settings_line_max - 16);
    EXPECT_TRUE(last_.notes.empty());
}

// The run says each note on standard error, once however often the file is read again.
TEST_F(SettingsValues, NotesAreSaidOnStandardErrorOncePerRun) {
    read_logged("Safety_height=30,5\nSafty_height=250m\n");
    SettingsInUse in_use;
    ::testing::internal::CaptureStderr();
    in_use.tell(last_);
    in_use.tell(last_);
    read_logged("Safety_height=30,5\nSafty_height=250m\nCheck Airspace=2\n");
    in_use.tell(last_);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string t = (work() / "t.ini").string();
    EXPECT_EQ(err, "rangeguard: " + t + " line 1: Safety_height=30,5: used as 30 m (\",5\" after the number is not read "
                   "(the decimal point is written '.'))\n" +
                   "rangeguard: " + t + " line 2: Safty_height=250m: unknown setting, line ignored\n" +
                   "rangeguard: " + t + " line 3: Check Airspace=2: used as 0 (read as 0, no (yes is 1 or Y, no is 0 or N))\n");
}

// ---- Every bound at its edges ---------------------------------------------------------------------------

// The bounds each bounded key is documented with (the key table of the settings file), written out
// here rather than taken from the reader's table, so that a bound that moves there fails a row here.
struct DocumentedBound {
    const char* key;
    std::optional<float> lo, hi;  // clamped to lo..hi (either may be absent)
    std::optional<float> ignored;  // a value below it is not taken ...
    bool ignored_at = false;       // ... nor a value equal to it
    const char* unit;              // the unit of the bounds in the reader's messages ("" none)
    const char* written;           // what follows the number on the line (its unit word)
    std::function<float()> value;  // the value in use, in the unit of the bounds
    std::function<float(float)> stored = {};  // what a value taken becomes (none: itself)
    const char* before = "";       // lines before the key's line
};

float kmh(float ms) { return ms * 3.6f; }

std::vector<DocumentedBound> documented_bounds() {
    return {
        {"Time_step", 1.0f, 600.0f, {}, false, "s", "", [] { return loca00.dt_chk; }},
        {"Paths_frequency", 1.0f, 999.0f, {}, false, "", "", [] { return float(loca00.ngra); }},
        {"Ground_clearance", 10.0f, 1000.0f, {}, false, "m", " m", [] { return loca00.sfty_g; }},
        {"Safety_height", 0.0f, 1000.0f, {}, false, "m", " m", [] { return loca00.sfty_h; }},
        {"Min_AGL_height", 0.0f, 1000.0f, {}, false, "m", " m", [] { return loca00.sfty_f; }},
        {"Finish_Min_Alt", 0.0f, 10000.0f, {}, false, "m", " m", [] { return rd_fpl_4.finishminalt; }},
        {"Working_L/D", 2.0f, 100.0f, 0.0f, true, "", "", [] { return loca00.fcalc_igc; }},
        {"L/D_Sfty_Fact", 10.0f, 100.0f, {}, false, "%", "", [] { return loca00.fcoeff * 100.0f; }},
        {"Transition_Speed", 0.0f, 200.0f, {}, false, "km/h", " km/h", [] { return kmh(loca00.vtrans); }},
        {"Wind_Speed", 0.0f, 200.0f, {}, false, "km/h", " km/h",
         [] {
             float s = 0, d = 0;
             get_wind(s, d);
             return s;
         }},
        {"ENL_Threshold", {}, {}, 0.0f, true, "", "", [] { return rdigc001.enl_thr; }},
        {"TP_separation", {}, {}, 0.0f, true, "m", "", [] { return rd_fpl_4.tp_septhr; }},
        // Half the side in 90 m cells plus one, raised to a multiple of 4; the grid has twice that
        // plus one cells a side.
        {"Max_Reachable_Area_Size", {}, {}, 0.0f, true, "m", " m", [] { return float(rguard00.nrcdim0); },
         [](float d) {
             int n = int(std::floor(d * 0.5f / 90.0f)) + 1;
             n += (4 - n % 4) % 4;
             return float(2 * n + 1);
         }},
        {"Grid_size", {}, 3.0f, 0.0f, false, "", "", [] { return float(rguard00.k_gri); }},
        // Never below Grid_size: read after a Grid_size of 0.
        {"Max_Grid_size", {}, 3.0f, 0.0f, false, "", "", [] { return float(rguard00.k_mxgri); }, {}, "Grid_size=0\n"},
        {"Max_passes", 1.0f, {}, 0.0f, false, "", "", [] { return float(rguard00.max_pass); }},
        {"Interpolation_threshold", 0.0f, 1000.0f, {}, false, "m", " m", [] { return rguard00.int_thr; }},
        {"Number_of_threads", 1.0f, 32.0f, {}, false, "", "", [] { return float(rguard00.num_threads); }},
        {"Display_Reachable", {}, {}, 1.0f, false, "", "", [] { return float(rguard00.ndisreach); }},
        {"Display_map", 1.0f, 3.0f, {}, false, "", "", [] { return float(rguard00.displaymap); }},
        {"Max_Arrival_Height_Shown", 0.0f, {}, {}, false, "m", " m", [] { return loca00.arralt; }},
        {"Default_Map", 0.0f, 3.0f, {}, false, "", "", [] { return float(rguard00.nrelsha); }},
        {"Airspace_mem_size", 64.0f, 32767.0f, {}, false, "MB", "", [] { return float(as0003.as_maxmeg); }},
        {"Airspace_proximity_factor", 1.0f, 5.0f, {}, false, "", "", [] { return as0002.as_near_fact; }},
        {"Airspace_Margin", 25.0f, {}, {}, false, "km", " km", [] { return float(rguard00.maxtaskmargin); }},
    };
}

// A whole number of the bounds as the reader's messages write it: "600 s", "10%", "3".
std::string bound_text(float x, const std::string& unit) {
    const std::string n = std::to_string(std::lround(x));
    return unit.empty() ? n : unit == "%" ? n + unit : n + " " + unit;
}

// One row: a value on one side of a bound, or on it, and what the reader must make of it.
struct BoundRow {
    std::string line;     // "Safety_height=-1 m"
    float written = 0;
    bool taken = true;    // false: the setting keeps its value
    float used = 0;       // when taken, in the unit of the bounds
    std::string warning;  // the end of the log line ("" for none)
};

// Each bound of `b`, the whole numbers on it and one either side of it.
std::vector<BoundRow> rows_at_the_bounds(const DocumentedBound& b) {
    std::set<float> values;
    for (const std::optional<float>& edge : {b.lo, b.hi, b.ignored})
        if (edge)
            for (float d : {-1.0f, 0.0f, 1.0f}) values.insert(*edge + d);
    std::vector<BoundRow> rows;
    for (float x : values) {
        BoundRow r;
        r.written = x;
        r.line = std::string(b.key) + "=" + std::to_string(std::lround(x)) + b.written;
        if (b.ignored && (x < *b.ignored || (b.ignored_at && x == *b.ignored))) {
            r.taken = false;
            r.warning = b.ignored_at ? "ignored (" + bound_text(*b.ignored, b.unit) + " or below)"
                                     : "ignored (below " + bound_text(*b.ignored, b.unit) + ")";
            r.warning += ": the setting keeps its value";
        } else if (b.lo && x < *b.lo) {
            r.used = *b.lo;
            r.warning = "used as " + bound_text(*b.lo, b.unit) + " (below " + bound_text(*b.lo, b.unit) + ")";
        } else if (b.hi && x > *b.hi) {
            r.used = *b.hi;
            r.warning = "used as " + bound_text(*b.hi, b.unit) + " (above " + bound_text(*b.hi, b.unit) + ")";
        } else {
            r.used = x;
        }
        if (r.taken && b.stored) r.used = b.stored(r.used);
        rows.push_back(r);
    }
    return rows;
}

bool same_value(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); }

// Every bound of every bounded key holds where it is documented: a value on the bound is taken as
// written without a word, one just inside it too, one just outside it is brought to the bound (or not
// taken) and told once with its line.
TEST_F(SettingsValues, EveryBoundHoldsAtItsEdges) {
    const std::vector<DocumentedBound> bounds = documented_bounds();
    // Every key the reader bounds has its documented bounds here.
    for (const SettingsBound& sb : settings_bounds()) {
        bool listed = false;
        for (const DocumentedBound& b : bounds) listed = listed || sb.key == b.key;
        EXPECT_TRUE(listed) << sb.key << " is bounded by the reader but has no rows here";
    }
    int rows = 0;
    for (const DocumentedBound& b : bounds) {
        read_logged(b.before);
        const float start = b.value();
        const int line_no = 1 + int(std::count(b.before, b.before + std::strlen(b.before), '\n'));
        for (const BoundRow& r : rows_at_the_bounds(b)) {
            SCOPED_TRACE(r.line);
            ++rows;
            const std::string log = read_logged(std::string(b.before) + r.line + "\n");
            const float used = r.taken ? r.used : start;
            EXPECT_TRUE(same_value(b.value(), used)) << "in use: " << b.value() << ", expected " << used;
            const std::string head = "t.ini line " + std::to_string(line_no) + ": " + r.line + ": ";
            if (!r.warning.empty()) {
                EXPECT_EQ(rg_test::count_of(log, head + "used as") + rg_test::count_of(log, head + "ignored"), 1) << log;
                EXPECT_NE(log.find(head + r.warning), std::string::npos) << log;
            } else {
                // Nothing said of the value (a wind above the transition speed may be told on its line).
                EXPECT_EQ(log.find(head + "used as"), std::string::npos) << log;
                EXPECT_EQ(log.find(head + "ignored"), std::string::npos) << log;
            }
        }
    }
    EXPECT_GT(rows, 100);
}

TEST(SettingsBounds, OneTableForTheReaderAndTheEditor) {
    const auto keys = settings_read_keys();
    const std::set<std::string_view> known(keys.begin(), keys.end());
    for (const SettingsBound& b : settings_bounds()) {
        EXPECT_TRUE(known.count(b.key)) << b.key;
        EXPECT_EQ(settings_bound(b.key), &b);
        EXPECT_LE(b.lo, b.hi) << b.key;
    }
    EXPECT_EQ(settings_bound("Show_paths"), nullptr);
    // What the editor is told comes from the reader's own reading of the value.
    const SettingsValueCheck c = check_settings_line("Time_step", "2030");
    EXPECT_EQ(c.use, ValueUse::clamped);
    EXPECT_EQ(settings_value_note(c), "will be used as 600 s (above 600 s)");
    EXPECT_EQ(settings_value_note(check_settings_line("Wind_Dir", "-90")),
              "will be used as 270 (a direction counts from 0 to 360)");
    EXPECT_EQ(check_settings_line("Time_step", "abc").status, 1);
}

TEST(TextAfterNumber, SingleNumberValues) {
    struct Case {
        const char* value;
        std::vector<std::string_view> units;
        const char* rest;
    };
    const Case cases[] = {
        {"30", {}, ""},
        {" 30.5 ", {}, ""},
        {"-90", {}, ""},
        {"1e3", {}, ""},
        {".5", {}, ""},
        {"30,5", {}, ",5"},
        {"30 5", {}, "5"},
        {"30/5", {}, "/5"},
        {"45 s", {}, "s"},
        {"abc", {}, "abc"},
        {"300m", {"m", "ft"}, ""},
        {"300 FT", {"m", "ft"}, ""},
        {"300 m junk", {"m", "ft"}, "junk"},
        {"1,5km", {"km", "m"}, ",5km"},
        {"90 km/h", {"km/h", "kt"}, ""},
        {"300 m/s", {"m", "ft"}, "m/s"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_after_number(c.value, c.units), c.rest) << c.value;
}

// ---- The settings editor's file read back -------------------------------------------------------------

class ExchangeReadBack : public SettingsTest {};

TEST_F(ExchangeReadBack, AnEmptiedValueIsEmptyInTheRunningProgram) {
    put("a.cup", "x");
    put("b.cup", "x");
    put("zones.txt", "x");
    const std::string before =
        "CupFile=a.cup\nCupFile=b.cup\nAirspaceFile=zones.txt\nCheck Airspace=1\nTime_step=30\nLK8000_Map_Path=/maps\n";
    rd_local_ini(put("settings.ini", before));
    ASSERT_EQ(loca00.nbcup, 2);
    ASSERT_TRUE(as0003.qcheckas);
    // The editor empties the second CUP file, the airspace file and the LK8000 folder, and changes
    // the time step.
    const std::string after =
        "CupFile=a.cup\nCupFile=\nAirspaceFile=\nCheck Airspace=1\nTime_step=35\nLK8000_Map_Path=\n";
    const std::vector<std::string> reset = settings_keys_to_reset(before, after);
    EXPECT_EQ(reset, (std::vector<std::string>{"CupFile", "LK8000_Map_Path", "AirspaceFile"}));
    const SettingsRead back = rd_setup_exchange(put("Rangeguard_TMP_X.ini", after), reset);
    EXPECT_EQ(loca00.nbcup, 1);
    EXPECT_EQ(rguard01.cupfile(1), "a.cup");
    EXPECT_EQ(trimmed(as000c.aspfile), "");
    EXPECT_FALSE(as0003.qcheckas);  // no airspace file: not checked
    EXPECT_EQ(rguard01.lk8000_map_path, "");
    EXPECT_FLOAT_EQ(loca00.dt_chk, 35.0f);
    // What the read-back found: the exchange copy and its wind (the owner of the settings in use keeps
    // the file they came from).
    EXPECT_EQ(back.file, (work() / "Rangeguard_TMP_X.ini").string());
    EXPECT_EQ(back.result, 1);
    EXPECT_FALSE(back.wind.qwind);
    // Read back the plain way, the emptied values would have stayed.
    rd_local_ini(put("settings.ini", before));
    rd_local_ini(put("Rangeguard_TMP_Y.ini", after));
    EXPECT_EQ(loca00.nbcup, 2);
    EXPECT_EQ(trimmed(as000c.aspfile), "zones.txt");
}

TEST_F(ExchangeReadBack, WhatIsReset) {
    struct Case {
        const char* before;
        const char* after;
        std::vector<std::string> reset;
    };
    const Case cases[] = {
        {"Time_step=30\n", "Time_step=\n", {}},  // not a key that may be emptied
        {"CupFile=a.cup\nCupFile=b.cup\n", "CupFile=b.cup\nCupFile=a.cup\n", {"CupFile"}},  // the list changed
        {"CupFile=a.cup\n", "CupFile=a.cup\n", {}},
        {"CupFile=a.cup\n", "CupFile=c.cup\n", {"CupFile"}},  // replaced: a.cup is gone
        {"TrnFile=/t.trn\nMapFile=/t.bmp\n", "TrnFile=\nMapFile=/t.bmp\n", {"TrnFile"}},
        {"Window Size=800x600\n", "Window Size=\n", {"Window Size"}},
        {"Active Airspace Classes=C,D\n", "Active Airspace Classes=\n", {"Active Airspace Classes"}},
        {"AirspaceFile=\n", "AirspaceFile=\n", {}},  // empty before: nothing to reset
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings_keys_to_reset(c.before, c.after), c.reset) << c.before << "->" << c.after;
}

}  // namespace

namespace {

// What the program holds for every key the writer writes (CupFile: each entry), as it writes it.
std::vector<std::string> held_values() {
    std::vector<std::string> v;
    for (std::string_view key : settings_written_keys()) {
        std::string value;
        if (key == "CupFile") {
            for (int i = 1; i <= loca00.nbcup; ++i) v.push_back("CupFile=" + rguard01.cupfile(i));
            continue;
        }
        if (written_value(key, false, value)) v.push_back(std::string(key) + "=" + value);
    }
    return v;
}

// The entries of `a` that `b` lacks ("" when none), for a readable failure.
std::string differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::string d;
    for (const std::string& x : a)
        if (std::find(b.begin(), b.end(), x) == b.end()) d += x + "; ";
    for (const std::string& x : b)
        if (std::find(a.begin(), a.end(), x) == a.end()) d += "now " + x + "; ";
    return d;
}

// The leading number of a value, and whether there is one.
bool leading_number(const std::string& text, double& x) {
    char* end = nullptr;
    x = std::strtod(text.c_str(), &end);
    return end != text.c_str();
}

}  // namespace

// The meaning of a settings file does not depend on the order of its lines: the same lines in twenty
// orders leave the program the same values (a unit word on every number, so that the place of the
// Units line does not matter); and whatever the order a file was read in, what the writer saves from
// it reads back the same (bare numbers too, read in the units in force at their lines).
TEST_F(SettingsValues, TheOrderOfTheLinesDoesNotChangeWhatTheyMean) {
    const std::vector<std::string> worded = {
        "Units=Imperial", "Grid_size=0", "Max_Grid_size=1", "Time_step=15", "Paths_frequency=3",
        "Safety_height=250m", "Ground_clearance=120m", "Min_AGL_height=180m", "Working_L/D=25",
        "L/D_Sfty_Fact=70", "Transition_Speed=95 km/h", "Wind_Speed=20 km/h", "Wind_Dir=270",
        "Max_Reachable_Area_Size=150 km", "Max_passes=3", "Interpolation_threshold=150m", "Number_of_threads=4",
        "Display_map=2", "Task_line_color=Red", "Check Airspace=1", "Show Airspace=2",
        "Active Airspace Classes=C,D,", "Airspace_mem_size=128", "Airspace_Margin=40 km", "Optimise=0",
        "CupFile=/x/a.cup", "TrnFile=/x/t.trn", "Window Size=800x600", "Key Zoom In=\"7\"", "ENL_Threshold=600",
        "Condor user folder=AUTO",
    };
    std::mt19937 shuffle(20260611);
    auto read_in_order = [&](std::vector<std::string> lines, bool bare) {
        std::shuffle(lines.begin(), lines.end(), shuffle);
        std::string text;
        for (std::string l : lines) {
            if (bare && l.size() > 1 && l.compare(l.size() - 1, 1, "m") == 0 && l.find("=") != std::string::npos &&
                std::isdigit(static_cast<unsigned char>(l[l.size() - 2])))
                l.pop_back();  // "250m" -> "250": read in the units in force at its line
            text += l + "\n";
        }
        read_logged(text);
        return text;
    };
    read_in_order(worded, false);
    const std::vector<std::string> first = held_values();
    // The pair that once depended on its order: the coarsest step 2 (Max_Grid_size 1), the finest 1.
    EXPECT_EQ(rguard00.max_gri, 2);
    EXPECT_EQ(rguard00.min_gri, 1);
    for (int order = 0; order < 20; ++order) {
        const std::string text = read_in_order(worded, false);
        SCOPED_TRACE(text);
        EXPECT_EQ(differences(first, held_values()), "");
        EXPECT_EQ(rguard00.max_gri, 2);
    }
    // Whatever the order read, the saved file reads back the same.
    for (int order = 0; order < 20; ++order) {
        const std::string text = read_in_order(worded, order % 2 == 1);
        SCOPED_TRACE(text);
        const std::vector<std::string> read = held_values();
        ASSERT_FALSE(wr_local_ini((work() / "saved.ini").string()));
        read_logged(rg_test::read_file(work() / "saved.ini"));
        EXPECT_EQ(differences(read, held_values()), "");
        EXPECT_TRUE(last_.notes.empty()) << last_.notes[0].text;
    }
}

// Every value a number key does not take as written is told: each key the reader reads as a number
// (the value the program holds at start-up is one), at extreme values. An independent count: the
// value the program holds afterwards, as the writer writes it, equals the value written, or the
// reading has a note for the line.
TEST_F(SettingsValues, EveryExtremeValueNotTakenAsWrittenIsTold) {
    const double extremes[] = {-99999999, -5, -1, 0, 1, 2, 99999999};
    int rows = 0, told = 0;
    for (std::string_view k : settings_read_keys()) {
        const std::string key(k);
        if (key.rfind("Key ", 0) == 0 || key == "Version_Number") continue;  // key names; the file's own version
        // A wind, so that its direction shows; an airspace file, so that its switches stay as read.
        const std::string before = "Wind_Speed=36\nAirspaceFile=zones.txt\n";
        read_logged(before);
        std::string start;
        double x0 = 0;
        if (!written_value(key, false, start) || !leading_number(start, x0) || start.find(',') != std::string::npos ||
            start.find('x') != std::string::npos)
            continue;
        for (double x : extremes) {
            const std::string written = std::to_string(std::llround(x));
            SCOPED_TRACE(key + "=" + written);
            ++rows;
            read_logged(before + key + "=" + written + "\n");
            std::string held;
            double y = 0;
            ASSERT_TRUE(written_value(key, false, held));
            // A bare distance is read in metres; the writer may write it in kilometres.
            const bool number = leading_number(held, y);
            if (held.size() > 2 && held.compare(held.size() - 2, 2, "km") == 0) y *= 1000.0;
            bool same = number && std::fabs(y - x) <= 1e-4 * std::max(1.0, std::fabs(x));
            if (key == "Wind_Dir") same = same || std::fabs(std::fmod(x - y, 360.0)) < 1e-3;  // the same direction
            if (key == "Max_Reachable_Area_Size") same = same || std::fabs(y - x) < 1000.0;  // whole grid cells
            const bool noted = !last_.notes.empty() && last_.notes[0].line == 3;
            if (noted) ++told;
            EXPECT_TRUE(same || noted) << "held " << held << ", nothing said";
        }
    }
    EXPECT_GT(rows, 200);
    EXPECT_GT(told, 60);
}
