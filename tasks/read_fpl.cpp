/*
 * Reads a flight plan, line by line, into a FlightPlan record, from a file or from text already in
 * memory. TextUnit supplies the lines and read_lines offers each one to a chain of key handlers;
 * the first handler that knows the key stores its value. PlanState carries the open section and
 * the current point and zone numbers from line to line, so the order of lines in the plan matters.
 * Values outside their tables are reported through one FileComplaints counter and then skipped or
 * clamped. read_fpl frames the run: it resets the plan, reads, closes the unit and computes the
 * task distances.
 */
#include "tasks/read_fpl.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"

namespace {

// Rounded to a whole number, halves away from zero, kept as a real.
float anint(float v) { return std::round(v); }

// A string shorter than the prefix compares unequal, since substr stops at its end, so short lines
// need no length test before the call.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A text field of n characters as the reader holds it: cut, without trailing blanks.
std::string field(std::string_view s, std::size_t n) { return std::string(trim_trailing_blanks(s.substr(0, n))); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Refusals of values read from files

std::string file_display_name(std::string_view path) {
    // A path ending in a separator has an empty last component; the whole trimmed path is then
    // returned, so a message still names something.
    std::string name = std::filesystem::path(std::string(trimmed(path))).filename().string();
    return name.empty() ? std::string(trimmed(path)) : name;
}

// Builds "file/Refused: what value outside lo..hi" in the language of the messages. The value
// itself is not touched: callers drop the line after the call. The text comes back on one line for
// callers that want to keep the reason.
std::string report_refused(FileComplaints& fc, std::string_view what_en, std::string_view what_fr, int64_t value,
                           int64_t lo, int64_t hi) {
    std::string msg = fc.file + (cmndta001.qfr ? "/Refusé : " : "/Refused: ");
    msg += cmndta001.qfr ? what_fr : what_en;
    msg += " " + std::to_string(value) + (cmndta001.qfr ? " hors de " : " outside ") + std::to_string(lo) + ".." +
           std::to_string(hi);
    // The counter belongs to the file's FileComplaints and is also raised by the other report
    // functions here. One box at most is therefore opened by them per file, whichever kind of
    // problem comes first, and the later ones go to the log.
    if (fc.count++ == 0) error_message_rgd(s_error, msg);
    else log_message_f(msg);
    return message_on_one_line(msg);
}

// Brings a count into lo..hi and reports it when that changed it; a value already in range comes
// back silently. With range 0..20, a value of 25 gives 20 and a value of -3 gives 0. The `cut`
// flag chooses only the wording, "taken as" or "skipped": the clamped number is returned either
// way, so a caller passing false has to do the skipping itself. lo must not exceed hi, and both
// must fit 32 bits.
int32_t report_cut(FileComplaints& fc, std::string_view what_en, std::string_view what_fr, int64_t value,
                   int64_t lo, int64_t hi, bool cut) {
    const int64_t taken = std::clamp(value, lo, hi);
    if (value == taken) return static_cast<int32_t>(value);
    const bool fr = cmndta001.qfr;
    std::string msg = fc.file + (fr ? "/Coupé : " : "/Cut: ");
    msg += fr ? what_fr : what_en;
    msg += " " + std::to_string(value) + (fr ? " hors de " : " outside ") + std::to_string(lo) + ".." +
           std::to_string(hi);
    if (cut) msg += (fr ? ", pris comme " : ", taken as ") + std::to_string(taken);
    else msg += fr ? ", ignoré" : ", skipped";
    if (fc.count++ == 0) error_message_rgd(s_warning, msg);
    else log_message_f(msg);
    return static_cast<int32_t>(taken);
}

// Only reports. The caller has to clear the name itself, as plan_key does, because the name would
// otherwise go on to build a folder path.
std::string report_unsafe_landscape(FileComplaints& fc) {
    std::string msg = fc.file;
    msg += cmndta001.qfr ? "/Nom de scène refusé : il contient un séparateur de dossier ou \"..\""
                         : "/Landscape name refused: it holds a folder separator or \"..\"";
    if (fc.count++ == 0) error_message_rgd(s_error, msg);
    else log_message_f(msg);
    return message_on_one_line(msg);
}

// An empty name is accepted here, so a plan that leaves its landscape blank raises no complaint.
// Code that builds a path from the name must test for emptiness separately.
bool landscape_name_is_safe(std::string_view name) { return name.empty() || safe_file_name(name); }

// ---------------------------------------------------------------------------------------------
// Set-up and task distances

void init_read_fpl(FlightPlan& p) {
    // Resets what describes the task, weather and rules, but keeps the date, start time, team,
    // zone count and random-weather flag. A caller that wants those gone too clears them
    // afterwards, as clear_plan does.
    rd_fpl_0_t& f0 = p.f0;
    f0.nb_wp = 0;
    f0.nb_pz = 0;
    f0.npzmax = 0;
    f0.nwpmax = 0;
    f0.nb_as_zones = 0;
    f0.nb_fpldesc = 0;
    // -1 means that no DisabledAirspaces line has been met; disabled_airspaces sets 0 as soon as
    // it sees one, even with an empty list.
    f0.last_dis_as = -1;

    rd_fpl_1_t& f1 = p.f1;
    // Points are numbered from 0 to maxtp inclusive, so the tables hold maxtp + 1 of them. The
    // same bound returns as the limit on the task-point count.
    for (int n = 0; n <= maxtp; ++n) {
        f1.tpx(n) = f1.tpy(n) = f1.tpz(n) = 0.0f;
        f1.tplat(n) = f1.tplon(n) = 0.0f;
        f1.tpazi(n) = f1.tphei(n) = f1.tpalt(n) = f1.tpwid(n) = 0.0f;
        f1.tpair(n) = f1.tpsec(n) = f1.tprad(n) = f1.tpang(n) = f1.tpid(n) = 0;
    }
    f1.pzp.fill(0.0f);
    f1.pza.fill(0.0f);
    f1.wzp.fill(0.0f);

    p.f2.tpnam.fill(std::string());
    p.f2.wznam.fill(std::string());
    p.f2.fpldesc.fill(std::string());
    p.f2.landscape.clear();

    p.f4.pressure = 101325.0f;
    p.f5.qas_disa.fill(false);

    // The record is replaced as a whole by a fresh one, so the members to be kept are copied out
    // first and put back after. A member added to rd_fpl_6_t gets its default here without further
    // code.
    const int32_t taskdate = p.f6.taskdate;
    const float starttime = p.f6.starttime;
    const int32_t team = p.f6.team;
    p.f6 = rd_fpl_6_t{};
    p.f6.taskdate = taskdate;
    p.f6.starttime = starttime;
    p.f6.team = team;

    p.w1 = rd_fpl_wz1_t{};
    // Same save and restore as above, for the two weather-zone settings that outlive this reset.
    const int32_t wzcount = p.w2.wzcount;
    const bool randomize = p.w2.randomizeweatheroneachflight;
    p.w2 = rd_fpl_wz2_t{};
    p.w2.wzcount = wzcount;
    p.w2.randomizeweatheroneachflight = randomize;
}

void init_glider(FlightPlan& p) {
    p.g1 = ggg001_t{};
    p.g2 = ggg002_t{};
    // The seat is set after the record is replaced, because the assignment above would otherwise
    // overwrite it with the record's own default.
    p.g2.glseat = 1;
    p.gm = gggmas_t{};
}

// Gives each task point its working defaults: sector type 1, radius 3000, angle 90. It overlaps
// with init_read_fpl, which sets those same members to 0, so it has to run after it when both are
// used.
void init_wp(FlightPlan& p) {
    p.f0.nb_wp = 0;
    rd_fpl_1_t& f1 = p.f1;
    for (int n = 0; n <= maxtp; ++n) {
        f1.tpair(n) = 0;
        f1.tpsec(n) = 1;
        f1.tpsecdir(n) = 0;
        f1.tprad(n) = 3000;
        f1.tpang(n) = 90;
        f1.tpx(n) = f1.tpy(n) = f1.tpz(n) = 0.0f;
        f1.tplat(n) = f1.tplon(n) = 0.0f;
        f1.tpazi(n) = f1.tphei(n) = f1.tpalt(n) = f1.tpwid(n) = 0.0f;
        p.f2.tpnam(n).clear();
    }
}

// Replaces angle brackets by their markup entities and keeps the text within len characters: "A<B"
// becomes "A&lt;B". An ampersand already present is left alone, so calling it twice on the same
// name does not escape it twice.
void cleanup_name(std::string& str, std::size_t len) {
    if (str.size() > len) str.resize(len);
    auto escape = [&](char c, std::string_view by) {
        // The search restarts from the beginning after each replacement. It ends because neither
        // entity contains the character being replaced. An entity is three characters longer than
        // the bracket, hence the cut inside the loop.
        for (std::size_t p = str.find(c); p != std::string::npos; p = str.find(c)) {
            str.replace(p, 1, by);
            if (str.size() > len) str.resize(len);
        }
    };
    escape('<', "&lt;");
    escape('>', "&gt;");
    str = std::string(trim_trailing_blanks(str));
}

// Fills tpdist(n) with the flat distance from point n-1 to point n and sums the task length. The
// first leg, from point 0 to point 1, gets its own distance but is left out of the total. With
// legs of 5000, 20000 and 30000 and a last point of angle 360 and radius 3000, the last leg
// becomes 27000 and the total is 47000.
void compute_dist(FlightPlan& p) {
    rd_fpl_1_t& f1 = p.f1;
    p.f4.dist_tot = 0.0f;
    // The count is limited to the table size so that the highest index used is maxtp. With no
    // point or a single one the loop does not run and the total stays 0.
    const int32_t nb = std::min(p.f0.nb_wp, maxtp + 1);
    for (int32_t n = 1; n <= nb - 1; ++n) {
        const float dx = f1.tpx(n) - f1.tpx(n - 1);
        const float dy = f1.tpy(n) - f1.tpy(n - 1);
        float d = std::sqrt(dx * dx + dy * dy);
        // A last point with a full-circle sector is reached at its edge, so its radius comes off
        // the last leg. This happens before the distance is stored, so tpdist and the total agree.
        if (n == nb - 1 && f1.tpang(n) == 360) d -= static_cast<float>(f1.tprad(n));
        f1.tpdist(n) = d;
        if (n >= 2) p.f4.dist_tot += d;
        console_free(std::to_string(n) + " " + shortest_text(d));
    }
    console_free("Tot dist " + shortest_text(p.f4.dist_tot));
}

// ---------------------------------------------------------------------------------------------
// TextUnit

bool TextUnit::open(const std::string& path) {
    // Whatever was open is closed first, so a failed open leaves the unit closed rather than on
    // the previous text. Name and status are recorded in both cases, since the error message is
    // built from them later.
    close();
    name_ = path;
    const int r = lines_.open(path, FileUse::flight_plan);
    status_ = r;
    if (r != 0) return false;
    open_ = true;
    return true;
}

// Text held in memory is read through the same line splitter as a file, so read_fpl needs no
// separate path for it. The name given here stands in for the file name in messages.
void TextUnit::open_text(std::string text, std::string name) {
    close();
    lines_.open_text(std::move(text));
    name_ = std::move(name);
    status_ = 0;
    open_ = true;
}

// Name and status survive the close, so both can still be asked for once the text is gone.
void TextUnit::close() {
    open_ = false;
    lines_.close();
}

// A unit that is not open answers false, as at the end of the text, so reading loops need no test
// of their own.
bool TextUnit::next_line(std::string_view& line) { return open_ && lines_.next(line); }

// ---------------------------------------------------------------------------------------------
// The plan reader

namespace {

constexpr std::size_t kRawLen = 132;  // a plan line is taken up to this length
constexpr std::size_t kFieldLen = 80; // key, value and index fields
// The longest disabled-airspace line: every zone number of the table, four digits and a comma each,
// after the key, its "=" and the L-record prefix.
constexpr std::size_t kDisabledLineLen = 5 * std::size_t(cmaxdisabledairspaceblockscount) + 17 + 7;

enum class Sec { any, task, weather, plane };

// Ties a key to the member it fills. The accessor is a plain function pointer taking the plan, so
// the tables are constant and serve whichever plan is being read. sec names the section that has
// to be open for the key to count; Sec::any accepts it anywhere.
struct RealKey {
    std::string_view key;
    Sec sec;
    float& (*at)(FlightPlan&);
};
struct IntKey {
    std::string_view key;
    Sec sec;
    int32_t& (*at)(FlightPlan&);
};
struct FlagKey {
    std::string_view key;
    Sec sec;
    bool& (*at)(FlightPlan&);
};
// Per-weather-zone keys (index nwz).
struct ZoneRealKey {
    // The accessor returns the array of all zones, not one element, because the zone number is
    // known only when the line is read.
    std::string_view key;
    OffsetArray<float, 0, maxwz>& (*at)(FlightPlan&);
};
struct ZoneIntKey {
    std::string_view key;
    OffsetArray<int32_t, 0, maxwz>& (*at)(FlightPlan&);
};

// What one line leaves behind for the next. nwp, npz and nwz are the current turnpoint, penalty
// zone and weather zone: a key that carries no number of its own applies to them. They start at 0,
// so such a key is valid from the first line, whereas corner and point start at -1 to tell that
// none was given yet.
struct PlanState {
    explicit PlanState(FlightPlan& p) : plan(p) {}
    // A reference, so the plan must outlive this state and must not be moved away while lines are
    // still being read.
    FlightPlan& plan;  // the plan being read
    FileComplaints fc;
    bool qplane = false, qtask = false, qweather = false, qversion = false;
    int32_t nwp = 0, npz = 0, nwz = 0;
    int32_t corner = -1;  // last penalty-zone corner number read (none yet)
    int32_t point = -1;   // last weather-zone polygon point number read (none yet)
    bool in(Sec s) const {
        switch (s) {
        case Sec::any: return true;
        case Sec::task: return qtask;
        case Sec::weather: return qweather;
        case Sec::plane: return qplane;
        }
        return false;
    }
};

// Sets the four flags together, so opening a section closes the one before it. Keys such as
// "Name", which occur in more than one section, depend on that.
void set_sections(PlanState& st, bool plane, bool task, bool weather, bool version) {
    st.qplane = plane;
    st.qtask = task;
    st.qweather = weather;
    st.qversion = version;
}

// Splits text again into an index part and a value part; the index, when it reads, must lie in lo..hi.
// Returns false when the line must be skipped (index outside its table).
bool indexed_value(PlanState& st, std::string_view text, int32_t& index, int32_t lo, int32_t hi,
                   std::string_view what_en, std::string_view what_fr, std::string& value) {
    // The caller passes the line without its key prefix: for "TPName3=Start" that is "3=Start",
    // which gives index 3 and value "Start". When no number reads, the index keeps the value it
    // had and the line still counts, applying to the current point or zone. The index is changed
    // only after the range test, so a refused line does not move it.
    std::string k;
    extract_key_val(text, k, value);
    k = field(k, kFieldLen);
    value = field(value, kFieldLen);
    int32_t n = 0;
    if (read_int(k, n)) {
        if (n < lo || n > hi) {
            report_refused(st.fc, what_en, what_fr, n, lo, hi);
            return false;
        }
        index = n;
    }
    return true;
}

// A value of the file that reads but is no usable number (not finite, or beyond what its field
// holds): the line is skipped with a warning (the first of a file shown, the others logged).
void report_unusable(PlanState& st, std::string_view key, std::string_view text) {
    // Shows the value cut to a field's length, so that a very long one cannot fill the message. It
    // uses the file's common complaint counter.
    const bool fr = cmndta001.qfr;
    std::string msg = st.fc.file + (fr ? "/Valeur ignorée : " : "/Value ignored: ") + std::string(key) + "=" +
                      std::string(text.substr(0, kFieldLen));
    if (st.fc.count++ == 0) error_message_rgd(s_warning, msg);
    else log_message_f(msg);
}

// A real of the file into v: false (v unchanged) when it does not read, or, reported, when it is not
// finite or its magnitude passes `limit`.
bool plan_real(PlanState& st, std::string_view key, std::string_view text, float& v, float limit = 3.0e38f) {
    // Reads into a local first, so the member behind v keeps its default or earlier value on
    // failure. Text that is no number at all is passed over without a message; a number that
    // cannot be used is reported.
    float x = 0.0f;
    if (!read_real(text, x)) return false;
    // Written as a negated comparison on purpose: a NaN compares false with anything, so it is
    // caught here along with infinities and values that are too large. The form x > limit would
    // let it through.
    if (!(std::fabs(x) <= limit)) {
        report_unusable(st, key, text);
        return false;
    }
    v = x;
    return true;
}

// "PZPos" and "Polygon" lines: <number><X|Y>[zone]=<value>. Returns false when the line is skipped.
bool corner_line(PlanState& st, std::string_view rest, int32_t nmax, int32_t& number, int32_t& zone,
                 int32_t zmax, bool penalty, int& coord, float& value) {
    // Takes the line after its key word. "2X1=3500" gives number 2, coordinate 1 (X), zone 1 and
    // value 3500; a Y gives coordinate 2. The letter must stand before the "=", as it separates
    // the two numbers.
    rest = rest.substr(0, kFieldLen);
    std::size_t pl = rest.find('X');
    coord = 1;
    if (pl == std::string_view::npos) {
        pl = rest.find('Y');
        coord = 2;
    }
    if (pl == std::string_view::npos) return false;
    const std::size_t e = rest.find('=');
    if (e == std::string_view::npos || e < pl) return false;
    int32_t n = 0;
    // The corner number may be missing and is then the last one read; with none read so far (-1)
    // the line is dropped, since there is no element to store into. A number out of range is
    // reported and does not replace the current one.
    if (read_int(rest.substr(0, pl), n)) {
        if (n < 0 || n > nmax) {
            if (penalty) report_refused(st.fc, "penalty-zone corner", "coin de zone de pénalité", n, 0, nmax);
            else report_refused(st.fc, "weather-zone point", "point de zone météo", n, 0, nmax);
            return false;
        }
        number = n;
    } else if (number < 0) {
        return false;
    }
    int32_t z = 0;
    // A missing zone number means the current zone. The corner number has already been taken at
    // this point, so a line refused for its zone still moves the current corner.
    if (read_int(rest.substr(pl + 1, e - pl - 1), z)) {
        if (z < 0 || z > zmax) {
            if (penalty) report_refused(st.fc, "penalty zone", "zone de pénalité", z, 0, zmax);
            else report_refused(st.fc, "weather zone", "zone météo", z, 0, zmax);
            return false;
        }
        zone = z;
    }
    value = 0.0f;
    // The key is put together again with its numbers, so that a complaint about the value shows
    // which corner and zone it was for.
    const std::string key = std::string(penalty ? "PZPos" : "Polygon") + std::string(rest.substr(0, e));
    return plan_real(st, key, rest.substr(e + 1), value);
}

// The landscape's airspace file, for the size of the disabled-airspace list.
int32_t landscape_airspace(std::string_view lnd, std::string_view condor3_folder) {
    // Builds <folder>/Landscapes/<name>/<name>.air and counts the zones in that file. The name
    // becomes part of a path twice, so the caller must have checked it first and must not pass an
    // empty one. Either kind of slash is accepted at the end of the folder; without one, a slash
    // is added.
    std::string folder = trimmed(condor3_folder);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    std::string path = folder + "Landscapes/" + std::string(lnd) + "/" + std::string(lnd) + ".air";
    path = linux_path(field(path, 256));
    console_free(path);
    const int32_t zones = get_airspace_size(path);
    console_free("Airspace zones : " + std::to_string(zones));
    return zones;
}

// The refusal of a plan with too many task points.
void refuse_turnpoint_count(const TextUnit& unit, int32_t count, bool qfr) {
    // Only tells the user and writes the log line, with the count found in the plan. Setting the
    // result and stopping the read is left to plan_key.
    std::string msg = qfr ? "XCSoar n'accepte pas plus que 30 points de virage"
                          : "XCSoar does not support more than 30 turnpoints";
    log_message_f(slash_safe(trimmed(unit.name())) + " : Count=" + std::to_string(count) + " : " + msg);
    int32_t level = s_error;
    error_message_tit(level, "Rangeguard", msg, false);
}

// The keys read straight into a record member, by kind (the others have rules of their own below).
const RealKey real_keys[] = {
    {"StartTime", Sec::any, [](FlightPlan& p) -> float& { return p.f6.starttime; }},
    {"StartTimeWindow", Sec::any, [](FlightPlan& p) -> float& { return p.f6.starttimewindow; }},
    {"RaceStartDelay", Sec::any, [](FlightPlan& p) -> float& { return p.f6.racestartdelay; }},
    {"AATTime", Sec::any, [](FlightPlan& p) -> float& { return p.f6.aattime; }},
    {"RopeLength", Sec::any, [](FlightPlan& p) -> float& { return p.f6.ropelength; }},
    {"CGBias", Sec::plane, [](FlightPlan& p) -> float& { return p.g2.cgbias; }},
    {"Water", Sec::plane, [](FlightPlan& p) -> float& { return p.gm.wmass; }},
    {"FixedMass", Sec::plane, [](FlightPlan& p) -> float& { return p.gm.fmass; }},
};
// Keys are compared whole and as spelled, "Enterance" included. Correcting a spelling here would
// silently stop the key from being recognised in plans that use it.
const IntKey int_keys[] = {
    {"Seat", Sec::plane, [](FlightPlan& p) -> int32_t& { return p.g2.glseat; }},
    {"IconsVisibleRange", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.iconsvisiblerange; }},
    {"ThermalHelpersRange", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.thermalhelpersrange; }},
    {"TurnpointHelpersRange", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.turnpointhelpersrange; }},
    {"PenaltyCloudFlying", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltycloudflying; }},
    {"PenaltyPlaneRecovery", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltyplanerecovery; }},
    {"PenaltyHeightRecovery", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltyheightrecovery; }},
    {"PenaltyWrongWindowEnterance", Sec::any,
     [](FlightPlan& p) -> int32_t& { return p.f6.penaltywrongwindowenterance; }},
    {"PenaltyWindowCollision", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltywindowcollision; }},
    {"PenaltyAirspaceEnterance", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltyairspaceenterance; }},
    {"PenaltyPenaltyZoneEnterance", Sec::any,
     [](FlightPlan& p) -> int32_t& { return p.f6.penaltypenaltyzoneenterance; }},
    {"PenaltyThermalHelpers", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltythermalhelpers; }},
    {"MaxStartGroundSpeed", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.maxstartgroundspeed; }},
    {"PenaltyStartSpeed", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltystartspeed; }},
    {"PenaltyHighStart", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltyhighstart; }},
    {"PenaltyLowFinish", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.penaltylowfinish; }},
    {"RandSeed", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.randseed; }},
    {"StartType", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.starttype; }},
    {"StartHeight", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.startheight; }},
    {"BreakProb", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.breakprob; }},
    {"MaxWingLoading", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.maxwingloading; }},
    {"MaxTeams", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.maxteams; }},
    {"AcroFlight", Sec::any, [](FlightPlan& p) -> int32_t& { return p.f6.acroflight; }},
};
// These go through is_true, which yields a plain yes or no, so a flag that appears in the plan is
// set either way.
const FlagKey flag_keys[] = {
    {"RandomizeWeatherOnEachFlight", Sec::weather,
     [](FlightPlan& p) -> bool& { return p.w2.randomizeweatheroneachflight; }},
    {"Bugwipers", Sec::plane, [](FlightPlan& p) -> bool& { return p.g2.qbugwipers; }},
    {"AAT", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.qaat; }},
    {"AllowBugwipers", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowbugwipers; }},
    {"AllowPDA", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowpda; }},
    {"AllowRealtimeScoring", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowrealtimescoring; }},
    {"AllowExternalView", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowexternalview; }},
    {"AllowPadlockView", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowpadlockview; }},
    {"AllowSmoke", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowsmoke; }},
    {"AllowPlaneRecovery", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowplanerecovery; }},
    {"AllowHeightRecovery", Sec::any, [](FlightPlan& p) -> bool& { return p.f6.allowheightrecovery; }},
    {"AllowMidairCollisionRecovery", Sec::any,
     [](FlightPlan& p) -> bool& { return p.f6.allowmidaircollisionrecovery; }},
};
// Looked up only while a weather section is open and stored at the current zone. Temperature,
// inversion height and pressure are absent because weather_key converts or rounds them.
const ZoneRealKey zone_real_keys[] = {
    {"MoveDir", [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w1.movedir; }},
    {"MoveSpeed", [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w1.movespeed; }},
    {"BorderWidth", [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w1.borderwidth; }},
    {"WindDir", [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w1.winddir; }},
    {"WindSpeed", [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w1.windspeed; }},
    {"WindUpperSpeed", [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w1.windupperspeed; }},
    {"ThermalsDew", [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w1.thermalsdew; }},
    {"ThermalsOverdevelopment",
     [](FlightPlan& p) -> OffsetArray<float, 0, maxwz>& { return p.w2.thermalsoverdevelopment; }},
};
const ZoneIntKey zone_int_keys[] = {
    {"WindDirVariation", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.winddirvariation; }},
    {"WindSpeedVariation", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.windspeedvariation; }},
    {"WindTurbulence", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.windturbulence; }},
    {"ThermalsTempVariation",
     [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalstempvariation; }},
    {"ThermalsStrength", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsstrength; }},
    {"ThermalsStrengthVariation",
     [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsstrengthvariation; }},
    {"ThermalsWidth", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalswidth; }},
    {"ThermalsWidthVariation",
     [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalswidthvariation; }},
    {"ThermalsActivity", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsactivity; }},
    {"ThermalsActivityVariation",
     [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsactivityvariation; }},
    {"ThermalsTurbulence", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsturbulence; }},
    {"ThermalsFlatsActivity",
     [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsflatsactivity; }},
    {"ThermalsStreeting", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsstreeting; }},
    {"ThermalsBugs", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.thermalsbugs; }},
    {"WavesStability", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.wavesstability; }},
    {"WavesMoisture", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.wavesmoisture; }},
    {"HighCloudsCoverage", [](FlightPlan& p) -> OffsetArray<int32_t, 0, maxwz>& { return p.w2.highcloudscoverage; }},
};

