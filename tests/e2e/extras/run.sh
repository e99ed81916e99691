#!/usr/bin/env bash
# One panel per session, and the icon's balloons: a second start shows the running panel and
# ends; the panel's own stop shows no balloon, a stop from outside (Wine's net) one, a new
# critical error one. Balloons are read from outside as Wine's explorer shows them.
CLIENT=$1
DRIVER=$2
SERVICE=$3
source "$(dirname "$0")/../lib.sh"

readonly kState=1
readonly kSettingsKey='HKLM\Software\VelServer'
readonly kCritical="Нет связи с базой регистратуры"

watcher=""
remove_service() { wine_run "$SERVICE" /uninstall >/dev/null 2>&1; }
at_finish() {
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  remove_service
}

expect_state() {
  driver waitstatus "$kState" "$1" "$2" || { driver boxes >&2; fail "panel 1 is not \"$1\" after ${2} ms"; }
}
# "Служба" is the last item but one of "Меню"; "Остановить" its second item.
stop_from_menu() { press F10 Down Up Up Right Down Return; }

fresh_prefix extras
start_panel
wine_run "$SERVICE" /install || fail "the stand-in did not install"
wine_run net start vizazozora >/dev/null 2>&1 || fail "the stand-in did not start"
expect_state "Работает" 10000

step "a second start shows the hidden panel and ends: one process, one icon"
wait_until 10 tray_window >/dev/null || fail "no tray window"
icons=$(ask trayicons)
[ "$icons" = "1" ] || fail "the tray shows $icons icon(s) before the second start"
driver close || fail "cannot ask the window to close"
driver hidden 5000 || fail "the close box did not hide the window"
second_status=0
timeout 60 "$root/tools/wine.sh" "$CLIENT" || second_status=$?
[ "$second_status" -eq 0 ] || fail "the second start ended with $second_status"
driver shown 10000 || fail "the second start did not show the running panel"
panel_running || fail "the first panel ended"
panels=$(ask processes vel_client.exe)
[ "$panels" = "1" ] || fail "$panels panel processes run"
icons=$(ask trayicons)
[ "$icons" = "1" ] || fail "the tray shows $icons icon(s) after the second start"

# Every balloon from here on, once each, as it appears (Wine shows one at least 10 s).
balloons="$VEL_WINEPREFIX/balloons.txt"
driver balloons 240000 >"$balloons" &
watcher=$!
stop_balloons() { grep -c 'Служба остановлена' "$balloons" || true; }

step "the panel's own \"Остановить\": no balloon"
stop_from_menu
expect_state "Остановлен" 10000
refreshes 4
[ "$(stop_balloons)" = "0" ] || fail "a balloon after the panel's own stop: $(cat "$balloons")"
wine_run net start vizazozora >/dev/null 2>&1 || fail "the stand-in did not start again"
expect_state "Работает" 10000

step "stopped from outside with net stop: one balloon with the time"
wine_run net stop vizazozora >/dev/null 2>&1 || fail "net stop failed"
expect_state "Остановлен" 10000
has_stop_balloon() { [ "$(stop_balloons)" -ge 1 ]; }
wait_until 20 has_stop_balloon || fail "no balloon after the stop from outside"
grep -qP '\tСлужба остановлена \d\d:\d\d:\d\d$' "$balloons" || fail "balloon text: $(cat "$balloons")"

step "a new critical error: one balloon with its text"
wine_run reg add "$kSettingsKey" /v critical_error /t REG_SZ /d "$kCritical" /f /reg:32 >/dev/null ||
  fail "cannot write critical_error"
has_critical_balloon() { grep -q "	$kCritical\$" "$balloons"; }
wait_until 20 has_critical_balloon || fail "no balloon for the critical error: $(cat "$balloons")"

# Started again from outside: the picture changes, no earlier balloon comes back, and more
# refreshes with the same error tell nothing new.
wine_run net start vizazozora >/dev/null 2>&1 || fail "the stand-in did not start again"
expect_state "Работает" 10000
refreshes 4
[ "$(stop_balloons)" = "1" ] || fail "stop balloons: $(cat "$balloons")"
[ "$(grep -c "	$kCritical\$" "$balloons")" = "1" ] || fail "critical balloons: $(cat "$balloons")"
[ "$(wc -l <"$balloons")" = "2" ] || fail "balloons: $(cat "$balloons")"
step "a panel killed outright does not keep the next one from starting"
kill "$watcher" 2>/dev/null || true
watcher=""
wine_run taskkill /im vel_client.exe /f >/dev/null 2>&1 || fail "taskkill failed"
wait_panel_exit || fail "the killed panel did not end"
start_panel
panels=$(ask processes vel_client.exe)
[ "$panels" = "1" ] || fail "$panels panel processes run after the restart"
echo "extras end-to-end: all steps passed"
