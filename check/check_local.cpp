#include "check/check_local.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <mutex>

#include "foundation/map_hooks.hpp"
#include "check/apt.hpp"
#include "check/markers.hpp"
#include "check/start_end.hpp"
#include "check/store_ppp.hpp"
#include "check/fix_energy.hpp"
#include "check/flight_time.hpp"
#include "check/trace.hpp"
#include "foundation/atomic_write.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "airspace/topogr_as.hpp"
#include "airspace/airspace.hpp"
#include "reach/get_lz.hpp"
#include "reach/topogr.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

using rg_check::trace;

namespace {

// Whether a file starts as the debug listing writes one: an empty line, then a fix's time of the day
// ("\n10:00:00 ...").
bool debug_listing_is_own(std::string_view head) {
    if (head.size() < 10 || head[0] != '\n' || head[3] != ':' || head[6] != ':' || head[9] != ' ') return false;
    for (const std::size_t k : {1, 2, 4, 5, 7, 8})
        if (head[k] < '0' || head[k] > '9') return false;
    return true;
}

// A failure met inside the check: the message to show; the check ends with result 0.
struct CheckFault : std::exception {
    std::string what_;
    explicit CheckFault(std::string w) : what_(std::move(w)) {}
    const char* what() const noexcept override { return what_.c_str(); }
};

// One check step as the walk along the fixes prepares it.
struct Step {
    int32_t n = 0;          // checked fix
    // The step is a span of flight time: from its own fix to the next step of its flight, or to its
    // flight's circuit entry for the last one (lay_step_spans). Its result goes to the fixes of that
    // span, n .. n_last (the fix before the next step, or before the circuit entry), whose times it
    // holds whole (the steps fall on fixes); the time out of range and the time in airspace add its
    // length, span. The spans of a flight's steps add up to its flight time, whatever the gaps.
    int32_t n_last = 0;
    float span = 0.0f;
    int32_t table = 0;      // landing-zone table order in force (index into the snapshots)
    bool record = false;    // the escape-record time condition is met
    AptInput in;
    AptResult res;
};

// The check's own arrays, freed when the check ends whatever the way.
struct Work {
    FArray<float, 2> trk_pos;
    FArray<int32_t, 1> trk_col;
    FArray<int32_t, 1> assec;
    std::vector<std::unique_ptr<AptWork>> workers;
    std::vector<std::vector<airport>> tables;
    SummaryFile summary;  // with the summary setting
};

void fill_trk_pos(Work& w, const Projection& proj, const FArray<float, 2>& p, int32_t n) {
    float lat = 0.0f, lon = 0.0f;
    xytolatlon(proj, p(1, n), p(2, n), lat, lon);
    w.trk_pos(1, n) = lat;
    w.trk_pos(2, n) = lon;
    w.trk_pos(3, n) = p(3, n);
}

// A name taken into a file name: no folder separator can take the file out of its folder.
std::string file_part(std::string s) {
    for (char& c : s)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return s;
}

int32_t thread_count(const CheckSettings& set) {
    if (set.debug || set.debug_file) return 1;  // debug lines keep their order
    return ::thread_count(set.num_threads);
}

// One run of the check on its own copy of the flight, phase by phase: the checks on what it is given,
// the names and sizes, the arrays, the flight's phases, the walk along the fixes that prepares the
// check steps, the steps' field evaluations (in parallel, a block at a time) and their results applied
// in step order, the fixes after the last step, and the totals and reports.
class CheckRun {
public:
    // The flight and the field table are the run's own (copies, or taken by the caller).
    CheckRun(LoadedFlight flight, Fields fields, const Landscape& land, const Airspace& airspace,
             const GlideParams& glide, const CheckSettings& set, Work& w)
        : glide_(glide),
          set_(set),
          flight_(std::move(flight)),
          ppsec_(flight_.ppsec),
          land_(&land),
          zp_(land.grid()),
          fields_(std::move(fields)),
          airspace_(airspace),
          w_(w) {}

    int32_t run() {
        elapsed_time();
        t_start_ = elapsed_time();
        trace("ENTER check_local : qcalcdeg", set_.calc_escapes);
        if (!inputs_usable()) return 0;
        if (set_.summary)
            w_.summary.open(flight_.names.summary, flight_.file, glide_,
                            flight_.kind == FlightKind::igc ? flight_.time_word : std::string(), set_.french);
        ntot_ = flight_.ntot;
        nb_lnd_ = fields_.nb_lnd();
        name_flight();
        open_debug_file();
        size_escape_records();
        allocate_arrays();
        clear_check_values();
        find_phases();
        mark_before_release();
        lay_counted_time();
        if (too_short()) return 0;
        set_up_final_glide();
        set_up_progress();
        prepare_steps();
        run_steps();
        mark_between_flights();
        close_track();
        const float as_dt_tot = airspace_total();
        if (set_.geojson) add_landing_areas();
        fill_totals(as_dt_tot);
        tell_unchecked();
        tell_time_not_checked();
        write_outputs();
        trace("CHECK_LOCAL ", elapsed_time() - t_start_);
        return 1;
    }

    // The flight to check, taken once the run is made (making it can fail; taking it cannot).
    void hold(LoadedFlight&& flight) noexcept { flight_ = std::move(flight); }
    CheckOutcome outcome() && { return std::move(o_); }
    EscapeTrack take_escapes() { return std::move(esc_); }
    Fields take_fields() { return std::move(fields_); }
    LoadedFlight take_flight() { return std::move(flight_); }
    FArray<int32_t, 1> take_assec() { return std::move(w_.assec); }
    std::vector<EscapeRoute> take_routes() { return std::move(routes_); }
    const std::string& message() const { return message_; }
    const std::vector<std::string>& lacking() const { return lacking_; }
    const std::vector<std::string>& told() const { return told_; }
    const PassThreads& pass_threads() const { return pass_threads_; }

private:
    // What is given: a loaded flight and a check interval above 0 (check_can_start).
    bool inputs_usable() {
        if (check_can_start(flight_, set_)) return true;
        if (flight_.ntot <= 0 || !ppsec_.allocated())
            error_message_rgd(2, fr_ ? "Pas de fichier ouvert" : "No file open");
        else
            error_message_rgd(
                1, fr_ ? "Intervalle de contrôle nul ou négatif" : "The check interval must be above 0 s");
        return false;
    }

