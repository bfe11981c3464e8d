// The GeoJSON file of a checked flight, read back by Python's JSON parser.
#include <gtest/gtest.h>

#include "terrain/geogra.hpp"
#include "check/check_local.hpp"
#include "check_env.hpp"
#include "shared/flight_records.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::kFieldX;
using rg_test::kFieldY;

// Python lists, one per line and in the file's order, every feature's geometry type, point count, name,
// status, verdict and arrival height ("null" for a JSON null; the height must be a JSON integer).
const char* kSummary = R"(import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["type"] == "FeatureCollection"
for f in d["features"]:
    g = f["geometry"]
    p = f["properties"]
    n = len(g["coordinates"]) if g["type"] == "LineString" else sum(len(x) for x in g["coordinates"])
    h = p["arrival_agl_m"]
    assert h is None or type(h) is int, h
    print(g["type"], n, p["name"], "|", p["status"], "null" if p["verdict"] is None else p["verdict"],
          "null" if h is None else h, sep="\t")
)";

std::vector<std::vector<std::string>> features(const std::filesystem::path& file, const std::filesystem::path& script) {
    rg_test::write_file(script, kSummary);
    std::string out;
    const int rc = rg_test::run_program({"python3", script.string(), file.string()}, &out);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::vector<std::string>> r;
    for (const std::string& l : rg_test::lines_of(out)) {
        std::vector<std::string> cols;
        size_t a = 0;
        for (size_t b; (b = l.find('\t', a)) != std::string::npos; a = b + 1) cols.push_back(l.substr(a, b - a));
        cols.push_back(l.substr(a));
        if (cols.size() == 7) r.push_back(cols);
    }
    return r;
}

TEST(GeoJson, RidgeFlightTrackRecordsAndLandingAreas) {
    CheckEnv env;
    CheckEnv::set_terrain(rg_test::ridge_ground);
    // A name with a quote, a backslash, a comma, formula signs and a Latin-1 letter.
    const std::string odd = "A\"B\\,=1+2 \xE9t\xE9";
    CheckEnv::add_field("HOME", kFieldX, kFieldY, 200.0f);
    CheckEnv::add_field(odd, kFieldX + 30000.0f, kFieldY, 412.0f);
    rg_test::flight().file = env.path("ridge flight.igc").string();
    rguard00.qgeojson = true;
    rg_test::load_flight(rg_test::ridge_flight(300.0f));
    testing::internal::CaptureStdout();
    ASSERT_EQ(rg_test::check_kept(rg_test::inputs_in_force()).result, 1);
    testing::internal::GetCapturedStdout();
    const auto f = features(env.path("ridge flight.geojson"), env.path("summary.py"));
    ASSERT_FALSE(f.empty());
    // The track: within range, out of range behind the ridge, within range again; the fixes at the
    // changes belong to both neighbours, so the counts add up to the fixes plus two. The stretch out of
    // range comes after every other feature, so that a map draws it on top.
    std::vector<std::string> track;
    int32_t track_points = 0;
    for (const auto& feature : f)
        if (feature[2] == "ridge flight.igc") {
            track.push_back(feature[4]);
            track_points += std::stoi(feature[1]);
        }
    EXPECT_EQ(track, (std::vector<std::string>{"OK", "OK", "NOT OK"}));
    EXPECT_EQ(track_points, rg_test::flight().ntot + 2);
    EXPECT_EQ(f.back()[4], "NOT OK");
    // Records: OK routes carry their arrival height, CRASH routes come with a cross; the two landing
    // areas, each as a 5-point square and a 4-point cross, come just before the track out of range.
    int ok = 0, crash = 0, cross = 0, crash_height = 0;
    for (const auto& feature : f) {
        if (feature[4].rfind("OK: ", 0) == 0 && feature[4].find("m AGL") != std::string::npos) ++ok;
        if (feature[4].rfind("CRASH", 0) == 0) {
            ++crash;
            if (feature[4].find("m AGL") != std::string::npos) ++crash_height;
            if (feature[0] == "MultiLineString") ++cross;
        }
    }
    EXPECT_GT(ok, 5);
    EXPECT_GT(crash, 2);
    EXPECT_GT(cross, 1);
    EXPECT_GT(crash_height, 0);  // routes whose status text gives a height where the glide meets the ground
    const size_t n = f.size();
    ASSERT_GE(n, 5u);
    auto tail = [](const std::vector<std::string>& v) { return std::vector<std::string>(v.begin() + 1, v.end()); };
    EXPECT_EQ(tail(f[n - 5]), (std::vector<std::string>{"5", "HOME", "|", "LNDAREA: 200m", "null", "null"}));
    EXPECT_EQ(tail(f[n - 4]), (std::vector<std::string>{"4", "HOME", "|", "LNDAREA: 200m", "null", "null"}));
    EXPECT_EQ(tail(f[n - 3]), (std::vector<std::string>{"5", "A\"B\\,=1+2 \xC3\xA9t\xC3\xA9", "|", "LNDAREA: 412m",
                                                         "null", "null"}));
    // The verdict and arrival height of every feature, read from its status text: the track's and the
    // routes' kinds (a route reaching its field low is out of range), the height as written after ": ".
    for (const auto& feature : f) {
        const std::string& status = feature[4];
        const std::string kind = status.substr(0, status.find(':'));
        const std::string verdict = kind == "OK"       ? "OK"
                                    : kind == "NOT OK" ? "NOT OK"
                                    : kind == "LOW"    ? "NOT OK"
                                    : kind == "CRASH"  ? "CRASH"
                                                       : "null";
        EXPECT_EQ(feature[5], verdict) << status;
        // A CRASH route reaches no field: no arrival height, whatever its status text says.
        const std::size_t agl = status.find("m AGL");
        const std::string height = agl == std::string::npos || kind == "CRASH"
                                       ? "null"
                                       : status.substr(kind.size() + 2, agl - kind.size() - 2);
        EXPECT_EQ(feature[6], height) << status;
    }
    // One geometry type for the whole file, as GIS formats need (GPX, Shapefile).
    for (const auto& feature : f) EXPECT_EQ(feature[0], "MultiLineString") << feature[2] << " " << feature[4];
}

// A flight's outputs take its whole name, however long: a path far longer than 200 characters keeps
// every character and its suffix.
TEST(GeoJson, OutputsOfALongPathTakeItsWholeName) {
    for (const std::size_t length : {150u, 199u, 200u, 201u, 260u, 1000u}) {
        const std::string base = "/data/" + std::string(length, 'f');
        SCOPED_TRACE(length);
        EXPECT_EQ(summary_file_name(base + ".igc"), base + "_SUMMARY.txt");
        EXPECT_EQ(geojson_file_name(base + ".igc"), base + ".geojson");
    }
}

TEST(GeoJson, FileNameFromTheDebugFileOrTheFlight) {
    CheckEnv env;
    EXPECT_EQ(geojson_name(rg_test::flight().file, "/data/x_LOCAL_LOCAL.txt"), "/data/x_LOCAL.geojson");
    rg_test::flight().file = "/data/v1.2/task.ftr";
    EXPECT_EQ(geojson_name(rg_test::flight().file, ""), "/data/v1.2/task.geojson");
    rg_test::flight().file = "/data/v1.2/task";
    EXPECT_EQ(geojson_name(rg_test::flight().file, ""), "/data/v1.2/task.geojson");
}

}  // namespace
