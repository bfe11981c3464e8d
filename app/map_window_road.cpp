// The driver's road into the map window, in a build with the window.
#include "app/map_window_road.hpp"

#include <cstdint>

#include "app/map_file_dialogs.hpp"
#include "app/set_prm.hpp"
#include "app/window_load.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "mapwindow/map_window.hpp"
#include "settings/setup_files.hpp"
#include "shared/shared_state.hpp"

bool map_window_in_build() { return true; }

int open_map_window(const OptionVector& c_opt, SettingsInUse& in_use, const std::string& first_flight) {
    std::string cvers;
    int32_t lv = 0;
    numver_to_char(rguard00.nvers, cvers, lv);
    mw::MapWindow window;
    mw_app::install_window_load(window.services, in_use);
    install_file_dialogs(window.services);
    window.services.run_settings_program = [&in_use] { return int(set_prm(in_use)); };
    // After the settings editor or "Load setup" the window takes the settings anew.
    auto refresh = [&window] {
        OptionVector v{};
        int32_t last = 0;
        param_list(v, last);
        mw::take_options(window, v);
    };
    set_prm_refresh(refresh);
    set_read_conf_refresh([&in_use, refresh](const SettingsRead& read) {
        in_use.take(read);
        in_use.tell(read);
        refresh();
    });
    const int status = mw::run_graphics(window, c_opt, trimmed(cvers), trimmed(cmndta000.app_path), first_flight);
    set_prm_refresh(nullptr);
    set_read_conf_refresh(nullptr);
    return status;
}

