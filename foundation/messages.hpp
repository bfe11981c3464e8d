// Every user-facing message of the computing side: the central message routine (log with a level
// tag, error and warning counters, console trace, a box titled with the program's name, or with
// boxes disabled only an on-screen notice and a beep), titled boxes and questions, and the window
// side's entry. Callers pass the finished text in French or English (cmndta001.qfr).
//
// In a text, '/' starts a new line of the box and "\/" stands for a plain '/'.
// Levels (shared/constants.hpp): s_info 0, s_error 1, s_warning 2; questions s_yesno 3,
// s_okcancel 4, s_yesnocancel 5 (answers: 1 yes or ok, 0 no or cancel, 2 no of yes/no/cancel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

class MessageBuffer;  // foundation/logfile.hpp

// The central message: level 0, 1 or 2 in msg_status. Logs the tagged text ("{I}", "{E}", "{W}"),
// adds 1 to cmndta001.nberr (level 1) or nbwarn (level 2), hands both counters to the window's
// upd_err_count, writes a console trace (an error or a warning also goes to standard error, on one
// line, and to the message journals alive), then:
//  - boxes on (verdbg00.qdis_wrn false): error_message_tit (in a batch run, rguard02.qbatch, only for
//    a question, levels 3..5: a statement shows no box and never waits, it is in the log and, an
//    error or a warning, on standard error) with the title loca_c.msg_tit (tit is not
//    read); msg comes back rewritten ('/' turned into line breaks);
//  - boxes off: no box; the first two lines of the text (split at '/' or line breaks, 127 characters
//    each) go to the console and to the window's screen_message, and an error or a warning beeps
//    (880 Hz 500 ms, 440 Hz 250 ms), rung by the hooks in place (the window's, or the null hooks of
//    batch and terrain runs, through the beeper each was made with).
// qli: the console-only switch, handed on to error_message_tit.
void error_message_rgd(int32_t& msg_status, std::string_view tit, std::string& msg, bool qli);
// The same for a text the caller does not need back (qli false).
void error_message_rgd(int32_t level, std::string_view msg);
// Counts an error (level 1) or a warning (level 2) told otherwise than through error_message_rgd (a
// reader's problems after its first, logged alone) and hands both counters to the window's
// upd_err_count; any other level counts nothing and only hands the counters. The counters are the run's:
// while the thread tells into a buffer (a batch's flight on a worker), this is kept and done when the
// buffer is given out, on the thread that gives it out, so that no worker reads or writes them.
void count_told(int32_t level);
// Tells that an output took a numbered name, the file at its own name being kept (output_kept_text):
// a warning in the log and on standard error, never a box. Nothing for an empty text.
void tell_output_kept(std::string_view text);
// The same, giving back the message on one line (message_on_one_line): the reason a piece of work
// that stops with this message gives in its result.
std::string error_message_rgd_told(int32_t level, std::string_view msg);

// A box titled tit (at most 63 bytes shown; text at most 511): levels 0..2 one "ok" button, status
// unchanged; 3 yes/no, 4 ok/cancel, 5 yes/no/cancel questions, the answer left in msg_status; any other
// status shows nothing. msg is rewritten in place first: each '/' becomes a line break, "\/" becomes
// '/'. With qline true the text only goes to the console. Nothing is logged or counted.
void error_message_tit(int32_t& msg_status, std::string_view tit, std::string& msg, bool qline);

// error_message_tit with the title "Quenby".
void error_message(int32_t& msg_status, std::string& msg, bool qline);

// The window side's entry: a NUL-terminated text (at most 256 bytes taken) reported by
// error_message_rgd at the level *st (a copy; a null pointer counts as level 0).
void error_message_rgd_c(const char* msg, const int32_t* st);

// A text as a box or an on-screen notice shows it: bytes that are no character are written as \xNN
// (control bytes other than a line feed and a tab, DEL, and in a text that is not UTF-8 the five
// bytes Windows Latin-1 leaves undefined), so that binary bytes quoted from a file stay visible
// instead of blanks or replacement marks. Everything else is left as it is.
std::string visible_bytes(std::string_view text);

// The rewriting of error_message_tit on its own: '/' -> line break, "\/" -> '/'.
void slash_to_line_breaks(std::string& msg);

// The text of a message on one line (standard error, report lines): each line break of the box ('/'
// or a line feed) becomes " - " (a blank alone after a colon), "\/" a plain '/'.
std::string message_on_one_line(std::string_view text);
// Hears, while it lives, every error and warning of error_message_rgd that its thread tells, each on
// one line (message_on_one_line): the owner of a piece of work that the routines it calls may stop
// with a message of their own (a flight's load) keeps one, and gives the last one heard as the reason
// it stopped. Journals nest on each thread: each one alive hears every message of its thread. While
// the thread tells into a buffer (TellInto, foundation/logfile.hpp), only the journals made inside
// that scope hear at once; the others hear when the buffer is given out (give_out).
class MessageJournal {
public:
    MessageJournal();
    ~MessageJournal();
    MessageJournal(const MessageJournal&) = delete;
    MessageJournal& operator=(const MessageJournal&) = delete;
    // The last error or warning heard ("": none yet).
    const std::string& last() const { return last_; }
    // Every warning heard, in order (a batch's trailer names them with their flight).
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    friend void error_message_rgd(int32_t& msg_status, std::string_view tit, std::string& msg, bool qli);
    friend void give_out(MessageBuffer& buffer);
    // Hands a message of `level` to every journal alive.
    static void hear(int32_t level, const std::string& line);

    MessageJournal* outer_;
    MessageBuffer* buffer_;  // the buffer its thread told into when it was made (null: none)
    std::string last_;
    std::vector<std::string> warnings_;
};

// Tells, on the calling thread and in their order, what a work kept in `buffer` (see TellInto in
// foundation/logfile.hpp), as it would have been told at once: its log and console texts, its lines
// on standard error, its counts, what the journals alive hear, its notices. The buffer is left empty.
void give_out(MessageBuffer& buffer);

// A text to be shown as it is inside a message (a Linux path, a name read from a file): each '/'
// becomes "\/", so the box shows a plain '/' instead of starting a new line.
std::string slash_safe(std::string_view text);
