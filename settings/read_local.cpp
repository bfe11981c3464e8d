#include "settings/read_local.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>

#include "foundation/hvc.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_paths.hpp"
#include "settings/update_webfile.hpp"
#include "settings/web_config.hpp"
#include "shared/shared_state.hpp"

namespace {

constexpr std::size_t kLineMax = settings_line_max;  // a longer line is not read
constexpr int kKeyTableMax = 50;       // key codes kept for the duplicate count
constexpr float kNone = std::numeric_limits<float>::lowest();  // no bound below
constexpr float kOpen = std::numeric_limits<float>::max();     // no bound above

bool qfr() { return cmndta001.qfr; }

// State of one reading.
struct Reader {
    std::string file;
    float wind_speed = 0.0f;     // km/h, from "Wind_Speed"
    float wind_dir = 0.0f;       // degrees, from "Wind_Dir"
    int ncup_lines = 0;          // "CupFile" lines met in this file
    std::vector<int32_t> tmpkey; // key codes read, in file order
    int nkeys = 0;               // lines whose key the reader knows
    SettingsValueCheck check;    // how the value of the line being applied was taken
    bool told = false;           // the line's handler has told the log of it already
    int nline = 0;               // the number and text of the line being applied (0: none)
    std::string line;
    std::vector<SettingsNote> notes;  // the lines not taken as written
    bool unknown = false;        // the line's key is no setting of this program nor of the other mode
    int vtrans_line = 0;         // line numbers of the last "Transition_Speed" and "Wind_Speed" lines
    int wind_line = 0;           // (0: not in the file)
    float vtrans_kmh = -1.0f;    // the transition speed the file gave, km/h (-1: none)
    bool units_selected = false; // a "Units" line selected a unit system
    // The reach grid's two exponents as the file gives them (-1: no line, or a line not taken), with
    // the number and text of the Max_Grid_size line: both are applied once the file is read, so
    // that their meaning does not depend on the order of their lines (finish_grid).
    int32_t grid_k = -1;
    int32_t max_grid_k = -1;
    int max_grid_line = 0;
    bool max_grid_told = false;  // the Max_Grid_size line is told already (its value out of bounds)
    std::string max_grid_text, max_grid_value;
};

// The keys of the moving-map mode, which this program never runs: read by nobody, written from the
// template, and passed over without a word.
constexpr std::string_view kOtherModeKeys[] = {
    "Port", "Forward Port", "Forward Address", "COM port", "Wait", "Arm_Start", "Font Size", "Maximum_retries",
    "Profile_Opacity", "Profile_max_alt", "Preset_View", "Centered_View_Size", "Profile_Position", "Show_Profile",
    "StopWait", "KbdHook_Auto_Restart", "Cunimb", "Cunimb_Max_Points", "Hide_Cunimb_in_Thermals",
    "Cunimb_transparent_labels", "Center_Thermal", "Thermal_Dots", "Real_Time_Wind", "Show_WX", "Cunimb_exclude",
    "Cunimb_favourites", "Use_Menus", "Use_Toolbar", "Commands", "Auto Thermal Mode", "Auto Thermal Turn Rate",
    "Auto Thermal Time Constant", "Map_Suffixes", "Default_Map", "Auto_Update_Wind_Shading",
};

// One line not taken as written: said on the console and, unless its teller logged it already, in the
// log; kept in the reading's notes.
void note(Reader& r, SettingsNoteKind kind, int nline, const std::string& key, const std::string& written,
          const std::string& used, const std::string& why, const std::string& text, bool log = true) {
    console_free(text);
    if (log) log_message_f("{W}\"" + text + "\"");
    SettingsNote n;
    n.kind = kind;
    n.file = r.file;
    n.line = nline;
    n.key = key;
    n.written = written;
    n.used = used;
    n.why = why;
    n.text = text;
    r.notes.push_back(std::move(n));
}

// "<file> line N: " in the language of the messages.
std::string at_line(const std::string& file, int nline) {
    return file + (cmndta001.qfr ? " ligne " : " line ") + std::to_string(nline) + (cmndta001.qfr ? " : " : ": ");
}

// ---- The bounds of the numbers -----------------------------------------------------------------------

const std::vector<SettingsBound> kBounds = {
    {"Time_step", 1.0f, 600.0f, kNone, false, "s"},
    {"Paths_frequency", 1.0f, 999.0f, kNone, false, ""},  // three digits, as the template writes it
    {"Ground_clearance", 10.0f, 1000.0f, kNone, false, "m"},
    {"Safety_height", 0.0f, 1000.0f, kNone, false, "m"},
    {"Min_AGL_height", 0.0f, 1000.0f, kNone, false, "m"},
    {"Finish_Min_Alt", 0.0f, 10000.0f, kNone, false, "m"},
    {"Working_L/D", 2.0f, 100.0f, 0.0f, true, ""},
    {"L/D_Sfty_Fact", 10.0f, 100.0f, kNone, false, "%"},
    {"Transition_Speed", 0.0f, 200.0f, kNone, false, "km/h"},
    {"Wind_Speed", 0.0f, 200.0f, kNone, false, "km/h"},
    {"ENL_Threshold", kNone, kOpen, 0.0f, true, ""},
    {"TP_separation", kNone, kOpen, 0.0f, true, "m"},
    {"Max_Reachable_Area_Size", kNone, kOpen, 0.0f, true, "m"},  // its grid is cut to reach_half_side_max
    {"Grid_size", kNone, 3.0f, 0.0f, false, ""},
    {"Max_Grid_size", kNone, 3.0f, 0.0f, false, ""},
    {"Max_passes", 1.0f, kOpen, 0.0f, false, ""},
    {"Interpolation_threshold", 0.0f, 1000.0f, kNone, false, "m"},
    {"Number_of_threads", 1.0f, float(mxthrds), kNone, false, ""},
    {"Display_Reachable", kNone, kOpen, 1.0f, false, ""},
    {"Display_map", 1.0f, 3.0f, kNone, false, ""},
    {"Max_Arrival_Height_Shown", 0.0f, kOpen, kNone, false, "m"},
    {"Default_Map", 0.0f, 3.0f, kNone, false, ""},
    {"Airspace_mem_size", 64.0f, 32767.0f, kNone, false, "MB"},  // the room of one airspace read (airspace_room)
    {"Airspace_proximity_factor", 1.0f, 5.0f, kNone, false, ""},
    {"Airspace_Margin", 25.0f, kOpen, kNone, false, "km"},
};

// How the console traces write a setting's number (f2b_text).
constexpr std::string_view kTraceNumber = "(F16.4)";
std::string num_text(float x) { return settings_number_text(x); }
std::string with_unit(float x, std::string_view unit) { return settings_number_text(x, unit); }

// The line's value is taken otherwise than it is written.
void misread(Reader& r, const std::string& used, const std::string& en, const std::string& fr) {
    r.check.use = ValueUse::misread;
    r.check.used = used;
    r.check.reason = qfr() ? fr : en;
}

// Text left after the number of a single-number value is not read: told.
void trailing(Reader& r, std::string_view v, const std::vector<std::string_view>& unit_words, const std::string& used) {
    const std::string rest = text_after_number(v, unit_words);
    if (rest.empty()) return;
    const bool comma = starts_decimal_comma(rest);
    misread(r, used,
            "\"" + rest + "\" after the number is not read" + (comma ? " (the decimal point is written '.')" : ""),
            "« " + rest + " » après le nombre n'est pas lu" + (comma ? " (la virgule décimale s'écrit « . »)" : ""));
}

// x brought within the bounds of `key`; false when the bounds do not take it (the setting then keeps
// its value). How it was taken goes into the line's check.
bool bounded(Reader& r, std::string_view key, float& x) {
    const SettingsBound* b = settings_bound(key);
    if (!b) return true;
    const bool fr = qfr();
    auto bound_text = [&](float v) { return with_unit(v, b->unit); };
    if (b->ignored_below != kNone && (x < b->ignored_below || (b->ignored_at && x == b->ignored_below))) {
        if (r.check.use == ValueUse::as_written) {
            r.check.use = ValueUse::ignored;
            r.check.reason = b->ignored_at ? bound_text(b->ignored_below) + (fr ? " ou moins" : " or below")
                                           : (fr ? "sous " : "below ") + bound_text(b->ignored_below);
        }
        return false;
    }
    const float y = std::min(std::max(x, b->lo), b->hi);
    if (y != x) {
        r.check.used = bound_text(y);
        if (r.check.use == ValueUse::as_written) {
            r.check.use = ValueUse::clamped;
            r.check.reason = y > x ? (fr ? "sous " : "below ") + bound_text(b->lo) : (fr ? "au-dessus de " : "above ") + bound_text(b->hi);
        }
    }
    x = y;
    return true;
}

// A logical value: only 1, Y or y as first character mean yes; 0, N or n mean no; anything else is
// read as no, which is told.
bool logical(Reader& r, const std::string& v) {
    const bool yes = is_true(v);
    const char c = v.empty() ? '0' : v[0];
    if (!yes && c != '0' && c != 'N' && c != 'n')
        misread(r, "0", "read as 0, no (yes is 1 or Y, no is 0 or N)", "lu comme 0, non (oui : 1 ou Y, non : 0 ou N)");
    return yes;
}

// A handler applies one value; it returns 0 when the value was applied or ignored by the table's rule,
// non-zero when it cannot be read (the member is then unchanged).
using Handler = int (*)(Reader&, const std::string&);

// ---- Value forms ---------------------------------------------------------------------------------

// The first item of the value as an integer or a real, free format. 0 when read; text after the
// number is told.
int rd_int(Reader& r, const std::string& v, int32_t& x) {
    int32_t y = x;
    if (list_read(v, y) != LR_OK) return 1;
    x = y;
    trailing(r, v, {}, std::to_string(y));
    return 0;
}
int rd_real(Reader& r, const std::string& v, float& x) {
    float y = x;
    if (list_read(v, y) != LR_OK || !std::isfinite(y)) return 1;
    x = y;
    trailing(r, v, {}, num_text(y));
    return 0;
}
int rd_alt(Reader& r, const std::string& v, float& m) {
    float y = 0.0f;
    if (decode_alt(v, units.nunitalt, y) != 0 || !std::isfinite(y)) return 1;
    m = y;
    trailing(r, v, {"m", "ft"}, with_unit(y, "m"));
    return 0;
}
int rd_dist(Reader& r, const std::string& v, float& m) {
    float y = 0.0f;
    if (decode_dist(v, units.nunitdis, y) != 0 || !std::isfinite(y)) return 1;
    m = y;
    trailing(r, v, {"km", "nm", "m"}, with_unit(y, "m"));
    return 0;
}
int rd_speed(Reader& r, const std::string& v, float& kmh) {
    float y = 0.0f;
    if (decode_speed(v, units.nunitv, y) != 0 || !std::isfinite(y)) return 1;
    kmh = y;
    trailing(r, v, {"km/h", "kmh", "kph", "kt", "kts"}, with_unit(y, "km/h"));
    return 0;
}
// A colour: one of the names, or "#" and six hexadecimal digits; anything else is told (grey, or
// the digits that were read).
int32_t colour(Reader& r, const std::string& v) {
    std::string t = v;
    const int32_t c = txt2rgb(t);
    const std::string u = trimmed(t);  // upper case
    bool known = false;
    for (std::string_view n : {"BLACK", "WHITE", "GREY", "GRAY", "RED", "GREEN", "BLUE", "CYAN", "MAGENTA", "YELLOW"})
        known = known || u == n;
    if (!known && u.size() == 7 && u[0] == '#')
        known = std::all_of(u.begin() + 1, u.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
    if (!known)
        misread(r, rgb2txt(c), "not a colour (a name such as red, or #RRGGBB)",
                "pas une couleur (un nom comme red, ou #RRGGBB)");
    return c;
}

// Derived colours through the HVC model: the value inverted (wind arrow) or the hue turned by 180
// degrees (reach border).
int32_t derive_colour(int32_t col, bool invert_value) {
    int32_t r = 0, g = 0, b = 0, h = 0, v = 0, c = 0;
    cunpack(col, r, g, b);
    rgbhvc(r, g, b, h, v, c);
    if (invert_value) v = 100 - v;
    else h += 180;
    tsthvc(h, v, c, true);
    int32_t r2 = 0, g2 = 0, b2 = 0;
    hvcrgb(h, v, c, r2, g2, b2);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X -> %02X%02X%02X", r, g, b, r2, g2, b2);
    console_free(buf);
    return r2 * 65536 + g2 * 256 + b2;
}

bool begins_with_http(std::string_view s) { return s.substr(0, 4) == "http"; }

std::string after_last_slash(std::string_view s) {
    std::size_t k = s.rfind('/');
    return std::string(k == std::string_view::npos ? s : s.substr(k + 1));
}

// ---- Handlers ------------------------------------------------------------------------------------

#define FLAG(name, member) \
    int name(Reader& r, const std::string& v) { (member) = logical(r, v); return 0; }

FLAG(h_auto_ld, rguard00.qautowg)
FLAG(h_optimise, rguard00.qopt_sort)
FLAG(h_ign_final, rguard00.qdir_fin)
FLAG(h_calibrate, rguard00.qrecal)
FLAG(h_gps_alt, rguard00.qforce_gps_a)
FLAG(h_write_sum, rguard00.qwrsum)
FLAG(h_auto_recomp, rguard00.qautocalc)
FLAG(h_dis_wrn, verdbg00.qdis_wrn)
FLAG(h_loc_refine, rguard00.qrefgri)
FLAG(h_decentr, rguard00.qdecentr)
FLAG(h_reach_init, rguard00.qdisreach_0)
FLAG(h_show_paths, rguard00.qshodeg)
FLAG(h_show_unreach, trn002.qshow_unreach)
FLAG(h_grid, rguard00.qdrawgrid)
FLAG(h_total_energy, rguard00.qtez)
FLAG(h_wall_clock, rguard00.qshowwallclock)
FLAG(h_check_as, as0003.qcheckas)
FLAG(h_simplify_as, as0003.qcoarsedist)
FLAG(h_confirm_upd, rguard00.qupdconf)
#undef FLAG

int h_time_step(Reader& r, const std::string& v) {
    float x = loca00.dt_chk;
    if (rd_real(r, v, x)) return 1;
    if (bounded(r, "Time_step", x)) loca00.dt_chk = x;
    return 0;
}
int h_paths_freq(Reader& r, const std::string& v) {
    int32_t n = loca00.ngra;
    if (rd_int(r, v, n)) return 1;
    float x = float(n);
    if (bounded(r, "Paths_frequency", x)) loca00.ngra = int32_t(x);
    return 0;
}
// An altitude key: read, bounded, stored.
int bounded_alt(Reader& r, const std::string& v, std::string_view key, float& member) {
    float x = 0.0f;
    if (rd_alt(r, v, x)) return 1;
    if (bounded(r, key, x)) member = x;
    return 0;
}
int h_ground_clear(Reader& r, const std::string& v) { return bounded_alt(r, v, "Ground_clearance", loca00.sfty_g); }
int h_safety_h(Reader& r, const std::string& v) { return bounded_alt(r, v, "Safety_height", loca00.sfty_h); }
int h_min_agl(Reader& r, const std::string& v) { return bounded_alt(r, v, "Min_AGL_height", loca00.sfty_f); }
int h_finish_min(Reader& r, const std::string& v) {
    if (bounded_alt(r, v, "Finish_Min_Alt", rd_fpl_4.finishminalt)) return 1;
    console_free("FinishMinAlt " + f2b_text(rd_fpl_4.finishminalt, kTraceNumber));
    return 0;
}
int h_working_ld(Reader& r, const std::string& v) {
    float x = 0.0f;
    if (rd_real(r, v, x)) return 1;
    if (!bounded(r, "Working_L/D", x)) return 0;
    loca00.fcalc = x;
    loca00.fcalc_igc = x;
    return 0;
}
int h_ld_factor(Reader& r, const std::string& v) {
    float x = 0.0f;
    if (rd_real(r, v, x)) return 1;
    if (bounded(r, "L/D_Sfty_Fact", x)) loca00.fcoeff = x / 100.0f;
    return 0;
}
int h_vtrans(Reader& r, const std::string& v) {
    float x = 0.0f;
    if (rd_speed(r, v, x)) return 1;
    if (bounded(r, "Transition_Speed", x)) {
        loca00.vtrans = x / 3.6f;
        r.vtrans_kmh = x;
    }
    console_free("vtrans " + f2b_text(loca00.vtrans, kTraceNumber));
    return 0;
}
int h_wind_speed(Reader& r, const std::string& v) {
    float x = 0.0f;
    int st = rd_speed(r, v, x);
    if (st == 0 && bounded(r, "Wind_Speed", x)) r.wind_speed = x;
    console_free("wnd " + f2b_text(r.wind_speed, kTraceNumber) + " " + std::to_string(st));
    return st;
}
// The direction the wind comes from, taken within 0..360: -90 is 270, 400 is 40.
int h_wind_dir(Reader& r, const std::string& v) {
    float x = 0.0f;
    if (rd_real(r, v, x)) return 1;
    // Brought within the circle from the number as written (in double precision: 99999999 is 279,
    // which single precision would make 280).
    double written = x;
    list_read(v, written);
    if (x < 0.0f || x > 360.0f) {
        double w = std::fmod(written, 360.0);
        if (w < 0.0) w += 360.0;
        const float y = float(w);
        if (r.check.use == ValueUse::as_written) {
            r.check.use = ValueUse::wrapped;
            r.check.reason = qfr() ? "une direction se compte de 0 à 360" : "a direction counts from 0 to 360";
        }
        r.check.used = num_text(y);
        x = y;
    }
    r.wind_dir = x;
    return 0;
}
int h_enl(Reader& r, const std::string& v) {
    float x = 0.0f;
    if (rd_real(r, v, x)) return 1;
    if (bounded(r, "ENL_Threshold", x)) rdigc001.enl_thr = x;
    return 0;
}
int h_tp_sep(Reader& r, const std::string& v) {
    float x = 0.0f;
    if (rd_real(r, v, x)) return 1;
    if (bounded(r, "TP_separation", x)) rd_fpl_4.tp_septhr = x;
    return 0;
}

int h_cupfile(Reader& r, const std::string& v) {
    console_free("NBCUP " + std::to_string(loca00.nbcup) + " " + std::to_string(r.ncup_lines));
    // The file's first CupFile line replaces a single entry (at start-up the built-in address).
    if (r.ncup_lines == 0 && loca00.nbcup == 1) loca00.nbcup = 0;
    ++r.ncup_lines;
    if (trimmed(v).empty()) return 0;  // "CupFile=" names no file
    if (loca00.nbcup >= maxcup) {
        std::string msg = cmndta001.qfr
            ? "Plus de 10 fichiers .CUP définis dans le fichier :\n" + slash_safe(r.file) + "\n" +
                  slash_safe(v) + " pas pris en compte"
            : "More than 10 .CUP files  defined in file:\n" + slash_safe(r.file) + "\n" +
                  slash_safe(v) + " ignored";
        int32_t st = s_warning;
        error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
        const std::string why = cmndta001.qfr ? "plus de 10 fichiers .CUP : pas pris en compte" : "more than 10 .CUP files: ignored";
        note(r, SettingsNoteKind::not_used, r.nline, "CupFile", v, "", why, at_line(r.file, r.nline) + r.line + ": " + why,
             false);
        r.told = true;
        return 0;
    }
    std::string name = v;
    if (!begins_with_http(name)) resolve_settings_path(name);
    for (int i = 1; i <= loca00.nbcup; ++i)
        if (rguard01.cupfile(i) == name || rguard01.cupurl(i) == name) return 0;
    ++loca00.nbcup;
    rguard01.cupfile(loca00.nbcup) = name;
    rguard01.cupurl(loca00.nbcup).clear();
    return 0;
}
int h_la_select(Reader& r, const std::string& v) {
    if (v.find(',') != std::string::npos) {
        std::string rest = v;
        bool readable = true;
        for (int i = 0; i <= 4; ++i) {
            std::string item;
            extract_comma(rest, item);
            item = trimmed(left_adjust(item));
            lz0000.quse(i) = is_true(item);
            readable = readable && !item.empty() && std::string_view("01YyNn").find(item[0]) != std::string_view::npos;
        }
        if (!readable || !trimmed(rest).empty()) {
            std::string used;
            for (int i = 0; i <= 4; ++i) used += std::string(i ? "," : "") + (lz0000.quse(i) ? "1" : "0");
            misread(r, used, "five values 1 or 0 are read, one per class of field",
                    "cinq valeurs 1 ou 0 sont lues, une par classe de terrain");
        }
    } else {
        rguard01.listfile = v;
    }
    return 0;
}
int h_trnfile(Reader&, const std::string& v) {
    std::string name = v;
    console_free("TRN " + name);
    resolve_settings_path(name);
    console_free("TRN " + name);
    trn00c.trnfile = name;
    rguard01.trnf_00 = name;
    return 0;
}
int h_mapfile(Reader&, const std::string& v) {
    std::string name = v;
    resolve_settings_path(name);
    rguard01.mapfile = name;
    rguard01.mapf_00 = name;
    return 0;
}
int h_condor2(Reader&, const std::string& v) {
    rguard01.condor_2_path = v;
    return 0;
}
int h_lk8000(Reader&, const std::string& v) {
    rguard01.lk8000_map_path = v;
    return 0;
}
int h_user_folder(Reader&, const std::string& v) {
    if (v.empty() || v == "AUTO") {
        rguard00.qdocreg = true;
    } else {
        rguard01.condor_user_path = v;
        rguard00.qdocreg = false;
    }
    return 0;
}

int h_reach_size(Reader& r, const std::string& v) {
    float d = 0.0f;
    if (rd_dist(r, v, d)) return 1;
    float asked = d;
    if (!bounded(r, "Max_Reachable_Area_Size", asked)) return 0;
    // Half the side in 90 m cells, plus one, raised to a multiple of 4.
    double half = std::floor(static_cast<double>(d * 0.5f / 90.0f));
    int32_t n = static_cast<int32_t>(std::min(half, 1.0e6)) + 1;
    if (n % 4 != 0) n += 4 - n % 4;
    if (n > reach_half_side_max) {
        n = reach_half_side_max;
        const std::string text = "Max_Reachable_Area_Size " + trimmed(v) +
                                 (cmndta001.qfr ? " : trop grand pour la mémoire, réduit à " : ": too large for memory, cut to ") +
                                 std::to_string((2 * n - 2) * 90 / 1000) + " km";
        log_message_f("{W}\"" + text + "\"");
        r.told = true;
        note(r, SettingsNoteKind::taken_otherwise, r.nline, "Max_Reachable_Area_Size", v,
             std::to_string((2 * n - 2) * 90 / 1000) + " km", qfr() ? "trop grand pour la mémoire" : "too large for memory",
             at_line(r.file, r.nline) + text, false);
        if (r.check.use != ValueUse::misread) {
            r.check.use = ValueUse::clamped;
            r.check.reason = qfr() ? "trop grand pour la mémoire" : "too large for memory";
        }
        r.check.used = std::to_string((2 * n - 2) * 90 / 1000) + " km";
    }
    rguard00.nrcdim0 = 2 * n + 1;
    console_free("Max_Reachable_Area_Size - READ " + f2b_text(d, kTraceNumber) + " " + std::to_string(n));
    return 0;
}
int32_t pow2(int32_t k) { return 1 << std::clamp(k, 0, 30); }
// Grid_size and Max_Grid_size are kept as the file gives them and applied together at the end of
// the reading (finish_grid), whatever the order of their lines.
int h_grid_size(Reader& r, const std::string& v) {
    int32_t k = 0;
    if (rd_int(r, v, k)) return 1;
    float x = float(k);
    if (!bounded(r, "Grid_size", x)) return 0;
    r.grid_k = std::min(k, 3);
    return 0;
}
int h_max_grid(Reader& r, const std::string& v) {
    int32_t k = 0;
    if (rd_int(r, v, k)) return 1;
    float x = float(k);
    if (!bounded(r, "Max_Grid_size", x)) return 0;
    r.max_grid_k = std::min(k, 3);
    r.max_grid_line = r.nline;
    r.max_grid_text = r.line;
    r.max_grid_value = v;
    r.max_grid_told = r.check.use != ValueUse::as_written;
    return 0;
}
// Applies the reach grid's exponents the reading found, in whatever order their lines came: the
// finest step from Grid_size, the coarsest from Max_Grid_size and never below the finest; a reading
// with a Grid_size line and none of Max_Grid_size gives the coarsest step 8. True when the value of
// Max_Grid_size was raised to Grid_size's.
bool finish_grid(const Reader& r) {
    if (r.grid_k < 0 && r.max_grid_k < 0) return false;
    if (r.grid_k >= 0) {
        rguard00.k_gri = r.grid_k;
        rguard00.min_gri = pow2(r.grid_k);
    }
    const int32_t asked = r.max_grid_k >= 0 ? r.max_grid_k : 3;
    rguard00.k_mxgri = std::max(std::max(rguard00.k_gri, 0), asked);
    rguard00.max_gri = pow2(rguard00.k_mxgri);
    console_free("Grid_size " + std::to_string(rguard00.k_gri) + " " + std::to_string(rguard00.min_gri) + " " +
                 std::to_string(rguard00.max_gri));
    return r.max_grid_k >= 0 && rguard00.k_mxgri > r.max_grid_k;
}
// The check of a Max_Grid_size value raised to Grid_size's.
void raised_to_grid_size(SettingsValueCheck& c) {
    c.use = ValueUse::clamped;
    c.used = std::to_string(rguard00.k_mxgri);
    c.reason = qfr() ? "pas moins que Grid_size" : "not below Grid_size";
}
int h_max_passes(Reader& r, const std::string& v) {
    int32_t n = 0;
    if (rd_int(r, v, n)) return 1;
    float x = float(n);
    if (bounded(r, "Max_passes", x)) rguard00.max_pass = std::max(n, 1);
    return 0;
}
int h_interp(Reader& r, const std::string& v) { return bounded_alt(r, v, "Interpolation_threshold", rguard00.int_thr); }
// Out of the reader's range, the thread count is told and brought within it; how many threads run
// is decided where they are used.
int h_threads(Reader& r, const std::string& v) {
    int32_t n = rguard00.num_threads;
    int st = rd_int(r, v, n);
    float x = float(n);
    if (st == 0 && bounded(r, "Number_of_threads", x)) rguard00.num_threads = std::clamp(n, 1, mxthrds);
    console_free("THREADS " + std::to_string(rguard00.num_threads) + " " + std::to_string(st));
    return st;
}
int h_disp_reach(Reader& r, const std::string& v) {
    int32_t n = 0;
    if (rd_int(r, v, n)) return 1;
    float x = float(n);
    if (bounded(r, "Display_Reachable", x)) rguard00.ndisreach = n;
    return 0;
}

// "Units" acts through set_units, which the reading calls for every line; a value that selects no
// unit system keeps the one in force, which is told.
int h_units(Reader& r, const std::string& v) {
    const std::string_view head = std::string_view(v).substr(0, 3);
    r.units_selected = r.units_selected || head == "Met" || head == "Imp" || head == "Aus";
    if (head != "Met" && head != "Imp" && head != "Aus")
        misread(r, units.nunit == 1 ? "Imperial" : units.nunit == 2 ? "Australian" : "Metric",
                "not Metric, Imperial or Australian: the units in force stay",
                "ni Metric, ni Imperial, ni Australian : les unités en cours restent");
    return 0;
}
int h_display_map(Reader& r, const std::string& v) {
    int32_t n = rguard00.displaymap;
    if (rd_int(r, v, n)) return 1;
    float x = float(n);
    if (bounded(r, "Display_map", x)) rguard00.displaymap = std::clamp(n, 1, 3);
    return 0;
}
int h_arr_alt(Reader& r, const std::string& v) { return bounded_alt(r, v, "Max_Arrival_Height_Shown", loca00.arralt); }
int h_show_arr(Reader& r, const std::string& v) { return rd_int(r, v, loca00.m_arralt); }
int h_plane_scale(Reader& r, const std::string& v) { return rd_real(r, v, rguard00.planescale); }
int h_wind_scale(Reader& r, const std::string& v) { return rd_real(r, v, rguard00.windscale); }
int h_wind_col(Reader& r, const std::string& v) {
    rguard00.colwnd1 = colour(r, v);
    rguard00.colwnd2 = derive_colour(rguard00.colwnd1, true);
    return 0;
}
int h_task_width(Reader& r, const std::string& v) { return rd_real(r, v, rguard00.widtsk); }
int h_task_col(Reader& r, const std::string& v) {
    rguard00.coltsk = colour(r, v);
    return 0;
}
int h_wx_col(Reader& r, const std::string& v) {
    rguard00.colwxz = colour(r, v);
    return 0;
}
int h_border_col(Reader& r, const std::string& v) {
    rguard00.colrng = colour(r, v);
    rguard00.colrnginv = derive_colour(rguard00.colrng, false);
    return 0;
}
int h_slope1(Reader& r, const std::string& v) { return rd_real(r, v, relsh001.relsh_smin); }
int h_slope2(Reader& r, const std::string& v) { return rd_real(r, v, relsh001.relsh_smax); }
int h_contrast(Reader& r, const std::string& v) { return rd_real(r, v, relsh001.relsh_cntr); }
int h_sun_angle(Reader& r, const std::string& v) { return rd_real(r, v, relsh001.relsh_swnd); }
int h_default_map(Reader& r, const std::string& v) {
    int32_t n = rguard00.nrelsha;
    if (rd_int(r, v, n)) return 1;
    float x = float(n);
    if (bounded(r, "Default_Map", x)) rguard00.nrelsha = std::clamp(n, 0, 3);
    return 0;
}

// "a" then "b" split at the first `sep`; each applied when it reads; only "b" failing is an error (a
// first number that cannot be read is told).
int split_pair(Reader& r, const std::string& v, char sep, int32_t& a, int32_t& b) {
    std::size_t k = v.find(sep);
    std::string first = v.substr(0, k);
    std::string second = k == std::string::npos ? std::string() : v.substr(k + 1);
    const bool first_read = rd_int(r, first, a) == 0;
    const int st = rd_int(r, second, b);
    if (st == 0 && !first_read)
        misread(r, std::to_string(a) + std::string(1, sep) + std::to_string(b),
                "the first number cannot be read: it keeps its value", "le premier nombre est illisible : il garde sa valeur");
    return st;
}
int h_window_size(Reader& r, const std::string& v) {
    if (v == "FULL") {
        rguard02.wsize_x = -1;
        rguard02.wsize_y = -1;
        return 0;
    }
    return split_pair(r, v, 'x', rguard02.wsize_x, rguard02.wsize_y);
}
int h_window_pos(Reader& r, const std::string& v) {
    if (v == "AUTO") {
        rguard02.wpos_x = -999999;
        rguard02.wpos_y = -999999;
        return 0;
    }
    return split_pair(r, v, ',', rguard02.wpos_x, rguard02.wpos_y);
}

int h_asp_file(Reader&, const std::string& v) {
    as000c.aspfile = v;
    return 0;
}
// 0 hidden, 1 shown, 2 the active zones shown; another number is told.
int h_show_as(Reader& r, const std::string& v) {
    int32_t n = 0;
    if (rd_int(r, v, n)) return 1;
    as0003.qshowas = n >= 1;
    as0003.qshowas_act = n == 2;
    if (n < 0 || n > 2)
        misread(r, n >= 1 ? "1" : "0", "0 (hidden), 1 (shown) or 2 (active zones) is read",
                "0 (cachés), 1 (montrés) ou 2 (zones actives) est lu");
    return 0;
}
int h_as_mem(Reader& r, const std::string& v) {
    int32_t n = 0;
    if (rd_int(r, v, n)) return 1;
    float x = float(n);
    if (bounded(r, "Airspace_mem_size", x)) as0003.as_maxmeg = std::clamp(n, 64, 32767);
    return 0;
}
int h_as_prox(Reader& r, const std::string& v) {
    float x = 0.0f;
    if (rd_real(r, v, x)) return 1;
    if (bounded(r, "Airspace_proximity_factor", x)) as0002.as_near_fact = x;
    return 0;
}
int h_as_info(Reader& r, const std::string& v) {
    float d = 0.0f;
    if (rd_dist(r, v, d)) return 1;
    as0002.as_near_lis_dist = d;
    console_free("AS_near_lis_dist " + f2b_text(d, kTraceNumber));
    return 0;
}
// The classes the check tests: "ALL" the fourteen named classes; a list of names separated by commas
// exactly the named classes it lists, the others off (the selection saved from the map window's
// legend comes back as it was); empty items name no class. A name without a comma is not read; a name
// that is no class is told.
int h_as_classes(Reader& r, const std::string& v) {
    std::string u = v;
    majusc(u);
    if (u.find(',') == std::string::npos) {
        if (trimmed(u) == "ALL")
            for (int i = 0; i <= typ_unc; ++i) as0001.qseltyp(i) = true;
        else
            misread(r, qfr() ? "(rien ne change)" : "(nothing changes)",
                    "ALL, or classes separated by commas (C, for C alone)",
                    "ALL, ou des classes séparées par des virgules (C, pour C seule)");
        return 0;
    }
    for (int i = 0; i <= typ_unc; ++i) as0001.qseltyp(i) = false;
    std::string rest = u, unknown;
    // Every item of the list counts; an empty one ("C,,D", or the comma after a single class) names none.
    while (!trimmed(rest).empty()) {
        std::string item;
        extract_comma(rest, item);
        item = trimmed(left_adjust(item));
        if (item.empty()) continue;
        bool known = false;
        for (int i = 0; i <= typ_unc; ++i)
            if (item == as000c.typ0(i)) {
                as0001.qseltyp(i) = true;
                known = true;
            }
        if (!known) unknown += (unknown.empty() ? "" : ", ") + item;
    }
    if (!unknown.empty()) {
        std::string known;
        for (int i = 0; i <= typ_unc; ++i) known += (i ? "," : "") + trimmed(as000c.typ0(i));
        misread(r, qfr() ? "(ces noms ne sont pas lus)" : "(these names are not read)", "not read: " + unknown + " (classes: " + known + ")",
                "non lus : " + unknown + " (classes : " + known + ")");
    }
    return 0;
}
int h_as_margin(Reader& r, const std::string& v) {
    float d = 0.0f;
    if (rd_dist(r, v, d)) return 1;
    float km = float(nint(d / 1000.0f));
    bounded(r, "Airspace_Margin", km);
    rguard00.maxtaskmargin = std::max(nint(d / 1000.0f), 25);
    return 0;
}

int h_version(Reader& r, const std::string& v) { return rd_int(r, v, rguard00.nvers_f); }
int h_auto_update(Reader& r, const std::string& v) { return rd_int(r, v, cmndta001.nauto_upd); }

struct KeyEntry {
    std::string_view key;
    Handler handler;
};

const KeyEntry kKeys[] = {
    // Check of a flight.
    {"Time_step", h_time_step},
    {"Paths_frequency", h_paths_freq},
    {"Ground_clearance", h_ground_clear},
    {"Safety_height", h_safety_h},
    {"Min_AGL_height", h_min_agl},
    {"Finish_Min_Alt", h_finish_min},
    {"Working_L/D", h_working_ld},
    {"L/D_Sfty_Fact", h_ld_factor},
    {"Auto L/D", h_auto_ld},
    {"Transition_Speed", h_vtrans},
    {"Wind_Speed", h_wind_speed},
    {"Wind_Dir", h_wind_dir},
    {"Optimise", h_optimise},
    {"Ignore_Final_Glide", h_ign_final},
    {"Calibrate_Alt", h_calibrate},
    {"Use_GPS_Alt", h_gps_alt},
    {"ENL_Threshold", h_enl},
    {"TP_separation", h_tp_sep},
    {"Write_Summary", h_write_sum},
    {"Auto_Recompute", h_auto_recomp},
    {"Disable_Warnings", h_dis_wrn},
    // Landing places and terrain files.
    {"CupFile", h_cupfile},
    {"LA_select", h_la_select},
    {"TrnFile", h_trnfile},
    {"MapFile", h_mapfile},
    {"Condor 2 path", h_condor2},
    {"LK8000_Map_Path", h_lk8000},
    {"Condor user folder", h_user_folder},
    // Reach grid.
    {"Max_Reachable_Area_Size", h_reach_size},
    {"Grid_size", h_grid_size},
    {"Max_Grid_size", h_max_grid},
    {"Local_Grid_refining", h_loc_refine},
    {"Max_passes", h_max_passes},
    {"Interpolation_threshold", h_interp},
    {"Number_of_threads", h_threads},
    {"Automatic_Decentering", h_decentr},
    {"Display_Reachable", h_disp_reach},
    {"Show_Reachable_Init", h_reach_init},
    // Map display.
    {"Units", h_units},
    {"Display_map", h_display_map},
    {"Show_paths", h_show_paths},
    {"Show_unreachable", h_show_unreach},
    {"Lat_Lon_Grid", h_grid},
    {"Total_Energy", h_total_energy},
    {"Max_Arrival_Height_Shown", h_arr_alt},
    {"Show_Arrival_Height", h_show_arr},
    {"Plane_scale", h_plane_scale},
    {"Show_Wall_Clock", h_wall_clock},
    {"Wind_arrow_scale", h_wind_scale},
    {"Wind_arrow_color", h_wind_col},
    {"Task_line_width", h_task_width},
    {"Task_line_color", h_task_col},
    {"Weather_zone_color", h_wx_col},
    {"Border_color", h_border_col},
    {"Relief_Shading_Slope_1", h_slope1},
    {"Relief_Shading_Slope_2", h_slope2},
    {"Relief_Shading_Contrast", h_contrast},
    {"Wind_Shading_Sun_Angle", h_sun_angle},
    {"Window Size", h_window_size},
    {"Window Position", h_window_pos},
    {"Default_Map", h_default_map},
    // Airspace.
    {"AirspaceFile", h_asp_file},
    {"Check Airspace", h_check_as},
    {"Show Airspace", h_show_as},
    {"Airspace_mem_size", h_as_mem},
    {"Simplify_Distant_Airspace", h_simplify_as},
    {"Airspace_proximity_factor", h_as_prox},
    {"Airspace_info_distance", h_as_info},
    {"Active Airspace Classes", h_as_classes},
    {"Airspace_Margin", h_as_margin},
    // Version and web updates.
    {"Version_Number", h_version},
    {"Auto_Update_Data", h_auto_update},
    {"Confirm_Update", h_confirm_upd},
};

// Key bindings: the member each key fills.
struct KeyBinding {
    std::string_view key;
    int32_t rguard00_t::*member;
};
const KeyBinding kKeyBindings[] = {
    {"Key Zoom In", &rguard00_t::keyzoomin},
    {"Key Zoom Out", &rguard00_t::keyzoomout},
    {"Key Zoom Preset", &rguard00_t::keyzoompre},
    {"Key Map", &rguard00_t::keymap},
    {"Key Show Next TP", &rguard00_t::keynexttp},
    {"Key Show Prev TP", &rguard00_t::keyprevtp},
    {"Key Togg TE", &rguard00_t::keytogte},
    {"Key Perf Degr Coeff Incr", &rguard00_t::keyfcoeff_p},
    {"Key Perf Degr Coeff Decr", &rguard00_t::keyfcoeff_m},
    {"Key Cunimb", &rguard00_t::keycunimb},
    {"Key GoTo Next TP", &rguard00_t::keyvalnexttp},
    {"Key Reset Task", &rguard00_t::keyrsttsk},
    {"Key Therm Center", &rguard00_t::keythrcnt},
    {"Key Show Reach", &rguard00_t::keyshorch},
    {"Key Show FPL", &rguard00_t::keyfplview},
    {"Key Show GR", &rguard00_t::keyshoggr},
    {"Key Help", &rguard00_t::keyhelp},
    {"Key Show Elev. Profile", &rguard00_t::keyshoprf},
};

// Applies one line's key and value; 0 when applied or ignored, non-zero when the value cannot be read.
// How the value was taken is left in r.check.
int apply_line(Reader& r, const std::string& key, const std::string& value);
int apply(Reader& r, const std::string& key, const std::string& value) {
    r.check = SettingsValueCheck{};
    r.told = false;
    r.unknown = false;
    r.check.status = apply_line(r, key, value);
    if (r.check.status != 0) {
        const int32_t st = r.check.status;
        r.check = SettingsValueCheck{};
        r.check.status = st;
    }
    return r.check.status;
}
int apply_line(Reader& r, const std::string& key, const std::string& value) {
    // The unit system ("Units") for the lines after this one; factors and labels follow the language.
    set_units(key, value);
    if (key.substr(0, 3) == "Key") {
        if (value.empty()) {
            for (const KeyBinding& kb : kKeyBindings)
                if (kb.key == key) ++r.nkeys;
            return 0;
        }
        int32_t code = b2k(value);
        console_free(key + " " + value + " " + std::to_string(code));
        for (const KeyBinding& kb : kKeyBindings) {
            if (kb.key == key) {
                ++r.nkeys;
                rguard00.*kb.member = code;
                if (static_cast<int>(r.tmpkey.size()) < kKeyTableMax) r.tmpkey.push_back(code);
                return 0;
            }
        }
        r.unknown = true;
        return 0;
    }
    for (const KeyEntry& e : kKeys) {
        if (e.key != key) continue;
        ++r.nkeys;
        // An empty value keeps the setting; only the user-folder key acts on it.
        if (value.empty() && key != "Condor user folder") return 0;
        return e.handler(r, value);
    }
    // A key of the moving-map mode is passed over; any other is no setting (a misspelt key).
    r.unknown = std::find(std::begin(kOtherModeKeys), std::end(kOtherModeKeys), key) == std::end(kOtherModeKeys);
    return 0;
}

// The local name a web address gives (its last part) can serve as a file name.
bool web_name_usable(std::string_view url) {
    const std::string name = after_last_slash(url);
    return !trimmed(name).empty() && name != "." && name != ".." && name.find('\\') == std::string::npos;
}

void no_web_name_warning(Reader& r, const std::string& key, const std::string& url) {
    const std::string& file = r.file;
    std::string msg = cmndta001.qfr ? "L'adresse web ne nomme aucun fichier, elle est ignorée :\n" + slash_safe(url) +
                                          "\n(" + slash_safe(file) + ")"
                                    : "The web address names no file and is ignored:\n" + slash_safe(url) + "\n(" +
                                          slash_safe(file) + ")";
    int32_t st = s_warning;
    error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
    const std::string why = cmndta001.qfr ? "l'adresse web ne nomme aucun fichier, elle est ignorée"
                                          : "the web address names no file and is ignored";
    note(r, SettingsNoteKind::not_used, 0, key, url, "", why, file + (cmndta001.qfr ? " : " : ": ") + key + "=" + url +
         (cmndta001.qfr ? " : " : ": ") + why, false);
}

// A value the reader took otherwise than written: the same log line as for a value it cannot read,
// saying what it did instead.
void taken_line_warning(Reader& r, int nline, const std::string& line, const std::string& key,
                        const std::string& value) {
    const SettingsValueCheck& c = r.check;
    const bool fr = cmndta001.qfr;
    const std::string what = c.use == ValueUse::ignored ? settings_value_note(c)
                             : fr ? "prise comme " + c.used + " (" + c.reason + ")"
                                  : "used as " + c.used + " (" + c.reason + ")";
    note(r, c.use == ValueUse::ignored ? SettingsNoteKind::ignored : SettingsNoteKind::taken_otherwise, nline, key, value,
         c.use == ValueUse::ignored ? std::string() : c.used, c.reason,
         at_line(r.file, nline) + line + (fr ? " : " : ": ") + what);
}

void unknown_key_warning(Reader& r, int nline, const std::string& line, const std::string& key,
                         const std::string& value) {
    const std::string why = cmndta001.qfr ? "réglage inconnu, ligne ignorée" : "unknown setting, line ignored";
    note(r, SettingsNoteKind::unknown_key, nline, key, value, "", why,
         at_line(r.file, nline) + line + (cmndta001.qfr ? " : " : ": ") + why);
}

void skipped_line_warning(Reader& r, int nline, const std::string& line, const std::string& key,
                          const std::string& value) {
    const std::string why = cmndta001.qfr ? "valeur illisible, ligne ignorée" : "value cannot be read, line ignored";
    note(r, SettingsNoteKind::unreadable, nline, key, value, "", why,
         at_line(r.file, nline) + why + (cmndta001.qfr ? " : " : ": ") + line);
}

// A line longer than the reader takes: not read, rather than read cut (a cut value would be another).
void long_line_warning(Reader& r, int nline, const std::string& line) {
    std::string key, value;
    extract_key_val(line.substr(0, 200), key, value);
    const std::string head = line.substr(0, 60);
    const std::string n = std::to_string(kLineMax);
    const std::string why = cmndta001.qfr ? "ligne de plus de " + n + " caractères (" + std::to_string(line.size()) + "), non lue"
                                          : "line longer than " + n + " characters (" + std::to_string(line.size()) + "), not read";
    note(r, SettingsNoteKind::too_long, nline, trimmed(key), head, "", why,
         at_line(r.file, nline) + why + (cmndta001.qfr ? " : " : ": ") + head + "...");
}

}  // namespace

Shortfall SettingsNote::shortfall() const {
    std::string what = text;
    if (what.rfind(file, 0) == 0) what.erase(0, file.size());
    what = left_adjust(what);
    if (!what.empty() && what[0] == ':') what = left_adjust(what.substr(1));
    return Shortfall{file, trimmed(what)};
}

std::vector<Shortfall> SettingsRead::shortfalls() const {
    std::vector<Shortfall> v;
    for (const SettingsNote& n : notes) v.push_back(n.shortfall());
    return v;
}

void SettingsInUse::tell(const SettingsRead& r) {
    for (const SettingsNote& n : r.notes) {
        if (std::find(told_.begin(), told_.end(), n.text) != told_.end()) continue;
        told_.push_back(n.text);
        std::fprintf(stderr, "rangeguard: %s\n", to_terminal_text(n.text).c_str());
    }
    std::fflush(stderr);
}

std::string settings_text_problem(const SettingsText& text) {
    for (const SettingsTextLine& l : text.lines) {
        if (trimmed(l.text).empty() || l.text[0] == '#' || l.text.size() > kLineMax) continue;
        std::string key, value;
        extract_key_val(l.text, key, value);
        key = trimmed(key);
        for (std::string_view k : settings_read_keys())
            if (k == key) return {};
    }
    return cmndta001.qfr ? "aucun réglage reconnu : ce n'est pas un fichier de réglages"
                         : "no setting recognised in it: it is no settings file";
}

std::vector<std::string_view> settings_read_keys() {
    std::vector<std::string_view> keys;
    for (const KeyEntry& e : kKeys) keys.push_back(e.key);
    for (const KeyBinding& kb : kKeyBindings) keys.push_back(kb.key);
    return keys;
}

SettingsValueCheck check_settings_line(const std::string& key, const std::string& value) {
    Reader r;
    r.file = "-";
    apply(r, key, value);
    if (finish_grid(r) && r.check.use == ValueUse::as_written) raised_to_grid_size(r.check);
    return r.check;
}

std::string transition_speed_note(float vtrans_kmh, float wind_kmh, bool fr) {
    if (vtrans_kmh > wind_kmh) return {};
    const std::string v = settings_number_text(vtrans_kmh, "km/h"), w = settings_number_text(wind_kmh, "km/h");
    return fr ? "Transition_Speed (" + v + ") n'est pas au-dessus de Wind_Speed (" + w +
                    ") : un glissé face au vent ne coûterait aucune hauteur"
              : "Transition_Speed (" + v + ") is not above Wind_Speed (" + w +
                    "): a glide into the wind would cost no height";
}

std::string settings_value_note(const SettingsValueCheck& c) {
    const bool fr = cmndta001.qfr;
    switch (c.use) {
        case ValueUse::as_written: return {};
        case ValueUse::ignored:
            return fr ? "ignorée (" + c.reason + ") : le réglage garde sa valeur"
                      : "ignored (" + c.reason + "): the setting keeps its value";
        default: return (fr ? "sera pris comme " : "will be used as ") + c.used + " (" + c.reason + ")";
    }
}

const std::vector<SettingsBound>& settings_bounds() { return kBounds; }

std::string settings_number_text(float x, std::string_view unit) {
    const std::string n = trim_decimals(fmt_f(x, 16, 4));
    return unit.empty() ? n : n + (unit == "%" ? "" : " ") + std::string(unit);
}

const SettingsBound* settings_bound(std::string_view key) {
    for (const SettingsBound& b : kBounds)
        if (b.key == key) return &b;
    return nullptr;
}

bool starts_decimal_comma(std::string_view rest) { return rest.size() > 1 && rest[0] == ',' && rest[1] >= '0' && rest[1] <= '9'; }

std::string text_after_number(std::string_view value, const std::vector<std::string_view>& unit_words) {
    std::string_view v = value;
    auto skip_blanks = [&v] {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    };
    auto digits = [&v] {
        std::size_t n = 0;
        while (n < v.size() && v[n] >= '0' && v[n] <= '9') ++n;
        v.remove_prefix(n);
        return n;
    };
    skip_blanks();
    const std::string_view whole = v;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) v.remove_prefix(1);
    std::size_t n = digits();
    if (!v.empty() && v.front() == '.') {
        v.remove_prefix(1);
        n += digits();
    }
    if (n == 0) return trimmed(std::string(whole));  // no number at the start
    if (v.size() >= 2 && std::string_view("eEdD").find(v.front()) != std::string_view::npos) {
        std::string_view save = v;
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '+' || v.front() == '-')) v.remove_prefix(1);
        if (digits() == 0) v = save;
    }
    skip_blanks();
    std::size_t word = 0;
    while (word < v.size() && (std::isalpha(static_cast<unsigned char>(v[word])) || v[word] == '/')) ++word;
    if (word > 0) {
        std::string w(v.substr(0, word));
        for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (std::find(unit_words.begin(), unit_words.end(), w) != unit_words.end()) v.remove_prefix(word);
    }
    skip_blanks();
    return trimmed(std::string(v));
}

