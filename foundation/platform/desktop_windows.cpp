/*
 * Answers true without asking the system, so the call cannot fail.
 */
#include "foundation/platform/desktop.hpp"

bool desktop_available() { return true; }
