// The landing-zone table and the altitude-check CSV from the real CUP files of the sample folder
// over the real elevation grid DEMO.DEM, loaded around the demo flight.
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/geogra.hpp"
#include "fixtures/demo_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "reach/get_lz.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "tasks/read_cup.hpp"
#include "terrain/topogr.hpp"

namespace {

// A CUP file's landable fields as the CUP reader gives them, with their landscape positions.
struct Field {
    std::string name;
    float x, y;
    int32_t code, elev;
};

std::vector<Field> landable(const std::string& file) {
    WpTextArray name, cod, dsc;
    WpRealArray lat, lon, rwl, rwd, frq;
    WpIntArray elev, sty;
    const FRange r{1, 15000};
    name.allocate(r), cod.allocate(r), dsc.allocate(r), lat.allocate(r), lon.allocate(r), rwl.allocate(r);
    rwd.allocate(r), frq.allocate(r), elev.allocate(r), sty.allocate(r);
    int32_t nb = 0, ios = 0;
    read_cup(file, 15000, name, lat, lon, elev, sty, rwl, rwd, frq, cod, dsc, nb, true, false, true, ios);
    std::vector<Field> out;
    for (int32_t k = 1; k <= nb; ++k) {
        Field f{trimmed(name(k)), 0, 0, sty(k), elev(k)};
        latlontoxy(projection_in_force(), lat(k), lon(k), f.x, f.y);
        out.push_back(f);
    }
    return out;
}

bool inside_window_and_flagged(float x, float y) {
    if (x < trn001.xmin_r || x > trn001.xmax_r || y < trn001.ymin_r || y > trn001.ymax_r) return false;
    int i = int((x - trn001.xmin_r) / trn002.dx_rect) + 1;
    int j = int((y - trn001.ymin_r) / trn002.dy_rect) + 1;
    i = std::max(1, std::min(i, trn002.nx_rect));
    j = std::max(1, std::min(j, trn002.ny_rect));
    return trn002.qrect(i, j);
}

// The grid cell's value under a position, or -999 outside.
float cell(float x, float y) {
    int32_t ii = 0, jj = 0;
    return rechxy(grid_in_force(), x, y, ii, jj) ? altitude.zp(ii, jj) : -999.0f;
}

class GetLzReal : public ::testing::Test {
protected:
    void SetUp() override {
        RG_REQUIRE_DATA();
        ASSERT_TRUE(rg_fixture::load_demo_terrain());
        rd_fpl_4.tp_septhr = 1500.0f;
        loca00.dzmax_cup = 50.0f;
        for (int k = 0; k <= 4; ++k) lz0000.quse(k) = true;
        demo = rg_test::data_file("cup/DEMO_points.cup").string();
        france = rg_test::data_file("cup/France.cup").string();
    }
    std::string run(bool qrcmp = false) {
        testing::internal::CaptureStdout();
        lz = *get_lz(landscape_in_force(), fields_of(lz0000), qrcmp, glide_params_in_force()).table;
        return testing::internal::GetCapturedStdout();
    }
    rg_test::ReaderEnv env;
    Fields lz;  // the table the last run gathered
    std::string demo, france;
};

}  // namespace

