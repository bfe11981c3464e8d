/*
 * Passes redisplay and cursor requests to the kit, and carries a confirmed stop through Do_Exit to
 * end_process. A ThisWin of 0 means no window, and requests are then skipped.
 */
#include "mapwindow/lifecycle.hpp"

#include <cstdlib>

#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"

namespace mw {

void redisplay(const MapWindow& w) {
    if (kit::has_current() && w.layout.ThisWin) kit::current().post_redisplay(w.layout.ThisWin);
}

void set_cursor(const MapWindow& w, kit::Cursor c) {
    if (kit::has_current() && w.layout.ThisWin) kit::current().set_cursor(w.layout.ThisWin, c);
}

void check_stop(MapWindow& w) {
    const int r = tinyfd_messageBox(
        "Rangeguard", w.settings.LangFR ? "Voulez-vous vraiment arr\xEAter ?" : "Do you really want to stop ?",
        "okcancel", "question", 1);
    // The dialog returns 1 for OK; on Cancel the program carries on.
    if (r == 1) {
        console_free("Stop requested");
        Do_Exit(w);
    }
}

void Do_Exit(MapWindow& w) {
    console_free("Close window loop");
    if (kit::has_current() && w.layout.ThisWin) {
        kit::current().destroy_window(w.layout.ThisWin);
        // Cleared so that a later redisplay or cursor request skips the destroyed window.
        w.layout.ThisWin = 0;
    }
    console_free("Exit main loop");
    if (kit::has_current()) kit::current().break_main_loop();
    console_free("Exit");
    end_process(w, 0);
}

void end_process(const MapWindow& w, int status) {
    if (w.services.exit_process) w.services.exit_process(status);
    // Reached when no exit service is set or when it returns, which keeps the [[noreturn]]
    // promise.
    std::exit(status);
}

}  // namespace mw
