// A terrain for one's own region made as the manual says: a public elevation grid (here a GeoTIFF that
// GDAL makes from a grid of ours) turned by GDAL's gdal_translate into an ESRI ASCII grid in Maps. The
// program finds it there and reads the same heights, on the same box, as the .DEM of the same grid; the
// manual's recipe for a flight near Como, run on six tiles, makes a terrain that covers that flight.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/read_dir.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/terrain_test_env.hpp"

namespace fs = std::filesystem;

namespace {

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        std::error_code ec;
        if (!folder.empty() && fs::is_regular_file(fs::path(folder) / program, ec)) return true;
    }
    return false;
}

// A GeoTIFF tile of one degree as public archives give it (30" cells, 16-bit heights), made by GDAL
// from a .DEM of ours read as a raw grid behind its 48-byte header (a .bil with its .hdr).
void write_tile(const fs::path& dir, int lat, int lon) {
    rg_fixture::DemGrid g;
    g.lonmin = lon;
    g.lonmax = lon + 1;
    g.latmin = lat;
    g.latmax = lat + 1;
    g.dlatlon = 1.0 / 120.0;
    g.lng = 120;
    g.larg = 120;
    g.z = [lat, lon](int32_t c, int32_t r) { return int16_t(300 + (lat * 7 + lon * 13 + c * 5 + r * 3) % 2000); };
    char name[32];
    std::snprintf(name, sizeof name, "N%02dE%03d", lat, lon);
    const fs::path dem = dir / (std::string(name) + ".bil");
    rg_fixture::write_dem(dem, g);
    char hdr[512];
    std::snprintf(hdr, sizeof hdr,
                  "BYTEORDER I\nLAYOUT BIL\nNROWS %d\nNCOLS %d\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
                  "SKIPBYTES 48\nULXMAP %.12f\nULYMAP %.12f\nXDIM %.12f\nYDIM %.12f\n",
                  g.larg, g.lng, g.lonmin + g.dlatlon / 2, g.latmax - g.dlatlon / 2, g.dlatlon, g.dlatlon);
    rg_test::write_file(dir / (std::string(name) + ".hdr"), hdr);
    std::string out;
    ASSERT_EQ(rg_test::run_program({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:4326", dem.string(),
                                    (dir / (std::string(name) + ".tif")).string()},
                                   &out),
              0)
        << out;
}

// The lines of the manual's recipe: the <pre> block that holds "gdalbuildvrt como.vrt".
std::vector<std::string> manual_recipe(const fs::path& manual) {
    const std::string html = rg_test::read_file(manual);
    const std::size_t at = html.find("<pre>gdalbuildvrt como.vrt");
    if (at == std::string::npos) return {};
    const std::size_t end = html.find("</pre>", at);
    return rg_test::lines_of(html.substr(at + 5, end - at - 5));
}

TEST(GdalGrid, PublicGridTurnedIntoAscIsReadAsTheDemOfTheSameGrid) {
    if (!on_path("gdal_translate")) GTEST_SKIP() << "gdal_translate is not installed (Debian: gdal-bin)";
    reset_shared_state();
    QuietRun quiet;
    rg_test::TempDir dir;

    // The grid: 3" cells (the usual public grids' size) over 0.2 x 0.1 degrees, hills and a valley.
    rg_fixture::DemGrid g;
    g.lonmin = 9.1;
    g.lonmax = 9.3;
    g.latmin = 45.8;
    g.latmax = 45.9;
    g.dlatlon = 1.0 / 1200.0;
    g.lng = 240;
    g.larg = 120;
    g.z = [](int32_t c, int32_t r) { return int16_t(200 + (c * 37 + r * 53) % 1900 - (c == r ? 150 : 0)); };
    const fs::path dem = dir / "region.DEM";
    rg_fixture::write_dem(dem, g);

    // The same grid as a public archive gives it: a GeoTIFF in latitude and longitude, 16-bit heights.
    // GDAL reads the .DEM's rows as a raw grid behind its 48-byte header (a .bil with its .hdr).
    const fs::path bil = dir / "region.bil";
    fs::copy_file(dem, bil);
    char hdr[512];
    std::snprintf(hdr, sizeof hdr,
                  "BYTEORDER I\nLAYOUT BIL\nNROWS %d\nNCOLS %d\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
                  "SKIPBYTES 48\nULXMAP %.12f\nULYMAP %.12f\nXDIM %.12f\nYDIM %.12f\n",
                  g.larg, g.lng, g.lonmin + g.dlatlon / 2, g.latmax - g.dlatlon / 2, g.dlatlon, g.dlatlon);
    rg_test::write_file(dir / "region.hdr", hdr);
    const fs::path tif = dir / "N45E009.tif";
    std::string out;
    ASSERT_EQ(rg_test::run_program({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:4326", bil.string(),
                                    tif.string()},
                                   &out),
              0)
        << out;

    // The manual's command, into Maps with an upper-case extension as Windows tools write it.
    const fs::path app = dir / "app";
    fs::create_directories(app / "Maps");
    const fs::path asc = app / "Maps" / "como.ASC";
    ASSERT_EQ(rg_test::run_program({"gdal_translate", "-q", "-of", "AAIGrid", tif.string(), asc.string()}, &out), 0)
        << out;

    // Found in Maps, on the box of the .DEM.
    cmndta000.app_path = app.string() + "/";
    get_trn_list();
    ASSERT_EQ(rguard00.nb_trn, 1);
    EXPECT_EQ(rangeguard_mod.trn_list(1), asc.string());
    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    ASSERT_EQ(get_latlon_lim(dem.string(), la1, la2, lo1, lo2), 0);
    EXPECT_NEAR(rangeguard_mod.trn_coord(1, 1), lo1, 1e-5);
    EXPECT_NEAR(rangeguard_mod.trn_coord(2, 1), la1, 1e-5);
    EXPECT_NEAR(rangeguard_mod.trn_coord(3, 1), lo2, 1e-5);
    EXPECT_NEAR(rangeguard_mod.trn_coord(4, 1), la2, 1e-5);

    // The same heights, cell for cell.
    dem_header_t dh;
    asc_header_t ah;
    ASSERT_EQ(read_dem_header(dem.string(), dh), 0);
    ASSERT_EQ(read_asc_header(asc.string(), ah, false), 0);
    EXPECT_EQ(ah.lng, dh.lng);
    EXPECT_EQ(ah.larg, dh.larg);
    EXPECT_NEAR(ah.dlatlon, dh.dlatlon, 1e-12);
    std::vector<int16_t> zd, za;
    ASSERT_EQ(read_dem_grid(dem.string(), dh, zd), 0);
    ASSERT_EQ(read_asc_grid(asc.string(), ah, za), 0);
    EXPECT_EQ(za, zd);
}

