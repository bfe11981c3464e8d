// The characters that end a folder's name in a path: '/' on POSIX systems; on Windows '\' too, which
// is its own (a path may mix both).
#pragma once

#include <string_view>

#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif
