#!/usr/bin/env bash
# "Меню" → "Отчёт для поддержки" in the real panel: the report lands in the panel's folder as
# UTF-8 with a byte order mark and CR LF, without either password (also where a log carries
# one), the shell's "open" starts the editor registered for .txt with it, and the information
# box names the file. The editor is a stand-in registered in this test's prefix only.
CLIENT_BUILT=$1
DRIVER=$2
SERVICE=$3
EDITOR=$4
source "$(dirname "$0")/../lib.sh"

readonly kSettingsKey='HKLM\Software\VelServer'
readonly kPassword="Пароль клиники 42"
readonly kProxyPassword="прокси-секрет"

remove_service() { wine_run "$SERVICE" /uninstall >/dev/null 2>&1; }
at_finish() { remove_service; }

set_value() {
  wine_run reg add "$kSettingsKey" /v "$1" /t REG_SZ /d "$2" /f /reg:32 >/dev/null || fail "cannot write $1"
}

fresh_prefix report
clinic="$VEL_WINEPREFIX/drive_c/clinic"
CLIENT="$clinic/vel_client.exe"
mkdir -p "$clinic"
cp "$CLIENT_BUILT" "$CLIENT"
cp "$EDITOR" "$clinic/editor.exe"
record="$clinic/editor_opened.txt"
report="$clinic/vel_report.txt"

step "the stand-in editor opens .txt files in this prefix"
wine_run reg add 'HKCR\.txt' /ve /d txtfile /f >/dev/null || fail "cannot register .txt"
wine_run reg add 'HKCR\txtfile\shell\open\command' /ve /d '"C:\clinic\editor.exe" "%1"' /f >/dev/null ||
  fail "cannot register the stand-in editor"

wine_run "$SERVICE" /install || fail "the stand-in service did not install"
set_value pass "$kPassword"
set_value proxypass "$kProxyPassword"
set_value id "4711"
set_value log_login "вход с паролем $kPassword"
start_panel
driver waitstatus 1 "Остановлен" 10000 || fail "the installed service is not shown as stopped"

step "\"Отчёт для поддержки\": the sixth item of \"Меню\""
press F10 Down Down Down Down Down Down Return
text=$(ask info 60000)
[[ "$text" == *"Отчёт для поддержки сохранён в файл"*'C:\clinic\vel_report.txt'* ]] || fail "the box reads: $text"

step "the editor was started with the report"
wait_until 20 test -s "$record" || fail "the stand-in editor was not started"
[ "$(tr -d '\r\n' <"$record")" = 'C:\clinic\vel_report.txt' ] || fail "the editor was given: $(cat "$record")"

step "the report: byte order mark, UTF-8, CR LF only, no password"
[ "$(head -c 3 "$report" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "no UTF-8 byte order mark"
iconv -f UTF-8 -t UTF-8 "$report" >/dev/null || fail "the report is not UTF-8"
python3 - "$report" <<'PYTHON' || fail "a line break other than CR LF"
import re, sys
data = open(sys.argv[1], "rb").read()
sys.exit(1 if re.search(rb"\r(?!\n)|(?<!\r)\n", data) else 0)
PYTHON
for secret in "$kPassword" "$kProxyPassword"; do
  ! grep -qF "$secret" "$report" || fail "the report carries the password '$secret'"
done
for line in "Пароль: ********" "Пароль proxy: ********" "Код клиента: 4711" "Состояние: Остановлен" \
  "Тип запуска: вручную" "Издатель: программа не подписана" "вход с паролем ********" 'Папка панели: C:\clinic'; do
  grep -qF "$line" "$report" || fail "no line '$line' in the report: $(cat "$report")"
done
panel_running || fail "the panel ended"
echo "report end-to-end: all steps passed"
