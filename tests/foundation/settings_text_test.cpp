#include "foundation/settings_text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <random>

#include "foundation/file_read.hpp"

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
        {99.99f, "99:59:23"}, {100.0f, "100:00:00"}, {1234.5f, "1234:30:00"},
    };
    for (const Case& c : cases) {
        std::string b;
        int32_t lb = 0;
        t2b(c.h, b, lb);
        EXPECT_EQ(b, c.out) << c.h;
        EXPECT_EQ(lb, int32_t(c.out.size()));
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

// ---- The text of a settings file ----------------------------------------------------------------------

// The text in an encoding (UTF-8 text; UTF-16 made of its code points).
std::string in_encoding(const std::string& utf8, TextEncoding e) {
    std::string out;
    if (e == TextEncoding::utf8_bom) out = "\xEF\xBB\xBF";
    if (e == TextEncoding::utf16le_bom) out = "\xFF\xFE";
    if (e == TextEncoding::utf16be_bom) out = "\xFE\xFF";
    return out + encode_settings_line(utf8, LineEnd::none, e);
}

// The lines the foundation's own line reader gives of the same bytes.
std::vector<std::string> line_reader_lines(const std::string& bytes) {
    LineReader r;
    r.open_text(bytes);
    std::vector<std::string> v;
    std::string_view l;
    while (r.next(l)) v.emplace_back(l);
    return v;
}

std::vector<std::string> texts(const SettingsText& t) {
    std::vector<std::string> v;
    for (const SettingsTextLine& l : t.lines) v.push_back(l.text);
    return v;
}

constexpr TextEncoding kEncodings[] = {TextEncoding::utf8,        TextEncoding::utf8_bom, TextEncoding::utf16le_bom,
                                       TextEncoding::utf16be_bom, TextEncoding::utf16le,  TextEncoding::utf16be};

// Every encoding and line end the program reads: the lines are those of the foundation's line reader,
// each with its end; written back unchanged the bytes are the file's, byte for byte.
TEST(SettingsTextFile, EveryEncodingAndLineEndSplitsAsTheProgramReadsAndComesBackWhole) {
    const std::vector<std::string> lines = {"Time_step=20", "# Montr\xC3\xA9" "al, 30 \xE2\x82\xAC", "", "Units=Imperial",
                                            "LK8000_Map_Path=/home/h\xC3\xA9l\xC3\xA8ne/\xF0\x9F\x97\xBA"};
    const std::pair<const char*, std::vector<LineEnd>> ends[] = {
        {"LF", {LineEnd::lf}}, {"CRLF", {LineEnd::crlf}}, {"CR", {LineEnd::cr}},
        {"mixed", {LineEnd::crlf, LineEnd::lf, LineEnd::cr}}};
    for (TextEncoding e : kEncodings)
        for (const auto& [name, cycle] : ends)
            for (bool final_end : {true, false}) {
                SCOPED_TRACE(std::string(text_encoding_name(e)) + ", " + name + (final_end ? "" : ", no final end"));
                std::string utf8;
                std::vector<LineEnd> want;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    const LineEnd end = i + 1 == lines.size() && !final_end ? LineEnd::none : cycle[i % cycle.size()];
                    utf8 += encode_settings_line(lines[i], end, TextEncoding::utf8);
                    want.push_back(end);
                }
                const std::string bytes = in_encoding(utf8, e);
                const SettingsText t = split_settings_text(bytes);
                EXPECT_EQ(t.encoding, e);
                EXPECT_EQ(texts(t), lines);
                EXPECT_EQ(texts(t), line_reader_lines(bytes));
                for (std::size_t i = 0; i < lines.size() && i < t.lines.size(); ++i) EXPECT_EQ(t.lines[i].end, want[i]) << i;
                EXPECT_EQ(join_settings_text(t), bytes);
            }
}

