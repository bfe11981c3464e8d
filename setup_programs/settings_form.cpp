#include "setup_programs/settings_form.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/numtext.hpp"
#include "settings/settings_file.hpp"
#include "settings/write_local.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace setup {

namespace {

constexpr int S = kStale;
constexpr int R = kReach;

const KeyInfo kInfo[] = {
    // Check of a flight.
    {"Time_step", g_check, Form::real, S},
    {"Paths_frequency", g_check, Form::integer, S},
    {"Ground_clearance", g_check, Form::altitude, S | R},
    {"Safety_height", g_check, Form::altitude, S | R},
    {"Min_AGL_height", g_check, Form::altitude, S},
    {"Finish_Min_Alt", g_check, Form::altitude, S},
    {"Working_L/D", g_check, Form::real, S | R},
    {"L/D_Sfty_Fact", g_check, Form::percent, S | R},
    {"Auto L/D", g_check, Form::logical, S | R},
    {"Transition_Speed", g_check, Form::speed, S | R},
    {"Wind_Speed", g_check, Form::speed, S | R},
    {"Wind_Dir", g_check, Form::real, S | R},
    {"Optimise", g_check, Form::logical, S},
    {"Ignore_Final_Glide", g_check, Form::logical, S},
    {"Calibrate_Alt", g_check, Form::logical, S},
    {"Use_GPS_Alt", g_check, Form::logical, S},
    {"ENL_Threshold", g_check, Form::real, S},
    {"TP_separation", g_check, Form::real, S},
    {"Write_Summary", g_check, Form::logical, 0},
    {"Auto_Recompute", g_check, Form::logical, 0},
    {"Disable_Warnings", g_check, Form::logical, 0},
    // Landing places and terrain files.
    {"CupFile", g_fields, Form::file, S | R},
    {"LA_select", g_fields, Form::text, S | R},
    {"TrnFile", g_fields, Form::file, S | R},
    {"MapFile", g_fields, Form::file, 0},
    {"Condor 2 path", g_fields, Form::text, 0},
    {"LK8000_Map_Path", g_fields, Form::text, 0},
    {"Condor user folder", g_fields, Form::text, 0},
    // Reach grid.
    {"Max_Reachable_Area_Size", g_reach, Form::distance, R},
    {"Grid_size", g_reach, Form::integer, R},
    {"Max_Grid_size", g_reach, Form::integer, R},
    {"Local_Grid_refining", g_reach, Form::logical, R},
    {"Max_passes", g_reach, Form::integer, R},
    {"Interpolation_threshold", g_reach, Form::altitude, R},
    {"Number_of_threads", g_reach, Form::integer, 0},
    {"Automatic_Decentering", g_reach, Form::logical, R},
    {"Display_Reachable", g_reach, Form::integer, R},
    {"Show_Reachable_Init", g_reach, Form::logical, 0},
    // Map display.
    {"Units", g_display, Form::text, 0},
    {"Display_map", g_display, Form::integer, 0},
    {"Show_paths", g_display, Form::logical, 0},
    {"Show_unreachable", g_display, Form::logical, 0},
    {"Lat_Lon_Grid", g_display, Form::logical, 0},
    {"Total_Energy", g_display, Form::logical, 0},
    {"Max_Arrival_Height_Shown", g_display, Form::altitude, 0},
    {"Show_Arrival_Height", g_display, Form::integer, 0},
    {"Plane_scale", g_display, Form::real, 0},
    {"Show_Wall_Clock", g_display, Form::logical, 0},
    {"Wind_arrow_scale", g_display, Form::real, 0},
    {"Wind_arrow_color", g_display, Form::colour, 0},
    {"Task_line_width", g_display, Form::real, 0},
    {"Task_line_color", g_display, Form::colour, 0},
    {"Weather_zone_color", g_display, Form::colour, 0},
    {"Border_color", g_display, Form::colour, 0},
    {"Relief_Shading_Slope_1", g_display, Form::real, 0},
    {"Relief_Shading_Slope_2", g_display, Form::real, 0},
    {"Relief_Shading_Contrast", g_display, Form::real, 0},
    {"Wind_Shading_Sun_Angle", g_display, Form::real, 0},
    {"Window Size", g_display, Form::text, 0},
    {"Window Position", g_display, Form::text, 0},
    {"Default_Map", g_display, Form::integer, 0},
    // Airspace.
    {"AirspaceFile", g_airspace, Form::file, S},
    {"Check Airspace", g_airspace, Form::logical, S},
    {"Show Airspace", g_airspace, Form::integer, 0},
    {"Airspace_mem_size", g_airspace, Form::integer, 0},
    {"Simplify_Distant_Airspace", g_airspace, Form::logical, 0},
    {"Airspace_proximity_factor", g_airspace, Form::real, 0},
    {"Airspace_info_distance", g_airspace, Form::distance, 0},
    {"Active Airspace Classes", g_airspace, Form::text, S},
    {"Airspace_Margin", g_airspace, Form::distance, 0},
    // Version and web updates.
    {"Version_Number", g_web, Form::fixed, 0},
    {"Auto_Update_Data", g_web, Form::integer, 0},
    {"Confirm_Update", g_web, Form::logical, 0},
    // Key bindings.
    {"Key Zoom In", g_keys, Form::keycode, 0},
    {"Key Zoom Out", g_keys, Form::keycode, 0},
    {"Key Zoom Preset", g_keys, Form::keycode, 0},
    {"Key Map", g_keys, Form::keycode, 0},
    {"Key Show Next TP", g_keys, Form::keycode, 0},
    {"Key Show Prev TP", g_keys, Form::keycode, 0},
    {"Key Togg TE", g_keys, Form::keycode, 0},
    {"Key Perf Degr Coeff Incr", g_keys, Form::keycode, 0},
    {"Key Perf Degr Coeff Decr", g_keys, Form::keycode, 0},
    {"Key Cunimb", g_keys, Form::keycode, 0},
    {"Key GoTo Next TP", g_keys, Form::keycode, 0},
    {"Key Reset Task", g_keys, Form::keycode, 0},
    {"Key Therm Center", g_keys, Form::keycode, 0},
    {"Key Show Reach", g_keys, Form::keycode, 0},
    {"Key Show FPL", g_keys, Form::keycode, 0},
    {"Key Show GR", g_keys, Form::keycode, 0},
    {"Key Help", g_keys, Form::keycode, 0},
    {"Key Show Elev. Profile", g_keys, Form::keycode, 0},
};

// The unit system a "Units" value selects: 0 metric, 1 imperial, 2 Australian (first three letters).
int unit_system(std::string_view units) {
    std::string_view u = units.substr(0, 3);
    if (u == "Imp") return 1;
    if (u == "Aus") return 2;
    return 0;
}

// The unit a bare number of a unit form is read in under a unit system ("" for other forms).
std::string bare_unit(Form f, int system) {
    switch (f) {
        case Form::altitude: return system == 0 ? "m" : "ft";
        case Form::distance: return system == 1 ? "nm" : "m";
        case Form::speed: return system == 0 ? "km/h" : "kt";
        default: return {};
    }
}

// A value that is one number and nothing else.
bool bare_number(const std::string& v) {
    float x = 0.0f;
    return !v.empty() && text_after_number(v).empty() && list_read(v, x) == LR_OK;
}

// A speed field's value in km/h as the reader takes it (within its bounds); `empty` when it holds none.
float speed_kmh(const std::string& value, std::string_view units, float empty) {
    if (value.empty()) return empty;
    float kmh = empty;
    if (decode_speed(value, unit_system(units) == 0 ? 0 : 1, kmh) != 0) return empty;
    return std::clamp(kmh, 0.0f, 200.0f);
}

std::string strip_line_end(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

}  // namespace

const KeyInfo* key_info(std::string_view key) {
    for (const KeyInfo& k : kInfo)
        if (k.key == key) return &k;
    return nullptr;
}

std::vector<std::string_view> described_keys() {
    std::vector<std::string_view> v;
    for (const KeyInfo& k : kInfo) v.push_back(k.key);
    return v;
}

std::string settings_file_text(const std::string& edited, bool fr) {
    const char* shown = std::getenv(std::string(kShownSettingsFile).c_str());
    if (!shown || !*shown) return (fr ? "Fichier : " : "File: ") + edited;
    const char* saved = std::getenv(std::string(kSaveSettingsFile).c_str());
    std::error_code ec;
    const bool same = !saved || !*saved || std::string(saved) == shown || fs::equivalent(saved, shown, ec);
    if (!same)
        return fr ? "Fichier : " + std::string(shown) + " (les réglages en cours ; Config. > Enregistrer la config. les écrit dans " +
                        saved + ")"
                  : "File: " + std::string(shown) + " (the settings in use; Setup > Save setup writes them to " + saved + ")";
    return fr ? "Fichier : " + std::string(shown) + " (les réglages en cours : Config. > Enregistrer la config. les y écrit)"
              : "File: " + std::string(shown) + " (the settings in use: Setup > Save setup writes them there)";
}

std::string group_title(Group g, bool fr) {
    switch (g) {
        case g_check: return fr ? "Contrôle du vol" : "Flight check";
        case g_fields: return fr ? "Terrains" : "Landing fields";
        case g_reach: return fr ? "Zone atteignable" : "Reach area";
        case g_display: return fr ? "Affichage" : "Map display";
        case g_airspace: return fr ? "Espace aérien" : "Airspace";
        case g_web: return fr ? "Mises à jour" : "Updates";
        case g_keys: return fr ? "Touches" : "Keys";
        default: return fr ? "Autres" : "Other";
    }
}

std::string form_hint(Form f, std::string_view units, bool fr) {
    const int u = unit_system(units);
    switch (f) {
        case Form::logical: return fr ? "1 oui, 0 non" : "1 yes, 0 no";
        case Form::integer: return fr ? "nombre entier" : "whole number";
        case Form::real: return fr ? "nombre" : "number";
        case Form::percent: return "%";
        case Form::altitude: {
            const char* bare = u == 0 ? "m" : "ft";
            return std::string("m, ft (") + (fr ? "sans unité : " : "bare: ") + bare + ")";
        }
        case Form::distance: {
            const char* bare = u == 1 ? "nm" : "m";
            return std::string("km, nm, m (") + (fr ? "sans unité : " : "bare: ") + bare + ")";
        }
        case Form::speed: {
            const char* bare = u == 0 ? "km/h" : "kt";
            return std::string("km/h, kt (") + (fr ? "sans unité : " : "bare: ") + bare + ")";
        }
        case Form::colour: return fr ? "#RRGGBB ou nom" : "#RRGGBB or name";
        case Form::keycode: return fr ? "\"c\", ASCnn, SCNnn, CTRL+ ..." : "\"c\", ASCnn, SCNnn, CTRL+ ...";
        case Form::file: return fr ? "fichier" : "file";
        case Form::fixed: return fr ? "écrit par le programme" : "set by the program";
        case Form::text: return "";
    }
    return "";
}

std::string key_hint(std::string_view key, bool fr) {
    if (key == "Units") return fr ? "Metric, Imperial, Australian" : "Metric, Imperial, Australian";
    if (key == "Display_map") return "1, 2, 3";
    if (key == "Show Airspace") return fr ? "0 non, 1 oui, 2 actifs" : "0 no, 1 yes, 2 active";
    if (key == "LA_select") return fr ? "1,1,1,1,1 ou fichier de liste" : "1,1,1,1,1 or a list file";
    if (key == "Active Airspace Classes")
        return fr ? "ALL, ou les classes contrôlées : C,D (C, pour C seule)" : "ALL, or the classes checked: C,D (C, for C alone)";
    if (key == "Window Size") return fr ? "FULL ou 1024x768" : "FULL or 1024x768";
    if (key == "Window Position") return fr ? "AUTO ou x,y" : "AUTO or x,y";
    if (key == "Condor user folder") return fr ? "AUTO ou dossier" : "AUTO or a folder";
    return {};
}

std::string field_hint(std::string_view key, Form f, std::string_view units, bool fr) {
    const std::string kh = key_hint(key, fr);
    if (!kh.empty()) return kh;
    std::string h = form_hint(f, units, fr);
    const SettingsBound* b = settings_bound(key);
    if (!b) return h;
    const bool lo = b->lo != std::numeric_limits<float>::lowest(), hi = b->hi != std::numeric_limits<float>::max();
    std::string range;
    if (lo && hi) range = settings_number_text(b->lo) + ".." + settings_number_text(b->hi, b->unit);
    else if (lo) range = (fr ? "au moins " : "at least ") + settings_number_text(b->lo, b->unit);
    else if (hi) range = (fr ? "au plus " : "at most ") + settings_number_text(b->hi, b->unit);
    else if (b->ignored_below != std::numeric_limits<float>::lowest())
        range = (b->ignored_at ? (fr ? "plus de " : "above ") : (fr ? "au moins " : "at least ")) +
                settings_number_text(b->ignored_below, b->unit);
    return range.empty() ? h : h + (h.empty() ? "" : ", ") + range;
}

std::vector<std::pair<std::string, std::string>> program_value_texts() {
    std::vector<std::pair<std::string, std::string>> v;
    for (std::string_view key : settings_read_keys()) {
        std::string text;
        if (key == "CupFile") {
            if (loca00.nbcup >= 1)
                text = !trimmed(rguard01.cupurl(1)).empty() ? trimmed(rguard01.cupurl(1)) : trimmed(rguard01.cupfile(1));
        } else if (key != "Version_Number") {  // written by the program itself
            written_value(key, false, text);
        }
        v.emplace_back(std::string(key), trimmed(text));
    }
    return v;
}

std::string Field::label() const {
    if (key == "CupFile") return key + " " + std::to_string(slot);
    return key;
}

bool SettingsDoc::load(const std::string& path, std::string& error) {
    // Only a regular file of a settings file's size is read: a FIFO or a device is refused at once.
    std::string bytes, why;
    if (read_regular_file(path, bytes, settings_file_max_bytes, why) != 0) {
        error = path + ": cannot be read: " + why;
        return false;
    }
    load_text(bytes);
    loaded_path_ = path;
    loaded_bytes_ = bytes;
    // A file that holds no setting (a CUP file, an image named by mistake) is refused as the window's
    // Load setup refuses it: saving would add settings lines to a file of another kind.
    if (const std::string why = settings_text_problem(text_); !why.empty()) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

void SettingsDoc::load_text(const std::string& raw) {
    text_ = split_settings_text(raw);
    build_fields();
}

std::string SettingsDoc::note_above(int line) const {
    // The comment lines right above a key's line explain it (not a group's "# ----" title).
    std::string note;
    for (int i = line - 1; i >= 0; --i) {
        const std::string& t = text_.lines[std::size_t(i)].text;
        if (t.empty() || t[0] != '#' || t.rfind("# ----", 0) == 0) break;
        note = trimmed(left_adjust(t.substr(1))) + (note.empty() ? "" : "\n" + note);
    }
    return note;
}

void SettingsDoc::build_fields() {
    fields_.clear();
    flagged_.clear();
    // Key and value of each line, as the reader splits it. A line longer than the reader reads keeps
    // its whole value: the field shows it, and says that it is too long.
    const std::size_t nlines = text_.lines.size();
    line_keys_.assign(nlines, std::string());
    line_values_.assign(nlines, std::string());
    std::vector<std::string>& keys = line_keys_;
    std::vector<std::string>& values = line_values_;
    for (std::size_t i = 0; i < nlines; ++i) {
        const std::string& t = text_.lines[i].text;
        if (trimmed(t).empty() || t[0] == '#') continue;
        std::string k, v;
        extract_key_val(t, k, v);
        keys[i] = trimmed(k);
        values[i] = trimmed(v);
    }
    // What the program uses for a key the file lacks.
    auto program_value = [this](std::string_view key) {
        for (const auto& [k, v] : program_values_)
            if (k == key) return v;
        return std::string();
    };
    for (std::string_view key : settings_read_keys()) {
        const KeyInfo* info = key_info(key);
        Field base;
        base.key = std::string(key);
        if (info) {
            base.group = info->group;
            base.form = info->form;
            base.effect = info->effect;
        } else {
            base.group = g_count;
        }
        if (key == "CupFile") {
            int slot = 0;
            for (std::size_t i = 0; i < nlines && slot < kMaxCup; ++i) {
                if (keys[i] != key) continue;
                Field f = base;
                f.slot = ++slot;
                f.line = static_cast<int>(i);
                f.value = f.original = values[i];
                f.note = note_above(f.line);
                fields_.push_back(f);
            }
            const bool none = slot == 0;
            while (slot < kMaxCup) {
                Field f = base;
                f.slot = ++slot;
                // Without any CupFile line the program uses its own first entry.
                if (none && slot == 1) f.value = f.original = program_value(key);
                fields_.push_back(f);
            }
            continue;
        }
        Field f = base;
        for (std::size_t i = 0; i < nlines; ++i)
            if (keys[i] == key) f.line = static_cast<int>(i);  // the last line of a key is the one in force
        f.value = f.original = f.line >= 0 ? values[std::size_t(f.line)] : program_value(key);
        f.note = note_above(f.line);
        fields_.push_back(f);
    }
    // The bare numbers of the file mean the units in force at their line.
    for (Field& f : fields_) {
        const std::string unit = bare_unit(f.form, unit_system(units_in_force(f.line, false)));
        if (f.in_file() && !unit.empty() && bare_number(f.value)) {
            f.bare = f.value;
            f.bare_unit = unit;
        }
    }
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!problem(fields_[i], false).empty()) flagged_.push_back(static_cast<int>(i));
}

int SettingsDoc::find(std::string_view key, int slot) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].key == key && fields_[i].slot == slot) return static_cast<int>(i);
    return -1;
}