// One read of a plan, across its lines.
struct PlanRead {
    // plan is declared before st because st binds a reference to it, and members are constructed
    // in the order of declaration. A copied or moved PlanRead would keep a state that refers to
    // the old plan, so one object is used in place for the whole read. The options must live as
    // long, since the folder is held by reference.
    PlanRead(TextUnit& u, const FplReadOptions& o, FlightPlan start)
        : unit(u), qverb(o.qverb), qfr(o.qfr), qsetup(o.qsetup), condor3_folder(o.condor3_folder),
          plan(std::move(start)), st(plan) {}
    TextUnit& unit;
    bool qverb, qfr, qsetup;
    const std::string& condor3_folder;
    int32_t ios = 0;
    int32_t result = 1;
    FlightPlan plan;  // what is read
    PlanState st;
    // A Condor 2 plan gives these no value of its own: they keep the ones they had before the read.
    int32_t maxstartgroundspeed0 = 0;
    float aattime0 = 0.0f;
    bool qaat0 = false;
};

// Lets a handler say that it knew the key and that the read must end, which its bool result alone
// cannot express.
enum class After { next_line, stop };

// Nothing of the plan read before stays: its task, glider, date, start time and weather-zone set-up.
void clear_plan(FlightPlan& P) {
    // The order counts. init_read_fpl zeroes the task points and init_wp then gives them their
    // working defaults; the other way round, radius, angle and sector type would end at 0. The
    // lines after the three calls clear the members that init_read_fpl keeps.
    init_read_fpl(P);
    init_glider(P);
    init_wp(P);
    P.f6.taskdate = 0;
    P.f4.jdate = 0;
    P.f6.starttime = 0.0f;
    P.w2.wzcount = 0;
    P.w2.randomizeweatheroneachflight = false;
}

