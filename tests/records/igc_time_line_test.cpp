// What real loggers write into the time line and the positions of an IGC flight: a flight across
// midnight UTC, a step back of the clock, fixes at 0°N 0°E before the logger has a position, and
// wild fixes far from the track. Each case is a small hand-made file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/reader_env.hpp"
#include "records/read_igc.hpp"
#include "records/write_igc.hpp"
#include "shared/shared_state.hpp"

using namespace rg_test;

namespace {

// One written fix: the time as the logger writes it and a position north-east of 45°30'N 9°30'E.
struct W {
    int h, m, s;
    int north = 0, east = 0;  // thousandths of a minute from 45°30'N and 9°30'E (37 m a step of 20)
    const char* lat = nullptr;  // the position as written, when given (overrides north and east)
    const char* lon = nullptr;
};

std::string brec(const W& w) {
    char lat[16], lon[16], buf[64];
    std::snprintf(lat, sizeof lat, "45%05dN", 30000 + w.north);
    std::snprintf(lon, sizeof lon, "009%05dE", 30000 + w.east);
    std::snprintf(buf, sizeof buf, "B%02d%02d%02d%s%sA0100001010", w.h, w.m, w.s, w.lat ? w.lat : lat,
                  w.lon ? w.lon : lon);
    return buf;
}

// A glider flying north at about 37 m/s: fix k of a run that starts at h:m:s and lasts n seconds.
std::vector<W> glide(int h, int m, int s, int n, int from = 0) {
    std::vector<W> v;
    for (int k = 0; k < n; ++k) {
        const int t = h * 3600 + m * 60 + s + k;
        v.push_back({t / 3600 % 24, t / 60 % 60, t % 60, 20 * (from + k), 0});
    }
    return v;
}

std::vector<W> join(std::vector<std::vector<W>> parts) {
    std::vector<W> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

constexpr const char* kAsTheyAre = ": the fixes that follow are taken as they are";
constexpr const char* kLeftOut =
    " fix(es) left out, at 0°N 0°E or out of the track's reach (over 500 km/h from the fix kept before), the "
    "first at ";

struct Case {
    const char* what;
    std::vector<W> fixes;     // written after the header (lines 1 and 2)
    std::vector<float> times; // the times read, s from the start of the header's day
    std::string warning;      // the one warning ("": none)
};

class IgcTimeLine : public ::testing::Test {
protected:
    ReaderEnv env;
};

TEST_F(IgcTimeLine, TimesPositionsAndTheOneWarning) {
    const W far{10, 0, 8, 0, 0, "5430000N", "00930000E"};  // 1000 km north
    const W nowhere{10, 0, 8, 0, 0, "0000000N", "00000000E"};
    const std::vector<Case> cases = {
        {"a clean file is read as it is", glide(10, 0, 0, 5), {36000, 36001, 36002, 36003, 36004}, ""},
        {"across midnight UTC the times run on into the next day",
         glide(23, 59, 58, 4),
         {86398, 86399, 86400, 86401},
         ""},
        {"more than 12 hours back is the next day",
         {{12, 0, 1}, {0, 0, 0, 20}},
         {43201, 86400},
         ""},
        {"12 hours back exactly is a step back",
         {{12, 0, 0}, {0, 0, 0, 20}},
         {43200, 0},
         std::string("The time runs back 43200 s at 00:00:00 (line 4)") + kAsTheyAre},
        {"equal times: standing still, the repeat skipped without a word",
         {{10, 0, 0}, {10, 0, 0, 20}, {10, 0, 1, 40}},
         {36000, 36001},
         ""},
        {"a step back of ten minutes is told and taken as it is",
         join({glide(10, 40, 0, 3), glide(10, 30, 3, 2, 3)}),
         {38400, 38401, 38402, 37803, 37804},
         std::string("The time runs back 599 s at 10:30:03 (line 6)") + kAsTheyAre},
        {"two steps back: counted, the first one told",
         join({glide(10, 40, 0, 2), glide(10, 39, 0, 2, 2), glide(10, 38, 0, 2, 4)}),
         {38400, 38401, 38340, 38341, 38280, 38281},
         std::string("The time runs back 2 times, the first by 61 s at 10:39:00 (line 5)") + kAsTheyAre},
        {"a single wild fix is left out",
         join({glide(10, 0, 0, 3), {far}, glide(10, 0, 9, 2, 4)}),
         {36000, 36001, 36002, 36009, 36010},
         std::string("1") + kLeftOut + "10:00:08 (line 6)"},
        {"a run of wild fixes is left out",
         join({glide(10, 0, 0, 5), {far, {10, 0, 9, 20, 0, "5430000N", "00930000E"},
                                    {10, 0, 10, 40, 0, "5430000N", "00930000E"}},
               glide(10, 0, 11, 2, 6)}),
         {36000, 36001, 36002, 36003, 36004, 36011, 36012},
         std::string("3") + kLeftOut + "10:00:08 (line 8)"},
        {"a wild first fix is left out",
         join({{{10, 0, 0, 0, 0, "5430000N", "00930000E"}}, glide(10, 0, 1, 4, 1)}),
         {36001, 36002, 36003, 36004},
         std::string("1") + kLeftOut + "10:00:00 (line 3)"},
        {"a run of fixes at 0°N 0°E before the logger has a position",
         join({{{9, 59, 52, 0, 0, "0000000N", "00000000E"}, {9, 59, 53, 0, 0, "0000000N", "00000000E"},
                {9, 59, 54, 0, 0, "0000000N", "00000000E"}, {9, 59, 55, 0, 0, "0000000N", "00000000E"},
                {9, 59, 56, 0, 0, "0000000N", "00000000E"}, {9, 59, 57, 0, 0, "0000000N", "00000000E"},
                {9, 59, 58, 0, 0, "0000000N", "00000000E"}, {9, 59, 59, 0, 0, "0000000N", "00000000E"}},
               glide(10, 0, 0, 3)}),
         {36000, 36001, 36002},
         std::string("8") + kLeftOut + "09:59:52 (line 3)"},
        {"a fix at 0°N 0°E within the flight, its time as written",
         join({glide(10, 0, 0, 3), {nowhere}, glide(10, 0, 9, 2, 4)}),
         {36000, 36001, 36002, 36009, 36010},
         std::string("1") + kLeftOut + "10:00:08 (line 6)"},
        {"a position 300 m off in a second stays: within the positions' own error",
         {{10, 0, 0}, {10, 0, 1, 160}, {10, 0, 2, 40}},
         {36000, 36001, 36002},
         ""},
        {"a minute's gap flown at 200 km/h stays",
         {{10, 0, 0}, {10, 1, 0, 1800}, {10, 1, 1, 1820}},
         {36000, 36060, 36061},
         ""},
        {"a minute's gap away at 800 km/h is left out",
         {{10, 0, 0}, {10, 0, 1, 20}, {10, 1, 1, 7220}, {10, 1, 2, 40}},
         {36000, 36001, 36062},
         std::string("1") + kLeftOut + "10:01:01 (line 5)"},
        {"a wild fix near the start: the fix before it stays",
         join({glide(10, 0, 0, 1), {{10, 0, 1, 0, 0, "5430000N", "00930000E"}}, glide(10, 0, 2, 5, 2)}),
         {36000, 36002, 36003, 36004, 36005, 36006},
         std::string("1") + kLeftOut + "10:00:01 (line 4)"},
        {"a step back and a wild fix: one warning tells both",
         join({glide(10, 40, 0, 3), {far}, glide(10, 30, 3, 2, 3)}),
         {38400, 38401, 38402, 37803, 37804},
         std::string("The time runs back 599 s at 10:30:03 (line 7)") + kAsTheyAre + "; 1" + kLeftOut +
             "10:00:08 (line 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "AXXX001\r\nHFDTE150626\r\n";
        for (const W& w : c.fixes) text += brec(w) + "\r\n";
        write_file(env.path("f.igc"), text);
        const std::size_t shown = env.notices().size();
        const int32_t warnings = cmndta001.nbwarn;
        FArray<float, 2> ppp;
        ASSERT_TRUE(ppp.allocate({0, 4}, {1, 100}));
        int32_t nrec = 0, nhdr = 0;
        read_igc(env.path("f.igc").string(), false, ppp, loca_c.igc_hdr, nrec, nhdr);
        EXPECT_EQ(nrec, int32_t(c.times.size()));
        for (int32_t i = 1; i <= std::min(nrec, int32_t(c.times.size())); ++i)
            EXPECT_FLOAT_EQ(ppp(0, i), c.times[std::size_t(i - 1)]) << i;
        // Every fix kept is a position of the track.
        for (int32_t i = 1; i <= nrec; ++i) {
            EXPECT_NEAR(ppp(1, i), 45.5f, 0.2f) << i;
            EXPECT_NEAR(ppp(2, i), 9.5f, 0.2f) << i;
        }
        // The flight's date stays the header's.
        EXPECT_EQ(rdigc000.fldate, "150626");
        EXPECT_EQ(igc_time_line_warning(), c.warning);
        if (c.warning.empty()) {
            EXPECT_EQ(env.notices().size(), shown);
            EXPECT_EQ(cmndta001.nbwarn, warnings);
        } else {
            // One warning, naming the file, in the log and on the screen.
            EXPECT_EQ(env.notices().size(), shown + 1);
            EXPECT_EQ(cmndta001.nbwarn, warnings + 1);
            EXPECT_NE(env.log().find("WARNING +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-\nf.igc\n" + c.warning + "\n"), std::string::npos) << env.log();
        }
    }
}

// The warning in French.
TEST_F(IgcTimeLine, FrenchWarning) {
    cmndta001.qfr = true;
    std::string text = "HFDTE150626\r\n";
    for (const W& w : join({glide(10, 40, 0, 3), {{10, 0, 8, 0, 0, "0000000N", "00000000E"}}, glide(10, 30, 3, 2, 3)}))
        text += brec(w) + "\r\n";
    write_file(env.path("f.igc"), text);
    FArray<float, 2> ppp;
    int32_t nrec = 0, nhdr = 0;
    read_igc(env.path("f.igc").string(), false, ppp, loca_c.igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 5);
    EXPECT_EQ(igc_time_line_warning(),
              "L'heure recule de 599 s à 10:30:03 (ligne 6) : les points qui suivent sont pris tels quels ; 1 point(s) "
              "écarté(s), à 0°N 0°E ou hors de portée de la trace (plus de 500 km/h depuis le point gardé avant), le "
              "premier à 10:00:08 (ligne 5)");
}

// A file whose every fix is at 0°N 0°E holds no flight: the error says why.
TEST_F(IgcTimeLine, OnlyFixesWithoutAPositionIsNoFlight) {
    write_file(env.path("f.igc"), "HFDTE150626\r\n" + brec({10, 0, 0, 0, 0, "0000000N", "00000000E"}) + "\r\n" +
                                      brec({10, 0, 1, 0, 0, "0000000N", "00000000E"}) + "\r\n");
    FArray<float, 2> ppp;
    int32_t nrec = -1, nhdr = 0;
    read_igc(env.path("f.igc").string(), false, ppp, loca_c.igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 0);
    EXPECT_EQ(igc_time_line_warning(), "");
    EXPECT_NE(env.log().find("it holds no fix (B record)\n2" + std::string(kLeftOut) + "10:00:00 (line 2)"),
              std::string::npos)
        << env.log();
}

// The fixes of the next day are written back as the logger wrote them.
TEST_F(IgcTimeLine, WrittenBackAsRead) {
    struct Case {
        float t;
        const char* hhmmss;
    } const cases[] = {{86399.0f, "235959"}, {86400.0f, "000000"}, {86400.0f + 3723.0f, "010203"},
                       {2 * 86400.0f + 60.0f, "000100"}};
    for (const Case& c : cases) EXPECT_EQ(igc_b_record(c.t, 45.5f, 9.5f, 1000, 0).substr(1, 6), c.hhmmss) << c.t;
}

}  // namespace
