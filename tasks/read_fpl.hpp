// Flight plans of the simulator: the set-up of the plan, glider and turnpoint records before a plan is
// read, the task distances after it, and the reader of plan text (a .fpl file, or the plan the
// simulator embeds at the end of its IGC files as "LCONFPL" L records).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/file_read.hpp"
#include "shared/plan_records.hpp"

// ---------------------------------------------------------------------------------------------
// Set-up and task distances

// Clears the plan p: counts, task and zone geometry, texts, disabled airspace, game options
// and weather zones. fpl_vers, fpl_000, tpsecdir, tpdist, the task date (taskdate, jdate),
// starttime, team, wzcount and randomizeweatheroneachflight keep their values; pressure becomes
// 101325 Pa and last_dis_as -1.
void init_read_fpl(FlightPlan& p);
// Clears the plan's glider (its texts, seat and bug wipers, masses); glseat becomes 1.
void init_glider(FlightPlan& p);
// Resets the plan's turnpoint table: nb_wp 0; every point sector type 1, radius 3000 m, angle 90 degrees,
// everything else 0 or blank. tpdist and tpid keep their values.
void init_wp(FlightPlan& p);
// Each "<" becomes "&lt;", then each ">" becomes "&gt;", in a field of len characters: what passes
// the end of the field is lost.
void cleanup_name(std::string& str, std::size_t len);
// The plan's leg lengths tpdist(1 .. nb_wp-1) in the landscape plane and the task distance dist_tot (the leg from
// take-off to the start is not part of it; a circular finish, angle 360, is shortened by its radius).
void compute_dist(FlightPlan& p);

// ---------------------------------------------------------------------------------------------
// Plan text

// An open text file, read line by line through the program's line reader (LineReader: a line ends
// at a line feed, a carriage return, or both; a UTF-8 byte-order mark is skipped; UTF-16 is read as
// UTF-8). The whole file is held in memory; lines are views into it. Only a regular file of at most
// kMaxTextFileBytes is opened.
class TextUnit {
public:
    TextUnit() = default;
    explicit TextUnit(const std::string& path) { open(path); }
    // Opens an existing file; false (and status() the system's error number, why() its reason) when
    // it cannot be read.
    bool open(const std::string& path);
    // Uses the text given as the file's content (name is what the readers report).
    void open_text(std::string text, std::string name);
    bool is_open() const { return open_; }
    void close();
    // The next line, without its end characters; false at the end of the file (or when not open).
    bool next_line(std::string_view& line);
    // The file's name as opened.
    const std::string& name() const { return name_; }
    // Status of the last open: 0, or the error number of a failed open.
    int32_t status() const { return status_; }
    // Why the last open failed.
    const std::string& why() const { return lines_.why(); }
    // Size of the text in bytes.
    std::size_t size() const { return lines_.size(); }

private:
    LineReader lines_;
    std::string name_;
    int32_t status_ = 0;
    bool open_ = false;
};

// Statuses of read_fpl's ios besides 0 (ended at an "LCONFlightInfo" line or at the blank line after
// a description) and -1 (ended at the end of the file).
inline constexpr int32_t ios_fpl_not_open = 2;    // the unit was not open: nothing read
inline constexpr int32_t ios_fpl_refused = 32;    // the plan was refused (32 or more task points)

// How a plan is read.
struct FplReadOptions {
    bool qverb = false;  // two more console lines
    bool qfr = false;    // the French texts
    // The plan, glider and turnpoint values are set up first (the start plan's task, date, start time and
    // weather set-up go) and the task distances computed after.
    bool qsetup = true;
    // The simulator's generation-3 install folder, where a generation-3 plan's landscape has its airspace
    // file (for the size of the disabled-airspace list); "" none.
    std::string condor3_folder;
};

// What a plan read gives back.
struct FplRead {
    // 1 when the plan was taken (as far as it could be read), 0 when it was refused: a "Count" of 32 or
    // more task points is reported ("XCSoar does not support more than 30 turnpoints") and leaves the
    // plan set up empty (the caller then abandons the load); a unit that is not open (a file that could
    // not be read) also gives 0, with an error message naming the file and the reason.
    int32_t result = 0;
    int32_t nl = 0;   // plan lines taken
    int32_t ios = 0;  // the status of the end (see above)
    FlightPlan plan;  // the plan read
};

// Reads a plan from the unit's current line to its end, to the first "LCONFlightInfo" line or to the
// end of its description, into the plan `start` (a reader that read part of the plan before, such as
// an IGC file's, hands its own; otherwise an empty plan), and closes the unit. The plan read comes back
// in the result; no record is read or written for it (the glider's values the plan names still go to
// the glider records). Names lose their control characters; a value that is not a finite number (or
// does not fit its field) skips its line with a warning; a count outside its table is cut to it with a
// warning. With qsetup, nothing of the start plan stays but its version, file name, sector directions,
// leg lengths and team.
FplRead read_fpl(TextUnit& unit, const FplReadOptions& options, FlightPlan start = {});
// Opens the plan file and reads it with the options (a file that cannot be opened gives a plan set up
// empty, ios = ios_fpl_not_open, result 0).
FplRead read_fpl_file(const std::string& path, const FplReadOptions& options);

// Number of airspace zones in an airspace text file: its lines beginning with "AC"; 0 with an error
// message when the file cannot be opened.
int32_t get_airspace_size(std::string_view aspfile);

// ---------------------------------------------------------------------------------------------
// Values of a file that are refused

// What has been refused while one file was read: the first refusal is shown as an error, the others
// only go to the log.
struct FileComplaints {
    std::string file;   // the file's name as shown, without its folder
    int32_t count = 0;  // refusals so far
};
// The file's name without its folder (the path itself when it has no name part).
std::string file_display_name(std::string_view path);
// A value read from the file lies outside its table (lo..hi): "<file>/Refused: <what> <value> outside
// lo..hi" (French "Refusé : ... hors de ..."; the first of a file shown, the others logged). Returns the
// refusal on one line (message_on_one_line), the reason of a reader that stops at it.
std::string report_refused(FileComplaints& fc, std::string_view what_en, std::string_view what_fr, int64_t value,
                           int64_t lo, int64_t hi);
// A count read from the file lies outside its table: cut into lo..hi with a warning ("<file>/Cut:
// <what> <value> outside lo..hi, taken as <cut>"; French "Coupé : ... hors de ..., pris comme ...";
// the first of a file shown, the others logged). Returns the cut value. With `cut` false the value
// is only reported as skipped ("... outside lo..hi, skipped"), for an index that selects nothing.
int32_t report_cut(FileComplaints& fc, std::string_view what_en, std::string_view what_fr, int64_t value,
                   int64_t lo, int64_t hi, bool cut = true);
// A landscape name read from the file holds a folder separator or ".." (shown or logged as a refusal).
// Returns the refusal on one line.
std::string report_unsafe_landscape(FileComplaints& fc);

// A landscape name that may be used to build a path: blank (no landscape), or a name safe_file_name
// accepts (no folder separator, no ".."). Names taken from files that fail this are refused.
bool landscape_name_is_safe(std::string_view name);
