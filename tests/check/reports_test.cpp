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
    rg_test::flight().glider.name = "ASW 28";
    o.glide = glide_params(38.0f);  // the check's glide ratio, with the margins of the settings
    loca00.sfty_f = 0.0f;
    return o;
}

TEST(BatchLine, EnglishAndFrench) {
    CheckEnv env;
    CheckOutcome o = example(env);
    EXPECT_EQ(batch_report_line(o, rg_test::flight(), check_settings_in_force()),
              "ABC,flight.igc,14/07/2023,  9.7%,   760.0, 0:12:40, 2:10:00,   112,   412,ASW 28,  38, 300, 150");
    cmndta001.qfr = true;
    EXPECT_EQ(batch_report_line(o, rg_test::flight(), check_settings_in_force()),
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
        const std::string line = batch_report_line(o, rg_test::flight(), check_settings_in_force());
        EXPECT_EQ(line.substr(0, 4 + std::string(n.field).size() + 1), std::string("ABC;") + n.field + ";") << line;
    }
    rg_test::flight().glider.name = "Std. Cirrus";
    o.flight = "flight.igc";
    o.dt_noloc = 760.5f;
    o.dt_fly = 7800.25f;
    // Every time in whole seconds, rounded once: the seconds and the hours:minutes:seconds alike.
    const std::string fr = batch_report_line(o, rg_test::flight(), check_settings_in_force());
    EXPECT_NE(fr.find(";   761,0; 0:12:41; 2:10:00;"), std::string::npos) << fr;
    EXPECT_NE(fr.find(";Std. Cirrus;"), std::string::npos) << fr;
    cmndta001.qfr = false;
    const std::string en = batch_report_line(o, rg_test::flight(), check_settings_in_force());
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
        rg_test::flight().glider.name = c.glider;
        rg_test::flight().nhdr = int32_t(c.header.size());
        for (std::size_t k = 0; k < c.header.size(); ++k) rg_test::flight().igc_hdr(int(k) + 1) = c.header[k];
        const std::string line = batch_report_line(o, rg_test::flight(), check_settings_in_force());
        EXPECT_NE(line.find(",   412," + c.column + ",  38,"), std::string::npos) << line;
    }
}

TEST(BatchLine, LowHeightAndAirspaceParts) {
    CheckEnv env;
    CheckOutcome o = example(env);
    loca00.sfty_f = 200.0f;
    // After the 95 characters of the line above. No fix below the threshold: the smallest clearance
    // is missing.
    EXPECT_EQ(batch_report_line(o, rg_test::flight(), check_settings_in_force()).substr(95), ",  0.0%,     0.0, 0:00:00,=NA()");
    o.dt_flat = 390.0f;  // 5 %
    o.dhg_min = 87.25f;
    as0003.qcheckas = true;
    o.as_dt_tot = 78.0f;  // 1 %
    EXPECT_EQ(batch_report_line(o, rg_test::flight(), check_settings_in_force()).substr(95), ",  5.0%,   390.0, 0:06:30,87.2,  1.0%,    78.0, 0:01:18");
    // Heights in feet, except the smallest clearance, which stays in metres.
    units.fcvalt = 3.28084f;
    const std::string ft = batch_report_line(o, rg_test::flight(), check_settings_in_force());
    EXPECT_NE(ft.find(",   367,  1352,ASW 28,  38, 984, 492,"), std::string::npos) << ft;
    EXPECT_NE(ft.find(",87.2,"), std::string::npos);
}

TEST(BatchLine, NamesCannotBreakTheLineOrRunAsFormulas) {
    CheckEnv env;
    CheckOutcome o = example(env);
    rg_test::flight().glider.name = "A\"B\\,=1+2";
    rg_test::flight().found.cn = "=1+";
    o.flight = "my flight \xE9t\xE9.igc";
    const std::string en = batch_report_line(o, rg_test::flight(), check_settings_in_force());
    EXPECT_EQ(en.rfind("'=1+,my flight \xE9t\xE9.igc,14/07/2023,", 0), 0u) << en;
    EXPECT_NE(en.find(",\"A\"\"B\\,=1+2\","), std::string::npos) << en;
    // A largest missing height of 1111 m (the search found the glide blocked even that much higher)
    // is a number like any other.
    o.dh_noloc_max = 1111.0f;
    EXPECT_NE(batch_report_line(o, rg_test::flight(), check_settings_in_force()).find(",   112,  1111,"), std::string::npos) << batch_report_line(o, rg_test::flight(), check_settings_in_force());
    cmndta001.qfr = true;
    rg_test::flight().glider.name = "LS8;18";
    EXPECT_NE(batch_report_line(o, rg_test::flight(), check_settings_in_force()).find(";\"LS8;18\";"), std::string::npos);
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
    EXPECT_TRUE(f.write_line(batch_report_line(r.outcome, rg_test::flight(), check_settings_in_force())));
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
    // Fix 1: 10:00:00 at 1500 m over 200 m, the release fix; fix 3 outside the terrain.
    EXPECT_EQ(lines[1].rfind("10:00:00;1500,0;200,0;-", 0), 0u) << lines[1];
    EXPECT_NE(lines[3].find(";-999,0;"), std::string::npos) << lines[3];
    // Fixes 1 and 2 carry the first step's margin, written with one decimal and a decimal comma.
    std::string v = left_adjust(fmt_f(rg_test::flight().ppsec(4, 2), 8, 1));
    v[v.find('.')] = ',';
    EXPECT_EQ(lines[1].substr(lines[1].rfind(';') + 1), v);
    EXPECT_EQ(lines[2].substr(lines[2].rfind(';') + 1), v);
    EXPECT_EQ(lines[2].substr(lines[2].rfind(';') + 1, 1), "-");
}

}  // namespace

