#include "terrain/geogra.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "settings/update_webfile.hpp"
#include "tasks/polars.hpp"
#include "settings/web_config.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/text_field.hpp"
#include "terrain/map_overlap.hpp"
#include "terrain/read_dir.hpp"
#include "terrain/read_trn.hpp"

namespace {

constexpr const char* kPolarTable = "Polars_data.txt";

void refresh_polar_table() {
    update_webfile(polars_url(), "", polar_table_comment(), kPolarTable, rguard00.qupdconf, verdbg00.qdis_wrn);
}
int32_t read_glider_polar(std::string_view polfile, std::string_view glider) {
    init_fconv();
    return read_pol(polfile, glider);
}

// The landing-zone table is gathered by the landing-zone engine, which lies above the terrain: the
// application installs it (no table is gathered without it).
get_lz_fn get_lz_hook = nullptr;
polar_refresh_fn polar_refresh_hook = refresh_polar_table;
polar_read_fn polar_read_hook = read_glider_polar;

std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

bool file_exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

void call_get_lz() {
    bool qrcmp = false;
    if (verdbg00.qdbg_l_0) console_free("CALL GET_LZ");
    if (get_lz_hook) get_lz_hook(qrcmp);
    if (verdbg00.qdbg_l_0) console_free("RETURN GET_LZ");
}

// Running out of memory for a grid ends the program.
[[noreturn]] void memory_failure(const char* what) {
    log_message_f(what);
    error_message_rgd(1, cmndta001.qfr ? "Problème d'allocation mémoire" : "Memory allocation problem");
    std::exit(3);
}

void error_open(const std::string& name) { error_message_rgd(1, "open error " + slash_safe(name)); }

// A terrain file that cannot serve: its name and why.
void error_unusable(const std::string& name, const std::string& why) {
    error_message_rgd(1, (cmndta001.qfr ? "Fichier de terrain inutilisable : " : "Unusable terrain file: ") +
                             slash_safe(name) + "/" + why);
}

// Working glide ratio: from the glider's polar when the settings ask for it and the flight comes
// from the simulator (or its own IGC), else the configured ratio.
void set_working_glide_ratio() {
    loca00_t& l = loca00;
    float f = l.fcalc_igc;
    if (rguard00.qautowg && (!rguard00.qigc || rguard00.qigc_condor)) {
        polar_refresh_hook();
        int32_t istat = 0;
        if (file_exists(kPolarTable)) {
            const std::string glider(trim_trailing_blanks(ggg001.glider));
            console_free(std::string(kPolarTable) + " " + glider);
            istat = polar_read_hook(kPolarTable, glider);
            console_free(std::to_string(istat) + " " + kPolarTable + " " + glider);
        } else {
            console_free("Polars_data.txt not found");
            error_message_rgd(1, "Polars_data.txt not found");
        }
        if (istat == 1) {
            const float fp = gggpol.fmax_00 * l.fcoeff;
            console_free(num(gggpol.fmax_00) + " " + num(l.fcoeff) + " " + num(fp));
            // A polar without a usable best glide ratio leaves the configured one.
            if (fp > 0.0f && std::isfinite(fp)) f = fp;
        }
    }
    l.fcalc = f;
    l.fcalc_inv = 1.0f / f;
}

// The loaded grid of a .DEM or .asc, in file order (north row first); g(c, r) with c from the west
// and r from the south, both from 1. Each value stands at its cell's centre, (c - 0.5, r - 0.5)
// cells from the south-west corner of the box, or at the node (c - 1, r - 1) for a grid of nodes.
struct RawGrid {
    std::vector<int16_t> v;
    int32_t ncol = 0;
    int32_t nrow = 0;
    bool at_nodes = false;
    float at(int32_t c, int32_t r) const {
        return float(v[std::size_t(nrow - r) * std::size_t(ncol) + std::size_t(c - 1)]);
    }
};

// The last .DEM or .asc grid read, kept so that the next flight on the same grid does not parse it
// again (a large text grid takes seconds). The file is known by its absolute path, its size and its
// modification time. A grid whose file was modified in the two seconds before it was read is not
// kept: a file system's time stamps are coarse, and a file rewritten at the same size within one tick
// would otherwise look unchanged.
struct GridCache {
    bool valid = false;
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
    bool dem = false;
    RawGrid grid;
};
GridCache g_grid_cache;

struct FileStamp {
    bool ok = false;
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
};
FileStamp stamp_of(const std::string& name) {
    namespace fs = std::filesystem;
    FileStamp s;
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(name), ec);
    if (ec) return s;
    s.path = abs.lexically_normal().string();
    s.size = fs::file_size(abs, ec);
    if (ec) return s;
    s.mtime = fs::last_write_time(abs, ec);
    if (ec) return s;
    s.ok = true;
    return s;
}