int SettingsDoc::find_label(std::string_view label) const {
    std::size_t h = label.rfind('#');
    // "CupFile 3", as the form labels the slots.
    if (h == std::string_view::npos && label.substr(0, 8) == "CupFile ") h = 7;
    if (h != std::string_view::npos) {
        int slot = 0;
        for (char c : label.substr(h + 1)) {
            if (c < '0' || c > '9') return -1;
            slot = slot * 10 + (c - '0');
            if (slot > 1000) return -1;
        }
        return find(label.substr(0, h), slot);
    }
    return find(label, 1);
}

namespace {

// The reader's own check of a value, in the unit system the document selects, and what the user is
// told of it in the language chosen. A CupFile line is checked against an empty list, so that the
// check never meets the reader's limit of ten entries.
struct ReaderView {
    SettingsValueCheck check;
    std::string note;  // settings_value_note of the check
};
ReaderView reader_check(const Field& f, const std::string& units, bool fr) {
    const bool was_fr = cmndta001.qfr;
    cmndta001.qfr = fr;
    init_units();
    set_units("Units", units);
    loca00.nbcup = 0;
    ReaderView r{check_settings_line(f.key, f.value), {}};
    r.note = settings_value_note(r.check);
    cmndta001.qfr = was_fr;
    return r;
}

// What the editor says of a field's value: why it cannot be saved ("" when it can) and, when it
// can, what the program will do with it. One reader check serves both.
struct ValueView {
    std::string problem;
    std::string note;
};
ValueView value_view(const Field& f, const std::string& units, bool fr) {
    const std::string& v = f.value;
    for (unsigned char c : v)
        if (c < 0x20 && c != '\t')
            return {fr ? "caractère de contrôle dans la valeur" : "control character in the value", {}};
    if (f.key.size() + 1 + v.size() > kLineMax)
        return {fr ? "ligne de plus de " + std::to_string(kLineMax) + " caractères"
                   : "line longer than " + std::to_string(kLineMax) + " characters",
                {}};
    if (v.empty() && !f.in_file()) return {};  // nothing is written: the program keeps its own value
    if (v.empty()) {
        // The reader skips an empty value: the running program would keep the value it has. Only a
        // file name, a list or the window's place may be emptied (it then takes its start-up value).
        if (!f.original.empty() && !settings_key_clearable(f.key))
            return {fr ? "une valeur est nécessaire (sans valeur, le programme garde celle qu'il a)"
                       : "a value is needed (without one the program keeps the value it has)",
                    {}};
        return {};
    }
    const ReaderView r = reader_check(f, units, fr);
    if (r.check.status != 0) return {fr ? "valeur illisible" : "value cannot be read", {}};
    // What the user types must be read as typed; a line of the file left as it is keeps its note
    // and does not stop the saving of other changes.
    if (r.check.use == ValueUse::misread && f.edited()) return {r.check.reason, {}};
    return {{}, r.note};
}

}  // namespace

