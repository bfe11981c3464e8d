/*
 * Drives the FTR track reader with tracks built in memory, written to a test directory, read back
 * and compared with the values put in. Most tests go through load(), which reads header, fixes and
 * trailer in that order and copies the track to the shared records after each stage; the checks
 * then look at those records. Around the plain round trips stand tests for refused files, counts
 * cut to their tables, leftovers of an earlier flight and randomly damaged bytes. The resampling
 * tests call ftr2igc on hand-made fixes instead. The last test mixes tracks and IGC files to see
 * that each flight keeps its own identity.
 */
#include "records/read_ftr.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"

#include "fixtures/ftr_writer.hpp"
#include "fixtures/reader_env.hpp"
#include "records/write_igc_fpl.hpp"
#include "fixtures/reader_values.hpp"
#include "shared/shared_state.hpp"

using namespace rg_test;

namespace {

// The base track of nearly all tests, which change a copy before writing it. Fields mostly hold
// different numbers, so that a value read from the wrong place shows up. Changing one here means
// changing the expectations in both generations' round-trip tests.
FtrTrack sample_track(int32_t version) {
    FtrTrack t;
    t.version = version;
    // Only the whole day is expected back, 44000, written as "180620" in day, month, year order.
    // The fraction .75 is there to show that the time of day does not leak into the date.
    t.task_date = 44000.75;  // 2020-06-18, evening
    t.first_name = "Jean";
    t.second_name = "Dupont";
    t.registration = "F-CABC";
    t.comp_id = "JD";
    t.landscape = "AA3";
    t.glider_class = "Standard";
    t.glider_name = "ASW28";
    t.skin = "Red";
    t.water = 120;
    t.fixed_mass = 7;
    t.cg_bias = 2;
    t.seat = 2;
    t.bugwipers = true;
    // The positions are chosen for easy distances: Take-off (2000, 0) to Start (5000, 4000) is a
    // 3-4-5 triangle of 5000, and Start to Finish (5000, 10000) is 6000 straight along y. The
    // distance checks rest on these numbers and on the Finish radius of 500.
    t.turnpoints = {
        {"Take-off", 2000, 0, 450, 1, 0, 0, 3000, 90, 1500, 0, 5000, 0},
        {"Start", 5000, 4000, 600, 0, 1, 2, 3000, 180, 1500, 0, 2500, 45},
        {"Finish", 5000, 10000, 300, 1, 0, 0, 500, 360, 1500, 0, 5000, 0},
    };
    FtrPenaltyZone pz;
    pz.corners[0][0] = 100;
    pz.corners[0][1] = 200;
    pz.corners[3][0] = 400;
    pz.corners[3][1] = 500;
    pz.base = 300;
    pz.top = 2000;
    pz.factor = 3;
    t.penalty_zones = {pz};
    // 8192 is the highest index the reader accepts, so the list also tries the upper edge of the
    // range.
    t.disabled_airspaces = {3, 17, 8192};
    FtrWeatherZone w0;
    w0.name = "Base";
    w0.wind_dir = 270;
    w0.wind_speed = 5;
    w0.wind_upper_speed = 8;
    w0.thermals_temp = 20;
    FtrWeatherZone w1 = w0;
    w1.name = "Weather zone 1";
    w1.point_count = 4;
    w1.points[3][0] = 11;
    w1.points[3][1] = 12;
    w1.wind_dir = 90;
    w1.thermals_inversion_height = 2812;
    t.weather_zones = {w0, w1};
    t.pressure = 101000;
    t.options.team = 4;
    t.options.max_teams = 6;
    t.options.acro_flight = -2;
    t.options.aat = true;
    t.options.aat_time = 2.5f;
    t.options.max_start_ground_speed = 170;
    t.options.randomize_weather = true;
    // Times are in hours, so a step of 1/3600 puts the fixes one second apart from 12:00:00. Only
    // the third fix (i == 2) has a fifth value other than zero, which shows whether that column
    // stays with its fix.
    for (int i = 0; i < 5; ++i) t.fixes.push_back({12.0 + i / 3600.0, 1000.0f + i, 2000.0f + i, 500.0f + i, i == 2 ? 999.0f : 0.0f});
    // The first argument is the race id, the sixth the player status, the seventh the distance
    // flown in metres and the eighth the average speed in metres per hour. Status 3 lies inside
    // the accepted range 1 to 10, so the plain sample gives no warning.
    t.trailer = ftr_trailer(77, 12.5f, 1.25f, 12.75f, 1.0f, 3, 123456.0f, 98000.0f, 1.5f, 2);
    return t;
}

// What one pass of load() leaves for the checks. npts is the fix count accepted from the header
// and nrec the number of fixes really read. pp5 counts from 1: row 1 is the time in seconds of the
// day, rows 2 to 4 are the position and row 5 the fix's last value, with one column per fix.
struct Loaded {
    OpenFtrTrack ftr;  // the track as its reading left it
    int32_t npts = 0;
    int32_t nrec = 0;
    FArray<float, 2> pp5;
};

// The loader's order: header, allocation, fixes by version, trailer.
Loaded load(const std::filesystem::path& p) {
    Loaded l;
    read_ftr_hdr(l.ftr, p.string(), l.npts);
    // The tests look at the shared records, not at l.ftr, so each stage is followed by this copy.
    // The one here must also come before the fixes, because the choice of fix layout below reads
    // the version from the records.
    rg_test::track_to_records(l.ftr);
    // A refused header leaves a count of 0. There is then nothing to allocate, and neither fixes
    // nor trailer are asked for.
    if (l.npts <= 0) return l;
    // EXPECT is used because GoogleTest's ASSERT macros return without a value and so cannot stand
    // in a function that returns a Loaded.
    EXPECT_TRUE(l.pp5.allocate({1, 5}, {1, l.npts}));
    // Versions above 3039 store 64-byte fixes, the others 40-byte ones; the additional last
    // argument selects the longer layout.
    if (rd_fpl_0.nvcnd() > 3039) rg_test::read_ftr_fixes_into(l.ftr, l.pp5, l.nrec, l.npts, true, true);
    else rg_test::read_ftr_fixes_into(l.ftr, l.pp5, l.nrec, l.npts, true);
    rg_test::track_to_records(l.ftr);
    // Has to follow the fixes: the trailer is found where they end, and asking for it earlier
    // gives none. This call also closes the track.
    read_ftr_trl(l.ftr);
    rg_test::track_to_records(l.ftr);
    return l;
}

// GoogleTest makes a new fixture for each test, and with it a new env. Inside one test, notices
// and counters add up from load to load, so tests that read several files note the earlier value
// and check the difference.
class ReadFtr : public ::testing::Test {
protected:
    ReaderEnv env;
};

// Checks the writer rather than the reader, since the other tests rely on its layout. Without a
// trailer, a 3040 track of five fixes and one event holds 5 * 64 = 320 bytes of fixes, 4 for the
// event count and 12 for the event after its header.
TEST_F(ReadFtr, GeneratedTracksHaveTheStatedSizes) {
    FtrTrack t2 = sample_track(2050);
    t2.trailer.clear();
    EXPECT_EQ(ftr_bytes(t2).size(), kFtrHeader2 + 5 * 40);
    FtrTrack t3 = sample_track(3039);
    t3.trailer.clear();
    EXPECT_EQ(ftr_bytes(t3).size(), kFtrHeader3 + 5 * 40);
    FtrTrack t4 = sample_track(3040);
    t4.trailer.clear();
    t4.events = {{1, 2, 3}};
    EXPECT_EQ(ftr_bytes(t4).size(), kFtrHeader3 + 5 * 64 + 4 + 12);
}

TEST_F(ReadFtr, GenerationTwoTrackRoundValues) {
    write_ftr(env.path("g2.ftr"), sample_track(2050));
    Loaded l = load(env.path("g2.ftr"));
    ASSERT_EQ(l.npts, 5);
    EXPECT_EQ(l.nrec, 5);
    EXPECT_EQ(inst00.condor_version, 2);
    EXPECT_EQ(rd_fpl_0.nvcnd(), 2050);
    EXPECT_EQ(rd_ftr_2.nndate, 44000);
    EXPECT_EQ(rd_ftr_c.c_date, "180620");
    EXPECT_EQ(rd_ftr_c.pilot_name, "Jean Dupont");
    EXPECT_EQ(rd_ftr_c.gliderid, "F-CABC");
    EXPECT_EQ(rd_ftr_c.compid, "JD");
    EXPECT_EQ(rd_ftr_c.compclass, "Standard");
    EXPECT_EQ(ggg001.glider, "ASW28");
    EXPECT_EQ(ggg001.glclass, "");  // the generation-2 header names the class only as compclass
    EXPECT_EQ(rd_fpl_2.landscape, "AA3");
    EXPECT_FLOAT_EQ(gggmas.wmass, 120.0f);
    EXPECT_FLOAT_EQ(gggmas.fmass, 7.0f);
    // The sample's second zone has wind from 90, yet slot 1 must show 270: a generation-2 track
    // gives one set of weather, which is spread over all the slots, 16 being the last, while the
    // zone count stays 1. Temperatures go from Celsius to kelvin, 20 + 273.15 = 293.15.
    for (int z : {0, 1, 16}) {
        EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(z), 270.0f);
        EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(z), 5.0f);
        EXPECT_FLOAT_EQ(rd_fpl_wz1.windupperspeed(z), 8.0f);
        EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalstemp(z), 293.15f);
    }
    EXPECT_FLOAT_EQ(rd_fpl_4.pressure, 101000.0f);
    EXPECT_EQ(rd_fpl_wz2.wzcount, 1);
    EXPECT_EQ(rd_fpl_2.wznam(0), "Base");
    // Task.
    EXPECT_EQ(rd_ftr_2.nwp, 3);
    EXPECT_EQ(rd_fpl_0.nb_wp, 3);
    EXPECT_EQ(rd_fpl_2.tpnam(1), "Start");
    EXPECT_FLOAT_EQ(rd_fpl_1.tpx(1), 5000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpy(1), 4000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpz(1), 600.0f);
    EXPECT_EQ(rd_fpl_1.tpsec(1), 1);
    EXPECT_EQ(rd_fpl_1.tpang(1), 180);
    EXPECT_FLOAT_EQ(rd_fpl_1.tphei(1), 2500.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpazi(1), 45.0f);
    EXPECT_EQ(rd_fpl_1.tpair(2), 1);
    EXPECT_EQ(rd_fpl_1.tpsecdir(1), 0);  // no sector direction in generation 2
    EXPECT_EQ(rd_fpl_2.tpnam(3), "");     // slots beyond the count are not taken
    // Slot 3 lies past the three points of the task. Its 3000 is not the Finish radius of 500, so
    // nothing of the last point was repeated into it.
    EXPECT_EQ(rd_fpl_1.tprad(3), 3000);
    // Task distances: the circular finish is shortened by its radius; take-off to start is no leg.
    EXPECT_FLOAT_EQ(rd_fpl_1.tpdist(1), 5000.0f);
    // Start to Finish is 6000, less the Finish radius of 500. The total is this leg alone: the
    // 5000 from Take-off to Start is stored for its point but not added.
    EXPECT_FLOAT_EQ(rd_fpl_1.tpdist(2), 5500.0f);
    EXPECT_FLOAT_EQ(rd_fpl_4.dist_tot, 5500.0f);
    // Header block kept for the IGC writer.
    ASSERT_EQ(rd_ftr_h.hdr.size(), kFtrHeader2);
    EXPECT_EQ(rd_ftr_h.hdr.substr(0, 3), "FTR");
    // Fixes.
    EXPECT_FLOAT_EQ(l.pp5(1, 1), 43200.0f);
    // The fifth fix is at 12 h + 4/3600 h, or 43204 s. The tolerance is needed because near 12 a
    // float can only step by about 0.0000010 h, some 0.003 s.
    EXPECT_NEAR(l.pp5(1, 5), 43204.0f, 0.01f);
    EXPECT_FLOAT_EQ(l.pp5(2, 5), 1004.0f);
    EXPECT_FLOAT_EQ(l.pp5(3, 5), 2004.0f);
    EXPECT_FLOAT_EQ(l.pp5(4, 5), 504.0f);
    EXPECT_FLOAT_EQ(l.pp5(5, 3), 999.0f);
    EXPECT_NEAR(rd_ftr_2.dtmin, 1.0f, 0.01f);
    EXPECT_NEAR(rd_ftr_2.dtmax, 1.0f, 0.01f);
    // Trailer.
    EXPECT_EQ(rd_ftr_h.trl.size(), 40u);
    EXPECT_FLOAT_EQ(rd_ftr_2.d_fl, 123456.0f);
    EXPECT_FLOAT_EQ(rd_ftr_2.av_s, 98000.0f);
    // Reading the trailer ends the use of the file, so a complete load must not leave the track
    // open.
    EXPECT_FALSE(ftr_track_open(l.ftr));
    EXPECT_TRUE(env.notices().empty());
}

