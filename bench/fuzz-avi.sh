#!/usr/bin/env bash
# Fuzzes the AVI header and text-record reader with libFuzzer under ASan and UBSan, starting
# from recordings made by the simulator (whole and damaged). Not part of the test run.
# Usage: bench/fuzz-avi.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  echo "fuzz-avi: needs clang (libFuzzer): apt-get install clang" >&2
  exit 2
fi
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
for variant in "" "--no-index" "--zero-sizes" "--cut 40%"; do
  # shellcheck disable=SC2086
  "$build/bin/zkrecord" record "$work/corpus/seed$RANDOM.avi" --seconds 1 --size 32x32 --fps 5 \
    $variant
done
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/src" \
  "$root/bench/fuzz_avi.cpp" "$root/src/playback/AviFile.cpp" "$root/src/avi/RiffChunks.cpp" \
  -o "$work/fuzz_avi"
"$work/fuzz_avi" -max_total_time="$seconds" ${ZK_FUZZ_SEED:+-seed=$ZK_FUZZ_SEED} -max_len=65536 -rss_limit_mb=1024 "$work/corpus"
