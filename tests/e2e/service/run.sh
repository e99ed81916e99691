#!/usr/bin/env bash
# The panel follows the stand-in booking service under Wine's service control manager: not
# installed, installed and stopped, started, stopped and restarted from the "Служба" menu, a
# one-off message, a log of several lines, removed again. Services live only as long as the
# wineserver, which the running panel keeps alive, so the whole story runs with one panel.
CLIENT=$1
DRIVER=$2
SERVICE=$3
source "$(dirname "$0")/../lib.sh"

readonly kState=1 kVersion=3
readonly kMessageCaption="ВАЖНО! Сообщение от vel_client (запись онлайн)"
readonly kSettingsKey='HKLM\Software\VelServer'

remove_service() { wine_run "$SERVICE" /uninstall >/dev/null 2>&1; }
at_finish() { remove_service; }

expect_state() {
  driver waitstatus "$kState" "$1" "$2" || { driver boxes >&2; fail "panel 1 is not \"$1\" after ${2} ms"; }
}

cell() { driver cell 1 "$1" | tr -d '\r'; }

# The value in the 32-bit view, where the panel and the service keep their settings.
settings_value() {
  wine_run reg query "$kSettingsKey" /v "$1" /reg:32 | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}

# One `press` per walk: focusing the window again would close an open menu.
# "Служба" is the last item but one of "Меню" (above the separator and "Выход").
service_menu() { press F10 Down Up Up Right "$@" Return; }
# "Лог" is the sixth item of the menu bar (Left from the first goes to the system menu).
log_menu() { press F10 Right Right Right Right Right Down "$@" Return; }

fresh_prefix service

step "no service registered: \"Не установлен\""
start_panel
expect_state "Не установлен" 5000
[ "$(driver cell 0 15 | tr -d '\r')" = "Запуск службы" ] || fail "grid row 15 is not \"Запуск службы\""

step "installed while the panel runs: \"Остановлен\" at a following refresh"
wine_run "$SERVICE" /install || fail "the stand-in did not install"
expect_state "Остановлен" 5000

step "\"Запустить\": \"Работает\", the service's values and version"
service_menu
expect_state "Работает" 10000
started=$(cell 15)
[[ "$started" =~ ^[0-9]{2}\.[0-9]{2}\.[0-9]{4}\ [0-9:]{8}$ ]] || fail "row 15 \"Запуск службы\": '$started'"
[ "$(cell 4)" = "0" ] || fail "row 4 \"Выданных номерков\": '$(cell 4)'"
[[ "$(cell 3)" == *'\' ]] || fail "row 3 \"Путь к сервису\": '$(cell 3)'"
version=$(driver status "$kVersion" | tr -d '\r')
[ "$version" = "7" ] || fail "panel 3 shows version '$version'"

step "a one-off message is shown once and emptied"
message="Проверка: обновите клиент до 14"
wine_run reg add "$kSettingsKey" /v sysmessage /t REG_SZ /d "$message" /f /reg:32 >/dev/null
shown=$(driver msgbox "$kMessageCaption" 5000 | tr -d '\r') || fail "no box with the one-off message"
[ "$shown" = "$message" ] || fail "box shows '$shown'"
[ -z "$(settings_value sysmessage)" ] || fail "sysmessage not emptied: '$(settings_value sysmessage)'"
if driver msgbox "$kMessageCaption" 2500 >/dev/null; then fail "the message was shown a second time"; fi

step "\"Лог\" → \"Общий\" shows the log's lines as lines"
log_menu
mapfile -t lines < <(driver memo | tr -d '\r')
[ "${#lines[@]}" -ge 3 ] || fail "log box has ${#lines[@]} line(s): ${lines[*]}"
[[ "${lines[0]}" == *"Служба запущена (стенд)" ]] || fail "first log line: '${lines[0]}'"
[[ "${lines[1]}" == *"Версия 7" ]] || fail "second log line: '${lines[1]}'"
[[ "${lines[2]}" == *"Ожидание запросов" ]] || fail "third log line: '${lines[2]}'"

step "\"Остановить\": \"Остановлен\" and the stop time"
service_menu Down
expect_state "Остановлен" 10000
[ -n "$(cell 16)" ] || fail "row 16 \"Остановка службы\" is empty"

step "\"Перезапустить\": \"Служба перезапущена\" and \"Работает\""
service_menu Down Down
shown=$(driver info 15000 | tr -d '\r') || fail "no information dialog after the restart"
[ "$shown" = "Служба перезапущена" ] || fail "restart says '$shown'"
expect_state "Работает" 5000

step "removed while the panel runs: \"Не установлен\""
remove_service || fail "the stand-in did not uninstall"
expect_state "Не установлен" 5000
echo "service end-to-end: all steps passed"
