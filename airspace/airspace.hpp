// The airspace file reader: an OpenAir-style text file into the display arrays of the map window,
// the zone limits and, at the end, the computing store (airspace_store.hpp).
//
// Records: AC class, AN name, AY type, AL floor, AH ceiling, SP pen, SB brush, V W= airway width,
// V X= centre, V D= arc direction, DP point, DY airway point, DA arc by bearings, DB arc between two
// points, DC circle. Zones disabled by the flight plan (qas_disa of its rd_fpl_5, by their position among
// the file's "AC" lines) and zones away from the airspace window and the rectangles of interest are
// dropped; arcs and circles become points about one per kilometre (at least 8 segments); points
// close to their predecessor are thinned out; every outline is closed.
#pragma once

#include <cstdint>
#include <limits>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "airspace/airspace_store.hpp"
#include "settings/update_webfile.hpp"
#include "shared/airspace_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/projection_records.hpp"
#include "shared/shortfall.hpp"
#include "shared/terrain_records.hpp"

// What one read_airspace found: its result, the file's failure and reason for the flight's check, what
// it did not use of the file, and counts for traces and the developer's probe.
struct AsReadInfo {
    int32_t result = 0;          // 1 when at least one zone was kept (nbzon zones), else 0
    // The file named and, when nothing could be read from it, why; what of a file that was read is not
    // used (read.shortfalls).
    AirspaceRead read;
    int32_t zones_in_file = 0;   // "AC" lines of the file (also those past a full room)
    int32_t zones_kept = 0;
    int32_t zones_left_out = 0;  // zones not read: the room filled up before their end
    int32_t points = 0;          // outline points kept
    int32_t points_repeated = 0;  // points dropped within the thinning distance of the point before
    int32_t skipped_lines = 0;   // records that could not be read and were skipped
    int32_t zones_dropped_bad = 0;  // zones dropped for a bad outline
    bool zone_limit = false;     // reading stopped at the room for zones
    bool point_limit = false;    // reading stopped at the room for outline points
    // The zones kept, as the check tests them, with the classes selected when it was read and `read`
    // (never null once read_airspace returned: no zone kept, an empty value).
    std::shared_ptr<const Airspace> airspace;
};

// What the reader takes from an airspace file's text alone, line by line (records, coordinates in a
// frame, arcs and circles as points, the problems each line has): made in airspace.cpp.
struct AsDecodedLines;

// The text of an airspace file, kept by a run that checks many flights (a batch) so that an unchanged
// file is read once, and decoded once for a frame: the zones are still chosen for each flight (its
// window, the zones its plan disables, the room), from the lines decoded. A file is unchanged while its
// device, inode, size and modification time are those it had when it was read; a file whose opening
// fails is not kept.
class AirspaceTextKeep {
public:
    // The file's lines as the reader takes them, read now unless kept unchanged; nullptr when the file
    // cannot be opened (`status` its errno, `why` the reason). A read that failed part way keeps the
    // lines before it and its status (read_status, read_why).
    struct Text {
        std::vector<std::string> lines;
        int read_status = 0;
        std::string read_why;
    };
    const Text* text(const std::string& path, int& status, std::string& why);
    // A file's text read ahead of the first read of it (a batch run reads the file its settings name
    // while its first flight is read): the file as it was when read, and its lines.
    struct Ahead {
        std::string path;  // "": nothing read (the file could not be read whole, or changed while read)
        unsigned long long dev = 0, ino = 0;
        long long size = -1, mtime_s = 0, mtime_ns = 0;
        Text text;
    };
    // Reads `path` as text() reads it, on any thread, telling nothing.
    static Ahead read_ahead(const std::string& path);
    // A text being read ahead (read_ahead on a thread of its own): the first text() waits for it, and
    // takes it as its own read of the file (counted in reads()) when it is of the same file, unchanged.
    void take_later(std::future<Ahead> ahead) { ahead_ = std::move(ahead); }
    // How many times a file was read from disk (not taken from what was kept).
    int reads() const { return reads_; }
    // Whether the first problem of the kept text (or the same failure to open the same file) was shown
    // (in a box, on standard error) by an earlier read of it: a run shows it once, its log has it at
    // every read.
    bool problems_shown() const { return problems_shown_; }
    void set_problems_shown() { problems_shown_ = true; }
    // The kept text's lines as decoded last (null: none since the text was read), and the keeping of
    // a decoding of them; how many times the kept texts were decoded.
    const std::shared_ptr<const AsDecodedLines>& decoded() const { return decoded_; }
    void keep_decoded(std::shared_ptr<const AsDecodedLines> d) {
        decoded_ = std::move(d);
        ++decodes_;
    }
    int decodes() const { return decodes_; }

private:
    struct Identity {
        unsigned long long dev = 0, ino = 0;
        long long size = -1, mtime_s = 0, mtime_ns = 0;
        bool operator==(const Identity&) const = default;
    };
    std::string path_;
    Identity id_;
    bool valid_ = false;
    Text text_;
    int reads_ = 0;
    bool problems_shown_ = false;
    std::shared_ptr<const AsDecodedLines> decoded_;  // of text_
    int decodes_ = 0;
    bool failed_ = false;     // the last read of path_ could not open it
    std::string failed_why_;  // why
    std::future<Ahead> ahead_;  // a text being read ahead, for the first read
};

