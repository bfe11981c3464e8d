// What the local-flight check reports at its end and along the way: the summary file, the batch
// report line, the debug track profile, the GeoJSON file, the display copies for the map window,
// the escape-route profiles and the end-of-check message. check_local calls these routines; their
// files and layouts live with them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/gnd_prf.hpp"
#include "foundation/atomic_write.hpp"
#include "foundation/platform/system.hpp"
#include "reach/topogr.hpp"
#include "shared/airspace_records.hpp"
#include "shared/check_records.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"

// Where an output of one flight (its summary, its GeoJSON file) went. An output replaces only nothing,
// or an earlier output of its own kind for the same flight (the flight is named inside the file: the
// summary's last line "Flight: <file>", "Vol : <file>"; the GeoJSON file's "flight" property; a file
// of the kind written before they were is taken for the same flight). When its first name is held
// otherwise (the output of another flight of the same stem, from this run or an earlier one; a file
// the run reads; a file that is no such output), it takes the flight file's whole name
// (X.ftr_SUMMARY.txt, X.ftr.geojson), then that name followed by _2, _3, ... (X.ftr_2_SUMMARY.txt).
struct OutputPlace {
    FileUse use = FileUse::summary;
    std::string name;     // the file written
    std::string first;    // the name the one-stem rule gives it
    std::string sibling;  // the flight file that keeps the plain names ("": first is the plain name)
    std::string held_by;  // when name is not first: what first is ("the summary of X.igc", ...)
};
// What became of an output of one flight.
struct OutputWrite {
    bool written = true;
    std::string failure;  // when not written: "<file> (<reason>)"
    OutputPlace place;
};
// The warning for an output written under another name than its first: "summary written as
// X.ftr_SUMMARY.txt: X_SUMMARY.txt is the summary of X.igc" (French with fr), names without their
// folders; "" when it is at its first name.
std::string output_place_warning(const OutputPlace& p, bool fr);

// The totals of one check, as the reports write them.
struct CheckOutcome {
    std::string flight;          // the flight file's name without folder, with its extension
    std::string flight_base;     // the name of its files in Tracks/ (track_profile_stem)
    float dt_noloc = 0.0f;       // time out of gliding range, s
    float dt_fly = 0.0f;         // release to circuit entry, s
    float dh_mean = 0.0f;        // mean missing height over the time out of range, m
    float dh_noloc_max = 0.0f;   // largest missing height, m
    float dt_flat = 0.0f;        // time below sfty_f, s
    float dhg_min = 10000.0f;    // smallest clearance while below sfty_f, m
    float as_dt_tot = 0.0f;      // time in airspace, s
    std::vector<float> as_dt;    // time inside each zone of the airspace store, s (airspace checked)
    int32_t steps = 0;           // check steps made
    int32_t n_deg = 0;           // escape records made
    int32_t n_rel = 0, n_circ = 0, n_fin = 0;
    std::vector<int32_t> step_fixes;  // the checked fixes, in order
    // The glide parameters the check used: the reports write its working glide ratio and margins.
    GlideParams glide;
    // Airspace checking was asked for, but its file could not be read (failed): the airspace parts of
    // the reports say so, with the file and the reason.
    AirspaceRead airspace_unread;
    // Outputs the user asked for that could not be written ("<file> (<reason>)"), in the order met.
    std::vector<std::string> not_written;
    // Where the summary and the GeoJSON file went.
    std::vector<OutputPlace> placed;
};

// The capacities of the map window's track rows and escape rows (its start: 20000 and 10000).
void report_dim(int32_t n1, int32_t n2);

// The end-of-check message: the flight's name, " : ", the time out of range, the settings in
// brackets (the glide ratio, margins and wind the check used; the total-energy mark), the checked time
// and the share out of range, then the low-height and airspace parts when they apply, or that airspace
// was not checked and why (English or French, units and the low-height and airspace settings as `set`
// says; at most 256 characters).
std::string end_of_check_message(const CheckOutcome& o, const CheckSettings& set);

// The output names of the flight file `flight` (it looks at the flight's folder once).
OutputNames output_names(const std::string& flight);
// The summary file of the flight file `flight` (output_names' summary).
std::string summary_file_name(const std::string& flight);
// The GeoJSON file of the flight file `flight` (output_names' geojson).
std::string geojson_file_name(const std::string& flight);

// An output the check of a flight writes, under its first name.
struct PlannedOutput {
    std::string path;
    FileUse use;
};
// The outputs the check of the flight file `flight` writes with the check's settings `set` (summary,
// GeoJSON file, debug listing and track profile), under their first names.
std::vector<PlannedOutput> planned_flight_outputs(const std::string& flight, const CheckSettings& set);
// Whether `text` (the start of a file) is a report of this program: its first line is the report's
// header, in English or in French.
bool is_report_text(std::string_view text);

