// The machine of machine.hpp on Windows. The load of the machine is not told (no system call gives
// the count of ready threads cheaply): the team then sizes itself by the cores alone.
#include "foundation/platform/machine.hpp"

#include "foundation/platform/affinity.hpp"

#include <windows.h>

int32_t cores_online() {
    const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n > 0 ? int32_t(n) : 1;
}

// Those of the calling thread, as on Linux (its own set, narrower than the process's after
// SetThreadAffinityMask).
int32_t cores_usable() { return int32_t(thread_processors().size()); }

int32_t tasks_runnable_now() { return -1; }

std::vector<int32_t> runnable_low_priority_tasks() { return {}; }

void name_this_thread(const std::string&) {}