// A line whose text changes is written in the file's encoding with its own end; the other lines keep
// their bytes, even those that are no well-formed text (a lone surrogate, an odd last byte).
TEST(SettingsTextFile, AChangedLineIsWrittenInTheFilesEncodingTheOthersKeepTheirBytes) {
    for (TextEncoding e : kEncodings) {
        SCOPED_TRACE(text_encoding_name(e));
        std::string bytes = in_encoding("A=1\r\nB=\xC3\xA9\rC=3\n", e);
        const bool wide = e != TextEncoding::utf8 && e != TextEncoding::utf8_bom;
        if (wide) {
            // A lone high surrogate in line C, and an odd byte at the end.
            const bool be = e == TextEncoding::utf16be_bom || e == TextEncoding::utf16be;
            const std::size_t at = bytes.size() - 2;  // before the final LF
            bytes.insert(at, be ? std::string("\xD8\x01", 2) : std::string("\x01\xD8", 2));
            bytes += '\x7F';
        }
        SettingsText t = split_settings_text(bytes);
        ASSERT_EQ(t.lines.size(), 3u);
        EXPECT_EQ(t.lines[1].end, LineEnd::cr);
        t.lines[1].text = "B=\xE2\x82\xAC 5";
        const std::string out = join_settings_text(t);
        const SettingsText back = split_settings_text(out);
        ASSERT_EQ(back.lines.size(), 3u);
        EXPECT_EQ(back.encoding, e);
        EXPECT_EQ(back.lines[1].text, "B=\xE2\x82\xAC 5");
        EXPECT_EQ(back.lines[1].end, LineEnd::cr);
        EXPECT_EQ(back.lines[0].raw, t.lines[0].raw);
        EXPECT_EQ(back.lines[2].raw, t.lines[2].raw);
        EXPECT_EQ(out.substr(out.size() - (wide ? 1 : 0)), wide ? "\x7F" : "");
        // Nothing else changed: the first line and the last line's bytes, around the new line.
        EXPECT_EQ(out.find(t.lines[0].raw), bytes.find(t.lines[0].raw));
        EXPECT_NE(out.find(t.lines[2].raw), std::string::npos);
    }
    // Bytes that are no UTF-8 are Latin-1 letters when a UTF-16 file is written.
    EXPECT_EQ(encode_settings_line("h\xE9", LineEnd::crlf, TextEncoding::utf16le), std::string("h\0\xE9\0\r\0\n\0", 8));
    EXPECT_EQ(encode_settings_line("\xF0\x9F\x97\xBA", LineEnd::none, TextEncoding::utf16be), "\xD8\x3D\xDD\xFA");
}

// Any bytes at all: split as the foundation's reader splits them, and written back byte for byte.
TEST(SettingsTextFile, AnyBytesSplitAsTheReaderAndComeBackWhole) {
    std::mt19937 rng(60);
    const std::string alphabet("ab=\r\n\r\n\0\xC3\xA9\xFF\xFE\xEF\xBB\xBF\xD8\xDC ", 18);
    for (int n = 0; n < 3000; ++n) {
        std::string bytes;
        const int len = int(rng() % 40);
        for (int k = 0; k < len; ++k) bytes += alphabet[rng() % alphabet.size()];
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const SettingsText t = split_settings_text(bytes);
        EXPECT_EQ(texts(t), line_reader_lines(bytes));
        EXPECT_EQ(join_settings_text(t), bytes);
    }
}

TEST(SettingsTextFile, UsualLineEndAndNames) {
    EXPECT_EQ(split_settings_text("").usual_end(), LineEnd::crlf);
    EXPECT_EQ(split_settings_text("a\rb\rc\r\n").usual_end(), LineEnd::cr);
    EXPECT_EQ(split_settings_text("a\nb\r\nc").usual_end(), LineEnd::crlf);
    EXPECT_EQ(split_settings_text("a\nb\nc\r\n").usual_end(), LineEnd::lf);
    EXPECT_EQ(text_encoding_name(TextEncoding::utf16le_bom), "UTF-16 LE with BOM");
}

}  // namespace
