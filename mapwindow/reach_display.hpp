// What the map shows of the reach: the reach area with its boundary and origin, the basic reach
// outline, the glide ratios required to each field, the arrival heights and the height legend.
#pragma once

namespace mw {

void draw_reach_outline();    // basic reach outline (with the required glide ratios)
void draw_reach_area();       // the reach area of the grid
void draw_ggr_labels();       // required glide ratio labels
void draw_arrival_labels();   // arrival heights over the landing fields
void draw_reach_legend();     // height legend of the reach area

}  // namespace mw
