// The landing-zone table from generated airport and CUP files over an in-memory terrain whose frame
// comes from a generated .trn: window and rectangle filters, duplicates, classes, selection, sorting
// and the altitude-check CSV.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/geogra.hpp"
#include "fixtures/apt_writer.hpp"
#include "fixtures/glide_terrain.hpp"
#include "fixtures/reader_env.hpp"
#include "fixtures/terrain_fixtures.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/utm.hpp"
#include "terrain/read_trn.hpp"
#include "reach/get_lz.hpp"
#include "shared/app_records.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

using namespace rg_fixture;
namespace fs = std::filesystem;

namespace {

// Terrain elevation of the tests: a tilted plane, so that every cell has its own height.
float tilted(float x, float y) { return 100.0f + 0.01f * x + 0.02f * y; }

struct Place {
    std::string name;
    float x, y;
};

// A CUP coordinate pair ("DDMM.mmmN", "DDDMM.mmmE") of a landscape position.
std::string cup_latlon(float x, float y) {
    float lat = 0, lon = 0;
    xytolatlon(projection_in_force(), x, y, lat, lon);
    auto part = [](double v, int deg_digits, char pos, char neg) {
        const char h = v >= 0 ? pos : neg;
        v = std::fabs(v);
        int d = int(v);
        double m = (v - d) * 60.0;
        char b[32];
        std::snprintf(b, sizeof b, "%0*d%06.3f%c", deg_digits, d, m, h);
        return std::string(b);
    };
    return part(lat, 2, 'N', 'S') + "," + part(lon, 3, 'E', 'W');
}

struct CupField {
    std::string name;
    float x, y;
    int style;
    std::string desc;
    float elev = 0.0f;
};

std::string cup_text(const std::vector<CupField>& fields) {
    std::string s = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
    for (const auto& f : fields) {
        char e[32];
        std::snprintf(e, sizeof e, "%.1fm", f.elev);
        s += "\"" + f.name + "\",C,IT," + cup_latlon(f.x, f.y) + "," + e + "," + std::to_string(f.style) +
             ",90,800m,,\"" + f.desc + "\"\r\n";
    }
    return s;
}

class GetLz : public ::testing::Test {
protected:
    void SetUp() override {
        TrnGrid g;
        g.lng = g.larg = 301;
        write_trn(env.path("frame.trn"), g);
        float rxm = 0, rym = 0;
        ASSERT_EQ(utm_init(env.path("frame.trn").string(), rxm, rym), 1);
        GlideTerrain t = flat_plane(0.0f, 301);
        t.z = tilted;
        install_terrain(t);
        // 3 x 3 rectangles of interest, all flagged but the north-western one (3, 3).
        trn002.nx_rect = trn002.ny_rect = 3;
        trn002.dx_rect = (trn001.xmax_r - trn001.xmin_r) / 3.0f;
        trn002.dy_rect = (trn001.ymax_r - trn001.ymin_r) / 3.0f;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) trn002.qrect(i, j) = !(i == 3 && j == 3);
        rd_fpl_4.tp_septhr = 1500.0f;
        loca00.dzmax_cup = 50.0f;
        loca00.fcalc = 40.0f;
        for (int k = 0; k <= 4; ++k) in_force.quse(k) = true;
    }

    // The gathering with the table in force `in_force`; its table goes to `lz`.
    LandingFieldsRead gather(bool qrcmp = false) {
        LandingFieldsRead r = get_lz(landscape_in_force(), in_force, qrcmp, glide_params_in_force(), files_kept);
        lz = *r.table;
        return r;
    }

    void airports(const std::vector<Place>& ps) {
        std::vector<rg_test::AptFixtureRecord> recs;
        for (const auto& p : ps) {
            float lat = 0, lon = 0;
            xytolatlon(projection_in_force(), p.x, p.y, lat, lon);
            recs.push_back(rg_test::AptFixtureRecord::airport(p.name, lat, lon, 0.0f, 90.0, 800, 1));
        }
        rg_test::write_apt_fixture(env.path("land.apt"), recs);
        rguard01.aptfile = env.path("land.apt").string();
    }
    void cups(const std::vector<std::vector<CupField>>& files, const std::string& stem = "f") {
        loca00.nbcup = int32_t(files.size());
        for (std::size_t k = 0; k < files.size(); ++k) {
            const auto p = env.path(stem + std::to_string(k + 1) + ".cup");
            rg_test::write_file(p, cup_text(files[k]));
            rguard01.cupfile(int(k) + 1) = p.string();
        }
    }
    // Record index of a name in the table gathered, 0 when absent.
    int find(const std::string& name) const {
        for (int i = 1; i <= lz.nb_lnd(); ++i)
            if (lz.apt(i).nam == name) return i;
        return 0;
    }

