/*
 * Passes both paths unchanged to symlink, which sets errno on failure.
 */
#include "foundation/platform/symbolic_links.hpp"

#include <unistd.h>

bool make_symbolic_link(const std::string& target, const std::string& link, bool) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}
