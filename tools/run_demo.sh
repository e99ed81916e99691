#!/usr/bin/env bash
# `make run`: the panel under Wine with the local demo environment (the endpoint, the file host
# and the portal of tools/demo_servers.py on loopback). With no display of your own it runs on a
# virtual one and leaves a screenshot in build/run/panel.png.
# VEL_RUN_SECONDS=N ends the demo after N seconds (otherwise Ctrl+C or "Выход"). VEL_WINEPREFIX
# and VEL_RUN_DIR put the prefix and the panel's folder elsewhere (the end-to-end test does).
# It refuses to start, in one line, when its loopback ports are taken or a command that still
# runs uses its prefix; Wine programs that nobody runs any more are ended first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A session of its own (tools/session.sh): the display, the servers, the Wine server and every
# program in it end with the demo, also on Ctrl+C or a failure.
[ "${VEL_SESSION:-}" = "$root:$PPID" ] || exec "$root/tools/session.sh" "$0" "$@"
source "$root/tools/session.sh"

# Every early end says why, in one line.
say() { echo "make run: $*" >&2; }
stop() {
  say "$*"
  exit 1
}
trap 'say "stopped: \"$BASH_COMMAND\" failed (line $LINENO)"' ERR

client="$root/build/windows/vel_client.exe"
service="$root/build/windows/vel_service.exe"
# A small real installer package (built by wixl with the Windows tests) plays the provider's.
provider_msi="$root/build/windows/tests/windows/main/test_provider.msi"
newer_service="$root/build/windows/vel_service_next.exe"
timeout_exe="$root/build/windows/tests/e2e/install/timeout.exe"
driver="$root/build/windows/tests/e2e/driver/e2e_driver.exe"
for file in "$client" "$service" "$provider_msi" "$newer_service" "$timeout_exe" "$driver"; do
  [ -f "$file" ] || stop "${file#"$root/"} is missing: build it with make windows"
done
run_dir="${VEL_RUN_DIR:-$root/build/run}"
mkdir -p "$run_dir"
prefix="${VEL_WINEPREFIX:-$root/build/wineprefix}"

# The servers must answer where the program calls: the hosts the presets built into it.
cache="$root/build/windows/CMakeCache.txt"
proxy_port=18088
addresses=()
for variable in VEL_ENDPOINT_HOST VEL_FILE_HOST VEL_PORTAL_HOST; do
  address=$(sed -n "s/^$variable:[A-Z]*=//p" "$cache")
  [[ "$address" =~ ^127\.[0-9.]+:[0-9]+$ ]] ||
    stop "the program is built for $variable=$address; the demo serves only loopback host:port (the presets' values: cmake --preset windows)"
  addresses+=("$address")
