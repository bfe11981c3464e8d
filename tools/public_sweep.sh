#!/usr/bin/env bash
# The public IGC files checked by one build, one line per file and ground, so that two builds can be
# diffed: every file of the archive in a batch run of its own over four grounds,
#   flat0     flat ground at 0 m;
#   flat1st   flat ground at the altitude of the file's first fix (the ground as the logger read it);
#   flatlow   flat ground 100 m below that (a logger reading 100 m high on the ground);
#   demo      the demo's terrain (DEMO.DEM) and its fields (most files lie outside it);
# over the flat grounds with two fields at the ground's altitude, one where the first fix lies and one
# where the last lies (the same as the flat-ground test of the check).
#
# Usage: tools/public_sweep.sh BUILD OUT [ARCHIVE [DATA]]
#   BUILD    a build folder holding app/rangeguard
#   OUT      the table written: "ground<TAB>file<TAB>flights<TAB>flight time<TAB>out of range<TAB>
#            below 200 m AGL<TAB>status", the times in seconds as the batch report gives them, flights
#            the number of flights the run found in the file, status the run's exit status and
#            "checked", or what the report's trailer says of the file
#   ARCHIVE  the archive of IGC files (default ../shared/data/igc-public.tar.xz beside the project)
#   DATA     the sample files' folder holding dem/DEMO.DEM and cup/DEMO_points.cup (default
#            ../shared/data beside the project, else tests/data)
# RG_SWEEP_JOBS (default 3) runs that many at once; RG_SWEEP_KEEP=DIR keeps the runs' folders there.
# Two builds: tools/public_sweep.sh /work/main/build a.tsv && tools/public_sweep.sh build b.tsv &&
#   diff a.tsv b.tsv
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/public_sweep.sh BUILD OUT [ARCHIVE [DATA]]}" && pwd)
out=${2:?usage: tools/public_sweep.sh BUILD OUT [ARCHIVE [DATA]]}
shared=$(dirname "$here")/shared/data
archive=${3:-$shared/igc-public.tar.xz}
data=${4:-$shared}
[ -f "$data/dem/DEMO.DEM" ] || data=$here/tests/data
jobs=${RG_SWEEP_JOBS:-3}
exe=$build/app/rangeguard
[ -x "$exe" ] || { echo "missing $exe" >&2; exit 2; }
[ -f "$archive" ] || { echo "missing $archive" >&2; exit 2; }
[ -f "$data/dem/DEMO.DEM" ] && [ -f "$data/cup/DEMO_points.cup" ] || { echo "missing DEMO.DEM or DEMO_points.cup under $data" >&2; exit 2; }
data=$(cd "$data" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/rg-public-sweep.XXXXXX")
if [ -n "${RG_SWEEP_KEEP:-}" ]; then
  trap 'mkdir -p "$RG_SWEEP_KEEP" && cp -r "$work"/. "$RG_SWEEP_KEEP"/ && rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
tar -xJf "$archive" -C "$work"

# One folder per file and ground: the flight, its terrain, its fields, the settings, the dialog answers.
python3 - "$work" "$data" <<'EOF'
import math, os, struct, sys
work, data = sys.argv[1], sys.argv[2]
runs = os.path.join(work, "runs")
os.makedirs(runs)

def fixes(path):
    out = []
    with open(path, "rb") as fh:
        for raw in fh:
            line = raw.decode("latin-1").rstrip("\r\n")
            if len(line) < 35 or line[0] != "B":
                continue
            try:
                lat = int(line[7:9]) + int(line[9:14]) / 60000.0
                lon = int(line[15:18]) + int(line[18:23]) / 60000.0
                if line[14] == "S": lat = -lat
                if line[23] == "W": lon = -lon
                p = int(line[25:30]) if line[25:30].strip().lstrip("-").isdigit() else 0
                g = int(line[30:35]) if line[30:35].strip().lstrip("-").isdigit() else 0
            except ValueError:
                continue
            if abs(lat) > 89 or abs(lon) > 180 or (lat == 0 and lon == 0):
                continue
            out.append((lat, lon, p if p != 0 else g))
    return out

def dem(path, lo0, lo1, la0, la1, z):
    cell = 0.01
    ncol = int((lo1 - lo0) / cell) + 2
    nrow = int((la1 - la0) / cell) + 2
    with open(path, "wb") as fh:
        fh.write(struct.pack("<5d2i", lo0, lo0 + (ncol - 1) * cell, la1, la1 - (nrow - 1) * cell, cell, nrow, ncol))
        fh.write(struct.pack("<h", int(round(z))) * (nrow * ncol))

def ddmm(v, pos, neg, w):
    h = pos if v >= 0 else neg
    v = abs(v)
    d = int(v)
    m = (v - d) * 60.0
    return f"{d:0{w}d}{m:06.3f}{h}"

def cup(path, pts, z):
    with open(path, "w") as fh:
        fh.write("name,code,country,lat,lon,elev,style,rwdir,rwlen,rwwidth,freq,desc,userdata,pics\n")
        for k, (la, lo, st) in enumerate(pts):
            fh.write(f'"F{k + 1}",F{k + 1},,{ddmm(la, "N", "S", 2)},{ddmm(lo, "E", "W", 3)},{z:.1f}m,{st},,,,,,,\n')

def settings(path, trn, cupf):
    with open(path, "w") as fh:
        for l in ("Version_Number=4120", "Units=Metric", "Auto L/D=0", "Auto_Update_Data=0", "Write_Summary=1",
                  "Number_of_threads=1", "CupFile=" + cupf, "TrnFile=" + trn):
            fh.write(l + "\n")

k = 0
names = []
for root, _, files in os.walk(os.path.join(work, "igc")):
    for f in files:
        if f.lower().endswith(".igc"):
            names.append(os.path.relpath(os.path.join(root, f), os.path.join(work, "igc")))
names.sort()
with open(os.path.join(work, "list.txt"), "w") as lst:
    for name in names:
        src = os.path.join(work, "igc", name)
        fx = fixes(src)
        if fx:
            # The check wants 30 km to spare around the fixes: 0.4 degree of latitude, as much longitude.
            la0 = min(p[0] for p in fx) - 0.4; la1 = max(p[0] for p in fx) + 0.4
            dlo = 0.4 / max(math.cos(math.radians(max(abs(la0), abs(la1)))), 0.1)
            lo0 = min(p[1] for p in fx) - dlo; lo1 = max(p[1] for p in fx) + dlo
            z1 = fx[0][2]
            pts = [(fx[0][0], fx[0][1], 2), (fx[-1][0], fx[-1][1], 3)]
        else:
            la0, la1, lo0, lo1, z1, pts = 45.0, 46.0, 9.0, 10.0, 0, [(45.5, 9.5, 2)]
        k += 1
        for ground, z in (("flat0", 0.0), ("flat1st", float(z1)), ("flatlow", float(z1) - 100.0), ("demo", None)):
            d = os.path.join(runs, f"{k:03d}-{ground}")
            os.makedirs(os.path.join(d, "wine"))
            os.symlink(src, os.path.join(d, "flight.igc"))
            if z is None:
                settings(os.path.join(d, "R.ini"), os.path.join(data, "dem", "DEMO.DEM"),
                         os.path.join(data, "cup", "DEMO_points.cup"))
            else:
                dem(os.path.join(d, "flat.DEM"), lo0, lo1, la0, la1, z)
                cup(os.path.join(d, "fields.cup"), pts, z)
                settings(os.path.join(d, "R.ini"), os.path.join(d, "flat.DEM"), os.path.join(d, "fields.cup"))
            with open(os.path.join(d, "answers.txt"), "w") as fh:
                fh.write("save " + os.path.join(d, "report.csv") + "\n")
            with open(os.path.join(d, "meta.txt"), "w") as fh:
                fh.write(ground + "\n" + name + "\n")
            lst.write(d + "\n")
EOF
# Files older than two seconds: the loader keeps only grids that were not being written.
sleep 2.5

# One run: FOLDER (its meta.txt gives the ground and the file's name); prints its line.
run_one() {
  local d=$1 ground name rc=0 line flights status
  { read -r ground; read -r name; } <"$d/meta.txt"
  (cd "$d" && env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$d/wine" LANG=C LC_ALL=C RANGEGUARD_DIALOG_SCRIPT="$d/answers.txt" \
    RANGEGUARD_DIALOG_LOG="$d/dialogs.log" timeout 300 "$exe" -B -I "$d/R.ini" "$d/flight.igc" >"$d/console.txt" 2>&1) || rc=$?
  line=$(grep -m1 '^[^,]*,flight\.igc,' "$d/report.csv" 2>/dev/null || true)
  flights=$(grep -ho '[0-9]* flights in the file' "$d/console.txt" | head -1 | cut -d' ' -f1 || true)
  if [ -n "$line" ]; then
    [ -n "$flights" ] || flights=1
    status="$rc checked"
    # time (s) out, flight time, time (s) below 200 m AGL
    line=$(printf '%s\n' "$line" | awk -F, '{gsub(/ /, ""); printf "%s\t%s\t%s", $5, $7, $15}')
  else
    flights=0
    status="$rc $(grep -h 'flight\.igc' "$d/report.csv" 2>/dev/null | head -1 | tr '\t' ' ' | sed "s|$d/||g; s/[[:space:]]*\$//" || true)"
    [ "$status" != "$rc " ] || status="$rc $(grep -v '^$' "$d/console.txt" | tail -1 | sed "s|$d/||g" | cut -c1-160)"
    line=$(printf -- '-\t-\t-')
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$ground" "$name" "$flights" "$line" "$status"
}
export -f run_one
export exe
xargs -d '\n' -P "$jobs" -n 1 bash -c 'run_one "$1"' _ <"$work/list.txt" >"$work/lines.txt"
LC_ALL=C sort -t$'\t' -k2,2 -k1,1 "$work/lines.txt" >"$out"
echo "$(wc -l <"$out") lines in $out"
