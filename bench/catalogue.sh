#!/usr/bin/env bash
# The catalogue against the plain tools:
#  - opening a folder of 10,000 recordings and filling the list, against
#    `find DIR -name '*.avi' | sort` on the same folder (target: within 2x);
#  - listing the recordings of a private partition: time and peak memory of the whole process
#    (target for 100,000 recordings: under 1 s and under 100 MB; run with COUNT 100000);
#  - exporting a 1 GB recording from a card image, against dd copying the same bytes to a
#    file with fsync (target: at least 0.9 of dd's throughput).
# Usage: bench/catalogue.sh [COUNT] [EXPORT_MB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
count=${1:-10000}
export_mb=${2:-1024}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

best_of_3() {  # prints the best wall time of a command, in seconds
  local best=1000000 start end
  for _ in 1 2 3; do
    start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { d = e - s; print (d < b) ? d : b }')
  done
  echo "$best"
}

read -r rows ours < <("$build/bin/catalogue_bench" folder "$work/folder" "$count" | tail -n 1)
find_list() { find "$work/folder" -name '*.avi' | sort; }
theirs=$(best_of_3 find_list)
awk -v r="$rows" -v o="$ours" -v t="$theirs" 'BEGIN {
  printf "folder: %d rows in %.3f s, find | sort %.3f s, ratio %.2f (target <= 2.00)\n", r, o, t, o / t;
  exit (o / t <= 2) ? 0 : 1 }' || status=1

"$build/bin/catalogue_bench" kvfs "$work/list.img" "$count" >/dev/null 2>&1  # prepares the card
/usr/bin/time -f "%M" -o "$work/rss" "$build/bin/catalogue_bench" kvfs "$work/list.img" "$count" \
  >"$work/kvfs.out" 2>/dev/null
read -r rows ours < <(tail -n 1 "$work/kvfs.out")
rss=$(cat "$work/rss")
awk -v r="$rows" -v o="$ours" -v m="$rss" 'BEGIN {
  printf "kvfs: %d rows listed in %.3f s, peak %.0f MB (target < 1 s, < 100 MB)\n", r, o, m / 1024;
  exit (o < 1 && m / 1024 < 100) ? 0 : 1 }' || status=1

read -r offset bytes _ < <("$build/bin/kvfs_read_bench" "$work/export.img" "$export_mb")
read -r _ ours < <("$build/bin/catalogue_bench" export "$work/export.img" "$work/out" | tail -n 1)
blocks=$((bytes / 262144))
dd_copy() {
  dd if="$work/export.img" of="$work/dd.avi" bs=262144 skip="$offset" count="$blocks" \
    iflag=skip_bytes conv=fsync status=none
}
theirs=$(best_of_3 dd_copy)
awk -v b="$bytes" -v o="$ours" -v t="$theirs" 'BEGIN {
  ro = b / o / 1048576; rt = b / t / 1048576;
  printf "export: %.0f MB/s, dd %.0f MB/s, ratio %.2f (target >= 0.90)\n", ro, rt, ro / rt;
  exit (ro / rt >= 0.9) ? 0 : 1 }' || status=1
exit $status
