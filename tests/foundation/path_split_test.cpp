// The one rule that cuts a path into its folder and its name, on a generated table of paths (both
// slashes, drive letters, UNC shares, trailing separators, bare names, non-ASCII names), checked
// against a split counted here token by token: '/' ends a folder's name everywhere, '\' and a leading
// drive "X:" on Windows only. The routines of foundation/paths that cut paths follow the same rule.
#include "foundation/platform/path_separators.hpp"

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/paths.hpp"
#include "support/test_support.hpp"

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A path built from tokens, each a separator or a piece of a name; the folder part ends after the last
// token that is a separator of this system (or after a leading drive on Windows when none is).
struct Built {
    std::string path;
    std::size_t folder_length = 0;
};

bool separator_here(char c) { return c == '/' || (kWindows && c == '\\'); }

Built build(const std::vector<std::string>& tokens) {
    Built b;
    for (const std::string& t : tokens) {
        b.path += t;
        if (t.size() == 1 && separator_here(t[0])) b.folder_length = b.path.size();
    }
    const bool drive = b.path.size() >= 2 && b.path[1] == ':' && std::isalpha(static_cast<unsigned char>(b.path[0]));
    if (b.folder_length == 0 && kWindows && drive) b.folder_length = 2;
    return b;
}

// Every path of: a start (none, a root, a drive, a drive's root, a UNC share, "./", "../"), up to two
// folders joined by either slash, and a last part (none, names with and without an ending, non-ASCII
// names, a name with a dot in a folder before it), with one or two trailing separators or none.
std::vector<Built> generated_paths() {
    const std::vector<std::vector<std::string>> starts = {
        {}, {"/"}, {"\\"}, {"C:"}, {"C:", "\\"}, {"c:", "/"}, {"\\", "\\", "server", "\\", "share", "\\"},
        {"//", "server", "/"}, {".", "/"}, {"..", "\\"}};
    const std::vector<std::vector<std::string>> folders = {
        {}, {"Flights"}, {"Zürich été"}, {"a.b"}, {"Flights", "/", "2024"}, {"Flights", "\\", "été"},
        {"Programme Files", "\\", "Rangeguard", "\\", "bin"}};
    const std::vector<std::string> seps = {"/", "\\"};
    const std::vector<std::string> names = {"", "task.igc", "vol d'été.ftr", "飛行.igc", ".hidden", "noext",
                                            "x.y.z", "C:"};
    const std::vector<std::vector<std::string>> trails = {{}, {"/"}, {"\\"}, {"\\", "\\"}};
    std::vector<Built> out;
    for (const auto& start : starts)
        for (const auto& folder : folders)
            for (const std::string& sep : seps)
                for (const std::string& name : names)
                    for (const auto& trail : trails) {
                        std::vector<std::string> t = start;
                        t.insert(t.end(), folder.begin(), folder.end());
                        if (!folder.empty() && !name.empty()) t.push_back(sep);
                        if (!name.empty()) t.push_back(name);
                        t.insert(t.end(), trail.begin(), trail.end());
                        // ("//" as one token: two separators)
                        std::vector<std::string> tokens;
                        for (const std::string& s : t) {
                            if (s == "//") tokens.insert(tokens.end(), {"/", "/"});
                            else tokens.push_back(s);
                        }
                        out.push_back(build(tokens));
                    }
    return out;
}

}  // namespace

TEST(PathSplit, GeneratedPathsAgainstATokenCount) {
    const std::vector<Built> paths = generated_paths();
    ASSERT_GT(paths.size(), 2000u);
    std::size_t bare = 0, trailing = 0, backslash_folder = 0;
    for (const Built& b : paths) {
        const std::string folder = b.path.substr(0, b.folder_length);
        const std::string name = b.path.substr(b.folder_length);
        const PathParts parts = split_path(b.path);
        ASSERT_EQ(parts.folder, folder) << b.path;
        ASSERT_EQ(parts.name, name) << b.path;
        EXPECT_EQ(path_file_name(b.path), name) << b.path;
        EXPECT_EQ(path_folder(b.path), folder) << b.path;
        EXPECT_EQ(path_folder_length(b.path), b.folder_length) << b.path;
        EXPECT_EQ(ends_with_separator(b.path), !b.path.empty() && separator_here(b.path.back())) << b.path;

        // The extension's dot: the last dot of the name, none when the name has none.
        const std::size_t dot_in_name = name.rfind('.');
        EXPECT_EQ(path_extension_dot(b.path),
                  dot_in_name == std::string::npos ? std::string::npos : b.folder_length + dot_in_name)
            << b.path;

        // The parent: the folder without its last separator, "." for none, a root kept whole.
        std::string parent = folder;
        if (parent.empty()) parent = ".";
        else if (parent.size() > 1 && separator_here(parent.back()) &&
                 !(kWindows && parent.size() == 3 && parent[1] == ':'))
            parent.pop_back();
        EXPECT_EQ(path_parent(b.path), parent) << b.path;

        // Trailing separators go, down to one character.
        std::string bare_path = b.path;
        while (bare_path.size() > 1 && separator_here(bare_path.back())) bare_path.pop_back();
        EXPECT_EQ(without_trailing_separators(b.path), bare_path) << b.path;
        EXPECT_EQ(with_trailing_separator(b.path),
                  b.path.empty() || separator_here(b.path.back()) ? b.path : b.path + "/")
            << b.path;

        // The routines of foundation/paths: extract_path_name gives "./" for a bare name, blanks for a
        // blank path.
        std::string p1 = "stale", n1 = "stale", n2 = "stale";
        extract_path_name(b.path, p1, n1);
        if (b.path != "..") {
            EXPECT_EQ(p1, b.path.empty() ? "" : folder.empty() ? "./" : folder) << b.path;
            EXPECT_EQ(n1, name) << b.path;
        }
        extract_name(b.path, n2);
        EXPECT_EQ(n2, name) << b.path;

        bare += folder.empty();
        trailing += name.empty() && !folder.empty();
        backslash_folder += folder.find('\\') != std::string::npos && !name.empty();
    }
    // The table holds each kind it is meant to.
    EXPECT_GT(bare, 10u);
    EXPECT_GT(trailing, 100u);
    EXPECT_GT(backslash_folder, 100u);
}

