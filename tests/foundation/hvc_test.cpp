// The HVC colour model: known colours, the displayable range, and round trips.
#include "foundation/hvc.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct Hvc {
    int32_t h, v, c;
    bool operator==(const Hvc&) const = default;
};
struct Rgb {
    int32_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Hvc& x) { return os << "hvc(" << x.h << "," << x.v << "," << x.c << ")"; }
std::ostream& operator<<(std::ostream& os, const Rgb& x) { return os << "rgb(" << x.r << "," << x.g << "," << x.b << ")"; }

Hvc to_hvc(Rgb x) {
    Hvc h{};
    rgbhvc(x.r, x.g, x.b, h.h, h.v, h.c);
    return h;
}
Rgb to_rgb(Hvc x) {
    Rgb r{};
    hvcrgb(x.h, x.v, x.c, r.r, r.g, r.b);
    return r;
}
Hvc limited(Hvc x, bool flag) {
    tsthvc(x.h, x.v, x.c, flag);
    return x;
}

int hue_gap(int a, int b) {
    int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

class HvcColours : public ::testing::Test {
protected:
};

}  // namespace

TEST_F(HvcColours, KnownColours) {
    struct Case {
        Rgb rgb;
        Hvc hvc;
        Rgb back;
    };
    const Case cases[] = {
        {{255, 0, 0}, {104, 30, 63}, {255, 0, 0}},     {{0, 255, 0}, {240, 59, 59}, {1, 255, 0}},
        {{128, 128, 128}, {0, 50, 0}, {128, 128, 128}}, {{255, 255, 255}, {0, 100, 0}, {255, 255, 255}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_hvc(c.rgb), c.hvc) << c.rgb;
        EXPECT_EQ(to_rgb(c.hvc), c.back) << c.hvc;
    }
    // A value of 0 is black whatever the hue and chroma, and the chroma is set to 0.
    int32_t c = 77, r = 1, g = 1, b = 1;
    hvcrgb(200, 0, c, r, g, b);
    EXPECT_EQ(Rgb({r, g, b}), Rgb({0, 0, 0}));
    EXPECT_EQ(c, 0);
}

TEST_F(HvcColours, DisplayableRangeLimits) {
    struct Case {
        Hvc in, out;
        Rgb rgb;  // of out; r < 0 when not checked
    };
    const Case cases[] = {
        {{0, 50, 100}, {0, 50, 25}, {128, 103, 255}},   // at hue 0 only blue limits the chroma
        {{104, 30, 100}, {104, 30, 61}, {250, 3, 0}},   // limited by blue falling below 0
        {{-30, 150, -5}, {330, 100, 0}, {-1, 0, 0}},
        {{400, 50, 50}, {40, 50, 32}, {-1, 0, 0}},
        {{200, 0, 80}, {200, 0, 0}, {0, 0, 0}},
        {{0, 50, 10}, {0, 50, 10}, {-1, 0, 0}},         // already displayable: unchanged
    };
    for (const Case& c : cases) {
        const Hvc out = limited(c.in, true);
        EXPECT_EQ(out, c.out) << c.in;
        if (c.rgb.r >= 0) {
            EXPECT_EQ(to_rgb(out), c.rgb) << out;
        }
    }
    // The value rule keeps the hue and moves the value; the chroma is lowered only as far as no value
    // can hold it: (0, 5, 60) needs blue at its top and green at 0 at once.
    const Case by_value[] = {
        {{0, 5, 60}, {0, 16, 42}, {41, 0, 255}},
        {{104, 30, 100}, {104, 31, 62}, {255, 4, 1}},
        {{240, 95, 80}, {240, 59, 58}, {3, 253, 0}},
        {{0, 50, 10}, {0, 50, 10}, {128, 118, 179}},
    };
    for (const Case& c : by_value) {
        const Hvc out = limited(c.in, false);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(to_rgb(out), c.rgb) << out;
    }
    int32_t h = 104, v = 30, ch = 100;
    tsthvc_c(h, v, ch, 1);
    EXPECT_EQ(Hvc({h, v, ch}), Hvc({104, 30, 61}));
}

TEST_F(HvcColours, LimitedColoursConvertWithoutClipping) {
    // Every colour brought inside the range by either rule converts to RGB and back to itself
    // (within the rounding of integer percent and degrees): nothing was clipped at 0 or 255.
    for (bool flag : {true, false}) {
        for (int h = 0; h < 360; h += 15) {
            for (int v = 5; v <= 95; v += 10) {
                for (int c = 0; c <= 100; c += 20) {
                    const Hvc lim = limited({h, v, c}, flag);
                    EXPECT_EQ(lim.h, h);
                    if (flag) {
                        EXPECT_EQ(lim.v, v);
                        EXPECT_LE(lim.c, c);
                    }
                    const Hvc back = to_hvc(to_rgb(lim));
                    const Hvc in{h, v, c};
                    SCOPED_TRACE(::testing::Message() << (flag ? "chroma" : "value") << " rule " << in << " -> "
                                                      << lim << " -> " << back);
                    EXPECT_LE(std::abs(back.v - lim.v), 1);
                    EXPECT_LE(std::abs(back.c - lim.c), 1);
                    // A colour whose blue equals its luma has one colour-difference axis at exactly 0:
                    // its hue reads as 0, as every grey's.
                    const bool on_axis = back.h == 0 && (lim.h == 90 || lim.h == 270);
                    if (lim.c >= 10 && !on_axis) {
                        EXPECT_LE(hue_gap(back.h, lim.h), 2);
                    }
                }
            }
        }
    }
}

TEST_F(HvcColours, RgbRoundTripsStayClose) {
    int worst = 0;
    for (int r = 0; r <= 255; r += 17) {
        for (int g = 0; g <= 255; g += 17) {
            for (int b = 0; b <= 255; b += 17) {
                const Rgb in{r, g, b};
                const Hvc hvc = to_hvc(in);
                EXPECT_GE(hvc.h, 0);
                EXPECT_LE(hvc.h, 360);
                // A colour that is displayable stays as it is under the chroma rule (within rounding).
                const Hvc lim = limited(hvc, true);
                EXPECT_LE(hvc.c - lim.c, 3) << in;
                const Rgb out = to_rgb(hvc);
                worst = std::max({worst, std::abs(out.r - r), std::abs(out.g - g), std::abs(out.b - b)});
            }
        }
    }
    // Integer degrees and percent: a component moves by a few units at most.
    EXPECT_LE(worst, 10);
}

TEST(HvcHelpers, UnpackAndFold) {
    int32_t r, g, b;
    cunpack(1223484, r, g, b);
    EXPECT_EQ(Rgb({r, g, b}), Rgb({18, 171, 60}));
    cunpack(0xFFFFFF, r, g, b);
    EXPECT_EQ(Rgb({r, g, b}), Rgb({255, 255, 255}));

    struct Case {
        float in, out;
    };
    const Case cases[] = {{360.0f, 360.0f}, {720.0f, 360.0f}, {-30.0f, 330.0f}, {400.0f, 40.0f},
                          {0.0f, 0.0f},     {-720.0f, 0.0f},   {1e30f, std::fmod(1e30f, 360.0f)},
                          {std::numeric_limits<float>::infinity(), 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        float x = c.in;
        mod360(x);  // returns, also for values a float cannot step through by 360
        EXPECT_FLOAT_EQ(x, c.out) << c.in;
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 360.0f);
    }
}
