// A batch's load of a flight writes none of the plan, track and glider records, nor those of the files
// it settles (terrain, map image, airport file, the kind of flight and terrain, the flight's box, its
// wind): the sentinel values of an earlier flight stay in every one of them through the load and the
// check of a generated track (its task, its wind, its landscape, its glider) and of the demo's logger
// flight, and the load takes the flight's own plan (its task points, its landscape's files, the airspace
// zones it disables), its own files (the landscape's airports among its fields) and its own glider's
// polar, not the records'.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "foundation/text.hpp"
#include "fixtures/demo_stage.hpp"
#include "fixtures/reader_env.hpp"
#include "fixtures/record_sentinels.hpp"
#include "shared/shared_state.hpp"
#include "terrain/working_glide.hpp"
#include "support/demo_copy.hpp"
#include "tools/generators/ftr_writer.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace fs = std::filesystem;

namespace {

// An earlier flight in the records of the files a load settles, and the check that they stay.
struct FileRecords {
    std::string trn, map, apt, landscapes;
    bool igc, condor, dem, asc;
    int32_t relsha;
    mapmap02_t box;
    float wnd_x, wnd_y;
    bool qwind;
    static void earlier() {
        trn00c.trnfile = "/earlier/EARLIER.trn";
        rguard01.mapfile = "/earlier/EARLIER.bmp";
        rguard01.aptfile = "/earlier/EARLIER.apt";
        rguard01.lnd_path = "/earlier/Landscapes";
        rguard00.qigc = true;
        rguard00.qigc_condor = true;
        rguard00.qdem = true;
        rguard00.qasc = true;
        rguard00.nrelsha = 3;
        loca00.wnd_x = 7.5f;
        loca00.wnd_y = -2.5f;
        rguard00.qwind = true;
        mapmap02.min_lat = 1.0f;
        mapmap02.max_lat = 2.0f;
        mapmap02.min_lon = 3.0f;
        mapmap02.max_lon = 4.0f;
    }
    FileRecords()
        : trn(trn00c.trnfile),
          map(rguard01.mapfile),
          apt(rguard01.aptfile),
          landscapes(rguard01.lnd_path),
          igc(rguard00.qigc),
          condor(rguard00.qigc_condor),
          dem(rguard00.qdem),
          asc(rguard00.qasc),
          relsha(rguard00.nrelsha),
          box(mapmap02),
          wnd_x(loca00.wnd_x),
          wnd_y(loca00.wnd_y),
          qwind(rguard00.qwind) {}
    void expect_unchanged() const {
        EXPECT_EQ(trn00c.trnfile, trn);
        EXPECT_EQ(rguard01.mapfile, map);
        EXPECT_EQ(rguard01.aptfile, apt);
        EXPECT_EQ(rguard01.lnd_path, landscapes);
        EXPECT_EQ(rguard00.qigc, igc);
        EXPECT_EQ(rguard00.qigc_condor, condor);
        EXPECT_EQ(rguard00.qdem, dem);
        EXPECT_EQ(rguard00.qasc, asc);
        EXPECT_EQ(rguard00.nrelsha, relsha);
        EXPECT_EQ(mapmap02.min_lat, box.min_lat);
        EXPECT_EQ(mapmap02.max_lat, box.max_lat);
        EXPECT_EQ(mapmap02.min_lon, box.min_lon);
        EXPECT_EQ(mapmap02.max_lon, box.max_lon);
        EXPECT_EQ(loca00.wnd_x, wnd_x);
        EXPECT_EQ(loca00.wnd_y, wnd_y);
        EXPECT_EQ(rguard00.qwind, qwind);
    }
};

// How many of the demo landscape's airports (read from its airport file alone) the fields hold,
// counted by name.
int demo_airports_in(const Fields& fields) {
    int n = 0;
    for (const rg_demo::Place& p : rg_demo::airports())
        for (const airport& a : fields.apts)
            if (trimmed(a.nam) == p.name) {
                ++n;
                break;
            }
    return n;
}

// A generated track over the demo's landscape: the flight behind the ridge (through the demo's
// airspace zone), a task of 2 to 6 of the landscape's airports and fields with generated radii, a
// generated wind.
struct GeneratedTrack {
    rg_test::FtrTrack track;
    std::vector<std::array<float, 2>> task;  // x, y of each point as written
};

GeneratedTrack generated_track(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<rg_demo::Place> places = rg_demo::airports();
    for (const rg_demo::Place& p : rg_demo::outlanding_fields()) places.push_back(p);
    std::uniform_int_distribution<std::size_t> pick(0, places.size() - 1);
    std::uniform_int_distribution<int> count(2, 6), radius(500, 5000), dir(0, 359), speed(0, 12);
    GeneratedTrack g;
    rg_test::FtrTrack& t = g.track;
    t.version = 2050;
    t.task_date = 46188.0;
    t.landscape = rg_demo::kLandscape;
    t.comp_id = "G" + std::to_string(seed % 10);
    t.glider_name = "LS4";
    for (int k = 0, n = count(rng); k < n; ++k) {
        const rg_demo::Place& p = places[pick(rng)];
        rg_test::FtrTurnpoint tp;
        tp.name = p.name;
        tp.x = p.x;
        tp.y = p.y;
        tp.z = rg_demo::terrain_z(p.x, p.y);
        tp.radius = radius(rng);
        t.turnpoints.push_back(tp);
        g.task.push_back({p.x, p.y});
    }
    rg_test::FtrWeatherZone wind;
    wind.wind_dir = float(dir(rng));
    wind.wind_speed = float(speed(rng));
    t.weather_zones = {wind};
    const std::vector<rg_demo::Fix> fixes = rg_demo::flight_behind_ridge();
    for (const rg_demo::Fix& f : fixes) t.fixes.push_back({11.0 + f.t / 3600.0, f.x, f.y, f.z, 0.0f});
    const float hours = float(fixes.back().t) / 3600.0f;
    t.trailer = rg_test::ftr_trailer(1, 11.0f, hours, 11.0f, hours, 1, 0.0f, 0.0f, 0.0f, 0);
    return g;
}

class LoadRecords : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = rg_test::demo_copy(env_.path("demo"));
        rg_fixture::stage_demo_batch(files_);
        rguard01.trnf_00 = (files_.landscape_dir / "RGDemo.trn").string();
        as000c.aspfile = files_.airspace.string();
        as0003.qcheckas = true;
        // The airspace read as a batch reads it: taken in the load, the zones chosen when the check begins.
        kept_.read_airspace = [this](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) {
            return read_flight_airspace(keep_, f.projection, disabled, w).airspace;
        };
        kept_.take_airspace = [this](const UtmFrame& f, const rd_fpl_5_t& disabled,
                                     const WindowRecords& w) -> AirspaceChoice {
            auto taken =
                std::make_shared<const FlightAirspaceTaken>(take_flight_airspace(keep_, f.projection, disabled, w));
            return [taken] { return read_flight_airspace(*taken).airspace; };
        };
    }

    // The flight loaded up to its check, then checked, as a batch run loads and checks it; the
    // sentinels set before the load and found again after the check.
    LoadResult load_and_check(const fs::path& file) {
        rg_test::earlier_flight();
        FileRecords::earlier();
        const rg_test::Records before;
        const FileRecords files_before;
        FlightDisplay out;
        testing::internal::CaptureStdout();
        LoadResult r = open_file(file.string(), out, kept_, SettingsWind{}, LoadUpTo::check_inputs);
        if (r.status == LoadStatus::loaded) r = check_loaded(std::move(r), out);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.status, LoadStatus::checked) << file << ": " << r.reason;
        rg_test::expect_unchanged(before);
        files_before.expect_unchanged();
        return r;
    }

    rg_test::ReaderEnv env_;
    rg_demo::DemoFiles files_;
    AirspaceTextKeep keep_;
    LoadMemory kept_;
};

