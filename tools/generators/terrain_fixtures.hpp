// Generators of terrain files for the tests: the simulator's .trn grid, the binary .DEM grid and the
// ESRI ASCII .asc grid, byte for byte in the layouts the terrain readers expect, and small BMP
// headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace rg_fixture {

// .trn: a 36-byte header (int32 columns, int32 rows, float32 orientation, float32 cell sizes x and
// y, float32 easting and northing of the south-east corner, int8 zone + 3 padding bytes, the
// hemisphere letter + 3 padding bytes), then one record of `rows` int16 per column, the first column
// at the east edge, each record from south to north.
struct TrnGrid {
    int32_t lng = 64;           // columns
    int32_t larg = 64;          // rows
    float orien = 0.0f;
    float rew = 90.0f;
    float rns = 90.0f;
    float orig_e = 560000.0f;
    float orig_n = 5050000.0f;
    int8_t zone = 32;
    char zlat = 'N';
    // Elevation of column i (from the east) and row j (from the south), both from 1.
    std::function<int16_t(int32_t i, int32_t j)> z = [](int32_t, int32_t) { return int16_t(0); };
    // Cells written after the header; -1 writes the whole grid (fewer makes a short file).
    int64_t cells_written = -1;
};
void write_trn(const std::filesystem::path& p, const TrnGrid& s);

// .DEM: a 48-byte header (float64 lonmin, lonmax, latmax, latmin, cell size in degrees; int32 rows,
// int32 columns), then the rows, the northernmost first, each from west to east, as int16.
struct DemGrid {
    double lonmin = 9.0;
    double lonmax = 10.0;
    double latmax = 46.0;
    double latmin = 45.0;
    double dlatlon = 1.0 / 120.0;
    int32_t larg = 120;         // rows
    int32_t lng = 120;          // columns
    // Elevation of column c (from the west) and row r (from the south), both from 1.
    std::function<int16_t(int32_t c, int32_t r)> z = [](int32_t, int32_t) { return int16_t(0); };
    int64_t cells_written = -1;
};
void write_dem(const std::filesystem::path& p, const DemGrid& s);
// A .DEM of 15" cells over half a degree (9.0 to 9.5 E, 45.0 to 45.4 N: 120 columns, 96 rows) with
// the heights z.
DemGrid half_degree_dem(std::function<int16_t(int32_t c, int32_t r)> z);

// .asc: "ncols", "nrows", "xllcorner", "yllcorner", "cellsize" and (optionally) "NODATA_value"
// lines, then the rows, the northernmost first, values separated by one blank.
struct AscGrid {
    int32_t ncols = 120;
    int32_t nrows = 120;
    double xllcorner = 9.0;
    double yllcorner = 45.0;
    double cellsize = 1.0 / 120.0;
    bool nodata_line = true;
    std::string line_end = "\n";
    // Elevation text of column c (from the west) and row r (from the south), both from 1.
    std::function<std::string(int32_t c, int32_t r)> z = [](int32_t, int32_t) { return std::string("0"); };
    int32_t rows_written = -1;  // -1 all rows
};
void write_asc(const std::filesystem::path& p, const AscGrid& s);

// The first bytes of a BMP file: "BM", file size, reserved, data offset, header size, width,
// height, planes, bits; then `extra` zero bytes.
std::string bmp_header(int32_t width, int32_t height, int16_t planes, int16_t bits, std::size_t extra = 0);

}  // namespace rg_fixture
