// A stage for the tests of the local-flight check: the reader stage (clean shared state, scratch
// folder, boxes off, dialogs logged), a terrain grid in memory, a landscape frame for the
// latitude/longitude conversions, and the start-up values of the check's settings.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "terrain/geogra.hpp"
#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/utm.hpp"
#include "shared/airspace_records.hpp"
#include "check/check_local.hpp"
#include "fixtures/check_flights.hpp"
#include "fixtures/reader_env.hpp"
#include "shared/landing_records.hpp"
#include "support/flight_support.hpp"
#include "foundation/messages.hpp"

namespace rg_test {

// What the check is given in these tests: the glide parameters and the check's settings in force; the
// test's flight is given the output names of its file.
inline CheckInputs inputs_in_force() {
    CheckInputs in;
    in.glide = glide_params_in_force();
    in.settings = check_settings_in_force();
    rg_test::flight().names = output_names(rg_test::flight().file);
    return in;
}

// The check of the loaded flight with `in` over `land` against the fields add_field put in the table
// and the zones `airspace` (those of the store in force when none is given), as its callers run it:
// the checked fixes stored back into the flight (result's `checked` then emptied).
inline CheckResult check_kept(const CheckInputs& in, const Landscape& land,
                              const Airspace& airspace = airspace_in_force()) {
    // What the check tells is told as it ends, as its callers do (a check that runs out of memory tells
    // it all the same).
    MessageBuffer told;
    CheckResult r;
    try {
        r = check_flight(rg_test::flight(), land, fields_of(lz0000), airspace, in.glide, in.settings, told);
    } catch (...) {
        give_out(told);
        throw;
    }
    give_out(told);
    rg_test::flight() = std::move(r.checked);
    return r;
}
inline CheckResult check_kept(const CheckInputs& in) { return check_kept(in, landscape_in_force()); }

// A check of the loaded flight with `in` and the zones `airspace` (those of the store in force when
// none is given), its console trace kept off the test's output.
inline CheckResult quiet_check(const CheckInputs& in, const Airspace& airspace = airspace_in_force()) {
    testing::internal::CaptureStdout();
    CheckResult r = check_kept(in, landscape_in_force(), airspace);
    testing::internal::GetCapturedStdout();
    return r;
}

class CheckEnv : public ReaderEnv {
public:
    CheckEnv() {
        check_settings();
        set_landscape_frame();
        set_terrain([](float, float) { return 200.0f; });
    }

    static void set_terrain(const std::function<float(float, float)>& ground, int32_t n = 1000) {
        install_ground(ground, n);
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

// An airspace zone of class D named `name`, from the ground to `top` (an OpenAir height, "1500m"), whose
// four corners lie at `corners` (x, y in m from the test field), written to an OpenAir file in the
// test's folder and read into the airspace records the check is given. Call it within
// ASSERT_NO_FATAL_FAILURE.
inline void read_test_zone(CheckEnv& env, const std::string& name, const std::string& top, const float (&corners)[4][2]) {
    std::string text = "AC D\nAN " + name + "\nAL GND\nAH " + top + "\n";
    for (const auto& c : corners) {
        float lat = 0, lon = 0;
        xytolatlon(projection_in_force(), kFieldX + c[0], kFieldY + c[1], lat, lon);
        std::string clat, clon;
        dms_oa(lat, 1, clat);
        dms_oa(lon, 2, clon);
        text += "DP " + clat + " " + clon + "\n";
    }
    rg_test::write_file(env.path("zone.txt"), text);
    as000c.aspfile = env.path("zone.txt").string();
    as0003.qcheckas = true;
    as0003.qshow_unreach_as = true;
    as0002.as_xmin = 0;
    as0002.as_ymin = 0;
    as0002.as_xmax = trn001.x_scn_mx;
    as0002.as_ymax = trn001.y_scn_mx;
    for (int32_t k = 0; k < mxtyp; ++k) as0001.qseltyp(k) = true;
    AsDisplayArrays as;
    ASSERT_TRUE(as.allocate());
    const AsRoom room = airspace_room();
    const AsReadInfo read = read_airspace(0, as.sp, as.sb, as.nbzon, as.zon, as.pp, room.zones, room.points);
    ASSERT_EQ(read.result, 1);
    ASSERT_EQ(read.airspace->nb_zon, 1);
    fill_airspace_records(*read.airspace);  // the check is given the store's zones
}

}  // namespace rg_test
