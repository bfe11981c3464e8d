// The one rule that cuts a path into its folder and its name, and joins a folder and names, on
// generated tables of paths (both slashes, drive letters, UNC shares, trailing separators, bare names,
// names with spaces and non-ASCII names), checked against a split and a join counted here token by
// token: '/' ends a folder's name everywhere, '\' and a leading drive "X:" in the Windows style only;
// a name is joined with '/' in the POSIX style and with the folder's own separator in the Windows
// style. Both styles are checked wherever the tests are built; the routines of foundation/paths that
// cut paths follow the system's own.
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

constexpr PathStyle kStyles[] = {PathStyle::posix, PathStyle::windows};

const char* style_name(PathStyle style) { return style == PathStyle::windows ? "windows" : "posix"; }

bool separator_in(char c, PathStyle style) { return c == '/' || (style == PathStyle::windows && c == '\\'); }

Built build(const std::vector<std::string>& tokens, PathStyle style) {
    Built b;
    for (const std::string& t : tokens) {
        b.path += t;
        if (t.size() == 1 && separator_in(t[0], style)) b.folder_length = b.path.size();
    }
    const bool drive = b.path.size() >= 2 && b.path[1] == ':' && std::isalpha(static_cast<unsigned char>(b.path[0]));
    if (b.folder_length == 0 && style == PathStyle::windows && drive) b.folder_length = 2;
    return b;
}

// Every path of: a start (none, a root, a drive, a drive's root, a UNC share, "./", "../"), up to two
// folders joined by either slash, and a last part (none, names with and without an ending, non-ASCII
// names, a name with a dot in a folder before it), with one or two trailing separators or none.
std::vector<Built> generated_paths(PathStyle style) {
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
                        out.push_back(build(tokens, style));
                    }
    return out;
}

void check_generated_paths(PathStyle style) {
    SCOPED_TRACE(style_name(style));
    const bool windows = style == PathStyle::windows;
    const bool host = windows == kWindows;
    const auto sep_here = [style](char c) { return separator_in(c, style); };
    const std::vector<Built> paths = generated_paths(style);
    ASSERT_GT(paths.size(), 2000u);
    std::size_t bare = 0, trailing = 0, backslash_folder = 0;
    for (const Built& b : paths) {
        const std::string folder = b.path.substr(0, b.folder_length);
        const std::string name = b.path.substr(b.folder_length);
        const PathParts parts = split_path(b.path, style);
        ASSERT_EQ(parts.folder, folder) << b.path;
        ASSERT_EQ(parts.name, name) << b.path;
        EXPECT_EQ(path_file_name(b.path, style), name) << b.path;
        EXPECT_EQ(path_folder(b.path, style), folder) << b.path;
        EXPECT_EQ(path_folder_length(b.path, style), b.folder_length) << b.path;
        EXPECT_EQ(ends_with_separator(b.path, style), !b.path.empty() && sep_here(b.path.back())) << b.path;

        // The extension's dot: the last dot of the name, none when the name has none.
        const std::size_t dot_in_name = name.rfind('.');
        EXPECT_EQ(path_extension_dot(b.path, style),
                  dot_in_name == std::string::npos ? std::string::npos : b.folder_length + dot_in_name)
            << b.path;

        // The parent: the folder without its last separator, "." for none, a root kept whole.
        std::string parent = folder;
        if (parent.empty()) parent = ".";
        else if (parent.size() > 1 && sep_here(parent.back()) &&
                 !(windows && parent.size() == 3 && parent[1] == ':'))
            parent.pop_back();
        EXPECT_EQ(path_parent(b.path, style), parent) << b.path;

        // Trailing separators go, down to one character.
        std::string bare_path = b.path;
        while (bare_path.size() > 1 && sep_here(bare_path.back())) bare_path.pop_back();
        EXPECT_EQ(without_trailing_separators(b.path, style), bare_path) << b.path;
        // A separator added: '/' in the POSIX style; in the Windows style '\\' unless the path holds a '/'
        // and no '\\'.
        const bool has_back = b.path.find('\\') != std::string::npos, has_slash = b.path.find('/') != std::string::npos;
        const std::string added = windows && (has_back || !has_slash) ? "\\" : "/";
        EXPECT_EQ(with_trailing_separator(b.path, style),
                  b.path.empty() || sep_here(b.path.back()) ? b.path : b.path + added)
            << b.path;

        // The routines of foundation/paths, in the system's own style: extract_path_name gives "./"
        // for a bare name, blanks for a blank path.
        if (host) {
            std::string p1 = "stale", n1 = "stale", n2 = "stale";
            extract_path_name(b.path, p1, n1);
            if (b.path != "..") {
                EXPECT_EQ(p1, b.path.empty() ? "" : folder.empty() ? "./" : folder) << b.path;
                EXPECT_EQ(n1, name) << b.path;
            }
            extract_name(b.path, n2);
            EXPECT_EQ(n2, name) << b.path;
        }

        bare += folder.empty();
        trailing += name.empty() && !folder.empty();
        backslash_folder += folder.find('\\') != std::string::npos && !name.empty();
    }
    // The table holds each kind it is meant to.
    EXPECT_GT(bare, 10u);
    EXPECT_GT(trailing, 100u);
    EXPECT_GT(backslash_folder, windows ? 100u : 0u);
}

}  // namespace

