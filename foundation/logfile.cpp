#include "foundation/logfile.hpp"
#include "foundation/log_loss.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/files.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "shared/app_records.hpp"

namespace {

constexpr std::size_t kMaxText = 1024;
constexpr std::size_t kMaxName = 256;
constexpr const char* kDefaultName = "Logfile.txt";

// The log stays open from one text to the next. It is opened again when the current name changes,
// and when that name no longer designates the file held (removed, replaced, or another current
// folder), so that nothing is written to a file nobody can see.
struct HeldLog {
    std::FILE* f = nullptr;
    std::string name;
    FileId id;
    std::string last;  // the last text written into it (a trace line that repeats it is not written)
};
// The log of the process: its name, the file held open, and what it lost; one lock for all.
// While lines are held (hold_depth > 0: a batch run's flight), the texts for the log held open are
// kept in `pending` and written in one go when the hold ends, when the log changes, and at exit.
struct LogState {
    std::mutex mutex;
    std::string current_name = kDefaultName;
    HeldLog held;
    LogLoss lost;            // the first log of the process that lost texts, and why
    std::string lost_told;   // the last log whose loss was told on standard error
    int hold_depth = 0;
    std::string pending;
    LogState() = default;
    LogState(const LogState&) = delete;
    LogState& operator=(const LogState&) = delete;
    ~LogState();  // the lines still held are written (a run that ends by exit loses none)
};
LogState log_state;

// What the calling thread keeps, its own alone and so read and written without the log's lock (a
// flight's work on a batch's worker tells hundreds of lines, none of which waits for another thread):
// the innermost texts kept (LogTextsKept) and the innermost buffer it tells into (TellInto).
thread_local LogTextsKept* t_kept = nullptr;
thread_local MessageBuffer* t_buffer = nullptr;

// Keeps the item in the calling thread's buffer; false when there is none.
bool keep_in_buffer(ToldItem&& item) {
    if (!t_buffer) return false;
    t_buffer->keep(item);
    return true;
}

std::FILE* log_file();
void close_held();
void echo_free(std::string_view text);

// With the lock held: the current log lost texts (`why`: it cannot be opened, or written, and the
// reason). Kept for the run's end (log_loss), and told on standard error once for each log, wherever
// the console shows the log's echo.
void log_lost(const std::string& why) {
    if (log_state.lost.name.empty()) log_state.lost = LogLoss{log_state.current_name, why};
    if (log_state.lost_told == log_state.current_name) return;
    log_state.lost_told = log_state.current_name;
    const std::string text = "*** log file " + log_state.current_name + " " + why + ": the log is not whole";
    if (console_shows_trace()) echo_free(text);
    const std::string line = to_terminal_text("Rangeguard: warning: " + text) + "\n";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// With the lock held: a write or flush of the held log failed; it is closed, to be opened again by the
// next text.
void write_failed() {
    const int err = errno;
    log_lost(std::string("cannot be written: ") + std::strerror(err ? err : EIO));
    close_held();
}

// Writes the lines held to the current log in one go (its name checked once); when they cannot all be
// written the log is closed, to be opened again by the next text.
void write_pending() {
    if (log_state.pending.empty()) return;
    std::string text;
    text.swap(log_state.pending);
    // The name checked now, as for a text written at once.
    const int depth = log_state.hold_depth;
    log_state.hold_depth = 0;
    std::FILE* f = log_file();
    log_state.hold_depth = depth;
    if (!f) {
        log_lost(std::string("cannot be opened: ") + std::strerror(errno ? errno : EIO));
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) write_failed();
}

LogState::~LogState() {
    try {
        write_pending();
    } catch (...) {  // NOLINT(bugprone-empty-catch): at exit, nothing more can be said of it
    }
    if (held.f) std::fclose(held.f);
    held.f = nullptr;
}

void close_held() {
    write_pending();
    if (log_state.held.f) std::fclose(log_state.held.f);
    log_state.held = HeldLog{};
}

// Where a line for the log goes: `f`, the log open, or the lines held for it while lines are held.
void put_line(std::FILE* f, const std::string& line) {
    if (log_state.hold_depth > 0 && log_state.held.f == f) log_state.pending += line;
    else std::fwrite(line.data(), 1, line.size(), f);
}

// Whether the texts of the log are written as they come (not held back): then each is flushed.
bool lines_flushed() { return log_state.hold_depth == 0; }

bool held_is_current() {
    if (!log_state.held.f || log_state.held.name != log_state.current_name) return false;
    // While lines are held, the name is checked once when they are written.
    if (log_state.hold_depth > 0) return true;
    const std::optional<FileInfo> st = file_info(log_state.current_name);
    return st && st->id == log_state.held.id;
}

// Whether a file starts as a log: its date line ("2026-06-15 18:00:00").
bool log_is_own(std::string_view head) {
    constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd\n";
    if (head.size() < shape.size()) return false;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const char c = head[k];
        if (shape[k] == 'd' ? (c < '0' || c > '9') : c != shape[k]) return false;
    }
    return true;
}

// The log file opened through the program's writer of growing files (open_output): a symbolic or hard
// link planted where the log goes keeps what it held, never written through; a file the run reads is
// never taken for its log; the descriptor is not handed to our children. Started afresh, a file at the
// name that is no log (a user's notes, an input named like the log) is kept and the log takes a numbered
// name beside it (*placed). Null, errno set, when it cannot be opened.
std::FILE* open_log(const std::string& name, StreamStart start, OutputOpen* placed = nullptr) {
    const OutputOpen o = open_output_placed(
        name, start, WriteAs{FileUse::log, {}, start == StreamStart::fresh ? log_is_own : nullptr});
    if (placed) *placed = o;
    const int fd = o.fd;
    if (fd < 0) {
        errno = o.err;
        return nullptr;
    }
    std::FILE* f = stream_of_descriptor(fd, start == StreamStart::append ? "ab" : "wb");
    if (!f) {
        const int e = errno;
        close_descriptor(fd);
        errno = e;
    }
    return f;
}

// A line on standard output, as a terminal may show it.
void stdout_line(std::string_view text, bool flush) {
    std::string line = to_terminal_text(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (flush) std::fflush(stdout);
}

// The log's own echo on the console (never into the log, which holds the text already). Called with
// the log's lock held, like every routine below that writes.
void echo(std::string_view text, bool flush = true) {
    if (console_shows_trace()) stdout_line(text, flush);
}
void echo_free(std::string_view text) { echo(" " + std::string(text)); }

// A trace line: to the log in a batch run, to the console when it shows the trace.
void trace_locked(std::string_view text, bool flush) {
    if (verdbg00.qtrace_log) {
        std::FILE* f = log_file();
        std::string line = f ? to_display_utf8(text) : std::string();
        // A text the log has just been given, shown on the console too, is in the log once.
        if (f && trimmed(line) != log_state.held.last) {
            for (char& c : line)
                if (c != '\t' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) c = ' ';
            line.insert(0, kLogTraceMark);
            line += '\n';
            put_line(f, line);
            log_state.held.last.clear();
            if (flush && lines_flushed() && std::fflush(f) != 0) write_failed();
        }
    }
    echo(text, flush);
}

// The current log open for appending, or null (errno set) when it cannot be opened.
std::FILE* log_file() {
    if (held_is_current()) return log_state.held.f;
    close_held();
    std::FILE* f = open_log(log_state.current_name, StreamStart::append);
    if (!f) return nullptr;
    if (const std::optional<FileInfo> st = descriptor_info(descriptor_of_stream(f))) log_state.held.id = st->id;
    log_state.held.f = f;
    log_state.held.name = log_state.current_name;
    return f;
}

// The program's own file name without its folder, up to its first '.'.
std::string program_stem() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string name = ec ? std::string("Rangeguard") : exe.filename().string();
    std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    return name.empty() ? std::string("Rangeguard") : name;
}

struct DateTime {
    int year, month, day, hour, minute, second;
};

DateTime now_local() {
    const std::tm tm = local_time(std::time(nullptr));
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void create_log(std::string_view msg, std::string* send_name) {
    DateTime d = now_local();
    std::string name = left_adjust(msg.substr(6));
    if (name.size() > kMaxName) name = trimmed(std::string_view(name).substr(0, kMaxName));
    if (name.empty() || trimmed(msg) == "CREATE-SEND-NAME") {
        name = program_stem() + "_" + fmt_i(d.year, 4, 4) + "_" + fmt_i(d.month, 2, 2) + "_" + fmt_i(d.day, 2, 2) +
               "-" + fmt_i(d.hour, 2, 2) + "_" + fmt_i(d.minute, 2, 2) + "_" + fmt_i(d.second, 2, 2) + ".log";
    }
    close_held();
    int status = 0;
    // Started afresh: a symbolic link in its place is replaced by the new log, its target untouched;
    // a file there that is no log is kept, and the log takes another name, said in it and on
    // standard error.
    OutputOpen placed;
    std::FILE* f = open_log(name, StreamStart::fresh, &placed);
    if (f) {
        name = placed.path;
        std::string head = fmt_i(d.year, 4, 4) + "-" + fmt_i(d.month, 2, 2) + "-" + fmt_i(d.day, 2, 2) + " " +
                           fmt_i(d.hour, 2, 2) + ":" + fmt_i(d.minute, 2, 2) + ":" + fmt_i(d.second, 2, 2) + "\n\n";
        const std::string kept = output_kept_text(placed, FileUse::log, cmndta001.qfr);
        if (!kept.empty()) {
            head += std::string(kLogBannerWarning) + "\n" + to_display_utf8(kept) + "\n" + std::string(kLogBannerClose) + "\n";
            const std::string line = to_terminal_text("Rangeguard: warning: " + kept) + "\n";
            std::fflush(stdout);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        std::fwrite(head.data(), 1, head.size(), f);
        if (std::fclose(f) != 0) status = errno ? errno : 1;
    } else {
        status = errno ? errno : 1;
    }
    echo_free("CREATE " + name + " " + std::to_string(status));
    if (send_name) *send_name = name;
    log_state.current_name = name;
}

// The lines one text gives in the log.
std::vector<std::string> log_lines(std::string_view msg) {
    std::vector<std::string> lines;
    std::string_view taken = msg;
    bool tagged = false;
    if (!trimmed(msg).empty() && msg.size() >= 3) {
        std::string_view tag = msg.substr(0, 3);
        std::string_view banner;
        if (tag == "{W}") banner = kLogBannerWarning;
        else if (tag == "{I}") banner = kLogBannerInfo;
        else if (tag == "{E}") banner = kLogBannerError;
        if (!banner.empty()) {
            lines.emplace_back(banner);
            taken = msg.substr(3);
            tagged = true;
        }
    }
    std::string text(taken.substr(0, kMaxText));
    make_printable(text);
    // Nothing from a file drives a terminal that shows the log: other control bytes become blanks.
    for (char& c : text)
        if (c != '\t' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) c = ' ';
    std::string t = trimmed(text);
    if (t.empty()) {
        lines.emplace_back(" ");
    } else if (t.front() == '"' && t.back() == '"') {
        lines.push_back(t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string());
    } else {
        // A slash starts a new line; "\/" is a plain slash (paths in messages are written so).
        std::string line;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '/') {
                line += '/';
                ++i;
            } else if (t[i] == '/') {
                lines.push_back(trimmed(line));
                line.clear();
            } else {
                line += t[i];
            }
        }
        lines.push_back(trimmed(line));
    }
    if (tagged) lines.emplace_back(kLogBannerClose);
    return lines;
}

void append_log(std::string_view msg) {
    std::vector<std::string> lines = log_lines(msg);
    std::FILE* f = log_file();
    if (!f) log_lost(std::string("cannot be opened: ") + std::strerror(errno ? errno : EIO));
    for (const std::string& line : lines) {
        if (f) {
            // The log is a UTF-8 file like every text the program writes.
            const std::string text = to_display_utf8(line);
            put_line(f, text + '\n');
            if (log_state.held.f == f) log_state.held.last = trimmed(text);
        }
        echo(line, false);
    }
    // Each text is on disk and on screen as soon as it is logged (while lines are held: when the
    // hold ends).
    if (f && lines_flushed() && std::fflush(f) != 0) write_failed();
    std::fflush(stdout);
}

void log_text(std::string_view msg, std::string* send_name) {
    keep_logged_text(LoggedText::Kind::log, msg, true);
    // A new log is started at once; every other text of a buffered work waits for its turn.
    if (!send_name && msg.substr(0, 6) != "CREATE" && keep_in_buffer({ToldItem::Kind::log, std::string(msg), {}, 0, 0, true})) return;
    std::lock_guard<std::mutex> lock(log_state.mutex);
    echo_free(">>> " + trimmed(msg));
    if (msg.substr(0, 6) == "CREATE") create_log(msg, send_name);
    else append_log(msg);
}

}  // namespace

