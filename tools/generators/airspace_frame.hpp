// Helpers for the airspace tests, benchmarks and the developer probe: a landscape frame placed around a point, a flat
// terrain window, the display arrays of one read, and airspace values made by hand.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"
#include "foundation/utm.hpp"
#include "shared/airspace_records.hpp"
#include "shared/projection_records.hpp"
#include "shared/terrain_records.hpp"

namespace as_frame {

// An OpenAir coordinate, "dd:mm:ss.sss N ddd:mm:ss.sss E", of point (x, y) of the frame in force.
inline std::string openair_coord(float x, float y) {
    float lat = 0.0f, lon = 0.0f;
    xytolatlon(projection_in_force(), x, y, lat, lon);
    auto part = [](double v, int width, char pos, char neg) {
        const char h = v < 0 ? neg : pos;
        v = std::fabs(v);
        const int d = int(v);
        const int m = int((v - d) * 60.0);
        const double s = ((v - d) * 60.0 - m) * 60.0;
        char b[64];
        std::snprintf(b, sizeof b, "%0*d:%02d:%06.3f %c", width, d, m, s, h);
        return std::string(b);
    };
    return part(lat, 2, 'N', 'S') + " " + part(lon, 3, 'E', 'W');
}

// The landscape frame (UTM zone of the point) with the point at x = y = half (m) and a terrain of
// 2 x half on each side.
inline void frame_around(double lat, double lon, float half) {
    const int32_t zone = int32_t(std::floor((lon + 180.0) / 6.0)) + 1;
    utm000.raddeg = 57.29577951308232;
    utm000.degrad = 0.017453292519943295;
    utm000.nzon = zone;
    utm000.zlat.assign(1, lat < 0.0 ? 'S' : 'N');
    utm000.rlon0 = 6.0 * zone - 183.0;
    utm000.n0 = lat < 0.0 ? 10000000.0 : 0.0;
    utm000.orig_e = 0.0;
    utm000.orig_n = 0.0;
    utm000.xmax = utm000.ymax = 2.0 * half;
    utm001.initialized = true;
    float x = 0.0f, y = 0.0f;
    latlontoxy(projection_in_force(), float(lat), float(lon), x, y);
    utm000.orig_e = -double(x) + half;
    utm000.orig_n = double(y) - half;
    trn001.x_scn_mx = trn001.y_scn_mx = 2.0f * half;
}

// Airspace window (landscape metres).
inline void window(float xmin, float xmax, float ymin, float ymax) {
    as0002.as_xmin = xmin;
    as0002.as_xmax = xmax;
    as0002.as_ymin = ymin;
    as0002.as_ymax = ymax;
}

// A terrain window of ni x nj cells of 90 m from the frame's origin, ground at `ground` m.
inline void flat_ground(int32_t ni, int32_t nj, float ground) {
    trn001.i_00 = 1;
    trn001.j_00 = 1;
    trn001.ni_00 = ni;
    trn001.nj_00 = nj;
    trn001.rew = trn001.rns = 90.0f;
    altitude.zp.allocate({1, ni}, {1, nj});
    altitude.zp.fill(ground);
}

// Every class selected as at start-up (0 to 13).
inline void start_up_classes() {
    for (int32_t i = 0; i < mxtyp; ++i) as0001.qseltyp(i) = i <= typ_unc;
}

// Display arrays with a first room of 2000 zones and 50000 points (tests may fill them by hand; a
// read grows them), read with the room of the settings' default (airspace_room(64)) unless told
// otherwise.
struct Display : AsDisplayArrays {
    Display() {
        allocate(2000, 50000);
        init_airspace_col(sp, sb);
    }
    // No room at all: the next read grows the arrays from nothing.
    void no_room() {
        zon.deallocate();
        pp.deallocate();
    }
    // read_airspace of `file` into these arrays; what it found is kept in info, its zones also in the
    // store's records (as the map window keeps them). Its result.
    int32_t read(const std::string& file, int32_t maxzon = airspace_room(64).zones,
                 int32_t maxpts = airspace_room(64).points) {
        as000c.aspfile = file;
        nbzon = 0;
        info = read_airspace(0, sp, sb, nbzon, zon, pp, maxzon, maxpts);
        fill_airspace_records(*info.airspace);
        return info.result;
    }
    AsReadInfo info;  // what the last read found
};

// One zone of an airspace value made by hand: class, outline (landscape metres, closed by the caller
// or not), floor and ceiling (m above sea level; negative: -height above the ground), name, activity.
struct ZoneOutline {
    int32_t cls = 3;
    std::vector<std::pair<float, float>> pts;
    float floor = 0.0f, ceiling = 0.0f;
    std::string name;
    bool active = true;
};

// The airspace value of `zones` as a read would give it, without a file: each zone's box the box of
// its outline, the classes `selected` (every class of the start-up when none is given).
inline Airspace value_of(const std::vector<ZoneOutline>& zones, std::vector<int32_t> selected = {}) {
    Airspace as;
    const int32_t n = int32_t(zones.size());
    int32_t npt = 0;
    for (const ZoneOutline& z : zones) npt += int32_t(z.pts.size());
    as.nb_zon = n;
    as.as_lim.allocate({1, 13}, {0, std::max(n, 1) - 1});
    as.as_pp.allocate({0, 1}, {0, std::max(npt, 1) - 1});
    as.as_nb.allocate({0, 2}, {0, std::max(n, 1) - 1});
    as.as_nm.allocate({0, std::max(n, 1) - 1});
    as.as_act.allocate({0, std::max(n, 1) - 1});
    int32_t first = 0;
    for (int32_t k = 0; k < n; ++k) {
        const ZoneOutline& z = zones[std::size_t(k)];
        float xmin = 1e10f, xmax = -1e10f, ymin = 1e10f, ymax = -1e10f;
        for (std::size_t i = 0; i < z.pts.size(); ++i) {
            const auto [x, y] = z.pts[i];
            as.as_pp(0, first + int32_t(i)) = x;
            as.as_pp(1, first + int32_t(i)) = y;
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
        as.as_lim(1, k) = xmin;
        as.as_lim(2, k) = xmax;
        as.as_lim(3, k) = ymin;
        as.as_lim(4, k) = ymax;
        as.as_lim(5, k) = z.floor;
        as.as_lim(6, k) = z.ceiling;
        as.as_nb(0, k) = z.cls;
        as.as_nb(1, k) = first;
        as.as_nb(2, k) = int32_t(z.pts.size());
        as.as_nm(k) = z.name;
        as.as_act(k) = z.active;
        first += int32_t(z.pts.size());
    }
    if (selected.empty())
        for (int32_t i = 0; i <= typ_unc; ++i) selected.push_back(i);
    for (const int32_t c : selected) as.qseltyp(c) = true;
    return as;
}

}  // namespace as_frame
