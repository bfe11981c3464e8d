#include "check/start_end.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "check/trace.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/units_records.hpp"
#include "terrain/topogr.hpp"

using rg_check::trace;

namespace {

constexpr float kOutside = -999999.0f;

struct Fixes {
    const FArray<float, 2>& p;
    float t(int n) const { return p(0, n); }
    float x(int n) const { return p(1, n); }
    float y(int n) const { return p(2, n); }
    float z(int n) const { return p(3, n); }
};

// Speeds of the interval from fix a to fix a + 1; ok false (and every speed 0) when the two fixes
// carry the same time or time runs backwards.
struct Interval {
    float vx = 0.0f, vy = 0.0f, vz = 0.0f, v = 0.0f;
    bool ok = false;
};
Interval interval(const Fixes& f, int a) {
    Interval r;
    const float dt = f.t(a + 1) - f.t(a);
    if (!(dt > 0.0f)) return r;
    r.vx = (f.x(a + 1) - f.x(a)) / dt;
    r.vy = (f.y(a + 1) - f.y(a)) / dt;
    r.vz = (f.z(a + 1) - f.z(a)) / dt;
    r.v = std::sqrt(r.vx * r.vx + r.vy * r.vy);
    r.ok = true;
    return r;
}

float dist(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

std::string hms(float t) {
    std::string s;
    to_hms(t, s, 12);
    return s;
}

// The last landing zone, in table order, within 2000 m and 75 m of altitude of fix n (0 when none).
int32_t field_near(const Fixes& f, int n, float& d_found) {
    int32_t na = 0;
    for (int32_t i = 1; i <= lz0000.nb_lnd; ++i) {
        const airport& a = lz0000.apt(i);
        const float d = dist(f.x(n), f.y(n), a.x, a.y);
        if (d <= 2000.0f && std::fabs(f.z(n) - a.z) <= 75.0f) {
            na = i;
            d_found = d;
        }
    }
    return na;
}

// A stretch of fixes first..last: extremes, mean altitude and terrain under the centre.
struct Stretch {
    float xmin, xmax, ymin, ymax, zmin, zmax, zave, xc, yc, zterr;
};
Stretch stretch(const Fixes& f, const FArray<float, 2>& zp, int first, int last) {
    Stretch s{f.x(first), f.x(first), f.y(first), f.y(first), f.z(first), f.z(first), 0, 0, 0, 0};
    float sum = 0.0f;
    for (int n = first; n <= last; ++n) {
        s.xmin = std::min(s.xmin, f.x(n));
        s.xmax = std::max(s.xmax, f.x(n));
        s.ymin = std::min(s.ymin, f.y(n));
        s.ymax = std::max(s.ymax, f.y(n));
        s.zmin = std::min(s.zmin, f.z(n));
        s.zmax = std::max(s.zmax, f.z(n));
        sum += f.z(n);
    }
    s.zave = sum * 0.05f;
    s.xc = 0.5f * (s.xmin + s.xmax);
    s.yc = 0.5f * (s.ymin + s.ymax);
    s.zterr = z_ground_p(s.xc, s.yc, zp);
    return s;
}
void trace_stretch(const char* label, const Stretch& s) {
    trace(label, s.xc, s.yc, 0.5f * (s.zmin + s.zmax), s.zave, s.zterr);
    trace(label, s.xmax - s.xmin, s.ymax - s.ymin, s.zmax - s.zmin, s.zave - s.zterr);
}

// Offset of a stationary stretch (spread of altitude below 30 m) against the field na, or the
// terrain under the centre when there is no field. False when the stretch moved, or when it would
// have to be measured against terrain outside the window.
bool stationary_offset(const Stretch& s, int32_t na, float& z_recal) {
    if (!(s.zmax - s.zmin < 30.0f)) return false;
    if (na >= 1) {
        z_recal = s.zave - lz0000.apt(na).z;
        return true;
    }
    if (s.zterr == kOutside) return false;
    z_recal = s.zave - s.zterr;
    return true;
}

std::string one_decimal(float v) { return left_adjust(fmt_f(v, 16, 1)); }

}  // namespace

void start_end(FArray<float, 2>& ppsec, const FArray<float, 2>& zp, int32_t& n_rel, int32_t& n_circ,
               int32_t& n_fin) {
    const Fixes f{ppsec};
    const int32_t ntot = loca02.ntot;
    const bool qbatch = rguard02.qbatch;
    const bool dbg0 = verdbg00.qdbg_l_0, dbg1 = verdbg00.qdbg_l_1;
    const bool plain_igc = rguard00.qigc && !rguard00.qigc_condor;
    const float vmin = gggpol.vmin;

    n_rel = 1;
    n_circ = ntot;
    n_fin = 0;
    if (ntot < 1) return;

    // 1. Which altitude the logger's file gave.
    if (plain_igc && ntot > 20) {
        std::string txt = rdigc001.qgps_alt ? "altitude=GPS" : "altitude=baro";
        if (!qbatch) {
            std::string msg = txt;
            error_message_rgd(0, msg);
        }
        trace("", qbatch, rdigc001.qgps_alt, qbatch ? std::string() : txt);
    }

    // 2. Start values.
    bool qbase_st = false, qbase_fi = false;
    float z_recal = 0.0f;
    const float dt_ave = ntot > 1 ? (f.t(ntot) - f.t(1)) / float(ntot - 1) : 0.0f;
    const float urf = 1.0f - std::exp(-dt_ave / 20.0f);
    trace("URF", dt_ave, urf, 1.0f - std::exp(-dt_ave / 2.5f));
    int32_t n_to = 1;
    const float z_start = f.z(1);
    const float zg1 = z_ground_p(f.x(1), f.y(1), zp);
    const float dh_0 = z_start - zg1;
    trace("", z_start, zg1, dh_0);
    int32_t na_sta = 0, na_lnd = 0;

    if (dh_0 > 150.0f) {
        // 3. The recording starts in the air.
        trace("AIRBORNE ", hms(f.t(1)), 1, z_start, zg1, dh_0);
    } else {
        // 4. Take-off.
        float vz_seed = 0.0f;
        for (int32_t n = 1; n <= ntot - 1; ++n) {
            const Interval iv = interval(f, n);
            vz_seed = iv.vz;
            if (dbg1) trace("TO ", hms(f.t(n)), iv.v, f.z(n));
            if (iv.ok && iv.v > vmin && iv.vz > 2.0f) {
                n_to = n;
                break;
            }
        }
        // 5. Take-off field.
        float d_sta = 0.0f;
        na_sta = field_near(f, 1, d_sta);
        if (na_sta >= 1)
            trace("START at ", trimmed(lz0000.apt(na_sta).nam), ntot, d_sta, f.z(1), lz0000.apt(na_sta).z);
        // 6. Standing still at the start.
        if (plain_igc && ntot > 20) {
            const Stretch s = stretch(f, zp, 1, 20);
            trace_stretch("START BASELINE : ", s);
            qbase_st = stationary_offset(s, na_sta, z_recal);
        }
        // 7. Release.
        trace("TAKE  OFF  ", hms(f.t(n_to)), n_to, z_start);
        float vz_m = vz_seed;
        n_rel = n_to;
        for (int32_t n = n_to + 1; n <= ntot - 1; ++n) {
            // An interval without time counts as standing still here too: no speed, no climb.
            const Interval iv = interval(f, n);
            vz_m = urf * iv.vz + (1.0f - urf) * vz_m;
            const float dtn = f.t(n) - f.t(n_to);
            if (!(dtn > 0.0f)) continue;
            const float vz_max = (f.z(n) - f.z(n_to)) / dtn;
            if (dbg1) trace("REL ", hms(f.t(n)), iv.v, f.z(n), vz_m, vz_max);
            if (iv.v > vmin && vz_m < 0.25f * vz_max && f.z(n) > z_start + 300.0f) {
                n_rel = n;
                break;
            }
        }
        trace("RELEASE  ", hms(f.t(n_rel)), n_rel, f.z(n_rel));
    }

    // 8. End of the final glide at the last task point.
    trace("qdir_fin", rguard00.qdir_fin, rd_ftr_2.nwp);
    if (rguard00.qdir_fin && rd_ftr_2.nwp > 0) {
        const int32_t k = std::min(rd_ftr_2.nwp - 1, maxtp);
        const float px = rd_fpl_1.tpx(k), py = rd_fpl_1.tpy(k);
        const float d_last = dist(f.x(ntot), f.y(ntot), px, py);
        trace("", f.x(ntot) - px, f.y(ntot) - py, d_last);
        const float zg_last = z_ground_p(f.x(ntot), f.y(ntot), zp);
        if (d_last <= 2000.0f && f.z(ntot) - zg_last <= 75.0f) {
            n_fin = ntot;
            float best = d_last;
            trace("ARRIVEE  ", hms(f.t(ntot)), ntot, ntot, d_last, f.z(ntot), zg_last);
            for (int32_t n = ntot; n >= 1; --n) {
                const float d = dist(f.x(n), f.y(n), px, py);
                if (d < best) {
                    best = d;
                    n_fin = n;
                } else if (d > 2000.0f) {
                    break;
                }
            }
            trace("ARRIVEE  ", hms(f.t(n_fin)), ntot, n_fin, best, f.z(n_fin),
                  z_ground_p(f.x(n_fin), f.y(n_fin), zp));
        }
    }

    // 9. Landing field.
    float d_lnd = 0.0f;
    na_lnd = field_near(f, ntot, d_lnd);
    if (na_lnd >= 1)
        trace("LANDED at ", trimmed(lz0000.apt(na_lnd).nam), ntot, d_lnd, f.z(ntot), lz0000.apt(na_lnd).z);
    const int32_t nm1 = std::max(ntot - 1, 1);
    const Interval last = ntot >= 2 ? interval(f, ntot - 1) : Interval{};
    trace("", ntot - 1, f.x(nm1), f.y(nm1), f.z(nm1), f.t(nm1));
    trace("", ntot, f.x(ntot), f.y(ntot), f.z(ntot), f.t(ntot));
    trace("", last.vx, last.vy, last.vz);
    trace("", ntot, last.v);

    // 10. Stop of the landing roll. An interval without a speed counts as standing still.
    int32_t n_stop_roll = ntot;
    float z_lnd = 0.0f;
    if (ntot >= 2 && last.v < 3.0f) {
        float sum = 0.0f;
        int32_t cnt = 0;
        n_stop_roll = 1;  // the glider never moved at 3 m/s or more
        for (int32_t n = ntot; n >= 2; --n) {
            const Interval iv = interval(f, n - 1);
            if (dbg1) trace("ROLL ", hms(f.t(n)), iv.v, f.z(n));
            if (iv.v >= 3.0f) {
                n_stop_roll = n;
                break;
            }
            sum += f.z(n);
            ++cnt;
        }
        z_lnd = sum / float(std::max(cnt, 1));
        trace("STOP  ROLL ", hms(f.t(n_stop_roll)), n_stop_roll, z_lnd);
    }

    // 11. Touch-down.
    int32_t n_touch = ntot;
    if (n_stop_roll < ntot) {
        for (int32_t n = n_stop_roll; n >= 2; --n) {
            const Interval iv = interval(f, n - 1);
            if (dbg1) trace("TOUCH ", hms(f.t(n)), iv.v, f.z(n));
            if (iv.ok && iv.v > vmin && f.z(n) - z_lnd > 1.0f) {
                n_touch = n + 1;
                break;
            }
        }
        trace("TOUCH DOWN ", hms(f.t(n_touch)), n_touch, z_lnd);
    }

    // 12. Entry into the landing circuit: the zone around the touch-down fix.
    if (n_touch < ntot) {
        const int32_t T = n_touch;
        float d = 0.0f, h = 0.0f;
        for (int32_t n = T - 1; n >= 2; --n) {
            d = dist(f.x(n), f.y(n), f.x(T), f.y(T));
            h = f.z(n) - f.z(T);
            const bool in_zone =
                d <= 2000.0f || (d <= 3000.0f && h >= 150.0f + (d - 2000.0f) * 150.0f / 1000.0f);
            if (dbg0) {
                const Interval iv = interval(f, n - 1);
                trace("CIRC ", hms(f.t(n)), iv.v, f.z(n), f.z(T), d, h > 0.0f ? d / h : 0.0f);
            }
            if (dbg1) trace("CIRC ", hms(f.t(n)), d, h, in_zone);
            if (!in_zone) {
                n_circ = n + 1;
                break;
            }
        }
        trace("ENTER LNDG CIRCUIT", hms(f.t(n_circ)), n_circ, f.z(n_circ), d, h > 0.0f ? d / h : 0.0f, h);
    }

    // 13. Standing still at the end.
    if (plain_igc && !qbase_st && ntot > 20) {
        qbase_fi = false;
        const int32_t first = n_stop_roll < ntot - 19 ? n_stop_roll + 1 : ntot - 19;
        const Stretch s = stretch(f, zp, first, first + 19);
        trace_stretch("FINISH BASELINE : ", s);
        qbase_fi = stationary_offset(s, na_lnd, z_recal);
    }

    // 14. Whether to correct the altitudes.
    trace("RECALAGE : ", qbase_st, qbase_fi, z_recal);
    bool correct = false;
    if (!rguard00.qrecal_done) {
        if (qbatch) {
            correct = rguard00.qrecal && std::fabs(z_recal) > 1.0f;
        } else if (std::fabs(z_recal) > 1.0f) {
            if (rguard00.qrecal) {
                correct = true;
            } else {
                const bool fr = cmndta001.qfr;
                const std::string value = one_decimal(z_recal * units.fcvalt);
                const std::string unit = trimmed(unitc.cunitalt);
                std::string msg;
                if (qbase_st)
                    msg = (fr ? "D\xE9" "calage d'altitude au d\xE9" "part : " : "Altitude offset at start : ");
                else
                    msg = (fr ? "D\xE9" "calage d'altitude \xE0 l'atterissage : " : "Altitude offset on landing : ");
                msg += value + " " + unit + (fr ? "/Recaler ?" : "/Recalibrate ?");
                int32_t status = 3;
                error_message_tit(status, loca_c.msg_tit, msg, false);
                correct = status == 1;
            }
        }
    }

    // 15. Correction.
    if (correct) {
        trace("RECALAGE : ", z_recal);
        for (int32_t n = 1; n <= ntot; ++n) ppsec(3, n) = ppsec(3, n) - z_recal;
        rguard00.qrecal_done = true;
        if (!qbatch) {
            std::string msg = (cmndta001.qfr ? "Altitudes recal\xE9" "es de " : "Altitudes offset by: ") +
                              one_decimal(-z_recal * units.fcvalt) + trimmed(unitc.cunitalt);
            error_message_rgd(0, msg);
        }
    }

    // 16. No finish is judged in this program.
    lin000.q_fini = false;
    lin000.t_fini = 0.0f;
    lin000.z_fini = 0.0f;
    lin000.v_fini = 0.0f;
    lin000.n_fini = 0;
    trace("RETURN START_END");
}

void baselines(const FArray<float, 2>& ppsec, const FArray<float, 2>& zp) {
    const Fixes f{ppsec};
    const int32_t ntot = loca02.ntot;
    trace("baselines ", ntot, rdigc001.qgps_alt);
    if (ntot > 20) {
        trace_stretch("START BASELINE : ", stretch(f, zp, 1, 20));
        trace_stretch("END BASELINE : ", stretch(f, zp, ntot - 19, ntot));
    }
}
