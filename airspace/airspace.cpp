#include "airspace/airspace.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <exception>
#include <new>
#include <numbers>
#include <optional>
#include <tuple>
#include <utility>

#include <string_view>
#include <vector>

#include "airspace/airspace_text.hpp"
#include "airspace/openair_lines.hpp"
#include "airspace/zone_outline.hpp"
#include "foundation/file_read.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numeric.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "shared/app_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/text_field.hpp"
#include "settings/settings_paths.hpp"
#include "tasks/polars.hpp"
#include "tasks/read_cup.hpp"
#include "terrain/map_overlap.hpp"

std::string airspace_file_read_as(std::string_view named) {
    std::string fnam(trim_trailing_blanks(named));
    if (is_windows_path(fnam)) fnam = linux_path(fnam);
    return fnam;
}

std::string airspace_name_given(std::string_view file, std::string_view url) {
    const std::string f(trimmed(file)), u(trimmed(url));
    return !u.empty() && is_web_copy_path(f, kAirspaceFolder, u) ? u : f;
}

namespace {

// Whether a file starts as the airspace debug listing writes one: a zone's "-" line, then its number.
bool airspace_debug_is_own(std::string_view head) {
    return head.size() >= 3 && head.substr(0, 2) == "-\n" && head[2] >= '0' && head[2] <= '9';
}

constexpr std::size_t kLineLen = 256;
constexpr std::size_t kLongNameOut = 255;
constexpr double kPi = std::numbers::pi;
// Problems of one file: the first one in a box (through error_message_rgd), the later ones only
// logged with their level's tag and counted. A file read again from what a run kept of it (the next
// flight of a batch) has had its first problem shown: then every one is only logged.
//
// Each problem is something of the file that the read does not use as written (a record skipped, a
// zone left out, a value read otherwise): they are counted, and the first is kept, for the read's
// shortfall. A full room is told the same way but is a shortfall of its own (not counted).
class Problems {
public:
    explicit Problems(std::string fnam, bool shown_before = false)
        : fnam_(slash_safe(fnam)), nb_(shown_before ? 1 : 0) {}
    // `by_run`: a problem the run tells itself, once, as a shortfall of the input (a batch's closing
    // list and trailer): only logged, never shown as the file's first problem.
    void report(int32_t level, const std::string& text, bool counted = true, bool by_run = false) {
        const std::string msg = fnam_ + "/" + text;
        if (counted && count_++ == 0) first_ = text;
        if (!by_run && nb_++ == 0) {
            error_message_rgd(level, msg);
            return;
        }
        log_message_f(std::string(level == s_error ? "{E}" : level == s_warning ? "{W}" : "{I}") + msg);
        count_told(level);
    }
    void at_line(int32_t line, int32_t level, const std::string& text) {
        report(level, (cmndta001.qfr ? "ligne " : "line ") + std::to_string(line) + " : " + text);
    }
    // The problems counted, and the first of them (its text, on one line).
    int32_t count() const { return count_; }
    // The problems counted after the first `mark` no longer count (those of a zone that does not
    // concern the flight); they stay told.
    void forget_since(int32_t mark) {
        if (count_ <= mark) return;
        count_ = mark;
        if (mark == 0) first_.clear();
    }
    std::string first() const { return message_on_one_line(first_); }

private:
    std::string fnam_;
    int nb_ = 0;
    int32_t count_ = 0;
    std::string first_;
};

// The zone being read and the reader's working state.
struct Reader {
    Reader(AsPens& sp_, AsBrushes& sb_, AsZones& zon_, AsPoints& pp_, int32_t maxzon_, int32_t maxpts_,
           Problems& problems_, OutputStream* list_, OutputStream* debug_, AsReadInfo& info_, Airspace& as_,
           const AirspacePlace& place_)
        : sp(sp_),
          sb(sb_),
          zon(zon_),
          pp(pp_),
          maxzon(maxzon_),
          maxpts(maxpts_),
          problems(problems_),
          list(list_),
          debug(debug_),
          info(info_),
          as(as_),
          place(place_) {}

    AsPens& sp;
    AsBrushes& sb;
    AsZones& zon;
    AsPoints& pp;
    int32_t maxzon;
    int32_t maxpts;
    Problems& problems;
    OutputStream* list = nullptr;   // the airspace list (-list)
    OutputStream* debug = nullptr;  // the debug listing ASP.txt (-d)
    AsReadInfo& info;  // what the read found, counted as it goes
    Airspace& as;      // the zones kept, as the check will test them
    const AirspacePlace& place;  // where the flight's zones are chosen
    bool to_hooks = true;        // the zones' names handed to the map window as they are kept
    std::vector<std::string> names;  // the long names of the zones kept (zone entry k: names[k])

    int32_t nkept = 0;       // zones kept so far (entry of the zone in progress)
    int32_t npt = 0;         // points held
    int32_t lmax1 = 0;
    int32_t nn9 = -1;        // index in the file of the zone in progress
    bool in_zone = false;    // an "AC" line started a zone
    bool full = false;       // the room is full: reading stops, the rest of the file is only counted
    int32_t line_no = 0;
    int32_t stop_line = 0;   // the line reading stopped at
    int32_t problems_before = 0;  // problems counted before the zone in progress

