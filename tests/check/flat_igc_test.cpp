// Real logger flights checked over flat ground, against a reading of the check's rules written here
// from scratch: the phases (take-off, release, touch-down, circuit entry), which fixes are checked,
// every check step's verdict with its margin or missing height, the time out of range and the time
// below the minimum height. Nothing of the program's check is used for the reading; the program's
// IGC reader and projection give both sides the same fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "terrain/geogra.hpp"
#include "check/check_local.hpp"
#include "check_env.hpp"
#include "fixtures/glide_terrain.hpp"
#include "foundation/utm.hpp"
#include "records/read_igc.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "support/test_support.hpp"
#include "support/flight_support.hpp"

namespace {

using rg_test::CheckEnv;

struct FlightCase {
    const char* file;
    bool gps;  // GNSS altitude rather than pressure altitude
    int32_t zone;
    char hemisphere;  // 'N' or 'S'
    double dt_chk, gr, sfty_h, sfty_g, sfty_f;
    double wind_from_deg, wind_kmh;
    bool te;  // energy altitude
};

void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.file << (c.gps ? " GNSS" : " pressure"); }

struct Field {
    double x, y;
    int32_t stl;
};

struct Fix {
    double t, x, y, z;
};

// ---- The reading -------------------------------------------------------------------------------

constexpr double kVmin = 20.0;  // take-off, release and touch-down speed threshold, m/s
constexpr double kVfmax = 25.0, kVtrans = 25.0, kG = 9.80665;

// Speeds of the interval from fix a to fix a + 1; an interval without time stands still.
struct Speed {
    double v = 0, vz = 0;
};
Speed speed(const std::vector<Fix>& f, int a) {
    const double dt = f[a + 1].t - f[a].t;
    if (!(dt > 0)) return {};
    const double vx = (f[a + 1].x - f[a].x) / dt, vy = (f[a + 1].y - f[a].y) / dt;
    return {std::hypot(vx, vy), (f[a + 1].z - f[a].z) / dt};
}

struct Phases {
    int rel = 0, circ = 0;  // 0-based fix numbers
};

// Take-off, release, stop of the roll, touch-down and circuit entry over flat ground at g.
Phases phases(const std::vector<Fix>& f, double g) {
    const int n = int(f.size());
    Phases p;
    p.circ = n - 1;
    const double dt_ave = (f[n - 1].t - f[0].t) / (n - 1);
    const double urf = 1.0 - std::exp(-dt_ave / 20.0);
    if (f[0].z - g <= 150.0) {
        // On the ground: take-off at the first interval faster than vmin climbing more than 2 m/s.
        int to = 0;
        double seed = 0;
        for (int a = 0; a < n - 1; ++a) {
            const Speed s = speed(f, a);
            seed = s.vz;
            if (s.v > kVmin && s.vz > 2.0) {
                to = a;
                break;
            }
        }
        // Release: climb filtered with the step urf falls below a quarter of the mean climb since the
        // take-off, flying, more than 300 m above the first fix.
        p.rel = to;
        double vz_m = seed;
        for (int a = to + 1; a < n - 1; ++a) {
            const Speed s = speed(f, a);
            vz_m = urf * s.vz + (1.0 - urf) * vz_m;
            const double since = f[a].t - f[to].t;
            if (!(since > 0)) continue;
            if (s.v > kVmin && vz_m < 0.25 * (f[a].z - f[to].z) / since && f[a].z > f[0].z + 300.0) {
                p.rel = a;
                break;
            }
        }
    }
    // The roll ends with the last interval at 3 m/s or more; the ground level is the mean altitude after.
    if (speed(f, n - 2).v >= 3.0) return p;
    int stop = 0;
    double sum = 0;
    int cnt = 0;
    for (int b = n - 1; b >= 1; --b) {
        if (speed(f, b - 1).v >= 3.0) {
            stop = b;
            break;
        }
        sum += f[b].z;
        ++cnt;
    }
    const double z_lnd = sum / std::max(cnt, 1);
    if (stop >= n - 1) return p;
    // Touch-down: after the last fix reached faster than vmin more than 1 m above that level.
    int touch = n - 1;
    for (int b = stop; b >= 1; --b)
        if (speed(f, b - 1).v > kVmin && f[b].z - z_lnd > 1.0) {
            touch = b + 1;
            break;
        }
    if (touch >= n - 1) return p;
    // Circuit: back from the touch-down, the first fix outside 2 km (3 km with 150 to 300 m of height).
    for (int b = touch - 1; b >= 1; --b) {
        const double d = std::hypot(f[b].x - f[touch].x, f[b].y - f[touch].y), h = f[b].z - f[touch].z;
        const bool in = d <= 2000.0 || (d <= 3000.0 && h >= 150.0 + (d - 2000.0) * 0.15);
        if (!in) {
            p.circ = b + 1;
            break;
        }
    }
    return p;
}

