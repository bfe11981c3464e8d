// The map's background images over the recording kit (no GL context: uploads wait for a frame): the
// relief image in the map frame, its reuse, the generated map's file, water from the landscape map,
// map images of the right and wrong size, unreadable maps and the fall-backs, the change-map dialog,
// the background switch, the splash file and the screenshot's refusals.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/process.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/image.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/window_state.hpp"
#include "mapwindow/background.hpp"
#include "mw_test_env.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "support/test_support.hpp"
#include "fixtures/terrain_fixtures.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kNi = 24, kNj = 16;      // terrain window: wider than high, so a transposed image fails
constexpr int kHillI = 4, kHillJ = 12;  // the hill: landscape column 4 from the east, row 12 from the south

struct Centroid {
    double x = -1, y = -1;
    int n = 0;
};

// Centroid (columns from the left, rows from the bottom) of the pixels where red dominates: the
// hill's top takes the table's red band, the plain the green one.
Centroid red_centroid(const std::vector<uint8_t>& rgb, int w, int h, bool rows_from_top) {
    Centroid c;
    double sx = 0, sy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            if (p[0] > 60 && p[0] > 2 * p[1]) {
                sx += x;
                sy += rows_from_top ? h - 1 - y : y;
                ++c.n;
            }
        }
    if (c.n) {
        c.x = sx / c.n;
        c.y = sy / c.n;
    }
    return c;
}

// A 24-bit BMP read byte by byte: pixels bottom row first, as the file stores them for a positive
// height, converted from BGR.
bool read_bmp_raw(const fs::path& p, int& w, int& h, std::vector<uint8_t>& rgb) {
    const std::string d = rg_test::read_file(p);
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
    auto u32 = [&](std::size_t o) {
        return uint32_t(uint8_t(d[o])) | uint32_t(uint8_t(d[o + 1])) << 8 | uint32_t(uint8_t(d[o + 2])) << 16 |
               uint32_t(uint8_t(d[o + 3])) << 24;
    };
    const uint32_t off = u32(10);
    w = int32_t(u32(18));
    h = int32_t(u32(22));
    const int bits = uint8_t(d[28]) | uint8_t(d[29]) << 8;
    if (bits != 24 || w <= 0 || h <= 0) return false;
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    if (d.size() < off + stride * std::size_t(h)) return false;
    rgb.assign(std::size_t(w) * std::size_t(h) * 3, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t s = off + std::size_t(y) * stride + std::size_t(x) * 3;
            uint8_t* t = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            t[0] = uint8_t(d[s + 2]);
            t[1] = uint8_t(d[s + 1]);
            t[2] = uint8_t(d[s]);
        }
    return true;
}

kit::Image plain_image(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    kit::Image img;
    img.width = w;
    img.height = h;
    img.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    for (std::size_t k = 0; k < img.rgb.size(); k += 3) {
        img.rgb[k] = r;
        img.rgb[k + 1] = g;
        img.rgb[k + 2] = b;
    }
    return img;
}

class Relief : public mw_test::WindowTest {
protected:
    rg_test::TempDir dir;
    std::unique_ptr<rg_test::ScopedCwd> cwd;

    void SetUp() override {
        WindowTest::SetUp();
        cwd = std::make_unique<rg_test::ScopedCwd>(dir.path());
        cmndta000.app_path = dir.path().string() + "/";
        rg_test::write_file(dir / "AltCol.txt", "[RGB]\n0 0 0 255\n1000 0 255 0\n5000 255 0 0\n");
        relsh001.relsh_smin = 10.0f;
        relsh001.relsh_smax = 60.0f;
        relsh001.relsh_cntr = 4.0f;
        rguard00.nrelsha = 1;
        terrain();
        // A menu bar with the Display menu's background and toggle entries.
        w.menus.topmenu0 = kit_.create_menu([](int, int, int) {});
        w.menus.submenu2 = kit_.create_menu([](int, int, int) {});
        for (int id : {305, 314, 308, 318, 311, 312, 309, 310}) kit_.add_entry(w.menus.submenu2, "entry", id, 0);
        kit_.add_submenu(w.menus.topmenu0, "Display", w.menus.submenu2, 300);
        w.store.scn_wid = kNi;
        w.store.scn_hei = kNj;
        w.store.mapx = 90.0f * kNi;
        w.store.mapy = 90.0f * kNj;
        w.store.TrnFile = "land.trn";
    }
    void TearDown() override {
        cwd.reset();
        WindowTest::TearDown();
    }

