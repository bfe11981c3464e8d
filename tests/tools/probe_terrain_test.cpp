// rgprobe on the real LK8000 grid: a terrain load around the demo flight's box prints heights that
// are the file's own elevations, interpolated at each cell's south-east corner.
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace {

// "label value" lines of the probe's output (diagnostic traces begin with a blank).
std::multimap<std::string, std::string> results(const std::string& text) {
    std::multimap<std::string, std::string> r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t cr = line.rfind('\r');
        if (cr != std::string::npos) line = line.substr(cr + 1);
        if (line.empty() || line[0] == ' ') continue;
        const std::size_t sp = line.find(' ');
        if (sp != std::string::npos) r.emplace(line.substr(0, sp), line.substr(sp + 1));
    }
    return r;
}

std::string one(const std::multimap<std::string, std::string>& r, const std::string& key) {
    auto it = r.find(key);
    return it == r.end() ? std::string() : it->second;
}

TEST(ProbeTerrain, DemoGridAroundTheDemoFlight) {
    RG_REQUIRE_DATA();
    rg_test::TempDir dir;
    rg_test::ScopedEnv no_boxes{"RANGEGUARD_DIALOGS", "none"};
    rg_test::ScopedEnv no_script{"RANGEGUARD_DIALOG_SCRIPT", nullptr};
    rg_test::ScopedCwd cwd{dir.path()};
    const std::string dem = rg_test::data_file("dem/DEMO.DEM").string();
    std::string text;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "terrain-load", dem, "45.70", "45.86", "9.29", "9.62", "25",
                                    "800"},
                                   &text),
              0)
        << text;
    const auto r = results(text);
    EXPECT_EQ(one(r, "geogra"), "1");
    EXPECT_EQ(std::stoi(one(r, "ni_00")) % 64, 0);
    EXPECT_EQ(std::stoi(one(r, "nj_00")) % 64, 0);
    const double xmin_r = std::stod(one(r, "xmin_r")), ymin_r = std::stod(one(r, "ymin_r"));

    const std::string raw = rg_test::read_file(dem);
    auto node = [&](int c, int rr) {
        int16_t v = 0;
        std::memcpy(&v, raw.data() + 48 + 2 * (std::size_t(720 - rr) * 1440 + std::size_t(c - 1)), 2);
        return double(v);
    };
    int n = 0;
    for (auto [it, end] = r.equal_range("height"); it != end; ++it, ++n) {
        std::istringstream h(it->second);
        double lat, lon, x, y, zp, zc;
        int ii, jj;
        h >> lat >> lon >> x >> y >> ii >> jj >> zp >> zc;
        ASSERT_GE(ii, 1) << it->second;
        // The 90 m cell's centre in latitude/longitude, through the probe as well; the file's values
        // stand at the centres of its cells (the box spans exactly 1440 x 720 cells), half a cell in
        // from the box's corner.
        std::string corner;
        ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "xytolatlon", dem,
                                        std::to_string(xmin_r + (ii - 0.5) * 90.0), std::to_string(ymin_r + (jj - 0.5) * 90.0)},
                                       &corner),
                  0);
        const auto c = results(corner);
        const double u = (std::stod(one(c, "lon")) - 8.0) / 0.00208333333 - 0.5;
        const double v = (std::stod(one(c, "lat")) - 45.0) / 0.00208333333 - 0.5;
        const int a = int(u), b = int(v);
        const double zs = node(a + 1, b + 1) + (node(a + 2, b + 1) - node(a + 1, b + 1)) * (u - a);
        const double zn = node(a + 1, b + 2) + (node(a + 2, b + 2) - node(a + 1, b + 2)) * (u - a);
        EXPECT_NEAR(zc, zs + (zn - zs) * (v - b), 0.5) << it->second;
        EXPECT_GT(zp, 100.0);  // inside the window: an interpolated height, not the outside mark
        EXPECT_LT(std::fabs(zp - zc), 400.0);
    }
    EXPECT_EQ(n, 5);
}

TEST(ProbeTerrain, HeaderOfARefusedFile) {
    rg_test::TempDir dir;
    rg_test::write_file(dir / "bad.DEM", std::string(48, '\xff'));
    std::string text;
    EXPECT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "trn-header", (dir / "bad.DEM").string()}, &text), 1);
    const auto r = results(text);
    EXPECT_EQ(one(r, "kind"), "dem");
    EXPECT_EQ(one(r, "status"), "9997");
    EXPECT_FALSE(one(r, "reason").empty());
}

}  // namespace
