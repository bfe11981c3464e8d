// Writers: a flight plan written back in the generation-3 form, and a track or an IGC file written
// as the checked flight's IGC file. One "name=value" per line; the routines' console lines go to
// standard error.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/numtext.hpp"
#include "foundation/utm.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "records/write_igc.hpp"
#include "shared/shared_state.hpp"
#include "tasks/read_fpl.hpp"
#include "tasks/write_fpl_V3.hpp"
#include "terrain/read_trn.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kFplUsage = "write-fpl PLAN OUT [igc|plain]";
constexpr const char* kIgcUsage = "write-igc FLIGHT.ftr|FLIGHT.igc OUT.igc [TERRAIN | ZONE ORIG_E ORIG_N [S]]";

void start() { probe_reader_start(); }

// A landscape frame: UTM zone, easting of its east edge, northing of its south edge.
void set_frame(int32_t zone, double orig_e, double orig_n, bool south) {
    utm000.raddeg = 57.29577951308232;
    utm000.degrad = 0.017453292519943295;
    utm000.nzon = zone;
    utm000.zlat.assign(1, south ? 'S' : 'N');
    utm000.rlon0 = 6.0 * zone - 183.0;
    utm000.n0 = south ? 10000000.0 : 0.0;
    utm000.orig_e = orig_e;
    utm000.orig_n = orig_n;
    utm001.initialized = true;
}

bool has_suffix(const std::string& s, const std::string& suf) {
    return s.size() >= suf.size() && s.compare(s.size() - suf.size(), suf.size(), suf) == 0;
}

