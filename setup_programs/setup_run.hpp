// The two setup programs: rangeguard-setup (the settings editor) and rangeguard-map-setup (the
// map-area editor).
//
// Command line (both):  [-keep] [-FR | -EN] -F:FILE [--answers FILE]   (--help: the usage, exit 0)
//   -F:FILE    the file to edit (without it the settings editor edits the settings file rangeguard
//              reads: Rangeguard.ini beside a portable copy, in the user's settings folder for an
//              installed one)
//   -FR, -EN   French or English texts (default: the user's language)
//   -keep      accepted; the editors never delete the file they edit
//   --answers  scripted answers (below), for tests and unattended runs
// Environment: RANGEGUARD_SETTINGS_FILE names the settings file to show at the top of the settings
// form when the file edited is a temporary copy (rangeguard's "Parameters" hands the settings in
// use over that way), RANGEGUARD_SETTINGS_SAVE_FILE the file "Save setup" writes them to when that
// is another one.
//
// Exit codes: 0 nothing changed (cancelled); 32 setup problem, told in the log file
// Setup_Logfile.txt / Map_Setup_Logfile.txt of the current folder; otherwise the file was rewritten:
// the settings editor returns 1, plus 2 when the results of the check are stale, plus 4 when a shown
// reach area must be computed again; the map-area editor returns 1 when an area was chosen.
//
// A file that holds no setting (settings_text_problem) is a setup problem: it is left as it is. What
// the program's reader says of the file opened (settings_text_said) every front end says: the log
// ("reader: ..."), the window's status line until a change, the terminal's listing, the first
// question of the dialogs, standard error with --answers.
//
// Front ends: with a display (dialog back-end "fltk") or on Windows' desktop (back-end "windows") a
// form window; on a terminal (back-end "console") the editor lists the settings and reads typed lines
// itself, in the language of -FR/-EN (a refused line is answered on a line of its own, the next line
// is read as typed); otherwise it
// asks through the dialog layer (input boxes and questions, so a RANGEGUARD_DIALOG_SCRIPT drives it):
// type KEY=VALUE to change a setting ("CupFile 2=..." for the second CUP file), an empty answer to
// finish; the map-area editor asks for the four limits, then whether to generate a terrain file and
// whether to delete the downloaded grid.
//
// The answers file: one command a line, blank lines and lines beginning with '#' skipped:
//   set NAME=VALUE     put VALUE into the field NAME (settings: the key, "CupFile#N" for the N-th
//                      CupFile line; map area: lat_min, lat_max, lon_min, lon_max, terrain,
//                      generate (1/0), delete (1/0))
//   expect NAME=VALUE  the log says whether the field shows VALUE ("expect ... ok" or
//                      "EXPECT FAILED ...")
//   save               the Save (OK) button: the checks run, a refused value shows its message
//   cancel             close without saving
//   screenshot FILE    a PNG of the form window (nothing without a window)
// With a display the form opens and the commands are played into its widgets; without one they
// are applied to the same fields directly. When the commands end without save or cancel, the form
// stays open for the user (without a window: nothing is saved).
#pragma once

#include <string>
#include <vector>

namespace setup {

struct Options {
    bool keep = false;
    bool fr = false;
    std::string file;     // -F:
    std::string answers;  // --answers
    std::string error;    // a bad command line
};

Options parse_options(int argc, char** argv);

// The editor's log file, started afresh; a symbolic link in its place is replaced, never written
// through. Lines go to standard error when it cannot be written.
class SetupLog {
public:
    explicit SetupLog(const std::string& name);
    ~SetupLog();
    SetupLog(const SetupLog&) = delete;
    SetupLog& operator=(const SetupLog&) = delete;
    void line(const std::string& text);
    const std::string& name() const { return name_; }
private:
    std::string name_;
    int fd_ = -1;
};

struct Answer {
    std::string verb;  // set, save, cancel, screenshot
    std::string arg;   // NAME=VALUE, FILE
};
// The log line of an "expect NAME=VALUE" answer: "expect ... ok" or "EXPECT FAILED ...: shown '...'".
std::string expect_line(const std::string& arg, const std::string& shown, bool same);
struct MapArea;
// The text the map-area form holds for a field name of the answers, and whether it equals an
// expected text (numbers compared as numbers).
std::string area_field_text(const MapArea& a, const std::string& name);
bool same_area_value(const std::string& name, const std::string& shown, const std::string& expected);

// Reads an answers file; false with `error` when it cannot be read or holds an unknown command.
bool read_answers(const std::string& path, std::vector<Answer>& answers, std::string& error);

// The programs' main functions.
int settings_setup_main(int argc, char** argv);
int map_setup_main(int argc, char** argv);

}  // namespace setup
