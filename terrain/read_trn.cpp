/*
 * Turns terrain files into two things: a projection frame with its geographic box, and elevation
 * arrays. The frame functions pick a header reader by file kind, build a UtmFrame from its values,
 * and either return it or make it the shared one in force. The grid readers work apart from that
 * shared frame: they take a header already read by the caller, reopen the file, seek past the
 * header and copy 16-bit values. Since the buffers are sized and the offsets worked out from that
 * header, it must belong to the same file and have been accepted by its reader. Failures come back
 * as status numbers.
 */
#include "terrain/read_trn.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/logfile.hpp"
#include "foundation/utm.hpp"
#include "shared/app_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/text_field.hpp"

namespace {

// The frame of the terrain file src from its header (see terrain_frame).
std::optional<UtmFrame> terrain_frame_of(const UtmSource& src) {
    // The extension is looked for anywhere in the path and .trn is tested first, so a .DEM file
    // under a folder whose name holds ".trn" is read as a .trn grid.
    const std::string& name = src.name;
    int32_t zone = 0;
    char zlat = 'N';
    int32_t st = 0;
    if (has_trn_ext(name)) {
        float xmax = 0, ymax = 0, xo = 0, yo = 0, orien = 0;
        st = read_trn_hdr(name, xmax, ymax, xo, yo, orien, zone, zlat);
        if (st == 0) return utm_frame_trn(src, xmax, ymax, xo, yo, orien, zone, zlat);
    } else if (has_dem_ext(name) || has_asc_ext(name)) {
        double latmin = 0, latmax = 0, lonmin = 0, lonmax = 0;
        int32_t ncol = 0, nrow = 0;
        st = has_dem_ext(name) ? read_dem_hdr(name, latmin, latmax, lonmin, lonmax, ncol, nrow, zone, zlat)
                               : read_ascdem_hdr(name, latmin, latmax, lonmin, lonmax, ncol, nrow, zone, zlat);
        if (st == 0) return utm_frame_grid(src, latmin, latmax, lonmin, lonmax, ncol, zone, zlat);
    } else {
        console_free("unrecognised file type " + name);
        log_message_f("UTM unrecognised file type " + name);
        return std::nullopt;
    }
    // Reached only when a header reader gave a non-zero status; an unknown kind has already
    // returned above.
    log_message_f("UTM unable to read " + name);
    return std::nullopt;
}

}  // namespace

std::optional<UtmFrame> terrain_frame(std::string_view fich) { return terrain_frame_of(utm_source_of(fich)); }

std::optional<UtmFrame> utm_init_frame(std::string_view fich) {
    // The source is identified once, and the same value serves both the comparison with the frame
    // in force and the building of a new one.
    const UtmSource src = utm_source_of(fich);
    float rxm = 0, rym = 0;
    if (utm_frame_of(src, rxm, rym)) return utm_frame_in_force();
    std::optional<UtmFrame> f = terrain_frame_of(src);
    // On failure the previous frame is dropped rather than kept, so later conversions cannot go on
    // using the projection of another terrain.
    if (f) utm_set(*f);
    else utm_forget();
    return f;
}

int32_t utm_init(std::string_view fich, float& rxm, float& rym) {
    const std::optional<UtmFrame> f = utm_init_frame(fich);
    // rxm and rym keep their old values when no frame is set up, so the caller must test the
    // result before using them.
    if (!f) return 0;
    rxm = float(f->xmax);
    rym = float(f->ymax);
    return 1;
}

int32_t utm_init_c(const char* fich, float& rxm, float& rym) {
    if (!fich) return 0;
    std::string name;
    int32_t ls = 0;
    strcpy_c2f(fich, name, ls, std::strlen(fich));
    return utm_init(name, rxm, rym);
}

