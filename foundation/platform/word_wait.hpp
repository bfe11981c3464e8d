// A thread's sleep on a 32-bit word: it sleeps while the word holds `old` (it may also wake early), and
// another thread that changed the word wakes one sleeper. The system's own wait on the word, without
// the turns a library wait takes first: Linux's futex, Windows' WaitOnAddress.
#pragma once

#include <atomic>
#include <cstdint>

void word_sleep(const std::atomic<std::uint32_t>& word, std::uint32_t old);
void word_wake_one(std::atomic<std::uint32_t>& word);
