// Scopes for the thread tests: the CPUs the calling thread may run on, a scope in which it runs on
// fewer of them (as a program started under `taskset` on a smaller machine), and one in which every
// thread a pass is given takes part with a fixed share, however busy the machine.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/affinity.hpp"
#include "foundation/threads.hpp"

namespace rg_test {

// The CPUs the calling thread may run on, in increasing order.
inline std::vector<int> my_cpus() { return thread_processors(); }

// The first `n` CPUs of the calling thread (all when it has fewer).
inline std::vector<int> first_cpus(std::size_t n) {
    std::vector<int> c = my_cpus();
    if (c.size() > n) c.resize(n);
    return c;
}

// The passes share their indices as `how` says until the end of the scope.
class ScopedPassSharing {
public:
    explicit ScopedPassSharing(PassSharing how) : before_(pass_sharing()) { set_pass_sharing(how); }
    ~ScopedPassSharing() { set_pass_sharing(before_); }
    ScopedPassSharing(const ScopedPassSharing&) = delete;
    ScopedPassSharing& operator=(const ScopedPassSharing&) = delete;

private:
    PassSharing before_;
};

// Every thread a pass is given takes part with a fixed share until the end of the scope, whatever else
// the machine runs: a test that compares thread counts then compares them for real.
class EveryThreadTakesPart : public ScopedPassSharing {
public:
    EveryThreadTakesPart() : ScopedPassSharing(PassSharing::fixed_shares) {}
};

// The calling thread runs on `cpus` until the end of the scope. The program's own pass workers are
// started first on every CPU, so that none inherits the narrower affinity.
class ScopedAffinity {
public:
    explicit ScopedAffinity(const std::vector<int>& cpus) {
        {
            EveryThreadTakesPart every;
            const int32_t all = thread_count(32);
            parallel_for(all, all, 1, AfterPass::sleep, [](int64_t, int32_t) {});
        }
        EXPECT_TRUE(set_thread_processors(cpus));
    }
    ~ScopedAffinity() { set_thread_processors(saved_); }
    ScopedAffinity(const ScopedAffinity&) = delete;
    ScopedAffinity& operator=(const ScopedAffinity&) = delete;

private:
    std::vector<int> saved_ = thread_processors();
};

}  // namespace rg_test
