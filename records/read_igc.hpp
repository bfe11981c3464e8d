// IGC flight files: fixes with latitude and longitude, the header lines kept for the IGC writer, the
// task declared in C records, the engine flag from the ENL and MOP extensions, the altitude choice, and
// the flight plan the simulator embeds after the fixes ("LCONFPL" L records).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/plan_records.hpp"

// What read_igc gives back: the fixes, the header lines and what they tell, and its warnings about the
// flight's time line and the fixes it left out, and about recordings joined in one file; each on one
// line, without the file's name, in the order told (empty when there was nothing to tell). What the
// summary and a batch report's trailer repeat.
struct IgcReadResult {
    FArray<float, 2> fixes;  // ppp(0:4, 1:n), see read_igc
    int32_t nrec = 0;        // fixes stored
    OffsetArray<std::string, 1, maxhdr> hdr;  // the header lines kept
    int32_t nhdr = 0;
    IgcHeaderFound found;  // competition identifier, date, altitude choice, the simulator's marks
    FlightTimeLine time_line;  // fixes left out off the time line (told by the check), recordings joined
    std::vector<std::string> warnings;
    // The flight plan the file embeds (none: an empty plan but for the declared task's point names and
    // count), and the task its C records declare; no record is written for them (the glider's name and
    // masses of an embedded plan still go to the glider records).
    FlightPlan plan;
    IgcDeclaredTask declared;
    // The warnings on one line, as the head of the summary file gives them ("" when none).
    std::string on_one_line() const;
};

// Reads the IGC file infile; its fixes come back in ppp(0:4, 1:n) (the result's fixes): row 0 time in
// seconds on the flight's time line, from the start of its first UTC day (the header's date): a fix
// lies on the day of the fix before, or on the next when the step, counted round the clock, is short
// (an hour at most), or after a pause across midnight of less than half a day; a recording joined
// after the first lies on its own date when both dates are given; a logger left on runs past a day.
// Fixes off that line are left out (see lay_time_line in the source); the line is the reading that
// leaves out the fewest records, a record never its anchor when the records after it do not follow
// it: a garbled run (records that fit neither the fix before nor the one after: a few, up to a
// minute, or keeping no clock of their own; or records at either end whose step to their neighbour
// is no plausible step), told in the warning; a longer run keeping a clock of its own that the clock
// leaves the line for (restarted, set back) comes back in time_line.off_line for the check to tell,
// with the time its fixes span by their own times across restarts. 1 latitude and
// 2 longitude in degrees (north and east positive), 3 altitude (m; the pressure or the GNSS altitude,
// one choice for the whole file, qgpsa deciding when the first fix does not), 4 the engine flag (999
// when ENL or MOP reaches enl_thr, else 0). nrec = fixes stored. ppp holds exactly the fixes read (at
// least one column); with max_fixes above 0 it has max_fixes columns and receives at most that many
// (a file with more is reported and the rest dropped). hdr(1..nhdr) the header lines
// (first 80 characters of each line before the first fix that is neither an L, a C nor a B record;
// at most 100). The file is read through a fixed buffer; it is sized and refused before anything is
// allocated.
// found: cn, fldate, qgps_alt (the altitude chosen), qcndr, qcndrtrk.
// Also gives: the declared task in declared (wp_pp rows 1 and 2, nb_igcwp) and the plan's tpnam; the plan's nb_wp;
// an embedded generation-2 plan into the plan's turnpoints, weather zone 0 and landscape (the glider and
// masses into their records); condor_version from the embedded plan; an embedded generation-3 plan
// through read_fpl (nvcnd then 3, otherwise 0).
// A plan of 32 or more task points is refused ("XCSoar does not support more than 30 turnpoints"):
// nrec is then 0 and the load fails.
// A B record shorter than its fixed fields (35 columns), with an impossible time (hours 0..23,
// minutes and seconds 0..59) or position (beyond 90 or 180 degrees, minutes above 60; 60.000 minutes
// is the next whole degree), or
// unreadable with no fix before it, is skipped: the first ten go to the log, and one warning counts
// them. Fixes that are no position are left out: at exactly 0°N 0°E (a logger without a position
// yet), or out of the track's reach (farther from the last kept fix than 500 km/h and 500 m of
// position error allow, the time counted from the first of a run of repeated positions; the track
// being the longest run of fixes each within reach of the one before). A record repeating the one
// before it is skipped; a fix at the time of the kept fix before it, after the reach test, too. The
// fixes left out are told in one warning, with the line and the time as written of the first of each
// kind. A file that joins several recordings (an A record or an HFDTE line after the first fix) is
// read as one flight and told in a
// warning of its own: the count of recordings, the line where the second begins and the time since
// the fix before; the recordings' first fixes come back in time_line.recording_starts. A file that
// cannot be read (missing, not a regular file, over 512 MB) or that gives no fix at all is reported
// as an error naming the file. Header lines and names lose control characters.
// The warnings go to the log and the screen as they are told, and come back in the result.
IgcReadResult read_igc(const std::string& infile, bool qgpsa, int32_t max_fixes = 0);

