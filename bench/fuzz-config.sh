#!/usr/bin/env bash
# Fuzzes the configuration loader (the nesting guard, TinyXML and our element walk) with
# libFuzzer under ASan and UBSan, starting from the shipped viewerconfig.cfg and a few hostile
# shapes. Not part of the test run.
# Usage: bench/fuzz-config.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  echo "fuzz-config: needs clang (libFuzzer): apt-get install clang" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
cp "$root/resources/viewerconfig.cfg" "$work/corpus/shipped.cfg"
printf '%s' '</x></x></x><a><a><a>' >"$work/corpus/stray.cfg"
printf '%s' '<r><configs><extensions><extension>avi</extension><extension>avi</extension></extensions></configs><lstrings/></r>' >"$work/corpus/ext.cfg"
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -I"$root/src" \
  -DZK_INSTALL_DATADIR=\"/usr/share/zkviewer\" $(pkg-config --cflags Qt6Core tinyxml) \
  "$root/bench/fuzz_config.cpp" "$root/src/core/config/ViewerConfig.cpp" \
  "$root/src/core/config/StringKey.cpp" "$root/src/core/log/DebugLog.cpp" \
  "$root/src/core/folders/AppFolders.cpp" \
  $(pkg-config --libs Qt6Core tinyxml) -o "$work/fuzz_config"
"$work/fuzz_config" -max_total_time="$seconds" ${ZK_FUZZ_SEED:+-seed=$ZK_FUZZ_SEED} -max_len=8192 -rss_limit_mb=2048 "$work/corpus"
