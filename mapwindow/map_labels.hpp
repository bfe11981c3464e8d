// The text layers of the map panel: grid, marker and cursor labels, the landing-field class box, the
// airspace class legend and the wind-measure texts.
#pragma once

namespace mw {

void draw_grid_lines();
void draw_grid_labels();
void draw_marker_labels();
void draw_cursor_labels();
void draw_class_box();
void draw_as_legend();
void draw_measure_texts();

}  // namespace mw