    // Zone in progress.
    std::string asn, ast, asl, ash, asc;
    int32_t ac_line = 0;                 // the line of its "AC" record
    int32_t asl_line = 0, ash_line = 0;  // the lines of its floor and ceiling (0: none)
    int32_t ityp = 0;
    int32_t npt_00 = -1;     // first point index; -1 before the first point record
    bool q_axe = false;
    double width = 0.0;      // airway width, m (0: none given)
    // The zone lies far from the flight (outline_far): its points are not made, its counts stand for them.
    const AsOutline::Thinned* far = nullptr;
    // The distinct points its records gave, up to three (fewer: its outline is cut).
    GivenPoints given;

    // Counts for the trace.
    int32_t min_pts = 0, max_pts = 0;
    int64_t sum_pts = 0;
    std::string max_name;

    void skip(const std::string& why) {
        ++info.skipped_lines;
        problems.at_line(line_no, s_warning, why);
    }

    // Grows a display array's last dimension to hold n entries (doubling, within limit); false when
    // n is past the limit. The memory running out is the run's: std::bad_alloc.
    template <class A>
    static bool room_for(A& a, int32_t n, int32_t limit, int32_t first_room, const char* what) {
        const int32_t held = a.allocated() ? a.ubound(2) + 1 : 0;
        if (n <= held) return true;
        if (n > limit) return false;
        const int32_t want = int32_t(std::min<int64_t>(limit, std::max<int64_t>({n, first_room, 2 * int64_t(held)})));
        const bool grown = a.allocated() ? a.resize_last(want - 1) : a.allocate({0, rows(a)}, {0, want - 1});
        if (!grown) {
            log_message_f(std::string("Allocate ") + what + " failed");
            throw std::bad_alloc();
        }
        return true;
    }
    static int rows(const AsZones&) { return 2; }
    static int rows(const AsPoints&) { return 1; }
    bool room_for_points(int32_t n) { return room_for(pp, n, maxpts, 4096, "AS_Pt"); }
    bool room_for_zones(int32_t n) { return room_for(zon, n, maxzon, 64, "AS_Zon"); }

    // The room is full: reading stops here; told once.
    void room_full(bool zones) {
        if (full) return;
        full = true;
        stop_line = line_no;
        (zones ? info.zone_limit : info.point_limit) = true;
        const bool qfr = cmndta001.qfr;
        const std::string room = zones ? std::to_string(maxzon - 1) + (qfr ? " zones" : " zones")
                                       : std::to_string(maxpts) + (qfr ? " points de contour" : " outline points");
        problems.report(s_warning,
                        qfr ? "ligne " + std::to_string(line_no) + " : place de l'espace aérien pleine (" + room +
                                  ", Airspace_mem_size) : lecture arrêtée"
                            : "line " + std::to_string(line_no) + " : the airspace's room is full (" + room +
                                  ", Airspace_mem_size): reading stopped",
                        false);
    }

    void start_zone(std::string_view class_text) {
        room_for_zones(nkept + 1);  // within maxzon: the caller stops before
        problems_before = problems.count();
        asn = "No name";
        ast.clear();
        asl.clear();
        ash.clear();
        asl_line = ash_line = 0;
        ac_line = line_no;
        asc = std::string(class_text);
        ityp = get_typ(asc);
        zon(0, nkept) = ityp;
        zon(1, nkept) = npt;
        zon(2, nkept) = npt - 1;
        npt_00 = -1;
        q_axe = false;
        width = 0.0;
        far = nullptr;
        given = GivenPoints{};
        in_zone = true;
        ++nn9;
        ++info.zones_in_file;
        if (verdbg00.qdbg_l_0) console_free("AC " + asc + " " + std::to_string(ityp), false);
    }

    // One point of the zone in progress; false when the list is full.
    bool point(double x, double y) {
        given.add(float(x), float(y));
        if (npt_00 < 0) {
            npt_00 = npt;
            zon(1, nkept) = npt;
        }
        const int32_t r = room_for_points(npt + 1)
                              ? add_point_at(place.window, place.coarse, float(x), float(y), npt, pp, npt == npt_00, maxpts)
                              : -1;
        if (r < 0) {
            room_full(false);
            return false;
        }
        if (r == 0) ++info.points_repeated;
        return true;
    }

    // The band of half-width h along the zone's points: one side forward, the other back.
    bool airway() {
        const int32_t n = npt - npt_00;
        std::vector<std::pair<double, double>> band;
        std::vector<std::pair<double, double>> back;
        const double h = width / 2.0;
        for (int32_t i = npt_00; i + 1 < npt; ++i) {
            float a = 0.0f, b = 0.0f, c = 0.0f;
            const float x1 = pp(0, i), y1 = pp(1, i), x2 = pp(0, i + 1), y2 = pp(1, i + 1);
            droite_perp(x1, y1, x2, y2, a, b, c);
            if (a == 1e10f) continue;  // coinciding points
            band.emplace_back(x1 + h * b, y1 - h * a);
            band.emplace_back(x2 + h * b, y2 - h * a);
            back.emplace_back(x1 - h * b, y1 + h * a);
            back.emplace_back(x2 - h * b, y2 + h * a);
        }
        if (n < 2 || h <= 0.0 || band.empty()) return false;
        band.insert(band.end(), back.rbegin(), back.rend());
        const int64_t need = int64_t(npt_00) + int64_t(band.size());
        if (need > maxpts || !room_for_points(int32_t(need))) {
            room_full(false);
            return false;
        }
        npt = npt_00;
        for (const auto& [x, y] : band) {
            pp(0, npt) = float(x);
            pp(1, npt) = float(y);
            ++npt;
        }
        width = 0.0;
        return true;
    }

