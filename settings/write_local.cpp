#include "settings/write_local.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "foundation/atomic_write.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_paths.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLineMax = 256;

// The forms of the wind's speed and direction: their decimals, and whether the speed is written in
// km/h rather than the display unit.
struct WindForm {
    int decimals = 1;      // the speed's
    int dir_decimals = 1;  // the direction's
    bool kmh = false;
    float speed = 0.0f;      // the speed written (km/h)
    float direction = 0.0f;  // the direction written (degrees)
};

// What one run knows besides the settings records.
struct WriteCtx {
    bool exchange = false;     // the target is the setup program's exchange file
    float wind_speed = 0.0f;   // km/h
    float wind_dir = 0.0f;     // degrees
    WindForm wind;             // as wind_fit finds them
};

using Former = std::string (*)(const WriteCtx&);

// ---- Number forms --------------------------------------------------------------------------------

std::string sw(bool q) { return q ? "1" : "0"; }

std::string integer(int32_t n) {
    std::string b;
    int32_t lb = 0;
    i2b(n, b, lb);
    return b;
}

// A real with d decimals, trailing zeros and point removed. A value too wide for the usual field
// is written in a wider one, so that it reads back.
std::string real(float x, int d, int width = 8) {
    std::string b;
    int32_t lb = 0;
    const std::string fmt = "(F" + std::to_string(width) + "." + std::to_string(d) + ")";
    f2b(x, b, fmt, lb);
    if (b.find('*') != std::string::npos) {
        const std::string wide = "(F40." + std::to_string(d) + ")";
        f2b(x, b, wide, lb);
    }
    return b;
}

std::string speed_label() { return trimmed(unitc.cunitv); }
std::string dist_label() { return trimmed(unitc.cunitdis); }

// ---- Numbers that read back as held ------------------------------------------------------------------
//
// A number is written as its form has always written it (the display unit, the usual decimals) when
// that text gives the program the value it holds once read back. Else, for a number with a unit, the
// same in the unit the program holds it in (metres, km/h), with its unit word: what the pilot wrote
// in metres in a file in feet comes back in metres. Else the fewest more decimals that read back the
// value (no more than a single-precision value carries; failing that, the text that comes nearest).
// So 0.5 for ENL_Threshold or 30.5 m is what the next start uses, and a value that reads back already
// keeps its usual text.

using NumberForm = std::function<std::string(int)>;  // the text with k decimals
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The first text, by decimals from d on and then by form, whose read-back gives x.
std::string fitted(float x, int d, const std::vector<NumberForm>& forms,
                   const std::function<float(const std::string&)>& read_back) {
    std::string best;
    double best_error = std::numeric_limits<double>::infinity();
    for (int k = d; k <= d + 8; ++k)
        for (const NumberForm& form : forms) {
            const std::string t = form(k);
            const float y = read_back(t);
            const double e = std::isfinite(y) ? std::fabs(double(y) - double(x)) : std::numeric_limits<double>::infinity();
            if (best.empty() || e < best_error) {
                best = t;
                best_error = e;
            }
            if (e == 0.0) return best;
        }
    return best;
}

// A number with k decimals; with none, the rounding the forms have always used.
std::string number(float x, int k) { return k == 0 ? integer(nint(x)) : real(x, k, 16); }

float read_real(const std::string& t) {
    float y = kNaN;
    return list_read(t, y) == LR_OK ? y : kNaN;
}
// A real of the settings with d decimals as the usual form, then as many more as it needs.
std::string real_kept(float x, int d, int width = 8) {
    return fitted(x, d, {[&](int k) { return real(x, k, width); }}, read_real);
}

// An altitude in the display unit (a whole number), else in metres.
std::string alt(float metres) {
    const std::string label = trimmed(unitc.cunitalt);
    return fitted(metres, 0,
                  {[&](int k) { return number(metres * units.fcvalt, k) + label; },
                   [&](int k) { return number(metres, k) + "m"; }},
                  [](const std::string& t) {
                      float y = kNaN;
                      return decode_alt(t, units.nunitalt, y) == 0 ? y : kNaN;
                  });
}

