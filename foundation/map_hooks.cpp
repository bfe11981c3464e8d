/*
 * Routes each call of the computing side through one process-wide pointer to the hooks object in
 * use, which starts at a built-in default object. The free functions at the end look that pointer
 * up on every call, so swapping the hooks takes effect from the next call on. The default hooks do
 * little beyond ringing beeps and keeping zone names, while the recording hooks turn calls into
 * text lines that can be counted afterwards. Zone names live inside the hooks object itself, so
 * they don't follow a swap.
 */
#include "foundation/map_hooks.hpp"

#include <sstream>

#include "foundation/platform/platform_helpers.hpp"

namespace {
MapHooks g_null_hooks;
MapHooks* g_hooks = &g_null_hooks;

// The separator goes before every part but the first, so an empty part keeps its place: "a", "",
// "b" gives "a||b".
std::string join(std::initializer_list<std::string_view> parts) {
    std::string s;
    bool first = true;
    for (auto p : parts) {
        if (!first) s += '|';
        s.append(p);
        first = false;
    }
    return s;
}
}  // namespace

MapHooks& map_hooks() { return *g_hooks; }

// The default object is reported as nullptr, so handing the result back to this function restores
// the earlier state in either case. Only the pointer is kept: the caller owns the hooks and must
// keep them alive while installed.
MapHooks* set_map_hooks(MapHooks* hooks) {
    MapHooks* prev = g_hooks;
    g_hooks = hooks ? hooks : &g_null_hooks;
    return prev == &g_null_hooks ? nullptr : prev;
}

void MapHooks::ring_notice(int level) {
    // Built on every call, even when a beeper was given; b refers to it only when beeper_ is null.
    Beeper real;
    Beeper& b = beeper_ ? *beeper_ : real;
    if (level == 1) b.beep(880, 500);
    else if (level == 2) b.beep(440, 250);
}

void MapHooks::screen_message(int level, int, std::string_view, std::string_view, std::string_view) {
    ring_notice(level);
}
void MapHooks::upd_err_count(int, int) {}
// 1 means go on, so work without a window is never stopped from here.
int MapHooks::prg_bar(int) { return 1; }
void MapHooks::update_wp_n(int, const WpPosArray&, const WpSecCount&, const WpSecArray&, const WpAltLimits&) {}
void MapHooks::update_wp_nam(int, std::string_view) {}
void MapHooks::add_apt(int, int, std::string_view, float, float, float, int, int) {}
void MapHooks::add_c_msg(std::string_view, std::string_view, std::string_view) {}
// Grows the table just enough for nn and leaves skipped entries empty: nn = 5 on an empty table
// makes six entries, 0 to 4 blank. A negative nn is ignored, and the name is cut to 255 bytes.
void MapHooks::add_as_name(int nn, std::string_view lnam, std::string_view) {
    if (nn < 0) return;
    if (as_long_names_.size() <= std::size_t(nn)) as_long_names_.resize(std::size_t(nn) + 1);
    as_long_names_[std::size_t(nn)].assign(lnam.substr(0, 255));
}
// An index out of range gives the same empty text as an entry never filled.
std::string MapHooks::get_as_name(int nz) {
    if (nz < 0 || std::size_t(nz) >= as_long_names_.size()) return {};
    return as_long_names_[std::size_t(nz)];
}
void MapHooks::trig_as(int, int) {}
void MapHooks::UpdMap(std::string_view, std::string_view, int, int, float, float) {}
void MapHooks::set_genmap() {}

