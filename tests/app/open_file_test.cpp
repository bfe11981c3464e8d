// The load road of one flight, in process: the kind of a flight file, the track's whole-second fixes,
// the duration rule, the terrain of a logger's IGC (current terrain, catalogue, the margin), its
// declared task, its capacity and its wind.
#include "app/open_file.hpp"
#include "reach/get_lz.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/load_services.hpp"
#include "fixtures/demo_stage.hpp"
#include "fixtures/ftr_writer.hpp"
#include "fixtures/reader_env.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/utm.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "setup_programs/map_area_form.hpp"
#include "shared/shared_state.hpp"
#include "support/demo_copy.hpp"
#include "support/test_support.hpp"
#include "support/working_window.hpp"
#include "terrain/read_trn.hpp"
#include "tools/rgdemo/demo_landscape.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;

namespace {

TEST(FlightFileKind, ExtensionOfTheFileNameOnly) {
    struct Case {
        const char* name;
        bool ok;
        const char* ext;
        const char* after;  // the name afterwards
    } cases[] = {
        {"/home/p/.local/share/flight.igc", true, "igc", "/home/p/.local/share/flight.igc"},
        {"/a/b.c/FLIGHT.IGC", true, "IGC", "/a/b.c/FLIGHT.IGC"},
        {"/a/b.c/track.ftr", true, "ftr", "/a/b.c/track.ftr"},
        {"/a/b.c/track.FTR", true, "FTR", "/a/b.c/track.FTR"},
        {"/my.folder/flight", true, "ftr", "/my.folder/flight.ftr"},
        {"flight", true, "ftr", "flight.ftr"},
        {"flight.Igc", true, "Igc", "flight.Igc"},  // the case of the extension does not matter
        {"flight.Ftr", true, "Ftr", "flight.Ftr"},
        {"flight.iGC", true, "iGC", "flight.iGC"},
        {"flight.igcx", false, "igcx", "flight.igcx"},
        {"notes.txt", false, "txt", "notes.txt"},
        {"flight.", false, "", "flight."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name, ext;
        EXPECT_EQ(flight_file_kind(name, ext), c.ok);
        EXPECT_EQ(ext, c.ext);
        EXPECT_EQ(name, c.after);
    }
}

// A clean stage with the demo landscape installed in a Condor 2 folder, batch mode (no progress hook),
// messages logged (no boxes), the demo's outlanding fields configured.
class Load : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = rg_test::demo_copy(env_.path("demo"));
        rg_fixture::stage_demo_batch(files_);
        cmndta000.app_name = "Rangeguard";
        loca_c.msg_tit = "Rangeguard";
    }

    SettingsInUse in_use_;  // calm settings until a test reads some
    LoadResult last_;       // the last load's result

    // 1 when the flight was loaded and checked, else 0.
    int32_t load(const fs::path& file) {
        FlightDisplay out;
        last_ = rg_test::open_flight(file.string(), out, kept_, in_use_.wind);
        return last_.status == LoadStatus::checked ? 1 : 0;
    }
    // A track on the demo landscape with fixes at the given seconds after 12:00 near the airfield.
    fs::path track(const std::string& name, const std::vector<double>& secs, float wind_speed = 0, float wind_dir = 0) {
        rg_test::FtrTrack t;
        t.version = 2050;
        t.landscape = "RGDemo";
        rg_test::FtrWeatherZone w;
        w.wind_speed = wind_speed;
        w.wind_dir = wind_dir;
        t.weather_zones = {w};
        int i = 0;
        for (double s : secs) {
            t.fixes.push_back({12.0 + s / 3600.0, 53000.0f + float(i), 69000.0f + 2.0f * float(i), 1200.0f, 0.0f});
            ++i;
        }
        t.trailer = rg_test::ftr_trailer(1, 12.0f, 1.0f, 12.0f, 1.0f, 1, 0, 0, 0, 0);
        const fs::path p = env_.path(name);
        rg_test::write_ftr(p, t);
        return p;
    }
    fs::path trn() const { return files_.landscape_dir / "RGDemo.trn"; }
    int upd_map_calls() const { return env_.hooks.count("UpdMap"); }
    // The demo IGC with extra lines after its header lines.
    fs::path igc_with(const std::string& name, const std::string& extra) {
        std::string text = rg_test::read_file(files_.igc);
        const std::size_t b = text.find("\r\nB");
        text.insert(b + 2, extra);
        const fs::path p = env_.path(name);
        rg_test::write_file(p, text);
        return p;
    }
    // The latitude/longitude box of an IGC's B records, read as the IGC reader reads them.
    static void igc_box(const fs::path& p, float& la1, float& la2, float& lo1, float& lo2) {
        la1 = lo1 = 1000.0f;
        la2 = lo2 = -1000.0f;
        for (const std::string& l : rg_test::lines_of(rg_test::read_file(p))) {
            if (l.empty() || l[0] != 'B') continue;
            const float lat = float(std::stoi(l.substr(7, 2))) + float(std::stoi(l.substr(9, 5))) / 60000.0f;
            const float lon = float(std::stoi(l.substr(15, 3))) + float(std::stoi(l.substr(18, 5))) / 60000.0f;
            la1 = std::min(la1, lat);
            la2 = std::max(la2, lat);
            lo1 = std::min(lo1, lon);
            lo2 = std::max(lo2, lon);
        }
    }
    // A one-entry (or more) terrain catalogue.
    static void catalogue(const std::vector<std::pair<std::string, std::array<float, 4>>>& entries) {
        const int n = int(entries.size());
        rangeguard_mod.trn_list.allocate({1, n});
        rangeguard_mod.trn_coord.allocate({1, 4}, {1, n});
        for (int k = 1; k <= n; ++k) {
            rangeguard_mod.trn_list(k) = entries[std::size_t(k - 1)].first;
            for (int r = 1; r <= 4; ++r) rangeguard_mod.trn_coord(r, k) = entries[std::size_t(k - 1)].second[std::size_t(r - 1)];
        }
        rguard00.nb_trn = n;
    }

    rg_test::ReaderEnv env_;
    rg_demo::DemoFiles files_;
    LoadMemory kept_;  // what the road keeps from one load to the next
};

