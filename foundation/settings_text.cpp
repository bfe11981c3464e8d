/*
 * Turns single values into short texts and back, and splits the bytes of a settings file into
 * lines and joins them again. The formatters build a text and set its length from the result. For
 * files, the encoding is found first, then the bytes are cut at line ends, and each line keeps
 * both its decoded text and its raw bytes. Joining decodes the raw bytes again and reuses them
 * where text and line end still agree, so unedited lines come back byte for byte.
 */
#include "foundation/settings_text.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/file_read.hpp"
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

// The length is taken after the adjustment, so lb always matches what buff holds.
void set_result(std::string& buff, int32_t& lb, std::string text) {
    buff = left_adjust(text);
    lb = static_cast<int32_t>(buff.size());
}

}  // namespace

void i2b(int32_t ii4, std::string& buff, int32_t& lb, std::size_t len) {
    // A len of 0 gives an empty text instead of a field of no width.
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
    // Values up to 1 need no cut, and infinity or NaN must not reach the conversion of the
    // logarithm to int.
    if (a > 1.0f && std::isfinite(a)) {
        // No more decimals than a single-precision value carries.
        int k = static_cast<int>(std::log10(a));
        // k is the number of integer digits less one. For 123456.789 under "(F16.6)", k is 5 and m
        // is 3, so the value is formatted again with 3 decimals instead of 6.
        int m = std::max(0, 8 - k);
        if (m < d) text = fmt_f(rr4, w, m);
    }
    text = trim_decimals(text);
    // A value that rounds to zero is "0", whatever its sign and the width.
    if (text.empty() || text == "-" || text == "-0") text = "0";
    // Tested after trimming, so decimals that were only zeros do not count against len.
    if (len > 0 && text.size() > len) text.assign(len, '*');
    set_result(buff, lb, text);
}

std::string f2b_text(float rr4, std::string_view fstr) {
    std::string text;
    int32_t lb = 0;
    f2b(rr4, text, fstr, lb);
    return text;
}

// Splits off whole hours, then takes minutes and seconds from the remainder in seconds. For
// 1.2578125 the remainder is 928.125, giving 15 minutes and 28 seconds: "01:15:28".
void t2b(float rr4, std::string& buff, int32_t& lb) {
    int32_t h = trunc_int(rr4);
    float r = (rr4 - static_cast<float>(h)) * 3600.0f;
    int32_t m = trunc_int(r / 60.0f);
    int32_t s = trunc_int(std::fmod(r, 60.0f));
    // Hours in two digits at least, in as many as they need past 99.
    buff = (h > 99 ? std::to_string(h) : fmt_i(h, 2, 2)) + ":" + fmt_i(m, 2, 2) + ":" + fmt_i(s, 2, 2);
    lb = int32_t(buff.size());
}

void l2b(bool qqq, std::string& buff, int32_t& lb) {
    buff = qqq ? "1" : "0";
    lb = 1;
}

void k2b(int32_t kkk, std::string& buff, int32_t& lb) {
    int32_t flags = kkk / 10000;
    int32_t key = kkk % 10000;
    // Undoes the borrow that a negative key causes in the sum. 19935 divides into flags 1 and key
    // 9935, which becomes flags 2 and key -65: "SHFT+SCN65".
    if (key > 5000) {
        flags += 1;
        key -= 10000;
    }
    console_free("k2b flags " + std::to_string(flags) + " key " + std::to_string(key));
    std::string text;
    // Without a key the modifiers are dropped too, so 10000 also gives "0".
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
    // Removes a prefix only from the front of what is left, which is why the modifiers must come
    // in k2b's order.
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
    // The quotes are tested by position, so the quote character itself, written as three quotes in
    // a row, reads back as key 34.
    if (rest.size() >= 3 && rest[0] == '"' && rest[2] == '"') {
        key = static_cast<unsigned char>(rest[1]);
        ok = true;
    } else if (rest.substr(0, 3) == "ASC") {
        ok = read_int(rest.substr(3), key);
    } else if (rest.substr(0, 3) == "SCN") {
        ok = read_int(rest.substr(3), key);
        key = -key;
    } else {
        // A bare number is accepted as well, which covers the "0" that k2b writes for no key.
        ok = read_int(rest, key);
    }
    // Added in 64 bits because a large key plus the flags could overflow 32 bits; a sum out of
    // range becomes 0. "SHFT+SCN65" gives -65 + 20000 = 19935.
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
    // At most six characters after the "#" are read and the rest is ignored. Fewer digits fill
    // from the right: "#FF" is 0x0000FF, and "#" alone is black.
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
    // Takes four bits at a time from the highest digit down, so leading zeros appear by
    // themselves: 10 gives "#00000A".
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

// ---- The text of a settings file -------------------------------------------------------------------

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool utf16(TextEncoding e) { return e != TextEncoding::utf8 && e != TextEncoding::utf8_bom; }
bool big_endian(TextEncoding e) { return e == TextEncoding::utf16be_bom || e == TextEncoding::utf16be; }

std::string_view mark_of(TextEncoding e) {
    switch (e) {
        case TextEncoding::utf8_bom: return kUtf8Mark;
        case TextEncoding::utf16le_bom: return "\xFF\xFE";
        case TextEncoding::utf16be_bom: return "\xFE\xFF";
        default: return {};
    }
}

// The encoding of a text, told as the foundation's line reader tells it (utf16_to_utf8).
TextEncoding encoding_of(std::string_view t) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
    if (t.size() >= 2) {
        if (b(0) == 0xFF && b(1) == 0xFE) return TextEncoding::utf16le_bom;
        if (b(0) == 0xFE && b(1) == 0xFF) return TextEncoding::utf16be_bom;
        if (b(0) != 0 && b(0) < 0x80 && b(1) == 0) return TextEncoding::utf16le;
        if (b(0) == 0 && b(1) != 0 && b(1) < 0x80) return TextEncoding::utf16be;
    }
    return t.substr(0, kUtf8Mark.size()) == kUtf8Mark ? TextEncoding::utf8_bom : TextEncoding::utf8;
}

