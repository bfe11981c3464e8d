// Making symbolic links (the tests plant them where the program must never write through one).
#pragma once

#include <string>

// Makes a symbolic link at `link` that names `target` (as written: relative to the link's folder or
// absolute); `folder`: the target is a folder (Windows makes a folder's links apart). False, errno set,
// when the system refuses (Windows: a user without the right to make links, outside developer mode).
bool make_symbolic_link(const std::string& target, const std::string& link, bool folder);
