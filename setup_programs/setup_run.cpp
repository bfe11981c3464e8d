#include "setup_programs/setup_run.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "settings/settings_file.hpp"
#include "foundation/logfile.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_paths.hpp"
#include "settings/write_local.hpp"
#include "setup_programs/map_area_form.hpp"
#include "setup_programs/settings_form.hpp"
#include "setup_programs/setup_gui.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace setup {

Options parse_options(int argc, char** argv) {
    Options o;
    o.fr = IsLanguageFrench() == 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-keep") o.keep = true;
        else if (a == "-FR") o.fr = true;
        else if (a == "-EN") o.fr = false;
        else if (a.rfind("-F:", 0) == 0) o.file = a.substr(3);
        else if (a == "--answers" && i + 1 < argc) o.answers = argv[++i];
        else if (a.rfind("--answers=", 0) == 0) o.answers = a.substr(10);
        else o.error = "unknown argument: " + a;
    }
    return o;
}

SetupLog::SetupLog(const std::string& name) : name_(name) {
    // Started afresh without following a symbolic link: a link planted in its place is replaced by
    // the new log, its target untouched.
    OpenFlags how;
    how.access = FileAccess::write;
    how.create = FileCreate::truncate;
    how.follow_links = false;
    fd_ = open_descriptor(name, how);
    if (fd_ < 0 && errno == ELOOP) {
        const std::optional<FileInfo> st = link_info(name);
        how.create = FileCreate::must;
        if (st && st->kind == FileKind::link && remove_file(name)) fd_ = open_descriptor(name, how);
    }
}

SetupLog::~SetupLog() {
    if (fd_ >= 0) close_descriptor(fd_);
}

void SetupLog::line(const std::string& text) {
    const std::string l = text + "\n";
    std::size_t done = 0;
    while (fd_ >= 0 && done < l.size()) {
        const long long n = write_descriptor(fd_, l.data() + done, l.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close_descriptor(fd_);
            fd_ = -1;
            break;
        }
        done += std::size_t(n);
    }
    if (fd_ < 0) std::cerr << name_ << ": " << text << "\n";
}

bool read_answers(const std::string& path, std::vector<Answer>& answers, std::string& error) {
    LineReader in;
    if (in.open(path, settings_file_max_bytes) != 0) {
        error = path + ": cannot be opened: " + in.why();
        return false;
    }
    std::string_view view;
    int n = 0;
    while (in.next(view)) {
        ++n;
        const std::string line(view);
        std::string t = left_adjust(line);
        if (t.empty() || t[0] == '#') continue;
        Answer a;
        std::size_t sp = t.find(' ');
        a.verb = t.substr(0, sp);
        a.arg = sp == std::string::npos ? std::string() : t.substr(sp + 1);
        if (a.verb != "set" && a.verb != "expect" && a.verb != "save" && a.verb != "cancel" && a.verb != "screenshot") {
            error = path + " line " + std::to_string(n) + ": unknown command " + a.verb;
            return false;
        }
        if (((a.verb == "set" || a.verb == "expect") && a.arg.find('=') == std::string::npos) || (a.verb == "screenshot" && a.arg.empty())) {
            error = path + " line " + std::to_string(n) + ": " + a.verb + " needs an argument";
            return false;
        }
        answers.push_back(a);
    }
    return true;
}

namespace {

// The trace lines of the settings routines go to standard output, and their few log lines to the
// program's log: the editors keep their own log and have no use for either.
void quiet_console() {
    set_log_file_name("/dev/null");
    std::fflush(stdout);
    send_standard_output_to_null();
}

std::string program_folder() {
    std::string p;
    get_inst_path(p);
    return p;
}

// A form window is used when the dialogs go to FLTK or to Windows' own boxes, and for scripted
// answers whenever a display answers or a desktop is there (their boxes then go to the dialog back-end
// chosen, so that nothing waits on a user).
bool use_window(bool scripted) {
    const std::string backend = dialog_backend_name();
    if (backend == "fltk" || backend == "windows") return true;
    return scripted && (fltk_display_usable() || desktop_dialogs_available());
}

void error_box(const std::string& title, const std::string& text) {
    tinyfd_messageBox(title, text, "ok", "error", 1);
}

// ---- Scripted checks of what the form shows ----------------------------------------------------------------------

}  // namespace

std::string expect_line(const std::string& arg, const std::string& shown, bool same) {
    return same ? "expect " + arg + " ok" : "EXPECT FAILED " + arg + ": shown '" + shown + "'";
}

std::string area_field_text(const MapArea& a, const std::string& name) {
    if (name == "lat_min") return trim_decimals(fmt_f(a.lat_min, 16, 7));
    if (name == "lat_max") return trim_decimals(fmt_f(a.lat_max, 16, 7));
    if (name == "lon_min") return trim_decimals(fmt_f(a.lon_min, 16, 7));
    if (name == "lon_max") return trim_decimals(fmt_f(a.lon_max, 16, 7));
    if (name == "terrain") return a.terrain;
    if (name == "generate") return a.terrain.empty() ? "0" : "1";
    if (name == "delete") return a.delete_grid ? "1" : "0";
    return "(no such field)";
}

