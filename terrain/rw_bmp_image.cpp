/*
 * Loads BMP images of 24 or 32 bits per pixel, saves 24-bit ones, and measures how often each bit
 * of the colour bytes is set. Both public readers go through read_image, which compares the header
 * with the real file length before it allocates pixels and copies the rows. Reader and writer
 * share the row length formula, and both clear the shared bmp_mod.big_endian before using the byte
 * helpers. The statistics need only a pixel array.
 */
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/file_read.hpp"
#include "foundation/text.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/rw_bmp.hpp"

namespace {

constexpr int32_t header_bytes = 54;  // file header 14 + information header 40

// Bytes of one row of nw pixels of `bits` bits, padded to a multiple of 4.
int64_t row_bytes(int64_t nw, int32_t bits) { return ((nw * bits + 31) / 32) * 4; }

// Closes the stream on every return path and accepts the null of a failed open. Keep one per file:
// a copy would close the same stream twice.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

int32_t read_image(std::string_view fich, int32_t bits, int32_t& nw, int32_t& nh, int32_t& npx, int32_t& npy,
                   BmpPixels& nrgb) {
    bmp_mod.big_endian = false;
    nrgb.deallocate();
    const std::string name(fich);
    std::string why;
    int err = 0;
    FileCloser fc{fopen_input(name, FileUse::map_image, err, why)};
    std::FILE* f = fc.f;
    if (!f) {
        console_free("read_bmp" + std::to_string(bits) + ": cannot open " + name + (why.empty() ? "" : ": " + why));
        return bmp_open_failed;
    }
    int8_t m1 = 0, m2 = 0;
    if (read_bin_byte(f, m1) != 0 || read_bin_byte(f, m2) != 0) return bmp_short;
    if (m1 != 'B' || m2 != 'M') {
        console_free("read_bmp" + std::to_string(bits) + ": not a BMP file " + name);
        return bmp_not_bmp;
    }
    int32_t fsize = 0, reserved = 0, offset = 0, info = 0, w = 0, h = 0, compression = 0, data_size = 0;
    int32_t xres = 0, yres = 0, colours = 0, important = 0;
    int16_t planes = 0, depth = 0;
    if (read_bin_little_int(f, fsize) || read_bin_little_int(f, reserved) || read_bin_little_int(f, offset))
        return bmp_short;
    if (offset != header_bytes) {
        console_free("14+40");
        return bmp_bad_offset;
    }
    if (read_bin_little_int(f, info) || read_bin_little_int(f, w) || read_bin_little_int(f, h)) return bmp_short;
    // Set before the later checks, so a refused file may still have changed nw and nh.
    nw = w;
    nh = h;
    if (read_bin_little_short(f, planes)) return bmp_short;
    if (planes != 1) {
        console_free("# of bitplane must be 1");
        return bmp_bad_planes;
    }
    if (read_bin_little_short(f, depth)) return bmp_short;
    if (depth != bits) {
        console_free("File is not " + std::to_string(bits) + " bits/pixel");
        return bmp_bad_depth;
    }
    if (read_bin_little_int(f, compression) || read_bin_little_int(f, data_size) || read_bin_little_int(f, xres) ||
        read_bin_little_int(f, yres) || read_bin_little_int(f, colours) || read_bin_little_int(f, important))
        return bmp_short;
    npx = xres;
    npy = yres;
    // A top-down image (negative height) is not read: its size never matches.
    if (w < 0 || h < 0) {
        console_free("STOP");
        return bmp_bad_size;
    }
    // Five pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4 words, so a row takes 16 bytes, 15
    // of pixels and 1 of padding. With two rows, fsize must be 2 * 16 + 54 = 86.
    const int64_t row = row_bytes(w, bits);
    // Sizes whose pixels cannot fit in the 4-byte size field never match it.
    if ((h > 0 && row > (int64_t(INT32_MAX) - header_bytes) / h) || int64_t(fsize) != row * h + header_bytes) {
        console_free("STOP");
        return bmp_bad_size;
    }
    if (colours != 0) {
        console_free("read_bmp" + std::to_string(bits) + ": palette images are not read " + name);
        return bmp_palette;
    }
    // The pixels must be there before room is made for them.
    const long here = std::ftell(f);
    // Seeking to the end measures the real length; the second seek returns to byte 54, where the
    // header reads stopped. Extra bytes after the stated size are accepted.
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return bmp_short;
    const long length = std::ftell(f);
    if (length < int64_t(fsize) || std::fseek(f, here, SEEK_SET) != 0) return bmp_short;
    const int32_t per_pixel = bits / 8;
    // Fits in 32 bits: the size check keeps row * h below INT32_MAX, and a row has at least 3
    // bytes per pixel.
    const int64_t npix = int64_t(w) * h;
    if (npix > 0 && !nrgb.allocate({1, per_pixel}, {1, int32_t(npix)})) return bmp_bad_image;
    if (npix == 0 && !nrgb.allocate({1, per_pixel}, {1, 0})) return bmp_bad_image;
    // No row is read from an image without rows, however wide its header says it is.
    std::vector<uint8_t> buf(h > 0 ? static_cast<std::size_t>(row) : 0);
    uint8_t* out = nrgb.data();
    // Rows are packed at this length while the file advances by the padded row, so pixel c of row
    // r, both from 0, becomes pixel r * w + c.
    const std::size_t used = std::size_t(w) * std::size_t(per_pixel);
    for (int32_t r = 0; row > 0 && r < h; ++r) {  // a zero-wide image has rows of no bytes: nothing to read
        if (std::fread(buf.data(), 1, buf.size(), f) != buf.size()) {
            nrgb.deallocate();
            return bmp_short;
        }
        if (used > 0) std::memcpy(out + std::size_t(r) * used, buf.data(), used);  // no pixels in a zero-wide row
    }
    return bmp_ok;
}

}  // namespace

