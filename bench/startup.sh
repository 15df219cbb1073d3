#!/usr/bin/env bash
# Time from starting zkviewer to its first painted main window (the viewer leaves right after
# that paint when ZK_BENCH_FIRST_PAINT is set), the median of several runs, under xvfb-run where
# there is no display. Target: under 1.0 s.
# It runs twice, in a portable copy of the viewer whose map service is on 127.0.0.1: once refused
# at once (the baseline: no map is ever loaded), once accepting the connection and never
# answering (the check is still waiting when the window appears). The map check is asynchronous,
# so the second must not be slower than the first.
# Usage: bench/startup.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
runs=${1:-7}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
silent_pid=
trap '[[ -n "$silent_pid" ]] && kill "$silent_pid" 2>/dev/null; rm -rf "$work"' EXIT

# A map service that accepts connections and never answers.
python3 - "$work/port" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
while True:
    c, _ = s.accept()
    held.append(c)
PY
silent_pid=$!
for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done
silent_port=$(cat "$work/port")
refused_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Portable copies: the configuration beside the executable carries the map service.
for kind in refused silent; do
  mkdir -p "$work/$kind"
  cp "$build/bin/zkviewer" "$build/bin/mapView2.htm" "$work/$kind/"
  cp -r "$build/bin/leaflet" "$work/$kind/"
  port=$refused_port
  [[ $kind == silent ]] && port=$silent_port
  sed "s|<map base=\"[^\"]*\"|<map base=\"http://127.0.0.1:$port/\"|" "$build/bin/viewerconfig.cfg" \
    >"$work/$kind/viewerconfig.cfg"
  grep -q "127.0.0.1:$port" "$work/$kind/viewerconfig.cfg"
done

cat >"$work/measure.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$work/run" && chmod 700 "$work/run"
for kind in refused silent; do
  ZK_BENCH_FIRST_PAINT=1 "$work/\$kind/zkviewer" >/dev/null 2>&1 || true  # warm the file cache once
done
for ((i = 0; i < $runs; ++i)); do
  for kind in refused silent; do
    start=\$(date +%s.%N)
    ZK_BENCH_FIRST_PAINT=1 "$work/\$kind/zkviewer" >/dev/null 2>&1
    end=\$(date +%s.%N)
    awk -v k="\$kind" -v s="\$start" -v e="\$end" 'BEGIN { print k, e - s }'
  done
done
SCRIPT
chmod +x "$work/measure.sh"
if [[ -n "${DISPLAY:-}" ]]; then
  "$work/measure.sh" >"$work/times"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$work/measure.sh" >"$work/times"
fi
median() { awk -v k="$1" '$1 == k { print $2 }' "$work/times" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
refused=$(median refused)
silent=$(median silent)
awk -v r="$refused" -v s="$silent" -v n="$runs" 'BEGIN {
  printf "startup to the first painted window, median of %d runs (target < 1.0 s):\n", n;
  printf "  map service refused: %.3f s\n", r;
  printf "  map service not answering: %.3f s (%.2fx)\n", s, s / r;
  exit (r < 1.0 && s < 1.0 && s <= r * 1.10 + 0.02) ? 0 : 1 }'
