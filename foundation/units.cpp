/*
 * Keeps the display unit system in the shared records and reads typed lengths and speeds into
 * metres or km/h. A chosen system sets four unit codes, and the conversion factors and labels are
 * then derived from those codes, so the codes have to be set first. The decode functions lower the
 * text, look for a unit suffix, read the number before it and scale the result; a bare number
 * takes the display unit passed in. convert_length follows a simpler path of its own, without the
 * lowering and the check for unknown words.
 */
#include "foundation/units.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "shared/app_records.hpp"
#include "shared/constants.hpp"
#include "shared/text_field.hpp"

namespace {

// Also turns km/h into knots, since a knot is one nautical mile per hour.
constexpr float kKmToNm = 0.5399568f;     // 1 / 1.852
constexpr float kMsToKnot = 1.943844f;    // 3.6 / 1.852

// 1-based position of the first occurrence of sub in s, 0 when absent.
std::size_t pos(std::string_view s, std::string_view sub) {
    // Counting from 1 leaves 0 for "absent" and lets callers test for 2 or more, meaning that
    // something stands before the suffix.
    std::size_t p = s.find(sub);
    return p == std::string_view::npos ? 0 : p + 1;
}

// A free-format read of one real. 0 and v set when a number was read; otherwise non-zero and v
// unchanged (an empty item, as in ",5", counts as unreadable).
int read_number(std::string_view text, float& v) {
    ListReader r(text);
    // Read into a local first, so that a failed or empty read leaves the caller's value alone.
    float x = 0.0f;
    int st = r.read(x);
    if (st != LR_OK) return st;
    if (r.last_null()) return 1;
    v = x;
    return 0;
}

// The value with its letters in lower case: unit suffixes are read without regard to case.
std::string lower(std::string_view val) {
    // Only A to Z change and the length stays the same, so positions found in the copy also hold
    // for the original.
    std::string s(val);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// A value with no unit suffix that still holds a word ("80 furlongs", "5 miles"): its unit cannot be
// read. Exponent letters of a number ("1e3", "1d3") do not count.
bool unknown_unit(std::string_view low) {
    for (std::size_t i = 0; i < low.size(); ++i) {
        const char c = low[i];
        if (c < 'a' || c > 'z') continue;
        // An exponent letter needs a digit or point before it and a digit or sign after it. "1e3"
        // passes, while the d of "5d" has nothing after it and counts as a word.
        const bool exponent = (c == 'e' || c == 'd') && i > 0 && ((low[i - 1] >= '0' && low[i - 1] <= '9') || low[i - 1] == '.') &&
                              i + 1 < low.size() &&
                              ((low[i + 1] >= '0' && low[i + 1] <= '9') || low[i + 1] == '+' || low[i + 1] == '-');
        if (!exponent) return true;
    }
    return false;
}

// read_number for the number of a suffixed value: a word left in it is a unit that cannot be read.
int read_plain(std::string_view low, float& v) { return unknown_unit(low) ? 1 : read_number(low, v); }

// The number before a unit suffix found at 1-based position p (len letters): the word must end with
// the suffix ("80 miles" holds an "m" but is no metre), a plural "kts" aside.
int read_suffixed(std::string_view low, std::size_t p, std::size_t len, float& v) {
    // Index from 0 of the character behind the suffix. For "80 miles" p is 4 and after is 4, where
    // an "i" follows, so the text is refused; for "120kts" the "s" is skipped and "120" is read.
    std::size_t after = p - 1 + len;
    if (after < low.size() && low.substr(p - 1, len) == "kt" && low[after] == 's') ++after;
    if (after < low.size() && low[after] >= 'a' && low[after] <= 'z') return 1;
    return read_plain(low.substr(0, p - 1), v);
}

std::string fstr(float v) {
    char buf[32];
    // to_chars writes no terminating NUL, so the end of the text comes from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

void set_units_cat() {
    switch (units.nunit) {
        case 0:
            units.nunitalt = 0; units.nunitdis = 0; units.nunitv = 0; units.nunitv_z = 0;
            break;
        case 1:
            units.nunitalt = 1; units.nunitdis = 1; units.nunitv = 1; units.nunitv_z = 1;
            break;
        // Differs from system 1 in the distance alone, which stays in kilometres.
        case 2:
            units.nunitalt = 1; units.nunitdis = 0; units.nunitv = 1; units.nunitv_z = 1;
            break;
        default:
            break;
    }
}

void set_conv_fact() {
    const bool ft = units.nunitalt == 1;
    const bool nm = units.nunitdis == 1;
    const bool kt = units.nunitv == 1;
    const bool ktz = units.nunitv_z == 1;
    units.fcvalt = ft ? one_foot_inv : 1.0f;
    units.fcvdis = nm ? kKmToNm : 1.0f;
    // The two speed factors start from different units: fcvv takes km/h (100 becomes about 54 kt),
    // fcvv_z takes m/s (10 becomes about 19.4 kt).
    units.fcvv = kt ? kKmToNm : 1.0f;
    units.fcvv_z = ktz ? kMsToKnot : 1.0f;
    set_text(unitc.cunitalt, ft ? "ft" : "m", 4);
    set_text(unitc.cunitdis, nm ? "NM" : "km", 4);
    set_text(unitc.cunitv, kt ? "kt" : (cmndta001.qfr ? "km/h" : "kph"), 4);
    set_text(unitc.cunitv_z, ktz ? "kt" : "m/s", 4);
}

void init_units() {
    units.nunit = 0;
    units.nunitalt = units.nunitdis = units.nunitv = units.nunitv_z = 0;
    set_conv_fact();
}

void set_units(std::string_view key, std::string_view val) {
    if (trim_trailing_blanks(key) == "Units") {
        std::string_view head = val.substr(0, 3);
        // Stays -1 for an unrecognised name, which then changes neither the system nor its codes.
        int32_t nu = -1;
        if (head == "Met") nu = 0;
        else if (head == "Imp") nu = 1;
        else if (head == "Aus") nu = 2;
        if (nu >= 0) {
            units.nunit = nu;
            set_units_cat();
        }
    }
    // Outside the key test on purpose of order: it runs after any change of codes above, and for
    // other keys it simply derives the same records again from the current codes.
    set_conv_fact();
}

void set_units_c(int32_t& nu, int32_t& nua, int32_t& nud, int32_t& nuv, int32_t& nuz) {
    units.nunit = nu;
    set_units_cat();
    set_conv_fact();
    nua = units.nunitalt;
    nud = units.nunitdis;
    nuv = units.nunitv;
    nuz = units.nunitv_z;
}

int32_t decode_alt(std::string_view value, int32_t nunitalt, float& xx) {
    const std::string low = lower(value);
    const std::string_view val = low;
    const std::size_t m = pos(val, "m");
    const std::size_t f = pos(val, "ft");
    // Position 2 or more means that text precedes the suffix; whether that text is a number is
    // left to read_suffixed.
    if (m >= 2) return read_suffixed(val, m, 1, xx);
    if (f >= 2) {
        int st = read_suffixed(val, f, 2, xx);
        // Scaled only after a successful read, because on failure xx still holds the caller's
        // value.
        if (st == 0) xx *= one_foot;
        return st;
    }
    if (m == 1 || f == 1) {
        xx = -9999.0f;
        return 1;
    }
    // No suffix was found, so the number is in feet or metres according to the code passed in.
    int st = read_plain(val, xx);
    if (st == 0 && nunitalt >= 1) xx *= one_foot;
    return st;
}

int32_t decode_dist(std::string_view value, int32_t nunitdis, float& xx) {
    const std::string low = lower(value);
    const std::string_view val = low;
    const std::size_t k = pos(val, "km");
    const std::size_t n = pos(val, "nm");
    // This also finds the "m" inside "km" and "nm", so the tests below try those two first. In
    // "5km" k is 2 and m is 3; testing m first would leave "5k" as the number.
    const std::size_t m = pos(val, "m");
    auto read_scaled = [&](std::size_t end, float factor) {
        // end equals m only for the plain metre suffix, one letter long; a match of "km" or "nm"
        // starts on its "k" or "n" and is two long.
        int st = read_suffixed(val, end, end == m ? 1 : 2, xx);
        if (st == 0) xx *= factor;
        return st;
    };
    auto no_number = [&]() {
        xx = -9999.0f;
        return 1;
    };
    if (k >= 2) return read_scaled(k, 1000.0f);
    if (k == 1) return n >= 2 ? read_scaled(n, one_n_mile) : no_number();
    if (n >= 2) return read_scaled(n, one_n_mile);
    if (n == 1) return no_number();
    if (m >= 2) return read_scaled(m, 1.0f);
    if (m == 1) return no_number();
    int st = read_plain(val, xx);
    if (st == 0 && nunitdis > 0) xx *= one_n_mile;
    return st;
}

int32_t decode_speed(std::string_view value, int32_t nunitv, float& xx) {
    const std::string low = lower(value);
    const std::string_view val = low;
    const std::size_t t = pos(val, "kt");
    std::size_t p = pos(val, "kph");
    std::size_t plen = 3;
    // Of the km/h spellings the one found furthest right wins; "kmh" is as long as "kph", so plen
    // stays 3.
    if (const std::size_t q = pos(val, "kmh"); q > p) p = q;
    if (const std::size_t q = pos(val, "km/h"); q > p) {
        p = q;
        // "km/h" needs its full length: in "100km/h" a length of 3 would leave the "h" behind the
        // suffix, and read_suffixed would refuse the text.
        plen = 4;
    }
    int st;
    if (p >= 2) {
        st = read_suffixed(val, p, plen, xx);
    } else if (t >= 2) {
        st = read_suffixed(val, t, 2, xx);
        if (st == 0) xx *= one_knot_km;
    } else if (t != 0 || p != 0) {
        // A suffix opens the text and no usable one follows, so there is no number to read.
        xx = -9999.0f;
        st = 1;
    } else {
        st = read_plain(val, xx);
        if (st == 0 && nunitv > 0) xx *= one_knot_km;
    }
    console_free(trimmed(val) + " " + std::to_string(st) + " " + fstr(xx));
    return st;
}

int32_t convert_length(std::string_view bb, float& xxx) {
    std::string b(bb.substr(0, 80));
    console_free(trimmed(b));
    const std::size_t pm = pos(b, "m");
    const std::size_t pf = pos(b, "ft");
    const std::size_t pn = pos(b, "nm");
    const std::size_t pl = pos(b, "ml");
    // "nm" and "ml" are tried before "m", which both contain or match in part. For "1.5nm" pn is 4
    // and pm is 5, so the cut at 4 leaves "1.5".
    std::size_t cut = 0;
    if (pn) cut = pn;
    else if (pl) cut = pl;
    else if (pm) cut = pm;
    else if (pf) cut = pf;
    if (cut) b.resize(cut - 1);
    // xxx needs a defined value on entry: after a failed read it is still printed and scaled
    // below.
    int st = read_number(b, xxx);
    console_free(std::to_string(pn) + " " + std::to_string(pl) + " " + std::to_string(pm) + " " +
                 std::to_string(pf) + " " + trimmed(b) + " " + std::to_string(st) + " " + fstr(xxx));
    if (pf) xxx *= one_foot;
    else if (pn) xxx *= one_n_mile;
    else if (pl) xxx *= one_s_mile;
    return st;
}

void convert_and_round(float& rv, float fact) {
    // Judged before the multiplication, so the size of the product does not matter: with a factor
    // of 3.28084, 9000 becomes 29528, while 12000 becomes about 39370.08 and keeps its fraction.
    const bool small = std::fabs(rv) < 10000.0f;
    rv *= fact;
    if (small) rv = static_cast<float>(nint(rv));
}
