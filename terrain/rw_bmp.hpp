// BMP headers: width, height and bit count of an image (the map window checks a landscape map image
// against the terrain grid with them), and the little-endian byte readers and writers they rest on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

// Results of the header readers.
inline constexpr int32_t bmp_ok = 0;
inline constexpr int32_t bmp_open_failed = 1;    // the file cannot be opened
inline constexpr int32_t bmp_not_bmp = 2;        // it does not begin with "BM"
inline constexpr int32_t bmp_bad_planes = 3;     // the plane count is not 1 ("# of bitplane must be 1")
inline constexpr int32_t bmp_short = -1;         // the file ends inside the header

// Width and height in pixels (a top-down image has a negative height). Outputs not reached keep
// their values; see read_bmp_hdr1 for the result.
int32_t read_bmp_hdr(std::string_view fich, int32_t& nw, int32_t& nh);
// The same with the bits per pixel.
int32_t read_bmp_hdr1(std::string_view fich, int32_t& nw, int32_t& nh, int32_t& nbp);

// Byte helpers on an open byte stream; 0 when done, else a non-zero status. Values are
// little-endian (2- and 4-byte values are reversed when bmp_mod.big_endian is set).
int32_t read_bin_byte(std::FILE* nunit, int8_t& i1);
int32_t read_bin_little_short(std::FILE* nunit, int16_t& i2);
int32_t read_bin_little_int(std::FILE* nunit, int32_t& i4);
int32_t write_bin_byte(std::FILE* nunit, int8_t i1);
int32_t write_bin_little_short(std::FILE* nunit, int16_t i2);
int32_t write_bin_little_int(std::FILE* nunit, int32_t i4);
