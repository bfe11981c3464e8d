// rgprobe subcommands of the terrain side: headers and boxes of terrain files, the projection, a
// terrain load around a latitude/longitude box, the catalogue of a folder tree, and BMP headers.
// Results are printed as "label value", one per line (diagnostic traces begin with a blank).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "terrain/geogra.hpp"
#include "terrain/read_dir.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/rw_bmp.hpp"
#include "terrain/topogr.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

void out(const char* label, double v) { std::printf("%s %.6f\n", label, v); }
void out(const char* label, int64_t v) { std::printf("%s %lld\n", label, static_cast<long long>(v)); }
void out(const char* label, const std::string& v) { std::printf("%s %s\n", label, v.c_str()); }

bool num(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

int trn_header(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("trn-header FILE");
    const std::string& f = a[0];
    std::string why;
    int32_t st = 0;
    if (has_trn_ext(f)) {
        trn_header_t h;
        st = read_trn_header(f, h, &why);
        out("kind", std::string("trn"));
        if (st == 0) {
            out("columns", int64_t(h.lng));
            out("rows", int64_t(h.larg));
            out("orientation", double(h.orien));
            out("cell_x", double(h.rew));
            out("cell_y", double(h.rns));
            out("origin_e", double(h.orig_e));
            out("origin_n", double(h.orig_n));
            out("zone", int64_t(h.zone));
            out("hemisphere", std::string(1, h.zlat));
        }
    } else if (has_dem_ext(f)) {
        dem_header_t h;
        st = read_dem_header(f, h, &why);
        out("kind", std::string("dem"));
        if (st == 0) {
            out("columns", int64_t(h.lng));
            out("rows", int64_t(h.larg));
            out("lonmin", h.lonmin);
            out("lonmax", h.lonmax);
            out("latmin", h.latmin);
            out("latmax", h.latmax);
            out("cell_deg", h.dlatlon);
        }
    } else if (has_asc_ext(f)) {
        asc_header_t h;
        st = read_asc_header(f, h, false, &why);
        out("kind", std::string("asc"));
        if (st == 0) {
            out("columns", int64_t(h.lng));
            out("rows", int64_t(h.larg));
            out("lonmin", h.lonmin);
            out("latmin", h.latmin);
            out("cell_deg", h.dlatlon);
            out("header_lines", int64_t(h.nlines));
        }
    } else {
        out("kind", std::string("none"));
        st = 1;
    }
    if (st == 0) {
        int32_t zone = 0;
        char zlat = ' ';
        if (!has_trn_ext(f)) {
            double la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
            int32_t c = 0, r = 0;
            if ((has_dem_ext(f) ? read_dem_hdr(f, la1, la2, lo1, lo2, c, r, zone, zlat)
                                : read_ascdem_hdr(f, la1, la2, lo1, lo2, c, r, zone, zlat)) == 0) {
                out("zone", int64_t(zone));
                out("hemisphere", std::string(1, zlat));
            }
        }
    }
    out("status", int64_t(st));
    if (!why.empty()) out("reason", why);
    return st == 0 ? 0 : 1;
}

int trn_box(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("trn-box FILE");
    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    const int32_t st = get_latlon_lim(a[0], la1, la2, lo1, lo2);
    out("status", int64_t(st));
    if (st != 0) return 1;
    out("latmin", double(la1));
    out("latmax", double(la2));
    out("lonmin", double(lo1));
    out("lonmax", double(lo2));
    return 0;
}

bool frame(const std::string& terrain) {
    float rxm = 0, rym = 0;
    if (utm_init(terrain, rxm, rym) != 1) {
        out("frame", int64_t(0));
        return false;
    }
    return true;
}

int probe_latlontoxy(const ProbeArgs& a) {
    double lat = 0, lon = 0;
    if (a.size() != 3 || !num(a[1], lat) || !num(a[2], lon)) return probe_usage("latlontoxy TERRAIN LAT LON");
    if (!frame(a[0])) return 1;
    float x = 0, y = 0;
    latlontoxy(projection_in_force(), float(lat), float(lon), x, y);
    out("x", double(x));
    out("y", double(y));
    return 0;
}

int probe_xytolatlon(const ProbeArgs& a) {
    double x = 0, y = 0;
    if (a.size() != 3 || !num(a[1], x) || !num(a[2], y)) return probe_usage("xytolatlon TERRAIN X Y");
    if (!frame(a[0])) return 1;
    float la = 0, lo = 0;
    xytolatlon(projection_in_force(), float(x), float(y), la, lo);
    out("lat", double(la));
    out("lon", double(lo));
    return 0;
}

// Loads the terrain around a box flown at ALT metres with glide ratio LD (on N threads), then prints
// the most threads a pass of its grid load used (0: no pass), the window and the height at the box's
// corners and centre: interpolated (z_ground_p) and of the cell (z_ground).
int terrain_load(const ProbeArgs& args) {
    const char* usage = "terrain-load TERRAIN LATMIN LATMAX LONMIN LONMAX [LD [ALT]] [--threads N]";
    ProbeArgs a = args;
    double threads = 1;
    if (a.size() >= 2 && a[a.size() - 2] == "--threads") {
        if (!num(a.back(), threads) || threads < 1) return probe_usage(usage);
        a.resize(a.size() - 2);
    }
    double la1 = 0, la2 = 0, lo1 = 0, lo2 = 0, ld = 20, alt = 0;
    if (a.size() < 5 || a.size() > 7 || !num(a[1], la1) || !num(a[2], la2) || !num(a[3], lo1) || !num(a[4], lo2) ||
        (a.size() > 5 && !num(a[5], ld)) || (a.size() > 6 && !num(a[6], alt)))
        return probe_usage(usage);
    reset_shared_state();
    verdbg00.qdis_wrn = true;
    rguard02.qbatch = true;
    rguard00.num_threads = int32_t(threads);
    loca00.fcalc_igc = float(ld);
    set_text(trn00c.trnfile, a[0], 256);
    if (!frame(a[0])) return 1;
    const double pts[5][2] = {{la1, lo1}, {la1, lo2}, {la2, lo2}, {la2, lo1}, {(la1 + la2) / 2, (lo1 + lo2) / 2}};
    probe_flight().ppsec.allocate({0, 4}, {1, 5});
    for (int k = 0; k < 5; ++k) {
        float x = 0, y = 0;
        latlontoxy(projection_in_force(), float(pts[k][0]), float(pts[k][1]), x, y);
        probe_flight().ppsec(1, k + 1) = x;
        probe_flight().ppsec(2, k + 1) = y;
        probe_flight().ppsec(3, k + 1) = float(alt);
    }
    probe_flight().ntot = 5;
    const TerrainLoad load = geogra_flight(probe_flight());
    const int32_t r = load.result;
    out("geogra", int64_t(r));
    if (r != 1) return 1;
    out("threads_used", int64_t(load.pass_threads.of(PassFamily::grid_load).threads));
    const trn001_t& t = trn001;
    out("i_00", int64_t(t.i_00));
    out("j_00", int64_t(t.j_00));
    out("ni_00", int64_t(t.ni_00));
    out("nj_00", int64_t(t.nj_00));
    out("xmin_r", double(t.xmin_r));
    out("xmax_r", double(t.xmax_r));
    out("ymin_r", double(t.ymin_r));
    out("ymax_r", double(t.ymax_r));
    for (const auto& p : pts) {
        float x = 0, y = 0;
        latlontoxy(projection_in_force(), float(p[0]), float(p[1]), x, y);
        int32_t ii = 0, jj = 0;
        const float zc = rechxy(grid_in_force(), x, y, ii, jj) ? z_ground(x, y, ii, jj, grid_in_force()) : -999.0f;
        char line[160];
        std::snprintf(line, sizeof line, "%.6f %.6f %.2f %.2f %d %d %.3f %.3f", p[0], p[1], x, y, ii, jj,
                      z_ground_p(x, y, grid_in_force()), zc);
        out("height", std::string(line));
    }
    return 0;
}

// The catalogue of a program folder, with optional simulator install folders and LK8000 folder
// ("-" for none).
int terrain_catalogue(const ProbeArgs& a) {
    if (a.empty() || a.size() > 4) return probe_usage("terrain-catalogue APPDIR [CONDOR2DIR [CONDOR3DIR [LK8000DIR]]]");
    reset_shared_state();
    cmndta000.app_path = a[0] + "/";
    if (a.size() > 1 && a[1] != "-") {
        inst00.instpath2 = a[1];
        inst00.qc2 = true;
    }
    if (a.size() > 2 && a[2] != "-") {
        inst00.instpath3 = a[2];
        inst00.qc3 = true;
    }
    if (a.size() > 3 && a[3] != "-") rguard01.lk8000_map_path = a[3];
    get_trn_list();
    out("nb_trn", int64_t(rguard00.nb_trn));
    for (int32_t k = 1; k <= rguard00.nb_trn; ++k) {
        char line[128];
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f", rangeguard_mod.trn_coord(1, k),
                      rangeguard_mod.trn_coord(2, k), rangeguard_mod.trn_coord(3, k), rangeguard_mod.trn_coord(4, k));
        out("terrain", rangeguard_mod.trn_list(k));
        out("box", std::string(line));
    }
    return 0;
}

int bmp_header(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("bmp-header FILE");
    int32_t nw = 0, nh = 0, nbp = 0;
    const int32_t st = read_bmp_hdr1(a[0], nw, nh, nbp);
    out("status", int64_t(st));
    out("width", int64_t(nw));
    out("height", int64_t(nh));
    out("bits", int64_t(nbp));
    return st == bmp_ok ? 0 : 1;
}

}  // namespace

RG_PROBE("trn-header", "trn-header FILE", trn_header);
RG_PROBE("trn-box", "trn-box FILE", trn_box);
RG_PROBE("latlontoxy", "latlontoxy TERRAIN LAT LON", probe_latlontoxy);
RG_PROBE("xytolatlon", "xytolatlon TERRAIN X Y", probe_xytolatlon);
RG_PROBE("terrain-load", "terrain-load TERRAIN LATMIN LATMAX LONMIN LONMAX [LD [ALT]] [--threads N]", terrain_load);
RG_PROBE("terrain-catalogue", "terrain-catalogue APPDIR [CONDOR2DIR [CONDOR3DIR [LK8000DIR]]]", terrain_catalogue);
RG_PROBE("bmp-header", "bmp-header FILE", bmp_header);
