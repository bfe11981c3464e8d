#include "foundation/messages.hpp"

#include <cstdio>
#include <utility>

#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/text.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/settings_records.hpp"

namespace {

constexpr std::size_t kBoxText = 511;     // bytes of a box text
constexpr std::size_t kBoxTitle = 63;     // bytes of a box title
constexpr std::size_t kNoticeText = 1024; // bytes of a text cut into on-screen notice lines
constexpr std::size_t kNoticeLine = 127;  // bytes of one notice line
constexpr std::size_t kWindowText = 256;  // bytes taken of a window-side text

std::string_view level_tag(int32_t level) {
    if (level == s_error) return "{E}";
    if (level == s_warning) return "{W}";
    return "{I}";
}

// Valid UTF-8 is the only text that to_display_utf8 gives back unchanged.
bool is_utf8(std::string_view s) { return to_display_utf8(s).size() == s.size(); }

// The bytes Windows Latin-1 leaves without a character.
bool undefined_in_latin1(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

// The first n bytes of s; a text that is valid UTF-8 is not cut inside a character.
std::string_view cut_bytes(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;
    if (is_utf8(s)) {
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    }
    return s.substr(0, n);
}

// The box title of the central message: the program's name.
std::string central_title() {
    std::string t = trimmed(loca_c.msg_tit);
    if (t.empty()) t = trimmed(cmndta000.app_name);
    if (t.empty()) t = "Rangeguard";
    return t;
}

// The innermost journal alive on each thread (nullptr: none); each one knows the one it was made inside.
thread_local MessageJournal* t_journal = nullptr;

// A line for standard error (with its line feed), after what standard output holds; kept while the
// thread tells into a buffer.
void error_line(std::string line) {
    if (keep_told({ToldItem::Kind::error_line, line, {}, 0, 0, true})) return;
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// A message of `level` counted (errors and warnings), the counts handed to the window.
void count_message(int32_t level) {
    if (keep_told({ToldItem::Kind::counted, {}, {}, level, 0, true})) return;
    if (level == s_error) ++cmndta001.nberr;
    if (level == s_warning) ++cmndta001.nbwarn;
    upd_err_count(cmndta001.nberr, cmndta001.nbwarn);
}

// An on-screen notice of nb_lin lines; the hooks in place ring its beep.
void notice(int32_t level, int32_t nb_lin, const std::string& line1, const std::string& line2) {
    if (keep_told({ToldItem::Kind::notice, line1, line2, level, nb_lin, true})) return;
    screen_message(level, nb_lin, line1, line2, std::string_view{});
}

}  // namespace

std::string visible_bytes(std::string_view text) {
    const bool utf8 = is_utf8(text);
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || (!utf8 && undefined_in_latin1(c))) {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

void slash_to_line_breaks(std::string& msg) {
    std::size_t i = 0;
    while (i < msg.size()) {
        if (msg[i] == '/') {
            if (i > 0 && msg[i - 1] == '\\') {
                msg.erase(i - 1, 1);  // the '/' is now at i - 1; go on after it
                continue;
            }
            msg[i] = '\n';
        }
        ++i;
    }
}

void error_message_tit(int32_t& msg_status, std::string_view tit, std::string& msg, bool qline) {
    slash_to_line_breaks(msg);
    const std::string text = visible_bytes(trimmed(msg));
    if (qline) {
        console_free(text);
        return;
    }
    const std::string title = trimmed(tit);
    int status = msg_status;
    DisplayMessage(cut_bytes(title, kBoxTitle), cut_bytes(text, kBoxText), status);
    msg_status = status;
}

void error_message(int32_t& msg_status, std::string& msg, bool qline) {
    error_message_tit(msg_status, "Quenby", msg, qline);
}

void error_message_rgd(int32_t& msg_status, std::string_view /*tit*/, std::string& msg, bool qli) {
    const int32_t level = msg_status;
    const std::string text = trimmed(msg);

    std::string tagged(level_tag(level));
    tagged += text;
    log_message_f(std::string_view(tagged));

    count_message(level);

    console_echo_free("error_message_rgd : " + std::string(verdbg00.qdis_wrn ? "T" : "F") + " " +
                      std::to_string(level) + " " + text);
    if (level == s_error || level == s_warning) {
        const std::string one_line = message_on_one_line(text);
        MessageJournal::hear(level, one_line);
        error_line(to_terminal_text(std::string(level == s_error ? "Rangeguard: error: " : "Rangeguard: warning: ") +
                                    one_line) +
                   "\n");
    }

    // A batch never waits on a statement: what it says is in the log, an error or a warning on
    // standard error (above) and in the report's trailer; only a question shows its box.
    if (!verdbg00.qdis_wrn) {
        if (!(rguard02.qbatch && level >= s_info && level <= s_warning)) error_message_tit(msg_status, central_title(), msg, qli);
        return;
    }

    // Boxes off: at most two lines, split at the first line break of what remains: a '/' (but not a
    // plain "\/", which shows as '/') or, without one, a line feed.
    std::string_view rest = std::string_view(text).substr(0, kNoticeText);
    std::string lines[2];
    int32_t nb_lin = 0;
    auto unescaped = [](std::string_view s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '/') continue;
            out += s[i];
        }
        return out;
    };
    while (nb_lin < 2) {
        std::size_t k = std::string_view::npos;
        for (std::size_t i = 0; i < rest.size(); ++i)
            if (rest[i] == '/' && (i == 0 || rest[i - 1] != '\\')) {
                k = i;
                break;
            }
        if (k == std::string_view::npos) k = rest.find('\n');
        if (k == std::string_view::npos) {
            lines[nb_lin++] = unescaped(rest).substr(0, kNoticeLine);
            break;
        }
        lines[nb_lin++] = unescaped(rest.substr(0, k)).substr(0, kNoticeLine);
        rest = rest.substr(k + 1);
    }
    for (int32_t i = 0; i < nb_lin; ++i) {
        lines[i] = visible_bytes(lines[i]);
        console_free(lines[i]);
    }
    notice(level, nb_lin, lines[0], lines[1]);
}

void count_told(int32_t level) { count_message(level); }

void tell_output_kept(std::string_view text) {
    if (text.empty()) return;
    log_message_f("{W}" + slash_safe(text));
    error_line(to_terminal_text("Rangeguard: warning: " + std::string(text)) + "\n");
}

void error_message_rgd(int32_t level, std::string_view msg) {
    int32_t st = level;
    std::string m(msg);
    error_message_rgd(st, central_title(), m, false);
}

std::string error_message_rgd_told(int32_t level, std::string_view msg) {
    error_message_rgd(level, msg);
    return message_on_one_line(trimmed(msg));
}

void error_message_rgd_c(const char* msg, const int32_t* st) {
    std::string field;
    int32_t n = 0;
    strcpy_c2f(msg, field, n, kWindowText);
    const int32_t level = st ? *st : s_info;
    console_free(std::to_string(level) + " " + std::to_string(n) + " " + field.substr(0, std::size_t(n)));
    int32_t copy = level;
    std::string text = field.substr(0, std::size_t(n));
    error_message_rgd(copy, trimmed(cmndta000.app_name), text, false);
}

std::string message_on_one_line(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/') {
            out += '/';
            ++i;
        } else if (text[i] == '/' || text[i] == '\n') {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (out.empty()) continue;
            out += out.back() == ':' ? " " : " - ";
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        } else if (text[i] != '\r') {
            out += text[i];
        }
    }
    if (out.size() >= 3 && out.compare(out.size() - 3, 3, " - ") == 0) out.resize(out.size() - 3);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

