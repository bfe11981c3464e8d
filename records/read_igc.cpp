#include "records/read_igc.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "records/igc_read_state.hpp"
#include "records/read_ftr.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "tasks/read_fpl.hpp"

using namespace igc_read;

namespace {

constexpr std::size_t kLineLen = 256;  // a line is taken up to this length
constexpr std::size_t kKeyLen = 60;    // key and value of a split line

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Columns c1..c2 (from 1) of a line; columns past its end are blanks, i.e. absent.
std::string_view cols(std::string_view line, std::size_t c1, std::size_t c2) {
    if (c1 < 1 || c2 < c1 || c1 > line.size()) return {};
    return line.substr(c1 - 1, std::min(c2, line.size()) - (c1 - 1));
}

// The first item of a numeric field read in free form into an integer: blanks around it are ignored
// and a blank, a comma or a slash ends it. False (v unchanged) when the field holds no integer.
bool field_int(std::string_view f, int32_t& v) {
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    std::size_t j = i;
    bool neg = false;
    if (j < f.size() && (f[j] == '-' || f[j] == '+')) neg = f[j++] == '-';
    const std::size_t d0 = j;
    int64_t n = 0;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9' && j - d0 < 10) n = n * 10 + (f[j++] - '0');
    if (j > d0 && (j == f.size() || f[j] == ' ' || f[j] == ',' || f[j] == '/') && n <= INT32_MAX) {
        v = static_cast<int32_t>(neg ? -n : n);
        return true;
    }
    return read_int(f, v);  // anything unusual: the full free-form rules
}

// A fixed field of N columns from column c1 of a line that holds it: all digits (the usual case, read
// at once), or read in free form by field_int.
template <std::size_t N>
bool fixed_int(std::string_view line, std::size_t c1, int32_t& v) {
    const char* p = line.data() + (c1 - 1);
    int32_t n = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned d = unsigned(static_cast<unsigned char>(p[i])) - unsigned('0');
        if (d > 9) return field_int(line.substr(c1 - 1, N), v);
        n = n * 10 + int32_t(d);
    }
    v = n;
    return true;
}

constexpr int32_t kBadFixesLogged = 10;

// A B record that cannot be a fix: logged (the first few), counted for one warning at the end.
void skip_fix(IgcRead& st, std::string_view line, std::string_view why) {
    if (++st.bad_fixes <= kBadFixesLogged)
        log_message_f(slash_safe(st.fc.file) + ": B record skipped (" + std::string(why) + "): " +
                      slash_safe(controls_blanked(line)));
}

// Minutes of a B record with the extra digits of a LAD or LOD extension appended: divisor 60000 for
// the five digits, ten times more for each extra digit the record holds.
bool minutes_with_extension(std::string_view line, std::size_t c1, std::size_t c2, const Ext& ext, int32_t& v,
                            float& divisor) {
    divisor = 60000.0f;
    if (!ext.declared()) return fixed_int<5>(line, c1, v);  // the line holds the fixed fields
    const std::string_view base = cols(line, c1, c2);
    if (base.size() != c2 - c1 + 1) return field_int(base, v);
    char buf[16];
    std::size_t n = 0;
    for (char c : base) buf[n++] = c;
    for (char c : cols(line, std::size_t(ext.c1), std::size_t(std::max(ext.c1, ext.c2)))) {
        if (c < '0' || c > '9' || n >= base.size() + 3) break;
        buf[n++] = c;
        divisor *= 10.0f;
    }
    return field_int(std::string_view(buf, n), v);
}

// A declared extension is read only when it lies within the line (without trailing blanks) and after
// column 35; otherwise it is 0.
int32_t extension_value(std::string_view line, std::size_t len, const Ext& ext, int32_t& last) {
    if (!ext.declared() || ext.c1 <= 35) return 0;
    if (std::size_t(ext.c2) > len) return 0;
    field_int(cols(line, std::size_t(ext.c1), std::size_t(ext.c2)), last);
    return last;
}

constexpr double kRad = 3.14159265358979323846 / 180.0;
constexpr double kEarthRadius = 6371000.0;  // m, the mean radius

constexpr double kMaxSpeed = 500.0 / 3.6;  // m/s
constexpr double kPositionError = 500.0;   // m
// Degrees of latitude and longitude together below which two positions are closer than the
// positions' own error: a degree of either is no longer than one of a great circle, and the margin
// is far above the rounding of the sum in single precision.
constexpr float kNearDeg = float(0.99 * kPositionError / (kRad * kEarthRadius));

// Degrees of latitude and of longitude between two positions, added: below kNearDeg they are closer
// than the positions' own error.
float step_deg(float lat0, float lon0, float lat1, float lon1) { return std::fabs(lat1 - lat0) + std::fabs(lon1 - lon0); }


