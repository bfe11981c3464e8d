#include "app/run_selection.hpp"

#include <string>

#include "app/hooks/map_hooks.hpp"
#include "app/load_services.hpp"
#include "app/open_file.hpp"
#include "app/param_list.hpp"
#include "app/rg_batch.hpp"
#include "foundation/logfile.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"
#include "terrain/geogra.hpp"
#include "terrain/get_new_filenames.hpp"
#include "terrain/read_dir.hpp"
#include "terrain/read_trn.hpp"

namespace {

// The map window is not part of this build yet: what would open it says so and the run ends.
int no_map_window(const char* what_en, const char* what_fr) {
    const std::string text = std::string(cmndta001.qfr ? "La fenêtre de la carte n'est pas encore disponible : "
                                                       : "The map window is not available yet: ") +
                             (cmndta001.qfr ? what_fr : what_en);
    log_message_f(text);
    return 0;
}

}  // namespace

void prepare_generation_files() {
    if (!rguard02.qgentrn && !rguard02.qgenmap) return;
    get_new_filenames();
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
}

int rangeguard_run(const CommandLine& cl) {
    wire_load_neighbours();
    keep_settings_wind();

    if (rguard00.qcheck_cup || rguard02.qgentrn) {
        geogra();
        if (rguard02.qgenmap) {
            rguard00.nrelsha = 1;
            return no_map_window("no map image made", "pas d'image de carte");
        }
        return 0;
    }
    if (rguard02.qbatch) {
        // Foreign IGC files of a batch find their terrain in the catalogue as they do interactively.
        get_trn_list();
        rg_batch(cl.files);
        return 0;
    }

    get_trn_list();
    if (cl.files.size() == 1) {
        loca_c.infile = cl.files.front();
        rguard00.gotfile = 1.0f;
    }
    console_free("Units " + std::to_string(units.nunitalt) + " " + std::to_string(units.nunitdis) + " " +
                 std::to_string(units.nunitv) + " " + std::to_string(units.nunitv_z) + " ndisreach " +
                 std::to_string(rguard00.ndisreach));
    if (verdbg00.qdbg_l_0) console_free("gotfile " + std::to_string(rguard00.gotfile) + " " + trimmed(loca_c.infile));
    if (rguard02.qgenmap) {
        geogra();
        rguard00.nrelsha = 1;
    }
    OptionVector c_opt{};
    int32_t last = 0;
    param_list(c_opt, last);
    upd_prm(c_opt);
    return no_map_window("the interactive run stops here (use -B to check flights)",
                         "la session interactive s'arrête ici (utiliser -B pour contrôler des vols)");
}
