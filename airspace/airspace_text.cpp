/*
 * Turns the text fields of an airspace record into values: signed degrees from a coordinate,
 * metres from a floor or ceiling, a class index, and the names a zone is shown under. Each entry
 * point trims and, for coordinates and altitudes, upper-cases its own copy of the text, so the
 * helpers above compare capitals only. Failure is signalled by the return value: a negative status
 * from extract_coord, a sentinel altitude from decode_alt_as. Nothing is kept between calls; the
 * language flag and the class names are read from shared records.
 */
#include "airspace/airspace_text.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"
#include "shared/constants.hpp"
#include "shared/text_field.hpp"

namespace {

constexpr std::size_t kCoordLen = 40;
constexpr std::size_t kAltLen = 32;
constexpr std::size_t kLongNameLen = 256;
constexpr std::size_t kShortNameLen = 16;

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

std::string_view ltrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_blank_char(s[i])) ++i;
    return s.substr(i);
}

std::string_view rtrim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && is_blank_char(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

// Position of the first of two letters in s, npos when neither occurs.
std::size_t first_of(std::string_view s, char a, char b) {
    const std::size_t pa = s.find(a), pb = s.find(b);
    // npos is the largest size_t, so the minimum picks the letter that was found, and stays npos
    // when neither was.
    return std::min(pa, pb);
}

// Dots written in place of colons: each '.' becomes ':' except the last one when it follows the
// last ':' (the decimal point). Returns the number of replacements.
int correct_dots(std::string& part) {
    const std::size_t jd = part.rfind('.');
    if (jd == std::string::npos) return 0;
    const std::size_t jc = part.rfind(':');
    // In "45.30.15" the last dot has no colon after it and stays a decimal point: "45:30.15", one
    // replacement. In "45.30:15" a colon follows the dot, so the dot is a separator too:
    // "45:30:15".
    const bool keep_last = jc == std::string::npos || jd > jc;
    int n = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '.' || (keep_last && i == jd)) continue;
        part[i] = ':';
        ++n;
    }
    return n;
}

// One field of a coordinate: a non-negative finite number.
bool read_field(std::string_view f, double& v) {
    f = rtrim(ltrim(f));
    // An empty field, as in "45::15", is refused rather than taken as zero.
    if (f.empty()) return false;
    double x = 0.0;
    // A minus sign is refused because the sign comes from the hemisphere letter alone.
    if (!parse_real_item(f, x) || !std::isfinite(x) || x < 0.0) return false;
    v = x;
    return true;
}

// Degrees, minutes and seconds (or degrees and decimal minutes, or decimal degrees) separated by ':'
// up to the hemisphere letter at `letter`; negative for the second letter of `letters`. sixty: set
// when minutes or seconds reach 60 (they are carried into the degrees all the same).
bool read_part(std::string_view part, std::size_t letter, char negative, double& value, bool& sixty) {
    std::string_view num = part.substr(0, letter);
    double f[3] = {0.0, 0.0, 0.0};
    int nf = 0;
    for (;;) {
        const std::size_t c = num.find(':');
        // Tested before the read, so a fourth field fails instead of being written past the end of
        // f.
        if (nf == 3) return false;
        if (!read_field(num.substr(0, c), f[nf])) return false;
        ++nf;
        if (c == std::string_view::npos) break;
        num = num.substr(c + 1);
    }
    // Fields not given stay 0, so one formula serves all three notations: "45:30:15" is 45 + 0.5 +
    // 0.004167 = 45.504167.
    value = f[0] + f[1] / 60.0 + f[2] / 3600.0;
    if (f[1] >= 60.0 || f[2] >= 60.0) sixty = true;
    if (part[letter] == negative) value = -value;
    return true;
}

void report_to_messages(int32_t level, const std::string& msg) {
    if (level == s_info) console_free(msg);
    else error_message_rgd(level, msg);
}

std::string bad_format_text(std::string_view str) {
    return (cmndta001.qfr ? "Format de coordonées incorrect : " : "Incorrect coordinates format: ") +
           slash_safe(rtrim(str));
}

// The first word of an altitude text (up to a blank or a bracket).
std::string_view first_word(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && !is_blank_char(s[n]) && s[n] != '(') ++n;
    return s.substr(0, n);
}

// The leading number of s after its blanks (digits, point, sign and exponent), read as a real.
bool leading_number(std::string_view s, float& v) {
    s = ltrim(s);
    std::size_t n = 0;
    // An 'E' counts only after a first character, as an exponent; callers must pass capitals.
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.' || s[n] == '+' || s[n] == '-' ||
                            (n > 0 && s[n] == 'E')))
        ++n;
    float x = 0.0f;
    if (n == 0 || !parse_real_item(s.substr(0, n), x) || !std::isfinite(x)) return false;
    v = x;
    return true;
}