TEST_F(Load, TrackKeepsOneFixPerWholeSecond) {
    // Seconds 0, 0.4 (same second), 1.2, 0.9 (back in time), 2.5, 2.6, 4.0, then 5 .. 300.
    std::vector<double> secs{0.0, 0.4, 1.2, 0.9, 2.5, 2.6, 4.0};
    for (int s = 5; s <= 300; ++s) secs.push_back(s);
    load(track("seconds.ftr", secs));
    // Capacity: whole seconds from the first to the last record, plus 11.
    EXPECT_EQ(rg_test::flight().ppsec.ubound(2), 300 - 0 + 1 + 10);
    EXPECT_EQ(rg_test::flight().ntot, 4 + (300 - 5 + 1));  // seconds 0, 1, 2, 4, then 5 .. 300
    const auto& pp = rg_test::flight().ppsec;
    const float t0 = 12.0f * 3600.0f;
    EXPECT_FLOAT_EQ(pp(0, 1), t0);
    EXPECT_FLOAT_EQ(pp(0, 2), t0 + 1);
    EXPECT_FLOAT_EQ(pp(0, 3), t0 + 2);
    EXPECT_FLOAT_EQ(pp(0, 4), t0 + 4);
    // Column 2 is the record at 1.2 s (the third, x = 53000 + 2), column 3 the one at 2.5 s (the fifth).
    EXPECT_FLOAT_EQ(pp(1, 2), 53002.0f);
    EXPECT_FLOAT_EQ(pp(1, 3), 53004.0f);
    EXPECT_FLOAT_EQ(pp(2, 3), 69008.0f);
    EXPECT_FLOAT_EQ(pp(3, 3), 1200.0f);
    EXPECT_EQ(trimmed(last_.files.terrain), trn().string());
    EXPECT_EQ(trimmed(last_.files.airport), (files_.landscape_dir / "RGDemo.apt").string());
    EXPECT_EQ(last_.flight.names.debug_listing, env_.path("seconds_LOCAL.txt").string());
    // The terrain went to the map window with its map image.
    ASSERT_EQ(upd_map_calls(), 1);
    EXPECT_NE(std::find(env_.hooks.calls.begin(), env_.hooks.calls.end(),
                        "UpdMap " + (files_.landscape_dir / "RGDemo.bmp").string() + "|" + trn().string() +
                            "|1536|1536|138240|138240"),
              env_.hooks.calls.end());
}

TEST_F(Load, TrackWithAFarLastTimeGetsNoHugeArray) {
    // A last record eleven days after the others: the array is sized by the records, not by the seconds
    // between (the time without fixes is no flight time).
    std::vector<double> secs;
    for (int s = 0; s <= 300; ++s) secs.push_back(s);
    secs.push_back(1.0e6);
    load(track("far.ftr", secs));
    EXPECT_EQ(rg_test::flight().ppsec.ubound(2), 302 + 10);
    EXPECT_EQ(rg_test::flight().ntot, 302);
    EXPECT_FLOAT_EQ(rg_test::flight().ppsec(0, 302) - rg_test::flight().ppsec(0, 1), 1.0e6f);
}

TEST_F(Load, DurationRule) {
    std::vector<double> s119, s120;
    for (int s = 0; s <= 119; ++s) s119.push_back(s);
    for (int s = 0; s <= 120; ++s) s120.push_back(s);
    EXPECT_EQ(load(track("short.ftr", s119)), 0);
    EXPECT_EQ(rg_test::flight().ntot, 0);
    EXPECT_NE(env_.log().find("Flight duration (0:01:59) too short"), std::string::npos) << env_.log();
    EXPECT_EQ(upd_map_calls(), 0);

    load(track("long.ftr", s120));
    EXPECT_EQ(env_.log().find("Flight duration (0:02:00)"), std::string::npos);
    EXPECT_EQ(upd_map_calls(), 1);
}

TEST_F(Load, PlanWindForATrackSettingsWindForAForeignIgc) {
    std::vector<double> secs;
    for (int s = 0; s <= 200; ++s) secs.push_back(s);
    load(track("windy.ftr", secs, 10.0f, 270.0f));
    EXPECT_TRUE(last_.wind.value().qwind);
    EXPECT_NEAR(std::hypot(last_.wind.value().wnd_x, last_.wind.value().wnd_y), 10.0f, 1e-3f);

    // The logger's flight that follows has no plan: it is not checked with the track's wind.
    rguard01.trnf_00 = trn().string();
    load(files_.igc);
    EXPECT_EQ(upd_map_calls(), 2);
    EXPECT_FALSE(last_.wind.value().qwind);
    EXPECT_EQ(last_.wind.value().wnd_x, 0.0f);
    EXPECT_EQ(last_.wind.value().wnd_y, 0.0f);
}

TEST_F(Load, ForeignIgcTakesTheWindOfTheSettingsInForceWhenItLoads) {
    // The settings are read again later (the settings editor's file coming back, "Load setup"): the
    // wind they carry is the one a logger's flight without a plan is checked with from then on.
    rguard01.trnf_00 = trn().string();
    cmndta001.nauto_upd = 0;
    load(files_.igc);
    EXPECT_FALSE(last_.wind.value().qwind);

    const fs::path windy = env_.path("windy.ini");
    rg_test::write_file(windy, "Auto_Update_Data=0\nWind_Speed=30 kph\nWind_Dir=270\n");
    in_use_.take(read_settings(windy.string()));
    std::vector<double> secs;
    for (int s = 0; s <= 200; ++s) secs.push_back(s);
    load(track("calm.ftr", secs, 0.0f, 0.0f));  // a plan of its own, calm: the flight's wind
    EXPECT_FALSE(last_.wind.value().qwind);
    load(files_.igc);
    EXPECT_TRUE(last_.wind.value().qwind);
    EXPECT_NEAR(last_.wind.value().wnd_x, 8.333f, 1e-3f);  // 30 km/h from the west
    EXPECT_NEAR(last_.wind.value().wnd_y, 0.0f, 1e-4f);

    // A later settings file without wind: calm again.
    const fs::path calm = env_.path("calm.ini");
    rg_test::write_file(calm, "Auto_Update_Data=0\nTime_step=20\n");
    in_use_.take(read_settings(calm.string()));
    load(files_.igc);
    EXPECT_FALSE(last_.wind.value().qwind);
    EXPECT_EQ(last_.wind.value().wnd_x, 0.0f);
}

TEST_F(Load, ForeignIgcTakesTheCurrentTerrainFirst) {
    rguard01.trnf_00 = trn().string();
    rguard01.mapf_00 = "settings_map.bmp";
    // A catalogue entry listed first that covers everything is not looked at.
    catalogue({{"/elsewhere/WORLD.trn", {-180.0f, -90.0f, 180.0f, 90.0f}}});
    load(files_.igc);
    EXPECT_EQ(trimmed(last_.files.terrain), trn().string());
    EXPECT_EQ(trimmed(last_.files.map), "settings_map.bmp");
    EXPECT_EQ(env_.log().find("new file selected"), std::string::npos);
    EXPECT_FALSE(last_.files.condor_igc);
    EXPECT_EQ(upd_map_calls(), 1);
    // The fixes are in the landscape frame now, near the airfield of the demo (30 km + 23 km, 46 + 23).
    EXPECT_NEAR(rg_test::flight().ppsec(1, 1), 53000.0f, 100.0f);
    EXPECT_NEAR(rg_test::flight().ppsec(2, 1), 69000.0f, 100.0f);
}

