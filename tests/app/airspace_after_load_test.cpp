// A batch's flight has its airspace zones chosen when its check begins, out of the loads' turn, from
// what its load took (the file's text, the flight's windows, plan and frame): whatever flights were
// loaded in between, it gets what a load that chooses them itself gives, and it tells the same things
// in the same order.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airspace/airspace.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "app/startup.hpp"
#include "check/check_reports.hpp"
#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/program_folder.hpp"
#include "support/test_support.hpp"
#include "terrain/read_dir.hpp"
#include "terrain/read_trn.hpp"

namespace fs = std::filesystem;

namespace {

// What one flight's load and check gave, as far as the airspace can move it.
struct Seen {
    LoadStatus status = LoadStatus::not_loaded;
    std::string reason, line;
    std::vector<std::string> warnings, lacking, shortfalls;
    int32_t zones = -1;
    std::vector<std::string> zone_names;
    std::vector<float> zone_boxes;  // each kept zone's box, as the check tests it
    std::vector<std::string> told;  // what the load and the check told, in order, stopwatches masked
};

// The texts told, in order, the readings of the stopwatches masked.
std::vector<std::string> told_texts(const MessageBuffer& b) {
    static const std::regex stopwatch(
        R"(^(\s*)(AIRSPACE : [0-9]+ |copy_to_local [0-9.]|CHECK_LOCAL|Computing time|FINISH|GEOGRA|Terrain loading|DEM->UTM|Map [0-9]).*)");
    std::vector<std::string> v;
    for (const ToldItem& i : b.items()) {
        std::string t = std::regex_replace(i.text, stopwatch, "$1$2<stopwatch>") + "|" + i.text2;
        v.push_back(std::to_string(int(i.kind)) + ":" + std::to_string(i.level) + ":" + t);
    }
    return v;
}

Seen seen_of(const LoadResult& r, std::vector<std::string> told) {
    Seen s;
    s.status = r.status;
    s.reason = r.reason;
    if (r.status == LoadStatus::checked) s.line = batch_report_line(r.outcome, r.flight, r.check.settings);
    s.warnings = r.warnings;
    s.lacking = r.lacking;
    for (const Shortfall& f : r.shortfalls) s.shortfalls.push_back(f.file + ": " + f.what);
    const Airspace& a = *r.airspace;
    s.zones = a.nb_zon;
    for (int32_t k = 0; k < a.nb_zon; ++k) {
        s.zone_names.push_back(a.as_nm(k));
        for (int32_t c = 1; c <= 6; ++c) s.zone_boxes.push_back(a.as_lim(c, k));
    }
    s.told = std::move(told);
    return s;
}

// An OpenAir point of a position given in degrees.
std::string openair_point(float lat, float lon) {
    auto dms = [](float v, int width) {
        const long sec = std::lround(std::fabs(double(v)) * 3600.0);
        char b[32];
        std::snprintf(b, sizeof b, "%0*ld:%02ld:%02ld", width, sec / 3600, (sec / 60) % 60, sec % 60);
        return std::string(b);
    };
    return "DP " + dms(lat, 2) + (lat >= 0 ? " N " : " S ") + dms(lon, 3) + (lon >= 0 ? " E" : " W") + "\n";
}

class AirspaceAfterLoad : public rg_test::ProgramFolder {
protected:
    void TearDown() override {
        ProgramFolder::TearDown();
        reset_shared_state();
    }
    // This process started as the program starts for a batch run of the demo's settings, the airspace
    // file `airspace` named in them.
    SettingsInUse start(const fs::path& airspace) {
        const fs::path ini = work() / "airspace_after_load.ini";
        std::string text = rg_test::read_file(files_.settings);
        const std::size_t at = text.find("AirspaceFile=");
        text.replace(at, text.find('\n', at) - at, "AirspaceFile=" + airspace.string());
        rg_test::write_file(ini, text);
        const std::vector<std::string> args{(prog() / "rangeguard").string(), "-B", "-I", ini.string()};
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        CommandLine cl;
        std::string ini_file;
        SettingsInUse in_use;
        ::testing::internal::CaptureStdout();
        const bool started = rangeguard_startup(int(argv.size()), argv.data(), cl, ini_file, in_use);
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(started) << said;
        get_trn_list();
        return in_use;
    }
};

// The demo's flights over their landscape (the logger's flight behind the ridge, and the simulator's
// track, whose airspace window is the smaller) and a flight off the terrain (never loaded as far as
// its airspace), each loaded up to its check and checked, once with the zones chosen in the load, once
// with every flight loaded first and the zones chosen as each is checked, the last loaded first. The
// airspace file holds the demo's zone (astride the ridge flight's way home, in both windows), a zone
// in the ridge flight's window only, a zone far away that no flight keeps; a record of the demo's zone
// cannot be read (a problem of the file for every flight that keeps the zone).
TEST_F(AirspaceAfterLoad, ZonesChosenAtTheCheckAreThoseOfTheFlightsOwnLoad) {
    RG_REQUIRE_DATA();
    // Every file of the test's folder (the demo's landscape, settings and flights) stamped an hour
    // ahead: a file modified in the two seconds before it is read is not kept for the next load, so the
    // terrain is read again by every load of both rounds below. (Left as written, the terrain was read
    // again in the first round and kept in the second once two seconds had gone by, which a slow
    // machine reached under ASan: the rounds then told different things.)
    const auto an_hour_ahead = fs::file_time_type::clock::now() + std::chrono::hours(1);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(work().parent_path()))
        if (e.is_regular_file()) fs::last_write_time(e.path(), an_hour_ahead);
    const fs::path airspace = work() / "zones.txt";
    std::string air = rg_test::read_file(files_.airspace);
    air.insert(air.find("AH FL95\n") + 8, "DP nowhere\n");  // the demo's zone with a record that cannot be read
    // The zone east of the track's window (landscape x up to 90 km), in the ridge flight's (x up to
    // 137 km): x 100..110 km, y 60..70 km in the landscape's frame.
    float xm = 0.0f, ym = 0.0f;
    ASSERT_EQ(utm_init(trn().string(), xm, ym), 1);
    air += "AC R\nAN EAST OF THE TRACK\nAL SFC\nAH FL50\n";
    for (const auto& c : {std::pair{100000.0f, 60000.0f}, {110000.0f, 60000.0f}, {110000.0f, 70000.0f},
                          {100000.0f, 70000.0f}, {100000.0f, 60000.0f}}) {
        float lat = 0.0f, lon = 0.0f;
        ASSERT_EQ(xytolatlon(projection_in_force(), c.first, c.second, lat, lon), 1);
        air += openair_point(lat, lon);
    }
    air += "AC R\nAN FAR AWAY\nAL SFC\nAH FL50\n" + openair_point(-10.0f, -120.0f) + openair_point(-10.2f, -120.0f) +
           openair_point(-10.2f, -120.2f);
    rg_test::write_file(airspace, air);
    const SettingsInUse in_use = start(airspace);

