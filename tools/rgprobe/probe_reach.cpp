// rgprobe subcommands of the glide engine: one straight glide over a loaded terrain, the
// landing-zone table of CUP files over a terrain, and the reach area from one fix of a flight.
// Results are printed as "label value", one per line (diagnostic traces go to standard error).
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "app/startup.hpp"
#include "foundation/utm.hpp"
#include "reach/get_lz.hpp"
#include "reach/reach_driver.hpp"
#include "records/read_igc.hpp"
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
    probe_flight().ppsec.allocate({0, 4}, {1, nfix});
    for (int k = 0; k < nfix; ++k) {
        float x = 0, y = 0;
        latlontoxy(projection_in_force(), float(fix[k][0]), float(fix[k][1]), x, y);
        probe_flight().ppsec(0, k + 1) = float(k);
        probe_flight().ppsec(1, k + 1) = x;
        probe_flight().ppsec(2, k + 1) = y;
        probe_flight().ppsec(3, k + 1) = float(fix[k][2]);
    }
    probe_flight().ntot = nfix;
    int32_t r = 0;
    quietly([&] { r = geogra_flight(probe_flight()).result; });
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
    const double v = wkmh / 3.6, d = wdir * std::numbers::pi / 180.0;
    loca00.wnd_x = float(-v * std::sin(d));
    loca00.wnd_y = float(v * std::cos(d));
    rguard00.qwind = wkmh > 0.0;
    float x0 = 0, y0 = 0, xt = 0, yt = 0;
    latlontoxy(projection_in_force(), float(la1), float(lo1), x0, y0);
    latlontoxy(projection_in_force(), float(la2), float(lo2), xt, yt);
    float x = x0, y = y0, z = float(z1), zg = 0, dhg = 0;
    const GlideParams glide = glide_params_in_force();
    const bool ok = ligne_droite(glide, true, x, y, z, xt, yt, grid_in_force(), zg, dhg);
    float lat = 0, lon = 0;
    xytolatlon(projection_in_force(), x, y, lat, lon);
    out("glide_ratio", double(glide.fcalc));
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
        out("missing_height", double(get_miss_hei(glide, x0, y0, float(z1), xt, yt, 9999.0f, grid_in_force())));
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
    Fields lz;
    quietly([&lz] { lz = *get_lz(landscape_in_force(), fields_of(lz0000), false, glide_params_in_force()).table; });
    out("nb_lnd", int64_t(lz.nb_lnd()));
    out("qseldif", int64_t(lz.qseldif() ? 1 : 0));
    for (int i = 1; i <= lz.nb_lnd(); ++i) {
        const airport& r = lz.apt(i);
        float lat = 0, lon = 0;
        xytolatlon(projection_in_force(), r.x, r.y, lat, lon);
        std::printf("lz %d|%s|%.5f|%.5f|%.1f|%.1f|%.0f|%d|%d|%d\n", i, r.nam.c_str(), lat, lon, r.x, r.y, r.z, r.stl,
                    r.dif, r.sel ? 1 : 0);
    }
    return 0;
}

RG_PROBE("glide", "glide TERRAIN LAT1 LON1 ALT1 LAT2 LON2 [LD] [WIND_DIR WIND_KMH]", probe_glide);
RG_PROBE("lz", "lz TERRAIN CUP...", probe_lz);

}  // namespace

