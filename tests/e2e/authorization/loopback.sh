# Helpers of the authorization test, after ../lib.sh: the loopback endpoint that records what it
# was asked, a recording "browser" for Wine's winebrowser, and settings values read back.

# A display of the test's own: on a shared one, other programs' windows of the same name and
# other people's key presses get in the way.
xvfb_pid=""
own_display() {
  local number_file="$root/build/e2e/$1.display"
  mkdir -p "$(dirname "$number_file")"
  rm -f "$number_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 </dev/null &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^[0-9]' "$number_file" 2>/dev/null && { export DISPLAY=":$(head -1 "$number_file")"; return 0; }
    sleep 0.1
  done
  fail "no display of the test's own"
}

stop_display() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# The demo endpoint on the address the presets build in; every request lands in $requests.
endpoint_pid=""
start_endpoint() {
  requests="$VEL_WINEPREFIX/requests.txt"
  : >"$requests"
  python3 -u "$root/tools/demo_servers.py" --only endpoint --endpoint 127.0.0.1:18080 \
    --client-code "$1" --password "$2" --record "$requests" >"$VEL_WINEPREFIX/endpoint.log" 2>&1 &
  endpoint_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^demo_servers: ' "$VEL_WINEPREFIX/endpoint.log" && return 0
    kill -0 "$endpoint_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$VEL_WINEPREFIX/endpoint.log" >&2
  fail "the loopback endpoint did not start"
}

stop_endpoint() {
  [ -n "$endpoint_pid" ] || return 0
  kill "$endpoint_pid" 2>/dev/null || true
  wait "$endpoint_pid" 2>/dev/null || true
  endpoint_pid=""
}

# Line N of FILE once it is there (the file grows as another process writes it); WHAT names it.
nth_line() {
  for _ in $(seq 1 150); do
    [ "$(wc -l <"$1")" -ge "$2" ] && { sed -n "$2p" "$1"; return 0; }
    sleep 0.1
  done
  fail "fewer than $2 $3"
}

# The N-th request the endpoint saw.
nth_request() { nth_line "$requests" "$1" "requests reached the endpoint"; }

# winebrowser tries the Unix programs listed in HKCU\Software\Wine\WineBrowser "Browsers" with
# the URL as their argument: one that writes the URL down stands in for the browser.
record_browser() {
  opened="$VEL_WINEPREFIX/opened.txt"
  : >"$opened"
  local browser="$VEL_WINEPREFIX/browser.sh"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$browser"
  chmod +x "$browser"
  wine_run reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$browser" /f >/dev/null ||
    fail "cannot set the browser"
}

# The N-th URL the browser was asked to open.
nth_opened() { nth_line "$opened" "$1" "URLs reached the browser"; }

# A value of the settings key as UTF-8, read from an export (reg query's output is in the
# console's code page).
setting() {
  local export_file="$VEL_WINEPREFIX/settings.reg"
  wine_run reg export 'HKLM\Software\VelServer' "$(wine_run winepath -w "$export_file" | tr -d '\r')" /reg:32 /y \
    >/dev/null || fail "cannot export the settings key"
  iconv -f UTF-16LE -t UTF-8 "$export_file" | tr -d '\r' | sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p"
}

# The X window of this test's panel: the display may carry other programs' windows of the same
# name, so the window is found by the process that runs the panel.
panel_window() {
  local pids=$panel_pid child
  for _ in 1 2 3; do
    for child in $(pgrep -P "$(echo "$pids" | tr ' ' ',')" 2>/dev/null); do pids="$pids $child"; done
  done
  local window
  for window in $(for p in $pids; do xdotool search --pid "$p" 2>/dev/null; done); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$caption" ] && { echo "$window"; return 0; }
  done
  return 1
}

# Keys for this test's panel (menus are walked with F10 and the arrows).
press_keys() {
  local window
  window=$(panel_window) || fail "no X window for the panel"
  xdotool windowfocus --sync "$window"
  sleep 0.3
  for key in "$@"; do xdotool key --window "$window" "$key"; sleep 0.3; done
}
