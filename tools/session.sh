#!/usr/bin/env bash
# Runs one command as a session of this checkout and, when it ends (also on failure, Ctrl+C or
# SIGTERM), ends every process it left: its virtual display, its Wine servers with their
# programs (the stand-in service among them), its loopback servers. `make test`, `make run`, each
# end-to-end test and a tools/wine.sh call without a display come through here.
#   tools/session.sh [--new-display] COMMAND [ARGS...]
# The command gets a virtual display of its own when the caller has none (always, with
# --new-display): VEL_SESSION_DISPLAY then names it. Its processes are known by the mark
# VEL_SESSION=<checkout>:<pid of this script> that they inherit through their environment (Wine
# passes it on to every Windows program and to the wineserver). What a session killed outright
# left behind is ended by the next session of the checkout, at its start and its end.
# Sourced, it only defines the functions (tools/run_demo.sh asks who uses a prefix).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The value of NAME in the environment process PID started with, into $value (no subshell: the
# scans below read every process); fails when it has none.
env_value() {
  local entry
  value=""
  while IFS= read -r -d '' entry; do
    [[ "$entry" == "$2="* ]] && { value=${entry#"$2="}; return 0; }
  done 2>/dev/null <"/proc/$1/environ"
  return 1
}

# "PID MARK" of every process that carries a session mark of this checkout.
marked_processes() {
  local dir value
  for dir in /proc/[0-9]*; do
    env_value "${dir#/proc/}" VEL_SESSION && [[ "$value" == "$root:"* ]] && echo "${dir#/proc/} $value"
  done
  return 0
}

# The session behind MARK still runs: its script is alive (not a reused number).
session_alive() {
  local cmdline
  cmdline=$(tr '\0' ' ' 2>/dev/null <"/proc/${1##*:}/cmdline") || return 1
  [[ "$cmdline" == *tools/session.sh* ]]
}

# PIDs of the Wine processes (programs and server) that run in the prefix PREFIX; a shell with
# the same WINEPREFIX is none of them.
prefix_processes() {
  local dir value
  for dir in /proc/[0-9]*; do
    env_value "${dir#/proc/}" WINEPREFIX && [ "$value" = "$1" ] || continue
    [[ "$(readlink "$dir/exe" 2>/dev/null)" == */wine* ]] && echo "${dir#/proc/}"
  done
  return 0
}

is_wineserver() { [[ "$(cat "/proc/$1/comm" 2>/dev/null)" == wineserver* ]]; }

gone() {
  local pid state
  for pid in "$@"; do
    state=$(ps -o stat= -p "$pid" 2>/dev/null) || continue
    [[ "$state" == Z* ]] || return 1
  done
}

# Ends the processes PIDS: each Wine server first, through its own `wineserver -k`, so that it
# ends its programs and writes the prefix's registry out; then the rest, TERM before KILL. The
# others are held still meanwhile: a script among them would start a new server for its next
# Wine call, and the wait for the prefix's server would never end.
end_processes() {
  local pid prefix value others=()
  for pid in "$@"; do is_wineserver "$pid" || others+=("$pid"); done
  [ "${#others[@]}" -eq 0 ] || kill -STOP "${others[@]}" 2>/dev/null || true
  for pid in "$@"; do
    is_wineserver "$pid" || continue
    env_value "$pid" WINEPREFIX && prefix=$value || prefix=${HOME:-/root}/.wine
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$prefix timeout 30 wineserver -w 2>/dev/null || true
  done
  kill -TERM "$@" 2>/dev/null || true
  kill -CONT "$@" 2>/dev/null || true
  for _ in $(seq 1 50); do
    gone "$@" && return 0
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null || true
}

# Ends what this session (MARK) and the checkout's killed sessions left.
sweep() {
  local pid mark pids=()
  while read -r pid mark; do
    [ "$mark" = "${1:-}" ] || ! session_alive "$mark" && pids+=("$pid")
  done < <(marked_processes)
  [ "${#pids[@]}" -eq 0 ] || end_processes "${pids[@]}"
}

[[ "${BASH_SOURCE[0]}" == "$0" ]] || return 0

set -uo pipefail
new_display=""
if [ "${1:-}" = "--new-display" ]; then
  new_display=1
  shift
fi
[ "$#" -gt 0 ] || { echo "usage: tools/session.sh [--new-display] COMMAND [ARGS...]" >&2; exit 2; }
mark="$root:$$"
sweep
trap 'sweep "$mark"' EXIT
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 130' INT
unset VEL_SESSION_DISPLAY
if [ -n "$new_display" ] || [ -z "${DISPLAY:-}" ]; then
  answer=$(VEL_SESSION=$mark "$root/tools/wine.sh" --own-display) || exit 1
  export DISPLAY=${answer% *} VEL_SESSION_DISPLAY=${answer% *}
fi
# In the background with the caller's input and Ctrl+C as a foreground command has them (it
# stays in the terminal's process group), so that a signal reaches this script at once: it then
# ends the command with all it started (the command carries the mark too).
( trap - INT QUIT; VEL_SESSION=$mark exec "$@" ) <&0 &
command_pid=$!
trap 'sweep "$mark"' INT TERM HUP
status=0
while :; do
  wait "$command_pid" && status=0 || status=$?
  # A trapped signal ends the wait early; the command is given its time to end.
  kill -0 "$command_pid" 2>/dev/null || break
done
exit "$status"
