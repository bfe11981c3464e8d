#!/usr/bin/env bash
# The installed copy. `cmake --install` into a temporary prefix puts the programs, their data, the
# desktop entries with their icon and flight file types, the manual pages and the bash completions where
# a Linux desktop looks for them; the installed program, started from another folder, finds its data
# under its prefix and checks the demo's flights exactly as the program of the build tree does; CPack's
# Debian package holds the same files under /usr and names the libraries the programs need.
# usage: install_test.sh BUILD_DIR RGDEMO. Exit status 77 (skipped) when a tool it names is missing.
set -uo pipefail
build=$1 rgdemo=$2
for tool in desktop-file-validate update-mime-database man dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "install_test: skipped: $tool is not installed (test.sh installs it: tools/packages.sh tests)"; exit 77; }
done
# Installs of the build tree take turns (tests/install/locked_install.sh): this test holds the turn from
# its install to its package's.
exec 9>"$build/install.lock"
flock 9
tmp=$(mktemp -d)
# An install (and CPack's) writes its lists of files and folders into the build folder
# (install_manifest.txt, install_folders.txt), which the README's removal of an installed copy reads:
# those there before the test are put back.
mkdir "$tmp/lists"
for list in install_manifest.txt install_folders.txt; do
  [ -f "$build/$list" ] && cp -p "$build/$list" "$tmp/lists/"
done
restore() {
  for list in install_manifest.txt install_folders.txt; do
    if [ -f "$tmp/lists/$list" ]; then cp -p "$tmp/lists/$list" "$build/$list"; else rm -f "$build/$list"; fi
  done
  rm -rf "$tmp"
}
trap restore EXIT
failures=0
# Each step says when it starts (a step that hangs is named in the test's output), and no program runs
# for more than two minutes (the package: ten).
step() { echo "install_test: $(date +%T) $*"; }
fail() { echo "install_test: FAILED: $*" >&2; failures=$((failures + 1)); }
prefix=$tmp/prefix
step "cmake --install into $prefix"
timeout 120 cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install"; exit 1; }

programs=(rangeguard rangeguard-setup rangeguard-map-setup rgprobe)
files=(share/rangeguard/Rangeguard_default.ini share/rangeguard/AltCol.txt share/rangeguard/silhouette.txt
  share/rangeguard/Splash_EN.bmp share/rangeguard/Manual/Rangeguard_EN.html share/rangeguard/Manual/Rangeguard_FR.html
  share/applications/rangeguard.desktop share/applications/rangeguard-setup.desktop
  share/applications/rangeguard-map-setup.desktop share/mime/packages/rangeguard.xml
  share/icons/hicolor/scalable/apps/rangeguard.svg share/icons/hicolor/48x48/apps/rangeguard.png
  share/doc/rangeguard/copyright share/doc/rangeguard/changelog.gz)
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not installed"
  files+=("share/man/man1/$p.1.gz" "share/bash-completion/completions/$p")
done
for f in "${files[@]}"; do [ -s "$prefix/$f" ] || fail "$f is not installed"; done

