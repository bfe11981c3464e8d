// The map's background: the landscape's map image or the relief shading made from the terrain,
// uploaded as textures; the splash image; screenshots; the map-image run.
#pragma once

#include <string>

#include "mapwindow/kit/image.hpp"
#include "mapwindow/map_window.hpp"

namespace mw {

// Images kept by the window: the landscape map (texture 1 when it is the background), the relief
// image (texture 1 when relief shading is the background), the splash image (texture 2) and the
// last screenshot. All bottom row first, 3 bytes per pixel.
inline kit::Image image1, image2, splash_image, ScreenShot;

// The first layer of the map panel: the background texture over the part of it inside the view.
void draw_terrain_image();
// Makes the relief image and uploads it; writes the generated map when one is due.
void load_relief();

// The splash image, loaded and uploaded at the window's start (or at the first splash frame when
// the start did not load it).
void load_splash();
// load_splash when no load was tried yet, without the warning box (called from the splash frame).
void load_splash_once();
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

// Uploads the image as the 2-D texture textureId (1 background, 2 splash). Without a GL context
// (before the window's first frame, or in the map-image run) the upload waits for the next frame
// that draws the texture. False when the image is empty or the upload did not happen now.
bool registerTexture(const kit::Image& image, int textureId);
// Texture 2 uploaded (now, when the splash image's upload waited for the GL context).
bool splash_texture_ready();
// Makes the relief image `image` for the current working window, or only uploads it again when it
// already shows that window in the current mode; image0 is the landscape map whose water pixels a
// map-image run with a water colour carries over. False when no image could be made.
bool copy_image_data(kit::Image& image, const kit::Image& image0);

// The map-image run: the relief image of the loaded terrain written as the map image asked for
// (rguard01.new_mapfile). No window, no GL context. True when the file was written and reads back
// with the relief image's size.
bool make_map_image();

// Texture 1 holds: 0 nothing, 1 the landscape map image, 2 the relief image.
int background_texture();
// The part of the background image inside the view, as the first layer draws it: the quad in the
// map frame and its texture coordinates. False when nothing of the image is visible.
struct BackgroundQuad {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // map frame
    float s1 = 0, t1 = 0, s2 = 0, t2 = 0;  // texture coordinates
};
bool background_quad(float ex, float ey, float ew, float eh, float vx1, float vx2, float vy1, float vy2,
                     BackgroundQuad& q);

// The splash file for the language: the program folder and "Splash_FR.bmp" or "Splash_EN.bmp".
std::string splash_file(const std::string& app_path, bool french);

// Back to the state at start: images freed, texture bookkeeping cleared (tests).
void reset_images();

}  // namespace mw
