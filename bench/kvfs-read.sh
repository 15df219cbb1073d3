#!/usr/bin/env bash
# Throughput of reading a 200 MB recording through ZK_KvFS_File_Read against reading the same
# bytes of the image with dd (256 KiB blocks, best of 3 each, page cache warm for both).
# Target: kvfs at least 0.9 of dd. Usage: bench/kvfs-read.sh [SIZE_MB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
size_mb=${1:-200}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image="$work/card.img"

read -r offset bytes kvfs_seconds < <("$build/bin/kvfs_read_bench" "$image" "$size_mb")
blocks=$((bytes / 262144))
dd_best=1000000
for _ in 1 2 3; do
  start=$(date +%s.%N)
  dd if="$image" of=/dev/null bs=262144 skip="$offset" count="$blocks" iflag=skip_bytes status=none
  end=$(date +%s.%N)
  dd_best=$(awk -v s="$start" -v e="$end" -v b="$dd_best" 'BEGIN { d = e - s; print (d < b) ? d : b }')
done
awk -v bytes="$bytes" -v k="$kvfs_seconds" -v d="$dd_best" 'BEGIN {
  kv = bytes / k / 1048576; dd = bytes / d / 1048576; ratio = kv / dd;
  printf "kvfs %.0f MB/s, dd %.0f MB/s, ratio %.2f (target >= 0.90)\n", kv, dd, ratio;
  exit (ratio >= 0.9) ? 0 : 1 }'