TEST_F(Load, ForeignIgcFindsTheFirstCoveringCatalogueTerrain) {
    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    igc_box(files_.igc, la1, la2, lo1, lo2);
    // The margin: 0.27027026 degrees of latitude, and as much distance in longitude.
    const float mlat = 0.27027026f;
    const float mlon = mlat / std::cos((la1 + la2) / 2.0f * 3.1415927f / 180.0f);
    float tla1 = 0, tla2 = 0, tlo1 = 0, tlo2 = 0;
    ASSERT_EQ(get_latlon_lim(trn().string(), tla1, tla2, tlo1, tlo2), 0);
    // The edge exactly on the margin counts as covering; a hair less does not.
    const std::array<float, 4> exact{lo1 - mlon, la1 - mlat, lo2 + mlon, la2 + mlat};
    std::array<float, 4> short_by_a_hair = exact;
    short_by_a_hair[3] = std::nextafter(exact[3], 0.0f);
    catalogue({{"/nowhere/A.asc", short_by_a_hair}, {trn().string(), exact}, {"/nowhere/B.trn", exact}});
    load(files_.igc);
    EXPECT_EQ(trimmed(last_.files.terrain), trn().string());
    EXPECT_EQ(trimmed(last_.files.map), (files_.landscape_dir / "RGDemo.bmp").string());
    EXPECT_NE(env_.log().find("Terrain : new file selected:"), std::string::npos) << env_.log();
    EXPECT_EQ(upd_map_calls(), 1);

    // A catalogue grid that covers: no map image, relief shading.
    const fs::path grid = env_.path("cover.asc");
    rg_test::write_file(grid, "x");
    catalogue({{grid.string(), exact}});
    rguard00.nrelsha = 0;
    load(files_.igc);
    EXPECT_EQ(trimmed(last_.files.terrain), grid.string());
    EXPECT_EQ(trimmed(last_.files.map), "");
    EXPECT_EQ(last_.files.relief_shading, 1);
    EXPECT_TRUE(last_.files.asc);

    // Only the short one: nothing covers. Without a configured download no download is offered: the
    // pilot is told where to put a terrain, and the flight is not loaded.
    catalogue({{trn().string(), short_by_a_hair}});
    EXPECT_EQ(load(files_.igc), 0);
    EXPECT_EQ(env_.dialogs().find("download topographic data"), std::string::npos) << env_.dialogs();
    EXPECT_NE(env_.log().find("No terrain file found for this flight\nTerrain download is not configured on this "
                              "computer.\nPut a terrain file (.DEM, .asc or .trn) that covers the flight"),
              std::string::npos)
        << env_.log();
    EXPECT_NE(env_.log().find("No terrain covers this flight"), std::string::npos);
    EXPECT_EQ(upd_map_calls(), 1);

    // With a download configured the question comes; answered no (no display, no terminal), the
    // flight is not loaded either.
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", "https://maker.example");
    rg_test::ScopedEnv dem("RANGEGUARD_ELEVATION_SERVICE", "https://dem.example");
    rg_test::ScopedEnv key("RANGEGUARD_KEY_CONSTANTS", "11,3,5");
    EXPECT_EQ(load(files_.igc), 0);
    EXPECT_NE(env_.dialogs().find("No terrain file found for this flight\\nDo you want to download topographic data"),
              std::string::npos)
        << env_.dialogs();
    EXPECT_EQ(upd_map_calls(), 1);
}

// The message of a flight no terrain covers names the area the rule asks for: a terrain made to the
// bounds it writes covers the flight, one short by 0.01 degree on any side does not, and its margins are
// 30 km in each direction (in longitude, 30 km over the cosine of the middle latitude), rounded up.
TEST(TerrainNeed, TheMessageNamesTheAreaTheRuleAsks) {
    struct Box {
        float la1, la2, lo1, lo2;
    };
    const std::vector<Box> boxes{{45.70f, 45.86f, 9.29f, 9.62f},   {45.85f, 46.30f, 8.95f, 9.70f},
                                 {0.10f, 0.40f, -0.20f, 0.30f},    {-34.10f, -33.70f, 18.40f, 18.90f},
                                 {60.05f, 60.50f, -150.2f, -149.1f}, {69.90f, 70.30f, 20.00f, 21.00f},
                                 {47.00f, 47.00f, 11.00f, 11.00f}};
    for (const Box& b : boxes) {
        for (const bool french : {false, true}) {
            const TerrainNeed need = terrain_need(b.la1, b.la2, b.lo1, b.lo2);
            const std::string text = terrain_need_text(need, french);
            SCOPED_TRACE(text);
            // The bounds after "must cover" / "doit couvrir": four numbers, each with its hemisphere.
            const std::size_t at = text.find(french ? "doit couvrir " : "must cover ");
            ASSERT_NE(at, std::string::npos);
            double v[4] = {0, 0, 0, 0};
            char h[4] = {0, 0, 0, 0};
            ASSERT_EQ(std::sscanf(text.c_str() + at + (french ? 13 : 11), "%lf°%c - %lf°%c, %lf°%c - %lf°%c", &v[0], &h[0],
                                  &v[1], &h[1], &v[2], &h[2], &v[3], &h[3]),
                      8);
            for (int k = 0; k < 4; ++k)
                if (h[k] == 'S' || h[k] == 'W') v[k] = -v[k];
            const float la1 = float(v[0]), la2 = float(v[1]), lo1 = float(v[2]), lo2 = float(v[3]);
            EXPECT_TRUE(need.covered_by(la1, la2, lo1, lo2));
            EXPECT_FALSE(need.covered_by(la1 + 0.01f, la2, lo1, lo2));
            EXPECT_FALSE(need.covered_by(la1, la2 - 0.01f, lo1, lo2));
            EXPECT_FALSE(need.covered_by(la1, la2, lo1 + 0.01f, lo2));
            EXPECT_FALSE(need.covered_by(la1, la2, lo1, lo2 - 0.01f));
            // The margins written: 30 km at 111 km a degree of latitude.
            const double mlat = 30.0 / 111.0;
            const double mlon = mlat / std::cos((double(b.la1) + b.la2) / 2.0 * std::numbers::pi / 180.0);
            char margins[96];
            std::snprintf(margins, sizeof margins, french ? "(%.2f° de latitude, %.2f° de longitude)" : "(%.2f° of latitude, %.2f° of longitude)",
                          std::ceil(mlat * 100.0) / 100.0, std::ceil(mlon * 100.0) / 100.0);
            std::string expected = margins;
            if (french)
                for (char& c : expected)
                    if (c == '.') c = ',';
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        }
    }
    // Near Lake Como a grid from 8.95 to 10.00 degrees east, wide enough by the latitude's margin
    // alone, is short in longitude.
    EXPECT_FALSE(terrain_need(45.8f, 46.1f, 9.25f, 9.7f).covered_by(45.0f, 47.0f, 8.95f, 10.0f));
    EXPECT_TRUE(terrain_need(45.8f, 46.1f, 9.25f, 9.7f).covered_by(45.0f, 47.0f, 8.8f, 10.1f));
}

TEST_F(Load, DamagedTerrainIsNamedWithItsReasonBeforeAnyQuestion) {
    // The settings' terrain of a logger's flight is damaged: said first, with the file and the reason;
    // only then comes the rest of the road (here: no other terrain, the download question).
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", "https://maker.example");
    rg_test::ScopedEnv dem("RANGEGUARD_ELEVATION_SERVICE", "https://dem.example");
    rg_test::ScopedEnv key("RANGEGUARD_KEY_CONSTANTS", "11,3,5");
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    } const cases[] = {
        {"cut.trn", std::string(20, '\x01'), "the file ends inside its header"},
        {"empty.asc", "", "its header lacks the five keys ncols, nrows, xllcorner, yllcorner, cellsize"},
        {"text.DEM", std::string(48, 'x'), "grid of 2021161080 x 2021161080 cells"},
    };
    verdbg00.qdis_wrn = false;  // the boxes, in the order the pilot sees them in the window
    rguard02.qbatch = false;    // (a batch shows no box for a statement)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bad = env_.path(c.name);
        rg_test::write_file(bad, c.bytes);
        rguard01.trnf_00 = bad.string();
        const std::size_t before = env_.dialogs().size();
        EXPECT_EQ(load(files_.igc), 0);
        const std::string d = env_.dialogs().substr(before);
        const std::size_t told = d.find("Unusable terrain file: " + bad.string() + "\\n" + c.why);
        const std::size_t asked = d.find("Do you want to download topographic data");
        ASSERT_NE(told, std::string::npos) << d;
        ASSERT_NE(asked, std::string::npos) << d;
        EXPECT_LT(told, asked) << d;
    }
    EXPECT_EQ(env_.log().find("UTM unable to read"), std::string::npos) << env_.log();
}

