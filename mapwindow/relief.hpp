// The map's background as the user and the loads change it: the landscape's map image or the
// relief shading made from the terrain, the splash image, screenshots, the map-image run.
#pragma once

#include <string>

#include "mapwindow/window_state.hpp"

namespace mw {

// Makes the relief image and uploads it; writes the generated map when one is due.
void load_relief(MapWindow& w);

// The splash image, loaded and uploaded at the window's start (a box tells when it is missing).
void load_splash(MapWindow& w);
// load_splash when no load was tried yet, without the box (a window that starts without its
// creation callback).
void load_splash_once(MapWindow& w);
// The screenshot command: 1 written, 0 not.
int make_screenshot(MapWindow& w);
// A landscape map image as the background: 1 loaded, 0 not (relief shading takes its place).
int load_map(MapWindow& w, const std::string& ThisMap);
// The change-map dialog.
void get_Condor_map(MapWindow& w);
// Applies a new background mode.
void change_map(MapWindow& w);
// A map image is to be generated from the next relief image.
void set_genmap(MapWindow& w);

// Gives the image to the 2-D texture textureId (1 background, 2 splash), uploaded now when a GL
// context is current, else by the next frame that draws the texture. False when the image is empty
// or the upload did not happen now.
bool registerTexture(MapWindow& w, const kit::Image& image, int textureId);
// Makes the relief image `image` for the current working window, or only uploads it again when it
// already shows that window in the current mode; image0 is the landscape map whose water pixels a
// map-image run with a water colour carries over. False when no image could be made.
bool copy_image_data(MapWindow& w, kit::Image& image, const kit::Image& image0);

// The map-image run: the relief image of the loaded terrain written as the map image asked for
// (rguard01.new_mapfile). No window, no GL context. True when the file was written and reads back
// with the relief image's size.
bool make_map_image(MapWindow& w);

// Texture 1 holds: 0 nothing, 1 the landscape map image, 2 the relief image.
int background_texture(const MapWindow& w);

// The splash file for the language: the program folder and "Splash_FR.bmp" or "Splash_EN.bmp".
std::string splash_file(const std::string& app_path, bool french);

}  // namespace mw