void b_record(IgcRead& st, std::string_view line, bool qgpsa, FixStore& fixes, int32_t& nrec) {
    st.past_b = true;
    const std::size_t len = trim_trailing_blanks(line).size();
    if (len < kFixedB) {
        skip_fix(st, line, "cut short");
        return;
    }
    // An unreadable field keeps the value of the fix before; the first fix has none to keep.
    const int32_t before[] = {st.hh, st.mm, st.ss, st.lat_d, st.lat_m, st.lon_d, st.lon_m};
    bool readable = fixed_int<2>(line, 2, st.hh);
    readable &= fixed_int<2>(line, 4, st.mm);
    readable &= fixed_int<2>(line, 6, st.ss);
    readable &= fixed_int<2>(line, 8, st.lat_d);
    float div_lat = 60000.0f, div_lon = 60000.0f;
    readable &= minutes_with_extension(line, 10, 14, st.lad, st.lat_m, div_lat);
    readable &= fixed_int<3>(line, 16, st.lon_d);
    readable &= minutes_with_extension(line, 19, 23, st.lod, st.lon_m, div_lon);
    const char* why = nullptr;
    if (!readable && nrec == 0) why = "unreadable";
    else if (st.hh < 0 || st.hh > 23 || st.mm < 0 || st.mm > 59 || st.ss < 0 || st.ss > 59) why = "impossible time";
    // 60.000 minutes (a logger's rounding) is the next whole degree.
    else if (st.lat_d < 0 || st.lat_d > 90 || st.lat_m < 0 || static_cast<float>(st.lat_m) > div_lat ||
             (st.lat_d == 90 && st.lat_m > 0))
        why = "impossible latitude";
    else if (st.lon_d < 0 || st.lon_d > 180 || st.lon_m < 0 || static_cast<float>(st.lon_m) > div_lon ||
             (st.lon_d == 180 && st.lon_m > 0))
        why = "impossible longitude";
    if (why) {
        // The values of the last good fix stay for the next record's unreadable fields.
        st.hh = before[0], st.mm = before[1], st.ss = before[2];
        st.lat_d = before[3], st.lat_m = before[4], st.lon_d = before[5], st.lon_m = before[6];
        skip_fix(st, line, why);
        return;
    }
    const float t_read = static_cast<float>(st.hh * 3600 + st.mm * 60 + st.ss);
    float lat = static_cast<float>(st.lat_d) + static_cast<float>(st.lat_m) / div_lat;
    float lon = static_cast<float>(st.lon_d) + static_cast<float>(st.lon_m) / div_lon;
    // (Columns 15 and 24 are within the fixed fields.)
    if (line[14] == 'S') lat = -lat;
    if (line[23] == 'W') lon = -lon;
    if (lat == 0.0f && lon == 0.0f) {
        // A logger writes 0°N 0°E before it has a position: no fix, and nothing of it is kept for the
        // next record's unreadable fields.
        st.hh = before[0], st.mm = before[1], st.ss = before[2];
        st.lat_d = before[3], st.lat_m = before[4], st.lon_d = before[5], st.lon_m = before[6];
        st.left_out.add(st.line_no, t_read);
        return;
    }
    // The time as written; the flight's time line is laid once every fix is read (lay_time_line).
    const float t = t_read;
    fixed_int<5>(line, 26, st.palt);
    fixed_int<5>(line, 31, st.galt);
    const int32_t enl = extension_value(line, len, st.enl, st.enl_v);
    const int32_t mop = extension_value(line, len, st.mop, st.mop_v);

    // The same record twice is one fix. A record at the time of the one before it but elsewhere is
    // kept until the track's reach has been tested: either may be the wild one.
    if (nrec > 0 && t == st.t_last && lat == st.lat_last && lon == st.lon_last) {
        ++st.skipped;
        return;
    }
    if (nrec >= fixes.room()) {
        ++st.dropped;
        return;
    }
    ++nrec;
    bool& gps_alt = st.found.qgps_alt;
    if (nrec == 1 && !gps_alt) {
        if (st.palt == 0 && st.galt != 0) gps_alt = true;
        else if (st.palt != 0 && st.galt == 0) gps_alt = false;
        else gps_alt = qgpsa;
        console_free("qgps_alt " + std::string(qgpsa ? "T" : "F") + " " + std::to_string(st.palt) + " " +
                     std::to_string(st.galt) + " " + (gps_alt ? "T" : "F"));
    }
    const float thr = rdigc001.enl_thr;
    fixes.put(nrec, t, lat, lon, static_cast<float>(gps_alt ? st.galt : st.palt),
              (static_cast<float>(enl) >= thr || static_cast<float>(mop) >= thr) ? 999.0f : 0.0f);
    fixes.lines.push_back(st.line_no);
    if (nrec > 1) {
        const float dt = t - st.t_last;
        st.dtmin = std::min(st.dtmin, dt);
        st.dtmax = std::max(st.dtmax, dt);
        st.plain = st.plain && dt != 0.0f && step_deg(st.lat_last, st.lon_last, lat, lon) <= kNearDeg;
    }
    st.t_last = t;
    st.lat_last = lat;
    st.lon_last = lon;
}

