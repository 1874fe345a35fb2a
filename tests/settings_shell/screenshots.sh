#!/bin/bash
# Regenerates docs/settings-page.png, docs/format-page.png and docs/pin-dialog.png: runs
# the shell tests of a win32 build tree with screenshots switched on (in Xvfb when no
# display is set) and turns the pictures into PNGs with ImageMagick.
#   tests/settings_shell/screenshots.sh [build-dir]     (default build/win32, built already)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/win32}
exe="$build/bin/settings_shell_test.exe"
[ -f "$exe" ] || { echo "screenshots: $exe is missing; build the win32 tree first" >&2; exit 1; }

source scripts/xvfb-env
start_xvfb

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
export WINEPREFIX=${WINEPREFIX:-$PWD/$build/wineprefix-settings-shell}
SETTINGS_SHELL_SCREENSHOTS="Z:$(echo "$shots" | tr / '\\')" \
  scripts/wine-run "$exe" --gtest_filter='*InFrame*:PinDialog.*' >"$shots/run.log" 2>&1 ||
  { cat "$shots/run.log" >&2; exit 1; }

mkdir -p docs
for name in settings-page format-page pin-dialog; do
  # -trim drops the black of the undrawn title bar and the border around it.
  convert "$shots/$name.bmp" -trim +repage "docs/$name.png"
  echo "docs/$name.png"
done