TEST(PathSplit, GeneratedPathsAgainstATokenCount) {
    for (const PathStyle style : kStyles) check_generated_paths(style);
}

namespace {

// A folder built from tokens (a start, folders joined by either slash, trailing separators), every
// such folder joined to each list of names; the join counted token by token: the trailing separator
// tokens dropped (down to one character), then the style's separator (the Windows style: '\\' when a
// token of the folder is one, else '/' when one is, else '\\') between the folder and each name, none
// after a blank folder or a lone root separator.
void check_generated_joins(PathStyle style) {
    SCOPED_TRACE(style_name(style));
    const bool windows = style == PathStyle::windows;
    const std::vector<std::vector<std::string>> starts = {
        {}, {"/"}, {"\\"}, {"C:"}, {"C:", "\\"}, {"d:", "/"}, {"\\", "\\", "server", "\\", "share"},
        {"/", "/", "server", "/", "share"}, {".", "/"}, {"..", "\\"}};
    const std::vector<std::vector<std::string>> folders = {
        {}, {"Condor2"}, {"Program Files", "\\", "Condor 3"}, {"home", "/", "pilote", "/", "Zürich été"},
        {"Condor2", "/", "Landscapes"}, {"Condor2", "\\", "a.b"}};
    const std::vector<std::vector<std::string>> trails = {{}, {"/"}, {"\\"}, {"/", "/"}, {"\\", "\\"}};
    const std::vector<std::vector<std::string>> name_lists = {
        {"Landscapes"}, {"RG Demo", "RG Demo.trn"}, {"Landscapes", "été", "été.apt"}, {"飛行.igc"}, {""},
        {"Maps", ""}, {"Polars_data.txt"}};
    std::size_t joins = 0, with_back = 0, with_slash = 0, at_root = 0;
    for (const auto& start : starts)
        for (const auto& middle : folders)
            for (const auto& trail : trails) {
                std::vector<std::string> tokens = start;
                if (!start.empty() && !middle.empty() && !separator_in(start.back()[0], style) &&
                    start.back() != "C:" && start.back() != "d:")
                    tokens.push_back("/");
                tokens.insert(tokens.end(), middle.begin(), middle.end());
                tokens.insert(tokens.end(), trail.begin(), trail.end());
                std::string folder;
                bool back = false, slash = false;
                for (const std::string& t : tokens) {
                    folder += t;
                    back = back || t == "\\";
                    slash = slash || t == "/";
                }
                // The trailing separator tokens dropped, down to one character; the first of them
                // dropped comes back as the folder's own.
                std::vector<std::string> kept = tokens;
                std::size_t length = folder.size();
                std::string own;
                while (!kept.empty() && length > 1 && kept.back().size() == 1 && separator_in(kept.back()[0], style)) {
                    own = kept.back();
                    kept.pop_back();
                    --length;
                }
                std::string base;
                for (const std::string& t : kept) base += t;
                const char sep = !windows ? '/' : back ? '\\' : slash ? '/' : '\\';
                const bool lone_root = base.size() == 1 && separator_in(base[0], style);
                if (!lone_root && !base.empty()) base += own;
                const bool open_end = base.empty() || lone_root || !own.empty();
                for (const auto& names : name_lists) {
                    std::string expected = base;
                    for (std::size_t k = 0; k < names.size(); ++k) {
                        if (!(k == 0 && open_end)) expected += sep;
                        expected += names[k];
                    }
                    std::string joined;
                    if (names.size() == 1) joined = join_path(folder, names[0], style);
                    else if (names.size() == 2) joined = join_path(folder, {names[0], names[1]}, style);
                    else joined = join_path(folder, {names[0], names[1], names[2]}, style);
                    ASSERT_EQ(joined, expected) << "folder \"" << folder << "\"";
                    // Cut again, the last name comes back whole.
                    EXPECT_EQ(path_file_name(joined, style), names.back()) << joined;
                    ++joins;
                    with_back += !open_end && sep == '\\';
                    with_slash += !open_end && sep == '/';
                    at_root += lone_root;
                }
                // A folder made ready for a name: the same separator, once.
                const std::string ready = with_trailing_separator(folder, style);
                EXPECT_EQ(ready, folder.empty() || separator_in(folder.back(), style) ? folder : folder + sep) << folder;
            }
    EXPECT_EQ(joins, starts.size() * folders.size() * trails.size() * name_lists.size());
    EXPECT_GT(with_slash, 100u);
    EXPECT_GT(at_root, 5u);
    if (windows) {
        EXPECT_GT(with_back, 100u);
    } else {
        EXPECT_EQ(with_back, 0u);
    }
}

}  // namespace

