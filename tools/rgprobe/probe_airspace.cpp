// rgprobe subcommands of the airspace side: the zones kept from an airspace file, and the zones that
// hold a point. The reader's console traces go to standard error; results are printed as
// "label value" lines, then one line per zone, fields joined by "|".
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "airspace/airspace.hpp"
#include "airspace/airspace_text.hpp"
#include "airspace/topogr_as.hpp"
#include "app/as_display.hpp"
#include "foundation/file_read.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/utm.hpp"
#include "terrain/read_trn.hpp"
#include "shared/shared_state.hpp"
#include "tools/generators/airspace_frame.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

bool num(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

// The first coordinate of the file ("DP" or "V X=" record), to place a frame around.
bool first_coordinate(const std::string& file, double& lat, double& lon) {
    LineStream lines;  // the reader's own opening: never waits on a FIFO
    if (lines.open(file) != 0) return false;
    std::string_view text;
    bool found = false;
    while (!found && lines.next(text)) {
        const std::string l(text.substr(0, 511));
        std::string arg;
        if (l.compare(0, 3, "DP ") == 0) arg = l.substr(3);
        else if (l.compare(0, 4, "V X=") == 0) arg = l.substr(4);
        else continue;
        float la = 0.0f, lo = 0.0f;
        if (extract_coord(arg, la, lo, [](int32_t, const std::string&) {}) == 0) {
            lat = la;
            lon = lo;
            found = true;
        }
    }
    return found;
}

// Frame from the terrain file, or a 2000 km square around (lat, lon); every zone of the frame kept.
bool set_frame(const std::string& terrain, double lat, double lon) {
    as0003.qshow_unreach_as = true;
    if (!terrain.empty()) {
        float xm = 0.0f, ym = 0.0f;
        int32_t ok = 0;
        quietly([&] { ok = utm_init(terrain, xm, ym); });
        if (ok != 1) return false;
        trn001.x_scn_mx = xm;
        trn001.y_scn_mx = ym;
        as_frame::window(0.0f, xm, 0.0f, ym);
        return true;
    }
    as_frame::frame_around(lat, lon, 1.0e6f);
    as_frame::window(-1.0e9f, 1.0e9f, -1.0e9f, 1.0e9f);
    return true;
}

void zone_line(int32_t k) {
    const int32_t cls = airspace_mod.as_nb(0, k);
    std::printf("%d|%s|%g|%g|%d|%s\n", k, as000c.typ0(cls).c_str(), double(as0001.as_lim(5, k)),
                double(as0001.as_lim(6, k)), airspace_mod.as_nb(2, k), airspace_mod.as_nm(k).c_str());
}

// airspace FILE [TERRAIN]
int p_airspace(const ProbeArgs& a) {
    const char* usage =
        "airspace FILE [TERRAIN]   (zones, skipped, points, left_out, repeated, shortfall lines, then "
        "k|class|floor m|ceiling m|points|name)";
    if (a.empty() || a.size() > 2) return probe_usage(usage);
    probe_reader_start();
    double lat = 0.0, lon = 0.0;
    if (a.size() == 1 && !first_coordinate(a[0], lat, lon)) {
        std::fprintf(stderr, "rgprobe: no coordinate in %s\n", a[0].c_str());
    }
    if (!set_frame(a.size() == 2 ? a[1] : std::string(), lat, lon)) {
        std::fprintf(stderr, "rgprobe: terrain %s cannot be read\n", a[1].c_str());
        return 1;
    }
    as000c.aspfile = a[0];
    AirspaceDisplay display;
    AsReadInfo info;
    quietly([&] { info = display.load(); });
    std::printf("zones %d\nskipped %d\npoints %d\nleft_out %d\nrepeated %d\n", as0001.nb_zon, info.skipped_lines,
                info.points, info.zones_left_out, info.points_repeated);
    for (const Shortfall& s : info.read.shortfalls) std::printf("shortfall %s\n", s.what.c_str());
    for (int32_t k = 0; k < as0001.nb_zon; ++k) zone_line(k);
    return 0;
}
RG_PROBE("airspace", "airspace FILE [TERRAIN]", p_airspace);

// in-airspace FILE LAT LON ALT_M: the zones within 150 km of the point read; flat ground at 0 m under it.
int p_in_airspace(const ProbeArgs& a) {
    const char* usage = "in-airspace FILE LAT LON ALT_M   (clear, k_typ, then the zones holding the point)";
    double lat = 0.0, lon = 0.0, alt = 0.0;
    if (a.size() != 4 || !num(a[1], lat) || !num(a[2], lon) || !num(a[3], alt)) return probe_usage(usage);
    probe_reader_start();
    as_frame::start_up_classes();
    set_frame("", lat, lon);
    // The zones within 150 km of the point (the point lies at x = y = 1000 km of the frame).
    as_frame::window(850000.0f, 1150000.0f, 850000.0f, 1150000.0f);
    as000c.aspfile = a[0];
    AirspaceDisplay display;
    std::shared_ptr<const Airspace> zones;
    quietly([&] { zones = display.load().airspace; });
    // A flat terrain window of 3 x 3 cells around the point (at x = y = 1000 km in the frame).
    float x = 0.0f, y = 0.0f;
    latlontoxy(projection_in_force(), float(lat), float(lon), x, y);
    as_frame::flat_ground(3, 3, 0.0f);
    trn001.i_00 = int32_t((x + 45.0f) / 90.0f);
    trn001.j_00 = int32_t((y + 45.0f) / 90.0f);
    RecordingMapHooks hooks;
    ScopedMapHooks in_place(&hooks);
    int32_t k_typ = kAsNoZone;
    bool clear = true;
    std::vector<float> zone_time;  // no time inside: not shown
    quietly([&] {
        clear = check_as_wn(*zones, grid_in_force(), x, y, float(alt), false, false, false, k_typ, 0.0f, zone_time);
    });
    std::printf("clear %d\nk_typ %d\n", clear ? 1 : 0, k_typ);
    // Every zone whose outline holds the point, with its limits; the per-fix test's answer above.
    std::vector<int32_t> under;
    quietly([&] { under = in_as_2d(*zones, trn001.x_scn_mx, trn001.x_scn_mx - x, y); });
    for (const int32_t k : under) zone_line(k);
    return 0;
}
RG_PROBE("in-airspace", "in-airspace FILE LAT LON ALT_M", p_in_airspace);

}  // namespace
