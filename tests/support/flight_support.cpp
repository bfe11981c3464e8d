#include "support/flight_support.hpp"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "records/read_ftr.hpp"

namespace rg_test {

LoadedFlight& flight() {
    static LoadedFlight f;
    return f;
}

void reset_flight() { flight() = LoadedFlight{}; }

namespace {

// Every test starts with an empty test flight: nothing an earlier test of the same process loaded
// (its fixes, header lines, kind) reaches the next one, whether the tests run one per process (ctest)
// or all in one.
class FreshFlightEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { reset_flight(); }
};
[[maybe_unused]] const bool fresh_flight_each_test = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFlightEachTest);
    return true;
}();

}  // namespace

IgcReadResult read_igc_into(const std::string& file, bool gps, FArray<float, 2>& ppp,
                            OffsetArray<std::string, 1, maxhdr>& hdr, int32_t& nrec, int32_t& nhdr) {
    const int32_t columns = ppp.allocated() ? ppp.extent(2) : 0;
    IgcReadResult r = read_igc(file, gps, columns);
    ppp = std::move(r.fixes);
    nrec = r.nrec;
    nhdr = r.nhdr;
    hdr = std::move(r.hdr);
    flight().found = r.found;
    // The plan and the declared task as the map window shows them (an IGC flight has no track values).
    put_plan_in_records(r.plan);
    put_track_in_records(FtrTrackValues{});
    rdigc001.wp_pp = r.declared.wp_pp;
    rdigc001.nb_igcwp = r.declared.nb_igcwp;
    return r;
}

void read_ftr_fixes_into(OpenFtrTrack& ftr, FArray<float, 2>& pp5, int32_t& nrec, int32_t npts, bool qverb, bool v304) {
    const int32_t room = pp5.allocated() ? std::min(npts, pp5.ubound(2)) : npts;
    FtrFixes r = v304 ? read_ftr_fixes_304(ftr, room, qverb) : read_ftr_fixes(ftr, room, qverb);
    nrec = r.nrec;
    if (!pp5.allocated()) {
        pp5 = std::move(r.pp5);
        return;
    }
    for (int32_t c = 1; c <= nrec; ++c)
        for (int32_t row = 1; row <= 5; ++row) pp5(row, c) = r.pp5(row, c);
}

}  // namespace rg_test
