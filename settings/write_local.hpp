// Writing the settings: the template Rangeguard_default.ini of the program folder is copied line by
// line into the target, each line of a known key getting the current value in its written form. A
// number is written so that the next reading gives the program the very value it holds: in its usual
// form when that reads it back, else in the unit it is held in (metres, km/h), else with the decimals
// it needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Writes the current settings to `file` (a name without a folder is taken in settings_folder(), a
// Linux path exactly as given). The whole text is made first; values are written whole (a line that
// no reader could take back, longer than settings_line_max, fails the run). An existing target is
// then saved as a new backup beside it (write_backup: the same name followed by ".bak", or ".bak_2",
// ".bak_3", ... when that is taken: a backup already there is never replaced), and the new text
// replaces the target; both are written like write_file_atomic writes (a complete file or none, the
// mode kept, a read-only target refused and left as it is). A link at the target (the user's own) is
// written through to its target; a link at a backup's name is kept and never written through.
struct SettingsWritten {
    bool failed = false;  // each failure is reported
    std::string backup;   // the backup written ("" when there was no earlier file)
};
SettingsWritten write_local_settings(const std::string& file);
// The same; true when the run FAILED, false when the file was written.
bool wr_local_ini(const std::string& file);

// The written form of the current value of one key (the text after "="), as wr_local_ini writes it;
// `exchange` selects the terrain and map image in use for "TrnFile" and "MapFile". Not for
// "CupFile", which writes one line per entry. False when the writer does not know the key.
bool written_value(std::string_view key, bool exchange, std::string& value);

// The keys the writer knows, in the order of its table (for tests and tools).
std::vector<std::string_view> settings_written_keys();