std::string SettingsDoc::problem(const Field& f, bool fr) const { return value_view(f, units_for(f), fr).problem; }

std::string SettingsDoc::note(const Field& f, bool fr) const {
    const ValueView v = value_view(f, units_for(f), fr);
    if (!v.problem.empty() || (f.key != "Transition_Speed" && f.key != "Wind_Speed")) return v.note;
    // A transition speed not above the wind's: a glide into the wind would cost no height. Told on
    // both fields, as the reader tells it at the later of the two lines.
    const int w = find("Wind_Speed"), t = find("Transition_Speed");
    const float wind = w < 0 ? 0.0f : speed_kmh(fields_[std::size_t(w)].value, units_for(fields_[std::size_t(w)]), 0.0f);
    const float vtrans = t < 0 ? 90.0f : speed_kmh(fields_[std::size_t(t)].value, units_for(fields_[std::size_t(t)]), 90.0f);
    const std::string slow = transition_speed_note(vtrans, wind, fr);
    if (slow.empty()) return v.note;
    return v.note.empty() ? slow : v.note + "; " + slow;
}

std::vector<int> SettingsDoc::invalid(bool fr) const {
    std::vector<int> bad;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!problem(fields_[i], fr).empty()) bad.push_back(static_cast<int>(i));
    return bad;
}