// Distance in metres between two positions in degrees, on a sphere of the earth's mean radius.
double distance_m(double lat1, double lon1, double lat2, double lon2) {
    const double s1 = std::sin((lat2 - lat1) * kRad / 2.0), s2 = std::sin((lon2 - lon1) * kRad / 2.0);
    const double a = s1 * s1 + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * s2 * s2;
    return 2.0 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

// Whether one track can hold two fixes dt seconds apart: the second lies within what 500 km/h (far
// above any glider's speed) covers in that time, with 500 m more for the positions' own error.
bool within_reach(float lat_a, float lon_a, float lat_b, float lon_b, double dt) {
    const double limit = kMaxSpeed * dt + kPositionError;
    // Along the meridian, then along a parallel no longer than the equator's arc: a way between the
    // two that is no shorter than the great circle. When even that is within reach (fixes a few metres
    // apart, nearly always), the great circle is, with a margin far above its rounding.
    const double dlat = std::fabs(double(lat_b) - double(lat_a)), dlon = std::fabs(double(lon_b) - double(lon_a));
    if ((dlat + dlon) * (kRad * kEarthRadius * (1.0 + 1e-9)) <= limit) return true;
    return distance_m(lat_a, lon_a, lat_b, lon_b) <= limit;
}

// Leaves out the fixes the track cannot have reached, then the repeats. The track is the longest run
// of fixes each within reach of the one before; from its ends, outwards, a fix is kept when it lies
// within reach of the last fix kept. A single wild fix, or a run of them, is thus left out wherever it
// stands, the track's first fixes included. A position repeated over several fixes (a frozen GPS, or
// invalid fixes repeating the last position through an outage) was the glider's at the first of them:
// the time to the next true position counts from there when that is longer. The fixes kept close up
// in order; a kept fix at the time of the kept fix before it is skipped as a repeat (after the reach
// test, so that a good fix at the time of a wild one is kept). Then the console's interval figures
// and the steps back in time are taken.
void keep_reachable_fixes(IgcRead& st, FixStore& f, int32_t& nrec) {
    if (st.plain) return;
    const int32_t n = nrec;
    const FixStore::View v = f.view(n);
    std::vector<char>& keep = f.scratch.reach_keep;  // empty while every fix is kept
    keep.clear();
    // The interval figures are taken again over the fixes kept.
    st.dtmin = kNoSmallestInterval;
    st.dtmax = 0.0f;
    if (n >= 2) {
        // The fix before: its time, its position, and the time since which that position has stood.
        float t0 = v(0, 1), lat0 = v(1, 1), lon0 = v(2, 1), since = t0;
        float dtmin = st.dtmin, dtmax = st.dtmax;
        bool in_order = true;  // every fix after the one before it in time
        int32_t best = 1, best_len = 1, run = 1;
        const float* fix = &v(0, 2);
        for (int32_t i = 2; i <= n; ++i, fix += v.stride) {
            const float t = fix[0], lat = fix[1], lon = fix[2], dt = t - t0;
            dtmin = std::min(dtmin, dt);
            dtmax = std::max(dtmax, dt);
            in_order &= dt > 0.0f;
            // Fixes closer than the positions' own error are within reach whatever their times.
            const float step = step_deg(lat0, lon0, lat, lon);
            const bool reached =
                step <= kNearDeg || within_reach(lat0, lon0, lat, lon, std::max(std::fabs(dt), std::fabs(t - since)));
            if (step != 0.0f) since = t;
            t0 = t, lat0 = lat, lon0 = lon;
            run = reached ? run + 1 : 1;
            if (run > best_len) {
                best_len = run;
                best = i - run + 1;
            }
        }
        if (best_len == n && in_order) {
            // Every fix kept, none a repeat, no step back: the figures are taken.
            st.dtmin = dtmin;
            st.dtmax = dtmax;
            return;
        }
        if (best_len < n) {
            // Each fix's time since its position has stood.
            std::vector<float>& stood = f.scratch.stood;
            stood.assign(std::size_t(n) + 1, 0.0f);
            stood[1] = v(0, 1);
            for (int32_t i = 2; i <= n; ++i)
                stood[std::size_t(i)] = v(1, i) != v(1, i - 1) || v(2, i) != v(2, i - 1) ? v(0, i) : stood[std::size_t(i - 1)];
            const auto reach = [&](int32_t a, int32_t b) {
                return within_reach(v(1, a), v(2, a), v(1, b), v(2, b),
                                    std::max(std::fabs(v(0, b) - v(0, a)), std::fabs(stood[std::size_t(b)] - stood[std::size_t(a)])));
            };
            keep.assign(std::size_t(n) + 1, 0);
            for (int32_t i = best; i < best + best_len; ++i) keep[std::size_t(i)] = 1;
            for (int32_t i = best + best_len, last = best + best_len - 1; i <= n; ++i)
                if (reach(last, i)) keep[std::size_t(last = i)] = 1;
            for (int32_t i = best - 1, last = best; i >= 1; --i)
                if (reach(i, last)) keep[std::size_t(last = i)] = 1;
        }
    }
    int32_t m = 0;
    float dtmin = st.dtmin, dtmax = st.dtmax;
    for (int32_t i = 1; i <= n; ++i) {
        if (!keep.empty() && !keep[std::size_t(i)]) {
            st.left_out.add(f.lines[std::size_t(i - 1)], std::fmod(v(0, i), kDay));
            continue;
        }
        if (m > 0) {
            const float dt = v(0, i) - v(0, m);
            if (dt == 0.0f) {
                ++st.skipped;
                continue;
            }
            dtmin = std::min(dtmin, dt);
            dtmax = std::max(dtmax, dt);
        }
        ++m;
        if (m == i) continue;
        for (int32_t r = 0; r <= 4; ++r) v(r, m) = v(r, i);
        f.lines[std::size_t(m - 1)] = f.lines[std::size_t(i - 1)];
    }
    nrec = m;
    st.dtmin = dtmin;
    st.dtmax = dtmax;
}


// The date of an HFDTE line ("HFDTE150626", "HFDTEDATE:150626,01") as a Julian day; 0 when it gives
// none.
int32_t hfdte_date(std::string_view line) {
    std::string key, val;
    extract_key_val(line, key, val);
    const std::string_view d = key == "HFDTEDATE" ? std::string_view(val).substr(0, 6) : cols(line, 6, 11);
    if (d.size() != 6 || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    const auto two = [&](std::size_t i) { return int32_t(d[i] - '0') * 10 + int32_t(d[i + 1] - '0'); };
    const int32_t day = two(0), month = two(2), yy = two(4);
    if (day < 1 || day > 31 || month < 1 || month > 12) return 0;
    return jd(yy < 80 ? 2000 + yy : 1900 + yy, month, day);
}


void c_record(IgcRead& st, std::string_view line) {
    ++st.ncrec;
    if (st.ncrec == 1) {
        int32_t n = 0;
        if (field_int(cols(line, 24, 25), n)) console_free("C record turnpoints " + std::to_string(n));
        return;
    }
    if (st.task_refused) return;
    if (st.task.size() > std::size_t(maxtp)) {
        report_refused(st.fc, "declared task points", "points de la tâche déclarée", st.ncrec - 1, 0, maxtp + 1);
        st.task_refused = true;
        return;
    }
    field_int(cols(line, 2, 3), st.c_lat_d);
    field_int(cols(line, 4, 8), st.c_lat_m);
    field_int(cols(line, 10, 12), st.c_lon_d);
    field_int(cols(line, 13, 17), st.c_lon_m);
    float lat = static_cast<float>(st.c_lat_d) + static_cast<float>(st.c_lat_m) / 60000.0f;
    float lon = static_cast<float>(st.c_lon_d) + static_cast<float>(st.c_lon_m) / 60000.0f;
    if (cols(line, 9, 9) == "S") lat = -lat;
    if (cols(line, 18, 18) == "W") lon = -lon;
    st.task.push_back({lat, lon, controls_blanked(cols(line, 19, 50))});
    console_free(shortest_text(lat) + " " + shortest_text(lon));
}

// The declared task's points read since the last call written to the records (wp_pp rows 1 and 2,
// nb_igcwp, the names in tpnam); a task refused as too long leaves none (nb_igcwp 0, every name blank).
void declare_task(IgcRead& st, IgcReadResult& result) {
    IgcDeclaredTask& r = result.declared;
    for (; st.task_given < st.task.size(); ++st.task_given) {
        const IgcRead::TaskPoint& p = st.task[st.task_given];
        r.wp_pp(1, r.nb_igcwp) = p.lat;
        r.wp_pp(2, r.nb_igcwp) = p.lon;
        set_text(result.plan.f2.tpnam(r.nb_igcwp), p.name, 32);
        ++r.nb_igcwp;
    }
    if (st.task_refused && !st.refusal_given) {
        st.refusal_given = true;
        r.nb_igcwp = 0;
        for (int n = 0; n <= maxtp; ++n) result.plan.f2.tpnam(n).clear();
    }
}

void i_record(IgcRead& st, std::string_view line) {
    int32_t count = 0;
    if (!field_int(cols(line, 2, 3), count)) return;
    count = std::clamp(count, 0, 36);
    for (int32_t i = 1; i <= count; ++i) {
        const std::size_t c = 4 + 7 * std::size_t(i - 1);
        Ext e;
        if (!field_int(cols(line, c, c + 1), e.c1) || !field_int(cols(line, c + 2, c + 3), e.c2)) continue;
        e.c1 = std::clamp(e.c1, 0, int32_t(kLineLen));
        e.c2 = std::clamp(e.c2, 0, int32_t(kLineLen));
        const std::string_view code = cols(line, c + 4, c + 6);
        if (code == "ENL") st.enl = e;
        else if (code == "MOP") st.mop = e;
        else if (code == "LAD") st.lad = e;
        else if (code == "LOD") st.lod = e;
    }
    console_free("ENL, MOP " + std::to_string(st.enl.c1) + " " + std::to_string(st.enl.c2) + " " +
                 std::to_string(st.mop.c1) + " " + std::to_string(st.mop.c2));
}

void split(std::string_view line, std::string& key, std::string& val) {
    extract_key_val(line, key, val);
    if (key.size() > kKeyLen) key = trimmed(std::string_view(key).substr(0, kKeyLen));
    if (val.size() > kKeyLen) val = trimmed(std::string_view(val).substr(0, kKeyLen));
}

void header_line(IgcRead& st, std::string_view line, OffsetArray<std::string, 1, maxhdr>& hdr, int32_t& nhdr,
                 std::string& key, std::string& val) {
    if (line.empty() || line[0] != 'L') {
        if (nhdr < maxhdr) set_text(hdr(++nhdr), utf8_name(line), 80);
        else ++st.headers_dropped;
    }
    if (!line.empty() && line[0] == 'I') i_record(st, line);
    split(line, key, val);
    if (key == "HFCIDCOMPETITIONID") {
        set_text(st.found.cn, utf8_name(val), 3);
    } else if (key == "HFGPSGPS") {
        st.found.qcndr = val == "CCSS_SOFTWARE_GPS";
        st.found.qgps_alt = st.found.qcndr;
    } else if (key == "HFFTYFRTYPE") {
        st.found.qcndr = val == "CCSS";
        st.found.qcndrtrk = val.find("CondorTracker") != std::string::npos;
        st.found.qgps_alt = st.found.qcndr || st.found.qcndrtrk;
    } else if (key == "HFDTEDATE") {
        set_text(st.found.fldate, val, 8);
    } else if (starts_with(line, "HFDTE")) {
        set_text(st.found.fldate, cols(line, 6, 13), 8);
    }
    if (starts_with(line, "HFDTE")) st.header_date = hfdte_date(line);
}

// A real of an embedded plan line into v: a value that is not finite (or beyond `limit`) is skipped
// with a warning (the first of the file shown, the others logged), as one that does not read.
bool plan_real(IgcRead& st, const std::string& key, const std::string& val, float& v, float limit = 3.0e38f) {
    float x = 0.0f;
    if (!read_real(val, x)) return false;
    if (!(std::fabs(x) <= limit)) {
        const std::string msg = st.fc.file + (cmndta001.qfr ? "/Valeur ignorée : " : "/Value ignored: ") + key + "=" + val;
        if (st.fc.count++ == 0) error_message_rgd(s_warning, msg);
        else log_message_f(msg);
        return false;
    }
    v = x;
    return true;
}

// Generation-2 plan lines after the fixes. Returns false when the plan is refused.
bool plan2_line(IgcRead& st, FlightPlan& P, const std::string& key, const std::string& val, const std::string& infile) {
    rd_fpl_1_t& f1 = P.f1;
    if (key == "LCONFPLLandscape") {
        set_text(P.f2.landscape, controls_blanked(val), 64);
        if (!landscape_name_is_safe(P.f2.landscape)) {
            report_unsafe_landscape(st.fc);
            P.f2.landscape.clear();
        }
    } else if (key == "LCONFPLName") {
        set_text(P.g1.glider, utf8_name(val), 32);
    } else if (key == "LCONFPLWindDir") {
        plan_real(st, key, val, P.w1.winddir(0));
    } else if (key == "LCONFPLWindSpeed") {
        plan_real(st, key, val, P.w1.windspeed(0));
    } else if (key == "LCONFPLThermalsTemp") {
        float v = 0.0f;
        if (plan_real(st, key, val, v)) P.w1.thermalstemp(0) = v + 273.15f;
    } else if (key == "LCONFPLWater") {
        plan_real(st, key, val, P.gm.wmass);
    } else if (key == "LCONFPLFixedMass") {
        plan_real(st, key, val, P.gm.fmass);
    } else if (key == "LCONFPLCount") {
        int32_t n = 0;
        if (read_int(val, n)) {
            if (n >= 32) {
                const bool qfr = cmndta001.qfr;
                std::string msg = qfr ? "XCSoar n'accepte pas plus que 30 points de virage"
                                      : "XCSoar does not support more than 30 turnpoints";
                log_message_f(slash_safe(trimmed(infile)) + " : Count=" + std::to_string(n) + " : " + msg);
                int32_t level = s_error;
                error_message_tit(level, "Rangeguard", msg, false);
                return false;
            }
            P.f0.nb_wp = report_cut(st.fc, "turnpoint count", "nombre de points de virage", n, 0, maxtp + 1);
        }
    } else if (starts_with(key, "LCONFPLTP")) {
        static constexpr std::string_view names[] = {"Name",       "PosX",    "PosY",     "PosZ",
                                                     "Airport",    "SectorType", "Radius", "Angle",
                                                     "Altitude",   "Width",   "Height",   "Azimuth"};
        const std::string_view rest = std::string_view(key).substr(9);
        for (std::size_t k = 0; k < std::size(names); ++k) {
            if (!starts_with(rest, names[k])) continue;
            int32_t n = 0;
            if (!read_int(rest.substr(names[k].size()), n)) return true;
            if (n < 0 || n > maxtp) {
                report_refused(st.fc, "turnpoint", "point de virage", n, 0, maxtp);
                return true;
            }
            switch (k) {
            case 0: set_text(P.f2.tpnam(n), controls_blanked(val), 32); break;
            case 1: plan_real(st, key, val, f1.tpx(n)); break;
            case 2: plan_real(st, key, val, f1.tpy(n)); break;
            case 3: plan_real(st, key, val, f1.tpz(n)); break;
            case 4: read_int(val, f1.tpair(n)); break;
            case 5: read_int(val, f1.tpsec(n)); break;
            case 6: read_int(val, f1.tprad(n)); break;
            case 7: read_int(val, f1.tpang(n)); break;
            case 8: plan_real(st, key, val, f1.tpalt(n)); break;
            case 9: plan_real(st, key, val, f1.tpwid(n)); break;
            case 10: plan_real(st, key, val, f1.tphei(n)); break;
            case 11: plan_real(st, key, val, f1.tpazi(n)); break;
            default: break;
            }
            return true;
        }
    }
    return true;
}

}  // namespace

IgcReadResult read_igc(const std::string& infile, bool qgpsa, int32_t max_fixes) {
    IgcReader reader;
    return reader.read(infile, qgpsa, max_fixes);
}

// A read's lines taken up to the end of the file (or of the plan embedded in it), the fixes laid on
// the flight's time line: all of the read that does not read the records, but for the records a line
// of the embedded plan writes. Ahead of the records' turn (`ahead`), the read stops at such a line
// (the scan then serves no read: `plan_met`), and what it tells is kept in the scan's buffer.
struct IgcReadAhead::Scan {
    std::string name;
    IgcReadResult result;
    IgcRead st;
    bool opened = false, no_memory = false, plan_met = false;
    int read_status = 0;
    std::string open_why, read_why;
    FileId id;
    MessageBuffer told;  // what a scan ahead of its turn told, to be told in the turn
};

namespace {

// The plan and glider a read starts from: nothing of an earlier flight stays.
void reset_flight_records(IgcReadResult& result) {
    result.plan = FlightPlan{};
    init_wp(result.plan);
    result.declared = IgcDeclaredTask{};
}

// The lines of the file `name` (see IgcReadAhead::Scan); the fixes in the scan's result.
void scan_lines(IgcReadAhead::Scan& s, bool qgpsa, int32_t max_fixes, IgcReader::Scratch& scratch, bool ahead) {
    // The file is sized and refused (not a regular file, too large) before anything is allocated.
    LineStream lines;
    const std::string& name = s.name;
    const int open_status = ahead ? lines.open_unnoted(name) : lines.open(name, FileUse::flight);
    s.opened = open_status == 0;
    if (ahead && s.opened) s.id = lines.identity();
    console_free("");
    console_free(name + " " + std::to_string(open_status));
    const bool fr = cmndta001.qfr;
    s.open_why = lines.why();

    IgcReadResult& result = s.result;
    FArray<float, 2>& ppp = result.fixes;
    int32_t& nrec = result.nrec;
    int32_t& nhdr = result.nhdr;
    auto& hdr = result.hdr;
    if (max_fixes > 0 && !ppp.allocate({0, 4}, {1, max_fixes})) max_fixes = 0;
    if (!ahead) reset_flight_records(result);

    IgcRead& st = s.st;
    st.fc.file = file_display_name(name);
    std::string key, val;
    std::string_view line;
    try {
        FixStore fixes(ppp, s.opened ? lines.file_size() : 0, scratch);
        while (s.opened && lines.next(line)) {
            ++st.line_no;
            if (line.size() > kLineLen) line = line.substr(0, kLineLen);
            const char c = line.empty() ? ' ' : line[0];
            if (c == 'C') {
                c_record(st, line);
            } else if (c == 'B') {
                b_record(st, line, qgpsa, fixes, nrec);
            } else if (!st.past_b) {
                header_line(st, line, hdr, nhdr, key, val);
            } else if (c == 'A' || starts_with(line, "HFDTE")) {
                // Another recording joined after the fixes of the first.
                st.new_recordings.push_back({st.line_no, c == 'A' ? 0 : hfdte_date(line)});
            } else if (starts_with(line, "LCONFPL")) {
                split(line, key, val);
                if (key == "LCONFPL[Version]") {
                    st.found.qcndr = true;
                    continue;
                }
                // A line of the plan: it writes the records.
                if (ahead) {
                    s.plan_met = true;
                    return;
                }
                declare_task(st, result);
                if (starts_with(line, "LCONFPLCondor version")) {
                    int32_t v = 0;
                    if (read_int(val, v)) {
                        inst00.condor_version = v / 1000;
                        console_free("condor_version " + std::to_string(inst00.condor_version));
                        if (inst00.condor_version == 3) {
                            result.plan.f0.nvcnd() = 3;
                            console_free("condor_version 3 call read_fpl");
                            // The rest of the file is the plan.
                            TextUnit unit;
                            unit.open_text(lines.rest(), name);
                            FplReadOptions o;
                            o.qverb = verdbg00.qverb;
                            o.qfr = cmndta001.qfr;
                            o.condor3_folder = inst00.instpath3;
                            FplRead plan = read_fpl(unit, o, std::move(result.plan));
                            result.plan = std::move(plan.plan);
                            if (plan.result == 0) st.plan_refused = true;
                            break;
                        }
                    }
                } else if (!plan2_line(st, result.plan, key, val, name)) {
                    st.plan_refused = true;
                    break;
                }
            }
        }
        keep_reachable_fixes(st, fixes, nrec);
        lay_time_line(st, fixes, nrec, result.time_line, fr);
        st.mean = nrec > 1 ? (fixes.time(nrec) - fixes.time(1)) / static_cast<float>(nrec - 1) : 0.0f;
        if (!fixes.hand_over(nrec)) s.no_memory = true;
    } catch (const std::bad_alloc&) { s.no_memory = true; }
    s.read_status = lines.status();
    s.read_why = lines.why();
    lines.close();
    if (s.no_memory) nrec = 0;

    // End of reading.
    console_free(std::to_string(nrec) + " fixes read " + shortest_text(st.dtmin) + " " + shortest_text(st.mean) + " " +
                 shortest_text(st.dtmax) + " HDR " + std::to_string(nhdr));
    if (st.skipped > 0) console_free(std::to_string(st.skipped) + " fixes skipped");
    if (st.headers_dropped > 0) console_free(std::to_string(st.headers_dropped) + " header lines dropped");
}

// The end of a read, in the records' turn: the declared task into the records, then what the read
// tells of the file and the task, and the result.
IgcReadResult finish_read(IgcReadAhead::Scan& s) {
    IgcRead& st = s.st;
    IgcReadResult& result = s.result;
    int32_t& nrec = result.nrec;
    const std::string& name = s.name;
    const bool fr = cmndta001.qfr;
    declare_task(st, result);
    FlightPlan& P = result.plan;
    if (!P.f2.landscape.empty()) console_free(" Landscape, glider : " + P.f2.landscape + " " + P.g1.glider);
    if (s.no_memory) {
        // The memory running out is the run's, wherever it runs out (the memory's status).
        log_message_f(slash_safe(name) + ": Allocate ppsec failed");
        error_message_rgd(s_error, fr ? "Problème d'allocation mémoire" : "Memory allocation problem");
        throw std::bad_alloc();
    } else if (!s.opened) {
        error_message_rgd(s_error, st.fc.file + (fr ? "/Lecture impossible : " : "/Cannot read the file: ") +
                                       s.open_why);
    } else if (s.read_status != 0) {
        error_message_rgd(s_error, st.fc.file + (fr ? "/Lecture interrompue : " : "/Reading stopped: ") + s.read_why);
    } else if (nrec == 0 && !st.plan_refused) {
        const std::string left = time_line_text(st, fr);
        error_message_rgd(s_error, st.fc.file + (fr ? "/Ce n'est pas un fichier IGC utilisable : aucun point de trace"
                                                    : "/Not a usable IGC file: it holds no fix (B record)") +
                                       (left.empty() ? std::string() : "/" + slash_safe(left)));
    } else if (st.bad_fixes > 0) {
        error_message_rgd(s_warning, st.fc.file + "/" + std::to_string(st.bad_fixes) +
                                         (fr ? " enregistrement(s) B ignoré(s) : heure ou position impossible, "
                                               "ou ligne coupée (voir le fichier journal)"
                                             : " B record(s) skipped: impossible time or position, or cut short "
                                               "(see the log file)"));
    }
    if (nrec > 0 && !s.no_memory) {
        for (const std::string& text : {time_line_text(st, fr), st.joined}) {
            if (text.empty()) continue;
            result.warnings.push_back(text);
            error_message_rgd(s_warning, st.fc.file + "/" + slash_safe(text));
        }
    }
    if (st.dropped > 0) {
        std::string msg = st.fc.file + (cmndta001.qfr ? "/Trop de points de trace : " : "/Too many fixes: ") +
                          std::to_string(st.dropped) + (cmndta001.qfr ? " ignorés" : " ignored");
        error_message_rgd(s_warning, msg);
    }
    result.found = st.found;
    if (st.plan_refused) {
        nrec = 0;
        P.f0.nb_wp = 0;
        return std::move(result);
    }
    rd_fpl_0_t& f0 = P.f0;
    if (f0.nb_wp == 0 && result.declared.nb_igcwp > 0) f0.nb_wp = result.declared.nb_igcwp - 1;
    console_free("nb_wp " + std::to_string(f0.nb_wp));
    for (int32_t n = 0; n < std::min(f0.nb_wp, maxtp + 1); ++n)
        console_free(std::to_string(n) + " " + shortest_text(P.f1.tpx(n)) + " " + shortest_text(P.f1.tpy(n)) +
                     " " + shortest_text(P.f1.tpz(n)) + " " + std::to_string(P.f1.tpsec(n)) + " " +
                     std::to_string(P.f1.tpang(n)) + " " + std::to_string(P.f1.tprad(n)) + " " + P.f2.tpnam(n));
    console_free("");
    return std::move(result);
}

}  // namespace

IgcReadResult IgcReader::read(const std::string& infile, bool qgpsa, int32_t max_fixes) {
    IgcReadAhead::Scan s;
    s.name = trimmed(infile);
    scan_lines(s, qgpsa, max_fixes, scratch_, false);
    return finish_read(s);
}

IgcReadAhead::IgcReadAhead() = default;
IgcReadAhead::~IgcReadAhead() = default;
IgcReadAhead::IgcReadAhead(IgcReadAhead&&) noexcept = default;
IgcReadAhead& IgcReadAhead::operator=(IgcReadAhead&&) noexcept = default;

IgcReadAhead read_igc_ahead(const std::string& infile, bool qgpsa) {
    IgcReadAhead ahead;
    try {
        auto s = std::make_unique<IgcReadAhead::Scan>();
        s->name = trimmed(infile);
        IgcReader::Scratch scratch;
        {
            const TellInto tell(s->told);
            scan_lines(*s, qgpsa, 0, scratch, true);
        }
        // Only a whole read of a file opened serves; anything else is read again in the turn.
        if (s->opened && !s->no_memory && s->read_status == 0 && !s->plan_met) ahead.scan_ = std::move(s);
    } catch (const std::bad_alloc&) {
        ahead.scan_.reset();
    }
    return ahead;
}

const FArray<float, 2>* IgcReadAhead::fixes(int32_t& n) const {
    n = scan_ ? scan_->result.nrec : 0;
    return scan_ && scan_->result.fixes.allocated() ? &scan_->result.fixes : nullptr;
}

std::optional<IgcReadResult> IgcReader::read_from(IgcReadAhead& ahead, const std::string& infile) {
    if (!ahead.scan_ || ahead.scan_->name != trimmed(infile)) return std::nullopt;
    IgcReadAhead::Scan& s = *ahead.scan_;
    // The run's own report, log or trace is never taken for a flight: such a file is read again here,
    // and refused as any read refuses it.
    if (!account_read_clash(s.id, false).empty()) return std::nullopt;
    account_note(s.id, s.name, FileUse::flight);
    give_out(s.told);
    reset_flight_records(s.result);
    IgcReadResult r = finish_read(s);
    ahead.scan_.reset();
    return r;
}

std::string IgcReadResult::on_one_line() const {
    std::string line;
    for (const std::string& w : warnings) line += (line.empty() ? "" : cmndta001.qfr ? " ; " : "; ") + w;
    return line;
}

std::string header_glider_type(const OffsetArray<std::string, 1, maxhdr>& hdr, int32_t nhdr) {
    for (int32_t k = 1; k <= std::min(nhdr, maxhdr); ++k) {
        const std::string& l = hdr(k);
        if (l.size() < 5 || l[0] != 'H' || l.compare(2, 3, "GTY") != 0) continue;
        const std::size_t colon = l.find(':');
        if (colon == std::string::npos) continue;
        return left_adjust(trimmed(std::string_view(l).substr(colon + 1)));
    }
    return std::string();
}
