// rgprobe relief on the real LK8000 grid of Lombardy: the PNG has the terrain's size, a white outer
// ring, the Alps in the north (high bands, grey and white, strongly shaded) and the Po plain in the
// south (low bands, nearly even).
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "support/test_support.hpp"

namespace {

std::map<std::string, std::string> results(const std::string& text) {
    std::map<std::string, std::string> r;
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

struct Image {
    int w = 0, h = 0;
    unsigned char* p = nullptr;
    ~Image() { stbi_image_free(p); }
    const unsigned char* at(int x, int y) const { return p + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3; }
};

}  // namespace

TEST(ProbeRelief, DemoGridOfLombardy) {
    RG_REQUIRE_DATA();
    rg_test::TempDir dir;
    rg_test::ScopedEnv no_boxes{"RANGEGUARD_DIALOGS", "none"};
    rg_test::ScopedEnv no_script{"RANGEGUARD_DIALOG_SCRIPT", nullptr};
    rg_test::ScopedCwd cwd(dir.path());
    const std::string png = (dir / "demo.png").string();
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "relief", rg_test::data_file("dem/DEMO.DEM").string(), png},
                                   &out),
              0)
        << out;
    const auto r = results(out);
    EXPECT_EQ(r.at("geogra"), "1");
    EXPECT_EQ(r.at("written"), "1");
    const int cols = std::stoi(r.at("columns")), rows = std::stoi(r.at("rows"));

    Image img;
    int n = 0;
    img.p = stbi_load(png.c_str(), &img.w, &img.h, &n, 3);
    ASSERT_NE(img.p, nullptr);
    ASSERT_EQ(img.w, cols);
    ASSERT_EQ(img.h, rows);
    ASSERT_GT(cols, 1000);
    ASSERT_GT(rows, 1000);
    for (int x = 0; x < cols; x += 97) {
        EXPECT_EQ(img.at(x, 0)[1], 255);
        EXPECT_EQ(img.at(x, rows - 1)[1], 255);
    }

    // Grey and white pixels (the table's bands above 2400 m) lie in the Alps, in the northern third;
    // the southern third is the Po plain in the lowland greens.
    auto grey = [](const unsigned char* c) {
        return c[0] < 250 && std::abs(int(c[0]) - int(c[1])) < 12 && std::abs(int(c[1]) - int(c[2])) < 12;
    };
    auto green = [](const unsigned char* c) { return c[1] > c[0] && c[1] > c[2]; };
    long grey_n = 0, grey_s = 0, green_s = 0, total_s = 0;
    for (int y = 1; y < rows - 1; y += 3)
        for (int x = 1; x < cols - 1; x += 3) {
            const unsigned char* c = img.at(x, y);
            if (y < rows / 3) grey_n += grey(c);
            if (y > 2 * rows / 3) {
                grey_s += grey(c);
                green_s += green(c);
                ++total_s;
            }
        }
    EXPECT_GT(grey_n, 1000);
    EXPECT_LT(grey_s * 20, grey_n);
    EXPECT_GT(green_s * 10, total_s * 9);

    // The mountains are shaded (bright and dark slopes side by side); the plain hardly.
    auto spread = [&](int y0, int y1) {
        long steps = 0, n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = 20; x < cols - 20; x += 2, ++n) steps += std::abs(int(img.at(x, y)[1]) - int(img.at(x + 1, y)[1]));
        return double(steps) / double(n);
    };
    EXPECT_GT(spread(20, rows / 4), 4.0 * spread(3 * rows / 4, rows - 20));
}

TEST(ProbeRelief, WrongArgumentsAndMissingTerrain) {
    rg_test::TempDir dir;
    rg_test::ScopedEnv no_boxes{"RANGEGUARD_DIALOGS", "none"};
    rg_test::ScopedEnv no_script{"RANGEGUARD_DIALOG_SCRIPT", nullptr};
    rg_test::ScopedCwd cwd(dir.path());
    std::string out;
    EXPECT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "relief", "x.DEM"}, &out), 2);
    EXPECT_NE(rg_test::run_program({rg_test::rgprobe_path(), "relief", (dir / "none.DEM").string(),
                                    (dir / "o.png").string()},
                                   &out),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir / "o.png"));
}
