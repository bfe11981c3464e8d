/*
 * Builds the wording of the settings and map-area forms in French or English, and carries out
 * their buttons and scripted answers without touching any toolkit. Widgets are reached through the
 * callbacks in SettingsWidgets, MapWidgets and FormActions, and the document, log and saver are
 * passed in, so no state is kept here. Button functions return a FormEnd when the form is to end
 * and nullopt when it stays open. A map area goes through read_map_widgets first, and map_ok then
 * takes the resulting reason and area. Scripted answers are split into name and value, passed to
 * the widgets and told in the log.
 */
#include "setup_programs/form_window_texts.hpp"

#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "setup_programs/setup_run.hpp"

namespace setup {

std::string settings_title(bool fr) { return fr ? "Rangeguard - Paramètres" : "Rangeguard - Settings"; }
std::string map_title(bool fr) { return fr ? "Rangeguard - Zone à télécharger" : "Rangeguard - Area to download"; }

std::string first_and_more(const std::vector<std::string>& lines, bool fr) {
    if (lines.empty()) return {};
    if (lines.size() == 1) return lines[0];
    const std::string more = std::to_string(lines.size() - 1);
    return lines[0] + (fr ? " (+" + more + " autres)" : " (+" + more + " more)");
}

StatusLine settings_status(const SettingsDoc& doc, const std::vector<std::string>& said, bool fr) {
    StatusLine s;
    const std::vector<int> bad = doc.invalid(fr);
    if (bad.empty()) {
        s.text = doc.changed() ? (fr ? "Modifié." : "Changed.") : "";
        // A value that the program will change (an edited one first): said, so that what is saved
        // is understood as what the program uses.
        for (int pass = 0; pass < 2 && s.text.find(" : ") == std::string::npos; ++pass)
            for (const Field& f : doc.fields()) {
                // Pass 0 looks at edited fields only, pass 1 at the others. The break below leaves
                // just the inner loop; the " : " now in the text is what stops the second pass.
                if (f.edited() != (pass == 0)) continue;
                const std::string will = doc.note(f, fr);
                if (will.empty()) continue;
                s.text = f.label() + "=" + f.value + " : " + will;
                break;
            }
        // Before any change: what the program's reader says of the file (a misspelt key too).
        if (!doc.changed() && !said.empty()) s.text = first_and_more(said, fr);
        return s;
    }
    // Field order decides which refused value is named, since invalid() lists its indexes in
    // ascending order.
    const Field& f = doc.fields()[std::size_t(bad[0])];
    std::string first = f.label() + "=" + f.value + " : " + doc.problem(f, fr);
    if (f.line >= 0) first += fr ? " (ligne " + std::to_string(f.line + 1) + ")" : " (line " + std::to_string(f.line + 1) + ")";
    // Only the first entry is filled: first_and_more reads the others for their count alone. Three
    // bad values give the first one's text and " (+2 more)".
    std::vector<std::string> lines(bad.size());
    lines[0] = first;
    s.text = first_and_more(lines, fr);
    s.refused = true;
    return s;
}

std::string settings_hint(const SettingsDoc& doc, int j, bool fr) {
    const Field& f = doc.fields()[std::size_t(j)];
    const std::string h = field_hint(f.key, f.form, doc.units_for(f), fr);
    if (f.in_file() || f.value.empty() || f.edited()) return h;
    return (fr ? "(pas dans le fichier) " : "(not in the file) ") + h;
}

std::string check_box_value(const Field& f, bool on) {
    // Returning the original text keeps a box that was switched and switched back equal to the
    // file's value. With an original "0", switching on gives "1" and switching off gives "0"
    // again; an empty original always gives "1" or "0".
    return !f.original.empty() && is_true(f.original) == on ? f.original : (on ? "1" : "0");
}

std::string save_refused_text(const std::string& status, bool fr) {
    return (fr ? "Corrigez ou videz cette valeur avant d'enregistrer :\n" : "Correct or clear this value before saving:\n") +
           status;
}

std::string discard_question(bool fr) { return fr ? "Abandonner les modifications ?" : "Discard the changes?"; }

// Formatted with 4 decimals for display and the log, coarser than the 7 decimals that
// format_map_area writes.
std::string map_number(double x) { return trim_decimals(fmt_f(x, 16, 4)); }

std::string map_intro(const MapArea& box, bool fr) {
    const std::string span = "latitude " + map_number(box.lat_min) + " .. " + map_number(box.lat_max) + ", longitude " +
                             map_number(box.lon_min) + " .. " + map_number(box.lon_max);
    return fr ? "Zone de topographie à télécharger, en degrés (le vol et 30 km autour) :\nvol : " + span
              : "Area of topography to download, in degrees (the flight and 30 km around it):\nflight: " + span;
}

const char* const kMapLimitNames[4] = {"lat_min", "lat_max", "lon_min", "lon_max"};

std::string map_limit_label(int k, bool fr) {
    static const char* const en[4] = {"Minimum latitude", "Maximum latitude", "Minimum longitude", "Maximum longitude"};
    static const char* const fre[4] = {"Latitude minimale", "Latitude maximale", "Longitude minimale", "Longitude maximale"};
    return k < 0 || k > 3 ? std::string() : fr ? fre[k] : en[k];
}

std::string map_generate_label(bool fr) {
    return fr ? "Générer un fichier de terrain (.trn) à partir du téléchargement"
              : "Generate a terrain file (.trn) from the download";
}
std::string map_terrain_label(bool fr) { return fr ? "Fichier de terrain :" : "Terrain file:"; }
std::string map_delete_label(bool fr) {
    return fr ? "Effacer la grille d'altitudes téléchargée après sa conversion"
              : "Delete the downloaded elevation grid after its conversion";
}

// The result decides whether `a` may be used: on a refusal it can already hold some of the new
// limits mixed with those of `base`.
std::string read_map_widgets(const MapArea& base, const std::string limits[4], bool generate,
                             const std::string& terrain, bool del, bool fr, MapArea& a) {
    a = base;
    // Same order as map_limit_label, so that index k gives the right label when a limit is
    // refused.
    double* t[4] = {&a.lat_min, &a.lat_max, &a.lon_min, &a.lon_max};
    for (int k = 0; k < 4; ++k)
        if (const std::string why = read_degrees(limits[k], *t[k], fr); !why.empty())
            return map_limit_label(k, fr) + (fr ? " : " : ": ") + why;
    // With the generate box off, a name left in the widget is dropped and is neither checked nor
    // saved.
    a.terrain = generate ? trimmed(left_adjust(terrain)) : std::string();
    if (generate && a.terrain.empty()) return fr ? "nommez le fichier de terrain à générer" : "name the terrain file to generate";
    a.delete_grid = del;
    return map_area_problem(a, fr);
}

std::string area_log_line(const MapArea& a) {
    return "area " + map_number(a.lat_min) + ", " + map_number(a.lat_max) + ", " + map_number(a.lon_min) + ", " +
           map_number(a.lon_max) + " terrain '" + a.terrain + "' delete " + (a.delete_grid ? "1" : "0");
}

std::optional<FormEnd> settings_save(const SettingsDoc& doc, const std::string& status, bool fr, SetupLog& log,
                                     const Saver& save) {
    // Tested before changed(), so a value that was already invalid in the file blocks the save
    // even when nothing was edited.
    if (!doc.invalid(fr).empty()) {
        log.line("save refused: " + status);
        tinyfd_messageBox(settings_title(fr), save_refused_text(status, fr), "ok", "error", 1);
        return std::nullopt;
    }
    // Without an edit the saver is not called, and the form ends as if it had been cancelled.
    if (!doc.changed()) {
        log.line("save: nothing changed");
        return FormEnd::cancelled;
    }
    if (const std::string err = save(); !err.empty()) {
        log.line("save failed: " + err);
        tinyfd_messageBox(settings_title(fr), err, "ok", "error", 1);
        // A failed write ends the form, unlike a refused value, which leaves it open for
        // correction.
        return FormEnd::failed;
    }
    log.line("saved");
    return FormEnd::saved;
}

std::optional<FormEnd> settings_close(const SettingsDoc& doc, bool fr, SetupLog& log) {
    // The question is put only when something changed, and any answer other than 1 (yes) keeps the
    // form open.
    if (doc.changed() && tinyfd_messageBox(settings_title(fr), discard_question(fr), "yesno", "question", 0) != 1)
        return std::nullopt;
    log.line("cancelled");
    return FormEnd::cancelled;
}

std::optional<FormEnd> map_ok(const std::string& why, const MapArea& a, const MapArea& flight, bool scripted, bool fr,
                              MapArea& area, SetupLog& log, const Saver& save) {
    if (!why.empty()) {
        log.line("area refused: " + why);
        tinyfd_messageBox(map_title(fr), why, "ok", "error", 1);
        return std::nullopt;
    }
    // Reached only with an area that passed the checks. A warning does not forbid the area: a
    // scripted run logs it and goes on, while a user must answer yes.
    if (const std::string warn = map_area_warning(a, flight, fr); !warn.empty()) {
        log.line("warning: " + warn);
        if (!scripted &&
            tinyfd_messageBox(map_title(fr), warn + (fr ? "\nTélécharger quand même ?" : "\nDownload it all the same?"),
                              "yesno", "warning", 0) != 1)
            return std::nullopt;
    }
    // The saver takes no argument, so the area has to be in place before the call. It stays there
    // even when the write then fails.
    area = a;
    if (const std::string err = save(); !err.empty()) {
        log.line("write failed: " + err);
        tinyfd_messageBox(map_title(fr), err, "ok", "error", 1);
        return FormEnd::failed;
    }
    log.line(area_log_line(a));
    return FormEnd::saved;
}

void play_form_answer(const Answer& a, SetupLog& log, const FormActions& act) {
    if (a.verb == "save") {
        log.line("save");
        act.save();
    } else if (a.verb == "cancel") {
        log.line("cancel");
        act.cancel();
    } else if (a.verb == "screenshot") {
        // Logged after the action, unlike the other two verbs, because the line tells whether the
        // picture was written.
        const bool ok = act.screenshot(a.arg);
        log.line("screenshot " + a.arg + (ok ? "" : " -> failed"));
    }
}

void play_settings_answer(const Answer& a, const SettingsDoc& doc, SetupLog& log, const SettingsWidgets& w,
                          const FormActions& act) {
    if (a.verb != "set" && a.verb != "expect") {
        play_form_answer(a, log, act);
        return;
    }
    // The first '=' separates name and value, so a value may itself contain one: "CupFile 3=a=b"
    // sets the third slot to "a=b".
    const std::size_t eq = a.arg.find('=');
    const int i = doc.find_label(trimmed(left_adjust(a.arg.substr(0, eq))));
    if (a.verb == "set") {
        log.line("set " + a.arg + (i < 0 ? " -> unknown setting" : ""));
        // A fixed field is left alone, and the log line above gives no sign of it; only an unknown
        // name is marked there.
        if (i < 0 || doc.fields()[std::size_t(i)].form == Form::fixed) return;
        w.set(i, a.arg.substr(eq + 1));
        return;
    }
    const std::string want = trimmed(left_adjust(a.arg.substr(eq + 1)));
    std::string shown = "(no such setting)";
    bool same = false;
    if (i >= 0) {
        shown = w.shown(i);
        // Check boxes are compared by truth, so different spellings of yes agree. Other values
        // must match the displayed text exactly, blanks at the ends of the wanted value aside. An
        // unknown setting never matches.
        same = doc.fields()[std::size_t(i)].form == Form::logical ? is_true(shown) == is_true(want)
                                                                 : shown == to_display_utf8(want);
    }
    log.line(expect_line(a.arg, shown, same));
}

void play_map_answer(const Answer& a, SetupLog& log, const MapWidgets& w, const FormActions& act) {
    if (a.verb != "set" && a.verb != "expect") {
        play_form_answer(a, log, act);
        return;
    }
    const std::size_t eq = a.arg.find('=');
    const std::string name = trimmed(left_adjust(a.arg.substr(0, eq)));
    if (a.verb == "set") {
        log.line("set " + a.arg);
        // The widget callback judges the name, so an unknown one gets a second log line after the
        // "set" line. The value is trimmed here, whereas play_settings_answer passes it on as
        // written.
        if (!w.set(name, trimmed(left_adjust(a.arg.substr(eq + 1))))) log.line("unknown field " + name);
        return;
    }
    // An unknown name still produces an expect line, with this text in place of a value.
    const std::string shown = w.shown(name).value_or("(no such field)");
    log.line(expect_line(a.arg, shown, same_area_value(name, shown, a.arg.substr(eq + 1))));
}

}  // namespace setup
