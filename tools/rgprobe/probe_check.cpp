// rgprobe check: loads an elevation grid, an IGC flight, CUP files and optionally an airspace file,
// runs the local-flight check without a window and prints the phases, the value of every checked fix
// and the totals, one "name value" line each. The check's console trace goes to standard error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>


#include "airspace/airspace.hpp"
#include "foundation/map_hooks.hpp"
#include "check/check_local.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/units.hpp"
#include "foundation/utm.hpp"
#include "terrain/read_trn.hpp"
#include "reach/get_lz.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/shared_state.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/geogra.hpp"
#include "tools/rgprobe/probe.hpp"
#include "foundation/messages.hpp"

namespace {

constexpr const char* kUsage =
    "check TERRAIN FLIGHT.igc [CUP...] [--airspace FILE] [--threads N] [--step S] [--summary DIR] [--geojson]";

void out(const char* label, const std::string& v) { std::printf("%s %s\n", label, v.c_str()); }
void out(const char* label, double v) { out(label, trim_decimals(fmt_f(v, 20, 2))); }
void out(const char* label, int64_t v) { out(label, std::to_string(v)); }
std::string hms(float t) { return left_adjust(whole_hms(t)); }

// The terrain load gathers the landing zones of its window with the class flags in force.
TerrainNeighbours probe_neighbours() {
    TerrainNeighbours with;
    with.fields = [](const Landscape& land, const GlideParams& glide) {
        return get_lz(land, fields_of(lz0000), false, glide);
    };
    return with;
}

// No map window: the airspace is read here, before the check, when it is checked; its zones (none
// when the read kept none, and checking is then off).
std::shared_ptr<const Airspace> read_probe_airspace(AsDisplayArrays& as) {
    if (!as.allocate()) {
        as0003.qcheckas = false;
        return std::make_shared<const Airspace>();
    }
    const AsRoom room = airspace_room();
    const AsReadInfo info = read_airspace(0, as.sp, as.sb, as.nbzon, as.zon, as.pp, room.zones, room.points);
    if (info.result != 1) as0003.qcheckas = false;
    return info.airspace;
}

bool load_igc(const std::string& file, IgcReadResult& word) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return false;
    const int32_t nlin = int32_t(std::max<uintmax_t>(1, size / 30 + 10));
    word = read_igc(file, rguard00.qforce_gps_a, nlin);
    LoadedFlight& f = probe_flight();
    f.ppsec = std::move(word.fixes);
    f.ntot = word.nrec;
    f.igc_hdr = std::move(word.hdr);
    f.nhdr = word.nhdr;
    f.found = word.found;
    f.time_line = word.time_line;
    f.kind = FlightKind::igc;
    auto& pp = f.ppsec;
    if (probe_flight().ntot < 1) return false;
    for (int32_t k = 1; k <= probe_flight().ntot; ++k) {
        float x = 0.0f, y = 0.0f;
        latlontoxy(projection_in_force(), pp(1, k), pp(2, k), x, y);
        pp(1, k) = x;
        pp(2, k) = y;
    }
    f.task.clear();  // the declared task is not checked here
    f.glider.vfmax = loca00.vfmax;
    return true;
}