std::string_view end_bytes(LineEnd end) {
    switch (end) {
        case LineEnd::lf: return "\n";
        case LineEnd::crlf: return "\r\n";
        case LineEnd::cr: return "\r";
        default: return {};
    }
}

// The UTF-8 text of UTF-16 code units, decoded by the foundation's reader.
std::string utf16_text(std::string_view units, bool be) {
    // The mark put in front tells utf16_to_utf8 the byte order, which it could not infer from a
    // line that starts with a non-ASCII character.
    std::string t(be ? "\xFE\xFF" : "\xFF\xFE");
    t += units;
    utf16_to_utf8(t);
    return t;
}

// The caller must make sure that byte i + 1 exists.
uint32_t unit_at(std::string_view bytes, std::size_t i, bool be) {
    const auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    return be ? (uint32_t(b0) << 8 | b1) : (uint32_t(b1) << 8 | b0);
}

void put_unit(std::string& out, uint32_t u, bool be) {
    const char hi = static_cast<char>((u >> 8) & 0xFF), lo = static_cast<char>(u & 0xFF);
    out += be ? hi : lo;
    out += be ? lo : hi;
}

// One line of the file from its bytes (its end included) in a known encoding. The first line of a
// UTF-16 text loses a byte-order mark that follows the file's own, as the line reader drops it.
SettingsTextLine line_of(std::string_view raw, TextEncoding encoding, bool first) {
    SettingsTextLine l;
    l.raw = raw;
    if (!utf16(encoding)) {
        std::size_t n = raw.size();
        if (n >= 2 && raw.substr(n - 2) == "\r\n") l.end = LineEnd::crlf;
        else if (n >= 1 && raw[n - 1] == '\n') l.end = LineEnd::lf;
        else if (n >= 1 && raw[n - 1] == '\r') l.end = LineEnd::cr;
        l.text = raw.substr(0, n - end_bytes(l.end).size());
        return l;
    }
    const bool be = big_endian(encoding);
    const std::size_t n = raw.size() / 2 * 2;
    // The k-th unit from the end, or 0 when the line is too short, so the tests below never read
    // before its start.
    const auto last = [&](std::size_t k) { return n >= 2 * k ? unit_at(raw, n - 2 * k, be) : 0; };
    if (last(2) == 0x0D && last(1) == 0x0A) l.end = LineEnd::crlf;
    else if (last(1) == 0x0A) l.end = LineEnd::lf;
    else if (last(1) == 0x0D) l.end = LineEnd::cr;
    // end_bytes counts one byte per character, but each takes two in UTF-16. For 41 00 0D 00 0A 00
    // the end is CRLF, and 6 - 4 leaves the two bytes of "A".
    l.text = utf16_text(raw.substr(0, n - 2 * end_bytes(l.end).size()), be);
    if (first && l.text.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0) l.text.erase(0, kUtf8Mark.size());
    return l;
}

// The next code point of UTF-8 text at i (advanced past it); a byte that starts no well-formed
// sequence is a Latin-1 letter of its own.
uint32_t next_code_point(std::string_view s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes the first byte calls for. C0, C1 and anything above F4 can
    // start no valid sequence and get 0, as ASCII does.
    const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (n > 0 && i + n < s.size()) {
        // The mask keeps the payload bits of the first byte: 1F, 0F or 07 for n of 1, 2 or 3. C3
        // A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t cp = c & (0x3Fu >> n);
        bool ok = true;
        for (std::size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = ok && (d & 0xC0) == 0x80;
            cp = cp << 6 | (d & 0x3F);
        }
        // Rejects a character written in more bytes than it needs; the next test also rejects
        // surrogates and values past the Unicode range.
        const uint32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (ok && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
            i += n + 1;
            return cp;
        }
    }
    // Only one byte is consumed on failure, so the following bytes are tried afresh and the
    // caller's loop always advances.
    ++i;
    return c;
}

}  // namespace

