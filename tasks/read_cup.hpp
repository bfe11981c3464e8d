// CUP waypoint files: the waypoints (or, in landing-field mode, the landable fields with their
// landing class folded into the style code) into caller-owned parallel arrays, and the task section
// that may follow the waypoints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_read.hpp"

#include "shared/farray.hpp"
#include "shared/shortfall.hpp"

// ---------------------------------------------------------------------------------------------
// Lines of a text file through the program's line reader (LineReader: LF, CR or CRLF line ends, a
// leading UTF-8 byte-order mark dropped, UTF-16 read as UTF-8), each line cut at a maximum length.
class TextLines {
public:
    // Reads the file. false when it cannot be opened (not a regular file of at most
    // kMaxTextFileBytes included); ios then holds the (positive) open status and why() the reason.
    // A read failure met while reading is kept and reported by next() after the lines before it.
    // `use`: what the file is to the run, for its account.
    bool open(const std::string& path, int32_t& ios, FileUse use = FileUse::input);
    const std::string& why() const { return lines_.why(); }
    // Bytes of text held.
    std::size_t size() const { return lines_.size(); }
    // The next line, cut at maxlen bytes. false at the end of the file (ios -1) or after a read
    // failure (ios the positive status); ios 0 when a line was taken.
    bool next(std::string& line, std::size_t maxlen, int32_t& ios);
    // Lines taken so far.
    int32_t line_number() const { return nline_; }

private:
    LineReader lines_;
    int32_t read_status_ = 0;  // 0, or the status of a read failure after the data held
    int32_t nline_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Waypoint arrays of the CUP and airport readers: indexed from 1, sized by the caller.
using WpTextArray = FArray<std::string, 1>;
using WpRealArray = FArray<float, 1>;
using WpIntArray = FArray<int32_t, 1>;

// Lengths of the caller's text elements (the landing-zone table's by default).
struct CupTextLengths {
    std::size_t name = 36;
    std::size_t code = 12;
    std::size_t desc = 128;
};

// Landing-field class 0..4 of a description: the tag between braces at the very end of the
// description (trailing blanks ignored), compared in upper case; 0 without a known tag.
int32_t cup_landing_class(std::string_view desc);

// Reads the CUP file fnam: the first line is the header; then one waypoint per line until the end
// of the file, a "----Related Tasks----" line or the capacity. Stores waypoints 1..nb_wp (capacity:
// maxapt, limited to the size of the smallest array). Landing-field mode (qlnd): only styles 2 to 5
// are stored and the style code is style + 1000 * landing class. Unreadable lines ("Line ignored")
// and values ("Value ignored", value -999) are reported in a box titled "read_cup" (none when qsilent
// or with warnings disabled: the first problem of a file is shown, the others are counted into one
// closing box) and always logged. ios: 0 when read to the end, the separator or the capacity;
// otherwise the positive status of the failed open (nothing stored) or read (what was read before
// is kept). qline is handed on to the message routine. Lengths (elevation, runway length, and a
// task's radii and heights) carry their unit ("m", "ft", "nm", "ml", none: metres) in any case
// ("797.0M", "1640FT").
// Returns what of a file it read (ios 0) it could not use, the file as fnam names it: no waypoint (no
// landable field) in it at all (an empty file, a header alone, another kind of file), the waypoints
// past the capacity, the lines ignored and the values ignored (their counts and the first of each).
std::vector<Shortfall> read_cup(std::string_view fnam, int32_t maxapt, WpTextArray& wp_name, WpRealArray& lat,
                                WpRealArray& lon, WpIntArray& elev, WpIntArray& sty, WpRealArray& rwl, WpRealArray& rwd,
                                WpRealArray& frq, WpTextArray& wp_cod, WpTextArray& wp_dsc, int32_t& nb_wp, bool qlnd,
                                bool qline, bool qsilent, int32_t& ios, const CupTextLengths& lengths = {});

// Whether read_cup takes `fnam` as a waypoint file (in landing-field mode with qlnd: as a file of
// landable fields): "" when its first waypoints are read and each has a position on the globe (a text
// that is no CUP file gives lines without one); else why not, in the language of the messages. Nothing
// is shown; read_cup's log lines are written.
std::string cup_file_problem(std::string_view fnam, bool qlnd);

// 1-based index of the first of the nb_wp names equal to bbb (trailing blanks ignored, case
// significant); 0 when none.
int32_t rech_cup(std::string_view bbb, int32_t nb_wp, const WpTextArray& wp_name);

// The task section of a CUP file, read from src positioned after the separator line: one task line
// (description, then the point names) into the related-task records rd_cup_0/1/2, then the option
// lines of its observation zones. fnam names the file in messages.
void read_cup_task(std::string_view fnam, TextLines& src, int32_t nb_wp, const WpTextArray& wp_name,
                   const WpRealArray& lat, const WpRealArray& lon, const WpIntArray& elev, const WpIntArray& sty,
                   bool qsilent, int32_t& ios);
