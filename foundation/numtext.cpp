#include "foundation/numtext.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Right-aligns s in w characters, or asterisks when it does not fit; w == 0 returns s.
std::string fit(const std::string& s, int w) {
    if (w <= 0) return s;
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Infinity and NaN in a field of w characters.
std::string special(double v, int w) {
    std::string s;
    if (std::isnan(v)) {
        s = "NaN";
    } else {
        bool neg = std::signbit(v);
        if (w == 0 || w >= (neg ? 9 : 8)) s = neg ? "-Infinity" : "Infinity";
        else s = neg ? "-Inf" : "Inf";
    }
    return fit(s, w);
}

// Decimal text of |v| with d decimals (exact, ties to even), without sign.
std::string fixed_digits(double a, int d) {
    std::string buf(static_cast<std::size_t>(330 + d), '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, d);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t trunc_int(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

int32_t nint(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.5) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.5) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::lround(x));
}

int32_t nint(float x) { return nint(static_cast<double>(x)); }

int32_t b_round(float x) {
    if (std::isnan(x)) return 0;
    int32_t i = trunc_int(x);
    double diff = static_cast<double>(x) - static_cast<double>(i);
    if (diff == 0.5) return (i % 2 == 0) ? i : i + 1;
    return nint(x);
}

// ---------------------------------------------------------------------------------------------

std::string fmt_i(int64_t v, int w, int m) {
    uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string digits = (m == 0 && v == 0) ? std::string() : std::to_string(mag);
    if (m > 0 && static_cast<int>(digits.size()) < m)
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    if (v < 0) digits.insert(0, 1, '-');
    return fit(digits, w);
}

std::string fmt_f(double v, int w, int d) {
    if (d < 0) d = 0;
    if (!std::isfinite(v)) return special(v, w);
    bool neg = std::signbit(v);
    std::string digits = fixed_digits(std::fabs(v), d);
    std::string ipart = digits.substr(0, digits.find('.'));
    std::string frac = d > 0 ? digits.substr(digits.find('.') + 1) : std::string();
    std::string sign = neg ? "-" : "";
    std::string full = sign + ipart + "." + frac;
    if (ipart == "0" && d > 0) {
        // The zero before the point is optional: kept when the width allows it.
        std::string bare = sign + "." + frac;
        if (w == 0) return bare;
        if (static_cast<int>(full.size()) <= w) return fit(full, w);
        return fit(bare, w);
    }
    return fit(full, w);
}

std::string fmt_e(double v, int w, int d) {
    if (d < 1) d = 1;
    if (!std::isfinite(v)) return special(v, w);
    bool neg = std::signbit(v);
    std::string mant;
    long expo = 0;
    if (v == 0.0) {
        mant.assign(static_cast<std::size_t>(d), '0');
    } else {
        std::string buf(static_cast<std::size_t>(40 + d), '\0');
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                               std::chars_format::scientific, d - 1);
        buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
        std::size_t epos = buf.find('e');
        for (std::size_t i = 0; i < epos; ++i)
            if (is_digit(buf[i])) mant += buf[i];
        expo = std::stol(buf.substr(epos + 1)) + 1;  // 0.ddd form
    }
    std::string etext;
    long ae = expo < 0 ? -expo : expo;
    if (ae <= 99) etext = std::string("E") + (expo < 0 ? "-" : "+") + fmt_i(ae, 2, 2);
    else if (ae <= 999) etext = std::string(expo < 0 ? "-" : "+") + fmt_i(ae, 3, 3);
    else return stars(w);
    std::string sign = neg ? "-" : "";
    std::string full = sign + "0." + mant + etext;
    std::string bare = sign + "." + mant + etext;
    if (w == 0) return bare;
    if (static_cast<int>(full.size()) <= w) return fit(full, w);
    return fit(bare, w);
}

std::string fmt_a(std::string_view s, int w) {
    if (w <= 0) return std::string(s);
    if (static_cast<int>(s.size()) >= w) return std::string(s.substr(0, static_cast<std::size_t>(w)));
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

bool parse_f_format(std::string_view f, int& w, int& d) {
    while (!f.empty() && is_blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && is_blank(f.back())) f.remove_suffix(1);
    if (!f.empty() && f.front() == '(') {
        if (f.back() != ')') return false;
        f = f.substr(1, f.size() - 2);
    }
    if (f.empty() || upper(f.front()) != 'F') return false;
    f.remove_prefix(1);
    std::size_t dot = f.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= f.size()) return false;
    std::string_view ws = f.substr(0, dot), ds = f.substr(dot + 1);
    for (char c : ws) if (!is_digit(c)) return false;
    for (char c : ds) if (!is_digit(c)) return false;
    if (ws.size() > 4 || ds.size() > 4) return false;
    int wv = 0, dv = 0;
    std::from_chars(ws.data(), ws.data() + ws.size(), wv);
    std::from_chars(ds.data(), ds.data() + ds.size(), dv);
    w = wv;
    d = dv;
    return true;
}