    void name_flight() {
        extract_name(flight_.file, o_.flight);
        o_.flight_base = flight_.names.profile_stem;
        trace("SUMMARY FILE", set_.summary ? "on" : "off", o_.flight, set_.ngra, set_.dt_chk);
    }

    void open_debug_file() {
        const std::string name = trimmed(flight_.names.debug_listing);
        if (dbg0_ && !name.empty() &&
            dbgf_.open(name, StreamStart::fresh, WriteAs{FileUse::debug_listing, {}, debug_listing_is_own}) != 0)
            trace(name + " not written: " + dbgf_.why());
        tell_output_kept(dbgf_.kept_text());
    }

    // How many escape records the flight can make, whether the running check re-sorts the fields and
    // how far it moves between sorts; the airspace when it is checked.
    void size_escape_records() {
        dt_wri_ = float(std::max(set_.ngra, 1)) * set_.dt_chk;
        const float span = ppsec_(0, ntot_) - ppsec_(0, 1);
        ndegmax_ = nb_lnd_ + std::max(0, trunc_int(1.2f * span / dt_wri_));
        const FlightBox& box = land_->box;
        const float fsort = float(ndegmax_) * float(nb_lnd_) * (box.zmax + box.zmoy);
        qsort_ = set_.sort_fields && fsort >= 1e9f;
        d_srt_ = std::max(box.xmax - box.xmin, box.ymax - box.ymin) / 6.0f;
        // A file that could not be read leaves airspace unchecked for this flight, and the reports
        // say so; the pilot's own choice stays as set.
        if (airspace_unchecked(airspace_.read, set_.check_airspace, set_.airspace_file))
            o_.airspace_unread = airspace_.read;
        qcheckas_ = set_.check_airspace && !o_.airspace_unread.failed;
    }

    // The field-evaluation arrays of worker k, made when it has none; on failure the name of the array
    // that could not be had (AptWork::allocate), else nullptr.
    const char* worker_arrays(int32_t k) {
        std::unique_ptr<AptWork>& wk = w_.workers[std::size_t(k)];
        if (wk) return nullptr;
        auto made = std::make_unique<AptWork>();
        if (const char* bad = made->allocate(nb_lnd_, store_cap_)) return bad;
        wk = std::move(made);
        return nullptr;
    }

    [[noreturn]] static void fail_alloc(const char* name) {
        log_message_f(std::string("Allocate ") + name + " failed");
        throw std::bad_alloc();
    }

    // One set of field-evaluation arrays per thread, the track's display arrays (the escape records'
    // once the steps are evaluated: make_escape_room).
    void allocate_arrays() {
        nthreads_ = thread_count(set_);
        store_cap_ = int32_t(std::min<int64_t>(int64_t(ndegmax_) * nb_lnd_ / 4, int64_t(nb_lnd_) * ldegmax));
        // The caller's arrays now; another thread's when it first takes a step (a check beside others,
        // as in a batch, often runs its steps on its caller alone).
        w_.workers.resize(std::size_t(nthreads_));
        if (const char* bad = worker_arrays(0)) fail_alloc(bad);
        if (set_.geojson && !w_.trk_pos.allocate({1, 3}, {1, ntot_})) fail_alloc("trk_pos");  // its one reader
        if (set_.geojson) {  // its one reader
            if (!w_.trk_col.allocate({1, ntot_})) fail_alloc("trk_col");
            w_.trk_col.fill(1);
        }
        if (!qbatch_) {  // the map window's: a batch shows nothing
            if (!w_.assec.allocate({1, std::max(ppsec_.ubound(2), ntot_)})) fail_alloc("assec");
            w_.assec.fill(kAsNoZone);
        }
    }

    // Every check value back to 0 (engine running stays), the zone times (one per zone of the airspace
    // store).
    void clear_check_values() {
        for (int32_t n = 1; n <= ntot_; ++n)
            if (ppsec_(4, n) != 999.0f) ppsec_(4, n) = 0.0f;
        if (qcheckas_) as_dt_.assign(std::size_t(std::max(airspace_.nb_zon, 0)), 0.0f);
    }

    // Release, landing-circuit entry and end of the final glide.
    void find_phases() {
        n_rel_ = 1;
        n_circ_ = ntot_;
        n_fin_ = 0;
        start_end(flight_, zp_, fields_, set_, n_rel_, n_circ_, n_fin_);
        n_rel_ = std::clamp(n_rel_, 1, ntot_);
        n_circ_ = std::clamp(n_circ_, 1, ntot_);
        if (dbg0_) trace("N_REL, N_CIRC", n_rel_, n_circ_);
        // Several flights in the file: from each landing circuit to the next release is no flight.
        const FileFlights flights = ground_stops(flight_, zp_, fields_, set_, n_rel_, n_circ_, fix_gap_limit(set_.dt_chk));
        n_rel_ = std::clamp(flights.n_rel, 1, ntot_);
        n_circ_ = std::clamp(flights.n_circ, 1, ntot_);
        if (dbg0_)
            for (const GroundStop& g : flights.stops) trace("GROUND STOP: CIRC, REL", g.circ, g.rel);
        time_ = FlightTime(ppsec_, ntot_, n_circ_, flights.stops);
    }
    bool between_flights(int32_t n) const { return time_.between_flights(n); }
    bool at_release(int32_t n) const { return time_.at_release(n); }
    int32_t circuit_of(int32_t n) const { return time_.circuit_of(n); }

