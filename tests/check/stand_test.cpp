// Where a flight ends and the next begins, on generated files: a logger whose fixes jump on the
// ground, slow hovers low over a ridge or at the launch altitude far from the launch, a road retrieve
// and a winch circuit at the end of a file, and a case on each side of every bound of the rule (the
// rest square and altitude band, the stand time, the band above and below the ground level, the
// launch radius, the height a flight reaches, the span at rest at the ends of a stretch without
// fixes). Each file's number of flights and flight time are
// counted here from the generated fixes: each flight from its release (read here from the release
// rule: the first interval faster than the glider's 20 m/s and climbing above 2 m/s is the take-off;
// the release the first fix 300 m above the start where the climb, filtered with a time constant of
// 20 s, falls below a quarter of the mean climb since the take-off) to its circuit entry (the fix
// after the last one farther from its touch-down than 2000 m, or than 3000 m, or between the two
// lower than 150 m above it plus 150 m a kilometre beyond 2000 m; when it never went farther, the
// first fix of its roll within 60 m of where it stands: where its stand's span begins). The flights stay high and near a field: no time out of range, none below 200 m
// above the ground, unless time on the ground is taken for flight.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "check_env.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;
using rg_test::FlightBuilder;
using rg_test::GenFlight;
using rg_test::kFieldX;
using rg_test::kFieldY;

constexpr float kVmin = 20.0f;  // the glider's speed above which it flies (check_settings)

// One flight as flown: its first fix (the last of its stand before the launch, the stand taken as
// standing still), and the fixes the count here takes as its release and its circuit entry (0-based
// in the file).
struct Flown {
    std::size_t first = 0, rel = 0, circ = 0;
};

// The release rule read on the fixes of one flight from its first fix to the end of the file.
std::size_t release_of(const std::vector<std::array<float, 4>>& fx, std::size_t first) {
    const auto v = [&](std::size_t n, int c) { return (fx[n + 1][std::size_t(c)] - fx[n][std::size_t(c)]) / (fx[n + 1][0] - fx[n][0]); };
    std::size_t to = first;
    float vz = 0.0f;
    for (std::size_t n = first; n + 1 < fx.size(); ++n) {
        vz = v(n, 3);
        if (std::hypot(v(n, 1), v(n, 2)) > kVmin && vz > 2.0f) {
            to = n;
            break;
        }
    }
    const float dt = fx[first + 1][0] - fx[first][0];
    const float urf = 1.0f - std::exp(-dt / 20.0f);
    for (std::size_t n = to + 1; n + 1 < fx.size(); ++n) {
        vz = urf * v(n, 3) + (1.0f - urf) * vz;
        const float vz_max = (fx[n][3] - fx[to][3]) / (fx[n][0] - fx[to][0]);
        if (std::hypot(v(n, 1), v(n, 2)) > kVmin && vz < 0.25f * vz_max && fx[n][3] > fx[first][3] + 300.0f) return n;
    }
    return to;
}

