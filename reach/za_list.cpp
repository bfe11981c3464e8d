/*
 * Matches the lines of a text list against field names and turns the matches into selection and
 * class flags, or writes the selected names back out. Both sides of a comparison go through
 * match_key, so blanks and control bytes are treated alike in the file and in the table.
 * apply_za_list works on the table it is handed, while the dialogs, setters and getters work on
 * the shared lz0000. The list's name lives in rguard01.listfile, which both dialogs set and
 * settings_za_list_path turns into a path to open.
 */
#include "reach/za_list.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"

namespace {

// The clamp keeps loops over 1..n within the table's capacity whatever the count holds; a negative
// count gives no pass at all.
int32_t fields_in_table() { return std::clamp(lz0000.nb_lnd, 0, maxlnd); }

// A name or a list line as it is compared: control bytes as blanks (names are read that way), no
// trailing blanks.
std::string match_key(std::string_view text) { return trimmed(controls_blanked(text)); }

// A field's name as it is compared: at most its 36 characters.
std::string field_key(const std::string& nam) {
    return match_key(std::string_view(nam).substr(0, std::size_t(namlen)));
}

std::string list_title(std::string_view en, std::string_view fr) {
    return cmndta000.app_name + std::string(cmndta001.qfr ? fr : en);
}

}  // namespace

bool za_list_line_matches(std::string_view line, std::string_view name) {
    const std::string key = match_key(line.substr(0, za_list_line_max));
    if (key.size() > std::size_t(namlen)) return false;
    return key == field_key(std::string(name));
}

ZaListRead apply_za_list(const std::string& path, Fields& fields, const std::vector<std::string>* known) {
    ZaListRead r;
    LineStream in;
    if (path.empty()) {
        r.why = cmndta001.qfr ? "nom vide" : "blank name";
        return r;
    }
    // Opening comes before any flag is cleared, which is what leaves the table unchanged on
    // failure. Running out of memory is thrown, other failures are reported in why.
    if (const int st = in.open(path, FileUse::landing_list); st != 0) {
        if (st == ENOMEM) throw std::bad_alloc();
        r.why = in.why();
        return r;
    }
    r.read = true;

    const int32_t n = fields.nb_lnd();
    std::unordered_map<std::string, std::vector<int32_t>> by_name;
    // Fields may share a name, so each key keeps every index and one line selects them all.
    for (int32_t i = 1; i <= n; ++i) by_name[field_key(fields.apt(i).nam)].push_back(i);
    // These names only decide what is reported: a name known here but absent from the table
    // selects nothing, yet is not unmatched.
    std::unordered_set<std::string> names;
    if (known)
        for (const std::string& k : *known) names.insert(field_key(k));

    for (airport& a : fields.apts) a.sel = false;
    for (int32_t k = 0; k <= 4; ++k) fields.quse(k) = false;

    std::unordered_set<std::string> told;
    std::string_view text;
    while (in.next(text)) {
        const std::string key = match_key(text.substr(0, za_list_line_max));
        const auto it = key.size() > std::size_t(namlen) ? by_name.end() : by_name.find(key);
        const bool named = it != by_name.end() || (key.size() <= std::size_t(namlen) && names.count(key) > 0);
        if (!named && !key.empty() && told.insert(key).second) r.unmatched.push_back(key);
        if (it == by_name.end()) continue;
        for (const int32_t i : it->second) {
            airport& a = fields.apt(i);
            // Counted before the flag is set, so a repeated line adds nothing: two fields of one
            // name listed twice give 2, not 4.
            if (!a.sel) ++r.selected;
            a.sel = true;
            // A class outside 0..4 counts as the nearest end, so 7 turns on class 4; unclamped it
            // would index past the flags.
            fields.quse(std::clamp(a.dif, 0, 4)) = true;
        }
    }
    // The loop ends alike on end of file and on a read error; only the status tells them apart.
    if (in.status() == ENOMEM) throw std::bad_alloc();
    if (in.status() != 0) {  // the lines before it are applied, but the list is not whole
        r.read = false;
        r.why = in.why();
    }
    return r;
}

