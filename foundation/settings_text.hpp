// Values as the short left-adjusted texts written after a settings key, and back: integers, reals
// with as few decimals as needed, decimal hours, flags, colours, key codes and the version number.
// Each formatter leaves its text in buff (without trailing blanks) and its length in lb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Decimal text of ii4 in a field of min(len, 16) characters: asterisks when it does not fit.
void i2b(int32_t ii4, std::string& buff, int32_t& lb, std::size_t len = 16);

// rr4 under the fixed-point format fstr ("(F8.1)", "(F16.6)", ...), with no more decimals than a
// single-precision value carries, trailing zeros and a trailing point removed, left-adjusted
// ("12.5" for 12.50 under "(F8.2)"). A value that does not fit the width is asterisks; so is a
// text longer than len (0: no limit). A format that is not one F descriptor gives a blank text.
void f2b(float rr4, std::string& buff, std::string_view fstr, int32_t& lb, std::size_t len = 0);
// The f2b text of rr4 under fstr, as a value.
std::string f2b_text(float rr4, std::string_view fstr);

// Decimal hours as hh:mm:ss, each part truncated ("13:30:00" for 13.5), the hours in as many digits as
// they need past 99 ("100:00:00"); lb = the text's length (8 below 100 hours).
void t2b(float rr4, std::string& buff, int32_t& lb);

// "1" or "0"; lb = 1.
void l2b(bool qqq, std::string& buff, int32_t& lb);

// Key codes: modifier flags times 10000 plus the key (8 LONG, 1 CTRL, 2 SHFT, 4 ALT; a key above
// 5000 moves 1 into the flags and loses 10000; a negative key is minus a scan code).
// k2b writes "LONG+", "CTRL+", "SHFT+", "ALT+" in this order, then SCNnn, a character between double
// quotes (34..126) or ASCnn; a key of 0 is "0" alone. Writes a trace line on the console.
void k2b(int32_t kkk, std::string& buff, int32_t& lb);
// The code of a key text as k2b writes it (prefixes in upper case and in k2b's order). A key part
// that does not read gives 0 (no key). Writes a trace line on the console.
int32_t b2k(std::string_view buff);

// A colour (0xRRGGBB) from a name (BLACK, WHITE, GREY/GRAY, RED, GREEN, BLUE, CYAN, MAGENTA, YELLOW)
// or "#" and six hexadecimal digits (blanks among them ignored). The text is upper-cased in place.
// Anything else is grey 0x7F7F7F; a "#" text that does not read also gives a console line.
int32_t txt2rgb(std::string& string);
// "#RRGGBB", upper-case hexadecimal with leading zeros.
std::string rgb2txt(int32_t icol);

// True when the first character is "1", "Y" or "y".
bool is_true(std::string_view cc);
int32_t log2int(bool qqq);

// The version integer (major*1000 + minor*100 + patch*10 + build) as "major.minor.patch.build".
void numver_to_char(int32_t numver, std::string& cc1, int32_t& lc1);

// ---- The text of a settings file -------------------------------------------------------------------
//
// One reading of a settings file's bytes, shared by the program's reader, the settings editor and the
// window's Load setup, so that all three see the same lines. The encodings Windows editors write are
// understood: UTF-8 with or without its byte-order mark, UTF-16 little- or big-endian with its mark,
// and UTF-16 without a mark when the text starts with an ASCII character beside a zero byte (as the
// foundation's line reader tells it, utf16_to_utf8). Lines end in LF, CRLF or CR alone. Each line
// keeps its own bytes, so that a text written back changes only the lines whose text changed: an
// editor saves the file in its own encoding and with its own line ends, and loses nothing of it.

enum class TextEncoding { utf8, utf8_bom, utf16le_bom, utf16be_bom, utf16le, utf16be };
enum class LineEnd { none, lf, crlf, cr };

struct SettingsTextLine {
    std::string text;             // the line in UTF-8, without its end
    LineEnd end = LineEnd::none;  // none: the file's last line, ending with the file
    std::string raw;              // its bytes in the file, end included ("" for a line made anew)
};

struct SettingsText {
    TextEncoding encoding = TextEncoding::utf8;
    std::vector<SettingsTextLine> lines;
    std::string tail;  // bytes after the last whole character of a UTF-16 text (an odd last byte)
    // The line end most of the lines have (CRLF, the settings file's own, when none has one).
    LineEnd usual_end() const;
};

// The lines of a settings file's bytes.
SettingsText split_settings_text(std::string_view bytes);
// The bytes of the text: the byte-order mark of its encoding, then each line's own bytes when its
// text and end are those it was read with, else the line encoded anew, then the tail.
std::string join_settings_text(const SettingsText& text);
// One line and its end in an encoding. UTF-8 bytes that are not UTF-8 count as Latin-1 letters.
std::string encode_settings_line(std::string_view utf8, LineEnd end, TextEncoding encoding);
// The encoding's name as a user knows it: "UTF-8", "UTF-8 with BOM", "UTF-16 LE with BOM", ...
std::string_view text_encoding_name(TextEncoding encoding);
