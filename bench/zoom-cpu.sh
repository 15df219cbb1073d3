#!/usr/bin/env bash
# What the zoom window costs while shown (25 refreshes a second over a moving picture), counted
# as the viewer's CPU plus the X server's, against the same time with it hidden, under Xvfb.
# Target: under 5 % of one core.
# Usage: bench/zoom-cpu.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-10}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'kill "$xpid" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
DISPLAY=$display ZK_BENCH_X_PID=$xpid QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
  "$build/bin/zoom_bench" "$seconds" 2>/dev/null | tee "$work/out" | grep -v '^RESULT'
read -r _ extra < <(grep '^RESULT' "$work/out")
awk -v e="$extra" 'BEGIN { printf "the zoom window costs %.2f%% of one core while shown (target < 5%%)\n", e; exit (e < 5) ? 0 : 1 }'
