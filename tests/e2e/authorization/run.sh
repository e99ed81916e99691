#!/usr/bin/env bash
# "Проверить" on the authorization page against a loopback endpoint: the values are saved, the
# request carries them percent-encoded, the answer decides the message; "Управление больницей"
# and the portal's entry open the browser with the encoded links.
CLIENT=$1
DRIVER=$2
here=$(dirname "$0")
source "$here/../lib.sh"
source "$here/loopback.sh"
after_wine() { stop_endpoint; }

code="Клиника 7"
password="p&s #1+ю"
code_sent="%CA%EB%E8%ED%E8%EA%E0%207"
password_sent="p%26s%20%231%2B%FE"

fresh_prefix authorization
start_endpoint "$code" "$password"
record_browser
start_panel

authorization_page_shown() { driver field 2 >/dev/null; }

open_authorization_page() {
  press F10 Down Return
  wait_until 10 authorization_page_shown || fail "page 1 with its two fields is not shown"
}

expect_saved() {
  local saved
  saved=$(settings_value "$1")
  [ "$saved" = "$2" ] || fail "$1 saved as '$saved', not '$2'"
}

# Types the code and the password into Edit1 and Edit2 and presses "Проверить"; prints the message.
check() {
  driver field 1 "$1" || fail "cannot fill Edit1"
  driver field 2 "$2" || fail "cannot fill Edit2"
  driver click "Проверить" || fail "no \"Проверить\" button"
  ask info 15000
}

step "the right code and password are saved, sent encoded and accepted"
open_authorization_page
field=$(ask field 1)
[ "$field" = "" ] || fail "Edit1 not empty on a fresh machine: '$field'"
shown=$(check "$code" "$password")
[ "$shown" = "Авторизация прошла успешно!" ] || fail "message: '$shown'"
expect_saved id "$code"
expect_saved pass "$password"
seen=$(nth_request 1)
[ "$seen" = "endpoint /velic/server.php?mode=login&id=$code_sent&pass=$password_sent" ] || fail "request: '$seen'"

step "a wrong password is saved too and refused with the endpoint's answer"
shown=$(check "$code" "wrong")
[ "$shown" = "Ошибка авторизации, проверьте код клиента либо пароль!0" ] || fail "message: '$shown'"
expect_saved pass "wrong"
seen=$(nth_request 2)
[ "$seen" = "endpoint /velic/server.php?mode=login&id=$code_sent&pass=wrong" ] || fail "request: '$seen'"

step "an empty code and password are saved empty and sent as empty parameters"
shown=$(check "" "")
[ "$shown" = "Ошибка авторизации, проверьте код клиента либо пароль!0" ] || fail "message: '$shown'"
expect_saved id ""
expect_saved pass ""
seen=$(nth_request 3)
[ "$seen" = "endpoint /velic/server.php?mode=login&id=&pass=" ] || fail "request: '$seen'"

step "\"Управление больницей\" opens the administration page with the fields as they stand"
driver field 1 "$code" || fail "cannot fill Edit1"
driver field 2 "$password" || fail "cannot fill Edit2"
press F10 Right Right Right Return
url=$(nth_opened 1)
[ "$url" = "http://127.0.0.1:18082/com/veladmin/index.php?id=$code_sent&pass=$password_sent&ver=13" ] ||
  fail "administration page: '$url'"

step "the portal's entry opens the public booking page"
press F10 Right Right Return
url=$(nth_opened 2)
[ "$url" = "http://127.0.0.1:18082/online/vel?obj=$code_sent" ] || fail "booking page: '$url'"

step "the saved values fill the fields at the next start"
shown=$(check "$code" "$password")
[ "$shown" = "Авторизация прошла успешно!" ] || fail "message: '$shown'"
kill_panel
start_panel
open_authorization_page
field=$(ask field 1)
[ "$field" = "$code" ] || fail "Edit1 at start: '$field'"
field=$(ask field 2)
[ "$field" = "$password" ] || fail "Edit2 at start: '$field'"
step "with the endpoint gone the values are still saved and the failure is shown"
stop_endpoint
driver field 1 "Клиника 8" || fail "cannot fill Edit1"
driver field 2 "other" || fail "cannot fill Edit2"
driver click "Проверить" || fail "no \"Проверить\" button"
shown=$(ask error 15000)
[ "$shown" = $'Socket Error # 10061\r\nConnection refused.' ] || fail "error box: '$shown'"
expect_saved id "Клиника 8"
expect_saved pass "other"
echo "authorization end-to-end: all steps passed"
