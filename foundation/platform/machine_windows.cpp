// The machine of machine.hpp on Windows. The load of the machine is not told (no system call gives
// the count of ready threads cheaply): the team then sizes itself by the cores alone.
#include "foundation/platform/machine.hpp"

#include <windows.h>

int32_t cores_online() {
    const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n > 0 ? int32_t(n) : 1;
}

int32_t cores_usable() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 0;
    int32_t n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
}

int32_t tasks_runnable_now() { return -1; }

std::vector<int32_t> runnable_low_priority_tasks() { return {}; }

void name_this_thread(const std::string&) {}