bool same_area_value(const std::string& name, const std::string& shown, const std::string& expected) {
    const std::string e = trimmed(left_adjust(expected));
    if (name == "terrain") return shown == e;
    if (name == "generate" || name == "delete") return is_true(shown) == is_true(e);
    double x = 0, y = 0;
    return read_real8(shown, x) && read_real8(e, y) && std::fabs(x - y) < 1e-7;
}

namespace {

// ---- Settings editor ------------------------------------------------------------------------------

// The log's lines for a save: the backup it wrote, by the name it took, and the exit code.
void log_saved(SetupLog& log, const SettingsDoc& doc) {
    if (!doc.backup().empty()) log.line("the earlier file kept as " + doc.backup());
    log.line("saved, exit code " + std::to_string(doc.exit_code()));
}

std::string settings_title(bool fr) { return fr ? "Rangeguard - Paramètres" : "Rangeguard - Settings"; }

std::string flagged_text(const SettingsDoc& doc, bool fr) {
    std::string s;
    for (int i : doc.invalid(fr)) {
        const Field& f = doc.fields()[i];
        s += "\n" + f.label() + "=" + f.value + " : " + doc.problem(f, fr);
        if (f.line >= 0) s += fr ? " (ligne " + std::to_string(f.line + 1) + ")" : " (line " + std::to_string(f.line + 1) + ")";
    }
    return s;
}

// What the program's reader says of the file as it was opened (settings_text_said), under a heading.
std::string said_text(const std::vector<std::string>& said, bool fr) {
    std::string s = fr ? "\nCe que rangeguard dit de ce fichier en le lisant :" : "\nWhat rangeguard says of this file when it reads it:";
    for (const std::string& t : said) s += "\n  " + t;
    return s;
}

// The values the program will change or read otherwise than written, one a line ("" when none).
std::string notes_text(const SettingsDoc& doc, bool fr) {
    std::string s;
    for (const Field& f : doc.fields()) {
        const std::string n = doc.note(f, fr);
        if (!n.empty()) s += "\n" + f.label() + "=" + f.value + " : " + n;
    }
    return s;
}

struct SetResult {
    std::string why;   // why it was not taken ("" when taken)
    std::string note;  // what the program will do with the value taken ("" when it uses it as written)
    // What the log says after the line given: " -> " and the reason or the note, if any.
    std::string log_tail() const { return (why.empty() ? "" : " -> " + why) + (note.empty() ? "" : " -> " + note); }
};

// Puts one "NAME=VALUE" into the document.
// The name a scripted "set NAME=VALUE" answer gives.
std::string answer_name(const std::string& assignment) {
    return trimmed(left_adjust(assignment.substr(0, assignment.find('='))));
}

// The scripted answers refused, field by field, as a window holds them: a refused value stays in its
// field until a later answer puts a good one there, and a save while any field holds one saves
// nothing: the answers are saved all together or not at all, with a display or without.
class RefusedAnswers {
public:
    // The answer for field `label` was refused for `why` ("": taken).
    void note(const std::string& label, const std::string& why) {
        const auto it = std::find_if(refused_.begin(), refused_.end(), [&](const auto& r) { return r.first == label; });
        if (it != refused_.end()) refused_.erase(it);
        if (!why.empty()) refused_.emplace_back(label, why);
    }
    // The refusals in force, each on a line of its own after a line feed ("" none).
    std::string text() const {
        std::string t;
        for (const auto& r : refused_) t += "\n" + r.second;
        return t;
    }

private:
    std::vector<std::pair<std::string, std::string>> refused_;
};

SetResult set_setting(SettingsDoc& doc, const std::string& assignment, bool fr) {
    std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) return {fr ? "forme attendue : CLE=VALEUR" : "expected form: KEY=VALUE", ""};
    const std::string name = trimmed(left_adjust(assignment.substr(0, eq)));
    const std::string value = trimmed(left_adjust(assignment.substr(eq + 1)));
    int i = doc.find_label(name);
    if (i < 0) return {(fr ? "paramètre inconnu : " : "unknown setting: ") + name, ""};
    Field& f = doc.fields()[i];
    if (f.form == Form::fixed) return {f.key + (fr ? " : écrit par le programme" : ": set by the program"), ""};
    const std::string old = f.value;
    f.value = value;
    std::string why = doc.problem(f, fr);
    f.value = old;
    if (!why.empty()) return {f.label() + "=" + value + " : " + why, ""};
    // What the reader would say of this value, and of the others it bears on (the wind and the
    // transition speed), then the numbers a change of units gave their unit.
    const SettingsDoc::Told told = doc.change(i, value, fr);
    std::string n;
    for (const std::string& t : told.notes) n += (n.empty() ? "" : "\n") + t;
    for (const std::string& t : told.units) n += (n.empty() ? "" : "\n") + t;
    return {"", n};
}