    // Fix n's place on the track as the GeoJSON file gives it (latitude, longitude, altitude); no
    // other output reads it.
    void track_position(int32_t n) {
        if (set_.geojson) fill_trk_pos(w_, land_->projection, ppsec_, n);
    }

    // Fix n's colour on the track as the GeoJSON file draws it (1 in range, 2 out of range); no other
    // output reads it.
    void track_colour(int32_t n, int32_t colour) {
        if (w_.trk_col.allocated()) w_.trk_col(n) = colour;
    }

    // The fixes before the release (on the track with escape paths once it has its room:
    // make_escape_room).
    void mark_before_release() {
        for (int32_t n = 1; n <= n_rel_ - 1; ++n) {
            ppsec_(4, n) = 998.0f;
            track_position(n);
            track_colour(n, 1);
        }
    }

    // Release to circuit entry shorter than two escape intervals (a circuit entry before the release
    // counts as too short): the flight is refused.
    bool too_short() {
        const float d_fly = ct(n_circ_) - ct(n_rel_);
        if (!(n_circ_ < n_rel_ || std::fabs(d_fly) < 2.0f * dt_wri_)) return false;
        const std::string d = left_adjust(whole_hms(std::max(d_fly, 0.0f)));
        // The settings that make the interval are named: a large Paths_frequency makes any flight short.
        const std::string twice = left_adjust(whole_hms(2.0f * dt_wri_));
        const std::string made = "Time_step " + trim_decimals(fmt_f(set_.dt_chk, 16, 2)) + " s x Paths_frequency " +
                                 std::to_string(std::max(set_.ngra, 1));
        const std::string msg =
            fr_ ? std::string("Durée de vol (") + d + ") trop courte : moins de deux intervalles de dégagement (" +
                      twice + ", 2 x " + made + ")"
                : "Flight duration (" + d + ") too short: less than two escape intervals (" + twice + ", 2 x " + made + ")";
        error_message_rgd(2, msg);
        log_message_f(msg);
        flight_.ntot = 0;
        return true;
    }

    // The last task point of the flight's plan, and its terrain when the final glide there is exempt.
    void set_up_final_glide() {
        const std::vector<TaskPoint>& task = flight_.task;
        fin_on_ = set_.dir_fin && !task.empty() && n_fin_ >= 1;
        if (!task.empty()) {
            x_fin_ = task.back().x;
            y_fin_ = task.back().y;
            if (set_.dir_fin && task.size() >= 3) z_fin_ = z_ground_p(x_fin_, y_fin_, zp_);
        }
    }

    void set_up_progress() {
        if (!qbatch_) prg_bar(-1);
        xcomp_ = (ppsec_(0, n_circ_) - ppsec_(0, n_rel_)) / set_.dt_chk;
        ncomp_ = std::max(1, nint(0.05f * xcomp_));
    }

    // The time each fix stands for and the flight time the check walks on (FlightTime).
    void lay_counted_time() { time_.lay_counted_time(flight_.time_line.recording_starts, set_.dt_chk); }
    float ct(int32_t n) const { return time_.ct(n); }
    float stands_for(int32_t n) const { return time_.stands_for(n); }

    // The low-height test of fix n: its time below sfty_f counts unless the final glide exempts it.
    void count_low_height(int32_t n) {
        float x = ppsec_(1, n), y = ppsec_(2, n);
        float z = set_.total_energy ? energy_altitude(ppsec_, n, ntot_, flight_.glider.vfmax) : ppsec_(3, n);
        float dhg = 0.0f;
        int32_t nslope = 0;
        slope(glide_, x, y, z, set_.sfty_f, zp_, dhg, nslope);
        // Outside the terrain there is no height above the ground to test.
        if (dhg == z_outside || !(dhg < set_.sfty_f)) return;
        bool exempt = false;
        if (fin_on_) {
            if (n >= n_fin_) {
                exempt = true;
            } else {
                const float dt = ppsec_(0, n_fin_) - ppsec_(0, n);
                const float ddx = ppsec_(1, n) - x_fin_, ddy = ppsec_(2, n) - y_fin_;
                const float dd = std::sqrt(ddx * ddx + ddy * ddy);
                const float dz = ppsec_(3, n) - z_fin_;
                if (dt < 180.0f || dd < 6000.0f) exempt = dz <= 0.0f || dd / dz < glide_.fcalc;
            }
        }
        if (!exempt && n > 1 && n < ntot_) {
            dhg_min_ = std::min(dhg_min_, dhg);
            // Half of the time to each neighbour, a gap counted up to the limit, within the flight: none
            // before a release, none after a circuit entry, so that the time low is never more than the
            // flight time.
            const float before = n == n_rel_ ? 0.0f : stands_for(n - 1);
            const float after = n == n_circ_ ? 0.0f : stands_for(n);
            dt_flat_ += (before + after) / 2.0f;
        }
    }

    // The check step at fix n: the landing-zone order in force, the start point moved off the slope,
    // whether an escape record is due.
    Step make_step(int32_t n) {
        Step s;
        s.n = n;
        const float x = ppsec_(1, n), y = ppsec_(2, n);
        float z = ppsec_(3, n);
        if (set_.total_energy) z = energy_altitude(ppsec_, n, ntot_, flight_.glider.vfmax);
        if (qsort_ && std::max(std::fabs(x - xc00_), std::fabs(y - yc00_)) > d_srt_) {
            xc00_ = x;
            yc00_ = y;
            sort_lz(fields_.apts, xc00_, yc00_);
            ++ns00_;
            trace("SORT ", ns00_);
            w_.tables.push_back(fields_.apts);
        }
        s.table = int32_t(w_.tables.size()) - 1;
        float xx01 = x, yy01 = y, zz01 = z, dhg = 0.0f;
        int32_t nslope = 0;
        slope(glide_, xx01, yy01, zz01, glide_.sfty_g, zp_, dhg, nslope);
        if (dhg <= 0.0f) {
            xx01 = x;
            yy01 = y;
            zz01 = z;
            nslope = 0;
        }
        s.in = AptInput{x, y, z, xx01, yy01, zz01, nslope, nullptr, nb_lnd_, ppsec_(0, n), false};
        s.in.debug = set_.debug;
        s.in.debug_file = set_.debug_file;
        if (ct(n) >= t_wri_ + dt_wri_) {
            t_wri_ = ct(n);
            s.record = true;
            s.in.want_route = true;
        }
        return s;
    }

