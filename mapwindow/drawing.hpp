// What every drawing unit uses: strokes and their drawing, the drawing frames of the panels, text,
// map-to-pixel conversion, and what is kept between frames to draw faster (display lists of
// strokes, images of panels). Everything here reads the window; the kept lists and images are
// the window's drawing caches, which do not change what is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mapwindow/map_colors.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

// ---- strokes --------------------------------------------------------------------------------------
struct Vertex {
    float x = 0, y = 0;
    Rgba color;                  // per-vertex colour (the track's colour changes along it)
};
enum class Prim { LineStrip, LineLoop, Polygon, Lines, Triangles };
struct Stroke {
    Prim prim = Prim::LineStrip;
    float width = 1;
    uint16_t stipple = 0;        // 0: solid
    bool smooth = true;          // antialiased and blended
    std::vector<Vertex> v;
};

// Draws strokes with OpenGL in the current frame; needs the GL context. Leaves the line width at 1,
// antialiasing, blending and stipple off.
void draw_strokes(const std::vector<Stroke>& strokes);
// The same drawing in fewer primitives: strips, loops and polygons become separate segments and
// triangles (a polygon as a fan from its first point), and neighbouring strokes of the same style
// are joined into one. Dashed strips stay whole, so that their pattern runs along the line.
std::vector<Stroke> batch_strokes(const std::vector<Stroke>& strokes);
// Line width 1; line stipple, antialiasing, blending and textures off.
void reset_gl_state();

// ---- frames ---------------------------------------------------------------------------------------
// set2DMatrix: an orthographic projection on the world window of a panel; set2DIdentity: on the
// pixels of a panel (origin bottom left). Both leave the model-view identity.
enum class Frame { Map, Barogram, Profile };
enum class PixelFrame { Map, Barogram, Window };
void set2DMatrix(const MapWindow& w, Frame f);
void set2DIdentity(const MapWindow& w, PixelFrame f);
// An orthographic frame pushed on both matrix stacks, and its removal.
void push_ortho(double left, double right, double bottom, double top);
void pop_ortho();
// The map panel's pixels (MapWid x MapTop).
void push_map_pixels(const MapWindow& w);

// Map-frame metres to map-panel pixels of the current view (-1000, -1000 without a view).
std::array<float, 2> map_to_pixel(const MapWindow& w, float x, float y);
bool pixel_in_panel(const MapWindow& w, float px, float py);

// ---- text -----------------------------------------------------------------------------------------
// Text measure at a size (80 x 10 when the face is missing) and text at a raster position.
kit::TextBox text_size(int face, int size, std::string_view text);
void put_text(int face, int size, float x, float y, std::string_view text, const Rgba& c);
// Text at pixel (x, y) of the current pixel frame, also when that point lies outside the viewport.
void text_at(int face, float x, float y, const std::string& s);

// ---- kept between frames --------------------------------------------------------------------------
// A running hash of the values a kept drawing depends on.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    Hash& bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return *this;
    }
    template <class T>
    Hash& add(const T& v) {
        return bytes(&v, sizeof v);
    }
};
// The strokes built by `build`, compiled into the display list c and drawn; built again only when
// the key changes (or the GL context is another one: lists belong to the context that made them).
void draw_cached(ListCache& c, uint64_t key, const std::function<std::vector<Stroke>()>& build);

// Panel images kept between frames, in the current viewport: slot 0 the map panel, 1 the barogram.
// put_back_panel draws the kept image and returns true when it was kept under this key for a
// viewport of this size in this GL context; keep_panel_image keeps what the viewport shows now.
bool put_back_panel(const MapWindow& w, int slot, uint64_t key);
void keep_panel_image(const MapWindow& w, int slot, uint64_t key);
// Makes the next frame draw the panels afresh (a new background texture, for instance).
void invalidate_map_panel(const MapWindow& w);

}  // namespace mw