    rg_test::ReaderEnv env;
    Fields in_force;  // the table in force: its class flags, and the user's choices of a rebuild
    FieldFilesKept* files_kept = nullptr;  // the run's readings of the field files (none: read afresh)
    Fields lz;        // the table the last gathering gave
};

// Cell under a position, as the grid stores it: the node at the centre of the 90 m cell.
float cell_height(float x, float y) {
    return tilted((std::floor(x / 90.0f) + 0.5f) * 90.0f, (std::floor(y / 90.0f) + 0.5f) * 90.0f);
}

}  // namespace

TEST_F(GetLz, WindowRectanglesAndDuplicates) {
    airports({{"AP1", 5000, 5000}, {"AP2", 5010, 5000},          // 10 m apart: both kept
              {"AP3", 25000, 25000},                             // unflagged rectangle
              {"AP4", -3000, 5000}});                            // outside the window
    cups({{{"F1", 5000, 5010, 2, ""},                            // 10 m from AP1: duplicate
           {"F2", 6600, 5000, 2, ""},                            // 1600 m in x from AP1: kept
           {"F3", 7900, 6300, 2, ""},                            // 1300 m from F2 in x and y: duplicate
           {"F4", 6600, 6700, 2, ""},                            // 1700 m in y from F2: kept
           {"F5", 25000, 25500, 3, ""}},                         // unflagged rectangle
          {{"G1", 6650, 6650, 5, ""},                            // second file, duplicate of F4
           {"G2", 12000, 12000, 4, ""}}});
    gather();
    ASSERT_EQ(lz.nb_lnd(), 5);
    const char* order[] = {"AP1", "AP2", "F2", "F4", "G2"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lz.apt(i + 1).nam, order[i]);
    for (int i = 1; i <= 5; ++i) {
        const airport& a = lz.apt(i);
        EXPECT_FLOAT_EQ(a.z, cell_height(a.x, a.y)) << a.nam;
        EXPECT_TRUE(a.sel);
    }
    EXPECT_NEAR(lz.apt(3).x, 6600.0f, 3.0f);
    EXPECT_NEAR(lz.apt(3).y, 5000.0f, 3.0f);
    EXPECT_EQ(lz.apt(1).stl, 5);  // hard runway
    EXPECT_EQ(lz.apt(1).dif, 0);

    // Show_unreachable lets the CUP field of the unflagged rectangle in, never the airport.
    trn002.qshow_unreach = true;
    gather();
    EXPECT_EQ(lz.nb_lnd(), 6);
    EXPECT_GT(find("F5"), 0);
    EXPECT_EQ(find("AP3"), 0);
}

TEST_F(GetLz, ClassesFromStyleAndTag) {
    cups({{{"S3", 3000, 3000, 3, "field"},            // outlanding, no class: 2
           {"S2", 6000, 3000, 2, ""},                 // grass: 0
           {"S5TD", 9000, 3000, 5, "hard {TD}"},      // class 4
           {"S3M", 12000, 3000, 3, "{M}"},            // class 2
           {"S4E", 15000, 3000, 4, "{E}"}}});         // class 1
    gather();
    ASSERT_EQ(lz.nb_lnd(), 5);
    struct Want {
        const char* name;
        int stl, dif;
    } want[] = {{"S3", 3, 2}, {"S2", 2, 0}, {"S5TD", 5, 4}, {"S3M", 3, 2}, {"S4E", 4, 1}};
    for (const auto& w : want) {
        const int i = find(w.name);
        ASSERT_GT(i, 0) << w.name;
        EXPECT_EQ(lz.apt(i).stl, w.stl) << w.name;
        EXPECT_EQ(lz.apt(i).dif, w.dif) << w.name;
    }
    EXPECT_TRUE(lz.qseldif());

    cups({{{"S2", 6000, 3000, 2, ""}, {"S5", 9000, 3000, 5, ""}}});
    gather();
    EXPECT_FALSE(lz.qseldif());
}

