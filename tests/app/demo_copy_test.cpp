// The demo that the tests' set-ups copy (rg_test::demo_copy) is what the demo's generator writes in the
// same folder: the same files, byte for byte (the settings naming the files of that folder), and the
// same paths returned, into two folders, a copy kept or made.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/demo_copy.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Every file and folder below `root`, by its path relative to it, with the bytes of each file.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).generic_string();
        tree[e.is_directory() ? name + "/" : name] = e.is_directory() ? "" : rg_test::read_file(e.path());
    }
    return tree;
}

TEST(DemoCopy, IsWhatTheGeneratorWritesInTheSameFolder) {
    rg_test::TempDir dir;
    for (const fs::path& out : {dir.path() / "demo", dir.path() / "other place" / "demo 2"}) {
        SCOPED_TRACE(out.string());
        const rg_demo::DemoFiles written = rg_demo::write_demo(out);
        const std::map<std::string, std::string> expected = tree_of(out);
        ASSERT_NE(rg_test::read_file(written.settings).find(written.cup.string()), std::string::npos);
        fs::remove_all(out);

        const rg_demo::DemoFiles copied = rg_test::demo_copy(out);
        EXPECT_EQ(copied.wine_prefix, written.wine_prefix);
        EXPECT_EQ(copied.landscape_dir, written.landscape_dir);
        EXPECT_EQ(copied.settings, written.settings);
        EXPECT_EQ(copied.cup, written.cup);
        EXPECT_EQ(copied.airspace, written.airspace);
        EXPECT_EQ(copied.track, written.track);
        EXPECT_EQ(copied.igc, written.igc);
        const std::map<std::string, std::string> got = tree_of(out);
        EXPECT_EQ(got.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            const auto it = got.find(name);
            ASSERT_NE(it, got.end()) << name << " is not copied";
            EXPECT_TRUE(it->second == bytes)
                << name << " differs (" << it->second.size() << " bytes against " << bytes.size() << ")";
        }
    }
}

}  // namespace
