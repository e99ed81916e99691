#pragma once
// The "Служба" menu's "Установить" (N8), "Удалить" (N10) and "Проверить обновление" (N36):
// the booking service's program comes from the file host and scripts put it in place, so the
// work goes on in their consoles after the command has returned.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "net/server_requests.h"
#include "platform/dialogs.h"
#include "platform/launcher.h"
#include "platform/status_refresh.h"
#include "service/download_trust.h"
#include "service/newer_program.h"
#include "service/script.h"

namespace vel::service {

std::vector<ScriptLine> RemovalScript();
std::vector<ScriptLine> UpdateScript();

// Downloads the program beside the old one, judges it against the panel and the program it
// replaces (AcceptProgram), puts it in place as "vel_service.exe" and lets it register itself;
// the refresh follows at once, also after a download refused for its size.
void InstallService(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs, const DownloadTrust& trust,
                    const StatusRefresh& refresh, const net::RandomDraw& draw = net::ClockSeededDraw);

// Stops, unregisters and deletes the service through "del.bat", without asking.
void RemoveService(Launcher& launcher, const StatusRefresh& refresh);

// Compares the file host's version with `installed_version` (status-bar panel 3 as shown) and,
// downloads the new program, judges it as InstallService does and, once the operator agrees,
// swaps it in through "update.bat".
void UpdateService(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs, const DownloadTrust& trust,
                   std::string_view installed_version, const net::RandomDraw& draw = net::ClockSeededDraw);

}  // namespace vel::service
