// The CPU time of the thread team's workers, for the thread tests and their probe program.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace rg_test {

// CPU time, in milliseconds, that the team's workers (threads "rg-pass-N") of this process have run
// so far. Read from each thread's CPU-time clock (its id made from the thread id as
// pthread_getcpuclockid makes it), which counts a running thread's time up to the instant it is read
// (the figures of /proc lag behind by up to a scheduler tick).
inline double workers_cpu_ms() {
    double ms = 0.0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("rg-pass-", 0) != 0) continue;
        const uint32_t tid = uint32_t(std::strtoul(e.path().filename().c_str(), nullptr, 10));
        const clockid_t clock = clockid_t((~tid << 3) | 6u);  // per-thread (4) scheduler clock (2)
        timespec ts{};
        if (clock_gettime(clock, &ts) == 0) ms += 1e3 * double(ts.tv_sec) + 1e-6 * double(ts.tv_nsec);
    }
    return ms;
}

}  // namespace rg_test