int32_t get_trn_lim(std::string_view trnfil, float& rlatmin1, float& rlatmax1, float& rlonmin1, float& rlonmax1) {
    const std::optional<UtmFrame> frame = terrain_frame(trnfil);
    if (!frame) return 1;
    const Projection& p = frame->projection;
    trn_header_t h;
    if (read_trn_header(trnfil, h) != 0) return 1;
    // Cell sizes may be stored negative; only their magnitude counts here, because positions run
    // from 0 to xx and from 0 to yy.
    const float xx = std::fabs(h.rew) * float(h.lng);
    const float yy = std::fabs(h.rns) * float(h.larg);

    // The starting values lie far outside any latitude or longitude in degrees, so the first
    // corner replaces them.
    float latmin = 100000.0f, latmax = -100000.0f, lonmin = 100000.0f, lonmax = -100000.0f;
    const float cx[4] = {0.0f, xx, xx, 0.0f};
    const float cy[4] = {0.0f, 0.0f, yy, yy};
    for (int k = 0; k < 4; ++k) {
        float la = 0, lo = 0;
        xytolatlon(p, cx[k], cy[k], la, lo);
        latmin = std::fmin(latmin, la);
        latmax = std::fmax(latmax, la);
        lonmin = std::fmin(lonmin, lo);
        lonmax = std::fmax(lonmax, lo);
    }
    // Shrink the corner box to what the 101 samples of each edge allow.
    for (int k = 0; k <= 100; ++k) {
        // y = 0 is the south edge and y = yy the north edge. The highest latitude on the south
        // edge becomes latmin and the lowest on the north edge latmax: if the south edge runs from
        // 45.00 to 45.03, latmin ends at 45.03.
        const float x = (0.01f * xx) * float(k);
        float la = 0, lo = 0;
        xytolatlon(p, x, 0.0f, la, lo);
        if (la > latmin) latmin = la;
        xytolatlon(p, x, yy, la, lo);
        if (la < latmax) latmax = la;
    }
    for (int k = 0; k <= 100; ++k) {
        // Columns count from the east edge, so x = xx is the west edge and raises lonmin, while x
        // = 0 is the east edge and lowers lonmax.
        const float y = (0.01f * yy) * float(k);
        float la = 0, lo = 0;
        xytolatlon(p, xx, y, la, lo);
        if (lo > lonmin) lonmin = lo;
        xytolatlon(p, 0.0f, y, la, lo);
        if (lo < lonmax) lonmax = lo;
    }
    rlatmin1 = latmin;
    rlatmax1 = latmax;
    rlonmin1 = lonmin;
    rlonmax1 = lonmax;
    return 0;
}

int32_t get_latlon_lim(std::string_view trnfil, float& rlatmin1, float& rlatmax1, float& rlonmin1,
                       float& rlonmax1) {
    if (has_trn_ext(trnfil)) return get_trn_lim(trnfil, rlatmin1, rlatmax1, rlonmin1, rlonmax1);
    double latmin = 0, latmax = 0, lonmin = 0, lonmax = 0;
    int32_t lng = 0, larg = 0, nzon = 0;
    char zlat = ' ';
    int32_t st;
    if (has_asc_ext(trnfil)) st = read_ascdem_hdr(trnfil, latmin, latmax, lonmin, lonmax, lng, larg, nzon, zlat);
    else if (has_dem_ext(trnfil)) st = read_dem_hdr(trnfil, latmin, latmax, lonmin, lonmax, lng, larg, nzon, zlat);
    else return 1;
    if (st == 0) {
        rlatmin1 = float(latmin);
        rlatmax1 = float(latmax);
        rlonmin1 = float(lonmin);
        rlonmax1 = float(lonmax);
    }
    return st;
}

// Counts are returned as stored, without the checks the header readers make, so 0 does not mean
// that the grid is usable. An .asc file whose six lines lack "ncols" also gives 0, with lng left
// at 0.
int32_t get_trn_size(std::string_view trnfile, int32_t& lng, int32_t& larg) {
    lng = 0;
    larg = 0;
    const std::string name(trim_trailing_blanks(trnfile));
    console_free("get_trn_size " + name);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(name), ec)) return -2;
    std::FILE* f = rg_trn_detail::fopen_regular(name);
    if (!f) return -2;
    if (has_asc_ext(name)) {
        rg_trn_detail::skip_bom(f);
        std::string line;
        for (int k = 0; k < 6; ++k) {
            if (!rg_trn_detail::read_text_line(f, line, 80)) {
                std::fclose(f);
                return -1;
            }
            std::string_view l = line;
            if (rg_trn_detail::begins_with(l, "ncols")) read_int(l.substr(5), lng);
            else if (rg_trn_detail::begins_with(l, "nrows")) read_int(l.substr(5), larg);
        }
    } else {
        unsigned char b[48];
        const bool dem = has_dem_ext(name);
        // A .DEM keeps rows then columns in the last 8 bytes of its 48-byte header; a .trn starts
        // with columns then rows. A name of any other kind is read like a .trn.
        const std::size_t need = dem ? 48 : 8;
        if (std::fread(b, 1, need, f) != need) {
            std::fclose(f);
            return -1;
        }
        if (dem) {
            std::memcpy(&larg, b + 40, 4);
            std::memcpy(&lng, b + 44, 4);
        } else {
            std::memcpy(&lng, b + 0, 4);
            std::memcpy(&larg, b + 4, 4);
        }
    }
    std::fclose(f);
    console_free("get_trn_size " + std::to_string(lng) + " " + std::to_string(larg));
    return 0;
}

void set_trnfile(std::string_view trnf, bool qq1, bool qq2, bool qq3, bool qq4, int32_t /*nnn*/) {
    set_text(trn00c.trnfile, trnf, 256);
    verdbg00.qdbg_l_0 = qq1;
    rguard02.qbatch = qq2;
    rguard00.qdem = qq3;
    rguard00.q_nolz = qq4;
}

