// The landscape's UTM frame.
#pragma once

#include <cstdint>
#include <string>

// The terrain file a frame was set up from: its name, size and modification time. A file replaced
// under the same name (a new download of a nearby box) is another source.
struct UtmSource {
    std::string name;
    std::uintmax_t size = 0;
    int64_t mtime_ns = 0;
    bool operator==(const UtmSource&) const = default;
};

// Frame of the current landscape, written only when the frame is set up.
struct utm000_t {
    double xmax = 0.0;     // width of the frame, m
    double ymax = 0.0;     // height of the frame, m
    double orig_e = 0.0;   // UTM easting of the frame's east edge, m
    double orig_n = 0.0;   // UTM northing of the frame's south edge, m
    double n0 = 0.0;       // false northing: 10000000 m in the southern hemisphere, else 0
    double rlon0 = 0.0;    // central meridian, degrees
    double raddeg = 0.0;   // degrees per radian
    double degrad = 0.0;   // radians per degree
    float ori = 0.0f;      // orientation value of a .trn header (90 for the grids)
    int32_t nzon = 0;      // UTM zone, 1..60
    std::string zlat;      // text(1): hemisphere letter, "N" or "S"
    UtmSource source;      // the terrain file the frame was set up from
};
inline utm000_t utm000;

struct utm001_t {
    bool initialized = false;  // a frame is set up
    bool debug = false;        // projection trace switch
};
inline utm001_t utm001;

// A landscape frame as a value: what the projection computes with. A default one is no frame.
struct Projection {
    double orig_e = 0.0;   // UTM easting of the frame's east edge, m
    double orig_n = 0.0;   // UTM northing of the frame's south edge, m
    double n0 = 0.0;       // false northing
    double rlon0 = 0.0;    // central meridian, degrees
    double raddeg = 0.0;   // degrees per radian
    double degrad = 0.0;   // radians per degree
    bool initialized = false;
};
