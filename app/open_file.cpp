#include "app/open_file.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <ctime>
#include <optional>
#include <new>
#include <string>

#include "foundation/map_hooks.hpp"
#include "app/check_case.hpp"
#include "app/load_services.hpp"
#include "check/check_local.hpp"
#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_file.hpp"
#include "shared/shared_state.hpp"
#include "tasks/def_wp.hpp"
#include "tasks/read_fpl.hpp"
#include "terrain/dwnld_srtm.hpp"
#include "terrain/geogra.hpp"
#include "terrain/get_new_filenames.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/topogr.hpp"

namespace fs = std::filesystem;

namespace {

bool qfr() { return cmndta001.qfr; }

// Tells the message in the language of the messages; gives it back on one line (the cause of a step that
// stops with it).
std::string message(int32_t level, const std::string& en, const std::string& fr) {
    return error_message_rgd_told(level, qfr() ? fr : en);
}

bool file_exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(fs::path(name), ec);
}

std::string landscape_name() { return trimmed(rd_fpl_2.landscape); }

// True unless the flight's simulator generation (2 or 3) has no install folder on this computer.
bool generation_installed(int32_t generation) {
    if (generation == 2) return !trimmed(inst00.instpath2).empty();
    if (generation == 3) return !trimmed(inst00.instpath3).empty();
    return true;
}

// The landscapes folder of the simulator's generation: install folder + "/Landscapes" (left as it was
// when that generation is not installed).
void set_landscapes_folder(int32_t generation) {
    const std::string& inst = generation == 2 ? inst00.instpath2 : inst00.instpath3;
    if (generation != 2 && generation != 3) return;
    if (!generation_installed(generation)) return;
    std::string folder = trimmed(inst);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    rguard01.lnd_path = linux_path(folder + "/Landscapes");
}