// A plan that cannot be read is no plan: result 0, with the reason.
void refuse_unreadable(PlanRead& r) {
    // The reason is taken from the most exact source available: the reader's own text, then the
    // system's text for the open status, then "not open" for a unit that was never opened and so
    // has status 0.
    r.ios = ios_fpl_not_open;
    r.result = 0;
    const bool fr = cmndta001.qfr;
    std::string why = r.unit.why();
    if (why.empty()) why = r.unit.status() != 0 ? std::strerror(r.unit.status()) : "not open";
    error_message_rgd(s_error, slash_safe(r.st.fc.file) + (fr ? "/Lecture impossible : " : "/Cannot read the file: ") + why);
}

// The next line that is not blank, cut to the length a plan line may have (the disabled-airspace list
// may list every zone of the largest table: four digits and a comma each, after its key; anything
// longer is cut there). False at the end of the file.
bool next_plan_line(PlanRead& r, std::string_view& raw) {
    // Blank lines are skipped here and so do not enter the line count. The description reader does
    // not use this function, because there a blank line has a meaning.
    do {
        if (!r.unit.next_line(raw)) {
            r.ios = -1;
            return false;
        }
    } while (trim_trailing_blanks(raw).empty());
    // The key is looked for behind the optional record prefix and leading blanks, but the cut
    // applies to the raw line. Zone lists are the one kind of line allowed past the common limit;
    // cut at 132 characters, a long list would lose its last zones.
    std::string_view body = starts_with(raw, "LCONFPL") ? raw.substr(7) : raw;
    // find_first_not_of answers npos for an empty or blank body; limiting it to the size keeps the
    // following substr in range.
    const std::size_t lead = std::min(body.find_first_not_of(' '), body.size());
    if (!starts_with(body.substr(lead), "DisabledAirspaces")) {
        raw = raw.substr(0, kRawLen);
    } else if (raw.size() > kDisabledLineLen) {
        log_message_f(slash_safe(r.st.fc.file) + ": DisabledAirspaces line of " + std::to_string(raw.size()) +
                      " characters cut at " + std::to_string(kDisabledLineLen));
        raw = raw.substr(0, kDisabledLineLen);
    }
    return true;
}

