// The step limit of a straight glide: the bounds that decide it without the divisions give the rule's
// own result to the bit, over generated clearances around every bound (the rule written out below).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "reach/topogr.hpp"

namespace {

struct Limit {
    float lim, k, raw;
};

// The rule as it reads: the clearance's change per metre over the last step, the distance at which
// the clearance comes down to twice the margin (1000 m for no change, 10000 m for a growing one), at
// most 180 m below three margins, between 90 and 540 m.
Limit rule(float c, float c0, float s, float sfty_g) {
    const float k = (c - c0) / (s + 0.001f);
    float lim = 0.0f;
    if (k == 0.0f) {
        lim = 1000.0f;
    } else {
        lim = (2.0f * sfty_g - c) / k;
        if (lim < 0.0f) lim = 10000.0f;
    }
    const float raw = lim;
    if (c < 3.0f * sfty_g && lim > 180.0f) lim = 180.0f;
    return {std::clamp(lim, 90.0f, 540.0f), k, raw};
}

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

struct Case {
    float c, c0, s, sfty_g;
};

// Clearances at and above twice the margin, with the last one below, equal and above, from the
// smallest changes to huge ones; and falling clearances whose limit lies within a few units in the
// last place of 180 and 540 m, where the rounding of k decides.
std::vector<Case> cases() {
    std::vector<Case> out;
    std::mt19937 gen(20261216);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float margins[] = {0.0f, 1e-4f, 1.0f, 50.0f, 150.0f, 300.0f, 1e4f, -20.0f};
    const float steps[] = {90.0f, 180.0f, 270.0f, 360.0f, 450.0f, 540.0f};
    const float changes[] = {0.0f, 1e-38f, 1e-31f, 1e-30f, 2e-30f, 1e-7f, 1e-3f, 0.5f, 3.0f, 40.0f, 1e3f, 1e29f, 1e30f,
                             2e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float g : margins) {
        const float low = 2.0f * g;
        std::vector<float> clearances = {low, std::nextafter(low, 1e9f), 3.0f * g, std::nextafter(3.0f * g, -1e9f),
                                         std::nextafter(3.0f * g, 1e9f), low + 1e-6f, low + 1e-5f, low + 2e-6f};
        for (int n = 0; n < 40; ++n) clearances.push_back(low + unit(gen) * (4.0f * std::fabs(g) + 2000.0f));
        for (const float c : clearances) {
            if (!(c >= low)) continue;
            std::vector<float> ss(std::begin(steps), std::end(steps));
            ss.push_back(90.0f + 450.0f * unit(gen));
            for (const float s : ss) {
                for (const float dc : changes) {
                    out.push_back({c, c - dc, s, g});
                    out.push_back({c, c + dc, s, g});
                }
                // Falling clearance whose limit is near 180 or 540 m.
                for (const float cap : {180.0f, 540.0f}) {
                    const double w = double(s + 0.001f);
                    const float dc0 = float(double(2.0f * g - c) * w / double(cap));
                    float dc = dc0;
                    for (int u = 0; u < 12; ++u) dc = std::nextafter(dc, 0.0f);
                    for (int u = 0; u < 25; ++u, dc = std::nextafter(dc, -1e30f)) out.push_back({c, c - dc, s, g});
                }
            }
        }
    }
    return out;
}

}  // namespace

// The step limit without the divisions, where the bounds decide it, against the rule with them: the
// same limit to the bit in every case; with the divisions asked for, k and the raw limit too. Both
// ways are taken many times (the generator reaches the bounds).
TEST(GlideStep, LimitWithoutDivisionsIsTheRulesToTheBit) {
    const std::vector<Case> all = cases();
    int64_t undivided = 0, divided = 0, near_cap_undivided = 0;
    for (const Case& t : all) {
        const Limit want = rule(t.c, t.c0, t.s, t.sfty_g);
        const GlideStepLimit quick = glide_step_limit(t.c, t.c0, t.s, t.sfty_g, false);
        ASSERT_TRUE(same_bits(quick.lim, want.lim))
            << "c " << t.c << " c0 " << t.c0 << " s " << t.s << " sfty_g " << t.sfty_g << ": " << quick.lim
            << " against " << want.lim << (quick.divided ? " (divided)" : " (undivided)");
        const GlideStepLimit full = glide_step_limit(t.c, t.c0, t.s, t.sfty_g, true);
        EXPECT_TRUE(full.divided);
        ASSERT_TRUE(same_bits(full.lim, want.lim) && same_bits(full.k, want.k) && same_bits(full.raw, want.raw))
            << "c " << t.c << " c0 " << t.c0 << " s " << t.s << " sfty_g " << t.sfty_g;
        (quick.divided ? divided : undivided) += 1;
        if (!quick.divided && std::fabs(want.raw - 180.0f) < 0.01f) ++near_cap_undivided;
        if (!quick.divided && std::fabs(want.raw - 540.0f) < 0.01f) ++near_cap_undivided;
    }
    EXPECT_GT(undivided, int64_t(all.size() / 8));
    EXPECT_GT(divided, int64_t(all.size() / 10));
    EXPECT_GT(near_cap_undivided, 1000);
    std::printf("%zu cases: %lld without the divisions (%lld beside 180 or 540 m), %lld with\n", all.size(),
                (long long)undivided, (long long)near_cap_undivided, (long long)divided);
}