// The summary file of one check (with the summary setting), built in memory and written whole, in
// UTF-8, when the check ends, through the safe writer, so a failed write leaves the previous file as it
// was.
class SummaryFile {
public:
    // Starts the summary `name` (its first name) of the flight file `infile` with its header: the
    // working glide ratio and the two margins of `glide`, and the IGC reader's word on the fixes' times
    // when there is one; in French when `french`.
    void open(const std::string& name, const std::string& infile, const GlideParams& glide,
              const std::string& time_line, bool french);
    // One line per change between within and out of gliding range.
    void event(const Projection& proj, bool local, float t, float x, float y, float z);
    // Writes the time spent in each zone (as_dt[k] for zone k of `as`, named as `as` names it; zones
    // without time left out), then as_dt_tot, the time inside one zone or more;
    // times in whole seconds, a blank at least between a time and its name.
    void airspace(const Airspace& as, const std::vector<float>& as_dt, float as_dt_tot);
    // Lines told with the header's warning (what could not be checked, in the words of a batch's
    // trailer), each as a warning of its own.
    void notes(const std::vector<std::string>& lines);
    // Ends it with the message and the line that names the flight, and writes the file where its
    // OutputPlace says. Nothing (written) when it was not opened.
    OutputWrite close(const std::string& message);

private:
    bool open_ = false;
    bool fr_ = false;
    std::string name_;
    std::string infile_;
    std::string text_;
    std::size_t head_end_ = 0;  // where the header's warnings end
};

// The batch report line of the flight: competition id, flight file, date, share and time out of
// range, flight time, mean and largest missing height, glider, the glide ratio and the two heights the
// check used; the low-height part when the settings' minimum height is above 0, the airspace part with
// airspace checking ("=NA()" in its three columns when the airspace file could not be read), as `set`
// says. French lines use ";" and decimal commas (times with hundredths too); names keep their dots.
// Names are quoted when they hold the separator, a quote or a line end, and a name starting with
// = + - @ is preceded by an apostrophe; a missing smallest clearance is "=NA()". Heights in the unit
// of `set`. The flight's competition identifier and date are those its reader found.
std::string batch_report_line(const CheckOutcome& o, const LoadedFlight& flight, const CheckSettings& set);
// A name (or any text) as a field of a report line, in the style of the language of `set`.
std::string report_name_field(std::string_view text, const CheckSettings& set);
// The glider the report names: the flight's glider, or for a logger's IGC that names none the glider
// type of its header (at most 32 bytes).
std::string report_glider(const LoadedFlight& flight);

// The report file of a batch run. Opening it makes it (a new file in the name's place) and locks it against other runs
// for as long as it stays open, so two runs never write into one report. It is written one whole line
// at a time (in UTF-8, without trailing blanks), each line on the disk as soon as it is written, so a
// run that is killed keeps the lines of the flights it finished. Every write and the close are checked:
// a line that cannot be written whole (a full disk, a file-size limit) is taken back, the report then
// ends at the last whole line, the failure is kept with its reason and nothing more is written.
class ReportFile {
public:
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    ~ReportFile();
    // Opens path for writing: a regular file (made when missing) that no other run holds, emptied
    // (hold, then start). Returns 0, or an errno value with its reason in words in why (EWOULDBLOCK:
    // another run is writing it; EINVAL: not a regular file).
    int open(const std::string& path, std::string& why);
    // The first half of open: the file made or opened and locked, but not emptied yet, so that the run
    // may still refuse it (it is one of its flights) without having destroyed it. A symbolic link at
    // path is replaced by a new file, never written through.
    int hold(const std::string& path, std::string& why);
    // The second half: the report begins, a new file put in the held file's place (a temporary
    // renamed over it, so that other names of the held file keep what it held), locked before it takes
    // the name; the held file stays locked too until the close. 0, or an errno value (then closed).
    int start(std::string& why);
    // Lets a held file go without writing into it; a file the hold made is removed again.
    void release();
    // The file held was there before with something in it that is no report of this program: the
    // report may not replace it.
    bool holds_another_file() const { return other_; }
    // The identity of the file held; nothing when none is held.
    std::optional<FileId> identity() const;
    // Appends the line and a line feed. False when it was not written (then or at an earlier line), or
    // when the report is no longer at its name (its folder or the file removed, another file in its
    // place): what is written is then lost to the user, and the report has failed with that reason.
    bool write_line(std::string_view line);
    // Puts the report on the disk and closes it. False when that or an earlier write failed, or when
    // the report is no longer at its name.
    bool close();
    bool failed() const { return failed_; }
    const std::string& why() const { return why_; }  // the reason of the failure
    int lines() const { return lines_; }             // whole lines written
    const std::string& path() const { return path_; }

private:
    // Whether the file written is still the one at the report's name; else the report has failed.
    bool still_in_place();