bool SettingsDoc::changed() const {
    for (const Field& f : fields_)
        if (f.edited()) return true;
    return false;
}

int SettingsDoc::exit_code() const {
    int code = 0;
    for (const Field& f : fields_) {
        if (!f.edited()) continue;
        code |= kChanged;
        // A bare number given the unit it was read in means what it meant.
        const std::string kept = with_unit_read_in(f);
        if (kept.empty() || f.value != kept) code |= f.effect;
    }
    return code;
}

std::string SettingsDoc::units() const { return units_at(-1); }

std::string SettingsDoc::units_at(int line) const { return units_in_force(line, true); }

std::string SettingsDoc::units_in_force(int line, bool edited) const {
    auto selects = [](const std::string& v) {
        const std::string head = v.substr(0, 3);
        return head == "Met" || head == "Imp" || head == "Aus";
    };
    const int uf = find("Units");
    const Field* units_field = uf >= 0 ? &fields_[uf] : nullptr;
    std::string u = "Metric";
    const int nlines = static_cast<int>(text_.lines.size());
    const int end = line < 0 ? nlines : std::min(line, nlines);
    for (int j = 0; j < end; ++j) {
        if (line_keys_[std::size_t(j)] != "Units") continue;
        const std::string& v =
            edited && units_field && units_field->line == j ? units_field->value : line_values_[std::size_t(j)];
        if (selects(v)) u = v;
    }
    // A Units line the file lacked goes first among the lines added at its end.
    if (line < 0 && edited && units_field && !units_field->in_file() && units_field->edited() && selects(units_field->value))
        u = units_field->value;
    return u;
}

