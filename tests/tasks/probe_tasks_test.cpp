// rgprobe's task commands, run as a separate program.
#include <string>

#include <gtest/gtest.h>

#include "fixtures/apt_writer.hpp"
#include "support/test_support.hpp"

namespace {

class ProbeTasks : public ::testing::Test {
protected:
    std::string run(const std::vector<std::string>& args, int want = 0) {
        rg_test::ScopedCwd cwd(dir.path());  // the readers' log file lands here
        std::vector<std::string> argv = {rg_test::rgprobe_path()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        EXPECT_EQ(rg_test::run_program(argv, &out), want) << out;
        return out;
    }
    rg_test::TempDir dir;
};

TEST_F(ProbeTasks, CupEntries) {
    rg_test::write_file(dir / "f.cup",
                        "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n"
                        "\"Field\",F,,4500.000N,00630.000E,100m,3,90,800m,\"122.500\",\"{M}\"\n"
                        "\"Peak\",P,,4501.000N,00631.000E,900m,7,,,,\n");
    std::string out = run({"cup", (dir / "f.cup").string()});
    EXPECT_NE(out.find("1\n0\n1|Field|45|6.5|100|2003|90|800|122.5\n"), std::string::npos) << out;
    out = run({"cup", (dir / "f.cup").string(), "all"});
    EXPECT_NE(out.find("2\n0\n1|Field|45|6.5|100|3|90|800|122.5\n2|Peak|"), std::string::npos) << out;
    run({"cup"}, 2);
}

TEST_F(ProbeTasks, AptEntries) {
    rg_test::write_apt_fixture(dir / "l.apt",
                               {rg_test::AptFixtureRecord::airport("Home", 45.5f, 6.25f, 412.5f, 123.45, 800, 1)});
    const std::string out = run({"apt", (dir / "l.apt").string()});
    EXPECT_NE(out.find("1\n0\n1|Home|45.5|6.25|413|5|123|800|123.5\n"), std::string::npos) << out;
}

TEST_F(ProbeTasks, PolarBestGlide) {
    rg_test::write_file(dir / "Polars_data.txt", "Ref = 400, -0.0002, 0.02, -1.2, -0.0001, 180, 65, 80\n");
    const std::string out = run({"polar", (dir / "Polars_data.txt").string(), "Ref"});
    EXPECT_NE(out.find("1\n25.289"), std::string::npos) << out;
    EXPECT_NE(out.find("\n77.45"), std::string::npos) << out;
}

TEST_F(ProbeTasks, SectorsOfAPlan) {
    RG_REQUIRE_DATA();
    const std::string out = run({"sectors", rg_test::data_file("fpl/race_AA3_8tp.fpl").string(), "900000"});
    EXPECT_NE(out.find("\n8\n1120\n0|Habere-Poche|"), std::string::npos) << out;
    EXPECT_NE(out.find("\n7|Habere-Poche|144695.56|340737.03|1120|10000|75\n"), std::string::npos) << out;
    run({"sectors", (dir / "none.fpl").string()}, 1);
}

}  // namespace