namespace {

TEST(DebugFile, OneLinePerStepWithTheReachedFields) {
    CheckEnv env;
    verdbg00.qdbg_l_0 = true;
    rg_test::flight().file = env.path("test.igc").string();  // its debug listing: test_LOCAL.txt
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

#include "settings/read_local.hpp"
#include "shared/app_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/units_records.hpp"

namespace {

// Two flights with their own settings, reported one after the other in one process: the report line,
// the end-of-check message and the summary's head of each are its own, whatever the records say.
TEST(Reports, EachFlightsTextsComeFromItsOwnSettingsAndFlight) {
    struct Case {
        const char* what;
        CheckSettings set;
        std::string cn, date, glider, flight;
        CheckOutcome o;
        std::string line, message, summary;
    };
    std::vector<Case> cases(2);
    {
        Case& c = cases[0];
        c.what = "English, metres, no low-height or airspace part";
        c.set.alt_unit = "m";
        c.set.speed_unit = "km/h";
        c.cn = "ABC", c.date = "140723", c.glider = "ASW 28", c.flight = "a.igc";
        c.o.dt_noloc = 760.0f, c.o.dt_fly = 7800.0f, c.o.dh_mean = 112.0f, c.o.dh_noloc_max = 412.0f;
        c.o.glide.fcalc = 38.0f, c.o.glide.sfty_h = 300.0f, c.o.glide.sfty_g = 150.0f;
        c.line = "ABC,a.igc,14/07/2023,  9.7%,   760.0, 0:12:40, 2:10:00,   112,   412,ASW 28,  38, 300, 150";
        c.message = "a.igc : 0:12:40 outside gliding range (GR=38;DH=300/150 m) out of 2:10:00 (9.7%)";
        c.summary = "Working glide ratio :         38.0\n"
                    "Safety height at arrival :     300\n"
                    "Minimal ground clearance :     150\n"
                    "\n"
                    "Flight: a.igc\n";
    }
    {
        Case& c = cases[1];
        c.what = "French, feet and knots, total energy, wind, low height and airspace";
        c.set.french = true;
        c.set.alt_factor = 3.28084f, c.set.alt_unit = "ft";
        c.set.speed_factor = 0.539957f, c.set.speed_unit = "kt";
        c.set.sfty_f = 200.0f, c.set.check_airspace = true, c.set.total_energy = true;
        c.cn = "XY", c.date = "010824", c.glider = "LS 8", c.flight = "b.igc";
        c.o.dt_noloc = 390.0f, c.o.dt_fly = 3900.0f, c.o.dh_mean = 50.0f, c.o.dh_noloc_max = 100.0f;
        c.o.dt_flat = 195.0f, c.o.dhg_min = 87.25f, c.o.as_dt_tot = 78.0f;
        c.o.glide.fcalc = 40.0f, c.o.glide.sfty_h = 250.0f, c.o.glide.sfty_g = 100.0f;
        // 20 km/h from 270 degrees, as the settings' wind makes it.
        c.o.glide.qwind = true, c.o.glide.wnd_x = 20.0f / 3.6f, c.o.glide.wnd_y = 0.0f;
        c.line = "XY;b.igc;01/08/2024; 10,0%;   390,0; 0:06:30; 1:05:00;   164;   328;LS 8;  40; 820; 328;"
                 "  5,0%;   195,0; 0:03:15;87,2;  2,0%;    78,0; 0:01:18";
        c.message = "b.igc : 0:06:30 hors local (F=40;W=11kt-270;DH=820/328 ft;TE) sur 1:05:00 (10.0%) -- "
                    "0:03:15  en dessous de 656 ft AGL (5.0%) -- 0:01:18  EA (2.0%)";
        c.summary = "Finesse de travail :          40.0\n"
                    "Hauteur à l'arrivée :          250\n"
                    "Hauteur mini au-dessus du sol  100\n"
                    "\n"
                    "Vol : b.igc\n";
    }
    CheckEnv env;
    // The records say otherwise in every respect.
    cmndta001.qfr = true;
    units.fcvalt = 2.0f;
    unitc.cunitalt = "yd";
    loca00.sfty_f = 500.0f;
    as0003.qcheckas = true;
    rguard00.qtez = true;
    set_wind(90.0f, 90.0f);
    ggg001.glider = "Records glider";
    for (int pass = 0; pass < 3; ++pass) {
        Case& c = cases[std::size_t(pass % 2)];  // the first, the second, the first again
        SCOPED_TRACE(c.what);
        LoadedFlight flight;
        flight.file = env.path(c.flight).string();
        flight.found.cn = c.cn;
        flight.found.fldate = c.date;
        flight.glider.name = c.glider;
        c.o.flight = c.flight;
        EXPECT_EQ(batch_report_line(c.o, flight, c.set), c.line);
        EXPECT_EQ(end_of_check_message(c.o, c.set), c.message);
        SummaryFile summary;
        testing::internal::CaptureStdout();
        summary.open(output_names(flight.file).summary, flight.file, c.o.glide, "", c.set.french);
        const OutputWrite w = summary.close("");
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(w.written) << w.failure;
        EXPECT_EQ(rg_test::read_file(w.place.name), c.summary);
        EXPECT_EQ(report_name_field("=x;y", c.set), c.set.french ? "\"'=x;y\"" : "'=x;y");
    }
}

}  // namespace
