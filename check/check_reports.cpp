#include "check/check_reports.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/units_records.hpp"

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

// The report line, the track profile, the GeoJSON file and the route profiles belong to the report
// work that follows the check; until it is in place they write nothing.
void write_batch_line(const CheckOutcome&) {}
void write_track_profile(const CheckOutcome&) {}
void write_deg(int32_t, const RoutePoints&, const std::string&) {}
