# Helpers of the authorization test, after ../lib.sh: the loopback endpoint that records what it
# was asked and a recording "browser" for Wine's winebrowser.

# The demo endpoint; every request lands in $requests.
start_endpoint() {
  requests="$VEL_WINEPREFIX/requests.txt"
  start_demo_server endpoint 18080 "$requests" "$VEL_WINEPREFIX/endpoint.log" --client-code "$1" --password "$2"
}

stop_endpoint() { stop_demo_servers; }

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
