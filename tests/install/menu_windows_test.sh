#!/usr/bin/env bash
# The menu entries of an installed copy, started as the menu starts them (their Exec line, without a
# file) by a user whose program never ran, on a screen 1024 x 768: each opens a window, and every window
# it shows fits the screen.
# usage: menu_windows_test.sh BUILD_DIR. Exit status 77 (skipped) when a tool it names is missing.
set -uo pipefail
build=$1
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "menu_windows_test: skipped: $tool is not installed (tools/packages.sh tests)"; exit 77; }
done
# The server does not reset when its last client leaves (-noreset), as test.sh's do. Without it, the
# settings-map program started right after xdotool's query once found no display ("no display and no
# terminal for the open dialog", 1 run in 4 beside 10 busy loops); a client right after another failed
# to connect 1 time in 3400 with resets, never in 1900 without: a resetting server is the likely cause.
if [ -z "${RG_MENU_INNER:-}" ]; then
  # The server's own messages go to a file the inner run prints when a program found no display.
  server_log=$(mktemp)
  trap 'rm -f "$server_log"' EXIT
  env RG_MENU_INNER=1 RG_MENU_SERVER_LOG="$server_log" xvfb-run -a -e "$server_log" \
    -s "-screen 0 1024x768x24 -noreset" bash "$(readlink -f "$0")" "$(readlink -f "$1")"
  exit
fi
tmp=$(mktemp -d)
cleanup() {
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
prefix=$tmp/prefix
# The build tree's lists of an install (README, removing an installed copy) stay as they were.
bash "$(dirname "$0")/locked_install.sh" cmake "$build" "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
failures=0
fail() { echo "menu_windows_test: FAILED: $*" >&2; failures=$((failures + 1)); }
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
for entry in "$prefix"/share/applications/*.desktop; do
  exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %[fFuU]//')
  name=$(basename "$entry" .desktop)
  home=$tmp/home-$name
  mkdir -p "$home"
  # shellcheck disable=SC2086
  (cd "$home" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u RANGEGUARD_DIALOGS \
    -u RANGEGUARD_DIALOG_SCRIPT HOME="$home" PATH="$prefix/bin:$PATH" LANG=C LC_ALL=C $exec_line \
    >"$tmp/$name.out" 2>&1) &
  pid=$!
  # Its windows, once one is shown (at most 30 seconds).
  windows=
  for _ in $(seq 60); do
    windows=$(xdotool search --onlyvisible --name . 2>/dev/null)
    [ -n "$windows" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  sleep 1
  # The program alone runs on this screen: every window shown is its own.
  windows=$(xdotool search --onlyvisible --name . 2>/dev/null)
  if [ -z "$windows" ]; then
    cat "$tmp/$name.out"
    xdotool getdisplaygeometry >/dev/null 2>&1 && echo "menu_windows_test: the display answers now" ||
      echo "menu_windows_test: the display does not answer now"
    echo "menu_windows_test: the X server said:"; cat "$RG_MENU_SERVER_LOG"
    fail "$name ($exec_line) showed no window"
  fi
  # Each window shown, then those that come after a box is answered (Return: its default button), three
  # rounds at most (the first start's box, then the window).
  for round in 1 2 3; do
    for w in $windows; do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      title=$(xdotool getwindowname "$w")
      echo "menu_windows_test: $name: \"$title\" ${WIDTH}x${HEIGHT} at $X,$Y"
      [ "$WIDTH" -le "$screen_w" ] && [ "$HEIGHT" -le "$screen_h" ] ||
        fail "$name: the window \"$title\" (${WIDTH}x${HEIGHT}) is larger than the screen (${screen_w}x${screen_h})"
    done
    [ "$round" = 3 ] && break
    # Only a box (lower than the smallest form) is answered; a form is left as it is.
    if [ -z "$windows" ] || [ "$HEIGHT" -ge 200 ]; then break; fi
    xdotool windowactivate --sync "$w" key Return 2>/dev/null || xdotool key --window "$w" Return
    sleep 3
    windows=$(xdotool search --onlyvisible --name . 2>/dev/null)
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # The settings editor opened the settings the program will use, made from the template.
  if [ "$name" = rangeguard-setup ]; then
    [ -s "$home/.config/rangeguard/Rangeguard.ini" ] || fail "the settings editor made no settings in ~/.config/rangeguard"
  fi
  [ -z "$(ls -A "$home" | grep -v '^\.')" ] || fail "$name wrote in the folder it was started from: $(ls -A "$home")"
done
if [ "$failures" -gt 0 ]; then echo "menu_windows_test: $failures failures"; exit 1; fi
echo "menu_windows_test: every menu entry opens windows that fit ${screen_w}x${screen_h}"
