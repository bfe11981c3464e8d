// Values of an airspace file the reader cannot make sense of: a floor or ceiling that does not read,
// a floor above its ceiling, minutes or seconds of 60 and more. Each is told once, on its line, with
// what is done about it; the zone is kept as it was read.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airspace/airspace.hpp"
#include "airspace/airspace_text.hpp"
#include "airspace/topogr_as.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"
#include "tools/generators/airspace_frame.hpp"

namespace {

// A 10 km square around (45.5 N, 6 E), the middle of the frame.
const std::string kSquare = "DP 45:27:00 N 005:56:00 E\nDP 45:33:00 N 005:56:00 E\nDP 45:33:00 N 006:04:00 E\n"
                            "DP 45:27:00 N 006:04:00 E\n";

// Fixture for files written on the fly. Each test builds the text of a small airspace file, read()
// writes it under one name and has the reader load it, and the test then looks at three results:
// the stored zone in the shared tables (as0001, airspace_mod), the counts in d.info, and the text
// the reader added to the log held by quiet. The expected line numbers follow from the text built,
// so adding or moving a record in a test's text shifts them.
class OpenAirValues : public ::testing::Test {
protected:
    // The reset comes first, so that the settings made after it hold for the read. The frame is
    // 200 km wide with 45.5 N, 6 E at (100000, 100000), and the window covers all of it.
    void SetUp() override {
        reset_shared_state();
        as_frame::frame_around(45.5, 6.0, 100000.0f);
        as_frame::window(0.0f, 200000.0f, 0.0f, 200000.0f);
        // Keeps zones whatever their place relative to the window, so a zone missing from the
        // store was dropped for what its records say.
        as0003.qshow_unreach_as = true;
        as_frame::start_up_classes();
    }
    // Gives the reader's result: 1 when at least one zone was kept, 0 when none was. Each call
    // overwrites the file of the call before.
    int32_t read(const std::string& text) {
        rg_test::write_file(file, text);
        return d.read(file.string());
    }

