// The sleep on a word of word_wait.hpp on Windows: WaitOnAddress, WakeByAddressSingle and
// WakeByAddressAll (Windows 8 and later; the synchronization library).
#include "foundation/platform/word_wait.hpp"

#include <windows.h>

// Puts threads to sleep on an atomic word and wakes them through the Windows address-wait calls.
// Every sleep goes through one template, while the wakes call the system directly with the same
// address. These calls look at raw memory, so each atomic must have the size of its integer and
// hold no lock.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t) &&
              std::atomic<std::int32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<std::uint64_t>) == sizeof(std::uint64_t) &&
              std::atomic<std::uint64_t>::is_always_lock_free);

namespace {

template <class T>
void sleep_while(const std::atomic<T>& word, T old) {
    // The system compares the word with the bytes at &old, so a pointer to the local copy is
    // passed. The cast only satisfies the parameter type; the wait does not write to the word.
    WaitOnAddress(const_cast<std::atomic<T>*>(&word), &old, sizeof old, INFINITE);
}

}  // namespace

void word_sleep(const std::atomic<std::uint32_t>& word, std::uint32_t old) { sleep_while(word, old); }

void word_wake_one(std::atomic<std::uint32_t>& word) { WakeByAddressSingle(&word); }

void word_sleep(const std::atomic<std::int32_t>& word, std::int32_t old) { sleep_while(word, old); }

void word_wake_one(std::atomic<std::int32_t>& word) { WakeByAddressSingle(&word); }

void word_sleep(const std::atomic<std::uint64_t>& word, std::uint64_t old) { sleep_while(word, old); }

void word_wake_all(std::atomic<std::uint64_t>& word) { WakeByAddressAll(&word); }