TEST_F(Load, DeclaredTaskOfAForeignIgc) {
    // Header, take-off, start, a turnpoint at 0/0, finish, landing: four task points.
    const std::string c = "C150626110000150626000002\r\n"
                          "C4546378N00936271ETakeoff\r\n"
                          "C4550000N00935000EStart\r\n"
                          "C0000000N00000000EZero\r\n"
                          "C4546378N00936271EFinish\r\n"
                          "C4546378N00936271ELanding\r\n";
    rguard01.trnf_00 = trn().string();
    load(igc_with("task.igc", c));
    // The loaded flight's plan, track values and task points (the load writes no record of them).
    const FlightPlan& plan = rg_test::flight().plan;
    const IgcDeclaredTask& declared = rg_test::flight().wp;
    ASSERT_EQ(plan.f0.nb_wp, 4);
    EXPECT_EQ(rg_test::flight().track.s.nwp, 4);
    const int angles[4] = {90, 180, 90, 180};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(plan.f1.tpang(k), angles[k]);
        EXPECT_EQ(plan.f1.tprad(k), 3000);
        EXPECT_EQ(plan.f1.tpsec(k), 0);
        EXPECT_EQ(declared.wp_pp(3, k), 0.0f);
        EXPECT_EQ(plan.f1.tpx(k), declared.wp_pp(1, k));
    }
    EXPECT_EQ(declared.wp_pp(1, 2), 0.0f);
    EXPECT_EQ(declared.wp_pp(2, 2), 0.0f);
    // The take-off is the first fix's position: the same landscape point.
    EXPECT_NEAR(declared.wp_pp(1, 0), rg_test::flight().ppsec(1, 1), 1.0f);
    EXPECT_NEAR(declared.wp_pp(2, 0), rg_test::flight().ppsec(2, 1), 1.0f);
    // The flight carries its task: the four points in the landscape frame, the finish last.
    const std::vector<TaskPoint>& task = rg_test::flight().task;
    ASSERT_EQ(task.size(), 4u);
    EXPECT_NEAR(task[0].x, rg_test::flight().ppsec(1, 1), 1.0f);
    EXPECT_NEAR(task[0].y, rg_test::flight().ppsec(2, 1), 1.0f);
    EXPECT_EQ(task[2].x, 0.0f);
    EXPECT_EQ(task[2].y, 0.0f);
    EXPECT_EQ(task[3].x, task[0].x);
    EXPECT_EQ(task[3].y, task[0].y);
}

TEST_F(Load, IgcCapacityIsTheFixesRead) {
    std::string text = rg_test::read_file(files_.igc).substr(0, 20000);
    text = text.substr(0, text.rfind("\r\n") + 2);
    int fixes = 0;  // B records
    for (std::size_t at = text.find("\nB"); at != std::string::npos; at = text.find("\nB", at + 1)) ++fixes;
    // Padded with a comment record to exactly 35,000 bytes: the array still holds the fixes only.
    text += "L" + std::string(35000 - text.size() - 3, 'X') + "\r\n";
    ASSERT_EQ(text.size(), 35000u);
    const fs::path p = env_.path("sized.igc");
    rg_test::write_file(p, text);
    rguard01.trnf_00 = trn().string();
    load(p);
    ASSERT_GT(rg_test::flight().ntot, 100);
    EXPECT_LE(rg_test::flight().ntot, fixes);
    EXPECT_EQ(rg_test::flight().ppsec.ubound(2), rg_test::flight().ntot);
    EXPECT_EQ(rg_test::flight().ppsec.ubound(2), rg_test::flight().ntot);
}

// A flight named that is no file to read says what it is instead of "cannot be found"; fixes in
// reverse order say so instead of "too short".
TEST_F(Load, FlightThatIsNoRegularFileOrRunsBackwards) {
    ASSERT_EQ(::mkfifo(env_.path("pipe.igc").c_str(), 0644), 0);
    fs::create_directory(env_.path("folder.ftr"));
    EXPECT_EQ(load(env_.path("pipe.igc")), 0);
    EXPECT_NE(env_.log().find("pipe.igc\nFlight recording cannot be read: not a regular file (a FIFO)"),
              std::string::npos)
        << env_.log();
    EXPECT_EQ(load(env_.path("folder.ftr")), 0);
    EXPECT_NE(env_.log().find("folder.ftr\nFlight recording cannot be read: not a regular file (a folder)"),
              std::string::npos)
        << env_.log();
    EXPECT_EQ(env_.log().find("cannot be found"), std::string::npos) << env_.log();

    std::string text = rg_test::read_file(files_.igc);
    std::vector<std::string> head, fixes;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t e = text.find("\r\n", at);
        const std::string l = text.substr(at, e == std::string::npos ? std::string::npos : e - at);
        at = e == std::string::npos ? text.size() : e + 2;
        (l.rfind("B", 0) == 0 ? fixes : head).push_back(l);
    }
    std::string reversed;
    for (const std::string& l : head) reversed += l + "\r\n";
    for (auto it = fixes.rbegin(); it != fixes.rend(); ++it) reversed += *it + "\r\n";
    rg_test::write_file(env_.path("reversed.igc"), reversed);
    rguard01.trnf_00 = trn().string();
    EXPECT_EQ(load(env_.path("reversed.igc")), 0);
    EXPECT_NE(env_.log().find("reversed.igc\nThe fixes run backwards in time: " + std::to_string(fixes.size() - 1) +
                              " fixes from line " + std::to_string(head.size() + 2) + " ("),
              std::string::npos)
        << env_.log();
    EXPECT_EQ(env_.log().find("too short"), std::string::npos) << env_.log();
}

TEST_F(Load, MissingFlightAndCancelledDialog) {
    EXPECT_EQ(load(env_.path("absent.igc")), 0);
    EXPECT_NE(env_.log().find("absent.igc\nFlight recording cannot be found"), std::string::npos) << env_.log();

    // No file named and the open dialog cancelled (no display, no terminal): nothing happens.
    FlightDisplay out;
    EXPECT_EQ(rg_test::open_flight("", out, kept_, SettingsWind{}).status == LoadStatus::checked ? 1 : 0, 0);
    EXPECT_NE(env_.dialogs().find("Rangeguard : Open flight track"), std::string::npos) << env_.dialogs();
}

TEST_F(Load, ForeignIgcWithoutCupFileSaysSo) {
    loca00.nbcup = 0;
    rguard01.trnf_00 = trn().string();
    load(files_.igc);
    EXPECT_NE(env_.log().find("No .cup file defined"), std::string::npos) << env_.log();
    EXPECT_EQ(upd_map_calls(), 1);  // the load goes on
}

}  // namespace

