/*
 * Checks the text that write_fpl_V3 produces for a flight plan, in the tagged IGC form and in the
 * plain form. A test fills the shared records, has plan_in_records gather them into one plan,
 * writes that to a string stream and inspects the lines. A second group checks how a single real
 * is turned into text. The last group writes a plan, clears the records, reads the text back and
 * compares snapshots taken before and after. Because the records are shared by the whole program,
 * they have to be filled before the text is made and cleared between cases, or one case's values
 * would show up in the next.
 */
#include "tasks/write_fpl_V3.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/plan_snapshot.hpp"
#include "fixtures/reader_env.hpp"
#include "foundation/numtext.hpp"
#include "shared/shared_state.hpp"
#include "tasks/read_fpl.hpp"
#include "fixtures/reader_values.hpp"

namespace {

// The expectations count on zeros for whatever a test does not set, which is why the records are
// reset before the test body. The reset afterwards keeps this test's plan away from tests that run
// later in the same process.
class WriteFplV3 : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    void TearDown() override { reset_shared_state(); }

    // The plan as written, and its lines (without their CR LF).
    static std::string text(bool qigc, int32_t* iost = nullptr, std::string_view landscape = "AA3") {
        // A caller that does not care about the status gets a local one starting at 0. The
        // landscape goes in as an argument of its own, so setting it in the records has no effect
        // on this text.
        std::ostringstream os;
        int32_t st = 0;
        write_fpl_V3(os, iost ? *iost : st, qigc, plan_in_records(), landscape);
        return os.str();
    }
    // Splits on CR LF only, so a bare CR or LF would stay inside a line and make the comparisons
    // fail. A blank line becomes an empty string, while the final CR LF adds no extra element:
    // "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b", because p then equals the size and the
    // loop ends.
    static std::vector<std::string> lines(bool qigc) {
        const std::string t = text(qigc);
        std::vector<std::string> out;
        std::size_t p = 0;
        while (p < t.size()) {
            const std::size_t e = t.find("\r\n", p);
            // An ending without CR LF is still returned as a line, so unterminated text is not
            // lost from the checks.
            if (e == std::string::npos) {
                out.push_back(t.substr(p));
                break;
            }
            out.push_back(t.substr(p, e - p));
            p = e + 2;
        }
        return out;
    }
    // rfind with position 0 can match only at the start, which makes it a starts-with test.
    // Prefixes overlap: "PZ" counts PZCount, PZPos, PZBase, PZTop and PZPenaltyTimeFactor lines
    // alike.
    static long count_prefix(const std::vector<std::string>& ls, std::string_view prefix) {
        return std::count_if(ls.begin(), ls.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    // Compares whole lines, so "Count=3" is not satisfied by "PZCount=3" or by "Count=31".
    static bool has(const std::vector<std::string>& ls, std::string_view line) {
        return std::find(ls.begin(), ls.end(), line) != ls.end();
    }
};

TEST_F(WriteFplV3, EveryLineEndsWithCrLfAndTheIgcFormIsTaggedWithoutBlankLines) {
    rd_fpl_0.nb_wp = 2;
    rd_fpl_wz2.wzcount = 1;
    rd_fpl_0.nb_fpldesc = 2;
    rd_fpl_2.fpldesc(1) = "First line";
    rd_fpl_2.fpldesc(2) = "Second line";
    const std::string t = text(true);
    // Stops here on a shorter text, since the size is unsigned and size minus 2 would wrap round
    // to a huge position.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
    // No bare LF, no bare CR.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') {
            EXPECT_TRUE(i > 0 && t[i - 1] == '\r') << i;
        }
        if (t[i] == '\r') {
            EXPECT_TRUE(i + 1 < t.size() && t[i + 1] == '\n') << i;
        }
    }
    const auto ls = lines(true);
    ASSERT_GE(ls.size(), 2u);
    EXPECT_EQ(ls[0], "LCONFPL[Version]");
    EXPECT_EQ(ls[1], "LCONFPLCondor version=3000");
    for (const std::string& l : ls) {
        EXPECT_EQ(l.rfind("LCONFPL", 0), 0u) << l;
        // The tag "LCONFPL" is seven characters long, so a blank line that had merely been tagged
        // would have length 7 and fail here.
        EXPECT_GT(l.size(), 7u) << "blank plan line";
    }
    // The description: "Text=" with the first line, the others bare (tagged).
    EXPECT_EQ(ls[ls.size() - 3], "LCONFPL[Description]");
    EXPECT_EQ(ls[ls.size() - 2], "LCONFPLText=First line");
    EXPECT_EQ(ls[ls.size() - 1], "LCONFPLSecond line");
}

TEST_F(WriteFplV3, ThePlainFormHasABlankLineBeforeEachSection) {
    // Two zones give two zone headings; with Task, Weather, Plane, GameOptions and Description
    // that makes the seven blank lines counted below. [Version] opens the text and has none before
    // it.
    rd_fpl_wz2.wzcount = 2;
    const auto ls = lines(false);
    EXPECT_EQ(ls[0], "[Version]");
    EXPECT_EQ(ls[1], "Condor version=3000");
    for (const std::string h : {"[Task]", "[Weather]", "[WeatherZone0]", "[WeatherZone1]", "[Plane]",
                                "[GameOptions]", "[Description]"}) {
        auto it = std::find(ls.begin(), ls.end(), h);
        ASSERT_NE(it, ls.end()) << h;
        // The check looks at the line before the heading, so the heading must not be the first
        // line.
        ASSERT_NE(it, ls.begin());
        EXPECT_EQ(*(it - 1), "") << h;
    }
    // Blank lines only there: seven of them.
    EXPECT_EQ(std::count(ls.begin(), ls.end(), std::string()), 7);
    EXPECT_EQ(count_prefix(ls, "LCONFPL"), 0);
}

