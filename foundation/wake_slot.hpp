// A worker's slot of the thread team: the number of the next pass it is asked to help with, and
// whether the worker sleeps waiting for a new number. The caller of a pass gives the slot the
// pass's number (`publish`), then takes the sleeper's flag (`take_sleeper`) and wakes the worker
// when it was set. The worker waits (`wait`) until the number differs from the one it last saw.
//
// The worker sets its flag again before every sleep, not only before the first: between the
// caller's publish and its take, the worker may find the new number on its own, run the whole pass
// and go back to sleep for the next one; the caller's late take then clears the flag of that new
// sleep (waking it for nothing). A worker that kept sleeping with its flag cleared would never be
// woken for the next pass.
#pragma once

#include <atomic>
#include <cstdint>

class WakeSlot {
public:
    // The caller: the number of the pass the worker is asked to help with (or only to get ready for).
    void publish(uint32_t number) { number_.store(number); }

    // The caller, after publish: whether the worker was asleep and not yet woken (the caller then
    // wakes it with wake_word()); the flag is cleared.
    bool take_sleeper() { return sleeping_.exchange(0) != 0; }

    // Waits until the slot's number differs from `seen` and returns it. `sleep(word, value)` sleeps
    // while `word` holds `value`, or less long: it may return at any time. `asleep_change(+1 / -1)`
    // is told when the worker starts and stops counting as asleep and not yet woken.
    template <class Sleep, class AsleepChange>
    uint32_t wait(uint32_t seen, Sleep&& sleep, AsleepChange&& asleep_change) {
        uint32_t v = seen;
        for (;;) {
            // Flag set before the number is read: a caller that publishes after this read finds the
            // flag and wakes the worker; one that published before it is seen here.
            if (sleeping_.exchange(1) == 0) asleep_change(+1);
            v = number_.load();
            if (v != seen) break;
            // The sleep is on the flag: a take between the read and the sleep (a late one, for a
            // number already run) clears it, and the worker does not sleep with its flag cleared,
            // where a later publish would not find it.
            sleep(sleeping_, 1u);
        }
        if (sleeping_.exchange(0) != 0) asleep_change(-1);
        return v;
    }

    // The word a sleeping worker waits on (its flag), for the caller's wake.
    std::atomic<uint32_t>& wake_word() { return sleeping_; }

    // The number, read without waiting (a worker spinning for a pass that follows soon).
    const std::atomic<uint32_t>& number() const { return number_; }

private:
    std::atomic<uint32_t> number_{0};
    std::atomic<uint32_t> sleeping_{0};  // 1: asleep and not yet woken
};
