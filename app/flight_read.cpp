// The reading of a flight file in a load: a Condor track or an IGC file, its landscape or terrain
// settled and its fixes projected into the landscape frame; and an IGC file read ahead of its load.
#include "app/load_road.hpp"

#include <algorithm>
#include <bit>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/open_file.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"
#include "tasks/def_wp.hpp"
#include "tasks/read_fpl.hpp"
#include "terrain/get_new_filenames.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/topogr.hpp"

namespace {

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

// The task points of a flight in the landscape frame (its wp_pp, its plan's tpx, tpy): a Condor plan's as
// its reader left them (`condor_plan`), else those of the IGC's declaration projected in `frame`.
void task_points(bool condor_plan, const Projection& frame, LoadedFlight& flight) {
    rd_fpl_1_t& f1 = flight.plan.f1;
    auto& wp_pp = flight.wp.wp_pp;
    const int32_t nwp = std::min(flight.plan.f0.nb_wp, maxtp + 1);
    if (condor_plan) {
        for (int32_t k = 0; k < nwp; ++k) {
            wp_pp(1, k) = f1.tpx(k);
            wp_pp(2, k) = f1.tpy(k);
            wp_pp(3, k) = f1.tpz(k);
        }
    } else {
        for (int32_t k = 0; k < nwp; ++k) {
            float x = 0.0f, y = 0.0f;
            const float lat = wp_pp(1, k), lon = wp_pp(2, k);
            if (!(lat == 0.0f && lon == 0.0f)) latlontoxy(frame, lat, lon, x, y);
            wp_pp(1, k) = x;
            wp_pp(2, k) = y;
            wp_pp(3, k) = 0.0f;
            f1.tpx(k) = x;
            f1.tpy(k) = y;
            f1.tprad(k) = 3000;
            f1.tpsec(k) = 0;
            f1.tpang(k) = (k == 1 || k == nwp - 1) ? 180 : 90;
        }
    }
}

// The files of the flight's landscape become the load's; whether all three are there.
bool take_landscape_files(const LandscapeFiles& found, LoadFiles& files) {
    files.terrain = found.trn;
    files.map = found.map;
    files.airport = found.apt;
    return found.there;
}

}  // namespace

