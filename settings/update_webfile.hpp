// Keeping a local copy of a reference file published on the web up to date (outlanding fields,
// airspace, glider polars, the elevation service's key file).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/platform/files.hpp"
#include "shared/shortfall.hpp"

// Who may read a local copy: the user's usual file mode, or the user alone (a file holding a secret).
enum class WebCopyAccess { shared, owner_only };

// What became of one refresh.
enum class WebCopyOutcome {
    not_checked,   // no check made: web updates off, checked recently, no address configured
    up_to_date,    // the local copy is as new as the web copy (also: a conditional download got 304)
    updated,       // the web copy was downloaded over the local copy
    declined,      // the user answered no
    check_failed,  // the server gave no answer to the header request (warning)
    failed,        // the download failed, or the local name or its folder is unusable (error)
};

// What one refresh gave.
struct WebCopyResult {
    std::string path;     // the local copy's path (whether or not it exists); "" for an unusable name
    WebCopyOutcome outcome = WebCopyOutcome::not_checked;
    std::string address;  // the web address, as refreshed
    std::string lost;     // "" when the run has a fresh copy or chose to keep its own; else what it lacks
    int64_t copy_time = -1;  // the local copy's modification time after the call (seconds since 1970,
                             // UTC); -1 when there is no copy
    // What the run could not get from this address, as a shortfall ({address, lost}): the address, and
    // what was lost in the language of the messages ("the check failed: the server answered HTTP 404;
    // the copy of 2024-06-04 16:05 UTC is used", "the download failed: too many redirects (a redirect
    // loop); there is no copy of it"). Meaningful when lost is not blank.
    Shortfall shortfall() const { return {address, lost}; }
};

// Whether a downloaded file is of its kind, as its reader takes it: `file` is the downloaded file's path;
// the answer is "" when the reader takes it, else why not in the language of the messages ("no
// landable field (style 2 to 5) in it"). An empty check takes any file that is not empty.
using WebCopyCheck = std::function<std::string(const std::string& file)>;

// The checks of the settings' web files, one per kind: the outlanding fields (a CUP file with landable
// fields), the airspace (an OpenAir file with zones) and the glider polar table (with gliders).
struct WebCopyChecks {
    WebCopyCheck fields;
    WebCopyCheck airspace;
    WebCopyCheck polars;
};

// Whether a check made on the day `last` is due again on the day `today` (both YYYYMMDD, local time)
// with an interval of `interval` days: when `today` is at least `interval` calendar days after `last`,
// counted across months, years and leap days (a check on 2026-12-28 with 7 days comes again on
// 2027-01-04). A record that is no date, or a date after today (a clock set back), is due.
bool web_check_due(int32_t last, int32_t today, int32_t interval);

// The local name of the copy of the web file `url`: the address's last part (after its last "/") with
// a short digest of the whole address (eight hexadecimal digits of its 32-bit FNV-1a hash) before the
// extension, so that two addresses never share one copy: ".../clubA/fields.cup" gives
// "fields-<digest>.cup", ".../clubB/fields.cup" another digest; a last part without a "." gets the
// digest at its end. "" when the last part is blank, "." or "..".
std::string web_copy_name(std::string_view url);

// The name copies of `url` had before they carried the address's digest: the address's last part
// ("fields.cup"); "" when it has none. A copy kept under it is used until a copy of the new name comes.
std::string web_copy_earlier_name(std::string_view url);

// Whether `path` is where update_webfile keeps the copy of `url` in `folder` (see web_copy_path): under
// the copy's name (web_copy_name) or under its earlier name (web_copy_earlier_name).
bool is_web_copy_path(std::string_view path, std::string_view folder, std::string_view url);

// Where update_webfile keeps the local copy `locfile` of `folder`: in the downloads folder
// (downloads_folder() of foundation/paths.hpp: beside a portable program, $XDG_DATA_HOME/rangeguard/ for
// an installed one) when `folder` is blank; in that folder's sub-folder `folder` when it is relative
// ("Airspace\" or "Airspace/"); in `folder` itself when it is absolute. Never in the current folder,
// unless the program folder is unknown.
std::string web_copy_path(std::string_view folder, std::string_view locfile);

