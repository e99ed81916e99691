#!/usr/bin/env bash
# "Проверить" on the authorization page against a loopback endpoint: the values are saved, the
# request carries them percent-encoded, the answer decides the message; "Управление больницей"
# and the portal's entry open the browser with the encoded links.
CLIENT=$1
DRIVER=$2
here=$(dirname "$0")
source "$here/../lib.sh"
source "$here/loopback.sh"
# The panel and Wine go first, then what they used.
trap 'status=$?; set +e; kill_panel; end_wine "$VEL_WINEPREFIX"; stop_endpoint; stop_display
      (exit $status); finish' EXIT

code="Клиника 7"
password="p&s #1+ю"
code_sent="%CA%EB%E8%ED%E8%EA%E0%207"
password_sent="p%26s%20%231%2B%FE"

own_display authorization
fresh_prefix authorization
start_endpoint "$code" "$password"
record_browser
start_panel

open_authorization_page() {
  press_keys F10 Down Return
  for _ in $(seq 1 50); do driver field 2 >/dev/null && return 0; sleep 0.1; done
  fail "page 1 with its two fields is not shown"
}

# Types the code and the password into Edit1 and Edit2 and presses "Проверить"; prints the message.
check() {
  driver field 1 "$1" || fail "cannot fill Edit1"
  driver field 2 "$2" || fail "cannot fill Edit2"
  driver click "Проверить" || fail "no \"Проверить\" button"
  driver info 15000 || fail "no information dialog after \"Проверить\""
}

step "the right code and password are saved, sent encoded and accepted"
open_authorization_page
[ "$(driver field 1)" = "" ] || fail "Edit1 not empty on a fresh machine"
shown=$(check "$code" "$password")
[ "$shown" = "Авторизация прошла успешно!" ] || fail "message: '$shown'"
[ "$(setting id)" = "$code" ] || fail "id saved as '$(setting id)'"
[ "$(setting pass)" = "$password" ] || fail "pass saved as '$(setting pass)'"
seen=$(nth_request 1)
[ "$seen" = "endpoint /velic/server.php?mode=login&id=$code_sent&pass=$password_sent" ] || fail "request: '$seen'"

step "a wrong password is saved too and refused with the endpoint's answer"
shown=$(check "$code" "wrong")
[ "$shown" = "Ошибка авторизации, проверьте код клиента либо пароль!0" ] || fail "message: '$shown'"
[ "$(setting pass)" = "wrong" ] || fail "pass saved as '$(setting pass)'"
seen=$(nth_request 2)
[ "$seen" = "endpoint /velic/server.php?mode=login&id=$code_sent&pass=wrong" ] || fail "request: '$seen'"

step "an empty code and password are saved empty and sent as empty parameters"
shown=$(check "" "")
[ "$shown" = "Ошибка авторизации, проверьте код клиента либо пароль!0" ] || fail "message: '$shown'"
[ "$(setting id)" = "" ] && [ "$(setting pass)" = "" ] || fail "values not emptied"
seen=$(nth_request 3)
[ "$seen" = "endpoint /velic/server.php?mode=login&id=&pass=" ] || fail "request: '$seen'"

step "\"Управление больницей\" opens the administration page with the fields as they stand"
driver field 1 "$code"
driver field 2 "$password"
press_keys F10 Right Right Right Return
url=$(nth_opened 1)
[ "$url" = "http://127.0.0.1:18082/com/veladmin/index.php?id=$code_sent&pass=$password_sent&ver=13" ] ||
  fail "administration page: '$url'"

step "the portal's entry opens the public booking page"
press_keys F10 Right Right Return
url=$(nth_opened 2)
[ "$url" = "http://127.0.0.1:18082/online/vel?obj=$code_sent" ] || fail "booking page: '$url'"

step "the saved values fill the fields at the next start"
shown=$(check "$code" "$password")
[ "$shown" = "Авторизация прошла успешно!" ] || fail "message: '$shown'"
kill_panel
start_panel
open_authorization_page
[ "$(driver field 1)" = "$code" ] || fail "Edit1 at start: '$(driver field 1)'"
[ "$(driver field 2)" = "$password" ] || fail "Edit2 at start: '$(driver field 2)'"
step "with the endpoint gone the values are still saved and the failure is shown"
stop_endpoint
driver field 1 "Клиника 8" || fail "cannot fill Edit1"
driver field 2 "other" || fail "cannot fill Edit2"
driver click "Проверить" || fail "no \"Проверить\" button"
shown=$(driver error 15000) || fail "no error box"
[ "$shown" = $'Socket Error # 10061\r\nConnection refused.' ] || fail "error box: '$shown'"
[ "$(setting id)" = "Клиника 8" ] || fail "id saved as '$(setting id)'"
[ "$(setting pass)" = "other" ] || fail "pass saved as '$(setting pass)'"
echo "authorization end-to-end: all steps passed"