    // At least three distinct points.
    bool enough_points() const { return three_distinct(pp, npt_00, npt); }

    void drop_points() {
        if (npt_00 >= 0) npt = npt_00;
    }

    // The zone in progress when the room filled up is left out, its points dropped.
    void left_out() {
        drop_points();
        in_zone = false;
        ++info.zones_left_out;
    }

    // A line after the room filled up: only its zone is counted, as left out.
    void count_past(bool starts_ac) {
        if (!starts_ac) return;
        ++info.zones_in_file;
        ++info.zones_left_out;
    }

    void bad_zone(const std::string& why, bool by_run = false) {
        ++info.zones_dropped_bad;
        problems.report(s_warning,
                        (cmndta001.qfr ? "Zone " : "Zone ") + std::to_string(nn9) + " (" +
                            slash_safe(trim_trailing_blanks(asn)) + ") : " + why,
                        true, by_run);
        drop_points();
    }

    // The zone in progress is disabled by the flight's plan (by its place among the file's zones).
    bool disabled_by_plan() const {
        return nn9 >= 0 && nn9 <= cmaxdisabledairspaceblockscount && place.disabled.qas_disa(nn9);
    }

    // A floor above the ceiling, both above sea level or both above the ground: no height lies in the
    // zone. Told at the later of the two lines.
    void check_limits() const {
        if (asl_line == 0 || ash_line == 0 || !alt_as_readable(asl) || !alt_as_readable(ash)) return;
        const float f = decode_alt_as(asl), c = decode_alt_as(ash);
        const bool above = (f >= 0.0f && c >= 0.0f && f > c) || (f < 0.0f && c < 0.0f && -f > -c);
        if (!above) return;
        const std::string fl(trimmed(asl)), ce(trimmed(ash));
        problems.at_line(std::max(asl_line, ash_line), s_warning,
                         cmndta001.qfr ? "plancher (" + slash_safe(fl) + ") au-dessus du plafond (" + slash_safe(ce) +
                                             ") : la zone n'est jamais atteinte"
                                       : "floor (" + slash_safe(fl) + ") above the ceiling (" + slash_safe(ce) +
                                             "): the zone is never entered");
    }

    // The start of a warning about the zone in progress: its name.
    std::string zone_named() const {
        return "zone \"" + slash_safe(trim_trailing_blanks(asn)) + (cmndta001.qfr ? "\" : " : "\": ");
    }

    // A zone without a floor or a ceiling line before its outline: told at its "AC" line, with what
    // that makes of it.
    void check_limits_given() const {
        const bool qfr = cmndta001.qfr;
        if (asl_line == 0)
            problems.at_line(ac_line, s_warning,
                             zone_named() + (qfr ? "pas de plancher (AL) avant son contour : la zone n'est jamais atteinte"
                                         : "no floor (AL) before its outline: the zone is never entered"));
        if (ash_line == 0)
            problems.at_line(ac_line, s_warning,
                             zone_named() + (qfr ? "pas de plafond (AH) avant son contour : la zone n'a pas de plafond"
                                         : "no ceiling (AH) before its outline: the zone has no ceiling"));
    }

    // The counts that stand for the points of the zone in progress (the file's zone nz of `d`) when it
    // lies far from the flight: every point of its box outside the airspace window, past the margin
    // where the thinning distance no longer changes, and room for its points. Else null: its points
    // are made.
    const AsOutline::Thinned* outline_far(const AsDecodedLines& d, int32_t nz) const {
        if (nz < 0 || std::size_t(nz) >= d.zones.size()) return nullptr;
        const AsOutline& z = d.zones[std::size_t(nz)];
        if (!z.plain || z.given == 0) return nullptr;
        const as0002_t& w = place.window;
        const float m = place.coarse ? kCoarsestMargin : 0.0f;
        const bool away = z.xmax < w.as_xmin - m || z.xmin > w.as_xmax + m || z.ymax < w.as_ymin - m ||
                          z.ymin > w.as_ymax + m;
        const AsOutline::Thinned& t = place.coarse ? z.coarse : z.fine;
        if (!away || int64_t(npt) + t.kept + 1 > maxpts) return nullptr;
        return &t;
    }

    // The zone in progress lies far from the flight: its points would have been held from npt on, the
    // room grown for them as they came.
    void take_far(const AsOutline::Thinned& t) {
        npt_00 = npt;
        zon(1, nkept) = npt;
        const int32_t need = npt + t.kept + 1;
        for (int32_t held = pp.allocated() ? pp.ubound(2) + 1 : 0; held < need && room_for_points(held + 1);
             held = pp.ubound(2) + 1) {
        }
        info.points_repeated += t.repeated;
    }

