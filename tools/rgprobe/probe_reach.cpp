// rgprobe subcommands of the glide engine: one straight glide over a loaded terrain, and the
// landing-zone table of CUP files over a terrain.
// Results are printed as "label value", one per line (diagnostic traces go to standard error).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.hpp"
#include "foundation/utm.hpp"
#include "reach/get_lz.hpp"
#include "reach/topogr.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "terrain/geogra.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/topogr.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

void out(const char* label, double v) { std::printf("%s %.3f\n", label, v); }
void out(const char* label, int64_t v) { std::printf("%s %lld\n", label, static_cast<long long>(v)); }

bool num(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

// Start-up values, the terrain's frame, and its window loaded around the given fixes (latitude,
// longitude, altitude) with glide ratio ld. false with a message on standard error when it fails.
bool load_around(const std::string& terrain, const double (*fix)[3], int nfix, double ld) {
    set_startup_values();
    verdbg00.qdis_wrn = true;
    rguard02.qbatch = true;
    loca00.fcalc_igc = float(ld);
    rguard00.qautowg = false;
    set_text(trn00c.trnfile, terrain, 256);
    float rxm = 0, rym = 0;
    int32_t frame = 0;
    quietly([&] { frame = utm_init(terrain, rxm, rym); });
    if (frame != 1) {
        std::fprintf(stderr, "rgprobe: %s: not a terrain file\n", terrain.c_str());
        return false;
    }
    rangeguard_mod.ppsec.allocate({0, 4}, {1, nfix});
    for (int k = 0; k < nfix; ++k) {
        float x = 0, y = 0;
        latlontoxy(float(fix[k][0]), float(fix[k][1]), x, y);
        rangeguard_mod.ppsec(0, k + 1) = float(k);
        rangeguard_mod.ppsec(1, k + 1) = x;
        rangeguard_mod.ppsec(2, k + 1) = y;
        rangeguard_mod.ppsec(3, k + 1) = float(fix[k][2]);
    }
    loca02.ntot = nfix;
    int32_t r = 0;
    quietly([&] { r = geogra(); });
    if (r != 1) {
        std::fprintf(stderr, "rgprobe: the terrain could not be loaded around the points (%d)\n", r);
        return false;
    }
    return true;
}

// Straight glide between two points, with the missing height when it does not arrive.
int probe_glide(const ProbeArgs& a) {
    const char* usage = "glide TERRAIN LAT1 LON1 ALT1 LAT2 LON2 [LD] [WIND_DIR WIND_KMH]";
    double la1 = 0, lo1 = 0, z1 = 0, la2 = 0, lo2 = 0, ld = 40, wdir = 0, wkmh = 0;
    if ((a.size() != 6 && a.size() != 7 && a.size() != 9) || !num(a[1], la1) || !num(a[2], lo1) ||
        !num(a[3], z1) || !num(a[4], la2) || !num(a[5], lo2) || (a.size() >= 7 && !num(a[6], ld)) ||
        (a.size() == 9 && (!num(a[7], wdir) || !num(a[8], wkmh))) || !(ld > 1.0))
        return probe_usage(usage);
    const double fixes[2][3] = {{la1, lo1, z1}, {la2, lo2, z1}};
    if (!load_around(a[0], fixes, 2, ld)) return 1;
    const double v = wkmh / 3.6, d = wdir * M_PI / 180.0;
    loca00.wnd_x = float(-v * std::sin(d));
    loca00.wnd_y = float(v * std::cos(d));
    rguard00.qwind = wkmh > 0.0;
    float x0 = 0, y0 = 0, xt = 0, yt = 0;
    latlontoxy(float(la1), float(lo1), x0, y0);
    latlontoxy(float(la2), float(lo2), xt, yt);
    float x = x0, y = y0, z = float(z1), zg = 0, dhg = 0;
    const bool ok = ligne_droite(true, x, y, z, xt, yt, altitude.zp, zg, dhg);
    float lat = 0, lon = 0;
    xytolatlon(x, y, lat, lon);
    out("glide_ratio", double(loca00.fcalc));
    out("distance", double(std::hypot(xt - x0, yt - y0)));
    out("reached", int64_t(ok ? 1 : 0));
    out("end_lat", double(lat));
    out("end_lon", double(lon));
    out("end_x", double(x));
    out("end_y", double(y));
    out("end_alt", double(z));
    out("ground", double(zg));
    out("clearance", double(dhg));
    if (ok) {
        out("arrival_height", double(dhg));
        out("missing_height", 0.0);
    } else {
        out("missing_height", double(get_miss_hei(x0, y0, float(z1), xt, yt, 9999.0f)));
    }
    return 0;
}

// The landing-zone table of CUP files over the window of most of the terrain (flown at 3000 m).
int probe_lz(const ProbeArgs& a) {
    if (a.size() < 2 || a.size() > 1 + std::size_t(maxcup)) return probe_usage("lz TERRAIN CUP...");
    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    int32_t st = 0;
    quietly([&] { st = get_latlon_lim(a[0], la1, la2, lo1, lo2); });
    if (st != 0) {
        std::fprintf(stderr, "rgprobe: %s: no terrain box\n", a[0].c_str());
        return 1;
    }
    // A box a tenth inside the terrain's: its corners stay on the terrain once projected.
    const double dla = 0.1 * (la2 - la1), dlo = 0.1 * (lo2 - lo1);
    la1 += float(dla);
    la2 -= float(dla);
    lo1 += float(dlo);
    lo2 -= float(dlo);
    const double fixes[4][3] = {{la1, lo1, 3000}, {la1, lo2, 3000}, {la2, lo2, 3000}, {la2, lo1, 3000}};
    if (!load_around(a[0], fixes, 4, 40.0)) return 1;
    loca00.nbcup = int32_t(a.size() - 1);
    for (std::size_t k = 1; k < a.size(); ++k) rguard01.cupfile(int(k)) = a[k];
    quietly([] { get_lz(false); });
    out("nb_lnd", int64_t(lz0000.nb_lnd));
    out("qseldif", int64_t(rguard00.qseldif ? 1 : 0));
    for (int i = 1; i <= lz0000.nb_lnd; ++i) {
        const airport& r = lz0000.apt(i);
        float lat = 0, lon = 0;
        xytolatlon(r.x, r.y, lat, lon);
        std::printf("lz %d|%s|%.5f|%.5f|%.1f|%.1f|%.0f|%d|%d|%d\n", i, r.nam.c_str(), lat, lon, r.x, r.y, r.z, r.stl,
                    r.dif, r.sel ? 1 : 0);
    }
    return 0;
}

RG_PROBE("glide", "glide TERRAIN LAT1 LON1 ALT1 LAT2 LON2 [LD] [WIND_DIR WIND_KMH]", probe_glide);
RG_PROBE("lz", "lz TERRAIN CUP...", probe_lz);

}  // namespace
