#!/usr/bin/env bash
# The panel follows the stand-in booking service under Wine's service control manager: not
# installed, installed and stopped, started, restarted while running (stopped, then started
# again), stopped, restarted while stopped, from the "Служба" menu; a one-off message, a log of
# several lines; no balloon over the panel's own commands, one when the service falls on its own;
# removed again. Services live only as long as the
# wineserver, which the running panel keeps alive, so the whole story runs with one panel.
# PACE "slow" makes the stand-in slow (seconds in each pending state, its process living on after
# "stopped"); the steps wait for the end states only.
CLIENT=$1
DRIVER=$2
SERVICE=$3
PACE=${4:-quick}
source "$(dirname "$0")/../lib.sh"

readonly kState=1 kVersion=3
readonly kMessageCaption="ВАЖНО! Сообщение от vel_client (запись онлайн)"
readonly kSettingsKey='HKLM\Software\VelServer'

remove_service() { wine_run "$SERVICE" /uninstall >/dev/null 2>&1; }
watcher=""
at_finish() {
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  remove_service
}

expect_state() {
  driver waitstatus "$kState" "$1" "$2" || { driver boxes >&2; fail "panel 1 is not \"$1\" after ${2} ms"; }
}

cell() { ask cell 1 "$1"; }
cell_reads() { [ "$(driver cell 1 "$1")" = "$2" ]; }
# Waits until the grid's row shows TEXT (it follows the key at the next refresh).
expect_cell() {
  wait_until 10 cell_reads "$1" "$2" || fail "grid row $1 does not show '$2' but '$(driver cell 1 "$1")'"
}

# A stamp of the stand-in ("dd.mm.yyyy hh:mm:ss") as digits that sort by time.
sortable() {
  [[ "$1" =~ ^([0-9]{2})\.([0-9]{2})\.([0-9]{4})\ ([0-9]{2}):([0-9]{2}):([0-9]{2})$ ]] || fail "not a time stamp: '$1'"
  echo "${BASH_REMATCH[3]}${BASH_REMATCH[2]}${BASH_REMATCH[1]}${BASH_REMATCH[4]}${BASH_REMATCH[5]}${BASH_REMATCH[6]}"
}
clock_past() { [ "$(date +%Y%m%d%H%M%S)" -gt "$1" ]; }
# The status refreshes while a stop waits, and a stop still pending reads "Остановлен" too: the
# stop has ended once the service has written a stop time no older than its start time.
stop_written() {
  [ "$(sortable "$(settings_value service_stop)")" -ge "$(sortable "$(settings_value service_start)")" ]
}
expect_stop_written() { wait_until 20 stop_written || fail "no stop stamp as new as the start stamp"; }

# One `press` per walk: focusing the window again would close an open menu.
# "Служба" is the last item but one of "Меню" (above the separator and "Выход").
service_menu() { press F10 Down Up Up Right "$@" Return; }
# "Лог" is the sixth item of the menu bar (Left from the first goes to the system menu).
log_menu() { press F10 Right Right Right Right Right Down "$@" Return; }

if [ "$PACE" = slow ]; then fresh_prefix service_slow; else fresh_prefix service; fi

step "no service registered: \"Не установлен\""
# The slow one also goes on reporting "running" for a while after it accepted a stop.
[ "$PACE" = quick ] || standin_behaviour "${kSlowStandIn[@]}" running_after_stop_ms=3000
start_panel
# Every balloon from here on, once each, as it appears.
balloons="$VEL_WINEPREFIX/balloons.txt"
driver balloons 900000 >"$balloons" &
watcher=$!
stop_balloons() { grep -c 'Служба остановлена' "$balloons" || true; }
expect_state "Не установлен" 5000
name=$(ask cell 0 15)
[ "$name" = "Запуск службы" ] || fail "grid row 15 is not \"Запуск службы\" but '$name'"

step "installed while the panel runs: \"Остановлен\" at a following refresh"
wine_run "$SERVICE" /install || fail "the stand-in did not install"
expect_state "Остановлен" 5000

