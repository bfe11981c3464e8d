/*
 * Turns each tinyfd_* call into a DialogRequest, has one back-end answer it and hands back the
 * corrected answer. They all go through show_dialog(): normalise() settles the request,
 * show_on_backend() takes the installed back-end or else the one the environment chooses, the
 * answer is brought into the range its box allows, and a log line is appended. The script, console
 * and none back-ends are made here; the others are reached through the kBuiltIn table. Between
 * dialogs the code keeps the installed back-end, the script's place, the shortfall flag and the
 * notes already printed, in globals and statics without a lock.
 */
#include "foundation/platform/dialogs.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/text.hpp"
#include "foundation/platform/platform_helpers.hpp"

namespace fs = std::filesystem;

namespace {

// Not owned: whoever installs a back-end keeps it alive until another pointer, or null, takes its
// place. While it is set it goes before the environment's choice, a script included.
DialogBackend* g_installed = nullptr;

// Unset and set-but-empty both come out as an empty string, so callers only test for empty.
std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast is needed because tolower() is undefined for negative values, which the bytes of a
    // UTF-8 character are where char is signed.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A text on one log line: UTF-8, line breaks written as "\n".
std::string log_field(std::string_view s) {
    std::string out;
    for (const char c : to_display_utf8(s)) {
        // No byte that could end the line gets through: "A\r\nB" is logged as six visible
        // characters, and another control byte such as 0x1B becomes a blank. A tab is kept.
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            out += ' ';
        else
            out += c;
    }
    return out;
}

// The third field of a log line. A file dialog gives its proposed path and then the patterns in
// brackets, as in "/data/x.igc [*.igc *.txt]"; without a path the field is the bracket alone,
// after a blank.
std::string request_text(const DialogRequest& req) {
    switch (req.kind) {
    case DialogKind::open:
    case DialogKind::save: {
        std::string s = req.default_path;
        if (!req.patterns.empty()) {
            s += " [";
            for (std::size_t i = 0; i < req.patterns.size(); ++i) {
                if (i) s += ' ';
                s += req.patterns[i];
            }
            s += ']';
        }
        return s;
    }
    case DialogKind::folder:
        return req.default_path;
    case DialogKind::message:
    case DialogKind::input:
        return req.text;
    }
    return {};
}

// The variable is read again for each dialog. A log that cannot be opened is passed over, so the
// caller still gets its answer.
void append_dialog_log(const DialogRequest& req, const std::string& answer) {
    const std::string path = env_text("RANGEGUARD_DIALOG_LOG");
    if (path.empty()) return;
    const std::string line = "DIALOG " + dialog_kind_text(req) + " | " + log_field(req.title) + " | " +
                             log_field(request_text(req)) + " | -> " + log_field(answer) + "\n";
    // Through the program's writer of growing files: never through a link, never over a file the run
    // reads.
    OutputStream log;
    if (log.open(path, StreamStart::append, WriteAs{FileUse::dialog_log, {}}) == 0) log.write(line);
}

// "the save dialog "Title"", for error texts.
std::string dialog_name(const DialogRequest& req) {
    return "the " + dialog_kind_text(req) + " dialog \"" + to_display_utf8(req.title) + "\"";
}

// Compares exactly, so it relies on normalise() having lower-cased the type and replaced an
// unknown one by "ok".
bool is_ok_box(const DialogRequest& req) { return req.kind == DialogKind::message && req.box_type == "ok"; }

// Types other than "ok" and "yesnocancel" reach the last line, so button 2 is refused for
// "okcancel" and "yesno".
bool valid_button(const std::string& type, int b) {
    if (type == "ok") return b == 1;
    if (type == "yesnocancel") return b >= 0 && b <= 2;
    return b == 0 || b == 1;
}

// Empty parts are kept: "a||b" gives "a", "" and "b", and empty text gives one empty part, so the
// result has at least one element. The callers decide what an empty part means: the script refuses
// it, the console skips it.
std::vector<std::string> split_bar(std::string_view s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = s.find('|', start);
        out.emplace_back(s.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return out;
}

// ---- script ----------------------------------------------------------------------------------------

bool g_shortfall_cancels = false;

// One answer of the script, split into verb and argument. The number and the text as read are kept
// only for error messages.
struct ScriptLine {
    int number = 0;
    std::string verb;
    std::string arg;
    std::string text;
};

// Hands out the script's lines in order, one for each dialog that is not an "ok" box. The place is
// kept until reset() is called or the environment names another path; either makes the next load()
// start at a first line.
class ScriptBackend {
public:
    // readable_ can stay as it is: with loaded_ false, the next load() sets it before show() looks
    // at it.
    void reset() {
        loaded_ = false;
        path_.clear();
        lines_.clear();
        next_ = 0;
    }

    // Either returns an answer that fits the kind of dialog or ends the process through fail().
    // Since fail() does not return, the code after a check can count on the check having held.
    DialogAnswer show(const DialogRequest& req) {
        DialogAnswer a;
        // Comes before load(), so an "ok" box is answered even when the script cannot be read.
        if (is_ok_box(req)) {  // a single-button box takes no line
            a.button = 1;
            return a;
        }
        load();
        // Also reached when RANGEGUARD_DIALOGS=script is set but no script file is named: the path
        // is then empty and load() leaves readable_ false.
        if (!readable_) fail(req, "cannot read the script file");
        if (next_ >= lines_.size()) {
            // The answer keeps its defaults, not given and button 0. show_dialog() then logs the
            // same dialog a second time with that answer, so the log holds both the script error
            // and the "cancel" or "button 0" that a replay can use.
            if (g_shortfall_cancels) {
                append_dialog_log(req, "SCRIPT ERROR: dialog script " + path_ + ": no answer left " + dialog_name(req) +
                                           " (answered as cancelled)");
                a.unanswered = true;
                return a;
            }
            fail(req, "no answer left");
        }
        // The line is used up before it is checked. A line that does not fit ends the process, so
        // no later dialog meets it again.
        const ScriptLine& line = lines_[next_++];
        const auto wrong = [&] { fail(req, "line " + std::to_string(line.number) + " \"" + line.text + "\" does not answer"); };
        // Fits every kind of dialog: files, folders and inputs are not given, and a box gets 0,
        // which is "no" in a yesno box. "cancel" followed by more text is not taken here and fails
        // below as a wrong verb.
        if (line.verb == "cancel" && line.arg.empty()) {
            a.given = false;
            a.button = 0;
            return a;
        }
        switch (req.kind) {
        case DialogKind::open:
        case DialogKind::save:
        case DialogKind::folder: {
            const char* verb = req.kind == DialogKind::open ? "open" : req.kind == DialogKind::save ? "save" : "folder";
            // The path is taken as written: it is neither made absolute nor looked up on disk
            // here. For save and folder a '|' stays part of the name.
            if (line.verb != verb || line.arg.empty()) wrong();
            if (req.kind == DialogKind::open) {
                const auto parts = split_bar(line.arg);
                // "open a|b" ends the run when the dialog takes one file, and "open a||b" ends it
                // in either case, because an empty part names no file.
                if (!req.multiple && parts.size() > 1)
                    fail(req, "line " + std::to_string(line.number) + " gives several files, the dialog takes one");
                for (const auto& p : parts)
                    if (p.empty()) wrong();
            }
            a.given = true;
            a.text = line.arg;
            return a;
        }
        case DialogKind::input:
            // An argument is not required: "input" alone answers with empty text, which
            // show_dialog() keeps as a given answer.
            if (line.verb != "input") wrong();
            a.given = true;
            a.text = line.arg;
            return a;
        case DialogKind::message: {
            if (line.verb == "return" && line.arg.empty()) {  // the Return key: the box's default button
                a.button = req.default_button;
                return a;
            }
            if (line.verb != "button") wrong();
            char* end = nullptr;
            const long b = std::strtol(line.arg.c_str(), &end, 10);
            // strtol() stops at the first character it cannot use, so "1x" leaves end at the 'x'
            // and is refused. An empty argument would read as 0 with end at the terminator, hence
            // its own test. "button 2" passes only for a yesnocancel box.
            if (line.arg.empty() || *end != '\0' || !valid_button(req.box_type, int(b)))
                fail(req, "line " + std::to_string(line.number) + " \"" + line.text + "\" is no button of a " +
                              req.box_type + " box in");
            a.button = int(b);
            return a;
        }
        }
        return a;
    }

private:
    // The file is read at the first dialog that needs a line; later calls return at once while the
    // variable names the same path. Changes made to the file in between are not seen until
    // reset().
    void load() {
        const std::string path = env_text("RANGEGUARD_DIALOG_SCRIPT");
        if (loaded_ && path == path_) return;
        reset();
        loaded_ = true;
        path_ = path;
        std::string all, why;
        readable_ = !path.empty() && read_regular_file(path, all, kMaxTextFileBytes, why, FileUse::dialog_script) == 0;
        if (!readable_) return;
        // A byte order mark left in place would become part of the first verb, which would then
        // match no dialog. On a text shorter than three bytes compare() uses what there is and
        // finds it unequal.
        if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
        std::istringstream lines(all);
        std::string text;
        int number = 0;
        while (std::getline(lines, text)) {
            // Counted before blank lines and comments are skipped, so the number in an error
            // message is the line's place in the file.
            ++number;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            std::size_t first = text.find_first_not_of(" \t");
            if (first == std::string::npos || text[first] == '#') continue;
            ScriptLine l;
            l.number = number;
            l.text = text;
            const std::string body = text.substr(first);
            // Only the one blank after the verb is dropped: "input  x", with two blanks, answers "
            // x". A line without a blank is all verb, as substr() with npos takes the rest, and
            // its argument stays empty.
            const std::size_t blank = body.find(' ');
            l.verb = lower(body.substr(0, blank));
            if (blank != std::string::npos) l.arg = body.substr(blank + 1);
            if (l.verb != "input")  // an entered text keeps its blanks; nothing else needs them
                while (!l.arg.empty() && (l.arg.back() == ' ' || l.arg.back() == '\t')) l.arg.pop_back();
            lines_.push_back(std::move(l));
        }
    }

    [[noreturn]] void fail(const DialogRequest& req, const std::string& why) {
        const std::string msg = "dialog script " + path_ + ": " + why + " " + dialog_name(req);
        append_dialog_log(req, "SCRIPT ERROR: " + msg);
        std::fprintf(stderr, "rangeguard: %s\n", to_terminal_text(msg).c_str());
        std::fflush(nullptr);
        std::exit(70);
    }

    // True once path_ has been tried, whether or not it could be read.
    bool loaded_ = false;
    bool readable_ = false;
    std::string path_;
    std::vector<ScriptLine> lines_;
    // Index of the next unused line; equal to lines_.size() when the script is used up.
    std::size_t next_ = 0;
};

// One for the whole process, so that each dialog goes on where the last one stopped.
ScriptBackend g_script;

// ---- none --------------------------------------------------------------------------------------------

DialogAnswer none_dialog_show(const DialogRequest& req) {
    // given stays false, which cancels file, folder and input dialogs; for a box only the button
    // counts.
    DialogAnswer a;
    a.button = is_ok_box(req) ? 1 : 0;
    // Nobody can see the dialog: say on standard error what it was and how it was answered.
    std::string what = to_display_utf8(req.title);
    const std::string text = request_text(req);
    // log_field() keeps a message of several lines on this one line.
    if (!text.empty()) what += ": " + log_field(text);
    std::fprintf(stderr, "rangeguard: no display and no terminal for the %s dialog \"%s\"; answered %s\n",
                 dialog_kind_text(req).c_str(), what.c_str(), dialog_answer_text(req, a).c_str());
    return a;
}

// ---- console -----------------------------------------------------------------------------------------

std::string trim(std::string_view s) {
    // Only blanks and tabs are cut. Once a first other character is found a last one exists too,
    // so the second search needs no check.
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// Asks on standard error, so that questions do not mix into standard output, and reads through
// read_stdin_line(). It keeps no state between questions.
class ConsoleBackend {
public:
    static DialogAnswer show(const DialogRequest& req) {
        // Chooses the language of the prompts only; box_question() understands the words of both
        // languages at any time.
        const bool fr = IsLanguageFrench() == 1;
        std::fprintf(stderr, "\n== %s ==\n", to_terminal_text(req.title).c_str());
        switch (req.kind) {
        case DialogKind::open:
        case DialogKind::save:
        case DialogKind::folder:
            return file_question(req, fr);
        case DialogKind::input:
            return input_question(req, fr);
        case DialogKind::message:
            return box_question(req, fr);
        }
        return {};
    }

private:
    // Relative answers are taken in the dialog's starting folder.
    static fs::path start_folder(const DialogRequest& req) {
        // With an error code these calls do not throw. Its value is not looked at: a path that
        // cannot be examined counts as no folder, and a failing current_path() or absolute() gives
        // an empty path.
        std::error_code ec;
        if (req.default_path.empty()) return fs::current_path(ec);
        fs::path p(req.default_path);
        if (fs::is_directory(p, ec)) return fs::absolute(p, ec);
        // A path that is no folder stands for a file, so its parent is the start: "/data/x.csv"
        // gives /data, and a bare "x.csv", which has no parent, gives the current folder.
        p = p.parent_path();
        return p.empty() ? fs::current_path(ec) : fs::absolute(p, ec);
    }

    // Patterns are shown for information only: the answer is not matched against them, and an
    // existing file is not asked about.
    static DialogAnswer file_question(const DialogRequest& req, bool fr) {
        DialogAnswer a;
        if (!req.default_path.empty())
            std::fprintf(stderr, "%s %s\n", fr ? "Proposition :" : "Proposed:", to_terminal_text(req.default_path).c_str());
        if (!req.patterns.empty()) {
            std::string pats;
            for (const auto& p : req.patterns) pats += (pats.empty() ? "" : " ") + p;
            std::fprintf(stderr, "%s %s\n", fr ? "Fichiers :" : "Files:", pats.c_str());
        }
        const char* prompt;
        if (req.kind == DialogKind::folder)
            prompt = fr ? "Dossier (ligne vide : annuler) : " : "Folder (empty line cancels): ";
        else if (req.multiple)
            prompt = fr ? "Fichiers, séparés par | (ligne vide : annuler) : "
                        : "File names, separated by | (empty line cancels): ";
        else
            prompt = fr ? "Nom du fichier (ligne vide : annuler) : " : "File name (empty line cancels): ";
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        const auto line = read_stdin_line();
        // End of input cancels, as an empty line does further down.
        if (!line) return a;
        const fs::path base = start_folder(req);
        std::string joined;
        // Only an open dialog for several files splits at '|'; elsewhere the bar belongs to the
        // name. With /data as the start, "a.igc | ../b.igc" becomes "/data/a.igc|/b.igc".
        for (const auto& part : req.kind == DialogKind::open && req.multiple ? split_bar(*line)
                                                                              : std::vector<std::string>{*line}) {
            const std::string name = trim(part);
            // Blank parts are skipped, so "a||b" gives two files. If nothing but blanks was
            // entered, joined stays empty and the dialog is cancelled.
            if (name.empty()) continue;
            fs::path p(name);
            if (p.is_relative()) p = base / p;
            if (!joined.empty()) joined += '|';
            // Works on the text alone: ".." is folded without following symbolic links, and the
            // file need not exist.
            joined += p.lexically_normal().string();
        }
        if (joined.empty()) return a;
        a.given = true;
        a.text = joined;
        return a;
    }

    static DialogAnswer input_question(const DialogRequest& req, bool fr) {
        DialogAnswer a;
        std::fprintf(stderr, "%s\n", to_terminal_text(req.text).c_str());
        if (!req.default_input.empty())
            std::fprintf(stderr, "%s %s\n", fr ? "(ligne vide :" : "(empty line:", to_terminal_text(req.default_input).c_str());
        std::fputs("> ", stderr);
        std::fflush(stderr);
        const auto line = read_stdin_line();
        if (!line) return a;
        a.given = true;
        // Unlike in a file question, an empty line does not cancel but takes the default shown
        // above; only end of input cancels. The entered text is not trimmed.
        a.text = line->empty() ? req.default_input : *line;
        return a;
    }

    static DialogAnswer box_question(const DialogRequest& req, bool fr) {
        DialogAnswer a;
        const char* tag = req.icon == "error" ? (fr ? "ERREUR" : "ERROR")
                          : req.icon == "warning" ? (fr ? "ATTENTION" : "WARNING")
                                                  : nullptr;
        if (tag) std::fprintf(stderr, "[%s] ", tag);
        std::fprintf(stderr, "%s\n", to_terminal_text(req.text).c_str());
        const std::string& t = req.box_type;
        if (t == "ok") {
            std::fputs(fr ? "[Entrée] " : "[Enter] ", stderr);
            std::fflush(stderr);
            // The line is read and dropped so that it does not answer the next question. End of
            // input counts as Enter, so this does not wait forever.
            read_stdin_line();
            a.button = 1;
            return a;
        }
        // A type other than "ok", "okcancel" and "yesno" is asked as yesnocancel, in step with the
        // last branch of the loop.
        const char* prompt = t == "okcancel"    ? (fr ? "OK / Annuler [o/a] : " : "OK / Cancel [o/c]: ")
                             : t == "yesno"     ? (fr ? "Oui / Non [o/n] : " : "Yes / No [y/n]: ")
                                                : (fr ? "Oui / Non / Annuler [o/n/a] : " : "Yes / No / Cancel [y/n/c]: ");
        // A word the box has no button for, such as "cancel" in a yesno box, asks again. End of
        // input leaves the loop, so a closed standard input cannot keep it turning.
        for (;;) {
            std::fputs(prompt, stderr);
            std::fflush(stderr);
            const auto line = read_stdin_line();
            if (!line) {  // end of input: cancel, or no
                a.button = 0;
                return a;
            }
            const std::string w = lower(trim(*line));
            if (w.empty()) {
                a.button = req.default_button;
                return a;
            }
            // The words of both languages do not clash: "o" serves both "oui" and OK, "a" is
            // "annuler" and "c" is "cancel".
            const bool yes = w == "y" || w == "yes" || w == "o" || w == "oui" || w == "ok";
            const bool no = w == "n" || w == "no" || w == "non";
            const bool cancel = w == "c" || w == "cancel" || w == "a" || w == "annuler";
            if (t == "okcancel") {
                if (yes) { a.button = 1; return a; }
                if (cancel) { a.button = 0; return a; }
            } else if (t == "yesno") {
                if (yes) { a.button = 1; return a; }
                if (no) { a.button = 0; return a; }
            } else {
                // Here "no" is 2, not 0 as in a yesno box, because 0 is left to cancel.
                if (yes) { a.button = 1; return a; }
                if (no) { a.button = 2; return a; }
                if (cancel) { a.button = 0; return a; }
            }
        }
    }
};

DialogAnswer console_dialog_show(const DialogRequest& req) { return ConsoleBackend::show(req); }

// ---- choice ------------------------------------------------------------------------------------------

void note_once(bool& said, const std::string& text) {
    // The flag belongs to the caller. The back-end is chosen anew for each dialog, and without the
    // flag the same note would be printed each time.
    if (said) return;
    said = true;
    std::fprintf(stderr, "rangeguard: %s\n", to_terminal_text(text).c_str());
}

// A plain function, because the table holds function pointers and these cannot carry g_script
// along.
DialogAnswer script_dialog_show(const DialogRequest& req) { return g_script.show(req); }

// The back-ends made by this program, by name: each one a routine that shows a dialog and keeps
// nothing from one dialog to the next (the script's place excepted). A new back-end is one routine
// (declared in dialogs.hpp, in a file of its own), one line here and one line in the choice below.
struct BuiltInBackend {
    std::string_view name;
    DialogShow show;
};
constexpr BuiltInBackend kBuiltIn[] = {
    {"script", script_dialog_show},   {"fltk", fltk_dialog_show}, {"zenity", zenity_dialog_show},
    {"console", console_dialog_show}, {"none", none_dialog_show},     {"windows", desktop_dialog_show},
};

// Compares exactly and in lower case. The names that chosen_backend() and automatic_backend()
// return are all in the table.
const BuiltInBackend& built_in(std::string_view name) {
    for (const BuiltInBackend& b : kBuiltIn)
        if (b.name == name) return b;
    return kBuiltIn[std::size(kBuiltIn) - 1];
}

// "windows" when allowed and the system has dialogs of its own on an interactive desktop (Windows),
// else "fltk" when allowed and an X server answers on DISPLAY, else "console" when standard input is a
// terminal, else "none".
std::string_view automatic_backend(bool allow_display) {
    if (allow_display && desktop_dialogs_available()) return "windows";
    // fltk_display_usable() comes last because it contacts the X server: when the display is not
    // allowed or DISPLAY is empty, it is not called.
    if (allow_display && !env_text("DISPLAY").empty() && fltk_display_usable()) return "fltk";
    // Descriptor 0 is the one read_stdin_line() reads, so the console is chosen only where someone
    // can type the answer.
    if (::isatty(0)) return "console";
    return "none";
}

// The back-end of the next dialog as the environment chooses it.
std::string_view chosen_backend() {
    // A named script file wins over RANGEGUARD_DIALOGS, whatever that says.
    if (!env_text("RANGEGUARD_DIALOG_SCRIPT").empty()) return "script";
    const std::string forced = lower(env_text("RANGEGUARD_DIALOGS"));
    // Shared by the windows and fltk branches below, so at most one of their two notes is printed
    // in a run.
    static bool said_display = false;
    static bool said_unknown = false;
    // These are taken without testing that they can work. The table's own name is returned, not a
    // view of forced: forced is a local string, and a view of it would dangle after the return.
    if (forced == "script" || forced == "console" || forced == "none" || forced == "zenity") return built_in(forced).name;
    if (forced == "windows") {
        if (desktop_dialogs_available()) return "windows";
        note_once(said_display, "RANGEGUARD_DIALOGS=windows but there is no desktop; dialogs use the console");
        // With false the choice is between console and none; no other graphical back-end is tried
        // in place of the one asked for.
        return automatic_backend(false);
    }
    if (forced == "fltk") {
        if (!env_text("DISPLAY").empty() && fltk_display_usable()) return "fltk";
        note_once(said_display, "RANGEGUARD_DIALOGS=fltk but no X display answers; dialogs use the console");
        return automatic_backend(false);
    }
    if (!forced.empty())
        note_once(said_unknown, "RANGEGUARD_DIALOGS=" + forced +
                                    " is not one of fltk, windows, zenity, console, none, script; choosing by itself");
    return automatic_backend(true);
}

DialogAnswer show_on_backend(const DialogRequest& req) {
    if (g_installed) return g_installed->show(req);
    // The environment is read again for each dialog, so a changed variable counts from the next
    // one on.
    return built_in(chosen_backend()).show(req);
}

// Afterwards a back-end can rely on box_type and icon being known lower-case words and on
// default_button being a button of the box. default_path is left alone, since changing it would
// name a different file.
void normalise(DialogRequest& req) {
    req.title = to_terminal_text(req.title);
    req.text = to_terminal_text(req.text);
    req.default_input = to_terminal_text(req.default_input);
    if (req.kind != DialogKind::message) return;
    req.box_type = lower(req.box_type);
    if (req.box_type != "okcancel" && req.box_type != "yesno" && req.box_type != "yesnocancel") req.box_type = "ok";
    req.icon = lower(req.icon);
    if (req.icon != "warning" && req.icon != "error" && req.icon != "question") req.icon = "info";
    // Has to follow the settling of box_type, which decides the range: a default of 2 stays in a
    // yesnocancel box but becomes 1 in a yesno box.
    if (!valid_button(req.box_type, req.default_button)) req.default_button = 1;
}

// Takes the request by value because normalise() rewrites it.
DialogAnswer show_dialog(DialogRequest req) {
    normalise(req);
    DialogAnswer a = show_on_backend(req);
    // An installed back-end may return any number: an "ok" box gives 1 whatever came back, and in
    // other boxes a button they do not have becomes 0. given is true for every box, cancelled ones
    // too, so callers go by the button.
    if (req.kind == DialogKind::message) {
        a.given = true;
        if (req.box_type == "ok")
            a.button = 1;
        else if (!valid_button(req.box_type, a.button))
            a.button = 0;
    } else if (a.given && a.text.empty() && req.kind != DialogKind::input) {
        a.given = false;  // an empty name is no choice
    }
    // Logged after the corrections above, so the log holds the answer the caller gets.
    append_dialog_log(req, dialog_answer_text(req, a));
    return a;
}

}  // namespace

// ---- public ------------------------------------------------------------------------------------------

std::optional<std::string> read_stdin_line() {
    std::string line;
    for (;;) {
        char c;
        const ssize_t n = ::read(0, &c, 1);
        // A signal that interrupts the read is not the end of input, so the read is made again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without a line feed is still returned; only when nothing was read is
            // there no value. An empty line gives an empty string instead, and the console
            // back-end depends on that difference.
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string case_insensitive_pattern(std::string_view pattern) {
    std::string out;
    for (const char c : pattern) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII letters get a pair. Bytes from 0x80 up belong to UTF-8 characters of several
        // bytes, which brackets would tear apart. Digits and signs pass unchanged: "*.7z" gives
        // "*.7[zZ]".
        if (std::isalpha(u) && u < 0x80) {
            out += '[';
            out += char(std::tolower(u));
            out += char(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// Works in three steps: pattern lists are cut from the description, the rest is reduced to words,
// and the extensions are appended. "IGC files (*.igc)" with the pattern "*.igc" becomes "IGC
// files: .igc".
std::string dialog_filter_label(const DialogRequest& req) {
    std::string shown;
    for (const auto& p : req.patterns) shown += (shown.empty() ? "" : " ") + p;
    // A part in parentheses that lists patterns ("IGC files (*.igc)") is dropped: the extensions follow.
    std::string desc = req.description;
    for (std::size_t open = desc.find('('); open != std::string::npos; open = desc.find('(', open + 1)) {
        const std::size_t close = desc.find(')', open);
        if (close == std::string::npos) break;
        // A parenthesis without a '*' keeps its words: "Maps (old)" ends as "Maps old". When there
        // is no '*' at all, find() gives npos, which is greater than close, so nothing is erased.
        if (desc.find('*', open) < close) desc.erase(open, close - open + 1);
    }
    std::string words;
    for (const char c : desc) {
        // A run of such characters and blanks shrinks to one blank, and none is put at the start.
        if (c == '(' || c == ')' || c == '|' || c == '/' || c == '&' || c == '\t' || c == '\n' || c == '\r') {
            if (!words.empty() && words.back() != ' ') words += ' ';
            continue;
        }
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
    }
    while (!words.empty() && (words.back() == ' ' || words.back() == ':')) words.pop_back();
    if (words.empty()) return shown;
    std::string exts;
    for (const auto& p : req.patterns) {
        const std::size_t dot = p.rfind('.');
        const std::string e = dot == std::string::npos ? p : p.substr(dot);
        // What follows the last dot is listed if it is plain text: "*.tar.gz" adds ".gz", while
        // "*" and "*.*" add nothing.
        if (e.empty() || e == "." || e.find_first_of("*?[") != std::string::npos) continue;
        exts += " " + e;
    }
    return exts.empty() ? words : words + ":" + exts;
}

// Each line is one choice, with a tab between its name and its pattern; this is why
// dialog_filter_label() takes tabs and line feeds out of the description. Patterns "*.a" and "*.b"
// described as "Data" give the name "Data: .a .b" with "{*.[aA],*.[bB]}", then a line for each
// pattern.
std::string fltk_chooser_filter(const DialogRequest& req) {
    if (req.patterns.empty()) return {};
    std::vector<std::string> ci;
    for (const auto& p : req.patterns) ci.push_back(case_insensitive_pattern(p));
    const std::string label = dialog_filter_label(req);
    // With a single pattern the combined choice and the pattern's own would match the same files,
    // so one line is enough.
    if (ci.size() == 1) return label + "\t" + ci[0];
    std::string all = "{";
    for (std::size_t i = 0; i < ci.size(); ++i) all += (i ? "," : "") + ci[i];
    all += "}";
    std::string filter = label + "\t" + all;
    for (std::size_t i = 0; i < ci.size(); ++i) filter += "\n" + req.patterns[i] + "\t" + ci[i];
    return filter;
}

std::string dialog_kind_text(const DialogRequest& req) {
    switch (req.kind) {
    case DialogKind::open:
        return req.multiple ? "open multiple" : "open";
    case DialogKind::save:
        return "save";
    case DialogKind::folder:
        return "folder";
    case DialogKind::input:
        return "input";
    case DialogKind::message:
        // Type and icon are written as they stand, so the log shows the known words only because
        // normalise() ran before.
        return "message " + req.box_type + " " + req.icon;
    }
    return "?";
}

std::string dialog_answer_text(const DialogRequest& req, const DialogAnswer& a) {
    switch (req.kind) {
    case DialogKind::open:
        return a.given ? "open " + a.text : "cancel";
    case DialogKind::save:
        return a.given ? "save " + a.text : "cancel";
    case DialogKind::folder:
        return a.given ? "folder " + a.text : "cancel";
    case DialogKind::input:
        return a.given ? "input " + a.text : "cancel";
    case DialogKind::message:
        // given is not looked at for a box: a cancelled one is written "button 0", which the
        // script reads back as the same answer.
        return "button " + std::to_string(a.button);
    }
    return "cancel";
}

// Handles one given line at a time and cuts heads off it until the rest fits. Each cut takes at
// least one byte, so the loop ends, provided that `width` measures empty text as no wider than
// max_width.
std::string wrap_box_text(std::string_view text, double max_width, const std::function<double(std::string_view)>& width) {
    std::string out;
    std::size_t start = 0;
    // start may equal the size: a text ending in a line feed has one more, empty, line, and its
    // line feed is kept.
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        while (width(line) > max_width) {
            // The longest head that fits, ending at a character's end.
            std::size_t fit = 0;
            // A head may end at i only if the byte there does not continue a UTF-8 character (bits
            // 10xxxxxx). The search stops at the first head that is too wide, which counts on the
            // width not shrinking as text is added.
            for (std::size_t i = 1; i <= line.size(); ++i) {
                if (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
                if (width(line.substr(0, i)) > max_width) break;
                fit = i;
            }
            if (fit == 0) {  // one character wider than the line: alone
                fit = 1;
                while (fit < line.size() && (static_cast<unsigned char>(line[fit]) & 0xC0) == 0x80) ++fit;
            }
            // Looks one byte past the head that fits, because a blank there is dropped and needs
            // no room. In "hello world" with fit at 5, the blank at index 5 is found and the lines
            // are "hello" and "world".
            std::size_t cut = line.substr(0, fit + 1).rfind(' ');
            std::size_t next = cut + 1;
            // A blank at index 0 would leave an empty line, so it counts as none. For
            // "/data/flights" with fit at 8, the last slash within the head is at 5, so cut is 6
            // and the lines are "/data/" and "flights". A slash at index 0 is passed over, as it
            // would stand alone.
            if (cut == std::string_view::npos || cut == 0) {
                const std::size_t slash = line.substr(0, fit).rfind('/');
                cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : fit;
                // Nothing is dropped in this case. It also replaces the value from above, which
                // wrapped round to 0 when no blank was found.
                next = cut;
            }
            out.append(line.substr(0, cut));
            out += '\n';
            line = line.substr(next);
        }
        out.append(line);
        if (nl == std::string_view::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

FltkChoice fltk_choice_layout(bool yes_no_cancel, int default_button) {
    if (!yes_no_cancel) {
        // The button at index 1 already answers 0, so the one at index 0 is hidden; its 0 is still
        // what Escape gives.
        if (default_button == 0) return {{0, 0, 1}, {false, true, true}};
        return {{0, 1, 0}, {true, true, false}};
    }
    // Return then answers no and Escape cancels. A default other than 2 and 0 falls to the last
    // line and is taken as yes.
    if (default_button == 2) return {{0, 2, 1}, {true, true, true}};
    if (default_button == 0) return {{2, 0, 1}, {true, true, true}};
    return {{0, 1, 2}, {true, true, true}};
}

DialogBackend* set_dialog_backend(DialogBackend* backend) {
    DialogBackend* prev = g_installed;
    g_installed = backend;
    return prev;
}

// Through show_dialog() the request arrives normalised, so the record holds the settled type, icon
// and default, not the caller's words. A queued answer is returned unchanged, and show_dialog()
// still corrects it.
DialogAnswer RecordingDialogBackend::show(const DialogRequest& req) {
    requests.push_back(req);
    if (answers.empty()) {
        DialogAnswer a;
        a.button = is_ok_box(req) ? 1 : 0;
        return a;
    }
    DialogAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
}

// Passes over the installed back-end and the environment's forced choice. Nothing is normalised,
// corrected or logged here, so the request should already have been through normalise().
DialogAnswer terminal_dialog_show(const DialogRequest& req) { return built_in(automatic_backend(false)).show(req); }

// Makes the same choice as a dialog would, so it can print the once-only notes, which the dialog
// itself then leaves out.
std::string dialog_backend_name() { return g_installed ? g_installed->name() : std::string(chosen_backend()); }

void reset_dialog_script() { g_script.reset(); }
// Stays set until it is changed; the script looks at it only when its lines have run out.
void set_script_shortfall_cancels(bool on) { g_shortfall_cancels = on; }

std::optional<std::string> tinyfd_openFileDialog(std::string_view title, std::string_view default_path_and_file,
                                                 const std::vector<std::string>& filter_patterns,
                                                 std::string_view single_filter_description,
                                                 bool allow_multiple_selects) {
    DialogRequest req;
    req.kind = DialogKind::open;
    req.title = title;
    req.default_path = default_path_and_file;
    req.patterns = filter_patterns;
    req.description = single_filter_description;
    req.multiple = allow_multiple_selects;
    DialogAnswer a = show_dialog(std::move(req));
    // Cancelling, an empty name, end of input and an unanswered script dialog all come out as no
    // value.
    if (!a.given) return std::nullopt;
    return a.text;
}

DialogAnswer save_dialog_answer(std::string_view title, std::string_view default_path_and_file,
                                const std::vector<std::string>& filter_patterns,
                                std::string_view single_filter_description) {
    DialogRequest req;
    req.kind = DialogKind::save;
    req.title = title;
    req.default_path = default_path_and_file;
    req.patterns = filter_patterns;
    req.description = single_filter_description;
    return show_dialog(std::move(req));
}

std::optional<std::string> tinyfd_saveFileDialog(std::string_view title, std::string_view default_path_and_file,
                                                 const std::vector<std::string>& filter_patterns,
                                                 std::string_view single_filter_description) {
    DialogAnswer a = save_dialog_answer(title, default_path_and_file, filter_patterns, single_filter_description);
    // The unanswered flag is lost here; a caller that must tell it from a cancelled dialog uses
    // save_dialog_answer().
    if (!a.given) return std::nullopt;
    return a.text;
}

std::optional<std::string> tinyfd_selectFolderDialog(std::string_view title, std::string_view default_path) {
    DialogRequest req;
    req.kind = DialogKind::folder;
    req.title = title;
    req.default_path = default_path;
    DialogAnswer a = show_dialog(std::move(req));
    if (!a.given) return std::nullopt;
    return a.text;
}

DialogAnswer message_box_answer(std::string_view title, std::string_view message, std::string_view dialog_type,
                                std::string_view icon_type, int default_button) {
    DialogRequest req;
    req.kind = DialogKind::message;
    req.title = title;
    req.text = message;
    // Passed on as given: normalise() lower-cases the type and the icon and replaces unknown ones.
    req.box_type = dialog_type;
    req.icon = icon_type;
    req.default_button = default_button;
    return show_dialog(std::move(req));
}

int tinyfd_messageBox(std::string_view title, std::string_view message, std::string_view dialog_type,
                      std::string_view icon_type, int default_button) {
    // Returns the button alone, so 0 may also mean that the script had no answer left;
    // message_box_answer() shows which.
    return message_box_answer(title, message, dialog_type, icon_type, default_button).button;
}

std::optional<std::string> tinyfd_inputBox(std::string_view title, std::string_view message,
                                           std::string_view default_input) {
    DialogRequest req;
    req.kind = DialogKind::input;
    req.title = title;
    req.text = message;
    req.default_input = default_input;
    DialogAnswer a = show_dialog(std::move(req));
    // No value means cancelled, while an empty string is a valid entry, so callers have to tell
    // the two apart.
    if (!a.given) return std::nullopt;
    return a.text;
}
