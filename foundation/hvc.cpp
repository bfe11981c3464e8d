#include "foundation/hvc.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "foundation/numtext.hpp"
#include "foundation/text.hpp"

namespace {

// Luma weights and colour-difference axes, with their reciprocals.
constexpr float kWr = 0.3f, kWg = 0.59f, kWb = 0.11f;
constexpr float kU = 0.493f, kW = 0.87002933f;
constexpr float kUinv = 2.0283976f, kWinv = 1.1493865f, kWgInv = 1.6949153f;
// Green in terms of hue and chroma: G = Y - C (kGc cos h + kGs sin h).
constexpr float kGc = 0.37817582f, kGs = 0.58443385f;

constexpr float kByteToUnit = 0.003921569f;  // 1 / 255
constexpr float kRadToDeg = 57.295776f;
constexpr float kDegToRad = 0.017453292f;

float clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }

int32_t to_byte(float x) { return std::clamp(nint(255.0f * x), int32_t{0}, int32_t{255}); }

std::string fstr(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

void cunpack(int32_t icol, int32_t& r, int32_t& g, int32_t& b) {
    b = icol % 256;
    g = (icol / 256) % 256;
    r = icol / 65536;
}

void mod360(float& x) {
    if (!std::isfinite(x)) {
        x = 0.0f;
        return;
    }
    // Far from the circle a float cannot step by 360 any more: fold by division there.
    if (std::fabs(x) > 1.0e6f) x = std::fmod(x, 360.0f);
    while (x > 360.0f) x -= 360.0f;
    while (x < 0.0f) x += 360.0f;
}

void rgbhvc(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& v, int32_t& c) {
    const float R = static_cast<float>(r) * kByteToUnit;
    const float G = static_cast<float>(g) * kByteToUnit;
    const float B = static_cast<float>(b) * kByteToUnit;
    const float Y = kWr * R + kWg * G + kWb * B;
    const float U = kU * (B - Y);
    const float W = kW * (R - Y);
    float hue = 0.0f;
    if (U != 0.0f && W != 0.0f) hue = std::atan2(W, U) * kRadToDeg;
    mod360(hue);
    const float C = std::sqrt(U * U + W * W);
    h = nint(hue);
    v = nint(100.0f * Y);
    c = nint(100.0f * C);
}

void hvcrgb(int32_t h, int32_t v, int32_t& c, int32_t& r, int32_t& g, int32_t& b) {
    const float H = static_cast<float>(h);
    const float Y = static_cast<float>(v) * 0.01f;
    const float C = static_cast<float>(c) * 0.01f;
    if (Y == 0.0f) {
        c = 0;
        r = g = b = 0;
        return;
    }
    const float a = H * kDegToRad;
    const float B = Y + kUinv * C * std::cos(a);
    const float R = Y + kWinv * C * std::sin(a);
    const float G = (Y - kWr * R - kWb * B) * kWgInv;
    r = to_byte(R);
    g = to_byte(G);
    b = to_byte(B);
}

void tsthvc(int32_t& h, int32_t& v, int32_t& c, bool flag) {
    float H = static_cast<float>(h);
    mod360(H);
    float V = clamp01(static_cast<float>(v) * 0.01f);
    float C = clamp01(static_cast<float>(c) * 0.01f);
    if (V == 0.0f) {
        C = 0.0f;
    } else {
        const float a = H * 3.1415927f / 180.0f;
        const float cs = std::cos(a);
        const float sn = std::sin(a);
        const float gg = kGc * cs + kGs * sn;
        if (flag) {
            const float kB = cs > 0.0f ? kU * (1.0f - V) / cs : cs < 0.0f ? -kU * V / cs : 1.0f;
            const float kR = sn > 0.0f ? kW * (1.0f - V) / sn : sn < 0.0f ? -kW * V / sn : 1.0f;
            const float kG = gg > 0.0f ? V / gg : gg < 0.0f ? (V - 1.0f) / gg : 1.0f;
            C = std::min({C, kB, kR, kG});
        } else {
            // The room the value needs per unit of chroma: below (dmin) and above (dmax) the value,
            // over the three components. Green's term is g itself (G = V - C g), like the others.
            const float dmin = std::max({kUinv * cs, kWinv * sn, -gg});
            const float dmax = std::max({-kUinv * cs, -kWinv * sn, gg});
            if (dmin <= 0.0f) console_free("dvdcmin= " + fstr(dmin));
            if (dmax <= 0.0f) console_free("dvdcmax= " + fstr(dmax));
            const float span = dmin + dmax;
            if (span > 0.0f) C = std::min(C, 1.0f / span);
            const float vmin = std::max({0.0f, -kUinv * C * cs, -kWinv * C * sn, C * gg});
            const float vmax = std::min({1.0f, 1.0f - kUinv * C * cs, 1.0f - kWinv * C * sn, 1.0f + C * gg});
            V = std::max(vmin, std::min(V, vmax));
        }
    }
    h = nint(H);
    v = nint(100.0f * V);
    c = nint(100.0f * C);
}

void tsthvc_c(int32_t& h, int32_t& v, int32_t& c, int32_t flag) { tsthvc(h, v, c, flag != 0); }
