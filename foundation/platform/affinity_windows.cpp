#include "foundation/platform/affinity.hpp"

#include <windows.h>

// The calling thread's own set (GetThreadGroupAffinity: the processors of its group it may run on,
// narrower than the process's after SetThreadAffinityMask), else the process's.
std::vector<int> thread_processors() {
    std::vector<int> cpus;
    DWORD_PTR mask = 0;
    GROUP_AFFINITY group{};
    if (GetThreadGroupAffinity(GetCurrentThread(), &group) && group.Mask != 0) {
        mask = group.Mask;
    } else {
        DWORD_PTR system = 0;
        if (!GetProcessAffinityMask(GetCurrentProcess(), &mask, &system)) return cpus;
    }
    for (int c = 0; c < int(8 * sizeof mask); ++c)
        if (mask & (DWORD_PTR(1) << c)) cpus.push_back(c);
    return cpus;
}

bool set_thread_processors(const std::vector<int>& cpus) {
    DWORD_PTR mask = 0;
    for (int c : cpus)
        if (c >= 0 && c < int(8 * sizeof mask)) mask |= DWORD_PTR(1) << c;
    return mask != 0 && SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
}
