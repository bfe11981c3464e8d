// The turns of a batch's loads: each load waits for the loads before it, whatever order the threads
// come in; once the turns are closed (the run ending however it ends), a load still waiting for a
// turn that will never come returns at once and is told not to load.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/load_turns.hpp"

namespace {

// Waits until `done` holds `n` or 20 s have passed (a turn that never comes would otherwise hold the
// test for ever); whether it holds n.
bool came(const std::atomic<int>& done, int n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done.load() < n && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done.load() == n;
}

TEST(LoadTurns, LoadsRunInTheirTurnsWhateverOrderTheirThreadsComeIn) {
    constexpr int n = 8;
    LoadTurns turns;
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    // The threads start last turn first.
    for (int k = n - 1; k >= 0; --k)
        threads.emplace_back([&, k] {
            const bool mine = turns.wait(std::size_t(k));
            {
                const std::lock_guard<std::mutex> lock(m);
                order.push_back(mine ? k : -1);
            }
            turns.pass(std::size_t(k));
            done.fetch_add(1);
        });
    const bool all = came(done, n);
    if (!all) turns.close();  // let the threads go before they are joined
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(all) << "a load never had its turn";
    std::vector<int> expected(n);
    for (int k = 0; k < n; ++k) expected[std::size_t(k)] = k;
    EXPECT_EQ(order, expected);
}

TEST(LoadTurns, ClosedTurnsLetEveryWaitingLoadGoWithoutLoading) {
    LoadTurns turns;
    // Turn 0 is held (a flight whose load came to a question, its run ending before it is reported):
    // the loads of turns 1 to 4 wait behind it.
    std::atomic<int> waiting_done{0}, told_to_load{0};
    std::vector<std::thread> threads;
    for (int k = 1; k <= 4; ++k)
        threads.emplace_back([&, k] {
            if (turns.wait(std::size_t(k))) told_to_load.fetch_add(1);
            waiting_done.fetch_add(1);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(waiting_done.load(), 0) << "a load went before the held turn";
    turns.close();
    const bool all = came(waiting_done, 4);
    if (!all) {
        // Not the rule under test: the turns given one by one, only so that the threads can be joined.
        for (int k = 0; k <= 4; ++k) {
            turns.pass(std::size_t(k));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(all) << "closing the turns left a load waiting";
    EXPECT_EQ(told_to_load.load(), 0);
    // A load that comes after the close does not wait either (asked only when the close let the others
    // go: else it would wait for ever).
    if (all) {
        EXPECT_FALSE(turns.wait(7));
    }
}

}  // namespace
