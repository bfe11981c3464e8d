#include "check/check_reports.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/trace.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "settings/read_local.hpp"
#include "shared/airspace_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/units_records.hpp"
#include "terrain/topogr.hpp"

namespace {

std::string hms_trim(float t) {
    std::string s;
    to_hms(t, s, 20);
    return left_adjust(s);
}
// The text without trailing blanks, then one blank: where "at lt + 2" puts the next piece.
void at_next(std::string& msg, const std::string& piece) {
    msg = trimmed(msg);
    msg += ' ';
    msg += piece;
}
std::string percent(float part, float whole) {
    const float p = whole > 0.0f ? 100.0f * part / whole : 0.0f;
    return left_adjust(fmt_f(p, 5, 1)) + "%";
}
std::string int_text(float v) {
    std::string b;
    int32_t lb = 0;
    i2b(nint(v), b, lb);
    return b;
}

// The summary file is built in memory and written whole when the check ends, through a temporary
// name renamed into place, so a failed write leaves the previous file as it was.
struct Summary {
    bool open = false;
    std::string name;
    std::string text;
};
Summary g_sum;

std::string summary_name(const std::string& infile) {
    const std::size_t dot = infile.rfind('.');
    std::string base = dot == std::string::npos ? std::string() : infile.substr(0, dot);
    std::string name = base + "_SUMMARY.txt";
    if (name.size() > 200) name.resize(200);
    return name;
}

std::string padded(std::string line, std::size_t width) {
    if (line.size() < width) line.append(width - line.size(), ' ');
    return line;
}
// The label in columns 1..col-1 (cut when longer), then the value.
std::string at_column(const std::string& label, std::size_t col, const std::string& value) {
    std::string s = label.substr(0, std::min(label.size(), col - 1));
    s.append(col - 1 - s.size(), ' ');
    return s + value;
}

}  // namespace

std::string end_of_check_message(const CheckOutcome& o) {
    const bool fr = cmndta001.qfr;
    std::string msg = o.flight + " : ";
    at_next(msg, hms_trim(o.dt_noloc) + (fr ? " hors local" : " outside gliding range"));
    std::string s = std::string("(") + (fr ? "F=" : "GR=") + fmt_i(nint(loca00.fcalc), 2);
    if (rguard00.qwind) {
        float speed = 0.0f, dir = 0.0f;
        get_wind(speed, dir);
        s += ";W=" + int_text(speed * units.fcvv) + trimmed(unitc.cunitv) + "-" + int_text(dir);
    }
    s += ";DH=" + int_text(loca00.sfty_h * units.fcvalt) + "/" + int_text(loca00.sfty_g * units.fcvalt) + " " +
         trimmed(unitc.cunitalt);
    s += rguard00.qtez ? ";TE)" : ")";
    at_next(msg, s);
    at_next(msg, (fr ? "sur " : "out of ") + hms_trim(o.dt_fly));
    at_next(msg, "(" + percent(o.dt_noloc, o.dt_fly) + ")");
    if (loca00.sfty_f > 0.0f && o.dt_flat > 0.0f) {
        msg += " -- " + hms_trim(o.dt_flat);
        at_next(msg, fr ? " en dessous de" : " below");
        msg += " " + left_adjust(fmt_i(nint(loca00.sfty_f * units.fcvalt), 3)) + " " + trimmed(unitc.cunitalt) +
               " AGL (" + percent(o.dt_flat, o.dt_fly) + ")";
    }
    if (as0003.qcheckas && o.as_dt_tot > 0.0f) {
        msg += " -- " + hms_trim(o.as_dt_tot);
        at_next(msg, fr ? " EA" : " AS");
        msg += " (" + percent(o.as_dt_tot, o.dt_fly) + ")";
    }
    if (msg.size() > 256) msg.resize(256);
    return trimmed(msg);
}

void summary_open() {
    const bool fr = cmndta001.qfr;
    g_sum = Summary{};
    g_sum.open = true;
    g_sum.name = summary_name(loca_c.infile);
    rg_check::trace("SUMMARY FILE", g_sum.name);
    g_sum.text += at_column(fr ? "Finesse de travail :" : "Working glide ratio :", 30, fmt_f(loca00.fcalc, 5, 1)) + "\n";
    g_sum.text += at_column(fr ? "Hauteur \xE0 l'arriv\xE9" "e :" : "Safety height at arrival :", 30,
                            fmt_i(nint(loca00.sfty_h), 5)) + "\n";
    g_sum.text += at_column(fr ? "Hauteur mini au-dessus du sol :" : "Minimal ground clearance :", 30,
                            fmt_i(nint(loca00.sfty_g), 5)) + "\n";
    g_sum.text += "\n";
}