    // The fixes from the release to the circuit entry, in order: visit(n, between, step) with whether
    // fix n lies between two flights of the file, and whether a check step falls on it: at each
    // flight's release, then at the first fix a check interval of flight time after the step before.
    template <class Visit>
    void walk_fixes(Visit&& visit) const {
        float t_chk = ct(n_rel_) - 0.01f * set_.dt_chk;
        for (int32_t n = n_rel_; n <= n_circ_; ++n) {
            if (between_flights(n)) {
                visit(n, true, false);
                continue;
            }
            // Each flight of the file is checked from its own release.
            if (at_release(n)) t_chk = ct(n) - 0.01f * set_.dt_chk;
            const bool step = ct(n) >= t_chk;
            if (step) t_chk = ct(n) + set_.dt_chk;
            visit(n, false, step);
        }
    }

    // The walk along the fixes from the release to the circuit entry: low-height time, and the check
    // steps with what the field evaluation needs, in room for as many as the walk makes. The
    // landing-zone table is sorted here, in step order, and each order kept.
    void prepare_steps() {
        std::size_t nsteps = 0;
        walk_fixes([&](int32_t, bool, bool step) { nsteps += step ? 1 : 0; });
        steps_.reserve(nsteps);
        t_wri_ = ct(n_rel_);
        w_.tables.push_back(fields_.apts);
        walk_fixes([&](int32_t n, bool between, bool step) {
            track_position(n);
            if (between) return;
            if (set_.sfty_f > 0.0f) count_low_height(n);
            if (step) steps_.push_back(make_step(n));
        });
        for (Step& s : steps_) s.in.table = w_.tables[size_t(s.table)].data();
        lay_step_spans();
        count_airspace_time();
        // One escape route at most for each step that asks for one: room for them all at once. Only the
        // map window draws them: a batch makes none.
        if (!qbatch_)
            routes_.reserve(std::size_t(std::min<std::ptrdiff_t>(
                std::count_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.record; }), ndegmax_)));
    }

    // Each step's span: the flight time from its fix to the next step's, within its own flight (to its
    // flight's circuit entry for its last step), and the fixes of that time. The fix before a gap is
    // its step's, however long the gap: the step after it starts its own span.
    void lay_step_spans() {
        for (std::size_t k = 0; k < steps_.size(); ++k) {
            Step& s = steps_[k];
            const int32_t circ = circuit_of(s.n);
            const bool next_in_flight = k + 1 < steps_.size() && steps_[k + 1].n <= circ;
            const int32_t end = next_in_flight ? steps_[k + 1].n : circ;
            s.span = std::max(0.0f, ct(end) - ct(s.n));
            s.n_last = std::max(s.n, end - 1);
        }
    }

    // The time in airspace, step by step: a step inside one zone or more adds its span, once, and
    // each zone holding its fix the same (the fix's recorded altitude).
    void count_airspace_time() {
        if (!qcheckas_) return;
        for (const Step& s : steps_) {
            const int32_t n = s.n;
            int32_t k_typ = kAsNoZone;
            if (!check_as_wn(airspace_, zp_, ppsec_(1, n), ppsec_(2, n), ppsec_(3, n), false, set_.nav, set_.debug, k_typ,
                             s.span, as_dt_)) {
                as_inside_ += s.span;
                if (w_.assec.allocated()) w_.assec(n) = k_typ;
                trace("AS : ", ppsec_(0, n), n, k_typ);
            }
        }
    }

    // What the flight's time line leaves unchecked (time_not_checked), each statement told as a warning
    // and kept: within the checked part the answer is not whole (lacking); outside it, said all the same.
    void tell_time_not_checked() {
        for (UncheckedStatement& s : time_not_checked(flight_.time_line, time_, n_rel_, n_circ_, fr_)) tell(std::move(s));
    }

    // What a clock stepping back leaves untested (the IGC reader keeps no step back: it leaves out the
    // fixes off the flight's time line, told by tell_time_not_checked).
    void tell_unchecked() {
        std::vector<int32_t> step_fixes;
        step_fixes.reserve(steps_.size());
        for (const Step& s : steps_) step_fixes.push_back(s.n);
        std::string text = fixes_after_steps_back(ppsec_, n_rel_, n_circ_, step_fixes, set_.dt_chk, fr_);
        if (!text.empty()) tell({std::move(text), true});
    }

    void tell(UncheckedStatement s) {
        error_message_rgd(s_warning, slash_safe(o_.flight) + "/" + slash_safe(s.text));
        (s.lacking ? lacking_ : told_).push_back(std::move(s.text));
    }

    // The field evaluations of steps b0 .. b1 - 1, in parallel when threads are allowed: each depends
    // only on its own step.
    void evaluate_steps(int32_t b0, int32_t b1) {
        bool fault = false;
        std::string fault_what;
        const char* not_had = nullptr;  // the arrays a worker could not have
        std::mutex fault_mutex;
        const AfterPass after = size_t(b1) < steps_.size() ? AfterPass::next_pass_soon : AfterPass::sleep;
        const PassRun run = parallel_for(nthreads_, b1 - b0, 4, after, [&](int64_t m, int32_t worker) {
            const int32_t k = b0 + int32_t(m);
            try {
                if (const char* bad = worker_arrays(worker)) {
                    std::lock_guard<std::mutex> lock(fault_mutex);
                    not_had = bad;
                    return;
                }
                apt(glide_, steps_[size_t(k)].in, *w_.workers[size_t(worker)], *land_, steps_[size_t(k)].res);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(fault_mutex);
                fault = true;
                fault_what = e.what();
            }
        });
        pass_threads_.add(PassFamily::check_steps, run);
        if (not_had != nullptr) fail_alloc(not_had);
        if (fault) {
            if (fault_what == std::bad_alloc().what()) throw std::bad_alloc();
            throw CheckFault(fault_what);
        }
    }

    // Whether step s makes an escape record, `made` records being made before it: it asks for one, has
    // a field to go to, and the records have room (ndegmax_, and the `room` they were given).
    bool makes_record(const Step& s, int32_t made, int32_t room) const {
        return s.record && s.res.target >= 1 && made < std::min(ndegmax_, room);
    }
    // The escape records' room as given (make_escape_room).
    int32_t record_room() const { return esc_.deg_len.allocated() ? esc_.deg_len.ubound(1) : 0; }

    // The code of the end marker of an escape path (copy_deg) from what the step reached: a field
    // already reached by an earlier record gets none (-49). `hit` marks the fields reached.
    static int32_t escape_code(const AptResult& r, std::vector<bool>& hit) {
        const int32_t nb_rch = r.nb_ok >= 1 ? r.nb_ok : r.nb_lo >= 1 ? -1 : 0;
        if (nb_rch < 1) return nb_rch;
        const std::size_t k = std::size_t(std::min(r.target, 14999));
        const int32_t code = hit[k] ? -49 : nb_rch;
        hit[k] = true;
        return code;
    }

    // The room of the track with escape paths and of the escape records, the steps up to `evaluated`
    // evaluated, then the fixes before the release laid on the track. When every step is evaluated
    // before the first is applied (a batch), the room is what the flight makes: one column per fix and
    // the columns of each escape path spliced in (deg_columns), one record per escape record and per
    // landing area, each record as many points as the longest one holds (its route and the four points
    // of its end marker: finish_deg); else (the map window's check, a block at a time) 5/2 columns per
    // fix, ndegmax_ records of ldegmax points. The track is never given more than 5/2 columns per fix
    // at first: it grows as it fills beyond. Each record is written whole when it is made (finish_deg),
    // and only records 1..n_deg and columns 1..ntot_dg are read: the room is not cleared.
    void make_escape_room(int32_t evaluated) {
        const int32_t dg_room = std::max(5 * ntot_ / 2, 1);
        int32_t nrec = std::max(ndegmax_, 1), columns = dg_room, points = ldegmax;
        if (evaluated == int32_t(steps_.size())) {
            int64_t need = ntot_;
            int32_t records = 0, longest = 0;
            std::vector<bool> hit = qapt_hit_;
            for (const Step& s : steps_) {
                if (!makes_record(s, records, ndegmax_)) continue;
                ++records;
                need += rg_check::deg_columns(escape_code(s.res, hit), s.res.nndd) - 1;  // in place of its fix
                longest = std::max(longest, s.res.nndd + 4);
            }
            if (set_.geojson && nb_lnd_ > 0) {
                records += nb_lnd_;
                longest = std::max(longest, 1 + 4);  // a landing area: one point and its square
            }
            nrec = std::clamp(records, 1, std::max(ndegmax_, 1));
            columns = int32_t(std::clamp<int64_t>(need, 1, dg_room));
            points = std::clamp(longest, 1, int32_t(ldegmax));
        }
        auto& rm = esc_;
        if (!rm.deg_nam.allocate({1, nrec})) fail_alloc("deg_nam");
        if (!rm.deg_pos.allocate_for_overwrite({1, 3}, {1, points}, {1, nrec})) fail_alloc("deg_pos");
        if (!rm.deg_len.allocate({1, nrec})) fail_alloc("deg_len");
        if (!rm.deg_prm.allocate({1, 3}, {1, nrec})) fail_alloc("deg_prm");
        if (!rm.deg_typ.allocate({1, nrec})) fail_alloc("deg_typ");
        if (!rm.ppsec_dg.allocate_for_overwrite({0, nvar}, {1, columns})) fail_alloc("ppsec_dg");
        for (int32_t n = 1; n <= n_rel_ - 1; ++n) rg_check::append_dg_fix(n_dg_, n, ppsec_, esc_.ppsec_dg);
    }

    // The steps a block at a time: the evaluations, then the results in step order. Interactive runs
    // report progress between blocks; batch runs take the steps in one block.
    void run_steps() {
        n_chk_0_ = n_rel_;
        n_dt_last_ = n_marked_ = n_rel_ - 1;
        const int32_t nsteps = int32_t(steps_.size());
        const int32_t block = qbatch_ ? std::max(nsteps, 1) : std::max(ncomp_, 1);
        // A worker's stores as made (AptWork::allocate), or as they were: every worker's are made alike.
        const int32_t cap_made = 2 * std::max(store_cap_, 1);
        std::vector<int32_t> caps_before;
        for (auto& wk : w_.workers) caps_before.push_back(wk ? wk->pppst_d.ubound(2) + wk->pppst_c.ubound(2) : cap_made);
        for (int32_t b0 = 0; b0 < nsteps; b0 += block) {
            const int32_t b1 = std::min(nsteps, b0 + block);
            evaluate_steps(b0, b1);
            if (b0 == 0) make_escape_room(b1);
            for (int32_t k = b0; k < b1; ++k) apply_step(k);
        }
        if (nsteps == 0) make_escape_room(0);
        trace("end track loop");
        for (size_t k = 0; k < w_.workers.size(); ++k) {
            if (!w_.workers[k]) continue;  // took no step
            const int32_t cap = w_.workers[k]->pppst_d.ubound(2) + w_.workers[k]->pppst_c.ubound(2);
            if (cap != caps_before[k])
                log_message_f("Path stores grown to " + std::to_string(w_.workers[k]->pppst_d.ubound(2)) + " and " +
                              std::to_string(w_.workers[k]->pppst_c.ubound(2)) + " points");
        }
    }

    void report_progress(int32_t n) {
        if (n_tim_ % ncomp_ == 0) {
            const int32_t nprg = trunc_int(100.0 * n_tim_ / std::max(xcomp_, 1e-6f));
            if (dbg0_) trace("", hms_text(ppsec_(0, n), 20), n_tim_, elapsed_time() - t_start_, nprg);
            if (!qbatch_) prg_bar(nprg);
        }
        ++n_tim_;
    }

    // The step's result on the fixes of its span: out of range, the time, the missing height and its
    // largest value; within range, the margin over the chosen field. The time counted is the step's
    // span.
    void mark_step_fixes(const Step& s, bool qloc) {
        const AptResult& r = s.res;
        if (!qloc) {
            dt_noloc_ += s.span;
            dh_integral_ += r.dhmismin * s.span;
            dh_noloc_max_ = std::max(dh_noloc_max_, r.dhmismin);
            for (int32_t j = s.n; j <= s.n_last; ++j) {
                track_colour(j, 2);
                if (ppsec_(4, j) == 0.0f) ppsec_(4, j) = std::min(r.dhmismin, 900.0f);
            }
        } else {
            for (int32_t j = s.n; j <= s.n_last; ++j) {
                track_colour(j, 1);
                if (ppsec_(4, j) == 0.0f) ppsec_(4, j) = -r.dhg_ok;
            }
        }
    }

    // The debug file: the step's fix and its reached fields.
    void write_debug_step(const Step& s) {
        if (!dbgf_.is_open()) return;
        const AptResult& r = s.res;
        float lat = 0.0f, lon = 0.0f;
        xytolatlon(land_->projection, s.in.x, s.in.y, lat, lon);
        std::string clat, clon;
        dms(lat, 1, clat);
        dms(lon, 2, clon);
        // In UTF-8 as every text the program writes (the coordinates' degree sign is a Latin-1 byte).
        dbgf_.write(to_display_utf8("\n" + trimmed(hms_text(ppsec_(0, s.n), 20)) + " " + trimmed(clat) + " " + trimmed(clon) +
                                    " " + fmt_i(nint(ppsec_(3, s.n)), 4) + " " + fmt_i(r.nb_ok, 3) + r.reached +
                                    "\n" + r.field_lines));
    }

    // The escape record of a step that asks for one and has a field to go to: its route, the splice
    // into the track with escape paths and the route for the display. false when none was made.
    bool make_escape_record(const Step& s) {
        const AptResult& r = s.res;
        if (!s.record || r.target < 1) return false;
        if (!makes_record(s, n_deg_, record_room())) {
            trace("n_deg maximum reached", ndegmax_);
            return false;
        }
        auto& rm = esc_;
        const int32_t n = s.n;
        ++n_deg_;
        const airport& a = s.in.table[r.target - 1];
        const int32_t nb_rch = r.nb_ok >= 1 ? r.nb_ok : r.nb_lo >= 1 ? -1 : 0;
        const RoutePoints route = route_points(r);
        RoutePoints ppp = route;
        finish_deg(land_->projection, n_deg_, r.nndd, nb_rch, ppp, rm.deg_pos, rm.deg_typ, rm.deg_len);
        rm.deg_nam(n_deg_) = a.nam;
        rm.deg_prm(1, n_deg_) = r.target;
        rm.deg_prm(2, n_deg_) = r.target_crb ? 1 : 0;
        rm.deg_prm(3, n_deg_) = nint(100.0f * ppsec_(0, n));
        if (dbg0_) {
            const std::string t = hms_text(ppsec_(0, n), 12);
            write_deg(zp_, rm.deg_len(n_deg_), ppp,
                      "Tracks/" + file_part(o_.flight_base) + "-" + t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2) +
                          "-" + file_part(trimmed(a.nam)) + ".csv");
        }
        const int32_t code = escape_code(r, qapt_hit_);
        copy_deg(n, n_dg_, code, r.nndd, route, ppsec_, rm.ppsec_dg);
        if (!qbatch_) routes_.push_back(EscapeRoute{n, n_deg_, nb_rch, r.nndd, route});
        return true;
    }

    // The results of step k, in step order.
    void apply_step(int32_t k) {
        Step& s = steps_[size_t(k)];
        const int32_t n = s.n;
        report_progress(n);
        const bool qloc = s.res.nb_ok >= 1;
        mark_step_fixes(s, qloc);
        write_debug_step(s);
        if (set_.summary) {
            // Each flight of the file starts its own events at its release.
            const bool first = k == 0 || at_release(n);
            if (qloc && (!qloc_old_ || first)) w_.summary.event(land_->projection, true, ppsec_(0, n), s.in.xx01, s.in.yy01, s.in.zz01);
            else if (!qloc && (qloc_old_ || (first && k > 0)))
                w_.summary.event(land_->projection, false, ppsec_(0, n), s.in.xx01, s.in.yy01, s.in.zz01);
        }
        for (int32_t j = n_chk_0_ + 1; j <= n - 1; ++j)
            rg_check::append_dg_fix(n_dg_, j, ppsec_, esc_.ppsec_dg);
        if (!make_escape_record(s)) rg_check::append_dg_fix(n_dg_, n, ppsec_, esc_.ppsec_dg);
        std::vector<float>().swap(s.res.route);  // taken into its escape record, when one was made
        n_chk_0_ = n;
        n_dt_last_ = n;
        n_marked_ = s.n_last;
        qloc_old_ = qloc;
    }

    // Between two flights of the file: the fixes after the first one's last step's span to the end of
    // its touchdown are its landing circuit and landing, as the end of a flight; those after them to
    // the next release are before that release.
    void mark_between_flights() {
        for (const GroundStop& g : time_.stops()) {
            int32_t marked = g.circ;
            for (const Step& s : steps_)
                if (s.n <= g.circ) marked = s.n_last;
            for (int32_t n = marked + 1; n < g.rel; ++n) {
                ppsec_(4, n) = n <= g.landed ? 995.0f : 998.0f;
                track_colour(n, 1);
            }
        }
    }

    // The fixes after the last step: on the track with escape paths; those after its span (the
    // landing circuit on) marked as such.
    void close_track() {
        for (int32_t n = n_dt_last_ + 1; n <= ntot_; ++n) {
            if (n > n_marked_) {
                ppsec_(4, n) = 995.0f;
                track_colour(n, 1);
            }
            track_position(n);
            rg_check::append_dg_fix(n_dg_, n, ppsec_, esc_.ppsec_dg);
        }
        esc_.ntot_dg = n_dg_;
        trace("", dt_flat_, " en dessous de ", set_.sfty_f, " mini=", dhg_min_);
    }

    // The time inside one airspace zone or more (zones stacked over a fix count once; each zone's own
    // time is in as_dt_), written to the summary file with each zone's time.
    float airspace_total() {
        if (!qcheckas_) return 0.0f;
        if (set_.summary) w_.summary.airspace(airspace_, as_dt_, as_inside_);
        return as_inside_;
    }

    // The landing areas as records of their own, for the GeoJSON file.
    void add_landing_areas() {
        auto& rm = esc_;
        for (int32_t i = 1; i <= nb_lnd_; ++i) {
            if (n_deg_ >= std::min(ndegmax_, record_room())) {
                trace("n_deg maximum reached", ndegmax_);
                continue;
            }
            ++n_deg_;
            RoutePoints ppp{};
            const airport& a = fields_.apt(i);
            ppp(1, 1) = a.x;
            ppp(2, 1) = a.y;
            ppp(3, 1) = a.z;
            finish_deg(land_->projection, n_deg_, 1, -99, ppp, rm.deg_pos, rm.deg_typ, rm.deg_len);
            rm.deg_nam(n_deg_) = a.nam;
        }
    }

    void fill_totals(float as_dt_tot) {
        o_.dt_noloc = dt_noloc_;
        // The flight time the fixes stand for: a gap counts up to the limit.
        o_.dt_fly = ct(n_circ_) - ct(n_rel_);
        o_.dh_mean = dt_noloc_ > 0.0f ? dh_integral_ / dt_noloc_ : 0.0f;
        o_.dh_noloc_max = dh_noloc_max_;
        o_.dt_flat = dt_flat_;
        o_.dhg_min = dhg_min_;
        o_.as_dt_tot = as_dt_tot;
        o_.as_dt = std::move(as_dt_);
        o_.steps = int32_t(steps_.size());
        for (const Step& s : steps_) o_.step_fixes.push_back(s.n);
        o_.n_deg = n_deg_;
        o_.n_rel = n_rel_;
        o_.n_circ = n_circ_;
        o_.n_fin = n_fin_;
        o_.glide = glide_;
    }

    // The GeoJSON file, the debug profile, the end-of-check message and the summary file's end.
    void write_outputs() {
        auto& rm = esc_;
        if (set_.geojson)
            took(write_geojson(flight_.names.geojson, o_.flight, w_.trk_pos, w_.trk_col, n_deg_, rm.deg_len,
                               rm.deg_typ, rm.deg_pos, rm.deg_nam, fr_));
        if (dbg0_) write_track_profile(o_, flight_, zp_, set_);
        trace("LDMAX, LDEGMAX", ldegmax, ldegmax);
        trace("N_DEG, NDEGMAX", n_deg_, ndegmax_);
        // A batch run shows no rows (the map window's are counted where they are made: show_check).
        if (qbatch_) trace("NTRJ_C, NDEG_C", 0, 0);
        message_ = end_of_check_message(o_, set_);
        const std::string& msg = message_;
        console_free(msg);
        const std::size_t sep = msg.find(" : ");
        log_message_f(slash_safe(sep == std::string::npos ? msg : msg.substr(sep + 3)));
        if (set_.summary) {
            // What could not be checked, or was said about the time line, as in a batch's trailer.
            std::vector<std::string> notes = lacking_;
            notes.insert(notes.end(), told_.begin(), told_.end());
            w_.summary.notes(notes);
            took(w_.summary.close(msg));
        }
    }

    // What became of an output of the flight: where it went, or why it was not written.
    void took(const OutputWrite& w) {
        if (!w.written) o_.not_written.push_back(w.failure);
        else if (!w.place.name.empty()) o_.placed.push_back(w.place);
    }

    // Given.
    const GlideParams glide_;
    const CheckSettings& set_;
    // The check's own copy of the flight (rows 1 and 2 of ppsec in the landscape frame), whose fixes
    // it checks, and the terrain grid.
    LoadedFlight flight_;
    FArray<float, 2>& ppsec_;
    const Landscape* land_;
    TerrainGrid zp_;  // its grid
    // The landing-field table the check works on: its own copy of the table given, re-sorted along the
    // flight (qsort_).
    Fields fields_;
    const Airspace& airspace_;  // the zones tested, and the read that gave them
    Work& w_;
    const bool fr_ = set_.french;
    const bool qbatch_ = set_.batch;
    const bool dbg0_ = set_.debug;

    // Sizes.
    float t_start_ = 0.0f;
    int32_t ntot_ = 0, nb_lnd_ = 0, ndegmax_ = 0, nthreads_ = 1;
    int32_t store_cap_ = 0;  // the points of each worker's route stores, as made
    float dt_wri_ = 0.0f, d_srt_ = 0.0f;
    bool qcheckas_ = false;
    bool qsort_ = false;  // the running check re-sorts its copy of the landing fields
    OutputStream dbgf_;  // the debug listing (-d)
    // Phases and the final glide.
    int32_t n_rel_ = 1, n_circ_ = 0, n_fin_ = 0;
    bool fin_on_ = false;
    float x_fin_ = 0.0f, y_fin_ = 0.0f, z_fin_ = 0.0f;
    // Progress.
    float xcomp_ = 0.0f;
    int32_t ncomp_ = 1, n_tim_ = 0;
    // The walk along the fixes.
    float t_wri_ = 0.0f;
    float xc00_ = -1e6f, yc00_ = -1e6f;
    int32_t ns00_ = 0;
    std::vector<Step> steps_;
    // Applying the steps in order.
    int32_t n_dg_ = 0, n_deg_ = 0, n_chk_0_ = 0, n_dt_last_ = 0;
    int32_t n_marked_ = 0;  // the last fix a step's result went to
    bool qloc_old_ = false;
    std::vector<bool> qapt_hit_ = std::vector<bool>(15000, false);
    // Totals.
    float dh_integral_ = 0.0f, dh_noloc_max_ = 0.0f, dt_flat_ = 0.0f, dhg_min_ = 10000.0f;
    float dt_noloc_ = 0.0f;   // time out of gliding range
    float as_inside_ = 0.0f;  // time inside one zone or more
    std::vector<float> as_dt_;  // time inside each zone of the airspace store
    // The flights of the file and the time each fix stands for (find_phases, lay_counted_time).
    FlightTime time_;
    CheckOutcome o_;
    EscapeTrack esc_;  // the track with escape paths and the escape records
    std::vector<EscapeRoute> routes_;  // the escape routes, for the display
    std::string message_;  // the end-of-check message
    std::vector<std::string> lacking_;
    std::vector<std::string> told_;
    PassThreads pass_threads_;
};

}  // namespace

