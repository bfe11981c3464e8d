// Numbered file names continue after the largest number found in the folder.
#include "settings/get_new_vers.hpp"

#include <string>

#include <gtest/gtest.h>

#include "settings_fixture.hpp"

namespace {

class NewVers : public SettingsTest {};

TEST_F(NewVers, Names) {
    struct Case {
        const char* given;
        std::vector<const char*> present;
        const char* expected;
    } cases[] = {
        {"Tracks/F1-LFLE.csv", {}, "Tracks/F1-LFLE_00000.csv"},
        {"p.csv", {"p_00000.csv", "p_00001.csv", "p_00002.csv", "p_00003.csv", "p_00004.csv"}, "p_00005.csv"},
        {"q.csv", {"q_00000.csv", "q_00007.csv"}, "q_00008.csv"},   // the largest decides; gaps stay
        {"a.b.csv", {}, "a.b_00000.csv"},
        {"profile", {"profile_00003"}, "profile_00004"},
        {"r.csv", {"r_ab.csv", "r_0000x.csv", "r_00002.txt", "rr_00009.csv", "r_000001.csv"}, "r_00000.csv"},
        {"dir.v2/s.csv", {"dir.v2/s_00001.csv"}, "dir.v2/s_00002.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        for (const char* f : c.present) put(f, "x");
        std::string name = c.given;
        EXPECT_EQ(get_new_vers(name), 1);
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(NewVers, AfterTheLastNumberTheFirstFreeOneIsTaken) {
    put("z_99999.csv", "x");
    put("z_00000.csv", "x");
    std::string name = "z.csv";
    EXPECT_EQ(get_new_vers(name), 1);
    EXPECT_EQ(name, "z_00001.csv");
}

}  // namespace
