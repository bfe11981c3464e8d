// What the setup programs' form windows show, how they read their widgets and what their buttons do,
// without a toolkit: the FLTK windows (setup_gui.cpp) and the Windows ones (setup_gui_windows.cpp) say
// and do the same through these.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "setup_programs/map_area_form.hpp"
#include "setup_programs/settings_form.hpp"
#include "setup_programs/setup_gui.hpp"

namespace setup {

// What the settings form window and the map-area form window are given, alike on every system: each
// system's form holds it.
struct SettingsFormGiven {
    SettingsDoc* doc = nullptr;
    bool fr = false;
    SetupLog* log = nullptr;
    const Saver* save = nullptr;
    std::vector<std::string> said;  // what the program's reader says of the file (settings_text_said)
};
struct MapFormGiven {
    MapArea* area = nullptr;
    MapArea flight;      // the flight's box
    std::string folder;  // the downloads folder
    bool fr = false;
    SetupLog* log = nullptr;
    const Saver* save = nullptr;
};

std::string settings_title(bool fr);
std::string map_title(bool fr);
// The first line, with the count of the others: "first (+2 more)".
std::string first_and_more(const std::vector<std::string>& lines, bool fr);

// The settings form's status line: the first value that cannot be saved (refused), else what the
// program will do with a value it changes, else "Changed.", else (before any change) what the
// program's reader says of the file (`said`).
struct StatusLine {
    std::string text;
    bool refused = false;
};
StatusLine settings_status(const SettingsDoc& doc, const std::vector<std::string>& said, bool fr);
// The hint beside field j: its values, with the unit a bare number is read in at its line; for a
// key the file lacks, that the value shown is the program's own.
std::string settings_hint(const SettingsDoc& doc, int j, bool fr);
// The value of a check box: the very text of the file when the box is back to the file's state.
std::string check_box_value(const Field& f, bool on);
// The save's refusal box: its text around the status line.
std::string save_refused_text(const std::string& status, bool fr);
std::string discard_question(bool fr);

// The map-area form's texts: its introduction for the flight's box, the four limits' labels (in the
// order lat_min, lat_max, lon_min, lon_max, as the answers name them), the check boxes, the buttons.
std::string map_intro(const MapArea& flight_box, bool fr);
std::string map_limit_label(int k, bool fr);
extern const char* const kMapLimitNames[4];
std::string map_generate_label(bool fr);
std::string map_terrain_label(bool fr);
std::string map_delete_label(bool fr);
std::string map_number(double x);
// What the map form's widgets hold, read into `a` (its other fields from `base`): "" or why it
// cannot be taken (the limit named by its label).
std::string read_map_widgets(const MapArea& base, const std::string limits[4], bool generate,
                             const std::string& terrain, bool del, bool fr, MapArea& a);
// The log line of an area taken.
std::string area_log_line(const MapArea& a);

// The buttons. Each tells the log and shows its boxes through the dialog layer; the form's end, or
// nothing while the form stays open.
// Save in the settings form; `status`, the status line, names the first value refused (the form
// shows it before).
std::optional<FormEnd> settings_save(const SettingsDoc& doc, const std::string& status, bool fr, SetupLog& log,
                                     const Saver& save);
// The close box or Cancel of the settings form: changes are discarded only when the user says so.
std::optional<FormEnd> settings_close(const SettingsDoc& doc, bool fr, SetupLog& log);
// OK in the map-area form, with the area its widgets hold (`a`) or why they hold none (`why`). An area
// the flight cannot use is asked once more, unless the answers are scripted (they decide for
// themselves). The area taken goes into `area` before it is saved.
std::optional<FormEnd> map_ok(const std::string& why, const MapArea& a, const MapArea& flight, bool scripted, bool fr,
                              MapArea& area, SetupLog& log, const Saver& save);

// The answers every form plays alike, told in the log: "save" presses its Save (OK) button, "cancel"
// closes it, "screenshot FILE" writes its picture (the form's screenshot routine: false when none was
// written). Other verbs are the form's own (set, expect): nothing is done for them here.
struct FormActions {
    std::function<void()> save;
    std::function<void()> cancel;
    std::function<bool(const std::string& file)> screenshot;
};
void play_form_answer(const Answer& a, SetupLog& log, const FormActions& act);

// The settings form's widgets as its answers reach them: field i set to a value as the user would (its
// row shown first, then what a change of it does), and what field i's widget shows ("1" or "0" for a
// check box).
struct SettingsWidgets {
    std::function<void(int field, const std::string& value)> set;
    std::function<std::string(int field)> shown;
};
// One answer of the settings form, told in the log: "set NAME=VALUE" (a fixed value is not set),
// "expect NAME=VALUE", else the answers every form plays (play_form_answer).
void play_settings_answer(const Answer& a, const SettingsDoc& doc, SetupLog& log, const SettingsWidgets& w,
                          const FormActions& act);

// The map-area form's widgets by the answers' names (kMapLimitNames, "terrain", "generate", "delete"):
// the named one set to a value as the user would (false for a name the form has none of), and what
// it shows ("1" or "0" for a check box; nothing for a name the form has none of).
struct MapWidgets {
    std::function<bool(const std::string& name, const std::string& value)> set;
    std::function<std::optional<std::string>(const std::string& name)> shown;
};
// One answer of the map-area form, told in the log, as play_settings_answer.
void play_map_answer(const Answer& a, SetupLog& log, const MapWidgets& w, const FormActions& act);

}  // namespace setup
