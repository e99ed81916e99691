#!/usr/bin/env bash
# `make run`: the panel under Wine with the local demo environment. With no display of your own
# it runs on a virtual one and leaves a screenshot in build/run/panel.png.
# VEL_RUN_SECONDS=N ends the demo after N seconds (otherwise Ctrl+C or "Выход").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
client="$root/build/windows/vel_client.exe"
driver="$root/build/windows/tests/e2e/driver/e2e_driver.exe"
run_dir="$root/build/run"
mkdir -p "$run_dir"
had_display=${DISPLAY:-}

"$root/tools/wine.sh" --prepare
export DISPLAY
DISPLAY=$("$root/tools/wine.sh" --display)

# The program works in its own folder: give the demo a folder of its own.
cp "$client" "$run_dir/vel_client.exe"
"$root/tools/wine.sh" "$run_dir/vel_client.exe" &
panel=$!
cleanup() {
  kill "$panel" 2>/dev/null || true
  "$root/tools/wine.sh" taskkill /im vel_client.exe /f >/dev/null 2>&1 || true
}
trap cleanup INT TERM

if [ -f "$driver" ]; then
  "$root/tools/wine.sh" "$driver" find 60000 >/dev/null || echo "the panel's window did not appear" >&2
else
  sleep 10
fi
sleep 1
if [ -z "$had_display" ]; then
  import -window root "$run_dir/panel.png"
  echo "the panel runs on the virtual display $DISPLAY; screenshot: $run_dir/panel.png"
fi
if [ -n "${VEL_RUN_SECONDS:-}" ]; then
  sleep "$VEL_RUN_SECONDS"
  cleanup
fi
wait "$panel" || true
