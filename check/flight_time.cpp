/*
 * Works out how much of a recording counts as flight time and words what could not be checked. The
 * constructor marks the fixes on the ground between flights. lay_counted_time must run before
 * own_time, which reads the recording starts, gap limit and usual step it stores. own_time caps
 * the time of one fix, and gap_after gives what a step has beyond the time its fix stands for.
 * time_not_checked turns those gaps, the off-line runs and the ground stops into statements, while
 * fixes_after_steps_back works from the raw fix times and the check steps alone.
 */
#include "check/flight_time.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"

// Only the address of ppsec is kept, so the array must outlive this object.
FlightTime::FlightTime(const FArray<float, 2>& ppsec, int32_t ntot, int32_t n_circ, std::vector<GroundStop> stops)
    : ppsec_(&ppsec), ntot_(ntot), n_circ_(n_circ), stops_(std::move(stops)) {
    // Entry 0 stays unused so that fix numbers index directly. A stop with circ 100 and rel 150
    // marks fixes 100 to 149; the release fix already belongs to the next flight.
    off_flight_.assign(std::size_t(ntot_) + 1, 0);
    for (const GroundStop& g : stops_)
        for (int32_t n = g.circ; n < g.rel; ++n) off_flight_[std::size_t(n)] = 1;
}

void FlightTime::lay_counted_time(const std::vector<int32_t>& recording_starts, float dt_chk) {
    const FArray<float, 2>& p = *ppsec_;
    // Kept as a pointer too, so the list must outlive its use here. It must be in ascending order,
    // because own_time searches it by bisection.
    recording_starts_ = &recording_starts;
    gap_limit_ = fix_gap_limit(dt_chk);
    std::vector<float> steps;
    for (int32_t n = 1; n < ntot_; ++n) {
        const float dt = p(0, n + 1) - p(0, n);
        // Steps back, repeated times and gaps over the limit are left out, so they cannot shift
        // the usual step.
        if (dt > 0.0f && dt <= gap_limit_) steps.push_back(dt);
    }
    usual_ = 0.0f;
    if (!steps.empty()) {
        // Takes the median without a full sort; with an even count it is the upper of the two
        // middle steps, so 1, 1, 4, 4 gives 4. Without a usable step, usual_ stays 0.
        std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
        usual_ = steps[steps.size() / 2];
    }
    // A running sum: entry n - 1 holds the gaps after fixes 1 to n - 1, so the gaps between two
    // fixes are the difference of their entries.
    gaps_before_.assign(std::size_t(ntot_), 0.0f);
    for (int32_t n = 2; n <= ntot_; ++n)
        gaps_before_[std::size_t(n - 1)] = gaps_before_[std::size_t(n - 2)] + gap_after(n - 1);
}

float FlightTime::own_time(int32_t n) const {
    if (n >= ntot_) return 0.0f;
    const FArray<float, 2>& p = *ppsec_;
    const std::vector<int32_t>& joins = *recording_starts_;
    // A step that leads into a new recording counts for no more than the usual step, any other for
    // up to the gap limit. With a usual step of 4 s and a limit of 60 s, a 300 s step counts 4 s
    // at a join and 60 s elsewhere. A step back counts 0.
    const bool joined = std::binary_search(joins.begin(), joins.end(), n + 1);
    return std::min(std::max(0.0f, p(0, n + 1) - p(0, n)), joined ? usual_ : gap_limit_);
}

float FlightTime::gap_after(int32_t n) const {
    const FArray<float, 2>& p = *ppsec_;
    return n < ntot_ ? std::max(0.0f, p(0, n + 1) - p(0, n) - stands_for(n)) : 0.0f;
}

// Both ends are excluded, unlike in off_flight_, which also marks the circuit fix because the step
// after it is ground time.
bool FlightTime::between_flights(int32_t n) const {
    for (const GroundStop& g : stops_)
        if (n > g.circ && n < g.rel) return true;
    return false;
}

bool FlightTime::at_release(int32_t n) const {
    for (const GroundStop& g : stops_)
        if (n == g.rel) return true;
    return false;
}

