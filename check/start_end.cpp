#include "check/start_end.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "check/trace.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/settings_records.hpp"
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

// The last landing zone of `fields`, in table order, within 2000 m and 75 m of altitude of fix n (0
// when none).
int32_t field_near(const Fields& fields, const Fixes& f, int n, float& d_found) {
    int32_t na = 0;
    for (int32_t i = 1; i <= fields.nb_lnd(); ++i) {
        const airport& a = fields.apt(i);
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
Stretch stretch(const Fixes& f, const TerrainGrid& zp, int first, int last) {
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

// Offset of a stationary stretch (spread of altitude below 30 m) against the field na of `fields`, or
// the terrain under the centre when there is no field. False when the stretch moved, or when it would
// have to be measured against terrain outside the window.
bool stationary_offset(const Fields& fields, const Stretch& s, int32_t na, float& z_recal) {
    if (!(s.zmax - s.zmin < 30.0f)) return false;
    if (na >= 1) {
        z_recal = s.zave - fields.apt(na).z;
        return true;
    }
    if (s.zterr == kOutside) return false;
    z_recal = s.zave - s.zterr;
    return true;
}

std::string one_decimal(float v) { return left_adjust(fmt_f(v, 16, 1)); }

// The phases of one flight, found in the order the flight gives them: the start (take-off, its field,
// a stationary stretch at the start, the release, or a recording that starts in the air), the end of
// the final glide at the last task point, the end (landing field, stop of the landing roll,
// touch-down, entry into the landing circuit, a stationary stretch at the end), then the altitude
// correction that a stationary stretch may call for.
class FlightPhases {
public:
    // whole: the file's flight (its altitudes may be corrected, the pilot asked); else one flight of
    // several in a file, whose phases only are found.
    FlightPhases(LoadedFlight& flight, const TerrainGrid& zp, const Fields& fields, const CheckSettings& set,
                 bool whole = true)
        : ppsec_(flight.ppsec), recal_done_(flight.recal_done), f_{flight.ppsec}, zp_(zp), fields_(fields), set_(set),
          task_(flight.task), ntot_(flight.ntot), gps_alt_(flight.found.qgps_alt), whole_(whole),
          vmin_(flight.glider.vmin),
          plain_igc_(flight.kind == FlightKind::igc && !flight.condor_landscape) {}

    void run(int32_t& n_rel, int32_t& n_circ, int32_t& n_fin) {
        n_rel = 1;
        n_circ = ntot_;
        n_fin = 0;
        if (ntot_ < 1) return;
        if (whole_) announce_altitude_source();
        set_start_values();
        if (dh_0_ > 150.0f) trace("AIRBORNE ", hms_text(f_.t(1), 12), 1, z_start_, zg1_, dh_0_);
        else n_rel = find_take_off_and_release();
        n_fin = final_glide_end();
        find_landing_field();
        find_stop_of_roll();
        find_touch_down();
        n_circ = circuit_entry(n_circ);
        if (!whole_) return;
        find_stationary_end();
        if (altitudes_to_correct()) correct_altitudes();
        trace("RETURN START_END");
    }

private:
    // Which altitude the logger's file gave.
    void announce_altitude_source() {
        if (!(plain_igc_ && ntot_ > 20)) return;
        std::string txt = gps_alt_ ? "altitude=GPS" : "altitude=baro";
        if (!qbatch_) {
            std::string msg = txt;
            error_message_rgd(0, msg);
        }
        trace("", qbatch_, gps_alt_, qbatch_ ? std::string() : txt);
    }

    // The climb filter's factor from the mean fix interval (gaps in the recording left aside), and the
    // first fix's height above ground.
    void set_start_values() {
        const float limit = fix_gap_limit(set_.dt_chk);
        float gaps = 0.0f;
        int32_t ngaps = 0;
        for (int32_t n = 1; n < ntot_; ++n)
            if (f_.t(n + 1) - f_.t(n) > limit) gaps += f_.t(n + 1) - f_.t(n), ++ngaps;
        const float dt_ave = ntot_ - 1 > ngaps ? (f_.t(ntot_) - f_.t(1) - gaps) / float(ntot_ - 1 - ngaps) : 0.0f;
        urf_ = 1.0f - std::exp(-dt_ave / 20.0f);
        trace("URF", dt_ave, urf_, 1.0f - std::exp(-dt_ave / 2.5f));
        z_start_ = f_.z(1);
        zg1_ = z_ground_p(f_.x(1), f_.y(1), zp_);
        dh_0_ = z_start_ - zg1_;
        trace("", z_start_, zg1_, dh_0_);
    }

    // The take-off (the first interval moving faster than vmin and climbing above 2 m/s), its field,
    // a stationary stretch before it, and the release: the first fix, 300 m above the start, where
    // the filtered climb falls below a quarter of the mean climb since the take-off. Returns the
    // release fix (the take-off fix when no release is found).
    int32_t find_take_off_and_release() {
        float vz_seed = 0.0f;
        for (int32_t n = 1; n <= ntot_ - 1; ++n) {
            const Interval iv = interval(f_, n);
            vz_seed = iv.vz;
            if (dbg1_) trace("TO ", hms_text(f_.t(n), 12), iv.v, f_.z(n));
            if (iv.ok && iv.v > vmin_ && iv.vz > 2.0f) {
                n_to_ = n;
                break;
            }
        }
        float d_sta = 0.0f;
        na_sta_ = field_near(fields_, f_, 1, d_sta);
        if (na_sta_ >= 1)
            trace("START at ", trimmed(fields_.apt(na_sta_).nam), ntot_, d_sta, f_.z(1), fields_.apt(na_sta_).z);
        if (plain_igc_ && ntot_ > 20) {
            const Stretch st = stretch(f_, zp_, 1, 20);
            trace_stretch("START BASELINE : ", st);
            qbase_st_ = stationary_offset(fields_, st, na_sta_, z_recal_);
        }
        trace("TAKE  OFF  ", hms_text(f_.t(n_to_), 12), n_to_, z_start_);
        float vz_m = vz_seed;
        int32_t n_rel = n_to_;
        for (int32_t n = n_to_ + 1; n <= ntot_ - 1; ++n) {
            // An interval without time counts as standing still here too: no speed, no climb.
            const Interval iv = interval(f_, n);
            vz_m = urf_ * iv.vz + (1.0f - urf_) * vz_m;
            const float dtn = f_.t(n) - f_.t(n_to_);
            if (!(dtn > 0.0f)) continue;
            const float vz_max = (f_.z(n) - f_.z(n_to_)) / dtn;
            if (dbg1_) trace("REL ", hms_text(f_.t(n), 12), iv.v, f_.z(n), vz_m, vz_max);
            if (iv.v > vmin_ && vz_m < 0.25f * vz_max && f_.z(n) > z_start_ + 300.0f) {
                n_rel = n;
                break;
            }
        }
        trace("RELEASE  ", hms_text(f_.t(n_rel), 12), n_rel, f_.z(n_rel));
        return n_rel;
    }

    // With the final glide exempt: when the flight ends within 2000 m of the last task point of its
    // plan and at most 75 m above its ground, the fix nearest that point on the way in (0 otherwise).
    int32_t final_glide_end() {
        trace("qdir_fin", set_.dir_fin, int32_t(task_.size()));
        if (!(set_.dir_fin && !task_.empty())) return 0;
        const float px = task_.back().x, py = task_.back().y;
        const float d_last = dist(f_.x(ntot_), f_.y(ntot_), px, py);
        trace("", f_.x(ntot_) - px, f_.y(ntot_) - py, d_last);
        const float zg_last = z_ground_p(f_.x(ntot_), f_.y(ntot_), zp_);
        if (!(d_last <= 2000.0f && f_.z(ntot_) - zg_last <= 75.0f)) return 0;
        int32_t n_fin = ntot_;
        float best = d_last;
        trace("ARRIVEE  ", hms_text(f_.t(ntot_), 12), ntot_, ntot_, d_last, f_.z(ntot_), zg_last);
        for (int32_t n = ntot_; n >= 1; --n) {
            const float d = dist(f_.x(n), f_.y(n), px, py);
            if (d < best) {
                best = d;
                n_fin = n;
            } else if (d > 2000.0f) {
                break;
            }
        }
        trace("ARRIVEE  ", hms_text(f_.t(n_fin), 12), ntot_, n_fin, best, f_.z(n_fin),
              z_ground_p(f_.x(n_fin), f_.y(n_fin), zp_));
        return n_fin;
    }

    // The field at the last fix, and the last interval's speeds.
    void find_landing_field() {
        float d_lnd = 0.0f;
        na_lnd_ = field_near(fields_, f_, ntot_, d_lnd);
        if (na_lnd_ >= 1)
            trace("LANDED at ", trimmed(fields_.apt(na_lnd_).nam), ntot_, d_lnd, f_.z(ntot_), fields_.apt(na_lnd_).z);
        const int32_t nm1 = std::max(ntot_ - 1, 1);
        last_ = ntot_ >= 2 ? interval(f_, ntot_ - 1) : Interval{};
        trace("", ntot_ - 1, f_.x(nm1), f_.y(nm1), f_.z(nm1), f_.t(nm1));
        trace("", ntot_, f_.x(ntot_), f_.y(ntot_), f_.z(ntot_), f_.t(ntot_));
        trace("", last_.vx, last_.vy, last_.vz);
        trace("", ntot_, last_.v);
    }

    // A flight that ends below 3 m/s: back from the end to the last interval at 3 m/s or more, with
    // the mean altitude of the fixes after it. An interval without a speed counts as standing still.
    void find_stop_of_roll() {
        n_stop_roll_ = ntot_;
        if (!(ntot_ >= 2 && last_.v < 3.0f)) return;
        float sum = 0.0f;
        int32_t cnt = 0;
        n_stop_roll_ = 1;  // the glider never moved at 3 m/s or more
        for (int32_t n = ntot_; n >= 2; --n) {
            const Interval iv = interval(f_, n - 1);
            if (dbg1_) trace("ROLL ", hms_text(f_.t(n), 12), iv.v, f_.z(n));
            if (iv.v >= 3.0f) {
                n_stop_roll_ = n;
                break;
            }
            sum += f_.z(n);
            ++cnt;
        }
        z_lnd_ = sum / float(std::max(cnt, 1));
        trace("STOP  ROLL ", hms_text(f_.t(n_stop_roll_), 12), n_stop_roll_, z_lnd_);
    }

    // Back from the stop of the roll to the last fix flown faster than vmin more than 1 m above the
    // landing altitude: the touch-down is the fix after it.
    void find_touch_down() {
        n_touch_ = ntot_;
        if (!(n_stop_roll_ < ntot_)) return;
        for (int32_t n = n_stop_roll_; n >= 2; --n) {
            const Interval iv = interval(f_, n - 1);
            if (dbg1_) trace("TOUCH ", hms_text(f_.t(n), 12), iv.v, f_.z(n));
            if (iv.ok && iv.v > vmin_ && f_.z(n) - z_lnd_ > 1.0f) {
                n_touch_ = n + 1;
                break;
            }
        }
        trace("TOUCH DOWN ", hms_text(f_.t(n_touch_), 12), n_touch_, z_lnd_);
    }

    // The entry into the landing circuit: back from the touch-down, the fix after the last one outside
    // the zone around it (within 2000 m, or within 3000 m and high enough for the distance); the stop
    // of the roll when the flight never left the zone (a winch circuit, a hill soared over the
    // field): the time on the ground after it is no flight.
    int32_t circuit_entry(int32_t n_circ) {
        if (!(n_touch_ < ntot_)) return n_circ;
        const int32_t T = n_touch_;
        n_circ = n_stop_roll_;
        float d = 0.0f, h = 0.0f;
        for (int32_t n = T - 1; n >= 2; --n) {
            d = dist(f_.x(n), f_.y(n), f_.x(T), f_.y(T));
            h = f_.z(n) - f_.z(T);
            const bool in_zone = d <= 2000.0f || (d <= 3000.0f && h >= 150.0f + (d - 2000.0f) * 150.0f / 1000.0f);
            if (dbg0_) {
                const Interval iv = interval(f_, n - 1);
                trace("CIRC ", hms_text(f_.t(n), 12), iv.v, f_.z(n), f_.z(T), d, h > 0.0f ? d / h : 0.0f);
            }
            if (dbg1_) trace("CIRC ", hms_text(f_.t(n), 12), d, h, in_zone);
            if (!in_zone) {
                n_circ = n + 1;
                break;
            }
        }
        trace("ENTER LNDG CIRCUIT", hms_text(f_.t(n_circ), 12), n_circ, f_.z(n_circ), d, h > 0.0f ? d / h : 0.0f, h);
        return n_circ;
    }

    // A stationary stretch at the end, when none was found at the start.
    void find_stationary_end() {
        if (!(plain_igc_ && !qbase_st_ && ntot_ > 20)) return;
        qbase_fi_ = false;
        const int32_t first = n_stop_roll_ < ntot_ - 19 ? n_stop_roll_ + 1 : ntot_ - 19;
        const Stretch st = stretch(f_, zp_, first, first + 19);
        trace_stretch("FINISH BASELINE : ", st);
        qbase_fi_ = stationary_offset(fields_, st, na_lnd_, z_recal_);
    }

    // Whether to correct the altitudes by the stationary offset: once per flight; by the setting in a
    // batch run, else by the setting or the pilot's answer.
    bool altitudes_to_correct() {
        trace("RECALAGE : ", qbase_st_, qbase_fi_, z_recal_);
        if (recal_done_) return false;
        if (qbatch_) return set_.recal && std::fabs(z_recal_) > 1.0f;
        if (!(std::fabs(z_recal_) > 1.0f)) return false;
        if (set_.recal) return true;
        const bool fr = set_.french;
        const std::string value = one_decimal(z_recal_ * set_.alt_factor);
        const std::string& unit = set_.alt_unit;
        std::string msg;
        if (qbase_st_)
            msg = (fr ? "Décalage d'altitude au départ : " : "Altitude offset at start : ");
        else
            msg = (fr ? "Décalage d'altitude à l'atterissage : " : "Altitude offset on landing : ");
        msg += value + " " + unit + (fr ? "/Recaler ?" : "/Recalibrate ?");
        int32_t status = 3;
        error_message_tit(status, set_.msg_title, msg, false);
        return status == 1;
    }

    void correct_altitudes() {
        trace("RECALAGE : ", z_recal_);
        for (int32_t n = 1; n <= ntot_; ++n) ppsec_(3, n) = ppsec_(3, n) - z_recal_;
        recal_done_ = true;
        if (!qbatch_) {
            std::string msg = (set_.french ? "Altitudes recalées de " : "Altitudes offset by: ") +
                              one_decimal(-z_recal_ * set_.alt_factor) + set_.alt_unit;
            error_message_rgd(0, msg);
        }
    }

    FArray<float, 2>& ppsec_;
    bool& recal_done_;  // the flight's
    const Fixes f_;
    const TerrainGrid& zp_;
    const Fields& fields_;
    const CheckSettings& set_;
    const std::vector<TaskPoint>& task_;  // the flight's plan
    const int32_t ntot_;
    const bool gps_alt_;  // the altitudes are GNSS altitudes
    const bool whole_;
    const float vmin_;  // the glider's speed above which it flies
    const bool plain_igc_;  // an IGC file not checked over the simulator's landscape
    const bool qbatch_ = set_.batch;
    const bool dbg0_ = set_.debug, dbg1_ = set_.debug_file;

    float urf_ = 0.0f, z_start_ = 0.0f, zg1_ = 0.0f, dh_0_ = 0.0f;
    int32_t n_to_ = 1, na_sta_ = 0, na_lnd_ = 0;
    Interval last_;
    int32_t n_stop_roll_ = 0, n_touch_ = 0;
    float z_lnd_ = 0.0f;
    bool qbase_st_ = false, qbase_fi_ = false;
    float z_recal_ = 0.0f;
};

// The fixes first..last of the flight as a flight of their own (fixes 1..last - first + 1); the fixes
// of each stretch in `still` (fixes of the file) put at the place of its fix `at`, as a glider standing
// still there.
struct Still {
    int32_t first, last, at;
};
LoadedFlight part_of(const LoadedFlight& flight, int32_t first, int32_t last, const std::vector<Still>& still = {}) {
    LoadedFlight part;
    part.kind = flight.kind;
    part.condor_landscape = flight.condor_landscape;
    part.found = flight.found;
    part.task = flight.task;
    part.glider = flight.glider;
    part.ntot = last - first + 1;
    if (!part.ppsec.allocate({flight.ppsec.lbound(1), flight.ppsec.ubound(1)}, {1, part.ntot})) throw std::bad_alloc();
    for (int32_t n = first; n <= last; ++n)
        for (int32_t r = flight.ppsec.lbound(1); r <= flight.ppsec.ubound(1); ++r)
            part.ppsec(r, n - first + 1) = flight.ppsec(r, n);
    for (const Still& s : still)
        for (int32_t n = std::max(s.first, first); n <= std::min(s.last, last); ++n)
            for (int32_t r = 1; r <= 3; ++r) part.ppsec(r, n - first + 1) = flight.ppsec(r, s.at);
    return part;
}

// Fixes gathered into a square and an altitude band: where a glider at rest stays.
class RestBox {
public:
    RestBox(const Fixes& f, int32_t n) : x0_(f.x(n)), x1_(x0_), y0_(f.y(n)), y1_(y0_), z0_(f.z(n)), z1_(z0_), zsum_(z0_) {}
    // Takes fix n in when the box stays within kStandSpread m and kStandClimb m with it.
    bool take(const Fixes& f, int32_t n) {
        const float nx0 = std::min(x0_, f.x(n)), nx1 = std::max(x1_, f.x(n));
        const float ny0 = std::min(y0_, f.y(n)), ny1 = std::max(y1_, f.y(n));
        const float nz0 = std::min(z0_, f.z(n)), nz1 = std::max(z1_, f.z(n));
        if (nx1 - nx0 > kStandSpread || ny1 - ny0 > kStandSpread || nz1 - nz0 > kStandClimb) return false;
        x0_ = nx0, x1_ = nx1, y0_ = ny0, y1_ = ny1, z0_ = nz0, z1_ = nz1;
        zsum_ += f.z(n);
        ++count_;
        return true;
    }
    float xc() const { return 0.5f * (x0_ + x1_); }
    float yc() const { return 0.5f * (y0_ + y1_); }
    float zave() const { return float(zsum_ / double(count_)); }

private:
    float x0_, x1_, y0_, y1_, z0_, z1_;
    double zsum_;
    int32_t count_ = 1;
};

// The ground level a flight's fixes are measured against: the terrain under them plus the logger's
// offset, and near where the glider stood before its first release, the altitude it stood at.
class GroundLevel {
public:
    GroundLevel(const Fixes& f, const TerrainGrid& zp, int32_t ntot, int32_t n_rel) : f_(f), zp_(zp) {
        // Where the glider stood before its first release: the fixes at rest from the first on.
        if (n_rel <= 1 || ntot < 2) return;
        RestBox box(f, 1);
        int32_t k = 1;
        while (k + 1 < n_rel && k + 1 <= ntot && box.take(f, k + 1)) ++k;
        if (k < 2) return;
        stood_ = true;
        x_stood_ = box.xc();
        y_stood_ = box.yc();
        z_stood_ = box.zave();
        const float zg = z_ground_p(x_stood_, y_stood_, zp);
        if (zg != kOutside) offset_ = z_stood_ - zg;
    }
    // Whether altitude z at (x, y) is on the ground.
    bool on_ground(float x, float y, float z) const {
        if (stood_ && dist(x, y, x_stood_, y_stood_) <= kLaunchRadius && in_band(z - z_stood_)) return true;
        const float zg = z_ground_p(x, y, zp_);
        return zg != kOutside && in_band(z - zg - offset_);
    }
    // Whether fix n is higher than kFlownHeight above the ground level.
    bool flying(int32_t n) const {
        const float zg = z_ground_p(f_.x(n), f_.y(n), zp_);
        return zg != kOutside && f_.z(n) - zg - offset_ > kFlownHeight;
    }

private:
    static bool in_band(float dz) { return dz <= kGroundAbove && dz >= -kGroundBelow; }
    const Fixes& f_;
    const TerrainGrid& zp_;
    bool stood_ = false;
    float x_stood_ = 0.0f, y_stood_ = 0.0f, z_stood_ = 0.0f, offset_ = 0.0f;
};

// A stop on the ground: a touchdown (the fixes first..last at rest) or a stretch without fixes from
// fix first to fix last = first + 1. The flight before it ends at fix end: the touchdown's first
// kStandTime s (the fix before the stretch); the flight after it begins at fix begin: the touchdown's
// first fix (the fix after the stretch).
struct Stop {
    int32_t first, last, end, begin;
    int32_t landed;  // the touchdown's last fix (the fix before the stretch)
};

// The stops of the file after fix from: touchdowns of kStandTime s or more, and stretches without
// fixes longer than gap_limit with the glider at rest on the ground at both ends.
std::vector<Stop> find_stops(const Fixes& f, int32_t ntot, int32_t from, const GroundLevel& ground, float gap_limit) {
    std::vector<Stop> stops;
    // Whether the glider is at rest on the ground at fix n, the end of a stretch without fixes on the
    // side of dir (-1 before it, +1 after it): the fixes within kGapRestSpan s of it on that side, at
    // least one, in the rest square.
    const auto at_rest_on_ground_end = [&](int32_t n, int32_t dir) {
        const int32_t nb = n + dir;
        if (nb < 1 || nb > ntot) return false;
        RestBox box(f, n);
        for (int32_t k = nb; k >= 1 && k <= ntot && (k == nb || std::fabs(f.t(k) - f.t(n)) <= kGapRestSpan); k += dir)
            if (!box.take(f, k)) return false;
        return ground.on_ground(box.xc(), box.yc(), box.zave());
    };
    for (int32_t a = from; a < ntot; ++a) {
        RestBox box(f, a);
        int32_t b = a;
        while (b < ntot && box.take(f, b + 1)) ++b;
        if (f.t(b) - f.t(a) >= kStandTime && ground.on_ground(box.xc(), box.yc(), box.zave())) {
            int32_t end = a;
            while (end < b && f.t(end + 1) - f.t(a) <= kStandTime) ++end;
            stops.push_back({a, b, end, a, b});
            a = b;
            continue;
        }
        if (f.t(a + 1) - f.t(a) > gap_limit && at_rest_on_ground_end(a, -1) && at_rest_on_ground_end(a + 1, +1))
            stops.push_back({a, a + 1, a, a + 1, a});
    }
    return stops;
}

}  // namespace

void start_end(LoadedFlight& flight, const TerrainGrid& zp, const Fields& fields, const CheckSettings& set,
               int32_t& n_rel, int32_t& n_circ, int32_t& n_fin) {
    FlightPhases(flight, zp, fields, set).run(n_rel, n_circ, n_fin);
}

FileFlights ground_stops(const LoadedFlight& flight, const TerrainGrid& zp, const Fields& fields,
                         const CheckSettings& set, int32_t n_rel, int32_t n_circ, float gap_limit) {
    FileFlights out;
    out.n_rel = n_rel;
    out.n_circ = n_circ;
    const Fixes f{flight.ppsec};
    const int32_t ntot = flight.ntot;
    if (ntot < 3 || n_rel >= ntot) return out;
    const GroundLevel ground(f, zp, ntot, n_rel);
    const std::vector<Stop> stops = find_stops(f, ntot, n_rel + 1, ground, gap_limit);
    if (stops.empty()) return out;
    // The fixes flown: how many up to each fix.
    std::vector<int32_t> flown(std::size_t(ntot) + 1, 0);
    for (int32_t n = 1; n <= ntot; ++n) flown[std::size_t(n)] = flown[std::size_t(n - 1)] + (ground.flying(n) ? 1 : 0);
    const auto flew = [&](int32_t a, int32_t b) { return b >= a && flown[std::size_t(b)] > flown[std::size_t(a - 1)]; };
    // The flights: from the start (or where the last stop before it begins) to its touchdown at the
    // first stop after it (or the end), each one's phases found over its own fixes. A stop before the
    // release of the flight it would end ends none.
    struct Flight {
        int32_t rel, circ, landed;
    };
    std::vector<Flight> flights;
    int32_t from = 1, rel_min = 1;
    // A flight's phases over the fixes a..b, its touchdown (the stop's fixes from `landing` to b) and
    // the stop it starts from (`launch`, when a flight lies before it) seen as the glider standing
    // still: at the touchdown's first fix, and up to the launch stop's last fix (which may begin the
    // roll) at that fix.
    const auto phases = [&](int32_t a, int32_t b, int32_t landing, const Stop* launch) {
        int32_t r = 1, c = 0, fin = 0;
        std::vector<Still> still;
        if (launch && launch->landed > launch->first) still.push_back({launch->first, launch->last - 1, launch->last});
        if (landing <= b) still.push_back({landing, b, landing});
        LoadedFlight part = part_of(flight, a, b, still);
        FlightPhases(part, zp, fields, set, false).run(r, c, fin);
        return std::pair<int32_t, int32_t>(a + r - 1, a + c - 1);
    };
    const Stop* launch = nullptr;  // the stop the next flight starts from
    bool ended = false;  // the last flight ends at a stop
    Flight last_flight{};
    int32_t ended_at = ntot;  // that stop's first fix
    for (std::size_t i = 0; i < stops.size();) {
        // The stops with no flight between them: one stop, from stops[i] to stops[j].
        std::size_t j = i;
        while (j + 1 < stops.size() && !flew(stops[j].last, stops[j + 1].first)) ++j;
        const Stop first = stops[i], last = stops[j];
        i = j + 1;
        if (!flew(from, first.first)) continue;
        const auto [r, c] = phases(from, first.end, first.landed > first.first ? first.first : ntot + 1, launch);
        const int32_t rel = std::clamp(r, rel_min, ntot - 1);
        if (rel >= first.first) continue;
        const Flight fl{rel, std::clamp(c, rel + 1, first.first), first.landed};
        if (!flew(last.last, ntot)) {
            // No flight after it: the last flight ends here, whatever follows.
            ended = true;
            last_flight = fl;
            ended_at = first.first;
            break;
        }
        flights.push_back(fl);
        from = last.begin;
        rel_min = last.last;
        launch = &stops[j];
    }
    if (flights.empty()) {
        // One flight: its release as found over the whole file; it ends at its touchdown when a stop
        // follows it (its circuit entry found over the whole file kept when it lies before the stop).
        if (ended && out.n_circ > ended_at) out.n_circ = last_flight.circ;
        return out;
    }
    int32_t last_rel = 0, last_circ = 0;
    if (ended) {
        last_rel = last_flight.rel;
        last_circ = last_flight.circ;
    } else {
        const auto [r, c] = phases(from, ntot, ntot + 1, launch);
        last_rel = std::clamp(r, rel_min, ntot - 1);
        last_circ = std::max(c, last_rel + 1);
    }
    for (std::size_t k = 0; k < flights.size(); ++k)
        out.stops.push_back({flights[k].circ, flights[k].landed, k + 1 < flights.size() ? flights[k + 1].rel : last_rel});
    out.n_rel = flights.front().rel;
    out.n_circ = last_circ;
    return out;
}

void baselines(const LoadedFlight& flight, const TerrainGrid& zp) {
    const Fixes f{flight.ppsec};
    const int32_t ntot = flight.ntot;
    trace("baselines ", ntot, flight.found.qgps_alt);
    if (ntot > 20) {
        trace_stretch("START BASELINE : ", stretch(f, zp, 1, 20));
        trace_stretch("END BASELINE : ", stretch(f, zp, ntot - 19, ntot));
    }
}
