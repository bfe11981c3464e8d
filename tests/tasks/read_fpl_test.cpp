/*
 * Runs small flight plans, mostly built in memory, through the reader and compares the records it
 * fills with expected values. Most tests go through the fixture's read_text, which keeps the
 * result, line count and end status in the fixture, while the plan itself lands in the shared
 * rd_fpl and ggg records. Those records persist between reads, so a test that reads twice also
 * depends on the reader's own clearing. Messages pile up in the same way, so tests that count them
 * in a loop take the counts beforehand. Other tests call the set-up routines on a local
 * FlightPlan, read files from disk, or use read_fpl, which hands the plan back in its return
 * value. The last test feeds random lines and checks only that counts stay inside their tables.
 */
#include "tasks/read_fpl.hpp"

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"

#include "fixtures/reader_env.hpp"
#include "fixtures/reader_values.hpp"
#include "shared/shared_state.hpp"

using namespace rg_test;

namespace {

// Puts the line end after every line, the last one included, so the text finishes with a complete
// line. Passing "\r\n" or "\r" gives the same plan with other line ends.
std::string plan(const std::vector<std::string>& lines, const char* eol = "\n") {
    std::string s;
    for (const auto& l : lines) s += l + eol;
    return s;
}

// Each test gets a fresh fixture with its own ReaderEnv, from which the tests take paths, the log,
// notices and dialog texts.
class ReadFpl : public ::testing::Test {
protected:
    ReaderEnv env;
    // No check expects -1 for nl or result, so a read that failed to set them would show up as a
    // mismatch.
    int32_t nl = -1, ios = -9, result = -1;
    // Reads the plan text with set-up, as the loader does.
    void read_text(const std::string& text, const std::string& name = "test.fpl") {
        TextUnit unit;
        // The name matters although nothing is opened on disk: it turns up in messages and in the
        // record fpl_000, which tests look for.
        unit.open_text(text, name);
        // The language comes from the shared cmndta001.qfr, so a test picks French messages by
        // setting that flag before it calls read_text.
        result = read_fpl_to_records(unit, true, cmndta001.qfr, nl, ios);
        // The reader closes the unit itself, whether it took the plan or refused it. This is
        // checked on every read_text call.
        EXPECT_FALSE(unit.is_open());
    }
};

// ---- Set-up and task distances ------------------------------------------------------------------------

TEST_F(ReadFpl, TaskDistances) {
    struct Case {
        int32_t nb_wp;
        int32_t angle2;
        int32_t angle1;
        float d1, d2, total;
    };
    // With three points the legs are hypot(3000, 4000) = 5000 and 10000 - 4000 = 6000. An angle of
    // 360 at the last point takes its radius off the leg: 6000 - 500 = 5500. The same angle at
    // point 1 changes nothing, so its 700 stays out. The total equals the second leg alone: the
    // leg from point 0 to point 1 is not part of it.
    for (Case c : {Case{3, 360, 90, 5000, 5500, 5500}, Case{3, 90, 90, 5000, 6000, 6000},
                   Case{3, 90, 360, 5000, 6000, 6000}, Case{1, 360, 90, 0, 0, 0}, Case{0, 360, 90, 0, 0, 0}}) {
        FlightPlan p;
        init_wp(p);
        // init_wp leaves tpdist as it is, which SetUpRoutines checks, so the zeros expected for
        // plans of 0 and 1 points have to be in place before compute_dist runs.
        p.f1.tpdist.fill(0.0f);
        // All three points get coordinates whatever the count, so zero distances for counts 0 and
        // 1 come from the count and not from missing positions.
        p.f0.nb_wp = c.nb_wp;
        p.f1.tpx(0) = 2000;
        p.f1.tpx(1) = 5000;
        p.f1.tpy(1) = 4000;
        p.f1.tpx(2) = 5000;
        p.f1.tpy(2) = 10000;
        p.f1.tprad(1) = 700;
        p.f1.tprad(2) = 500;
        p.f1.tpang(1) = c.angle1;
        p.f1.tpang(2) = c.angle2;
        compute_dist(p);
        EXPECT_FLOAT_EQ(p.f1.tpdist(1), c.d1);
        EXPECT_FLOAT_EQ(p.f1.tpdist(2), c.d2);
        EXPECT_FLOAT_EQ(p.f4.dist_tot, c.total);
    }
}

TEST_F(ReadFpl, CleanupName) {
    struct Case {
        const char* in;
        std::size_t len;
        const char* out;
    };
    // The length limit applies after the escaping: "<<<<" with limit 4 becomes sixteen characters
    // and is then cut to "&lt;". A name can therefore lose text although it was short enough
    // before, since each bracket grows from one character to four.
    for (Case c : {Case{"A<B>C", 32, "A&lt;B&gt;C"}, Case{"<<<<", 4, "&lt;"}, Case{"Start <A>", 80, "Start &lt;A&gt;"},
                   Case{"plain", 32, "plain"}, Case{">", 6, "&gt;"}}) {
        std::string s = c.in;
        cleanup_name(s, c.len);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

// Fills fields with values unlike their defaults, then runs the three set-up routines in turn to
// pin down which fields each one resets and which it leaves. A field moved from one routine to
// another fails here.
TEST_F(ReadFpl, SetUpRoutines) {
    FlightPlan p;
    p.f1.tprad(5) = 1234;
    p.f1.tpsec(5) = 3;
    p.f1.tpsecdir(5) = 2;
    p.f1.tpdist(5) = 99;
    p.f0.fpl_vers = 3;
    p.f0.nb_wp = 4;
    p.f0.last_dis_as = 40;
    p.f5.qas_disa(40) = true;
    p.f2.landscape = "AA3";
    p.f2.fpl_000 = "old.fpl";
    p.f4.pressure = 99000;
    p.f6.taskdate = 45000;
    p.f6.starttime = 12;
    p.f6.team = 2;
    p.f6.randseed = 5;
    p.w1.windspeed(3) = 8;
    p.w2.wzcount = 4;
    p.w2.randomizeweatheroneachflight = true;
    p.w2.pointcount(2) = 4;
    init_read_fpl(p);
    // init_read_fpl sets the radius and sector type to 0, not to usable defaults; init_wp supplies
    // 3000 and 1 further down. Calling them the other way round would wipe those defaults.
    EXPECT_EQ(p.f1.tprad(5), 0);
    EXPECT_EQ(p.f1.tpsec(5), 0);
    EXPECT_EQ(p.f1.tpsecdir(5), 2);
    EXPECT_FLOAT_EQ(p.f1.tpdist(5), 99.0f);
    EXPECT_EQ(p.f0.fpl_vers, 3);
    EXPECT_EQ(p.f0.nb_wp, 0);
    // -1 stands for a plan without a disabled-airspace list. Zero cannot serve for that, because
    // zone 0 is a valid index.
    EXPECT_EQ(p.f0.last_dis_as, -1);
    EXPECT_FALSE(p.f5.qas_disa(40));
    EXPECT_EQ(p.f2.landscape, "");
    EXPECT_EQ(p.f2.fpl_000, "old.fpl");
    EXPECT_FLOAT_EQ(p.f4.pressure, 101325.0f);
    // The date, start time and weather zone count survive this routine. A complete read still
    // drops them, as NothingOfThePlanReadBeforeStays checks, so that clearing does not come from
    // init_read_fpl alone.
    EXPECT_EQ(p.f6.taskdate, 45000);
    EXPECT_FLOAT_EQ(p.f6.starttime, 12.0f);
    EXPECT_EQ(p.f6.team, 2);
    EXPECT_EQ(p.f6.randseed, 0);
    EXPECT_FLOAT_EQ(p.w1.windspeed(3), 0.0f);
    EXPECT_EQ(p.w2.pointcount(2), 0);
    EXPECT_EQ(p.w2.wzcount, 4);
    EXPECT_TRUE(p.w2.randomizeweatheroneachflight);
    // Runs on the plan init_read_fpl has just cleared. It resets the sector direction, which the
    // first routine left at 2, and still does not touch the distance of 99.
    init_wp(p);
    EXPECT_EQ(p.f1.tprad(5), 3000);
    EXPECT_EQ(p.f1.tpsec(5), 1);
    EXPECT_EQ(p.f1.tpang(5), 90);
    EXPECT_EQ(p.f1.tpsecdir(5), 0);
    EXPECT_FLOAT_EQ(p.f1.tpdist(5), 99.0f);

    // The plan's glider is cleared; the glider records are not the plan's and stay.
    p.g2.glseat = 3;
    p.g2.qbugwipers = true;
    p.g1.glider = "ASW28";
    p.g1.glskin = "Red";
    p.gm.wmass = 100;
    p.gm.rmass = 300;
    ggg001.glider = "LS8";
    gggmas.wmass = 50;
    gggpol.fmax_00 = 44;
    init_glider(p);
    EXPECT_EQ(p.g2.glseat, 1);
    EXPECT_FALSE(p.g2.qbugwipers);
    EXPECT_EQ(p.g1.glider, "");
    EXPECT_EQ(p.g1.glskin, "");
    EXPECT_FLOAT_EQ(p.gm.wmass, 0.0f);
    EXPECT_FLOAT_EQ(p.gm.rmass, 0.0f);
    EXPECT_EQ(ggg001.glider, "LS8");
    EXPECT_FLOAT_EQ(gggmas.wmass, 50.0f);
    EXPECT_FLOAT_EQ(gggpol.fmax_00, 44.0f);
}

// ---- The reader -----------------------------------------------------------------------------------------

TEST_F(ReadFpl, TurnpointValues) {
    // Lines carry their turnpoint index in the key, and a key without one uses the index of the
    // line before. "TPRadius=3000" follows "TPAngle2=360", so it overwrites the 2500.5 given
    // earlier for point 2. That is why the rounding of 2500.5 gets a read of its own at the end.
    read_text(plan({"[Version]", "Condor version=3100", "[Task]", "Count=3", "TPName0=Start <A>",
                    "TPName1=A name that is far longer than thirty-two characters", "TPRadius2=2500.5",
                    "TPRadius1=-0.5", "TPAzimuth1=1.5707963", "TPAltitude1=312.5", "TPWidth1=-2.5",
                    "TPHeight1=99.75", "TPAngle2=360", "TPRadius=3000", "TPSectorType2=3", "TPSectorDirection2=2",
                    "TPAirport2=1", "TPPosX2=123.5", "TPPosY2=-7", "TPPosZ2=450"}));
    EXPECT_EQ(result, 1);
    // The generation is the thousands of the version number: 3100 gives 3, and 2100 gives 2 in
    // GenerationTwoPlan.
    EXPECT_EQ(rd_fpl_0.fpl_vers, 3);
    EXPECT_EQ(rd_fpl_0.nb_wp, 3);
    EXPECT_EQ(rd_fpl_2.tpnam(0), "Start &lt;A&gt;");
    // Turnpoint names are cut to 32 characters; this one ends with the first letter of
    // "thirty-two".
    EXPECT_EQ(rd_fpl_2.tpnam(1), "A name that is far longer than t");
    // Halves round away from zero: -0.5 becomes -1, 312.5 becomes 313 and -2.5 becomes -3. The
    // height is not rounded and keeps 99.75.
    EXPECT_EQ(rd_fpl_1.tprad(1), -1);
    // The plan gives the azimuth in radians and the record holds degrees: 1.5707963 * 180 / pi =
    // 90.
    EXPECT_FLOAT_EQ(rd_fpl_1.tpazi(1), 90.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpalt(1), 313.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpwid(1), -3.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tphei(1), 99.75f);
    EXPECT_EQ(rd_fpl_1.tprad(2), 3000);  // "TPRadius=3000": the current index, 2
    EXPECT_EQ(rd_fpl_1.tpang(2), 360);
    EXPECT_EQ(rd_fpl_1.tpsec(2), 3);
    EXPECT_EQ(rd_fpl_1.tpsecdir(2), 2);
    EXPECT_EQ(rd_fpl_1.tpair(2), 1);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpx(2), 123.5f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpy(2), -7.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpz(2), 450.0f);
    EXPECT_EQ(rd_fpl_1.tprad(0), 3000);  // set-up values for what the plan does not say
    EXPECT_EQ(rd_fpl_1.tpsec(0), 1);
    EXPECT_EQ(rd_fpl_0.nwpmax, 2);
    EXPECT_EQ(nl, 20);
    // -1 means the reader reached the end of the text. A read that stops earlier, at a blank line
    // in the description or at the flight information, leaves 0.
    EXPECT_EQ(ios, -1);
    read_text(plan({"[Task]", "Count=3", "TPRadius2=2500.5"}));
    EXPECT_EQ(rd_fpl_1.tprad(2), 2501);
}

TEST_F(ReadFpl, CountOutsideTheTaskSectionIsIgnored) {
    // The same key outside "[Task]" must not set the number of turnpoints, neither before the
    // first section header nor inside another section.
    read_text(plan({"Count=5", "[Plane]", "Count=4"}));
    EXPECT_EQ(rd_fpl_0.nb_wp, 0);
    // 31 is the largest count taken, matching indices 0 to 30. One more refuses the whole plan
    // instead of being cut.
    read_text(plan({"[Task]", "Count=31"}));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rd_fpl_0.nb_wp, 31);
}

TEST_F(ReadFpl, ThirtyTwoTurnpointsRefuseThePlan) {
    for (bool french : {false, true}) {
        cmndta001.qfr = french;
        // Lines stand on both sides of the offending count: the landscape and the first name come
        // before it, the second name and the glider after it. The checks expect none of them in
        // the records, so a refusal also undoes what had already been read.
        read_text(plan({"[Version]", "Condor version=3100", "[Task]", "Landscape=AA3", "TPName0=Home", "Count=32",
                        "TPName1=Never read", "[Plane]", "Name=ASW28"}));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ios, ios_fpl_refused);
        EXPECT_EQ(rd_fpl_0.nb_wp, 0);
        EXPECT_EQ(rd_fpl_2.tpnam(0), "");
        EXPECT_EQ(rd_fpl_2.tpnam(1), "");
        EXPECT_EQ(rd_fpl_2.landscape, "");
        EXPECT_EQ(ggg001.glider, "");
    }
    // The dialog texts collect over both passes of the loop, so the English and the French message
    // can be looked for together afterwards.
    const std::string boxes = env.dialogs();
    EXPECT_NE(boxes.find("| Rangeguard | XCSoar does not support more than 30 turnpoints |"), std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find("| Rangeguard | XCSoar n'accepte pas plus que 30 points de virage |"), std::string::npos)
        << boxes;
    EXPECT_NE(env.log().find("test.fpl : Count=32"), std::string::npos);
}

