#!/usr/bin/env bash
# The panel on a machine that has never seen it: key created, probe written, caption, close box
# hides, "Путь" shows the program, "Выход" ends the program.
CLIENT=$1
DRIVER=$2
source "$(dirname "$0")/../lib.sh"

fresh_prefix startup

step "first start creates the settings key and writes the probe"
start_panel
[ "$caption" = "Запись на прием к врачу вер.:13" ] || fail "caption: '$caption'"
probe=$(settings_value test)
[[ "$probe" =~ ^[0-9]+$ ]] || fail "no numeric 'test' value: '$probe'"
driver visible || fail "window not shown at start"

step "the close box hides the window and the program lives on"
driver close || fail "cannot post the close box's request"
driver hidden 5000 || fail "window still visible after the close box"
panel_running || fail "the program ended on the close box"
kill_panel

step "\"Путь\" shows the full path of the program, chosen after a console came and went"
start_panel
# The console takes the keyboard and leaves Wine's foreground elsewhere when it closes.
wine_run start /wait cmd /c exit >/dev/null 2>&1 || fail "no console could be shown"
# Its window may close a moment after cmd has ended, and take the keyboard once more as it goes.
wait_until 10 no_console_window || fail "the console window did not close"
# Wine may still move its foreground window for the console's sake after the panel took the
# keyboard, and the keys are then lost; the command is chosen again, at most three times.
shown=""
for _ in 1 2 3; do
  press F10 Right Right Right Right Return
  if shown=$(driver info 5000); then break; fi
  echo "--- the box did not come: the keys were lost, choosing again"
  press Escape Escape
done
[ -n "$shown" ] || fail "no box with the program's path after choosing \"Путь\" three times"
[[ "$shown" == *'\vel_client.exe' ]] || fail "path shown: '$shown'"

step "\"Выход\" from the menu ends the program"
press F10 Down Up Return
wait_panel_exit || fail "the program did not end on \"Выход\""
driver gone 5000 || fail "the window is still there"

step "a log-off is not refused and ends the program"
start_panel
driver logoff || fail "the panel refused the end of the session"
wait_panel_exit || fail "the program did not end with the session"
echo "startup end-to-end: all steps passed"
