// Terrain files: the simulator's .trn grid, the binary .DEM grid and the ESRI ASCII .asc grid.
// Header readers (no elevations read), the latitude/longitude box of a terrain, its grid size, and
// the terrain-file setter.
//
// utm_init reads the header of the terrain file in use and hands its values to the landscape
// projection (foundation/utm.hpp).
//
// Layouts (little-endian, no record markers):
//   .trn  36-byte header: int32 columns, int32 rows, float32 orientation, float32 cell size x,
//         float32 cell size y, float32 easting and float32 northing of the south-east corner,
//         int8 zone + 3 padding bytes, char hemisphere + 3 padding bytes; then one record of
//         `rows` int16 per column, the first column at the east edge, each from south to north.
//   .DEM  48-byte header: float64 lonmin, lonmax, latmax, latmin, cell size in degrees,
//         int32 rows, int32 columns; then `rows` rows of `columns` int16, north row first,
//         each from west to east.
//   .asc  six text lines ("ncols", "nrows", "xllcorner" and "yllcorner" or "xllcenter" and
//         "yllcenter", "cellsize", and the no-data line), then the rows, north row first, whole
//         numbers separated by blanks.
// Each value of a .DEM or .asc grid is the value of its cell and stands at the cell's centre (a .DEM
// whose box spans one cell less than its counts has its values at the nodes instead).
//
// A header whose numbers cannot describe a grid (counts below 1, cell sizes or extents that are not
// finite, a file shorter than its header announces) is refused with the status trn_bad_header.
#pragma once

#include "foundation/utm.hpp"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/farray.hpp"
#include "foundation/file_read.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"

static_assert(std::endian::native == std::endian::little, "terrain files are read as little-endian");

// Status values of the readers besides 0 (done) and the errno of a failed open.
inline constexpr int32_t trn_read_end = -1;        // the file ended before the header did
inline constexpr int32_t trn_bad_header = 9997;    // the header cannot describe a grid (see above)
inline constexpr int32_t asc_missing_keys = 9999;  // fewer than five keys of an .asc header read
inline constexpr int32_t trn_bad_value = 9996;     // a grid value that is not a 16-bit whole number
inline constexpr int32_t trn_no_memory = 9995;     // the grid does not fit in memory

// Largest cell of a latitude/longitude grid, degrees: coarser grids say nothing about 90 m terrain
// and would only make huge resampled grids from tiny files.
inline constexpr double grid_max_cell_deg = 1.0;

// Largest column or row count taken from a header (a whole-earth 3" grid has 432000 columns).
inline constexpr int32_t trn_max_count = 1000000;

// Kind of a terrain file, told by the extension text anywhere in the path, in exactly these spellings.
inline bool has_trn_ext(std::string_view p) {
    return p.find(".trn") != std::string_view::npos || p.find(".TRN") != std::string_view::npos;
}
inline bool has_dem_ext(std::string_view p) {
    return p.find(".dem") != std::string_view::npos || p.find(".DEM") != std::string_view::npos;
}
inline bool has_asc_ext(std::string_view p) {
    return p.find(".asc") != std::string_view::npos || p.find(".ASC") != std::string_view::npos;
}

// Header values as stored.
struct trn_header_t {
    int32_t lng = 0;    // columns (cells along x)
    int32_t larg = 0;   // rows (cells along y)
    float orien = 0.0f;
    float rew = 0.0f;
    float rns = 0.0f;
    float orig_e = 0.0f;
    float orig_n = 0.0f;
    int32_t zone = 0;   // from the signed byte
    char zlat = ' ';
};

struct dem_header_t {
    double lonmin = 0.0;
    double lonmax = 0.0;
    double latmax = 0.0;
    double latmin = 0.0;
    double dlatlon = 0.0;
    int32_t larg = 0;   // rows
    int32_t lng = 0;    // columns
    // The box spans columns - 1 by rows - 1 cells: each value stands at a node of the box's lattice
    // (its corners included). Otherwise the box spans columns by rows cells and each value is that
    // of its cell, standing at the cell's centre.
    bool at_nodes = false;
};