TEST_F(ReadFpl, WeatherPressureDateAndMasses) {
    // The key "Name" goes to a different record depending on the section: the zone's name under a
    // weather zone header, the glider under "[Plane]". "WindSpeed" likewise lands in the zone
    // whose header came last.
    read_text(plan({"[Version]", "Condor version=3100", "[Weather]", "WZCount=2", "RandomizeWeatherOnEachFlight=1",
                    "[WeatherZone0]", "Name=Base", "WindDir=183.5", "WindSpeed=6.5", "ThermalsTemp=20",
                    "ThermalsInversionheight=2812.5", "WindDirVariation=3", "ThermalsOverdevelopment=0.5",
                    "Pressure=1013.25", "Pressure=abc", "[WeatherZone1]", "Name=Second", "PointCount=4",
                    "Polygon3X=1000", "Polygon3Y=-2000", "WindSpeed=9", "HighCloudsCoverage=3", "[Plane]",
                    "Class=Standard", "Name=ASW28", "Skin=Red", "Water=", "FixedMass=4.5", "CGBias=1.5", "Seat=2",
                    "Bugwipers=Y", "[GameOptions]", "TaskDate=45292", "StartTime=13.5", "AAT=1", "AATTime=2",
                    "AllowPDA=0", "AllowSmoke=y", "PenaltyLowFinish=10", "RopeLength=55.5", "MaxTeams=3",
                    "AcroFlight=1", "Name=Plane name again"}));
    EXPECT_EQ(rd_fpl_wz2.wzcount, 2);
    EXPECT_TRUE(rd_fpl_wz2.randomizeweatheroneachflight);
    EXPECT_EQ(rd_fpl_2.wznam(0), "Base");
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(0), 183.5f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(0), 6.5f);
    // Celsius in the plan, kelvin in the record: 20 + 273.15 = 293.15.
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalstemp(0), 293.15f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalsinversionheight(0), 2813.0f);
    EXPECT_EQ(rd_fpl_wz2.winddirvariation(0), 3);
    EXPECT_FLOAT_EQ(rd_fpl_wz2.thermalsoverdevelopment(0), 0.5f);
    // 1013.25 in the plan becomes 101325 in the record, a factor of 100. The second line,
    // "Pressure=abc", holds no number and does not disturb the value.
    EXPECT_FLOAT_EQ(rd_fpl_4.pressure, 101325.0f);
    EXPECT_EQ(rd_fpl_2.wznam(1), "Second");
    EXPECT_EQ(rd_fpl_wz2.pointcount(1), 4);
    // The indices of wzp are coordinate (1 for X, 2 for Y), corner, zone. "Polygon3X" names only
    // the corner, so the zone is the one from the header, 1.
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(1, 3, 1), 1000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(2, 3, 1), -2000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(1), 9.0f);
    EXPECT_EQ(rd_fpl_wz2.highcloudscoverage(1), 3);
    EXPECT_EQ(ggg001.glclass, "Standard");
    EXPECT_EQ(ggg001.glskin, "Red");
    // "Water=" with nothing behind it reads as 0.
    EXPECT_FLOAT_EQ(gggmas.wmass, 0.0f);
    EXPECT_FLOAT_EQ(gggmas.fmass, 4.5f);
    EXPECT_FLOAT_EQ(ggg002.cgbias, 1.5f);
    EXPECT_EQ(ggg002.glseat, 2);
    // Flags accept Y in either case as well as 1: "Bugwipers=Y", "AllowSmoke=y" and "AAT=1" all
    // come out true, "AllowPDA=0" false.
    EXPECT_TRUE(ggg002.qbugwipers);
    EXPECT_EQ(rd_fpl_6.taskdate, 45292);
    // TaskDate counts days from 30 December 1899, whose Julian day number is 2415019: 2415019 +
    // 45292 = 2460311.
    EXPECT_EQ(rd_fpl_4.jdate, 2460311);  // 1 January 2024
    EXPECT_FLOAT_EQ(rd_fpl_6.starttime, 13.5f);
    EXPECT_TRUE(rd_fpl_6.qaat);
    EXPECT_FLOAT_EQ(rd_fpl_6.t_aat(), 2.0f);
    EXPECT_FALSE(rd_fpl_6.qpda());
    EXPECT_TRUE(rd_fpl_6.allowsmoke);
    EXPECT_EQ(rd_fpl_6.penaltylowfinish, 10);
    EXPECT_FLOAT_EQ(rd_fpl_6.ropelength, 55.5f);
    EXPECT_EQ(rd_fpl_6.maxteams, 3);
    EXPECT_EQ(rd_fpl_6.acroflight, 1);
    // "[GameOptions]" is no section header: the plane section still holds.
    EXPECT_EQ(ggg001.glider, "Plane name again");
    EXPECT_FLOAT_EQ(gggpol.vmin, 20.0f);
}