void list_settings(const SettingsDoc& doc, bool fr) {
    int g = -1;
    for (const Field& f : doc.fields()) {
        if (f.group != g) {
            g = f.group;
            std::cerr << "\n[" << to_display_utf8(group_title(f.group, fr)) << "]\n";
        }
        std::cerr << "  " << to_display_utf8(f.label()) << "=" << to_display_utf8(f.value)
                  << (f.in_file() || f.value.empty() ? "" : fr ? "  (pas dans le fichier)" : "  (not in the file)") << "\n";
    }
}

// One line typed on the terminal after the prompt (read as the console dialogs read it, so that
// nothing after it is taken from a standard input the editor shares with the program that started
// it); no value at the end of input.
std::optional<std::string> terminal_line(const std::string& prompt) {
    std::cerr << to_display_utf8(prompt) << std::flush;
    return read_stdin_line();
}

void terminal_say(const std::string& text) { std::cerr << to_display_utf8(text) << "\n" << std::flush; }

// A yes/no question on the terminal; the end of input answers no.
bool terminal_yes(const std::string& question, bool fr, bool preset) {
    for (;;) {
        const auto line = terminal_line(question + (fr ? (preset ? " [O/n] : " : " [o/N] : ") : (preset ? " [Y/n]: " : " [y/N]: ")));
        if (!line) return false;
        std::string w = trimmed(left_adjust(*line));
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (w.empty()) return preset;
        if (w == "y" || w == "yes" || w == "o" || w == "oui") return true;
        if (w == "n" || w == "no" || w == "non") return false;
    }
}

// The settings editor on the terminal: the file and every setting listed, then KEY=VALUE lines until
// an empty one. A refused line says why on a line of its own and the next line is read as typed.
int settings_terminal(SettingsDoc& doc, const std::string& path, bool fr, const std::vector<std::string>& said, SetupLog& log) {
    terminal_say(settings_title(fr));
    terminal_say(settings_file_text(path, fr));
    list_settings(doc, fr);
    if (!said.empty()) terminal_say(said_text(said, fr));
    for (;;) {
        const std::string bad = flagged_text(doc, fr);
        if (!bad.empty()) terminal_say((fr ? "\nValeurs à corriger ou à vider avant d'enregistrer :" : "\nValues to correct or clear before saving:") + bad);
        terminal_say(fr ? "\nTapez CLE=VALEUR pour changer un paramètre (CupFile 2=fichier.cup pour le deuxième fichier CUP), une ligne vide pour finir."
                        : "\nType KEY=VALUE to change a setting (CupFile 2=file.cup for the second CUP file), an empty line to finish.");
        for (;;) {
            const std::optional<std::string> ans = terminal_line("> ");
            if (!ans || trimmed(left_adjust(*ans)).empty()) break;
            const SetResult r = set_setting(doc, *ans, fr);
            log.line("input " + *ans + r.log_tail());
            if (!r.why.empty()) terminal_say((fr ? "  refusé : " : "  refused: ") + r.why);
            else if (!r.note.empty()) terminal_say("  " + r.note);
        }
        if (!doc.changed()) {
            log.line("nothing changed");
            terminal_say(fr ? "Rien n'a changé." : "Nothing changed.");
            return 0;
        }
        if (!flagged_text(doc, fr).empty()) {
            log.line("save refused:" + flagged_text(doc, fr));
            if (!terminal_yes(fr ? "Des valeurs ne peuvent être enregistrées. Les corriger ?" : "Some values cannot be saved. Correct them?", fr, true)) {
                log.line("changes discarded");
                return 0;
            }
            continue;
        }
        if (!terminal_yes(fr ? "Enregistrer les modifications ?" : "Save the changes?", fr, true)) {
            log.line("changes discarded");
            terminal_say(fr ? "Rien n'est enregistré." : "Nothing is saved.");
            return 0;
        }
        std::string err;
        if (!doc.save(path, err)) {
            log.line("save failed: " + err);
            terminal_say(err);
            return kSetupProblem;
        }
        log_saved(log, doc);
        terminal_say((fr ? "Enregistré dans " : "Saved to ") + path +
                     (doc.backup().empty() ? std::string() : (fr ? ", l'ancien fichier gardé sous " : ", the earlier file kept as ") + doc.backup()));
        return doc.exit_code();
    }
}

