#include "foundation/platform/affinity.hpp"

#include <windows.h>

std::vector<int> thread_processors() {
    DWORD_PTR process = 0, system = 0;
    std::vector<int> cpus;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return cpus;
    for (int c = 0; c < int(8 * sizeof process); ++c)
        if (process & (DWORD_PTR(1) << c)) cpus.push_back(c);
    return cpus;
}

bool set_thread_processors(const std::vector<int>& cpus) {
    DWORD_PTR mask = 0;
    for (int c : cpus)
        if (c >= 0 && c < int(8 * sizeof mask)) mask |= DWORD_PTR(1) << c;
    return mask != 0 && SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
}
