// Relief shading: the colour table, the three lights on generated terrains (flat plane, tilted planes,
// a single hill, a ridge), the fall-backs that keep the image defined (no wind, no table, sizes that
// do not fit), progress, and the water carried over from a map image.
#include <cmath>
#include <numbers>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/map_hooks.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/relshade.hpp"

using rg_test::TempDir;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A shared state with a square n x n window of 90 m cells, the start-up shading settings and a colour
// table written into the program folder.
class Relief : public ::testing::Test {
protected:
    TempDir dir;
    int n = 32;

    void SetUp() override {
        reset_shared_state();
        cmndta000.app_path = dir.path().string() + "/";
        verdbg00.qdis_wrn = true;  // messages without boxes
        relsh001.relsh_smin = 10.0f;
        relsh001.relsh_smax = 60.0f;
        relsh001.relsh_cntr = 4.0f;
        relsh001.relsh_swnd = 30.0f;
        rguard00.nrelsha = 1;
        write_table("[RGB]\n0, 0, 0, 255\n1000 0 255 0\n5000 255 255 255\n");
        window(32);
    }

    void write_table(const std::string& text) { rg_test::write_file(dir / "AltCol.txt", text); }

    void window(int size) {
        n = size;
        trn001.ni_00 = n;
        trn001.nj_00 = n;
        trn001.i_00 = 1;
        trn001.j_00 = 1;
        trn001.rew = 90.0f;
        trn001.rns = 90.0f;
        trn001.x_scn_mx = 90.0f * float(n);
        trn001.y_scn_mx = 90.0f * float(n);
        trn001.xmin_r = 0.0f;
        trn001.xmax_r = 90.0f * float(n);
        trn001.ymin_r = 0.0f;
        trn001.ymax_r = 90.0f * float(n);
        ASSERT_TRUE(altitude.zp.allocate({1, n}, {1, n}));
    }

    // Fills zp(i, j) = f(x, y) with x, y the cell centre in metres (x grows westward, y northward).
    template <class F>
    void terrain(F f) {
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) altitude.zp(i, j) = f((float(i) - 0.5f) * 90.0f, (float(j) - 0.5f) * 90.0f);
    }

    std::vector<uint8_t> shade() {
        int32_t ni = 0, nj = 0;
        float xo, yo, xd, yd;
        relshade_param(ni, nj, xo, yo, xd, yd);
        std::vector<uint8_t> img(std::size_t(ni) * std::size_t(nj) * 3, 0);
        relshade(ni, nj, 3, img);
        return img;
    }

    // Pixel of terrain cell (ii, j): the image runs west to east, so its column is n + 1 - ii.
    Rgb at_cell(const std::vector<uint8_t>& img, int ii, int j) const { return pixel(img, n + 1 - ii, j); }
    Rgb pixel(const std::vector<uint8_t>& img, int i, int j) const {
        const std::size_t o = (std::size_t(j - 1) * std::size_t(n) + std::size_t(i - 1)) * 3;
        return {img[o], img[o + 1], img[o + 2]};
    }
};