LineEnd SettingsText::usual_end() const {
    int n[4] = {0, 0, 0, 0};
    for (const SettingsTextLine& l : lines) ++n[static_cast<int>(l.end)];
    const int lf = n[int(LineEnd::lf)], crlf = n[int(LineEnd::crlf)], cr = n[int(LineEnd::cr)];
    // CRLF wins a tie with either of the others, and LF wins a tie with CR. A last line without an
    // end is counted under none and has no say.
    if (lf > crlf && lf >= cr) return LineEnd::lf;
    if (cr > crlf && cr > lf) return LineEnd::cr;
    return LineEnd::crlf;
}

SettingsText split_settings_text(std::string_view bytes) {
    SettingsText t;
    t.encoding = encoding_of(bytes);
    // The mark belongs to no line; join_settings_text writes it back from the encoding. Empty
    // input, or a mark alone, gives no lines.
    std::size_t pos = mark_of(t.encoding).size();
    // Each line's bytes run to the first CR or LF and past it, or past a CR LF.
    if (!utf16(t.encoding)) {
        while (pos < bytes.size()) {
            const std::size_t stop = bytes.find_first_of("\r\n", pos);
            std::size_t next = bytes.size();
            if (stop != std::string_view::npos)
                next = stop + (bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? 2 : 1);
            t.lines.push_back(line_of(bytes.substr(pos, next - pos), t.encoding, t.lines.empty()));
            pos = next;
        }
        return t;
    }
    const bool be = big_endian(t.encoding);
    const std::size_t whole = pos + (bytes.size() - pos) / 2 * 2;  // the end of the last whole unit
    while (pos < whole) {
        std::size_t i = pos;
        while (i < whole && unit_at(bytes, i, be) != 0x0D && unit_at(bytes, i, be) != 0x0A) i += 2;
        std::size_t next = i;
        // The bound on i + 2 makes sure a whole unit follows the CR before it is read. CR LF
        // advances four bytes, a lone CR or LF two.
        if (i < whole)
            next = i + (unit_at(bytes, i, be) == 0x0D && i + 2 < whole && unit_at(bytes, i + 2, be) == 0x0A ? 4 : 2);
        t.lines.push_back(line_of(bytes.substr(pos, next - pos), t.encoding, t.lines.empty()));
        pos = next;
    }
    t.tail = bytes.substr(whole);
    return t;
}

std::string encode_settings_line(std::string_view utf8, LineEnd end, TextEncoding encoding) {
    // UTF-8 bytes pass through unchanged, even malformed ones; only the UTF-16 path decodes them.
    if (!utf16(encoding)) return std::string(utf8) + std::string(end_bytes(end));
    const bool be = big_endian(encoding);
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const uint32_t cp = next_code_point(utf8, i);
        if (cp < 0x10000) {
            put_unit(out, cp, be);
        } else {
            // Code points past the first 65536 need a surrogate pair: U+1F600 less 0x10000 is
            // 0xF600, which gives D83D and DE00.
            put_unit(out, 0xD800 + ((cp - 0x10000) >> 10), be);
            put_unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), be);
        }
    }
    for (char c : end_bytes(end)) put_unit(out, static_cast<unsigned char>(c), be);
    return out;
}

std::string join_settings_text(const SettingsText& text) {
    std::string out(mark_of(text.encoding));
    for (const SettingsTextLine& l : text.lines) {
        // A line keeps its own bytes while they say what it says.
        const SettingsTextLine own = line_of(l.raw, text.encoding, &l == &text.lines.front());
        const bool same = !l.raw.empty() && own.text == l.text && own.end == l.end;
        out += same ? l.raw : encode_settings_line(l.text, l.end, text.encoding);
    }
    // The odd last byte of a UTF-16 file goes back after the lines, so an unedited file comes out
    // whole.
    out += text.tail;
    return out;
}

std::string_view text_encoding_name(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf8: return "UTF-8";
        case TextEncoding::utf8_bom: return "UTF-8 with BOM";
        case TextEncoding::utf16le_bom: return "UTF-16 LE with BOM";
        case TextEncoding::utf16be_bom: return "UTF-16 BE with BOM";
        case TextEncoding::utf16le: return "UTF-16 LE";
        case TextEncoding::utf16be: return "UTF-16 BE";
    }
    return "UTF-8";
}