TEST_F(GetLz, SelectionFromClassFlagsAndTheUsersChoices) {
    cups({{{"A", 3000, 3000, 2, ""}, {"B", 6000, 3000, 2, ""}, {"C", 9000, 3000, 3, ""}}});
    in_force.quse(2) = false;
    gather();
    ASSERT_EQ(lz.nb_lnd(), 3);
    EXPECT_TRUE(lz.apt(find("A")).sel);
    EXPECT_TRUE(lz.apt(find("B")).sel);
    EXPECT_FALSE(lz.apt(find("C")).sel);  // class 2 off

    // The user deselects B and selects C: a rebuild keeps both choices, whatever the order.
    in_force = lz;
    in_force.apt(find("B")).sel = false;
    in_force.apt(find("C")).sel = true;
    sort_lz(in_force.apts, 20000.0f, 3000.0f);
    gather(true);
    EXPECT_TRUE(lz.apt(find("A")).sel);
    EXPECT_FALSE(lz.apt(find("B")).sel);
    EXPECT_TRUE(lz.apt(find("C")).sel);
    // A fresh build forgets them.
    gather();
    EXPECT_TRUE(lz.apt(find("B")).sel);
    EXPECT_FALSE(lz.apt(find("C")).sel);

    // With a landing-area list the list decides, and the choices are not restored.
    in_force = lz;
    in_force.apt(find("B")).sel = false;
    in_force.apt(find("C")).sel = true;
    rg_test::write_file(env.path("list.txt"), "B\n");
    rguard01.listfile = env.path("list.txt").string();
    gather(true);
    EXPECT_FALSE(lz.apt(find("A")).sel);
    EXPECT_TRUE(lz.apt(find("B")).sel);
    EXPECT_FALSE(lz.apt(find("C")).sel);
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(lz.quse(k), k == lz.apt(find("B")).dif) << k;
    // A list that cannot be read: the class flags decide, the user's choices kept on a rebuild.
    in_force = lz;
    in_force.apt(find("C")).sel = true;
    rguard01.listfile = env.path("missing.txt").string();
    gather(true);
    EXPECT_FALSE(lz.apt(find("A")).sel);
    EXPECT_TRUE(lz.apt(find("C")).sel);
    // A fresh build with it selects by the class flags alone, whatever the table held before.
    in_force = lz;
    for (airport& a : in_force.apts) a.sel = false;
    gather();
    EXPECT_TRUE(lz.apt(find("A")).sel);
    EXPECT_TRUE(lz.apt(find("B")).sel);
    EXPECT_EQ(lz.apt(find("C")).sel, lz.quse(lz.apt(find("C")).dif));
}

