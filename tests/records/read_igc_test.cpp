/*
 * Exercises read_igc_into on IGC flight logs: texts built line by line, files without a flight,
 * public samples and random bytes. The fixture writes a text to f.igc and hands it to read(), and
 * the fixes come back in a five-row array beside counts and warnings. Header lines, task, plan,
 * wind and glider land in shared state such as flight(), rdigc001 and the rd_fpl structures, so a
 * test checks them before its next read replaces them. Notices pile up within a test, which is why
 * loops compare their number with the one before.
 */
#include "records/read_igc.hpp"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"

#include "fixtures/reader_env.hpp"
#include "records/read_ftr.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"

using namespace rg_test;

namespace {

// A B record: time, latitude "DDMMmmmN", longitude "DDDMMmmmE", pressure and GNSS altitudes, extension
// columns from 36 on.
std::string brec(int h, int m, int s, const char* lat = "4530000N", const char* lon = "00930000E", int palt = 1000,
                 int galt = 1010, const std::string& ext = "") {
    // The fixed part has 35 characters: B, six of time, eight of latitude, nine of longitude, A
    // and twice five of altitude. The extension is appended to the string, so the buffer does not
    // limit it. Counted from 0, latitude starts at 7 and pressure altitude at 25.
    char buf[64];
    std::snprintf(buf, sizeof buf, "B%02d%02d%02d%s%sA%05d%05d", h, m, s, lat, lon, palt, galt);
    return buf + ext;
}

std::string lines(const std::vector<std::string>& v, const char* eol = "\r\n") {
    std::string s;
    for (const auto& l : v) s += l + eol;
    return s;
}

// The counts start at -1 so that one the reader leaves unset cannot pass for an empty result of 0.
struct Read {
    FArray<float, 2> ppp;
    int32_t nrec = -1;
    int32_t nhdr = -1;
    IgcReadResult word;
};

// Rows 0 to 4 hold time in seconds, latitude, longitude, the chosen altitude and the engine flag;
// columns start at 1 and their number is the capacity, beyond which fixes are dropped. EXPECT is
// used because ASSERT returns without a value and compiles only in a void function.
Read read(const std::filesystem::path& p, bool gps = false, int32_t columns = 1000) {
    Read r;
    EXPECT_TRUE(r.ppp.allocate({0, 4}, {1, columns}));
    r.word = rg_test::read_igc_into(p.string(), gps, r.ppp, rg_test::flight().igc_hdr, r.nrec, r.nhdr);
    return r;
}

// GoogleTest builds a new fixture for each test, and with it a new env. Two reads in one test
// overwrite the same f.igc.
class ReadIgc : public ::testing::Test {
protected:
    ReaderEnv env;
    Read read_text(const std::string& text, bool gps = false, int32_t columns = 1000) {
        write_file(env.path("f.igc"), text);
        return read(env.path("f.igc"), gps, columns);
    }
};

TEST_F(ReadIgc, FixesHeaderAndDate) {
    // Three lines reach the header store: A, HFDTE and HFCID. The C line and the L lines on both
    // sides of the fixes do not count.
    Read r = read_text(lines({"AXXX001", "HFDTE210810", "HFCIDCOMPETITIONID:ABCD", "LXXX not kept",
                              "C2108101033520000000000-1", brec(10, 0, 0, "4530000N", "00930000W"),
                              brec(10, 0, 1, "4530100N", "00930000W", 1200, 1210), "LXXX after the fixes"}));
    ASSERT_EQ(r.nrec, 2);
    EXPECT_EQ(r.nhdr, 3);
    EXPECT_EQ(rg_test::flight().igc_hdr(1), "AXXX001");
    EXPECT_EQ(rg_test::flight().igc_hdr(3), "HFCIDCOMPETITIONID:ABCD");
    EXPECT_EQ(rg_test::flight().found.fldate, "210810");
    // Three characters of the id ABCD are kept, and they win over the XXX in the A record.
    EXPECT_EQ(rg_test::flight().found.cn, "ABC");
    EXPECT_FLOAT_EQ(r.ppp(0, 1), 36000.0f);
    EXPECT_FLOAT_EQ(r.ppp(1, 1), 45.5f);
    EXPECT_FLOAT_EQ(r.ppp(2, 1), -9.5f);
    EXPECT_FLOAT_EQ(r.ppp(3, 1), 1000.0f);
    EXPECT_FLOAT_EQ(r.ppp(4, 1), 0.0f);
    // The five minute digits are thousandths of a minute: 4530100N is 45 + 30100/60000, about
    // 45.50167 degrees. West and south turn the sum negative.
    EXPECT_FLOAT_EQ(r.ppp(1, 2), 45.0f + 30100.0f / 60000.0f);
    EXPECT_FLOAT_EQ(r.ppp(3, 2), 1200.0f);
    EXPECT_FALSE(rg_test::flight().found.qgps_alt);
    EXPECT_FALSE(rg_test::flight().found.qcndr);
    EXPECT_EQ(rd_fpl_0.nvcnd(), 0);
    EXPECT_TRUE(r.word.warnings.empty());
    // South and east.
    r = read_text(lines({"HFDTE210810", brec(10, 0, 1, "4545000S", "01000000E", 1200, 1210)}));
    ASSERT_EQ(r.nrec, 1);
    EXPECT_FLOAT_EQ(r.ppp(1, 1), -45.75f);
    EXPECT_FLOAT_EQ(r.ppp(2, 1), 10.0f);
}

TEST_F(ReadIgc, LineEndsAndByteOrderMark) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        // If the three mark bytes were kept, the first line would not begin with A and its header
        // would be lost. The literal is joined with + because an A straight after \xBF would be
        // taken as one more hex digit.
        Read r = read_text("\xEF\xBB\xBF" + lines({"AXXX", "HFDTE010203", brec(1, 2, 3), brec(1, 2, 4)}, eol));
        EXPECT_EQ(r.nrec, 2);
        EXPECT_EQ(r.nhdr, 2);
        EXPECT_EQ(rg_test::flight().igc_hdr(1), "AXXX");
        EXPECT_EQ(rg_test::flight().found.fldate, "010203");
    }
}

