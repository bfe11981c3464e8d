// Files of one to four generated flights one after the other, over flat ground at 200 m with a ridge
// north of the field: aerotow and winch launches from the field, a fix every 1 to 10 s with the noise
// of a GPS, random stands on the field between the flights (with or without the glider pushed back
// to the launch point, with or without the logger switched off), hovers and tight circles at random
// heights from 50 m above the ground up, low flight behind the ridge (out of gliding range), and now
// and then a stretch without fixes in the air. The generator knows how many flights it flew and
// which fixes are each one's: the file must give that many flights, and the time out of range, the
// flight time and the time below the minimum height of each flight checked alone, summed; each
// flight's check values (its steps' verdicts, its landing circuit drawn as one) are those it has alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "check_env.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::GenFlight;
using rg_test::kFieldX;
using rg_test::kFieldY;

constexpr float kGround = 200.0f;

struct Pos {
    float x, y, z;
};

// A logger: the glider moves along segments, a fix every dt s with a GPS's noise (a metre at most
// across; the altitudes as flown).
class Logger {
public:
    Logger(float t0, float dt, std::mt19937& rng, Pos p) : t_(t0), next_(t0), dt_(dt), rng_(rng), pos_(p) {
        record(t0, p);
        next_ = t0 + dt;
    }
    // Moves along at(s), s from 0 to duration s.
    void go(float duration, const std::function<Pos(float)>& at) {
        float s = next_ - t_;
        for (; s <= duration + 1e-3f; s += dt_) record(t_ + s, at(s));
        t_ += duration;
        next_ = t_ + (s - duration);
        pos_ = at(duration);
    }
    void line(float duration, float vx, float vy, float vz) {
        const Pos p = pos_;
        go(duration, [=](float s) { return Pos{p.x + vx * s, p.y + vy * s, p.z + vz * s}; });
    }
    void stand(float duration) { line(duration, 0.0f, 0.0f, 0.0f); }
    // Circles of radius r at v m/s, climbing vz, back where it began after whole turns.
    void circle(float duration, float r, float v, float vz) {
        const Pos p = pos_;
        const float w = v / r;
        go(duration, [=](float s) {
            return Pos{p.x + r - r * std::cos(w * s), p.y + r * std::sin(w * s), p.z + vz * s};
        });
    }
    // The logger off for `duration` s, the glider moving on as `line`.
    void pause(float duration, float vx = 0.0f, float vy = 0.0f, float vz = 0.0f) {
        const Pos p = pos_;
        t_ += duration;
        next_ += std::ceil(duration / dt_) * dt_;
        pos_ = {p.x + vx * duration, p.y + vy * duration, p.z + vz * duration};
    }
    const Pos& pos() const { return pos_; }
    float dt() const { return dt_; }
    std::vector<std::array<float, 4>> fixes;

private:
    void record(float t, Pos p) {
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        fixes.push_back({t, p.x + noise(rng_), p.y + noise(rng_), p.z});
    }
    float t_, next_, dt_;
    std::mt19937& rng_;
    Pos pos_;
};

float uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// A hover (still over the ground) or tight circles at a random height from 50 m above the ground up
// (half of them below 150 m), for one to four minutes, reached and left at 5 m/s vertically.
void slow_flight(Logger& g, std::mt19937& rng) {
    const float above = rng() % 2 ? uniform(rng, 50.0f, 150.0f) : uniform(rng, 150.0f, 1200.0f);
    const float z0 = g.pos().z, h = rg_test::ridge_ground(g.pos().x, g.pos().y) + above;
    const float down = std::fabs(h - z0) / 5.0f;
    g.line(down, 0.0f, 0.0f, h > z0 ? 5.0f : -5.0f);
    const float d = uniform(rng, 60.0f, 240.0f);
    if (rng() % 2) g.stand(d);
    else g.circle(d, uniform(rng, 20.0f, 80.0f), uniform(rng, 8.0f, 15.0f), 0.0f);
    g.line(down, 0.0f, 0.0f, h > z0 ? -5.0f : 5.0f);
}

