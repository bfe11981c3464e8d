// Terrain header readers: the three layouts, the zone rule, boxes, grid sizes, and the refusal of
// headers that cannot describe a grid.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "fixtures/terrain_fixtures.hpp"
#include "foundation/utm.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"
#include "terrain/read_trn.hpp"

namespace {

// Checks the terrain header readers by writing small grid files into a temporary folder and
// comparing what comes back with the values written. The cases start with sound headers of the
// .trn, .dem and .asc layouts, then cover grid sizes and geographic boxes, and end with headers
// that have to be refused. Expected zones, extents and corners are worked out by hand in the
// cases, so a change of rounding or of sign in a reader shows up as a wrong number. The readers
// return a status and fill reference arguments, so several cases preload those arguments to see
// whether a failed call wrote to them.
class ReadTrnTest : public ::testing::Test {
protected:
    // The projection, the terrain name and the run flags are global, and some cases below change
    // them. Without this reset a case could see what an earlier one left behind.
    void SetUp() override { reset_shared_state(); }
    QuietRun quiet;
    rg_test::TempDir dir;
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(ReadTrnTest, TrnHeaderWithNegativeCellSizesGivesPositiveExtents) {
    rg_fixture::TrnGrid s;
    s.lng = 30;
    s.larg = 20;
    // The signs of the cell sizes must not reach the extents: 30 columns of 90 m give 2700 and 20
    // rows of 45 m give 900.
    s.rew = -90.0f;
    s.rns = -45.0f;
    s.orien = 7.0f;
    s.orig_e = 700123.0f;
    s.orig_n = 5123456.0f;
    s.zone = 33;
    s.zlat = 'S';
    rg_fixture::write_trn(path("a.trn"), s);
    float xmax = 0, ymax = 0, oe = 0, on = 0, orien = 0;
    int32_t nlon = 0;
    char zlat = ' ';
    ASSERT_EQ(read_trn_hdr(path("a.trn"), xmax, ymax, oe, on, orien, nlon, zlat), 0);
    EXPECT_EQ(xmax, 2700.0f);
    EXPECT_EQ(ymax, 900.0f);
    EXPECT_EQ(oe, 700123.0f);
    EXPECT_EQ(on, 5123456.0f);
    EXPECT_EQ(orien, 7.0f);
    EXPECT_EQ(nlon, 33);
    EXPECT_EQ(zlat, 'S');
}

TEST_F(ReadTrnTest, DemHeaderAndZoneFromTheBox) {
    rg_fixture::DemGrid s;
    s.lonmin = -1.0;
    s.lonmax = 1.0;  // centred on 0: (0 + 177) / 6 = 29.5 rounds to 30, zone 31
    s.latmin = -0.5;
    s.latmax = 0.5;  // centred on the equator: "S"
    // The counts agree with the box: 2 degrees / 0.01 = 200 columns and 1 degree / 0.01 = 100
    // rows. A DEM header whose box and counts disagree is refused, so these values have to be
    // changed together.
    s.dlatlon = 0.01;
    s.lng = 200;
    s.larg = 100;
    rg_fixture::write_dem(path("b.DEM"), s);
    double la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    int32_t lng = 0, larg = 0, nzon = 0;
    char zlat = ' ';
    ASSERT_EQ(read_dem_hdr(path("b.DEM"), la1, la2, lo1, lo2, lng, larg, nzon, zlat), 0);
    EXPECT_EQ(la1, -0.5);
    EXPECT_EQ(la2, 0.5);
    EXPECT_EQ(lo1, -1.0);
    EXPECT_EQ(lo2, 1.0);
    EXPECT_EQ(lng, 200);
    EXPECT_EQ(larg, 100);
    EXPECT_EQ(nzon, 31);
    EXPECT_EQ(zlat, 'S');
}

// The zone is the box's central longitude plus 177, divided by 6, rounded, plus 1. For 8 to 11 the
// centre is 9.5: 186.5 / 6 = 31.08 rounds to 31, zone 32. Halves round away from zero: the centre
// -180 gives -0.5, which becomes -1, hence zone 0, so the rule itself does not keep its result
// within 1..60. The letter follows the central latitude, and a centre exactly on the equator
// counts as 'S'.
TEST_F(ReadTrnTest, ZoneRuleTable) {
    struct Case {
        double lonmin, lonmax, latmin, latmax;
        int32_t zone;
        char letter;
    } cases[] = {
        {8.0, 11.0, 45.0, 46.5, 32, 'N'},     {-1.0, 1.0, 10.0, 11.0, 31, 'N'},
        {-181.0, -179.0, -10.0, -9.0, 0, 'S'}, {-70.5, -69.5, -33.5, -32.5, 19, 'S'},
        {2.0, 4.0, -1.0, 1.0, 31, 'S'},        {179.0, 180.0, 60.0, 61.0, 60, 'N'},
    };
    for (const Case& c : cases) {
        int32_t nzon = 0;
        char zlat = ' ';
        // The table lists longitudes first, but the function takes latitudes first.
        zone_of_box(c.latmin, c.latmax, c.lonmin, c.lonmax, nzon, zlat);
        EXPECT_EQ(nzon, c.zone) << c.lonmin << " " << c.lonmax;
        EXPECT_EQ(zlat, c.letter) << c.latmin << " " << c.latmax;
    }
}

TEST_F(ReadTrnTest, AscHeaderKeysAndTheirRefusals) {
    rg_fixture::AscGrid s;
    s.ncols = 4;
    s.nrows = 3;
    s.xllcorner = 5.5;
    s.yllcorner = 44.25;
    s.cellsize = 0.25;
    rg_fixture::write_asc(path("ok.asc"), s);
    double la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    int32_t lng = 0, larg = 0, nzon = 0;
    char zlat = ' ';
    ASSERT_EQ(read_ascdem_hdr(path("ok.asc"), la1, la2, lo1, lo2, lng, larg, nzon, zlat), 0);
    EXPECT_EQ(lng, 4);
    EXPECT_EQ(larg, 3);
    EXPECT_EQ(lo1, 5.5);
    EXPECT_EQ(lo2, 6.5);
    EXPECT_EQ(la1, 44.25);
    EXPECT_EQ(la2, 45.0);
    EXPECT_EQ(nzon, 32);
    EXPECT_EQ(zlat, 'N');

    // Five header lines only: the first grid row is no header line, the header still reads.
    s.nodata_line = false;
    // CRLF endings are combined with the missing NODATA line, so a carriage return left on a
    // number or key must not spoil the reading. The byte-order mark case below reuses this same
    // file.
    s.line_end = "\r\n";
    rg_fixture::write_asc(path("five.asc"), s);
    EXPECT_EQ(read_ascdem_hdr(path("five.asc"), la1, la2, lo1, lo2, lng, larg, nzon, zlat), 0);
    // A UTF-8 byte-order mark before the first key.
    rg_test::write_file(dir / "bom.asc", "\xEF\xBB\xBF" + rg_test::read_file(dir / "five.asc"));
    EXPECT_EQ(read_ascdem_hdr(path("bom.asc"), la1, la2, lo1, lo2, lng, larg, nzon, zlat), 0);
    EXPECT_EQ(lng, 4);

    // The cell-centre keys of the ESRI form give the centre of the south-west cell: the box begins
    // half a cell (0.125 degree) west and south of it.
    rg_test::write_file(dir / "centre.asc",
                        "ncols 4\nnrows 3\nxllcenter 5.5\nyllcenter 44.25\ncellsize 0.25\nNODATA_value -9999\n"
                        "1 2 3 4\n1 2 3 4\n1 2 3 4\n");
    ASSERT_EQ(read_ascdem_hdr(path("centre.asc"), la1, la2, lo1, lo2, lng, larg, nzon, zlat), 0);
    EXPECT_DOUBLE_EQ(lo1, 5.375);
    EXPECT_DOUBLE_EQ(la1, 44.125);
    EXPECT_DOUBLE_EQ(lo2, 5.375 + 4 * 0.25);
    EXPECT_DOUBLE_EQ(la2, 44.125 + 3 * 0.25);

    // Keys in upper case: 9999, outputs untouched.
    const std::string body = "1 2 3 4\n1 2 3 4\n1 2 3 4\n";
    rg_test::write_file(dir / "upper.asc",
                        "NCOLS 4\nNROWS 3\nXLLCORNER 5.5\nYLLCORNER 44.25\nCELLSIZE 0.25\nNODATA_VALUE -9999\n" + body);
    rg_test::write_file(dir / "notnum.asc",
                        "ncols four\nnrows 3\nxllcorner 5.5\nyllcorner 44.25\ncellsize 0.25\nNODATA_value -9\n" + body);
    for (const char* name : {"upper.asc", "notnum.asc"}) {
        // A value no file here contains: finding it again after the call shows that the refusal
        // wrote nothing to the column count.
        lng = -7;
        EXPECT_EQ(read_ascdem_hdr(path(name), la1, la2, lo1, lo2, lng, larg, nzon, zlat), asc_missing_keys) << name;
        EXPECT_EQ(lng, -7) << name;
    }
    // get_trn_size reads ncols/nrows in lower case only: 0 and 0 for the upper-case file, result 0.
    EXPECT_EQ(get_trn_size(path("upper.asc"), lng, larg), 0);
    EXPECT_EQ(lng, 0);
    EXPECT_EQ(larg, 0);
}

// Status 0 means the size was read, -2 goes with a file that does not exist and -1 with one that
// ends too early.
TEST_F(ReadTrnTest, GridSizeOfEachKind) {
    rg_fixture::TrnGrid t;
    t.lng = 17;
    t.larg = 9;
    rg_fixture::write_trn(path("s.trn"), t);
    rg_fixture::DemGrid d;
    d.lng = 12;
    d.larg = 8;
    rg_fixture::write_dem(path("s.dem"), d);
    rg_fixture::AscGrid a;
    a.ncols = 5;
    a.nrows = 6;
    rg_fixture::write_asc(path("s.asc"), a);
    struct Case {
        std::string name;
        int32_t result, lng, larg;
    } cases[] = {{"s.trn", 0, 17, 9}, {"s.dem", 0, 12, 8}, {"s.asc", 0, 5, 6}, {"none.trn", -2, 0, 0}};
    for (const Case& c : cases) {
        // Starting from 99 shows that the outputs are set even on failure: the missing file must
        // give 0 and 0, not the caller's old values.
        int32_t lng = 99, larg = 99;
        EXPECT_EQ(get_trn_size(path(c.name), lng, larg), c.result) << c.name;
        EXPECT_EQ(lng, c.lng) << c.name;
        EXPECT_EQ(larg, c.larg) << c.name;
    }
    rg_test::write_file(dir / "cut.dem", std::string(30, '\0'));
    int32_t lng = 99, larg = 99;
    EXPECT_EQ(get_trn_size(path("cut.dem"), lng, larg), -1);
    // Both counts are present here, yet the result is -1: two lines alone do not make an .asc
    // header.
    rg_test::write_file(dir / "two.asc", "ncols 5\nnrows 6\n");
    EXPECT_EQ(get_trn_size(path("two.asc"), lng, larg), -1);
}

TEST_F(ReadTrnTest, BoxOfATrnLiesInsideItsGrid) {
    rg_fixture::TrnGrid s;
    s.lng = 400;
    s.larg = 300;
    s.orig_e = 560000.0f;
    s.orig_n = 5050000.0f;
    rg_fixture::write_trn(path("box.trn"), s);
    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    // Forgetting the current projection first makes the check after the call meaningful: a
    // projection left set would hide whether the call had set one itself.
    utm_forget();
    ASSERT_EQ(get_latlon_lim(path("box.trn"), la1, la2, lo1, lo2), 0);
    EXPECT_FALSE(utm001.initialized);  // the box is taken in the terrain's frame, which is put nowhere
    EXPECT_LT(la1, la2);
    EXPECT_LT(lo1, lo2);
    // Each edge sample of the grid lies outside or on the box, in the terrain's frame (its header's:
    // zone 32 north, the corner written above).
    Projection frame;
    frame.initialized = true;
    frame.raddeg = 57.29577951308232;
    frame.degrad = 0.017453292519943295;
    // Central meridian of zone 32: 32 * 6 - 183 = 9 degrees east.
    frame.rlon0 = 9.0;
    frame.orig_e = 560000.0;
    frame.orig_n = 5050000.0;
    // Samples 21 points on each edge, 1800 m apart along x (400 columns of 90 m) and 1350 m apart
    // along y (300 rows). Grid edges are curved in latitude and longitude, so corners alone would
    // not show that the box stays inside. x grows westward: x = 0 is the east edge, compared with
    // lo2, and x = 36000 the west edge, compared with lo1. The 1e-5 allows for float rounding.
    for (int k = 0; k <= 20; ++k) {
        float la = 0, lo = 0;
        xytolatlon(frame, 36000.0f * k / 20, 0.0f, la, lo);
        EXPECT_LE(la, la1 + 1e-5f);
        xytolatlon(frame, 36000.0f * k / 20, 27000.0f, la, lo);
        EXPECT_GE(la, la2 - 1e-5f);
        xytolatlon(frame, 0.0f, 27000.0f * k / 20, la, lo);
        EXPECT_GE(lo, lo2 - 1e-5f);
        xytolatlon(frame, 36000.0f, 27000.0f * k / 20, la, lo);
        EXPECT_LE(lo, lo1 + 1e-5f);
    }
    // The box is at most a sampling step inside the grid.
    EXPECT_NEAR(la2 - la1, 27000.0f / 111000.0f, 0.01f);
}

TEST_F(ReadTrnTest, KindIsToldByTheTextAnywhereInThePath) {
    // The folder name contains ".trn" while the file inside is a valid .asc grid, so the two hints
    // conflict and the folder's text wins.
    std::filesystem::create_directories(dir / "old.trn.d");
    rg_fixture::AscGrid a;
    rg_fixture::write_asc(dir / "old.trn.d" / "grid.asc", a);
    float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
    // Read as a .trn, which it is not: the box cannot be had.
    EXPECT_EQ(get_latlon_lim((dir / "old.trn.d" / "grid.asc").string(), la1, la2, lo1, lo2), 1);
    EXPECT_EQ(get_latlon_lim(path("grid.xyz"), la1, la2, lo1, lo2), 1);
    rg_fixture::write_asc(path("grid.asc"), a);
    ASSERT_EQ(get_latlon_lim(path("grid.asc"), la1, la2, lo1, lo2), 0);
    EXPECT_FLOAT_EQ(la1, 45.0f);
    EXPECT_FLOAT_EQ(la2, 46.0f);
    EXPECT_FLOAT_EQ(lo1, 9.0f);
    EXPECT_FLOAT_EQ(lo2, 10.0f);
}

// Headers that cannot describe a grid are refused, quickly and without reading or allocating what
// they announce.
TEST_F(ReadTrnTest, HostileHeadersAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct TrnCase {
        const char* what;
        rg_fixture::TrnGrid s;
    };
    std::vector<TrnCase> trns;
    // Each case starts from the same 20 by 10 grid and spoils it through the edit, so the refusal
    // can be put down to that one change.
    auto trn = [](auto edit) {
        rg_fixture::TrnGrid s;
        s.lng = 20;
        s.larg = 10;
        edit(s);
        return s;
    };
    trns.push_back({"negative columns", trn([](auto& s) { s.lng = -20; s.cells_written = 0; })});
    trns.push_back({"zero rows", trn([](auto& s) { s.larg = 0; })});
    // The counts multiply to 4e18 cells, far beyond 32 bits, while only 10 cells are written. The
    // size has to be judged in a wider type before anything is allocated.
    trns.push_back({"huge counts", trn([](auto& s) { s.lng = 2000000000; s.larg = 2000000000; s.cells_written = 10; })});
    trns.push_back({"NaN cell size", trn([&](auto& s) { s.rew = nan; })});
    trns.push_back({"infinite cell size", trn([&](auto& s) { s.rns = inf; })});
    trns.push_back({"zero cell size", trn([](auto& s) { s.rew = 0.0f; })});
    trns.push_back({"NaN origin", trn([&](auto& s) { s.orig_n = nan; })});
    // One cell fewer than the 20 * 10 = 200 announced, the smallest possible shortfall.
    trns.push_back({"short file", trn([](auto& s) { s.cells_written = 199; })});
    // The zone byte is signed: 0x9C is -100 (terrain at longitude -782 degrees), no UTM zone.
    trns.push_back({"zone -100", trn([](auto& s) { s.zone = -100; })});
    // Zones 0 and 61 are the nearest values on either side of the valid range 1..60.
    trns.push_back({"zone 0", trn([](auto& s) { s.zone = 0; })});
    trns.push_back({"zone 61", trn([](auto& s) { s.zone = 61; })});
    for (const TrnCase& c : trns) {
        rg_fixture::write_trn(path("bad.trn"), c.s);
        trn_header_t h;
        std::string why;
        EXPECT_EQ(read_trn_header(path("bad.trn"), h, &why), trn_bad_header) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        // The extents start at -1, which no sound header can give since they come out positive, so
        // an untouched x proves the refusal left it alone.
        float x = -1, y = -1, oe = 0, on = 0, o = 0;
        int32_t z = 0;
        char l = ' ';
        EXPECT_NE(read_trn_hdr(path("bad.trn"), x, y, oe, on, o, z, l), 0) << c.what;
        EXPECT_EQ(x, -1.0f) << c.what;
        float la1 = 0, la2 = 0, lo1 = 0, lo2 = 0;
        EXPECT_NE(get_latlon_lim(path("bad.trn"), la1, la2, lo1, lo2), 0) << c.what;
    }
    // A file this short gets its own status, trn_read_end, unlike the complete but unusable
    // headers above, which give trn_bad_header.
    rg_test::write_file(dir / "tiny.trn", std::string(35, '\1'));
    trn_header_t h;
    EXPECT_EQ(read_trn_header(path("tiny.trn"), h), trn_read_end);

    // The base grid's box is exactly 20 by 10 cells of 1/120 degree, so box and counts agree until
    // an edit breaks them.
    auto dem = [](auto edit) {
        rg_fixture::DemGrid s;
        s.lng = 20;
        s.larg = 10;
        s.lonmax = s.lonmin + 20.0 / 120;
        s.latmax = s.latmin + 10.0 / 120;
        edit(s);
        return s;
    };
    {
        // The sound grid these cases spoil is taken, with its cells or with its nodes.
        dem_header_t dh;
        rg_fixture::write_dem(path("good.DEM"), dem([](auto&) {}));
        EXPECT_EQ(read_dem_header(path("good.DEM"), dh), 0);
        EXPECT_FALSE(dh.at_nodes);
        // A box one cell smaller each way is also sound: 20 nodes span only 19 steps, 19/120
        // degree, and 10 nodes span 9. The reader tells the two kinds apart by this difference and
        // reports it in at_nodes.
        rg_fixture::write_dem(path("nodes.DEM"), dem([](auto& s) { s.lonmax -= 1.0 / 120; s.latmax -= 1.0 / 120; }));
        EXPECT_EQ(read_dem_header(path("nodes.DEM"), dh), 0);
        EXPECT_TRUE(dh.at_nodes);
    }
    // Both directions must be of the same kind: "rows of the other kind" has columns that fit as
    // cells (20/120) and rows that fit as nodes (9/120), and is refused. In "cells of two degrees"
    // the box matches the counts, 20 * 2 = 40 by 10 * 2 = 20, so the refusal rests on the cell
    // size itself.
    struct DemCase {
        const char* what;
        rg_fixture::DemGrid s;
    } dems[] = {
        {"negative rows", dem([](auto& s) { s.larg = -1; s.cells_written = 0; })},
        {"huge counts", dem([](auto& s) { s.lng = 1 << 30; s.larg = 1 << 30; s.cells_written = 10; })},
        {"NaN box", dem([](auto& s) { s.lonmax = std::nan(""); })},
        {"inverted box", dem([](auto& s) { s.latmin = 46.5; })},
        {"latitude beyond the pole", dem([](auto& s) { s.latmax = 95.0; })},
        {"zero cell size", dem([](auto& s) { s.dlatlon = 0.0; })},
        {"short file", dem([](auto& s) { s.cells_written = 150; })},
        // The box must hold the cells the counts give (0.25 x 0.125 degrees = 30 x 15 cells of 1/120).
        {"one cell for the whole box", dem([](auto& s) { s.lng = s.larg = 1; })},
        {"box two cells too wide", dem([](auto& s) { s.lonmax = s.lonmin + 22.0 / 120; })},
        {"rows of the other kind", dem([](auto& s) { s.latmax = s.latmin + 9.0 / 120; })},
        {"cells of two degrees", dem([](auto& s) { s.dlatlon = 2.0; s.lonmax = s.lonmin + 40; s.latmin = -10; s.latmax = 10; })},
    };
    for (const DemCase& c : dems) {
        SCOPED_TRACE(c.what);
        rg_fixture::write_dem(path("bad.DEM"), c.s);
        dem_header_t dh;
        std::string why;
        EXPECT_EQ(read_dem_header(path("bad.DEM"), dh, &why), trn_bad_header) << c.what;
        float rxm = 0, rym = 0;
        // A result of 0 accompanies every refused header here, so a 0 from utm_init cannot be
        // taken as success the way a reader's 0 can.
        EXPECT_EQ(utm_init(path("bad.DEM"), rxm, rym), 0) << c.what;
    }

    // .asc: negative or huge counts, a NaN corner, a file far shorter than its counts.
    const char* ascs[] = {
        "ncols -4\nnrows 3\nxllcorner 5\nyllcorner 44\ncellsize 0.25\nNODATA_value -9999\n1 2 3 4\n",
        "ncols 2000000\nnrows 2000000\nxllcorner 5\nyllcorner 44\ncellsize 0.25\nNODATA_value -9999\n1 2\n",
        "ncols 4\nnrows 3\nxllcorner NaN\nyllcorner 44\ncellsize 0.25\nNODATA_value -9999\n1 2 3 4\n",
        "ncols 40000\nnrows 30000\nxllcorner 5\nyllcorner 44\ncellsize 0.00001\nNODATA_value -9999\n1 2 3 4\n",
    };
    // The last text looks plausible by its numbers, 40000 * 0.00001 = 0.4 by 0.3 degrees. Only
    // comparing the 1.2e9 announced cells with the length of the file exposes it.
    for (const char* text : ascs) {
        rg_test::write_file(dir / "bad.asc", text);
        asc_header_t ah;
        EXPECT_EQ(read_asc_header(path("bad.asc"), ah, false), trn_bad_header) << text;
    }
}

TEST_F(ReadTrnTest, TrnFileSetterCutsTheName) {
    // A name of 300 characters is cut to 256 without an error, so a longer path would no longer
    // name the same file.
    set_trnfile(std::string(300, 'a'), true, true, true, true, 0);
    EXPECT_EQ(trn00c.trnfile.size(), 256u);
    EXPECT_TRUE(verdbg00.qdbg_l_0);
    EXPECT_TRUE(rguard02.qbatch);
    EXPECT_TRUE(rguard00.qdem);
    EXPECT_TRUE(rguard00.q_nolz);
    // Trailing blanks are removed from the name, and a false argument clears a flag set by the
    // earlier call rather than leaving it as it was.
    set_trnfile("x.trn  ", false, false, false, false, 0);
    EXPECT_EQ(trn00c.trnfile, "x.trn");
    EXPECT_FALSE(rguard00.qdem);
}

}  // namespace
