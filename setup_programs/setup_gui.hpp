// The form windows of the two setup programs (used when a display or a desktop is there): FLTK's on
// Linux (setup_gui.cpp), the system's own controls on Windows (setup_gui_windows.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "setup_programs/map_area_form.hpp"
#include "setup_programs/settings_form.hpp"
#include "setup_programs/setup_run.hpp"

namespace setup {

enum class FormEnd { saved, cancelled, failed };

// Writes the file; "" when written, else the reason.
using Saver = std::function<std::string()>;

// The settings form over `doc`; its Save button checks every value (a refused one is shown and
// nothing is written) and calls `save` when something changed. `answers` are played into the widgets.
// `said`: what the program's reader says of the file, shown on the status line until a change.
FormEnd settings_form_window(SettingsDoc& doc, const std::string& path, bool fr, const std::vector<Answer>& answers,
                             const std::vector<std::string>& said, SetupLog& log, const Saver& save);

// The map-area form; `area` holds the proposal and, after OK, the chosen area. A terrain to generate
// is proposed in the downloads folder.
FormEnd map_form_window(MapArea& area, const MapArea& flight_box, const std::string& downloads_folder, bool fr,
                        const std::vector<Answer>& answers, SetupLog& log, const Saver& save);

// A PNG of a window's client area read back from the screen (an Fl_Window on Linux, an HWND on
// Windows); false when it could not be written.
bool save_window_png(void* window, const std::string& file);

}  // namespace setup
