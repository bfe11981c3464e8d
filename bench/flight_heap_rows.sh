#!/usr/bin/env bash
# What one flight of a batch holds at its peak, side by side for two builds: the program before a change
# (BASE, the build folder of an earlier commit) and after it (NEW, default build/). Each build checks
# FLIGHTS copies (default 4) of DEMO.IGC over DEMO.DEM, its fields and airspace, in one batch on one
# thread under heaptrack. A flight's work runs from the first allocation of its read ahead that follows
# a check; for each flight after the first (the first also loads the landscape), the peak of the bytes
# it allocated and still held, and for the second one the ten largest families held at that peak (the
# innermost frame of the program's own code that allocated them, with its caller). Heap bytes as
# allocated, not pages touched: what the C library's arenas keep after a flight follows them.
#
# Usage: bench/flight_heap_rows.sh BASE_BUILD [NEW_BUILD [FLIGHTS]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
base=$(cd "${1:?usage: bench/flight_heap_rows.sh BASE_BUILD [NEW_BUILD [FLIGHTS]]}" && pwd)
new=$(cd "${2:-$here/build}" && pwd)
flights=${3:-4}
data=${RANGEGUARD_TEST_DATA:-$here/tests/data}
for b in "$base" "$new"; do [ -x "$b/app/rangeguard" ] || { echo "missing $b/app/rangeguard (build it first)"; exit 2; }; done
for f in dem/DEMO.DEM igc/DEMO.IGC cup/DEMO_points.cup openair/DEMO.txt; do
  [ -f "$data/$f" ] || { echo "missing sample file $data/$f"; exit 2; }
done
for t in heaptrack python3 zstd; do command -v $t >/dev/null || { echo "missing $t"; exit 2; }; done
[ "$flights" -ge 3 ] 2>/dev/null || { echo "FLIGHTS: 3 or more, not $flights"; exit 2; }
data=$(cd "$data" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rg-flight-heap.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/peaks.py" <<'PY'
# The heaptrack file's events (interpreted form): each flight's peak, and the families at the second's.
import collections, gzip, subprocess, sys
path = sys.argv[1]
if path.endswith(".zst"):
    text = subprocess.run(["zstd", "-dc", path], capture_output=True, text=True, check=True).stdout
else:
    text = gzip.open(path, "rt").read()
strings, ips, traces, infos, events = [""], [None], [None], [], []
for line in text.splitlines():
    if not line:
        continue
    k, rest = line[0], line[2:].split()
    if k == "s":
        strings.append(line.split(" ", 2)[2] if len(line.split(" ", 2)) > 2 else "")
    elif k == "i":
        frames, r = [], rest[2:]
        while r:
            if len(r) >= 3:
                frames.append((strings[int(r[0], 16)], strings[int(r[1], 16)], int(r[2], 16)))
                r = r[3:]
            else:
                frames.append((strings[int(r[0], 16)], "", 0))
                r = r[1:]
        ips.append(frames[::-1])
    elif k == "t":
        traces.append((int(rest[0], 16), int(rest[1], 16)))
    elif k == "a":
        infos.append((int(rest[0], 16), int(rest[1], 16)))
    elif k in "+-":
        events.append((k, int(rest[0], 16)))
memo = {}
def frames(i):
    if i not in memo:
        out, t = [], infos[i][1]
        while t:
            out.extend(ips[traces[t][0]] or [])
            t = traces[t][1]
        memo[i] = out
    return memo[i]
def has(i, name):
    return any(name in f[0] for f in frames(i))
def family(i):
    own = [f for f in frames(i) if "../../" in f[1] and "/farray" not in f[1]]
    return " < ".join("%s@%s:%d" % (f[0].split("(")[0][-40:], f[1].replace("../../", ""), f[2]) for f in own[:2]) or "?"
starts, checked = [], True
for n, (k, i) in enumerate(events):
    if k != "+":
        continue
    if checked and has(i, "read_igc_ahead"):
        starts.append(n)
        checked = False
    elif not checked and has(i, "check_flight"):
        checked = True
starts.append(len(events))
for f in range(1, len(starts) - 1):
    held, cur, peak, snap = collections.Counter(), 0, 0, collections.Counter()
    for k, i in events[starts[f]:starts[f + 1]]:
        if k == "+":
            held[i] += 1
            cur += infos[i][0]
        elif held[i] > 0:
            held[i] -= 1
            cur -= infos[i][0]
        if cur > peak:
            peak, snap = cur, +held
    print("flight %d: peak %d bytes" % (f + 1, peak))
    if f == 1:
        fam = collections.Counter()
        for i, c in snap.items():
            fam[family(i)] += c * infos[i][0]
        for name, b in fam.most_common(10):
            print("   %9d  %s" % (b, name))
PY

d=$work/run
mkdir -p "$d/flights" "$d/wine"
for k in $(seq 1 "$flights"); do cp "$data/igc/DEMO.IGC" "$d/flights/d$k.igc"; done
printf '%s\n' "Version_Number=4120" "Units=Metric" "Auto L/D=0" "Auto_Update_Data=0" "Write_Summary=1" \
  "Number_of_threads=1" "CupFile=$data/cup/DEMO_points.cup" "TrnFile=$data/dem/DEMO.DEM" \
  "AirspaceFile=$data/openair/DEMO.txt" "Check Airspace=1" "Show Airspace=1" >"$d/Rangeguard.ini"
printf 'save %s\n' "$d/report.csv" >"$d/answers.txt"
for tag in base new; do
  b=$base
  [ $tag = new ] && b=$new
  rm -f "$d"/flights/*_SUMMARY.txt "$d/report.csv"
  (cd "$d" && env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$d/wine" LANG=C LC_ALL=C \
    RANGEGUARD_DIALOG_SCRIPT="$d/answers.txt" heaptrack -o "$work/heap-$tag" "$b/app/rangeguard" -B \
    -I "$d/Rangeguard.ini" "$d"/flights/*.igc >"$work/out-$tag.txt" 2>&1) || true
  echo "== $tag ($b): $flights copies of DEMO.IGC, one thread"
  python3 "$work/peaks.py" "$(ls "$work/heap-$tag".*)"
done
