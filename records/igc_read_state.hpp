// The IGC reader's state for one file and its store of fixes, shared by the reading of the lines
// (read_igc.cpp) and the laying of the flight's time line (igc_time_line.cpp). Internal to records/.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "records/read_igc.hpp"
#include "tasks/read_fpl.hpp"

namespace igc_read {

struct Ext {
    int32_t c1 = 0, c2 = 0;  // columns of an extension, 0 when not declared
    bool declared() const { return c1 > 0 && c2 > 0; }
};

constexpr float kNoSmallestInterval = 36000.0f;  // the smallest interval before any is taken

// Fixes left out for one reason: their count, and the line and the time as written of the first.
struct LeftOut {
    int32_t count = 0;
    int32_t line = 0;
    float time = 0.0f;
    void add(int32_t line_no, float t_written) {
        if (count++ == 0 || line_no < line) {
            line = line_no;
            time = t_written;
        }
    }
};

// The reader's state for one file.
struct IgcRead {
    FileComplaints fc;
    IgcHeaderFound found = [] {  // what the header lines tell ("XXX": no competition identifier)
        IgcHeaderFound f;
        f.cn = "XXX";
        return f;
    }();
    Ext enl, mop, lad, lod;
    float t_last = -999999.0f;
    int32_t skipped = 0;
    int32_t dropped = 0;      // fixes beyond the room of the array
    int32_t headers_dropped = 0;
    int32_t ncrec = 0;        // C records met
    bool past_b = false;
    bool task_refused = false;
    bool plan_refused = false;
    float dtmin = kNoSmallestInterval, dtmax = 0.0f;  // the smallest and the largest interval, for the console
    float mean = 0.0f;  // mean interval, for the console
    // Last values read of each numeric field (a field that does not read keeps them).
    int32_t hh = 0, mm = 0, ss = 0, lat_d = 0, lat_m = 0, lon_d = 0, lon_m = 0, palt = 0, galt = 0, enl_v = 0,
            mop_v = 0;
    int32_t c_lat_d = 0, c_lat_m = 0, c_lon_d = 0, c_lon_m = 0;
    int32_t bad_fixes = 0;    // B records skipped: cut short, unreadable or impossible
    int32_t line_no = 0;      // the line being read, from 1
    float lat_last = 0.0f, lon_last = 0.0f;  // the position of the last fix stored
    // Every fix stored so far at another time than the one before it (after it, or before it as
    // across midnight) and within the positions' own error of it: the track needs no other test and
    // holds no repeat (the figures below are then those of the fixes kept).
    bool plain = true;
    // Fixes left out as no position (0°N 0°E exactly) or out of the track's reach: their count and the
    // first of them (line and time as written).
    LeftOut left_out;
    // Fixes left out because their time fits neither the fix before nor the one after.
    LeftOut out_of_time;
    // The date of the header's HFDTE line (a Julian day, 0 when none), and the lines after the first
    // fix that begin a new recording (an A record, an HFDTE line) with the date they give (0: none).
    int32_t header_date = 0;
    struct NewRecording {
        int32_t line = 0;
        int32_t date = 0;
    };
    std::vector<NewRecording> new_recordings;
    // The warning about recordings joined in the file ("": none).
    std::string joined;
    // The task the C records declare, as read; the records receive it before a line of the embedded
    // plan is taken and at the end of the read (declare_task), from the first point not yet given.
    struct TaskPoint {
        float lat = 0.0f, lon = 0.0f;
        std::string name;
    };
    std::vector<TaskPoint> task;
    std::size_t task_given = 0;
    bool refusal_given = false;
};

constexpr std::size_t kFixedB = 35;  // a B record's fixed fields end at this column

// Where the fixes go: the caller's array, at most its columns; or, when the caller gives none, a list
// that grows with the fixes read (room reserved from the file's size, never filled beforehand) and
// becomes an array of exactly the fixes read at the end.
class FixStore {
public:
    FixStore(FArray<float, 2>& ppp, std::size_t file_size, IgcReader::Scratch& scratch)
        : lines(scratch.lines), scratch(scratch), ppp_(ppp), own_(!ppp.allocated()), own_fixes_(scratch.fixes) {
        own_fixes_.clear();
        lines.clear();
        if (own_) {
            room_ = INT32_MAX;
            // A fix takes a B record of 35 characters and a line end at least.
            own_fixes_.reserve(std::min<std::size_t>(file_size / (kFixedB + 1) + 1, std::size_t(INT32_MAX / 5)) * 5);
            lines.reserve(own_fixes_.capacity() / 5);
        } else if (ppp.lbound(1) <= 0 && ppp.ubound(1) >= 4 && ppp.lbound(2) <= 1) {
            room_ = std::max(0, ppp.ubound(2));
        }
    }
    int32_t room() const { return room_; }
    void put(int32_t n, float t, float lat, float lon, float alt, float engine) {
        if (own_) {
            own_fixes_.insert(own_fixes_.end(), {t, lat, lon, alt, engine});
            return;
        }
        ppp_(0, n) = t;
        ppp_(1, n) = lat;
        ppp_(2, n) = lon;
        ppp_(3, n) = alt;
        ppp_(4, n) = engine;
    }
    float time(int32_t n) const { return own_ ? own_fixes_[std::size_t(n - 1) * 5] : ppp_(0, n); }
    float& at(int32_t row, int32_t n) { return own_ ? own_fixes_[std::size_t(n - 1) * 5 + std::size_t(row)] : ppp_(row, n); }
    // Fixes 1..n as columns of `stride` floats from `first` (valid until the next fix is stored).
    struct View {
        float* first;
        std::size_t stride;
        float& operator()(int32_t row, int32_t n) const { return first[std::size_t(n - 1) * stride + std::size_t(row)]; }
    };
    View view(int32_t n) {
        if (own_) return {own_fixes_.data(), 5};
        if (n < 1) return {nullptr, 0};
        return {&ppp_(0, 1), std::size_t(ppp_.extent(1))};
    }
    // The fix's line in the file.
    std::vector<int32_t>& lines;
    // The rest of the reader's scratch.
    IgcReader::Scratch& scratch;
    // The caller's array given its own fixes (rows 0..4, one column per fix read, at least one).
    // False when the memory cannot be had.
    bool hand_over(int32_t nrec) {
        if (!own_) return true;
        // Every element is written when there are fixes; the one column of none holds zeros.
        if (!(nrec > 0 ? ppp_.allocate_for_overwrite({0, 4}, {1, nrec}) : ppp_.allocate({0, 4}, {1, 1}))) return false;
        std::copy(own_fixes_.begin(), own_fixes_.begin() + std::size_t(nrec) * 5, ppp_.data());
        own_fixes_.clear();  // the memory stays with the reader for its next read
        return true;
    }

private:
    FArray<float, 2>& ppp_;
    bool own_;
    int32_t room_ = 0;
    std::vector<float>& own_fixes_;
};

constexpr float kDay = 86400.0f;
// The longest step across midnight: a logger writes its fixes seconds apart, and a step of more than
// an hour back in the day is the clock's, not the next day's.
constexpr float kShortStep = 3600.0f;

// The time on the flight's time line (seconds from the start of its first UTC day) of a fix written
// at t_read (seconds of its day) after a fix at t on that line: the day of that fix, or the next one
// when the step forward, counted round the clock, is short (midnight passed); just after midnight, a
// short step back to a time written before it stays on the day before. rolled_from takes the fix's
// day on the line (`day`, a whole number of days) and its time in that day (`in_day`) as rolled finds
// them.
inline float rolled_from(float t_read, float day, float in_day) {
    float x = day + t_read;
    if (t_read < in_day) {
        if (t_read + kDay - in_day <= kShortStep) x += kDay;
    } else if (in_day + kDay - t_read <= kShortStep) {
        x -= kDay;
    }
    return x;
}
inline float rolled(float t_read, float t) {
    const float day = kDay * std::floor(t / kDay);
    return rolled_from(t_read, day, t - day);
}

// Below this time on the line (97 days), a time of whole seconds and its day are held exactly in
// single precision, and the day rolled finds for a time c laid at whole seconds t_read of its day is
// c - t_read: the quotient c / kDay, at least a 86400th below the next whole number, never rounds up
// to it.
constexpr float kWholeSecondsBelow = 8388608.0f;

// Lays the flight's time line over the fixes 1..nrec read and leaves out the fixes off it (see
// igc_time_line.cpp); the runs off the line go to `out`.
void lay_time_line(IgcRead& st, FixStore& f, int32_t& nrec, FlightTimeLine& out, bool fr);
// What the pilot is told about the flight's time line and the fixes left out, on one line (empty:
// nothing to tell).
std::string time_line_text(const IgcRead& st, bool fr);

}  // namespace igc_read
