// The map's background: the landscape's map image or the relief shading made from the terrain,
// uploaded as textures; the splash image; screenshots; the map-image run.
#pragma once

#include <string>

namespace mw {

// The first layer of the map panel: the background texture over the part of it inside the view.
void draw_terrain_image();
// Makes the relief image and uploads it; writes the generated map when one is due.
void load_relief();

// The splash image, loaded and uploaded at the window's start.
void load_splash();
// The screenshot command: 1 written, 0 not.
int make_screenshot();
// A landscape map image as the background: 1 loaded, 0 not.
int load_map(const std::string& ThisMap);
// The change-map dialog.
void get_Condor_map();
// Applies a new background mode.
void change_map();
// A map image is to be generated from the next relief image.
void set_genmap();

}  // namespace mw