namespace load_road {

// Reads the track flight.file into the flight. On with its terrain file (the landscape's), or stopped
// when the load ends here. A third-generation landscape's own airspace file stands in for the settings'
// for this flight (kept in `landscape_airspace`).
StepOutcome read_track(LoadedFlight& flight, LoadFiles& files, TerrainHeaderKept& kept_header,
                       std::optional<LandscapeAirspace>& landscape_airspace) {
    const std::string& infile = flight.file;
    OpenFtrTrack ftr;  // the track open while it is read
    const FtrHeader header = read_ftr_header(ftr, infile);
    const int32_t npts = header.npts;
    flight.plan = ftr.plan;
    flight.track = ftr.values;
    flight.wp = IgcDeclaredTask{};
    if (npts <= 0) {
        return stopped_by(header.why.empty() ? no_fix(infile) : header.why);  // no why: a header that announces no fix
    }
    const int32_t gen = inst00.condor_version;
    if (!generation_installed(gen)) {
        // No landscapes folder of that generation: nothing of the landscape can be found. The track is
        // let go before its fixes: nothing after the header is read.
        const std::string why = landscape_not_installed(flight.plan, s_error);
        close_ftr_track(ftr);
        return stopped_by(why);
    }
    files.landscapes = landscapes_folder(gen, files.landscapes);
    if (gen == 3) third_generation_airspace(flight.plan, files.landscapes, landscape_airspace);
    // The landscape's files are missing: the cause of the load's end when its terrain is missing.
    const bool landscape_there = take_landscape_files(check_lnd(flight.plan.f2.landscape, files.landscapes), files);
    const std::string landscape_missing =
        landscape_there ? std::string() : landscape_not_installed(flight.plan, s_error);
    const SettingsWind wind = plan_wind(flight.plan);

    flight.found.qgps_alt = true;
    flight.found.cn = flight.track.id.cn;
    flight.found.fldate = flight.track.id.fldate;
    const FtrFixes read = flight.plan.f0.nvcnd() <= 3039 ? read_ftr_fixes(ftr, npts, verdbg00.qdbg_l_1)
                                                         : read_ftr_fixes_304(ftr, npts, verdbg00.qdbg_l_1);
    if (read.no_memory) {
        const std::string why = memory_problem("Allocate pp5 failed");
        close_ftr_track(ftr);
        return stopped_by(why);
    }
    const FArray<float, 2>& pp5 = read.pp5;
    const int32_t nrec = read.nrec;
    read_ftr_trl(ftr);
    flight.track = std::move(ftr.values);
    if (nrec < 1) return stopped_by(no_fix(infile));
    flight.track.s.start_rec = pp5(1, 1) / 3600.0f;

    const std::string trnf1 = landscape_file(flight.plan, ".trn", files.landscapes);
    files.terrain = trnf1;
    files.dem = false;
    if (!file_exists(trnf1)) {
        const std::string n = slash_safe(trnf1);
        const std::string told = message(s_warning, n + "/File cannot be found", n + "/Fichier introuvable");
        return stopped_by(landscape_missing.empty() ? told : landscape_missing);
    }
    if (const std::string damaged = tell_damaged_terrain(trnf1, kept_header); !damaged.empty())
        return stopped_by(damaged);
    const std::optional<UtmFrame> frame = terrain_frame(trnf1);
    if (!frame) {
        message(s_error, "*** Impossible to initialize coordinates conversion ***",
                "*** Impossible d'initialiser la conversion des coordonnées ***");
    }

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

    task_points(true, Projection{}, flight);
    flight.track.s.nwp = flight.plan.f0.nb_wp;
    take_plan_and_glider(flight);
    StepOutcome on;
    on.ok = true;
    on.terrain = trnf1;
    on.wind = wind;
    on.frame = frame;
    return on;
}

// Projection of the fixes: rows 1 and 2 of ppsec change state in place, from latitude and longitude
// (degrees) to x and y in the landscape frame (m). The flight's box is taken first, in degrees;
// everything after this reads x and y. What was read ahead is let go once taken or passed over, but the
// window the terrain load may take. The flight's box, in degrees.
static FlightBox project_fixes(LoadedFlight& flight, const Projection& frame, LoadMemory& kept,
                               FlightReadAhead* ahead) {
    auto& pp = flight.ppsec;
    const FlightBox box = flight_box(flight);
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
    if (ahead) {
        std::optional<OverlapWindow> window = std::move(ahead->overlap);
        *ahead = FlightReadAhead{};
        ahead->overlap = std::move(window);
    }
    return box;
}

// Reads the IGC file flight.file into the flight and settles its landscape or terrain and its
// projection; a flight without a wind of its own takes `settings_wind`. On with its terrain file (at
// most 200 characters), or stopped when the load ends here; the reader's warnings in `warnings`. A
// read of the file done ahead (`ahead`, null: none) serves when it is one of this file.
StepOutcome read_igc_flight(LoadedFlight& flight, LoadFiles& files, LoadMemory& kept, const SettingsWind& settings_wind,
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
    flight.plan = std::move(read.plan);
    flight.track = FtrTrackValues{};
    flight.wp = read.declared;
    if (flight.ntot < 1) return stopped_by(no_fix(infile));
    files.condor_igc = flight.found.qcndr;
    if (files.condor_igc) files.landscapes = landscapes_folder(inst00.condor_version, files.landscapes);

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
            const std::string title =
                trimmed(cmndta000.app_name) + (qfr() ? " : Ouvrir un plan de vol" : " : Open flight plan");
            if (GetFileName(file, title, kept.ftrpath, "*.fpl", "FPL file (Condor)", 0, len) == 1) {
                remove_trail_0(file);
                kept.fplfile = trimmed(file);
            }
        }
        TextUnit unit;
        unit.open(kept.fplfile);
        FplReadOptions o;
        o.qverb = verdbg00.qdbg_l_0;
        o.qfr = qfr();
        o.condor3_folder = inst00.instpath3;
        flight.plan = read_fpl(unit, o, std::move(flight.plan)).plan;
        files.condor_igc = true;
    }
    const bool own_plan = !landscape_name(flight.plan).empty() || !trimmed(flight.plan.g1.glnam()).empty();
    TerrainInstead instead;  // the terrain of the settings could not serve: the one used instead

    // With its landscape, or as a foreign IGC.
    if (!rguard00.qign_cndr && !trimmed(flight.plan.g1.glnam()).empty() && !landscape_name(flight.plan).empty()) {
        if (flight.found.qcndr && !generation_installed(inst00.condor_version)) {
            // The landscapes of another generation are no match for this flight.
            landscape_not_installed(flight.plan, s_warning);
            files.condor_igc = false;
            files.terrain.clear();
            files.map.clear();
        } else if (take_landscape_files(check_lnd(flight.plan.f2.landscape, files.landscapes), files)) {
            files.condor_igc = true;
        } else {
            landscape_not_installed(flight.plan, s_warning);
            files.condor_igc = false;
        }
    } else {
        files.condor_igc = false;
        files.terrain = rguard01.trnf_00;
        files.map = rguard01.mapf_00;
    }

    if (files.condor_igc) {
        if (inst00.condor_version == 3) {
            files.landscapes = landscapes_folder(3, files.landscapes);
            third_generation_airspace(flight.plan, files.landscapes, kept.landscape_airspace);
        }
        files.terrain = landscape_file(flight.plan, ".trn", files.landscapes);
        files.map = landscape_file(flight.plan, ".bmp", files.landscapes);
        files.dem = is_grid_name(files.terrain);
    } else {
        files.dem = is_grid_name(trimmed(files.terrain));
        StepOutcome t = foreign_terrain(flight, files, kept.terrain_header);
        if (!t.ok) return t;
        instead = std::move(t.instead);
    }

    for (;;) {
        const std::string trn = trimmed(files.terrain);
        if (trn.empty())
            return stopped_by(message(s_warning, "Terrain : no file selected", "Terrain : pas de fichier sélectionné"));
        if (!file_exists(trn)) {
            const std::string told = message(s_error, slash_safe(trn) + "/Terrain file cannot be found",
                                             slash_safe(trn) + "/Fichier de terrain introuvable");
            if (!files.condor_igc) return stopped_by(told);
            files.condor_igc = false;
            files.terrain.clear();
            StepOutcome t = foreign_terrain(flight, files, kept.terrain_header);
            if (!t.ok) return t;
            instead = std::move(t.instead);
            continue;
        }
        break;
    }
    const std::string trnf1 = trimmed(files.terrain);
    if (const std::string damaged = tell_damaged_terrain(trnf1, kept.terrain_header); !damaged.empty())
        return stopped_by(damaged);
    const std::optional<UtmFrame> terrain = terrain_frame(trnf1);
    if (!terrain)
        message(s_error, "*** Impossible to initialize coordinates conversion ***",
                "*** Impossible d'initialiser la conversion des coordonnées ***");
    // The frame the fixes and the task points are projected in (none: they are not).
    const Projection frame = terrain ? terrain->projection : Projection{};

    task_points(files.condor_igc || flight.found.qcndrtrk, frame, flight);
    flight.track.s.nwp = flight.plan.f0.nb_wp;

    const FlightBox box = project_fixes(flight, frame, kept, ahead);

    // The wind: the plan's, or for a foreign IGC without a plan of its own the settings' wind.
    SettingsWind wind = settings_wind;
    if (own_plan) wind = plan_wind(flight.plan);
    take_plan_and_glider(flight);
    StepOutcome on;
    on.ok = true;
    on.terrain = trnf1;
    on.instead = std::move(instead);
    on.wind = wind;
    on.frame = terrain;
    on.box = box;
    return on;
}

}  // namespace load_road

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
