// The CPU time of the thread team's workers, for the thread tests and their probe program.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace rg_test {

// CPU time, in milliseconds, that the team's workers (threads "rg-pass-N") of this process have run
// so far.
inline double workers_cpu_ms() {
    double ms = 0.0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("rg-pass-", 0) != 0) continue;
        std::ifstream stat(e.path() / "schedstat");
        double ns = 0.0;
        stat >> ns;
        ms += ns * 1e-6;
    }
    return ms;
}

}  // namespace rg_test