TEST_F(ReadFpl, GenerationTwoPlan) {
    // These three go straight into the shared record before the read. Two must still be there
    // afterwards, and the third must give way to the plan's own "AATTime" line.
    rd_fpl_6.maxstartgroundspeed = 170;
    rd_fpl_6.aattime = 1.5f;
    rd_fpl_6.qaat = true;
    read_text(plan({"[Version]", "Condor version=2100", "[Task]", "Landscape=Slovenia2", "Count=2", "[Weather]",
                    "WindDir=90", "WindSpeed=3", "[GameOptions]", "AATTime=0.5"}));
    EXPECT_EQ(rd_fpl_0.fpl_vers, 2);
    // A generation 2 plan puts its wind directly under "[Weather]" with no zone headers. The
    // reader stores it as a single zone 0 named "Base" with no polygon corners.
    EXPECT_EQ(rd_fpl_wz2.wzcount, 1);
    EXPECT_EQ(rd_fpl_2.wznam(0), "Base");
    EXPECT_EQ(rd_fpl_wz2.pointcount(0), 0);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(0), 90.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(0), 3.0f);
    // The values set before the plan come back when it says generation 2; later lines still count.
    EXPECT_EQ(rd_fpl_6.maxstartgroundspeed, 170);
    EXPECT_TRUE(rd_fpl_6.qaat);
    EXPECT_FLOAT_EQ(rd_fpl_6.aattime, 0.5f);
    EXPECT_EQ(rd_fpl_2.landscape, "Slovenia2");
}

