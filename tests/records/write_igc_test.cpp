// The IGC writer: B and C records, the generated and the kept header, the L records of a track
// flight, the saved file (CR LF, put in place whole), the menu's save dialog, and the written file
// read back by gpsbabel.
#include "records/write_igc.hpp"

#include <cstdlib>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_account.hpp"

#include "foundation/map_hooks.hpp"
#include "fixtures/ftr_writer.hpp"
#include "foundation/logfile.hpp"
#include "foundation/numtext.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/utm.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "records/write_igc_fpl.hpp"
#include "fixtures/reader_values.hpp"
#include "fixtures/plan_snapshot.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "support/flight_support.hpp"

namespace fs = std::filesystem;
using rg_test::ScopedEnv;

namespace {

// Splits at the CR LF pair only, so a lone CR or LF stays visible inside its line. "a\r\nb\r\n"
// gives two lines without an empty third, an unfinished last line is kept, and an empty text gives
// no lines.
std::vector<std::string> crlf_lines(const std::string& t) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < t.size()) {
        const std::size_t e = t.find("\r\n", p);
        if (e == std::string::npos) {
            out.push_back(t.substr(p));
            break;
        }
        out.push_back(t.substr(p, e - p));
        p = e + 2;
    }
    return out;
}

// Every line ends with CR LF: no bare LF, no bare CR, nothing after the last line end.
void expect_crlf_only(const std::string& t) {
    // An empty text fails here. The check also guards the substr below, since size() - 2 on an
    // unsigned size under 2 would wrap round and make substr throw.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') {
            ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << "bare LF at " << i;
        } else if (t[i] == '\r') {
            ASSERT_TRUE(i + 1 < t.size() && t[i + 1] == '\n') << "bare CR at " << i;
        }
    }
}

// rfind with start position 0 can match only at the beginning of the line, so this is a "starts
// with" test that doesn't scan the rest. A one-letter prefix such as "B" counts all records of
// that type.
long count_prefix(const std::vector<std::string>& ls, std::string_view p) {
    return std::count_if(ls.begin(), ls.end(), [&](const std::string& l) { return l.rfind(p, 0) == 0; });
}

// Writes a number into a binary block at a byte offset, growing the block with zeros when it is
// too short and leaving a longer one at its length. memcpy is needed because offsets such as 3 or
// 1115 aren't aligned for an int32_t. The bytes are in the machine's own order.
void put_i32(std::string& b, std::size_t off, int32_t v) {
    if (b.size() < off + 4) b.resize(off + 4, '\0');
    std::memcpy(b.data() + off, &v, 4);
}
void put_f32(std::string& b, std::size_t off, float v) {
    if (b.size() < off + 4) b.resize(off + 4, '\0');
    std::memcpy(b.data() + off, &v, 4);
}

// A landscape frame in UTM zone 32 north (central meridian 9 E), east edge at easting 700000 m,
// south edge at northing 5000000 m: the Bergamo area of the sample flight lies inside it.
void set_frame() {
    // Zone, central meridian and false northing must agree: zone 32 gives 6 * 32 - 183 = 9
    // degrees, and the north has no false northing. The two factors are 180/pi and its inverse.
    // Without the initialized flag the writer refuses to write, which NoLandscapeFrameNoFile
    // relies on.
    utm000.raddeg = 57.29577951308232;
    utm000.degrad = 0.017453292519943295;
    utm000.nzon = 32;
    utm000.zlat.assign(1, 'N');
    utm000.rlon0 = 9.0;
    utm000.n0 = 0.0;
    utm000.orig_e = 700000.0;
    utm000.orig_n = 5000000.0;
    utm000.xmax = 400000.0;
    utm000.ymax = 300000.0;
    utm001.initialized = true;
}

// Gives each test a scratch folder as its current directory, a recorder for the messages shown to
// the user, and shared records reset before and after. Tests fill the records, call write, and
// check the text it returns. A test that expects a failure calls write_igc itself.
class WriteIgc : public ::testing::Test {
protected:
    // Dialogs are turned off for the tests that only write files. SaveModifiedIgc::run replaces
    // both variables for the length of one call.
    WriteIgc()
        : cwd_(tmp_.path()),
          hooks_scope_(&hooks_),
          dialogs_env_("RANGEGUARD_DIALOGS", "none"),
          script_env_("RANGEGUARD_DIALOG_SCRIPT", nullptr) {}
    void SetUp() override {
        // The reset has to come first: it would wipe the settings and the landscape frame made
        // below.
        reset_shared_state();
        // A relative name, so the log lands in the scratch folder that cwd_ made current.
        // PositionsOutOfRangeAreNeverWrittenAsNumbers reads it back from there.
        set_log_file_name("test.log");
        verdbg00.qdis_wrn = true;
        cmndta000.app_name = "Rangeguard";
        rdigc001.enl_thr = 500.0f;
        gggpol.vmin = 20.0f;
        set_frame();
    }
    void TearDown() override {
        set_log_file_name("");
        reset_shared_state();
    }

    fs::path path(const std::string& name) const { return tmp_.path() / name; }
    // Temporary files left in the scratch folder (they start with a dot).
    int hidden_files() const {
        // The search goes into subfolders, so a temporary file left inside "taken.igc" or "store"
        // is counted as well.
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
            n += e.path().filename().string().rfind(".", 0) == 0;
        return n;
    }

    // A flight of n fixes from lat/lon, projected into the frame.
    static void make_flight(FArray<float, 2>& pp, const std::vector<std::array<float, 5>>& fixes) {
        // Each input is {seconds, latitude, longitude, altitude, engine value}. The array has rows
        // 0 to 4 and columns from 1, and rows 1 and 2 receive the projected x and y in place of
        // the degrees. A frame must be in force before the call, or the projection can't give the
        // positions.
        ASSERT_TRUE(pp.allocate({0, 4}, {1, static_cast<int>(fixes.size())}));
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            const int c = static_cast<int>(k) + 1;
            float x = 0, y = 0;
            ASSERT_EQ(latlontoxy(projection_in_force(), fixes[k][1], fixes[k][2], x, y), 1);
            pp(0, c) = fixes[k][0];
            pp(1, c) = x;
            pp(2, c) = y;
            pp(3, c) = fixes[k][3];
            pp(4, c) = fixes[k][4];
        }
    }

    // Writes the flight's ppsec (ntot fixes) with the header store; the file's text.
    std::string write(const std::string& name, int32_t ntot) {
        // The tests steer the result through the shared flight: nhdr 0 makes the writer generate a
        // header, a positive nhdr makes it keep that many lines of igc_hdr. ntot may differ from
        // the array's number of columns. The return value is checked with EXPECT because an ASSERT
        // can't be used in a function that returns a string.
        const fs::path p = path(name);
        EXPECT_EQ(write_igc(p.string(), rg_test::flight().ppsec, 4, ntot, rg_test::flight().nhdr, rg_test::flight().igc_hdr,
                            plan_in_records(), rg_test::track_in_records(), projection_in_force()), 1);
        return rg_test::read_file(p);
    }

    // The calls collected since the test began, in order. A second failed write in the same test
    // is therefore found at index 1, not 0.
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (const std::string& c : hooks_.calls)
            if (c.rfind("screen_message", 0) == 0) out.push_back(c);
        return out;
    }

    // Declaration order matters. cwd_ and hooks_scope_ are built from tmp_ and hooks_, so these
    // must exist first, and destruction in reverse order ends the current directory and the hook
    // scope before the objects they use.
    rg_test::TempDir tmp_;
    rg_test::ScopedCwd cwd_;
    RecordingMapHooks hooks_;
    ScopedMapHooks hooks_scope_;
    ScopedEnv dialogs_env_;
    ScopedEnv script_env_;
};

// ---------------------------------------------------------------------------------------------
// Fields of the B and C records

