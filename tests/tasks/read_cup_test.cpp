#include "tasks/read_cup.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "tasks/task_test_env.hpp"

namespace {

// The caller's arrays, sized n.
struct CupArrays {
    WpTextArray name, cod, dsc;
    WpRealArray lat, lon, rwl, rwd, frq;
    WpIntArray elev, sty;
    explicit CupArrays(int n) {
        for (auto* a : {&name, &cod, &dsc}) a->allocate({1, n});
        for (auto* a : {&lat, &lon, &rwl, &rwd, &frq}) a->allocate({1, n});
        for (auto* a : {&elev, &sty}) a->allocate({1, n});
    }
};

struct CupResult {
    int32_t nb = -1;
    int32_t ios = -99;
    std::vector<Shortfall> lost;  // what the read could not use
};

const std::string kHeader = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n";

class ReadCup : public TaskTestEnv {
protected:
    CupResult read(const std::string& path, CupArrays& a, bool qlnd = true, int32_t maxapt = 15000,
                   bool qsilent = false) {
        CupResult r;
        r.lost = read_cup(path, maxapt, a.name, a.lat, a.lon, a.elev, a.sty, a.rwl, a.rwd, a.frq, a.cod, a.dsc, r.nb,
                          qlnd, false, qsilent, r.ios);
        return r;
    }
    std::string fixture(const std::string& body, const std::string& name = "f.cup") {
        rg_test::write_file(dir / name, body);
        return (dir / name).string();
    }
};

// ---------------------------------------------------------------------------------------------
// Landing classes

TEST(CupLandingClass, TagAtTheEndOfTheDescription) {
    const struct {
        const char* desc;
        int32_t cls;
    } cases[] = {
        {"", 0},          {"Airport", 0},         {"field {td}", 4},      {"{TD}", 4},
        {"{VD}", 4},      {"{TRES_DIFFICILE}", 4}, {"{D}", 3},            {"x {difficile}", 3},
        {"{M}", 2},       {"{NORMAL}", 2},         {"{M}   ", 2},         {"{M} more", 0},
        {"{ M}", 0},      {"{}", 0},               {"}", 0},              {"{F}", 1},
        {"{e}", 1},       {"{LA}", 1},             {"{ZA}", 1},           {"{FACILE}", 1},
        {"{A}", 0},       {"{AERODROME}", 0},      {"{TERRAIN}", 0},      {"{VELISURFACE}", 0},
        {"{X}", 0},       {"{{M}", 2},             {"a{b}c{D}", 3},       {"{D", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(cup_landing_class(c.desc), c.cls) << '"' << c.desc << '"';
}

// ---------------------------------------------------------------------------------------------
// Real files

TEST_F(ReadCup, FranceHasNoHeaderLineAndLosesNoPoint) {
    RG_REQUIRE_DATA();
    const std::string path = rg_test::data_file("cup/France.cup").string();
    CupArrays all(15000);
    CupResult r = read(path, all, false);
    EXPECT_EQ(r.ios, 0);
    EXPECT_EQ(r.nb, 4523);  // its first line is a waypoint, not a header
    EXPECT_EQ(all.name(1), "A20 X Indre Ab P");
    EXPECT_EQ(all.name(2), "A26YA29 Ab");

    CupArrays lnd(15000);
    r = read(path, lnd, true);
    EXPECT_EQ(r.ios, 0);
    std::map<int32_t, int> by_style;
    for (int i = 1; i <= r.nb; ++i) ++by_style[lnd.sty(i)];
    EXPECT_EQ(r.nb, 1218);
    EXPECT_EQ(by_style[2], 220);
    EXPECT_EQ(by_style[3], 613);  // outlanding fields, class 0 (no tags in this file)
    EXPECT_EQ(by_style[4], 83);
    EXPECT_EQ(by_style[5], 302);
    EXPECT_EQ(by_style.size(), 4u);
    EXPECT_EQ(log_text().find("ignored"), std::string::npos);
    EXPECT_EQ(dialog_text(), "");
}

TEST_F(ReadCup, DemoPointsWithRunwayWidthColumnAndAnEmptyFirstName) {
    RG_REQUIRE_DATA();
    const std::string path = rg_test::data_file("cup/DEMO_points.cup").string();
    CupArrays all(15000);
    CupResult r = read(path, all, false);
    ASSERT_EQ(r.ios, 0);
    EXPECT_EQ(r.nb, 59);
    EXPECT_EQ(all.name(1), "");
    EXPECT_FLOAT_EQ(all.lat(1), 0.0f);
    EXPECT_FLOAT_EQ(all.lon(1), 0.0f);
    EXPECT_EQ(all.sty(1), 1);

    CupArrays lnd(15000);
    r = read(path, lnd, true);
    ASSERT_EQ(r.ios, 0);
    std::map<int32_t, int> by_style;
    int ambri = 0;
    for (int i = 1; i <= r.nb; ++i) {
        ++by_style[lnd.sty(i)];
        if (lnd.name(i) == "Ambri Piotta") ambri = i;
    }
    EXPECT_EQ(r.nb, 16);
    EXPECT_EQ(by_style[5], 11);
    EXPECT_EQ(by_style[2], 2);
    EXPECT_EQ(by_style[3], 3);
    ASSERT_GT(ambri, 0);
    // "Ambri Piotta",AMBRP,CH,4630.783N,00841.367E,988.0m,5,110,1990.0m,,"118.525",,,
    EXPECT_EQ(lnd.cod(ambri), "AMBRP");
    EXPECT_NEAR(lnd.lat(ambri), 46.0 + 30.783 / 60.0, 1e-5);
    EXPECT_NEAR(lnd.lon(ambri), 8.0 + 41.367 / 60.0, 1e-5);
    EXPECT_EQ(lnd.elev(ambri), 988);
    EXPECT_FLOAT_EQ(lnd.rwd(ambri), 110.0f);
    EXPECT_FLOAT_EQ(lnd.rwl(ambri), 1990.0f);
    EXPECT_FLOAT_EQ(lnd.frq(ambri), 118.525f);  // the empty width column is skipped
    EXPECT_EQ(dialog_text(), "");
}

TEST_F(ReadCup, TestCupStylesUnitsQuotedFrequenciesAndTaskSection) {
    RG_REQUIRE_DATA();
    const std::string path = rg_test::data_file("cup/test.cup").string();
    CupArrays all(15000);
    CupResult r = read(path, all, false);
    EXPECT_EQ(r.ios, 0);
    EXPECT_EQ(r.nb, 89);  // 90 lines, Bergneustadt has no elevation
    int altena_bf = 0;
    for (int i = 1; i <= r.nb; ++i)
        if (all.name(i) == "Altena Bf") altena_bf = i;
    ASSERT_GT(altena_bf, 0);
    EXPECT_EQ(all.elev(altena_bf), 52);  // 170.0ft
    EXPECT_FLOAT_EQ(all.frq(altena_bf), -999.0f);  // ""
    EXPECT_EQ(all.name(1), "Altena");
    EXPECT_EQ(all.elev(1), 3472);
    EXPECT_FLOAT_EQ(all.frq(1), 122.2f);
    EXPECT_FLOAT_EQ(all.rwl(1), 600.0f);
    EXPECT_EQ(all.dsc(1), "Airport");

    CupArrays lnd(15000);
    r = read(path, lnd, true);
    EXPECT_EQ(r.ios, 0);
    EXPECT_EQ(r.nb, 19);
    std::map<int32_t, int> by_style;
    for (int i = 1; i <= r.nb; ++i) ++by_style[lnd.sty(i)];
    EXPECT_EQ(by_style[2], 17);
    EXPECT_EQ(by_style[3], 2);
    // Bergneustadt (no elevation) is reported in both reads, in landing-field mode too although its
    // style is not landable: the fields are read before the style filter.
    const std::string log = log_text();
    EXPECT_EQ(count_of(log, "Bergneustadt Elevation :\n"), 2);
    EXPECT_EQ(count_of(log, "Line ignored"), 2);
    EXPECT_EQ(boxes_with("read_cup"), 2);
}

// ---------------------------------------------------------------------------------------------
// Fields, styles and values

TEST_F(ReadCup, LandingModeKeepsLandableStylesAndFoldsTheClassIntoTheStyle) {
    const std::string path = fixture(kHeader +
                                     "\"Plain\",P,,4500.000N,00600.000E,100m,1,,,,\"tagged {D}\"\n"
                                     "\"Field\",F1,,4501.000N,00601.000E,200m,4,,,,\"meadow {D}\"\n"
                                     "\"Out\",O1,,4502.000N,00602.000E,300m,3,90,400m,,\"{m}\"\n"
                                     "\"Grass\",G1,,4503.000S,00603.000W,400m,2,,,,\"{TD}\"\n"
                                     "\"Paved\",S1,,4504.000N,00604.000E,500m,5,,,,\"\"\n"
                                     "\"Peak\",K1,,4505.000N,00605.000E,600m,7,,,,\"{F}\"\n");
    CupArrays a(10);
    CupResult r = read(path, a, true);
    ASSERT_EQ(r.ios, 0);
    ASSERT_EQ(r.nb, 4);
    EXPECT_EQ(a.name(1), "Field");
    EXPECT_EQ(a.sty(1), 3004);
    EXPECT_EQ(a.dsc(1), "meadow {D}");  // the tag stays in the description
    EXPECT_EQ(a.sty(2), 2003);
    EXPECT_EQ(a.sty(3), 4002);
    EXPECT_NEAR(a.lat(3), -45.05, 1e-5);
    EXPECT_NEAR(a.lon(3), -6.05, 1e-5);
    EXPECT_EQ(a.sty(4), 5);
    EXPECT_EQ(log_text(), "");  // the style-1 line is dropped without a word

    CupArrays b(10);
    r = read(path, b, false);
    ASSERT_EQ(r.nb, 6);
    EXPECT_EQ(b.sty(2), 4);  // no class outside landing-field mode
    EXPECT_EQ(b.sty(6), 7);
}

TEST_F(ReadCup, OptionalValuesBlankUnreadableAndWithUnits) {
    const struct {
        const char* fields;  // rwdir,rwlen,freq
        float rwd, rwl, frq;
        const char* report;  // label of the "Value ignored" report, "" for none
    } cases[] = {
        {",,", -999.0f, -999.0f, -999.0f, ""},
        {"\"\",\"\",\"\"", -999.0f, -999.0f, -999.0f, ""},
        {"270,1.5nm,\"123.450\"", 270.0f, 2778.0f, 123.45f, ""},
        {"12,2ml,122.5", 12.0f, 3218.688f, 122.5f, ""},
        {"5,1640ft,", 5.0f, 499.872f, -999.0f, ""},
        {"north,800m,", -999.0f, 800.0f, -999.0f, " Runway direction : north"},
        {"90,long,", 90.0f, -999.0f, -999.0f, " Runway length : long"},
        {"90,800,radio", 90.0f, 800.0f, -999.0f, " Frequency : radio"},
        {"90,inf,", 90.0f, -999.0f, -999.0f, " Runway length : inf"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        const std::string log_before = log_text();
        const std::string path = fixture(kHeader + "\"F\",C,,4500.000N,00600.000E,100m,3," + c.fields + ",\"d\"\n",
                                         "v" + std::to_string(k++) + ".cup");
        CupArrays a(2);
        CupResult r = read(path, a, true);
        ASSERT_EQ(r.nb, 1);
        EXPECT_NEAR(a.rwd(1), c.rwd, 1e-3);
        EXPECT_NEAR(a.rwl(1), c.rwl, 1e-2);
        EXPECT_NEAR(a.frq(1), c.frq, 1e-3);
        EXPECT_EQ(a.dsc(1), "d");
        const std::string added = log_text().substr(log_before.size());
        if (*c.report) {
            EXPECT_NE(added.find(std::string("F") + c.report), std::string::npos) << added;
            EXPECT_NE(added.find("Value ignored"), std::string::npos);
        } else {
            EXPECT_EQ(added, "");
        }
    }
}

// Units as exports write them, upper case as well as lower case: the line is read, not dropped.
TEST_F(ReadCup, UnitsWithoutRegardToCase) {
    const struct {
        const char* elev;
        const char* rwlen;
        int32_t elev_m;
        float rwl;
    } cases[] = {
        {"797.0m", "800m", 797, 800.0f},        {"797.0M", "800M", 797, 800.0f},
        {"1640ft", "2.5nm", 500, 4630.0f},      {"1640FT", "2.5NM", 500, 4630.0f},
        {"1640Ft", "2.5Nm", 500, 4630.0f},      {"100", "2ML", 100, 3218.688f},
        {"1.64E3FT", "1.5E3M", 500, 1500.0f},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.elev) + " " + c.rwlen);
        const std::string log_before = log_text();
        const std::string path = fixture(kHeader + "\"F\",C,,4500.000N,00600.000E," + c.elev + ",3,90," + c.rwlen +
                                             ",,\"d\"\n",
                                         "u" + std::to_string(k++) + ".cup");
        CupArrays a(2);
        CupResult r = read(path, a, true);
        EXPECT_EQ(r.nb, 1);
        if (r.nb != 1) continue;
        EXPECT_EQ(a.elev(1), c.elev_m);
        EXPECT_NEAR(a.rwl(1), c.rwl, 1e-2);
        EXPECT_EQ(log_text().substr(log_before.size()), "");
    }
    // A task's radii and heights as well.
    const std::string path = fixture(kHeader + "\"A\",A,,4500.000N,00600.000E,100m,2,,,,\"\"\n"
                                               "\"B\",B,,4510.000N,00600.000E,100m,2,,,,\"\"\n"
                                               "-----Related Tasks-----\n\"T\",\"A\",\"B\",\"A\"\n"
                                               "ObsZone=1,Style=1,R1=0.5NM,A1=45,MaxAlt=2000FT\n",
                                     "task.cup");
    CupArrays a(5);
    ASSERT_EQ(read(path, a, false).nb, 2);
    EXPECT_NEAR(rd_cup_1.cuprad(1, 2), 926.0f, 1e-2);
    EXPECT_NEAR(rd_cup_1.cupmxa(2), 609.6f, 1e-2);
}

TEST_F(ReadCup, UnusableLinesAreReportedAndDroppedAndReadingGoesOn) {
    const struct {
        const char* line;
        const char* report;
    } cases[] = {
        {"\"BadLat\",C,,4500.000X,00600.000E,100m,3,,,,", "BadLat Latitude : 4500.000X"},
        {"\"ShortLat\",C,,4500.5N,00600.000E,100m,3,,,,", "ShortLat Latitude : 4500.5N"},
        {"\"BadLon\",C,,4500.000N,600.000E,100m,3,,,,", "BadLon Longitude : 600.000E"},
        {"\"NoElev\",C,,4500.000N,00600.000E,,3,,,,", "NoElev Elevation :"},
        {"\"NanElev\",C,,4500.000N,00600.000E,nan,3,,,,", "NanElev Elevation : nan"},
        {"\"BadStyle\",C,,4500.000N,00600.000E,100m,three,,,,", "BadStyle Style : three"},
        {"\"NoStyle\",C,,4500.000N,00600.000E,100m,,,,,", "NoStyle Style :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reset_shared_state();
        const std::string log_before = log_text();
        const std::string path = fixture(kHeader + c.line + "\n\"Good\",G,,4501.000N,00601.000E,10m,3,,,,\n");
        CupArrays a(4);
        CupResult r = read(path, a, true, 15000, true);
        EXPECT_EQ(r.ios, 0);
        ASSERT_EQ(r.nb, 1);
        EXPECT_EQ(a.name(1), "Good");
        const std::string added = log_text().substr(log_before.size());
        EXPECT_NE(added.find(c.report), std::string::npos) << added;
        EXPECT_NE(added.find("Line ignored"), std::string::npos);
        EXPECT_NE(added.find("f.cup"), std::string::npos);
    }
    EXPECT_EQ(dialog_text(), "");  // silent
}

TEST_F(ReadCup, StyleOneLineWithABadRunwayLengthIsReportedBeforeItIsDropped) {
    const std::string path =
        fixture(kHeader + "\"Tower\",T,,4500.000N,00600.000E,100m,1,,tall,,\n");
    CupArrays a(2);
    CupResult r = read(path, a, true);
    EXPECT_EQ(r.nb, 0);
    EXPECT_NE(log_text().find("Tower Runway length : tall"), std::string::npos);
    EXPECT_EQ(boxes_with("read_cup"), 1);
}

TEST_F(ReadCup, ManyBadLinesGiveOneBoxForTheFirstAndOneForTheRest) {
    std::string body = kHeader;
    for (int i = 1; i <= 6; ++i) body += "\"Bad" + std::to_string(i) + "\",C,,4500.000Q,00600.000E,1m,3,,,,\n";
    body += "\"Good\",G,,4501.000N,00601.000E,10m,3,,,,\n";
    const std::string path = fixture(body);

    CupArrays a(4);
    CupResult r = read(path, a, true);
    EXPECT_EQ(r.nb, 1);
    EXPECT_EQ(boxes_with("read_cup"), 2);
    const std::string dlg = dialog_text();
    EXPECT_NE(dlg.find("Bad1"), std::string::npos);
    EXPECT_EQ(dlg.find("Bad2"), std::string::npos);
    EXPECT_NE(dlg.find("5 more line(s) or value(s) ignored"), std::string::npos);
    const std::string log = log_text();
    for (int i = 1; i <= 6; ++i) EXPECT_NE(log.find("Bad" + std::to_string(i) + " Latitude"), std::string::npos);
    EXPECT_NE(log.find("5 more line(s) or value(s) ignored"), std::string::npos);

    // Warnings disabled: no box at all, the log still gets everything.
    verdbg00.qdis_wrn = true;
    const std::size_t dlg_size = dialog_text().size();
    const std::size_t log_size = log_text().size();
    r = read(path, a, true);
    EXPECT_EQ(r.nb, 1);
    EXPECT_EQ(dialog_text().size(), dlg_size);
    const std::string added = log_text().substr(log_size);
    EXPECT_EQ(count_of(added, "Line ignored"), 6);
    EXPECT_EQ(count_of(added, "5 more line(s)"), 1);
}

TEST_F(ReadCup, RunwayWidthColumnIsSkippedOnlyWhenTheHeaderNamesIt) {
    const std::string line = "\"F\",C,,4500.000N,00600.000E,100m,3,90,800m,25m,\"122.500\",\"desc\"\n";
    CupArrays a(2);
    CupResult r = read(fixture("name,code,country,lat,lon,elev,style,rwdir,rwlen,rwwidth,freq,desc\n" + line,
                               "w.cup"),
                       a, true);
    ASSERT_EQ(r.nb, 1);
    EXPECT_FLOAT_EQ(a.frq(1), 122.5f);
    EXPECT_EQ(a.dsc(1), "desc");

    CupArrays b(2);
    r = read(fixture(kHeader + line, "nw.cup"), b, true);
    ASSERT_EQ(r.nb, 1);
    EXPECT_FLOAT_EQ(b.frq(1), 25.0f);  // the width taken as the frequency
    EXPECT_EQ(b.dsc(1), "122.500");
}

TEST_F(ReadCup, CapacityStopsTheReadingWithOneReport) {
    std::string body = kHeader;
    for (int i = 1; i <= 3; ++i) body += "\"F" + std::to_string(i) + "\",C,,4500.000N,00600.000E,1m,3,,,,\n";
    const std::string path = fixture(body);
    CupArrays a(5);
    CupResult r = read(path, a, true, 2);
    EXPECT_EQ(r.ios, 0);
    EXPECT_EQ(r.nb, 2);
    EXPECT_EQ(a.name(2), "F2");
    EXPECT_EQ(count_of(log_text(), "Max number of waypoints reached: 2"), 1);
    EXPECT_EQ(boxes_with("read_cup"), 1);

    // Arrays smaller than the capacity asked for: nothing is written past them.
    CupArrays small(1);
    r = read(path, small, true, 15000, true);
    EXPECT_EQ(r.nb, 1);
    EXPECT_NE(log_text().find("Max number of waypoints reached: 1"), std::string::npos);
}

TEST_F(ReadCup, HeaderSeparatorVersionLinesAndLineEnds) {
    const struct {
        const char* what;
        std::string body;
        int32_t nb;
    } cases[] = {
        {"empty file", "", 0},
        {"header only", kHeader, 0},
        {"a first line with coordinates is a waypoint", "\"A\",A,,4500.000N,00600.000E,1m,3,,,,\n", 1},
        {"a header naming lat and lon is no waypoint", "name,code,country,lat,lon,elev,style\n", 0},
        {"related tasks end the reading",
         kHeader + "\"A\",A,,4500.000N,00600.000E,1m,3,,,,\n-----Related Tasks-----\n\"B\",B,,4500.000N,00600.000E,1m,3,,,,\n",
         1},
        {"version line and lines without comma skipped",
         "\xEF\xBB\xBF" + kHeader + "\"version=\",1,2,3\r\n\r\njust text\r\n\"A\",A,,4500.000N,00600.000E,1m,3,,,,\r\n", 1},
        {"no final line end", kHeader + "\"A\",A,,4500.000N,00600.000E,1m,3,,,,\"last\"", 1},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CupArrays a(4);
        CupResult r = read(fixture(c.body, "h" + std::to_string(k++) + ".cup"), a, true);
        EXPECT_EQ(r.ios, 0);
        EXPECT_EQ(r.nb, c.nb);
        if (c.nb > 0) {
            EXPECT_EQ(a.name(1), "A");
        }
    }
    // Each file that gave nothing said so, and nothing else was said.
    const std::string log = log_text();
    std::size_t said = 0;
    for (std::size_t p = log.find("No landable field (style 2 to 5) in this file"); p != std::string::npos;
         p = log.find("No landable field", p + 1))
        ++said;
    EXPECT_EQ(said, 3u) << log;
    EXPECT_EQ(log.find("ignored"), std::string::npos) << log;
}

TEST_F(ReadCup, TextsAreCutToTheCallersElementLengths) {
    const std::string longname(50, 'N');
    const std::string longcode(30, 'C');
    const std::string longdesc(200, 'D');
    const std::string path = fixture(kHeader + "\"" + longname + "\"," + longcode +
                                     ",,4500.000N,00600.000E,1m,3,,,,\"" + longdesc + "\"\n");
    CupArrays a(2);
    CupResult r = read(path, a, true);
    ASSERT_EQ(r.nb, 1);
    EXPECT_EQ(a.name(1), std::string(36, 'N'));
    EXPECT_EQ(a.cod(1), std::string(12, 'C'));
    EXPECT_EQ(a.dsc(1), std::string(128, 'D'));

    CupArrays b(2);
    r.nb = 0;
    read_cup(path, 5, b.name, b.lat, b.lon, b.elev, b.sty, b.rwl, b.rwd, b.frq, b.cod, b.dsc, r.nb, true, false,
             false, r.ios, CupTextLengths{64, 20, 512});
    ASSERT_EQ(r.nb, 1);
    EXPECT_EQ(b.name(1), longname);
    EXPECT_EQ(b.cod(1), std::string(20, 'C'));
    EXPECT_EQ(b.dsc(1), longdesc);
}

TEST_F(ReadCup, FileThatCannotBeOpened) {
    CupArrays a(2);
    a.name(1) = "kept";
    CupResult r = read((dir / "missing.cup").string(), a, true);
    EXPECT_GT(r.ios, 0);
    EXPECT_EQ(r.nb, 0);
    EXPECT_EQ(a.name(1), "kept");
    EXPECT_EQ(log_text(), "");
    EXPECT_EQ(dialog_text(), "");

    // A folder opens but cannot be read: a positive read status.
    r = read(dir.path().string(), a, true);
    EXPECT_GT(r.ios, 0);
    EXPECT_EQ(r.nb, 0);
}

// ---------------------------------------------------------------------------------------------
// Task section (non-landing mode)

TEST_F(ReadCup, TaskSectionFillsTheRelatedTaskRecords) {
    const std::string path = fixture(
        kHeader +
        "\"Home\",H,,4500.000N,00600.000E,100m,5,,,,\n"
        "\"Hill\",K,,4510.000N,00610.000E,900m,1,,,,\n"
        "\"Lake\",L,,4520.000N,00620.000E,400m,1,,,,\n"
        "-----Related Tasks-----\n"
        "\"Two hills\",\"???\",\"Home\",\"Hill\",\"Lake\",\"Home\",\"???\"\n"
        "Options,NoStart=12:00:00,TaskTime=03:00:00\n"
        "ObsZone=0,Style=2,R1=500m,A1=180,Line=1\n"
        "ObsZone=1,Style=1,R1=0.5nm,A1=45,R2=0m,A2=0,MaxAlt=2000ft\n"
        "ObsZone=9,R1=100m\n"
        "\"Next task\",\"Home\",\"Hill\"\n"
        "ObsZone=0,R1=1km\n");
    CupArrays a(10);
    CupResult r = read(path, a, false);
    EXPECT_EQ(r.ios, 0);
    EXPECT_EQ(r.nb, 3);
    EXPECT_EQ(rd_cup_2.cupdesc, "Two hills");
    EXPECT_EQ(rd_cup_0.nb_cup, 5);
    EXPECT_EQ(rd_cup_2.cupnam(0), "???");
    EXPECT_EQ(rd_cup_2.cupnam(2), "Hill");
    EXPECT_NEAR(rd_cup_1.cuplat(2), 45.0 + 10.0 / 60.0, 1e-5);
    EXPECT_FLOAT_EQ(rd_cup_1.cupalt(3), 400.0f);
    EXPECT_EQ(rd_cup_1.cupsty(1), 5);
    EXPECT_FLOAT_EQ(rd_cup_1.cuprad(1, 1), 500.0f);
    EXPECT_FLOAT_EQ(rd_cup_1.cupang(1, 1), 180.0f);
    EXPECT_TRUE(rd_cup_1.cupline(1));
    EXPECT_FLOAT_EQ(rd_cup_1.cuprad(1, 2), 926.0f);
    EXPECT_FLOAT_EQ(rd_cup_1.cupang(1, 2), 45.0f);
    EXPECT_NEAR(rd_cup_1.cupmxa(2), 609.6f, 1e-3);
    EXPECT_FALSE(rd_cup_1.cupline(2));
    EXPECT_NE(log_text().find("ObsZone undefined R1"), std::string::npos);
    EXPECT_EQ(boxes_with("read_cup_task"), 1);
}

TEST_F(ReadCup, TaskPointNotFoundEndsTheTaskLine) {
    const std::string path = fixture(kHeader +
                                     "\"Home\",H,,4500.000N,00600.000E,100m,5,,,,\n"
                                     "----Related Tasks----\n"
                                     "\"T\",\"Home\",\"Nowhere\",\"Home\"\n");
    CupArrays a(10);
    CupResult r = read(path, a, false, 15000, true);
    EXPECT_EQ(r.ios, 0);
    EXPECT_EQ(rd_cup_0.nb_cup, 0);
    EXPECT_NE(log_text().find("Waypoint not found: Nowhere"), std::string::npos);
    EXPECT_EQ(dialog_text(), "");
}

TEST(RechCup, FirstExactNameTrailingBlanksIgnored) {
    WpTextArray names;
    names.allocate({1, 4});
    names(1) = "Alpha";
    names(2) = "beta";
    names(3) = "Beta";
    names(4) = "Beta";
    EXPECT_EQ(rech_cup("Beta", 4, names), 3);
    EXPECT_EQ(rech_cup("Beta   ", 4, names), 3);
    EXPECT_EQ(rech_cup("BETA", 4, names), 0);
    EXPECT_EQ(rech_cup("Alpha", 0, names), 0);
    EXPECT_EQ(rech_cup("Beta", 2, names), 0);
    EXPECT_EQ(rech_cup("Beta", 99, names), 3);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Line ends, encodings, hostile texts and values

TEST_F(ReadCup, CarriageReturnOnlyAndUtf16FilesAreRead) {
    const std::string body = kHeader + "\"Alpha\",A,,4500.000N,00600.000E,1m,3,,,,\n"
                                       "\"Br\xC3\xA8s\",B,,4530.000N,00630.000E,2m,4,,,,\n";
    std::string cr = body;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    std::string utf16 = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    // UTF-16 of the UTF-8 body: "è" is U+00E8.
    for (std::size_t i = 0; i < body.size(); ++i) {
        unsigned c = static_cast<unsigned char>(body[i]);
        if (c == 0xC3) c = 0xC0 | (static_cast<unsigned char>(body[++i]) & 0x3F);
        utf16 += std::string{static_cast<char>(c), '\0'};
        utf16be += std::string{'\0', static_cast<char>(c)};
    }
    for (const auto& [what, text] : {std::pair{"CR only", cr}, {"UTF-16LE", utf16}, {"UTF-16BE", utf16be}}) {
        SCOPED_TRACE(what);
        CupArrays a(4);
        CupResult r = read(fixture(text), a, false);
        EXPECT_EQ(r.ios, 0);
        ASSERT_EQ(r.nb, 2);
        EXPECT_EQ(a.name(1), "Alpha");
        EXPECT_EQ(a.name(2), "Br\xC3\xA8s");
        EXPECT_FLOAT_EQ(a.lat(2), 45.5f);
    }
    EXPECT_EQ(log_text(), "");
}

TEST_F(ReadCup, ControlCharactersInTextsBecomeBlanks) {
    CupArrays a(2);
    CupResult r = read(fixture(kHeader + "\"Evil\x1B]0;x\x07name\",C\x7F" "D,,4500.000N,00600.000E,1m,3,,,,\"d\x1B[2J\"\n"),
                       a, false);
    ASSERT_EQ(r.nb, 1);
    EXPECT_EQ(a.name(1), "Evil ]0;x name");
    EXPECT_EQ(a.cod(1), "C D");
    EXPECT_EQ(a.dsc(1), "d [2J");
}

TEST_F(ReadCup, CoordinatesOutOfRangeOrNotFiniteIgnoreTheLine) {
    CupArrays a(4);
    CupResult r = read(fixture(kHeader + "\"Inf\",A,,4512.0e99N,00600.000E,1m,3,,,,\n"
                                         "\"North\",B,,9912.000N,00600.000E,1m,3,,,,\n"
                                         "\"East\",C,,4500.000N,18100.000E,1m,3,,,,\n"
                                         "\"Good\",D,,4500.000N,00600.000E,1m,3,,,,\n"),
                       a, false);
    ASSERT_EQ(r.nb, 1);
    EXPECT_EQ(a.name(1), "Good");
    const std::string log = log_text();
    EXPECT_NE(log.find("Inf Latitude : 4512.0e99N"), std::string::npos) << log;
    EXPECT_NE(log.find("North Latitude : 9912.000N"), std::string::npos) << log;
    EXPECT_NE(log.find("East Longitude : 18100.000E"), std::string::npos) << log;
}

TEST_F(ReadCup, FileWithoutWaypointsSaysSo) {
    CupArrays a(4);
    CupResult r = read(fixture(kHeader + "\"Bad\",A,,4512.0e99N,00600.000E,1m,3,,,,\n"), a, false);
    EXPECT_EQ(r.nb, 0);
    EXPECT_NE(log_text().find("No waypoint read from this file"), std::string::npos) << log_text();
}

// What a read could not use of a file it opened is given back, the file named: a file that gives no
// landable field whatever it holds (nothing, a header alone, an IGC file or a web page under a .cup
// name, turnpoints only), lines ignored, fields past the capacity. A whole file gives nothing back; a
// file that cannot be opened neither (its caller tells why).
TEST_F(ReadCup, WhatCannotBeUsedIsGivenBackWithTheFile) {
    const std::string field = "\"Field\",F,FR,4512.000N,00600.000E,200m,2,,,,\n";
    const std::string tp = "\"Turn\",T,FR,4513.000N,00601.000E,300m,1,,,,\n";
    const std::string bad = "\"Bad\",B,FR,4512.0xxN,00600.000E,200m,2,,,,\n";
    std::string igc = "AXXX001\nHFDTE210810\n";
    for (int i = 0; i < 20; ++i) igc += "B1200" + std::to_string(10 + i) + "4512000N00600000EA0100001000\n";
    struct Case {
        const char* what;
        std::string text;
        int32_t capacity;
        int32_t nb;
        std::vector<std::string> lost;  // a part of each shortfall's text, in order
    };
    const std::vector<Case> cases = {
        {"a whole file", kHeader + field + field + tp, 10, 2, {}},
        {"an empty file", "", 10, 0, {"no landable field (style 2 to 5) in it"}},
        {"a header alone", kHeader, 10, 0, {"no landable field (style 2 to 5) in it"}},
        {"an IGC file", igc, 10, 0, {"no landable field (style 2 to 5) in it"}},
        {"a web error page", "<html><head><title>404 Not Found</title></head>\n<body>Not Found, sorry</body></html>\n",
         10, 0, {"no landable field (style 2 to 5) in it", "1 line(s) ignored (see the log), the first: line 2: "}},
        {"turnpoints only", kHeader + tp + tp, 10, 0, {"no landable field (style 2 to 5) in it"}},
        {"lines ignored", kHeader + field + bad + tp + bad, 10, 1,
         {"2 line(s) ignored (see the log), the first: line 3: Bad Latitude : 4512.0xxN"}},
        {"past the capacity", kHeader + field + field + field, 2, 2,
         {"the landable fields after the first 2 left out (the list is full)"}},
        {"nothing usable", kHeader + bad, 10, 0,
         {"no landable field (style 2 to 5) in it", "1 line(s) ignored (see the log), the first: line 2: Bad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CupArrays a(c.capacity);
        const std::string path = fixture(c.text, "short.cup");
        const CupResult r = read(path, a, true, c.capacity, true);
        EXPECT_EQ(r.ios, 0);
        EXPECT_EQ(r.nb, c.nb);
        ASSERT_EQ(r.lost.size(), c.lost.size());
        for (std::size_t k = 0; k < c.lost.size(); ++k) {
            EXPECT_EQ(r.lost[k].file, path);
            EXPECT_NE(r.lost[k].what.find(c.lost[k]), std::string::npos) << r.lost[k].what;
        }
    }
    // Not opened: nothing given back, the status tells.
    CupArrays a(4);
    const CupResult none = read((dir / "missing.cup").string(), a);
    EXPECT_GT(none.ios, 0);
    EXPECT_TRUE(none.lost.empty());
}
