// The characters that separate a path's folders: '/' on POSIX systems (where a backslash is a character
// of a name like any other), '/' and '\' on Windows.
#pragma once

#ifdef _WIN32
inline constexpr const char* kFolderSeparators = "/\\";
#else
inline constexpr const char* kFolderSeparators = "/";
#endif