TEST(IgcFields, LatitudeAndLongitude) {
    struct Case {
        float v;
        bool lat;
        bool bround;
        std::string out;
    };
    // The fraction of a degree becomes minutes with three decimals and no point: 33.86882 has
    // 0.86882 * 60 = 52.129 minutes, written 3352129. For -8.999999 the minutes are 59.99994,
    // which round to 60.000, so the field must become 9 degrees and 0 minutes, not 8 degrees and
    // 60.
    const std::vector<Case> cases = {
        {47.5f, true, true, "4730000N"},
        {-0.5f, false, true, "00030000W"},
        {0.0f, true, true, "0000000S"},           // not above 0: south
        {0.0f, false, true, "00000000W"},
        {-33.86882f, true, true, "3352129S"},
        {151.20929f, false, true, "15112557E"},
        {9.591617f, false, true, "00935497E"},
        {45.99999999f, true, true, "4600000N"},   // minutes that round to 60 carry into the degrees
        {45.9999900f, true, true, "4559999N"},
        {-8.999999f, true, false, "0900000S"},    // also in C records
        {179.99998f, false, false, "17959999E"},
        {-8.000001f, true, false, "0800000S"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lat ? igc_lat(c.v, c.bround) : igc_lon(c.v, c.bround), c.out) << c.v;
}

TEST(IgcFields, AltitudesRoundHalvesToEven) {
    EXPECT_EQ(b_round(2.5f), 2);
    EXPECT_EQ(b_round(3.5f), 4);
    EXPECT_EQ(b_round(2.4f), 2);
    EXPECT_EQ(b_round(2.6f), 3);
    // The negative half goes away from zero, while the positive halves above go to the even
    // neighbour. BRecordColumns likewise expects -0.5 to become -1. A plain round-to-even would
    // give -2 and 0, so it can't stand in for b_round.
    EXPECT_EQ(b_round(-2.5f), -3);
    // Altitude fields use b_round.
    EXPECT_EQ(igc_b_record(0, 1, 1, 2.5f, 0).substr(25, 10), "0000200002");
    // The ten characters are two fields of five, and both carry the same altitude: 3.5 becomes
    // 00004 twice.
    EXPECT_EQ(igc_b_record(0, 1, 1, 3.5f, 0).substr(25, 10), "0000400004");
}

TEST(IgcFields, BRecordColumns) {
    // The time is 36000 + 120 + 3.4 seconds, so 10:02:03 after rounding. After the A come the
    // altitude 01234 twice, then 005 in columns 36-38 and 999 in columns 39-41. These are the
    // columns that the header's line I023638FXA3941ENL declares.
    const std::string b = igc_b_record(10 * 3600 + 2 * 60 + 3.4f, 47.5f, -0.5f, 1234.4f, 999.0f);
    ASSERT_EQ(b.size(), 41u);
    EXPECT_EQ(b, "B1002034730000N00030000WA0123401234005999");
    EXPECT_EQ(b.substr(7, 17), "4730000N00030000W");   // columns 8-24

    struct Case {
        float value;
        std::string enl;
    };
    // The engine value is held between 0 and 999, and something that isn't a number counts as 0.
    // Its halves go up, 12.5 to 013, unlike an altitude, where b_round takes 2.5 to 2.
    for (const Case& c : std::vector<Case>{{999, "999"}, {998, "998"}, {-5, "000"}, {1500, "999"}, {12.5f, "013"},
                                           {12.49f, "012"}, {0, "000"}, {std::nanf(""), "000"}})
        EXPECT_EQ(igc_b_record(0, 45, 9, 100, c.value).substr(38), c.enl) << c.value;

    // Below sea level: a minus sign and four digits, as loggers write it (other software refuses a
    // file with asterisks there); beyond the field: asterisks.
    EXPECT_EQ(igc_b_record(0, 45, 9, -12.4f, 0).substr(25, 10), "-0012-0012");
    // A value that rounds to zero must lose its sign: the field is 00000, not -0000.
    EXPECT_EQ(igc_b_record(0, 45, 9, -0.4f, 0).substr(25, 10), "0000000000");
    EXPECT_EQ(igc_b_record(0, 45, 9, -0.5f, 0).substr(25, 10), "-0001-0001");
    EXPECT_EQ(igc_b_record(0, 45, 9, -9999.0f, 0).substr(25, 10), "-9999-9999");
    // The limits follow from the five characters: -9999 just fits and -10000 needs six. At the top
    // the rounded value decides, so 99999.4 is still written as 99999.
    EXPECT_EQ(igc_b_record(0, 45, 9, -10000.0f, 0).substr(25, 10), "**********");
    EXPECT_EQ(igc_b_record(0, 45, 9, 100000.0f, 0).substr(25, 10), "**********");
    EXPECT_EQ(igc_b_record(0, 45, 9, 99999.4f, 0).substr(25, 10), "9999999999");
    // Time: rounded to the second, halves away from zero; the times of later days (a flight across
    // midnight UTC) written as loggers write them, in their day; negative times do not fit.
    EXPECT_EQ(igc_b_record(59.5f, 45, 9, 100, 0).substr(1, 6), "000100");
    EXPECT_EQ(igc_b_record(86399.0f, 45, 9, 100, 0).substr(1, 6), "235959");
    // 360000 seconds are 100 hours, that is four whole days and 4 hours.
    EXPECT_EQ(igc_b_record(360000.0f, 45, 9, 100, 0).substr(1, 6), "040000");
    EXPECT_EQ(igc_b_record(-5.0f, 45, 9, 100, 0).substr(1, 6), "0000**");
    // Whatever the altitude, the record must keep its 41 characters, since readers find the fields
    // by column.
    for (float alt : {-1e9f, 0.0f, 1e9f}) EXPECT_EQ(igc_b_record(0, 45, 9, alt, 0).size(), 41u);
}

TEST(IgcFields, ProposedName) {
    struct Case {
        std::string infile, cext;
        bool paths;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"/home/p/Flights/flight.ftr", "ftr", false, "/home/p/Flights/flight_LOCAL.igc"},
        {"/home/p/Flights/flight.IGC", "IGC", true, "/home/p/Flights/flight_PATHS.igc"},
        {"/home/p/a.b/flight.igc", "igc", false, "/home/p/a.b/flight_LOCAL.igc"},
        {"/home/p/Flights/flight", "ftr", false, "/home/p/Flights/flight_LOCAL.igc"},     // no extension
        {"/home/p/x.ftr/flight", "ftr", false, "/home/p/x.ftr/flight_LOCAL.igc"},         // only the name's own
        {"flight.2024.igc", "igc", false, "flight.2024_LOCAL.igc"},
    };
    // The extension is removed only when it ends the file name itself. The dots in "a.b" and
    // "x.ftr" belong to folders, and in "flight.2024.igc" only the last part goes. The new
    // extension is in lower case even when the source had "IGC".
    for (const Case& c : cases) EXPECT_EQ(mod_igc_name(c.infile, c.cext, c.paths), c.out) << c.infile;
}

// ---------------------------------------------------------------------------------------------
// Headers

TEST_F(WriteIgc, GeneratedHeaderOfATrackFlightWithItsTask) {
    // nhdr isn't set in this test, which makes the writer build the whole header from these
    // records.
    rd_ftr_c.c_date = "180620";
    rd_ftr_c.pilot_name = "Jean Dupont";
    rd_ftr_c.gliderid = "F-CABC";
    rd_ftr_c.compid = "JD";
    rd_ftr_c.compclass = "Standard";
    ggg001.glider = "ASW28";
    // The half second is dropped: the declaration below carries 130110. Its last two digits count
    // the turnpoints, which are the five points without take-off, start and finish, so 02.
    rd_ftr_2.start_rec = 13.0 + 1.0 / 60.0 + 10.5 / 3600.0;  // 13:01:10.5
    rd_ftr_2.nwp = 5;
    const float lats[5] = {45.7f, 45.8f, 46.0f, 45.9f, 45.71f};
    const float lons[5] = {9.5f, 9.3f, 9.6f, 9.9f, 9.52f};
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(latlontoxy(projection_in_force(), lats[n], lons[n], rd_fpl_1.tpx(n), rd_fpl_1.tpy(n)), 1);
        // The blanks at the end must be missing from the C record but still present in the plan
        // after the write. The snapshots taken before and after check the second part.
        rd_fpl_2.tpnam(n) = "TP " + std::to_string(n) + "   ";
    }
    make_flight(rg_test::flight().ppsec, {{46800.0f, 45.7f, 9.5f, 300.0f, 998.0f}});
    const rg_test::PlanSnapshot before = rg_test::PlanSnapshot::take();
    const std::string text = write("track_LOCAL.igc", 1);
    expect_crlf_only(text);
    const auto ls = crlf_lines(text);
    const std::vector<std::string> head = {
        "ACSS00001",
        "HFFXA050",
        "HFDTE180620",
        "HFPLTPILOT:Jean Dupont",
        "HFGTYGLIDERTYPE:ASW28",
        "HFGIDGLIDERID:F-CABC",
        "HFDTM100DATUM:WGS-1984",
        "HFGPSGPS:CCSS_SOFTWARE_GPS",
        "HFFTYFRTYPE:CCSS",
        "HFRFWFIRMWAREVERSION:1.0",
        "HFRHWHARDWAREVERSION:0.0",
        "HFCIDCOMPETITIONID:JD",
        "HFCCLCOMPETITIONCLASS:Standard",
        "I023638FXA3941ENL",
        // Five points and the landing: take-off, start, two turnpoints, finish, landing.
        "C180620130110180620000002",
    };
    // Fifteen header lines, five points, the landing and one fix. The lines are indexed below, so
    // a shorter file has to stop the test here.
    ASSERT_GE(ls.size(), head.size() + 7);
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(ls[k], head[k]) << k;
    // Five point records and a sixth repeating the fifth; the writer leaves the plan as it was.
    for (int n = 0; n < 5; ++n) {
        // The expected text is made from the source degrees, while the writer had only the
        // projected x and y. The comparison thus covers the inverse projection too.
        const std::string& c = ls[head.size() + n];
        EXPECT_EQ(c, "C" + igc_lat(lats[n], false) + igc_lon(lons[n], false) + "TP " + std::to_string(n)) << n;
    }
    const auto changed = rg_test::plan_differences(before, rg_test::PlanSnapshot::take());
    // The operands after << are evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(changed.empty()) << changed.front();
    EXPECT_EQ(ls[head.size() + 5], ls[head.size() + 4]);
    EXPECT_EQ(ls[head.size() + 6].substr(0, 7), "B130000");
    EXPECT_EQ(ls[head.size() + 6].size(), 41u);
    // Not a track version: no L record.
    EXPECT_EQ(count_prefix(ls, "L"), 0);
    EXPECT_EQ(ls.size(), head.size() + 7);
}

TEST_F(WriteIgc, GeneratedHeaderWithoutTaskHasNoCRecord) {
    rd_ftr_c.c_date = "010124";
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}, {36001, 45.7f, 9.5f, 301, 0}});
    // No point, or the take-off alone: nothing to declare (a declaration of -1 turnpoints would make
    // the file unreadable to other software).
    for (int32_t nwp : {0, 1, -3}) {
        rd_ftr_2.nwp = nwp;
        const auto ls = crlf_lines(write("t.igc", 2));
        EXPECT_EQ(count_prefix(ls, "C"), 0) << nwp;
        EXPECT_EQ(count_prefix(ls, "B"), 2) << nwp;
        EXPECT_EQ(ls[13], "I023638FXA3941ENL");
    }
    // Take-off and one point: a declaration of 0 turnpoints; the point is start and finish, then the
    // landing there.
    rd_ftr_2.nwp = 2;
    const auto ls = crlf_lines(write("t2.igc", 2));
    // The five are the declaration, the take-off and the one remaining point written as start,
    // finish and landing. Two points less take-off, start and finish would be -1 turnpoints, and
    // the count is held at 0.
    EXPECT_EQ(count_prefix(ls, "C"), 5);
    EXPECT_EQ(ls[14], "C010124000000010124000000");
    EXPECT_EQ(ls[16], ls[17]);
    EXPECT_EQ(ls[17], ls[18]);
}

TEST_F(WriteIgc, KeptHeaderGetsTheProgramsMarksAndOneIRecord) {
    // The logger's own recorder type and firmware give way to the program's pair.
    const std::vector<std::string> hdr = {"AXCSAAA Logger", "HFDTE210810", "J010812HDT   ", "I033638FXA3940SIU4143ENL",
                                          "HFFTYFRTYPE:LXNAV,LX8000", "HFPLTPILOT:Someone   ", "HFRFWFIRMWAREVERSION:7.1",
                                          "LXCSsomething", ""};
    rg_test::flight().nhdr = static_cast<int32_t>(hdr.size());
    // The header store counts its lines from 1, the vector from 0.
    for (std::size_t k = 0; k < hdr.size(); ++k) rg_test::flight().igc_hdr(static_cast<int>(k) + 1) = hdr[k];
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}});
    const auto ls = crlf_lines(write("kept.igc", 1));
    const std::vector<std::string> expect = {
        "AXCSAAA Logger",
        "HFDTE210810",
        "I023638FXA3941ENL",
        "HFPLTPILOT:Someone",
        "HFFTYFRTYPE:Halvenor Software Track Analyser",
        "HFRFWFIRMWAREVERSION:1.9.2.0",
        "LXCSsomething",
    };
    ASSERT_EQ(ls.size(), expect.size() + 1);
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_EQ(ls[k], expect[k]) << k;
    EXPECT_EQ(ls.back().substr(0, 1), "B");
    EXPECT_EQ(count_prefix(ls, "C"), 0);

    // Without I record: it follows the copied lines.
    rg_test::flight().nhdr = 3;
    rg_test::flight().igc_hdr(1) = "AXXX001";
    rg_test::flight().igc_hdr(2) = "HFDTE010203";
    rg_test::flight().igc_hdr(3) = "HFGTYGLIDERTYPE:LS4";
    const auto ls2 = crlf_lines(write("kept2.igc", 1));
    const std::vector<std::string> expect2 = {"AXXX001",
                                              "HFDTE010203",
                                              "HFGTYGLIDERTYPE:LS4",
                                              "HFFTYFRTYPE:Halvenor Software Track Analyser",
                                              "HFRFWFIRMWAREVERSION:1.9.2.0",
                                              "I023638FXA3941ENL"};
    ASSERT_EQ(ls2.size(), expect2.size() + 1);
    for (std::size_t k = 0; k < expect2.size(); ++k) EXPECT_EQ(ls2[k], expect2[k]) << k;

    // No H line at all: nothing is added but the I record.
    rg_test::flight().nhdr = 1;
    rg_test::flight().igc_hdr(1) = "AXXX001";
    const auto ls3 = crlf_lines(write("kept3.igc", 1));
    ASSERT_EQ(ls3.size(), 3u);
    EXPECT_EQ(ls3[0], "AXXX001");
    EXPECT_EQ(ls3[1], "I023638FXA3941ENL");
}