TEST_F(ReadFpl, EmbeddedPlanLinesEndAtTheFlightInformation) {
    // Plan lines embedded in a flight file carry the prefix LCONFPL, which is taken off before the
    // line is read. The blank line between two sections does not end the plan; the flight
    // information line does, so "Third" is not added to the description.
    read_text(plan({"LCONFPL[Task]", "LCONFPLCount=2", "LCONFPLTPName0=Home", "", "LCONFPL[Description]",
                    "LCONFPLText=First", "LCONFPLSecond", "LCONFlightInfoRaceID=1", "LCONFPLThird"},
                   "\r\n"),
              "flight.igc");
    EXPECT_EQ(rd_fpl_0.nb_wp, 2);
    EXPECT_EQ(rd_fpl_2.tpnam(0), "Home");
    EXPECT_EQ(rd_fpl_0.nb_fpldesc, 2);
    EXPECT_EQ(rd_fpl_2.fpldesc(1), "First");
    EXPECT_EQ(rd_fpl_2.fpldesc(2), "Second");
    EXPECT_EQ(rd_fpl_2.fpl_000, "flight.igc");
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(nl, 5);
    // The line that ends the plan is not counted, hence 2 lines, and the "Count=3" behind it has
    // no effect on the 2 already read.
    read_text(plan({"LCONFPL[Task]", "LCONFPLCount=2", "LCONFlightInfoRaceID=1", "LCONFPLCount=3"}));
    EXPECT_EQ(rd_fpl_0.nb_wp, 2);
    EXPECT_EQ(nl, 2);
    EXPECT_EQ(ios, 0);
}

TEST_F(ReadFpl, Description) {
    // "Text=" opens the description, and the lines after it belong to it until a blank one. That
    // blank line ends the whole read, so the "[Task]" section below is not reached: the count
    // stays 0 and ios is 0 instead of -1.
    read_text(plan({"[Description]", "Text=Line 1", "Line 2", "Line 3", "", "Line 5", "[Task]", "Count=4"}));
    EXPECT_EQ(rd_fpl_0.nb_fpldesc, 3);
    EXPECT_EQ(rd_fpl_2.fpldesc(3), "Line 3");
    EXPECT_EQ(rd_fpl_0.nb_wp, 0);
    EXPECT_EQ(ios, 0);
    // The table holds 16 description lines, numbered from 1. Twenty are offered; the last four are
    // dropped while the read goes on to the end of the text.
    std::vector<std::string> many = {"Text=1"};
    for (int i = 2; i <= 20; ++i) many.push_back(std::to_string(i));
    read_text(plan(many));
    EXPECT_EQ(rd_fpl_0.nb_fpldesc, 16);
    EXPECT_EQ(rd_fpl_2.fpldesc(16), "16");
    EXPECT_EQ(ios, -1);
}

TEST_F(ReadFpl, DisabledAirspaces) {
    // An empty item closes the list, so the 5 after the double comma is not flagged.
    read_text(plan({"DisabledAirspaces=3,17,,5"}));
    EXPECT_TRUE(rd_fpl_5.qas_disa(3));
    EXPECT_TRUE(rd_fpl_5.qas_disa(17));
    EXPECT_FALSE(rd_fpl_5.qas_disa(5));
    EXPECT_EQ(rd_fpl_0.last_dis_as, 17);
    // A line with an empty list gives 0, unlike the -1 of a plan that has no such line. The flag
    // of zone 3 from the previous read must be gone as well.
    read_text(plan({"DisabledAirspaces="}));
    EXPECT_EQ(rd_fpl_0.last_dis_as, 0);
    EXPECT_FALSE(rd_fpl_5.qas_disa(3));
    // A list of every zone of a big landscape is taken whole, whatever the landscape's file says.
    std::string list = "DisabledAirspaces=";
    for (int i = 0; i <= 2000; ++i) list += std::to_string(i) + ",";
    read_text(plan({"[Version]", "Condor version=3100", "[Task]", "PZCount=0", list}));
    EXPECT_TRUE(rd_fpl_5.qas_disa(0));
    EXPECT_TRUE(rd_fpl_5.qas_disa(1999));
    EXPECT_TRUE(rd_fpl_5.qas_disa(2000));
    EXPECT_EQ(rd_fpl_0.last_dis_as, 2000);
    // Indices outside the table are refused with one message naming the file; the others stand.
    read_text(plan({"DisabledAirspaces=4,9000,-2,8192,x,6"}), "hostile.fpl");
    EXPECT_TRUE(rd_fpl_5.qas_disa(4));
    EXPECT_TRUE(rd_fpl_5.qas_disa(8192));
    EXPECT_TRUE(rd_fpl_5.qas_disa(6));
    // This is the highest index flagged, not the last one in the list, which is 6.
    EXPECT_EQ(rd_fpl_0.last_dis_as, 8192);
    // The exact count covers all reads of this test: the earlier lists raised no notice, and the
    // last one raised one for its refused indices together.
    ASSERT_EQ(env.notices().size(), 1u);
    EXPECT_NE(env.notices()[0].find("hostile.fpl"), std::string::npos);
}