std::string settings_za_list_path() {
    std::string listfile = trimmed(rguard01.listfile);
    // The seven characters dropped include the separator, so app_path must end with its own.
    if (listfile.compare(0, 7, "%INST%\\") == 0 || listfile.compare(0, 7, "%INST%/") == 0)
        listfile = cmndta000.app_path + listfile.substr(7);
    return listfile.empty() ? std::string() : linux_path(listfile);
}

std::string za_list_file_name(std::string_view chosen) {
    std::string name = trimmed(chosen);
    // The size test comes first because size() - 4 would wrap round on a shorter name. "zones"
    // becomes "zones.txt", and "a.TXT" becomes "a.TXT.txt".
    if (!(name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0)) name += ".txt";
    return name;
}

std::string za_list_text() {
    std::string text;
    const int32_t n = fields_in_table();
    for (int32_t i = 1; i <= n; ++i) {
        const airport& a = lz0000.apt(i);
        if (a.sel) text += trimmed(a.nam) + "\n";
    }
    return text;
}

void write_list() {
    std::string file;
    int len = 0;
    if (SaveFileName(file, list_title(": LA list", " : liste de ZA"), cmndta000.app_path, "*.txt", "", len) == 0)
        return;
    const std::string name = za_list_file_name(file);
    // Set before the write, so the settings keep the new name even if writing fails.
    rguard01.listfile = name;
    std::string why;
    if (write_file_atomic(name, za_list_text(), why, LinkPolicy::replace, WriteAs{FileUse::landing_list, {}}) != 0) console_free("write_list " + name + ": " + why);
}

bool read_za_list(int nfil, int* apt_s1, int* uza) {
    if (nfil != 0) {
        std::string file;
        int len = 0;
        if (GetFileName(file, list_title(": Load LA list", " : Charger liste ZA"), cmndta000.app_path, "*.txt", "",
                        0, len) == 0)
            return false;
        rguard01.listfile = file;
    }
    const std::string listfile = settings_za_list_path();
    bool applied = false;
    if (!listfile.empty()) {
        Fields table = fields_of(lz0000);
        applied = apply_za_list(listfile, table).read;
        // Runs even when read is false, so lines applied before a read error still reach lz0000.
        lz0000 = table;
    }
    if (nfil != 0) get_use(apt_s1, uza);
    return applied;
}

void set_use(int i, int itmp) {
    console_free("set_use " + std::to_string(i) + " " + std::to_string(itmp));
    if (i < 0 || i > 4) return;
    const bool on = itmp != 0;
    lz0000.quse(i) = on;
    const int32_t n = fields_in_table();
    for (int32_t k = 1; k <= n; ++k)
        if (lz0000.apt(k).dif == i) lz0000.apt(k).sel = on;
}

void get_use(int* atmp, int* itmp) {
    if (atmp) {
        const int32_t n = fields_in_table();
        // The output counts from 0 and the table from 1; atmp needs room for as many as maxlnd
        // values.
        for (int32_t k = 1; k <= n; ++k) atmp[k - 1] = lz0000.apt(k).sel ? 1 : 0;
    }
    if (itmp)
        for (int32_t k = 0; k <= 4; ++k) itmp[k] = lz0000.quse(k) ? 1 : 0;
}

void set_apt_sel(int i, int j) {
    // The bound is the table's capacity, not nb_lnd. The class flags are left alone here, unlike
    // in set_use.
    if (i < 0 || i >= maxlnd) {
        console_free("set_apt_sel " + std::to_string(i) + ": no such field");
        return;
    }
    airport& a = lz0000.apt(i + 1);
    a.sel = j != 0;
    console_free("set_apt_sel " + std::to_string(i + 1) + " " + trimmed(a.nam) + " " + (a.sel ? "T" : "F"));
}
