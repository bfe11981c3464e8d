// The thread team's sleeps and wakes through the system (foundation/platform/word_wait.hpp), and the
// processors a thread may run on (affinity.hpp), on every system the program is built for (under Wine
// too, where the team's waits once slept for ever):
//  - a sleeper on a word of each width wakes when another thread changes the word and wakes it, over
//    many rounds of a ping-pong (a wake lost between the sleeper's look at the word and its sleep
//    hangs the round: the test then times out);
//  - a wake of every sleeper wakes them all;
//  - many passes of the team, each dealt in fixed shares (the caller waits for every worker to come,
//    then for every worker to leave), all run whole;
//  - a thread narrowed to fewer processors reads that set back, and the team counts those cores.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/affinity.hpp"
#include "foundation/platform/word_wait.hpp"
#include "foundation/threads.hpp"
#include "shared/constants.hpp"

namespace {

// Two threads hand a turn back and forth `rounds` times through `word`: the first sets it to odd
// values, the second to even ones; each sleeps until the other has changed it. Returns the rounds
// each thread saw (both equal `rounds` when no wake was lost; a lost one never returns).
template <class T, class Wake>
std::pair<int64_t, int64_t> ping_pong(int64_t rounds, Wake wake) {
    std::atomic<T> word{0};
    auto wait_for = [&](T want) {
        for (T v = word.load(std::memory_order_acquire); v != want; v = word.load(std::memory_order_acquire))
            word_sleep(word, v);
    };
    int64_t second_saw = 0;
    std::thread second([&] {
        for (int64_t r = 0; r < rounds; ++r) {
            wait_for(T(2 * r + 1));
            ++second_saw;
            word.store(T(2 * r + 2), std::memory_order_release);
            wake(word);
        }
    });
    int64_t first_saw = 0;
    for (int64_t r = 0; r < rounds; ++r) {
        word.store(T(2 * r + 1), std::memory_order_release);
        wake(word);
        wait_for(T(2 * r + 2));
        ++first_saw;
    }
    second.join();
    return {first_saw, second_saw};
}

TEST(WordWait, EveryWidthWakesItsSleeperEveryRound) {
    constexpr int64_t rounds = 5000;
    const auto u32 = ping_pong<std::uint32_t>(rounds, [](std::atomic<std::uint32_t>& w) { word_wake_one(w); });
    EXPECT_EQ(u32.first, rounds);
    EXPECT_EQ(u32.second, rounds);
    const auto i32 = ping_pong<std::int32_t>(rounds, [](std::atomic<std::int32_t>& w) { word_wake_one(w); });
    EXPECT_EQ(i32.first, rounds);
    EXPECT_EQ(i32.second, rounds);
    const auto u64 = ping_pong<std::uint64_t>(rounds, [](std::atomic<std::uint64_t>& w) { word_wake_all(w); });
    EXPECT_EQ(u64.first, rounds);
    EXPECT_EQ(u64.second, rounds);
}

// A 64-bit word that differs from the old value in its high half only (as the team's gate, whose pass
// number is there): the sleepers wake all the same.
TEST(WordWait, AWakeOfAllWakesEverySleeperOfAWideWord) {
    constexpr int sleepers = 4;
    constexpr std::uint64_t old = 5, changed = old | (std::uint64_t(1) << 40);
    std::atomic<std::uint64_t> word{old};
    std::atomic<int> asleep{0}, woke{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < sleepers; ++k)
        threads.emplace_back([&] {
            asleep.fetch_add(1);
            while (word.load(std::memory_order_acquire) == old) word_sleep(word, old);
            woke.fetch_add(1);
        });
    while (asleep.load() < sleepers) std::this_thread::yield();
    word.store(changed, std::memory_order_release);
    word_wake_all(word);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(woke.load(), sleepers);
}

// Many short passes in fixed shares on several threads, whose workers' indices outlast the caller's
// spin (pass_spin_microseconds) so that the caller sleeps until the workers have come and until they
// have left: each index runs once, every pass on every thread it was given, and no wake is lost (one
// lost hangs the pass: the test then times out).
TEST(WordWait, ManyPassesOfTheTeamInFixedSharesRunWhole) {
    const PassSharing before = pass_sharing();
    set_pass_sharing(PassSharing::fixed_shares);
    const int32_t threads = std::min<int32_t>(8, mxthrds);
    constexpr int passes = 400;
    constexpr int64_t n = 16;
    const auto busy = std::chrono::microseconds(3 * pass_spin_microseconds / 2);
    std::vector<std::atomic<int32_t>> runs(n);
    int whole = 0, on_every_thread = 0;
    for (int p = 0; p < passes; ++p) {
        for (auto& r : runs) r.store(0);
        const PassRun run = parallel_for(threads, n, 1, p % 2 ? AfterPass::sleep : AfterPass::next_pass_soon,
                                         [&](int64_t k, int32_t w) {
                                             if (w != 0)
                                                 for (const auto until = std::chrono::steady_clock::now() + busy;
                                                      std::chrono::steady_clock::now() < until;) {
                                                 }
                                             runs[std::size_t(k)].fetch_add(1);
                                         });
        bool once = true;
        for (auto& r : runs) once = once && r.load() == 1;
        whole += once ? 1 : 0;
        on_every_thread += run.threads == threads ? 1 : 0;
    }
    set_pass_sharing(before);
    EXPECT_EQ(whole, passes);
    EXPECT_EQ(on_every_thread, passes);
}

// A thread narrowed to its first processor (then to its first two) reads that set back, and the team
// counts that many usable cores; its whole set back, the same again.
TEST(ThreadProcessors, ANarrowedThreadReadsItsOwnSetBack) {
    const std::vector<int> all = thread_processors();
    ASSERT_FALSE(all.empty());
    for (std::size_t keep : {std::size_t(1), std::size_t(2)}) {
        if (keep > all.size()) continue;
        const std::vector<int> fewer(all.begin(), all.begin() + std::ptrdiff_t(keep));
        ASSERT_TRUE(set_thread_processors(fewer));
        EXPECT_EQ(thread_processors(), fewer) << keep;
        EXPECT_EQ(usable_cores(), int32_t(keep)) << keep;
    }
    ASSERT_TRUE(set_thread_processors(all));
    EXPECT_EQ(thread_processors(), all);
    EXPECT_EQ(usable_cores(), int32_t(all.size()));
}

}  // namespace
