#!/bin/bash
# Samples per distinct frame on each pin and the process CPU per second of streaming,
# at 1920x1080 on both pins, with the simulated camera at 10 and at 30 frames a second,
# for NX7Filter.dll and Vantorel.dll; each run in a prefix of its own.
# usage: bench/wine_stream/repeats.sh [BUILD_DIR (default build/it-win32)] [SECONDS (default 20)]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/it-win32}" && pwd) || exit 1
seconds=${2:-20}
exe="$build/bin/wine_stream_bench.exe"
[ -f "$exe" ] || { echo "wine_stream: $exe not built (cmake --build $build --target wine_stream_bench)" >&2; exit 1; }
source "$root/scripts/xvfb-env"
start_xvfb || exit 1
descriptions=$(mktemp -d) || exit 1
# Replaces start_xvfb's handler, so it stops that server as well.
trap 'rm -rf "$descriptions"; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null' EXIT
unset PRAXO_SIM_CONFIG QUILLON_SIM_CONFIG

status=0
for fps in 10 30; do
  printf 'cameras = 1\n[camera]\nresolutions = 1920X1080, 640X480\nspeeds = Normal@%s\n' "$fps" \
    >"$descriptions/praxo-$fps.sim"
  printf 'cameras = 1\n[camera]\nmodel = PVM500\nframe_rate = %s\n' "$fps" >"$descriptions/quillon-$fps.sim"
  echo "== NX7Filter.dll, camera at $fps fps"
  WINEPREFIX="$build/wineprefix-wine-stream-repeats" TEST_DELIVERABLE=NX7Filter \
    PRAXO_SIM_CONFIG="Z:$descriptions/praxo-$fps.sim" \
    "$root/scripts/wine-run" "$exe" --seconds "$seconds" --camera-fps "$fps" || status=1
  echo "== Vantorel.dll, camera at $fps fps"
  WINEPREFIX="$build/wineprefix-wine-stream-repeats-vantorel" TEST_DELIVERABLE=Vantorel \
    QUILLON_SIM_CONFIG="Z:$descriptions/quillon-$fps.sim" \
    "$root/scripts/wine-run" "$exe" --seconds "$seconds" --camera-fps "$fps" || status=1
done
exit $status
