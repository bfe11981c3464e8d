// The three-line map-area file: its layout, its reading, the proposed area and the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "setup_programs/map_area_form.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using setup::MapArea;

namespace {

TEST(MapAreaForm, WrittenLayout) {
    MapArea a;
    a.lat_min = 45.0;
    a.lat_max = 46.5;
    a.lon_min = 5.25;
    a.lon_max = 7.0;
    // Each number right-aligned in 16 characters with 7 decimals, then one blank: 68 characters.
    const std::string line1 = std::string(6, ' ') + "45.0000000" + std::string(7, ' ') + "46.5000000" +
                              std::string(8, ' ') + "5.2500000" + std::string(8, ' ') + "7.0000000" + " ";
    ASSERT_EQ(line1.size(), 68u);
    EXPECT_EQ(setup::format_map_area(a), line1 + "\n \n 0\n");
    a.terrain = "/maps/T.trn";
    a.delete_grid = true;
    a.lat_min = -12.5;
    EXPECT_EQ(setup::format_map_area(a).substr(0, 17), std::string(5, ' ') + "-12.5000000 ");
    EXPECT_EQ(setup::format_map_area(a).substr(68), "\n/maps/T.trn\n 1\n");
}

TEST(MapAreaForm, ReadBack) {
    struct Case {
        std::string text;
        bool ok;
        MapArea want;
    };
    const Case cases[] = {
        {"44.5,46.8 4.8, 7.4\n/m/T.trn  \n 1\n", true, {44.5, 46.8, 4.8, 7.4, "/m/T.trn", true}},
        {"44.5 46.8 4.8 7.4\r\n \r\n 0\r\n", true, {44.5, 46.8, 4.8, 7.4, "", false}},
        {"44.5 46.8 4.8 7.4\n", true, {44.5, 46.8, 4.8, 7.4, "", false}},  // lines 2 and 3 missing
        {"44.5 46.8 4.8\n \n 0\n", false, {}},                             // three numbers
        {"44.5 46.8 x 7.4\n \n 0\n", false, {}},
        {"44.5 46.8 4.8 7.4\n \n yes\n", false, {}},                       // line 3 not a whole number
        {"", false, {}},
    };
    for (const Case& c : cases) {
        MapArea a;
        std::string why;
        ASSERT_EQ(setup::parse_map_area(c.text, a, why), c.ok) << c.text << " " << why;
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(a.lat_min, c.want.lat_min);
        EXPECT_DOUBLE_EQ(a.lat_max, c.want.lat_max);
        EXPECT_DOUBLE_EQ(a.lon_min, c.want.lon_min);
        EXPECT_DOUBLE_EQ(a.lon_max, c.want.lon_max);
        EXPECT_EQ(a.terrain, c.want.terrain);
        EXPECT_EQ(a.delete_grid, c.want.delete_grid);
    }
    // What is written reads back the same.
    MapArea w{45.1234567, 46.5, -5.25, 7.0, "/x/y.trn", true}, r;
    std::string why;
    ASSERT_TRUE(setup::parse_map_area(setup::format_map_area(w), r, why));
    EXPECT_DOUBLE_EQ(r.lat_min, 45.1234567);
    EXPECT_EQ(r.terrain, "/x/y.trn");
}

// The file is split as every settings text is: each line end (LF, CRLF, CR alone) and each encoding
// a Windows editor writes gives the same area, never empty values.
TEST(MapAreaForm, EveryLineEndAndEncodingReadsTheSameArea) {
    const std::vector<std::string> lines = {"44.5 46.8 4.8 7.4", "/m/Évian.trn", " 1"};
    auto utf16le = [](const std::string& ascii_or_utf8) {
        std::string out = "\xFF\xFE";
        // The test text is ASCII but for one two-byte letter (É: U+00C9).
        for (std::size_t i = 0; i < ascii_or_utf8.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(ascii_or_utf8[i]);
            if (c == 0xC3) {
                out += static_cast<char>(0xC0 | (static_cast<unsigned char>(ascii_or_utf8[++i]) & 0x3F));
                out += '\0';
            } else {
                out += static_cast<char>(c);
                out += '\0';
            }
        }
        return out;
    };
    int tried = 0;
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const std::string& l : lines) text += l + end;
        for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, utf16le(text)}) {
            SCOPED_TRACE(std::to_string(tried));
            ++tried;
            MapArea a;
            std::string why;
            ASSERT_TRUE(setup::parse_map_area(bytes, a, why)) << why;
            EXPECT_DOUBLE_EQ(a.lat_min, 44.5);
            EXPECT_DOUBLE_EQ(a.lon_max, 7.4);
            EXPECT_EQ(a.terrain, "/m/Évian.trn");
            EXPECT_TRUE(a.delete_grid);
        }
    }
    EXPECT_EQ(tried, 9);
}

// The proposal: the flight box and the 0.27027026 degree margin a terrain must leave (the same
// distance in longitude: divided by the cosine of the mid-latitude), rounded outward to 0.01.
TEST(MapAreaForm, ProposedAreaCoversTheFlightWithItsMargin) {
    MapArea box{59.5, 60.5, 10.0, 11.0, "", false};
    MapArea a = setup::widened_area(box);
    // At 60 degrees the longitude margin is 0.27027026 / 0.5 = 0.5405405.
    EXPECT_NEAR(a.lat_min, 59.22, 1e-9);  // 59.22973 down
    EXPECT_NEAR(a.lat_max, 60.78, 1e-9);  // 60.77027 up
    EXPECT_NEAR(a.lon_min, 9.45, 1e-9);   // 9.4594595 down
    EXPECT_NEAR(a.lon_max, 11.55, 1e-9);  // 11.5405405 up
    // Near a pole and the date line the area stays within the globe.
    MapArea b = setup::widened_area({89.9, 90.0, 179.9, 180.0, "", false});
    EXPECT_LE(b.lat_max, 90.0);
    EXPECT_LE(b.lon_max, 180.0);
}

TEST(MapAreaForm, Checks) {
    rg_test::TempDir dir;
    const std::string in_dir = (dir / "T.trn").string();
    const std::string new_sub = (dir / "Maps" / "T.trn").string();  // one folder to make: allowed
    const std::string too_deep = (dir / "a" / "b" / "T.trn").string();
    struct Case {
        MapArea a;
        bool ok;
    };
    const Case cases[] = {
        {{44, 46, 4, 7, "", false}, true},
        {{44, 46, 4, 7, in_dir, true}, true},
        {{44, 46, 4, 7, new_sub, false}, true},
        {{44, 46, 4, 7, too_deep, false}, false},
        {{44, 46, 4, 7, (dir / "T.TRN").string(), false}, false},  // the map image is named from ".trn"
        {{46, 44, 4, 7, "", false}, false},
        {{44, 46, 7, 7, "", false}, false},
        {{-91, 46, 4, 7, "", false}, false},
        {{44, 46, 4, 181, "", false}, false},
        {{NAN, 46, 4, 7, "", false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup::map_area_problem(c.a, false).empty(), c.ok)
            << c.a.lat_min << " " << c.a.lat_max << " " << c.a.lon_min << " " << c.a.lon_max << " " << c.a.terrain;
    EXPECT_TRUE(setup::make_terrain_folder({44, 46, 4, 7, new_sub, false}));
    EXPECT_TRUE(fs::is_directory(dir / "Maps"));
    EXPECT_EQ(setup::default_terrain_name("/opt/rg/"), "/opt/rg/Maps/NEW_TERRAIN_FILE.trn");
}

}  // namespace
