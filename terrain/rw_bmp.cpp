/*
 * Reads the size and bit depth from the start of a BMP file and supplies the typed reads and
 * writes used for BMP fields. The six public helpers forward to two templates, which reverse
 * multi-byte values when bmp_mod.big_endian is set. That flag is shared state: the header reader
 * clears it before its first read, while a direct caller of the helpers gets whatever was set
 * last. Fields are read in file order without seeking, so each read relies on the ones before it.
 */
#include "terrain/rw_bmp.hpp"

#include <cstring>
#include <utility>
#include <string>

#include "foundation/file_read.hpp"
#include "foundation/text.hpp"
#include "shared/terrain_records.hpp"

namespace {

template <class T>
T reversed(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(b[k], b[sizeof(T) - 1 - k]);
    std::memcpy(&v, b, sizeof(T));
    return v;
}

// Reads into a local first, so v keeps its old value on failure. A stream that ends before or
// inside the value gives -1; a null stream or another read error gives 1.
template <class T>
int32_t read_value(std::FILE* f, T& v) {
    if (!f) return 1;
    T x;
    if (std::fread(&x, sizeof(T), 1, f) != 1) return std::feof(f) ? -1 : 1;
    v = (sizeof(T) > 1 && bmp_mod.big_endian) ? reversed(x) : x;
    return 0;
}

template <class T>
int32_t write_value(std::FILE* f, T v) {
    if (sizeof(T) > 1 && bmp_mod.big_endian) v = reversed(v);
    return (f && std::fwrite(&v, sizeof(T), 1, f) == 1) ? 0 : 1;
}

}  // namespace

int32_t read_bin_byte(std::FILE* nunit, int8_t& i1) { return read_value(nunit, i1); }
int32_t read_bin_little_short(std::FILE* nunit, int16_t& i2) { return read_value(nunit, i2); }
int32_t read_bin_little_int(std::FILE* nunit, int32_t& i4) { return read_value(nunit, i4); }
int32_t write_bin_byte(std::FILE* nunit, int8_t i1) { return write_value(nunit, i1); }
int32_t write_bin_little_short(std::FILE* nunit, int16_t i2) { return write_value(nunit, i2); }
int32_t write_bin_little_int(std::FILE* nunit, int32_t i4) { return write_value(nunit, i4); }

int32_t read_bmp_hdr1(std::string_view fich, int32_t& nw, int32_t& nh, int32_t& nbp) {
    bmp_mod.big_endian = false;
    // Only a regular file is opened: a FIFO named as a map image would hold the program.
    std::string why;
    int err = 0;
    std::FILE* f = fopen_input(std::string(fich), FileUse::map_image, err, why);
    if (!f) {
        console_free("read_bmp_hdr: cannot open " + std::string(fich) + (why.empty() ? "" : ": " + why));
        return bmp_open_failed;
    }
    int32_t result = bmp_ok;
    int8_t m1 = 0, m2 = 0;
    // skip takes the four 4-byte fields between the signature and the width, bytes 2 to 17, so
    // that the width is read from byte 18.
    int32_t skip = 0, w = 0, h = 0;
    int16_t planes = 0, bits = 0;
    if (read_bin_byte(f, m1) != 0 || read_bin_byte(f, m2) != 0) {
        result = bmp_short;
    } else if (m1 != 'B' || m2 != 'M') {
        console_free("read_bmp_hdr: not a BMP file " + std::string(fich));
        result = bmp_not_bmp;
    } else if (read_bin_little_int(f, skip) != 0 || read_bin_little_int(f, skip) != 0 ||
               read_bin_little_int(f, skip) != 0 || read_bin_little_int(f, skip) != 0 ||
               read_bin_little_int(f, w) != 0) {
        result = bmp_short;
    } else {
        nw = w;
        if (read_bin_little_int(f, h) != 0) {
            result = bmp_short;
        } else {
            nh = h;
            if (read_bin_little_short(f, planes) != 0) {
                result = bmp_short;
            } else if (planes != 1) {
                console_free("# of bitplane must be 1");
                result = bmp_bad_planes;
            } else if (read_bin_little_short(f, bits) != 0) {
                result = bmp_short;
            } else {
                nbp = bits;
            }
        }
    }
    std::fclose(f);
    return result;
}

// The bit count is still read, so a file that ends just before it gives bmp_short although nw and
// nh are set.
int32_t read_bmp_hdr(std::string_view fich, int32_t& nw, int32_t& nh) {
    int32_t nbp = 0;
    return read_bmp_hdr1(fich, nw, nh, nbp);
}
