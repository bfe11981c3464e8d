#!/bin/sh
# Runs a program built for Windows that opens windows under Wine on the run's X display (DISPLAY, a
# virtual one: tools/windows_ci.sh runs the tests under xvfb-run), through cmake/wine_run.sh.
#   wine_window_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is a prefix of the window programs alone: Wine's desktop process, which every window of a
# prefix goes through, opens the display of the program that starts it, and the other tests' programs
# run without a display (cmake/wine_run.sh).
set -eu
if [ -z "${DISPLAY:-}" ]; then
  echo "wine_window_run: no X display (DISPLAY): run the tests of windows under xvfb-run" >&2
  exit 1
fi
# The window draws its texts with the fonts the Linux run draws with (Liberation, which fontconfig gives
# for Arial), so that the pictures are held to the same counts.
if [ -z "${RANGEGUARD_FONT_DIR:-}" ]; then
  RANGEGUARD_FONT_DIR='Z:\usr\share\fonts\truetype\liberation'
  export RANGEGUARD_FONT_DIR
fi
# A program that crashes ends with Wine's account of the crash on its standard error instead of Wine's
# crash dialog, which on a display would wait for an answer (once a prefix, under a lock).
prefix=$1
if [ ! -f "$prefix/.rangeguard-no-crash-dialog" ]; then
  (
    flock 9
    if [ ! -f "$prefix/.rangeguard-no-crash-dialog" ]; then
      "$(dirname "$0")/wine_run.sh" "$prefix" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
      touch "$prefix/.rangeguard-no-crash-dialog"
    fi
  ) 9>"$prefix.crash-dialog.lock"
fi
RG_WINE_DISPLAY=$DISPLAY exec "$(dirname "$0")/wine_run.sh" "$@"
