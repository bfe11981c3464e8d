// A stage for the tests of the local-flight check: the reader stage (clean shared state, scratch
// folder, boxes off, dialogs logged), a terrain grid in memory, a landscape frame for the
// latitude/longitude conversions, and the start-up values of the check's settings.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "fixtures/check_flights.hpp"
#include "fixtures/reader_env.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/projection_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/units_records.hpp"

namespace rg_test {

class CheckEnv : public ReaderEnv {
public:
    CheckEnv() {
        loca00.dt_chk = 20.0f;
        loca00.ngra = 2;
        loca00.sfty_g = 150.0f;
        loca00.sfty_h = 300.0f;
        loca00.sfty_f = 200.0f;
        loca00.fcalc = 30.0f;
        loca00.fcalc_inv = 1.0f / 30.0f;
        loca00.vfmax = 25.0f;
        loca00.vtrans = 25.0f;
        loca_c.msg_tit = "Rangeguard";
        loca_c.infile = "/flights/test.igc";
        units.fcvalt = 1.0f;
        units.fcvv = 1.0f;
        unitc.cunitalt = "m";
        unitc.cunitv = "km/h";
        rguard00.qcalcdeg = true;
        rguard02.qbatch = true;
        // Landscape frame: UTM zone 32 north, east edge at easting 600000, south edge at 4980000.
        utm000.orig_e = 600000.0;
        utm000.orig_n = 4980000.0;
        utm000.xmax = 90000.0;
        utm000.ymax = 90000.0;
        utm000.n0 = 0.0;
        utm000.rlon0 = 9.0;
        utm000.degrad = std::acos(-1.0) / 180.0;
        utm000.raddeg = 180.0 / std::acos(-1.0);
        utm000.nzon = 32;
        utm000.zlat = "N";
        utm001.initialized = true;
        set_terrain([](float, float) { return 200.0f; });
    }

    // A 90 km x 90 km window of 90 m cells starting at the terrain's origin; ground(x, y) gives the
    // elevation of the node at (x, y).
    static void set_terrain(const std::function<float(float, float)>& ground, int32_t n = 1000) {
        trn001.i_00 = 1;
        trn001.j_00 = 1;
        trn001.ni_00 = n;
        trn001.nj_00 = n;
        trn001.rew = 90.0f;
        trn001.rns = 90.0f;
        trn001.dxy = 90.0f;
        trn001.x_scn_mx = 90.0f * float(n);
        trn001.y_scn_mx = 90.0f * float(n);
        trn001.xmin_r = 0.0f;
        trn001.ymin_r = 0.0f;
        trn001.xmax_r = 90.0f * float(n);
        trn001.ymax_r = 90.0f * float(n);
        auto& zp = altitude.zp;
        zp.allocate({1, n}, {1, n});
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) zp(i, j) = ground((float(i) - 0.5f) * 90.0f, (float(j) - 0.5f) * 90.0f);
    }

    // Appends a landing field to the table (selected, class 0).
    static int32_t add_field(const std::string& name, float x, float y, float z, int32_t stl = 2) {
        const int32_t i = ++lz0000.nb_lnd;
        airport& a = lz0000.apt(i);
        a.x = x;
        a.y = y;
        a.z = z;
        a.stl = stl;
        a.dif = 0;
        a.sel = true;
        a.nam = name;
        lz0000.quse(0) = true;
        return i;
    }
};

}  // namespace rg_test
