#include "foundation/settings_text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SettingsText, Integers) {
    struct Case {
        int32_t v;
        std::size_t len;
        std::string out;
    };
    const std::vector<Case> cases = {
        {-5, 10, "-5"},       {0, 16, "0"},           {2147483647, 16, "2147483647"},
        {-2147483647 - 1, 16, "-2147483648"},         {12345, 4, "****"},
        {-1234, 5, "-1234"},  {-12345, 5, "*****"},   {123, 40, "123"},
    };
    for (const Case& c : cases) {
        std::string b;
        int32_t lb = -1;
        i2b(c.v, b, lb, c.len);
        EXPECT_EQ(b, c.out) << c.v;
        EXPECT_EQ(lb, static_cast<int32_t>(c.out.size())) << c.v;
    }
}

TEST(SettingsText, RealsKeepOnlyTheDecimalsNeeded) {
    struct Case {
        float v;
        std::string fmt, out;
    };
    const std::vector<Case> cases = {
        {0.0f, "(F8.1)", "0"},
        {100.0f, "(F8.1)", "100"},
        {12.50f, "(F8.2)", "12.5"},
        {-0.25f, "(F8.3)", "-0.25"},
        {45.0f, "(F10.3)", "45"},
        {0.5f, "(F8.1)", "0.5"},
        {3.14159f, "(F16.6)", "3.14159"},
        {2.5f, "(F8.3)", "2.5"},
        {1234567.8f, "(F16.6)", "1234567.75"},   // k = 6: two decimals at most
        {123456789.0f, "(F16.6)", "123456792"},  // k = 8: no decimals
        {0.05f, "(F8.1)", "0.1"},
        {0.04f, "(F8.1)", "0"},
        {-0.04f, "(F8.1)", "0"},                 // no "-0"
        {-0.04f, "(F3.1)", "0"},
        {1e10f, "(F8.1)", "********"},           // does not fit the width
        {-12.5f, "(F4.1)", "****"},
        {1.0f, "(F8.3)", "1"},
        {10.0f, "(F8.3)", "10"},
        {-2.5f, "(F8.1)", "-2.5"},
    };
    for (const Case& c : cases) {
        std::string b = "stale";
        int32_t lb = -1;
        f2b(c.v, b, c.fmt, lb);
        EXPECT_EQ(b, c.out) << c.v << " " << c.fmt;
        EXPECT_EQ(lb, static_cast<int32_t>(c.out.size())) << c.v << " " << c.fmt;
    }
    std::string b;
    int32_t lb = -1;
    f2b(123.25f, b, "(F10.2)", lb, 4);  // longer than the caller's field
    EXPECT_EQ(b, "****");
    f2b(1.5f, b, "(I5)", lb);  // not a fixed-point format
    EXPECT_EQ(b, "");
    EXPECT_EQ(lb, 0);
}

TEST(SettingsText, HoursMinutesSecondsAreTruncated) {
    struct Case {
        float h;
        std::string out;
    };
    const std::vector<Case> cases = {
        {0.0f, "00:00:00"}, {13.5f, "13:30:00"}, {23.999f, "23:59:56"}, {1.0f / 3.0f, "00:20:00"},
        {99.99f, "99:59:23"}, {100.0f, "**:00:00"},
    };
    for (const Case& c : cases) {
        std::string b;
        int32_t lb = 0;
        t2b(c.h, b, lb);
        EXPECT_EQ(b, c.out) << c.h;
        EXPECT_EQ(lb, 8);
    }
    std::string b;
    int32_t lb = 0;
    l2b(true, b, lb);
    EXPECT_EQ(b, "1");
    EXPECT_EQ(lb, 1);
    l2b(false, b, lb);
    EXPECT_EQ(b, "0");
    EXPECT_EQ(log2int(true), 1);
    EXPECT_EQ(log2int(false), 0);
}