// "[Plane]", "[Version]", "[Task]", "[Weather]" and "[WeatherZoneN]" open the section that the keys
// after them belong to.
bool section_header(PlanState& st, std::string_view work, const std::string& key) {
    // Returns true when the line was a section header, whether or not its zone number could be
    // used. The four fixed headers must match the whole line; the numbered one is recognised by
    // its beginning.
    const FlightPlan& P = st.plan;
    if (work == "[Plane]") {
        set_sections(st, true, false, false, false);
    } else if (work == "[Version]") {
        set_sections(st, false, false, false, true);
    } else if (work == "[Task]") {
        set_sections(st, false, true, false, false);
    } else if (work == "[Weather]") {
        set_sections(st, false, false, true, false);
        // A version 2 plan has the single zone 0. For other versions the zone number is kept,
        // until a numbered header or a polygon line sets another.
        if (P.f0.fpl_vers == 2) st.nwz = 0;
        console_free("qweather T " + std::to_string(st.nwz));
    } else if (starts_with(key, "[WeatherZone")) {
        set_sections(st, false, false, true, false);
        // "[WeatherZone" is 12 characters long, so the number lies between position 12 and the
        // bracket. In "[WeatherZone3]" the bracket is at 13 and one character, "3", is taken.
        // Without a bracket the text is empty.
        const std::size_t close = work.find(']');
        const std::string_view text =
            close == std::string_view::npos || close < 12 ? std::string_view() : work.substr(12, close - 12);
        int32_t n = 0;
        const bool ok = read_int(text, n);
        console_free(std::string(work) + " " + std::to_string(close == std::string_view::npos ? 0 : close + 1) +
                     " " + std::string(text) + " " + std::to_string(n) + " " + (ok ? "0" : "1"));
        if (ok) {
            // The zone index changes only for a number in 0..maxwz. It is later used as an array
            // index without another test, so this check must stay in front of it.
            if (n < 0 || n > maxwz) report_refused(st.fc, "weather zone", "zone météo", n, 0, maxwz);
            else st.nwz = n;
        }
        console_free("qweather T " + std::to_string(st.nwz));
    } else {
        return false;
    }
    return true;
}