struct asc_header_t {
    int32_t lng = 0;        // "ncols"
    int32_t larg = 0;       // "nrows"
    double lonmin = 0.0;    // "xllcorner"
    double latmin = 0.0;    // "yllcorner"
    double dlatlon = 0.0;   // "cellsize"
    int32_t nkeys = 0;      // keys whose value was read
    int32_t last_status = 0;  // status of the last line read (0, or trn_read_end)
    int32_t nlines = 0;     // header lines taken (at most six; a line of numbers ends the header)
    long data_offset = 0;   // byte offset of the first grid row
};

namespace rg_trn_detail {

inline int32_t open_status() { return errno != 0 ? int32_t(errno) : 5; }

// Opens a terrain file for reading, a regular file only: a folder (EISDIR), a FIFO or a device
// (EINVAL) is refused without waiting on it. nullptr with errno set on failure.
// The file is noted in the run's account as a terrain.
inline std::FILE* fopen_regular(std::string_view path) {
    int err = 0;
    std::string why;
    std::FILE* f = fopen_input(std::string(path), FileUse::terrain, err, why);
    errno = f ? 0 : err;
    return f;
}

inline std::uintmax_t file_size_or_zero(std::string_view path) {
    std::error_code ec;
    std::uintmax_t n = std::filesystem::file_size(std::filesystem::path(std::string(path)), ec);
    return ec ? 0 : n;
}

// Bytes a grid of lng x larg int16 values needs after a header of hdr bytes.
inline bool grid_fits(std::uintmax_t fsize, std::uintmax_t hdr, int32_t lng, int32_t larg) {
    return fsize >= hdr && (fsize - hdr) / 2 / std::uintmax_t(lng) >= std::uintmax_t(larg);
}

// Whether an extent of a box holds n cells of size d: n cells (values at cell centres) or n - 1
// (values at the nodes). The first dimension decides the kind (at_nodes is set); with `same`, the
// other dimension must be of that kind too.
inline bool box_holds(double extent, double d, int32_t n, bool& at_nodes, bool same = false) {
    const double q = extent / d;
    constexpr double tol = 0.01;  // of a cell
    const bool cells = std::fabs(q - double(n)) <= tol;
    const bool nodes = n >= 2 && std::fabs(q - double(n - 1)) <= tol;
    if (same) return at_nodes ? nodes : cells;
    at_nodes = !cells && nodes;
    return cells || nodes;
}

inline std::string fmt_g(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

// Reads one text line of a header: at most `width` bytes are kept (the rest of the line is
// skipped), a carriage return before the line feed is dropped. False at the end of the file.
inline bool read_text_line(std::FILE* f, std::string& line, std::size_t width) {
    line.clear();
    int c = std::fgetc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (line.size() < width) line.push_back(char(c));
        c = std::fgetc(f);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Skips a UTF-8 byte-order mark at the start of a text file.
inline void skip_bom(std::FILE* f) {
    unsigned char b[3];
    std::size_t n = std::fread(b, 1, 3, f);
    if (!(n == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)) std::fseek(f, 0, SEEK_SET);
}

inline bool begins_with(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// A line of grid values: its first non-blank character begins a number.
inline bool is_grid_line(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    char c = s[b];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

}  // namespace rg_trn_detail

// .trn header. 0 when read and sound; otherwise the open errno, trn_read_end, or trn_bad_header
// (with the reason in *why when given). h is written only on success.
inline int32_t read_trn_header(std::string_view fich, trn_header_t& h, std::string* why = nullptr) {
    using namespace rg_trn_detail;
    errno = 0;
    std::FILE* f = fopen_regular(fich);
    if (!f) return open_status();
    unsigned char b[36];
    std::size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    if (n != sizeof b) return trn_read_end;
    trn_header_t r;
    std::memcpy(&r.lng, b + 0, 4);
    std::memcpy(&r.larg, b + 4, 4);
    std::memcpy(&r.orien, b + 8, 4);
    std::memcpy(&r.rew, b + 12, 4);
    std::memcpy(&r.rns, b + 16, 4);
    std::memcpy(&r.orig_e, b + 20, 4);
    std::memcpy(&r.orig_n, b + 24, 4);
    r.zone = int32_t(static_cast<int8_t>(b[28]));
    r.zlat = char(b[32]);
    std::string reason;
    const float ax = std::fabs(r.rew), ay = std::fabs(r.rns);
    if (r.lng < 1 || r.larg < 1 || r.lng > trn_max_count || r.larg > trn_max_count)
        reason = "grid of " + std::to_string(r.lng) + " x " + std::to_string(r.larg) + " cells";
    else if (!std::isfinite(ax) || !std::isfinite(ay) || ax < 1.0f || ay < 1.0f || ax > 100000.0f || ay > 100000.0f)
        reason = "cell size " + fmt_g(r.rew) + " x " + fmt_g(r.rns) + " m";
    else if (!std::isfinite(r.orig_e) || !std::isfinite(r.orig_n))
        reason = "origin not a number";
    else if (r.zone < 1 || r.zone > 60)
        reason = "UTM zone " + std::to_string(r.zone) + " (1 to 60)";
    else if (!grid_fits(file_size_or_zero(fich), 36, r.lng, r.larg))
        reason = "file shorter than its " + std::to_string(r.lng) + " x " + std::to_string(r.larg) + " cells";
    if (!reason.empty()) {
        if (why) *why = reason;
        return trn_bad_header;
    }
    h = r;
    return 0;
}

// .DEM header, as read_trn_header.
inline int32_t read_dem_header(std::string_view fich, dem_header_t& h, std::string* why = nullptr) {
    using namespace rg_trn_detail;
    errno = 0;
    std::FILE* f = fopen_regular(fich);
    if (!f) return open_status();
    unsigned char b[48];
    std::size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    if (n != sizeof b) return trn_read_end;
    dem_header_t r;
    std::memcpy(&r.lonmin, b + 0, 8);
    std::memcpy(&r.lonmax, b + 8, 8);
    std::memcpy(&r.latmax, b + 16, 8);
    std::memcpy(&r.latmin, b + 24, 8);
    std::memcpy(&r.dlatlon, b + 32, 8);
    std::memcpy(&r.larg, b + 40, 4);
    std::memcpy(&r.lng, b + 44, 4);
    std::string reason;
    if (r.lng < 1 || r.larg < 1 || r.lng > trn_max_count || r.larg > trn_max_count)
        reason = "grid of " + std::to_string(r.lng) + " x " + std::to_string(r.larg) + " cells";
    else if (!std::isfinite(r.lonmin) || !std::isfinite(r.lonmax) || !std::isfinite(r.latmin) ||
             !std::isfinite(r.latmax) || !(r.lonmin < r.lonmax) || !(r.latmin < r.latmax) ||
             r.latmin < -90.0 || r.latmax > 90.0 || r.lonmin < -360.0 || r.lonmax > 360.0)
        reason = "box " + fmt_g(r.latmin) + " .. " + fmt_g(r.latmax) + " N, " + fmt_g(r.lonmin) + " .. " +
                 fmt_g(r.lonmax) + " E";
    else if (!std::isfinite(r.dlatlon) || !(r.dlatlon > 0.0) || r.dlatlon > grid_max_cell_deg)
        reason = "cell size " + fmt_g(r.dlatlon) + " degrees";
    else if (!box_holds(r.lonmax - r.lonmin, r.dlatlon, r.lng, r.at_nodes) ||
             !box_holds(r.latmax - r.latmin, r.dlatlon, r.larg, r.at_nodes, true))
        reason = "box of " + fmt_g(r.lonmax - r.lonmin) + " x " + fmt_g(r.latmax - r.latmin) + " degrees for " +
                 std::to_string(r.lng) + " x " + std::to_string(r.larg) + " cells of " + fmt_g(r.dlatlon);
    else if (!grid_fits(file_size_or_zero(fich), 48, r.lng, r.larg))
        reason = "file shorter than its " + std::to_string(r.lng) + " x " + std::to_string(r.larg) + " cells";
    if (!reason.empty()) {
        if (why) *why = reason;
        return trn_bad_header;
    }
    h = r;
    return 0;
}

// .asc header: up to six lines, 80 characters wide; a line that begins with one of the five keys
// (lower case) gives its value, read in free format from the column after the key; other lines are
// skipped. A line that begins with a number is not a header line: the grid starts there. 0 when the five keys were read
// and the values are sound; asc_missing_keys when fewer than five were read; trn_bad_header with a
// reason otherwise; the open errno or trn_read_end. h receives what was read in every case.
inline int32_t read_asc_header(std::string_view fich, asc_header_t& h, bool echo, std::string* why = nullptr) {
    using namespace rg_trn_detail;
    h = asc_header_t{};
    errno = 0;
    std::FILE* f = fopen_regular(fich);
    if (!f) return open_status();
    skip_bom(f);
    std::string line;
    bool x_centre = false, y_centre = false;
    for (int k = 0; k < 6; ++k) {
        long at = std::ftell(f);
        if (!read_text_line(f, line, 80)) {
            h.last_status = trn_read_end;
            break;
        }
        h.last_status = 0;
        if (is_grid_line(line)) {
            // The grid begins here (a header without its no-data line).
            std::fseek(f, at, SEEK_SET);
            break;
        }
        ++h.nlines;
        if (echo) console_free(trimmed(line));
        std::string_view l = line;
        if (begins_with(l, "ncols")) h.nkeys += read_int(l.substr(5), h.lng) ? 1 : 0;
        else if (begins_with(l, "nrows")) h.nkeys += read_int(l.substr(5), h.larg) ? 1 : 0;
        else if (begins_with(l, "xllcorner")) h.nkeys += read_real8(l.substr(9), h.lonmin) ? 1 : 0;
        else if (begins_with(l, "yllcorner")) h.nkeys += read_real8(l.substr(9), h.latmin) ? 1 : 0;
        else if (begins_with(l, "xllcenter")) h.nkeys += (x_centre = read_real8(l.substr(9), h.lonmin)) ? 1 : 0;
        else if (begins_with(l, "yllcenter")) h.nkeys += (y_centre = read_real8(l.substr(9), h.latmin)) ? 1 : 0;
        else if (begins_with(l, "cellsize")) h.nkeys += read_real8(l.substr(8), h.dlatlon) ? 1 : 0;
    }
    h.data_offset = std::ftell(f);
    std::fclose(f);
    if (h.nkeys != 5) return asc_missing_keys;
    // A grid given by the centre of its south-west cell: the box starts half a cell further.
    if (x_centre) h.lonmin -= 0.5 * h.dlatlon;
    if (y_centre) h.latmin -= 0.5 * h.dlatlon;
    std::string reason;
    const double latmax = h.latmin + h.dlatlon * h.larg;
    const double lonmax = h.lonmin + h.dlatlon * h.lng;
    if (h.lng < 1 || h.larg < 1 || h.lng > trn_max_count || h.larg > trn_max_count)
        reason = "grid of " + std::to_string(h.lng) + " x " + std::to_string(h.larg) + " cells";
    else if (!std::isfinite(h.dlatlon) || !(h.dlatlon > 0.0) || h.dlatlon > grid_max_cell_deg)
        reason = "cell size " + fmt_g(h.dlatlon) + " degrees";
    else if (!std::isfinite(h.lonmin) || !std::isfinite(h.latmin) || !std::isfinite(latmax) ||
             !std::isfinite(lonmax) || h.latmin < -90.0 || latmax > 90.0 || h.lonmin < -360.0 || lonmax > 360.0)
        reason = "box " + fmt_g(h.latmin) + " .. " + fmt_g(latmax) + " N, " + fmt_g(h.lonmin) + " .. " +
                 fmt_g(lonmax) + " E";
    else {
        // Every value takes at least one digit and one separator.
        std::uintmax_t fsize = file_size_or_zero(fich);
        std::uintmax_t body = fsize > std::uintmax_t(h.data_offset) ? fsize - std::uintmax_t(h.data_offset) : 0;
        if ((body + 1) / 2 / std::uintmax_t(h.lng) < std::uintmax_t(h.larg))
            reason = "file shorter than its " + std::to_string(h.lng) + " x " + std::to_string(h.larg) + " cells";
    }
    if (!reason.empty()) {
        if (why) *why = reason;
        return trn_bad_header;
    }
    return h.last_status;
}

// UTM zone and hemisphere of a latitude/longitude box (the grids carry none).
inline void zone_of_box(double latmin, double latmax, double lonmin, double lonmax, int32_t& nzon, char& zlat) {
    const double lonc = (lonmin + lonmax) / 2.0;
    nzon = int32_t(std::lround((lonc + 177.0) / 6.0)) + 1;
    zlat = (latmin + latmax) / 2.0 > 0.0 ? 'N' : 'S';
}

// The .trn header of fich: extents |columns x cell size| and |rows x cell size| (m), origin,
// orientation, zone and hemisphere letter. Result 0 or a status; outputs unchanged on failure.
inline int32_t read_trn_hdr(std::string_view fich, float& xmax, float& ymax, float& orig_e, float& orig_n,
                            float& orien, int32_t& nlon, char& zlat) {
    trn_header_t h;
    int32_t st = read_trn_header(fich, h);
    if (st != 0) return st;
    xmax = std::fabs(float(h.lng) * h.rew);
    ymax = std::fabs(float(h.larg) * h.rns);
    orig_e = h.orig_e;
    orig_n = h.orig_n;
    orien = h.orien;
    nlon = h.zone;
    zlat = h.zlat;
    return 0;
}

// The .DEM header of fich: box, column and row counts, zone and hemisphere from the box.
inline int32_t read_dem_hdr(std::string_view fich, double& latmin, double& latmax, double& lonmin, double& lonmax,
                            int32_t& lng, int32_t& larg, int32_t& nzon, char& zlat) {
    dem_header_t h;
    int32_t st = read_dem_header(fich, h);
    if (st != 0) return st;
    console_free(rg_trn_detail::fmt_g(h.dlatlon * 3600.0));
    latmin = h.latmin;
    latmax = h.latmax;
    lonmin = h.lonmin;
    lonmax = h.lonmax;
    lng = h.lng;
    larg = h.larg;
    zone_of_box(h.latmin, h.latmax, h.lonmin, h.lonmax, nzon, zlat);
    return 0;
}

// The .asc header of fich, same outputs as read_dem_hdr. 0, asc_missing_keys, or a status.
inline int32_t read_ascdem_hdr(std::string_view fich, double& latmin, double& latmax, double& lonmin,
                               double& lonmax, int32_t& lng, int32_t& larg, int32_t& nzon, char& zlat) {
    console_free("read_ascdem_hdr");
    asc_header_t h;
    int32_t st = read_asc_header(fich, h, true);
    if (st == 0) {
        lng = h.lng;
        larg = h.larg;
        lonmin = h.lonmin;
        latmin = h.latmin;
        lonmax = h.lonmin + h.dlatlon * h.lng;
        latmax = h.latmin + h.dlatlon * h.larg;
        console_free(rg_trn_detail::fmt_g(h.dlatlon * 3600.0));
        zone_of_box(latmin, latmax, lonmin, lonmax, nzon, zlat);
        console_free("NZON " + std::to_string(nzon) + " " + rg_trn_detail::fmt_g(lonmin) + " " +
                     rg_trn_detail::fmt_g(lonmax) + " " + rg_trn_detail::fmt_g(((lonmin + lonmax) / 2 + 177) / 6));
    }
    console_free("IOS " + std::to_string(st));
    return st;
}

// Sets the landscape frame up from the header of the terrain file fich (.trn, .DEM or .asc); rxm,
// rym receive its width and height (m). 1 when the frame is set up, 0 when not (unknown kind,
// unreadable or refused header). A second call for the file of the frame in use (the same name,
// size and modification time) changes nothing.
int32_t utm_init(std::string_view fich, float& rxm, float& rym);
// The frame of the terrain file fich from its header, as a value, putting nothing in force (none for
// an unknown kind, an unreadable or refused header: logged).
std::optional<UtmFrame> terrain_frame(std::string_view fich);
// utm_init giving the frame set up (none when none is).
std::optional<UtmFrame> utm_init_frame(std::string_view fich);
// The same for a file name handed over as NUL-terminated text (a dialog's or the window's answer);
// a null name sets nothing up.
int32_t utm_init_c(const char* fich, float& rxm, float& rym);

// The latitude/longitude box inscribed in the .trn terrain trnfil (the 101 samples of each edge), in
// that terrain's frame (nothing put in force). 0, or 1 when the frame cannot be set up or the header
// cannot be read.
int32_t get_trn_lim(std::string_view trnfil, float& rlatmin1, float& rlatmax1, float& rlonmin1, float& rlonmax1);

// The box of any terrain file: 0 when obtained; 1 for a name of none of the three kinds; otherwise
// the reader's non-zero result (outputs unchanged then). Kinds tested in the order .trn, .asc, .dem.
int32_t get_latlon_lim(std::string_view trnfil, float& rlatmin1, float& rlatmax1, float& rlonmin1,
                       float& rlonmax1);

// Column and row counts of a terrain file: 0; -1 when a read failed; -2 when the file is missing or
// cannot be opened. Both counts are 0 before anything is read.
int32_t get_trn_size(std::string_view trnfile, int32_t& lng, int32_t& larg);

// Stores the terrain file (cut to 256 characters) and four switches: qdbg_l_0, qbatch, qdem, q_nolz.
void set_trnfile(std::string_view trnf, bool qq1, bool qq2, bool qq3, bool qq4, int32_t nnn);

// Grid readers of the terrain loader. Each returns 0, or trn_read_end (the file ended early or a read
// failed), trn_bad_value (with the row in *why), trn_no_memory, or the open errno.

// Columns i_first .. i_first + ni - 1 and rows j_first .. j_first + nj - 1 of the .trn grid into
// zp(1:ni, 1:nj), which the caller has allocated. Only the records of those columns are read.
int32_t read_trn_window(std::string_view fich, const trn_header_t& h, int32_t i_first, int32_t j_first, int32_t ni,
                        int32_t nj, FArray<float, 2>& zp, std::string* why = nullptr);

// The whole .trn grid turned into rows: cell (i, j) (column i from the east edge, row j from the south
// edge, both from 1) at rows[(j - 1) * columns + (i - 1)]. rows holds columns x rows values.
int32_t read_trn_rows(std::string_view fich, const trn_header_t& h, int16_t* rows, std::string* why = nullptr);

// The whole .DEM grid in file order (north row first, each row from west to east).
int32_t read_dem_grid(std::string_view fich, const dem_header_t& h, std::vector<int16_t>& g,
                      std::string* why = nullptr);

// The whole .asc grid in file order, from the first grid line after the header. Values are whole
// numbers from -32768 to 32767 separated by blanks, tabs, commas or line ends; a row may span lines.
int32_t read_asc_grid(std::string_view fich, const asc_header_t& h, std::vector<int16_t>& g,
                      std::string* why = nullptr);
