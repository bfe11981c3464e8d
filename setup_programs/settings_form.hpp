// What the settings editor edits: the lines of one settings file, and one field for every key the
// settings reader knows (settings_read_keys), in the reader's order and groups. A value is checked
// the way the reader checks it (check_settings_line): a value the reader would refuse cannot be
// saved. The file's text is read as the program reads it (split_settings_text: its encoding, its line
// ends). Saving changes only the lines of the fields that were edited, in the file's own encoding and
// line ends; every other line (comments, unknown keys, lines of the other program mode) is written
// back byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/settings_text.hpp"
#include "settings/read_local.hpp"

namespace setup {

// Value forms, for the editor's widgets and unit hints.
enum class Form { logical, integer, real, percent, altitude, distance, speed, colour, keycode, file, text, fixed };

enum Group { g_check, g_fields, g_reach, g_display, g_airspace, g_web, g_keys, g_count };

// Bits of the editor's exit code: a change at all, the results of the check are stale, a shown
// reach area must be computed again. 32 stays the setup problem.
inline constexpr int kChanged = 1;
inline constexpr int kStale = 2;
inline constexpr int kReach = 4;
inline constexpr int kSetupProblem = 32;

// Environment variable naming the settings file the edited settings belong to, when the file edited
// is a temporary copy (rangeguard hands its settings in use over that way): the editor names that
// file to the user instead of the copy.
inline constexpr std::string_view kShownSettingsFile = "RANGEGUARD_SETTINGS_FILE";
// With it, the file Setup > Save setup writes those settings to, when that is another file (a run
// started with -I other.ini).
inline constexpr std::string_view kSaveSettingsFile = "RANGEGUARD_SETTINGS_SAVE_FILE";
// The line naming the file edited at the top of the form and of the editor's questions.
std::string settings_file_text(const std::string& edited, bool fr);

struct KeyInfo {
    std::string_view key;
    Group group;
    Form form;
    int effect;  // kStale | kReach bits a change of this key brings
};

// How the editor shows a key of the reader's table; nullptr for a key it has no entry for (the
// editor then shows it as text in the last group, with both effect bits).
const KeyInfo* key_info(std::string_view key);
// Every key the editor has an entry for (tests compare it with the reader's table).
std::vector<std::string_view> described_keys();

std::string group_title(Group g, bool fr);
// What a value of the form may look like, with the unit a bare number is taken in under `units`
// (the value of the "Units" setting).
std::string form_hint(Form f, std::string_view units, bool fr);

// The values a key takes when its form alone does not say it ("" for the others).
std::string key_hint(std::string_view key, bool fr);
// The hint shown beside a field: key_hint, else form_hint with the range the program keeps the value
// in (from the reader's own table of bounds): "number, 1..600 s".
std::string field_hint(std::string_view key, Form f, std::string_view units, bool fr);

// Most "CupFile" lines the reader takes.
inline constexpr int kMaxCup = 10;
// Longest line the reader reads whole (the reader's own limit).
inline constexpr std::size_t kLineMax = settings_line_max;

struct Field {
    std::string key;
    int slot = 1;             // "CupFile": 1..10; 1 for every other key
    int line = -1;            // index of its line in the file, -1 when the file has none
    std::string value;        // current value (trimmed)
    std::string original;     // value as read; for a key the file lacks, the value the program uses
    Group group = g_check;
    Form form = Form::text;
    int effect = kStale | kReach;
    std::string note;         // the file's comment lines right above its line
    // A bare number of a unit form (altitude, distance, speed) as it was read or typed, and the unit
    // it then meant ("" when the value is none): a later change of "Units" keeps that meaning.
    std::string bare;
    std::string bare_unit;
    // The file has a line for it. Without one the field shows the value the program uses, and
    // writes nothing unless it is changed (emptied, it is left out as it was).
    bool in_file() const { return line >= 0; }
    bool edited() const { return value != original && (in_file() || !value.empty()); }
    // The field's label: the key, with the slot number for "CupFile".
    std::string label() const;
};

// The value the program uses for each key of the reader's table, as the writer writes it, from the
// settings records as they are (the editor takes them at their start-up values): what the editor
// shows for a key its file lacks. "CupFile" gives the first configured CUP entry.
std::vector<std::pair<std::string, std::string>> program_value_texts();

class SettingsDoc {
public:
    // The values the fields of keys the file lacks show (program_value_texts); set before load. Without
    // them such fields are empty.
    void set_program_values(std::vector<std::pair<std::string, std::string>> values) { program_values_ = std::move(values); }