    // Ends the zone in progress: airway band, closing, keep test, names and limits.
    void end_zone() {
        if (!in_zone) return;
        in_zone = false;
        check_limits();
        const int32_t k = nkept;
        const AsOutline::Thinned* away = std::exchange(far, nullptr);
        if (away) take_far(*away);
        if (npt_00 < 0 || (!away && npt == npt_00)) {
            console_free(std::to_string(k) + " " + asn + " 0", false);
            problems.at_line(ac_line, s_warning,
                             zone_named() + (cmndta001.qfr ? "pas de contour (DP, DA, DB, DC ou DY) : ignorée"
                                                           : "no outline (DP, DA, DB, DC or DY): ignored"));
            return;
        }
        check_limits_given();
        if (q_axe && !airway()) {
            if (full) {
                left_out();
                return;
            }
            bad_zone(cmndta001.qfr ? "voie aérienne sans largeur ou sans deux points distincts : ignorée"
                                   : "airway without a width or two distinct points: ignored");
            return;
        }
        if (!away && !room_for_points(npt + 1)) {  // room for its closing point: a zone is kept whole or not at all
            room_full(false);
            left_out();
            return;
        }
        if (!away) check_close(k, zon, pp, npt, maxpts);
        const int32_t held = away ? away->closed : npt - npt_00;
        zon(2, k) = npt_00 + held - 1;
        console_free(std::to_string(k) + " " + asn + " " + std::to_string(held), false);
        if (!q_axe && !(away ? away->enough : enough_points())) {
            // An outline cut in the file (its records give fewer than three distinct points) does not
            // say where its zone lies, so no flight can be said to be far from it: a shortfall of the
            // read wherever its points lie, unless the flight's plan disables the zone; a batch tells
            // it once, as the file's (never as a flight's warning). An outline that thinning made
            // fewer is a shortfall when it lies near the flight (its points say where), as any other
            // problem of a zone.
            const bool cut = !(away ? away->whole : given.whole());
            const bool disabled = disabled_by_plan();
            const bool counts = !disabled && (cut || (!away && in_map_at(place, k + 1, zon, pp, false)));
            bad_zone(cmndta001.qfr ? "moins de trois points distincts : ignorée"
                                   : "fewer than three distinct points: ignored",
                     rguard02.qbatch && cut && counts);
            if (!counts) problems.forget_since(problems_before);
            return;
        }
        const bool disabled = disabled_by_plan();
        const bool keep = !disabled && !away && in_map_at(place, k + 1, zon, pp, false);
        if (verdbg00.qdbg_l_0)
            console_free(
                std::string(keep ? "KEEP   " : "REMOVE ") + std::to_string(k) + " " + std::to_string(nn9) + " " + asn,
                false);
        if (!keep) {
            problems.forget_since(problems_before);  // nothing of it concerns the flight
            drop_points();
            return;
        }
        std::string assn;
        build_name(asn, assn, ast, asl, ash, ityp);
        std::string lname(trim_trailing_blanks(asn));
        lname.resize(utf8_cut_length(lname, kLongNameOut));
        if (list) list->line(lname);
        copy_as1(as, sp, sb, nkept, zon, pp, maxzon, maxpts, k + 1, lname, asl, ash, debug, &place.window);
        if (to_hooks) add_as_name(k, lname, assn);
        if (names.size() <= std::size_t(k)) names.resize(std::size_t(k) + 1);
        names[std::size_t(k)] = lname;
        lmax1 = std::max<int32_t>(lmax1, int32_t(lname.size()));
        const int32_t np = npt - npt_00;
        if (nkept == 0 || np < min_pts) min_pts = np;
        if (nkept == 0 || np > max_pts) {
            max_pts = np;
            max_name = lname;
        }
        sum_pts += np;
        nkept = k + 1;
    }