std::string no_landing_field_refusal(const Fields& fields, const std::string& flight_file, bool french) {
    if (fields.nb_lnd() > 0) return {};
    const std::string f = slash_safe(flight_file);
    return error_message_rgd_told(
        s_error, french ? f + "/Aucun terrain d'atterrissage connu pour ce vol : aucun de la scène, aucun des "
                                     "fichiers CUP/Le vol n'est pas contrôlé"
                               : f + "/No landing field known for this flight: none from the landscape, none from the "
                                     "CUP files/The flight is not checked");
}

bool check_can_start(const LoadedFlight& flight, const CheckSettings& set) {
    return flight.ntot > 0 && flight.ppsec.allocated() && set.dt_chk > 0.0f;
}

namespace {

static_assert(std::is_nothrow_move_assignable_v<LoadedFlight>, "a flight taken into the check is never lost");

// The check of `given` (when it is not null, taken into the run, and given back to it when the
// memory runs out) or else of a copy of `flight`.
CheckResult check_own_or_copy(LoadedFlight* given, const LoadedFlight& flight, const Landscape& land,
                              const Fields& fields, const Airspace& airspace, const GlideParams& glide,
                              const CheckSettings& set) {
    const CheckSettings& set_ = set;
    Work w;
    CheckResult r;
    std::optional<CheckRun> run;
    // What the check gives back whatever its end: the fixes as it left them and its field order.
    bool taken = false;
    const auto take_common = [&] {
        if (taken) return;
        taken = true;
        r.pass_threads = run->pass_threads();
        r.fields = run->take_fields();
        r.checked = run->take_flight();
    };
    try {
        Fields own_fields = fields;  // made before the flight is taken
        run.emplace(given != nullptr ? LoadedFlight() : flight, std::move(own_fields), land, airspace, glide, set, w);
        if (given != nullptr) run->hold(std::exchange(*given, LoadedFlight{}));  // the caller's left empty
        r.result = run->run();
        take_common();
        if (r.result == 1) {
            r.lacking = run->lacking();
            r.told = run->told();
            r.escapes = run->take_escapes();
            r.message = run->message();
            r.routes = run->take_routes();
            r.assec = run->take_assec();
            r.outcome = std::move(*run).outcome();
        }
        if (r.result == 0 && set_.summary) w.summary.close(std::string());
        return r;
    } catch (const std::bad_alloc&) {
        // The memory running out is the run's, wherever it runs out: given back, so that a batch names
        // the flights it could not check and every run ends with the memory's status.
        error_message_rgd(1, set_.french ? "Problème d'allocation mémoire" : "Memory allocation problem");
        if (set_.summary) w.summary.close(std::string());
        if (given != nullptr && taken) *given = std::move(r.checked);
        else if (given != nullptr && run) *given = run->take_flight();
        throw;
    } catch (const std::exception& e) {
        error_message_rgd(1, std::string(set_.french ? "Erreur interne du contrôle : " : "Internal fault in the check: ") +
                                 e.what());
    }
    if (run) take_common();
    if (!taken) {
        r.checked = given != nullptr ? std::move(*given) : flight;
        r.fields = fields;
    }
    if (set_.summary) w.summary.close(std::string());
    return r;
}

}  // namespace

CheckResult check_flight(const LoadedFlight& flight, const Landscape& land, const Fields& fields,
                         const Airspace& airspace, const GlideParams& glide, const CheckSettings& set,
                         MessageBuffer& messages) {
    const TellInto into(messages);
    return check_own_or_copy(nullptr, flight, land, fields, airspace, glide, set);
}

CheckResult check_flight(LoadedFlight&& flight, const Landscape& land, const Fields& fields, const Airspace& airspace,
                         const GlideParams& glide, const CheckSettings& set, MessageBuffer& messages) {
    const TellInto into(messages);
    return check_own_or_copy(&flight, flight, land, fields, airspace, glide, set);
}