TEST_F(WriteFplV3, ThreeTaskPointsGiveThirtyNineTurnpointLinesInOrder) {
    rd_fpl_0.nb_wp = 3;
    rd_fpl_1.tprad(1) = 3000;
    rd_fpl_1.tpx(0) = 12345.5f;
    rd_fpl_2.tpnam(0) = "Start &lt;A&gt;";
    const auto ls = lines(false);
    EXPECT_TRUE(has(ls, "Count=3"));
    auto first = std::find_if(ls.begin(), ls.end(), [](const std::string& l) { return l.rfind("TPName0=", 0) == 0; });
    ASSERT_NE(first, ls.end());
    const std::vector<std::string> keys = {"TPName",     "TPPosX",    "TPPosY",       "TPPosZ",   "TPAirport",
                                           "TPSectorType", "TPSectorDirection", "TPRadius", "TPAngle",
                                           "TPAltitude", "TPWidth",   "TPHeight",     "TPAzimuth"};
    // Thirteen keys per point, grouped by point and not by key. The last line checked is point 2,
    // key 12: 2 * 13 + 12 = 38, so the line at offset 39 must already be PZCount.
    for (int n = 0; n < 3; ++n)
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string& l = *(first + n * 13 + k);
            EXPECT_EQ(l.rfind(keys[k] + std::to_string(n) + "=", 0), 0u) << l;
        }
    EXPECT_EQ(*(first + 39), "PZCount=0");
    // Together with the ordered walk above, the total of 39 shows that no further turnpoint line
    // stands elsewhere in the text.
    EXPECT_EQ(count_prefix(ls, "TP"), 39);
    EXPECT_TRUE(has(ls, "TPRadius1=3000"));
    EXPECT_TRUE(has(ls, "TPPosX0=12345.5"));
    // The escapes the reader made are written as they are.
    EXPECT_TRUE(has(ls, "TPName0=Start &lt;A&gt;"));
    // Set-up values of a point: integers, and reals without decimals.
    EXPECT_TRUE(has(ls, "TPAngle2=0"));
    EXPECT_TRUE(has(ls, "TPHeight2=0"));
}

TEST_F(WriteFplV3, ValuesOfEachFormat) {
    rd_fpl_0.nb_wp = 2;
    rd_fpl_1.tpazi(1) = 90.0f;     // degrees, written in radians
    rd_fpl_1.tprad(0) = 0;         // below 1: written as held
    rd_fpl_1.tpang(0) = -5;
    rd_fpl_1.tpalt(1) = 1500.0f;
    rd_fpl_1.tphei(1) = 2700.25f;
    rd_fpl_1.tpsecdir(1) = -1;
    rd_fpl_wz2.wzcount = 1;
    // Held in kelvin but written in Celsius: 293.15 less 273.15 gives ThermalsTemp=20.
    rd_fpl_wz1.thermalstemp(0) = 293.15f;
    rd_fpl_wz1.winddir(0) = 183.012786865234f;
    rd_fpl_wz2.thermalsoverdevelopment(0) = 0.25f;
    rd_fpl_wz2.randomizeweatheroneachflight = true;
    rd_fpl_6.ropelength = 40.0f;
    rd_fpl_6.qaat = true;
    rd_fpl_6.allowpda = true;
    rd_fpl_6.taskdate = 46208;
    // Six decimals would give 0.016667, which reads back as a different float, so more digits are
    // expected here. WindDir above needs only six: 183.012787 reads back as the value held.
    rd_fpl_6.racestartdelay = 0.0166666675359011f;
    ggg001.glider = "Antares18S";
    ggg001.glclass = "All";
    ggg002.glseat = 1;
    gggmas.wmass = 100.0f;
    const auto ls = lines(true);
    EXPECT_TRUE(has(ls, "LCONFPLTPAzimuth1=1.5707964"));
    EXPECT_TRUE(has(ls, "LCONFPLTPAzimuth0=0"));
    EXPECT_TRUE(has(ls, "LCONFPLTPRadius0=0"));
    EXPECT_TRUE(has(ls, "LCONFPLTPAngle0=-5"));
    EXPECT_TRUE(has(ls, "LCONFPLTPAltitude1=1500"));
    EXPECT_TRUE(has(ls, "LCONFPLTPHeight1=2700.25"));
    EXPECT_TRUE(has(ls, "LCONFPLTPSectorDirection1=-1"));
    EXPECT_TRUE(has(ls, "LCONFPLThermalsTemp=20"));
    EXPECT_TRUE(has(ls, "LCONFPLWindDir=183.012787"));
    EXPECT_TRUE(has(ls, "LCONFPLThermalsOverdevelopment=0.25"));
    EXPECT_TRUE(has(ls, "LCONFPLRandomizeWeatherOnEachFlight=1"));
    EXPECT_TRUE(has(ls, "LCONFPLRopeLength=40"));
    EXPECT_TRUE(has(ls, "LCONFPLAAT=1"));
    EXPECT_TRUE(has(ls, "LCONFPLAllowPDA=1"));
    EXPECT_TRUE(has(ls, "LCONFPLAllowSmoke=0"));
    EXPECT_TRUE(has(ls, "LCONFPLTaskDate=46208"));
    EXPECT_TRUE(has(ls, "LCONFPLRaceStartDelay=0.016666668"));
    EXPECT_TRUE(has(ls, "LCONFPLName=Antares18S"));
    EXPECT_TRUE(has(ls, "LCONFPLClass=All"));
    // An empty text keeps its key, with nothing after the equals sign; the line is not dropped.
    EXPECT_TRUE(has(ls, "LCONFPLSkin="));
    EXPECT_TRUE(has(ls, "LCONFPLSeat=1"));
    EXPECT_TRUE(has(ls, "LCONFPLWater=100"));
    EXPECT_TRUE(has(ls, "LCONFPLBugwipers=0"));
    // No pressure and no team line.
    EXPECT_EQ(count_prefix(ls, "LCONFPLPressure"), 0);
    EXPECT_EQ(count_prefix(ls, "LCONFPLTeam"), 0);
    // The landscape as passed, without trailing blanks.
    EXPECT_TRUE(has(ls, "LCONFPLLandscape=AA3"));
}

