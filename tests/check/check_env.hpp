// A stage for the tests of the local-flight check: the reader stage (clean shared state, scratch
// folder, boxes off, dialogs logged), a terrain grid in memory, a landscape frame for the
// latitude/longitude conversions, and the start-up values of the check's settings.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "terrain/geogra.hpp"
#include "airspace/airspace_store.hpp"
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

}  // namespace rg_test
