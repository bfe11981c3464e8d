// Where a flight's summary and GeoJSON file go: an output replaces only nothing, or an earlier output
// of its own kind for the same flight (a file written before outputs named their flight counting as
// one); a name held otherwise sends it to the flight's whole name, then to numbered names, and the
// warning says where and why.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "check/check_reports.hpp"
#include "check_env.hpp"
#include "foundation/file_read.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

using rg_test::CheckEnv;

// The summary of X.ftr (X.igc beside it, so X.ftr keeps the plain name X_SUMMARY.txt) and the
// GeoJSON file of the same flight, against each kind of file found at their first names.
TEST(OutputPlaces, AnOutputReplacesOnlyNothingOrItsOwnFlightsEarlierOutput) {
    const std::string other_summary = "Working glide ratio :         30.0\n\nLocal OK\n\nFlight: X.igc\n";
    const std::string other_geojson = "{\n\"type\": \"FeatureCollection\",\n\"features\": [\n{\n\"flight\": \"X.igc\"\n]\n}\n";
    struct Kind {
        FileUse use;
        const char* suffix;
        const char* plain;
        const char* whole;
        std::string same, legacy, other;
        const char* of_other;
    };
    const Kind kinds[] = {
        {FileUse::summary, "_SUMMARY.txt", "X_SUMMARY.txt", "X.ftr_SUMMARY.txt",
         "Working glide ratio :         20.0\n\nFlight: X.ftr\n", "Working glide ratio :         20.0\n\n",
         other_summary, "the summary of X.igc"},
        {FileUse::geojson, ".geojson", "X.geojson", "X.ftr.geojson",
         "{\n\"type\": \"FeatureCollection\",\n\"features\": [\n\"flight\": \"X.ftr\"\n]\n}\n",
         "{\n\"type\": \"FeatureCollection\",\n\"features\": [\n]\n}\n", other_geojson, "the GeoJSON file of X.igc"},
    };
    for (const Kind& k : kinds) {
        const struct {
            std::string name;
            std::string at_plain;   // what the plain name holds ("": nothing)
            std::string at_whole;   // what the whole name holds
            bool read_as_cup;       // the plain name is a file the run read
            std::string written;    // where the output goes
            std::string held_by;
        } cases[] = {
            {"nothing there", "", "", false, k.plain, ""},
            {"its own earlier output", k.same, "", false, k.plain, ""},
            {"an output written before outputs named their flight", k.legacy, "", false, k.plain, ""},
            {"another flight's output", k.other, "", false, k.whole, k.of_other},
            {"a file of another kind", "my notes\n", "", false, k.whole, "another file"},
            {"a file the run read", "name,code\n", "", true, k.whole, "a CUP file of the run ("},
            {"the whole name held too", k.other, "my notes\n", false, std::string("X.ftr_2") + k.suffix, k.of_other},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k.plain) + ": " + c.name);
            CheckEnv env;
            rg_test::write_file(env.path("X.ftr"), "track");
            rg_test::write_file(env.path("X.igc"), "logger");
            if (!c.at_plain.empty()) rg_test::write_file(env.path(k.plain), c.at_plain);
            if (!c.at_whole.empty()) rg_test::write_file(env.path(k.whole), c.at_whole);
            if (c.read_as_cup) {
                std::string data, why;
                ASSERT_EQ(read_regular_file(env.path(k.plain).string(), data, 100, why, FileUse::cup), 0);
            }
            testing::internal::CaptureStdout();
            const OutputWrite w =
                write_flight_output(k.use, env.path(k.plain).string(), env.path("X.ftr").string(), k.suffix, "new\n", false);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(w.written) << w.failure;
            EXPECT_EQ(w.place.name, env.path(c.written).string());
            EXPECT_EQ(rg_test::read_file(env.path(c.written)), "new\n");
            if (!c.at_plain.empty() && c.written != k.plain) {
                EXPECT_EQ(rg_test::read_file(env.path(k.plain)), c.at_plain);
            }
            if (!c.at_whole.empty()) {
                EXPECT_EQ(rg_test::read_file(env.path(k.whole)), c.at_whole);
            }
            const std::string warning = output_place_warning(w.place, false);
            if (c.held_by.empty()) {
                EXPECT_EQ(warning, "");
            } else {
                const std::string kind = k.use == FileUse::summary ? "summary" : "GeoJSON file";
                EXPECT_EQ(warning.rfind(kind + " written as " + c.written + ": " + k.plain + " is " + c.held_by, 0), 0u)
                    << warning;
            }
        }
    }
}

// A link planted at the first name is replaced, its target kept; the French warning.
TEST(OutputPlaces, ALinkIsNoHolderAndTheWarningSpeaksFrench) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    CheckEnv env;
    rg_test::write_file(env.path("Y.igc"), "logger");
    rg_test::write_file(env.path("victim.txt"), "another member's file\n");
    rg_test::make_symlink(env.path("victim.txt"), env.path("Y_SUMMARY.txt"));
    testing::internal::CaptureStdout();
    OutputWrite w = write_flight_output(FileUse::summary, env.path("Y_SUMMARY.txt").string(),
                                        env.path("Y.igc").string(), "_SUMMARY.txt", "new\n", false);
    EXPECT_EQ(w.place.name, env.path("Y_SUMMARY.txt").string());
    EXPECT_FALSE(fs::is_symlink(env.path("Y_SUMMARY.txt")));
    EXPECT_EQ(rg_test::read_file(env.path("victim.txt")), "another member's file\n");
    rg_test::write_file(env.path("Z_SUMMARY.txt"), "Finesse de travail :          30.0\n\nVol : W.igc\n");
    rg_test::write_file(env.path("Z.igc"), "logger");
    w = write_flight_output(FileUse::summary, env.path("Z_SUMMARY.txt").string(), env.path("Z.igc").string(),
                            "_SUMMARY.txt", "new\n", true);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(output_place_warning(w.place, true),
              "résumé écrit sous le nom Z.igc_SUMMARY.txt : Z_SUMMARY.txt est le résumé de W.igc");
    EXPECT_NE(env.log().find("Z.igc : résumé écrit sous le nom Z.igc_SUMMARY.txt"), std::string::npos) << env.log();
}

}  // namespace
