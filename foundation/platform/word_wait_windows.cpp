// The sleep on a word of word_wait.hpp on Windows: WaitOnAddress and WakeByAddressSingle (Windows 8
// and later; the synchronization library).
#include "foundation/platform/word_wait.hpp"

#include <windows.h>

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

void word_sleep(const std::atomic<std::uint32_t>& word, std::uint32_t old) {
    WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&word), &old, sizeof old, INFINITE);
}

void word_wake_one(std::atomic<std::uint32_t>& word) { WakeByAddressSingle(&word); }