int probe_check(const ProbeArgs& a) {
    std::vector<std::string> files;
    std::string airspace;
    std::string out_dir;
    bool geojson = false;
    int threads = 1;
    float step = 0.0f;  // the check interval, s (Time_step); 0: the settings' start-up value
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--airspace" && i + 1 < a.size()) airspace = a[++i];
        else if (a[i] == "--summary" && i + 1 < a.size()) out_dir = a[++i];
        else if (a[i] == "--geojson") geojson = true;
        else if (a[i] == "--threads" && i + 1 < a.size()) threads = std::atoi(a[++i].c_str());
        else if (a[i] == "--step" && i + 1 < a.size()) step = float(std::atof(a[++i].c_str()));
        else files.push_back(a[i]);
    }
    if (files.size() < 2 || files.size() > 12) return probe_usage(kUsage);
    probe_reader_start();
    init_local_settings();
    if (step > 0.0f) loca00.dt_chk = step;
    init_units();
    rguard02.qbatch = true;
    rguard00.qcalcdeg = true;
    rguard00.qigc = true;
    rguard00.qigc_condor = false;
    rguard00.num_threads = threads;
    loca_c.msg_tit = "Rangeguard";
    // The reports are named after the flight file; with --summary they go to DIR.
    const std::filesystem::path flight(files[1]);
    const std::filesystem::path named = out_dir.empty() ? flight : std::filesystem::path(out_dir) / flight.filename();
    probe_flight().file = named.string();
    rguard00.qwrsum = !out_dir.empty();
    rguard00.qgeojson = geojson;
    const std::string listing = (named.parent_path() / named.stem()).string() + "_LOCAL.txt";
    trn00c.trnfile = files[0];
    loca00.nbcup = int32_t(files.size()) - 2;
    for (int32_t k = 1; k <= loca00.nbcup; ++k) rguard01.cupfile(k) = files[size_t(k) + 1];
    as000c.aspfile = airspace;
    as0003.qcheckas = !airspace.empty();

    MapHooks hooks;
    ScopedMapHooks scope(&hooks);
    AsDisplayArrays as;
    CheckResult res;
    Fields fields;  // the landing fields the terrain load gathered
    float rxm = 0, rym = 0;
    bool loaded = false;
    quietly([&] {
        IgcReadResult word;
        if (utm_init(files[0], rxm, rym) != 1 || !load_igc(files[1], word)) return;
        CheckInputs in;
        TerrainLoad load = geogra_flight(probe_flight(), probe_neighbours());
        in.glide = load.glide;
        if (load.result != 1) return;
        if (load.fields.table) fields = std::move(*load.fields.table);
        loaded = true;
        std::shared_ptr<const Airspace> zones = std::make_shared<const Airspace>();
        if (as0003.qcheckas && !trimmed(as000c.aspfile).empty()) zones = read_probe_airspace(as);
        in.settings = check_settings_in_force();
        probe_flight().time_word = word.on_one_line();
        probe_flight().names = output_names(named.string());
        probe_flight().names.debug_listing = listing;
        probe_flight().names.geojson = geojson_name(named.string(), listing);
        MessageBuffer told;
        res = check_flight(probe_flight(), landscape_in_force(), fields, *zones, in.glide, in.settings, told);
        give_out(told);
        probe_flight() = std::move(res.checked);
    });
    if (!loaded) {
        out("loaded", int64_t(0));
        return 1;
    }
    out("fixes", int64_t(probe_flight().ntot));
    out("fields", int64_t(fields.nb_lnd()));
    out("fcalc", double(loca00.fcalc));
    out("result", int64_t(res.result));
    if (res.result != 1) return 1;
    const CheckOutcome& o = res.outcome;
    const auto& p = probe_flight().ppsec;
    out("release", int64_t(o.n_rel));
    out("release_time", hms(p(0, o.n_rel)));
    out("circuit", int64_t(o.n_circ));
    out("circuit_time", hms(p(0, o.n_circ)));
    out("final_glide", int64_t(o.n_fin));
    for (int32_t n : o.step_fixes)
        out("step", hms(p(0, n)) + " " + std::to_string(n) + " " + trim_decimals(fmt_f(p(4, n), 20, 1)));
    out("steps", int64_t(o.steps));
    out("dt_noloc", double(o.dt_noloc));
    out("dt_noloc_hms", hms(o.dt_noloc));
    out("dt_fly", double(o.dt_fly));
    out("dt_fly_hms", hms(o.dt_fly));
    out("dh_mean", double(o.dh_mean));
    out("dh_max", double(o.dh_noloc_max));
    out("dt_flat", double(o.dt_flat));
    out("dhg_min", double(o.dhg_min));
    out("as_dt_tot", double(o.as_dt_tot));
    out("escape_records", int64_t(o.n_deg));
    out("track_with_escapes", int64_t(res.escapes.ntot_dg));
    out("message", end_of_check_message(o, check_settings_in_force()));
    for (const std::string& l : res.lacking) out("lacking", l);
    for (const std::string& l : res.told) out("told", l);
    return 0;
}

}  // namespace

RG_PROBE("check", kUsage, probe_check);
