#!/bin/bash
# ffmpeg's DirectShow input, a host no one here wrote, finds the registered filter in
# its device list and records from it: 30 raw frames of the camera's size whose picture
# moves.
# usage: ffmpeg_dshow_test.sh BIN_DIR WINEPREFIX SCRIPTS_DIR CAMERA_DESCRIPTION FFMPEG_EXE
set -uo pipefail
bin=$1
export WINEPREFIX=$2
scripts=$3
export PRAXO_SIM_CONFIG=$4
ffmpeg=$5
friendly="Vantorel Camera (Praxo)"
# The first resolution of the camera description.
want_width=640
want_height=480
frames=30

fail() {
  echo "ffmpeg dshow test: FAILED: $*" >&2
  exit 1
}
wine_run() { "$scripts/wine-run" "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }
unix_folder() { winepath -u "$(wine_run cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }

[ -f "$ffmpeg" ] || fail "$ffmpeg is missing (scripts/bootstrap installs it)"
[ -f "$bin/NX7Filter.dll" ] || fail "$bin/NX7Filter.dll was not built"

work=$(mktemp -d "${WINEPREFIX%/}.out.XXXXXX") || fail "no scratch folder"
trap 'rm -rf "$work"' EXIT

wine_run regsvr32 /s "$(windows_path "$bin/NX7Filter.dll")" || fail "regsvr32 of NX7Filter.dll failed"

# No start-up dialog, and no resolution left over from an earlier run.
appdata=$(unix_folder APPDATA)
temp=$(unix_folder TEMP)
[ -n "$appdata" ] && [ -n "$temp" ] || fail "could not find the prefix's APPDATA and TEMP folders"
mkdir -p "$appdata/PlugIn Configue" || fail "cannot create the settings folder"
printf '[p]\r\nSetRes=0\r\n' >"$appdata/PlugIn Configue/DshowConfig.ini"
rm -f "$temp/Strata-V Camera.config"

# The filter loads the simulator from its own folder; ffmpeg runs from elsewhere.
export WINEPATH="$(windows_path "$bin")"

timeout 60 "$scripts/wine-run" "$ffmpeg" -hide_banner -list_devices true -f dshow -i dummy \
  >"$work/list.log" 2>&1
grep -q "\"$friendly\"" "$work/list.log" || { cat "$work/list.log" >&2; fail "\"$friendly\" is not in ffmpeg's device list"; }

raw="$work/frames.raw"
timeout 90 "$scripts/wine-run" "$ffmpeg" -hide_banner -nostdin -f dshow -i "video=$friendly" \
  -frames:v $frames -f rawvideo -y "$(windows_path "$raw")" >"$work/record.log" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$work/record.log" >&2; fail "ffmpeg recording exited with $status"; }
grep -Eq "Video: rawvideo.* ${want_width}x${want_height}" "$work/record.log" ||
  { cat "$work/record.log" >&2; fail "ffmpeg did not report a ${want_width}x${want_height} raw video input"; }

frame_bytes=$((want_width * want_height * 3))
size=$(stat -c %s "$raw" 2>/dev/null || echo 0)
[ "$size" -eq $((frames * frame_bytes)) ] ||
  fail "ffmpeg wrote $size bytes, expected $frames frames of ${want_width}x${want_height}x3 ($((frames * frame_bytes)))"
# The first and the last frame differ: the camera's picture moved while ffmpeg recorded.
first=$(head -c $frame_bytes "$raw" | md5sum)
last=$(tail -c $frame_bytes "$raw" | md5sum)
[ "$first" != "$last" ] || fail "the first and the last of $frames frames are the same picture"
echo "ffmpeg dshow test: \"$friendly\" listed; $frames frames of ${want_width}x${want_height} recorded"