// Generation 3 with both fix layouts: 3039 has 40-byte fixes and no events, 3040 64-byte fixes and events.
class ReadFtrGen3 : public ReadFtr, public ::testing::WithParamInterface<int32_t> {};

// Runs once per version, with the same expectations for both layouts except for the time tolerance
// of the last fix. The events are set for both, although only 3040 writes them.
TEST_P(ReadFtrGen3, RoundValues) {
    const int32_t version = GetParam();
    FtrTrack t = sample_track(version);
    t.events = {{5, 1.5f, 2.5f}, {6, 0, 0}};
    // A sixth fix at 12:30:00 plus a fraction of a second, to measure how much of the time's
    // precision gets through each layout.
    t.fixes.push_back({12.5 + 0.123456789 / 3600.0, 1, 2, 3, 0});
    write_ftr(env.path("g3.ftr"), t);
    Loaded l = load(env.path("g3.ftr"));
    ASSERT_EQ(l.npts, 6);
    EXPECT_EQ(l.nrec, 6);
    EXPECT_EQ(inst00.condor_version, 3);
    EXPECT_EQ(rd_fpl_0.nvcnd(), version);
    EXPECT_EQ(rd_fpl_6.taskdate, 44000);
    EXPECT_EQ(rd_ftr_c.c_date, "180620");
    // The two generations keep the task day in different records: here it is taskdate, and nndate
    // must be 0. For a generation-2 track it is the other way round.
    EXPECT_EQ(rd_ftr_2.nndate, 0);
    // sample_track sets only some of the options. Values such as this start time, the start height
    // of 790 and the random seed are what the fixture writes when left alone, so a new default
    // there has to be repeated here.
    EXPECT_FLOAT_EQ(rd_fpl_6.starttime, 13.0f);
    EXPECT_FLOAT_EQ(rd_fpl_6.racestartdelay, 0.05f);
    EXPECT_FLOAT_EQ(rd_fpl_6.starttimewindow, 0.5f);
    EXPECT_FLOAT_EQ(rd_fpl_6.t_aat(), 2.5f);
    EXPECT_TRUE(rd_fpl_6.qaat);
    EXPECT_TRUE(rd_fpl_6.qpda());
    EXPECT_TRUE(rd_fpl_6.qmidair());
    EXPECT_FALSE(rd_fpl_6.allowsmoke);
    EXPECT_EQ(rd_fpl_6.penaltyplanerecovery, 20);
    EXPECT_EQ(rd_fpl_6.start_max_speed(), 170);
    EXPECT_EQ(rd_fpl_6.randseed, 1727343294);
    EXPECT_EQ(rd_fpl_6.startheight, 790);
    EXPECT_FLOAT_EQ(rd_fpl_6.ropelength, 40.0f);
    EXPECT_EQ(rd_fpl_6.maxteams, 6);
    EXPECT_EQ(rd_fpl_6.team, 4);
    EXPECT_EQ(rd_fpl_6.acroflight, -2);
    EXPECT_EQ(rd_ftr_c.pilot_name, "Jean Dupont");
    EXPECT_EQ(rd_ftr_c.gliderid, "F-CABC");
    EXPECT_EQ(rd_ftr_c.compid, "JD");
    EXPECT_EQ(rd_fpl_2.landscape, "AA3");
    // Task: all 16 slots are taken.
    EXPECT_EQ(rd_fpl_0.nb_wp, 3);
    EXPECT_EQ(rd_ftr_2.nwp, 3);
    // Points count from 0, so the 16 slots of the header are 0 to 15. Slot 16, checked below, has
    // no counterpart in the header and stays empty.
    EXPECT_EQ(rd_fpl_2.tpnam(0), "Take-off");
    EXPECT_EQ(rd_fpl_1.tpsecdir(1), 2);
    EXPECT_EQ(rd_fpl_1.tpsec(1), 1);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpazi(1), 45.0f);
    EXPECT_EQ(rd_fpl_1.tprad(2), 500);
    EXPECT_EQ(rd_fpl_1.tpang(2), 360);
    EXPECT_EQ(rd_fpl_1.tpair(2), 1);
    EXPECT_EQ(rd_fpl_2.tpnam(15), "Finish");  // unused slots repeat the last point
    EXPECT_EQ(rd_fpl_2.tpnam(16), "");
    // Penalty zones, disabled airspace.
    EXPECT_EQ(rd_fpl_0.nb_pz, 1);
    EXPECT_FLOAT_EQ(rd_fpl_1.pzp(1, 0, 0), 100.0f);
    // The indices are axis (1 or 2), corner and zone, so this is the second coordinate of the last
    // corner. In pza the first index picks base, top or factor.
    EXPECT_FLOAT_EQ(rd_fpl_1.pzp(2, 3, 0), 500.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(1, 0), 300.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(2, 0), 2000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(3, 0), 3.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(2, 1), 10000.0f);  // records beyond the count are read too
    EXPECT_TRUE(rd_fpl_5.qas_disa(3));
    EXPECT_TRUE(rd_fpl_5.qas_disa(17));
    EXPECT_TRUE(rd_fpl_5.qas_disa(8192));
    EXPECT_FALSE(rd_fpl_5.qas_disa(0));
    // Holds the highest disabled index that was accepted, not how many there are; with none
    // disabled it is -1.
    EXPECT_EQ(rd_fpl_0.last_dis_as, 8192);
    // Weather zones.
    EXPECT_EQ(rd_fpl_wz2.wzcount, 2);
    EXPECT_EQ(rd_fpl_2.wznam(1), "Weather zone 1");
    EXPECT_EQ(rd_fpl_wz2.pointcount(1), 4);
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(1, 3, 1), 11.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(2, 3, 1), 12.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(0), 270.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(0), 5.0f);
    // Unlike generation 2, each zone keeps its own weather: zone 0 still has 270 while zone 1 has
    // 90.
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(1), 90.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalstemp(1), 293.15f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalsinversionheight(1), 2812.0f);
    EXPECT_EQ(rd_fpl_wz2.wavesmoisture(1), 8);
    EXPECT_EQ(rd_fpl_wz2.highcloudscoverage(0), 2);
    EXPECT_TRUE(rd_fpl_wz2.randomizeweatheroneachflight);
    EXPECT_FLOAT_EQ(rd_fpl_4.pressure, 101325.0f);  // a generation-3 header has none
    // Glider.
    EXPECT_EQ(ggg001.glnam(), "ASW28");
    EXPECT_EQ(ggg001.glclass, "Standard");
    EXPECT_EQ(rd_ftr_c.compclass, "Standard");
    EXPECT_EQ(ggg001.glskin, "Red");
    EXPECT_FLOAT_EQ(gggmas.wmass, 120.0f);
    EXPECT_FLOAT_EQ(gggmas.fmass, 7.0f);
    EXPECT_FLOAT_EQ(ggg002.cgbias, 2.0f);
    EXPECT_EQ(ggg002.glseat, 2);
    EXPECT_TRUE(ggg002.qbugwipers);
    // Fixes: time in seconds of the day; the 64-byte fix carries its time as a double.
    EXPECT_FLOAT_EQ(l.pp5(1, 1), 43200.0f);
    EXPECT_FLOAT_EQ(l.pp5(5, 3), 999.0f);
    // Seconds held in a float step by 1/256, about 0.0039, at this size, so 0.004 allows a single
    // step. The 40-byte fix loses more, as its time in hours was already rounded, and gets 0.02.
    EXPECT_NEAR(l.pp5(1, 6), 45000.123f, version > 3039 ? 0.004f : 0.02f);
    // Trailer right after the fixes (and the events).
    EXPECT_EQ(rd_ftr_h.trl.size(), 40u);
    EXPECT_FLOAT_EQ(rd_ftr_2.d_fl, 123456.0f);
    EXPECT_TRUE(env.notices().empty());
}

