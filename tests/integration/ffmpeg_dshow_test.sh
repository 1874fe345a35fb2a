#!/bin/bash
# ffmpeg's DirectShow input, a host no one here wrote, against a registered deliverable:
#   list       the device is listed once, by its friendly name
#   options    its formats are listed, one per resolution of the camera
#   size       a recording at a chosen size: ffprobe reads frames of that size whose
#              picture moves
#   distinct   every sample carries a frame newer than the one before (no repeats)
#   rate       -framerate 5: the connection says 5 fps and about 5 samples a second come
#   default    no options: a 4 s recording plays 4 s with as many frames as its rate says,
#              without time stamps ffmpeg has to mend or samples it drops
#   camera_rate -framerate 30: the camera's own 10 frames a second, each once
#   two_inputs two inputs of the one camera in one process both record moving frames
# Frames are judged by the simulators' frame-counter marks (frame_counters).
# usage: ffmpeg_dshow_test.sh CASE DELIVERABLE BIN_DIR WINEPREFIX SCRIPTS_DIR
#                             CAMERA_DESCRIPTION FFMPEG_EXE FRAME_COUNTERS
# DELIVERABLE is NX7Filter or Vantorel; the description is for its simulator and must
# offer 640x480 (the start-up resolution), 800x600 and 320x256 with a camera slower than
# the pins' pace. The cases other than size record at the start-up resolution.
set -uo pipefail
case=$1
deliverable=$2
bin=$3
export WINEPREFIX=$4
scripts=$5
ffmpeg=$7
frame_counters=$8
case "$deliverable" in
  NX7Filter) export PRAXO_SIM_CONFIG=$6; friendly="Vantorel Camera (Praxo)" ;;
  Vantorel) export QUILLON_SIM_CONFIG=$6; friendly="Vantorel Camera (Strata)" ;;
  *) echo "ffmpeg dshow test: unknown deliverable $deliverable" >&2; exit 1 ;;
esac
dll=$deliverable.dll
seconds=3

fail() {
  [ -f "${work:-}/record.log" ] && tail -n 15 "$work/record.log" >&2
  echo "ffmpeg dshow test ($case, $dll): FAILED: $*" >&2
  exit 1
}
wine_run() { "$scripts/wine-run" "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }
unix_folder() { winepath -u "$(wine_run cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }

[ -f "$ffmpeg" ] || fail "$ffmpeg is missing (scripts/bootstrap installs it)"
[ -f "$bin/$dll" ] || fail "$bin/$dll was not built"
[ -x "$frame_counters" ] || fail "$frame_counters was not built"
command -v ffprobe >/dev/null || fail "ffprobe is not installed (Debian package ffmpeg)"

work=$(mktemp -d "${WINEPREFIX%/}.out.XXXXXX") || fail "no scratch folder"
trap 'rm -rf "$work"' EXIT

wine_run regsvr32 /s "$(windows_path "$bin/$dll")" || fail "regsvr32 of $dll failed"

# No start-up dialog, and no resolution left over from an earlier run.
appdata=$(unix_folder APPDATA)
temp=$(unix_folder TEMP)
[ -n "$appdata" ] && [ -n "$temp" ] || fail "could not find the prefix's APPDATA and TEMP folders"
mkdir -p "$appdata/PlugIn Configue" || fail "cannot create the settings folder"
printf '[p]\r\nSetRes=0\r\n' >"$appdata/PlugIn Configue/DshowConfig.ini"
rm -f "$temp/Strata-V Camera.config"

# The filter loads the simulator from its own folder; ffmpeg runs from elsewhere.
export WINEPATH="$(windows_path "$bin")"

ffmpeg_run() { timeout 90 "$scripts/wine-run" "$ffmpeg" -hide_banner -nostdin "$@"; }
# The arguments of one input of the camera with these options, with a real-time buffer
# large enough that ffmpeg's own input drops no sample; and of one output keeping every
# sample (-vsync 0) with its arrival time to the millisecond (-r 1000 is only the time
# base), as rgb24 in NUT. Appended to args.
args=()
add_input() { args+=(-rtbufsize 256M -f dshow "$@" -i "video=$friendly"); }
add_output() { args+=(-vsync 0 -r 1000 -pix_fmt rgb24 -c:v rawvideo -f nut -y "$(windows_path "$1")"); }

# Judges a recording: size, samples, distinct frames; sets width height samples distinct
# first_last_differ interval (mean seconds between samples).
judge() {
  local file=$1
  local probe
  probe=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
    -of default=noprint_wrappers=1 "$file" 2>"$work/ffprobe.err") ||
    { cat "$work/ffprobe.err" >&2; fail "ffprobe could not read $(basename "$file")"; }
  width=$(echo "$probe" | sed -n 's/^width=//p')
  height=$(echo "$probe" | sed -n 's/^height=//p')
  [[ "$width" =~ ^[0-9]+$ && "$height" =~ ^[0-9]+$ ]] || fail "ffprobe gave no frame size: $probe"
  ffmpeg -v error -vsync 0 -i "$file" -f rawvideo -pix_fmt rgb24 - 2>"$work/decode.err" >"$work/frames.rgb" ||
    { cat "$work/decode.err" >&2; fail "the native ffmpeg could not decode $(basename "$file")"; }
  "$frame_counters" "$width" "$height" "$work/frames.rgb" >"$work/counters.txt" ||
    fail "frame_counters could not read the decoded frames"
  local summary
  summary=$(tail -n1 "$work/counters.txt")
  samples=$(echo "$summary" | sed -n 's/.*samples=\([0-9]*\).*/\1/p')
  distinct=$(echo "$summary" | sed -n 's/.*distinct=\([0-9]*\).*/\1/p')
  local torn unmarked backwards
  torn=$(echo "$summary" | sed -n 's/.*torn=\([0-9]*\).*/\1/p')
  unmarked=$(echo "$summary" | sed -n 's/.*unmarked=\([0-9]*\).*/\1/p')
  backwards=$(echo "$summary" | sed -n 's/.*backwards=\([0-9]*\).*/\1/p')
  [ "$torn" = 0 ] && [ "$unmarked" = 0 ] && [ "$backwards" = 0 ] ||
    fail "frames not whole or out of order in $(basename "$file"): $summary"
  local frame_bytes=$((width * height * 3))
  local first last
  first=$(head -c $frame_bytes "$work/frames.rgb" | md5sum)
  last=$(tail -c $frame_bytes "$work/frames.rgb" | md5sum)
  first_last_differ=$([ "$first" != "$last" ] && echo yes || echo no)
  interval=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$file" |
    awk 'NR == 1 { first = $1 } { last = $1; n++ } END { if (n > 1) printf "%.3f", (last - first) / (n - 1); else print 0 }')
  rm -f "$work/frames.rgb"
  echo "$(basename "$file"): ${width}x${height}, $summary, first and last differ: $first_last_differ, mean interval ${interval} s"
}