step "\"Запустить\": \"Работает\", the service's values and version"
service_menu
expect_state "Работает" 10000
started=$(cell 15)
[[ "$started" =~ ^[0-9]{2}\.[0-9]{2}\.[0-9]{4}\ [0-9:]{8}$ ]] || fail "row 15 \"Запуск службы\": '$started'"
records=$(cell 4)
[ "$records" = "0" ] || fail "row 4 \"Выданных номерков\": '$records'"
service_path=$(cell 3)
[[ "$service_path" == *'\' ]] || fail "row 3 \"Путь к сервису\": '$service_path'"
version=$(ask status "$kVersion")
[ "$version" = "7" ] || fail "panel 3 shows version '$version'"

step "a one-off message is shown once and emptied"
message="Проверка: обновите клиент до 14"
wine_run reg add "$kSettingsKey" /v sysmessage /t REG_SZ /d "$message" /f /reg:32 >/dev/null ||
  fail "cannot write sysmessage"
shown=$(ask msgbox "$kMessageCaption" 5000)
[ "$shown" = "$message" ] || fail "box shows '$shown'"
left=$(settings_value sysmessage)
[ -z "$left" ] || fail "sysmessage not emptied: '$left'"
# Two refreshes after the first box: a second box would be open by the end of the second.
for marker in "первый" "второй"; do
  wine_run reg add "$kSettingsKey" /v query_in /t REG_SZ /d "$marker" /f /reg:32 >/dev/null ||
    fail "cannot write query_in"
  expect_cell 11 "$marker"
done
if driver msgbox "$kMessageCaption" 0 >/dev/null 2>&1; then fail "the message was shown a second time"; fi

step "\"Лог\" → \"Общий\" shows the log's lines as lines"
log_menu
log=$(ask waitmemo "Ожидание запросов" 10000)
mapfile -t lines <<<"$log"
[ "${#lines[@]}" -ge 3 ] || fail "log box has ${#lines[@]} line(s): ${lines[*]}"
[[ "${lines[0]}" == *"Служба запущена (стенд)" ]] || fail "first log line: '${lines[0]}'"
[[ "${lines[1]}" == *"Версия 7" ]] || fail "second log line: '${lines[1]}'"
[[ "${lines[2]}" == *"Ожидание запросов" ]] || fail "third log line: '${lines[2]}'"

step "\"Перезапустить\" on the running service stops it and starts it again"
old_start=$(sortable "$(settings_value service_start)")
# Stamps are whole seconds: let the clock pass the start's second, so the stop can come out newer.
wait_until 5 clock_past "$old_start" || fail "the clock did not pass the start stamp"
service_menu Down Down
shown=$(ask info 30000)
[ "$shown" = "Служба перезапущена" ] || fail "restart says '$shown'"
expect_state "Работает" 5000
stopped=$(settings_value service_stop)
started=$(settings_value service_start)
stop_time=$(sortable "$stopped")
start_time=$(sortable "$started")
[ "$stop_time" -gt "$old_start" ] || fail "stop stamp '$stopped' is not newer than the old start"
[ "$start_time" -ge "$stop_time" ] || fail "start stamp '$started' is older than the stop '$stopped'"
expect_cell 15 "$started"
expect_cell 16 "$stopped"

step "\"Остановить\": \"Остановлен\" and the stop time"
service_menu Down
expect_state "Остановлен" 10000
expect_stop_written
stopped=$(settings_value service_stop)
stop_time=$(sortable "$stopped")
[ "$stop_time" -ge "$start_time" ] || fail "stop stamp '$stopped' is older than the start '$started'"
expect_cell 16 "$stopped"

step "\"Перезапустить\" on the stopped service: \"Служба перезапущена\" and \"Работает\""
service_menu Down Down
shown=$(ask info 30000)
[ "$shown" = "Служба перезапущена" ] || fail "restart says '$shown'"
expect_state "Работает" 5000

step "no balloon over the panel's own restarts and stop"
refreshes 3
[ "$(stop_balloons)" = "0" ] || fail "a balloon over the panel's own commands: $(cat "$balloons")"

step "the service falls on its own a while after a start from outside: one balloon"
standin_behaviour fall_after_ms=6000
service_menu Down
expect_state "Остановлен" 15000
expect_stop_written
wine_run net start vizazozora >/dev/null 2>&1 || fail "the stand-in did not start from outside"
expect_state "Работает" 5000
expect_state "Остановлен" 15000
has_stop_balloon() { [ "$(stop_balloons)" -ge 1 ]; }
wait_until 20 has_stop_balloon || fail "no balloon after the fall: $(cat "$balloons")"
refreshes 3
[ "$(stop_balloons)" = "1" ] || fail "stop balloons: $(cat "$balloons")"

step "removed while the panel runs: \"Не установлен\""
remove_service || fail "the stand-in did not uninstall"
expect_state "Не установлен" 5000
echo "service end-to-end: all steps passed"