    int fd_ = -1;
    int held_fd_ = -1;   // once started: the file held before, kept locked until the close
    std::optional<FileId> own_;  // once started: the file written, as its name told it then
    bool made_ = false;  // made by hold (removed again by release)
    bool other_ = false;  // holds a file that is no report
    long long size_ = 0;
    int lines_ = 0;
    bool failed_ = false;
    std::string path_, why_;
};
// Writes bytes as the whole file `name` through the safe writer (write_file_atomic), as the output
// `as`. A failure is told in a message naming the file and the reason and leaves the previous file:
// false, failure (when given) holding "<file> (<reason>)".
// The message is in French when `french`.
bool write_output_file(const std::string& name, std::string_view bytes, bool french, std::string* failure = nullptr,
                       const WriteAs& as = {});
// The debug track profile Tracks/<flight_base>.csv (debug runs), its header in the language of `set`.
void write_track_profile(const CheckOutcome& o, const LoadedFlight& flight, const TerrainGrid& zp,
                         const CheckSettings& set);
// The GeoJSON file of the flight (-geojson): the track cut where its status changes between within
// ("OK") and out of gliding range ("NOT OK"), then for each escape record its route and end marker,
// and for each landing-area record its square and cross, every feature a MultiLineString; the track's
// stretches out of gliding range come last, so that a map draws them on top. Positions are
// [longitude,latitude,altitude]; names are written as JSON strings in UTF-8 (a name that is not UTF-8
// is taken as Windows Latin-1). Every feature's properties: its name, its status text ("OK: 185m
// AGL"), its verdict ("OK", "NOT OK", "CRASH"; null for a landing area), the route's arrival height
// above its field in whole metres (arrival_agl_m; null for a CRASH route, which reaches no field, and
// for a landing area) and the flight ("flight": tnam).
// fnam is the file's first name; it is written where its OutputPlace says, whole through the safe
// writer; a failure is reported (in French when `french`) and leaves the previous file.
OutputWrite write_geojson(const std::string& fnam, const std::string& tnam, const FArray<float, 2>& trk_pos,
                          const FArray<int32_t, 1>& trk_col, int32_t n_deg, const FArray<int32_t, 1>& deg_len,
                          const FArray<int32_t, 1>& deg_typ, const FArray<float, 3>& deg_pos,
                          const FArray<std::string, 1>& deg_nam, bool french);
// A text as a JSON string: UTF-8 (Latin-1 bytes converted), quotes, backslashes and control
// characters escaped.
std::string json_text(std::string_view raw);
// Writes `bytes`, an output `use` (summary or GeoJSON file) of the flight file `infile`, at the first
// of its names that it may take (see OutputPlace), `first` being the name the one-stem rule gives it
// and `suffix` what follows the flight's name ("_SUMMARY.txt", ".geojson"); what it tells, in French
// when `french`.
OutputWrite write_flight_output(FileUse use, const std::string& first, const std::string& infile,
                                const std::string& suffix, std::string_view bytes, bool french);
// The GeoJSON file's name of the flight file `infile` whose debug listing is named `debug_listing`: that
// name up to its last "_LOCAL", then ".geojson"; without a debug-listing name, or when it is the flight
// file's without its extension, the flight's geojson_file_name. (The names output_names gives agree.)
std::string geojson_name(const std::string& infile, const std::string& debug_listing);
// Display copies for the map window (interactive runs).
// Track rows, 7 values each (time, x, y, altitude, ground, minus the check value, airspace code),
// row r at trj_c[7 r], from the fixes 1..ntot of ppsec; x is left in the landscape frame (the caller
// mirrors it). Long flights are thinned to the window's capacity (loca02.npt_mx; 20000 when the window
// reported none).
void copy_c(const TerrainGrid& zp, const FArray<float, 2>& ppsec, int32_t ntot, const FArray<int32_t, 1>& assec,
            int32_t& ntrj_c, float* trj_c);
// One escape path appended to the escape rows (6 values each, row r at deg_c[6 r]): a separator row
// of its kind code (-1001 OK, -1002 LOW, -1000 blocked), then one row per point with the time of fix
// n_dt, display x, y, altitude, ground and the code 10000 + 100 numd + i. A path that would not fit
// the window's capacity (loca02.ndeg_mx; 10000 when none was reported) is left out.
void copy_deg_c(const TerrainGrid& zp, int32_t n_dt, int32_t numd, int32_t& ndeg_c, int32_t nb_rch, int32_t nndd,
                const RoutePoints& ppp, const FArray<float, 2>& ppsec, float* deg_c);
// The profile CSV of an escape route (debug runs): check/gnd_prf.hpp.
