#!/bin/bash
# Runs the Wine streaming benchmark against both deliverables, one after the other, each
# in a prefix of its own, with the simulators' built-in cameras (both offer 1920x1080).
# usage: bench/wine_stream/run.sh [BUILD_DIR (default build/it-win32)] [SECONDS (default 60)]
# SECONDS is the length of each measurement; Vantorel.dll has two of them, plus a shorter
# one with a slow camera (IDLE_SECONDS, default 10, at IDLE_FPS, default 2).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/it-win32}" && pwd) || exit 1
seconds=${2:-60}
exe="$build/bin/wine_stream_bench.exe"
[ -f "$exe" ] || { echo "wine_stream: $exe not built (cmake --build $build --target wine_stream_bench)" >&2; exit 1; }
source "$root/scripts/xvfb-env"
start_xvfb || exit 1
unset PRAXO_SIM_CONFIG QUILLON_SIM_CONFIG

status=0
echo "== NX7Filter.dll"
WINEPREFIX="$build/wineprefix-wine-stream-bench" TEST_DELIVERABLE=NX7Filter \
  "$root/scripts/wine-run" "$exe" --seconds "$seconds" || status=1
echo "== Vantorel.dll"
WINEPREFIX="$build/wineprefix-wine-stream-bench-vantorel" TEST_DELIVERABLE=Vantorel \
  "$root/scripts/wine-run" "$exe" --seconds "$seconds" \
  --idle-seconds "${IDLE_SECONDS:-10}" --idle-fps "${IDLE_FPS:-2}" || status=1
exit $status