int32_t read_bmp24(std::string_view fich, int32_t& nw, int32_t& nh, int32_t& npx, int32_t& npy, BmpPixels& nrgb) {
    return read_image(fich, 24, nw, nh, npx, npy, nrgb);
}

int32_t read_bmp32(std::string_view fich, int32_t& nw, int32_t& nh, int32_t& npx, int32_t& npy, BmpPixels& nrgb) {
    return read_image(fich, 32, nw, nh, npx, npy, nrgb);
}

int32_t write_bmp24(std::string_view fich, int32_t nw, int32_t nh, int32_t npx, int32_t npy, const BmpPixels& nrgb) {
    bmp_mod.big_endian = false;
    if (nw < 0 || nh < 0) return bmp_bad_image;
    const int64_t npix = int64_t(nw) * nh;
    const int64_t row = row_bytes(nw, 24);
    // Keeps the whole file size within its 4-byte field, so neither data_size nor its sum with the
    // header can overflow.
    if (nh > 0 && row > (int64_t(INT32_MAX) - header_bytes) / nh) return bmp_bad_image;
    if (npix > 0 && (!nrgb.allocated() || nrgb.extent(1) < 3 || int64_t(nrgb.extent(2)) < npix)) return bmp_bad_image;
    const std::string name(fich);
    int err = 0;
    std::string why;
    FileCloser fc{fopen_output(name, StreamStart::fresh, WriteAs{FileUse::map_image, {}}, err, why)};
    std::FILE* f = fc.f;
    if (!f) {
        console_free("write_bmp24: cannot create " + name + ": " + why);
        return bmp_write_failed;
    }
    const int32_t data_size = int32_t(row * nh);
    bool ok = write_bin_byte(f, 'B') == 0 && write_bin_byte(f, 'M') == 0;
    for (int32_t v : {data_size + header_bytes, 0, header_bytes, 40, nw, nh}) ok = ok && write_bin_little_int(f, v) == 0;
    ok = ok && write_bin_little_short(f, 1) == 0 && write_bin_little_short(f, 24) == 0;
    for (int32_t v : {0, data_size, npx, npy, 0, 0}) ok = ok && write_bin_little_int(f, v) == 0;
    // Zero-filled once: each row overwrites only its first nw * 3 bytes, so the padding stays
    // zero.
    std::vector<uint8_t> buf(nh > 0 ? static_cast<std::size_t>(row) : 0, 0);
    const int32_t stride = nrgb.allocated() ? nrgb.extent(1) : 3;
    // Null is possible only for an image without pixels; then nh or row is 0 and the loop is not
    // entered.
    const uint8_t* in = nrgb.allocated() ? nrgb.data() : nullptr;
    for (int32_t r = 0; ok && row > 0 && r < nh; ++r) {  // rows of no bytes write nothing
        for (int32_t c = 0; c < nw; ++c)
            std::memcpy(&buf[std::size_t(c) * 3], in + (std::size_t(r) * std::size_t(nw) + std::size_t(c)) * std::size_t(stride), 3);
        ok = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size();
    }
    // fflush stands first so that it runs even after a failed write; buffered bytes that cannot be
    // written also turn the result into a failure.
    ok = std::fflush(f) == 0 && ok;
    if (!ok) {
        console_free("write_bmp24: cannot write " + name);
        return bmp_write_failed;
    }
    return bmp_ok;
}