std::string SettingsDoc::with_unit_read_in(const Field& f) const {
    if (!f.in_file() || !bare_number(f.original)) return {};
    const std::string unit = bare_unit(f.form, unit_system(units_in_force(f.line, false)));
    if (unit.empty()) return {};
    return f.original + (f.form == Form::altitude ? "" : " ") + unit;
}

std::vector<std::string> SettingsDoc::set_value(int i, const std::string& value, bool fr) {
    Field& g = fields_[std::size_t(i)];
    g.value = value;
    if (g.key != "Units") {
        // A bare number typed means the unit in force at its line now.
        const std::string unit = bare_unit(g.form, unit_system(units_for(g)));
        const bool bare = !unit.empty() && bare_number(value);
        g.bare = bare ? value : std::string();
        g.bare_unit = bare ? unit : std::string();
        return {};
    }
    std::vector<std::string> told;
    for (Field& f : fields_) {
        if (f.bare.empty()) continue;
        const std::string kept = f.bare + (f.form == Form::altitude ? "" : " ") + f.bare_unit;
        if (f.value != f.bare && f.value != kept) continue;  // put there otherwise: left alone
        const bool changes = bare_unit(f.form, unit_system(units_for(f))) != f.bare_unit;
        const std::string want = changes ? kept : f.bare;
        if (f.value == want) continue;
        f.value = want;
        told.push_back(changes ? f.label() + "=" + f.bare + (fr ? " devient " : " becomes ") + kept +
                                     (fr ? " : un nombre sans unité se lit dans les unités en cours à sa ligne, que le "
                                           "nouveau réglage Units changerait"
                                         : ": a bare number is read in the units in force at its line, which the new "
                                           "Units would change")
                               : f.label() + "=" + f.bare + (fr ? " : de nouveau sans unité" : ": bare again"));
    }
    return told;
}

