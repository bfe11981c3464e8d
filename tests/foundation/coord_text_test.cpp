// Coordinate texts: the CUP readers, the degrees-minutes-seconds writers and the round trips.
#include "foundation/coord_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/text.hpp"
#include "support/test_support.hpp"

namespace {

// Tests write the degree sign as "°" for reading; the program writes the byte 0xB0.
std::string deg(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The sign in a UTF-8 source is the two bytes C2 B0, so two bytes are compared and, on a
        // match, the extra step here and the loop's own step pass over both. Near the end of the
        // text compare() takes fewer bytes and simply finds no match.
        if (s.compare(i, 2, "°") == 0) {
            out += '\xB0';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The fixture holds no state; it only groups the tests. A plain TEST may not use the same suite
// name, which GoogleTest refuses to mix with TEST_F, so the tests without the fixture have suite
// names of their own.
class CoordText : public ::testing::Test {
protected:
};

}  // namespace

TEST(CoordTextRead, CupLatitudesAndLongitudes) {
    struct Case {
        const char* text;
        bool lat;
        float value;
    };
    // The first digits are whole degrees, two for a latitude and three for a longitude, and the
    // rest is minutes: 4532.500N is 45 + 32.5 / 60 = 45.541667. Three to five decimals are read,
    // fewer or more are refused, and what follows the hemisphere letter is ignored. A longitude
    // with two degree digits, such as 0612.000W, is refused.
    const Case cases[] = {
        {"4532.500N", true, 45.541667f},     {"4532.500S", true, -45.541667f},   {"0000.000N", true, 0.0f},
        {"4532.50000N", true, 45.541667f},   {"4532.5000S", true, -45.541667f},  {"0112.345N", true, 1.2057500f},
        {"00612.000W", false, -6.2f},        {"00612.00000E", false, 6.2f},     {"17959.999E", false, 179.99998f},
        {"01030.000E ", false, 10.5f},       {"4532.500N,rest", true, 45.541667f},
        // not in the form: -10000
        {"4532.5N", true, kBadCoord},        {"4532,500N", true, kBadCoord},     {"4532.500", true, kBadCoord},
        {"4532.50N", true, kBadCoord},       {"4532.500000N", true, kBadCoord},  {"", true, kBadCoord},
        {"4x32.500N", true, kBadCoord},      {"45x2.500N", true, kBadCoord},     {"0612.000W", false, kBadCoord},
        {"00612.000N", false, kBadCoord},    {"4532.500E", true, kBadCoord},
        // out of range or not finite: -10000
        {"9912.000N", true, kBadCoord},      {"9100.000S", true, kBadCoord},     {"9000.001N", true, kBadCoord},
        {"4512.0e99N", true, kBadCoord},     {"4561.000N", true, kBadCoord},     {"18100.000E", false, kBadCoord},
        {"18000.001W", false, kBadCoord},    {"00612.0e99W", false, kBadCoord},
        // the edges are positions
        {"9000.000N", true, 90.0f},          {"18000.000W", false, -180.0f},
    };
    for (const Case& c : cases) {
        const float v = c.lat ? decode_lat_cu(c.text) : decode_lon_cu(c.text);
        // Near 180 degrees neighbouring floats lie about 1.5e-5 apart, so the tolerance is little
        // more than one step there. For the refused texts it amounts to equality, since floats
        // near 10000 are about 0.001 apart.
        EXPECT_NEAR(v, c.value, 2e-5f) << c.text;
    }
}

TEST_F(CoordText, DegreesMinutesSecondsCarryAndHemispheres) {
    struct Case {
        float v;
        int32_t nlon;
        const char* dms_text;
        const char* oa_text;
    };
    // The seconds are rounded before the text is split up, so a carry must reach the degrees:
    // 0.99999 is 59'59.96", which becomes 01°00'00" and not 00°59'60". Zero takes the letter of
    // the negative side here, S or W, unlike the CUP form, where it is north.
    const Case cases[] = {
        {45.5f, 1, "45°30'00\"N", "45:30:00 N"},       {-6.2f, 2, "006°12'00\"W", "006:12:00 W"},
        {0.99999f, 1, "01°00'00\"N", "01:00:00 N"},    {0.0f, 1, "00°00'00\"S", "00:00:00 S"},
        {0.0f, 2, "000°00'00\"W", "000:00:00 W"},      {-0.5f, 2, "000°30'00\"W", "000:30:00 W"},
        {12.999999f, 1, "13°00'00\"N", "13:00:00 N"},  {-45.541667f, 1, "45°32'30\"S", "45:32:30 S"},
        {179.99999f, 2, "180°00'00\"E", "180:00:00 E"}, {8.25f, 2, "008°15'00\"E", "008:15:00 E"},
        {-33.0125f, 1, "33°00'45\"S", "33:00:45 S"},
    };
    for (const Case& c : cases) {
        std::string s;
        dms(c.v, c.nlon, s);
        EXPECT_EQ(s, deg(c.dms_text)) << c.v;
        // The degree sign counts as one byte in these lengths; as UTF-8 each text would be one
        // byte longer.
        EXPECT_EQ(s.size(), c.nlon == 1 ? 10u : 11u);
        dms_oa(c.v, c.nlon, s);
        EXPECT_EQ(s, c.oa_text) << c.v;
    }
    std::string s;
    dms(45.5f, 1, s);
    EXPECT_EQ(to_display_utf8(s), "45°30'00\"N");  // the byte 0xB0 shows as the degree sign
}

TEST_F(CoordText, HundredthsOfSecondsCarry) {
    struct Case {
        float v;
        int32_t nlon;
        const char* text;
    };
    // The same carry at a finer step: 0.9999999 is 59'59.9996", which rounds to 60.00 seconds and
    // so to a whole degree. In 10.0001 the last 0.0001 degree is 0.36 seconds, which shows that
    // the hundredths are kept.
    const Case cases[] = {{45.5f, 1, "45°30'00.00\"N"},
                          {-6.2f, 2, "006°12'00.00\"W"},
                          {10.0001f, 2, "010°00'00.36\"E"},
                          {0.9999999f, 1, "01°00'00.00\"N"},
                          {-45.541667f, 1, "45°32'30.00\"S"}};
    for (const Case& c : cases) {
        std::string s;
        dms_d(c.v, c.nlon, s);
        EXPECT_EQ(s, deg(c.text)) << c.v;
    }
}

TEST_F(CoordText, CupFormsRoundTrip) {
    const std::array<float, 12> lats{45.541667f, -45.541667f, 0.0f, 1.2f, -0.001f, 89.99f,
                                     46.9999999f, 12.0f, -33.0125f, 60.0f, 0.5f, -89.5f};
    for (float lat : lats) {
        std::string cu, cndr;
        lat_cu(lat, cu);
        lat_cndr(lat, cndr);
        EXPECT_EQ(cu.size(), 9u) << cu;
        // One unit of the last digit is a thousandth of a minute, 1/60000 of a degree. Rounding
        // costs at most half of that, and the other half leaves room for float error.
        EXPECT_NEAR(decode_lat_cu(cu), lat, 1.0f / 60000.0f) << cu;
        float x = 0.0f;
        // Kind 2 is the form in degrees and minutes with thousandths. The dotted text must be
        // recognised as that same kind, and the letter pair tells the reader which axis to expect.
        EXPECT_EQ(what_format(cndr, x, "NS"), 2) << cndr;
        EXPECT_NEAR(x, lat, 1.0f / 60000.0f) << cndr;
    }
    const std::array<float, 8> lons{-6.2f, 6.2f, 179.99f, -179.5f, 0.0f, 10.000001f, 123.4567f, -0.25f};
    for (float lon : lons) {
        std::string cu, cndr;
        lon_cu(lon, cu);
        lon_cndr(lon, cndr);
        EXPECT_EQ(cu.size(), 10u) << cu;
        EXPECT_NEAR(decode_lon_cu(cu), lon, 1.0f / 60000.0f) << cu;
        float x = 0.0f;
        EXPECT_EQ(what_format(cndr, x, "WE"), 2) << cndr;
        EXPECT_NEAR(x, lon, 1.0f / 60000.0f) << cndr;
    }
    std::string s;
    lat_cu(45.541667f, s);
    EXPECT_EQ(s, "4532.500N");
    lon_cu(-6.2f, s);
    EXPECT_EQ(s, "00612.000W");
    lat_cndr(45.541667f, s);
    EXPECT_EQ(s, "45.32.500N");
    lon_cndr(-6.2f, s);
    EXPECT_EQ(s, "006.12.000W");
    lat_cu(0.0f, s);
    EXPECT_EQ(s, "0000.000N");  // zero is north in the CUP form
    // 59.9996 minutes: 1000 thousandths become one more minute, not carried into the degrees.
    lat_cu(45.0f + 59.9996f / 60.0f, s);
    EXPECT_EQ(s, "4560.000N");
    // The reader has to take exactly 60 minutes, because the writer can produce them, while
    // 4561.000N is refused in the table of the reading test. A limit of strictly less than 60 in
    // the reader would break this round trip.
    EXPECT_NEAR(decode_lat_cu(s), 46.0f, 1e-5f);
}

// Values that are no angle (not finite, beyond a full turn) are written as asterisks of the text's
// length, never as a wrapped number or as "00°00'00\"S".
TEST_F(CoordText, NonFiniteAndHugeValuesGiveAsterisks) {
    // 361 stands just past a full turn, so the limit itself is tested as well as values far too
    // large to convert to an integer.
    const float bad[] = {NAN, INFINITY, -INFINITY, 3.7e7f, -1e30f, 361.0f};
    for (float v : bad) {
        SCOPED_TRACE(v);
        std::string s;
        dms(v, 1, s);
        EXPECT_EQ(s, std::string(10, '*'));
        dms(v, 2, s);
        EXPECT_EQ(s, std::string(11, '*'));
        dms_oa(v, 1, s);
        EXPECT_EQ(s, std::string(10, '*'));
        dms_d(v, 2, s);
        EXPECT_EQ(s, std::string(14, '*'));
        lat_cu(v, s);
        EXPECT_EQ(s, std::string(9, '*'));
        lon_cu(v, s);
        EXPECT_EQ(s, std::string(10, '*'));
        lat_cndr(v, s);
        EXPECT_EQ(s, std::string(10, '*'));
        lon_cndr(v, s);
        EXPECT_EQ(s, std::string(11, '*'));
    }
    // The lengths above are those of real values.
    std::string s;
    dms_d(-6.2f, 2, s);
    EXPECT_EQ(s.size(), 14u);
    dms_oa(45.5f, 1, s);
    EXPECT_EQ(s.size(), 10u);
    // A text that reads as infinity is no coordinate.
    EXPECT_EQ(decode_lat_lon(deg("1e39°00'00\"N")), kBadCoord);
    // The 5 is a marker: a refused text must leave the caller's value as it was, which the last
    // check of this test confirms after both calls.
    float x = 5.0f;
    EXPECT_EQ(what_format("4512.0e99N", x, "NS"), 0);
    EXPECT_EQ(what_format("9912.000N", x, "NS"), 0);
    EXPECT_FLOAT_EQ(x, 5.0f);
}

TEST_F(CoordText, DmsTextsReadBack) {
    // No value is beyond 90 degrees, so each can be written and read back both as a latitude and
    // as a longitude.
    const std::array<float, 7> values{45.5f, -45.541667f, 0.25f, -6.2f, 12.999999f, 89.0f, -0.0125f};
    for (float v : values) {
        for (int32_t nlon : {1, 2}) {
            std::string s;
            dms(v, nlon, s);
            float x = 0.0f;
            EXPECT_EQ(what_format(s, x, nlon == 1 ? "NS" : "WE"), 1) << s;
            // Zero seconds resolution: half a second.
            EXPECT_NEAR(x, v == 0.0f ? 0.0f : v, 0.5f / 3600.0f + 1e-6f) << s;
        }
    }
}

TEST_F(CoordText, FormatsAreRecognised) {
    struct Case {
        const char* text;
        const char* ori;
        int32_t kind;
        float value;
    };
    // Kind 1 is degrees, minutes and optional seconds, 2 is minutes with thousandths, 3 is a plain
    // decimal number and 0 is none of them. Without a point, the last three digits are the
    // thousandths: 4532500N is 45 degrees 32.500 minutes. A well-formed text is still refused when
    // its letter belongs to the other axis or its number is out of range, as 95.0 is for a
    // latitude.
    const Case cases[] = {
        {"45°30'00\"N", "NS", 1, 45.5f},       {"45°30'00\"S", "NS", 1, -45.5f},
        {"006°12'00\"W", "WE", 1, -6.2f},      {"45°30'N", "NS", 1, 45.5f},
        {"4532.500N", "NS", 2, 45.541667f},    {"4532500N", "NS", 2, 45.541667f},
        {"45.32.500N", "NS", 2, 45.541667f},   {"00612.000W", "WE", 2, -6.2f},
        {"  45.5", "NS", 3, 45.5f},            {"-120.25", "WE", 3, -120.25f},
        {"95.0", "NS", 0, 0.0f},               {"361", "WE", 0, 0.0f},
        {"abc", "NS", 0, 0.0f},                {"", "NS", 0, 0.0f},
        {"4532.5N", "NS", 0, 0.0f},            {"45°30'00\"N", "WE", 0, 0.0f},
    };
    for (const Case& c : cases) {
        float x = -1.0f;
        const std::string text = deg(c.text);
        EXPECT_EQ(what_format(text, x, c.ori), c.kind) << c.text;
        if (c.kind) {
            EXPECT_NEAR(x, c.value, 2e-5f) << c.text;
        } else {
            EXPECT_EQ(x, -1.0f) << c.text;  // unchanged
        }
    }
    // The degree sign written as UTF-8 reads as well.
    EXPECT_NEAR(decode_lat_lon("45°30'00\"S"), -45.5f, 1e-6f);
    EXPECT_EQ(decode_lat_lon("N"), kBadCoord);

    float la = 0, lo = 0;
    int32_t type = -1;
    // The two texts may be in different forms. The type is 1 when both are read and 0 as soon as
    // one is not, even though 45.5 alone would be a valid latitude.
    decode_coord("4532.500N", deg("006°12'00\"W"), la, lo, type);
    EXPECT_EQ(type, 1);
    EXPECT_NEAR(la, 45.541667f, 2e-5f);
    EXPECT_NEAR(lo, -6.2f, 2e-5f);
    decode_coord("45.5", "abc", la, lo, type);
    EXPECT_EQ(type, 0);
}

TEST_F(CoordText, TaskPointsWithoutNumberAreScaledFromTheFarthestNumberedPoint) {
    // Point 0 at the origin, point 2 numbered, 20 km west and 10 km north; point 1 halfway, point 3
    // beyond it; point 4 numbered but nearer.
    const std::array<int32_t, 5> wpnum{1, 0, 7, 0, 3};
    const std::array<float, 5> tpx{0, 10000, 20000, 30000, 5000};
    const std::array<float, 5> tpy{0, 5000, 10000, -10000, 5000};
    // Point 2 sets the scale: 0.09 degrees of latitude over 10000 north and -0.26 of longitude
    // over 20000 west. Point 1 is then 46 + 0.045 and 14 - 0.13, and point 3 is 46 - 0.09 and 14 -
    // 0.39. Scaling from the nearer point 4 would put point 1 at latitude 46.1, so a wrong choice
    // shows.
    std::array<float, 5> lat{46.0f, 0, 46.09f, 0, 46.1f};
    std::array<float, 5> lon{14.0f, 0, 13.74f, 0, 13.9f};
    EXPECT_EQ(cnv_coord(5, wpnum, tpx, tpy, lat, lon), 1);
    EXPECT_NEAR(lat[1], 46.045f, 1e-5f);
    EXPECT_NEAR(lon[1], 13.87f, 1e-5f);
    EXPECT_NEAR(lat[3], 45.91f, 1e-5f);
    EXPECT_NEAR(lon[3], 13.61f, 1e-5f);
    EXPECT_FLOAT_EQ(lat[4], 46.1f);  // numbered points are kept

    // No numbered point off point 0: nothing changes, and the program goes on.
    std::array<float, 5> lat2{46.0f, 0, 0, 0, 0};
    std::array<float, 5> lon2{14.0f, 0, 0, 0, 0};
    // Only point 0 has a number, and it is the origin of the offsets, so it gives no distance to
    // scale by.
    const std::array<int32_t, 5> none{1, 0, 0, 0, 0};
    EXPECT_EQ(cnv_coord(5, none, tpx, tpy, lat2, lon2), 0);
    EXPECT_EQ(lat2[1], 0.0f);
}

TEST(CoordTextProbe, WritesDmsAsUtf8AndReadsCupTexts) {
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "dms", "45.5", "1"}, &out), 0);
    EXPECT_NE(out.find("45°30'00\"N\n45:30:00 N\n45°30'00.00\"N\n"), std::string::npos) << out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "coord", "00612.000W", "WE"}, &out), 0);
    EXPECT_EQ(out, "2\n-6.2\n");
    // The CUP-form probe is reachable under its own name.
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "cup-coord", "lat", "45.541667"}, &out), 0);
    // 45.541668 differs from the 45.541667 given by less than one float step, which is about
    // 3.8e-6 degrees at this size.
    EXPECT_EQ(out, "4532.500N\n45.32.500N\n45.541668\n");
}

// Every probe name is registered once: a second registration would hide the first.
TEST(CoordTextProbe, ProbeNamesAreUnique) {
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "help"}, &out), 0) << out;
    std::vector<std::string> names;
    // A name is the text between a two-space indent and the next space, or the end of the line. A
    // help line indented deeper would give an empty name, and two such lines would fail the test
    // as duplicates.
    for (const std::string& l : rg_test::lines_of(out))
        if (l.rfind("  ", 0) == 0) names.push_back(l.substr(2, l.find(' ', 2) - 2));
    // Without a minimum count, a change in the help's layout could leave the list almost empty and
    // the uniqueness check would pass on nothing.
    ASSERT_GT(names.size(), 20u);
    EXPECT_NE(std::find(names.begin(), names.end(), "cup"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "cup-coord"), names.end());
    // adjacent_find compares neighbours only, so equal names must first be brought together by
    // sorting.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}