namespace {

// The start-up values of the keys whose value may be emptied, one setter per key.
struct ClearableKey {
    std::string_view key;
    void (*startup)();
};
const ClearableKey kClearable[] = {
    {"CupFile",
     [] {
         for (int i = 1; i <= maxcup; ++i) {
             rguard01.cupfile(i).clear();
             rguard01.cupurl(i).clear();
         }
         rguard01.cupfile(1) = default_cup_url();
         loca00.nbcup = rguard01.cupfile(1).empty() ? 0 : 1;
     }},
    {"LA_select",
     [] {
         for (int i = 0; i <= 4; ++i) lz0000.quse(i) = true;
         rguard01.listfile.clear();
     }},
    {"TrnFile",
     [] {
         trn00c.trnfile.clear();
         rguard01.trnf_00.clear();
     }},
    {"MapFile",
     [] {
         rguard01.mapfile.clear();
         rguard01.mapf_00.clear();
     }},
    {"Condor 2 path", [] { rguard01.condor_2_path.clear(); }},
    {"LK8000_Map_Path", [] { rguard01.lk8000_map_path.clear(); }},
    {"Condor user folder",
     [] {
         rguard01.condor_user_path.clear();
         rguard00.qdocreg = false;
     }},
    {"AirspaceFile",
     [] {
         as000c.aspfile = default_airspace_url();
         rguard01.aspurl.clear();
     }},
    {"Active Airspace Classes", [] { for (int i = 0; i <= typ_unc; ++i) as0001.qseltyp(i) = true; }},
    {"Window Size",
     [] {
         rguard02.wsize_x = 1024;
         rguard02.wsize_y = 768;
     }},
    {"Window Position",
     [] {
         rguard02.wpos_x = -999999;
         rguard02.wpos_y = -999999;
     }},
};

void startup_value(std::string_view key) {
    for (const ClearableKey& c : kClearable)
        if (c.key == key) c.startup();
}

// The values of a settings text by key, in file order, split as the reader splits its lines.
std::vector<std::pair<std::string, std::string>> key_values(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> kv;
    for (const SettingsTextLine& l : split_settings_text(text).lines) {
        const std::string& line = l.text;
        if (trimmed(line).empty() || line[0] == '#' || line.size() > kLineMax) continue;
        std::string key, value;
        extract_key_val(line, key, value);
        kv.emplace_back(trimmed(key), trimmed(value));
    }
    return kv;
}
}  // namespace

