#!/usr/bin/env bash
# Refreshes the screenshots of the user manual (manual/*.png) from the demo: builds the program when
# needed, generates the demo of ./demo.sh into a temporary folder, and runs the map window on its two
# flights in English and in French, driven by the window's event script (RANGEGUARD_KIT_SCRIPT, whose
# "screenshot FILE" line writes the next frame) with every dialog answered by a script. Without a
# display it runs itself again under xvfb-run.
#
#   manual/make_screenshots.sh            all scenes, both languages
#   manual/make_screenshots.sh overview   only the scenes named (overview escape profile reach task)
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

# Window pixels are from the top left of the drawing area (1024 x 768 with the demo's settings):
# the barogram band is the top 170 pixels, the map below it.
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

# run_window LANG SCENE EVENTS: the window on the scene's flight, driven by the events (after the
# load), the frame that ends them written to $tmp/shot.png; the console output in $tmp/console.txt.
run_window() {
  local lang=$1 name=$2 events="$tmp/events.txt"
  { printf 'wait-idle\nsleep 300\nwait-idle\n'; printf '%s' "$3"; printf 'close\n'; } >"$events"
  # Every box of these runs has a single OK button (no script line) except the stop question at
  # the end: OK.
  printf 'button 1\n' >"$tmp/answers.txt"
  rm -f "$tmp/shot.png" "$tmp/dialogs.log"
  (
    cd "$tmp/work"
    env WINEPREFIX="$demo/wine" LANG=C LC_ALL=C RANGEGUARD_KIT_SCRIPT="$events" RANGEGUARD_DIALOGS=script \
      RANGEGUARD_DIALOG_SCRIPT="$tmp/answers.txt" RANGEGUARD_DIALOG_LOG="$tmp/dialogs.log" \
      "$root/build/app/rangeguard" "-$lang" -I "$(scene_settings "$name")" "$(scene_flight "$name")" \
      >"$tmp/console.txt" 2>&1
  )
}

# A pixel of an escape route away from the flight's track, for a right click: the map drawn without
# and with the escape routes (.bmp frames), the pixels that differ are the routes (the track is drawn
# over them); of those, the one farthest from the track's colours. Prints "X Y".
escape_route_pixel() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys

def read_bmp(path):
    b = open(path, 'rb').read()
    off, w, h, bpp = struct.unpack_from('<I', b, 10)[0], *struct.unpack_from('<ii', b, 18), struct.unpack_from('<H', b, 28)[0]
    assert bpp == 24, path
    stride = (w * 3 + 3) & ~3
    top_down = h < 0
    h = abs(h)
    px = {}
    rows = []
    for y in range(h):  # y from the top
        r = y if top_down else h - 1 - y
        row = b[off + r * stride: off + r * stride + w * 3]
        rows.append([(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(w)])
    return w, h, rows

w, h, plain = read_bmp(sys.argv[1])
_, _, routes = read_bmp(sys.argv[2])
band, left = 170, 32
def track(c):  # the track's colours by reach margin (green, yellow-green, purple, cyan, blue)
    r, g, b = c
    return ((r < 40 and 185 < g < 220 and b < 40) or (160 < r < 195 and g > 210 and 30 < b < 70) or
            (135 < r < 170 and 75 < g < 110 and 165 < b < 200) or (r < 40 and g > 230 and b > 230))
track_px = [(x, y) for y in range(band, h) for x in range(left, w) if track(plain[y][x])]
cand = [(x, y) for y in range(band + 4, h - 4) for x in range(left + 4, w - 4)
        if sum(abs(a - b) for a, b in zip(plain[y][x], routes[y][x])) > 150 and max(routes[y][x]) > 220]
if not cand or not track_px:
    sys.exit('no escape route or no track in the frames')
step = max(1, len(track_px) // 4000)
tp = track_px[::step]
best = max(cand[::max(1, len(cand) // 3000)], key=lambda p: min((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 for q in tp))
print(best[0], best[1])
EOF
}

scenes=(overview escape profile reach task)
[ $# -gt 0 ] && scenes=("$@")
status=0
for name in "${scenes[@]}"; do
  case "$name" in overview | escape | profile | reach | task) ;; *) echo "unknown scene $name" >&2; exit 2 ;; esac
  for lang in EN FR; do
    gr_key=g
    [ "$lang" = FR ] && gr_key=f
    zoom_out() { for _ in $(seq "$1"); do echo 'wheel -1'; done; }
    run_status=0
    case "$name" in
      overview) events='' ;;
      escape) events=$'key d\nmove 400 100\nwait-idle\n' ;;
      profile)
        # Where to click is looked up in two frames of the same view, without and with the routes.
        run_window "$lang" "$name" "screenshot $tmp/plain.bmp"$'\n' || true
        run_window "$lang" "$name" $'key d\nwait-idle\n'"screenshot $tmp/routes.bmp"$'\n' || true
        if ! xy=$(escape_route_pixel "$tmp/plain.bmp" "$tmp/routes.bmp"); then
          echo "scene $name ($lang): no escape route found to click" >&2
          status=1
          continue
        fi
        events=$'key d\nwait-idle\n'"click 2 $xy"$'\nwait-idle\n' ;;
      reach) events="$(zoom_out 3)"$'\nmove 460 100\nwait-idle\nkey t\nwait-idle\n' ;;
      task) events="$(zoom_out 13)"$'\ndrag 0 512 300 512 470\nwait-idle\nmove 400 100\nwait-idle\n'"key $gr_key"$'\nwait-idle\n' ;;
    esac
    run_window "$lang" "$name" "${events}screenshot $tmp/shot.png"$'\n' || run_status=$?
    mark=$(scene_mark "$name")
    if [ "$run_status" -ne 0 ] || [ ! -s "$tmp/shot.png" ] || ! grep -q "$mark" "$tmp/console.txt"; then
      echo "scene $name ($lang) failed: exit status $run_status, marker \"$mark\"" >&2
      tail -20 "$tmp/console.txt" >&2
      [ -f "$tmp/dialogs.log" ] && cat "$tmp/dialogs.log" >&2
      status=1
      continue
    fi
    shot="$root/manual/${name}_$lang.png"
    mv "$tmp/shot.png" "$shot"
    echo "manual/$(basename "$shot")"
  done
done
exit $status
