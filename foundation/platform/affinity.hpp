// The processors the calling thread may run on (its affinity), for the tests that run the thread team
// as on a smaller machine (`taskset`).
#pragma once

#include <vector>

// The processors, in increasing order, that the calling thread may run on; empty when the system does
// not tell. On Windows those of the thread's processor group.
std::vector<int> thread_processors();
// Lets the calling thread run on `cpus` only; whether the system took it.
bool set_thread_processors(const std::vector<int>& cpus);