TEST_F(GetLzReal, DemoFieldsOverTheDemoGrid) {
    const std::vector<Field> fields = landable(demo);
    ASSERT_EQ(fields.size(), 16u);
    std::map<std::string, Field> by_name;
    int expected = 0;
    for (const Field& f : fields) {
        by_name[f.name] = f;
        if (inside_window_and_flagged(f.x, f.y)) ++expected;
    }
    // No two of the file's fields lie within 1500 m of each other in both x and y.
    for (std::size_t a = 0; a < fields.size(); ++a)
        for (std::size_t b = a + 1; b < fields.size(); ++b)
            ASSERT_FALSE(std::fabs(fields[a].x - fields[b].x) < 1500.0f && std::fabs(fields[a].y - fields[b].y) < 1500.0f);

    loca00.nbcup = 1;
    rguard01.cupfile(1) = demo;
    const std::string console = run();
    ASSERT_EQ(lz.nb_lnd(), expected);
    EXPECT_NE(console.find(" 16 landable areas read in .cup file(s)"), std::string::npos);
    EXPECT_NE(console.find(" 0 duplicates found"), std::string::npos);
    bool any_class = false;
    for (int i = 1; i <= lz.nb_lnd(); ++i) {
        const airport& a = lz.apt(i);
        ASSERT_EQ(by_name.count(a.nam), 1u) << a.nam;
        const Field& f = by_name[a.nam];
        EXPECT_FLOAT_EQ(a.x, f.x);
        EXPECT_FLOAT_EQ(a.y, f.y);
        EXPECT_FLOAT_EQ(a.z, cell(f.x, f.y)) << a.nam;
        EXPECT_GT(a.z, 100.0f) << a.nam;  // every field lies on the grid, none in the sea
        const int style = f.code % 1000;
        EXPECT_EQ(a.stl, style);
        EXPECT_EQ(a.dif, style == 3 ? 2 : 0) << a.nam;  // the file carries no class tags
        any_class = any_class || a.dif > 0;
        EXPECT_TRUE(a.sel);
    }
    EXPECT_EQ(lz.qseldif(), any_class);

    // Sorted from Orio's position: Orio first, then by growing distance.
    const Field& orio = by_name["Orio"];
    std::vector<airport> table = lz.apts;
    sort_lz(table, orio.x, orio.y);
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0].nam, "Orio");
    float prev = 0.0f;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const float d = std::hypot(table[i].x - orio.x, table[i].y - orio.y);
        EXPECT_GE(d, prev) << i;
        prev = d;
    }
}

// The same file twice: every field of the second is a duplicate of the first's; France.cup, 1218
// fields far to the west, adds nothing to this window.
TEST_F(GetLzReal, DuplicatesAcrossFilesAndFieldsOutsideTheWindow) {
    loca00.nbcup = 1;
    rguard01.cupfile(1) = demo;
    run();
    const int32_t alone = lz.nb_lnd();
    ASSERT_GT(alone, 0);

    loca00.nbcup = 3;
    rguard01.cupfile(2) = france;
    rguard01.cupfile(3) = demo;
    const std::string console = run();
    EXPECT_EQ(lz.nb_lnd(), alone);
    EXPECT_NE(console.find(" " + std::to_string(16 + 1218 + 16) + " landable areas read in .cup file(s)"),
              std::string::npos);
    EXPECT_NE(console.find(" " + std::to_string(alone) + " duplicates found"), std::string::npos);
}

// With -chk: a CSV beside the CUP file whose rows are the fields whose stored elevation differs from
// the grid cell by more than 50 m, with the cell's rounded value.
TEST_F(GetLzReal, AltitudeCheckCsvMatchesTheGridCells) {
    const std::string cup = env.path("DEMO_points.cup").string();
    std::filesystem::copy_file(demo, cup);
    rguard00.qcheck_cup = true;
    loca00.nbcup = 1;
    rguard01.cupfile(1) = cup;
    run();
    EXPECT_EQ(lz.nb_lnd(), 0);  // no airport file, and no CUP field enters during the check

    std::map<std::string, Field> expected;
    for (const Field& f : landable(cup)) {
        const float g = cell(f.x, f.y);
        if (g != -999.0f && std::fabs(float(f.elev) - g) > 50.0f) expected[f.name] = f;
    }
    std::istringstream in(rg_test::read_file(env.path("DEMO_points.csv")));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "Name;Alt;Gnd;Err");
    int rows = 0;
    while (std::getline(in, line)) {
        ++rows;
        ASSERT_GE(line.size(), 36u + 18u) << line;
        const std::string name = trimmed(line.substr(0, 36));
        ASSERT_EQ(expected.count(name), 1u) << name;
        const Field& f = expected[name];
        const int alt = std::stoi(line.substr(37, 5));
        const int gnd = std::stoi(line.substr(43, 5));
        const int err = std::stoi(line.substr(49, 5));
        EXPECT_EQ(alt, f.elev) << name;
        EXPECT_EQ(gnd, int(std::lround(cell(f.x, f.y)))) << name;
        EXPECT_EQ(err, alt - gnd) << name;
    }
    EXPECT_EQ(rows, int(expected.size()));
    EXPECT_GT(rows, 0);  // the sample file has at least one field whose elevation is off
}
