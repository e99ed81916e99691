#!/usr/bin/env bash
# "Меню" → "Проверить обновление" against the loopback file host, which offers version 14 and
# the panel's own program with marker bytes appended (Windows ignores bytes after the image).
# After OK the window hides, "update.bat" waits in its console for a key, taskkill ends the
# panel, the file is swapped and the new panel starts: a new process, with its window and icon,
# running from a file that carries the marker. The old panel's file stays in use a moment after
# its process has ended; the script deletes it once it can.
BUILT_CLIENT=$1
DRIVER=$2
TIMEOUT_EXE=$3
source "$(dirname "$0")/../lib.sh"

fresh_prefix self_update
clinic="$VEL_WINEPREFIX/drive_c/clinic"
CLIENT="$clinic/vel_client.exe"
mkdir -p "$clinic"
cp "$BUILT_CLIENT" "$CLIENT"
install_timeout_standin "$TIMEOUT_EXE"

marker="self-update marker $$ $RANDOM"
published="$VEL_WINEPREFIX/published.exe"
{ cat "$BUILT_CLIENT"; printf '%s' "$marker"; } >"$published"
requests="$VEL_WINEPREFIX/requests.txt"
start_demo_server files 18081 "$requests" "$VEL_WINEPREFIX/files.log" --panel-exe "$BUILT_CLIENT" \
  --panel-marker "$marker"
after_wine() { stop_demo_servers; }

gone() { [ ! -e "$clinic/$1" ]; }
requested() { grep -c "^files $1" "$requests" || true; }

start_panel
read -r old_pid old_path <<<"$(ask program)"

step "\"Проверить обновление\": version 14 is on offer; OK downloads it and the window hides"
press F10 Down Down Down Return
asked=$(ask msgbox "Новая версия" 15000)
[ "$asked" = $'Доступна новая версия. Установить?\r\nФайл не подписан' ] || fail "the question is '$asked'"
driver hidden 15000 || { driver boxes >&2; fail "the window did not hide"; }
cmp -s "$clinic/vel_clientnew.exe" "$published" || fail "vel_clientnew.exe is not the published program"
[ "$(requested '/upload/online.php?client=1')" = 1 ] || fail "the version was not asked for once: $(cat "$requests")"
[ "$(requested '/upload/vel_client.exe?')" = 1 ] || fail "the program was not downloaded once"

step "the script waits in its console for a key; the panel keeps running meanwhile"
wait_until 15 console_window >/dev/null || { xdotool search --onlyvisible --name . getwindowname %@ >&2; fail "no console"; }
panel_running || fail "the panel ended before a key was pressed"
[ "$(ask program)" = "$old_pid $old_path" ] || fail "another panel runs before a key was pressed"
cmp -s "$CLIENT" "$BUILT_CLIENT" || fail "vel_client.exe changed before a key was pressed"

step "a key: taskkill ends the panel, the file is swapped once let go, and the new panel starts"
# Held until 3 s after the panel's process has ended, as a program's file can be while the
# system lets go of it: the script's first deletion fails.
held="$VEL_WINEPREFIX/held.txt"
driver hold "$old_pid" 3000 "$old_path" >"$held" &
holder=$!
wait_until 15 grep -q held "$held" || fail "the panel's file could not be held"
# The console may not take the focus at the first try: press until the panel has been ended.
answer_pause() {
  local console
  console=$(console_window) && xdotool windowfocus "$console" key --window "$console" space 2>/dev/null
  panel_ended
}
wait_until 30 answer_pause || fail "the panel still runs after a key in the console"
new_window() { driver find 1000 >/dev/null && [ "$(driver program)" != "$old_pid $old_path" ]; }
wait_until 60 new_window || fail "no new panel window after the update"
read -r new_pid new_path <<<"$(ask program)"
[ "$new_pid" != "$old_pid" ] || fail "the panel's process id did not change"
[ "$new_path" = "$old_path" ] || fail "the new panel runs from $new_path, not $old_path"
cmp -s "$CLIENT" "$published" || fail "vel_client.exe is not the published program with its marker"
gone vel_clientnew.exe || fail "vel_clientnew.exe was not renamed"
wait "$holder" || fail "the holder of the panel's file failed"

step "the new panel is the running one: its icon hides its window"
driver shown 5000 || fail "the new panel's window is not shown"
click_tray_icon 1
driver hidden 10000 || fail "a click on the icon did not hide the new panel's window"
[ "$(ask program)" = "$new_pid $new_path" ] || fail "the running panel changed again"
echo "self-update end-to-end: all steps passed"
