// The public sample files are the files their sources list, byte for byte: each file of the folder is
// in SOURCES.md under its folder's heading, with its size in bytes there, and each listed file is in the
// folder with that size. A checkout whose git converted line endings (CRLF flights and CUP files, the
// flight plan with mixed line endings) or lost a file fails here, before any reader test on it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// "dir/name" -> bytes, from the tables of SOURCES.md: a heading "## dir/ (...)" then rows
// "| `name` | bytes | ...".
std::map<std::string, std::uintmax_t> listed_sizes(const std::string& sources) {
    std::map<std::string, std::uintmax_t> sizes;
    std::string folder;
    for (const std::string& l : rg_test::lines_of(sources)) {
        if (l.rfind("## ", 0) == 0) {
            folder = l.substr(3, l.find('/') - 3);
            continue;
        }
        if (folder.empty() || l.rfind("| `", 0) != 0) continue;
        const std::size_t end = l.find('`', 3);
        const auto cols = rg_test::csv_columns(l, '|');
        if (end == std::string::npos || cols.size() < 3) continue;
        sizes[folder + "/" + l.substr(3, end - 3)] = std::stoull(cols[2]);
    }
    return sizes;
}

TEST(SampleFiles, EveryFileIsListedWithItsSizeInBytes) {
    RG_REQUIRE_DATA();
    const fs::path dir = rg_test::data_dir();
    const auto listed = listed_sizes(rg_test::read_file(dir / "SOURCES.md"));
    ASSERT_GE(listed.size(), 20u) << "files listed in " << (dir / "SOURCES.md");
    std::map<std::string, std::uintmax_t> present;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string name = fs::relative(e.path(), dir).generic_string();
        if (name != "SOURCES.md") present[name] = e.file_size();
    }
    EXPECT_EQ(present, listed);
    // The files whose line endings a conversion would change are among them.
    for (const char* crlf : {"igc/DEMO.IGC", "cup/France.cup", "fpl/default.fpl"}) {
        SCOPED_TRACE(crlf);
        ASSERT_TRUE(present.count(crlf));
        EXPECT_NE(rg_test::read_file(dir / crlf).find("\r\n"), std::string::npos);
    }
}

}  // namespace
