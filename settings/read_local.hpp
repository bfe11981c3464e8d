// The settings file: its key table, the start-up values of the settings it carries, the reader, and
// the two wind conversions.
//
// A settings file holds flat lines "key=value" (or "key:value" when the line has no "="); "#" in the
// first column makes a comment; there are no sections. Keys are compared exactly. Values may carry
// unit words in any case (m, ft, km, nm, km/h, kph, kmh, kt); a bare number is read in the units in
// force at its line ("Units" changes them for the lines after it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/settings_text.hpp"
#include "settings/update_webfile.hpp"
#include "shared/shortfall.hpp"

// Longest settings line read or written: a longer line is not read (told). Long enough for any Linux path.
inline constexpr std::size_t settings_line_max = 4096;

// Largest half side of the reach grid ("Max_Reachable_Area_Size"), in 90 m cells: the grid of
// 2 x 4000 + 1 cells per side (720 km) keeps its cell arrays (20 bytes a cell) near 1.3 GB and every
// cell index within 32 bits. A larger size is cut to it with a warning in the log.
inline constexpr int32_t reach_half_side_max = 4000;


// Gives every member that a settings key fills its start-up value, with the installation's default
// outlanding-field address, when one is configured, as the only CUP file and its default airspace
// address as the airspace file (settings/web_config.hpp). The display
// units are left alone (init_units sets them).
void init_local_settings();

// The wind vector a settings file gives (calm when it has no Wind_Speed).
struct SettingsWind {
    float wnd_x = 0.0f;  // m/s, landscape frame
    float wnd_y = 0.0f;
    bool qwind = false;
};

// A line of a settings file that the reader did not take as written. Rule: a value is told when the
// value used differs from the value written, or when the program cannot use it at all: a number kept
// within its bounds (clamped) or not taken (ignored), text after a number (a decimal comma), a word,
// colour or flag the reader does not know (Check Airspace=2 is read as no), a value that cannot be read,
// a key that is no setting (a misspelt one), a line longer than settings_line_max, a CupFile line past
// the tenth, a web address naming no file. Not told: a value taken as written, with a unit word the
// reader knows, a direction brought within 0..360 (the same direction), an empty value (the setting
// keeps its value, as the file asks), the keys of the moving-map mode.
enum class SettingsNoteKind {
    taken_otherwise,  // the value is used otherwise than written (clamped, read in part, a word not known)
    ignored,          // the value is not taken: the setting keeps its value
    unreadable,       // the value cannot be read: the line is not applied
    unknown_key,      // the key is no setting: the line is not applied
    too_long,         // the line is longer than settings_line_max: not read
    not_used,         // a file name the program does not use (an eleventh CupFile, a web address naming no file)
};
struct SettingsNote {
    SettingsNoteKind kind = SettingsNoteKind::taken_otherwise;
    std::string file;     // the settings file, as the reading named it
    int line = 0;         // its line number (from 1)
    std::string key;
    std::string written;  // the value as written (a long line: its first 60 bytes)
    std::string used;     // what the program uses instead ("" when the setting keeps its value)
    std::string why;      // why, in the language of the messages
    std::string text;     // the whole sentence the log and standard error give: "<file> line 4: ..."
    // The note as a shortfall of the run: the file, and the sentence without the file's name.
    Shortfall shortfall() const;
};

// What one reading of a settings file found.
struct SettingsRead {
    int32_t result = 1;   // as rd_local_ini returns it
    std::string file;     // the file read, as given
    bool exists = false;  // a file of that name is there (readable or not)
    int error = 0;        // 0, or the errno of a file that could not be read (reported in a box)
    int nkeys = 0;        // lines whose key the reader knows (0: nothing was recognised)
    SettingsWind wind;    // the wind the file gave, as the wind vector
    std::vector<SettingsNote> notes;  // each line not taken as written, in file order
    // What the reading says of a pair of lines, each taken as written: a transition speed not above
    // the file's wind ("<file> line N: <line>: Transition_Speed (...) is not above Wind_Speed (...)...").
    std::vector<std::string> said;
    // The notes as shortfalls of the run, in file order.
    std::vector<Shortfall> shortfalls() const;
    // What the refresh of the CUP and airspace web addresses could not give, one line per address
    // (update_webfile's WebCopyResult::lost): a failed check or download with its cause and the date of
    // the copy used, or no copy at all.
    std::vector<Shortfall> web_lost;
};

