// An IGC file read ahead of its load's turn: the read touches no record and notes nothing; in the
// turn it gives what a read in one go gives (result, records, messages in their order), or it serves
// nothing and the file is read there.
#include "records/read_igc.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/reader_env.hpp"
#include "foundation/file_account.hpp"
#include "foundation/logfile.hpp"
#include "shared/shared_state.hpp"

using namespace rg_test;

namespace {

std::string brec(int h, int m, int s, const char* lat = "4530000N", const char* lon = "00930000E") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "B%02d%02d%02d%s%sA%05d%05d", h, m, s, lat, lon, 1000, 1010);
    return buf;
}

// A flight of `fixes` B records a minute apart, after the header lines `head` and before the lines
// `tail`; a C-record task of `points` points when points > 0.
std::string flight(int points, int fixes, const std::vector<std::string>& head = {},
                   const std::vector<std::string>& tail = {}) {
    std::string s = "AXXX001\r\nHFDTE210810\r\nHFGTYGLIDERTYPE:DISCUS\r\n";
    for (const std::string& l : head) s += l + "\r\n";
    if (points > 0) {
        s += "C2108101033520000000000" + std::to_string(points) + "\r\n";
        for (int i = 0; i < points; ++i) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "C46%05dN008%05dEP%d", 1000 * i, 500 * i, i);
            s += std::string(buf) + "\r\n";
        }
    }
    for (int k = 0; k < fixes; ++k) s += brec(10 + k / 60, k % 60, 0) + "\r\n";
    for (const std::string& l : tail) s += l + "\r\n";
    return s;
}

// What a read gives: its result, the declared task and the plan's task points, and what it told in order.
struct Left {
    int32_t nrec = 0, nhdr = 0;
    std::vector<float> fixes;
    std::vector<std::string> warnings;
    int32_t nb_igcwp = 0, nb_wp = 0;
    std::vector<std::string> names;
    std::vector<float> points;
    std::vector<std::string> told;
};

Left left_by(const IgcReadResult& r, const MessageBuffer& told) {
    Left l;
    l.nrec = r.nrec;
    l.nhdr = r.nhdr;
    for (int32_t k = 1; k <= r.nrec; ++k)
        for (int32_t row = 0; row <= 4; ++row) l.fixes.push_back(r.fixes(row, k));
    l.warnings = r.warnings;
    l.nb_igcwp = r.declared.nb_igcwp;
    l.nb_wp = r.plan.f0.nb_wp;
    for (int32_t n = 0; n <= maxtp; ++n) {
        l.names.push_back(r.plan.f2.tpnam(n));
        l.points.push_back(r.declared.wp_pp(1, n));
        l.points.push_back(r.declared.wp_pp(2, n));
    }
    for (const ToldItem& t : told.items())
        l.told.push_back(std::to_string(int(t.kind)) + " " + std::to_string(t.level) + " " + t.text + " " + t.text2);
    return l;
}

// An earlier flight's task in the records: a read gives nothing of it, and leaves the records as they are.
void earlier_flight() {
    rdigc001.nb_igcwp = 7;
    rd_fpl_0.nb_wp = 6;
    for (int32_t n = 0; n <= maxtp; ++n) {
        rd_fpl_2.tpnam(n) = "EARLIER";
        rdigc001.wp_pp(1, n) = 12.5f;
        rdigc001.wp_pp(2, n) = 7.25f;
    }
}

bool noted_as_flight(const std::string& path) {
    for (const AccountNote& n : account_notes())
        if (n.path == path && n.use == FileUse::flight) return true;
    return false;
}

