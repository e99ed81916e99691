# Shared steps of the end-to-end tests: the real vel_client.exe under Wine in a prefix and on a
# virtual display of the test's own, driven by window messages (the driver) and the keyboard and
# mouse (xdotool). Every wait has a deadline; nothing waits a fixed time for something to happen.
# The including script sets CLIENT (vel_client.exe) and DRIVER (e2e_driver.exe) first.
set -euo pipefail
# A failing command inside $(...) fails the assignment that takes its output, too.
shopt -s inherit_errexit
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Each test runs in a network namespace of its own, so the presets' fixed loopback ports are its
# own whatever else runs on the machine (another checkout's tests, `make run`), and as a session
# with a display of its own (tools/session.sh), started inside the namespace: X's abstract socket
# is per namespace. Nothing the test started outlives it.
if [ -z "${VEL_E2E_NETNS:-}" ]; then
  export VEL_E2E_NETNS=1
  exec unshare -n -- sh -c 'ip link set lo up && exec "$@"' sh "$root/tools/session.sh" --new-display bash "$0" "$@"
fi
wine_run() { "$root/tools/wine.sh" "$@"; }
driver() { wine_run "$DRIVER" "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "--- $*"; }

# The driver's answer, for `value=$(ask ...)`: a failed call ends the test and names the call
# (the driver explains a time-out on its error stream). Never inside [ ... ], where a failure
# would only compare as an empty text.
ask() {
  local answer status=0
  answer=$(driver "$@") || status=$?
  [ "$status" -eq 0 ] || fail "driver $* ended with exit code $status"
  printf '%s\n' "$answer"
}

# Runs COMMAND until it succeeds; fails (1) once SECONDS have gone by.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Ends Wine in a prefix and waits until its server has written everything out, so that the
# prefix can be removed right after.
end_wine() {
  [ -d "$1" ] || return 0
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 timeout 60 wineserver -w 2>/dev/null || true
}

# A fresh prefix named after the test, so nothing from other tests is in its registry; a 32-bit
# one (VEL_WINEARCH=win32) has its own name.
fresh_prefix() {
  export VEL_WINEPREFIX="$root/build/e2e/$1${VEL_WINEARCH:+-$VEL_WINEARCH}"
  end_wine "$VEL_WINEPREFIX"  # a run cut short may have left it going
  rm -rf "$VEL_WINEPREFIX"
  mkdir -p "$(dirname "$VEL_WINEPREFIX")"
  wine_run --prepare || fail "the Wine prefix could not be prepared"
}

# Wine has no timeout.exe, which the scripts call: the stand-in goes into the prefix's system
# folders. The 32-bit panel's cmd looks in syswow64 on 64-bit Windows, in system32 on 32-bit
# Windows (which has no syswow64); a 64-bit cmd in system32.
install_timeout_standin() {
  local folder
  for folder in syswow64 system32; do
    [ -d "$VEL_WINEPREFIX/drive_c/windows/$folder" ] && cp "$1" "$VEL_WINEPREFIX/drive_c/windows/$folder/timeout.exe"
  done
  [ -f "$VEL_WINEPREFIX/drive_c/windows/system32/timeout.exe" ] || fail "no timeout.exe for the scripts"
}

panel_pid=""
caption=""
start_panel() {
  wine_run "$CLIENT" &
  panel_pid=$!
  caption=$(ask find 30000) || { shown_windows >&2; fail "the main window did not appear"; }
}

# For a failure: the X windows on the test's display and the boxes the panel shows.
shown_windows() {
  local window
  echo "windows on $DISPLAY:"
  for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo "  $(xdotool getwindowname "$window" 2>/dev/null)"
  done
  driver boxes || true
  ps -o pid,etime,time,args --ppid "$panel_pid" -p "$panel_pid" || true
}

panel_running() { kill -0 "$panel_pid" 2>/dev/null; }
panel_ended() { ! panel_running; }
wait_panel_exit() { wait_until 20 panel_ended; }

kill_panel() {
  [ -n "$panel_pid" ] || return 0
  wine_run taskkill /im vel_client.exe /f >/dev/null 2>&1 || true
  wait_panel_exit || true
}

# A one-line value of the settings key (32-bit view) as UTF-8; fails the test when the value is
# missing or not a string (REG_SZ), so that an empty answer always means an empty string. Read
# from an export: `reg query` answers in the console's code page.
settings_value() {
  local export_file="$VEL_WINEPREFIX/settings.reg" windows_path line
  windows_path=$(wine_run winepath -w "$export_file" | tr -d '\r') || fail "no Windows path for $export_file"
  wine_run reg export 'HKLM\Software\VelServer' "$windows_path" /reg:32 /y >/dev/null ||
    fail "cannot export the settings key"
  line=$(iconv -f UTF-16LE -t UTF-8 "$export_file" | tr -d '\r' |
    awk -v prefix="\"$1\"=" 'index($0, prefix) == 1 { print; exit }')
  [ -n "$line" ] || fail "the settings value '$1' does not exist"
  [[ "$line" == "\"$1\"=\""*'"' ]] || fail "the settings value '$1' is not a string (REG_SZ): $line"
  line=${line#"\"$1\"=\""}
  # The export writes \ and " with a backslash before them.
  printf '%s\n' "${line%\"}" | sed 's/\\\(.\)/\1/g'
}

# The panel's main window on the X display (this display carries only this test's programs).
panel_window() {
  local window
  for window in $(xdotool search --onlyvisible --name "$caption" 2>/dev/null); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$caption" ] && { echo "$window"; return 0; }
  done
  return 1
}

focused_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# The panel's window WINDOW has the keyboard: X's focus and Wine's foreground window are both
# on it. A console that came and went may have taken either, and keys would land elsewhere.
holds_keyboard() {
  focused_on "$1" || xdotool windowfocus --sync "$1" 2>/dev/null || return 1
  focused_on "$1" && driver front 2000 >/dev/null 2>&1
}

# Types keys into the main window (menus are walked with F10 and the arrows), once the panel
# holds the keyboard; each key only while X's focus is still there.
press() {
  local window key
  wait_until 10 panel_window >/dev/null || fail "no X window for the panel"
  window=$(panel_window)
  wait_until 10 holds_keyboard "$window" || fail "the panel's window does not take the keyboard"
  for key in "$@"; do
    wait_until 5 focused_on "$window" || fail "the panel's window lost the keyboard focus before $key"
    xdotool key --window "$window" "$key"
  done
}

# The notification area's window that Wine shows on a display without a desktop tray.
tray_window() { xdotool search --onlyvisible --name "Wine System Tray" 2>/dev/null | head -1 | grep .; }

# Clicks the panel's icon (the first in the tray) with button 1 (left) or 3 (right). Clicks
# land on two points of the icon in turn, further apart than a double click may be, so that two
# clicks in quick succession stay two clicks.
tray_clicks=0
click_tray_icon() {
  local tray X Y WIDTH HEIGHT SCREEN offset
  wait_until 10 tray_window >/dev/null || fail "no tray window"
  tray=$(tray_window)
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  offset=$((tray_clicks++ % 2 == 0 ? 6 : 14))
  xdotool mousemove $((X + offset)) $((Y + offset)) click "$1"
}

# Clicks the last item of the pop-up menu that is open (the icon's menu ends with "Выход"):
# the middle of the lowest 12 pixels above the menu's 3-pixel frame, inside an item of any height.
click_open_menu() {
  local bounds left top width height
  bounds=$(ask menu 5000) || fail "no pop-up menu open"
  read -r left top width height <<<"$bounds"
  xdotool mousemove $((left + width / 2)) $((top + height - 9)) click 1
}

# One of tools/demo_servers.py's servers on the address the presets build in (ROLE, PORT), every
# request written to RECORD, its output to LOG; further arguments go to the servers.
# `stop_demo_servers` ends them.
declare -A demo_server_pids=()
start_demo_server() {
  local role=$1 port=$2 record=$3 log=$4 pid
  shift 4
  _demo_listening() { grep -qs "^demo_servers: $role on " "$log"; }
  _demo_settled() { _demo_listening || ! kill -0 "$pid" 2>/dev/null; }
  : >"$record"
  python3 -u "$root/tools/demo_servers.py" --only "$role" --"$role" "127.0.0.1:$port" --record "$record" "$@" \
    >"$log" 2>&1 &
  pid=$!
  demo_server_pids[$role]=$pid
  wait_until 15 _demo_settled && _demo_listening && return 0
  cat "$log" >&2
  fail "the loopback $role server did not start"
}

stop_demo_servers() {
  local pid
  for pid in "${demo_server_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  demo_server_pids=()
}

# Lets the panel refresh COUNT times, each seen in the grid's row 11 (`query_in`): a balloon
# asked for before them has reached Wine's tray, which creates it two seconds after the request.
refreshes() {
  local n
  for n in $(seq 1 "$1"); do
    wine_run reg add 'HKLM\Software\VelServer' /v query_in /t REG_SZ /d "метка $n" /f /reg:32 >/dev/null ||
      fail "cannot write query_in"
    wait_until 10 eval '[ "$(driver cell 1 11)" = "метка $n" ]' || fail "row 11 does not follow"
  done
}

# How the stand-in service behaves from its next start on: NAME=MILLISECONDS values of its
# control key (start_pending_ms, stop_pending_ms, running_after_stop_ms, linger_ms, fall_after_ms).
standin_behaviour() {
  local setting
  for setting in "$@"; do
    wine_run reg add 'HKLM\Software\VelServiceStandIn' /v "${setting%%=*}" /t REG_DWORD /d "${setting#*=}" /f \
      /reg:32 >/dev/null || fail "cannot steer the stand-in: $setting"
  done
}
# The slow pace: seconds in each pending state, and a process that lives on after "stopped".
readonly kSlowStandIn=(start_pending_ms=3000 stop_pending_ms=3000 linger_ms=3000)

# A test's own clean-up, run while the panel and the wineserver are still there (also after a
# failure), and after them (what they used, such as servers on loopback).
# The console window a script the panel launched runs in, by its title (cmd or the script).
console_window() {
  local window name
  for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    name=$(xdotool getwindowname "$window" 2>/dev/null) || continue
    case "$name" in
      *cmd.exe* | *.bat*) echo "$window"; return 0 ;;
    esac
  done
  return 1
}

no_console_window() { ! console_window >/dev/null; }

at_finish() { :; }
after_wine() { :; }

finish() {
  local status=$?
  set +e
  at_finish
  kill_panel
  end_wine "${VEL_WINEPREFIX:-}"
  after_wine
  # A passed test's prefix is of no more use and costs over half a gigabyte; a failed one's
  # stays for a look inside.
  if [ "$status" -eq 0 ] && [ -n "${VEL_WINEPREFIX:-}" ]; then rm -rf "$VEL_WINEPREFIX"; fi
  exit $status
}
trap finish EXIT
