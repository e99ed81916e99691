#!/usr/bin/env bash
# Runs a Windows program in the project's own Wine prefix: 64-bit prefix (32-bit programs
# run in WoW64, as on a clinic's 64-bit Windows), Russian locale, no Mono/Gecko prompts,
# and a virtual display when there is none. Every test and `make run` come through here.
#   tools/wine.sh PROGRAM [ARGS...]    run a program (exit code passed through)
#   tools/wine.sh --prepare            only make sure the prefix exists
#   tools/wine.sh --own-display        start a virtual display for one caller alone and print
#                                      ":NUMBER PID" (the caller sets DISPLAY and ends PID)
# VEL_WINEARCH=win32 runs in a 32-bit prefix of its own instead (no WoW64, as on a clinic's
# 32-bit Windows); VEL_WINEPREFIX overrides the prefix's path.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Starts Xvfb on display NUMBER; prints its PID once it serves, fails when the number is
# taken. Its lock file /tmp/.X<NUMBER>-lock keeps the number to one server machine-wide, in
# whatever network namespace: a server in another namespace (whose abstract socket does not
# collide) would otherwise take the same number and replace the socket file that the display's
# clients may connect through. (Xvfb -displayfd takes no lock.)
start_xvfb() {
  local pid state
  Xvfb ":$1" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 1 200); do
    state=$(ps -o stat= -p "$pid") && [[ "$state" != Z* ]] || return 1
    if [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$1-lock")" = "$pid" ] && DISPLAY=":$1" xdpyinfo >/dev/null 2>&1; then
      echo "$pid"
      return 0
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  return 1
}

if [ "${1:-}" = "--own-display" ]; then
  # For a session or a test: on a shared display, other programs' windows of the same name and
  # other key presses get in the way. The numbers from 600 on are this project's; each caller
  # starts at a number of its own and takes the first free one.
  first=$((600 + $$ % 300))
  for number in $(seq "$first" 999) $(seq 600 "$((first - 1))"); do
    [ -e "/tmp/.X$number-lock" ] && continue
    if xvfb_pid=$(start_xvfb "$number"); then
      echo ":$number $xvfb_pid"
      exit 0
    fi
  done
  echo "wine.sh: the virtual display did not start" >&2
  exit 1
fi
# Without a display, the call is a session of its own (tools/session.sh): a virtual display
# for it alone, and whatever it started ends with it.
[ -n "${DISPLAY:-}" ] || exec "$root/tools/session.sh" "$0" "$@"

export WINEARCH="${VEL_WINEARCH:-win64}"
if [ "$WINEARCH" = win32 ]; then
  export WINEPREFIX="${VEL_WINEPREFIX:-$root/build/wineprefix32}"
else
  export WINEPREFIX="${VEL_WINEPREFIX:-$root/build/wineprefix}"
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
mkdir -p "$(dirname "$WINEPREFIX")"

(
  flock 9
  if [ ! -f "$WINEPREFIX/.vel-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.vel-ready"
  fi
  # The window's designed face is Tahoma: Wine's own (fonts-wine) goes into the prefix's font
  # folder, where Wine looks for it; Marlett draws the caption buttons' glyphs.
  for font in /usr/share/wine/fonts/{tahoma,tahomabd,marlett}.ttf; do
    target="$WINEPREFIX/drive_c/windows/Fonts/${font##*/}"
    if [ -f "$font" ] && [ ! -f "$target" ]; then cp "$font" "$target"; fi
  done
) 9>"$WINEPREFIX.lock"

[ "${1:-}" = "--prepare" ] && exit 0
exec wine "$@"
