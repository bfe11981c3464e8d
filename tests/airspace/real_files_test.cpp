// The public airspace files read whole, with zone counts taken from the files themselves, and the
// developer's probe on them. Skipped when the sample folder is absent.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "airspace/airspace.hpp"
#include "tools/generators/airspace_frame.hpp"
#include "airspace/topogr_as.hpp"
#include "foundation/utm.hpp"
#include "terrain/read_trn.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "terrain/terrain_test_env.hpp"

namespace {

// Counts of the file's own records: "AC" lines, zones with at least one point record, lines of a key.
struct FileCounts {
    int ac = 0;
    int with_points = 0;
    int dc = 0;
    int db = 0;
};
FileCounts count_records(const std::string& text) {
    FileCounts c;
    bool points = false;
    for (const std::string& l : rg_test::lines_of(text)) {
        if (l.compare(0, 2, "AC") == 0) {
            c.with_points += points;
            points = false;
            ++c.ac;
        }
        const std::string k = l.substr(0, 2);
        if (c.ac > 0 && (k == "DP" || k == "DA" || k == "DB" || k == "DC" || k == "DY")) points = true;
        c.dc += k == "DC";
        c.db += k == "DB";
    }
    c.with_points += points;
    return c;
}

class RealAirspace : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        as_frame::start_up_classes();
        as0003.qshow_unreach_as = true;
    }
    // A frame around (lat, lon) and a window that keeps every zone.
    static void everywhere(double lat, double lon) {
        as_frame::frame_around(lat, lon, 1.0e6f);
        as_frame::window(-1.0e9f, 1.0e9f, -1.0e9f, 1.0e9f);
    }
    QuietRun quiet;
};

TEST_F(RealAirspace, DemoFileOverItsTerrain) {
    RG_REQUIRE_DATA();
    const std::string air = rg_test::data_file("openair/DEMO.txt").string();
    const FileCounts c = count_records(rg_test::read_file(air));
    EXPECT_EQ(c.ac, 16);
    float xm = 0.0f, ym = 0.0f;
    ASSERT_EQ(utm_init(rg_test::data_file("dem/DEMO.DEM").string(), xm, ym), 1);
    trn001.x_scn_mx = xm;
    trn001.y_scn_mx = ym;
    as_frame::window(-1.0e9f, 1.0e9f, -1.0e9f, 1.0e9f);
    as_frame::Display d;
    ASSERT_EQ(d.read(air), 1);
    EXPECT_EQ(as0001.nb_zon, c.with_points);
    EXPECT_EQ(d.info.skipped_lines, 0);
    EXPECT_EQ(d.info.zones_dropped_bad, 0);
    // Kept to the terrain's own extent, only the zones over it remain; each of them lies over it.
    as0003.qshow_unreach_as = false;
    as_frame::window(0.0f, xm, 0.0f, ym);
    trn002.nx_rect = trn002.ny_rect = 1;
    trn002.dx_rect = xm;
    trn002.dy_rect = ym;
    trn002.qrect(1, 1) = true;
    ASSERT_EQ(d.read(air), 1);
    EXPECT_LT(as0001.nb_zon, c.with_points);
    for (int32_t k = 0; k < as0001.nb_zon; ++k) {
        EXPECT_LE(as0001.as_lim(1, k), as0001.as_lim(2, k)) << k;
        EXPECT_GE(as0001.as_lim(1, k), 0.0f);
        EXPECT_LE(as0001.as_lim(2, k), xm);
    }
}

TEST_F(RealAirspace, FormatSampleFile) {
    RG_REQUIRE_DATA();
    const std::string air = rg_test::data_file("openair/sample.txt").string();
    const FileCounts c = count_records(rg_test::read_file(air));
    everywhere(39.5, -119.8);
    as_frame::Display d;
    ASSERT_EQ(d.read(air), 1);
    EXPECT_EQ(d.info.zones_in_file, c.ac);
    EXPECT_EQ(as0001.nb_zon, c.with_points);
    // Its first zone: class C, a 5 NM circle around Reno, SFC to 8400 ft.
    EXPECT_EQ(airspace_mod.as_nb(0, 0), 2);
    EXPECT_EQ(airspace_mod.as_nb(2, 0), std::max(8L, std::lround(2 * 3.141592653589793 * 5 * 1852 / 1000.0)) + 1);
    EXPECT_FLOAT_EQ(as0001.as_lim(6, 0), 8400 * 0.3048f);
    EXPECT_EQ(airspace_mod.as_nm(0), "RENO-C (C) : SFC - 8400 ft");
}

