// The folders are layers: the top CMakeLists.txt adds the library folders from the bottom up, and a
// folder's code may include only its own headers and those of the folders added before it. Tests,
// tools, benchmarks and fuzz harnesses stand above every library folder, and no library folder includes
// them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const fs::path kTop = RG_SOURCE_DIR;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The library folders in the order the top CMakeLists.txt adds them, up to the first folder that is
// not a library (setup programs' forms and the application are libraries too).
std::vector<std::string> layer_order() {
    static const std::set<std::string> kNotLibraries = {"tools", "fuzz", "tests", "bench"};
    std::vector<std::string> order;
    std::istringstream in(read_all(kTop / "CMakeLists.txt"));
    std::string line;
    const std::regex add(R"(^\s*add_subdirectory\(([A-Za-z_]+)\))");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, add) && !kNotLibraries.count(m[1].str())) order.push_back(m[1].str());
    return order;
}

struct Include {
    std::string file;  // relative to the top
    int line;
    std::string target_folder;
};

// Every `#include "folder/..."` of the .cpp and .hpp files below `folder`.
std::vector<Include> includes_of(const std::string& folder) {
    std::vector<Include> out;
    const std::regex inc(R"(^\s*#\s*include\s*"([A-Za-z_]+)/)");
    for (const auto& e : fs::recursive_directory_iterator(kTop / folder)) {
        if (!e.is_regular_file()) continue;
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::istringstream in(read_all(e.path()));
        std::string line;
        int n = 0;
        std::smatch m;
        while (std::getline(in, line)) {
            ++n;
            if (std::regex_search(line, m, inc))
                out.push_back({fs::relative(e.path(), kTop).string(), n, m[1].str()});
        }
    }
    return out;
}

TEST(IncludeLayers, TheLibraryFoldersAreAddedFromTheBottomUp) {
    const std::vector<std::string> expected = {"shared",  "foundation", "settings", "tasks",
                                               "records", "terrain",    "airspace", "reach",
                                               "check",   "setup_programs", "mapwindow", "app"};
    EXPECT_EQ(layer_order(), expected)
        << "a library folder was added, removed or moved: place it in the top CMakeLists.txt by what it includes";
}

// The includes of `folder` that name a folder above it in `order` (tests, tools, benchmarks and fuzz
// harnesses stand above every library folder).
std::vector<std::string> upward(const std::vector<std::string>& order, const std::string& folder,
                                const std::vector<Include>& incs) {
    std::map<std::string, int> level;
    for (std::size_t i = 0; i < order.size(); ++i) level[order[i]] = int(i);
    for (const char* top : {"tools", "tests", "bench", "fuzz"}) level[top] = int(order.size());
    std::vector<std::string> faults;
    for (const auto& inc : incs) {
        const auto it = level.find(inc.target_folder);
        if (it == level.end()) continue;  // not one of ours (a system or library header path)
        if (it->second > level.at(folder))
            faults.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target_folder + "/");
    }
    return faults;
}

TEST(IncludeLayers, NoFolderIncludesAHigherOne) {
    const auto order = layer_order();
    ASSERT_FALSE(order.empty());
    std::vector<std::string> faults;
    std::size_t seen = 0;
    for (const auto& folder : order) {
        const auto incs = includes_of(folder);
        seen += incs.size();
        for (auto& f : upward(order, folder, incs)) faults.push_back(std::move(f));
    }
    EXPECT_GT(seen, 500u) << "the scan found too few includes to judge";
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string s = "includes from a lower folder into a higher one:\n";
        for (const auto& f : faults) s += "  " + f + "\n";
        return s;
    }();
}

TEST(IncludeLayers, UpwardIncludesAreFoundAndOthersPass) {
    const auto order = layer_order();
    const std::vector<Include> incs = {
        {"terrain/a.cpp", 1, "foundation"},  // down: fine
        {"terrain/a.cpp", 2, "terrain"},     // own folder: fine
        {"terrain/a.cpp", 3, "reach"},       // up
        {"terrain/a.cpp", 4, "tests"},       // up
        {"terrain/a.cpp", 5, "FL"},          // a library's header path: not judged
    };
    EXPECT_EQ(upward(order, "terrain", incs),
              (std::vector<std::string>{"terrain/a.cpp:3 includes reach/", "terrain/a.cpp:4 includes tests/"}));
    EXPECT_TRUE(upward(order, "app", {{"app/b.cpp", 1, "mapwindow"}, {"app/b.cpp", 2, "shared"}}).empty());
}

}  // namespace
