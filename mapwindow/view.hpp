// The world windows of the three panels: the flight's extents, the framed map area, zoom and pan,
// metres per pixel, the scale bar, the barogram and profile windows.
#pragma once

#include <string>

namespace mw {

inline float tmin = 0, tmax = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
inline std::string ct1, ct2;
inline float tgrad_s = 0, tgrad_0 = 0;
inline int tgrad_n = 0;
inline float xmap_min = 0, xmap_max = 0, ymap_min = 0, ymap_max = 0, xmap_cen = 0, ymap_cen = 0;
inline float zoomf = 1.0f, xoffset = 0.0f, yoffset = 0.0f;
inline float xwMmin = 0, xwMmax = 0, ywMmin = 0, ywMmax = 0;
inline float resol = 0, PlaneSize = 0;
inline float KmSca = 0, NMSca = 0;
inline float xwBmin = 0, xwBmax = 0, ywBmin = 0, ywBmax = 0, resBx = 0, resBy = 0;
inline float ddmin = 0, ddmax = 0, zdmin = 0, zdmax = 0;
inline float xwDmin = 0, xwDmax = 0, ywDmin = 0, ywDmax = 0, resDx = 0, resDy = 0;
inline int selboxtop = 0;
inline constexpr int kProfileWidth = 555;

// Hours:minutes:seconds of a time of day in seconds ("10:17:00").
std::string s2hms(float t);
// Extents and time grid from the track rows (ignoreXY is always 0).
void getminmax(int ignoreXY);
// Every window value from the extents, the layout, the zoom, the pan and the profile extents.
void set_ortho();

}  // namespace mw