    QuietRun quiet;
    rg_test::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::filesystem::path file = dir / "air.txt";
    as_frame::Display d;
};

// Limits are stored in metres, with heights above the ground as negative numbers: 2000 AGL becomes
// -609.6. Two heights therefore compare the other way round: -609.6 is the higher floor over a
// ceiling of -304.8. A height and an altitude are not compared, since the terrain decides which is
// higher.
TEST_F(OpenAirValues, EachValueToldOnItsLineWithWhatIsDone) {
    struct Case {
        const char* what;
        std::string limits;   // the AL and AH lines (lines 3 and 4 of the file)
        // A limit that does not read is stored as kAsAltUnread, with the minus sign when the text
        // says AGL.
        float floor, ceiling;  // as stored
        std::string told;      // the warning's text ("": none)
    };
    const std::string never = ": the zone is never entered";
    const std::vector<Case> cases = {
        {"limits that read", "AL SFC\nAH FL100\n", 0.0f, 3048.0f, ""},
        {"a ceiling with letters for digits", "AL 1000 FT\nAH 95OO FT\n", 304.8f, kAsAltUnread,
         "line 4 : ceiling \"95OO FT\" cannot be read: the zone has no ceiling"},
        {"a ceiling of a word", "AL SFC\nAH abc\n", 0.0f, kAsAltUnread,
         "line 4 : ceiling \"abc\" cannot be read: the zone has no ceiling"},
        {"an empty ceiling", "AL SFC\nAH\n", 0.0f, kAsAltUnread,
         "line 4 : ceiling \"\" cannot be read: the zone has no ceiling"},
        {"a floor that does not read", "AL abc\nAH FL100\n", kAsAltUnread, 3048.0f,
         "line 3 : floor \"abc\" cannot be read" + never},
        {"a floor that does not read, above the ground", "AL x AGL\nAH FL100\n", -kAsAltUnread, 3048.0f,
         "line 3 : floor \"x AGL\" cannot be read" + never},
        {"a floor above its ceiling", "AL FL95\nAH FL65\n", 95 * 30.48f, 65 * 30.48f,
         "line 4 : floor (FL95) above the ceiling (FL65)" + never},
        {"a floor above its ceiling, the ceiling first", "AH 3000 FT\nAL 5000 FT\n", 5000 * 0.3048f,
         3000 * 0.3048f, "line 4 : floor (5000 FT) above the ceiling (3000 FT)" + never},
        {"heights above the ground, the floor the higher", "AL 2000 AGL\nAH 1000 AGL\n", -2000 * 0.3048f,
         -1000 * 0.3048f, "line 4 : floor (2000 AGL) above the ceiling (1000 AGL)" + never},
        {"floor and ceiling the same", "AL FL65\nAH FL65\n", 65 * 30.48f, 65 * 30.48f, ""},
        {"an altitude floor under a height ceiling: the ground decides", "AL 3000 FT\nAH 1000 AGL\n",
         3000 * 0.3048f, -1000 * 0.3048f, ""},
        {"the surface under a height ceiling", "AL GND\nAH 500 AGL\n", 0.0f, -500 * 0.3048f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log grows over the whole test, so each case looks only at what its own read added.
        const std::string before = quiet.log_text();
        ASSERT_EQ(read("AC D\nAN Z\n" + c.limits + kSquare), 1);
        ASSERT_EQ(as0001.nb_zon, 1);
        EXPECT_FLOAT_EQ(as0001.as_lim(5, 0), c.floor);
        EXPECT_FLOAT_EQ(as0001.as_lim(6, 0), c.ceiling);
        // A limit that cannot be read still counts as a used line: it is told, not skipped.
        EXPECT_EQ(d.info.skipped_lines, 0);
        const std::string log = quiet.log_text().substr(before.size());
        if (c.told.empty()) {
            EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        } else {
            // With the file name before it and the line end after it, the text must match the
            // whole message, not just a part of it.
            EXPECT_EQ(rg_test::count_of(log, "air.txt\n" + c.told + "\n"), 1) << log;
        }
    }
}

// The point is kept where the carried value puts it: 45:60:00 is 46 degrees, 45:27:60 is 45:28:00,
// and 5:75:00 is 6.25 degrees. The case of 59 minutes 59.9 seconds sits just under the limit and
// must stay untold.
TEST_F(OpenAirValues, MinutesAndSecondsOfSixtyAreCarriedAndTold) {
    struct Case {
        const char* what;
        std::string point;  // the first corner, line 5
        float lat, lon;     // where it lands
        bool told;
    };
    const std::vector<Case> cases = {
        {"minutes of 60", "45:60:00 N 005:56:00 E", 46.0f, 5.0f + 56.0f / 60.0f, true},
        {"seconds of 60", "45:27:60 N 005:56:00 E", 45.0f + 28.0f / 60.0f, 5.0f + 56.0f / 60.0f, true},
        {"decimal minutes of 60 and more", "45:60.5 N 005:56:00 E", 46.0f + 0.5f / 60.0f, 5.0f + 56.0f / 60.0f,
         true},
        {"longitude minutes of 75", "45:27:00 N 005:75:00 E", 45.45f, 6.25f, true},
        {"59 minutes 59.9 seconds", "45:59:59.9 N 005:56:00 E", 45.0f + 59.0f / 60.0f + 59.9f / 3600.0f,
         5.0f + 56.0f / 60.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = quiet.log_text();
        ASSERT_EQ(read("AC D\nAN Z\nAL SFC\nAH FL100\nDP " + c.point + "\nDP 45:33:00 N 005:56:00 E\n"
                       "DP 45:33:00 N 006:04:00 E\nDP 45:27:00 N 006:04:00 E\n"),
                  1);
        float x = 0.0f, y = 0.0f;
        // Projects the expected latitude and longitude with the projection the reader used, so
        // that both sides are compared in metres of the frame.
        ASSERT_EQ(latlontoxy(projection_in_force(), c.lat, c.lon, x, y), 1);
        // Row 1 of as_nb holds the place of a zone's first point in as_pp, whose rows 0 and 1 are
        // x and y.
        const int32_t first = airspace_mod.as_nb(1, 0);
        EXPECT_NEAR(airspace_mod.as_pp(0, first), x, 2.0f);
        EXPECT_NEAR(airspace_mod.as_pp(1, first), y, 2.0f);
        EXPECT_EQ(d.info.skipped_lines, 0);
        const std::string log = quiet.log_text().substr(before.size());
        const std::string told = "air.txt\nline 5 : minutes or seconds of 60 or more in \"" + c.point +
                                 "\": carried into the degrees (60 minutes make one degree)\n";
        // The message quotes the coordinate as written in the file, not the carried value.
        EXPECT_EQ(rg_test::count_of(log, told), c.told ? 1 : 0) << log;
    }
    // An arc's centre is told too, on its own line.
    const std::string before = quiet.log_text();
    ASSERT_EQ(read("AC D\nAN Z\nAL SFC\nAH FL100\nV X=45:29:60 N 006:00:00 E\nDC 2\n"), 1);
    EXPECT_EQ(rg_test::count_of(quiet.log_text().substr(before.size()),
                                "line 5 : minutes or seconds of 60 or more in \"45:29:60 N 006:00:00 E\""),
              1);
}

// Several values of one file: one box for the file, one log line for each value.
TEST_F(OpenAirValues, OneBoxForTheFileOneLinePerValue) {
    ASSERT_EQ(read("AC D\nAN A\nAL abc\nAH 95OO FT\n" + kSquare + "AC D\nAN B\nAL FL95\nAH FL65\n" + kSquare +
                   "AC D\nAN C\nAL SFC\nAH FL100\nDP 45:60:00 N 005:56:00 E\nDP 45:33:00 N 005:56:00 E\n"
                   "DP 45:33:00 N 006:04:00 E\nDP 45:27:00 N 006:04:00 E\n"),
              1);
    EXPECT_EQ(as0001.nb_zon, 3);
    // The box is shown once for the file, while the warning counter checked at the end still rises
    // by one for each of the four values.
    EXPECT_EQ(quiet.dialogs().size(), 1u);
    const std::string log = quiet.log_text();
    for (const char* told : {"line 3 : floor \"abc\" cannot be read", "line 4 : ceiling \"95OO FT\" cannot be read",
                             "line 12 : floor (FL95) above the ceiling (FL65)",
                             "line 21 : minutes or seconds of 60 or more"})
        EXPECT_EQ(rg_test::count_of(log, told), 1) << told << "\n" << log;
    EXPECT_EQ(cmndta001.nbwarn, 4);
}

// A zone given no floor or no ceiling line before its outline, or no outline at all: told once each at
// its "AC" line, with what is done about it. Without a floor the zone is never entered; without a
// ceiling it has none; without an outline it is dropped.
TEST_F(OpenAirValues, ZonesWithoutALimitOrAnOutlineAreToldAtTheirClassLine) {
    const std::string no_floor = "line 1 : zone \"Z\": no floor (AL) before its outline: the zone is never entered";
    const std::string no_ceiling = "line 1 : zone \"Z\": no ceiling (AH) before its outline: the zone has no ceiling";
    const std::string no_outline = "line 1 : zone \"Z\": no outline (DP, DA, DB, DC or DY): ignored";
    const std::string other = "AC D\nAN Y\nAL SFC\nAH FL100\n" + kSquare;
    struct Case {
        const char* what;
        std::string text;
        int32_t zones;                  // kept
        bool entered_low, entered_high;  // a fix inside the outline at 1000 m, at 15000 m
        std::vector<std::string> told;
    };
    // Limits count only if they come before the first outline record, so an AL after the square
    // leaves the zone without a floor. A zone lacking both limits gets two messages on the same
    // line.
    const std::vector<Case> cases = {
        {"both limits", "AC D\nAN Z\nAL SFC\nAH FL100\n" + kSquare, 1, true, false, {}},
        {"no floor", "AC D\nAN Z\nAH FL100\n" + kSquare, 1, false, false, {no_floor}},
        {"no ceiling", "AC D\nAN Z\nAL SFC\n" + kSquare, 1, true, true, {no_ceiling}},
        {"neither", "AC D\nAN Z\n" + kSquare, 1, false, false, {no_floor, no_ceiling}},
        {"a floor after the outline is no floor", "AC D\nAN Z\nAH FL100\n" + kSquare + "AL SFC\n", 1, false, false,
         {no_floor}},
        {"no outline, then a zone", "AC D\nAN Z\nAL SFC\nAH FL100\n" + other, 1, true, false, {no_outline}},
        {"no outline, the file's last zone", "AC D\nAN Z\nAL SFC\nAH FL100\n", 0, false, false, {no_outline}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = quiet.log_text();
        // The counter runs on over the cases, so the difference is what counts.
        const int32_t warnings = cmndta001.nbwarn;
        EXPECT_EQ(read(c.text), c.zones > 0 ? 1 : 0);
        EXPECT_EQ(as0001.nb_zon, c.zones);
        // Dropping a zone, even the only one, is not a failed read.
        EXPECT_FALSE(d.info.read.failed);
        const std::string log = quiet.log_text().substr(before.size());
        for (const std::string& told : c.told) EXPECT_EQ(rg_test::count_of(log, "air.txt\n" + told + "\n"), 1) << log;
        // Rules out any further warning beside the expected ones, such as a second one for a file
        // left with no zone.
        EXPECT_EQ(cmndta001.nbwarn - warnings, int32_t(c.told.size())) << log;
        // What the check finds in the middle of the square, over ground at sea level.
        as_frame::flat_ground(2300, 2300, 0.0f);
        int32_t k = 0;
        std::vector<float> zone_time;  // the zones' times: not kept here
        // check_as_wn gives true when the fix is clear of all zones, hence the negation. The fix
        // at (100000, 100000) is the middle of the square.
        EXPECT_EQ(!check_as_wn(*d.info.airspace, grid_in_force(), 100000.0f, 100000.0f, 1000.0f, false, false, false, k,
                               20.0f, zone_time),
                  c.entered_low);
        EXPECT_EQ(!check_as_wn(*d.info.airspace, grid_in_force(), 100000.0f, 100000.0f, 15000.0f, false, false, false,
                               k, 20.0f, zone_time),
                  c.entered_high);
    }
    // In French.
    cmndta001.qfr = true;
    const std::string before = quiet.log_text();
    read("AC D\nAN Z\n" + kSquare + "AC D\nAN Y\nAL SFC\nAH FL100\n" + other);
    const std::string log = quiet.log_text().substr(before.size());
    for (const char* told : {"ligne 1 : zone \"Z\" : pas de plancher (AL) avant son contour : la zone n'est jamais atteinte",
                             "ligne 1 : zone \"Z\" : pas de plafond (AH) avant son contour : la zone n'a pas de plafond",
                             "ligne 7 : zone \"Y\" : pas de contour (DP, DA, DB, DC ou DY) : ignorée"})
        EXPECT_EQ(rg_test::count_of(log, told), 1) << told << "\n" << log;
}

// The values in French.
TEST_F(OpenAirValues, FrenchTexts) {
    cmndta001.qfr = true;
    // The first two zones of the English test, so the same line numbers are expected: 3, 4 and 12.
    ASSERT_EQ(read("AC D\nAN A\nAL abc\nAH 95OO FT\n" + kSquare + "AC D\nAN B\nAL FL95\nAH FL65\n" + kSquare), 1);
    const std::string log = quiet.log_text();
    for (const char* told : {"ligne 3 : plancher \"abc\" illisible : la zone n'est jamais atteinte",
                             "ligne 4 : plafond \"95OO FT\" illisible : la zone n'a pas de plafond",
                             "ligne 12 : plancher (FL95) au-dessus du plafond (FL65) : la zone n'est jamais atteinte"})
        EXPECT_EQ(rg_test::count_of(log, told), 1) << told << "\n" << log;
}

}  // namespace