std::vector<std::string> SettingsDoc::all_notes(bool fr) const {
    std::vector<std::string> v;
    for (const Field& f : fields_) v.push_back(note(f, fr));
    return v;
}

SettingsDoc::Told SettingsDoc::change(int i, const std::string& value, bool fr) {
    const std::vector<std::string> before = all_notes(fr);
    Told t;
    t.units = set_value(i, value, fr);
    const std::vector<std::string> after = all_notes(fr);
    // A warning on a pair of values (the wind and the transition speed) is said once.
    std::vector<std::string> said;
    auto say = [&](std::size_t k) {
        if (std::find(said.begin(), said.end(), after[k]) != said.end()) return;
        said.push_back(after[k]);
        t.notes.push_back(fields_[k].label() + "=" + fields_[k].value + " : " + after[k]);
    };
    if (!after[std::size_t(i)].empty()) say(std::size_t(i));
    for (std::size_t k = 0; k < fields_.size(); ++k)
        if (int(k) != i && !after[k].empty() && after[k] != before[k]) say(k);
    return t;
}

std::string SettingsDoc::text() const {
    SettingsText out = text_;
    const std::size_t n = out.lines.size();
    std::vector<std::vector<std::string>> after(n + 1);  // new lines to insert after line i (last: at the end)
    int last_cup = -1;
    for (const Field& f : fields_)
        if (f.key == "CupFile" && f.line >= 0) last_cup = f.line;
    for (const Field& f : fields_) {
        if (!f.edited()) continue;
        const std::string line = f.key + "=" + strip_line_end(f.value);
        if (f.line >= 0) {
            out.lines[std::size_t(f.line)].text = line;  // its end stays; its bytes are made anew
            continue;
        }
        if (f.key == "CupFile" && last_cup >= 0) after[std::size_t(last_cup)].push_back(line);
        else if (f.key == "Units") after[n].insert(after[n].begin(), line);  // before the numbers it governs
        else after[n].push_back(line);
    }
    // Lines added take the line end most lines of the file have; a last line without its end gets
    // it when lines follow.
    const LineEnd end = text_.usual_end();
    SettingsText result;
    result.encoding = out.encoding;
    result.tail = out.tail;
    for (std::size_t i = 0; i < n; ++i) {
        SettingsTextLine l = std::move(out.lines[i]);
        if (l.end == LineEnd::none && (!after[i].empty() || !after[n].empty())) l.end = end;
        result.lines.push_back(std::move(l));
        for (const std::string& t : after[i]) result.lines.push_back({t, end, {}});
    }
    for (const std::string& t : after[n]) result.lines.push_back({t, end, {}});
    return join_settings_text(result);
}

