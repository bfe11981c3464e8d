/*
 * Passes check marks through to the kit's menu bar; until kit and bar both exist, a set is
 * dropped.
 */
#include "mapwindow/menu_marks.hpp"

namespace mw {

void menu_check(const MapWindow& w, int id, bool on) {
    if (kit::has_current() && w.menus.topmenu0) kit::current().set_check(w.menus.topmenu0, id, on);
}

int menu_checked(const MapWindow& w, int id) {
    return kit::has_current() && w.menus.topmenu0 ? kit::current().get_check(w.menus.topmenu0, id) : -1;
}

}  // namespace mw