// The cached grid when it is the one of this file (and of this header), else nullptr.
const RawGrid* cached_grid(const FileStamp& st, bool dem, int32_t ncol, int32_t nrow, bool at_nodes) {
    const GridCache& c = g_grid_cache;
    if (!c.valid || !st.ok || c.path != st.path || c.size != st.size || c.mtime != st.mtime || c.dem != dem)
        return nullptr;
    if (c.grid.ncol != ncol || c.grid.nrow != nrow || c.grid.at_nodes != at_nodes) return nullptr;
    return &c.grid;
}

// Keeps the grid just read (moved in); forgets it when its file was modified too recently.
void keep_grid(const FileStamp& st, bool dem, RawGrid&& g) {
    GridCache& c = g_grid_cache;
    c.valid = false;
    c.grid = RawGrid{};
    if (!st.ok) return;
    const auto now = std::filesystem::file_time_type::clock::now();
    if (now - st.mtime < std::chrono::seconds(2)) return;
    c.path = st.path;
    c.size = st.size;
    c.mtime = st.mtime;
    c.dem = dem;
    c.grid = std::move(g);
    c.valid = true;
}

// Fills zp(ni_00, nj_00) from a latitude/longitude grid: each 90 m window cell takes the value at its
// centre, interpolated bilinearly between the four grid values around it; in the outer half cell of
// the grid, the values of its edge. -1 where the box of the grid does not reach.
void resample(const RawGrid& g) {
    const trn001_t& t = trn001;
    const bool to_window = !rguard02.qbatch && (rguard00.qgot_srtm || !(rguard02.qgentrn || rguard02.qgenmap));
    const float s0 = elapsed_time();
    if (to_window) prg_bar(-2);
    console_free(num(t.xmin_r) + " " + num(t.ymin_r) + " " + std::to_string(t.ni_00) + " " + std::to_string(t.nj_00) +
                 " " + std::to_string(4LL * t.ni_00 * t.nj_00));
    if (!altitude.zp.allocate({1, t.ni_00}, {1, t.nj_00})) memory_failure("Allocate ZP failed");
    float* z = altitude.zp.data();
    const std::size_t ni = std::size_t(t.ni_00);
    // Positions in grid steps from the first value; the grid covers lo .. hi of them.
    const double shift = g.at_nodes ? 0.0 : 0.5;
    const double ulim = double(g.ncol - 1), vlim = double(g.nrow - 1);
    const double lo = -shift, hi_u = ulim + shift, hi_v = vlim + shift;
    int32_t last = -1;
    for (int32_t i = 1; i <= t.ni_00; ++i) {
        const float x = t.xmin_r + (float(i) - 0.5f) * t.rew;
        const int32_t p = nint(100.0f * float(i) / float(t.ni_00));
        if (p / 5 > last) {
            last = p / 5;
            if (to_window) {
                prg_bar(p);
            } else {
                std::printf("Topographie : %3d%%\r", p);
                std::fflush(stdout);
            }
        }
        for (int32_t j = 1; j <= t.nj_00; ++j) {
            const float y = t.ymin_r + (float(j) - 0.5f) * t.rns;
            float lat = 0.0f, lon = 0.0f;
            xytolatlon(x, y, lat, lon);
            const double ulon = (double(lon) - double(t.lonmin)) / double(t.dlatlon) - shift;
            const double ulat = (double(lat) - double(t.latmin)) / double(t.dlatlon) - shift;
            float zz = -1.0f;
            if (ulon >= lo && ulon <= hi_u && ulat >= lo && ulat <= hi_v) {
                const double u = std::clamp(ulon, 0.0, ulim), v = std::clamp(ulat, 0.0, vlim);
                const int32_t a = std::min(int32_t(u), std::max(g.ncol - 2, 0));
                const int32_t b = std::min(int32_t(v), std::max(g.nrow - 2, 0));
                const float fa = float(u - a), fb = float(v - b);
                const int32_t a2 = std::min(a + 2, g.ncol), b2 = std::min(b + 2, g.nrow);
                const float g11 = g.at(a + 1, b + 1), g21 = g.at(a2, b + 1);
                const float g12 = g.at(a + 1, b2), g22 = g.at(a2, b2);
                const float z_s = g11 + (g21 - g11) * fa;
                const float z_n = g12 + (g22 - g12) * fa;
                zz = z_s + (z_n - z_s) * fb;
            }
            z[std::size_t(i - 1) + std::size_t(j - 1) * ni] = zz;
        }
    }
    if (!to_window) std::printf("\n");
    const float dt = elapsed_time() - s0;
    const double ncell = double(t.ni_00) * double(t.nj_00);
    console_free("DEM->UTM " + num(dt) + " " + num(ncell > 0 ? dt / ncell : 0.0) + " " + num(ncell));
}