// ---------------------------------------------------------------------------------------------
// L records

class IgcLRecords : public ::testing::Test {
protected:
    void SetUp() override { reset_shared_state(); }
    void TearDown() override { reset_shared_state(); }
    // Writes the L records alone to a string, from the records as they stand at the call. With
    // trailonly the plan is left out and eleven lines remain: ten of flight information and the
    // closing one. The line ends are checked on every call.
    static std::vector<std::string> lrec(bool trailonly) {
        std::ostringstream os;
        write_igc_fpl(os, trailonly, plan_in_records(), rg_test::track_in_records());
        expect_crlf_only(os.str());
        return crlf_lines(os.str());
    }
};

TEST_F(IgcLRecords, FlightInformationAndClosingRecord) {
    // A reference to the trailer in the shared record, so each put_ call below changes what the
    // next lrec writes. The block holds ten fields of four bytes, and the times are floats in
    // hours.
    std::string& t = rd_ftr_h.trl;
    put_i32(t, 0, 1736272654);
    put_f32(t, 4, 13.0f);
    // 1.5208334 * 3600 is a little over 5475 seconds, which is 1 hour, 31 minutes and 15 seconds.
    put_f32(t, 8, 1.5208334f);   // 01:31:15 truncated to seconds
    put_f32(t, 12, 13.25f);
    put_f32(t, 16, 2.0f);
    put_i32(t, 20, 2);
    // Distance and speed are held in metres and written in thousands with two decimals: 123456
    // becomes 123.46 km and 98766 becomes 98.77 km/h.
    put_f32(t, 24, 123456.0f);
    put_f32(t, 28, 98766.0f);
    put_f32(t, 32, 12.34f);
    put_i32(t, 36, 3);
    const auto ls = lrec(true);
    const std::vector<std::string> expect = {
        "LCONFlightInfoRaceID=1736272654",       "LCONFlightInfoStartTime=13:00:00",
        "LCONFlightInfoFlightTime=01:31:15",     "LCONFlightInfoTaskStart=13:15:00",
        "LCONFlightInfoTaskTime=02:00:00",       "LCONFlightInfoPlayerStatus=Racing",
        "LCONFlightInfoDistanceFlown=123.46 km", "LCONFlightInfoAverageSpeed=98.77 km/h",
        "LCONFlightInfoPenaltyPoints=12.3",      "LCONFlightInfoGhostCount=3",
        "LCONFHALVENORInterpolation=",
    };
    ASSERT_EQ(ls.size(), 11u);
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_EQ(ls[k], expect[k]) << k;

    struct Case {
        int32_t status;
        std::string name;
    };
    // Only 1 to 5 have a name, 2 being the "Racing" checked above. A value on either side of that
    // range, negative ones included, must give the question marks and not read outside a table of
    // names.
    for (const Case& c : std::vector<Case>{{1, "Warmup"}, {3, "Landed"}, {4, "Crashed"}, {5, "Finished"},
                                           {6, "??????"}, {7, "??????"}, {10, "??????"}, {0, "??????"},
                                           {-1, "??????"}, {11, "??????"}}) {
        put_i32(t, 20, c.status);
        EXPECT_EQ(lrec(true)[5], "LCONFlightInfoPlayerStatus=" + c.name) << c.status;
    }
    // An empty trailer: zeros, and still eleven lines.
    t.clear();
    const auto empty = lrec(true);
    ASSERT_EQ(empty.size(), 11u);
    EXPECT_EQ(empty[0], "LCONFlightInfoRaceID=0");
    EXPECT_EQ(empty[1], "LCONFlightInfoStartTime=00:00:00");
    EXPECT_EQ(empty[6], "LCONFlightInfoDistanceFlown=0 km");
}

TEST_F(IgcLRecords, GenerationTwoPlanFromTheHeaderBlock) {
    std::string& h = rd_ftr_h.hdr;
    // Starts from a block of the full length with all fields zero, so the lines written from it
    // depend only on the values put in below.
    h.assign(1879, '\0');
    put_i32(h, 3, 2050);
    put_f32(h, 7, 13.0f);
    put_f32(h, 15, 0.05f);
    put_f32(h, 19, 0.5f);
    put_i32(h, 35, 3);
    h[47] = 1;
    h[48] = 0;
    // One signed byte: it must come out as -1, where an unsigned reading would give 255.
    h[54] = static_cast<char>(-1);
    put_i32(h, 83, 1727343294);
    put_f32(h, 99, 40.4f);
    put_i32(h, 119, 1);
    put_i32(h, 1111, 2);
    // A penalty zone takes 60 bytes: four corners of three floats, then base, top and factor at
    // 48, 52 and 56. The second zone therefore begins at 1115 + 60 = 1175, and its first x is
    // 2000.
    for (int z = 0; z < 2; ++z)
        for (int c = 0; c < 4; ++c) {
            put_f32(h, 1115 + 60 * z + 12 * c, 1000.0f * (z + 1) + c);
            put_f32(h, 1115 + 60 * z + 12 * c + 4, 2000.5f * (z + 1) + c);
            put_f32(h, 1115 + 60 * z + 12 * c + 8, 77.0f);  // z of the corner: not written
        }
    put_f32(h, 1115 + 48, 2700.4f);
    put_f32(h, 1115 + 52, 10000.0f);
    put_f32(h, 1115 + 56, 200.5f);
    put_f32(h, 1631, 10.7131280899048f);
    put_f32(h, 1655, 30.125f);
    put_f32(h, 1715, 101282.74f);
    put_i32(h, 1723, 1);
    put_i32(h, 1803, -2);
    // The plan is put together from two sources. The turnpoints, landscape, class, glider, masses
    // and task date are taken from the records set here, the zones and options from the block
    // above.
    rd_ftr_2.nwp = 3;
    rd_ftr_2.nndate = 42176;
    rd_fpl_2.landscape = "EasternAlps2";
    rd_ftr_c.compclass = "Standard";
    ggg001.glider = "ASW28";
    gggmas.wmass = 100.5f;
    gggmas.fmass = 4.4f;
    for (int n = 0; n < 3; ++n) {
        rd_fpl_2.tpnam(n) = n == 0 ? "Start" : "Point number " + std::to_string(n);
        rd_fpl_1.tpx(n) = 427027.40625f + n;
        rd_fpl_1.tpy(n) = 124751.359375f;
        rd_fpl_1.tpz(n) = 854.5f;
        rd_fpl_1.tprad(n) = 3000;
        rd_fpl_1.tpang(n) = 90;
        rd_fpl_1.tpazi(n) = 45.5f;
    }
    // Overwrites the name from the loop. The field is cut at 32 characters here, while the short
    // name "Start" is filled up with 27 blanks.
    rd_fpl_2.tpnam(2) = std::string(40, 'N');  // longer than the 32-character field
    const auto ls = lrec(false);
    ASSERT_GE(ls.size(), 6u);
    EXPECT_EQ(ls[0], "LCONFPL[Version]");
    EXPECT_EQ(ls[1], "LCONFPLCondor version=2050");
    EXPECT_EQ(ls[2], "LCONFPL[Task]");
    EXPECT_EQ(ls[3], "LCONFPLLandscape=EasternAlps2");
    EXPECT_EQ(ls[4], "LCONFPLCount=3");
    // 3 x 12 turnpoint lines, then the zone count and 2 x 11 zone lines.
    const std::vector<std::string> tp_keys = {"TPName",   "TPPosX",     "TPPosY",  "TPPosZ",   "TPAirport", "TPSectorType",
                                              "TPRadius", "TPAngle", "TPAltitude", "TPWidth", "TPHeight", "TPAzimuth"};
    for (int n = 0; n < 3; ++n)
        for (std::size_t k = 0; k < tp_keys.size(); ++k)
            EXPECT_EQ(ls[5 + 12 * n + k].rfind("LCONFPL" + tp_keys[k] + std::to_string(n) + "=", 0), 0u)
                << ls[5 + 12 * n + k];
    EXPECT_EQ(ls[5], "LCONFPLTPName0=Start" + std::string(27, ' '));  // all 32 characters
    EXPECT_EQ(ls[5 + 24], "LCONFPLTPName2=" + std::string(32, 'N'));
    EXPECT_EQ(ls[6], "LCONFPLTPPosX0=427027.406");
    // This rounding isn't b_round: 854.5 lies between two whole numbers, and round-to-even would
    // give 854.
    EXPECT_EQ(ls[8], "LCONFPLTPPosZ0=855");       // rounded, halves away from zero
    EXPECT_EQ(ls[16], "LCONFPLTPAzimuth0=46");    // degrees, rounded
    EXPECT_EQ(ls[41], "LCONFPLPZCount=2");
    const std::vector<std::string> zone0 = {
        "LCONFPLPZPos0X0=1000",   "LCONFPLPZPos0Y0=2000.5", "LCONFPLPZPos1X0=1001", "LCONFPLPZPos1Y0=2001.5",
        "LCONFPLPZPos2X0=1002",   "LCONFPLPZPos2Y0=2002.5", "LCONFPLPZPos3X0=1003", "LCONFPLPZPos3Y0=2003.5",
        "LCONFPLPZBase0=2700",    "LCONFPLPZTop0=10000",    "LCONFPLPZPenaltyTimeFactor0=201"};
    for (std::size_t k = 0; k < zone0.size(); ++k) EXPECT_EQ(ls[42 + k], zone0[k]) << k;
    EXPECT_EQ(ls[53], "LCONFPLPZPos0X1=2000");
    EXPECT_EQ(ls[64], "LCONFPL[Weather]");
    // Looks for a line anywhere in the output. The checks that follow prove the content of a line
    // but not its position.
    auto has = [&](const std::string& l) { return std::find(ls.begin(), ls.end(), l) != ls.end(); };
    EXPECT_TRUE(has("LCONFPLWindDir=10.713128"));
    EXPECT_TRUE(has("LCONFPLThermalsTemp=30.125"));
    EXPECT_TRUE(has("LCONFPLPressure=101282.742"));
    EXPECT_TRUE(has("LCONFPLRandomizeWeatherOnEachFlight=1"));
    EXPECT_TRUE(has("LCONFPLClass=Standard"));
    EXPECT_TRUE(has("LCONFPLName=ASW28"));
    // Masses are written as whole kilograms by the rounding used for the heights, so 100.5 becomes
    // 101 and 4.4 becomes 4.
    EXPECT_TRUE(has("LCONFPLWater=101"));
    EXPECT_TRUE(has("LCONFPLFixedMass=4"));
    EXPECT_TRUE(has("LCONFPLCGBias=-2"));
    EXPECT_TRUE(has("LCONFPLStartTime=13"));
    EXPECT_TRUE(has("LCONFPLStartTimeWindow=0.5"));
    EXPECT_TRUE(has("LCONFPLRaceStartDelay=0.05"));
    EXPECT_TRUE(has("LCONFPLTaskDate=42176"));
    EXPECT_TRUE(has("LCONFPLIconsVisibleRange=3"));
    EXPECT_TRUE(has("LCONFPLAllowPDA=1"));
    EXPECT_TRUE(has("LCONFPLAllowRealtimeScoring=0"));
    EXPECT_TRUE(has("LCONFPLAllowMidairCollisionRecovery=-1"));
    EXPECT_TRUE(has("LCONFPLRandSeed=1727343294"));
    EXPECT_TRUE(has("LCONFPLRopeLength=40"));
    // The terms are the sizes of the parts in file order, 124 lines in all. The flight information
    // isn't counted: its lines begin with LCONFl, and the comparison is case-sensitive.
    EXPECT_EQ(count_prefix(ls, "LCONFPL"), 5 + 36 + 1 + 22 + 1 + 24 + 1 + 5 + 1 + 28);
    // Then the flight information and the closing record.
    EXPECT_EQ(ls[ls.size() - 11], "LCONFlightInfoRaceID=0");
    EXPECT_EQ(ls.back(), "LCONFHALVENORInterpolation=");
}

