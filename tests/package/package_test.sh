#!/bin/bash
# The package as a user gets it: scripts/package zips the modules of a 32-bit and a 64-bit
# tree; unzipped into a folder whose path has spaces and parentheses in a fresh 64-bit
# prefix, install.cmd registers each filter in turn (through the 32-bit and the 64-bit
# command prompt, from another current folder), camtool of each bitness lists just that
# filter's camera and records from it, and uninstall.cmd leaves the registry as it was.
# Asked for a Windows 11 camera as well, install.cmd says in camtool's one line why there
# is none here and installs the filter all the same.
# install.cmd fails with a non-zero exit code, names the DLL and why, and registers nothing
# when a DLL or the camera library beside it is missing, or regsvr32 cannot load one. With WINDOWS=win32 the prefix is a 32-bit one, where only
# the x86 folder is registered.
# usage: package_test.sh SOURCE_DIR WIN32_TREE WIN64_TREE WINEPREFIX [WINDOWS]
# Exits 77 (skipped) when either tree lacks a module of the package, or fails then when
# TEST_SKIP_IS_FAILURE=1 (scripts/test, which builds every tree first, sets it).
set -uo pipefail
source_dir=$1
win32_tree=$2
win64_tree=$3
prefix=$4
windows=${5:-win64}
case "$windows" in
  win64) bitnesses="x64 x86" views="64 32" ;;
  win32) bitnesses="x86" views="32" ;;
  *) echo "package test: unknown Windows $windows" >&2; exit 1 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "package test: FAILED: $*" >&2
  exit 1
}
skip() {
  [ "${TEST_SKIP_IS_FAILURE:-}" = 1 ] && fail "$* (with TEST_SKIP_IS_FAILURE=1 nothing may be missing)"
  echo "package test: SKIPPED: $*" >&2
  exit 77
}
for tree in "$win32_tree" "$win64_tree"; do
  for module in NX7Filter.dll praxo.dll Vantorel.dll quillon.dll camtool.exe; do
    [ -f "$tree/bin/$module" ] || skip "$tree/bin/$module is missing; the package needs both" \
      "Windows trees built (presets win32 and win64)"
  done
done
command -v ffprobe >/dev/null || fail "ffprobe is not installed (Debian package ffmpeg)"
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ "$windows" = win32 ] || [ -x "$wine64" ] || fail "no wine64 loader"

work=$(mktemp -d "${prefix%/}.out.XXXXXX") || fail "no scratch folder"
trap 'rm -rf "$work"' EXIT

# A fresh prefix at every run: nothing registered before the package. The build tree's
# template is a 64-bit prefix; a 32-bit one is made from scratch.
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEARCH=$windows
export WINEDEBUG=${WINEDEBUG:--all}
if [ "$windows" = win64 ]; then
  "$source_dir/scripts/wine-run" cmd /c exit >/dev/null 2>&1
else
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
[ -f "$prefix/system.reg" ] || fail "could not make the prefix $prefix"

"$source_dir/scripts/package" --no-build --win32-tree "$win32_tree" --win64-tree "$win64_tree" \
  --out "$work/zip" >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; fail "scripts/package failed"; }
