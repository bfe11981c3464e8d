// Whether a desktop is there for a window to open on: on POSIX systems an X display named by DISPLAY
// (set and not empty); on Windows always (a program started there has the user's desktop, under Wine
// too).
#pragma once

bool desktop_available();
