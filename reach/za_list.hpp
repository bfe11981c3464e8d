// The landing-area list and the selection flags of a landing-zone table: which fields take part in
// the check (apt(i).sel) and which difficulty classes are in use (quse(0..4)).
//
// A list file is plain text, one field name per line. A line selects every field whose name equals
// it exactly (case, leading and inner blanks count; trailing blanks and the line's CR do not); only
// its first 120 characters are read, so a line longer than a name (36 characters) selects nothing.
//
// The gathering of the landing zones applies the list named in the settings to the table it builds
// (apply_za_list), also in batch runs; the map window's menus and clicks apply a list and set the flags
// of the window's table (lz0000) through read_za_list and the setters below
// (mapwindow/landing_list.hpp). Everything runs on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/landing_records.hpp"

// Characters of a list line that are read.
inline constexpr std::size_t za_list_line_max = 120;

// True when the list line (its terminator already removed) names the field `name`.
bool za_list_line_matches(std::string_view line, std::string_view name);

// What reading a list file gave.
struct ZaListRead {
    bool read = false;                   // the file was read and applied
    std::string why;                     // not read: why, in words
    std::vector<std::string> unmatched;  // its names that name no field known, in the list's order, once each
    int32_t selected = 0;                // fields of the table it selects
};

// Reads the list file at `path` and applies it to the table `fields`: every field's selection and
// every class flag is cleared, then each listed field is selected and its class turned on. Not read,
// with nothing changed, when the file cannot be opened or is not a regular file (not read either, with
// the lines before it applied, when reading fails part-way). The names known are `known` (the
// names of every field read, near the flight or not; null: those of the table); a line that names none
// of them is unmatched (a blank line names nothing). Throws std::bad_alloc when the memory runs out.
ZaListRead apply_za_list(const std::string& path, Fields& fields, const std::vector<std::string>* known = nullptr);

// The list file the settings name (rguard01.listfile: in Windows form, or beginning with "%INST%\", the
// program folder), as a path; "" when none is named.
std::string settings_za_list_path();

// The file name write_list saves under: the chosen name without trailing blanks, with ".txt"
// appended unless it already ends with ".txt" (lower case).
std::string za_list_file_name(std::string_view chosen);

// The text of a list of the selected fields, one name a line without its trailing blanks, in the
// order of the table.
std::string za_list_text();

// Asks for a file name (save dialog) and writes the list of the selected fields; the name becomes the
// settings' list file. Cancelled: nothing changes. A file that cannot be written: nothing is written.
void write_list();

// nfil not 0: the user picks a list file (open dialog), which becomes the settings' list file and is
// applied; then the selection of fields 1..nb_lnd goes to apt_s1 (first value for field 1) and the
// five class flags to uza, as 0/1 (either pointer may be null). A cancelled dialog changes nothing.
// nfil 0: the list named in the settings is applied (nothing when none is set); apt_s1 and uza are
// not written. The settings' name may be in Windows form or begin with "%INST%\" (the program folder).
// True when a list file was read and applied.
bool read_za_list(int nfil, int* apt_s1 = nullptr, int* uza = nullptr);

// Class i (0..4) in use or not (itmp not 0), with the selection of every field of that class.
// Another class number changes nothing.
void set_use(int i, int itmp);

// The selection of fields 1..nb_lnd to atmp (first value for field 1) and the five class flags to
// itmp, as 0/1 (either pointer may be null).
void get_use(int* atmp, int* itmp);

// Selects (j not 0) or deselects the field of the window's number i (0 for the table's first field);
// a number outside the table changes nothing.
void set_apt_sel(int i, int j);