zips=("$work"/zip/*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "scripts/package wrote no single zip: ${zips[*]}"
version=$(tr -d ' \t\r\n' <"$source_dir/VERSION")
[ "$(basename "${zips[0]}")" = "vantorelcapture-$version.zip" ] ||
  fail "zip named $(basename "${zips[0]}"), expected vantorelcapture-$version.zip"
listing=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' \
  "${zips[0]}")" "
want="README.txt install.cmd libyuv-LICENSE.txt uninstall.cmd x64/NX7Filter.dll x64/Vantorel.dll x64/camtool.exe x64/praxo.dll \
x64/quillon.dll x86/NX7Filter.dll x86/Vantorel.dll x86/camtool.exe x86/praxo.dll x86/quillon.dll "
[ "$listing" = "$want" ] || fail "the zip holds: $listing; expected: $want"

windows_path() { echo "Z:${1//\//\\}"; }
# Each case unzips a copy of its own, so a case that deletes a file leaves the others whole.
unpack() {  # folder
  mkdir -p "$1" && python3 -m zipfile -e "${zips[0]}" "$1" || fail "unzipping into $1 failed"
}
package="$work/Camera Package (x64 + x86)"
unpack "$package"
# The commands run from the root of drive C:, not from the package folder.
cmd32() { (cd "$prefix/drive_c" && wine cmd /c call "$@"); }
cmd64() {
  if [ "$windows" = win64 ]; then (cd "$prefix/drive_c" && "$wine64" cmd /c call "$@"); else cmd32 "$@"; fi
}

# The registry views a registration writes to. An empty "Instance" key under the video
# input category may stay behind: the filter mapper makes the category's key when the
# first device registers and leaves it when the last one goes, as it does on Windows.
export_classes() {  # name
  local view
  for view in $views; do
    wine reg export 'HKLM\Software\Classes' "$work/$1-$view.reg" /reg:$view /y >/dev/null 2>&1 ||
      fail "reg export of the $view-bit view failed"
    iconv -f UTF-16LE -t UTF-8 "$work/$1-$view.reg" | tr -d '\r' >"$work/$1-$view.txt"
  done
}
expect_registry_as_before() {  # when
  export_classes after
  local view extra
  for view in $views; do
    extra=$(diff "$work/before-$view.txt" "$work/after-$view.txt" | grep '^[<>]' |
      grep -v -x -F -e '> ' -e '> [HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\Instance]' \
        -e '> [HKEY_LOCAL_MACHINE\Software\Classes\Wow6432Node\CLSID\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\Instance]')
    [ -z "$extra" ] || fail "$1, the $view-bit registry view differs from before the install:
$(echo "$extra" | head -n 20)"
  done
}
export_classes before

# No start-up dialog: nobody is there to answer it.
appdata=$(winepath -u "$(wine cmd /c echo "%APPDATA%" 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -n "$appdata" ] || fail "could not find the prefix's APPDATA folder"
mkdir -p "$appdata/PlugIn Configue" || fail "cannot create the settings folder"
printf '[p]\r\nSetRes=0\r\n' >"$appdata/PlugIn Configue/DshowConfig.ini"
export PRAXO_SIM_CONFIG QUILLON_SIM_CONFIG
PRAXO_SIM_CONFIG=$(windows_path "$here/praxo_camera.sim")
QUILLON_SIM_CONFIG=$(windows_path "$here/quillon_camera.sim")

# camtool of each bitness lists exactly the wanted device and records from it.
expect_camera() {  # friendly-name-or-empty
  local bits list avi probe frames
  for bits in $bitnesses; do
    list=$(cd "$package/$bits" && wine ./camtool.exe list 2>&1 | tr -d '\r')
    if [ -z "$1" ]; then
      grep -q '^Vantorel Camera' <<<"$list" && fail "$bits camtool still lists a camera after uninstall: $list"
      continue
    fi
    [ "$(echo "$list" | grep -c '^Vantorel Camera')" = 1 ] && grep -q -F "$1" <<<"$list" ||
      fail "$bits camtool lists '$list', expected only $1"
    avi="$work/$bits.avi"
    rm -f "$avi"
    (cd "$package/$bits" && wine ./camtool.exe record --device "$1" --seconds 2 --out "$(windows_path "$avi")") \
      >"$work/record.log" 2>&1 || { cat "$work/record.log" >&2; fail "$bits camtool record from $1 failed"; }
    probe=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=width,height,nb_read_frames \
      -of default=noprint_wrappers=1 "$avi" 2>&1) || fail "ffprobe cannot read the $bits recording: $probe"
    frames=$(echo "$probe" | sed -n 's/^nb_read_frames=//p')
    grep -q -x 'width=320' <<<"$probe" && [[ "$frames" =~ ^[0-9]+$ ]] && [ "$frames" -ge 3 ] ||
      fail "$bits recording from $1: $probe"
    echo "package test: $bits camtool recorded $frames frames from $1"
  done
}

out=$(cmd32 "$(windows_path "$package/install.cmd")" 2>&1)
[ $? -ne 0 ] || fail "install.cmd without a filter name succeeded: $out"

out=$(cmd32 "$(windows_path "$package/install.cmd")" Vantorel 2>&1)
[ $? -eq 0 ] || fail "install.cmd Vantorel (32-bit command prompt) failed: $out"
expect_camera "Vantorel Camera (Strata)"

# Installing the other filter replaces the first one in both views.
out=$(cmd64 "$(windows_path "$package/install.cmd")" NX7Filter 2>&1)
[ $? -eq 0 ] || fail "install.cmd NX7Filter (64-bit command prompt) failed: $out"
expect_camera "Vantorel Camera (Praxo)"

# A Windows 11 camera asked for where there is none to be had (Wine, like Windows 10):
# camtool's one line says why, and the filter is installed all the same.
out=$(cmd32 "$(windows_path "$package/install.cmd")" NX7Filter virtualcam 2>&1)
[ $? -eq 0 ] || fail "install.cmd NX7Filter virtualcam failed: $out"
grep -q 'MFCreateVirtualCamera' <<<"$out" && grep -q 'installed for DirectShow programs only' <<<"$out" ||
  fail "install.cmd NX7Filter virtualcam did not say why there is no Windows 11 camera: $out"
expect_camera "Vantorel Camera (Praxo)"
out=$(cmd32 "$(windows_path "$package/install.cmd")" NX7Filter camera 2>&1)
[ $? -ne 0 ] && grep -q 'usage: install.cmd' <<<"$out" ||
  fail "install.cmd NX7Filter camera did not stop at the usage: $out"

out=$(cmd32 "$(windows_path "$package/uninstall.cmd")" 2>&1)
[ $? -eq 0 ] || fail "uninstall.cmd failed: $out"
expect_camera ""
expect_registry_as_before "after uninstall.cmd"

# A package with a module gone or damaged: install.cmd names it and why, exits non-zero and
# leaves the registry as it was. A missing DLL is found before anything is registered.
while read -r name action file filter reason; do
  [[ "$bitnesses" == *"${file%%/*}"* ]] || continue
  copy="$work/$name package"
  unpack "$copy"
  case "$action" in
    remove) rm -f "$copy/$file" ;;
    damage) head -c 4096 /dev/urandom >"$copy/$file" ;;
  esac
  out=$(cmd64 "$(windows_path "$copy/install.cmd")" "$filter" 2>&1)
  status=$?
  out=$(echo "$out" | tr -d '\r')
  [ "$status" -ne 0 ] || fail "$name: install.cmd $filter succeeded with $file gone: $out"
  grep -q -F -- "$reason" <<<"$out" || fail "$name: install.cmd $filter did not say '$reason': $out"
  if [ "$action" = remove ]; then
    ! grep -q 'install: registered' <<<"$out" || fail "$name: install.cmd registered before it checked: $out"
  fi
  echo "package test: $name: $(echo "$out" | grep 'install: ' | tail -n1)"
  expect_registry_as_before "$name: after the failed install"
done <<'EOF'
missing-filter remove x86/NX7Filter.dll NX7Filter x86\NX7Filter.dll is missing
missing-library remove x64/quillon.dll Vantorel x64\quillon.dll is missing: Vantorel.dll loads it
missing-library-x86 remove x86/praxo.dll NX7Filter x86\praxo.dll is missing: NX7Filter.dll loads it
damaged-filter damage x86/Vantorel.dll Vantorel (exit code 3: Windows could not load the DLL
EOF
echo "package test: passed"
