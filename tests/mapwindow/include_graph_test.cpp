// The map window's units include each other without a cycle (a unit is a header with its source
// file, below mapwindow/; the kit is a layer of its own underneath), and the application reaches the
// window only through its public headers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

using Graph = std::map<std::string, std::set<std::string>>;

// The mapwindow/ headers a source text includes, by unit name ("view" for "mapwindow/view.hpp").
std::set<std::string> window_includes(const std::string& text) {
    std::set<std::string> out;
    const std::regex inc(R"(^\s*#\s*include\s*"mapwindow/([A-Za-z_0-9]+)\.hpp")");
    std::istringstream in(text);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, inc)) out.insert(m[1].str());
    return out;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Unit -> the units it includes, from mapwindow/*.hpp and mapwindow/*.cpp (not the kit's folder).
Graph unit_graph() {
    Graph g;
    for (const auto& e : fs::directory_iterator(kTop / "mapwindow")) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".hpp" && ext != ".cpp")) continue;
        const std::string unit = e.path().stem().string();
        auto& deps = g[unit];
        for (const std::string& d : window_includes(read_all(e.path())))
            if (d != unit) deps.insert(d);
    }
    return g;
}

// The units of one cycle, in order, or none.
std::vector<std::string> find_cycle(const Graph& g) {
    std::map<std::string, int> state;   // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path, cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& u) {
        state[u] = 1;
        path.push_back(u);
        const auto it = g.find(u);
        if (it != g.end())
            for (const std::string& v : it->second) {
                if (state[v] == 1) {
                    cycle.assign(std::find(path.begin(), path.end(), v), path.end());
                    cycle.push_back(v);
                    return true;
                }
                if (state[v] == 0 && visit(v)) return true;
            }
        path.pop_back();
        state[u] = 2;
        return false;
    };
    for (const auto& [u, deps] : g)
        if (state[u] == 0 && visit(u)) return cycle;
    return {};
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " -> ") + x;
    return s;
}

TEST(IncludeGraph, TheWindowsUnitsIncludeEachOtherWithoutACycle) {
    const Graph g = unit_graph();
    ASSERT_GT(g.size(), 20u) << "the scan found too few units to judge";
    ASSERT_TRUE(g.count("map_window") && g.count("window_state") && g.count("input"));
    const auto cycle = find_cycle(g);
    EXPECT_TRUE(cycle.empty()) << "include cycle: " << joined(cycle);
}

TEST(IncludeGraph, ACycleIsFoundAndADagPasses) {
    EXPECT_TRUE(find_cycle({{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}).empty());
    EXPECT_EQ(find_cycle({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}), (std::vector<std::string>{"a", "b", "c", "a"}));
    EXPECT_EQ(find_cycle({{"menus", {"input"}}, {"input", {"menus"}}}),
              (std::vector<std::string>{"input", "menus", "input"}));
    EXPECT_EQ(window_includes("#include \"mapwindow/view.hpp\"\n#include \"mapwindow/kit/kit.hpp\"\n"),
              (std::set<std::string>{"view"}));
}

// The application includes only the window's public headers: its calls (map_window), the records
// and services it hands over (window_state), and the option vector's names and reading.
TEST(IncludeGraph, TheApplicationReachesTheWindowThroughItsPublicHeaders) {
    const std::set<std::string> kPublic = {"map_window", "window_state", "option_slots", "window_settings"};
    std::vector<std::string> faults;
    std::size_t seen = 0;
    for (const auto& e : fs::recursive_directory_iterator(kTop / "app")) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".hpp" && ext != ".cpp")) continue;
        for (const std::string& d : window_includes(read_all(e.path()))) {
            ++seen;
            if (!kPublic.count(d)) faults.push_back(fs::relative(e.path(), kTop).string() + " includes mapwindow/" + d + ".hpp");
        }
    }
    EXPECT_GE(seen, 3u) << "the scan found too few includes to judge";
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// Nor does it read or set the window's records: it gives the window its services and otherwise
// calls it.
TEST(IncludeGraph, TheApplicationSetsNoRecordOfTheWindow) {
    const std::regex record(
        R"(\b\w+\.(layout|units|run|view|store|switches|input|profile|reach|background|menus|cache|settings)\.\w)");
    std::vector<std::string> faults;
    for (const auto& e : fs::recursive_directory_iterator(kTop / "app")) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".hpp" && ext != ".cpp")) continue;
        const std::string text = read_all(e.path());
        if (window_includes(text).empty()) continue;
        std::istringstream in(text);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (std::regex_search(line, record))
                faults.push_back(fs::relative(e.path(), kTop).string() + ":" + std::to_string(n) + ": " + line);
        }
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

}  // namespace