    // A plain at 300 m with one hill of 2300 m in the north-east corner.
    void terrain() {
        trn001.ni_00 = kNi;
        trn001.nj_00 = kNj;
        trn001.rew = trn001.rns = 90.0f;
        trn001.x_scn_mx = 90.0f * kNi;
        trn001.y_scn_mx = 90.0f * kNj;
        trn001.xmin_r = 0.0f;
        trn001.xmax_r = 90.0f * kNi;
        trn001.ymin_r = 0.0f;
        trn001.ymax_r = 90.0f * kNj;
        ASSERT_TRUE(altitude.zp.allocate({1, kNi}, {1, kNj}));
        for (int j = 1; j <= kNj; ++j)
            for (int i = 1; i <= kNi; ++i) {
                const float d2 = float((i - kHillI) * (i - kHillI) + (j - kHillJ) * (j - kHillJ));
                altitude.zp(i, j) = 300.0f + 2000.0f * std::exp(-d2 / 8.0f);
            }
    }

    fs::path write_map(const std::string& name, const kit::Image& img) {
        const fs::path p = dir / name;
        EXPECT_TRUE(kit::save_image(p.string(), img));
        return p;
    }

    bool dialog_has(const std::string& text) const {
        for (const auto& l : quiet_.dialogs())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// ---------------------------------------------------------------------------------------------
// Relief image

TEST_F(Relief, ReliefImageLiesInTheMapFrameEastwardAndBottomUp) {
    w.background.ReliefShading = 1;
    mw::load_relief(w);
    ASSERT_EQ(w.background.image2.width, kNi);
    ASSERT_EQ(w.background.image2.height, kNj);
    EXPECT_EQ(w.background.ShadingDone, 1);
    EXPECT_EQ(mw::background_texture(w), 2);
    // Landscape column 4 from the east is map column 21 from the west; row 12 from the south is
    // image row 11 counted from the bottom (0-based).
    const Centroid c = red_centroid(w.background.image2.rgb, kNi, kNj, false);
    ASSERT_GT(c.n, 0);
    EXPECT_NEAR(c.x, kNi - kHillI, 1.0);
    EXPECT_NEAR(c.y, kHillJ - 1, 1.0);
    // The image's place: the west edge of the window from the terrain's west edge.
    EXPECT_FLOAT_EQ(w.background.X_Ori_0, 0.0f);
    EXPECT_FLOAT_EQ(w.background.X_Dim_0, 90.0f * kNi);
    EXPECT_FLOAT_EQ(w.background.Y_Dim_0, 90.0f * kNj);
}

TEST_F(Relief, SameWindowAndModeIsUploadedAgainWithoutShading) {
    w.background.ReliefShading = 1;
    mw::load_relief(w);
    ASSERT_EQ(w.background.image2.width, kNi);
    w.background.image2.rgb[0] = 7;  // a mark a new shading would overwrite (the outer ring is white)
    mw::load_relief(w);
    EXPECT_EQ(w.background.image2.rgb[0], 7) << "shaded again without a change";

    // Relief -> map image -> relief, terrain unchanged: the relief is only uploaded again.
    w.store.CurMapFile = write_map("land.bmp", plain_image(kNi, kNj, 200, 200, 200)).string();
    w.background.ReliefShading = 0;
    mw::change_map(w);
    EXPECT_EQ(mw::background_texture(w), 1);
    w.background.ReliefShading = 1;
    mw::change_map(w);
    EXPECT_EQ(mw::background_texture(w), 2);
    EXPECT_EQ(w.background.image2.rgb[0], 7);

    // Another mode: shaded anew, the escape selection cleared.
    w.input.ndeg_sel = 3;
    w.background.ReliefShading = 2;
    mw::change_map(w);
    EXPECT_EQ(w.background.image2.rgb[0], 255);
    EXPECT_EQ(w.input.ndeg_sel, 0);
    EXPECT_EQ(w.background.ReliefShading_0, 2);
    EXPECT_EQ(rguard00.nrelsha, 2);

    // The window further from the terrain's west edge: a new image at the new place.
    w.background.image2.rgb[0] = 7;
    trn001.x_scn_mx += 450.0f;
    mw::load_relief(w);
    EXPECT_EQ(w.background.image2.rgb[0], 255);
    EXPECT_FLOAT_EQ(w.background.X_Ori_0, 450.0f);
}

TEST_F(Relief, NoTerrainMakesNoImage) {
    trn001.ni_00 = 0;
    mw::load_relief(w);
    EXPECT_EQ(w.background.ShadingDone, 0);
    EXPECT_EQ(w.background.image2.width, 0);
    EXPECT_EQ(mw::background_texture(w), 0);
}

TEST(BackgroundQuad, VisiblePartAndItsTextureFraction) {
    struct Case {
        const char* what;
        float vx1, vx2, vy1, vy2;
        bool visible;
        float x1, x2, y1, y2, s1, s2, t1, t2;
    } cases[] = {
        {"view inside", 250, 750, 100, 300, true, 250, 750, 100, 300, 0.25f, 0.75f, 0.25f, 0.75f},
        {"view larger", -500, 1500, -100, 600, true, 0, 1000, 0, 400, 0, 1, 0, 1},
        {"view over the east edge", 900, 1400, 0, 400, true, 900, 1000, 0, 400, 0.9f, 1, 0, 1},
        {"view beside", 1100, 1400, 0, 400, false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        mw::BackgroundQuad q;
        // The image spans x 0..1000 and y 0..400.
        ASSERT_EQ(mw::background_quad(0, 0, 1000, 400, c.vx1, c.vx2, c.vy1, c.vy2, q), c.visible) << c.what;
        if (!c.visible) continue;
        EXPECT_FLOAT_EQ(q.x1, c.x1) << c.what;
        EXPECT_FLOAT_EQ(q.x2, c.x2) << c.what;
        EXPECT_FLOAT_EQ(q.y1, c.y1) << c.what;
        EXPECT_FLOAT_EQ(q.y2, c.y2) << c.what;
        EXPECT_FLOAT_EQ(q.s1, c.s1) << c.what;
        EXPECT_FLOAT_EQ(q.s2, c.s2) << c.what;
        EXPECT_FLOAT_EQ(q.t1, c.t1) << c.what;
        EXPECT_FLOAT_EQ(q.t2, c.t2) << c.what;
    }
    mw::BackgroundQuad q;
    EXPECT_FALSE(mw::background_quad(0, 0, 0, 400, -1, 1, -1, 1, q)) << "an image without extent";
}

// ---------------------------------------------------------------------------------------------
// Generated map

TEST_F(Relief, GeneratedMapIsABottomUpBmpOfTheRelief) {
    rguard02.qgenmap = true;
    rguard01.new_mapfile = (dir / "new.bmp").string();
    w.background.ReliefShading = 1;
    ASSERT_TRUE(mw::make_map_image(w));
    EXPECT_EQ(w.background.GenMap, 0);
    EXPECT_FALSE(fs::exists(dir / "TMP_MAP.TGA"));
    int iw = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_bmp_raw(dir / "new.bmp", iw, h, rgb));
    ASSERT_EQ(iw, kNi);
    ASSERT_EQ(h, kNj);
    // The file's first row is the south edge: the hill lies in its last rows, at the east end.
    const Centroid c = red_centroid(rgb, iw, h, false);
    ASSERT_GT(c.n, 0);
    EXPECT_NEAR(c.x, kNi - kHillI, 1.0);
    EXPECT_NEAR(c.y, kHillJ - 1, 1.0);
    EXPECT_EQ(rgb, w.background.image2.rgb);
}

TEST_F(Relief, WaterOfTheLandscapeMapIsCarriedIntoTheGeneratedMap) {
    // The landscape map: grey, with a lake of the water colour in its south-west corner.
    kit::Image map = plain_image(kNi, kNj, 180, 180, 180);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = &map.rgb[(std::size_t(y) * kNi + std::size_t(x)) * 3];
            p[0] = 10;
            p[1] = 20;
            p[2] = 201;  // within 1 of the water colour
        }
    w.store.MapFile = write_map("land.bmp", map).string();  // handed over with the terrain
    rguard02.qgenmap = true;
    rguard02.iw_r = 10;
    rguard02.iw_g = 20;
    rguard02.iw_b = 200;
    rguard01.new_mapfile = (dir / "new.bmp").string();
    mw::OptionVector f{};
    f[mw::Slot::ReliefShading] = 1;
    f[mw::Slot::Water] = 1;
    mw::take_options(w, f);
    ASSERT_TRUE(mw::make_map_image(w));
    int iw = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_bmp_raw(dir / "new.bmp", iw, h, rgb));
    ASSERT_EQ(iw, kNi);
    int water = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < iw; ++x) {
            const uint8_t* p = &rgb[(std::size_t(y) * std::size_t(iw) + std::size_t(x)) * 3];
            const bool is_water = p[0] == 10 && p[1] == 20 && p[2] == 200;
            EXPECT_EQ(is_water, x < 6 && y < 4) << x << " " << y;
            water += is_water;
        }
    EXPECT_EQ(water, 24);

    // A landscape map of another size gives no water; the map is written all the same.
    w.background = {};
    w.cache.tex = {};
    w.store.MapFile = write_map("small.bmp", plain_image(8, 8, 10, 20, 200)).string();
    ASSERT_TRUE(mw::make_map_image(w));
    ASSERT_TRUE(read_bmp_raw(dir / "new.bmp", iw, h, rgb));
    for (std::size_t k = 0; k < rgb.size(); k += 3)
        EXPECT_FALSE(rgb[k] == 10 && rgb[k + 1] == 20 && rgb[k + 2] == 200) << k / 3;
}

