#include "app/get_map_coord.hpp"

#include <fstream>

#include "app/setup_exchange.hpp"
#include "foundation/messages.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "setup_programs/map_area_form.hpp"
#include "shared/constants.hpp"
#include "shared/shared_state.hpp"

namespace {

void error_box(const std::string& text) {
    std::string msg = text;
    int32_t st = s_error;
    error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
}

}  // namespace

int32_t get_map_coord() {
    const SetupExchange x = make_setup_exchange("Rangeguard_Map_TMP_", ".txt");
    const bool fr = cmndta001.qfr;

    setup::MapArea box;
    box.lat_min = mapmap02.min_lat;
    box.lat_max = mapmap02.max_lat;
    box.lon_min = mapmap02.min_lon;
    box.lon_max = mapmap02.max_lon;
    box.terrain = rguard02.qgentrn ? trimmed(rguard01.new_trnfile) : std::string();
    box.delete_grid = rguard02.qdelasc;
    {
        std::ofstream out(x.file, std::ios::binary | std::ios::trunc);
        out << setup::format_map_area(box);
        out.close();
        if (!out) {
            error_box(slash_safe(x.file) + (fr ? " Ecriture impossible" : " Error writing"));
            remove_setup_exchange(x);
            return 0;
        }
    }
    const SetupFileStamp before = setup_file_stamp(x.file);

    const SetupRun run = run_setup_program("rangeguard-map-setup", x.file);
    int32_t result = run.cmd_status != 0 ? -1 : run.exit_code;
    if (run.cmd_status == 0 && run.exit_code == 32) {
        const std::string log = slash_safe(state_file("Map_Setup_Logfile.txt"));
        error_box(fr ? "Problème de configuration/Voir le fichier : " + log : "Setup problem/See file: " + log);
    } else if (run.cmd_status == 0 && run.exit_code > 0) {
        const SetupFileStamp after = setup_file_stamp(x.file);
        setup::MapArea a;
        std::string why;
        if (!setup_file_changed(before, after)) {
            console_free("map setup: the area file was not changed; nothing read back");
        } else if (!setup::parse_map_area(after.bytes, a, why) || !(why = setup::map_area_problem(a, fr)).empty()) {
            // A download of an area nobody chose is worse than none.
            console_free("map setup: " + why);
            error_box(fr ? "La zone rendue par l'éditeur de zone est illisible : pas de téléchargement./" + why
                         : "The area returned by the map-area editor cannot be read: nothing is downloaded./" + why);
            result = 0;
        } else {
            mapmap02.min_lat_map = static_cast<float>(a.lat_min);
            mapmap02.max_lat_map = static_cast<float>(a.lat_max);
            mapmap02.min_lon_map = static_cast<float>(a.lon_min);
            mapmap02.max_lon_map = static_cast<float>(a.lon_max);
            rguard01.new_trnfile = a.terrain.substr(0, 256);
            rguard02.qdelasc = a.delete_grid;
            rguard02.qgentrn = !trimmed(rguard01.new_trnfile).empty();
            console_free("map setup: " + rguard01.new_trnfile + " " + std::to_string(rguard02.qgentrn) + " " +
                         std::to_string(rguard02.qdelasc));
        }
    }
    remove_setup_exchange(x);
    return result;
}
