// File and folder dialogs, message boxes and the input box, with the call shapes of the classic
// file-dialog library (tinyfd_*). Each call goes to one back-end, chosen at the moment a dialog is shown:
//
//   script   RANGEGUARD_DIALOG_SCRIPT=<file> (or RANGEGUARD_DIALOGS=script): the answers, in order, one per
//            line: "open P[|P...]", "save P", "folder P", "input TEXT", "button N", "return" (a box's
//            default button, as the Return key presses it) or "cancel". Blank lines
//            and lines starting with '#' are skipped. A box with the single button "ok" takes no line (its
//            only answer is 1). A dialog the script does not answer, or a line of the wrong kind for it,
//            is an error that names the dialog: it is written to standard error and to the dialog log, and
//            the program ends with status 70 (the run is out of step with its script; answering "cancel"
//            instead could send a caller that asks again into an endless loop).
//   fltk     the default when DISPLAY is set and the X server answers (FLTK is not touched before).
//   windows  on Windows, the default when the program runs on the user's desktop (or
//            RANGEGUARD_DIALOGS=windows): MessageBoxW and the system's file and folder dialogs.
//   zenity   RANGEGUARD_DIALOGS=zenity: the zenity program, started with an argument vector.
//   console  RANGEGUARD_DIALOGS=console, or no display and standard input a terminal:
//            the question on standard error, the answer read as one line from standard input.
//   none     no display and no terminal (or RANGEGUARD_DIALOGS=none): file, folder and input dialogs are
//            cancelled, question boxes answer 0 (no / cancel), "ok" boxes 1. Never waits.
//
// Every dialog appends one line "DIALOG kind | title | text | -> answer" to the file named by
// RANGEGUARD_DIALOG_LOG (nothing is written when it is unset); the answer is written as a script line
// ("save /x/y.csv", "button 2", "cancel"), so a log can be replayed as a script. Texts are shown and
// logged as UTF-8 (taken as Latin-1 when they are not valid UTF-8); a line break is logged as "\n".
// No title, message or file name ever passes through a shell.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Open dialog; patterns such as "*.igc" (matched without regard to case); allow_multiple_selects: the
// chosen full paths joined by '|'. No value when cancelled.
std::optional<std::string> tinyfd_openFileDialog(std::string_view title, std::string_view default_path_and_file,
                                                 const std::vector<std::string>& filter_patterns,
                                                 std::string_view single_filter_description,
                                                 bool allow_multiple_selects);
// Save dialog; an existing file is confirmed before it is chosen (graphical back-ends).
std::optional<std::string> tinyfd_saveFileDialog(std::string_view title, std::string_view default_path_and_file,
                                                 const std::vector<std::string>& filter_patterns,
                                                 std::string_view single_filter_description);
std::optional<std::string> tinyfd_selectFolderDialog(std::string_view title, std::string_view default_path);
// dialog_type "ok" | "okcancel" | "yesno" | "yesnocancel"; icon_type "info" | "warning" | "error" |
// "question"; default_button 1 (ok / yes) or 0 (cancel / no), and 2 (no) in yesnocancel.
// Result: 1 ok or yes, 0 cancel or no, 2 no in yesnocancel. An unknown type is shown as "ok".
int tinyfd_messageBox(std::string_view title, std::string_view message, std::string_view dialog_type,
                      std::string_view icon_type, int default_button);
struct DialogAnswer;
// The same box with its whole answer: the button, and whether the dialog script had no answer for it.
DialogAnswer message_box_answer(std::string_view title, std::string_view message, std::string_view dialog_type,
                                std::string_view icon_type, int default_button);
// The save dialog with its whole answer: the chosen name (given) and whether the dialog script had no
// answer for it.
DialogAnswer save_dialog_answer(std::string_view title, std::string_view default_path_and_file,
                                const std::vector<std::string>& filter_patterns,
                                std::string_view single_filter_description);
// Input box; no value when cancelled.
std::optional<std::string> tinyfd_inputBox(std::string_view title, std::string_view message,
                                           std::string_view default_input);

// ---- Back-end interface -----------------------------------------------------------------------------

enum class DialogKind { open, save, folder, message, input };

struct DialogRequest {
    DialogKind kind = DialogKind::message;
    std::string title;
    std::string text;                   // message or prompt (message, input)
    std::string default_path;           // open, save, folder
    std::vector<std::string> patterns;  // open, save
    std::string description;            // open, save
    bool multiple = false;              // open
    std::string box_type = "ok";        // message: ok, okcancel, yesno, yesnocancel
    std::string icon = "info";          // message: info, warning, error, question
    int default_button = 1;             // message
    std::string default_input;          // input
};

struct DialogAnswer {
    bool given = false;  // false: cancelled (file, folder and input dialogs)
    std::string text;    // chosen path(s) joined by '|', folder, or entered text
    int button = 0;      // message boxes
    // The dialog script had no answer left and the dialog was answered as cancelled
    // (set_script_shortfall_cancels).
    bool unanswered = false;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual const char* name() const = 0;
    virtual DialogAnswer show(const DialogRequest& req) = 0;
};

// Installs a back-end that takes every dialog whatever the environment says (tests, the map window's
// own kit); nullptr goes back to the choice by environment. Returns the previous one.
DialogBackend* set_dialog_backend(DialogBackend* backend);

