// Checks run side by side on two threads, each telling into its own buffer: two flights that each
// tell a warning, checked again and again at once, keep every warning of theirs in their own buffer
// and count none before their buffers are given out; given out, the run's counters hold each one
// once. Built also into the ThreadSanitizer tree (tests/CMakeLists.txt, RANGEGUARD_TSAN), where a
// counter or a buffer written by both threads would end the test with a data race.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "check/check_local.hpp"
#include "check_env.hpp"
#include "support/test_support.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "shared/app_records.hpp"
#include "shared/constants.hpp"

namespace {

using rg_test::CheckEnv;

// A local flight of 1800 s logged every second, its fixes after fix 900 put `gap` seconds after it.
LoadedFlight flight_with_gap(float gap) {
    rg_test::load_flight(rg_test::local_flight(1800.0f));
    LoadedFlight& f = rg_test::flight();
    for (int32_t n = 901; n <= f.ntot; ++n) f.ppsec(0, n) += gap - 1.0f;
    return f;
}

// The statement of `seconds` without fixes, as the user reads it ("0:07:20 without fixes, not checked").
std::string without_fixes(int seconds) {
    char b[64];
    std::snprintf(b, sizeof b, "%d:%02d:%02d without fixes, not checked", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return b;
}

// What one thread kept: the warnings counted and the warning lines heard, in its buffer.
struct Kept {
    int warnings = 0;
    int errors = 0;
    std::vector<std::string> heard;
};
Kept kept_in(const MessageBuffer& b) {
    Kept k;
    b.each([&](ToldItem::Kind kind, std::string_view text, std::string_view, int32_t level, int32_t, bool) {
        if (kind == ToldItem::Kind::counted && level == s_warning) ++k.warnings;
        if (kind == ToldItem::Kind::counted && level == s_error) ++k.errors;
        if (kind == ToldItem::Kind::heard) k.heard.emplace_back(text);
    });
    return k;
}

TEST(CheckThreads, TwoFlightsThatTellWarningsAtOnceEachKeepTheirOwn) {
    CheckEnv env;
    CheckEnv::add_field("HOME", rg_test::kFieldX, rg_test::kFieldY, 200.0f);
    loca00.dt_chk = 20.0f;  // the gap's limit: a minute
    CheckInputs in = rg_test::inputs_in_force();
    in.settings.summary = false;  // no file: both flights have the same name
    in.settings.geojson = false;
    in.settings.num_threads = 1;
    // Gaps of 500 and 1300 s: 440 and 1240 s beyond the minute, told as a warning by each check.
    const LoadedFlight a = flight_with_gap(500.0f);
    const LoadedFlight b = flight_with_gap(1300.0f);
    const Fields fields = fields_of(lz0000);
    constexpr int kRounds = 3;
    const int32_t errors_before = cmndta001.nberr, warnings_before = cmndta001.nbwarn;

    // Each flight checked alone first, on this thread: what the checks at once must give.
    MessageBuffer alone_told;
    const CheckResult alone_a = check_flight(a, landscape_in_force(), fields, airspace_in_force(), in.glide, in.settings, alone_told);
    const CheckResult alone_b = check_flight(b, landscape_in_force(), fields, airspace_in_force(), in.glide, in.settings, alone_told);

    MessageBuffer told_a, told_b;
    std::vector<CheckResult> results_a, results_b;
    rg_test::Latch start(2);  // both threads check at the same time
    auto checks = [&](const LoadedFlight& f, MessageBuffer& told, std::vector<CheckResult>& results) {
        start.arrive_and_wait();
        for (int k = 0; k < kRounds; ++k)
            results.push_back(check_flight(f, landscape_in_force(), fields, airspace_in_force(), in.glide, in.settings, told));
    };
    std::thread one([&] { checks(a, told_a, results_a); });
    std::thread two([&] { checks(b, told_b, results_b); });
    one.join();
    two.join();

    // Nothing counted yet: the counters are the run's, written only where the buffers are given out.
    EXPECT_EQ(cmndta001.nberr, errors_before);
    EXPECT_EQ(cmndta001.nbwarn, warnings_before);
    struct Side {
        const MessageBuffer& told;
        const std::vector<CheckResult>& results;
        const CheckResult& alone;
        std::string warning;
    };
    for (const Side& s : {Side{told_a, results_a, alone_a, without_fixes(440)},
                          Side{told_b, results_b, alone_b, without_fixes(1240)}}) {
        SCOPED_TRACE(s.warning);
        ASSERT_EQ(s.results.size(), std::size_t(kRounds));
        for (const CheckResult& r : s.results) {
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.lacking, std::vector<std::string>{s.warning});
            // The answer of the flight alone, to the bit.
            EXPECT_EQ(r.outcome.steps, s.alone.outcome.steps);
            EXPECT_EQ(r.outcome.step_fixes, s.alone.outcome.step_fixes);
            EXPECT_EQ(r.outcome.dt_noloc, s.alone.outcome.dt_noloc);
            EXPECT_EQ(r.outcome.dt_fly, s.alone.outcome.dt_fly);
            EXPECT_EQ(r.outcome.dh_mean, s.alone.outcome.dh_mean);
            EXPECT_EQ(r.checked.ntot, s.alone.checked.ntot);
        }
        const Kept k = kept_in(s.told);
        EXPECT_EQ(k.warnings, kRounds);
        EXPECT_EQ(k.errors, 0);
        ASSERT_EQ(k.heard.size(), std::size_t(kRounds));
        for (const std::string& line : k.heard) EXPECT_NE(line.find(s.warning), std::string::npos) << line;
    }
    // The two flights differ where their gaps are: their fixes after the gap.
    EXPECT_NE(results_a.front().checked.ppsec(0, 1000), results_b.front().checked.ppsec(0, 1000));

    give_out(told_a);
    give_out(told_b);
    EXPECT_TRUE(told_a.empty());
    EXPECT_EQ(cmndta001.nbwarn - warnings_before, 2 * kRounds);
    EXPECT_EQ(cmndta001.nberr, errors_before);
    // Given out in the order chosen: flight a's warnings, then flight b's.
    const std::string log = env.log();
    const std::size_t last_a = log.rfind(without_fixes(440)), first_b = log.find(without_fixes(1240));
    ASSERT_NE(last_a, std::string::npos) << log;
    ASSERT_NE(first_b, std::string::npos) << log;
    EXPECT_LT(last_a, first_b);
}

}  // namespace