bool settings_key_clearable(std::string_view key) {
    for (const ClearableKey& c : kClearable)
        if (c.key == key) return true;
    return false;
}

std::vector<std::string> settings_keys_to_reset(const std::string& before, const std::string& after) {
    const auto a = key_values(before), b = key_values(after);
    auto cup_values = [](const std::vector<std::pair<std::string, std::string>>& kv) {
        std::vector<std::string> v;
        for (const auto& [k, val] : kv)
            if (k == "CupFile" && !val.empty()) v.push_back(val);
        return v;
    };
    auto in_force = [](const std::vector<std::pair<std::string, std::string>>& kv, std::string_view key) {
        std::string v;
        for (const auto& [k, val] : kv)
            if (k == key) v = val;
        return v;
    };
    std::vector<std::string> reset;
    if (cup_values(a) != cup_values(b)) reset.emplace_back("CupFile");
    for (const ClearableKey& c : kClearable) {
        if (c.key == "CupFile") continue;
        if (!in_force(a, c.key).empty() && in_force(b, c.key).empty()) reset.emplace_back(c.key);
    }
    return reset;
}

SettingsRead rd_setup_exchange(const std::string& file, const std::vector<std::string>& reset,
                               const WebCopyChecks& checks) {
    for (const std::string& key : reset) startup_value(key);
    return read_settings(file, checks);
}

