#include "terrain/read_dir.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/logfile.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "shared/app_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/install_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/text_field.hpp"
#include "terrain/dwnld_srtm.hpp"
#include "terrain/read_trn.hpp"

namespace fs = std::filesystem;

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (upper(a[k]) != upper(b[k])) return false;
    return true;
}

bool istarts(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequal(s.substr(0, prefix.size()), prefix);
}

bool iends(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && iequal(s.substr(s.size() - suffix.size()), suffix);
}

// The order of a Windows folder listing: letters compared as upper case, then the bytes.
bool listing_order(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char ca = static_cast<unsigned char>(upper(a[k]));
        const unsigned char cb = static_cast<unsigned char>(upper(b[k]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The path as it exists on disk, letters of missing components matched without case; empty when
// there is no such file or folder.
std::string on_disk(const std::string& path) {
    if (path.empty()) return path;
    std::string p = find_path_nocase(path);
    return path_exists(p) ? p : std::string();
}

std::string join(std::string_view folder, std::string_view name) {
    return with_trailing_separator(std::string(folder)) + std::string(name);
}

// A folder some component of which begins with the simulator's name and generation.
bool names_the_simulator(std::string_view folder) {
    std::size_t b = 0;
    while (b <= folder.size()) {
        std::size_t e = folder.find_first_of(kPathSeparators, b);
        if (e == std::string_view::npos) e = folder.size();
        const std::string_view part = folder.substr(b, e - b);
        if (istarts(part, "condor2") || istarts(part, "condor3")) return true;
        b = e + 1;
    }
    return false;
}

std::string pad64(std::string s) {
    if (s.size() < 63) s.resize(63, ' ');
    return s;
}

// False (logged) when the candidate lists are full; the scan then stops.
bool room(int32_t ndir1) {
    if (ndir1 < max_trn_candidates) return true;
    log_message_f("Terrain catalogue: more than " + std::to_string(max_trn_candidates) +
                  " candidate terrains, the others are left out");
    return false;
}

void scan_landscapes(const std::string& folder, int32_t& ndir1, std::vector<std::string>& defs,
                     std::vector<std::string>& defl) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        const bool dir = it->is_directory(e2);
        const bool link = it->is_symlink(e2);
        if (dir || (link && !path_exists(it->path()))) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), listing_order);
    for (const std::string& name : names) {
        if (!room(ndir1)) return;
        const fs::path entry = fs::path(folder) / name;
        std::string land = entry.string();
        std::error_code e3;
        if (fs::is_symlink(entry, e3)) {
            // A linked landscape: its folder is the link's target.
            fs::path target = fs::read_symlink(entry, e3);
            if (!e3 && target.is_relative()) target = fs::path(folder) / target;
            land = e3 ? std::string() : target.string();
        }
        std::string terrain = join(entry.string(), name + ".trn");
        console_free(std::to_string(ndir1 + 1) + " 0 " + name);
        if (land.empty() || !path_exists(land)) {
            const std::string shown = fs::is_symlink(entry, e3) ? terrain : land;
            console_free(pad64(shown) + ":  not found");
            log_message_f(shown + ": not found");
            continue;
        }
        if (const std::string real = on_disk(terrain); !real.empty()) terrain = real;
        if (!is_landscape(folder, terrain)) {
            console_free(pad64(terrain) + ":  not a Condor lanscape");
            log_message_f(terrain + ": not a Condor lanscape");
            continue;
        }
        defs.push_back(terrain);
        defl.push_back(land);
        ++ndir1;
    }
}

void scan_files(const std::string& folder, std::string_view ext, int32_t& ndir1, std::vector<std::string>& defs,
                std::vector<std::string>& defl) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        const std::string name = it->path().filename().string();
        // The extension in any case: "como.ASC" and "x.dem" as well as "como.asc" and "x.DEM".
        if (iends(name, ext)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), listing_order);
    for (const std::string& name : names) {
        if (!room(ndir1)) return;
        defs.push_back(join(folder, name));
        defl.emplace_back();
        ++ndir1;
    }
}

}  // namespace

void cleanup_filename(std::string& deff) {
    const std::size_t n = trim_trailing_blanks(deff).size();
    for (std::size_t k = 0; k < n; ++k)
        if (deff[k] == ' ' || deff[k] == '\\' || deff[k] == ':') deff[k] = '_';
}

