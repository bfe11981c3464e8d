/*
 * Converts between lists of processor numbers and the bits of a cpu_set_t; pid 0 in both scheduler
 * calls means the calling thread.
 */
#include "foundation/platform/affinity.hpp"

#include <sched.h>

std::vector<int> thread_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

bool set_thread_processors(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Numbers outside 0..CPU_SETSIZE-1 are skipped; if none remain, the empty set is refused and
    // the result is false.
    for (int c : cpus)
        if (c >= 0 && c < CPU_SETSIZE) CPU_SET(c, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}