TEST_F(WriteFplV3, PenaltyZones) {
    {
        // With no zone, the one line starting with "PZ" is the count itself.
        const auto ls = lines(false);
        EXPECT_TRUE(has(ls, "PZCount=0"));
        EXPECT_EQ(count_prefix(ls, "PZ"), 1);
    }
    rd_fpl_0.nb_pz = 1;
    // The first index of pzp picks X (1) or Y (2), the second the corner from 0 to 3, the third
    // the zone from 0. In pza the first index picks base, top or penalty factor. The key puts the
    // corner before the axis and the zone last, so pzp(2, 3, 0) appears as PZPos3Y0.
    rd_fpl_1.pzp(1, 0, 0) = 494207.0625f;
    rd_fpl_1.pzp(2, 3, 0) = 364998.1875f;
    rd_fpl_1.pza(1, 0) = 2700.4f;
    rd_fpl_1.pza(2, 0) = 9999.5f;
    // This is the value that tells the rounding rules apart: halves away from zero give -3, halves
    // to even would give -2. With 9999.5 both rules give 10000.
    rd_fpl_1.pza(3, 0) = -2.5f;
    {
        const auto ls = lines(false);
        EXPECT_EQ(count_prefix(ls, "PZPos"), 8);
        // One count line, four corners with X and Y each, and three limits: 12 lines for a single
        // zone.
        EXPECT_EQ(count_prefix(ls, "PZ"), 1 + 8 + 3);
        // Both coordinates are held exactly and lie halfway in the third decimal. The expected
        // texts end on the even digit: .0625 becomes .062 and .1875 becomes .188.
        EXPECT_TRUE(has(ls, "PZPos0X0=494207.062"));
        EXPECT_TRUE(has(ls, "PZPos3Y0=364998.188"));
        // Limits rounded, halves away from zero.
        EXPECT_TRUE(has(ls, "PZBase0=2700"));
        EXPECT_TRUE(has(ls, "PZTop0=10000"));
        EXPECT_TRUE(has(ls, "PZPenaltyTimeFactor0=-3"));
    }
    // Zone 0 keeps its values from above and zones 1 to 4 are zero but for one coordinate, which
    // shows that the zone number lands at the end of the key. Eleven lines per zone then give 1 +
    // 5 * 11 = 56.
    rd_fpl_0.nb_pz = 5;
    rd_fpl_1.pzp(2, 2, 4) = 1500.5f;
    {
        const auto ls = lines(false);
        EXPECT_TRUE(has(ls, "PZPos2X4=0"));
        EXPECT_TRUE(has(ls, "PZPos2Y4=1500.5"));
        EXPECT_EQ(count_prefix(ls, "PZ"), 1 + 5 * 11);
    }
}

TEST_F(WriteFplV3, DisabledAirspaces) {
    struct Case {
        std::vector<int> flagged;
        int32_t last;
        std::string line;
    };
    // The expected texts follow one rule: a flagged index below the last one is written with a
    // comma after it, and the last index, if flagged, without one. With 3 and 17 flagged and 17 as
    // last index the result is "3,17"; with only 3 flagged nothing follows the comma. A last index
    // of -1 or an unflagged 0 leaves the list empty.
    const std::vector<Case> cases = {
        {{3, 17}, 17, "DisabledAirspaces=3,17"},
        {{}, -1, "DisabledAirspaces="},
        {{}, 0, "DisabledAirspaces="},
        {{0}, 0, "DisabledAirspaces=0"},
        {{3}, 17, "DisabledAirspaces=3,"},        // the last index not flagged: its comma stays
        {{5, 8192}, 8192, "DisabledAirspaces=5,8192"},
        {{5, 40}, 20, "DisabledAirspaces=5,"},    // flags beyond the last index are not written
        {{1, 8192}, 9000, "DisabledAirspaces=1,8192"},  // beyond the table: the table's last index ends it
    };
    for (const Case& c : cases) {
        // Flags would otherwise pile up from case to case, and the 17 of the first case would
        // appear in the later one that expects "3,".
        reset_shared_state();
        for (int n : c.flagged) rd_fpl_5.qas_disa(n) = true;
        rd_fpl_0.last_dis_as = c.last;
        const auto ls = lines(false);
        // The key is written exactly once even when nothing is disabled.
        EXPECT_EQ(count_prefix(ls, "DisabledAirspaces="), 1);
        EXPECT_TRUE(has(ls, c.line)) << c.line;
    }
}

