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

void task_points(int32_t count) {
    for (int32_t n = 0; n < std::min(count, maxtp + 1); ++n) {
        const std::string p = "tp" + std::to_string(n) + ".";
        out(p + "name", rd_fpl_2.tpnam(n));
        out(p + "x", rd_fpl_1.tpx(n));
        out(p + "y", rd_fpl_1.tpy(n));
        out(p + "z", rd_fpl_1.tpz(n));
        out(p + "sector", rd_fpl_1.tpsec(n));
        out(p + "radius", rd_fpl_1.tprad(n));
        out(p + "angle", rd_fpl_1.tpang(n));
    }
}

void plan_summary() {
    out("fpl_vers", rd_fpl_0.fpl_vers);
    out("landscape", rd_fpl_2.landscape);
    out("nb_wp", rd_fpl_0.nb_wp);
    task_points(rd_fpl_0.nb_wp);
    out("dist_tot", rd_fpl_4.dist_tot);
    out("nb_pz", rd_fpl_0.nb_pz);
    out("wzcount", rd_fpl_wz2.wzcount);
    for (int32_t z = 0; z < std::min(rd_fpl_wz2.wzcount, maxwz + 1); ++z) {
        const std::string p = "wz" + std::to_string(z) + ".";
        out(p + "name", rd_fpl_2.wznam(z));
        out(p + "points", rd_fpl_wz2.pointcount(z));
        out(p + "winddir", rd_fpl_wz1.winddir(z));
        out(p + "windspeed", rd_fpl_wz1.windspeed(z));
        out(p + "thermalstemp", rd_fpl_wz1.thermalstemp(z));
    }
    int32_t disabled = 0;
    for (int i = 0; i <= cmaxdisabledairspaceblockscount; ++i) disabled += rd_fpl_5.qas_disa(i) ? 1 : 0;
    out("disabled_airspaces", disabled);
    out("last_dis_as", rd_fpl_0.last_dis_as);
    out("pressure", rd_fpl_4.pressure);
    out("glider", ggg001.glider);
    out("glclass", ggg001.glclass);
    out("wmass", gggmas.wmass);
    out("fmass", gggmas.fmass);
    out("taskdate", rd_fpl_6.taskdate);
    out("jdate", rd_fpl_4.jdate);
    out("starttime", rd_fpl_6.starttime);
    out("aat", rd_fpl_6.qaat);
    out("nb_fpldesc", rd_fpl_0.nb_fpldesc);
}

// ftr FILE: the track read in the loader's order.
int p_ftr(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("ftr FILE");
    start();
    int32_t npts = 0, nrec = 0;
    FArray<float, 2> pp5;
    quietly([&] {
        OpenFtrTrack ftr;
        read_ftr_hdr(ftr, a[0], npts);
        if (npts > 0) {
            FtrFixes read = rd_fpl_0.nvcnd() > 3039 ? read_ftr_fixes_304(ftr, npts, false) : read_ftr_fixes(ftr, npts, false);
            pp5 = std::move(read.pp5);
            nrec = read.nrec;
            read_ftr_trl(ftr);
        }
    });
    out("npts", npts);
    out("nrec", nrec);
    out("condor_version", inst00.condor_version);
    if (npts <= 0) return 1;
    out("pilot", rd_ftr_c.pilot_name);
    out("gliderid", rd_ftr_c.gliderid);
    out("compid", rd_ftr_c.compid);
    out("c_date", rd_ftr_c.c_date);
    plan_summary();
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
    out("trailer_bytes", rd_ftr_h.trl.size());
    out("d_fl", rd_ftr_2.d_fl);
    out("av_s", rd_ftr_2.av_s);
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
    out("nb_igcwp", rdigc001.nb_igcwp);
    for (int32_t n = 0; n < rdigc001.nb_igcwp; ++n) {
        const std::string p = "wp" + std::to_string(n) + ".";
        out(p + "lat", rdigc001.wp_pp(1, n));
        out(p + "lon", rdigc001.wp_pp(2, n));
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
    plan_summary();
    return 0;
}
RG_PROBE("igc", "igc FILE [GPS]", p_igc);

// fpl FILE: the plan read with set-up.
int p_fpl(const ProbeArgs& a) {
    if (a.size() != 1) return probe_usage("fpl FILE");
    start();
    int32_t nl = 0, ios = 0, result = 0;
    quietly([&] { result = read_fpl_file(a[0], false, false, nl, ios); });
    out("result", result);
    out("nl", nl);
    out("ios", ios);
    plan_summary();
    return result == 1 ? 0 : 1;
}
RG_PROBE("fpl", "fpl FILE", p_fpl);

}  // namespace
