# Shared steps of the end-to-end tests: the real vel_client.exe under Wine in a prefix of the
# test's own, driven by window messages (the driver) and the keyboard (xdotool).
# The including script sets CLIENT (vel_client.exe) and DRIVER (e2e_driver.exe) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run() { "$root/tools/wine.sh" "$@"; }
driver() { wine_run "$DRIVER" "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "--- $*"; }

# Ends Wine in a prefix and waits until its server has written everything out, so that the
# prefix can be removed right after.
end_wine() {
  [ -d "$1" ] || return 0
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 wineserver -w 2>/dev/null || true
}

# A fresh prefix named after the test, so nothing from other tests is in its registry.
fresh_prefix() {
  export VEL_WINEPREFIX="$root/build/e2e/$1"
  end_wine "$VEL_WINEPREFIX"  # a run cut short may have left it going
  rm -rf "$VEL_WINEPREFIX"
  mkdir -p "$(dirname "$VEL_WINEPREFIX")"
  wine_run --prepare
  export DISPLAY
  DISPLAY=$(wine_run --display)
}

panel_pid=""
start_panel() {
  wine_run "$CLIENT" &
  panel_pid=$!
  caption=$(driver find 30000) || fail "the main window did not appear"
}

panel_running() { kill -0 "$panel_pid" 2>/dev/null; }

wait_panel_exit() {
  for _ in $(seq 1 200); do panel_running || return 0; sleep 0.1; done
  return 1
}

kill_panel() {
  wine_run taskkill /im vel_client.exe /f >/dev/null 2>&1 || true
  wait_panel_exit || true
}

# Types keys into the main window (menus are walked with F10 and the arrows).
press() {
  local window
  window=$(xdotool search --name "Запись на прием к врачу" | head -1)
  [ -n "$window" ] || fail "no X window for the panel"
  xdotool windowfocus "$window"
  sleep 0.3
  for key in "$@"; do xdotool key "$key"; sleep 0.3; done
}

# Clicks the panel's icon in Wine's own tray window (there is no desktop tray on Xvfb).
click_tray_icon() {
  local tray x y
  tray=$(xdotool search --onlyvisible --name "Wine System Tray" | head -1)
  [ -n "$tray" ] || fail "no tray window"
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  x=$((X + 10)); y=$((Y + 10))
  xdotool mousemove "$x" "$y" click "$1"
  sleep 0.7
}

# A test's own clean-up, run before the panel and the wineserver go (also after a failure).
at_finish() { :; }

finish() {
  local status=$?
  at_finish || true
  kill_panel
  end_wine "${VEL_WINEPREFIX:-}"
  exit $status
}
trap finish EXIT