    // One decoded line of the file: what it asks of the zone in progress, in order. A full room stops
    // it where it fills up.
    void apply(const AsDecodedLines& d, const AsDecodedLines::Line& ln) {
        for (int32_t i = 0; i < ln.ops; ++i) {
            const AsLineOp& o = d.ops[std::size_t(ln.first_op + i)];
            switch (o.kind) {
                case AsLineOp::Kind::told: problems.at_line(line_no, o.level, o.text); break;
                case AsLineOp::Kind::skip: skip(o.text); break;
                case AsLineOp::Kind::console: console_free(o.text); break;
                case AsLineOp::Kind::open_zone: {
                    const int32_t held = nkept + 1;
                    if (in_zone) {
                        end_zone();
                        if (!full && held >= maxzon - 1) room_full(true);
                        if (full) {
                            count_past(ln.starts_ac);
                            return;
                        }
                    }
                    start_zone(o.text);
                    far = outline_far(d, nn9);
                    break;
                }
                case AsLineOp::Kind::name:
                    asn = o.text;
                    if (verdbg00.qdbg_l_0) console_free("READ   " + asn, false);
                    break;
                case AsLineOp::Kind::floor:
                    asl = o.text;
                    asl_line = line_no;
                    break;
                case AsLineOp::Kind::ceiling:
                    ash = o.text;
                    ash_line = line_no;
                    break;
                case AsLineOp::Kind::type: retype(o.text); break;
                case AsLineOp::Kind::pen:
                case AsLineOp::Kind::brush: {
                    const bool brush = o.kind == AsLineOp::Kind::brush;
                    for (int j = 0; j < (brush ? 3 : 5); ++j) {
                        if (brush) sb(j, ityp) = o.values[j];
                        else sp(j, ityp) = o.values[j];
                    }
                    if (!brush && ityp == 11) sp(1, ityp) = 3;
                    break;
                }
                case AsLineOp::Kind::width:
                    width = o.width;
                    q_axe = true;
                    break;
                case AsLineOp::Kind::points:
                    if (o.airway) q_axe = true;
                    if (far) break;  // counted at its end
                    for (int32_t k = 0; k < o.count; ++k) {
                        const auto [x, y] = d.point(o, k);
                        if (!point(x, y)) return;
                    }
                    break;
            }
        }
    }
    // "AY" of a zone of class G or UNC: a type text that names a class gives that class.
    void retype(const std::string& text) {
        ast = text;
        if (ityp != typ_g && ityp != typ_unc) return;
        const int32_t t = get_typ(text);
        if (t != typ_unc && !as000c.typ0(t).empty()) {
            ityp = t;
            ast.clear();
        } else {
            ityp = typ_unc;
        }
        zon(0, nkept) = ityp;
    }
};

}  // namespace

std::string as_list_file_name(const std::string& aspfile) {
    const std::string_view a = trim_trailing_blanks(aspfile);
    const std::size_t p = a.rfind(".txt");
    if (p == std::string_view::npos) return "_LIST.txt";
    return std::string(a.substr(0, p)) + "_LIST.txt";
}

