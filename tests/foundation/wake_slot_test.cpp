// The sleep of a thread team's worker between passes, stepped by hand: the worker waits for a pass
// number other than the one it saw; while it sleeps, the caller of passes does what a script says.
// Whatever returns the worker from a sleep before the caller publishes (a signal, or a caller's late
// take of the flag for a number the worker already ran, during its sleep or between its look at the
// number and its sleep), a publish during a later sleep finds the sleeper and wakes it, and the worker
// counts as asleep exactly while it sleeps.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/wake_slot.hpp"

namespace {

// What the caller does during one of the worker's sleeps.
enum class Step {
    nothing,     // the sleep ends without cause (a signal, a spurious return of the kernel's wait)
    late_take,   // the caller of the pass the worker already ran takes the flag late, and wakes it
    gap_take,    // the same take, between the worker's look at the number and its sleep in the kernel
    publish,     // the caller publishes the next number and takes the flag
};

const char* name(Step s) {
    switch (s) {
        case Step::nothing: return "nothing";
        case Step::late_take: return "late take";
        case Step::gap_take: return "late take before the sleep";
        case Step::publish: return "publish";
    }
    return "?";
}

struct Script {
    std::vector<Step> sleeps;  // the last is the publish
};

// Runs the worker's wait for a number other than `seen` over the script, and checks each sleep.
void run(const Script& script) {
    std::string what = "script:";
    for (Step s : script.sleeps) what += std::string(" ") + name(s);
    WakeSlot slot;
    constexpr uint32_t seen = 7;
    slot.publish(seen);  // the pass the worker has just run
    // The count of workers asleep and not yet woken, kept as the team keeps it: the worker's own
    // changes, and the caller's when its take finds the flag.
    int asleep = 0;
    std::size_t step = 0;
    int woken_by_publish = 0;
    auto publish = [&] {
        slot.publish(seen + 1);
        if (slot.take_sleeper()) {
            --asleep;
            ++woken_by_publish;
        }
    };
    // The kernel's sleep: it begins only while `word` holds `old`, and then ends only on a wake.
    auto sleep = [&](const std::atomic<uint32_t>& word, uint32_t old) {
        ASSERT_LT(step, script.sleeps.size()) << what << ": the worker slept again after the publish";
        // While it sleeps the worker counts once.
        EXPECT_EQ(asleep, 1) << what << ", sleep " << step;
        switch (script.sleeps[step++]) {
            case Step::nothing:
                ASSERT_EQ(word.load(), old) << what;
                break;
            case Step::late_take:
                ASSERT_EQ(word.load(), old) << what;
                if (slot.take_sleeper()) --asleep;
                break;
            case Step::gap_take: {
                const bool woke = slot.take_sleeper();  // its wake finds no one asleep in the kernel yet
                if (woke) --asleep;
                if (word.load() != old) break;  // the kernel does not let it sleep
                // Asleep in the kernel: only a take that finds its flag wakes it, the publish's next.
                ASSERT_LT(step, script.sleeps.size()) << what;
                ASSERT_EQ(script.sleeps[step], Step::publish) << what;
                ++step;
                const int before = woken_by_publish;
                publish();
                ASSERT_GT(woken_by_publish, before) << what << ": asleep with its flag taken, the publish does not wake it";
                break;
            }
            case Step::publish:
                ASSERT_EQ(word.load(), old) << what;
                publish();
                break;
        }
    };
    const uint32_t got = slot.wait(seen, sleep, [&](int32_t d) { asleep += d; });
    EXPECT_EQ(got, seen + 1) << what;
    EXPECT_EQ(step, script.sleeps.size()) << what;
    EXPECT_EQ(woken_by_publish, 1) << what << ": the publish did not find the sleeping worker, who is never woken";
    EXPECT_EQ(asleep, 0) << what << ": the worker still counts as asleep after its wait";
}

TEST(WakeSlot, APublishDuringASleepFindsTheSleeperWhateverEndedTheSleepsBefore) {
    // Every script of up to three early ends before the publish.
    const Step early[] = {Step::nothing, Step::late_take, Step::gap_take};
    std::vector<Script> scripts{{{Step::publish}}};
    for (int n = 1; n <= 3; ++n) {
        int combos = 1;
        for (int k = 0; k < n; ++k) combos *= 3;
        for (int code = 0; code < combos; ++code) {
            Script s;
            for (int k = 0, c = code; k < n; ++k, c /= 3) s.sleeps.push_back(early[c % 3]);
            s.sleeps.push_back(Step::publish);
            scripts.push_back(s);
        }
    }
    ASSERT_EQ(scripts.size(), 1u + 3u + 9u + 27u);
    for (const Script& s : scripts) run(s);
}

// A number published before the worker waits is found without a sleep, and the worker does not
// count as asleep afterwards; a caller's take then finds no sleeper.
TEST(WakeSlot, ANumberPublishedBeforeTheWaitIsFoundWithoutASleep) {
    WakeSlot slot;
    slot.publish(3);
    int asleep = 0;
    int sleeps = 0;
    const uint32_t got = slot.wait(2, [&](const std::atomic<uint32_t>&, uint32_t) { ++sleeps; },
                                   [&](int32_t d) { asleep += d; });
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(asleep, 0);
    EXPECT_FALSE(slot.take_sleeper());
}

}  // namespace
