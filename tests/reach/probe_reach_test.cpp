// rgprobe glide, lz and reach on the sample grid DEMO.DEM, checked from outside.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "support/test_support.hpp"

namespace {

// "label value" lines of the probe (trace lines begin with a blank); repeated labels keep the first.
// Its lines end as text lines end on its system (CR LF on Windows).
std::map<std::string, std::string> results(const std::string& text, std::vector<std::string>* lz = nullptr) {
    std::map<std::string, std::string> r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ' ') continue;
        const std::size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        if (lz && line.compare(0, 3, "lz ") == 0) lz->push_back(line);
        r.emplace(line.substr(0, sp), line.substr(sp + 1));
    }
    return r;
}

class ProbeReach : public ::testing::Test {
protected:
    void SetUp() override { RG_REQUIRE_DATA(); }
    std::string run(std::vector<std::string> args) {
        args.insert(args.begin(), rg_test::rgprobe_path());
        std::string out;
        EXPECT_EQ(rg_test::run_program(args, &out), 0) << out;
        return out;
    }
    std::string dem() const { return rg_test::data_file("dem/DEMO.DEM").string(); }
    rg_test::TempDir dir;
    rg_test::ScopedEnv no_boxes{"RANGEGUARD_DIALOGS", "none"};
    rg_test::ScopedEnv no_script{"RANGEGUARD_DIALOG_SCRIPT", nullptr};
    rg_test::ScopedCwd cwd{dir.path()};
};

}  // namespace

// Over the Po plain south-east of Bergamo, high above it: the glide arrives and loses distance / 40.
TEST_F(ProbeReach, GlideArrivesWithTheGlideRatiosLoss) {
    const auto r = results(run({"glide", dem(), "45.60", "9.70", "2500", "45.50", "9.90", "40"}));
    ASSERT_EQ(r.at("reached"), "1");
    const double d = std::stod(r.at("distance"));
    EXPECT_NEAR(d, 19000.0, 1500.0);  // about 11 km south and 15.6 km east
    EXPECT_NEAR(std::stod(r.at("end_alt")), 2500.0 - d / 40.0, 0.5);
    EXPECT_EQ(r.at("missing_height"), "0.000");
    // Low across the mountains toward Locarno: blocked, with a missing height.
    const auto b = results(run({"glide", dem(), "45.9", "9.5", "1500", "46.16083", "8.87862"}));
    EXPECT_EQ(b.at("reached"), "0");
    EXPECT_GT(std::stod(b.at("missing_height")), 0.0);
    EXPECT_LE(std::stod(b.at("clearance")), 150.0);
}

TEST_F(ProbeReach, LandingZoneTableLines) {
    std::vector<std::string> lz;
    const auto r = results(run({"lz", dem(), rg_test::data_file("cup/DEMO_points.cup").string()}), &lz);
    const int n = std::stoi(r.at("nb_lnd"));
    EXPECT_GT(n, 10);
    EXPECT_EQ(int(lz.size()), n);
}

// The reach area from a fix of the demo flight: cells reached, a positive range, a PNG of the window.
TEST_F(ProbeReach, ReachWritesThePicture) {
    const std::string png = (dir / "reach.png").string();
    const auto r = results(run({"reach", dem(), rg_test::data_file("igc/DEMO.IGC").string(), "3660", "--threads",
                                "2", "--png", png}));
    EXPECT_EQ(r.at("ok"), "1");
    EXPECT_EQ(r.at("png"), "1");
    EXPECT_GT(std::stoi(r.at("reached_cells")), 1000);
    EXPECT_GT(std::stod(r.at("reach_km")), 10.0);
    int w = 0, h = 0, c = 0;
    unsigned char* p = stbi_load(png.c_str(), &w, &h, &c, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 1121);
    EXPECT_EQ(h, 1121);
    stbi_image_free(p);
}