namespace {

// A simulator IGC whose last fix lies a degree east of its landscape: the terrain loader asks for a
// download there, and the map-area editor gets the flight's box in degrees (rows 1 and 2 of the
// flight array hold x and y by then; the box was taken before they were projected).
// An installation that offers terrain downloads, its dialogs answered from the script file script_.
class LoadDownload : public Load {
protected:
    rg_test::ScopedEnv maker_{"RANGEGUARD_MAKER_SERVER", "https://maker.example"};
    rg_test::ScopedEnv dem_{"RANGEGUARD_ELEVATION_SERVICE", "https://dem.example"};
    rg_test::ScopedEnv key_{"RANGEGUARD_KEY_CONSTANTS", "11,3,5"};
    rg_test::ScopedEnv forced_{"RANGEGUARD_DIALOGS", nullptr};
    const fs::path script_ = env_.path("script.txt");
    rg_test::ScopedEnv script_env_{"RANGEGUARD_DIALOG_SCRIPT", script_};
};

TEST_F(LoadDownload, SimulatorIgcLeavingItsLandscapeGivesTheEditorItsBoxInDegrees) {
    // The download question answered yes.
    rg_test::write_file(script_, "button 1\n");
    reset_dialog_script();
    // A map-area editor that keeps the area it was given and changes nothing.
    const fs::path prog = env_.path("prog"), box = env_.path("box.txt");
    fs::create_directories(prog);
    rg_test::write_file(prog / "rangeguard-map-setup", "#!/bin/sh\ncp \"${3#-F:}\" '" + box.string() + "'\nexit 0\n");
    fs::permissions(prog / "rangeguard-map-setup", fs::perms::owner_all);
    cmndta000.app_path = prog.string() + "/";

    const fs::path igc = igc_with("leaving.igc", "HFFTYFRTYPE:CCSS\r\n");
    std::string text = rg_test::read_file(igc);
    text += "B1600004546378N01036271EA0030100301\r\nLCONFPLLandscape=RGDemo\r\nLCONFPLName=LS4\r\n";
    rg_test::write_file(igc, text);
    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    igc_box(igc, la1, la2, lo1, lo2);

    EXPECT_EQ(load(igc), 0);  // the editor chose nothing: no download
    reset_dialog_script();
    EXPECT_NE(env_.dialogs().find("Do you want to download topographic data"), std::string::npos) << env_.dialogs();
    ASSERT_TRUE(fs::exists(box)) << "the map-area editor was not run\n" << env_.log();
    setup::MapArea a;
    std::string why;
    ASSERT_TRUE(setup::parse_map_area(rg_test::read_file(box), a, why)) << why;
    EXPECT_NEAR(a.lat_min, la1, 1e-4);
    EXPECT_NEAR(a.lat_max, la2, 1e-4);
    EXPECT_NEAR(a.lon_min, lo1, 1e-4);
    EXPECT_NEAR(a.lon_max, lo2, 1e-4);
}

// Two simulator IGCs that leave their landscape one after the other, in either order, with the load's
// memory of a batch: the map-area editor gets each flight's own box, the one counted here from its B
// records, never the other's.
TEST_F(LoadDownload, TwoSimulatorIgcsLeavingTheLandscapeGiveTheEditorEachItsOwnBox) {
    // An editor that keeps every area it is given, in the order given, and changes nothing.
    const fs::path prog = env_.path("prog"), boxes = env_.path("boxes");
    fs::create_directories(prog);
    rg_test::write_file(prog / "rangeguard-map-setup",
                        "#!/bin/sh\nn=0\nfor f in '" + boxes.string() + "'/box.*; do [ -e \"$f\" ] && n=$((n+1)); done\n" +
                            "cp \"${3#-F:}\" '" + boxes.string() + "/box.'$n\nexit 0\n");
    fs::permissions(prog / "rangeguard-map-setup", fs::perms::owner_all);
    cmndta000.app_path = prog.string() + "/";
    // A degree east of the landscape, and a degree south-west of it.
    const fs::path east = igc_with("east.igc", "HFFTYFRTYPE:CCSS\r\n"),
                   south = igc_with("south.igc", "HFFTYFRTYPE:CCSS\r\n");
    rg_test::write_file(east, rg_test::read_file(east) +
                                  "B1600004546378N01036271EA0030100301\r\nLCONFPLLandscape=RGDemo\r\nLCONFPLName=LS4\r\n");
    rg_test::write_file(south, rg_test::read_file(south) +
                                   "B1600004446378N00906271EA0030100301\r\nLCONFPLLandscape=RGDemo\r\nLCONFPLName=LS4\r\n");
    const fs::path orders[2][2] = {{east, south}, {south, east}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0].filename().string() + " first");
        fs::remove_all(boxes);
        fs::create_directories(boxes);
        rg_test::write_file(script_, "button 1\nbutton 1\n");  // both download questions answered yes
        reset_dialog_script();
        LoadMemory batch;  // what a batch keeps from one load to the next
        for (const fs::path& f : order) {
            FlightDisplay out;
            const LoadResult r = rg_test::open_flight(f.string(), out, batch, SettingsWind{});
            EXPECT_EQ(r.status, LoadStatus::not_loaded) << "the editor chose nothing: no download";
        }
        reset_dialog_script();
        for (int k = 0; k < 2; ++k) {
            const fs::path given = boxes / ("box." + std::to_string(k));
            ASSERT_TRUE(fs::exists(given)) << "the map-area editor was not run for " << order[k] << "\n" << env_.log();
            float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
            igc_box(order[k], la1, la2, lo1, lo2);
            setup::MapArea a;
            std::string why;
            ASSERT_TRUE(setup::parse_map_area(rg_test::read_file(given), a, why)) << why;
            EXPECT_NEAR(a.lat_min, la1, 1e-4) << order[k];
            EXPECT_NEAR(a.lat_max, la2, 1e-4) << order[k];
            EXPECT_NEAR(a.lon_min, lo1, 1e-4) << order[k];
            EXPECT_NEAR(a.lon_max, lo2, 1e-4) << order[k];
        }
    }
}

// A download question that the dialog script has no answer for (an unattended run going on from one
// flight to the next) is said in the load's result; a question answered no is not. Both questions: a
// simulator IGC leaving its landscape's terrain, a logger's flight far from every terrain.
TEST_F(LoadDownload, AQuestionLeftWithoutAnswerIsSaidInTheResult) {
    rguard01.trnf_00 = trn().string();
    const fs::path leaving = igc_with("leaving.igc", "HFFTYFRTYPE:CCSS\r\n");
    rg_test::write_file(leaving, rg_test::read_file(leaving) +
                                     "B1600004546378N01036271EA0030100301\r\nLCONFPLLandscape=RGDemo\r\nLCONFPLName=LS4\r\n");
    std::string far = "AXRGFAR\r\nHFDTE150626\r\n";
    for (int i = 0; i < 300; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, "B12%02d%02d1000000N01000000EA0100001000\r\n", i / 60, i % 60);
        far += b;
    }
    rg_test::write_file(env_.path("far.igc"), far);
    const struct {
        const char* what;
        fs::path flight;
        const char* script;  // the answers
        bool unanswered;
    } cases[] = {
        {"leaving, no answer", leaving, "", true},
        {"leaving, answered no", leaving, "button 0\n", false},
        {"far, no answer", env_.path("far.igc"), "", true},
        {"far, answered no", env_.path("far.igc"), "button 0\n", false},
    };
    set_script_shortfall_cancels(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rg_test::write_file(script_, c.script);
        reset_dialog_script();
        rguard01.trnf_00 = trn().string();
        FlightDisplay out;
        const LoadResult r = rg_test::open_flight(c.flight.string(), out, kept_, SettingsWind{});
        EXPECT_EQ(r.status, LoadStatus::not_loaded);
        EXPECT_EQ(r.question_unanswered, c.unanswered) << r.reason;
        EXPECT_NE(r.reason.find("download was declined"), std::string::npos) << r.reason;
    }
    set_script_shortfall_cancels(false);
    reset_dialog_script();
}

}  // namespace

