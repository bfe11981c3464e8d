// Values as the short left-adjusted texts written after a settings key, and back: integers, reals
// with as few decimals as needed, decimal hours, flags, colours, key codes and the version number.
// Each formatter leaves its text in buff (without trailing blanks) and its length in lb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Decimal text of ii4 in a field of min(len, 16) characters: asterisks when it does not fit.
void i2b(int32_t ii4, std::string& buff, int32_t& lb, std::size_t len = 16);

// rr4 under the fixed-point format fstr ("(F8.1)", "(F16.6)", ...), with no more decimals than a
// single-precision value carries, trailing zeros and a trailing point removed, left-adjusted
// ("12.5" for 12.50 under "(F8.2)"). A value that does not fit the width is asterisks; so is a
// text longer than len (0: no limit). A format that is not one F descriptor gives a blank text.
void f2b(float rr4, std::string& buff, std::string_view fstr, int32_t& lb, std::size_t len = 0);

// Decimal hours as hh:mm:ss, each part truncated ("13:30:00" for 13.5); lb = 8.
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
