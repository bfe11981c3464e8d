#include "records/write_igc.hpp"
#include "foundation/platform/path_separators.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "records/write_igc_fpl.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/projection_records.hpp"
#include "shared/settings_records.hpp"
#include "tasks/write_fpl_V3.hpp"

namespace {

constexpr std::string_view kEol = "\r\n";

// Fixed-width digits with leading zeros; asterisks when the value does not fit (a negative one
// included).
std::string digits(int64_t v, int w) {
    if (v < 0) return std::string(static_cast<std::size_t>(w), '*');
    return fmt_i(v, w, w);
}

// An altitude field: five digits with leading zeros; below sea level a minus sign and four digits,
// as loggers write it and IGC readers expect it; asterisks when the value does not fit.
std::string altitude(int32_t a) {
    if (a >= 0) return digits(a, 5);
    if (a >= -9999) return "-" + digits(-static_cast<int64_t>(a), 4);
    return "*****";
}

std::string angle(float v, int degw, char pos, char neg, bool bround) {
    const float a = std::fabs(v);
    // Not a position: asterisks, never a wrapped number.
    if (!(a <= 360.0f)) return std::string(static_cast<std::size_t>(degw + 6), '*');
    int32_t deg = trunc_int(a);
    const float m = (a - static_cast<float>(deg)) * 60000.0f;
    int32_t mins = bround ? b_round(m) : nint(m);
    if (mins >= 60000) {
        // 59.9995 minutes and more: the next whole degree.
        ++deg;
        mins -= 60000;
    }
    return digits(deg, degw) + digits(mins, 5) + (v > 0.0f ? pos : neg);
}

// The generated header of a track flight, with the task as C records.
void generated_header(std::ostream& out, const FlightPlan& plan, const FtrTrackValues& track,
                      const Projection& frame) {
    const rd_ftr_c_t& c = track.c;
    const std::string date = trimmed(c.c_date);
    const std::vector<std::string> lines = {
        "ACSS00001",
        "HFFXA050",
        "HFDTE" + date,
        "HFPLTPILOT:" + trimmed(c.pilot_name),
        "HFGTYGLIDERTYPE:" + trimmed(plan.g1.glider),
        "HFGIDGLIDERID:" + trimmed(c.gliderid),
        "HFDTM100DATUM:WGS-1984",
        "HFGPSGPS:CCSS_SOFTWARE_GPS",
        "HFFTYFRTYPE:CCSS",
        "HFRFWFIRMWAREVERSION:1.0",
        "HFRHWHARDWAREVERSION:0.0",
        "HFCIDCOMPETITIONID:" + trimmed(c.compid),
        "HFCCLCOMPETITIONCLASS:" + trimmed(c.compclass),
        igc_i_record,
    };
    for (const std::string& l : lines) out << l << kEol;

    // The task: the take-off (point 0), the start, the turnpoints, the finish (the last point) and the
    // landing at the last point. The declaration counts the turnpoints: the point lines minus these
    // four. A declaration needs take-off and at least one more point; with just one, that point is
    // start and finish.
    const int32_t nwp = std::clamp(track.s.nwp, 0, maxtp + 1);
    if (nwp < 2) return;
    const int32_t point_lines = std::max(nwp + 1, 4);
    const float start = track.s.start_rec;
    const int32_t hh = trunc_int(start);
    const float t = (start - static_cast<float>(hh)) * 3600.0f;
    const int32_t mm = trunc_int(t / 60.0f);
    const int32_t ss = trunc_int(std::fmod(t, 60.0f));
    out << "C" << date << digits(hh, 2) << digits(mm, 2) << digits(ss, 2) << date << "0000" << digits(point_lines - 4, 2)
        << kEol;
    std::string last;
    for (int32_t n = 0; n < nwp; ++n) {
        float lat = 0.0f, lon = 0.0f;
        xytolatlon(frame, plan.f1.tpx(n), plan.f1.tpy(n), lat, lon);
        last = "C" + igc_lat(lat, false) + igc_lon(lon, false) + trimmed(plan.f2.tpnam(n));
        out << last << kEol;
    }
    // The finish once more when the plan has a single point after the take-off, then the landing.
    for (int32_t n = nwp; n < point_lines; ++n) out << last << kEol;
}

// The flight's own header: I records replaced, J records dropped, the program's marks (recorder type
// and firmware) after the last H line in place of the logger's own pair, and the I record at the end
// when the header had none.
void kept_header(std::ostream& out, int32_t nhdr, const OffsetArray<std::string, 1, maxhdr>& igc_hdr) {
    std::vector<std::string> lines;
    bool has_i = false;
    const int32_t n = std::min(nhdr, maxhdr);
    for (int32_t k = 1; k <= n; ++k) {
        std::string l = trimmed(igc_hdr(k));
        if (l.empty()) continue;
        if (l[0] == 'J') continue;
        if (l.size() >= 5 && l[0] == 'H' && (l.compare(2, 3, "FTY") == 0 || l.compare(2, 3, "RFW") == 0)) continue;
        if (l[0] == 'I') {
            l = igc_i_record;
            has_i = true;
        }
        lines.push_back(std::move(l));
    }
    std::size_t last_h = lines.size();
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k][0] == 'H') last_h = k;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        out << lines[k] << kEol;
        if (k == last_h) {
            out << "HFFTYFRTYPE:Halvenor Software Track Analyser" << kEol;
            out << "HFRFWFIRMWAREVERSION:1.9.2.0" << kEol;
        }
    }
    if (!has_i) out << igc_i_record << kEol;
}

