#!/usr/bin/env bash
# The window answers while a command waits: slow loopback servers (every answer takes seconds, a
# file trickles in) and a stand-in service that stays pending. During each wait another process
# sends the window WM_NULL every 100 ms and times the answers, the grid follows a value written
# meanwhile, and a command chosen meanwhile is refused and never runs later.
BUILT_CLIENT=$1
DRIVER=$2
SERVICE=$3
source "$(dirname "$0")/../lib.sh"

readonly kSlowSeconds=6
readonly kProbeMs=5000 kLongestAnswerMs=500 kState=1
readonly kSettingsKey='HKLM\Software\VelServer'

fresh_prefix waits
clinic="$VEL_WINEPREFIX/drive_c/clinic"
CLIENT="$clinic/vel_client.exe"
mkdir -p "$clinic"
cp "$BUILT_CLIENT" "$CLIENT"
requests="$VEL_WINEPREFIX/requests.txt"
start_demo_server endpoint 18080 "$VEL_WINEPREFIX/endpoint.txt" "$VEL_WINEPREFIX/endpoint.log" --slow "$kSlowSeconds"
start_demo_server files 18081 "$requests" "$VEL_WINEPREFIX/files.log" --slow "$kSlowSeconds" \
  --service-exe "$SERVICE" --panel-exe "$BUILT_CLIENT"
probe=""
at_finish() {
  [ -z "$probe" ] || kill "$probe" 2>/dev/null || true
  [ -f "$clinic/vel_service.exe" ] && wine_run "$clinic/vel_service.exe" /uninstall >/dev/null 2>&1
}
after_wine() { stop_demo_servers; }

expect_state() {
  driver waitstatus "$kState" "$1" "$2" || { driver boxes >&2; fail "panel 1 is not \"$1\" after ${2} ms"; }
}
click() { driver click "$1" || fail "no \"$1\" button"; }
page_with_fields() { driver field "$1" >/dev/null 2>&1; }
on_status_page() {
  local status=0
  driver field 1 >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ]
}
cell_reads() { [ "$(driver cell 1 11)" = "$1" ]; }

# Starts timing the window's answers from another process, for kProbeMs.
begin_wait() {
  answers="$VEL_WINEPREFIX/answers.txt"
  driver answers "$kProbeMs" >"$answers" &
  probe=$!
}
# While the command still waits: the grid follows a value written now (the timer refreshes it).
expect_refresh() {
  local marker="ждем $1"
  wine_run reg add "$kSettingsKey" /v query_in /t REG_SZ /d "$marker" /f /reg:32 >/dev/null || fail "cannot write query_in"
  wait_until 4 cell_reads "$marker" || fail "$1: the grid did not refresh during the wait"
}
# Every message sent during the wait was answered within kLongestAnswerMs.
expect_answers() {
  wait "$probe" || fail "$1: the probe failed"
  probe=""
  local longest sent
  read -r longest sent <"$answers"
  echo "$1: $sent messages, the longest answered in $longest ms"
  [ "${sent:-0}" -ge 10 ] || fail "$1: only ${sent:-0} messages sent"
  [ "$longest" -lt "$kLongestAnswerMs" ] || fail "$1: a message took $longest ms to be answered"
}
# "Меню" → "Авторизация" (the first item), chosen while a command waits: refused.
choose_authorization() { press F10 Down Return; }

start_panel
expect_state "Не установлен" 5000

step "the connection test waits ${kSlowSeconds} s for the endpoint"
press F10 Down Down Down Down Return
wait_until 10 page_with_fields 5 || fail "page 2 with its five fields is not shown"
click "Проверить подключение"
begin_wait
expect_refresh "подключение"
click "Закрыть"  # refused: the page stays
expect_answers "connection test"
shown=$(ask info 20000)
[ "$shown" = "Соединение успешно установлено!" ] || fail "connection test says '$shown'"
page_with_fields 5 || fail "\"Закрыть\" chosen during the wait ran"

step "the authorization check waits ${kSlowSeconds} s for the endpoint"
press F10 Down Return
wait_until 10 page_with_fields 2 || fail "the authorization page is not shown"
page_with_fields 5 && fail "the authorization page is not shown"
driver field 1 demo || fail "cannot fill Edit1"
driver field 2 demo || fail "cannot fill Edit2"
click "Проверить"
begin_wait
expect_refresh "авторизация"
press F10 Down Down Down Down Return  # "Прокси и VPN": refused
expect_answers "authorization"
shown=$(ask info 20000)
[ "$shown" = "Авторизация прошла успешно!" ] || fail "authorization says '$shown'"
page_with_fields 5 && fail "\"Прокси и VPN\" chosen during the wait ran"

step "the service program comes over a slow line (\"Установить\")"
press F10 Right Return  # "Главная": back to the status page
wait_until 10 on_status_page || fail "the status page is not shown"
press F10 Down Up Up Right Down Down Down Down Return
begin_wait
expect_refresh "установка"
choose_authorization
expect_answers "service download"
expect_state "Остановлен" 30000
on_status_page || fail "\"Авторизация\" chosen during the download ran"

step "a start pending for several seconds"
standin_behaviour start_pending_ms=6000 running_after_stop_ms=2000 stop_pending_ms=4000
press F10 Down Up Up Right Return
begin_wait
expect_refresh "запуск"
choose_authorization
expect_answers "start pending"
expect_state "Работает" 15000
on_status_page || fail "\"Авторизация\" chosen during the start ran"

step "a stop that reports \"running\", then pending, for several seconds"
press F10 Down Up Up Right Down Return
begin_wait
expect_refresh "остановка"
choose_authorization
expect_answers "stop pending"
expect_state "Остановлен" 15000
if shown=$(driver info 1000 2>/dev/null); then fail "the stop says '$shown'"; fi
on_status_page || fail "\"Авторизация\" chosen during the stop ran"

# The newer panel is downloaded before the question, which names its publisher.
step "the panel's own update: a slow version request, then a slow download"
press F10 Down Down Down Return
begin_wait
expect_refresh "версия"
choose_authorization
expect_answers "version request"
begin_wait
expect_refresh "загрузка"
expect_answers "panel download"
asked=$(ask msgbox "Новая версия" 15000)
[ "$asked" = $'Доступна новая версия. Установить?\r\nФайл не подписан' ] || fail "the question is '$asked'"
driver hidden 30000 || { driver boxes >&2; fail "the window did not hide after OK"; }
[ "$(grep -c '^files /upload/vel_client.exe?' "$requests")" = 1 ] || fail "the panel was not downloaded once"
echo "waits end-to-end: all steps passed"