// A straight glide over flat ground from clearance c0 toward a field dist metres away, losing k
// metres per metre: the points it tests (90 m apart at first, then steps growing by 90 m up to 540 m
// while the clearance is at least twice sfty_g, at most 180 m below three times, never beyond where
// the clearance at its present rate would fall to twice sfty_g; within 108 m the field itself), and
// where it stops: the first point not clear by more than the margin (sfty_g, or a tenth of the
// distance left near the field when sfty_g exceeds sfty_h), or the field.
struct Glide {
    bool reached = false;
    double c = 0;     // clearance where it stopped
    double left = 0;  // distance left to the field there
};
Glide glide_flat(double c0, double dist, double k, double sfty_g, double sfty_h) {
    double d = dist, c = c0, c_prev = 0, s = 90;
    bool first = true, last = false;
    for (;;) {
        const double m = (sfty_g > sfty_h && d < 10 * (sfty_g - sfty_h)) ? 0.1 * d : sfty_g;
        if (!(c > m)) return {false, c, d};
        if (last) return {true, c, 0};
        if (d <= 108.00001) {
            c -= d * k;
            d = 0;
            last = true;
            continue;
        }
        if (!first) {
            const double rate = (c - c_prev) / (s + 0.001);
            double lim = 90;
            if (c >= 2 * sfty_g) {
                lim = rate == 0 ? 1000 : (2 * sfty_g - c) / rate;
                if (lim < 0) lim = 10000;
                if (c < 3 * sfty_g && lim > 180) lim = 180;
                lim = std::clamp(lim, 90.0, 540.0);
            }
            s = std::min(s + 90, lim);
        }
        first = false;
        c_prev = c;
        if (s >= d) {
            c -= d * k;
            d = 0;
            last = true;
            continue;
        }
        d -= s;
        c -= s * k;
    }
}

struct StepReading {
    int fix = 0;               // 0-based
    int first = 0, last = -1;  // fixes (0-based) that take the step's result
    bool local = false;
    double value = 0;  // -dhg_ok, or min(missing height, 900)
    bool near_threshold = false;
};

struct Reading {
    Phases ph;
    std::vector<StepReading> steps;
    double dt_noloc = 0, dt_flat = 0, dhg_min = 10000;
};

