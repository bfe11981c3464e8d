// Which terrain serves a flight before its terrain is loaded: the terrain the settings or the landscape
// name when it is there, reads and covers the flight, else a catalogue terrain that covers it, else a
// download of the flight's area; the header of the last terrain file looked at kept while it is
// unchanged; the area a terrain must cover.
#include "app/load_road.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>

#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "settings/settings_file.hpp"
#include "shared/shared_state.hpp"
#include "terrain/dwnld_srtm.hpp"
#include "terrain/get_new_filenames.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/topogr.hpp"

namespace load_road {

// The flight's latitude/longitude box from rows 1 and 2 of fixes 1..ntot.
FlightBox flight_box(const LoadedFlight& flight) {
    FlightBox m;
    const auto& pp = flight.ppsec;
    for (int32_t k = 1; k <= flight.ntot; ++k) {
        m.min_lat = std::min(m.min_lat, pp(1, k));
        m.max_lat = std::max(m.max_lat, pp(1, k));
        m.min_lon = std::min(m.min_lon, pp(2, k));
        m.max_lon = std::max(m.max_lon, pp(2, k));
    }
    return m;
}

// Whether a terrain's box covers the flight's box `m` with the margin a terrain needs.
bool covers(const FlightBox& m, float latmin, float latmax, float lonmin, float lonmax) {
    return terrain_need(m.min_lat, m.max_lat, m.min_lon, m.max_lon).covered_by(latmin, latmax, lonmin, lonmax);
}

// Why a terrain file that is there cannot serve, in words ("" when its header reads), as the terrain
// loader would refuse it.
std::string terrain_file_problem(const std::string& name) {
    std::string why;
    int32_t st = 0;
    if (has_trn_ext(name)) {
        trn_header_t h;
        st = read_trn_header(name, h, &why);
    } else if (has_dem_ext(name)) {
        dem_header_t h;
        st = read_dem_header(name, h, &why);
    } else if (has_asc_ext(name)) {
        asc_header_t h;
        st = read_asc_header(name, h, false, &why);
    } else {
        return qfr() ? "type de fichier inconnu (ni .trn, ni .dem, ni .asc)" : "unknown file type (not .trn, .dem or .asc)";
    }
    if (st == 0) return {};
    if (st == trn_bad_header) return why;
    if (st == asc_missing_keys)
        return qfr() ? "l'en-tête n'a pas les cinq clés ncols, nrows, xllcorner, yllcorner, cellsize"
                     : "its header lacks the five keys ncols, nrows, xllcorner, yllcorner, cellsize";
    if (st == trn_read_end) return qfr() ? "le fichier s'arrête avant la fin de son en-tête" : "the file ends inside its header";
    return file_error_reason(st);
}

// A damaged terrain file is named, with the reason, before anything else is asked. True when it was.
std::string tell_damaged_terrain(const std::string& name, TerrainHeaderKept& kept) {
    const std::string why = terrain_problem_seen(name, kept);
    if (why.empty()) return {};
    return message(s_error, "Unusable terrain file: " + slash_safe(name) + "/" + why,
                   "Fichier de terrain inutilisable : " + slash_safe(name) + "/" + why);
}

// Whether a terrain file can serve a flight, and why not.
enum class TerrainFileState { usable, missing, unusable };
struct TerrainFileCheck {
    TerrainFileState state = TerrainFileState::usable;
    std::string why;  // (missing, unusable) why, in words
};

// The current terrain of a foreign IGC, before anything else is asked: one that is there but is no
// file to read (a folder, a FIFO, a device, a path through a file) or whose header does not read is
// named with the reason ("Unusable terrain file"); one that is not there at all is named when the
// settings name it ("Terrain file cannot be found"), else left to the search that follows.
TerrainFileCheck tell_current_terrain(const std::string& name, bool named_by_settings, TerrainHeaderKept& kept) {
    std::string why;
    const int st = regular_file_status(name, why);
    // What is wrong with the file is told once in a batch run, whatever the flights that meet it.
    auto& told = kept.told_missing;
    const bool told_before = rguard02.qbatch && std::find(told.begin(), told.end(), name) != told.end();
    auto tell = [&](const std::string& en, const std::string& fr) {
        if (told_before) return;
        message(s_error, en, fr);
        if (rguard02.qbatch) told.push_back(name);
    };
    if (st == ENOENT) {
        if (named_by_settings)
            tell(slash_safe(name) + "/Terrain file cannot be found", slash_safe(name) + "/Fichier de terrain introuvable");
        return {TerrainFileState::missing, qfr() ? "fichier introuvable" : "the file cannot be found"};
    }
    if (st == 0) why = terrain_problem_seen(name, kept);
    if (why.empty()) return {};
    tell("Unusable terrain file: " + slash_safe(name) + "/" + why, "Fichier de terrain inutilisable : " + slash_safe(name) + "/" + why);
    return {TerrainFileState::unusable, why};
}

// The map image of a catalogue .trn: its name up to the first ".trn", then ".bmp".
std::string bmp_of_trn(const std::string& trn) {
    const std::size_t p = trn.find(".trn");
    return (p == std::string::npos ? std::string() : trn.substr(0, p)) + ".bmp";
}

// After a download: the downloaded grid is the flight's terrain.
void take_download(LoadFiles& files) {
    files.terrain = rguard01.trnf_00;
    rguard00.qgot_srtm = true;
    if (rguard02.qgentrn) {
        // The terrain generated from the download gets its map image, made by the window with the
        // relief of this load.
        rguard02.qgenmap = true;
        set_genmap();
        rguard01.new_mapfile = bmp_of_trn(rguard01.new_trnfile);
    }
    files.dem = false;
}

StepOutcome stopped_by(std::string why, bool unanswered) {
    StepOutcome s;
    s.why = std::move(why);
    s.unanswered = unanswered;
    return s;
}

// "No terrain covers this flight", then why (and what the routine that failed said, in brackets).
std::string no_terrain(const std::string& why, const std::string& said) {
    std::string t = (qfr() ? "Aucun terrain ne couvre ce vol : " : "No terrain covers this flight: ") + why;
    if (!said.empty() && said != why) t += " (" + said + ")";
    return t;
}

// The map-area editor, then the download of the chosen area. The download runs only when the editor
// answered a change (a positive result other than 32). On when a grid was downloaded; else stopped
// with why no terrain came.
StepOutcome choose_area_and_download(const FlightBox& box, LoadFiles& files) {
    if (!rguard02.qbatch) prg_bar(-5);
    MapAreaRun editor;
    // The editor is handed the flight's box through the map records (the question's road alone: it
    // runs on the run's own thread).
    mapmap02.min_lat = box.min_lat;
    mapmap02.max_lat = box.max_lat;
    mapmap02.min_lon = box.min_lon;
    mapmap02.max_lon = box.max_lon;
    std::string said;  // the editor's own word, when it said why
    {
        const MessageJournal heard;
        editor = map_area_editor();
        said = heard.last();
    }
    const int32_t r = editor.result;
    const std::string program = editor.program.empty() ? std::string("rangeguard-map-setup") : editor.program;
    if (editor.launch == SetupLaunch::missing)
        return stopped_by(no_terrain(qfr() ? "l'éditeur de zone " + program + " n'est pas installé"
                                           : "the map-area editor " + program + " is not installed",
                                     said));
    if (editor.launch == SetupLaunch::not_runnable)
        return stopped_by(no_terrain(qfr() ? "l'éditeur de zone " + program + " ne peut pas être lancé"
                                           : "the map-area editor " + program + " cannot be run",
                                     said));
    if (r == 32)
        return stopped_by(no_terrain(qfr() ? "l'éditeur de zone a rencontré un problème de configuration"
                                           : "the map-area editor met a setup problem",
                                     said));
    if (r <= 0) return stopped_by(no_terrain(qfr() ? "l'éditeur de zone n'a rendu aucune zone" : "the map-area editor gave no area", said));
    const mapmap02_t& m = mapmap02;
    {
        const MessageJournal download;
        if (dwnld_srtm(mapmap01.kkk32, m.min_lat_map, m.max_lat_map, m.min_lon_map, m.max_lon_map, rguard01.trnf_00) != 1)
            return stopped_by(no_terrain(qfr() ? "le téléchargement a échoué" : "the download failed", download.last()));
    }
    take_download(files);
    StepOutcome on;
    on.ok = true;
    return on;
}

// The area the flight's fixes span (`m`, flight_box), and the area a terrain must cover, so that the
// pilot knows which terrain to put.
std::string flight_area_text(const FlightBox& m) {
    return terrain_need_text(terrain_need(m.min_lat, m.max_lat, m.min_lon, m.max_lon), qfr());
}

// No terrain covers the flight: the download question, or, when this installation has no download,
// where to put a terrain instead. On when a grid was downloaded.
StepOutcome download_road_1(const FlightBox& box, LoadFiles& files) {
    if (!terrain_download_configured()) {
        log_message_f(qfr() ? "Aucun terrain ne couvre ce vol" : "No terrain covers this flight");
        error_message_rgd(s_warning,
                          (qfr() ? "Aucun fichier de terrain trouvé pour ce vol/" : "No terrain file found for this flight/") +
                              terrain_instead_text() + "/" + flight_area_text(box));
        return stopped_by(no_terrain(qfr() ? "le téléchargement de terrain n'est pas configuré sur cet ordinateur"
                                           : "terrain download is not configured on this computer",
                                     flight_area_text(box)));
    }
    const std::string text = qfr() ? "Aucun fichier de terrain trouvé pour ce vol\nVoulez-vous télécharger la topographie pour ce circuit ?\n" +
                                         flight_area_text(box)
                                   : "No terrain file found for this flight\nDo you want to download topographic data for this task ?\n" +
                                         flight_area_text(box);
    const DialogAnswer answer = message_box_answer("Rangeguard", text, "yesnocancel", "question", 1);
    if (answer.button != 1) {
        log_message_f(qfr() ? "Aucun terrain ne couvre ce vol" : "No terrain covers this flight");
        return stopped_by(no_terrain(qfr() ? "le téléchargement a été refusé" : "the download was declined"),
                          answer.unanswered);
    }
    rguard01.new_trnfile = terrain_download_folder() + "NEW_TERRAIN_FILE.trn";
    return choose_area_and_download(box, files);
}

// The terrain of a foreign IGC from the flight's box on: the current terrain (unless blank), else the
// first catalogue terrain that covers the flight, else download road 1. On when a terrain is set; when
// the terrain the settings name is missing or cannot be read, the outcome says which one is used
// instead, or adds it to why no terrain serves.
StepOutcome foreign_terrain(const LoadedFlight& flight, LoadFiles& files, TerrainHeaderKept& kept) {
    const FlightBox flight_area = flight_box(flight);
    const std::string cur = trimmed(files.terrain);
    const bool named_by_settings = !cur.empty() && cur == trimmed(rguard01.trnf_00);
    // A current terrain that is missing, damaged or no file to read is named with its reason, then
    // passed over (before any question).
    const TerrainFileCheck file = cur.empty() ? TerrainFileCheck{} : tell_current_terrain(cur, named_by_settings, kept);
    const bool passed_over = named_by_settings && file.state != TerrainFileState::usable;
    StepOutcome on;
    on.ok = true;
    if (!cur.empty() && file.state == TerrainFileState::usable) {
        float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
        int32_t box_status = 1;
        if (has_trn_ext(cur)) {
            box_status = get_latlon_lim(cur, la1, la2, lo1, lo2);
        } else {
            const TerrainBox box = terrain_box_seen(cur, kept);
            box_status = box.status;
            la1 = box.lat_min, la2 = box.lat_max, lo1 = box.lon_min, lo2 = box.lon_max;
        }
        if (box_status == 0 && covers(flight_area, la1, la2, lo1, lo2)) return on;
        const auto& list = rangeguard_mod.trn_list;
        const auto& box = rangeguard_mod.trn_coord;
        for (int32_t k = 1; k <= rguard00.nb_trn; ++k) {
            if (!case_blind_compare(trimmed(list(k)), cur)) continue;
            if (covers(flight_area, box(2, k), box(4, k), box(1, k), box(3, k))) return on;
            break;
        }
    }
    for (int32_t k = 1; k <= rguard00.nb_trn; ++k) {
        const auto& box = rangeguard_mod.trn_coord;
        if (!covers(flight_area, box(2, k), box(4, k), box(1, k), box(3, k))) continue;
        const std::string name = trimmed(rangeguard_mod.trn_list(k));
        files.terrain = name;
        files.dem = is_grid_name(name);
        files.asc = has_asc_ext(name);
        if (files.dem) {
            files.relief_shading = 1;
            files.map.clear();
        } else {
            files.map = bmp_of_trn(name);
        }
        std::string msg = (qfr() ? "Terrain : nouveau fichier sélectionné : /" : "Terrain : new file selected:/") +
                          slash_safe(name);
        if (msg.size() > 256) msg.resize(256);
        error_message_rgd(s_info, msg);
        if (passed_over)
            on.instead = {qfr() ? "contrôlé sur le terrain " + name + ", et non sur " + cur + " nommé dans les réglages : " + file.why
                                : "checked over the terrain " + name + ", not over " + cur + " named in the settings: " + file.why,
                          {cur, qfr() ? "terrain des réglages non utilisé : " + file.why
                                      : "the settings' terrain not used: " + file.why}};
        return on;
    }
    StepOutcome r = download_road_1(flight_area, files);
    if (!r.ok && passed_over) {
        // Why no terrain serves the flight, then what is wrong with the one the settings name.
        r.why += (qfr() ? " ; le terrain des réglages " + cur + " ne sert pas : " + file.why
                              : "; the terrain of the settings " + cur + " cannot serve: " + file.why);
    }
    return r;
}

}  // namespace load_road