// A speed held in km/h as the reader reads it back (km/h, within 0..200).
float speed_read(const std::string& t) {
    float y = kNaN;
    return decode_speed(t, units.nunitv, y) == 0 ? std::clamp(y, 0.0f, 200.0f) : kNaN;
}
// A distance held in metres as the reader reads it back.
float dist_read(const std::string& t) {
    float y = kNaN;
    return decode_dist(t, units.nunitdis, y) == 0 ? y : kNaN;
}

// The forms of the wind's speed and direction that give back the wind vector in force: the same
// decimals for both first, then each its own, then the floats a few last places either side of the
// speed and the direction, each at its own decimals. The speed and the direction are found again from
// the wind's components (a square root and an arc tangent), a last place or two off the floats the
// pilot's texts gave at times (a system's trigonometry a last place off from another's makes them
// miss elsewhere): a text of the floats found may then give other components.
WindForm wind_fit(float speed, float direction) {
    const auto error_of = [](const WindForm& f) {
        const float s = speed_read(f.kmh ? real(f.speed, f.decimals) + " km/h"
                                         : real(f.speed * units.fcvv, f.decimals) + " " + speed_label());
        const float a = read_real(real(f.direction, f.dir_decimals));
        if (!std::isfinite(s) || !std::isfinite(a)) return std::numeric_limits<double>::infinity();
        const SettingsWind w = wind_vector(s, a);
        return std::fabs(double(w.wnd_x) - loca00.wnd_x) + std::fabs(double(w.wnd_y) - loca00.wnd_y);
    };
    WindForm best{1, 1, false, speed, direction};
    double best_error = std::numeric_limits<double>::infinity();
    const auto better = [&](const WindForm& f) {
        const double e = error_of(f);
        if (e < best_error) {
            best = f;
            best_error = e;
        }
        return e == 0.0;
    };
    for (int k = 1; k <= 8; ++k)
        for (bool kmh : {false, true})
            if (better({k, k, kmh, speed, direction})) return best;
    for (int ks = 1; ks <= 8; ++ks)
        for (int kd = 1; kd <= 8; ++kd)
            for (bool kmh : {false, true})
                if (ks != kd && better({ks, kd, kmh, speed, direction})) return best;
    const auto step = [](float x, int n) {
        for (; n > 0; --n) x = std::nextafter(x, std::numeric_limits<float>::infinity());
        for (; n < 0; ++n) x = std::nextafter(x, -std::numeric_limits<float>::infinity());
        return x;
    };
    constexpr int kPlaces = 3;
    for (int ds = -kPlaces; ds <= kPlaces; ++ds)
        for (int da = -kPlaces; da <= kPlaces; ++da)
            for (bool kmh : {false, true})
                if (better({8, 8, kmh, step(speed, ds), step(direction, da)})) return best;
    return best;
}
std::string wind_speed_text(const WriteCtx& ctx) {
    return ctx.wind.kmh ? real(ctx.wind.speed, ctx.wind.decimals) + " km/h"
                        : real(ctx.wind.speed * units.fcvv, ctx.wind.decimals) + " " + speed_label();
}

std::string colour(int32_t c) { return rgb2txt(c); }
std::string key(int32_t code) {
    std::string b;
    int32_t lb = 0;
    k2b(code, b, lb);
    return b;
}

// ---- The written keys ----------------------------------------------------------------------------

struct WrittenKey {
    std::string_view key;
    Former form;
};

#define W(k, expr) {k, [](const WriteCtx& ctx) -> std::string { (void)ctx; return expr; }}

