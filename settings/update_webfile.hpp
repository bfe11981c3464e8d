// Keeping a local copy of a reference file published on the web up to date (outlanding fields,
// airspace, glider polars, the elevation service's key file).
#pragma once

#include <string>
#include <string_view>

// Refreshes `locfile` (inside `folder`, or in the current folder when `folder` is blank) from `url`:
// at most once per Auto_Update_Data days (0 never, negative every call; the last check is kept in
// the local path followed by "__LAST_CHECK.txt"), it asks the server for the file's modification date
// and downloads the file when the web copy is newer than the local one or there is no local copy.
// `qas0` asks the user first; `qsi0` shows no warning or error box (the log still gets them).
// curl runs from an argument vector, fails on HTTP errors and is bounded in time; a download goes to
// a temporary file that replaces the local copy only when it is a non-empty answer, the old copy
// being kept with ".bak" appended. Every outcome is logged; warnings and errors are counted.
// `locfile` must be a plain name: one holding a folder separator or ".." is refused. A blank `url`
// (an address the installation does not configure) fetches nothing and only says so in the log.
void update_webfile(std::string_view url, std::string_view folder, std::string_view cmt, std::string_view locfile,
                    bool qas0 = true, bool qsi0 = false);

// The date of an HTTP "Last-Modified" value ("Tue, 04 Jun 2024 16:05:09 GMT") as YYYYMMDDhhmm;
// false when the text holds none.
bool web_stamp(const std::string& date, std::string& stamp);
