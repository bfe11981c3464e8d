// The one rule for cutting a path into its folder and its name, and for joining a folder and names.
// The characters that end a folder's name: '/' on POSIX systems; on Windows '\' too, which is its own
// (a path may mix both), and there a drive "X:" that no separator follows ("C:flight.igc") ends the
// folder part as well. A name is joined to a folder with '/' on POSIX systems; on Windows with the
// separator the folder already uses ('\' for a folder read from the registry or any Windows path).
// Every routine that cuts or joins a path, looks for its folder or its file name, or asks whether it
// ends with a separator, goes through these. Each takes the style of the paths, the system's own
// unless told, so that both forms are the same code wherever they are built and tested.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// How a system writes its paths.
enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::posix;
#endif

// The characters that end a folder's name in that style.
constexpr std::string_view path_separators(PathStyle style = kHostPathStyle) {
    return style == PathStyle::windows ? std::string_view("/\\") : std::string_view("/");
}

// The system's own separators (kept for the callers that search a path for them).
inline constexpr std::string_view kPathSeparators = path_separators();

// True when c ends a folder's name in that style.
constexpr bool is_path_separator(char c, PathStyle style = kHostPathStyle) {
    return path_separators(style).find(c) != std::string_view::npos;
}

// True when the path begins with a drive "X:" and the style has drives (Windows).
constexpr bool starts_with_drive(std::string_view path, PathStyle style = kHostPathStyle) {
    return style == PathStyle::windows && path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The length of path's folder part: up to and with its last separator (or, on Windows, a leading drive
// "X:" when no separator follows); 0 when the path is a bare name.
constexpr std::size_t path_folder_length(std::string_view path, PathStyle style = kHostPathStyle) {
    const std::size_t k = path.find_last_of(path_separators(style));
    if (k != std::string_view::npos) return k + 1;
    return starts_with_drive(path, style) ? 2 : 0;
}

// A path cut in two: `folder` with its trailing separator (blank for a bare name) and `name`, what
// follows (blank when the path ends with a separator). folder + name is the path.
struct PathParts {
    std::string_view folder;
    std::string_view name;
};

constexpr PathParts split_path(std::string_view path, PathStyle style = kHostPathStyle) {
    const std::size_t k = path_folder_length(path, style);
    return {path.substr(0, k), path.substr(k)};
}

// The file's name in `path`: what follows its folder part (the whole path when it has none).
constexpr std::string_view path_file_name(std::string_view path, PathStyle style = kHostPathStyle) {
    return split_path(path, style).name;
}

// The folder part of `path` with its trailing separator (blank for a bare name).
constexpr std::string_view path_folder(std::string_view path, PathStyle style = kHostPathStyle) {
    return split_path(path, style).folder;
}

// The folder that holds `path`, without its trailing separator: "." for a bare name; a root keeps its
// separator ("/" for "/a", on Windows "C:\" for "C:\a", and "C:" for "C:a").
constexpr std::string_view path_parent(std::string_view path, PathStyle style = kHostPathStyle) {
    const std::size_t k = path_folder_length(path, style);
    if (k == 0) return ".";
    if (k == 1 || !is_path_separator(path[k - 1], style)) return path.substr(0, k);
    const bool drive_root = style == PathStyle::windows && k == 3 && path[1] == ':';
    return path.substr(0, drive_root ? k : k - 1);
}

// True when the path's last character is a separator.
constexpr bool ends_with_separator(std::string_view path, PathStyle style = kHostPathStyle) {
    return !path.empty() && is_path_separator(path.back(), style);
}

// The path without its trailing separators; a path made of one character is kept ("/").
constexpr std::string_view without_trailing_separators(std::string_view path, PathStyle style = kHostPathStyle) {
    while (path.size() > 1 && is_path_separator(path.back(), style)) path.remove_suffix(1);
    return path;
}

// The separator a name is joined to `folder` with: '/' on POSIX systems; on Windows the one the folder
// already uses: '\' when it holds one (a folder from the registry, a Windows path), else '/' when it
// holds one, else '\' (a bare name, a drive "C:").
constexpr char joining_separator(std::string_view folder, PathStyle style = kHostPathStyle) {
    if (style == PathStyle::posix) return '/';
    if (folder.find('\\') != std::string_view::npos) return '\\';
    return folder.find('/') != std::string_view::npos ? '/' : '\\';
}

// The folder and the names, in order, joined by the folder's joining separator: one separator between
// each two. A folder that ends with separators keeps the first of them as its one (a root "/" or "\"
// its own); a blank folder adds none before the first name. A blank name among them adds its
// separator, so a blank last name leaves the path ending with one.
inline std::string join_path(std::string_view folder, std::initializer_list<std::string_view> names,
                             PathStyle style = kHostPathStyle) {
    const char sep = joining_separator(folder, style);
    const std::string_view kept = without_trailing_separators(folder, style);
    std::string path(kept);
    bool open_end = path.empty() || ends_with_separator(path, style);
    if (!open_end && kept.size() < folder.size()) {
        path += folder[kept.size()];
        open_end = true;
    }
    bool first = true;
    for (const std::string_view name : names) {
        if (!(first && open_end)) path += sep;
        path += name;
        first = false;
    }
    return path;
}

inline std::string join_path(std::string_view folder, std::string_view name, PathStyle style = kHostPathStyle) {
    return join_path(folder, {name}, style);
}

// A relative path written with either slash (as the settings files write "%INST%\Maps\alps.trn" on
// every system) joined to `folder`: each of its slashes made the folder's joining separator.
inline std::string join_relative_path(std::string_view folder, std::string_view relative,
                                      PathStyle style = kHostPathStyle) {
    const char sep = joining_separator(folder, style);
    std::string rest(relative);
    for (char& c : rest)
        if (c == '/' || c == '\\') c = sep;
    return join_path(folder, rest, style);
}

// A folder ready for a name to be appended: its joining separator added unless it is blank or already
// ends with a separator.
inline std::string with_trailing_separator(std::string folder, PathStyle style = kHostPathStyle) {
    if (!folder.empty() && !ends_with_separator(folder, style)) folder += joining_separator(folder, style);
    return folder;
}

// The position in `path` of the extension's dot of its file name ("flight.igc": 6); npos when the
// name has no dot (a dot in a folder's name does not count).
constexpr std::size_t path_extension_dot(std::string_view path, PathStyle style = kHostPathStyle) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot < path_folder_length(path, style) ? std::string_view::npos : dot;
}
