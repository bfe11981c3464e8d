// A build without the window (the build for Windows, for now) has no FLTK: no X display is ever usable,
// so the dialogs are those of the console, and the bell that of the terminal.
#include "foundation/platform/dialogs.hpp"

bool fltk_display_usable() { return false; }

bool fltk_display_open() { return false; }

void fltk_bell() {}

DialogAnswer fltk_dialog_show(const DialogRequest& req) { return terminal_dialog_show(req); }
