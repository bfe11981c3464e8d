// The HVC colour model: hue (degrees 0..360), value (luma, percent) and chroma (percent) of a luma and
// colour-difference space, and its conversions to and from 8-bit RGB. Packed colours are 0xRRGGBB.
// All arithmetic is single precision, rounded (halves away from zero) only at the end, so a colour
// taken to HVC and back may differ by one unit in a component.
#pragma once

#include <cstdint>

// b = icol mod 256, g = (icol / 256) mod 256, r = icol / 65536.
void cunpack(int32_t icol, int32_t& r, int32_t& g, int32_t& b);

// HVC of an RGB colour (each 0..255). Every grey has hue 0; h may come out as 360.
void rgbhvc(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& v, int32_t& c);

// The colour brought inside the displayable range: the hue folded into 0..360, value and chroma
// clamped to 0..100, then flag true keeps hue and value and lowers the chroma to the largest that
// keeps red, green and blue displayable; flag false keeps hue and, where it can, chroma and moves
// the value.
void tsthvc(int32_t& h, int32_t& v, int32_t& c, bool flag);
// tsthvc with an integer flag (nonzero is true).
void tsthvc_c(int32_t& h, int32_t& v, int32_t& c, int32_t flag);

// RGB of an HVC colour, each component clamped to 0..255. A value of 0 gives black and sets c to 0.
void hvcrgb(int32_t h, int32_t v, int32_t& c, int32_t& r, int32_t& g, int32_t& b);

// x folded into [0, 360] by whole turns (360 itself stays). A value that is not finite becomes 0.
void mod360(float& x);