// These two versions stand on either side of the reader's switch in fix layout, so an error of one
// in that comparison fails here.
INSTANTIATE_TEST_SUITE_P(Versions, ReadFtrGen3, ::testing::Values(3039, 3040));

// A 3040 track has its 4-byte event count even when the count is zero. A reader that took the
// trailer straight after the fixes would find 44 bytes instead of 40, with every value shifted by
// one word.
TEST_F(ReadFtr, EventCountZeroPutsTheTrailerAfterTheCount) {
    FtrTrack t = sample_track(3040);
    t.events.clear();
    write_ftr(env.path("e.ftr"), t);
    load(env.path("e.ftr"));
    EXPECT_EQ(rd_ftr_h.trl.size(), 40u);
    EXPECT_FLOAT_EQ(rd_ftr_2.av_s, 98000.0f);
}

TEST_F(ReadFtr, TrailerIsTakenInWholeWordsAndCutAt8192Bytes) {
    struct Case {
        std::size_t extra;
        std::size_t kept;
    };
    // The trailer proper is 40 bytes. Two more make 42, of which 40 are whole 4-byte words; 9000
    // more make 9040, cut to 8192. The distance lies within the first 40 bytes and so reads the
    // same in all three cases.
    for (Case c : {Case{2, 40}, Case{0, 40}, Case{9000, 8192}}) {
        FtrTrack t = sample_track(2050);
        t.trailer = ftr_trailer(1, 0, 0, 0, 0, 5, 10, 20, 0, 0, c.extra);
        write_ftr(env.path("t.ftr"), t);
        load(env.path("t.ftr"));
        EXPECT_EQ(rd_ftr_h.trl.size(), c.kept) << c.extra;
        EXPECT_FLOAT_EQ(rd_ftr_2.d_fl, 10.0f);
    }
}

