// rgprobe's foundation commands, run as a separate program.
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace {

std::string pairs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "+-";
    return s;
}

TEST(ProbeFoundation, NumberCommands) {
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "hms", "3725.5", "12"}, &out), 0) << out;
    EXPECT_EQ(out, " 1:02:05.50\n");
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "f2b", "12.50", "(F8.2)"}, &out), 0) << out;
    EXPECT_EQ(out, "12.5\n4\n");
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "fmt", "I5.5", "-12"}, &out), 0) << out;
    EXPECT_EQ(out, "*****\n");
    EXPECT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "f2b", "abc", "(F8.2)"}, &out), 2);
}

TEST(ProbeFoundation, LogCommands) {
    rg_test::TempDir dir;
    std::string log = (dir / "x.log").string();
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "log", "CREATE", log}, &out), 0) << out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "log", log, "{E}alpha/beta"}, &out), 0) << out;
    std::string body = rg_test::read_file(log);
    std::size_t blank = body.find("\n\n");
    ASSERT_NE(blank, std::string::npos) << body;
    EXPECT_EQ(body.substr(blank + 2), "+ ERROR " + pairs(35) + "\nalpha\nbeta\n" + pairs(39) + "\n");
    EXPECT_NE(out.find(" >>> {E}alpha/beta\n"), std::string::npos) << out;
}

}  // namespace
