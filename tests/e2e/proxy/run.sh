#!/usr/bin/env bash
# Page 2 of the real panel: the connection test through a real proxy (tinyproxy with basic
# authentication, a recording relay in front of it), save / discard / clear of the proxy
# fields, and both route commands against a route.exe stand-in in the test's own prefix.
CLIENT=$1
DRIVER=$2
ROUTE_STANDIN=$3
here=$(dirname "$0")
source "$here/../lib.sh"
source "$here/../authorization/loopback.sh"

proxy_pid=""
tap_pid=""
stop_proxy() {
  [ -n "$proxy_pid" ] || return 0
  kill "$proxy_pid" 2>/dev/null || true
  wait "$proxy_pid" 2>/dev/null || true
  proxy_pid=""
}
after_wine() {
  stop_proxy
  [ -z "$tap_pid" ] || { kill "$tap_pid" 2>/dev/null || true; wait "$tap_pid" 2>/dev/null || true; }
  stop_endpoint
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
proxy_listening() { grep -q 'Starting main loop' "$VEL_WINEPREFIX/tinyproxy.log"; }
proxy_ended() { ! kill -0 "$proxy_pid" 2>/dev/null; }
proxy_settled() { proxy_listening || proxy_ended; }

start_proxy() {
  proxy_port=$(free_port)
  cat >"$VEL_WINEPREFIX/tinyproxy.conf" <<CONF
Port $proxy_port
Listen 127.0.0.1
Timeout 30
MaxClients 10
Allow 127.0.0.1
BasicAuth clinic s3cret
LogLevel Info
CONF
  tinyproxy -d -c "$VEL_WINEPREFIX/tinyproxy.conf" >"$VEL_WINEPREFIX/tinyproxy.log" 2>&1 &
  proxy_pid=$!
  wait_until 15 proxy_settled && proxy_listening || { cat "$VEL_WINEPREFIX/tinyproxy.log" >&2; fail "tinyproxy did not start"; }
}

start_tap() {
  wire="$VEL_WINEPREFIX/wire.txt"
  : >"$wire"
  coproc TAP { exec python3 -u "$here/tap.py" "$proxy_port" "$wire"; }
  tap_pid=$TAP_PID
  read -r -t 15 tap_port <&"${TAP[0]}" || fail "the recording relay did not start"
}

# The stand-in answers with the exit code on the first line of route.answer and the rest as its
# output; it writes its arguments to route.log.
# It goes into the system's folder, where the panel looks for route by its full path: for the
# 32-bit panel that is syswow64 on 64-bit Windows, system32 on 32-bit Windows.
windows_folder() { printf '%s\n' "$VEL_WINEPREFIX/drive_c/windows"; }
route_folder() {
  if [ -d "$(windows_folder)/syswow64" ]; then printf '%s\n' "$(windows_folder)/syswow64"; else printf '%s\n' "$(windows_folder)/system32"; fi
}
route_answers() { printf '%s\n' "$1" >"$(route_folder)/route.answer"; printf '%s' "$2" | iconv -f UTF-8 -t CP866 >>"$(route_folder)/route.answer"; }
route_calls() { cat "$(route_folder)/route.log" 2>/dev/null || true; }
forget_route_calls() { : >"$(route_folder)/route.log"; }

expect_saved() {
  local saved
  saved=$(settings_value "$1")
  [ "$saved" = "$2" ] || fail "$1 saved as '$saved', not '$2'"
}

# Only page 2 has a fifth field; the status page has none.
proxy_page_shown() { driver field 5 >/dev/null 2>&1; }
status_page_shown() {
  local status=0
  driver field 1 >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ]
}
open_proxy_page() {
  press F10 Down Down Down Down Return
  wait_until 10 proxy_page_shown || fail "page 2 with its five fields is not shown"
}
# Edit12, Edit13, Edit14, Edit15 in that order.
fill_proxy() {
  local n=1 text
  for text in "$@"; do
    driver field $n "$text" || fail "cannot fill field $n"
    n=$((n + 1))
  done
}
click() { driver click "$1" || fail "no \"$1\" button"; }
fields_are() {
  local n=1 text seen
  for text in "$@"; do
    seen=$(ask field $n)
    [ "$seen" = "$text" ] || fail "field $n reads '$seen', not '$text'"
    n=$((n + 1))
  done
}

fresh_prefix proxy
[ ! -e "$(windows_folder)/system32/route.exe" ] && [ ! -e "$(windows_folder)/syswow64/route.exe" ] ||
  fail "this Wine brings a route.exe of its own; the stand-in would not be the one run"
cp "$ROUTE_STANDIN" "$(route_folder)/route.exe"
start_endpoint demo demo
start_proxy
start_tap
start_panel
open_proxy_page

step "the connection test through the proxy with the right password"
fill_proxy 127.0.0.1 clinic s3cret "$tap_port"
click "Проверить подключение"
shown=$(ask info 20000)
[ "$shown" = "Соединение успешно установлено!" ] || fail "message: '$shown'"
seen=$(nth_request 1)
[ "$seen" = "endpoint /velic/server.php?mode=ping" ] || fail "the endpoint saw '$seen'"
grep -q $'^GET http://127.0.0.1:18080/velic/server.php?mode=ping HTTP/1.1\r$' "$wire" ||
  fail "no absolute URI on the wire: $(cat "$wire")"
