// The working window: the part of the terrain within a straight glide of some fix of the flight,
// its rectangles of interest, the airspace window, and the window in whole terrain cells (sizes
// rounded to multiples of 64 cells).
#pragma once

#include <cstdint>

#include "shared/flight_records.hpp"
#include "shared/terrain_records.hpp"

// Fixes the window for the flight (or the whole terrain in terrain-generation and map-image
// runs). 1 the window is set; 0 the flight leaves the terrain and the user declined a terrain
// download; -1 the flight leaves the terrain and the user asked for one. On 0 and -1 only the
// flight box is new.
int32_t map_overlap(const LoadedFlight& flight);
// The same, telling whether the flight left the terrain and the download question was answered no
// (download_declined with result 0), and whether the dialog script had no answer for that question.
struct OverlapResult {
    int32_t result = 0;
    bool download_declined = false;
    bool question_unanswered = false;
};
// It works on the terrain and window of `t` and the rectangles of `r` (the records for map_overlap).
OverlapResult map_overlap_result(const LoadedFlight& flight, trn001_t& t, trn002_t& r);

// Which sides of a terrain of xmx by ymx metres the box (xx1, yy1) .. (xx2, yy2) crosses.
void crop(float xx1, float xx2, float yy1, float yy2, float xmx, float ymx, bool& qcrop_e, bool& qcrop_w,
          bool& qcrop_s, bool& qcrop_n);

// The rectangle-of-interest flag qrect(i, j); false for indices outside 1..50.
bool is_in_rect(int32_t i, int32_t j);

