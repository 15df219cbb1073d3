#!/usr/bin/env bash
# CPU time of playing a recording (1920x1080 + 1280x720, 30 fps, AAC) at normal speed through
# the playback graph into two offscreen panes, against a plain gst-launch pipeline that only
# demuxes and decodes the same file at the same pace, for the encoder's ultrafast and medium
# presets. Target: at most 1.15x the decode-only CPU, with every frame reaching its pane.
# Usage: bench/playback-cpu.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-60}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# Both kinds of H.264 a user meets: our recorder's ultrafast encoding, and the encoder's default
# (medium) preset that other recorders and muxers write, which is cheaper to decode.
for preset in ultrafast medium; do
file="$work/NORMAL_20260512_083000_$preset.avi"
echo "preset $preset:"
"$build/bin/zkrecord" record "$file" --channels 2 --seconds "$seconds" \
  --size 1920x1080,1280x720 --fps 30 --codec h264 --audio aac --preset "$preset"

read -r ours frames1 frames2 played < <(ZK_AUDIO_SINK=fakesink QT_QPA_PLATFORM=offscreen \
  "$build/bin/playback_bench" "$file" | tail -n 1)
read -r hidden _ < <(ZK_BENCH_HIDDEN=1 ZK_AUDIO_SINK=fakesink QT_QPA_PLATFORM=offscreen \
  "$build/bin/playback_bench" "$file" | tail -n 1)

decode_only() {
  gst-launch-1.0 -q filesrc location="$file" ! avidemux name=d \
    d.video_0 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true \
    d.video_1 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true \
    d.audio_0 ! queue ! aacparse ! avdec_aac ! fakesink sync=true >/dev/null
}
theirs=$( { decode_only; times; } | tail -n 1 | awk '{
  split($1, u, /[ms]/); split($2, s, /[ms]/); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
expected=$((seconds * 30))
awk -v o="$ours" -v h="$hidden" -v t="$theirs" -v f1="$frames1" -v f2="$frames2" -v e="$expected" -v p="$played" 'BEGIN {
  printf "played %.1f s: %.2f s CPU, decode only %.2f s CPU, ratio %.2f (target <= 1.15)\n", p, o, t, o / t;
  printf "without painting the panes: %.2f s CPU, ratio %.2f\n", h, h / t;
  printf "frames: pane 1 %d, pane 2 %d of %d each\n", f1, f2, e;
  exit (o / t <= 1.15 && f1 >= e && f2 >= e) ? 0 : 1 }' || status=1
done
exit $status