TEST_F(ReadFtr, NegativeNameLengthGivesAnEmptyFirstName) {
    FtrTrack t = sample_track(3040);
    t.first_name_length = -3;
    write_ftr(env.path("n.ftr"), t);
    load(env.path("n.ftr"));
    // The blank that joins the two names stays even when the first is empty.
    EXPECT_EQ(rd_ftr_c.pilot_name, " Dupont");
    FtrTrack t0 = sample_track(3040);
    t0.first_name_length = 0;
    t0.second_name_length = 100;  // longer than its field: cut at the field
    write_ftr(env.path("n0.ftr"), t0);
    load(env.path("n0.ftr"));
    // The x characters fill the rest of the name's field. A stated length of 100 takes them in but
    // must stop at the end of the field, or the fields behind it would end up in the pilot's name.
    EXPECT_EQ(rd_ftr_c.pilot_name, " Dupontxxxxxxxxxx");
}

TEST_F(ReadFtr, RefusedFilesGiveNoFixAndALogLine) {
    struct Case {
        const char* label;
        std::function<void(const std::filesystem::path&)> make;
        const char* log_text;
        int32_t generation;  // condor_version afterwards (-1: not looked at)
        const char* why;     // the reason given back, after the file's name
    };
    // The cases follow the order in which a header is examined: opening, magic, version, length.
    // The generation is the version's thousands, 1500 giving 1 and 4000 giving 4. It is recorded
    // before the refusal for a wrong version or a short header, so those cases can check it, while
    // the earlier refusals use -1 to leave it out.
    std::vector<Case> cases = {
        {"missing", [](const auto&) {}, ": Error opening", -1, ": Error opening (No such file or directory)"},
        {"magic", [](const auto& p) { FtrTrack t = sample_track(2050); t.magic = "FTX"; write_ftr(p, t); },
         ": Not a Condor FTR file", -1, ": Not a Condor FTR file"},
        {"tiny", [](const auto& p) { write_file(p, "FT"); }, ": Not a Condor FTR file", -1, ": Not a Condor FTR file"},
        {"gen1", [](const auto& p) { FtrTrack t = sample_track(1500); write_ftr(p, t); },
         ": Unrecognised Condor version #", 1, ": Unrecognised Condor version #1500: only tracks of Condor 2 and 3 are read"},
        {"gen4", [](const auto& p) { FtrTrack t = sample_track(4000); write_ftr(p, t); },
         ": Unrecognised Condor version #", 4, ": Unrecognised Condor version #4000: only tracks of Condor 2 and 3 are read"},
        {"short2", [](const auto& p) { write_file(p, ftr_bytes(sample_track(2050)).substr(0, 1000)); },
         ": Incomplete flight track header", 2, ": Incomplete flight track header"},
        {"short3", [](const auto& p) { write_file(p, ftr_bytes(sample_track(3040)).substr(0, 20000)); },
         ": Incomplete flight track header", 3, ": Incomplete flight track header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto p = env.path(std::string(c.label) + ".ftr");
        c.make(p);
        // Starts at a value the reader would not give, so that the 0 checked below must have been
        // written by it.
        int32_t npts = -7;
        OpenFtrTrack ftr;
        read_ftr_hdr(ftr, p.string(), npts);
        rg_test::track_to_records(ftr);
        EXPECT_EQ(npts, 0);
        EXPECT_FALSE(ftr_track_open(ftr));
        // Searched for rather than compared whole, because the log grows from case to case. The
        // file name in the text ties the line to its own case.
        EXPECT_NE(env.log().find(p.string() + c.log_text), std::string::npos) << env.log();
        if (c.generation >= 0) {
            EXPECT_EQ(inst00.condor_version, c.generation);
        }
        // The reader that gives the reason: the same refusal, named with its cause.
        const FtrHeader h = read_ftr_header(ftr, p.string());
        rg_test::track_to_records(ftr);
        EXPECT_EQ(h.npts, 0);
        EXPECT_EQ(h.why, p.string() + c.why);
        EXPECT_FALSE(ftr_track_open(ftr));
    }
    EXPECT_TRUE(env.notices().empty());  // these go to the log only
}

// A load that ends after the header (the track's landscape is not installed) reads no trailer: the
// bytes after the header are fixes, not the trailer, and no player status is read from them.
// Each reading has its track of its own: two tracks opened one after the other are read each from its
// own bytes, in either order, and one left open does not hold the other's reading.
TEST_F(ReadFtr, EachOpenTrackIsReadFromItsOwnBytes) {
    struct Case {
        int32_t version;
        bool first_read_first;
    } cases[] = {{2050, true}, {2050, false}, {3040, true}, {3040, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + (c.first_read_first ? " in order" : " last opened first"));
        // The two tracks' fixes: x of fix i is base + i, as written here.
        const float base[2] = {1000.0f, 7000.0f};
        // Different counts as well as different positions, so that a mix-up shows whether the fix
        // count or the bytes came from the other track.
        const int32_t count[2] = {5, 9};
        OpenFtrTrack open[2];
        int32_t npts[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            FtrTrack t = sample_track(c.version);
            t.fixes.clear();
            for (int i = 0; i < count[k]; ++i)
                t.fixes.push_back({12.0 + i / 3600.0, base[k] + float(i), 2000.0f, 500.0f, 0.0f});
            const auto p = env.path("t" + std::to_string(k) + ".ftr");
            write_ftr(p, t);
            read_ftr_hdr(open[k], p.string(), npts[k]);
            EXPECT_EQ(npts[k], count[k]);
        }
        for (int j = 0; j < 2; ++j) {
            const int k = c.first_read_first ? j : 1 - j;
            // The layout is chosen from the case's version and not from the shared records:
            // nothing is copied there in this test, and with two open tracks they could describe
            // only one of them.
            const FtrFixes f = c.version > 3039 ? read_ftr_fixes_304(open[k], npts[k], false)
                                                : read_ftr_fixes(open[k], npts[k], false);
            ASSERT_EQ(f.nrec, count[k]);
            // Columns count from 1 while the fixes were written from 0, hence i - 1. Exact
            // comparison is fine because whole numbers of this size fit a float without rounding.
            for (int i = 1; i <= count[k]; ++i) EXPECT_EQ(f.pp5(2, i), base[k] + float(i - 1)) << "track " << k;
            read_ftr_trl(open[k]);
            EXPECT_FALSE(ftr_track_open(open[k]));
            // After the first reading the other track must still be open; after the second both
            // are closed.
            EXPECT_EQ(ftr_track_open(open[1 - k]), j == 0);
        }
    }
}

TEST_F(ReadFtr, NoTrailerIsReadBeforeTheFixes) {
    write_ftr(env.path("p.ftr"), sample_track(2050));
    OpenFtrTrack ftr;
    const FtrHeader h = read_ftr_header(ftr, env.path("p.ftr").string());
    rg_test::track_to_records(ftr);
    ASSERT_EQ(h.npts, 5);
    EXPECT_TRUE(h.why.empty());
    const int32_t warnings = cmndta001.nbwarn;
    // Asked for straight after the header, without reading the fixes. The call must leave the
    // trailer empty and add no warning, where fix data taken as a player status could have caused
    // one, and it still closes the track.
    read_ftr_trl(ftr);
    rg_test::track_to_records(ftr);
    EXPECT_TRUE(rd_ftr_h.trl.empty());
    EXPECT_FLOAT_EQ(rd_ftr_2.d_fl, 0.0f);
    EXPECT_EQ(cmndta001.nbwarn, warnings);
    EXPECT_FALSE(ftr_track_open(ftr));
    // The whole load still reads the track's own trailer.
    EXPECT_EQ(load(env.path("p.ftr")).nrec, 5);
    EXPECT_EQ(rd_ftr_h.trl.size(), 40u);
}

// These refusals count as errors and are shown to the user, unlike the unreadable files above,
// which only reach the log. A landscape name with a slash or a backslash is refused in both
// generations' headers. A negative fix count is refused as well, whereas one that is too large is
// cut to what the file holds.
TEST_F(ReadFtr, UnsafeNamesAndNegativeFixCountsAreRefusedWithAMessageNamingTheFile) {
    struct Case {
        const char* label;
        std::function<void(FtrTrack&)> spoil;
    };
    const std::vector<Case> cases = {
        {"g2_landscape", [](FtrTrack& t) { t.version = 2050; t.landscape = "../../etc"; }},
        {"g3_landscape", [](FtrTrack& t) { t.landscape = "a/b"; }},
        {"g3_landscape_bs", [](FtrTrack& t) { t.landscape = "a\\b"; }},
        {"g3_fix_neg", [](FtrTrack& t) { t.fix_count = -5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FtrTrack t = sample_track(3040);
        // Runs after the 3040 sample is built, so a case can turn it into a generation-2 track by
        // changing the version.
        c.spoil(t);
        const std::string name = std::string(c.label) + ".ftr";
        write_ftr(env.path(name), t);
        const int32_t errors = cmndta001.nberr;
        const std::size_t shown = env.notices().size();
        Loaded l = load(env.path(name));
        EXPECT_EQ(l.npts, 0);
        EXPECT_EQ(cmndta001.nberr, errors + 1);
        ASSERT_EQ(env.notices().size(), shown + 1);
        EXPECT_NE(env.notices().back().find(name), std::string::npos) << env.notices().back();
    }
}

// A count outside its table is cut to the table with one warning naming the file; the flight, its
// fixes and its trailer are kept.
TEST_F(ReadFtr, HostileCountsAreCutToTheTableAndTheFlightKept) {
    struct Case {
        const char* label;
        std::function<void(FtrTrack&)> spoil;
        std::function<void()> check;
    };
    // Each case spoils one count or index and then checks the nearest usable result: 17 turnpoints
    // become 16, -1 becomes 0, nine zones become 8. The disabled-airspace table has 8192 entries,
    // so a count of 8193 is one too many, although the indices it holds may run from 0 to 8192.
    // Indices out of that range are skipped and the others kept.
    const std::vector<Case> cases = {
        {"g2_tp_17", [](FtrTrack& t) { t.version = 2050; t.turnpoint_count = 17; },
         [] { EXPECT_EQ(rd_ftr_2.nwp, 16); }},
        {"g2_tp_neg", [](FtrTrack& t) { t.version = 2050; t.turnpoint_count = -1; },
         [] { EXPECT_EQ(rd_ftr_2.nwp, 0); }},
        {"g3_tp_17", [](FtrTrack& t) { t.turnpoint_count = 17; }, [] { EXPECT_EQ(rd_fpl_0.nb_wp, 16); }},
        {"g3_tp_huge", [](FtrTrack& t) { t.turnpoint_count = 2000000000; }, [] { EXPECT_EQ(rd_fpl_0.nb_wp, 16); }},
        {"g3_pz_9", [](FtrTrack& t) { t.penalty_zone_count = 9; }, [] { EXPECT_EQ(rd_fpl_0.nb_pz, 8); }},
        {"g3_pz_neg", [](FtrTrack& t) { t.penalty_zone_count = -4; }, [] { EXPECT_EQ(rd_fpl_0.nb_pz, 0); }},
        {"g3_dis_count", [](FtrTrack& t) { t.disabled_airspaces = {7}; t.disabled_count = 8193; },
         [] {
             EXPECT_TRUE(rd_fpl_5.qas_disa(7));
             EXPECT_EQ(rd_fpl_0.last_dis_as, 7);  // the rest of the cut table holds index 0
         }},
        {"g3_dis_neg", [](FtrTrack& t) { t.disabled_airspaces = {7}; t.disabled_count = -1; },
         [] { EXPECT_EQ(rd_fpl_0.last_dis_as, -1); }},
        {"g3_dis_index_neg", [](FtrTrack& t) { t.disabled_airspaces = {3, -5}; },
         [] {
             EXPECT_TRUE(rd_fpl_5.qas_disa(3));
             EXPECT_EQ(rd_fpl_0.last_dis_as, 3);
         }},
        {"g3_dis_index_big", [](FtrTrack& t) { t.disabled_airspaces = {9000, 12}; },
         [] { EXPECT_EQ(rd_fpl_0.last_dis_as, 12); }},
        {"g3_wz_9", [](FtrTrack& t) { t.weather_zone_count = 9; }, [] { EXPECT_EQ(rd_fpl_wz2.wzcount, 8); }},
        {"g3_wz_points", [](FtrTrack& t) { t.weather_zones[1].point_count = 17; },
         [] { EXPECT_EQ(rd_fpl_wz2.pointcount(1), 16); }},
        {"g3_wz_points_neg", [](FtrTrack& t) { t.weather_zones[0].point_count = -1; },
         [] { EXPECT_EQ(rd_fpl_wz2.pointcount(0), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FtrTrack t = sample_track(3040);
        c.spoil(t);
        const std::string name = std::string(c.label) + ".ftr";
        write_ftr(env.path(name), t);
        const int32_t errors = cmndta001.nberr, warnings = cmndta001.nbwarn;
        const std::size_t shown = env.notices().size();
        Loaded l = load(env.path(name));
        EXPECT_EQ(l.npts, 5);
        EXPECT_EQ(l.nrec, 5);
        EXPECT_FALSE(rd_ftr_h.trl.empty());
        EXPECT_EQ(cmndta001.nberr, errors);
        // Exactly one warning and no error: a cut count does not cost the flight. Since each case
        // spoils a single value, a second warning would mean the same fault was reported twice.
        EXPECT_EQ(cmndta001.nbwarn, warnings + 1);
        ASSERT_EQ(env.notices().size(), shown + 1);
        EXPECT_NE(env.notices().back().find(name), std::string::npos) << env.notices().back();
        c.check();
    }
}

TEST_F(ReadFtr, UnusedWeatherZoneWithAStrayPointCountIsTakenAsEmpty) {
    FtrTrack t = sample_track(3040);
    FtrWeatherZone stray;
    stray.point_count = 5000;
    t.weather_zones.push_back(stray);
    // States two zones although three are written, which makes the third one unused. Its 5000
    // points are set to 0 without a notice, while a bad count in a used zone gives a warning.
    t.weather_zone_count = 2;
    write_ftr(env.path("w.ftr"), t);
    Loaded l = load(env.path("w.ftr"));
    EXPECT_EQ(l.npts, 5);
    EXPECT_EQ(rd_fpl_wz2.pointcount(2), 0);
    EXPECT_TRUE(env.notices().empty());
}

TEST_F(ReadFtr, FixCountBeyondTheFileIsCutToWhatItHolds) {
    struct Case {
        int32_t version;
        int32_t announced;
        std::size_t written;
    };
    // Tries one fix too many in both generations, and the largest 32-bit count. Multiplied by 64
    // bytes per fix, 2147483647 no longer fits 32 bits, so a size worked out in that type would
    // wrap round and could look as if it fitted the file.
    for (Case c : {Case{2050, 900, 899}, Case{3040, 2147483647, 5}, Case{3039, 6, 5}}) {
        SCOPED_TRACE(c.version);
        FtrTrack t = sample_track(c.version);
        t.fixes.clear();
        for (std::size_t i = 0; i < c.written; ++i) t.fixes.push_back({10.0 + double(i) / 3600.0, 1, 2, 3, 0});
        t.fix_count = c.announced;
        // The file has to end with its fixes. A 40-byte trailer is as long as one fix of the
        // shorter layout and could pass for the missing one.
        t.trailer.clear();
        t.events.clear();
        if (c.version >= 3040) t.fixes_written = c.written;  // no event block: the file ends in the fixes
        write_ftr(env.path("c.ftr"), t);
        const int32_t warnings = cmndta001.nbwarn;
        Loaded l = load(env.path("c.ftr"));
        EXPECT_EQ(l.npts, static_cast<int32_t>(c.written));
        EXPECT_EQ(l.nrec, static_cast<int32_t>(c.written));
        EXPECT_EQ(cmndta001.nbwarn, warnings + 1);
        EXPECT_TRUE(rd_ftr_h.trl.empty());
    }
}

TEST_F(ReadFtr, PlayerStatusOutsideItsTableKeepsTheTrailer) {
    // The accepted range is 1 to 10: these are the values just outside it and a negative one. A
    // bad status costs one warning, while distance and speed from the same trailer are still used.
    for (int32_t status : {0, 11, -1}) {
        FtrTrack t = sample_track(2050);
        t.trailer = ftr_trailer(1, 0, 0, 0, 0, status, 10, 20, 0, 0);
        write_ftr(env.path("p.ftr"), t);
        const int32_t errors = cmndta001.nberr, warnings = cmndta001.nbwarn;
        Loaded l = load(env.path("p.ftr"));
        EXPECT_EQ(l.nrec, 5);  // the fixes stand
        EXPECT_EQ(rd_ftr_h.trl.size(), 40u);
        EXPECT_FLOAT_EQ(rd_ftr_2.d_fl, 10.0f);
        EXPECT_FLOAT_EQ(rd_ftr_2.av_s, 20.0f);
        EXPECT_EQ(cmndta001.nberr, errors);
        EXPECT_EQ(cmndta001.nbwarn, warnings + 1);
        EXPECT_NE(env.notices().back().find("Player status " + std::to_string(status)), std::string::npos);
    }
    // The flight information written from it: the real distance and speed, the status as unknown.
    {
        FtrTrack t = sample_track(2050);
        // Follows a bad status through to the IGC text: 77 has no name and is written as question
        // marks, while 123450 m becomes 123.45 km and 98760 m/h becomes 98.76 km/h.
        t.trailer = ftr_trailer(42, 0, 0, 0, 0, 77, 123450, 98760, 0, 0);
        write_ftr(env.path("p.ftr"), t);
        load(env.path("p.ftr"));
        std::ostringstream out;
        write_igc_fpl(out, true, plan_in_records(), rg_test::track_in_records(), "\n");
        const std::string text = out.str();
        EXPECT_NE(text.find("LCONFlightInfoRaceID=42\n"), std::string::npos) << text;
        EXPECT_NE(text.find("LCONFlightInfoPlayerStatus=??????\n"), std::string::npos) << text;
        EXPECT_NE(text.find("LCONFlightInfoDistanceFlown=123.45 km\n"), std::string::npos) << text;
        EXPECT_NE(text.find("LCONFlightInfoAverageSpeed=98.76 km/h\n"), std::string::npos) << text;
    }
    // The first and last accepted values must pass without a warning, which fixes both ends of the
    // range.
    for (int32_t status : {1, 10}) {
        FtrTrack t = sample_track(2050);
        t.trailer = ftr_trailer(1, 0, 0, 0, 0, status, 10, 20, 0, 0);
        write_ftr(env.path("p.ftr"), t);
        const int32_t warnings = cmndta001.nbwarn;
        load(env.path("p.ftr"));
        EXPECT_EQ(rd_ftr_h.trl.size(), 40u);
        EXPECT_EQ(cmndta001.nbwarn, warnings);
    }
}

TEST_F(ReadFtr, NothingOfThePreviousFlightStays) {
    // A generation-3 track with everything, then a plan description and a date as another reader
    // leaves them, then a generation-2 track without trailer. (The IGC header lines are the loaded
    // flight's own: Load.ATrackAfterAnIgcKeepsNoneOfItsHeader.)
    write_ftr(env.path("a.ftr"), sample_track(3040));
    load(env.path("a.ftr"));
    ASSERT_FALSE(rd_ftr_h.trl.empty());
    // Set by hand because the track loaded before does not fill these. The next load has to clear
    // the description and its count and replace the date.
    rd_fpl_2.fpldesc(1) = "A description";
    rd_fpl_0.nb_fpldesc = 1;
    rdigc000.fldate = "010203";
    FtrTrack b = sample_track(2050);
    // The second track lacks what the first one had, a trailer among other things, so a record the
    // reader forgets to clear would still show the first flight's value.
    b.trailer.clear();
    b.task_date = 40000.0;
    b.landscape = "Other";
    b.weather_zones.clear();
    write_ftr(env.path("b.ftr"), b);
    load(env.path("b.ftr"));
    EXPECT_TRUE(rd_ftr_h.trl.empty());
    EXPECT_FLOAT_EQ(rd_ftr_2.d_fl, 0.0f);
    EXPECT_FLOAT_EQ(rd_ftr_2.av_s, 0.0f);
    EXPECT_EQ(rd_fpl_0.nb_fpldesc, 0);
    EXPECT_EQ(rd_fpl_2.fpldesc(1), "");
    EXPECT_EQ(rdigc000.fldate, "060709");  // the new track's own date, as the reports write it
    EXPECT_EQ(rd_fpl_6.taskdate, 0);
    EXPECT_EQ(rd_fpl_6.team, 0);
    EXPECT_FALSE(rd_fpl_5.qas_disa(17));
    EXPECT_EQ(rd_fpl_0.nb_pz, 0);
    EXPECT_EQ(ggg001.glclass, "");
    EXPECT_EQ(ggg001.glskin, "");
    EXPECT_EQ(rd_fpl_wz2.wzcount, 1);
    EXPECT_EQ(rd_fpl_2.wznam(1), "");
    // The first track put 2812 here. The second has no such zone, so only clearing the records can
    // give 0.
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalsinversionheight(1), 0.0f);
    EXPECT_EQ(rd_ftr_c.c_date, "060709");  // day 40000: 2009-07-06, the new track's date
    EXPECT_EQ(rd_fpl_2.landscape, "Other");
    EXPECT_FLOAT_EQ(gggpol.vmin, 20.0f);
}

TEST_F(ReadFtr, RealFirstGenerationTrackIsRefused) {
    RG_REQUIRE_DATA();
    const auto p = data_file("ftr/20150509.ftr");
    int32_t npts = -1;
    OpenFtrTrack ftr;
    read_ftr_hdr(ftr, p.string(), npts);
    rg_test::track_to_records(ftr);
    EXPECT_EQ(npts, 0);
    EXPECT_EQ(inst00.condor_version, 1);
    EXPECT_FALSE(ftr_track_open(ftr));
    EXPECT_NE(env.log().find(": Unrecognised Condor version #"), std::string::npos);
}

// A damaged table of disabled airspaces (every slot used, most indices outside the table) gives one
// warning that counts them and a few console lines, not a line or a log entry per index.
TEST_F(ReadFtr, DamagedDisabledAirspaceTableIsToldInOneSummary) {
    FtrTrack t = sample_track(3040);
    t.disabled_airspaces.clear();
    // Of each four entries one is valid (i itself, a multiple of 4), one is negative and two are
    // 9000 or more. Over 8192 entries that leaves 2048 valid ones, the highest 8188, and 6144
    // skipped ones. The first skipped is entry 1, with -1 - 1 = -2.
    for (int i = 0; i < cmaxdisabledairspaceblockscount; ++i)
        t.disabled_airspaces.push_back(i % 4 == 0 ? i : (i % 4 == 1 ? -1 - i : 9000 + i % 20000));
    write_ftr(env.path("damaged.ftr"), t);
    // The capture covers the load alone and is fetched before the first check, so the counted
    // lines are the reader's output and not GoogleTest's.
    testing::internal::CaptureStdout();
    Loaded l = load(env.path("damaged.ftr"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(l.nrec, 5);
    EXPECT_TRUE(rd_fpl_5.qas_disa(0));
    EXPECT_TRUE(rd_fpl_5.qas_disa(8188));
    EXPECT_FALSE(rd_fpl_5.qas_disa(1));
    EXPECT_EQ(rd_fpl_0.last_dis_as, 8188);
    ASSERT_EQ(env.notices().size(), 1u);
    EXPECT_EQ(cmndta001.nbwarn, 1);
    EXPECT_NE(env.log().find("damaged.ftr\nCut: 6144 disabled airspace zones outside 0..8192 (the first: -2), skipped"),
              std::string::npos)
        << env.log();
    // A line per skipped index would give over 6000, so 200 leaves room for ordinary output and
    // still catches that.
    EXPECT_LT(std::count(console.begin(), console.end(), '\n'), 200) << console.substr(0, 2000);
}

// A FIFO or a device named like a track is refused at once, never waited on or read without end.
TEST_F(ReadFtr, OnlyRegularFilesAreRead) {
    // On POSIX systems, opening a FIFO for reading normally blocks until something opens it for
    // writing. A reader that did not look at the file type first would therefore hang this test
    // instead of failing it.
    for (const std::string& f : rg_test::not_regular_files(env.path("pipe.ftr")).all()) {
        SCOPED_TRACE(f);
        int32_t npts = -1;
        OpenFtrTrack ftr;
        read_ftr_hdr(ftr, f, npts);
        rg_test::track_to_records(ftr);
        EXPECT_EQ(npts, 0);
        EXPECT_FALSE(ftr_track_open(ftr));
        EXPECT_NE(env.log().find(": Error opening (not a regular file)"), std::string::npos) << env.log();
    }
}

TEST_F(ReadFtr, PerSecondResampling) {
    FArray<float, 2> pp5;
    ASSERT_TRUE(pp5.allocate({1, 5}, {1, 3}));
    const float fixes[3][4] = {{100.5f, 0, 0, 100}, {102.5f, 20, 40, 120}, {104.5f, 40, 80, 100}};
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 4; ++r) pp5(r + 1, i + 1) = fixes[i][r];
    struct Case {
        int32_t scheme;
        float x_at_102;  // second 102 lies between fix 1 (100.5) and fix 2 (102.5)
        float z_at_103;
    };
    // Scheme -1 holds the last fix, 0 takes the nearest, 1 draws a line and 2 a parabola. Second
    // 102 is three quarters of the way from x 0 to x 20, so the line gives 15. For z at 103 the
    // line gives 120 - 20 * 0.25 = 115, and the parabola through 100, 120, 100 gives 120 - 5 * 0.5
    // * 0.5 = 118.75.
    for (Case c : {Case{-1, 0, 120}, Case{0, 20, 120}, Case{1, 15, 115}, Case{2, 15, 118.75f}}) {
        SCOPED_TRACE(c.scheme);
        FArray<float, 2> ppsec;
        ASSERT_TRUE(ppsec.allocate({0, 4}, {1, 5}));
        ftr2igc(3, 5, pp5, ppsec, c.scheme, 4, false);
        EXPECT_FLOAT_EQ(ppsec(0, 1), 100.0f);
        // Second 100 comes before the first fix at 100.5. It takes that fix's x of 0; extending
        // the line backwards would give -5.
        EXPECT_FLOAT_EQ(ppsec(1, 1), 0.0f);
        EXPECT_FLOAT_EQ(ppsec(0, 3), 102.0f);
        EXPECT_NEAR(ppsec(1, 3), c.x_at_102, 1e-3f);
        EXPECT_NEAR(ppsec(3, 4), c.z_at_103, 1e-3f);
    }
}

// Two fixes sharing a time (or going back) leave no parabola through them: every scheme still gives
// finite values, between those of the fixes around.
TEST_F(ReadFtr, ResamplingWithFixesSharingATime) {
    FArray<float, 2> pp5;
    ASSERT_TRUE(pp5.allocate({1, 5}, {1, 5}));
    // Times 101 and 103 both occur twice, with slightly different positions. Interpolating between
    // two such fixes would divide by a time difference of zero.
    const float fixes[5][4] = {{100.0f, 0, 0, 100}, {101.0f, 10, 20, 110}, {101.0f, 12, 24, 112},
                               {103.0f, 30, 60, 130}, {103.0f, 31, 62, 131}};
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < 4; ++r) pp5(r + 1, i + 1) = fixes[i][r];
    for (int32_t scheme : {-1, 0, 1, 2}) {
        SCOPED_TRACE(scheme);
        FArray<float, 2> ppsec;
        ASSERT_TRUE(ppsec.allocate({0, 4}, {1, 5}));
        ftr2igc(5, 5, pp5, ppsec, scheme, 4, false);
        for (int k = 1; k <= 5; ++k)
            for (int r = 1; r <= 3; ++r) {
                ASSERT_TRUE(std::isfinite(ppsec(r, k))) << k << " " << r;
                // 0 and 31 are the smallest and largest x among the fixes, so a curve that
                // overshoots between them fails even though its values are finite.
                ASSERT_GE(ppsec(1, k), 0.0f);
                ASSERT_LE(ppsec(1, k), 31.0f);
            }
    }
    // Second 102 with the line scheme's fallback: between fix 3 (101 s, x 12) and fix 4 (103 s, x 30).
    FArray<float, 2> ppsec;
    ASSERT_TRUE(ppsec.allocate({0, 4}, {1, 5}));
    // Around second 102 any three neighbouring fixes contain a repeated time: 101, 101, 103 or
    // 101, 103, 103. Scheme 2 then has no parabola to use and falls back to the line, halfway from
    // 12 to 30, which is 21.
    ftr2igc(5, 5, pp5, ppsec, 2, 4, false);
    EXPECT_FLOAT_EQ(ppsec(0, 3), 102.0f);
    EXPECT_FLOAT_EQ(ppsec(1, 3), 12.0f + (30.0f - 12.0f) * 0.5f);
}

}  // namespace

namespace {

// Damaged tracks: bytes of a valid track overwritten at random places (counts, lengths, the
// version) never make the reader read or write outside its tables.
TEST_F(ReadFtr, DamagedTracksNeverOverrun) {
    // The fixed seed repeats the same sequence of draws in each run, so a failure can be
    // reproduced.
    std::mt19937 rng(20240607);
    for (int32_t version : {2050, 3039, 3040}) {
        FtrTrack t = sample_track(version);
        t.events = {{1, 2, 3}};
        const std::string good = ftr_bytes(t);
        // The count fields first, then anywhere.
        const std::vector<std::size_t> hot = version < 3000
            ? std::vector<std::size_t>{3, 31, 123, 140, 174, 182, 191, 211, 1111, 1744, 1875}
            : std::vector<std::size_t>{3, 31, 155, 243, 1591, 2075, 2079, 18499, 18531, 21227, 21675};
        for (int k = 0; k < 120; ++k) {
            std::string bytes = good;
            const int changes = 1 + int(rng() % 4);
            for (int c = 0; c < changes; ++c) {
                // Even rounds hit one of the listed fields, up to three bytes in, and odd rounds
                // any byte of the file. Purely random hits would rarely reach the few counts among
                // so many other bytes.
                const std::size_t at = (k % 2 == 0) ? hot[rng() % hot.size()] + rng() % 4 : rng() % bytes.size();
                bytes[at] = static_cast<char>(rng());
            }
            // Every seventh file is also cut to a random shorter length, possibly to nothing,
            // which joins damaged counts with missing data.
            if (k % 7 == 0) bytes.resize(rng() % bytes.size());
            write_file(env.path("d.ftr"), bytes);
            Loaded l = load(env.path("d.ftr"));
            // A damaged file may be refused or read in part, so no exact values are expected. What
            // must hold is that the counts stay within their tables, that no more fixes are read
            // than were accepted and that a load with fixes closes its track.
            ASSERT_GE(l.npts, 0);
            ASSERT_LE(l.nrec, l.npts);
            ASSERT_LE(rd_ftr_h.trl.size(), 8192u);
            ASSERT_GE(rd_fpl_0.nb_wp, 0);
            ASSERT_LE(rd_fpl_0.nb_wp, 16);
            ASSERT_FALSE(ftr_track_open(l.ftr) && l.npts > 0);
        }
    }
}

}  // namespace

#include "records/read_igc.hpp"

namespace {

// The competition id and date the reports write: each flight's own, whatever was read before it.
// A track gives its own (the track's CN and task date); an IGC file its header's ("XXX" without a
// HFCID line).
TEST_F(ReadFtr, CompetitionIdAndDateAreTheFlightsOwn) {
    write_ftr(env.path("g2.ftr"), sample_track(2050));
    FtrTrack g3 = sample_track(3040);
    g3.comp_id = "Z3";
    write_ftr(env.path("g3.ftr"), g3);
    // Two position records four seconds apart, at 12:00:00 and 12:00:04. Both IGC files use them,
    // so the files differ in their headers only.
    const std::string fixes = "B1200004542000N00930000EA0030000300\r\nB1200044542000N00930000EA0030000300\r\n";
    rg_test::write_file(env.path("rl.igc"), "AXXX001\r\nHFDTE150626\r\nHFCIDCOMPETITIONID:RL\r\n" + fixes);
    rg_test::write_file(env.path("nocid.igc"), "AXXX001\r\nHFDTE010721\r\n" + fixes);
    // What the reports are given for the flight read: a track's identity from its header, an IGC
    // file's from the reader's result.
    auto read_one = [&](const std::string& name) {
        IgcHeaderFound found;
        if (name.find(".ftr") != std::string::npos) {
            load(env.path(name));
            // A track's identity arrives in the shared record through load(), while read_igc
            // returns its own as a result. Both are put into the same type so that one pair of
            // checks serves either kind of file.
            found.cn = rdigc000.cn;
            found.fldate = rdigc000.fldate;
            return found;
        }
        const IgcReadResult r = read_igc(env.path(name).string(), false, 10);
        EXPECT_EQ(r.nrec, 2) << name;
        return r.found;
    };
    // Tracks and IGC files come in both orders, because a leftover could pass either way. The file
    // without a competition id is the telling one: after a track with "JD" it must still give
    // "XXX". The single-file case shows the result with nothing read before.
    const struct {
        std::vector<std::string> order;
        std::string cn, date;  // after the last file
    } cases[] = {
        {{"rl.igc", "g2.ftr"}, "JD", "180620"},
        {{"g2.ftr", "rl.igc"}, "RL", "150626"},
        {{"nocid.igc", "g2.ftr"}, "JD", "180620"},
        {{"g2.ftr", "nocid.igc"}, "XXX", "010721"},
        {{"rl.igc", "g3.ftr"}, "Z3", "180620"},
        {{"g2.ftr"}, "JD", "180620"},
    };
    for (const auto& c : cases) {
        // Each case begins with clean records, so anything left over can only come from files in
        // its own order list.
        reset_shared_state();
        IgcHeaderFound last;
        // Each reading replaces the one before, so only the last file's identity is compared.
        for (const std::string& f : c.order) last = read_one(f);
        EXPECT_EQ(last.cn, c.cn) << c.order.front() << " then " << c.order.back();
        EXPECT_EQ(last.fldate, c.date) << c.order.front() << " then " << c.order.back();
    }
}

}  // namespace
