#include "foundation/text.hpp"
#include "foundation/platform/code_page.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(TextForms, CToFieldCopiesUpToTheNulAndTheFieldLength) {
    std::string out = "stale";
    int32_t ls = 0;
    strcpy_c2f("a text longer than the field", out, ls, 6);
    EXPECT_EQ(out, "a text");
    EXPECT_EQ(ls, 6);

    ls = 3;
    strcpy_c2f("abcdef", out, ls, 10);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(ls, 3);

    ls = 0;
    strcpy_c2f("ab  ", out, ls, 10);  // trailing blanks count as copied
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(ls, 4);

    ls = 0;
    strcpy_c2f("", out, ls, 10);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ls, 0);

    ls = 0;
    strcpy_c2f(nullptr, out, ls, 10);
    EXPECT_EQ(ls, 0);
}

TEST(TextForms, FieldToCAndNulCleanUp) {
    char buf[8];
    int32_t ls = -1;
    strcpy_f2c("abc   ", buf, sizeof buf, ls);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(ls, 3);
    strcpy_f2c("much too long", buf, sizeof buf, ls);
    EXPECT_STREQ(buf, "much to");
    EXPECT_EQ(ls, 7);

    std::string f = "abc\0stale bytes"s;
    remove_trail_0(f);
    EXPECT_EQ(f, "abc");
    f = "no nul";
    remove_trail_0(f);
    EXPECT_EQ(f, "no nul");

    f = "a\0b\0c\0"s;
    ::testing::internal::CaptureStdout();
    remove_0(f);
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(f, "abc");
    EXPECT_NE(console.find(" remove_0 3 abc\n"), std::string::npos) << console;
}

TEST(SettingsLines, KeyAndValue) {
    struct Case {
        std::string line, key, val;
    };
    const std::vector<Case> cases = {
        {"Units = Imperial", "Units", "Imperial"},
        {"Time: 12:30", "Time", "12:30"},
        {"TrnFile=C:\\Terrain\\x.trn", "TrnFile", "C:\\Terrain\\x.trn"},
        {"C:\\Terrain", "C", "\\Terrain"},
        {"  no separator here  ", "  no separator here", ""},  // the whole line, not left-adjusted
        {"   Key   =   Value with = sign  ", "Key", "Value with = sign"},
        {"#Comment=kept", "#Comment", "kept"},
        {"=", "", ""},
        {"Lower=CaSe", "Lower", "CaSe"},
    };
    for (const Case& c : cases) {
        std::string key = "x", val = "y";
        extract_key_val(c.line, key, val);
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(val, c.val) << c.line;
    }
}

TEST(SettingsLines, RelationSigns) {
    struct Case {
        std::string line, key, rel, val;
    };
    const std::vector<Case> cases = {
        {"a<=b", "a", "<=", "b"}, {"a!=b", "a", "!=", "b"}, {"a >= 12", "a", ">=", "12"},
        {"a=b", "a", "=", "b"},   {"x<y", "x", "<", "y"},   {"cls[]A,B", "cls", "[]", "A,B"},
        {"plain", "plain", "", ""},
    };
    for (const Case& c : cases) {
        std::string key, val, rel;
        extract_key_val_rel(c.line, key, val, rel);
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(rel, c.rel) << c.line;
        EXPECT_EQ(val, c.val) << c.line;
    }
}

TEST(SettingsLines, ListItems) {
    struct Case {
        std::string val, item, rest;
    };
    const std::vector<Case> cases = {
        {"a, b,c", "a", " b,c"},                     // the rest keeps its leading blank
        {"  a  ,b", "a", "b"},
        {"single", "single", ""},
        {"  lone", "  lone", ""},                     // no separator: taken as it is
        {"", "", ""},
        {"\"x,y\",z", "\"x,y\"", "z"},                // a quoted comma does not count
        {"\"x,y\" ,z", "\"x,y\"", "z"},
        {"\"x,y\"qr", "\"x,y\"", "r"},                // no separator after the quote: one byte dropped
        {"a,\"b,c\"", "a", "\"b,c\""},                // a quote after the first separator protects nothing
        {"\"open,b", "\"open", "b"},
        {",x", "", "x"},
    };
    for (const Case& c : cases) {
        std::string val = c.val, item = "stale";
        extract_comma(val, item);
        EXPECT_EQ(item, c.item) << c.val;
        EXPECT_EQ(val, c.rest) << c.val;
    }
    std::string val = "a;b", item;
    extract_list(val, item, ";");
    EXPECT_EQ(item, "a");
    EXPECT_EQ(val, "b");
}