// The DisabledAirspaces list: items one after the other, each looked at once; an empty item ends it.
void disabled_airspaces(PlanState& st, std::string_view raw) {
    // Works on the raw line because the split value is cut to 80 characters, too short for a long
    // list. From "DisabledAirspaces=3,17,,40" zones 3 and 17 are marked and the highest is 17; the
    // empty item ends the list, so 40 is not looked at.
    FlightPlan& P = st.plan;
    P.f0.last_dis_as = 0;
    const std::size_t eq = raw.find('=');
    std::string_view list = eq == std::string_view::npos ? std::string_view() : raw.substr(eq + 1);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view piece = list.substr(0, comma);
        // The list is shortened before the item is judged, so the `continue` statements below
        // cannot loop on the same item.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        piece.remove_prefix(std::min(piece.find_first_not_of(' '), piece.size()));
        const std::string item = trimmed(piece.substr(0, 8));
        if (item.empty()) break;
        console_free(item);
        int32_t n = 0;
        if (!read_int(item, n)) continue;
        if (n < 0 || n > cmaxdisabledairspaceblockscount) {
            report_refused(st.fc, "disabled airspace zone", "zone d'espace aérien désactivée", n, 0,
                           cmaxdisabledairspaceblockscount);
            continue;
        }
        // Zones are only ever added here. A second such line in a plan adds to the first, while
        // the highest number starts again from 0.
        P.f5.qas_disa(n) = true;
        P.f0.last_dis_as = std::max(P.f0.last_dis_as, n);
    }
}

