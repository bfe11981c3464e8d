// The tests that read the public sample folder: skipped, saying why, when it is absent, unless
// RANGEGUARD_REQUIRE_TEST_DATA=1 says it must be there (CI): then they fail. And the count of skipped
// tests and their reasons that ./test.sh prints at its end (tools/skipped_tests.py over CTest's record).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

bool g_went_on = false;

// A test body that needs the sample folder.
void needs_sample_folder() {
    g_went_on = false;
    RG_REQUIRE_DATA();
    g_went_on = true;
}

TEST(SampleFolder, AbsentFolderSkipsUnlessItMustBeThere) {
    rg_test::TempDir there;
    const fs::path missing = there.path() / "no sample folder";
    enum class Outcome { GoesOn, Skipped, Failed };
    struct Case {
        const char* name;
        bool present;
        const char* require;  // RANGEGUARD_REQUIRE_TEST_DATA, or unset
        Outcome outcome;
    };
    const Case cases[] = {
        {"present", true, nullptr, Outcome::GoesOn},
        {"present and required", true, "1", Outcome::GoesOn},
        {"absent", false, nullptr, Outcome::Skipped},
        {"absent, the variable empty", false, "", Outcome::Skipped},
        {"absent, the variable 0", false, "0", Outcome::Skipped},
        {"absent and required", false, "1", Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rg_test::ScopedEnv data("RANGEGUARD_TEST_DATA", (c.present ? there.path() : missing));
        rg_test::ScopedEnv require("RANGEGUARD_REQUIRE_TEST_DATA", c.require);
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            needs_sample_folder();
        }
        if (c.outcome == Outcome::GoesOn) {
            EXPECT_EQ(results.size(), 0);
            EXPECT_TRUE(g_went_on);
            continue;
        }
        ASSERT_EQ(results.size(), 1);
        const ::testing::TestPartResult& r = results.GetTestPartResult(0);
        EXPECT_EQ(r.type(), c.outcome == Outcome::Failed ? ::testing::TestPartResult::kFatalFailure
                                                         : ::testing::TestPartResult::kSkip);
        EXPECT_FALSE(g_went_on) << "the test went on without its folder";
        const std::string why = r.message();
        EXPECT_NE(why.find("public sample folder " + missing.string() + " is absent"), std::string::npos) << why;
        EXPECT_EQ(why.find("RANGEGUARD_REQUIRE_TEST_DATA is set") != std::string::npos, c.outcome == Outcome::Failed)
            << why;
    }
}

// A CTest run of real tests of this program without the sample folder, and one more that skips for
// another reason: the summary counts the skipped ones by reason and leaves out the failed one.
TEST(SkippedTests, CountedByReasonFromTheRunsRecord) {
    if (rg_test::run_program({"python3", "-c", "import xml.etree.ElementTree"}) != 0)
        GTEST_SKIP() << "python3 is not installed: ./test.sh prints the number of skipped tests only";
    rg_test::ScopedEnv not_required("RANGEGUARD_REQUIRE_TEST_DATA", nullptr);  // CI sets it for this run
    rg_test::TempDir dir;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path missing = dir.path() / "no sample folder";
    const std::string ctest = (fs::path(RG_CMAKE_COMMAND).parent_path() / "ctest").string();
    // As the tests are registered: GoogleTest's "[  SKIPPED ]" marks a skipped test.
    std::string project = "cmake_minimum_required(VERSION 3.20)\nproject(skips NONE)\nenable_testing()\n";
    auto add = [&](const std::string& name, const std::string& command, const std::string& env) {
        project += "add_test(NAME " + name + " COMMAND " + command + ")\n";
        project += "set_tests_properties(" + name + " PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\"" +
                   (env.empty() ? "" : " ENVIRONMENT \"" + env + "\"") + ")\n";
    };
    const std::string data_env = "RANGEGUARD_TEST_DATA=" + missing.string();
    add("terrain", "\"" + self.string() + "\" --gtest_filter=ProbeTerrain.DemoGridAroundTheDemoFlight", data_env);
    add("relief", "\"" + self.string() + "\" --gtest_filter=ProbeRelief.DemoGridOfLombardy", data_env);
    add("required", "\"" + self.string() + "\" --gtest_filter=ProbeRelief.DemoGridOfLombardy",
        data_env + ";RANGEGUARD_REQUIRE_TEST_DATA=1");
    add("display",
        "printf \"[ RUN      ] X.Y\\\\na.cpp:3: Skipped\\\\nno display <here>\\\\n\\\\n[  SKIPPED ] X.Y\\\\n\"", "");
    add("passes", "true", "");
    rg_test::write_file(dir / "CMakeLists.txt", project);
    std::string out;
    ASSERT_EQ(rg_test::run_program({RG_CMAKE_COMMAND, "-S", dir.path().string(), "-B", (dir / "b").string()}, &out), 0)
        << out;
    const fs::path junit = dir / "b" / "junit.xml";
    // The required run fails: the run as a whole fails.
    EXPECT_NE(rg_test::run_program({ctest, "--test-dir", (dir / "b").string(), "--output-junit", junit.string()}, &out),
              0)
        << out;
    EXPECT_NE(out.find("required (Failed)"), std::string::npos) << out;
    ASSERT_EQ(rg_test::run_program({"python3", RG_SOURCE_DIR "/tools/skipped_tests.py", "build", junit.string()}, &out),
              0)
        << out;
    EXPECT_EQ(out,
              "Skipped tests (build): 3\n"
              "     2  public sample folder " +
                  missing.string() +
                  " is absent; nothing to read\n"
                  "     1  no display <here>\n");
    // A run without skips says so.
    project =
        "cmake_minimum_required(VERSION 3.20)\nproject(none NONE)\nenable_testing()\nadd_test(NAME ok COMMAND true)\n";
    rg_test::write_file(dir / "CMakeLists.txt", project);
    fs::remove_all(dir / "b");
    ASSERT_EQ(rg_test::run_program({RG_CMAKE_COMMAND, "-S", dir.path().string(), "-B", (dir / "b").string()}, &out), 0)
        << out;
    ASSERT_EQ(rg_test::run_program({ctest, "--test-dir", (dir / "b").string(), "--output-junit", junit.string()}, &out),
              0)
        << out;
    ASSERT_EQ(rg_test::run_program({"python3", RG_SOURCE_DIR "/tools/skipped_tests.py", "build", junit.string()}, &out),
              0);
    EXPECT_EQ(out, "Skipped tests (build): none\n");
}

}  // namespace