TEST_F(ReadFpl, PenaltyZonesAndPolygons) {
    // In "PZPos2Y4" the digits are corner 2 and zone 4, with the coordinate letter between them. A
    // missing zone number means the zone used last, so "PZPos0X" and "PZTop" both go to zone 4.
    // Zone 4 is accepted although PZCount is 2: indices are held against the table, not against
    // the count.
    read_text(plan({"[Task]", "PZCount=2", "PZPos2Y4=1500.5", "PZPos0X=10", "PZBase4=300", "PZTop=2000",
                    "PZPenaltyTimeFactor4=5", "PZPosX0=7", "PZPos1Z0=9", "[Weather]", "[WeatherZone3]",
                    "Polygon0X=12.5", "Polygon0X5=22.5", "WindDir=45", "PolygonY=-1"}));
    EXPECT_EQ(rd_fpl_0.nb_pz, 2);
    EXPECT_FLOAT_EQ(rd_fpl_1.pzp(2, 2, 4), 1500.5f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pzp(1, 0, 4), 10.0f);  // zone 4 stays the current one
    // The first index of pza picks the value: 1 is the base, 2 the top and 3 the penalty time
    // factor.
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(1, 4), 300.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(2, 4), 2000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(3, 4), 5.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pzp(1, 0, 0), 7.0f);  // no corner number: the last one, 0
    // The highest zone index met in the lines, kept separately from the count the plan states.
    EXPECT_EQ(rd_fpl_0.npzmax, 4);
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(1, 0, 3), 12.5f);
    // A zone number in a polygon key moves the current zone too. After "Polygon0X5" the wind
    // direction and "PolygonY" go to zone 5, although the last header was "[WeatherZone3]".
    // "PolygonY" names no corner and keeps corner 0.
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(1, 0, 5), 22.5f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(5), 45.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(2, 0, 5), -1.0f);
}

TEST_F(ReadFpl, IndicesAndCountsOutsideTheirTablesAreRefused) {
    struct Case {
        const char* line;
        const char* section;
    };
    // Indices fail just past the end of their tables and below zero: 31 for turnpoints, 11 for
    // penalty zones, 4 for their corners, 17 for weather zones and their corners. A landscape name
    // becomes a folder and file name below the simulator's folder, so one with a slash is refused
    // too.
    const std::vector<Case> cases = {
        {"TPName31=x", "[Task]"},       {"TPPosX-1=5", "[Task]"},         {"TPRadius99999999=1", "[Task]"},
        {"PZBase11=1", "[Task]"},       {"PZPos4X0=1", "[Task]"},         {"PZPos0X11=1", "[Task]"},
        {"PZPos-1Y0=1", "[Task]"},      {"[WeatherZone17]", "[Weather]"}, {"[WeatherZone-1]", "[Weather]"},
        {"Polygon17X=1", "[Weather]"},  {"Polygon0X17=1", "[Weather]"},   {"Landscape=../etc", "[Task]"},
        {"Landscape=A/B", "[Task]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Notices and error counts add up over the loop, so each case is measured against its own
        // starting point and must add exactly one of each.
        const std::size_t before = env.notices().size();
        const int32_t errors = cmndta001.nberr;
        read_text(plan({c.section, c.line, "Name=after"}), "bad.fpl");
        EXPECT_EQ(result, 1);  // the plan itself stands
        EXPECT_EQ(cmndta001.nberr, errors + 1);
        ASSERT_EQ(env.notices().size(), before + 1);
        EXPECT_NE(env.notices().back().find("bad.fpl"), std::string::npos) << env.notices().back();
        // The bad line must leave no trace in the counts or the landscape name, even though the
        // rest of the plan is kept.
        EXPECT_EQ(rd_fpl_0.nb_wp, 0);
        EXPECT_EQ(rd_fpl_0.nb_pz, 0);
        EXPECT_EQ(rd_fpl_wz2.pointcount(0), 0);
        EXPECT_EQ(rd_fpl_2.landscape, "");
    }
    // Index 30 and 16 are the last ones of their tables.
    read_text(plan({"[Task]", "TPName30=last", "[Weather]", "[WeatherZone16]", "Name=z16", "Polygon16X=3"}));
    EXPECT_EQ(rd_fpl_2.tpnam(30), "last");
    EXPECT_EQ(rd_fpl_2.wznam(16), "z16");
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(1, 16, 16), 3.0f);
}

