#!/usr/bin/env bash
# kvfs check of a 32 GB card image against reading the same recording bytes with dd: check
# reads every stored recording once and sums its CRC, so it runs at disk speed whatever the
# number of files (target: at most 1.5x dd's time, or at least 1 GB/s where the disk outruns
# the CRC-32 itself: ten times the fastest card reader). Both read from the disk, not the page cache,
# when the caches can be dropped (root); otherwise both read cached bytes and the CRC shows.
# Usage: bench/kvfs-check.sh [FILES] [FILE_MB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
files=${1:-60}
file_mb=${2:-16}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
img="$work/card.img"
"$build/bin/kvfs" mkimage "$img" 32768
"$build/bin/kvfs" format "$img" --fat-mb 0 >/dev/null
head -c $((file_mb * 1048576)) /dev/urandom >"$work/rec.avi"
for ((i = 0; i < files; ++i)); do
  "$build/bin/kvfs" put "$img" NORMAL "$work/rec.avi" --name "NORMAL_$i.avi" >/dev/null
done
# The recordings lie one after another from the first slot on; dd reads that many bytes there.
read -r start < <("$build/bin/kvfs" dump "$img" | awk '/^partition 1:/ { gsub(",", ""); print $6 }')
read -r data slot < <("$build/bin/kvfs" dump "$img" |
  awk '/^folder 0 NORMAL/ { for (i = 1; i <= NF; ++i) { if ($i == "data") d = $(i + 2); if ($i == "slot" && $(i + 1) == "sectors") s = $(i + 2) } } END { gsub(",", "", d); print d, s }')
cold=no
if sync && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then cold=yes; fi
best_of_3() {
  local best=1000000 s e
  for _ in 1 2 3; do
    if [[ $cold == yes ]]; then sync; echo 3 >/proc/sys/vm/drop_caches; fi
    s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
    best=$(awk -v s="$s" -v e="$e" -v b="$best" 'BEGIN { d = e - s; print (d < b) ? d : b }')
  done
  echo "$best"
}
dd_read() {
  dd if="$img" of=/dev/null bs=1M iflag=skip_bytes,count_bytes skip=$(((start + data) * 512)) \
    count=$((files * slot * 512)) status=none
}
ours=$(best_of_3 "$build/bin/kvfs" check "$img")
theirs=$(best_of_3 dd_read)
awk -v n="$files" -v m="$file_mb" -v o="$ours" -v t="$theirs" -v c="$cold" 'BEGIN {
  rate = n * m / o;
  printf "check: %d recordings (%d MB) of a 32 GB card in %.3f s (%.0f MB/s), dd %.3f s, ratio %.2f (target <= 1.50 or >= 1000 MB/s; cold cache: %s)\n",
         n, n * m, o, rate, t, o / t, c;
  exit (o / t <= 1.5 || rate >= 1000) ? 0 : 1 }'
