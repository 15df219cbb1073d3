#!/usr/bin/env bash
# The window thread's cost of the driving data on each 100 ms playback tick, timed event by event
# in the real main window with a map service on 127.0.0.1: the tick itself (time display, the
# marker's script call, the labels' texts), the labels' and the map's painting, and the window's
# repaint with the G-sensor strip. Runs under xvfb-run (or the current display); the same run
# without a map page is shown beside it.
# Target: under 2 ms per tick for both together.
# Usage: bench/map-tick.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-10}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/rec" "$work/run" && chmod 700 "$work/run"
"$build/bin/zkrecord" record "$work/rec/NORMAL_20260512_083000.avi" --channels 2 \
  --seconds $((seconds * 2 + 10)) --size 640x360,320x180 --fps 30 >/dev/null
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" ZK_AUDIO_SINK=fakesink ZK_DATA_DIR="$build/bin"
run=("$build/bin/map_tick_bench" "$work/rec" "$seconds")
if [[ -z "${DISPLAY:-}" ]]; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi
"${run[@]}" 2>/dev/null | tee "$work/out" | grep -v '^RESULT'
read -r _ _ map _ strip _ total < <(grep '^RESULT' "$work/out")  # "RESULT tick T paint P total S"
awk -v m="$map" -v s="$strip" -v t="$total" 'BEGIN {
  printf "per tick: tick, labels and map %.3f ms + window repaint with the strip %.3f ms = %.3f ms (target < 2 ms)\n", m, s, t;
  exit (t < 2.0) ? 0 : 1 }'