// The editor through the dialog layer: KEY=VALUE answers until an empty one, then the save question.
int settings_dialogs(SettingsDoc& doc, const std::string& path, bool fr, const std::vector<std::string>& said, SetupLog& log) {
    const std::string title = settings_title(fr);
    bool first = true;
    for (;;) {
        for (;;) {
            std::string prompt = settings_file_text(path, fr) + (fr ? "\nTapez CLE=VALEUR pour changer un paramètre, rien pour finir."
                                                                   : "\nType KEY=VALUE to change a setting, nothing to finish.");
            // What the program's reader says of the file, with the first question.
            if (first && !said.empty()) prompt += said_text(said, fr);
            first = false;
            const std::string bad = flagged_text(doc, fr);
            if (!bad.empty()) prompt += (fr ? "\nValeurs illisibles :" : "\nValues that cannot be read:") + bad;
            const std::string notes = notes_text(doc, fr);
            if (!notes.empty()) prompt += (fr ? "\nValeurs que le programme changera :" : "\nValues the program will change:") + notes;
            std::optional<std::string> ans = tinyfd_inputBox(title, prompt, "");
            if (!ans || trimmed(left_adjust(*ans)).empty()) break;
            const SetResult r = set_setting(doc, *ans, fr);
            log.line("input " + *ans + r.log_tail());
            if (!r.why.empty()) error_box(title, r.why);
        }
        if (!doc.changed()) {
            log.line("nothing changed");
            return 0;
        }
        const int q = tinyfd_messageBox(title, fr ? "Enregistrer les modifications ?" : "Save the changes?", "yesno",
                                        "question", 1);
        if (q != 1) {
            log.line("changes discarded");
            return 0;
        }
        const std::string bad = flagged_text(doc, fr);
        if (!bad.empty()) {
            log.line("save refused:" + bad);
            error_box(title, (fr ? "Corrigez ou videz ces valeurs avant d'enregistrer :"
                                 : "Correct or clear these values before saving:") + bad);
            continue;
        }
        std::string err;
        if (!doc.save(path, err)) {
            log.line("save failed: " + err);
            return kSetupProblem;
        }
        log_saved(log, doc);
        return doc.exit_code();
    }
}

// The answers applied without a window.
int settings_answers_headless(SettingsDoc& doc, const std::string& path, bool fr, const std::vector<Answer>& answers,
                              const std::vector<std::string>& said, SetupLog& log) {
    if (!said.empty()) std::cerr << to_display_utf8(said_text(said, fr).substr(1)) << "\n" << std::flush;
    RefusedAnswers refused;
    for (const Answer& a : answers) {
        if (a.verb == "set") {
            const SetResult r = set_setting(doc, a.arg, fr);
            log.line("set " + a.arg + r.log_tail());
            if (!r.why.empty()) error_box(settings_title(fr), r.why);
            const int i = doc.find_label(answer_name(a.arg));
            if (i >= 0 && doc.fields()[i].form != Form::fixed) refused.note(doc.fields()[i].label(), r.why);
        } else if (a.verb == "expect") {
            const std::size_t eq = a.arg.find('=');
            const int i = doc.find_label(trimmed(left_adjust(a.arg.substr(0, eq))));
            const std::string shown = i < 0 ? std::string("(no such setting)") : doc.fields()[i].value;
            log.line(expect_line(a.arg, shown, shown == trimmed(left_adjust(a.arg.substr(eq + 1)))));
        } else if (a.verb == "cancel") {
            log.line("cancel");
            return 0;
        } else if (a.verb == "save") {
            // As in the window, where a refused value stays in its field: the answers are saved all
            // together or not at all.
            const std::string bad = refused.text() + flagged_text(doc, fr);
            if (!bad.empty()) {
                log.line("save refused:" + bad);
                error_box(settings_title(fr), (fr ? "Corrigez ou videz ces valeurs avant d'enregistrer :"
                                                  : "Correct or clear these values before saving:") + bad);
                continue;
            }
            if (!doc.changed()) {
                log.line("save: nothing changed");
                return 0;
            }
            std::string err;
            if (!doc.save(path, err)) {
                log.line("save failed: " + err);
                return kSetupProblem;
            }
            log_saved(log, doc);
            return doc.exit_code();
        } else {
            log.line("screenshot " + a.arg + ": no window");
        }
    }
    log.line("answers ended without save: nothing saved");
    return 0;
}

// ---- Map-area editor --------------------------------------------------------------------------------

std::string map_title(bool fr) { return fr ? "Rangeguard - Zone à télécharger" : "Rangeguard - Area to download"; }

std::string degrees_text(double x) { return trim_decimals(fmt_f(x, 16, 4)); }

std::string limits_text(const MapArea& a) {
    return degrees_text(a.lat_min) + ", " + degrees_text(a.lat_max) + ", " + degrees_text(a.lon_min) + ", " +
           degrees_text(a.lon_max);
}

// The log line of an area chosen.
std::string area_log_text(const MapArea& a) {
    return "area " + limits_text(a) + " terrain '" + a.terrain + "' delete " + (a.delete_grid ? "1" : "0");
}