// A folder that downloads go into, opened without following a symbolic link: `base` (an absolute
// folder; the folders above its last part are taken as they are) and each folder of `sub` below it
// ("Airspace", "Maps"), made when missing (only when `make` is true). A part of that chain that is a
// symbolic link or no folder is refused: nothing is made below it and `why` says which part, in the
// language of the messages. The files of a download are made, moved and removed relative to fd(), so
// a link planted in the chain after the opening is never followed either.
class DownloadFolder {
public:
    DownloadFolder(std::string_view base, std::string_view sub, bool make);
    ~DownloadFolder();
    DownloadFolder(const DownloadFolder&) = delete;
    DownloadFolder& operator=(const DownloadFolder&) = delete;

    bool ok() const { return dir_.open(); }
    const HeldFolder& held() const { return dir_; }
    const std::string& path() const { return path_; }  // with its trailing '/'
    const std::string& why() const { return why_; }
    // True when the folder (or a folder of its chain) does not exist and was not made.
    bool missing() const { return missing_; }

private:
    HeldFolder dir_;
    std::string path_;
    std::string why_;
    bool missing_ = false;
};

// Refreshes the local copy web_copy_path(folder, locfile) from `url`:
//  - At most once per Auto_Update_Data days (0 never, negative every call; the day of the last check
//    that reached the server is kept in the local path followed by "__LAST_CHECK.txt": a check that
//    failed counts for nothing, the next call checks again), it asks the server for the file's
//    modification date and downloads the file when the web copy is newer than the local one (by the
//    minute) or there is no local copy. A server that gives no usable date is downloaded from when
//    there is no copy or the copy is at least Auto_Update_Data days old (one day at least).
//  - `qas0` asks the user first. An unattended run (the dialogs answered by a script, or no display
//    and no terminal: dialog_backend_name() "script" or "none") is never asked: it takes the
//    question's default, yes, and says so in the log. `qsi0` shows no warning or error box (the log
//    still gets them).
//  - Requests fail on HTTP errors and are bounded in time and size; the download is conditional on the
//    local copy's date and goes to a fresh temporary file beside the copy that replaces it only when
//    it is a non-empty answer that `check` takes (its reader finds a file of its kind in it), the old
//    copy being kept with ".bak" appended. An answer that is not of its kind (an HTML page answered
//    with 200, a file cut short) replaces nothing: told as a failed download, with the check's reason.
//  - When `locfile` is the address's copy name (web_copy_name) and no copy of that name is there, a
//    copy kept under the earlier name (web_copy_earlier_name) in the same folder is the copy: its path
//    is the result's and its date decides the download, until a download brings a copy of the new name
//    (the earlier copy is then left as it is, unused).
//  - The copy's folder is opened as a DownloadFolder (from the downloads folder, or from `folder`
//    when it is absolute): a folder of the chain that is a symbolic link is refused with an error,
//    nothing is written. A symbolic link at the copy's own name is never read as the copy: it is
//    removed (the file it points to is untouched) with a warning, as no copy. No file is ever
//    written through a link planted at its name.
//  - With WebCopyAccess::owner_only the copy and its backup are readable by the user alone (mode 0600).
// Every outcome is logged; warnings and errors are counted. The result says what the run lacks
// (WebCopyResult::lost): a failed check or download with its cause (an HTTP status, a redirect loop,
// an unreachable server, a time-out, the size bound, the download library missing) and the date of the
// copy used instead, or that there is no copy at all. `locfile` must be a plain name: one holding a
// folder separator or ".." is refused. A blank `url` (an address the installation does not
// configure) fetches nothing and only says so in the log.
WebCopyResult update_webfile(std::string_view url, std::string_view folder, std::string_view cmt,
                             std::string_view locfile, bool qas0 = true, bool qsi0 = false,
                             WebCopyAccess access = WebCopyAccess::shared, const WebCopyCheck& check = {});
