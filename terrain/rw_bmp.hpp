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

// ---------------------------------------------------------------------------------------------
// Uncompressed 24- and 32-bit images, byte order, and bit statistics of the pixels.

#include "shared/farray.hpp"

// Further results of the image readers and the writer.
inline constexpr int32_t bmp_bad_offset = 4;    // the pixels do not start at byte 54 ("14+40")
inline constexpr int32_t bmp_bad_depth = 5;     // not the bits per pixel asked for
inline constexpr int32_t bmp_bad_size = 6;      // the file size is not the one the width and height give ("STOP")
inline constexpr int32_t bmp_palette = 7;       // the image carries a palette
inline constexpr int32_t bmp_write_failed = 8;  // the file cannot be written
inline constexpr int32_t bmp_bad_image = 9;     // negative sizes, or fewer pixels than the sizes give

// Pixels of an image: nrgb(1:3 or 1:4, 1:nw*nh), the bytes of each pixel in file order (blue, green,
// red[, fourth]), rows in file order.
using BmpPixels = FArray<uint8_t, 2>;

// Reads an uncompressed 24-bit (32-bit) BMP: width, height, the pixel resolutions npx, npy (pixels
// per metre) and the pixels into nrgb (allocated here), row padding skipped. bmp_ok, or the reason
// it was refused (bmp_open_failed, bmp_short, bmp_not_bmp, bmp_bad_offset, bmp_bad_planes,
// bmp_bad_depth, bmp_bad_size, bmp_palette, bmp_bad_image); nrgb is then left unallocated.
int32_t read_bmp24(std::string_view fich, int32_t& nw, int32_t& nh, int32_t& npx, int32_t& npy, BmpPixels& nrgb);
int32_t read_bmp32(std::string_view fich, int32_t& nw, int32_t& nh, int32_t& npx, int32_t& npy, BmpPixels& nrgb);
// Writes nw x nh pixels of nrgb(1:3, ...) as a 24-bit BMP, each row padded with zero bytes to a
// multiple of 4. bmp_ok, bmp_bad_image or bmp_write_failed.
int32_t write_bmp24(std::string_view fich, int32_t nw, int32_t nh, int32_t npx, int32_t npy, const BmpPixels& nrgb);

// Reverse the byte order of a 4- or 2-byte integer in place.
void to_l_4(int32_t& i4);
void to_l_2(int16_t& i2);
// Whether this machine stores integers with the most significant byte first.
bool is_big_endian();

// Bit statistics of the first ns pixels: for channel c (1..3) and bit b (0..7), ave(c, b) = the share
// of the pixels whose byte c has bit b set, sdev(c, b) = sqrt(ave - ave^2). No pixel: 0 and 0.
using BmpBitStats = OffsetArray2<float, 1, 3, 0, 7>;
void bmp_stats(int32_t ns, const BmpPixels& nrgb, BmpBitStats& ave, BmpBitStats& sdev);
// The same over the pixels k (1..ns) whose flag(k) equals f1.
void bmp_stats_f(int32_t ns, const BmpPixels& nrgb, const FArray<int32_t, 1>& flag, int32_t f1, BmpBitStats& ave,
                 BmpBitStats& sdev);