namespace {
// Reverses in place whatever bmp_mod.big_endian says: 0x01020304 becomes 0x04030201, and a second
// call restores it.
template <class T>
void reverse_bytes(T& v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    std::reverse(b, b + sizeof(T));
    std::memcpy(&v, b, sizeof(T));
}
}  // namespace

void to_l_4(int32_t& i4) { reverse_bytes(i4); }
void to_l_2(int16_t& i2) { reverse_bytes(i2); }

bool is_big_endian() {
    // In memory, the value 1 starts with byte 1 on a little-endian machine and with byte 0 on a
    // big-endian one.
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

namespace {

// take(k) decides whether pixel k counts, with k in the array's own bounds. An ns beyond the array
// is cut to its last pixel; an unallocated array, or one with fewer than three bytes per pixel,
// gives zeros.
template <class Take>
void bit_stats(int32_t ns, const BmpPixels& nrgb, Take take, BmpBitStats& ave, BmpBitStats& sdev) {
    int64_t count[3][8] = {};
    int64_t n = 0;
    if (nrgb.allocated() && nrgb.extent(1) >= 3) {
        const int32_t last = std::min<int32_t>(ns, nrgb.ubound(2));
        for (int32_t k = nrgb.lbound(2); k <= last; ++k) {
            if (!take(k)) continue;
            ++n;
            for (int32_t c = 1; c <= 3; ++c) {
                const uint8_t v = nrgb(nrgb.lbound(1) + c - 1, k);
                for (int b = 0; b < 8; ++b) count[c - 1][b] += (v >> b) & 1;
            }
        }
    }
    for (int32_t c = 1; c <= 3; ++c)
        for (int b = 0; b < 8; ++b) {
            // The divisor is the number of pixels taken, not ns. With a bit set in 1 of 4 pixels,
            // ave is 0.25 and sdev is sqrt(0.25 - 0.0625), about 0.433.
            const float a = n > 0 ? float(count[c - 1][b]) / float(n) : 0.0f;
            ave(c, b) = a;
            sdev(c, b) = std::sqrt(a - a * a);
        }
}

}  // namespace

void bmp_stats(int32_t ns, const BmpPixels& nrgb, BmpBitStats& ave, BmpBitStats& sdev) {
    bit_stats(ns, nrgb, [](int32_t) { return true; }, ave, sdev);
}

void bmp_stats_f(int32_t ns, const BmpPixels& nrgb, const FArray<int32_t, 1>& flag, int32_t f1, BmpBitStats& ave,
                 BmpBitStats& sdev) {
    // The bounds tests come before flag(k), so a pixel without a flag entry is left out instead of
    // being read out of range.
    bit_stats(
        ns, nrgb,
        [&](int32_t k) { return flag.allocated() && k >= flag.lbound() && k <= flag.ubound() && flag(k) == f1; }, ave,
        sdev);
}