using namespace load_road;

namespace {

// Whether `kept` holds what was found in the file `name` as it is now; when not, it is made ready for
// this file (kept from now on only when the file was not written in the two seconds before: a file
// system's times are coarse, and a file rewritten at the same size within one tick would look
// unchanged).
bool header_kept_holds(const std::string& name, TerrainHeaderKept& kept) {
    const std::optional<FileInfo> st = file_info(name);
    const bool stamped = st.has_value();
    const int64_t mtime_ns = stamped ? st->mtime_ns() : 0;
    const bool fr = qfr();
    if (stamped && kept.valid && kept.path == name && kept.size == st->size &&
        kept.mtime_ns == mtime_ns && kept.french == fr)
        return true;
    const int64_t now = now_ns();
    std::vector<std::string> told_missing = std::move(kept.told_missing);
    kept = TerrainHeaderKept{};
    kept.told_missing = std::move(told_missing);
    kept.valid = stamped && now - mtime_ns >= int64_t(2) * 1000000000;
    kept.path = name;
    kept.size = stamped ? st->size : 0;
    kept.mtime_ns = mtime_ns;
    kept.french = fr;
    return false;
}

}  // namespace

std::string terrain_problem_seen(const std::string& name, TerrainHeaderKept& kept) {
    if (header_kept_holds(name, kept) && kept.problem) {
        log_again(kept.problem_told);
        return *kept.problem;
    }
    const LogTextsKept told;
    std::string problem = terrain_file_problem(name);
    if (kept.valid) {
        kept.problem = problem;
        kept.problem_told = told.texts();
    }
    return problem;
}

