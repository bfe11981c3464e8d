// The log file: one text at a time is appended and flushed, the file staying open for the run (it is
// opened again when its name changes or no longer designates the file held), and every text is
// echoed on the console. While lines are held (LogLinesHeld: a batch run's flight), they are written
// in one go when the hold ends, at a change of log and at exit. A text beginning with "CREATE" starts a new log. The log is written in UTF-8
// (texts in Windows Latin-1 are converted, to_display_utf8).
//
// The console trace (console_line, console_free) goes through here too. A batch run of the program
// (verdbg00.qtrace_log) keeps its standard output for one progress line per flight: its trace goes to
// the log instead, each line after "| ", and neither the trace nor the log's echo reach the console
// unless -d or -D asked for them (verdbg00.qdbg_l_0). Every other run shows them on the console as
// before, and its log holds no trace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends msg to the log (see logfile.cpp for the layout), or, when msg begins with "CREATE", starts
// the log named after it afresh (a blank name, or msg "CREATE-SEND-NAME", builds a name from the
// program's name and the date and time).
void log_message_f(std::string_view msg);
// The same; for the text "CREATE-SEND-NAME" the new log's name is returned in msg.
void log_message_f(std::string& msg);
// The window side's entry: a NUL-terminated text, at most 1024 bytes of it taken.
void log_message(const char* string);

// Whether the console shows the trace and the echo of the log (see above).
bool console_shows_trace();
// One line of the console trace: on standard output (as to_terminal_text) when console_shows_trace(),
// and in a batch run in the log after "| ". flush false: a reader writing many lines flushes once when
// it is done.
void trace_line(std::string_view text, bool flush = true);
// A free-format console line (one blank, then the text) that repeats what the log has just been
// given: shown when console_shows_trace(), never written into the log a second time.
void console_echo_free(std::string_view text);
// The mark of a trace line in the log.
inline constexpr std::string_view kLogTraceMark = "| ";

// For its lifetime, the texts for the log are held in memory and written in one go when it ends (or
// earlier, when the log changes: a CREATE, another name; and at exit), the log's name checked once
// then: a batch run writes each flight's lines so. The console's echo is not held back. Scopes nest;
// the outermost one writes.
class LogLinesHeld {
public:
    LogLinesHeld();
    ~LogLinesHeld();
    LogLinesHeld(const LogLinesHeld&) = delete;
    LogLinesHeld& operator=(const LogLinesHeld&) = delete;
};

// What one piece of work (a batch's flight, on whatever thread runs it) tells, kept in order while a
// TellInto scope of its is alive on the thread that runs it, and told when its owner gives it out
// (give_out in foundation/messages.hpp), exactly as it would have been told at once: its texts for the
// log and the console's trace and echo, its lines for standard error, its message counts, what the
// journals made before the scope hear of it, and its on-screen notices. Nothing of it reaches a file,
// the console or a count before it is given out, so that works run side by side are told one after
// the other, in the order their owner chooses.
struct ToldItem {
    enum class Kind {
        log,         // log_message_f
        trace,       // trace_line
        echo,        // console_echo_free
        error_line,  // a line for standard error (with its line feed)
        counted,     // an error or a warning counted (level)
        heard,       // an error or a warning the journals hear (level, text on one line)
        notice,      // an on-screen notice (level, lines: text, text2)
    };
    Kind kind = Kind::log;
    std::string text;
    std::string text2;
    int32_t level = 0;
    int32_t lines = 0;
    bool flush = true;  // trace_line's
};
// The items are kept in one text and one short entry each (a work tells hundreds of lines, which wait
// for their turn while other works run: kept so, they take a few blocks, not one allocation a line).
class MessageBuffer {
public:
    MessageBuffer() = default;
    MessageBuffer(MessageBuffer&&) = default;
    MessageBuffer& operator=(MessageBuffer&&) = default;
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;
    // Keeps `item` after those kept before it.
    void keep(const ToldItem& item);
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // What is kept, in order.
    std::vector<ToldItem> items() const;
    // Calls f(kind, text, text2, level, lines, flush) for each item kept, in order, its texts seen in
    // the buffer.
    template <class F>
    void each(F&& f) const {
        std::size_t at = 0;
        const std::string_view all(texts_);
        for (const Entry& e : entries_) {
            f(e.kind, all.substr(at, e.length), all.substr(at + e.length, e.length2), e.level, e.lines, e.flush);
            at += std::size_t(e.length) + e.length2;
        }
    }

private:
    struct Entry {
        ToldItem::Kind kind = ToldItem::Kind::log;
        bool flush = true;
        int32_t level = 0;
        int32_t lines = 0;
        uint32_t length = 0;   // of its text, in texts_ after the entry before it
        uint32_t length2 = 0;  // of its text2, right after its text
    };
    std::string texts_;
    std::vector<Entry> entries_;
};
// For its lifetime, what the constructing thread tells goes into `buffer` (other threads are not
// concerned); scopes nest on a thread: the inner one keeps. One thread at a time tells into a buffer.
class TellInto {
public:
    explicit TellInto(MessageBuffer& buffer);
    ~TellInto();
    TellInto(const TellInto&) = delete;
    TellInto& operator=(const TellInto&) = delete;

private:
    MessageBuffer* outer_ = nullptr;
};
// The buffer the calling thread tells into (null: it tells at once).
MessageBuffer* buffer_of_thread();
// Keeps `item` in the calling thread's buffer; false (nothing kept) when it tells at once.
bool keep_told(ToldItem item);

// One text as the log was given it, for log_again.
struct LoggedText {
    enum class Kind { log, trace, echo };  // log_message_f, trace_line, console_echo_free
    Kind kind = Kind::log;
    std::string text;
    bool flush = true;  // trace_line's
};
// For its lifetime, the texts the constructing thread gives the log and the console's echo are kept
// too, in order (texts(): a copy), so that what a reading told can be told again when its result is
// used again (log_again). Another thread's texts are not kept. Scopes nest: the inner one keeps.
class LogTextsKept {
public:
    LogTextsKept();
    ~LogTextsKept();
    LogTextsKept(const LogTextsKept&) = delete;
    LogTextsKept& operator=(const LogTextsKept&) = delete;
    std::vector<LoggedText> texts() const;

private:
    friend void keep_logged_text(LoggedText::Kind, std::string_view, bool);
    LogTextsKept* outer_ = nullptr;
    std::vector<LoggedText> texts_;
};
// Gives the log (and the console's echo) the texts again, as they were given.
void log_again(const std::vector<LoggedText>& texts);
// The keeping of one text (for the log's own routines).
void keep_logged_text(LoggedText::Kind kind, std::string_view text, bool flush);

// The current log file name ("Logfile.txt" until a CREATE names another).
std::string log_file_name();
// Makes name the current log file without starting it afresh (an empty name restores "Logfile.txt").
void set_log_file_name(std::string_view name);

// The banner lines of tagged texts.
// "+ WARNING " and 34 "+-"
inline constexpr std::string_view kLogBannerWarning =
    "+ WARNING +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-";
// "+ INFO " and 36 "+-"
inline constexpr std::string_view kLogBannerInfo =
    "+ INFO +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-";
// "+ ERROR " and 35 "+-"
inline constexpr std::string_view kLogBannerError =
    "+ ERROR +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-";
// 39 "+-"
inline constexpr std::string_view kLogBannerClose =
    "+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-";