namespace {

// What became of a flight comes back in the load's result: its status, and for a flight that is not
// loaded or not checked the message that said why, on one line.
TEST_F(Load, TheResultSaysWhatBecameOfTheFlightAndWhy) {
    rguard01.trnf_00 = trn().string();
    std::vector<double> s119, s300;
    for (int s = 0; s <= 119; ++s) s119.push_back(s);
    for (int s = 0; s <= 300; ++s) s300.push_back(s);
    rg_test::write_file(env_.path("notes.txt"), "not a flight\n");
    rg_test::write_file(env_.path("empty.cup"), "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n");
    const struct {
        const char* what;
        std::function<fs::path()> flight;
        LoadStatus status;
        std::string reason;  // "": none
    } cases[] = {
        {"no flight track", [&] { return env_.path("notes.txt"); }, LoadStatus::not_loaded,
         env_.path("notes.txt").string() + " : not a Condor or IGC flight track"},
        {"missing", [&] { return env_.path("absent.igc"); }, LoadStatus::not_loaded,
         env_.path("absent.igc").string() + " - Flight recording cannot be found"},
        {"too short", [&] { return track("short.ftr", s119); }, LoadStatus::not_loaded,
         "Flight duration (0:01:59) too short"},
        {"no landing field",
         [&] {
             rguard01.cupfile(1) = env_.path("empty.cup").string();
             return files_.igc;
         },
         LoadStatus::not_checked,
         files_.igc.string() + " - No landing field known for this flight: none from the landscape, none from the "
                               "CUP files - The flight is not checked"},
        {"checked", [&] { return track("whole.ftr", s300); }, LoadStatus::checked, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlightDisplay out;
        const LoadResult r = rg_test::open_flight(c.flight().string(), out, kept_, SettingsWind{});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reason, c.reason);
        if (c.status == LoadStatus::checked) {
            EXPECT_EQ(r.outcome.flight, "whole.ftr");
            EXPECT_GT(r.outcome.steps, 0);
            EXPECT_FLOAT_EQ(r.outcome.glide.fcalc, loca00.fcalc);
        }
        rguard01.cupfile(1) = files_.cup.string();
    }
}

// The IGC reader's word on a flight whose fixes run back in time goes with the result's warnings,
// and to the check for the summary's head; the flight is checked over what its file holds.
TEST_F(Load, AnIgcsWordOnItsFixesTimesComesWithTheResult) {
    rguard01.trnf_00 = trn().string();
    std::vector<std::string> lines = rg_test::lines_of(rg_test::read_file(files_.igc));
    std::vector<std::size_t> b;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].empty() && lines[k].back() == '\r') lines[k].pop_back();
        if (lines[k].rfind("B", 0) == 0) b.push_back(k);
    }
    ASSERT_GT(b.size(), 30u);
    std::swap(lines[b[20]], lines[b[21]]);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    rg_test::write_file(env_.path("swapped.igc"), text);
    FlightDisplay out;
    const LoadResult r = rg_test::open_flight(env_.path("swapped.igc").string(), out, kept_, SettingsWind{});
    ASSERT_EQ(r.status, LoadStatus::checked) << r.reason;
    // The record out of its place (the later one, written first) is left out, told with its line.
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("(line " + std::to_string(b[20] + 1) + ")"), std::string::npos) << r.warnings[0];
    EXPECT_EQ(r.flight.time_word, r.warnings[0]);
    EXPECT_TRUE(r.lacking.empty());
    // A track has none.
    std::vector<double> secs;
    for (int s = 0; s <= 300; ++s) secs.push_back(s);
    const LoadResult t = rg_test::open_flight(track("plain.ftr", secs).string(), out, kept_, SettingsWind{});
    ASSERT_EQ(t.status, LoadStatus::checked) << t.reason;
    EXPECT_TRUE(t.warnings.empty());
    EXPECT_EQ(t.flight.time_word, "");
}