// Reads one settings file into the settings records, then completes the settings: CUP and airspace
// files given as web addresses are refreshed (update_webfile) and replaced by their local names (each
// address its own copy, web_copy_name), what a refresh could not give kept in web_lost, the
// file's wind becomes the wind vector, a map image is derived from the terrain file when none is set,
// and the airspace switches are tidied. `file` is opened as given. A line whose value cannot be read
// is skipped with a warning in the log naming the file and the line; the other lines still apply.
// A key that is no setting (a misspelt one) gets such a warning too; the keys of the moving-map mode
// are passed over without one. Each line not taken as written is returned in the result's notes
// (SettingsNote); the reader says nothing on standard error itself (the run does: SettingsInUse::tell).
// Bare numbers above the file's first "Units" line are read in metric units (as at start-up); a file
// that selects no unit system leaves the units in force as they were. The file's text is split as
// split_settings_text splits it (foundation/settings_text.hpp): lines may end in LF, CRLF or CR alone;
// UTF-8 (with or without its mark) and UTF-16 are read. A line longer than settings_line_max is not
// read, and told with its number. Only a regular file of sane size is opened: a folder, a FIFO or an
// unreadable file brings an error box naming it and reads nothing.
// Result: 1 when every line was applied; otherwise 2 when two key-binding lines carried the same
// non-zero code, else 0. A missing file reads nothing (result 1) and still runs the completion.
// A downloaded web file replaces its copy only when `checks` takes it (update_webfile): the program
// passes its readers' checks; without them any answer that is not empty is taken.
SettingsRead read_settings(const std::string& file, const WebCopyChecks& checks = {});
// The same on the text of `file` read already (read_settings_text): `err` its errno, 0 when read.
SettingsRead read_settings(const std::string& file, const SettingsText& text, int err,
                           const WebCopyChecks& checks = {});
// The same, with its result alone.
int32_t rd_local_ini(const std::string& file);
// What the reader says of a settings text, in file order, each as the log says it: the lines not
// taken as written (the notes' texts) and what it says of a pair of lines (`said`). The lines are
// applied as read_settings applies them (the settings records change; the units in force are kept),
// without the completion: no web address is refreshed and no box is shown for a line. The settings
// editors tell the user of a file they open with it, in the reader's own words.
std::vector<std::string> settings_text_said(const std::string& file, const SettingsText& text);

// The settings in use: the file they came from and the wind it gave. The run that read them at
// start-up owns it; "Load setup" takes a new file and its wind (take), the settings editor's
// read-back a new wind only. A flight without a wind of its own (a foreign IGC without a plan) is
// checked with this wind, so a wind set in the settings editor or by "Load setup" counts from the
// next load on.
struct SettingsInUse {
    std::string source_file;  // "" before any reading
    SettingsWind wind;
    std::vector<Shortfall> notes_lost;  // the reading's lines not taken as written (its notes)
    std::vector<Shortfall> web_lost;    // what the reading's web refreshes could not give
    // What the run did to the file that a user must know, the settings in use being whole: a file
    // older than the program rewritten from its template at start-up (said on standard error at once
    // and in a batch's trailer, the run's status unchanged).
    std::vector<Shortfall> rewritten;
    void take(const SettingsRead& r) {
        source_file = r.file;
        wind = r.wind;
        notes_lost = r.shortfalls();
        web_lost = r.web_lost;
    }
    // What the settings in use could not give, for every flight the run checks: the lines of the
    // file not taken as written, then the web copies.
    std::vector<Shortfall> shortfalls() const {
        std::vector<Shortfall> v = notes_lost;
        v.insert(v.end(), web_lost.begin(), web_lost.end());
        return v;
    }
    // Says each note of a reading on standard error ("rangeguard: " and the note's text), each once
    // in the run however often its file is read again.
    void tell(const SettingsRead& r);

private:
    std::vector<std::string> told_;  // the notes said so far
};

// Whether a settings file's text holds a setting: "" when a line carries a key the reader knows; else
// why it is no settings file, in the language of the messages. Nothing is applied.
std::string settings_text_problem(const SettingsText& text);

// Reads back the settings the settings editor returned: `file` is a whole settings file written from
// the settings in use, then edited. As read_settings, except that each key of `reset` first takes its
// start-up value, so that a value emptied in the editor is empty (or the installation's default) in
// the running program as it is at the next start: for "CupFile" the list of CUP files is made again
// from the file's CupFile lines alone. Only keys the editor may empty are reset (settings_key_clearable).
SettingsRead rd_setup_exchange(const std::string& file, const std::vector<std::string>& reset,
                               const WebCopyChecks& checks = {});