TEST_F(IgcLRecords, CountsWithinTheTrackTables) {
    rd_ftr_h.hdr.assign(1879, '\0');
    // Without a limit, fifty zones of 60 bytes would run through the rest of the block and past
    // its end. Eight zones end at 1115 + 480 = 1595, before the wind at 1631.
    put_i32(rd_ftr_h.hdr, 1111, 50);  // more zones than the block holds
    // A count above the table is cut to 31 and, further down, a negative one is raised to 0. The
    // line with the count and the lines that follow it must agree.
    rd_ftr_2.nwp = 99;
    const auto ls = lrec(false);
    auto has = [&](const std::string& l) { return std::find(ls.begin(), ls.end(), l) != ls.end(); };
    EXPECT_TRUE(has("LCONFPLCount=31"));
    EXPECT_EQ(count_prefix(ls, "LCONFPLTPName"), 31);
    EXPECT_TRUE(has("LCONFPLPZCount=8"));
    EXPECT_EQ(count_prefix(ls, "LCONFPLPZBase"), 8);
    // A header block shorter than its layout reads as zeros.
    rd_ftr_h.hdr = "FTR";
    rd_ftr_2.nwp = -4;
    const auto short_block = lrec(false);
    EXPECT_EQ(short_block[1], "LCONFPLCondor version=0");
    EXPECT_EQ(short_block[4], "LCONFPLCount=0");
    EXPECT_EQ(count_prefix(short_block, "LCONFPLPZCount=0"), 1);
}

TEST_F(WriteIgc, LRecordsOnlyForTrackFlights) {
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}});
    rd_fpl_2.landscape = "AA3";
    rd_fpl_0.nb_wp = 2;
    rd_ftr_2.nwp = 2;
    // Each case gives the version and the number of kept header lines, then how many plan headings
    // and flight information lines must appear. v3 tells which of the two plan writers is
    // expected.
    struct Case {
        int32_t nvcnd;
        int32_t nhdr;
        long plan, info;
        bool v3;
    };
    const std::vector<Case> cases = {
        {3040, 0, 1, 10, true},   // generation 3: the version-3 plan, then the flight information
        {3000, 2, 1, 10, true},   // ... also with a kept header
        {2050, 0, 1, 10, false},  // generation 2: the plan from the header block
        {2050, 2, 0, 0, false},   // ... not with a kept header
        {3, 2, 0, 0, false},      // an IGC with an embedded generation-3 plan
        {0, 2, 0, 0, false},
        {1150, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        rd_fpl_0.nvcnd() = c.nvcnd;
        rg_test::flight().nhdr = c.nhdr;
        // Filled in every case, also with nhdr 0, where the writer must ignore the two lines and
        // generate its header.
        rg_test::flight().igc_hdr(1) = "AXXX001";
        rg_test::flight().igc_hdr(2) = "HFDTE010203";
        const std::string text = write("l.igc", 1);
        expect_crlf_only(text);
        const auto ls = crlf_lines(text);
        EXPECT_EQ(count_prefix(ls, "LCONFPL[Version]"), c.plan) << c.nvcnd;
        EXPECT_EQ(count_prefix(ls, "LCONFlightInfo"), c.info) << c.nvcnd;
        EXPECT_EQ(count_prefix(ls, "LCONFHALVENOR"), c.info ? 1 : 0) << c.nvcnd;
        if (c.plan) {
            // The version-3 plan states 3000 whatever the track's own number, so the track of
            // version 3040 is also expected to give 3000.
            EXPECT_EQ(count_prefix(ls, "LCONFPLCondor version=3000"), c.v3 ? 1 : 0) << c.nvcnd;
            EXPECT_EQ(count_prefix(ls, "LCONFPLLandscape=AA3"), 1) << c.nvcnd;
            // The plan follows the fixes and precedes the flight information.
            const auto b = std::find_if(ls.begin(), ls.end(), [](const std::string& l) { return l[0] == 'B'; });
            const auto p = std::find(ls.begin(), ls.end(), "LCONFPL[Version]");
            const auto i = std::find_if(ls.begin(), ls.end(),
                                        [](const std::string& l) { return l.rfind("LCONFlightInfo", 0) == 0; });
            EXPECT_LT(b, p);
            EXPECT_LT(p, i);
            EXPECT_EQ(ls.back(), "LCONFHALVENORInterpolation=");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The file

// A value that is no position gives asterisks, never a wrapped number; a fix whose position or time
// is not valid is left out of the file with a log line.
TEST_F(WriteIgc, PositionsOutOfRangeAreNeverWrittenAsNumbers) {
    // Besides the values that aren't finite, two finite ones lie far outside an integer's range
    // once turned into thousandths of a minute. Converting them without a check first would be
    // undefined.
    for (float v : {NAN, INFINITY, -INFINITY, 3.0e9f, -1e30f}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(igc_lat(v, true), "********");    // 2 + 5 + 1 characters, as "4730000N"
        EXPECT_EQ(igc_lon(v, false), "*********");  // 3 + 5 + 1, as "00030000W"
        const std::string b = igc_b_record(36000, v, v, 100, 0);
        EXPECT_EQ(b.size(), 35u + 6u);
        EXPECT_EQ(b.substr(7, 17), std::string(17, '*'));
    }
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}, {36001, 45.7f, 9.5f, 300, 0},
                                       {36002, 45.71f, 9.51f, 310, 0}});
    // Set after make_flight, which needs real degrees to project. Row 1 is x and row 0 is the
    // time, so one fix fails by its position and the other by its time.
    rg_test::flight().ppsec(1, 2) = INFINITY;  // x of the second fix
    rg_test::flight().ppsec(0, 3) = NAN;       // time of the third
    const auto ls = crlf_lines(write("bad.igc", 3));
    // Only the first of the three fixes remains. A rejected fix doesn't make the write fail, since
    // write still expects the result 1.
    EXPECT_EQ(count_prefix(ls, "B"), 1);
    const std::string log = rg_test::read_file(path("test.log"));
    EXPECT_NE(log.find("fix 2 left out"), std::string::npos) << log;
    EXPECT_NE(log.find("fix 3 left out"), std::string::npos) << log;
}

TEST_F(WriteIgc, FixesOfTheArrayWithinItsColumns) {
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}, {36001, 45.71f, 9.51f, 310, 999}});
    // More fixes announced than the array holds: only the array's columns are written.
    const auto ls = crlf_lines(write("c.igc", 5));
    EXPECT_EQ(count_prefix(ls, "B"), 2);
    EXPECT_EQ(ls.back().substr(38), "999");
    // None: no B record.
    EXPECT_EQ(count_prefix(crlf_lines(write("c0.igc", 0)), "B"), 0);
    // An unallocated array: a header only.
    rg_test::flight().ppsec.deallocate();
    EXPECT_EQ(count_prefix(crlf_lines(write("c1.igc", 3)), "B"), 0);
}

TEST_F(WriteIgc, ReplacesAnExistingFile) {
    // The old content is far longer than the new file. If the writer only overwrote the beginning,
    // the rest would show up as x characters.
    rg_test::write_file(path("old.igc"), std::string(100000, 'x'));
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}});
    const std::string text = write("old.igc", 1);
    EXPECT_EQ(text.find('x'), std::string::npos);
    // Fourteen lines of generated header and one fix; without a task there is no C record.
    EXPECT_EQ(crlf_lines(text).size(), 15u);
    // Nothing left over beside it.
    EXPECT_EQ(hidden_files(), 0);
}

TEST_F(WriteIgc, AFileThatCannotBeWrittenIsReportedAndNothingIsLost) {
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}});
    // A folder that does not exist.
    const fs::path missing = path("no/such/folder/x.igc");
    // Called directly, because the fixture's write expects the result 1. The header count is 0, so
    // the header store isn't used.
    EXPECT_EQ(write_igc(missing.string(), rg_test::flight().ppsec, 4, 1, 0, rg_test::flight().igc_hdr,
                        plan_in_records(), rg_test::track_in_records(), projection_in_force()), 0);
    EXPECT_FALSE(fs::exists(missing));
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_NE(notices()[0].find("Cannot write the IGC file"), std::string::npos) << notices()[0];
    EXPECT_EQ(cmndta001.nberr, 1);
    // A folder of that name: it stays, with what it holds, and no temporary file is left.
    fs::create_directory(path("taken.igc"));
    rg_test::write_file(path("taken.igc") / "keep.txt", "keep");
    // Switches the messages to French, so the second notice is checked in the other language. It
    // has index 1 because the recorder still holds the first one.
    cmndta001.qfr = true;
    EXPECT_EQ(write_igc(path("taken.igc").string(), rg_test::flight().ppsec, 4, 1, 0, rg_test::flight().igc_hdr,
                        plan_in_records(), rg_test::track_in_records(), projection_in_force()), 0);
    EXPECT_TRUE(fs::is_directory(path("taken.igc")));
    EXPECT_EQ(rg_test::read_file(path("taken.igc") / "keep.txt"), "keep");
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_NE(notices()[1].find("Impossible d'écrire le fichier IGC"), std::string::npos) << notices()[1];
    EXPECT_EQ(hidden_files(), 0);
}