    // DEMO.IGC moved 14 degrees north: no terrain covers it.
    const fs::path off = work() / "off_terrain.igc";
    std::string igc = rg_test::read_file(rg_test::data_file("igc/DEMO.IGC"));
    for (std::size_t at = 0; at < igc.size(); at = igc.find('\n', at) + 1) {
        if (igc[at] == 'B' && at + 9 < igc.size() && igc.compare(at + 7, 2, "45") == 0) igc.replace(at + 7, 2, "59");
        if (igc.find('\n', at) == std::string::npos) break;
    }
    rg_test::write_file(off, igc);
    const std::string ridge = files_.igc.string(), track = files_.track.string();
    struct Flight {
        std::string file;
        LoadStatus status;
        std::vector<std::string> zones;  // the zones its check is given
        std::size_t shortfalls;
    };
    const std::vector<std::string> both{"DEMO TMA (D) : FL65 - FL95", "EAST OF THE TRACK (R) : SFC - FL50"};
    const std::vector<std::string> tma{"DEMO TMA (D) : FL65 - FL95"};
    const std::vector<Flight> flights{{ridge, LoadStatus::checked, both, 1},
                                      {track, LoadStatus::checked, tma, 1},
                                      {off.string(), LoadStatus::not_loaded, {}, 0},
                                      {ridge, LoadStatus::checked, both, 1},
                                      {track, LoadStatus::checked, tma, 1}};
    MapHooks hooks;  // no window
    ScopedMapHooks scope(&hooks);
    ::testing::internal::CaptureStdout();  // what the loads print

