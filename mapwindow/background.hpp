// The map's background on the screen: the texture of the landscape's map image or of the relief
// image under the view, the upload of the window's images into their texture names (1 background,
// 2 splash), made at the first frame that draws them when no GL context existed before.
#pragma once

#include "mapwindow/window_state.hpp"

namespace mw {

// An image whose pixels can be used (width x height x 3 bytes).
bool image_ok(const kit::Image& img);
// A GL context is current.
bool gl_ready();
// Uploads the image as the 2-D texture textureId; false on a GL error.
bool upload_texture(const kit::Image& img, int textureId);

// The first layer of the map panel: the background texture over the part of it inside the view.
void draw_terrain_image(const MapWindow& w);
// Texture 2 holds the splash image (uploaded now when its upload waited for the GL context).
bool splash_texture_ready(const MapWindow& w);

// The part of the background image inside the view, as the first layer draws it: the quad in the
// map frame and its texture coordinates. False when nothing of the image is visible.
struct BackgroundQuad {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // map frame
    float s1 = 0, t1 = 0, s2 = 0, t2 = 0;  // texture coordinates
};
bool background_quad(float ex, float ey, float ew, float eh, float vx1, float vx2, float vy1, float vy2,
                     BackgroundQuad& q);

}  // namespace mw
