#!/usr/bin/env bash
# Makes a Wine prefix of its own whose screen has the given density (LogPixels), for tests and
# screenshots at more than 96 dpi; the project's shared prefix stays at 96.
#   tools/dpi_prefix.sh PREFIX DPI
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=$1 dpi=$2
export VEL_WINEPREFIX=$prefix
[ -f "$prefix/.vel-dpi-$dpi" ] && exit 0
"$root/tools/wine.sh" --prepare
hex=$(printf '0x%x' "$dpi")
"$root/tools/wine.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$hex" /f >/dev/null
"$root/tools/wine.sh" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d "$hex" /f >/dev/null
WINEPREFIX=$prefix wineserver -w
touch "$prefix/.vel-dpi-$dpi"