// A builder of files of flights from a field at (kFieldX + fx, kFieldY + fy), ground zg there.
class File {
public:
    File(float dt, float zg) : b_(36000.0f, dt, kFieldX, kFieldY, zg), zg_(zg) {}
    FlightBuilder& b() { return b_; }
    // An aerotow flight from where the glider stands (after `stand` s there, noisy with `noise` m of
    // spread when above 0): east on tow to 900 m above the start, `detour` flown from the end of the
    // tow (its end where it began), a glide to 2600 m east of (lx, ly), the approach west to a
    // touch-down there, the roll.
    void aerotow(float stand, float noise, float lx, float ly, const std::function<void(FlightBuilder&)>& detour = {}) {
        stand_(stand, noise);
        starts_.push_back(std::size_t(b_.last() - 1));
        b_.fly(10.0f, 10.0f, 0.0f, 0.0f);
        b_.fly(300.0f, 30.0f, 0.0f, 3.0f);
        if (detour) detour(b_);
        glide_to(lx + 2600.0f, ly, zg_at(lx) + 700.0f);
        approach(lx, ly, 104.0f);
    }
    // A winch launch east from where the glider stands to 400 m above it, 80 s west, back east to a
    // touch-down 32 m east of the launch point, the roll: never 2 km from the touch-down.
    void winch(float stand, float noise) {
        stand_(stand, noise);
        starts_.push_back(std::size_t(b_.last() - 1));
        const auto s = b_.flight.fixes.back();
        b_.fly(4.0f, 8.0f, 0.0f, 0.0f);
        b_.fly(40.0f, 25.0f, 0.0f, 10.0f);
        b_.fly(80.0f, -25.0f, 0.0f, -1.0f);
        const auto p = b_.flight.fixes.back();
        const float z0 = s[3];
        b_.fly(40.0f, 25.0f, 0.0f, -(p[3] - z0) / 40.0f);
        touchdown();
    }
    // A hop from where the glider stands (after `stand` s there): a winch launch to h m above it and
    // straight down again at 5 m/s, the roll.
    void hop(float stand, float h) {
        stand_(stand, 0.0f);
        b_.fly(4.0f, 8.0f, 0.0f, 0.0f);
        b_.fly(h / 10.0f, 25.0f, 0.0f, 10.0f);
        b_.fly(h / 5.0f, 25.0f, 0.0f, -5.0f);
        touchdown();
    }
    // Standing `d` s, noisy with `noise` m of spread when above 0.
    void stand_(float d, float noise) {
        if (d <= 0.0f) return;
        if (noise > 0.0f) b_.noisy_stand(d, noise, unsigned(b_.last()));
        else b_.stand(d);
    }
    void set_ground(std::function<float(float, float)> g) { ground_ = std::move(g); }
    float zg_at(float lx) const { return ground_ ? ground_(kFieldX + lx, kFieldY) : zg_; }

    // The flights as counted here; `touches` the 0-based touch-down of each, in order.
    std::vector<Flown> count() const {
        std::vector<Flown> out;
        const auto& fx = b_.flight.fixes;
        for (std::size_t k = 0; k < starts_.size(); ++k) {
            Flown f;
            f.first = starts_[k];
            f.rel = release_of(fx, f.first);
            const std::size_t t = touches_[k];
            // Never farther: the first fix of the stand's span, within 60 m of where it stands.
            const std::size_t at = rolls_[k];
            f.circ = t;
            while (f.circ < at && (std::fabs(fx[f.circ][1] - fx[at][1]) > 60.0f || std::fabs(fx[f.circ][2] - fx[at][2]) > 60.0f))
                ++f.circ;
            for (std::size_t n = t; n-- > f.rel;) {
                const float d = std::hypot(fx[n][1] - fx[t][1], fx[n][2] - fx[t][2]), h = fx[n][3] - fx[t][3];
                if (d > 3000.0f || (d > 2000.0f && h < 150.0f + (d - 2000.0f) * 0.15f)) {
                    f.circ = n + 1;
                    break;
                }
            }
            out.push_back(f);
        }
        return out;
    }

private:
    void glide_to(float x, float y, float z) {
        const auto p = b_.flight.fixes.back();
        const float d = std::hypot(x - (p[1] - kFieldX), y - (p[2] - kFieldY));
        const float s = std::max(std::round(d / 25.0f), 1.0f);
        b_.fly(s, (x - (p[1] - kFieldX)) / s, (y - (p[2] - kFieldY)) / s, (z - p[3]) / s);
    }
    void approach(float lx, float ly, float s) {
        const auto p = b_.flight.fixes.back();
        b_.fly(s, (lx - (p[1] - kFieldX)) / s, (ly - (p[2] - kFieldY)) / s, (zg_at(lx) - p[3]) / s);
        touchdown();
    }
    void touchdown() {
        touches_.push_back(std::size_t(b_.last() - 1));
        b_.fly(10.0f, -10.0f, 0.0f, 0.0f);
        b_.fly(5.0f, -2.0f, 0.0f, 0.0f);
        rolls_.push_back(std::size_t(b_.last() - 1));
    }
    FlightBuilder b_;
    float zg_;
    std::function<float(float, float)> ground_;
    std::vector<std::size_t> starts_, touches_, rolls_;
};