done
addresses+=("127.0.0.1:$proxy_port")
for address in "${addresses[@]}"; do
  listener=$(ss -Hltnp "sport = :${address##*:}" | head -1)
  [ -z "$listener" ] || stop "$address is taken$(sed -n 's/.*users:(("\([^"]*\)",pid=\([0-9]*\).*/ by \1 (pid \2)/p' <<<"$listener"); the demo needs ${addresses[*]}: end what holds it and start again"
done

# Wine programs still in the demo's prefix (a tools/wine.sh call, a demo that was killed, a
# test) would keep the demo's own server out. What a running command uses stays, and the demo
# says whose it is; what nobody runs any more is ended.
users=()
for pid in $(prefix_processes "$prefix"); do
  if env_value "$pid" VEL_SESSION && session_alive "$value"; then
    holder=$(tr '\0' ' ' <"/proc/${value##*:}/cmdline" | sed 's/^.*tools\/session\.sh //; s/^--new-display //; s/ $//')
    stop "${prefix#"$root/"} is in use by a command that still runs (pid ${value##*:}: $holder): let it end, or end its Wine programs with WINEPREFIX=$prefix wineserver -k"
  fi
  users+=("$pid")
done
if [ "${#users[@]}" -gt 0 ]; then
  say "ending the Wine programs left in ${prefix#"$root/"}: $(ps -o comm= -p "$(IFS=,; echo "${users[*]}")" | sort -u | paste -sd' ')"
  end_processes "${users[@]}"
fi

python3 -u "$root/tools/demo_servers.py" --verbose --service-exe "$service" --provider-msi "$provider_msi" \
  --newer-service-exe "$newer_service" --panel-exe "$client" \
  --endpoint "${addresses[0]}" --files "${addresses[1]}" --portal "${addresses[2]}" >"$run_dir/demo_servers.log" 2>&1 &
servers=$!
for _ in $(seq 1 100); do
  grep -q '^demo_servers: .* on ' "$run_dir/demo_servers.log" && break
  kill -0 "$servers" 2>/dev/null || stop "the demo servers did not start: $(tail -1 "$run_dir/demo_servers.log")"
  sleep 0.1
done

"$root/tools/wine.sh" --prepare || stop "the Wine prefix ${prefix#"$root/"} could not be prepared"
# Wine has no TIMEOUT, which the update script calls; the demo's prefix gets the tests' stand-in.
for folder in syswow64 system32; do cp "$timeout_exe" "$prefix/drive_c/windows/$folder/timeout.exe"; done

# A local proxy for the connection test on page 2 (no password, loopback only).
cat >"$run_dir/tinyproxy.conf" <<CONF
Port $proxy_port
Listen 127.0.0.1
Timeout 30
MaxClients 10
Allow 127.0.0.1
LogLevel Info
CONF
if command -v tinyproxy >/dev/null; then
  tinyproxy -d -c "$run_dir/tinyproxy.conf" >"$run_dir/tinyproxy.log" 2>&1 &
fi

# The stand-in booking service installed beside the panel, where "Установить" would put it, and
# running, so the status page is alive from the first screen. Wine's services live only as long
# as its server: it is kept up for the whole demo.
WINEPREFIX="$prefix" wineserver -p || stop "no Wine server of the demo's own in ${prefix#"$root/"}: WINEPREFIX=$prefix wineserver -k ends the one there"
cp "$client" "$run_dir/vel_client.exe"
cp "$service" "$run_dir/vel_service.exe"
"$root/tools/wine.sh" "$run_dir/vel_service.exe" /uninstall >/dev/null 2>&1 || true
"$root/tools/wine.sh" "$run_dir/vel_service.exe" /install >/dev/null 2>&1 || echo "the stand-in did not install" >&2
"$root/tools/wine.sh" net start vizazozora >/dev/null 2>&1 || echo "the stand-in did not start" >&2

# The program works in its own folder: "Установить" puts the booking service there.
"$root/tools/wine.sh" "$run_dir/vel_client.exe" &
panel=$!

"$root/tools/wine.sh" "$driver" find 60000 >/dev/null || echo "the panel's window did not appear" >&2
"$root/tools/wine.sh" "$driver" waitstatus 1 "Работает" 30000 >/dev/null ||
  echo "the status page does not show the stand-in running" >&2
if [ "$DISPLAY" = "${VEL_SESSION_DISPLAY:-}" ]; then
  import -window root "$run_dir/panel.png"
  echo "the panel runs on the virtual display $DISPLAY; screenshot: $run_dir/panel.png"
fi
cat <<EOF
The demo servers run on loopback ($(sed -n 's/^demo_servers: //p' "$run_dir/demo_servers.log")).
The stand-in booking service (version 7) is installed and running: the status page changes every second.
Try:
  - "Меню" → "Авторизация": client code demo, password demo, "Проверить" (anything else is refused);
  - "Меню" → "Служба": "Остановить", "Запустить", "Перезапустить"; "Проверить обновление" (OK)
    updates the stand-in from 7 to 8; "Удалить" removes it, "Установить" downloads and installs it again;
  - stop it from outside (tools/wine.sh net stop vizazozora): the icon shows "Служба остановлена";
  - "Настройка proxy / VPN": proxy 127.0.0.1, port $proxy_port, no login, "Проверить подключение"
    goes through the local tinyproxy;
  - "Меню" → "Проверить обновление": version 14 is on offer (this panel, marked); OK downloads it,
    the window hides, a console waits for a key, then ends this panel and starts the new one;
  - on the status page, select a row and press Ctrl+C (or right-click, "Копировать");
  - start vel_client.exe a second time: the running panel's window shows, no second icon;
  - "Управление больницей" and the portal's entry open the demo portal in the browser;
  - "Путь к базе": "Установить драйвер" downloads a small stand-in package as odbc.msi, installs
    it with Wine's msiexec and reports the installer's answer; "Тест" shows what the provider
    layer says (Wine has no Visual FoxPro provider).
The servers' log: ${run_dir#"$root/"}/demo_servers.log
EOF
if [ -n "${VEL_RUN_SECONDS:-}" ]; then
  sleep "$VEL_RUN_SECONDS"
  exit 0
fi
wait "$panel" || true
# The self-update's script ends the panel and starts the new one: the demo goes on while a panel
# window is there, or comes back within a while of the old one's end.
panel_present() {
  local status=0
  "$root/tools/wine.sh" "$driver" visible >/dev/null 2>&1 || status=$?
  [ "$status" -ne 2 ]
}
while :; do
  came_back=""
  for _ in $(seq 1 30); do
    panel_present && { came_back=1; break; }
    sleep 1
  done
  [ -n "$came_back" ] || break
  while panel_present; do sleep 1; done
done
