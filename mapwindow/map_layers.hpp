// The map panel: the order of its layers with the condition of each, and the geometric layers
// (working-window border, landing fields, task, escape routes, airspace outlines, track coloured by
// the check, glider cross and silhouette, wind arrow, wind-measure line, manual route, scale bar).
// Each geometric layer is built as a list of strokes (testable without a display) and drawn by
// draw_strokes; geometry that only changes with the store is kept in display lists between frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapwindow/drawing.hpp"
#include "mapwindow/map_colors.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

// ---- the order of the layers --------------------------------------------------------------------

enum class Layer {
    TerrainImage, Border, Fields, Task, Escape, Airspace, GridLines,
    Trajectory, SelectedEscape, ReachOutline, ReachArea, GliderCross, Silhouette, WindArrow,
    MeasureLine, ManualRoute, ScaleBar, GridLabels, MarkerLabels, CursorLabels, ClassBox, AsLegend,
    GgrLabels, ArrivalLabels, MeasureTexts, ReachLegend
};
const char* layer_name(Layer l);

// Everything the layer conditions read.
struct LayerSwitches {
    int nb_apt = 0, nb_wp = 0, ntrj = 0, nb_mkr = 0, as_nbzon = 0;
    int ShoCIR = 0, ShoDeg = 0, ShoAS = 0, DrawGrid = 0, ShoGGR = 0, ShoRch = 0, Computed = 0;
    int Measure = 0, ManDeg = 0, nman = -1, na_deg = -1, xbaro = 0, SelDif = 0;
    int ndeg_sel = -1;           // the escape route picked on the map (from 1), -1 none
    int N_ArrHei = 0, DispReach = 0, ReachDone = 0;
    float XPla = 0, WindSpeed = 0;
    float measure_dt = 0;        // cursor fix's time minus the measure's start time
};
// The switches as the window holds them now.
LayerSwitches layer_switches(const MapWindow& w);
// The layers drawn for these switches, in drawing order.
std::vector<Layer> layers_drawn(const LayerSwitches& s);

// ---- geometric layers as strokes ----------------------------------------------------------------

// The working window, grey dashed; nothing while it is empty.
std::vector<Stroke> border_strokes(const MapWindow& w);
// Symbols of the landing fields at the map scale res (metres per pixel).
std::vector<Stroke> field_strokes(const MapWindow& w, float res);
// The task line through points 1 .. nb_wp - 1, then each point's sector outline.
std::vector<Stroke> task_strokes(const MapWindow& w);
// The escape routes, one line each, coloured by their header code; the selected route last.
std::vector<Stroke> escape_strokes(const MapWindow& w);
// The same routes apart: the selected one (none or one stroke), drawn over the track so that it
// stays whole where it runs along the flight, and the others, drawn under it.
struct EscapeStrokes {
    std::vector<Stroke> others;
    std::vector<Stroke> selected;
};
EscapeStrokes escape_strokes_apart(const MapWindow& w);
// The airspace outlines by zone state, class selection, activity and class pen.
std::vector<Stroke> airspace_strokes(const MapWindow& w);
// The zones under the mouse cursor, drawn again on top.
std::vector<Stroke> cursor_zone_strokes(const MapWindow& w);
// The track coloured fix by fix (grey when stale). Fixes closer than min_step metres to the last
// point kept, in the same colour, are left out (half a pixel at the drawing scale); the last fix
// and the fix before a change of colour are always kept. The first stroke is the whole track; after
// it (unless stale) each stretch out of gliding range again, with the points on either side, so that
// it is drawn over any part of the track that crosses it.
std::vector<Stroke> track_strokes(const MapWindow& w, float min_step = 0);
// The orange crosses (half-size 0.4 x plane_size) at fixes inside airspace.
std::vector<Stroke> track_cross_strokes(const MapWindow& w, float plane_size);
// A cross of half-size h at (x, y): two diagonals.
Stroke cross_stroke(float x, float y, float h, Rgba c, float width);

// The glider silhouette at (x, y), rotated by hdg degrees counter-clockwise from north, of size
// 2 x plane_scale x plane_size per silhouette unit; both halves (mirrored first), each as filled
// fuselage, wing and tailplane, then its outline. Magenta while highlighted (wind measure at the
// start heading), blue otherwise. Nothing without fuselage points.
std::vector<Stroke> silhouette_strokes(const MapWindow& w, float x, float y, float hdg, float plane_size,
                                       float plane_scale, bool highlighted);
// Whether the glider is drawn magenta: the wind measure runs and the heading lies within 10 degrees
// of the heading at its start.
bool silhouette_highlighted(bool measure, float hdg, float hdg_start);

// The wind arrow at (x, y) for a wind of speed km/h from dir degrees: its fill (two triangles) and
// outline, and where its speed label is centred (map frame) for a text half_text_m metres wide.
struct WindArrow {
    std::vector<Stroke> strokes;
    float label_x = 0, label_y = 0;
};
WindArrow wind_arrow(const MapWindow& w, float x, float y, float speed, float dir, float plane_size,
                     float wind_scale, float half_text_m);

// The wind-measure line from its start to the glider, and the cross at the start.
std::vector<Stroke> measure_strokes(float xs, float ys, float xg, float yg, float plane_size);
// The manual escape route (points 0 .. nman of ppman) with its crosses.
std::vector<Stroke> manual_route_strokes(const MapWindow& w, float plane_size);

// The scale bar in the map frame: the translucent white box, then the black bar with its ticks (the
// kilometre bar of km_sca metres, the nautical-mile tick at 1.852 x nm_sca metres).
std::vector<Stroke> scale_strokes(float km_sca, float nm_sca, float resol, float xw_max, float yw_min);
// Its texts ("%d km", "%d NM"; "500 m", "0.2 NM" for a bar under a kilometre), their left edge
// and their baselines in map-panel pixels, for text of text_height pixels: the kilometres above the
// bar, the nautical miles below it, inside the panel.
struct ScaleTexts {
    std::string km, nm;
    int x = 0;
    int km_y = 0, nm_y = 0;
};
ScaleTexts scale_texts(float km_sca, float nm_sca, float resol, int map_wid, int text_height);

// The field symbols grouped for drawing in few primitives: every fill, then the outlines (the
// highlighted one last), then the aeroplane signs.
std::vector<Stroke> field_strokes_by_kind(const MapWindow& w, float res);

// The single layers, each in its own frame (GL context needed).
void draw_border(const MapWindow& w);
void draw_apt(const MapWindow& w);
void draw_task(const MapWindow& w);
void draw_escape(const MapWindow& w);
void draw_selected_escape(const MapWindow& w);
void draw_airspace(const MapWindow& w);
void draw_traj(const MapWindow& w);
void draw_wind_arrow(const MapWindow& w, float speed, float dir);
void draw_scale(const MapWindow& w);

// The map panel, in the viewport set by the frame. The part from the background up to the track is
// kept between frames and drawn again only when the view, the store or a switch it depends on has
// changed.
void draw_map(const MapWindow& w);

}  // namespace mw
