#!/usr/bin/env bash
# zkrepair against cp on the same damaged recording (sizes zeroed, no index, cut short), both
# writing a new file beside it and flushing it to the disk, with the input in the page cache.
# Also the peak memory of zkrepair on a quarter-size file and on the full one: it must not grow
# with the file. Target: within 2x the time of cp.
# Usage: bench/zkrepair.sh [SIZE_MB]   (default 1024)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
size=${1:-1024}
"$root/scripts/build" >/dev/null
work=$(mktemp -d "${TMPDIR:-/var/tmp}/zkrepair-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bin/repair_bench_make" "$work/big.avi" "$size"
"$build/bin/repair_bench_make" "$work/quarter.avi" $((size / 4))
cat "$work/big.avi" "$work/quarter.avi" >/dev/null

seconds() { /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -n 1; }
best_cp=999999
best_repair=999999
for run in 1 2 3; do
  rm -f "$work/copy.avi" "$work/fixed.avi"
  read -r t _ < <(seconds sh -c "cp '$work/big.avi' '$work/copy.avi' && sync '$work/copy.avi'")
  best_cp=$(awk -v a="$best_cp" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  read -r t rss < <(seconds "$build/bin/zkrepair" "$work/big.avi" -o "$work/fixed.avi")
  best_repair=$(awk -v a="$best_repair" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  big_rss=$rss
done
read -r _ quarter_rss < <(seconds "$build/bin/zkrepair" "$work/quarter.avi" -o "$work/fixed_quarter.avi")
"$build/bin/zkrepair" "$work/big.avi" -o "$work/fixed.avi" | head -c 300; echo
awk -v c="$best_cp" -v r="$best_repair" -v s="$size" -v q="$quarter_rss" -v b="$big_rss" 'BEGIN {
  printf "%d MB: zkrepair %.2f s, cp + sync %.2f s, ratio %.2f (target <= 2.0)\n", s, r, c, r / c;
  printf "zkrepair peak memory: %d KB on %d MB, %d KB on %d MB\n", q, s / 4, b, s;
  exit (r <= 2.0 * c && b < q * 1.5 + 4096) ? 0 : 1 }'
