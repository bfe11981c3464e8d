// Under a limit on the address space, the threads' fixed cost: the allocator's arenas at most one for
// each 512 MB of the limit (at least one), each thread's stack a 64th of the limit between 1 MB and
// 8 MB; nothing changed without a limit.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads.hpp"

TEST(AddressLimit, ArenasAndStacksFollowTheLimit) {
    constexpr int64_t kb = 1024, mb = 1024 * kb;
    struct Case {
        int64_t limit;
        int32_t arenas;
        int64_t stack;
    };
    const std::vector<Case> cases{
        {-1, 0, 0},                       // no limit: left to the library
        {30 * mb, 1, 1 * mb},             // the stack's floor
        {64 * mb, 1, 1 * mb},             // a 64th of it: 1 MB
        {100 * mb, 1, 1600 * kb},         // a 64th of it
        {511 * mb, 1, 511 * mb / 64},     // one arena, just under 8 MB of stack
        {512 * mb, 1, 8 * mb},            // the stack's ceiling
        {1023 * mb, 1, 8 * mb},           // still one arena
        {1024 * mb, 2, 8 * mb},           // two arenas from 1 GB
        {4096 * mb, 8, 8 * mb},           // eight from 4 GB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit / mb) + " MB");
        const AddressLimitFit f = address_limit_fit(c.limit);
        EXPECT_EQ(f.limit_bytes, c.limit);
        EXPECT_EQ(f.arenas, c.arenas);
        EXPECT_EQ(f.stack_bytes, c.stack);
    }
}
