#include "mapwindow/map_grid.hpp"

#include <cmath>
#include <cstdio>

namespace mw {

double grid_step(double s, double scale) {
    if (s < 0.5 * scale) return 1.0 / 12.0;
    if (s < 1.0 * scale) return 1.0 / 6.0;
    if (s < 1.5 * scale) return 0.25;
    if (s < 4.0 * scale) return 0.5;
    return 1.0;
}

GridLines grid_lines(double lower, double upper, double step) {
    GridLines g;
    if (!(step > 0)) return g;
    g.first = std::copysign(step * std::floor(std::fabs(lower) / step), lower);
    if (g.first < lower) g.first += step;
    g.further = upper > g.first ? int(std::floor((upper - g.first) / step)) : 0;
    return g;
}

std::string d2dms(double value, bool latitude) {
    const double a = std::fabs(value);
    int d = int(a);
    double rest = (a - d) * 60.0;
    int m = int(rest);
    int s = int((rest - m) * 60.0 + 0.5);
    if (s >= 60) { s = 0; ++m; }
    if (m >= 60) { m = 0; ++d; }
    const char letter = latitude ? (value > 0 ? 'N' : 'S') : (value > 0 ? 'E' : 'W');
    char buf[48];
    const char deg = char(0xB0);
    if (s == 0)
        std::snprintf(buf, sizeof buf, latitude ? "%02d%c%02d'%c" : "%03d%c%02d'%c", d, deg, m, letter);
    else
        std::snprintf(buf, sizeof buf, latitude ? "%02d%c%02d'%02d\"%c" : "%03d%c%02d'%02d\"%c", d, deg, m, s, letter);
    return buf;
}

}  // namespace mw
