#!/usr/bin/env bash
# The panel's icon in the notification area: a click hides and shows the window in the corner,
# the icon's pop-up menu ends the program while the window is hidden. Started with /tray (as the
# logon task starts it) the window waits hidden for the icon's click.
CLIENT=$1
DRIVER=$2
source "$(dirname "$0")/../lib.sh"

fresh_prefix tray
start_panel

step "a click on the icon hides the window, the program lives on"
click_tray_icon 1
driver hidden 5000 || fail "window still visible after the icon click"
panel_running || fail "the program ended"

step "a second click shows it again in the lower right corner"
click_tray_icon 1
driver shown 5000 || fail "window not shown again"
# The window shows before it moves: look again until the move is done, or the time is up.
wait_until 10 driver corner || fail "window not in the corner of the work area"

step "\"Выход\" in the icon's menu ends the program while the window is hidden"
click_tray_icon 1
driver hidden 5000 || fail "window not hidden"
click_tray_icon 3
click_open_menu
wait_panel_exit || fail "the program did not end on \"Выход\" from the icon's menu"

step "started with /tray the window stays hidden, with the icon there"
wine_run "$CLIENT" /tray &
panel_pid=$!
wait_until 30 eval '[ "$(driver trayicons)" = 1 ]' || fail "no icon after a start with /tray"
# Two refreshes seen in the grid: start-up is over and the loop runs, so a show would have come.
refreshes 2
driver hidden 0 || fail "the window shows after a start with /tray (or there is none)"

step "a click on the icon shows it in the corner"
click_tray_icon 1
driver shown 5000 || fail "the window not shown by the icon's click"
wait_until 10 driver corner || fail "window not in the corner of the work area"

step "a second start, also with /tray, only shows the running panel"
click_tray_icon 1
driver hidden 5000 || fail "window not hidden"
wine_run "$CLIENT" /tray >/dev/null 2>&1 || fail "the second start failed"
driver shown 5000 || fail "the second start did not show the running panel"
[ "$(driver processes vel_client.exe)" = 1 ] || fail "a second panel runs"
echo "tray end-to-end: all steps passed"
