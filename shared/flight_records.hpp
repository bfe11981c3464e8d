// The loaded flight as one value (LoadedFlight), the track with escape paths of one check as a value
// (EscapeTrack), the terrain-catalogue arrays (module rangeguard_mod) and what the track reader fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/plan_records.hpp"

// The kind of a flight file.
enum class FlightKind { ftr, igc };

// What the IGC reader found in a flight's header lines (a track's header gives cn and fldate too).
struct IgcHeaderFound {
    std::string cn;          // text(3): competition identifier (HFCIDCOMPETITIONID; the IGC reader's "XXX" when none)
    std::string fldate;      // text(8): flight date (HFDTE), DDMMYY
    bool qgps_alt = false;   // altitudes are GNSS altitudes
    bool qcndr = false;      // written by the simulator
    bool qcndrtrk = false;   // written by the simulator's tracker
};

// Fixes of an IGC file that lie off the flight's time line and were left out: the logger's clock
// restarted, ran back or jumped ahead for longer than a garbled record or two, then came back to the
// flight's time (or never did). The flight's fixes go on without them; the check says what they leave
// unchecked.
struct OffLineRun {
    int32_t after_fix = 0;  // the fix kept before them (0: none, they open the file)
    int32_t fixes = 0;      // how many were left out
    float span = 0.0f;      // the time they span by their own clock, s
    float jump = 0.0f;      // their first time minus the time of the fix before, s (below 0: back)
    int32_t line = 0;       // the file line of the first
    float written = 0.0f;   // its time as written, s of the day
    bool restart = false;   // the clock restarted at 00:00:00
};

// What the IGC reader found of the flight's time line besides its fixes.
struct FlightTimeLine {
    std::vector<OffLineRun> off_line;       // in the order of the file
    std::vector<int32_t> recording_starts;  // fixes that begin a recording joined after the first
};

// A task point of the flight's plan as the check uses it: its place in the landscape frame, m.
struct TaskPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The glider the flight flies, as the check and its reports use it. Without a load that names one, the
// program's start-up values.
struct FlightGlider {
    std::string name;     // text(32): the glider the flight names (a track's header, its plan); "" none
    float vfmax = 25.0f;  // speed of best glide, m/s (the total-energy altitude)
    float vmin = 20.0f;   // the speed above which the glider flies, m/s (take-off, release, touch-down)
    // Its polar as the polar table gives it, when the load took the working glide ratio from it (none:
    // the ratio is the command line's or the settings').
    std::optional<ReferencePolar> polar;
};

// Flight identity from a .ftr header.
struct rd_ftr_c_t {
    std::string pilot_name;  // text(32)
    std::string gliderid;    // text(32): registration
    std::string compid;      // text(32): competition identifier
    std::string compclass;   // text(32): competition class
    std::string c_date;      // text(6): DDMMYY
};
inline rd_ftr_c_t rd_ftr_c;

// Raw .ftr buffers (bytes as read).
struct rd_ftr_h_t {
    std::string hdr;                         // text(3000): header block of a generation-2 track
    std::string trl;                         // text(8192): bytes after the fixes
    OffsetArray<std::string, -2, 3> schem;   // text(30): interpolation scheme names (never filled)
};
inline rd_ftr_h_t rd_ftr_h;

// Track-reading state.
struct rd_ftr_2_t {
    float start_rec = 0.0f;  // start time of the track, hours
    float dtmin = 0.0f;      // smallest fix interval met, s
    float dtmax = 0.0f;      // largest fix interval met, s
    int32_t nwp = 0;         // task points of the track's plan
    int32_t nndate = 0;      // day number of the flight
    bool qdbg = false;       // reader debug output (-d, -D)
    int32_t ndeg_int = 0;    // never set
    float d_fl = 0.0f;       // distance flown, from the trailer
    float av_s = 0.0f;       // average speed, from the trailer
    bool qhdr = false;       // header dump (never set)
};
inline rd_ftr_2_t rd_ftr_2;

