#!/usr/bin/env bash
# Pictures of the main window's five pages at one screen density, frame included, as PNG files.
#   tools/screenshots.sh PROGRAM OUTPUT_FOLDER DPI
# PROGRAM is the screenshot test (it writes BMP files into its working directory). It runs in a
# prefix set to DPI (tools/dpi_prefix.sh) on a virtual display of its own, so no other window can
# cover the panel while it is captured.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath "$1") out=$2 dpi=$3
prefix="$root/build/wineprefix-${dpi}dpi"
"$root/tools/dpi_prefix.sh" "$prefix" "$dpi"
mkdir -p "$out"
rm -f "$out"/*_"${dpi}dpi".bmp "$out"/*_"${dpi}dpi".png
read -r display xvfb_pid < <("$root/tools/wine.sh" --own-display)
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
status=0
(cd "$out" && DISPLAY=$display VEL_WINEPREFIX=$prefix "$root/tools/wine.sh" "$program") || status=$?
WINEPREFIX=$prefix timeout 30 wineserver -k 2>/dev/null || true
shopt -s nullglob
pictures=("$out"/*_"${dpi}dpi".bmp)
for bmp in "${pictures[@]}"; do
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
if [ "${#pictures[@]}" -ne 5 ]; then
  echo "screenshots.sh: ${#pictures[@]} pictures instead of 5 in $out" >&2
  status=1
fi
exit "$status"
