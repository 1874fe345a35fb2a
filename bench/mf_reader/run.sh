#!/bin/bash
# Runs the source reader benchmark against both deliverables, each in a prefix of its
# own, with a 1920x1080 camera at 30 frames a second.
# usage: bench/mf_reader/run.sh [BUILD_DIR (default build/win32)] [SECONDS (default 20)]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/bench/mf_reader"
build=$(cd "${1:-$root/build/win32}" && pwd) || exit 1
seconds=${2:-20}
exe="$build/bin/mf_reader_bench.exe"
[ -f "$exe" ] || { echo "mf_reader: $exe not built (cmake --build $build --target mf_reader_bench)" >&2; exit 1; }
source "$root/scripts/xvfb-env"
start_xvfb || exit 1

status=0
echo "== NX7Filter.dll"
WINEPREFIX="$build/wineprefix-mf-reader-bench" TEST_DELIVERABLE=NX7Filter WINE_GRAPHICS=null \
  PRAXO_SIM_CONFIG="Z:$here/camera_1080p.sim" "$root/scripts/wine-run" "$exe" --seconds "$seconds" || status=1
echo "== Vantorel.dll"
WINEPREFIX="$build/wineprefix-mf-reader-bench-vantorel" TEST_DELIVERABLE=Vantorel WINE_GRAPHICS=null \
  QUILLON_SIM_CONFIG="Z:$here/vantorel_camera_1080p.sim" "$root/scripts/wine-run" "$exe" --seconds "$seconds" || status=1
exit $status