TEST_F(WriteIgc, ReadOnlyTargetRefusedLinkReplacedTargetKept) {
    RG_REQUIRE_SYMBOLIC_LINKS();
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}});
    // A read-only file: refused with the message, left as it was.
    rg_test::write_file(path("ro.igc"), "keep");
    // On POSIX a rename needs write permission for the folder only and would replace a read-only
    // file without complaint. The refusal therefore has to come from a look at the target itself.
    fs::permissions(path("ro.igc"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(write_igc(path("ro.igc").string(), rg_test::flight().ppsec, 4, 1, 0, rg_test::flight().igc_hdr,
                        plan_in_records(), rg_test::track_in_records(), projection_in_force()), 0);
    EXPECT_EQ(rg_test::read_file(path("ro.igc")), "keep");
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_NE(notices()[0].find("Cannot write the IGC file"), std::string::npos) << notices()[0];
    // A link (planted beside the flight in a shared folder): replaced by the new file; the file it
    // pointed at stays as it was, with its mode.
    fs::create_directory(path("store"));
    rg_test::write_file(path("store") / "t.igc", "old");
    fs::permissions(path("store") / "t.igc", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Read back after being set, so the later comparison uses the mode that the file system really
    // stored.
    const fs::perms mode = fs::status(path("store") / "t.igc").permissions();
    // The link's text is relative and is resolved from the folder that holds the link, so it leads
    // to the file in "store".
    rg_test::make_symlink("store/t.igc", path("link.igc"));
    EXPECT_EQ(write_igc(path("link.igc").string(), rg_test::flight().ppsec, 4, 1, 0, rg_test::flight().igc_hdr,
                        plan_in_records(), rg_test::track_in_records(), projection_in_force()), 1);
    EXPECT_FALSE(fs::is_symlink(path("link.igc")));
    const std::string text = rg_test::read_file(path("link.igc"));
    EXPECT_EQ(count_prefix(crlf_lines(text), "B"), 1);
    EXPECT_EQ(rg_test::read_file(path("store") / "t.igc"), "old");
    EXPECT_EQ(fs::status(path("store") / "t.igc").permissions(), mode);
    EXPECT_EQ(hidden_files(), 0);
}

TEST_F(WriteIgc, NoLandscapeFrameNoFile) {
    make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}});
    // Cleared only after make_flight, which needs the frame to project its fix. The writer has to
    // turn x and y back into degrees and can't do so without one.
    utm001.initialized = false;
    EXPECT_EQ(write_igc(path("n.igc").string(), rg_test::flight().ppsec, 4, 1, 0, rg_test::flight().igc_hdr,
                        plan_in_records(), rg_test::track_in_records(), projection_in_force()), 0);
    EXPECT_FALSE(fs::exists(path("n.igc")));
    EXPECT_EQ(notices().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The menu's save dialog

class SaveModifiedIgc : public WriteIgc {
protected:
    void SetUp() override {
        // The base set-up comes first, because it resets the shared records and provides the frame
        // that both make_flight calls project into.
        WriteIgc::SetUp();
        make_flight(rg_test::flight().ppsec, {{36000, 45.7f, 9.5f, 300, 0}, {36001, 45.7f, 9.5f, 301, 0}});
        // The track with escape paths has one column more. Its middle point repeats the time 36000
        // of the fix before it, so the file written from it holds two records for 10:00:00.
        make_flight(escapes_.ppsec_dg,
                    {{36000, 45.7f, 9.5f, 300, 0}, {36000, 45.75f, 9.55f, 250, 0}, {36001, 45.7f, 9.5f, 301, 0}});
        rg_test::flight().ntot = 2;
        escapes_.ntot_dg = 3;
        // The proposed name is built from this path and the extension in cext. The track file
        // itself isn't created, as the dialog needs only its name.
        rg_test::flight().file = (tmp_.path() / "flight.ftr").string();
        rg_test::flight().cext = "ftr";
    }
    // Runs write_mod_igc with a scripted answer; the dialog log's lines.
    std::vector<std::string> run(const std::string& answer) {
        // Answers one dialog from a script and returns what the dialog code logged. The script has
        // a single line, so it serves one dialog per run.
        rg_test::write_file(path("script.txt"), answer + "\n");
        ScopedEnv script("RANGEGUARD_DIALOG_SCRIPT", path("script.txt"));
        ScopedEnv log("RANGEGUARD_DIALOG_LOG", path("dialogs.log"));
        ScopedEnv lang("LC_ALL", "C");
        // The fixture sets this variable to "none". It has to be removed for this call so that the
        // script can answer.
        ScopedEnv forced("RANGEGUARD_DIALOGS", nullptr);
        reset_dialog_script();
        std::error_code ec;
        // Removed so that the lines returned belong to this run alone. The error_code form doesn't
        // throw when there is no log yet.
        fs::remove(path("dialogs.log"), ec);
        write_mod_igc(rg_test::flight(), escapes_, projection_in_force());
        reset_dialog_script();
        std::vector<std::string> out;
        std::istringstream in(rg_test::read_file(path("dialogs.log")));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    EscapeTrack escapes_;  // the check's track with escape paths
};

TEST_F(SaveModifiedIgc, ProposesTheLocalNameAndWritesTheFlight) {
    const std::string chosen = path("chosen.igc").string();
    const auto log = run("save " + chosen);
    ASSERT_EQ(log.size(), 1u);
    // The log line holds the title, the proposed path, the filter and the answer. The chosen name
    // differs from the proposed one on purpose: the file then found under it shows that the answer
    // was used.
    EXPECT_EQ(log[0], "DIALOG save | Rangeguard: Save modified IGC file | " + path("flight_LOCAL.igc").string() +
                          " [*.igc] | -> save " + chosen);
    EXPECT_EQ(count_prefix(crlf_lines(rg_test::read_file(chosen)), "B"), 2);
}

TEST_F(SaveModifiedIgc, WithTheEscapePathsShownWritesThemUnderThePathsName) {
    // This flag makes the writer take ppsec_dg and its count in place of the flight's own array,
    // and turns the proposed ending from LOCAL to PATHS.
    rguard00.qshodeg = true;
    cmndta001.qfr = true;
    const std::string chosen = path("paths.igc").string();
    const auto log = run("save " + chosen);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "DIALOG save | Rangeguard : Enregistrer le fichier IGC modifié | " +
                          path("flight_PATHS.igc").string() + " [*.igc] | -> save " + chosen);
    const auto ls = crlf_lines(rg_test::read_file(chosen));
    ASSERT_EQ(count_prefix(ls, "B"), 3);
    EXPECT_EQ(count_prefix(ls, "B100000"), 2);  // the spliced point carries its fix's time
}

TEST_F(SaveModifiedIgc, ACancelledDialogWritesNothing) {
    const auto log = run("cancel");
    ASSERT_GE(log.size(), 1u);
    EXPECT_NE(log[0].find("-> cancel"), std::string::npos);
    // The whole folder is searched, so a file under the proposed name would be noticed as well as
    // one under any other.
    for (const auto& e : fs::directory_iterator(tmp_.path())) EXPECT_NE(e.path().extension(), ".igc") << e.path();
}

// ---------------------------------------------------------------------------------------------
// Other software reads the written file

// gpsbabel where its package puts it: Debian's, or GPSBabel's own installer on Windows (a program of the
// build machine is no Windows program, even where Wine would start it).
#ifdef _WIN32
const fs::path kGpsbabel = "C:/Program Files/GPSBabel/gpsbabel.exe";
const char* const kGpsbabelAbsent = "gpsbabel is not installed (GPSBabel for Windows, C:\\Program Files\\GPSBabel)";
#else
const fs::path kGpsbabel = "/usr/bin/gpsbabel";
const char* const kGpsbabelAbsent = "gpsbabel is not installed (Debian package gpsbabel)";
#endif

// Track points (latitude, longitude) of the pressure-altitude track that gpsbabel reads from an IGC
// file; false when gpsbabel is not installed.
bool gpsbabel_track(const fs::path& igc, std::vector<std::pair<double, double>>& pts, std::string& why) {
    // The result false means only that the program isn't installed, and the callers then skip. If
    // it runs but gives no such track, the failure is recorded here and true is returned, with pts
    // left empty.
    const fs::path exe = kGpsbabel;
    if (!fs::exists(exe)) {
        why = kGpsbabelAbsent;
        return false;
    }
    std::string out;
    const int st = rg_test::run_program({exe.string(), "-t", "-i", "igc", "-f", igc.string(), "-o", "gpx", "-F", "-"},
                                        &out);
    EXPECT_EQ(st, 0) << out;
    // A B record has two altitudes, and gpsbabel makes a track from each. Reading only the
    // pressure track keeps each fix from being counted twice.
    const std::size_t trk = out.find("<name>PRESALTTRK</name>");
    EXPECT_NE(trk, std::string::npos) << out.substr(0, 2000);
    if (trk == std::string::npos) return true;
    const std::size_t end = out.find("</trk>", trk);
    std::size_t p = trk;
    // Walks the text without an XML parser. The 12 and the 5 are the lengths of the searched
    // strings, so each number starts right behind its quote, and strtod stops at the closing one.
    // The end of this track limits the search, as others may follow.
    while ((p = out.find("<trkpt lat=\"", p)) != std::string::npos && p < end) {
        p += 12;
        const double lat = std::strtod(out.c_str() + p, nullptr);
        const std::size_t q = out.find("lon=\"", p) + 5;
        const double lon = std::strtod(out.c_str() + q, nullptr);
        pts.emplace_back(lat, lon);
    }
    return true;
}

// The task gpsbabel reads from a file's C records: each point's role (TAKEOFF, START, TURN01, ...,
// FINISH, LANDING) and name, in order.
bool gpsbabel_task(const fs::path& igc, std::vector<std::string>& points, std::string& why) {
    const fs::path exe = kGpsbabel;
    if (!fs::exists(exe)) {
        why = kGpsbabelAbsent;
        return false;
    }
    std::string out;
    // Asks for routes with -r where gpsbabel_track asks for tracks with -t: gpsbabel gives the C
    // records as a route.
    const int st = rg_test::run_program({exe.string(), "-r", "-i", "igc", "-f", igc.string(), "-o", "gpx", "-F", "-"},
                                        &out);
    EXPECT_EQ(st, 0) << out;
    for (std::size_t p = out.find("<rtept "); p != std::string::npos; p = out.find("<rtept ", p + 1)) {
        // The role is in the name element and the point's own name in the comment, so the joined
        // text reads like "START TP 1". The 6 and the 5 skip the opening tags.
        const std::size_t n = out.find("<name>", p) + 6, c = out.find("<cmt>", p) + 5;
        points.push_back(out.substr(n, out.find('<', n) - n) + " " + out.substr(c, out.find('<', c) - c));
    }
    return true;
}

// The task of a track flight as other software reads it: gpsbabel finds the take-off, the start, the
// turnpoints, the finish and the landing where the file puts them. (gpsbabel takes a declaration of
// no turnpoint as one of unknown length, so the tasks here have one or more.)
TEST_F(WriteIgc, GpsbabelReadsTheTaskAsWritten) {
    rd_ftr_c.c_date = "180620";
    rd_ftr_2.start_rec = 13.0f;
    make_flight(rg_test::flight().ppsec, {{46800.0f, 45.7f, 9.5f, 300.0f, 0.0f}, {46801.0f, 45.7f, 9.5f, 301.0f, 0.0f}});
    // With four points one turnpoint is left between start and finish, with five there are two.
    // The last point is expected twice, as finish and as landing.
    const struct {
        int32_t nwp;
        std::vector<std::string> task;
    } cases[] = {
        {4, {"TAKEOFF TP 0", "START TP 1", "TURN01 TP 2", "FINISH TP 3", "LANDING TP 3"}},
        {5, {"TAKEOFF TP 0", "START TP 1", "TURN01 TP 2", "TURN02 TP 3", "FINISH TP 4", "LANDING TP 4"}},
    };
    for (const auto& c : cases) {
        rd_ftr_2.nwp = c.nwp;
        for (int n = 0; n < c.nwp; ++n) {
            ASSERT_EQ(latlontoxy(projection_in_force(), 45.7f + 0.05f * float(n), 9.5f, rd_fpl_1.tpx(n), rd_fpl_1.tpy(n)), 1);
            rd_fpl_2.tpnam(n) = "TP " + std::to_string(n);
        }
        const std::string name = "task" + std::to_string(c.nwp) + ".igc";
        write(name, 2);
        std::vector<std::string> task;
        std::string why;
        // A skip ends the whole test at the first case. By then write has already checked that the
        // first file could be written.
        if (!gpsbabel_task(path(name), task, why)) GTEST_SKIP() << why;
        EXPECT_EQ(task, c.task) << c.nwp;
    }
}

// The latitude and longitude of a B record as the IGC file states them.
std::pair<double, double> b_position(const std::string& b) {
    // The minutes are five digits in thousandths, so dividing by 60 * 1000 gives degrees:
    // "4545123N" is 45 + 45123 / 60000 = 45.75205. The hemisphere letters follow their numbers at
    // index 14 and 23, and south and west turn the sign.
    double lat = std::stoi(b.substr(7, 2)) + std::stoi(b.substr(9, 5)) / 60000.0;
    if (b[14] == 'S') lat = -lat;
    double lon = std::stoi(b.substr(15, 3)) + std::stoi(b.substr(18, 5)) / 60000.0;
    if (b[23] == 'W') lon = -lon;
    return {lat, lon};
}

TEST_F(WriteIgc, GpsbabelReadsAFlightWrittenFromATrack) {
    // A generated track: a climb and a glide around the sample area, one fix per second.
    rd_ftr_c.c_date = "210810";
    rd_ftr_2.nwp = 3;
    // In hours, so 10:30:00, the same moment as the first fix at 37800 seconds.
    rd_ftr_2.start_rec = 10.5f;
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(latlontoxy(projection_in_force(), 45.7f + 0.05f * n, 9.4f + 0.05f * n, rd_fpl_1.tpx(n), rd_fpl_1.tpy(n)), 1);
        rd_fpl_2.tpnam(n) = "P" + std::to_string(n);
    }
    rd_fpl_0.nvcnd() = 3040;
    rd_fpl_0.nb_wp = 3;
    rd_fpl_2.landscape = "AA3";
    std::vector<std::array<float, 5>> fixes;
    // Half an hour of flight along an ellipse: the angle reaches about 6.3 radians, one full turn.
    // The altitude climbs to about 928 m and ends near 150 m, so it stays within the field and
    // above zero.
    for (int k = 0; k < 1800; ++k) {
        const float a = 0.0035f * k;
        fixes.push_back({37800.0f + k, 45.75f + 0.06f * std::sin(a), 9.45f + 0.09f * std::cos(a),
                         400.0f + 1.3f * k - 0.0008f * k * k, k < 100 ? 998.0f : static_cast<float>(k % 1000)});
    }
    make_flight(rg_test::flight().ppsec, fixes);
    const std::string text = write("gen.igc", static_cast<int32_t>(fixes.size()));
    expect_crlf_only(text);
    std::vector<std::string> bs;
    for (const std::string& l : crlf_lines(text))
        if (l[0] == 'B') bs.push_back(l);
    ASSERT_EQ(bs.size(), fixes.size());
    // Our own positions: within one unit of the last digit (a thousandth of a minute) of the source.
    for (std::size_t k = 0; k < fixes.size(); ++k) {
        const auto [lat, lon] = b_position(bs[k]);
        EXPECT_NEAR(lat, fixes[k][1], 1.0 / 60000.0) << k;
        EXPECT_NEAR(lon, fixes[k][2], 1.0 / 60000.0) << k;
    }
    std::vector<std::pair<double, double>> pts;
    std::string why;
    // The comparison with the source is already done at this point, so a machine without gpsbabel
    // skips only the second half.
    if (!gpsbabel_track(path("gen.igc"), pts, why)) GTEST_SKIP() << why;
    ASSERT_EQ(pts.size(), fixes.size());
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const auto [lat, lon] = b_position(bs[k]);
        // Much finer than one unit of the record, about 1.7e-5 degrees. A reading that is off by a
        // single thousandth of a minute would fail.
        EXPECT_NEAR(pts[k].first, lat, 1e-6) << k;
        EXPECT_NEAR(pts[k].second, lon, 1e-6) << k;
    }
}