// A file of the flight's landscape: lnd_path/L/L + ext; blank when the landscape name is not one safe
// file name (it would lead outside the landscapes folder).
std::string landscape_file(const std::string& ext) {
    const std::string l = landscape_name();
    if (!safe_file_name(l)) return {};
    std::string folder = trimmed(rguard01.lnd_path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return find_path_nocase(folder + "/" + l + "/" + l + ext);
}

// The landscape's airspace file of a third-generation flight, with airspace display and checking on,
// for this flight: what the settings held is kept in `held` (the first time in a load) for the next
// load to put back.
void third_generation_airspace(std::optional<LandscapeAirspace>& held) {
    const std::string air = landscape_file(".air");
    if (air.empty()) return;
    if (!held) held = LandscapeAirspace{as000c.aspfile, as0003.qcheckas, as0003.qshowas, {}};
    held->file_set = air;
    as000c.aspfile = air;
    as0003.qcheckas = true;
    as0003.qshowas = true;
}

// A load starts from the settings' airspace: what a landscape's own airspace file stood in for in the
// load before is put back, unless the records changed since (new settings read: they stand).
void settings_airspace_back(std::optional<LandscapeAirspace>& held) {
    if (!held) return;
    if (as000c.aspfile == held->file_set && as0003.qcheckas && as0003.qshowas) {
        as000c.aspfile = held->file_before;
        as0003.qcheckas = held->check_before;
        as0003.qshowas = held->show_before;
    }
    held.reset();
}

// The landscape's files are missing; when the flight's simulator generation is not installed at all,
// the message says so (rather than showing the landscape below an empty folder). The text said, on
// one line.
std::string landscape_not_installed(int32_t level) {
    const std::string l = slash_safe(landscape_name());
    const int32_t gen = inst00.condor_version;
    std::string en = "Landscape " + l + "/is not correctly installed", fr = "La scène " + l + "/n'est pas correctement installée";
    if (!generation_installed(gen)) {
        const std::string g = std::to_string(gen);
        en += ":/this flight was flown in Condor " + g + ", which is not installed on this computer";
        fr += " :/ce vol a été fait avec Condor " + g + ", qui n'est pas installé sur cet ordinateur";
    }
    return message(level, en, fr);
}

std::string memory_problem(const char* what) {
    log_message_f(what);
    return message(s_error, "Memory allocation problem", "Problème d'allocation mémoire");
}

std::string no_fix(const std::string& name) {
    return message(s_warning, slash_safe(name) + "/No fix in the flight recording",
                   slash_safe(name) + "/Aucun point dans l'enregistrement de vol");
}

bool is_grid_name(std::string_view n) { return has_dem_ext(n) || has_asc_ext(n); }

// The wind of the flight plan: its first weather zone (the base zone 0, which every reader fills).
void plan_wind() { set_wind(rd_fpl_wz1.windspeed(0) * 3.6f, rd_fpl_wz1.winddir(0)); }

// The wind of the settings in force when the flight loads (settings/read_local.hpp).
void take_settings_wind(const SettingsWind& w) {
    loca00.wnd_x = w.wnd_x;
    loca00.wnd_y = w.wnd_y;
    rguard00.qwind = w.qwind;
}

// The flight's plan and glider as its readers left them in the records (which stay filled for the map
// window): its task points, in the landscape frame once the read step has them there, and its glider.
void take_plan_and_glider(LoadedFlight& flight) {
    const int32_t nwp = std::clamp(rd_fpl_0.nb_wp, 0, maxtp + 1);
    flight.task.clear();
    for (int32_t k = 0; k < nwp; ++k) flight.task.push_back({rd_fpl_1.tpx(k), rd_fpl_1.tpy(k)});
    flight.glider.name = trimmed(ggg001.glider);
    flight.glider.vfmax = loca00.vfmax;
    flight.glider.vmin = gggpol.vmin;
}

// The flight's latitude/longitude box from rows 1 and 2 of fixes 1..ntot.
void flight_box(const LoadedFlight& flight) {
    mapmap02_t& m = mapmap02;
    m.max_lat = m.max_lon = -1000.0f;
    m.min_lat = m.min_lon = 1000.0f;
    const auto& pp = flight.ppsec;
    for (int32_t k = 1; k <= flight.ntot; ++k) {
        m.min_lat = std::min(m.min_lat, pp(1, k));
        m.max_lat = std::max(m.max_lat, pp(1, k));
        m.min_lon = std::min(m.min_lon, pp(2, k));
        m.max_lon = std::max(m.max_lon, pp(2, k));
    }
}

// The box of a track (landscape metres) in latitude and longitude, for the map-area editor.
void track_box(const LoadedFlight& flight) {
    const auto& pp = flight.ppsec;
    float x1 = 1e30f, x2 = -1e30f, y1 = 1e30f, y2 = -1e30f;
    for (int32_t k = 1; k <= flight.ntot; ++k) {
        x1 = std::min(x1, pp(1, k));
        x2 = std::max(x2, pp(1, k));
        y1 = std::min(y1, pp(2, k));
        y2 = std::max(y2, pp(2, k));
    }
    if (flight.ntot < 1) return;
    mapmap02_t& m = mapmap02;
    m.max_lat = m.max_lon = -1000.0f;
    m.min_lat = m.min_lon = 1000.0f;
    for (float x : {x1, x2})
        for (float y : {y1, y2}) {
            float lat = 0.0f, lon = 0.0f;
            if (xytolatlon(projection_in_force(), x, y, lat, lon) != 1) continue;
            m.min_lat = std::min(m.min_lat, lat);
            m.max_lat = std::max(m.max_lat, lat);
            m.min_lon = std::min(m.min_lon, lon);
            m.max_lon = std::max(m.max_lon, lon);
        }
}

bool covers(float latmin, float latmax, float lonmin, float lonmax) {
    const mapmap02_t& m = mapmap02;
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
void take_download() {
    trn00c.trnfile = rguard01.trnf_00;
    float x = 0.0f, y = 0.0f;
    utm_init(trimmed(trn00c.trnfile), x, y);
    rguard00.qgot_srtm = true;
    if (rguard02.qgentrn) {
        // The terrain generated from the download gets its map image, made by the window with the
        // relief of this load.
        rguard02.qgenmap = true;
        set_genmap();
        rguard01.new_mapfile = bmp_of_trn(rguard01.new_trnfile);
    }
    rguard00.qdem = false;
}

// How a step of the load went: on (ok), or stopped with its cause.
struct StepOutcome {
    bool ok = false;
    // Stopped: the cause, on one line, where the step knows it better than the last message told ("":
    // that message is the cause).
    std::string why;
    // Stopped at a question the dialog script left without an answer (a terrain download).
    bool unanswered = false;
    // Stopped before a question, which this load may not ask (LoadQuestions::left_to_the_run).
    bool asks = false;
    // On: the terrain the settings name could not serve the flight, checked over another one (which was
    // named, which is used, why), on one line; empty otherwise.
    TerrainInstead instead;
    // On, for the reading of the flight: its terrain file (at most 200 characters).
    std::string terrain;
};

StepOutcome stopped_by(std::string why, bool unanswered = false) {
    StepOutcome s;
    s.why = std::move(why);
    s.unanswered = unanswered;
    return s;
}

// "No terrain covers this flight", then why (and what the routine that failed said, in brackets).
std::string no_terrain(const std::string& why, const std::string& said = {}) {
    std::string t = (qfr() ? "Aucun terrain ne couvre ce vol : " : "No terrain covers this flight: ") + why;
    if (!said.empty() && said != why) t += " (" + said + ")";
    return t;
}

// The map-area editor, then the download of the chosen area. The download runs only when the editor
// answered a change (a positive result other than 32). On when a grid was downloaded; else stopped
// with why no terrain came.
StepOutcome choose_area_and_download() {
    if (!rguard02.qbatch) prg_bar(-5);
    MapAreaRun editor;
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
    take_download();
    StepOutcome on;
    on.ok = true;
    return on;
}

// The area the flight's fixes span (mapmap02, flight_box), and the area a terrain must cover, so that
// the pilot knows which terrain to put.
std::string flight_area_text() {
    const mapmap02_t& m = mapmap02;
    return terrain_need_text(terrain_need(m.min_lat, m.max_lat, m.min_lon, m.max_lon), qfr());
}

// No terrain covers the flight: the download question, or, when this installation has no download,
// where to put a terrain instead. On when a grid was downloaded.
StepOutcome download_road_1() {
    if (!terrain_download_configured()) {
        log_message_f(qfr() ? "Aucun terrain ne couvre ce vol" : "No terrain covers this flight");
        error_message_rgd(s_warning,
                          (qfr() ? "Aucun fichier de terrain trouvé pour ce vol/" : "No terrain file found for this flight/") +
                              terrain_instead_text() + "/" + flight_area_text());
        return stopped_by(no_terrain(qfr() ? "le téléchargement de terrain n'est pas configuré sur cet ordinateur"
                                           : "terrain download is not configured on this computer",
                                     flight_area_text()));
    }
    const std::string text = qfr() ? "Aucun fichier de terrain trouvé pour ce vol\nVoulez-vous télécharger la topographie pour ce circuit ?\n" +
                                         flight_area_text()
                                   : "No terrain file found for this flight\nDo you want to download topographic data for this task ?\n" +
                                         flight_area_text();
    const DialogAnswer answer = message_box_answer("Rangeguard", text, "yesnocancel", "question", 1);
    if (answer.button != 1) {
        log_message_f(qfr() ? "Aucun terrain ne couvre ce vol" : "No terrain covers this flight");
        return stopped_by(no_terrain(qfr() ? "le téléchargement a été refusé" : "the download was declined"),
                          answer.unanswered);
    }
    rguard01.new_trnfile = terrain_download_folder() + "NEW_TERRAIN_FILE.trn";
    return choose_area_and_download();
}

// The terrain of a foreign IGC from the flight's box on: the current terrain (unless blank), else the
// first catalogue terrain that covers the flight, else download road 1. On when a terrain is set; when
// the terrain the settings name is missing or cannot be read, the outcome says which one is used
// instead, or adds it to why no terrain serves.
StepOutcome foreign_terrain(const LoadedFlight& flight, TerrainHeaderKept& kept) {
    flight_box(flight);
    const std::string cur = trimmed(trn00c.trnfile);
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
        if (box_status == 0 && covers(la1, la2, lo1, lo2)) return on;
        const auto& list = rangeguard_mod.trn_list;
        const auto& box = rangeguard_mod.trn_coord;
        for (int32_t k = 1; k <= rguard00.nb_trn; ++k) {
            if (!case_blind_compare(trimmed(list(k)), cur)) continue;
            if (covers(box(2, k), box(4, k), box(1, k), box(3, k))) return on;
            break;
        }
    }
    for (int32_t k = 1; k <= rguard00.nb_trn; ++k) {
        const auto& box = rangeguard_mod.trn_coord;
        if (!covers(box(2, k), box(4, k), box(1, k), box(3, k))) continue;
        const std::string name = trimmed(rangeguard_mod.trn_list(k));
        trn00c.trnfile = name;
        rguard00.qdem = is_grid_name(name);
        rguard00.qasc = has_asc_ext(name);
        if (rguard00.qdem) {
            rguard00.nrelsha = 1;
            rguard01.mapfile.clear();
        } else {
            rguard01.mapfile = bmp_of_trn(name);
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
    StepOutcome r = download_road_1();
    if (!r.ok && passed_over) {
        // Why no terrain serves the flight, then what is wrong with the one the settings name.
        r.why += (qfr() ? " ; le terrain des réglages " + cur + " ne sert pas : " + file.why
                              : "; the terrain of the settings " + cur + " cannot serve: " + file.why);
    }
    return r;
}

// The console frame of a flight in the log.
void frame_in_log(const std::string& name) {
    log_message_f("\"\"");
    log_message_f(std::string(52, '-'));
    log_message_f("\"\"");
    log_message_f("\"" + name + "\"");
    log_message_f("\"\"");
}

// Reads the track flight.file into the flight. On with its terrain file (the landscape's), or stopped
// when the load ends here. A third-generation landscape's own airspace file stands in for the settings'
// for this flight (kept in `landscape_airspace`).
StepOutcome read_track(LoadedFlight& flight, TerrainHeaderKept& kept_header,
                       std::optional<LandscapeAirspace>& landscape_airspace) {
    const std::string& infile = flight.file;
    const FtrHeader header = read_ftr_header(infile);
    const int32_t npts = header.npts;
    if (npts <= 0) {
        return stopped_by(header.why.empty() ? no_fix(infile) : header.why);  // no why: a header that announces no fix
    }
    const int32_t gen = inst00.condor_version;
    if (!generation_installed(gen)) {
        // No landscapes folder of that generation: nothing of the landscape can be found. The track is
        // let go before its fixes: nothing after the header is read.
        const std::string why = landscape_not_installed(s_error);
        close_ftr_track();
        return stopped_by(why);
    }
    set_landscapes_folder(gen);
    if (gen == 3) third_generation_airspace(landscape_airspace);
    // The landscape's files are missing: the cause of the load's end when its terrain is missing.
    const std::string landscape_missing = check_lnd() ? std::string() : landscape_not_installed(s_error);
    plan_wind();

    flight.found.qgps_alt = true;
    flight.found.cn = rdigc000.cn;
    flight.found.fldate = rdigc000.fldate;
    const FtrFixes read = rd_fpl_0.nvcnd() <= 3039 ? read_ftr_fixes(npts, verdbg00.qdbg_l_1)
                                                   : read_ftr_fixes_304(npts, verdbg00.qdbg_l_1);
    if (read.no_memory) {
        const std::string why = memory_problem("Allocate pp5 failed");
        close_ftr_track();
        return stopped_by(why);
    }
    const FArray<float, 2>& pp5 = read.pp5;
    const int32_t nrec = read.nrec;
    read_ftr_trl();
    if (nrec < 1) return stopped_by(no_fix(infile));
    rd_ftr_2.start_rec = pp5(1, 1) / 3600.0f;

    const std::string trnf1 = landscape_file(".trn");
    trn00c.trnfile = trnf1;
    rguard00.qdem = false;
    if (!file_exists(trnf1)) {
        const std::string n = slash_safe(trnf1);
        const std::string told = message(s_warning, n + "/File cannot be found", n + "/Fichier introuvable");
        return stopped_by(landscape_missing.empty() ? told : landscape_missing);
    }
    if (const std::string damaged = tell_damaged_terrain(trnf1, kept_header); !damaged.empty()) return stopped_by(damaged);
    if (utm_init(trnf1, trn001.xmax, trn001.ymax) != 1)
        message(s_error, "*** Impossible to initialize coordinates conversion ***",
                "*** Impossible d'initialiser la conversion des coordonnées ***");

    // One fix per whole second: the first record of each second, records going back in time dropped.
    const int32_t ndeb = int32_t(pp5(1, 1));
    const int32_t nfin = int32_t(pp5(1, nrec));
    const int64_t ntot_p = int64_t(nfin) - ndeb + 1;
    if (ntot_p < 1)
        return stopped_by(message(s_warning, slash_safe(infile) + "/The last fix lies before the first",
                                  slash_safe(infile) + "/Le dernier point précède le premier"));
    // Room for every second from the first record to the last, but never more columns than records:
    // no more can be kept, and a damaged time cannot ask for gigabytes.
    const int32_t cap = int32_t(std::min<int64_t>(ntot_p, nrec) + 10);
    auto& pp = flight.ppsec;
    if (!pp.allocate({0, 4}, {1, cap})) {
        // The memory running out is the run's, wherever it runs out (the memory's status).
        memory_problem("Allocate ppsec failed");
        throw std::bad_alloc();
    }
    int32_t kept = 0;
    int32_t last_t = 0;
    for (int32_t r = 1; r <= nrec && kept < cap; ++r) {
        const int32_t t = int32_t(pp5(1, r));
        if (kept > 0 && t <= last_t) continue;
        ++kept;
        last_t = t;
        pp(0, kept) = float(t);
        for (int row = 1; row <= 4; ++row) pp(row, kept) = pp5(row + 1, r);
    }
    flight.ntot = int32_t(std::min<int64_t>(ntot_p, kept));

    for (int32_t k = 0; k <= std::min(rd_fpl_0.nb_wp - 1, maxtp); ++k) {
        rdigc001.wp_pp(1, k) = rd_fpl_1.tpx(k);
        rdigc001.wp_pp(2, k) = rd_fpl_1.tpy(k);
        rdigc001.wp_pp(3, k) = rd_fpl_1.tpz(k);
    }
    rd_ftr_2.nwp = rd_fpl_0.nb_wp;
    take_plan_and_glider(flight);
    StepOutcome on;
    on.ok = true;
    on.terrain = trnf1;
    return on;
}

// Whether two frames are the same, to the bit.
bool same_frame(const Projection& a, const Projection& b) {
    return a.initialized == b.initialized && std::bit_cast<uint64_t>(a.orig_e) == std::bit_cast<uint64_t>(b.orig_e) &&
           std::bit_cast<uint64_t>(a.orig_n) == std::bit_cast<uint64_t>(b.orig_n) &&
           std::bit_cast<uint64_t>(a.n0) == std::bit_cast<uint64_t>(b.n0) &&
           std::bit_cast<uint64_t>(a.rlon0) == std::bit_cast<uint64_t>(b.rlon0) &&
           std::bit_cast<uint64_t>(a.raddeg) == std::bit_cast<uint64_t>(b.raddeg) &&
           std::bit_cast<uint64_t>(a.degrad) == std::bit_cast<uint64_t>(b.degrad);
}

// When the fixes of `flight` (rows 1 and 2 in degrees) are those `ahead` projected, in the frame
// `frame`: rows 1 and 2 take the x and y projected ahead (true). Otherwise nothing changes (false).
bool projected_ahead(const FlightReadAhead& ahead, const Projection& frame, LoadedFlight& flight) {
    if (!ahead.frame || !same_frame(*ahead.frame, frame) || !frame.initialized) return false;
    auto& pp = flight.ppsec;
    const int32_t n = flight.ntot;
    if (n < 1 || std::size_t(n) != ahead.x.size() || !pp.allocated() || pp.lbound(1) > 1 || pp.ubound(1) < 2 ||
        pp.lbound(2) > 1 || pp.ubound(2) < n)
        return false;
    for (int32_t k = 1; k <= n; ++k) {
        const std::size_t i = std::size_t(k - 1);
        if (std::bit_cast<uint32_t>(pp(1, k)) != std::bit_cast<uint32_t>(ahead.lat[i]) ||
            std::bit_cast<uint32_t>(pp(2, k)) != std::bit_cast<uint32_t>(ahead.lon[i]))
            return false;
    }
    for (int32_t k = 1; k <= n; ++k) {
        pp(1, k) = ahead.x[std::size_t(k - 1)];
        pp(2, k) = ahead.y[std::size_t(k - 1)];
    }
    return true;
}

// Reads the IGC file flight.file into the flight and settles its landscape or terrain and its
// projection; a flight without a wind of its own takes `settings_wind`. On with its terrain file (at
// most 200 characters), or stopped when the load ends here; the reader's warnings in `warnings`. A
// read of the file done ahead (`ahead`, null: none) serves when it is one of this file.
StepOutcome read_igc_flight(LoadedFlight& flight, LoadMemory& kept, const SettingsWind& settings_wind,
                            LoadQuestions questions, FlightReadAhead* ahead, std::vector<std::string>& warnings) {
    const std::string& infile = flight.file;
    std::optional<IgcReadResult> read_before;
    if (ahead) read_before = IgcReader::read_from(ahead->igc, infile);
    IgcReadResult read = read_before ? std::move(*read_before) : kept.igc_reader.read(infile, rguard00.qforce_gps_a);
    warnings = std::move(read.warnings);
    flight.ppsec = std::move(read.fixes);  // the reader sized it to the fixes it read
    flight.ntot = read.nrec;
    flight.igc_hdr = std::move(read.hdr);
    flight.nhdr = read.nhdr;
    flight.found = std::move(read.found);
    flight.time_line = std::move(read.time_line);
    auto& pp = flight.ppsec;
    if (flight.ntot < 1) return stopped_by(no_fix(infile));
    rguard00.qigc_condor = flight.found.qcndr;
    if (rguard00.qigc_condor) set_landscapes_folder(inst00.condor_version);

    if (flight.found.qcndrtrk) {
        if (!rguard02.qbatch || trimmed(kept.fplfile).empty()) {
            if (questions == LoadQuestions::left_to_the_run) {
                StepOutcome s;
                s.asks = true;
                return s;
            }
            kept.fplfile.clear();
            std::string file;
            int len = 0;
            const std::string title = trimmed(cmndta000.app_name) + (qfr() ? " : Ouvrir un plan de vol" : " : Open flight plan");
            if (GetFileName(file, title, kept.ftrpath, "*.fpl", "FPL file (Condor)", 0, len) == 1) {
                remove_trail_0(file);
                kept.fplfile = trimmed(file);
            }
        }
        int32_t nl = 0, ios = 0;
        read_fpl_file(kept.fplfile, verdbg00.qdbg_l_0, qfr(), nl, ios);
        rguard00.qigc_condor = true;
    }
    const bool own_plan = !landscape_name().empty() || !trimmed(ggg001.glnam()).empty();
    TerrainInstead instead;  // the terrain of the settings could not serve: the one used instead

    // With its landscape, or as a foreign IGC.
    if (!rguard00.qign_cndr && !trimmed(ggg001.glnam()).empty() && !landscape_name().empty()) {
        if (flight.found.qcndr && !generation_installed(inst00.condor_version)) {
            // The landscapes of another generation are no match for this flight.
            landscape_not_installed(s_warning);
            rguard00.qigc_condor = false;
            trn00c.trnfile.clear();
            rguard01.mapfile.clear();
        } else if (check_lnd()) {
            rguard00.qigc_condor = true;
        } else {
            landscape_not_installed(s_warning);
            rguard00.qigc_condor = false;
        }
    } else {
        rguard00.qigc_condor = false;
        trn00c.trnfile = rguard01.trnf_00;
        rguard01.mapfile = rguard01.mapf_00;
    }

    if (rguard00.qigc_condor) {
        if (inst00.condor_version == 3) {
            set_landscapes_folder(3);
            third_generation_airspace(kept.landscape_airspace);
        }
        trn00c.trnfile = landscape_file(".trn");
        rguard01.mapfile = landscape_file(".bmp");
        rguard00.qdem = is_grid_name(trn00c.trnfile);
    } else {
        rguard00.qdem = is_grid_name(trimmed(trn00c.trnfile));
        StepOutcome t = foreign_terrain(flight, kept.terrain_header);
        if (!t.ok) return t;
        instead = std::move(t.instead);
    }

    for (;;) {
        const std::string trn = trimmed(trn00c.trnfile);
        if (trn.empty())
            return stopped_by(message(s_warning, "Terrain : no file selected", "Terrain : pas de fichier sélectionné"));
        if (!file_exists(trn)) {
            const std::string told = message(s_error, slash_safe(trn) + "/Terrain file cannot be found",
                                             slash_safe(trn) + "/Fichier de terrain introuvable");
            if (!rguard00.qigc_condor) return stopped_by(told);
            rguard00.qigc_condor = false;
            trn00c.trnfile.clear();
            StepOutcome t = foreign_terrain(flight, kept.terrain_header);
            if (!t.ok) return t;
            instead = std::move(t.instead);
            continue;
        }
        break;
    }
    const std::string trnf1 = trimmed(trn00c.trnfile);
    float xm = 0.0f, ym = 0.0f;
    if (const std::string damaged = tell_damaged_terrain(trnf1, kept.terrain_header); !damaged.empty())
        return stopped_by(damaged);
    if (utm_init(trnf1, xm, ym) != 1)
        message(s_error, "*** Impossible to initialize coordinates conversion ***",
                "*** Impossible d'initialiser la conversion des coordonnées ***");

    // Task points.
    const int32_t nwp = std::min(rd_fpl_0.nb_wp, maxtp + 1);
    if (rguard00.qigc_condor || flight.found.qcndrtrk) {
        for (int32_t k = 0; k < nwp; ++k) {
            rdigc001.wp_pp(1, k) = rd_fpl_1.tpx(k);
            rdigc001.wp_pp(2, k) = rd_fpl_1.tpy(k);
            rdigc001.wp_pp(3, k) = rd_fpl_1.tpz(k);
        }
    } else {
        for (int32_t k = 0; k < nwp; ++k) {
            float x = 0.0f, y = 0.0f;
            const float lat = rdigc001.wp_pp(1, k), lon = rdigc001.wp_pp(2, k);
            if (!(lat == 0.0f && lon == 0.0f)) latlontoxy(projection_in_force(), lat, lon, x, y);
            rdigc001.wp_pp(1, k) = x;
            rdigc001.wp_pp(2, k) = y;
            rdigc001.wp_pp(3, k) = 0.0f;
            rd_fpl_1.tpx(k) = x;
            rd_fpl_1.tpy(k) = y;
            rd_fpl_1.tprad(k) = 3000;
            rd_fpl_1.tpsec(k) = 0;
            rd_fpl_1.tpang(k) = (k == 1 || k == nwp - 1) ? 180 : 90;
        }
    }
    rd_ftr_2.nwp = rd_fpl_0.nb_wp;

    // Projection of the fixes: rows 1 and 2 of ppsec change state in place, from latitude and
    // longitude (degrees) to x and y in the landscape frame (m). The flight's box is taken first, in
    // degrees; everything after this point reads x and y.
    flight_box(flight);
    const Projection frame = projection_in_force();
    kept.frame.set(frame);  // the frame the reads ahead of the next loads project in
    // Projected ahead of the turn in this frame, these very fixes: taken.
    const bool projected = !verdbg00.qdbg_l_0 && ahead && projected_ahead(*ahead, frame, flight);
    for (int32_t k = 1; k <= flight.ntot && !projected; ++k) {
        float x = 0.0f, y = 0.0f;
        latlontoxy(frame, pp(1, k), pp(2, k), x, y);
        if (verdbg00.qdbg_l_0 && (k <= 2 || k == flight.ntot))
            console_free("latlontoxy " + std::to_string(k) + " " + std::to_string(pp(1, k)) + " " +
                         std::to_string(pp(2, k)) + " -> " + std::to_string(x) + " " + std::to_string(y));
        pp(1, k) = x;
        pp(2, k) = y;
    }
    if (ahead) {  // what was read ahead let go once taken or passed over, but the window the terrain load may take
        std::optional<OverlapWindow> window = std::move(ahead->overlap);
        *ahead = FlightReadAhead{};
        ahead->overlap = std::move(window);
    }

    // The wind: the plan's, or for a foreign IGC without a plan of its own the settings' wind.
    if (own_plan) plan_wind();
    else take_settings_wind(settings_wind);
    take_plan_and_glider(flight);
    StepOutcome on;
    on.ok = true;
    on.terrain = trnf1;
    on.instead = std::move(instead);
    return on;
}

// A time the user reads (whole seconds).
std::string hms(float secs) { return left_adjust(whole_hms(secs)); }
// A stopwatch reading on the console (with its hundredths).
std::string elapsed_text(float secs) {
    std::string t;
    to_hms(secs, t, 12);
    return left_adjust(t);
}

// What an input read for the flight could not give goes with the flight's (`to`), each thing once (a
// load restarted after a terrain download reads the same files again).
void add_shortfalls(std::vector<Shortfall>& to, const std::vector<Shortfall>& met) {
    for (const Shortfall& s : met)
        if (std::find(to.begin(), to.end(), s) == to.end()) to.push_back(s);
}

// A flight loaded up to its check with its airspace zones still to choose (PendingCheck::airspace):
// chosen, the check's airspace, and what the read could not give among the flight's shortfalls, as
// when the load reads them.
LoadResult airspace_chosen(LoadResult r) {
    const AirspaceChoice choose = std::move(r.pending.airspace);
    r.pending.airspace = nullptr;
    if (std::shared_ptr<const Airspace> read = choose()) r.airspace = std::move(read);
    add_shortfalls(r.shortfalls, r.airspace->read.shortfalls);
    return r;
}

// At the entry of every load: the terrain generated from the last download becomes the current one,
// with its map image; what could not be made is not pointed at (the downloaded grid stays the
// terrain, relief shading stands in for the image).
void take_generated_terrain() {
    if (rguard00.qgot_srtm && rguard02.qgentrn) {
        if (file_exists(trimmed(rguard01.new_trnfile))) trn00c.trnfile = rguard01.trnf_00 = rguard01.new_trnfile;
        const bool map_made = file_exists(trimmed(rguard01.new_mapfile));
        rguard01.mapfile = rguard01.mapf_00 = map_made ? rguard01.new_mapfile : std::string();
        rguard02.qgenmap = rguard02.qgentrn = false;
    }
    rguard00.qgot_srtm = false;
}

// One load of a flight file through the road, step by step in the order of the load. A step that
// ends the load has told why in its own message (or a routine it called has); the load's journal
// hears it, and it becomes the reason in the result, unless the step gives the cause itself (a
// message told later, or none, would point the wrong way).
class FlightLoad {
public:
    FlightLoad(FlightDisplay& out, LoadMemory& kept, const SettingsWind& settings_wind, const MessageJournal& heard,
               LoadUpTo up_to, LoadQuestions questions, FlightReadAhead* read_ahead)
        : out_(out),
          kept_(kept),
          settings_wind_(settings_wind),
          heard_(heard),
          up_to_(up_to),
          questions_(questions),
          read_ahead_(read_ahead) {}

    LoadResult run(std::string infile) {
        infile_ = std::move(infile);
        if (questions_ == LoadQuestions::left_to_the_run && !kept_.may_ask) kept_.may_ask = loads_may_ask();
        if (questions_ == LoadQuestions::left_to_the_run && *kept_.may_ask) {
            result_.status = LoadStatus::asks;
            return std::move(result_);
        }
        for (;;) {  // a load restarts here after a terrain download
            start();
            if (!file_usable() || !read_flight() || !duration_usable())
                return stopped(asks_ ? LoadStatus::asks : LoadStatus::not_loaded);
            if (!outlanding_files()) return stopped(LoadStatus::asks);
            if (!listing_and_airport_file()) return stopped(LoadStatus::not_loaded);
            const Road road = load_terrain();
            if (road == Road::stop) return stopped(LoadStatus::not_loaded);
            if (road == Road::restart) continue;
            flight_in_log();
            hand_over_map();
            if (!landing_fields_known()) return stopped(LoadStatus::not_checked);
            read_flights_airspace();
            prepare_check();
            result_.flight = std::move(flight_);
            if (up_to_ == LoadUpTo::check_inputs) {
                result_.status = LoadStatus::loaded;
                return std::move(result_);
            }
            LoadResult r = check_loaded(std::move(result_), out_);
            note_checked_terrain(r, kept_);
            return r;
        }
    }

private:
    enum class Road { go, stop, restart };

    LoadResult stopped(LoadStatus status) {
        result_.status = status;
        result_.reason = why_.empty() ? heard_.last() : why_;
        result_.flight = std::move(flight_);
        return std::move(result_);
    }

    // A step stops the load with a message of its own, which is the cause.
    bool refuse(int32_t level, const std::string& en, const std::string& fr) {
        why_ = error_message_rgd_told(level, qfr() ? fr : en);
        return false;
    }

    // A step stopped the load: its cause, when it gives one.
    bool stop_at(const StepOutcome& step) {
        why_ = step.why;
        result_.question_unanswered = step.unanswered;
        asks_ = step.asks;
        return false;
    }

    // The previous flight and its terrain grid let go.
    void start() {
        settings_airspace_back(kept_.landscape_airspace);
        if (!rguard02.qbatch) prg_bar(-3);
        t_load_ = elapsed_time();
        altitude.zp.deallocate();
        flight_ = LoadedFlight{};
        result_.warnings.clear();
        result_.lacking.clear();
        result_.shortfalls.clear();
        result_.question_unanswered = false;
        result_.fields = Fields{};
        why_.clear();
        instead_ = TerrainInstead{};
    }

    // The kind of the file from its name, and a file that is there to be read; its name framed in the
    // log.
    bool file_usable() {
        flight_.file = infile_;  // also a name refused here
        if (!flight_file_kind(infile_, cext_))
            return refuse(s_error, slash_safe(infile_) + " : not a Condor or IGC flight track",
                          slash_safe(infile_) + " : pas un enregistrement de vol (Condor ou IGC)");
        flight_.file = infile_;  // with ".ftr" appended to a name that had no extension
        flight_.cext = cext_;
        frame_in_log(infile_);
        rguard00.qigc = case_blind_compare(cext_, "igc");
        flight_.kind = rguard00.qigc ? FlightKind::igc : FlightKind::ftr;
        std::string why;
        const int st = regular_file_status(infile_, why);
        if (st == 0) return true;
        if (st == ENOENT || st == ENOTDIR)
            return refuse(s_warning, slash_safe(infile_) + "/Flight recording cannot be found",
                          slash_safe(infile_) + "/Enregistrement de vol introuvable");
        // a folder, a FIFO, a device: never read as a flight
        return refuse(s_warning, slash_safe(infile_) + "/Flight recording cannot be read: " + why,
                      slash_safe(infile_) + "/Enregistrement de vol illisible : " + why);
    }

    // The track or the IGC file, up to its terrain file; an IGC's word on its fixes' times and its
    // recordings goes with the load's warnings and to the summary.
    bool read_flight() {
        IgcReadResult igc;
        StepOutcome read = flight_.kind == FlightKind::igc
                               ? read_igc_flight(flight_, kept_, settings_wind_, questions_, read_ahead_, igc.warnings)
                               : read_track(flight_, kept_.terrain_header, kept_.landscape_airspace);
        flight_.time_word = igc.on_one_line();
        result_.warnings.insert(result_.warnings.end(), igc.warnings.begin(), igc.warnings.end());
        if (!read.ok) return stop_at(read);
        trnf1_ = std::move(read.terrain);
        instead_ = std::move(read.instead);
        return true;
    }

    // Fixes that run backwards in time, or a flight shorter than 120 s, are refused. The IGC reader
    // keeps the fixes on the flight's time line: when it left out more fixes off the line than it kept,
    // and what it kept is too short, the file runs backwards.
    bool duration_usable() {
        const auto& pp = flight_.ppsec;
        const float dur = pp(0, flight_.ntot) - pp(0, 1);
        const auto& off = flight_.time_line.off_line;
        if (dur < 120.0f && !off.empty() && off.front().fixes > flight_.ntot && off.front().after_fix >= 1) {
            const std::string at = hms(off.front().written),
                              before = hms(std::fmod(pp(0, off.front().after_fix), 86400.0f));
            const std::string line = std::to_string(off.front().line), n = std::to_string(off.front().fixes);
            flight_.ntot = 0;
            return refuse(s_warning,
                          slash_safe(infile_) + "/The fixes run backwards in time: " + n + " fixes from line " + line +
                              " (" + at + ") lie before the one before them (" + before + ")",
                          slash_safe(infile_) + "/Les points remontent le temps : " + n + " points depuis la ligne " +
                              line + " (" + at + ") précèdent celui d'avant (" + before + ")");
        }
        if (dur < 0.0f) {
            const std::string first = hms(pp(0, 1)), last = hms(pp(0, flight_.ntot));
            flight_.ntot = 0;
            return refuse(s_warning,
                          slash_safe(infile_) + "/The fixes run backwards in time: the last (" + last +
                              ") lies before the first (" + first + ")",
                          slash_safe(infile_) + "/Les points remontent le temps : le dernier (" + last +
                              ") précède le premier (" + first + ")");
        }
        if (120.0f > dur) {
            const std::string d = hms(std::fabs(dur));
            flight_.ntot = 0;
            return refuse(s_warning, "Flight duration (" + d + ") too short ", "Durée de vol (" + d + ") trop courte");
        }
        return true;
    }

    // A foreign IGC without an outlanding-field file: said, and the add-CUP dialog; the load goes on.
    // False: the dialog is left to the run (the load stops before it).
    bool outlanding_files() {
        foreign_ = rguard00.qigc && !rguard00.qigc_condor;
        if (questions_ == LoadQuestions::left_to_the_run && foreign_ && loca00.nbcup == 0) return false;
        ask_for_field_files(foreign_);
        return true;
    }

    // The flight's output names; the landscape's airport file of a flight read with its landscape.
    bool listing_and_airport_file() {
        flight_.names = output_names(infile_);
        if (foreign_) {
            rguard01.aptfile.clear();
            return true;
        }
        rguard01.aptfile = landscape_file(".apt");
        if (file_exists(rguard01.aptfile)) return true;
        console_free("aptfile=" + rguard01.aptfile);
        console_free("aptfile cannot be found");
        return refuse(s_error, slash_safe(rguard01.aptfile) + "/Airport file cannot be found: the flight is not loaded",
                      slash_safe(rguard01.aptfile) + "/Fichier des aérodromes introuvable : le vol n'est pas chargé");
    }

    // The terrain loader; when it asks for a download, the map-area editor and the download, then the
    // load again.
    Road load_terrain() {
        console_free("Terrain loading " + elapsed_text(elapsed_time() - t_load_));
        if (!rguard02.qbatch) prg_bar(-2);
        const OverlapWindow* window = read_ahead_ && read_ahead_->overlap ? &*read_ahead_->overlap : nullptr;
        TerrainLoad load = geogra_flight(flight_, kept_.terrain_cache, window);
        if (read_ahead_) read_ahead_->overlap.reset();  // offered once
        if (load.overlap_from) kept_.frame.set_overlap_inputs(*load.overlap_from);
        result_.check.glide = load.glide;
        result_.pass_threads.add(load.pass_threads);
        landscape_ = std::move(load.landscape);
        take_fields(load.fields);
        take_shortfalls(load.polar_shortfalls);
        if (load.result == 0) {
            // Declined, the download leaves the flight without a terrain; other ends are told by the
            // loader's own messages.
            if (!load.why.empty()) stop_at(stopped_by(no_terrain(load.why), load.question_unanswered));
            return Road::stop;
        }
        if (load.result != -1) return Road::go;
        // The download box: a track's from its fixes (landscape frame); an IGC's was taken in degrees
        // before its fixes were projected, and rows 1 and 2 now hold x and y.
        if (flight_.kind != FlightKind::igc) track_box(flight_);
        const StepOutcome got = choose_area_and_download();
        if (got.ok) return Road::restart;
        stop_at(got);
        return Road::stop;
    }

    void flight_in_log() {
        flight_baselines(flight_);
        const auto& pp = flight_.ppsec;
        char ld[32];
        std::snprintf(ld, sizeof ld, "%.1f", double(result_.check.glide.fcalc));
        log_message_f("\"" + std::to_string(flight_.ntot) + (qfr() ? " points, durée " : " fixes, duration ") +
                      hms(pp(0, flight_.ntot) - pp(0, 1)) + (qfr() ? ", finesse de travail " : ", working L/D ") + ld +
                      ", " + std::to_string(result_.fields.nb_lnd()) + (qfr() ? " terrains d'atterrissage" : " landing fields") +
                      "\"");
    }

    // The terrain and map image to the window (also in batch mode).
    void hand_over_map() {
        rguard00.qdem = is_grid_name(trimmed(trn00c.trnfile));
        std::string trn_c, map_c;
        if (foreign_) {
            trn_c = trimmed(trn00c.trnfile);
            map_c = rguard00.qdem ? std::string() : trimmed(rguard01.mapfile);
        } else {
            trn_c = trnf1_;
            const std::size_t q = trnf1_.find(".trn");
            map_c = rguard00.qdem || q == std::string::npos ? std::string() : trnf1_.substr(0, q + 1) + "bmp";
        }
        UpdMap(map_c, trn_c, trn001.ni_scn, trn001.nj_scn, trn001.x_scn_mx, trn001.y_scn_mx);
        t_map_ = elapsed_time();
        if (!rguard02.qbatch) {
            prg_bar(-1);
            console_free("Map " + elapsed_text(t_map_ - t_load_));
            prg_bar(0);
        }
    }

    // The landing fields the terrain load gathered for the flight (a load that gathered none: the
    // table in force), and what their files could not give. A load for the map window shows the window
    // the table: the window's record is filled from it.
    void take_fields(LandingFieldsRead& read) {
        take_shortfalls(read.shortfalls);
        if (!read.table) {
            result_.fields = fields_of(lz0000);
            return;
        }
        result_.fields = std::move(*read.table);
        if (!rguard02.qbatch) lz0000 = result_.fields;
    }

    // A share of time out of range against no landing field at all is no answer (the rule a
    // re-computation refuses by too).
    bool landing_fields_known() {
        why_ = no_landing_field_refusal(result_.fields, infile_, cmndta001.qfr);
        return why_.empty();
    }

    // The airspace, read by the run for the display or the check; the zones go to the check. A load
    // up to the check of a run that reads in two steps only takes what the zones are chosen from: they
    // are chosen when the check begins, out of the loads' turn.
    void read_flights_airspace() {
        const bool asked = !trimmed(as000c.aspfile).empty() && (as0003.qshowas || as0003.qcheckas);
        if (asked && up_to_ == LoadUpTo::check_inputs && kept_.take_airspace) {
            result_.pending.airspace = kept_.take_airspace();
            return;
        }
        if (asked && kept_.read_airspace)
            if (std::shared_ptr<const Airspace> read = kept_.read_airspace()) result_.airspace = std::move(read);
        take_shortfalls(result_.airspace->read.shortfalls);
    }

    void take_shortfalls(const std::vector<Shortfall>& met) { add_shortfalls(result_.shortfalls, met); }

    // What the check takes from the load and the records it wrote, the display values of the window
    // and the console lines told after the check.
    void prepare_check() {
        result_.check.settings = check_settings_in_force();
        flight_.condor_landscape = rguard00.qigc_condor;
        PendingCheck& p = result_.pending;
        for (int i = 0; i <= 4; ++i) out_.uza(i) = result_.fields.quse(i) ? 1 : 0;
        p.fields_line = "uza " + std::to_string(out_.uza(0)) + " " + std::to_string(out_.uza(1)) + " " +
                        std::to_string(out_.uza(2)) + " " + std::to_string(out_.uza(3)) + " " + std::to_string(out_.uza(4));
        if (!foreign_)
            p.read_line = std::to_string(flight_.kind == FlightKind::igc ? 0 : flight_.ntot) + " fixes and " +
                          std::to_string(rd_fpl_0.nb_wp) + " turn points read";
        out_.nseldif = result_.fields.qseldif() ? 1 : 0;
        out_.ndem = rguard00.qdem ? 1 : 0;
        out_.xw1 = frame_flip_x(trn001.xmin_r);
        out_.xw2 = frame_flip_x(trn001.xmax_r);
        out_.yw1 = trn001.ymin_r;
        out_.yw2 = trn001.ymax_r;
        p.rect_line = "WRK RCT " + std::to_string(out_.xw1) + " " + std::to_string(out_.xw2) + " " +
                      std::to_string(out_.yw1) + " " + std::to_string(out_.yw2);
        p.landscape = std::move(landscape_);
        p.terrain = trimmed(p.landscape.trnfile);
        p.instead = instead_;
        p.file = infile_;
        p.last_heard = heard_.last();
        p.t_load = t_load_;
        p.t_map = t_map_;
    }

    FlightDisplay& out_;
    LoadMemory& kept_;
    const SettingsWind& settings_wind_;
    const MessageJournal& heard_;  // what the load and the routines it calls tell
    LoadResult result_;
    LoadedFlight flight_;  // the flight read, handed to the terrain loader and the check
    std::string why_;                             // the cause a step that stopped the load gave ("": none)
    TerrainInstead instead_;                      // the terrain the settings name, passed over
    Landscape landscape_;  // the landscape the terrain load gave
    std::string infile_, cext_;
    std::string trnf1_;     // the flight's terrain file as read (200 characters at most)
    bool foreign_ = false;  // an IGC not read with its landscape
    float t_load_ = 0.0f, t_map_ = 0.0f;
    LoadUpTo up_to_;
    LoadQuestions questions_;
    FlightReadAhead* read_ahead_;  // the flight's file read ahead of the load (null: none)
    bool asks_ = false;  // a step stopped before a question left to the run
};

}  // namespace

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

bool loads_may_ask() {
    return terrain_download_configured() || (rguard00.qautowg && rguard00.qupdconf && cmndta001.nauto_upd != 0);
}

void ask_for_field_files(bool foreign) {
    if (!foreign || loca00.nbcup != 0) return;
    message(s_error, "No .cup file defined", "Pas de Fichier .cup defini");
    add_cup_file();
}

BelowTerrain time_below_terrain(const LoadedFlight& flight, const TerrainGrid& zp, int32_t first, int32_t last,
                                float depth) {
    BelowTerrain b;
    const auto& pp = flight.ppsec;
    if (!pp.allocated() || !zp.allocated() || pp.lbound(1) > 0 || pp.ubound(1) < 3) return b;
    first = std::max({first, 1, pp.lbound(2)});
    last = std::min({last, flight.ntot, pp.ubound(2)});
    for (int32_t n = first; n <= last; ++n) {
        const float ground = z_ground_p(pp(1, n), pp(2, n), zp);
        if (ground <= -999999.0f) continue;  // off the terrain loaded
        const float under = ground - pp(3, n);
        if (!(under > depth)) continue;
        // Half the time to each neighbour within the span.
        b.seconds += (pp(0, std::min(n + 1, last)) - pp(0, std::max(n - 1, first))) / 2.0f;
        b.deepest = std::max(b.deepest, under);
    }
    return b;
}

std::string choose_flight_file(LoadMemory& kept) {
    std::string file;
    int len = 0;
    const std::string title =
        trimmed(cmndta000.app_name) + (qfr() ? " : Ouvrir un enregistrement de vol" : " : Open flight track");
    if (GetFileName(file, title, trimmed(kept.ftrpath), "*.ftr,*.igc", "IGC & FTR (Condor)", 0, len) != 1) return {};
    remove_trail_0(file);
    const std::string chosen = trimmed(file);
    if (chosen.empty()) return {};
    std::string folder, name;
    extract_path_name(chosen, folder, name);
    kept.ftrpath = folder;
    return chosen;
}

bool flight_file_kind(std::string& name, std::string& ext) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot < from) {
        name += ".ftr";
        ext = "ftr";
        return true;
    }
    ext = name.substr(dot + 1, 12);
    return case_blind_compare(ext, "ftr") || case_blind_compare(ext, "igc");
}

