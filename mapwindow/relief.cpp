#include "mapwindow/relief.hpp"

#include "mapwindow/map_window.hpp"

namespace mw {

// No background texture is made yet: the map panel shows the flight's layers on white.
void draw_terrain_image() {}

void load_relief() {
    if (window_services().load_relief) window_services().load_relief();
}

}  // namespace mw
