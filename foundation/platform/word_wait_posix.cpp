// The sleep on a word of word_wait.hpp on Linux: the kernel's futex.
#include "foundation/platform/word_wait.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// Gives threads a sleep and a wake on an atomic word, through raw futex calls for the unsigned
// 32-bit word and std::atomic's wait and notify for the others. The futex needs the atomic to be a
// plain 32-bit integer in memory.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// The kernel compares the word with old and goes to sleep as one step, so a change just before the
// call is not missed.
void word_sleep(const std::atomic<std::uint32_t>& word, std::uint32_t old) {
    ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
}

void word_wake_one(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void word_sleep(const std::atomic<std::int32_t>& word, std::int32_t old) { word.wait(old, std::memory_order_acquire); }

void word_wake_one(std::atomic<std::int32_t>& word) { word.notify_one(); }

void word_sleep(const std::atomic<std::uint64_t>& word, std::uint64_t old) { word.wait(old, std::memory_order_acquire); }

void word_wake_all(std::atomic<std::uint64_t>& word) { word.notify_all(); }