void summary_event(bool local, float t, float x, float y, float z) {
    if (!g_sum.open) return;
    std::string ts;
    to_hms(t, ts, 20);
    float lat = 0.0f, lon = 0.0f;
    xytolatlon(x, y, lat, lon);
    std::string clat, clon;
    dms(lat, 1, clat);
    dms(lon, 2, clon);
    const std::string line = at_column(local ? "Local OK" : "Sortie local", 16, trimmed(ts)) + " " + trimmed(clat) +
                             " " + trimmed(clon) + fmt_i(nint(z), 5);
    g_sum.text += padded(line, 512) + "\n";
}

void summary_airspace(float as_dt_tot) {
    if (!g_sum.open) return;
    g_sum.text += "\n\n";
    const auto& dt = airspace_mod.as_dt;
    for (int32_t k = 0; dt.allocated() && k < as0001.nb_zon && k <= dt.ubound(1); ++k) {
        if (!(dt(k) > 0.0f)) continue;
        const std::string name =
            airspace_mod.as_nm.allocated() && k <= airspace_mod.as_nm.ubound(1) ? trimmed(airspace_mod.as_nm(k)) : "";
        std::string ts;
        to_hms(dt(k), ts, 20);
        g_sum.text += at_column(trimmed(ts), 10, name) + "\n";
        console_free(trimmed(ts) + " " + name);
    }
    std::string ts;
    to_hms(as_dt_tot, ts, 20);
    g_sum.text += at_column(trimmed(ts), 10, "total") + "\n";
    console_free(trimmed(ts) + " total");
}

void summary_close(const std::string& message) {
    if (!g_sum.open) return;
    if (!message.empty()) {
        const std::size_t sep = message.find(" : ");
        g_sum.text += "\n" + (sep == std::string::npos ? message : message.substr(sep + 3)) + "\n";
    }
    const std::string tmp = g_sum.name + ".tmp";
    bool ok = false;
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (f) {
            f.write(g_sum.text.data(), std::streamsize(g_sum.text.size()));
            f.close();
            ok = bool(f);
        }
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, g_sum.name, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        error_message_rgd(1, (cmndta001.qfr ? "Fichier non \xE9" "crit : " : "File not written: ") + slash_safe(g_sum.name));
    }
    g_sum = Summary{};
}