TEST(PathJoin, GeneratedFoldersAndNamesAgainstATokenCount) {
    for (const PathStyle style : kStyles) check_generated_joins(style);
}

// The folders the program is given: a simulator's installation read from the registry, a Windows
// path typed with slashes, a share, a drive alone, a Linux folder.
TEST(PathJoin, LandscapeFilesInTheFolderOwnForm) {
    struct Case {
        const char* folder;
        const char* posix;
        const char* windows;
    };
    const Case cases[] = {
        {"C:\\Condor2\\", "C:\\Condor2\\/Landscapes/RGDemo/RGDemo.trn", "C:\\Condor2\\Landscapes\\RGDemo\\RGDemo.trn"},
        {"C:/Condor2", "C:/Condor2/Landscapes/RGDemo/RGDemo.trn", "C:/Condor2/Landscapes/RGDemo/RGDemo.trn"},
        {"C:\\Condor2/", "C:\\Condor2/Landscapes/RGDemo/RGDemo.trn", "C:\\Condor2/Landscapes\\RGDemo\\RGDemo.trn"},
        {"\\\\nas\\sim", "\\\\nas\\sim/Landscapes/RGDemo/RGDemo.trn", "\\\\nas\\sim\\Landscapes\\RGDemo\\RGDemo.trn"},
        {"D:", "D:/Landscapes/RGDemo/RGDemo.trn", "D:\\Landscapes\\RGDemo\\RGDemo.trn"},
        {"/home/pilote/Condor2//", "/home/pilote/Condor2/Landscapes/RGDemo/RGDemo.trn",
         "/home/pilote/Condor2/Landscapes/RGDemo/RGDemo.trn"},
        {"/", "/Landscapes/RGDemo/RGDemo.trn", "/Landscapes/RGDemo/RGDemo.trn"},
        {"", "Landscapes/RGDemo/RGDemo.trn", "Landscapes\\RGDemo\\RGDemo.trn"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(join_path(c.folder, {"Landscapes", "RGDemo", "RGDemo.trn"}, PathStyle::posix), c.posix) << c.folder;
        EXPECT_EQ(join_path(c.folder, {"Landscapes", "RGDemo", "RGDemo.trn"}, PathStyle::windows), c.windows) << c.folder;
        EXPECT_EQ(join_path(c.folder, {"Landscapes", "RGDemo", "RGDemo.trn"}), kWindows ? c.windows : c.posix);
    }
}

// A relative path of the settings (either slash) takes the folder's separator throughout.
TEST(PathJoin, RelativePathsTakeTheFolderSeparator) {
    struct Case {
        const char* folder;
        const char* relative;
        const char* posix;
        const char* windows;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Rangeguard\\", "Maps\\alps.trn", "C:\\Program Files\\Rangeguard\\/Maps/alps.trn",
         "C:\\Program Files\\Rangeguard\\Maps\\alps.trn"},
        {"C:\\Rangeguard\\", "Maps/Zürich/été.trn", "C:\\Rangeguard\\/Maps/Zürich/été.trn",
         "C:\\Rangeguard\\Maps\\Zürich\\été.trn"},
        {"/opt/rangeguard/bin/", "Maps\\alps.trn", "/opt/rangeguard/bin/Maps/alps.trn", "/opt/rangeguard/bin/Maps/alps.trn"},
        {"", "Maps\\a b/c.trn", "Maps/a b/c.trn", "Maps\\a b\\c.trn"},
        {"D:/vols", "x.igc", "D:/vols/x.igc", "D:/vols/x.igc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(join_relative_path(c.folder, c.relative, PathStyle::posix), c.posix) << c.folder;
        EXPECT_EQ(join_relative_path(c.folder, c.relative, PathStyle::windows), c.windows) << c.folder;
    }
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