bool console_shows_trace() { return !verdbg00.qtrace_log || verdbg00.qdbg_l_0; }

void trace_line(std::string_view text, bool flush) {
    keep_logged_text(LoggedText::Kind::trace, text, flush);
    if (keep_in_buffer({ToldItem::Kind::trace, std::string(text), {}, 0, 0, flush})) return;
    std::lock_guard<std::mutex> lock(log_state.mutex);
    trace_locked(text, flush);
}

void console_echo_free(std::string_view text) {
    keep_logged_text(LoggedText::Kind::echo, text, true);
    if (keep_in_buffer({ToldItem::Kind::echo, std::string(text), {}, 0, 0, true})) return;
    std::lock_guard<std::mutex> lock(log_state.mutex);
    echo_free(text);
}

void log_message_f(std::string_view msg) { log_text(msg, nullptr); }

void log_message_f(std::string& msg) {
    std::string name;
    bool send = trimmed(msg) == "CREATE-SEND-NAME";
    log_text(msg, send ? &name : nullptr);
    if (send) msg = name;
}

void log_message(const char* string) {
    std::string text;
    int32_t ls = 0;
    strcpy_c2f(string, text, ls, kMaxText);
    console_free("log_message " + std::to_string(kMaxText) + " " + std::to_string(text.size()) + " " + text);
    log_message_f(std::string_view(text));
}

