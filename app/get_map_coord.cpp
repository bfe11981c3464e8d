#include "app/get_map_coord.hpp"

#include "foundation/atomic_write.hpp"

#include "app/setup_exchange.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "setup_programs/map_area_form.hpp"
#include "shared/constants.hpp"
#include "shared/shared_state.hpp"

namespace {

void error_box(const std::string& text, int32_t level = s_error) {
    std::string msg = text;
    int32_t st = level;
    error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
}

// Areas chosen for the flight being loaded: the first download, and the one more that is asked when
// the first did not cover the flight. A download has been made in this load while qgot_srtm is set
// (the load road clears it when a load starts).
int g_areas_chosen = 0;

}  // namespace

int32_t get_map_coord() { return run_map_area_editor().result; }

MapAreaRun run_map_area_editor() {
    const bool fr = cmndta001.qfr;
    const bool again = rguard00.qgot_srtm;
    if (!again) g_areas_chosen = 0;
    if (again && g_areas_chosen >= 2) {
        // Twice downloaded and still not covered: asking round after round would never end.
        log_message_f(fr ? "{W}\"Le terrain téléchargé ne couvre toujours pas ce vol : plus de téléchargement\""
                         : "{W}\"The terrain downloaded still does not cover this flight: nothing more is downloaded\"");
        error_box(fr ? "Le terrain téléchargé ne couvre toujours pas ce vol : rien de plus n'est téléchargé./"
                       "Choisissez une zone qui contient le vol et 30 km autour, ou un terrain avec Config. > Terrain (IGC)."
                     : "The terrain downloaded still does not cover this flight: nothing more is downloaded./"
                       "Choose an area that holds the flight and 30 km around it, or a terrain with Setup > Terrain (IGC).",
                  s_warning);
        return {0, SetupLaunch::ran, {}};
    }
    const SetupExchange x = make_setup_exchange("Rangeguard_Map_TMP_", ".txt");

    setup::MapArea box;
    box.lat_min = mapmap02.min_lat;
    box.lat_max = mapmap02.max_lat;
    box.lon_min = mapmap02.min_lon;
    box.lon_max = mapmap02.max_lon;
    box.terrain = rguard02.qgentrn ? trimmed(rguard01.new_trnfile) : std::string();
    box.delete_grid = rguard02.qdelasc;
    {
        std::string why;
        if (write_file_atomic(x.file, setup::format_map_area(box), why) != 0) {
            error_box(slash_safe(x.file) + (fr ? " Ecriture impossible" : " Error writing"));
            remove_setup_exchange(x);
            return {0, SetupLaunch::ran, {}};
        }
    }
    const SetupFileStamp before = setup_file_stamp(x.file);

    const SetupRun run = run_setup_program("rangeguard-map-setup", x.file);
    int32_t result = run.cmd_status != 0 ? -1 : run.exit_code;
    if (run.launch != SetupLaunch::ran) {
        // Nothing is downloaded; the window says why (a batch run gives its own reason).
        if (!rguard02.qbatch) error_box(setup_not_run_text(run, false));
    } else if (run.cmd_status == 0 && run.exit_code == 32) {
        const std::string log = slash_safe(state_file("Map_Setup_Logfile.txt"));
        error_box(fr ? "Problème de configuration/Voir le fichier : " + log : "Setup problem/See file: " + log);
    } else if (run.cmd_status == 0 && run.exit_code > 0) {
        const SetupFileStamp after = setup_file_stamp(x.file);
        setup::MapArea a;
        std::string why;
        if (!setup_file_changed(before, after)) {
            // An editor that failed without choosing: nothing to download (not the last area again).
            console_free("map setup: the area file was not changed; nothing read back");
            error_box(fr ? "L'éditeur de zone n'a rendu aucune zone (code " + std::to_string(run.exit_code) +
                               ") : pas de téléchargement./Voir le fichier : " + slash_safe(state_file("Map_Setup_Logfile.txt"))
                         : "The map-area editor gave no area (code " + std::to_string(run.exit_code) +
                               "): nothing is downloaded./See file: " + slash_safe(state_file("Map_Setup_Logfile.txt")),
                      s_warning);
            result = 0;
        } else if (!setup::parse_map_area(after.bytes, a, why) || !(why = setup::map_area_problem(a, fr)).empty()) {
            // A download of an area nobody chose is worse than none.
            console_free("map setup: " + why);
            error_box(fr ? "La zone rendue par l'éditeur de zone est inutilisable : pas de téléchargement./" + why
                         : "The area returned by the map-area editor cannot be used: nothing is downloaded./" + why);
            result = 0;
        } else if (again && !(why = setup::map_area_warning(a, box, fr)).empty()) {
            // The second area for this flight must serve it: a third round is not asked.
            console_free("map setup: " + why);
            error_box(fr ? "Le terrain déjà téléchargé ne couvre pas ce vol, et la nouvelle zone non plus : pas de "
                           "téléchargement./" + why
                         : "The terrain already downloaded does not cover this flight, nor does the new area: nothing is "
                           "downloaded./" + why,
                      s_warning);
            result = 0;
        } else {
            ++g_areas_chosen;
            // The map-area file of this download (the flight's box, the terrain and the delete flag
            // chosen), kept where downloads go for the map-area editor started on its own (the menu).
            setup::MapArea kept_area = box;
            kept_area.terrain = a.terrain;
            kept_area.delete_grid = a.delete_grid;
            std::string kept_why;
            const std::string kept = setup::kept_map_area_file(downloads_folder());
            if (write_file_atomic(kept, setup::format_map_area(kept_area), kept_why) != 0)
                console_free("map setup: " + kept + " not kept: " + kept_why);
            mapmap02.min_lat_map = static_cast<float>(a.lat_min);
            mapmap02.max_lat_map = static_cast<float>(a.lat_max);
            mapmap02.min_lon_map = static_cast<float>(a.lon_min);
            mapmap02.max_lon_map = static_cast<float>(a.lon_max);
            rguard01.new_trnfile = a.terrain;
            rguard02.qdelasc = a.delete_grid;
            rguard02.qgentrn = !trimmed(rguard01.new_trnfile).empty();
            console_free("map setup: " + rguard01.new_trnfile + " " + std::to_string(rguard02.qgentrn) + " " +
                         std::to_string(rguard02.qdelasc));
        }
    }
    remove_setup_exchange(x);
    return {result, run.launch, run.program};
}
