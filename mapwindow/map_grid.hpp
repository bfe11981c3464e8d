// The latitude/longitude grid's rules: the step for a span, the first line and the number of further
// lines, and the labels' degree-minute-second texts.
#pragma once

#include <string>

namespace mw {

// Step in degrees for a span of s degrees; scale multiplies every threshold (the cosine of the
// middle latitude for longitudes, 1 for latitudes).
double grid_step(double span, double scale = 1.0);

struct GridLines {
    double first = 0;   // the first line at or above the lower bound
    int further = 0;    // lines after the first one up to the upper bound
};
GridLines grid_lines(double lower, double upper, double step);

// "45°30'N", "000°15'W", "45°30'15\"N" with the degree sign in Latin-1 (0xB0).
std::string d2dms(double value, bool latitude);

}  // namespace mw
