#!/usr/bin/env bash
# Fuzzes the private partition's volume reader (open, list, read, and a write) with libFuzzer
# under ASan and UBSan, starting from small formatted card images. Not part of the test run.
# Usage: bench/fuzz-kvfs.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$root/build}
seconds=${1:-60}
if ! command -v clang >/dev/null; then
  echo "fuzz-kvfs: needs clang (libFuzzer): apt-get install clang" >&2
  exit 2
fi
"$root/scripts/build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
# Seeds: the first 1.1 MiB of 64 MiB cards, empty and with files.
for files in 0 2; do
  img="$work/card$files.img"
  "$build/bin/kvfs" mkimage "$img" 64 >/dev/null
  "$build/bin/kvfs" format "$img" --fat-mb 0 >/dev/null
  for ((i = 0; i < files; ++i)); do
    echo "recording $i" >"$work/f"
    "$build/bin/kvfs" put "$img" NORMAL "$work/f" --name "NORMAL_$i.avi" >/dev/null
  done
  head -c $((1024 * 1024 + 65536)) "$img" >"$work/corpus/seed$files"
done
flags=(-g -O1 -fsanitize=fuzzer,address,undefined -I"$root/kvfs/include" -I"$root/kvfs/src")
for c in disk device format partition; do
  clang "${flags[@]}" -c "$root/kvfs/src/$c.c" -o "$work/$c.o"
done
clang++ "${flags[@]}" -std=c++20 "$root/bench/fuzz_kvfs.cpp" "$work"/*.o -lfdisk -lz -lpthread \
  -o "$work/fuzz_kvfs"
"$work/fuzz_kvfs" -max_total_time="$seconds" ${ZK_FUZZ_SEED:+-seed=$ZK_FUZZ_SEED} -max_len=1200000 -rss_limit_mb=2048 "$work/corpus"