LoadResult open_file(const std::string& file, FlightDisplay& out, LoadMemory& kept, const SettingsWind& settings_wind,
                     LoadUpTo up_to, LoadQuestions questions, FlightReadAhead* read_ahead) {
    MessageJournal heard;
    rguard00.icnv = 1;
    rguard00.qlocal = true;
    take_generated_terrain();
    std::string name = trimmed(file);
    if (name.empty() && questions == LoadQuestions::left_to_the_run) {
        LoadResult asks;
        asks.status = LoadStatus::asks;
        return asks;
    }
    if (name.empty()) name = choose_flight_file(kept);
    if (name.empty()) {
        LoadResult none;
        none.reason = heard.last();
        return none;
    }
    return FlightLoad(out, kept, settings_wind, heard, up_to, questions, read_ahead).run(name);
}

FlightReadAhead read_flight_ahead(const std::string& name, bool qgpsa, const FrameKept& frame) {
    FlightReadAhead a;
    std::string file = trimmed(name), ext;
    if (!flight_file_kind(file, ext) || !case_blind_compare(ext, "igc")) return a;
    a.igc = read_igc_ahead(file, qgpsa);
    int32_t n = 0;
    const FArray<float, 2>* pp = a.igc.fixes(n);
    a.frame = frame.get();
    if (!pp || n < 1 || !a.frame || !a.frame->initialized || pp->lbound(1) > 1 || pp->ubound(1) < 2 ||
        pp->lbound(2) > 1 || pp->ubound(2) < n) {
        a.frame.reset();
        return a;
    }
    const std::size_t count = std::size_t(n);
    a.lat.resize(count);
    a.lon.resize(count);
    a.x.resize(count);
    a.y.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int32_t k = int32_t(i) + 1;
        a.lat[i] = (*pp)(1, k);
        a.lon[i] = (*pp)(2, k);
        latlontoxy(*a.frame, a.lat[i], a.lon[i], a.x[i], a.y[i]);
    }
    // The working window over the terrain of the load before, for a flight that stays on it.
    const std::optional<OverlapInputs> in = frame.overlap_inputs();
    if (!in || pp->ubound(1) < 3) return a;
    FArray<float, 2> fixes;
    if (!fixes.allocate({1, 3}, {1, n})) return a;
    for (int32_t k = 1; k <= n; ++k) {
        fixes(1, k) = a.x[std::size_t(k - 1)];
        fixes(2, k) = a.y[std::size_t(k - 1)];
        fixes(3, k) = (*pp)(3, k);
    }
    OverlapWindow w = overlap_window(fixes, n, file, *in);
    if (w.on_terrain) a.overlap = std::move(w);
    return a;
}

