#include "app/batch_names.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "airspace/airspace.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "check/check_local.hpp"
#include "check/check_reports.hpp"
#include "foundation/file_account.hpp"
#include "foundation/file_read.hpp"
#include "foundation/log_loss.hpp"
#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/path_separators.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "reach/get_lz.hpp"
#include "reach/reachable.hpp"
#include "settings/settings_paths.hpp"
#include "settings/update_webfile.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "terrain/geogra.hpp"

// The flight file a name given to the run loads (a name without an extension is a track: ".ftr"
// appended); "" for a name the load refuses.
std::string flight_as_loaded(const std::string& name) {
    std::string file = name, ext;
    return flight_file_kind(file, ext) ? file : std::string();
}

// The file name without its folder.
std::string base_name(const std::string& path) { return std::string(path_file_name(path)); }

namespace {

// A name as a folder blind to case compares it (ASCII letters in lower case).
std::string case_key(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

// The names of each flight of the run (`flights`, each file once), by one rule: the first flight of a
// stem keeps it; a later flight whose stem an earlier one has (in any case) takes the stem followed by
// "_2", "_3", ..., the first that no flight of the run has or takes. Every flight whose file name
// another flight of the run has (in any case) is shown in the report as it was named to the run.
std::vector<NamesInRun> names_in_run(const std::vector<std::string>& flights) {
    std::vector<std::string> stems, files;
    for (const std::string& f : flights) {
        const std::string loaded = flight_as_loaded(f);
        const std::string file = loaded.empty() ? f : loaded;
        stems.push_back(output_names(file).profile_stem);
        files.push_back(case_key(base_name(file)));
    }
    std::vector<std::string> plain;  // every flight's own stem, as a folder blind to case sees it
    for (const std::string& s : stems) plain.push_back(case_key(s));
    std::vector<std::string> taken;
    std::vector<NamesInRun> names(flights.size());
    for (std::size_t k = 0; k < flights.size(); ++k) {
        if (std::count(files.begin(), files.end(), files[k]) > 1) names[k].shown = flights[k];
        std::string key = plain[k];
        if (std::find(taken.begin(), taken.end(), key) != taken.end()) {
            for (int n = 2;; ++n) {
                const std::string s = stems[k] + "_" + std::to_string(n);
                key = case_key(s);
                if (std::find(taken.begin(), taken.end(), key) == taken.end() &&
                    std::find(plain.begin(), plain.end(), key) == plain.end()) {
                    names[k].stem = s;
                    break;
                }
            }
        }
        taken.push_back(key);
    }
    return names;
}

// The outputs the check of flight `flight` writes with the settings `set`, under their first names, as
// the run names them (`names`).
std::vector<PlannedOutput> flight_outputs(const std::string& flight, const NamesInRun& names, const CheckSettings& set) {
    std::vector<PlannedOutput> v = planned_flight_outputs(flight_as_loaded(flight), set);
    if (!names.stem.empty())
        for (PlannedOutput& o : v)
            if (o.use == FileUse::track_profile) o.path = "Tracks/" + names.stem + ".csv";
    return v;
}

// The flights, each named once: a flight named again (the same file through any path: "a/../a.igc",
// a hard link) is checked once, and said once on standard output and in the log.
std::vector<std::string> each_flight_once(const std::vector<std::string>& flights) {
    const bool fr = cmndta001.qfr;
    struct Seen {
        std::string name;
        FileId id;
    };
    std::vector<std::string> once;
    std::vector<Seen> seen;  // the flights that are files
    for (const std::string& f : flights) {
        const std::string loaded = flight_as_loaded(f);
        const std::optional<FileInfo> st = loaded.empty() ? std::nullopt : file_info(loaded);
        if (st && st->kind == FileKind::regular) {
            const auto it =
                std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.id == st->id; });
            if (it != seen.end()) {
                const std::string& first = it->name;
                const std::string text = fr ? f + " : le même vol que " + first + ", nommé deux fois : contrôlé une fois"
                                            : f + ": the same flight as " + first + ", named twice: checked once";
                log_message_f("\"" + text + "\"");
                const std::string line = to_terminal_text(text) + "\n";
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
                continue;
            }
            seen.push_back({f, st->id});
        }
        once.push_back(f);
    }
    return once;
}