TEST(SettingsText, KeyCodesBothWays) {
    struct Case {
        int32_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {10065, "CTRL+\"A\""}, {-30, "SCN30"},         {20013, "SHFT+ASC13"},     {9970, "CTRL+SCN30"},
        {65, "\"A\""},         {34, "\"\"\""},         {126, "\"~\""},            {127, "ASC127"},
        {33, "ASC33"},         {80065, "LONG+\"A\""},  {150065, "LONG+CTRL+SHFT+ALT+\"A\""},
        {40112, "ALT+\"p\""},  {-286, "SCN286"},       {29714, "CTRL+SHFT+SCN286"}, {5000, "ASC5000"},
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        std::string b;
        int32_t lb = 0;
        k2b(c.code, b, lb);
        EXPECT_EQ(b, c.text) << c.code;
        EXPECT_EQ(lb, static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(b2k(c.text), c.code) << c.text;
    }
    std::string b;
    int32_t lb = 0;
    k2b(10000, b, lb);  // key 0: the prefixes are not written
    EXPECT_EQ(b, "0");
    k2b(0, b, lb);
    EXPECT_EQ(b, "0");

    EXPECT_EQ(b2k("55"), 55);
    EXPECT_EQ(b2k("0"), 0);
    EXPECT_EQ(b2k("CTRL+ASC13  "), 10013);
    EXPECT_EQ(b2k("ALT+CTRL+\"A\""), 0);  // prefixes out of order: the key part does not read
    EXPECT_EQ(b2k("ctrl+\"A\""), 0);      // prefixes are upper case only
    EXPECT_EQ(b2k("CTRL+XYZ"), 0);        // a misspelled key is no key
    EXPECT_EQ(b2k(""), 0);
    EXPECT_EQ(b2k("SCN"), 0);
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("k2b"), std::string::npos);
    EXPECT_NE(console.find("b2k"), std::string::npos);
}

TEST(SettingsText, Colours) {
    struct Case {
        std::string in;
        int32_t rgb;
        std::string field;  // the caller's field afterwards
    };
    const std::vector<Case> cases = {
        {"yellow", 0xFFFF00, "YELLOW"}, {"Black", 0x000000, "BLACK"},   {"white", 0xFFFFFF, "WHITE"},
        {"grey", 0x7F7F7F, "GREY"},     {"GRAY", 0x7F7F7F, "GRAY"},     {"red", 0xFF0000, "RED"},
        {"green", 0x00FF00, "GREEN"},   {"blue", 0x0000FF, "BLUE"},     {"cyan", 0x00FFFF, "CYAN"},
        {"magenta", 0xFF00FF, "MAGENTA"},
        {"orange", 0x7F7F7F, "ORANGE"}, {"#1a2B3c", 0x1A2B3C, "#1A2B3C"}, {"#FF", 0x0000FF, "#FF"},
        {"#F F", 0x0000FF, "#F F"},     {"#1234567", 0x123456, "#1234567"}, {"", 0x7F7F7F, ""},
        {" red", 0x7F7F7F, " RED"},     {"#", 0x000000, "#"},
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(txt2rgb(s), c.rgb) << c.in;
        EXPECT_EQ(s, c.field) << c.in;
    }
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "");  // none of these is an unreadable "#" value

    std::string bad = "#xyz";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(txt2rgb(bad), 0x7F7F7F);
    console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, " *** #XYZ : Unrecognised colour ***\n");
    std::string neg = "#-1";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(txt2rgb(neg), 0x7F7F7F);
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(rgb2txt(255), "#0000FF");
    EXPECT_EQ(rgb2txt(0x00FF00), "#00FF00");
    EXPECT_EQ(rgb2txt(0x1A2B3C), "#1A2B3C");
    EXPECT_EQ(rgb2txt(0), "#000000");
    EXPECT_EQ(rgb2txt(0x1000000), "#******");
    std::string back = rgb2txt(0xABCDEF);
    EXPECT_EQ(txt2rgb(back), 0xABCDEF);
}

TEST(SettingsText, FlagsAndVersion) {
    for (const char* t : {"yes", "1", "Y", "y", "1.0"}) EXPECT_TRUE(is_true(t)) << t;
    for (const char* t : {"True", "T", "on", "0", "", " 1", "no"}) EXPECT_FALSE(is_true(t)) << t;

    struct Case {
        int32_t v;
        std::string out;
    };
    const std::vector<Case> cases = {{4120, "4.1.2.0"}, {10305, "10.3.0.5"}, {0, "0.0.0.0"}, {999, "0.9.9.9"}};
    for (const Case& c : cases) {
        std::string t;
        int32_t l = 0;
        numver_to_char(c.v, t, l);
        EXPECT_EQ(t, c.out);
        EXPECT_EQ(l, static_cast<int32_t>(c.out.size()));
    }
}

}  // namespace
