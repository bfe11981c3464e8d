// The platform queries of platform_helpers.hpp on Windows: the module's path (GetModuleFileNameW), the
// user-interface language (GetUserDefaultUILanguage), the console's process list
// (GetConsoleProcessList) and its window.
#include "foundation/platform/platform_helpers.hpp"

#include <io.h>
#include <windows.h>

#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/windows_text.hpp"

int GetExePath(std::string& Path, int len) {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) {
            Path.clear();
            return 0;
        }
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    const std::string s = narrow(buf);
    if (s.empty() || int(s.size()) > len - 1) {
        Path.clear();
        return 0;
    }
    Path = s;
    return int(s.size());
}

int IsLanguageFrench() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH ? 1 : 0; }

// The processes attached to our console; 1 when we have none (or only ourselves).
int console_process_count() {
    DWORD ids[16];
    const DWORD n = GetConsoleProcessList(ids, 16);
    return n > 0 ? int(n) : 1;
}

// The console window Windows opened for the program alone (started from the desktop) is hidden; a
// console shared with the shell that started the program stays.
void HideConsole() {
    const HWND w = GetConsoleWindow();
    if (w && console_process_count() <= 1) ShowWindow(w, SW_HIDE);
}

void Beeper::beep(int, int) {
    if (fltk_display_open()) {
        fltk_bell();
    } else if (_isatty(2)) {
        MessageBeep(MB_OK);
    }
}