// Puts one "NAME=VALUE" into the area; "" or why it was not taken.
std::string set_area(MapArea& a, const std::string& assignment, const std::string& downloads, bool fr) {
    std::size_t eq = assignment.find('=');
    const std::string name = trimmed(left_adjust(assignment.substr(0, eq)));
    const std::string value = trimmed(left_adjust(eq == std::string::npos ? "" : assignment.substr(eq + 1)));
    double* target = name == "lat_min"   ? &a.lat_min
                     : name == "lat_max" ? &a.lat_max
                     : name == "lon_min" ? &a.lon_min
                     : name == "lon_max" ? &a.lon_max
                                         : nullptr;
    if (target) {
        double x = 0;
        const std::string why = read_degrees(value, x, fr);
        if (!why.empty()) return name + "=" + value + " : " + why;
        *target = x;
        return {};
    }
    if (name == "terrain") {
        a.terrain = value;
        return {};
    }
    if (name == "generate") {
        const bool on = is_true(value);
        if (!on) a.terrain.clear();
        else if (a.terrain.empty()) a.terrain = default_terrain_name(downloads);
        return {};
    }
    if (name == "delete") {
        a.delete_grid = is_true(value);
        return {};
    }
    return (fr ? "champ inconnu : " : "unknown field: ") + name;
}

std::string write_area(const MapArea& a, const std::string& path) {
    if (!make_terrain_folder(a)) return a.terrain + ": its folder cannot be made";
    std::string why;
    if (write_file_atomic(path, format_map_area(a), why) != 0) return path + ": cannot be replaced (" + why + ")";
    return {};
}

int map_dialogs(MapArea& area, const MapArea& box, const std::string& path, const std::string& downloads, bool fr,
                SetupLog& log) {
    const std::string title = map_title(fr);
    for (;;) {
        std::optional<std::string> lim = tinyfd_inputBox(
            title,
            fr ? "Zone à télécharger, en degrés :\nlatitude minimale, latitude maximale, longitude minimale, longitude maximale"
               : "Area to download, in degrees:\nminimum latitude, maximum latitude, minimum longitude, maximum longitude",
            limits_text(area));
        if (!lim) {
            log.line("cancelled");
            return 0;
        }
        MapArea a = area;
        if (const std::string why = read_four_limits(*lim, a, fr); !why.empty()) {
            log.line("limits " + *lim + " -> " + why);
            error_box(title, why);
            continue;
        }
        const int gen = tinyfd_messageBox(title,
                                          fr ? "Générer un fichier de terrain (.trn) à partir du téléchargement ?"
                                             : "Generate a terrain file (.trn) from the download?",
                                          "yesno", "question", a.terrain.empty() ? 0 : 1);
        if (gen == 1) {
            std::optional<std::string> name = tinyfd_inputBox(
                title, fr ? "Fichier de terrain à générer :" : "Terrain file to generate:",
                a.terrain.empty() ? default_terrain_name(downloads) : a.terrain);
            a.terrain = name ? trimmed(left_adjust(*name)) : std::string();
        } else {
            a.terrain.clear();
        }
        a.delete_grid = tinyfd_messageBox(title,
                                          fr ? "Effacer la grille d'altitudes téléchargée après sa conversion ?"
                                             : "Delete the downloaded elevation grid after its conversion?",
                                          "yesno", "question", a.delete_grid ? 1 : 0) == 1;
        const std::string why = map_area_problem(a, fr);
        if (!why.empty()) {
            log.line("area refused: " + why);
            error_box(title, why);
            continue;
        }
        if (const std::string warn = map_area_warning(a, box, fr); !warn.empty()) {
            log.line("warning: " + warn);
            if (tinyfd_messageBox(title, warn + (fr ? "\nTélécharger quand même ?" : "\nDownload it all the same?"), "yesno",
                                  "warning", 0) != 1)
                continue;
        }
        const std::string err = write_area(a, path);
        if (!err.empty()) {
            log.line("write failed: " + err);
            return kSetupProblem;
        }
        area = a;
        log.line(area_log_text(a));
        return 1;
    }
}