TEST_F(RealAirspace, AustralianFileWithFlightLevels) {
    RG_REQUIRE_DATA();
    const std::string air = rg_test::data_file("openair/AirspaceAus-DAA.txt").string();
    const FileCounts c = count_records(rg_test::read_file(air));
    EXPECT_EQ(c.ac, 662);
    EXPECT_EQ(c.db, 885);
    EXPECT_EQ(c.dc, 134);
    everywhere(-25.0, 134.0);
    // The room of the settings' default reads the file whole, into arrays that grow from nothing: every
    // zone is kept but "D738", a line of two points; the read tells it, with the limits given as
    // "NOTAM", as what it did not take as written.
    int notam = 0;
    for (const std::string& l : rg_test::lines_of(rg_test::read_file(air)))
        notam += l == "AL NOTAM" || l == "AH NOTAM";
    EXPECT_EQ(notam, 146);
    {
        as_frame::Display whole;
        whole.no_room();
        ASSERT_EQ(whole.read(air), 1);
        EXPECT_EQ(whole.info.zones_in_file, 662);
        EXPECT_EQ(c.with_points, 662);
        EXPECT_EQ(as0001.nb_zon, 661);
        EXPECT_EQ(whole.info.zones_left_out, 0);
        EXPECT_FALSE(whole.info.zone_limit || whole.info.point_limit);
        EXPECT_GT(whole.info.points, 50000);  // past the map window's old fixed room
        EXPECT_EQ(whole.info.zones_dropped_bad, 1);
        EXPECT_NE(quiet.log_text().find("Zone 638 (D738) : fewer than three distinct points"), std::string::npos);
        EXPECT_EQ(whole.info.skipped_lines, 0);
        ASSERT_EQ(whole.info.read.shortfalls.size(), 1u);
        const std::string& what = whole.info.read.shortfalls[0].what;
        EXPECT_EQ(whole.info.read.shortfalls[0].file, air);
        EXPECT_GE(std::stoi(what), notam + 1) << what;
        EXPECT_NE(what.find(" record(s) or zone(s) not taken as written (see the log), the first: line "),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find(": ceiling \"NOTAM\" cannot be read: the zone has no ceiling"), std::string::npos) << what;
        // "ADELAIDE", class A, FL180 to FL245; the last zone, whole.
        EXPECT_EQ(airspace_mod.as_nb(0, 0), 0);
        EXPECT_FLOAT_EQ(as0001.as_lim(5, 0), 180 * 30.48f);
        EXPECT_FLOAT_EQ(as0001.as_lim(6, 0), 245 * 30.48f);
        EXPECT_EQ(airspace_mod.as_nb(1, 660) + airspace_mod.as_nb(2, 660), whole.info.points);
    }
    // A room of 50000 points fills up: reading stops with one box, keeps the zones finished so far
    // and tells how many it left out.
    as_frame::Display d;
    const std::size_t boxes = quiet.dialogs().size();
    ASSERT_EQ(d.read(air, 2000, 50000), 1);
    EXPECT_TRUE(d.info.point_limit);
    EXPECT_GT(as0001.nb_zon, 0);
    EXPECT_LT(as0001.nb_zon, 662);
    EXPECT_LE(d.info.points, 50000);
    EXPECT_EQ(d.info.zones_in_file, 662);
    EXPECT_EQ(as0001.nb_zon + d.info.zones_left_out, 662);
    EXPECT_EQ(quiet.dialogs().size(), boxes + 1);
    ASSERT_GE(d.info.read.shortfalls.size(), 1u);
    EXPECT_NE(d.info.read.shortfalls[0].what.find(std::to_string(d.info.zones_left_out) + " of 662 zones left out"),
              std::string::npos)
        << d.info.read.shortfalls[0].what;
}

// The probe on the Australian file: every zone with an outline kept, none left out.
TEST_F(RealAirspace, ProbeReadsTheAustralianFileWhole) {
    RG_REQUIRE_DATA();
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "airspace",
                                    rg_test::data_file("openair/AirspaceAus-DAA.txt").string()},
                                   &out),
              0);
    EXPECT_NE(out.find("zones 661\n"), std::string::npos) << out.substr(0, 2000);
    EXPECT_NE(out.find("left_out 0\n"), std::string::npos);
    EXPECT_NE(out.find("\n660|"), std::string::npos);
}

TEST_F(RealAirspace, ProbeListsZonesAndTheZonesHoldingAPoint) {
    RG_REQUIRE_DATA();
    const std::string air = rg_test::data_file("openair/DEMO.txt").string();
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "airspace", air}, &out), 0);
    EXPECT_NE(out.find("zones 16\n"), std::string::npos) << out;
    EXPECT_NE(out.find("skipped 0\n"), std::string::npos);
    EXPECT_NE(out.find("left_out 0\n"), std::string::npos);
    EXPECT_EQ(out.find("shortfall "), std::string::npos) << out;
    EXPECT_NE(out.find("|CTR|0|-457.2|42|CTR C BERGAMO (CTR) : GND - 1500AGL\n"), std::string::npos);
    // Over Bergamo's airfield at 300 m: inside the CTR (ground to 1500 ft above the ground); at
    // 3000 m above it, clear.
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "in-airspace", air, "45.6739", "9.7042", "300"}, &out), 0);
    EXPECT_NE(out.find("clear 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("CTR C BERGAMO"), std::string::npos);
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "in-airspace", air, "45.6739", "9.7042", "3000"}, &out), 0);
    EXPECT_NE(out.find("clear 1\nk_typ -999\n"), std::string::npos) << out;
}

}  // namespace