bool SettingsDoc::save(const std::string& path, std::string& error) const {
    // The previous file is kept as a new backup (write_backup); nothing at a backup's name is replaced
    // or written through. The file itself may be a link of the user's own, whose target is written.
    std::error_code ec;
    backup_.clear();
    if (fs::exists(path, ec)) {
        std::string old, why;
        if (read_regular_file(path, old, settings_file_max_bytes, why) != 0) {
            error = path + ": cannot be read: " + why;
            return false;
        }
        if (path == loaded_path_ && old != loaded_bytes_) {
            // Another program wrote the file while it was open here: neither version is lost.
            for (int n = 1; n <= 99; ++n) {
                const std::string mine = path + (n == 1 ? std::string(".mine") : ".mine_" + std::to_string(n));
                if (fs::exists(fs::symlink_status(mine, ec))) continue;
                if (write_file_atomic(mine, text(), why, LinkPolicy::replace) != 0) break;
                error = path + ": changed since it was opened (another program wrote it): it is kept as it is, and "
                               "these changes are saved as " + mine;
                return false;
            }
            error = path + ": changed since it was opened (another program wrote it): it is kept as it is, and these "
                           "changes could not be saved beside it";
            return false;
        }
        // A backup already there (the user's, or an earlier one) is never replaced.
        const BackupWrite b = write_backup(path, old, FileUse::settings_backup);
        if (b.err != 0) {
            error = (b.err == EEXIST ? path : backup_name(path, 1)) + ": the backup cannot be written (" + b.why + ")";
            return false;
        }
        backup_ = b.path;
    }
    std::string why;
    const std::string written = text();
    if (write_file_atomic(path, written, why, LinkPolicy::follow) != 0) {
        error = path + ": cannot be written (" + why + ")";
        return false;
    }
    if (path == loaded_path_) loaded_bytes_ = written;
    return true;
}

}  // namespace setup
