/*
 * Takes a set, non-empty DISPLAY as enough, without contacting the server.
 */
#include "foundation/platform/desktop.hpp"

#include <cstdlib>

bool desktop_available() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}