// A count outside its table is cut to the table with a warning naming the file.
TEST_F(ReadFpl, CountsOutsideTheirTablesAreCut) {
    struct Case {
        const char* line;
        const char* section;
        // Called only after the read, so it fetches the value that read left in the shared record.
        std::function<int32_t()> got;
        int32_t want;
    };
    // maxpz, maxwz and maxwzpt are last indices, and tables start at 0, so the largest count is
    // one more than each. Negative counts become 0. A turnpoint count that is too large is not in
    // this list, because it refuses the plan instead of being cut.
    const std::vector<Case> cases = {
        {"PZCount=12", "[Task]", [] { return rd_fpl_0.nb_pz; }, maxpz + 1},
        {"PZCount=-1", "[Task]", [] { return rd_fpl_0.nb_pz; }, 0},
        {"Count=-1", "[Task]", [] { return rd_fpl_0.nb_wp; }, 0},
        {"WZCount=18", "[Weather]", [] { return rd_fpl_wz2.wzcount; }, maxwz + 1},
        {"PointCount=18", "[Weather]", [] { return rd_fpl_wz2.pointcount(0); }, maxwzpt + 1},
        {"PointCount=-3", "[Weather]", [] { return rd_fpl_wz2.pointcount(0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::size_t before = env.notices().size();
        const int32_t errors = cmndta001.nberr, warnings = cmndta001.nbwarn;
        read_text(plan({c.section, c.line, "Name=after"}), "cut.fpl");
        EXPECT_EQ(result, 1);
        // A cut count is a warning, not an error: nberr must stay put while nbwarn rises by one.
        EXPECT_EQ(cmndta001.nberr, errors);
        EXPECT_EQ(cmndta001.nbwarn, warnings + 1);
        ASSERT_EQ(env.notices().size(), before + 1);
        EXPECT_NE(env.notices().back().find("cut.fpl"), std::string::npos) << env.notices().back();
        EXPECT_EQ(c.got(), c.want);
    }
}

// Values that read but are no usable number skip their line with a warning; the plan stands.
TEST_F(ReadFpl, NonFiniteAndHugeValuesAreSkipped) {
    struct Case {
        const char* line;
        const char* section;
    };
    // Besides NaN and infinity, the list has finite numbers that do not fit their target. 1e30 and
    // -3e9 exceed a 32-bit integer, whose lower limit is about -2.1e9. 1e37 fits a float, but
    // times 100 for the pressure it would pass the float limit of about 3.4e38.
    const std::vector<Case> cases = {
        {"TPPosX1=NaN", "[Task]"},       {"TPPosY1=inf", "[Task]"},       {"TPPosZ1=-Infinity", "[Task]"},
        {"TPRadius1=1e30", "[Task]"},    {"TPAngle1=-3e9", "[Task]"},     {"TPAltitude1=nan", "[Task]"},
        {"PZBase0=inf", "[Task]"},       {"PZPos0X0=NaN", "[Task]"},      {"StartTime=nan", "[Task]"},
        {"WindDir=inf", "[Weather]"},    {"ThermalsTemp=nan", "[Weather]"}, {"Polygon0X0=inf", "[Weather]"},
        {"Pressure=1e37", "[Weather]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int32_t warnings = cmndta001.nbwarn;
        // Good values for point 1 come first and the bad line last. The checks below can then tell
        // a skipped line, which leaves 5000 and 500, from one that reset the field.
        read_text(plan({"[Task]", "Count=3", "TPPosX1=5000", "TPPosX2=8000", "TPRadius1=500", c.section, c.line}),
                  "nan.fpl");
        EXPECT_EQ(result, 1);
        EXPECT_EQ(cmndta001.nbwarn, warnings + 1);
        EXPECT_NE(env.log().find(std::string("Value ignored: ") + c.line), std::string::npos) << env.log();
        // A single NaN position would spread through the leg lengths into the total, so the total
        // is checked even where the bad line concerns something else.
        EXPECT_TRUE(std::isfinite(rd_fpl_4.dist_tot));
        EXPECT_FLOAT_EQ(rd_fpl_1.tpx(1), 5000.0f);
        EXPECT_EQ(rd_fpl_1.tprad(1), 500);
        EXPECT_TRUE(std::isfinite(rd_fpl_1.pzp(1, 0, 0)) && std::isfinite(rd_fpl_wz1.winddir(0)));
    }
}

TEST_F(ReadFpl, LineEndsByteOrderMarkAndLeadingBlankLines) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        // The byte order mark sits on a line that is otherwise blank. It has to be taken off
        // before the blank test, or that line would not count as blank. The two leading blank
        // lines are left out of nl, which ends at 2 for each kind of line end.
        read_text("\xEF\xBB\xBF" + std::string(eol) + eol + plan({"[Task]", "Count=3"}, eol));
        EXPECT_EQ(rd_fpl_0.nb_wp, 3) << int(eol[0]);
        EXPECT_EQ(nl, 2);
    }
}

// A plan that cannot be read is not taken: result 0 with an error naming the file and the reason.
TEST_F(ReadFpl, UnitNotOpenLeavesEverythingSetUp) {
    // Leftovers of an earlier plan. They must be cleared even though there is nothing to read, and
    // even though the second argument is false here, unlike in read_text.
    rd_fpl_0.nb_wp = 5;
    ggg001.glider = "ASW28";
    TextUnit unit;
    // The unit keeps the name after the failed open; the error text checked below takes the file
    // name and reason from it.
    EXPECT_FALSE(unit.open(env.path("missing.fpl").string()));
    EXPECT_NE(unit.status(), 0);
    const int32_t errors = cmndta001.nberr;
    result = read_fpl_to_records(unit, false, false, nl, ios);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cmndta001.nberr, errors + 1);
    EXPECT_NE(env.log().find("missing.fpl\nCannot read the file: No such file or directory"), std::string::npos)
        << env.log();
    EXPECT_EQ(ios, ios_fpl_not_open);
    EXPECT_EQ(nl, 0);
    EXPECT_EQ(rd_fpl_0.nb_wp, 0);
    EXPECT_EQ(ggg001.glider, "");
}

TEST_F(ReadFpl, FileThatIsNoPlanIsNotTaken) {
    // Paths that exist but are not regular files must fail like a missing one. Opening some of
    // them can block, as a pipe without a writer does, so a hang here is a failure as well.
    std::vector<std::string> files = rg_test::not_regular_files(env.path("pipe.fpl")).all();
    files.push_back(env.path("missing.fpl").string());
    files.push_back(env.path("").string());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        result = read_fpl_file_to_records(f, false, false, nl, ios);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ios, ios_fpl_not_open);
    }
}

// A second plan starts from nothing: the first one's date, start time and weather set-up go.
TEST_F(ReadFpl, NothingOfThePlanReadBeforeStays) {
    read_text(plan({"[Task]", "TaskDate=44000", "StartTime=13.5", "[Weather]", "WZCount=3",
                    "RandomizeWeatherOnEachFlight=1"}));
    // These are assertions, not expectations: if the first plan had not set the values, finding
    // them empty after the second would prove nothing.
    ASSERT_EQ(rd_fpl_6.taskdate, 44000);
    ASSERT_NE(rd_fpl_4.jdate, 0);
    ASSERT_FLOAT_EQ(rd_fpl_6.starttime, 13.5f);
    ASSERT_EQ(rd_fpl_wz2.wzcount, 3);
    ASSERT_TRUE(rd_fpl_wz2.randomizeweatheroneachflight);
    read_text(plan({"[Task]", "Count=2"}));
    EXPECT_EQ(rd_fpl_6.taskdate, 0);
    EXPECT_EQ(rd_fpl_4.jdate, 0);
    EXPECT_FLOAT_EQ(rd_fpl_6.starttime, 0.0f);
    EXPECT_EQ(rd_fpl_wz2.wzcount, 0);
    EXPECT_FALSE(rd_fpl_wz2.randomizeweatheroneachflight);
}