// The plan's own keys: simulator version, landscape, task-point count (a plan of 32 points or more is
// refused and ends the read), date and disabled airspaces.
bool plan_key(PlanRead& r, std::string_view raw, const std::string& key, const std::string& val, After& after) {
    // Returns true once the key is known, even when its value does not read, so that no later
    // handler tries it. `after` is changed only when the read has to stop.
    FlightPlan& P = r.plan;
    rd_fpl_0_t& f0 = P.f0;
    rd_fpl_6_t& f6 = P.f6;
    if (key == "Condor version") {
        int32_t v = 0;
        if (read_int(val, v)) {
            // The major version is the thousands: 2200 gives 2 and 3015 gives 3. Landscape and
            // weather handling depend on it, so the version line has to come before them in the
            // plan.
            f0.fpl_vers = v / 1000;
            if (r.qverb) console_free(" Condor_version=" + std::to_string(f0.fpl_vers % 10));
            if (f0.fpl_vers == 2) {
                // These three were saved before the plan was reset. Putting them back here rather
                // than at the end lets a key further down in the plan still override them.
                f6.maxstartgroundspeed = r.maxstartgroundspeed0;
                f6.aattime = r.aattime0;
                f6.qaat = r.qaat0;
                console_free("C2 FLIGHTPLAN - Reset AAT & MaxStartGroundSpeed");
            }
        }
    } else if (key == "Landscape") {
        // Control characters are blanked before the name is tested and stored. A refused name is
        // cleared, and the rest of the plan is read on without a landscape.
        P.f2.landscape = field(controls_blanked(val), 64);
        if (!landscape_name_is_safe(P.f2.landscape)) {
            report_unsafe_landscape(r.st.fc);
            P.f2.landscape.clear();
        } else if (f0.fpl_vers == 3 && !P.f2.landscape.empty()) {
            // The zone count comes from the landscape's own file, and only for version 3. For
            // other versions the number set before the read started is left as it is.
            P.f0.nb_as_zones = landscape_airspace(P.f2.landscape, r.condor3_folder);
        }
    } else if (key == "Count") {
        int32_t n = 0;
        // "Count" is taken only inside the task section; elsewhere the key is swallowed here
        // without effect.
        if (r.st.qtask && read_int(val, n)) {
            if (n >= 32) {
                refuse_turnpoint_count(r.unit, n, r.qfr);
                // The half-read plan is wiped only when the caller asked for a set-up. Otherwise
                // the plan handed back holds what was read so far, and result 0 tells the caller
                // not to use it.
                if (r.qsetup) {
                    init_read_fpl(P);
                    init_glider(P);
                    init_wp(P);
                }
                r.result = 0;
                r.ios = ios_fpl_refused;
                after = After::stop;
                return true;
            }
            // Counts of 32 and more are gone by now, so this deals with negative numbers, which
            // become 0, and with anything above the table size.
            n = report_cut(r.st.fc, "turnpoint count", "nombre de points de virage", n, 0, maxtp + 1);
            f0.nb_wp = n;
            // A task of n points has n - 2 scored legs, which matches compute_dist leaving the leg
            // to point 1 out of the total: 5 points give 3.
            if (r.qverb) console_free(" Number of legs=" + fmt_i(n - 2, 2));
        }
    } else if (key == "TaskDate") {
        int32_t v = 0;
        if (read_int(val, v)) {
            f6.taskdate = v;
            // The plan's day number 2 stands for 1 January 1900, hence the 2 taken off: a value of
            // 2 gives exactly jd(1900, 1, 1).
            P.f4.jdate = jd(1900, 1, 1) + v - 2;
        }
        console_free("DATE " + std::to_string(f6.taskdate) + " " + std::to_string(P.f4.jdate));
    } else if (key == "DisabledAirspaces") {
        disabled_airspaces(r.st, raw);
    } else {
        return false;
    }
    return true;
}

// TPName<n>, TPPosX/Y/Z<n>, TPAirport<n>, TPSectorType<n>, TPSectorDirection<n>, TPRadius<n>,
// TPAngle<n>, TPAltitude<n>, TPWidth<n>, TPHeight<n>, TPAzimuth<n>.
bool turnpoint_key(PlanState& st, std::string_view work, const std::string& key) {
    // Handlers test the beginning of the key and cut that many characters from the line, leaving
    // "<n>=<value>" for indexed_value. The number goes into st.nwp, where it stays current for the
    // lines that follow. The lengths used below must match the spelled prefixes.
    FlightPlan& P = st.plan;
    rd_fpl_1_t& f1 = P.f1;
    std::string value;
    if (starts_with(key, "TPName")) {
        if (indexed_value(st, work.substr(6), st.nwp, 0, maxtp, "turnpoint", "point de virage", value)) {
            // Control characters are blanked before the escaping, and the final cut to 32 comes
            // last because escaping makes the name longer.
            blank_controls(value);
            cleanup_name(value, kFieldLen);
            P.f2.tpnam(st.nwp) = field(value, 32);
        }
    } else if (starts_with(key, "TPPosX") || starts_with(key, "TPPosY") || starts_with(key, "TPPosZ")) {
        if (indexed_value(st, work.substr(6), st.nwp, 0, maxtp, "turnpoint", "point de virage", value)) {
            // Position 5 of the key is the letter after "TPPos", which picks the array.
            auto& arr = key[5] == 'X' ? f1.tpx : key[5] == 'Y' ? f1.tpy : f1.tpz;
            plan_real(st, key, value, arr(st.nwp));
        }
    } else if (starts_with(key, "TPAirport") || starts_with(key, "TPSectorType") ||
               starts_with(key, "TPSectorDirection")) {
        // The prefix length also serves to tell the three keys apart in the next lines, so two
        // keys in this group must not have the same length.
        const std::size_t len = starts_with(key, "TPAirport") ? 9 : starts_with(key, "TPSectorType") ? 12 : 17;
        if (indexed_value(st, work.substr(len), st.nwp, 0, maxtp, "turnpoint", "point de virage", value)) {
            auto& arr = len == 9 ? f1.tpair : len == 12 ? f1.tpsec : f1.tpsecdir;
            read_int(value, arr(st.nwp));
        }
    } else if (starts_with(key, "TPRadius") || starts_with(key, "TPAngle")) {
        const bool radius = starts_with(key, "TPRadius");
        if (indexed_value(st, work.substr(radius ? 8 : 7), st.nwp, 0, maxtp, "turnpoint", "point de virage",
                          value)) {
            float v = 0.0f;
            // Radius and angle may be written as reals but are held as integers. The limit of
            // 2.0e9 keeps the rounded number within 32 bits; larger values are reported and the
            // default stays.
            if (plan_real(st, key, value, v, 2.0e9f)) (radius ? f1.tprad : f1.tpang)(st.nwp) = nint(v);
        }
    } else if (starts_with(key, "TPAltitude") || starts_with(key, "TPWidth") || starts_with(key, "TPHeight") ||
               starts_with(key, "TPAzimuth")) {
        const std::size_t len = starts_with(key, "TPAltitude") ? 10
                                : starts_with(key, "TPWidth")  ? 7
                                : starts_with(key, "TPHeight") ? 8
                                                               : 9;
        if (indexed_value(st, work.substr(len), st.nwp, 0, maxtp, "turnpoint", "point de virage", value)) {
            float v = 0.0f;
            if (plan_real(st, key, value, v)) {
                // Altitude and width are rounded to whole numbers, while height keeps its
                // decimals. Azimuth is given in radians and held in whole degrees: 1.5708 becomes
                // 90.
                if (len == 10) f1.tpalt(st.nwp) = anint(v);
                else if (len == 7) f1.tpwid(st.nwp) = anint(v);
                else if (len == 8) f1.tphei(st.nwp) = v;
                else f1.tpazi(st.nwp) = anint(v * 180.0f / 3.1415927f);
            }
        }
    } else {
        return false;
    }
    return true;
}

