// Conversion of the window's Targa images in the program: format by the name, pixels kept, the
// temporary removed only after a good conversion, names with blanks kept whole.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "mapwindow/image_convert.hpp"
#include "mapwindow/kit/image.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

// 7 x 5 image, red in the bottom-left pixel, blue in the top-right, grey elsewhere: an upside-down
// or mirrored conversion moves the colours.
kit::Image corner_image() {
    kit::Image img;
    img.width = 7;
    img.height = 5;
    img.rgb.assign(7 * 5 * 3, 128);
    auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        auto* p = &img.rgb[(std::size_t(y) * 7 + std::size_t(x)) * 3];
        p[0] = r; p[1] = g; p[2] = b;
    };
    set(0, 0, 255, 0, 0);
    set(6, 4, 0, 0, 255);
    return img;
}

TEST(ImageFormat, ChosenByTheNamesEnding) {
    using F = mw::ImageFormat;
    EXPECT_EQ(mw::screenshot_format("view.png"), F::Png);
    EXPECT_EQ(mw::screenshot_format("view.PNG"), F::Png);
    EXPECT_EQ(mw::screenshot_format("view.jpg"), F::Jpeg);
    EXPECT_EQ(mw::screenshot_format("view.jpeg"), F::Jpeg);
    EXPECT_EQ(mw::screenshot_format("view"), F::Jpeg);
    EXPECT_EQ(mw::screenshot_format("view.bmp"), F::Jpeg);
    EXPECT_EQ(mw::screenshot_format("my.shots/view"), F::Jpeg);
}

class Convert : public ::testing::Test {
protected:
    rg_test::TempDir dir_;
    rg_test::ScopedCwd cwd_{dir_.path()};
};

TEST_F(Convert, ScreenshotToPngKeepsPixelsAndRemovesTheTemporary) {
    ASSERT_TRUE(kit::save_image(mw::kShotTmp, corner_image()));
    const std::string out = "My Shots/a view.png";   // a blank in both the folder and the name
    fs::create_directory("My Shots");
    ASSERT_TRUE(mw::call_nconvert(out));
    EXPECT_FALSE(fs::exists(mw::kShotTmp));
    kit::Image back;
    ASSERT_TRUE(kit::load_image(out, back));
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 5);
    uint8_t px[3];
    back.pixel(0, 0, px);
    EXPECT_EQ(px[0], 255); EXPECT_EQ(px[2], 0);
    back.pixel(6, 4, px);
    EXPECT_EQ(px[0], 0); EXPECT_EQ(px[2], 255);
    std::ifstream f(out, std::ios::binary);
    char sig[4] = {};
    f.read(sig, 4);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST_F(Convert, OtherNamesGiveJpegAndMapsGiveBmp) {
    ASSERT_TRUE(kit::save_image(mw::kShotTmp, corner_image()));
    ASSERT_TRUE(mw::call_nconvert("shot.bmp"));   // not PNG: JPEG whatever the ending says
    std::ifstream j("shot.bmp", std::ios::binary);
    unsigned char sig[2] = {};
    j.read(reinterpret_cast<char*>(sig), 2);
    EXPECT_EQ(sig[0], 0xFF);
    EXPECT_EQ(sig[1], 0xD8);
    EXPECT_TRUE(mw::image_has_size("shot.bmp", 7, 5));

    ASSERT_TRUE(kit::save_image(mw::kMapTmp, corner_image()));
    std::ofstream("map.bmp") << "old contents";   // replaced
    ASSERT_TRUE(mw::call_nconvert_map("map.bmp"));
    EXPECT_FALSE(fs::exists(mw::kMapTmp));
    std::ifstream b("map.bmp", std::ios::binary);
    char bm[2] = {};
    b.read(bm, 2);
    EXPECT_EQ(std::string(bm, 2), "BM");
    kit::Image back;
    ASSERT_TRUE(kit::load_image("map.bmp", back));
    uint8_t px[3];
    back.pixel(6, 4, px);
    EXPECT_EQ(px[2], 255);
}

TEST_F(Convert, FailuresReportedAndTheTemporaryKept) {
    EXPECT_FALSE(mw::call_nconvert("a.png"));   // no temporary
    EXPECT_FALSE(fs::exists("a.png"));
    std::ofstream(mw::kShotTmp) << "not an image";
    EXPECT_FALSE(mw::call_nconvert("a.png"));
    ASSERT_TRUE(kit::save_image(mw::kShotTmp, corner_image()));
    EXPECT_FALSE(mw::call_nconvert("no such folder/a.png"));   // cannot be written
    EXPECT_TRUE(fs::exists(mw::kShotTmp));
    EXPECT_FALSE(mw::image_has_size("missing.png", 7, 5));
    ASSERT_TRUE(mw::call_nconvert("a.png"));
    EXPECT_FALSE(mw::image_has_size("a.png", 7, 6));
}

}  // namespace