MessageJournal::MessageJournal() : outer_(t_journal), buffer_(buffer_of_thread()) { t_journal = this; }
MessageJournal::~MessageJournal() { t_journal = outer_; }

void MessageJournal::hear(int32_t level, const std::string& line) {
    // While the thread tells into a buffer, the journals made inside its scope hear at once, the
    // others when the buffer is given out.
    MessageBuffer* buffer = buffer_of_thread();
    for (MessageJournal* j = t_journal; j; j = j->outer_) {
        if (buffer && j->buffer_ != buffer) break;
        j->last_ = line;
        if (level == s_warning) j->warnings_.push_back(line);
    }
    if (buffer) keep_told({ToldItem::Kind::heard, line, {}, level, 0, true});
}

void give_out(MessageBuffer& buffer) {
    const MessageBuffer items = std::exchange(buffer, MessageBuffer());
    items.each([](ToldItem::Kind kind, std::string_view text, std::string_view text2, int32_t level, int32_t lines,
                  bool flush) {
        switch (kind) {
            case ToldItem::Kind::log: log_message_f(text); break;
            case ToldItem::Kind::trace: trace_line(text, flush); break;
            case ToldItem::Kind::echo: console_echo_free(text); break;
            case ToldItem::Kind::error_line: error_line(std::string(text)); break;
            case ToldItem::Kind::counted: count_message(level); break;
            case ToldItem::Kind::heard: MessageJournal::hear(level, std::string(text)); break;
            case ToldItem::Kind::notice: notice(level, lines, std::string(text), std::string(text2)); break;
        }
    });
}

std::string slash_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}
