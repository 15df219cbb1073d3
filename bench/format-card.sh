#!/usr/bin/env bash
# Formats a 32 GB card image (sparse) with kvfs format: partitions, the private partition's
# folders and the FAT file system. Target: under 10 s; the best of three runs is reported.
# Usage: bench/format-card.sh [SIZE_GB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
size_gb=${1:-32}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
best=1000000
for _ in 1 2 3; do
  rm -f "$work/card.img"
  "$build/bin/kvfs" mkimage "$work/card.img" $((size_gb * 1024))
  start=$(date +%s.%N)
  "$build/bin/kvfs" format "$work/card.img" >/dev/null
  end=$(date +%s.%N)
  best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { d = e - s; print (d < b) ? d : b }')
done
awk -v b="$best" -v g="$size_gb" 'BEGIN {
  printf "format: a %d GB card in %.2f s (target < 10 s)\n", g, b; exit (b < 10) ? 0 : 1 }'
