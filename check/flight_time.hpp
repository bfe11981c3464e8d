// A flight's time as the check counts it: the flights of its file, the time each fix stands for and
// the flight time it walks on; and what the time line leaves unchecked, as the statements the check
// tells: the fixes the IGC reader left out off the time line, the flights of one file, the time
// without fixes, and the fixes a clock stepping back leaves untested.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/start_end.hpp"
#include "shared/flight_records.hpp"

// One statement on time not checked: `lacking` when it lies within the checked part (the answer is
// then not whole), else only told.
struct UncheckedStatement {
    std::string text;
    bool lacking = false;
};

// The fixes 1..ntot of a flight (times in row 0 of ppsec, which must outlive this) between the
// release and the circuit entry of the file's last flight (n_circ), and the stops between the file's
// flights.
class FlightTime {
public:
    FlightTime() = default;
    FlightTime(const FArray<float, 2>& ppsec, int32_t ntot, int32_t n_circ, std::vector<GroundStop> stops);

    // A fix stands for the time to the next one, up to the gap limit: the larger of a minute and three
    // check intervals (dt_chk). The rest of a longer interval has no fix: it is neither flight time nor
    // time out of range, low or in airspace. The last fix of a recording joined to the next (the fixes
    // that begin one are recording_starts, in order) stands for the flight's usual interval (the median
    // of the others) at most: the time between recordings is not counted. Laid once, before ct.
    void lay_counted_time(const std::vector<int32_t>& recording_starts, float dt_chk);
    // Flight time at fix n: its time less the time without fixes before it, so that the check steps
    // run on across a gap as if the recording had gone on.
    float ct(int32_t n) const { return (*ppsec_)(0, n) - gaps_before_[std::size_t(n - 1)]; }
    // The time fix n stands for (none from a circuit entry to the next flight's release).
    float stands_for(int32_t n) const { return n < ntot_ && off_flight_[std::size_t(n)] ? 0.0f : own_time(n); }
    // The time fix n stands for in its own flight (a flight's circuit entry too).
    float own_time(int32_t n) const;
    // The time without fixes after fix n.
    float gap_after(int32_t n) const;

    const FArray<float, 2>& ppsec() const { return *ppsec_; }
    int32_t ntot() const { return ntot_; }
    const std::vector<GroundStop>& stops() const { return stops_; }
    // Whether fix n lies from a circuit entry to the next flight's release.
    bool off_flight(int32_t n) const { return off_flight_[std::size_t(n)] != 0; }
    // Whether fix n lies between two flights of the file (after a circuit entry, before the next
    // release).
    bool between_flights(int32_t n) const;
    bool at_release(int32_t n) const;
    // The circuit entry of the flight fix n belongs to.
    int32_t circuit_of(int32_t n) const;

private:
    const FArray<float, 2>* ppsec_ = nullptr;
    int32_t ntot_ = 0;
    int32_t n_circ_ = 0;
    std::vector<GroundStop> stops_;
    std::vector<char> off_flight_;
    const std::vector<int32_t>* recording_starts_ = nullptr;
    float gap_limit_ = 60.0f;
    float usual_ = 0.0f;               // the flight's usual interval between fixes
    std::vector<float> gaps_before_;   // the time without fixes before each fix
};

// The statement on fixes left out off the time line.
std::string off_line_text(const OffLineRun& r, bool french);

// What the time line `tl` of the flight timed by `f` leaves unchecked between the release n_rel and the
// circuit entry n_circ, in the order told: each run off the line (lacking when it lies between them),
// the flights of the file (told, the time between them not counted), then the time without fixes
// between them beyond the runs off the line and the stops (lacking, when it is a second or more).
std::vector<UncheckedStatement> time_not_checked(const FlightTimeLine& tl, const FlightTime& f, int32_t n_rel,
                                                 int32_t n_circ, bool french);

// A track whose clock steps back: after a step back the walk tests no fix until the clock passes the
// last step again. The statement on the fixes farther than one check interval (dt_chk) of flight time
// from every check step (step_fixes, in order) and that flight time; "" when none is left untested.
std::string fixes_after_steps_back(const FArray<float, 2>& ppsec, int32_t n_rel, int32_t n_circ,
                                   const std::vector<int32_t>& step_fixes, float dt_chk, bool french);
