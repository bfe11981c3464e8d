#include "setup_programs/form_window_texts.hpp"

#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"

namespace setup {

std::string settings_title(bool fr) { return fr ? "Rangeguard - Paramètres" : "Rangeguard - Settings"; }
std::string map_title(bool fr) { return fr ? "Rangeguard - Zone à télécharger" : "Rangeguard - Area to download"; }

std::string first_and_more(const std::vector<std::string>& lines, bool fr) {
    if (lines.empty()) return {};
    if (lines.size() == 1) return lines[0];
    const std::string more = std::to_string(lines.size() - 1);
    return lines[0] + (fr ? " (+" + more + " autres)" : " (+" + more + " more)");
}

StatusLine settings_status(const SettingsDoc& doc, const std::vector<std::string>& said, bool fr) {
    StatusLine s;
    const std::vector<int> bad = doc.invalid(fr);
    if (bad.empty()) {
        s.text = doc.changed() ? (fr ? "Modifié." : "Changed.") : "";
        // A value that the program will change (an edited one first): said, so that what is saved
        // is understood as what the program uses.
        for (int pass = 0; pass < 2 && s.text.find(" : ") == std::string::npos; ++pass)
            for (const Field& f : doc.fields()) {
                if (f.edited() != (pass == 0)) continue;
                const std::string will = doc.note(f, fr);
                if (will.empty()) continue;
                s.text = f.label() + "=" + f.value + " : " + will;
                break;
            }
        // Before any change: what the program's reader says of the file (a misspelt key too).
        if (!doc.changed() && !said.empty()) s.text = first_and_more(said, fr);
        return s;
    }
    const Field& f = doc.fields()[std::size_t(bad[0])];
    std::string first = f.label() + "=" + f.value + " : " + doc.problem(f, fr);
    if (f.line >= 0) first += fr ? " (ligne " + std::to_string(f.line + 1) + ")" : " (line " + std::to_string(f.line + 1) + ")";
    std::vector<std::string> lines(bad.size());
    lines[0] = first;
    s.text = first_and_more(lines, fr);
    s.refused = true;
    return s;
}

std::string settings_hint(const SettingsDoc& doc, int j, bool fr) {
    const Field& f = doc.fields()[std::size_t(j)];
    const std::string h = field_hint(f.key, f.form, doc.units_for(f), fr);
    if (f.in_file() || f.value.empty() || f.edited()) return h;
    return (fr ? "(pas dans le fichier) " : "(not in the file) ") + h;
}

std::string check_box_value(const Field& f, bool on) {
    return !f.original.empty() && is_true(f.original) == on ? f.original : (on ? "1" : "0");
}

std::string save_refused_text(const std::string& status, bool fr) {
    return (fr ? "Corrigez ou videz cette valeur avant d'enregistrer :\n" : "Correct or clear this value before saving:\n") +
           status;
}

std::string discard_question(bool fr) { return fr ? "Abandonner les modifications ?" : "Discard the changes?"; }

std::string map_number(double x) { return trim_decimals(fmt_f(x, 16, 4)); }

std::string map_intro(const MapArea& box, bool fr) {
    const std::string span = "latitude " + map_number(box.lat_min) + " .. " + map_number(box.lat_max) + ", longitude " +
                             map_number(box.lon_min) + " .. " + map_number(box.lon_max);
    return fr ? "Zone de topographie à télécharger, en degrés (le vol et 30 km autour) :\nvol : " + span
              : "Area of topography to download, in degrees (the flight and 30 km around it):\nflight: " + span;
}

const char* const kMapLimitNames[4] = {"lat_min", "lat_max", "lon_min", "lon_max"};

std::string map_limit_label(int k, bool fr) {
    static const char* const en[4] = {"Minimum latitude", "Maximum latitude", "Minimum longitude", "Maximum longitude"};
    static const char* const fre[4] = {"Latitude minimale", "Latitude maximale", "Longitude minimale", "Longitude maximale"};
    return k < 0 || k > 3 ? std::string() : fr ? fre[k] : en[k];
}

std::string map_generate_label(bool fr) {
    return fr ? "Générer un fichier de terrain (.trn) à partir du téléchargement"
              : "Generate a terrain file (.trn) from the download";
}
std::string map_terrain_label(bool fr) { return fr ? "Fichier de terrain :" : "Terrain file:"; }
std::string map_delete_label(bool fr) {
    return fr ? "Effacer la grille d'altitudes téléchargée après sa conversion"
              : "Delete the downloaded elevation grid after its conversion";
}

std::string read_map_widgets(const MapArea& base, const std::string limits[4], bool generate,
                             const std::string& terrain, bool del, bool fr, MapArea& a) {
    a = base;
    double* t[4] = {&a.lat_min, &a.lat_max, &a.lon_min, &a.lon_max};
    for (int k = 0; k < 4; ++k)
        if (const std::string why = read_degrees(limits[k], *t[k], fr); !why.empty())
            return map_limit_label(k, fr) + (fr ? " : " : ": ") + why;
    a.terrain = generate ? trimmed(left_adjust(terrain)) : std::string();
    if (generate && a.terrain.empty()) return fr ? "nommez le fichier de terrain à générer" : "name the terrain file to generate";
    a.delete_grid = del;
    return map_area_problem(a, fr);
}

std::string area_log_line(const MapArea& a) {
    return "area " + map_number(a.lat_min) + ", " + map_number(a.lat_max) + ", " + map_number(a.lon_min) + ", " +
           map_number(a.lon_max) + " terrain '" + a.terrain + "' delete " + (a.delete_grid ? "1" : "0");
}

}  // namespace setup
