#!/bin/bash
# The long Run/Stop soak: the cycle test of a win32 build tree with RUN_STOP_CYCLES cycles
# (1000 unless told) against both deliverables at once, each in a Wine prefix of its own;
# prints each run's figures (threads, private bytes, handles before and after, every
# hundred cycles on the way). Too long for the suite, which runs 200.
# usage: tests/integration/run_stop_soak.sh [BUILD_DIR] [CYCLES]   (from the source tree)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
export RUN_STOP_CYCLES=${2:-1000}
export WINEDEBUG=-all WINE_GRAPHICS=null
program=$build/bin/it_run_stop_cycles.exe
[ -f "$program" ] || { echo "soak: $program not built" >&2; exit 1; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run() {  # name, then the environment of the deliverable under test
  local name=$1
  shift
  env WINEPREFIX="$build/wineprefix-soak-$name" "$@" "$root/scripts/wine-run" "$program" \
    --gtest_filter='RunStopCycles.*' >"$logs/$name.log" 2>&1
}
run nx7filter PRAXO_SIM_CONFIG="Z:$here/small_camera.sim" &
run vantorel QUILLON_SIM_CONFIG="Z:$here/vantorel_camera.sim" TEST_DELIVERABLE=Vantorel &
status=0
wait %1 || status=1
wait %2 || status=1
for name in nx7filter vantorel; do
  echo "== $name"
  grep -E '^cycle |cycles in|Failure|OK \]|FAILED|watchdog|crash' "$logs/$name.log"
done
exit $status
