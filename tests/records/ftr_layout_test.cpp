// The track layouts field by field: every field of a generated header holds a value no other field
// holds, and each is read back where it belongs. A swapped pair of offsets in the reader (or in the
// L-record writer that reads the generation-2 header block) shows as two fields holding each other's
// values. The expected values are the generator's own inputs, never a snapshot through the reader.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/ftr_writer.hpp"
#include "fixtures/reader_env.hpp"
#include "records/read_ftr.hpp"
#include "records/write_igc_fpl.hpp"
#include "fixtures/reader_values.hpp"
#include "shared/shared_state.hpp"

using namespace rg_test;

namespace {

// Distinct values: each call gives the next one (integers, and reals with a quarter that stays exact).
struct Distinct {
    // The three methods below share this counter, so the value a field gets depends on every draw
    // made before it. Adding or moving a draw shifts all later values in the track; the tests bear
    // that because they compare with the track they built, not with written numbers.
    int32_t n = 100;
    int32_t i() { return n += 7; }
    // The quarter is lost as soon as the value passes through an integer, so 107.25 coming back as
    // 107 shows. A float holds quarters exactly up to about four million, far above what the
    // counter reaches here.
    float f() { return static_cast<float>(n += 7) + 0.25f; }
    // The result lies between 2 and 121, so it fits a signed byte and is never 0 or 1. With n at
    // 361 it is 361 % 120 + 2 = 3. Two calls in a row always differ, but values come round again
    // after 120 steps.
    int32_t small() { return (n += 1) % 120 + 2; }  // for one-byte fields
};

// Draws the fields in a fixed order, moving the counter on by 72 for each turnpoint. The index k
// goes into the name only, as in TP0x or TP10x. The closing x matters when a name is cut short:
// TP10 without it would turn into TP1, which looks like another turnpoint's name.
FtrTurnpoint distinct_turnpoint(Distinct& d, int k) {
    FtrTurnpoint tp;
    tp.name = "TP" + std::to_string(k) + "x";
    tp.x = d.f();
    tp.y = d.f();
    tp.z = d.f();
    // These two go through one-byte draws and so differ by just one, as 3 and 4 for the first
    // turnpoint. A wider draw would soon pass what a byte can hold.
    tp.airport = d.small();
    tp.sector_type = d.small();
    tp.sector_direction = d.i();
    tp.radius = d.i();
    tp.angle = d.i();
    tp.altitude = d.f();
    tp.width = d.f();
    tp.height = d.f();
    tp.azimuth = d.f();
    return tp;
}

// Every corner coordinate gets its own value, so a swap of the two coordinates, of two corners or
// of two zones shows as readily as a swap of base and top.
FtrPenaltyZone distinct_zone(Distinct& d) {
    FtrPenaltyZone z;
    for (auto& c : z.corners)
        for (float& v : c) v = d.f();
    z.base = d.f();
    z.top = d.f();
    z.factor = d.f();
    return z;
}

// The index n sets the name and the point count; all the other values come from the counter, reals
// and integers each by the draw that fits their type.
FtrWeatherZone distinct_weather(Distinct& d, int n) {
    FtrWeatherZone w;
    w.name = "WZ" + std::to_string(n);
    // Runs from 3 for the first zone to 10 for the eighth, so each zone has a count of its own.
    w.point_count = 3 + n;
    // All point slots are filled, not just the first point_count of them, because the generation-3
    // test compares all 16 slots of each zone.
    for (auto& p : w.points)
        for (float& v : p) v = d.f();
    w.move_speed = d.f();
    w.border_width = d.f();
    w.move_dir = d.f();
    w.wind_dir = d.f();
    w.wind_speed = d.f();
    w.wind_upper_speed = d.f();
    w.wind_dir_variation = d.i();
    w.wind_speed_variation = d.i();
    w.wind_turbulence = d.i();
    w.thermals_temp = d.f();
    w.thermals_temp_variation = d.i();
    w.thermals_dew = d.f();
    w.thermals_strength = d.i();
    w.thermals_strength_variation = d.i();
    w.thermals_inversion_height = d.f();
    w.thermals_overdevelopment = d.f();
    w.thermals_width = d.i();
    w.thermals_width_variation = d.i();
    w.thermals_activity = d.i();
    w.thermals_activity_variation = d.i();
    w.thermals_turbulence = d.i();
    w.thermals_flats_activity = d.i();
    w.thermals_streeting = d.i();
    w.thermals_bugs = d.i();
    w.waves_stability = d.i();
    w.waves_moisture = d.i();
    w.high_clouds_coverage = d.i();
    return w;
}

// A track whose every header field is distinct; flags follow `pattern` (and its complement in a
// second run), so that two swapped flags differ in one of the runs.
FtrTrack distinct_track(int32_t version, bool pattern) {
    // A fresh counter for each track makes the values repeatable: two calls with the same
    // arguments build the same track. The pattern never touches the counter, so both runs of a
    // test see the same numbers and differ in their flags only.
    Distinct d;
    FtrTrack t;
    t.version = version;
    // A whole number held as a real; the tests expect the integer 44123 from it.
    t.task_date = 44123.0;
    FtrGameOptions& o = t.options;
    o.start_time = d.f();
    o.stop_join = d.f();
    o.race_start_delay = d.f();
    o.start_time_window = d.f();
    o.aat_time = d.f();
    o.icons_visible_range = d.i();
    o.thermal_helpers_range = d.i();
    o.turnpoint_helpers_range = d.i();
    // The order of this list decides which flags are set, since the loop below goes by position. A
    // flag added in the middle changes the value of those after it.
    bool* flags[] = {&o.aat, &o.allow_bugwipers, &o.allow_pda, &o.allow_realtime_scoring, &o.allow_external_view,
                     &o.allow_padlock_view, &o.allow_smoke, &o.allow_plane_recovery, &o.allow_height_recovery,
                     &o.allow_midair_collision_recovery, &o.randomize_weather};
    int k = 0;
    // With pattern false, positions 0, 3, 6 and 9 are true (aat, allow_realtime_scoring,
    // allow_smoke, allow_midair_collision_recovery) and the rest false; with pattern true it is
    // the other way round. Each flag is therefore true in one run and false in the other, so a
    // reader that gives a constant fails one of them.
    for (bool* f : flags) *f = ((k++ % 3 == 0) != pattern);
    // Pointers to the fields let one loop give each its own draw, 149 for the first and 310 for
    // weather_preset, the last.
    for (int32_t* v : {&o.penalty_cloud_flying, &o.penalty_plane_recovery, &o.penalty_height_recovery,
                       &o.penalty_wrong_window_enterance, &o.penalty_window_collision, &o.penalty_airspace_enterance,
                       &o.penalty_penalty_zone_enterance, &o.penalty_thermal_helpers, &o.max_start_ground_speed,
                       &o.penalty_start_speed, &o.penalty_high_start, &o.penalty_low_finish, &o.rand_seed,
                       &o.start_type, &o.start_height, &o.break_prob, &o.max_wing_loading, &o.max_ping,
                       &o.max_towplanes, &o.max_teams, &o.team, &o.weather_preset})
        *v = d.i();
    o.rope_length = d.f();
    // A one-byte draw as for the turnpoints' airport and sector type; the counter stands at 318
    // here, which gives 80.
    o.acro_flight = d.small();
    t.first_name = "First";
    t.second_name = "Second";
    t.country = "Land";
    t.registration = "REG-01";
    t.comp_id = "CID";
    t.landscape = "Scene";
    t.glider_class = "Klasse";
    t.glider_name = "Gliderna";
    t.skin = "Skinny";
    t.water = d.i();
    t.fixed_mass = d.i();
    t.cg_bias = d.i();
    t.seat = 2;
    t.bugwipers = pattern;
    // The tests loop over 16 turnpoints and 8 penalty zones with these counts written out, so a
    // change here has to be made there too.
    for (int k2 = 0; k2 < 16; ++k2) t.turnpoints.push_back(distinct_turnpoint(d, k2));
    for (int m = 0; m < 8; ++m) t.penalty_zones.push_back(distinct_zone(d));
    // Numbers far apart and not in a run, so that flags set by list position instead of by
    // airspace number would not pass.
    t.disabled_airspaces = {5, 77, 1234};
    // Versions below 3000 get one weather zone, later ones eight. Everything drawn before this
    // point is the same for both generations; the pressure, drawn after it, is not.
    for (int n = 0; n < (version < 3000 ? 1 : 8); ++n) t.weather_zones.push_back(distinct_weather(d, n));
    t.pressure = d.f();
    // Two fixes give the header a count to announce, and read_header returns that count.
    t.fixes = {{13.0, 1, 2, 3, 0}, {13.0 + 1.0 / 3600.0, 4, 5, 6, 0}};
    return t;
}

// One L record's key and the value it must show.
struct LCase {
    // The template takes integers, reals and flags alike and converts them inside. With a plain
    // double parameter, the braced entries of the case table that hold an int32_t or a bool
    // variable would be narrowing and would not compile. It is not explicit because the table
    // builds its entries from bare braces.
    template <class T>
    LCase(std::string k, T w) : key(std::move(k)), want(static_cast<double>(w)) {}
    std::string key;
    double want;
};

// The parameter is the flag pattern handed to distinct_track. The tests look at the global
// records, so each calls read_header before it compares anything.
class FtrLayout : public ::testing::TestWithParam<bool> {
protected:
    ReaderEnv env;
    // Reads the header of t; the announced fix count.
    int32_t read_header(const FtrTrack& t) {
        // Writes the track to a file, reads its header back and passes the result on to the global
        // records. The opened track is local and gone on return; what the tests compare is what
        // track_to_records left in those records.
        write_ftr(env.path("d.ftr"), t);
        // No real count is negative, so a reader that leaves the count alone cannot pass for one
        // that found two fixes.
        int32_t npts = -1;
        OpenFtrTrack ftr;
        read_ftr_hdr(ftr, env.path("d.ftr").string(), npts);
        rg_test::track_to_records(ftr);
        return npts;
    }
};

TEST_P(FtrLayout, GenerationThreeHeaderEveryFieldInItsPlace) {
    const FtrTrack t = distinct_track(3040, GetParam());
    // An assertion that ends the test: with the wrong fix count the header was not read as meant,
    // and the comparisons after it would only add noise.
    ASSERT_EQ(read_header(t), 2);
    const FtrGameOptions& o = t.options;
    const rd_fpl_6_t& g = rd_fpl_6;
    EXPECT_FLOAT_EQ(g.starttime, o.start_time);
    EXPECT_FLOAT_EQ(g.racestartdelay, o.race_start_delay);
    EXPECT_FLOAT_EQ(g.starttimewindow, o.start_time_window);
    EXPECT_EQ(g.taskdate, 44123);
    EXPECT_FLOAT_EQ(g.aattime, o.aat_time);
    EXPECT_EQ(g.iconsvisiblerange, o.icons_visible_range);
    EXPECT_EQ(g.thermalhelpersrange, o.thermal_helpers_range);
    EXPECT_EQ(g.turnpointhelpersrange, o.turnpoint_helpers_range);
    EXPECT_EQ(g.qaat, o.aat);
    EXPECT_EQ(g.allowbugwipers, o.allow_bugwipers);
    EXPECT_EQ(g.allowpda, o.allow_pda);
    EXPECT_EQ(g.allowrealtimescoring, o.allow_realtime_scoring);
    EXPECT_EQ(g.allowexternalview, o.allow_external_view);
    EXPECT_EQ(g.allowpadlockview, o.allow_padlock_view);
    EXPECT_EQ(g.allowsmoke, o.allow_smoke);
    EXPECT_EQ(g.allowplanerecovery, o.allow_plane_recovery);
    EXPECT_EQ(g.allowheightrecovery, o.allow_height_recovery);
    EXPECT_EQ(g.allowmidaircollisionrecovery, o.allow_midair_collision_recovery);
    EXPECT_EQ(g.penaltycloudflying, o.penalty_cloud_flying);
    EXPECT_EQ(g.penaltyplanerecovery, o.penalty_plane_recovery);
    EXPECT_EQ(g.penaltyheightrecovery, o.penalty_height_recovery);
    EXPECT_EQ(g.penaltywrongwindowenterance, o.penalty_wrong_window_enterance);
    EXPECT_EQ(g.penaltywindowcollision, o.penalty_window_collision);
    EXPECT_EQ(g.penaltyairspaceenterance, o.penalty_airspace_enterance);
    EXPECT_EQ(g.penaltypenaltyzoneenterance, o.penalty_penalty_zone_enterance);
    EXPECT_EQ(g.penaltythermalhelpers, o.penalty_thermal_helpers);
    EXPECT_EQ(g.maxstartgroundspeed, o.max_start_ground_speed);
    EXPECT_EQ(g.penaltystartspeed, o.penalty_start_speed);
    EXPECT_EQ(g.penaltyhighstart, o.penalty_high_start);
    EXPECT_EQ(g.penaltylowfinish, o.penalty_low_finish);
    EXPECT_EQ(g.randseed, o.rand_seed);
    EXPECT_EQ(g.starttype, o.start_type);
    EXPECT_EQ(g.startheight, o.start_height);
    EXPECT_EQ(g.breakprob, o.break_prob);
    EXPECT_FLOAT_EQ(g.ropelength, o.rope_length);
    EXPECT_EQ(g.maxwingloading, o.max_wing_loading);
    EXPECT_EQ(g.maxteams, o.max_teams);
    EXPECT_EQ(g.team, o.team);
    EXPECT_EQ(g.acroflight, o.acro_flight);

    // The generator holds two names, and the record holds them as one, joined by a space.
    EXPECT_EQ(rd_ftr_c.pilot_name, "First Second");
    EXPECT_EQ(rd_ftr_c.gliderid, "REG-01");
    EXPECT_EQ(rd_ftr_c.compid, "CID");
    EXPECT_EQ(rd_fpl_2.landscape, "Scene");

    // Checked before the loop, and fatal, so that no slot is compared that the reader did not
    // fill. The penalty zones and weather zones below are guarded in the same way.
    ASSERT_EQ(rd_fpl_0.nb_wp, 16);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("turnpoint " + std::to_string(k));
        const FtrTurnpoint& tp = t.turnpoints[std::size_t(k)];
        EXPECT_EQ(rd_fpl_2.tpnam(k), tp.name);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpx(k), tp.x);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpy(k), tp.y);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpz(k), tp.z);
        EXPECT_EQ(rd_fpl_1.tpair(k), tp.airport);
        EXPECT_EQ(rd_fpl_1.tpsec(k), tp.sector_type);
        EXPECT_EQ(rd_fpl_1.tpsecdir(k), tp.sector_direction);
        EXPECT_EQ(rd_fpl_1.tprad(k), tp.radius);
        EXPECT_EQ(rd_fpl_1.tpang(k), tp.angle);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpalt(k), tp.altitude);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpwid(k), tp.width);
        EXPECT_FLOAT_EQ(rd_fpl_1.tphei(k), tp.height);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpazi(k), tp.azimuth);
    }

    ASSERT_EQ(rd_fpl_0.nb_pz, 8);
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE("penalty zone " + std::to_string(m));
        const FtrPenaltyZone& z = t.penalty_zones[std::size_t(m)];
        for (int c = 0; c < 4; ++c) {
            // The first index counts from 1 and picks the coordinate, while corner and zone count
            // from 0. Thus pzp(2, 0, 3) is the second coordinate of the first corner of the fourth
            // zone.
            EXPECT_FLOAT_EQ(rd_fpl_1.pzp(1, c, m), z.corners[c][0]);
            EXPECT_FLOAT_EQ(rd_fpl_1.pzp(2, c, m), z.corners[c][1]);
        }
        // The same counting from 1: 1 is the base, 2 the top and 3 the factor.
        EXPECT_FLOAT_EQ(rd_fpl_1.pza(1, m), z.base);
        EXPECT_FLOAT_EQ(rd_fpl_1.pza(2, m), z.top);
        EXPECT_FLOAT_EQ(rd_fpl_1.pza(3, m), z.factor);
    }
    // The flags are looked up by the airspace's own number, not by its place in the list of three.
    EXPECT_TRUE(rd_fpl_5.qas_disa(5) && rd_fpl_5.qas_disa(77) && rd_fpl_5.qas_disa(1234));
    // 1234 is both the last entry and the highest number of the list.
    EXPECT_EQ(rd_fpl_0.last_dis_as, 1234);

    ASSERT_EQ(rd_fpl_wz2.wzcount, 8);
    const rd_fpl_wz1_t& w1 = rd_fpl_wz1;
    const rd_fpl_wz2_t& w2 = rd_fpl_wz2;
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE("weather zone " + std::to_string(n));
        const FtrWeatherZone& w = t.weather_zones[std::size_t(n)];
        EXPECT_EQ(rd_fpl_2.wznam(n), w.name);
        EXPECT_EQ(w2.pointcount(n), w.point_count);
        // Goes through all 16 slots although the zones announce only 3 to 10 points: the slots
        // past the announced count have to come through as well.
        for (int p = 0; p < 16; ++p) {
            EXPECT_FLOAT_EQ(rd_fpl_1.wzp(1, p, n), w.points[p][0]);
            EXPECT_FLOAT_EQ(rd_fpl_1.wzp(2, p, n), w.points[p][1]);
        }
        EXPECT_FLOAT_EQ(w1.movespeed(n), w.move_speed);
        EXPECT_FLOAT_EQ(w1.borderwidth(n), w.border_width);
        EXPECT_FLOAT_EQ(w1.movedir(n), w.move_dir);
        EXPECT_FLOAT_EQ(w1.winddir(n), w.wind_dir);
        EXPECT_FLOAT_EQ(w1.windspeed(n), w.wind_speed);
        EXPECT_FLOAT_EQ(w1.windupperspeed(n), w.wind_upper_speed);
        EXPECT_EQ(w2.winddirvariation(n), w.wind_dir_variation);
        EXPECT_EQ(w2.windspeedvariation(n), w.wind_speed_variation);
        EXPECT_EQ(w2.windturbulence(n), w.wind_turbulence);
        // The record holds this temperature in kelvin, the generator's value plus 273.15. The dew
        // value below is compared as it is, without the offset.
        EXPECT_FLOAT_EQ(w1.thermalstemp(n), w.thermals_temp + 273.15f);
        EXPECT_EQ(w2.thermalstempvariation(n), w.thermals_temp_variation);
        EXPECT_FLOAT_EQ(w1.thermalsdew(n), w.thermals_dew);
        EXPECT_EQ(w2.thermalsstrength(n), w.thermals_strength);
        EXPECT_EQ(w2.thermalsstrengthvariation(n), w.thermals_strength_variation);
        EXPECT_FLOAT_EQ(w1.thermalsinversionheight(n), w.thermals_inversion_height);
        EXPECT_FLOAT_EQ(w2.thermalsoverdevelopment(n), w.thermals_overdevelopment);
        EXPECT_EQ(w2.thermalswidth(n), w.thermals_width);
        EXPECT_EQ(w2.thermalswidthvariation(n), w.thermals_width_variation);
        EXPECT_EQ(w2.thermalsactivity(n), w.thermals_activity);
        EXPECT_EQ(w2.thermalsactivityvariation(n), w.thermals_activity_variation);
        EXPECT_EQ(w2.thermalsturbulence(n), w.thermals_turbulence);
        EXPECT_EQ(w2.thermalsflatsactivity(n), w.thermals_flats_activity);
        EXPECT_EQ(w2.thermalsstreeting(n), w.thermals_streeting);
        EXPECT_EQ(w2.thermalsbugs(n), w.thermals_bugs);
        EXPECT_EQ(w2.wavesstability(n), w.waves_stability);
        EXPECT_EQ(w2.wavesmoisture(n), w.waves_moisture);
        EXPECT_EQ(w2.highcloudscoverage(n), w.high_clouds_coverage);
    }
    // This flag comes from the game options but is kept with the weather zone records, not with
    // the other option flags.
    EXPECT_EQ(w2.randomizeweatheroneachflight, o.randomize_weather);

    // The one class name of the track has to reach two records, this one and compclass.
    EXPECT_EQ(ggg001.glclass, "Klasse");
    EXPECT_EQ(rd_ftr_c.compclass, "Klasse");
    EXPECT_EQ(ggg001.glider, "Gliderna");
    EXPECT_EQ(ggg001.glskin, "Skinny");
    // The track has integers where these records hold reals; values of this size convert exactly.
    EXPECT_FLOAT_EQ(gggmas.wmass, static_cast<float>(t.water));
    EXPECT_FLOAT_EQ(gggmas.fmass, static_cast<float>(t.fixed_mass));
    EXPECT_FLOAT_EQ(ggg002.cgbias, static_cast<float>(t.cg_bias));
    EXPECT_EQ(ggg002.glseat, 2);
    EXPECT_EQ(ggg002.qbugwipers, t.bugwipers);
}