// Writes zp as the .trn new_trnfile (90 m cells, origin of the current frame, negative elevations as
// 0). True when written.
bool write_new_trn() {
    const trn001_t& t = trn001;
    const std::string name(trim_trailing_blanks(rguard01.new_trnfile));
    std::FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "wb");
    if (!f) {
        error_open(name);
        return false;
    }
    float xo = 0, yo = 0;
    char zla = 'N';
    int8_t zlo = 0;
    utm_get_ori(xo, yo, zla, zlo);
    unsigned char hdr[36] = {};
    const int32_t ni = t.ni_00, nj = t.nj_00;
    const float orien = 90.0f, rew = t.rew, rns = t.rns;
    std::memcpy(hdr + 0, &ni, 4);
    std::memcpy(hdr + 4, &nj, 4);
    std::memcpy(hdr + 8, &orien, 4);
    std::memcpy(hdr + 12, &rew, 4);
    std::memcpy(hdr + 16, &rns, 4);
    std::memcpy(hdr + 20, &xo, 4);
    std::memcpy(hdr + 24, &yo, 4);
    hdr[28] = static_cast<unsigned char>(zlo);
    hdr[32] = static_cast<unsigned char>(zla);
    bool ok = std::fwrite(hdr, 1, sizeof hdr, f) == sizeof hdr;
    console_free("Write " + name + " " + num(xo) + " " + num(yo) + " " + std::to_string(ni) + " " + std::to_string(nj));
    std::vector<int16_t> rec(std::size_t(std::max(nj, 0)));
    for (int32_t i = 1; ok && i <= ni; ++i) {
        for (int32_t j = 1; j <= nj; ++j)
            rec[std::size_t(j - 1)] = int16_t(std::clamp<int32_t>(nint(altitude.zp(i, j)), 0, 32767));
        ok = std::fwrite(rec.data(), 2, rec.size(), f) == rec.size();
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        error_message_rgd(1, (cmndta001.qfr ? "Erreur d'écriture : " : "Write error: ") + slash_safe(name));
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(name), ec);
    }
    return ok;
}

// Removes the downloaded grid once its .trn is written: only the file the download produced
// (trnf_00), and only once.
void delete_converted_download(const std::string& name) {
    std::error_code ec;
    const bool gone = std::filesystem::remove(std::filesystem::path(name), ec);
    console_free("DELETE " + name + " " + std::to_string(ec.value()));
    rguard02.qdelasc = false;
    if (!gone)
        error_message_rgd(1, slash_safe(name) + (cmndta001.qfr ? "/Suppression impossible" : "/Error deleting"));
}

}  // namespace

get_lz_fn set_get_lz_hook(get_lz_fn f) {
    get_lz_fn prev = get_lz_hook;
    get_lz_hook = f;
    return prev;
}

polar_refresh_fn set_polar_refresh_hook(polar_refresh_fn f) {
    polar_refresh_fn prev = polar_refresh_hook;
    polar_refresh_hook = f ? f : refresh_polar_table;
    return prev;
}

polar_read_fn set_polar_read_hook(polar_read_fn f) {
    polar_read_fn prev = polar_read_hook;
    polar_read_hook = f ? f : read_glider_polar;
    return prev;
}

std::string_view polar_table_comment() { return cmndta001.qfr ? "Données des planeurs" : "Glider data"; }

