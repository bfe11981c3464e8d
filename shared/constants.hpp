// Named constants shared by every part of the program, and the program's version.
#pragma once

#include <cstdint>

// Capacities and index limits.
inline constexpr int32_t maxtp = 30;      // highest turnpoint index (0 is the take-off point)
inline constexpr int32_t maxpz = 10;      // penalty zones of a flight plan
inline constexpr int32_t maxwz = 16;      // weather zones of a flight plan
inline constexpr int32_t maxwzpt = 16;    // points of one weather zone
inline constexpr int32_t maxhdr = 100;    // IGC header lines kept
inline constexpr int32_t maxcup = 10;     // outlanding-field (CUP) files
inline constexpr int32_t maxlnd = 2000;   // landing zones
inline constexpr int32_t namlen = 36;     // length of a landing-zone name
inline constexpr int32_t mxtyp = 20;      // airspace classes
inline constexpr int32_t typ_g = 6;       // class index of "G"
inline constexpr int32_t typ_gsec = 10;   // class index of "GSEC"
inline constexpr int32_t typ_unc = 13;    // class index of "UNC"
inline constexpr int32_t ldegmax = 75;    // points of one escape record
inline constexpr int32_t mxthrds = 32;    // threads of the reach engine
inline constexpr int32_t maxopt = 200;    // last slot of the option vector
inline constexpr int32_t cmaxdisabledairspaceblockscount = 8192;  // highest disabled-airspace index

// Message levels.
inline constexpr int32_t s_info = 0;
inline constexpr int32_t s_error = 1;
inline constexpr int32_t s_warning = 2;
inline constexpr int32_t s_yesno = 3;
inline constexpr int32_t s_okcancel = 4;
inline constexpr int32_t s_yesnocancel = 5;

// Kinds of upper limit of the escape-route profile.
inline constexpr int32_t eprf_auto = 0;
inline constexpr int32_t eprf_fix = 1;
inline constexpr int32_t eprf_agl = 2;
inline constexpr int32_t eprf_bas = 3;
inline constexpr int32_t eprf_cur = 4;

// The engine's terrain cell, m, and its half. Cell k of an axis (k from 1 at the terrain's origin)
// spans (k - 1) x 90 .. k x 90 m; cell_centre(k) is its centre.
inline constexpr float dxy_c = 90.0f;
inline constexpr float half_dxy_c = 0.5f * dxy_c;
inline constexpr float cell_centre(int32_t k) { return float(k) * dxy_c - half_dxy_c; }

// Units.
inline constexpr float one_foot = 0.3048f;         // m
inline constexpr float one_foot_inv = 3.28084f;    // ft per m
inline constexpr float one_n_mile = 1852.0f;       // m
inline constexpr float one_s_mile = 1609.344f;     // m
inline constexpr float one_knot_km = 1.852f;       // km/h per knot
inline constexpr float one_mph_km = 1.609344f;     // km/h per mph

// Standard atmosphere and physics.
inline constexpr float t_0 = 288.15f;        // K
inline constexpr float p_0 = 101325.0f;      // Pa
inline constexpr float rho_0 = 1.2247922f;   // kg/m3
inline constexpr float rgaz = 8.3144617f;    // J/(mol K)
inline constexpr float mair = 0.02896f;      // kg/mol
inline constexpr float grav = 9.80665f;      // m/s2

inline constexpr float tiny = 1e-6f;

// Program version 4.1.2.0: one decimal digit per component below the major number.
inline constexpr int32_t program_version = 4120;
inline constexpr const char* program_version_text = "4.1.2.0";
// The program's version into numver (4120).
inline void vers_num(int32_t& numver) { numver = program_version; }
