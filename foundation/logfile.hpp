// The log file: one text at a time is appended and flushed, the file staying open for the run (it is
// opened again when its name changes or no longer designates the file held), and every text is
// echoed on the console. A text beginning with "CREATE" starts a new log. The log is written in UTF-8
// (texts in Windows Latin-1 are converted, to_display_utf8).
#pragma once

#include <string>
#include <string_view>

// Appends msg to the log (see logfile.cpp for the layout), or, when msg begins with "CREATE", starts
// the log named after it afresh (a blank name, or msg "CREATE-SEND-NAME", builds a name from the
// program's name and the date and time).
void log_message_f(std::string_view msg);
// The same; for the text "CREATE-SEND-NAME" the new log's name is returned in msg.
void log_message_f(std::string& msg);
// The window side's entry: a NUL-terminated text, at most 1024 bytes of it taken.
void log_message(const char* string);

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