int32_t geogra() {
    trn001_t& t = trn001;
    const float t0 = elapsed_time();
    altitude.zp.deallocate();
    altitude.zp_mx5.deallocate();
    const std::string trnfile(trim_trailing_blanks(trn00c.trnfile));
    const bool flight_load = !rguard00.qcheck_cup && (rguard00.qgot_srtm || !(rguard02.qgentrn || rguard02.qgenmap));
    if (verdbg00.qdbg_l_0 && flight_load) {
        console_free("Terrain " + trnfile);
        const auto& pp = rangeguard_mod.ppsec;
        const bool rows = pp.allocated() && pp.lbound(1) <= 0 && pp.ubound(1) >= 3;
        const int32_t n = rows ? std::min(loca02.ntot, pp.ubound(2)) : 0;
        for (int32_t k : {1, 2, n - 1, n}) {
            if (k < 1 || k > n) continue;
            console_free(std::to_string(k) + " " + num(pp(0, k)) + " " + num(pp(1, k)) + " " + num(pp(2, k)) + " " +
                         num(pp(3, k)));
        }
    }

    set_working_glide_ratio();

    float rxm = 0.0f, rym = 0.0f;
    const int32_t utm_ok = utm_init(trnfile, rxm, rym);
    console_free(num(rxm) + " " + num(rym));
    rguard00.qasc = false;

    // Header.
    enum class Kind { trn, dem, asc } kind;
    trn_header_t th;
    dem_header_t dh;
    asc_header_t ah;
    std::string why;
    int32_t st = 0;
    if (has_trn_ext(trnfile)) {
        kind = Kind::trn;
        st = read_trn_header(trnfile, th, &why);
    } else if (has_dem_ext(trnfile)) {
        kind = Kind::dem;
        st = read_dem_header(trnfile, dh, &why);
    } else if (has_asc_ext(trnfile)) {
        kind = Kind::asc;
        st = read_asc_header(trnfile, ah, false, &why);
        rguard00.qasc = true;
    } else {
        error_unusable(trnfile, cmndta001.qfr ? "type de fichier inconnu" : "unknown file type");
        return 0;
    }
    if (st == trn_bad_header || st == asc_missing_keys || st == trn_read_end) {
        if (st == asc_missing_keys) why = "ncols, nrows, xllcorner, yllcorner, cellsize";
        if (st == trn_read_end) why = cmndta001.qfr ? "en-tête incomplet" : "header incomplete";
        error_unusable(trnfile, why);
        return 0;
    }
    if (st != 0) {
        error_open(trnfile);
        return 0;
    }
    if (utm_ok != 1) {
        error_unusable(trnfile, cmndta001.qfr ? "projection impossible" : "no projection for its box");
        return 0;
    }
    if (kind == Kind::trn) {
        t.ni_trn = t.ni_scn = th.lng;
        t.nj_trn = t.nj_scn = th.larg;
        t.rew = std::fabs(th.rew);
        t.rns = std::fabs(th.rns);
        console_free("read trn " + num(th.orig_e) + " " + num(th.orig_n) + " " + num(th.orien) + " " +
                     std::to_string(th.lng) + " " + std::to_string(th.larg) + " " + std::to_string(th.zone) + " " +
                     th.zlat);
    } else {
        double lonmin, latmin, dl;
        int32_t ncol, nrow;
        if (kind == Kind::dem) {
            lonmin = dh.lonmin;
            latmin = dh.latmin;
            dl = dh.dlatlon;
            ncol = dh.lng;
            nrow = dh.larg;
            t.lonmax = float(dh.lonmax);
            t.latmax = float(dh.latmax);
        } else {
            lonmin = ah.lonmin;
            latmin = ah.latmin;
            dl = ah.dlatlon;
            ncol = ah.lng;
            nrow = ah.larg;
            t.lonmax = float(lonmin + dl * ncol);
            t.latmax = float(latmin + dl * nrow);
        }
        t.lonmin = float(lonmin);
        t.latmin = float(latmin);
        t.dlatlon = float(dl);
        t.rew = t.rns = 90.0f;
        t.ni_trn = ncol;
        t.nj_trn = nrow;
        t.ni_scn = nint(rxm / 90.0f);
        t.nj_scn = nint(rym / 90.0f);
        console_free((kind == Kind::dem ? "DEM " : "ASC ") + num(rxm) + " " + std::to_string(t.ni_scn) + " " +
                     num(rym) + " " + std::to_string(t.nj_scn));
        if (int64_t(t.ni_scn) * int64_t(t.nj_scn) > max_resampled_cells) {
            error_unusable(trnfile, std::to_string(t.ni_scn) + " x " + std::to_string(t.nj_scn) + " cells of 90 m");
            return 0;
        }
    }
    t.dxy = std::min(t.rew, t.rns);
    t.x_scn_mx = rxm;
    t.y_scn_mx = rym;

    // Window.
    if (rguard00.qcheck_cup) {
        t.xmin_r = t.ymin_r = 0.0f;
        t.xmax_r = t.x_scn_mx;
        t.ymax_r = t.y_scn_mx;
        trn002.qrect.fill(true);
        const float w = t.x_scn_mx, h = t.y_scn_mx;
        const float ddm = std::max(w, h) / 30.0f;
        trn002.nx_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(w / ddm), 2, 30) : 2;
        trn002.ny_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(h / ddm), 2, 30) : 2;
        trn002.dx_rect = w / float(trn002.nx_rect);
        trn002.dy_rect = h / float(trn002.ny_rect);
        // The whole terrain, in its own cells (90 m cells for a resampled grid).
        t.i_00 = t.j_00 = 1;
        t.ni_00 = t.ni_scn;
        t.nj_00 = t.nj_scn;
    } else {
        console_free("CALL map_overlap");
        const int32_t r = map_overlap();
        if (r <= 0) return r;
    }
    console_free("ni_trn,nj_trn " + std::to_string(t.ni_trn) + " " + std::to_string(t.nj_trn));
    console_free("ni_00,nj_00 " + std::to_string(t.ni_00) + " " + std::to_string(t.nj_00));
    console_free("QDEM,QASC " + std::string(rguard00.qdem ? "T" : "F") + " " + (rguard00.qasc ? "T" : "F"));

    if (kind == Kind::trn) {
        console_free("ni_scn,ni_00,i_00,nj_scn,nj_00,j_00 " + std::to_string(t.ni_scn) + " " + std::to_string(t.ni_00) +
                     " " + std::to_string(t.i_00) + " " + std::to_string(t.nj_scn) + " " + std::to_string(t.nj_00) +
                     " " + std::to_string(t.j_00));
        if (!altitude.zp.allocate({1, t.ni_00}, {1, t.nj_00})) memory_failure("Allocate ZP failed");
        st = read_trn_window(trnfile, th, t.i_00, t.j_00, t.ni_00, t.nj_00, altitude.zp, &why);
        if (st == trn_no_memory) memory_failure("Allocate Jalt failed");
        if (st != 0) {
            altitude.zp.deallocate();
            error_unusable(trnfile, (cmndta001.qfr ? "lecture interrompue, " : "read stopped at ") + why);
            return 0;
        }
        call_get_lz();
        if (rguard00.qcheck_cup) return 1;
    } else {
        const bool dem = kind == Kind::dem;
        const bool at_nodes = dem && dh.at_nodes;
        const FileStamp stamp = stamp_of(trnfile);
        if (const RawGrid* kept = cached_grid(stamp, dem, t.ni_trn, t.nj_trn, at_nodes)) {
            console_free("Grid kept in memory: " + trnfile);
            resample(*kept);
        } else {
            g_grid_cache = GridCache{};  // the memory of the old grid goes back before the new one is read
            RawGrid g;
            g.ncol = t.ni_trn;
            g.nrow = t.nj_trn;
            g.at_nodes = at_nodes;
            st = dem ? read_dem_grid(trnfile, dh, g.v, &why) : read_asc_grid(trnfile, ah, g.v, &why);
            if (st == trn_no_memory) memory_failure("Allocate JALT_2 failed");
            if (st != 0) {
                std::string what;
                if (st == trn_bad_value)
                    what = (cmndta001.qfr ? "valeur qui n'est pas un entier de -32768 à 32767, " :
                                            "value not a whole number from -32768 to 32767, ") + why;
                else
                    what = (cmndta001.qfr ? "fichier trop court, " : "file too short, ") + why;
                error_unusable(trnfile, what);
                return 0;
            }
            resample(g);
            keep_grid(stamp, dem, std::move(g));
        }
    }

    bool trn_written = false;
    if (rguard02.qgentrn && kind != Kind::trn) {
        trn_written = write_new_trn();
        if (trn_written) {
            get_trn_list();
            // The catalogue set the projection up for each terrain it examined: back to this one.
            float x = 0, y = 0;
            utm_init(trnfile, x, y);
        }
    }
    if (kind != Kind::trn && (rguard00.qgot_srtm || !(rguard02.qgentrn || rguard02.qgenmap))) call_get_lz();

    std::string hms;
    to_hms(elapsed_time() - t0, hms, 12);
    console_free("GEOGRA " + hms);

    if (kind == Kind::asc && rguard02.qdelasc && trn_written && rguard00.qgot_srtm &&
        trnfile == trim_trailing_blanks(rguard01.trnf_00))
        delete_converted_download(trnfile);
    return 1;
}