Reading read_rules(const FlightCase& s, const std::vector<Fix>& f, const std::vector<Field>& fields, double g) {
    Reading r;
    r.ph = phases(f, g);
    const int n = int(f.size());
    const double finv = 1.0 / s.gr;
    // The wind vector points to where the wind comes from.
    const double w = s.wind_kmh / 3.6, wd = s.wind_from_deg * std::numbers::pi / 180.0;
    const double wx = -w * std::sin(wd), wy = w * std::cos(wd);  // x grows westward
    auto factor = [&](double ux, double uy) {
        if (s.wind_kmh <= 0) return 1.0;
        const double m = std::hypot(kVtrans * ux - wx, kVtrans * uy - wy);
        return m > 0 ? kVtrans / m : 1e6;
    };
    auto altitude = [&](int k) {
        if (!s.te) return f[k].z;
        int a = k - 1, b = k + 1;
        if (k == 0) a = 0, b = 1;
        if (k == n - 1) a = n - 2, b = n - 1;
        const double dt = f[b].t - f[a].t;
        const double v = dt > 0 ? std::hypot(f[b].x - f[a].x, f[b].y - f[a].y) / dt : 0.0;
        return f[k].z + (v * v - kVfmax * kVfmax) / (2 * kG);
    };
    // Missing height of a field dist metres away from a start c0 above the ground, losing k metres
    // per metre: bisection over the start altitude, each try a straight glide that gives the arrival
    // height when it reaches the field, else the clearance where it stopped.
    bool near = false;
    auto near_to = [&](double v, double t) { near = near || std::fabs(v - t) < 0.02; };
    auto missing = [&](double c0, double dist, double k, double dhmismin) {
        if (!glide_flat(c0 + dhmismin, dist, k, s.sfty_g, s.sfty_h).reached) return dhmismin;
        double z1 = 0, z2 = dhmismin, zm = 0;
        for (int i = 0; i < 21; ++i) {
            zm = 0.5 * (z1 + z2);
            const double h = glide_flat(c0 + zm, dist, k, s.sfty_g, s.sfty_h).c;
            if (std::fabs(z2 - z1) < 10 && h >= s.sfty_h) break;
            if (h >= s.sfty_h && h <= 1.1 * s.sfty_h) break;
            if (h > 1.1 * s.sfty_h) z2 = zm;
            else z1 = zm;
        }
        return std::min(zm, dhmismin);
    };

    double t_chk = f[r.ph.rel].t - 0.01 * s.dt_chk;
    for (int k = r.ph.rel; k <= r.ph.circ; ++k) {
        // Below the minimum height (flat ground: the clearance is the height above it), half of the
        // time to each neighbour within the flight (none before the release, none after the circuit
        // entry).
        const double h = altitude(k) - g;
        if (s.sfty_f > 0 && h < s.sfty_f && k > 0 && k < n - 1) {
            r.dhg_min = std::min(r.dhg_min, h);
            r.dt_flat += ((k < r.ph.circ ? f[k + 1].t : f[k].t) - (k > r.ph.rel ? f[k - 1].t : f[k].t)) / 2;
        }
        if (!(f[k].t >= t_chk)) continue;
        StepReading st;
        st.fix = k;
        t_chk = f[k].t + s.dt_chk;
        // The step holds the time from its fix to the next step (the last one to the circuit entry),
        // its result in the fixes of that time.
        if (!r.steps.empty()) r.steps.back().last = k - 1;
        st.first = k;
        st.last = std::max(k, r.ph.circ - 1);
        // The fields, in table order.
        near = false;
        const double z = altitude(k);
        int nb_ae = 0;
        double distmin = std::numeric_limits<double>::infinity(), dhmismin = 1111;
        std::vector<double> ok_air, ok_out;
        for (const Field& fd : fields) {
            const double dist = std::hypot(fd.x - f[k].x, fd.y - f[k].y);
            const double dh = z - g - dist / s.gr;
            near_to(dh, 0);
            const double k_loss = finv * factor((fd.x - f[k].x) / dist, (fd.y - f[k].y) / dist);
            if (dh < 0) {
                if (dhmismin > s.sfty_g && dh > -1000)
                    dhmismin = std::min(dhmismin, missing(z - g, dist, k_loss, dhmismin));
                continue;
            }
            if (nb_ae >= 1 && dist > distmin) continue;  // untested
            const Glide gl = glide_flat(z - g, dist, k_loss, s.sfty_g, s.sfty_h);
            // Steps sized to land where the clearance is twice sfty_g, then 90 m steps, often stop on
            // a point exactly sfty_g clear: the glide is blocked there or one 90 m step on, which
            // decides nothing unless that step comes within 108 m of the field.
            if (gl.reached || gl.left <= 108.00001 + 90) near_to(gl.c, s.sfty_g);
            double arrival = gl.c;
            if (!gl.reached) {
                // Blocked. Over flat ground the ridge detour only closes a route whose blocking point
                // lies within 108 m of the field (before any OK field of the step), arriving with the
                // clearance there; the valley route finds no lower ground. Otherwise GD.
                near_to(gl.left, 108.00001);
                if (!(ok_air.empty() && ok_out.empty() && gl.left <= 108.00001 && gl.c > 0)) {
                    if (dhmismin > s.sfty_g) dhmismin = std::min(dhmismin, missing(z - g, dist, k_loss, dhmismin));
                    continue;
                }
            }
            near_to(arrival, s.sfty_h);
            if (arrival > s.sfty_h) {
                (fd.stl == 3 ? ok_out : ok_air).push_back(arrival);
                if (fd.stl != 3) {
                    ++nb_ae;
                    distmin = std::min(distmin, dist);
                }
                dhmismin = 0;
            } else {
                dhmismin = std::min(dhmismin, s.sfty_h - arrival);
            }
        }
        const std::vector<double>& grp = ok_air.empty() ? ok_out : ok_air;
        st.local = !grp.empty();
        st.value = st.local ? -*std::max_element(grp.begin(), grp.end()) : std::min(dhmismin, 900.0);
        st.near_threshold = near;
        r.steps.push_back(st);
    }
    // Time out of range is flight time: each step out of range from its fix to the next step, the
    // last one to the circuit entry.
    for (std::size_t k = 0; k < r.steps.size(); ++k) {
        const double to = k + 1 < r.steps.size() ? f[r.steps[k + 1].fix].t : f[r.ph.circ].t;
        if (!r.steps[k].local) r.dt_noloc += std::max(0.0, to - f[r.steps[k].fix].t);
    }
    return r;
}

