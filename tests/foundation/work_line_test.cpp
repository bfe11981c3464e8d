// The work line: works added in their owner's order each run once, several at once on helpers when
// the line has more than one thread, on the owner alone with one; an end asked for before any helper
// took the work runs it on the owner; a work's exception comes out where its end is asked for.
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads.hpp"

namespace {

// Every thread of the line taken whatever the machine runs, for the test's life.
struct EveryThread {
    PassSharing before = pass_sharing();
    EveryThread() { set_pass_sharing(PassSharing::all_threads); }
    ~EveryThread() { set_pass_sharing(before); }
};

}  // namespace

TEST(WorkLine, EachWorkRunsOnceAndSeveralAtOnceOnMoreThanOneThread) {
    const EveryThread every;
    constexpr int kWorks = 40;
    const std::thread::id owner = std::this_thread::get_id();
    for (const int threads : {1, 2, 8}) {
        std::vector<std::atomic<int>> runs(kWorks);
        std::vector<std::thread::id> ran_on(kWorks);
        std::atomic<bool> first_started{false}, second_done{false};
        {
            WorkLine line(threads);
            std::vector<std::size_t> numbers;
            for (int k = 0; k < kWorks; ++k) {
                numbers.push_back(line.add([&, k] {
                    // The first two works overlap whenever a helper is there: a helper takes the first,
                    // which waits for the second to be done, and the second waits for the first to start.
                    if (k == 0) {
                        first_started = true;
                        if (std::this_thread::get_id() != owner)
                            while (!second_done) std::this_thread::yield();
                    }
                    if (k == 1) {
                        if (line.helpers() > 0)
                            while (!first_started) std::this_thread::yield();
                        second_done = true;
                    }
                    runs[std::size_t(k)].fetch_add(1);
                    ran_on[std::size_t(k)] = std::this_thread::get_id();
                }));
                EXPECT_EQ(numbers.back(), std::size_t(k));
            }
            // Ends asked for from the last: the owner runs the works no helper took (the second among
            // them when the helpers are busy), so no work waits for one that nobody runs.
            for (auto k = numbers.rbegin(); k != numbers.rend(); ++k) line.finish(*k);
            if (threads == 1) {
                EXPECT_EQ(line.helpers(), 0);
            }
            EXPECT_LE(line.helpers(), threads - 1);
            EXPECT_EQ(line.most_at_once() >= 2, threads > 1) << threads << " threads";
        }
        int total = 0;
        for (int k = 0; k < kWorks; ++k) {
            EXPECT_EQ(runs[std::size_t(k)].load(), 1) << "work " << k << ", " << threads << " threads";
            total += runs[std::size_t(k)].load();
            if (threads == 1) {
                EXPECT_EQ(ran_on[std::size_t(k)], owner) << "work " << k;
            }
        }
        EXPECT_EQ(total, kWorks);
    }
}

TEST(WorkLine, AWorksExceptionComesOutAtItsEndAndTheOthersRun) {
    const EveryThread every;
    for (const int threads : {1, 4}) {
        std::atomic<int> done{0};
        WorkLine line(threads);
        std::vector<std::size_t> numbers;
        for (int k = 0; k < 6; ++k)
            numbers.push_back(line.add([&, k] {
                if (k == 2) throw std::runtime_error("work 2 failed");
                done.fetch_add(1);
            }));
        int thrown = 0;
        for (const std::size_t k : numbers) {
            try {
                line.finish(k);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "work 2 failed");
                EXPECT_EQ(k, 2u);
                ++thrown;
            }
        }
        EXPECT_EQ(thrown, 1) << threads << " threads";
        EXPECT_EQ(done.load(), 5) << threads << " threads";
    }
}
