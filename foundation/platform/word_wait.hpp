// A thread's sleep on a 32-bit word: it sleeps while the word holds `old` (it may also wake early), and
// another thread that changed the word wakes one sleeper. The system's own wait on the word, without
// the turns a library wait takes first: Linux's futex, Windows' WaitOnAddress.
#pragma once

#include <atomic>
#include <cstdint>

void word_sleep(const std::atomic<std::uint32_t>& word, std::uint32_t old);
void word_wake_one(std::atomic<std::uint32_t>& word);

// The same sleep on the thread team's counter and its 64-bit gate (it may also end early: the caller
// reads the value again), and the wakes of one or of every sleeper. On Linux std::atomic's own wait and
// notify; on Windows WaitOnAddress and WakeByAddressSingle / WakeByAddressAll, not MinGW's std::atomic
// wait: GCC 12's, without a wait of the platform, reads the value and then sleeps on a condition
// variable that the notify signals without taking its mutex, so that a notify between the two is lost
// and the waiter sleeps for ever.
void word_sleep(const std::atomic<std::int32_t>& word, std::int32_t old);
void word_wake_one(std::atomic<std::int32_t>& word);
void word_sleep(const std::atomic<std::uint64_t>& word, std::uint64_t old);
void word_wake_all(std::atomic<std::uint64_t>& word);
