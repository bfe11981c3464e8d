/*
 * Converts, trims, splits and rewrites the program's text fields, most routines editing the
 * caller's string in place. Text for display is brought to UTF-8 first and has its control
 * characters blanked afterwards, while names are blanked first and then converted. Lists are
 * consumed from the front: read_list calls extract_list again and again on the same string until
 * an item comes out empty. Trace output goes from console_free through console_line to trace_line.
 * The random generator is the one state kept here between calls, under a lock.
 */
#include "foundation/text.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <random>

#include "foundation/logfile.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/code_page.hpp"

namespace {

// Only the space counts as blank: a tab, a carriage return or a NUL at the end of a text stops
// every trim below.
bool is_blank_byte(char c) { return c == ' '; }

// Writes one to three bytes, so cp must stay below 0x10000. For example 0xE9 gives C3 A9 and
// 0x20AC gives E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        // C0 and C1 could only start overlong forms of ASCII, and F5 and above would pass
        // 0x10FFFF, so they match no range here; nor does a continuation byte (80 to BF) standing
        // where a character should start.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        // Tested before the continuation bytes are read, so a character cut off by the end of the
        // view is refused without reading past it.
        if (i + static_cast<std::size_t>(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The two-byte form needs no such test: its lead byte starts at C2, so the smallest code
        // it can give is 0x80.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;  // overlong
        // Surrogate halves are not characters, and F4 can still lead too high: F4 90 80 80 gives
        // 0x110000.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

// A plain range test does not depend on the locale and leaves the bytes of multi-byte characters,
// all 0x80 or above, as they are.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char low(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void trim_in_place(std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && is_blank_byte(s[n - 1])) --n;
    s.resize(n);
}

void replace_all(std::string& s, char from, char to) {
    std::replace(s.begin(), s.end(), from, to);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string to_display_utf8(std::string_view text) {
    // Text that is already UTF-8 goes out unchanged, so converting a name a second time does not
    // garble it.
    if (valid_utf8(text)) return std::string(text);
    // Every UTF-8 character is kept; each other byte is taken in the ANSI code page (Windows Latin-1
    // but on a Windows set up otherwise).
    const std::array<char32_t, 128>& high = ansi_code_page_high_half();
    std::string out;
    // An estimate only: one high byte can take three bytes in UTF-8, and the string then grows by
    // itself.
    out.reserve(text.size() * 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte only suggests a length; valid_utf8 decides. In Latin-1 text, E9 followed
        // by "t" suggests three bytes but fails, so E9 is converted alone and the scan resumes at
        // "t", which is not swallowed.
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        if (len > 1 && i + len <= text.size() && valid_utf8(text.substr(i, len))) {
            out.append(text.substr(i, len));
            i += len;
            continue;
        }
        if (c < 0x80) out += static_cast<char>(c);
        else append_utf8(out, high[c - 0x80]);
        ++i;
    }
    return out;
}

// Blanking before the conversion cannot split a character, since the bytes of a multi-byte one are
// all 0x80 or above.
std::string utf8_name(std::string_view raw) { return to_display_utf8(controls_blanked(raw)); }

std::string to_terminal_text(std::string_view text) {
    // Converted first, so that a C1 code can only appear as the pair C2 80 to C2 9F looked for
    // below.
    std::string out = to_display_utf8(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            out[i] = ' ';
        } else if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
            // Both bytes are blanked: a continuation byte left alone would make the text invalid
            // UTF-8. C2 85 becomes two blanks, while C2 A0 is kept.
            out[i] = ' ';
            out[i + 1] = ' ';
            ++i;
        }
    }
    return out;
}

void blank_controls(std::string& text) {
    for (char& ch : text) {
        // Unsigned, because where char is signed a byte of 0x80 or above would be negative and
        // would be blanked as a control.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) ch = ' ';
    }
}

std::string controls_blanked(std::string_view text) {
    std::string out(text);
    blank_controls(out);
    return out;
}

void console_line(std::string_view text, bool flush) { trace_line(text, flush); }

void console_free(std::string_view text, bool flush) {
    std::string line(" ");
    line += text;
    console_line(line, flush);
}

std::string left_adjust(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && is_blank_byte(s[b])) ++b;
    return trimmed(s.substr(b));
}

