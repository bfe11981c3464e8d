#include "app/run_selection.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/map_hooks.hpp"
#include "app/load_services.hpp"
#include "app/map_window_road.hpp"
#include "app/open_file.hpp"
#include "app/param_list.hpp"
#include "app/rg_batch.hpp"
#include "foundation/logfile.hpp"
#include "foundation/platform/desktop.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "settings/settings_paths.hpp"
#include "settings/setup_files.hpp"
#include "shared/shared_state.hpp"
#include "terrain/geogra.hpp"
#include "terrain/get_new_filenames.hpp"
#include "terrain/read_dir.hpp"
#include "terrain/read_trn.hpp"

namespace {

bool qfr() { return cmndta001.qfr; }

// Dialogs switched off (an unattended run) and no event script to drive the window: nobody would
// ever close it.
bool unattended_without_script() {
    const char* d = std::getenv("RANGEGUARD_DIALOGS");
    const char* s = std::getenv("RANGEGUARD_KIT_SCRIPT");
    return d && std::string(d) == "none" && !(s && *s);
}

// The window cannot open: said on the console, in the log and on standard error; the run fails.
int no_window(const std::string& en, const std::string& fr) {
    const std::string text = qfr() ? fr : en;
    log_message_f("\"" + text + "\"");
    std::fprintf(stderr, "rangeguard: %s\n", text.c_str());
    return kNoDisplayStatus;
}

int no_display() {
    return no_window("No display (DISPLAY is not set): the map window cannot open. "
                     "Use -B to check flights without a window.",
                     "Pas d'affichage (DISPLAY n'est pas défini) : la fenêtre de la carte ne peut pas s'ouvrir. "
                     "Utiliser -B pour contrôler des vols sans fenêtre.");
}

// A build without the map window: every run that would show the
// window or render its map image ends here, before anything is shown.
int no_window_in_build() {
    return no_window("This build of Rangeguard has no map window: nothing is shown and no map image is made. "
                     "Use -B to check flights without a window.",
                     "Cette version de Rangeguard n'a pas de fenêtre de carte : rien n'est affiché et aucune image "
                     "de carte n'est faite. Utiliser -B pour contrôler des vols sans fenêtre.");
}

int unattended() {
    return no_window("Dialogs are switched off (RANGEGUARD_DIALOGS=none) and no event script drives the window: "
                     "the map window is not opened. Use -B to check flights without a window.",
                     "Les dialogues sont désactivés (RANGEGUARD_DIALOGS=none) et aucun script ne pilote la "
                     "fenêtre : la fenêtre de la carte n'est pas ouverte. Utiliser -B pour contrôler des vols "
                     "sans fenêtre.");
}

}  // namespace

bool prepare_generation_files() {
    if (!rguard02.qgentrn && !rguard02.qgenmap) return true;
    if (!get_new_filenames()) return false;
    if (verdbg00.qdbg_l_0) console_free("TRN " + trimmed(trn00c.trnfile));
    rguard01.trnf_00 = trn00c.trnfile;
    rguard01.mapf_00 = rguard01.mapfile;
    const std::string trn = trimmed(trn00c.trnfile);
    rguard00.qdem = has_dem_ext(trn) || has_asc_ext(trn);
    int32_t ni = 0, nj = 0;
    get_trn_size(trn, ni, nj);
    if (ni > 0 && nj > 0) {
        const std::string map = rguard00.qdem ? std::string() : trimmed(rguard01.mapfile);
        console_free("Call UpdMap : " + map);
        UpdMap(map, trn, ni, nj, trn001.x_scn_mx, trn001.y_scn_mx);
    }
    return true;
}

int rangeguard_run(const CommandLine& cl, SettingsInUse& in_use) {
    // A terrain run's log tells the threads of its grid load as a flight's does.
    PassThreadsTold threads_told;
    if (rguard00.qcheck_cup || rguard02.qgentrn) {
        const TerrainLoad load = geogra_flight(LoadedFlight{}, load_neighbours(fields_of(lz0000)));
        log_pass_threads(threads_told, load.pass_threads);
        if (rguard02.qgenmap) {
            // The map window shows the landing fields gathered.
            if (load.fields.table) lz0000 = *load.fields.table;
            // The map image of the new terrain: rendered without a window.
            rguard00.nrelsha = 1;
            OptionVector c_opt{};
            int32_t last = 0;
            param_list(c_opt, last);
            if (!map_window_in_build()) return no_window_in_build();
            return open_map_window(c_opt, in_use, {});
        }
        return 0;
    }
    if (rguard02.qbatch) {
        // Foreign IGC files of a batch find their terrain in the catalogue as they do interactively.
        get_trn_list();
        return rg_batch(cl.files, in_use.wind, settings_file_path(cl.ini_file), in_use.web_lost, in_use.notes_lost,
                        in_use.rewritten);
    }

    // Nothing of the interactive run is done without the window to show it.
    if (!map_window_in_build()) return no_window_in_build();
    get_trn_list();
    // The flight named on the command line is the window's first load.
    const std::string first_flight = cl.files.size() == 1 ? cl.files.front() : std::string();
    if (!first_flight.empty()) rguard00.gotfile = 1.0f;
    console_free("Units " + std::to_string(units.nunitalt) + " " + std::to_string(units.nunitdis) + " " +
                 std::to_string(units.nunitv) + " " + std::to_string(units.nunitv_z) + " ndisreach " +
                 std::to_string(rguard00.ndisreach));
    if (verdbg00.qdbg_l_0) console_free("gotfile " + std::to_string(rguard00.gotfile) + " " + first_flight);
    if (rguard02.qgenmap) {
        const TerrainLoad load = geogra_flight(LoadedFlight{}, load_neighbours(fields_of(lz0000)));
        log_pass_threads(threads_told, load.pass_threads);
        if (load.fields.table) lz0000 = *load.fields.table;  // the map window shows the fields gathered
        rguard00.nrelsha = 1;
    }
    OptionVector c_opt{};
    int32_t last = 0;
    param_list(c_opt, last);
    if (!rguard02.qgenmap) {
        if (!desktop_available()) return no_display();  // else the kit would end the program on its own terms
        if (unattended_without_script()) return unattended();
    }
    return open_map_window(c_opt, in_use, first_flight);
}