TEST_F(WriteFplV3, WeatherZones) {
    {
        const auto ls = lines(false);
        EXPECT_TRUE(has(ls, "WZCount=0"));
        EXPECT_EQ(count_prefix(ls, "[WeatherZone"), 0);
        // Weather zones and the glider share the key "Name=", so a search for it is only
        // unambiguous when there are no zones. TPName lines start differently and do not count.
        EXPECT_EQ(count_prefix(ls, "Name="), 1);  // the glider's
    }
    rd_fpl_wz2.wzcount = 2;
    rd_fpl_2.wznam(0) = "Base";
    rd_fpl_2.wznam(1) = "North";
    // Only zone 1 has an outline, so the six Polygon lines counted below are its three points with
    // X and Y each. The indices of wzp are axis, point, zone, which makes wzp(1, 2, 1) the X of
    // point 2 in zone 1.
    rd_fpl_wz2.pointcount(1) = 3;
    rd_fpl_1.wzp(1, 2, 1) = 1000.0f;
    rd_fpl_1.wzp(2, 2, 1) = -12.5f;
    rd_fpl_wz1.movedir(1) = 45.0f;
    rd_fpl_wz1.movespeed(1) = 2.5f;
    rd_fpl_wz1.borderwidth(1) = 3000.0f;
    rd_fpl_wz1.thermalstemp(1) = 288.15f;
    const auto ls = lines(false);
    EXPECT_TRUE(has(ls, "WZCount=2"));
    EXPECT_EQ(count_prefix(ls, "Polygon"), 6);
    EXPECT_TRUE(has(ls, "Polygon2X=1000"));
    EXPECT_TRUE(has(ls, "Polygon2Y=-12.5"));
    // Zone 1's block, in order, with its own values under their own keys.
    auto it = std::find(ls.begin(), ls.end(), "[WeatherZone1]");
    ASSERT_NE(it, ls.end());
    const std::vector<std::string> expect = {
        "[WeatherZone1]", "Name=North", "PointCount=3", "Polygon0X=0", "Polygon0Y=0", "Polygon1X=0",
        "Polygon1Y=0",    "Polygon2X=1000", "Polygon2Y=-12.5", "MoveDir=45", "MoveSpeed=2.5",
        "BorderWidth=3000", "WindDir=0", "WindSpeed=0", "WindUpperSpeed=0", "WindDirVariation=0",
        "WindSpeedVariation=0", "WindTurbulence=0", "ThermalsTemp=15", "ThermalsTempVariation=0",
        "ThermalsDew=0", "ThermalsStrength=0", "ThermalsStrengthVariation=0", "ThermalsInversionheight=0",
        "ThermalsOverdevelopment=0", "ThermalsWidth=0", "ThermalsWidthVariation=0", "ThermalsActivity=0",
        "ThermalsActivityVariation=0", "ThermalsTurbulence=0", "ThermalsFlatsActivity=0", "ThermalsStreeting=0",
        "ThermalsBugs=0", "WavesStability=0", "WavesMoisture=0", "HighCloudsCoverage=0", "", "[Plane]"};
    ASSERT_LE(static_cast<std::size_t>(ls.end() - it), ls.size());
    // Makes sure the walk below does not run past the end of the lines. The expected list goes on
    // to the blank line and [Plane], so a surplus key at the end of the zone block fails as well.
    ASSERT_GE(static_cast<std::size_t>(ls.end() - it), expect.size());
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_EQ(*(it + k), expect[k]) << k;
    // A zone without outline points has no polygon line.
    auto z0 = std::find(ls.begin(), ls.end(), "[WeatherZone0]");
    ASSERT_NE(z0, ls.end());
    // After the heading come Name and PointCount, so offset 3 is the first line behind the count.
    // With no points that must be MoveDir.
    EXPECT_EQ(*(z0 + 2), "PointCount=0");
    EXPECT_EQ(*(z0 + 3), "MoveDir=0");
}

