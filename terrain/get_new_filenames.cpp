#include "terrain/get_new_filenames.hpp"
#include "foundation/platform/path_separators.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/text.hpp"
#include "shared/app_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"

namespace {

// The text up to the given position (npos: nothing) followed by ext.
std::string cut_and_add(const std::string& name, std::size_t pos, std::string_view ext) {
    return (pos == std::string::npos ? std::string() : name.substr(0, pos)) + std::string(ext);
}

bool exists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::string yes_no(bool b) { return b ? "T" : "F"; }

}  // namespace

bool get_new_filenames() {
    const bool fr = cmndta001.qfr;
    std::string proposed_map;
    int len = 0;
    if (rguard02.qgentrn) {
        rguard02.qgenmap = true;
        trn00c.trnfile.clear();
        // Cancelling the choice of the grid ends the run quietly (the caller logs it): no error box.
        const std::optional<std::string> f = tinyfd_openFileDialog(
            fr ? "Rangeguard : Ouvrir un fichier de terrain (LK8000 ou OpenTopography)"
               : "Rangeguard: Open LK8000 or OpenTopography terrain file",
            "", split_filter("*.dem,*.asc"), "", false);
        if (f) {
            std::string chosen = *f;
            remove_trail_0(chosen);
            trn00c.trnfile = chosen;
        }
        console_free("TRNFILE " + trn00c.trnfile);
        if (trn00c.trnfile.empty()) return false;
        const std::string& t = trn00c.trnfile;
        std::size_t p = t.find(".dem");
        if (p == std::string::npos) p = t.find(".asc");
        const std::string proposed_trn = cut_and_add(t, p, ".trn");

        std::string n = rguard01.new_trnfile;
        if (SaveFileName(n, fr ? "Rangeguard : Fichier .trn à créer" : "Rangeguard: .trn file to be created",
                         proposed_trn, "*.trn", "", len) == 1) {
            remove_trail_0(n);
            rguard01.new_trnfile = n;
        }
        console_free("NEW_TRNFILE " + rguard01.new_trnfile);
        proposed_map = cut_and_add(rguard01.new_trnfile, rguard01.new_trnfile.rfind(".trn"), ".bmp");
    } else if (rguard02.qgenmap) {
        proposed_map = cut_and_add(trn00c.trnfile, trn00c.trnfile.rfind(".trn"), ".bmp");
    } else {
        return true;
    }
    std::string m = rguard01.new_mapfile;
    if (SaveFileName(m, fr ? "Rangeguard : Fichier carte à créer" : "Rangeguard: Map file to be created",
                     proposed_map, "*.bmp", "", len) == 1) {
        remove_trail_0(m);
        rguard01.new_mapfile = m;
    }
    console_free("NEW_MAPFILE " + rguard01.new_mapfile);
    return true;
}

LandscapeFiles check_lnd(const std::string& land, const std::string& landscapes) {
    const std::string& lnd = landscapes;
    console_free("check_lnd " + lnd + " - " + std::to_string(land.size()) + " " + land);
    const std::string name = trimmed(land);
    LandscapeFiles f;
    if (!check_file_name(name)) {
        console_free("check_lnd F");
        return f;
    }
    const std::string folder(without_trailing_separators(trimmed(lnd)));
    const std::string trn = join_path(folder, {name, name + ".trn"});
    const std::size_t p = trn.find(".trn");
    const std::string map = cut_and_add(trn, p, ".bmp");
    const std::string apt = cut_and_add(trn, p, ".apt");
    // The simulator's files may carry another case on this file system.
    f.trn = find_path_nocase(trn);
    f.map = find_path_nocase(map);
    f.apt = find_path_nocase(apt);
    const bool qt = exists(f.trn), qm = exists(f.map), qa = exists(f.apt);
    console_free("TRN_F " + f.trn + " " + yes_no(qt));
    console_free("MAP_F " + f.map + " " + yes_no(qm));
    console_free("APT_F " + f.apt + " " + yes_no(qa));
    console_free("check_lnd");
    f.there = qt && qm && qa;
    return f;
}
