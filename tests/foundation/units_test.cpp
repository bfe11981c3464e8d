// Display units and values with unit suffixes.
#include "foundation/units.hpp"

#include <string>

#include <gtest/gtest.h>

#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace {

// Checks how a unit system is chosen and held in the shared records units and unitc, and how
// altitudes, distances, speeds and lengths typed with a suffix are decoded. Choosing a system
// through set_units or set_units_c fills the codes, and expect_system compares codes, factors and
// labels with one of the tables below. The records outlive a test, so the fixture resets them
// before init_units and again at the end. The last test needs no fixture, because it runs a
// separate program and reads its output.
class Units : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        init_units();
    }
    void TearDown() override { reset_shared_state(); }
};

// Expected contents of the records for one system. An index means the same quantity in all four
// arrays: altitude, distance, speed, then the nunitv_z entry.
struct System {
    int32_t codes[4];
    float factors[4];
    const char* labels_en[4];
    const char* labels_fr[4];
};

void expect_system(const System& s) {
    EXPECT_EQ(units.nunitalt, s.codes[0]);
    EXPECT_EQ(units.nunitdis, s.codes[1]);
    EXPECT_EQ(units.nunitv, s.codes[2]);
    EXPECT_EQ(units.nunitv_z, s.codes[3]);
    EXPECT_FLOAT_EQ(units.fcvalt, s.factors[0]);
    EXPECT_FLOAT_EQ(units.fcvdis, s.factors[1]);
    EXPECT_FLOAT_EQ(units.fcvv, s.factors[2]);
    EXPECT_FLOAT_EQ(units.fcvv_z, s.factors[3]);
    // The labels are stored text, so a caller must have recomputed them after its last change of
    // qfr, or this picks the wrong column.
    const char* const* labels = cmndta001.qfr ? s.labels_fr : s.labels_en;
    EXPECT_EQ(unitc.cunitalt, labels[0]);
    EXPECT_EQ(unitc.cunitdis, labels[1]);
    EXPECT_EQ(unitc.cunitv, labels[2]);
    EXPECT_EQ(unitc.cunitv_z, labels[3]);
}

// The only table whose labels depend on the language: kph in English, km/h in French.
const System kMetric{{0, 0, 0, 0}, {1, 1, 1, 1}, {"m", "km", "kph", "m/s"}, {"m", "km", "km/h", "m/s"}};
// Factors multiply the metric value to give the displayed one: 1000 m becomes 3280.84 ft, 100 km
// becomes 53.99568 NM and 10 m/s becomes 19.43844 kt.
const System kImperial{{1, 1, 1, 1},
                       {3.28084f, 0.5399568f, 0.5399568f, 1.943844f},
                       {"ft", "NM", "kt", "kt"},
                       {"ft", "NM", "kt", "kt"}};
const System kAus{{1, 0, 1, 1}, {3.28084f, 1, 0.5399568f, 1.943844f}, {"ft", "km", "kt", "kt"}, {"ft", "km", "kt", "kt"}};

}  // namespace

TEST_F(Units, EveryUnitSystemInBothLanguages) {
    struct Case {
        const char* value;
        int32_t nunit;
        const System* sys;
    };
    // The order of the rows matters, since the system carries over from one to the next: "metric"
    // expects 1 because "Imp" was set just before it.
    const Case cases[] = {{"Imperial", 1, &kImperial}, {"Australian", 2, &kAus}, {"Metric", 0, &kMetric},
                          {"Imp", 1, &kImperial},      {"metric", 1, &kImperial},  // lower case: no change
                          {"Aus", 2, &kAus},           {"", 2, &kAus},             {"Met", 0, &kMetric}};
    for (bool fr : {false, true}) {
        cmndta001.qfr = fr;
        // Must follow the change of qfr: the flag alone does not touch the stored labels.
        init_units();
        expect_system(kMetric);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.value) + (fr ? " fr" : " en"));
            set_units("Units", c.value);
            EXPECT_EQ(units.nunit, c.nunit);
            expect_system(*c.sys);
        }
    }
}

TEST_F(Units, KeyIsComparedWithTrailingBlanksIgnoredAndLabelsFollowTheLanguage) {
    set_units("Units   ", "Imperial");
    EXPECT_EQ(units.nunit, 1);
    set_units("units", "Metric");  // another key: system kept
    EXPECT_EQ(units.nunit, 1);
    // Back to metric, where a change of language shows in the speed label.
    set_units("Units", "Met");
    // Any key recomputes factors and labels: the speed label follows a later language switch.
    cmndta001.qfr = true;
    EXPECT_EQ(unitc.cunitv, "kph");
    set_units("Time_step", "20");
    EXPECT_EQ(unitc.cunitv, "km/h");
}