void init_local_settings() {
    // Check of a flight.
    loca00.dt_chk = 20.0f;
    loca00.ngra = 2;
    loca00.sfty_g = 150.0f;
    loca00.sfty_h = 300.0f;
    loca00.sfty_f = 200.0f;
    rd_fpl_4.finishminalt = 0.0f;
    loca00.fcalc = 20.0f;
    loca00.fcalc_igc = 20.0f;
    loca00.fcoeff = 0.5f;
    rguard00.qautowg = true;
    loca00.vtrans = 25.0f;
    loca00.wnd_x = 0.0f;
    loca00.wnd_y = 0.0f;
    rguard00.qwind = false;
    rguard00.qopt_sort = true;
    rguard00.qdir_fin = false;
    rguard00.qrecal = false;
    rguard00.qforce_gps_a = false;
    rdigc001.enl_thr = 500.0f;
    rd_fpl_4.tp_septhr = 1500.0f;
    rguard00.qwrsum = true;
    rguard00.qautocalc = true;
    verdbg00.qdis_wrn = false;
    // Landing places and terrain files, and the other keys whose value may be emptied.
    for (const ClearableKey& c : kClearable) c.startup();
    // Reach grid.
    rguard00.nrcdim0 = 1121;
    rguard00.k_gri = 1;
    rguard00.min_gri = 2;
    rguard00.max_gri = 8;
    rguard00.k_mxgri = 3;
    rguard00.qrefgri = false;
    rguard00.max_pass = 1;
    rguard00.int_thr = 200.0f;
    rguard00.num_threads = 1;
    rguard00.qdecentr = false;
    rguard00.ndisreach = 1;
    rguard00.qdisreach_0 = true;
    // Map display.
    rguard00.displaymap = 3;
    rguard00.qshodeg = false;
    trn002.qshow_unreach = false;
    rguard00.qdrawgrid = true;
    rguard00.qtez = false;
    loca00.arralt = 0.0f;
    loca00.m_arralt = 0;
    rguard00.planescale = 0.0f;
    rguard00.qshowwallclock = false;
    rguard00.windscale = 0.0f;
    rguard00.colwnd1 = 0x0000FF;
    rguard00.colwnd2 = 0x8080FF;
    rguard00.widtsk = 1.75f;
    rguard00.coltsk = 0x324BFF;
    rguard00.colwxz = 0x7EC0FF;
    rguard00.colrng = 0xFF33FF;
    rguard00.colrnginv = 0;
    relsh001.relsh_smin = 10.0f;
    relsh001.relsh_smax = 60.0f;
    relsh001.relsh_cntr = 4.0f;
    relsh001.relsh_swnd = 30.0f;
    rguard00.nrelsha = 0;
    // Airspace.
    as0003.qcheckas = false;
    as0003.qshowas = false;
    as0003.qshowas_act = false;
    as0003.as_maxmeg = 64;
    as0003.qcoarsedist = false;
    as0002.as_near_fact = 1.0f;
    as0002.as_near_lis_dist = 10000.0f;
    rguard00.maxtaskmargin = 50;
    // Version and web updates.
    rguard00.nvers_f = 0;
    cmndta001.nauto_upd = 1;
    rguard00.qupdconf = true;
    // Key bindings.
    rguard00.keyzoomin = 53;
    rguard00.keyzoomout = 54;
    rguard00.keyzoompre = 55;
    rguard00.keymap = 56;
    rguard00.keynexttp = 57;
    rguard00.keyprevtp = 49;
    rguard00.keytogte = 50;
    rguard00.keyfcoeff_p = 51;
    rguard00.keyfcoeff_m = 52;
    rguard00.keycunimb = 0;
    rguard00.keyvalnexttp = 0;
    rguard00.keyrsttsk = 0;
    rguard00.keythrcnt = 0;
    rguard00.keyshorch = 0;
    rguard00.keyfplview = 0;
    rguard00.keyshoggr = 0;
    rguard00.keyhelp = 0;
    rguard00.keyshoprf = 0;
}

