// The stb_truetype face (the text of the build for Windows) against FreeType's on the same font file:
// the same widths for every text, the same pixmap sizes, the ink in the same place.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/font_stb.hpp"

namespace {

// Texts: each printable Latin-1 character alone, each pair of a set that kerning tables name, the
// program's own labels, and random texts from a fixed seed.
std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (int c = 0x20; c < 0x100; ++c)
        if (c < 0x7F || c >= 0xA0) out.emplace_back(1, char(c));
    const std::string pairs = "AVTWYLPFaeoyvw.,-1'";
    for (char a : pairs)
        for (char b : pairs) out.push_back(std::string{a, b});
    for (const char* s : {"UTC: 00:00:00", "45\xB0" "30'N", "Param\xC3\xA8tres", "Rangeguard", "LF/D 1:35",
                          "Hauteur (m)", "WAVE.AVA To Tw"})
        out.emplace_back(s);
    std::mt19937 gen(80);
    std::uniform_int_distribution<int> len(2, 30), ch(0x20, 0xFF);
    for (int i = 0; i < 200; ++i) {
        std::string s;
        for (int n = len(gen); n > 0; --n) {
            int c = ch(gen);
            if (c >= 0x7F && c < 0xA0) c = 'x';
            s += char(c);
        }
        out.push_back(s);
    }
    return out;
}

std::size_t decode_size(const std::string& t) { return kit::decode_text(t).size(); }

// The ink's centre (coverage-weighted column and row) of a pixmap.
struct Centre {
    double x = 0, y = 0;
};
Centre ink_centre(const kit::Pixmap& pm) {
    double sx = 0, sy = 0, sum = 0;
    for (int y = 0; y < pm.height; ++y)
        for (int x = 0; x < pm.width; ++x) {
            const double a = pm.rgba[(std::size_t(y) * std::size_t(pm.width) + std::size_t(x)) * 4 + 3];
            sx += a * x;
            sy += a * y;
            sum += a;
        }
    return sum > 0 ? Centre{sx / sum, sy / sum} : Centre{};
}

long coverage(const kit::Pixmap& pm) {
    long sum = 0;
    for (std::size_t i = 3; i < pm.rgba.size(); i += 4) sum += pm.rgba[i];
    return sum;
}

class StbAgainstFreeType : public ::testing::TestWithParam<const char*> {};

TEST_P(StbAgainstFreeType, SameWidthsSizesAndInk) {
    const std::string file = kit::find_font_file(GetParam());
    if (file.empty()) GTEST_SKIP() << "no Liberation or DejaVu font installed for " << GetParam();
    kit::FontFace ft;
    kit::StbFace stb;
    ASSERT_TRUE(ft.load(file));
    ASSERT_TRUE(stb.load(file));
    const float black[4] = {0, 0, 0, 1};
    const std::vector<std::string> all = texts();
    int width_faults = 0, ink_faults = 0;
    for (int points : {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 36}) {
        for (const std::string& t : all) {
            const int w = ft.text_width(t, points);
            if (stb.text_width(t, points) != w && ++width_faults <= 10)
                ADD_FAILURE() << "width of \"" << t << "\" at " << points << " pt: stb " << stb.text_width(t, points)
                              << ", FreeType " << w;
            const kit::Pixmap a = ft.render(t, points, black), b = stb.render(t, points, black);
            ASSERT_EQ(b.width, a.width) << t << " " << points;
            ASSERT_EQ(b.height, a.height) << t << " " << points;
            ASSERT_EQ(b.descent, a.descent) << t << " " << points;
            // The ink of each glyph alone: a longer text's centre would weigh its glyphs' darkness.
            if (decode_size(t) != 1 || points < 8) continue;
            const Centre ea = ink_centre(a), eb = ink_centre(b);
            const long ca = coverage(a), cb = coverage(b);
            // Unhinted against hinted outlines: across, the glyph sits where FreeType puts it (within
            // a pixel: hinting moves a stem by a fraction of one); upright, hinting snaps small marks (accents, the underscore) to the
            // grid by up to two pixels and a thin stroke to a whole pixel row, which darkens it up to
            // two and a half times. (Below 8 points the snapping weighs more than the glyph.)
            if ((std::abs(ea.x - eb.x) > 1.0 || std::abs(ea.y - eb.y) > 2.5 || cb * 5 < ca * 2 || cb * 2 > ca * 5) &&
                ++ink_faults <= 10)
                ADD_FAILURE() << "ink of \"" << t << "\" at " << points << " pt: centre " << eb.x << "," << eb.y
                              << " against " << ea.x << "," << ea.y << ", coverage " << cb << " against " << ca;
        }
    }
    EXPECT_EQ(width_faults, 0);
    EXPECT_EQ(ink_faults, 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, StbAgainstFreeType, ::testing::Values("arial.ttf", "arialbd.ttf", "DejaVuSans.ttf"));

TEST(StbFace, NoFontNoText) {
    kit::StbFace f;
    EXPECT_FALSE(f.load(""));
    EXPECT_FALSE(f.load("/nonexistent/x.ttf"));
    EXPECT_EQ(f.text_width("abc", 12), 0);
    const float black[4] = {0, 0, 0, 1};
    EXPECT_EQ(f.render("abc", 12, black).width, 0);
}

}  // namespace
