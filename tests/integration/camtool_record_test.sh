#!/bin/bash
# camtool records five seconds from the registered filter; ffprobe must read back an AVI
# with the camera's frame size and at least four seconds of decodable frames.
# usage: camtool_record_test.sh BIN_DIR WINEPREFIX SCRIPTS_DIR CAMERA_DESCRIPTION [DELIVERABLE]
# DELIVERABLE is NX7Filter (the default) or Vantorel; the description is for its simulator.
set -uo pipefail
bin=$1
export WINEPREFIX=$2
scripts=$3
deliverable=${5:-NX7Filter}
case "$deliverable" in
  NX7Filter) export PRAXO_SIM_CONFIG=$4 ;;
  Vantorel) export QUILLON_SIM_CONFIG=$4 ;;
  *) echo "camtool record test: unknown deliverable $deliverable" >&2; exit 1 ;;
esac
dll=$deliverable.dll
# The first resolution of the camera description.
want_width=640
want_height=480
min_seconds=4

fail() {
  echo "camtool record test: FAILED: $*" >&2
  exit 1
}
wine_run() { "$scripts/wine-run" "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }
# A folder Wine names (%APPDATA%, %TEMP%) as a Unix path.
unix_folder() { winepath -u "$(wine_run cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }

command -v ffprobe >/dev/null || fail "ffprobe is not installed (Debian package ffmpeg)"
[ -f "$bin/camtool.exe" ] || fail "$bin/camtool.exe was not built"

work=$(mktemp -d "${WINEPREFIX%/}.out.XXXXXX") || fail "no scratch folder"
trap 'rm -rf "$work"' EXIT

[ -f "$bin/$dll" ] || fail "$bin/$dll was not built"
wine_run regsvr32 /s "$(windows_path "$bin/$dll")" || fail "regsvr32 of $dll failed"

# No start-up dialog, and no resolution left over from an earlier run.
appdata=$(unix_folder APPDATA)
temp=$(unix_folder TEMP)
[ -n "$appdata" ] && [ -n "$temp" ] || fail "could not find the prefix's APPDATA and TEMP folders"
mkdir -p "$appdata/PlugIn Configue" || fail "cannot create the settings folder"
printf '[p]\r\nSetRes=0\r\n' >"$appdata/PlugIn Configue/DshowConfig.ini"
rm -f "$temp/Strata-V Camera.config"

avi="$work/record.avi"
wine_run "$bin/camtool.exe" record --seconds 5 --out "$(windows_path "$avi")" >"$work/camtool.log" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$work/camtool.log" >&2; fail "camtool record exited with $status"; }
[ -s "$avi" ] || { cat "$work/camtool.log" >&2; fail "camtool wrote no AVI at $avi"; }

probe=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,width,height,nb_read_frames,avg_frame_rate \
  -of default=noprint_wrappers=1 "$avi" 2>"$work/ffprobe.err") ||
  { cat "$work/ffprobe.err" >&2; fail "ffprobe could not read the AVI"; }
echo "$probe"
value() { echo "$probe" | sed -n "s/^$1=//p" | head -n1; }
width=$(value width)
height=$(value height)
frames=$(value nb_read_frames)
rate=$(value avg_frame_rate)

[ "$width" = "$want_width" ] && [ "$height" = "$want_height" ] ||
  fail "frame size ${width}x${height}, expected ${want_width}x${want_height}"
[[ "$frames" =~ ^[0-9]+$ ]] && [ "$frames" -gt 0 ] || fail "ffprobe decoded no frames (nb_read_frames=$frames)"
# Seconds the frames cover at the stream's declared rate.
seconds=$(awk -v f="$frames" -v r="$rate" 'BEGIN { split(r, p, "/"); if (p[1] <= 0) { print 0; exit }
  d = (p[2] == "" ? 1 : p[2]); printf "%.2f", f * d / p[1] }')
awk -v s="$seconds" -v m="$min_seconds" 'BEGIN { exit !(s >= m) }' ||
  fail "$frames frames at $rate frames per second cover $seconds s, expected at least $min_seconds s"
echo "camtool record test ($dll): ${width}x${height}, $frames frames, $seconds s at $rate fps"
