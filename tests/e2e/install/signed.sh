#!/usr/bin/env bash
# A signed deployment from the "Служба" menu: the panel and the programs on the file host are
# signed in the build (make_signed_files.sh). A service program of another publisher is refused
# and deleted: nothing registered. The vendor's program installs as before. An update changed by
# one byte after signing is refused: the installed program stays. The vendor's own update is
# offered with its publisher named and swapped in. (Wine does not check the root, so the
# publishers' test root needs no trust here; the Windows test win32_signature_check_test does.)
SIGNED=$1
DRIVER=$2
UNSIGNED_SERVICE=$3
TIMEOUT_EXE=$4
source "$(dirname "$0")/../lib.sh"

readonly kState=1 kVersion=3

fresh_prefix install_signed
clinic="$VEL_WINEPREFIX/drive_c/clinic"
CLIENT="$clinic/vel_client.exe"
mkdir -p "$clinic"
cp "$SIGNED/vendor_client.exe" "$CLIENT"
install_timeout_standin "$TIMEOUT_EXE"

requests="$VEL_WINEPREFIX/requests.txt"
offering() {  # the file host's program, its newer one
  stop_demo_servers
  start_demo_server files 18081 "$requests" "$VEL_WINEPREFIX/files.log" --service-exe "$1" \
    --service-version 7 ${2:+--newer-service-exe "$2" --newer-service-version 8}
}
at_finish() { [ -f "$clinic/vel_service.exe" ] && wine_run "$clinic/vel_service.exe" /uninstall >/dev/null 2>&1; }
after_wine() { stop_demo_servers; }

expect_state() {
  driver waitstatus "$kState" "$1" "$2" || { driver boxes >&2; fail "panel 1 is not \"$1\" after ${2} ms"; }
}
gone() { [ ! -e "$clinic/$1" ]; }
same_as() { cmp -s "$clinic/$1" "$2" || fail "$1 is not $(basename "$2")"; }
service_item() { press F10 Down Up Up Right "$@" Return; }
start_item() { service_item; }
update_item() { service_item Down Down Down; }
install_item() { service_item Down Down Down Down; }
refused() {  # FILE, then the found line
  printf 'Файл %s отклонен и удален.\r\nОжидалась подпись издателя «Test Vendor».\r\n%s' "$1" "$2"
}

start_panel
expect_state "Не установлен" 5000

step "\"Установить\" with another publisher's program: refused, deleted, nothing registered"
offering "$SIGNED/other_service.exe"
install_item
shown=$(ask error 30000)
[ "$shown" = "$(refused vel_servicenew.exe 'Файл подписан издателем «Other Publisher».')" ] || fail "error box: '$shown'"
gone vel_servicenew.exe || fail "the refused program is still there"
gone vel_service.exe || fail "the refused program was put in place"
gone comand.bat || fail "the install script was written"
refreshes 2
[ "$(driver status "$kState")" = "Не установлен" ] || fail "the service got registered"

step "\"Установить\" with an unsigned program: refused the same way"
offering "$UNSIGNED_SERVICE"
install_item
shown=$(ask error 30000)
[ "$shown" = "$(refused vel_servicenew.exe 'Файл не подписан.')" ] || fail "error box: '$shown'"
gone vel_service.exe || fail "the unsigned program was put in place"

step "\"Установить\" with the vendor's program: installed and registered as before"
offering "$SIGNED/vendor_service.exe" "$SIGNED/tampered_next.exe"
install_item
expect_state "Остановлен" 30000
same_as vel_service.exe "$SIGNED/vendor_service.exe"
start_item
expect_state "Работает" 15000
driver waitstatus "$kVersion" 7 10000 || fail "panel 3 shows '$(driver status "$kVersion")', not 7"

step "\"Проверить обновление\" with the update changed after signing: refused, the old program stays"
update_item
shown=$(ask error 30000)
case "$shown" in
  "$(refused vel_servicenew.exe 'Подпись файла не прошла проверку: ')"*0x80096010\)) ;;
  *) fail "error box: '$shown'" ;;
esac
gone vel_servicenew.exe || fail "the tampered update is still there"
gone update.bat || fail "the update script was written"
same_as vel_service.exe "$SIGNED/vendor_service.exe"
expect_state "Работает" 5000

step "\"Проверить обновление\" with the vendor's update: the question names the publisher; OK swaps it in"
offering "$SIGNED/vendor_service.exe" "$SIGNED/vendor_next.exe"
update_item
asked=$(ask msgbox "Новая версия" 30000)
[ "$asked" = $'Доступна новая версия. Установить?\r\nФайл подписан издателем «Test Vendor»' ] ||
  fail "the question is '$asked'"
driver waitstatus "$kVersion" 8 90000 || fail "panel 3 shows '$(driver status "$kVersion")', not 8"
same_as vel_service.exe "$SIGNED/vendor_next.exe"
answer_pause() {
  local console
  console=$(console_window) && xdotool windowfocus "$console" key --window "$console" space 2>/dev/null
  gone update.bat
}
wait_until 20 answer_pause || fail "update.bat is still there after a key in its console"
echo "install end-to-end (signed): all steps passed"