// Covers the fields that the older header brings into the records. The L-record test below covers
// more of the same header by way of the writer's output.
TEST_P(FtrLayout, GenerationTwoHeaderEveryFieldInItsPlace) {
    const FtrTrack t = distinct_track(2050, GetParam());
    ASSERT_EQ(read_header(t), 2);
    EXPECT_EQ(rd_ftr_c.pilot_name, "First Second");
    EXPECT_EQ(rd_ftr_c.gliderid, "REG-01");
    EXPECT_EQ(rd_ftr_c.compid, "CID");
    EXPECT_EQ(rd_ftr_c.compclass, "Klasse");
    EXPECT_EQ(ggg001.glider, "Gliderna");
    EXPECT_EQ(rd_fpl_2.landscape, "Scene");
    EXPECT_FLOAT_EQ(gggmas.wmass, static_cast<float>(t.water));
    EXPECT_FLOAT_EQ(gggmas.fmass, static_cast<float>(t.fixed_mass));
    // A track of this version has a single weather zone, so index 0 is the only one to compare.
    const FtrWeatherZone& w = t.weather_zones[0];
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(0), w.wind_dir);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(0), w.wind_speed);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windupperspeed(0), w.wind_upper_speed);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalstemp(0), w.thermals_temp + 273.15f);
    EXPECT_FLOAT_EQ(rd_fpl_4.pressure, t.pressure);
    // The turnpoint count is taken from rd_ftr_2 here, where the generation-3 test takes it from
    // rd_fpl_0.
    ASSERT_EQ(rd_ftr_2.nwp, 16);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("turnpoint " + std::to_string(k));
        const FtrTurnpoint& tp = t.turnpoints[std::size_t(k)];
        EXPECT_EQ(rd_fpl_2.tpnam(k), tp.name);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpx(k), tp.x);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpy(k), tp.y);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpz(k), tp.z);
        EXPECT_EQ(rd_fpl_1.tpair(k), tp.airport);
        EXPECT_EQ(rd_fpl_1.tpsec(k), tp.sector_type);
        EXPECT_EQ(rd_fpl_1.tprad(k), tp.radius);
        EXPECT_EQ(rd_fpl_1.tpang(k), tp.angle);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpalt(k), tp.altitude);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpwid(k), tp.width);
        EXPECT_FLOAT_EQ(rd_fpl_1.tphei(k), tp.height);
        EXPECT_FLOAT_EQ(rd_fpl_1.tpazi(k), tp.azimuth);
    }
}

