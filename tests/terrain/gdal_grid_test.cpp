// A terrain for one's own region made as the manual says: a public elevation grid (here a GeoTIFF that
// GDAL makes from a grid of ours) turned by GDAL's gdal_translate into an ESRI ASCII grid in Maps. The
// program finds it there and reads the same heights, on the same box, as the .DEM of the same grid.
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

}  // namespace
