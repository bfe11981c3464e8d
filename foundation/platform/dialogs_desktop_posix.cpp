// On Linux the display's dialogs are FLTK's (dialogs_fltk.cpp): no desktop back-end of the system.
#include "foundation/platform/dialogs.hpp"

DialogBackend* desktop_dialog_backend() { return nullptr; }
