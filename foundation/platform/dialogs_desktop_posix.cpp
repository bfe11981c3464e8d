// On Linux the display's dialogs are FLTK's (dialogs_fltk.cpp): no desktop back-end of the system.
#include "foundation/platform/dialogs.hpp"

bool desktop_dialogs_available() { return false; }

// Never chosen here, since none is available: nothing is answered.
DialogAnswer desktop_dialog_show(const DialogRequest&) { return DialogAnswer{}; }