// PZCount, PZPos<corner><X|Y><zone>, PZBase<n>, PZTop<n>, PZPenaltyTimeFactor<n>.
bool penalty_zone_key(PlanState& st, std::string_view work, const std::string& key, const std::string& val) {
    // Zones are numbered from 0 to maxpz, so the count may reach maxpz + 1 while an index may not.
    // Corner, base, top and factor lines all share st.npz as the current zone.
    FlightPlan& P = st.plan;
    rd_fpl_1_t& f1 = P.f1;
    if (key == "PZCount") {
        int32_t n = 0;
        if (read_int(val, n))
            P.f0.nb_pz = report_cut(st.fc, "penalty-zone count", "nombre de zones de pénalité", n, 0, maxpz + 1);
    } else if (starts_with(key, "PZPos")) {
        int coord = 1;
        float v = 0.0f;
        // A penalty zone has corners 0 to 3. "PZPos2X1=4500" stores 4500 as the X of corner 2 of
        // zone 1. Nothing is written when corner_line returns false, as its numbers may then be
        // incomplete.
        if (corner_line(st, work.substr(5), 3, st.corner, st.npz, maxpz, true, coord, v))
            f1.pzp(coord, st.corner, st.npz) = v;
    } else if (starts_with(key, "PZBase") || starts_with(key, "PZTop") || starts_with(key, "PZPenaltyTimeFactor")) {
        const std::size_t len = starts_with(key, "PZBase") ? 6 : starts_with(key, "PZTop") ? 5 : 19;
        std::string value;
        if (indexed_value(st, work.substr(len), st.npz, 0, maxpz, "penalty zone", "zone de pénalité", value)) {
            // The first index of pza is the property: 1 for base, 2 for top, 3 for the time
            // factor.
            plan_real(st, key, value, f1.pza(len == 6 ? 1 : len == 5 ? 2 : 3, st.npz));
        }
    } else {
        return false;
    }
    return true;
}

// Keys of the weather section with rules of their own: zone count, zone name and outline,
// temperature (held in kelvin), inversion height, pressure (held in pascals).
bool weather_key(PlanState& st, std::string_view work, const std::string& key, const std::string& val) {
    // Leaving at once outside the weather section lets "Name" in a plane section go on to
    // plane_key.
    if (!st.qweather) return false;
    FlightPlan& P = st.plan;
    rd_fpl_wz1_t& w1 = P.w1;
    rd_fpl_wz2_t& w2 = P.w2;
    if (key == "WZCount") {
        int32_t n = 0;
        if (read_int(val, n))
            w2.wzcount = report_cut(st.fc, "weather-zone count", "nombre de zones météo", n, 0, maxwz + 1);
    } else if (key == "Name") {
        P.f2.wznam(st.nwz) = field(controls_blanked(val), 32);
        console_free(std::to_string(st.nwz) + " " + P.f2.wznam(st.nwz));
    } else if (key == "PointCount") {
        int32_t n = 0;
        if (read_int(val, n))
            w2.pointcount(st.nwz) =
                report_cut(st.fc, "weather-zone point count", "nombre de points de zone météo", n, 0, maxwzpt + 1);
    } else if (starts_with(key, "Polygon")) {
        int coord = 1;
        float v = 0.0f;
        // A zone number on the line itself becomes the current weather zone, so it also moves the
        // zone that the keys after it are stored under.
        if (corner_line(st, work.substr(7), maxwzpt, st.point, st.nwz, maxwz, false, coord, v))
            P.f1.wzp(coord, st.point, st.nwz) = v;
    } else if (key == "ThermalsTemp") {
        float v = 0.0f;
        // The plan gives degrees Celsius: 15 is held as 288.15. If the value cannot be used, the
        // zone keeps what it had, without any offset added.
        if (plan_real(st, key, val, v)) w1.thermalstemp(st.nwz) = v + 273.15f;
        console_free("ThermalsTemp " + std::to_string(st.nwz) + " " + shortest_text(w1.thermalstemp(st.nwz)));
    } else if (key == "ThermalsInversionheight") {
        float v = 0.0f;
        if (plan_real(st, key, val, v)) w1.thermalsinversionheight(st.nwz) = anint(v);
    } else if (key == "Pressure") {
        float v = 0.0f;
        // The plan gives hectopascals: 1013.25 is held as 101325, which is also the default. The
        // lower limit of 1.0e30 leaves room for the factor of 100, so the product stays finite in
        // a float.
        if (plan_real(st, key, val, v, 1.0e30f)) P.f4.pressure = v * 100.0f;
    } else {
        return false;
    }
    return true;
}

// The glider's class, name and skin in the plane section.
bool plane_key(const PlanState& st, const std::string& key, const std::string& val) {
    // Tests the section before the key, because "Name" also belongs to weather zones. The three
    // texts are handled alike: control characters blanked, then cut to 32.
    if (!st.qplane || (key != "Class" && key != "Name" && key != "Skin")) return false;
    ggg001_t& g = st.plan.g1;
    std::string& t = key == "Class" ? g.glclass : key == "Name" ? g.glider : g.glskin;
    t = field(controls_blanked(val), 32);
    return true;
}

// "Text": the first description line is the key's value, the next ones follow up to a blank line,
// the end of the file or the flight-information records; the read ends with them.
void description(PlanRead& r, const std::string& val) {
    // Reads from the unit directly rather than through next_plan_line, which would skip the blank
    // line that ends the text. Lines are stored from index 1, and the count is at least 1 once the
    // key was seen, even with an empty value.
    FlightPlan& P = r.plan;
    rd_fpl_2_t& f2 = P.f2;
    f2.fpldesc(1) = field(controls_blanked(val), kFieldLen);
    int32_t nb = 1;
    for (;;) {
        std::string_view line;
        if (!r.unit.next_line(line)) {
            r.ios = -1;
            console_free("IOS= -1");
            break;
        }
        console_free("IOS= 0");
        line = line.substr(0, kRawLen);
        // The record prefix is taken off before the test for a blank line, so a record holding
        // nothing but the prefix also ends the description.
        if (starts_with(line, "LCONFPL")) line = line.substr(7);
        else if (starts_with(line, "LCONFlightInfo")) {
            r.ios = 0;
            break;
        }
        line = trim_trailing_blanks(line);
        if (line.empty()) {
            r.ios = 0;
            break;
        }
        // Once the table is full, further lines are still consumed but not stored, so the read
        // ends at the same place as for a short description.
        if (nb < f2.fpldesc.hi) f2.fpldesc(++nb) = field(controls_blanked(line), 256);
        else console_free("description line dropped: " + std::string(line));
    }
    P.f0.nb_fpldesc = nb;
}

