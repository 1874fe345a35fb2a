#!/bin/bash
# The 64-bit and the 32-bit build of one deliverable installed side by side in one 64-bit
# prefix: each regsvr32 of its own bitness writes the filter's class into its own registry
# view, naming its own file; the camtool of each bitness lists the camera; unregistering
# one leaves the other in place.
# usage: bitness_side_by_side.sh BIN64 BIN32 WINEPREFIX SCRIPTS_DIR DELIVERABLE
# Exits 77 (skipped) when BIN32 holds no 32-bit build of the deliverable, or fails then
# when TEST_SKIP_IS_FAILURE=1 (scripts/test, which builds every tree first, sets it).
set -uo pipefail
bin64=$1
bin32=$2
export WINEPREFIX=$3
scripts=$4
deliverable=$5
export WINEARCH=win64
case "$deliverable" in
  NX7Filter) friendly="Vantorel Camera (Praxo)" ;;
  Vantorel) friendly="Vantorel Camera (Strata)" ;;
  *) echo "side by side: unknown deliverable $deliverable" >&2; exit 1 ;;
esac
dll=$deliverable.dll
clsid='{B6BF98CF-C455-44F4-9559-873C13C1F81E}'
key="HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32"

fail() {
  echo "side by side ($deliverable): FAILED: $*" >&2
  exit 1
}
skip() {
  [ "${TEST_SKIP_IS_FAILURE:-}" = 1 ] && fail "$* (with TEST_SKIP_IS_FAILURE=1 nothing may be missing)"
  echo "side by side ($deliverable): skipped: $*" >&2
  exit 77
}
for file in "$bin32/$dll" "$bin32/camtool.exe"; do
  [ -f "$file" ] || skip "no 32-bit build at $bin32 ($file is missing);" \
    "build the win32 preset first or set BITNESS_WIN32_BIN"
done
for file in "$bin64/$dll" "$bin64/camtool.exe"; do [ -f "$file" ] || fail "$file was not built"; done

# Run from the 64-bit build tree: wine-run makes the prefix from that tree's template.
wine_run() { "$scripts/wine-run" "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }
regsvr32_64() { wine_run regsvr32 /s "$@"; }
regsvr32_32() { wine_run 'C:\windows\syswow64\regsvr32.exe' /s "$@"; }
# The default value of the class's InprocServer32 key in one registry view (32 or 64).
server_in_view() {
  wine_run reg query "$key" /ve "/reg:$1" 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p' | head -n1
}
# The list is read whole first: a grep -q ending the pipe early would fail it under pipefail.
lists_camera() { local list; list=$(wine_run "$1/camtool.exe" list 2>/dev/null | tr -d '\r'); grep -qF "$friendly" <<<"$list"; }
same_file() { [ "$(echo "$1" | tr 'A-Z/' 'a-z\\')" = "$(echo "$2" | tr 'A-Z/' 'a-z\\')" ]; }

dll64=$(windows_path "$bin64/$dll")
dll32=$(windows_path "$bin32/$dll")
# No start-up dialog in either host.
appdata=$(winepath -u "$(wine_run cmd /c echo "%APPDATA%" 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -n "$appdata" ] || fail "could not find the prefix's APPDATA folder"
mkdir -p "$appdata/PlugIn Configue" || fail "cannot create the settings folder"
printf '[p]\r\nSetRes=0\r\n' >"$appdata/PlugIn Configue/DshowConfig.ini"

regsvr32_64 "$dll64" || fail "64-bit regsvr32 of $dll64 failed"
regsvr32_32 "$dll32" || fail "32-bit regsvr32 of $dll32 failed"

in64=$(server_in_view 64)
in32=$(server_in_view 32)
echo "64-bit view: $in64"
echo "32-bit view: $in32"
same_file "$in64" "$dll64" || fail "the 64-bit view names '$in64', not $dll64"
same_file "$in32" "$dll32" || fail "the 32-bit view names '$in32', not $dll32"

lists_camera "$bin64" || fail "the 64-bit camtool does not list \"$friendly\""
lists_camera "$bin32" || fail "the 32-bit camtool does not list \"$friendly\""

# Unregistering the 64-bit build leaves the 32-bit one.
regsvr32_64 /u "$dll64" || fail "64-bit regsvr32 /u failed"
[ -z "$(server_in_view 64)" ] || fail "the 64-bit view still names a server after unregistering"
same_file "$(server_in_view 32)" "$dll32" || fail "unregistering the 64-bit build took the 32-bit one's class"
lists_camera "$bin64" && fail "the 64-bit camtool still lists the camera after unregistering"
lists_camera "$bin32" || fail "the 32-bit camtool lost the camera when the 64-bit build was unregistered"

# And the other way round.
regsvr32_64 "$dll64" || fail "64-bit regsvr32 of $dll64 failed the second time"
regsvr32_32 /u "$dll32" || fail "32-bit regsvr32 /u failed"
[ -z "$(server_in_view 32)" ] || fail "the 32-bit view still names a server after unregistering"
same_file "$(server_in_view 64)" "$dll64" || fail "unregistering the 32-bit build took the 64-bit one's class"
lists_camera "$bin32" && fail "the 32-bit camtool still lists the camera after unregistering"
lists_camera "$bin64" || fail "the 64-bit camtool lost the camera when the 32-bit build was unregistered"

echo "side by side ($deliverable): passed"
