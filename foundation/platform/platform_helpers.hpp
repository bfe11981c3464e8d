// Platform queries: the running program's path, the user-interface language, the console, the
// registry and the environment, and the beep.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The full path of the running executable (from /proc/self/exe) and its length; 0 and a blank path
// when it cannot be had or does not fit in len - 1 bytes (len is the room the caller has, 512 at start).
int GetExePath(std::string& Path, int len);

// 1 when the user's interface language is French: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty starts with "fr" (fr_FR, fr_CA, fr_CH, fr_BE, ...; in any case); else 0.
int IsLanguageFrench();

// Hiding the console window of a program started from the desktop: a terminal has no window of its
// own to hide on Linux, so this does nothing and writes nothing (no log line, no console line).
void HideConsole();
// The number of processes whose controlling terminal is ours; 1 when we have none.
int console_process_count();

// Reads one text value of the registry: under HKEY_CURRENT_USER when len >= 0, HKEY_CLASSES_ROOT when
// len < 0. 0 when it was read: outval the value (UTF-8, at most 254 bytes), len its size in bytes with
// the terminating NUL. Otherwise a Windows error code (2 key or value missing, 13 not a text, 234 too
// long), outval blank and len unchanged. Console trace lines.
int RdUsrReg(std::string_view subkey, std::string_view name, std::string& outval, int& len);
// The same from the registry `reg` (a test's MemoryRegistry).
class Registry;
int RdUsrReg(Registry& reg, std::string_view subkey, std::string_view name, std::string& outval, int& len);

// The value of an environment variable: its length, 0 when it is not set; when it does not fit in len
// bytes with its NUL, the size needed and value untouched.
int MyGetEnv(std::string_view name, std::string& value, int len);

// ---- Beep --------------------------------------------------------------------------------------------

// A beep of a frequency (Hz) for a duration (ms): the real one rings the X bell while the program has a
// window or dialog open, else the terminal bell when standard error is a terminal, else nothing. Returns
// at once. Whoever shows a notice holds the beeper it rings (the map hooks, foundation/map_hooks.hpp).
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep(int frequency_hz, int duration_ms);
};

// Test double: records (frequency, duration) of each beep.
class RecordingBeeper : public Beeper {
public:
    std::vector<std::pair<int, int>> beeps;
    void beep(int frequency_hz, int duration_ms) override { beeps.emplace_back(frequency_hz, duration_ms); }
};