// Header texts of a track (the IGC reader gives its own in IgcHeaderFound).
struct rdigc000_t {
    std::string lnd;     // text(80): unused
    std::string gld;     // text(40): unused
    std::string cn;      // text(3): competition identifier of a track
    std::string fldate;  // text(8): flight date of a track, DDMMYY
};
inline rdigc000_t rdigc000;

// What a track's readers read besides its fixes and its plan, as one value: the flight's identity, the
// header block and trailer as read, the figures of its fixes and trailer, its competition identifier
// and date for the reports. The load keeps it with the flight (none for an IGC file); the map window
// puts it in the records above (put_track_in_records). qdbg is the command line's, never a reader's.
struct FtrTrackValues {
    rd_ftr_c_t c;
    rd_ftr_h_t h;
    rd_ftr_2_t s;
    rdigc000_t id;
};

// The records take the track's values (rd_ftr_2.qdbg, ndeg_int and qhdr stay as they are).
inline void put_track_in_records(const FtrTrackValues& v) {
    rd_ftr_c = v.c;
    rd_ftr_h = v.h;
    const bool qdbg = rd_ftr_2.qdbg, qhdr = rd_ftr_2.qhdr;
    const int32_t ndeg_int = rd_ftr_2.ndeg_int;
    rd_ftr_2 = v.s;
    rd_ftr_2.qdbg = qdbg;
    rd_ftr_2.qhdr = qhdr;
    rd_ftr_2.ndeg_int = ndeg_int;
    rdigc000.cn = v.id.cn;
    rdigc000.fldate = v.id.fldate;
}

// The task an IGC file declares in its C records, as one value: wp_pp(1:2, 0:nb_igcwp-1) latitude and
// longitude, degrees.
struct IgcDeclaredTask {
    OffsetArray2<float, 1, 3, 0, maxtp> wp_pp;
    int32_t nb_igcwp = 0;
};

// One loaded flight: made by the load from the readers' results, handed to the terrain loader and the
// check, then kept by the run that loaded it (the map window's store, a batch run's flight).
// The output file names of one flight, as a value: decided by the run before the flight's check (a
// batch run before its flights start) and handed to the check with the flight (LoadedFlight::names), which writes
// under them (a summary or GeoJSON file whose first name is held takes another: OutputPlace).
// The names start with a base: normally the flight file's name without its extension (X.igc:
// X_SUMMARY.txt, X.geojson). When another flight file of the same folder has that name with another
// extension (X.ftr beside X.igc, Y.IGC beside Y.igc), only the one whose extension comes first in byte
// order ("FTR", "IGC", "ftr", "igc") keeps it; the others' outputs start with their whole file name
// (X.igc_SUMMARY.txt, X.igc.geojson), so that no flight's outputs replace another's.
struct OutputNames {
    std::string base;           // what the names start with
    std::string sibling;        // the flight file that keeps the plain names ("": base is the plain one)
    std::string summary;        // the summary file: base, then "_SUMMARY.txt" (at most 200 bytes)
    std::string geojson;        // the GeoJSON file: base, then ".geojson"
    std::string debug_listing;  // the debug listing (-d): base, then "_LOCAL.txt"
    // The name of the flight's files in the working folder's Tracks/ (-d): base without its folder, a
    // slash, backslash or NUL in it made '_'.
    std::string profile_stem;
};