TEST(PathSplit, UpdirSkipsOneTrailingSeparator) {
    struct Case {
        const char* path;
        const char* posix;
        const char* windows;
    };
    const Case cases[] = {
        {"/a/b/", "/a", "/a"},
        {"/a/b", "/a", "/a"},
        {"a/b/c", "a/b", "a/b"},
        {"/a", "/a", "/a"},
        {"a", "", ""},
        {"", "", ""},
        {"C:\\Program Files\\Rangeguard\\bin\\", "", "C:\\Program Files\\Rangeguard"},
        {"C:\\Condor2\\Landscapes", "", "C:\\Condor2"},
        {"\\\\server\\share\\Flights\\", "", "\\\\server\\share"},
        {"D:/vols/été/", "D:/vols", "D:/vols"},
        {"D:\\vols\\été\\", "", "D:\\vols"},
        {"mixed/a\\b", "mixed", "mixed/a"},
    };
    for (const Case& c : cases) {
        std::string n1 = "stale";
        updir(c.path, n1);
        EXPECT_EQ(n1, kWindows ? c.windows : c.posix) << c.path;
    }
}

TEST(PathSplit, TheProgramFolderEndsWithASeparator) {
    std::string inst;
    get_inst_path(inst);
    ASSERT_FALSE(inst.empty());
    EXPECT_TRUE(ends_with_separator(inst)) << inst;
    EXPECT_NE(inst, "./") << "the executable's path was not cut at its folder";
}

TEST(PathSplit, SamePathComparesPathsNotTexts) {
    rg_test::TempDir dir;
    const std::string root = dir.path().string();
    std::filesystem::create_directories(dir / "Landscapes" / "RGDemo");
    rg_test::write_file(dir / "Landscapes" / "RGDemo" / "RGDemo.trn", "trn");
    rg_test::write_file(dir / "Landscapes" / "RGDemo" / "Other.trn", "trn");
    struct Case {
        std::string a, b;
        bool posix, windows;
    };
    const std::string trn = root + "/Landscapes/RGDemo/RGDemo.trn";
    const Case cases[] = {
        {trn, trn, true, true},
        {trn, root + "/Landscapes/RGDemo/Other.trn", false, false},
        {trn, root + "/Landscapes/./RGDemo//RGDemo.trn", true, true},
        {trn, root + "/Landscapes/RGDemo/../RGDemo/RGDemo.trn", true, true},
        {trn, root + "/Landscapes\\RGDemo/RGDemo.trn", false, true},
        {trn, root + "/Landscapes\\RGDemo\\RGDemo.trn", false, true},
        {root + "/Landscapes/Missing/X.trn", root + "/Landscapes/Missing/./X.trn", true, true},
        {root + "/Landscapes/Missing/X.trn", root + "/Landscapes\\Missing/X.trn", false, true},
        {root + "/Landscapes/Missing/X.trn", root + "/Landscapes/Missing/Y.trn", false, false},
        {trn, "", false, false},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_path(c.a, c.b), kWindows ? c.windows : c.posix) << c.a << " | " << c.b;
        EXPECT_EQ(same_path(c.b, c.a), kWindows ? c.windows : c.posix) << c.b << " | " << c.a;
    }
    // A relative path and its absolute spelling.
    rg_test::ScopedCwd cwd(dir / "Landscapes");
    EXPECT_TRUE(same_path("RGDemo/RGDemo.trn", trn));
    EXPECT_TRUE(same_path("RGDemo/Missing.trn", root + "/Landscapes/RGDemo/Missing.trn"));
    EXPECT_FALSE(same_path("RGDemo/Missing.trn", root + "/RGDemo/Missing.trn"));
}