TEST_F(WriteFplV3, GameOptionsInOrder) {
    const auto ls = lines(false);
    auto it = std::find(ls.begin(), ls.end(), "[GameOptions]");
    ASSERT_NE(it, ls.end());
    const std::vector<std::string> keys = {
        "TaskDate", "StartTime", "StartTimeWindow", "RaceStartDelay", "AATTime", "IconsVisibleRange",
        "ThermalHelpersRange", "TurnpointHelpersRange", "AAT", "AllowBugwipers", "AllowPDA",
        "AllowRealtimeScoring", "AllowExternalView", "AllowPadlockView", "AllowSmoke", "AllowPlaneRecovery",
        "AllowHeightRecovery", "AllowMidairCollisionRecovery", "PenaltyCloudFlying", "PenaltyPlaneRecovery",
        "PenaltyHeightRecovery", "PenaltyWrongWindowEnterance", "PenaltyWindowCollision",
        "PenaltyAirspaceEnterance", "PenaltyPenaltyZoneEnterance", "PenaltyThermalHelpers",
        "MaxStartGroundSpeed", "PenaltyStartSpeed", "PenaltyHighStart", "PenaltyLowFinish", "RandSeed",
        "StartType", "StartHeight", "BreakProb", "RopeLength", "MaxWingLoading", "MaxTeams", "AcroFlight"};
    // On cleared records integers, reals and flags alike come out as 0, so this walk tests names
    // and order only. Whether a value stands under its own key is left to the tests that set
    // distinct values.
    for (std::size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(*(it + 1 + k), keys[k] + "=0") << k;
    EXPECT_EQ(*(it + 1 + keys.size()), "");
    EXPECT_EQ(*(it + 2 + keys.size()), "[Description]");
    EXPECT_EQ(*(it + 3 + keys.size()), "Text=");
    // The heading, the 38 options, a blank line, [Description] and "Text=" make 42 lines, and
    // nothing may follow. "Text=" is there even when the plan has no description.
    EXPECT_EQ(it + 4 + keys.size(), ls.end());
}

TEST_F(WriteFplV3, CountsBeyondTheTablesWriteWhatTheTablesHold) {
    rd_fpl_0.nb_wp = 40;
    rd_fpl_0.nb_pz = 12;
    rd_fpl_wz2.wzcount = 30;
    // The last zone asks for more points than the table has and gets 17, hence 2 * 17 Polygon
    // lines. The negative count in zone 0 becomes 0, and zones 1 to 15 are 0 anyway, which makes
    // the 16 lines "PointCount=0" below.
    rd_fpl_wz2.pointcount(16) = 100;
    rd_fpl_wz2.pointcount(0) = -3;
    rd_fpl_0.nb_fpldesc = 25;
    // No airspace is flagged, so even this far-off last index has to give an empty list.
    rd_fpl_0.last_dis_as = 100000;
    for (int k = 1; k <= 16; ++k) rd_fpl_2.fpldesc(k) = "line " + std::to_string(k);
    const auto ls = lines(true);
    // The written count is limited together with the lines, so 40 requested points give Count=31
    // and 31 names, numbered 0 to 30. The counts of penalty zones and weather zones are cut to 11
    // and 17 in the same way.
    EXPECT_TRUE(has(ls, "LCONFPLCount=31"));
    EXPECT_EQ(count_prefix(ls, "LCONFPLTPName"), 31);
    EXPECT_TRUE(has(ls, "LCONFPLTPAzimuth30=0"));
    EXPECT_TRUE(has(ls, "LCONFPLPZCount=11"));
    EXPECT_EQ(count_prefix(ls, "LCONFPLPZBase"), 11);
    EXPECT_TRUE(has(ls, "LCONFPLWZCount=17"));
    EXPECT_EQ(count_prefix(ls, "LCONFPL[WeatherZone"), 17);
    EXPECT_EQ(count_prefix(ls, "LCONFPLPolygon"), 2 * 17);
    EXPECT_EQ(count_prefix(ls, "LCONFPLPointCount=0"), 16);
    EXPECT_TRUE(has(ls, "LCONFPLPointCount=17"));
    EXPECT_TRUE(has(ls, "LCONFPLDisabledAirspaces="));
    EXPECT_EQ(ls.back(), "LCONFPLline 16");
    EXPECT_TRUE(has(ls, "LCONFPLText=line 1"));
    // Negative counts write nothing.
    reset_shared_state();
    rd_fpl_0.nb_wp = -2;
    rd_fpl_0.nb_pz = -1;
    rd_fpl_wz2.wzcount = -1;
    const auto neg = lines(false);
    EXPECT_TRUE(has(neg, "Count=0"));
    EXPECT_TRUE(has(neg, "PZCount=0"));
    EXPECT_TRUE(has(neg, "WZCount=0"));
    EXPECT_EQ(count_prefix(neg, "TPName"), 0);
}

TEST_F(WriteFplV3, WriteFailureIsReported) {
    rd_fpl_0.nb_wp = 1;
    {
        std::ostringstream os;
        int32_t iost = 0;
        write_fpl_V3(os, iost, true, plan_in_records(), "AA3");
        EXPECT_EQ(iost, 0);
    }
    {
        // Entry value kept when larger.
        std::ostringstream os;
        // A successful write must not lower a status the caller brings in, so an earlier failure
        // stays visible.
        int32_t iost = 7;
        write_fpl_V3(os, iost, true, plan_in_records(), "AA3");
        EXPECT_EQ(iost, 7);
    }
    {
        std::ostringstream os;
        // With badbit set, the stream refuses all output from the start. Only the sign of the
        // status is checked, not a particular number.
        os.setstate(std::ios::badbit);
        int32_t iost = 0;
        write_fpl_V3(os, iost, true, plan_in_records(), "AA3");
        EXPECT_GT(iost, 0);
    }
}

TEST(FplRealText, ShortestTextUnderTheFormatOrOneThatReadsBack) {
    struct Case {
        float v;
        std::string out;
    };
    // Nine significant digits are enough to identify any float, which is why 492085.71875 may be
    // shortened to 492085.719. For 0.01666666753 six decimals would give 0.016667, another float,
    // so the text grows until it reads back. Large and tiny values are written out in full without
    // an exponent, and negative zero loses its sign.
    const std::vector<Case> cases = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {12345.5f, "12345.5"},
        {40.0f, "40"},
        {0.25f, "0.25"},
        {-12.5f, "-12.5"},
        {492085.71875f, "492085.719"},            // nine digits read back the same
        {0.0166666675359011f, "0.016666668"},     // six decimals would not
        {6.81775665283203f, "6.8177567"},
        {1e20f, "100000002004087734272"},         // no asterisks
        {-3.5e-10f, "-0.00000000035"},
    };
    for (const Case& c : cases) EXPECT_EQ(fpl_real_text(c.v), c.out) << c.v;
    // Trailing zeros and a bare decimal point are dropped under another format too: two decimals
    // would make 40.00, but the text is 40.
    EXPECT_EQ(fpl_real_text(40.0f, "(F12.2)"), "40");
    EXPECT_EQ(fpl_real_text(50.25f, "(F12.2)"), "50.25");
}

TEST(FplRealText, EveryValueReadsBackTheSame) {
    // A fixed seed makes a failure repeatable. The exponents spread the magnitudes from far below
    // 1 up to 2 to the power 24, which takes in values with many leading zeros and values that
    // have no room left for a fraction.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
    std::uniform_int_distribution<int> expo(-12, 24);
    for (int i = 0; i < 20000; ++i) {
        const float v = std::ldexp(mant(rng), expo(rng));
        const std::string t = fpl_real_text(v);
        // Starts at a value that v is most unlikely to have, so a read that reports success
        // without storing anything is noticed.
        float back = 12345.0f;
        ASSERT_TRUE(read_real(t, back)) << t;
        EXPECT_EQ(back, v) << t;
        EXPECT_EQ(t.find_first_of("*eE "), std::string::npos) << t;
    }
}

// ---------------------------------------------------------------------------------------------
// Round trips: a plan read, written in the generation-3 form and read again keeps its values.

class FplRoundTrip : public ::testing::Test {
protected:
    // Every record back to its zero state with the start-up values the readers rely on, so that a
    // value can only come from the text read.
    static void fresh() {
        reset_shared_state();
        // These have to follow the reset, which would otherwise wipe them out.
        verdbg00.qdis_wrn = true;
        rdigc001.enl_thr = 500.0f;
        gggpol.vmin = 20.0f;
    }
    // The plan of the records written (IGC or plain form) and read back with set-up into fresh records.
    static void write_and_read(bool qigc) {
        std::ostringstream os;
        int32_t iost = 0;
        write_fpl_V3(os, iost, qigc, plan_in_records(), rd_fpl_2.landscape);
        ASSERT_EQ(iost, 0);
        // The text is complete in the stream by now. Clearing any earlier would write an empty
        // plan; not clearing at all would let old values hide a key that was never written or
        // read.
        fresh();
        TextUnit unit;
        unit.open_text(os.str(), "written.fpl");
        int32_t nl = 0, ios = 0;
        ASSERT_EQ(rg_test::read_fpl_to_records(unit, false, false, nl, ios, true), 1);
        EXPECT_EQ(ios, -1);  // the whole text read, to its end
    }
    static std::string joined(const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& l : v) s += l + "\n";
        return s;
    }
    rg_test::ReaderEnv env_;
};

