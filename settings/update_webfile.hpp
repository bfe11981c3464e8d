// Keeping a local copy of a reference file published on the web up to date (outlanding fields,
// airspace, glider polars, the elevation service's key file).
#pragma once

#include <string>
#include <string_view>

// Who may read a local copy: the user's usual file mode, or the user alone (a file holding a secret).
enum class WebCopyAccess { shared, owner_only };

// What became of one refresh.
enum class WebCopyOutcome {
    not_checked,  // no check made: web updates off, checked recently, no address configured
    up_to_date,   // the local copy is as new as the web copy (also: a conditional download got 304)
    updated,      // the web copy was downloaded over the local copy
    declined,     // the user answered no
    no_date,      // no usable modification date from the server (warning)
    failed,       // the download failed, or the local name is unusable (error)
};

struct WebCopyResult {
    std::string path;  // the local copy's path (whether or not it exists); "" for an unusable name
    WebCopyOutcome outcome = WebCopyOutcome::not_checked;
};

// Where update_webfile keeps the local copy `locfile` of `folder`: in the downloads folder
// (downloads_folder() of foundation/paths.hpp: beside a portable program, $XDG_DATA_HOME/rangeguard/ for
// an installed one) when `folder` is blank; in that folder's sub-folder `folder` when it is relative
// ("Airspace\" or "Airspace/"); in `folder` itself when it is absolute. Never in the current folder,
// unless the program folder is unknown.
std::string web_copy_path(std::string_view folder, std::string_view locfile);

// Refreshes the local copy web_copy_path(folder, locfile) from `url`: at most once per Auto_Update_Data
// days (0 never, negative every call; the last check is kept in the local path followed by
// "__LAST_CHECK.txt"), it asks the server for the file's modification date and downloads the file when
// the web copy is newer than the local one (by the minute) or there is no local copy. `qas0` asks the
// user first; `qsi0` shows no warning or error box (the log still gets them). Requests fail on HTTP
// errors and are bounded in time; the download is conditional on the local copy's date and goes to a
// fresh temporary file beside the copy that replaces it only when it is a non-empty answer, the old copy
// being kept with ".bak" appended. No file is ever written through a link planted at its name. With
// WebCopyAccess::owner_only the copy and its backup are readable by the user alone (mode 0600).
// Every outcome is logged; warnings and errors are counted. `locfile` must be a plain name: one
// holding a folder separator or ".." is refused. A blank `url` (an address the installation does not
// configure) fetches nothing and only says so in the log.
WebCopyResult update_webfile(std::string_view url, std::string_view folder, std::string_view cmt,
                             std::string_view locfile, bool qas0 = true, bool qsi0 = false,
                             WebCopyAccess access = WebCopyAccess::shared);