TEST(SettingsLines, ReadListStopsAtTheFirstEmptyItem) {
    std::string val = "a,,b";
    int32_t n = -1;
    std::vector<std::string> lst;
    read_list(val, n, lst, ",");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(lst, std::vector<std::string>{"a"});
    EXPECT_EQ(val, "b");

    val = "A, B ,Class C,D";
    read_list(val, n, lst, ",", 3);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(lst, (std::vector<std::string>{"A", "B", "Cla", "D"}));
    EXPECT_EQ(val, "");

    val = std::string(300, 'x');
    read_list(val, n, lst, ",");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(lst[0].size(), 256u);
}

TEST(CaseAndComparison, AsciiLettersOnly) {
    std::string s = "abc\xe9z-9";
    majusc(s);
    EXPECT_EQ(s, "ABC\xe9Z-9");
    minusc(s);
    EXPECT_EQ(s, "abc\xe9z-9");

    EXPECT_TRUE(case_blind_compare("igc", "IGC"));
    EXPECT_TRUE(case_blind_compare("igc  ", "IGC"));
    EXPECT_FALSE(case_blind_compare(" igc", "igc"));
    EXPECT_FALSE(case_blind_compare("igcx", "igc"));
    EXPECT_FALSE(case_blind_compare("\xe9", "\xc9"));

    std::vector<std::string> list = {"alpha", "Beta", "beta", "gamma"};
    EXPECT_EQ(list_index("beta", 4, list), 3);
    EXPECT_EQ(list_index("Beta   ", 4, list), 2);
    EXPECT_EQ(list_index("gamma", 3, list), 0);
    EXPECT_EQ(list_index("gamma", 99, list), 4);
    EXPECT_EQ(list_index("delta", 4, list), 0);
}

TEST(FrenchCsv, Conversions) {
    std::string l = "12.5,3.25,Name.igc";
    EXPECT_EQ(subs_dot_comma(l), 18);
    EXPECT_EQ(l, "12,5;3,25;Name,igc");
    EXPECT_EQ(from_frcsv(l), 18);
    EXPECT_EQ(l, "12.5,3.25,Name.igc");
    subs_comma(l);
    EXPECT_EQ(l, "12.5;3.25;Name.igc");

    l = "Flight.igc,12.5,-3.0E2,\"1.5\",a.b,7";
    ::testing::internal::CaptureStdout();
    to_frcsv(l);
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(l, "Flight.igc;12,5;-3,0E2;\"1.5\";a.b;7");
    EXPECT_NE(console.find("Flight.igc"), std::string::npos);
}