TEST_F(FplRoundTrip, RealGenerationThreePlansKeepEveryValue) {
    RG_REQUIRE_DATA();
    for (const char* name : {"condorclub_race_AA3_pz1_6tp.fpl", "downloads_LakeKeepitC3_213km_6tp.fpl",
                             "local_Slovenia3_winch_8tp.fpl", "race_AA3_8tp.fpl"}) {
        // The file is read again for each form, because write_and_read leaves the read-back plan
        // in the records. The second form is thus compared with the original and not with the
        // result of the first.
        for (bool qigc : {true, false}) {
            fresh();
            int32_t nl = 0, ios = 0;
            ASSERT_EQ(rg_test::read_fpl_file_to_records(rg_test::data_file(std::string("fpl/") + name).string(), false, false, nl, ios), 1)
                << name;
            ASSERT_EQ(rd_fpl_0.fpl_vers, 3) << name;
            // An empty plan would come back equal without proving anything.
            ASSERT_GT(rd_fpl_0.nb_wp, 0) << name;
            // Has to be taken before write_and_read, which clears the records. The names handed to
            // plan_differences below are the members left out of the comparison.
            const rg_test::PlanSnapshot before = rg_test::PlanSnapshot::take();
            write_and_read(qigc);
            const rg_test::PlanSnapshot after = rg_test::PlanSnapshot::take();
            const auto diffs = rg_test::plan_differences(before, after, {"fpl_000"});
            EXPECT_TRUE(diffs.empty()) << name << (qigc ? " (IGC form)" : " (plain form)") << "\n" << joined(diffs);
        }
    }
}

TEST_F(FplRoundTrip, SampleValuesOfTheRealPlans) {
    RG_REQUIRE_DATA();
    fresh();
    int32_t nl = 0, ios = 0;
    ASSERT_EQ(rg_test::read_fpl_file_to_records(rg_test::data_file("fpl/local_Slovenia3_winch_8tp.fpl").string(), false, false, nl, ios), 1);
    // Copies, because the records holding these values are cleared and refilled before they are
    // compared at the end.
    const int32_t disabled_before = rd_fpl_0.last_dis_as;
    const float delay = rd_fpl_6.racestartdelay;
    const int32_t wz = rd_fpl_wz2.wzcount;
    ASSERT_GT(disabled_before, 1000);  // the long disabled-airspace line was taken whole
    ASSERT_EQ(wz, 3);
    std::ostringstream os;
    int32_t iost = 0;
    write_fpl_V3(os, iost, true, plan_in_records(), rd_fpl_2.landscape);
    const std::string text = os.str();
    // The long list is one line, without trailing comma, and the weather zones have their outlines.
    const std::size_t p = text.find("LCONFPLDisabledAirspaces=");
    ASSERT_NE(p, std::string::npos);
    const std::string list_line = text.substr(p, text.find("\r\n", p) - p);
    EXPECT_GT(list_line.size(), 1000u);
    // The list ends without a comma only if the last index is itself flagged, so this also shows
    // that the last index of the plan fits its flags.
    EXPECT_NE(list_line.back(), ',');
    EXPECT_NE(text.find("LCONFPL[WeatherZone2]\r\n"), std::string::npos);
    EXPECT_NE(text.find("LCONFPLPolygon0X="), std::string::npos);
    write_and_read(true);
    EXPECT_EQ(rd_fpl_0.last_dis_as, disabled_before);
    EXPECT_EQ(rd_fpl_6.racestartdelay, delay);
    EXPECT_EQ(rd_fpl_wz2.wzcount, wz);
}

TEST_F(FplRoundTrip, AGenerationOnePlanKeepsWhatTheVersionThreeFormCarries) {
    RG_REQUIRE_DATA();
    fresh();
    int32_t nl = 0, ios = 0;
    ASSERT_EQ(rg_test::read_fpl_file_to_records(rg_test::data_file("fpl/default.fpl").string(), false, false, nl, ios), 1);
    ASSERT_EQ(rd_fpl_0.fpl_vers, 1);
    const rg_test::PlanSnapshot before = rg_test::PlanSnapshot::take();
    write_and_read(true);
    const rg_test::PlanSnapshot after = rg_test::PlanSnapshot::take();
    // The form is version 3; it has no pressure key (a plan read back has the standard pressure); and
    // a plan of the first generation keeps its weather in zone 0 with no zone count, so the weather
    // (zone 0) does not travel; its missing disabled-airspace list (-1) comes back as the empty list
    // (0), which disables nothing all the same. Everything else travels.
    EXPECT_EQ(rd_fpl_0.fpl_vers, 3);
    EXPECT_EQ(rd_fpl_4.pressure, 101325.0f);
    // Shows that the file had some other pressure, so the standard value above really comes from
    // reading the written text.
    EXPECT_NE(before.f4.pressure, 101325.0f);
    EXPECT_EQ(before.f0.last_dis_as, -1);
    EXPECT_EQ(rd_fpl_0.last_dis_as, 0);
    // Only the members named here may differ; a change in any other one fails. Version, pressure
    // and the last airspace index are left out because they have expectations of their own above.
    const std::set<std::string> weather = {"fpl_000", "fpl_vers", "pressure", "last_dis_as", "movedir", "movespeed", "borderwidth",
                                           "winddir", "windspeed", "windupperspeed", "thermalstemp", "thermalsdew",
                                           "thermalsinversionheight", "winddirvariation", "windspeedvariation",
                                           "windturbulence", "thermalstempvariation", "thermalsstrength",
                                           "thermalsstrengthvariation", "thermalsoverdevelopment", "thermalswidth",
                                           "thermalswidthvariation", "thermalsactivity", "thermalsactivityvariation",
                                           "thermalsturbulence", "thermalsflatsactivity", "thermalsstreeting",
                                           "thermalsbugs", "wavesstability", "wavesmoisture", "highcloudscoverage"};
    const auto diffs = rg_test::plan_differences(before, after, weather);
    EXPECT_TRUE(diffs.empty()) << joined(diffs);
    EXPECT_EQ(rd_fpl_0.nb_wp, 6);
    EXPECT_EQ(rd_fpl_2.landscape, "Provence-Oisans2");
}