    // Reads a settings file as the program reads it (split_settings_text). False with `error` set
    // when it cannot be read or holds no setting (settings_text_problem: no line carries a key the
    // reader knows), as the window's Load setup refuses it.
    bool load(const std::string& path, std::string& error);
    // The same from bytes (tests).
    void load_text(const std::string& bytes);

    // The file's lines as read.
    const SettingsText& file_text() const { return text_; }
    std::vector<Field>& fields() { return fields_; }
    const std::vector<Field>& fields() const { return fields_; }
    // Index of the field of `key` (slot for "CupFile"), -1 when there is none. "KEY#N" and the label
    // "CupFile N" name slot N; "CupFile" alone slot 1.
    int find(std::string_view key, int slot = 1) const;
    int find_label(std::string_view label) const;

    // Why the field's value cannot be saved ("" when it can), in the language chosen: a value the
    // program cannot read, an edited value it would read otherwise than written (text after a number,
    // a word or a colour it does not know), an emptied value the program would not take.
    std::string problem(const Field& f, bool fr) const;
    // What the program will do with a value it changes ("" for none): "will be used as 600 (above
    // 600)", "ignored (0 or below): the setting keeps its value"; also for a line of the file, left
    // as it is, that the program reads otherwise than written; and the reader's warning on the pair
    // of the wind and the transition speed, on both fields.
    std::string note(const Field& f, bool fr) const;
    // Indices of the fields whose value cannot be saved.
    std::vector<int> invalid(bool fr) const;
    // Fields whose value, as the file holds it, the reader refuses (shown flagged when the form opens).
    std::vector<int> flagged_at_load() const { return flagged_; }

    // Puts `value` into field i as the user typed it. A bare number of a unit form means the unit in
    // force at its line when it is typed, as a bare number of the file means the unit it was read in.
    // When the field is "Units", every bare number whose meaning the new unit system would change is
    // given that unit (300 read or typed in metres becomes 300m), and back to its bare form when the
    // units return; the result names each value so changed, one line each, in the language chosen.
    std::vector<std::string> set_value(int i, const std::string& value, bool fr);
    // What a front end tells the user after putting `value` into field i: set_value's lines, then
    // "label=value : note" for each field whose note the change brought or changed (the field itself
    // first). Every front end (window, terminal, answers) says the same.
    struct Told {
        std::vector<std::string> units;
        std::vector<std::string> notes;
    };
    Told change(int i, const std::string& value, bool fr);
    // The value of "Units" in force at line `line` of the file, with the edited values ("Metric" above
    // the first Units line, as the program reads a file); -1: after the file's last line, where the
    // lines of keys the file lacked are added.
    std::string units_at(int line) const;
    // The units a field's bare number is read in.
    std::string units_for(const Field& f) const { return units_at(f.line); }

    bool changed() const;
    // 0 when nothing changed, else kChanged with the effect bits of the edited fields.
    int exit_code() const;
    // The value of the "Units" setting in force at the end of the file (the edited one).
    std::string units() const;

    // The file's text with the edited values.
    std::string text() const;
    // Writes text() to `path` through a temporary file beside it and a rename; the previous file is
    // kept as a new backup beside it: path + ".bak", or ".bak_2", ".bak_3", ... when that is taken (a
    // backup already there, the user's or an earlier one, is never replaced). False with `error` set on failure (the file is then as it was). The file
    // loaded, changed since (another program wrote it), is not replaced: its version is kept as it is,
    // text() is written beside it (path + ".mine", or ".mine_2" ... when that is taken) and `error`
    // says so.
    bool save(const std::string& path, std::string& error) const;
    // The backup the last save wrote ("" when it wrote none).
    const std::string& backup() const { return backup_; }

private:
    std::string loaded_path_;                           // the file load() read ("": none)
    mutable std::string backup_;                        // the backup the last save wrote
    mutable std::string loaded_bytes_;                  // its bytes as read, or as last saved
    SettingsText text_;                                 // the file's lines, as read
    std::vector<std::string> line_keys_, line_values_;  // each line's key and value, as the reader splits it
    std::vector<std::pair<std::string, std::string>> program_values_;
    std::vector<Field> fields_;
    std::vector<int> flagged_;
    void build_fields();
    std::string note_above(int line) const;
    // units_at on the file as read (edited = false) or with the edited values.
    std::string units_in_force(int line, bool edited) const;
    // The unit a bare number of the field was read in, appended ("300" -> "300m"); "" when the field
    // holds no bare number of a unit form.
    std::string with_unit_read_in(const Field& f) const;
    // The notes of every field, by field.
    std::vector<std::string> all_notes(bool fr) const;
};

}  // namespace setup
