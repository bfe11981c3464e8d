// The demo's two flights are what the README promises, measured with the glide engine over the demo
// terrain after the load road has put them there: the Condor track can reach a landing field by a
// straight glide from every fix of its flight (arriving with the safety height to spare), the logger's
// flight cannot from one stretch of fixes, all behind the ridge.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "fixtures/demo_stage.hpp"
#include "fixtures/reader_env.hpp"
#include "reach/topogr.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"
#include "tools/rgdemo/demo_landscape.hpp"
#include "support/demo_copy.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

// Height above the field on arrival of a straight glide that clears the terrain all the way; -9999
// when the terrain stops it.
float arrival(float x, float y, float z, const airport& a) {
    float zg = 0.0f, dhg = 0.0f;
    if (!ligne_droite(glide_params_in_force(), true, x, y, z, a.x, a.y, grid_in_force(), zg, dhg)) return -9999.0f;
    return z - a.z;
}
// Reached with the safety height to spare.
bool glide_reaches(float x, float y, float z, const airport& a) { return arrival(x, y, z, a) >= loca00.sfty_h; }

class DemoFlights : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = rg_test::demo_copy(env_.path("demo"));
        rg_fixture::stage_demo_batch(files_);
        rguard01.trnf_00 = (files_.landscape_dir / "RGDemo.trn").string();
    }

    // Loads the flight, then for each fix from the first at or above `from_alt` to the last at or above
    // it: can some landing field of the table be reached by a straight glide?
    std::vector<bool> reachable(const fs::path& flight, float from_alt) {
        FlightDisplay out;
        const LoadResult load = rg_test::open_flight(flight.string(), out, kept_, SettingsWind{});
        const Fields& lz = load.fields;  // the table the flight was checked against
        EXPECT_GT(lz.nb_lnd(), 0);
        const auto& pp = rg_test::flight().ppsec;
        int32_t first = 0, last = 0;
        for (int32_t k = 1; k <= rg_test::flight().ntot; ++k)
            if (pp(3, k) >= from_alt) {
                if (first == 0) first = k;
                last = k;
            }
        std::vector<bool> r;
        for (int32_t k = first; k >= 1 && k <= last; ++k) {
            bool ok = false;
            for (int32_t i = 1; i <= lz.nb_lnd() && !ok; ++i) {
                const airport& a = lz.apt(i);
                ok = glide_reaches(pp(1, k), pp(2, k), pp(3, k), a);
            }
            if (!ok && std::getenv("RG_DEMO_DEBUG")) {
                std::fprintf(stderr, "fix %d x %.0f y %.0f z %.0f:", k, pp(1, k), pp(2, k), pp(3, k));
                for (int32_t i = 1; i <= lz.nb_lnd(); ++i) {
                    const airport& a = lz.apt(i);
                    std::fprintf(stderr, " [%s %.0f %.0f %.0f arrives %.0f]", a.nam.c_str(), a.x, a.y, a.z,
                                 arrival(pp(1, k), pp(2, k), pp(3, k), a));
                }
                std::fprintf(stderr, "\n");
            }
            r.push_back(ok);
            if (!ok) out_x_.push_back(pp(1, k));
        }
        return r;
    }
    static int out_stretches(const std::vector<bool>& r) {
        int n = 0;
        for (std::size_t i = 0; i < r.size(); ++i)
            if (!r[i] && (i == 0 || r[i - 1])) ++n;
        return n;
    }

    rg_test::ReaderEnv env_;
    rg_demo::DemoFiles files_;
    LoadMemory kept_;  // what the road keeps from one load to the next
    std::vector<float> out_x_;
};

TEST_F(DemoFlights, TrackStaysWithinReachOfAField) {
    const std::vector<bool> r = reachable(files_.track, 1000.0f);
    ASSERT_GT(r.size(), 1000u);
    EXPECT_EQ(out_stretches(r), 0);
}

TEST_F(DemoFlights, IgcLeavesReachOnceBehindTheRidge) {
    const std::vector<bool> r = reachable(files_.igc, 1000.0f);
    ASSERT_GT(r.size(), 500u);
    EXPECT_EQ(out_stretches(r), 1);
    // Out of reach for a few minutes at least (fixes every 4 s), and only west of the ridge's crest
    // (46 km east-west in the design frame, 23 km from the terrain's east edge).
    EXPECT_GT(out_x_.size(), 30u);
    for (float x : out_x_) EXPECT_GT(x, (46.0f + 23.0f) * 1000.0f);
}

}  // namespace