// The map-area editor on the terminal. A refused answer says why on a line of its own and the
// question is asked again.
int map_terminal(MapArea& area, const MapArea& box, const std::string& path, const std::string& downloads, bool fr,
                 SetupLog& log) {
    terminal_say(map_title(fr));
    terminal_say((fr ? "Vol : latitude " : "Flight: latitude ") + degrees_text(box.lat_min) + " .. " +
                 degrees_text(box.lat_max) + ", longitude " + degrees_text(box.lon_min) + " .. " +
                 degrees_text(box.lon_max));
    for (;;) {
        terminal_say(fr ? "Zone à télécharger, en degrés : latitude minimale, latitude maximale, longitude minimale, longitude maximale"
                        : "Area to download, in degrees: minimum latitude, maximum latitude, minimum longitude, maximum longitude");
        terminal_say((fr ? "(ligne vide : " : "(empty line: ") + limits_text(area) + ")");
        const std::optional<std::string> lim = terminal_line("> ");
        if (!lim) {
            log.line("cancelled");
            return 0;
        }
        MapArea a = area;
        if (!trimmed(left_adjust(*lim)).empty()) {
            if (const std::string why = read_four_limits(*lim, a, fr); !why.empty()) {
                log.line("limits " + *lim + " -> " + why);
                terminal_say((fr ? "  refusé : " : "  refused: ") + why);
                continue;
            }
        }
        if (terminal_yes(fr ? "Générer un fichier de terrain (.trn) à partir du téléchargement ?"
                            : "Generate a terrain file (.trn) from the download?",
                         fr, !a.terrain.empty())) {
            const std::string proposed = a.terrain.empty() ? default_terrain_name(downloads) : a.terrain;
            terminal_say((fr ? "Fichier de terrain à générer (ligne vide : " : "Terrain file to generate (empty line: ") + proposed + ")");
            const std::optional<std::string> name = terminal_line("> ");
            if (!name) {
                log.line("cancelled");
                return 0;
            }
            a.terrain = trimmed(left_adjust(*name)).empty() ? proposed : trimmed(left_adjust(*name));
        } else {
            a.terrain.clear();
        }
        a.delete_grid = terminal_yes(fr ? "Effacer la grille d'altitudes téléchargée après sa conversion ?"
                                        : "Delete the downloaded elevation grid after its conversion?",
                                     fr, a.delete_grid);
        if (const std::string why = map_area_problem(a, fr); !why.empty()) {
            log.line("area refused: " + why);
            terminal_say((fr ? "  refusé : " : "  refused: ") + why);
            continue;
        }
        if (const std::string warn = map_area_warning(a, box, fr); !warn.empty()) {
            log.line("warning: " + warn);
            terminal_say(warn);
            if (!terminal_yes(fr ? "Télécharger quand même ?" : "Download it all the same?", fr, false)) continue;
        }
        const std::string err = write_area(a, path);
        if (!err.empty()) {
            log.line("write failed: " + err);
            terminal_say(err);
            return kSetupProblem;
        }
        area = a;
        log.line(area_log_text(a));
        return 1;
    }
}

int map_answers_headless(MapArea& area, const MapArea& box, const std::string& path, const std::string& downloads, bool fr,
                         const std::vector<Answer>& answers, SetupLog& log) {
    RefusedAnswers refused;
    for (const Answer& a : answers) {
        if (a.verb == "set") {
            const std::string why = set_area(area, a.arg, downloads, fr);
            log.line("set " + a.arg + (why.empty() ? "" : " -> " + why));
            if (!why.empty()) error_box(map_title(fr), why);
            const std::string name = answer_name(a.arg);
            if (name == "lat_min" || name == "lat_max" || name == "lon_min" || name == "lon_max") refused.note(name, why);
        } else if (a.verb == "expect") {
            const std::size_t eq = a.arg.find('=');
            const std::string name = trimmed(left_adjust(a.arg.substr(0, eq)));
            const std::string shown = area_field_text(area, name);
            log.line(expect_line(a.arg, shown, same_area_value(name, shown, a.arg.substr(eq + 1))));
        } else if (a.verb == "cancel") {
            log.line("cancel");
            return 0;
        } else if (a.verb == "save") {
            // As in the window, where a refused value stays in its field: all the answers or none.
            const std::string why = refused.text().empty() ? map_area_problem(area, fr) : refused.text().substr(1);
            if (!why.empty()) {
                log.line("area refused: " + why);
                error_box(map_title(fr), why);
                continue;
            }
            // Scripted answers decide for themselves: the warning is logged.
            if (const std::string warn = map_area_warning(area, box, fr); !warn.empty()) log.line("warning: " + warn);
            const std::string err = write_area(area, path);
            if (!err.empty()) {
                log.line("write failed: " + err);
                return kSetupProblem;
            }
            log.line(area_log_text(area));
            return 1;
        } else {
            log.line("screenshot " + a.arg + ": no window");
        }
    }
    log.line("answers ended without save: nothing saved");
    return 0;
}

// A setup problem ends the editor with 32: told in its log and on standard error and, for a pilot who
// started it from the desktop, in a box. Started by rangeguard (its exchange file) it shows none:
// rangeguard names the log itself. On a terminal, or with nobody to answer, standard error says it.
int problem_exit(SetupLog& log, const Options& o, const std::string& title, const std::string& text) {
    log.line("SETUP PROBLEM: " + text);
    std::cerr << log.name() << ": " << text << "\n";
    const std::string name = fs::path(o.file).filename().string();
    const bool exchange = name.rfind("Rangeguard_TMP_", 0) == 0 || name.rfind("Rangeguard_Map_TMP_", 0) == 0;
    const std::string backend = dialog_backend_name();
    if (!exchange && backend != "console" && backend != "none") {
        std::error_code ec;
        const fs::path shown = fs::absolute(log.name(), ec);
        error_box(title, text + (o.fr ? "\n\nVoir le fichier : " : "\n\nSee file: ") + (ec ? log.name() : shown.string()));
    }
    return kSetupProblem;
}

}  // namespace

// --help (or -help) among the arguments: the usage goes to standard output, nothing else is done.
bool help_asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-help") return true;
    return false;
}

