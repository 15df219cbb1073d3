#!/usr/bin/env bash
# Fuzzes the readers of "setup.cfg" and "setting.cfg" with libFuzzer under ASan and UBSan, with
# inputs of 0 to 1000 bytes. Not part of the test run.
# Usage: bench/fuzz-settings.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  echo "fuzz-settings: needs clang (libFuzzer): apt-get install clang" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
head -c 240 /dev/zero >"$work/corpus/zero240"
head -c 1040 /dev/zero | tr '\0' 'a' | head -c 1000 >"$work/corpus/text"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/src" \
  "$root/bench/fuzz_settings.cpp" "$root/src/card/SettingFiles.cpp" -lz \
  -o "$work/fuzz_settings"
"$work/fuzz_settings" -max_total_time="$seconds" ${ZK_FUZZ_SEED:+-seed=$ZK_FUZZ_SEED} -max_len=1000 "$work/corpus"
