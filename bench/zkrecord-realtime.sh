#!/usr/bin/env bash
# How fast the recorder simulator makes a full-size recording: two cameras (1920x1080 and
# 1280x720) at 30 fps with AAC sound and driving records, 60 seconds of recording.
# Target: done in under 3x real time (180 s). Usage: bench/zkrecord-realtime.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-60}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s.%N)
"$build/bin/zkrecord" record "$work/NORMAL_20260512_083000.avi" --channels 2 \
  --seconds "$seconds" --size 1920x1080,1280x720 --fps 30 --codec h264 --audio aac
end=$(date +%s.%N)
size=$(stat -c %s "$work/NORMAL_20260512_083000.avi")
awk -v s="$start" -v e="$end" -v len="$seconds" -v size="$size" 'BEGIN {
  took = e - s; factor = took / len;
  printf "%d s of recording in %.1f s (%.2fx real time, %.1f MB; target < 3.00x)\n",
         len, took, factor, size / 1048576;
  exit (factor < 3) ? 0 : 1 }'
