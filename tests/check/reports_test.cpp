// The batch report line: the layout of the fixed-width fields, French lines, names that would break
// the CSV or run as formulas, missing values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "terrain/geogra.hpp"
#include "check/check_local.hpp"
#include "check_env.hpp"
#include "shared/airspace_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;

// 0:12:40 out of range over 2:10:00, mean missing height 112 m, largest 412 m.
CheckOutcome example(CheckEnv&) {
    CheckOutcome o;
    o.flight = "flight.igc";
    o.dt_noloc = 760.0f;
    o.dt_fly = 7800.0f;
    o.dh_mean = 112.0f;
    o.dh_noloc_max = 412.0f;
    rg_test::flight().found.cn = "ABC";
    rg_test::flight().found.fldate = "140723";
    ggg001.glider = "ASW 28";
    o.glide = glide_params(38.0f);  // the check's glide ratio, with the margins of the settings
    loca00.sfty_f = 0.0f;
    return o;
}

TEST(BatchLine, EnglishAndFrench) {
    CheckEnv env;
    CheckOutcome o = example(env);
    EXPECT_EQ(batch_report_line(o, rg_test::flight()),
              "ABC,flight.igc,14/07/2023,  9.7%,   760.0, 0:12:40, 2:10:00,   112,   412,ASW 28,  38, 300, 150");
    cmndta001.qfr = true;
    EXPECT_EQ(batch_report_line(o, rg_test::flight()),
              "ABC;flight.igc;14/07/2023;  9,7%;   760,0; 0:12:40; 2:10:00;   112;   412;ASW 28;  38; 300; 150");
}

// French lines: numbers take the decimal comma, hundredths of a time too; names keep their dots,
// quoted or marked as they must be in either language.
TEST(BatchLine, FrenchNamesKeepTheirDotsAndTimesTakeTheComma) {
    CheckEnv env;
    CheckOutcome o = example(env);
    cmndta001.qfr = true;
    const struct {
        const char* flight;
        const char* field;
    } names[] = {
        {"flight.IGC", "flight.IGC"},
        {"flight.ftr", "flight.ftr"},
        {"vol.du.15.igc", "vol.du.15.igc"},
        {"vol;15.igc", "\"vol;15.igc\""},
        {"-vol.15.igc", "'-vol.15.igc"},
        {"v1.2 \"club\".ftr", "\"v1.2 \"\"club\"\".ftr\""},
    };
    for (const auto& n : names) {
        o.flight = n.flight;
        const std::string line = batch_report_line(o, rg_test::flight());
        EXPECT_EQ(line.substr(0, 4 + std::string(n.field).size() + 1), std::string("ABC;") + n.field + ";") << line;
    }
    ggg001.glider = "Std. Cirrus";
    o.flight = "flight.igc";
    o.dt_noloc = 760.5f;
    o.dt_fly = 7800.25f;
    // Every time in whole seconds, rounded once: the seconds and the hours:minutes:seconds alike.
    const std::string fr = batch_report_line(o, rg_test::flight());
    EXPECT_NE(fr.find(";   761,0; 0:12:41; 2:10:00;"), std::string::npos) << fr;
    EXPECT_NE(fr.find(";Std. Cirrus;"), std::string::npos) << fr;
    cmndta001.qfr = false;
    const std::string en = batch_report_line(o, rg_test::flight());
    EXPECT_NE(en.find(",   761.0, 0:12:41, 2:10:00,"), std::string::npos) << en;
}

// A logger's IGC names its glider only in its header: the report takes it from there.
TEST(BatchLine, GliderFromTheHeaderWhenTheFlightNamesNone) {
    CheckEnv env;
    CheckOutcome o = example(env);
    const struct {
        std::string glider;  // the flight's own (an embedded plan, a track)
        std::vector<std::string> header;
        std::string column;
    } cases[] = {
        {"ASW 28", {"HFGTYGLIDERTYPE:LS 8"}, "ASW 28"},  // the flight's own first
        {"", {"AXXX", "HFDTE150626", "HFGTYGLIDERTYPE:  LS 8-18  "}, "LS 8-18"},
        {"", {"HPGTYGLIDERTYPE:Discus 2b"}, "Discus 2b"},
        {"", {"HFGTY:Ka 8"}, "Ka 8"},
        {"", {"HFGIDGLIDERID:D-1234"}, ""},
        {"", {"HFGTYGLIDERTYPE:Schempp-Hirth Discus-2c FES 18 m with a long name"}, "Schempp-Hirth Discus-2c FES 18 m"},
    };
    for (const auto& c : cases) {
        ggg001.glider = c.glider;
        rg_test::flight().nhdr = int32_t(c.header.size());
        for (std::size_t k = 0; k < c.header.size(); ++k) rg_test::flight().igc_hdr(int(k) + 1) = c.header[k];
        const std::string line = batch_report_line(o, rg_test::flight());
        EXPECT_NE(line.find(",   412," + c.column + ",  38,"), std::string::npos) << line;
    }
}

