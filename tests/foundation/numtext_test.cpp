#include "foundation/numtext.hpp"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings_text.hpp"
#include "support/test_support.hpp"

namespace {

TEST(Roundings, NintSendsHalvesAwayFromZero) {
    struct Case {
        float x;
        int32_t r;
    };
    const std::vector<Case> cases = {
        {2.5f, 3},         {-2.5f, -3}, {1.5f, 2},    {-0.5f, -1}, {0.5f, 1},   {0.49999997f, 0},
        {2.4f, 2},         {2.6f, 3},   {-2.6f, -3},  {0.0f, 0},   {1e10f, std::numeric_limits<int32_t>::max()},
        {-1e10f, std::numeric_limits<int32_t>::min()}, {std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(nint(c.x), c.r) << c.x;
    EXPECT_EQ(nint(2.5), 3);
    EXPECT_EQ(nint(-3.5), -4);
}

TEST(Roundings, BRoundSendsPositiveExactHalvesToEven) {
    struct Case {
        float x;
        int32_t r;
    };
    const std::vector<Case> cases = {
        {2.5f, 2},  {3.5f, 4},   {2.4f, 2},   {2.6f, 3},   {-2.5f, -3}, {-3.5f, -4}, {0.5f, 0},
        {1.5f, 2},  {4.5f, 4},   {-0.5f, -1}, {2.5000002f, 3},          {12345.5f, 12346},
        {12344.5f, 12344},       {1e10f, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(b_round(c.x), c.r) << c.x;
}

TEST(FixedWidthWrites, IntegerFields) {
    struct Case {
        int64_t v;
        int w, m;
        std::string out;
    };
    const std::vector<Case> cases = {
        {5, 3, -1, "  5"},     {-7, 5, 3, " -007"},  {-7, 3, 3, "***"},     {0, 3, 0, "   "},
        {100, 2, -1, "**"},    {5, 2, 2, "05"},      {12345, 5, 5, "12345"}, {-12, 0, -1, "-12"},
        {-1, 1, -1, "*"},      {-12, 5, 5, "*****"},  // a negative altitude in a five-digit IGC field
        {0, 5, 5, "00000"},    {2147483647, 10, -1, "2147483647"}, {INT64_MIN, 20, -1, "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt_i(c.v, c.w, c.m), c.out) << c.v << " I" << c.w << "." << c.m;
}

TEST(FixedWidthWrites, FixedPointFields) {
    struct Case {
        double v;
        int w, d;
        std::string out;
    };
    const std::vector<Case> cases = {
        {0.125, 5, 2, " 0.12"},   // exact binary tie: to the even neighbour
        {0.25, 4, 1, " 0.2"},     {0.75, 4, 1, " 0.8"},      {-0.25, 4, 1, "-0.2"},
        {0.0, 8, 1, "     0.0"},  {-0.04, 8, 1, "    -0.0"}, {0.5, 3, 1, "0.5"},
        {-0.5, 3, 1, "-.5"},      // no room for the leading zero
        {-0.5, 4, 1, "-0.5"},     {0.5, 2, 1, ".5"},         {0.4, 1, 0, "*"},
        {0.4, 2, 0, "0."},        {2.5, 2, 0, "2."},         {-2.5, 3, 0, "-2."},
        {-0.4, 2, 0, "**"},       {-0.4, 3, 0, "-0."},       {1e10, 12, 3, "************"},
        {static_cast<double>(1234567.8f), 16, 6, "  1234567.750000"},
        {99.96, 4, 1, "****"},    {9.96, 4, 1, "10.0"},      {-0.5, 0, 2, "-.50"},
        {12.5, 0, 1, "12.5"},     {45.0, 10, 3, "    45.000"},
        {std::numeric_limits<double>::infinity(), 10, 3, "  Infinity"},
        {-std::numeric_limits<double>::infinity(), 10, 3, " -Infinity"},
        {-std::numeric_limits<double>::infinity(), 5, 1, " -Inf"},
        {std::nan(""), 5, 1, "  NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt_f(c.v, c.w, c.d), c.out) << c.v << " F" << c.w << "." << c.d;
}

TEST(FixedWidthWrites, ExponentAndTextFields) {
    struct Case {
        double v;
        int w, d;
        std::string out;
    };
    const std::vector<Case> cases = {
        {1234.5, 12, 4, "  0.1234E+04"},
        {static_cast<double>(-0.00012345f), 12, 4, " -0.1234E-03"},
        {1234.5, 8, 4, "********"},
        {0.0, 12, 4, "  0.0000E+00"},
        {9.9996, 10, 3, " 0.100E+02"},
        {9.9996, 9, 3, "0.100E+02"},
        {-9.9996, 9, 3, "-.100E+02"},
        {static_cast<double>(1e-30f), 12, 3, "   0.100E-29"},
        {1e120, 12, 3, "   0.100+121"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt_e(c.v, c.w, c.d), c.out) << c.v << " E" << c.w << "." << c.d;
    EXPECT_EQ(fmt_a("ab", 5), "   ab");
    EXPECT_EQ(fmt_a("abcd", 2), "ab");
    EXPECT_EQ(fmt_a("abc", 3), "abc");
    EXPECT_EQ(fmt_a("abc", 0), "abc");
}

TEST(FixedWidthWrites, FormatsAndTrimmedDecimals) {
    int w = 0, d = 0;
    EXPECT_TRUE(parse_f_format("(F8.1)", w, d));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(d, 1);
    EXPECT_TRUE(parse_f_format(" (f16.6) ", w, d));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(d, 6);
    EXPECT_TRUE(parse_f_format("F10.3", w, d));
    for (const char* bad : {"(I5)", "(F8)", "(F8.)", "(F.2)", "(F8.1", "", "(E12.4)", "(F8.1x)"})
        EXPECT_FALSE(parse_f_format(bad, w, d)) << bad;

    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {{"  12.500", "12.5"}, {"100.", "100"},    {"0.000", "0"},
                                     {"  100", "100"},     {"********", "********"}, {"-0.250", "-0.25"},
                                     {"1200.0 ", "1200"}};
    for (const Case& c : cases) EXPECT_EQ(trim_decimals(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------------------------------------

TEST(ListDirectedReads, Integers) {
    struct Case {
        std::string text;
        int status;
        int32_t value;  // after the read, starting from 77
    };
    const std::vector<Case> cases = {
        {"+5", LR_OK, 5},        {"  42  ", LR_OK, 42},   {"-17", LR_OK, -17},      {"\t9", LR_OK, 9},
        {"1 2", LR_OK, 1},       {"1,2", LR_OK, 1},       {"7,", LR_OK, 7},         {"7/", LR_OK, 7},
        {"3*7", LR_OK, 7},       {"-2147483648", LR_OK, std::numeric_limits<int32_t>::min()},
        {"1.5", LR_BAD, 77},     {"12abc", LR_BAD, 77},   {"0x1F", LR_BAD, 77},     {"2147483648", LR_BAD, 77},
        {"-", LR_BAD, 77},       {"+", LR_BAD, 77},       {"1e3", LR_BAD, 77},      {"'7'", LR_BAD, 77},
        {"0*5", LR_BAD, 77},     {"", LR_END, 77},        {"   ", LR_END, 77},
        {",5", LR_OK, 77},       // a null item leaves the target alone
        {"/", LR_OK, 77},        {"2*", LR_OK, 77},       {"2* 5", LR_OK, 77},
    };
    for (const Case& c : cases) {
        int32_t v = 77;
        EXPECT_EQ(list_read(c.text, v), c.status) << "[" << c.text << "]";
        EXPECT_EQ(v, c.value) << "[" << c.text << "]";
    }
}

TEST(ListDirectedReads, Reals) {
    struct Case {
        std::string text;
        int status;
        float value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"1.5E3", LR_OK, 1500.0f},   {"1.5e+03", LR_OK, 1500.0f}, {"1.5d3", LR_OK, 1500.0f},
        {"1.5Q3", LR_OK, 1500.0f},   {"1.5+3", LR_OK, 1500.0f},   {"1.5-3", LR_OK, 0.0015f},
        {".5", LR_OK, 0.5f},         {"5.", LR_OK, 5.0f},         {"+.5", LR_OK, 0.5f},
        {"-.5", LR_OK, -0.5f},       {"12", LR_OK, 12.0f},        {"  -3.25 , 8", LR_OK, -3.25f},
        {"1,5", LR_OK, 1.0f},        // a comma separates: no decimal comma
        {"1.5 E3", LR_OK, 1.5f},     {"1e50", LR_OK, inf},        {"-1e50", LR_OK, -inf},
        {"3.4028236e38", LR_OK, inf}, {"1e-50", LR_OK, 0.0f},     {"inf", LR_OK, inf},
        {"-Infinity", LR_OK, -inf},  {"1e-40", LR_OK, 1e-40f},
        {".", LR_BAD, 7.0f},         {"-", LR_BAD, 7.0f},         {"1.5e", LR_BAD, 7.0f},
        {"e5", LR_BAD, 7.0f},        {".e5", LR_BAD, 7.0f},       {"-.e3", LR_BAD, 7.0f},
        {"1.2.3", LR_BAD, 7.0f},     {"1.5E3abc", LR_BAD, 7.0f},  {"abc", LR_BAD, 7.0f},
        {"5e+", LR_BAD, 7.0f},       {"nanx", LR_BAD, 7.0f},      {"", LR_END, 7.0f},
    };
    for (const Case& c : cases) {
        float v = 7.0f;
        EXPECT_EQ(list_read(c.text, v), c.status) << "[" << c.text << "]";
        EXPECT_EQ(v, c.value) << "[" << c.text << "]";
    }
    float v = 0.0f;
    ASSERT_EQ(list_read("nan", v), LR_OK);
    EXPECT_TRUE(std::isnan(v));
    // The nearest single-precision value, not a double rounded twice.
    ASSERT_EQ(list_read("0.1", v), LR_OK);
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    EXPECT_EQ(bits, 0x3DCCCCCDu);
    double d = 0;
    ASSERT_EQ(list_read("1e-320", d), LR_OK);
    EXPECT_GT(d, 0.0);
    ASSERT_EQ(list_read("1D400", d), LR_OK);
    EXPECT_TRUE(std::isinf(d));
}

TEST(ListDirectedReads, LogicalsAndTexts) {
    struct Case {
        std::string text;
        int status;
        bool value;  // starting from true for T-less cases is ambiguous: start from the opposite
    };
    const std::vector<Case> cases = {
        {"T", LR_OK, true},      {"t", LR_OK, true},     {".TRUE.", LR_OK, true}, {".false.", LR_OK, false},
        {"F", LR_OK, false},     {"Faux", LR_OK, false}, {".t", LR_OK, true},     {"Tabc", LR_OK, true},
    };
    for (const Case& c : cases) {
        bool v = !c.value;
        EXPECT_EQ(list_read(c.text, v), c.status) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (const char* bad : {"yes", "1", ".", "0", "'T'"}) {
        bool v = true;
        EXPECT_EQ(list_read(bad, v), LR_BAD) << bad;
        EXPECT_TRUE(v) << bad;
    }

    std::string s = "old";
    EXPECT_EQ(list_read("'ab c',d", s), LR_OK);
    EXPECT_EQ(s, "ab c");
    EXPECT_EQ(list_read("ab c", s), LR_OK);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(list_read("'it''s'", s), LR_OK);
    EXPECT_EQ(s, "it's");
    EXPECT_EQ(list_read("\"x y\"", s), LR_OK);
    EXPECT_EQ(s, "x y");
    EXPECT_EQ(list_read("'open", s), LR_BAD);
    EXPECT_EQ(s, "x y");
}

TEST(ListDirectedReads, SeveralItems) {
    int32_t i = 0, j = 8;
    EXPECT_EQ(list_read("3*2", i, j), LR_OK);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 2);

    i = 0, j = 8;
    EXPECT_EQ(list_read("1,,3", i, j), LR_OK);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 8);  // null item

    i = 0, j = 8;
    EXPECT_EQ(list_read("1/ 3", i, j), LR_OK);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 8);  // the slash ends the read

    i = 0, j = 8;
    EXPECT_EQ(list_read("2 3x", i, j), LR_BAD);
    EXPECT_EQ(i, 2);  // assigned before the bad item
    EXPECT_EQ(j, 8);

    i = 0, j = 8;
    EXPECT_EQ(list_read("4,", i, j), LR_END);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(j, 8);

    i = 0, j = 8;
    EXPECT_EQ(list_read("1 ,2", i, j), LR_OK);  // blanks around a comma make one separator
    EXPECT_EQ(j, 2);

    int32_t n = 0;
    float x = 0;
    bool q = false;
    std::string name;
    EXPECT_EQ(list_read(" 12, 2.5E1  .T.  'LS 8' ", n, x, q, name), LR_OK);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(x, 25.0f);
    EXPECT_TRUE(q);
    EXPECT_EQ(name, "LS 8");
}

TEST(ListDirectedReads, SingleValueHelpersLeaveTheTargetOnFailure) {
    int32_t v = 5;
    EXPECT_TRUE(read_int(" 12 trailing words", v));
    EXPECT_EQ(v, 12);
    for (const char* text : {"", "abc", ",3", "/", "2*", "1.5"}) {
        v = 5;
        EXPECT_FALSE(read_int(text, v)) << text;
        EXPECT_EQ(v, 5) << text;
    }
    float f = 1.0f;
    EXPECT_TRUE(read_real("2.5,3", f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(read_real("x", f));
    EXPECT_EQ(f, 2.5f);
    double d = 0;
    EXPECT_TRUE(read_real8("1.25D-1", d));
    EXPECT_EQ(d, 0.125);
    bool b = false;
    EXPECT_TRUE(read_logical(".TRUE.", b));
    EXPECT_TRUE(b);
}

// ---------------------------------------------------------------------------------------------

// Makes a French locale current for the process (compiling one into a scratch folder when the
// system has none installed); restores the "C" locale at the end.
class FrenchLocale {
public:
    FrenchLocale() {
        for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR", "fr_FR@euro", "fr_BE.UTF-8"})
            if (std::setlocale(LC_ALL, name)) {
                check();
                return;
            }
        std::string out;
        std::string target = (dir_ / "fr_FR.UTF-8").string();
        if (rg_test::run_program({"localedef", "-i", "fr_FR", "-f", "UTF-8", target}, &out) > 1) {
            why_ = "no French locale is installed and localedef could not make one: " + out;
            return;
        }
        env_ = std::make_unique<rg_test::ScopedEnv>("LOCPATH", dir_.path());
        if (std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
            check();
            return;
        }
        why_ = "no French locale could be selected";
    }
    ~FrenchLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return why_.empty(); }
    const std::string& why() const { return why_; }

private:
    void check() {
        if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) why_ = "the French locale has no decimal comma";
    }
    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedEnv> env_;
    std::string why_;
};

TEST(NumberText, DoesNotDependOnTheLocale) {
    FrenchLocale fr;
    if (!fr.active()) GTEST_SKIP() << fr.why();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5");  // the locale is really in effect for the C library

    EXPECT_EQ(fmt_f(1.5, 5, 1), "  1.5");
    EXPECT_EQ(fmt_e(1234.5, 12, 4), "  0.1234E+04");
    float x = 0;
    EXPECT_EQ(list_read("1.5", x), LR_OK);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(list_read("1,5", x), LR_OK);
    EXPECT_EQ(x, 1.0f);
    std::string b;
    int32_t lb = 0;
    f2b(12.5f, b, "(F8.2)", lb);
    EXPECT_EQ(b, "12.5");
    EXPECT_EQ(f2b_text(12.5f, "(F8.2)"), "12.5");
    EXPECT_EQ(decimals_text(1.5, 2), "1.50");
    EXPECT_EQ(shortest_text(1.5f), "1.5");
    EXPECT_EQ(shortest_text(1.5), "1.5");
}

// The free-width texts of messages and traces, against texts written here: the shortest text that
// reads back as the same float or double, and a fixed count of decimals with the exact binary value
// rounded (ties to even, as printf in the C locale), for halves, negatives, large values, infinities
// and NaN.
TEST(NumberText, ShortestAndFixedDecimals) {
    const float nan_f = std::numeric_limits<float>::quiet_NaN(), inf_f = std::numeric_limits<float>::infinity();
    const struct {
        float v;
        const char* out;
    } floats[] = {
        {0.1f, "0.1"},       {-3.0f, "-3"},         {0.0f, "0"},          {-0.0f, "-0"},
        {1e20f, "1e+20"},    {1.5e-7f, "1.5e-07"},  {123456.79f, "123456.79"}, {16777216.0f, "16777216"},
        {2.5f, "2.5"},       {-1234.5f, "-1234.5"}, {3.4028235e38f, "3.4028235e+38"},
        {nan_f, "nan"},      {inf_f, "inf"},        {-inf_f, "-inf"},
    };
    for (const auto& c : floats) EXPECT_EQ(shortest_text(c.v), c.out) << c.out;
    // A float widened to a double shows the digits the float carries beyond its own shortest text.
    EXPECT_EQ(shortest_text(double(0.1f)), "0.10000000149011612");
    EXPECT_EQ(shortest_text(0.1), "0.1");
    EXPECT_EQ(shortest_text(-2.5e-300), "-2.5e-300");

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        int decimals;
        const char* out;
    } fixed[] = {
        {0.125, 2, "0.12"},   {0.375, 2, "0.38"},    {-0.125, 2, "-0.12"},  {2.675, 2, "2.67"},  // 2.675 is below
        {2.5, 0, "2"},        {3.5, 0, "4"},         {-2.5, 0, "-2"},       {0.5, 0, "0"},
        {-0.001, 2, "-0.00"}, {1234.5678, 1, "1234.6"}, {-98765.4321, 3, "-98765.432"},
        {double(0.1f), 6, "0.100000"}, {double(0.1f), 9, "0.100000001"}, {double(123456.79f), 3, "123456.789"},
        {1e20, 1, "100000000000000000000.0"}, {1.0, 25, "1.00000000000000000"},  // 17 decimals at most
        {nan, 2, "nan"},      {inf, 3, "inf"},       {-inf, 1, "-inf"},
    };
    for (const auto& c : fixed) EXPECT_EQ(decimals_text(c.v, c.decimals), c.out) << c.out;
    // The largest double in full: its 309 digits and the decimals asked.
    const std::string big = decimals_text(std::numeric_limits<double>::max(), 2);
    EXPECT_EQ(big.size(), 309u + 3u);
    EXPECT_EQ(big.substr(0, 17), "17976931348623157");
    EXPECT_EQ(big.substr(big.size() - 3), ".00");
    EXPECT_EQ(decimals_text(-std::numeric_limits<double>::max(), 17).size(), 1u + 309u + 18u);
}

}  // namespace
