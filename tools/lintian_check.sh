#!/usr/bin/env bash
# The Debian package as Debian checks it: makes the CPack package of a build tree (cpack -G DEB) and runs
# lintian on it and `mandoc -T lint` on each manual page it holds; any error or warning of either fails.
# usage: tools/lintian_check.sh [BUILD_DIR]   (default build/; the tree is brought up to date first).
# Needs lintian, mandoc and dpkg-dev (tools/packages.sh ci); exit status 77 when one is missing.
set -uo pipefail
build=${1:-build}
for tool in lintian mandoc dpkg-deb cpack; do
  command -v "$tool" >/dev/null 2>&1 || { echo "lintian_check: skipped: $tool is not installed" >&2; exit 77; }
done
[ -f "$build/CPackConfig.cmake" ] || { echo "lintian_check: $build is not a configured build tree" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$tmp/pack" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/pack/rangeguard_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$tmp/cpack.log"; echo "lintian_check: cpack made no package" >&2; exit 1; }
failures=0
# Errors and warnings only (lintian's informational and pedantic tags are not asked for).
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1; then
  failures=$((failures + 1))
fi
if grep -E '^[EW]: ' "$tmp/lintian.txt"; then failures=$((failures + 1)); fi
mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
pages=("$tmp"/root/usr/share/man/man1/*)
[ -e "${pages[0]}" ] || { echo "lintian_check: the package holds no manual page" >&2; failures=$((failures + 1)); }
for page in "${pages[@]}"; do
  [ -e "$page" ] || continue
  out=$(mandoc -T lint "$page" 2>&1) || true
  if [ -n "$out" ]; then
    printf '%s\n' "$out" | sed "s|$tmp/root||"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -gt 0 ]; then
  cat "$tmp/lintian.txt"
  echo "lintian_check: FAILED ($(basename "$deb"))"
  exit 1
fi
echo "lintian_check: $(basename "$deb"): no lintian error or warning; its manual pages pass mandoc -T lint"
