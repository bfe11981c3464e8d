/*
 * Reads, checks and writes the download area, a latitude and longitude box with an optional
 * terrain file and a delete flag. Text enters through parse_map_area, read_degrees or
 * read_four_limits, which change their output only on success. map_area_problem then gives the
 * reasons that forbid saving, and map_area_warning those that only call for a question.
 * widened_area and map_area_warning compute the flight's margin with the same single-precision
 * steps and must be changed together. make_terrain_folder relies on the folder check in
 * map_area_problem.
 */
#include "setup_programs/map_area_form.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "settings/read_local.hpp"

namespace fs = std::filesystem;

namespace setup {

bool parse_map_area(const std::string& text, MapArea& a, std::string& error) {
    // Split as every settings text is split: LF, CRLF or CR alone, a byte-order mark, UTF-16.
    std::vector<std::string> lines;
    for (const SettingsTextLine& l : split_settings_text(text).lines) lines.push_back(l.text);
    if (lines.empty()) {
        error = "empty file";
        return false;
    }
    // Filled apart from `a`, so a file refused halfway leaves the caller's area untouched.
    MapArea r;
    ListReader rd(lines[0]);
    double v[4] = {0, 0, 0, 0};
    for (double& x : v) {
        if (rd.read(x) != LR_OK || rd.last_null() || !std::isfinite(x)) {
            error = "line 1 does not hold four numbers";
            return false;
        }
    }
    r.lat_min = v[0];
    r.lat_max = v[1];
    r.lon_min = v[2];
    r.lon_max = v[3];
    if (lines.size() > 1) r.terrain = trimmed(lines[1].substr(0, 256));
    if (trimmed(r.terrain).empty()) r.terrain.clear();
    if (lines.size() > 2 && !trimmed(lines[2]).empty()) {
        int32_t n = 0;
        if (list_read(lines[2], n) != LR_OK) {
            error = "line 3 is not a whole number";
            return false;
        }
        // Any whole number other than 0 sets the flag, so "2" reads as true and is written back as
        // " 1".
        r.delete_grid = n != 0;
    }
    a = r;
    return true;
}

std::string format_map_area(const MapArea& a) {
    std::string s;
    for (double x : {a.lat_min, a.lat_max, a.lon_min, a.lon_max}) s += fmt_f(x, 16, 7) + " ";
    s += "\n";
    s += (a.terrain.empty() ? std::string(" ") : a.terrain) + "\n";
    s += fmt_i(a.delete_grid ? 1 : 0, 2) + "\n";
    return s;
}

// For a box of 45..46 by 5..6 the middle latitude is 45.5, its cosine about 0.701 and the
// longitude margin about 0.386. The result is 44.72..46.28 by 4.61..6.39.
MapArea widened_area(const MapArea& box) {
    MapArea a = box;
    const float dlat = 0.27027026f;
    const float mid = static_cast<float>((box.lat_min + box.lat_max) / 2) * 3.1415927f / 180.0f;
    const float c = std::cos(mid);
    // A degree of longitude shrinks with the cosine of the latitude. Within about 0.57 degrees of
    // a pole the quotient would grow without useful bound, so 180 degrees is taken.
    const double dlon = c > 0.01f ? dlat / c : 180.0;
    // The 1e-9 absorbs binary rounding: a value already on a hundredth, whose product falls a hair
    // short of a whole number, is not pushed out by another 0.01.
    auto down = [](double x) { return std::floor(x * 100.0 + 1e-9) / 100.0; };
    auto up = [](double x) { return std::ceil(x * 100.0 - 1e-9) / 100.0; };
    a.lat_min = std::max(-90.0, down(box.lat_min - dlat));
    a.lat_max = std::min(90.0, up(box.lat_max + dlat));
    a.lon_min = std::max(-180.0, down(box.lon_min - dlon));
    a.lon_max = std::min(180.0, up(box.lon_max + dlon));
    return a;
}

double map_area_km2(const MapArea& a) {
    constexpr double r = 6371.0, pi = 3.14159265358979323846;
    const double dlon = (a.lon_max - a.lon_min) * pi / 180.0;
    // Exact area between two parallels on a sphere: radius squared, times the longitude span in
    // radians, times the difference of the sines. One degree by one degree at the equator gives
    // about 12,364 km². The absolute values make the order of the limits irrelevant.
    return r * r * std::fabs(dlon) * std::fabs(std::sin(a.lat_max * pi / 180.0) - std::sin(a.lat_min * pi / 180.0));
}

std::string map_area_warning(const MapArea& a, const MapArea& box, bool fr) {
    // The margin a terrain leaves around a flight: 0.27027026 degrees of latitude, the same distance
    // in longitude (as the program tests a terrain, in single precision).
    const float dlat = 0.27027026f;
    const float mid = static_cast<float>((box.lat_min + box.lat_max) / 2) * 3.1415927f / 180.0f;
    const float c = std::cos(mid);
    const double dlon = c > 0.01f ? dlat / c : 180.0;
    const double eps = 1e-6;
    // Tested before the margin, because an area that cuts the flight also fails the margin test
    // and the user should hear the graver reason. The tolerance keeps rounding in the limits from
    // raising a warning.
    const bool holds_box = a.lat_min <= box.lat_min + eps && a.lat_max >= box.lat_max - eps &&
                           a.lon_min <= box.lon_min + eps && a.lon_max >= box.lon_max - eps;
    if (!holds_box)
        return fr ? "La zone laisse de côté une partie du vol : ce terrain ne servira pas à ce vol."
                  : "The area leaves out part of the flight: this terrain cannot serve this flight.";
    const bool holds_margin = a.lat_min <= box.lat_min - dlat + eps && a.lat_max >= box.lat_max + dlat - eps &&
                              a.lon_min <= box.lon_min - dlon + eps && a.lon_max >= box.lon_max + dlon - eps;
    if (!holds_margin)
        return fr ? "La zone laisse moins de 30 km (0,27°) autour du vol : ce terrain ne servira pas à ce vol."
                  : "The area leaves less than 30 km (0.27°) around the flight: this terrain cannot serve this flight.";
    return {};
}

std::string read_degrees(const std::string& text, double& x, bool fr) {
    const std::string t = trimmed(left_adjust(text));
    const std::string rest = text_after_number(t);
    // When the remainder equals the whole text, no number was found at its start.
    if (t.empty() || rest == t) return fr ? "nombre illisible" : "not a number";
    if (!rest.empty()) {
        if (starts_decimal_comma(rest)) {
            // For "45,5" the remainder is ",5", so the part before it, a point and the "5" give
            // the suggestion "45.5".
            const std::string with_point = t.substr(0, t.size() - rest.size()) + "." + rest.substr(1);
            return (fr ? "la virgule décimale s'écrit « . » : " : "the decimal point is written '.': ") + with_point;
        }
        return fr ? "« " + rest + " » après le nombre" : "\"" + rest + "\" after the number";
    }
    double y = 0;
    if (!read_real8(t, y) || !std::isfinite(y)) return fr ? "nombre illisible" : "not a number";
    x = y;
    return {};
}

std::string read_four_limits(const std::string& text, MapArea& a, bool fr) {
    std::vector<std::string> items;
    std::string cur;
    // The added blank closes the last item. Empty items are skipped, so "45, 46; 5 6" gives four
    // numbers.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == ',' || c == ';') {
            if (!cur.empty()) items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    double v[4] = {0, 0, 0, 0};
    bool ok = items.size() == 4;
    for (std::size_t k = 0; ok && k < 4; ++k) ok = read_degrees(items[k], v[k], fr).empty();
    if (!ok) {
        // A comma always separates here, so "45,5 46,5 5,5 6,5" splits into eight items. More than
        // four items with commas and no point suggest decimal commas, and the message then says
        // how to write them.
        const bool decimal_comma = text.find(',') != std::string::npos && text.find('.') == std::string::npos && items.size() > 4;
        return fr ? std::string("Quatre nombres sont attendus") + (decimal_comma ? " (la virgule décimale s'écrit « . » : 45.5)." : ".")
                  : std::string("Four numbers are expected") + (decimal_comma ? " (the decimal point is written '.': 45.5)." : ".");
    }
    a.lat_min = v[0];
    a.lat_max = v[1];
    a.lon_min = v[2];
    a.lon_max = v[3];
    return {};
}

std::string map_area_problem(const MapArea& a, bool fr) {
    // The finite test comes first so that NaN and infinities are refused as out of range.
    auto in = [](double x, double lim) { return std::isfinite(x) && x >= -lim && x <= lim; };
    if (!in(a.lat_min, 90) || !in(a.lat_max, 90))
        return fr ? "les latitudes vont de -90 à 90 degrés" : "latitudes lie between -90 and 90 degrees";
    if (!in(a.lon_min, 180) || !in(a.lon_max, 180))
        return fr ? "les longitudes vont de -180 à 180 degrés" : "longitudes lie between -180 and 180 degrees";
    if (!(a.lat_min < a.lat_max))
        return fr ? "la latitude minimale doit être inférieure à la maximale"
                  : "the minimum latitude must be below the maximum";
    // Equal limits are refused too. Since the minimum must be the smaller, a box across the 180
    // degree meridian cannot be given.
    if (!(a.lon_min < a.lon_max))
        return fr ? "la longitude minimale doit être inférieure à la maximale"
                  : "the minimum longitude must be below the maximum";
    if (const double km2 = map_area_km2(a); km2 > kMaxAreaKm2) {
        const std::string n = std::to_string(static_cast<long long>(std::llround(km2)));
        return fr ? "zone de " + n + " km², plus que les 4 050 000 km² que le service d'altitudes livre en une fois"
                  : "an area of " + n + " km², more than the 4,050,000 km² the elevation service delivers at once";
    }
    if (!a.terrain.empty()) {
        const std::string& t = a.terrain;
        if (t.size() > 256) return fr ? "nom de fichier de terrain trop long" : "terrain file name too long";
        // Bytes are taken as unsigned so that those of accented UTF-8 letters are not mistaken for
        // control characters.
        for (unsigned char ch : t)
            if (ch < 0x20) return fr ? "caractère de contrôle dans le nom" : "control character in the name";
        // Five characters are the least, one before the extension. The comparison is
        // case-sensitive, so ".TRN" is refused.
        if (t.size() < 5 || t.compare(t.size() - 4, 4, ".trn") != 0)
            return fr ? "le fichier de terrain doit finir par .trn" : "the terrain file must end in .trn";
        // A bare file name has an empty folder and passes. For "Maps/new/x.trn", either "Maps/new"
        // or "Maps" must exist.
        fs::path folder = fs::path(t).parent_path();
        std::error_code ec;
        // A missing last folder is made when the area is saved (make_terrain_folder).
        if (!folder.empty() && !fs::is_directory(folder, ec) &&
            (!folder.has_parent_path() || !fs::is_directory(folder.parent_path(), ec)))
            return (fr ? "dossier introuvable : " : "folder not found: ") + folder.string();
    }
    return {};
}

bool make_terrain_folder(const MapArea& a) {
    if (a.terrain.empty()) return true;
    const fs::path folder = fs::path(a.terrain).parent_path();
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    // Makes one level only, which is enough for a name that passed map_area_problem. Failure comes
    // back as false, not as an exception.
    return fs::create_directory(folder, ec);
}

// The name is appended as is, so the folder must already end in a separator.
std::string kept_map_area_file(const std::string& downloads_folder) { return downloads_folder + kKeptMapAreaName; }

std::string default_terrain_name(const std::string& downloads_folder) {
    return with_trailing_separator(downloads_folder) + "Maps/NEW_TERRAIN_FILE.trn";
}

}  // namespace setup