# A recording has frames of the size asked for and a moving picture.
expect_moving() {
  local want_width=$1 want_height=$2 what=$3
  [ "$width" = "$want_width" ] && [ "$height" = "$want_height" ] ||
    fail "$what: frames of ${width}x${height}, expected ${want_width}x${want_height}"
  [ "$distinct" -ge 2 ] && [ "$first_last_differ" = yes ] ||
    fail "$what: the picture did not move ($distinct distinct frames in $samples samples)"
}

record() {
  local log=$1
  ffmpeg_run "${args[@]}" >"$log" 2>&1
  local status=$?
  [ $status -eq 0 ] || { cat "$log" >&2; fail "ffmpeg exited with $status"; }
}

case "$case" in
list)
  ffmpeg_run -list_devices true -f dshow -i dummy >"$work/list.log" 2>&1
  listed=$(grep -c "^\[dshow @ [0-9a-f]*\]  \"$friendly\"\$" <(tr -d '\r' <"$work/list.log"))
  [ "$listed" -eq 1 ] || { cat "$work/list.log" >&2; fail "\"$friendly\" is listed $listed times, expected once"; }
  echo "\"$friendly\" listed once"
  ;;
options)
  ffmpeg_run -list_options true -f dshow -i "video=$friendly" >"$work/options.log" 2>&1
  tr -d '\r' <"$work/options.log" | grep "pixel_format=" >"$work/formats.txt"
  for size in 640x480 800x600 320x256; do
    grep -q "pixel_format=bgr24  min s=$size fps=[0-9.]* max s=$size fps=" "$work/formats.txt" ||
      { cat "$work/options.log" >&2; fail "the format $size is not listed"; }
  done
  [ "$(wc -l <"$work/formats.txt")" -eq 3 ] || { cat "$work/options.log" >&2; fail "not three formats listed"; }
  cat "$work/formats.txt"
  ;;
size)
  # Not the camera's first resolution, so the choice must reach the camera.
  add_input -video_size 800x600
  args+=(-frames:v 10)
  add_output "$work/size.nut"
  record "$work/record.log"
  judge "$work/size.nut"
  expect_moving 800 600 "-video_size 800x600"
  [ "$samples" -eq 10 ] || fail "$samples frames recorded, expected 10"
  ;;