const WrittenKey kWritten[] = {
    // Switches.
    W("Optimise", sw(rguard00.qopt_sort)),
    W("Show_paths", sw(rguard00.qshodeg)),
    W("Show_unreachable", sw(trn002.qshow_unreach)),
    W("Lat_Lon_Grid", sw(rguard00.qdrawgrid)),
    W("Total_Energy", sw(rguard00.qtez)),
    W("Disable_Warnings", sw(verdbg00.qdis_wrn)),
    W("Auto_Recompute", sw(rguard00.qautocalc)),
    W("Ignore_Final_Glide", sw(rguard00.qdir_fin)),
    W("Auto L/D", sw(rguard00.qautowg)),
    W("Calibrate_Alt", sw(rguard00.qrecal)),
    W("Use_GPS_Alt", sw(rguard00.qforce_gps_a)),
    W("Write_Summary", sw(rguard00.qwrsum)),
    W("Local_Grid_refining", sw(rguard00.qrefgri)),
    W("Automatic_Decentering", sw(rguard00.qdecentr)),
    W("Show_Reachable_Init", sw(rguard00.qdisreach_0)),
    W("Show_Wall_Clock", sw(rguard00.qshowwallclock)),
    W("Check Airspace", sw(as0003.qcheckas)),
    W("Simplify_Distant_Airspace", sw(as0003.qcoarsedist)),
    W("Confirm_Update", sw(rguard00.qupdconf)),
    W("Wait", sw(rguard00.qwait)),
    W("Arm_Start", sw(rguard00.qarmstart)),
    W("Cunimb", sw(rguard00.qcnb)),
    W("Cunimb_transparent_labels", sw(rguard00.qcnbtranslabel)),
    W("Hide_Cunimb_in_Thermals", sw(rguard00.qcnbhidethrm)),
    W("Center_Thermal", sw(rguard00.qcenterterm)),
    W("Real_Time_Wind", sw(rguard00.qrt_wind)),
    W("Show_WX", sw(rguard00.qwxz)),
    W("Use_Menus", sw(rguard00.qmenu)),
    W("Show_Profile", sw(rguard00.qprfvis)),
    W("Auto_Update_Wind_Shading", sw(relsh001.autoupdatewindshading)),
    // Integers.
    W("Version_Number", integer(rguard00.nvers)),
    W("Number_of_threads", integer(rguard00.num_threads)),
    W("Paths_frequency", integer(loca00.ngra)),
    W("Display_map", integer(rguard00.displaymap)),
    W("Show_Arrival_Height", integer(loca00.m_arralt)),
    W("Grid_size", integer(rguard00.k_gri)),
    W("Max_Grid_size", integer(rguard00.k_mxgri)),
    W("Max_passes", integer(rguard00.max_pass)),
    W("Display_Reachable", integer(rguard00.ndisreach)),
    W("Airspace_mem_size", integer(as0003.as_maxmeg)),
    W("Auto_Update_Data", integer(cmndta001.nauto_upd)),
    // The links of the moving-map mode, which this program never runs: nothing sets them; written
    // as none.
    W("Port", integer(0)),
    W("Forward Port", integer(0)),
    W("Maximum_retries", integer(0)),
    W("Font Size", integer(rguard00.txtfontsize)),
    W("StopWait", integer(rguard00.stopwait)),
    W("Cunimb_Max_Points", integer(rguard00.cnbmaxpts)),
    W("Thermal_Dots", integer(rguard00.dotsduration)),
    W("Use_Toolbar", integer(rguard00.toolbar)),
    W("Auto Thermal Mode", integer(rguard00.autotherm)),
    W("Preset_View", integer(rguard00.presetview)),
    W("Profile_Opacity", integer(rguard00.degopa)),
    W("Profile_Position", integer(rguard00.prfpos)),
    W("Default_Map", integer(rguard00.nrelsha)),
    // Altitudes.
    W("Safety_height", alt(loca00.sfty_h)),
    W("Ground_clearance", alt(loca00.sfty_g)),
    W("Min_AGL_height", alt(loca00.sfty_f)),
    W("Max_Arrival_Height_Shown", alt(loca00.arralt)),
    W("Interpolation_threshold", alt(rguard00.int_thr)),
    W("Finish_Min_Alt", alt(rd_fpl_4.finishminalt)),
    // Reals.
    W("ENL_Threshold", real_kept(rdigc001.enl_thr, 0)),
    W("TP_separation", real_kept(rd_fpl_4.tp_septhr, 0)),
    W("Time_step", real_kept(loca00.dt_chk, 1)),
    W("Working_L/D", real_kept(loca00.fcalc_igc, 1)),
    W("Wind_Dir", real(ctx.wind.direction, ctx.wind.dir_decimals)),
    W("Auto Thermal Turn Rate", real(loca00.thermturnrate, 1)),
    W("Auto Thermal Time Constant", real(loca00.thermtau, 1)),
    W("Airspace_proximity_factor", real_kept(as0002.as_near_fact, 2)),
    W("Relief_Shading_Slope_1", real_kept(relsh001.relsh_smin, 2)),
    W("Relief_Shading_Slope_2", real_kept(relsh001.relsh_smax, 2)),
    W("Relief_Shading_Contrast", real_kept(relsh001.relsh_cntr, 2)),
    W("Wind_Shading_Sun_Angle", real_kept(relsh001.relsh_swnd, 2)),
    W("Plane_scale", real_kept(rguard00.planescale, 3)),
    W("Wind_arrow_scale", real_kept(rguard00.windscale, 3)),
    W("Task_line_width", real_kept(rguard00.widtsk, 3)),
    // Colours.
    W("Wind_arrow_color", colour(rguard00.colwnd1)),
    W("Task_line_color", colour(rguard00.coltsk)),
    W("Weather_zone_color", colour(rguard00.colwxz)),
    W("Border_color", colour(rguard00.colrng)),
    // Key bindings.
    W("Key Reset Task", key(rguard00.keyrsttsk)),
    W("Key Therm Center", key(rguard00.keythrcnt)),
    W("Key Zoom In", key(rguard00.keyzoomin)),
    W("Key Zoom Out", key(rguard00.keyzoomout)),
    W("Key Zoom Preset", key(rguard00.keyzoompre)),
    W("Key Cunimb", key(rguard00.keycunimb)),
    W("Key Map", key(rguard00.keymap)),
    W("Key Show Next TP", key(rguard00.keynexttp)),
    W("Key Show Prev TP", key(rguard00.keyprevtp)),
    W("Key GoTo Next TP", key(rguard00.keyvalnexttp)),
    W("Key Show Reach", key(rguard00.keyshorch)),
    W("Key Show FPL", key(rguard00.keyfplview)),
    W("Key Show GR", key(rguard00.keyshoggr)),
    W("Key Help", key(rguard00.keyhelp)),
    W("Key Show Elev. Profile", key(rguard00.keyshoprf)),
    W("Key Perf Degr Coeff Incr", key(rguard00.keyfcoeff_p)),
    W("Key Perf Degr Coeff Decr", key(rguard00.keyfcoeff_m)),
    W("Key Togg TE", key(rguard00.keytogte)),
    // Texts.
    W("Condor 2 path", trimmed(rguard01.condor_2_path)),
    W("LK8000_Map_Path", trimmed(rguard01.lk8000_map_path)),
    W("COM port", std::string()),
    W("Commands", left_adjust(rguard01.toolbar_list)),
    // Values computed or chosen.
    W("L/D_Sfty_Fact", fitted(loca00.fcoeff, 0, {[](int k) { return number(100.0f * loca00.fcoeff, k); }},
                              [](const std::string& t) { return std::clamp(read_real(t), 10.0f, 100.0f) / 100.0f; })),
    W("Wind_Speed", wind_speed_text(ctx)),
    W("Transition_Speed",
      fitted(loca00.vtrans, 1,
             {[](int k) { return real(loca00.vtrans * 3.6f * units.fcvv, k) + " " + speed_label(); },
              [](int k) { return real(loca00.vtrans * 3.6f, k) + " km/h"; }},
             [](const std::string& t) { return speed_read(t) / 3.6f; })),
    W("Airspace_Margin",
      fitted(float(rguard00.maxtaskmargin), 0,
             {[](int k) { return number(float(rguard00.maxtaskmargin) * units.fcvdis, k) + " " + dist_label(); },
              [](int k) { return number(float(rguard00.maxtaskmargin), k) + " km"; }},
             [](const std::string& t) { return float(std::max(nint(dist_read(t) / 1000.0f), 25)); })),
    W("Airspace_info_distance",
      fitted(as0002.as_near_lis_dist, 0,
             {[](int k) { return number(as0002.as_near_lis_dist * 0.001f * units.fcvdis, k) + " " + dist_label(); },
              [](int k) { return number(as0002.as_near_lis_dist, k) + " m"; }},
             dist_read)),
    {"Max_Reachable_Area_Size",
     [](const WriteCtx&) -> std::string {
         const int32_t cells = (rguard00.nrcdim0 - 1) / 2 - 1;
         const float d = static_cast<float>(cells) * 180.0f;
         console_free("Max_Reachable_Area_Size - WRITE " + std::to_string(rguard00.nrcdim0) + " " +
                      std::to_string(cells));
         return real(d * 0.001f * units.fcvdis, 3, 10) + " " + dist_label();
     }},
    W("Centered_View_Size", real(rguard00.centered_view_size * 0.001f * units.fcvdis, 2, 10) + " " + dist_label()),
    W("KbdHook_Auto_Restart", integer(nint(static_cast<float>(rguard00.kbdautorst) / 60.0f))),
    W("Window Size", rguard02.wsize_x < 0 && rguard02.wsize_y < 0
                         ? std::string("FULL")
                         : integer(rguard02.wsize_x) + "x" + integer(rguard02.wsize_y)),
    W("Window Position", rguard02.wpos_x < -100000 ? std::string("AUTO")
                                                   : integer(rguard02.wpos_x) + "," + integer(rguard02.wpos_y)),
    W("Units", units.nunit == 1 ? std::string("Imperial")
                                : units.nunit == 2 ? std::string("Australian") : std::string("Metric")),
    {"LA_select",
     [](const WriteCtx&) -> std::string {
         if (!trimmed(rguard01.listfile).empty()) return left_adjust(rguard01.listfile);
         std::string s;
         for (int i = 0; i <= 4; ++i) s += (i ? "," : "") + sw(lz0000.quse(i));
         return s;
     }},
    W("Show Airspace", std::string(!as0003.qshowas ? "0" : as0003.qshowas_act ? "2" : "1")),
    {"Active Airspace Classes",
     [](const WriteCtx&) -> std::string {
         bool all = true;
         std::string s;
         int n = 0;
         for (int i = 0; i <= typ_unc; ++i) {
             if (!as0001.qseltyp(i)) {
                 all = false;
                 continue;
             }
             s += (s.empty() ? "" : ",") + trimmed(as000c.typ0(i));
             ++n;
         }
         // A single class takes a comma after it: the reader reads a name without one as nothing. No
         // class at all is a list of none (",": an empty value would leave every class on).
         return all ? std::string("ALL") : n <= 1 ? s + "," : s;
     }},
    W("Condor user folder", rguard00.qdocreg ? std::string("AUTO") : trimmed(rguard01.condor_user_path)),
    W("AirspaceFile", trimmed(!trimmed(rguard01.aspurl).empty() ? rguard01.aspurl : as000c.aspfile)),
    {"Profile_max_alt",
     [](const WriteCtx&) -> std::string {
         if (rguard00.eprf_max == eprf_auto) return "AUTO";
         std::string s = alt(static_cast<float>(rguard00.eprf_height));
         if (rguard00.eprf_max == eprf_agl) s += " AGL";
         else if (rguard00.eprf_max == eprf_bas) s += " BASE";
         else if (rguard00.eprf_max == eprf_cur) s += " CUR";
         return s;
     }},
    W("TrnFile", to_inst_form(trimmed(ctx.exchange ? trn00c.trnfile : rguard01.trnf_00))),
    {"MapFile",
     [](const WriteCtx& ctx) -> std::string {
         std::string s = to_inst_form(trimmed(ctx.exchange ? rguard01.mapfile : rguard01.mapf_00));
         console_free("MapFile " + s);
         return s;
     }},
    W("CupFile", std::string()),
    // The moving-map mode's forward address, cloud-marker lists and map-name suffixes: nothing of this
    // program sets them; written empty (the address as one blank, as with no forward port).
    W("Forward Address", std::string(" ")),
    W("Cunimb_exclude", std::string()),
    W("Cunimb_favourites", std::string()),
    W("Map_Suffixes", std::string()),
};
#undef W

