#include "foundation/platform/symbolic_links.hpp"

#include <windows.h>

#include "foundation/platform/windows_text.hpp"

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

bool make_symbolic_link(const std::string& target, const std::string& link, bool folder) {
    // The target as Windows writes paths (a relative one is read from the link's folder).
    std::string t = target;
    for (char& c : t)
        if (c == '/') c = '\\';
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (CreateSymbolicLinkW(wide(link).c_str(), wide(t).c_str(), flags)) return true;
    set_errno_from_last_error();
    return false;
}