TEST_F(ReadIgc, AltitudeChoice) {
    struct Case {
        const char* label;
        std::vector<std::string> head;
        int p1, g1;   // first fix
        bool qgpsa;
        bool gnss;    // expected choice
    };
    // The first fix decides for the whole flight; the second, with 1234 and 1300, only shows which
    // column was read. Zero pressure gives GNSS even with the setting off, zero GNSS gives
    // pressure even with it on, and with both set the setting decides. Simulator and tracker lines
    // override this, even where the first GNSS altitude is 0.
    const std::vector<Case> cases = {
        {"pressure zero", {}, 0, 950, false, true},
        {"gnss zero", {}, 900, 0, true, false},
        {"both set, setting off", {}, 900, 950, false, false},
        {"both set, setting on", {}, 900, 950, true, true},
        {"both zero, setting on", {}, 0, 0, true, true},
        {"simulator", {"HFFTYFRTYPE:CCSS"}, 900, 950, false, true},
        {"simulator gps line", {"HFGPSGPS:CCSS_SOFTWARE_GPS"}, 900, 0, false, true},
        {"tracker", {"HFFTYFRTYPE:CondorTracker 1.2"}, 900, 950, false, true},
        {"later line decides", {"HFFTYFRTYPE:CCSS", "HFFTYFRTYPE:LX"}, 900, 950, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> v = c.head;
        v.push_back(brec(10, 0, 0, "4530000N", "00930000E", c.p1, c.g1));
        v.push_back(brec(10, 0, 1, "4530000N", "00930000E", 1234, 1300));
        Read r = read_text(lines(v), c.qgpsa);
        ASSERT_EQ(r.nrec, 2);
        EXPECT_EQ(rg_test::flight().found.qgps_alt, c.gnss);
        EXPECT_FLOAT_EQ(r.ppp(3, 2), c.gnss ? 1300.0f : 1234.0f);
    }
    // CondorTracker sets only qcndrtrk and CCSS only qcndr. The second read also shows that the
    // tracker flag of the first is cleared.
    read_text(lines({"HFFTYFRTYPE:CondorTracker", brec(1, 0, 0)}));
    EXPECT_TRUE(rg_test::flight().found.qcndrtrk);
    EXPECT_FALSE(rg_test::flight().found.qcndr);
    read_text(lines({"HFFTYFRTYPE:CCSS", brec(1, 0, 0)}));
    EXPECT_TRUE(rg_test::flight().found.qcndr);
    EXPECT_FALSE(rg_test::flight().found.qcndrtrk);
}

TEST_F(ReadIgc, RepeatedTimesAndMidnight) {
    // Three of five records survive. The second repeats its time and goes without a warning; the
    // fourth steps back a second and goes with one. 00:00:01 after 23:59:59 becomes 86400 + 1 =
    // 86401, so times keep rising through midnight.
    Read r = read_text(lines({brec(23, 59, 58), brec(23, 59, 58), brec(23, 59, 59), brec(23, 59, 58), brec(0, 0, 1)}));
    ASSERT_EQ(r.nrec, 3);
    EXPECT_FLOAT_EQ(r.ppp(0, 1), 86398.0f);
    EXPECT_FLOAT_EQ(r.ppp(0, 2), 86399.0f);
    // Past midnight UTC: the next day.
    EXPECT_FLOAT_EQ(r.ppp(0, 3), 86401.0f);
    // The single record a second back between two that agree has a garbled time.
    EXPECT_EQ(r.word.warnings,
              std::vector<std::string>{"1 fix(es) left out, their time fitting neither the fix before nor the fix "
                                       "after, the first at 23:59:58 (line 4)"});
}

TEST_F(ReadIgc, EngineNoise) {
    struct Case {
        const char* irec;
        std::string ext;  // columns from 36
        float flag;
    };
    const std::vector<Case> cases = {
        {"I023638FXA3941ENL", "005600", 999.0f},
        {"I023638FXA3941ENL", "005500", 999.0f},  // at the threshold
        {"I023638FXA3941ENL", "005499", 0.0f},
        {"I023638FXA3941ENL", "00560", 0.0f},     // shorter than the ENL columns
        {"I023638FXA3941ENL", "005   ", 0.0f},    // trailing blanks do not count
        {"I023638FXA3941MOP", "005700", 999.0f},
        {"I033638FXA3941ENL4244MOP", "005100700", 999.0f},
        {"I023638FXA3941XYZ", "005999", 0.0f},
        {"", "005999", 0.0f},                     // no I record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.irec) + " " + c.ext);
        std::vector<std::string> v;
        if (*c.irec) v.push_back(c.irec);
        v.push_back(brec(10, 0, 0, "4530000N", "00930000E", 1000, 1010, c.ext));
        Read r = read_text(lines(v));
        ASSERT_EQ(r.nrec, 1);
        EXPECT_FLOAT_EQ(r.ppp(4, 1), c.flag);
    }
}

TEST_F(ReadIgc, LatitudeAndLongitudeExtensions) {
    // Column 36 adds a latitude digit and 37 a longitude digit. With 47 the minutes 30123 become
    // 301234, so the divisor must grow from 60000 to 600000; the old one would give 5.02 degrees
    // in place of 0.502.
    Read r = read_text(lines({"I023636LAD3737LOD", brec(10, 0, 0, "4530123N", "00930000W", 1000, 1010, "47"),
                              brec(10, 0, 1, "4530123N", "00930000W", 1000, 1010)}));
    ASSERT_EQ(r.nrec, 2);
    EXPECT_FLOAT_EQ(r.ppp(1, 1), 45.0f + 301234.0f / 600000.0f);
    EXPECT_FLOAT_EQ(r.ppp(2, 1), -(9.0f + 300007.0f / 600000.0f));
    // A record without the extra digits keeps the five digits' own scale.
    EXPECT_FLOAT_EQ(r.ppp(1, 2), 45.0f + 30123.0f / 60000.0f);
}

TEST_F(ReadIgc, UnreadableFieldsKeepThePreviousValue) {
    // Values are borrowed field by field. The degrees 4x are unreadable and come from the fix
    // before, 46, while the record's own minutes 45000 stay: 46 + 45000/60000 = 46.75, not the
    // earlier fix's 46.75167.
    std::string bad = brec(10, 0, 1, "4545000N", "00930000E", 1234, 1300);
    bad.replace(25, 5, "12x45");  // pressure altitude
    bad.replace(7, 2, "4x");      // latitude degrees
    Read r = read_text(lines({brec(10, 0, 0, "4645100N", "00930000E", 1000, 1010), bad}));
    ASSERT_EQ(r.nrec, 2);
    EXPECT_FLOAT_EQ(r.ppp(3, 2), 1000.0f);
    EXPECT_FLOAT_EQ(r.ppp(1, 2), 46.75f);
}

TEST_F(ReadIgc, DeclaredTask) {
    // The first C line opens the declaration and is no point; the six after it are points 0 to 5.
    // Rows 1 and 2 of wp_pp take latitude and longitude, scaled and signed like those of a fix.
    Read r = read_text(lines({"C2108101033520000000000-1", "C4608000N00818350ETAKEOFF",
                              "C4543403S00935710WSTART POINT WITH A VERY LONG NAME FOR SURE",
                              "C4608000N00818350ETP1", "C4608000N00818350ETP2", "C4608000N00818350EFINISH",
                              "C4608000N00818350ELANDING", brec(10, 0, 0)}));
    EXPECT_EQ(r.nhdr, 0);  // C records never reach the header store
    EXPECT_EQ(rdigc001.nb_igcwp, 6);
    // From a declaration nb_wp is one less than nb_igcwp, here 5 for six points. An embedded plan
    // sets it straight from its Count.
    EXPECT_EQ(rd_fpl_0.nb_wp, 5);
    EXPECT_FLOAT_EQ(rdigc001.wp_pp(1, 0), 46.0f + 8000.0f / 60000.0f);
    EXPECT_FLOAT_EQ(rdigc001.wp_pp(2, 0), 8.0f + 18350.0f / 60000.0f);
    EXPECT_FLOAT_EQ(rdigc001.wp_pp(1, 1), -(45.0f + 43403.0f / 60000.0f));
    EXPECT_FLOAT_EQ(rdigc001.wp_pp(2, 1), -(9.0f + 35710.0f / 60000.0f));
    EXPECT_EQ(rd_fpl_2.tpnam(0), "TAKEOFF");
    // The name is cut to 32 characters, which end inside NAME.
    EXPECT_EQ(rd_fpl_2.tpnam(1), "START POINT WITH A VERY LONG NAM");
    EXPECT_EQ(rd_fpl_2.tpnam(5), "LANDING");
}

TEST_F(ReadIgc, TooManyDeclaredPointsRefuseTheTask) {
    std::vector<std::string> v = {"C2108101033520000000000-1"};
    // One point more than the table takes. The whole task is refused rather than cut to 31, so
    // counts and names stay empty, but the fix is still read.
    for (int i = 0; i < 32; ++i) v.push_back("C4608000N00818350EP" + std::to_string(i));
    v.push_back(brec(10, 0, 0));
    Read r = read_text(lines(v));
    EXPECT_EQ(r.nrec, 1);
    EXPECT_EQ(rdigc001.nb_igcwp, 0);
    EXPECT_EQ(rd_fpl_0.nb_wp, 0);
    EXPECT_EQ(rd_fpl_2.tpnam(0), "");
    ASSERT_EQ(env.notices().size(), 1u);
    EXPECT_NE(env.notices()[0].find("f.igc"), std::string::npos);
    // 31 points fit.
    v.erase(v.begin() + 32);
    // Index 0 is the declaration line, so index 32 was the last point.
    read_text(lines(v));
    EXPECT_EQ(rdigc001.nb_igcwp, 31);
    EXPECT_EQ(rd_fpl_0.nb_wp, 30);
}

TEST_F(ReadIgc, HeaderStoreHoldsAHundredLines) {
    std::vector<std::string> v;
    for (int i = 1; i <= 130; ++i) v.push_back("HFXXX" + std::to_string(i) + std::string(100, 'y'));
    v.push_back(brec(10, 0, 0));
    Read r = read_text(lines(v));
    EXPECT_EQ(r.nhdr, 100);
    EXPECT_EQ(rg_test::flight().igc_hdr(100).size(), 80u);
    EXPECT_EQ(rg_test::flight().igc_hdr(100).substr(0, 8), "HFXXX100");
}

TEST_F(ReadIgc, FixesBeyondTheArrayAreDroppedAndReported) {
    std::vector<std::string> v;
    for (int i = 0; i < 5; ++i) v.push_back(brec(10, 0, i));
    // The first three of five fixes stay, the last at 10 * 3600 + 2 = 36002. The surplus raises
    // one warning, not one for each dropped fix.
    Read r = read_text(lines(v), false, 3);
    EXPECT_EQ(r.nrec, 3);
    EXPECT_FLOAT_EQ(r.ppp(0, 3), 36002.0f);
    ASSERT_EQ(env.notices().size(), 1u);
    EXPECT_NE(env.notices()[0].find("f.igc"), std::string::npos);
    EXPECT_EQ(cmndta001.nbwarn, 1);
}

// Without an array from the caller the reader sizes one to exactly the fixes read; a long file is read
// through the reader's buffer, its line ends falling anywhere.
TEST_F(ReadIgc, ArrayOfTheCallerlessReadHoldsExactlyTheFixesRead) {
    std::string text = "AXXX001\r\nHFDTE010120\r\n";
    const int n = 9000;  // several buffers' worth
    for (int i = 0; i < n; ++i) {
        text += brec(i / 3600, i / 60 % 60, i % 60, "4530000N", "00930000E", 1000 + i % 100, 1010);
        // Multiples of 7 end in LF, other multiples of 11 in CR and the rest in CRLF; 77 gets LF
        // because 7 is tested first. The uneven lengths shift the lines against the buffer, so a
        // CRLF pair may be split at its edge and must still count as one end.
        text += i % 7 == 0 ? "\n" : i % 11 == 0 ? "\r" : "\r\n";
        if (i % 500 == 0) text += "LXXX" + std::string(std::size_t(i % 300), 'p') + "\r\n";
    }
    write_file(env.path("long.igc"), text);
    FArray<float, 2> ppp;
    int32_t nrec = 0, nhdr = 0;
    rg_test::read_igc_into(env.path("long.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
    ASSERT_EQ(nrec, n);
    EXPECT_EQ(nhdr, 2);
    ASSERT_TRUE(ppp.allocated());
    EXPECT_EQ(ppp.lbound(1), 0);
    EXPECT_EQ(ppp.ubound(1), 4);
    EXPECT_EQ(ppp.lbound(2), 1);
    EXPECT_EQ(ppp.ubound(2), n);
    for (int i = 0; i < n; ++i) {
        // Column i + 1 holds second i, as columns start at 1 and the day at 0. A lost or doubled
        // fix would shift the columns after it, and ASSERT stops at the first mismatch instead of
        // reporting thousands.
        ASSERT_FLOAT_EQ(ppp(0, i + 1), float(i)) << i;
        ASSERT_FLOAT_EQ(ppp(3, i + 1), float(1000 + i % 100)) << i;
    }
    EXPECT_TRUE(env.notices().empty());
    // A file that gives no fix still leaves an array the caller may look at.
    FArray<float, 2> none;
    // nrec still holds 9000 here, so the 0 below shows that the reader sets it even when there is
    // no file to read.
    rg_test::read_igc_into(env.path("absent.igc").string(), false, none, rg_test::flight().igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 0);
    EXPECT_TRUE(none.allocated());
}

// A sparse file of 2 GB is refused by its size before any array or buffer is sized from it.
TEST_F(ReadIgc, HugeFileRefusedBeforeAnythingIsAllocated) {
    rg_test::write_file(env.path("huge.igc"), "");
    // The size is 2 * 2^30 = 2147483648 bytes, one more than a 32-bit int can hold, hence the
    // wider type.
    std::filesystem::resize_file(env.path("huge.igc"), std::uintmax_t{2} << 30);
    FArray<float, 2> ppp;
    int32_t nrec = -1, nhdr = -1;
    rg_test::read_igc_into(env.path("huge.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 0);
    // Five elements are one column at most. A capacity of 1.1 * size / 35 would have come to about
    // 67 million columns.
    EXPECT_LE(ppp.size(), 5u);
    EXPECT_NE(env.log().find("huge.igc\nCannot read the file: larger than 512 MB"), std::string::npos) << env.log();
}

TEST_F(ReadIgc, EmbeddedGenerationTwoPlan) {
    // The 7 is planted to be cleared: the plan gives wind for zone 0 alone, and windspeed(1) must
    // be 0 after the read.
    rd_fpl_wz1.windspeed(1) = 7.0f;  // zone 1 is not the plan's: untouched
    // A declaration of three points meets a plan of two. The plan sets nb_wp and overwrites names
    // 0 and 1, while nb_igcwp stays 3 and name 2 stays C, so the name table can hold entries
    // beyond the plan's count.
    Read r = read_text(lines({"HFFTYFRTYPE:CCSS", "C2108101033520000000000-1", "C4608000N00818350EA",
                              "C4608000N00818350EB", "C4608000N00818350EC", brec(10, 0, 0), brec(10, 0, 1),
                              "LCONFPL[Version]", "LCONFPLCondor version=2100", "LCONFPL[Task]",
                              "LCONFPLLandscape=Slovenia2", "LCONFPLCount=2", "LCONFPLTPName0=Home",
                              "LCONFPLTPPosX0=1000.5", "LCONFPLTPPosY0=2000", "LCONFPLTPPosZ0=300",
                              "LCONFPLTPAirport0=1", "LCONFPLTPSectorType0=0", "LCONFPLTPRadius0=500",
                              "LCONFPLTPAngle0=360", "LCONFPLTPAltitude0=1500", "LCONFPLTPWidth0=10",
                              "LCONFPLTPHeight0=5000", "LCONFPLTPAzimuth0=45", "LCONFPLTPName1=Away",
                              "LCONFPLTPPosX31=5", "LCONFPLWindDir=270", "LCONFPLWindSpeed=4.5",
                              "LCONFPLThermalsTemp=20", "LCONFPLName=ASW28", "LCONFPLWater=80",
                              "LCONFPLFixedMass=4", "LCONFlightInfoRaceID=1"}));
    EXPECT_EQ(r.nrec, 2);
    EXPECT_TRUE(rg_test::flight().found.qcndr);
    // The generation is the thousands digit of the version: 1150 gives 1, 2100 gives 2 and 3100
    // gives 3.
    EXPECT_EQ(inst00.condor_version, 2);
    EXPECT_EQ(rd_fpl_0.nvcnd(), 0);
    EXPECT_EQ(rd_fpl_2.landscape, "Slovenia2");
    EXPECT_EQ(ggg001.glider, "ASW28");
    EXPECT_EQ(rd_fpl_0.nb_wp, 2);  // the plan's count, not the declaration's
    EXPECT_EQ(rdigc001.nb_igcwp, 3);
    EXPECT_EQ(rd_fpl_2.tpnam(0), "Home");
    EXPECT_EQ(rd_fpl_2.tpnam(1), "Away");
    EXPECT_EQ(rd_fpl_2.tpnam(2), "C");  // from the declaration
    EXPECT_FLOAT_EQ(rd_fpl_1.tpx(0), 1000.5f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpy(0), 2000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpz(0), 300.0f);
    EXPECT_EQ(rd_fpl_1.tpair(0), 1);
    EXPECT_EQ(rd_fpl_1.tpsec(0), 0);
    EXPECT_EQ(rd_fpl_1.tprad(0), 500);
    EXPECT_EQ(rd_fpl_1.tpang(0), 360);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpalt(0), 1500.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpwid(0), 10.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tphei(0), 5000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpazi(0), 45.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(0), 270.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(0), 4.5f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(1), 0.0f);  // nothing of an earlier plan stays
    // The plan gives Celsius and the table keeps kelvin: 20 + 273.15 = 293.15.
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalstemp(0), 293.15f);
    EXPECT_FLOAT_EQ(gggmas.wmass, 80.0f);
    EXPECT_FLOAT_EQ(gggmas.fmass, 4.0f);
    // The turnpoint index 31 lies outside the table: refused, reported once, naming the file.
    ASSERT_EQ(env.notices().size(), 1u);
    EXPECT_NE(env.notices()[0].find("f.igc"), std::string::npos);
}

// Values of an embedded plan that are no finite number skip their line with a warning.
TEST_F(ReadIgc, EmbeddedPlanValuesThatAreNotFiniteAreSkipped) {
    // Four values are refused: NaN, inf, -inf and 1e39, which is a plain number in the text but
    // above the float limit of about 3.4e38. Good lines of the same plan, such as Count and
    // TPPosX0, are still taken.
    Read r = read_text(lines({"HFFTYFRTYPE:CCSS", brec(10, 0, 0), "LCONFPL[Version]", "LCONFPLCondor version=2100",
                              "LCONFPL[Task]", "LCONFPLCount=2", "LCONFPLTPPosX0=1000", "LCONFPLTPPosX1=NaN",
                              "LCONFPLTPPosY1=inf", "LCONFPLWindDir=-inf", "LCONFPLWater=1e39"}));
    EXPECT_EQ(r.nrec, 1);
    EXPECT_EQ(rd_fpl_0.nb_wp, 2);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpx(0), 1000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpx(1), 0.0f);
    EXPECT_FLOAT_EQ(rd_fpl_1.tpy(1), 0.0f);
    EXPECT_TRUE(std::isfinite(rd_fpl_wz1.winddir(0)));
    EXPECT_TRUE(std::isfinite(gggmas.wmass));
    // Only the first refused value is shown as a notice; a later one, such as Water, is found in
    // the log.
    ASSERT_EQ(env.notices().size(), 1u);
    EXPECT_NE(env.notices()[0].find("Value ignored: LCONFPLTPPosX1=NaN"), std::string::npos) << env.notices()[0];
    EXPECT_NE(env.log().find("Value ignored: LCONFPLWater=1e39"), std::string::npos);
}

TEST_F(ReadIgc, EmbeddedPlanWithTooManyTurnpointsFailsTheLoad) {
    for (const char* version : {"2100", "3100"}) {
        SCOPED_TRACE(version);
        // Too many points in a C declaration cost only the task, but a plan's Count of 32 fails
        // the whole load: nrec is 0 although two good fixes stand before the plan. Both
        // generations must behave alike here.
        Read r = read_text(lines({brec(10, 0, 0), brec(10, 0, 1), "LCONFPL[Version]",
                                  std::string("LCONFPLCondor version=") + version, "LCONFPL[Task]",
                                  "LCONFPLCount=32", "LCONFPLTPName0=Home"}));
        EXPECT_EQ(r.nrec, 0);
        EXPECT_EQ(rd_fpl_0.nb_wp, 0);
        EXPECT_NE(env.log().find("XCSoar does not support more than 30 turnpoints"), std::string::npos);
    }
    const std::string boxes = env.dialogs();
    EXPECT_NE(boxes.find("| Rangeguard | XCSoar does not support more than 30 turnpoints |"), std::string::npos)
        << boxes;
}

TEST_F(ReadIgc, EmbeddedGenerationThreePlanGoesToThePlanReader) {
    // The section decides what a key means: Name is a zone's name under WeatherZone0 and the
    // glider under Plane. The LCONFlightInfo line lacks the LCONFPL prefix and ends the plan, so
    // the TPName0 after it must not replace Samedan.
    Read r = read_text(lines({"HFFTYFRTYPE:CCSS", "C2108101033520000000000-1", "C4608000N00818350EDECL",
                              brec(10, 0, 0), "LCONFPL[Version]", "LCONFPLCondor version=3100", "LCONFPL[Task]",
                              "LCONFPLLandscape=AA3", "LCONFPLCount=2", "LCONFPLTPName0=Samedan",
                              "LCONFPLTPPosX0=1000", "LCONFPLTPName1=Chur", "LCONFPLTPPosX1=4000",
                              "LCONFPL[Weather]", "LCONFPLWZCount=1", "LCONFPL[WeatherZone0]", "LCONFPLName=Base",
                              "LCONFPLWindDir=183", "LCONFPLWindSpeed=6.5", "LCONFPL[Plane]",
                              "LCONFPLName=Antares18S", "LCONFPL[Description]", "LCONFPLText=First line",
                              "LCONFPLsecond line", "LCONFlightInfoRaceID=1", "LCONFPLTPName0=not read",
                              brec(10, 0, 5)}));
    EXPECT_EQ(r.nrec, 1);  // the rest of the file belongs to the plan reader
    EXPECT_EQ(rd_fpl_0.nvcnd(), 3);
    EXPECT_EQ(inst00.condor_version, 3);
    EXPECT_EQ(rd_fpl_2.landscape, "AA3");
    EXPECT_EQ(rd_fpl_0.nb_wp, 2);
    EXPECT_EQ(rd_fpl_2.tpnam(0), "Samedan");
    EXPECT_EQ(rd_fpl_2.tpnam(1), "Chur");
    EXPECT_FLOAT_EQ(rd_fpl_1.tpx(1), 4000.0f);
    // The plan gives neither point a y position, so the distance is the difference in x: 4000 -
    // 1000 = 3000.
    EXPECT_FLOAT_EQ(rd_fpl_1.tpdist(1), 3000.0f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(0), 183.0f);
    EXPECT_EQ(rd_fpl_wz2.wzcount, 1);
    EXPECT_EQ(ggg001.glider, "Antares18S");
    // A line without a key continues the description, and lines count from 1: Text= gives the
    // first, the bare line the second.
    EXPECT_EQ(rd_fpl_0.nb_fpldesc, 2);
    EXPECT_EQ(rd_fpl_2.fpldesc(2), "second line");
    EXPECT_FLOAT_EQ(gggpol.vmin, 20.0f);
}

TEST_F(ReadIgc, UnsafeLandscapeNameIsRefused) {
    for (const char* lnd : {"../../etc", "a/b", "a\\b", ".."}) {
        SCOPED_TRACE(lnd);
        const std::size_t before = env.notices().size();
        // Names with a slash or backslash, or just two dots, are refused. Only that line is lost:
        // the glider on the next line is still taken.
        read_text(lines({brec(10, 0, 0), "LCONFPL[Version]", "LCONFPLCondor version=2100",
                         std::string("LCONFPLLandscape=") + lnd, "LCONFPLName=ASW28"}));
        EXPECT_EQ(rd_fpl_2.landscape, "");
        EXPECT_EQ(ggg001.glider, "ASW28");
        ASSERT_EQ(env.notices().size(), before + 1);
        EXPECT_NE(env.notices().back().find("f.igc"), std::string::npos);
    }
}

TEST_F(ReadIgc, NothingOfThePreviousFlightStays) {
    // The first read fills what an IGC file can bring, and the assignments after it plant values
    // it does not, such as the pilot's name. The second file has only an A line and one fix, so
    // other values still present would be left over.
    read_text(lines({"HFDTE010203", "HFFTYFRTYPE:CCSS", "C2108101033520000000000-1", "C4608000N00818350EA",
                     "C4608000N00818350EB", brec(10, 0, 0), "LCONFPL[Version]", "LCONFPLCondor version=2100",
                     "LCONFPLLandscape=Slovenia2", "LCONFPLName=ASW28", "LCONFPLWindSpeed=4.5"}));
    rd_ftr_h.trl = std::string(40, 'x');
    rd_ftr_2.d_fl = 5;
    rd_ftr_c.pilot_name = "Someone";
    rd_fpl_2.fpldesc(1) = "Old description";
    rd_fpl_0.nb_fpldesc = 1;
    Read r = read_text(lines({"AXXX", brec(11, 0, 0)}));
    EXPECT_EQ(r.nhdr, 1);
    EXPECT_EQ(rg_test::flight().igc_hdr(2), "");
    EXPECT_EQ(rg_test::flight().found.fldate, "");
    EXPECT_EQ(rg_test::flight().found.cn, "XXX");
    EXPECT_FALSE(rg_test::flight().found.qcndr);
    EXPECT_FALSE(rg_test::flight().found.qgps_alt);
    EXPECT_EQ(rdigc001.nb_igcwp, 0);
    EXPECT_EQ(rd_fpl_0.nb_wp, 0);
    EXPECT_EQ(rd_fpl_2.landscape, "");
    EXPECT_EQ(ggg001.glider, "");
    EXPECT_TRUE(rd_ftr_h.trl.empty());
    EXPECT_FLOAT_EQ(rd_ftr_2.d_fl, 0.0f);
    EXPECT_EQ(rd_ftr_c.pilot_name, "");
    EXPECT_EQ(rd_fpl_0.nb_fpldesc, 0);
    EXPECT_EQ(rd_fpl_2.fpldesc(1), "");
    EXPECT_EQ(rd_fpl_2.tpnam(0), "");
    // Nor the weather of the last plan: a flight that brings none has none.
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(0), 0.0f);
}

// A file that gives no flight says so clearly: missing, empty, not an IGC file, not a regular file.
TEST_F(ReadIgc, FileWithoutAFlightIsReported) {
    std::string binary;
    // 7919 is odd, so the products pass through all 256 byte values before they repeat. Line ends
    // and record letters are among them, and the file is the same on each run.
    for (int i = 0; i < 4000; ++i) binary += static_cast<char>((i * 7919) % 256);
    write_file(env.path("binary.igc"), binary);
    // Two of these lines begin with B, the letter of a fix, and still must not pass for one.
    write_file(env.path("text.igc"), "Dear pilot,\nBring the barograph back by Monday, please.\nBob\n");
    write_file(env.path("empty.igc"), "");
    struct Case {
        std::filesystem::path file;
        std::string said;
    };
    std::vector<Case> cases = {
        {env.path("none.igc"), "none.igc\nCannot read the file: No such file or directory"},
        {env.path("empty.igc"), "empty.igc\nNot a usable IGC file"},
        {env.path("binary.igc"), "binary.igc\nNot a usable IGC file"},
        {env.path("text.igc"), "text.igc\nNot a usable IGC file"},
    };
    for (const std::string& f : rg_test::not_regular_files(env.path("pipe.igc")).all())
        cases.push_back({f, std::filesystem::path(f).filename().string() + "\nCannot read the file: not a regular file"});
    std::size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        Read r = read(c.file);
        EXPECT_EQ(r.nrec, 0);
        // One file gives exactly one notice. Both the notices and nberr run on from read to read,
        // so they are compared with a running total.
        ASSERT_EQ(env.notices().size(), ++shown);
        EXPECT_EQ(cmndta001.nberr, static_cast<int32_t>(shown));
        EXPECT_NE(env.log().find(c.said), std::string::npos) << env.log();
    }
}