TEST_F(Relief, GeneratedMapWithoutAFileNameIsNotWritten) {
    rguard01.new_mapfile.clear();
    EXPECT_FALSE(mw::make_map_image(w));
    EXPECT_EQ(w.background.GenMap, 0);
    EXPECT_EQ(w.background.ShadingDone, 1);  // the relief itself is there
    rguard01.new_mapfile = (dir / "no_such_folder" / "x.bmp").string();
    EXPECT_FALSE(mw::make_map_image(w));
    EXPECT_FALSE(fs::exists(dir / "TMP_MAP.TGA"));
}

// ---------------------------------------------------------------------------------------------
// Map images

TEST_F(Relief, MapImageOfTheTerrainsSizeBecomesTheBackground) {
    const fs::path p = write_map("land.bmp", plain_image(kNi, kNj, 1, 2, 3));
    EXPECT_EQ(mw::load_map(w, p.string()), 1);
    EXPECT_EQ(w.store.CurMapFile, p.string());
    EXPECT_EQ(mw::background_texture(w), 1);
    EXPECT_EQ(w.background.image1.width, kNi);
    EXPECT_TRUE(quiet_.dialogs().empty());
}

TEST_F(Relief, MapImageOfAnotherSizeIsRefusedNamingBothSizesAndReliefShown) {
    const fs::path big = write_map("big.bmp", plain_image(30, 16, 1, 2, 3));
    const fs::path fits = write_map("land.bmp", plain_image(kNi, kNj, 1, 2, 3));
    for (bool fr : {false, true}) {
        w.settings.LangFR = fr;
        w.background.ReliefShading = 0;
        ASSERT_EQ(mw::load_map(w, fits.string()), 1);
        ASSERT_EQ(mw::background_texture(w), 1);
        w.background.load_map_error = 0;
        EXPECT_EQ(mw::load_map(w, big.string()), 0);
        // The map would not lie right under the flight: relief shading takes its place.
        EXPECT_EQ(mw::background_texture(w), 2);
        EXPECT_EQ(w.background.ReliefShading, 1);
        EXPECT_EQ(rguard00.nrelsha, 1);
        EXPECT_EQ(w.background.ShadingDone, 1);
        EXPECT_EQ(w.background.load_map_error, 1);
        EXPECT_EQ(kit_.get_check(w.menus.submenu2, 308), 1);
        EXPECT_EQ(kit_.get_check(w.menus.submenu2, 314), 0);
        EXPECT_EQ(w.run.Computing, 0);
    }
    const auto d = quiet_.dialogs();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NE(d[0].find("map size"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("(30x16)"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("(24x16)"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("land.trn"), std::string::npos) << d[0];
    EXPECT_NE(d[1].find("ne correspond pas"), std::string::npos) << d[1];
}

TEST_F(Relief, UnreadableMapsFallBackToReliefThenWindUntilANewPick) {
    const std::string missing = (dir / "none.bmp").string();
    EXPECT_EQ(mw::load_map(w, missing), 0);
    EXPECT_EQ(w.background.ReliefShading, 1);
    EXPECT_EQ(rguard00.nrelsha, 1);
    EXPECT_EQ(w.background.load_map_error, 1);
    EXPECT_EQ(w.background.ShadingDone, 1);
    EXPECT_EQ(mw::background_texture(w), 2);
    EXPECT_EQ(kit_.get_check(w.menus.submenu2, 308), 1);
    EXPECT_EQ(w.run.Computing, 0);
    // A header announcing 100000 x 100000 pixels is refused without reading on.
    rg_test::write_file(dir / "junk.bmp", rg_fixture::bmp_header(100000, 100000, 1, 24, 64));
    EXPECT_EQ(mw::load_map(w, (dir / "junk.bmp").string()), 0);
    EXPECT_EQ(w.background.ReliefShading, 2);
    EXPECT_EQ(rguard00.nrelsha, 2);
    EXPECT_EQ(w.background.load_map_error, 2);
    EXPECT_EQ(kit_.get_check(w.menus.submenu2, 308), 0);
    EXPECT_TRUE(dialog_has("Image not loaded"));

    // "Condor Map" does nothing while a failure is counted.
    w.store.CurMapFile = write_map("land.bmp", plain_image(kNi, kNj, 1, 2, 3)).string();
    w.background.ReliefShading = 0;
    mw::change_map(w);
    EXPECT_EQ(mw::background_texture(w), 2);

    // A pick in the change-map dialog restarts the count and shows the map.
    quiet_.script("open " + w.store.CurMapFile + "\n");
    w.store.TrnPath = dir.path().string();
    mw::get_Condor_map(w);
    EXPECT_EQ(w.background.load_map_error, 0);
    EXPECT_EQ(w.background.ReliefShading, 0);
    EXPECT_EQ(w.background.ShadingDone, 0);
    EXPECT_EQ(rguard00.nrelsha, 0);
    EXPECT_EQ(mw::background_texture(w), 1);
    EXPECT_EQ(kit_.get_check(w.menus.submenu2, 314), 1);
    EXPECT_EQ(kit_.get_check(w.menus.submenu2, 308), 0);
    EXPECT_TRUE(dialog_has("Change current map"));
}

TEST_F(Relief, ChangeMapDialogIsNotShownForAnElevationGrid) {
    w.store.DEM = 1;
    quiet_.script("open " + (dir / "x.bmp").string() + "\n");
    mw::get_Condor_map(w);
    EXPECT_TRUE(quiet_.dialogs().empty());
    EXPECT_TRUE(w.store.CurMapFile.empty());
}

TEST_F(Relief, ChangeMapDialogCancelledChangesNothing) {
    quiet_.script("cancel\n");
    w.store.CurMapFile = "kept.bmp";
    w.background.load_map_error = 1;
    mw::get_Condor_map(w);
    EXPECT_EQ(w.store.CurMapFile, "kept.bmp");
    EXPECT_EQ(w.background.load_map_error, 1);
}

TEST_F(Relief, BackgroundSwitchSetsTheCheckMarks) {
    w.store.CurMapFile = write_map("land.bmp", plain_image(kNi, kNj, 1, 2, 3)).string();
    struct Step {
        int mode;
        int condor, relief, texture;
    } steps[] = {{1, 0, 1, 2}, {0, 1, 0, 1}, {2, 0, 0, 2}, {0, 1, 0, 1}};
    for (const Step& s : steps) {
        w.background.ReliefShading = s.mode;
        mw::change_map(w);
        EXPECT_EQ(kit_.get_check(w.menus.submenu2, 314), s.condor) << s.mode;
        EXPECT_EQ(kit_.get_check(w.menus.submenu2, 308), s.relief) << s.mode;
        EXPECT_EQ(mw::background_texture(w), s.texture) << s.mode;
        EXPECT_EQ(rguard00.nrelsha, s.mode);
        EXPECT_EQ(w.run.Computing, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Splash and screenshot

TEST_F(Relief, SplashFileFollowsTheLanguage) {
    EXPECT_EQ(mw::splash_file("/opt/rg", false), "/opt/rg/Splash_EN.bmp");
    EXPECT_EQ(mw::splash_file("/opt/rg/", true), "/opt/rg/Splash_FR.bmp");
    EXPECT_EQ(mw::splash_file("", true), "Splash_FR.bmp");

    w.layout.AppPath = dir.path().string();
    w.settings.LangFR = 1;
    mw::load_splash(w);
    EXPECT_EQ(w.background.SplImg, 0);
    EXPECT_TRUE(dialog_has("Splash_FR.bmp"));
    EXPECT_TRUE(dialog_has("Chargement de l'image impossible"));

    write_map("Splash_FR.bmp", plain_image(40, 30, 9, 9, 9));
    mw::load_splash(w);
    EXPECT_EQ(w.background.SplImg, 1);
    EXPECT_EQ(w.background.splash_image.width, 40);
    EXPECT_EQ(w.background.splash_image.height, 30);
}

TEST(SplashPlace, CentredAndCutWhenLargerThanTheWindow) {
    struct Case {
        int ww, wh, iw, ih, x0, y0;
    } cases[] = {
        {912, 720, 600, 360, 156, 180},
        {913, 721, 601, 361, 156, 180},  // halves truncated
        {400, 300, 600, 360, -100, -30},
    };
    for (const Case& c : cases) {
        const mw::SplashPlace p = mw::splash_place(c.ww, c.wh, c.iw, c.ih);
        EXPECT_EQ(p.x0, c.x0);
        EXPECT_EQ(p.y0, c.y0);
        EXPECT_EQ(p.x1, c.x0 + c.iw);
        EXPECT_EQ(p.y1, c.y0 + c.ih);
    }
}

TEST_F(Relief, ScreenshotReportsSuccessOnlyForAWrittenFile) {
    open_window(320, 200);
    quiet_.script("cancel\n");
    EXPECT_EQ(mw::make_screenshot(w), 0);
    // A name, but no pixels to read (no GL context here): nothing written, 0.
    quiet_.script("save " + (dir / "shot.png").string() + "\n");
    EXPECT_EQ(mw::make_screenshot(w), 0);
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
    EXPECT_EQ(w.background.SCRSHTfile, (dir / "shot.png").string());
    EXPECT_TRUE(dialog_has("Rangeguard : Screenshot"));
}

// ---------------------------------------------------------------------------------------------
// The map-image run of the program itself, without a display

std::string exe_path() { return rg_test::rangeguard_exe(); }

class MapImageRun : public ::testing::Test {
protected:
    rg_test::TempDir dir;
    fs::path prog() const { return dir / "prog"; }
    fs::path work() const { return dir / "work"; }

    void SetUp() override {
        if (!fs::exists(exe_path())) GTEST_SKIP() << "the program is not built";
        fs::create_directories(prog());
        fs::create_directories(work());
        fs::copy_file(exe_path(), prog() / rg_test::program_file_name("rangeguard"));
        fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini", prog() / "Rangeguard_default.ini");
        rg_test::write_file(prog() / "AltCol.txt", "[RGB]\n0 0 0 255\n1000 0 255 0\n5000 255 0 0\n");
    }

    // Runs "rangeguard -map:000000" on the terrain with the settings naming it; the map file is
    // chosen in the save dialog. DISPLAY is unset: nothing may need a display.
    ProcessResult run(const fs::path& terrain, const std::string& option = "-map:000000", const std::string& answers = "") {
        rg_test::write_file(prog() / "Rangeguard.ini", "Version_Number=4120\nTrnFile=" + terrain.string() + "\n");
        rg_test::write_file(work() / "answers.txt",
                            answers.empty() ? "save " + (work() / "made.bmp").string() + "\n" : answers);
        rg_test::ScopedEnv no_display("DISPLAY", nullptr);
        ProcessRequest req;
        req.argv = {(prog() / rg_test::program_file_name("rangeguard")).string(), option};
        req.workdir = work().string();
        req.out = ProcessRequest::Stream::capture;
        req.err = ProcessRequest::Stream::capture;
        req.timeout_s = 120;
        req.env = {{"RANGEGUARD_DIALOGS", "script"},
                   {"RANGEGUARD_DIALOG_SCRIPT", (work() / "answers.txt").string()},
                   {"RANGEGUARD_DIALOG_LOG", (work() / "dialogs.log").string()},
                   {"LANG", "C"}};
        return run_process(req);
    }
    // The working window's size as the terrain load reports it ("ni_00,nj_00 W H").
    static bool window_size(const std::string& out, int& w, int& h) {
        const auto p = out.rfind("ni_00,nj_00");
        return p != std::string::npos && std::sscanf(out.c_str() + p, "ni_00,nj_00 %d %d", &w, &h) == 2;
    }
};

TEST_F(MapImageRun, WritesTheReliefOfTheTerrainWithoutADisplay) {
    // An elevation grid of the terrain service: 40 x 24 cells, a single hill in its north-east corner.
    const fs::path asc = work() / "hill.asc";
    rg_fixture::AscGrid g;
    g.ncols = 40;
    g.nrows = 24;
    g.z = [](int32_t c, int32_t r) {
        const double d2 = double((c - 34) * (c - 34) + (r - 19) * (r - 19));
        return std::to_string(int(300 + 2000 * std::exp(-d2 / 10.0)));
    };
    rg_fixture::write_asc(asc, g);
    // A terrain of the simulator: 128 columns by 64 rows, the hill in its north-east corner (the
    // first columns are the east ones).
    const fs::path trn = work() / "hill.trn";
    rg_fixture::TrnGrid t;
    t.lng = 128;
    t.larg = 64;
    t.z = [](int32_t i, int32_t j) {
        const double d2 = double((i - 16) * (i - 16) + (j - 50) * (j - 50));
        return int16_t(300 + 2000 * std::exp(-d2 / 20.0));
    };
    rg_fixture::write_trn(trn, t);

    struct Case {
        fs::path terrain;
        int w, h;  // 0: as the terrain load reports its window
    } cases[] = {{trn, 128, 64}, {asc, 0, 0}};
    for (const Case& c : cases) {
        fs::remove(work() / "made.bmp");
        const ProcessResult r = run(c.terrain);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err.find("display"), std::string::npos) << r.err;
        int w = c.w, h = c.h;
        if (w == 0) {
            ASSERT_TRUE(window_size(r.out, w, h)) << r.out;
        }
        int bw = 0, bh = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(read_bmp_raw(work() / "made.bmp", bw, bh, rgb)) << c.terrain << "\n" << r.out;
        EXPECT_EQ(bw, w) << c.terrain;
        EXPECT_EQ(bh, h) << c.terrain;
        // The hill is in the north-east: right half, upper half (rows from the bottom).
        const Centroid hill = red_centroid(rgb, bw, bh, false);
        ASSERT_GT(hill.n, 0) << c.terrain;
        EXPECT_GT(hill.x, 0.6 * bw) << c.terrain;
        EXPECT_GT(hill.y, 0.6 * bh) << c.terrain;
        EXPECT_FALSE(fs::exists(work() / "TMP_MAP.TGA"));
    }

    // A terrain generation is followed by the map of the new terrain.
    fs::remove(work() / "made.bmp");
    const ProcessResult r = run(trn, "-trn",
                                "open " + asc.string() + "\nsave " + (work() / "new.trn").string() + "\nsave " +
                                    (work() / "made.bmp").string() + "\n");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fs::exists(work() / "new.trn"));
    int w = 0, h = 0, bw = 0, bh = 0;
    ASSERT_TRUE(window_size(r.out, w, h)) << r.out;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_bmp_raw(work() / "made.bmp", bw, bh, rgb)) << r.out;
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
}

}  // namespace
