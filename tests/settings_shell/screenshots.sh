#!/bin/bash
# Regenerates docs/settings-page.png, docs/format-page.png and docs/pin-dialog.png of
# NX7Filter.dll and docs/vantorel-settings-page.png and docs/vantorel-pin-dialog.png of
# Vantorel.dll: runs the shell tests of a win32 build tree with screenshots switched on
# (in Xvfb when no display is set) and turns the pictures into PNGs with ImageMagick.
#   tests/settings_shell/screenshots.sh [build-dir]     (default build/win32, built already)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/win32}
exe="$build/bin/settings_shell_test.exe"
vantorel_exe="$build/bin/settings_shell_vantorel_test.exe"
for program in "$exe" "$vantorel_exe"; do
  [ -f "$program" ] || { echo "screenshots: $program is missing; build the win32 tree first" >&2; exit 1; }
done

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

# Vantorel.dll shows its pin's dialog, so that picture keeps its title bar: in a prefix
# of its own (the tests' prefix stays as they left it), Wine draws the frames itself
# instead of leaving them to a window manager, which Xvfb does not have.
vantorel_prefix="$PWD/$build/wineprefix-screenshots-vantorel"
WINEPREFIX="$vantorel_prefix" scripts/wine-run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  >/dev/null 2>&1
WINEPREFIX="$vantorel_prefix" wineserver -w || true
WINEPREFIX="$vantorel_prefix" TEST_DELIVERABLE=Vantorel SETTINGS_SHELL_SCREENSHOTS="Z:$(echo "$shots" | tr / '\\')" \
  scripts/wine-run "$vantorel_exe" --gtest_filter='VantorelPageInFrame.Shows*:VantorelPinDialog.*' \
  >"$shots/vantorel-run.log" 2>&1 || { cat "$shots/vantorel-run.log" >&2; exit 1; }
for name in vantorel-settings-page vantorel-pin-dialog; do
  convert "$shots/$name.bmp" "docs/$name.png"
  echo "docs/$name.png"
done
