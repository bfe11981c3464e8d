// Flight recordings and plans: read a track, an IGC file or a plan and print what the reader filled,
// one "name=value" per line. The readers' own console lines go to standard error.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/numtext.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "shared/shared_state.hpp"
#include "tasks/read_fpl.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

template <class T>
void out(const char* name, const T& v) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::printf("%s=%.*s\n", name, int(r.ptr - buf), buf);
    } else if constexpr (std::is_same_v<T, bool>) {
        std::printf("%s=%d\n", name, v ? 1 : 0);
    } else if constexpr (std::is_integral_v<T>) {
        std::printf("%s=%lld\n", name, static_cast<long long>(v));
    } else {
        std::printf("%s=%s\n", name, std::string(v).c_str());
    }
}
template <class T>
void out(const std::string& name, const T& v) {
    out(name.c_str(), v);
}

void start() { probe_reader_start(); }

void task_points(const FlightPlan& plan, int32_t count) {
    for (int32_t n = 0; n < std::min(count, maxtp + 1); ++n) {
        const std::string p = "tp" + std::to_string(n) + ".";
        out(p + "name", plan.f2.tpnam(n));
        out(p + "x", plan.f1.tpx(n));
        out(p + "y", plan.f1.tpy(n));
        out(p + "z", plan.f1.tpz(n));
        out(p + "sector", plan.f1.tpsec(n));
        out(p + "radius", plan.f1.tprad(n));
        out(p + "angle", plan.f1.tpang(n));
    }
}

// The plan a reader gave back.
void plan_summary(const FlightPlan& plan) {
    out("fpl_vers", plan.f0.fpl_vers);
    out("landscape", plan.f2.landscape);
    out("nb_wp", plan.f0.nb_wp);
    task_points(plan, plan.f0.nb_wp);
    out("dist_tot", plan.f4.dist_tot);
    out("nb_pz", plan.f0.nb_pz);
    out("wzcount", plan.w2.wzcount);
    for (int32_t z = 0; z < std::min(plan.w2.wzcount, maxwz + 1); ++z) {
        const std::string p = "wz" + std::to_string(z) + ".";
        out(p + "name", plan.f2.wznam(z));
        out(p + "points", plan.w2.pointcount(z));
        out(p + "winddir", plan.w1.winddir(z));
        out(p + "windspeed", plan.w1.windspeed(z));
        out(p + "thermalstemp", plan.w1.thermalstemp(z));
    }
    int32_t disabled = 0;
    for (int i = 0; i <= cmaxdisabledairspaceblockscount; ++i) disabled += plan.f5.qas_disa(i) ? 1 : 0;
    out("disabled_airspaces", disabled);
    out("last_dis_as", plan.f0.last_dis_as);
    out("pressure", plan.f4.pressure);
    out("glider", plan.g1.glider);
    out("glclass", plan.g1.glclass);
    out("wmass", plan.gm.wmass);
    out("fmass", plan.gm.fmass);
    out("taskdate", plan.f6.taskdate);
    out("jdate", plan.f4.jdate);
    out("starttime", plan.f6.starttime);
    out("aat", plan.f6.qaat);
    out("nb_fpldesc", plan.f0.nb_fpldesc);
}

// ftr FILE: the track read in the loader's order.
int p_ftr(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("ftr FILE");
    start();
    int32_t npts = 0, nrec = 0;
    FArray<float, 2> pp5;
    OpenFtrTrack ftr;
    quietly([&] {
        read_ftr_hdr(ftr, a[0], npts);
        if (npts > 0) {
            FtrFixes read = ftr.plan.f0.nvcnd() > 3039 ? read_ftr_fixes_304(ftr, npts, false) : read_ftr_fixes(ftr, npts, false);
            pp5 = std::move(read.pp5);
            nrec = read.nrec;
            read_ftr_trl(ftr);
        }
    });
    out("npts", npts);
    out("nrec", nrec);
    out("condor_version", inst00.condor_version);
    if (npts <= 0) return 1;
    const FtrTrackValues& v = ftr.values;
    out("pilot", v.c.pilot_name);
    out("gliderid", v.c.gliderid);
    out("compid", v.c.compid);
    out("c_date", v.c.c_date);
    plan_summary(ftr.plan);
    if (nrec > 0) {
        for (int32_t i : {1, nrec}) {
            const std::string p = i == 1 ? "first." : "last.";
            out(p + "t", pp5(1, i));
            out(p + "x", pp5(2, i));
            out(p + "y", pp5(3, i));
            out(p + "z", pp5(4, i));
            out(p + "v", pp5(5, i));
        }
    }
    out("trailer_bytes", v.h.trl.size());
    out("d_fl", v.s.d_fl);
    out("av_s", v.s.av_s);
    return 0;
}
RG_PROBE("ftr", "ftr FILE", p_ftr);

// igc FILE [GPS]: the IGC file as the loader reads it (the reader opens it and sizes the fix array);
// GPS 1 prefers the GNSS altitude.
int p_igc(const ProbeArgs& a) {
    if (a.empty() || a.size() > 2) return probe_usage("igc FILE [GPS]");
    start();
    const bool gps = a.size() == 2 && a[1] == "1";
    IgcReadResult read;
    quietly([&] { read = read_igc(a[0], gps); });
    const int32_t nrec = read.nrec, nhdr = read.nhdr;
    probe_flight().found = read.found;
    out("nrec", nrec);
    out("nhdr", nhdr);
    out("qgps_alt", probe_flight().found.qgps_alt);
    out("qcndr", probe_flight().found.qcndr);
    out("qcndrtrk", probe_flight().found.qcndrtrk);
    out("cn", read.found.cn);
    out("fldate", read.found.fldate);
    out("condor_version", inst00.condor_version);
    out("nb_igcwp", read.declared.nb_igcwp);
    for (int32_t n = 0; n < read.declared.nb_igcwp; ++n) {
        const std::string p = "wp" + std::to_string(n) + ".";
        out(p + "lat", read.declared.wp_pp(1, n));
        out(p + "lon", read.declared.wp_pp(2, n));
    }
    int32_t engine = 0;
    const FArray<float, 2>& ppp = read.fixes;
    for (int32_t i = 1; i <= nrec; ++i) engine += ppp(4, i) == 999.0f ? 1 : 0;
    out("engine_fixes", engine);
    if (nrec > 0) {
        for (int32_t i : {1, nrec}) {
            const std::string p = i == 1 ? "first." : "last.";
            out(p + "t", ppp(0, i));
            out(p + "lat", ppp(1, i));
            out(p + "lon", ppp(2, i));
            out(p + "alt", ppp(3, i));
            out(p + "engine", ppp(4, i));
        }
    }
    for (const OffLineRun& r : read.time_line.off_line)
        out("off_line", std::to_string(r.after_fix) + " " + std::to_string(r.fixes) + " " + std::to_string(nint(r.span)) +
                            " " + std::to_string(nint(r.jump)) + " " + std::to_string(r.line) + (r.restart ? " restart" : ""));
    for (const std::string& w : read.warnings) out("warning", w);
    plan_summary(read.plan);
    return 0;
}
RG_PROBE("igc", "igc FILE [GPS]", p_igc);

// fpl FILE: the plan read with set-up.
int p_fpl(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("fpl FILE");
    start();
    FplRead read;
    quietly([&] { read = read_fpl_file(a[0], FplReadOptions{}); });
    out("result", read.result);
    out("nl", read.nl);
    out("ios", read.ios);
    plan_summary(read.plan);
    return read.result == 1 ? 0 : 1;
}
RG_PROBE("fpl", "fpl FILE", p_fpl);

}  // namespace