int count_lines(const std::string& path, char first, const std::string& prefix = "") {
    std::ifstream f(path, std::ios::binary);
    int n = 0;
    for (std::string l; std::getline(f, l);)
        if (!l.empty() && l[0] == first && l.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// write-fpl PLAN OUT [igc|plain]: the plan read with set-up and written in the generation-3 form.
int p_write_fpl(const ProbeArgs& a) {
    if (a.size() < 2 || a.size() > 3 || (a.size() == 3 && a[2] != "igc" && a[2] != "plain"))
        return probe_usage(kFplUsage);
    start();
    const bool qigc = a.size() == 3 && a[2] == "igc";
    int32_t result = 0, iost = 0;
    std::ostringstream os;
    quietly([&] {
        const FplRead read = read_fpl_file(a[0], FplReadOptions{});
        result = read.result;
        if (result == 1) write_fpl_V3(os, iost, qigc, read.plan, read.plan.f2.landscape);
    });
    std::printf("read=%d\n", result);
    if (result != 1) return 1;
    std::ofstream f(a[1], std::ios::binary | std::ios::trunc);
    f << os.str();
    f.close();
    const std::string text = os.str();
    std::printf("iost=%d\n", iost);
    std::printf("written=%d\n", f ? 1 : 0);
    std::printf("lines=%ld\n", static_cast<long>(std::count(text.begin(), text.end(), '\n')));
    std::printf("bytes=%zu\n", text.size());
    return f && iost == 0 ? 0 : 1;
}
RG_PROBE("write-fpl", kFplUsage, p_write_fpl);

// write-igc FLIGHT OUT [TERRAIN | ZONE ORIG_E ORIG_N [S]]: the flight read as the loader reads it (a
// track's fixes in landscape metres; an IGC's projected into the frame) and written as the checked
// flight. The frame is the terrain file's, or given by hand; a track needs one; for an IGC file without
// one, a frame in the UTM zone of its first fix.
int p_write_igc(const ProbeArgs& a) {
    if (a.size() != 2 && a.size() != 3 && a.size() != 5 && a.size() != 6) return probe_usage(kIgcUsage);
    if (a.size() == 6 && a[5] != "S") return probe_usage(kIgcUsage);
    start();
    const std::string& in = a[0];
    const bool ftr = has_suffix(in, ".ftr") || has_suffix(in, ".FTR");
    int32_t zone = 0;
    double oe = 0, on = 0;
    if (a.size() >= 5) {
        if (!read_int(a[2], zone) || zone < 1 || zone > 60 || !read_real8(a[3], oe) || !read_real8(a[4], on))
            return probe_usage(kIgcUsage);
        set_frame(zone, oe, on, a.size() == 6);
    } else if (a.size() == 3) {
        float rxm = 0, rym = 0;
        int32_t ok = 0;
        quietly([&] { ok = utm_init(a[2], rxm, rym); });
        if (ok != 1) {
            std::fprintf(stderr, "no landscape frame from %s\n", a[2].c_str());
            return 1;
        }
    } else if (ftr) {
        return probe_usage(kIgcUsage);
    }
    FArray<float, 2>& pp = probe_flight().ppsec;
    int32_t nrec = 0;
    probe_flight().file = in;
    probe_flight().cext = in.substr(in.find_last_of('.') + 1);
    if (ftr) {
        int32_t npts = 0;
        FArray<float, 2> pp5;
        quietly([&] {
            OpenFtrTrack track;
            read_ftr_hdr(track, in, npts);
            if (npts > 0) {
                FtrFixes read = track.plan.f0.nvcnd() > 3039 ? read_ftr_fixes_304(track, npts, false)
                                                             : read_ftr_fixes(track, npts, false);
                pp5 = std::move(read.pp5);
                nrec = read.nrec;
                read_ftr_trl(track);
            }
            probe_flight().plan = std::move(track.plan);
            probe_flight().track = std::move(track.values);
        });
        if (nrec <= 0 || !pp.allocate({0, 4}, {1, nrec})) {
            std::printf("nrec=%d\n", nrec);
            return 1;
        }
        for (int32_t i = 1; i <= nrec; ++i)
            for (int32_t r = 0; r <= 4; ++r) pp(r, i) = pp5(r + 1, i);
        probe_flight().track.s.start_rec = pp(0, 1) / 3600.0f;
    } else {
        std::ifstream f(in, std::ios::binary | std::ios::ate);
        const long size = f ? static_cast<long>(f.tellg()) : 0;
        const int32_t cap = std::max<int32_t>(1, nint(1.1f * static_cast<float>(size) / 35.0f));
        IgcReadResult read;
        quietly([&] { read = read_igc(in, false, cap); });
        pp = std::move(read.fixes);
        nrec = read.nrec;
        probe_flight().nhdr = read.nhdr;
        probe_flight().igc_hdr = std::move(read.hdr);
        probe_flight().plan = std::move(read.plan);
        if (nrec <= 0) {
            std::printf("nrec=%d\n", nrec);
            return 1;
        }
        if (!utm001.initialized) {
            const int32_t z = std::clamp(static_cast<int32_t>(std::floor((pp(2, 1) + 180.0f) / 6.0f)) + 1, 1, 60);
            set_frame(z, 1000000.0, 0.0, pp(1, 1) < 0);
        }
        for (int32_t i = 1; i <= nrec; ++i) {
            float x = 0, y = 0;
            latlontoxy(projection_in_force(), pp(1, i), pp(2, i), x, y);
            pp(1, i) = x;
            pp(2, i) = y;
        }
    }
    probe_flight().ntot = nrec;
    int32_t written = 0;
    const LoadedFlight& f = probe_flight();
    quietly([&] { written = write_igc(a[1], pp, 4, nrec, f.nhdr, f.igc_hdr, f.plan, f.track, projection_in_force()); });
    std::printf("nrec=%d\n", nrec);
    std::printf("nhdr=%d\n", f.nhdr);
    std::printf("nvcnd=%d\n", f.plan.f0.nvcnd());
    std::printf("written=%d\n", written);
    if (written != 1) return 1;
    std::printf("b_records=%d\n", count_lines(a[1], 'B'));
    std::printf("c_records=%d\n", count_lines(a[1], 'C'));
    std::printf("plan_lines=%d\n", count_lines(a[1], 'L', "LCONFPL"));
    std::printf("info_lines=%d\n", count_lines(a[1], 'L', "LCONFlightInfo"));
    return 0;
}
RG_PROBE("write-igc", kIgcUsage, p_write_igc);

}  // namespace
