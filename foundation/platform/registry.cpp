/*
 * Finds a text value in a Wine registry file by reading the whole file and scanning it line by
 * line, then reports the outcome as a Windows-style code. The scan decodes the file's escapes and
 * hex bytes to UTF-8 and marks the result as text or not, and as expandable or not. Expandable
 * text then goes through a %NAME% pass whose lookups may scan the user's registry file again, so
 * scanning and expansion call each other down to a fixed depth. Key and value names are brought to
 * one normal form before comparison, and the in-memory registry stores its entries under that same
 * form.
 */
#include "foundation/platform/registry.hpp"

#include "foundation/file_read.hpp"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "foundation/platform/system.hpp"


namespace {

// Changes only A to Z, whatever the locale; bytes of UTF-8 letters pass through, so names that
// differ in the case of an accented letter stay different.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// "SOFTWARE\\Condor3\" -> "software\condor3": separators single, none at either end, lower case.
std::string normal_key(std::string_view key) {
    std::string out;
    std::size_t i = 0;
    while (i < key.size()) {
        while (i < key.size() && key[i] == '\\') ++i;
        const std::size_t start = i;
        while (i < key.size() && key[i] != '\\') ++i;
        if (i > start) {
            // The separator goes in only before a second or later part, which is why leading,
            // doubled and trailing backslashes vanish.
            if (!out.empty()) out += '\\';
            out.append(key.substr(start, i - start));
        }
    }
    return lower_ascii(out);
}

// Puts six bits in each trailing byte and the rest in the lead byte: U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD. Stops at the first NUL.
std::string utf16_to_utf8(const std::vector<char16_t>& u) {
    std::string out;
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c == 0) break;
        // The bound on i + 1 comes first, so a high surrogate at the very end falls to the next
        // branch and is replaced.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

// Gives -1 for anything but a hex digit; callers test the sign both to validate and to find where
// a number ends.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads an escaped text of Wine's files from s[pos] up to the unescaped character `end` (which is
// consumed). Plain bytes are taken as UTF-8 as they are; escapes give UTF-16 code units.
// No value when `end` never comes.
std::optional<std::string> read_escaped(std::string_view s, std::size_t& pos, char end) {
    // Escaped units wait here until a plain byte or the end character arrives, so a surrogate pair
    // written as two \x escapes is joined before conversion.
    std::vector<char16_t> units;
    std::string out;
    bool ended = false;  // after an embedded NUL the rest is read but not kept, as the registry API would
    const auto flush_units = [&] {
        if (!units.empty()) {
            units.push_back(0);
            out += utf16_to_utf8(units);
            units.clear();
        }
    };
    const auto keep_unit = [&](char16_t u) {
        if (u == 0) ended = true;
        if (!ended) units.push_back(u);
    };
    const auto keep_byte = [&](char c) {
        if (ended) return;
        // Pending units must be written before the byte, or the text would come out in the wrong
        // order.
        flush_units();
        out += c;
    };
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == end) {
            // Also writes the units gathered before an embedded NUL, since nothing after that NUL
            // flushes them.
            flush_units();
            return out;
        }
        // A backslash with nothing after it counts as a plain byte; the input is then used up and
        // the result is no value.
        if (c != '\\' || pos >= s.size()) {
            keep_byte(c);
            continue;
        }
        const char e = s[pos++];
        switch (e) {
        case 'a': keep_unit(7); break;
        case 'b': keep_unit(8); break;
        case 'e': keep_unit(27); break;
        case 'f': keep_unit(12); break;
        case 'n': keep_unit(10); break;
        case 'r': keep_unit(13); break;
        case 't': keep_unit(9); break;
        case 'v': keep_unit(11); break;
        case 'x': {
            int digits = 0;
            unsigned v = 0;
            // Takes one to four digits and stops at the first other character: \x41g is the unit
            // 0x41 followed by a plain g.
            while (digits < 4 && pos < s.size() && hex_value(s[pos]) >= 0) {
                v = v * 16 + unsigned(hex_value(s[pos++]));
                ++digits;
            }
            if (digits == 0)
                keep_byte('x');
            else
                keep_unit(char16_t(v));
            break;
        }
        default:
            // Octal, three digits at most: \101 runs 1, 8, 65 and gives A. A plain \0 is the NUL
            // that ends the kept text.
            if (e >= '0' && e <= '7') {
                unsigned v = unsigned(e - '0');
                for (int k = 0; k < 2 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++k)
                    v = v * 8 + unsigned(s[pos++] - '0');
                keep_unit(char16_t(v));
            } else {  // \\, \", \[, \] and anything else: the character itself
                keep_byte(e);
            }
        }
    }
    return std::nullopt;
}