// The manual's recipe for a terrain near Como, run on the six tiles it names, makes a terrain in Maps
// that covers the flight of DEMO.IGC with 30 km to spare on each side (in longitude 30 km over the
// cosine of the latitude; 111 km a degree of latitude). Both manuals give the same commands.
TEST(GdalGrid, ManualRecipeCoversAFlightNearComo) {
    if (!on_path("gdal_translate") || !on_path("gdalbuildvrt"))
        GTEST_SKIP() << "gdal_translate or gdalbuildvrt is not installed (Debian: gdal-bin)";
    RG_REQUIRE_DATA();
    reset_shared_state();
    QuietRun quiet;
    rg_test::TempDir dir;
    const fs::path src = RG_SOURCE_DIR;
    const std::vector<std::string> recipe = manual_recipe(src / "manual" / "Rangeguard_EN.html");
    ASSERT_EQ(recipe.size(), 2u);
    EXPECT_EQ(manual_recipe(src / "manual" / "Rangeguard_FR.html"), recipe);
    for (int lat : {45, 46})
        for (int lon : {8, 9, 10}) write_tile(dir.path(), lat, lon);
    fs::create_directories(dir.path() / "Maps");
    for (const std::string& line : recipe) {
        std::vector<std::string> argv;
        for (std::size_t a = 0, b; a < line.size(); a = b + 1) {
            b = line.find(' ', a);
            if (b == std::string::npos) b = line.size();
            argv.push_back(line.substr(a, b - a));
        }
        std::string out;
        std::vector<std::string> in_dir{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path().string()};
        in_dir.insert(in_dir.end(), argv.begin(), argv.end());
        ASSERT_EQ(rg_test::run_program(in_dir, &out), 0) << line << "\n" << out;
    }
    const fs::path asc = dir.path() / "Maps" / "como.asc";
    ASSERT_TRUE(fs::is_regular_file(asc));

    // The flight's box, from its B records.
    double la1 = 1000, la2 = -1000, lo1 = 1000, lo2 = -1000;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(rg_test::data_file("igc/DEMO.IGC")))) {
        if (l.size() < 24 || l[0] != 'B') continue;
        const double lat = std::stod(l.substr(7, 2)) + std::stod(l.substr(9, 5)) / 60000.0;
        const double lon = std::stod(l.substr(15, 3)) + std::stod(l.substr(18, 5)) / 60000.0;
        la1 = std::min(la1, lat);
        la2 = std::max(la2, lat);
        lo1 = std::min(lo1, lon);
        lo2 = std::max(lo2, lon);
    }
    ASSERT_LT(la1, la2);
    const double mlat = 30.0 / 111.0;
    const double mlon = mlat / std::cos((la1 + la2) / 2.0 * std::numbers::pi / 180.0);
    float tla1 = 0, tla2 = 0, tlo1 = 0, tlo2 = 0;
    ASSERT_EQ(get_latlon_lim(asc.string(), tla1, tla2, tlo1, tlo2), 0);
    EXPECT_LE(tla1, la1 - mlat);
    EXPECT_GE(tla2, la2 + mlat);
    EXPECT_LE(tlo1, lo1 - mlon);
    EXPECT_GE(tlo2, lo2 + mlon);
    // One tile alone never does: the flight's longitude margin reaches both neighbours.
    EXPECT_LT(lo1 - mlon, 9.0);
    EXPECT_GT(lo2 + mlon, 10.0);
}

}  // namespace