// A generated table: airports and CUP fields (two files) on a lattice 1700 m apart, so that none is a
// duplicate, in and out of the window and of the unflagged rectangle, of classes 0 and 2, class 2 off.
// Gathered twice, the tables are the same value and hold, in file order, what the test counts itself;
// the window's record is not written. A run that keeps the files' readings reads the airport file once
// while it is unchanged, and again once it changed.
TEST_F(GetLz, AGeneratedTableIsTheSameValueTwiceAndWritesNoRecord) {
    std::mt19937 rng(20261216);
    struct Want {
        std::string name;
        int dif;
    };
    std::vector<Place> apt_places;
    std::vector<std::vector<CupField>> cup_files(2);
    std::vector<std::vector<Want>> wants(3);  // the airports', then each CUP file's
    const float x0 = trn001.xmin_r, x1 = trn001.xmax_r, y0 = trn001.ymin_r, y1 = trn001.ymax_r;
    const float third_x = (x1 - x0) / 3.0f, third_y = (y1 - y0) / 3.0f;
    int k = 0;
    for (int i = -2; i < 20; ++i)
        for (int j = -2; j < 20; ++j) {
            const float x = x0 + 500.0f + 1700.0f * float(i), y = y0 + 500.0f + 1700.0f * float(j);
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            const bool flagged = inside && !(x - x0 >= 2.0f * third_x && y - y0 >= 2.0f * third_y);
            const unsigned what = unsigned(rng() % 4);  // 0 nothing, 1 an airport, 2 and 3 a field of a file
            const std::string name = (what == 1 ? "A" : "C") + std::to_string(++k);
            if (what == 1) {
                apt_places.push_back({name, x, y});
                if (flagged) wants[0].push_back({name, 0});
            } else if (what >= 2) {
                const int style = rng() % 2 ? 3 : 2;
                cup_files[what - 2].push_back({name, x, y, style, ""});
                if (flagged) wants[what - 1].push_back({name, style == 3 ? 2 : 0});
            }
        }
    airports(apt_places);
    cups(cup_files);
    in_force.quse(2) = false;
    std::vector<Want> want;
    for (const auto& w : wants) want.insert(want.end(), w.begin(), w.end());
    ASSERT_GT(want.size(), 50u);

    // The window's record holds something else, which the gathering leaves as it is.
    lz0000.nb_lnd = 1;
    lz0000.apt(1).nam = "Sentinel";
    lz0000.apt(2).nam = "Beyond";
    lz0000.quse(3) = true;
    const lz0000_t before = lz0000;

    testing::internal::CaptureStdout();
    gather();
    const Fields first = lz;
    gather();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(lz == first);
    ASSERT_EQ(first.nb_lnd(), int32_t(want.size()));
    for (int32_t i = 1; i <= first.nb_lnd(); ++i) {
        const Want& w = want[std::size_t(i - 1)];
        EXPECT_EQ(first.apt(i).nam, w.name) << i;
        EXPECT_EQ(first.apt(i).dif, w.dif) << w.name;
        EXPECT_EQ(first.apt(i).sel, w.dif != 2) << w.name;
    }
    EXPECT_EQ(first.quse.v, in_force.quse.v);
    EXPECT_EQ(lz0000.nb_lnd, before.nb_lnd);
    EXPECT_TRUE(lz0000.apt.v == before.apt.v);
    EXPECT_EQ(lz0000.quse.v, before.quse.v);

    // A run that keeps the readings: the same table from the airport file and the CUP files kept.
    FieldFilesKept keeping;
    files_kept = &keeping;
    const auto gathered = [this] {
        testing::internal::CaptureStdout();
        gather();
        testing::internal::GetCapturedStdout();
        return lz;
    };
    EXPECT_TRUE(gathered() == first);
    EXPECT_EQ(keeping.readings.size(), 3u);
    // An airport renamed behind the run's back, the file's size and time unchanged: not read again.
    const fs::path apt = rguard01.aptfile;
    const auto time = rg_test::write_time_ns(apt);
    ASSERT_FALSE(wants[0].empty());
    const std::string renamed = "B" + wants[0][0].name.substr(1);
    std::vector<Place> changed = apt_places;
    for (Place& p : changed)
        if (p.name == wants[0][0].name) p.name = renamed;
    airports(changed);
    rg_test::put_write_time_back(apt, time);
    EXPECT_TRUE(gathered() == first);
    // One airport more: read again, as a fresh reading reads it.
    changed.push_back({"Added", 3000.0f, 3000.0f});
    airports(changed);
    const Fields again = gathered();
    EXPECT_EQ(keeping.readings.size(), 3u);
    files_kept = nullptr;
    EXPECT_TRUE(gathered() == again);
    EXPECT_EQ(again.nb_lnd(), first.nb_lnd() + 1);
    EXPECT_EQ(again.apt(1).nam, renamed);
    EXPECT_EQ(again.apt(int32_t(wants[0].size()) + 1).nam, "Added");
}

