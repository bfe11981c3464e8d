#include "foundation/settings_text.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/numtext.hpp"
#include "foundation/text.hpp"

namespace {

constexpr int32_t kGrey = 0x7F7F7F;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void set_result(std::string& buff, int32_t& lb, std::string text) {
    buff = left_adjust(text);
    lb = static_cast<int32_t>(buff.size());
}

}  // namespace

void i2b(int32_t ii4, std::string& buff, int32_t& lb, std::size_t len) {
    int n = static_cast<int>(std::min<std::size_t>(len, 16));
    set_result(buff, lb, n > 0 ? fmt_i(ii4, n) : std::string());
}

void f2b(float rr4, std::string& buff, std::string_view fstr, int32_t& lb, std::size_t len) {
    int w = 0, d = 0;
    if (!parse_f_format(fstr, w, d)) {
        buff.clear();
        lb = 0;
        return;
    }
    std::string text = fmt_f(rr4, w, d);
    float a = std::fabs(rr4);
    if (a > 1.0f && std::isfinite(a)) {
        // No more decimals than a single-precision value carries.
        int k = static_cast<int>(std::log10(a));
        int m = std::max(0, 8 - k);
        if (m < d) text = fmt_f(rr4, w, m);
    }
    text = trim_decimals(text);
    // A value that rounds to zero is "0", whatever its sign and the width.
    if (text.empty() || text == "-" || text == "-0") text = "0";
    if (len > 0 && text.size() > len) text.assign(len, '*');
    set_result(buff, lb, text);
}

void t2b(float rr4, std::string& buff, int32_t& lb) {
    int32_t h = trunc_int(rr4);
    float r = (rr4 - static_cast<float>(h)) * 3600.0f;
    int32_t m = trunc_int(r / 60.0f);
    int32_t s = trunc_int(std::fmod(r, 60.0f));
    buff = fmt_i(h, 2, 2) + ":" + fmt_i(m, 2, 2) + ":" + fmt_i(s, 2, 2);
    lb = 8;
}

void l2b(bool qqq, std::string& buff, int32_t& lb) {
    buff = qqq ? "1" : "0";
    lb = 1;
}

void k2b(int32_t kkk, std::string& buff, int32_t& lb) {
    int32_t flags = kkk / 10000;
    int32_t key = kkk % 10000;
    if (key > 5000) {
        flags += 1;
        key -= 10000;
    }
    console_free("k2b flags " + std::to_string(flags) + " key " + std::to_string(key));
    std::string text;
    if (key == 0) {
        text = "0";
    } else {
        if (flags & 8) text += "LONG+";
        if (flags & 1) text += "CTRL+";
        if (flags & 2) text += "SHFT+";
        if (flags & 4) text += "ALT+";
        if (key < 0) text += "SCN" + std::to_string(-static_cast<int64_t>(key));
        else if (key >= 34 && key <= 126) text += std::string("\"") + static_cast<char>(key) + "\"";
        else text += "ASC" + std::to_string(key);
    }
    set_result(buff, lb, text);
}

int32_t b2k(std::string_view buff) {
    std::string_view t = buff.substr(0, 128);
    std::string_view rest = t;
    int32_t flags = 0;
    auto take = [&rest](std::string_view prefix) {
        if (rest.substr(0, prefix.size()) != prefix) return false;
        rest.remove_prefix(prefix.size());
        return true;
    };
    if (take("LONG+")) flags += 8;
    if (take("CTRL+")) flags += 1;
    if (take("SHFT+")) flags += 2;
    if (take("ALT+")) flags += 4;
    int32_t key = 0;
    bool ok;
    if (rest.size() >= 3 && rest[0] == '"' && rest[2] == '"') {
        key = static_cast<unsigned char>(rest[1]);
        ok = true;
    } else if (rest.substr(0, 3) == "ASC") {
        ok = read_int(rest.substr(3), key);
    } else if (rest.substr(0, 3) == "SCN") {
        ok = read_int(rest.substr(3), key);
        key = -key;
    } else {
        ok = read_int(rest, key);
    }
    int64_t code = ok ? static_cast<int64_t>(key) + static_cast<int64_t>(flags) * 10000 : 0;
    if (code > INT32_MAX || code < INT32_MIN) code = 0;
    console_free("b2k " + trimmed(t) + " " + std::to_string(code));
    return static_cast<int32_t>(code);
}

int32_t txt2rgb(std::string& string) {
    majusc(string);
    std::string t = trimmed(string);
    static constexpr struct {
        std::string_view name;
        int32_t rgb;
    } names[] = {{"BLACK", 0x000000}, {"WHITE", 0xFFFFFF}, {"GREY", 0x7F7F7F},   {"GRAY", 0x7F7F7F},
                 {"RED", 0xFF0000},   {"GREEN", 0x00FF00}, {"BLUE", 0x0000FF},   {"CYAN", 0x00FFFF},
                 {"MAGENTA", 0xFF00FF}, {"YELLOW", 0xFFFF00}};
    for (const auto& n : names)
        if (t == n.name) return n.rgb;
    if (t.empty() || t[0] != '#') return kGrey;
    std::string_view digits = std::string_view(t).substr(1, 6);
    int32_t v = 0;
    for (char c : digits) {
        if (c == ' ') continue;
        int h = hex_value(c);
        if (h < 0) {
            console_free("*** " + t + " : Unrecognised colour ***");
            return kGrey;
        }
        v = v * 16 + h;
    }
    return v;
}

std::string rgb2txt(int32_t icol) {
    if (icol < 0 || icol > 0xFFFFFF) return "#******";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s = "#";
    for (int shift = 20; shift >= 0; shift -= 4) s += hex[(icol >> shift) & 0xF];
    return s;
}

bool is_true(std::string_view cc) { return !cc.empty() && (cc[0] == '1' || cc[0] == 'Y' || cc[0] == 'y'); }

int32_t log2int(bool qqq) { return qqq ? 1 : 0; }

void numver_to_char(int32_t numver, std::string& cc1, int32_t& lc1) {
    cc1 = std::to_string(numver / 1000) + "." + std::to_string((numver % 1000) / 100) + "." +
          std::to_string((numver % 100) / 10) + "." + std::to_string(numver % 10);
    lc1 = static_cast<int32_t>(cc1.size());
}