std::string trim_decimals(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string s(text);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Item conversions

bool parse_int_item(std::string_view s, int32_t& v) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size()) return false;
    int64_t acc = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        acc = acc * 10 + (s[i] - '0');
        if (acc > 2147483648LL) return false;
    }
    if (neg) acc = -acc;
    if (acc > std::numeric_limits<int32_t>::max() || acc < std::numeric_limits<int32_t>::min()) return false;
    v = static_cast<int32_t>(acc);
    return true;
}

namespace {

// A real item split into parts: kind 0 number, 1 infinity, 2 NaN; `norm` a text from_chars reads
// ("123.45e-7"); `mag` an estimate of the decimal exponent of the value for out-of-range results.
struct RealItem {
    int kind = 0;
    bool neg = false;
    std::string norm;
    long mag = 0;
    bool zero = true;
};

bool split_real(std::string_view s, RealItem& out) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.neg = s[i++] == '-';
    std::string_view rest = s.substr(i);
    if (equal_nocase(rest, "INF") || equal_nocase(rest, "INFINITY")) {
        out.kind = 1;
        return true;
    }
    if (equal_nocase(rest, "NAN") ||
        (rest.size() >= 5 && equal_nocase(rest.substr(0, 4), "NAN(") && rest.back() == ')')) {
        out.kind = 2;
        return true;
    }
    std::string ip, fp;
    while (i < s.size() && is_digit(s[i])) ip += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) fp += s[i++];
    }
    if (ip.empty() && fp.empty()) return false;
    std::string ex;
    if (i < s.size()) {
        char c = upper(s[i]);
        if (c == 'E' || c == 'D' || c == 'Q') ++i;
        else if (c != '+' && c != '-') return false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ex += s[i++];
        std::size_t start = i;
        while (i < s.size() && is_digit(s[i])) ex += s[i++];
        if (i == start) return false;
    }
    if (i != s.size()) return false;
    // Estimate of the decimal magnitude, for values beyond the range of the target.
    long e = 0;
    if (!ex.empty()) {
        std::size_t k = (ex[0] == '+' || ex[0] == '-') ? 1 : 0;
        long acc = 0;
        for (; k < ex.size(); ++k) acc = std::min(acc * 10 + (ex[k] - '0'), 100000000L);
        e = (ex[0] == '-') ? -acc : acc;
    }
    std::size_t nz = ip.find_first_not_of('0');
    if (nz != std::string::npos) {
        out.zero = false;
        out.mag = e + static_cast<long>(ip.size() - nz);
    } else {
        std::size_t fz = fp.find_first_not_of('0');
        if (fz != std::string::npos) {
            out.zero = false;
            out.mag = e - static_cast<long>(fz);
        }
    }
    out.norm = (ip.empty() ? std::string("0") : ip) + "." + (fp.empty() ? std::string("0") : fp);
    if (!ex.empty()) out.norm += "e" + ex;
    return true;
}

template <class F>
bool convert_real(std::string_view s, F& v) {
    RealItem it;
    if (!split_real(s, it)) return false;
    F r;
    if (it.kind == 1) {
        r = std::numeric_limits<F>::infinity();
    } else if (it.kind == 2) {
        r = std::numeric_limits<F>::quiet_NaN();
    } else if (it.zero) {
        r = 0;
    } else {
        auto res = std::from_chars(it.norm.data(), it.norm.data() + it.norm.size(), r);
        if (res.ec == std::errc::result_out_of_range)
            r = it.mag > 0 ? std::numeric_limits<F>::infinity() : F(0);
        else if (res.ec != std::errc() || res.ptr != it.norm.data() + it.norm.size())
            return false;
    }
    v = it.neg ? -r : r;
    return true;
}

}  // namespace

bool parse_real_item(std::string_view s, double& v) { return convert_real(s, v); }
bool parse_real_item(std::string_view s, float& v) { return convert_real(s, v); }

bool parse_logical_item(std::string_view s, bool& v) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '.') ++i;
    if (i >= s.size()) return false;
    char c = upper(s[i]);
    if (c == 'T') v = true;
    else if (c == 'F') v = false;
    else return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// List-directed reader

