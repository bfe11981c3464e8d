// Numbers as text, the classic way: list-directed ("free format") reads, fixed-width formatted
// writes with asterisks on overflow, the two roundings and trimmed decimals.
// Nothing here depends on the C locale: a decimal point is always ".".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------------------------
// Roundings

// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3). Values beyond the 32-bit range
// saturate at its ends; NaN gives 0.
int32_t nint(float x);
int32_t nint(double x);

// Rounding that sends exact positive halves to the even neighbour: with i = x truncated toward zero,
// x - i exactly 0.5 gives i when i is even and i + 1 when odd; anything else is nint(x)
// (so 2.5 -> 2, 3.5 -> 4, -2.5 -> -3).
int32_t b_round(float x);

// x truncated toward zero as a 32-bit integer, saturating at the ends of the range; NaN gives 0.
int32_t trunc_int(double x);

// ---------------------------------------------------------------------------------------------
// Fixed-width writes (edit descriptors). A value that does not fit its width fills the field with
// asterisks (a negative value that does not fit included). A width of 0 means "as narrow as
// possible". Rounding to the shown decimals is exact, exact ties going to the even neighbour.

// Iw and Iw.m: right-aligned; with m >= 0 at least m digits with leading zeros (Iw.0 of 0 is blank).
std::string fmt_i(int64_t v, int w, int m = -1);
// Fw.d: right-aligned; "0" before the point for magnitudes below 1 when the width allows it.
std::string fmt_f(double v, int w, int d);
// Ew.d: 0.ddddE+xx, right-aligned (exponents beyond 99 as +xxx without the letter).
std::string fmt_e(double v, int w, int d);
// Aw: a shorter text is right-aligned, a longer one keeps its first w characters; w <= 0: as is.
std::string fmt_a(std::string_view s, int w);

// Reads a format of one F descriptor such as "(F8.1)", "F8.1" or "(F16.6)"; false when it is not one.
bool parse_f_format(std::string_view fstr, int& w, int& d);

// A decimal text with its trailing fractional zeros and then a trailing point removed, leading
// and trailing blanks removed ("  12.500" -> "12.5", "100." -> "100", "0.000" -> "0"). A text without
// a point only loses its blanks.
std::string trim_decimals(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Free-width texts, for messages, logs and traces.

// The shortest decimal text that reads back as the same value ("0.1", "-3", "1e+20", "inf", "nan"):
// the float one as a float reads it, the double one as a double does.
std::string shortest_text(float v);
std::string shortest_text(double v);
// v with `decimals` decimals (0 to 17), as printf's "%.Nf" writes it in the C locale: the exact
// binary value rounded, exact ties to the even neighbour ("0.12" for 0.125, "2.67" for 2.675, "-0.00"
// for -0.001, "nan", "-inf").
std::string decimals_text(double v, int decimals);

// ---------------------------------------------------------------------------------------------
// List-directed reads.
//
// The text is one record of items separated by blanks (or tabs), by a comma with optional blanks
// around it, or ended by a slash. Two commas in a row (or a comma first) give a null item, which
// leaves its target unchanged; "r*v" repeats v r times and "r*" gives r null items; a slash ends the
// read and leaves the remaining targets unchanged.
//   integer: [sign] digits, within the 32-bit range ("1.5", "12abc" and "0x1F" do not read);
//   real:    [sign] digits [. digits] or [sign] . digits, optional exponent E, D or Q with optional
//            sign, or a sign alone ("1.5+3"); also Inf, Infinity and NaN in any case; out-of-range
//            magnitudes become infinity or zero;
//   logical: optional ".", then T or F in any case, then anything up to the next separator
//            (".TRUE.", "t", "Faux"); "1", "yes" do not read;
//   text:    a quoted text ('...' or "...", a doubled quote inside standing for one) or the
//            characters up to the next separator.
//
// The status is that of a classic read: LR_OK (0) when every target was served (by a value, a null
// item or the slash), LR_END (-1) when the text ran out first, LR_BAD (1) when an item did not
// read as its target's type. Targets are assigned in order and never touched by a failing item.
enum ListReadStatus : int { LR_END = -1, LR_OK = 0, LR_BAD = 1 };

class ListReader {
public:
    explicit ListReader(std::string_view text) : text_(text) {}
    int read(int32_t& v);
    int read(float& v);
    int read(double& v);
    int read(bool& v);
    int read(std::string& v);
    // Status of the last failed or ending read (LR_OK while all went well).
    int status() const { return status_; }
    // The last read met a null item or the slash: its target was left unchanged.
    bool last_null() const { return last_null_; }

private:
    // Next item: LR_OK with `item` (`null` a null item, `quoted` a quoted text); LR_END; LR_BAD.
    int next(std::string& item, bool& null, bool& quoted);
    template <class T, class Convert>
    int read_item(T& v, Convert convert);
    int scan_token(std::string& item, bool& quoted);
    void skip_blanks();
    void consume_separator();

    std::string_view text_;
    std::size_t pos_ = 0;
    bool done_ = false;         // a slash ended the read
    int repeat_left_ = 0;       // items still to serve from the last repeat
    bool repeat_null_ = false;
    bool repeat_quoted_ = false;
    std::string repeat_item_;
    int status_ = LR_OK;
    bool last_null_ = false;
};

// Reads the targets in order from `text`; returns the status of the read (see above).
template <class... T>
int list_read(std::string_view text, T&... items) {
    ListReader r(text);
    int st = LR_OK;
    ((st = (st == LR_OK ? r.read(items) : st)), ...);
    return st;
}

// One value from the first item of `text`: true when a value was stored; otherwise (failure, empty
// text, null item) false and `v` unchanged.
bool read_int(std::string_view text, int32_t& v);
bool read_real(std::string_view text, float& v);
bool read_real8(std::string_view text, double& v);
bool read_logical(std::string_view text, bool& v);

// Conversions of a single item text (no separators), as the list-directed reads above do.
bool parse_int_item(std::string_view s, int32_t& v);
bool parse_real_item(std::string_view s, double& v);
bool parse_real_item(std::string_view s, float& v);
bool parse_logical_item(std::string_view s, bool& v);
