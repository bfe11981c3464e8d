// The one rule for cutting a path into its folder and its name. The characters that end a folder's
// name: '/' on POSIX systems; on Windows '\' too, which is its own (a path may mix both), and there a
// drive "X:" that no separator follows ("C:flight.igc") ends the folder part as well. Every routine
// that cuts a path, looks for its folder or its file name, or asks whether it ends with a separator,
// goes through these.
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
inline constexpr bool kPathDrives = true;
#else
inline constexpr std::string_view kPathSeparators = "/";
inline constexpr bool kPathDrives = false;
#endif

// True when c ends a folder's name on this system.
constexpr bool is_path_separator(char c) { return kPathSeparators.find(c) != std::string_view::npos; }

// The length of path's folder part: up to and with its last separator (or, on Windows, a leading drive
// "X:" when no separator follows); 0 when the path is a bare name.
constexpr std::size_t path_folder_length(std::string_view path) {
    const std::size_t k = path.find_last_of(kPathSeparators);
    if (k != std::string_view::npos) return k + 1;
    const bool drive = kPathDrives && path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive ? 2 : 0;
}

// A path cut in two: `folder` with its trailing separator (blank for a bare name) and `name`, what
// follows (blank when the path ends with a separator). folder + name is the path.
struct PathParts {
    std::string_view folder;
    std::string_view name;
};

constexpr PathParts split_path(std::string_view path) {
    const std::size_t k = path_folder_length(path);
    return {path.substr(0, k), path.substr(k)};
}

// The file's name in `path`: what follows its folder part (the whole path when it has none).
constexpr std::string_view path_file_name(std::string_view path) { return split_path(path).name; }

// The folder part of `path` with its trailing separator (blank for a bare name).
constexpr std::string_view path_folder(std::string_view path) { return split_path(path).folder; }

// The folder that holds `path`, without its trailing separator: "." for a bare name; a root keeps its
// separator ("/" for "/a", on Windows "C:\" for "C:\a", and "C:" for "C:a").
constexpr std::string_view path_parent(std::string_view path) {
    const std::size_t k = path_folder_length(path);
    if (k == 0) return ".";
    if (k == 1 || !is_path_separator(path[k - 1])) return path.substr(0, k);
    const bool drive_root = kPathDrives && k == 3 && path[1] == ':';
    return path.substr(0, drive_root ? k : k - 1);
}

// True when the path's last character is a separator.
constexpr bool ends_with_separator(std::string_view path) {
    return !path.empty() && is_path_separator(path.back());
}

// The path without its trailing separators; a path made of one character is kept ("/").
constexpr std::string_view without_trailing_separators(std::string_view path) {
    while (path.size() > 1 && is_path_separator(path.back())) path.remove_suffix(1);
    return path;
}

// A folder ready for a name to be appended: '/' added unless it is blank or already ends with a
// separator.
inline std::string with_trailing_separator(std::string folder) {
    if (!folder.empty() && !ends_with_separator(folder)) folder += '/';
    return folder;
}

// The position in `path` of the extension's dot of its file name ("flight.igc": 6); npos when the
// name has no dot (a dot in a folder's name does not count).
constexpr std::size_t path_extension_dot(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot < path_folder_length(path) ? std::string_view::npos : dot;
}
