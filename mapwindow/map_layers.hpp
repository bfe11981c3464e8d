// The geometric layers of the map panel: working-window border, landing fields, escape routes and
// the track coloured by the check. Each layer is built as a list of strokes (pure, testable without
// a display) and drawn by draw_strokes in the map frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapwindow/map_colors.hpp"

namespace mw {

// Switches and settings the layers read.
inline int PrmChng = 0;          // settings changed since the check: results grey
inline int ShoDeg = 1;           // escape routes shown
inline int ndeg_sel = 0;         // selected escape route + 1, 0 for none
inline int SelApt = -1;          // highlighted landing field
inline int SftyG = 0, SftyH = 0, SftyF = 0;
inline float xwrk1 = 0, xwrk2 = 0, ywrk1 = 0, ywrk2 = 0;   // working window

struct Vertex {
    float x = 0, y = 0;
    Rgba color;                  // per-vertex colour (the track's colour changes along it)
};
enum class Prim { LineStrip, LineLoop, Polygon, Lines };
struct Stroke {
    Prim prim = Prim::LineStrip;
    float width = 1;
    uint16_t stipple = 0;        // 0: solid
    bool smooth = true;          // antialiased and blended
    std::vector<Vertex> v;
};

std::vector<Stroke> border_strokes();
// Symbols of the landing fields at the map scale resol (metres per pixel).
std::vector<Stroke> field_strokes(float resol);
std::vector<Stroke> escape_strokes();
// The track coloured fix by fix, then the orange crosses at fixes in airspace (half-size 0.4 x
// plane_size).
std::vector<Stroke> track_strokes(float plane_size);

// The scale bar in the map frame: the translucent white box, then the black bar with its ticks (the
// kilometre bar of km_sca metres, the nautical-mile tick at 1.852 x nm_sca metres).
std::vector<Stroke> scale_strokes(float km_sca, float nm_sca, float resol, float xw_max, float yw_min);
// Its texts ("%d km", "%d NM") and their left edge in map-panel pixels.
struct ScaleTexts {
    std::string km, nm;
    int x = 0;
};
ScaleTexts scale_texts(float km_sca, float nm_sca, float resol, int map_wid);

// Draws strokes with OpenGL in the current frame; needs the GL context.
void draw_strokes(const std::vector<Stroke>& strokes);
// All layers above in their order, in the map frame already set.
void draw_map_layers();
// The map panel, in the viewport set by the frame.
void draw_map();

}  // namespace mw