std::string trimmed(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && is_blank_byte(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

// ---------------------------------------------------------------------------------------------

void strcpy_c2f(const char* in_str, std::string& out_str, int32_t& ls, std::size_t out_len) {
    // A negative ls is caught before the cast, which would turn it into a huge size. With out_len
    // 80, ls 0 gives 80, ls 200 gives 80 and ls -1 gives 0.
    std::size_t limit = ls == 0 ? out_len : (ls < 0 ? 0 : std::min(static_cast<std::size_t>(ls), out_len));
    std::size_t n = 0;
    if (in_str)
        while (n < limit && in_str[n] != '\0') ++n;
    out_str.assign(in_str ? in_str : "", n);
    // Set before the trim, so trailing blanks count: "AB" followed by two blanks gives ls 4, while
    // out_str holds "AB".
    ls = static_cast<int32_t>(n);
    trim_in_place(out_str);
}

void strcpy_f2c(std::string_view in_str, char* out_str, std::size_t out_cap, int32_t& ls) {
    std::string t = trimmed(in_str);
    if (!out_str || out_cap == 0) {
        ls = 0;
        return;
    }
    // One byte is kept for the NUL; a capacity of 0 has already returned, so the subtraction
    // cannot wrap. "ABCDE" with capacity 4 gives "ABC" and ls 3.
    std::size_t n = std::min(t.size(), out_cap - 1);
    std::copy_n(t.data(), n, out_str);
    out_str[n] = '\0';
    ls = static_cast<int32_t>(n);
}

void remove_trail_0(std::string& buff) {
    std::size_t p = buff.find('\0');
    // Cutting the string is enough to blank the rest, a field being held without its trailing
    // blanks.
    if (p != std::string::npos) buff.resize(p);
    trim_in_place(buff);
}

void remove_0(std::string& buff) {
    trim_in_place(buff);
    console_free("remove_0 " + std::to_string(buff.size()) + " " + buff);
    buff.erase(std::remove(buff.begin(), buff.end(), '\0'), buff.end());
    // Needed again: in "AB", a blank, then a NUL, the first trim stops at the NUL, whose removal
    // leaves the blank at the end.
    trim_in_place(buff);
    console_free("remove_0 " + std::to_string(buff.size()) + " " + buff);
}

// ---------------------------------------------------------------------------------------------

void extract_key_val(std::string_view ligne, std::string& key, std::string& val) {
    std::size_t p = ligne.find('=');
    // The colon is tried only when there is no "=", wherever that stands: "T=12:30" gives the
    // value "12:30", and "a:b=c" gives the key "a:b".
    if (p == std::string_view::npos) p = ligne.find(':');
    if (p == std::string_view::npos) {
        key = trimmed(ligne);
        val.clear();
        return;
    }
    // key is written before val is cut from ligne, so ligne must not be a view of key.
    key = left_adjust(ligne.substr(0, p));
    val = left_adjust(ligne.substr(p + 1));
}

void extract_key_val_rel(std::string_view ligne, std::string& key, std::string& val, std::string& rel) {
    // The order matters, as a later match replaces an earlier one: each two-character comparison
    // stands after the signs it contains. In "a<=5", "=" is found at 2, "<" at 1, then "<=" at 1,
    // which wins and leaves "a" and "5".
    static constexpr std::string_view signs[] = {"=", "!=", "<", "<=", ">", ">=", "[]"};
    std::size_t p = std::string_view::npos;
    std::string_view sign;
    for (std::string_view s : signs) {
        std::size_t q = ligne.find(s);
        if (q != std::string_view::npos) {
            p = q;
            sign = s;
        }
    }
    if (p == std::string_view::npos) {
        key = trimmed(ligne);
        val.clear();
        rel.clear();
        return;
    }
    key = left_adjust(ligne.substr(0, p));
    rel = std::string(sign);
    val = left_adjust(ligne.substr(p + sign.size()));
}

// The item ends at the first separator. When a double quote stands before that separator and a
// second one follows the first, separators up to the second quote do not count: the item ends at
// the first separator after the closing quote, or, when there is none, right after the closing
// quote, the byte that follows it being dropped. The rest keeps its leading blanks.
void extract_list(std::string& val, std::string& buff, std::string_view sep) {
    trim_in_place(val);
    if (val.empty()) {
        buff.clear();
        return;
    }
    char s = sep.empty() ? ',' : sep.front();
    std::size_t p = val.find(s);
    if (p == std::string::npos) {
        buff = val;
        val.clear();
        return;
    }
    std::size_t q1 = val.find('"');
    if (q1 != std::string::npos && q1 < p) {
        std::size_t q2 = val.find('"', q1 + 1);
        if (q2 != std::string::npos) {
            // In "a,b",c (quotes included) the first comma is at 2 and the closing quote at 4, so
            // the separator used is at 5: the item is "a,b" with its quotes and c remains.
            std::size_t after = val.find(s, q2 + 1);
            p = (after != std::string::npos) ? after : q2 + 1;
        }
    }
    buff = left_adjust(std::string_view(val).substr(0, std::min(p, val.size())));
    // When the closing quote is the last byte, p equals val.size() and p + 1 lies past the end,
    // where substr would throw; the rest is then empty.
    val = (p + 1 < val.size()) ? val.substr(p + 1) : std::string();
    trim_in_place(val);
}

void extract_comma(std::string& val, std::string& buff) { extract_list(val, buff, ","); }

void read_list(std::string& val, int32_t& nb_lst, std::vector<std::string>& lst, std::string_view sep,
               std::size_t elem_len) {
    lst.clear();
    nb_lst = 0;
    // Each turn shortens val or finds it empty, so the loop ends. An empty item in the middle also
    // ends it: "a,b,,c" gives two items and leaves "c" in val.
    for (;;) {
        std::string item;
        extract_list(val, item, sep);
        if (item.size() > 256) item.resize(256);
        if (elem_len > 0 && item.size() > elem_len) item.resize(elem_len);
        // A cut can leave a blank at the end: "AB CD" cut at 3 bytes is "AB" and a blank.
        trim_in_place(item);
        if (item.empty()) break;
        lst.push_back(item);
        ++nb_lst;
    }
}

// ---------------------------------------------------------------------------------------------

void majusc(std::string& strng) {
    for (char& c : strng) c = up(c);
}

void minusc(std::string& strng) {
    for (char& c : strng) c = low(c);
}

bool case_blind_compare(std::string_view s1, std::string_view s2) {
    std::string a = trimmed(s1), b = trimmed(s2);
    // Equal lengths are also what keeps b[i] in range in the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i])) return false;
    return true;
}

int32_t list_index(std::string_view buff, int32_t nb, std::span<const std::string> list) {
    std::string b = trimmed(buff);
    // A zero or negative nb runs no turn and gives 0. Among equal entries the first one is
    // returned.
    int32_t n = std::min<int32_t>(nb, static_cast<int32_t>(list.size()));
    for (int32_t i = 0; i < n; ++i)
        if (trimmed(list[static_cast<std::size_t>(i)]) == b) return i + 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------

int32_t subs_dot_comma(std::string& ligne) {
    trim_in_place(ligne);
    for (char& c : ligne) {
        // Both changes are made in one pass, so a comma made from a point is not turned into a
        // semicolon: "1.5,2" becomes "1,5;2".
        if (c == ',') c = ';';
        else if (c == '.') c = ',';
    }
    return static_cast<int32_t>(ligne.size());
}

int32_t subs_comma(std::string& ligne) {
    trim_in_place(ligne);
    replace_all(ligne, ',', ';');
    return static_cast<int32_t>(ligne.size());
}

int32_t from_frcsv(std::string& ligne) {
    trim_in_place(ligne);
    for (char& c : ligne) {
        // One pass again, so that a comma made from a semicolon does not become a point: "1,5;2"
        // becomes "1.5,2".
        if (c == ',') c = '.';
        else if (c == ';') c = ',';
    }
    return static_cast<int32_t>(ligne.size());
}

int32_t to_frcsv(std::string& ligne) {
    trim_in_place(ligne);
    std::string out;
    out.reserve(ligne.size());
    std::size_t start = 0;
    bool first = true;
    // Goes field by field, so that points in words survive: "A.B,1.5,x" becomes "A.B;1,5;x". After
    // a final comma, start equals the length, which substr accepts, and the last field is empty.
    for (;;) {
        std::size_t end = ligne.find(',', start);
        std::string field = ligne.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (first) {
            console_free("to_frcsv " + field);
            first = false;
        }
        if (is_num(field)) {
            int quotes = 0;
            for (char& c : field) {
                if (c == '"') ++quotes;
                else if (c == '.' && quotes % 2 == 0) c = ',';
            }
        }
        out += field;
        if (end == std::string::npos) break;
        out += ';';
        start = end + 1;
    }
    ligne = out;
    return static_cast<int32_t>(ligne.size());
}

// ---------------------------------------------------------------------------------------------

void make_printable(std::string& str) { replace_all(str, '\n', '/'); }

namespace {
void remove_quote_char(std::string& buff, char q) {
    trim_in_place(buff);
    std::size_t nonblank = 0, pos = 0;
    for (std::size_t i = 0; i < buff.size(); ++i)
        if (buff[i] != ' ') {
            ++nonblank;
            pos = i;
        }
    // A lone quote has no partner for the pair test below, so it is handled apart, even with
    // blanks before it.
    if (nonblank == 1 && buff[pos] == q) {
        buff.clear();
        return;
    }
    // The size test also keeps front and back off an empty text. One pair is removed at most, and
    // a blank before the opening quote prevents it.
    if (buff.size() >= 2 && buff.front() == q && buff.back() == q) {
        buff = buff.substr(1, buff.size() - 2);
        trim_in_place(buff);
    }
}
}  // namespace

void remove_quotes(std::string& buff) { remove_quote_char(buff, '"'); }
void remove_simple_quotes(std::string& buff) { remove_quote_char(buff, '\''); }

void quote_spaces(std::string& strng, std::size_t len) {
    trim_in_place(strng);
    console_free("quote_spaces " + strng);
    if (strng.find(' ') != std::string::npos) {
        strng = "\"" + strng + "\"";
        // The cut comes after the quoting, so the quotes count toward len.
        if (len > 0 && strng.size() > len) strng.resize(len);
        trim_in_place(strng);
    }
    console_free("quote_spaces " + strng);
}

// ---------------------------------------------------------------------------------------------

bool is_num(std::string_view str) {
    std::string t = trimmed(str);
    if (t.empty()) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E' || c == 'e')) return false;
    return true;
}

// The value is not bounded: a long run of digits passes even when no integer type could hold it.
bool is_uint(std::string_view str) {
    std::string t = trimmed(str);
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// Draws below 0.3 are spread over "0" to "9" and the others over "A" to "Z": 0.1 gives 48 + 3,
// "3", and 0.58 gives 65 + 10, "K". The clamps hold the code inside its range.
char random_char_for(double r) {
    int code;
    if (r < 0.3) code = std::clamp(48 + nint(9.0 * r / 0.3), 48, 57);
    else code = std::clamp(65 + nint(25.0 * (r - 0.3) / 0.7), 65, 90);
    return static_cast<char>(code);
}

void random_char(std::string& ccc) {
    static std::mutex mtx;
    static std::mt19937_64* gen = nullptr;
    double r;
    {
        // The lock covers the draw as well as the seeding, since each draw changes the generator's
        // state.
        std::lock_guard<std::mutex> lock(mtx);
        if (!gen) {
            std::random_device rd;
            std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
            static std::mt19937_64 g(seq);
            // Set last: if the random source throws, gen stays null and the next call seeds again.
            gen = &g;
        }
        r = std::generate_canonical<double, 53>(*gen);
    }
    // Rounding in generate_canonical can give exactly 1.0 with some libraries; this keeps r inside
    // the range random_char_for expects.
    if (r >= 1.0) r = 0.0;
    ccc.assign(1, random_char_for(r));
}