TEST_F(LoadRecords, GeneratedTracksLoadFromTheirOwnPlanAndTheRecordsStay) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const GeneratedTrack g = generated_track(seed);
        const fs::path file = env_.path("generated_" + std::to_string(seed) + ".ftr");
        rg_test::write_ftr(file, g.track);
        const LoadResult r = load_and_check(file);
        // The flight's own plan: its landscape's files found (the records name another landscape), its
        // task points, its wind, the demo's zone kept (the records disable the first zones of a file).
        ASSERT_EQ(r.flight.task.size(), g.task.size());
        for (std::size_t k = 0; k < g.task.size(); ++k) {
            EXPECT_EQ(r.flight.task[k].x, g.task[k][0]) << k;
            EXPECT_EQ(r.flight.task[k].y, g.task[k][1]) << k;
        }
        EXPECT_EQ(r.flight.plan.f2.landscape, rg_demo::kLandscape);
        EXPECT_EQ(r.flight.plan.w1.winddir(0), g.track.weather_zones[0].wind_dir);
        EXPECT_EQ(r.flight.plan.w1.windspeed(0), g.track.weather_zones[0].wind_speed);
        // The flight's wind as a value: the plan's speed (m/s) as the length of the vector.
        ASSERT_TRUE(r.wind);
        const float v = g.track.weather_zones[0].wind_speed;
        EXPECT_NEAR(std::hypot(r.wind->wnd_x, r.wind->wnd_y), v, 1e-3f);
        EXPECT_EQ(r.wind->qwind, v > 0.0f);
        EXPECT_EQ(r.terrain, (files_.landscape_dir / "RGDemo.trn").string());
        EXPECT_EQ(r.files.terrain, (files_.landscape_dir / "RGDemo.trn").string());
        EXPECT_EQ(r.files.airport, (files_.landscape_dir / "RGDemo.apt").string());
        EXPECT_FALSE(r.files.igc);
        EXPECT_FALSE(r.files.dem);
        EXPECT_EQ(demo_airports_in(r.fields), int(rg_demo::airports().size())) << "the landscape's airport file read";
        ASSERT_TRUE(r.airspace);
        EXPECT_EQ(r.airspace->nb_zon, 1) << "the demo's zone, which the flight's plan does not disable";
        EXPECT_GT(r.outcome.as_dt_tot, 0.0f) << "the flight crosses the demo's zone";
    }
}

