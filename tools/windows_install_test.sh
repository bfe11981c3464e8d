#!/usr/bin/env bash
# Rangeguard's setup program for Windows, tested under Wine as a club would use it:
#   tools/windows_install_test.sh [Windows tree, default build-windows]
#  1. makes the tree's RangeguardSetup-<version>.exe (target windows_installer) and a fresh Wine prefix,
#     in which another program already opens .ftr files (so that the install must leave that type's
#     default alone);
#  2. installs it silently (/S), twice (an update over the first copy), and checks the files under Program Files\Rangeguard (the programs in
#     bin\, their data in share\rangeguard\), the Start menu entries, the .igc and .ftr types and the
#     entry in Windows' list of programs (DisplayName, DisplayVersion, Publisher, UninstallString,
#     QuietUninstallString);
#  3. runs the demo's batch from the installed rangeguard.exe (tools/windows_demo.sh, in this prefix) and
#     checks that it wrote nothing under Program Files;
#  4. gives the user files of their own (settings and a download in %APPDATA%\Rangeguard, a report in
#     a folder of theirs, a note in Rangeguard's folder), uninstalls by the QuietUninstallString the registry holds, restarts Wine (as
#     Windows' next start, which removes the uninstaller's copy of itself) and checks that nothing of
#     ours is left (no file, Start menu entry, registry key or value, file type) while the user's files,
#     the other program's .ftr type and the simulator's installation of the demo stay as they were.
# Until the Windows tree builds them, rangeguard.exe and the setup programs are named missing, and the
# install is tested with stand-ins of the same names (a small program of Wine's, never run) so that their
# Start menu entries and file types are installed and removed all the same; the demo then waits.
# Prints the time of the whole. Status 0 when every check holds, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
start=$(date +%s)
tree=$(realpath "${1:-build-windows}")
jobs=${RG_WINDOWS_JOBS:-3}
out=$tree/install-test
# (Named wine-prefix, as the CI stage knows a prefix, whose programs are Wine's and not ours.)
prefix=$out/wine-prefix
rm -rf "$out"
mkdir -p "$out"
wine_run=("$top/cmake/wine_run.sh" "$prefix")
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
wait_wine() { WINEPREFIX=$prefix "$wineserver" -w; }
trap 'WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true' EXIT
failures=0
fail() { echo "windows_install_test: FAILED: $*" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^project(Rangeguard VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake --build "$tree" -j"$jobs" --target windows_installer >"$out/build.log" 2>&1 ||
  { cat "$out/build.log" >&2; echo "windows_install_test: the setup program is not made" >&2; exit 1; }
setup=$tree/RangeguardSetup-$version.exe
[ -f "$setup" ] || { echo "windows_install_test: $setup is missing" >&2; exit 1; }

# The fresh prefix, with another program's .ftr type.
"${wine_run[@]}" reg add 'HKLM\Software\Classes\.ftr' /ve /d 'Condor.Flight' /f >/dev/null
"${wine_run[@]}" reg add 'HKLM\Software\Classes\Condor.Flight\shell\open\command' /ve /d 'C:\Condor2\Condor.exe "%1"' /f >/dev/null
wait_wine
drive=$prefix/drive_c
install_dir="$drive/Program Files/Rangeguard"
start_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Rangeguard"

# The programs the setup program holds; those of the Start menu and the file types that it lacks get
# stand-ins.
shipped=$(sed -n 's/^!define HAVE_\(.*\)$/\1/p' "$tree/installer/lists.nsh" | tr _ - | sort)
missing=()
for program in rangeguard rangeguard-setup rangeguard-map-setup; do
  grep -qx "$program" <<<"$shipped" || missing+=("$program")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "windows_install_test: not built for Windows yet: ${missing[*]/%/.exe}; installed as stand-ins (Wine's hostname.exe, never run)"
  mkdir -p "$out/stand-ins"
  extra=()
  for program in "${missing[@]}"; do
    cp "$drive/windows/system32/hostname.exe" "$out/stand-ins/$program.exe"
    extra+=("$out/stand-ins/$program.exe")
  done
  list=$(IFS=';'; echo "${extra[*]}")
  setup=$out/stand-in/RangeguardSetup-$version.exe
  mkdir -p "$out/stand-in"
  cmake -DTREE="$tree" -DSOURCE_DIR="$top" -DVERSION="$version" -DMAKENSIS="$(command -v makensis)" \
    -DOUT="$setup" "-DEXTRA_PROGRAMS=$list" -P cmake/windows_installer.cmake >>"$out/build.log" 2>&1 ||
    { cat "$out/build.log" >&2; echo "windows_install_test: the stand-ins' setup program is not made" >&2; exit 1; }
fi
stage=$(dirname "$setup")/installer/stage

# What the prefix holds before the install: its files and its registry.
snapshot() {
  (cd "$drive" && find . -mindepth 1 -printf '%P\n' | sort) >"$out/$1-files.txt"
  cp "$prefix/system.reg" "$out/$1-system.reg"
  cp "$prefix/user.reg" "$out/$1-user.reg"
}
snapshot before

# ---- The silent install, twice: the second (an update) removes the first copy by its uninstaller ----
for round in 1 2; do
  status=0
  "${wine_run[@]}" "$(printf 'Z:%s' "${setup//\//\\}")" /S >"$out/install-$round.txt" 2>&1 || status=$?
  wait_wine
  [ $status -eq 0 ] || fail "the silent install ($round) ended with status $status"
done
snapshot installed

# Every staged file under Program Files\Rangeguard, and by name those a user needs.
(cd "$stage" && find . -type f -printf '%P\n' | sort) >"$out/staged.txt"
while read -r rel; do
  cmp -s "$stage/$rel" "$install_dir/$rel" || fail "installed: $rel differs from the staged file or is missing"
done <"$out/staged.txt"
for rel in Uninstall.exe LICENSE.txt README.md bin/rangeguard.exe bin/rangeguard-setup.exe bin/rangeguard-map-setup.exe \
           share/rangeguard/Rangeguard_default.ini share/rangeguard/AltCol.txt share/rangeguard/Manual/Rangeguard_EN.html \
           share/rangeguard/Manual/Rangeguard_FR.html; do
  [ -f "$install_dir/$rel" ] || fail "installed: Program Files\\Rangeguard\\${rel//\//\\} is missing"
done
for entry in "Rangeguard" "Rangeguard settings" "Rangeguard map area" "Rangeguard manual"; do
  [ -f "$start_menu/$entry.lnk" ] || fail "installed: the Start menu entry \"$entry\" is missing"
done

# The registry, read from Wine's files (the server has written them): each key's values as text.
python3 - "$out" "$version" >"$out/registry-checks.txt" <<'PY' || fail "the registry after the install (below)"
import re, sys
out, version = sys.argv[1], sys.argv[2]
def read(path):
    keys, key = {}, None
    text = open(path, encoding="utf-8", errors="replace").read().replace("\\\n  ", "")
    for line in text.splitlines():
        m = re.match(r'^\[(.*)\](?: \d+)?$', line)
        if m:
            key = m.group(1).replace("\\\\", "\\").lower()
            keys[key] = {}
        elif key is not None and (line.startswith('"') or line.startswith("@")):
            name, _, value = line.partition("=") if line.startswith("@") else line[1:].partition('"=')
            keys[key]["@" if line.startswith("@") else name.replace("\\\\", "\\").lower()] = value
    return keys
def unquote(v):
    v = re.sub(r'^str\(\d\):', "", v)
    return v[1:-1].replace('\\"', '"').replace("\\\\", "\\") if v.startswith('"') else v
m = read(f"{out}/installed-system.reg")
bad = []
def expect(key, name, test, what):
    value = m.get(key.lower(), {}).get(name.lower())
    if value is None or not test(unquote(value)):
        bad.append(f"HKLM\\{key} {name}: {what}, found {value}")
u = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Rangeguard"
exe = r"C:\Program Files\Rangeguard\Uninstall.exe"
expect(u, "DisplayName", lambda v: v == "Rangeguard", "Rangeguard")
expect(u, "DisplayVersion", lambda v: v == version, version)
expect(u, "Publisher", lambda v: v != "", "a publisher")
expect(u, "UninstallString", lambda v: v == f'"{exe}"', f'"{exe}"')
expect(u, "QuietUninstallString", lambda v: v == f'"{exe}" /S', f'"{exe}" /S')
command = r'"C:\Program Files\Rangeguard\bin\rangeguard.exe" "%1"'
for ext, default in ((".igc", "Rangeguard.igc"), (".ftr", "Condor.Flight")):
    progid = "Rangeguard" + ext
    expect(rf"Software\Classes\{ext}", "@", lambda v, d=default: v == d, f"the default {default}")
    expect(rf"Software\Classes\{ext}\OpenWithProgids", progid, lambda v: True, f"{progid} among the classes")
    expect(rf"Software\Classes\{progid}\shell\open\command", "@", lambda v: v == command, command)
for ext in (".igc", ".ftr"):
    expect(r"Software\Classes\Applications\rangeguard.exe\SupportedTypes", ext, lambda v: True, "listed")
print("\n".join(bad) if bad else "the registry holds the install's keys")
sys.exit(1 if bad else 0)
PY
sed 's/^/windows_install_test: /' "$out/registry-checks.txt"

# ---- The demo from the installed program ----
if ! grep -qx rangeguard <<<"$shipped"; then
  echo "windows_install_test: the demo from the installed program waits for rangeguard.exe"
else
  linux_build=${RG_LINUX_BUILD:-build}
  if cmake --build "$linux_build" -j"$jobs" --target rangeguard rgdemo >"$out/demo-build.log" 2>&1; then
    RG_WINDOWS_PREFIX=$prefix RG_WINDOWS_PROGRAM='C:\Program Files\Rangeguard\bin\rangeguard.exe' \
      tools/windows_demo.sh "$linux_build" "$out" || fail "the demo from the installed program"
    wait_wine
    # The installed copy keeps its log with the user's files, not in the folder it was started in.
    user_home=$(find "$drive/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
    [ -f "$user_home/AppData/Roaming/Rangeguard/Rangeguard.log" ] && [ ! -f "$out/demo-compare/windows/batch/Rangeguard.log" ] ||
      fail "the installed rangeguard.exe wrote its log elsewhere than in %APPDATA%\Rangeguard: it does not know it is installed"
    (cd "$drive" && find "Program Files/Rangeguard" -mindepth 1 -printf '%P\n' | sort) >"$out/after-demo.txt"
    (cd "$drive" && grep '^Program Files/Rangeguard/' "$out/installed-files.txt" | sed 's|^Program Files/Rangeguard/||' ) |
      diff - "$out/after-demo.txt" >"$out/demo-wrote.txt" || fail "the demo wrote under Program Files: $(cat "$out/demo-wrote.txt")"
  else
    fail "the Linux programs of the demo do not build (log: $out/demo-build.log)"
  fi
fi

# ---- The user's own files, then the silent uninstall ----
# (The report goes to a folder of the user's on C:, not to Documents, which Wine links to the home folder.)
user_home=$(find "$drive/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
appdata=${user_home#"$drive/"}/AppData/Roaming/Rangeguard
mkdir -p "$drive/$appdata/Maps" "$drive/Flights"
printf 'Lang=EN\r\n' >"$drive/$appdata/Rangeguard.ini"
printf 'a terrain downloaded\n' >"$drive/$appdata/Maps/Slovenia3.trn"
printf 'flight;result\n' >"$drive/Flights/RangeguardReport_club.csv"
printf 'the club computer: ask Anne\r\n' >"$install_dir/club.txt"
user_files() { (cd "$drive" && find "$appdata" Flights "Program Files/Rangeguard/club.txt" -type f -exec md5sum {} + | sort); }
user_files >"$out/user-files.txt"

quiet=$(sed -n 's/^"QuietUninstallString"="\(.*\)"$/\1/p' "$out/installed-system.reg" | sed 's/\\"/"/g; s/\\\\/\\/g')
uninstaller=$(sed -n 's/^"\([^"]*\)".*/\1/p' <<<"$quiet")
arguments=$(sed -n 's/^"[^"]*" *//p' <<<"$quiet")
if [ -z "$uninstaller" ]; then
  fail "no QuietUninstallString to uninstall with"
else
  status=0
  # shellcheck disable=SC2086  # the string's arguments, split as Windows splits them (no quotes in them)
  "${wine_run[@]}" "$uninstaller" $arguments >"$out/uninstall.txt" 2>&1 || status=$?
  wait_wine
  [ $status -eq 0 ] || fail "the silent uninstall ended with status $status"
  # The uninstaller runs from a copy of itself in the Temp folder, which it leaves to be removed at the
  # next start of Windows; Wine's restart removes it likewise.
  "${wine_run[@]}" wineboot -r >/dev/null 2>&1 || true
  wait_wine
fi
snapshot after

# Files: after the uninstall the prefix holds what it held before, and besides only the user's files
# (with Rangeguard's folder, which holds one of them),
# the demo's (the simulator's installation in C:\Condor2) and Wine's Temp folders.
comm -13 "$out/before-files.txt" "$out/after-files.txt" |
  grep -v -E '^(users/[^/]+/AppData/Roaming/Rangeguard(/|$)|Flights(/RangeguardReport_club\.csv)?$|Program Files/Rangeguard(/club\.txt)?$|Condor2(/|$)|users/[^/]+/Temp/~nsu[0-9]*\.tmp$)' \
  >"$out/left.txt" || true
if [ -s "$out/left.txt" ]; then
  fail "the uninstall left: $(tr '\n' ' ' <"$out/left.txt")"
fi
(cd "$drive" && find users/*/Temp -mindepth 2 -path '*/~nsu*.tmp/*' | tr '\n' ' ') >"$out/temp-left.txt"
[ ! -s "$out/temp-left.txt" ] || fail "the uninstaller's copy is still in Temp: $(cat "$out/temp-left.txt")"
comm -23 "$out/before-files.txt" "$out/after-files.txt" >"$out/lost.txt" || true
[ ! -s "$out/lost.txt" ] || fail "files the prefix held before are gone: $(tr '\n' ' ' <"$out/lost.txt")"
user_files | diff "$out/user-files.txt" - >/dev/null || fail "the user's own files did not stay as they were"

# Registry: no key added since before the install but the demo's simulator (HKCU\Software\Condor2), no
# value of a key that stood before changed or added in our types' keys, and "rangeguard" nowhere.
python3 - "$out" >"$out/registry-left.txt" <<'PY' || fail "the registry after the uninstall: $(cat "$out/registry-left.txt")"
import re, sys
out = sys.argv[1]
def read(path):
    keys, key = {}, None
    for line in open(path, encoding="utf-8", errors="replace").read().replace("\\\n  ", "").splitlines():
        m = re.match(r'^\[(.*)\](?: \d+)?$', line)
        if m:
            key = m.group(1).lower()
            keys[key] = []
        elif key is not None and not line.startswith("#") and line.strip():
            keys[key].append(line)
    return keys
bad = []
for hive, allowed in (("system", ()), ("user", (r"software\\condor2",))):
    before, after = read(f"{out}/before-{hive}.reg"), read(f"{out}/after-{hive}.reg")
    for key in sorted(set(after) - set(before)):
        if key not in allowed:
            bad.append(f"{hive}: key [{key}] added")
    for key in sorted(after):
        if re.search(r"\\\.(igc|ftr)(\\|$)", key) and after[key] != before.get(key):
            bad.append(f"{hive}: [{key}] now {after[key]}, before {before.get(key)}")
        for line in after[key]:
            if "rangeguard" in (key + line).lower():
                bad.append(f"{hive}: [{key}] {line}")
print("; ".join(bad) if bad else "nothing of ours is left in the registry")
sys.exit(1 if bad else 0)
PY
sed 's/^/windows_install_test: /' "$out/registry-left.txt"

echo "windows_install_test: $(wc -l <"$out/staged.txt") files installed and removed; $(( $(date +%s) - start )) s"
if [ $failures -gt 0 ]; then
  echo "windows_install_test: $failures checks failed (files in $out)" >&2
  exit 1
fi
echo "windows_install_test: the silent install, its checks and the uninstall hold"
