#!/usr/bin/env bash
# Makes a Wine prefix of its own whose screen has the given density (LogPixels) and whose window
# frames Wine draws itself (no window manager runs on the test displays), for the layout tests
# and screenshots; the project's shared prefix stays at 96 dpi.
#   tools/dpi_prefix.sh PREFIX DPI
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=$1 dpi=$2
export VEL_WINEPREFIX=$prefix
marker="$prefix/.vel-look-$dpi"
[ -f "$marker" ] && exit 0
"$root/tools/wine.sh" --prepare
hex=$(printf '0x%x' "$dpi")
reg() { "$root/tools/wine.sh" reg add "$@" /f >/dev/null; }
reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$hex"
reg 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels /t REG_DWORD /d "$hex"
reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N
WINEPREFIX=$prefix wineserver -w
touch "$marker"