bool is_landscape(std::string_view dir, std::string_view nam) {
    std::string file;
    // A terrain file name (".trn" in any case, as find_path_nocase may have found it) or a landscape.
    std::string low(nam);
    for (char& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (low.find(".trn") != std::string::npos) {
        file = nam;
    } else {
        file = join(join(dir, nam), std::string(nam) + ".trn");
    }
    if (path_exists(file) || !on_disk(file).empty()) return true;
    console_free("is_landscape: " + file + " F");
    return false;
}

void read_dir(std::string_view defdir, int32_t& ndir1, std::vector<std::string>& defs,
              std::vector<std::string>& defl) {
    const std::string wanted(trim_trailing_blanks(defdir));
    if (names_the_simulator(wanted)) {
        console_free("landscapes " + wanted + " " + std::to_string(ndir1));
        const std::string folder = on_disk(wanted);
        if (!folder.empty()) scan_landscapes(folder, ndir1, defs, defl);
        return;
    }
    std::string folder = wanted;
    std::string ext = ".trn";
    if (const std::size_t k = wanted.rfind("____"); k != std::string::npos) {
        folder = wanted.substr(0, k);
        ext = wanted.substr(k + 4, 8);
        ext = std::string(trim_trailing_blanks(ext));
    }
    console_free("files " + folder + " *" + ext + " " + std::to_string(ndir1));
    if (ext.empty()) return;
    const std::string real = folder.empty() ? std::string() : on_disk(folder);
    if (!folder.empty() && real.empty()) return;
    scan_files(real, ext, ndir1, defs, defl);
}

void get_trn_list() {
    elapsed_time();
    std::vector<std::string> defs, defl;
    int32_t ndir1 = 0;

    auto scan = [&](const std::string& wanted) {
        read_dir(wanted, ndir1, defs, defl);
        console_free(std::to_string(ndir1) + " " + wanted);
    };
    // Folders may come in Windows form (registry, a settings file written on Windows).
    auto strip_slash = [](std::string_view folder) {
        return std::string(without_trailing_separators(linux_path(trim_trailing_blanks(folder))));
    };
    if (inst00.qc2) scan(join(strip_slash(inst00.instpath2), "Landscapes"));
    if (inst00.qc3) scan(join(strip_slash(inst00.instpath3), "Landscapes"));
    std::string app = strip_slash(cmndta000.app_path);
    if (app.empty()) app = ".";
    const std::string maps = join(app, "Maps");
    scan(app);
    scan(maps);
    scan(app + "____.asc");
    scan(app + "____.DEM");
    scan(maps + "____.asc");
    scan(maps + "____.DEM");
    // An installed program downloads terrain into the user's data folder: listed as its Maps is.
    const std::string downloads = strip_slash(terrain_download_folder());
    if (std::filesystem::path(downloads).lexically_normal() != std::filesystem::path(maps).lexically_normal()) {
        scan(downloads);
        scan(downloads + "____.asc");
        scan(downloads + "____.DEM");
    }
    if (!trim_trailing_blanks(rguard01.lk8000_map_path).empty())
        scan(strip_slash(rguard01.lk8000_map_path) + "____.DEM");

    std::size_t longest = 0;
    for (int32_t i = 0; i < ndir1; ++i) {
        console_free(std::to_string(i + 1) + " " + defs[std::size_t(i)] + " " + defs[std::size_t(i)]);
        longest = std::max(longest, defs[std::size_t(i)].size());
    }
    console_free("longest path " + std::to_string(longest));

    auto& m = rangeguard_mod;
    m.trn_list.deallocate();
    m.trn_coord.deallocate();
    m.trn_list.allocate({1, ndir1 + 1});
    m.trn_coord.allocate({1, 4}, {1, ndir1 + 1});
    int32_t count = 0;
    for (int32_t i = 1; i <= ndir1; ++i) {
        const std::string& path = defs[std::size_t(i - 1)];
        float latmin = 0, latmax = 0, lonmin = 0, lonmax = 0;
        const int32_t st = get_latlon_lim(path, latmin, latmax, lonmin, lonmax);
        if (st != 0) continue;
        ++count;
        char b[160];
        std::snprintf(b, sizeof b, "%d %d %d ", i, count, st);
        console_free(b + path);
        std::snprintf(b, sizeof b, "%.6f %.6f %.6f %.6f", latmin, latmax, lonmin, lonmax);
        console_free(b);
        m.trn_list(count) = path;
        m.trn_coord(1, count) = lonmin;
        m.trn_coord(2, count) = latmin;
        m.trn_coord(3, count) = lonmax;
        m.trn_coord(4, count) = latmax;
    }
    rguard00.nb_trn = count;
    char b[48];
    std::snprintf(b, sizeof b, "%.3f", elapsed_time());
    console_free(b);
}
