// The glider: identity, masses and polar.
#pragma once

#include <cstdint>
#include <string>

#include "shared/farray.hpp"

// Glider identity texts (plan section "[Plane]").
struct ggg001_t {
    std::string glider;   // text(32): the glider's name ("Name")
    std::string glclass;  // text(32): "Class"
    std::string glskin;   // text(32): "Skin"

    std::string& glnam() { return glider; }
    const std::string& glnam() const { return glider; }
};
inline ggg001_t ggg001;

// Glider identity values.
struct ggg002_t {
    float cgbias = 0.0f;      // "CGBias"
    int32_t glseat = 0;       // "Seat"
    bool qbugwipers = false;  // "Bugwipers"
};
inline ggg002_t ggg002;

// Masses, kg.
struct gggmas_t {
    float rmass = 0.0f;  // reference mass of the polar table's entry
    float mmass = 0.0f;
    float cmass = 0.0f;
    float wmass = 0.0f;  // water ballast ("Water")
    float fmass = 0.0f;  // "FixedMass"
    float balmax = 0.0f;
};
inline gggmas_t gggmas;

// Glider polar.
struct gggpol_t {
    OffsetArray<float, 1, 3> vap;
    OffsetArray<float, 1, 3> vzp;
    OffsetArray<float, 1, 3> vap00;
    OffsetArray<float, 1, 3> vzp00;
    OffsetArray<float, 1, 2> pol_a;
    OffsetArray<float, 1, 2> pol_b;
    OffsetArray<float, 1, 2> pol_c;
    float pol_d = 0.0f;
    float pol_v = 0.0f;
    float calage = 0.0f;
    // Reference polar of the polar table.
    float pol_a00 = 0.0f;
    float pol_b00 = 0.0f;
    float pol_c00 = 0.0f;
    float pol_d00 = 0.0f;
    float pol_v00 = 0.0f;
    float vmin_00 = 0.0f;
    float vvzm_00 = 0.0f;
    float vfmax_00 = 0.0f;
    float fmax_00 = 0.0f;   // best glide ratio
    float v_vzmin = 0.0f;
    float h_wnd = 0.0f;
    float fmulatm = 0.0f;
    float vmin = 0.0f;      // take-off speed threshold, m/s
    float vvzm = 0.0f;
    float gforce = 0.0f;
};
inline gggpol_t gggpol;

// A glider's reference polar as its line of the polar table gives it, in metres and seconds (the
// members of gggmas and gggpol of the same names), with the speed and ratio of its best glide.
struct ReferencePolar {
    float rmass = 0.0f;  // reference mass, kg
    float pol_a00 = 0.0f;
    float pol_b00 = 0.0f;
    float pol_c00 = 0.0f;
    float pol_d00 = 0.0f;
    float pol_v00 = 0.0f;
    float vmin_00 = 0.0f;
    float vvzm_00 = 0.0f;
    float vfmax_00 = 0.0f;  // speed of best glide, m/s
    float fmax_00 = 0.0f;   // best glide ratio
};

// What the polar table's reader (read_pol, tasks/polars.hpp) read of a glider's line: its status and
// the reference polar.
struct PolarRead {
    //  1  the glider's line was read (eight values, or seven: the unused minimum-sink speed is then 0)
    //     and gives a plausible best glide ratio;
    //  0  the table cannot be opened; or the line is refused: a value is not a finite number, there are
    //     more than eight or fewer than seven, or its polar gives no plausible best glide ratio (with a
    //     message);
    // -1  no line carries the name.
    int32_t status = 0;
    // The line's reference polar and best glide (status 1); else blank: nothing of a refused line, nor
    // of an earlier glider, is in it. pol_v00 is 1000 where the line gives none.
    ReferencePolar polar;
};

// Speed-unit factors of the polar table.
struct misc00_t {
    OffsetArray<float, 0, 6> fconv_def;
    bool qpolar = false;  // never set
};
inline misc00_t misc00;