grep -q $'^Proxy-Authorization: Basic Y2xpbmljOnMzY3JldA==\r$' "$wire" ||
  fail "no proxy credentials on the wire: $(cat "$wire")"

# tinyproxy refuses wrong credentials with its own status line (401, where squid says 407).
step "a wrong password gets the proxy's refusal in the error box"
fill_proxy 127.0.0.1 clinic wrong "$proxy_port"
click "Проверить подключение"
shown=$(ask error 20000)
[ "$shown" = "HTTP/1.0 401 Unauthorized." ] || fail "error box: '$shown'"

step "a port no socket can have is named"
fill_proxy 127.0.0.1 clinic s3cret 70000
click "Проверить подключение"
shown=$(ask error 20000)
[ "$shown" = "Неверный порт proxy: 70000." ] || fail "error box: '$shown'"

step "with the proxy stopped the connection is refused"
stop_proxy
fill_proxy 127.0.0.1 clinic s3cret "$proxy_port"
click "Проверить подключение"
shown=$(ask error 20000)
[ "$shown" = $'Socket Error # 10061\r\nConnection refused.' ] || fail "error box: '$shown'"

step "\"Сохранить\" stores the four texts and shows page 0"
fill_proxy 127.0.0.1 "оператор" "пароль" ""
driver field 5 "10.0.0.1" || fail "cannot fill the coordinator's field"
click "Сохранить"
expect_saved proxy 127.0.0.1
expect_saved proxylogin "оператор"
expect_saved proxypass "пароль"
expect_saved proxyport ""
wait_until 10 status_page_shown || fail "the status page is not shown after \"Сохранить\""

step "\"Удалить Proxy\" empties the fields and writes nothing"
open_proxy_page
click "Удалить Proxy"
fields_are "" "" "" "" "10.0.0.1"
expect_saved proxy 127.0.0.1

step "\"Закрыть\" puts the stored values back"
click "Закрыть"
wait_until 10 status_page_shown || fail "the status page is not shown after \"Закрыть\""
open_proxy_page
fields_are 127.0.0.1 "оператор" "пароль" "" ""  # no vipnet_ip stored yet

step "\"Установить VPN\" with an address that is no address launches nothing"
forget_route_calls
driver field 5 "1.2.3.4&calc" || fail "cannot fill the coordinator's field"
click "Установить VPN"
shown=$(ask info 20000)
[ "$shown" = "Неверный IP адрес VipNET координатора!" ] || fail "message: '$shown'"
[ -z "$(route_calls)" ] || fail "route was run: $(route_calls)"

step "\"Установить VPN\": delete, then add, and the address saved"
route_answers 0 ""
driver field 5 "10.0.0.1" || fail "cannot fill the coordinator's field"
click "Установить VPN"
shown=$(ask info 40000)
expected=$'Маршрут установлен \n\nПропишите в файле c:\\windows\\system32\\drivers\\etc\\hosts следующие строчки\n\n192.178.44.4 127.0.0.1\n192.178.44.4 127.0.0.1'
[ "$(printf '%s' "$shown" | tr -d '\r')" = "$expected" ] || fail "message: '$shown'"
[ "$(route_calls)" = $'delete 192.178.44.0\nadd 192.178.44.0 mask 255.255.255.0 10.0.0.1 -p' ] ||
  fail "route calls: $(route_calls)"
expect_saved vipnet_ip 10.0.0.1

step "\"Установить VPN\" refused: route's own words, nothing saved"
forget_route_calls
route_answers 1 $'Требуется повышение прав.\r\n'
driver field 5 "10.0.0.2" || fail "cannot fill the coordinator's field"
click "Установить VPN"
shown=$(ask error 40000)
[ "$shown" = $'Не удалось установить маршрут\r\nТребуется повышение прав.' ] || fail "error box: '$shown'"
expect_saved vipnet_ip 10.0.0.1

step "\"Удалить VPN подключение\" refused, but the route is not in the table: removed"
forget_route_calls
click "Удалить VPN подключение"
shown=$(ask info 40000)
[ "$shown" = "Маршрут удален" ] || fail "message: '$shown'"
[ "$(route_calls)" = "delete 192.178.44.0" ] || fail "route calls: $(route_calls)"
expect_saved vipnet_ip ""

step "\"Удалить VPN подключение\" that succeeds"
route_answers 0 ""
expect_saved vipnet_ip ""
driver field 5 "10.0.0.3" || fail "cannot fill the coordinator's field"
click "Установить VPN"
ask info 40000 >/dev/null
expect_saved vipnet_ip 10.0.0.3
click "Удалить VPN подключение"
shown=$(ask info 40000)
[ "$shown" = "Маршрут удален" ] || fail "message: '$shown'"
expect_saved vipnet_ip ""
echo "proxy end-to-end: all steps passed"
