#!/usr/bin/env bash
# make bench: builds the benchmark programs and measures every figure against its reference in
# one run on this machine, then prints one table. Not part of `make test`. Logs and the raw
# RESULT lines go to build/bench/. BENCH_ROUNDS, BENCH_IDLE_ROUNDS and BENCH_IDLE_SECONDS
# shorten or lengthen the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
rounds=${BENCH_ROUNDS:-9}
idle_rounds=${BENCH_IDLE_ROUNDS:-3}
idle_seconds=${BENCH_IDLE_SECONDS:-60}
out=build/bench
mkdir -p "$out"
rm -f "$out"/*.result

cmake --preset native >/dev/null
cmake --build build/native -j2 --target net_download_bench
cmake --preset windows >/dev/null
cmake --build build/windows -j2 --target vel_client vel_service bench_bare_window bench_floor_window bench_window_download \
  bench_status_tick

# The benchmark's own prefix and display: nothing of the tests' in its registry, no other
# program's windows on its screen.
export VEL_WINEPREFIX="$root/$out/wineprefix"
xvfb_pid=""
finish() {
  WINEPREFIX=$VEL_WINEPREFIX wineserver -k 2>/dev/null || true
  WINEPREFIX=$VEL_WINEPREFIX timeout 60 wineserver -w 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap finish EXIT
answer=$(tools/wine.sh --own-display)
export DISPLAY=${answer% *}
xvfb_pid=${answer#* }
tools/wine.sh --prepare

# Each step's RESULT lines go to its own file; its rounds to the log and the screen.
measure() {
  local name=$1
  shift
  echo "=== $name"
  if ! "$@" > >(tee "$out/$name.result") 2> >(tee "$out/$name.log" >&2); then
    echo "$name failed (see $out/$name.log)" >&2
  fi
  wait
}
win=build/windows
measure download build/native/bench/net_download_bench "$rounds"
measure window_download tools/wine.sh $win/bench/bench_window_download.exe "$rounds"
measure status_tick tools/wine.sh $win/bench/bench_status_tick.exe "$rounds"
measure startup python3 bench/wine_session.py startup "$rounds" $win/vel_client.exe $win/bench/bench_bare_window.exe
measure idle python3 bench/wine_session.py idle "$idle_rounds" "$idle_seconds" $win/vel_client.exe \
  $win/bench/bench_bare_window.exe $win/vel_service.exe $win/bench/bench_status_tick.exe \
  $win/bench/bench_floor_window.exe

echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores shared with other work: expect noise."
python3 bench/table.py "$out"/{download,window_download,status_tick,startup,idle}.result
