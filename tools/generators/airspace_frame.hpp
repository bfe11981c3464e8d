// Helpers for the airspace tests, benchmarks and the developer probe: a landscape frame placed around a point, a flat
// terrain window, and the display arrays of one read.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"
#include "foundation/utm.hpp"
#include "shared/airspace_records.hpp"
#include "shared/projection_records.hpp"
#include "shared/terrain_records.hpp"

namespace as_frame {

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
    // read_airspace of `file` into these arrays; what it found is kept in info. Its result.
    int32_t read(const std::string& file, int32_t maxzon = airspace_room(64).zones,
                 int32_t maxpts = airspace_room(64).points) {
        as000c.aspfile = file;
        nbzon = 0;
        info = read_airspace(0, sp, sb, nbzon, zon, pp, maxzon, maxpts);
        return info.result;
    }
    AsReadInfo info;  // what the last read found
};

}  // namespace as_frame
