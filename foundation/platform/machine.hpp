// The machine the program runs on, for the thread team: its cores, how busy they are, and the names of
// the team's threads. POSIX implementation in machine_posix.cpp (Linux's /proc), Windows in
// machine_windows.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The cores of the machine that are online.
int32_t cores_online();
// The cores the program may run on (its affinity); 0 when the system does not tell.
int32_t cores_usable();
// The tasks of the whole machine that are running or ready to run at this instant; -1 when the system
// does not tell.
int32_t tasks_runnable_now();
// The processes of the caller's scheduling group with a task running or ready to run at a lower
// priority than the calling thread (one entry per such task); empty when the system does not tell.
std::vector<int32_t> runnable_low_priority_tasks();
// Gives the calling thread a name the system's tools show (at most 15 bytes on Linux).
void name_this_thread(const std::string& name);
