#!/usr/bin/env bash
# `make run`: the panel under Wine with the local demo environment (the endpoint, the file host
# and the portal of tools/demo_servers.py on loopback). With no display of your own it runs on a
# virtual one and leaves a screenshot in build/run/panel.png.
# VEL_RUN_SECONDS=N ends the demo after N seconds (otherwise Ctrl+C or "Выход").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
client="$root/build/windows/vel_client.exe"
service="$root/build/windows/vel_service.exe"
# A small real installer package (built by wixl with the Windows tests) plays the provider's.
provider_msi="$root/build/windows/tests/windows/main/test_provider.msi"
newer_service="$root/build/windows/vel_service_next.exe"
timeout_exe="$root/build/windows/tests/e2e/install/timeout.exe"
driver="$root/build/windows/tests/e2e/driver/e2e_driver.exe"
run_dir="$root/build/run"
mkdir -p "$run_dir"
had_display=${DISPLAY:-}

panel=""
servers=""
proxy=""
kept_server=""
cleanup() {
  trap - EXIT INT TERM
  if [ -n "$panel" ]; then
    kill "$panel" 2>/dev/null || true
    "$root/tools/wine.sh" taskkill /im vel_client.exe /f >/dev/null 2>&1 || true
  fi
  # The kept wineserver takes the running stand-in with it.
  [ -z "$kept_server" ] || WINEPREFIX="$kept_server" wineserver -k 2>/dev/null || true
  if [ -n "$proxy" ]; then
    kill "$proxy" 2>/dev/null || true
    wait "$proxy" 2>/dev/null || true
  fi
  if [ -n "$servers" ]; then
    kill "$servers" 2>/dev/null || true
    wait "$servers" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The servers answer on the loopback addresses the presets build into the program.
python3 -u "$root/tools/demo_servers.py" --verbose --service-exe "$service" \
  --provider-msi "$provider_msi" --newer-service-exe "$newer_service" --panel-exe "$client" >"$run_dir/demo_servers.log" 2>&1 &
servers=$!
for _ in $(seq 1 100); do
  grep -q '^demo_servers: ' "$run_dir/demo_servers.log" && break
  kill -0 "$servers" 2>/dev/null || { cat "$run_dir/demo_servers.log" >&2; servers=""; exit 1; }
  sleep 0.1
done

"$root/tools/wine.sh" --prepare
# Wine has no TIMEOUT, which the update script calls; the demo's prefix gets the tests' stand-in.
prefix="${VEL_WINEPREFIX:-$root/build/wineprefix}"
for folder in syswow64 system32; do cp "$timeout_exe" "$prefix/drive_c/windows/$folder/timeout.exe"; done
export DISPLAY
DISPLAY=$("$root/tools/wine.sh" --display)

# A local proxy for the connection test on page 2 (no password, loopback only).
proxy_port=18088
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
  proxy=$!
fi

# The stand-in booking service installed beside the panel, where "Установить" would put it, and
# running, so the status page is alive from the first screen. Wine's services live only as long
# as its server: it is kept up for the whole demo.
kept_server="$prefix"
WINEPREFIX="$prefix" wineserver -p
cp "$client" "$run_dir/vel_client.exe"
cp "$service" "$run_dir/vel_service.exe"
"$root/tools/wine.sh" "$run_dir/vel_service.exe" /uninstall >/dev/null 2>&1 || true
"$root/tools/wine.sh" "$run_dir/vel_service.exe" /install >/dev/null 2>&1 || echo "the stand-in did not install" >&2
"$root/tools/wine.sh" net start vizazozora >/dev/null 2>&1 || echo "the stand-in did not start" >&2

# The program works in its own folder: "Установить" puts the booking service there.
"$root/tools/wine.sh" "$run_dir/vel_client.exe" &
panel=$!

if [ -f "$driver" ]; then
  "$root/tools/wine.sh" "$driver" find 60000 >/dev/null || echo "the panel's window did not appear" >&2
  "$root/tools/wine.sh" "$driver" waitstatus 1 "Работает" 30000 >/dev/null ||
    echo "the status page does not show the stand-in running" >&2
else
  sleep 10
fi
sleep 1
if [ -z "$had_display" ]; then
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
The servers' log: build/run/demo_servers.log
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
while [ -f "$driver" ]; do
  came_back=""
  for _ in $(seq 1 30); do
    panel_present && { came_back=1; break; }
    sleep 1
  done
  [ -n "$came_back" ] || break
  while panel_present; do sleep 1; done
done
