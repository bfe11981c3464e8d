// Small text routines on the program's text fields: a text field is held as a std::string without its
// trailing blanks (a fixed field length, where it matters, is passed explicitly); window-side texts
// are NUL-terminated byte strings. Characters are single bytes; case routines touch ASCII letters only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Console

// What is shown on screen and written to the program's text files: the text in UTF-8. Every UTF-8
// character of the text is kept as it is; every other byte is taken as Windows Latin-1 (ISO 8859-1,
// with the printable Windows characters at 0x80..0x9F; the five codes that have none become U+FFFD)
// and converted; on Windows, in the process's ANSI code page when that is another single-byte one
// (foundation/platform/code_page.hpp). So a text made of a name read as UTF-8 and a Latin-1 literal
// comes out right whole.
std::string to_display_utf8(std::string_view text);

// What may reach a terminal: to_display_utf8 with every control character (C0 codes other than line
// feed and tab, DEL, and the C1 codes U+0080..U+009F) replaced by a blank, byte for byte, so no
// escape sequence from a file ever drives the terminal.
std::string to_terminal_text(std::string_view text);
// Text taken from a file keeps its printable bytes: every C0 control byte (0..31) and DEL becomes a
// blank. Names are read through it.
void blank_controls(std::string& text);
std::string controls_blanked(std::string_view text);
// A name as the program keeps it from the file it is read from (fields, airports, airspace zones, IGC
// header lines): control bytes blanked and the text in UTF-8, a name written in Windows Latin-1
// converted once, here, so that every file the program writes holds it in UTF-8.
std::string utf8_name(std::string_view raw);

// Writes one line of the console trace, shown as to_terminal_text, and flushes it (unless flush is
// false: a reader writing many trace lines flushes once when it is done). It goes to standard output,
// except in a batch run, whose trace goes to the log (trace_line, foundation/logfile.hpp).
void console_line(std::string_view text, bool flush = true);
// A free-format console line: one blank, then the text.
void console_free(std::string_view text, bool flush = true);

// ---------------------------------------------------------------------------------------------
// Helpers on blank-padded text

// The text with its leading blanks removed (and, the field being blank-padded, no trailing ones).
std::string left_adjust(std::string_view s);
// The text without trailing blanks.
std::string trimmed(std::string_view s);

// ---------------------------------------------------------------------------------------------
// Conversion between the two text forms

// Copies in_str up to its NUL, at most ls bytes (ls 0: the field length out_len) and at most out_len,
// into out_str; ls receives the number of bytes copied. in_str may be null (nothing copied).
void strcpy_c2f(const char* in_str, std::string& out_str, int32_t& ls, std::size_t out_len);
// Copies the trimmed text and a NUL into out_str (capacity out_cap bytes, the text cut to fit);
// ls receives the text's length.
void strcpy_f2c(std::string_view in_str, char* out_str, std::size_t out_cap, int32_t& ls);
// Blanks buff from its first NUL byte to its end.
void remove_trail_0(std::string& buff);
// Removes every NUL byte, closing the gap; writes the text to the console before and after.
void remove_0(std::string& buff);

// ---------------------------------------------------------------------------------------------
// Settings lines and lists

// Splits a settings line at its first "=", or when it has none at its first ":". Without either the
// key is the line unchanged and the value blank; otherwise both are left-adjusted.
void extract_key_val(std::string_view ligne, std::string& key, std::string& val);
// Splits a condition at a relation sign ("=", "!=", "<", "<=", ">", ">=", "[]": the last of these
// that occurs wins, at its first occurrence); rel receives the sign.
void extract_key_val_rel(std::string_view ligne, std::string& key, std::string& val, std::string& rel);
// Takes the first item of the list in val (separator: the first byte of sep) into buff, left-adjusted,
// and leaves the rest in val; a separator inside a pair of double quotes opened before it does not
// count (see the behaviour notes in text.cpp).
void extract_list(std::string& val, std::string& buff, std::string_view sep);
void extract_comma(std::string& val, std::string& buff);
// Takes the items of val one by one (each cut at 256 bytes, then at elem_len when elem_len > 0) into
// lst (lst[0] is item 1; lst is cleared first) and stops at the first empty item.
void read_list(std::string& val, int32_t& nb_lst, std::vector<std::string>& lst, std::string_view sep,
               std::size_t elem_len = 0);

// ---------------------------------------------------------------------------------------------
// Case and comparison

void majusc(std::string& strng);
void minusc(std::string& strng);
// True when the trimmed texts have the same length and the same characters, ASCII letters
// compared without case; leading blanks count.
bool case_blind_compare(std::string_view s1, std::string_view s2);
// The first index i (1..nb) with list[i-1] equal to buff (trailing blanks ignored, case
// significant); 0 when none. nb is limited to the size of list.
int32_t list_index(std::string_view buff, int32_t nb, std::span<const std::string> list);

// ---------------------------------------------------------------------------------------------
// French CSV style; each returns the trimmed length

// "," -> ";" and "." -> ",".
int32_t subs_dot_comma(std::string& ligne);
// "," -> ";".
int32_t subs_comma(std::string& ligne);
// "," -> "." and ";" -> "," (the inverse of subs_dot_comma).
int32_t from_frcsv(std::string& ligne);
// "," -> ";"; "." -> "," only inside a field that passes is_num, outside double quotes; writes a
// trace line with the first field.
int32_t to_frcsv(std::string& ligne);

// ---------------------------------------------------------------------------------------------
// Clean-up

// Every line feed (code 10) becomes "/".
void make_printable(std::string& str);
// A text that begins and ends with a double quote loses both; a text whose only non-blank character
// is one double quote becomes blank.
void remove_quotes(std::string& buff);
void remove_simple_quotes(std::string& buff);
// A text holding a blank is put between double quotes, cut at the field length len (0: no cut);
// writes the text to the console before and after.
void quote_spaces(std::string& strng, std::size_t len = 0);

// ---------------------------------------------------------------------------------------------
// Tests and generators

// Not empty and only digits, "-", "+", "." and "E"/"e" (no syntax check).
bool is_num(std::string_view str);
// Not empty and only the digits 0 to 9.
bool is_uint(std::string_view str);
// ccc becomes one random character, a digit (about three draws in ten) or an upper-case letter,
// from a generator seeded from the operating system's random source at its first use.
void random_char(std::string& ccc);
// The character random_char picks for a draw r of [0, 1).
char random_char_for(double r);