// ---- The program --------------------------------------------------------------------------------

class FlatIgc : public ::testing::TestWithParam<FlightCase> {};

TEST_P(FlatIgc, EveryStepAgreesWithAReadingOfTheRules) {
    RG_REQUIRE_DATA();
    const FlightCase s = GetParam();
    CheckEnv env;
    // The fixes as the IGC reader gives them, in a frame around the flight.
    FArray<float, 2> raw;
    raw.allocate({0, 4}, {1, 30000});
    int32_t nrec = 0, nhdr = 0;
    testing::internal::CaptureStdout();
    rg_test::read_igc_into(rg_test::data_file(std::string("igc/") + s.file).string(), s.gps, raw, rg_test::flight().igc_hdr, nrec, nhdr);
    testing::internal::GetCapturedStdout();
    ASSERT_GT(nrec, 100);
    double la0 = 90, la1 = -90, lo0 = 180, lo1 = -180;
    for (int32_t k = 1; k <= nrec; ++k) {
        la0 = std::min(la0, double(raw(1, k)));
        la1 = std::max(la1, double(raw(1, k)));
        lo0 = std::min(lo0, double(raw(2, k)));
        lo1 = std::max(lo1, double(raw(2, k)));
    }
    float rxm = 0, rym = 0;
    testing::internal::CaptureStdout();
    const int32_t framed = utm_init_grid(utm_source_of(s.file), la0 - 0.1, la1 + 0.1, lo0 - 0.15, lo1 + 0.15, 1000,
                                         s.zone, s.hemisphere, rxm, rym);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(framed, 1);
    std::vector<Fix> fixes;
    auto& pp = rg_test::flight().ppsec;
    pp.allocate({0, 4}, {1, nrec});
    for (int32_t k = 1; k <= nrec; ++k) {
        float x = 0, y = 0;
        latlontoxy(projection_in_force(), raw(1, k), raw(2, k), x, y);
        pp(0, k) = raw(0, k);
        pp(1, k) = x;
        pp(2, k) = y;
        pp(3, k) = raw(3, k);
        pp(4, k) = raw(4, k);
        fixes.push_back({pp(0, k), x, y, pp(3, k)});
    }
    rg_test::flight().ntot = nrec;
    rg_test::set_flight_box();
    // Flat ground at the first fix's altitude, covering the frame.
    const float g = pp(3, 1);
    CheckEnv::set_terrain([g](float, float) { return g; }, int32_t(std::max(rxm, rym) / 90.0f) + 3);
    // Four fields: home at the first fix, an airfield at the middle of the flight's box, one at its
    // north-east corner, and an outlanding field at the last fix.
    const float xm = 0.5f * (trn001.xmin + trn001.xmax), ym = 0.5f * (trn001.ymin + trn001.ymax);
    const std::vector<Field> fields{
        {pp(1, 1), pp(2, 1), 2}, {xm, ym, 5}, {trn001.xmin, trn001.ymax, 2}, {pp(1, nrec), pp(2, nrec), 3}};
    for (size_t k = 0; k < fields.size(); ++k)
        CheckEnv::add_field("F" + std::to_string(k + 1), float(fields[k].x), float(fields[k].y), g, fields[k].stl);
    loca00.dt_chk = float(s.dt_chk);
    loca00.fcalc = float(s.gr);
    loca00.sfty_h = float(s.sfty_h);
    loca00.sfty_g = float(s.sfty_g);
    loca00.sfty_f = float(s.sfty_f);
    rguard00.qtez = s.te;
    rg_test::flight().glider.vmin = float(kVmin);
    rg_fixture::set_wind(float(s.wind_from_deg), float(s.wind_kmh));

    testing::internal::CaptureStdout();
    const CheckResult res =
        rg_test::check_kept(rg_test::inputs_in_force());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(res.result, 1);
    const CheckOutcome& o = res.outcome;

    const Reading r = read_rules(s, fixes, fields, g);
    EXPECT_EQ(o.n_rel, r.ph.rel + 1);
    EXPECT_EQ(o.n_circ, r.ph.circ + 1);
    ASSERT_EQ(o.step_fixes.size(), r.steps.size());
    int32_t compared = 0, out = 0, near = 0;
    for (size_t k = 0; k < r.steps.size(); ++k) {
        const StepReading& st = r.steps[k];
        ASSERT_EQ(o.step_fixes[k], st.fix + 1) << "step " << k;
        // The step's result stands in every fix of its span that held no engine code (the circuit
        // entry and the fixes after it get 995).
        for (int j = st.first; j <= st.last; ++j) {
            const float v = pp(4, j + 1);
            if (raw(4, j + 1) == 999.0f) continue;
            const bool same = (v < 0.0f) == st.local && std::fabs(v - st.value) <= 0.05;
            if (st.near_threshold) {
                // Within float rounding of a threshold the reading cannot tell; count those that differ.
                near += !same;
                break;
            }
            EXPECT_TRUE(same) << "step " << k << " at fix " << st.fix + 1 << ": program " << v << ", reading "
                              << st.value;
            ++compared;
            out += !st.local;
        }
    }
    EXPECT_GT(compared, int32_t(r.steps.size()));
    EXPECT_LE(near, 2);
    EXPECT_NEAR(o.dt_noloc, r.dt_noloc, 0.5);
    EXPECT_NEAR(o.dt_flat, r.dt_flat, 0.5);
    EXPECT_NEAR(o.dhg_min, r.dhg_min, 0.05);
    RecordProperty("steps", int(r.steps.size()));
    std::printf(
        "%s: %zu steps, release fix %d, circuit fix %d, %d fixes compared (%d out of range), "
        "%.0f s out of range, %.0f s low, %d differing within rounding of a threshold\n",
        s.file, r.steps.size(), r.ph.rel + 1, r.ph.circ + 1, compared, out, r.dt_noloc, r.dt_flat, near);
}

INSTANTIATE_TEST_SUITE_P(RealFlights, FlatIgc,
                         ::testing::Values(
                             // The Netherlands, a real outlanding: pressure altitude, calm, the start-up settings.
                             FlightCase{"outlanding_race_task.igc", false, 32, 'N', 20, 30, 300, 150, 500, 0, 0, false},
                             // The same flight on GNSS altitude, with energy altitude, a 30 km/h wind from 250 degrees
                             // and other margins and check interval.
                             FlightCase{"outlanding_race_task.igc", true, 32, 'N', 10, 35, 250, 120, 150, 250, 30,
                                        true},
                             // Canada, 5 s fixes: a 30 s interval, equal margins, a glide ratio of 12.
                             FlightCase{"27GLQKF3.igc", false, 17, 'N', 30, 12, 200, 200, 800, 0, 0, false},
                             // Australia (southern hemisphere), GNSS altitude, wind 20 km/h from the east.
                             FlightCase{"0asljd01.igc", true, 55, 'S', 20, 40, 300, 150, 400, 90, 20, false}),
                         [](const ::testing::TestParamInfo<FlightCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });

}  // namespace
