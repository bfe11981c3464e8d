// The program's arguments as UTF-8 texts, and the argv made of them.
#include "foundation/platform/command_line.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

TEST(CommandLine, ArgvPointsAtTheTextsAndEndsWithANullPointer) {
    const std::vector<std::string> given = {"rangeguard", "-B", "Zürich_été_飛行.igc", "", std::string(300, 'x')};
    ProgramArguments moved = arguments_of(given);
    ProgramArguments a = std::move(moved);  // the texts stay where the pointers point
    ASSERT_EQ(a.argc(), static_cast<int>(given.size()));
    for (std::size_t k = 0; k < given.size(); ++k) {
        EXPECT_EQ(std::string(a.argv()[k]), given[k]);
        EXPECT_EQ(a.argv()[k], a.texts[k].data());
    }
    EXPECT_EQ(a.argv()[given.size()], nullptr);
}

#ifndef _WIN32
TEST(CommandLine, PosixArgumentsAreArgvAsGiven) {
    // Bytes that are no UTF-8 (a Latin-1 name) pass unchanged.
    std::string latin1 = "vol_\xE9t\xE9.igc";
    std::string prog = "rangeguard";
    char* argv[] = {prog.data(), latin1.data(), nullptr};
    ProgramArguments a = program_arguments(2, argv);
    ASSERT_EQ(a.argc(), 2);
    EXPECT_EQ(a.texts[0], prog);
    EXPECT_EQ(a.texts[1], latin1);
}
#endif