    // The zones chosen in each flight's load, the flight checked before the next loads.
    std::vector<Seen> in_load;
    {
        AirspaceTextKeep keep;
        LoadMemory kept;
        kept.read_airspace = [&keep](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) {
            return read_flight_airspace(keep, f.projection, disabled, w).airspace;
        };
        for (const Flight& f : flights) {
            MessageBuffer told;
            LoadResult r;
            {
                const TellInto into(told);
                FlightDisplay scratch;
                r = open_file(f.file, scratch, kept, in_use.wind, LoadUpTo::check_inputs, LoadQuestions::left_to_the_run);
                EXPECT_FALSE(r.pending.airspace) << f.file;
                if (r.status == LoadStatus::loaded) r = check_loaded(std::move(r), scratch);
            }
            in_load.push_back(seen_of(r, told_texts(told)));
        }
    }
    // Every flight loaded first, its zones chosen when it is checked, the last loaded checked first.
    std::vector<Seen> at_check(flights.size());
    {
        AirspaceTextKeep keep;
        LoadMemory kept;
        kept.read_airspace = [&keep](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) {
            return read_flight_airspace(keep, f.projection, disabled, w).airspace;
        };
        kept.take_airspace = [&keep](const UtmFrame& f, const rd_fpl_5_t& disabled, const WindowRecords& w) -> AirspaceChoice {
            auto taken = std::make_shared<const FlightAirspaceTaken>(take_flight_airspace(keep, f.projection, disabled, w));
            return [taken] { return read_flight_airspace(*taken).airspace; };
        };
        std::vector<LoadResult> loaded;
        std::vector<MessageBuffer> told(flights.size());
        for (std::size_t k = 0; k < flights.size(); ++k) {
            const TellInto into(told[k]);
            FlightDisplay scratch;
            loaded.push_back(open_file(flights[k].file, scratch, kept, in_use.wind, LoadUpTo::check_inputs,
                                       LoadQuestions::left_to_the_run));
            EXPECT_EQ(bool(loaded.back().pending.airspace), loaded.back().status == LoadStatus::loaded) << flights[k].file;
        }
        for (std::size_t k = flights.size(); k-- > 0;) {
            LoadResult r = std::move(loaded[k]);
            {
                const TellInto into(told[k]);
                FlightDisplay scratch;
                if (r.status == LoadStatus::loaded) r = check_loaded(std::move(r), scratch);
            }
            at_check[k] = seen_of(r, told_texts(told[k]));
        }
    }
    (void)::testing::internal::GetCapturedStdout();

    for (std::size_t k = 0; k < flights.size(); ++k) {
        SCOPED_TRACE(std::to_string(k + 1) + " " + flights[k].file);
        const Seen &a = in_load[k], &b = at_check[k];
        EXPECT_EQ(a.status, flights[k].status) << a.reason;
        EXPECT_EQ(a.zone_names, flights[k].zones);
        EXPECT_EQ(a.shortfalls.size(), flights[k].shortfalls);
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.reason, a.reason);
        EXPECT_EQ(b.line, a.line);
        EXPECT_EQ(b.warnings, a.warnings);
        EXPECT_EQ(b.lacking, a.lacking);
        EXPECT_EQ(b.shortfalls, a.shortfalls);
        EXPECT_EQ(b.zones, a.zones);
        EXPECT_EQ(b.zone_names, a.zone_names);
        EXPECT_EQ(b.zone_boxes, a.zone_boxes);
        const auto d = std::mismatch(a.told.begin(), a.told.end(), b.told.begin(), b.told.end());
        EXPECT_TRUE(d.first == a.told.end() && d.second == b.told.end())
            << "told " << (d.first - a.told.begin()) + 1 << ":\n  in the load:  "
            << (d.first == a.told.end() ? "<end>" : *d.first)
            << "\n  at the check: " << (d.second == b.told.end() ? "<end>" : *d.second);
        EXPECT_EQ(a.line.empty(), a.status != LoadStatus::checked);
    }
    // The ridge flight crosses the zone, the track does not: the lines differ.
    EXPECT_NE(in_load[0].line, in_load[1].line);
}

}  // namespace
