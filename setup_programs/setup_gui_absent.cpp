// The setup programs built without the window: no form window. The
// programs never choose one then (no dialog back-end shows a window, no display is usable), so
// reaching these is a set-up problem, told in the log.
#include "setup_programs/setup_gui.hpp"

namespace setup {

FormEnd settings_form_window(SettingsDoc&, const std::string&, bool, const std::vector<Answer>&,
                             const std::vector<std::string>&, SetupLog& log, const Saver&) {
    log.line("this build has no form window");
    return FormEnd::failed;
}

FormEnd map_form_window(MapArea&, const MapArea&, const std::string&, bool, const std::vector<Answer>&, SetupLog& log,
                        const Saver&) {
    log.line("this build has no form window");
    return FormEnd::failed;
}

bool save_window_png(void*, const std::string&) { return false; }

}  // namespace setup