// The keys whose value the editor may empty: file names, lists and the window's place.
bool settings_key_clearable(std::string_view key);
// The keys rd_setup_exchange must reset after an edit from settings text `before` to `after`:
// "CupFile" when the CupFile lines' values changed, and each other clearable key whose value in force
// was not empty before and is empty after.
std::vector<std::string> settings_keys_to_reset(const std::string& before, const std::string& after);

// Wind of the settings (speed km/h, direction the wind comes from, degrees) to the wind vector
// wnd_x, wnd_y (m/s, landscape frame) and qwind; speeds of 200 km/h and more are capped.
void set_wind(float speed, float direction);
// The wind vector set_wind makes of a speed and a direction, without setting it.
SettingsWind wind_vector(float speed, float direction);
// The same, told on the console trace as set_wind tells it, without setting it.
SettingsWind wind_traced(float speed, float direction);
// The inverse: the current wind vector as km/h and degrees (0..360); also sets qwind.
void get_wind(float& speed, float& direction);
// The wind vector (wnd_x, wnd_y), m/s in the landscape frame, as a speed in km/h and the direction it
// comes from in degrees (0..360; 0 in calm air): what get_wind gives of the current one.
struct WindReading {
    float speed = 0.0f;
    float direction = 0.0f;
};
WindReading wind_reading(float wnd_x, float wnd_y);

// The keys the reader knows, in the order of its table (for tests and tools).
std::vector<std::string_view> settings_read_keys();

// ---- What the reader does with a value -----------------------------------------------------------------
//
// The bounds of the numbers the reader keeps within a range or does not take. The reader applies them
// and the settings editor tells the user of them from this one table, so that what is saved is what
// the program uses.
struct SettingsBound {
    std::string_view key;
    float lo;             // a smaller value is raised to it (lowest float: no lower bound)
    float hi;             // a larger value is cut to it (largest float: no upper bound)
    float ignored_below;  // a value below it is not taken, the setting keeps its value (lowest: none)
    bool ignored_at;      // ... nor a value equal to it
    std::string_view unit;  // the unit the bounds are in, as the program keeps the value ("" none)
};
// The table, in the reader's key order; nullptr for a key without bounds.
const std::vector<SettingsBound>& settings_bounds();
const SettingsBound* settings_bound(std::string_view key);
// A number of the settings as the reader's messages and the editor's hints write it, with its unit
// when one is given: "600 s", "1000 m", "10%" (no blank before a percent sign), "2.5".
std::string settings_number_text(float x, std::string_view unit = {});

// How the reader took one value.
enum class ValueUse {
    as_written,  // taken as written (an empty value: the setting keeps its value)
    wrapped,     // a wind direction brought into 0..360 (-90 is 270)
    clamped,     // a number outside the table's bounds: the nearest bound is used
    ignored,     // a number the table does not take: the setting keeps its value
    misread,     // text the reader takes otherwise than it is written: a word a list of words does not
                 // hold, a colour it does not know, text left after a number
};
struct SettingsValueCheck {
    int32_t status = 0;     // 0 applied or ignored; non-zero: the value cannot be read
    ValueUse use = ValueUse::as_written;
    std::string used;       // the value the program uses ("600", "1000 m", "270", "#7F7F7F", "0")
    std::string reason;     // why it differs from what is written, in the language of the messages
};
// What a user is told of a value the program takes otherwise than written ("" when it is taken as
// written or cannot be read): "will be used as 600 (above 600)", "ignored (0 or below): the setting
// keeps its value", in the language of the messages.
std::string settings_value_note(const SettingsValueCheck& c);

// What a pilot is told when the transition speed (km/h) is not above the wind speed (km/h): the check
// would then take a glide into the wind as costing no height. "" when it is above.
std::string transition_speed_note(float vtrans_kmh, float wind_kmh, bool fr);

// Applies one key and value as a line of a settings file would be applied (to the settings records,
// in the unit system in force), and says how the value was taken (status 0 when applied or ignored,
// non-zero when the value cannot be read). The settings editor checks the values it is about to save
// with it.
SettingsValueCheck check_settings_line(const std::string& key, const std::string& value);

// The text left after the number a single-number value starts with (blanks around it trimmed): ""
// when the value is one number, optionally followed by one of the unit words `units` (any case),
// and nothing else. "30,5" leaves ",5"; "300 m" with the unit m leaves "".
std::string text_after_number(std::string_view value, const std::vector<std::string_view>& units = {});
// Whether that text is a decimal comma and the digits after it ("30,5" leaves ",5"): the reader and
// the editors then say that the decimal point is written '.'.
bool starts_decimal_comma(std::string_view rest);
