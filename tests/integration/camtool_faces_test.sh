#!/bin/bash
# camtool as a person meets it, against the registered filter and its simulated camera:
# formats in frames per second, what a recording will write before it starts, progress
# lines when the output is not a console (and none with --quiet), --max-size ending a
# recording in a complete file just below the size, grab saying what it wrote, and a
# failure quoting the system's reason.
# usage: camtool_faces_test.sh BIN_DIR WINEPREFIX SCRIPTS_DIR CAMERA_DESCRIPTION [DELIVERABLE]
# DELIVERABLE is NX7Filter (the default) or Vantorel; the description is for its simulator,
# and its first resolution must be 640x480.
set -uo pipefail
bin=$1
export WINEPREFIX=$2
scripts=$3
deliverable=${5:-NX7Filter}
case "$deliverable" in
  NX7Filter) export PRAXO_SIM_CONFIG=$4 ;;
  Vantorel) export QUILLON_SIM_CONFIG=$4 ;;
  *) echo "camtool faces test: unknown deliverable $deliverable" >&2; exit 1 ;;
esac
frame_bytes=$((640 * 480 * 3))

fail() {
  echo "camtool faces test ($deliverable): FAILED: $*" >&2
  exit 1
}
wine_run() { "$scripts/wine-run" "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }
unix_folder() { winepath -u "$(wine_run cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
camtool() { wine_run "$bin/camtool.exe" "$@" 2>"$work/stderr.txt" | tr -d '\r' >"$work/stdout.txt"; }
show() { echo "--- stdout"; cat "$work/stdout.txt"; echo "--- stderr"; cat "$work/stderr.txt"; } >&2
expect_line() {  # regex what
  grep -q -E -x -- "$1" "$work/stdout.txt" || { show; fail "$2: no line matching '$1'"; }
}
# Frames ffprobe decodes from an AVI; fails when it cannot read the file.
decoded_frames() {
  local probe
  probe=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=width,height,nb_read_frames \
    -of default=noprint_wrappers=1 "$1" 2>&1) || fail "ffprobe cannot read $1: $probe"
  grep -q -x 'width=640' <<<"$probe" && grep -q -x 'height=480' <<<"$probe" ||
    fail "$1 is not 640x480: $probe"
  echo "$probe" | sed -n 's/^nb_read_frames=//p'
}

command -v ffprobe >/dev/null || fail "ffprobe is not installed (Debian package ffmpeg)"
[ -f "$bin/camtool.exe" ] || fail "$bin/camtool.exe was not built"
[ -f "$bin/$deliverable.dll" ] || fail "$bin/$deliverable.dll was not built"
work=$(mktemp -d "${WINEPREFIX%/}.out.XXXXXX") || fail "no scratch folder"
trap 'rm -rf "$work"' EXIT

wine_run regsvr32 /s "$(windows_path "$bin/$deliverable.dll")" || fail "regsvr32 of $deliverable.dll failed"
appdata=$(unix_folder APPDATA)
[ -n "$appdata" ] || fail "could not find the prefix's APPDATA folder"
mkdir -p "$appdata/PlugIn Configue" || fail "cannot create the settings folder"
printf '[p]\r\nSetRes=0\r\n' >"$appdata/PlugIn Configue/DshowConfig.ini"

# formats: every capability in frames per second, never raw intervals or bit rates.
camtool formats || { show; fail "camtool formats failed"; }
caps='RGB24 [0-9]+x[0-9]+, 24 bits per pixel, [0-9]+\.[0-9]+ fps; accepts [0-9]+\.[0-9]+ to [0-9]+\.[0-9]+ fps'
expect_line ' +0  RGB24 640x480, 24 bits per pixel, [0-9]+\.[0-9]+ fps; accepts [0-9.]+ to [0-9.]+ fps' "formats"
[ "$(grep -c -E -x " +[0-9]+  $caps" "$work/stdout.txt")" = 4 ] || { show; fail "formats: not 4 capability lines"; }
expect_line 'current: RGB24 640x480, 24 bits per pixel, [0-9]+\.[0-9]+ fps' "formats"
expect_line 'a recording without --size uses the current format, that of capability 0' "formats"
! grep -q -E 'bit/s|interval|[0-9]{6}' "$work/stdout.txt" || { show; fail "formats still prints raw figures"; }
echo "camtool faces test: formats: $(grep -c -E -x " +[0-9]+  $caps" "$work/stdout.txt") capabilities in fps"

# record to a file: the data rate first, then a plain progress line a second.
avi="$work/progress.avi"
camtool record --seconds 4 --out "$(windows_path "$avi")" || { show; fail "camtool record failed"; }
expect_line 'data rate: [0-9]+\.[0-9] MB a second \(640x480, 24 bits per pixel, [0-9.]+ fps\), about [0-9.]+ MB in 4\.0 s' \
  "record"
progress='[0-9]+\.[0-9]/4\.0 s, [0-9]+ frames kept, [0-9]+\.[0-9] fps, [0-9]+ not kept, [0-9]+\.[0-9] MB written'
lines=$(grep -c -E -x "$progress" "$work/stdout.txt")
[ "$lines" -ge 3 ] || { show; fail "record: $lines progress lines in 4 s, expected one a second"; }
# Line ends are CRLF; a carriage return anywhere else redraws a line, which only a console wants.
wine_run "$bin/camtool.exe" record --seconds 1 --out "$(windows_path "$work/cr.avi")" >"$work/cr.txt" 2>&1 ||
  { cat "$work/cr.txt" >&2; fail "record into a file failed"; }
! sed 's/\r$//' "$work/cr.txt" | grep -q $'\r' || fail "record redraws its line in a file as if it were a console"
rate_at=$(grep -n -E '^data rate: ' "$work/stdout.txt" | cut -d: -f1)
first_progress=$(grep -n -E -x "$progress" "$work/stdout.txt" | head -n1 | cut -d: -f1)
[ "$rate_at" -lt "$first_progress" ] || { show; fail "the data rate came after the recording started"; }
# Elapsed seconds and frames kept only grow.
grep -E -x "$progress" "$work/stdout.txt" | awk -F'[/ ]' '{ if (NR > 1 && ($1 <= t || $4 < k)) bad = 1; t = $1; k = $4 }
  END { exit bad }' || { show; fail "progress lines do not move forward"; }
wrote=$(sed -n 's/^wrote \([0-9]*\) frames to .* (\([0-9.]*\) fps, \([0-9.]*\) MB)$/\1/p' "$work/stdout.txt")
[ -n "$wrote" ] || { show; fail "record did not say what it wrote"; }
[ "$(decoded_frames "$avi")" = "$wrote" ] || fail "record says $wrote frames, ffprobe decodes another count"
echo "camtool faces test: record: $lines progress lines, $wrote frames"

# --quiet: the summary without the progress.
camtool record --seconds 2 --quiet --out "$(windows_path "$work/quiet.avi")" || { show; fail "record --quiet failed"; }
! grep -q -E -x "$progress" "$work/stdout.txt" || { show; fail "record --quiet printed progress"; }
grep -q '^wrote ' "$work/stdout.txt" || { show; fail "record --quiet did not say what it wrote"; }

# --max-size: stops within a frame of the size, long before the seconds are up, with a file
# every reader takes whole.
limit_mb=3
limit=$((limit_mb * 1000000))
avi="$work/limited.avi"
camtool record --seconds 60 --max-size $limit_mb --out "$(windows_path "$avi")" || { show; fail "record --max-size failed"; }
expect_line "stopped early at the size limit: one more frame would take the file past $limit_mb\\.0 MB" "--max-size"
size=$(stat -c %s "$avi")
[ "$size" -le "$limit" ] || fail "--max-size $limit_mb wrote $size bytes"
[ "$size" -gt $((limit - frame_bytes - 16384)) ] || fail "--max-size $limit_mb stopped at $size bytes, more than a frame early"
wrote=$(sed -n 's/^wrote \([0-9]*\) frames to .*/\1/p' "$work/stdout.txt")
[ "$(decoded_frames "$avi")" = "$wrote" ] || fail "--max-size: record says $wrote frames, ffprobe decodes another count"
echo "camtool faces test: --max-size $limit_mb: $size bytes, $wrote frames"

# grab names each file with its size.
camtool grab --count 2 --out "$(windows_path "$work/shot")" || { show; fail "camtool grab failed"; }
for n in 0000 0001; do
  bytes=$(stat -c %s "$work/shot$n.bmp" 2>/dev/null) || fail "grab wrote no shot$n.bmp"
  expect_line "wrote Z:.*\\\\shot$n\\.bmp \\(640x480, 24-bit BMP, $bytes bytes\\)" "grab"
done

# A folder that is not there: the system's reason after the path, and exit code 1.
wine_run "$bin/camtool.exe" grab --out "$(windows_path "$work/nodir/shot")" >"$work/stdout.txt" 2>"$work/stderr.txt"
status=$?
[ $status -eq 1 ] || { show; fail "grab into a missing folder exited with $status"; }
grep -q -E "^camtool: cannot write Z:.*\\\\nodir\\\\shot0000\\.bmp: [A-Z][^(]+$" <(tr -d '\r' <"$work/stderr.txt") ||
  { show; fail "grab into a missing folder gave no reason"; }
echo "camtool faces test: $(tr -d '\r' <"$work/stderr.txt")"

# A limit no frame fits in is a failure, not an empty success. Last, since the camera keeps
# the size asked for; Vantorel.dll keeps the camera's 640x480, whose frames fit in 1 MB.
if [ "$deliverable" = NX7Filter ]; then
  camtool record --size 1024x768 --max-size 2 --out "$(windows_path "$work/none.avi")"
  status=$?
  [ "$status" -eq 1 ] || { show; fail "record --max-size 2 with 2.4 MB frames exited with $status"; }
  grep -q -F 'a frame of 2.4 MB does not fit in --max-size 2.0 MB' "$work/stderr.txt" ||
    { show; fail "record --max-size 2 gave no reason"; }
  [ ! -e "$work/none.avi" ] && [ ! -e "$work/none.avi.part" ] || fail "record --max-size 2 left a file without frames"
fi

echo "camtool faces test ($deliverable): passed"
