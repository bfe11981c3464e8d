// Application identity, language, message counters and debug switches.
#pragma once

#include <cstdint>
#include <string>

// Application identity.
struct cmndta000_t {
    std::string app_path;     // text(256): program folder, with its trailing separator
    std::string app_name;     // text(32): "Rangeguard"
    std::string text_editor;  // text(256): unused
};
inline cmndta000_t cmndta000;

// Language and message counters.
struct cmndta001_t {
    bool qfr = false;        // French texts
    bool qline = false;      // messages to the console only (never set)
    int32_t nauto_upd = 0;   // days between web-update checks (0 never, negative always)
    int32_t nbwarn = 0;      // warnings reported so far
    int32_t nberr = 0;       // errors reported so far
    bool qdebug0 = false;    // trace of text conversions (never set)
};
inline cmndta001_t cmndta001;

// Debug switches.
struct verdbg00_t {
    bool qdbg_l = false;
    bool qdbg_l_0 = false;   // debug output (-d, -D)
    bool qdbg_l_1 = false;   // verbose debug output (-D)
    bool qverb = false;
    bool qdis_wrn = false;   // no message boxes ("Disable_Warnings")
    bool qtrace_log = false; // the console trace goes to the log (a batch run of the program: its
                             // standard output holds one line per flight, and the trace too with -d/-D)
};
inline verdbg00_t verdbg00;