// The L records written from a generation-2 header block read its fields by offset themselves.
TEST_P(FtrLayout, GenerationTwoLRecordsEveryFieldInItsPlace) {
    // Takes the same track as the test above, but compares the text the writer makes of it. Keys
    // are looked up by name, so the order of the lines does not matter.
    const FtrTrack t = distinct_track(2050, GetParam());
    ASSERT_EQ(read_header(t), 2);
    std::ostringstream out;
    // The writer works on what read_header left in the records, so the read has to come first. The
    // line end has to be a bare newline: getline below splits on it, and a carriage return would
    // stay at the end of each text value and spoil the comparisons of Class, Name and Landscape.
    write_igc_fpl(out, false, plan_in_records(), rg_test::track_in_records(), "\n");
    std::map<std::string, std::string> plan;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) {
        // The prefix is seven characters long, hence the 7 in the key's substr. LCONFPLWater=325
        // gives the key Water and the value 325; lines with another prefix or without an equals
        // sign are passed over. If a key came twice, the later value would stand.
        if (l.rfind("LCONFPL", 0) != 0) continue;
        const std::size_t eq = l.find('=');
        if (eq != std::string::npos) plan[l.substr(7, eq - 7)] = l.substr(eq + 1);
    }
    // A missing key is reported by name and the test goes on, so one run shows all that are
    // missing. The fatal assertions cannot be used here, as they need a function that returns
    // nothing.
    auto real = [&](const std::string& key) {
        const auto it = plan.find(key);
        if (it == plan.end()) {
            ADD_FAILURE() << "no " << key;
            // Far from every wanted value, so the comparison fails too.
            return -1.0e30;
        }
        return std::strtod(it->second.c_str(), nullptr);
    };
    // Reals as written with six decimals; whole numbers as written (rounded where the writer rounds).
    using Case = LCase;
    const FtrGameOptions& o = t.options;
    const FtrWeatherZone& w = t.weather_zones[0];
    // Each entry pairs the key as the writer spells it with the generator's value. ThermalsTemp is
    // wanted without the 273.15 that the record adds. RopeLength is wanted rounded, 317 for the
    // 317.25 drawn.
    std::vector<Case> cases = {
        {"WindDir", w.wind_dir},
        {"WindSpeed", w.wind_speed},
        {"WindUpperSpeed", w.wind_upper_speed},
        {"WindDirVariation", w.wind_dir_variation},
        {"WindSpeedVariation", w.wind_speed_variation},
        {"WindTurbulence", w.wind_turbulence},
        {"ThermalsTemp", w.thermals_temp},
        {"ThermalsTempVariation", w.thermals_temp_variation},
        {"ThermalsDew", w.thermals_dew},
        {"ThermalsStrength", w.thermals_strength},
        {"ThermalsStrengthVariation", w.thermals_strength_variation},
        {"ThermalsInversionheight", w.thermals_inversion_height},
        {"ThermalsWidth", w.thermals_width},
        {"ThermalsWidthVariation", w.thermals_width_variation},
        {"ThermalsActivity", w.thermals_activity},
        {"ThermalsTurbulence", w.thermals_turbulence},
        {"ThermalsFlatsActivity", w.thermals_flats_activity},
        {"ThermalsStreeting", w.thermals_streeting},
        {"WavesStability", w.waves_stability},
        {"WavesMoisture", w.waves_moisture},
        {"HighCloudsCoverage", w.high_clouds_coverage},
        {"Pressure", t.pressure},
        {"WeatherPreset", o.weather_preset},
        {"RandomizeWeatherOnEachFlight", o.randomize_weather ? 1 : 0},
        {"Water", t.water},
        {"FixedMass", t.fixed_mass},
        {"CGBias", t.cg_bias},
        {"StartTime", o.start_time},
        {"StartTimeWindow", o.start_time_window},
        {"RaceStartDelay", o.race_start_delay},
        {"TaskDate", 44123},
        {"IconsVisibleRange", o.icons_visible_range},
        {"ThermalHelpersRange", o.thermal_helpers_range},
        {"TurnpointHelpersRange", o.turnpoint_helpers_range},
        {"AllowPDA", o.allow_pda},
        {"AllowRealtimeScoring", o.allow_realtime_scoring},
        {"AllowExternalView", o.allow_external_view},
        {"AllowPadlockView", o.allow_padlock_view},
        {"AllowSmoke", o.allow_smoke},
        {"AllowPlaneRecovery", o.allow_plane_recovery},
        {"AllowHeightRecovery", o.allow_height_recovery},
        {"AllowMidairCollisionRecovery", o.allow_midair_collision_recovery},
        {"PenaltyCloudFlying", o.penalty_cloud_flying},
        {"PenaltyPlaneRecovery", o.penalty_plane_recovery},
        {"PenaltyHeightRecovery", o.penalty_height_recovery},
        {"PenaltyWrongWindowEnterance", o.penalty_wrong_window_enterance},
        {"PenaltyWindowCollision", o.penalty_window_collision},
        {"PenaltyPenaltyZoneEnterance", o.penalty_penalty_zone_enterance},
        {"PenaltyThermalHelpers", o.penalty_thermal_helpers},
        {"RandSeed", o.rand_seed},
        {"StartType", o.start_type},
        {"StartHeight", o.start_height},
        {"BreakProb", o.break_prob},
        {"RopeLength", std::round(o.rope_length)},
        {"AcroFlight", o.acro_flight},
        {"Count", 16},
        {"PZCount", 8},
    };
    for (int k = 0; k < 16; ++k) {
        const FtrTurnpoint& tp = t.turnpoints[std::size_t(k)];
        const std::string n = std::to_string(k);
        // The first two coordinates keep their quarter, while the third and the sizes below are
        // wanted as whole numbers: 360.25 for the first turnpoint's z becomes 360.
        cases.push_back({"TPPosX" + n, tp.x});
        cases.push_back({"TPPosY" + n, tp.y});
        cases.push_back({"TPPosZ" + n, std::round(tp.z)});
        cases.push_back({"TPAirport" + n, tp.airport});
        cases.push_back({"TPSectorType" + n, tp.sector_type});
        cases.push_back({"TPRadius" + n, tp.radius});
        cases.push_back({"TPAngle" + n, tp.angle});
        cases.push_back({"TPAltitude" + n, std::round(tp.altitude)});
        cases.push_back({"TPWidth" + n, std::round(tp.width)});
        cases.push_back({"TPHeight" + n, std::round(tp.height)});
        cases.push_back({"TPAzimuth" + n, std::round(tp.azimuth)});
    }
    for (int m = 0; m < 8; ++m) {
        const FtrPenaltyZone& z = t.penalty_zones[std::size_t(m)];
        const std::string zs = std::to_string(m);
        for (int c = 0; c < 4; ++c) {
            // The corner stands before the axis letter and the zone at the end, so PZPos2X5 is the
            // first coordinate of corner 2 in zone 5.
            cases.push_back({"PZPos" + std::to_string(c) + "X" + zs, z.corners[c][0]});
            cases.push_back({"PZPos" + std::to_string(c) + "Y" + zs, z.corners[c][1]});
        }
        cases.push_back({"PZBase" + zs, std::round(z.base)});
        cases.push_back({"PZTop" + zs, std::round(z.top)});
        cases.push_back({"PZPenaltyTimeFactor" + zs, std::round(z.factor)});
    }
    // Different drawn values lie at least a quarter apart, so this tolerance takes up the writer's
    // decimals without hiding a swap. The lookup in the message can add an empty entry for a
    // missing key, but it runs only after the comparison has failed.
    for (const Case& c : cases) EXPECT_NEAR(real(c.key), c.want, 1e-3) << c.key << "=" << plan[c.key];
    // Text values are compared directly; a missing key gives an empty string here and fails the
    // comparison.
    EXPECT_EQ(plan["Class"], "Klasse");
    EXPECT_EQ(plan["Name"], "Gliderna");
    EXPECT_EQ(plan["Landscape"], "Scene");
}

// Runs each of the three tests twice, with the pattern false and then true.
INSTANTIATE_TEST_SUITE_P(FlagPatterns, FtrLayout, ::testing::Bool());

}  // namespace