namespace {

// Closes the stream on every return path of the grid readers. The test is needed because the open
// may have failed, and fclose must not be given a null pointer.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

// Takes off_t rather than the long of fseek because grids can be large: 40000 x 40000 values
// already take 3.2 GB.
bool seek_to(std::FILE* f, std::uintmax_t off) { return fseeko(f, off_t(off), SEEK_SET) == 0; }

}  // namespace

int32_t read_trn_window(std::string_view fich, const trn_header_t& h, int32_t i_first, int32_t j_first, int32_t ni,
                        int32_t nj, FArray<float, 2>& zp, std::string* why) {
    // An empty window succeeds without opening the file or touching zp.
    if (ni <= 0 || nj <= 0) return 0;
    // zp must match the window exactly and be indexed from 1, because the copy below writes
    // through its raw pointer with ni as the stride.
    if (i_first < 1 || j_first < 1 || i_first + ni - 1 > h.lng || j_first + nj - 1 > h.larg ||
        zp.extent(1) != ni || zp.extent(2) != nj || zp.lbound(1) != 1 || zp.lbound(2) != 1) {
        if (why) *why = "window outside the grid";
        return trn_read_end;
    }
    errno = 0;
    FileCloser fc{rg_trn_detail::fopen_regular(fich)};
    if (!fc.f) return rg_trn_detail::open_status();
    const std::size_t larg = std::size_t(h.larg);
    // One record is a whole column of larg values. With 100 rows and i_first = 3, two columns of
    // 200 bytes are skipped and reading starts at byte 436.
    if (!seek_to(fc.f, 36 + std::uintmax_t(i_first - 1) * larg * 2)) return trn_read_end;
    // Records are read in chunks of up to 512 columns (and about 4 MB) and turned into rows of zp.
    const std::size_t per_chunk = std::clamp<std::size_t>((std::size_t(4) << 20) / (larg * 2), 1, 512);
    // Holds whole columns, even when few rows are wanted. With 10000 rows a column takes 20000
    // bytes, giving 209 columns per chunk; with 1000 rows the limit of 512 applies.
    std::vector<int16_t> buf;
    try {
        buf.resize(per_chunk * larg);
    } catch (...) {
        return trn_no_memory;
    }
    float* z = zp.data();
    const std::size_t sni = std::size_t(ni);
    for (std::size_t i0 = 0; i0 < sni; i0 += per_chunk) {
        const std::size_t nb = std::min(per_chunk, sni - i0);
        if (std::fread(buf.data(), 2, nb * larg, fc.f) != nb * larg) {
            // Names the first column of the chunk that failed, not the exact column where the data
            // ended.
            if (why) *why = "column " + std::to_string(i_first + int32_t(i0));
            return trn_read_end;
        }
        for (std::size_t jj = 0; jj < std::size_t(nj); ++jj) {
            // src points at the wanted row in the chunk's first column, and each step of larg
            // moves one column west. In zp the column index varies fastest, hence the stride of
            // sni per row in dst.
            const int16_t* src = buf.data() + (std::size_t(j_first) - 1 + jj);
            float* dst = z + i0 + jj * sni;
            for (std::size_t b = 0; b < nb; ++b) dst[b] = float(src[b * larg]);
        }
    }
    return 0;
}

// The caller must provide room for lng x larg values; nothing here can check it. After a failed
// read, the columns of earlier chunks are already in rows.
int32_t read_trn_rows(std::string_view fich, const trn_header_t& h, int16_t* rows, std::string* why) {
    errno = 0;
    FileCloser fc{rg_trn_detail::fopen_regular(fich)};
    if (!fc.f) return rg_trn_detail::open_status();
    const std::size_t lng = std::size_t(h.lng), larg = std::size_t(h.larg);
    if (!seek_to(fc.f, 36)) return trn_read_end;
    // Records are read in chunks of up to 64 columns (and about 4 MB), each chunk turned into rows in
    // blocks of 64 rows so that reads and writes both stay in the cache.
    const std::size_t per_chunk = std::clamp<std::size_t>((std::size_t(4) << 20) / (larg * 2), 1, 64);
    std::vector<int16_t> buf;
    try {
        buf.resize(per_chunk * larg);
    } catch (...) {
        return trn_no_memory;
    }
    for (std::size_t i0 = 0; i0 < lng; i0 += per_chunk) {
        const std::size_t nb = std::min(per_chunk, lng - i0);
        if (std::fread(buf.data(), 2, nb * larg, fc.f) != nb * larg) {
            if (why) *why = "column " + std::to_string(i0 + 1);
            return trn_read_end;
        }
        for (std::size_t j0 = 0; j0 < larg; j0 += 64) {
            const std::size_t j1 = std::min(larg, j0 + 64);
            for (std::size_t b = 0; b < nb; ++b) {
                const int16_t* src = buf.data() + b * larg;
                // With 500 columns, i0 = 64, b = 3 and j = 2, the value goes to rows[67 + 2 * 500]
                // = rows[1067], which is column 68, row 3 counted from 1.
                int16_t* dst = rows + i0 + b;
                for (std::size_t j = j0; j < j1; ++j) dst[j * lng] = src[j];
            }
        }
    }
    return 0;
}