// One flight from the field, the glider standing at (kFieldX, kFieldY): the stand, the launch, a climb
// in circles, out behind the ridge low (out of gliding range), the way home and the landing north to
// south on the field, the roll and a stand. Now and then a hover or tight circles, and a stretch
// without fixes in the air. Returns whether it has such a stretch.
bool fly_one(Logger& g, std::mt19937& rng, float launch_stand, float landing_stand) {
    bool hole = false;
    g.stand(launch_stand);
    if (rng() % 2) {  // aerotow
        g.line(10.0f, 0.0f, 10.0f, 0.0f);
        g.line(200.0f, 0.0f, 30.0f, 3.0f);
    } else {  // winch
        g.line(4.0f, 0.0f, 8.0f, 0.0f);
        g.line(40.0f, 0.0f, 25.0f, 10.0f);
    }
    g.line(30.0f, 0.0f, 20.0f, -1.0f);
    if (rng() % 3 == 0) slow_flight(g, rng);
    const float top = 1500.0f;
    g.circle(std::max(60.0f, (top - g.pos().z) / 2.0f), 60.0f, 12.0f, 2.0f);
    // Out to the north over the ridge, then down to 350..850 m 10 km beyond the field (behind the
    // ridge, out of range).
    const float over = std::fabs(kFieldY + 9000.0f - g.pos().y) / 25.0f;
    g.line(over, 0.0f, (kFieldY + 9000.0f - g.pos().y) / over, 0.0f);
    const float low = uniform(rng, 350.0f, 850.0f);
    g.line(40.0f, 0.0f, 25.0f, (low - g.pos().z) / 40.0f);
    g.line(uniform(rng, 60.0f, 600.0f), 10.0f, 0.0f, 0.0f);
    if (rng() % 3 == 0) {
        // The logger stops for a while in the air.
        g.pause(uniform(rng, 70.0f, 4.0f * 3600.0f), 0.0f, 0.0f, 0.0f);
        hole = true;
    }
    if (rng() % 3 == 0) slow_flight(g, rng);
    g.circle(std::max(60.0f, (top - g.pos().z) / 2.0f), 50.0f, 12.0f, 2.0f);
    // Home: to 2500 m north of the field at 300..500 m, then straight in to the field.
    const float dx = kFieldX - g.pos().x, dy = kFieldY + 2500.0f - g.pos().y;
    const float back = std::hypot(dx, dy) / 25.0f;
    g.line(back, dx / back, dy / back, (uniform(rng, 300.0f, 500.0f) - g.pos().z) / back);
    if (rng() % 3 == 0) slow_flight(g, rng);
    g.line(100.0f, 0.0f, -25.0f, (kGround - g.pos().z) / 100.0f);
    g.line(10.0f, 0.0f, -10.0f, 0.0f);
    g.line(5.0f, 0.0f, -2.0f, 0.0f);
    g.stand(landing_stand);
    return hole;
}

struct Figures {
    float dt_fly = 0.0f, dt_noloc = 0.0f, dt_flat = 0.0f;
    int flights = 1;
    bool without_fixes = false;
    int32_t n_rel = 0, n_circ = 0;
    std::vector<float> values;  // row 4 of every fix after the check
};

Figures check(const GenFlight& f) {
    rg_test::load_flight(f);
    const CheckResult r = rg_test::quiet_check(rg_test::inputs_in_force());
    Figures out;
    out.dt_fly = r.outcome.dt_fly;
    out.dt_noloc = r.outcome.dt_noloc;
    out.dt_flat = r.outcome.dt_flat;
    out.n_rel = r.outcome.n_rel;
    out.n_circ = r.outcome.n_circ;
    for (const std::string& t : r.told)
        if (t.find(" flights in the file (the glider on the ground between them)") != std::string::npos)
            out.flights = std::stoi(t);
    for (const std::string& t : r.lacking)
        if (t.find("without fixes, not checked") != std::string::npos) out.without_fixes = true;
    for (int32_t n = 1; n <= rg_test::flight().ntot; ++n) out.values.push_back(rg_test::flight().ppsec(4, n));
    return out;
}