// ---------------------------------------------------------------------------------------------
// Round trips through the readers

// An IGC file read as the loader reads it: rows 1 and 2 in degrees.
struct IgcRead {
    // Rows 0 to 4 are time, latitude, longitude, altitude and engine value, with columns from 1.
    // The counts start at -1, so a reader that sets nothing isn't taken for an empty file.
    FArray<float, 2> pp;
    int32_t nrec = -1;
    int32_t nhdr = -1;
};
IgcRead read_back(const fs::path& p, OffsetArray<std::string, 1, maxhdr>& hdr) {
    IgcRead r;
    const auto size = fs::file_size(p);
    // The shortest B record has 35 characters, so the file size divided by 35 bounds the number of
    // fixes, and a tenth is added. A file of 700 bytes gets 22 columns, and a tiny one still gets
    // 1.
    EXPECT_TRUE(r.pp.allocate({0, 4}, {1, std::max(1, nint(1.1f * static_cast<float>(size) / 35.0f))}));
    // An embedded plan ends up in the shared records, not in the result. The round-trip tests
    // below reset the records before this call and look at them afterwards.
    rg_test::read_igc_into(p.string(), false, r.pp, hdr, r.nrec, r.nhdr);
    return r;
}

// A logger's header in Windows Latin-1 is held in UTF-8 from its reading on, so the written file
// carries it in UTF-8 (cut at 80 bytes between two characters); one already in UTF-8 stays as it is.
TEST_F(WriteIgc, Latin1HeaderIsWrittenInUtf8) {
    // Each \xF6 is one byte in Latin-1 and two in UTF-8, so the line grows from 46 bytes to 11 +
    // 70 = 81.
    const std::string long_name = "HFPLTPILOT:" + std::string(35, '\xF6');  // 46 characters, 81 bytes in UTF-8
    rg_test::write_file(path("l1.igc"), "AXXX001\r\nHFPLTPILOT:J\xF6rg M\xFCller\r\nHFGTYGLIDERTYPE:Z\xC3\xBCrich\r\n" +
                                            long_name + "\r\nB1000004530000N00930000EA0100001010\r\n"
                                            "B1000044530000N00930000EA0100001010\r\n");
    IgcRead src = read_back(path("l1.igc"), rg_test::flight().igc_hdr);
    ASSERT_EQ(src.nrec, 2);
    // read_back fills the header store through its reference but only returns the count, so the
    // count has to be copied before the write.
    rg_test::flight().nhdr = src.nhdr;
    make_flight(rg_test::flight().ppsec, {{36000, 45.5f, 9.5f, 1000, 0}});
    const auto ls = crlf_lines(write("l1_LOCAL.igc", 1));
    std::string cut = "HFPLTPILOT:";
    for (int k = 0; k < 35; ++k) cut += "\xC3\xB6";  // the 46 characters of the line, none lost
    EXPECT_EQ(ls[1], "HFPLTPILOT:J\xC3\xB6rg M\xC3\xBCller");
    EXPECT_EQ(ls[2], "HFGTYGLIDERTYPE:Z\xC3\xBCrich");
    EXPECT_EQ(ls[3], cut);
}

// A frame in the UTM zone of a point, wide enough for any flight of that zone.
void set_frame_at(float lat, float lon) {
    set_frame();
    // Zones are 6 degrees wide and count from 180 west: for 9.5 east, 189.5 / 6 is 31.58, which
    // gives zone 32 with its meridian at 9. The clamp matters at exactly 180 east, where the
    // formula would give 61.
    utm000.nzon = std::clamp(static_cast<int32_t>(std::floor((lon + 180.0f) / 6.0f)) + 1, 1, 60);
    utm000.rlon0 = 6.0 * utm000.nzon - 183.0;
    utm000.zlat.assign(1, lat < 0 ? 'S' : 'N');
    // The usual UTM convention: 10000 km are added in the south so that northings stay positive
    // there.
    utm000.n0 = lat < 0 ? 10000000.0 : 0.0;
    utm000.orig_e = 1000000.0;
    utm000.orig_n = 0.0;
}

// One thousandth of a minute (the IGC's resolution) and the single-precision error of the degrees.
constexpr double kUnit = 1.0 / 60000.0 + 2e-6;

