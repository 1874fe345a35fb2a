#!/bin/bash
# Regenerates docs/camtool-preview.png: runs camtool_windows_test of a win32 build tree
# with screenshots switched on (in Xvfb when no display is set) in a prefix where Wine
# draws window frames itself (Xvfb has no window manager), so the title with the rate
# shows, and turns the picture into a PNG with ImageMagick.
#   tests/camtool/screenshots.sh [build-dir]     (default build/win32, built already)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/win32}
exe="$build/bin/camtool_windows_test.exe"
[ -f "$exe" ] || { echo "screenshots: $exe is missing; build the win32 tree first" >&2; exit 1; }

source scripts/xvfb-env
start_xvfb

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
export WINEPREFIX="$PWD/$build/wineprefix-screenshots-camtool"
export WINE_GRAPHICS=x11
export PRAXO_SIM_CONFIG="Z:$(echo "$PWD/tests/integration/small_camera.sim" | tr / '\\')"
scripts/wine-run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w || true
CAMTOOL_SCREENSHOTS="Z:$(echo "$shots" | tr / '\\')" \
  scripts/wine-run "$exe" --gtest_filter='WindowCommands.PreviewShows*' >"$shots/run.log" 2>&1 ||
  { cat "$shots/run.log" >&2; exit 1; }
mkdir -p docs
convert "$shots/preview-window.bmp" docs/camtool-preview.png
echo docs/camtool-preview.png