int32_t read_dem_grid(std::string_view fich, const dem_header_t& h, std::vector<int16_t>& g, std::string* why) {
    errno = 0;
    FileCloser fc{rg_trn_detail::fopen_regular(fich)};
    if (!fc.f) return rg_trn_detail::open_status();
    const std::size_t n = std::size_t(h.lng) * std::size_t(h.larg);
    try {
        g.assign(n, 0);
    } catch (...) {
        return trn_no_memory;
    }
    if (!seek_to(fc.f, 48)) return trn_read_end;
    const std::size_t got = std::fread(g.data(), 2, n, fc.f);
    if (got != n) {
        // Complete rows read, plus one: with 100 columns and 250 values read, the file ended in
        // row 3. The cells not reached stay 0 in g.
        if (why) *why = "row " + std::to_string(got / std::size_t(h.lng) + 1);
        return trn_read_end;
    }
    return 0;
}

int32_t read_asc_grid(std::string_view fich, const asc_header_t& h, std::vector<int16_t>& g, std::string* why) {
    errno = 0;
    FileCloser fc{rg_trn_detail::fopen_regular(fich)};
    if (!fc.f) return rg_trn_detail::open_status();
    const std::size_t total = std::size_t(h.lng) * std::size_t(h.larg);
    try {
        g.assign(total, 0);
    } catch (...) {
        return trn_no_memory;
    }
    if (!seek_to(fc.f, std::uintmax_t(h.data_offset))) return trn_read_end;

    auto is_sep = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == '\f' || c == '\v'; };
    auto bad_row = [&](std::size_t k) {
        if (why) *why = "row " + std::to_string(k / std::size_t(h.lng) + 1);
    };
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    constexpr std::size_t kMaxToken = 64;
    // The extra kMaxToken bytes leave room for the start of a number carried over from the
    // previous chunk, ahead of a full new chunk.
    std::vector<char> buf(kChunk + kMaxToken);
    std::size_t carry = 0;
    std::size_t k = 0;
    int16_t* out = g.data();
    while (k < total) {
        const std::size_t n = std::fread(buf.data() + carry, 1, kChunk, fc.f);
        // A short read is taken as the end, whether the file ended or the read failed; what did
        // arrive is still parsed, and missing values are reported after the loop.
        const bool eof = n < kChunk;
        const char* p = buf.data();
        const char* end = p + carry + n;
        // Without the end of the file in sight, stop at the last separator: a number may go on.
        const char* lim = end;
        if (!eof) {
            while (lim > p && !is_sep(lim[-1])) --lim;
            // A full chunk without a single separator cannot hold valid values.
            if (lim == p) {
                bad_row(k);
                return trn_bad_value;
            }
        }
        // Stops once the grid is full, so text after the last expected value is ignored.
        while (k < total) {
            while (p < lim && is_sep(*p)) ++p;
            if (p == lim) break;
            bool neg = false;
            if (*p == '-' || *p == '+') {
                neg = *p == '-';
                ++p;
            }
            const char* digits = p;
            // Digits stop being taken once v passes 100000, which keeps v * 10 within 32 bits. For
            // 1234567, v stops at 123456 and the 7 left over fails the separator test below.
            int32_t v = 0;
            while (p < lim && *p >= '0' && *p <= '9' && v <= 100000) v = v * 10 + (*p++ - '0');
            // Refuses a sign without digits, and a number followed by anything but a separator,
            // such as 12.5.
            if (p == digits || (p < lim && !is_sep(*p))) {
                bad_row(k);
                return trn_bad_value;
            }
            if (neg) v = -v;
            // Tested after the sign is applied, so -32768 passes and 32768 does not.
            if (v < -32768 || v > 32767) {
                bad_row(k);
                return trn_bad_value;
            }
            out[k++] = int16_t(v);
        }
        if (eof) break;
        // If a chunk ends in "12" and the next begins with "34 ", the 2 bytes "12" move to the
        // front and the next read lands behind them, giving 1234.
        carry = std::size_t(end - lim);
        // A longer carry would let the next read run past the end of buf.
        if (carry > kMaxToken) {
            bad_row(k);
            return trn_bad_value;
        }
        std::memmove(buf.data(), lim, carry);
    }
    if (k < total) {
        bad_row(k);
        return trn_read_end;
    }
    return 0;
}