// Returns the circuit of the first stop whose release comes after n, so the stops must be in
// flight order. A fix on the ground gets the circuit of the flight before it: with circ 100 and
// rel 150, fix 120 gives 100, while fix 150 moves on to the next circuit.
int32_t FlightTime::circuit_of(int32_t n) const {
    for (const GroundStop& g : stops_)
        if (n < g.rel) return g.circ;
    return n_circ_;
}

namespace {

// Several flights in the file: said once, with the time between them that is not counted (answer
// whole); "" for one flight.
std::string flights_in_file_text(const FArray<float, 2>& ppsec, const std::vector<GroundStop>& stops, bool fr) {
    if (stops.empty()) return {};
    float between = 0.0f;
    for (const GroundStop& g : stops) between += ppsec(0, g.rel) - ppsec(0, g.circ);
    const std::string n = std::to_string(stops.size() + 1), d = left_adjust(whole_hms(std::max(between, 0.0f)));
    return fr ? n + " vols dans le fichier (le planeur posé entre eux) : chacun contrôlé de son largage à son "
                    "circuit d'atterrissage, les " + d + " entre eux non comptés"
              : n + " flights in the file (the glider on the ground between them): each checked from its release "
                    "to its landing circuit, the " + d + " between them not counted";
}

}  // namespace

std::string off_line_text(const OffLineRun& r, bool fr) {
    const std::string when = clock_text(r.written);
    const std::string line = std::to_string(r.line), n = std::to_string(r.fixes);
    const std::string span = left_adjust(whole_hms(r.span)), by = std::to_string(nint(std::fabs(r.jump))) + " s";
    std::string what;
    // A restart is told as such whatever the sign of its jump; otherwise the sign picks the
    // wording and the amount is given without it.
    if (r.restart)
        what = fr ? "L'horloge repart de " + when + " (ligne " + line + ")"
                  : "The clock restarts at " + when + " (line " + line + ")";
    else if (r.jump < 0.0f)
        what = fr ? "L'heure recule de " + by + " à " + when + " (ligne " + line + ")"
                  : "The time runs back " + by + " at " + when + " (line " + line + ")";
    else
        what = fr ? "L'heure avance de " + by + " à " + when + " (ligne " + line + ")"
                  : "The time jumps " + by + " ahead at " + when + " (line " + line + ")";
    return fr ? what + " : " + n + " point(s) hors de la ligne de temps du vol (" + span +
                    " de vol) n'ont pas pu être contrôlés"
              : what + ": " + n + " fix(es) off the flight's time line (" + span + " of flight) could not be checked";
}

std::vector<UncheckedStatement> time_not_checked(const FlightTimeLine& tl, const FlightTime& f, int32_t n_rel,
                                                 int32_t n_circ, bool fr) {
    std::vector<UncheckedStatement> out;
    const int32_t ntot = f.ntot();
    // A run counts as inside when it follows a fix from the release up to, but not including, the
    // circuit entry. A run after the file's last fix also counts when that fix is the circuit
    // entry.
    const auto inside = [&](int32_t after_fix) {
        return (after_fix >= n_rel && after_fix < n_circ) || (after_fix == ntot && n_circ == ntot);
    };
    // Marks the steps already told through an off-line run, so that the sum below does not report
    // their time twice.
    std::vector<char> told_gap(std::size_t(ntot) + 1, 0);
    for (const OffLineRun& r : tl.off_line) {
        if (r.after_fix >= 1 && r.after_fix <= ntot) told_gap[std::size_t(r.after_fix)] = 1;
        out.push_back({off_line_text(r, fr), inside(r.after_fix)});
    }
    float without = 0.0f;
    for (int32_t n = n_rel; n < n_circ; ++n)
        if (!told_gap[std::size_t(n)] && !f.off_flight(n)) without += f.gap_after(n);
    if (std::string flights = flights_in_file_text(f.ppsec(), f.stops(), fr); !flights.empty())
        out.push_back({std::move(flights), false});
    // A total that rounds to 0 s gets no statement.
    if (nint(without) < 1) return out;
    const std::string d = left_adjust(whole_hms(without));
    out.push_back({fr ? d + " sans point, non contrôlé" : d + " without fixes, not checked", true});
    return out;
}

