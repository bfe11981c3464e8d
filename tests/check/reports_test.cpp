// The batch report line: the layout of the fixed-width fields, French lines, names that would break
// the CSV or run as formulas, missing values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "check/check_local.hpp"
#include "check_env.hpp"
#include "shared/airspace_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"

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
    rdigc000.cn = "ABC";
    rdigc000.fldate = "140723";
    ggg001.glider = "ASW 28";
    loca00.fcalc = 38.0f;
    loca00.sfty_f = 0.0f;
    return o;
}

TEST(BatchLine, EnglishAndFrench) {
    CheckEnv env;
    CheckOutcome o = example(env);
    EXPECT_EQ(batch_report_line(o),
              "ABC,flight.igc,14/07/2023,  9.7%,   760.0, 0:12:40, 2:10:00,   112,   412,ASW 28,  38, 300, 150");
    cmndta001.qfr = true;
    EXPECT_EQ(batch_report_line(o),
              "ABC;flight.igc;14/07/2023;  9,7%;   760,0; 0:12:40; 2:10:00;   112;   412;ASW 28;  38; 300; 150");
    o.flight = "flight.IGC";
    EXPECT_EQ(batch_report_line(o).substr(0, 15), "ABC;flight.IGC;");
    o.flight = "flight.ftr";
    EXPECT_EQ(batch_report_line(o).substr(0, 15), "ABC;flight,ftr;");
}

TEST(BatchLine, LowHeightAndAirspaceParts) {
    CheckEnv env;
    CheckOutcome o = example(env);
    loca00.sfty_f = 200.0f;
    // After the 95 characters of the line above. No fix below the threshold: the smallest clearance
    // is missing.
    EXPECT_EQ(batch_report_line(o).substr(95), ",  0.0%,     0.0, 0:00:00,=NA()");
    o.dt_flat = 390.0f;  // 5 %
    o.dhg_min = 87.25f;
    as0003.qcheckas = true;
    o.as_dt_tot = 78.0f;  // 1 %
    EXPECT_EQ(batch_report_line(o).substr(95), ",  5.0%,   390.0, 0:06:30,87.2,  1.0%,    78.0, 0:01:18");
    // Heights in feet, except the smallest clearance, which stays in metres.
    units.fcvalt = 3.28084f;
    const std::string ft = batch_report_line(o);
    EXPECT_NE(ft.find(",   367,  1352,ASW 28,  38, 984, 492,"), std::string::npos) << ft;
    EXPECT_NE(ft.find(",87.2,"), std::string::npos);
}

TEST(BatchLine, NamesCannotBreakTheLineOrRunAsFormulas) {
    CheckEnv env;
    CheckOutcome o = example(env);
    ggg001.glider = "A\"B\\,=1+2";
    rdigc000.cn = "=1+";
    o.flight = "my flight \xE9t\xE9.igc";
    const std::string en = batch_report_line(o);
    EXPECT_EQ(en.rfind("'=1+,my flight \xE9t\xE9.igc,14/07/2023,", 0), 0u) << en;
    EXPECT_NE(en.find(",\"A\"\"B\\,=1+2\","), std::string::npos) << en;
    // A largest missing height that was never computed is missing, not 1111.
    o.dh_noloc_max = 1111.0f;
    EXPECT_NE(batch_report_line(o).find(",   112,=NA(),"), std::string::npos);
    cmndta001.qfr = true;
    ggg001.glider = "LS8;18";
    EXPECT_NE(batch_report_line(o).find(";\"LS8;18\";"), std::string::npos);
}

TEST(BatchLine, WrittenByTheCheckToTheDriversReport) {
    CheckEnv env;
    CheckEnv::add_field("HOME", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
    rg_test::load_flight(rg_test::local_flight(615.0f));
    std::FILE* f = std::fopen(env.path("report.csv").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    set_batch_report(f);
    int32_t a = 0, b = 0;
    float w1 = 0, w2 = 0, w3 = 0, w4 = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_local(0, a, nullptr, b, nullptr, w1, w2, w3, w4), 1);
    testing::internal::GetCapturedStdout();
    set_batch_report(nullptr);
    std::fclose(f);
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("report.csv")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], batch_report_line(last_check_outcome()));
    EXPECT_EQ(lines[0].rfind(",test.igc,", 0), 0u) << lines[0];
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
    rangeguard_mod.ppsec(1, 3) = 95000.0f;  // outside the terrain
    int32_t a = 0, b = 0;
    float w1 = 0, w2 = 0, w3 = 0, w4 = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(check_local(0, a, nullptr, b, nullptr, w1, w2, w3, w4), 1);
    testing::internal::GetCapturedStdout();
    const auto lines = rg_test::lines_of(rg_test::read_file(env.path("Tracks/test.csv")));
    ASSERT_EQ(lines.size(), size_t(loca02.ntot) + 1);  // the header and one line per fix
    EXPECT_EQ(lines[0].size(), 512u);
    EXPECT_EQ(lines[0].substr(0, 31), "t;Altitude;Ground;Missing heigh");
    // Fix 1: 10:00:00 at 1500 m over 200 m, the release fix (value 0); fix 3 outside the terrain.
    EXPECT_EQ(lines[1], "10:00:00;1500,0;200,0;0,0");
    EXPECT_NE(lines[3].find(";-999,0;"), std::string::npos) << lines[3];
    // Fix 2 carries the first step's margin, written with one decimal and a decimal comma.
    std::string v = left_adjust(fmt_f(rangeguard_mod.ppsec(4, 2), 8, 1));
    v[v.find('.')] = ',';
    EXPECT_EQ(lines[2].substr(lines[2].rfind(';') + 1), v);
    EXPECT_EQ(lines[2].substr(lines[2].rfind(';') + 1, 1), "-");
}

}  // namespace
