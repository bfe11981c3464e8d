#!/usr/bin/env bash
# An install of the build tree for a test, one at a time: `cmake --install` writes its lists of files
# and folders (install_manifest.txt, install_folders.txt) into the build folder, where the README's
# removal of an installed copy reads them, so tests installing at once would read each other's lists.
# Under a lock of the build folder, the lists there are kept, the tree is installed into PREFIX, the
# lists it wrote are copied into LISTS (when given), and the lists kept are put back.
#   locked_install.sh CMAKE BUILD PREFIX [LISTS]
# (CMAKE: the cmake program; the caller's PATH may hold no program, so the system's folders are added.)
set -euo pipefail
PATH=$PATH:/usr/bin:/bin
cmake=$1
build=$2
prefix=$3
lists=${4:-}
exec 9>"$build/install.lock"
flock 9
kept=$(mktemp -d)
trap 'rm -rf "$kept"' EXIT
for list in install_manifest.txt install_folders.txt; do
  if [ -f "$build/$list" ]; then cp -p "$build/$list" "$kept/"; fi
done
status=0
timeout 120 "$cmake" --install "$build" --prefix "$prefix" || status=$?
if [ "$status" -eq 0 ] && [ -n "$lists" ]; then
  mkdir -p "$lists"
  for list in install_manifest.txt install_folders.txt; do cp -p "$build/$list" "$lists/"; done
fi
for list in install_manifest.txt install_folders.txt; do
  if [ -f "$kept/$list" ]; then cp -p "$kept/$list" "$build/$list"; else rm -f "$build/$list"; fi
done
exit "$status"
