// The simulator's flight tracks (.ftr, generations 2 and 3): header with the flight plan, the pilot,
// the glider and the weather; the fixes (40-byte fixes up to version 3039, 64-byte fixes and an
// events block from 3040 on); the trailer with the flight's result.
//
// The loader calls, in this order, on one open track it owns (an OpenFtrTrack) and hands to each:
//   read_ftr_hdr(track, file, npts)           opens, checks, reads the header; npts = fixes announced
//   read_ftr_fixes_304 (nvcnd > 3039) or read_ftr_fixes: the fixes, 5 values each
//   read_ftr_trl(track)                       the trailer; closes the track
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/plan_records.hpp"

// An open track: the file's bytes and where its reading stands. Each load has its own.
struct OpenFtrTrack {
    std::vector<unsigned char> data;
    std::size_t pos = 0;
    std::string name;         // as given (trimmed)
    bool open = false;
    int32_t announced = 0;    // fixes the header announces
    bool fixes_read = false;  // the fix readers have passed the fixes: the trailer follows
    // What the readers read besides the fixes, filled in turn by the header, fix and trailer readers
    // (no record is written for them): the track's plan (with its glider's values still going to the
    // glider records), and its identity, header block, trailer and figures.
    FlightPlan plan;
    FtrTrackValues values;
};

// Opens the track into `track`, checks its "FTR" mark and its generation (version / 1000: 2 or 3), reads the
// header into the track's plan and values (the glider's into the glider records) and leaves the track at its first
// fix. npts = the number of fixes announced, cut to what the file can hold; 0 when the file cannot be
// opened (only a regular file of at most 512 MB is read), is no track, is of another generation, has
// a negative fix count or a landscape name that would leave its folder (the reason is in the log,
// and for a refused value in an error message naming the file). A count of turnpoints, penalty zones,
// weather zones, zone points or disabled airspaces outside its table is cut to the table with a
// warning naming the file, and a disabled-airspace index outside it is skipped: the flight is kept.
// Names lose their control characters (each becomes a blank).
void read_ftr_hdr(OpenFtrTrack& track, const std::string& fich, int32_t& npts);
// The same, with the reason when the track cannot be read: npts 0 and why, on one line in the language
// of the messages (the file's name, then what is wrong with it: it cannot be opened, is no track, is
// of a generation not read (its version named), ends inside its header, or holds a refused value).
struct FtrHeader {
    int32_t npts = 0;
    std::string why;
};
FtrHeader read_ftr_header(OpenFtrTrack& track, const std::string& fich);
// The two header readers on the open track (called by read_ftr_hdr).
void read_ftr_hdr_c2(OpenFtrTrack& track, int32_t& npts);
void read_ftr_hdr_c3(OpenFtrTrack& track, int32_t& npts);

// The fixes of the open track: pp5(1:5, 1:npts) holds time in seconds of the day, x, y, altitude (m,
// landscape frame) and the fifth value of each; nrec = the fixes read (never more than npts).
// no_memory: the array could not be had (nothing is read). Room for later word on what was read.
struct FtrFixes {
    FArray<float, 2> pp5;
    int32_t nrec = 0;
    bool no_memory = false;
};
// Reads the fixes of the open track: read_ftr_fixes 40-byte fixes, read_ftr_fixes_304 64-byte fixes
// followed by the events block. qverb lists fixes and intervals on the console.
FtrFixes read_ftr_fixes(OpenFtrTrack& track, int32_t npts, bool qverb);
FtrFixes read_ftr_fixes_304(OpenFtrTrack& track, int32_t npts, bool qverb);

// Reads the rest of the track into the trailer buffer trl of the track's values (whole 4-byte words, at
// most 8192 bytes), closes the track and sets their d_fl and av_s. Called before the fixes were read, it reads nothing (the
// trailer follows the fixes), leaves trl empty and closes the track. A player status outside 1..10 keeps the trailer, with a
// warning naming the file; the IGC writer then shows the status as unknown.
void read_ftr_trl(OpenFtrTrack& track);

// One row per second of the flight array ppsec (rows 0..nvar, ntot columns) from nrec fixes of pp5:
// the first whole second of the first fix, then each following second from the last fix at or before
// it (nsch_int -1), the nearer fix (0), linear interpolation (1) or the parabola through three fixes
// (2); any other scheme sets only the time.
void ftr2igc(int32_t nrec, int32_t ntot, const FArray<float, 2>& pp5, FArray<float, 2>& ppsec, int32_t nsch_int,
             int32_t nvar, bool qdbg);

// Whether a track is open (between read_ftr_hdr and read_ftr_trl).
bool ftr_track_open(const OpenFtrTrack& track);
// Closes the open track without reading further (a load that ends before the fixes).
void close_ftr_track(OpenFtrTrack& track);