// The keys read straight into a member: per weather zone first (in the weather section), then by kind
// where the key's section is open. Unknown keys are passed over.
void table_key(PlanState& st, const std::string& key, const std::string& val) {
    // Zone keys are tried first and stored at st.nwz, which was checked when it was set. A key
    // whose section is not open is treated like an unknown one: no message and no change.
    FlightPlan& P = st.plan;
    if (st.qweather) {
        for (const ZoneRealKey& k : zone_real_keys)
            if (key == k.key) {
                plan_real(st, key, val, k.at(P)(st.nwz));
                return;
            }
        for (const ZoneIntKey& k : zone_int_keys)
            if (key == k.key) {
                read_int(val, k.at(P)(st.nwz));
                return;
            }
    }
    for (const RealKey& k : real_keys)
        if (key == k.key && st.in(k.sec)) {
            plan_real(st, key, val, k.at(P));
            return;
        }
    for (const IntKey& k : int_keys)
        if (key == k.key && st.in(k.sec)) {
            read_int(val, k.at(P));
            return;
        }
    for (const FlagKey& k : flag_keys)
        if (key == k.key && st.in(k.sec)) {
            k.at(P) = is_true(val);
            return;
        }
}

// The plan's lines up to the end of the file, the flight-information records, the description, or a
// refusal; nl counts the lines taken.
void read_lines(PlanRead& r, int32_t& nl) {
    // Each line is split into key and value once and then offered to the handlers. Those that take
    // their number from the key also get the whole line, since the number is part of the key text.
    std::string key, val;
    std::string_view raw;
    while (next_plan_line(r, raw)) {
        std::string_view work = raw;
        if (starts_with(raw, "LCONFPL")) {
            work = raw.substr(7);
        } else if (starts_with(raw, "LCONFlightInfo")) {
            r.ios = 0;
            return;
        }
        work = trim_trailing_blanks(work);
        // Counts lines handled here: blank ones, the flight-information record that ends the plan
        // and the description lines after the first are not included.
        ++nl;
        extract_key_val(work, key, val);
        key = field(key, kFieldLen);
        val = field(val, kFieldLen);
        console_free(std::to_string(nl) + " " + std::string(raw) + " " + std::to_string(raw.size()));
        console_free(std::to_string(nl) + " " + std::string(work) + " " + std::to_string(work.size()));
        console_free(std::to_string(nl) + " " + key + " " + val);

        After after = After::next_line;
        // The || chain stops at the first handler that takes the line, so their order decides who
        // gets a key. `after` has to be looked at inside the branch, as a handler that stops the
        // read also returns true.
        if (section_header(r.st, work, key) || plan_key(r, raw, key, val, after) || turnpoint_key(r.st, work, key) ||
            penalty_zone_key(r.st, work, key, val) || weather_key(r.st, work, key, val) || plane_key(r.st, key, val)) {
            if (after == After::stop) return;
        } else if (key == "Text") {
            description(r, val);
            return;
        } else {
            table_key(r.st, key, val);
        }
        // The highest point and zone numbers met so far, taken from the current indexes after each
        // line. They can differ from the counts the plan declares, which are held in nb_wp and
        // nb_pz.
        r.plan.f0.nwpmax = std::max(r.plan.f0.nwpmax, r.st.nwp);
        r.plan.f0.npzmax = std::max(r.plan.f0.npzmax, r.st.npz);
    }
}

// A plan read whole: a Condor 2 plan has one weather zone, "Base"; the task's distances follow.
void finish_plan(FlightPlan& P) {
    // Done after the read so that it overrides any zone count, name or outline points the plan
    // itself gave for zone 0.
    if (P.f0.fpl_vers == 2) {
        P.w2.wzcount = 1;
        P.f2.wznam(0) = "Base";
        P.w2.pointcount(0) = 0;
    }
    // The distances need all positions, radii and angles, which may come in any order in the plan,
    // so they are computed once at the end.
    compute_dist(P);
}

}  // namespace

// Returns the plan in the result instead of writing to shared state, so a caller can look at
// result before it adopts anything. ios is -1 after a normal read to the end, so it is result, 1
// or 0, that tells whether the plan is usable.
FplRead read_fpl(TextUnit& unit, const FplReadOptions& options, FlightPlan start) {
    PlanRead r(unit, options, std::move(start));
    FlightPlan& P = r.plan;
    P.f0.nb_as_zones = cmaxdisabledairspaceblockscount;
    // Must come before clear_plan, which replaces the record these three live in; a version 2 plan
    // gets them back from here.
    r.maxstartgroundspeed0 = P.f6.maxstartgroundspeed;
    r.aattime0 = P.f6.aattime;
    r.qaat0 = P.f6.qaat;
    if (r.qsetup) clear_plan(P);
    P.f2.fpl_000 = field(unit.name(), 256);
    r.st.fc.file = file_display_name(unit.name());
    console_free("fpl_vers " + std::to_string(P.f0.fpl_vers));
    FplRead out;
    if (unit.is_open()) read_lines(r, out.nl);
    else refuse_unreadable(r);
    unit.close();
    // Distances are computed only for a plan that was set up afresh and not refused. In other
    // cases the caller gets the members as they were read.
    if (r.qsetup && r.result == 1) finish_plan(P);
    console_free("IOS= " + std::to_string(r.ios));
    out.result = r.result;
    out.ios = r.ios;
    // Moved out last, since the reading state refers to r.plan until this point.
    out.plan = std::move(r.plan);
    return out;
}

// The result of open is not tested because read_fpl looks at the unit itself and reports a closed
// one with the reason it holds. The failure therefore comes back as result 0, like a refused plan.
FplRead read_fpl_file(const std::string& path, const FplReadOptions& options) {
    TextUnit unit;
    unit.open(path);
    return read_fpl(unit, options);
}

// Counts the lines that begin with "AC", the record that opens each airspace in the OpenAir
// format. The test is case-sensitive and at the very start of the line, so indented or commented
// records do not count. A file that cannot be opened gives an error message and 0, the same number
// as a file without airspaces.
int32_t get_airspace_size(std::string_view aspfile) {
    const std::string name = trimmed(aspfile);
    TextUnit unit;
    if (!unit.open(name)) {
        std::string msg = slash_safe(name) + (cmndta001.qfr ? "/Fichier d'espace aérien : ouverture impossible"
                                                : "/Airspace file : error opening");
        msg = field(msg, 256);
        int32_t level = s_error;
        error_message(level, msg, false);
        return 0;
    }
    int32_t n = 0;
    std::string_view line;
    while (unit.next_line(line))
        if (starts_with(line, "AC")) ++n;
    return n;
}
