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

// Longest settings line read or written: a longer line is cut. Long enough for any Linux path.
inline constexpr std::size_t settings_line_max = 4096;

// Largest half side of the reach grid ("Max_Reachable_Area_Size"), in 90 m cells: the grid of
// 2 x 4000 + 1 cells per side (720 km) keeps its cell arrays (20 bytes a cell) near 1.3 GB and every
// cell index within 32 bits. A larger size is cut to it with a warning in the log.
inline constexpr int32_t reach_half_side_max = 4000;

// What one reading found, for the caller that decides whether the file may be rewritten.
struct SettingsReadInfo {
    bool exists = false;  // a file of that name is there (readable or not)
    int error = 0;        // 0, or the errno of a file that could not be read (reported in a box)
    int nkeys = 0;        // lines whose key the reader knows (0: nothing was recognised)
};

// Gives every member that a settings key fills its start-up value, with the installation's default
// outlanding-field address, when one is configured, as the only CUP file and its default airspace
// address as the airspace file (settings/web_config.hpp). The display
// units are left alone (init_units sets them).
void init_local_settings();

// Reads one settings file into the settings records, then completes the settings: CUP and airspace
// files given as web addresses are refreshed (update_webfile) and replaced by their local names, the
// file's wind becomes the wind vector, a map image is derived from the terrain file when none is set,
// and the airspace switches are tidied. `file` is opened as given. A line whose value cannot be read
// is skipped with a warning in the log naming the file and the line; the other lines still apply.
// Lines may end in LF, CRLF or CR alone; UTF-8 (with or without its mark) and UTF-16 with its
// byte-order mark are read. Only a regular file of sane size is opened: a folder, a FIFO or an
// unreadable file brings an error box naming it and reads nothing.
// Result: 1 when every line was applied; otherwise 2 when two key-binding lines carried the same
// non-zero code, else 0. A missing file reads nothing (result 1) and still runs the completion.
// `info`, when given, receives what the reading found.
int32_t rd_local_ini(const std::string& file, SettingsReadInfo* info = nullptr);

// The wind of the settings: the wind vector the last settings file read gave (rd_local_ini records it
// each time; calm from the start-up values on). A flight without a wind of its own (a foreign IGC
// without a plan) is checked with it, so a wind set later in the settings editor or by "Load setup"
// counts from the next load on.
struct SettingsWind {
    float wnd_x = 0.0f;  // m/s, landscape frame
    float wnd_y = 0.0f;
    bool qwind = false;
};
const SettingsWind& settings_wind();
// Records the current wind vector (wnd_x, wnd_y, qwind) as the settings' wind.
void keep_settings_wind();

// Wind of the settings (speed km/h, direction the wind comes from, degrees) to the wind vector
// wnd_x, wnd_y (m/s, landscape frame) and qwind; speeds of 200 km/h and more are capped.
void set_wind(float speed, float direction);
// The inverse: the current wind vector as km/h and degrees (0..360); also sets qwind.
void get_wind(float& speed, float& direction);

// The keys the reader knows, in the order of its table (for tests and tools).
std::vector<std::string_view> settings_read_keys();

// Applies one key and value as a line of a settings file would be applied (to the settings records,
// in the unit system in force): 0 when applied or ignored, non-zero when the value cannot be read.
// The settings editor checks the values it is about to save with it.
int32_t apply_settings_line(const std::string& key, const std::string& value);