int32_t rd_local_ini(const std::string& file) { return read_settings(file).result; }

SettingsRead read_settings(const std::string& file, const WebCopyChecks& checks) {
    SettingsText text;
    const int err = read_settings_text(file, text, FileUse::settings);
    return read_settings(file, text, err, checks);
}

namespace {

// Applies the lines of a settings text one by one, then the reach grid's pair, and says what the
// reading says of them: the lines not taken as written (r.notes), a transition speed not above the
// file's wind (returned). False when a line could not be read. `last_line`: the last line applied.
bool apply_lines(Reader& r, const SettingsText& text, std::string& last_line, std::vector<std::string>& said) {
    const std::string& file = r.file;
    bool all_read = true;
    {
        int nline = 0;
        for (const SettingsTextLine& l : text.lines) {
            const std::string& line = l.text;
            ++nline;
            if (trimmed(line).empty() || line[0] == '#') continue;
            if (line.size() > kLineMax) {
                if (line[0] != '*') long_line_warning(r, nline, line);
                continue;
            }
            last_line = line;
            std::string key, value;
            extract_key_val(line, key, value);
            key = trimmed(key);
            value = trimmed(value);
            if (verdbg00.qdbg_l_0) {
                console_free(line);
                console_free(key + "->" + value);
            }
            if (key == "Transition_Speed" && !value.empty()) r.vtrans_line = nline;
            if (key == "Wind_Speed" && !value.empty()) r.wind_line = nline;
            r.nline = nline;
            r.line = line;
            if (apply(r, key, value) != 0) {
                all_read = false;
                skipped_line_warning(r, nline, line, key, value);
            } else if (r.unknown && line[0] != '*') {  // "*" starts a note of the template
                unknown_key_warning(r, nline, line, key, value);
            } else if (!r.told && (r.check.use == ValueUse::clamped || r.check.use == ValueUse::ignored ||
                                   r.check.use == ValueUse::misread)) {
                taken_line_warning(r, nline, line, key, value);
            }
        }
    }


    // The reach grid's two lines, together; a Max_Grid_size raised to Grid_size is told at its line.
    if (finish_grid(r) && !r.max_grid_told) {
        r.check = SettingsValueCheck{};
        raised_to_grid_size(r.check);
        taken_line_warning(r, r.max_grid_line, r.max_grid_text, "Max_Grid_size", r.max_grid_value);
        SettingsNote n = std::move(r.notes.back());
        r.notes.pop_back();
        const auto at = std::find_if(r.notes.begin(), r.notes.end(), [&](const SettingsNote& o) { return o.line > n.line; });
        r.notes.insert(at, std::move(n));
    }

    // A transition speed not above the file's wind makes a glide into the wind cost nothing: told at
    // the later of the two lines.
    {
        const float vtrans_kmh = r.vtrans_kmh >= 0.0f ? r.vtrans_kmh : std::round(loca00.vtrans * 360.0f) / 100.0f;
        const std::string why = transition_speed_note(vtrans_kmh, r.wind_speed, cmndta001.qfr);
        const int n = std::max(r.vtrans_line, r.wind_line);
        if (n > 0 && !why.empty()) {
            const std::string told = at_line(file, n) + text.lines[std::size_t(n - 1)].text +
                                     (cmndta001.qfr ? " : " : ": ") + why;
            console_free(told);
            log_message_f("{W}\"" + told + "\"");
            said.push_back(told);
        }
    }
    return all_read;
}

}  // namespace