// The disabled-airspace line is read in time that grows with its length, and cut at the length
// of the longest real list (every zone of the table, four digits and a comma each).
TEST_F(ReadFpl, LongDisabledAirspaceLineIsBoundedAndQuick) {
    std::string line = "DisabledAirspaces=";
    for (int k = 0; k < 200000; ++k) line += std::to_string(k % 8000 + 1) + ",";  // about 1 MB
    const auto t0 = std::chrono::steady_clock::now();
    read_text(plan({"[Task]", line, "Count=3"}));
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::seconds(20));  // the quadratic parse took minutes
    EXPECT_EQ(rd_fpl_0.nb_wp, 3);                // the lines after it are read
    // Items up to the cut (5 * 8192 + 24 characters of the line) are taken.
    EXPECT_TRUE(rd_fpl_5.qas_disa(1));
    EXPECT_TRUE(rd_fpl_5.qas_disa(8000));
    EXPECT_NE(env.log().find("DisabledAirspaces line of"), std::string::npos);
    // A list of every zone of the table is taken whole.
    std::string all = "DisabledAirspaces=";
    // Indices 0 to 8192 with their commas and the key take 39872 characters, still under the cut,
    // so all 8193 flags must be set. The list has no comma at its end.
    for (int k = 0; k <= 8192; ++k) all += std::to_string(k) + (k < 8192 ? "," : "");
    read_text(plan({"[Task]", all}));
    EXPECT_EQ(rd_fpl_0.last_dis_as, 8192);
    int flagged = 0;
    for (int k = 0; k <= 8192; ++k) flagged += rd_fpl_5.qas_disa(k);
    EXPECT_EQ(flagged, 8193);
}

TEST_F(ReadFpl, AirspaceOfTheLandscape) {
    const auto inst = env.path("Condor3");
    std::filesystem::create_directories(inst / "Landscapes" / "AA3");
    // Zones are counted by the lines that start with "AC": D, C and R make 3. The "AN" line does
    // not count, nor does the one that starts with an asterisk.
    write_file(inst / "Landscapes" / "AA3" / "AA3.air", "AC D\nAN one\nAC C\n* AC no\nAC R\n");
    inst00.instpath3 = inst.string();
    // The file is looked up as Landscapes, then the landscape's name as folder, then the same name
    // with ".air", below the recorded install folder.
    read_text(plan({"[Version]", "Condor version=3100", "[Task]", "Landscape=AA3"}));
    EXPECT_EQ(rd_fpl_0.nb_as_zones, 3);
    EXPECT_EQ(get_airspace_size((inst / "Landscapes" / "AA3" / "AA3.air").string()), 3);
    // No such landscape: the message box, and no zones.
    read_text(plan({"[Version]", "Condor version=3100", "[Task]", "Landscape=Other"}));
    EXPECT_EQ(rd_fpl_0.nb_as_zones, 0);
    EXPECT_NE(env.dialogs().find("Airspace file : error opening"), std::string::npos) << env.dialogs();
    // A generation-2 plan does not look.
    inst00.instpath3.clear();
    // The dialog text only grows, so an unchanged string afterwards shows that the read opened no
    // further box. With the folder cleared, there is no landscape file to find.
    const std::string before = env.dialogs();
    read_text(plan({"[Version]", "Condor version=2100", "[Task]", "Landscape=AA3"}));
    EXPECT_EQ(env.dialogs(), before);
}

// The simulator's folder is the one the caller passes: the recorded install folder is neither read
// nor written.
TEST_F(ReadFpl, SimulatorFolderIsTheOnePassedIn) {
    for (const char* inst : {"given", "recorded"}) {
        std::filesystem::create_directories(env.path(inst) / "Landscapes" / "AA3");
        // The two files differ in their number of zones, 2 against 5, so the count alone tells
        // which folder was read.
        write_file(env.path(inst) / "Landscapes" / "AA3" / "AA3.air",
                   std::string(inst) == "given" ? "AC D\nAC C\n" : "AC D\nAC C\nAC R\nAC Q\nAC P\n");
    }
    inst00.instpath3 = env.path("recorded").string();
    TextUnit unit;
    unit.open_text(plan({"[Version]", "Condor version=3100", "[Task]", "Landscape=AA3"}), "given.fpl");
    FplReadOptions o;
    o.condor3_folder = env.path("given").string();
    // read_fpl returns the plan in r.plan, so the checks use that and not the shared records.
    const FplRead r = read_fpl(unit, o);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.plan.f0.nb_as_zones, 2);
    EXPECT_EQ(inst00.instpath3, env.path("recorded").string());
    // No folder given: no landscape airspace file is found.
    unit.open_text(plan({"[Version]", "Condor version=3100", "[Task]", "Landscape=AA3"}), "none.fpl");
    EXPECT_EQ(read_fpl(unit, FplReadOptions{}).plan.f0.nb_as_zones, 0);
}

// ---- The public sample plans --------------------------------------------------------------------------

struct RealPlan {
    const char* file;
    int32_t fpl_vers;
    const char* landscape;
    int32_t nb_wp;
    const char* tp1;
    int32_t nb_pz;
    int32_t wzcount;
    int32_t disabled;     // zones flagged
    int32_t last_dis_as;
    const char* glider;
    int32_t taskdate;
    float dist_tot;
};
// GoogleTest finds this overload through the argument's type and prints the file name for a
// parameter; without it, a failure would show the raw bytes of the struct.
void PrintTo(const RealPlan& p, std::ostream* os) { *os << p.file; }

// ReadFpl already brings the test base class, so only the parameter interface is added. The
// fixture members and GetParam are then both at hand.
class RealPlans : public ReadFpl, public ::testing::WithParamInterface<RealPlan> {};

