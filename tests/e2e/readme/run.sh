#!/usr/bin/env bash
# The README's commands as a user meets them: `make run` (tools/run_demo.sh, as a command of its
# own, without a display) refuses in one line when its ports are taken or a running command uses
# its prefix, takes the prefix over from Wine programs that nobody runs any more, shows the panel,
# and leaves no display, Wine server or program behind, whether it ends by itself or is
# interrupted. A tools/wine.sh call without a display leaves nothing either.
CLIENT=$1
DRIVER=$2
TIMEOUT_EXE=$3
source "$(dirname "$0")/../lib.sh"
source "$root/tools/session.sh"

fresh_prefix readme_commands
export VEL_RUN_DIR="$VEL_WINEPREFIX/run"
output="$VEL_WINEPREFIX/demo.txt"

# Wine's own "wait" in the prefix, for as long as the test needs it.
stray_pid=""
start_stray() {
  "$@" "$root/tools/wine.sh" "$TIMEOUT_EXE" /T 600 /NOBREAK >/dev/null &
  stray_pid=$!
  wait_until 30 stray_up || fail "no Wine program in the prefix"
}
stray_up() {
  local pid
  for pid in $(prefix_processes "$VEL_WINEPREFIX"); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = timeout.exe ] && return 0
  done
  return 1
}
# (gone: ended, or a zombie that this script has not collected yet)
stray_gone() { gone "$stray_pid"; }

# The demo as the user starts it: a command of its own, no display. Its session's mark is
# the checkout and its process number.
demo_pid=""
start_demo() {
  env -u VEL_SESSION -u DISPLAY "$@" "$root/tools/run_demo.sh" >"$output" 2>&1 &
  demo_pid=$!
}
demo_ended() { gone "$demo_pid"; }
demo_up() { grep -q '^Try:' "$output" || demo_ended; }
# Waits up to SECONDS for the demo's end; its exit code into $demo_status.
end_demo() {
  wait_until "$1" demo_ended || fail "the demo did not end: $(cat "$output")"
  demo_status=0
  wait "$demo_pid" || demo_status=$?
}

# Nothing of the session MARK is left: no display, no Wine server, no program.
nothing_left_by() {
  local left
  left=$(marked_processes | awk -v mark="$1" '$2 == mark { print $1 }')
  [ -z "$left" ] || fail "$2 left running: $(ps -o pid=,comm= -p "$(echo "$left" | paste -sd,)" | paste -sd' ')"
}

# The demo's one line of refusal: the only output, a reason that names WHAT.
refused_for() {
  local lines
  end_demo 60
  [ "$demo_status" -ne 0 ] || fail "the demo did not refuse: $(cat "$output")"
  lines=$(wc -l <"$output")
  [ "$lines" -eq 1 ] || fail "a refusal of $lines lines: $(cat "$output")"
  grep -q "^make run: .*$1" "$output" || fail "the refusal does not say $1: $(cat "$output")"
  nothing_left_by "$root:$demo_pid" "the refused demo"
  sed 's/^/    /' "$output"
}

step "a tools/wine.sh call without a display leaves nothing running"
env -u VEL_SESSION -u DISPLAY "$root/tools/wine.sh" cmd /c exit &
call_pid=$!
wait "$call_pid" || fail "the call ended with exit code $?"
nothing_left_by "$root:$call_pid" "the call"

step "ports taken: the demo says so in one line and stops"
start_demo_server files 18081 "$VEL_WINEPREFIX/files_requests.txt" "$VEL_WINEPREFIX/files.log"
start_demo
refused_for "127.0.0.1:18081 is taken by python3 (pid ${demo_server_pids[files]})"
stop_demo_servers

step "a command that still runs uses the prefix: the demo says whose it is and leaves it alone"
start_stray
start_demo
refused_for "in use by a command that still runs (pid [0-9]*: bash .*run.sh"
stray_gone && fail "the demo ended the running command's program"
end_wine "$VEL_WINEPREFIX"
wait_until 30 stray_gone || fail "the Wine program outlived its server"

step "a Wine program nobody runs any more: the demo takes the prefix over and the panel comes up"
start_stray env -u VEL_SESSION
start_demo VEL_RUN_SECONDS=15
wait_until 180 demo_up || fail "the demo did not come up: $(cat "$output")"
demo_ended && fail "the demo ended early: $(cat "$output")"
grep -q '^make run: ending the Wine programs left in build/e2e/readme_commands: .*timeout.exe' "$output" ||
  fail "the demo did not say what it ended: $(cat "$output")"
stray_gone || fail "the Wine program left in the prefix still runs"
caption=$(ask find 5000)
[ "$caption" = "Запись на прием к врачу вер.:13" ] || fail "caption: '$caption'"
driver waitstatus 1 "Работает" 10000 || fail "the status page does not show the stand-in running"
[ -s "$VEL_RUN_DIR/panel.png" ] || fail "no screenshot of the virtual display"
grep -q 'did not\|does not' "$output" && fail "the demo reported a fault: $(cat "$output")"
end_demo 60
[ "$demo_status" -eq 0 ] || fail "the demo ended with exit code $demo_status: $(cat "$output")"
nothing_left_by "$root:$demo_pid" "the demo"
[ -z "$(prefix_processes "$VEL_WINEPREFIX")" ] || fail "Wine programs still run in the demo's prefix"

step "the demo interrupted: nothing left either"
start_demo
wait_until 120 demo_up || fail "the demo did not come up: $(cat "$output")"
demo_ended && fail "the demo ended early: $(cat "$output")"
kill -TERM "$demo_pid"
end_demo 60
[ "$demo_status" -ne 0 ] || fail "the interrupted demo ended with exit code 0"
nothing_left_by "$root:$demo_pid" "the interrupted demo"
[ -z "$(prefix_processes "$VEL_WINEPREFIX")" ] || fail "Wine programs still run in the demo's prefix"
echo "PASSED"
