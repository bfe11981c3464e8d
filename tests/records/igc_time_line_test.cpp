// What real loggers write into the time line and the positions of an IGC flight: a flight across
// midnight UTC, a step back of the clock, fixes at 0°N 0°E before the logger has a position, and
// wild fixes far from the track. Each case is a small hand-made file.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/reader_env.hpp"
#include "records/read_igc.hpp"
#include "records/write_igc.hpp"
#include "shared/shared_state.hpp"
#include "support/flight_support.hpp"
#include "support/igc_text.hpp"

using namespace rg_test;

namespace {

// One written fix: the time as the logger writes it and a position north-east of 45°30'N 9°30'E.
struct W {
    int h, m, s;
    int north = 0, east = 0;  // thousandths of a minute from 45°30'N and 9°30'E (1.853 m each; 37 m a step of 20)
    const char* lat = nullptr;  // the position as written, when given (overrides north and east)
    const char* lon = nullptr;
    char validity = 'A';
    int alt = 1000;  // pressure altitude, m
};

std::string brec(const W& w) {
    char lat[16], lon[16], buf[64];
    std::snprintf(lat, sizeof lat, "45%05dN", 30000 + w.north);
    std::snprintf(lon, sizeof lon, "009%05dE", 30000 + w.east);
    std::snprintf(buf, sizeof buf, "B%02d%02d%02d%s%s%c%05d%05d", w.h, w.m, w.s, w.lat ? w.lat : lat,
                  w.lon ? w.lon : lon, w.validity, w.alt, w.alt + 10);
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

// n fixes from h:m:s on, one a second, that repeat the position `north` (a frozen GPS as the glider
// sinks, or invalid fixes through an outage).
std::vector<W> stale(int h, int m, int s, int n, int north, char validity) {
    std::vector<W> v;
    for (int k = 0; k < n; ++k) {
        const int t = h * 3600 + m * 60 + s + k;
        v.push_back({t / 3600 % 24, t / 60 % 60, t % 60, north, 0, nullptr, nullptr, validity, 1000 - 2 * k});
    }
    return v;
}

// n fixes from h:m:s on, one a second, 1000 km north of the track.
std::vector<W> wild(int h, int m, int s, int n) {
    std::vector<W> v;
    for (int k = 0; k < n; ++k) {
        const int t = h * 3600 + m * 60 + s + k;
        v.push_back({t / 3600 % 24, t / 60 % 60, t % 60, 0, 0, "5430000N", "00930000E"});
    }
    return v;
}

// The glide of 13:30:00 to 13:30:05 with the record of 13:30:03 written at h:m:s.
std::vector<W> garbled(int h, int m, int s) {
    std::vector<W> v = glide(13, 30, 0, 6);
    v[3].h = h, v[3].m = m, v[3].s = s;
    return v;
}

// The times of a glide, s from the start of the header's day.
std::vector<float> seconds(float from, int n) {
    std::vector<float> v;
    for (int k = 0; k < n; ++k) v.push_back(from + float(k));
    return v;
}

// n fixes of a glider standing still, one every `step` seconds from `from` on, and their times.
std::vector<W> standing(int from, int step, int n) {
    std::vector<W> v;
    for (int k = 0; k < n; ++k) {
        const int t = from + k * step;
        v.push_back({t / 3600 % 24, t / 60 % 60, t % 60});
    }
    return v;
}
std::vector<float> every(int from, int step, int n) {
    std::vector<float> v;
    for (int k = 0; k < n; ++k) v.push_back(float(from + k * step));
    return v;
}

std::vector<float> join(std::vector<std::vector<float>> parts) {
    std::vector<float> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::vector<W> join(std::vector<std::vector<W>> parts) {
    std::vector<W> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

constexpr const char* kLeftOut =
    " fix(es) left out, at 0°N 0°E or out of the track's reach (over 500 km/h from the fix kept before), the "
    "first at ";
constexpr const char* kOutOfTime =
    " fix(es) left out, their time fitting neither the fix before nor the fix after, the first at ";

struct Case {
    const char* what;
    std::vector<W> fixes;     // written after the header (lines 1 and 2)
    std::vector<float> times; // the times read, s from the start of the header's day
    std::string warning;      // the warning on the time line ("": none)
    std::string joined = "";  // the warning on recordings joined in the file ("": none)
    std::vector<OffLineRun> off_line = {};  // the runs off the time line (after_fix, fixes, span, jump, line, written, restart)
};

// The glide of 13:30:00 to 13:30:05 with its record of 13:30:03 (line 6) written at h:m:s: that record
// is left out as garbled.
Case left_out_as_garbled(const char* what, int h, int m, int s) {
    char at[16];
    std::snprintf(at, sizeof at, "%02d:%02d:%02d", h, m, s);
    return {what, garbled(h, m, s), {48600, 48601, 48602, 48604, 48605},
            std::string("1") + kOutOfTime + at + " (line 6)"};
}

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
        {"the last record 12 hours back: no plausible step from its neighbour, left out",
         {{12, 0, 1}, {12, 0, 2, 20}, {0, 0, 0, 40}},
         {43201, 43202},
         std::string("1") + kOutOfTime + "00:00:00 (line 5)"},
        {"the first record 2 hours ahead of the next: left out",
         join({{{15, 0, 0}}, glide(13, 0, 0, 3, 1)}),
         {46800, 46801, 46802},
         std::string("1") + kOutOfTime + "15:00:00 (line 3)"},
        {"equal times: standing still, the repeat skipped without a word",
         {{10, 0, 0}, {10, 0, 0, 20}, {10, 0, 1, 40}},
         {36000, 36001},
         ""},
        {"the clock set back a minute and more, back on the time line after it: the run is off the line",
         join({glide(10, 38, 57, 66), glide(10, 39, 0, 70, 66)}),
         join({seconds(38337, 66), seconds(38403, 7)}),
         "",
         "",
         {{66, 63, 62.0f, -62.0f, 69, 38340.0f, false}}},
        {"the same after the file's first three records: those three are fewer, left out",
         join({glide(10, 40, 0, 3), glide(10, 39, 0, 70, 3)}),
         seconds(38340, 70),
         std::string("3") + kOutOfTime + "10:40:00 (line 3)"},
        {"two steps back at the file's end: a few records, garbled",
         join({glide(10, 40, 0, 2), glide(10, 39, 0, 2, 2), glide(10, 38, 0, 2, 4)}),
         {38400, 38401},
         std::string("4") + kOutOfTime + "10:39:00 (line 5)"},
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
        // The clock and midnight.
        {"across midnight over a gap of half an hour: the next day",
         join({glide(23, 45, 0, 2), glide(0, 15, 0, 2, 2)}),
         {85500, 85501, 87300, 87301},
         ""},
        {"a clock that restarts at 00:00 in the afternoon and runs on: the rest is off the line",
         join({glide(14, 0, 0, 3), glide(0, 0, 0, 15, 3)}),
         {50400, 50401, 50402},
         "",
         "",
         {{3, 15, 14.0f, -50402.0f, 6, 0.0f, true}}},
        {"a clock that restarts for 75 s, then comes back: those fixes are off the line",
         join({glide(14, 0, 0, 3), glide(0, 0, 0, 75, 3), glide(14, 1, 18, 3, 78)}),
         {50400, 50401, 50402, 50478, 50479, 50480},
         "",
         "",
         {{3, 75, 74.0f, -50402.0f, 6, 0.0f, true}}},
        {"a pause of 75 minutes across midnight: the next day",
         join({glide(23, 30, 0, 2), glide(0, 45, 0, 12, 2)}),
         join({{84600, 84601}, seconds(89100, 12)}),
         ""},
        {"a pause of 4 hours across midnight: the next day",
         join({glide(22, 0, 0, 2), glide(2, 0, 1, 12, 2)}),
         join({{79200, 79201}, seconds(93601, 12)}),
         ""},
        {"after midnight, the clock set back 4 s to before it: the records until it passes again are garbled",
         join({glide(23, 59, 58, 5), glide(23, 59, 58, 3, 5)}),
         {86398, 86399, 86400, 86401, 86402},
         std::string("3") + kOutOfTime + "23:59:58 (line 8)"},
        {"records of 23:50 between 00:10 and 00:20 fit neither: garbled",
         join({glide(0, 10, 0, 2), glide(23, 50, 0, 2, 2), glide(0, 20, 0, 2, 4)}),
         {600, 601, 1200, 1201},
         std::string("2") + kOutOfTime + "23:50:00 (line 5)"},
        {"a logger left on for 30 hours: the times run on past a day", standing(36000, 3000, 37),
         every(36000, 3000, 37), ""},
        left_out_as_garbled("one record's hour garbled to 00: left out", 0, 30, 3),
        left_out_as_garbled("one record's hour garbled to 01: left out", 1, 0, 0),
        left_out_as_garbled("one record at 23:59:59 in the afternoon: left out", 23, 59, 59),
        left_out_as_garbled("one record a second ahead of the next: left out", 13, 30, 5),
        // A logger writing every 10 s: leaving out either the record read ahead or the one after it
        // leaves out one; the clock steps evenly without the one read ahead.
        {"one record read 15 s ahead on a 10-s logger: left out, not the record after it",
         join({standing(36000, 10, 3), {{10, 0, 45}}, standing(36040, 10, 3)}),
         {36000, 36010, 36020, 36040, 36050, 36060},
         std::string("1") + kOutOfTime + "10:00:45 (line 6)"},
        {"one record read 15 s back on a 10-s logger: left out, not the record before it",
         join({standing(36000, 10, 3), {{10, 0, 15}}, standing(36040, 10, 3)}),
         {36000, 36010, 36020, 36040, 36050, 36060},
         std::string("1") + kOutOfTime + "10:00:15 (line 6)"},
        {"one record at the time of the next after it: kept, the next skipped as its repeat",
         garbled(13, 30, 4),
         {48600, 48601, 48602, 48604, 48605},
         ""},
        {"two garbled records in a row are left out",
         join({glide(13, 30, 0, 3), {{1, 0, 0, 60}, {1, 0, 2, 80, 0}}, glide(13, 30, 5, 2, 5)}),
         {48600, 48601, 48602, 48605, 48606},
         std::string("2") + kOutOfTime + "01:00:00 (line 6)"},
        {"two records at 23:59 in the afternoon are left out",
         join({glide(13, 30, 0, 3), {{23, 59, 0, 60}, {23, 59, 2, 80, 0}}, glide(13, 30, 5, 2, 5)}),
         {48600, 48601, 48602, 48605, 48606},
         std::string("2") + kOutOfTime + "23:59:00 (line 6)"},
        {"two records two hours ahead are left out",
         join({glide(13, 30, 0, 3), {{15, 30, 3, 60}, {15, 30, 4, 80, 0}}, glide(13, 30, 5, 2, 5)}),
         {48600, 48601, 48602, 48605, 48606},
         std::string("2") + kOutOfTime + "15:30:03 (line 6)"},
        {"ten records a minute ahead of the twenty after them are left out",
         join({glide(13, 30, 0, 3), glide(13, 31, 3, 10, 3), glide(13, 30, 13, 20, 13)}),
         join({seconds(48600, 3), seconds(48613, 20)}),
         std::string("10") + kOutOfTime + "13:31:03 (line 6)"},
        // A frozen position, and the track's reach.
        {"a frozen GPS as the glider sinks, then the true position far on: every fix kept",
         join({glide(10, 0, 0, 5), stale(10, 0, 5, 30, 80, 'A'), glide(10, 0, 35, 10, 35)}),
         seconds(36000, 45),
         ""},
        {"invalid fixes repeating the last position through an outage: every fix after kept",
         join({glide(10, 0, 0, 5), stale(10, 0, 5, 20, 80, 'V'), glide(10, 0, 25, 10, 25)}),
         seconds(36000, 35),
         ""},
        {"a frozen GPS before a wild fix and the track's longest run: every other fix kept",
         join({glide(10, 0, 0, 3), stale(10, 0, 3, 10, 40, 'A'), glide(10, 0, 13, 3, 33),
               {{10, 0, 16, 0, 0, "5430000N", "00930000E"}}, glide(10, 0, 17, 30, 37)}),
         join({seconds(36000, 16), seconds(36017, 30)}),
         std::string("1") + kLeftOut + "10:00:16 (line 19)"},
        {"a frozen GPS does not split the track: a longer run of wild fixes after it stays out",
         join({glide(10, 0, 0, 5), stale(10, 0, 5, 10, 80, 'A'), glide(10, 0, 15, 12, 35), wild(10, 0, 27, 20)}),
         seconds(36000, 27),
         std::string("20") + kLeftOut + "10:00:27 (line 30)"},
        {"a good record at the time of a wild one before it is kept",
         join({glide(10, 0, 0, 5), {{10, 0, 5, 0, 0, "5430000N", "00930000E"}, {10, 0, 5, 100}},
               glide(10, 0, 6, 3, 6)}),
         seconds(36000, 9),
         std::string("1") + kLeftOut + "10:00:05 (line 8)"},
        {"the same record twice: one fix, without a word",
         join({glide(10, 0, 0, 3), glide(10, 0, 2, 3, 2)}),
         seconds(36000, 5),
         ""},
        {"8699 m in a minute stays (500 km/h and 500 m allow 8833 m)",
         join({glide(10, 0, 0, 3), {{10, 1, 2, 40 + 4694}, {10, 1, 3, 4754}, {10, 1, 4, 4774}}}),
         join({seconds(36000, 3), seconds(36062, 3)}),
         ""},
        {"8949 m in a minute is left out",
         join({glide(10, 0, 0, 3), {{10, 1, 2, 40 + 4829}, {10, 1, 3, 60}, {10, 1, 4, 80}}}),
         join({seconds(36000, 3), seconds(36063, 2)}),
         std::string("1") + kLeftOut + "10:01:02 (line 6)"},
        {"621 m in a second stays (639 m allowed)",
         join({glide(10, 0, 0, 3), {{10, 0, 3, 40 + 335}, {10, 0, 4, 395}, {10, 0, 5, 415}}}),
         seconds(36000, 6),
         ""},
        {"660 m in a second is left out",
         join({glide(10, 0, 0, 6), {{10, 0, 6, 100 + 356}, {10, 0, 7, 120}, {10, 0, 8, 140}}}),
         join({seconds(36000, 6), seconds(36007, 2)}),
         std::string("1") + kLeftOut + "10:00:06 (line 9)"},
        {"a record at the time of the one before 484 m off is its repeat",
         join({glide(10, 0, 0, 5), {{10, 0, 4, 80 + 261}}, glide(10, 0, 5, 3, 5)}),
         seconds(36000, 8),
         ""},
        {"a record at the time of the one before 521 m off is out of reach",
         join({glide(10, 0, 0, 5), {{10, 0, 4, 80 + 281}}, glide(10, 0, 5, 3, 5)}),
         seconds(36000, 8),
         std::string("1") + kLeftOut + "10:00:04 (line 8)"},
        {"garbled records and a wild fix: one warning tells both",
         join({glide(10, 40, 0, 3), {far}, glide(10, 30, 3, 2, 3), glide(10, 40, 3, 2, 5)}),
         {38400, 38401, 38402, 38403, 38404},
         std::string("1") + kLeftOut + "10:00:08 (line 6); 2" + kOutOfTime + "10:30:03 (line 7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "AXXX001\r\nHFDTE150626\r\n";
        for (const W& w : c.fixes) text += brec(w) + "\r\n";
        write_file(env.path("f.igc"), text);
        const std::size_t shown = env.notices().size();
        const int32_t warnings = cmndta001.nbwarn;
        FArray<float, 2> ppp;
        ASSERT_TRUE(ppp.allocate({0, 4}, {1, 200}));
        int32_t nrec = 0, nhdr = 0;
        const IgcReadResult word = rg_test::read_igc_into(env.path("f.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
        EXPECT_EQ(nrec, int32_t(c.times.size()));
        for (int32_t i = 1; i <= std::min(nrec, int32_t(c.times.size())); ++i)
            EXPECT_FLOAT_EQ(ppp(0, i), c.times[std::size_t(i - 1)]) << i;
        // Every fix kept is a position of the track.
        for (int32_t i = 1; i <= nrec; ++i) {
            EXPECT_NEAR(ppp(1, i), 45.5f, 0.2f) << i;
            EXPECT_NEAR(ppp(2, i), 9.5f, 0.2f) << i;
        }
        // The flight's date stays the header's.
        EXPECT_EQ(rg_test::flight().found.fldate, "150626");
        std::vector<std::string> told;
        for (const std::string& w : {c.warning, c.joined})
            if (!w.empty()) told.push_back(w);
        EXPECT_EQ(word.warnings, told);
        ASSERT_EQ(word.time_line.off_line.size(), c.off_line.size());
        for (std::size_t k = 0; k < c.off_line.size(); ++k) {
            const OffLineRun &got = word.time_line.off_line[k], &want = c.off_line[k];
            EXPECT_EQ(got.after_fix, want.after_fix);
            EXPECT_EQ(got.fixes, want.fixes);
            EXPECT_FLOAT_EQ(got.span, want.span);
            EXPECT_FLOAT_EQ(got.jump, want.jump);
            EXPECT_EQ(got.line, want.line);
            EXPECT_EQ(got.restart, want.restart);
        }
        // Each warning, naming the file, in the log and on the screen.
        EXPECT_EQ(env.notices().size(), shown + told.size());
        EXPECT_EQ(cmndta001.nbwarn, warnings + int32_t(told.size()));
        for (const std::string& w : told)
            EXPECT_NE(env.log().find("WARNING +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-\nf.igc\n" + w + "\n"), std::string::npos) << env.log();
    }
}

// A file that joins recordings: lines of the file after the header (its lines 1 and 2) and the
// warnings the reader gives back. Its fixes are read as one flight, as the file holds them.
struct Joined {
    const char* what;
    std::vector<std::string> lines;
    std::vector<float> times;
    std::vector<std::string> warnings;
};

std::vector<std::string> records(const std::vector<W>& fixes) {
    std::vector<std::string> v;
    for (const W& w : fixes) v.push_back(brec(w));
    return v;
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::string joins(int recordings, int line, const char* gap) {
    return "The file joins " + std::to_string(recordings) + " recordings: the second begins at line " +
           std::to_string(line) + ", " + gap + " after the fix before; the time between them is not counted";
}

TEST_F(IgcTimeLine, JoinedRecordingsAreToldWithTheLineAndTheGap) {
    // A recording of 28/06 from 10:00:00 (lines 3 to 5), then one of the next day.
    const std::vector<std::string> first = records(glide(10, 0, 0, 3));
    const std::vector<std::string> next = records(glide(11, 3, 10, 3));
    const std::vector<float> one_day = {36000, 36001, 36002, 39790, 39791, 39792};
    const std::vector<float> next_day = {36000, 36001, 36002, 86400 + 39790, 86400 + 39791, 86400 + 39792};
    const std::vector<Joined> cases = {
        {"one recording", first, {36000, 36001, 36002}, {}},
        {"an A record and the next day's date begin a recording, on its day",
         join({first, {"AXXX002", "HFDTE290626"}, next}),
         next_day,
         {joins(2, 6, "25:03:08")}},
        {"the date alone begins one", join({first, {"HFDTE290626"}, next}), next_day, {joins(2, 6, "25:03:08")}},
        {"the date in its long form", join({first, {"HFDTEDATE:290626,02"}, next}), next_day,
         {joins(2, 6, "25:03:08")}},
        {"an A record alone: the gap within the day", join({first, {"AXXX002"}, next}), one_day,
         {joins(2, 6, "1:03:08")}},
        {"the next day earlier in the day: no step back, the gap from the dates",
         join({first, {"AXXX002", "HFDTE290626"}, records(glide(9, 0, 0, 3, 3))}),
         {36000, 36001, 36002, 86400 + 32400, 86400 + 32401, 86400 + 32402},
         {joins(2, 6, "22:59:58")}},
        {"a first recording across midnight: the gap from the day its last fix lies on",
         join({records(glide(23, 59, 58, 3)), {"AXXX002", "HFDTE290626"}, records(glide(0, 30, 0, 2, 3))}),
         {86398, 86399, 86400, 88200, 88201},
         {joins(2, 6, "0:30:00")}},
        {"a recording months later, across its midnight: its times on its date (109 days on)",
         join({first, {"AXXX002", "HFDTE151026"}, records(glide(23, 59, 58, 4, 3))}),
         {36000, 36001, 36002, 109 * 86400 + 86398, 109 * 86400 + 86399, 110 * 86400, 110 * 86400 + 1},
         {joins(2, 6, "2629:59:56")}},
        {"three recordings", join({first, {"AXXX002", "HFDTE290626"}, next, {"AXXX003", "HFDTE300626"},
                                   records(glide(12, 0, 0, 2, 6))}),
         {36000, 36001, 36002, 86400 + 39790, 86400 + 39791, 86400 + 39792, 2 * 86400 + 43200, 2 * 86400 + 43201},
         {joins(3, 6, "25:03:08")}},
        // Hours without fixes begin no recording: whether they lie between two flights is the check's
        // to tell, over the terrain.
        {"more than three hours between two fixes is one recording", join({first, records(glide(13, 0, 3, 2, 3))}),
         {36000, 36001, 36002, 46803, 46804},
         {}},
        {"three hours exactly is one recording", join({first, records(glide(13, 0, 2, 2, 3))}),
         {36000, 36001, 36002, 46802, 46803},
         {}},
        {"an A record after the last fix begins nothing", join({first, {"AXXX002", "HFDTE290626"}}),
         {36000, 36001, 36002},
         {}},
        {"the next fix kept after the lines begins the recording",
         join({first, {"AXXX002", "HFDTE290626", brec({11, 3, 10, 0, 0, "0000000N", "00000000E"})}, next}),
         next_day,
         {std::string("1") + kLeftOut + "11:03:10 (line 8)", joins(2, 6, "25:03:08")}},
    };
    for (const Joined& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "AXXX001\r\nHFDTE280626\r\n";
        for (const std::string& l : c.lines) text += l + "\r\n";
        write_file(env.path("f.igc"), text);
        const std::size_t shown = env.notices().size();
        FArray<float, 2> ppp;
        int32_t nrec = 0, nhdr = 0;
        const IgcReadResult word = rg_test::read_igc_into(env.path("f.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
        ASSERT_EQ(nrec, int32_t(c.times.size()));
        for (int32_t i = 1; i <= nrec; ++i) EXPECT_FLOAT_EQ(ppp(0, i), c.times[std::size_t(i - 1)]) << i;
        EXPECT_EQ(word.warnings, c.warnings);
        EXPECT_EQ(env.notices().size(), shown + c.warnings.size());
        for (const std::string& w : c.warnings) EXPECT_NE(env.log().find("f.igc\n" + w + "\n"), std::string::npos) << env.log();
        // The flight's date and its header are the first recording's.
        EXPECT_EQ(rg_test::flight().found.fldate, "280626");
        EXPECT_EQ(nhdr, 2);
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
    IgcReadResult word = rg_test::read_igc_into(env.path("f.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 3);
    ASSERT_EQ(word.warnings.size(), 1u);
    EXPECT_EQ(word.warnings[0],
              "1 point(s) écarté(s), à 0°N 0°E ou hors de portée de la trace (plus de 500 km/h depuis le point gardé "
              "avant), le premier à 10:00:08 (ligne 5) ; 2 point(s) écarté(s), leur heure ne s'accordant ni au point "
              "d'avant ni au point d'après, le premier à 10:30:03 (ligne 6)");
    // A record whose time fits neither neighbour.
    text = "HFDTE150626\r\n";
    for (const W& w : garbled(1, 0, 0)) text += brec(w) + "\r\n";
    write_file(env.path("f.igc"), text);
    FArray<float, 2> fresh;
    word = rg_test::read_igc_into(env.path("f.igc").string(), false, fresh, rg_test::flight().igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 5);
    EXPECT_EQ(word.warnings, std::vector<std::string>{"1 point(s) écarté(s), leur heure ne s'accordant ni au point "
                                                      "d'avant ni au point d'après, le premier à 01:00:00 (ligne 5)"});
    // Recordings joined in the file.
    text = "HFDTE280626\r\n";
    for (const W& w : glide(10, 0, 0, 3)) text += brec(w) + "\r\n";
    text += "AXXX002\r\nHFDTE290626\r\n";
    for (const W& w : glide(11, 3, 10, 3)) text += brec(w) + "\r\n";
    write_file(env.path("f.igc"), text);
    FArray<float, 2> joined;
    word = rg_test::read_igc_into(env.path("f.igc").string(), false, joined, rg_test::flight().igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 6);
    EXPECT_EQ(word.warnings, std::vector<std::string>{"Le fichier joint 2 enregistrements : le deuxième commence à la "
                                                      "ligne 5, 25:03:08 après le point d'avant ; le temps entre eux "
                                                      "n'est pas compté"});
    EXPECT_EQ(word.on_one_line(), word.warnings[0]);
}

// A file whose every fix is at 0°N 0°E holds no flight: the error says why.
TEST_F(IgcTimeLine, OnlyFixesWithoutAPositionIsNoFlight) {
    write_file(env.path("f.igc"), "HFDTE150626\r\n" + brec({10, 0, 0, 0, 0, "0000000N", "00000000E"}) + "\r\n" +
                                      brec({10, 0, 1, 0, 0, "0000000N", "00000000E"}) + "\r\n");
    FArray<float, 2> ppp;
    int32_t nrec = -1, nhdr = 0;
    const IgcReadResult word = rg_test::read_igc_into(env.path("f.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
    EXPECT_EQ(nrec, 0);
    EXPECT_TRUE(word.warnings.empty());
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

namespace {

// A run of 1 to 60 records of the sample flight given random times, at a random place within it: the
// reader keeps the fixes of the file without those records (the clean file's reading, the reference),
// at their times, and tells the run as garbled records once. Each record's time is drawn over the whole
// day, away from the times around the run (more than ten minutes before the record before it and after
// the record after it: nearer, a time may fit the flight there and be kept).
TEST_F(IgcTimeLine, RandomTimesOnARunOfUpToSixtyRecordsAnywhereAreLeftOut) {
    const std::vector<std::string> clean = rg_test::igc_lines(rg_test::read_file(rg_test::data_dir() / "igc/DEMO.IGC"));
    std::vector<std::size_t> fx;  // the fix lines' indices
    for (std::size_t k = 0; k < clean.size(); ++k)
        if (rg_test::is_fix(clean[k])) fx.push_back(k);
    ASSERT_GT(fx.size(), 1000u);
    const auto read = [&](const std::vector<std::string>& lines, FArray<float, 2>& ppp, int32_t& nrec) {
        write_file(env.path("f.igc"), rg_test::igc_text(lines));
        int32_t nhdr = 0;
        return rg_test::read_igc_into(env.path("f.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
    };
    for (unsigned seed = 1; seed <= 500; ++seed) {
        std::mt19937 rng(seed);
        const std::size_t len = 1 + rng() % 60;
        // A fix before the run and 300 after it at least (ten minutes of the flight's fixes: a run whose
        // times rise within the hour after the fix before it would leave out fewer records than the
        // clean file's reading when fewer fixes follow it).
        const std::size_t at = 1 + rng() % (fx.size() - len - 300);
        const int lo = rg_test::b_time(clean[fx[at - 1]]) - 600;
        const int hi = rg_test::b_time(clean[fx[at + len]]) + 600;
        std::vector<std::string> v = clean, without;
        for (std::size_t k = at; k < at + len; ++k) {
            int t = 0;
            // (Never the time of the record before: that is a repeat, skipped without a word.)
            do t = int(rng() % 86400); while ((t >= lo && t <= hi) || (k > at && t == rg_test::b_time(v[fx[k - 1]])));
            v[fx[k]] = rg_test::with_time(v[fx[k]], t);
        }
        const int first_line = int(fx[at]) + 1, last_line = int(fx[at + len - 1]) + 1;
        for (int k = 0; k < int(clean.size()); ++k)
            if (k + 1 < first_line || k + 1 > last_line) without.push_back(clean[std::size_t(k)]);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + std::to_string(len) + " records from line " +
                     std::to_string(first_line));
        FArray<float, 2> ppp, ref;
        int32_t nrec = 0, nref = 0;
        const IgcReadResult got = read(v, ppp, nrec);
        const IgcReadResult reference = read(without, ref, nref);
        ASSERT_EQ(nrec, nref);
        for (int32_t i = 1; i <= nrec; ++i) ASSERT_EQ(ppp(0, i), ref(0, i)) << i;
        EXPECT_TRUE(got.time_line.off_line.empty());
        EXPECT_TRUE(got.time_line.recording_starts.empty());
        // One warning: the run and the records the clean file's reading leaves out (the sample's own
        // garbled record, unless the run took away what it did not fit), the first of them named.
        int told = int(len), told_line = first_line;
        if (!reference.warnings.empty()) {
            const std::string& w = reference.warnings[0];
            const std::size_t line_at = w.rfind("(line ");
            ASSERT_NE(line_at, std::string::npos) << w;
            told += std::stoi(w);
            const int line = std::stoi(w.substr(line_at + 6));
            told_line = std::min(first_line, line < first_line ? line : line + int(len));
        }
        const std::string written = v[std::size_t(told_line - 1)].substr(1, 6);
        EXPECT_EQ(got.warnings, std::vector<std::string>{std::to_string(told) + kOutOfTime + written.substr(0, 2) + ":" +
                                                         written.substr(2, 2) + ":" + written.substr(4, 2) + " (line " +
                                                         std::to_string(told_line) + ")"});
    }
}

}  // namespace

namespace {

// A run off the time line whose clock restarts again within it (or is set back again): the time it
// spans is that of its fixes' own times, piece by piece (each piece from its first fix to its last),
// however many restarts it holds.
TEST_F(IgcTimeLine, TheTimeOffTheLineIsTheSpanOfItsFixesOwnTimes) {
    std::mt19937 rng(7);
    for (int k = 0; k < 40; ++k) {
        const int pieces = 1 + int(rng() % 3);
        const bool restart = rng() % 2 == 0;
        // More fixes before the run than a garbled start holds.
        std::vector<W> fixes = glide(13, 58, 0, 120);
        int span = 0, count = 0;
        // Each piece from 00:00:00 (a restart) or from a time of the morning, each earlier than the
        // one before (set back; never a pause across midnight from the afternoon before).
        int from = 18000 + int(rng() % 14400);
        for (int p = 0; p < pieces; ++p) {
            const int len = 62 + int(rng() % 30);  // more than a minute: no garbled run
            from = restart ? 0 : from - (p == 0 ? 0 : 600 + int(rng() % 3000));
            const std::vector<W> piece = glide(from / 3600, from / 60 % 60, from % 60, len, 120 + count);
            fixes.insert(fixes.end(), piece.begin(), piece.end());
            span += len - 1;
            count += len;
        }
        const std::vector<W> after = glide(14, 5, 0, 3, 120 + count);
        fixes.insert(fixes.end(), after.begin(), after.end());
        SCOPED_TRACE(std::to_string(pieces) + (restart ? " restarts, " : " steps back, ") + std::to_string(count) +
                     " fixes");
        std::string text = "AXXX001\r\nHFDTE150626\r\n";
        for (const W& w : fixes) text += brec(w) + "\r\n";
        write_file(env.path("f.igc"), text);
        FArray<float, 2> ppp;
        int32_t nrec = 0, nhdr = 0;
        const IgcReadResult word = rg_test::read_igc_into(env.path("f.igc").string(), false, ppp, rg_test::flight().igc_hdr, nrec, nhdr);
        EXPECT_EQ(nrec, 123);
        ASSERT_EQ(word.time_line.off_line.size(), 1u);
        const OffLineRun& run = word.time_line.off_line[0];
        EXPECT_EQ(run.after_fix, 120);
        EXPECT_EQ(run.fixes, count);
        EXPECT_EQ(run.span, float(span));
        EXPECT_EQ(run.restart, restart);
    }
}

}  // namespace