TEST(BatchLine, LowHeightAndAirspaceParts) {
    CheckEnv env;
    CheckOutcome o = example(env);
    loca00.sfty_f = 200.0f;
    // After the 95 characters of the line above. No fix below the threshold: the smallest clearance
    // is missing.
    EXPECT_EQ(batch_report_line(o, rg_test::flight()).substr(95), ",  0.0%,     0.0, 0:00:00,=NA()");
    o.dt_flat = 390.0f;  // 5 %
    o.dhg_min = 87.25f;
    as0003.qcheckas = true;
    o.as_dt_tot = 78.0f;  // 1 %
    EXPECT_EQ(batch_report_line(o, rg_test::flight()).substr(95), ",  5.0%,   390.0, 0:06:30,87.2,  1.0%,    78.0, 0:01:18");
    // Heights in feet, except the smallest clearance, which stays in metres.
    units.fcvalt = 3.28084f;
    const std::string ft = batch_report_line(o, rg_test::flight());
    EXPECT_NE(ft.find(",   367,  1352,ASW 28,  38, 984, 492,"), std::string::npos) << ft;
    EXPECT_NE(ft.find(",87.2,"), std::string::npos);
}

TEST(BatchLine, NamesCannotBreakTheLineOrRunAsFormulas) {
    CheckEnv env;
    CheckOutcome o = example(env);
    ggg001.glider = "A\"B\\,=1+2";
    rg_test::flight().found.cn = "=1+";
    o.flight = "my flight \xE9t\xE9.igc";
    const std::string en = batch_report_line(o, rg_test::flight());
    EXPECT_EQ(en.rfind("'=1+,my flight \xE9t\xE9.igc,14/07/2023,", 0), 0u) << en;
    EXPECT_NE(en.find(",\"A\"\"B\\,=1+2\","), std::string::npos) << en;
    // A largest missing height of 1111 m (the search found the glide blocked even that much higher)
    // is a number like any other.
    o.dh_noloc_max = 1111.0f;
    EXPECT_NE(batch_report_line(o, rg_test::flight()).find(",   112,  1111,"), std::string::npos) << batch_report_line(o, rg_test::flight());
    cmndta001.qfr = true;
    ggg001.glider = "LS8;18";
    EXPECT_NE(batch_report_line(o, rg_test::flight()).find(";\"LS8;18\";"), std::string::npos);
}

// A batch run's check writes no line of its own: it gives its outcome back, and the driver writes the
// line from it into its report, with the glide ratio and margins the check used (not those of the
// settings in force afterwards).
TEST(BatchLine, WrittenByTheDriverFromTheChecksOutcome) {
    CheckEnv env;
    CheckEnv::add_field("HOME", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
    rg_test::load_flight(rg_test::local_flight(615.0f));
    ReportFile f;
    std::string why;
    ASSERT_EQ(f.open(env.path("report.csv").string(), why), 0) << why;
    CheckInputs in;
    in.settings = check_settings_in_force();
    in.glide = glide_params(38.0f);
    in.glide.sfty_h = 250.0f;
    const CheckResult r = rg_test::quiet_check(in);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(f.lines(), 0);
    EXPECT_TRUE(f.write_line(batch_report_line(r.outcome, rg_test::flight())));
    EXPECT_TRUE(f.close());
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("report.csv")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(",test.igc,", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(",  38, 250, 150, "), std::string::npos) << lines[0];
}

}  // namespace

namespace {

TEST(TrackProfile, OneLinePerFixWithDecimalCommas) {
    CheckEnv env;
    std::filesystem::create_directory(env.path("Tracks"));
    rguard02.qbatch = true;
    verdbg00.qdbg_l_0 = true;
    CheckEnv::add_field("HOME", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
    rg_test::load_flight(rg_test::local_flight(615.0f));
    rg_test::flight().ppsec(1, 3) = 95000.0f;  // outside the terrain
    testing::internal::CaptureStdout();
    ASSERT_EQ(rg_test::check_kept(rg_test::inputs_in_force()).result, 1);
    testing::internal::GetCapturedStdout();
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("Tracks/test.csv")));
    ASSERT_EQ(lines.size(), size_t(rg_test::flight().ntot) + 1);  // the header and one line per fix
    EXPECT_EQ(lines[0], "t;Altitude;Ground;Missing height");  // no blanks at the end
    // Fix 1: 10:00:00 at 1500 m over 200 m, the release fix (value 0); fix 3 outside the terrain.
    EXPECT_EQ(lines[1], "10:00:00;1500,0;200,0;0,0");
    EXPECT_NE(lines[3].find(";-999,0;"), std::string::npos) << lines[3];
    // Fix 2 carries the first step's margin, written with one decimal and a decimal comma.
    std::string v = left_adjust(fmt_f(rg_test::flight().ppsec(4, 2), 8, 1));
    v[v.find('.')] = ',';
    EXPECT_EQ(lines[2].substr(lines[2].rfind(';') + 1), v);
    EXPECT_EQ(lines[2].substr(lines[2].rfind(';') + 1, 1), "-");
}

}  // namespace

namespace {

TEST(DebugFile, OneLinePerStepWithTheReachedFields) {
    CheckEnv env;
    verdbg00.qdbg_l_0 = true;
    rguard01.dbgfile = env.path("test_LOCAL.txt").string();
    CheckEnv::add_field("HOMEFIELD", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
    rg_test::load_flight(rg_test::local_flight(615.0f));
    testing::internal::CaptureStdout();
    ASSERT_EQ(rg_test::check_kept(rg_test::inputs_in_force()).result, 1);
    testing::internal::GetCapturedStdout();
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("test_LOCAL.txt")));
    // An empty line and a line for each of the 31 steps.
    ASSERT_EQ(lines.size(), 62u);
    EXPECT_EQ(lines[0], "");
    // First step: 10:00:00 at 1500 m, one field reached, 1500 - 200 m of straight-line margin.
    EXPECT_EQ(lines[1].substr(0, 9), "10:00:00 ");
    EXPECT_NE(lines[1].find(" 1500   1 HOMEF1300"), std::string::npos) << lines[1];
}

}  // namespace