void ListReader::skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
}

void ListReader::consume_separator() {
    skip_blanks();
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == ',') {
        ++pos_;
    } else if (text_[pos_] == '/') {
        ++pos_;
        done_ = true;
    }
}

// Scans one item at pos_ (not a separator): the optional repeat prefix is left in the text for
// next() to see; returns LR_BAD for a quote that is not closed or is followed by something else.
int ListReader::scan_token(std::string& item, bool& quoted) {
    item.clear();
    quoted = false;
    if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
        char q = text_[pos_++];
        quoted = true;
        for (;;) {
            if (pos_ >= text_.size()) return LR_BAD;
            char c = text_[pos_];
            if (c == q) {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == q) {
                    item += q;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            item += c;
            ++pos_;
        }
        if (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != '/')
            return LR_BAD;
        return LR_OK;
    }
    while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != ',' && text_[pos_] != '/')
        item += text_[pos_++];
    return LR_OK;
}

int ListReader::next(std::string& item, bool& null, bool& quoted) {
    if (repeat_left_ > 0) {
        --repeat_left_;
        null = repeat_null_;
        quoted = repeat_quoted_;
        item = repeat_item_;
        return LR_OK;
    }
    if (done_) {
        null = true;
        return LR_OK;
    }
    skip_blanks();
    if (pos_ >= text_.size()) return LR_END;
    char c = text_[pos_];
    if (c == ',') {
        ++pos_;
        null = true;
        return LR_OK;
    }
    if (c == '/') {
        ++pos_;
        done_ = true;
        null = true;
        return LR_OK;
    }
    // Repeat prefix "r*".
    std::size_t q = pos_;
    while (q < text_.size() && is_digit(text_[q])) ++q;
    long repeat = 0;
    if (q > pos_ && q < text_.size() && text_[q] == '*') {
        for (std::size_t k = pos_; k < q; ++k) {
            repeat = repeat * 10 + (text_[k] - '0');
            if (repeat > 1000000000L) return LR_BAD;
        }
        if (repeat == 0) return LR_BAD;
        pos_ = q + 1;
    }
    if (int st = scan_token(item, quoted); st != LR_OK) return st;
    null = repeat > 0 && item.empty() && !quoted;
    if (repeat > 0) {
        repeat_left_ = static_cast<int>(repeat - 1);
        repeat_null_ = null;
        repeat_quoted_ = quoted;
        repeat_item_ = item;
    }
    consume_separator();
    return LR_OK;
}

template <class T, class Convert>
int ListReader::read_item(T& v, Convert convert) {
    last_null_ = false;
    if (status_ != LR_OK) return status_;
    std::string item;
    bool null = false, quoted = false;
    int st = next(item, null, quoted);
    if (st != LR_OK) return status_ = st;
    if (null) {
        last_null_ = true;
        return LR_OK;
    }
    if (!convert(item, quoted, v)) return status_ = LR_BAD;
    return LR_OK;
}

int ListReader::read(int32_t& v) {
    return read_item(v, [](const std::string& s, bool q, int32_t& t) { return !q && parse_int_item(s, t); });
}
int ListReader::read(float& v) {
    return read_item(v, [](const std::string& s, bool q, float& t) { return !q && parse_real_item(s, t); });
}
int ListReader::read(double& v) {
    return read_item(v, [](const std::string& s, bool q, double& t) { return !q && parse_real_item(s, t); });
}
int ListReader::read(bool& v) {
    return read_item(v, [](const std::string& s, bool q, bool& t) { return !q && parse_logical_item(s, t); });
}
int ListReader::read(std::string& v) {
    return read_item(v, [](const std::string& s, bool, std::string& t) {
        t = s;
        return true;
    });
}

namespace {
template <class T>
bool read_first(std::string_view text, T& v) {
    ListReader r(text);
    T tmp = v;
    if (r.read(tmp) != LR_OK || r.last_null()) return false;
    v = tmp;
    return true;
}
}  // namespace

bool read_int(std::string_view text, int32_t& v) { return read_first(text, v); }
bool read_real(std::string_view text, float& v) { return read_first(text, v); }
bool read_real8(std::string_view text, double& v) { return read_first(text, v); }
bool read_logical(std::string_view text, bool& v) { return read_first(text, v); }

std::string shortest_text(float v) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

std::string shortest_text(double v) {
    char b[40];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

std::string decimals_text(double v, int decimals) {
    // 309 digits before the point at most, 17 after, a sign and a point.
    char b[340];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, std::clamp(decimals, 0, 17));
    return std::string(b, r.ptr);
}
