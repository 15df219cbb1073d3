#!/usr/bin/env bash
# CPU time of playing a recording (1920x1080 + 1280x720, 30 fps, AAC) at normal speed through
# the playback graph into two panes, against a plain gst-launch pipeline that only demuxes and
# decodes the same file at the same pace, for the encoder's ultrafast and medium presets.
# Target: at most 1.15x the decode-only CPU, with every frame reaching its pane, both offscreen
# and on an X display (an Xvfb of its own, whose CPU is counted with the viewer's: there the
# server copies every picture to its screen).
# CPU times on a shared machine drift between runs, so each round runs everything side by side
# and the figures are the medians over the rounds. Two more lines show the viewer with hidden
# panes (the graph without painting) and the decode-only pipeline given the viewer's decoder
# threads (one camera's share of the cores each): what the viewer adds on top of decoding.
# Usage: bench/playback-cpu.sh [SECONDS] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-60}
rounds=${2:-3}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
xpid=
trap 'if [[ -n $xpid ]]; then kill "$xpid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
ticks=$(getconf CLK_TCK)
server_cpu() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$xpid/stat"; }  # user + system
status=0
threads=$(( $(nproc) / 2 )); (( threads >= 1 )) || threads=1

cpu_of() {  # the shell's children's CPU seconds after running "$@"
  { "$@" >/dev/null; times; } | tail -n 1 | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}
decode_only() {  # FILE MAX_THREADS (0: the decoder's own choice)
  gst-launch-1.0 -q filesrc location="$1" ! avidemux name=d \
    d.video_0 ! queue ! h264parse ! avdec_h264 max-threads="$2" ! fakesink sync=true \
    d.video_1 ! queue ! h264parse ! avdec_h264 max-threads="$2" ! fakesink sync=true \
    d.audio_0 ! queue ! aacparse ! avdec_aac ! fakesink sync=true
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Both kinds of H.264 a user meets: our recorder's ultrafast encoding, and the encoder's default
# (medium) preset that other recorders and muxers write, which is cheaper to decode.
for preset in ultrafast medium; do
  file="$work/NORMAL_20260512_083000_$preset.avi"
  echo "preset $preset:"
  "$build/bin/zkrecord" record "$file" --channels 2 --seconds "$seconds" \
    --size 1920x1080,1280x720 --fps 30 --codec h264 --audio aac --preset "$preset"
  : >"$work/runs"
  for ((round = 1; round <= rounds; round++)); do
    read -r ours frames1 frames2 played < <(ZK_AUDIO_SINK=fakesink QT_QPA_PLATFORM=offscreen \
      "$build/bin/playback_bench" "$file" 2>/dev/null | tail -n 1)
    read -r hidden _ < <(ZK_BENCH_HIDDEN=1 ZK_AUDIO_SINK=fakesink QT_QPA_PLATFORM=offscreen \
      "$build/bin/playback_bench" "$file" 2>/dev/null | tail -n 1)
    before=$(server_cpu)
    read -r onx xframes1 xframes2 _ < <(DISPLAY=$display XDG_RUNTIME_DIR="$work" ZK_AUDIO_SINK=fakesink \
      QT_QPA_PLATFORM=xcb "$build/bin/playback_bench" "$file" 2>/dev/null | tail -n 1)
    server=$(awk -v a="$before" -v b="$(server_cpu)" 'BEGIN { print b - a }')
    onx=$(awk -v v="$onx" -v s="$server" 'BEGIN { print v + s }')
    theirs=$(cpu_of decode_only "$file" 0)
    same=$(cpu_of decode_only "$file" "$threads")
    echo "$ours $hidden $theirs $same $((frames1 < xframes1 ? frames1 : xframes1))" \
      "$((frames2 < xframes2 ? frames2 : xframes2)) $played $onx" >>"$work/runs"
    echo "  round $round: ours $ours s, hidden $hidden s, on X $onx s (server $server s), decode only $theirs s, same threads $same s"
  done
  ours=$(cut -d' ' -f1 "$work/runs" | median)
  hidden=$(cut -d' ' -f2 "$work/runs" | median)
  theirs=$(cut -d' ' -f3 "$work/runs" | median)
  same=$(cut -d' ' -f4 "$work/runs" | median)
  frames1=$(cut -d' ' -f5 "$work/runs" | sort -n | head -n 1)
  frames2=$(cut -d' ' -f6 "$work/runs" | sort -n | head -n 1)
  played=$(cut -d' ' -f7 "$work/runs" | median)
  onx=$(cut -d' ' -f8 "$work/runs" | median)
  expected=$((seconds * 30))
  awk -v o="$ours" -v h="$hidden" -v t="$theirs" -v s="$same" -v n="$threads" -v f1="$frames1" \
    -v f2="$frames2" -v e="$expected" -v p="$played" -v r="$rounds" -v x="$onx" 'BEGIN {
    printf "medians of %d rounds, played %.1f s: %.2f s CPU, decode only %.2f s CPU, ratio %.2f (target <= 1.15)\n", r, p, o, t, o / t;
    printf "without painting the panes: %.2f s CPU, ratio %.2f\n", h, h / t;
    printf "on an X display (Xvfb), with the display server: %.2f s CPU, ratio %.2f\n", x, x / t;
    printf "decode only with %d decoder thread(s) per camera, as the viewer: %.2f s CPU, ratio %.2f\n", n, s, o / s;
    printf "frames: pane 1 %d, pane 2 %d of %d each (fewest over the rounds, offscreen and on X)\n", f1, f2, e;
    exit (o / t <= 1.15 && x / t <= 1.15 && f1 >= e && f2 >= e) ? 0 : 1 }' || status=1
done
exit $status
