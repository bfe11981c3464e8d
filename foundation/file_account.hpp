// The run's account of its files: every file the program opens for reading (through the file layer,
// foundation/file_read.hpp) and every file it writes (through the writers of foundation/atomic_write.hpp)
// is noted here by its identity (device and inode) with what it is to the run. A writer consults it
// before it writes: no output lands on a file the run reads, or on another output of the run; a reader
// consults it before it reads: the run never takes its own report, log or traces for an input.
//
// There is one account per process (a run); it lives as long as the process. A file noted by one path
// is found through any other (a hard link, "a/../a"); a note whose path no longer leads to that identity
// (the file was deleted or replaced since) is dropped when it is met, so a reused inode is never taken for
// the file it once was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/platform/system.hpp"

// What a file is to the run. A file the run makes and reads again (a terrain, an airport file, a map
// image, the settings file, the landing-area list) is written as what it is read as.
enum class FileUse : uint8_t {
    // Inputs.
    input,              // a file the run reads (nothing more said)
    flight,             // a flight to check
    settings,           // the settings file (also rewritten by the run)
    settings_template,  // the template the settings file is made from
    terrain,            // a terrain (.trn, .DEM, .asc)
    airports,           // a landscape's airport file (.apt)
    map_image,          // a map image (.bmp)
    airspace,           // the airspace file
    cup,                // a CUP file of landing fields
    landing_list,       // the landing-area list
    polars,             // the glider polar table
    flight_plan,        // a flight plan (.fpl)
    wine_registry,      // the Wine prefix's registry (user.reg)
    simulator_log,      // the simulator's Logs/Logfile.txt
    web_config,         // Rangeguard_web.cfg
    dialog_script,      // RANGEGUARD_DIALOG_SCRIPT
    program_data,       // a data file of the program (colour table, silhouette, fonts, images)
    web_copy,           // a local copy of a file from the web
    // Outputs.
    output,             // a file the run writes (nothing more said)
    report,             // the batch report
    log,                // the log
    dialog_log,         // RANGEGUARD_DIALOG_LOG
    summary,            // the summary of a flight
    geojson,            // the GeoJSON file of a flight
    settings_backup,    // the settings file's backup
    debug_listing,      // <flight>_LOCAL.txt (-d)
    airspace_debug,     // ASP.txt (-d)
    track_profile,      // Tracks/<flight>.csv (-d)
    reach_times,        // Rangeguard_reach_times.txt
    debug_trace,        // another trace: escape-route profiles, the reach engine's fault report, the relief trace
    airspace_list,      // the airspace list (-list)
    igc_written,        // an IGC file written from a checked flight
    altitude_check,     // the outlanding fields' altitude check (-chk)
};

// True for a file the run reads, false for one it writes.
bool file_use_is_input(FileUse use);
// True for an output that nothing of the program reads back: the report, the log, the summaries, the
// traces. The file layer refuses to read such a file of the run's own.
bool file_use_never_read(FileUse use);
// What the file is, as said in a sentence about the run: "the settings file of the run", "a CUP file
// of the run", "the summary of a flight of the run", "a file the run reads" (French with fr:
// "le fichier de réglages du contrôle", ...).
std::string file_use_phrase(FileUse use, bool fr);
// What the file is, alone: "the log", "the airspace debug listing" (French with fr: "le journal").
std::string file_use_noun(FileUse use, bool fr);

// One note of the account.
struct AccountNote {
    FileUse use = FileUse::input;
    std::string path;    // the path the file was opened by
    std::string flight;  // for an output of one flight: the flight file's name (without its folder)
    FileId id;           // the file: its device and number
};

// Notes that the run opened the file at `path`, of identity `id`, for `use`. A file noted again
// for the same use and flight is noted once.
void account_note(FileId id, const std::string& path, FileUse use, std::string_view flight = {});
// The same for the file `path` names now (links followed); nothing when there is none.
void account_note_path(const std::string& path, FileUse use, std::string_view flight = {});
// The notes of the file of identity `id`, the first noted first; notes that no longer hold are
// dropped on the way.
std::vector<AccountNote> account_find(FileId id);
// The notes of the file `path` names now (links followed); none when there is no such file.
std::vector<AccountNote> account_find_path(const std::string& path);
// Forgets the file of identity `id`: the run deleted it or put another file in its place.
void account_forget(FileId id);
// Every note held, in the order noted (a run's own account, for its log and for tests).
std::vector<AccountNote> account_notes();
// Empties the account (tests that play several runs in one process).
void account_clear();

// Why an output `use` (of the flight `flight`) may not be written over the file of identity `id`: ""
// when it may (the account holds nothing of it, or holds it as this same output, or an output
// that says nothing of itself replaces a file read without a word of what it is), else the
// phrase of what the file is with the path it was opened by ("the settings file of the run
// (/home/p/x.ini)").
std::string account_write_clash(FileId id, FileUse use, std::string_view flight, bool fr);
// Why the file of identity `id` may not be read for `use`: "" when it may, else what it is
// ("the report of the run").
std::string account_read_clash(FileId id, bool fr);

// True once per process and folder: the first writer in `folder` removes the temporaries that runs
// which are gone left there (see atomic_write.hpp).
bool account_first_visit(const std::string& folder);
