// The window's display state mirrored into the shared settings records, so that the computing side
// sees it and "Save setup" keeps it. A flag argument counts as true when it is not 0.
#pragma once

namespace mw {

// Escape paths shown: 0 false, 1 true, any other value changes nothing. Returns the argument.
int set_show_paths(int ishow);
// Map background: 0 map image, 1 relief shading, 2 wind shading.
void set_relsha(int irel);
// Layout: 1 barogram only, 2 map only, 3 both.
void set_dismap(int nnn);
// Grid shown; returns the new flag as 0 or 1.
int set_drawgrid(int ishow);
void set_window_size(int w, int h);
void set_win_pos(int i, int j);
// Airspace shown / only the zones entered shown; each returns the new flag as 0 or 1.
int set_as_show(int i);
int set_as_show_act(int i);
// Airspace checking.
void set_as_chk(int i);

}  // namespace mw
