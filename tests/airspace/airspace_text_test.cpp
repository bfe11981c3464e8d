// Coordinates, floor and ceiling texts, class texts and zone names of the airspace file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airspace/airspace_text.hpp"
#include "shared/shared_state.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

// Each test runs a table of texts through one decoder of the airspace file and compares the
// result, in some tests along with the error and warning counters in the shared record cmndta001.
// The counters live outside the fixture, so SetUp resets them; without that, the checks for a
// total of zero would depend on the tests run before. The quiet member holds the log text that the
// floor and ceiling test searches.
class AirspaceText : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    QuietRun quiet;
};

// One text with its expected return code and signed decimal degrees: south and west are negative.
struct CoordCase {
    const char* text;
    int32_t result;
    double lat, lon;
    int corrections;  // warnings expected
};

TEST_F(AirspaceText, CoordinatesInTheirFormsAndCorrections) {
    const double dms_lat = 45.0 + 30.0 / 60.0 + 15.0 / 3600.0;
    const double dms_lon = 5.0 + 10.0 / 60.0;
    const std::vector<CoordCase> cases = {
        {"45:30:15 N 005:10:00 E", 0, dms_lat, dms_lon, 0},
        {"45:30:15 N 005:10:00 W", 0, dms_lat, -dms_lon, 0},
        {"45:30:15 n 005:10:00 e", 0, dms_lat, dms_lon, 0},
        {"  45:30:15 S 005:10:00 E", 0, -dms_lat, dms_lon, 0},
        {"45:30:15.5 N 005:10:00 E", 0, 45.0 + 30.0 / 60.0 + 15.5 / 3600.0, dms_lon, 0},
        {"45.30:15 N 005:10:00 E", 0, dms_lat, dms_lon, 1},
        {"45.30.15.5 N 005:10:00 E", 0, 45.0 + 30.0 / 60.0 + 15.5 / 3600.0, dms_lon, 1},
        // Degrees and decimal minutes, as real files write them.
        {"39:29.7 N 119:46.5 W", 0, 39.0 + 29.7 / 60.0, -(119.0 + 46.5 / 60.0), 0},
        {"39:36.8 N 119:46.1W", 0, 39.0 + 36.8 / 60.0, -(119.0 + 46.1 / 60.0), 0},
        // The last dot is the decimal point: 45 degrees 30.15 minutes.
        {"45.30.15 N 005:10:00 E", 0, 45.0 + 30.15 / 60.0, dms_lon, 1},
        // Text after the longitude's letter is a comment.
        {"39:07:25 N 119:44:56 W    c12", 0, 39.0 + 7.0 / 60.0 + 25.0 / 3600.0, -(119.0 + 44.0 / 60.0 + 56.0 / 3600.0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The counter runs on through the table, so each case checks its own increase. The error
        // count needs no such start value, since it must stay zero throughout.
        const int32_t warn0 = cmndta001.nbwarn;
        // No case expects -1 for either value, so an output left unwritten shows up.
        float lat = -1.0f, lon = -1.0f;
        EXPECT_EQ(extract_coord(c.text, lat, lon), c.result);
        // A float near 119 degrees has steps of about 0.0000076, so exact equality with the double
        // would fail.
        EXPECT_NEAR(lat, c.lat, 1e-5);
        EXPECT_NEAR(lon, c.lon, 1e-5);
        EXPECT_EQ(cmndta001.nbwarn - warn0, c.corrections);
        EXPECT_EQ(cmndta001.nberr, 0);
    }
}

TEST_F(AirspaceText, UnreadableCoordinatesLeaveTheValuesAndReportAnError) {
    // The code is -1 when no N or S is found, and -2 when one is there but a field, the range or
    // the longitude letter is wrong.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"45:30:15 005:10:00 E", -1},     // no N or S
        {"", -1},
        {"45:xx:15 N 005:10:00 E", -2},   // a field that does not read
        {"45:30:15 N 005:10:00", -2},     // no longitude letter
        {"95:00:00 N 005:10:00 E", -2},   // beyond the pole
        {"45:30:15:10 N 005:10:00 E", -2},
        {"\xff\xfe\x01 N \x02 E", -2},
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        const int32_t err0 = cmndta001.nberr;
        float lat = 12.0f, lon = 34.0f;
        EXPECT_EQ(extract_coord(text, lat, lon), result);
        // Exact comparison is right here: a failed read must not touch the caller's values, not
        // even the half that did read.
        EXPECT_EQ(lat, 12.0f);
        EXPECT_EQ(lon, 34.0f);
        // One error for each text, however many of its fields are bad.
        EXPECT_EQ(cmndta001.nberr - err0, 1);
    }
}

TEST_F(AirspaceText, FloorAndCeilingTexts) {
    const float ft = 0.3048f;
    // Results are in metres: FL95 gives 95 * 30.48 = 2895.6. Heights above ground come back
    // negative, so 1000FT AGL gives -304.8. Unreadable text gives -999999, but 999999 when AGL
    // follows it.
    const std::vector<std::pair<const char*, float>> cases = {
        {"SFC", 0.0f}, {"sfc", 0.0f}, {"GND", 0.0f}, {"  SFC   ", 0.0f},
        {"unlimited", 20000.0f}, {"UNL", 20000.0f}, {"UNLIM", 20000.0f}, {"UNLTD", 20000.0f},
        {"UNLIM (Mon-Fri)", 20000.0f}, {"UNL FT", 20000.0f},
        {"FL95", 95.0f * 30.48f}, {"FL 095", 95.0f * 30.48f}, {"fl195", 195.0f * 30.48f},
        {"FL", -999999.0f},
        {"3500", 3500.0f * ft}, {"3500FT AMSL", 3500.0f * ft}, {"3500 MSL", 3500.0f * ft},
        {"3500 ft STD", 3500.0f * ft}, {"3500 ALT", 3500.0f * ft}, {"3500 F", 3500.0f * ft},
        {"1500M", 1500.0f}, {"1500 m AMSL", 1500.0f},
        {"1000FT AGL", -1000.0f * ft}, {"1000 GND", -1000.0f * ft}, {"500M AGL", -500.0f},
        {"2000 ft agl", -2000.0f * ft},
        {"SURFACE", -999999.0f}, {"NOTAM", -999999.0f}, {"XYZ AGL", 999999.0f}, {"", -999999.0f},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_FLOAT_EQ(decode_alt_as(text), value);
    }
    // Unlike a bad coordinate, an unreadable height raises neither counter; the caller learns of
    // it from the returned value.
    EXPECT_EQ(cmndta001.nberr + cmndta001.nbwarn, 0);
    // An unreadable text other than a flight level is logged.
    EXPECT_NE(quiet.log_text().find("decode_alt_AS : SURFACE"), std::string::npos);
    EXPECT_EQ(quiet.log_text().find("decode_alt_AS : FL"), std::string::npos);
}

TEST_F(AirspaceText, ClassTexts) {
    // Case and leading blanks matter: D is 3 but d is 13, and " C" is 13 too. Trailing blanks do
    // not. Unrecognised text falls to 13, empty or blank text to 14.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"A", 0}, {"D", 3}, {"d", 13}, {"CTR", 12}, {"GSEC", 10}, {"W", 10}, {"GP", 11}, {"UNC", 13},
        {"UNCLASSIFIED", 13}, {"TMZ", 13}, {"", 14}, {"   ", 14}, {"R     ", 9}, {" C", 13}, {"G", 6},
    };
    for (const auto& [text, cls] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(get_typ(text), cls);
    }
}

