// The rgprobe commands for tracks, IGC files and plans, run as a program.
#include <string>

#include <gtest/gtest.h>

#include "fixtures/ftr_writer.hpp"
#include "support/test_support.hpp"

using namespace rg_test;

namespace {

bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

TEST(ProbeRecords, TrackIgcAndPlan) {
    TempDir tmp;
    ScopedCwd cwd(tmp.path());
    FtrTrack t;
    t.version = 3040;
    t.landscape = "AA3";
    t.turnpoints = {{"Home", 1, 2, 3}, {"Away", 4, 5, 6}};
    t.weather_zones = {FtrWeatherZone{}};
    t.weather_zones[0].wind_speed = 5;
    for (int i = 0; i < 3; ++i) t.fixes.push_back({12.0 + i / 3600.0, 10.0f * i, 0, 500, 0});
    t.trailer = ftr_trailer(1, 12, 1, 12, 1, 2, 1000, 20, 0, 0);
    write_ftr(tmp / "t.ftr", t);
    std::string out;
    ASSERT_EQ(run_program({rgprobe_path(), "ftr", (tmp / "t.ftr").string()}, &out), 0) << out;
    for (const char* l : {"npts=3", "nrec=3", "condor_version=3", "landscape=AA3", "nb_wp=2", "tp1.name=Away",
                          "wz0.windspeed=5", "last.x=20", "trailer_bytes=40", "d_fl=1000"})
        EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;

    write_file(tmp / "f.igc", "AXXX\r\nHFDTE010203\r\nI023638FXA3941ENL\r\n"
                              "B1000004530000N00930000EA0100001010005600\r\n"
                              "B1000014530000N00930000EA0100001010005000\r\n");
    ASSERT_EQ(run_program({rgprobe_path(), "igc", (tmp / "f.igc").string()}, &out), 0) << out;
    for (const char* l : {"nrec=2", "nhdr=3", "fldate=010203", "engine_fixes=1", "first.lat=45.5", "last.engine=0"})
        EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;

    write_file(tmp / "p.fpl", "[Version]\nCondor version=2100\n[Task]\nCount=2\nTPName1=Far\n");
    ASSERT_EQ(run_program({rgprobe_path(), "fpl", (tmp / "p.fpl").string()}, &out), 0) << out;
    for (const char* l : {"result=1", "fpl_vers=2", "nb_wp=2", "tp1.name=Far", "wzcount=1"})
        EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;

    EXPECT_NE(run_program({rgprobe_path(), "ftr", (tmp / "missing.ftr").string()}, &out), 0);
    EXPECT_TRUE(has_line(out, "npts=0"));
}

}  // namespace