struct Figures {
    float dt_fly = 0.0f, dt_noloc = 0.0f, dt_flat = 0.0f;
    int flights = 1;
};

Figures check(const GenFlight& f) {
    rg_test::load_flight(f);
    const CheckResult r = rg_test::quiet_check(rg_test::inputs_in_force());
    Figures out;
    out.dt_fly = r.outcome.dt_fly;
    out.dt_noloc = r.outcome.dt_noloc;
    out.dt_flat = r.outcome.dt_flat;
    for (const std::string& t : r.told)
        if (t.find(" flights in the file (the glider on the ground between them)") != std::string::npos)
            out.flights = std::stoi(t);
    return out;
}

// The flight time as counted here.
float flight_time(const File& file) {
    float sum = 0.0f;
    const auto& fx = const_cast<File&>(file).b().flight.fixes;
    for (const Flown& f : file.count()) sum += fx[f.circ][0] - fx[f.rel][0];
    return sum;
}

float flat(float, float) { return 200.0f; }

struct Case {
    const char* what;
    std::function<float(float, float)> ground;
    float dt;
    std::function<void(File&)> fly;
    int flights;  // as flown
    bool timed;   // the flight time counted here
    bool clean;   // none out of range or low
};

// A hover of `d` s at 1 m/s in a 20 m box `above` m over the crest of the ridge (800 m, 7 km north),
// reached from the end of the tow and left back to it.
std::function<void(FlightBuilder&)> ridge_hover(float above, float d) {
    return [=](FlightBuilder& b) {
        const auto p = b.flight.fixes.back();
        b.fly(280.0f, 0.0f, 25.0f, 0.0f);  // 7000 m north at the tow's height (1100 m)
        const float down = p[3] - (800.0f + above);
        b.fly(down / 5.0f, 0.0f, 0.0f, -5.0f);
        b.hover(d, 1.0f, 20.0f);
        b.fly(down / 5.0f, 0.0f, 0.0f, 5.0f);
        b.fly(280.0f, 0.0f, -25.0f, 0.0f);
    };
}
// A stand (or hover) of `d` s in the air at altitude z, `dx` m east of the field, reached from the end
// of the tow and left back to it.
std::function<void(FlightBuilder&)> hover_at(float dx, float z, float d, float climb = 0.0f) {
    return [=](FlightBuilder& b) {
        const auto p = b.flight.fixes.back();
        const float ex = kFieldX + dx - p[1];
        const float s = std::round(std::fabs(ex) / 25.0f) + 1.0f;
        b.fly(s, ex / s, 0.0f, (z - climb / 2.0f - p[3]) / s);
        b.fly(d, 0.0f, 0.0f, climb / d);
        b.fly(s, -ex / s, 0.0f, (p[3] - z - climb / 2.0f) / s);
    };
}
// A plateau of 600 m within 3 km of the field, 200 m beyond.
float plateau(float x, float y) { return std::hypot(x - kFieldX, y - kFieldY) <= 3000.0f ? 600.0f : 200.0f; }
// 600 m within 500 m of the field, 500 m beyond (a grid a hundred metres off beside the launch).
float knoll(float x, float y) { return std::hypot(x - kFieldX, y - kFieldY) <= 500.0f ? 600.0f : 500.0f; }