void RecordingMapHooks::screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1,
                                       std::string_view msg2) {
    calls.push_back("screen_message " + std::to_string(level) + " " + std::to_string(nb_lin) + " " +
                    join({msg, msg1, msg2}));
}
void RecordingMapHooks::upd_err_count(int ne, int nw) {
    calls.push_back("upd_err_count " + std::to_string(ne) + " " + std::to_string(nw));
}
int RecordingMapHooks::prg_bar(int nprg) {
    calls.push_back("prg_bar " + std::to_string(nprg));
    return prg_answer;
}
void RecordingMapHooks::update_wp_n(int nwp, const WpPosArray& pp, const WpSecCount& nns, const WpSecArray& pps,
                                    const WpAltLimits& ma) {
    calls.push_back("update_wp_n " + std::to_string(nwp));
    wp_count = nwp;
    // With no points the arrays keep the previous task's values, so wp_count must be read first.
    if (nwp >= 1) {
        wp_pp = pp;
        wp_nns = nns;
        wp_pps = pps;
        wp_ma = ma;
    }
}
void RecordingMapHooks::update_wp_nam(int i, std::string_view name) {
    calls.push_back("update_wp_nam " + std::to_string(i) + " " + std::string(name));
    // Depends on update_wp_n having set wp_count: with a count of 3, i = 3 is recorded above but
    // not stored. The recorded line has the full name, the stored one at most 15 bytes.
    if (i >= 0 && i < wp_count && i < int(wp_names.size())) wp_names[std::size_t(i)] = std::string(name.substr(0, 15));
}
void RecordingMapHooks::add_apt(int nba, int na, std::string_view label, float x, float y, float z, int d, int s) {
    // Stream formatting gives floats six significant digits, so 1234567 is recorded as
    // 1.23457e+06.
    std::ostringstream os;
    os << "add_apt " << nba << " " << na << " " << label << "|" << x << "|" << y << "|" << z << "|" << d << "|" << s;
    calls.push_back(os.str());
}
void RecordingMapHooks::add_c_msg(std::string_view msg, std::string_view flight, std::string_view folder) {
    calls.push_back("add_c_msg " + join({msg, flight, folder}));
}
void RecordingMapHooks::add_as_name(int nn, std::string_view lnam, std::string_view snam) {
    // The base class stores the name, so get_as_name, which isn't overridden or recorded, can
    // still return it.
    MapHooks::add_as_name(nn, lnam, snam);
    calls.push_back("add_as_name " + std::to_string(nn) + " " + join({lnam, snam}));
}
void RecordingMapHooks::trig_as(int nz, int code) {
    calls.push_back("trig_as " + std::to_string(nz) + " " + std::to_string(code));
}
void RecordingMapHooks::set_genmap() { calls.push_back("set_genmap"); }
void RecordingMapHooks::UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx) {
    std::ostringstream os;
    os << "UpdMap " << map << "|" << trn << "|" << ni << "|" << nj << "|" << xmx << "|" << ymx;
    calls.push_back(os.str());
}

int RecordingMapHooks::count(std::string_view name) const {
    int n = 0;
    for (const auto& c : calls) {
        // The blank after the name keeps "update_wp_n" from also counting "update_wp_nam 0 X". The
        // size tests come first so that c[name.size()] is read only when a character follows.
        if (c.size() >= name.size() && c.compare(0, name.size(), name) == 0 &&
            (c.size() == name.size() || c[name.size()] == ' '))
            ++n;
    }
    return n;
}

void screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1, std::string_view msg2) {
    map_hooks().screen_message(level, nb_lin, msg, msg1, msg2);
}
void upd_err_count(int ne, int nw) { map_hooks().upd_err_count(ne, nw); }
int prg_bar(int nprg) { return map_hooks().prg_bar(nprg); }
void update_wp_n(int nwp, const WpPosArray& pp, const WpSecCount& nns, const WpSecArray& pps, const WpAltLimits& ma) {
    map_hooks().update_wp_n(nwp, pp, nns, pps, ma);
}
void update_wp_nam(int i, std::string_view name) { map_hooks().update_wp_nam(i, name); }
void add_apt(int nba, int na, std::string_view label, float x, float y, float z, int d, int s) {
    map_hooks().add_apt(nba, na, label, x, y, z, d, s);
}
void add_c_msg(std::string_view msg, std::string_view flight, std::string_view folder) {
    map_hooks().add_c_msg(msg, flight, folder);
}
void add_as_name(int nn, std::string_view lnam, std::string_view snam) { map_hooks().add_as_name(nn, lnam, snam); }
std::string get_as_name(int nz) { return map_hooks().get_as_name(nz); }
void trig_as(int nz, int code) { map_hooks().trig_as(nz, code); }
void set_genmap() { map_hooks().set_genmap(); }
void UpdMap(std::string_view map, std::string_view trn, int ni, int nj, float xmx, float ymx) {
    map_hooks().UpdMap(map, trn, ni, nj, xmx, ymx);
}