LoadResult check_loaded(LoadResult r, FlightDisplay& out) {
    const MessageJournal heard;  // what the check tells
    PendingCheck& p = r.pending;
    if (p.airspace) r = airspace_chosen(std::move(r));
    CheckCase c = prepare_check_case({std::move(p.landscape), std::move(r.fields), r.airspace, r.check.glide,
                                            r.check.settings, p.instead, r.shortfalls, p.file});
    CaseAnswer a = check_case(c, r.flight, out);
    CheckResult& chk = a.check;
    r.fields = std::move(c.fields);
    r.pass_threads.add(chk.pass_threads);
    if (chk.result != 1) {
        r.status = LoadStatus::not_checked;
        r.reason = heard.last().empty() ? p.last_heard : heard.last();
        return r;
    }
    // The flight's task to the map window, after its first check.
    if (!r.check.settings.batch) def_wp_n();
    r.outcome = std::move(chk.outcome);
    r.escapes = std::move(chk.escapes);
    r.lacking.insert(r.lacking.end(), a.lacking.begin(), a.lacking.end());
    r.warnings.insert(r.warnings.end(), a.warnings.begin(), a.warnings.end());
    r.shortfalls = std::move(a.shortfalls);
    const float t_end = elapsed_time();

    // The load's console summary.
    console_free(p.fields_line);
    if (!p.read_line.empty()) console_free(p.read_line);
    console_free("FINISH " + elapsed_text(elapsed_time() - t_end));
    console_free("Computing time : " + elapsed_text(t_end - p.t_map) + " - total : " + elapsed_text(t_end - p.t_load));
    console_free(p.rect_line);
    r.terrain = p.terrain;
    r.status = LoadStatus::checked;
    return r;
}

void note_checked_terrain(LoadResult& r, LoadMemory& kept) {
    if (r.status != LoadStatus::checked) return;
    // The terrain it was checked over when it differs from the one of the flight checked before (the
    // answer is whole; the note names that one too, so that the flights before are known by it).
    if (!kept.terrain.empty() && r.terrain != kept.terrain)
        r.warnings.push_back(qfr() ? "contrôlé sur le terrain " + r.terrain + ", le vol contrôlé avant sur " + kept.terrain
                                   : "checked over the terrain " + r.terrain + ", the flight checked before over " +
                                         kept.terrain);
    kept.terrain = r.terrain;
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
