#!/usr/bin/env bash
# CPU time of playing a recording (1920x1080 + 1280x720, 30 fps, AAC) at normal speed:
# - offscreen, the playback graph into two 500x282 panes, against a plain gst-launch pipeline
#   that only demuxes and decodes the same file at the same pace;
# - on an X display (an Xvfb of its own, whose CPU is counted), the whole viewer window playing
#   it (opened through the window's own dialogs, with the skin, seek bar, times, G-sensor strip
#   and driving data), against mpv showing both cameras scaled to the same panes side by side
#   (bilinear, no hardware decoding) on the same Xvfb.
# The recordings come from two writers: zkrecord's own test pictures, and ffmpeg's testsrc2
# pattern encoded by x264 and copied into the recorder's layout by zkrecord --video-from (with
# GPS and G-sensor records), each at the encoder's ultrafast and medium presets.
# Targets: offscreen at most 1.15x the decode-only CPU, with every frame reaching its pane; the
# window on X at most 0.85x mpv's CPU.
# CPU times on a shared machine drift between runs, so each round runs everything side by side
# and the figures are the medians over the rounds.
# ffmpeg and mpv are only needed here: installed by this script when missing.
# Usage: bench/playback-cpu.sh [SECONDS] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-60}
rounds=${2:-3}
if ! command -v ffmpeg >/dev/null || ! command -v mpv >/dev/null; then
  sudo_cmd=(); if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends ffmpeg mpv >/dev/null
fi
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
xpid=
trap 'if [[ -n $xpid ]]; then kill "$xpid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
# The window keeps its settings, state and cache here, never in the user's own folders.
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
viewer_env=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
  XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/run" ZK_DATA_DIR="$build/bin"
  ZK_AUDIO_SINK=fakesink)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
ticks=$(getconf CLK_TCK)
server_cpu() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$xpid/stat"; }  # user + system
status=0

cpu_of() {  # the shell's children's CPU seconds after running "$@"
  { "$@" >/dev/null 2>&1; times; } | tail -n 1 | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}
decode_only() {  # FILE
  gst-launch-1.0 -q filesrc location="$1" ! avidemux name=d \
    d.video_0 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true \
    d.video_1 ! queue ! h264parse ! avdec_h264 ! fakesink sync=true \
    d.audio_0 ! queue ! aacparse ! avdec_aac ! fakesink sync=true
}
mpv_pair() {  # FILE: both cameras scaled to the panes side by side, sound to a null output
  DISPLAY=$display mpv --no-config --really-quiet --vo=x11 --hwdec=no --ao=null --no-osc \
    --lavfi-complex="[vid1]scale=500:282:flags=bilinear[a];[vid2]scale=500:282:flags=bilinear[b];[a][b]hstack[vo]" \
    "$1"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A recording of another writer: testsrc2 by x264 at PRESET, AAC by ffmpeg, copied as it is.
ffmpeg_recording() {  # OUT PRESET
  local dir=$work/ffmpeg-$2
  mkdir -p "$dir"
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" -t "$seconds" \
    -c:v libx264 -preset "$2" -bf 0 -g 30 -f h264 "$dir/front.h264"
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=30" -t "$seconds" \
    -c:v libx264 -preset "$2" -bf 0 -g 30 -f h264 "$dir/rear.h264"
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=16000" -t "$seconds" \
    -c:a aac -f adts "$dir/sound.aac"
  "$build/bin/zkrecord" record "$1" --channels 2 --seconds "$seconds" --size 1920x1080,1280x720 \
    --fps 30 --audio aac --video-from "$dir/front.h264,$dir/rear.h264" --audio-from "$dir/sound.aac"
}

for writer in zkrecord ffmpeg; do
for preset in ultrafast medium; do
  mkdir -p "$work/$writer-$preset"  # the window lists the recording's folder: it stands alone there
  file="$work/$writer-$preset/NORMAL_20260512_083000.avi"
  echo "$writer, preset $preset:"
  if [[ $writer == zkrecord ]]; then
    "$build/bin/zkrecord" record "$file" --channels 2 --seconds "$seconds" \
      --size 1920x1080,1280x720 --fps 30 --codec h264 --audio aac --preset "$preset"
  else
    ffmpeg_recording "$file" "$preset"
  fi
  : >"$work/runs"
  for ((round = 1; round <= rounds; round++)); do
    read -r ours frames1 frames2 played < <(env "${viewer_env[@]}" QT_QPA_PLATFORM=offscreen \
      "$build/bin/playback_bench" "$file" 2>/dev/null | tail -n 1)
    before=$(server_cpu)
    read -r onx xframes1 xframes2 _ < <(env "${viewer_env[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
      "$build/bin/playback_bench" --window "$file" 2>/dev/null | tail -n 1)
    server=$(awk -v a="$before" -v b="$(server_cpu)" 'BEGIN { print b - a }')
    onx=$(awk -v v="$onx" -v s="$server" 'BEGIN { print v + s }')
    before=$(server_cpu)
    mpvcpu=$(cpu_of mpv_pair "$file")
    mpvserver=$(awk -v a="$before" -v b="$(server_cpu)" 'BEGIN { print b - a }')
    mpvcpu=$(awk -v v="$mpvcpu" -v s="$mpvserver" 'BEGIN { print v + s }')
    theirs=$(cpu_of decode_only "$file")
    echo "$ours $theirs $((frames1 < xframes1 ? frames1 : xframes1))" \
      "$((frames2 < xframes2 ? frames2 : xframes2)) $played $onx $mpvcpu" \
      "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')" \
      "$(awk -v a="$onx" -v b="$mpvcpu" 'BEGIN { print a / b }')" >>"$work/runs"
    echo "  round $round: graph offscreen $ours s, decode only $theirs s; window on X $onx s (server $server s), mpv on X $mpvcpu s (server $mpvserver s)"
  done
  ours=$(cut -d' ' -f1 "$work/runs" | median)
  theirs=$(cut -d' ' -f2 "$work/runs" | median)
  frames1=$(cut -d' ' -f3 "$work/runs" | sort -n | head -n 1)
  frames2=$(cut -d' ' -f4 "$work/runs" | sort -n | head -n 1)
  played=$(cut -d' ' -f5 "$work/runs" | median)
  onx=$(cut -d' ' -f6 "$work/runs" | median)
  mpvcpu=$(cut -d' ' -f7 "$work/runs" | median)
  # The targets are on the rounds' own ratios (each pair ran side by side), then their median.
  decoderatio=$(cut -d' ' -f8 "$work/runs" | median)
  mpvratio=$(cut -d' ' -f9 "$work/runs" | median)
  expected=$((seconds * 30))
  awk -v o="$ours" -v t="$theirs" -v f1="$frames1" -v f2="$frames2" -v e="$expected" -v p="$played" \
    -v r="$rounds" -v x="$onx" -v m="$mpvcpu" -v dr="$decoderatio" -v mr="$mpvratio" 'BEGIN {
    printf "medians of %d rounds, played %.1f s: graph %.2f s CPU, decode only %.2f s CPU, ratio %.2f (target <= 1.15)\n", r, p, o, t, dr;
    printf "the whole window on an X display (Xvfb), with the display server: %.2f s CPU; mpv there %.2f s CPU, ratio %.2f (target <= 0.85)\n", x, m, mr;
    printf "frames: pane 1 %d, pane 2 %d of %d each (fewest over the rounds, offscreen and in the window)\n", f1, f2, e;
    exit (dr <= 1.15 && mr <= 0.85 && f1 >= e && f2 >= e) ? 0 : 1 }' || status=1
done
done
exit $status