TEST_P(RealPlans, Read) {
    RG_REQUIRE_DATA();
    const RealPlan& c = GetParam();
    // The file is opened by path here, which covers the route that read_text leaves out.
    result = read_fpl_file_to_records(data_file(std::string("fpl/") + c.file).string(), false, false, nl, ios);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(rd_fpl_0.fpl_vers, c.fpl_vers);
    EXPECT_EQ(rd_fpl_2.landscape, c.landscape);
    EXPECT_EQ(rd_fpl_0.nb_wp, c.nb_wp);
    EXPECT_EQ(rd_fpl_2.tpnam(1), c.tp1);
    EXPECT_EQ(rd_fpl_0.nb_pz, c.nb_pz);
    EXPECT_EQ(rd_fpl_wz2.wzcount, c.wzcount);
    int32_t flagged = 0;
    // The limit is itself a valid index, so the loop includes it. The number of flags and the
    // highest index are separate checks: one sample flags 9 zones, the highest being 1338.
    for (int i = 0; i <= cmaxdisabledairspaceblockscount; ++i) flagged += rd_fpl_5.qas_disa(i) ? 1 : 0;
    EXPECT_EQ(flagged, c.disabled);
    EXPECT_EQ(rd_fpl_0.last_dis_as, c.last_dis_as);
    EXPECT_EQ(ggg001.glider, c.glider);
    EXPECT_EQ(rd_fpl_6.taskdate, c.taskdate);
    // The totals go beyond 200000, where neighbouring floats are about 0.016 apart, and rounding
    // adds up over the legs. The half-unit margin absorbs that.
    EXPECT_NEAR(rd_fpl_4.dist_tot, c.dist_tot, 0.5f);
    // Sample plans must read without a single notice, so a limit set too tight for real plans
    // shows up here.
    EXPECT_TRUE(env.notices().empty());
    EXPECT_FLOAT_EQ(gggpol.vmin, 20.0f);
}

// A new sample needs a row with all values and its file in the fpl data folder. The row's file
// name also becomes part of the test's name, so it must be unique.
INSTANTIATE_TEST_SUITE_P(
    Samples, RealPlans,
    ::testing::Values(
        RealPlan{"default.fpl", 1, "Provence-Oisans2", 6, "Go", 0, 0, 0, -1, "ASG29", 41811, 126473.56f},
        RealPlan{"condorclub_race_AA3_pz1_6tp.fpl", 3, "AA3", 6, "Samedan", 1, 1, 9, 1338, "Antares18S", 46208,
                 231502.44f},
        RealPlan{"downloads_LakeKeepitC3_213km_6tp.fpl", 3, "LakeKeepitC3", 6, "NewTP", 0, 3, 27, 26, "JS3-15",
                 46069, 213605.61f},
        RealPlan{"local_Slovenia3_winch_8tp.fpl", 3, "Slovenia3", 8, "NewTP", 3, 3, 576, 1438, "DuoDiscus", 46194,
                 124882.05f},
        RealPlan{"race_AA3_8tp.fpl", 3, "AA3", 8, "Forchat-Mt", 0, 1, 1427, 1438, "Antares18S", 46176,
                 168996.47f}),
    [](const ::testing::TestParamInfo<RealPlan>& i) {
        std::string n = i.param.file;
        // GoogleTest accepts only letters, digits and underscores in these names, so "default.fpl"
        // becomes "default_fpl". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Looks deeper into one sample than the table above does: corners, heights, weather and masses.
// The indices follow the same order as in the written plans, so pzp(2, 3, 2) is the Y of corner 3
// of zone 2.
TEST_F(ReadFpl, RealPlanDetails) {
    RG_REQUIRE_DATA();
    read_fpl_file_to_records(data_file("fpl/local_Slovenia3_winch_8tp.fpl").string(), false, false, nl, ios);
    EXPECT_FLOAT_EQ(rd_fpl_1.pzp(1, 0, 0), 304102.09375f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pzp(2, 3, 2), 251856.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(2, 1), 10000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.pza(3, 2), 5.0f);
    EXPECT_EQ(rd_fpl_2.wznam(2), "Weather zone 2");
    EXPECT_EQ(rd_fpl_wz2.pointcount(1), 4);
    EXPECT_FLOAT_EQ(rd_fpl_1.wzp(1, 0, 1), 302188.21875f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(1), 12.87619972229f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.movespeed(1), 13.8888893127441f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalstemp(0), 295.15f);
    EXPECT_EQ(rd_fpl_1.tpang(1), 180);
    EXPECT_FLOAT_EQ(gggmas.wmass, 169.0f);
    EXPECT_FLOAT_EQ(gggmas.fmass, 80.0f);
    EXPECT_TRUE(rd_fpl_5.qas_disa(141));
    EXPECT_TRUE(rd_fpl_wz2.randomizeweatheroneachflight);
}

}  // namespace

namespace {

// Plan lines with random indices and values never make the reader write outside its tables.
TEST_F(ReadFpl, GarbagePlansNeverOverrun) {
    // The fixed seed and plain remainders, with no library distribution, give the same garbage on
    // every run, so a failure can be repeated.
    std::mt19937 rng(11);
    const char* keys[] = {"TPName", "TPPosX", "TPRadius", "TPAzimuth", "PZPos", "PZBase", "Polygon", "[WeatherZone",
                          "Count=", "PZCount=", "WZCount=", "PointCount=", "Name=", "DisabledAirspaces=", "Text=",
                          "Condor version=", "[Task]", "[Weather]", "[Plane]", "LCONFPL", "WindDir="};
    for (int k = 0; k < 60; ++k) {
        std::string text;
        for (int n = 0; n < 150; ++n) {
            // Starting from a real key gets the line past the key match; the random tail then
            // supplies indices and values, most of them far out of range.
            std::string line = keys[rng() % std::size(keys)];
            const std::size_t len = rng() % 40;
            for (std::size_t i = 0; i < len; ++i) {
                const unsigned r = rng() % 100;
                // Of 100 draws, 55 give a digit, 39 one of the characters that structure a plan
                // line, and 6 an arbitrary byte. Such a byte can be a line end and split the line
                // in two.
                line += r < 55 ? char('0' + rng() % 10)
                        : r < 62 ? '-' : r < 70 ? 'X' : r < 76 ? 'Y' : r < 84 ? '=' : r < 90 ? ',' : r < 94 ? ']' : char(rng() % 256);
            }
            text += line + "\n";
        }
        read_text(text, "garbage.fpl");
        // Assertions stop at the first plan that breaks a limit. The bounds are the ones the
        // earlier tests establish, and they must hold whether a plan is taken, cut or refused: 31
        // turnpoints at most, and one more than the last index for the zone tables.
        ASSERT_GE(rd_fpl_0.nb_wp, 0);
        ASSERT_LE(rd_fpl_0.nb_wp, 31);
        ASSERT_LE(rd_fpl_0.nb_pz, maxpz + 1);
        ASSERT_LE(rd_fpl_wz2.wzcount, maxwz + 1);
        ASSERT_LE(rd_fpl_0.last_dis_as, cmaxdisabledairspaceblockscount);
    }
}

}  // namespace
