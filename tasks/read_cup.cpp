/*
 * Reads a CUP text file: waypoint lines go into the caller's 1-based arrays, and the first task
 * after them into the shared rd_cup_ records. TextLines supplies the lines, and next_field
 * consumes a line column by column, so columns must be taken in file order. read_cup_file does the
 * reading and counts what it cannot use; read_cup turns the counts into sentences for its caller,
 * and cup_file_problem runs it on small arrays to judge a file. The task reader continues on the
 * same line source and finds its points by name, so the waypoints must be loaded first.
 */
#include "tasks/read_cup.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "foundation/coord_text.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "tasks/read_fpl.hpp"

// ---------------------------------------------------------------------------------------------
// TextLines

bool TextLines::open(const std::string& path, int32_t& ios, FileUse use) {
    read_status_ = 0;
    nline_ = 0;
    const int r = lines_.open(path, use);
    // A failure without a single line is a failed open. When some lines did arrive, the open
    // succeeds and the status is kept for next() to give once they are used up.
    if (r != 0 && lines_.size() == 0) {
        ios = r;
        return false;
    }
    read_status_ = r;
    ios = 0;
    return true;
}

// ios has three outcomes: 0 with a line, -1 at the plain end, or the positive status kept by open
// when the file was only partly read. read_cup_file turns the -1 into 0 and lets the positive one
// through.
bool TextLines::next(std::string& line, std::size_t maxlen, int32_t& ios) {
    std::string_view l;
    if (!lines_.next(l)) {
        ios = read_status_ > 0 ? read_status_ : -1;
        return false;
    }
    // What lies beyond maxlen is dropped, not handed out as a further line.
    line.assign(l.substr(0, maxlen));
    ++nline_;
    ios = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Working lengths of a CUP line and of its fields.
constexpr std::size_t kLineLen = 1024;
constexpr std::size_t kFieldLen = 64;
constexpr std::size_t kCodeLen = 20;
constexpr std::size_t kDescLen = 512;
constexpr std::size_t kTagLen = 32;
// Stands for an optional value that is blank or unreadable; the waypoint itself is kept.
constexpr float kNoValue = -999.0f;

// An empty text counts as blank too; a tab does not.
bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The problems of one file: each is logged; the first is shown in a box (unless silent or with
// warnings disabled), the later ones are counted and shown once, by finish().
class ProblemReport {
public:
    // boxes_ is settled once, here, from qsilent and the shared warning switch; the log is written
    // in either case.
    ProblemReport(std::string_view title, std::string_view fnam, bool qline, bool qsilent)
        : title_(title), fnam_(trimmed(fnam)), qline_(qline), boxes_(!qsilent && !verdbg00.qdis_wrn) {}

    // A problem of the file: the file name, a line feed, then text (or the text alone). Each '/' of
    // the message comes from the file or its path and is kept plain, in the box and in the log.
    void problem(std::string_view text, bool with_file = true) {
        const std::string msg = slash_safe(with_file ? fnam_ + "\n" + std::string(text) : std::string(text));
        // nb_ goes up after this test, so only the first problem opens a box.
        if (nb_ == 0) show(msg);
        ++nb_;
        log_message_f(msg);
    }
    // A message that always gets its own box (the capacity reached).
    void notice(std::string_view text) {
        // nb_ is left alone, so the number given by finish() covers problems only.
        const std::string msg = slash_safe(fnam_ + "\n" + std::string(text));
        show(msg);
        log_message_f(msg);
    }
    // The count of the problems after the first.
    void finish() {
        // The first problem has already been shown: five problems give "4 more", one or none gives
        // nothing.
        if (nb_ < 2) return;
        const std::string n = std::to_string(nb_ - 1);
        const std::string msg =
            slash_safe(fnam_) + "\n" +
            (cmndta001.qfr ? n + " autre(s) ligne(s) ou valeur(s) ignorée(s) : voir le fichier journal"
                           : n + " more line(s) or value(s) ignored: see the log file");
        show(msg);
        log_message_f(msg);
    }

private:
    void show(const std::string& msg) {
        if (!boxes_) return;
        std::string box = msg;
        int32_t st = s_error;
        error_message_tit(st, title_, box, qline_);
    }

    std::string title_;
    std::string fnam_;
    bool qline_;
    bool boxes_;
    int nb_ = 0;
};

// The next field of a CUP line: quotes removed, cut at len, without trailing blanks.
std::string next_field(std::string& rest, std::size_t len) {
    std::string f;
    // The field is taken off the front of rest, so a call whose result is unused still matters: it
    // steps over a column.
    extract_comma(rest, f);
    remove_quotes(f);
    // The cut comes after the quotes are removed, so they use up none of the length.
    if (f.size() > len) f.resize(len);
    return std::string(trim_trailing_blanks(f));
}

// A length with its unit ("797.0m", "1640ft", "2.5nm", "2ml", bare metres), the unit's letters
// read without regard to case ("797.0M", "1640FT", "2.5NM"): convert_length's status and value.
int32_t cup_length(std::string_view text, float& x) {
    // Works on a copy and changes only A to Z; digits, signs and bytes outside ASCII stay as they
    // are.
    std::string t(text);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return convert_length(t, x);
}

// Capacity of the caller's arrays: maxapt, limited to what every array holds from index 1.
template <class A>
int32_t room(const A& a) {
    // An array that cannot be indexed from 1 counts as 0, which stops the reading at the first
    // waypoint instead of writing outside it.
    return a.allocated() && a.lbound() <= 1 ? std::max(0, a.ubound()) : 0;
}

// What one read met that makes it give less than the file holds.
struct CupCounts {
    // While this is false read_cup returns no shortfall, as the failure is told through ios.
    bool opened = false;
    int32_t full_at = 0;        // the capacity, when reached (0: not reached)
    int32_t lines_ignored = 0;  // lines whose position, elevation or style cannot be read
    std::string first_ignored;  // the first of them, in words
    int32_t values_ignored = 0;  // optional values (runway, frequency) that cannot be read
    std::string first_value;     // the first of them, in words
};

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t cup_landing_class(std::string_view desc) {
    // Only a tag that closes the description counts: "Grass field {TD}" gives 4, while further
    // text after the brace gives 0.
    const std::string_view d = trim_trailing_blanks(desc);
    const std::size_t l = d.size();
    if (l < 3 || d[l - 1] != '}') return 0;
    const std::size_t open = d.rfind('{');
    // At least one character must stand between the braces. For "{TD}" l is 4 and open is 0, so l
    // - 2 - open = 2 characters are taken; for "x{}" open + 2 = 3 exceeds l - 1 = 2 and the class
    // is 0.
    if (open == std::string_view::npos || open + 2 > l - 1) return 0;
    std::string tag(d.substr(open + 1, std::min(l - 2 - open, kTagLen)));
    majusc(tag);
    static const struct {
        const char* tag;
        int32_t cls;
    } tags[] = {{"A", 0}, {"AERODROME", 0}, {"TERRAIN", 0}, {"VELISURFACE", 0},
                {"F", 1}, {"E", 1}, {"LA", 1}, {"ZA", 1}, {"FACILE", 1},
                {"M", 2}, {"NORMAL", 2},
                {"D", 3}, {"DIFFICILE", 3},
                {"TD", 4}, {"VD", 4}, {"TRES_DIFFICILE", 4}};
    // The whole tag must match; an unlisted one falls to 0, the same class as no tag.
    for (const auto& t : tags)
        if (tag == t.tag) return t.cls;
    return 0;
}

// True when the line's latitude and longitude fields (the fourth and fifth) read as coordinates: a
// header line never does.
static bool first_line_is_waypoint(const std::string& line) {
    // A copy, since next_field eats the text and the caller still needs the whole line. The three
    // fields skipped are name, code and country.
    std::string rest = line;
    for (int k = 0; k < 3; ++k) next_field(rest, kFieldLen);
    const std::string flat = next_field(rest, kFieldLen);
    const std::string flon = next_field(rest, kFieldLen);
    // Text that is no coordinate is told by a value below -9000, far from any real latitude or
    // longitude.
    return decode_lat_cu(flat) > -9000.0f && decode_lon_cu(flon) > -9000.0f;
}

// Returns "" for a usable file, else the reason in the language of the messages. The waypoints go
// to local arrays, but with qlnd false the read can reach the task section, and read_cup_task then
// rewrites the shared rd_cup_ records.
std::string cup_file_problem(std::string_view fnam, bool qlnd) {
    constexpr int32_t kProbe = 50;
    const bool fr = cmndta001.qfr;
    WpTextArray nam, cod, dsc;
    WpRealArray lat, lon, rwl, rwd, frq;
    WpIntArray elev, sty;
    if (!nam.allocate({1, kProbe}) || !cod.allocate({1, kProbe}) || !dsc.allocate({1, kProbe}) ||
        !lat.allocate({1, kProbe}) || !lon.allocate({1, kProbe}) || !rwl.allocate({1, kProbe}) ||
        !rwd.allocate({1, kProbe}) || !frq.allocate({1, kProbe}) || !elev.allocate({1, kProbe}) ||
        !sty.allocate({1, kProbe}))
        return fr ? "la mémoire manque pour le lire" : "no memory to read it";
    int32_t nb = 0, ios = 0;
    // Silent, so no box opens. A longer file stops at kProbe waypoints with ios at 0, so the
    // verdict rests on the first 50 taken.
    read_cup(fnam, kProbe, nam, lat, lon, elev, sty, rwl, rwd, frq, cod, dsc, nb, qlnd, cmndta001.qline, true, ios);
    if (ios > 0) return fr ? "il ne peut pas être lu" : "it cannot be read";
    if (nb < 1)
        return qlnd ? (fr ? "aucun terrain posable (style 2 à 5) dans ce fichier" : "no landable field (style 2 to 5) in it")
                    : (fr ? "aucun point de virage lu dans ce fichier" : "no waypoint read from it");
    // A coordinate that decodes can still lie outside the globe; one such point refuses the whole
    // file.
    for (int32_t i = 1; i <= nb; ++i)
        if (lat(i) < -90.0f || lat(i) > 90.0f || lon(i) < -180.0f || lon(i) > 180.0f)
            return fr ? "des points sans position : ce n'est pas un fichier CUP" : "points without a position: it is no CUP file";
    return {};
}

// Compares whole names, case included, without trailing blanks. Among duplicates the lowest index
// wins; 0 can mean "not found" because entries start at 1.
int32_t rech_cup(std::string_view bbb, int32_t nb_wp, const WpTextArray& wp_name) {
    const std::string_view b = trim_trailing_blanks(bbb);
    const int32_t n = std::min(nb_wp, wp_name.allocated() ? wp_name.ubound() : 0);
    for (int32_t i = 1; i <= n; ++i)
        if (trim_trailing_blanks(wp_name(i)) == b) return i;
    return 0;
}

// read_cup's reading, counting what it cannot use.
static void read_cup_file(std::string_view fnam, int32_t maxapt, WpTextArray& wp_name, WpRealArray& lat,
                          WpRealArray& lon, WpIntArray& elev, WpIntArray& sty, WpRealArray& rwl, WpRealArray& rwd,
                          WpRealArray& frq, WpTextArray& wp_cod, WpTextArray& wp_dsc, int32_t& nb_wp, bool qlnd,
                          bool qline, bool qsilent, int32_t& ios, const CupTextLengths& lengths, CupCounts& counts) {
    nb_wp = 0;
    const std::string path = trimmed(fnam);
    const bool fr = cmndta001.qfr;
    // What the pilot is told when the file gives nothing (the log always has it).
    auto say = [&](const std::string& text) {
        const std::string msg = slash_safe(file_display_name(path)) + "/" + text;
        if (qsilent) log_message_f(msg);
        else error_message_rgd(s_warning, msg);
    };
    TextLines src;
    if (!src.open(path, ios, FileUse::cup)) {
        // The caller tells the pilot, from ios.
        console_free(std::to_string(ios) + " " + path + " cannot be opened: " + src.why());
        return;
    }
    counts.opened = true;
    // A file that yields no waypoint says so, whatever the reason (empty, no readable line, no
    // landable field).
    struct NoneRead {
        // A reference, so the destructor sees the final count and not the 0 of this moment.
        const int32_t& n;
        std::function<void()> tell;
        // Runs at each return below, so none of them has to repeat the message. What tell uses is
        // declared before none_read and therefore still exists at that point.
        ~NoneRead() {
            if (n == 0) tell();
        }
    } none_read{nb_wp, [&] {
        say(qlnd ? (fr ? "Aucun terrain posable (style 2 à 5) dans ce fichier" : "No landable field (style 2 to 5) in this file")
                 : (fr ? "Aucun point de virage lu dans ce fichier" : "No waypoint read from this file"));
    }};

    // All arrays are written at the same index, so the smallest one sets the limit.
    int32_t cap = maxapt;
    for (int32_t r : {room(wp_name), room(lat), room(lon), room(elev), room(sty), room(rwl), room(rwd), room(frq),
                      room(wp_cod), room(wp_dsc)})
        cap = std::min(cap, r);
    if (cap < maxapt)
        console_free("read_cup: the waypoint arrays hold " + std::to_string(cap) + " of " + std::to_string(maxapt));

    ProblemReport report("read_cup", fnam, qline, qsilent);
    std::string line;
    if (!src.next(line, kLineLen, ios)) {  // the header line
        // An empty file is no read error: only the end mark is cleared, a positive status stays.
        if (ios < 0) ios = 0;
        return;
    }
    // The width column is expected only when the header names it. Without this flag the width
    // would be taken for the frequency and the description would shift as well.
    const bool qrwwidth = line.find("rwwidth") != std::string::npos;

    // A file without a header line starts with a waypoint: it is read as one, not dropped.
    bool pending = first_line_is_waypoint(line);
    // While pending is true src.next is not called, so the first line goes through the loop
    // itself; a header leaves pending false and is replaced by the next line.
    while (pending || src.next(line, kLineLen, ios)) {
        pending = false;
        // The waypoints end here. A read for landable fields stops; otherwise read_cup_task goes
        // on with src just after this line, the names being loaded by now.
        if (line.find("----Related Tasks----") != std::string::npos) {
            report.finish();
            if (qlnd) {
                ios = 0;
                return;
            }
            read_cup_task(fnam, src, nb_wp, wp_name, lat, lon, elev, sty, qsilent, ios);
            if (ios < 0) ios = 0;
            return;
        }
        if (line.compare(0, 10, "\"version=\"") == 0) continue;
        // Blank lines and other text without a comma pass silently and are not counted as ignored.
        if (line.find(',') == std::string::npos) continue;

        std::string rest = line;
        const std::string name = utf8_name(next_field(rest, kFieldLen));
        std::string code = controls_blanked(next_field(rest, kFieldLen));
        if (code.size() > kCodeLen) code.resize(kCodeLen);
        next_field(rest, kFieldLen);  // country

        // Counts each refused line but keeps the words of the first, which read_cup quotes later.
        // The lambda cannot leave the loop, so a continue must follow each call.
        auto line_ignored = [&](std::string_view label, std::string_view field) {
            const std::string what = trimmed(name) + std::string(label) + std::string(field);
            if (counts.lines_ignored++ == 0) counts.first_ignored = "line " + std::to_string(src.line_number()) + ": " + what;
            report.problem(what + "\nLine ignored");
        };
        auto value_ignored = [&](std::string_view label, std::string_view field) {
            const std::string what = trimmed(name) + std::string(label) + std::string(field);
            if (counts.values_ignored++ == 0) counts.first_value = "line " + std::to_string(src.line_number()) + ": " + what;
            report.problem(what + "\nValue ignored");
        };

        std::string f = next_field(rest, kFieldLen);
        const float xlat = decode_lat_cu(f);
        // Position, elevation and style are required, so a failure in one of them costs the whole
        // line, unlike the optional values further down.
        if (xlat < -9000.0f) {
            line_ignored(" Latitude : ", f);
            continue;
        }
        f = next_field(rest, kFieldLen);
        const float xlon = decode_lon_cu(f);
        if (xlon < -9000.0f) {
            line_ignored(" Longitude : ", f);
            continue;
        }
        f = next_field(rest, kFieldLen);
        float xelev = 0.0f;
        if (cup_length(f, xelev) != 0 || !std::isfinite(xelev)) {
            line_ignored(" Elevation : ", f);
            continue;
        }
        f = next_field(rest, kFieldLen);
        int32_t style = 0;
        if (!read_int(f, style)) {
            line_ignored(" Style : ", f);
            continue;
        }

        // Optional values: blank gives -999 silently; unreadable gives -999 with a report.
        auto optional_value = [&](std::string_view label, bool as_length) {
            const std::string v = next_field(rest, kFieldLen);
            if (is_blank(v)) return kNoValue;
            float x = 0.0f;
            const bool ok = as_length ? cup_length(v, x) == 0 : read_real(v, x);
            if (!ok || !std::isfinite(x)) {
                value_ignored(label, v);
                return kNoValue;
            }
            return x;
        };
        const float xrwd = optional_value(" Runway direction : ", false);
        const float xrwl = optional_value(" Runway length : ", true);
        if (qrwwidth) next_field(rest, kFieldLen);
        const float xfrq = optional_value(" Frequency : ", true);
        const std::string desc = controls_blanked(next_field(rest, kDescLen));

        const int32_t cls = cup_landing_class(desc);
        // Comes before the capacity test, so points that are no landing place neither use an entry
        // nor make the list count as full.
        if (qlnd && (style < 2 || style > 5)) continue;
        // Tested when one more waypoint is ready: with cap = 50, a file of exactly 50 ends
        // normally and the 51st sets full_at. ios becomes 0 because a full list is no read error.
        if (nb_wp >= cap) {
            counts.full_at = cap;
            report.notice("Max number of waypoints reached: " + std::to_string(cap));
            report.finish();
            ios = 0;
            return;
        }
        ++nb_wp;
        set_text(wp_name(nb_wp), name, lengths.name);
        set_text(wp_cod(nb_wp), code, lengths.code);
        set_text(wp_dsc(nb_wp), desc, lengths.desc);
        lat(nb_wp) = xlat;
        lon(nb_wp) = xlon;
        elev(nb_wp) = nint(xelev);
        rwd(nb_wp) = xrwd;
        rwl(nb_wp) = xrwl;
        frq(nb_wp) = xfrq;
        // The thousands carry the landing class: style 3 with a description ending in "{D}" gives
        // 3 + 1000 * 3 = 3003, and class 0 leaves the style unchanged. Without qlnd the style is
        // stored as read.
        sty(nb_wp) = qlnd ? style + 1000 * cls : style;
    }
    report.finish();
    // The loop ends with -1 at the end of the file, which is success for the caller. A positive
    // status passes on, and the waypoints read so far stay in the arrays.
    if (ios < 0) ios = 0;
}

std::vector<Shortfall> read_cup(std::string_view fnam, int32_t maxapt, WpTextArray& wp_name, WpRealArray& lat,
                                WpRealArray& lon, WpIntArray& elev, WpIntArray& sty, WpRealArray& rwl, WpRealArray& rwd,
                                WpRealArray& frq, WpTextArray& wp_cod, WpTextArray& wp_dsc, int32_t& nb_wp, bool qlnd,
                                bool qline, bool qsilent, int32_t& ios, const CupTextLengths& lengths) {
    // The counts are turned into shortfalls after the reading, so one file can return several,
    // such as ignored lines together with a full list.
    CupCounts c;
    read_cup_file(fnam, maxapt, wp_name, lat, lon, elev, sty, rwl, rwd, frq, wp_cod, wp_dsc, nb_wp, qlnd, qline, qsilent,
                  ios, lengths, c);
    std::vector<Shortfall> out;
    if (!c.opened || ios != 0) return out;  // not read: the caller tells why, from ios
    const std::string file = trimmed(fnam);
    const bool fr = cmndta001.qfr;
    if (nb_wp == 0)
        out.push_back({file, qlnd ? (fr ? "aucun terrain posable (style 2 à 5) dans ce fichier"
                                        : "no landable field (style 2 to 5) in it")
                                  : (fr ? "aucun point de virage lu dans ce fichier" : "no waypoint read from it")});
    if (c.full_at > 0) {
        const std::string n = std::to_string(c.full_at);
        out.push_back({file, qlnd ? (fr ? "les terrains après les " + n + " premiers ignorés (liste pleine)"
                                        : "the landable fields after the first " + n + " left out (the list is full)")
                                  : (fr ? "les points après les " + n + " premiers ignorés (liste pleine)"
                                        : "the waypoints after the first " + n + " left out (the list is full)")});
    }
    if (c.lines_ignored > 0) {
        const std::string n = std::to_string(c.lines_ignored);
        out.push_back({file, fr ? n + " ligne(s) ignorée(s) (voir le journal), la première : " +
                                      message_on_one_line(c.first_ignored)
                                : n + " line(s) ignored (see the log), the first: " + message_on_one_line(c.first_ignored)});
    }
    // These waypoints are in the arrays; only the values concerned are missing, as -999.
    if (c.values_ignored > 0) {
        const std::string n = std::to_string(c.values_ignored);
        out.push_back({file, fr ? n + " valeur(s) ignorée(s) (voir le journal), la première : " +
                                      message_on_one_line(c.first_value)
                                : n + " value(s) ignored (see the log), the first: " + message_on_one_line(c.first_value)});
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

void read_cup_task(std::string_view fnam, TextLines& src, int32_t nb_wp, const WpTextArray& wp_name,
                   const WpRealArray& lat, const WpRealArray& lon, const WpIntArray& elev, const WpIntArray& sty,
                   bool qsilent, int32_t& ios) {
    // Cleared before the first exit, so a file whose task line is missing leaves an empty task and
    // not the one read earlier.
    rd_cup_0 = {};
    rd_cup_1 = {};
    rd_cup_2 = {};
    ProblemReport report("read_cup_task", fnam, cmndta001.qline, qsilent);
    const std::string fn = trimmed(fnam);

    std::string line;
    if (!src.next(line, kLineLen, ios)) {
        console_free("read_cup_task: no task line");
        return;
    }
    std::string rest = line;
    // The first column is the task's description, so the points start with the second.
    set_text(rd_cup_2.cupdesc, next_field(rest, kLineLen), 256);
    int32_t npt = 0;  // task points taken
    // Indexes 0 to maxtp are filled, at most maxtp + 1 points; further names on the line are left
    // unread.
    while (npt <= maxtp && !is_blank(rest)) {
        const std::string nam = utf8_name(next_field(rest, kFieldLen));
        set_text(rd_cup_2.cupnam(npt), nam, 64);
        if (nam != "???") {
            const int32_t k = rech_cup(nam, nb_wp, wp_name);
            if (k == 0) {
                report.problem("Waypoint not found: " + nam);
                // The task is cut at an unknown name: the points before it stay, those after it
                // are not read.
                break;
            }
            rd_cup_1.cuplat(npt) = lat(k);
            rd_cup_1.cuplon(npt) = lon(k);
            rd_cup_1.cupalt(npt) = static_cast<float>(elev(k));
            rd_cup_1.cupsty(npt) = sty(k);
        }
        ++npt;
    }
    // This is the index of the last point, not their number: four names fill 0 to 3 and give 3.
    // With no point it is -1, hence the max for nb_cup.
    const int32_t last = npt - 1;
    rd_cup_0.nb_cup = std::max(0, last);

    // Observation-zone option lines, up to the next task line.
    while (src.next(line, kLineLen, ios)) {
        // A quote or a comma (an empty description) at the start opens the next task, so only the
        // first task of the file is loaded.
        if (!line.empty() && (line[0] == '"' || line[0] == ',')) break;
        rest = line;
        // Reset for each line, so ObsZone must come before the values it applies to, on the same
        // line.
        int32_t sel = 0;
        while (!is_blank(rest)) {
            std::string item, key, val;
            extract_comma(rest, item);
            extract_key_val(item, key, val);
            key = trimmed(key);
            val = trimmed(val);
            if (key == "Options") break;
            if (key == "ObsZone") {
                // Zone numbers in the file start at 0 and belong to the points from index 1 on:
                // "ObsZone=0" gives sel = 1. An unreadable number gives 0, which the test below
                // refuses.
                int32_t v = -1;
                sel = read_int(val, v) ? v + 1 : 0;
                continue;
            }
            // Point 0 takes no zone, and a zone past the last point has no place; the rest of the
            // line is dropped with the refused item.
            if (sel < 1 || sel > last) {
                report.problem("ObsZone undefined " + key, false);
                break;
            }
            float x = 0.0f;
            if (key == "R1" || key == "R2") {
                // An unreadable length leaves the radius as it was; R1 goes to row 1 and R2 to row
                // 2 of the same point.
                if (cup_length(val, x) == 0) rd_cup_1.cuprad(key == "R1" ? 1 : 2, sel) = x;
            } else if (key == "A1" || key == "A2") {
                if (read_real(val, x)) rd_cup_1.cupang(key == "A1" ? 1 : 2, sel) = x;
            } else if (key == "Line") {
                rd_cup_1.cupline(sel) = is_true(val);
            } else if (key == "MaxAlt") {
                if (cup_length(val, x) == 0) rd_cup_1.cupmxa(sel) = x;
            }
        }
    }
    report.finish();

    console_free("read_cup_task " + fn + " : " + rd_cup_2.cupdesc + " , last point " + std::to_string(last));
    // With last = -1 nothing is listed.
    for (int32_t i = 0; i <= last; ++i)
        console_free(std::to_string(i) + " " + rd_cup_2.cupnam(i) + " " + std::to_string(rd_cup_1.cuplat(i)) + " " +
                     std::to_string(rd_cup_1.cuplon(i)) + " " + std::to_string(rd_cup_1.cupalt(i)) + " R " +
                     std::to_string(rd_cup_1.cuprad(1, i)) + " A " + std::to_string(rd_cup_1.cupang(1, i)));
}
