#!/usr/bin/env bash
# "Меню" → "Проверить обновление" with a panel signed in the build (make_signed_files.sh): another
# publisher's panel and one changed by a byte after signing are refused and deleted, the running
# panel and its window stay; the vendor's own is offered with its publisher named, and after OK
# and a key in the script's console it runs as a new process.
SIGNED=$1
DRIVER=$2
TIMEOUT_EXE=$3
source "$(dirname "$0")/../lib.sh"

fresh_prefix self_update_signed
clinic="$VEL_WINEPREFIX/drive_c/clinic"
CLIENT="$clinic/vel_client.exe"
mkdir -p "$clinic"
cp "$SIGNED/vendor_client.exe" "$CLIENT"
install_timeout_standin "$TIMEOUT_EXE"

requests="$VEL_WINEPREFIX/requests.txt"
offering() {  # the newer panel the file host serves, as it is
  stop_demo_servers
  start_demo_server files 18081 "$requests" "$VEL_WINEPREFIX/files.log" --panel-exe "$1" --panel-marker ""
}
after_wine() { stop_demo_servers; }
gone() { [ ! -e "$clinic/$1" ]; }
refused() {  # the found line
  printf 'Файл vel_clientnew.exe отклонен и удален.\r\nОжидалась подпись издателя «Test Vendor».\r\n%s' "$1"
}
update_item() { press F10 Down Down Down Return; }

start_panel
read -r old_pid old_path <<<"$(ask program)"

step "another publisher's panel: refused and deleted; the running panel stays"
offering "$SIGNED/other_client.exe"
update_item
shown=$(ask error 30000)
[ "$shown" = "$(refused 'Файл подписан издателем «Other Publisher».')" ] || fail "error box: '$shown'"
gone vel_clientnew.exe || fail "the refused panel is still there"
gone update.bat || fail "the update script was written"
driver shown 5000 || fail "the window hid"
[ "$(ask program)" = "$old_pid $old_path" ] || fail "the running panel changed"

step "the panel changed by one byte after signing: refused the same way"
offering "$SIGNED/tampered_client.exe"
update_item
shown=$(ask error 30000)
case "$shown" in
  "$(refused 'Подпись файла не прошла проверку: ')"*0x80096010\)) ;;
  *) fail "error box: '$shown'" ;;
esac
gone vel_clientnew.exe || fail "the tampered panel is still there"
cmp -s "$CLIENT" "$SIGNED/vendor_client.exe" || fail "vel_client.exe changed"

step "the vendor's panel: the question names the publisher; after OK and a key it runs"
offering "$SIGNED/vendor_client.exe"
update_item
asked=$(ask msgbox "Новая версия" 30000)
[ "$asked" = $'Доступна новая версия. Установить?\r\nФайл подписан издателем «Test Vendor»' ] ||
  fail "the question is '$asked'"
driver hidden 15000 || { driver boxes >&2; fail "the window did not hide"; }
wait_until 15 console_window >/dev/null || fail "no console"
answer_pause() {
  local console
  console=$(console_window) && xdotool windowfocus "$console" key --window "$console" space 2>/dev/null
  panel_ended
}
wait_until 30 answer_pause || fail "the panel still runs after a key in the console"
new_window() { driver find 1000 >/dev/null && [ "$(driver program)" != "$old_pid $old_path" ]; }
wait_until 60 new_window || fail "no new panel window after the update"
gone vel_clientnew.exe || fail "vel_clientnew.exe was not renamed"
cmp -s "$CLIENT" "$SIGNED/vendor_client.exe" || fail "vel_client.exe is not the vendor's panel"
echo "self-update end-to-end (signed): all steps passed"