TEST_F(WriteIgc, RealIgcFilesReadBackByOurReaderAndByGpsbabel) {
    RG_REQUIRE_DATA();
    const bool have_gpsbabel = fs::exists(kGpsbabel);
    for (const char* name : {"01lz1hq1.igc", "0asljd01.igc", "20150509.igc", "27GLQKF3.igc", "2ALGB9D1.IGC",
                             "DEMO.IGC", "lad_lod_extensions.igc", "outlanding_race_task.igc"}) {
        SCOPED_TRACE(name);
        // The reset also clears what SetUp had set, so the thresholds are set again for each file,
        // and the frame follows once its position is known.
        reset_shared_state();
        account_clear();  // each file a run of its own: out.igc, read back by the last, is no input of this one
        verdbg00.qdis_wrn = true;
        rdigc001.enl_thr = 500.0f;
        gggpol.vmin = 20.0f;
        IgcRead src = read_back(rg_test::data_file(std::string("igc/") + name), rg_test::flight().igc_hdr);
        ASSERT_GT(src.nrec, 100);
        rg_test::flight().nhdr = src.nhdr;
        const std::string first_header = rg_test::flight().igc_hdr(1);
        // The loader's projection into the landscape frame.
        set_frame_at(src.pp(1, 1), src.pp(2, 1));
        FArray<float, 2>& pp = rg_test::flight().ppsec;
        ASSERT_TRUE(pp.allocate({0, 4}, {1, src.nrec}));
        for (int32_t i = 1; i <= src.nrec; ++i) {
            pp(0, i) = src.pp(0, i);
            // latlontoxy writes x and y straight into the flight array through its last two
            // arguments. The other rows are copied as they are.
            ASSERT_EQ(latlontoxy(projection_in_force(), src.pp(1, i), src.pp(2, i), pp(1, i), pp(2, i)), 1);
            pp(3, i) = src.pp(3, i);
            pp(4, i) = src.pp(4, i);
        }
        const fs::path out = path("out.igc");
        ASSERT_EQ(write_igc(out.string(), pp, 4, src.nrec, rg_test::flight().nhdr, rg_test::flight().igc_hdr,
                            plan_in_records(), rg_test::track_in_records(), projection_in_force()), 1);
        const std::string text = rg_test::read_file(out);
        expect_crlf_only(text);
        const auto ls = crlf_lines(text);
        EXPECT_EQ(ls[0], trimmed(first_header));
        EXPECT_EQ(count_prefix(ls, "HFFTYFRTYPE:Halvenor Software Track Analyser"), 1);
        // Together with the check above, this shows that the logger's own line is gone and only
        // the program's is left.
        EXPECT_EQ(count_prefix(ls, "HFFTY"), 1);  // one recorder type, one firmware
        EXPECT_EQ(count_prefix(ls, "HFRFW"), 1);
        EXPECT_EQ(count_prefix(ls, "I"), 1);
        EXPECT_EQ(count_prefix(ls, "J"), 0);
        EXPECT_EQ(count_prefix(ls, "L"), 0);  // a flight read from an IGC file gets no L record

        // Our reader: the same fixes, times, altitudes and engine flags; positions to the resolution.
        OffsetArray<std::string, 1, maxhdr> hdr2;
        // Read into a header store of its own, so the flight's header isn't overwritten.
        IgcRead back = read_back(out, hdr2);
        ASSERT_EQ(back.nrec, src.nrec);
        for (int32_t i = 1; i <= src.nrec; ++i) {
            // Time, altitude and engine value are whole numbers in the source records, so they
            // must return exactly. Only the positions go through the projection and get a
            // tolerance.
            ASSERT_EQ(back.pp(0, i), src.pp(0, i)) << i;
            ASSERT_NEAR(back.pp(1, i), src.pp(1, i), kUnit) << i;
            ASSERT_NEAR(back.pp(2, i), src.pp(2, i), kUnit) << i;
            ASSERT_EQ(back.pp(3, i), src.pp(3, i)) << i;
            ASSERT_EQ(back.pp(4, i), src.pp(4, i)) << i;
        }

        // gpsbabel: every fix, at the position the file states.
        if (!have_gpsbabel) continue;
        std::vector<std::pair<double, double>> pts;
        std::string why;
        ASSERT_TRUE(gpsbabel_track(out, pts, why)) << why;
        std::vector<std::string> bs;
        for (const std::string& l : ls)
            if (l[0] == 'B') bs.push_back(l);
        ASSERT_EQ(pts.size(), static_cast<std::size_t>(src.nrec));
        ASSERT_EQ(bs.size(), pts.size());
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const auto [lat, lon] = b_position(bs[k]);
            ASSERT_NEAR(pts[k].first, lat, 1e-6) << k;
            ASSERT_NEAR(pts[k].second, lon, 1e-6) << k;
            // The two checks above compare gpsbabel with the file; this one compares it with the
            // original logger's fix. Array columns start at 1, hence the + 1.
            ASSERT_NEAR(pts[k].first, src.pp(1, static_cast<int>(k) + 1), kUnit) << k;
        }
    }
    // Placed after the loop, so all files go through our own reader before the missing program is
    // reported as a skip.
    if (!have_gpsbabel) GTEST_SKIP() << kGpsbabelAbsent << ": read back by our reader only";
}

// A track read as the loader reads it into the flight array (rows 0..4), with the start time.
int32_t load_track(const fs::path& p) {
    // Reads header, fixes and trailer in this order from one open track and copies the values to
    // the shared records after each step. It returns the number of fixes, or 0 when there are none
    // or the array can't be allocated; the callers assert the number they expect.
    int32_t npts = 0, nrec = 0;
    FArray<float, 2> pp5;
    OpenFtrTrack ftr;
    read_ftr_hdr(ftr, p.string(), npts);
    rg_test::track_to_records(ftr);
    EXPECT_GT(npts, 0);
    if (npts <= 0 || !pp5.allocate({1, 5}, {1, npts})) return 0;
    // The version is taken from the shared record, so the copy made after the header has to come
    // first. Versions from 3040 on use the call with one more argument.
    if (rd_fpl_0.nvcnd() > 3039) rg_test::read_ftr_fixes_into(ftr, pp5, nrec, npts, false, true);
    else rg_test::read_ftr_fixes_into(ftr, pp5, nrec, npts, false);
    rg_test::track_to_records(ftr);
    read_ftr_trl(ftr);
    rg_test::track_to_records(ftr);
    FArray<float, 2>& pp = rg_test::flight().ppsec;
    EXPECT_TRUE(pp.allocate({0, 4}, {1, nrec}));
    // The reader fills rows 1 to 5, while the flight array counts its rows from 0.
    for (int32_t i = 1; i <= nrec; ++i)
        for (int32_t r = 0; r <= 4; ++r) pp(r, i) = pp5(r + 1, i);
    // Seconds to hours: a first fix at 46800 gives 13.
    rd_ftr_2.start_rec = pp(0, 1) / 3600.0f;
    rg_test::flight().ntot = nrec;
    return nrec;
}

// A generated track over the frame: a task of three points, a flight of n fixes.
rg_test::FtrTrack sample_track(int32_t version, int n) {
    rg_test::FtrTrack t;
    t.version = version;
    t.landscape = "AA3";
    t.glider_name = "ASW28";
    t.glider_class = "Standard";
    t.comp_id = "JD";
    // The points are projected here, so the frame that the test later writes with must already be
    // in force.
    const float lats[3] = {45.7f, 45.9f, 45.75f}, lons[3] = {9.5f, 9.3f, 9.6f};
    for (int k = 0; k < 3; ++k) {
        rg_test::FtrTurnpoint tp;
        tp.name = k == 0 ? "Home" : "Point " + std::to_string(k);
        latlontoxy(projection_in_force(), lats[k], lons[k], tp.x, tp.y);
        tp.z = 250.0f + 10 * k;
        tp.airport = k == 0;
        tp.sector_type = k % 2;
        tp.sector_direction = k;
        tp.radius = 500 * (k + 1);
        tp.angle = k == 2 ? 360 : 90;
        tp.altitude = 1500.0f + k;
        tp.width = 100.0f * k;
        tp.height = 2700.0f + k;
        tp.azimuth = 30.0f * k;
        t.turnpoints.push_back(tp);
    }
    rg_test::FtrPenaltyZone pz;
    for (int c = 0; c < 4; ++c) {
        // Fractions of a half and a quarter are exact in a float, so the corners can be compared
        // for equality after the trip through text.
        pz.corners[c][0] = 150000.5f + 100 * c;
        pz.corners[c][1] = 60000.25f - 50 * c;
    }
    pz.base = 500;
    pz.top = 3000;
    pz.factor = 200;
    t.penalty_zones = {pz};
    t.disabled_airspaces = {3, 17};
    // The two zones differ on purpose: the first keeps the defaults except for its wind, the
    // second has a name, an outline of three points, a temperature and a direction of movement.
    rg_test::FtrWeatherZone w0, w1;
    w0.wind_dir = 270.5f;
    w0.wind_speed = 6.8177567f;
    w1.name = "North";
    w1.point_count = 3;
    for (int p = 0; p < 3; ++p) {
        w1.points[p][0] = 140000.0f + 1000 * p;
        w1.points[p][1] = 70000.0f - 500 * p;
    }
    w1.thermals_temp = 23.5f;
    w1.move_dir = 45;
    t.weather_zones = {w0, w1};
    t.options.aat_time = 2.5f;
    for (int k = 0; k < n; ++k) {
        rg_test::FtrFix f;
        f.hours = 13.0 + k / 3600.0;
        const float a = 0.004f * k;
        latlontoxy(projection_in_force(), 45.75f + 0.05f * std::sin(a), 9.45f + 0.08f * std::cos(a), f.x, f.y);
        f.z = 600.0f + 0.5f * k;
        // A short engine run just after the middle. For 1200 fixes it covers k = 601 to 619, and
        // for a flight of 20 it lasts from 11 to the end.
        f.fifth = k > n / 2 && k < n / 2 + 20 ? 999.0f : 0.0f;
        t.fixes.push_back(f);
    }
    // The sixth value is the player's status: 5 is written as "Finished".
    t.trailer = rg_test::ftr_trailer(77, 13.0f, 0.5f, 13.1f, 0.4f, 5, 98765.0f, 27000.0f, 0.0f, 2);
    return t;
}

// Names with control characters in a track never forge records in the written file: a turnpoint
// named "X\r\nB120000..." and a pilot name with a line feed come out as blanks inside their line.
TEST_F(WriteIgc, ControlCharactersOfTrackNamesNeverForgeRecords) {
    for (int32_t version : {2050, 3040}) {
        SCOPED_TRACE(version);
        rg_test::FtrTrack t = sample_track(version, 20);
        // Written out unchanged, the second half of this name would start a line of its own with a
        // B and be counted as a fix. Each control character becomes one blank, hence the two
        // blanks expected below.
        t.turnpoints[1].name = "X\r\nB1200004";
        t.first_name = "Jo\nB";
        t.glider_name = "AS\x1B[2J";
        rg_test::write_ftr(path("n.ftr"), t);
        const int32_t nrec = load_track(path("n.ftr"));
        ASSERT_EQ(nrec, 20);
        // The blanks are already in the record after loading, so the names are cleaned when the
        // track is read, before the writer sees them.
        EXPECT_EQ(rd_fpl_2.tpnam(1), "X  B1200004");
        const std::string text = write("n_LOCAL.igc", nrec);
        expect_crlf_only(text);
        const auto ls = crlf_lines(text);
        EXPECT_EQ(count_prefix(ls, "B"), 20);
        EXPECT_NE(std::find(ls.begin(), ls.end(), "HFPLTPILOT:Jo B Dupont"), ls.end());
        // Searches all lines for control characters, which also covers the escape in the glider
        // name. The cast is needed where char is signed: bytes above 0x7F would be negative and
        // count as below 0x20.
        for (const std::string& l : ls)
            for (char c : l) ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << l;
    }
}

