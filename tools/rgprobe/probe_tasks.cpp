// Landing places, glider polars and task outlines: the CUP and airport readers, the polar table, the
// sector outlines of a plan. The readers' console traces go to standard error, the results to
// standard output: first the count and the status, then one line per entry, fields joined by "|".
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>


#include "foundation/map_hooks.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/system.hpp"
#include "shared/shared_state.hpp"
#include "tasks/polars.hpp"
#include "tasks/read_apt.hpp"
#include "tasks/read_cup.hpp"
#include "tasks/read_fpl.hpp"
#include "tasks/def_wp.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

// Sends standard output to standard error for its lifetime (the readers' console traces).
class TraceToStderr {
public:
    TraceToStderr() : saved_(send_standard_output_to_error()) {}
    ~TraceToStderr() { restore_standard_output(saved_); }
    TraceToStderr(const TraceToStderr&) = delete;
    TraceToStderr& operator=(const TraceToStderr&) = delete;

private:
    int saved_ = -1;
};

// The shortest text that reads back as the same single-precision value.
std::string real(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void entry_line(int i, const std::string& name, float lat, float lon, int32_t elev, int32_t sty, float rwd, float rwl,
                float frq) {
    std::printf("%d|%s|%s|%s|%d|%d|%s|%s|%s\n", i, name.c_str(), real(lat).c_str(), real(lon).c_str(), elev, sty,
                real(rwd).c_str(), real(rwl).c_str(), real(frq).c_str());
}

constexpr int32_t kCapacity = 15000;

// cup FILE [all]: the landing fields of a CUP file (every waypoint with "all").
int p_cup(const ProbeArgs& a) {
    const char* usage = "cup FILE [all]   (count, ios, then i|name|lat|lon|elev|style code|rwdir|rwlen|freq)";
    if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "all")) return probe_usage(usage);
    const bool qlnd = a.size() == 1;
    WpTextArray name, cod, dsc;
    WpRealArray lat, lon, rwl, rwd, frq;
    WpIntArray elev, sty;
    for (auto* x : {&name, &cod, &dsc}) x->allocate({1, kCapacity});
    for (auto* x : {&lat, &lon, &rwl, &rwd, &frq}) x->allocate({1, kCapacity});
    for (auto* x : {&elev, &sty}) x->allocate({1, kCapacity});
    int32_t nb = 0, ios = 0;
    {
        TraceToStderr quiet;
        read_cup(a[0], kCapacity, name, lat, lon, elev, sty, rwl, rwd, frq, cod, dsc, nb, qlnd, false, true, ios);
    }
    std::printf("%d\n%d\n", nb, ios);
    for (int i = 1; i <= nb; ++i) entry_line(i, name(i), lat(i), lon(i), elev(i), sty(i), rwd(i), rwl(i), frq(i));
    return 0;
}
RG_PROBE("cup", "cup FILE [all]", p_cup);

// apt FILE: the airports of an airport file.
int p_apt(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("apt FILE   (count, ios, then i|name|lat|lon|elev|style|rwdir|rwlen|freq)");
    WpTextArray name;
    WpRealArray lat, lon, rwd, rwl, frq;
    WpIntArray elev, sty;
    name.allocate({1, kCapacity});
    for (auto* x : {&lat, &lon, &rwd, &rwl, &frq}) x->allocate({1, kCapacity});
    for (auto* x : {&elev, &sty}) x->allocate({1, kCapacity});
    int32_t nb = 0, ios = 0;
    {
        TraceToStderr quiet;
        read_apt(a[0], kCapacity, name, lat, lon, elev, sty, rwd, rwl, frq, nb, ios);
    }
    std::printf("%d\n%d\n", nb, ios);
    for (int i = 1; i <= nb; ++i) entry_line(i, name(i), lat(i), lon(i), elev(i), sty(i), rwd(i), rwl(i), frq(i));
    return 0;
}
RG_PROBE("apt", "apt FILE", p_apt);

// polar TABLE GLIDER: the result, the best glide ratio and its speed in km/h.
int p_polar(const ProbeArgs& a) {
    if (a.size() != 2) return probe_usage("polar TABLE GLIDER   (result, best glide ratio, its speed km/h)");
    PolarRead r;
    {
        TraceToStderr quiet;
        r = read_pol(a[0], a[1]);
    }
    std::printf("%d\n%s\n%s\n", r.status, real(r.polar.fmax_00).c_str(), real(r.polar.vfmax_00 * 3.6f).c_str());
    return 0;
}
RG_PROBE("polar", "polar TABLE GLIDER", p_polar);

// sectors PLAN [X_EXTENT]: the task of a flight plan as handed to the map: the count of points, the
// effective finish minimum, then per point i|name|map x|y|lower limit|upper limit|outline count
// followed by its outline points x|y. Map x = X_EXTENT (the terrain's x extent, default 0) - x.
int p_sectors(const ProbeArgs& a) {
    const char* usage = "sectors PLAN.fpl [X_EXTENT]";
    float extent = 0.0f;
    if (a.empty() || a.size() > 2 || (a.size() == 2 && !read_real(a[1], extent))) return probe_usage(usage);
    RecordingMapHooks rec;
    ScopedMapHooks scope(&rec);
    int32_t r = 0;
    {
        TraceToStderr quiet;
        const FplRead read = read_fpl_file(a[0], FplReadOptions{});
        r = read.ios == ios_fpl_not_open ? 0 : read.result;
        trn001.x_scn_mx = extent;
        // What the map window holds before the first check: the plan, the task points in the frame.
        IgcDeclaredTask task;
        for (int32_t n = 0; n < std::min(read.plan.f0.nb_wp, maxtp + 1); ++n) {
            task.wp_pp(2, n) = read.plan.f1.tpy(n);
            task.wp_pp(3, n) = read.plan.f1.tpz(n);
        }
        if (r == 1) def_wp_n(read.plan, task);
    }
    if (r != 1) {
        std::fprintf(stderr, "rgprobe: the plan %s was not taken\n", a[0].c_str());
        return 1;
    }
    std::printf("%d\n%s\n", rec.wp_count, real(rd_fpl_4.fimialt_eff).c_str());
    for (int i = 0; i < rec.wp_count; ++i) {
        std::printf("%d|%s|%s|%s|%s|%s|%d\n", i, rec.wp_names[std::size_t(i)].c_str(), real(rec.wp_pp(1, i)).c_str(),
                    real(rec.wp_pp(2, i)).c_str(), real(rec.wp_ma(0, i)).c_str(), real(rec.wp_ma(1, i)).c_str(),
                    rec.wp_nns(i));
        for (int k = 0; k < rec.wp_nns(i) && k <= 74; ++k)
            std::printf("%s|%s\n", real(rec.wp_pps(1, k, i)).c_str(), real(rec.wp_pps(2, k, i)).c_str());
    }
    return 0;
}
RG_PROBE("sectors", "sectors PLAN.fpl [X_EXTENT]", p_sectors);

}  // namespace
