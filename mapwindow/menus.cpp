#include "mapwindow/menus.hpp"

namespace mw {

// The window opens without a menu bar until the menus are built.
void define_menus() {}
void menuselect(int, int, int) {}
void do_params(int) {}

}  // namespace mw