TerrainBox terrain_box_seen(const std::string& name, TerrainHeaderKept& kept) {
    if (header_kept_holds(name, kept) && kept.box) {
        log_again(kept.box_told);
        return *kept.box;
    }
    const LogTextsKept told;
    TerrainBox box;
    box.status = get_latlon_lim(name, box.lat_min, box.lat_max, box.lon_min, box.lon_max);
    if (kept.valid) {
        kept.box = box;
        kept.box_told = told.texts();
    }
    return box;
}

TerrainNeed terrain_need(float min_lat, float max_lat, float min_lon, float max_lon) {
    TerrainNeed n;
    n.fixes_min_lat = min_lat;
    n.fixes_max_lat = max_lat;
    n.fixes_min_lon = min_lon;
    n.fixes_max_lon = max_lon;
    const float mid = (min_lat + max_lat) / 2.0f * 3.1415927f / 180.0f;
    n.lat_margin = kTerrainMarginLat;
    n.lon_margin = kTerrainMarginLat / std::cos(mid);
    n.min_lat = min_lat - n.lat_margin;
    n.max_lat = max_lat + n.lat_margin;
    n.min_lon = min_lon - n.lon_margin;
    n.max_lon = max_lon + n.lon_margin;
    return n;
}

bool TerrainNeed::covered_by(float latmin, float latmax, float lonmin, float lonmax) const {
    return lonmin <= min_lon && latmin <= min_lat && max_lon <= lonmax && max_lat <= latmax;
}

