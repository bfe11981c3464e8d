// Relief shading: the elevation grid of the working window as a colour image, each cell coloured
// from the elevation colour table AltCol.txt (program folder) and brightened or darkened by how its
// slope faces the light: fixed light from the north-west (mode 1), light following the wind (mode 2)
// or the sun at a date, hour and latitude (mode 3); rguard00.nrelsha picks the mode.
//
// Images are rgb(nd, ni, nj) bytes, red, green, blue first in each pixel: pixel (i, j) starts at byte
// ((j - 1) * ni + (i - 1)) * nd. Image column i shows terrain column ni_00 + 1 - i (west on the left),
// image row j terrain row j (row 1 is the south edge: a bottom-up image).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/farray.hpp"

// Entries the colour table holds; a file with more has the rest ignored.
inline constexpr int32_t altcol_max = 100;

// The elevation colour table: entry k gives the colour of elevations above zc(k-1) up to zc(k);
// elevations above the last entry take the last colour, those below the first the first colour.
struct altcol_table {
    int32_t n = 0;                               // entries read
    OffsetArray<float, 1, altcol_max> zc{};      // elevation, m, increasing; zc(1) should be 0
    OffsetArray<int32_t, 1, altcol_max> rc{};    // colour, 0..255 each
    OffsetArray<int32_t, 1, altcol_max> gc{};
    OffsetArray<int32_t, 1, altcol_max> bc{};
    bool qhvc = false;                           // the file gave HVC colours
    bool truncated = false;                      // the file held more entries than the table
};

// Reads a colour table file: an optional first line "[HVC]" or "[RGB]", then entries of four numbers
// (elevation, three colour components) separated by blanks or commas, possibly spread over lines;
// the end of the file or the first entry that does not read ends the table. HVC colours are brought
// into the displayable range and turned into RGB. Returns 0, or the error number of a failed open
// (the table then stays empty). Console lines with the name and the status.
int32_t read_altcol(std::string_view fname, altcol_table& t);

// Index (1..t.n) of the table entry whose colour an elevation takes, starting the search from the band
// m (1..t.n-1) of the previous cell and leaving there the band found. t.n must be at least 1.
int32_t altcol_entry(const altcol_table& t, float zg, int32_t& m);

// Size and placement of the relief image of the working window: ni x nj pixels (one per cell), lower
// left corner (x_ori, y_ori) and extent (x_dim, y_dim) in display metres (x from the west edge).
void relshade_param(int32_t& ni, int32_t& nj, float& x_ori, float& y_ori, float& x_dim, float& y_dim);

// Fills rgb (nd bytes per pixel, ni x nj pixels as relshade_param gives them, nd at least 3) with the
// shaded relief of the working window. The outer ring of pixels and cells without data are white.
// Sizes that do not match the window, or a buffer too small for them, leave the image white (console
// line). Progress goes to prg_bar (stage -4, then percentages) unless in batch mode.
void relshade(int32_t ni, int32_t nj, int32_t nd, std::span<uint8_t> rgb);

// Carries the water of the landscape map image rgb0 (nd0 bytes per pixel, same size) into rgb: every
// pixel whose map colour lies within 1 of the water colour (rguard02 iw_r, iw_g, iw_b) per component
// takes that colour. A water colour of 0, 0, 0 changes nothing.
void water(int32_t ni, int32_t nj, int32_t nd, std::span<uint8_t> rgb, int32_t nd0,
           std::span<const uint8_t> rgb0);

// Display borders of the working window: xw1 and xw2 from the west edge of the terrain, yw1, yw2.
void get_border(float& xw1, float& xw2, float& yw1, float& yw2);

// Light vector of a shading mode (frame east, north, up; both vectors unit length or sol2 zero):
// mode 2 without wind, and any mode whose light has no direction, falls back to the fixed light.
void relshade_light(int32_t mode, float (&sol)[3], float (&sol2)[2]);