// What the steps back leave untested: the fixes farther than one check interval of flight time from
// every step, and that flight time. Flight time runs on with the clock and stands still across a step
// back; a stretch between two steps (or after the last one) without a step back in it leaves nothing
// untested.
std::string fixes_after_steps_back(const FArray<float, 2>& ppsec, int32_t n_rel, int32_t n_circ,
                                   const std::vector<int32_t>& step_fixes, float dt, bool fr) {
    if (n_circ <= n_rel || step_fixes.empty()) return {};
    // The steps' stretches run from the first step to the circuit entry: without a step back there,
    // nothing is left untested (and no flight time is counted).
    bool any_back = false;
    for (int32_t n = step_fixes.front() + 1; n <= n_circ && !any_back; ++n) any_back = ppsec(0, n) < ppsec(0, n - 1);
    if (!any_back) return {};
    // Flight time since n_rel for each fix, where a step back adds nothing: times 100, 110, 50, 60
    // give 0, 10, 10, 20. The step fixes must lie between n_rel and n_circ, or the index leaves
    // the array.
    std::vector<float> flown(std::size_t(n_circ - n_rel) + 1);
    const auto at = [&](int32_t n) -> float& { return flown[std::size_t(n - n_rel)]; };
    at(n_rel) = 0.0f;
    for (int32_t n = n_rel + 1; n <= n_circ; ++n) at(n) = at(n - 1) + std::max(0.0f, ppsec(0, n) - ppsec(0, n - 1));
    int32_t fixes = 0, backs = 0, first_back = 0;
    float time = 0.0f;
    for (std::size_t k = 0; k < step_fixes.size(); ++k) {
        const int32_t a = step_fixes[k];
        const bool last = k + 1 == step_fixes.size();
        const int32_t b = last ? n_circ : step_fixes[k + 1];
        int32_t back = 0;
        for (int32_t n = a + 1; n <= b && back == 0; ++n)
            if (ppsec(0, n) < ppsec(0, n - 1)) back = n;
        if (back == 0) continue;
        int32_t here = 0;
        // A fix is untested when it lies more than dt from the steps on both sides; after the last
        // step there is only the one before, so the circuit entry itself is included.
        for (int32_t n = a + 1; n <= (last ? b : b - 1); ++n)
            if (at(n) - at(a) > dt && (last || at(b) - at(n) > dt)) ++here;
        if (here == 0) continue;
        fixes += here;
        // Takes off the dt covered at each step: with dt 10 and steps 50 s of flight time apart,
        // 30 s are untested, or 40 s when the stretch is the last.
        time += std::max(0.0f, at(b) - at(a) - (last ? dt : 2.0f * dt));
        // Only the first step back that leaves fixes untested is kept, for the amount and clock
        // time in the text.
        if (backs++ == 0) first_back = back;
    }
    if (fixes == 0) return {};
    const float by = ppsec(0, first_back - 1) - ppsec(0, first_back);
    // The time of the day as the logger wrote it.
    const std::string when = clock_text(std::fmod(ppsec(0, first_back), 86400.0f));
    const std::string flight = left_adjust(whole_hms(time));
    const std::string s = std::to_string(nint(by)) + " s", n = std::to_string(fixes);
    if (backs == 1)
        return fr ? "L'heure recule de " + s + " à " + when + " : " + n + " point(s) après ce recul (" + flight +
                        " de vol) n'ont pas pu être contrôlés"
                  : "The time runs back " + s + " at " + when + ": " + n + " fix(es) after it (" + flight +
                        " of flight) could not be checked";
    return fr ? "L'heure recule " + std::to_string(backs) + " fois, la première de " + s + " à " + when + " : " + n +
                    " point(s) après ces reculs (" + flight + " de vol) n'ont pas pu être contrôlés"
              : "The time runs back " + std::to_string(backs) + " times, the first by " + s + " at " + when + ": " +
                    n + " fix(es) after these steps back (" + flight + " of flight) could not be checked";
}
