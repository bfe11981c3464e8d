#!/usr/bin/env bash
# Refreshes the screenshots of the user manual (manual/*.png) from the demo: builds the program when
# needed, generates the demo of ./demo.sh into a temporary folder, and runs the map window on its two
# flights in English and in French, driven by the window's event script (RANGEGUARD_KIT_SCRIPT, whose
# "screenshot FILE" line writes the next frame) with every dialog answered by a script. Without a
# display it runs itself again under xvfb-run.
#
#   manual/make_screenshots.sh            all scenes, both languages
#   manual/make_screenshots.sh overview   only the scenes named
#
# Each scene also checks, in the run's console output, that the window did what the picture is meant
# to show (a picked escape route, a computed reach area); a scene that did not fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run (apt-get install xvfb xauth)" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target rangeguard rgdemo >build/shots-build.txt 2>&1; then
  cat build/shots-build.txt
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build/tools/rgdemo/rgdemo "$tmp/demo" >/dev/null
demo="$tmp/demo"
mkdir -p "$tmp/work"
# The reach-area picture shows the coloured reach area (display mode 6) and the arrival heights over
# the fields: the demo's settings with those two keys.
cp "$demo/Rangeguard.ini" "$tmp/reach.ini"
printf 'Display_Reachable=6\nShow_Arrival_Height=2\n' >>"$tmp/reach.ini"

# The scenes: name, settings file, flight, event lines (the language's screenshot file is appended),
# and a text the console output must hold.
# Window pixels are from the top left of the drawing area (1024 x 768 with the demo's settings):
# the barogram band is the top 170 pixels, the map below it.
zoom_out() { for _ in $(seq "$1"); do echo 'wheel -1'; done; }
scene_events() {
  local name=$1 lang=$2
  local gr_key=g
  [ "$lang" = FR ] && gr_key=f
  case "$name" in
    overview) ;;
    escape) printf 'key d\nmove 400 100\nwait-idle\n' ;;
    profile) printf 'key d\nwait-idle\nclick 2 245 540\nwait-idle\n' ;;
    reach)
      zoom_out 3
      printf 'move 460 100\nwait-idle\nkey t\nwait-idle\n' ;;
    task)
      zoom_out 13
      printf 'drag 0 512 300 512 470\nwait-idle\nmove 400 100\nwait-idle\nkey %s\nwait-idle\n' "$gr_key" ;;
  esac
}
scene_flight() {
  case "$1" in
    task) echo "$demo/flights/local_flight.ftr" ;;
    *) echo "$demo/flights/behind_the_ridge.igc" ;;
  esac
}
scene_settings() {
  case "$1" in
    reach) echo "$tmp/reach.ini" ;;
    *) echo "$demo/Rangeguard.ini" ;;
  esac
}
scene_mark() {
  case "$1" in
    profile) echo "get_gnd_prof" ;;
    reach) echo "RchAllocated" ;;
    *) echo "NTRJ_C, NDEG_C" ;;
  esac
}

scenes=(overview escape profile reach task)
[ $# -gt 0 ] && scenes=("$@")
status=0
for name in "${scenes[@]}"; do
  case "$name" in overview | escape | profile | reach | task) ;; *) echo "unknown scene $name" >&2; exit 2 ;; esac
  for lang in EN FR; do
    shot="$root/manual/${name}_$lang.png"
    events="$tmp/$name-$lang.events"
    {
      printf 'wait-idle\nsleep 300\nwait-idle\n'
      scene_events "$name" "$lang"
      printf 'screenshot %s\nclose\n' "$tmp/shot.png"
    } >"$events"
    # Every box of these runs has a single OK button (no script line) except the stop question at
    # the end: OK.
    printf 'button 1\n' >"$tmp/answers.txt"
    rm -f "$tmp/shot.png" "$tmp/dialogs.log"
    run_status=0
    (
      cd "$tmp/work"
      env WINEPREFIX="$demo/wine" LANG=C LC_ALL=C RANGEGUARD_KIT_SCRIPT="$events" RANGEGUARD_DIALOGS=script \
        RANGEGUARD_DIALOG_SCRIPT="$tmp/answers.txt" RANGEGUARD_DIALOG_LOG="$tmp/dialogs.log" \
        "$root/build/app/rangeguard" "-$lang" -I "$(scene_settings "$name")" "$(scene_flight "$name")" \
        >"$tmp/console.txt" 2>&1
    ) || run_status=$?
    mark=$(scene_mark "$name")
    if [ "$run_status" -ne 0 ] || [ ! -s "$tmp/shot.png" ] || ! grep -q "$mark" "$tmp/console.txt"; then
      echo "scene $name ($lang) failed: exit status $run_status, marker \"$mark\"" >&2
      tail -20 "$tmp/console.txt" >&2
      [ -f "$tmp/dialogs.log" ] && cat "$tmp/dialogs.log" >&2
      status=1
      continue
    fi
    mv "$tmp/shot.png" "$shot"
    echo "manual/$(basename "$shot")"
  done
done
exit $status