TEST_F(FplRoundTrip, WindowAzimuthComesBackInDegrees) {
    fresh();
    TextUnit unit;
    // The azimuths in the text are radians while the records hold degrees: 1.5707963 must become
    // exactly 90 and -2.3561945 exactly -135, without a rounding remainder.
    unit.open_text("[Version]\nCondor version=3100\n[Task]\nLandscape=AA3\nCount=3\n"
                   "TPAzimuth0=0\nTPAzimuth1=1.5707963\nTPAzimuth2=-2.3561945\n",
                   "azimuth.fpl");
    int32_t nl = 0, ios = 0;
    ASSERT_EQ(rg_test::read_fpl_to_records(unit, false, false, nl, ios, true), 1);
    ASSERT_EQ(rd_fpl_1.tpazi(1), 90.0f);
    ASSERT_EQ(rd_fpl_1.tpazi(2), -135.0f);
    write_and_read(true);
    EXPECT_EQ(rd_fpl_1.tpazi(0), 0.0f);
    EXPECT_EQ(rd_fpl_1.tpazi(1), 90.0f);
    EXPECT_EQ(rd_fpl_1.tpazi(2), -135.0f);
    // Every whole degree comes back as itself.
    fresh();
    rd_fpl_0.nb_wp = 31;
    // Each pass fills the 31 points with consecutive degrees, deg to deg + 30, so a step of 31
    // leaves neither gap nor overlap: -360 to -330, then -329 to -299. The last pass starts at 353
    // and runs on to 383.
    for (int deg = -360; deg <= 360; deg += 31) {
        for (int n = 0; n <= maxtp; ++n) rd_fpl_1.tpazi(n) = static_cast<float>(deg + n);
        write_and_read(false);
        for (int n = 0; n <= maxtp; ++n) ASSERT_EQ(rd_fpl_1.tpazi(n), static_cast<float>(deg + n)) << deg + n;
        rd_fpl_0.nb_wp = 31;
    }
}

