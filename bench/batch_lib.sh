# shellcheck shell=bash disable=SC2034  # base, new, rounds, data and work are for the caller
# Shared by bench/batch_rows.sh, bench/batch_at_once_rows.sh and bench/batch_airspace_rows.sh (sourced,
# not run): their arguments, the sample files and programs they need, their working folder and the
# statistics of their rows.
#
# On sourcing, with `here` (the source folder), `default_rounds` and `work_name` set by the caller:
# reads BASE_BUILD [NEW_BUILD [ROUNDS]] into base, new and rounds and the sample folder into data;
# stops with status 2 when a program or sample file is missing; makes the working folder `work`
# (removed at the exit, or kept in RG_BATCH_KEEP).
base=$(cd "${1:?usage: bench/$(basename "$0") BASE_BUILD [NEW_BUILD [ROUNDS]]}" && pwd)
new=$(cd "${2:-$here/build}" && pwd)
rounds=${3:-$default_rounds}
data=${RANGEGUARD_TEST_DATA:-$here/tests/data}
for b in "$base" "$new"; do [ -x "$b/app/rangeguard" ] || { echo "missing $b/app/rangeguard (build it first)"; exit 2; }; done
for f in dem/DEMO.DEM igc/DEMO.IGC cup/DEMO_points.cup openair/DEMO.txt; do
  [ -f "$data/$f" ] || { echo "missing sample file $data/$f"; exit 2; }
done
command -v python3 >/dev/null || { echo "missing python3 (the children's resource use)"; exit 2; }
data=$(cd "$data" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/$work_name.XXXXXX")
if [ -n "${RG_BATCH_KEEP:-}" ]; then
  trap 'mkdir -p "$RG_BATCH_KEEP" && cp -r "$work"/. "$RG_BATCH_KEEP"/ && rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi

# The median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) {print "nan"; exit} print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# A / B with two decimals; "-" when B is not above 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
