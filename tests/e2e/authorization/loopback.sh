# Helpers of the authorization test, after ../lib.sh: the loopback endpoint that records what it
# was asked and a recording "browser" for Wine's winebrowser.

# The demo endpoint on the address the presets build in; every request lands in $requests.
# The address is fixed, so another checkout's run of this test may hold it for a while: then
# this one waits (with a deadline) until it can listen there itself.
endpoint_pid=""
endpoint_log=""
endpoint_listening() { grep -q '^demo_servers: endpoint on ' "$endpoint_log"; }
endpoint_ended() { ! kill -0 "$endpoint_pid" 2>/dev/null; }
endpoint_settled() { endpoint_listening || endpoint_ended; }
endpoint_port_free() { ! ss -Hltn 'sport = :18080' | grep -q .; }

start_endpoint() {
  requests="$VEL_WINEPREFIX/requests.txt"
  endpoint_log="$VEL_WINEPREFIX/endpoint.log"
  local deadline=$((SECONDS + 180))
  while :; do
    : >"$requests"
    python3 -u "$root/tools/demo_servers.py" --only endpoint --endpoint 127.0.0.1:18080 \
      --client-code "$1" --password "$2" --record "$requests" >"$endpoint_log" 2>&1 &
    endpoint_pid=$!
    wait_until 15 endpoint_settled || break
    endpoint_listening && return 0
    grep -q 'Address already in use' "$endpoint_log" || break
    [ "$SECONDS" -lt "$deadline" ] && wait_until $((deadline - SECONDS)) endpoint_port_free || break
  done
  cat "$endpoint_log" >&2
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
  wait_until 15 has_lines "$1" "$2" || fail "fewer than $2 $3"
  sed -n "$2p" "$1"
}
has_lines() { [ "$(wc -l <"$1")" -ge "$2" ]; }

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