namespace {

// What the read did not use of the file, in info.read.shortfalls: the zones past the room, and the
// problems of the zones that concern the flight (and of the records outside any zone).
void tell_shortfalls(AsReadInfo& info, const std::string& given, const Problems& problems, int32_t maxzon,
                     int32_t maxpts, int32_t stop_line) {
    const bool qfr = cmndta001.qfr;
    if (info.zones_left_out > 0) {
        const std::string room = info.zone_limit ? std::to_string(maxzon - 1) + " zones"
                                                 : std::to_string(maxpts) + (qfr ? " points de contour" : " outline points");
        const std::string n = std::to_string(info.zones_left_out), of = std::to_string(info.zones_in_file);
        info.read.shortfalls.push_back(
            {given,
             qfr ? n + " zone(s) sur " + of + " ignorée(s) : place de l'espace aérien pleine (" + room +
                       ", Airspace_mem_size) à la ligne " + std::to_string(stop_line)
                 : n + " of " + of + " zones left out: the airspace's room is full (" + room +
                       ", Airspace_mem_size) at line " + std::to_string(stop_line)});
    }
    if (problems.count() > 0) {
        const std::string n = std::to_string(problems.count());
        info.read.shortfalls.push_back(
            {given, qfr ? n + " enregistrement(s) ou zone(s) non pris tels qu'écrits (voir le journal), le "
                                       "premier : " + problems.first()
                                 : n + " record(s) or zone(s) not taken as written (see the log), the first: " +
                                       problems.first()});
    }
}

// The text of the file `fnam` (named `named` by the settings) taken from `keep`, its lines decoded for
// `frame` when the room allows zones to be read (maxzon, maxpts). Tells nothing.
AirspaceTextTaken take_text(AirspaceTextKeep& keep, const std::string& named, const std::string& fnam,
                            const Projection& frame, bool qfr, int32_t maxzon, int32_t maxpts) {
    AirspaceTextTaken t;
    t.named = named;
    t.given = airspace_name_given(fnam, rguard01.aspurl);
    t.path = fnam;
    const int reads = keep.reads();
    const AirspaceTextKeep::Text* kept = keep.text(fnam, t.status, t.why);
    t.read_from_disk = keep.reads() != reads;
    t.problems_shown = keep.problems_shown();
    if (t.status == ENOMEM) throw std::bad_alloc();
    t.web_copy_missing = t.status == ENOENT && !trimmed(rguard01.aspurl).empty() &&
                         is_web_copy_path(named, kAirspaceFolder, trimmed(rguard01.aspurl));
    if (!kept || t.status != 0) return t;
    t.read_status = kept->read_status;
    t.read_why = kept->read_why;
    if (maxzon < 2 || maxpts < 1) return t;
    if (!keep.decoded() || !keep.decoded()->made_for(frame, qfr, maxpts)) {
        auto made = std::make_shared<AsDecodedLines>();
        made->frame = frame;
        made->french = qfr;
        made->maxpts = maxpts;
        LineDecoder decoder(*made);
        std::string line;
        for (const std::string& text : kept->lines) {
            line.assign(std::string_view(text).substr(0, kLineLen));
            decoder.line(line);
        }
        outline_zones(*made);
        keep.keep_decoded(std::move(made));
    }
    t.decoded = keep.decoded();
    keep.set_problems_shown();
    return t;
}

// Where the file's lines come from: read from the file now (neither), taken from a run's keep now
// (`keep`), or taken for the flight before (`taken`).
struct ZoneSource {
    AirspaceTextKeep* keep = nullptr;
    const AirspaceTextTaken* taken = nullptr;
};

// The figures of a read that took `seconds`: the lines skipped in the log, the zones' points and the
// time on the console.
void log_read_figures(const Reader& rd, const AsReadInfo& info, const std::string& fnam, float seconds, bool qfr) {
    if (info.skipped_lines > 0) {
        const std::string msg = slash_safe(fnam) + "/" + std::to_string(info.skipped_lines) +
                                (qfr ? " ligne(s) ignorée(s)" : " line(s) skipped");
        log_message_f("{W}" + msg);
    }
    if (rd.nkept > 0)
        console_free("MIN MAX MOY " + std::to_string(rd.min_pts) + " " + std::to_string(rd.max_pts) + " " +
                     std::to_string(rd.sum_pts / rd.nkept) + " " + rd.max_name);
    console_free("NZON,LMAX,NPT " + std::to_string(rd.nkept) + " " + std::to_string(rd.lmax1) + " " +
                 std::to_string(rd.npt));
    console_free("AIRSPACE : " + std::to_string(rd.nkept) + " " + decimals_text(seconds, 2));
    if (info.points_repeated > 0)
        console_free(std::to_string(info.points_repeated) + " outline point(s) within the thinning distance of the "
                     "point before them dropped");
}

// The read itself: 1 when at least one zone was kept, else 0; what it meets is counted in info. The
// file named `named`, its zones chosen at `place`.
int32_t read_zones(AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp, int32_t maxzon,
                   int32_t maxpts, AsReadInfo& info, Airspace& as, const std::string& named, ZoneSource source,
                   const AirspacePlace& place) {
    nbzon = 0;
    const bool qfr = cmndta001.qfr;
    const std::string fnam = source.taken ? source.taken->path : airspace_file_read_as(named);
    if (fnam.empty()) {
        error_message_rgd(s_warning, qfr ? "Espace aérien : pas de fichier sélectionné"
                                         : "Airspace : no file selected");
        return 0;
    }
    const float t0 = elapsed_time();
    console_free("AIRSPACE : " + std::to_string(fnam.size()) + " " + fnam);

    OutputStream list;
    if (as0003.qexpas && !source.taken) {
        const std::string lname = as_list_file_name(fnam);
        if (list.open(lname, StreamStart::fresh, WriteAs{FileUse::airspace_list, {}}) != 0) {
            error_message_rgd(s_error, slash_safe(fnam) + (qfr ? "/Fichier liste : ouverture impossible ("
                                                               : "/Airspace list file : error opening (") +
                                           slash_safe(lname) + ": " + slash_safe(list.why()) + ")");
            return 0;
        }
    }
    // A regular file of bounded size only, read through a fixed buffer; UTF-16 is read as UTF-8. With
    // a keep, its lines come from what was kept of it while it is unchanged, decoded once for a frame.
    LineStream lines;
    std::optional<AirspaceTextTaken> taken_now;
    if (source.keep) taken_now = take_text(*source.keep, trimmed(named), fnam, place.frame, qfr, maxzon, maxpts);
    const AirspaceTextTaken* taken = source.taken ? source.taken : taken_now ? &*taken_now : nullptr;
    {
        int st = 0;
        std::string why;
        if (taken) st = taken->status, why = taken->why;
        else if ((st = lines.open(fnam, FileUse::airspace)) != 0) why = lines.why();
        if (st != 0) {
            if (st == ENOMEM) throw std::bad_alloc();
            info.read.failed = true;
            info.read.reason = why;
            const std::string msg = slash_safe(fnam) +
                                    (qfr ? "/Fichier d'espace aérien : ouverture impossible ("
                                         : "/Airspace file : error opening (") +
                                    why + ")";
            // A run shows a file's failure once; its log has it at every read. A web file without a copy
            // was told by its refresh, with its cause. A batch run tells the failure itself, once (the
            // read's failure is a shortfall of the input).
            const bool web_copy_missing =
                taken ? taken->web_copy_missing
                      : st == ENOENT && !trimmed(rguard01.aspurl).empty() &&
                            is_web_copy_path(trimmed(named), kAirspaceFolder, trimmed(rguard01.aspurl));
            if ((taken && taken->problems_shown) || web_copy_missing || rguard02.qbatch) log_message_f("{E}" + msg);
            else error_message_rgd(s_error, msg);
            return 0;
        }
    }
    OutputStream debug;
    if (verdbg00.qdbg_l_0 && !source.taken &&
        debug.open(state_file(kAirspaceDebugFile), StreamStart::fresh,
                   WriteAs{FileUse::airspace_debug, {}, airspace_debug_is_own}) != 0)
        console_free(std::string(kAirspaceDebugFile) + " not written: " + debug.why());
    tell_output_kept(debug.kept_text());
    if (maxzon < 2 || maxpts < 1) return 0;

    // The file as the user gave it names what is told of it.
    const std::string given = taken ? taken->given : airspace_name_given(fnam, rguard01.aspurl);
    Problems problems(given, taken && taken->problems_shown);
    Reader rd(sp, sb, zon, pp, maxzon, maxpts, problems, as0003.qexpas && !source.taken ? &list : nullptr, &debug,
              info, as, place);
    rd.to_hooks = !source.taken;  // a read that may run on any thread hands the window nothing
    // The lines decoded for the flight's frame (with a keep, once for its text and that frame: the
    // whole file), and the zones made of them for the flight.
    if (!taken) {  // read once: each line decoded and used in turn, up to a full room
        AsDecodedLines one;
        one.frame = place.frame;
        one.french = qfr;
        one.maxpts = maxpts;
        LineDecoder decoder(one);
        std::string_view text;
        std::string line;
        while (lines.next(text)) {
            ++rd.line_no;
            line.assign(text.substr(0, kLineLen));
            if (rd.full) {
                rd.count_past(line.compare(0, 2, "AC") == 0);
                continue;
            }
            one.lines.clear();
            one.ops.clear();
            one.points.clear();
            decoder.line(line);
            rd.apply(one, one.lines.back());
        }
    }
    const AsDecodedLines* decoded = taken ? taken->decoded.get() : nullptr;
    if (decoded) {
        for (const AsDecodedLines::Line& ln : decoded->lines) {
            ++rd.line_no;
            if (rd.full) rd.count_past(ln.starts_ac);
            else rd.apply(*decoded, ln);
        }
    }
    if (rd.in_zone) {
        if (rd.full) rd.left_out();
        else rd.end_zone();
    }
    const int read_status = taken ? taken->read_status : lines.status();
    if (read_status == ENOMEM) throw std::bad_alloc();
    if (read_status != 0)
        problems.report(s_error, (qfr ? "lecture interrompue : " : "reading stopped: ") +
                                     (taken ? taken->read_why : lines.why()));
    lines.close();

    debug.close();
    list.close();

    info.zones_kept = rd.nkept;
    info.points = rd.npt;
    log_read_figures(rd, info, fnam, elapsed_time() - t0, qfr);
    if (info.zones_in_file > 0) tell_shortfalls(info, given, problems, maxzon, maxpts, rd.stop_line);

    std::fflush(stdout);  // the trace lines above are not flushed one by one
    if (rd.nkept == 0) {
        // A file without any zone (not an airspace file, or one in another encoding) is said so; zones
        // that are all away from the flight are not a fault.
        if (info.zones_in_file == 0) {
            const std::string text = qfr ? "aucune zone (aucune ligne \"AC\") : l'espace aérien n'est pas vérifié"
                                         : "no zone (no \"AC\" line): airspace is not checked";
            // A batch run tells the failed read itself, once.
            if (rguard02.qbatch) log_message_f("{W}" + slash_safe(fnam) + "/" + text);
            else problems.report(s_warning, text);
        }
        nbzon = 0;
        return 0;
    }
    copy_to_local(as, sp, sb, nbzon, zon, pp, maxzon, maxpts, rd.npt, rd.nkept, rd.lmax1, place.terrain.x_scn_mx,
                  &rd.names);
    return nbzon > 0 ? 1 : 0;
}

}  // namespace