distinct)
  add_input -video_size 640x480
  args+=(-t $seconds)
  add_output "$work/distinct.nut"
  record "$work/record.log"
  judge "$work/distinct.nut"
  expect_moving 640 480 "distinct frames"
  # A frame handed on again after a second without a new one is allowed, once.
  [ $((samples * 100)) -le $((distinct * 105 + 100)) ] ||
    fail "$samples samples held $distinct distinct frames: samples repeat the frame before"
  ;;
rate)
  add_input -video_size 640x480 -framerate 5
  args+=(-t $seconds)
  add_output "$work/rate.nut"
  record "$work/record.log"
  tr -d '\r' <"$work/record.log" | grep -Eq "Stream #0:0: Video: rawvideo.*, 640x480, 5 fps," ||
    { cat "$work/record.log" >&2; fail "the connection does not say 5 fps"; }
  judge "$work/rate.nut"
  expect_moving 640 480 "-framerate 5"
  # At most one sample per 200 ms (a little slack for the clock); at least a few arrive.
  awk -v i="$interval" 'BEGIN { exit !(i >= 0.18) }' ||
    fail "samples came every $interval s on average, expected one per 0.2 s at most"
  [ "$samples" -ge $((seconds * 2)) ] || fail "only $samples samples in $seconds s"
  ;;
default)
  # What a user types: no buffer, rate or timing options, the samples copied as they
  # come into an AVI file, which takes the rate from the type. The file must play as long as
  # the recording took, with as many frames as its rate says, and ffmpeg must not have
  # had to mend the time stamps or drop samples.
  ffmpeg_run -f dshow -i "video=$friendly" -t 4 -c:v copy -y "$(windows_path "$work/default.avi")" \
    >"$work/record.log" 2>&1 || { cat "$work/record.log" >&2; fail "ffmpeg failed"; }
  ! tr -d '\r' <"$work/record.log" | grep -E "Non-monotonous DTS|real-time buffer .* too full" ||
    { tail -n 20 "$work/record.log" >&2; fail "ffmpeg mended time stamps or dropped samples"; }
  # The rate the input's type states, as ffmpeg read it.
  rate=$(tr -d '\r' <"$work/record.log" | sed -n 's/.*Stream #0:0: Video: rawvideo.*, \([0-9.]*\) fps,.*/\1/p' | head -n1)
  [ -n "$rate" ] || { cat "$work/record.log" >&2; fail "ffmpeg states no input frame rate"; }
  probe=$(ffprobe -v error -count_packets -select_streams v:0 \
    -show_entries stream=nb_read_packets:format=duration -of default=noprint_wrappers=1 \
    "$work/default.avi") || fail "ffprobe could not read default.avi"
  packets=$(echo "$probe" | sed -n 's/^nb_read_packets=//p')
  duration=$(echo "$probe" | sed -n 's/^duration=//p')
  echo "default.avi: $packets frames, $duration s; the input stated $rate fps"
  awk -v d="$duration" 'BEGIN { exit !(d >= 3.6 && d <= 4.4) }' || fail "the 4 s recording plays $duration s"
  awk -v n="$packets" -v r="$rate" -v d="$duration" 'BEGIN { want = d * r;
      exit !(n >= want * 0.9 && n <= want * 1.1 + 1) }' ||
    fail "$packets frames in $duration s at $rate fps"
  ;;
camera_rate)
  # A host that wants the camera's own rate asks for more than the type states.
  add_input -video_size 640x480 -framerate 30
  args+=(-t $seconds)
  add_output "$work/camera_rate.nut"
  record "$work/record.log"
  judge "$work/camera_rate.nut"
  expect_moving 640 480 "-framerate 30"
  # The camera makes 10 frames a second: about that many, each once.
  awk -v i="$interval" 'BEGIN { exit !(i > 0 && i <= 0.13) }' ||
    fail "samples came every $interval s on average, expected the camera's 0.1 s"
  [ $((samples * 100)) -le $((distinct * 105 + 100)) ] ||
    fail "$samples samples held $distinct distinct frames: samples repeat the frame before"
  ;;
two_inputs)
  add_input -video_size 640x480
  add_input -video_size 640x480
  args+=(-map 0:v -t $seconds)
  add_output "$work/first.nut"
  args+=(-map 1:v -t $seconds)
  add_output "$work/second.nut"
  record "$work/record.log"
  judge "$work/first.nut"
  expect_moving 640 480 "the first input"
  judge "$work/second.nut"
  expect_moving 640 480 "the second input"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "ffmpeg dshow test ($case, $dll): passed"