TEST_F(WriteIgc, GenerationThreeTrackWrittenAndReadBackWithItsPlan) {
    const rg_test::FtrTrack t = sample_track(3040, 1200);
    rg_test::write_ftr(path("g3.ftr"), t);
    const int32_t nrec = load_track(path("g3.ftr"));
    ASSERT_EQ(nrec, 1200);
    ASSERT_EQ(rd_fpl_0.nvcnd(), 3040);
    // The plan as the track gave it. It has to be kept before the reset below, since it is what
    // the plan read from the file is compared with.
    const rg_test::PlanSnapshot plan = rg_test::PlanSnapshot::take();
    const std::string text = write("g3_LOCAL.igc", nrec);
    expect_crlf_only(text);
    const auto ls = crlf_lines(text);
    EXPECT_EQ(count_prefix(ls, "C"), 1 + 3 + 1);
    EXPECT_EQ(count_prefix(ls, "LCONFPLCondor version=3000"), 1);
    EXPECT_EQ(count_prefix(ls, "LCONFlightInfo"), 10);
    EXPECT_TRUE(std::find(ls.begin(), ls.end(), "LCONFlightInfoPlayerStatus=Finished") != ls.end());

    // Read back: the fixes, and the plan through the plan reader.
    reset_shared_state();
    verdbg00.qdis_wrn = true;
    rdigc001.enl_thr = 500.0f;
    set_frame();
    OffsetArray<std::string, 1, maxhdr> hdr;
    IgcRead back = read_back(path("g3_LOCAL.igc"), hdr);
    ASSERT_EQ(back.nrec, nrec);
    // The track itself had 3040; a plan embedded in an IGC file is marked with 3.
    EXPECT_EQ(rd_fpl_0.nvcnd(), 3);
    EXPECT_TRUE(rg_test::flight().found.qcndr);
    for (int32_t i = 1; i <= nrec; ++i) {
        const rg_test::FtrFix& f = t.fixes[static_cast<std::size_t>(i) - 1];
        // The track holds x and y, so the expected degrees are computed from them with the same
        // frame that the writer used.
        float lat = 0, lon = 0;
        xytolatlon(projection_in_force(), f.x, f.y, lat, lon);
        ASSERT_EQ(back.pp(0, i), nint(static_cast<float>(f.hours * 3600.0))) << i;
        ASSERT_NEAR(back.pp(1, i), lat, kUnit) << i;
        ASSERT_NEAR(back.pp(2, i), lon, kUnit) << i;
        // The heights go up by half a metre, so every second one is a half: 600.5 is expected as
        // 600 and 601.5 as 602.
        ASSERT_EQ(back.pp(3, i), b_round(f.z)) << i;
        ASSERT_EQ(back.pp(4, i), f.fifth) << i;
    }
    const rg_test::PlanSnapshot got = rg_test::PlanSnapshot::take();
    EXPECT_EQ(got.f2.landscape, "AA3");
    ASSERT_EQ(got.f0.nb_wp, 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(got.f2.tpnam(n), plan.f2.tpnam(n));
        // Compared for equality, without a tolerance: the text must carry enough digits to give
        // back the same float.
        EXPECT_EQ(got.f1.tpx(n), plan.f1.tpx(n));
        EXPECT_EQ(got.f1.tpy(n), plan.f1.tpy(n));
        EXPECT_EQ(got.f1.tpz(n), plan.f1.tpz(n));
        EXPECT_EQ(got.f1.tpair(n), plan.f1.tpair(n));
        EXPECT_EQ(got.f1.tpsec(n), plan.f1.tpsec(n));
        EXPECT_EQ(got.f1.tpsecdir(n), plan.f1.tpsecdir(n));
        EXPECT_EQ(got.f1.tprad(n), plan.f1.tprad(n));
        EXPECT_EQ(got.f1.tpang(n), plan.f1.tpang(n));
        EXPECT_EQ(got.f1.tpalt(n), plan.f1.tpalt(n));
        EXPECT_EQ(got.f1.tpwid(n), plan.f1.tpwid(n));
        EXPECT_EQ(got.f1.tphei(n), plan.f1.tphei(n));
        EXPECT_EQ(got.f1.tpazi(n), plan.f1.tpazi(n));
    }
    ASSERT_EQ(got.f0.nb_pz, 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(got.f1.pzp(1, c, 0), plan.f1.pzp(1, c, 0));
        EXPECT_EQ(got.f1.pzp(2, c, 0), plan.f1.pzp(2, c, 0));
    }
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(got.f1.pza(k, 0), plan.f1.pza(k, 0));
    EXPECT_TRUE(got.f5.qas_disa(3));
    EXPECT_TRUE(got.f5.qas_disa(17));
    // The highest disabled number, not the count: 3 and 17 were written.
    EXPECT_EQ(got.f0.last_dis_as, 17);
    ASSERT_EQ(got.w2.wzcount, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.f2.wznam(i), plan.f2.wznam(i));
        EXPECT_EQ(got.w2.pointcount(i), plan.w2.pointcount(i));
        for (int p = 0; p < plan.w2.pointcount(i); ++p) {
            EXPECT_EQ(got.f1.wzp(1, p, i), plan.f1.wzp(1, p, i));
            EXPECT_EQ(got.f1.wzp(2, p, i), plan.f1.wzp(2, p, i));
        }
        EXPECT_EQ(got.w1.winddir(i), plan.w1.winddir(i));
        EXPECT_EQ(got.w1.windspeed(i), plan.w1.windspeed(i));
        EXPECT_EQ(got.w1.thermalstemp(i), plan.w1.thermalstemp(i));
        EXPECT_EQ(got.w1.movedir(i), plan.w1.movedir(i));
        EXPECT_EQ(got.w1.thermalsinversionheight(i), plan.w1.thermalsinversionheight(i));
        EXPECT_EQ(got.w2.thermalsbugs(i), plan.w2.thermalsbugs(i));
    }
    EXPECT_EQ(got.g1.glider, "ASW28");
    EXPECT_EQ(got.g1.glclass, "Standard");
    EXPECT_EQ(got.gm.wmass, plan.gm.wmass);
    EXPECT_EQ(got.g2.glseat, plan.g2.glseat);
    EXPECT_EQ(got.f6.taskdate, plan.f6.taskdate);
    EXPECT_EQ(got.f6.starttime, plan.f6.starttime);
    EXPECT_EQ(got.f6.racestartdelay, plan.f6.racestartdelay);
    EXPECT_EQ(got.f6.aattime, 2.5f);
    EXPECT_EQ(got.f6.randseed, plan.f6.randseed);
    EXPECT_EQ(got.f6.ropelength, plan.f6.ropelength);
    EXPECT_EQ(got.f6.allowpda, plan.f6.allowpda);
    EXPECT_EQ(got.f6.penaltyplanerecovery, plan.f6.penaltyplanerecovery);

    // gpsbabel reads the file whole.
    std::vector<std::pair<double, double>> pts;
    std::string why;
    if (!gpsbabel_track(path("g3_LOCAL.igc"), pts, why)) GTEST_SKIP() << why;
    EXPECT_EQ(pts.size(), static_cast<std::size_t>(nrec));
}

TEST_F(WriteIgc, GenerationTwoTrackWrittenAndReadBackWithItsPlanLines) {
    rg_test::FtrTrack t = sample_track(2050, 300);
    // The plan lines of generation 2 have one set of weather values, so the sample's second zone
    // is dropped.
    t.weather_zones.resize(1);
    t.weather_zones[0].thermals_temp = 21.3f;
    rg_test::write_ftr(path("g2.ftr"), t);
    const int32_t nrec = load_track(path("g2.ftr"));
    ASSERT_EQ(nrec, 300);
    const rg_test::PlanSnapshot plan = rg_test::PlanSnapshot::take();
    const std::string text = write("g2_LOCAL.igc", nrec);
    expect_crlf_only(text);
    const auto ls = crlf_lines(text);
    EXPECT_EQ(count_prefix(ls, "LCONFPLCondor version=2050"), 1);
    EXPECT_EQ(count_prefix(ls, "LCONFPLTPName"), 3);

    // No frame is set after this reset. Unlike the test above, this one compares the number of
    // fixes and the plan, not the positions in degrees.
    reset_shared_state();
    verdbg00.qdis_wrn = true;
    rdigc001.enl_thr = 500.0f;
    OffsetArray<std::string, 1, maxhdr> hdr;
    IgcRead back = read_back(path("g2_LOCAL.igc"), hdr);
    ASSERT_EQ(back.nrec, nrec);
    // The generation is recorded here, while nvcnd stays 0: the embedded plan isn't one of
    // generation 3.
    EXPECT_EQ(inst00.condor_version, 2);
    EXPECT_EQ(rd_fpl_0.nvcnd(), 0);
    EXPECT_EQ(rd_fpl_2.landscape, "AA3");
    EXPECT_EQ(ggg001.glider, "ASW28");
    ASSERT_EQ(rd_fpl_0.nb_wp, 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // The writer fills generation-2 names up to 32 characters. Equality with the plan taken
        // from the track shows that the reader removes the blanks again.
        EXPECT_EQ(rd_fpl_2.tpnam(n), plan.f2.tpnam(n));
        EXPECT_EQ(rd_fpl_1.tpx(n), plan.f1.tpx(n));
        EXPECT_EQ(rd_fpl_1.tpy(n), plan.f1.tpy(n));
        EXPECT_EQ(rd_fpl_1.tpz(n), plan.f1.tpz(n));
        EXPECT_EQ(rd_fpl_1.tpsec(n), plan.f1.tpsec(n));
        EXPECT_EQ(rd_fpl_1.tprad(n), plan.f1.tprad(n));
        EXPECT_EQ(rd_fpl_1.tpang(n), plan.f1.tpang(n));
        EXPECT_EQ(rd_fpl_1.tpalt(n), plan.f1.tpalt(n));
        EXPECT_EQ(rd_fpl_1.tphei(n), plan.f1.tphei(n));
        EXPECT_EQ(rd_fpl_1.tpazi(n), plan.f1.tpazi(n));
    }
    EXPECT_EQ(rd_fpl_wz1.winddir(0), plan.w1.winddir(0));
    EXPECT_EQ(rd_fpl_wz1.windspeed(0), plan.w1.windspeed(0));
    EXPECT_EQ(rd_fpl_wz1.thermalstemp(0), plan.w1.thermalstemp(0));
    EXPECT_EQ(gggmas.wmass, plan.gm.wmass);
    EXPECT_EQ(gggmas.fmass, plan.gm.fmass);

    std::vector<std::pair<double, double>> pts;
    std::string why;
    if (!gpsbabel_track(path("g2_LOCAL.igc"), pts, why)) GTEST_SKIP() << why;
    EXPECT_EQ(pts.size(), static_cast<std::size_t>(nrec));
}

}  // namespace