struct LoadedFlight {
    std::string file;  // the flight file (".ftr" appended to a name without an extension)
    std::string cext;  // its extension as given ("ftr", "IGC", ...)
    FlightKind kind = FlightKind::ftr;
    // An IGC file of the simulator checked over the simulator's own landscape (the load's choice of
    // terrain; false for a track and for an IGC file checked over a terrain of the settings).
    bool condor_landscape = false;
    // ppsec(0:4, 1:n), one column per fix: 0 time of day s, 1 and 2 the position, 3 altitude m, 4 per-fix
    // value (999 engine running, 998 before release, else the check's result). Rows 1 and 2 have two
    // states. Read from an IGC file they hold latitude and longitude, degrees (row 1 latitude, row 2
    // longitude); once the load has set up the terrain's projection it projects them in place
    // (app/open_file.cpp, "Projection of the fixes") and from then on they hold x and y in the landscape
    // frame, m. A .ftr track is read in the landscape frame directly. The terrain loader, the check, the
    // reach engine and the writers run only on the projected state.
    FArray<float, 2> ppsec;
    int32_t ntot = 0;  // fixes in ppsec
    // The IGC header lines (first 80 characters; none for a track), for the IGC writer and the glider
    // type of the reports.
    OffsetArray<std::string, 1, maxhdr> igc_hdr;
    int32_t nhdr = 0;
    IgcHeaderFound found;
    FlightTimeLine time_line;  // IGC files: fixes left out off the time line, the recordings joined
    // The task points of the flight's plan (a track's, a simulator IGC's or its tracker's plan, a
    // logger's declared task), in order, at most maxtp + 1; the last one is the finish.
    std::vector<TaskPoint> task;
    FlightGlider glider;
    // The altitude correction by a stationary offset is settled for this flight (made, or not to be
    // asked again): asked once per flight, whatever the checks again.
    bool recal_done = false;
    // The IGC reader's word on the fixes' times, on one line ("": none), for the head of the summary file.
    std::string time_word;
    // The flight's output names, decided by the run before the check (output_names).
    OutputNames names;
    // The flight's plan as its readers read it (a track's, a simulator IGC's or its tracker's plan, a
    // logger's declared task), its task points in the landscape frame once the load has them there.
    FlightPlan plan;
    // A track's identity, header block, trailer and figures (empty for an IGC file; start_rec and nwp
    // set by the load).
    FtrTrackValues track;
    // The task points in the landscape frame (wp_pp rows 1..3: x, y, altitude m), nb_igcwp the points an
    // IGC file declared.
    IgcDeclaredTask wp;
};

// The highest row of a flight's fixes (ppsec) and of the track with escape paths (ppsec_dg): time,
// x, y, altitude, check value.
inline constexpr int32_t nvar = 4;

// The track with escape paths and the escape records of one check, as a value: the check makes it
// and returns it in its result; the map window keeps the last one for its IGC writer and its profile
// panel.
struct EscapeTrack {
    FArray<float, 2> ppsec_dg;        // (0:nvar, 1:n): the track with escape paths spliced in
    int32_t ntot_dg = 0;              // columns used in ppsec_dg
    FArray<std::string, 1> deg_nam;   // (1:n) text(36): field each escape record leads to
    // (1:3, 1:m, 1:n): latitude, longitude deg, altitude m of each record's points, m = ldegmax (a
    // batch check: the points of its longest record, its route and end marker); 0 after its points.
    FArray<float, 3> deg_pos;
    FArray<int32_t, 1> deg_len;       // (1:n): points of each escape record
    FArray<int32_t, 2> deg_prm;       // (1:3, 1:n): field index, whether its circuit was aimed at, time x 100
    FArray<int32_t, 1> deg_typ;       // (1:n): kind of each escape record
};

// The terrain catalogue. Allocated at run time; unallocated at start.
struct rangeguard_mod_t {
    FArray<std::string, 1> trn_list;  // (1:nb_trn): full path of each catalogued terrain
    FArray<float, 2> trn_coord;       // (1:4, 1:nb_trn): lon min, lat min, lon max, lat max, deg
};
inline rangeguard_mod_t rangeguard_mod;

// IGC reading results.
struct rdigc001_t {
    // (1:3, 0:maxtp): declared task points (latitude, longitude), later landscape x, y, altitude
    OffsetArray2<float, 1, 3, 0, maxtp> wp_pp;
    float enl_thr = 0.0f;    // engine-noise level for engine running ("ENL_Threshold")
    int32_t nb_igcwp = 0;    // declared task points
};
inline rdigc001_t rdigc001;

// The task points of the records (the map window's) as a value.
inline IgcDeclaredTask task_in_records() {
    IgcDeclaredTask t;
    t.wp_pp = rdigc001.wp_pp;
    t.nb_igcwp = rdigc001.nb_igcwp;
    return t;
}

// The records take the task points (rdigc001.enl_thr, the settings', stays as it is).
inline void put_task_in_records(const IgcDeclaredTask& t) {
    rdigc001.wp_pp = t.wp_pp;
    rdigc001.nb_igcwp = t.nb_igcwp;
}