TEST(Touchdown, EachFlightOfAFileHasTheFiguresItHasAlone) {
    int split_by_gap = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CheckEnv env;
        CheckEnv::set_terrain(rg_test::ridge_ground);
        CheckEnv::add_field("HOME", kFieldX, kFieldY, kGround);
        std::mt19937 rng(seed);
        const float dt = float(1 + rng() % 10);
        loca00.dt_chk = std::array<float, 3>{5.0f, 10.0f, 20.0f}[rng() % 3];
        const int flights = 1 + int(rng() % 4);
        Logger g(36000.0f, dt, rng, {kFieldX, kFieldY, kGround});
        std::vector<std::size_t> first_fix;  // each flight's first fix, 0-based
        bool holes = false;
        for (int k = 0; k < flights; ++k) {
            first_fix.push_back(k == 0 ? 0 : g.fixes.size());
            if (k > 0) {
                // Between two flights: pushed back to the launch point, or the logger off a while on
                // the field (the glider left where it stopped, or towed back with the logger off).
                const unsigned how = rng() % 3;
                if (how == 1) {
                    g.line(70.0f, 0.0f, 1.5f, 0.0f);
                } else if (how == 2) {
                    const float off = uniform(rng, 70.0f, 5.0f * 3600.0f);
                    g.pause(off, 0.0f, rng() % 2 ? 110.0f / off : 0.0f, 0.0f);
                    ++split_by_gap;
                }
            }
            // Where the glider stands longer than a minute on the ground the flights part.
            const float launch = k == 0 ? uniform(rng, 20.0f, 240.0f) : uniform(rng, 60.0f, 600.0f);
            const float landing = uniform(rng, 2.0f * dt, 600.0f);
            holes = fly_one(g, rng, launch, landing) || holes;
        }
        first_fix.push_back(g.fixes.size());
        GenFlight all;
        all.fixes = g.fixes;
        const Figures file = check(all);
        // The independent count: as many flights as flown.
        EXPECT_EQ(file.flights, flights);
        EXPECT_EQ(file.without_fixes, holes);
        float fly = 0.0f, noloc = 0.0f, flat = 0.0f;
        for (int k = 0; k < flights; ++k) {
            SCOPED_TRACE("flight " + std::to_string(k + 1));
            GenFlight one;
            one.fixes.assign(g.fixes.begin() + std::ptrdiff_t(first_fix[std::size_t(k)]),
                             g.fixes.begin() + std::ptrdiff_t(first_fix[std::size_t(k) + 1]));
            const Figures alone = check(one);
            ASSERT_EQ(alone.flights, 1);
            fly += alone.dt_fly;
            noloc += alone.dt_noloc;
            flat += alone.dt_flat;
            // Its check values from its release to its end, the landing circuit drawn as one (995).
            const std::size_t offset = first_fix[std::size_t(k)];
            int differ = 0;
            for (std::size_t n = std::size_t(alone.n_rel); n <= one.fixes.size(); ++n)
                differ += file.values[offset + n - 1] != alone.values[n - 1];
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(alone.values.back(), 995.0f);
            if (k == 0) {
                EXPECT_EQ(file.n_rel, alone.n_rel);
            }
            if (k + 1 == flights) {
                EXPECT_EQ(file.n_circ, int32_t(offset) + alone.n_circ);
            }
        }
        EXPECT_NEAR(file.dt_fly, fly, 0.05f);
        EXPECT_NEAR(file.dt_noloc, noloc, 0.05f);
        EXPECT_NEAR(file.dt_flat, flat, 0.05f);
        EXPECT_GT(noloc, 0.0f);
    }
    // The generator made files split by a stretch without fixes on the ground too.
    EXPECT_GT(split_by_gap, 3);
}

}  // namespace