namespace {

std::FILE* g_report = nullptr;

std::string hms_lead(float t) {
    std::string s;
    to_hms(t, s, 20);
    return trimmed(s);
}

// A name as a report field: French decimal points become commas as in the rest of the line; quoted
// when it holds the separator, a quote or a line end; an apostrophe before a leading formula sign.
std::string name_field(std::string v, bool fr) {
    if (fr) std::replace(v.begin(), v.end(), '.', ',');
    const char sep = fr ? ';' : ',';
    if (!v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@')) v.insert(0, "'");
    if (v.find(sep) != std::string::npos || v.find('"') != std::string::npos || v.find('\n') != std::string::npos ||
        v.find('\r') != std::string::npos) {
        std::string q = "\"";
        for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        v = q + "\"";
    }
    return v;
}

// A number field: French decimal commas.
std::string num_field(std::string v, bool fr) {
    if (fr) std::replace(v.begin(), v.end(), '.', ',');
    return v;
}

}  // namespace

void set_batch_report(std::FILE* f) { g_report = f; }

std::string batch_report_line(const CheckOutcome& o) {
    const bool fr = cmndta001.qfr;
    const std::string sep = fr ? ";" : ",";
    auto pct = [&](float part) {
        return num_field(fmt_f(o.dt_fly > 0.0f ? 100.0f * part / o.dt_fly : 0.0f, 5, 1), fr) + "%";
    };
    std::vector<std::string> f;
    f.push_back(name_field(trimmed(rdigc000.cn), fr));
    // The flight file's name keeps the dot of its ".igc" extension in French lines.
    std::string file = o.flight;
    if (fr) {
        std::string up = file;
        majusc(up);
        const std::size_t igc = up.find(".IGC");
        file = name_field(file, true);
        if (igc != std::string::npos && file.size() == o.flight.size()) file[igc] = '.';
    } else {
        file = name_field(file, false);
    }
    f.push_back(file);
    const std::string d = trimmed(rdigc000.fldate);
    f.push_back(d.size() >= 6 ? d.substr(0, 2) + "/" + d.substr(2, 2) + "/20" + d.substr(4, 2) : std::string());
    f.push_back(pct(o.dt_noloc));
    f.push_back(num_field(fmt_f(o.dt_noloc, 8, 1), fr));
    f.push_back(hms_lead(o.dt_noloc));
    f.push_back(hms_lead(o.dt_fly));
    f.push_back(fmt_i(nint(o.dh_mean * units.fcvalt), 6));
    // 1111 stands for a missing height that could not be computed.
    f.push_back(o.dh_noloc_max >= 1111.0f ? std::string("=NA()") : fmt_i(nint(o.dh_noloc_max * units.fcvalt), 6));
    f.push_back(name_field(trimmed(ggg001.glider), fr));
    f.push_back(fmt_i(nint(loca00.fcalc), 4));
    f.push_back(fmt_i(nint(loca00.sfty_h * units.fcvalt), 4));
    f.push_back(fmt_i(nint(loca00.sfty_g * units.fcvalt), 4));
    if (loca00.sfty_f > 0.0f) {
        f.push_back(pct(o.dt_flat));
        f.push_back(num_field(fmt_f(o.dt_flat, 8, 1), fr));
        f.push_back(hms_lead(o.dt_flat));
        std::string m = "=NA()";
        if (o.dt_flat > 0.0f && o.dhg_min < 10000.0f) {
            int32_t lb = 0;
            f2b(o.dhg_min, m, "(F8.1)", lb);
            m = num_field(m, fr);
        }
        f.push_back(m);
    }
    if (as0003.qcheckas) {
        f.push_back(pct(o.as_dt_tot));
        f.push_back(num_field(fmt_f(o.as_dt_tot, 8, 1), fr));
        f.push_back(hms_lead(o.as_dt_tot));
    }
    std::string line;
    for (std::size_t k = 0; k < f.size(); ++k) line += (k ? sep : std::string()) + f[k];
    return trimmed(line);
}

void write_batch_line(const CheckOutcome& o) {
    if (!g_report) return;
    const std::string line = batch_report_line(o) + "\n";
    std::fputs(line.c_str(), g_report);
    std::fflush(g_report);
}

void write_track_profile(const CheckOutcome& o) {
    const bool fr = cmndta001.qfr;
    std::string name = o.flight_base;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    const std::string fnam = "Tracks/" + name + ".csv";
    std::string text = fr ? "t,Altitude,Sol,Hauteur manquante" : "t,Altitude,Ground,Missing height";
    subs_dot_comma(text);
    text = padded(text, 512) + "\n";
    const auto& p = rangeguard_mod.ppsec;
    for (int32_t n = 1; n <= loca02.ntot; ++n) {
        std::string ts;
        to_hms(p(0, n), ts, 20);
        int32_t ii = 0, jj = 0;
        float tx = 0.0f, ty = 0.0f, zg = -999.0f;
        if (rechxy_i(p(1, n), p(2, n), ii, jj, tx, ty)) zg = z_ground_i(ii, jj, tx, ty, altitude.zp);
        std::string line = trimmed(ts) + "," + left_adjust(fmt_f(p(3, n), 8, 1)) + "," + left_adjust(fmt_f(zg, 8, 1)) +
                           "," + left_adjust(fmt_f(p(4, n), 8, 1));
        subs_dot_comma(line);
        text += trimmed(line) + "\n";
    }
    // Written whole through a temporary name; skipped when there is no Tracks folder.
    const std::string tmp = fnam + ".tmp";
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return;
    f.write(text.data(), std::streamsize(text.size()));
    f.close();
    std::error_code ec;
    if (f) std::filesystem::rename(tmp, fnam, ec);
    if (!f || ec) {
        std::filesystem::remove(tmp, ec);
        error_message_rgd(1, (fr ? "Fichier non \xE9" "crit : " : "File not written: ") + slash_safe(fnam));
    }
}