// What the gathering could not use is given back, each with the input it comes from: a landing-area
// list that cannot be read (the class flags then decide), its names that name no field read, a list
// that selects none of the fields near the flight; a CUP file without a landable field; the fields past
// the table's room. A list naming a field read but far from the flight names something.
TEST_F(GetLz, WhatCannotBeUsedIsGivenBack) {
    const fs::path folder = env.path("folder.txt");
    fs::create_directories(folder);
    rg_test::write_file(env.path("none.cup"), "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n");
    struct Case {
        const char* what;
        std::string list;      // the list's text; "<none>": no list set; "<missing>", "<folder>"
        bool empty_cup;        // a second CUP file without a landable field
        std::vector<int> sel;  // A, B and C selected (Far lies outside the window: not in the table)
        bool selects_none;
        std::vector<std::pair<std::string, std::string>> lost;  // input's file name, part of the text
    };
    const std::vector<Case> cases = {
        {"no list", "<none>", false, {1, 1, 1}, false, {}},
        {"a whole list", "A\nC\n", false, {1, 0, 1}, false, {}},
        {"a list naming a field far from the flight", "A\nFar\n", false, {1, 0, 0}, false, {}},
        {"a missing list", "<missing>", false, {1, 1, 1}, false,
         {{"missing.txt", "cannot be read (No such file or directory): every field of the classes in use is taken"}}},
        {"a folder", "<folder>", false, {1, 1, 1}, false, {{"folder.txt", "cannot be read (it is a folder)"}}},
        {"misspelt names", "A\nBb\n\nCc\nBb\n", false, {1, 0, 0}, false,
         {{"list.txt", "2 name(s) naming no field: \"Bb\", \"Cc\""}}},
        {"a list of far fields only", "Far\n", false, {0, 0, 0}, true,
         {{"list.txt", "selects none of the 3 fields near the flight"}}},
        {"an empty list", "", false, {0, 0, 0}, true, {{"list.txt", "selects none of the 3 fields near the flight"}}},
        {"a CUP file without a landable field", "<none>", true, {1, 1, 1}, false,
         {{"none.cup", "no landable field (style 2 to 5) in it"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cups({{{"A", 3000, 3000, 2, ""}, {"B", 6000, 3000, 2, ""}, {"C", 9000, 3000, 3, ""}, {"Far", -30000, 3000, 2, ""}}});
        if (c.empty_cup) {
            loca00.nbcup = 2;
            rguard01.cupfile(2) = env.path("none.cup").string();
        }
        rguard01.listfile.clear();
        if (c.list == "<missing>") rguard01.listfile = env.path("missing.txt").string();
        else if (c.list == "<folder>") rguard01.listfile = folder.string();
        else if (c.list != "<none>") {
            rg_test::write_file(env.path("list.txt"), c.list);
            rguard01.listfile = env.path("list.txt").string();
        }
        for (int k = 0; k <= 4; ++k) in_force.quse(k) = true;
        const LandingFieldsRead r = gather();
        ASSERT_EQ(lz.nb_lnd(), 3);
        EXPECT_EQ((std::vector<int>{lz.apt(find("A")).sel, lz.apt(find("B")).sel, lz.apt(find("C")).sel}),
                  c.sel);
        EXPECT_EQ(r.list_selects_none, c.selects_none);
        ASSERT_EQ(r.shortfalls.size(), c.lost.size());
        for (std::size_t k = 0; k < c.lost.size(); ++k) {
            EXPECT_EQ(fs::path(r.shortfalls[k].file).filename(), c.lost[k].first);
            EXPECT_NE(r.shortfalls[k].what.find(c.lost[k].second), std::string::npos) << r.shortfalls[k].what;
        }
    }
}

// Fields past the room of the table are left out and told once, with the file that brought the first.
TEST_F(GetLz, FieldsPastTheTableAreToldWithTheirFile) {
    rd_fpl_4.tp_septhr = 10.0f;
    std::vector<CupField> many;
    for (int i = 0; i < 46; ++i)
        for (int j = 0; j < 46; ++j) many.push_back({"F" + std::to_string(i) + "_" + std::to_string(j), 2000.0f + 100.0f * i, 2000.0f + 100.0f * j, 2, ""});
    cups({many});
    const LandingFieldsRead r = gather();
    EXPECT_EQ(lz.nb_lnd(), maxlnd);
    ASSERT_EQ(r.shortfalls.size(), 1u);
    EXPECT_EQ(r.shortfalls[0].file, env.path("f1.cup").string());
    EXPECT_EQ(r.shortfalls[0].what, std::to_string(46 * 46 - maxlnd) + " field(s) left out: the landing-zone table is full (2000 fields)");
}

TEST_F(GetLz, SortByDistanceKeepsTiesInOrder) {
    cups({{{"E1", 9000, 9000, 2, ""}, {"W", 3000, 9000, 2, ""}, {"E2", 9000, 12000, 2, ""},
           {"N", 6000, 15000, 2, ""}, {"S", 6000, 3000, 2, ""}}});
    gather();
    ASSERT_EQ(lz.nb_lnd(), 5);
    // From (6000, 9000): W and E1 at 3000 m, E2 at 4243 m, N and S at 6000 m.
    const float cx = 6000.0f, cy = 9000.0f;
    // Put W and E1 at exactly the same distance from the sorting point.
    const float dw = std::hypot(lz.apt(find("W")).x - cx, lz.apt(find("W")).y - cy);
    lz.apt(find("E1")).x = cx + dw;
    lz.apt(find("E1")).y = cy;
    lz.apt(find("N")).y = cy + 6000.0f;
    lz.apt(find("N")).x = cx;
    lz.apt(find("S")).y = cy - 6000.0f;
    lz.apt(find("S")).x = cx;
    std::vector<airport> table = lz.apts;
    std::vector<std::string> before;
    for (int i = 1; i <= 5; ++i) before.push_back(lz.apt(i).nam);
    sort_lz(table, cx, cy);
    const char* order[] = {"E1", "W", "E2", "N", "S"};
    ASSERT_EQ(table.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(table[std::size_t(i)].nam, order[i]) << i;
    // The table sorted is the caller's: the landing-zone table keeps its order.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(lz.apt(i).nam, before[std::size_t(i - 1)]) << i;

    // One record, or none: nothing changes.
    table.resize(1);
    sort_lz(table, 0.0f, 0.0f);
    EXPECT_EQ(table[0].nam, "E1");
    table.clear();
    sort_lz(table, 0.0f, 0.0f);
    EXPECT_TRUE(table.empty());
}

TEST_F(GetLz, AltitudeCheckCsv) {
    rguard00.qcheck_cup = true;
    airports({{"AP1", 5000, 5000}});
    const float xa = 3000, ya = 3000, xb = 6000, yb = 4000, xc = 9000, yc = 5000;
    const float ga = cell_height(xa, ya), gb = cell_height(xb, yb), gc = cell_height(xc, yc);
    cups({{{"Close", xa, ya, 3, "", ga + 40.0f},           // within 50 m: no row
           {"St. Off", xb, yb, 3, "", gb + 80.0f},         // 80 m off
           {"Low, field", xc, yc, 3, "", gc - 60.0f},      // 60 m below; its comma becomes a separator
           {"Away", -5000, 3000, 3, "", 3000.0f}}});       // outside the grid: never reported
    gather();
    // Only the airport enters the table during the check.
    EXPECT_EQ(lz.nb_lnd(), 1);
    const std::string csv = rg_test::read_file(env.path("f1.csv"));
    auto pad = [](std::string s) {
        s.resize(36, ' ');
        return s;
    };
    auto num5 = [](int v) {
        char b[16];
        std::snprintf(b, sizeof b, "%5d", v);
        return std::string(b);
    };
    const int eb = int(std::lround(gb + 80.0f)), ec = int(std::lround(gc - 60.0f));
    const int rb = int(std::lround(gb)), rc = int(std::lround(gc));
    const std::string want = "Name;Alt;Gnd;Err\n" + pad("St, Off") + ";" + num5(eb) + ";" + num5(rb) + ";" +
                             num5(eb - rb) + "\n" + pad("\"Low; field\"") + ";" + num5(ec) + ";" + num5(rc) + ";" +
                             num5(ec - rc) + "\n";
    EXPECT_EQ(csv, want);
    EXPECT_NE(env.log().find("f1.csv : 2 altitude corrections"), std::string::npos);
}

TEST_F(GetLz, AltitudeCheckCsvNames) {
    EXPECT_EQ(chk_csv_name("/data/Fields.cup"), "/data/Fields.csv");
    EXPECT_EQ(chk_csv_name("/data/Fields.CUP"), "/data/Fields.CUP.csv");
    EXPECT_EQ(chk_csv_name("/data/a.cup.cup"), "/data/a.csv");
    EXPECT_EQ(chk_csv_name("/data/x.cupx"), "/data/x.csv");
    // A file with no difference holds only the header.
    rguard00.qcheck_cup = true;
    cups({{{"Fine", 3000, 3000, 3, "", cell_height(3000, 3000)}}}, "g");
    gather();
    EXPECT_EQ(rg_test::read_file(env.path("g1.csv")), "Name;Alt;Gnd;Err\n");
}

TEST_F(GetLz, UnreadableFilesAreReportedAndSkipped) {
    rguard01.aptfile = env.path("missing.apt").string();
    loca00.nbcup = 2;
    rguard01.cupfile(1) = env.path("missing.cup").string();
    rg_test::write_file(env.path("ok.cup"), cup_text({{"OK", 3000, 3000, 2, ""}}));
    rguard01.cupfile(2) = env.path("ok.cup").string();
    gather();
    EXPECT_EQ(lz.nb_lnd(), 1);
    EXPECT_EQ(lz.apt(1).nam, "OK");
    EXPECT_NE(env.log().find("missing.apt : Error"), std::string::npos);
    EXPECT_NE(env.log().find("missing.cup"), std::string::npos);
}

// A run that keeps the CUP files' readings (a batch run) reads a file once while it is unchanged: a
// later flight's table, shortfalls and log lines are those a fresh reading gives; a file changed in
// between is read again.
TEST_F(GetLz, AKeptReadingGivesWhatAFreshReadingGives) {
    rguard02.qbatch = true;      // the readers log what they meet, as in a batch run
    verdbg00.qtrace_log = true;  // the reading's trace in the log too
    const std::vector<CupField> fields{{"F1", 5000, 5010, 2, ""}, {"F2", 6600, 5000, 4, ""}, {"F3", 25000, 25500, 3, ""}};
    cups({fields});
    const fs::path cup = rguard01.cupfile(1);
    // A line the reader leaves out, said in the log, and one value it ignores.
    rg_test::write_file(cup, cup_text(fields) + "\"BAD\",C,IT,99XX.000N,00800.000E,100.0m,2,90,800m,,\r\n" +
                                 "\"F4\",C,IT," + cup_latlon(12000, 12000) + ",100.0m,2,90,wide,,\r\n");
    struct Outcome {
        std::vector<std::string> table;  // each record: name, place, height, class, selection
        std::vector<std::string> shortfalls;
        std::string log;
        bool operator==(const Outcome&) const = default;
    };
    const auto load = [this] {
        fs::remove("test.log");
        const LandingFieldsRead read = gather();
        Outcome o;
        for (int i = 1; i <= lz.nb_lnd(); ++i) {
            const airport& a = lz.apt(i);
            o.table.push_back(a.nam + " " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
                              std::to_string(a.z) + " " + std::to_string(a.dif) + (a.sel ? " T" : " F"));
        }
        for (const Shortfall& s : read.shortfalls) o.shortfalls.push_back(s.file + ": " + s.what);
        o.log = rg_test::read_file("test.log");
        return o;
    };
    ::testing::internal::CaptureStdout();
    const Outcome fresh = load();  // no reading kept
    ASSERT_EQ(fresh.table.size(), 3u) << ::testing::PrintToString(fresh.table);
    ASSERT_NE(fresh.log.find("BAD"), std::string::npos) << fresh.log;
    ASSERT_NE(fresh.log.find("landable areas read"), std::string::npos) << fresh.log;
    ASSERT_FALSE(fresh.shortfalls.empty());

    FieldFilesKept keeping;
    files_kept = &keeping;
    EXPECT_EQ(load(), fresh);
    ASSERT_EQ(keeping.readings.size(), 1u);
    EXPECT_EQ(load(), fresh);
    // The second flight took the reading kept: the same file's text changed behind the run's back,
    // same size and time, is not seen.
    const auto time = rg_test::write_time_ns(cup);
    std::string text = rg_test::read_file(cup);
    text.replace(text.find("\"F2\""), 4, "\"F9\"");
    rg_test::write_file(cup, text);
    rg_test::put_write_time_back(cup, time);
    EXPECT_EQ(load(), fresh);
    // Changed (another size): read again, as a fresh reading reads it.
    rg_test::write_file(cup, text + "\"F5\",C,IT," + cup_latlon(8000, 8000) + ",100.0m,2,90,800m,,\r\n");
    const Outcome again = load();
    EXPECT_EQ(keeping.readings.size(), 1u);
    files_kept = nullptr;
    const Outcome fresh_again = load();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(again, fresh_again);
    EXPECT_NE(::testing::PrintToString(again.table).find("F9"), std::string::npos);
    EXPECT_EQ(again.table.size(), 4u) << ::testing::PrintToString(again.table);
}