TEST(IgcReadAhead, ServesAsAReadInOneGoOrNotAtAll) {
    struct Case {
        const char* what;
        std::string text;
        bool serves;       // a whole read, nothing of it writing the records
        int32_t nrec;      // fixes kept
        int32_t nb_igcwp;  // task points in the records
    } cases[] = {
        {"a declared task", flight(4, 30), true, 30, 4},
        {"no task", flight(0, 20), true, 20, 0},
        {"a task of 31 points, the most", flight(31, 10), true, 10, 31},
        {"a task too long, refused", flight(33, 10), true, 10, 0},
        {"skipped and unplaced fixes", flight(2, 10, {}, {brec(10, 20, 0, "0000000N", "00000000E"), "B1835"}), true,
         10, 2},
        {"a second recording joined", flight(3, 10, {}, {"AXXX002", brec(11, 0, 0), brec(11, 1, 0)}), true, 12, 3},
        {"the simulator's mark only", flight(2, 10, {}, {"LCONFPL[Version]=1"}), true, 10, 2},
        {"an embedded plan after the fixes", flight(2, 10, {}, {"LCONFPLLandscape=Slovenia2", "LCONFPLTPX1=1000"}),
         false, 10, 2},
        {"no fix", flight(2, 0), true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderEnv env;
        const std::string file = env.path("f.igc").string();
        write_file(env.path("f.igc"), c.text);

        earlier_flight();
        MessageBuffer told_once;
        IgcReadResult once;
        {
            const TellInto tell(told_once);
            IgcReader reader;
            once = reader.read(file, false);
        }
        const Left in_one_go = left_by(once, told_once);
        EXPECT_EQ(rdigc001.nb_igcwp, 7);  // the read writes no record
        EXPECT_EQ(rd_fpl_2.tpnam(0), "EARLIER");
        EXPECT_EQ(in_one_go.nrec, c.nrec);
        EXPECT_EQ(in_one_go.nb_igcwp, c.nb_igcwp);

        account_clear();
        earlier_flight();
        IgcReadAhead ahead = read_igc_ahead(file, false);
        EXPECT_EQ(ahead.serves(), c.serves);
        // Nothing of the records touched, nothing noted: the earlier flight's task is still there.
        EXPECT_EQ(rdigc001.nb_igcwp, 7);
        EXPECT_EQ(rd_fpl_2.tpnam(0), "EARLIER");
        EXPECT_FALSE(noted_as_flight(file));

        MessageBuffer told_in_turn;
        std::optional<IgcReadResult> in_turn;
        {
            const TellInto tell(told_in_turn);
            in_turn = IgcReader::read_from(ahead, file);
        }
        ASSERT_EQ(in_turn.has_value(), c.serves);
        if (!in_turn) {
            EXPECT_TRUE(told_in_turn.items().empty());
            continue;
        }
        EXPECT_TRUE(noted_as_flight(file));
        EXPECT_FALSE(ahead.serves());  // it serves once
        const Left ahead_left = left_by(*in_turn, told_in_turn);
        EXPECT_EQ(ahead_left.nrec, in_one_go.nrec);
        EXPECT_EQ(ahead_left.nhdr, in_one_go.nhdr);
        EXPECT_EQ(ahead_left.fixes, in_one_go.fixes);
        EXPECT_EQ(ahead_left.warnings, in_one_go.warnings);
        EXPECT_EQ(ahead_left.nb_igcwp, in_one_go.nb_igcwp);
        EXPECT_EQ(ahead_left.nb_wp, in_one_go.nb_wp);
        EXPECT_EQ(ahead_left.names, in_one_go.names);
        EXPECT_EQ(ahead_left.points, in_one_go.points);
        EXPECT_EQ(ahead_left.told, in_one_go.told);
        EXPECT_FALSE(ahead_left.told.empty());
    }
}

TEST(IgcReadAhead, ServesOnlyTheFileItRead) {
    ReaderEnv env;
    write_file(env.path("a.igc"), flight(2, 10));
    write_file(env.path("b.igc"), flight(3, 12));
    IgcReadAhead ahead = read_igc_ahead(env.path("a.igc").string(), false);
    ASSERT_TRUE(ahead.serves());
    EXPECT_FALSE(IgcReader::read_from(ahead, env.path("b.igc").string()).has_value());
    EXPECT_TRUE(ahead.serves());  // left as it was
    // A file that cannot be read serves nothing: the read in the turn tells why.
    IgcReadAhead missing = read_igc_ahead(env.path("none.igc").string(), false);
    EXPECT_FALSE(missing.serves());
}

}  // namespace