void print_usage(bool settings_editor, bool fr) {
    std::string t;
    if (settings_editor) {
        t = fr ? "Usage : rangeguard-setup [-keep] [-FR | -EN] [-F:FICHIER] [--answers FICHIER]\n"
                 "Modifie un fichier de réglages de rangeguard (sans -F: celui que rangeguard lit).\n"
               : "Usage: rangeguard-setup [-keep] [-FR | -EN] [-F:FILE] [--answers FILE]\n"
                 "Edits a settings file of rangeguard (without -F: the one rangeguard reads).\n";
    } else {
        t = fr ? "Usage : rangeguard-map-setup [-keep] [-FR | -EN] [-F:FICHIER] [--answers FICHIER]\n"
                 "Choisit la zone d'un téléchargement de terrain (fichier de zone de rangeguard ; sans -F:\n"
                 "celui du dernier téléchargement, sinon un fichier choisi).\n"
               : "Usage: rangeguard-map-setup [-keep] [-FR | -EN] [-F:FILE] [--answers FILE]\n"
                 "Chooses the area of a terrain download (rangeguard's map-area file; without -F: that of\n"
                 "the last download, else a file chosen).\n";
    }
    t += fr ? "  -F:FICHIER         le fichier modifié\n"
              "  -FR, -EN           textes en français ou en anglais (par défaut : la langue de l'utilisateur)\n"
              "  -keep              accepté (l'éditeur n'efface jamais le fichier qu'il modifie)\n"
              "  --answers FICHIER  réponses écrites d'avance (set, expect, save, cancel, screenshot)\n"
              "  --help             ce texte\n"
            : "  -F:FILE          the file to edit\n"
              "  -FR, -EN         French or English texts (default: the user's language)\n"
              "  -keep            accepted (the editor never deletes the file it edits)\n"
              "  --answers FILE   scripted answers (set, expect, save, cancel, screenshot)\n"
              "  --help           this text\n";
    const std::string log = settings_editor ? "Setup_Logfile.txt" : "Map_Setup_Logfile.txt";
    if (settings_editor)
        t += fr ? "Codes de sortie : 0 rien n'a changé ; 32 problème de configuration (voir " + log +
                      ") ;\nautre : le fichier a changé (1, plus 2 si les résultats du contrôle sont périmés, plus 4 si une\n"
                      "zone atteignable affichée est à recalculer).\n"
                : "Exit codes: 0 nothing changed; 32 setup problem (see " + log +
                      ");\nany other: the file was changed (1, plus 2 when the check's results are stale, plus 4 when a\n"
                      "shown reach area must be computed again).\n";
    else
        t += fr ? "Codes de sortie : 0 aucune zone choisie ; 32 problème de configuration (voir " + log +
                      ") ;\n1 : une zone a été choisie et écrite dans le fichier.\n"
                : "Exit codes: 0 no area chosen; 32 setup problem (see " + log + ");\n1: an area was chosen and written to the file.\n";
    std::fputs(to_display_utf8(t).c_str(), stdout);
    std::fflush(stdout);
}