// Position counted from 1 for the log line, 0 standing for not found.
std::string pos_text(std::size_t p) { return std::to_string(p == std::string::npos ? 0 : p + 1); }

}  // namespace

int32_t extract_coord(std::string_view str, float& rlat, float& rlon) {
    return extract_coord(str, rlat, rlon, report_to_messages);
}

int32_t extract_coord(std::string_view str, float& rlat, float& rlon, const AsReport& report) {
    // Calling an empty std::function would throw, so an empty report falls back to the default
    // one.
    const AsReport& out = report ? report : AsReport(report_to_messages);
    // Leading blanks go first, so that they do not use up the 40 characters looked at.
    const std::string t = upper(ltrim(str).substr(0, std::min(kCoordLen, ltrim(str).size())));

    const std::size_t p = first_of(t, 'N', 'S');
    if (p == std::string::npos) {
        out(s_error, bad_format_text(str));
        return -1;
    }
    std::string lat = t.substr(0, p + 1);
    std::string lon(ltrim(std::string_view(t).substr(p + 1)));
    // Only the longitude up to its letter counts; text after it is a comment.
    const std::size_t q = first_of(lon, 'E', 'W');
    if (q != std::string::npos) lon.resize(q + 1);

    // Corrections are reported before the fields are read, so a text that still fails gives this
    // warning and then the error.
    const int ncor = correct_dots(lat) + correct_dots(lon);
    if (ncor > 0) {
        const std::string tt = std::string(rtrim(lat)) + " " + lon;
        out(s_info, "extract_coord : " + std::to_string(ncor) + " correction(s)");
        out(s_warning, (cmndta001.qfr ? "Format de coordonées incorrect :/" : "Incorrect coordinates format:/") +
                           slash_safe(rtrim(str)) + "/" + slash_safe(tt) +
                           (cmndta001.qfr ? " (après correction)" : " (corrected)"));
    }

    double la = 0.0, lo = 0.0;
    bool sixty = false;
    // The test of q must come first: without a longitude letter lon may be empty, and lon.size() -
    // 1 would wrap around. The limits apply after minutes and seconds are added, so "89:60:00 N"
    // passes as 90.
    const bool ok = q != std::string::npos && read_part(lat, lat.size() - 1, 'S', la, sixty) &&
                    read_part(lon, lon.size() - 1, 'W', lo, sixty) && std::fabs(la) <= 90.0 && std::fabs(lo) <= 180.0;
    if (!ok) {
        out(s_error, bad_format_text(str));
        return -2;
    }
    if (sixty)
        out(s_warning, cmndta001.qfr ? "minutes ou secondes de 60 ou plus dans \"" + slash_safe(rtrim(str)) +
                                           "\" : reportées sur les degrés (60 minutes font un degré)"
                                     : "minutes or seconds of 60 or more in \"" + slash_safe(rtrim(str)) +
                                           "\": carried into the degrees (60 minutes make one degree)");
    // The outputs are written only here, which keeps the caller's values intact on every failure.
    rlat = float(la);
    rlon = float(lo);
    return 0;
}

bool alt_as_readable(std::string_view str) {
    const float v = decode_alt_as(str, false);
    // Both signs are tested because decode_alt_as negates its sentinel too when the text names the
    // ground.
    return v != kAsAltUnread && v != -kAsAltUnread;
}