// A B record that cannot be a fix is skipped with a log line and one warning: cut short, an
// impossible time or position, or unreadable with no fix before it to take the values from.
TEST_F(ReadIgc, ImpossibleOrCutShortFixesAreSkipped) {
    const std::string good = brec(10, 0, 0, "4530000N", "00930000E");
    // Several cases miss by the smallest step the format can write: 4560001N has 60.001 minutes,
    // 9000001N is 0.001 minute past the pole, and substr(0, 34) takes the last of 35 characters.
    // 9999999N is 99 + 99.999/60 = 100.67 degrees.
    struct Case {
        const char* what;
        std::string line;
        const char* why;
    } cases[] = {
        {"cut short", "B1835262824483N08150", "cut short"},
        {"cut before the GNSS altitude", brec(10, 0, 1).substr(0, 34), "cut short"},
        {"hour 99", brec(99, 99, 99), "impossible time"},
        {"hour 24", brec(24, 0, 0), "impossible time"},
        {"second 60", brec(10, 0, 60), "impossible time"},
        {"latitude 100.67", brec(10, 0, 1, "9999999N"), "impossible latitude"},
        {"latitude minutes above 60", brec(10, 0, 1, "4560001N"), "impossible latitude"},
        {"longitude minutes above 60", brec(10, 0, 1, "4530000N", "01460001E"), "impossible longitude"},
        {"latitude 90 and a bit", brec(10, 0, 1, "9000001N"), "impossible latitude"},
        {"longitude 1000.67", brec(10, 0, 1, "4530000N", "99999999E"), "impossible longitude"},
        {"longitude 180 and a bit", brec(10, 0, 1, "4530000N", "18000001W"), "impossible longitude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t errs = env.notices().size();
        // The bad line stands between two good ones, so the later fix must land in column 2 with
        // its own values, leaving no gap.
        Read r = read_text(lines({good, c.line, brec(10, 0, 2, "4530100N", "00930100E")}));
        ASSERT_EQ(r.nrec, 2);
        EXPECT_FLOAT_EQ(r.ppp(0, 2), 36002.0f);
        EXPECT_FLOAT_EQ(r.ppp(1, 2), 45.0f + 30.1f / 60.0f);
        EXPECT_FLOAT_EQ(r.ppp(2, 2), 9.0f + 30.1f / 60.0f);
        ASSERT_EQ(env.notices().size(), errs + 1);
        EXPECT_NE(env.notices().back().find("1 B record(s) skipped"), std::string::npos) << env.notices().back();
        EXPECT_NE(env.log().find(std::string("B record skipped (") + c.why + ")"), std::string::npos) << env.log();
    }
    // The edges themselves are fixes (each a flight of its own: no track joins the poles and the
    // equator in a second), and 60.000 minutes, a logger's rounding, is the next whole degree (with
    // LAD/LOD digits too, below).
    struct Fix {
        std::string line;
        float lat, lon;
    } const fixes[] = {
        {brec(23, 59, 59, "9000000N", "18000000W"), 90.0f, -180.0f},
        {brec(0, 0, 0, "0000000S", "18000000E"), 0.0f, 180.0f},
        {brec(0, 0, 0, "9000000S", "00000000E"), -90.0f, 0.0f},
        {brec(10, 0, 0, "4530000N", "01460000E"), 45.5f, 15.0f},
        {brec(10, 0, 0, "4560000S", "00930000W"), -46.0f, -9.5f},
        {brec(10, 0, 0, "8960000N", "17960000E"), 90.0f, 180.0f},
    };
    Read r;
    // Sixty full minutes carry over: 4560000S is -(45 + 60/60) = -46, and 8960000N reaches 90 and
    // stays in range. A minus zero from 0000000S would compare equal to 0.
    for (const Fix& c : fixes) {
        SCOPED_TRACE(c.line);
        r = read_text(lines({c.line}));
        ASSERT_EQ(r.nrec, 1);
        EXPECT_FLOAT_EQ(r.ppp(1, 1), c.lat);
        EXPECT_FLOAT_EQ(r.ppp(2, 1), c.lon);
    }
    r = read_text(lines({"I023636LAD3737LOD", brec(10, 0, 0, "4560000N", "01460000E", 1000, 1010, "00")}));
    ASSERT_EQ(r.nrec, 1);
    EXPECT_FLOAT_EQ(r.ppp(1, 1), 46.0f);
    EXPECT_FLOAT_EQ(r.ppp(2, 1), 15.0f);
    // Junk behind a B before any fix has no values to borrow: skipped, and the file holds no fix.
    r = read_text(lines({"B" + std::string(40, 'x')}));
    // With 41 characters the line is not cut short, so it is refused only once its fields are
    // read.
    EXPECT_EQ(r.nrec, 0);
    EXPECT_NE(env.log().find("B record skipped (unreadable)"), std::string::npos);
}

// Control characters in header lines and names become blanks; a UTF-16 file reads as any other.
TEST_F(ReadIgc, ControlCharactersAndUtf16) {
    Read r = read_text(lines({"HFPLTPILOT:Jo\x1B[2Jhn\x07", "C0000000N00000000ETake\x1B]0;off", brec(10, 0, 0)}));
    ASSERT_EQ(r.nrec, 1);
    // The escape character leaves a blank in its place, while the bell at the end leaves nothing
    // that shows in the comparison.
    EXPECT_EQ(rg_test::flight().igc_hdr(1), "HFPLTPILOT:Jo [2Jhn");
    std::string utf16 = "\xFF\xFE";
    // FF FE marks little-endian UTF-16, where an ASCII character is its own byte followed by a
    // zero. The braces build a string of exactly those two bytes.
    for (char c : lines({"HFDTE210810", brec(10, 0, 0), brec(10, 0, 1)})) utf16 += std::string{c, '\0'};
    r = read_text(utf16);
    EXPECT_EQ(r.nrec, 2);
    EXPECT_EQ(rg_test::flight().found.fldate, "210810");
}

// The public sample files.
struct RealIgc {
    const char* file;
    int32_t fixes;
    int32_t engine;   // fixes flagged 999 at the threshold 500
    int32_t declared; // nb_igcwp
    int32_t nb_wp;
    const char* fldate;
    const char* cn;
    bool gnss;
    bool condor;
    int32_t nhdr;
    const char* warning;  // the warning about the time line and the fixes left out
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// RealIgc. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RealIgc& c, std::ostream* os) { *os << c.file; }

class RealIgcFiles : public ReadIgc, public ::testing::WithParamInterface<RealIgc> {};

TEST_P(RealIgcFiles, Read) {
    RG_REQUIRE_DATA();
    const RealIgc& c = GetParam();
    const auto p = data_file(std::string("igc/") + c.file);
    // The loader's capacity rule: 1.1 x size / 35 columns.
    const auto size = static_cast<float>(std::filesystem::file_size(p));
    // A fix takes at least 35 characters, so size / 35 cannot fall below the number of fixes, and
    // a tenth is added: 350000 bytes give 11000 columns.
    Read r = read(p, false, static_cast<int32_t>(std::lround(1.1f * size / 35.0f)));
    EXPECT_EQ(r.nrec, c.fixes);
    EXPECT_EQ(r.nhdr, c.nhdr);
    int32_t engine = 0;
    for (int32_t i = 1; i <= r.nrec; ++i) engine += r.ppp(4, i) == 999.0f ? 1 : 0;
    EXPECT_EQ(engine, c.engine);
    EXPECT_EQ(rdigc001.nb_igcwp, c.declared);
    EXPECT_EQ(rd_fpl_0.nb_wp, c.nb_wp);
    EXPECT_EQ(rg_test::flight().found.fldate, c.fldate);
    EXPECT_EQ(rg_test::flight().found.cn, c.cn);
    EXPECT_EQ(rg_test::flight().found.qgps_alt, c.gnss);
    EXPECT_EQ(rg_test::flight().found.qcndr, c.condor);
    EXPECT_FALSE(rg_test::flight().found.qcndrtrk);
    EXPECT_EQ(rd_fpl_0.nvcnd(), 0);
    // An empty warning in the table means an empty list and no notice; any other text must be the
    // only warning.
    EXPECT_EQ(r.word.warnings, *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    EXPECT_EQ(env.notices().size(), *c.warning ? 1u : 0u);
    // Every fix lies on the globe, no two consecutive fixes share a time.
    for (int32_t i = 2; i <= r.nrec; ++i) ASSERT_NE(r.ppp(0, i), r.ppp(0, i - 1)) << i;
    for (int32_t i = 1; i <= r.nrec; ++i) {
        ASSERT_LE(std::fabs(r.ppp(1, i)), 90.0f);
        ASSERT_LE(std::fabs(r.ppp(2, i)), 180.0f);
    }
}

// Where a task is declared, nb_wp is one less than the points declared, as 9 and 8 in the first
// sample; without one both are 0. The counts depend on the engine threshold and the time rules, so
// a change to either can move them.
INSTANTIATE_TEST_SUITE_P(
    Samples, RealIgcFiles,
    ::testing::Values(RealIgc{"01lz1hq1.igc", 4960, 108, 9, 8, "210110", "XXX", false, false, 16, ""},
                      RealIgc{"0asljd01.igc", 4020, 5, 6, 5, "281010", "FA", false, false, 17, ""},
                      RealIgc{"2ALGB9D1.IGC", 2398, 12, 5, 4, "211022", "2JZ", false, false, 17, ""},
                      RealIgc{"27GLQKF3.igc", 1070, 14, 7, 6, "160722", "", false, false, 16, ""},
                      RealIgc{"outlanding_race_task.igc", 5702, 0, 0, 0, "210614", "XXX", false, false, 16, ""},
                      // Line 986 carries 10:56:24 between 10:56:08 and 10:56:12.
                      RealIgc{"DEMO.IGC", 5672, 0, 3, 2, "210810", "XXX", false, false, 8,
                              "1 fix(es) left out, their time fitting neither the fix before nor the fix after, the "
                              "first at 10:56:24 (line 986)"},
                      RealIgc{"lad_lod_extensions.igc", 424, 0, 0, 0, "200223,0", "XXX", true, false, 12, ""}),
    [](const ::testing::TestParamInfo<RealIgc>& i) {
        // Test names may hold only letters, digits and underscores, so DEMO.IGC becomes DEMO_IGC.
        // The cast is needed because isalnum is undefined for negative char values.
        std::string n = i.param.file;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ReadIgc, RealSimulatorFileWithItsEmbeddedPlan) {
    RG_REQUIRE_DATA();
    const auto p = data_file("igc/20150509.igc");
    // 7000 columns leave room for all 5338 fixes. The setting is off, yet GNSS altitude is
    // expected, as for the other simulator files.
    Read r = read(p, false, 7000);
    EXPECT_EQ(r.nrec, 5338);
    EXPECT_TRUE(rg_test::flight().found.qcndr);
    EXPECT_TRUE(rg_test::flight().found.qgps_alt);
    EXPECT_EQ(rg_test::flight().found.cn, "F19");
    EXPECT_EQ(rg_test::flight().found.fldate, "210615");
    EXPECT_EQ(inst00.condor_version, 1);  // "Condor version=1150"
    EXPECT_EQ(rd_fpl_0.nvcnd(), 0);
    EXPECT_EQ(rd_fpl_2.landscape, "EasternAlps2.0");
    EXPECT_EQ(ggg001.glider, "ASW28");
    EXPECT_EQ(rdigc001.nb_igcwp, 6);
    EXPECT_EQ(rd_fpl_0.nb_wp, 5);
    EXPECT_EQ(rd_fpl_2.tpnam(2), "MALE");
    // Near this value neighbouring floats lie 1/32 apart, and .40625 is 13/32, so the expected
    // number is itself a float.
    EXPECT_FLOAT_EQ(rd_fpl_1.tpx(2), 417548.40625f);
    EXPECT_EQ(rd_fpl_1.tpang(2), 360);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.winddir(0), 10.7131280899048f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.windspeed(0), 4.49784088134766f);
    EXPECT_FLOAT_EQ(rd_fpl_wz1.thermalstemp(0), 30.125f + 273.15f);
    EXPECT_FLOAT_EQ(gggmas.wmass, 0.0f);
}

}  // namespace

namespace {

// Lines of random bytes behind record letters never make the reader overrun its tables.
TEST_F(ReadIgc, GarbageLinesNeverOverrun) {
    // The fixed seed produces the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char* heads[] = {"B", "C", "I", "H", "L", "LCONFPL", "LCONFPLTPName", "LCONFPLTPPosX", "LCONFPLCount=",
                           "HFDTE", "HFFTYFRTYPE:", "I99", "LCONFPLCondor version="};
    for (int k = 0; k < 60; ++k) {
        std::string text;
        for (int n = 0; n < 200; ++n) {
            std::string line = heads[rng() % std::size(heads)];
            const std::size_t len = rng() % 300;
            for (std::size_t i = 0; i < len; ++i) {
                const unsigned r = rng() % 100;
                // About 60 of 100 draws give a digit, 10 a blank, 5 an equals sign, 5 a minus and
                // 20 any byte, which may be a line end or a zero. The many digits give counts and
                // indices of all sizes a chance to form.
                line += r < 60 ? char('0' + rng() % 10) : r < 70 ? ' ' : r < 75 ? '=' : r < 80 ? '-' : char(rng() % 256);
            }
            text += line + (rng() % 2 ? "\r\n" : "\n");
        }
        // Random text has no known result, so only limits are checked: the 150 columns passed here
        // and the bounds of the header and turnpoint tables.
        Read r = read_text(text, false, 150);
        ASSERT_GE(r.nrec, 0);
        ASSERT_LE(r.nrec, 150);
        ASSERT_LE(r.nhdr, maxhdr);
        ASSERT_LE(rdigc001.nb_igcwp, maxtp + 1);
        ASSERT_LE(rd_fpl_0.nb_wp, maxtp + 1);
    }
}

}  // namespace