// A read of an IGC file done ahead of its turn on any thread (read_igc_ahead): the file's lines and
// fixes, the records untouched, what the read told kept to be told in the turn. It serves the read
// of that file in the turn (IgcReader::read_from) when it read the whole file, nothing of it being a
// line of an embedded flight plan (which writes the records as it is read); otherwise it serves
// nothing and the file is read in the turn.
class IgcReadAhead {
public:
    IgcReadAhead();
    ~IgcReadAhead();
    IgcReadAhead(IgcReadAhead&&) noexcept;
    IgcReadAhead& operator=(IgcReadAhead&&) noexcept;
    // Whether it may serve a read in the turn.
    bool serves() const { return scan_ != nullptr; }
    // The fixes read (rows 1 and 2: latitude and longitude, degrees), their count in n; null when it
    // serves nothing.
    const FArray<float, 2>* fixes(int32_t& n) const;
    struct Scan;  // the read, up to what writes or reads the records

private:
    friend IgcReadAhead read_igc_ahead(const std::string& infile, bool qgpsa);
    friend class IgcReader;
    std::unique_ptr<Scan> scan_;
};

// Reads the IGC file infile as read_igc does (qgpsa the same), up to what writes or reads the records
// (the records' turn), with scratch memory of its own: nothing noted in the run's account, nothing told
// (kept for the turn). Reads only settings that do not change during a run (the ENL threshold, the
// language).
IgcReadAhead read_igc_ahead(const std::string& infile, bool qgpsa);

// The IGC reader with the working memory it keeps from one read to the next: a run that reads many
// flights (a batch, the map window's loads) keeps one and reads through it, so that each read finds
// its lists already sized by the reads before instead of asking the system for fresh pages. What a
// read gives back is its own (the fixes' array is the result's); the reader keeps only its scratch.
class IgcReader {
public:
    // As read_igc.
    IgcReadResult read(const std::string& infile, bool qgpsa, int32_t max_fixes = 0);
    // The read of infile in the records' turn from a read done ahead of it: what it told then told
    // now, the file noted in the run's account, the records written and the result given as read
    // gives it. Nothing (the read ahead left as it is) when it does not serve this file, or when the
    // file is one the run may not read as a flight (its own report, log or trace): then read it.
    static std::optional<IgcReadResult> read_from(IgcReadAhead& ahead, const std::string& infile);
    // A fix kept on the flight's time line: its index as read and its time as written.
    struct KeptFix {
        int32_t fix = 0;
        float written = 0.0f;
    };
    // The scratch of one read: the fixes as read and their lines, the fixes the time line keeps, and
    // the lists of the track's reach.
    struct Scratch {
        std::vector<float> fixes, stood;
        std::vector<int32_t> lines;
        std::vector<KeptFix> kept;
        std::vector<char> reach_keep;
    };

private:
    Scratch scratch_;
};

// The glider type that the kept header lines hdr(1..nhdr) name (the value of the first
// "HFGTYGLIDERTYPE" or "HPGTYGLIDERTYPE" line, without blanks around it; empty when none): the name a
// logger's IGC gives its glider, the reports' glider when the flight names none of its own.
std::string header_glider_type(const OffsetArray<std::string, 1, maxhdr>& hdr, int32_t nhdr);