void report_not_written(const std::string& path) {
    const std::string msg = (cmndta001.qfr ? "Impossible d'écrire le fichier IGC/" : "Cannot write the IGC file/") +
                            slash_safe(path);
    error_message_rgd(s_error, msg);
}

}  // namespace

std::string igc_lat(float lat, bool bround) { return angle(lat, 2, 'N', 'S', bround); }
std::string igc_lon(float lon, bool bround) { return angle(lon, 3, 'E', 'W', bround); }

std::string igc_b_record(float t, float lat, float lon, float alt, float value) {
    const int32_t n = nint(t) % 86400;  // a time of the next day is written as the logger wrote it
    const int32_t a = b_round(alt);
    const int32_t enl = std::clamp(nint(value), 0, 999);
    std::string b = "B";
    b += digits(n / 3600, 2) + digits((n % 3600) / 60, 2) + digits(n % 60, 2);
    b += igc_lat(lat, true);
    b += igc_lon(lon, true);
    b += "A";
    b += altitude(a) + altitude(a);
    b += "005";
    b += digits(enl, 3);
    return b;
}

std::string mod_igc_name(std::string_view infile, std::string_view cext, bool qshodeg) {
    std::string base = trimmed(infile);
    const std::string ext = "." + trimmed(cext);
    if (ext.size() > 1 && base.size() > ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0) {
        const std::size_t name_start = path_folder_length(base);
        // Only the file's own name loses its extension.
        if (base.size() - ext.size() >= name_start) base.resize(base.size() - ext.size());
    }
    return base + (qshodeg ? "_PATHS.igc" : "_LOCAL.igc");
}

int32_t write_igc(std::string_view fich, const FArray<float, 2>& ppsec, int32_t nvar, int32_t ntot, int32_t nhdr,
                  const OffsetArray<std::string, 1, maxhdr>& igc_hdr, const FlightPlan& plan,
                  const FtrTrackValues& track, const Projection& frame) {
    const std::string path = trimmed(fich);
    console_free("WRITE_IGC " + path + " " + std::to_string(nhdr) + " " + std::to_string(nvar));
    if (!frame.initialized) {
        // The positions cannot be converted to latitude and longitude.
        log_message_f("WRITE_IGC " + slash_safe(path) + ": no landscape frame");
        report_not_written(path);
        return 0;
    }

    std::ostringstream out;
    if (nhdr <= 0) generated_header(out, plan, track, frame);
    else kept_header(out, nhdr, igc_hdr);

    // Fixes: the columns the array holds, rows missing from it read as 0.
    if (ppsec.allocated()) {
        const int32_t c0 = std::max(1, ppsec.lbound(2));
        const int32_t c1 = std::min(ntot, ppsec.ubound(2));
        const int32_t r0 = ppsec.lbound(1), r1 = ppsec.ubound(1);
        auto at = [&](int32_t r, int32_t c) { return r >= r0 && r <= r1 ? ppsec(r, c) : 0.0f; };
        if (ntot > c1) console_free("WRITE_IGC fixes " + std::to_string(ntot) + " > " + std::to_string(c1));
        int32_t skipped = 0;
        for (int32_t c = c0; c <= c1; ++c) {
            float lat = 0.0f, lon = 0.0f;
            xytolatlon(frame, at(1, c), at(2, c), lat, lon);
            const float t = at(0, c);
            if (!(std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f && t >= 0.0f && t < 86400.0f * 366.0f)) {
                // A position or time that is no fix is left out, not written as a wrapped number.
                if (++skipped <= 10)
                    log_message_f("WRITE_IGC " + slash_safe(path) + ": fix " + std::to_string(c) +
                                  " left out (no valid time or position)");
                continue;
            }
            out << igc_b_record(t, lat, lon, at(3, c), at(4, c)) << kEol;
        }
        if (skipped > 10)
            log_message_f("WRITE_IGC " + slash_safe(path) + ": " + std::to_string(skipped) + " fixes left out");
    }

    // L records of a track flight.
    const int32_t s = plan.f0.nvcnd() / 1000;
    console_free(std::to_string(s));
    if (s == 2 && nhdr <= 0) {
        write_igc_fpl(out, false, plan, track, kEol);
    } else if (s == 3) {
        int32_t iost = 0;
        write_fpl_V3(out, iost, true, plan, plan.f2.landscape, kEol);
        write_igc_fpl(out, true, plan, track, kEol);
    }

    std::string why;
    if (write_file_atomic(path, out.str(), why, LinkPolicy::replace, WriteAs{FileUse::igc_written, {}}) != 0) {
        log_message_f("WRITE_IGC " + slash_safe(path) + ": " + why);
        report_not_written(path);
        return 0;
    }
    return 1;
}

void write_mod_igc(const LoadedFlight& flight, const EscapeTrack& escapes, const Projection& frame) {
    const bool qshodeg = rguard00.qshodeg;
    const std::string proposed = mod_igc_name(flight.file, flight.cext, qshodeg);
    const std::string title = trimmed(cmndta000.app_name) + (cmndta001.qfr ? " : Enregistrer le fichier IGC modifié"
                                                                            : ": Save modified IGC file");
    console_free(proposed);
    std::string file;
    int len = 0;
    const int r = SaveFileName(file, title, proposed, "*.igc", "IGC files (*.igc)", len);
    console_free(file);
    if (r != 1 || trimmed(file).empty()) return;
    if (qshodeg)
        write_igc(file, escapes.ppsec_dg, nvar, escapes.ntot_dg, flight.nhdr, flight.igc_hdr, flight.plan, flight.track,
                  frame);
    else
        write_igc(file, flight.ppsec, nvar, flight.ntot, flight.nhdr, flight.igc_hdr, flight.plan, flight.track, frame);
}