LogLoss log_loss() {
    std::lock_guard<std::mutex> lock(log_state.mutex);
    return log_state.lost;
}

std::string log_file_name() {
    std::lock_guard<std::mutex> lock(log_state.mutex);
    return log_state.current_name;
}

void keep_logged_text(LoggedText::Kind kind, std::string_view text, bool flush) {
    if (t_kept) t_kept->texts_.push_back({kind, std::string(text), flush});
}

LogTextsKept::LogTextsKept() : outer_(t_kept) { t_kept = this; }

LogTextsKept::~LogTextsKept() { t_kept = outer_; }

std::vector<LoggedText> LogTextsKept::texts() const { return texts_; }

void log_again(const std::vector<LoggedText>& texts) {
    for (const LoggedText& t : texts) {
        switch (t.kind) {
            case LoggedText::Kind::log: log_message_f(std::string_view(t.text)); break;
            case LoggedText::Kind::trace: trace_line(t.text, t.flush); break;
            case LoggedText::Kind::echo: console_echo_free(t.text); break;
        }
    }
}

LogLinesHeld::LogLinesHeld() {
    std::lock_guard<std::mutex> lock(log_state.mutex);
    ++log_state.hold_depth;
}

LogLinesHeld::~LogLinesHeld() {
    std::lock_guard<std::mutex> lock(log_state.mutex);
    if (--log_state.hold_depth > 0) return;
    try {
        write_pending();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the memory ran out; the lines held are lost
        log_state.pending.clear();
    }
}

void set_log_file_name(std::string_view name) {
    std::lock_guard<std::mutex> lock(log_state.mutex);
    close_held();
    log_state.current_name = name.empty() ? std::string(kDefaultName) : std::string(name.substr(0, kMaxName));
}

void MessageBuffer::keep(const ToldItem& item) {
    texts_ += item.text;
    texts_ += item.text2;
    entries_.push_back({item.kind, item.flush, item.level, item.lines, uint32_t(item.text.size()), uint32_t(item.text2.size())});
}

std::vector<ToldItem> MessageBuffer::items() const {
    std::vector<ToldItem> out;
    out.reserve(entries_.size());
    each([&out](ToldItem::Kind kind, std::string_view text, std::string_view text2, int32_t level, int32_t lines,
                bool flush) { out.push_back({kind, std::string(text), std::string(text2), level, lines, flush}); });
    return out;
}

TellInto::TellInto(MessageBuffer& buffer) : outer_(t_buffer) { t_buffer = &buffer; }

TellInto::~TellInto() { t_buffer = outer_; }

MessageBuffer* buffer_of_thread() { return t_buffer; }

bool keep_told(ToldItem item) { return keep_in_buffer(std::move(item)); }