// "hex(2):25,00,55,00,..." bytes (continuation lines already joined); empty on a bad digit.
std::optional<std::vector<unsigned char>> read_hex_bytes(std::string_view s) {
    std::vector<unsigned char> bytes;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ',' || s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        const int h = hex_value(s[i]);
        const int l = i + 1 < s.size() ? hex_value(s[i + 1]) : -1;
        // A character that is neither separator nor hex digit rejects the whole list, whereas an
        // empty list is valid and gives no bytes.
        if (h < 0) return std::nullopt;
        // A lone digit is a byte of its own: "5,a0" gives 05 and A0.
        if (l < 0) {
            bytes.push_back(static_cast<unsigned char>(h));
            ++i;
        } else {
            bytes.push_back(static_cast<unsigned char>(h * 16 + l));
            i += 2;
        }
    }
    return bytes;
}

std::string utf16le_bytes_to_utf8(const std::vector<unsigned char>& b) {
    std::vector<char16_t> units;
    // Low byte first: 25,00 becomes 0x0025, the percent sign. An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) units.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    return utf16_to_utf8(units);
}

// With text false the value exists but cannot be given as text, which read_wine_reg_value reports
// as kRegInvalidData; a missing value is nullopt instead.
struct RawValue {
    bool expandable = false;
    bool text = false;
    std::string value;
};

// Finds a value in a Wine registry file; nullopt when the key or the value is missing.
std::optional<RawValue> find_value(const std::string& file, std::string_view key_path, std::string_view name,
                                   bool& file_read) {
    std::string why, bytes;
    file_read = read_regular_file(file, bytes, kMaxTextFileBytes, why, FileUse::wine_registry) == 0;
    if (!file_read) return std::nullopt;
    std::istringstream in(std::move(bytes));
    const std::string want_key = normal_key(key_path);
    const std::string want_name = lower_ascii(name);
    bool in_key = false;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            // Left in place, the byte order mark would hide a '[' that opens the first line.
            if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        }
        // A value written over several lines ends each of them (but the last) with a backslash.
        while (!line.empty() && line.back() == '\\' && in_key && (line[0] == '"' || line[0] == '@')) {
            // Joins the pieces without backslash or indentation: "25,00,\" and "  55,00" become
            // "25,00,55,00". Outside the wanted key this is unnecessary, because only headers
            // matter there.
            std::string more;
            if (!std::getline(in, more)) break;
            if (!more.empty() && more.back() == '\r') more.pop_back();
            line.pop_back();
            const std::size_t a = more.find_first_not_of(" \t");
            line += a == std::string::npos ? std::string() : more.substr(a);
        }
        if (line.empty()) continue;
        if (line[0] == '[') {
            std::size_t pos = 1;
            const auto key = read_escaped(line, pos, ']');
            // Reading stops at the closing bracket, so whatever follows it on the line is ignored.
            // A header that cannot be decoded ends the current key, and a key that appears twice
            // is searched in both places.
            in_key = key && normal_key(*key) == want_key;
            continue;
        }
        if (!in_key) continue;
        // Stays empty for an '@' line, so an empty requested name finds the key's default value.
        std::string value_name;
        std::size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            pos = 1;
            const auto n = read_escaped(line, pos, '"');
            if (!n) continue;
            value_name = *n;
        } else {
            continue;  // comments (';'), options ('#time=', '#class=', ...)
        }
        if (pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        if (lower_ascii(value_name) != want_name) continue;

        std::string_view data(line);
        data.remove_prefix(pos);
        // The first entry with the right name decides. If its data is malformed the result is a
        // non-text value, not a missing one.
        RawValue v;
        if (!data.empty() && data[0] == '"') {
            std::size_t p = 1;
            const auto s = read_escaped(data, p, '"');
            if (!s) return RawValue{};
            v.text = true;
            v.value = *s;
        } else if (data.substr(0, 7) == "str(2):" || data.substr(0, 7) == "str(1):") {
            // Skips the seven characters of the prefix and the opening quote; index 4 of the data
            // is the digit between the parentheses.
            std::size_t p = 8;
            if (data.size() < 8 || data[7] != '"') return RawValue{};
            const auto s = read_escaped(data, p, '"');
            if (!s) return RawValue{};
            v.text = true;
            v.expandable = data[4] == '2';
            v.value = *s;
        } else if (data.substr(0, 7) == "hex(2):" || data.substr(0, 7) == "hex(1):") {
            const auto bytes = read_hex_bytes(data.substr(7));
            if (!bytes) return RawValue{};
            v.text = true;
            v.expandable = data[4] == '2';
            v.value = utf16le_bytes_to_utf8(*bytes);
        }
        return v;  // any other kind (dword, binary, multi-string) is no text
    }
    return std::nullopt;
}

// An empty USER counts as unset, and the final fallback means the result is never empty.
std::string user_name() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    if (std::string n = user_login_name(); !n.empty()) return n;
    return "user";
}