TEST(CleanUp, QuotesLineFeedsAndBlanks) {
    std::string s = "line1\nline2";
    make_printable(s);
    EXPECT_EQ(s, "line1/line2");

    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"\"abc\"", "abc"}, {"\"", ""},           {"   \"", ""},          {"\"abc", "\"abc"},
        {"\"a b \"", "a b"}, {" \"abc\"", " \"abc\""}, {"\"\"", ""},      {"plain", "plain"},
    };
    for (const Case& c : cases) {
        std::string t = c.in;
        remove_quotes(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
    s = "'x'";
    remove_simple_quotes(s);
    EXPECT_EQ(s, "x");
    s = "\"x\"";
    remove_simple_quotes(s);
    EXPECT_EQ(s, "\"x\"");

    ::testing::internal::CaptureStdout();
    s = "My Documents";
    quote_spaces(s);
    EXPECT_EQ(s, "\"My Documents\"");
    s = "NoBlank";
    quote_spaces(s);
    EXPECT_EQ(s, "NoBlank");
    s = "a b";
    quote_spaces(s, 4);
    EXPECT_EQ(s, "\"a b");
    ::testing::internal::GetCapturedStdout();
}

TEST(Tests, NumbersAndUnsignedIntegers) {
    for (const char* yes : {"12", "1-2", "-3.5E+2", "e", "12  "}) EXPECT_TRUE(is_num(yes)) << yes;
    for (const char* no : {"", "  ", "1 2", " 12", "1,5", "0x1"}) EXPECT_FALSE(is_num(no)) << no;
    for (const char* yes : {"0", "123", "42  "}) EXPECT_TRUE(is_uint(yes)) << yes;
    for (const char* no : {"", " 1", "-1", "+1", "1.0"}) EXPECT_FALSE(is_uint(no)) << no;
}

TEST(Tests, RandomCharacters) {
    // The mapping of draws to characters, at its edges.
    EXPECT_EQ(random_char_for(0.0), '0');
    EXPECT_EQ(random_char_for(0.0166), '0');
    EXPECT_EQ(random_char_for(0.0167), '1');
    EXPECT_EQ(random_char_for(0.2999), '9');
    EXPECT_EQ(random_char_for(0.3), 'A');
    EXPECT_EQ(random_char_for(0.9999), 'Z');
    EXPECT_EQ(random_char_for(0.65), 'A' + 13);

    std::set<char> seen;
    std::string c = "stale";
    for (int i = 0; i < 5000; ++i) {
        random_char(c);
        ASSERT_EQ(c.size(), 1u);
        ASSERT_TRUE((c[0] >= '0' && c[0] <= '9') || (c[0] >= 'A' && c[0] <= 'Z')) << int(c[0]);
        seen.insert(c[0]);
    }
    EXPECT_EQ(seen.size(), 36u);  // every character comes up in 5000 draws
}

TEST(Display, Utf8StaysAndOtherBytesAreWindowsLatin1) {
    EXPECT_EQ(to_display_utf8("plain"), "plain");
    EXPECT_EQ(to_display_utf8("Param\xc3\xa8tres"), "Param\xc3\xa8tres");              // valid UTF-8
    EXPECT_EQ(to_display_utf8("Param\xe8tres"), "Param\xc3\xa8tres");                  // Latin-1
    EXPECT_EQ(to_display_utf8("45\xb0" "30'N"), "45\xc2\xb0" "30'N");                   // degree sign
    EXPECT_EQ(to_display_utf8("\x80 \x9c"), "\xe2\x82\xac \xc5\x93");                 // euro, oe
    EXPECT_EQ(to_display_utf8("\x81"), "\xef\xbf\xbd");                               // no character
    EXPECT_EQ(to_display_utf8("\xc0\xaf"), "\xc3\x80\xc2\xaf");                       // overlong: not UTF-8
    EXPECT_EQ(to_display_utf8("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xe2\x82\xac");       // surrogate: not UTF-8
    EXPECT_EQ(to_display_utf8("\xe2\x82"), "\xc3\xa2\xe2\x80\x9a");                   // cut sequence
    EXPECT_EQ(to_display_utf8("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");               // 4-byte UTF-8
}

}  // namespace

// Nothing from a file drives a terminal: control characters become blanks, byte for byte.
TEST(TerminalText, ControlCharactersBecomeBlanks) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"tab\tand\nline feed stay", "tab\tand\nline feed stay"},
        {"\x1B[2Jclear\x07", " [2Jclear "},
        {"cr\rover", "cr over"},
        {"del\x7F", "del "},
        {"C1 \xC2\x9B" "31m csi", "C1   31m csi"},          // U+009B, the one-byte CSI, in UTF-8
        {"caf\xC3\xA9 ok", "caf\xC3\xA9 ok"},               // UTF-8 text stays
        {"caf\xE9\x1B", "caf\xC3\xA9 "},                     // Latin-1 shown as UTF-8, ESC blanked
    };
    for (const auto& c : cases) EXPECT_EQ(to_terminal_text(c.in), c.out) << c.in;

    testing::internal::CaptureStdout();
    console_line("name\x1B]0;title\x07!");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "name ]0;title !\n");
}

TEST(TerminalText, NamesFromFilesKeepTheirPrintableBytes) {
    std::string s = "X\r\nB1200004\x01\x1F\x7F\xC3\xA9";
    blank_controls(s);
    EXPECT_EQ(s, "X  B1200004   \xC3\xA9");
    EXPECT_EQ(controls_blanked("a\tb"), "a b");  // a tab in a name is a blank too
}

// A byte that is not part of a UTF-8 character is decoded through the ANSI code page: Windows-1252 on
// Linux and wherever Windows runs with it (Wine's default). The table below is Unicode's mapping of
// Windows-1252 (CP1252.TXT), written here apart from the program's; every byte, alone and between
// UTF-8 characters.
TEST(Display, EveryNonUtf8ByteIsDecodedThroughTheAnsiCodePage) {
    const char32_t cp1252_80_9f[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    const auto utf8 = [](char32_t c) {
        std::string s;
        if (c == 0) c = 0xFFFD;  // no character in the code page
        if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
        } else {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
        }
        s += char(0x80 | (c & 0x3F));
        return s;
    };
    ASSERT_EQ(ansi_code_page_high_half(), windows_1252_high_half());
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char32_t c = b < 0xA0 ? cp1252_80_9f[b - 0x80] : char32_t(b);
        const std::string byte(1, char(b));
        EXPECT_EQ(to_display_utf8(byte), utf8(c)) << "byte " << b;
        EXPECT_EQ(to_display_utf8("\xc3\xa9" + byte + "x"), "\xc3\xa9" + utf8(c) + "x") << "byte " << b;
    }
}
