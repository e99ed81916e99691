#!/usr/bin/env bash
# Runs a Windows program in the project's own Wine prefix: 64-bit prefix (32-bit programs
# run in WoW64, as on a clinic's 64-bit Windows), Russian locale, no Mono/Gecko prompts,
# and a virtual display when there is none. Every test and `make run` come through here.
#   tools/wine.sh PROGRAM [ARGS...]    run a program (exit code passed through)
#   tools/wine.sh --prepare            only make sure the prefix exists
#   tools/wine.sh --own-display        start a virtual display for one caller alone and print
#                                      ":NUMBER PID" (the caller sets DISPLAY and ends PID)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "${1:-}" = "--own-display" ]; then
  # For an end-to-end test: on a shared display, other programs' windows of the same name and
  # other key presses get in the way. Xvfb picks a free number and writes it to fd 3.
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 </dev/null &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    grep -q '^[0-9]' "$number_file" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  number=$(head -1 "$number_file" 2>/dev/null || true)
  rm -f "$number_file"
  if [[ ! "$number" =~ ^[0-9]+$ ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    echo "wine.sh: the virtual display did not start" >&2
    exit 1
  fi
  echo ":$number $xvfb_pid"
  exit 0
fi
# Without a display, the call is a session of its own (tools/session.sh): a virtual display
# for it alone, and whatever it started ends with it.
[ -n "${DISPLAY:-}" ] || exec "$root/tools/session.sh" "$0" "$@"

export WINEPREFIX="${VEL_WINEPREFIX:-$root/build/wineprefix}"
export WINEARCH=win64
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