// The airspace file as the reader opens it, named so in the settings: trailing blanks cut, a Windows
// path made a Linux one.
std::string airspace_file_read_as(std::string_view named);

// The airspace file `file` (as the reader opens it) as the user gave it: the web address `url` when
// the file is the copy kept of that address (is_web_copy_path in the airspace folder), else the file.
// What a run tells of the file names it so, never by the copy's digest name.
std::string airspace_name_given(std::string_view file, std::string_view url);

// Where a flight's zones are chosen, as its load left it: the airspace window, the working window with
// its rectangles of interest and the terrain's extent, the zones its plan disables, the frame, and the
// switches and classes of the choice. Taken from the records in force, the frame of the flight's
// terrain and the zones the flight's plan disables (airspace_place), so that the zones can be chosen
// later, on any thread, while the records serve the next flight.
struct AirspacePlace {
    as0002_t window;
    trn001_t terrain;
    trn002_t rects;
    rd_fpl_5_t disabled;
    Projection frame;
    bool coarse = false;        // Simplify_Distant_Airspace: coarser thinning away from the window
    bool show_unreach = false;  // zones anywhere in the window, not only over rectangles of interest
    OffsetArray<bool, 0, mxtyp - 1> qseltyp{};  // the classes selected
};
AirspacePlace airspace_place(const Projection& frame, const rd_fpl_5_t& disabled);
// The same in the frame in force with the zones the plan records disable (the map window's).
AirspacePlace airspace_place_in_force();

// An airspace file's text as taken for one flight from a run's keep (take_airspace_text): the file
// named, what its opening met, its lines decoded for the flight's frame (kept in the keep for the next
// flight), and whether its first problem was shown by an earlier read. Taking it tells nothing: the
// read that chooses the zones from it (read_airspace_taken) tells what the read tells.
struct AirspaceTextTaken {
    std::string named;          // the file as the settings name it (trimmed)
    std::string given;          // the file as the user gave it (airspace_name_given)
    std::string path;           // the file read (a Windows path made a Linux one)
    int status = 0;             // its opening's errno (0: opened)
    std::string why;            // why it could not be opened
    bool web_copy_missing = false;  // a web file's copy that is not there (told by its refresh)
    std::shared_ptr<const AsDecodedLines> decoded;  // opened: its lines decoded
    int read_status = 0;        // a read that failed part way: its status and why
    std::string read_why;
    bool problems_shown = false;
    bool read_from_disk = false;  // read now, not taken from what the keep held
};
// Takes the text of the file as000c.aspfile from `keep` (read once while unchanged) and its lines
// decoded for the frame `frame`, with room for maxzon zones and maxpts points. Throws std::bad_alloc
// when the memory runs out.
AirspaceTextTaken take_airspace_text(AirspaceTextKeep& keep, const Projection& frame, int32_t maxzon, int32_t maxpts);