TEST_F(FplRoundTrip, EveryMemberTheFormCarries) {
    fresh();
    // The set-up values go into the records first, so that members not assigned below hold what a
    // read would leave there and not zero. This must come before the assignments, since
    // put_plan_in_records writes over the records.
    FlightPlan set_up;
    init_read_fpl(set_up);
    init_wp(set_up);
    init_glider(set_up);
    put_plan_in_records(set_up);
    // Values as a plan read leaves them: whole numbers where the reader rounds, kelvin from Celsius.
    rd_fpl_0.fpl_vers = 3;
    rd_fpl_0.nb_wp = 4;
    rd_fpl_2.landscape = "Slovenia3";
    for (int n = 0; n < 4; ++n) {
        // The equals sign inside the name checks that a line is split at its first one only; the
        // escapes must come back unchanged.
        rd_fpl_2.tpnam(n) = "Point &lt;" + std::to_string(n) + "&gt; = x";
        rd_fpl_1.tpx(n) = 123456.78f + 1000.5f * n;
        rd_fpl_1.tpy(n) = 98765.4375f - 333.3f * n;
        rd_fpl_1.tpz(n) = 312.3f + n;
        rd_fpl_1.tpair(n) = n % 2;
        rd_fpl_1.tpsec(n) = n;
        rd_fpl_1.tpsecdir(n) = 3 - n;
        rd_fpl_1.tprad(n) = 500 * (n + 1);
        rd_fpl_1.tpang(n) = n == 3 ? 360 : 90 * n;
        rd_fpl_1.tpalt(n) = 1500.0f + n;
        rd_fpl_1.tpwid(n) = 100.0f * n;
        rd_fpl_1.tphei(n) = 2700.75f + n;
        rd_fpl_1.tpazi(n) = 45.0f * n - 30.0f;
    }
    rd_fpl_0.nb_pz = 2;
    for (int z = 0; z < 2; ++z) {
        for (int c = 0; c < 4; ++c) {
            rd_fpl_1.pzp(1, c, z) = 400000.125f + 100 * c + 7 * z;
            rd_fpl_1.pzp(2, c, z) = 300000.5f - 50 * c + z;
        }
        rd_fpl_1.pza(1, z) = 500.0f * z;
        rd_fpl_1.pza(2, z) = 3000.0f + z;
        rd_fpl_1.pza(3, z) = 200.0f;
    }
    // The last index is itself flagged, so the list is written as 0,7,1234,4000 with no comma at
    // the end. Index 0 is included because it must not be mistaken for an empty list.
    rd_fpl_0.last_dis_as = 4000;
    for (int n : {0, 7, 1234, 4000}) rd_fpl_5.qas_disa(n) = true;
    rd_fpl_wz2.randomizeweatheroneachflight = true;
    rd_fpl_wz2.wzcount = 3;
    for (int i = 0; i < 3; ++i) {
        rd_fpl_2.wznam(i) = i == 0 ? "Base" : "Zone " + std::to_string(i);
        // Gives 0, 4 and 5 points. The loop below uses the count just set, so zone 0 stays without
        // an outline and the two others differ in length.
        rd_fpl_wz2.pointcount(i) = i == 0 ? 0 : 3 + i;
        for (int p = 0; p < rd_fpl_wz2.pointcount(i); ++p) {
            rd_fpl_1.wzp(1, p, i) = 1000.25f * p + i;
            rd_fpl_1.wzp(2, p, i) = -500.5f * p - i;
        }
        rd_fpl_wz1.movedir(i) = 10.5f + i;
        rd_fpl_wz1.movespeed(i) = 2.25f + i;
        rd_fpl_wz1.borderwidth(i) = 3000.0f + i;
        rd_fpl_wz1.winddir(i) = 183.012786865234f + i;
        rd_fpl_wz1.windspeed(i) = 6.81775665283203f + i;
        rd_fpl_wz1.windupperspeed(i) = 12.5f + i;
        rd_fpl_wz1.thermalstemp(i) = 19.375f + 273.15f + i;
        rd_fpl_wz1.thermalsdew(i) = 7.71875f + i;
        rd_fpl_wz1.thermalsinversionheight(i) = 3891.0f + i;
        rd_fpl_wz2.thermalsoverdevelopment(i) = 0.25f * i;
        // From here on the whole-number members of a zone start at 1 to 17, all different, so two
        // keys swapped in writing or reading would show up. The penalties further down use 101 to
        // 108 for the same reason.
        rd_fpl_wz2.winddirvariation(i) = 1 + i;
        rd_fpl_wz2.windspeedvariation(i) = 2 + i;
        rd_fpl_wz2.windturbulence(i) = 3 + i;
        rd_fpl_wz2.thermalstempvariation(i) = 4 + i;
        rd_fpl_wz2.thermalsstrength(i) = 5 + i;
        rd_fpl_wz2.thermalsstrengthvariation(i) = 6 + i;
        rd_fpl_wz2.thermalswidth(i) = 7 + i;
        rd_fpl_wz2.thermalswidthvariation(i) = 8 + i;
        rd_fpl_wz2.thermalsactivity(i) = 9 + i;
        rd_fpl_wz2.thermalsactivityvariation(i) = 10 + i;
        rd_fpl_wz2.thermalsturbulence(i) = 11 + i;
        rd_fpl_wz2.thermalsflatsactivity(i) = 12 + i;
        rd_fpl_wz2.thermalsstreeting(i) = 13 + i;
        rd_fpl_wz2.thermalsbugs(i) = 14 + i;
        rd_fpl_wz2.wavesstability(i) = 15 + i;
        rd_fpl_wz2.wavesmoisture(i) = 16 + i;
        rd_fpl_wz2.highcloudscoverage(i) = 17 + i;
    }
    ggg001.glclass = "Club";
    ggg001.glider = "ASK21";
    ggg001.glskin = "Red nose";
    gggmas.wmass = 35.5f;
    gggmas.fmass = 4.0f;
    ggg002.cgbias = -0.5f;
    ggg002.glseat = 2;
    ggg002.qbugwipers = true;
    rd_fpl_6_t& o = rd_fpl_6;
    o.taskdate = 45292;
    o.starttime = 13.5f;
    o.starttimewindow = 0.75f;
    o.racestartdelay = 0.0166666675359011f;
    o.aattime = 2.5f;
    o.iconsvisiblerange = 8;
    o.thermalhelpersrange = 1;
    o.turnpointhelpersrange = 20;
    o.qaat = true;
    o.allowbugwipers = true;
    o.allowpda = true;
    o.allowrealtimescoring = true;
    o.allowexternalview = false;
    o.allowpadlockview = true;
    o.allowsmoke = true;
    o.allowplanerecovery = false;
    o.allowheightrecovery = true;
    o.allowmidaircollisionrecovery = true;
    o.penaltycloudflying = 101;
    o.penaltyplanerecovery = 102;
    o.penaltyheightrecovery = 103;
    o.penaltywrongwindowenterance = 104;
    o.penaltywindowcollision = 105;
    o.penaltyairspaceenterance = 106;
    o.penaltypenaltyzoneenterance = 107;
    o.penaltythermalhelpers = 108;
    o.maxstartgroundspeed = 190;
    o.penaltystartspeed = 6;
    o.penaltyhighstart = 7;
    o.penaltylowfinish = 8;
    o.randseed = -313220924;
    o.starttype = 1;
    o.startheight = 700;
    o.breakprob = 44;
    o.ropelength = 50.25f;
    o.maxwingloading = 48;
    o.maxteams = 2;
    o.acroflight = 1;
    rd_fpl_0.nb_fpldesc = 3;
    rd_fpl_2.fpldesc(1) = "Task: three points";
    // This line looks like a key with a value and the next one like a section heading. Both have
    // to come back as plain description text.
    rd_fpl_2.fpldesc(2) = "second line = with sign";
    rd_fpl_2.fpldesc(3) = "[third]";
    // What the reader derives.
    rd_fpl_4.pressure = 101325.0f;
    // Tied to the task date set above: 45292 + 2415019 = 2460311. Change one and the other must
    // follow, or the comparison fails.
    rd_fpl_4.jdate = 2460311;
    // The distances depend on the turnpoints, so they are computed once those are set and before
    // the snapshot is taken. Without them the plan read back would differ in these derived
    // members.
    FlightPlan with_distances = plan_in_records();
    compute_dist(with_distances);
    put_plan_in_records(with_distances);
    const rg_test::PlanSnapshot before = rg_test::PlanSnapshot::take();
    for (bool qigc : {true, false}) {
        write_and_read(qigc);
        const auto diffs = rg_test::plan_differences(before, rg_test::PlanSnapshot::take(),
                                                     {"fpl_000", "nb_as_zones", "nwpmax", "npzmax"});
        EXPECT_TRUE(diffs.empty()) << (qigc ? "IGC form\n" : "plain form\n") << joined(diffs);
        // The records as written, for the next form.
        rd_fpl_0 = before.f0;
        rd_fpl_1 = before.f1;
        rd_fpl_2 = before.f2;
        rd_fpl_4 = before.f4;
        rd_fpl_5 = before.f5;
        rd_fpl_6 = before.f6;
        rd_fpl_wz1 = before.w1;
        rd_fpl_wz2 = before.w2;
        ggg001 = before.g1;
        ggg002 = before.g2;
        gggmas = before.gm;
    }
}

}  // namespace
