#!/usr/bin/env bash
# The map window of rangeguard.exe under Wine on the demo's IGC flight (behind_the_ridge.igc), on a
# virtual X display, as a Windows user opens it: the simulator's installation in C:\Condor2 of the
# run's own Wine prefix, found through the registry, the settings naming their files by Windows paths.
# The kit's event script (RANGEGUARD_KIT_SCRIPT) waits until the window is idle, takes a screenshot and
# asks to close the window (its close box); the stop question is answered "OK" by a dialog script, so
# the program ends by itself. Checked here, by this script's own PNG reading (not by the program's):
# the program ended with status 0 after the stop question (the boxes shown before it are listed), and
# the screenshot shows the flight: the red stretch behind the ridge on the map and the ground's brown
# in the profile above it.
# Then the settings editor's window, rangeguard-setup.exe on the demo's settings file, with scripted
# answers: a value it refuses (shown on its field's pink, screenshot settings.png), then an accepted
# one, saved: its log tells each step as on Linux, it ends with the code of a change (7) and the file
# holds the new value.
#   tools/windows_window_check.sh LINUX_BUILD WINDOWS_BUILD
# (The Linux tree's rgdemo makes the demo; the Windows tree's rangeguard.exe shows it.) The run's
# files, the screenshots window.png and settings.png among them, stay in WINDOWS_BUILD/window-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=$(realpath "$1")
windows_build=$(realpath "$2")
out=$windows_build/window-check
rm -rf "$out"
mkdir -p "$out"
prefix=$out/wine-prefix
end_wine() { if [ -d "$prefix" ]; then WINEPREFIX="$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true; fi; }
trap end_wine EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

"$linux_build/tools/rgdemo/rgdemo" "$out/demo" >"$out/rgdemo.txt"
# The prefix is made by wine_run.sh (unattended, without a display); the installation moves into it.
cmake/wine_run.sh "$prefix" reg add 'HKCU\SOFTWARE\Condor2' /v InstallDir /t REG_SZ /d 'C:\Condor2' /f >/dev/null
mv "$out/demo/wine/drive_c/Condor2" "$prefix/drive_c/Condor2"
rm -rf "$out/demo/wine"
python3 - "$out/demo/Rangeguard.ini" "$out/demo" "$(windows_path "$out/demo")" <<'PY'
import sys
ini, root, windows_root = sys.argv[1:]
lines = open(ini, encoding="utf-8", newline="").read().split("\n")
def convert(line):
    key, sep, value = line.rstrip("\r").partition("=")
    if sep and value.startswith(root):
        value = windows_root + value[len(root):].replace("/", "\\")
    return key + sep + value
open(ini, "w", encoding="utf-8", newline="").write("\r\n".join(convert(l) for l in lines))
PY
printf 'wait-idle\nscreenshot %s\nclose\n' "$(windows_path "$out/window.png")" >"$out/events.txt"
printf 'button 1\r\n' >"$out/answers.txt"

# Wine is started here with the display (wine_run.sh leaves it out), in the prefix made above.
status=0
(cd "$out/demo" && exec timeout 90 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LANG=C LC_ALL=C \
  RANGEGUARD_KIT_SCRIPT="$(windows_path "$out/events.txt")" \
  RANGEGUARD_DIALOG_SCRIPT="$(windows_path "$out/answers.txt")" \
  RANGEGUARD_DIALOG_LOG="$(windows_path "$out/dialogs.txt")" \
  RANGEGUARD_FONT_DIR='Z:\usr\share\fonts\truetype\liberation' \
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
  /usr/lib/wine/wine64 "$windows_build/app/rangeguard.exe" \
  -I "$(windows_path "$out/demo/Rangeguard.ini")" "$(windows_path "$out/demo/flights/behind_the_ridge.igc")" \
  >"$out/console.txt" 2>&1) || status=$?
# The settings editor on the same settings file, in the same prefix and display's kind.
mkdir -p "$out/editor"
printf 'set Working_L/D=abc\r\nscreenshot %s\r\nset Working_L/D=25\r\nexpect Working_L/D=25\r\nsave\r\n' \
  "$(windows_path "$out/settings.png")" >"$out/editor/answers.txt"
editor_status=0
(cd "$out/editor" && exec timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LANG=C LC_ALL=C RANGEGUARD_DIALOGS=none \
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
  /usr/lib/wine/wine64 "$windows_build/app/rangeguard-setup.exe" -EN "-F:$(windows_path "$out/demo/Rangeguard.ini")" \
  --answers "$(windows_path "$out/editor/answers.txt")" >"$out/editor/console.txt" 2>&1) || editor_status=$?

python3 - "$out" "$status" "$editor_status" <<'PY'
import os, struct, sys, zlib
out, status, editor_status = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def read_png(path):
    """Width, height and rows of (r, g, b) of a PNG of 8-bit RGB or RGBA; None when there is none."""
    data = open(path, "rb").read() if os.path.exists(path) else b""
    if not data.startswith(b"\x89PNG"):
        return None
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4}[colour]
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)
            line[i] = (line[i] + [0, a, b, (a + b) // 2, paeth][f]) & 255
        rows.append([(line[x * bpp], line[x * bpp + 1], line[x * bpp + 2]) for x in range(w)])
        prev = line
    return w, h, rows

problems = []
# The map window.
if status != 0:
    problems.append(f"rangeguard.exe ended with status {status}" + (" (killed after 90 s)" if status == 124 else ""))
dialogs = os.path.join(out, "dialogs.txt")
boxes = [l for l in open(dialogs, encoding="utf-8", errors="replace").read().splitlines() if l.strip()] \
    if os.path.exists(dialogs) else []
if not boxes or "Do you really want to stop" not in boxes[-1]:
    problems.append("the close box did not ask the stop question last: " + (" / ".join(boxes) or "no box"))
shot = read_png(os.path.join(out, "window.png"))
red = brown = 0
if shot is None:
    problems.append("no screenshot of the map window")
else:
    for y, px in enumerate(shot[2]):
        if y > 170:  # the map, below the profile: the track's red behind the ridge
            red += sum(1 for r, g, b in px if r > 180 and g < 80 and b < 80)
        else:        # the profile: the ground's brown
            brown += sum(1 for r, g, b in px if 100 <= r <= 160 and 30 <= g <= 80 and b < 30)
    if red < 100:
        problems.append(f"{red} red pixels of the stretch behind the ridge on the map (100 at least)")
    if brown < 1000:
        problems.append(f"{brown} brown pixels of the ground in the profile (1000 at least)")
size = f"{shot[0]}x{shot[1]}" if shot else "no"
print(f"windows_window_check: map window: {size} screenshot, {red} red pixels behind the ridge, {brown} of the "
      f"profile's ground, {len(boxes)} box(es), status {status}")
for b in boxes:
    print("windows_window_check: box shown: " + b)

# The settings editor.
if editor_status != 7:
    problems.append(f"rangeguard-setup.exe ended with {editor_status}, not 7 (a change of the check's settings)")
log_path = os.path.join(out, "editor", "Setup_Logfile.txt")
log = open(log_path, encoding="utf-8", errors="replace").read().splitlines() if os.path.exists(log_path) else []
wanted = ["set Working_L/D=abc", "status: Working_L/D=abc : ", "screenshot ", "set Working_L/D=25",
          "expect Working_L/D=25 ok", "save", "saved"]
at = 0
for line in log:
    if at < len(wanted) and line.startswith(wanted[at]) and not line.endswith("-> failed"):
        at += 1
if at < len(wanted):
    problems.append(f"the settings editor's log lacks '{wanted[at]}' in its order: " + " / ".join(log))
ini = open(os.path.join(out, "demo", "Rangeguard.ini"), encoding="utf-8", errors="replace").read().splitlines()
if "Working_L/D=25" not in ini:
    problems.append("the settings file does not hold Working_L/D=25")
form = read_png(os.path.join(out, "settings.png"))
pink = 0
if form is None:
    problems.append("no screenshot of the settings editor")
else:
    pink = sum(1 for px in form[2] for p in px if p == (255, 190, 190))
    if pink < 500:
        problems.append(f"{pink} pixels of the refused value's pink in the settings editor (500 at least)")
size = f"{form[0]}x{form[1]}" if form else "no"
print(f"windows_window_check: settings editor: {size} screenshot, {pink} pixels of the refused value's pink, "
      f"{at} of {len(wanted)} steps logged, exit code {editor_status}")

print("windows_window_check: " + ("ok" if not problems else "FAILED"))
for p in problems:
    print("windows_window_check: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