// Reads the file as000c.aspfile into the display arrays, which grow (from whatever room they have,
// none included) to what the read keeps, within the room maxzon zones and maxpts points (for the
// settings in use: airspace_room()); at most maxzon - 1 zones are kept, and given back as the value
// info.airspace (the zones chosen for the airspace window as0002 and the rectangles of interest of
// the flight, the zones its plan disables left out, the classes selected as0001.qseltyp). The caller
// passes nbzon 0. No record is written: the map window fills its store from the value
// (fill_airspace_records). nav is not used. Bad records are skipped: the first
// problem of the file is shown in a box, the others are logged, and the count of skipped records is
// logged once. A full room stops the reading: the zone in progress and the rest of the file are left
// out, and counted. With `keep`, the file's text comes from it (read once while unchanged). A read that meets no zone
// at all in the file named (the file missing, not a regular file, too large, unreadable, or no "AC" line in it) failed,
// with the reason in words in `read`; a file whose zones all lie away from the flight was read. Throws std::bad_alloc
// when the memory runs out.
AsReadInfo read_airspace(int32_t nav, AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp,
                         int32_t maxzon, int32_t maxpts, AirspaceTextKeep* keep = nullptr);
// The same at the place `place` (its frame the flight's terrain's) in place of the records in force.
AsReadInfo read_airspace_at(const AirspacePlace& place, AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon,
                            AsPoints& pp, int32_t maxzon, int32_t maxpts, AirspaceTextKeep* keep);

// The same read from a text taken for the flight (take_airspace_text) at the place `place`: it reads
// no record of the flight, so that it may run on any thread once the flight's load is done. Writes no
// file: a read with the airspace list (-list) or the debug listing (-d) is made by read_airspace.
AsReadInfo read_airspace_taken(AsPens& sp, AsBrushes& sb, int32_t& nbzon, AsZones& zon, AsPoints& pp, int32_t maxzon,
                               int32_t maxpts, const AirspaceTextTaken& text, const AirspacePlace& place);

// Whether `path` is an airspace file as read_airspace reads one: "" when a zone ("AC" record) is in it,
// else why not, in the language of the messages.
std::string airspace_file_problem(const std::string& path);

// The checks the settings' downloaded web files pass before they replace their copies (update_webfile):
// the outlanding fields as read_cup takes landable fields (cup_file_problem), the airspace as above, the
// polar table as read_pol takes a glider (polar_table_problem).
WebCopyChecks web_file_checks();

// The airspace file of the settings could not be read at all (no room for the arrays): that read's
// value, with the reason.
AirspaceRead airspace_not_read(const std::string& reason);

// True when airspace checking is asked for (`checking`) and a file is named (`named`, trimmed), but
// `read`, the read of that file, failed: airspace is then not checked for the flight in hand. The
// one-argument form takes the switch and the file of the settings in force (as0003.qcheckas,
// as000c.aspfile).
bool airspace_unchecked(const AirspaceRead& read, bool checking, const std::string& named);
bool airspace_unchecked(const AirspaceRead& read);

// Appends the point (landscape metres) at index npt of pp unless it lies within the thinning
// distance of the last point stored (qnew true, or npt 0, keeps it whatever the distance).
// 1 appended, 0 dropped as too close, -1 no room (maxpts points held, or pp's own room).
int32_t add_point(float xx, float yy, int32_t& npt, AsPoints& pp, bool qnew,
                  int32_t maxpts = std::numeric_limits<int32_t>::max());

// The thinning distance for a point: 16 m, or with Simplify_Distant_Airspace (as0003.qcoarsedist)
// growing steps away from the airspace window.
float get_min_dist(float x, float y);

// Closes the outline of zone entry nz (its first point in zon, its last npt - 1): more than two
// points and the last farther than 50 m from the first: a copy of the first is appended (when there
// is room, else it replaces the last); otherwise the last becomes the first.
void check_close(int32_t nz, const AsZones& zon, AsPoints& pp, int32_t& npt,
                 int32_t maxpts = std::numeric_limits<int32_t>::max());

// True when zone entry nz - 1 concerns the map: a point inside the airspace window over a rectangle
// of interest (any point in the window when qglob or as0003.qshow_unreach_as), or its box and the
// window overlapping corner-wise. A zone with fewer than two points is never kept.
bool in_map(int32_t nz, const AsZones& zon, const AsPoints& pp, bool qglob);

// The -list file's name: the airspace file's name up to its last ".txt" followed by "_LIST.txt";
// "_LIST.txt" (current folder) when the name holds no ".txt".
std::string as_list_file_name(const std::string& aspfile);
// The debug listing of an airspace read with debug output on (-d), in the state folder.
inline constexpr const char* kAirspaceDebugFile = "ASP.txt";
