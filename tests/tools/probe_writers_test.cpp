// The rgprobe commands of the writers, run as a program.
#include <string>

#include <gtest/gtest.h>

#include "fixtures/ftr_writer.hpp"
#include "fixtures/terrain_fixtures.hpp"
#include "support/test_support.hpp"

using namespace rg_test;

namespace {

bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

TEST(ProbeWriters, PlanInTheVersionThreeForm) {
    TempDir tmp;
    ScopedCwd cwd(tmp.path());
    write_file(tmp / "p.fpl", "[Version]\nCondor version=3100\n[Task]\nCount=2\nTPName1=Far\nTPAzimuth1=1.5707963\n");
    std::string out;
    ASSERT_EQ(run_program({rgprobe_path(), "write-fpl", (tmp / "p.fpl").string(), (tmp / "o.txt").string(), "igc"},
                          &out),
              0)
        << out;
    for (const char* l : {"read=1", "iost=0", "written=1"}) EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;
    const std::string text = read_file(tmp / "o.txt");
    EXPECT_EQ(text.rfind("LCONFPL[Version]\r\nLCONFPLCondor version=3000\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nLCONFPLTPName1=Far\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nLCONFPLTPAzimuth1=1.5707964\r\n"), std::string::npos);
    // The plain form reads back through the plan command.
    ASSERT_EQ(run_program({rgprobe_path(), "write-fpl", (tmp / "p.fpl").string(), (tmp / "o.fpl").string(), "plain"},
                          &out),
              0);
    ASSERT_EQ(run_program({rgprobe_path(), "fpl", (tmp / "o.fpl").string()}, &out), 0) << out;
    for (const char* l : {"fpl_vers=3", "nb_wp=2", "tp1.name=Far"}) EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;
    EXPECT_NE(run_program({rgprobe_path(), "write-fpl", (tmp / "p.fpl").string()}, &out), 0);
}

TEST(ProbeWriters, IgcFromAnIgcAndFromATrack) {
    TempDir tmp;
    ScopedCwd cwd(tmp.path());
    write_file(tmp / "f.igc", "AXXX001\r\nHFDTE010203\r\nI023638FXA3941ENL\r\n"
                              "B1000004530000N00930000EA0100001010005600\r\n"
                              "B1000014530001N00930002EA-0012-0012005000\r\n");
    std::string out;
    ASSERT_EQ(run_program({rgprobe_path(), "write-igc", (tmp / "f.igc").string(), (tmp / "o.igc").string()}, &out), 0)
        << out;
    for (const char* l : {"nrec=2", "nhdr=3", "nvcnd=0", "written=1", "b_records=2", "c_records=0", "plan_lines=0"})
        EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;
    const std::string igc = read_file(tmp / "o.igc");
    EXPECT_NE(igc.find("\r\nB1000004530000N00930000EA0100001000005999\r\n"), std::string::npos) << igc;
    EXPECT_NE(igc.find("\r\nB1000014530001N00930002EA-0012-0012005000\r\n"), std::string::npos) << igc;

    FtrTrack t;
    t.version = 3040;
    t.landscape = "AA3";
    t.turnpoints = {{"Home", 170000, 60000, 300}, {"Away", 160000, 70000, 400}};
    for (int i = 0; i < 3; ++i) t.fixes.push_back({12.0 + i / 3600.0, 170000.0f + 10.0f * i, 60000, 500, 0});
    t.trailer = ftr_trailer(1, 12, 1, 12, 1, 2, 1000, 20, 0, 0);
    write_ftr(tmp / "t.ftr", t);
    // A track needs its landscape frame.
    EXPECT_NE(run_program({rgprobe_path(), "write-igc", (tmp / "t.ftr").string(), (tmp / "t.igc").string()}, &out), 0);
    ASSERT_EQ(run_program({rgprobe_path(), "write-igc", (tmp / "t.ftr").string(), (tmp / "t.igc").string(), "32",
                           "700000", "5000000"},
                          &out),
              0)
        << out;
    for (const char* l : {"nrec=3", "nhdr=0", "nvcnd=3040", "written=1", "b_records=3", "c_records=5", "info_lines=10"})
        EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;

    // The frame of a terrain file is the frame given by hand with the same zone and origin.
    rg_fixture::TrnGrid g;
    rg_fixture::write_trn(tmp / "land.trn", g);
    ASSERT_EQ(run_program({rgprobe_path(), "write-igc", (tmp / "t.ftr").string(), (tmp / "t2.igc").string(),
                           (tmp / "land.trn").string()},
                          &out),
              0)
        << out;
    EXPECT_TRUE(has_line(out, "written=1")) << out;
    ASSERT_EQ(run_program({rgprobe_path(), "write-igc", (tmp / "t.ftr").string(), (tmp / "t3.igc").string(), "32",
                           "560000", "5050000"},
                          &out),
              0)
        << out;
    EXPECT_EQ(read_file(tmp / "t2.igc"), read_file(tmp / "t3.igc"));
    EXPECT_NE(read_file(tmp / "t2.igc"), read_file(tmp / "t.igc"));
    EXPECT_NE(run_program({rgprobe_path(), "write-igc", (tmp / "t.ftr").string(), (tmp / "t4.igc").string(),
                           (tmp / "none.trn").string()},
                          &out),
              0);
}

}  // namespace
