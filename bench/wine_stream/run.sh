#!/bin/bash
# Runs the Wine streaming benchmark in a prefix of its own, with the built-in camera.
# usage: bench/wine_stream/run.sh [BUILD_DIR (default build/it-win32)] [SECONDS (default 60)]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/it-win32}" && pwd)
seconds=${2:-60}
exe="$build/bin/wine_stream_bench.exe"
[ -f "$exe" ] || { echo "wine_stream: $exe not built (cmake --build $build --target wine_stream_bench)" >&2; exit 1; }
source "$root/scripts/xvfb-env"
start_xvfb
export WINEPREFIX="$build/wineprefix-wine-stream-bench"
unset PRAXO_SIM_CONFIG   # the built-in camera offers 1920x1080
"$root/scripts/wine-run" "$exe" --seconds "$seconds"
