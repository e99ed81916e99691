#!/usr/bin/env bash
# The booking service's whole life from the "Служба" menu against the loopback file host: the
# generated scripts run in Wine's own cmd, started by the panel, against Wine's service control
# manager and the stand-in service. "Установить" downloads and registers it, "Запустить" runs
# it, "Проверить обновление" swaps in the newer build the file host publishes (proven by the
# version the restarted service writes), "Удалить" unregisters it and deletes its program. None
# of these raises the stop balloon. PACE "slow" makes the stand-in slow (seconds in each pending
# state, its process living on after "stopped", at the update longer than the script's wait);
# the steps wait for the end states only.
BUILT_CLIENT=$1
DRIVER=$2
SERVICE=$3
NEWER_SERVICE=$4
TIMEOUT_EXE=$5
PACE=${6:-quick}
source "$(dirname "$0")/../lib.sh"

readonly kState=1 kVersion=3

# The panel works in its own folder, where the scripts and the program file go.
if [ "$PACE" = slow ]; then fresh_prefix install_slow; else fresh_prefix install; fi
clinic="$VEL_WINEPREFIX/drive_c/clinic"
CLIENT="$clinic/vel_client.exe"
mkdir -p "$clinic"
cp "$BUILT_CLIENT" "$CLIENT"
install_timeout_standin "$TIMEOUT_EXE"

requests="$VEL_WINEPREFIX/requests.txt"
start_demo_server files 18081 "$requests" "$VEL_WINEPREFIX/files.log" --service-exe "$SERVICE" \
  --service-version 7 --newer-service-exe "$NEWER_SERVICE" --newer-service-version 8
watcher=""
at_finish() {
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  [ -f "$clinic/vel_service.exe" ] && wine_run "$clinic/vel_service.exe" /uninstall >/dev/null 2>&1
}
after_wine() { stop_demo_servers; }

expect_state() {
  driver waitstatus "$kState" "$1" "$2" || { driver boxes >&2; fail "panel 1 is not \"$1\" after ${2} ms"; }
}
gone() { [ ! -e "$clinic/$1" ]; }
expect_gone() { wait_until "$2" gone "$1" || fail "$1 is still there after $2 s"; }
same_as() { cmp -s "$clinic/$1" "$2" || fail "$1 is not $(basename "$2")"; }
requested() { grep -c "^files $1" "$requests" || true; }

# "Служба" is the last item but one of "Меню"; its items, separators skipped: "Запустить",
# "Остановить", "Перезапустить", "Проверить обновление", "Установить", "Удалить".
service_item() { press F10 Down Up Up Right "$@" Return; }
start_item() { service_item; }
update_item() { service_item Down Down Down; }
install_item() { service_item Down Down Down Down; }
remove_item() { service_item Down Down Down Down Down; }

# Slow: the service that the update stops lives on 5 s past the update script's 20-second wait,
# so the script's first deletion of its program fails; the restarted one is slow as before.
readonly kPastTheUpdateWait=linger_ms=25000
[ "$PACE" = quick ] || standin_behaviour "${kSlowStandIn[@]}" "$kPastTheUpdateWait"
start_panel
expect_state "Не установлен" 5000
# Every balloon from here on, once each, as it appears.
balloons="$VEL_WINEPREFIX/balloons.txt"
driver balloons 900000 >"$balloons" &
watcher=$!

step "\"Установить\": the program is downloaded, registers itself, and the status turns to \"Остановлен\""
install_item
expect_state "Остановлен" 30000
same_as vel_service.exe "$SERVICE"
expect_gone comand.bat 15
[ "$(requested '/upload/vel_service.exe?')" = 1 ] || fail "the program was not asked for once: $(cat "$requests")"

step "\"Запустить\": \"Работает\" with the built-in version 7"
start_item
expect_state "Работает" 15000
driver waitstatus "$kVersion" 7 10000 || fail "panel 3 shows '$(driver status "$kVersion")', not 7"

step "\"Проверить обновление\": OK stops the service, swaps in the newer build and starts it"
update_item
asked=$(ask msgbox "Новая версия" 15000)
[ "$asked" = $'Доступна новая версия. Установить?\r\nФайл не подписан' ] || fail "the question is '$asked'"
[ "$PACE" = quick ] || standin_behaviour "${kSlowStandIn[@]}"
# The script waits 20 s for the stopped service's process to end before it deletes the program.
driver waitstatus "$kVersion" 8 90000 || fail "panel 3 shows '$(driver status "$kVersion")', not 8"
expect_state "Работает" 15000
same_as vel_service.exe "$NEWER_SERVICE"
gone vel_servicenew.exe || fail "vel_servicenew.exe was not renamed"
[ "$(requested '/upload/online.php?service=1')" = 1 ] || fail "the version was not asked for once"
[ "$(requested '/upload/vel_service.exe?')" = 2 ] || fail "the newer program was not downloaded"

step "the update script's console waits at \"pause\"; a key ends it and it deletes itself"
gone update.bat && fail "update.bat is gone before its pause was answered"
wait_until 10 console_window >/dev/null || { xdotool search --onlyvisible --name . getwindowname %@ >&2; fail "no console window"; }
# The console may not take the focus at the first try: press until the script has ended.
answer_pause() {
  local console
  console=$(console_window) && xdotool windowfocus "$console" key --window "$console" space 2>/dev/null
  gone update.bat
}
wait_until 20 answer_pause || fail "update.bat is still there after a key in its console"

step "\"Удалить\": \"Не установлен\" and the program file is gone"
remove_item
expect_state "Не установлен" 30000
expect_gone vel_service.exe 15
expect_gone del.bat 15

step "no balloon over the panel's own start, update and removal"
refreshes 3
! grep -q 'Служба остановлена' "$balloons" || fail "a stop balloon over the panel's own commands: $(cat "$balloons")"
echo "install end-to-end ($PACE): all steps passed"