namespace {

// A frame about the first position the lines give (a point, or an arc's centre), for a decoding of a
// file made without a flight: the points' distances come out as near a flight's frame would give them.
Projection frame_about_first_point(const std::vector<std::string>& lines) {
    Projection p;
    p.raddeg = 180.0 / kPi;
    p.degrad = kPi / 180.0;
    p.initialized = true;
    for (const std::string& l : lines) {
        std::string_view text;
        if (l.compare(0, 3, "DP ") == 0) text = std::string_view(l).substr(3);
        else if (l.compare(0, 4, "V X=") == 0) text = std::string_view(l).substr(4);
        else continue;
        float lat = 0.0f, lon = 0.0f;
        if (extract_coord(text, lat, lon, [](int32_t, const std::string&) {}) == 0) {
            p.rlon0 = lon;
            break;
        }
    }
    return p;
}

}  // namespace

std::string airspace_file_problem(const std::string& path) {
    const bool qfr = cmndta001.qfr;
    const std::string unreadable = qfr ? "il ne peut pas être lu" : "it cannot be read";
    LineStream lines;
    if (lines.open(path, FileUse::airspace) != 0) return unreadable;
    std::vector<std::string> text;
    std::string_view line;
    while (lines.next(line)) text.emplace_back(line.substr(0, kLineLen));
    if (lines.status() != 0) return unreadable;
    lines.close();
    // Read as the reader reads it, wherever its zones lie: every zone's outline whole (three distinct
    // points, or an airway), and its last record readable (a file cut short ends inside a record).
    AsDecodedLines d;
    d.frame = frame_about_first_point(text);
    d.french = qfr;
    d.maxpts = 1 << 20;
    LineDecoder decoder(d);
    for (const std::string& l : text) decoder.line(l);
    outline_zones(d);
    if (d.zones.empty()) return qfr ? "aucune zone (aucune ligne \"AC\")" : "no zone in it (no \"AC\" line)";
    std::size_t zone = 0;
    std::string name;
    const auto cut_zone = [&](std::size_t k) -> std::string {
        const AsOutline& z = d.zones[k];
        if (!z.plain || (z.given > 0 && z.fine.whole)) return {};
        const std::string n = std::to_string(k) + " (" + trimmed(name) + ")";
        return qfr ? "la zone " + n + " a moins de trois points distincts : le fichier est coupé"
                   : "zone " + n + " has fewer than three distinct points: the file is cut";
    };
    for (const AsLineOp& o : d.ops) {
        if (o.kind == AsLineOp::Kind::open_zone) {
            if (zone > 0)
                if (std::string why = cut_zone(zone - 1); !why.empty()) return why;
            ++zone;
            name = "No name";
        } else if (o.kind == AsLineOp::Kind::name) {
            name = o.text;
        }
    }
    if (std::string why = cut_zone(zone - 1); !why.empty()) return why;
    for (auto l = d.lines.rbegin(); l != d.lines.rend(); ++l) {
        if (l->ops == 0) continue;
        for (int32_t i = 0; i < l->ops; ++i)
            if (d.ops[std::size_t(l->first_op + i)].kind == AsLineOp::Kind::skip)
                return qfr ? "sa dernière ligne ne peut pas être lue : le fichier est coupé"
                           : "its last line cannot be read: the file is cut";
        break;
    }
    return {};
}