// The variables Wine gives a Windows program of this user.
std::optional<std::string> wine_builtin_variable(const std::string& lname) {
    const std::string profile = "C:\\users\\" + user_name();
    // The home path carries no drive, so %HOMEDRIVE%%HOMEPATH% together equal %USERPROFILE%.
    if (lname == "userprofile" || lname == "homepath") return lname == "homepath" ? "\\users\\" + user_name() : profile;
    if (lname == "username") return user_name();
    if (lname == "homedrive" || lname == "systemdrive") return std::string("C:");
    if (lname == "systemroot" || lname == "windir") return std::string("C:\\windows");
    if (lname == "appdata") return profile + "\\AppData\\Roaming";
    if (lname == "localappdata") return profile + "\\AppData\\Local";
    if (lname == "programfiles") return std::string("C:\\Program Files");
    if (lname == "programfiles(x86)") return std::string("C:\\Program Files (x86)");
    if (lname == "programdata" || lname == "allusersprofile") return std::string("C:\\ProgramData");
    if (lname == "public") return std::string("C:\\users\\Public");
    if (lname == "temp" || lname == "tmp") return profile + "\\AppData\\Local\\Temp";
    return std::nullopt;
}

// Scans the entries itself so that case is ignored, which getenv on POSIX would not do; the first
// match wins.
std::optional<std::string> process_variable(const std::string& name) {
    const std::string lname = lower_ascii(name);
    for (const std::string& e : environment_entries()) {
        std::string_view entry(e);
        const std::size_t eq = entry.find('=');
        if (eq != std::string_view::npos && lower_ascii(entry.substr(0, eq)) == lname)
            return std::string(entry.substr(eq + 1));
    }
    return std::nullopt;
}

// Declared ahead because variable_value and expand_variables call each other.
std::string expand_variables(const std::string& text, const std::string& user_reg, int depth);

std::optional<std::string> variable_value(const std::string& name, const std::string& user_reg, int depth) {
    const std::string lname = lower_ascii(name);
    if (auto v = wine_builtin_variable(lname)) return v;
    bool read = false;
    // The depth bound ends self-references: a variable A holding %A% is expanded at depths 1 and
    // 2, then inserted as written. An Environment entry that is not text falls through to the
    // process environment.
    if (auto v = find_value(user_reg, "Environment", name, read); v && v->text)
        return v->expandable && depth < 2 ? expand_variables(v->value, user_reg, depth + 1) : v->value;
    return process_variable(name);
}

std::string expand_variables(const std::string& text, const std::string& user_reg, int depth) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t a = text.find('%', i);
        if (a == std::string::npos) break;
        const std::size_t b = text.find('%', a + 1);
        if (b == std::string::npos) break;
        out.append(text, i, a - i);
        const std::string name = text.substr(a + 1, b - a - 1);
        const auto v = name.empty() ? std::nullopt : variable_value(name, user_reg, depth);
        if (v) {
            out += *v;
            i = b + 1;
        } else {  // left as written; the closing '%' may open the next name
            // In "100%x%TEMP%" with x unknown, "%x" is copied and the scan resumes at the second
            // percent sign, so TEMP is still found.
            out.append(text, a, b - a);
            i = b;
        }
    }
    // Copies the rest, including a percent sign that has no partner.
    out.append(text, i, std::string::npos);
    return out;
}

}  // namespace

// Empty variables count as unset; with no home folder known the prefix is relative to the working
// directory.
std::string wine_prefix() {
    if (const char* p = std::getenv("WINEPREFIX"); p && *p) return p;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.wine";
    if (std::string h = user_home_folder(); !h.empty()) return h + "/.wine";
    return ".wine";
}

int read_wine_reg_value(const std::string& file, std::string_view key_path, std::string_view name,
                        std::string& value, bool expand) {
    bool read = false;
    const auto v = find_value(file, key_path, name, read);
    if (!v) return kRegNotFound;
    if (!v->text) return kRegInvalidData;
    // Variables are looked up in the current prefix's user.reg even when the value came from
    // another file. The caller's value is assigned only here, after both failure returns.
    value = v->expandable && expand ? expand_variables(v->value, wine_prefix() + "/user.reg", 0) : v->value;
    return 0;
}

void MemoryRegistry::set(RegistryHive hive, std::string_view subkey, std::string_view name, std::string_view value) {
    // Uses the same normal form as read_string, so setting a name again in other case replaces the
    // earlier value.
    values_[{int(hive), normal_key(subkey), lower_ascii(name)}] = std::string(value);
}

int MemoryRegistry::read_string(RegistryHive hive, std::string_view subkey, std::string_view name, std::string& value) {
    // The hive is part of the map key, so the same path under two hives holds separate values.
    const auto it = values_.find({int(hive), normal_key(subkey), lower_ascii(name)});
    if (it == values_.end()) return kRegNotFound;
    value = it->second;
    return 0;
}