float decode_alt_as(std::string_view str, bool log_unread) {
    std::string_view in = ltrim(str);
    const std::string s(rtrim(upper(in.substr(0, std::min(kAltLen, in.size())))));

    if (s == "SFC" || s == "GND") return 0.0f;
    const std::string_view w = first_word(s);
    if (w == "UNLIMITED" || w == "UNL" || w == "UNLIM" || w == "UNLTD") return kAsAltUnlimited;

    // Flight levels return here, before the search for "AGL" or "GND", so they are never negated:
    // "FL195" gives 195 x 30.48 = 5943.6.
    if (s.compare(0, 2, "FL") == 0) {
        float n = 0.0f;
        return leading_number(std::string_view(s).substr(2), n) ? n * 30.48f : kAsAltUnread;
    }

    std::size_t a = s.find("AGL");
    if (a == std::string::npos) a = s.find("GND");
    // "AMSL" is looked for before "MSL", which it contains; otherwise the cut would fall one
    // letter late and "1500 AMSL" would leave "1500 A".
    std::size_t b = s.find("AMSL");
    if (b == std::string::npos) b = s.find("MSL");
    if (b == std::string::npos) b = s.find("STD");
    std::size_t e = s.size();
    if (a != std::string::npos || b != std::string::npos) {
        e = 0;
        if (a != std::string::npos) e = std::max(e, a);
        if (b != std::string::npos) e = std::max(e, b);
    }
    // Cutting at the later reference word keeps the 'M' of "AMSL" from being taken for metres in
    // the search below.
    const std::string_view r = std::string_view(s).substr(0, e);
    const std::size_t m = r.find('M'), alt = r.find("ALT"), ft = r.find("FT"), f = r.find('F');
    std::size_t u = std::string::npos;
    for (std::size_t x : {m, alt, ft, f})
        if (x != std::string::npos && (u == std::string::npos || x > u)) u = x;
    // For "3500FT AGL", a is 7, r is "3500FT " and u is 4, so the number is "3500"; it becomes
    // 1066.8 m and is returned as -1066.8.
    const std::string_view numtext = u != std::string::npos ? r.substr(0, u) : r;

    float value = kAsAltUnread;
    float v = 0.0f;
    if (read_real(numtext, v) && std::isfinite(v)) {
        value = m == std::string::npos ? v * 0.3048f : v;
    } else if (log_unread) {
        log_message_f("decode_alt_AS : " + s + " " + pos_text(a) + " " + pos_text(b) + " " + std::to_string(e) + " " +
                      std::string(r) + " " + pos_text(m) + " " + pos_text(alt) + " " + pos_text(ft) + " " +
                      pos_text(f) + " " + std::to_string(numtext.size()));
    }
    // Applies to the unread sentinel as well, which is how +999999 arises.
    if (a != std::string::npos) value = -value;
    return value;
}

int32_t get_typ(std::string_view str) {
    const std::string_view t = rtrim(str);
    if (t == "UNCLASSIFIED") return typ_unc;
    if (t == "W") return typ_gsec;
    for (int32_t i = 0; i <= typ_unc; ++i)
        if (t == as000c.typ0(i)) return i;
    // A blank text gets an index of its own, so callers can tell a class left out from one that is
    // not known.
    if (ltrim(t).empty()) return typ_unc + 1;
    return typ_unc;
}

void clean_text(std::string& str) {
    const std::size_t n = rtrim(str).size();
    // The encoding decides the method: in UTF-8 the bytes E8 and E9 begin three-byte characters,
    // so replacing them singly would damage other letters.
    if (to_display_utf8(str) == str) {
        // UTF-8: the two-byte forms of the same three letters.
        std::string out;
        out.reserve(str.size());
        for (std::size_t i = 0; i < str.size(); ++i) {
            // The bound on i + 1 keeps the look at the second byte inside the text.
            if (i + 1 < n && str[i] == '\xC3' && (str[i + 1] == '\xA8' || str[i + 1] == '\xA9' || str[i + 1] == '\xA0')) {
                out += str[i + 1] == '\xA0' ? 'a' : 'e';
                // Steps over the second byte of the pair, already replaced by the one letter.
                ++i;
            } else {
                out += str[i];
            }
        }
        str = out;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (str[i] == '\xE8' || str[i] == '\xE9') str[i] = 'e';
        else if (str[i] == '\xE0') str[i] = 'a';
    }
}

void build_name(std::string& asn, std::string& assn, std::string_view ast, std::string_view asl,
                std::string_view ash, int32_t ityp) {
    // The zone name is copied first because asn is both input and output; both names are built
    // from this copy.
    const std::string name(rtrim(asn));
    assn = name.substr(0, utf8_cut_length(name, kShortNameLen));

    std::string l = name + " (";
    const bool has_type = !ltrim(ast).empty();
    // The range test guards the lookup in typ0. An unclassified zone shows only its type text:
    // name "PARIS", type "X", floor "SFC" and ceiling "FL195" give "PARIS (X) : SFC - FL195".
    if (ityp != typ_unc && ityp >= 0 && ityp < mxtyp) {
        l += rtrim(as000c.typ0(ityp));
        if (has_type) l += '-';
    }
    if (has_type) l += rtrim(ast);
    l += ") : ";
    l += rtrim(ltrim(asl));
    l += " - ";
    l += ltrim(ash);
    l = std::string(rtrim(l));
    if (l.size() > kLongNameLen) l.resize(kLongNameLen);
    asn = l;
}