class ScopedDialogBackend {
public:
    explicit ScopedDialogBackend(DialogBackend* b) : prev_(set_dialog_backend(b)) {}
    ~ScopedDialogBackend() { set_dialog_backend(prev_); }
    ScopedDialogBackend(const ScopedDialogBackend&) = delete;
    ScopedDialogBackend& operator=(const ScopedDialogBackend&) = delete;
private:
    DialogBackend* prev_;
};

// Test double: records each request and answers from a queue (an empty queue answers like "none").
class RecordingDialogBackend : public DialogBackend {
public:
    std::vector<DialogRequest> requests;
    std::vector<DialogAnswer> answers;
    const char* name() const override { return "recording"; }
    DialogAnswer show(const DialogRequest& req) override;
};

// Name of the back-end the next dialog would use ("script", "fltk", "windows", "zenity", "console", "none", or the
// installed back-end's name). Choosing "fltk" connects to the X server once to see that it answers.
std::string dialog_backend_name();

// The script back-end reads its file once and keeps its place; this forgets the place, so that the
// next dialog reads the file named by RANGEGUARD_DIALOG_SCRIPT afresh from its first line.
void reset_dialog_script();

// For unattended runs that must go on from one item to the next (a batch of flights): while set, a
// dialog for which the script has no answer left is recorded as a script error and answered as
// cancelled (no / cancel) instead of ending the program; a line of the wrong kind still ends it.
// Such a dialog's answer says so (DialogAnswer::unanswered).
void set_script_shortfall_cancels(bool on);

// ---- Helpers shared by the back-ends ------------------------------------------------------------------

// One line from standard input, read byte by byte so that nothing after it is consumed (a program
// started with the same standard input reads on where this one stopped); a carriage return before
// the line feed is dropped. No value at the end of input.
std::optional<std::string> read_stdin_line();

// "*.igc" -> "*.[iI][gG][cC]": letters match either case (for back-ends whose matching is case-sensitive).
std::string case_insensitive_pattern(std::string_view pattern);
// The name an open or save dialog shows for its filter. With a description: the description in words
// (the characters that the toolkits read as filter or menu syntax, "(", ")", "|", "/", "&", tabs and
// line breaks, left out), then ": " and the extensions of the patterns ("Terrain files: .trn .dem
// .asc"). Without one: the patterns themselves ("*.trn *.dem *.asc").
std::string dialog_filter_label(const DialogRequest& req);
// The filter text of FLTK's file chooser: the patterns together as one choice named by
// dialog_filter_label, then each pattern on its own; letters match either case.
std::string fltk_chooser_filter(const DialogRequest& req);
// The one-line log form of a request's kind ("open", "open multiple", "save", "folder", "input",
// "message yesno question").
std::string dialog_kind_text(const DialogRequest& req);
// The answer as a script line ("open /a|/b", "button 1", "cancel", ...).
std::string dialog_answer_text(const DialogRequest& req, const DialogAnswer& a);

// How the FLTK back-end lays out a question box: fl_choice shows up to three buttons, takes its
// second one (index 1) as the default that Return presses, and gives 0 for Escape and the close box.
// answer[i] is the answer of the button at index i (and answer[0] that of Escape); shown[i] whether
// that button is shown. The caller's default button is put at index 1; Escape answers no or cancel,
// except in a yes/no/cancel box whose default is cancel, where the three buttons leave Escape "no".
struct FltkChoice {
    int answer[3];
    bool shown[3];
};
FltkChoice fltk_choice_layout(bool yes_no_cancel, int default_button);

// A box's text broken into lines no wider than max_width as `width` measures them, so that the box fits
// the screen: each line is broken at its last blank that fits (the blank dropped), or, in a word wider
// than the line (a long path), after the last '/' that fits, else at the last character that fits (a
// UTF-8 character is never split); a line that fits, and the line feeds given, are kept. A single
// character wider than max_width stands on a line of its own.
std::string wrap_box_text(std::string_view text, double max_width, const std::function<double(std::string_view)>& width);
// The widest text line of a box, in pixels: the box, with its icon and margins, then fits a screen
// 1024 pixels wide.
inline constexpr double kBoxTextWidth = 800;

// The back-ends made by this program: each shows one dialog and keeps nothing for the next. Those of
// files of their own are declared here; a new one is declared here, made in its own file and named
// in the table and the choice of dialogs.cpp.
using DialogShow = DialogAnswer (*)(const DialogRequest& req);
// The system's own dialogs where the program runs on an interactive desktop (Windows: message boxes
// and the common file dialogs); none where there is none (Linux: FLTK's serve the display).
bool desktop_dialogs_available();
DialogAnswer desktop_dialog_show(const DialogRequest& req);
DialogAnswer fltk_dialog_show(const DialogRequest& req);
DialogAnswer zenity_dialog_show(const DialogRequest& req);
// The console back-end when standard input is a terminal, else none.
DialogAnswer terminal_dialog_show(const DialogRequest& req);
// True when an X server answers on DISPLAY (FLTK then keeps that connection; while none answers,
// each call tries again).
bool fltk_display_usable();
// True when this process has an open connection to the X server through FLTK (the window or a dialog).
bool fltk_display_open();
// Rings the X bell through FLTK's connection (only when fltk_display_open()).
void fltk_bell();