namespace {

// Degrees with two decimals and the hemisphere letter; `outward` rounds a lower bound down and an upper
// bound up (by the sign of `up`), so that a terrain made to the bound written is wide enough.
std::string degrees_text(float deg, bool lat, int up) {
    double v = double(deg);
    if (up > 0) v = std::ceil(v * 100.0) / 100.0;
    if (up < 0) v = std::floor(v * 100.0) / 100.0;
    // The rounded bound as the float the terrain's box is compared in must still be outside the need.
    if (up > 0 && float(v) < deg) v += 0.01;
    if (up < 0 && float(v) > deg) v -= 0.01;
    char b[32];
    std::snprintf(b, sizeof b, "%.2f°%c", std::fabs(v), lat ? (v < 0.0 ? 'S' : 'N') : (v < 0.0 ? 'W' : 'E'));
    return b;
}

// A margin in degrees, rounded up to two decimals, in the language's decimal sign.
std::string margin_text(float deg, bool french) {
    double v = std::ceil(double(deg) * 100.0) / 100.0;
    if (float(v) < deg) v += 0.01;
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    std::string t = b;
    if (french) t[t.find('.')] = ',';
    return t + "°";
}

}  // namespace

std::string terrain_need_text(const TerrainNeed& n, bool french) {
    const std::string fixes = degrees_text(n.fixes_min_lat, true, 0) + " - " + degrees_text(n.fixes_max_lat, true, 0) +
                              ", " + degrees_text(n.fixes_min_lon, false, 0) + " - " +
                              degrees_text(n.fixes_max_lon, false, 0);
    const std::string need = degrees_text(n.min_lat, true, -1) + " - " + degrees_text(n.max_lat, true, 1) + ", " +
                             degrees_text(n.min_lon, false, -1) + " - " + degrees_text(n.max_lon, false, 1);
    return french ? "Les points du vol couvrent " + fixes + " ; un terrain doit couvrir " + need +
                        " : cette zone avec 30 km de marge de chaque côté (" + margin_text(n.lat_margin, true) +
                        " de latitude, " + margin_text(n.lon_margin, true) + " de longitude)"
                  : "The flight's fixes span " + fixes + "; a terrain must cover " + need +
                        ": that area with 30 km to spare on each side (" + margin_text(n.lat_margin, false) +
                        " of latitude, " + margin_text(n.lon_margin, false) + " of longitude)";
}

