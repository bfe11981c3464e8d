#include "app/map_file_dialogs.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/text.hpp"
#include "mapwindow/window_state.hpp"
#include "shared/shared_state.hpp"
#include "tasks/read_cup.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/rw_bmp.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMaxCupFiles = maxcup;

bool qfr() { return cmndta001.qfr; }

std::string title(const char* en, const char* fr) { return trimmed(cmndta000.app_name) + (qfr() ? fr : en); }

// The folder of a setting, with its trailing separator; empty when the setting is blank.
std::string folder_of(const std::string& setting) {
    const std::string s = trimmed(setting);
    if (s.empty()) return {};
    std::string folder, name;
    extract_path_name(s, folder, name);
    return trimmed(folder);
}

// The open dialog, its filter named in words: true and the chosen name when a file was chosen.
bool pick(const std::string& dlg_title, const std::string& folder, const char* patterns, const char* what_en,
          const char* what_fr, std::string& chosen) {
    std::string file;
    int len = 0;
    if (GetFileName(file, dlg_title, folder, patterns, qfr() ? what_fr : what_en, 0, len) != 1) return false;
    remove_trail_0(file);
    chosen = trimmed(file);
    return !chosen.empty();
}

void message(int32_t level, const std::string& en, const std::string& fr) {
    std::string m = qfr() ? fr : en;
    if (m.size() > 256) m.resize(256);
    error_message_rgd(level, m);
}

std::string size_text(int32_t w, int32_t h) { return "(" + std::to_string(w) + "x" + std::to_string(h) + ")"; }

// The map image's fit to the terrain: 1 it fits, 0 it does not (the size message shown), -1 it is no
// BMP image (the error shown).
int map_fits(const std::string& map, const std::string& trn, int32_t ni, int32_t nj) {
    int32_t w = 0, h = 0, nbp = 0;
    const int32_t rc = read_bmp_hdr1(map, w, h, nbp);
    if (rc != bmp_ok) {
        message(s_error, slash_safe(map) + "/is not a BMP image that can be read",
                slash_safe(map) + "/n'est pas une image BMP lisible");
        return -1;
    }
    if (h < 0) h = -h;  // rows stored top down
    if (w == ni && h == nj) return 1;
    message(s_error,
            "Size of map " + slash_safe(map) + "/" + size_text(w, h) + "/does not match terrain " + slash_safe(trn) +
                "/" + size_text(ni, nj),
            "La taille de la carte " + slash_safe(map) + "/" + size_text(w, h) + "/ne correspond pas au fichier " +
                slash_safe(trn) + "/" + size_text(ni, nj));
    return 0;
}

// A CUP file with at least one waypoint.
bool is_cup_file(const std::string& name) { return cup_file_problem(name, false).empty(); }

}  // namespace

bool same_file_path(std::string_view chosen, std::string_view stored) {
    return same_path(trimmed(chosen), trimmed(stored));
}

int new_map(std::string_view terrain) {
    const std::string trn = trimmed(terrain.empty() ? std::string_view(rguard01.trnf_00) : terrain);
    if (trn.empty()) {
        message(s_warning, "No terrain is in use: choose one with Setup > Terrain (IGC)",
                "Aucun terrain n'est utilisé : en choisir un avec Config. > Terrain (IGC)");
        return 0;
    }
    int32_t ni = 0, nj = 0;
    if (get_trn_size(trn, ni, nj) != 0 || ni <= 0 || nj <= 0) {
        message(s_error, slash_safe(trn) + "/The terrain cannot be read: no map can be matched to it",
                slash_safe(trn) + "/Le terrain est illisible : aucune carte ne peut lui correspondre");
        return 0;
    }
    const std::string dlg = title(": Change map (.bmp)", " : Changer de carte (.bmp)");
    for (;;) {
        std::string chosen;
        if (!pick(dlg, folder_of(trn), "*.bmp", "Map images", "Images de carte", chosen)) {
            // Cancelled: the current map stays; it is only checked against the terrain. There is no
            // asking again: a user without a fitting map must be able to leave the dialog.
            const std::string cur = trimmed(rguard01.mapf_00);
            if (!cur.empty()) map_fits(cur, trn, ni, nj);
            return 0;
        }
        if (map_fits(chosen, trn, ni, nj) == 1) {
            rguard01.mapf_00 = chosen;
            return 1;
        }
    }
}

