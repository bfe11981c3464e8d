// The landscape's airport file (.apt): fixed 72-byte little-endian records, no header.
//
//  offset size  field
//   0      1    name length, signed 8-bit, 0..35
//   1     35    name bytes (the first "name length" are significant, NUL bytes after them)
//  36      4    latitude, float, degrees north
//  40      4    longitude, float, degrees east
//  44      4    elevation, float, m
//  48      4    runway direction, int32: degrees (up to 365) or 100000 + hundredths of a degree
//  52      4    runway length, int32, m
//  56      4    runway width, int32, m
//  60      4    surface, int32: 1 hard runway, anything else grass
//  64      4    frequency, float
//  68      4    three flag bytes and a 0 byte
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/farray.hpp"
#include "tasks/read_cup.hpp"

inline constexpr int32_t apt_record_size = 72;
inline constexpr int32_t apt_name_max = 35;
// Runway-direction codes: 100000 plus the direction in hundredths of a degree (0 to 365 degrees).
inline constexpr int32_t apt_rwd_code_min = 100000;
inline constexpr int32_t apt_rwd_code_max = 100000 + 36500;
inline constexpr int32_t apt_rwd_plain_max = 365;
// What write_apt stores for a runway without direction: neither degrees nor a code.
inline constexpr int32_t apt_rwd_no_direction = -1;

using WpByteArray = FArray<int8_t, 1>;

// The runway direction of a record in degrees: a plain value 0..365 as it is, a code as its
// direction (unrounded); -999 for a value that is neither.
float apt_runway_direction(int32_t raw);

// Reads the airport file fnam into entries 1..nb_apt (capacity maxapt, limited to the size of the
// smallest array): name, latitude and longitude (degrees), elevation (nearest whole metre), style 5
// (hard runway) or 2 (grass), runway direction (whole degrees; -999 when the record holds neither
// degrees nor a direction code), runway length and frequency. Records with an impossible position
// are skipped, and an impossible name length is limited to the name field, each with a log line.
// ios: 0 after a complete read, else the positive status of the failed open or read.
void read_apt(std::string_view fnam, int32_t maxapt, WpTextArray& wp_name, WpRealArray& lat, WpRealArray& lon,
              WpIntArray& elev, WpIntArray& sty, WpRealArray& rwd, WpRealArray& rwl, WpRealArray& frq,
              int32_t& nb_apt, int32_t& ios);

// The same records with their raw values and no position test: elevation unrounded, sty the surface
// code, rwd in degrees (a code as (code - 100000) * 0.01), runway length and width, the three flag
// bytes.
void read_apt_raw(std::string_view fnam, int32_t maxapt, WpTextArray& wp_name, WpRealArray& lat, WpRealArray& lon,
                  WpRealArray& elev, WpIntArray& sty, WpRealArray& rwd, WpIntArray& rwl, WpIntArray& rww,
                  WpRealArray& frq, WpByteArray& fl1, WpByteArray& fl2, WpByteArray& fl3, int32_t& nb_apt,
                  int32_t& ios);

// Creates or replaces fnam with one record per entry 1..nb_apt: the trimmed name (at most 35
// bytes), the runway direction as the code 100000 + nearest integer of 100 * rwd (a direction
// outside 0..365, -999 included, as apt_rwd_no_direction, which reads back as -999), the surface code
// from sty. ios: 0 when written, else the positive status of the failed open or write.
void write_apt(std::string_view fnam, const WpTextArray& wp_name, const WpRealArray& lat, const WpRealArray& lon,
               const WpRealArray& elev, const WpIntArray& sty, const WpRealArray& rwd, const WpIntArray& rwl,
               const WpIntArray& rww, const WpRealArray& frq, const WpByteArray& fl1, const WpByteArray& fl2,
               const WpByteArray& fl3, int32_t nb_apt, int32_t& ios);
