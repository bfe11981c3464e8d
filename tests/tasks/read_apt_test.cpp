#include "tasks/read_apt.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/files.hpp"

#include "fixtures/apt_writer.hpp"
#include "support/test_support.hpp"
#include "tasks/task_test_env.hpp"

namespace {

using rg_test::AptFixtureRecord;

struct AptArrays {
    WpTextArray name;
    WpRealArray lat, lon, rwd, rwl, frq;
    WpIntArray elev, sty;
    explicit AptArrays(int n) {
        name.allocate({1, n});
        for (auto* a : {&lat, &lon, &rwd, &rwl, &frq}) a->allocate({1, n});
        for (auto* a : {&elev, &sty}) a->allocate({1, n});
    }
};

class ReadApt : public TaskTestEnv {
protected:
    int32_t read(const std::vector<AptFixtureRecord>& recs, AptArrays& a, int32_t& ios, int32_t maxapt = 15000,
                 std::size_t tail = 0) {
        rg_test::write_apt_fixture(dir / "land.apt", recs, tail);
        int32_t nb = -1;
        read_apt((dir / "land.apt").string(), maxapt, a.name, a.lat, a.lon, a.elev, a.sty, a.rwd, a.rwl, a.frq, nb,
                 ios);
        return nb;
    }
};

AptFixtureRecord field(const std::string& name, float lat = 45.5f, float lon = 6.25f) {
    return AptFixtureRecord::airport(name, lat, lon, 412.5f, 123.45, 800, 1, 122.5f);
}

TEST_F(ReadApt, GeneratedFileReadsBack) {
    std::vector<AptFixtureRecord> recs = {
        AptFixtureRecord::airport("St Auban", 44.06f, 5.99f, 459.5f, 45.67, 1500, 1, 123.5f),
        AptFixtureRecord::airport("Vinon", 43.74f, 5.78f, -2.5f, 0.0, 900, 0, 122.5f),
        AptFixtureRecord::airport("Puimoisson", 43.87f, 6.16f, 770.49f, 360.0, 700, 2),
    };
    AptArrays a(10);
    int32_t ios = -1;
    const int32_t nb = read(recs, a, ios);
    EXPECT_EQ(ios, 0);
    ASSERT_EQ(nb, 3);
    EXPECT_EQ(a.name(1), "St Auban");
    EXPECT_FLOAT_EQ(a.lat(1), 44.06f);
    EXPECT_FLOAT_EQ(a.lon(1), 5.99f);
    EXPECT_EQ(a.elev(1), 460);  // halves away from zero
    EXPECT_EQ(a.elev(2), -3);
    EXPECT_EQ(a.elev(3), 770);
    EXPECT_EQ(a.sty(1), 5);
    EXPECT_EQ(a.sty(2), 2);
    EXPECT_EQ(a.sty(3), 2);
    EXPECT_FLOAT_EQ(a.rwd(1), 46.0f);  // code for 45.67 degrees
    EXPECT_FLOAT_EQ(a.rwd(2), 0.0f);   // the code 100000
    EXPECT_FLOAT_EQ(a.rwd(3), 360.0f);
    EXPECT_FLOAT_EQ(a.rwl(1), 1500.0f);
    EXPECT_FLOAT_EQ(a.frq(1), 123.5f);
    EXPECT_EQ(log_text(), "");
}

TEST_F(ReadApt, RunwayDirectionsPlainDegreesCodesAndNeither) {
    const struct {
        int32_t raw;
        float rwd;
        bool logged;
    } cases[] = {
        {125, 125.0f, false},    {0, 0.0f, false},         {365, 365.0f, false},     {112345, 123.0f, false},
        {100000, 0.0f, false},   {136000, 360.0f, false},  {136500, 365.0f, false},  {100050, 1.0f, false},
        {366, -999.0f, true},    {99999, -999.0f, true},   {136501, -999.0f, true},  {-5, -999.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        AptFixtureRecord r = field("Rwy");
        r.rwdir = c.raw;
        const std::size_t before = log_text().size();
        AptArrays a(2);
        int32_t ios = -1;
        ASSERT_EQ(read({r}, a, ios), 1);
        EXPECT_FLOAT_EQ(a.rwd(1), c.rwd);
        const std::string added = log_text().substr(before);
        EXPECT_EQ(added.find("invalid runway direction: " + std::to_string(c.raw)) != std::string::npos, c.logged)
            << added;
    }
}

TEST_F(ReadApt, ImpossiblePositionsAreSkippedWithALogLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float lat, lon;
        bool kept;
        const char* log;
    } cases[] = {
        {90.005f, 10.0f, true, ""},
        {-90.005f, -180.005f, true, ""},
        {90.02f, 10.0f, false, "Bad: invalid latitude: 90.019997 - SKIPPED"},
        {-91.0f, 10.0f, false, "Bad: invalid latitude: -91 - SKIPPED"},
        {45.0f, 180.02f, false, "Bad: invalid longitude: 180.020004 - SKIPPED"},
        {nan, 10.0f, false, "Bad: invalid latitude: NaN - SKIPPED"},
        {45.0f, -inf, false, "Bad: invalid longitude: -Infinity - SKIPPED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        const std::size_t before = log_text().size();
        AptArrays a(4);
        int32_t ios = -1;
        const int32_t nb = read({field("Bad", c.lat, c.lon), field("Good")}, a, ios);
        EXPECT_EQ(ios, 0);
        ASSERT_EQ(nb, c.kept ? 2 : 1);
        EXPECT_EQ(a.name(nb), "Good");
        const std::string added = log_text().substr(before);
        if (c.kept) EXPECT_EQ(added, "");
        else EXPECT_NE(added.find(c.log), std::string::npos) << added;
    }
}

TEST_F(ReadApt, NameLengthByte) {
    const struct {
        int8_t len;
        std::string bytes;
        std::string name;
        bool logged;
    } cases[] = {
        {0, "Ignored", "", false},
        {5, "Alpha", "Alpha", false},
        {3, "Alpha", "Alp", false},
        {35, std::string(35, 'Z'), std::string(35, 'Z'), false},
        {36, "Too long", "Too long", true},
        {127, std::string(35, 'Q'), std::string(35, 'Q'), true},
        {-1, "Minus", "Minus", true},
        {-128, std::string("Ab\0cd", 5), "Ab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.len));
        AptFixtureRecord r = field("x");
        r.name_len = c.len;
        r.name_bytes = c.bytes;
        const std::size_t before = log_text().size();
        AptArrays a(2);
        int32_t ios = -1;
        ASSERT_EQ(read({r}, a, ios), 1);
        EXPECT_EQ(a.name(1), c.name);
        const std::string added = log_text().substr(before);
        EXPECT_EQ(added.find("invalid name length " + std::to_string(c.len)) != std::string::npos, c.logged) << added;
    }
}

TEST_F(ReadApt, CapacityIncompleteRecordAndEmptyFile) {
    AptArrays a(5);
    int32_t ios = -1;
    EXPECT_EQ(read({field("A"), field("B"), field("C")}, a, ios, 2), 2);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(a.name(2), "B");
    EXPECT_EQ(count_of(log_text(), "Max number of waypoints reached 2"), 1);

    // Arrays smaller than the capacity asked for.
    AptArrays small(1);
    EXPECT_EQ(read({field("A"), field("B")}, small, ios, 15000), 1);
    EXPECT_EQ(count_of(log_text(), "Max number of waypoints reached 1"), 1);

    // A cut last record: the complete ones are returned, the rest is named in the log.
    const std::size_t before = log_text().size();
    EXPECT_EQ(read({field("A"), field("B")}, a, ios, 15000, 40), 2);
    EXPECT_EQ(ios, 0);
    EXPECT_NE(log_text().substr(before).find("incomplete last record of 40 bytes ignored"), std::string::npos);

    EXPECT_EQ(read({}, a, ios), 0);
    EXPECT_EQ(ios, 0);
}

TEST_F(ReadApt, FileThatCannotBeOpenedOrRead) {
    AptArrays a(2);
    a.name(1) = "kept";
    int32_t nb = -1, ios = 0;
    const std::string missing = (dir / "none.apt").string();
    read_apt(missing, 10, a.name, a.lat, a.lon, a.elev, a.sty, a.rwd, a.rwl, a.frq, nb, ios);
    EXPECT_EQ(nb, 0);
    EXPECT_GT(ios, 0);
    EXPECT_EQ(a.name(1), "kept");
    EXPECT_NE(log_text().find("none.apt cannot be opened"), std::string::npos);

    read_apt(dir.path().string(), 10, a.name, a.lat, a.lon, a.elev, a.sty, a.rwd, a.rwl, a.frq, nb, ios);
    EXPECT_EQ(nb, 0);
    EXPECT_GT(ios, 0);

    // A FIFO or a device is refused at once: never waited on, never read without end.
    const rg_test::NotRegularFiles odd = rg_test::not_regular_files(dir / "pipe.apt");
    for (const std::string& f : odd.all()) {
        read_apt(f, 10, a.name, a.lat, a.lon, a.elev, a.sty, a.rwd, a.rwl, a.frq, nb, ios);
        EXPECT_EQ(nb, 0) << f;
        EXPECT_GT(ios, 0) << f;
    }
    const std::string said = std::filesystem::path(odd.all().front()).filename().string() + " cannot be opened: not a regular file";
    EXPECT_NE(log_text().find(said), std::string::npos) << log_text();
}

TEST_F(ReadApt, RawReaderAndWriterRoundTrip) {
    AptFixtureRecord r1 = AptFixtureRecord::airport("Fayence", 43.61f, 6.70f, 234.4f, 123.45, 1000, 1, 123.05f);
    r1.rwwidth = 40;
    r1.flags[0] = 1;
    r1.flags[1] = 0;
    r1.flags[2] = 7;
    AptFixtureRecord r2 = AptFixtureRecord::airport(std::string(40, 'L'), -33.9f, 151.2f, 5.0f, 0, 0, 3, 0.0f);
    r2.rwdir = 270;  // plain degrees
    rg_test::write_apt_fixture(dir / "a.apt", {r1, r2});

    WpTextArray name;
    WpRealArray lat, lon, elev, rwd, frq;
    WpIntArray sty, rwl, rww;
    WpByteArray f1, f2, f3;
    name.allocate({1, 4});
    for (auto* a : {&lat, &lon, &elev, &rwd, &frq}) a->allocate({1, 4});
    for (auto* a : {&sty, &rwl, &rww}) a->allocate({1, 4});
    for (auto* a : {&f1, &f2, &f3}) a->allocate({1, 4});
    int32_t nb = 0, ios = -1;
    read_apt_raw((dir / "a.apt").string(), 4, name, lat, lon, elev, sty, rwd, rwl, rww, frq, f1, f2, f3, nb, ios);
    ASSERT_EQ(nb, 2);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(name(1), "Fayence");
    EXPECT_FLOAT_EQ(elev(1), 234.4f);
    EXPECT_EQ(sty(1), 1);
    EXPECT_NEAR(rwd(1), 123.45f, 1e-4);
    EXPECT_EQ(rwl(1), 1000);
    EXPECT_EQ(rww(1), 40);
    EXPECT_EQ(f1(1), 1);
    EXPECT_EQ(f3(1), 7);
    EXPECT_EQ(name(2), std::string(35, 'L'));
    EXPECT_EQ(sty(2), 3);
    EXPECT_FLOAT_EQ(rwd(2), 270.0f);

    // Written back, the file is byte for byte the fixture's, apart from the direction now a code.
    write_apt((dir / "b.apt").string(), name, lat, lon, elev, sty, rwd, rwl, rww, frq, f1, f2, f3, nb, ios);
    EXPECT_EQ(ios, 0);
    r2.rwdir = 100000 + 27000;
    EXPECT_EQ(rg_test::read_file(dir / "b.apt"), rg_test::apt_bytes({r1, r2}));

    write_apt((dir / "no_such_folder" / "c.apt").string(), name, lat, lon, elev, sty, rwd, rwl, rww, frq, f1, f2,
              f3, nb, ios);
    EXPECT_GT(ios, 0);
}

// A runway without direction (-999, or anything outside 0..365) is written so that it reads back
// as no direction, never as a direction (-999 once came back as 100 degrees).
TEST_F(ReadApt, MissingRunwayDirectionReadsBackAsNone) {
    WpTextArray name;
    WpRealArray lat, lon, elev, rwd, frq;
    WpIntArray sty, rwl, rww;
    WpByteArray f1, f2, f3;
    name.allocate({1, 5});
    for (auto* a : {&lat, &lon, &elev, &rwd, &frq}) a->allocate({1, 5});
    for (auto* a : {&sty, &rwl, &rww}) a->allocate({1, 5});
    for (auto* a : {&f1, &f2, &f3}) a->allocate({1, 5});
    const float dirs[5] = {-999.0f, -0.5f, 366.0f, NAN, 0.0f};
    for (int i = 1; i <= 5; ++i) {
        name(i) = "F" + std::to_string(i);
        lat(i) = 45.0f;
        lon(i) = 6.0f;
        rwd(i) = dirs[i - 1];
    }
    int32_t ios = -1;
    write_apt((dir / "d.apt").string(), name, lat, lon, elev, sty, rwd, rwl, rww, frq, f1, f2, f3, 5, ios);
    ASSERT_EQ(ios, 0);
    WpRealArray back;
    back.allocate({1, 5});
    int32_t nb = 0;
    read_apt_raw((dir / "d.apt").string(), 5, name, lat, lon, elev, sty, back, rwl, rww, frq, f1, f2, f3, nb, ios);
    ASSERT_EQ(nb, 5);
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(back(i), -999.0f) << dirs[i - 1];
    EXPECT_FLOAT_EQ(back(5), 0.0f);  // north is a direction
}

}  // namespace
