// The characters that end a folder's name in a path: '/' on POSIX systems; on Windows '\' too, which
// is its own (a path may mix both).
#pragma once

#include <string_view>

#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The file's name in `path`: what follows its last folder separator (the whole path when it has none).
constexpr std::string_view path_file_name(std::string_view path) {
    const std::size_t k = path.find_last_of(kPathSeparators);
    return k == std::string_view::npos ? path : path.substr(k + 1);
}