std::vector<std::string> settings_text_said(const std::string& file, const SettingsText& text) {
    Reader r;
    r.file = file;
    int32_t nunit_before = units.nunit, ua = 0, ud = 0, uv = 0, uz = 0;
    int32_t metric = 0;
    set_units_c(metric, ua, ud, uv, uz);
    std::string last_line;
    std::vector<std::string> said;
    apply_lines(r, text, last_line, said);
    set_units_c(nunit_before, ua, ud, uv, uz);
    // In file order: the notes by their line, a pair's warning at the later of its lines.
    std::vector<std::pair<int, std::string>> all;
    for (const SettingsNote& n : r.notes) all.emplace_back(n.line, n.text);
    const int pair_line = std::max(r.vtrans_line, r.wind_line);
    for (const std::string& t : said) all.emplace_back(pair_line, t);
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [line, t] : all) out.push_back(std::move(t));
    return out;
}

SettingsRead read_settings(const std::string& file, const SettingsText& text, int err, const WebCopyChecks& checks) {
    console_free("rd_local_ini " + file);
    Reader r;
    r.file = file;
    SettingsRead got;
    got.file = file;
    const std::string asp_before = as000c.aspfile;
    const std::string asp_url_before = rguard01.aspurl;

    // Bare numbers above the file's first "Units" line are read in metric units, as at start-up, so
    // that a file reads the same whenever it is read; a file that selects no unit system leaves the
    // units in force as they were.
    int32_t nunit_before = units.nunit, ua = 0, ud = 0, uv = 0, uz = 0;
    int32_t metric = 0;
    set_units_c(metric, ua, ud, uv, uz);

    bool all_read = true;
    std::string last_line;
    got.exists = err != ENOENT;
    if (err != 0 && err != ENOENT) {
        // A folder, a FIFO, a file without read permission...: nothing is read, the user is told.
        all_read = false;
        got.error = err;
        console_free("rd_local_ini: " + file + " cannot be read " + std::to_string(err));
        std::string msg = settings_open_error_text(file, err);
        int32_t st = s_error;
        error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
    }
    std::vector<std::string> said;
    if (!apply_lines(r, text, last_line, said)) all_read = false;
    got.said = said;
    if (!r.units_selected) set_units_c(nunit_before, ua, ud, uv, uz);

    // Outlanding-field files: a web address is refreshed and replaced by its local name. An address
    // that names no usable file (it ends in "/", or its last part is "..") is dropped with a warning.
    for (int i = 1; i <= loca00.nbcup; ++i) {
        std::string& cup = rguard01.cupfile(i);
        std::string& url = rguard01.cupurl(i);
        if (begins_with_http(cup) && !web_name_usable(cup)) {
            no_web_name_warning(r, "CupFile", cup);
            for (int k = i; k < loca00.nbcup; ++k) {
                rguard01.cupfile(k) = rguard01.cupfile(k + 1);
                rguard01.cupurl(k) = rguard01.cupurl(k + 1);
            }
            rguard01.cupfile(loca00.nbcup).clear();
            rguard01.cupurl(loca00.nbcup).clear();
            --loca00.nbcup;
            --i;
            continue;
        }
        if (begins_with_http(cup)) {
            url = cup;
            const WebCopyResult copy =
                update_webfile(url, " ", cmndta001.qfr ? "Fichier .CUP" : ".CUP file", web_copy_name(url),
                               rguard00.qupdconf, false, WebCopyAccess::shared, checks.fields);
            cup = copy.path;
            if (!copy.lost.empty()) got.web_lost.push_back(copy.shortfall());
        } else if (url.empty() || !is_web_copy_path(cup, " ", url)) {
            // A local file; an entry made from a web address at an earlier reading keeps it.
            url.clear();
        }
        console_free("CUP: " + cup);
        console_free("CUP: " + url);
    }

    // Airspace file: a web address is refreshed into the Airspace folder below the downloads folder.
    // An address that names no usable file leaves the airspace file as it was before this reading.
    if (begins_with_http(as000c.aspfile) && !web_name_usable(as000c.aspfile)) {
        no_web_name_warning(r, "AirspaceFile", as000c.aspfile);
        as000c.aspfile = asp_before;
        rguard01.aspurl = asp_url_before;
    } else if (!begins_with_http(as000c.aspfile)) {
        const bool from_url =
            !rguard01.aspurl.empty() && is_web_copy_path(as000c.aspfile, kAirspaceFolder, rguard01.aspurl);
        if (!from_url) {
            if (!trimmed(as000c.aspfile).empty()) resolve_settings_path(as000c.aspfile);
            rguard01.aspurl.clear();
        }
    } else {
        rguard01.aspurl = as000c.aspfile;
        const WebCopyResult copy =
            update_webfile(rguard01.aspurl, kAirspaceFolder, cmndta001.qfr ? "Espace aérien" : "Airspace",
                           web_copy_name(rguard01.aspurl), rguard00.qupdconf, false, WebCopyAccess::shared,
                           checks.airspace);
        as000c.aspfile = copy.path;
        if (!copy.lost.empty()) got.web_lost.push_back(copy.shortfall());
    }
    console_free("ASP: " + as000c.aspfile);
    console_free("ASP: " + rguard01.aspurl);

    // The file's wind (calm when the file has none) becomes the wind vector.
    set_wind(r.wind_speed, r.wind_dir);
    got.wind = SettingsWind{loca00.wnd_x, loca00.wnd_y, rguard00.qwind};
    console_free(f2b_text(r.wind_dir, kTraceNumber) + " " + f2b_text(r.wind_dir + 90.0f, kTraceNumber) + " " +
                 f2b_text(r.wind_speed, kTraceNumber) + " " + f2b_text(loca00.wnd_x, kTraceNumber) + " " +
                 f2b_text(loca00.wnd_y, kTraceNumber) + " " + f2b_text(loca00.vtrans, kTraceNumber));

    // A terrain file without a map image: the image beside it.
    if (!trn00c.trnfile.empty() && rguard01.mapfile.empty()) {
        std::size_t k = trn00c.trnfile.find(".trn");
        if (k != std::string::npos) {
            rguard01.mapfile = trn00c.trnfile.substr(0, k + 1) + "bmp";
            rguard01.mapf_00 = rguard01.mapfile;
        }
    }
    console_free("TRN " + trn00c.trnfile);
    console_free("MAP " + rguard01.mapfile);

    int npairs = 0;
    for (std::size_t j = 0; j < r.tmpkey.size(); ++j)
        for (std::size_t k = j + 1; k < r.tmpkey.size(); ++k)
            if (r.tmpkey[j] != 0 && r.tmpkey[j] == r.tmpkey[k]) ++npairs;

    if (trimmed(as000c.aspfile).empty()) {
        as0003.qcheckas = false;
        as0003.qshowas = false;
        as0003.qshowas_act = false;
    }
    as0003.qcheckas_trj = false;
    as0003.qshow_unreach_as = trn002.qshow_unreach;

    const int32_t result = all_read ? 1 : (npairs > 0 ? 2 : 0);
    got.nkeys = r.nkeys;
    got.notes = std::move(r.notes);
    got.result = result;
    console_free("rd_local_ini " + std::to_string(result) + " " + last_line);
    console_free("qcheckas_trj " + std::to_string(as0003.qcheckas_trj));
    console_free("TRN " + trn00c.trnfile);
    console_free("MAP " + rguard01.mapfile);
    console_free("qdis_wrn " + std::to_string(verdbg00.qdis_wrn));
    return got;
}