step "desktop entries and file types"
# The desktop entries are valid, start an installed program, and the map window's takes the flight
# file types, which the shared MIME database reads from the installed XML (IGC in either case).
for d in "$prefix"/share/applications/*.desktop; do
  desktop-file-validate "$d" || fail "$d is not a valid desktop entry"
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$d")
  [ -x "$prefix/bin/$exe" ] || fail "$d starts $exe, which is not installed"
  [ "$(sed -n 's/^Icon=//p' "$d")" = rangeguard ] || fail "$d has not the icon rangeguard"
done
grep -q '^Exec=rangeguard %f$' "$prefix/share/applications/rangeguard.desktop" || fail "the window's entry takes no file"
update-mime-database "$prefix/share/mime" >"$tmp/mime.log" 2>&1 || { cat "$tmp/mime.log"; fail "update-mime-database"; }
for type in application/x-igc application/x-condor-ftr; do
  grep -q "MimeType=.*$type;" "$prefix/share/applications/rangeguard.desktop" || fail "the window's entry lacks $type"
done
grep -q ':application/x-igc:\*\.igc$' "$prefix/share/mime/globs2" || fail "*.igc is not application/x-igc"
grep -q ':application/x-condor-ftr:\*\.ftr$' "$prefix/share/mime/globs2" || fail "*.ftr is not application/x-condor-ftr"

step "manual pages and completions"
# Each manual page shows every line of the program's help; each completion offers its options.
for p in "${programs[@]}"; do
  args=(--help)
  case "$p" in rangeguard-*) args=(--help -EN) ;; esac
  help=$(cd "$tmp" && LANG=C timeout 120 "$prefix/bin/$p" "${args[@]}")
  page=$(MANWIDTH=250 man -l "$prefix/share/man/man1/$p.1.gz" 2>/dev/null | col -bx)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$page" || fail "the manual page of $p has no $section section"
  done
  grep -qE '[0-9]{4}-[0-9]{2}-[0-9]{2}' <<<"$(tail -1 <<<"$page")" || fail "the manual page of $p has no date"
  while IFS= read -r line; do
    line=$(printf '%s' "$line" | sed 's/^ *//')
    [ -z "$line" ] || grep -qF -- "$line" <<<"$page" || fail "the manual page of $p lacks: $line"
  done <<<"$help"
done
complete_words() {  # program, words typed: what the completion offers for the last one
  local program=$1
  shift
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); "_${COMP_WORDS[0]//-/_}" 2>/dev/null; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$prefix/share/bash-completion/completions/$program" "$program" "$@"
}
[ "$(complete_words rangeguard -geo)" = -geojson ] || fail "rangeguard -geo does not complete to -geojson"
[ "$(complete_words rangeguard -ma)" = -map: ] || fail "rangeguard -ma does not complete to -map:"
[ "$(complete_words rangeguard-setup --ans)" = --answers ] || fail "rangeguard-setup --ans does not complete"
[ "$(complete_words rgprobe glid)" = glide ] || fail "rgprobe glid does not complete to the command glide"
touch "$tmp/settings.ini"
[ "$(cd "$tmp" && complete_words rangeguard -I sett)" = settings.ini ] || fail "rangeguard -I does not complete a file"

