#include "foundation/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinLen = 1e-10;
constexpr float kNoLine = 1e10f;

double point_dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }
}  // namespace

void droite_perp(float x1, float y1, float x2, float y2, float& a, float& b, float& c) {
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len > kMinLen) {
        a = static_cast<float>(dx / len);
        b = static_cast<float>(dy / len);
        c = static_cast<float>(-(static_cast<double>(a) * x1 + static_cast<double>(b) * y1));
    } else {
        a = b = c = kNoLine;
    }
}

int32_t equa_droite(float x1, float y1, float x2, float y2, float& a, float& b, float& c) {
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len > kMinLen) {
        a = static_cast<float>(dy / len);
        b = static_cast<float>(-dx / len);
        c = static_cast<float>(-(static_cast<double>(a) * x1 + static_cast<double>(b) * y1));
        return 1;
    }
    a = b = c = kNoLine;
    return 0;
}

float dist_droite(float x1, float y1, float x2, float y2, float xx, float yy) {
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len <= kMinLen) return static_cast<float>(point_dist(x1, y1, xx, yy));
    double ux = dx / len, uy = dy / len;
    return static_cast<float>(std::fabs(xx * uy - yy * ux - (x1 * uy - y1 * ux)));
}

float dist_segment(float x1, float y1, float x2, float y2, float xx, float yy) {
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len <= kMinLen) return static_cast<float>(point_dist(x1, y1, xx, yy));
    // Position of the foot along the segment, measured from its midpoint.
    double ux = dx / len, uy = dy / len;
    double along = (xx - x1) * ux + (yy - y1) * uy - len / 2;
    if (std::fabs(along) < len / 2) return dist_droite(x1, y1, x2, y2, xx, yy);
    return static_cast<float>(std::min(point_dist(x1, y1, xx, yy), point_dist(x2, y2, xx, yy)));
}

float dist_poly(const std::array<float, 2>& pp, std::span<const float> pol, int32_t np) {
    int32_t n = std::min<int32_t>(np, static_cast<int32_t>(pol.size() / 2));
    float best = 1e20f;
    if (n < 2) return best;
    for (int32_t k = 1; k < n; ++k) {
        std::size_t i = static_cast<std::size_t>(2 * (k - 1)), j = static_cast<std::size_t>(2 * k);
        best = std::min(best, dist_segment(pol[i], pol[i + 1], pol[j], pol[j + 1], pp[0], pp[1]));
    }
    return best;
}

void parabo(const std::array<float, 3>& x, const std::array<float, 3>& y, float& a, float& b, float& c) {
    float e = (y[1] - y[0]) / (x[1] - x[0]);
    a = ((y[2] - y[0]) / (x[2] - x[0]) - e) / (x[2] - x[1]);
    b = e - a * (x[0] + x[1]);
    c = y[0] - a * x[0] * x[0] - b * x[0];
}

void atmo_isa(float z, float& t_isa, float& p_isa) {
    if (z < 11000.0f) {
        t_isa = 288.15f - 0.0065f * z;
        p_isa = static_cast<float>(101325.0 * std::pow(1.0 - 0.0065 * z / 288.15, 5.254988));
    } else {
        t_isa = 216.65f;
        p_isa = static_cast<float>(22637.793 * std::exp(-0.00015766178 * (static_cast<double>(z) - 11000.0)));
    }
}

void atmo_isoth(float z, float t_00, float p_00, float& p_iso, float& r_p) {
    r_p = static_cast<float>(std::exp(-(0.034157425 / t_00) * z));
    p_iso = r_p * p_00;
}

void atmo_condor(float z, float t_00, float p_00, float& t_c, float& p_c) {
    t_c = (2.0f * t_00 - 0.0065f * z) / 2.0f;
    p_c = static_cast<float>(p_00 * std::exp(-9.80665 * z / (287.0 * t_c)));
}