SettingsWind wind_vector(float speed, float direction) {
    SettingsWind w;
    float v = 0.0f;
    if (speed >= 200.0f) v = 55.555557f;
    else if (speed > 0.0f) v = speed / 3.6f;
    else return w;
    const float a = (direction - 90.0f) * 3.1415927f / 180.0f;
    w.wnd_x = -std::cos(a) * v;
    w.wnd_y = -std::sin(a) * v;
    w.qwind = true;
    return w;
}

void set_wind(float speed, float direction) {
    const SettingsWind w = wind_traced(speed, direction);
    loca00.wnd_x = w.wnd_x;
    loca00.wnd_y = w.wnd_y;
    rguard00.qwind = w.qwind;
}

SettingsWind wind_traced(float speed, float direction) {
    const SettingsWind w = wind_vector(speed, direction);
    if (!w.qwind) return w;
    const float a = (direction - 90.0f) * 3.1415927f / 180.0f;
    console_free("set_wind " + f2b_text(direction, kTraceNumber) + " " + f2b_text(direction - 90.0f, kTraceNumber) +
                 " " + f2b_text(a, kTraceNumber) + " " +
                 f2b_text(speed >= 200.0f ? 55.555557f : speed / 3.6f, kTraceNumber) + " " +
                 f2b_text(w.wnd_x, kTraceNumber) + " " + f2b_text(w.wnd_y, kTraceNumber) + " " +
                 f2b_text(loca00.vtrans, kTraceNumber));
    return w;
}

WindReading wind_reading(float wnd_x, float wnd_y) {
    WindReading w;
    w.speed = std::sqrt(wnd_x * wnd_x + wnd_y * wnd_y) * 3.6f;
    if (w.speed > 0.0f) {
        w.direction = std::atan2(-wnd_y, -wnd_x) * 57.295776f + 90.0f;
        if (w.direction < 0.0f) w.direction += 360.0f;
        else if (w.direction > 360.0f) w.direction -= 360.0f;
    }
    return w;
}

void get_wind(float& speed, float& direction) {
    const WindReading w = wind_reading(loca00.wnd_x, loca00.wnd_y);
    speed = w.speed;
    direction = w.direction;
    rguard00.qwind = speed > 0.0f;
}
