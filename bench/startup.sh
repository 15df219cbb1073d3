#!/usr/bin/env bash
# Time from starting zkviewer to its first painted main window (the viewer leaves right after
# that paint when ZK_BENCH_FIRST_PAINT is set), the median of several runs, under xvfb-run where
# there is no display. Target: under 1.0 s.
# Usage: bench/startup.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
runs=${1:-7}
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/measure.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$work/run" && chmod 700 "$work/run"
ZK_BENCH_FIRST_PAINT=1 "$build/bin/zkviewer" >/dev/null 2>&1 || true  # warm the file cache once
for ((i = 0; i < $runs; ++i)); do
  start=\$(date +%s.%N)
  ZK_BENCH_FIRST_PAINT=1 "$build/bin/zkviewer" >/dev/null 2>&1
  end=\$(date +%s.%N)
  awk -v s="\$start" -v e="\$end" 'BEGIN { print e - s }'
done
SCRIPT
chmod +x "$work/measure.sh"
if [[ -n "${DISPLAY:-}" ]]; then
  "$work/measure.sh" >"$work/times"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$work/measure.sh" >"$work/times"
fi
sort -n "$work/times" | awk '{ t[NR] = $1 } END {
  m = t[int((NR + 1) / 2)];
  printf "startup to the first painted window: median %.3f s of %d runs (target < 1.0 s)\n", m, NR;
  exit (m < 1.0) ? 0 : 1 }'