TEST_F(AirspaceText, LongAndShortNames) {
    struct Case {
        const char* name;
        const char* type;
        const char* floor;
        const char* ceiling;
        int32_t cls;
        const char* long_name;
        const char* short_name;
    };
    // The brackets hold class and type joined by a dash. Class 13 shows the type alone, and class
    // 14 puts nothing before the dash. Outer blanks go from name and limits, and the short name
    // stops at 16 characters.
    const std::vector<Case> cases = {
        {"TMA1", "", "FL65", "FL195", 3, "TMA1 (D) : FL65 - FL195", "TMA1"},
        {"TMA1", "TMZ", "FL65", "FL195", 3, "TMA1 (D-TMZ) : FL65 - FL195", "TMA1"},
        {"TMA1", "TMZ", "FL65", "FL195", 13, "TMA1 (TMZ) : FL65 - FL195", "TMA1"},
        {"TMA1", "", "FL65", "FL195", 13, "TMA1 () : FL65 - FL195", "TMA1"},
        {"TMA1", "TMZ", "FL65", "FL195", 14, "TMA1 (-TMZ) : FL65 - FL195", "TMA1"},
        {"TMA1", "", "", "FL195", 3, "TMA1 (D) :  - FL195", "TMA1"},
        {"TMA1   ", "", "  SFC  ", "  3500 ft  ", 12, "TMA1 (CTR) : SFC - 3500 ft", "TMA1"},
        {"ABCDEFGHIJKLMNOPQRST", "", "SFC", "FL95", 0, "ABCDEFGHIJKLMNOPQRST (A) : SFC - FL95", "ABCDEFGHIJKLMNOP"},
        {"No name", "", "SFC", "FL95", 7, "No name (P) : SFC - FL95", "No name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.long_name);
        // The first argument is both input and output: the bare name goes in and the long name
        // replaces it, so each case needs its own copy.
        std::string asn = c.name, assn;
        build_name(asn, assn, c.type, c.floor, c.ceiling, c.cls);
        EXPECT_EQ(asn, c.long_name);
        EXPECT_EQ(assn, c.short_name);
    }
    // The name alone exceeds the limit, so the finished long name is cut to 256 characters.
    std::string long_one(300, 'x'), s;
    build_name(long_one, s, "", "SFC", "FL95", 0);
    EXPECT_EQ(long_one.size(), 256u);
}

TEST_F(AirspaceText, AccentsOfLatin1AndUtf8Names) {
    // The literals are split after an escape because a hex escape takes in every hex digit that
    // follows, and the letter e is one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Vall\xE9" "e \xE0 Br\xE8s \xEA", "Vallee a Bres \xEA"},               // Latin-1; e-circumflex stays
        {"Vall\xC3\xA9" "e \xC3\xA0 Br\xC3\xA8s \xC3\xAA", "Vallee a Bres \xC3\xAA"},  // UTF-8
        {"\xE2\x82\xAC zone", "\xE2\x82\xAC zone"},                             // a UTF-8 euro sign is not cut
        {"Plain", "Plain"},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        clean_text(s);
        EXPECT_EQ(s, out);
    }
}

}  // namespace