// Each load makes its own flight: a track loaded after an IGC file carries none of the IGC's header
// lines or identity, and the IGC's flight keeps them in its own result.
// A logger's flight read ahead of its load's turn, its fixes projected in the frame of the load before
// it: the load takes the fixes projected ahead only when its own frame is that one and its fixes are the
// ones projected; otherwise it projects them itself. The x projected ahead are marked (1 km added) so
// that the fixes taken show, each counted against the load that read the file itself.
TEST_F(Load, FixesProjectedAheadServeOnlyInTheirFrameAndForTheirFixes) {
    rguard01.trnf_00 = trn().string();
    const std::string file = files_.igc.string();
    FlightDisplay out;
    const LoadResult plain = open_file(file, out, kept_, in_use_.wind, LoadUpTo::check_inputs);
    ASSERT_EQ(plain.status, LoadStatus::loaded) << plain.reason;
    const int32_t n = plain.flight.ntot;
    ASSERT_GT(n, 100);
    ASSERT_TRUE(plain.frame.has_value());
    const Projection frame = plain.frame->projection;
    ASSERT_TRUE(frame.initialized);
    Projection moved = frame;
    moved.orig_e += 1.0;
    enum class Ahead { same_frame, other_frame, no_frame, other_fixes };
    struct Case {
        const char* what;
        Ahead ahead;
        bool taken;
    } cases[] = {
        {"the load's frame", Ahead::same_frame, true},
        {"another frame", Ahead::other_frame, false},
        {"no load before", Ahead::no_frame, false},
        {"other fixes", Ahead::other_fixes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameKept before;
        if (c.ahead != Ahead::no_frame) before.set(c.ahead == Ahead::other_frame ? moved : frame);
        FlightReadAhead ahead = read_flight_ahead(file, rguard00.qforce_gps_a, before);
        for (float& x : ahead.x) x += 1000.0f;
        if (c.ahead == Ahead::other_fixes && !ahead.lat.empty()) ahead.lat[std::size_t(n / 2)] += 0.001f;
        const LoadResult r =
            open_file(file, out, kept_, in_use_.wind, LoadUpTo::check_inputs, LoadQuestions::asked, &ahead);
        ASSERT_EQ(r.status, LoadStatus::loaded) << r.reason;
        ASSERT_EQ(r.flight.ntot, n);
        int marked = 0, as_read = 0;
        for (int32_t k = 1; k <= n; ++k) {
            const float x = r.flight.ppsec(1, k), x0 = plain.flight.ppsec(1, k);
            marked += x == x0 + 1000.0f ? 1 : 0;
            as_read += x == x0 ? 1 : 0;
            EXPECT_EQ(r.flight.ppsec(2, k), plain.flight.ppsec(2, k)) << "fix " << k;
        }
        EXPECT_EQ(marked, c.taken ? n : 0);
        EXPECT_EQ(as_read, c.taken ? 0 : n);
        // The frame of this load is the one the next reads ahead project in.
        const std::optional<Projection> kept_frame = kept_.frame.get();
        ASSERT_TRUE(kept_frame.has_value());
        EXPECT_EQ(kept_frame->orig_e, frame.orig_e);
        EXPECT_EQ(kept_frame->rlon0, frame.rlon0);
    }
}

// The working window computed ahead of a load's turn, from the fixes projected ahead and the window
// inputs the load before left (terrain extent and cells, glide ratio, settings), serves the terrain load
// only when its inputs and fixes are the load's own, to the bit: the records then hold, and the load
// tells, what it computes itself. The window computed ahead is marked (a line of its own added to what it
// tells) so that each one taken shows, counted against the cases where it must be.
TEST_F(Load, AWindowComputedAheadServesOnlyForItsInputsAndFixes) {
    rguard01.trnf_00 = trn().string();
    const std::string file = files_.igc.string();
    FlightDisplay out;
    // The lines the load tells of its window, from its call to the line after it.
    auto window_lines = [](const MessageBuffer& told) {
        std::vector<std::string> lines;
        bool in = false;
        for (const ToldItem& t : told.items()) {
            if (t.text.find("CALL map_overlap") != std::string::npos) in = true;
            if (t.text.find("ni_trn,nj_trn") != std::string::npos) break;
            if (in) lines.push_back(std::to_string(int(t.kind)) + " " + std::to_string(t.level) + " " + t.text);
        }
        return lines;
    };
    using Window = rg_test::WorkingWindow;
    auto window_now = rg_test::working_window_in_force;
    auto load_told = [&](FlightReadAhead* ahead, MessageBuffer& told) {
        const TellInto tell(told);
        LoadResult r = open_file(file, out, kept_, in_use_.wind, LoadUpTo::check_inputs, LoadQuestions::asked, ahead);
        // The records the window reads take the load's window, as the map window's load step fills them.
        if (r.window_records) window_records_take(*r.window_records);
        return r;
    };

    MessageBuffer told_plain;
    const LoadResult plain = load_told(nullptr, told_plain);
    ASSERT_EQ(plain.status, LoadStatus::loaded) << plain.reason;
    const std::vector<std::string> lines_plain = window_lines(told_plain);
    const Window window_plain = window_now();
    // The window tells its box, its rectangles and its cells.
    int said = 0;
    for (const std::string& l : lines_plain)
        said += l.find(" Xmin, Xmax") != std::string::npos || l.find(" NR= ") != std::string::npos ||
                l.find(" Cells ") != std::string::npos;
    ASSERT_EQ(said, 3);
    ASSERT_TRUE(plain.frame.has_value());
    const Projection frame = plain.frame->projection;
    const std::optional<OverlapInputs> inputs = kept_.frame.overlap_inputs();
    ASSERT_TRUE(inputs.has_value());
    // The load's own inputs: this terrain's, read here, not through the routine that gathers them.
    EXPECT_EQ(inputs->ni_scn, trn001.ni_scn);
    EXPECT_EQ(inputs->nj_scn, trn001.nj_scn);
    EXPECT_EQ(inputs->x_scn_mx, trn001.x_scn_mx);
    EXPECT_EQ(inputs->rew, trn001.rew);
    EXPECT_EQ(inputs->fcalc, loca00.fcalc);
    Projection moved = frame;
    moved.orig_e += 1.0;

    using Change = std::function<void(OverlapInputs&)>;
    struct Case {
        const char* what;
        Change inputs;           // the inputs the window ahead is computed with
        bool other_frame;        // the fixes projected ahead in another frame
        bool other_fix;          // one fix's altitude other than the load's
        bool leaves;             // the flight leaves that terrain: no window ahead
        bool taken;
    };
    const Change same = [](OverlapInputs&) {};
    const Case cases[] = {
        {"a flight on the terrain", same, false, false, false, true},
        {"another terrain's extent along x", [](OverlapInputs& i) { i.x_scn_mx += 90.0f; }, false, false, false,
         false},
        {"another terrain's extent along y", [](OverlapInputs& i) { i.y_scn_mx += 90.0f; }, false, false, false,
         false},
        {"another cell width", [](OverlapInputs& i) { i.rew = std::nextafter(i.rew, 1e9f); }, false, false, false,
         false},
        {"another cell height", [](OverlapInputs& i) { i.rns = std::nextafter(i.rns, 1e9f); }, false, false, false,
         false},
        {"more cells along x", [](OverlapInputs& i) { i.ni_scn += 1; }, false, false, false, false},
        {"more cells along y", [](OverlapInputs& i) { i.nj_scn += 1; }, false, false, false, false},
        {"another glide ratio", [](OverlapInputs& i) { i.fcalc = std::nextafter(i.fcalc, 0.0f); }, false, false,
         false, false},
        {"another airspace window", [](OverlapInputs& i) { i.show_unreach_as = !i.show_unreach_as; }, false, false,
         false, false},
        {"the rows of rectangles told", [](OverlapInputs& i) { i.debug_rows = !i.debug_rows; }, false, false, false,
         false},
        {"another language", [](OverlapInputs& i) { i.french = !i.french; }, false, false, false, false},
        {"another frame", same, true, false, false, false},
        {"a fix that differs", same, false, true, false, false},
        {"a terrain the flight leaves", [](OverlapInputs& i) { i.x_scn_mx = i.y_scn_mx = 900.0f; }, false, false,
         true, false},
    };
    int taken = 0, must = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlapInputs in = *inputs;
        c.inputs(in);
        FrameKept before;
        before.set(c.other_frame ? moved : frame);
        before.set_overlap_inputs(in);
        FlightReadAhead ahead = read_flight_ahead(file, rguard00.qforce_gps_a, before);
        ASSERT_EQ(ahead.overlap.has_value(), !c.leaves);
        if (ahead.overlap) {
            ahead.overlap->told.push_back(OverlapTold{OverlapToldKind::console, "computed ahead"});
            if (c.other_fix) ahead.overlap->fixes[3 * ahead.x.size() / 2 + 2] += 1.0f;
        }
        MessageBuffer told;
        const LoadResult r = load_told(&ahead, told);
        ASSERT_EQ(r.status, LoadStatus::loaded) << r.reason;
        std::vector<std::string> lines = window_lines(told);
        const auto mark = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("computed ahead") != std::string::npos;
        });
        const bool was_taken = mark != lines.end();
        if (was_taken) lines.erase(mark);
        EXPECT_EQ(was_taken, c.taken);
        taken += was_taken ? 1 : 0;
        must += c.taken ? 1 : 0;
        EXPECT_EQ(lines, lines_plain);
        EXPECT_TRUE(window_now() == window_plain);
        EXPECT_FALSE(ahead.overlap.has_value());  // offered once, then let go
    }
    EXPECT_EQ(taken, must);
    EXPECT_EQ(must, 1);
}