int settings_setup_main(int argc, char** argv) {
    if (help_asked(argc, argv)) {
        print_usage(true, parse_options(argc, argv).fr);
        return 0;
    }
    quiet_console();
    SetupLog log(state_file("Setup_Logfile.txt"));
    const Options o = parse_options(argc, argv);
    log.line("rangeguard-setup" + std::string(o.fr ? " -FR" : " -EN") + (o.file.empty() ? "" : " -F:" + o.file));
    if (!o.error.empty()) return problem_exit(log, o, settings_title(o.fr), o.error);

    // The reader's checks resolve file names against the program folder, as the program does.
    reset_shared_state();
    init_units();
    init_local_settings();
    cmndta001.qfr = o.fr;
    cmndta000.app_path = program_folder();
    // What the program uses for a key the file lacks: its start-up values, taken before this editor
    // sets any record of its own (below: no box of the reader's own, which the program shows).
    std::vector<std::pair<std::string, std::string>> program_values = program_value_texts();
    verdbg00.qdis_wrn = true;  // a check never shows a box of the reader's own

    // Without -F: the settings file the program itself reads: beside a portable copy, in the user's
    // settings folder for an installed one.
    const std::string path = o.file.empty() ? settings_file_path("") : o.file;
    log.line(settings_file_text(path, o.fr));
    // Before the program ever ran, the settings it will use do not exist yet: they are made here as
    // the program makes them at its first start (the template, with the default values), and opened.
    {
        std::error_code ec;
        if (o.file.empty() && !fs::exists(fs::symlink_status(path, ec))) {
            vers_num(rguard00.nvers);
            if (wr_local_ini(path)) {
                return problem_exit(log, o, settings_title(o.fr),
                                    path + (o.fr ? " : impossible de le créer de son modèle" : ": cannot be made from its template"));
            }
            log.line((o.fr ? "créé de son modèle : " : "made from its template: ") + path);
            init_units();
            init_local_settings();
            cmndta001.qfr = o.fr;
        }
    }
    std::vector<Answer> answers;
    std::string err;
    if (!o.answers.empty() && !read_answers(o.answers, answers, err)) return problem_exit(log, o, settings_title(o.fr), err);
    SettingsDoc doc;
    // A key the file lacks shows the value the program uses for it (its start-up value).
    doc.set_program_values(std::move(program_values));
    if (!doc.load(path, err)) return problem_exit(log, o, settings_title(o.fr), err);
    for (int i : doc.flagged_at_load()) {
        const Field& f = doc.fields()[i];
        log.line("line " + std::to_string(f.line + 1) + " cannot be read: " + f.key + "=" + f.value);
    }
    // What the program's reader says of the file, in its own words, for every front end; the
    // reading changes the settings records, which then take their start-up values again.
    const std::vector<std::string> said = settings_text_said(path, doc.file_text());
    init_units();
    init_local_settings();
    cmndta001.qfr = o.fr;
    for (const std::string& t : said) log.line("reader: " + t);

    if (use_window(!o.answers.empty())) {
        const FormEnd end = settings_form_window(doc, path, o.fr, answers, said, log, [&]() {
            std::string e;
            if (!doc.save(path, e)) return e;
            if (!doc.backup().empty()) log.line("the earlier file kept as " + doc.backup());
            return std::string();
        });
        if (end == FormEnd::failed) return kSetupProblem;
        const int code = end == FormEnd::saved ? doc.exit_code() : 0;
        log.line("exit code " + std::to_string(code));
        return code;
    }
    if (!o.answers.empty()) return settings_answers_headless(doc, path, o.fr, answers, said, log);
    if (dialog_backend_name() == "console") return settings_terminal(doc, path, o.fr, said, log);
    return settings_dialogs(doc, path, o.fr, said, log);
}

int map_setup_main(int argc, char** argv) {
    if (help_asked(argc, argv)) {
        print_usage(false, parse_options(argc, argv).fr);
        return 0;
    }
    quiet_console();
    SetupLog log(state_file("Map_Setup_Logfile.txt"));
    Options o = parse_options(argc, argv);
    log.line("rangeguard-map-setup" + std::string(o.fr ? " -FR" : " -EN") + (o.file.empty() ? "" : " -F:" + o.file));
    if (!o.error.empty()) return problem_exit(log, o, map_title(o.fr), o.error);
    // Terrains are proposed where the program puts its downloads (beside a portable copy, in the
    // user's data folder for an installed one).
    cmndta000.app_path = program_folder();
    const std::string downloads = downloads_folder();
    if (o.file.empty()) {
        // Started on its own (the menu): the map-area file of the last terrain download, which the
        // program keeps (the flight's box, as the program hands it over); without one, a file chosen
        // by the user; none chosen: nothing to do.
        o.file = kept_map_area_file(downloads);
        std::error_code ec;
        if (!fs::is_regular_file(o.file, ec)) {
            const std::optional<std::string> chosen = tinyfd_openFileDialog(
                o.fr ? "Fichier de zone de carte" : "Map-area file", downloads, {"*.txt"},
                o.fr ? "Fichiers de zone de carte" : "Map-area files", false);
            if (!chosen || trimmed(*chosen).empty()) {
                log.line(o.fr ? "aucun fichier de zone choisi" : "no map-area file chosen");
                log.line("exit code 0");
                return 0;
            }
            o.file = *chosen;
        }
        log.line((o.fr ? "fichier de zone : " : "map-area file: ") + o.file);
    }

    std::vector<Answer> answers;
    std::string err;
    if (!o.answers.empty() && !read_answers(o.answers, answers, err)) return problem_exit(log, o, map_title(o.fr), err);
    std::string text, why;
    if (read_regular_file(o.file, text, settings_file_max_bytes, why) != 0)
        return problem_exit(log, o, map_title(o.fr), o.file + ": cannot be opened: " + why);
    MapArea box;
    if (!parse_map_area(text, box, err)) return problem_exit(log, o, map_title(o.fr), o.file + ": " + err);
    MapArea area = widened_area(box);
    log.line("flight box " + limits_text(box) + ", proposed " + limits_text(area));

    if (use_window(!o.answers.empty())) {
        const FormEnd end =
            map_form_window(area, box, downloads, o.fr, answers, log, [&]() { return write_area(area, o.file); });
        if (end == FormEnd::failed) return kSetupProblem;
        const int code = end == FormEnd::saved ? 1 : 0;
        log.line("exit code " + std::to_string(code));
        return code;
    }
    if (!o.answers.empty()) return map_answers_headless(area, box, o.file, downloads, o.fr, answers, log);
    if (dialog_backend_name() == "console") return map_terminal(area, box, o.file, downloads, o.fr, log);
    return map_dialogs(area, box, o.file, downloads, o.fr, log);
}

}  // namespace setup