TEST(Stand, FlightsAndFiguresAgainstACountOfTheGeneratedFixes) {
    const auto two = [](float noise, float stand) {
        return [=](File& f) {
            f.aerotow(30.0f, 0.0f, 0.0f, 0.0f);
            f.aerotow(stand, noise, 0.0f, 0.0f);
            f.stand_(120.0f, 0.0f);
        };
    };
    const Case cases[] = {
        // A noisy stand between two flights (fixes jumping +-15 and +-20 m, every 1 and 2 s).
        {"noisy stand 1 s", flat, 1.0f, two(30.0f, 300.0f), 2, true, true},
        {"noisy stand 2 s", flat, 2.0f, two(40.0f, 600.0f), 2, true, true},
        {"noisy stand over the ridge's ground", rg_test::ridge_ground, 2.0f, two(40.0f, 600.0f), 2, true, true},
        // The rest square: 50 m of spread stays in it, 75 m does not.
        {"spread 50 m", flat, 1.0f, two(50.0f, 300.0f), 2, true, true},
        {"spread 75 m", flat, 1.0f, two(75.0f, 300.0f), 1, false, false},
        // The stand time: the span at rest holds the roll's last 60 m too (15 s): 35 s standing between
        // two flights is no stop, 50 s is one.
        {"stand 35 s", flat, 1.0f, two(0.0f, 35.0f), 1, false, false},
        {"stand 50 s", flat, 1.0f, two(0.0f, 50.0f), 2, true, true},
        // A land-out 13 km east and 8 km north, ten minutes on the field, the car home at 22 m/s, parked;
        // or the file ending on the road.
        {"road retrieve, parked", flat, 1.0f,
         [](File& f) {
             f.aerotow(30.0f, 0.0f, 13000.0f, 8000.0f);
             f.stand_(600.0f, 30.0f);
             f.b().fly(690.0f, -22.0f * 12890.0f / 15170.0f, -22.0f * 8000.0f / 15170.0f, 0.0f);
             f.b().stand(300.0f);
         },
         1, true, true},
        {"road retrieve, the file ending on the road", flat, 2.0f,
         [](File& f) {
             f.aerotow(30.0f, 0.0f, 13000.0f, 8000.0f);
             f.stand_(600.0f, 30.0f);
             f.b().fly(600.0f, -22.0f * 12890.0f / 15170.0f, -22.0f * 8000.0f / 15170.0f, 0.0f);
         },
         1, true, true},
        // A land-out 3 km east, the glider towed back by car to the launch at 5 m/s, a second aerotow.
        {"aerotow retrieve", flat, 2.0f,
         [](File& f) {
             f.aerotow(30.0f, 0.0f, 3000.0f, 0.0f);
             f.stand_(300.0f, 20.0f);
             f.b().fly(578.0f, -5.0f, 0.0f, 0.0f);
             f.aerotow(240.0f, 20.0f, 0.0f, 0.0f);
             f.stand_(120.0f, 0.0f);
         },
         2, true, true},
        // A flight reaches more than 150 m above the ground: a hop to 130 m after a flight is none, one
        // to 170 m is one.
        {"hop to 130 m", flat, 1.0f, [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f); f.hop(120.0f, 130.0f); f.stand_(120.0f, 0.0f); },
         1, false, false},
        {"hop to 170 m", flat, 1.0f, [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f); f.hop(120.0f, 170.0f); f.stand_(120.0f, 0.0f); },
         2, false, false},
        // The logger off for two hours on the field, the glider pushed 200 m meanwhile, 30 s standing
        // before it: the fixes within 20 s of
        // each end of the gap at rest part two flights (30 s standing after it), the launch's roll
        // among them does not (10 s standing after it).
        {"gap, 30 s standing after it", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f); f.stand_(30.0f, 0.0f); f.b().pause(7200.0f, 200.0f); f.aerotow(30.0f, 0.0f, 0.0f, 0.0f); f.stand_(120.0f, 0.0f); },
         2, false, false},
        {"gap, 10 s standing after it", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f); f.stand_(30.0f, 0.0f); f.b().pause(7200.0f, 200.0f); f.aerotow(10.0f, 0.0f, 0.0f, 0.0f); f.stand_(120.0f, 0.0f); },
         1, false, false},
        // A flight, then a winch circuit that never goes 2 km from its touch-down, ten minutes standing.
        {"winch circuit at the end", flat, 2.0f,
         [](File& f) {
             f.aerotow(30.0f, 0.0f, 0.0f, 0.0f);
             f.winch(300.0f, 30.0f);
             f.stand_(600.0f, 0.0f);
         },
         2, true, false},
        // Hovers at 1 m/s in a 20 m box for 90 s over the ridge: 12 m above its crest is flight, 5 m a stop.
        {"hover 12 m over the ridge", rg_test::ridge_ground, 1.0f,
         [](File& f) {
             f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, ridge_hover(12.0f, 90.0f));
             f.stand_(120.0f, 0.0f);
         },
         1, true, false},
        {"hover 5 m over the ridge", rg_test::ridge_ground, 1.0f,
         [](File& f) {
             f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, ridge_hover(5.0f, 90.0f));
             f.stand_(120.0f, 0.0f);
         },
         2, false, false},
        // At the launch altitude (600 m on a plateau) 13 km east, over ground at 200 m, for two minutes.
        {"hover at the launch altitude 13 km away", plateau, 1.0f,
         [](File& f) {
             f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(13000.0f, 600.0f, 120.0f));
             f.stand_(120.0f, 0.0f);
         },
         1, true, true},
        // The launch altitude stands for the ground within 1000 m of the launch: at 800 m a stop, at
        // 1200 m none (the grid 100 m lower there).
        {"launch altitude 800 m away", knoll, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(800.0f, 600.0f, 120.0f)); f.stand_(120.0f, 0.0f); },
         2, false, false},
        {"launch altitude 1200 m away", knoll, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(1200.0f, 600.0f, 120.0f)); f.stand_(120.0f, 0.0f); },
         1, false, false},
        // The band below the ground level: 25 m below it a stop, 35 m below none (3 km away).
        {"25 m below the ground", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(3000.0f, 175.0f, 120.0f)); f.stand_(120.0f, 0.0f); },
         2, false, false},
        {"35 m below the ground", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(3000.0f, 165.0f, 120.0f)); f.stand_(120.0f, 0.0f); },
         1, false, false},
        // The band above it: 5 m above a stop, 12 m above none (3 km away, flat ground).
        {"5 m above the ground", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(3000.0f, 205.0f, 120.0f)); f.stand_(120.0f, 0.0f); },
         2, false, false},
        {"12 m above the ground", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(3000.0f, 212.0f, 120.0f)); f.stand_(120.0f, 0.0f); },
         1, false, false},
        // The altitude band of a stand: 70 s drifting 28 m is one, drifting 40 m none.
        {"drift 28 m", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(3000.0f, 200.0f, 70.0f, 28.0f)); f.stand_(120.0f, 0.0f); },
         2, false, false},
        {"drift 40 m", flat, 1.0f,
         [](File& f) { f.aerotow(30.0f, 0.0f, 0.0f, 0.0f, hover_at(3000.0f, 200.0f, 70.0f, 40.0f)); f.stand_(120.0f, 0.0f); },
         1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckEnv env;
        CheckEnv::set_terrain(c.ground);
        const float zg = c.ground(kFieldX, kFieldY);
        CheckEnv::add_field("HOME", kFieldX, kFieldY, zg);
        CheckEnv::add_field("EAST", kFieldX + 13000.0f, kFieldY, c.ground(kFieldX + 13000.0f, kFieldY), 3);
        CheckEnv::add_field("NORTHEAST", kFieldX + 13000.0f, kFieldY + 8000.0f, c.ground(kFieldX + 13000.0f, kFieldY + 8000.0f), 3);
        File file(c.dt, zg);
        file.set_ground(c.ground);
        c.fly(file);
        const Figures got = check(file.b().flight);
        EXPECT_EQ(got.flights, c.flights);
        if (c.timed) {
            EXPECT_NEAR(got.dt_fly, flight_time(file), 0.05f);
        }
        if (!c.clean) continue;
        EXPECT_EQ(got.dt_noloc, 0.0f);
        EXPECT_EQ(got.dt_flat, 0.0f);
    }
}

}  // namespace
