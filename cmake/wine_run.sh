#!/bin/sh
# Runs a program built for Windows under Wine, unattended: the Windows tree's tests and programs run
# through it (CMAKE_CROSSCOMPILING_EMULATOR, cmake/RangeguardWindows.cmake).
#   wine_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is the Wine prefix of the run (in the build tree). The first program to run makes it
# (wineboot -i, under a lock, so that programs started at once by ctest -j wait for it instead of
# making it each), without a display, so that no window or dialog can wait for an answer; Wine's own
# messages are silenced (WINEDEBUG=-all), and its Mono and Gecko installers, which would ask, are never
# started, nor its menu builder, which would copy the Start menu entries a program makes (the setup
# program's) into the Linux desktop's menus of the home folder (WINEDLLOVERRIDES).
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# A prefix whose programs open windows (the map window's tests, cmake/wine_window_run.sh) is given
# its X display by RG_WINE_DISPLAY, once the prefix is made.
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
if [ ! -f "$prefix/.rangeguard-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.rangeguard-ready" ]; then
      "$wine" wineboot -i </dev/null >/dev/null 2>&1
      # wineboot returns before the server has written the registry: wait until it has.
      wineserver=/usr/lib/wine/wineserver64
      [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
      "$wineserver" -w
      touch "$prefix/.rangeguard-ready"
    fi
  ) 9>"$prefix.lock"
fi
if [ -n "${RG_WINE_DISPLAY:-}" ]; then
  DISPLAY=$RG_WINE_DISPLAY
  export DISPLAY
fi
# A test that needs a facility Wine lacks skips by its name when it sees this, before the code under
# test runs (its GTEST_SKIP naming the facility).
RANGEGUARD_UNDER_WINE=$("$wine" --version 2>/dev/null || echo wine)
export RANGEGUARD_UNDER_WINE
# The program's output goes through files of its own, copied out when it ends: the Wine server and
# the Wine system processes (services.exe, winedevice.exe, ...) that the program's start brings up
# inherit its standard output and error and outlive it while other programs of the prefix run, so
# that a reader of the program's own pipe (ctest) would wait for their end, not the program's.
out=$(mktemp "${TMPDIR:-/tmp}/wine_run.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/wine_run.XXXXXX")
child=
trap '[ -z "$child" ] || kill "$child" 2>/dev/null; rm -f "$out" "$err"; exit 143' TERM INT
# (Its standard input is this script's: an asynchronous command's would be the null device. Standard
# output and error that go to the same place here go to one file, in the order written.)
# A test program (run with --gtest_filter) that ends printing nothing at all never ran: GoogleTest
# prints the filter first. Wine failed to start it (seen once in 900 tests at -j3, 0.03 s, no output;
# not seen again in 475 runs of the same tests): it is started once more, and this is said.
gtest=false
for arg in "$@"; do
  case $arg in --gtest_filter=*) gtest=true ;; esac
done
exec 3<&0
for attempt in 1 2; do
  status=0
  if [ /proc/self/fd/1 -ef /proc/self/fd/2 ]; then
    "$wine" "$@" <&3 3<&- >"$out" 2>&1 &
  else
    "$wine" "$@" <&3 3<&- >"$out" 2>"$err" &
  fi
  child=$!
  wait "$child" || status=$?
  if [ "$status" -eq 0 ] || [ "$gtest" = false ] || [ "$attempt" = 2 ] || [ -s "$out" ] || [ -s "$err" ]; then break; fi
  echo "wine_run: Wine ended the test program at once, with status $status and no output; started again" >&2
done
exec 3<&-
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine_run: $(basename "$1") ended with status $status and printed nothing" >&2
fi
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit "$status"