const WrittenKey* find_written(std::string_view k) {
    for (const WrittenKey& w : kWritten)
        if (w.key == k) return &w;
    return nullptr;
}


void fail_message(const std::string& text) {
    int32_t st = s_error;
    std::string msg = text;
    error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
}

}  // namespace

std::vector<std::string_view> settings_written_keys() {
    std::vector<std::string_view> keys;
    for (const WrittenKey& w : kWritten) keys.push_back(w.key);
    return keys;
}

bool written_value(std::string_view k, bool exchange, std::string& value) {
    const WrittenKey* w = find_written(k);
    if (!w || k == "CupFile") return false;
    WriteCtx ctx;
    ctx.exchange = exchange;
    get_wind(ctx.wind_speed, ctx.wind_dir);
    ctx.wind = wind_fit(ctx.wind_speed, ctx.wind_dir);
    value = w->form(ctx);
    return true;
}

SettingsWritten write_local_settings(const std::string& file) {
    SettingsWritten result;
    WriteCtx ctx;
    get_wind(ctx.wind_speed, ctx.wind_dir);
    ctx.wind = wind_fit(ctx.wind_speed, ctx.wind_dir);
    console_free("WR_LOCAL_INI " + real(ctx.wind_speed, 4) + " " + real(ctx.wind_dir, 4));

    const std::string given = trimmed(file);
    ctx.exchange = given.find("_TMP_") != std::string::npos;
    std::string target;
    // A Linux path is taken exactly: another file whose name differs only in case is not this one.
    if (is_windows_path(given)) target = linux_path(given);
    else if (given.find('/') != std::string::npos) target = given;
    else target = settings_folder() + given;
    const std::string templ = program_data_file("Rangeguard_default.ini");
    const std::string orig = settings_folder() + "Rangeguard.ini";
    log_message_f("\"sce_file : " + templ + "\"");
    log_message_f("\"ori_file : " + orig + "\"");
    log_message_f("\"new_file : " + target + "\"");
    if (verdbg00.qdbg_l_0) console_free(target);

    const bool fr = cmndta001.qfr;
    auto write_failed = [&](int err, const std::string& why) {
        console_free("wr_local_ini: " + target + " " + why);
        fail_message(settings_write_error_text(target, err));
        return SettingsWritten{true, {}};
    };

    // The whole new text is made first: nothing is touched when the template cannot be read.
    std::vector<std::string> lines;
    const int terr = read_settings_lines(templ, kLineMax, lines, FileUse::settings_template);
    if (terr != 0) {
        fail_message(settings_open_error_text(templ, terr));
        result.failed = true;
        return result;
    }
    std::string text;
    bool cup_written = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '*') continue;  // a note of the template
        if (trimmed(line).empty() || line[0] == '#' || line.find('=') == std::string::npos) {
            text += trimmed(line) + "\r\n";
            continue;
        }
        const std::string k = trimmed(left_adjust(line.substr(0, line.find('='))));
        const WrittenKey* w = find_written(k);
        if (!w) {
            text += trimmed(line) + "\r\n";
            continue;
        }
        // Values are written whole, however long (a reader takes lines of up to settings_line_max).
        if (k == "CupFile") {
            if (cup_written) continue;
            cup_written = true;
            if (loca00.nbcup <= 0) text += "CupFile=\r\n";  // kept for the user to fill in
            for (int i = 1; i <= loca00.nbcup; ++i) {
                const std::string url = trimmed(rguard01.cupurl(i));
                const std::string entry = url.empty() ? to_inst_form(trimmed(rguard01.cupfile(i))) : url;
                text += k + "=" + entry + "\r\n";
            }
            continue;
        }
        text += trimmed(k + "=" + w->form(ctx)) + "\r\n";
    }
    // A value too long to be read back would be lost on the next start: refused, the file kept.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end - start > settings_line_max) {
            const std::string head = text.substr(start, std::min<std::size_t>(end - start, 60));
            return write_failed(E2BIG, "line longer than " + std::to_string(settings_line_max) + " bytes: " + head);
        }
        start = end + 2;
    }

    // The previous file is kept as a new backup, written as safely as the file itself; a backup
    // already there (the user's, or an earlier one) is never replaced: the first free name is taken.
    if (file_info(target)) {
        std::string old;
        BackupWrite b;
        b.err = read_regular_file(target, std::uintmax_t(1) << 30, old, FileUse::settings);
        if (b.err == 0) b = write_backup(target, old, FileUse::settings_backup);
        const std::string backup = b.err == 0 ? b.path : backup_name(target, 1);
        log_message_f("\"bak_file : " + backup + "\"");
        console_free("COPY : " + target + " -> " + backup);
        console_free("COPY : " + std::to_string(b.err) + " " + b.why);
        if (b.err != 0) {
            fail_message(slash_safe(target) + (fr ? " :/ Copie vers :" : " :/ Copy to :") + slash_safe(backup) +
                         (fr ? "/Impossible" : "/Failed"));
            result.failed = true;
            return result;
        }
        result.backup = b.path;
    }

    std::string why;
    const int err = write_file_atomic(target, text, why, LinkPolicy::follow, WriteAs{FileUse::settings, {}});
    if (err != 0) return write_failed(err, why);
    return result;
}

bool wr_local_ini(const std::string& file) { return write_local_settings(file).failed; }