TEST_F(Load, ATrackAfterAnIgcKeepsNoneOfItsHeader) {
    rguard01.trnf_00 = trn().string();
    FlightDisplay out;
    const LoadResult igc = rg_test::open_flight(files_.igc.string(), out, kept_, SettingsWind{});
    ASSERT_EQ(igc.status, LoadStatus::checked) << igc.reason;
    ASSERT_GT(igc.flight.nhdr, 0);
    EXPECT_FALSE(igc.flight.igc_hdr(1).empty());
    EXPECT_EQ(igc.flight.kind, FlightKind::igc);
    EXPECT_FALSE(igc.flight.found.qgps_alt);
    std::vector<double> secs;
    for (int s = 0; s <= 300; ++s) secs.push_back(s);
    const LoadResult t = rg_test::open_flight(track("after.ftr", secs).string(), out, kept_, SettingsWind{});
    ASSERT_EQ(t.status, LoadStatus::checked) << t.reason;
    EXPECT_EQ(t.flight.kind, FlightKind::ftr);
    EXPECT_EQ(t.flight.nhdr, 0);
    for (int32_t k = 1; k <= maxhdr; ++k) EXPECT_EQ(t.flight.igc_hdr(k), "") << k;
    EXPECT_TRUE(t.flight.found.qgps_alt);  // a track's altitudes are the simulator's own
    EXPECT_EQ(t.flight.found.cn, "JD");  // the track's own identity and task date
    EXPECT_EQ(t.flight.found.fldate, "180620");
    EXPECT_EQ(igc.flight.found.cn, "RL");  // the IGC's flight is untouched by the later load
    EXPECT_EQ(igc.flight.found.fldate, "150626");
    EXPECT_GT(igc.flight.nhdr, 0);
}

// The landing-field files' readings go to the run's keep when it has one (a batch's), and a load
// that takes them gathers the table a fresh reading gives; a run without one keeps nothing.
TEST_F(Load, TheFieldFilesReadingsGoToTheRunsKeep) {
    rguard01.trnf_00 = trn().string();
    FlightDisplay out;
    const LoadResult fresh = rg_test::open_flight(files_.track.string(), out, kept_, SettingsWind{});
    ASSERT_EQ(fresh.status, LoadStatus::checked) << fresh.reason;
    ASSERT_GT(fresh.fields.nb_lnd(), 0);
    EXPECT_EQ(kept_.field_files, nullptr);
    kept_.field_files = std::make_shared<FieldFilesKept>();
    // The landscape's airport file and each CUP file of the settings, each read once.
    const std::size_t files = 1 + std::size_t(loca00.nbcup);
    for (int flight = 0; flight < 2; ++flight) {
        SCOPED_TRACE(flight);
        const LoadResult r = rg_test::open_flight(files_.track.string(), out, kept_, SettingsWind{});
        ASSERT_EQ(r.status, LoadStatus::checked) << r.reason;
        EXPECT_EQ(kept_.field_files->readings.size(), files);
        EXPECT_TRUE(r.fields == fresh.fields);
    }
}

// The frame of a .trn terrain as its header's bytes give it, read here (36-byte header: columns and
// rows at 0 and 4, cell sizes at 12 and 16, easting and northing of the south-east corner at 20 and 24,
// zone at 28, hemisphere letter at 32).
struct TrnHeaderFrame {
    double orig_e = 0, orig_n = 0, rlon0 = 0, n0 = 0, width = 0, height = 0;
};
TrnHeaderFrame trn_header_frame(const fs::path& trn) {
    const std::string bytes = rg_test::read_file(trn);
    EXPECT_GE(bytes.size(), 36u);
    TrnHeaderFrame f;
    if (bytes.size() < 36) return f;
    auto i32 = [&](std::size_t at) {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto f32 = [&](std::size_t at) {
        float v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    f.width = std::fabs(double(i32(0)) * double(f32(12)));
    f.height = std::fabs(double(i32(4)) * double(f32(16)));
    f.orig_e = f32(20);
    f.orig_n = f32(24);
    f.rlon0 = 6.0 * double(static_cast<signed char>(bytes[28])) - 183.0;
    f.n0 = bytes[32] == 'S' ? 10000000.0 : 0.0;
    return f;
}

// The frame records as they stand, member by member.
struct FrameRecords {
    utm000_t rec;
    bool initialized = false;
    bool operator==(const FrameRecords& o) const {
        const utm000_t& a = rec;
        const utm000_t& b = o.rec;
        return a.xmax == b.xmax && a.ymax == b.ymax && a.orig_e == b.orig_e && a.orig_n == b.orig_n && a.n0 == b.n0 &&
               a.rlon0 == b.rlon0 && a.raddeg == b.raddeg && a.degrad == b.degrad && a.ori == b.ori &&
               a.nzon == b.nzon && a.zlat == b.zlat && a.source == b.source && initialized == o.initialized;
    }
};
FrameRecords frame_records() { return FrameRecords{utm000, utm001.initialized}; }

// A load writes no frame record, whatever they hold before it (none, a frame far away, the terrain's
// own): the frame of the flight's terrain comes back as a value, the one its header gives, and the
// landscape and the fixes of a logger's flight are in it.
TEST_F(Load, TheTerrainsFrameComesBackAsAValueAndNoFrameRecordIsWritten) {
    rguard01.trnf_00 = trn().string();
    const TrnHeaderFrame expected = trn_header_frame(trn());
    ASSERT_GT(expected.width, 0.0);
    const std::optional<UtmFrame> own = terrain_frame(trn().string());
    ASSERT_TRUE(own.has_value());
    // A frame of the southern hemisphere, zone 33, its origin 400 km away.
    const UtmFrame far = utm_frame_trn(UtmSource{"/far/away.trn", 1, 2}, 50000.0f, 50000.0f, 900000.0f,
                                       6000000.0f, 0.0f, 33, 'S');
    enum class Before { none, far_frame, own_frame };
    struct Case {
        const char* what;
        fs::path flight;
        Before before;
    } cases[] = {
        {"track, no frame before", files_.track, Before::none},
        {"track, a frame far away before", files_.track, Before::far_frame},
        {"logger's flight, no frame before", files_.igc, Before::none},
        {"logger's flight, a frame far away before", files_.igc, Before::far_frame},
        {"logger's flight, its own frame before", files_.igc, Before::own_frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        utm_forget();
        if (c.before == Before::far_frame) utm_set(far);
        if (c.before == Before::own_frame) utm_set(*own);
        const FrameRecords before = frame_records();
        FlightDisplay out;
        const LoadResult r = open_file(c.flight.string(), out, kept_, in_use_.wind);
        ASSERT_EQ(r.status, LoadStatus::checked) << r.reason;
        EXPECT_TRUE(frame_records() == before);
        ASSERT_TRUE(r.frame.has_value());
        const Projection& p = r.frame->projection;
        EXPECT_TRUE(p.initialized);
        EXPECT_EQ(p.orig_e, expected.orig_e);
        EXPECT_EQ(p.orig_n, expected.orig_n);
        EXPECT_EQ(p.rlon0, expected.rlon0);
        EXPECT_EQ(p.n0, expected.n0);
        EXPECT_NEAR(r.frame->xmax, expected.width, 0.5);
        EXPECT_NEAR(r.frame->ymax, expected.height, 0.5);
        // Every fix lies on the terrain, in its frame.
        const auto& pp = r.flight.ppsec;
        int32_t off = 0;
        for (int32_t k = 1; k <= r.flight.ntot; ++k)
            off += !(pp(1, k) >= 0.0f && pp(1, k) <= float(expected.width) && pp(2, k) >= 0.0f &&
                     pp(2, k) <= float(expected.height));
        EXPECT_EQ(off, 0) << "of " << r.flight.ntot << " fixes";
        EXPECT_GT(r.flight.ntot, 100);
    }
}

}  // namespace
