// The working window: the part of the terrain within a straight glide of some fix of the flight,
// its rectangles of interest, the airspace window, and the window in whole terrain cells (sizes
// rounded to multiples of 64 cells).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/airspace_records.hpp"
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
// It works on the terrain and window of `t`, the rectangles of `r` and the airspace window of `a` (the
// records for map_overlap), with the working glide ratio `fcalc` (loca00.fcalc for map_overlap).
OverlapResult map_overlap_result(const LoadedFlight& flight, trn001_t& t, trn002_t& r, as0002_t& a, float fcalc);

// What the working window of a flight on the terrain is computed from besides its fixes: the
// terrain's extent and cells, the glide ratio of the glide squares, and the settings that shape the
// window (the airspace window of "Show_unreachable") or what is told (the rows of rectangles on the
// debug console, the language of the warning).
struct OverlapInputs {
    float x_scn_mx = 0.0f, y_scn_mx = 0.0f, rew = 0.0f, rns = 0.0f;
    int32_t ni_scn = 0, nj_scn = 0;
    float fcalc = 0.0f;
    bool show_unreach_as = false;
    bool debug_rows = false;
    bool french = false;
};
// The inputs of a load: the terrain values of `t`, its working glide ratio `fcalc` and the settings.
OverlapInputs overlap_inputs(const trn001_t& t, float fcalc);
// Whether two sets of inputs are the same, to the bit.
bool same_overlap_inputs(const OverlapInputs& a, const OverlapInputs& b);

// One line the window computation tells: a console line, or the warning that glides go beyond the map.
enum class OverlapToldKind { console, beyond_map };
struct OverlapTold {
    OverlapToldKind kind = OverlapToldKind::console;
    std::string text;
};

// The working window of a flight, computed from its fixes and inputs alone, on any thread: whether
// the flight stays on the terrain, and for one that does what map_overlap_result writes and tells.
struct OverlapWindow {
    OverlapInputs from;        // the inputs it was computed from
    std::string file;          // the flight's file (named in the warning)
    std::vector<float> fixes;  // x, y, z of the fixes 1..n it was computed from
    bool on_terrain = false;
    FlightBox box;         // the flight box, as the landscape holds it
    WorkingWindow window;  // the working rectangle and its rectangles of interest, as the landscape holds them
    int32_t i_00 = 0, j_00 = 0, ni_00 = 0, nj_00 = 0;          // the working rectangle in terrain cells
    float as_xmin = 0, as_xmax = 0, as_ymin = 0, as_ymax = 0;  // the airspace window
    std::vector<OverlapTold> told;  // in order (for a flight that leaves: up to the crop of its box)
};
// The window of the fixes 1..ntot of `pp` (rows 1..3: x, y, altitude) of the flight file `file`
// with the inputs `in`.
OverlapWindow overlap_window(const FArray<float, 2>& pp, int32_t ntot, const std::string& file,
                             const OverlapInputs& in);
// The window of the fixes the flight has (as map_overlap_result reads them).
OverlapWindow overlap_window(const LoadedFlight& flight, const OverlapInputs& in);
// Whether `w` was computed from these very inputs and the fixes of `flight`, to the bit.
bool overlap_window_serves(const OverlapWindow& w, const LoadedFlight& flight, const OverlapInputs& in);
// The window of a flight on the terrain written (t, r and the airspace window of `a`) and told, in
// order, as map_overlap_result writes and tells it.
void take_overlap_window(const OverlapWindow& w, trn001_t& t, trn002_t& r, as0002_t& a);

// Which sides of a terrain of xmx by ymx metres the box (xx1, yy1) .. (xx2, yy2) crosses.
void crop(float xx1, float xx2, float yy1, float yy2, float xmx, float ymx, bool& qcrop_e, bool& qcrop_w,
          bool& qcrop_s, bool& qcrop_n);

// The rectangle-of-interest flag qrect(i, j); false for indices outside 1..50.
bool is_in_rect(int32_t i, int32_t j);