# The demo, checked by the program of the build tree, then by the installed one started from / with
# another home: the same report, summaries and GeoJSON files.
step "the demo, by the built and the installed program"
timeout 120 "$rgdemo" "$tmp/demo" >"$tmp/rgdemo.log" 2>&1 || { cat "$tmp/rgdemo.log"; fail "rgdemo"; exit 1; }
demo=$tmp/demo
run_demo() {  # program, report: the demo's batch run, as demo.sh makes it, from an empty working folder
  local program=$1 report=$2
  printf 'save %s\n' "$report" >"$tmp/answers.txt"
  rm -rf "$tmp/work" && mkdir "$tmp/work"
  (cd "$tmp/work" && env -u DISPLAY -u RANGEGUARD_DIALOGS -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    HOME="$tmp/home" WINEPREFIX="$demo/wine" LANG=C LC_ALL=C RANGEGUARD_DIALOG_SCRIPT="$tmp/answers.txt" \
    timeout 120 "$program" -B -geojson -I "$demo/Rangeguard.ini" "$demo/flights/local_flight.ftr" \
    "$demo/flights/behind_the_ridge.igc" >"$report.console" 2>&1)
}
mkdir -p "$tmp/home" "$tmp/built" "$tmp/installed"
run_demo "$build/app/rangeguard" "$tmp/built/report.csv" || fail "the built program's demo run: status $?"
cp "$demo"/flights/*_SUMMARY.txt "$demo"/flights/*.geojson "$tmp/built/"
rm -f "$demo"/flights/*_SUMMARY.txt "$demo"/flights/*.geojson
# What the prefix holds before the installed program runs: it must hold the same after.
before=$(cd "$prefix" && find . | sort)
run_demo "$prefix/bin/rangeguard" "$tmp/installed/report.csv" || { cat "$tmp/installed/report.csv.console"; fail "the installed program's demo run: status $?"; }
cp "$demo"/flights/*_SUMMARY.txt "$demo"/flights/*.geojson "$tmp/installed/"
# An installed copy (the program in <prefix>/bin with <prefix>/share/rangeguard beside it, here one this
# user may write, as ~/.local or /usr run as root) writes its log under $XDG_STATE_HOME (by default
# ~/.local/state/rangeguard), nothing beside the program and nothing in the folder it is started from.
[ -s "$tmp/home/.local/state/rangeguard/Rangeguard.log" ] || fail "the installed program's log is not in ~/.local/state/rangeguard"
[ -z "$(ls -A "$tmp/work")" ] || fail "the installed program wrote in the folder it was started from: $(ls -A "$tmp/work")"
[ "$(cd "$prefix" && find . | sort)" = "$before" ] ||
  fail "the installed program wrote into its prefix: $(diff <(echo "$before") <(cd "$prefix" && find . | sort) | grep '^>')"
for f in "$tmp"/built/*; do
  case "$f" in *.console) continue ;; esac
  cmp -s "$f" "$tmp/installed/${f##*/}" || { diff "$f" "$tmp/installed/${f##*/}" | head -20; fail "${f##*/} differs"; }
done
[ "$(grep -c '^R[GL],' "$tmp/installed/report.csv")" -eq 2 ] || fail "the installed program's report has not both flights"

# With no settings named, the installed program makes its settings from the template of its prefix
# (share/rangeguard/Rangeguard_default.ini; none lies beside it): in the user's configuration folder, or
# beside the program when the user may write its folder (root here, or a prefix such as ~/.local).
step "the settings made from the template"
printf 'cancel\ncancel\ncancel\ncancel\n' >"$tmp/cancel.txt"
(cd / && env -u DISPLAY -u RANGEGUARD_DIALOGS -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
  HOME="$tmp/home2" LANG=C LC_ALL=C RANGEGUARD_DIALOG_SCRIPT="$tmp/cancel.txt" timeout 120 "$prefix/bin/rangeguard" -B \
  >"$tmp/template.console" 2>&1)
[ ! -e "$prefix/bin/Rangeguard_default.ini" ] || fail "a settings template lies beside the installed program"
made="$tmp/home2/.config/rangeguard/Rangeguard.ini"
if [ -s "$made" ]; then
  key=$(grep -m1 -o '^[A-Za-z_/.]*=' "$prefix/share/rangeguard/Rangeguard_default.ini")
  grep -q "^$key" "$made" || fail "the settings made hold not the template's $key"
else
  cat "$tmp/template.console"
  fail "the installed program made no settings file from its template in ~/.config/rangeguard"
fi
[ ! -e "$prefix/bin/Rangeguard.ini" ] || fail "the installed program made its settings beside itself"
[ -s "$tmp/home2/.local/state/rangeguard/Rangeguard.log" ] || fail "no log in ~/.local/state/rangeguard"

# The XDG variables, when set, name the folders of the settings and of the logs; nothing goes below HOME.
step "the XDG folders named by the environment"
mkdir -p "$tmp/xdg/config" "$tmp/xdg/data" "$tmp/xdg/state" "$tmp/work2"
(cd "$tmp/work2" && env -u DISPLAY -u RANGEGUARD_DIALOGS HOME="$tmp/home3" XDG_CONFIG_HOME="$tmp/xdg/config" \
  XDG_DATA_HOME="$tmp/xdg/data" XDG_STATE_HOME="$tmp/xdg/state" LANG=C LC_ALL=C \
  RANGEGUARD_DIALOG_SCRIPT="$tmp/cancel.txt" timeout 120 "$prefix/bin/rangeguard" -B >"$tmp/xdg.console" 2>&1)
[ -s "$tmp/xdg/config/rangeguard/Rangeguard.ini" ] || fail "no settings in \$XDG_CONFIG_HOME/rangeguard"
[ -s "$tmp/xdg/state/rangeguard/Rangeguard.log" ] || fail "no log in \$XDG_STATE_HOME/rangeguard"
[ ! -e "$tmp/home3" ] || fail "the run wrote below HOME although the XDG variables were set: $(cd "$tmp/home3" && find .)"
[ -z "$(ls -A "$tmp/work2")" ] || fail "the run wrote in the folder it was started from: $(ls -A "$tmp/work2")"
# The probe finds the elevation colour table of its prefix too: its relief image of the demo's terrain
# is the build tree's probe's.
trn=$demo/wine/drive_c/Condor2/Landscapes/RGDemo/RGDemo.trn
step "the probe's relief image"
(cd / && timeout 120 "$build/tools/rgprobe/rgprobe" relief "$trn" "$tmp/built/relief.png" >/dev/null) || fail "the built rgprobe's relief"
(cd / && timeout 120 "$prefix/bin/rgprobe" relief "$trn" "$tmp/installed/relief.png" >/dev/null) || fail "the installed rgprobe's relief"
cmp -s "$tmp/built/relief.png" "$tmp/installed/relief.png" || fail "the installed rgprobe's relief image differs"

# The Debian package: the same files under /usr, the libraries named.
step "the Debian package"
timeout 600 cpack --config "$build/CPackConfig.cmake" -B "$tmp/pack" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$(ls "$tmp"/pack/rangeguard_*.deb 2>/dev/null | head -1)
if [ -n "$deb" ]; then
  listing=$(dpkg-deb -c "$deb")
  for f in "${files[@]}" bin/rangeguard bin/rgprobe share/man/man1/rangeguard.1.gz; do
    grep -q " \./usr/$f\$" <<<"$listing" || fail "the package lacks /usr/$f"
  done
  # The package's own scripts update the desktop's file types and menu on install and removal.
  mkdir "$tmp/control"
  dpkg-deb -e "$deb" "$tmp/control"
  for script in postinst postrm; do
    for tool in update-mime-database update-desktop-database; do
      grep -q "$tool" "$tmp/control/$script" 2>/dev/null || fail "the package's $script does not run $tool"
    done
  done
  # Its program, run as this user (root in CI) from a working folder, writes nothing in usr/bin, nor in
  # that folder: everything goes to the user's folders.
  mkdir "$tmp/root" "$tmp/work3"
  dpkg-deb -x "$deb" "$tmp/root"
  (cd "$tmp/work3" && env -u DISPLAY -u RANGEGUARD_DIALOGS -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    HOME="$tmp/home4" LANG=C LC_ALL=C RANGEGUARD_DIALOG_SCRIPT="$tmp/cancel.txt" timeout 120 "$tmp/root/usr/bin/rangeguard" -B \
    >"$tmp/package.console" 2>&1)
  [ "$(ls "$tmp/root/usr/bin")" = "$(printf '%s\n' rangeguard rangeguard-map-setup rangeguard-setup rgprobe)" ] ||
    fail "the packaged program wrote beside itself: $(ls "$tmp/root/usr/bin")"
  [ -z "$(ls -A "$tmp/work3")" ] || fail "the packaged program wrote in the folder it was started from"
  [ -s "$tmp/home4/.config/rangeguard/Rangeguard.ini" ] || fail "the packaged program made no settings in ~/.config"
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libfltk1.3 libfreetype6 fonts-liberation; do
    grep -q "$lib" <<<"$depends" || fail "the package's Depends lacks $lib: $depends"
  done
else
  fail "cpack made no rangeguard_*.deb"
fi

step "done"
if [ "$failures" -gt 0 ]; then
  echo "install_test: $failures failures"
  exit 1
fi
echo "install_test: the installed copy and the package hold every file, and the installed program checks the demo"
