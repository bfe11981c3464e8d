#include "app/set_prm.hpp"

#include <cmath>
#include <utility>

#include "app/setup_exchange.hpp"
#include "airspace/airspace.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "settings/read_local.hpp"
#include "settings/setup_files.hpp"
#include "setup_programs/settings_form.hpp"
#include "settings/write_local.hpp"
#include "shared/constants.hpp"
#include "shared/shared_state.hpp"
#include "tasks/def_wp.hpp"

namespace {

std::function<void()>& refresh_hook() {
    static std::function<void()> hook;
    return hook;
}

std::string num(float x) { return trim_decimals(fmt_f(x, 16, 4)); }

}  // namespace

void set_prm_refresh(std::function<void()> refresh) { refresh_hook() = std::move(refresh); }

int32_t set_prm(SettingsInUse& in_use) {
    const SetupExchange x = make_setup_exchange("Rangeguard_TMP_", ".ini");
    const float fcalc_before = loca00.fcalc;
    const float finish_before = rd_fpl_4.finishminalt;

    const bool write_failed = wr_local_ini(x.file);
    console_free("wr_local_ini " + std::to_string(write_failed ? 1 : 0));
    if (write_failed) {
        remove_setup_exchange(x);
        return 0;
    }
    const SetupFileStamp before = setup_file_stamp(x.file);

    // The editor names the settings file these settings came from, not the exchange copy, and the
    // file Save setup writes them to when that is another one.
    const std::string source = in_use.source_file.empty() ? setup_file_default() : in_use.source_file;
    const SetupRun run = run_setup_program("rangeguard-setup", x.file,
                                           {{std::string(setup::kShownSettingsFile), source},
                                            {std::string(setup::kSaveSettingsFile), setup_file_default()}});
    if (run.launch != SetupLaunch::ran) {
        // Said, and nothing changes: the window does not take it for changed settings.
        std::string msg = setup_not_run_text(run, true);
        int32_t st = s_error;
        error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
    } else if (run.cmd_status == 0 && run.exit_code == 32) {
        const std::string log = slash_safe(state_file("Setup_Logfile.txt"));
        std::string msg = cmndta001.qfr ? "Problème de configuration/Voir le fichier : " + log
                                        : "Setup problem/See file: " + log;
        int32_t st = s_error;
        error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
    } else if (run.cmd_status == 0 && run.exit_code > 0) {
        const SetupFileStamp after = setup_file_stamp(x.file);
        if (setup_file_changed(before, after)) {
            // A value emptied in the editor is empty in the running program too, as at the next start.
            const std::vector<std::string> reset = settings_keys_to_reset(before.bytes, after.bytes);
            for (const std::string& k : reset) console_free("setup: " + k + " emptied");
            // The settings keep the file they came from; the wind is the one just read.
            const SettingsRead rd = rd_setup_exchange(x.file, reset, web_file_checks());
            in_use.wind = rd.wind;
            in_use.tell(rd);
            console_free("rd_local_ini " + std::to_string(rd.result));
            if (refresh_hook()) refresh_hook()();
            rguard00.qfc_chg = std::fabs(loca00.fcalc - fcalc_before) > 0.01f;
            console_free("fcalc " + num(fcalc_before) + " " + num(loca00.fcalc) + " " +
                         std::to_string(rguard00.qfc_chg));
            if (std::fabs(rd_fpl_4.finishminalt - finish_before) > 0.1f)
                def_wp_n(plan_in_records(), task_in_records());  // the window's flight, in its records
        } else {
            console_free("setup: the settings file was not changed; nothing read back");
        }
    }
    remove_setup_exchange(x);
    return run.cmd_status != 0 ? -1 : run.exit_code;
}