WebCopyChecks web_file_checks() {
    WebCopyChecks c;
    c.fields = [](const std::string& file) { return cup_file_problem(file, true); };
    c.airspace = airspace_file_problem;
    c.polars = [](const std::string& file) { return polar_table_problem(file); };
    return c;
}

AirspaceRead airspace_not_read(const std::string& reason) {
    return AirspaceRead{trimmed(as000c.aspfile), true, reason, {}};
}

bool airspace_unchecked(const AirspaceRead& read, bool checking, const std::string& named) {
    return checking && !named.empty() && read.failed && read.file == named;
}

bool airspace_unchecked(const AirspaceRead& read) {
    return airspace_unchecked(read, as0003.qcheckas, trimmed(as000c.aspfile));
}

namespace {

// A read of the file named `named` (as000c.aspfile, or as a text taken for the flight names it), its
// zones chosen at `place`, as read_airspace gives it.
AsReadInfo read_named(AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp, int32_t maxzon,
                      int32_t maxpts, const std::string& named, ZoneSource source, const AirspacePlace& place) {
    AsReadInfo info;
    info.read.file = trimmed(named);
    Airspace as;
    as.qseltyp = place.qseltyp;
    info.result = read_zones(sp, sb, nbzon, zon, pp, maxzon, maxpts, info, as, named, source, place);
    if (info.result != 1) {  // no zone kept: nothing of a zone begun stays
        const auto selected = as.qseltyp;
        as = Airspace{};
        as.qseltyp = selected;
    }
    // A read that met no zone at all in the file named failed: what stopped the file's opening, else
    // that no zone is in it. A file whose zones all lie away from the flight was read.
    if (info.result == 1 || info.zones_in_file > 0 || info.read.file.empty()) {
        info.read.failed = false;
        info.read.reason.clear();
    } else if (!info.read.failed) {
        info.read.failed = true;
        info.read.reason = cmndta001.qfr ? "aucune zone (aucune ligne \"AC\")" : "no zone in it (no \"AC\" line)";
    }
    as.read = info.read;
    info.airspace = std::make_shared<const Airspace>(std::move(as));
    return info;
}

}  // namespace

AirspacePlace airspace_place(const Projection& frame, const rd_fpl_5_t& disabled) {
    AirspacePlace p;
    p.window = as0002;
    p.terrain = trn001;
    p.rects = trn002;
    p.disabled = disabled;
    p.frame = frame;
    p.coarse = as0003.qcoarsedist;
    p.show_unreach = as0003.qshow_unreach_as;
    p.qseltyp = as0001.qseltyp;
    return p;
}

AirspacePlace airspace_place_in_force() { return airspace_place(projection_in_force(), rd_fpl_5); }

AirspaceTextTaken take_airspace_text(AirspaceTextKeep& keep, const Projection& frame, int32_t maxzon, int32_t maxpts) {
    const std::string named = trimmed(as000c.aspfile);
    return take_text(keep, named, airspace_file_read_as(as000c.aspfile), frame, cmndta001.qfr, maxzon, maxpts);
}

AsReadInfo read_airspace(int32_t /*nav*/, AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp,
                         int32_t maxzon, int32_t maxpts, AirspaceTextKeep* keep) {
    return read_airspace_at(airspace_place_in_force(), sp, sb, nbzon, zon, pp, maxzon, maxpts, keep);
}

AsReadInfo read_airspace_at(const AirspacePlace& place, AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon,
                            AsPoints& pp, int32_t maxzon, int32_t maxpts, AirspaceTextKeep* keep) {
    return read_named(sp, sb, nbzon, zon, pp, maxzon, maxpts, as000c.aspfile, ZoneSource{keep, nullptr}, place);
}

AsReadInfo read_airspace_taken(AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp, int32_t maxzon,
                               int32_t maxpts, const AirspaceTextTaken& text, const AirspacePlace& place) {
    return read_named(sp, sb, nbzon, zon, pp, maxzon, maxpts, text.named, ZoneSource{nullptr, &text}, place);
}