TEST_F(LoadRecords, TheDemoFlightsLeaveTheRecordsAsTheyWere) {
    for (const fs::path& f : {files_.igc, files_.track}) {
        SCOPED_TRACE(f.string());
        const LoadResult r = load_and_check(f);
        EXPECT_GT(r.flight.ntot, 0);
        // The logger's flight crosses the demo's zone, which the records' sentinels disable; it is
        // checked over the settings' terrain, without a landscape's airports.
        if (f == files_.igc) {
            EXPECT_GT(r.outcome.as_dt_tot, 0.0f);
            EXPECT_TRUE(r.files.igc);
            EXPECT_FALSE(r.files.condor_igc);
            EXPECT_FALSE(r.flight.condor_landscape);
            EXPECT_EQ(r.files.terrain, rguard01.trnf_00);
            EXPECT_EQ(r.files.airport, "");
        } else {
            EXPECT_FALSE(r.files.igc);
            EXPECT_EQ(r.files.airport, (files_.landscape_dir / "RGDemo.apt").string());
            EXPECT_EQ(demo_airports_in(r.fields), int(rg_demo::airports().size()));
        }
    }
}

// Flights of different gliders loaded in turn, the polar table read for each: each is checked with the
// working glide ratio of its own glider's line (its best glide, computed here from the line, times the
// safety factor), a glider the table does not list with the settings' ratio; the glider records'
// sentinels (whose best glide ratio would give another ratio) stay.
TEST_F(LoadRecords, EachFlightIsCheckedWithItsOwnGlidersPolar) {
    rguard00.qautowg = true;
    cmndta001.nauto_upd = 0;  // the table as it is: no refresh asked
    loca00.fcoeff = 0.8f;
    loca00.fcalc_igc = 17.0f;
    struct Line {
        const char* glider;
        double a, b, c;  // w = a V^2 + b V + c, V km/h, w m/s
    };
    const Line lines[] = {{"LS4", -0.00025, 0.025, -1.3}, {"ASW28", -0.0002, 0.02, -1.2}, {"Ka8", -0.0006, 0.04, -2.0}};
    std::string table = "# Glider = mass, a, b, c, d, Vb, Vmin, Vzmin\n";
    for (const Line& l : lines) {
        char line[160];
        std::snprintf(line, sizeof line, "%s = 350, %.5f, %.3f, %.2f, 0, 180, 65, 80\n", l.glider, l.a, l.b, l.c);
        table += line;
    }
    rg_test::write_file(env_.path("Polars_data.txt"), table);
    ASSERT_FALSE(polar_table_file().empty());
    ASSERT_TRUE(fs::equivalent(polar_table_file(), env_.path("Polars_data.txt"))) << polar_table_file();

    const char* const order[] = {"LS4", "ASW28", "Ka8", "Nimbus", "LS4", "Ka8"};
    unsigned seed = 10;
    for (const char* glider : order) {
        SCOPED_TRACE(glider);
        GeneratedTrack g = generated_track(++seed);
        g.track.glider_name = glider;
        const fs::path file = env_.path(std::string("glider_") + std::to_string(seed) + ".ftr");
        rg_test::write_ftr(file, g.track);
        const LoadResult r = load_and_check(file);
        EXPECT_EQ(r.flight.glider.name, glider);
        const Line* line = nullptr;
        for (const Line& l : lines)
            if (std::string(l.glider) == glider) line = &l;
        if (!line) {
            EXPECT_FALSE(r.flight.glider.polar);
            EXPECT_EQ(r.check.glide.fcalc, 17.0f) << "the settings' ratio";
            continue;
        }
        const double v = std::sqrt(line->c / line->a);  // km/h
        const double best = v / 3.6 / std::fabs((line->a * v + line->b) * v + line->c);
        ASSERT_TRUE(r.flight.glider.polar);
        EXPECT_EQ(r.flight.glider.polar->rmass, 350.0f);
        EXPECT_NEAR(r.flight.glider.polar->fmax_00, best, 1e-3 * best);
        EXPECT_NEAR(r.flight.glider.polar->vfmax_00 * 3.6, v, 1e-3 * v);
        EXPECT_NEAR(r.check.glide.fcalc, 0.8 * best, 1e-3 * best);
    }
}

}  // namespace
