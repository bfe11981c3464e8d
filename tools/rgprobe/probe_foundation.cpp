// Foundation routines: text, numbers as text, settings values, dates, the log, numeric helpers.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/logfile.hpp"
#include "foundation/numeric.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

void out(const std::string& s) { std::printf("%s\n", s.c_str()); }
void out(long v) { std::printf("%ld\n", v); }
void out_real(double v) { out(trim_decimals(fmt_f(v, 0, 6))); }
// The shortest text that reads back as the same value.
template <class F>
std::string shortest(F v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool arg_real(const std::string& s, float& v) { return read_real(s, v); }
bool arg_int(const std::string& s, int32_t& v) { return read_int(s, v); }

// hms SECONDS WIDTH: the duration text in a field of WIDTH characters.
int p_hms(const ProbeArgs& a) {
    float s;
    int32_t w;
    if (a.size() != 2 || !arg_real(a[0], s) || !arg_int(a[1], w) || w < 0) return probe_usage("hms SECONDS WIDTH");
    std::string t;
    to_hms(s, t, static_cast<std::size_t>(w));
    out(t);
    return 0;
}
RG_PROBE("hms", "hms SECONDS WIDTH", p_hms);

int p_hms2sec(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("hms2sec H:M:S");
    out(hms2sec(a[0]));
    return 0;
}
RG_PROBE("hms2sec", "hms2sec H:M:S", p_hms2sec);

// f2b VALUE FORMAT: the trimmed text and its length.
int p_f2b(const ProbeArgs& a) {
    float v;
    if (a.size() != 2 || !arg_real(a[0], v)) return probe_usage("f2b VALUE \"(Fw.d)\"");
    std::string t;
    int32_t lb = 0;
    f2b(v, t, a[1], lb);
    out(t);
    out(lb);
    return 0;
}
RG_PROBE("f2b", "f2b VALUE \"(Fw.d)\"", p_f2b);

int p_i2b(const ProbeArgs& a) {
    int32_t v, len = 16;
    if (a.empty() || a.size() > 2 || !arg_int(a[0], v) || (a.size() == 2 && (!arg_int(a[1], len) || len < 0)))
        return probe_usage("i2b VALUE [FIELD_LENGTH]");
    std::string t;
    int32_t lb = 0;
    i2b(v, t, lb, static_cast<std::size_t>(len));
    out(t);
    out(lb);
    return 0;
}
RG_PROBE("i2b", "i2b VALUE [FIELD_LENGTH]", p_i2b);

int p_t2b(const ProbeArgs& a) {
    float v;
    if (a.size() != 1 || !arg_real(a[0], v)) return probe_usage("t2b DECIMAL_HOURS");
    std::string t;
    int32_t lb = 0;
    t2b(v, t, lb);
    out(t);
    return 0;
}
RG_PROBE("t2b", "t2b DECIMAL_HOURS", p_t2b);

int p_k2b(const ProbeArgs& a) {
    int32_t v;
    if (a.size() != 1 || !arg_int(a[0], v)) return probe_usage("k2b KEY_CODE");
    std::string t;
    int32_t lb = 0;
    k2b(v, t, lb);
    out(t);
    return 0;
}
RG_PROBE("k2b", "k2b KEY_CODE", p_k2b);

int p_b2k(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("b2k KEY_TEXT");
    out(b2k(a[0]));
    return 0;
}
RG_PROBE("b2k", "b2k KEY_TEXT", p_b2k);

// colour TEXT: the colour as #RRGGBB, then the (upper-cased) text.
int p_colour(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("colour NAME|#RRGGBB");
    std::string t = a[0];
    int32_t c = txt2rgb(t);
    out(rgb2txt(c));
    out(t);
    return 0;
}
RG_PROBE("colour", "colour NAME|#RRGGBB", p_colour);

int p_numver(const ProbeArgs& a) {
    int32_t v;
    if (a.size() != 1 || !arg_int(a[0], v)) return probe_usage("numver VERSION_NUMBER");
    std::string t;
    int32_t l = 0;
    numver_to_char(v, t, l);
    out(t);
    return 0;
}
RG_PROBE("numver", "numver VERSION_NUMBER", p_numver);

int p_jd(const ProbeArgs& a) {
    int32_t y, m, d;
    if (a.size() != 3 || !arg_int(a[0], y) || !arg_int(a[1], m) || !arg_int(a[2], d))
        return probe_usage("jd YEAR MONTH DAY");
    out(jd(y, m, d));
    return 0;
}
RG_PROBE("jd", "jd YEAR MONTH DAY", p_jd);

int p_gdate(const ProbeArgs& a) {
    int32_t j;
    if (a.size() != 1 || !arg_int(a[0], j)) return probe_usage("gdate JULIAN_DAY");
    int32_t y, m, d;
    gdate(j, y, m, d);
    out(y);
    out(m);
    out(d);
    return 0;
}
RG_PROBE("gdate", "gdate JULIAN_DAY", p_gdate);

int p_nint(const ProbeArgs& a) {
    float v;
    if (a.size() != 1 || !arg_real(a[0], v)) return probe_usage("nint REAL");
    out(nint(v));
    return 0;
}
RG_PROBE("nint", "nint REAL", p_nint);

int p_b_round(const ProbeArgs& a) {
    float v;
    if (a.size() != 1 || !arg_real(a[0], v)) return probe_usage("b_round REAL");
    out(b_round(v));
    return 0;
}
RG_PROBE("b_round", "b_round REAL", p_b_round);

// fmt DESCRIPTOR VALUE: I5.3, F8.2, E12.4 or A5 applied to VALUE (the field as it is, blanks kept).
int p_fmt(const ProbeArgs& a) {
    const char* usage = "fmt Iw[.m]|Fw.d|Ew.d|Aw VALUE";
    if (a.size() != 2 || a[0].size() < 2) return probe_usage(usage);
    char kind = static_cast<char>(a[0][0] & ~0x20);
    std::string desc = a[0].substr(1);
    std::size_t dot = desc.find('.');
    int32_t w = 0, m = -1;
    if (!arg_int(desc.substr(0, dot), w) || w < 0) return probe_usage(usage);
    if (dot != std::string::npos && !arg_int(desc.substr(dot + 1), m)) return probe_usage(usage);
    if (kind == 'A') {
        out(fmt_a(a[1], w));
    } else if (kind == 'I') {
        int32_t v;
        if (!arg_int(a[1], v)) return probe_usage(usage);
        out(fmt_i(v, w, m));
    } else if (kind == 'F' || kind == 'E') {
        double v;
        if (m < 0 || !read_real8(a[1], v)) return probe_usage(usage);
        out(kind == 'F' ? fmt_f(v, w, m) : fmt_e(v, w, m));
    } else {
        return probe_usage(usage);
    }
    return 0;
}
RG_PROBE("fmt", "fmt Iw[.m]|Fw.d|Ew.d|Aw VALUE", p_fmt);

// read int|real|real8|logical|text TEXT: the list-directed read status, then the value (when one
// was stored).
int p_read(const ProbeArgs& a) {
    const char* usage = "read int|real|real8|logical|text TEXT";
    if (a.size() != 2) return probe_usage(usage);
    ListReader r(a[1]);
    int st;
    std::string value;
    if (a[0] == "int") {
        int32_t v = 0;
        st = r.read(v);
        value = std::to_string(v);
    } else if (a[0] == "real") {
        float v = 0;
        st = r.read(v);
        value = shortest(v);
    } else if (a[0] == "real8") {
        double v = 0;
        st = r.read(v);
        value = shortest(v);
    } else if (a[0] == "logical") {
        bool v = false;
        st = r.read(v);
        value.assign(1, v ? 'T' : 'F');
    } else if (a[0] == "text") {
        st = r.read(value);
    } else {
        return probe_usage(usage);
    }
    out(st);
    if (st == LR_OK && !r.last_null()) out(value);
    return 0;
}
RG_PROBE("read", "read int|real|real8|logical|text TEXT", p_read);

int p_keyval(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("keyval LINE");
    std::string k, v;
    extract_key_val(a[0], k, v);
    out(k);
    out(v);
    return 0;
}
RG_PROBE("keyval", "keyval LINE", p_keyval);

// list TEXT [SEPARATOR]: the item count, then the items.
int p_list(const ProbeArgs& a) {
    if (a.empty() || a.size() > 2) return probe_usage("list TEXT [SEPARATOR]");
    std::string val = a[0];
    int32_t n = 0;
    std::vector<std::string> items;
    read_list(val, n, items, a.size() == 2 ? a[1] : std::string(","));
    out(n);
    for (const auto& it : items) out(it);
    return 0;
}
RG_PROBE("list", "list TEXT [SEPARATOR]", p_list);

// log CREATE NAME | log CREATE-SEND-NAME | log LOGFILE TEXT
int p_log(const ProbeArgs& a) {
    const char* usage = "log CREATE NAME | log CREATE-SEND-NAME | log LOGFILE TEXT";
    if (a.size() == 1 && a[0] == "CREATE-SEND-NAME") {
        std::string msg = a[0];
        log_message_f(msg);
        out(msg);
        return 0;
    }
    if (a.size() != 2) return probe_usage(usage);
    if (a[0] == "CREATE") {
        log_message_f("CREATE " + a[1]);
    } else {
        set_log_file_name(a[0]);
        log_message_f(std::string_view(a[1]));
    }
    return 0;
}
RG_PROBE("log", "log CREATE NAME | log CREATE-SEND-NAME | log LOGFILE TEXT", p_log);

int p_display(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("display TEXT");
    out(to_display_utf8(a[0]));
    return 0;
}
RG_PROBE("display", "display TEXT", p_display);

int p_random(const ProbeArgs& a) {
    int32_t n = 20;
    if (a.size() > 1 || (a.size() == 1 && (!arg_int(a[0], n) || n < 0 || n > 10000)))
        return probe_usage("random_chars [COUNT]");
    std::string s, c;
    for (int32_t i = 0; i < n; ++i) {
        random_char(c);
        s += c;
    }
    out(s);
    return 0;
}
RG_PROBE("random_chars", "random_chars [COUNT]", p_random);

int p_is_true(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("is_true TEXT");
    out(is_true(a[0]) ? 1 : 0);
    return 0;
}
RG_PROBE("is_true", "is_true TEXT", p_is_true);

int p_case_blind(const ProbeArgs& a) {
    if (a.size() != 2) return probe_usage("case_blind_compare TEXT1 TEXT2");
    out(case_blind_compare(a[0], a[1]) ? 1 : 0);
    return 0;
}
RG_PROBE("case_blind_compare", "case_blind_compare TEXT1 TEXT2", p_case_blind);

int p_modang(const ProbeArgs& a) {
    float aa, amin;
    if (a.size() != 2 || !arg_real(a[0], aa) || !arg_real(a[1], amin)) return probe_usage("modang ANGLE MIN");
    out_real(modang(aa, amin));
    return 0;
}
RG_PROBE("modang", "modang ANGLE MIN", p_modang);

int p_droite_perp(const ProbeArgs& a) {
    float v[4];
    if (a.size() != 4) return probe_usage("droite_perp X1 Y1 X2 Y2");
    for (int i = 0; i < 4; ++i)
        if (!arg_real(a[static_cast<std::size_t>(i)], v[i])) return probe_usage("droite_perp X1 Y1 X2 Y2");
    float pa, pb, pc;
    droite_perp(v[0], v[1], v[2], v[3], pa, pb, pc);
    out_real(pa);
    out_real(pb);
    out_real(pc);
    return 0;
}
RG_PROBE("droite_perp", "droite_perp X1 Y1 X2 Y2", p_droite_perp);

int p_dist_segment(const ProbeArgs& a) {
    float v[6];
    if (a.size() != 6) return probe_usage("dist_segment X1 Y1 X2 Y2 X Y");
    for (int i = 0; i < 6; ++i)
        if (!arg_real(a[static_cast<std::size_t>(i)], v[i])) return probe_usage("dist_segment X1 Y1 X2 Y2 X Y");
    out_real(dist_segment(v[0], v[1], v[2], v[3], v[4], v[5]));
    return 0;
}
RG_PROBE("dist_segment", "dist_segment X1 Y1 X2 Y2 X Y", p_dist_segment);

int p_atmo_isa(const ProbeArgs& a) {
    float z;
    if (a.size() != 1 || !arg_real(a[0], z)) return probe_usage("atmo_isa HEIGHT");
    float t, p;
    atmo_isa(z, t, p);
    out_real(t);
    out_real(p);
    return 0;
}
RG_PROBE("atmo_isa", "atmo_isa HEIGHT", p_atmo_isa);

}  // namespace