// ------------------------------------------------------------------------------------------------
// The reach area from one fix of a flight over a terrain, with the figures of every pass and, on
// request, a PNG of the reached cells coloured by arrival height over the grey terrain.
namespace {

// Reads an IGC flight into the flight array, projected into the terrain's frame.
bool load_flight(const std::string& terrain, const std::string& flight) {
    IgcReadResult read;
    quietly([&] { read = read_igc(flight, false, 100000); });
    const FArray<float, 2>& raw = read.fixes;
    const int32_t nrec = read.nrec;
    if (nrec < 2) {
        std::fprintf(stderr, "rgprobe: %s: no fixes\n", flight.c_str());
        return false;
    }
    std::vector<std::array<double, 3>> fixes;
    for (int32_t k = 1; k <= nrec; ++k) fixes.push_back({raw(1, k), raw(2, k), raw(3, k)});
    if (!load_around(terrain, reinterpret_cast<const double(*)[3]>(fixes.data()), nrec, 40.0)) return false;
    for (int32_t k = 1; k <= nrec; ++k) probe_flight().ppsec(0, k) = raw(0, k);
    return true;
}

void height_colour(float h, uint8_t* px) {
    // 0 m red, 500 m yellow, 1000 m green, 2000 m and more blue.
    const float t = std::clamp(h / 2000.0f, 0.0f, 1.0f);
    const float r = t < 0.25f ? 1.0f : t < 0.5f ? 1.0f - (t - 0.25f) * 4.0f : 0.0f;
    const float g = t < 0.25f ? t * 4.0f : t < 0.75f ? 1.0f : 1.0f - (t - 0.75f) * 4.0f;
    const float b = t < 0.5f ? 0.0f : std::min(1.0f, (t - 0.5f) * 4.0f);
    px[0] = uint8_t(40 + 215 * r);
    px[1] = uint8_t(40 + 215 * g);
    px[2] = uint8_t(40 + 215 * b);
}

bool write_reach_png(const std::string& out, const ReachGrid& grid, int32_t g, int32_t ic, int32_t jc) {
    const int32_t n1 = grid.n1, n2 = grid.n2;
    std::vector<uint8_t> img(std::size_t(n1) * n2 * 3);
    float zlo = 1e9f, zhi = -1e9f;
    for (int32_t j = 1; j <= trn001.nj_00; ++j)
        for (int32_t i = 1; i <= trn001.ni_00; ++i) zlo = std::min(zlo, altitude.zp(i, j)), zhi = std::max(zhi, altitude.zp(i, j));
    for (int32_t jj = 1; jj <= n2; ++jj) {
        for (int32_t ii = 1; ii <= n1; ++ii) {
            // North up, east right: window columns grow westward.
            uint8_t* px = &img[(std::size_t(n2 - jj) * n1 + std::size_t(n1 - ii)) * 3];
            const int32_t ti = ii + rch001.irch_1 - 1, tj = jj + rch001.jrch_1 - 1;
            if (ti < 1 || ti > trn001.ni_00 || tj < 1 || tj > trn001.nj_00) {
                px[0] = px[1] = px[2] = 0;
                continue;
            }
            const uint8_t grey = uint8_t(60 + 150 * (altitude.zp(ti, tj) - zlo) / std::max(1.0f, zhi - zlo));
            px[0] = px[1] = px[2] = grey;
            const int32_t li = (ii - 1) / g * g + 1, lj = (jj - 1) / g * g + 1;
            if (grid.n_rch(li, lj) > 0 && grid.ppp_rch(3, li, lj) > 0.0f) height_colour(grid.ppp_rch(3, li, lj), px);
        }
    }
    for (int32_t d = -6; d <= 6; ++d) {
        for (int32_t e : {0, 1}) {
            const int32_t a = ic + d, b = jc + e, c = ic + e, f = jc + d;
            if (a >= 1 && a <= n1 && b >= 1 && b <= n2) {
                uint8_t* px = &img[(std::size_t(n2 - b) * n1 + std::size_t(n1 - a)) * 3];
                px[0] = 255, px[1] = 0, px[2] = 255;
            }
            if (c >= 1 && c <= n1 && f >= 1 && f <= n2) {
                uint8_t* px = &img[(std::size_t(n2 - f) * n1 + std::size_t(n1 - c)) * 3];
                px[0] = 255, px[1] = 0, px[2] = 255;
            }
        }
    }
    return stbi_write_png(out.c_str(), n1, n2, 3, img.data(), n1 * 3) != 0;
}

int probe_reach(const ProbeArgs& a) {
    const char* usage = "reach TERRAIN FLIGHT FIX_NUMBER [--threads N] [--png OUT.png]";
    if (a.size() < 3) return probe_usage(usage);
    double fixd = 0;
    int threads = 1;
    std::string png;
    if (!num(a[2], fixd)) return probe_usage(usage);
    for (std::size_t k = 3; k < a.size(); ++k) {
        double v = 0;
        if (a[k] == "--threads" && k + 1 < a.size() && num(a[k + 1], v) && v >= 1) {
            threads = int(v);
            ++k;
        } else if (a[k] == "--png" && k + 1 < a.size()) {
            png = a[++k];
        } else {
            return probe_usage(usage);
        }
    }
    if (!load_flight(a[0], a[1])) return 1;
    const int32_t nfix = int32_t(fixd);
    if (nfix < 1 || nfix > probe_flight().ntot) {
        std::fprintf(stderr, "rgprobe: fix %d outside 1..%d\n", nfix, probe_flight().ntot);
        return 1;
    }
    rguard00.num_threads = threads;
    const FArray<float, 2>& p = probe_flight().ppsec;
    const float x0 = frame_flip_x(p(1, nfix)), y0 = p(2, nfix), z0 = p(3, nfix), t0 = p(0, nfix);
    ReachGrid grid;
    ReachRun run;
    bool ok = false;
    quietly([&] { ok = compute_reach(grid, glide_params_in_force(), probe_flight(), x0, y0, z0, t0, nfix, run); });
    out("fix", int64_t(nfix));
    out("origin_alt", double(z0));
    out("origin_ground", double(z_ground_p(p(1, nfix), p(2, nfix), grid_in_force())));
    out("threads", int64_t(run.threads));
    out("ok", int64_t(ok ? 1 : 0));
    for (const ReachPass& s : run.passes)
        std::printf("pass %s step %d cells %d seconds %.4f queries %lld\n", s.kind.c_str(), s.ngri, s.nex, s.seconds,
                    static_cast<long long>(s.queries));
    out("heights_seconds", run.heights_seconds);
    out("total_seconds", run.total_seconds);
    out("reach_km", double(run.pmima(5)) / 1000.0);
    int64_t reached = 0;
    const int32_t g = std::max(1, rguard00.min_gri);
    for (int32_t j = 1; j <= grid.n2; j += g)
        for (int32_t i = 1; i <= grid.n1; i += g) reached += grid.n_rch(i, j) > 0 ? 1 : 0;
    out("reached_cells", reached);
    // One checksum of the three arrays (cells, states, links), to compare runs.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    };
    mix(grid.ppp_rch.data(), grid.ppp_rch.size() * sizeof(float));
    mix(grid.n_rch.data(), grid.n_rch.size() * sizeof(int32_t));
    mix(reachable_mod.l_connect.data(), reachable_mod.l_connect.size() * sizeof(int32_t));
    std::printf("checksum %016llx\n", static_cast<unsigned long long>(h));
    if (ok && !png.empty()) {
        const int32_t ic = (grid.n1 - 1) / 2 + 1, jc = (grid.n2 - 1) / 2 + 1;
        const bool w = write_reach_png(png, grid, g, ic + int32_t(0), jc);
        out("png", int64_t(w ? 1 : 0));
        if (!w) return 1;
    }
    return ok ? 0 : 1;
}

RG_PROBE("reach", "reach TERRAIN FLIGHT FIX_NUMBER [--threads N] [--png OUT.png]", probe_reach);

}  // namespace