TEST_F(Units, WindowSetsTheSystemAndGetsTheCodes) {
    struct Case {
        int32_t nu;
        int32_t codes[4];
    };
    const Case cases[] = {{2, {1, 0, 1, 1}}, {1, {1, 1, 1, 1}}, {0, {0, 0, 0, 0}}, {7, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        // The outputs start at -1, which no row expects, so each must be written by the call, even
        // for the unknown system 7.
        int32_t nu = c.nu, a = -1, d = -1, v = -1, z = -1;
        set_units_c(nu, a, d, v, z);
        EXPECT_EQ(units.nunit, c.nu);
        EXPECT_EQ(a, c.codes[0]);
        EXPECT_EQ(d, c.codes[1]);
        EXPECT_EQ(v, c.codes[2]);
        EXPECT_EQ(z, c.codes[3]);
    }
    // An unknown system leaves the codes as they were.
    int32_t nu = 1, a, d, v, z;
    set_units_c(nu, a, d, v, z);
    // System 1 left all codes at 1, so a fallback to the zeros of system 0 would show here.
    nu = 9;
    set_units_c(nu, a, d, v, z);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(d, 1);
}

TEST_F(Units, SuffixedValuesOfTheSettings) {
    enum Kind { alt, dist, speed };
    struct Case {
        Kind kind;
        const char* text;
        int32_t code;  // unit code of the display (a bare number is in that unit)
        int expect_status;
        float value;  // expected when the status is 0 or the value is -9999
    };
    // A suffix outranks the display code: "300m" stays 300 under code 1, while a bare "1500"
    // altitude there is feet, 1500 * 0.3048 = 457.2. Distances come out in metres ("3" under code
    // 1 is 3 * 1852 = 5556) and speeds in km/h ("50" under code 1 is 92.6). A suffix without a
    // number gives status 1 and -9999.
    const Case cases[] = {
        {alt, "1500ft", 0, 0, 1500 * 0.3048f},   {alt, "1500", 1, 0, 1500 * 0.3048f},
        {alt, "1500", 0, 0, 1500.0f},            {alt, "300m", 1, 0, 300.0f},
        {alt, "ft", 0, 1, -9999.0f},             {alt, "m", 1, 1, -9999.0f},
        {alt, "1500 FT", 0, 0, 1500 * 0.3048f},  {alt, "-20.5m", 0, 0, -20.5f},
        {alt, "1500Ft", 0, 0, 1500 * 0.3048f},   {alt, "300 M", 1, 0, 300.0f},
        {dist, "2km", 0, 0, 2000.0f},            {dist, "3nm", 0, 0, 5556.0f},
        {dist, "3", 1, 0, 5556.0f},              {dist, "3", 0, 0, 3.0f},
        {dist, "300m", 1, 0, 300.0f},            {dist, "km", 0, 1, -9999.0f},
        {dist, "nm", 0, 1, -9999.0f},            {dist, "m", 0, 1, -9999.0f},
        {dist, "1.5 km", 1, 0, 1500.0f},
        // Suffixes in any case: "NM" is how the writer labels nautical miles (1852 m each).
        {dist, "80 NM", 0, 0, 80 * 1852.0f},     {dist, "5NM", 0, 0, 5 * 1852.0f},
        {dist, "30 Nm", 0, 0, 30 * 1852.0f},     {dist, "2 KM", 1, 0, 2000.0f},
        {dist, "1e3", 0, 0, 1000.0f},
        {speed, "100kmh", 0, 0, 100.0f},         {speed, "100kph", 1, 0, 100.0f},
        {speed, "100km/h", 1, 0, 100.0f},        {speed, "50kt", 0, 0, 50 * 1.852f},
        {speed, "50", 1, 0, 50 * 1.852f},        {speed, "50", 0, 0, 50.0f},
        {speed, "kt", 0, 1, -9999.0f},           {speed, "kph", 0, 1, -9999.0f},
        {speed, "50 KT", 0, 0, 50 * 1.852f},     {speed, "100 KM/H", 1, 0, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float xx = 0.0f;
        int32_t st = c.kind == alt ? decode_alt(c.text, c.code, xx)
                     : c.kind == dist ? decode_dist(c.text, c.code, xx)
                                      : decode_speed(c.text, c.code, xx);
        EXPECT_EQ(st, c.expect_status);
        // The tolerance is absolute. Near 148160 (80 NM) neighbouring floats lie 1/64 apart, so
        // there the result must match exactly.
        EXPECT_NEAR(xx, c.value, 1e-3f);
    }
}

// Unlike a lone suffix, which stores -9999, these texts must not write the target at all. A
// readable leading number does not help: "1500 yards" is refused whole.
TEST_F(Units, UnreadableValuesLeaveTheTargetAndGiveANonZeroStatus) {
    for (const char* text : {"abc", "", ",5ft", "twelve kt", "1500 yards", "1500 furlongs"}) {
        SCOPED_TRACE(text);
        float xx = 42.0f;
        EXPECT_NE(decode_alt(text, 1, xx), 0);
        EXPECT_EQ(xx, 42.0f);
        EXPECT_NE(decode_speed(text, 1, xx), 0);
        EXPECT_EQ(xx, 42.0f);
    }
    // A word that is no distance unit is unreadable, whatever the display unit; never a bare number.
    for (const char* text : {"80 miles", "5 leagues", "80 N M"}) {
        SCOPED_TRACE(text);
        for (int32_t code : {0, 1}) {
            float xx = 42.0f;
            // A blank may stand before the suffix but not inside it: "80 NM" decodes, "80 N M"
            // does not.
            EXPECT_NE(decode_dist(text, code, xx), 0);
            EXPECT_EQ(xx, 42.0f);
        }
    }
}

TEST_F(Units, CupLengths) {
    struct Case {
        const char* text;
        int expect_status;
        float metres;
    };
    // No display code is involved here: a bare number is metres. "ml" is the statute mile, 2 *
    // 1609.344 = 3218.688, and trailing blanks are ignored.
    const Case cases[] = {{"1.5nm", 0, 2778.0f}, {"2ml", 0, 3218.688f}, {"500m", 0, 500.0f},
                          {"1640ft", 0, 499.872f}, {"504.0", 0, 504.0f},  {"812.5m  ", 0, 812.5f},
                          {"0m", 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float x = -1.0f;
        EXPECT_EQ(convert_length(c.text, x), c.expect_status);
        EXPECT_NEAR(x, c.metres, 1e-3f);
    }
    float x = 7.0f;
    // Only the status is checked for these failures, not what x holds afterwards.
    EXPECT_NE(convert_length("", x), 0);
    EXPECT_NE(convert_length("abc ft", x), 0);
}

TEST_F(Units, ConvertAndRoundRoundsOnlyBelow10000) {
    struct Case {
        float rv, fact, expect;
    };
    // 1234.4 * 3.28084 is about 4049.87 and rounds to 4050. The last row shows the limit, as
    // 12345.6 keeps its fraction; 20000 * 0.5 is whole either way.
    const Case cases[] = {{1234.4f, 3.28084f, 4050.0f}, {9999.0f, 0.5f, 5000.0f}, {-100.2f, 1.0f, -100.0f},
                          {20000.0f, 0.5f, 10000.0f},   {12345.6f, 1.0f, 12345.6f}};
    for (const Case& c : cases) {
        // The call overwrites its first argument, so it works on a copy of the constant row.
        float rv = c.rv;
        convert_and_round(rv, c.fact);
        EXPECT_FLOAT_EQ(rv, c.expect) << c.rv;
    }
}

TEST(UnitsProbe, PrintsTheSystemAndDecodedValues) {
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "units", "-fr", "Aus"}, &out), 0);
    // One item a line: the system number, four codes, four factors, four labels.
    EXPECT_EQ(out, "2\n1\n0\n1\n1\n3.28084\n1\n0.5399568\n1.943844\nft\nkm\nkt\nkt\n");
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "units", "Metric"}, &out), 0);
    // The leading newline makes "m" match as a whole line. Without -fr the speed label is the
    // English one.
    EXPECT_NE(out.find("\nm\nkm\nkph\nm/s\n"), std::string::npos) << out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "decode", "alt", "1500", "1"}, &out), 0);
    // The status comes first, then the value: 1500 ft * 0.3048 = 457.2 m.
    EXPECT_EQ(out, "0\n457.2\n");
}