// Brightness of a flat cell in a light of unit vector sol: a L + b with the contrast 4.
int flat_green(double sol_up) { return int(std::lround(255.0 * (0.8 * sol_up + 0.2))); }
// The sun light's vector is its unit horizontal direction with the sine of the sun's height as its
// vertical part, normalised: a flat cell gets sin h / sqrt(1 + sin^2 h).
double sun_up(double h_deg) {
    const double s = std::sin(h_deg * std::numbers::pi / 180.0);
    return s / std::sqrt(1.0 + s * s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colour table

TEST_F(Relief, ColourTableHeadersAndEntryLayout) {
    struct Case {
        const char* text;
        int n;
        float z_last;
        Rgb last;
    };
    const Case cases[] = {
        {"[RGB]\n0 0 0 255\n1000 0 255 0\n", 2, 1000.0f, {0, 255, 0}},
        // No header: the first line is data.
        {"0 0 0 255\n1000 0 255 0\n", 2, 1000.0f, {0, 255, 0}},
        // An entry spread over lines, commas, and numbers beyond the fourth ignored.
        {"[RGB] elevation colours\n0,\n0,\n255 0\n1500, 10, 20, 30, 99, 98\n", 2, 1500.0f, {10, 20, 30}},
        // CRLF and a byte-order mark.
        {"\xEF\xBB\xBF[RGB]\r\n0 1 2 3\r\n200 4 5 6\r\n", 2, 200.0f, {4, 5, 6}},
        // The first entry that does not read ends the table.
        {"[RGB]\n0 0 0 255\n800 1 2 3\nend of table\n2000 9 9 9\n", 2, 800.0f, {1, 2, 3}},
        // A header compared exactly: another spelling is read as data and ends the table at once.
        {"[rgb]\n0 0 0 255\n", 0, 0.0f, {0, 0, 0}},
        // An incomplete last entry is dropped; components outside 0..255 are clamped.
        {"0 0 0 255\n700 300 -5 7\n900 1 2\n", 2, 700.0f, {255, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_table(c.text);
        altcol_table t;
        EXPECT_EQ(read_altcol((dir / "AltCol.txt").string(), t), 0);
        ASSERT_EQ(t.n, c.n);
        if (c.n == 0) continue;
        EXPECT_FLOAT_EQ(t.zc(t.n), c.z_last);
        EXPECT_EQ((Rgb{t.rc(t.n), t.gc(t.n), t.bc(t.n)}), c.last);
    }
}

TEST_F(Relief, ColourTableHvcIsConvertedToDisplayableRgb) {
    // Both colours are brought into the displayable range first: (104, 30, 63) to (104, 30, 61), which
    // is (250, 3, 0); (0, 50, 100) to (0, 50, 25).
    write_table("[HVC]\n0 104 30 63\n1000 0 50 100\n");
    altcol_table t;
    ASSERT_EQ(read_altcol((dir / "AltCol.txt").string(), t), 0);
    ASSERT_EQ(t.n, 2);
    EXPECT_TRUE(t.qhvc);
    EXPECT_EQ((Rgb{t.rc(1), t.gc(1), t.bc(1)}), (Rgb{250, 3, 0}));
    EXPECT_EQ((Rgb{t.rc(2), t.gc(2), t.bc(2)}), (Rgb{128, 103, 255}));
}

TEST_F(Relief, ColourTableStopsAtItsCapacityAndMissingFileReportsStatus) {
    std::string text = "[RGB]\n";
    for (int k = 0; k < 150; ++k) text += std::to_string(k * 10) + " " + std::to_string(k) + " 0 0\n";
    write_table(text);
    altcol_table t;
    ASSERT_EQ(read_altcol((dir / "AltCol.txt").string(), t), 0);
    EXPECT_EQ(t.n, altcol_max);
    EXPECT_TRUE(t.truncated);
    EXPECT_FLOAT_EQ(t.zc(altcol_max), 990.0f);

    EXPECT_NE(read_altcol((dir / "no_such_table.txt").string(), t), 0);
    EXPECT_EQ(t.n, 0);
}

TEST_F(Relief, BandSearchStaysInsideTheTable) {
    write_table("0 0 0 255\n1000 0 255 0\n5000 255 255 255\n");
    altcol_table t;
    ASSERT_EQ(read_altcol((dir / "AltCol.txt").string(), t), 0);
    struct Case {
        float z;
        int m0;
        int entry;
    };
    const Case cases[] = {
        {300.0f, 1, 2},   {1000.0f, 1, 2}, {1000.5f, 1, 3}, {4999.0f, 2, 3}, {300.0f, 2, 2},
        {9000.0f, 1, 3},  // above the last band: the last colour
        {-0.5f, 2, 1},    // below the first elevation: the first colour
        {0.0f, 99, 2},    // a stale band beyond the table is brought back into it
    };
    for (const Case& c : cases) {
        int32_t m = c.m0;
        EXPECT_EQ(altcol_entry(t, c.z, m), c.entry) << "z " << c.z;
        EXPECT_GE(m, 1);
        EXPECT_LE(m, t.n - 1);
    }
    altcol_table one;
    one.n = 1;
    int32_t m = 5;
    EXPECT_EQ(altcol_entry(one, 123.0f, m), 1);
}

// ---------------------------------------------------------------------------------------------
// Lights on generated terrains

TEST_F(Relief, FlatPlaneInEachLight) {
    terrain([](float, float) { return 300.0f; });
    altitude.zp(10, 10) = 0.3f;   // sea level: the first colour, not shaded
    altitude.zp(20, 20) = -1.0f;  // no data: white

    // Fixed light: a flat cell has L = 1/sqrt(2.5) = 0.4472136, f = 0.5577709.
    auto img = shade();
    EXPECT_EQ(at_cell(img, 5, 5), (Rgb{0, 142, 0}));
    EXPECT_EQ(at_cell(img, 10, 10), (Rgb{0, 0, 255}));
    EXPECT_EQ(at_cell(img, 20, 20), (Rgb{255, 255, 255}));
    // The outer ring stays white.
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(pixel(img, 1, k), (Rgb{255, 255, 255}));
        EXPECT_EQ(pixel(img, n, k), (Rgb{255, 255, 255}));
        EXPECT_EQ(pixel(img, k, 1), (Rgb{255, 255, 255}));
        EXPECT_EQ(pixel(img, k, n), (Rgb{255, 255, 255}));
    }

    // Wind light at 45 degrees: a flat cell gets sin 45 / sqrt(1 + sin^2 45) = 0.5773503.
    rguard00.nrelsha = 2;
    relsh001.relsh_swnd = 45.0f;
    loca00.wnd_x = 3.0f;
    loca00.wnd_y = -4.0f;
    img = shade();
    EXPECT_EQ(at_cell(img, 5, 5), (Rgb{0, flat_green(0.57735026), 0}));

    // Sun light at noon: the flat brightness follows the sun's height. At the equinox at latitude 45
    // the sun stands 44.1 degrees high; in midwinter 21.6 degrees.
    rguard00.nrelsha = 3;
    relsh001.annee = 2023;
    relsh001.heure = 12.0f;
    relsh001.cur_lat = 45.0f;
    relsh001.mois = 3;
    relsh001.jour = 21;
    img = shade();
    const int equinox = at_cell(img, 5, 5).g;
    EXPECT_NEAR(equinox, flat_green(sun_up(44.1)), 1);
    relsh001.mois = 12;
    relsh001.jour = 21;
    img = shade();
    EXPECT_NEAR(at_cell(img, 5, 5).g, flat_green(sun_up(21.6)), 1);
    EXPECT_LT(at_cell(img, 5, 5).g, equinox);
}

TEST_F(Relief, WindLightWithoutWindFallsBackToFixedLight) {
    terrain([](float x, float y) { return 1000.0f + 400.0f * std::sin(x / 700.0f) * std::cos(y / 500.0f); });
    rguard00.nrelsha = 1;
    const auto fixed = shade();
    rguard00.nrelsha = 2;
    loca00.wnd_x = 0.0f;
    loca00.wnd_y = 0.0f;
    const auto calm = shade();
    EXPECT_EQ(calm, fixed);

    float sol[3], sol2[2];
    relshade_light(2, sol, sol2);
    for (float s : sol) EXPECT_TRUE(std::isfinite(s));
    for (float s : sol2) EXPECT_TRUE(std::isfinite(s));
    EXPECT_NEAR(sol[2], 0.4472136f, 1e-6f);
}

TEST_F(Relief, SunAtTheZenithGivesADefinedLight) {
    // Equator, spring equinox at noon: the sun overhead; no NaN from its undefined azimuth.
    relsh001.annee = 2023;
    relsh001.mois = 3;
    relsh001.jour = 21;
    relsh001.heure = 12.0f;
    relsh001.cur_lat = 0.0f;
    float sol[3], sol2[2];
    relshade_light(3, sol, sol2);
    for (float s : sol) EXPECT_TRUE(std::isfinite(s));
    for (float s : sol2) EXPECT_TRUE(std::isfinite(s));
    EXPECT_NEAR(sol[2], sun_up(90.0), 1e-3);
    EXPECT_NEAR(sol2[0] * sol2[0] + sol2[1] * sol2[1], 1.0f, 1e-5f);
}

// Planes falling to the west at 5, 35 and 70 degrees under the fixed light, with the slope thresholds
// 10 and 60: the first takes only the direct light, the last only the aspect light, the middle half of
// each. The colour is one grey band (200) so the brightness is read straight off the pixel.
TEST_F(Relief, SlopeThresholdsBlendDirectAndAspectLight) {
    write_table("0 0 0 255\n20000 200 200 200\n");
    const double s = 1.0 / std::sqrt(2.5);
    const double sol_e = -1.0 * s, sol_up = 0.70710677 * s;
    const double aspect = std::sqrt(0.5);  // the plane faces west; the light's horizontal part is north-west
    struct Case {
        double deg;
        double u;  // weight of the aspect light
    };
    for (const Case c : {Case{5, 0.0}, Case{35, 0.5}, Case{70, 1.0}}) {
        SCOPED_TRACE(c.deg);
        const float t = float(std::tan(c.deg * std::numbers::pi / 180.0));
        terrain([t](float x, float) { return 9000.0f - x * t; });
        const auto img = shade();
        // The normal of a plane falling to the west: (-sin, 0, cos) in (east, north, up).
        const double th = c.deg * std::numbers::pi / 180.0;
        const double direct = -std::sin(th) * sol_e + std::cos(th) * sol_up;
        const double light = (1.0 - c.u) * direct + c.u * aspect;
        const int expect = int(std::lround(200.0 * (0.8 * light + 0.2)));
        EXPECT_NEAR(at_cell(img, 16, 16).g, expect, 1);
        EXPECT_EQ(at_cell(img, 16, 16), at_cell(img, 8, 25));  // a plane is shaded evenly
    }
}

TEST_F(Relief, ContrastZeroKeepsTheBandColours) {
    relsh001.relsh_cntr = 0.0f;
    terrain([](float x, float y) { return 300.0f + 0.3f * x + 0.2f * y; });
    const auto img = shade();
    EXPECT_EQ(at_cell(img, 12, 12), (Rgb{0, 255, 0}));
}

TEST_F(Relief, SingleHillIsLitFromTheNorthWest) {
    window(64);
    const float c = 31.5f * 90.0f;  // the centre of cell (32, 32)
    terrain([c](float x, float y) {
        const float r2 = (x - c) * (x - c) + (y - c) * (y - c);
        return 400.0f + 1500.0f * std::exp(-r2 / (2.0f * 600.0f * 600.0f));
    });
    const auto img = shade();
    // Cells on the hill's flanks, 6 cells from its top: west is a larger column index.
    const Rgb nw = at_cell(img, 32 + 6, 32 + 6);
    const Rgb se = at_cell(img, 32 - 6, 32 - 6);
    const Rgb ne = at_cell(img, 32 - 6, 32 + 6);
    const Rgb sw = at_cell(img, 32 + 6, 32 - 6);
    const Rgb top = at_cell(img, 32, 32);
    const Rgb plain = at_cell(img, 3, 3);
    EXPECT_GT(nw.g, top.g);
    EXPECT_LT(se.g, top.g);
    EXPECT_NEAR(ne.g, sw.g, 1);  // the two flanks across the light are lit alike
    EXPECT_GT(nw.g, ne.g);
    EXPECT_LT(se.g, ne.g);
    EXPECT_EQ(plain, (Rgb{0, 142, 0}));
    // The hill is symmetric about the light's axis: mirrored cells get the same colour.
    EXPECT_NEAR(at_cell(img, 32 + 3, 32 - 5).g, at_cell(img, 32 - 5, 32 + 3).g, 1);
}

// A north-south ridge: which flank is bright follows the light.
TEST_F(Relief, RidgeFlanksFollowTheLight) {
    const float c = 16.0f * 90.0f;
    terrain([c](float x, float) { return 2500.0f - 0.8f * std::fabs(x - c); });
    auto flanks = [&](const std::vector<uint8_t>& img) {
        return std::pair<int, int>{at_cell(img, 16 + 5, 16).g, at_cell(img, 16 - 5, 16).g};  // west, east
    };
    rguard00.nrelsha = 1;
    auto [w1, e1] = flanks(shade());
    EXPECT_GT(w1, e1);

    rguard00.nrelsha = 2;
    loca00.wnd_y = 0.0f;
    loca00.wnd_x = -6.0f;  // the light's horizontal direction is (6, 0): east
    auto [w2, e2] = flanks(shade());
    EXPECT_LT(w2, e2);
    loca00.wnd_x = 6.0f;
    auto [w3, e3] = flanks(shade());
    EXPECT_GT(w3, e3);

    rguard00.nrelsha = 3;
    relsh001.annee = 2023;
    relsh001.mois = 6;
    relsh001.jour = 21;
    relsh001.cur_lat = 46.0f;
    relsh001.heure = 8.0f;  // morning sun in the east
    auto [w4, e4] = flanks(shade());
    EXPECT_LT(w4, e4);
    relsh001.heure = 16.0f;
    auto [w5, e5] = flanks(shade());
    EXPECT_GT(w5, e5);
    // Southern hemisphere: the same hours light the same flanks.
    relsh001.cur_lat = -33.0f;
    relsh001.heure = 8.0f;
    auto [w6, e6] = flanks(shade());
    EXPECT_LT(w6, e6);
}

// ---------------------------------------------------------------------------------------------
// Robustness and reporting

TEST_F(Relief, MissingTableAndTableFaultsStillGiveAnImage) {
    terrain([](float x, float) { return 200.0f + 0.5f * x; });
    std::filesystem::remove(dir / "AltCol.txt");
    auto img = shade();
    const Rgb c = at_cell(img, 10, 10);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
    EXPECT_GT(c.g, 0);
    EXPECT_LT(c.g, 255);

    // A folder in place of the table (once an uncaught stream exception): shaded as without a table.
    std::filesystem::create_directory(dir / "AltCol.txt");
    img = shade();
    EXPECT_EQ(at_cell(img, 10, 10).r, c.r);
    EXPECT_EQ(at_cell(img, 10, 10).g, c.g);
    std::filesystem::remove(dir / "AltCol.txt");

    // A first elevation above 0 is reported as an error; the shading goes on.
    write_table("100 0 0 255\n5000 0 255 0\n");
    const int before = cmndta001.nberr;
    img = shade();
    EXPECT_EQ(cmndta001.nberr, before + 1);
    EXPECT_GT(at_cell(img, 10, 10).g, 0);

    // Heights above the last band take the last colour.
    write_table("0 0 0 255\n100 0 0 200\n");
    img = shade();
    EXPECT_EQ(at_cell(img, 10, 10).r, 0);
    EXPECT_GT(at_cell(img, 10, 10).b, 0);

    // Non-finite contrast and equal thresholds give defined colours.
    relsh001.relsh_cntr = -1.0f;
    relsh001.relsh_smin = relsh001.relsh_smax = 20.0f;
    img = shade();
    EXPECT_EQ(at_cell(img, 10, 10).b, 200);
}

TEST_F(Relief, SizesThatDoNotFitLeaveTheImageWhite) {
    terrain([](float, float) { return 300.0f; });
    std::vector<uint8_t> small(10 * 10 * 3, 7);
    relshade(n, n, 3, small);  // a buffer too small for the window
    for (uint8_t b : small) ASSERT_EQ(b, 255);
    std::vector<uint8_t> other(std::size_t(n + 1) * std::size_t(n) * 3, 7);
    relshade(n + 1, n, 3, other);  // a size other than the window's
    for (uint8_t b : other) ASSERT_EQ(b, 255);
    altitude.zp.deallocate();
    std::vector<uint8_t> img(std::size_t(n) * std::size_t(n) * 4, 7);
    relshade(n, n, 4, img);  // no grid
    for (uint8_t b : img) ASSERT_EQ(b, 255);
}

TEST_F(Relief, FourBytePixelsAndPlacement) {
    terrain([](float, float) { return 300.0f; });
    trn001.x_scn_mx = 10000.0f;
    trn001.xmin_r = 900.0f;
    trn001.xmax_r = 900.0f + 90.0f * float(n);
    trn001.ymin_r = 1800.0f;
    trn001.ymax_r = 1800.0f + 90.0f * float(n);
    int32_t ni, nj;
    float xo, yo, xd, yd;
    relshade_param(ni, nj, xo, yo, xd, yd);
    EXPECT_EQ(ni, n);
    EXPECT_EQ(nj, n);
    EXPECT_FLOAT_EQ(xo, 10000.0f - trn001.xmax_r);
    EXPECT_FLOAT_EQ(yo, 1800.0f);
    EXPECT_FLOAT_EQ(xd, 90.0f * float(n));
    EXPECT_FLOAT_EQ(yd, 90.0f * float(n));
    float xw1, xw2, yw1, yw2;
    get_border(xw1, xw2, yw1, yw2);
    EXPECT_FLOAT_EQ(xw1, 10000.0f - 900.0f);
    EXPECT_FLOAT_EQ(xw2, xo);
    EXPECT_FLOAT_EQ(yw1, 1800.0f);
    EXPECT_FLOAT_EQ(yw2, trn001.ymax_r);

    std::vector<uint8_t> img(std::size_t(n) * std::size_t(n) * 4, 0);
    relshade(n, n, 4, img);
    const std::size_t o = (std::size_t(5) * std::size_t(n) + 5) * 4;
    EXPECT_EQ(img[o + 1], 142);
    EXPECT_EQ(img[o + 3], 255);  // the fourth byte is left as the white fill set it
}

TEST_F(Relief, ProgressGoesToTheWindowUnlessBatch) {
    terrain([](float, float) { return 300.0f; });
    RecordingMapHooks rec;
    ScopedMapHooks scope(&rec);
    shade();
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.front(), "prg_bar -4");
    int last = -1;
    for (std::size_t k = 1; k < rec.calls.size(); ++k) {
        const int p = std::stoi(rec.calls[k].substr(8));
        EXPECT_GE(p, 0) << "a negative value would be taken as a stage code";
        EXPECT_LE(p, 100);
        EXPECT_GT(p, last);
        last = p;
    }
    EXPECT_LE(rec.calls.size(), 23u);

    // A map-image run sends its percentages to the console only; a batch run shows no stage either.
    rec.calls.clear();
    rguard02.qgenmap = true;
    shade();
    EXPECT_EQ(rec.calls, std::vector<std::string>{"prg_bar -4"});
    rec.calls.clear();
    rguard02.qbatch = true;
    shade();
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Relief, WaterOfAMapImageRunReplacesTheShading) {
    terrain([](float, float) { return 0.3f; });
    rguard02.qgenmap = true;
    rguard02.iw_r = 10;
    rguard02.iw_g = 20;
    rguard02.iw_b = 200;
    // With a water colour, low cells are shaded from the table like any other.
    auto img = shade();
    EXPECT_EQ(at_cell(img, 5, 5), (Rgb{0, 142, 0}));

    // The map image: 4 bytes per pixel; three pixels close to, and one just off, the water colour.
    std::vector<uint8_t> map(std::size_t(n) * std::size_t(n) * 4, 0);
    auto set = [&](int i, int j, Rgb c) {
        const std::size_t o = (std::size_t(j - 1) * std::size_t(n) + std::size_t(i - 1)) * 4;
        map[o] = uint8_t(c.r);
        map[o + 1] = uint8_t(c.g);
        map[o + 2] = uint8_t(c.b);
    };
    set(3, 4, {10, 20, 201});
    set(4, 4, {11, 19, 199});
    set(1, 1, {10, 20, 200});
    set(5, 4, {10, 20, 202});
    water(n, n, 3, img, 4, map);
    EXPECT_EQ(pixel(img, 3, 4), (Rgb{10, 20, 200}));
    EXPECT_EQ(pixel(img, 4, 4), (Rgb{10, 20, 200}));
    EXPECT_EQ(pixel(img, 1, 1), (Rgb{10, 20, 200}));
    EXPECT_EQ(pixel(img, 5, 4), (Rgb{0, 142, 0}));

    // A water colour of 0, 0, 0 changes nothing; nor do images smaller than said.
    const auto before = img;
    rguard02.iw_r = rguard02.iw_g = rguard02.iw_b = 0;
    water(n, n, 3, img, 4, map);
    EXPECT_EQ(img, before);
    rguard02.iw_b = 200;
    std::vector<uint8_t> tiny_map(12, 0);
    water(n, n, 3, img, 4, tiny_map);
    EXPECT_EQ(img, before);
}

// The table shipped with the program: read whole, water first at 0 m, elevations increasing.
TEST(ReliefTable, ShippedTableReadsWhole) {
    altcol_table t;
    ASSERT_EQ(read_altcol(std::string(RG_SOURCE_DIR) + "/app/AltCol.txt", t), 0);
    ASSERT_GE(t.n, 8);
    EXPECT_FALSE(t.truncated);
    EXPECT_FLOAT_EQ(t.zc(1), 0.0f);
    for (int k = 2; k <= t.n; ++k) EXPECT_GT(t.zc(k), t.zc(k - 1));
    EXPECT_GE(t.zc(t.n), 8848.0f);
    EXPECT_GT(t.bc(1), t.rc(1));  // water is blue
}
