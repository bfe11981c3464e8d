/*
 * Converts coordinates between text and signed float degrees, and places task points that have
 * only x and y offsets. The writers break the magnitude into integer parts with split_dms or
 * split_cup, once writable has let the value through. CUP texts are read by decode_cu and texts
 * with a degree sign by decode_lat_lon; what_format chooses between them from the last letter, the
 * degree sign and the number of points, and turns their kBadCoord into 0. Some functions also
 * trace their intermediate values through console_free.
 */
#include "foundation/coord_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/numtext.hpp"
#include "foundation/text.hpp"

namespace {

// 1-based position of the first occurrence of c in s, 0 when absent.
std::size_t pos(std::string_view s, char c) {
    std::size_t p = s.find(c);
    return p == std::string_view::npos ? 0 : p + 1;
}

// A free-format read of one real; false (v unchanged) when the text holds no number.
bool read_number(std::string_view text, float& v) {
    ListReader r(text);
    float x = 0.0f;
    // A null item counts as no number, even though the read itself reports success. Reading into
    // the local x keeps v as the caller had it on failure.
    if (r.read(x) != LR_OK || r.last_null()) return false;
    v = x;
    return true;
}

// The shortest text that reads back as the same float. to_chars writes no terminating zero, so the
// length comes from r.ptr.
std::string fstr(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

struct Sexagesimal {
    int32_t d = 0;
    int32_t m = 0;
    int32_t s = 0;
};

// Whole degrees, minutes and rounded seconds of |x|, seconds and minutes carried at 60.
Sexagesimal split_dms(float x) {
    const float a = std::fabs(x);
    Sexagesimal r;
    r.d = trunc_int(a);
    const float mr = (a - static_cast<float>(r.d)) * 60.0f;
    r.m = trunc_int(mr);
    r.s = nint(static_cast<float>((mr - static_cast<float>(r.m)) * 60.0f));
    // Seconds carry before minutes, since the first carry can cause the second: 45.99999 splits
    // into 45, 59 and 59.96 seconds, rounds to 60 seconds, becomes 60 minutes and ends as 46, 0,
    // 0.
    while (r.s >= 60) {
        r.s -= 60;
        ++r.m;
    }
    while (r.m >= 60) {
        r.m -= 60;
        ++r.d;
    }
    return r;
}

// Any nlon other than 1 is taken as a longitude, here and in dms_letter.
int deg_width(int32_t nlon) { return nlon == 1 ? 2 : 3; }

// Angles beyond a full turn (or not numbers) are never written as if they were positions.
bool writable(float x) { return std::isfinite(x) && std::fabs(x) <= 360.0f; }

// The hemisphere letter of dms: zero counts as south or west.
char dms_letter(float x, int32_t nlon) {
    if (nlon == 1) return x > 0.0f ? 'N' : 'S';
    return x > 0.0f ? 'E' : 'W';
}

// Whole degrees, minutes and rounded thousandths of minutes of |x| (CUP form): 1000 thousandths give
// one more minute, not carried into the degrees.
void split_cup(float x, int32_t& d, int32_t& m, int32_t& th) {
    const float a = std::fabs(x);
    d = trunc_int(a);
    const float mr = (a - static_cast<float>(d)) * 60.0f;
    m = trunc_int(mr);
    th = nint(static_cast<float>((mr - static_cast<float>(m)) * 1000.0f));
    // 45.999995 has 59.9998 minutes, so th rounds to 1000 and the result is 45 degrees, 60
    // minutes, 0 thousandths, written "4560.000N". decode_cu accepts that 60 and reads it back as
    // 46.
    if (th >= 1000) {
        th -= 1000;
        ++m;
    }
}

std::string cup_text(float x, int dw, char neg, char pos_letter, bool dotted) {
    // The asterisks match the text they replace: dw degree digits, two of minutes, a point, three
    // decimals and the letter make dw + 7, and the dotted form has one point more.
    if (!writable(x)) return std::string(static_cast<std::size_t>(dw + (dotted ? 8 : 7)), '*');
    int32_t d, m, th;
    split_cup(x, d, m, th);
    std::string s = fmt_i(d, dw, dw);
    if (dotted) s += '.';
    s += fmt_i(m, 2, 2) + "." + fmt_i(th, 3, 3);
    // Zero gets N or E here, unlike dms_letter, which gives it S or W.
    s += x < 0.0f ? neg : pos_letter;
    return s;
}

// Reads a CUP coordinate: point at `dot` (1-based), degrees in the first `dw` characters, the
// hemisphere letter (the later of the first `pos_letter` and the first `neg_letter`) at p_lo..p_lo+2.
// Degrees beyond `limit`, minutes of 60 or more, and values that are not finite are not in the form.
float decode_cu(std::string_view str, std::size_t dot, int dw, char pos_letter, char neg_letter,
                std::size_t p_lo, float limit) {
    // The length is tested first, so that the index stays inside the text. dot lies beyond the
    // degrees in both callers, which also keeps the substr calls below within range.
    if (str.size() < dot || str[dot - 1] != '.') return kBadCoord;
    float deg = 0.0f;
    if (!read_number(str.substr(0, static_cast<std::size_t>(dw)), deg)) return kBadCoord;
    // Written as a negated range so that a NaN, for which each comparison is false, is refused
    // too.
    if (!(deg >= 0.0f && deg <= limit)) return kBadCoord;
    // pos gives 0 for a missing letter, so a text with neither letter fails the lower bound.
    const std::size_t p = std::max(pos(str, neg_letter), pos(str, pos_letter));
    if (p < p_lo || p > p_lo + 2) return kBadCoord;
    float mins = 0.0f;
    const std::size_t first = static_cast<std::size_t>(dw);  // 0-based start of the minutes
    // The minutes run from the end of the degrees to just before the letter. For "4532.500N",
    // first is 2 and p is 9, so six characters, "32.500", are read, and the result is 45 + 32.5 /
    // 60 = 45.5417.
    if (!read_number(str.substr(first, p - 1 - first), mins)) return kBadCoord;
    if (!(mins >= 0.0f && mins <= 60.0f)) return kBadCoord;  // 60.000: the writers' own carry
    const float v = deg + mins / 60.0f;
    // The degrees alone may equal the limit, so the sum is tested again: "9030.000N" passes the
    // first test with 90 and is refused here as 90.5.
    if (!(v <= limit)) return kBadCoord;
    return str[p - 1] == neg_letter ? -v : v;
}

}  // namespace

float decode_lat_cu(std::string_view str) { return decode_cu(str, 5, 2, 'N', 'S', 9, 90.0f); }

float decode_lon_cu(std::string_view str) { return decode_cu(str, 6, 3, 'E', 'W', 10, 180.0f); }

void dms(float lon, int32_t nlon, std::string& clon) {
    if (!writable(lon)) {
        clon.assign(static_cast<std::size_t>(deg_width(nlon) + 8), '*');
        return;
    }
    const Sexagesimal v = split_dms(lon);
    const int dw = deg_width(nlon);
    clon = fmt_i(v.d, dw, dw);
    clon += kDegreeSign;
    clon += fmt_i(v.m, 2, 2) + "'" + fmt_i(v.s, 2, 2) + "\"";
    clon += dms_letter(lon, nlon);
}

void dms_oa(float lon, int32_t nlon, std::string& clon) {
    if (!writable(lon)) {
        clon.assign(static_cast<std::size_t>(deg_width(nlon) + 8), '*');
        return;
    }
    const Sexagesimal v = split_dms(lon);
    const int dw = deg_width(nlon);
    clon = fmt_i(v.d, dw, dw) + ":" + fmt_i(v.m, 2, 2) + ":" + fmt_i(v.s, 2, 2) + " ";
    clon += dms_letter(lon, nlon);
}

void dms_d(float lon, int32_t nlon, std::string& clon) {
    if (!writable(lon)) {
        clon.assign(static_cast<std::size_t>(deg_width(nlon) + 11), '*');
        return;
    }
    const float a = std::fabs(lon);
    int32_t d = trunc_int(a);
    const float mr = (a - static_cast<float>(d)) * 60.0f;
    int32_t m = trunc_int(mr);
    const float sr = (mr - static_cast<float>(m)) * 60.0f;
    int32_t s = trunc_int(sr);
    const float frac = sr - static_cast<float>(s);
    // Above 0.994 the fraction counts as a full second, so 0.9945 gives 100 where plain rounding
    // would give 99. The trace below shows this value before it is carried.
    int32_t cs = frac > 0.994f ? 100 : nint(frac * 100.0f);
    console_free("dms_d " + fstr(lon) + " " + std::to_string(d) + " " + fstr(mr) + " " + std::to_string(m) +
                 " " + fstr(sr) + " " + std::to_string(s) + " " + std::to_string(cs));
    // The carries run from the smallest unit up, so that one can set off the next: 59 minutes, 59
    // seconds and 100 hundredths become one more degree with all the rest at 0.
    if (cs >= 100) {
        cs -= 100;
        ++s;
    }
    while (s >= 60) {
        s -= 60;
        ++m;
    }
    while (m >= 60) {
        m -= 60;
        ++d;
    }
    const int dw = deg_width(nlon);
    clon = fmt_i(d, dw, dw);
    clon += kDegreeSign;
    clon += fmt_i(m, 2, 2) + "'" + fmt_i(s, 2, 2) + "." + fmt_i(cs, 2, 2) + "\"";
    clon += dms_letter(lon, nlon);
}

void lat_cu(float lat, std::string& str) { str = cup_text(lat, 2, 'S', 'N', false); }
void lon_cu(float lon, std::string& str) { str = cup_text(lon, 3, 'W', 'E', false); }
void lat_cndr(float lat, std::string& str) { str = cup_text(lat, 2, 'S', 'N', true); }
void lon_cndr(float lon, std::string& str) { str = cup_text(lon, 3, 'W', 'E', true); }

float decode_lat_lon(std::string_view in_str) {
    std::string s(in_str);
    float sign = 1.0f;
    // The letter is taken out before the text is split, so it may stand in front as well as at the
    // end without disturbing the number beside it.
    const std::size_t hl = s.find_first_of("NSEW");
    if (hl != std::string::npos) {
        if (s[hl] == 'S' || s[hl] == 'W') sign = -1.0f;
        s.erase(hl, 1);
    }
    // Parts: degrees up to the degree sign, minutes up to the apostrophe, seconds up to the quote.
    std::string_view rest(s);
    std::string_view part_d, part_m, part_s;
    std::size_t k = rest.find(kDegreeSign);
    // Without a degree sign the whole text is the degrees, and the minutes and seconds stay 0.
    if (k == std::string_view::npos) {
        part_d = rest;
        rest = {};
    } else {
        part_d = rest.substr(0, k);
        if (!part_d.empty() && part_d.back() == '\xC2') part_d.remove_suffix(1);  // "°" written as UTF-8
        rest = rest.substr(k + 1);
    }
    k = rest.find('\'');
    // With no apostrophe k is npos and substr takes all that is left, so the remainder counts as
    // minutes and the seconds are empty.
    part_m = rest.substr(0, k);
    rest = k == std::string_view::npos ? std::string_view{} : rest.substr(k + 1);
    k = rest.find('"');
    part_s = rest.substr(0, k);

    float d = 0.0f, m = 0.0f, sec = 0.0f;
    // Degrees must be present, while blank minutes or seconds count as 0. Minutes or seconds that
    // hold something other than a number refuse the whole text.
    if (!read_number(part_d, d)) return kBadCoord;
    auto blank = [](std::string_view t) { return t.find_first_not_of(" \t") == std::string_view::npos; };
    if (!blank(part_m) && !read_number(part_m, m)) return kBadCoord;
    if (!blank(part_s) && !read_number(part_s, sec)) return kBadCoord;
    // The sign comes from the hemisphere letter alone, as fabs drops one written before the
    // degrees. A text of 45 degrees, 30 minutes and 36 seconds south gives -(45 + 0.5 + 0.01) =
    // -45.51.
    const float v = sign * (std::fabs(d) + m / 60.0f + sec / 3600.0f);
    return std::isfinite(v) ? v : kBadCoord;
}

int32_t what_format(std::string_view lat, float& xlat, std::string_view c_ori) {
    std::string t = left_adjust(lat);
    if (t.empty() || c_ori.size() < 2) return 0;
    const bool is_lat = c_ori[0] == 'N' || c_ori[0] == 'S';
    const char last = t.back();
    const bool ends_letter = last == c_ori[0] || last == c_ori[1];
    float v = 0.0f;
    int32_t kind = 0;
    if (ends_letter && t.find(kDegreeSign) != std::string::npos) {
        v = decode_lat_lon(t);
        kind = 1;
    } else if (ends_letter) {
        const auto points = std::count(t.begin(), t.end(), '.');
        // Both variants are brought to the one-point form decode_cu expects. "45.32.500N" loses
        // its first point; "4532500N" gets one before its last four characters, three decimals and
        // the letter. Both become "4532.500N".
        if (points == 2) {
            t.erase(t.find('.'), 1);
            console_free("what_format " + t);
        } else if (points == 0 && t.size() >= 4) {
            t.insert(t.size() - 4, ".");
            console_free("what_format " + t);
        }
        v = is_lat ? decode_lat_cu(t) : decode_lon_cu(t);
        kind = 2;
    } else {
        float x = 0.0f;
        if (!parse_real_item(t, x)) return 0;
        v = x;
        kind = 3;
    }
    const float limit = is_lat ? 90.0f : 360.0f;
    // This also catches kBadCoord from the decoders, whose magnitude of 10000 is beyond either
    // limit, and a NaN. xlat is written only after this test.
    if (!(std::fabs(v) <= limit)) return 0;
    xlat = v;
    return kind;
}

void decode_coord(std::string_view lat, std::string_view lon, float& xlat, float& xlon, int32_t& type) {
    // Both texts are converted whatever the first gives, so one output may be set while type is 0.
    // Check type before using either value.
    const int32_t a = what_format(lat, xlat, "NS");
    const int32_t b = what_format(lon, xlon, "WE");
    type = std::min(a, b);
}

int32_t cnv_coord(int32_t nb_wp, std::span<const int32_t> wpnum, std::span<const float> tpx,
                  std::span<const float> tpy, std::span<float> tplat, std::span<float> tplon) {
    const std::size_t room = std::min({wpnum.size(), tpx.size(), tpy.size(), tplat.size(), tplon.size()});
    if (room == 0) return 0;
    // last is inclusive and bounded by the shortest span: with nb_wp 5 and spans of 4 it is min(4,
    // 20, 3) = 3.
    const int32_t last = std::min({nb_wp - 1, int32_t{20}, static_cast<int32_t>(room) - 1});
    int32_t ref = -1;
    float dref = 0.0f;
    for (int32_t i = 1; i <= last; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        if (wpnum[u] <= 0) continue;
        const float d = std::hypot(tpx[u] - tpx[0], tpy[u] - tpy[0]);
        // The comparison is strict, so of equally distant points the first is kept, and a point at
        // the very place of point 0 is never the reference.
        if (d > dref) {
            dref = d;
            ref = i;
        }
    }
    console_free("cnv_coord " + std::to_string(nb_wp) + " ref " + std::to_string(ref) + " " + fstr(dref));
    // With no reference r falls back to 0, which keeps the reads below in range; dx and dy are
    // then 0.
    const std::size_t r = static_cast<std::size_t>(std::max(ref, 0));
    const float dx = tpx[r] - tpx[0];
    const float dy = tpy[r] - tpy[0];
    // dx and dy are divisors below, so a zero in either ends the conversion before any output is
    // written.
    if (ref < 0 || dx == 0.0f || dy == 0.0f) {
        console_free("Conversion impossible");
        return 0;
    }
    for (int32_t i = 1; i <= last; ++i) {
        const std::size_t u = static_cast<std::size_t>(i);
        if (wpnum[u] > 0) continue;
        // Latitude is scaled from y alone and longitude from x alone, so point 0 and the reference
        // must already have their coordinates. With latitudes 45 and 46 at those two, dy 100 and
        // an offset of 50, the point gets 45.5.
        tplat[u] = tplat[0] + (tpy[u] - tpy[0]) / dy * (tplat[r] - tplat[0]);
        tplon[u] = tplon[0] + (tpx[u] - tpx[0]) / dx * (tplon[r] - tplon[0]);
        console_free("cnv_coord " + std::to_string(i) + " " + fstr(tplat[u]) + " " + fstr(tplon[u]));
    }
    return 1;
}