int add_cup() {
    if (loca00.nbcup >= kMaxCupFiles) {
        message(s_warning, "Maximum number of .cup files reached (" + std::to_string(kMaxCupFiles) + ")",
                "Nombre maximum de fichiers .cup atteint (" + std::to_string(kMaxCupFiles) + ")");
        return 0;
    }
    const int32_t n = std::max<int32_t>(loca00.nbcup, 0);
    const std::string folder = n > 0 ? folder_of(rguard01.cupfile(n)) : std::string();
    std::string chosen;
    if (!pick(title(": Add a cup file", " : Ajouter un fichier .cup"), folder, "*.cup", "Landing fields",
              "Terrains d'atterrissage", chosen))
        return 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (same_file_path(chosen, rguard01.cupfile(i))) {
            message(s_warning, slash_safe(chosen) + "File already stored", slash_safe(chosen) + " Fichier déjà enregistré");
            return 0;
        }
    }
    if (!is_cup_file(chosen)) {
        message(s_error, slash_safe(chosen) + "/is not a CUP waypoint file: it is not added",
                slash_safe(chosen) + "/n'est pas un fichier de points CUP : il n'est pas ajouté");
        return 0;
    }
    loca00.nbcup = n + 1;
    rguard01.cupfile(n + 1) = chosen;
    return 1;
}

int new_trn() {
    std::string chosen;
    if (!pick(title(": Change terrain file (.trn, .dem, .asc)", " : Changer le fichier de terrain (.trn, .dem, .asc)"),
              folder_of(rguard01.trnf_00), "*.trn,*.dem,*.asc", "Terrain files", "Fichiers de terrain", chosen))
        return 0;
    int32_t ni = 0, nj = 0;
    if (get_trn_size(chosen, ni, nj) != 0 || ni <= 0 || nj <= 0) {
        message(s_error, slash_safe(chosen) + "/is not a terrain file that can be read: the terrain stays",
                slash_safe(chosen) + "/n'est pas un fichier de terrain lisible : le terrain reste le même");
        return 0;
    }
    rguard01.trnf_00 = chosen;
    // An elevation grid (.DEM, .asc) has no map image: its relief is drawn from the grid itself.
    if (has_dem_ext(chosen) || has_asc_ext(chosen)) return 1;
    // The map of the same name: the extension of the file name is replaced (a dot in a folder's name
    // is no extension).
    const fs::path p(chosen);
    if (!p.has_extension() || p.stem().empty()) return 1;
    fs::path bmp = p;
    bmp.replace_extension(".bmp");
    std::error_code ec;
    if (fs::is_regular_file(bmp, ec)) {
        rguard01.mapf_00 = bmp.string();
        message(s_info, "Map " + slash_safe(bmp.string()) + "\nwas automatically selected",
                "La carte " + slash_safe(bmp.string()) + "\na été automatiquement sélectionnée");
        return 1;
    }
    new_map();
    return 1;
}

int change_asp() {
    std::string chosen;
    if (!pick(title(": Airspace (.txt)", " : Espace aérien (.txt)"), folder_of(as000c.aspfile), "*.txt,*.air",
              "Airspace files", "Fichiers d'espace aérien", chosen))
        return 0;
    // The file the user picked wins over a web address of the settings until another is picked: the
    // address is forgotten, so that "Save setup" and the setup program write this file, not the address.
    as000c.aspfile = chosen;
    rguard01.aspurl.clear();
    return 1;
}

void install_file_dialogs(mw::WindowServices& s) {
    s.new_trn = [] { return new_trn(); };
    s.new_map = [](const std::string& terrain) { return new_map(terrain); };
    s.add_cup = [] { return add_cup(); };
    s.change_asp = [] { return change_asp(); };
}
